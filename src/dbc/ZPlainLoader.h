// Loading of a database client library by its candidate file names.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/Types.h"

namespace tmx {

// Finds and loads one client library out of a list of candidate names (file
// names or paths, tried in list order) and resolves its entry points by name.
// The working folder of the process is never changed: a path is handed to
// the dynamic loader as it stands.
class TZNativeLibraryLoader {
 public:
  explicit TZNativeLibraryLoader(const std::vector<UnicodeString>& Locations);
  virtual ~TZNativeLibraryLoader();

  TZNativeLibraryLoader(const TZNativeLibraryLoader&) = delete;
  TZNativeLibraryLoader& operator=(const TZNativeLibraryLoader&) = delete;

  void ClearLocations();
  // Puts Location in front of the list: the name added last is tried first.
  void AddLocation(const UnicodeString& Location);
  const std::vector<UnicodeString>& Locations() const { return FLocations; }

  virtual bool Load();
  virtual void LoadIfNeeded();
  // Tries every name in order; raises when none loads.
  virtual bool LoadNativeLibrary();
  // Tries Location alone; raises when it does not load.
  bool LoadNativeLibraryStrict(const UnicodeString& Location);
  virtual void FreeNativeLibrary();
  // The entry point named ProcName of the loaded library, or nullptr.
  void* GetAddress(const char* ProcName) const;

  bool Loaded() const { return FLoaded; }
  void SetLoaded(bool Value) { FLoaded = Value; }
  void* Handle() const { return FHandle; }
  void SetHandle(void* Value) { FHandle = Value; }
  const UnicodeString& CurrentLocation() const { return FCurrentLocation; }
  void SetCurrentLocation(const UnicodeString& Value) { FCurrentLocation = Value; }

 private:
  bool ZLoadLibrary(const UnicodeString& Location);
  [[noreturn]] static void RaiseNotLoaded(const UnicodeString& LastName, const std::string& TriedNames);

  std::vector<UnicodeString> FLocations;
  void* FHandle = nullptr;  // nullptr stands for the invalid handle
  bool FLoaded = false;
  UnicodeString FCurrentLocation;
};

}  // namespace tmx
