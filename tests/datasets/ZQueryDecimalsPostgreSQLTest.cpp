// The query dataset over a table of decimals on the real PostgreSQL server
// (the cases are shared with MariaDB: DecimalTableCases.h).
#include <gtest/gtest.h>

#include <limits>

#include "tests/datasets/DecimalTableCases.h"
#include "tests/datasets/ServerCasesTest.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryDecimalsPostgreSQLTest : public ServerCasesTest<PostgreSqlTest, TDecimalTableCases> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
  std::unique_ptr<TDecimalTableCases> MakeCases() override {
    return std::make_unique<TDecimalTableCases>(Connection);
  }
};

TEST_F(ZQueryDecimalsPostgreSQLTest, NullDecimalsStayNull) {
  Cases->NullDecimalsStayNull();
}

TEST_F(ZQueryDecimalsPostgreSQLTest, ReadInPlaceGivesTheSameText) {
  Cases->ReadInPlaceGivesTheSameText();
}

TEST_F(ZQueryDecimalsPostgreSQLTest, WideDecimalTextIsExact) {
  Cases->WideDecimalTextIsExact();
}

TEST_F(ZQueryDecimalsPostgreSQLTest, NumberTextIsReadWhole) {
  Cases->NumberTextIsReadWhole();
}

// PostgreSQL refuses the value ("numeric field overflow").
TEST_F(ZQueryDecimalsPostgreSQLTest, RefusedPostLeavesNothingPending) {
  Cases->RefusedPostLeavesNothingPending("1e30");
}

// A NUMERIC without scale holds more digits than any floating value: what
// is typed is what is stored (it was stored as 98765432109876543208).
TEST_F(ZQueryDecimalsPostgreSQLTest, NumericWithoutScaleIsWrittenExactly) {
  Cases->OpenAll();
  Cases->GoTo(1);
  Cases->Query->Edit();
  Cases->Field("num")->SetAsString("98765432109876543210.0123456789");
  Cases->Query->Post();
  EXPECT_EQ(Cases->Count("num = 98765432109876543210.0123456789 AND note = 'a'"), 1);
  Cases->OpenAll();
  Cases->GoTo(1);
  EXPECT_EQ(Cases->Field("num")->AsString(), "98765432109876543210.0123456789");
}

// PostgreSQL's NUMERIC holds 'NaN' and the infinities: the dataset shows
// them as themselves, filters beside them, and writes them back as
// themselves, whether the row's other column is edited or the number is set
// as a floating value (the floating setters stored each as 0).
TEST_F(ZQueryDecimalsPostgreSQLTest, NotANumberAndTheInfinitiesAreShownAndWrittenAsThemselves) {
  Connection.ExecuteDirect("UPDATE " + Cases->Table() + " SET num = 'NaN' WHERE id = 2");
  Cases->OpenAll();
  Cases->GoTo(2);
  EXPECT_EQ(Cases->Field("num")->AsString(), "NaN");
  Cases->Query->Edit();
  Cases->Field("note")->SetAsString("bb");
  Cases->Query->Post();
  EXPECT_EQ(Cases->Count("id = 2 AND num = 'NaN' AND note = 'bb'"), 1);

  Cases->Query->SetFiltered(false);
  Cases->Query->SetFilter("num = 1234567890");
  Cases->Query->SetFiltered(true);
  EXPECT_EQ(Cases->Query->RecordCount(), 1) << "the row of NaN is not taken for a number";
  Cases->Query->SetFiltered(false);

  const struct {
    double value;
    const char* stored;
  } cases[] = {{std::numeric_limits<double>::quiet_NaN(), "NaN"},
               {std::numeric_limits<double>::infinity(), "Infinity"},
               {-std::numeric_limits<double>::infinity(), "-Infinity"}};
  for (const auto& c : cases) {
    Cases->OpenAll();
    Cases->GoTo(1);
    Cases->Query->Edit();
    Cases->Field("num")->SetAsFloat(c.value);
    Cases->Query->Post();
    EXPECT_EQ(Cases->Count(std::string("id = 1 AND num = '") + c.stored + "'"), 1) << c.stored;
    Cases->OpenAll();
    Cases->GoTo(1);
    EXPECT_EQ(Cases->Field("num")->AsString(), c.stored);
  }
}

}  // namespace
}  // namespace tmx::test
