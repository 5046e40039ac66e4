#include "src/dbc/ZDbcIntegerConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tmx {
namespace {

std::int64_t FromText(const char* Text) {
  return Int64FromNumberText(Text, std::strlen(Text), 1);
}
std::uint64_t UnsignedFromText(const char* Text) {
  return UInt64FromNumberText(Text, std::strlen(Text), 1);
}

TEST(ZDbcIntegerConversionTest, NumberTextGivesItsIntegerPart) {
  const struct {
    const char* Text;
    std::int64_t Value;
  } Cases[] = {{"42.00", 42}, {"12.5", 12},  {"-12.5", -12}, {" 7 ", 7},
               {"+3", 3},     {"1e3", 1000}, {"-0.9", 0},    {"9223372036854775807", 9223372036854775807LL},
               {"abc", 0},    {"", 0},       {"1e-5000", 0}, {"-", 0}, {"007", 7}, {"-0", 0},
               {"999999999999999999", 999999999999999999LL}, {"-999999999999999999", -999999999999999999LL},
               {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}, {"12a", 0}, {"1-2", 0}};
  for (const auto& Case : Cases) EXPECT_EQ(FromText(Case.Text), Case.Value) << Case.Text;
  EXPECT_EQ(UnsignedFromText("18446744073709551615"), 18446744073709551615ULL);
  EXPECT_EQ(UnsignedFromText("-0.5"), 0u);
}

TEST(ZDbcIntegerConversionTest, ValuesOutOfRangeRaise) {
  for (const char* Text : {"9223372036854775808", "-9223372036854775809", "1e19", "1e5000", "-1e5000"})
    EXPECT_THROW(FromText(Text), EZSQLException) << Text;
  for (const char* Text : {"-1", "18446744073709551616", "-2.5"})
    EXPECT_THROW(UnsignedFromText(Text), EZSQLException) << Text;
  EXPECT_THROW(CheckedInt64(std::nan(""), 1), EZSQLException);
  EXPECT_THROW(CheckedInt64(HUGE_VALL, 1), EZSQLException);
  EXPECT_EQ(CheckedInt64(-9223372036854775808.0L, 1), INT64_MIN);
  EXPECT_THROW(CheckedInteger<std::int16_t>(70000, 3), EZSQLException);
  EXPECT_EQ(CheckedInteger<std::uint8_t>(255, 3), 255);
}

TEST(ZDbcIntegerConversionTest, TheErrorNamesTheValueTheIndexAndTheType) {
  try {
    CheckedInteger<std::int16_t>(70000, 3, "parameter");
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Value 70000 of parameter 3 is out of the range of a 16-bit integer");
  }
  try {
    CheckedInteger<std::uint32_t>(-1, 2);
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Value -1 of column 2 is out of the range of an unsigned 32-bit integer");
  }
}

}  // namespace
}  // namespace tmx
