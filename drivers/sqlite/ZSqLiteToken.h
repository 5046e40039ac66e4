// The SQLite dialect of the SQL tokenizer: double quotes and square brackets
// delimit identifiers, single quotes strings; words are ASCII letters, digits
// and "_" only; numbers have no hexadecimal form; "==", "!=" and "||" are
// symbols besides the generic ones.
#pragma once

#include "src/core/ZBracketQuoteState.h"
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
class TZSQLiteQuoteState : public TZBracketQuoteState {};

class TZSQLiteTokenizer : public TZTokenizer {
 public:
  TZSQLiteTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override;

 private:
  static const TZCharacterStateTable& SQLiteCharacterTable();
};

}  // namespace tmx
