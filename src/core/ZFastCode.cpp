// Numbers to and from decimal text.
#include "src/core/ZFastCode.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "src/core/ZEncoding.h"

namespace tmx {
namespace {

// ---------------------------------------------------------------------------
// Digit writing
// ---------------------------------------------------------------------------

template <class C>
inline void PutPair(C* p, std::uint32_t pair) {
  // The pair must be below 100, as it indexes the table directly: 42 reads entries 84 and 85.
  p[0] = static_cast<C>(TwoDigitLookupRaw[2 * pair]);
  p[1] = static_cast<C>(TwoDigitLookupRaw[2 * pair + 1]);
}

// Writes the digits of v so that the last one lands just before `end`.
template <class C>
void WriteDigits32(std::uint32_t v, C* end) {
  // Works from the back: 12345 writes 45, then 23, then the single 1. Nothing marks the start, so
  // the caller must have placed `end` exactly as many characters on as v has digits. Zero writes
  // one "0".
  while (v >= 100) {
    const std::uint32_t q = v / 100;
    end -= 2;
    PutPair(end, v - q * 100);
    v = q;
  }
  if (v >= 10) {
    PutPair(end - 2, v);
  } else {
    end[-1] = static_cast<C>('0' + v);
  }
}

// Writes eight digits (zero-padded) ending just before `end`.
template <class C>
void WriteEightDigits(std::uint32_t v, C* end) {
  // The loop count is fixed, which keeps inner zeros: 42 becomes 00000042. v must be below
  // 100000000, or its upper digits are lost.
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t q = v / 100;
    end -= 2;
    PutPair(end, v - q * 100);
    v = q;
  }
}

// Cuts off blocks of eight digits until the rest fits the cheaper 32-bit division. 5000000001
// gives the block 00000001 and leaves 50. What is left after a cut is at least 42, so no stray
// leading zero appears.
template <class C>
void WriteDigits64(std::uint64_t v, C* end) {
  while (v > 0xFFFFFFFFull) {
    const std::uint64_t q = v / 100000000u;
    WriteEightDigits(static_cast<std::uint32_t>(v - q * 100000000u), end);
    end -= 8;
    v = q;
  }
  WriteDigits32(static_cast<std::uint32_t>(v), end);
}

// With PEnd the caller gets the end position and no NUL is written; without it the text is
// terminated and the buffer needs room for one character more.
template <class C>
void FinishBuffer(C* pos, C** PEnd) {
  if (PEnd != nullptr)
    *PEnd = pos;
  else
    *pos = 0;
}

// The digits are counted first because the writers fill the buffer backwards from its end.
template <class C, class U>
void UnsignedToBuf(U value, C* buf, C** PEnd) {
  const std::uint8_t digits = GetOrdinalDigits(value);
  C* end = buf + digits;
  if constexpr (sizeof(U) == 4)
    WriteDigits32(value, end);
  else
    WriteDigits64(value, end);
  FinishBuffer(end, PEnd);
}

template <class C, class S>
void SignedToBuf(S value, C* buf, C** PEnd) {
  using U = std::make_unsigned_t<S>;
  // The sign is removed in unsigned arithmetic, since negating the lowest value of a signed type
  // would overflow. For -2147483648 the magnitude comes out as 2147483648.
  U magnitude = static_cast<U>(value);
  if (value < 0) {
    *buf++ = static_cast<C>('-');
    magnitude = static_cast<U>(U{0} - magnitude);
  }
  UnsignedToBuf(magnitude, buf, PEnd);
}

// Writes exactly `digits` characters and no NUL: 42 in five digits is 00042, and 12345 in three
// digits is 345, the upper digits being dropped.
template <class C>
void FixedDigits(std::uint64_t value, C* buf, std::uint8_t digits) {
  for (int i = digits - 1; i >= 0; --i) {
    buf[i] = static_cast<C>('0' + value % 10);
    value /= 10;
  }
}

// The string is created at its final length and filled from the back, so it is allocated no more
// than once. The magnitude is taken unsigned for the same reason as in SignedToBuf.
template <class Str>
Str SignedToString(std::int64_t value) {
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::uint8_t digits = GetOrdinalDigits(magnitude);
  Str result(digits + (negative ? 1u : 0u), typename Str::value_type{});
  if (negative) result[0] = '-';
  WriteDigits64(magnitude, result.data() + result.size());
  return result;
}

template <class Str>
Str UnsignedToString(std::uint64_t value) {
  Str result(GetOrdinalDigits(value), typename Str::value_type{});
  WriteDigits64(value, result.data() + result.size());
  return result;
}

// Scaled counts ten-thousandths. 12500 splits into 1 and 2500 and is written as "1.25"; the
// separator is "." whatever the locale.
template <class C>
void CurrToBuf(Currency value, C* buf, C** PEnd) {
  if (value.Scaled == 0) {
    *buf++ = static_cast<C>('0');
    FinishBuffer(buf, PEnd);
    return;
  }
  std::uint64_t magnitude = static_cast<std::uint64_t>(value.Scaled);
  if (value.Scaled < 0) {
    *buf++ = static_cast<C>('-');
    magnitude = 0 - magnitude;
  }
  const std::uint64_t whole = magnitude / 10000;
  std::uint32_t fraction = static_cast<std::uint32_t>(magnitude % 10000);
  C* pos = buf;
  if (whole > 0) {
    pos += GetOrdinalDigits(whole);
    WriteDigits64(whole, pos);
  } else {
    *pos++ = static_cast<C>('0');
  }
  if (fraction != 0) {
    int fractionDigits = 4;
    // Trailing zeros are cut, but the digit count is kept beside the value so that leading zeros
    // survive: 50 becomes 5 with three digits, written as "0.005". The loop ends because the
    // fraction is not zero.
    while (fraction % 10 == 0) {
      fraction /= 10;
      --fractionDigits;
    }
    *pos++ = static_cast<C>('.');
    FixedDigits(fraction, pos, static_cast<std::uint8_t>(fractionDigits));
    pos += fractionDigits;
  }
  FinishBuffer(pos, PEnd);
}

// ---------------------------------------------------------------------------
// Integer scanning
// ---------------------------------------------------------------------------

enum class IntWidth { Int32, Int64, UInt64 };

// A text that ends at its NUL (Bounded false) or at `end`.
template <class C, bool Bounded>
struct Cursor {
  // The next character to read.
  const C* p;
  // Null and not looked at when the text ends at its NUL.
  const C* end;
  bool AtEnd() const {
    if constexpr (Bounded)
      return p >= end;
    else
      return *p == 0;
  }
  // Asks whether the character n places on lies outside the text; to be called only when not
  // AtEnd. In a terminated text the next character can at worst be the NUL, which may be read and
  // fails the digit and prefix tests by itself.
  bool AtEndAfter(std::size_t n) const {
    if constexpr (Bounded)
      return p + n >= end;
    else
      return false;
  }
  C Peek() const { return *p; }
};

// Gives -1 for everything that is not a hex digit, the NUL included.
inline int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A character below "0" wraps to a large unsigned number, so one comparison checks both ends.
inline bool IsDigit(char16_t c) {
  return static_cast<unsigned>(c - u'0') < 10u;
}

// The outcome of one integer scan: the bit pattern of the value read so far
// (sign applied), whether the whole text was one number, and where the scan
// stopped.
template <class C>
struct IntScan {
  // A negative value is stored in two's complement over 64 bits; the callers cast it down to their
  // width.
  std::uint64_t Bits = 0;
  bool Valid = false;
  // Null when there was no text to scan.
  const C* Stop = nullptr;
};

// Largest decimal magnitude of a width, with and without a "-" sign.
template <IntWidth W>
constexpr std::uint64_t DecimalLimit(bool negative) {
  // The negative side reaches one further, as in two's complement. UInt64 has one limit because
  // ScanInteger refuses its "-" earlier.
  if constexpr (W == IntWidth::Int32)
    return negative ? 2147483648u : 2147483647u;
  else if constexpr (W == IntWidth::Int64)
    return negative ? 9223372036854775808u : 9223372036854775807u;
  else
    return std::numeric_limits<std::uint64_t>::max();
}

// Reads blanks, an optional sign, an optional hex prefix and digits. Only spaces count as blanks,
// and only in front; anything after the digits makes the scan invalid, though the value read up to
// there is still returned.
template <IntWidth W, bool Bounded, class C>
IntScan<C> ScanInteger(const C* text, const C* end) {
  Cursor<C, Bounded> c{text, end};
  IntScan<C> result;
  while (!c.AtEnd() && c.Peek() == ' ') ++c.p;
  bool negative = false;
  if (!c.AtEnd() && (c.Peek() == '+' || c.Peek() == '-')) {
    negative = c.Peek() == '-';
    // An unsigned number stops on the "-" itself, with value 0, instead of wrapping around.
    if (W == IntWidth::UInt64 && negative) {
      result.Stop = c.p;
      return result;
    }
    ++c.p;
  }
  bool hex = false;
  if (!c.AtEnd()) {
    const C ch = c.Peek();
    // The forms "$1F", "x1F" and "0x1F" all read as 31. A prefix with no digit after it is
    // invalid, since `digits` stays 0.
    if (ch == '$' || ch == 'x' || ch == 'X') {
      hex = true;
      ++c.p;
    } else if (ch == '0' && !c.AtEndAfter(1) && (c.p[1] == 'x' || c.p[1] == 'X')) {
      hex = true;
      c.p += 2;
    }
  }
  std::uint64_t magnitude = 0;
  int digits = 0;
  bool overflow = false;
  if (hex) {
    // The width limits the significant hex digits to 8 or 16, while leading zeros are free. The
    // digits are a bit pattern, so "$FFFFFFFF" read as Int32 is -1. A digit too many leaves the
    // cursor before the end, which already makes the result invalid without the overflow flag.
    constexpr int bits = W == IntWidth::Int32 ? 32 : 64;
    while (!c.AtEnd()) {
      const int d = HexValue(c.Peek());
      if (d < 0) break;
      if ((magnitude >> (bits - 4)) != 0) break;  // one more digit does not fit
      magnitude = (magnitude << 4) | static_cast<std::uint64_t>(d);
      ++c.p;
      ++digits;
    }
  } else {
    const std::uint64_t limit = DecimalLimit<W>(negative);
    // Nineteen digits always fit into 64 bits: take them unchecked and
    // check the range once.
    const C* first = c.p;
    // Two digits per step; a wrapped value of 20 or more digits is caught by
    // the count below.
    for (;;) {
      if (c.AtEnd()) break;
      const unsigned d1 = static_cast<unsigned>(c.p[0] - '0');
      if (d1 > 9) break;
      // The last digit of an odd count is taken alone: "123" adds 12, then 3.
      if (c.AtEndAfter(1)) {
        magnitude = magnitude * 10 + d1;
        ++c.p;
        break;
      }
      const unsigned d2 = static_cast<unsigned>(c.p[1] - '0');
      if (d2 > 9) {
        magnitude = magnitude * 10 + d1;
        ++c.p;
        break;
      }
      magnitude = magnitude * 100 + d1 * 10 + d2;
      c.p += 2;
    }
    // Up to nineteen digits cannot have wrapped, so comparing with the limit is reliable. Longer
    // texts go to the slow loop even if they are valid, such as twenty-digit UInt64 values or
    // numbers with many leading zeros.
    if (c.p - first <= 19 && magnitude <= limit) {
      digits = static_cast<int>(c.p - first);
      if (W == IntWidth::Int32) magnitude &= 0xFFFFFFFFu;
      result.Bits = negative ? 0 - magnitude : magnitude;
      result.Stop = c.p;
      result.Valid = digits > 0 && c.AtEnd();
      return result;
    }
    // Out of range somewhere: find the digit that no longer fits.
    c.p = first;
    magnitude = 0;
    // Tests before multiplying, so magnitude never exceeds the limit. For Int32 and "2147483648",
    // nine digits give 214748364, equal to limitDiv10, and the 8 is above the last allowed digit
    // 7: the scan stops on the tenth character with 214748364 as its value.
    const std::uint64_t limitDiv10 = limit / 10;
    const unsigned limitLastDigit = static_cast<unsigned>(limit % 10);
    while (!c.AtEnd() && IsDigit(c.Peek())) {
      const unsigned d = static_cast<unsigned>(c.Peek() - '0');
      if (magnitude >= limitDiv10 && (magnitude > limitDiv10 || d > limitLastDigit)) {
        overflow = true;
        break;
      }
      magnitude = magnitude * 10 + d;
      ++c.p;
      ++digits;
    }
  }
  if (W == IntWidth::Int32) magnitude &= 0xFFFFFFFFu;
  result.Bits = negative ? 0 - magnitude : magnitude;
  result.Stop = c.p;
  result.Valid = digits > 0 && !overflow && c.AtEnd();
  return result;
}

// Code is 0 for a valid number, otherwise the 1-based position of the character that stopped the
// scan: "12a" gives 3. Null and empty text both give 1.
template <IntWidth W, class C>
IntScan<C> ScanTerminated(const C* s, std::int32_t& code) {
  if (s == nullptr) {
    code = 1;
    return {};
  }
  IntScan<C> scan = ScanInteger<W, false>(s, static_cast<const C*>(nullptr));
  code = scan.Valid ? 0 : static_cast<std::int32_t>(scan.Stop - s + 1);
  return scan;
}

// pend is both input and output: it comes in as the end of the text and, for an invalid number,
// goes out as the place where the scan stopped. In "12a" it moves to the "a". An empty range
// counts as a valid 0 and leaves pend alone.
template <IntWidth W, class C>
IntScan<C> ScanRange(const C* buf, const C*& pend) {
  if (buf == pend) {
    IntScan<C> empty;
    empty.Valid = true;
    return empty;
  }
  IntScan<C> scan = ScanInteger<W, true>(buf, pend);
  if (!scan.Valid) pend = scan.Stop;
  return scan;
}

// The value of a default form: valid text, or a scan that stopped at a blank.
template <IntWidth W, class C>
bool ScanDefault(const C* s, std::uint64_t& bits) {
  // "12 kg" gives 12 while "12kg" is refused. s[code - 1] is the character that stopped the scan,
  // at the furthest the closing NUL. On false, bits is not set and must not be used.
  if (s == nullptr) return false;
  std::int32_t code;
  const IntScan<C> scan = ScanTerminated<W>(s, code);
  if (code != 0 && s[code - 1] != ' ') return false;
  bits = scan.Bits;
  return true;
}

// Reads up to the first NUL; null gives an empty string.
std::string ToUtf8(const char16_t* s) {
  if (s == nullptr) return {};
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return ZConvertStringToUTF8(UnicodeString(s, n), zCP_UTF8);
}

// ---------------------------------------------------------------------------
// Floating-point scanning
// ---------------------------------------------------------------------------

// Values beyond the range of from_chars (overflow, subnormals): read with
// the C library in the "C" locale, which gives infinities and subnormals.
template <class F>
[[gnu::noinline]] F ReadOutOfRange(const std::string& text) {
  // Created once, on the first use, and kept for the life of the process. Using it explicitly
  // keeps a process locale with a decimal comma from changing how the text is read.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  if constexpr (std::is_same_v<F, float>)
    return strtof_l(text.c_str(), nullptr, cLocale);
  else if constexpr (std::is_same_v<F, double>)
    return strtod_l(text.c_str(), nullptr, cLocale);
  else
    return strtold_l(text.c_str(), nullptr, cLocale);
}

// Converts number text of the plain form (digits, ".", digits, exponent; no
// sign) to the nearest value.
template <class F>
F FromPlainText(const char* first, const char* last) {
  // from_chars leaves the value untouched when the result is out of range, so the text has to be
  // read a second time: 1e400 as a double then gives infinity. Text it cannot read at all leaves
  // 0.
  F value = 0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) value = ReadOutOfRange<F>(std::string(first, last));
  return value;
}

// Copies the number text narrowed to 8 bits with the separator made "."
// before converting it.
template <class F, class C>
[[gnu::noinline]] F FromCopiedText(const C* first, const C* last, C sep) {
  // Texts of up to 128 characters stay on the stack and only longer ones allocate. No NUL is
  // needed, because the conversion takes a range. Narrowing loses nothing, as ValFloat passes only
  // digits, the separator, an exponent letter and signs.
  char small[128] = {};
  std::string large;
  const std::size_t n = static_cast<std::size_t>(last - first);
  char* out = small;
  if (n > sizeof small) {
    large.resize(n);
    out = large.data();
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = first[i] == sep ? '.' : static_cast<char>(first[i]);
  return FromPlainText<F>(out, out + n);
}

// Digits, optionally a "." between digits, fifteen digits at most and
// nothing after them: the usual column text. The integer of all the digits
// and the power of ten are both exact doubles, so their quotient is the
// correctly rounded value, the one from_chars gives too.
template <class F>
bool ReadShortDecimal(const char* p, F& value) {
  // The shortcut is exact for double only; the other types go to from_chars.
  if constexpr (!std::is_same_v<F, double>) {
    return false;
  } else {
    static constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Digits beyond the nineteenth wrap around; such text is refused below.
    std::uint64_t digits = 0;
    // Adds to the same `digits` on both calls, so that the digits around the "." form one integer,
    // and returns the first character that is not a digit.
    auto readDigits = [&digits](const char* q) {
      for (unsigned digit; (digit = static_cast<unsigned>(*q - '0')) <= 9; ++q) digits = digits * 10 + digit;
      return q;
    };
    const char* q = readDigits(p);
    const std::ptrdiff_t whole = q - p;
    std::ptrdiff_t fraction = 0;
    if (*q == '.') {
      const char* first = q + 1;
      q = readDigits(first);
      fraction = q - first;
      // "1." is left to the general path.
      if (fraction == 0) return false;
    }
    // Text such as ".5", "1e3" or "1.5 " is refused here and read by the caller's slower path.
    // Leading zeros count towards the fifteen digits.
    if (*q != 0 || whole == 0 || whole + fraction > 15) return false;
    // "12.34" has digits 1234 and two decimals, so it becomes 1234 / 100.
    value = fraction > 0 ? static_cast<double>(digits) / kPowersOfTen[fraction] : static_cast<double>(digits);
    return true;
  }
}

// Raw text with "." read by from_chars in place (its syntax from the first
// digit on is the scanner's, apart from a missing exponent digit).
template <class F>
F FastValFloat(const char* s, const char* p, bool negative, std::int32_t& code) {
  // s is the start of the whole text, needed only for the position in code; p is the place after
  // the blanks and the sign, which is applied at each return.
  F value = 0;
  if (ReadShortDecimal(p, value)) {
    code = 0;
    return negative ? -value : value;
  }
  const char* end = p + std::strlen(p);
  // from_chars would also take "inf", "nan" and a minus sign of its own. Requiring a digit or "."
  // first keeps these out.
  if (*p == '.' || IsDigit(*p)) {
    const auto result = std::from_chars(p, end, value);
    if (result.ec != std::errc::invalid_argument) {
      if (result.ec == std::errc::result_out_of_range) value = ReadOutOfRange<F>({p, result.ptr});
      const char* stop = result.ptr;
      // An "e" after a number that has its exponent ("2E2E") is a stray
      // character, not a second exponent: the scan stops on it, as the
      // UTF-16 scanner does.
      const bool hasExponent = std::find_if(p, stop, [](char c) { return c == 'e' || c == 'E'; }) != stop;
      // For "1e+" from_chars stops on the "e" with the value 1. The stop is then moved past the
      // "e" and the sign, giving code 4, the same as the general scanner in ValFloat.
      const bool exponentWithoutDigits = !hasExponent && (*stop == 'e' || *stop == 'E');
      if (exponentWithoutDigits) {
        ++stop;
        if (*stop == '+' || *stop == '-') ++stop;
      }
      code = *stop == 0 && !exponentWithoutDigits ? 0 : static_cast<std::int32_t>(stop - s + 1);
      return negative ? -value : value;
    }
  }
  // Reached when no digit was found; code names the first character after the blanks and the sign.
  code = static_cast<std::int32_t>(p - s + 1);
  return negative ? -value : value;
}

// Blanks, a sign, digits, the separator and digits, an exponent. The value
// of the part that was read is returned also when the text is invalid.
template <class F, class C>
F ValFloat(const C* s, C sep, std::int32_t& code) {
  // code is 0 for a valid number, otherwise the 1-based position of the stopping character, as in
  // the integer scans. Null gives 1.
  if (s == nullptr) {
    code = 1;
    return 0;
  }
  const C* p = s;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Only 8-bit text with "." can be converted where it lies. Other text is scanned here first and
  // then copied.
  if constexpr (std::is_same_v<C, char>) {
    if (sep == '.') return FastValFloat<F>(s, p, negative, code);
  }
  const C* first = p;
  int mantissa = 0;
  while (IsDigit(*p)) {
    ++p;
    ++mantissa;
  }
  // The separator counts only with a digit on at least one side: "5." and ".5" are numbers, but a
  // lone separator is not, and p then stays on it for the error position.
  if (*p == sep) {
    const C* q = p + 1;
    int fraction = 0;
    while (IsDigit(*q)) {
      ++q;
      ++fraction;
    }
    if (mantissa + fraction > 0) {
      mantissa += fraction;
      p = q;
    }
  }
  if (mantissa == 0) {
    code = static_cast<std::int32_t>(p - s + 1);
    return negative ? -F(0) : F(0);
  }
  // `last` ends the text that can be converted and `stop` is where scanning ended. They differ
  // only when an exponent has no digits: "1e" converts "1" but stops after the "e".
  const C* last = p;
  const C* stop = p;
  if (*p == 'e' || *p == 'E') {
    const C* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    stop = q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      last = stop = q;
    }
  }
  // Reaching the NUL is not enough: "1e" ends there too, but has stop beyond last and gets code 3.
  code = *stop == 0 && stop == last ? 0 : static_cast<std::int32_t>(stop - s + 1);
  F value;
  if constexpr (std::is_same_v<C, char>) {
    value = sep == '.' ? FromPlainText<F>(first, last) : FromCopiedText<F>(first, last, sep);
  } else {
    value = FromCopiedText<F>(first, last, sep);
  }
  return negative ? -value : value;
}

// ---------------------------------------------------------------------------
// Currency scanning
// ---------------------------------------------------------------------------

template <class C>
Currency ValCurr(const C* s, C sep, std::int32_t& len) {
  // len comes in as the text length, so no NUL is needed. It stays unchanged for a valid number
  // and otherwise becomes the 0-based stopping index, unlike the 1-based codes above. The amount
  // is built in integers, with no floating-point rounding: "1.25" gives 10000 + 2000 + 500 = 12500
  // ten-thousandths.
  if (s == nullptr) {
    len = 0;
    return {};
  }
  const std::int32_t n = len;
  std::int32_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  // Largest magnitude in ten-thousandths for the sign.
  const std::uint64_t limit = negative ? 9223372036854775808u : 9223372036854775807u;
  std::uint64_t whole = 0;
  int digits = 0;
  std::int32_t stop = -1;
  while (i < n && IsDigit(s[i])) {
    const unsigned d = static_cast<unsigned>(s[i] - '0');
    // Checks before multiplying that the new whole part stays within limit / 10000, which is
    // 922337203685477, so the scaling below cannot overflow.
    if (whole > (limit / 10000 - d) / 10) {
      stop = i;
      break;
    }
    whole = whole * 10 + d;
    ++i;
    ++digits;
  }
  std::uint64_t scaled = whole * 10000;
  if (stop < 0 && i < n && s[i] == sep) {
    ++i;
    // The first decimal is worth 1000 ten-thousandths, the fourth is worth 1.
    std::uint64_t unit = 1000;
    int fractionDigits = 0;
    // A fifth decimal is neither read nor rounded. In "1.23456" the scan stops on the 6, so the
    // text is invalid with len 6 and the value 1.2345.
    while (i < n && IsDigit(s[i]) && fractionDigits < 4) {
      const std::uint64_t add = static_cast<std::uint64_t>(s[i] - '0') * unit;
      // Only the decimals can still cross the limit here: 922337203685477.5808 fits with a minus
      // sign, but without one its last digit is refused.
      if (scaled > limit - add) {
        stop = i;
        break;
      }
      scaled += add;
      unit /= 10;
      ++i;
      ++digits;
      ++fractionDigits;
    }
  }
  // Catches characters left over after the number and texts without any digit, such as a lone
  // sign.
  if (stop < 0 && (i < n || digits == 0)) stop = i;
  // Invalid: the index of the stopping character, which always differs from
  // the original length.
  if (stop >= 0) len = stop != n ? stop : n + 1;
  // Negated as unsigned, so that the lowest amount, whose magnitude has no positive signed
  // counterpart, comes out right.
  const std::uint64_t bits = negative ? 0 - scaled : scaled;
  return Currency::FromScaled(static_cast<std::int64_t>(bits));
}

// ---------------------------------------------------------------------------
// Truncation
// ---------------------------------------------------------------------------

template <class F>
std::int64_t TruncImpl(F x) {
  // 2^63 is a power of two and so exact in each floating type, while 2^63 - 1 would be rounded in
  // float and double. Hence the upper bound is excluded and -2^63 itself is allowed.
  constexpr F two63 = static_cast<F>(9223372036854775808.0L);
  // NaN needs its own test, because both comparisons are false for it. The check must come before
  // the cast, which is undefined for values out of range.
  if (std::isnan(x) || x >= two63 || x < -two63)
    throw EInvalidOp("Trunc error: The floating point number is outside the Int64 range.");
  return static_cast<std::int64_t>(x);
}

// Multiplies by repeated squaring. For 3 to the 5th, binary 101, the product takes 3, skips 9 and
// takes 81, giving 243.
template <class F>
F IntPower(F base, std::int32_t exponent) {
  // The order matters: exponent 0 gives 1 even for base 0. Base 0 gives 0 for all other exponents,
  // so a negative one never divides by zero.
  if (exponent == 0) return 1;
  if (base == 0) return 0;
  // Negating as unsigned also covers the lowest exponent, -2147483648.
  std::uint32_t e =
      exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent) : static_cast<std::uint32_t>(exponent);
  F product = 1;
  F b = base;
  for (;;) {
    if (e & 1u) product = static_cast<F>(product * b);
    e >>= 1;
    // Leaves before a last squaring whose result nobody would use.
    if (e == 0) break;
    b = static_cast<F>(b * b);
  }
  return exponent < 0 ? static_cast<F>(F(1) / product) : product;
}

// Offsets and results are 1-based and 0 means not found. Searching "b" in "abcb" from offset 3
// gives 4, counted from the start of the text and not from the offset. An empty text on either
// side or an offset below 1 gives 0.
template <class C>
std::int32_t FindFrom(std::basic_string_view<C> sub, std::basic_string_view<C> str, std::int32_t offset) {
  if (sub.empty() || str.empty() || offset < 1) return 0;
  const std::size_t start = static_cast<std::size_t>(offset - 1);
  if (start + sub.size() > str.size()) return 0;
  const std::size_t at = str.find(sub, start);
  return at == std::basic_string_view<C>::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

}  // namespace

// ---------------------------------------------------------------------------

std::uint8_t GetOrdinalDigits(std::uint64_t Value) {
  // Values above 32 bits have at least ten digits, so the search starts there. Twenty-digit values
  // are answered before the table is used.
  if (Value <= 0xFFFFFFFFull) return GetOrdinalDigits(static_cast<std::uint32_t>(Value));
  if (Value >= 10000000000000000000ull) return 20;
  std::uint8_t digits = 10;
  while (digits < 20 && Value >= UInt64Tower[digits]) ++digits;
  return digits;
}

// Zero counts as one digit, which the writers rely on to leave room for the "0".
std::uint8_t GetOrdinalDigits(std::uint32_t Value) {
  if (Value < 10) return 1;
  if (Value < 100) return 2;
  if (Value < 1000) return 3;
  if (Value < 10000) return 4;
  if (Value < 100000) return 5;
  if (Value < 1000000) return 6;
  if (Value < 10000000) return 7;
  if (Value < 100000000) return 8;
  if (Value < 1000000000) return 9;
  return 10;
}

// The buffer must hold the longest text, 11 characters for "-2147483648", and a NUL as well if
// PEnd is null.
void IntToRaw(std::int32_t Value, char* Buf, char** PEnd) {
  SignedToBuf(Value, Buf, PEnd);
}
void IntToRaw(std::uint32_t Value, char* Buf, char** PEnd) {
  UnsignedToBuf(Value, Buf, PEnd);
}
// Needs up to 20 characters, sign included, plus the NUL if PEnd is null.
void IntToRaw(std::int64_t Value, char* Buf, char** PEnd) {
  SignedToBuf(Value, Buf, PEnd);
}
void IntToRaw(std::uint64_t Value, char* Buf, char** PEnd) {
  UnsignedToBuf(Value, Buf, PEnd);
}
void IntToUnicode(std::int32_t Value, char16_t* Buf, char16_t** PEnd) {
  SignedToBuf(Value, Buf, PEnd);
}
void IntToUnicode(std::uint32_t Value, char16_t* Buf, char16_t** PEnd) {
  UnsignedToBuf(Value, Buf, PEnd);
}
void IntToUnicode(std::int64_t Value, char16_t* Buf, char16_t** PEnd) {
  SignedToBuf(Value, Buf, PEnd);
}
void IntToUnicode(std::uint64_t Value, char16_t* Buf, char16_t** PEnd) {
  UnsignedToBuf(Value, Buf, PEnd);
}

// These overloads take a digit count in place of the end pointer: fixed width, zero-padded and
// without a NUL.
void IntToRaw(std::uint32_t Value, char* Buf, std::uint8_t Digits) {
  FixedDigits(Value, Buf, Digits);
}
void IntToRaw(std::uint64_t Value, char* Buf, std::uint8_t Digits) {
  FixedDigits(Value, Buf, Digits);
}
void IntToUnicode(std::uint32_t Value, char16_t* Buf, std::uint8_t Digits) {
  FixedDigits(Value, Buf, Digits);
}
void IntToUnicode(std::uint64_t Value, char16_t* Buf, std::uint8_t Digits) {
  FixedDigits(Value, Buf, Digits);
}

RawByteString IntToRaw(std::int64_t Value) {
  return SignedToString<RawByteString>(Value);
}
RawByteString IntToRaw(std::uint64_t Value) {
  return UnsignedToString<RawByteString>(Value);
}
UnicodeString IntToUnicode(std::int64_t Value) {
  return SignedToString<UnicodeString>(Value);
}
UnicodeString IntToUnicode(std::uint64_t Value) {
  return UnsignedToString<UnicodeString>(Value);
}

// The longest text is "-922337203685477.5808", 21 characters, plus the NUL if PEnd is null.
void CurrToRaw(Currency Value, char* Buf, char** PEnd) {
  CurrToBuf(Value, Buf, PEnd);
}
void CurrToUnicode(Currency Value, char16_t* Buf, char16_t** PEnd) {
  CurrToBuf(Value, Buf, PEnd);
}

// The result is meaningful next to a non-zero Code too: "12a" returns 12 with Code 3.
std::int32_t ValRawInt(const char* S, std::int32_t& Code) {
  return static_cast<std::int32_t>(ScanTerminated<IntWidth::Int32>(S, Code).Bits);
}
std::int32_t ValUnicodeLong(const char16_t* S, std::int32_t& Code) {
  return static_cast<std::int32_t>(ScanTerminated<IntWidth::Int32>(S, Code).Bits);
}
std::int64_t ValInt64Raw(const char* S, std::int32_t& Code) {
  return static_cast<std::int64_t>(ScanTerminated<IntWidth::Int64>(S, Code).Bits);
}
std::int64_t ValInt64Unicode(const char16_t* S, std::int32_t& Code) {
  return static_cast<std::int64_t>(ScanTerminated<IntWidth::Int64>(S, Code).Bits);
}
// "-5" returns 0 with Code 1.
std::uint64_t ValUInt64Raw(const char* S, std::int32_t& Code) {
  return ScanTerminated<IntWidth::UInt64>(S, Code).Bits;
}
std::uint64_t ValUInt64Unicode(const char16_t* S, std::int32_t& Code) {
  return ScanTerminated<IntWidth::UInt64>(S, Code).Bits;
}

// PEnd must point at the end of the text on entry and may be moved by the call, so a caller that
// still needs the end keeps a copy.
std::int32_t ValUnicodeInt(const char16_t* Buf, const char16_t*& PEnd) {
  return static_cast<std::int32_t>(ScanRange<IntWidth::Int32>(Buf, PEnd).Bits);
}
std::int64_t ValUnicodeInt64(const char16_t* Buf, const char16_t*& PEnd) {
  return static_cast<std::int64_t>(ScanRange<IntWidth::Int64>(Buf, PEnd).Bits);
}
std::uint64_t ValUnicodeUInt64(const char16_t* Buf, const char16_t*& PEnd) {
  return ScanRange<IntWidth::UInt64>(Buf, PEnd).Bits;
}

std::int32_t RawToInt(const RawByteString& S) {
  return RawToInt(S.c_str());
}

// Strict, unlike the Def forms: "12 " raises an error because of its trailing blank.
std::int32_t RawToInt(const char* S) {
  std::int32_t code;
  const std::int32_t value = ValRawInt(S, code);
  if (code != 0) StrToIntError(S);
  return value;
}

std::int32_t UnicodeToInt(const UnicodeString& S) {
  std::int32_t code;
  const std::int32_t value = ValUnicodeLong(S.c_str(), code);
  if (code != 0) StrToIntError(S);
  return value;
}

// The text is read through c_str, so it ends at the first NUL even if the string is longer.
std::int64_t RawToInt64(const RawByteString& S) {
  std::int32_t code;
  const std::int64_t value = ValInt64Raw(S.c_str(), code);
  if (code != 0) StrToIntError(S.c_str());
  return value;
}

std::int64_t UnicodeToInt64(const UnicodeString& S) {
  std::int32_t code;
  const std::int64_t value = ValInt64Unicode(S.c_str(), code);
  if (code != 0) StrToIntError(S);
  return value;
}

std::uint64_t RawToUInt64(const RawByteString& S) {
  std::int32_t code;
  const std::uint64_t value = ValUInt64Raw(S.c_str(), code);
  if (code != 0) StrToIntError(S.c_str());
  return value;
}

std::uint64_t UnicodeToUInt64(const UnicodeString& S) {
  std::int32_t code;
  const std::uint64_t value = ValUInt64Unicode(S.c_str(), code);
  if (code != 0) StrToIntError(S);
  return value;
}

// Default is used only when the scan fails; "12 " and "12 x" give 12.
std::int32_t RawToIntDef(const RawByteString& S, std::int32_t Default) {
  return RawToIntDef(S.c_str(), Default);
}
std::int32_t RawToIntDef(const char* S, std::int32_t Default) {
  std::uint64_t bits;
  return ScanDefault<IntWidth::Int32>(S, bits) ? static_cast<std::int32_t>(bits) : Default;
}
std::int32_t UnicodeToIntDef(const UnicodeString& S, std::int32_t Default) {
  return UnicodeToIntDef(S.c_str(), Default);
}
std::int32_t UnicodeToIntDef(const char16_t* S, std::int32_t Default) {
  std::uint64_t bits;
  return ScanDefault<IntWidth::Int32>(S, bits) ? static_cast<std::int32_t>(bits) : Default;
}
// Works on a copy of the end pointer and compares it afterwards. No trailing blank is accepted
// here: "12 " gives Default. An empty range gives 0 and not Default.
std::int32_t UnicodeToIntDef(const char16_t* Buf, const char16_t* PEnd, std::int32_t Default) {
  const char16_t* end = PEnd;
  const std::int32_t value = ValUnicodeInt(Buf, end);
  return end == PEnd ? value : Default;
}

std::int64_t RawToInt64Def(const RawByteString& S, std::int64_t Default) {
  return RawToInt64Def(S.c_str(), Default);
}
std::int64_t RawToInt64Def(const char* S, std::int64_t Default) {
  std::uint64_t bits;
  return ScanDefault<IntWidth::Int64>(S, bits) ? static_cast<std::int64_t>(bits) : Default;
}
std::int64_t UnicodeToInt64Def(const UnicodeString& S, std::int64_t Default) {
  return UnicodeToInt64Def(S.c_str(), Default);
}
std::int64_t UnicodeToInt64Def(const char16_t* S, std::int64_t Default) {
  std::uint64_t bits;
  return ScanDefault<IntWidth::Int64>(S, bits) ? static_cast<std::int64_t>(bits) : Default;
}
// Default is only 32 bits wide here and is widened on return.
std::int64_t UnicodeToInt64Def(const char16_t* Buf, const char16_t* PEnd, std::int32_t Default) {
  const char16_t* end = PEnd;
  const std::int64_t value = ValUnicodeInt64(Buf, end);
  return end == PEnd ? value : Default;
}

std::uint64_t RawToUInt64Def(const RawByteString& S, std::uint64_t Default) {
  return RawToUInt64Def(S.c_str(), Default);
}
std::uint64_t RawToUInt64Def(const char* S, std::uint64_t Default) {
  std::uint64_t bits;
  return ScanDefault<IntWidth::UInt64>(S, bits) ? bits : Default;
}
std::uint64_t UnicodeToUInt64Def(const UnicodeString& S, std::uint64_t Default) {
  return UnicodeToUInt64Def(S.c_str(), Default);
}
std::uint64_t UnicodeToUInt64Def(const char16_t* S, std::uint64_t Default) {
  std::uint64_t bits;
  return ScanDefault<IntWidth::UInt64>(S, bits) ? bits : Default;
}
// Default is signed and is sign-extended, so -1 becomes the largest 64-bit value.
std::uint64_t UnicodeToUInt64Def(const char16_t* Buf, const char16_t* PEnd, std::int32_t Default) {
  const char16_t* end = PEnd;
  const std::uint64_t value = ValUnicodeUInt64(Buf, end);
  return end == PEnd ? value : static_cast<std::uint64_t>(static_cast<std::int64_t>(Default));
}

// A null text is shown as an empty one, since std::string cannot be built from null.
void StrToIntError(const char* S) {
  throw EConvertError("'" + std::string(S ? S : "") + "' is not a valid integer value");
}

void StrToIntError(const UnicodeString& S) {
  throw EConvertError("'" + ToUtf8(S.c_str()) + "' is not a valid integer value");
}

// Each of these six converts straight to its own type; a float is not read as a double first,
// which would round it twice.
Extended ValRawExt(const char* S, char DecimalSep, std::int32_t& Code) {
  return ValFloat<Extended>(S, DecimalSep, Code);
}
double ValRawDbl(const char* S, char DecimalSep, std::int32_t& Code) {
  return ValFloat<double>(S, DecimalSep, Code);
}
float ValRawSin(const char* S, char DecimalSep, std::int32_t& Code) {
  return ValFloat<float>(S, DecimalSep, Code);
}
Extended ValUnicodeExt(const char16_t* S, char16_t DecimalSep, std::int32_t& Code) {
  return ValFloat<Extended>(S, DecimalSep, Code);
}
double ValUnicodeDbl(const char16_t* S, char16_t DecimalSep, std::int32_t& Code) {
  return ValFloat<double>(S, DecimalSep, Code);
}
float ValUnicodeSin(const char16_t* S, char16_t DecimalSep, std::int32_t& Code) {
  return ValFloat<float>(S, DecimalSep, Code);
}

Currency ValRawCurr(const char* S, char DecimalSep, std::int32_t& Len) {
  return ValCurr(S, DecimalSep, Len);
}
Currency ValUnicodeCurr(const char16_t* S, char16_t DecimalSep, std::int32_t& Len) {
  return ValCurr(S, DecimalSep, Len);
}

// Any non-zero code selects Default, even for a trailing blank, which the integer Def forms
// accept. The partly read value is overwritten.
void RawToFloatDef(const char* S, char DecimalSep, Extended Default, Extended& Result) {
  std::int32_t code;
  Result = ValRawExt(S, DecimalSep, code);
  if (code != 0) Result = Default;
}
void RawToFloatDef(const char* S, char DecimalSep, double Default, double& Result) {
  std::int32_t code;
  Result = ValRawDbl(S, DecimalSep, code);
  if (code != 0) Result = Default;
}
void RawToFloatDef(const char* S, char DecimalSep, float Default, float& Result) {
  std::int32_t code;
  Result = ValRawSin(S, DecimalSep, code);
  if (code != 0) Result = Default;
}
// The returning form exists for Extended only; for double and float the type of Default and Result
// picks the overload.
Extended UnicodeToFloatDef(const char16_t* S, char16_t DecimalSep, Extended Default) {
  Extended result;
  UnicodeToFloatDef(S, DecimalSep, Default, result);
  return result;
}
void UnicodeToFloatDef(const char16_t* S, char16_t DecimalSep, Extended Default, Extended& Result) {
  std::int32_t code;
  Result = ValUnicodeExt(S, DecimalSep, code);
  if (code != 0) Result = Default;
}
void UnicodeToFloatDef(const char16_t* S, char16_t DecimalSep, double Default, double& Result) {
  std::int32_t code;
  Result = ValUnicodeDbl(S, DecimalSep, code);
  if (code != 0) Result = Default;
}
void UnicodeToFloatDef(const char16_t* S, char16_t DecimalSep, float Default, float& Result) {
  std::int32_t code;
  Result = ValUnicodeSin(S, DecimalSep, code);
  if (code != 0) Result = Default;
}

Extended RawToFloat(const char* S, char DecimalSep) {
  std::int32_t code;
  const Extended value = ValRawExt(S, DecimalSep, code);
  if (code != 0) throw EConvertError("'" + std::string(S ? S : "") + "' is not a valid floating point value");
  return value;
}

// The fraction is cut towards zero, so -2.9 gives -2.
std::int64_t Trunc(Extended X) {
  return TruncImpl(X);
}
std::int64_t Trunc(double X) {
  return TruncImpl(X);
}
std::int64_t Trunc(float X) {
  return TruncImpl(X);
}

// Each overload multiplies in the precision of its own base type.
Extended FastIntPower(Extended Base, std::int32_t Exponent) {
  return IntPower(Base, Exponent);
}
double FastIntPower(double Base, std::int32_t Exponent) {
  return IntPower(Base, Exponent);
}
float FastIntPower(float Base, std::int32_t Exponent) {
  return IntPower(Base, Exponent);
}

// Returns the 1-based position of the first match, or 0.
std::int32_t Pos(const RawByteString& SubStr, const RawByteString& Str) {
  return FindFrom<char>(SubStr, Str, 1);
}
std::int32_t Pos(const UnicodeString& SubStr, const UnicodeString& Str) {
  return FindFrom<char16_t>(SubStr, Str, 1);
}
std::int32_t PosEx(const RawByteString& SubStr, const RawByteString& S, std::int32_t Offset) {
  return FindFrom<char>(SubStr, S, Offset);
}
// Lengths are given, so the texts may lack a NUL. Lengths of zero or less are turned away before
// the cast, which would make a negative one huge.
std::int32_t PosEx(const char* SubStr, const char* Str, std::int32_t SubStrLen, std::int32_t StrLen,
                   std::int32_t Offset) {
  if (SubStr == nullptr || Str == nullptr || SubStrLen <= 0 || StrLen <= 0) return 0;
  return FindFrom<char>({SubStr, static_cast<std::size_t>(SubStrLen)},
                        {Str, static_cast<std::size_t>(StrLen)}, Offset);
}
std::int32_t PosEx(const char16_t* SubStr, const char16_t* Str, std::int32_t SubStrLen, std::int32_t StrLen,
                   std::int32_t Offset) {
  if (SubStr == nullptr || Str == nullptr || SubStrLen <= 0 || StrLen <= 0) return 0;
  return FindFrom<char16_t>({SubStr, static_cast<std::size_t>(SubStrLen)},
                            {Str, static_cast<std::size_t>(StrLen)}, Offset);
}

}  // namespace tmx
