/*
 * Implements string lists, maps and multimaps as thin layers over engine handles. Each method
 * first checks the shared FHandle, then converts its text arguments to engine strings or reads the
 * result back through ReadEngineText. The base classes hold all operations, and the derived ones
 * differ only in where the handle comes from and whether the destructor frees it. No locking is
 * done here, so callers on several threads must arrange their own.
 */
#include "browser/bindings/CefStringList.h"

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"

namespace tmx {
namespace {

// Reads one text through an engine getter that fills a record and answers
// success; the record's buffer is released once the text is copied.
template <class Getter>
std::string ReadEngineText(Getter&& aGetter) {
  TCefStringUtf16 record;
  // The record must be in a defined empty state before the engine fills it.
  CefStringInitialize(&record);
  // A refused read gives an empty text, so callers can't tell it from a stored empty string.
  if (aGetter(&record) == 0) return {};
  return CefStringClearAndGet(&record);
}

}  // namespace

// ---- lists

cef_string_list_t TCefCustomStringList::GetHandle() {
  // The handle is lent, not given: for an Own object it becomes invalid when that object dies.
  return FHandle;
}

std::size_t TCefCustomStringList::GetSize() {
  return FHandle != nullptr ? cef_string_list_size(FHandle) : 0;
}

std::string TCefCustomStringList::GetValue(std::size_t aIndex) {
  if (FHandle == nullptr) return {};
  // The index is not checked here. One that the engine refuses comes back as an empty text.
  return ReadEngineText([&](TCefStringUtf16* r) { return cef_string_list_value(FHandle, aIndex, r); });
}

void TCefCustomStringList::Append(const std::string& aValue) {
  if (FHandle == nullptr) return;
  // A named view keeps the converted text alive until the engine call has returned.
  const CefStringView value(aValue);
  cef_string_list_append(FHandle, value);
}

void TCefCustomStringList::Clear() {
  if (FHandle != nullptr) cef_string_list_clear(FHandle);
}

cef_string_list_t TCefCustomStringList::Copy() {
  // The copy is a separate engine list that this object does not track. The caller must free it,
  // and wrapping it in a TCefStringListRef won't do so.
  return FHandle != nullptr ? cef_string_list_copy(FHandle) : nullptr;
}

// Adds to aStrings without clearing it first, so earlier entries stay in front.
void TCefCustomStringList::CopyToStrings(TStrings* aStrings) {
  if (aStrings == nullptr || FHandle == nullptr) return;
  const std::size_t count = cef_string_list_size(FHandle);
  for (std::size_t i = 0; i < count; ++i) {
    TCefStringUtf16 record;
    CefStringInitialize(&record);
    // An entry the engine refuses is skipped, where GetValue would give an empty text. The
    // positions in aStrings then no longer match the engine's indexes.
    if (cef_string_list_value(FHandle, i, &record) != 0) aStrings->Add(CefStringClearAndGet(&record));
  }
}

void TCefCustomStringList::AddStrings(TStrings* aStrings) {
  if (FHandle == nullptr || aStrings == nullptr) return;
  // Append checks the handle again and converts one text at a time; the new entries follow those
  // already in the list.
  for (int i = 0; i < aStrings->Count(); ++i) Append(aStrings->Strings(i));
}

TCefStringListOwn::TCefStringListOwn() {
  // Without the library FHandle stays null, and the null checks above turn the object into an
  // empty list that ignores additions.
  if (CefLibLoaded()) FHandle = cef_string_list_alloc();
}

TCefStringListOwn::~TCefStringListOwn() {
  // The free function lives in the engine library, so after the library has gone the handle is
  // only dropped.
  if (FHandle != nullptr && CefLibLoaded()) cef_string_list_free(FHandle);
  FHandle = nullptr;
}

TCefStringListRef::TCefStringListRef(cef_string_list_t aHandle) {
  // Takes no ownership: whoever owns aHandle must keep it alive for as long as this object is
  // used. Null is accepted and acts as an empty list.
  FHandle = aHandle;
}

// ---- maps

cef_string_map_t TCefCustomStringMap::GetHandle() {
  return FHandle;
}

std::size_t TCefCustomStringMap::GetSize() {
  return FHandle != nullptr ? cef_string_map_size(FHandle) : 0;
}

std::string TCefCustomStringMap::Find(const std::string& aKey) {
  if (FHandle == nullptr) return {};
  const CefStringView key(aKey);
  // A missing key and a key with an empty value both give an empty text. To tell them apart, walk
  // the entries with GetKey.
  return ReadEngineText([&](TCefStringUtf16* r) { return cef_string_map_find(FHandle, key, r); });
}

std::string TCefCustomStringMap::GetKey(std::size_t aIndex) {
  if (FHandle == nullptr) return {};
  return ReadEngineText([&](TCefStringUtf16* r) { return cef_string_map_key(FHandle, aIndex, r); });
}

// The same aIndex passed to GetKey and GetValue names one pair, as long as the map is not changed
// between the two calls.
std::string TCefCustomStringMap::GetValue(std::size_t aIndex) {
  if (FHandle == nullptr) return {};
  return ReadEngineText([&](TCefStringUtf16* r) { return cef_string_map_value(FHandle, aIndex, r); });
}

bool TCefCustomStringMap::Append(const std::string& aKey, const std::string& aValue) {
  if (FHandle == nullptr) return false;
  const CefStringView key(aKey);
  const CefStringView value(aValue);
  // False means either that there is no handle or that the engine refused the pair.
  return cef_string_map_append(FHandle, key, value) != 0;
}

void TCefCustomStringMap::Clear() {
  if (FHandle != nullptr) cef_string_map_clear(FHandle);
}

TCefStringMapOwn::TCefStringMapOwn() {
  if (CefLibLoaded()) FHandle = cef_string_map_alloc();
}

TCefStringMapOwn::~TCefStringMapOwn() {
  // The same rule as for lists: free only while the library that made the map is still loaded.
  if (FHandle != nullptr && CefLibLoaded()) cef_string_map_free(FHandle);
  FHandle = nullptr;
}

// ---- multimaps

cef_string_multimap_t TCefCustomStringMultimap::GetHandle() {
  return FHandle;
}

std::size_t TCefCustomStringMultimap::GetSize() {
  return FHandle != nullptr ? cef_string_multimap_size(FHandle) : 0;
}

// Gives the upper bound for aValueIndex in GetEnumerate. With two values under "a" and one under
// "b", GetSize is 3 but FindCount("a") is 2.
std::size_t TCefCustomStringMultimap::FindCount(const std::string& aKey) {
  if (FHandle == nullptr) return 0;
  const CefStringView key(aKey);
  return cef_string_multimap_find_count(FHandle, key);
}

// aValueIndex counts only among the values of aKey, from 0: in that example GetEnumerate("a", 1)
// gives the second value of "a".
std::string TCefCustomStringMultimap::GetEnumerate(const std::string& aKey, std::size_t aValueIndex) {
  if (FHandle == nullptr) return {};
  const CefStringView key(aKey);
  return ReadEngineText(
      [&](TCefStringUtf16* r) { return cef_string_multimap_enumerate(FHandle, key, aValueIndex, r); });
}

// Here the index runs over all entries, so a key with several values turns up once for each of
// them.
std::string TCefCustomStringMultimap::GetKey(std::size_t aIndex) {
  if (FHandle == nullptr) return {};
  return ReadEngineText([&](TCefStringUtf16* r) { return cef_string_multimap_key(FHandle, aIndex, r); });
}

std::string TCefCustomStringMultimap::GetValue(std::size_t aIndex) {
  if (FHandle == nullptr) return {};
  return ReadEngineText([&](TCefStringUtf16* r) { return cef_string_multimap_value(FHandle, aIndex, r); });
}

bool TCefCustomStringMultimap::Append(const std::string& aKey, const std::string& aValue) {
  if (FHandle == nullptr) return false;
  const CefStringView key(aKey);
  const CefStringView value(aValue);
  return cef_string_multimap_append(FHandle, key, value) != 0;
}

void TCefCustomStringMultimap::Clear() {
  if (FHandle != nullptr) cef_string_multimap_clear(FHandle);
}

TCefStringMultimapOwn::TCefStringMultimapOwn() {
  if (CefLibLoaded()) FHandle = cef_string_multimap_alloc();
}

TCefStringMultimapOwn::~TCefStringMultimapOwn() {
  // Copies of the raw handle obtained from GetHandle are dangling after this.
  if (FHandle != nullptr && CefLibLoaded()) cef_string_multimap_free(FHandle);
  FHandle = nullptr;
}

}  // namespace tmx
