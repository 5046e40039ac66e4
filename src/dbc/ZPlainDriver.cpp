/*
 * Holds a driver's table of client character sets and brings its client library into use.
 * AddCodePage and ResetCodePage edit the table; both lookups scan it in order and return pointers
 * into it, or a shared dummy entry when nothing matches. Initialize has the loader open a library
 * and then lets the subclass bind entry points through LoadApi; without a loader it does nothing.
 */
#include "src/dbc/ZPlainDriver.h"

namespace tmx {

namespace {

// Folds a to z alone, by subtracting 32 (97 becomes 65), so utf8 equals UTF8 while letters outside
// ASCII must match exactly.
bool SameTextAscii(const UnicodeString& A, const UnicodeString& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char16_t X = A[i], Y = B[i];
    if (X >= u'a' && X <= u'z') X = static_cast<char16_t>(X - 32);
    if (Y >= u'a' && Y <= u'z') Y = static_cast<char16_t>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

}  // namespace

void RaiseMissingEntryPoint(const char* Name) {
  throw Exception(std::string("The client library does not export ") + Name);
}

TZAbstractPlainDriver::~TZAbstractPlainDriver() {
  FCodePages.clear();
  FLoader.reset();
}

void TZAbstractPlainDriver::UseLibrary(const UnicodeString& LibName) {
  if (!FLoader) return;
  FLoader->ClearLocations();
  FLoader->AddLocation(LibName);
}

TStringDynArray TZAbstractPlainDriver::GetSupportedClientCodePages(bool, TZControlsCodePage) {
  TStringDynArray Result;
  Result.reserve(FCodePages.size());
  for (const auto& Page : FCodePages) Result.push_back(Page->Name);
  return Result;
}

PZCodePage TZAbstractPlainDriver::Arrange(PZCodePage Found, bool DoArrange) {
  // The alias is looked up with DoArrange off, so one step is followed and entries naming each
  // other cannot recurse. An alias absent from the table yields the dummy entry, not Found.
  if (DoArrange && !Found->ZAlias.empty()) return ValidateCharEncoding(Found->ZAlias, false);
  return Found;
}

PZCodePage TZAbstractPlainDriver::ValidateCharEncoding(const UnicodeString& CharacterSetName,
                                                       bool DoArrange) {
  for (const auto& Page : FCodePages)
    if (SameTextAscii(Page->Name, CharacterSetName)) return Arrange(Page.get(), DoArrange);
  return &ClientCodePageDummy;
}

PZCodePage TZAbstractPlainDriver::ValidateCharEncoding(int CharacterSetID, bool DoArrange) {
  for (const auto& Page : FCodePages)
    if (Page->ID == CharacterSetID) return Arrange(Page.get(), DoArrange);
  return &ClientCodePageDummy;
}

void TZAbstractPlainDriver::Initialize(const UnicodeString& Location) {
  // Once a library is loaded, a later call ends here and its Location is ignored.
  if (!FLoader || FLoader->Loaded()) return;
  if (!Location.empty()) {
    FLoader->ClearLocations();
    FLoader->AddLocation(Location);
  }
  if (!FLoader->LoadNativeLibrary()) return;
  // A binding that refuses the library (a missing entry point) must not
  // count as loaded: the next Initialize would skip binding and calls would
  // go through unresolved entry points.
  try {
    LoadApi();
  } catch (...) {
    FLoader->FreeNativeLibrary();
    throw;
  }
}

void TZAbstractPlainDriver::FillCodePage(TZCodePage& Page, const UnicodeString& Name, int ID,
                                         TZCharEncoding Encoding, std::uint16_t CP,
                                         const UnicodeString& ZAlias, int CharWidth, bool ConsistentCP) {
  Page.Name = Name;
  Page.ID = ID;
  Page.CharWidth = CharWidth;
  Page.Encoding = Encoding;
  Page.CP = CP;
  // An entry with zCP_NONE gets the driver's Unicode character set as its alias, whatever ZAlias
  // was passed.
  Page.ZAlias = CP == zCP_NONE ? GetUnicodeCodePageName() : ZAlias;
  Page.IsStringFieldCPConsistent = ConsistentCP;
}

void TZAbstractPlainDriver::AddCodePage(const UnicodeString& Name, int ID, TZCharEncoding Encoding,
                                        std::uint16_t CP, const UnicodeString& ZAlias, int CharWidth,
                                        bool ConsistentCP) {
  auto Page = std::make_unique<TZCodePage>();
  FillCodePage(*Page, Name, ID, Encoding, CP, ZAlias, CharWidth, ConsistentCP);
  FCodePages.push_back(std::move(Page));
}

void TZAbstractPlainDriver::ResetCodePage(int OldID, const UnicodeString& Name, int ID,
                                          TZCharEncoding Encoding, std::uint16_t CP,
                                          const UnicodeString& ZAlias, int CharWidth, bool ConsistentCP) {
  // Overwriting in place keeps pointers already handed out valid; they see the new values. The
  // first entry with OldID changes, and an unknown OldID changes nothing.
  for (auto& Page : FCodePages) {
    if (Page->ID != OldID) continue;
    FillCodePage(*Page, Name, ID, Encoding, CP, ZAlias, CharWidth, ConsistentCP);
    return;
  }
}

}  // namespace tmx
