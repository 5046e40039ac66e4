// The shared readers of number text for the floating and currency getters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntegerConversion.h"

namespace tmx {
namespace {

// Decodes the text as UTF-8, so the bytes \xd9\xa3 become one UTF-16 character outside ASCII
// rather than two.
UnicodeString Wide(const char* Text) {
  return ZConvertUTF8ToString(Text, zCP_UTF8);
}

// The length comes from strlen, so the terminator is not part of the number; the 1 is the column
// named in error messages.
double DoubleOf(const char* Text) {
  return FloatFromNumberText<double>(Text, std::strlen(Text), 1);
}
double WideDoubleOf(const char* Text) {
  const UnicodeString W = Wide(Text);
  return FloatFromNumberText<double>(W.data(), W.size(), 1);
}
// Scaled counts ten-thousandths: 12.5 is 125000.
std::int64_t ScaledOf(const char* Text) {
  return CurrencyFromNumberText(Text, std::strlen(Text), 1).Scaled;
}
std::int64_t WideScaledOf(const char* Text) {
  const UnicodeString W = Wide(Text);
  return CurrencyFromNumberText(W.data(), W.size(), 1).Scaled;
}

TEST(ZDbcNumberTextTest, FloatTextInTheCSyntaxIsRead) {
  // Text too small for a double reads as 0, as 1e-400 does, while text too large raises. The last
  // row shows that leading zeros do not use up the precision.
  const struct {
    const char* Text;
    double Value;
  } Cases[] = {{"12.5", 12.5},  {" 7 ", 7},     {"\t-1e3", -1000}, {"+2.5E-1", 0.25}, {".5", 0.5},
               {"5.", 5},       {"-0", -0.0},   {"1e-400", 0},     {"0.1", 0.1},      {"2E2", 200},
               {"1.7976931348623157e308", std::numeric_limits<double>::max()},
               {"000000000000000000000000000012.5", 12.5}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(DoubleOf(Case.Text), Case.Value) << Case.Text;
    EXPECT_EQ(WideDoubleOf(Case.Text), Case.Value) << Case.Text;
  }
  EXPECT_EQ(FloatFromNumberText<float>("0.1", 3, 1), 0.1f);
  // Compares with a long double literal, so a reader that went through double would miss the extra
  // bits where Extended is wider.
  EXPECT_EQ(FloatFromNumberText<Extended>("0.1", 3, 1), 0.1L);
  // NaN is unequal to itself, so EXPECT_EQ cannot check it.
  EXPECT_TRUE(std::isnan(DoubleOf("NaN")));
  EXPECT_EQ(DoubleOf("Infinity"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(DoubleOf("-inf"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(WideDoubleOf("-Infinity"), -std::numeric_limits<double>::infinity());
}

// Text that is not the whole of one number raises, in both text forms, and
// never answers 0 or the part that looked like a number.
TEST(ZDbcNumberTextTest, OtherTextRaisesTheConversionError) {
  // Blanks around a number are accepted, but a trailing line feed or no-break space is not.
  // Hexadecimal text, which strtod would take, and digits outside ASCII are refused too.
  for (const char* Text : {"12abc", "0x10", "", " ", "7\n", "1,5", "1,000", "2E2E", "1e", "1e+", "1e+-5", "e5",
                           "-", ".", "--1", "1..2", "1 2", "infinit", "nan1", "\xd9\xa3", "1.5\xc2\xa0", "0x1p3"}) {
    EXPECT_THROW(DoubleOf(Text), EZSQLException) << Text;
    EXPECT_THROW(WideDoubleOf(Text), EZSQLException) << Text;
    EXPECT_THROW(ScaledOf(Text), EZSQLException) << Text;
    EXPECT_THROW(WideScaledOf(Text), EZSQLException) << Text;
  }
  try {
    DoubleOf("1,5");
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Value '1,5' of column 1 is not a number");
  }
}

TEST(ZDbcNumberTextTest, AFloatBeyondItsTypeRaisesTheRangeError) {
  EXPECT_THROW(DoubleOf("1e400"), EZSQLException);
  EXPECT_THROW(DoubleOf("-1e309"), EZSQLException);
  // 1e39 lies above the largest float, about 3.4e38, though a double would hold it.
  EXPECT_THROW(FloatFromNumberText<float>("1e39", 4, 1), EZSQLException);
  EXPECT_EQ(FloatFromNumberText<Extended>("1e400", 5, 1), 1e400L);
  try {
    DoubleOf("1e400");
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Value 1e400 of column 1 is out of the range of a double");
  }
}

// Four places exactly, half away from zero beyond them, every digit read.
TEST(ZDbcNumberTextTest, CurrencyIsExactToFourPlaces) {
  // 12.34565 scales to 123456.5 and goes up to 123457, while 12.34564999999999999999 stays at
  // 123456, which rounding through a double could get wrong. A zero mantissa gives 0 whatever its
  // exponent, and a fifth digit of 4 still fits at the upper limit.
  const struct {
    const char* Text;
    std::int64_t Scaled;
  } Cases[] = {{"12.50000000", 125000},
               {"12.34567", 123457},
               {"12.34565", 123457},
               {"12.34564999999999999999", 123456},
               {"-12.34565", -123457},
               {"-0.00005", -1},
               {"0.00004999", 0},
               {" 7 ", 70000},
               {"1e-9", 0},
               {"1.5e2", 1500000},
               {"0e99999999", 0},
               {"922337203685477.5807", INT64_MAX},
               {"-922337203685477.5808", INT64_MIN},
               {"922337203685477.58074", INT64_MAX},
               {"+0.00015", 2}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(ScaledOf(Case.Text), Case.Scaled) << Case.Text;
    EXPECT_EQ(WideScaledOf(Case.Text), Case.Scaled) << Case.Text;
  }
}

TEST(ZDbcNumberTextTest, CurrencyBeyondItsRangeRaises) {
  // The limits apply after rounding: 922337203685477.58075 becomes 922337203685477.5808, one step
  // above INT64_MAX, and -922337203685477.58085 becomes -922337203685477.5809, one step below
  // INT64_MIN. 1e15 would need 1e19 as its scaled value.
  for (const char* Text : {"922337203685477.5808", "922337203685477.58075", "-922337203685477.58085", "1e15",
                           "1e100000000", "99999999999999999999999"})
    EXPECT_THROW(ScaledOf(Text), EZSQLException) << Text;
  for (Extended Value : {std::numeric_limits<Extended>::quiet_NaN(), std::numeric_limits<Extended>::infinity(),
                         Extended{1e20}})
    EXPECT_THROW(CurrencyFromFloat(Value, 1), EZSQLException) << static_cast<double>(Value);
  try {
    ScaledOf("1e15");
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Value 1e15 of column 1 is out of the range of a currency");
  }
}

// A floating value rounds as the decimal it was written as: 12.34565 is
// 12.3456499999... as a double, and still 12.3457.
TEST(ZDbcNumberTextTest, AFloatBecomesCurrencyByTheSameRule) {
  EXPECT_EQ(CurrencyFromFloat(12.34565, 1).Scaled, 123457);
  // Half a ten-thousandth below zero rounds away from zero, to -1 and not to 0.
  EXPECT_EQ(CurrencyFromFloat(-0.00005, 1).Scaled, -1);
  EXPECT_EQ(CurrencyFromFloat(0.1L, 1).Scaled, 1000);
  EXPECT_EQ(CurrencyFromFloat(-12345678.91L, 1).Scaled, -123456789100);
}

}  // namespace
}  // namespace tmx
