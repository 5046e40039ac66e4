/*
 * Builds the Firebird tokenizer from generic SQL parts, replacing the character table, the word
 * characters and the symbol list. CreateTokenStates creates the states first and then installs the
 * table that picks a state by character.
 */
#include "drivers/firebird/ZFirebirdToken.h"

namespace tmx {

namespace {

// Built once, on first use. Codes not set here stay false, so a word in "a#b" ends before the "#".
const TZCharFlags::Table& InterbaseWordChars() {
  static const TZCharFlags::Table table = [] {
    TZCharFlags::Table t{};
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    t['_'] = t['$'] = true;
    return t;
  }();
  return table;
}

}  // namespace

TZInterbaseSymbolState::TZInterbaseSymbolState() {
  for (const char16_t* symbol : {u"<=", u">=", u"<>", u"!=", u"!<", u"!>"}) Add(symbol);
}

TZInterbaseWordState::TZInterbaseWordState() : TZGenericSQLWordState(InterbaseWordChars()) {}

const TZCharacterStateTable& TZInterbaseTokenizer::InterbaseCharacterTable() {
  static const TZCharacterStateTable table = [] {
    // Works on a copy, so the generic dialect keeps its own entries for the two characters changed
    // here.
    TZCharacterStateTable t = GenericCharacterTable();
    t.Set('`', '`', ssSymbol);
    t.Set('-', '-', ssSymbol);
    return t;
  }();
  return table;
}

void TZInterbaseTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZInterbaseSymbolState>();
  FNumberState = std::make_unique<TZGenericSQLNoHexNumberState>();
  FQuoteState = std::make_unique<TZGenericSQLQuoteState>();
  FWordState = std::make_unique<TZInterbaseWordState>();
  // Block comments only: "--" reaches the symbol state as two minus signs.
  FCommentState = std::make_unique<TZCCommentState>();
  UseCharacterTable(InterbaseCharacterTable());
}

}  // namespace tmx
