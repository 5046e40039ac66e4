// The value of a time column is a duration in days: a time of day lies in
// [0, 1), and a server whose TIME counts past a day or below zero (MariaDB's
// -838:59:59 to 838:59:59, PostgreSQL's 24:00:00) gives any signed number of
// days, kept as it is. A date-time format writes a time of day only; these
// write every duration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/classes/Types.h"
#include "src/core/ZEncoding.h"

namespace tmx {

// True for a value in [0, 1): a time of day.
bool IsTimeOfDay(TDateTime Value);

// The time of day of a date-time (whose negative values subtract the time:
// -1.25 is 06:00 of the day before the calendar's first).
TDateTime TimeOfDay(TDateTime Stamp);

// The value a time column or parameter takes: a duration a server's TIME
// can hold (below 35 days: MariaDB's longest is 838:59:59) stays as it is;
// anything longer is a date-time, whose time of day is meant (a moment set
// as a time, as the chatbot logs the hour of an answer).
TDateTime TimeColumnValue(TDateTime Value);

// A duration taken apart, rounded to whole milliseconds as a whole (the
// fraction of a day of 838:59:59 is no exact double: taken apart by itself
// it gave 838:59:58.999).
struct TZDurationParts {
  bool Negative;
  std::int64_t Hours;
  int Minutes, Seconds, MSecs;
};
TZDurationParts DurationPartsOf(TDateTime Value);

// Reads "[-]h:nn:ss[.f]" (hours of one to four digits, a fraction cut to
// milliseconds) as a signed number of days; false for other text.
bool DurationTextToDays(std::string_view Text, TDateTime& Result);

// "[-]hh:nn:ss", with ".zzz" when the milliseconds are not 0; the hours
// count the days ("100:00:00", "-00:00:01", "24:00:00").
std::string DurationText(TDateTime Value);

// The text of a time column's value: a time of day in the format, any other
// duration as DurationText (quoted when Quoted).
RawByteString TimeColumnToRawSQLTime(TDateTime Value, const TZFormatSettings& Format, bool Quoted);
UnicodeString TimeColumnToUnicodeSQLTime(TDateTime Value, const TZFormatSettings& Format, bool Quoted);

}  // namespace tmx
