// SQL date, time and timestamp text.
#include "src/core/ZDateTimeText.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/classes/DateUtils.h"
#include "src/core/ZFastCode.h"

namespace tmx {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
char Upper(char16_t c) {
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

// The pieces of a date-time read from text.
struct Pieces {
  std::uint64_t Year = 0, Month = 0;
  std::uint64_t Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

int Fit(std::uint64_t v) {
  return v > 0xFFFF ? 0xFFFF : static_cast<int>(v);
}

bool BuildDate(const Pieces& p, TDateTime& date) {
  return TryEncodeDate(Fit(p.Year), Fit(p.Month), Fit(p.Day), date);
}
bool BuildTime(const Pieces& p, TDateTime& time) {
  return TryEncodeTime(Fit(p.Hour), Fit(p.Minute), Fit(p.Second), Fit(p.MSec), time);
}

TDateTime Combine(TDateTime date, TDateTime time) {
  return date < 0 ? date - time : date + time;
}

// Number groups keep their first kGroupDigits digits (any more would not fit
// into 64 bits); the digit count goes on.
constexpr int kGroupDigits = 18;

// Milliseconds of a fraction given by its first digits (".5" is 500 ms);
// digits beyond the third are dropped.
std::uint64_t FractionToMSec(std::uint64_t value, int digits) {
  if (digits > kGroupDigits) digits = kGroupDigits;  // only these were read into value
  while (digits > 3) {
    value /= 10;
    --digits;
  }
  return digits <= 0 ? 0 : value * MSecMulTable[digits];
}

// The whole text read as a floating-point number with "." (copied so that it
// ends at a NUL).
bool ReadFloat(const char* value, std::size_t len, Extended& out) {
  const std::string text(value, len);
  std::int32_t code;
  out = ValRawExt(text.c_str(), '.', code);
  return code == 0;
}

Extended FractionOf(Extended v) {
  return v - std::trunc(v);
}

// Date and time together; a date that cannot be built fails, a time that
// cannot be built fails too (the date is kept as the value).
TDateTime CheckFailAndEncode(const Pieces& p, bool& failed) {
  TDateTime date, time;
  if (BuildDate(p, date)) {
    if (BuildTime(p, time)) {
      failed = false;
      return Combine(date, time);
    }
    failed = true;
    return date;
  }
  const bool hasTime = p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.MSec != 0;
  if (p.Year == 0 && p.Month == 0 && p.Day == 0 && hasTime) {
    failed = !BuildTime(p, time);
    return failed ? 0 : time;
  }
  failed = true;
  return 0;
}

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------

TDateTime DateFromFormat(const char* v, std::size_t len, const TZFormatSettings& fs, bool& failed) {
  Pieces p;
  const std::size_t n = std::min<std::size_t>(fs.DateFormatLen, len);
  for (std::size_t i = 0; i < n && i < fs.DateFormat.size(); ++i) {
    std::uint64_t* piece = nullptr;
    switch (Upper(fs.DateFormat[i])) {
      case 'Y':
        piece = &p.Year;
        break;
      case 'M':
        piece = &p.Month;
        break;
      case 'D':
        piece = &p.Day;
        break;
      default:
        continue;
    }
    if (!IsDigit(v[i])) {
      failed = true;
      return 0;
    }
    *piece = *piece * 10 + static_cast<unsigned>(v[i] - '0');
  }
  TDateTime date;
  if (!BuildDate(p, date)) {
    failed = true;
    return 0;
  }
  return date;
}

// Reads digits up to one of `enders` or the end; another character fails.
bool ReadGroup(const char* v, std::size_t len, std::size_t& i, const char* enders, std::uint64_t& value,
               int& digits) {
  value = 0;
  digits = 0;
  while (i < len &&
         std::char_traits<char>::find(enders, std::char_traits<char>::length(enders), v[i]) == nullptr) {
    if (!IsDigit(v[i])) return false;
    if (digits < kGroupDigits) value = value * 10 + static_cast<unsigned>(v[i] - '0');
    ++digits;
    ++i;
  }
  return true;
}

void SkipNonDigits(const char* v, std::size_t len, std::size_t& i) {
  while (i < len && !IsDigit(v[i])) ++i;
}

TDateTime DateFromUnknownSize(const char* v, std::size_t len, bool& failed) {
  Pieces p;
  std::size_t i = 0;
  int yearLen = 0, monthLen = 0, dayLen = 0;
  if (!ReadGroup(v, len, i, "-./\\", p.Year, yearLen)) {
    failed = true;
    return 0;
  }
  SkipNonDigits(v, len, i);
  if (!ReadGroup(v, len, i, "-/\\", p.Month, monthLen)) {
    failed = true;
    return 0;
  }
  SkipNonDigits(v, len, i);
  if (!ReadGroup(v, len, i, "-/\\", p.Day, dayLen)) {
    failed = true;
    return 0;
  }
  Extended number;
  if (monthLen > 2) {
    failed = !ReadFloat(v, len, number);
    return failed ? 0 : static_cast<TDateTime>(Trunc(number));
  }
  if (yearLen > 4) {
    const std::uint64_t packed = p.Year;
    if (yearLen == 8) {
      p.Year = packed / 10000;
      p.Month = packed / 100 % 100;
      p.Day = packed % 100;
    } else if (yearLen == 6) {
      p.Year = packed / 10000;
      p.Month = packed / 100 % 100;
      p.Day = packed % 100;
    } else {
      // A day number; text that is no number is a failure, not day 0.
      failed = !ReadFloat(v, len, number);
      return failed ? 0 : static_cast<TDateTime>(Trunc(number));
    }
  }
  TDateTime date;
  if (BuildDate(p, date)) return date;
  if (ReadFloat(v, len, number) && number != 0) {
    failed = false;
    return static_cast<TDateTime>(Trunc(number));
  }
  failed = true;
  return 0;
}

// ---------------------------------------------------------------------------
// Times
// ---------------------------------------------------------------------------

// Reads the format letters H N S Z (and, for timestamps, Y M D). A fraction
// that ends before the format's Z run is scaled by its digit count; a "+" at
// the fraction or at the format's "." ends reading (time-zone suffix).
bool ReadByFormat(const char* v, std::size_t len, const UnicodeString& format, std::size_t formatLen,
                  bool withDate, Pieces& p) {
  formatLen = std::min(formatLen, format.size());
  int fractionDigits = 0;
  bool fractionEnded = false;
  std::size_t fi = 0, vi = 0;
  while (fi < formatLen && vi < len) {
    const char f = Upper(format[fi]);
    const char c = v[vi];
    std::uint64_t* piece = nullptr;
    switch (f) {
      case 'Y':
        piece = withDate ? &p.Year : nullptr;
        break;
      case 'M':
        piece = withDate ? &p.Month : nullptr;
        break;
      case 'D':
        piece = withDate ? &p.Day : nullptr;
        break;
      case 'H':
        piece = &p.Hour;
        break;
      case 'N':
        piece = &p.Minute;
        break;
      case 'S':
        piece = &p.Second;
        break;
      case 'Z':
        piece = &p.MSec;
        break;
      default:
        break;
    }
    if (piece == nullptr) {
      if (withDate && f == '.' && c == '+') break;
      ++fi;
      ++vi;
      continue;
    }
    if (!IsDigit(c)) {
      if (f == 'Z' && withDate && c == '+') break;
      return false;
    }
    *piece = *piece * 10 + static_cast<unsigned>(c - '0');
    ++fi;
    ++vi;
    if (f != 'Z') continue;
    ++fractionDigits;
    const bool moreZ = fi < formatLen && Upper(format[fi]) == 'Z';
    if (moreZ && (vi >= len || !IsDigit(v[vi]))) {
      fractionEnded = true;
      while (fi < formatLen && Upper(format[fi]) == 'Z') ++fi;
    }
  }
  if (fractionEnded || (fractionDigits > 0 && fractionDigits < 3))
    p.MSec = FractionToMSec(p.MSec, fractionDigits);
  return true;
}

TDateTime TimeFromFormat(const char* v, std::size_t len, const TZFormatSettings& fs, bool& failed) {
  Pieces p;
  TDateTime time;
  if (!ReadByFormat(v, len, fs.TimeFormat, fs.TimeFormatLen, false, p) || !BuildTime(p, time)) {
    failed = true;
    return 0;
  }
  return time;
}

TDateTime FractionOfText(const char* v, std::size_t len, bool& failed) {
  Extended number;
  if (!ReadFloat(v, len, number)) {
    failed = true;
    return 0;
  }
  return static_cast<TDateTime>(FractionOf(number));
}

// hhnnss followed by 0 to 3 fraction digits.
void UnpackTime(std::uint64_t packed, int digits, Pieces& p) {
  const int fraction = digits - 6;
  std::uint64_t scale = 1;
  for (int k = 0; k < fraction; ++k) scale *= 10;
  p.MSec = FractionToMSec(packed % scale, fraction);
  packed /= scale;
  p.Hour = packed / 10000;
  p.Minute = packed / 100 % 100;
  p.Second = packed % 100;
}

TDateTime TimeFromVaryingSize(const char* v, std::size_t len, bool& failed) {
  static constexpr const char* kEnders = "-./:\\";
  Pieces p;
  std::size_t i = 0;
  int hourLen = 0, minuteLen = 0, secondLen = 0, fractionLen = 0;
  std::uint64_t fraction = 0;
  bool ok = ReadGroup(v, len, i, kEnders, p.Hour, hourLen);
  SkipNonDigits(v, len, i);
  ok = ok && ReadGroup(v, len, i, kEnders, p.Minute, minuteLen);
  SkipNonDigits(v, len, i);
  ok = ok && ReadGroup(v, len, i, kEnders, p.Second, secondLen);
  SkipNonDigits(v, len, i);
  ok = ok && ReadGroup(v, len, i, kEnders, fraction, fractionLen);
  if (!ok) {
    failed = true;
    return 0;
  }
  if (minuteLen >= 3) return FractionOfText(v, len, failed);
  if (hourLen > 4) {
    if (hourLen < 6 || hourLen > 9) return FractionOfText(v, len, failed);
    UnpackTime(p.Hour, hourLen, p);
  } else {
    p.MSec = FractionToMSec(fraction, fractionLen);
  }
  TDateTime time;
  if (BuildTime(p, time)) return time;
  return FractionOfText(v, len, failed);
}

// ---------------------------------------------------------------------------
// Timestamps
// ---------------------------------------------------------------------------

bool TimeStampFromFormat(const char* v, std::size_t len, const TZFormatSettings& fs, TDateTime& result) {
  const std::size_t formatLen = fs.DateTimeFormatLen;
  if (formatLen == 0 || len + 4 <= formatLen) return false;
  Pieces p;
  if (!ReadByFormat(v, len, fs.DateTimeFormat, formatLen, true, p)) return false;
  bool failed;
  result = CheckFailAndEncode(p, failed);
  return !failed;
}

struct Group {
  std::uint64_t Value = 0;
  int Digits = 0;
};

bool IsStampSeparator(char c) {
  return c == ' ' || c == '-' || c == '.' || c == '/' || c == ':' || c == '\\';
}

// Number groups of the text between separators (runs of separators count
// once); any other character fails.
bool SplitGroups(const char* v, std::size_t len, std::vector<Group>& groups, char& afterFirst, int& dots) {
  std::size_t i = 0;
  afterFirst = 0;
  dots = 0;
  while (i < len) {
    Group g;
    while (i < len && IsDigit(v[i])) {
      if (g.Digits < kGroupDigits) g.Value = g.Value * 10 + static_cast<unsigned>(v[i] - '0');
      ++g.Digits;
      ++i;
    }
    if (i < len && !IsStampSeparator(v[i])) return false;
    if (groups.empty() && i < len) afterFirst = v[i];
    groups.push_back(g);
    if (i < len && v[i] == '.' && groups.size() <= 2) ++dots;
    while (i < len && IsStampSeparator(v[i])) ++i;
  }
  return true;
}

// Hour, minute, second and fraction from groups[from...].
void TimeFromGroups(const std::vector<Group>& g, std::size_t from, Pieces& p) {
  auto at = [&g, from](std::size_t k) { return from + k < g.size() ? g[from + k] : Group{}; };
  p.Hour = at(0).Value;
  p.Minute = at(1).Value;
  p.Second = at(2).Value;
  p.MSec = FractionToMSec(at(3).Value, at(3).Digits);
}

TDateTime TimeStampFromVaryingSize(const char* v, std::size_t len, bool& failed) {
  std::vector<Group> g;
  char afterFirst;
  int dots;
  if (!SplitGroups(v, len, g, afterFirst, dots) || g.empty()) {
    failed = true;
    return 0;
  }
  auto at = [&g](std::size_t k) { return k < g.size() ? g[k] : Group{}; };
  Pieces p;
  if (afterFirst == ':' && g[0].Digits < 3) {  // a time alone; midnight is a value too
    TimeFromGroups(g, 0, p);
    TDateTime time;
    failed = !BuildTime(p, time);
    return failed ? 0 : time;
  }
  if (g.size() >= 4 && g[3].Digits >= 3 && g[0].Digits <= 2 && g[1].Digits <= 2 && g[2].Digits <= 2) {
    // hh.nn.ss.fff
    p.Hour = g[0].Value;
    p.Minute = g[1].Value;
    p.Second = g[2].Value;
    p.MSec = FractionToMSec(g[3].Value, g[3].Digits);
    return CheckFailAndEncode(p, failed);
  }
  Extended number;
  if (at(1).Digits > 2 && dots == 1) {
    if (!ReadFloat(v, len, number)) {
      failed = true;
      return 0;
    }
    failed = false;
    return static_cast<TDateTime>(number);
  }
  const Group first = g[0];
  if (first.Digits > 4) {
    if (first.Digits >= 14 && first.Digits <= 17) {
      std::uint64_t packed = 0;
      for (std::size_t k = 0; k < len && IsDigit(v[k]); ++k)
        if (k < 14) packed = packed * 10 + static_cast<unsigned>(v[k] - '0');
      std::uint64_t fraction = 0;
      for (int k = 14; k < first.Digits; ++k) fraction = fraction * 10 + static_cast<unsigned>(v[k] - '0');
      p.Year = packed / 10000000000ull;
      p.Month = packed / 100000000 % 100;
      p.Day = packed / 1000000 % 100;
      UnpackTime(packed % 1000000, 6, p);
      p.MSec = FractionToMSec(fraction, first.Digits - 14);
    } else if (first.Digits == 8) {
      p.Year = first.Value / 10000;
      p.Month = first.Value / 100 % 100;
      p.Day = first.Value % 100;
      TimeFromGroups(g, 1, p);
    } else if (first.Digits == 6) {
      p.Year = first.Value / 10000;
      p.Month = first.Value / 100 % 100;
      p.Day = first.Value % 100;
      if (at(1).Digits > 5 && at(1).Digits <= 9)
        UnpackTime(at(1).Value, at(1).Digits, p);
      else
        TimeFromGroups(g, 1, p);
    } else {
      if (dots > 1 || !ReadFloat(v, len, number)) {
        failed = true;
        return 0;
      }
      failed = false;
      return static_cast<TDateTime>(number);
    }
    return CheckFailAndEncode(p, failed);
  }
  p.Year = first.Value;
  p.Month = at(1).Value;
  p.Day = at(2).Value;
  TimeFromGroups(g, 3, p);
  return CheckFailAndEncode(p, failed);
}

// The length of the text without the UTC offset that may follow its time
// ("-05", "+01", "+05:30", "-0330", "+05:30:15"): the offset is no part of
// the value, which reads as the server's local time (an offset read as
// more fraction digits would add 10 to 120 ms). A date alone keeps its
// "-dd", a negative time its sign.
std::size_t LengthWithoutUtcOffset(const char* v, std::size_t len) {
  std::size_t start = len;
  int digits = 0;
  while (start > 0 && (IsDigit(v[start - 1]) || v[start - 1] == ':')) {
    digits += IsDigit(v[start - 1]) ? 1 : 0;
    --start;
  }
  if (start < 2 || start == len || !IsDigit(v[start])) return len;
  const std::size_t sign = start - 1;
  if (v[sign] != '+' && v[sign] != '-') return len;
  if (digits != 2 && digits != 4 && digits != 6) return len;
  // A time ends right before the sign: a digit there and a ':' before it.
  if (!IsDigit(v[sign - 1]) || std::char_traits<char>::find(v, sign, ':') == nullptr) return len;
  return sign;
}

// The low byte of each UTF-16 unit; units above 0xFF become "?" so that they
// never read as digits or separators.
std::string Narrow(const char16_t* v, std::size_t len) {
  std::string text(len, '\0');
  for (std::size_t i = 0; i < len; ++i) text[i] = v[i] <= 0xFF ? static_cast<char>(v[i]) : '?';
  return text;
}

// ---------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------

enum class Kind { Date, Time, Stamp };

template <class C>
C* PutNumber(C* p, std::uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    p[i] = static_cast<C>('0' + value % 10);
    value /= 10;
  }
  return p + digits;
}

std::size_t RunLength(const UnicodeString& f, std::size_t i, char letter, std::size_t max) {
  std::size_t n = 0;
  while (i + n < f.size() && n < max && Upper(f[i + n]) == letter) ++n;
  return n;
}

template <class C>
std::size_t FormatCore(const Pieces& p, Kind kind, C* buf, const UnicodeString& format, bool quoted,
                       bool negative) {
  C* out = buf;
  if (quoted) *out++ = '\'';
  if (negative) *out++ = '-';
  const bool hasDate = kind != Kind::Time;
  const bool hasTime = kind != Kind::Date;
  std::size_t i = 0;
  while (i < format.size()) {
    const char f = Upper(format[i]);
    std::uint64_t value = 0;
    bool twoDigitLetter = true;
    if (hasDate && f == 'Y') {
      const auto year = static_cast<std::uint32_t>(p.Year);
      const std::size_t run = RunLength(format, i, 'Y', 4);
      int digits = 1;
      if (run >= 4 || year >= 1000)
        digits = 4;
      else if (run >= 3 || year >= 100)
        digits = 3;
      else if (run >= 2 || year >= 10)
        digits = 2;
      out = PutNumber(out, year, digits);
      i += std::min<std::size_t>(run, static_cast<std::size_t>(digits));
      continue;
    }
    if (hasTime && f == 'Z') {
      const auto ms = static_cast<std::uint32_t>(p.MSec);
      const std::size_t run = RunLength(format, i, 'Z', 3);
      int digits = 1;
      if (run >= 3 || ms >= 100)
        digits = 3;
      else if (run >= 2 || ms >= 10)
        digits = 2;
      out = PutNumber(out, ms, digits);
      i += std::min<std::size_t>(run, static_cast<std::size_t>(digits));
      continue;
    }
    if (hasDate && f == 'M')
      value = p.Month;
    else if (kind == Kind::Time && f == 'M')
      value = p.Minute;
    else if (hasDate && f == 'D')
      value = p.Day;
    else if (hasTime && f == 'H')
      value = p.Hour;
    else if (hasTime && f == 'N')
      value = p.Minute;
    else if (hasTime && f == 'S')
      value = p.Second;
    else
      twoDigitLetter = false;
    if (!twoDigitLetter) {
      *out++ = static_cast<C>(sizeof(C) == 1 ? static_cast<char16_t>(format[i] & 0xFF) : format[i]);
      ++i;
      continue;
    }
    const bool doubled = i + 1 < format.size() && Upper(format[i + 1]) == f;
    out = PutNumber(out, static_cast<std::uint32_t>(value), doubled || value >= 10 ? 2 : 1);
    i += doubled ? 2 : 1;
  }
  if (quoted) *out++ = '\'';
  return static_cast<std::size_t>(out - buf);
}

Pieces DecodePieces(TDateTime value) {
  int y, m, d, h, n, s, ms;
  DecodeDateTime(value, y, m, d, h, n, s, ms);
  Pieces p;
  p.Year = static_cast<std::uint64_t>(y);
  p.Month = static_cast<std::uint64_t>(m);
  p.Day = static_cast<std::uint64_t>(d);
  p.Hour = static_cast<std::uint64_t>(h);
  p.Minute = static_cast<std::uint64_t>(n);
  p.Second = static_cast<std::uint64_t>(s);
  p.MSec = static_cast<std::uint64_t>(ms);
  return p;
}

// Room for a format expanded (at most four characters per letter), quotes
// and sign.
std::size_t Room(const UnicodeString& format) {
  return 4 * format.size() + 3;
}

template <class Str>
Str FormatToString(TDateTime value, Kind kind, const UnicodeString& format, bool quoted, const Str& suffix) {
  using C = typename Str::value_type;
  Str result(Room(format) + suffix.size(), C(0));
  const std::size_t n = FormatCore(DecodePieces(value), kind, result.data(), format, quoted, false);
  result.resize(n);
  result += suffix;
  return result;
}

template <class C, class Str>
std::uint16_t FormatToBuffer(TDateTime value, C* buf, Kind kind, const UnicodeString& format, bool quoted,
                             const Str& suffix) {
  std::size_t n = FormatCore(DecodePieces(value), kind, buf, format, quoted, false);
  for (C c : suffix) buf[n++] = c;
  return static_cast<std::uint16_t>(n);
}

const UnicodeString& FormatOf(const TZFormatSettings& fs, Kind kind) {
  return kind == Kind::Date ? fs.DateFormat : kind == Kind::Time ? fs.TimeFormat : fs.DateTimeFormat;
}

}  // namespace

TDateTime RawSQLDateToDateTime(const char* Value, std::size_t ValLen, const TZFormatSettings& ZFormatSettings,
                               bool& Failed) {
  Failed = false;
  if (Value == nullptr || ValLen == 0) return 0;
  if (ZFormatSettings.DateFormatLen > 0) return DateFromFormat(Value, ValLen, ZFormatSettings, Failed);
  return DateFromUnknownSize(Value, ValLen, Failed);
}

TDateTime UnicodeSQLDateToDateTime(const char16_t* Value, std::size_t ValLen,
                                   const TZFormatSettings& ZFormatSettings, bool& Failed) {
  Failed = false;
  if (Value == nullptr || ValLen == 0) return 0;
  const std::string text = Narrow(Value, ValLen);
  return RawSQLDateToDateTime(text.data(), ValLen, ZFormatSettings, Failed);
}

TDateTime RawSQLTimeToDateTime(const char* Value, std::size_t ValLen, const TZFormatSettings& ZFormatSettings,
                               bool& Failed) {
  Failed = false;
  if (Value == nullptr || ValLen == 0) return 0;
  ValLen = LengthWithoutUtcOffset(Value, ValLen);
  if (ZFormatSettings.TimeFormatLen > 0) return TimeFromFormat(Value, ValLen, ZFormatSettings, Failed);
  return TimeFromVaryingSize(Value, ValLen, Failed);
}

TDateTime UnicodeSQLTimeToDateTime(const char16_t* Value, std::size_t ValLen,
                                   const TZFormatSettings& ZFormatSettings, bool& Failed) {
  Failed = false;
  if (Value == nullptr || ValLen == 0) return 0;
  const std::string text = Narrow(Value, ValLen);
  return RawSQLTimeToDateTime(text.data(), ValLen, ZFormatSettings, Failed);
}

namespace {

constexpr std::size_t kPlainStampLen = 19;  // "yyyy-mm-dd hh:nn:ss"

}  // namespace

// Both general readers take a plain stamp's pieces as they stand: the
// format reader when the format begins with the plain stamp's own layout,
// the varying-size reader when the format reader does not run.
bool ReadsPlainTimeStampAsIs(const TZFormatSettings& ZFormatSettings) {
  const TZFormatSettings& fs = ZFormatSettings;
  if (fs.DateTimeFormatLen == 0 || kPlainStampLen + 4 <= fs.DateTimeFormatLen) return true;
  static constexpr char kLayout[] = "YYYY-MM-DD HH:NN:SS";
  if (fs.DateTimeFormatLen < kPlainStampLen || fs.DateTimeFormat.size() < kPlainStampLen) return false;
  // The connections' own default, compared at once (this runs for every value).
  static constexpr char16_t kDefaultLayout[] = u"YYYY-MM-DD HH:NN:SS";
  if (std::memcmp(fs.DateTimeFormat.data(), kDefaultLayout, kPlainStampLen * sizeof(char16_t)) == 0) return true;
  for (std::size_t i = 0; i < kPlainStampLen; ++i)
    if (Upper(fs.DateTimeFormat[i]) != kLayout[i]) return false;
  return true;
}

namespace {

// The plain stamp is checked and read sixteen characters at a time, in two
// overlapping blocks (characters 0..15 and 3..18): each of the two-digit
// numbers starts at an even place of one of them. GCC's vector types keep
// this portable; on x86-64 they are SSE2 registers.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words8 = std::uint16_t __attribute__((vector_size(16)));
using Halves2 = std::uint64_t __attribute__((vector_size(16)));

static_assert(std::endian::native == std::endian::little);

Bytes16 Load16(const char* v) {
  Bytes16 b;
  std::memcpy(&b, v, sizeof b);
  return b;
}

// Each byte minus its lowest allowed value ('0' for a digit, the separator
// itself); Bad gets the bytes above their span (9 for a digit, 0 for a
// separator), which below their lowest value wrap to large numbers too.
Bytes16 Offsets(Bytes16 b, Bytes16 lowest, Bytes16 span, Bytes16& bad) {
  const Bytes16 offsets = b - lowest;
  bad |= offsets > span;
  return offsets;
}

// Lane i of the result is the two-digit number of bytes 2i and 2i + 1.
Words8 DigitPairs(Bytes16 digits) {
  const Words8 w = reinterpret_cast<Words8>(digits);
  return (w & 0xFF) * 10 + (w >> 8);
}

// The six numbers of a plain stamp (four and two digits: 32 bits hold them).
struct PlainStamp {
  std::uint32_t Year, Month, Day, Hour, Minute, Second;
};

Pieces PiecesOf(const PlainStamp& n) {
  Pieces p;
  p.Year = n.Year;
  p.Month = n.Month;
  p.Day = n.Day;
  p.Hour = n.Hour;
  p.Minute = n.Minute;
  p.Second = n.Second;
  return p;
}

// The digit pairs of the two blocks of "yyyy-mm-dd hh:nn:ss"; Bad holds
// every byte that is not the digit or the separator of its place.
struct PlainStampPairs {
  Words8 A, B;
  Bytes16 Bad = {};
};

// Inlined into both readers, so that the pairs stay in registers.
[[gnu::always_inline]] inline PlainStampPairs ReadPlainStampPairs(const char* v) {
  //                                  y    y    y    y    -    m    m    -    d    d         h    h    :    n    n
  static constexpr Bytes16 kLowestA = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', ' ', '0', '0', ':', '0', '0'};
  static constexpr Bytes16 kSpanA = {9, 9, 9, 9, 0, 9, 9, 0, 9, 9, 0, 9, 9, 0, 9, 9};
  //                                  y    -    m    m    -    d    d         h    h    :    n    n    :    s    s
  static constexpr Bytes16 kLowestB = {'0', '-', '0', '0', '-', '0', '0', ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
  static constexpr Bytes16 kSpanB = {9, 0, 9, 9, 0, 9, 9, 0, 9, 9, 0, 9, 9, 0, 9, 9};
  PlainStampPairs p;
  p.A = DigitPairs(Offsets(Load16(v), kLowestA, kSpanA, p.Bad));
  p.B = DigitPairs(Offsets(Load16(v + 3), kLowestB, kSpanB, p.Bad));
  return p;
}

// Adds to Bad a month out of 1..12, a day out of 1..31, an hour out of
// 0..23, a minute or second out of 0..59 (pairs that hold no number have no
// bound).
[[gnu::always_inline]] inline void CheckPairBounds(PlainStampPairs& p) {
  constexpr std::uint16_t kAny = 0xFFFF;
  //                                 yy  yy    -m    m-    dd  " h"  "h:"  nn
  static constexpr Words8 kLowestA = {0, 0, 0, 0, 1, 0, 0, 0};
  static constexpr Words8 kSpanA = {kAny, kAny, kAny, kAny, 30, kAny, kAny, 59};
  //                                 "y-" mm   "-d"  "d "  hh  ":n"  "n:"  ss
  static constexpr Words8 kLowestB = {0, 1, 0, 0, 0, 0, 0, 0};
  static constexpr Words8 kSpanB = {kAny, 11, kAny, kAny, 23, kAny, kAny, 59};
  p.Bad |= reinterpret_cast<Bytes16>((p.A - kLowestA) > kSpanA);
  p.Bad |= reinterpret_cast<Bytes16>((p.B - kLowestB) > kSpanB);
}

bool NoneSet(Bytes16 bad) {
  const Halves2 halves = reinterpret_cast<Halves2>(bad);
  return (halves[0] | halves[1]) == 0;
}

PlainStamp NumbersOf(const PlainStampPairs& p) {
  PlainStamp n;
  n.Year = p.A[0] * 100u + p.A[1];
  n.Month = p.B[1];
  n.Day = p.A[4];
  n.Hour = p.B[4];
  n.Minute = p.A[7];
  n.Second = p.B[7];
  return n;
}

// The numbers of "yyyy-mm-dd hh:nn:ss" exactly (every digit and separator
// in place), the text servers send for a time stamp without fraction.
bool ReadPlainStamp(const char* v, PlainStamp& n) {
  const PlainStampPairs p = ReadPlainStampPairs(v);
  if (!NoneSet(p.Bad)) return false;
  n = NumbersOf(p);
  return true;
}

// Days from the first of March to the first of month m (1..12):
// (153 * (months since March) + 2) / 5.
constexpr std::uint16_t kDaysSinceMarch[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};

// The day number of day d of month m of year y, day 0 being the first of
// March of year 0: counted in March-based years, which put the leap day last.
constexpr std::int64_t DaysFromCivilEpoch(std::uint32_t y, std::uint32_t m, std::uint32_t d) {
  if (m <= 2) --y;
  return y * 365 + y / 4 - y / 100 + y / 400 + kDaysSinceMarch[m] + d - 1;
}
// 1899-12-30, day 0 of TDateTime.
constexpr std::int64_t kDateTimeEpoch = DaysFromCivilEpoch(1899, 12, 30);
constexpr std::int64_t kMSecsPerDay = 86400000;

bool IsLeap(std::uint32_t y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// A plain stamp within the bounds of CheckPairBounds that names a real day
// (from year 1, a day its month has), encoded as CheckFailAndEncode encodes
// it (same day count, same millisecond fraction, same sum), without leaving
// this unit; false for any other pieces, which take that road.
[[gnu::always_inline]] inline bool EncodeValidPlainStamp(const PlainStamp& n, TDateTime& result) {
  static constexpr std::uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (n.Year < 1) return false;
  const std::uint32_t monthDays = kMonthDays[n.Month - 1] + (n.Month == 2 && IsLeap(n.Year));
  if (n.Day > monthDays) return false;
  const TDateTime date = static_cast<double>(DaysFromCivilEpoch(n.Year, n.Month, n.Day) - kDateTimeEpoch);
  const auto msec = static_cast<std::int32_t>(((n.Hour * 60 + n.Minute) * 60 + n.Second) * 1000);
  result = Combine(date, static_cast<double>(msec) / static_cast<double>(kMSecsPerDay));
  return true;
}

}  // namespace

bool TryReadPlainTimeStamp(const char* Value, std::size_t ValLen, TDateTime& Result) {
  if (ValLen != kPlainStampLen) return false;
  PlainStampPairs pairs = ReadPlainStampPairs(Value);
  CheckPairBounds(pairs);  // one test for the shape and the bounds
  return NoneSet(pairs.Bad) && EncodeValidPlainStamp(NumbersOf(pairs), Result);
}

TDateTime RawSQLTimeStampToDateTime(const char* Value, std::size_t ValLen,
                                    const TZFormatSettings& ZFormatSettings, bool& Failed) {
  Failed = false;
  if (Value == nullptr || ValLen == 0) return 0;
  // The usual text is read directly: the general readers below would take
  // the same pieces from it (it carries no UTC offset either), only slower.
  if (ValLen == kPlainStampLen && ReadsPlainTimeStampAsIs(ZFormatSettings)) {
    TDateTime result;
    if (TryReadPlainTimeStamp(Value, ValLen, result)) return result;
    // A plain stamp naming no real day or time fails as CheckFailAndEncode fails it.
    PlainStamp plain;
    if (ReadPlainStamp(Value, plain)) return CheckFailAndEncode(PiecesOf(plain), Failed);
  }
  ValLen = LengthWithoutUtcOffset(Value, ValLen);
  TDateTime result;
  if (TimeStampFromFormat(Value, ValLen, ZFormatSettings, result)) return result;
  return TimeStampFromVaryingSize(Value, ValLen, Failed);
}

TDateTime UnicodeSQLTimeStampToDateTime(const char16_t* Value, std::size_t ValLen,
                                        const TZFormatSettings& ZFormatSettings, bool& Failed) {
  Failed = false;
  if (Value == nullptr || ValLen == 0) return 0;
  const std::string text = Narrow(Value, ValLen);
  return RawSQLTimeStampToDateTime(text.data(), ValLen, ZFormatSettings, Failed);
}

TDateTime AnsiSQLDateToDateTime(const UnicodeString& Value) {
  if (Value.empty()) return 0;
  return AnsiSQLDateToDateTime(Value.data(), static_cast<std::int32_t>(Value.size()));
}

TDateTime AnsiSQLDateToDateTime(const char16_t* Value, std::int32_t Len) {
  if (Value == nullptr || Len <= 0) return 0;
  auto number = [Value](std::int32_t from, std::int32_t to) {
    return UnicodeToIntDef(Value + from, Value + to, 0);
  };
  TDateTime date = 0;
  bool hasDate = false;
  if (Len >= 10) {
    const int year = number(0, 4), month = number(5, 7), day = number(8, 10);
    hasDate = year != 0 && month != 0 && day != 0 && TryEncodeDate(year, month, day, date);
    if (!hasDate) date = 0;
  }
  if (hasDate && Len < 18) return date;
  const std::int32_t start = hasDate ? 11 : 0;
  if (Len - start < 8) return date;
  const int hour = number(start, start + 2), minute = number(start + 3, start + 5),
            second = number(start + 6, start + 8);
  std::uint64_t msec = 0;
  if (Len - start > 8 && Value[start + 8] == u'.') {
    const std::int32_t from = start + 9;
    const std::int32_t digits = std::min(Len - from, 3);
    msec = FractionToMSec(static_cast<std::uint64_t>(number(from, from + digits)), digits);
  }
  TDateTime time;
  if (!TryEncodeTime(hour, minute, second, static_cast<int>(msec), time)) return date;
  return Combine(date, time);
}

std::uint8_t DateTimeToRawSQLDate(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day, char* Buf,
                                  const UnicodeString& Format, bool Quoted, bool Negative) {
  Pieces p;
  p.Year = Year;
  p.Month = Month;
  p.Day = Day;
  return static_cast<std::uint8_t>(FormatCore(p, Kind::Date, Buf, Format, Quoted, Negative));
}

std::uint8_t DateTimeToUnicodeSQLDate(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day,
                                      char16_t* Buf, const UnicodeString& Format, bool Quoted,
                                      bool Negative) {
  Pieces p;
  p.Year = Year;
  p.Month = Month;
  p.Day = Day;
  return static_cast<std::uint8_t>(FormatCore(p, Kind::Date, Buf, Format, Quoted, Negative));
}

std::uint8_t DateTimeToRawSQLTime(std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
                                  std::uint16_t MSec, char* Buf, const UnicodeString& Format, bool Quoted) {
  Pieces p;
  p.Hour = Hour;
  p.Minute = Minute;
  p.Second = Second;
  p.MSec = MSec;
  return static_cast<std::uint8_t>(FormatCore(p, Kind::Time, Buf, Format, Quoted, false));
}

std::uint8_t DateTimeToUnicodeSQLTime(std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
                                      std::uint16_t MSec, char16_t* Buf, const UnicodeString& Format,
                                      bool Quoted) {
  Pieces p;
  p.Hour = Hour;
  p.Minute = Minute;
  p.Second = Second;
  p.MSec = MSec;
  return static_cast<std::uint8_t>(FormatCore(p, Kind::Time, Buf, Format, Quoted, false));
}

std::uint8_t DateTimeToRawSQLTimeStamp(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day,
                                       std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
                                       std::uint16_t MSec, char* Buf, const UnicodeString& Format,
                                       bool Quoted, bool Negative) {
  const Pieces p{Year, Month, Day, Hour, Minute, Second, MSec};
  return static_cast<std::uint8_t>(FormatCore(p, Kind::Stamp, Buf, Format, Quoted, Negative));
}

std::uint8_t DateTimeToUnicodeSQLTimeStamp(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day,
                                           std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
                                           std::uint16_t MSec, char16_t* Buf, const UnicodeString& Format,
                                           bool Quoted, bool Negative) {
  const Pieces p{Year, Month, Day, Hour, Minute, Second, MSec};
  return static_cast<std::uint8_t>(FormatCore(p, Kind::Stamp, Buf, Format, Quoted, Negative));
}

RawByteString DateTimeToRawSQLDate(TDateTime Value, const TZFormatSettings& ConFormatSettings, bool Quoted,
                                   const RawByteString& Suffix) {
  return FormatToString(Value, Kind::Date, FormatOf(ConFormatSettings, Kind::Date), Quoted, Suffix);
}
UnicodeString DateTimeToUnicodeSQLDate(TDateTime Value, const TZFormatSettings& ConFormatSettings,
                                       bool Quoted, const UnicodeString& Suffix) {
  return FormatToString(Value, Kind::Date, FormatOf(ConFormatSettings, Kind::Date), Quoted, Suffix);
}
RawByteString DateTimeToRawSQLTime(TDateTime Value, const TZFormatSettings& ConFormatSettings, bool Quoted,
                                   const RawByteString& Suffix) {
  return FormatToString(Value, Kind::Time, FormatOf(ConFormatSettings, Kind::Time), Quoted, Suffix);
}
UnicodeString DateTimeToUnicodeSQLTime(TDateTime Value, const TZFormatSettings& ConFormatSettings,
                                       bool Quoted, const UnicodeString& Suffix) {
  return FormatToString(Value, Kind::Time, FormatOf(ConFormatSettings, Kind::Time), Quoted, Suffix);
}
RawByteString DateTimeToRawSQLTimeStamp(TDateTime Value, const TZFormatSettings& ConFormatSettings,
                                        bool Quoted, const RawByteString& Suffix) {
  return FormatToString(Value, Kind::Stamp, FormatOf(ConFormatSettings, Kind::Stamp), Quoted, Suffix);
}
UnicodeString DateTimeToUnicodeSQLTimeStamp(TDateTime Value, const TZFormatSettings& ConFormatSettings,
                                            bool Quoted, const UnicodeString& Suffix) {
  return FormatToString(Value, Kind::Stamp, FormatOf(ConFormatSettings, Kind::Stamp), Quoted, Suffix);
}

std::uint16_t DateTimeToRawSQLDate(TDateTime Value, char* Buf, const TZFormatSettings& ConFormatSettings,
                                   bool Quoted, const RawByteString& Suffix) {
  return FormatToBuffer(Value, Buf, Kind::Date, FormatOf(ConFormatSettings, Kind::Date), Quoted, Suffix);
}
std::uint16_t DateTimeToUnicodeSQLDate(TDateTime Value, char16_t* Buf,
                                       const TZFormatSettings& ConFormatSettings, bool Quoted,
                                       const UnicodeString& Suffix) {
  return FormatToBuffer(Value, Buf, Kind::Date, FormatOf(ConFormatSettings, Kind::Date), Quoted, Suffix);
}
std::uint16_t DateTimeToRawSQLTime(TDateTime Value, char* Buf, const TZFormatSettings& ConFormatSettings,
                                   bool Quoted, const RawByteString& Suffix) {
  return FormatToBuffer(Value, Buf, Kind::Time, FormatOf(ConFormatSettings, Kind::Time), Quoted, Suffix);
}
std::uint16_t DateTimeToUnicodeSQLTime(TDateTime Value, char16_t* Buf,
                                       const TZFormatSettings& ConFormatSettings, bool Quoted,
                                       const UnicodeString& Suffix) {
  return FormatToBuffer(Value, Buf, Kind::Time, FormatOf(ConFormatSettings, Kind::Time), Quoted, Suffix);
}
std::uint16_t DateTimeToRawSQLTimeStamp(TDateTime Value, char* Buf, const TZFormatSettings& ConFormatSettings,
                                        bool Quoted, const RawByteString& Suffix) {
  return FormatToBuffer(Value, Buf, Kind::Stamp, FormatOf(ConFormatSettings, Kind::Stamp), Quoted, Suffix);
}
std::uint16_t DateTimeToUnicodeSQLTimeStamp(TDateTime Value, char16_t* Buf,
                                            const TZFormatSettings& ConFormatSettings, bool Quoted,
                                            const UnicodeString& Suffix) {
  return FormatToBuffer(Value, Buf, Kind::Stamp, FormatOf(ConFormatSettings, Kind::Stamp), Quoted, Suffix);
}

UnicodeString DateTimeToAnsiSQLDate(TDateTime Value, bool WithMMSec) {
  const Pieces p = DecodePieces(Value);
  const UnicodeString format = WithMMSec && p.MSec != 0 ? u"yyyy-mm-dd hh:nn:ss.zzz" : u"yyyy-mm-dd hh:nn:ss";
  char16_t buffer[32];
  const std::size_t n = FormatCore(p, Kind::Stamp, buffer, format, false, false);
  return UnicodeString(buffer, n);
}

}  // namespace tmx
