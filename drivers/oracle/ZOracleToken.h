// The Oracle dialect of the SQL tokenizer: single quotes delimit strings and
// double quotes identifiers; words are ASCII letters, digits, "_", "$", "#"
// and "@" (a database link stays in its name); numbers have no hexadecimal
// form; "<=", ">=", "<>", "!=" and "||" are symbols.
#pragma once

#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

class TZOracleSymbolState : public TZSymbolState {
 public:
  TZOracleSymbolState();
};

class TZOracleWordState : public TZGenericSQLWordState {
 public:
  TZOracleWordState();
};

class TZOracleTokenizer : public TZTokenizer {
 public:
  TZOracleTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override;

 private:
  static const TZCharacterStateTable& OracleCharacterTable();
};

}  // namespace tmx
