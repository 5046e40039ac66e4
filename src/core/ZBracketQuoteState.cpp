/*
 * Reads quoted texts from the tokenizer's stream and converts values to and from their quoted
 * form. While reading, a closing character followed by another is content, and a lone one ends the
 * text. ClosingOf supplies that character to all three methods, so brackets and quotes share the
 * same code.
 */
#include "src/core/ZBracketQuoteState.h"

namespace tmx {

namespace {

// The character that closes a quoted text opened by Q.
char16_t ClosingOf(char16_t q) {
  return q == u'[' ? u']' : q;
}

bool IsQuoteChar(char16_t q) {
  return q == u'"' || q == u'\'' || q == u'[';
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

// Skips the second of each pair, so "]]]" becomes "]]"; a lone closing character is kept.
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

TZToken TZBracketQuoteState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result;
  result.TokenType = firstChar == u'"' || firstChar == u'[' ? ttWord : ttQuoted;
  const char16_t close = ClosingOf(firstChar);
  InitBuf(firstChar);
  // The previous character as far as it can close the text (0: none, or
  // the second of a doubled closing character).
  char16_t last = 0;
  char16_t c;
  while (stream.Read(c)) {
    // The end shows only one character late: in "a""b" x the blank after the last quote ends the
    // text and goes back to the stream for the next token.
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

UnicodeString TZBracketQuoteState::EncodeString(const UnicodeString& value, char16_t quoteChar) {
  if (!IsQuoteChar(quoteChar)) return value;
  const char16_t close = ClosingOf(quoteChar);
  return quoteChar + Doubled(value, close) + close;
}

UnicodeString TZBracketQuoteState::DecodeString(const UnicodeString& value, char16_t quoteChar) {
  // The length check keeps a lone quote, at once first and last character, from counting as
  // enclosed.
  if (value.size() < 2 || !IsQuoteChar(quoteChar)) return value;
  const char16_t close = ClosingOf(quoteChar);
  if (value.front() != quoteChar || value.back() != close) return value;
  return Undoubled(value.substr(1, value.size() - 2), close);
}

}  // namespace tmx
