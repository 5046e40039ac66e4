// The base of every client-library binding ("plain driver"): its library
// loader and its table of client character sets.
#pragma once

#include <memory>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZPlainLoader.h"

namespace tmx {

// Raised when an operation needs an entry point the loaded library lacks.
[[noreturn]] void RaiseMissingEntryPoint(const char* Name);

// The bound entry point Slot, or the exception above when it is empty.
template <class F>
F NeedEntryPoint(F Slot, const char* Name) {
  if (Slot == nullptr) RaiseMissingEntryPoint(Name);
  return Slot;
}

class IZPlainDriver : public virtual IInterface {
 public:
  virtual UnicodeString GetProtocol() = 0;
  virtual UnicodeString GetDescription() = 0;
  virtual TStringDynArray GetSupportedClientCodePages(bool IgnoreUnsupported,
                                                      TZControlsCodePage CtrlsCPType) = 0;
  virtual PZCodePage ValidateCharEncoding(const UnicodeString& CharacterSetName, bool DoArrange = false) = 0;
  virtual PZCodePage ValidateCharEncoding(int CharacterSetID, bool DoArrange = false) = 0;
  virtual void Initialize(const UnicodeString& Location = UnicodeString()) = 0;
  virtual Ref<IZPlainDriver> Clone() = 0;
  virtual void AddCodePage(const UnicodeString& Name, int ID, TZCharEncoding Encoding = ceAnsi,
                           std::uint16_t CP = zCP_NONE, const UnicodeString& ZAlias = UnicodeString(),
                           int CharWidth = 1, bool ConsistentCP = true) = 0;
};

// A concrete plain driver creates its loader (FLoader) with its library names
// and calls LoadCodePages() in its own constructor, where the override is
// reachable.
class TZAbstractPlainDriver : public RefCounted, public virtual IZPlainDriver {
 public:
  ~TZAbstractPlainDriver() override;

  TZNativeLibraryLoader* Loader() const { return FLoader.get(); }

  TStringDynArray GetSupportedClientCodePages(bool IgnoreUnsupported,
                                              TZControlsCodePage CtrlsCPType) override;
  PZCodePage ValidateCharEncoding(const UnicodeString& CharacterSetName, bool DoArrange = false) override;
  PZCodePage ValidateCharEncoding(int CharacterSetID, bool DoArrange = false) override;
  void Initialize(const UnicodeString& Location = UnicodeString()) override;
  void AddCodePage(const UnicodeString& Name, int ID, TZCharEncoding Encoding = ceAnsi,
                   std::uint16_t CP = zCP_NONE, const UnicodeString& ZAlias = UnicodeString(),
                   int CharWidth = 1, bool ConsistentCP = true) override;
  void ResetCodePage(int OldID, const UnicodeString& Name, int ID, TZCharEncoding Encoding = ceAnsi,
                     std::uint16_t CP = zCP_NONE, const UnicodeString& ZAlias = UnicodeString(),
                     int CharWidth = 1, bool ConsistentCP = true);

 protected:
  // Create: no loader, empty table.
  TZAbstractPlainDriver() = default;
  // CreateWithLibrary: call after the subclass made its loader; the loader's
  // names become the single name LibName.
  void UseLibrary(const UnicodeString& LibName);

  // Binds the entry points of the loaded library (nothing in the base).
  virtual void LoadApi() {}
  // Fills the character-set table.
  virtual void LoadCodePages() = 0;
  // The name of the database's Unicode character set.
  virtual UnicodeString GetUnicodeCodePageName() { return UnicodeString(); }

  std::vector<std::unique_ptr<TZCodePage>> FCodePages;  // stable addresses: connections point at them
  std::unique_ptr<TZNativeLibraryLoader> FLoader;

 private:
  void FillCodePage(TZCodePage& Page, const UnicodeString& Name, int ID, TZCharEncoding Encoding,
                    std::uint16_t CP, const UnicodeString& ZAlias, int CharWidth, bool ConsistentCP);
  PZCodePage Arrange(PZCodePage Found, bool DoArrange);
};

// Binds Slot to the loaded library's entry point Name; empty when absent.
template <class F>
void BindEntryPoint(const TZNativeLibraryLoader& Loader, F& Slot, const char* Name) {
  Slot = reinterpret_cast<F>(Loader.GetAddress(Name));
}

}  // namespace tmx
