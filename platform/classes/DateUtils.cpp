/*
 * Converts between TDateTime values, calendar parts, text and Unix seconds. Decoding and
 * formatting go through SplitDateTime, which checks the range and rounds to a whole millisecond,
 * so date, time and weekday agree on the same moment. Formatting decodes a value once into a
 * DecodedValue, then DateTimeFormatter walks the format string and calls itself for formats nested
 * in the settings. Parsing runs a DateTimeScanner over the text through ScanWhole, which ends in
 * the same Try encoders that callers use. Before day 0 the time of day is subtracted from the day
 * number, a rule that the joining, encoding and parsing code must all keep.
 */
#include "platform/classes/DateUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/classes/Exception.h"

namespace tmx {

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr std::int64_t kUnixDateDelta = 25569;  // 1970-01-01 as a TDateTime
// Day numbers of 0001-01-01 and 9999-12-31.
constexpr std::int64_t kMinDay = -693593;
constexpr std::int64_t kMaxDay = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of its year.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. The adjustment for negative years makes the division
  // round down, which keeps yoe within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. The 153/5 factor reproduces the 31, 30, 31, 30, 31 pattern of month
  // lengths without a table.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves day 0 from 0000-03-01 to 1970-01-01. For 1970-01-01 itself: y is 1969, era 4, yoe
  // 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same eras and March-based years. Day 0 gives era 4, doe
// 135080, yoe 369, doy 306 and mp 10, hence 1970-01-01.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days gathered so far, so that dividing by 365 does not run
  // into the next year on the last days of a leap cycle.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the previous year, so they get one year back here;
  // month must already be set.
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// A TDateTime split into its calendar day number and the milliseconds of that
// day, rounded to the nearest millisecond. The integral part names the day;
// the fraction is the time whatever the sign.
struct DayAndTime {
  // Counted from 1899-12-30, negative before it. Unlike a raw TDateTime, day and msec together
  // increase steadily with time.
  std::int64_t day;
  // In the range 0..86399999, counted forward from midnight even when day is negative.
  std::int64_t msec;
};

DayAndTime SplitDateTime(TDateTime value) {
  // The finite test rejects NaN and infinities, which could not be cast to an integer. The limits
  // reach one day past the day numbers because the fraction points away from zero: 0001-01-01
  // 18:00 is -693593.75.
  if (!std::isfinite(value) || value < static_cast<double>(kMinDay - 1) ||
      value > static_cast<double>(kMaxDay + 1))
    throw EConvertError("Invalid date/time value");
  const double whole = std::trunc(value);
  std::int64_t day = static_cast<std::int64_t>(whole);
  // The absolute value makes the fraction count forward on both sides of day 0: -1.75 is day -1
  // with 64800000 ms, which is 18:00.
  std::int64_t msec = std::llround(std::fabs(value - whole) * static_cast<double>(kMSecsPerDay));
  // A fraction such as .999999999 times 86400000 rounds to a full day. Carrying it keeps msec
  // below one day, and adding to day is right for negative days too, because day numbers increase
  // with time.
  if (msec >= kMSecsPerDay) {  // rounded up to the following midnight
    msec -= kMSecsPerDay;
    ++day;
  }
  return {day, msec};
}

// The inverse of SplitDateTime.
TDateTime JoinDateTime(std::int64_t day, std::int64_t msec) {
  const double time = static_cast<double>(msec) / static_cast<double>(kMSecsPerDay);
  // Day -1 with 64800000 ms gives -1.75; adding instead would give -0.25, which reads back as
  // 06:00 on day 0.
  return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

// Division rounding towards minus infinity, where C++ rounds towards zero. It keeps moments before
// 1970 in the right second or day: FloorDiv(-1, 1000) is -1, not 0. The divisor must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Reads the clock once, so date and time come from the same instant even around midnight. A part
// not wanted is left at zero, so a time alone falls on day 0. The result is local time.
TDateTime FromSystemClock(bool withDate, bool withTime) {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(FloorDiv(ms, 1000));
  std::tm local{};
  // This form writes to the caller's own struct, not to a buffer shared between threads.
  localtime_r(&secs, &local);
  const std::int64_t day = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                         static_cast<unsigned>(local.tm_mday)) +
                           kUnixDateDelta;
  // tm_sec may be 60 in a leap second; it is held at 59 so that the time stays within the day. The
  // milliseconds come from the clock reading, since std::tm has none.
  const std::int64_t msec =
      ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000LL + (ms - secs * 1000LL);
  return JoinDateTime(withDate ? day : 0, withTime ? msec : 0);
}

// Writes a number with at least `digits` digits.
void AppendNumber(std::string& out, std::int64_t value, int digits) {
  // The sign is written separately below, so it does not count towards the width: -5 with two
  // digits gives "-05".
  std::string text = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  if (value < 0) out += '-';
  out += text;
}

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 text pass through
// unchanged.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, so `word` must already be in lower case. An empty word matches at any
// position, and text that ends too early does not match.
bool StartsWithNoCase(const std::string& s, size_t pos, const char* word) {
  for (size_t i = 0; word[i]; ++i)
    if (pos + i >= s.size() || Lower(s[pos + i]) != word[i]) return false;
  return true;
}

// The parts of one value, decoded once for a whole format.
struct DecodedValue {
  // dayOfWeek runs from 1 (Sunday) to 7 and month from 1, so both are reduced by one to index the
  // name arrays.
  int year, month, day, hour, min, sec, msec, dayOfWeek;
  // False exactly at midnight, in which case the "c" format leaves the time out.
  bool hasTime;
};

// Appends to a single output string while walking a format. It keeps references to the decoded
// value and the settings, so both must outlive it.
class DateTimeFormatter {
 public:
  DateTimeFormatter(const DecodedValue& v, const TFormatSettings& fs) : v_(v), fs_(fs) {}

  // May be entered again for formats taken from the settings. The depth limit of 2 stops settings
  // that refer to themselves, such as a short date format containing "ddddd", from recursing
  // without end. The clock mode and the last letter belong to each call, so a nested format
  // decides them for itself.
  void Format(const std::string& format, int depth = 0) {
    // Must be known before the walk starts, because in "hh:nn am/pm" the hour is written before
    // the marker is reached.
    const bool twelveHour = UsesTwelveHourClock(format);
    char lastLetter = 0;  // "m" right after an hour means minutes
    size_t i = 0;
    while (i < format.size()) {
      const char c = format[i];
      if (c == '\'' || c == '"') {
        const size_t end = format.find(c, i + 1);
        // Quoted text is copied without its quotes; when the closing quote is absent, the rest of
        // the format is taken as the literal.
        out_ += format.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        i = end == std::string::npos ? format.size() : end + 1;
        continue;
      }
      const char lc = Lower(c);
      const size_t count = RunLength(format, i);
      size_t used = 1;
      switch (lc) {
        case 'a':
          used = AppendAmPm(format, i);
          break;
        case 'c':
          AppendShortDateLongTime(depth);
          break;
        case 'd':
          // Longer runs are split: seven "d" are read as six, then one. The cap also decides how
          // far the walk moves on.
          used = std::min<size_t>(count, 6);
          AppendDay(used, depth);
          break;
        case 'm':
          used = std::min<size_t>(count, 4);
          // Separators do not change lastLetter, so "hh:mm" writes minutes, while in "hh:nn dd/mm"
          // the "d" comes in between and "mm" is the month.
          if (lastLetter == 'h')
            AppendNumber(out_, v_.min, used >= 2 ? 2 : 1);
          else
            AppendMonth(used);
          break;
        case 'y':
          used = count;
          // The whole run is consumed whatever its length: one or two letters give two digits,
          // three or more give at least four.
          AppendNumber(out_, count <= 2 ? v_.year % 100 : v_.year, count <= 2 ? 2 : 4);
          break;
        case 'h':
          used = std::min<size_t>(count, 2);
          AppendNumber(out_, twelveHour ? TwelveHour(v_.hour) : v_.hour, static_cast<int>(used));
          break;
        case 'n':
          used = std::min<size_t>(count, 2);
          AppendNumber(out_, v_.min, static_cast<int>(used));
          break;
        case 's':
          used = std::min<size_t>(count, 2);
          AppendNumber(out_, v_.sec, static_cast<int>(used));
          break;
        case 'z':
          used = std::min<size_t>(count, 3);
          // One or two letters write the milliseconds unpadded (7 as "7"); three pad them to
          // "007".
          AppendNumber(out_, v_.msec, used >= 3 ? 3 : 1);
          break;
        case 't':
          used = std::min<size_t>(count, 2);
          if (depth < 2) Format(used >= 2 ? fs_.LongTimeFormat : fs_.ShortTimeFormat, depth + 1);
          break;
        case '/':
          out_ += fs_.DateSeparator;
          break;
        case ':':
          out_ += fs_.TimeSeparator;
          break;
        default:
          out_ += c;
          break;
      }
      // Letters copied as literals count as well, but quoted text does not, since that branch
      // continues the loop before this point.
      if (lc >= 'a' && lc <= 'z') lastLetter = lc;
      i += used;
    }
  }

  const std::string& Result() const { return out_; }

 private:
  static size_t RunLength(const std::string& s, size_t pos) {
    size_t n = 1;
    while (pos + n < s.size() && Lower(s[pos + n]) == Lower(s[pos])) ++n;
    return n;
  }

  // Looks for an AM/PM marker outside quotes, following the same quoting rule as Format, so that a
  // marker inside a literal does not switch the hours to the twelve-hour clock.
  static bool UsesTwelveHourClock(const std::string& format) {
    bool quoted = false;
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
      const char c = format[i];
      if (quoted) {
        if (c == quote) quoted = false;
        continue;
      }
      if (c == '\'' || c == '"') {
        quoted = true;
        quote = c;
        continue;
      }
      if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
          StartsWithNoCase(format, i, "ampm"))
        return true;
    }
    return false;
  }

  static int TwelveHour(int hour) {
    const int h = hour % 12;
    // Midnight and noon both show as 12; 13 shows as 1.
    return h == 0 ? 12 : h;
  }

  // Handles "am/pm", "a/p" and "ampm" at `pos`; anything else starting with
  // "a" is a literal. Returns the characters consumed.
  size_t AppendAmPm(const std::string& format, size_t pos) {
    const bool pm = v_.hour >= 12;
    if (StartsWithNoCase(format, pos, "am/pm")) {
      // The case of the marker's first letter in the format decides the case of the output; "ampm"
      // takes the settings' strings as they are.
      const bool upper = format[pos] == 'A';
      out_ += pm ? (upper ? "PM" : "pm") : (upper ? "AM" : "am");
      return 5;
    }
    if (StartsWithNoCase(format, pos, "a/p")) {
      const bool upper = format[pos] == 'A';
      out_ += pm ? (upper ? 'P' : 'p') : (upper ? 'A' : 'a');
      return 3;
    }
    if (StartsWithNoCase(format, pos, "ampm")) {
      out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
      return 4;
    }
    out_ += format[pos];
    return 1;
  }

  void AppendShortDateLongTime(int depth) {
    if (depth >= 2) return;
    Format(fs_.ShortDateFormat, depth + 1);
    if (v_.hasTime) {
      out_ += ' ';
      Format(fs_.LongTimeFormat, depth + 1);
    }
  }

  void AppendDay(size_t count, int depth) {
    // One to four letters write the day itself as a number or a name; five and six insert the
    // settings' short or long date format.
    switch (count > 6 ? 6 : count) {
      case 1:
        AppendNumber(out_, v_.day, 1);
        break;
      case 2:
        AppendNumber(out_, v_.day, 2);
        break;
      case 3:
        out_ += fs_.ShortDayNames[v_.dayOfWeek - 1];
        break;
      case 4:
        out_ += fs_.LongDayNames[v_.dayOfWeek - 1];
        break;
      case 5:
        if (depth < 2) Format(fs_.ShortDateFormat, depth + 1);
        break;
      default:
        if (depth < 2) Format(fs_.LongDateFormat, depth + 1);
        break;
    }
  }

  void AppendMonth(size_t count) {
    switch (count > 4 ? 4 : count) {
      case 1:
        AppendNumber(out_, v_.month, 1);
        break;
      case 2:
        AppendNumber(out_, v_.month, 2);
        break;
      case 3:
        out_ += fs_.ShortMonthNames[v_.month - 1];
        break;
      default:
        out_ += fs_.LongMonthNames[v_.month - 1];
        break;
    }
  }

  const DecodedValue& v_;
  const TFormatSettings& fs_;
  std::string out_;
};

// The month and day names and the AM/PM strings are not set here; they keep the Portuguese names
// and the defaults that TFormatSettings gives its own members.
TFormatSettings MakeBrazilianSettings() {
  TFormatSettings fs;
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.LongDateFormat = "dddd, d 'de' mmmm 'de' yyyy";
  fs.ShortTimeFormat = "hh:nn";
  fs.LongTimeFormat = "hh:nn:ss";
  return fs;
}

TFormatSettings MakeInvariantSettings() {
  TFormatSettings fs;
  fs.DateSeparator = '-';
  fs.TimeSeparator = ':';
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  // The "/" stands for DateSeparator, so this prints as 2024-08-27. Its leading "y" also makes the
  // parser expect year, month, day.
  fs.ShortDateFormat = "yyyy/mm/dd";
  fs.LongDateFormat = "dddd, mmmm d, yyyy";
  fs.ShortTimeFormat = "hh:nn";
  fs.LongTimeFormat = "hh:nn:ss";
  fs.TimeAMString = "AM";
  fs.TimePMString = "PM";
  const char* shortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* longMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
  const char* shortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* longDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // The names must be replaced one by one, because a new TFormatSettings starts out with
  // Portuguese ones.
  for (int i = 0; i < 12; ++i) {
    fs.ShortMonthNames[i] = shortMonths[i];
    fs.LongMonthNames[i] = longMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    fs.ShortDayNames[i] = shortDays[i];
    fs.LongDayNames[i] = longDays[i];
  }
  return fs;
}

}  // namespace

const TFormatSettings& TFormatSettings::Default() {
  // Built on the first call, which C++ makes safe between threads, then shared; the reference
  // stays valid until the program's static objects are destroyed.
  static const TFormatSettings settings = MakeBrazilianSettings();
  return settings;
}

const TFormatSettings& TFormatSettings::Invariant() {
  static const TFormatSettings settings = MakeInvariantSettings();
  return settings;
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Answering 0 keeps the index inside the table and means that no day is valid in such a month.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Leaves `out` untouched on failure. 2024-08-27 becomes 45531, a whole number that stands for
// midnight.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                            kUnixDateDelta);
  return true;
}

// Gives the fraction of a day, below 1: 18:00 is 64800000 / 86400000 = 0.75. Second 60 and hour 24
// are refused, and `out` is then left untouched.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  const std::int64_t total = ((hour * 60LL + min) * 60 + sec) * 1000 + msec;
  out = static_cast<double>(total) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, min, sec, msec, result)) throw EConvertError("Invalid argument to time encode");
  return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  const TDateTime date = EncodeDate(year, month, day);
  const TDateTime time = EncodeTime(hour, min, sec, msec);
  // 1899-12-29 18:00 is -1 - 0.75 = -1.75; a plain sum would give a different moment.
  return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const DayAndTime dt = SplitDateTime(value);
  CivilFromDays(dt.day - kUnixDateDelta, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  const std::int64_t ms = SplitDateTime(value).msec;
  msec = static_cast<int>(ms % 1000);
  sec = static_cast<int>(ms / 1000 % 60);
  min = static_cast<int>(ms / 60000 % 60);
  // Needs no reduction modulo 24, since SplitDateTime keeps the milliseconds below one day.
  hour = static_cast<int>(ms / 3600000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  // Both calls split the same value, so when rounding reaches midnight the date moves on and the
  // time becomes zero together.
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value) {
  // Day 0 (1899-12-30) was a Saturday.
  const std::int64_t m = ((SplitDateTime(value).day % 7) + 7) % 7;
  // The remainder is made non-negative first, so earlier dates work too: day 1 gives 1 (Sunday),
  // day 0 gives 7 (Saturday) and day -1 gives 6 (Friday).
  return m == 0 ? 7 : static_cast<int>(m);
}

TDateTime Now() {
  return FromSystemClock(true, true);
}
TDateTime Date() {
  return FromSystemClock(true, false);
}
TDateTime Time() {
  return FromSystemClock(false, true);
}

// An empty format acts as "c". Raises EConvertError when the value is not finite or is out of
// range.
std::string FormatDateTime(const std::string& format, TDateTime value, const TFormatSettings& settings) {
  DecodedValue v{};
  DecodeDateTime(value, v.year, v.month, v.day, v.hour, v.min, v.sec, v.msec);
  v.dayOfWeek = DayOfWeek(value);
  v.hasTime = v.hour != 0 || v.min != 0 || v.sec != 0 || v.msec != 0;
  DateTimeFormatter formatter(v, settings);
  formatter.Format(format.empty() ? std::string("c") : format);
  return formatter.Result();
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("tt", value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}

// ---- Parsing ----------------------------------------------------------------

namespace {

// A cursor over text it does not own, so the string must outlive it. Copying the scanner saves the
// position, which ScanWhole uses to try a date and fall back.
class DateTimeScanner {
 public:
  explicit DateTimeScanner(const std::string& text) : s_(&text) {}

  void SkipBlanks() {
    while (pos_ < s_->size() && ((*s_)[pos_] == ' ' || (*s_)[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() const { return pos_ >= s_->size(); }
  bool Char(char c) {
    if (pos_ < s_->size() && (*s_)[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Up to 9 digits; `digits` tells how many were read.
  bool Number(int& value, int& digits) {
    value = 0;
    digits = 0;
    while (pos_ < s_->size() && (*s_)[pos_] >= '0' && (*s_)[pos_] <= '9') {
      // Nine digits fit in an int; a tenth makes the read fail instead of overflowing. The
      // position has then already moved.
      if (digits == 9) return false;
      value = value * 10 + ((*s_)[pos_++] - '0');
      ++digits;
    }
    return digits > 0;
  }
  bool Word(const std::string& word) {
    // An empty word is refused because StartsWithNoCase would match it anywhere, so an empty AM
    // string in the settings would turn every time into a morning one.
    if (word.empty() || !StartsWithNoCase(*s_, pos_, AsciiLower(word).c_str())) return false;
    pos_ += word.size();
    return true;
  }

 private:
  static std::string AsciiLower(const std::string& w) {
    std::string r(w);
    for (char& c : r) c = Lower(c);
    return r;
  }
  // A pointer rather than a reference, so that scanners can be assigned to each other.
  const std::string* s_;
  size_t pos_ = 0;
};

enum class DateOrder { DMY, MDY, YMD };

// The first y, m or d in the format decides: "dd/mm/yyyy" gives DMY. With none of them, DMY is
// used.
DateOrder OrderOf(const std::string& format) {
  for (char c : format) {
    switch (Lower(c)) {
      case 'y':
        return DateOrder::YMD;
      case 'm':
        return DateOrder::MDY;
      case 'd':
        return DateOrder::DMY;
      default:
        break;
    }
  }
  return DateOrder::DMY;
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

// Two-digit years fall within 50 years of the current year.
int ExpandYear(int year, int digits) {
  // The number of digits typed counts, not the value: "24" is expanded, while "0024" stays year
  // 24.
  if (digits > 2) return year;
  const int current = CurrentYear();
  year += current / 100 * 100;
  // Starts from the current century and shifts by at most one. If the current year is 2024, 74
  // gives 2074, while 75 gives 2075, which is over the limit and becomes 1975.
  if (year < current - 50) year += 100;
  if (year > current + 50) year -= 100;
  return year;
}

// Needs two or three numbers joined by the date separator, and fails on a separator with no number
// after it. On failure the scanner may have moved, so a caller that wants to go on must pass a
// copy.
bool ScanDate(DateTimeScanner& in, const TFormatSettings& fs, TDateTime& out) {
  int n[3], digits[3];
  int count = 0;
  if (!in.Number(n[0], digits[0])) return false;
  count = 1;
  while (count < 3 && in.Char(fs.DateSeparator)) {
    if (!in.Number(n[count], digits[count])) return false;
    ++count;
  }
  if (count < 2) return false;
  int year, month, day;
  const DateOrder order = OrderOf(fs.ShortDateFormat);
  // Without a year, both MDY and YMD read month then day. 29 February is then valid only if the
  // current year is a leap year.
  if (count == 2) {
    year = CurrentYear();
    day = order == DateOrder::DMY ? n[0] : n[1];
    month = order == DateOrder::DMY ? n[1] : n[0];
  } else if (order == DateOrder::YMD) {
    year = ExpandYear(n[0], digits[0]);
    month = n[1];
    day = n[2];
  } else {
    year = ExpandYear(n[2], digits[2]);
    month = order == DateOrder::MDY ? n[0] : n[1];
    day = order == DateOrder::MDY ? n[1] : n[0];
  }
  return TryEncodeDate(year, month, day, out);
}

// Hour and minute are required; seconds, fraction and AM/PM are optional. Ranges are left to
// TryEncodeTime, except that an hour with AM/PM must be within 1..12.
bool ScanTime(DateTimeScanner& in, const TFormatSettings& fs, TDateTime& out) {
  int hour, min = 0, sec = 0, msec = 0, digits;
  if (!in.Number(hour, digits)) return false;
  if (!in.Char(fs.TimeSeparator) || !in.Number(min, digits)) return false;
  if (in.Char(fs.TimeSeparator)) {
    if (!in.Number(sec, digits)) return false;
    // A point is accepted whatever the settings say, besides their own decimal separator.
    if (in.Char('.') || (fs.DecimalSeparator != '.' && in.Char(fs.DecimalSeparator))) {
      int fraction;
      if (!in.Number(fraction, digits)) return false;
      // A fraction of a second: ".12" is 120 ms; digits past the third are dropped.
      while (digits > 3) {
        // ".1239" is read as 1239 with four digits and becomes 123 ms; it is cut, not rounded.
        fraction /= 10;
        --digits;
      }
      while (digits < 3) {
        fraction *= 10;
        ++digits;
      }
      msec = fraction;
    }
  }
  in.SkipBlanks();
  if (in.Word(fs.TimeAMString) || in.Word("am")) {
    if (hour < 1 || hour > 12) return false;
    // 12 AM is midnight, hour 0; 12 PM stays 12, and the other PM hours gain 12.
    if (hour == 12) hour = 0;
  } else if (in.Word(fs.TimePMString) || in.Word("pm")) {
    if (hour < 1 || hour > 12) return false;
    if (hour < 12) hour += 12;
  }
  return TryEncodeTime(hour, min, sec, msec, out);
}

// Shared by the three Try parsers. With both parts wanted, a date alone, a time alone or a date
// followed by a time is accepted; blank text and anything left over are refused. `out` is written
// only on success.
bool ScanWhole(const std::string& text, const TFormatSettings& fs, bool wantDate, bool wantTime,
               TDateTime& out) {
  DateTimeScanner in(text);
  in.SkipBlanks();
  TDateTime date = 0, time = 0;
  bool haveDate = false;
  if (wantDate) {
    // The date is tried on a copy, so for "10:30" the failed attempt consumes nothing and the text
    // is read again as a time.
    DateTimeScanner probe = in;
    if (ScanDate(probe, fs, date)) {
      in = probe;
      haveDate = true;
    } else if (!wantTime) {
      return false;
    }
  }
  in.SkipBlanks();
  if (wantTime && !in.AtEnd()) {
    if (!ScanTime(in, fs, time)) return false;
  } else if (!haveDate) {
    return false;
  }
  in.SkipBlanks();
  if (!in.AtEnd()) return false;
  // Follows the sign rule of EncodeDateTime; a time alone has date 0 and so is simply its
  // fraction.
  out = date < 0 ? date - time : date + time;
  return true;
}

}  // namespace

bool TryStrToDate(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  return ScanWhole(text, settings, true, false, out);
}

bool TryStrToTime(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  return ScanWhole(text, settings, false, true, out);
}

bool TryStrToDateTime(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  return ScanWhole(text, settings, true, true, out);
}

TDateTime StrToDate(const std::string& text, const TFormatSettings& settings) {
  TDateTime result;
  if (!TryStrToDate(text, result, settings)) throw EConvertError("'" + text + "' is not a valid date");
  return result;
}

TDateTime StrToTime(const std::string& text, const TFormatSettings& settings) {
  TDateTime result;
  if (!TryStrToTime(text, result, settings)) throw EConvertError("'" + text + "' is not a valid time");
  return result;
}

TDateTime StrToDateTime(const std::string& text, const TFormatSettings& settings) {
  TDateTime result;
  if (!TryStrToDateTime(text, result, settings))
    throw EConvertError("'" + text + "' is not a valid date and time");
  return result;
}

// Rounding down makes second -1 the last second of 1969-12-31 (day -1, second 86399). No time zone
// is applied, so the result is UTC, whereas Now, Date and Time give local time.
TDateTime UnixToDateTime(std::int64_t seconds) {
  const std::int64_t day = FloorDiv(seconds, 86400) + kUnixDateDelta;
  const std::int64_t secOfDay = seconds - FloorDiv(seconds, 86400) * 86400;
  return JoinDateTime(day, secOfDay * 1000);
}

std::int64_t DateTimeToUnix(TDateTime value) {
  const DayAndTime dt = SplitDateTime(value);
  const std::int64_t ms = (dt.day - kUnixDateDelta) * kMSecsPerDay + dt.msec;
  // Adding 500 before rounding down gives the nearest second, with halves going up, on both sides
  // of 1970: 1500 ms gives 2 and -1500 ms gives -1.
  return FloorDiv(ms + 500, 1000);
}

}  // namespace tmx
