// The row cache's floating getters on text read it with the shared reader
// of number text, in raw and UTF-16 rows alike: the whole text is a number,
// or the getter raises.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

TEST(RowAccessorNumberText, FloatingGettersReadTheWholeTextOrRaise) {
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
        } else {
          EXPECT_EQ(R->GetDouble(Column, IsNull), Case.Value);
          EXPECT_EQ(R->GetFloat(Column, IsNull), static_cast<float>(Case.Value));
          EXPECT_EQ(R->GetBigDecimal(Column, IsNull), static_cast<Extended>(Case.Value));
        }
        EXPECT_FALSE(IsNull);
      }
    }
  }
}

}  // namespace
}  // namespace tmx::test
