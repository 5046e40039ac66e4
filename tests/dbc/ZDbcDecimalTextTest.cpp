/*
 * Checks decimal numbers kept as text, where every digit counts and binary floating point would
 * lose some. The tests feed tables of inputs and hand-worked results to the functions that remove
 * exponents, convert float parameters, calculate, and round to a column's scale. Each failure
 * message names its input, so a broken row can be found without a debugger.
 */
#include "src/dbc/ZDbcDecimalText.h"

#include <gtest/gtest.h>

#include <string>

#include "src/core/ZClientVariantManager.h"

namespace tmx {
namespace {

TEST(ZDbcDecimalTextTest, ExponentsBecomePlainDigits) {
  const struct {
    const char* Text;
    const char* Plain;
  } Cases[] = {{"1e+05", "100000"},    {"2e+06", "2000000"}, {"1e-04", "0.0001"},
               {"-1.5e-3", "-0.0015"}, {"1.25E2", "125"},    {"-1.2345e+20", "-123450000000000000000"},
               {"9.5e0", "9.5"},       {"0e+10", "0"},       {"-0e-3", "0"},
               {"12.5", "12.5"},       {"-7", "-7"},         {"123.4560e1", "1234.56"},
               {"abc", "abc"},         {"1e", "1e"},         {"1e+x", "1e+x"},
               // A malformed exponent is no number; a value of more digits
               // than any decimal holds is not written out.
               {"1e+-5", "1e+-5"},     {"1e-+5", "1e-+5"},   {"1e5000", "1e5000"},
               {"-1e-5000", "-1e-5000"}, {"0e99999999", "0"}};
  for (const auto& Case : Cases) EXPECT_EQ(PlainDecimalText(Case.Text), Case.Plain) << Case.Text;
}

TEST(ZDbcDecimalTextTest, ADecimalParameterNoDecimalHoldsRaises) {
  const Ref<TZClientVariantManager> Manager = MakeRef<TZClientVariantManager>(nullptr);
  TZVariant Value;
  // Both literals lie outside the range of a double, so they need an Extended that is wider than
  // that.
  for (const Extended Number : {1e4000L, -1e-4000L}) {
    Manager->SetAsFloat(Value, Number);
    EXPECT_THROW(DecimalParamText(Manager.get(), Value, stBigDecimal), EZSQLException);
  }
  Manager->SetAsFloat(Value, 1e300L);
  // 1e300 has no exact binary form, so the expected zeros show that the text is built from the
  // rounded digits and not from the exact binary value.
  EXPECT_EQ(DecimalParamText(Manager.get(), Value, stBigDecimal), "1" + std::string(300, '0'));
}

// Sums, differences, products and quotients worked by hand, at lengths no
// double or 64-bit integer holds.
TEST(ZDbcDecimalTextTest, ArithmeticKeepsEveryDigit) {
  // K1 and K2 differ only in the last place that a quotient keeps. Division rounds there: K1 / 4
  // has its surplus digits cut to 0.25, half a unit rounds up to a whole one, and a third of a
  // unit becomes 0.
  const std::string K1 = "1.000000000000000000000000000001", K2 = "1.000000000000000000000000000002";
  const struct {
    char Operator;
    std::string A, B, Expected;
  } Cases[] = {
      {'+', K1, "0", K1},
      {'+', K1, K1, "2.000000000000000000000000000002"},
      {'+', "1.50", "1", "2.5"},
      {'+', "-0.5", "0.5", "0"},
      {'+', "99999999999999999999", "1", "100000000000000000000"},
      {'+', "-3", "1.25", "-1.75"},
      {'-', K2, K1, "0.000000000000000000000000000001"},
      {'-', K1, K2, "-0.000000000000000000000000000001"},
      {'-', "0", "9223372036854775808", "-9223372036854775808"},
      {'-', "-9223372036854775808", "1", "-9223372036854775809"},
      {'*', K2, "2", "2.000000000000000000000000000004"},
      {'*', "-1.5", "-1.5", "2.25"},
      {'*', "0.1", "0.1", "0.01"},
      {'*', "-7", "0", "0"},
      {'*', "9223372036854775807", "2", "18446744073709551614"},
      {'/', "1", "3", "0.333333333333333333333333333333"},
      {'/', "2", "3", "0.666666666666666666666666666667"},
      {'/', "-2", "3", "-0.666666666666666666666666666667"},
      {'/', "1", "4", "0.25"},
      {'/', "10", "0.5", "20"},
      {'/', K1, "4", "0.25"},
      {'/', "0.000000000000000000000000000001", "2", "0.000000000000000000000000000001"},
      {'/', "0.000000000000000000000000000001", "3", "0"},
      {'/', "123456789012345678901234567890", "10", "12345678901234567890123456789"},
  };
  for (const auto& Case : Cases) {
    std::string Got;
    switch (Case.Operator) {
      case '+':
        Got = AddDecimalText(Case.A, Case.B);
        break;
      case '-':
        Got = SubtractDecimalText(Case.A, Case.B);
        break;
      case '*':
        Got = MultiplyDecimalText(Case.A, Case.B);
        break;
      default:
        // Division reports success through its result and writes the quotient to Got, so there is
        // nothing to compare if it fails.
        ASSERT_TRUE(DivideDecimalText(Case.A, Case.B, Got));
    }
    EXPECT_EQ(Got, Case.Expected) << Case.A << " " << Case.Operator << " " << Case.B;
  }
  std::string Quotient;
  // A zero divisor is recognized by value, however many places it is written with, and is answered
  // with false instead of an exception.
  EXPECT_FALSE(DivideDecimalText("1", "0.000", Quotient));
}

// What a column of a declared scale holds: rounded half away from zero past
// the scale, carries included, never a negative zero; fewer places stay.
TEST(ZDbcDecimalTextTest, DecimalTextAtScaleIsWhatTheColumnHolds) {
  // In 9.995 at scale 2 the dropped 5 raises 9.99, and the carry runs through to 10.00. Zeros
  // produced by rounding are kept, as in 1.0, but a shorter number such as 7 is not padded. -0.004
  // rounds to zero and loses its sign.
  const struct {
    const char* Plain;
    int Scale;
    const char* Held;
  } Cases[] = {{"1.005", 2, "1.01"},  {"1.004", 2, "1.00"},   {"9.995", 2, "10.00"},  {"-9.995", 2, "-10.00"},
               {"99.5", 0, "100"},    {"-0.5", 0, "-1"},      {"0.4", 0, "0"},        {"-0.4", 0, "0"},
               {"-0.00", 2, "0.00"},  {"-0.004", 2, "0.00"},  {"1.5", 10, "1.5"},     {"7", 2, "7"},
               {"0.999", 1, "1.0"},   {"-0", 0, "0"},         {"123.456", 3, "123.456"}};
  for (const auto& Case : Cases)
    EXPECT_EQ(DecimalTextAtScale(Case.Plain, Case.Scale), Case.Held) << Case.Plain << " at " << Case.Scale;
}

}  // namespace
}  // namespace tmx
