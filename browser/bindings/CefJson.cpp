/*
 * Converts between JSON text and the engine's value objects, and pulls typed entries out of engine
 * dictionaries. The typed readers share one lookup and reset their output before it, so a false
 * return leaves a neutral value behind. Parsing and writing reach the engine's C functions only
 * after a check that its library is loaded. Dictionary overloads of the writers put the dictionary
 * into a value and continue with the value overloads. The file functions add stream handling
 * around Parse and Write and turn a standard exception into false, unless the application asks for
 * it to be raised again.
 */
#include "browser/bindings/CefJson.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

namespace {

// The entry read as the expected type, or nil (with the out value already
// neutral) when the key is missing or holds another type.
Ref<ICefValue> TypedEntry(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                          TCefValueType aType) {
  Ref<ICefValue> value;
  if (!TCEFJson::ReadValue(aDictionary, aKey, value)) return nullptr;
  // The type must match exactly and nothing is converted: an entry held as VTYPE_INT gives nil
  // when VTYPE_DOUBLE is asked for.
  return value->GetType() == aType ? value : nullptr;
}

// Runs a file operation: an exception is reported under aName and gives
// false, unless the application object asks for it to be raised again.
template <class Body>
bool GuardedFileOperation(const char* aName, Body&& aBody) {
  try {
    return aBody();
  } catch (const std::exception& e) {
    // A bare throw raises the original object with its derived type; throwing e would cut it down
    // to std::exception. Exceptions not derived from std::exception pass this handler by.
    if (CustomExceptionHandler(aName, e)) throw;
  }
  return false;
}

}  // namespace

// Accepts an entry of any type. The output is cleared first, so a nil dictionary does not leave
// the caller's former reference in place.
bool TCEFJson::ReadValue(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                         Ref<ICefValue>& aValue) {
  aValue = nullptr;
  if (!aDictionary) return false;
  aValue = aDictionary->GetValue(aKey);
  return static_cast<bool>(aValue);
}

// A stored false and a missing key both leave aValue false; only the return value tells them
// apart.
bool TCEFJson::ReadBoolean(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                           bool& aValue) {
  aValue = false;
  const Ref<ICefValue> value = TypedEntry(aDictionary, aKey, VTYPE_BOOL);
  if (value) aValue = value->GetBool();
  return static_cast<bool>(value);
}

bool TCEFJson::ReadInteger(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                           int& aValue) {
  aValue = 0;
  const Ref<ICefValue> value = TypedEntry(aDictionary, aKey, VTYPE_INT);
  if (value) aValue = value->GetInt();
  return static_cast<bool>(value);
}

// An entry held as an integer is refused here, so a caller that accepts either kind of number has
// to try ReadInteger too.
bool TCEFJson::ReadDouble(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                          double& aValue) {
  aValue = 0.0;
  const Ref<ICefValue> value = TypedEntry(aDictionary, aKey, VTYPE_DOUBLE);
  if (value) aValue = value->GetDouble();
  return static_cast<bool>(value);
}

// A stored empty string gives true with empty text, while a missing key gives false with empty
// text.
bool TCEFJson::ReadString(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                          std::string& aValue) {
  aValue.clear();
  const Ref<ICefValue> value = TypedEntry(aDictionary, aKey, VTYPE_STRING);
  if (value) aValue = value->GetString();
  return static_cast<bool>(value);
}

bool TCEFJson::ReadBinary(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                          Ref<ICefBinaryValue>& aValue) {
  aValue = nullptr;
  const Ref<ICefValue> value = TypedEntry(aDictionary, aKey, VTYPE_BINARY);
  if (value) aValue = value->GetBinary();
  return static_cast<bool>(value);
}

bool TCEFJson::ReadDictionary(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                              Ref<ICefDictionaryValue>& aValue) {
  aValue = nullptr;
  const Ref<ICefValue> value = TypedEntry(aDictionary, aKey, VTYPE_DICTIONARY);
  if (value) aValue = value->GetDictionary();
  return static_cast<bool>(value);
}

bool TCEFJson::ReadList(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                        Ref<ICefListValue>& aValue) {
  aValue = nullptr;
  const Ref<ICefValue> value = TypedEntry(aDictionary, aKey, VTYPE_LIST);
  if (value) aValue = value->GetList();
  return static_cast<bool>(value);
}

Ref<ICefValue> TCEFJson::Parse(const std::string& aJsonString, TCefJsonParserOptions aOptions) {
  if (!CefLibLoaded()) return nullptr;
  const CefStringView json(aJsonString);
  return TCefValueRef::UnWrap(cef_parse_json(json, aOptions));
}

// Reads the text by pointer and length, so it needs no terminating zero. A null pointer or zero
// size gives nil without calling the engine.
Ref<ICefValue> TCEFJson::Parse(const void* aJson, std::size_t aJsonSize, TCefJsonParserOptions aOptions) {
  if (!CefLibLoaded() || aJson == nullptr || aJsonSize == 0) return nullptr;
  return TCefValueRef::UnWrap(cef_parse_json_buffer(aJson, aJsonSize, aOptions));
}

Ref<ICefValue> TCEFJson::ParseAndReturnError(const std::string& aJsonString, TCefJsonParserOptions aOptions,
                                             std::string& aErrorMsg) {
  // Cleared before the library check, so an engine that is not loaded gives nil with an empty
  // message and not with an older error.
  aErrorMsg.clear();
  if (!CefLibLoaded()) return nullptr;
  const CefStringView json(aJsonString);
  // The engine fills this structure during the parse, so its text can be taken out only
  // afterwards; the parsed value waits in a local until then.
  TCefStringUtf16 error{};
  CefStringInitialize(&error);
  Ref<ICefValue> result = TCefValueRef::UnWrap(cef_parse_jsonand_return_error(json, aOptions, &error));
  aErrorMsg = CefStringClearAndGet(&error);
  return result;
}

// Empty text is the failure answer, and the callers that fill a list or a file test for it.
std::string TCEFJson::Write(const Ref<ICefValue>& aValue, std::uint32_t aOptions) {
  if (!CefLibLoaded() || !aValue) return {};
  return CefStringFreeAndGet(cef_write_json(static_cast<cef_value_t*>(CefGetData(aValue)),
                                            static_cast<cef_json_writer_options_t>(aOptions)));
}

std::string TCEFJson::Write(const Ref<ICefDictionaryValue>& aValue, std::uint32_t aOptions) {
  return Write(WrapDictionary(aValue), aOptions);
}

bool TCEFJson::Write(const Ref<ICefValue>& aValue, TStrings* aRsltStrings) {
  if (aRsltStrings == nullptr) return false;
  const std::string text = Write(aValue, JSON_WRITER_PRETTY_PRINT);
  if (text.empty()) return false;
  aRsltStrings->SetText(text);
  return true;
}

bool TCEFJson::Write(const Ref<ICefDictionaryValue>& aValue, TStrings* aRsltStrings) {
  return Write(WrapDictionary(aValue), aRsltStrings);
}

bool TCEFJson::SaveToFile(const Ref<ICefValue>& aValue, const std::string& aFileName) {
  // The serialisation runs inside the guarded body, so an exception from Write is handled like one
  // from the file.
  return GuardedFileOperation("TCEFJson.SaveToFile",
                              [&] { return SaveText(Write(aValue, JSON_WRITER_PRETTY_PRINT), aFileName); });
}

bool TCEFJson::SaveToFile(const Ref<ICefDictionaryValue>& aValue, const std::string& aFileName) {
  return SaveToFile(WrapDictionary(aValue), aFileName);
}

bool TCEFJson::LoadFromFile(const std::string& aFileName, Ref<ICefValue>& aRsltNode,
                            TCefJsonParserOptions aOptions) {
  aRsltNode = nullptr;
  if (aFileName.empty()) return false;
  return GuardedFileOperation("TCEFJson.LoadFromFile", [&] {
    std::ifstream file(aFileName, std::ios::binary);
    if (!file) return false;
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return false;
    aRsltNode = Parse(text, aOptions);
    return static_cast<bool>(aRsltNode);
  });
}

// Nil stays nil, so the value overloads deal with a missing dictionary through their own checks.
Ref<ICefValue> TCEFJson::WrapDictionary(const Ref<ICefDictionaryValue>& aValue) {
  if (!aValue) return nullptr;
  Ref<ICefValue> value = TCefValueRef::New();
  if (value) value->SetDictionary(aValue);
  return value;
}

// The engine writes UTF-8; it goes to the file byte for byte.
bool TCEFJson::SaveText(const std::string& aText, const std::string& aFileName) {
  // Refused before the file is opened: opening truncates, so a value that could not be written as
  // text leaves an existing file as it was. The check also makes back() below valid.
  if (aText.empty() || aFileName.empty()) return false;
  std::ofstream file(aFileName, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file << aText;
  // The file ends with a line break without doubling one: "{}" is stored as three bytes, while
  // "{}\n" is stored unchanged.
  if (aText.back() != '\n') file << '\n';
  // Closing flushes the buffer, so a write error that appears only then is still seen by the
  // fail() test.
  file.close();
  return !file.fail();
}

}  // namespace tmx
