/*
 * Forwards each method of the value, list, dictionary and bytes wrappers to the function pointer
 * of the same purpose in the engine's C structure, passing that structure as its own first
 * argument. On the way in, booleans become ints, texts become CefStringView locals and other
 * wrappers are reduced to their raw structures by DataOf. On the way back, ints become booleans,
 * engine strings are freed once read, and returned structures are wrapped by the UnWrap of their
 * class. The classes depend on each other, since a container hands out wrappers of the other
 * kinds. Nothing is cached here, so each answer reflects the engine's state at the time of the
 * call.
 */
#include "browser/bindings/CefValueRef.h"

#include "browser/bindings/CefStringList.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

// The methods below call through these function tables, so a declaration of another length than
// expected must stop the build. For cef_value_t the sum is the counted base plus 22 pointers,
// which makes 176 bytes after the base on a 64-bit build. The check sees size alone: two swapped
// entries of equal size would pass, so keep the order in step with the engine's headers as well.
static_assert(sizeof(cef_value_t) == sizeof(cef_base_ref_counted_t) + 22 * sizeof(void*));
static_assert(sizeof(cef_list_value_t) == sizeof(cef_base_ref_counted_t) + 28 * sizeof(void*));
static_assert(sizeof(cef_dictionary_value_t) == sizeof(cef_base_ref_counted_t) + 29 * sizeof(void*));
// Seven entries match the seven instance methods of the bytes wrapper at the end. When an entry is
// added to one of these structures, its count here has to change with it.
static_assert(sizeof(cef_binary_value_t) == sizeof(cef_base_ref_counted_t) + 7 * sizeof(void*));

namespace {

// The C API has no bool and takes 0 or 1. The opposite direction is done by comparing with 0, so
// any nonzero answer counts as true.
int AsInt(bool aValue) {
  return aValue ? 1 : 0;
}

template <class S, class I>
S* DataOf(const Ref<I>& aInterface) {
  // The cast does not check that S belongs to I: DataOf<cef_list_value_t> on a dictionary would
  // compile and make the engine call through the wrong table. By CEF's rule an object passed as an
  // argument, other than the structure itself, hands one reference to the engine, so CefGetData is
  // the one place to obtain such a pointer.
  return static_cast<S*>(CefGetData(aInterface));
}

}  // namespace

// ---- TCefValueRef

Ref<ICefValue> TCefValueRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefValueRef, ICefValue>(aData);
}

// The create functions live in the engine library, so the check has to come before the call.
// Callers must be ready for null.
Ref<ICefValue> TCefValueRef::New() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_value_create());
}

bool TCefValueRef::IsValid() {
  return Value()->is_valid(Value()) != 0;
}
bool TCefValueRef::IsOwned() {
  return Value()->is_owned(Value()) != 0;
}
bool TCefValueRef::IsReadOnly() {
  return Value()->is_read_only(Value()) != 0;
}

// Asks whether both wrappers stand for the same underlying data, not whether the contents match.
// Two different wrapper objects can therefore be the same.
bool TCefValueRef::IsSame(const Ref<ICefValue>& aThat) {
  return Value()->is_same(Value(), DataOf<cef_value_t>(aThat)) != 0;
}

// Compares contents. A fresh Copy() of a value is equal to it but not the same.
bool TCefValueRef::IsEqual(const Ref<ICefValue>& aThat) {
  return Value()->is_equal(Value(), DataOf<cef_value_t>(aThat)) != 0;
}

// The copy has its own data, so later changes to either side do not show in the other.
Ref<ICefValue> TCefValueRef::Copy() {
  return UnWrap(Value()->copy(Value()));
}
// The typed getters do not report a mismatch, so this is how a caller learns which one to use.
TCefValueType TCefValueRef::GetType() {
  return Value()->get_type(Value());
}
bool TCefValueRef::GetBool() {
  return Value()->get_bool(Value()) != 0;
}
int TCefValueRef::GetInt() {
  return Value()->get_int(Value());
}
double TCefValueRef::GetDouble() {
  return Value()->get_double(Value());
}
// The engine returns a string that the caller owns. CefStringFreeAndGet takes over its text and
// frees it; reading the pointer directly would leak it.
std::string TCefValueRef::GetString() {
  return CefStringFreeAndGet(Value()->get_string(Value()));
}
Ref<ICefBinaryValue> TCefValueRef::GetBinary() {
  return TCefBinaryValueRef::UnWrap(Value()->get_binary(Value()));
}

// The wrapper refers to the dictionary held by this value and is no copy, so changes made through
// it show here too. GetList works the same way.
Ref<ICefDictionaryValue> TCefValueRef::GetDictionary() {
  return TCefDictionaryValueRef::UnWrap(Value()->get_dictionary(Value()));
}

Ref<ICefListValue> TCefValueRef::GetList() {
  return TCefListValueRef::UnWrap(Value()->get_list(Value()));
}
bool TCefValueRef::SetNull() {
  return Value()->set_null(Value()) != 0;
}
bool TCefValueRef::SetBool(bool aValue) {
  return Value()->set_bool(Value(), AsInt(aValue)) != 0;
}
bool TCefValueRef::SetInt(int aValue) {
  return Value()->set_int(Value(), aValue) != 0;
}
bool TCefValueRef::SetDouble(double aValue) {
  return Value()->set_double(Value(), aValue) != 0;
}

// The view is a local that lives until the call returns, which is long enough because the engine
// copies the text. The result tells whether the value was changed; a read-only value gives false.
bool TCefValueRef::SetString(const std::string& aValue) {
  const CefStringView value(aValue);
  return Value()->set_string(Value(), value) != 0;
}

bool TCefValueRef::SetBinary(const Ref<ICefBinaryValue>& aValue) {
  return Value()->set_binary(Value(), DataOf<cef_binary_value_t>(aValue)) != 0;
}

// This value keeps a reference to the dictionary and does not take it over, unlike the setters of
// the list and dictionary below.
bool TCefValueRef::SetDictionary(const Ref<ICefDictionaryValue>& aValue) {
  return Value()->set_dictionary(Value(), DataOf<cef_dictionary_value_t>(aValue)) != 0;
}

bool TCefValueRef::SetList(const Ref<ICefListValue>& aValue) {
  return Value()->set_list(Value(), DataOf<cef_list_value_t>(aValue)) != 0;
}

// ---- TCefListValueRef

Ref<ICefListValue> TCefListValueRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefListValueRef, ICefListValue>(aData);
}

Ref<ICefListValue> TCefListValueRef::New() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_list_value_create());
}

bool TCefListValueRef::IsValid() {
  return List()->is_valid(List()) != 0;
}
bool TCefListValueRef::IsOwned() {
  return List()->is_owned(List()) != 0;
}
bool TCefListValueRef::IsReadOnly() {
  return List()->is_read_only(List()) != 0;
}

bool TCefListValueRef::IsSame(const Ref<ICefListValue>& aThat) {
  return List()->is_same(List(), DataOf<cef_list_value_t>(aThat)) != 0;
}

bool TCefListValueRef::IsEqual(const Ref<ICefListValue>& aThat) {
  return List()->is_equal(List(), DataOf<cef_list_value_t>(aThat)) != 0;
}

Ref<ICefListValue> TCefListValueRef::Copy() {
  return UnWrap(List()->copy(List()));
}
// Shrinking drops the values at the end, and growing fills the new places with nulls: going from 2
// to 5 leaves indexes 2, 3 and 4 of type null.
bool TCefListValueRef::SetSize(std::size_t aSize) {
  return List()->set_size(List(), aSize) != 0;
}
std::size_t TCefListValueRef::GetSize() {
  return List()->get_size(List());
}
bool TCefListValueRef::Clear() {
  return List()->clear(List()) != 0;
}
// Later values move down by one: after removing index 1 of 3, the old index 2 is found at 1. A
// loop that removes several should therefore run from the end to the start.
bool TCefListValueRef::Remove(std::size_t aIndex) {
  return List()->remove(List(), aIndex) != 0;
}
TCefValueType TCefListValueRef::GetType(std::size_t aIndex) {
  return List()->get_type(List(), aIndex);
}

// Simple data comes back as a copy, while bytes, dictionaries and lists still refer to the data
// inside this list. Changing an int in the returned value needs a SetValue to reach the list.
Ref<ICefValue> TCefListValueRef::GetValue(std::size_t aIndex) {
  return TCefValueRef::UnWrap(List()->get_value(List(), aIndex));
}

bool TCefListValueRef::GetBool(std::size_t aIndex) {
  return List()->get_bool(List(), aIndex) != 0;
}
// A 0 may be a stored 0 or the answer for a value of another type; GetType at the same index tells
// which.
int TCefListValueRef::GetInt(std::size_t aIndex) {
  return List()->get_int(List(), aIndex);
}
double TCefListValueRef::GetDouble(std::size_t aIndex) {
  return List()->get_double(List(), aIndex);
}

std::string TCefListValueRef::GetString(std::size_t aIndex) {
  return CefStringFreeAndGet(List()->get_string(List(), aIndex));
}

Ref<ICefBinaryValue> TCefListValueRef::GetBinary(std::size_t aIndex) {
  return TCefBinaryValueRef::UnWrap(List()->get_binary(List(), aIndex));
}

Ref<ICefDictionaryValue> TCefListValueRef::GetDictionary(std::size_t aIndex) {
  return TCefDictionaryValueRef::UnWrap(List()->get_dictionary(List(), aIndex));
}

// Uses this class's own UnWrap, since a nested list is wrapped just like its parent. The nested
// list belongs to the parent and can become invalid when the parent is changed or destroyed.
Ref<ICefListValue> TCefListValueRef::GetList(std::size_t aIndex) {
  return UnWrap(List()->get_list(List(), aIndex));
}

bool TCefListValueRef::SetValue(std::size_t aIndex, const Ref<ICefValue>& aValue) {
  return List()->set_value(List(), aIndex, DataOf<cef_value_t>(aValue)) != 0;
}

bool TCefListValueRef::SetNull(std::size_t aIndex) {
  return List()->set_null(List(), aIndex) != 0;
}

bool TCefListValueRef::SetBool(std::size_t aIndex, bool aValue) {
  return List()->set_bool(List(), aIndex, AsInt(aValue)) != 0;
}

bool TCefListValueRef::SetInt(std::size_t aIndex, int aValue) {
  return List()->set_int(List(), aIndex, aValue) != 0;
}

bool TCefListValueRef::SetDouble(std::size_t aIndex, double aValue) {
  return List()->set_double(List(), aIndex, aValue) != 0;
}

bool TCefListValueRef::SetString(std::size_t aIndex, const std::string& aValue) {
  const CefStringView value(aValue);
  return List()->set_string(List(), aIndex, value) != 0;
}

bool TCefListValueRef::SetBinary(std::size_t aIndex, const Ref<ICefBinaryValue>& aValue) {
  return List()->set_binary(List(), aIndex, DataOf<cef_binary_value_t>(aValue)) != 0;
}

// An unowned dictionary moves into the list, and the wrapper passed in becomes invalid; one that
// already belongs to another container is copied and stays usable. To go on editing after a move,
// fetch it again with GetDictionary. SetBinary and SetList follow the same rule.
bool TCefListValueRef::SetDictionary(std::size_t aIndex, const Ref<ICefDictionaryValue>& aValue) {
  return List()->set_dictionary(List(), aIndex, DataOf<cef_dictionary_value_t>(aValue)) != 0;
}

bool TCefListValueRef::SetList(std::size_t aIndex, const Ref<ICefListValue>& aValue) {
  return List()->set_list(List(), aIndex, DataOf<cef_list_value_t>(aValue)) != 0;
}

// ---- TCefDictionaryValueRef

Ref<ICefDictionaryValue> TCefDictionaryValueRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefDictionaryValueRef, ICefDictionaryValue>(aData);
}

Ref<ICefDictionaryValue> TCefDictionaryValueRef::New() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_dictionary_value_create());
}

bool TCefDictionaryValueRef::IsValid() {
  return Dict()->is_valid(Dict()) != 0;
}
bool TCefDictionaryValueRef::isOwned() {
  return Dict()->is_owned(Dict()) != 0;
}
bool TCefDictionaryValueRef::IsReadOnly() {
  return Dict()->is_read_only(Dict()) != 0;
}

bool TCefDictionaryValueRef::IsSame(const Ref<ICefDictionaryValue>& aThat) {
  return Dict()->is_same(Dict(), DataOf<cef_dictionary_value_t>(aThat)) != 0;
}

bool TCefDictionaryValueRef::IsEqual(const Ref<ICefDictionaryValue>& aThat) {
  return Dict()->is_equal(Dict(), DataOf<cef_dictionary_value_t>(aThat)) != 0;
}

// With the flag set, empty dictionaries and lists are left out: a dictionary with "a" holding an
// empty list and "b" holding 1 is copied with "b" alone.
Ref<ICefDictionaryValue> TCefDictionaryValueRef::Copy(bool aExcludeEmptyChildren) {
  return UnWrap(Dict()->copy(Dict(), AsInt(aExcludeEmptyChildren)));
}

std::size_t TCefDictionaryValueRef::GetSize() {
  return Dict()->get_size(Dict());
}
bool TCefDictionaryValueRef::Clear() {
  return Dict()->clear(Dict()) != 0;
}

// Tells a missing key from one that is present with a null or zero value, which the typed getters
// cannot do.
bool TCefDictionaryValueRef::HasKey(const std::string& aKey) {
  const CefStringView key(aKey);
  return Dict()->has_key(Dict(), key) != 0;
}

// The engine writes its keys into a list of its own string type, so they go through a temporary
// one before they reach the caller's lines.
bool TCefDictionaryValueRef::GetKeys(TStrings* aKeys) {
  if (aKeys == nullptr) return false;
  Ref<ICefStringList> keys = MakeRef<TCefStringListOwn>();
  // Leaving here on failure keeps aKeys untouched, because the copy comes after the engine has
  // reported success.
  if (Dict()->get_keys(Dict(), keys->GetHandle()) == 0) return false;
  keys->CopyToStrings(aKeys);
  return true;
}

bool TCefDictionaryValueRef::Remove(const std::string& aKey) {
  const CefStringView key(aKey);
  return Dict()->remove(Dict(), key) != 0;
}

TCefValueType TCefDictionaryValueRef::GetType(const std::string& aKey) {
  const CefStringView key(aKey);
  return Dict()->get_type(Dict(), key);
}

// The key is borrowed for the length of the call, as in all the keyed methods here; the returned
// wrapper does not depend on it.
Ref<ICefValue> TCefDictionaryValueRef::GetValue(const std::string& aKey) {
  const CefStringView key(aKey);
  return TCefValueRef::UnWrap(Dict()->get_value(Dict(), key));
}

bool TCefDictionaryValueRef::GetBool(const std::string& aKey) {
  const CefStringView key(aKey);
  return Dict()->get_bool(Dict(), key) != 0;
}

int TCefDictionaryValueRef::GetInt(const std::string& aKey) {
  const CefStringView key(aKey);
  return Dict()->get_int(Dict(), key);
}

double TCefDictionaryValueRef::GetDouble(const std::string& aKey) {
  const CefStringView key(aKey);
  return Dict()->get_double(Dict(), key);
}

std::string TCefDictionaryValueRef::GetString(const std::string& aKey) {
  const CefStringView key(aKey);
  return CefStringFreeAndGet(Dict()->get_string(Dict(), key));
}

Ref<ICefBinaryValue> TCefDictionaryValueRef::GetBinary(const std::string& aKey) {
  const CefStringView key(aKey);
  return TCefBinaryValueRef::UnWrap(Dict()->get_binary(Dict(), key));
}

Ref<ICefDictionaryValue> TCefDictionaryValueRef::GetDictionary(const std::string& aKey) {
  const CefStringView key(aKey);
  // Refers to the nested dictionary in place, so edits through the result change this dictionary
  // without a SetDictionary.
  return UnWrap(Dict()->get_dictionary(Dict(), key));
}

Ref<ICefListValue> TCefDictionaryValueRef::GetList(const std::string& aKey) {
  const CefStringView key(aKey);
  return TCefListValueRef::UnWrap(Dict()->get_list(Dict(), key));
}

// Replaces what the key held before. Simple data is copied in, whereas complex data stays shared
// with aValue.
bool TCefDictionaryValueRef::SetValue(const std::string& aKey, const Ref<ICefValue>& aValue) {
  const CefStringView key(aKey);
  return Dict()->set_value(Dict(), key, DataOf<cef_value_t>(aValue)) != 0;
}

bool TCefDictionaryValueRef::SetNull(const std::string& aKey) {
  const CefStringView key(aKey);
  return Dict()->set_null(Dict(), key) != 0;
}

bool TCefDictionaryValueRef::SetBool(const std::string& aKey, bool aValue) {
  const CefStringView key(aKey);
  return Dict()->set_bool(Dict(), key, AsInt(aValue)) != 0;
}

bool TCefDictionaryValueRef::SetInt(const std::string& aKey, int aValue) {
  const CefStringView key(aKey);
  return Dict()->set_int(Dict(), key, aValue) != 0;
}

bool TCefDictionaryValueRef::SetDouble(const std::string& aKey, double aValue) {
  const CefStringView key(aKey);
  return Dict()->set_double(Dict(), key, aValue) != 0;
}

// Two separate views are needed, because key and text are both read during the same call.
bool TCefDictionaryValueRef::SetString(const std::string& aKey, const std::string& aValue) {
  const CefStringView key(aKey);
  const CefStringView value(aValue);
  return Dict()->set_string(Dict(), key, value) != 0;
}

bool TCefDictionaryValueRef::SetBinary(const std::string& aKey, const Ref<ICefBinaryValue>& aValue) {
  const CefStringView key(aKey);
  return Dict()->set_binary(Dict(), key, DataOf<cef_binary_value_t>(aValue)) != 0;
}

// Ownership goes as in the list: a free-standing dictionary is taken over and its wrapper
// invalidated, an owned one is copied.
bool TCefDictionaryValueRef::SetDictionary(const std::string& aKey, const Ref<ICefDictionaryValue>& aValue) {
  const CefStringView key(aKey);
  return Dict()->set_dictionary(Dict(), key, DataOf<cef_dictionary_value_t>(aValue)) != 0;
}

bool TCefDictionaryValueRef::SetList(const std::string& aKey, const Ref<ICefListValue>& aValue) {
  const CefStringView key(aKey);
  return Dict()->set_list(Dict(), key, DataOf<cef_list_value_t>(aValue)) != 0;
}

// ---- TCefBinaryValueRef

Ref<ICefBinaryValue> TCefBinaryValueRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefBinaryValueRef, ICefBinaryValue>(aData);
}

// The engine copies the bytes during the call, so the caller may free or reuse aData at once
// afterwards.
Ref<ICefBinaryValue> TCefBinaryValueRef::New(const void* aData, std::size_t aDataSize) {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_binary_value_create(aData, aDataSize));
}

bool TCefBinaryValueRef::IsValid() {
  return Binary()->is_valid(Binary()) != 0;
}
bool TCefBinaryValueRef::IsOwned() {
  return Binary()->is_owned(Binary()) != 0;
}

bool TCefBinaryValueRef::IsSame(const Ref<ICefBinaryValue>& aThat) {
  return Binary()->is_same(Binary(), DataOf<cef_binary_value_t>(aThat)) != 0;
}

bool TCefBinaryValueRef::IsEqual(const Ref<ICefBinaryValue>& aThat) {
  return Binary()->is_equal(Binary(), DataOf<cef_binary_value_t>(aThat)) != 0;
}

Ref<ICefBinaryValue> TCefBinaryValueRef::Copy() {
  return UnWrap(Binary()->copy(Binary()));
}
std::size_t TCefBinaryValueRef::GetSize() {
  return Binary()->get_size(Binary());
}

// Copies at most aBufferSize bytes starting at aDataOffset and answers how many were written. With
// 10 bytes stored, a buffer of 4 and an offset of 8 give 2; an offset at or past the end gives 0.
// To read in pieces, advance the offset by each answer until it is 0.
std::size_t TCefBinaryValueRef::GetData(void* aBuffer, std::size_t aBufferSize, std::size_t aDataOffset) {
  return Binary()->get_data(Binary(), aBuffer, aBufferSize, aDataOffset);
}

}  // namespace tmx
