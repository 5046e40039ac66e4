// The Firebird and InterBase dialect of the SQL tokenizer.
//
// Differences from the generic dialect: only "/* */" block comments exist
// ("--" is two minus symbols); double-quoted identifiers and apostrophe
// strings take doubled quotes and no backslash escapes; a word continues over
// plain ASCII letters, digits, "_" and "$" only; numbers are decimal only;
// "!=", "!<" and "!>" are symbols.
#pragma once

#include "src/core/ZGenericSqlAnalyser.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

// Single characters plus "<=", ">=", "<>", "!=", "!<" and "!>".
class TZInterbaseSymbolState : public TZSymbolState {
 public:
  TZInterbaseSymbolState();
};

// The generic keywords; a word continues over a-z, A-Z, 0-9, "_" and "$"
// only, so a character from 192 up ends the word being read.
class TZInterbaseWordState : public TZGenericSQLWordState {
 public:
  TZInterbaseWordState();
};

// The generic character table without backquoted quotes and "--" comments.
class TZInterbaseTokenizer : public TZGenericSQLTokenizer {
 public:
  TZInterbaseTokenizer() : TZGenericSQLTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override;

 private:
  static const TZCharacterStateTable& InterbaseCharacterTable();
};

// The generic analyser with its generic word lists.
class TZInterbaseStatementAnalyser : public TZGenericStatementAnalyser {};

}  // namespace tmx
