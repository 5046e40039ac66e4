// The SQL tokenizer of the ADO dialect: double quotes and square brackets
// delimit names, single quotes strings; "/*" and "//" open comments ("-" is
// a symbol).
#pragma once

#include "src/core/ZBracketQuoteState.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

// Quoted texts of the dialect. Each quote escapes itself by doubling, and
// "]" does so inside brackets, both when reading and when encoding, so that
// an encoded name or string ("O'Brien", "a]b") is always read back whole.
// Double-quoted and bracketed texts are quoted identifiers, the others
// quoted strings.
class TZAdoSQLQuoteState : public TZBracketQuoteState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

class TZAdoSQLTokenizer : public TZTokenizer {
 public:
  TZAdoSQLTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override;

 private:
  static const TZCharacterStateTable& AdoCharacterTable();
};

}  // namespace tmx
