// The query dataset over numbers at the edges of their types on the real
// PostgreSQL server (the cases are shared: NumberRoadCases.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/classes/CheckedNumbers.h"
#include "tests/datasets/NumberFieldCases.h"
#include "tests/datasets/RoundedWriteCases.h"
#include "tests/datasets/QueryRows.h"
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

TEST_F(ZQueryNumbersPostgreSQLTest, FloatFieldDeclaredForAFixedPointColumnOpens) {
  TDeclaredFloatFieldCases(Connection).FloatFieldDeclaredForAFixedPointColumnOpens({"NUMERIC(10,2)", "NUMERIC(15,3)", "NUMERIC(38,10)", "NUMERIC", "REAL"});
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

// The count the server gives for a condition on the test's table.
int CountWhere(TZConnection& Connection, const std::string& Table, const std::string& Where) {
  TZQuery Count;
  Count.SetConnection(&Connection);
  Count.SQL().SetText("SELECT COUNT(*) FROM " + Table + " WHERE " + Where);
  Count.Open();
  const int Result = Count.Fields()[0]->AsInteger();
  Count.Close();
  return Result;
}

// Whether the server takes the text as a value of the type.
bool ServerTakes(TZConnection& Connection, const std::string& Text, const std::string& Type) {
  try {
    TZQuery Cast;
    Cast.SetConnection(&Connection);
    Cast.SQL().SetText("SELECT CAST('" + Text + "' AS " + Type + ")");
    Cast.Open();
    Cast.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Money typed with more places than the session keeps is rounded once, from
// its text, as the server rounds its own money text ('0.00495' is $0.00 and
// '12.344999' $12.34, never $0.01 and $12.35 by way of four places), whether
// typed as text or given as the double of that text.
TEST_F(ZQueryNumbersPostgreSQLTest, MoneyWithMorePlacesThanTheSessionKeepsIsRoundedOnce) {
  const std::string Table = "ds_money_places_" + std::to_string(::getpid());
  const std::vector<std::string> Typed{"0.00495",  "12.344999", "-0.005",  "-12.345", "0.005",
                                       "7.994999", "-0.00499",  "1.5e-3",  "5e-3",    "92233720368547758.07",
                                       "0.1",      "123.4550001"};
  Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
  Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT PRIMARY KEY, m MONEY)");
  for (std::size_t I = 0; I < 2 * Typed.size(); ++I)
    Connection.ExecuteDirect("INSERT INTO " + Table + " VALUES (" + std::to_string(I) + ", 1)");
  TZQuery Query;
  Query.SetConnection(&Connection);
  Query.SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
  Query.Open();
  for (std::size_t I = 0; I < Typed.size(); ++I) {
    for (bool AsFloat : {false, true}) {
      const int Id = static_cast<int>(2 * I + (AsFloat ? 1 : 0));
      const std::string& Text = Typed[I];
      SCOPED_TRACE(Text + (AsFloat ? " as a double" : " as text"));
      ASSERT_TRUE(Query.Locate("id", Variant(Id), 0));
      Query.Edit();
      TField* M = Query.FieldByName("m");
      // A value beyond the currency range is refused, and the record keeps
      // its former one.
      if (!CurrencyOfDecimalText(Text)) {
        EXPECT_THROW(AsFloat ? M->SetAsFloat(std::strtod(Text.c_str(), nullptr)) : M->SetAsString(Text),
                     EDatabaseError);
        EXPECT_EQ(M->AsCurrency().Scaled, 10000);
        Query.Cancel();
        continue;
      }
      if (AsFloat)
        M->SetAsFloat(std::strtod(Text.c_str(), nullptr));
      else
        M->SetAsString(Text);
      Query.Post();
      // Money text has no exponent: such a number is read as a numeric first.
      const std::string Money = Text.find('e') == std::string::npos
                                    ? "CAST('" + Text + "' AS money)"
                                    : "CAST(CAST('" + Text + "' AS numeric) AS money)";
      EXPECT_EQ(CountWhere(Connection, Table, "id = " + std::to_string(Id) + " AND m = " + Money), 1);
    }
  }
  Query.Close();
  Connection.ExecuteDirect("DROP TABLE " + Table);
}

// A REAL field takes what the server's real holds and refuses the rest, as
// the server refuses it (1e40 was written as Infinity, 1e-50 as 0); what it
// takes is written as the server reads the same text.
TEST_F(ZQueryNumbersPostgreSQLTest, RealFieldRefusesWhatTheServersRealCannotHold) {
  const std::string Table = "ds_real_" + std::to_string(::getpid());
  const std::vector<std::string> Texts{"1e40",  "-1e40",        "1e-50",  "-1e-46",    "3.4028236e38",
                                       "1e39",  "3.4028235e38", "1e-45",  "-1e-40",    "1.17549435e-38",
                                       "0.1",   "-0",           "16777217", "Infinity", "-Infinity"};
  Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
  Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT PRIMARY KEY, r REAL)");
  for (std::size_t I = 0; I < 2 * Texts.size(); ++I)
    Connection.ExecuteDirect("INSERT INTO " + Table + " VALUES (" + std::to_string(I) + ", 2)");
  TZQuery Query;
  Query.SetConnection(&Connection);
  Query.SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
  Query.Open();
  int Refused = 0;
  for (std::size_t I = 0; I < Texts.size(); ++I) {
    const std::string& Text = Texts[I];
    const bool Takes = ServerTakes(Connection, Text, "real");
    Refused += Takes ? 0 : 1;
    for (bool AsFloat : {false, true}) {
      const int Id = static_cast<int>(2 * I + (AsFloat ? 1 : 0));
      SCOPED_TRACE(Text + (AsFloat ? " as a double" : " as text"));
      ASSERT_TRUE(Query.Locate("id", Variant(Id), 0));
      Query.Edit();
      TField* R = Query.FieldByName("r");
      const auto Write = [&] {
        if (AsFloat)
          R->SetAsFloat(std::strtod(Text.c_str(), nullptr));
        else
          R->SetAsString(Text);
      };
      if (!Takes) {
        EXPECT_THROW(Write(), EDatabaseError);
        EXPECT_EQ(R->AsFloat(), 2);
        Query.Cancel();
        continue;
      }
      Write();
      Query.Post();
      EXPECT_EQ(CountWhere(Connection, Table, "id = " + std::to_string(Id) + " AND r = CAST('" + Text + "' AS real)"),
                1);
    }
  }
  EXPECT_EQ(Refused, 6);  // the server's own refusals, so the cases reach both sides
  Query.Close();
  Connection.ExecuteDirect("DROP TABLE " + Table);
}

// An integer literal with a float column in a filter's arithmetic is
// reckoned as a double, as the server widens it: its fraction is kept, and a
// value past the 64 bits neither raises nor wraps.
TEST_F(ZQueryNumbersPostgreSQLTest, IntegerWithFloatInAFilterIsReckonedAsADouble) {
  const std::string Table = "ds_intfloat_" + std::to_string(::getpid());
  Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
  Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT PRIMARY KEY, f DOUBLE PRECISION)");
  Connection.ExecuteDirect("INSERT INTO " + Table +
                           " VALUES (1, 0.5), (2, -0.5), (3, 1e23), (4, -2.5), (5, 0), (6, -1e30), (7, 2.25)");
  TZQuery Query;
  Query.SetConnection(&Connection);
  Query.SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
  Query.Open();
  for (const char* Filter : {"(0 - f) > 0", "(1 + f) > 1", "(2 * f) < 1", "(1 - f) = 0.5", "(-90 - f) < -90",
                             "(3 + f) = 5.25", "(7 / f) > 1"}) {
    TZQuery Server;
    Server.SetConnection(&Connection);
    Server.SQL().SetText("SELECT id FROM " + Table + " WHERE f <> 0 AND " + Filter + " ORDER BY id");
    Server.Open();
    EXPECT_EQ(FilteredIds(Query, std::string("f <> 0 AND ") + Filter), Ids(Server)) << Filter;
  }
  Query.Close();
  Connection.ExecuteDirect("DROP TABLE " + Table);
}

// A row holding a money beyond the currency range is edited in its other
// columns like any row: the post writes them and leaves the money as it was,
// and the row is read again; only a read of that money raises. So too where
// every column is written and found by (the money was not edited).
TEST_F(ZQueryNumbersPostgreSQLTest, ARowWithMoneyBeyondTheCurrencyRangeTakesEditsOfItsOtherColumns) {
  const std::string Table = "ds_bigmoney_edit_" + std::to_string(::getpid());
  Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
  Connection.ExecuteDirect("SET lc_monetary = 'C'");
  Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT PRIMARY KEY, m MONEY, note TEXT)");
  Connection.ExecuteDirect("INSERT INTO " + Table + " VALUES (1, CAST(92233720368547758.07 AS money), 'a')");
  const std::string Beyond = "m = CAST(92233720368547758.07 AS money)";
  for (const auto& [Cached, UpdateAll] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(std::string(Cached ? "cached updates" : "written at once") +
                 (UpdateAll ? ", every column" : ", changed columns by key"));
    TZQuery Query;
    Query.SetConnection(&Connection);
    Query.SetCachedUpdates(Cached);
    if (UpdateAll) {
      Query.SetUpdateMode(umUpdateAll);
      Query.SetWhereMode(wmWhereAll);
    }
    Query.SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
    Query.Open();
    const std::string Note = std::string(Cached ? "cached" : "at once") + (UpdateAll ? " all" : "");
    Query.Edit();
    Query.FieldByName("note")->SetAsString(Note);
    ASSERT_NO_THROW(Query.Post());
    if (Cached) {
      ASSERT_NO_THROW(Query.ApplyUpdates());
    }
    EXPECT_EQ(CountWhere(Connection, Table, "id = 1 AND note = '" + Note + "' AND " + Beyond), 1);
    ASSERT_NO_THROW(Query.Refresh());
    EXPECT_EQ(Query.FieldByName("note")->AsString(), Note);
    EXPECT_FALSE(Query.FieldByName("m")->IsNull());
    EXPECT_THROW(Query.FieldByName("m")->AsCurrency(), std::exception);
    Query.Close();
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

TEST_F(ZQueryNumbersPostgreSQLTest, WritesRoundOnceAsTheServerRoundsTheValue) {
  TRoundedWriteCases(Connection, "TEXT").WritesRoundOnceAsTheServerRoundsTheValue();
}

}  // namespace
}  // namespace tmx::test
