/*
 * Converts time column values, held as days, to SQL text and parses duration text back into days.
 * On the way out, a value first passes through TimeColumnValue. It then goes to the format-driven
 * routines if it lies within one day, or else to DurationText, which ignores the format settings.
 * DurationPartsOf does the splitting for DurationText, and DurationTextToDays goes the other way
 * with ReadDigits. No state is kept between calls.
 */
#include "src/dbc/ZDbcTimeDuration.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "src/core/ZDateTimeText.h"

namespace tmx {

namespace {

constexpr double MSecsPerDay = 86400000.0;

std::string Quote(const std::string& Text, bool Quoted) {
  return Quoted ? "'" + Text + "'" : Text;
}

// Stops after MaxDigits and leaves P at the next character, so a surplus digit fails the caller's
// separator check: in "12345:00:00" the hours read 1234 and the 5 stands where ':' must be. P
// moves even when the result is false.
bool ReadDigits(const char*& P, const char* End, int MinDigits, int MaxDigits, long long& Value) {
  int Count = 0;
  Value = 0;
  while (P < End && *P >= '0' && *P <= '9' && Count < MaxDigits) {
    Value = Value * 10 + (*P++ - '0');
    ++Count;
  }
  return Count >= MinDigits;
}

}  // namespace

bool IsTimeOfDay(TDateTime Value) {
  return Value >= 0 && Value < 1;
}

TDateTime TimeOfDay(TDateTime Stamp) {
  return std::fabs(Stamp - std::trunc(Stamp));
}

TDateTime TimeColumnValue(TDateTime Value) {
  constexpr double LongestDurationDays = 35;
  return std::fabs(Value) < LongestDurationDays ? Value : TimeOfDay(Value);
}

TZDurationParts DurationPartsOf(TDateTime Value) {
  const auto MSecs = static_cast<std::int64_t>(std::llround(std::fabs(Value) * MSecsPerDay));
  // The sign is dropped when the value rounds to 0 ms, so a tiny negative value prints as
  // "00:00:00" without a minus.
  return TZDurationParts{Value < 0 && MSecs != 0, MSecs / 3600000, static_cast<int>(MSecs / 60000 % 60),
                         static_cast<int>(MSecs / 1000 % 60), static_cast<int>(MSecs % 1000)};
}

std::string DurationText(TDateTime Value) {
  const TZDurationParts D = DurationPartsOf(Value);
  char Buf[48];
  int N = std::snprintf(Buf, sizeof Buf, "%s%02lld:%02d:%02d", D.Negative ? "-" : "",
                        static_cast<long long>(D.Hours), D.Minutes, D.Seconds);
  if (D.MSecs != 0) N += std::snprintf(Buf + N, sizeof Buf - static_cast<std::size_t>(N), ".%03d", D.MSecs);
  return std::string(Buf, static_cast<std::size_t>(N));
}

RawByteString TimeColumnToRawSQLTime(TDateTime Value, const TZFormatSettings& Format, bool Quoted) {
  // The reduction must come before the range test: 45000.25 becomes 0.25 and takes the format,
  // while 1.0 stays and prints as "24:00:00".
  Value = TimeColumnValue(Value);
  if (IsTimeOfDay(Value)) return DateTimeToRawSQLTime(Value, Format, Quoted);
  return Quote(DurationText(Value), Quoted);
}

UnicodeString TimeColumnToUnicodeSQLTime(TDateTime Value, const TZFormatSettings& Format, bool Quoted) {
  Value = TimeColumnValue(Value);
  if (IsTimeOfDay(Value)) return DateTimeToUnicodeSQLTime(Value, Format, Quoted);
  const std::string Text = Quote(DurationText(Value), Quoted);
  return UnicodeString(Text.begin(), Text.end());
}

bool DurationTextToDays(std::string_view Text, TDateTime& Result) {
  const char* P = Text.data();
  const char* End = P + Text.size();
  const bool Negative = P < End && *P == '-';
  if (Negative) ++P;
  long long Hours = 0, Minutes = 0, Seconds = 0;
  if (!ReadDigits(P, End, 1, 4, Hours) || P == End || *P++ != ':') return false;
  if (!ReadDigits(P, End, 2, 2, Minutes) || P == End || *P++ != ':') return false;
  if (!ReadDigits(P, End, 2, 2, Seconds)) return false;
  // Whole milliseconds, as the platform's time values carry them; further
  // digits are cut (838:59:59.999999 stays within the TIME range).
  long long Millis = 0;
  if (P < End && *P == '.') {
    ++P;
    int Digits = 0;
    while (P < End && *P >= '0' && *P <= '9') {
      // Digits counts past three although only three are used, so the padding below works for
      // short fractions alone: ".5" gives 5, then 500, and ".1239" gives 123.
      if (Digits++ < 3) Millis = Millis * 10 + (*P - '0');
      ++P;
    }
    for (; Digits < 3; ++Digits) Millis *= 10;
  }
  // Trailing text is refused here, and Result is written only after this last check, so a failed
  // call leaves it unchanged.
  if (P != End || Minutes > 59 || Seconds > 59) return false;
  // One division of the whole milliseconds (exact in a double): the value
  // the same time of day has when a program encodes it, or a driver reads
  // it from parts. A sum of the parts' fractions may miss it by a bit.
  const TDateTime Days = static_cast<double>(((Hours * 60 + Minutes) * 60 + Seconds) * 1000 + Millis) / MSecsPerDay;
  Result = Negative ? -Days : Days;
  return true;
}

}  // namespace tmx
