// The Transact-SQL dialect of the SQL tokenizer, spoken by Microsoft and
// Sybase servers: double quotes and square brackets delimit identifiers,
// single quotes strings; variables and temporary tables ("@p", "@@IDENTITY",
// "#temp") are words; numbers have a hexadecimal form ("0x1F"); "!<", "!>"
// and "!=" are comparison symbols besides the generic ones. Both the
// DB-Library and the SQL Anywhere driver hand it out.
#pragma once

#include "src/core/ZBracketQuoteState.h"
#include "src/core/ZGenericSqlAnalyser.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

class TZSybaseSymbolState : public TZSymbolState {
 public:
  TZSybaseSymbolState();
};

// Words of ASCII letters, digits, "$", "_", "@", "#" and every code unit
// from 192, with the generic keywords.
class TZSybaseWordState : public TZGenericSQLWordState {
 public:
  TZSybaseWordState();
};

// Quoted texts; each quote escapes itself by doubling, and "]" does so inside
// brackets, so that an encoded name or string is always read back whole.
class TZSybaseQuoteState : public TZBracketQuoteState {};

class TZSybaseTokenizer : public TZTokenizer {
 public:
  TZSybaseTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override;

 private:
  static const TZCharacterStateTable& SybaseCharacterTable();
};

// The statement analyser of the dialect: the generic one.
class TZSybaseStatementAnalyser : public TZGenericStatementAnalyser {};

}  // namespace tmx
