/*
 * Splits ADO SQL into tokens by a table that maps a token's first character to a state object;
 * CreateTokenStates builds the states and then installs the table, which is built once, on first
 * use.
 */
#include "drivers/ado/ZAdoToken.h"

namespace tmx {

TZToken TZAdoSQLQuoteState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) {
  TZToken Result = TZBracketQuoteState::NextToken(stream, firstChar, tokenizer);
  // The base state reads the text; the type is decided here by the opening character alone, so a
  // token opened by a single quote becomes ttQuoted.
  Result.TokenType = firstChar == u'"' || firstChar == u'[' ? ttQuotedIdentifier : ttQuoted;
  return Result;
}

const TZCharacterStateTable& TZAdoSQLTokenizer::AdoCharacterTable() {
  static const TZCharacterStateTable Table = [] {
    TZCharacterStateTable T = TZCharacterStateTable::WithWordsAndSymbols();
    for (unsigned C : {'_', '$', '@'}) T.Set(C, C, ssWord);
    T.Set('0', '9', ssNumber);
    T.Set('.', '.', ssNumber);
    for (unsigned Q : {'"', '\'', '[', ']'}) T.Set(Q, Q, ssQuote);
    T.Set('/', '/', ssComment);
    return T;
  }();
  return Table;
}

void TZAdoSQLTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZGenericSQLSymbolState>();
  FNumberState = std::make_unique<TZNumberState>();
  FQuoteState = std::make_unique<TZAdoSQLQuoteState>();
  FWordState = std::make_unique<TZGenericSQLWordState>();
  FCommentState = std::make_unique<TZCppCommentState>();
  UseCharacterTable(AdoCharacterTable());
}

}  // namespace tmx
