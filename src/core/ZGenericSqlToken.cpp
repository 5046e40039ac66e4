/*
 * Cuts SQL text into typed tokens without knowing a dialect. A character table maps a token's
 * first character to a kind of state, and that state reads the rest from the stream, pushing back
 * what it read too far. Token text is gathered through InitBuf, ToBuf and FlushBuf, so a result's
 * Value is complete after the flush. The number and comment states pass a character that turns out
 * to be a plain operator on to the symbol state. The quote state also tries its text as a locale
 * time or date, using parsers that TryLocaleTextToDateTime offers to other code as well.
 */
#include "src/core/ZGenericSqlToken.h"

#include <optional>

#include "platform/classes/DateUtils.h"
#include "src/core/ZSysUtils.h"

namespace tmx {

// Entries must be upper case, because IsGenericKeyword compares them with an upper-cased copy of
// the word. That function also turns away words longer than five characters, the length of FALSE,
// so a longer entry needs a higher limit there.
const char16_t* const GenericSQLKeywords[9] = {u"AND", u"OR",   u"NOT",  u"XOR",  u"LIKE",
                                               u"IS",  u"NULL", u"TRUE", u"FALSE"};

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsGenericKeyword(const UnicodeString& word) {
  if (word.size() > 5) return false;
  UnicodeString upper = word;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  for (const char16_t* keyword : GenericSQLKeywords)
    if (upper == keyword) return true;
  return false;
}

// The loop counter is unsigned because a char16_t could never pass 65535 and the first loop would
// not end. The table is built on the first call and then shared.
const TZCharFlags::Table& GenericWordChars() {
  static const TZCharFlags::Table table = [] {
    TZCharFlags::Table t{};
    for (unsigned c = 192; c <= 65535; ++c) t[c] = true;
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    t['$'] = t['_'] = true;
    return t;
  }();
  return table;
}

// ---- Locale date and time text of quoted literals ----

// Reads an unsigned decimal run; false when there is none.
bool ReadNumber(const UnicodeString& s, std::size_t& pos, int& out, int maxDigits = 9) {
  std::size_t start = pos;
  long value = 0;
  // Nine digits at most fit an int without overflow. Digits beyond maxDigits stay unread, so the
  // caller's next test for a separator or the end of the text fails: with a limit of 4, "12345"
  // leaves "5".
  while (pos < s.size() && IsDigit(s[pos]) && pos - start < static_cast<std::size_t>(maxDigits))
    value = value * 10 + (s[pos++] - u'0');
  if (pos == start) return false;
  out = static_cast<int>(value);
  return true;
}

// Hours and minutes are required; seconds are optional, and a fraction is accepted only after
// seconds. Text left over at the end makes the whole reading fail.
std::optional<TDateTime> LocaleTextToTime(const UnicodeString& s, const TFormatSettings& fs) {
  std::size_t pos = 0;
  int h = 0, n = 0, sec = 0, ms = 0;
  // Going through unsigned char keeps a separator above 127 from being sign-extended where char is
  // signed.
  const char16_t sep = static_cast<unsigned char>(fs.TimeSeparator);
  if (!ReadNumber(s, pos, h) || pos >= s.size() || s[pos++] != sep || !ReadNumber(s, pos, n)) return {};
  if (pos < s.size() && s[pos] == sep) {
    ++pos;
    if (!ReadNumber(s, pos, sec)) return {};
    if (pos < s.size() && s[pos] == u'.') {
      ++pos;
      std::size_t start = pos;
      if (!ReadNumber(s, pos, ms, 3)) return {};
      // Scales a short fraction to milliseconds: ".5" goes from 5 to 50 to 500, and ".25" becomes
      // 250. A fourth digit is not read and fails the end test below.
      for (std::size_t digits = pos - start; digits < 3; ++digits) ms *= 10;
    }
  }
  if (pos != s.size()) return {};
  TDateTime t;
  if (!TryEncodeTime(h, n, sec, ms, t)) return {};
  return t;
}

std::optional<TDateTime> LocaleTextToDate(const UnicodeString& s, const TFormatSettings& fs) {
  std::size_t pos = 0;
  int parts[3];
  const char16_t sep = static_cast<unsigned char>(fs.DateSeparator);
  std::size_t yearDigits = 0;
  int order[3] = {0, 1, 2};  // indexes of day, month, year among the parts
  {
    // The order of d, m and y in the short date format decides the parts.
    int found = 0;
    // Holds the rank at which day, month and year first appear in the format. "mm/dd/yyyy" gives
    // {1, 0, 2}, so in "01/02/2020" the day is parts[1] = 2 and the month parts[0] = 1. If one of
    // the three letters is missing, the order stays day, month, year.
    int seen[3] = {-1, -1, -1};
    for (char c : fs.ShortDateFormat) {
      int k = (c == 'd' || c == 'D') ? 0 : (c == 'm' || c == 'M') ? 1 : (c == 'y' || c == 'Y') ? 2 : -1;
      if (k >= 0 && seen[k] < 0) seen[k] = found++;
    }
    if (found == 3)
      for (int k = 0; k < 3; ++k) order[k] = seen[k];
  }
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && (pos >= s.size() || s[pos++] != sep)) return {};
    std::size_t start = pos;
    if (!ReadNumber(s, pos, parts[i], 4)) return {};
    if (i == order[2]) yearDigits = pos - start;
  }
  if (pos != s.size()) return {};
  int year = parts[order[2]];
  // The century depends on the digits as written, not on the value: "49" becomes 2049 and "50"
  // becomes 1950, while "0049" stays year 49.
  if (yearDigits <= 2) year += year < 50 ? 2000 : 1900;
  TDateTime d;
  if (!TryEncodeDate(year, parts[order[1]], parts[order[0]], d)) return {};
  return d;
}

// Splits at the first space and skips further spaces before the time. Text with no time part is
// read as a date alone, but a space after the time makes the reading fail.
std::optional<TDateTime> LocaleTextToDateTime(const UnicodeString& s, const TFormatSettings& fs) {
  std::size_t space = s.find(u' ');
  if (space == UnicodeString::npos) return LocaleTextToDate(s, fs);
  std::size_t timeStart = s.find_first_not_of(u' ', space);
  if (timeStart == UnicodeString::npos) return LocaleTextToDate(s.substr(0, space), fs);
  auto date = LocaleTextToDate(s.substr(0, space), fs);
  auto time = LocaleTextToTime(s.substr(timeStart), fs);
  if (!date || !time) return {};
  return *date + *time;
}

// The class library's dequoting: removes the enclosing quotes and collapses
// doubled ones; the text ends at the first undoubled quote (never raises).
UnicodeString DequotedText(const UnicodeString& value, char16_t quote) {
  UnicodeString r;
  // Starts at 1 because the caller has made sure that the first character is the opening quote.
  // For 'it''s' the doubled quote adds one quote and the last one ends the loop, giving it's.
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] == quote) {
      if (i + 1 < value.size() && value[i + 1] == quote) {
        r += quote;
        ++i;
        continue;
      }
      break;
    }
    r += value[i];
  }
  return r;
}

bool IsSqlQuote(char16_t c) {
  return c == u'"' || c == u'\'' || c == u'`';
}

}  // namespace

// Text must come without its quotes. A Kind other than ttTime or ttDate is read as a date-time,
// which also accepts a bare date. Value is left alone on failure, and a zero result such as
// midnight counts as success here, unlike in the quote state.
bool TryLocaleTextToDateTime(const UnicodeString& Text, TZTokenType Kind, TDateTime& Value) {
  const TFormatSettings& fs = TFormatSettings::Default();
  std::optional<TDateTime> r = Kind == ttTime   ? LocaleTextToTime(Text, fs)
                               : Kind == ttDate ? LocaleTextToDate(Text, fs)
                                                : LocaleTextToDateTime(Text, fs);
  if (!r) return false;
  Value = *r;
  return true;
}

// ---- Number state ----

TZToken TZGenericBaseNumberState::NextToken(TTokenizerStream& stream, char16_t firstChar,
                                            TZTokenizer& tokenizer) {
  TZToken result;
  bool hex = false;
  bool isFloat = firstChar == u'.';
  char16_t last = 0;
  // Leaves in last the character that stopped the run, or 0 at the end of the stream. That
  // character has been pushed back, so code that acts on last must read it again to consume it.
  auto readDigits = [&](bool (*accept)(char16_t)) {
    last = 0;
    while (stream.Read(last)) {
      if (!accept(last)) {
        stream.Back(1);
        return;
      }
      ToBuf(last, result.Value);
      last = 0;
    }
    last = 0;
  };
  auto readDecDigits = [&] { readDigits(IsDigit); };
  // Expects the exponent letter to be next in the stream. If no sign or digit follows it, both
  // characters go back: "1em" yields "1" and leaves "em". The flush has to come before pop_back,
  // because the letter may still be in the buffer and not in Value.
  auto readExp = [&] {
    char16_t letter = 0, next = 0;
    stream.Read(letter);
    ToBuf(letter, result.Value);
    if (stream.Read(next)) {
      if (next == u'+' || next == u'-' || IsDigit(next)) {
        ToBuf(next, result.Value);
        readDecDigits();
        return;
      }
      stream.Back(1);
    }
    FlushBuf(result.Value);
    result.Value.pop_back();
    stream.Back(1);
  };

  InitBuf(firstChar);
  if (!isFloat) {
    readDecDigits();
    isFloat = last == u'.';
    if (isFloat) {
      stream.Read(last);
      ToBuf(u'.', result.Value);
    }
  }
  if (isFloat) readDecDigits();
  if (last == u'e' || last == u'E') {
    isFloat = true;
    readExp();
  }
  // For "0x1F" the decimal run stops at "x" with just "0" read; the "x" is then consumed and the
  // hexadecimal digits follow.
  if (FSupportsHex && result.Value.empty() && firstChar == u'0' && (last == u'x' || last == u'X')) {
    stream.Read(last);
    ToBuf(last, result.Value);
    readDigits(IsHexDigit);
    hex = true;
  }
  FlushBuf(result.Value);
  // A dot with no number after it is an operator. What was read past it has been pushed back, so
  // the symbol state can start again from the dot.
  if (result.Value == u".") {
    if (TZSymbolState* symbols = tokenizer.GetSymbolState())
      return symbols->NextToken(stream, firstChar, tokenizer);
    return result;
  }
  result.TokenType = hex ? ttHexDecimal : isFloat ? ttFloat : ttInteger;
  return result;
}

// ---- Symbol state ----

TZGenericSQLSymbolState::TZGenericSQLSymbolState() {
  Add(u"<=");
  Add(u">=");
  Add(u"<>");
  Add(u"<<");
  Add(u">>");
}

// ---- Word state ----

TZGenericSQLWordState::TZGenericSQLWordState() : TZWordState(GenericWordChars()) {}

// Changes the type alone: "And" becomes a keyword but keeps its spelling.
TZToken TZGenericSQLWordState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result = ReadWord(stream, firstChar);
  if (IsGenericKeyword(result.Value)) result.TokenType = ttKeyword;
  return result;
}

// ---- Quote state ----

TZToken TZGenericSQLQuoteState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  const TFormatSettings& fs = TFormatSettings::Default();
  const char16_t timeSep = static_cast<unsigned char>(fs.TimeSeparator);
  const char16_t dateSep = static_cast<unsigned char>(fs.DateSeparator);
  TZToken result;
  InitBuf(firstChar);
  char16_t last = 0, c;
  int timeSeps = 0, dateSeps = 0, spaces = 0, digits = 0, total = 0;
  while (stream.Read(c)) {
    // A quote ends the text only once the next character proves that it is not doubled, so that
    // character has to be pushed back.
    if (last == firstChar && c != firstChar) {
      stream.Back(1);
      break;
    }
    if (c == timeSep)
      ++timeSeps;
    else if (c == dateSep)
      ++dateSeps;
    else if (c == u' ')
      ++spaces;
    else if (IsDigit(c))
      ++digits;
    ++total;
    ToBuf(c, result.Value);
    // Clearing last after a doubled quote stops its second half from being taken for the closing
    // one. In 'a''b' the pair resets last to 0 and reading goes on with b.
    last = (last == firstChar && c == firstChar) ? 0 : c;
  }
  FlushBuf(result.Value);
  result.TokenType = firstChar == u'"' ? ttWord : ttQuoted;

  // Typed literals: a quoted time, date or date-time of the locale.
  std::optional<TDateTime> (*convert)(const UnicodeString&, const TFormatSettings&) = nullptr;
  TZTokenType typed = ttUnknown;
  // total leaves out the opening quote but includes the closing one, hence the + 1. '12:30:00' has
  // 6 digits, 2 separators and the closing quote, 9 in all. Any other character breaks the
  // equation, and '12:30' has too few separators, so such texts keep the type set above.
  if (timeSeps == 2 && dateSeps == 0 && total == digits + timeSeps + 1) {
    convert = LocaleTextToTime;
    typed = ttTime;
  } else if (timeSeps == 0 && dateSeps == 2 && total == digits + dateSeps + 1) {
    convert = LocaleTextToDate;
    typed = ttDate;
  } else if (timeSeps == 2 && dateSeps == 2 && total == digits + timeSeps + dateSeps + spaces + 1) {
    convert = LocaleTextToDateTime;
    typed = ttDateTime;
  }
  if (convert) {
    try {
      // A value of zero, as from '00:00:00', does not count as a typed literal and keeps its
      // earlier type.
      auto value = convert(DecodeString(result.Value, firstChar), fs);
      // The value stays as written, quotes included: SQL is rebuilt from the
      // token texts, and a bare 01/02/2020 there would be a division.
      // toDecodeStrings gives the text without its quotes.
      if (value && *value != 0) result.TokenType = typed;
    } catch (...) {
      // A literal that does not convert stays a quoted string.
    }
  }
  return result;
}

UnicodeString TZGenericSQLQuoteState::EncodeString(const UnicodeString& value, char16_t quoteChar) {
  return IsSqlQuote(quoteChar) ? SQLQuotedStr(value, quoteChar) : value;
}

// Text not enclosed in quoteChar on both sides is returned unchanged. The length test keeps a lone
// quote from serving as both the opening and the closing one.
UnicodeString TZGenericSQLQuoteState::DecodeString(const UnicodeString& value, char16_t quoteChar) {
  if (value.size() < 2 || !IsSqlQuote(quoteChar) || value.front() != quoteChar || value.back() != quoteChar)
    return value;
  if (value.size() == 2) return {};
  return DequotedText(value, quoteChar);
}

// ---- Comment state ----

TZToken TZGenericSQLCommentState::NextToken(TTokenizerStream& stream, char16_t firstChar,
                                            TZTokenizer& tokenizer) {
  TZToken result;
  InitBuf(firstChar);
  char16_t c;
  // A second character is read only for "-" and "/". If it opens no comment it is pushed back, so
  // "-1" gives the symbol state "-" and leaves "1" in the stream.
  if ((firstChar == u'-' || firstChar == u'/') && stream.Read(c)) {
    if (firstChar == u'-' && c == u'-') {
      ToBuf(c, result.Value);
      GetSingleLineComment(stream, result.Value);
      FlushBuf(result.Value);
      result.TokenType = ttComment;
      return result;
    }
    if (firstChar == u'/' && c == u'*') {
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

// ---- Tokenizer ----

const TZCharacterStateTable& TZGenericSQLTokenizer::GenericCharacterTable() {
  static const TZCharacterStateTable table = [] {
    TZCharacterStateTable t = TZCharacterStateTable::WithWordsAndSymbols();
    t.Set('_', '_', ssWord);
    t.Set('$', '$', ssWord);
    t.Set('0', '9', ssNumber);
    // A dot goes to the number state because a number may begin with one, as in ".5". In the same
    // way "/" and "-" go to the comment state first, which passes them on when they are operators.
    t.Set('.', '.', ssNumber);
    t.Set('"', '"', ssQuote);
    t.Set('\'', '\'', ssQuote);
    t.Set('`', '`', ssQuote);
    t.Set('/', '/', ssComment);
    t.Set('-', '-', ssComment);
    return t;
  }();
  return table;
}

// Installs the plain TZNumberState; the number state defined above works only in tokenizers that
// install one of its classes. The state objects belong to this tokenizer, while the character
// table is static and shared between instances.
void TZGenericSQLTokenizer::CreateTokenStates() {
  FNumberState = std::make_unique<TZNumberState>();
  FQuoteState = std::make_unique<TZGenericSQLQuoteState>();
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  // Only "--" and "/*" open comments: "a/-1" and "a-/b" are operators.
  FCommentState = std::make_unique<TZGenericSQLCommentState>();
  FSymbolState = std::make_unique<TZGenericSQLSymbolState>();
  FWordState = std::make_unique<TZGenericSQLWordState>();
  UseCharacterTable(GenericCharacterTable());
}

}  // namespace tmx
