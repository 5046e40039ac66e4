/*
 * Configures the generic tokenizer for Oracle by choosing its state objects and the character
 * table that dispatches to them. The table picks a state from a token's first character, while the
 * separate word table tells the word state which characters belong to a word. Both tables are
 * built on first use and then shared by all tokenizers.
 */
#include "drivers/oracle/ZOracleToken.h"

namespace tmx {

namespace {

const TZCharFlags::Table& OracleWordChars() {
  static const TZCharFlags::Table table = [] {
    TZCharFlags::Table t{};
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    for (unsigned c : {'_', '$', '#', '@'}) t[c] = true;
    return t;
  }();
  return table;
}

}  // namespace

TZOracleSymbolState::TZOracleSymbolState() {
  for (const char16_t* s : {u"<=", u">=", u"<>", u"!=", u"||"}) Add(s);
}

TZOracleWordState::TZOracleWordState() : TZGenericSQLWordState(OracleWordChars()) {}

const TZCharacterStateTable& TZOracleTokenizer::OracleCharacterTable() {
  static const TZCharacterStateTable table = [] {
    TZCharacterStateTable t = TZCharacterStateTable::WithWordsAndSymbols();
    // The at sign gets no word state here although OracleWordChars accepts it, so it continues a
    // name such as emp@db.
    for (unsigned c : {'_', '$', '#'}) t.Set(c, c, ssWord);
    t.Set('0', '9', ssNumber);
    t.Set('.', '.', ssNumber);
    for (unsigned q : {'"', '\''}) t.Set(q, q, ssQuote);
    // Slash and minus can also be operators, yet the comment state receives them first.
    t.Set('/', '/', ssComment);
    t.Set('-', '-', ssComment);
    return t;
  }();
  return table;
}

void TZOracleTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZOracleSymbolState>();
  FNumberState = std::make_unique<TZGenericSQLNoHexNumberState>();
  FQuoteState = std::make_unique<TZGenericSQLQuoteState>();
  FWordState = std::make_unique<TZOracleWordState>();
  FCommentState = std::make_unique<TZGenericSQLCommentState>();
  UseCharacterTable(OracleCharacterTable());
}

}  // namespace tmx
