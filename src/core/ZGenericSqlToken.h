// The SQL tokenizer that knows no particular dialect, and the states from
// which the dialect tokenizers of the drivers build their own.
#pragma once

#include "src/core/ZTokenizer.h"

namespace tmx {

// Numbers with fraction and exponent, and hexadecimal literals ("0x1F")
// when the descendant's constructor turns them on.
class TZGenericBaseNumberState : public TZNumberState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;

 protected:
  bool FSupportsHex = false;
};

class TZGenericSQLNoHexNumberState : public TZGenericBaseNumberState {
 public:
  TZGenericSQLNoHexNumberState() { FSupportsHex = false; }
};

class TZGenericSQLHexNumberState : public TZGenericBaseNumberState {
 public:
  TZGenericSQLHexNumberState() { FSupportsHex = true; }
};

// The base symbols with "<=", ">=", "<>", "<<" and ">>".
class TZGenericSQLSymbolState : public TZSymbolState {
 public:
  TZGenericSQLSymbolState();
};

// Words of letters, digits, "$", "_" and every code unit from 192; the
// generic keywords are typed ttKeyword.
class TZGenericSQLWordState : public TZWordState {
 public:
  TZGenericSQLWordState();
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;

 protected:
  // For dialects whose words continue over other characters (a shared table).
  explicit TZGenericSQLWordState(const TZCharFlags::Table& shared) : TZWordState(shared) {}
};

// Quoted text with doubled quotes; double-quoted text is a word. Quoted
// times, dates and date-times in the locale's format get their own types.
class TZGenericSQLQuoteState : public TZQuoteState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  UnicodeString EncodeString(const UnicodeString& value, char16_t quoteChar) override;
  UnicodeString DecodeString(const UnicodeString& value, char16_t quoteChar) override;
};

// "--" opens a line comment and "/*" a block comment; nothing else does.
class TZGenericSQLCommentState : public TZCppCommentState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

class TZGenericSQLTokenizer : public TZTokenizer {
 public:
  TZGenericSQLTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  explicit TZGenericSQLTokenizer(NoStates) : TZTokenizer(NoStates{}) {}
  void CreateTokenStates() override;
  static const TZCharacterStateTable& GenericCharacterTable();
};

// Reads Text as a time (Kind ttTime), date (ttDate) or date-time
// (ttDateTime) in the locale's format; false when it is none.
bool TryLocaleTextToDateTime(const UnicodeString& Text, TZTokenType Kind, TDateTime& Value);

// The words the generic word state types as keywords.
extern const char16_t* const GenericSQLKeywords[9];

}  // namespace tmx
