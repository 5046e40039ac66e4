// The MySQL dialect of the SQL tokenizer.
//
// Differences from the generic dialect: "#" opens a line comment; "--" does
// only before white space, a control character or the end of the text (as
// the server reads it, so "a=b--1" stays an expression); "/*!" version
// comments are symbols, so comment skipping keeps them for the server;
// quoted texts take backslash escapes and double-quoted text is a string,
// backquoted text an identifier; ":=" is a symbol.
#pragma once

#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMySqlQuoteState.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

// "#" and "-- " line comments, "/* */" block comments; "/*!" opens a
// version comment, returned whole as a symbol.
class TZMySQLCommentState : public TZCppCommentState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

// The generic symbols ("<=", ">=", "<>", "<<", ">>") and ":=".
class TZMySQLSymbolState : public TZGenericSQLSymbolState {
 public:
  TZMySQLSymbolState();
};

// Words of letters, digits, "$", "_" and every code unit from 192: exactly
// the generic word characters, so the generic state's shared table serves.
class TZMySQLWordState : public TZGenericSQLWordState {};

// The generic dialect's character table with "#" opening comments; its own
// states throughout.
class TZMySQLTokenizer : public TZGenericSQLTokenizer {
 public:
  TZMySQLTokenizer() : TZGenericSQLTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override;

 private:
  static const TZCharacterStateTable& MySQLCharacterTable();
};

}  // namespace tmx
