/*
 * Opens a native library from a list of candidate names and looks up its entry points.
 * LoadNativeLibrary tries the names in order through ZLoadLibrary, which records the handle, the
 * loaded flag and the current name together; FreeNativeLibrary resets all three. If no candidate
 * opens, an exception lists the names tried.
 */
#include "src/dbc/ZPlainLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/classes/Exception.h"
#include "src/core/ZMessages.h"

namespace tmx {

namespace {

// File names are handed to the loader as UTF-8.
std::string ToUtf8(const UnicodeString& Text) {
  std::string Result;
  Result.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    std::uint32_t C = Text[i];
    // Joins a surrogate pair into one code point before encoding: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600, written as F0 9F 98 80.
    if (C >= 0xD800 && C <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
      C = 0x10000 + ((C - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    }
    if (C < 0x80) {
      Result += static_cast<char>(C);
    } else if (C < 0x800) {
      Result += static_cast<char>(0xC0 | (C >> 6));
      Result += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      Result += static_cast<char>(0xE0 | (C >> 12));
      Result += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Result += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      Result += static_cast<char>(0xF0 | (C >> 18));
      Result += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
      Result += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Result += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Result;
}

bool FileExists(const UnicodeString& Name) {
  struct stat Info {};
  return !Name.empty() && ::stat(ToUtf8(Name).c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

std::string FillIn(const char* Pattern, const std::string& Value) {
  std::string Result = Pattern;
  const auto Pos = Result.find("%s");
  if (Pos != std::string::npos) Result.replace(Pos, 2, Value);
  return Result;
}

}  // namespace

TZNativeLibraryLoader::TZNativeLibraryLoader(const std::vector<UnicodeString>& Locations)
    : FLocations(Locations) {}

TZNativeLibraryLoader::~TZNativeLibraryLoader() {
  FreeNativeLibrary();
}

void TZNativeLibraryLoader::ClearLocations() {
  FLocations.clear();
}

void TZNativeLibraryLoader::AddLocation(const UnicodeString& Location) {
  // Inserting at the front makes the name added last the first one tried; an empty name is
  // dropped.
  if (!Location.empty()) FLocations.insert(FLocations.begin(), Location);
}

bool TZNativeLibraryLoader::Load() {
  return LoadNativeLibrary();
}

void TZNativeLibraryLoader::LoadIfNeeded() {
  if (!FLoaded) Load();
}

bool TZNativeLibraryLoader::ZLoadLibrary(const UnicodeString& Location) {
  // The old library is closed before the new one is opened, so a failed open leaves nothing
  // loaded.
  if (FLoaded) FreeNativeLibrary();
  // RTLD_NOW resolves undefined symbols here, so an unresolved one fails the open instead of a
  // later call; RTLD_LOCAL keeps the library's symbols from serving libraries loaded afterwards.
  void* Handle = ::dlopen(ToUtf8(Location).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Handle == nullptr) return false;
  FHandle = Handle;
  FLoaded = true;
  FCurrentLocation = Location;
  return true;
}

void TZNativeLibraryLoader::RaiseNotLoaded(const UnicodeString& LastName, const std::string& TriedNames) {
  // An existing regular file that still failed to open is reported as incompatible, not as
  // missing.
  if (FileExists(LastName)) throw Exception(FillIn(SLibraryNotCompatible, TriedNames));
  throw Exception(FillIn(SLibraryNotFound, TriedNames));
}

bool TZNativeLibraryLoader::LoadNativeLibrary() {
  std::string Tried;
  for (const UnicodeString& Location : FLocations) {
    if (ZLoadLibrary(Location)) return true;
    if (!Tried.empty()) Tried += ", ";
    Tried += ToUtf8(Location);
  }
  // Failure leaves by exception, not by returning false. The last name alone picks the message,
  // while the text lists them all, as in "a, b".
  RaiseNotLoaded(FLocations.empty() ? UnicodeString() : FLocations.back(), Tried);
}

bool TZNativeLibraryLoader::LoadNativeLibraryStrict(const UnicodeString& Location) {
  if (ZLoadLibrary(Location)) return true;
  RaiseNotLoaded(Location, ToUtf8(Location));
}

void TZNativeLibraryLoader::FreeNativeLibrary() {
  // Addresses obtained from GetAddress must not be used after this. A repeated call finds no
  // handle and closes nothing.
  if (FLoaded && FHandle != nullptr) ::dlclose(FHandle);
  FHandle = nullptr;
  FLoaded = false;
  FCurrentLocation.clear();
}

void* TZNativeLibraryLoader::GetAddress(const char* ProcName) const {
  if (!FLoaded || FHandle == nullptr || ProcName == nullptr) return nullptr;
  return ::dlsym(FHandle, ProcName);
}

}  // namespace tmx
