#include "platform/classes/DateUtils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/classes/Exception.h"

namespace tmx {
namespace {

struct DateCase {
  int year, month, day;
  double serial;
};

TEST(DateUtilsTest, EncodeDateGivesDaysSince18991230) {
  const DateCase cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 31, 1},       {1900, 1, 1, 2},        {1899, 12, 29, -1},
      {1970, 1, 1, 25569}, {2000, 2, 29, 36585},    {2024, 8, 27, 45531},   {2026, 12, 12, 46368},
      {1, 1, 1, -693593},  {9999, 12, 31, 2958465}, {1600, 2, 29, -109512}, {1500, 1, 1, -146095},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
  }
}

TEST(DateUtilsTest, InvalidDatesAndTimesAreRejected) {
  const int badDates[][3] = {{1900, 2, 29}, {2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1},
                             {2024, 4, 31}, {0, 1, 1},     {10000, 1, 1}, {2024, 1, 0}};
  for (const auto& d : badDates) {
    TDateTime out = 123;
    EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], out)) << d[0] << "-" << d[1] << "-" << d[2];
    EXPECT_EQ(out, 123);
    EXPECT_THROW(EncodeDate(d[0], d[1], d[2]), EConvertError);
  }
  const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& t : badTimes) {
    TDateTime out;
    EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], out));
    EXPECT_THROW(EncodeTime(t[0], t[1], t[2], t[3]), EConvertError);
  }
}

TEST(DateUtilsTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2024, 4), 30);
  EXPECT_EQ(DaysInMonth(2024, 12), 31);
  EXPECT_EQ(DaysInMonth(2024, 13), 0);
}

struct DateTimeCase {
  int y, mo, d, h, mi, s, ms;
};

TEST(DateUtilsTest, DateTimeRoundTripsIncludingNegativeDates) {
  const DateTimeCase cases[] = {
      {2026, 12, 12, 5, 41, 31, 123},  {1899, 12, 30, 12, 0, 0, 0},    {1899, 12, 29, 6, 0, 0, 0},
      {1500, 1, 1, 5, 0, 0, 0},        {1800, 2, 28, 23, 59, 59, 999}, {2000, 2, 29, 0, 0, 0, 1},
      {9999, 12, 31, 23, 59, 59, 999}, {1, 1, 1, 0, 0, 0, 0},          {2024, 8, 27, 13, 5, 9, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":"
                                    << c.s << "." << c.ms);
    const TDateTime v = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    DateTimeCase back{};
    DecodeDateTime(v, back.y, back.mo, back.d, back.h, back.mi, back.s, back.ms);
    EXPECT_EQ(back.y, c.y);
    EXPECT_EQ(back.mo, c.mo);
    EXPECT_EQ(back.d, c.d);
    EXPECT_EQ(back.h, c.h);
    EXPECT_EQ(back.mi, c.mi);
    EXPECT_EQ(back.s, c.s);
    EXPECT_EQ(back.ms, c.ms);
  }
}

TEST(DateUtilsTest, NegativeValuesSubtractTheTime) {
  // 1899-12-29 06:00 is -1.25: the day is -1 and the time still adds 6 hours.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  int y, m, d, h, mi, s, ms;
  DecodeDateTime(-1.25, y, m, d, h, mi, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  // Between -1 and 0 the day is still 1899-12-30.
  DecodeDateTime(-0.5, y, m, d, h, mi, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991230);
  EXPECT_EQ(h, 12);
}

TEST(DateUtilsTest, DecodingRoundsToTheNearestMillisecond) {
  const double msec = 1.0 / 86400000.0;
  struct Case {
    double value;
    int y, mo, d, h, mi, s, ms;
  } cases[] = {
      // 23:59:59.9996 becomes the next day's midnight.
      {EncodeDate(2024, 2, 28) + 86399999.6 * msec, 2024, 2, 29, 0, 0, 0, 0},
      {EncodeDate(2024, 12, 31) + 86399999.6 * msec, 2025, 1, 1, 0, 0, 0, 0},
      {EncodeDate(2024, 12, 31) + 86399999.4 * msec, 2024, 12, 31, 23, 59, 59, 999},
      {EncodeDate(2024, 1, 1) + 1000.6 * msec, 2024, 1, 1, 0, 0, 1, 1},
      // Before 1899-12-30 the next day is still the following calendar day.
      {EncodeDate(1899, 12, 28) - 86399999.6 * msec, 1899, 12, 29, 0, 0, 0, 0},
      {EncodeDate(1899, 12, 29) - 86399999.6 * msec, 1899, 12, 30, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(y * 10000 + mo * 100 + d, c.y * 10000 + c.mo * 100 + c.d);
    EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, c.h * 10000000 + c.mi * 100000 + c.s * 1000 + c.ms);
  }
}

TEST(DateUtilsTest, DecodingAValueOutsideTheCalendarRaises) {
  int y, m, d;
  EXPECT_THROW(DecodeDate(NAN, y, m, d), EConvertError);
  EXPECT_THROW(DecodeDate(INFINITY, y, m, d), EConvertError);
  EXPECT_THROW(DecodeDate(1e300, y, m, d), EConvertError);
  EXPECT_THROW(FormatDateTime("yyyy", -1e9), EConvertError);
}

TEST(DateUtilsTest, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 31)), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29) - 0.75), 6);
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 12) + 0.9), 7);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 8, 27)), 3);  // Tuesday
}

TEST(DateUtilsTest, FormatDateTimeLetters) {
  const TDateTime v = EncodeDateTime(2026, 12, 12, 5, 7, 3, 7);
  const TDateTime pm = EncodeDateTime(2024, 3, 5, 21, 5, 3, 450);
  const TFormatSettings& br = TFormatSettings::Default();
  const TFormatSettings& inv = TFormatSettings::Invariant();
  struct Case {
    const char* format;
    TDateTime value;
    const TFormatSettings* fs;
    const char* expected;
  } cases[] = {
      {"yymmdd_HH", v, &br, "261212_05"},
      {"dd/mm/yyyy", v, &br, "12/12/2026"},
      {"dd/mm/yyyy", v, &inv, "12-12-2026"},
      {"hh:nn:ss", v, &br, "05:07:03"},
      {"HH:NN:SS.ZZZ", v, &br, "05:07:03.007"},
      {"h:n:s.z", v, &br, "5:7:3.7"},
      {"d/m/yy", pm, &br, "5/3/24"},
      {"dd/mm/yy hh:nn:ss", pm, &br, "05/03/24 21:05:03"},
      {"hh:mm", pm, &br, "21:05"},  // m after h is minutes
      {"mm/dd hh", pm, &br, "03/05 21"},
      {"yyyymmdd", pm, &br, "20240305"},
      {"YYYY-MM-DD", pm, &br, "2024-03-05"},
      {"yyyy/mm/dd", pm, &br, "2024/03/05"},
      {"MMMM, YYYY", pm, &br, "março, 2024"},
      {"MMMM, YYYY", pm, &inv, "March, 2024"},
      {"ddd dddd mmm", pm, &br, "ter terça-feira mar"},
      {"ddd dddd mmm", pm, &inv, "Tue Tuesday Mar"},
      {"ddddd", pm, &br, "05/03/2024"},
      {"ddddd", pm, &inv, "2024-03-05"},
      {"dddddd", pm, &br, "terça-feira, 5 de março de 2024"},
      {"c", pm, &br, "05/03/2024 21:05:03"},
      {"c", EncodeDate(2024, 3, 5), &br, "05/03/2024"},
      {"t", pm, &br, "21:05"},
      {"tt", pm, &br, "21:05:03"},
      {"h:nn am/pm", pm, &br, "9:05 pm"},
      {"h:nn AM/PM", v, &br, "5:07 AM"},
      {"hh a/p", pm, &br, "09 p"},
      {"hh ampm", EncodeTime(0, 30, 0, 0), &br, "12 AM"},
      {"'dd' \"mm\" dd", pm, &br, "dd mm 05"},
      {"'unterminated", pm, &br, "unterminated"},
      {"dd.mm.yyyy - x!", pm, &br, "05.03.2024 - x!"},
      {"yyyy", EncodeDate(1, 1, 1), &br, "0001"},
      {"yy", EncodeDate(2005, 1, 1), &br, "05"},
      {"dd/mm/yyyy hh:nn", -1.25, &br, "29/12/1899 06:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.value, *c.fs), c.expected) << c.format;
}

TEST(DateUtilsTest, StringHelpersUseTheSettings) {
  const TDateTime v = EncodeDateTime(2024, 8, 27, 13, 5, 9, 0);
  EXPECT_EQ(DateToStr(v), "27/08/2024");
  EXPECT_EQ(TimeToStr(v), "13:05:09");
  EXPECT_EQ(DateTimeToStr(v), "27/08/2024 13:05:09");
  EXPECT_EQ(DateTimeToStr(v, TFormatSettings::Invariant()), "2024-08-27 13:05:09");
  EXPECT_EQ(TFormatSettings::Default().DecimalSeparator, ',');
  EXPECT_EQ(TFormatSettings::Invariant().DecimalSeparator, '.');
}

TEST(DateUtilsTest, UnixTimeConversions) {
  struct Case {
    std::int64_t unix;
    TDateTime value;
  } cases[] = {
      {0, 25569.0},
      {86400 + 43200, 25570.5},
      {-86400, 25568.0},
      {-2209161600LL, 0.0},            // 1899-12-30
      {-2209161600LL - 64800, -1.25},  // 1899-12-29 06:00
      {1798925400LL, EncodeDateTime(2027, 1, 2, 21, 30, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unix);
    EXPECT_NEAR(UnixToDateTime(c.unix), c.value, 1e-9);
    EXPECT_EQ(DateTimeToUnix(c.value), c.unix);
  }
}

TEST(DateUtilsTest, NowIsTodayPlusTime) {
  const TDateTime today = Date();
  const TDateTime now = Now();
  const TDateTime time = Time();
  EXPECT_EQ(today, std::trunc(today));
  EXPECT_GE(now, today);
  EXPECT_LT(now, today + 2);
  EXPECT_GE(time, 0.0);
  EXPECT_LT(time, 1.0);
  // Within a day of the system clock's UTC date.
  EXPECT_NEAR(now, UnixToDateTime(static_cast<std::int64_t>(std::time(nullptr))), 1.0);
}

}  // namespace
}  // namespace tmx

namespace tmx {
namespace {

TEST(DateUtilsTest, ParsingDatesAndTimes) {
  const TFormatSettings& br = TFormatSettings::Default();
  const TFormatSettings& inv = TFormatSettings::Invariant();
  int year, m, d;
  DecodeDate(Date(), year, m, d);
  struct Case {
    const char* text;
    const TFormatSettings* fs;
    bool ok;
    TDateTime expected;
  } cases[] = {
      {"27/08/2024", &br, true, EncodeDate(2024, 8, 27)},
      {"  27/08/2024  ", &br, true, EncodeDate(2024, 8, 27)},
      {"01/01/1500 05:00:00", &br, true, EncodeDateTime(1500, 1, 1, 5, 0, 0, 0)},
      {"05/03/24 21:05:03", &br, true, EncodeDateTime(2024, 3, 5, 21, 5, 3, 0)},
      {"29/12/1899 06:00", &br, true, -1.25},
      {"2024-08-27 13:05:09.12", &inv, true, EncodeDateTime(2024, 8, 27, 13, 5, 9, 120)},
      {"13:05", &br, true, EncodeTime(13, 5, 0, 0)},
      {"1:05 PM", &br, true, EncodeTime(13, 5, 0, 0)},
      {"12:00 am", &br, true, 0.0},
      {"27/08", &br, true, EncodeDate(year, 8, 27)},
      {"31/02/2024", &br, false, 0},
      {"27-08-2024", &br, false, 0},
      {"27/08/2024 25:00", &br, false, 0},
      {"27/08/2024 x", &br, false, 0},
      {"", &br, false, 0},
      {"abc", &br, false, 0},
      {"13:05:", &br, false, 0},
      {"99999999999/1/1", &br, false, 0},
  };
  for (const auto& c : cases) {
    TDateTime v = 0;
    EXPECT_EQ(TryStrToDateTime(c.text, v, *c.fs), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(v, c.expected, 1e-9) << c.text;
    }
  }
  TDateTime v;
  EXPECT_FALSE(TryStrToDate("13:05", v));
  EXPECT_FALSE(TryStrToTime("27/08/2024", v));
  EXPECT_TRUE(TryStrToTime("23:59:59.999", v));
  // Two-digit years stay within 50 years of today.
  EXPECT_EQ(FormatDateTime("yyyy", StrToDate("01/01/" + FormatDateTime("yy", Date()))), std::to_string(year));
  try {
    StrToDateTime("nada");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'nada' is not a valid date and time");
  }
  EXPECT_THROW(StrToDate("x"), EConvertError);
  EXPECT_THROW(StrToTime("x"), EConvertError);
}

}  // namespace
}  // namespace tmx
