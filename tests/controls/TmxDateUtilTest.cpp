// Date parsing by mask, the two-digit-year rule, Easter and holidays, the
// message table and the nearest-level tables.
#include <gtest/gtest.h>

#include "controls/TmxCtlUtils.h"
#include "controls/TmxDateUtil.h"
#include "controls/TmxPickDate.h"
#include "controls/TmxResConst.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"

using namespace tmx;

namespace {

int ThisYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

struct ParseCase {
  const char* format;
  const char* text;
  int y, m, d;  // y 0: the current year; m 0: not a valid date
};

TEST(TmxDateUtil, ParsesByMaskThenByFreeScan) {
  const ParseCase cases[] = {
      {"DD/MM/YYYY", "25/08/2024", 2024, 8, 25},
      {"DD/MM/YYYY", "5/8/2024", 2024, 8, 5},     // fails by position, free scan reads it
      {"DD/MM/YYYY", "5/8/2024   ", 2024, 8, 5},  // longer than the format: free scan only
      {"DD/MM/YYYY", "  /  /    ", 0, 0, 0},      // the empty mask is no date
      {"DD/MM/YYYY", "25/08/    ", 0, 8, 25},     // a blank year is the current year
      {"DD/MM/YYYY", "25/08", 0, 8, 25},          // so is a missing one
      {"DD/MM/YYYY", "31/02/2024", 0, 0, 0},
      {"DD/MM/YYYY", "29/02/2000", 2000, 2, 29},
      {"DD/MM/YYYY", "29/02/1900", 0, 0, 0},
      {"DD/MM/YYYY", "ab/cd/efgh", 0, 0, 0},
      {"DD/MM/YYYY", "25/08/2-24", 0, 0, 0},  // a year that is no number is no date,
      {"DD/MM/YYYY", "25/08/-24 ", 0, 0, 0},  // not the current year
      {"DD/MM/YYYY", "25/08/+024", 0, 0, 0},
      {"DD/MM/YYYY", "-5/08/2024", 0, 0, 0},
      {"MM/DD/YYYY", "08/25/2024", 2024, 8, 25},
      {"YYYY/MM/DD", "2024/08/25", 2024, 8, 25},
      {"DD-MMM-YYYY", "25-AGO-2024", 2024, 8, 25},  // month by the start of its long name
      {"DD/MM/YY", "25/08/70", 1970, 8, 25},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.text);
    TDateTime got;
    const bool ok = InternalStrToDate(c.format, c.text, got);
    if (c.m == 0) {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, EncodeDate(c.y ? c.y : ThisYear(), c.m, c.d));
  }
}

TEST(TmxDateUtil, TwoDigitYearsFallIntoTheWindowOfTheCurrentYear) {
  const int pivot = ThisYear() - CenturyOffset;
  for (int y : {0, 24, 63, 64, 70, 99}) {
    const int e = ExpandYear(y);
    EXPECT_EQ(e % 100, y);
    EXPECT_GE(e, pivot);
    EXPECT_LT(e, pivot + 100);
  }
  EXPECT_EQ(ExpandYear(1999), 1999);
}

TEST(TmxDateUtil, ErrorsAndDefaults) {
  EXPECT_EQ(StrToDateFmtDef("DD/MM/YYYY", "xx", 3.75), 3.0);
  EXPECT_EQ(StrToDateFmtDef("DD/MM/YYYY", "", 3.75), NullDate);
  try {
    StrToDateFmt("DD/MM/YYYY", "32/01/2024");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'32/01/2024' is not a valid date");
  }
  EXPECT_EQ(DaysPerMonth(2024, 2), 29);
  EXPECT_EQ(DaysPerMonth(2100, 2), 28);
}

TEST(TmxPickDate, EasterByTheGregorianRule) {
  const struct {
    int y, m, d;
  } cases[] = {{2024, 3, 31}, {1981, 4, 19}, {1954, 4, 18}, {2049, 4, 18}, {2019, 4, 21},
               {2000, 4, 23}, {1818, 3, 22}, {2038, 4, 25}, {2285, 3, 22}};
  for (const auto& c : cases) EXPECT_EQ(EasterSunday(c.y), EncodeDate(c.y, c.m, c.d)) << c.y;
  EXPECT_TRUE(IsHoliday(EncodeDate(2024, 4, 1)));  // Easter Monday
  EXPECT_TRUE(IsHoliday(EncodeDate(2024, 5, 1)));
  EXPECT_FALSE(IsHoliday(EncodeDate(2024, 5, 2)));
}

TEST(TmxResConst, MessagesAndLevels) {
  EXPECT_EQ(TmxLoadStr(3), "Select a Date");
  EXPECT_EQ(TmxLoadStr(173), "Button Shadow");
  EXPECT_EQ(TmxLoadStr(143), "");
  EXPECT_EQ(TmxLoadStr(0), "");
  EXPECT_EQ(TmxLoadStr(12), "'%s' - invalid date. Value must be between '%s' and '%s'");
  EXPECT_EQ(GetDefaultLangByLocale(9, 1), 7);
  EXPECT_EQ(GetDefaultLangByLocale(10, 2), 15);
  EXPECT_EQ(GetDefaultLangByLocale(99, 1), 0);
  EXPECT_EQ(TruncIndex04()[0x2A], 0);
  EXPECT_EQ(TruncIndex04()[0x2B], 1);
  EXPECT_EQ(TruncIndex07()[0x95], 3);
}

}  // namespace
