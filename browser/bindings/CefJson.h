// JSON text to and from the engine's values, through the engine's own parser
// and writer, and typed reads of dictionary entries. Files are UTF-8 both
// ways, and a file that does not parse is a failed load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/bindings/CefInterfaces.h"
#include "platform/classes/Classes.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx {

using TCefJsonParserOptions = cef_json_parser_options_t;

class TCEFJson {
 public:
  TCEFJson() = delete;

  static bool ReadValue(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                        Ref<ICefValue>& aValue);
  static bool ReadBoolean(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey, bool& aValue);
  static bool ReadInteger(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey, int& aValue);
  static bool ReadDouble(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                         double& aValue);
  static bool ReadString(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                         std::string& aValue);
  static bool ReadBinary(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                         Ref<ICefBinaryValue>& aValue);
  static bool ReadDictionary(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                             Ref<ICefDictionaryValue>& aValue);
  static bool ReadList(const Ref<ICefDictionaryValue>& aDictionary, const std::string& aKey,
                       Ref<ICefListValue>& aValue);

  // Nil when the engine is not ready or the text is not JSON.
  static Ref<ICefValue> Parse(const std::string& aJsonString,
                              TCefJsonParserOptions aOptions = JSON_PARSER_RFC);
  static Ref<ICefValue> Parse(const void* aJson, std::size_t aJsonSize,
                              TCefJsonParserOptions aOptions = JSON_PARSER_RFC);
  static Ref<ICefValue> ParseAndReturnError(const std::string& aJsonString, TCefJsonParserOptions aOptions,
                                            std::string& aErrorMsg);

  static std::string Write(const Ref<ICefValue>& aValue, std::uint32_t aOptions = JSON_WRITER_DEFAULT);
  static std::string Write(const Ref<ICefDictionaryValue>& aValue,
                           std::uint32_t aOptions = JSON_WRITER_DEFAULT);
  // Pretty-printed JSON replaces the list's lines; false for a nil list or
  // empty text (the list is then left alone).
  static bool Write(const Ref<ICefValue>& aValue, TStrings* aRsltStrings);
  static bool Write(const Ref<ICefDictionaryValue>& aValue, TStrings* aRsltStrings);

  static bool SaveToFile(const Ref<ICefValue>& aValue, const std::string& aFileName);
  static bool SaveToFile(const Ref<ICefDictionaryValue>& aValue, const std::string& aFileName);
  // True only when the file exists, was read and holds valid JSON.
  static bool LoadFromFile(const std::string& aFileName, Ref<ICefValue>& aRsltNode,
                           TCefJsonParserOptions aOptions = JSON_PARSER_RFC);

 private:
  static Ref<ICefValue> WrapDictionary(const Ref<ICefDictionaryValue>& aValue);
  static bool SaveText(const std::string& aText, const std::string& aFileName);
};

}  // namespace tmx
