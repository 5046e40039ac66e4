// String helpers of the database library.
#include "src/core/ZSysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/SysUtils.h"
#include "platform/classes/Variant.h"
#include "src/core/ZClasses.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"

namespace tmx {
namespace {

// Accepts ASCII digits only, so digits of other scripts count as foreign characters in number
// text.
bool IsDigitChar(char16_t c) {
  return c >= '0' && c <= '9';
}

// Counts code units up to the terminator for both character widths; s must not be null.
template <class C>
std::size_t TextLength(const C* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

RawByteString ToUtf8(const UnicodeString& s) {
  return ZConvertStringToUTF8(s, zCP_UTF8);
}
UnicodeString FromUtf8(const std::string& s) {
  return ZConvertUTF8ToString(s, zCP_UTF8);
}

// The scanners of one floating-point width, raw and UTF-16.
template <class F>
struct FloatScan;
// The specialisations let one template body serve every width and character type by picking the
// matching scanner. In each, code comes back as 0 when the whole text was read, otherwise as the
// 1-based position where the scan stopped.
template <>
struct FloatScan<Extended> {
  static Extended Val(const char* s, char sep, std::int32_t& code) { return ValRawExt(s, sep, code); }
  static Extended Val(const char16_t* s, char16_t sep, std::int32_t& code) {
    return ValUnicodeExt(s, sep, code);
  }
};
template <>
struct FloatScan<double> {
  static double Val(const char* s, char sep, std::int32_t& code) { return ValRawDbl(s, sep, code); }
  static double Val(const char16_t* s, char16_t sep, std::int32_t& code) {
    return ValUnicodeDbl(s, sep, code);
  }
};
template <>
struct FloatScan<float> {
  static float Val(const char* s, char sep, std::int32_t& code) { return ValRawSin(s, sep, code); }
  static float Val(const char16_t* s, char16_t sep, std::int32_t& code) {
    return ValUnicodeSin(s, sep, code);
  }
};

// Works differently from the floating-point scanners: len goes in as the text length and comes
// back as the count of characters taken. An unchanged len means the whole text was read, otherwise
// it is the 0-based index of the stop.
Currency ValCurrOf(const char* s, char sep, std::int32_t& len) {
  return ValRawCurr(s, sep, len);
}
Currency ValCurrOf(const char16_t* s, char16_t sep, std::int32_t& len) {
  return ValUnicodeCurr(s, sep, len);
}
// The overloads let the templates below reach the public normaliser of their character type. The
// buffer must hold len + 1 characters.
bool NormaliseNumber(const char* s, char* buf, std::int32_t len) {
  return CurrToRawBuff(s, buf, len);
}
bool NormaliseNumber(const char16_t* s, char16_t* buf, std::int32_t len) {
  return CurrToUnicodeBuf(s, buf, len);
}

// The text the scanner did not take whole (code is its stop position):
// a decimal comma, trailing blanks, thousands groups.
template <class F, class C>
[[gnu::noinline]] void SQLFloatDefOtherText(const C* value, F def, F& result, std::int32_t len, std::int32_t code,
                                            F scanned) {
  // A length of zero or less means that the caller did not measure the text.
  if (len <= 0) len = static_cast<std::int32_t>(TextLength(value));
  // The stop position counts from 1, hence the minus one.
  const C stop = value[code - 1];
  // For "1,5" the scan stops at the comma and is repeated with the comma as decimal separator,
  // giving 1.5. The last character must be a digit, so "1,5 " with its trailing blank goes on to
  // the normaliser instead, which turns it into "1.5".
  if (stop == ',' && len > 0 && IsDigitChar(value[len - 1])) {
    scanned = FloatScan<F>::Val(value, C(','), code);
    result = code == 0 ? scanned : def;
    return;
  }
  // In "12.5 " the scan stops at position 5 and the number before the blank is kept. What follows
  // the blank is not looked at. A blank in the first position has no number in front of it, so it
  // does not qualify.
  if (stop == ' ' && code >= 2) {
    result = scanned;
    return;
  }
  // Short texts are normalised in a local buffer.
  C small[66];
  // Declared outside the branch so that the storage lives as long as buffer points to it.
  std::vector<C> large;
  C* buffer = small;
  // The extra element is for the terminator that the normaliser writes.
  if (static_cast<std::size_t>(len) + 1 > std::size(small)) {
    large.resize(static_cast<std::size_t>(len) + 1);
    buffer = large.data();
  }
  // The caller has already stored the default in result, so returning is enough to report failure.
  if (!NormaliseNumber(value, buffer, len)) return;
  scanned = FloatScan<F>::Val(buffer, C('.'), code);
  if (code == 0) result = scanned;
}

template <class F, class C>
void SQLFloatDef(const C* value, F def, F& result, std::int32_t len) {
  // Setting the default first means that each later exit without a number needs no work of its
  // own.
  result = def;
  if (value == nullptr) return;
  std::int32_t code;
  const F scanned = FloatScan<F>::Val(value, C('.'), code);
  // Plain text with a point ends here; the repairs for other notations are kept out of line so
  // that this common path stays small.
  if (code == 0) {
    result = scanned;
    return;
  }
  SQLFloatDefOtherText(value, def, result, len, code, scanned);
}

template <class C>
void SQLCurrDef(const C* value, Currency def, Currency& result, std::int32_t len) {
  result = def;
  if (value == nullptr) return;
  if (len <= 0) len = static_cast<std::int32_t>(TextLength(value));
  // The scanner overwrites its length argument, so it gets a copy and len stays available for the
  // comparison.
  std::int32_t scanLen = len;
  Currency scanned = ValCurrOf(value, C('.'), scanLen);
  if (scanLen == len) {
    result = scanned;
    return;
  }
  std::int32_t stop = scanLen;
  // A comma followed by a digit is taken as the decimal separator: "1,5" stops at index 1 and is
  // read again with the comma. The length has to be reset first, because the scanner changed it.
  if (stop < len && value[stop] == ',' && stop + 1 < len && IsDigitChar(value[stop + 1])) {
    scanLen = len;
    scanned = ValCurrOf(value, C(','), scanLen);
    if (scanLen == len) {
      result = scanned;
      return;
    }
    // The second scan may have stopped elsewhere, and the blank test below must look at that
    // place.
    stop = scanLen;
  }
  // A number followed by a blank is accepted as read; any other stop leaves the default.
  if (stop < len && value[stop] == ' ') result = scanned;
}

// Thousands groups and the decimal separator of money-like number text
// (1.234,56 / 1,5 / 1.234.567 / R$ 1.234.567,89). A "." or "," that follows
// a "." must close a group of three digits; several "." are all thousands
// separators; a "," after them is the decimal separator.
template <class C>
bool NormaliseMoney(const C* value, C* buf, std::int32_t len) {
  // Zeroing len + 1 elements keeps the output terminated at every moment. Each input character
  // writes at most one output character, so the text cannot outgrow this range.
  std::fill(buf, buf + len + 1, C(0));
  std::int32_t out = 0;
  std::int32_t pointAt = -1;  // output index of a "." written for an input "."
  std::int32_t lastSep = -1;  // input index of the last separator
  bool dotGroups = false;     // "." proved to be the thousands separator
  bool commaSeen = false;
  // Checks for exactly three characters since the last separator: in "1.234,56" the separators are
  // at 1 and 5, and 5 - 1 - 1 is 3. The group before the first separator may have any length.
  auto closesGroup = [&lastSep](std::int32_t i) { return i - lastSep - 1 == 3; };
  for (std::int32_t i = 0; i < len; ++i) {
    const C ch = value[i];
    // Signs are copied wherever they stand; whether they make sense is left to the scanner that
    // reads the output.
    if (IsDigitChar(ch) || ch == '+' || ch == '-') {
      buf[out++] = ch;
    } else if (ch == ',') {
      // The comma is the decimal separator, so it may occur once.
      if (commaSeen) return false;
      if (pointAt >= 0 || dotGroups) {
        if (!closesGroup(i)) return false;
        if (pointAt >= 0) {  // that "." was a thousands separator
          // The point written earlier is now known to be a thousands separator and is squeezed
          // out: for "1.234,56" the output "1.234" becomes "1234" before the decimal point is
          // added, ending as "1234.56".
          std::copy(buf + pointAt + 1, buf + out, buf + pointAt);
          buf[--out] = 0;
          pointAt = -1;
        }
      } else if (out == 0) {
        // A comma needs something before it, so ",5" is refused.
        return false;
      }
      buf[out++] = '.';
      commaSeen = true;
      lastSep = i;
    } else if (ch == '.') {
      // Once the decimal comma has been seen, a point can no longer open a group, which refuses
      // "1,234.56".
      if (commaSeen) return false;
      if (pointAt < 0 && !dotGroups) {
        // The first point is ambiguous, so it is written as a decimal point and its place
        // remembered. If no further separator follows, it stays: "1.234" remains 1.234.
        pointAt = out;
        buf[out++] = '.';
      } else {
        if (!closesGroup(i)) return false;
        if (pointAt >= 0) {
          // A second point proves the first was a thousands separator, so that one is removed and
          // this one is not written: "1.234.567" becomes "1234567".
          std::copy(buf + pointAt + 1, buf + out, buf + pointAt);
          buf[--out] = 0;
          pointAt = -1;
        }
        dotGroups = true;
      }
      lastSep = i;
    } else if (out == 0) {
      continue;  // a currency symbol or text before the number
    } else {
      // The first foreign character after the number ends it. The last group must be complete, and
      // the character must be a blank; anything after that blank is ignored.
      if (dotGroups && !commaSeen && !closesGroup(i)) return false;
      return ch == ' ';
    }
  }
  // The same test for a number that runs to the end: "1.234.56" fails because its last group has
  // two digits.
  return !(dotGroups && !commaSeen && !closesGroup(len));
}

// General format with 15 significant digits and "." (exponent form for
// exponents above 15 or below -4).
template <class C>
std::int32_t FormatGeneral15(Extended value, C* buf) {
  C* p = buf;
  // Widens plain ASCII text to the output character type, without a terminator.
  auto put = [&p](const char* text) {
    while (*text) *p++ = static_cast<C>(*text++);
  };
  if (std::isnan(value)) {
    put("NAN");
    return static_cast<std::int32_t>(p - buf);
  }
  if (std::isinf(value)) {
    put(value < 0 ? "-INF" : "INF");
    return static_cast<std::int32_t>(p - buf);
  }
  // Negative zero also compares equal to 0, so it is written without a sign.
  if (value == 0) {
    put("0");
    return 1;
  }
  char sci[64];
  // Most values come from doubles; their conversion is much faster.
  const double asDouble = static_cast<double>(value);
  // The shorter type is used only if converting back gives the same value, so no precision is
  // lost. Fourteen digits after the point plus the one before it make the 15 significant digits.
  const auto res = static_cast<Extended>(asDouble) == value
                       ? std::to_chars(sci, sci + sizeof sci, asDouble, std::chars_format::scientific, 14)
                       : std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
  *res.ptr = 0;
  const char* s = sci;
  if (*s == '-') {
    *p++ = '-';
    ++s;
  }
  // Holds the 15 digits without the point; trailing zeros are then dropped down to a single digit.
  char digits[16];
  int count = 0;
  for (; *s != 'e'; ++s)
    if (*s != '.') digits[count++] = *s;
  // Adding one moves the point in front of the first digit: 1234.5 is printed as
  // 1.23450000000000e+03, which leaves the digits 12345 and an exponent of 4.
  const int exponent = std::atoi(s + 1) + 1;  // value = 0.d1d2... x 10^exponent
  while (count > 1 && digits[count - 1] == '0') --count;
  // The shifted exponent is compared here, so 1e15 (exponent 16) is written as 1E15 while 1e14 is
  // written out in full. On the small side 0.0001 (exponent -3) stays fixed and 0.00001 becomes
  // 1E-5.
  if (exponent > 15 || exponent < -3) {
    *p++ = static_cast<C>(digits[0]);
    if (count > 1) {
      *p++ = '.';
      for (int i = 1; i < count; ++i) *p++ = static_cast<C>(digits[i]);
    }
    *p++ = 'E';
    char expText[8];
    // Subtracting one undoes the shift, because this form has one digit before the point. A
    // positive exponent gets no plus sign.
    const auto e = std::to_chars(expText, expText + sizeof expText, exponent - 1);
    *e.ptr = 0;
    put(expText);
  } else if (exponent <= 0) {
    put("0.");
    // For 0.0001 the exponent is -3, so three zeros come before the digit 1.
    for (int i = 0; i < -exponent; ++i) *p++ = '0';
    for (int i = 0; i < count; ++i) *p++ = static_cast<C>(digits[i]);
  } else {
    // Zeros dropped earlier are put back where the integer part needs them: 1200 has the digits 12
    // and an exponent of 4.
    for (int i = 0; i < exponent; ++i) *p++ = static_cast<C>(i < count ? digits[i] : '0');
    if (count > exponent) {
      *p++ = '.';
      for (int i = exponent; i < count; ++i) *p++ = static_cast<C>(digits[i]);
    }
  }
  // The buffer is not terminated, so callers must use this length. The longest text, with sign, 15
  // digits, point and a signed four-digit exponent after the E, takes 23 characters.
  return static_cast<std::int32_t>(p - buf);
}

template <class C>
bool BoolWord(const C* str, bool checkInt, bool ignoreTrailingSpaces) {
  if (str == nullptr) return false;
  auto upper = [](C c) { return c >= 'a' && c <= 'z' ? static_cast<C>(c - 32) : c; };
  const char* word = nullptr;
  // The first letter settles the one word that can still match, so the text is compared with a
  // single candidate.
  switch (upper(str[0])) {
    case 'O':
      word = "ON";
      break;
    case 'T':
      word = "TRUE";
      break;
    case 'Y':
      word = "YES";
      break;
    default:
      break;
  }
  if (word == nullptr) {
    // Text that starts like none of the words is true if it reads as a non-zero integer, and then
    // only when the caller asked for numbers.
    if (!checkInt) return false;
    if constexpr (sizeof(C) == 1)
      return RawToIntDef(reinterpret_cast<const char*>(str), 0) != 0;
    else
      return UnicodeToIntDef(str, 0) != 0;
  }
  const C* p = str + 1;
  // A lone O is excluded, since it does not stand for ON in the way T and Y stand for their words.
  const bool alone = str[0] != 'O' && str[0] != 'o';  // "T" and "Y" stand alone too
  const std::size_t wordLen = std::strlen(word);
  bool matched = false;
  if (alone && (*p == 0 || (ignoreTrailingSpaces && *p == ' '))) {
    matched = true;
  } else {
    std::size_t i = 1;
    // The terminator matches no letter of the word, so the loop cannot run past the end of a short
    // text.
    while (i < wordLen && upper(*p) == static_cast<C>(word[i])) {
      ++i;
      ++p;
    }
    matched = i == wordLen;
  }
  if (!matched) return false;
  if (ignoreTrailingSpaces)
    while (*p == ' ') ++p;
  // Nothing may be left over: "TRUE1" is false, and "TRUE " is true only with
  // ignoreTrailingSpaces.
  return *p == 0;
}

template <class C>
bool SameTextImpl(const C* a, const C* b, std::int32_t len) {
  // An empty range counts as equal, and this test comes before any access, so null pointers are
  // fine with a length of zero.
  if (len <= 0 || a == b) return true;
  for (std::int32_t i = 0; i < len; ++i) {
    const C x = a[i];
    const C y = b[i];
    if (x == y) continue;
    // Upper- and lower-case ASCII letters differ just in the bit worth 32 (A is 65, a is 97), so
    // setting it on both sides folds them. Characters from 128 up must match exactly.
    if (x < 128 && y < 128 && (x | 32) == (y | 32)) continue;
    return false;
  }
  return true;
}

template <class C>
std::basic_string<C> QuoteWith(const C* src, std::int32_t len, C left, C right) {
  // A null source or negative length is treated as empty text and yields just the two quotes.
  const std::int32_t n = src == nullptr || len < 0 ? 0 : len;
  std::int32_t quotes = 0;
  for (std::int32_t i = 0; i < n; ++i)
    if (src[i] == left || src[i] == right) ++quotes;
  // Counting first gives the exact size: it's has 4 characters and 1 quote, so 'it''s' takes 4 + 1
  // + 2 = 7.
  std::basic_string<C> result(static_cast<std::size_t>(n + quotes + 2), C(0));
  C* p = result.data();
  *p++ = left;
  if (quotes == 0) {
    if (n > 0) std::memcpy(p, src, static_cast<std::size_t>(n) * sizeof(C));
    p += n;
  } else {
    for (std::int32_t i = 0; i < n; ++i) {
      *p++ = src[i];
      // With different left and right quotes both are doubled inside the text, which is what
      // DequoteWith expects when reading it back.
      if (src[i] == left || src[i] == right) *p++ = src[i];
    }
  }
  *p = right;
  return result;
}

// The format must contain one %s, which is replaced by the whole quoted text in UTF-8.
[[noreturn]] void UnescapedError(const char* format, const char16_t* src, std::int32_t len) {
  std::string text = format;
  const std::size_t at = text.find("%s");
  text.replace(at, 2, ToUtf8(UnicodeString(src, static_cast<std::size_t>(len))));
  throw EArgumentException(text);
}

UnicodeString DequoteWith(const char16_t* src, std::int32_t len, char16_t left, char16_t right) {
  // Text not enclosed in the given quotes is returned as it is, not treated as an error.
  if (src == nullptr || len < 2 || src[0] != left || src[len - 1] != right) {
    return src == nullptr || len <= 0 ? UnicodeString() : UnicodeString(src, static_cast<std::size_t>(len));
  }
  if (len == 2) return {};
  UnicodeString result;
  result.reserve(static_cast<std::size_t>(len - 2));
  const std::int32_t last = len - 2;  // index of the last inner character
  for (std::int32_t i = 1; i <= last; ++i) {
    const char16_t c = src[i];
    if (c == left || c == right) {
      // A quote as the last inner character has no partner, because the character after it is the
      // closing quote. Testing this first keeps 'ab'' from being read as a doubled quote.
      if (i == last) UnescapedError("Unescaped char at the end of the string \"%s\"", src, len);
      if (src[i + 1] != c) UnescapedError("Unescaped char in string \"%s\"", src, len);
      // Skips the second quote of the pair, so that one is kept.
      ++i;
    }
    result.push_back(c);
  }
  return result;
}

}  // namespace

const TFormatSettings& FmtSettFloatDot() {
  // Built on the first call and shared from then on; C++ makes this initialisation thread-safe.
  // Everything that could bring in the program's locale is cleared, leaving the point as the sole
  // separator.
  static const TFormatSettings settings = [] {
    TFormatSettings s;
    s.DateSeparator = 0;
    s.TimeSeparator = 0;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = 0;
    s.ShortDateFormat.clear();
    s.LongDateFormat.clear();
    s.ShortTimeFormat.clear();
    s.LongTimeFormat.clear();
    s.TimeAMString.clear();
    s.TimePMString.clear();
    for (auto& name : s.ShortMonthNames) name.clear();
    for (auto& name : s.LongMonthNames) name.clear();
    for (auto& name : s.ShortDayNames) name.clear();
    for (auto& name : s.LongDayNames) name.clear();
    return s;
  }();
  return settings;
}

std::int32_t FirstDelimiter(const UnicodeString& Delimiters, const UnicodeString& Str) {
  if (Delimiters.empty()) return 0;
  const std::size_t at = Str.find_first_of(Delimiters);
  // Positions count from 1, which frees 0 to mean that none was found.
  return at == UnicodeString::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

std::int32_t LastDelimiter(const UnicodeString& Delimiters, const UnicodeString& Str) {
  if (Delimiters.empty()) return 0;
  const std::size_t at = Str.find_last_of(Delimiters);
  return at == UnicodeString::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

// Compares bytes as unsigned values and returns the difference of the first unequal pair, so the
// sign gives the order and 0 means equal.
std::int32_t ZMemLComp(const void* P1, const void* P2, std::uint32_t Len) {
  const auto* a = static_cast<const unsigned char*>(P1);
  const auto* b = static_cast<const unsigned char*>(P2);
  std::uint32_t i = 0;
  while (i + 8 <= Len && std::memcmp(a + i, b + i, 8) == 0) i += 8;
  // Starts at the first block that differs or at the tail shorter than eight bytes, so at most a
  // few steps are needed to find the difference.
  for (; i < Len; ++i)
    if (a[i] != b[i]) return static_cast<std::int32_t>(a[i]) - static_cast<std::int32_t>(b[i]);
  return 0;
}

bool MemLCompAnsi(const char* P1, const char* P2, std::int32_t Len) {
  // The length test comes first because a negative value would turn into a huge one in the
  // unsigned cast.
  return Len <= 0 || ZMemLComp(P1, P2, static_cast<std::uint32_t>(Len)) == 0;
}

bool MemLCompUnicode(const char16_t* P1, const char16_t* P2, std::int32_t Len) {
  // Len counts UTF-16 units, and each is two bytes.
  return Len <= 0 || ZMemLComp(P1, P2, static_cast<std::uint32_t>(Len) * 2) == 0;
}

bool StartsWith(const RawByteString& Str, const RawByteString& SubStr) {
  // An empty SubStr is a prefix of every string, whereas EndsWith below returns false for an empty
  // one.
  return SubStr.size() <= Str.size() && std::memcmp(Str.data(), SubStr.data(), SubStr.size()) == 0;
}
bool StartsWith(const UnicodeString& Str, const UnicodeString& SubStr) {
  return SubStr.size() <= Str.size() && Str.compare(0, SubStr.size(), SubStr) == 0;
}
bool EndsWith(const RawByteString& Str, const RawByteString& SubStr) {
  return !SubStr.empty() && SubStr.size() <= Str.size() &&
         Str.compare(Str.size() - SubStr.size(), SubStr.size(), SubStr) == 0;
}
bool EndsWith(const UnicodeString& Str, const UnicodeString& SubStr) {
  return !SubStr.empty() && SubStr.size() <= Str.size() &&
         Str.compare(Str.size() - SubStr.size(), SubStr.size(), SubStr) == 0;
}

void SQLStrToFloatDef(const char* Value, Extended Def, Extended& Result, std::int32_t Len) {
  SQLFloatDef(Value, Def, Result, Len);
}
Extended SQLStrToFloatDef(const char* Value, Extended Def, std::int32_t Len) {
  Extended result;
  SQLFloatDef(Value, Def, result, Len);
  return result;
}
void SQLStrToFloatDef(const char* Value, double Def, double& Result, std::int32_t Len) {
  SQLFloatDef(Value, Def, Result, Len);
}
void SQLStrToFloatDef(const char* Value, float Def, float& Result, std::int32_t Len) {
  SQLFloatDef(Value, Def, Result, Len);
}
void SQLStrToFloatDef(const char* Value, Currency Def, Currency& Result, std::int32_t Len) {
  SQLCurrDef(Value, Def, Result, Len);
}

// DecimalSep goes both ways: it offers the separator to try first, with 0 standing for the point,
// and returns the one last used, so a caller can pass it on to the next value.
void SQLStrToFloatDef(const char* Value, Currency Def, char& DecimalSep, Currency& Result, std::int32_t Len) {
  Result = Def;
  if (Value == nullptr) return;
  if (Len <= 0) Len = static_cast<std::int32_t>(TextLength(Value));
  char sep = DecimalSep == 0 ? '.' : DecimalSep;
  Currency scanned;
  std::int32_t stop = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::int32_t scanLen = Len;
    scanned = ValRawCurr(Value, sep, scanLen);
    if (scanLen == Len) {
      DecimalSep = sep;
      Result = scanned;
      return;
    }
    stop = scanLen;
    const char c = stop < Len ? Value[stop] : '\0';
    // The separator is switched once at most, and only to a comma or point with a digit behind it.
    // For "1,5" tried with a point, the first scan stops at index 1 and the second, with the
    // comma, reads everything.
    if (attempt == 0 && (c == ',' || c == '.') && c != sep && stop + 1 < Len &&
        IsDigitChar(Value[stop + 1])) {
      sep = c;
      continue;
    }
    break;
  }
  // Stored for incomplete scans as well, so the caller's value can change even when Result keeps
  // the default.
  DecimalSep = sep;
  if (stop < Len && Value[stop] == ' ') Result = scanned;
}

void SQLStrToFloatDef(const char16_t* Value, Extended Def, Extended& Result, std::int32_t Len) {
  SQLFloatDef(Value, Def, Result, Len);
}
Extended SQLStrToFloatDef(const char16_t* Value, Extended Def, std::int32_t Len) {
  Extended result;
  SQLFloatDef(Value, Def, result, Len);
  return result;
}
void SQLStrToFloatDef(const char16_t* Value, double Def, double& Result, std::int32_t Len) {
  SQLFloatDef(Value, Def, Result, Len);
}
void SQLStrToFloatDef(const char16_t* Value, float Def, float& Result, std::int32_t Len) {
  SQLFloatDef(Value, Def, Result, Len);
}
void SQLStrToFloatDef(const char16_t* Value, Currency Def, Currency& Result, std::int32_t Len) {
  SQLCurrDef(Value, Def, Result, Len);
}

bool CurrToRawBuff(const char* Value, char* Buf, std::int32_t Len) {
  return NormaliseMoney(Value, Buf, Len);
}
bool CurrToUnicodeBuf(const char16_t* Value, char16_t* Buf, std::int32_t Len) {
  return NormaliseMoney(Value, Buf, Len);
}

UnicodeString FloatToSQLStr(Extended Value) {
  char16_t buffer[64];
  return UnicodeString(buffer, static_cast<std::size_t>(FormatGeneral15(Value, buffer)));
}

Extended SQLStrToFloat(const UnicodeString& Str) {
  std::int32_t code;
  const Extended value = ValUnicodeExt(Str.c_str(), u'.', code);
  // Unlike the SQLStrToFloatDef family, this makes no repairs: a decimal comma or trailing text
  // raises the error.
  if (code != 0) throw EConvertError("'" + ToUtf8(Str) + "' is not a valid floating point value");
  return value;
}

Extended ExtendedFromNumberText(const std::string& Text) {
  long double Value = 0;
  // Surrounding blanks are trimmed for the conversion, while the error message shows the text as
  // it was passed.
  if (!TextToLongDouble(::tmx::Trim(std::string_view(Text)), Value))
    throw EZSQLException("'" + Text + "' is not a number");
  return Value;
}

// SQL text needs "." whatever the program's locale, so FloatToRaw writes the
// same text as FloatToSqlRaw.
std::int32_t FloatToRaw(Extended Value, char* Buf) {
  return FormatGeneral15(Value, Buf);
}
std::int32_t FloatToSqlRaw(Extended Value, char* Buf) {
  return FormatGeneral15(Value, Buf);
}
std::int32_t FloatToSqlUnicode(Extended Value, char16_t* Buf) {
  return FormatGeneral15(Value, Buf);
}

RawByteString FloatToRaw(Extended Value) {
  char buffer[64];
  // The buffer has no terminator, so the string is built from the returned length.
  return RawByteString(buffer, static_cast<std::size_t>(FloatToRaw(Value, buffer)));
}

RawByteString FloatToSqlRaw(Extended Value) {
  char buffer[64];
  return RawByteString(buffer, static_cast<std::size_t>(FloatToSqlRaw(Value, buffer)));
}

bool StrToBoolEx(const RawByteString& Str, bool CheckInt) {
  // The string overloads do not tolerate trailing blanks. Passing c_str() also means that an
  // embedded NUL ends the text.
  return StrToBoolEx(Str.c_str(), CheckInt, false);
}
bool StrToBoolEx(const UnicodeString& Str, bool CheckInt) {
  return StrToBoolEx(Str.c_str(), CheckInt, false);
}
bool StrToBoolEx(const char* Str, bool CheckInt, bool IgnoreTrailingSpaces) {
  return BoolWord(Str, CheckInt, IgnoreTrailingSpaces);
}
bool StrToBoolEx(const char16_t* Str, bool CheckInt, bool IgnoreTrailingSpaces) {
  return BoolWord(Str, CheckInt, IgnoreTrailingSpaces);
}

bool IsIpAddr(const UnicodeString& Value) {
  int pieces = 0;
  std::size_t start = 0;
  // Running up to and including the size lets the loop end by itself: the last piece sets start to
  // size + 1.
  while (start <= Value.size()) {
    std::size_t end = Value.find(u'.', start);
    if (end == UnicodeString::npos) end = Value.size();
    if (end > start) {
      if (++pieces > 4) return false;
      // The default of -1 makes a piece that is not a number fail the range check that follows.
      const std::int32_t part = UnicodeToIntDef(Value.substr(start, end - start), -1);
      if (part < 0 || part > 255) return false;
    }
    start = end + 1;
  }
  return pieces == 4;
}

void SplitToStringList(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiters) {
  if (Str.empty()) return;
  // Without delimiters the whole text is a single item.
  if (Delimiters.empty()) {
    List->Add(ToUtf8(Str));
    return;
  }
  std::size_t start = 0;
  while (start < Str.size()) {
    std::size_t end = Str.find_first_of(Delimiters, start);
    if (end == UnicodeString::npos) end = Str.size();
    // Each character of Delimiters separates on its own, and empty pieces are dropped: "a,;b"
    // split by ",;" gives a and b.
    if (end > start) List->Add(ToUtf8(Str.substr(start, end - start)));
    start = end + 1;
  }
}

std::unique_ptr<TStringList> SplitString(const UnicodeString& Str, const UnicodeString& Delimiters) {
  auto list = std::make_unique<TStringList>();
  SplitToStringList(list.get(), Str, Delimiters);
  return list;
}

void PutSplitString(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiters) {
  // Clearing here is the whole difference from AppendSplitString, which keeps the items already
  // present.
  List->Clear();
  SplitToStringList(List, Str, Delimiters);
}

void AppendSplitString(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiters) {
  SplitToStringList(List, Str, Delimiters);
}

void SplitToStringListEx(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiter) {
  if (Str.empty()) return;
  if (Delimiter.empty()) {
    List->Add(ToUtf8(Str));
    return;
  }
  std::size_t start = 0;
  std::size_t at = Str.find(Delimiter);
  if (at == UnicodeString::npos) {
    List->Add(ToUtf8(Str));
    return;
  }
  while (at != UnicodeString::npos) {
    // An empty piece is kept once the list has an item: ",a,,b" gives a, an empty item and b.
    // Because the count covers earlier items too, a leading empty piece is kept when the list was
    // not empty at the start.
    if (at > start || List->Count() > 0) List->Add(ToUtf8(Str.substr(start, at - start)));
    // The delimiter is one whole string here, so its full length is skipped.
    start = at + Delimiter.size();
    at = Str.find(Delimiter, start);
  }
  // A delimiter at the end adds no empty item: "a," gives just a.
  if (start < Str.size()) List->Add(ToUtf8(Str.substr(start)));
}

void PutSplitStringEx(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiter) {
  List->Clear();
  SplitToStringListEx(List, Str, Delimiter);
}

UnicodeString ComposeString(const TStrings* List, const UnicodeString& Delimiter) {
  if (List == nullptr || List->Count() == 0) return {};
  std::vector<UnicodeString> items;
  items.reserve(static_cast<std::size_t>(List->Count()));
  // The early return guarantees at least one item, so the subtraction cannot go below zero.
  std::size_t total = Delimiter.size() * static_cast<std::size_t>(List->Count() - 1);
  for (int i = 0; i < List->Count(); ++i) {
    // Items are converted before joining because their UTF-16 lengths are needed for the
    // reservation.
    items.push_back(FromUtf8(List->Get(i)));
    total += items.back().size();
  }
  UnicodeString result;
  result.reserve(total);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result += Delimiter;
    result += items[i];
  }
  return result;
}

RawByteString BytesToStr(const TBytes& Value) {
  return RawByteString(Value.begin(), Value.end());
}
TBytes StrToBytes(const RawByteString& Value) {
  return TBytes(Value.begin(), Value.end());
}

TBytes StrToBytes(const UnicodeString& Value) {
  TBytes bytes(Value.size());
  // Keeps the low byte of each unit, so characters above 0xFF are cut: 0x20AC becomes 0xAC.
  for (std::size_t i = 0; i < Value.size(); ++i) bytes[i] = static_cast<std::uint8_t>(Value[i]);
  return bytes;
}

Variant BytesToVar(const TBytes& Value) {
  return Variant::FromBytes(Value);
}

TBytes VarToBytes(const Variant& Value) {
  // Anything but a byte array, an empty variant included, is refused before its bytes are read.
  if (Value.VarType() != (varArray | varByte)) throw Exception(SInvalidVarByteArray);
  return Value.AsBytes();
}

UnicodeString ReplaceChar(char16_t Source, char16_t Target, const UnicodeString& Str) {
  UnicodeString result = Str;
  for (char16_t& c : result)
    if (c == Source) c = Target;
  return result;
}

UnicodeString RemoveChar(char16_t Value, const UnicodeString& Str) {
  UnicodeString result;
  result.reserve(Str.size());
  for (char16_t c : Str)
    if (c != Value) result.push_back(c);
  return result;
}

void AppendSepString(UnicodeString& Result, const UnicodeString& Value, const UnicodeString& Delimiter) {
  // Empty values are skipped altogether, so the result gets no doubled or dangling delimiter.
  if (Value.empty()) return;
  if (Result.empty()) {
    Result = Value;
    return;
  }
  Result += Delimiter;
  Result += Value;
}

void BreakString(const UnicodeString& Str, const UnicodeString& Delimiter, UnicodeString& Left,
                 UnicodeString& Right) {
  // Splits at the first occurrence: "a=b=c" with "=" gives "a" and "b=c". Without a match
  // everything goes to Left.
  const std::int32_t at = Pos(Delimiter, Str);
  if (at == 0) {
    Left = Str;
    Right.clear();
    return;
  }
  const std::size_t start = static_cast<std::size_t>(at - 1);
  // Str is still needed for Right on the next line, so Left must not be the same object as Str.
  Left = Str.substr(0, start);
  Right = Str.substr(start + Delimiter.size());
}

UnicodeString AppendCondition(const UnicodeString& Condition) {
  // The leading AND lets the result be appended directly after an existing condition; an empty
  // condition adds nothing.
  return Condition.empty() ? UnicodeString() : u" AND " + Condition;
}

UnicodeString SQLQuotedStr(const char16_t* Src, std::int32_t Len, char16_t Quote) {
  return QuoteWith(Src, Len, Quote, Quote);
}
RawByteString SQLQuotedStr(const char* Src, std::int32_t Len, char Quote) {
  return QuoteWith(Src, Len, Quote, Quote);
}
UnicodeString SQLQuotedStr(const char16_t* Src, std::int32_t Len, char16_t QuoteLeft, char16_t QuoteRight) {
  return QuoteWith(Src, Len, QuoteLeft, QuoteRight);
}
UnicodeString SQLQuotedStr(const UnicodeString& Src, char16_t Quote) {
  return QuoteWith(Src.data(), static_cast<std::int32_t>(Src.size()), Quote, Quote);
}
RawByteString SQLQuotedStr(const RawByteString& Src, char Quote) {
  return QuoteWith(Src.data(), static_cast<std::int32_t>(Src.size()), Quote, Quote);
}

UnicodeString SQLDequotedStr(const UnicodeString& Value, char16_t QuoteChar) {
  return DequoteWith(Value.data(), static_cast<std::int32_t>(Value.size()), QuoteChar, QuoteChar);
}
UnicodeString SQLDequotedStr(const char16_t* Src, std::int32_t Len, char16_t QuoteChar) {
  return DequoteWith(Src, Len, QuoteChar, QuoteChar);
}
UnicodeString SQLDequotedStr(const UnicodeString& Value, char16_t QuoteLeft, char16_t QuoteRight) {
  return DequoteWith(Value.data(), static_cast<std::int32_t>(Value.size()), QuoteLeft, QuoteRight);
}

bool SameText(const char* Val1, const char* Val2, std::int32_t Len) {
  // Read as unsigned, bytes from 128 up do not turn negative and slip under the ASCII limit in the
  // comparison.
  return SameTextImpl(reinterpret_cast<const unsigned char*>(Val1),
                      reinterpret_cast<const unsigned char*>(Val2), Len);
}
bool SameText(const char16_t* Val1, const char16_t* Val2, std::int32_t Len) {
  return SameTextImpl(Val1, Val2, Len);
}

RawByteString StringReplaceAll_CS_LToEQ(const RawByteString& Source, const RawByteString& OldPattern,
                                        const RawByteString& NewPattern) {
  // The result buffer is as large as the source, which suffices because no replacement makes the
  // text longer.
  if (NewPattern.size() > OldPattern.size())
    throw EArgumentException("StringReplaceAll_CS_LToEQ: the new pattern is longer than the old pattern");
  std::int32_t at = PosEx(OldPattern, Source, 1);
  if (at == 0) return Source;
  RawByteString result(Source.size(), '\0');
  std::size_t written = 0;
  std::size_t from = 0;
  while (at != 0) {
    const std::size_t hit = static_cast<std::size_t>(at - 1);
    // Copies the stretch between the previous match and this one. For "aXXbXX" with XX replaced by
    // Y, the parts a, Y, b, Y are written, 4 characters in all.
    Source.copy(result.data() + written, hit - from, from);
    written += hit - from;
    NewPattern.copy(result.data() + written, NewPattern.size());
    written += NewPattern.size();
    from = hit + OldPattern.size();
    // The search resumes behind the replaced text, so inserted text is not searched again. The
    // offset counts from 0 and PosEx from 1, hence the plus one.
    at = PosEx(OldPattern, Source, static_cast<std::int32_t>(from + 1));
  }
  Source.copy(result.data() + written, Source.size() - from, from);
  written += Source.size() - from;
  // Cuts off the room that shorter replacements left unused.
  result.resize(written);
  return result;
}

Currency RoundCurrTo(const Currency& Value, std::int8_t Scale) {
  // A Currency holds four decimals, so a scale of 4 or more has nothing to round; a negative scale
  // also returns the value unchanged.
  if (Scale < 0 || Scale >= 4) return Value;
  const std::int64_t unit = CInt64Table[Scale];
  const std::int64_t half = unit / 2;
  // Integer division drops the fraction toward zero and the remainder takes the sign of the value,
  // which is why both signs are tested below. Halves go away from zero: with a unit of 100, 12350
  // has 123 units and a remainder of 50 and becomes 12400, and -12350 becomes -12400.
  std::int64_t units = Value.Scaled / unit;
  const std::int64_t remainder = Value.Scaled % unit;
  if (remainder >= half)
    ++units;
  else if (remainder <= -half)
    --units;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Rounding up near the limits could overflow the product, so this is checked by division before
  // multiplying.
  if (units > kMax / unit || units < kMin / unit) throw EIntOverflow();
  return Currency::FromScaled(units * unit);
}

}  // namespace tmx
