// The SQLite dialect of the SQL tokenizer: double quotes and square brackets
// delimit identifiers, single quotes strings; words are ASCII letters, digits
// and "_" only; numbers have no hexadecimal form; "==", "!=" and "||" are
// symbols besides the generic ones.
#pragma once

#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

class TZSQLiteSymbolState : public TZSymbolState {
 public:
  TZSQLiteSymbolState();
};

class TZSQLiteWordState : public TZGenericSQLWordState {
 public:
  TZSQLiteWordState();
};

// Quoted texts: a doubled quote stands for one, and a doubled "]" inside
// brackets for one "]".
class TZSQLiteQuoteState : public TZQuoteState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  // The value in the quote (or brackets) with the closing character doubled
  // inside, so that no value can end the quoted text early.
  UnicodeString EncodeString(const UnicodeString& value, char16_t quoteChar) override;
  UnicodeString DecodeString(const UnicodeString& value, char16_t quoteChar) override;
};

class TZSQLiteTokenizer : public TZTokenizer {
 public:
  TZSQLiteTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override;

 private:
  static const TZCharacterStateTable& SQLiteCharacterTable();
};

}  // namespace tmx
