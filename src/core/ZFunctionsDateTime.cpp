/*
 * Implements the date and time functions of expressions on top of a signed count of whole
 * milliseconds. A date-time is first turned into that linear count, where shifting, comparing and
 * splitting are plain integer arithmetic, and is converted back at the end. This detour matters
 * for dates before day 0, whose time fraction is stored with the sign of the day number. The
 * functions that extract a component share one decoded record of parts, from which small accessors
 * compute their value. Values outside the supported range raise a conversion error.
 */
#include "src/core/ZFunctionsDateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/classes/DateUtils.h"

namespace tmx {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// The day numbers around 0001-01-01 and 9999-12-31 that date-times may hold.
constexpr double kFirstDay = -693594;
constexpr double kLastDay = 2958466;

// A date-time outside the calendar, or a shift that leaves it, is refused
// instead of overflowing the millisecond arithmetic.
[[noreturn]] void RaiseInvalidDateTime() {
  throw EConvertError("Invalid date/time value");
}

std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) RaiseInvalidDateTime();
  return r;
}

std::int64_t CheckedMul(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) RaiseInvalidDateTime();
  return r;
}

// Integer division in C++ rounds toward zero, which would put times before day 0 on the wrong day.
// For -21600000 ms and a day of 86400000 ms the quotient 0 is lowered to -1, leaving a time of day
// of 18 hours.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A day count on a straight line (days plus the time of day) as a date-time,
// whose negative values subtract the time fraction from the day number.
TDateTime FromLinear(double x) {
  // The floor keeps the time part in 0 to 1 also below zero. For x = -1.25 the day is -2 and the
  // time 0.75, giving -2.75: day -2 at 18:00. For x = 2.25 the result equals the input.
  const double day = std::floor(x);
  const double time = x - day;
  return day >= 0 ? day + time : day - time;
}

// Inverse of DateTimeToMilliseconds. The range is tested on the floored day, before the conversion
// to floating point.
TDateTime FromMilliseconds(std::int64_t ms) {
  const std::int64_t day = FloorDiv(ms, kMsPerDay);
  if (day < kFirstDay || day > kLastDay) RaiseInvalidDateTime();
  return FromLinear(static_cast<double>(day) + static_cast<double>(ms - day * kMsPerDay) / kMsPerDay);
}

// Shifts by calendar months, keeping the time of day and shortening the day where the target month
// is too short. Months are counted from year 0, so 31 January 2023 plus 1 gives 24276 + 1 = 24277,
// which is year 2023 with remainder 1, February, and the day becomes min(31, 28) = 28.
TDateTime IncMonth(TDateTime value, std::int64_t months) {
  const std::int64_t ms = DateTimeToMilliseconds(value);
  const std::int64_t day = FloorDiv(ms, kMsPerDay);
  int y, m, d;
  DecodeDate(static_cast<TDateTime>(day), y, m, d);
  const std::int64_t total = CheckedAdd(static_cast<std::int64_t>(y) * 12 + (m - 1), months);
  // Floor division keeps the remainder in 0 to 11 for negative totals too, so newMonth stays in 1
  // to 12.
  const std::int64_t year = FloorDiv(total, 12);
  if (year < 1 || year > 9999) RaiseInvalidDateTime();
  const int newYear = static_cast<int>(year);
  const int newMonth = static_cast<int>(total - year * 12) + 1;
  const int newDay = std::min(d, DaysInMonth(newYear, newMonth));
  const auto newDayNumber = static_cast<std::int64_t>(EncodeDate(newYear, newMonth, newDay));
  // The second term is the original time of day, from 0 to 86399999 ms, because day was floored.
  return FromMilliseconds(newDayNumber * kMsPerDay + (ms - day * kMsPerDay));
}

TZVariant DateTimeResult(const IZVariantManager& manager, TDateTime value) {
  TZVariant result;
  manager.SetAsDateTime(result, value);
  return result;
}

}  // namespace

// Undoes the sign rule of stored date-times: the integer part is the day and the absolute fraction
// is always added. For -2.75 that is -172800000 + 64800000 = -108000000 ms, or -1.25 days on the
// straight line.
std::int64_t DateTimeToMilliseconds(TDateTime Value) {
  // The finite test comes first because a NaN would pass both comparisons. Each limit lies one day
  // beyond the calendar, so a time of day on the first or last date is still accepted: 18:00 on
  // 0001-01-01 is stored as -693593.75.
  if (!std::isfinite(Value) || Value < kFirstDay || Value > kLastDay) RaiseInvalidDateTime();
  const double day = std::trunc(Value);
  return static_cast<std::int64_t>(day) * kMsPerDay +
         static_cast<std::int64_t>(std::llround(std::fabs(Value - day) * kMsPerDay));
}

// Splits a date-time into calendar, clock and week fields. Both the day and the time come from the
// rounded millisecond count, so a fraction that rounds up to a full day moves to midnight of the
// next date instead of producing hour 24.
TZDateParts DecodeDateParts(TDateTime Value) {
  TZDateParts p;
  const std::int64_t ms = DateTimeToMilliseconds(Value);
  const std::int64_t day = FloorDiv(ms, kMsPerDay);
  std::int64_t msOfDay = ms - day * kMsPerDay;
  DecodeDate(static_cast<TDateTime>(day), p.Year, p.Month, p.Day);
  p.MSec = static_cast<int>(msOfDay % 1000);
  msOfDay /= 1000;
  p.Second = static_cast<int>(msOfDay % 60);
  msOfDay /= 60;
  p.Minute = static_cast<int>(msOfDay % 60);
  p.Hour = static_cast<int>(msOfDay / 60);
  p.DayOfYear = static_cast<int>(day - static_cast<std::int64_t>(EncodeDate(p.Year, 1, 1))) + 1;
  // Monday is 1 and Sunday 7. Day 0 gives 5 + 1 = 6; the extra + 7 and second modulo repair
  // negative remainders, so day -6 gives -1, then 6, then 7, a Sunday.
  p.DayOfWeek = static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;  // day 0 was a Saturday
  // The Thursday of the (Monday to Sunday) week decides its year and month.
  const std::int64_t thursday = day - (p.DayOfWeek - 1) + 3;
  int ty, tm, td;
  DecodeDate(static_cast<TDateTime>(thursday), ty, tm, td);
  // Week numbers can belong to a neighbouring year or month. Friday 2021-01-01 has its Thursday on
  // 2020-12-31, 365 days after 1 January 2020, so the week of the year is 365 / 7 + 1 = 53 and the
  // week of the month is 30 / 7 + 1 = 5.
  p.WeekOfYear = static_cast<int>((thursday - static_cast<std::int64_t>(EncodeDate(ty, 1, 1))) / 7) + 1;
  p.WeekOfMonth = (td - 1) / 7 + 1;
  return p;
}

// Applies the shifts one after another, from years down to days, and the order affects the result
// because every month step may shorten the day. 29 February 2024 plus one year and one month goes
// through 28 February 2025 to 28 March, whereas 13 months in one step would give 29 March. Steps
// of zero are skipped, so a call with four zeros returns the date as it came, without a range
// check.
TDateTime IncDate(TDateTime ADate, std::int64_t Years, std::int64_t Months, std::int64_t Weeks,
                  std::int64_t Days) {
  if (Years != 0) ADate = IncMonth(ADate, CheckedMul(Years, 12));
  if (Months != 0) ADate = IncMonth(ADate, Months);
  if (Weeks != 0)
    ADate = FromMilliseconds(CheckedAdd(DateTimeToMilliseconds(ADate), CheckedMul(Weeks, 7 * kMsPerDay)));
  if (Days != 0)
    ADate = FromMilliseconds(CheckedAdd(DateTimeToMilliseconds(ADate), CheckedMul(Days, kMsPerDay)));
  return ADate;
}

// Sums everything in milliseconds and converts once, so shifts carry over midnight in both
// directions: 23:30 plus 45 minutes is 00:15 on the next day. Every product and sum is checked, as
// the amounts come straight from expression arguments.
TDateTime IncTime(TDateTime ATime, std::int64_t Hours, std::int64_t Minutes, std::int64_t Seconds,
                  std::int64_t MSecs) {
  std::int64_t ms = DateTimeToMilliseconds(ATime);
  ms = CheckedAdd(ms, MSecs);
  ms = CheckedAdd(ms, CheckedMul(Seconds, 1000));
  ms = CheckedAdd(ms, CheckedMul(Minutes, 60000));
  ms = CheckedAdd(ms, CheckedMul(Hours, 3600000));
  return FromMilliseconds(ms);
}

// Counts the whole units of UnitMs milliseconds between two date-times. The smaller count is
// subtracted from the larger, so the argument order does not matter, and the division drops a
// started unit: 36 hours measured in units of 86400000 ms give 1.
template <std::int64_t UnitMs>
TZVariant TZDateDistanceFunction<UnitMs>::Execute(TZExecutionStack& Stack,
                                                  const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 2);
  const std::int64_t a = DateTimeToMilliseconds(VariantManager.GetAsDateTime(Stack.GetParameter(2)));
  const std::int64_t b = DateTimeToMilliseconds(VariantManager.GetAsDateTime(Stack.GetParameter(1)));
  TZVariant result;
  VariantManager.SetAsInteger(result, (a > b ? a - b : b - a) / UnitMs);
  return result;
}

namespace datetime_detail {
namespace {
// The LL constant makes the whole chain 64-bit. 12:34:56.789 becomes 754 minutes, 45296 seconds
// and finally 45296789.
std::int64_t MsOfDay(const TZDateParts& p) {
  return ((p.Hour * 60LL + p.Minute) * 60 + p.Second) * 1000 + p.MSec;
}
}  // namespace
std::int64_t YearOf(const TZDateParts& p) {
  return p.Year;
}
std::int64_t MonthOf(const TZDateParts& p) {
  return p.Month;
}
std::int64_t DayOf(const TZDateParts& p) {
  return p.Day;
}
std::int64_t HourOf(const TZDateParts& p) {
  return p.Hour;
}
std::int64_t MinuteOf(const TZDateParts& p) {
  return p.Minute;
}
std::int64_t SecondOf(const TZDateParts& p) {
  return p.Second;
}
std::int64_t MilliSecondOf(const TZDateParts& p) {
  return p.MSec;
}
std::int64_t WeekOfTheYear(const TZDateParts& p) {
  return p.WeekOfYear;
}
std::int64_t DayOfTheYear(const TZDateParts& p) {
  return p.DayOfYear;
}
// Counts completed hours since 1 January 00:00, hence the - 1 on the one-based day: 2 January
// 05:00 gives 29. The minute and second variants build on this value.
std::int64_t HourOfTheYear(const TZDateParts& p) {
  return (p.DayOfYear - 1) * 24LL + p.Hour;
}
std::int64_t MinuteOfTheYear(const TZDateParts& p) {
  return HourOfTheYear(p) * 60 + p.Minute;
}
std::int64_t SecondOfTheYear(const TZDateParts& p) {
  return MinuteOfTheYear(p) * 60 + p.Second;
}
// A year holds up to 31622400000 ms, far beyond 32 bits, so the product has to be computed in 64
// bits.
std::int64_t MilliSecondOfTheYear(const TZDateParts& p) {
  return (p.DayOfYear - 1) * 86400000LL + MsOfDay(p);
}
std::int64_t WeekOfTheMonth(const TZDateParts& p) {
  return p.WeekOfMonth;
}
// Zero-based from the first of the month at 00:00, unlike the one-based Day it is derived from.
std::int64_t HourOfTheMonth(const TZDateParts& p) {
  return (p.Day - 1) * 24LL + p.Hour;
}
std::int64_t MinuteOfTheMonth(const TZDateParts& p) {
  return HourOfTheMonth(p) * 60 + p.Minute;
}
std::int64_t SecondOfTheMonth(const TZDateParts& p) {
  return MinuteOfTheMonth(p) * 60 + p.Second;
}
// From the 25th on, the result can exceed the 32-bit signed range.
std::int64_t MilliSecondOfTheMonth(const TZDateParts& p) {
  return (p.Day - 1) * 86400000LL + MsOfDay(p);
}
std::int64_t DayOfTheWeek(const TZDateParts& p) {
  return p.DayOfWeek;
}
// The week starts on Monday at 00:00, following DayOfWeek, so Tuesday 03:00 gives 27.
std::int64_t HourOfTheWeek(const TZDateParts& p) {
  return (p.DayOfWeek - 1) * 24LL + p.Hour;
}
std::int64_t MinuteOfTheWeek(const TZDateParts& p) {
  return HourOfTheWeek(p) * 60 + p.Minute;
}
std::int64_t SecondOfTheWeek(const TZDateParts& p) {
  return MinuteOfTheWeek(p) * 60 + p.Second;
}
std::int64_t MilliSecondOfTheWeek(const TZDateParts& p) {
  return (p.DayOfWeek - 1) * 86400000LL + MsOfDay(p);
}
std::int64_t MinuteOfTheDay(const TZDateParts& p) {
  return p.Hour * 60LL + p.Minute;
}
std::int64_t SecondOfTheDay(const TZDateParts& p) {
  return MinuteOfTheDay(p) * 60 + p.Second;
}
std::int64_t MilliSecondOfTheDay(const TZDateParts& p) {
  return MsOfDay(p);
}
// The hour is left out on purpose of the unit: the count restarts at every full hour, and 10:02:05
// gives 125.
std::int64_t SecondOfTheHour(const TZDateParts& p) {
  return p.Minute * 60LL + p.Second;
}
std::int64_t MilliSecondOfTheHour(const TZDateParts& p) {
  return SecondOfTheHour(p) * 1000 + p.MSec;
}
std::int64_t MilliSecondOfTheMinute(const TZDateParts& p) {
  return p.Second * 1000LL + p.MSec;
}
}  // namespace datetime_detail

TZVariant TZDateFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 0);
  return DateTimeResult(VariantManager, Date());
}

TZVariant TZTimeFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 0);
  return DateTimeResult(VariantManager, Time());
}

TZVariant TZNowFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 0);
  return DateTimeResult(VariantManager, Now());
}

namespace {

// Argument Index (1-based) of Count as an int, or Default when absent.
int OptionalInt(const TZExecutionStack& stack, const IZVariantManager& manager, int count, int index,
                int def) {
  if (count < index) return def;
  const std::int64_t v = manager.GetAsInteger(stack.GetParameter(count - index + 1));
  // Clamping keeps an oversized value oversized. A bare cast would typically wrap 4294967297 to 1,
  // turning it into a plausible month or day.
  return static_cast<int>(std::clamp<std::int64_t>(v, -2147483647 - 1, 2147483647));
}

// An absent argument reads as 0, which the shift functions treat as no shift. Nothing is clamped
// here, because IncDate and IncTime check their own arithmetic.
std::int64_t OptionalInt64(const TZExecutionStack& stack, const IZVariantManager& manager, int count,
                           int index) {
  return count < index ? 0 : manager.GetAsInteger(stack.GetParameter(count - index + 1));
}

}  // namespace

// The argument count is not restricted: missing values default to year 0, month 1 and day 1, and
// values after the third are ignored. With 2024 alone the result is 1 January 2024.
TZVariant TZEncodeDateFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = static_cast<int>(VariantManager.GetAsInteger(Stack.GetParameter(0)));
  return DateTimeResult(VariantManager, EncodeDate(OptionalInt(Stack, VariantManager, count, 1, 0),
                                                   OptionalInt(Stack, VariantManager, count, 2, 1),
                                                   OptionalInt(Stack, VariantManager, count, 3, 1)));
}

// Works like the date variant, but each missing part is 0, so a single argument of 7 means
// 07:00:00.000.
TZVariant TZEncodeTimeFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = static_cast<int>(VariantManager.GetAsInteger(Stack.GetParameter(0)));
  return DateTimeResult(VariantManager, EncodeTime(OptionalInt(Stack, VariantManager, count, 1, 0),
                                                   OptionalInt(Stack, VariantManager, count, 2, 0),
                                                   OptionalInt(Stack, VariantManager, count, 3, 0),
                                                   OptionalInt(Stack, VariantManager, count, 4, 0)));
}

TZVariant TZComposeDateTimeFunction::Execute(TZExecutionStack& Stack,
                                             const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 2);
  return DateTimeResult(VariantManager, VariantManager.GetAsDateTime(Stack.GetParameter(2)) +
                                            VariantManager.GetAsDateTime(Stack.GetParameter(1)));
}

// Needs the date, the years and the months; weeks and days may be left out. Arguments are
// addressed from the first one, because the stack position of each depends on how many were
// passed.
TZVariant TZIncDateFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = VarParamsCount(Stack, VariantManager, 3);
  const TDateTime date = VariantManager.GetAsDateTime(Param(Stack, count, 1));
  return DateTimeResult(VariantManager, IncDate(date, OptionalInt64(Stack, VariantManager, count, 2),
                                                OptionalInt64(Stack, VariantManager, count, 3),
                                                OptionalInt64(Stack, VariantManager, count, 4),
                                                OptionalInt64(Stack, VariantManager, count, 5)));
}

// Hours and minutes are required after the time, seconds and milliseconds are optional. Amounts
// may exceed their usual range, so 0 hours and 90 minutes add an hour and a half.
TZVariant TZIncTimeFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = VarParamsCount(Stack, VariantManager, 3);
  const TDateTime time = VariantManager.GetAsDateTime(Param(Stack, count, 1));
  return DateTimeResult(VariantManager, IncTime(time, OptionalInt64(Stack, VariantManager, count, 2),
                                                OptionalInt64(Stack, VariantManager, count, 3),
                                                OptionalInt64(Stack, VariantManager, count, 4),
                                                OptionalInt64(Stack, VariantManager, count, 5)));
}

// Takes a year number, not a date. By the Gregorian rule 2024 and 2000 are leap years and 1900 is
// not.
TZVariant TZIsLeapYearFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  const std::int64_t year = VariantManager.GetAsInteger(Stack.GetParameter(1));
  TZVariant result;
  VariantManager.SetAsBoolean(result, (year % 4 == 0 && year % 100 != 0) || year % 400 == 0);
  return result;
}

TZVariant TZDateOfFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  // Truncating toward zero is right for negative values too, since the integer part is the day
  // number: -2.75 gives -2, where a floor would give -3.
  return DateTimeResult(VariantManager, std::trunc(VariantManager.GetAsDateTime(Stack.GetParameter(1))));
}

TZVariant TZTimeOfFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  const TDateTime value = VariantManager.GetAsDateTime(Stack.GetParameter(1));
  // The absolute value yields a positive time for days before day 0 as well: -2.75 gives 0.75, or
  // 18:00.
  return DateTimeResult(VariantManager, std::fabs(value - std::trunc(value)));
}

void AddDateTimeFunctions(IZFunctionsList& List) {
  // The short names first, then the long ones, as the registry lists them.
  AddFunction<TZDateFunction>(List, {u"DATE"});
  AddFunction<TZTimeFunction>(List, {u"TIME"});
  AddFunction<TZNowFunction>(List, {u"NOW"});
  AddFunction<TZEncodeDateFunction>(List, {u"ENCD"});
  AddFunction<TZEncodeTimeFunction>(List, {u"ENCT"});
  AddFunction<TZIncDateFunction>(List, {u"INCD"});
  AddFunction<TZIncTimeFunction>(List, {u"INCT"});
  AddFunction<TZIsLeapYearFunction>(List, {u"LEAPY"});
  AddFunction<TZMinuteOfFunction>(List, {u"MINOF"});
  AddFunction<TZSecondOfFunction>(List, {u"SECOF"});
  AddFunction<TZMilliSecondOfFunction>(List, {u"MSECOF"});
  // Mixed-case names such as this one are stored in upper case by the base constructor, so they
  // must be unique regardless of case.
  AddFunction<TZWeekOfTheYearFunction>(List, {u"WofY"});
  AddFunction<TZDayOfTheYearFunction>(List, {u"DofY"});
  AddFunction<TZHourOfTheYearFunction>(List, {u"HofY"});
  AddFunction<TZMinuteOfTheYearFunction>(List, {u"MINofY"});
  AddFunction<TZSecondOfTheYearFunction>(List, {u"SECofY"});
  AddFunction<TZMilliSecondOfTheYearFunction>(List, {u"MSECofY"});
  AddFunction<TZWeekOfTheMonthFunction>(List, {u"WofM"});
  AddFunction<TZHourOfTheMonthFunction>(List, {u"HofM"});
  AddFunction<TZMinuteOfTheMonthFunction>(List, {u"MINofM"});
  AddFunction<TZSecondOfTheMonthFunction>(List, {u"SECofM"});
  AddFunction<TZMilliSecondOfTheMonthFunction>(List, {u"MSECofM"});
  AddFunction<TZDayOfTheWeekFunction>(List, {u"DofW"});
  AddFunction<TZHourOfTheWeekFunction>(List, {u"HofW"});
  AddFunction<TZMinuteOfTheWeekFunction>(List, {u"MINofW"});
  AddFunction<TZSecondOfTheWeekFunction>(List, {u"SECofW"});
  AddFunction<TZMilliSecondOfTheWeekFunction>(List, {u"MSECofW"});
  AddFunction<TZMinuteOfTheDayFunction>(List, {u"MINofD"});
  AddFunction<TZSecondOfTheDayFunction>(List, {u"SECofD"});
  AddFunction<TZMilliSecondOfTheDayFunction>(List, {u"MSECofD"});
  AddFunction<TZSecondOfTheHourFunction>(List, {u"SECofH"});
  AddFunction<TZMilliSecondOfTheHourFunction>(List, {u"MSECofH"});
  AddFunction<TZMilliSecondOfTheMinuteFunction>(List, {u"MSECofMIN"});
  AddFunction<TZYearsBetweenFunction>(List, {u"YBTW"});
  AddFunction<TZMonthsBetweenFunction>(List, {u"MBTW"});
  AddFunction<TZWeeksBetweenFunction>(List, {u"WBTW"});
  AddFunction<TZDaysBetweenFunction>(List, {u"DBTW"});
  AddFunction<TZHoursBetweenFunction>(List, {u"HBTW"});
  AddFunction<TZMinutesBetweenFunction>(List, {u"MINBTW"});
  AddFunction<TZSecondsBetweenFunction>(List, {u"SECBTW"});
  AddFunction<TZMillisecondsBetweenFunction>(List, {u"MSECBTW"});

  // The second group mostly registers the same classes again under a long name, as separate
  // instances. A few, such as COMPOSEDATETIME, DATEOF and YEAROF, have no short name, while DATE,
  // TIME and NOW appear in the first group alone.
  AddFunction<TZEncodeDateFunction>(List, {u"ENCODEDATE"});
  AddFunction<TZEncodeTimeFunction>(List, {u"ENCODETIME"});
  AddFunction<TZComposeDateTimeFunction>(List, {u"COMPOSEDATETIME"});
  AddFunction<TZIncDateFunction>(List, {u"INCDATE"});
  AddFunction<TZIncTimeFunction>(List, {u"INCTIME"});
  AddFunction<TZIsLeapYearFunction>(List, {u"ISLEAPYEAR"});
  AddFunction<TZDateOfFunction>(List, {u"DATEOF"});
  AddFunction<TZTimeOfFunction>(List, {u"TIMEOF"});
  AddFunction<TZYearOfFunction>(List, {u"YEAROF"});
  AddFunction<TZMonthOfFunction>(List, {u"MONTHOF"});
  AddFunction<TZDayOfFunction>(List, {u"DAYOF"});
  AddFunction<TZHourOfFunction>(List, {u"HOUROF"});
  AddFunction<TZMinuteOfFunction>(List, {u"MINUTEOF"});
  AddFunction<TZSecondOfFunction>(List, {u"SECONDOF"});
  AddFunction<TZMilliSecondOfFunction>(List, {u"MILLISECONDOF"});
  AddFunction<TZWeekOfTheYearFunction>(List, {u"WEEKOFTHEYEAR"});
  AddFunction<TZDayOfTheYearFunction>(List, {u"DAYOFTHEYEAR"});
  AddFunction<TZHourOfTheYearFunction>(List, {u"HOUROFTHEYEAR"});
  AddFunction<TZMinuteOfTheYearFunction>(List, {u"MINUTEOFTHEYEAR"});
  AddFunction<TZSecondOfTheYearFunction>(List, {u"SECONDOFTHEYEAR"});
  AddFunction<TZMilliSecondOfTheYearFunction>(List, {u"MILLISECONDOFTHEYEAR"});
  AddFunction<TZWeekOfTheMonthFunction>(List, {u"WEEKOFTHEMONTH"});
  AddFunction<TZHourOfTheMonthFunction>(List, {u"HOUROFTHEMONTH"});
  AddFunction<TZMinuteOfTheMonthFunction>(List, {u"MINUTEOFTHEMONTH"});
  AddFunction<TZSecondOfTheMonthFunction>(List, {u"SECONDOFTHEMONTH"});
  AddFunction<TZMilliSecondOfTheMonthFunction>(List, {u"MILLISECONDOFTHEMONTH"});
  AddFunction<TZDayOfTheWeekFunction>(List, {u"DAYOFTHEWEEK"});
  AddFunction<TZHourOfTheWeekFunction>(List, {u"HOUROFTHEWEEK"});
  AddFunction<TZMinuteOfTheWeekFunction>(List, {u"MINUTEOFTHEWEEK"});
  AddFunction<TZSecondOfTheWeekFunction>(List, {u"SECONDOFTHEWEEK"});
  AddFunction<TZMilliSecondOfTheWeekFunction>(List, {u"MILLISECONDOFTHEWEEK"});
  AddFunction<TZMinuteOfTheDayFunction>(List, {u"MINUTEOFTHEDAY"});
  AddFunction<TZSecondOfTheDayFunction>(List, {u"SECONDOFTHEDAY"});
  AddFunction<TZMilliSecondOfTheDayFunction>(List, {u"MILLISECONDOFTHEDAY"});
  AddFunction<TZSecondOfTheHourFunction>(List, {u"SECONDOFTHEHOUR"});
  AddFunction<TZMilliSecondOfTheHourFunction>(List, {u"MILLISECONDOFTHEHOUR"});
  AddFunction<TZMilliSecondOfTheMinuteFunction>(List, {u"MILLISECONDOFTHEMINUTE"});
  AddFunction<TZYearsBetweenFunction>(List, {u"YEARSBETWEEN"});
  AddFunction<TZMonthsBetweenFunction>(List, {u"MONTHSBETWEEN"});
  AddFunction<TZWeeksBetweenFunction>(List, {u"WEEKSBETWEEN"});
  AddFunction<TZDaysBetweenFunction>(List, {u"DAYSBETWEEN"});
  AddFunction<TZHoursBetweenFunction>(List, {u"HOURSBETWEEN"});
  AddFunction<TZMinutesBetweenFunction>(List, {u"MINUTESBETWEEN"});
  AddFunction<TZSecondsBetweenFunction>(List, {u"SECONDSBETWEEN"});
  AddFunction<TZMillisecondsBetweenFunction>(List, {u"MILLISECONDSBETWEEN"});
}

}  // namespace tmx
