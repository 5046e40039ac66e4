/*
 * Pins down the conversions from decimal text and floating-point values to 64-bit integers,
 * currency and narrower number types. A conversion that can fail gives an empty optional for
 * malformed input or a value out of range, so a table row can state either the number or its
 * refusal. Currency is compared through Scaled, its integer count of ten-thousandths, which keeps
 * binary rounding out of the expectations. The tests share nothing but the two 64-bit limits and
 * can run in any order.
 */
#include "platform/classes/CheckedNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tmx {
namespace {

// The range is lopsided: the minimum has no positive counterpart, so the tables probe one step
// past each end separately.
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

// Blanks around the number and a leading sign are accepted, but a point or an exponent is refused
// even where the value is whole ("1.0", "1e3"). "18446744073709551616" is 2^64, which would wrap
// to 0 in unchecked 64-bit arithmetic, so overflow cannot be told from the sign of the result.
TEST(CheckedNumbersTest, IntegerTextIsAnIntegerWithin64BitsOrNothing) {
  const struct {
    const char* Text;
    std::optional<std::int64_t> Expected;
  } Cases[] = {
      {"42", 42},
      {" -7\t", -7},
      {"+15", 15},
      {"9223372036854775807", Int64Max},
      {"-9223372036854775808", Int64Min},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"1 2", std::nullopt},
  };
  // Comparing the optionals checks presence and value in one step.
  for (const auto& Case : Cases)
    EXPECT_EQ(Int64OfIntegerText(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

// Here the value decides, not the spelling: "1.5e3" is 1500, and a fraction of zeros does no harm.
// 9007199254740993 is 2^53 + 1, which a double would turn into ...992, so the digits must not pass
// through one. A zero stays zero under an exponent too large for 32 bits.
TEST(CheckedNumbersTest, DecimalTextOfAnIntegerIsThatIntegerOrNothing) {
  const struct {
    const char* Text;
    std::optional<std::int64_t> Expected;
  } Cases[] = {
      {"5.000", 5},
      {"-12", -12},
      {"1.5e3", 1500},
      {"-0.0", 0},
      {"9007199254740993.000000000000000000000000000000", 9007199254740993LL},
      {"-9223372036854775808.0", Int64Min},
      {"9223372036854775807", Int64Max},
      {"9223372036854775808", std::nullopt},
      {"1.5", std::nullopt},
      {"1.000000000000000000000000000002", std::nullopt},
      {"1e-1", std::nullopt},
      {"0e99999999999", 0},
      {"1e19", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Int64OfDecimalText(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

// The decimal digits decide the rounding: 0.49999999999999999999 read as a double would be 0.5 and
// give 1 instead of 0. The range applies to the rounded result, so 9223372036854775807.4 still
// fits while ...807.5 steps past the end.
TEST(CheckedNumbersTest, DecimalTextRoundsToAnIntegerHalfAwayFromZero) {
  const struct {
    const char* Text;
    std::optional<std::int64_t> Expected;
  } Cases[] = {
      {"2.5", 3},
      {"-2.5", -3},
      {"0.49999999999999999999", 0},
      {"-0.50000000000000000001", -1},
      {"5e-1", 1},
      {"5e-2", 0},
      {"1.5e3", 1500},
      {"9.99e1", 100},
      {"9223372036854775806.5", Int64Max},
      {"9223372036854775807.4", Int64Max},
      {"9223372036854775807.5", std::nullopt},
      {"-9223372036854775808.4", Int64Min},
      {"-9223372036854775808.5", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(RoundedInt64OfDecimalText(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

// A fifth place rounds half away from zero: 12.34565 is 123456.5 ten-thousandths and becomes
// 123457. Scaling also sets the range: 1e14 becomes 10^18 and fits, 1e15 becomes 10^19 and does
// not. A value too small to show in four places is zero, not a refusal.
TEST(CheckedNumbersTest, DecimalTextIsCurrencyToFourPlacesOrNothing) {
  const struct {
    const char* Text;
    std::optional<std::int64_t> Scaled;
  } Cases[] = {
      {"12345678901234.5678", 123456789012345678LL},
      {"99999999999999.9999", 999999999999999999LL},
      {"922337203685477.5807", Int64Max},
      {"-922337203685477.5808", Int64Min},
      {"922337203685477.5808", std::nullopt},
      {"922337203685477.58075", std::nullopt},  // rounds past the range
      {"9007199254740993", std::nullopt},
      {"1e35", std::nullopt},
      {"1e15", std::nullopt},
      {"1e14", 1000000000000000000LL},
      {"12.34565", 123457},
      {"-0.00005", -1},
      {"0.00004999", 0},
      {"0.0000000001", 0},
      {"1.5e-3", 15},
      {"+.5", 5000},
      {"7.", 70000},
      {" 3 ", 30000},
      {"0e999999999999", 0},
      {"1e-999999999999", 0},
      {"NaN", std::nullopt},
      {"Infinity", std::nullopt},
      {"-inf", std::nullopt},
      {"1,5", std::nullopt},
      {"0x10", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& Case : Cases) {
    const std::optional<Currency> Value = CurrencyOfDecimalText(Case.Text);
    // The assertion ends the test on a mismatch of presence, so the expected value dereferenced
    // below is known to exist.
    ASSERT_EQ(Value.has_value(), Case.Scaled.has_value()) << '"' << Case.Text << '"';
    if (Value) {
      EXPECT_EQ(Value->Scaled, *Case.Scaled) << '"' << Case.Text << '"';
    }
  }
}

// Fewer places round once, by the digits past them, half away from zero (as
// PostgreSQL types '0.00495' as $0.00 and '-0.005' as -$0.01 under two
// fraction digits): never first to four places and then again.
TEST(CheckedNumbersTest, DecimalTextIsCurrencyRoundedOnceToItsPlaces) {
  // Places runs from 0 to 4, and anything else gives nothing. Scaled stays in ten-thousandths
  // whatever the places: "12.345" at 2 is 12.35, stored as 123500. Rounding 12.344999 first to
  // four places would give 12.3450 and then 12.35, where the single rounding gives 12.34.
  const struct {
    const char* Text;
    int Places;
    std::optional<std::int64_t> Scaled;
  } Cases[] = {
      {"0.00495", 2, 0},
      {"12.344999", 2, 123400},
      {"12.345", 2, 123500},
      {"-0.005", 2, -100},
      {"-0.00499", 2, 0},
      {"5e-3", 2, 100},
      {"5e-4", 2, 0},
      {"0.5", 0, 10000},
      {"-2.5", 0, -30000},
      {"1.44999", 1, 14000},
      {"922337203685477.58", 2, 9223372036854775800LL},
      {"922337203685477.585", 2, std::nullopt},  // rounds past the range
      {"-922337203685477.58", 2, -9223372036854775800LL},
      {"12.34565", 4, 123457},
      {"1", 5, std::nullopt},
      {"1", -1, std::nullopt},
  };
  for (const auto& Case : Cases) {
    const std::optional<Currency> Value = CurrencyOfDecimalText(Case.Text, Case.Places);
    ASSERT_EQ(Value.has_value(), Case.Scaled.has_value()) << '"' << Case.Text << "\" at " << Case.Places;
    if (Value) {
      EXPECT_EQ(Value->Scaled, *Case.Scaled) << '"' << Case.Text << "\" at " << Case.Places;
    }
  }
}

// A float is currency as the decimal it was written as; an extended value
// that is a double reads as that double.
TEST(CheckedNumbersTest, FloatIsCurrencyByItsShortestText) {
  EXPECT_EQ(CurrencyOfFloat(12.34565)->Scaled, 123457);  // the double is 12.3456499999...
  EXPECT_EQ(CurrencyOfFloat(static_cast<long double>(0.1))->Scaled, 1000);
  EXPECT_EQ(CurrencyOfFloat(1e300), std::nullopt);
  // Scaled, this would be -9223372036854776000, below the minimum of -9223372036854775808.
  EXPECT_EQ(CurrencyOfFloat(-922337203685477.6L), std::nullopt);
  EXPECT_EQ(CurrencyOfFloat(std::nanl("")), std::nullopt);
  EXPECT_EQ(CurrencyOfFloat(-HUGE_VALL), std::nullopt);
  // Trailing zeros go, and the point with them when no fraction is left. The minimum must print
  // without being negated as a 64-bit integer, since that would overflow.
  EXPECT_EQ(CurrencyDecimalText(Currency::FromScaled(-125000)), "-12.5");
  EXPECT_EQ(CurrencyDecimalText(Currency::FromScaled(Int64Min)), "-922337203685477.5808");
  EXPECT_EQ(CurrencyDecimalText(Currency::FromScaled(30000)), "3");
}

// A single holds what PostgreSQL's real holds: a finite value that would
// become an infinity, or a value other than zero that would become zero, is
// refused ('1e40'::real and '1e-50'::real are out of range there), while
// subnormals ('1e-45'::real) and the non-finite values are kept.
TEST(CheckedNumbersTest, NarrowingToASingleKeepsWhatASingleHolds) {
  EXPECT_EQ(NarrowedFloat(1e40L), std::nullopt);
  EXPECT_EQ(NarrowedFloat(-1e40L), std::nullopt);
  EXPECT_EQ(NarrowedFloat(3.4028236e38L), std::nullopt);  // rounds up past the largest single
  EXPECT_EQ(NarrowedFloat(1e-50L), std::nullopt);
  // The smallest subnormal single is about 1.4e-45. This value is under half of it and would round
  // to zero, while 1e-45 below is over half and rounds up to it.
  EXPECT_EQ(NarrowedFloat(-1e-46L), std::nullopt);
  // Slightly above the largest single, but by less than half a step, so it rounds back down to it.
  EXPECT_EQ(NarrowedFloat(3.4028235e38L), std::numeric_limits<float>::max());
  EXPECT_EQ(NarrowedFloat(1e-45L), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(NarrowedFloat(1e-40L), 1e-40f);
  EXPECT_EQ(NarrowedFloat(0.1L), 0.1f);
  // Zero may stay zero. The two signed zeros compare equal, so the sign of the result is not
  // checked here.
  EXPECT_EQ(NarrowedFloat(-0.0L), 0.0f);
  EXPECT_EQ(NarrowedFloat(HUGE_VALL), HUGE_VALF);
  // A NaN is unequal to itself, so an equality check could not pass.
  EXPECT_TRUE(std::isnan(*NarrowedFloat(std::nanl(""))));
}

// Stricter than the currency conversion, which takes " 3 ": here blanks are refused. A digit on
// one side of the point is enough, but an exponent mark needs digits after it.
TEST(CheckedNumbersTest, DecimalSyntaxIsDigitsPointAndExponentOnly) {
  for (const char* Text : {"0", "-12.5e3", "+.5", "7.", "1E-5", "00012"})
    EXPECT_TRUE(IsDecimalNumberText(Text)) << Text;
  for (const char* Text :
       {"0x10", "0x1p-2", "inf", "nan", "1e", "1e+", ".", "-.", "1.5.", "+-5", " 1", "1,5", ""})
    EXPECT_FALSE(IsDecimalNumberText(Text)) << Text;
}

TEST(CheckedNumbersTest, NarrowingKeepsTheValueOrGivesNothing) {
  // 4294967297 is 2^32 + 1, which a plain cast to 32 bits would typically turn into 1.
  EXPECT_EQ(NarrowedInteger<std::int32_t>(std::int64_t{4294967297}), std::nullopt);
  EXPECT_EQ(NarrowedInteger<std::int32_t>(Int64Min), std::nullopt);
  // Written as a subtraction because 2147483648 does not fit an int before the minus sign applies.
  EXPECT_EQ(NarrowedInteger<std::int32_t>(std::int64_t{-2147483648LL}), -2147483647 - 1);
  EXPECT_EQ(NarrowedInteger<std::int8_t>(300), std::nullopt);
  EXPECT_EQ(NarrowedInteger<std::uint8_t>(-1), std::nullopt);
  EXPECT_EQ(NarrowedInteger<std::uint8_t>(255), 255);

  // A fraction is refused rather than rounded.
  EXPECT_EQ(Int64OfIntegralFloat(1.5L), std::nullopt);
  EXPECT_EQ(Int64OfIntegralFloat(-0.0L), 0);
  EXPECT_EQ(Int64OfIntegralFloat(9007199254740993.0L), 9007199254740993LL);
  EXPECT_EQ(Int64OfIntegralFloat(-9223372036854775808.0L), Int64Min);
  // 2^63 is one past the largest integer, while -2^63 above is the smallest one and is accepted,
  // so the upper bound has to be exclusive.
  EXPECT_EQ(Int64OfIntegralFloat(9223372036854775808.0L), std::nullopt);
  EXPECT_EQ(Int64OfIntegralFloat(std::nanl("")), std::nullopt);
  EXPECT_EQ(Int64OfIntegralFloat(HUGE_VALL), std::nullopt);
}

}  // namespace
}  // namespace tmx
