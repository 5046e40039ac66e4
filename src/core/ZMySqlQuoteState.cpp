#include "src/core/ZMySqlQuoteState.h"

#include "src/core/ZSysUtils.h"

namespace tmx {

namespace {

bool IsMySQLQuote(char16_t c) {
  return c == u'"' || c == u'\'' || c == u'`';
}

// Backslash escapes of string literals as the server resolves them: "\%"
// and "\_" keep their backslash (they are LIKE escapes), any other escaped
// character stands for itself.
void AppendEscaped(char16_t escaped, UnicodeString& out) {
  switch (escaped) {
    case u'0':
      out += u'\0';
      break;
    case u'b':
      out += u'\b';
      break;
    case u'n':
      out += u'\n';
      break;
    case u'r':
      out += u'\r';
      break;
    case u't':
      out += u'\t';
      break;
    case u'Z':
      out += char16_t(0x1A);
      break;
    case u'%':
    case u'_':
      out += u'\\';
      out += escaped;
      break;
    default:
      out += escaped;
  }
}

}  // namespace

// ---- Quote state ----

TZToken TZMySQLQuoteState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result;
  result.TokenType = firstChar == u'`' ? ttQuotedIdentifier : ttQuoted;
  // Identifiers take no backslash escapes: `a\` is a name ending in a backslash.
  const bool backslashEscapes = firstChar != u'`';
  InitBuf(firstChar);
  char16_t last = 0, c;
  while (stream.Read(c)) {
    if (last == firstChar && c != firstChar) {
      stream.Back(1);
      break;
    }
    ToBuf(c, result.Value);
    if ((backslashEscapes && last == u'\\') || (last == firstChar && c == firstChar))
      last = 0;  // an escaped character or a doubled quote
    else
      last = c;
  }
  FlushBuf(result.Value);
  return result;
}

UnicodeString TZMySQLQuoteState::EncodeString(const UnicodeString& value, char16_t quoteChar) {
  if (!IsMySQLQuote(quoteChar)) return value;
  if (quoteChar == u'`') return SQLQuotedStr(value, quoteChar);
  UnicodeString result;
  result.reserve(value.size() + 2);
  result += quoteChar;
  for (char16_t c : value) {
    if (c == 0) {
      // "\0" is the server's NUL; "\000" would read as NUL and two zeros.
      result += u"\\0";
      continue;
    }
    if (c == u'"' || c == u'\'' || c == u'\\') result += u'\\';
    result += c;
  }
  result += quoteChar;
  return result;
}

UnicodeString TZMySQLQuoteState::DecodeString(const UnicodeString& value, char16_t quoteChar) {
  if (value.size() < 2 || !IsMySQLQuote(quoteChar) || value.front() != quoteChar || value.back() != quoteChar)
    return value;
  const bool backslashEscapes = quoteChar != u'`';
  UnicodeString result;
  result.reserve(value.size() - 2);
  const std::size_t end = value.size() - 1;
  for (std::size_t i = 1; i < end; ++i) {
    const char16_t c = value[i];
    if (backslashEscapes && c == u'\\' && i + 1 < end) {
      AppendEscaped(value[++i], result);
    } else {
      result += c;
      if (c == quoteChar && i + 1 < end && value[i + 1] == quoteChar) ++i;  // a doubled quote
    }
  }
  return result;
}

}  // namespace tmx
