// The row cache's floating and currency getters on text read it with the
// shared readers of number text, in raw and UTF-16 rows alike: the whole
// text is a number, or the getter raises.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

TEST(RowAccessorNumberText, NumericGettersReadTheWholeTextOrRaise) {
  const struct {
    const char16_t* Text;
    double Value;  // NAN: the getters raise
  } Cases[] = {{u"12.5", 12.5},  {u" 7 ", 7},   {u"-1e3", -1000}, {u"+2.5E-1", 0.25}, {u"12abc", NAN},
               {u"0x10", NAN},   {u"", NAN},    {u"7\n", NAN},    {u"1,5", NAN},      {u"1,000", NAN},
               {u"2E2E", NAN},   {u"1e+-5", NAN}, {u"R$ 1.234,56", NAN}};
  const std::function<std::unique_ptr<TTestConSettings>()> Settings[] = {RawUtf8Settings, Utf16Settings};
  for (const auto& MakeSettings : Settings) {
    const std::unique_ptr<TTestConSettings> CS = MakeSettings();
    TRow R({stString, stUnicodeString}, CS->Get());
    for (const auto& Case : Cases) {
      SCOPED_TRACE(Utf8(Case.Text));
      R->SetString(1, Case.Text);
      R->SetString(2, Case.Text);
      bool IsNull = false;
      for (int Column : {1, 2}) {
        if (std::isnan(Case.Value)) {
          EXPECT_THROW(R->GetDouble(Column, IsNull), EZSQLException);
          EXPECT_THROW(R->GetFloat(Column, IsNull), EZSQLException);
          EXPECT_THROW(R->GetBigDecimal(Column, IsNull), EZSQLException);
          EXPECT_THROW(R->GetCurrency(Column, IsNull), EZSQLException);
        } else {
          EXPECT_EQ(R->GetDouble(Column, IsNull), Case.Value);
          EXPECT_EQ(R->GetFloat(Column, IsNull), static_cast<float>(Case.Value));
          EXPECT_EQ(R->GetBigDecimal(Column, IsNull), static_cast<Extended>(Case.Value));
          EXPECT_EQ(R->GetCurrency(Column, IsNull).Scaled, std::llround(Case.Value * 10000));
        }
        EXPECT_FALSE(IsNull);
      }
    }
  }
}

// Decimal text of more than four places: exact to four, half away from zero.
TEST(RowAccessorNumberText, CurrencyOfLongerDecimalTextIsRoundedToFourPlaces) {
  const std::unique_ptr<TTestConSettings> CS = RawUtf8Settings();
  TRow R({stString}, CS->Get());
  bool IsNull = false;
  for (const auto& [Text, Scaled] : {std::pair<const char16_t*, std::int64_t>{u"12.50000000", 125000},
                                     {u"12.34567", 123457}, {u"-12.34565", -123457}}) {
    R->SetString(1, Text);
    EXPECT_EQ(R->GetCurrency(1, IsNull).Scaled, Scaled) << Utf8(Text);
  }
  R->SetString(1, u"1e30");
  EXPECT_THROW(R->GetCurrency(1, IsNull), EZSQLException);
}

}  // namespace
}  // namespace tmx::test
