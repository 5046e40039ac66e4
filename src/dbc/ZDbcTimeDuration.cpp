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

}  // namespace tmx
