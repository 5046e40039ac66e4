// The query dataset over numbers at the edges of their types on the real
// PostgreSQL server (the cases are shared: NumberRoadCases.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/datasets/NumberFieldCases.h"
#include "tests/datasets/ServerCasesTest.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryNumbersPostgreSQLTest : public ServerCasesTest<PostgreSqlTest, TNumberRoadCases> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
  std::unique_ptr<TNumberRoadCases> MakeCases() override {
    return std::make_unique<TNumberRoadCases>(
        Connection, TNumberRoadServer{"NUMERIC(65,30)", "SMALLINT", "DOUBLE PRECISION"});
  }
};

TEST_F(ZQueryNumbersPostgreSQLTest, IntegersNarrowOrRaise) {
  Cases->IntegersNarrowOrRaise();
}

TEST_F(ZQueryNumbersPostgreSQLTest, CurrencyIsExactOrRaises) {
  Cases->CurrencyIsExactOrRaises();
}

TEST_F(ZQueryNumbersPostgreSQLTest, DetailTakesTheMasterKeyExactly) {
  Cases->DetailTakesTheMasterKeyExactly();
}

TEST_F(ZQueryNumbersPostgreSQLTest, RefreshKeepsPendingCachedUpdates) {
  Cases->RefreshKeepsPendingCachedUpdates();
}

TEST_F(ZQueryNumbersPostgreSQLTest, SmallIntegerParametersRaiseOutOfRange) {
  Cases->SmallIntegerParametersRaiseOutOfRange();
}

TEST_F(ZQueryNumbersPostgreSQLTest, FloatTextIsDecimalOnly) {
  Cases->FloatTextIsDecimalOnly();
}

TEST_F(ZQueryNumbersPostgreSQLTest, DecimalShowsWhatItsColumnHolds) {
  Cases->DecimalShowsWhatItsColumnHolds();
}

// A MONEY column through a field keeps its cents, shown before the post and
// written (12345.67 was stored as 12346.00, 0.01 as 0.00, -5.5 as -6.00).
TEST_F(ZQueryNumbersPostgreSQLTest, MoneyEditKeepsItsCents) {
  const std::string Table = "ds_money_" + std::to_string(::getpid());
  Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
  Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT PRIMARY KEY, m MONEY)");
  Connection.ExecuteDirect("INSERT INTO " + Table + " VALUES (1, 1), (2, 2), (3, 3)");
  const struct {
    int Id;
    const char* Typed;
    std::int64_t Scaled;
  } Cases[] = {{1, "12345.67", 123456700}, {2, "0.01", 100}, {3, "-5.5", -55000}};
  TZQuery Query;
  Query.SetConnection(&Connection);
  Query.SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
  Query.Open();
  for (const auto& Case : Cases) {
    ASSERT_TRUE(Query.Locate("id", Variant(Case.Id), 0));
    Query.Edit();
    Query.FieldByName("m")->SetAsString(Case.Typed);
    EXPECT_EQ(Query.FieldByName("m")->AsCurrency().Scaled, Case.Scaled) << Case.Typed;
    Query.Post();
  }
  TZQuery Count;
  Count.SetConnection(&Connection);
  Count.SQL().SetText(
      "SELECT COUNT(*) FROM " + Table +
      " WHERE (id = 1 AND m = CAST(12345.67 AS money)) OR (id = 2 AND m = CAST(0.01 AS money))"
      " OR (id = 3 AND m = CAST(-5.5 AS money))");
  Count.Open();
  EXPECT_EQ(Count.Fields()[0]->AsLargeInt(), 3);
  Count.Close();
  Query.Close();
  Connection.ExecuteDirect("DROP TABLE " + Table);
}

// A money value beyond the currency range (two fraction digits reach
// 92233720368547758.07) opens with the rest: the other rows read exactly and
// may be edited; that value alone raises on every read, and a sort by the
// column raises too (the whole query failed to open).
TEST_F(ZQueryNumbersPostgreSQLTest, MoneyBeyondTheCurrencyRangeRaisesOnItsReadOnly) {
  const std::string Table = "ds_bigmoney_" + std::to_string(::getpid());
  Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
  Connection.ExecuteDirect("SET lc_monetary = 'C'");
  Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT PRIMARY KEY, m MONEY)");
  Connection.ExecuteDirect("INSERT INTO " + Table +
                           " VALUES (1, CAST(12345.67 AS money)), (2, CAST(92233720368547758.07 AS money)),"
                           " (3, CAST(-922337203685477.58 AS money)), (4, NULL)");
  // Records read in place, and copied (a bytea column is not read in place).
  for (const char* Columns : {"id, m", "id, m, CAST('x' AS bytea) AS x"}) {
    SCOPED_TRACE(Columns);
    TZQuery Query;
    Query.SetConnection(&Connection);
    Query.SQL().SetText(std::string("SELECT ") + Columns + " FROM " + Table + " ORDER BY id");
    ASSERT_NO_THROW(Query.Open());
    EXPECT_EQ(Query.RecordCount(), 4);
    const struct {
      int Id;
      std::int64_t Scaled;
    } Within[] = {{1, 123456700}, {3, -9223372036854775800LL}};
    for (const auto& Row : Within) {
      ASSERT_TRUE(Query.Locate("id", Variant(Row.Id), 0));
      EXPECT_EQ(Query.FieldByName("m")->AsCurrency().Scaled, Row.Scaled) << Row.Id;
    }
    ASSERT_TRUE(Query.Locate("id", Variant(4), 0));
    EXPECT_TRUE(Query.FieldByName("m")->IsNull());
    ASSERT_TRUE(Query.Locate("id", Variant(2), 0));
    EXPECT_FALSE(Query.FieldByName("m")->IsNull());
    for (const auto& Read : std::vector<std::function<void()>>{
             [&] { Query.FieldByName("m")->AsCurrency(); }, [&] { Query.FieldByName("m")->AsString(); },
             [&] { Query.FieldByName("m")->AsFloat(); }}) {
      try {
        Read();
        ADD_FAILURE() << "the value beyond the currency range was read";
      } catch (const std::exception& E) {
        EXPECT_NE(std::string(E.what()).find("currency"), std::string::npos) << E.what();
      }
    }
    EXPECT_EQ(Query.FieldByName("id")->AsInteger(), 2);
    // The other rows stay editable.
    ASSERT_TRUE(Query.Locate("id", Variant(1), 0));
    Query.Edit();
    Query.FieldByName("m")->SetAsString("0.01");
    Query.Post();
    EXPECT_EQ(Query.FieldByName("m")->AsCurrency().Scaled, 100);
    EXPECT_THROW(Query.SetIndexFieldNames("m"), std::exception);
    Query.Close();
    TZQuery Count;
    Count.SetConnection(&Connection);
    Count.SQL().SetText("SELECT COUNT(*) FROM " + Table + " WHERE id = 1 AND m = CAST(0.01 AS money)");
    Count.Open();
    EXPECT_EQ(Count.Fields()[0]->AsLargeInt(), 1);
    Count.Close();
    Connection.ExecuteDirect("UPDATE " + Table + " SET m = CAST(12345.67 AS money) WHERE id = 1");
  }
  Connection.ExecuteDirect("DROP TABLE " + Table);
}

// A NUMERIC that no double or currency holds raises when read as one (a
// double read inf, a currency -922337203685477.5808), and so does a double
// that no currency holds; the NUMERIC's exact text is still shown.
TEST_F(ZQueryNumbersPostgreSQLTest, DecimalNoDoubleOrCurrencyHoldsRaises) {
  TZQuery Query;
  Query.SetConnection(&Connection);
  Query.SQL().SetText(
      "SELECT CAST(1e500 AS numeric) AS big, CAST('NaN' AS numeric) AS nan, CAST(2.5 AS numeric) AS small,"
      " CAST('NaN' AS float8) AS fnan, CAST('-Infinity' AS float8) AS finf, CAST(1e34 AS float8) AS fbig");
  Query.Open();
  EXPECT_THROW(Query.FieldByName("big")->AsFloat(), EDatabaseError);
  EXPECT_THROW(Query.FieldByName("big")->AsCurrency(), EDatabaseError);
  EXPECT_EQ(Query.FieldByName("big")->AsString(), "1" + std::string(500, '0'));
  EXPECT_THROW(Query.FieldByName("nan")->AsCurrency(), EDatabaseError);
  for (const char* Name : {"fnan", "finf", "fbig"})
    EXPECT_THROW(Query.FieldByName(Name)->AsCurrency(), EDatabaseError) << Name;
  EXPECT_EQ(Query.FieldByName("small")->AsFloat(), 2.5);
  EXPECT_EQ(Query.FieldByName("small")->AsCurrency().Scaled, 25000);
}

}  // namespace
}  // namespace tmx::test
