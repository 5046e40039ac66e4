// The Firebird / InterBase dialect of the SQL tokenizer: block comments only
// ("--" is two minus symbols), generic SQL quoting (doubled quotes, no
// backslash escapes), decimal numbers only, and words that continue over
// ASCII letters, digits, "_" and "$" alone.
#pragma once

#include "src/core/ZGenericSqlAnalyser.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

// Single characters and "<=", ">=", "<>", "!=", "!<", "!>".
class TZInterbaseSymbolState : public TZSymbolState {
 public:
  TZInterbaseSymbolState();
};

// A character from 192 up starts a word but never continues one.
class TZInterbaseWordState : public TZGenericSQLWordState {
 public:
  TZInterbaseWordState();
};

class TZInterbaseTokenizer : public TZTokenizer {
 public:
  TZInterbaseTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override;

 private:
  static const TZCharacterStateTable& InterbaseCharacterTable();
};

// The generic analyser with its generic keyword lists.
class TZInterbaseStatementAnalyser : public TZGenericStatementAnalyser {};

}  // namespace tmx
