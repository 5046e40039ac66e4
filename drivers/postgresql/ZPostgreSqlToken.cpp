/*
 * Splits PostgreSQL text into tokens and supplies the clause words for analysing its statements. A
 * character table picks the state for a token's first character; that state reads the rest from
 * the shared stream and pushes back what belongs to the next token. Two hand-overs go further: a
 * word starting with E may become a quote-state literal, and a lone "$" may grow into a
 * dollar-quoted string. The standard_conforming_strings flag lives in the quote state, so the
 * states must exist before it is set.
 */
#include "drivers/postgresql/ZPostgreSqlToken.h"

namespace tmx {

// ---- Quote state ----

TZToken TZPostgreSQLQuoteState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result;
  if (firstChar == u'"') {
    result.TokenType = ttWord;  // a quoted identifier is a word here
    GetQuotedString(stream, firstChar, false, result.Value);
  } else {
    result.TokenType = ttQuoted;
    GetQuotedStringWithModifier(stream, firstChar, result.Value);
  }
  return result;
}

void TZPostgreSQLQuoteState::GetQuotedStringWithModifier(TTokenizerStream& stream, char16_t firstChar,
                                                         UnicodeString& value) {
  // The flag is inverted here. While it is off, 'a\'b' is one literal; while it is on, the
  // backslash is plain text and the token ends at 'a\'.
  GetQuotedString(stream, firstChar, !FStandardConformingStrings, value);
}

void TZPostgreSQLQuoteState::GetQuotedString(TTokenizerStream& stream, char16_t quoteChar, bool escapeSyntax,
                                             UnicodeString& value) {
  InitBuf(quoteChar);
  // Counts quotes, the opening one included, so an even count means the literal may be closed. In
  // 'a''b' the count is 3 at b, which keeps the doubled quote inside, and 4 after the last quote.
  // Unterminated input is taken up to the end of the stream.
  int quoteCount = 1;
  char16_t last = 0, c;
  bool escaped = false;
  while (stream.Read(c)) {
    if (c == quoteChar) {
      if (!(escapeSyntax && escaped)) ++quoteCount;
      escaped = false;
    } else {
      escaped = c == u'\\' && !escaped;
    }
    // A closing quote is recognised only at the character after it, since a second quote there
    // would make a pair. That character goes back for the next token.
    if (last == quoteChar && c != quoteChar && quoteCount % 2 == 0) {
      stream.Back(1);
      break;
    }
    ToBuf(c, value);
    // A finished pair, either a backslash with its character or two quotes, is forgotten, so its
    // second half cannot start another pair or pass for a closing quote.
    if ((last == u'\\' && escapeSyntax) || (last == quoteChar && c == quoteChar))
      last = 0;
    else
      last = c;
  }
  FlushBuf(value);
}

TZToken TZPostgreSQLQuoteState::EscapeStringConstant(TTokenizerStream& stream, char16_t prefix) {
  TZToken result;
  result.TokenType = ttQuoted;
  GetQuotedString(stream, u'\'', true, result.Value);
  result.Value.insert(result.Value.begin(), prefix);
  return result;
}

// ---- Comment state ----

void TZPostgreSQLCommentState::GetMultiLineComment(TTokenizerStream& stream, UnicodeString& value) {
  int depth = 1;
  char16_t last = 0, c;
  while (stream.Read(c)) {
    ToBuf(c, value);
    if (last == u'*' && c == u'/') {
      if (--depth == 0) break;
      c = 0;  // the closer's "/" opens nothing
    } else if (last == u'/' && c == u'*') {
      ++depth;
      c = 0;
    }
    last = c;
  }
  FlushBuf(value);
}

// ---- Symbol state ----

TZPostgreSQLSymbolState::TZPostgreSQLSymbolState() {
  for (const char16_t* s : {u"<=", u">=", u"<>", u"<<", u">>", u"~*", u"!~", u"!~*"}) Add(s);
}

TZToken TZPostgreSQLSymbolState::NextToken(TTokenizerStream& stream, char16_t firstChar,
                                           TZTokenizer& tokenizer) {
  TZToken result = TZSymbolState::NextToken(stream, firstChar, tokenizer);
  if (result.Value != u"$" || stream.AtEnd()) return result;
  const std::size_t start = stream.Position();
  UnicodeString text = u"$", tag, candidate;
  // Phase 0 reads the opening tag, 1 the body, 2 a possible closing tag, and 3 means closed. For
  // "$a$" both tag and candidate are compared as "$a", without their last "$".
  int phase = 0;
  char16_t c;
  while (phase < 3 && stream.Read(c)) {
    // A comma before the second "$" rules out a tag, as in the parameter list "$1, $2".
    if (phase == 0 && c == u',') break;
    text += c;
    if (phase == 0) {
      if (c == u'$') {
        tag = text.substr(0, text.size() - 1);
        phase = 1;
      }
    } else if (phase == 1) {
      if (c == u'$') {
        candidate = u"$";
        phase = 2;
      }
    } else {
      candidate += c;
      if (c == u'$') {
        if (candidate.substr(0, candidate.size() - 1) == tag)
          phase = 3;
        else
          candidate = u"$";
      }
    }
  }
  if (phase == 3) {
    result.TokenType = ttQuoted;
    result.Value = text;
    return result;
  }
  stream.Back(stream.Position() - start);  // not a dollar quote: tokenize afresh after the "$"
  return result;
}

// ---- Word state ----

TZPostgreSQLWordState::TZPostgreSQLWordState() {
  // Clears the low range first; the ranges below then switch single characters back on, so this
  // call must stay first.
  SetWordChars(0, 191, false);
  SetWordChars('a', 'z', true);
  SetWordChars('A', 'Z', true);
  SetWordChars('0', '9', true);
  SetWordChars('_', '_', true);
  SetWordChars('$', '$', true);
  SetWordChars(192, 65535, true);
}

TZToken TZPostgreSQLWordState::NextToken(TTokenizerStream& stream, char16_t firstChar,
                                         TZTokenizer& tokenizer) {
  char16_t next;
  if ((firstChar == u'E' || firstChar == u'e') && stream.Read(next)) {
    if (next == u'\'')
      return static_cast<TZPostgreSQLQuoteState*>(tokenizer.GetQuoteState())
          ->EscapeStringConstant(stream, firstChar);
    // Without this the second letter of a word such as "else" would be lost to the base class.
    stream.Back(1);
  }
  return TZGenericSQLWordState::NextToken(stream, firstChar, tokenizer);
}

// ---- Tokenizer ----

const TZCharacterStateTable& TZPostgreSQLTokenizer::PostgreSQLCharacterTable() {
  static const TZCharacterStateTable table = [] {
    TZCharacterStateTable t;
    t.Set(0, 32, ssWhitespace);
    // Later calls override earlier ones, so the broad ranges come first. "$" keeps ssSymbol from
    // here, which is how a dollar quote reaches the symbol state.
    t.Set(33, 191, ssSymbol);
    t.Set(192, 65535, ssWord);
    t.Set('a', 'z', ssWord);
    t.Set('A', 'Z', ssWord);
    t.Set('_', '_', ssWord);
    t.Set('0', '9', ssNumber);
    t.Set('.', '.', ssNumber);
    t.Set('"', '"', ssQuote);
    t.Set('\'', '\'', ssQuote);
    t.Set('/', '/', ssComment);
    t.Set('-', '-', ssComment);
    return t;
  }();
  return table;
}

void TZPostgreSQLTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZPostgreSQLSymbolState>();
  FNumberState = std::make_unique<TZGenericSQLNoHexNumberState>();
  // The word state and SetStandardConformingStrings cast the quote state to this class without a
  // check, so another class here would break both.
  FQuoteState = std::make_unique<TZPostgreSQLQuoteState>();
  FWordState = std::make_unique<TZPostgreSQLWordState>();
  FCommentState = std::make_unique<TZPostgreSQLCommentState>();
  UseCharacterTable(PostgreSQLCharacterTable());
}

void TZPostgreSQLTokenizer::SetStandardConformingStrings(bool Value) {
  static_cast<TZPostgreSQLQuoteState*>(FQuoteState.get())->SetStandardConformingStrings(Value);
}

// ---- Statement analyser ----

TZPostgreSQLStatementAnalyser::TZPostgreSQLStatementAnalyser() {
  FSectionNames = ArrayToStrings({u"SELECT", u"UPDATE", u"DELETE", u"INSERT", u"FROM", u"WHERE", u"INTO",
                                  u"GROUP*BY", u"HAVING", u"ORDER*BY", u"FOR*UPDATE", u"LIMIT", u"OFFSET"});
  FSelectOptions = ArrayToStrings({u"DISTINCT", u"ALL"});
  FFromJoins =
      ArrayToStrings({u"NATURAL", u"RIGHT", u"LEFT", u"INNER", u"OUTER", u"JOIN", u"FULL", u"CROSS"});
  FFromClauses = ArrayToStrings({u"ON", u"USING"});
}

}  // namespace tmx
