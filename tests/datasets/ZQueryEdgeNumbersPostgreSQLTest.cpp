// The query dataset at the edges of its number types on the real PostgreSQL
// server (the cases: EdgeNumberCases.h).
#include "platform/classes/CheckedNumbers.h"
#include "tests/datasets/EdgeNumberCases.h"
#include "tests/datasets/LookupFields.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryEdgeNumbersPostgreSQLTest : public EdgeNumbersTest<PostgreSqlTest> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
  std::string DoubleType() const override { return "DOUBLE PRECISION"; }
  std::string DoubleText(const std::string& Column) const override { return "CAST(" + Column + " AS TEXT)"; }
  std::string Exact(const std::string& Column) const override { return "CAST(" + Column + " AS NUMERIC)"; }
  std::string IntegerQuotient(const std::string& Dividend, const std::string& Divisor) const override {
    return "(" + Dividend + " / " + Divisor + ")";
  }
};

TEST_F(ZQueryEdgeNumbersPostgreSQLTest, TextAgainstAFloatIsOneRuleFromBothSides) {
  TextAgainstAFloatIsOneRuleFromBothSides();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, IntegersDivideTruncating) {
  IntegersDivideTruncating();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, LargeDoublesEqualTheirOwnText) {
  LargeDoublesEqualTheirOwnText();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, NegatedSmallestBigintIsExact) {
  NegatedSmallestBigintIsExact();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, NanOrdersAboveEveryNumber) {
  NanOrdersAboveEveryNumber();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, NumericWithoutPlacesIsExact) {
  NumericWithoutPlacesIsExact();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, FilterChangedWhileFilteringIsRefused) {
  FilterChangedWhileFilteringIsRefused();
}

TEST_F(ZQueryEdgeNumbersPostgreSQLTest, FloatsCompareExactly) {
  FloatsCompareExactly();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, IntegerWithADoubleReckonsInFloat) {
  IntegerWithADoubleReckonsInFloat();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, SinglesCompareAtTheirPrecision) {
  SinglesCompareAtTheirPrecision("REAL");
}

// Money reckons and matches as the decimal it is, in filters and by Locate
// and Lookup keys (a double key as its shortest text), as the server's WHERE
// over the money as a NUMERIC finds it.
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, MoneyComparesExactly) {
  Make("m MONEY", "(1, 7835636875235.49), (2, -17114657.16), (3, -30256384683262.37), (4, 12.34), (5, 0.1), "
                  "(6, 0), (7, NULL)");
  const std::string M = Exact("m");
  const struct {
    const char* Filter;
    std::string Server;
  } Filters[] = {
      {"-m + -30256384683262.37000001 = 0", "-" + M + " + -30256384683262.37000001 = 0"},
      {"-m - 30256384683262.37 = 0", "-" + M + " - 30256384683262.37 = 0"},
      {"m = 12.340001", M + " = 12.340001"},
      {"m > 12.3399999999999999999", M + " > 12.3399999999999999999"},
      {"m * 3 = 23506910625706.47", M + " * 3 = 23506910625706.47"},
      {"m / 3 < -5704885.72", M + " / 3 < -5704885.72"},
      {"m + 0.00001 > 0.1", M + " + 0.00001 > 0.1"},
  };
  for (const auto& Case : Filters) {
    try {
      EXPECT_EQ(FilteredIds(*Query, "m IS NOT NULL AND " + std::string(Case.Filter)), ServerIds(Case.Server))
          << Case.Filter;
    } catch (const std::exception& Ex) {
      ADD_FAILURE() << Case.Filter << ": " << Ex.what();
      Query->SetFiltered(false);
    }
  }
  for (const double Key : {7835636875235.49, -17114657.16, 0.1, 12.34, 12.340000000000002}) {
    const std::string Text = ShortestFloatText(Key);
    const int Found = FirstServerId(M + " = " + Text);
    EXPECT_EQ(LocatedId(*Query, "m", Variant(Key)), Found) << Text;
    const Variant Looked = Query->Lookup("m", Variant(Key), "id");
    EXPECT_EQ(Looked.IsNull() ? 0 : Looked.AsInteger(), Found) << Text;
  }
}

// Money travels whole, at both ends of the currency range: Lookup answers
// it as a currency (a double holds 15 of its digits: 922337203685477.57
// came back as 922337203685477.6, which no currency holds), a currency key
// finds its row by Locate and Lookup, a refresh finds the row again by it,
// and a lookup field of money takes it. Each value is the server's text of
// the money as a NUMERIC.
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, MoneyTravelsWholeThroughLookup) {
  Make("m MONEY", "(1, 922337203685477.57), (2, -922337203685477.58), (3, 0.01), (4, 12.34), "
                  "(5, 92233720368547.75), (6, NULL)");
  const std::string M = Exact("m");
  std::vector<Currency> Held;
  for (int Id = 1; Id <= 5; ++Id) {
    const std::string Text = ServerText(M, Id);
    const std::optional<Currency> Money = CurrencyOfDecimalText(Text);
    ASSERT_TRUE(Money) << Text;
    Held.push_back(*Money);
    const Variant Looked = Query->Lookup("id", Variant(Id), "m");
    EXPECT_EQ(Looked.VarType(), varCurrency) << Text;
    EXPECT_EQ(Looked.AsCurrency().Scaled, Money->Scaled) << Text;
    EXPECT_EQ(LocatedId(*Query, "m", Variant(*Money)), FirstServerId(M + " = " + Text)) << Text;
    const Variant Found = Query->Lookup("m", Variant(*Money), "id");
    EXPECT_EQ(Found.IsNull() ? 0 : Found.AsInteger(), FirstServerId(M + " = " + Text)) << Text;
    ASSERT_TRUE(Query->Locate("id", Variant(Id), 0));
    Query->Refresh();
    EXPECT_EQ(Query->FieldByName("id")->AsInteger(), Id) << Text;
  }
  TZQuery Details;
  Details.SetConnection(Connection.get());
  Details.SQL().SetText("SELECT id FROM " + Table + " ORDER BY id");
  MakeColumnsFields(Details);
  const auto LookUp = [&](TField* Looked, const std::string& Name) {
    JoinLookupField(Details, Looked, Name, Query.get(), "id", "id", "m");
  };
  LookUp(new TBCDField(&Details), "looked");
  // A currency field takes the money whole too (through its double,
  // 922337203685477.57 was out of the range of a currency).
  LookUp(new TCurrencyField(&Details), "looked_currency");
  Details.Open();
  for (int Id = 1; Id <= 5; ++Id) {
    ASSERT_TRUE(Details.Locate("id", Variant(Id), 0));
    for (const char* Name : {"looked", "looked_currency"})
      EXPECT_EQ(Details.FieldByName(Name)->AsCurrency().Scaled, Held[static_cast<std::size_t>(Id - 1)].Scaled)
          << Name << " " << Id;
  }
  ASSERT_TRUE(Details.Locate("id", Variant(6), 0));
  EXPECT_TRUE(Details.FieldByName("looked")->IsNull());
  EXPECT_TRUE(Details.FieldByName("looked_currency")->IsNull());
  Details.Close();
}

}  // namespace
}  // namespace tmx::test
