#include "drivers/sqlite/ZSqLiteToken.h"

namespace tmx {

namespace {

const TZCharFlags::Table& SQLiteWordChars() {
  static const TZCharFlags::Table table = [] {
    TZCharFlags::Table t{};
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    t['_'] = true;
    return t;
  }();
  return table;
}

// The character that closes a quoted text opened by Q.
char16_t ClosingOf(char16_t q) {
  return q == u'[' ? u']' : q;
}

UnicodeString Doubled(const UnicodeString& value, char16_t c) {
  UnicodeString r;
  r.reserve(value.size() + 2);
  for (char16_t ch : value) {
    r += ch;
    if (ch == c) r += ch;
  }
  return r;
}

UnicodeString Undoubled(const UnicodeString& inner, char16_t c) {
  UnicodeString r;
  r.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    r += inner[i];
    if (inner[i] == c && i + 1 < inner.size() && inner[i + 1] == c) ++i;
  }
  return r;
}

}  // namespace

TZSQLiteSymbolState::TZSQLiteSymbolState() {
  for (const char16_t* s : {u"<=", u">=", u"<>", u"!=", u"==", u"<<", u">>", u"||"}) Add(s);
}

TZSQLiteWordState::TZSQLiteWordState() : TZGenericSQLWordState(SQLiteWordChars()) {}

TZToken TZSQLiteQuoteState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result;
  result.TokenType = firstChar == u'"' || firstChar == u'[' ? ttWord : ttQuoted;
  const char16_t close = ClosingOf(firstChar);
  InitBuf(firstChar);
  // The previous character as far as it can close the text (0: none, or
  // the second of a doubled closing character).
  char16_t last = 0;
  char16_t c;
  while (stream.Read(c)) {
    if (last == close && c != close) {
      stream.Back(1);
      break;
    }
    ToBuf(c, result.Value);
    last = last == close && c == close ? 0 : c;
  }
  FlushBuf(result.Value);
  return result;
}

UnicodeString TZSQLiteQuoteState::EncodeString(const UnicodeString& value, char16_t quoteChar) {
  if (quoteChar != u'"' && quoteChar != u'\'' && quoteChar != u'[') return value;
  const char16_t close = ClosingOf(quoteChar);
  return quoteChar + Doubled(value, close) + close;
}

UnicodeString TZSQLiteQuoteState::DecodeString(const UnicodeString& value, char16_t quoteChar) {
  if (value.size() < 2) return value;
  if (quoteChar != u'"' && quoteChar != u'\'' && quoteChar != u'[') return value;
  const char16_t close = ClosingOf(quoteChar);
  if (value.front() != quoteChar || value.back() != close) return value;
  return Undoubled(value.substr(1, value.size() - 2), close);
}

const TZCharacterStateTable& TZSQLiteTokenizer::SQLiteCharacterTable() {
  static const TZCharacterStateTable table = [] {
    TZCharacterStateTable t = TZCharacterStateTable::WithWordsAndSymbols();
    t.Set('_', '_', ssWord);
    t.Set('0', '9', ssNumber);
    t.Set('.', '.', ssNumber);
    for (unsigned q : {'"', '\'', '[', ']'}) t.Set(q, q, ssQuote);
    t.Set('/', '/', ssComment);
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
