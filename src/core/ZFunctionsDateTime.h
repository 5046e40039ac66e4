// The date and time functions of filter expressions.
#pragma once

#include <cstdint>

#include "src/core/ZFunctions.h"

namespace tmx {

// The calendar parts of a date-time (proleptic Gregorian calendar).
struct TZDateParts {
  // Zeros mark a value that has not been filled: a real date has year, month and day of at least
  // 1, while zero is an ordinary hour, minute, second or millisecond.
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
  int DayOfYear = 0;   // 1 for 1 January
  int DayOfWeek = 0;   // 1 for Monday .. 7 for Sunday
  // Weeks run from Monday to Sunday, and week 1 is the one that holds the year's first Thursday.
  // The first days of January can therefore carry the last week number of the year before: 1
  // January 2021, a Friday, is in week 53. Do not pair this number with Year to name a week.
  int WeekOfYear = 0;  // ISO 8601
  int WeekOfMonth = 0;
};
// Splits a value once into all its parts, so that the Compute functions below can pick and combine
// them without handling TDateTime themselves.
TZDateParts DecodeDateParts(TDateTime Value);

// A function of one date-time with an integer result.
template <std::int64_t (*Compute)(const TZDateParts&)>
class TZDatePartFunction : public TZAbstractFunction {
 public:
  using TZAbstractFunction::TZAbstractFunction;
  // Converts the sole argument to a date-time, decodes it and hands the parts to Compute. Compute
  // is a template argument, so the aliases below are distinct classes without a stored function
  // pointer, and a new part needs just a function and an alias.
  TZVariant Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) override {
    CheckParamsCount(Stack, 1);
    TZVariant result;
    VariantManager.SetAsInteger(
        result, Compute(DecodeDateParts(VariantManager.GetAsDateTime(Stack.GetParameter(1)))));
    return result;
  }
};

// The distance of two date-times in whole units of UnitMs milliseconds.
template <std::int64_t UnitMs>
class TZDateDistanceFunction : public TZAbstractFunction {
 public:
  using TZAbstractFunction::TZAbstractFunction;
  // Declared without a body: an alias with a new unit size links only if the template is
  // instantiated for that size where the body is visible. The year and month units used below are
  // averages, 365.25 days (31,557,600,000 ms) and a twelfth of that, 30.4375 days. The 365 days
  // from 1 January 2021 to 1 January 2022 are 31,536,000,000 ms and so fall short of one year
  // unit.
  TZVariant Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) override;
};

// Whole milliseconds of a date-time: day number x 86,400,000 plus the
// milliseconds of its time of day. A value outside the years 1 to 9999, and a
// shift by IncDate or IncTime that the millisecond count cannot hold, raise
// EConvertError.
std::int64_t DateTimeToMilliseconds(TDateTime Value);
// Years and months come as counts of their own because their length varies with the calendar;
// weeks and days are fixed spans of 604,800,000 and 86,400,000 ms.
TDateTime IncDate(TDateTime ADate, std::int64_t Years, std::int64_t Months, std::int64_t Weeks,
                  std::int64_t Days);
// All four counts are fixed spans, so they can be summed as milliseconds: 1 hour and 30 minutes
// are 3,600,000 + 1,800,000 = 5,400,000 ms.
TDateTime IncTime(TDateTime ATime, std::int64_t Hours, std::int64_t Minutes, std::int64_t Seconds,
                  std::int64_t MSecs);

namespace datetime_detail {
// The functions of this namespace share one signature because they serve as template arguments of
// TZDatePartFunction; a different parameter or result type would not compile there.
std::int64_t YearOf(const TZDateParts& p);
std::int64_t MonthOf(const TZDateParts& p);
std::int64_t DayOf(const TZDateParts& p);
std::int64_t HourOf(const TZDateParts& p);
std::int64_t MinuteOf(const TZDateParts& p);
std::int64_t SecondOf(const TZDateParts& p);
std::int64_t MilliSecondOf(const TZDateParts& p);
std::int64_t WeekOfTheYear(const TZDateParts& p);
std::int64_t DayOfTheYear(const TZDateParts& p);
std::int64_t HourOfTheYear(const TZDateParts& p);
std::int64_t MinuteOfTheYear(const TZDateParts& p);
std::int64_t SecondOfTheYear(const TZDateParts& p);
// A leap year has 366 x 86,400,000 = 31,622,400,000 ms, far beyond 32 bits, which is why the
// shared result type is 64-bit.
std::int64_t MilliSecondOfTheYear(const TZDateParts& p);
std::int64_t WeekOfTheMonth(const TZDateParts& p);
std::int64_t HourOfTheMonth(const TZDateParts& p);
std::int64_t MinuteOfTheMonth(const TZDateParts& p);
std::int64_t SecondOfTheMonth(const TZDateParts& p);
// Even a month needs the wide type: 31 days are 2,678,400,000 ms, above the 32-bit limit of
// 2,147,483,647.
std::int64_t MilliSecondOfTheMonth(const TZDateParts& p);
std::int64_t DayOfTheWeek(const TZDateParts& p);
std::int64_t HourOfTheWeek(const TZDateParts& p);
std::int64_t MinuteOfTheWeek(const TZDateParts& p);
std::int64_t SecondOfTheWeek(const TZDateParts& p);
std::int64_t MilliSecondOfTheWeek(const TZDateParts& p);
std::int64_t MinuteOfTheDay(const TZDateParts& p);
std::int64_t SecondOfTheDay(const TZDateParts& p);
std::int64_t MilliSecondOfTheDay(const TZDateParts& p);
std::int64_t SecondOfTheHour(const TZDateParts& p);
std::int64_t MilliSecondOfTheHour(const TZDateParts& p);
std::int64_t MilliSecondOfTheMinute(const TZDateParts& p);
}  // namespace datetime_detail

// The classes from here on have an Execute of their own instead of one generated by the templates
// above.
TMX_EXPRESSION_FUNCTION(TZDateFunction);
TMX_EXPRESSION_FUNCTION(TZTimeFunction);
TMX_EXPRESSION_FUNCTION(TZNowFunction);
TMX_EXPRESSION_FUNCTION(TZEncodeDateFunction);
TMX_EXPRESSION_FUNCTION(TZEncodeTimeFunction);
TMX_EXPRESSION_FUNCTION(TZComposeDateTimeFunction);
TMX_EXPRESSION_FUNCTION(TZIncDateFunction);
TMX_EXPRESSION_FUNCTION(TZIncTimeFunction);
TMX_EXPRESSION_FUNCTION(TZIsLeapYearFunction);
TMX_EXPRESSION_FUNCTION(TZDateOfFunction);
TMX_EXPRESSION_FUNCTION(TZTimeOfFunction);

using TZYearOfFunction = TZDatePartFunction<datetime_detail::YearOf>;
using TZMonthOfFunction = TZDatePartFunction<datetime_detail::MonthOf>;
using TZDayOfFunction = TZDatePartFunction<datetime_detail::DayOf>;
using TZHourOfFunction = TZDatePartFunction<datetime_detail::HourOf>;
using TZMinuteOfFunction = TZDatePartFunction<datetime_detail::MinuteOf>;
using TZSecondOfFunction = TZDatePartFunction<datetime_detail::SecondOf>;
using TZMilliSecondOfFunction = TZDatePartFunction<datetime_detail::MilliSecondOf>;
using TZWeekOfTheYearFunction = TZDatePartFunction<datetime_detail::WeekOfTheYear>;
using TZDayOfTheYearFunction = TZDatePartFunction<datetime_detail::DayOfTheYear>;
using TZHourOfTheYearFunction = TZDatePartFunction<datetime_detail::HourOfTheYear>;
using TZMinuteOfTheYearFunction = TZDatePartFunction<datetime_detail::MinuteOfTheYear>;
using TZSecondOfTheYearFunction = TZDatePartFunction<datetime_detail::SecondOfTheYear>;
using TZMilliSecondOfTheYearFunction = TZDatePartFunction<datetime_detail::MilliSecondOfTheYear>;
using TZWeekOfTheMonthFunction = TZDatePartFunction<datetime_detail::WeekOfTheMonth>;
using TZHourOfTheMonthFunction = TZDatePartFunction<datetime_detail::HourOfTheMonth>;
using TZMinuteOfTheMonthFunction = TZDatePartFunction<datetime_detail::MinuteOfTheMonth>;
using TZSecondOfTheMonthFunction = TZDatePartFunction<datetime_detail::SecondOfTheMonth>;
using TZMilliSecondOfTheMonthFunction = TZDatePartFunction<datetime_detail::MilliSecondOfTheMonth>;
using TZDayOfTheWeekFunction = TZDatePartFunction<datetime_detail::DayOfTheWeek>;
using TZHourOfTheWeekFunction = TZDatePartFunction<datetime_detail::HourOfTheWeek>;
using TZMinuteOfTheWeekFunction = TZDatePartFunction<datetime_detail::MinuteOfTheWeek>;
using TZSecondOfTheWeekFunction = TZDatePartFunction<datetime_detail::SecondOfTheWeek>;
using TZMilliSecondOfTheWeekFunction = TZDatePartFunction<datetime_detail::MilliSecondOfTheWeek>;
using TZMinuteOfTheDayFunction = TZDatePartFunction<datetime_detail::MinuteOfTheDay>;
using TZSecondOfTheDayFunction = TZDatePartFunction<datetime_detail::SecondOfTheDay>;
using TZMilliSecondOfTheDayFunction = TZDatePartFunction<datetime_detail::MilliSecondOfTheDay>;
using TZSecondOfTheHourFunction = TZDatePartFunction<datetime_detail::SecondOfTheHour>;
using TZMilliSecondOfTheHourFunction = TZDatePartFunction<datetime_detail::MilliSecondOfTheHour>;
using TZMilliSecondOfTheMinuteFunction = TZDatePartFunction<datetime_detail::MilliSecondOfTheMinute>;

using TZYearsBetweenFunction = TZDateDistanceFunction<31557600000LL>;
using TZMonthsBetweenFunction = TZDateDistanceFunction<2629800000LL>;
using TZWeeksBetweenFunction = TZDateDistanceFunction<604800000LL>;
using TZDaysBetweenFunction = TZDateDistanceFunction<86400000LL>;
using TZHoursBetweenFunction = TZDateDistanceFunction<3600000LL>;
using TZMinutesBetweenFunction = TZDateDistanceFunction<60000LL>;
using TZSecondsBetweenFunction = TZDateDistanceFunction<1000LL>;
using TZMillisecondsBetweenFunction = TZDateDistanceFunction<1LL>;

// Takes the list to be filled, as AddMathFunctions does.
void AddDateTimeFunctions(IZFunctionsList& List);

}  // namespace tmx
