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
  for (const Extended Number : {1e4000L, -1e-4000L}) {
    Manager->SetAsFloat(Value, Number);
    EXPECT_THROW(DecimalParamText(Manager.get(), Value, stBigDecimal), EZSQLException);
  }
  Manager->SetAsFloat(Value, 1e300L);
  EXPECT_EQ(DecimalParamText(Manager.get(), Value, stBigDecimal), "1" + std::string(300, '0'));
}

}  // namespace
}  // namespace tmx
