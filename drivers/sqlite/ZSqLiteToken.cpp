/*
 * Sets up SQLite tokenizing: CreateTokenStates makes one state object per kind of token, then
 * installs the table that picks a state by character. Both tables here are static locals, built
 * once on first use and shared by later tokenizers.
 */
#include "drivers/sqlite/ZSqLiteToken.h"

namespace tmx {

namespace {

const TZCharFlags::Table& SQLiteWordChars() {
  static const TZCharFlags::Table table = [] {
    // Value-initialized to false, so a character not set below is no word character.
    TZCharFlags::Table t{};
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    t['_'] = true;
    return t;
  }();
  return table;
}

}  // namespace

TZSQLiteSymbolState::TZSQLiteSymbolState() {
  for (const char16_t* s : {u"<=", u">=", u"<>", u"!=", u"==", u"<<", u">>", u"||"}) Add(s);
}

TZSQLiteWordState::TZSQLiteWordState() : TZGenericSQLWordState(SQLiteWordChars()) {}

const TZCharacterStateTable& TZSQLiteTokenizer::SQLiteCharacterTable() {
  static const TZCharacterStateTable table = [] {
    TZCharacterStateTable t = TZCharacterStateTable::WithWordsAndSymbols();
    t.Set('_', '_', ssWord);
    t.Set('0', '9', ssNumber);
    // A point goes to the number state, so that ".5" can be read as a number.
    t.Set('.', '.', ssNumber);
    for (unsigned q : {'"', '\'', '[', ']'}) t.Set(q, q, ssQuote);
    t.Set('/', '/', ssComment);
    // The comment state gets "-" because "--" opens a comment, so a lone minus reaches it too.
    t.Set('-', '-', ssComment);
    return t;
  }();
  return table;
}

void TZSQLiteTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZSQLiteSymbolState>();
  FNumberState = std::make_unique<TZGenericSQLNoHexNumberState>();
  FQuoteState = std::make_unique<TZSQLiteQuoteState>();
  FWordState = std::make_unique<TZSQLiteWordState>();
  FCommentState = std::make_unique<TZGenericSQLCommentState>();
  UseCharacterTable(SQLiteCharacterTable());
}

}  // namespace tmx
