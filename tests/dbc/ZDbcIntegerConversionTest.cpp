/*
 * Pins down how number text and wide numeric values become integers of a fixed width. Text loses
 * its fraction toward zero and keeps its remaining digits exactly, while malformed or out-of-range
 * input ends in an EZSQLException. The two helpers feed C strings to the signed and unsigned
 * readers with index 1, which is why expected messages speak of column 1. The tests share no state
 * and can run in any order.
 */
#include "src/dbc/ZDbcIntegerConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace tmx {
namespace {

// The length comes from strlen, so the empty string reaches the reader as length 0 and must be
// refused there.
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
               {"1e-5000", 0}, {"007", 7}, {"-0", 0},
               {"999999999999999999", 999999999999999999LL}, {"-999999999999999999", -999999999999999999LL},
               {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
               // Long text keeps every digit: no rounding through a floating value.
               {"0.99999999999999999999999", 0}, {"-0.99999999999999999999999", 0},
               {"4611686018427387904.75", 4611686018427387904LL}, {"9007199254740993.9", 9007199254740993LL},
               {"9223372036854775807.999999", 9223372036854775807LL},
               {"-9223372036854775808.9", std::numeric_limits<std::int64_t>::min()},
               {"0.0000000000000000000001e22", 1}, {"1.5e1", 15}, {"12345E-2", 123}, {".5", 0}, {"5.", 5},
               {"0e99999999999", 0}, {"000000000000000000000000000012", 12}, {"1E+2", 100}};
  // The text is streamed into the failure message because the loop would otherwise not show which
  // row failed.
  for (const auto& Case : Cases) EXPECT_EQ(FromText(Case.Text), Case.Value) << Case.Text;
  EXPECT_EQ(UnsignedFromText("18446744073709551615"), 18446744073709551615ULL);
  EXPECT_EQ(UnsignedFromText("18446744073709551615.99"), 18446744073709551615ULL);
  // A minus sign alone is no reason to refuse: the fraction is cut first, -0.5 becomes 0, and 0
  // fits an unsigned integer. -1 and -2.5 keep a negative integer part and raise.
  EXPECT_EQ(UnsignedFromText("-0.5"), 0u);
  EXPECT_EQ(UnsignedFromText(" +7 "), 7u);
}

// Text that is no number raises, never answers 0.
TEST(ZDbcIntegerConversionTest, TextThatIsNoNumberRaises) {
  for (const char* Text : {"abc", "", " ", "-", "+", ".", "12a", "1-2", "1e", "e5", "1e+", "--1", "+-1", "1..2",
                           "0x10", "inf", "nan", "1 2", "1,5", "12.5.", "\xd9\xa3"}) {
    EXPECT_THROW(FromText(Text), EZSQLException) << Text;
    EXPECT_THROW(UnsignedFromText(Text), EZSQLException) << Text;
  }
  try {
    FromText("12a");
    // Without FAIL a call that returns normally would let the test pass, since the message is
    // checked in the handler alone.
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Value '12a' of column 1 is not a number");
  }
}

TEST(ZDbcIntegerConversionTest, ValuesOutOfRangeRaise) {
  // The first two texts lie one step outside each limit. A fraction cannot bring such a value
  // back, and the exponent of the last text does not itself fit 64 bits, so it must not wrap into
  // a small number.
  for (const char* Text : {"9223372036854775808", "-9223372036854775809", "1e19", "1e5000", "-1e5000",
                           "9223372036854775808.5", "-9223372036854775809.5", "99999999999999999999999",
                           "1e99999999999999999999"})
    EXPECT_THROW(FromText(Text), EZSQLException) << Text;
  for (const char* Text : {"-1", "18446744073709551616", "-2.5", " -5", "-1e-0", "18446744073709551616.5"})
    EXPECT_THROW(UnsignedFromText(Text), EZSQLException) << Text;
  // NaN compares false with any bound, so a plain check for too small or too large would let it
  // through.
  EXPECT_THROW(CheckedInt64(std::nan(""), 1), EZSQLException);
  EXPECT_THROW(CheckedInt64(HUGE_VALL, 1), EZSQLException);
  // The lower limit is exactly -2^63, which a floating value holds without rounding, so it has to
  // be accepted.
  EXPECT_EQ(CheckedInt64(-9223372036854775808.0L, 1), INT64_MIN);
  EXPECT_THROW(CheckedInteger<std::int16_t>(70000, 3), EZSQLException);
  EXPECT_EQ(CheckedInteger<std::uint8_t>(255, 3), 255);
}

// An exponent and a digit count of any length keep the value: every reader
// of number text answers the same number, 10 here, however long the text.
TEST(ZDbcIntegerConversionTest, LongTextWithAFarExponentKeepsItsValue) {
  // The values are 10^100002 * 10^-100001, 10^-100001 * 10^100002 and -(10^-200001 * 10^200002),
  // so they come to 10, 10 and -10.
  const std::string Texts[] = {"1" + std::string(100002, '0') + "e-100001",
                               "0." + std::string(100000, '0') + "1e100002",
                               "-0." + std::string(200000, '0') + "1e200002"};
  for (const std::string& Text : Texts) {
    // The texts run to over 100000 characters, so the trace shows just their two ends.
    SCOPED_TRACE(Text.substr(0, 3) + "..." + Text.substr(Text.size() - 8));
    const std::int64_t Sign = Text[0] == '-' ? -1 : 1;
    EXPECT_EQ(Int64FromNumberText(Text.data(), Text.size(), 1), 10 * Sign);
    // The unsigned reader refuses -10, so the negative text skips it.
    if (Sign > 0) {
      EXPECT_EQ(UInt64FromNumberText(Text.data(), Text.size(), 1), 10u);
    }
    // Currency is held in ten-thousandths: 10 is stored as 100000.
    EXPECT_EQ(CurrencyFromNumberText(Text.data(), Text.size(), 1).Scaled, 100000 * Sign);
    EXPECT_EQ(FloatFromNumberText<double>(Text.data(), Text.size(), 1), 10.0 * Sign);
  }
  // Zero stays zero and anything else overflows, however far the exponent.
  const std::string Zero = "0e" + std::string(40, '9');
  EXPECT_EQ(CurrencyFromNumberText(Zero.data(), Zero.size(), 1).Scaled, 0);
  EXPECT_EQ(FromText(Zero.c_str()), 0);
  const std::string Far = "1e" + std::string(40, '9');
  EXPECT_THROW(CurrencyFromNumberText(Far.data(), Far.size(), 1), EZSQLException);
}

TEST(ZDbcIntegerConversionTest, TheErrorNamesTheValueTheIndexAndTheType) {
  try {
    // The third argument names the kind of index in the message. The call with -1 below leaves it
    // out and gets the word column.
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
