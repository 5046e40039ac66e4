#include "drivers/firebird/ZFirebirdToken.h"

namespace tmx {

TZInterbaseSymbolState::TZInterbaseSymbolState() {
  for (const char16_t* Symbol : {u"<=", u">=", u"<>", u"!=", u"!<", u"!>"}) Add(Symbol);
}

TZInterbaseWordState::TZInterbaseWordState() {
  SetWordChars(0, 65535, false);
  SetWordChars('a', 'z', true);
  SetWordChars('A', 'Z', true);
  SetWordChars('0', '9', true);
  SetWordChars('_', '_', true);
  SetWordChars('$', '$', true);
}

const TZCharacterStateTable& TZInterbaseTokenizer::InterbaseCharacterTable() {
  static const TZCharacterStateTable Table = [] {
    TZCharacterStateTable T;
    T.Set(0, 32, ssWhitespace);
    T.Set(33, 191, ssSymbol);
    T.Set(192, 65535, ssWord);
    T.Set('a', 'z', ssWord);
    T.Set('A', 'Z', ssWord);
    T.Set('_', '_', ssWord);
    T.Set('$', '$', ssWord);
    T.Set('0', '9', ssNumber);
    T.Set('.', '.', ssNumber);
    T.Set('"', '"', ssQuote);
    T.Set('\'', '\'', ssQuote);
    T.Set('/', '/', ssComment);
    return T;
  }();
  return Table;
}

void TZInterbaseTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZInterbaseSymbolState>();
  FNumberState = std::make_unique<TZGenericSQLNoHexNumberState>();
  FQuoteState = std::make_unique<TZGenericSQLQuoteState>();
  FWordState = std::make_unique<TZInterbaseWordState>();
  FCommentState = std::make_unique<TZCCommentState>();
  UseCharacterTable(InterbaseCharacterTable());
}

}  // namespace tmx
