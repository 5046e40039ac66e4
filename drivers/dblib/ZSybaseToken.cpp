/*
 * Sets up the Transact-SQL tokenizer from a character table, which picks a state by the character
 * a token starts with, and the state objects that read the token. Both tables are static locals,
 * built on first use and shared afterwards.
 */
#include "drivers/dblib/ZSybaseToken.h"

namespace tmx {

namespace {

const TZCharFlags::Table& SybaseWordChars() {
  static const TZCharFlags::Table table = [] {
    TZCharFlags::Table t{};
    // The counter must be wider than 16 bits: a char16_t would wrap from 65535 to 0 and never
    // leave the loop.
    for (unsigned c = 192; c <= 65535; ++c) t[c] = true;
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    for (unsigned c : {'$', '_', '@', '#'}) t[c] = true;
    return t;
  }();
  return table;
}

}  // namespace

TZSybaseSymbolState::TZSybaseSymbolState() {
  for (const char16_t* s : {u"<=", u">=", u"<>", u"!<", u"!>", u"!="}) Add(s);
}

TZSybaseWordState::TZSybaseWordState() : TZGenericSQLWordState(SybaseWordChars()) {}

const TZCharacterStateTable& TZSybaseTokenizer::SybaseCharacterTable() {
  static const TZCharacterStateTable table = [] {
    TZCharacterStateTable t = TZCharacterStateTable::WithWordsAndSymbols();
    for (unsigned c : {'_', '$', '@', '#'}) t.Set(c, c, ssWord);
    t.Set('0', '9', ssNumber);
    t.Set('.', '.', ssNumber);
    // Brackets share the quote state, so a name like [my col] arrives as one token.
    for (unsigned q : {'"', '\'', '[', ']'}) t.Set(q, q, ssQuote);
    t.Set('/', '/', ssComment);
    t.Set('-', '-', ssComment);
    return t;
  }();
  return table;
}

void TZSybaseTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZSybaseSymbolState>();
  FNumberState = std::make_unique<TZGenericSQLHexNumberState>();
  FQuoteState = std::make_unique<TZSybaseQuoteState>();
  FWordState = std::make_unique<TZSybaseWordState>();
  FCommentState = std::make_unique<TZGenericSQLCommentState>();
  UseCharacterTable(SybaseCharacterTable());
}

}  // namespace tmx
