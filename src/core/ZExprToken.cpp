/*
 * Supplies the lexical rules of the expression language: one state class each for numbers, quoted
 * texts, comments, symbols and words, and the table that picks a state by the first character of a
 * token. A state consumes its token from the stream and pushes back whatever it read too far, so
 * the next token starts at the right character. The number and comment states fall back to the
 * symbol rules when a dot or slash stands alone.
 */
#include "src/core/ZExprToken.h"

#include "src/core/ZMiscUtils.h"

namespace tmx {

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

const TZCharFlags::Table& ExpressionWordChars() {
  // Built once, on first use. Characters from 128 to 191 stay outside words.
  static const TZCharFlags::Table table = [] {
    TZCharFlags::Table t{};
    for (unsigned c = 192; c <= 65535; ++c) t[c] = true;
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    t['_'] = true;
    return t;
  }();
  return table;
}

// Each word here needs a meaning in TZExpressionParser::TokenizeExpression, which raises an
// unknown symbol error for a keyword it cannot map.
const char16_t* const kExpressionKeywords[9] = {u"AND", u"OR",   u"NOT",  u"XOR",  u"LIKE",
                                                u"IS",  u"NULL", u"TRUE", u"FALSE"};

bool IsExpressionKeyword(const UnicodeString& word) {
  // Five is the length of FALSE, the longest keyword; a longer one would need a higher limit.
  if (word.size() > 5) return false;
  UnicodeString upper = word;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  for (const char16_t* keyword : kExpressionKeywords)
    if (upper == keyword) return true;
  return false;
}

}  // namespace

TZToken TZExpressionNumberState::NextToken(TTokenizerStream& stream, char16_t firstChar,
                                           TZTokenizer& tokenizer) {
  TZToken result;
  bool isFloat = firstChar == u'.';
  char16_t last = 0;
  InitBuf(firstChar);
  // Collects digits and leaves the first other character in last, unread again. At the end of the
  // input last is 0, so no dot or exponent is looked for.
  auto readDecDigits = [&] {
    char16_t c;
    last = 0;
    while (stream.Read(c)) {
      if (!IsDigit(c)) {
        last = c;
        stream.Back(1);
        return;
      }
      ToBuf(c, result.Value);
    }
  };

  if (IsDigit(firstChar)) {
    readDecDigits();
    if (last == u'.') {
      isFloat = true;
      // Takes the dot that readDecDigits had pushed back.
      stream.Read(last);
      ToBuf(u'.', result.Value);
    }
  }
  if (isFloat) readDecDigits();
  if (last == u'e' || last == u'E') {
    char16_t letter = 0, next = 0;
    stream.Read(letter);
    ToBuf(letter, result.Value);
    isFloat = true;
    if (stream.Read(next)) {
      if (next == u'+' || next == u'-' || IsDigit(next)) {
        ToBuf(next, result.Value);
        readDecDigits();
      } else {
        // No exponent after all: the letter and what follows start the next token.
        FlushBuf(result.Value);
        result.Value.pop_back();
        stream.Back(2);
      }
    } else {
      FlushBuf(result.Value);
      result.Value.pop_back();
      stream.Back(1);
    }
  }
  FlushBuf(result.Value);
  // A dot without digits is no number; the stream stands right behind it, so the symbol state can
  // take over.
  if (result.Value == u".") {
    if (TZSymbolState* symbols = tokenizer.GetSymbolState())
      return symbols->NextToken(stream, u'.', tokenizer);
    return result;
  }
  result.TokenType = isFloat ? ttFloat : ttInteger;
  return result;
}

// Double quotes make a word, which the parser treats as a variable name even if it spells a
// keyword; single quotes make a string constant.
TZToken TZExpressionQuoteState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result{{}, firstChar == u'"' ? ttWord : ttQuoted};
  InitBuf(firstChar);
  char16_t previous = 0, c;
  while (stream.Read(c)) {
    // A closing quote is recognised only by the character after it. In 'a''b' the second quote is
    // followed by a third, so the text goes on; a quote at the very end of the input closes by
    // ending the loop.
    if (previous == firstChar && c != firstChar) {
      stream.Back(1);
      break;
    }
    ToBuf(c, result.Value);
    // A doubled quote or an escaped character never closes the text.
    previous = (previous == u'\\' || (previous == firstChar && c == firstChar)) ? 0 : c;
  }
  FlushBuf(result.Value);
  return result;
}

UnicodeString TZExpressionQuoteState::EncodeString(const UnicodeString& value, char16_t quoteChar) {
  if (quoteChar != u'"' && quoteChar != u'\'') return value;
  return quoteChar + EncodeCString(value) + quoteChar;
}

// Text that is not enclosed in the given quote, or is just one quote character, comes back
// unchanged.
UnicodeString TZExpressionQuoteState::DecodeString(const UnicodeString& value, char16_t quoteChar) {
  if (value.size() >= 2 && (quoteChar == u'"' || quoteChar == u'\'') && value.front() == quoteChar &&
      value.back() == quoteChar)
    return DecodeCString(value.substr(1, value.size() - 2));
  return value;
}

// Gets each slash, since only the next character tells a comment from a division. Without a star
// that character is pushed back and the slash becomes a symbol.
TZToken TZExpressionCommentState::NextToken(TTokenizerStream& stream, char16_t firstChar,
                                            TZTokenizer& tokenizer) {
  TZToken result;
  InitBuf(firstChar);
  char16_t c;
  if (firstChar == u'/' && stream.Read(c)) {
    if (c == u'*') {
      ToBuf(c, result.Value);
      GetMultiLineComment(stream, result.Value);
      FlushBuf(result.Value);
      result.TokenType = ttComment;
      return result;
    }
    stream.Back(1);
  }
  return SymbolOrUnknown(stream, firstChar, tokenizer, result.Value);
}

// Symbols of two characters, to be read as one token. Each also needs its entry in the parser's
// kOperators.
TZExpressionSymbolState::TZExpressionSymbolState() {
  Add(u"<=");
  Add(u">=");
  Add(u"<>");
  Add(u"!=");
}

TZExpressionWordState::TZExpressionWordState() : TZWordState(ExpressionWordChars()) {}

TZToken TZExpressionWordState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result = ReadWord(stream, firstChar);
  // Quoted words come from the quote state and never pass this test, so "AND" in double quotes
  // remains a name.
  if (IsExpressionKeyword(result.Value)) result.TokenType = ttKeyword;
  return result;
}

const TZCharacterStateTable& TZExpressionTokenizer::ExpressionCharacterTable() {
  static const TZCharacterStateTable table = [] {
    // Starts from the general word and symbol ranges; the calls below then reassign single
    // characters, so they have to come after it.
    TZCharacterStateTable t = TZCharacterStateTable::WithWordsAndSymbols();
    t.Set('_', '_', ssWord);
    t.Set('0', '9', ssNumber);
    t.Set('.', '.', ssNumber);
    t.Set('"', '"', ssQuote);
    t.Set('\'', '\'', ssQuote);
    t.Set('/', '/', ssComment);
    return t;
  }();
  return table;
}

// Creates a state for each kind that the character table assigns, then installs the table.
void TZExpressionTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZExpressionSymbolState>();
  FNumberState = std::make_unique<TZExpressionNumberState>();
  FQuoteState = std::make_unique<TZExpressionQuoteState>();
  FWordState = std::make_unique<TZExpressionWordState>();
  FCommentState = std::make_unique<TZExpressionCommentState>();
  UseCharacterTable(ExpressionCharacterTable());
}

}  // namespace tmx
