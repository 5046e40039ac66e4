// The query dataset at the edges of its number types on a real server: large
// doubles written as the server prints them, the negation of the smallest
// BIGINT, NaN and the infinities, NUMERIC columns without places, BIGINT
// UNSIGNED past 2^63, and a filter changed while it is applied. Every
// expected row comes from the server's own WHERE or ORDER BY. Each server's
// test file gives its connection protocol and its SQL dialect.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/QueryRows.h"

namespace tmx::test {

template <class ServerTest>
class EdgeNumbersTest : public ServerTest {
 protected:
  virtual std::string Protocol() const = 0;
  // The column type of a double, and an expression giving the server's
  // text of double column Column.
  virtual std::string DoubleType() const = 0;
  virtual std::string DoubleText(const std::string& Column) const = 0;
  // Column as an exact decimal of at least 20 digits.
  virtual std::string Exact(const std::string& Column) const = 0;
  // The server's quotient of two integers truncated toward zero.
  virtual std::string IntegerQuotient(const std::string& Dividend, const std::string& Divisor) const = 0;

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    Table = "ds_edges_" + std::to_string(::getpid());
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, this->Server, Protocol());
    Connection->Connect();
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(Connection.get());
  }
  void TearDown() override {
    Query.reset();
    DropTables(Connection.get(), {Table});
    Connection.reset();
    ServerTest::TearDown();
  }

  // Makes the test's table with the given columns (after "id INT") and rows,
  // and opens the query over it in id order.
  void Make(const std::string& Columns, const std::string& Rows) {
    Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Table);
    Connection->ExecuteDirect("CREATE TABLE " + Table + " (id INT NOT NULL PRIMARY KEY, " + Columns + ")");
    Connection->ExecuteDirect("INSERT INTO " + Table + " VALUES " + Rows);
    Query->Close();
    Query->SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
    Query->Open();
  }

  // The ids the server selects, in the order given (id order by default).
  std::vector<int> ServerIds(const std::string& Where, const std::string& OrderBy = "id") {
    TZQuery Server;
    Server.SetConnection(Connection.get());
    Server.SQL().SetText("SELECT id FROM " + Table + " WHERE " + Where + " ORDER BY " + OrderBy);
    Server.Open();
    return Ids(Server);
  }
  // The first of them, or 0: where Locate from the first row lands.
  int FirstServerId(const std::string& Where) {
    const std::vector<int> Found = ServerIds(Where);
    return Found.empty() ? 0 : Found.front();
  }
  std::string ServerText(const std::string& Expression, int Id) {
    TZQuery Server;
    Server.SetConnection(Connection.get());
    Server.SQL().SetText("SELECT " + Expression + " AS t FROM " + Table + " WHERE id = " + std::to_string(Id));
    Server.Open();
    return Server.FieldByName("t")->AsString();
  }

  // A double written as the server prints it equals the row holding it, in
  // a filter and in Locate, as the server's WHERE finds it by that text.
  void LargeDoublesEqualTheirOwnText() {
    Make("f " + DoubleType(),
         "(1, 1e23), (2, 1.7976931348623157e308), (3, 1234567890123456.7), (4, -1e23), (5, 0), (6, NULL)");
    for (int Id = 1; Id <= 4; ++Id) {
      const std::string Text = ServerText(DoubleText("f"), Id);
      for (const char* Op : {" = ", " <> ", " < ", " >= "}) {
        const std::string Where = std::string("f") + Op + Text;
        EXPECT_EQ(FilteredIds(*Query, "f IS NOT NULL AND " + Where), ServerIds(Where)) << Where;
      }
      EXPECT_EQ(LocatedId(*Query, "f", Variant(Text)), FirstServerId("f = " + Text)) << Text;
      // The double the field reads as the key.
      ASSERT_TRUE(Query->Locate("id", Variant(Id), 0));
      const double Value = Query->FieldByName("f")->AsFloat();
      EXPECT_EQ(LocatedId(*Query, "f", Variant(Value)), Id) << Text;
    }
  }

  // A double equals a number as the server's WHERE compares them: exactly,
  // the number read once as a double (0.1 + 0.2 is not 0.3; values 1e-6
  // apart differ), in filters from either side, Locate and Lookup, by a key
  // given as text or as a double.
  void FloatsCompareExactly() {
    Make("f " + DoubleType(),
         "(1, 0.30000000000000004), (2, 0.3), (3, 1e23), (4, 1.7976931348623157e308), (5, 1234567890123456.7), "
         "(6, 1.000001), (7, 1.000002), (8, 1), (9, 0.000001), (10, 0), (11, NULL)");
    for (const char* Number : {"0.3", "0.30000000000000004", "0.1", "1e23", "99999999999999991611392.0",
                               "1.7976931348623157e308", "1234567890123456.7", "1234567890123456.8",
                               "1.000001", "1.0000015", "1.000002", "1", "0.000001", "0.0000001"}) {
      const std::string Key = Number;
      for (const char* Op : {" = ", " <> ", " < ", " >= "}) {
        const std::string Where = "f" + std::string(Op) + Key;
        EXPECT_EQ(FilteredIds(*Query, "f IS NOT NULL AND " + Where), ServerIds(Where)) << Where;
      }
      // (An integer on the left compares as an integer: README.)
      if (Key.find_first_of(".e") != std::string::npos) {
        EXPECT_EQ(FilteredIds(*Query, "f IS NOT NULL AND " + Key + " = f"), ServerIds("f = " + Key)) << Key;
      }
      // A text compared with a float reckoned from the column: by value.
      for (const char* Op : {" = ", " < "}) {
        const std::string Where = "'" + Key + "'" + Op + "(f * 1)";
        EXPECT_EQ(FilteredIds(*Query, "f IS NOT NULL AND " + Where), ServerIds(Where)) << Where;
      }
      const int Found = FirstServerId("f = " + Key);
      EXPECT_EQ(LocatedId(*Query, "f", Variant(Key)), Found) << Key;
      EXPECT_EQ(LocatedId(*Query, "f", Variant(std::strtod(Number, nullptr))), Found) << Key;
      const Variant Looked = Query->Lookup("f", Variant(Key), "id");
      EXPECT_EQ(Looked.IsNull() ? 0 : Looked.AsInteger(), Found) << Key;
    }
  }

  // An integer on the left of +, -, * or / with a double reckons in
  // floating point, as the server does: a fraction of the double is kept
  // and a double past 64 bits takes part; a decimal with a double reckons
  // as the double nearest it, and doubles at a double's precision.
  void IntegerWithADoubleReckonsInFloat() {
    Make("f " + DoubleType(),
         "(1, 1.5), (2, 1e30), (3, -2.25), (4, 72), (5, 0.5), (6, NULL), (7, -83421104347444.33), "
         "(8, 4.3111719815259966e-19)");
    // A decimal with a double: the double nearest the decimal, as the
    // server reads it (the difference of equal values is 0).
    for (const char* Where : {"73 - f = 71.5", "73 - f > 71", "-81 - f < -82", "2 * f = 3", "10 + f < 8",
                              "1 - f < 0", "7 / f > 4.6", "1 + f > 1e29", "3 * f < -6.5",
                              "-83421104347444.33 - f < 0", "f + 83421104347444.33 <> 0",
                              "(-83421104347444.33 - f) / 7 > 0", "f * 1.5 = -125131656521166.495",
                              "((f + 5.5) - 5.5) <= 5e-324", "((f + f * 0 + 5.5) - 5.5) = 0"}) {
      try {
        EXPECT_EQ(FilteredIds(*Query, "f IS NOT NULL AND " + std::string(Where)), ServerIds(Where)) << Where;
      } catch (const std::exception& Ex) {
        ADD_FAILURE() << Where << ": " << Ex.what();
        Query->SetFiltered(false);
      }
    }
  }

  // A text that is no number orders after every number, and a number text
  // compares by value, whichever side of the comparison the float column
  // stands on, on the filter's compiled road (a bare column against a
  // constant) and on the expression's (arithmetic on the column) alike.
  // Expected by hand: the rule is the filter's own (the servers refuse or
  // read such a text as 0).
  void TextAgainstAFloatIsOneRuleFromBothSides() {
    Make("f " + DoubleType(), "(1, 1.5), (2, -2), (3, 0), (4, 1e300), (5, NULL)");
    const struct {
      const char* Filter;
      std::vector<int> Expected;
    } Cases[] = {
        {"f < 'ana'", {1, 2, 3, 4}},   {"'ana' > f", {1, 2, 3, 4}},   {"f <= 'ana'", {1, 2, 3, 4}},
        {"'ana' >= f", {1, 2, 3, 4}},  {"f > 'ana'", {}},             {"'ana' < f", {}},
        {"f = 'ana'", {}},             {"'ana' = f", {}},             {"f <> 'ana'", {1, 2, 3, 4}},
        {"'ana' <> f", {1, 2, 3, 4}},  {"f < '1.5'", {2, 3}},         {"'1.5' > f", {2, 3}},
        {"f = '1.5'", {1}},            {"'1.5' = f", {1}},            {"'-2' >= f", {2}},
        {"f >= '1e300'", {4}},         {"'' > f", {1, 2, 3, 4}},      {"f < ''", {1, 2, 3, 4}},
    };
    for (const auto& Case : Cases) {
      for (const std::string Column : {"f", "(f + 0)"}) {
        std::string Filter = Case.Filter;
        Filter.replace(Filter.find('f'), 1, Column);
        EXPECT_EQ(FilteredIds(*Query, "f IS NOT NULL AND " + Filter), Case.Expected) << Filter;
      }
    }
  }

  // "/" of two integers truncates toward zero (-7 / 2 is -3), columns and
  // constants alike, as the server's integer division does; a decimal
  // operand keeps the exact quotient.
  void IntegersDivideTruncating() {
    Make("i INT, n DECIMAL(12,2)", "(1, 7, 7), (2, -7, -7), (3, 5, 5), (4, -1, -1), (5, 0, 0), (6, NULL, NULL)");
    const std::string I2 = IntegerQuotient("i", "2");
    const struct {
      std::string Filter, Where;
    } Cases[] = {
        {"i / 2 = 3", I2 + " = 3"},
        {"i / 2 = -3", I2 + " = -3"},
        {"i / 2 = 0", I2 + " = 0"},
        {"i / 2 < 0", I2 + " < 0"},
        {"i / -2 = 3", IntegerQuotient("i", "-2") + " = 3"},
        {"i / 2 * 2 = i", I2 + " * 2 = i"},
        {"i / 2 = 3.5", I2 + " = 3.5"},
        {"7 / 2 = 3 AND i > 0", IntegerQuotient("7", "2") + " = 3 AND i > 0"},
        {"-7 / 2 = -3 AND i > 0", IntegerQuotient("-7", "2") + " = -3 AND i > 0"},
        {"i / (1 + 1) = -3", I2 + " = -3"},
        {"n / 2 = 3.5", "n / 2 = 3.5"},
        {"n / 2 = -3.5", "n / 2 = -3.5"},
        {"i / 2.0 = 3.5", "i / 2.0 = 3.5"},
    };
    for (const auto& Case : Cases)
      EXPECT_EQ(FilteredIds(*Query, "i IS NOT NULL AND " + Case.Filter), ServerIds("i IS NOT NULL AND " + Case.Where))
          << Case.Filter;
  }

  // "-b" of the smallest BIGINT is its exact value, 2^63, as the server's
  // decimal reckons it (both servers refuse the BIGINT negation itself); the
  // literal -9223372036854775808 (the minus of an integer past 64 bits) and
  // wider integers are numbers of the filter all the same.
  void NegatedSmallestBigintIsExact() {
    Make("b BIGINT", "(1, -9223372036854775808), (2, 5), (3, 0), (4, -5), (5, 9223372036854775807), (6, NULL)");
    const std::string MinusB = "-" + Exact("b");
    const struct {
      const char* Filter;
      std::string Server;
    } Cases[] = {
        {"-b < 0", MinusB + " < 0"},
        {"-b > 0", MinusB + " > 0"},
        {"-b = 9223372036854775808.0", MinusB + " = 9223372036854775808"},
        {"-b > 9223372036854775807", MinusB + " > 9223372036854775807"},
        {"-b - 1 = 9223372036854775807", MinusB + " - 1 = 9223372036854775807"},
        {"0 - b > 9223372036854775807", "0 - " + Exact("b") + " > 9223372036854775807"},
        {"b = -9223372036854775808", Exact("b") + " = -9223372036854775808"},
        {"-9223372036854775808 < b", "-9223372036854775808 < " + Exact("b")},
        {"b - 1 < -9223372036854775808", Exact("b") + " - 1 < -9223372036854775808"},
        {"-b = 9223372036854775808", MinusB + " = 9223372036854775808"},
        {"b * 2 > -18446744073709551615", Exact("b") + " * 2 > -18446744073709551615"},
    };
    for (const auto& Case : Cases)
      EXPECT_EQ(FilteredIds(*Query, "b IS NOT NULL AND (" + std::string(Case.Filter) + ")"),
                ServerIds(Case.Server))
          << Case.Filter;
  }

  // A filter changed from OnFilterRecord while the rows are filtered is
  // refused with a clear error: the rows the filter shows stay those the
  // server's WHERE selects for it.
  void FilterChangedWhileFilteringIsRefused() {
    Make("b BIGINT", "(1, 1), (2, 2), (3, 3), (4, 4), (5, 5)");
    Query->SetFilter("b > 1");
    int Calls = 0;
    std::string Refusal;
    Query->OnFilterRecord = [&](TDataSet*, bool& Accept) {
      Accept = true;
      if (++Calls != 2) return;
      for (int Change = 0; Change < 2; ++Change) {
        try {
          if (Change == 0) Query->SetFilter("b > 3");
          if (Change == 1) Query->SetFiltered(false);
        } catch (const EDatabaseError& E) {
          Refusal += std::string(E.what()) + ";";
        }
      }
    };
    Query->SetFiltered(true);
    EXPECT_EQ(Refusal,
              "The filter cannot change while the dataset is filtering its rows;"
              "The filter cannot change while the dataset is filtering its rows;");
    EXPECT_EQ(Query->Filter(), "b > 1");
    EXPECT_TRUE(Query->Filtered());
    EXPECT_EQ(Ids(*Query), ServerIds("b > 1"));
    // Once the pass is over the filter changes as asked.
    Query->OnFilterRecord = nullptr;
    Query->SetFilter("b > 3");
    EXPECT_EQ(Ids(*Query), ServerIds("b > 3"));
  }

  // NaN orders above every number and equals NaN, in filters, Locate and
  // the sort alike, as the server orders it (NULL first ascending, last
  // descending, as the dataset sorts it).
  void NanOrdersAboveEveryNumber() {
    Make("f " + DoubleType(),
         "(1, 'NaN'), (2, 'Infinity'), (3, '-Infinity'), (4, 0), (5, 1), (6, -1), (7, NULL), (8, 'NaN')");
    for (const char* Where : {"f < 0", "f > 0", "f = 0", "f <> 1", "f >= 1e308", "f <= 1", "f > 1e308",
                              "f < -1e308", "f = f", "f >= 1 AND f <= 2"}) {
      EXPECT_EQ(FilteredIds(*Query, std::string("f IS NOT NULL AND (") + Where + ")"), ServerIds(Where)) << Where;
    }
    const double Nan = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(LocatedId(*Query, "f", Variant(Nan)), FirstServerId("f = 'NaN'"));
    EXPECT_EQ(LocatedId(*Query, "f", Variant(Inf)), FirstServerId("f = 'Infinity'"));
    EXPECT_EQ(LocatedId(*Query, "f", Variant(-Inf)), FirstServerId("f = '-Infinity'"));
    Query->SetSortedFields("f");
    EXPECT_EQ(Ids(*Query), ServerIds("TRUE", "f NULLS FIRST, id"));
    Query->SetSortedFields("f DESC");
    EXPECT_EQ(Ids(*Query), ServerIds("TRUE", "f DESC NULLS LAST, id"));
  }

  // A single (REAL) equals a number read once as a single, as the server
  // compares it with that number cast to its type; an infinity key finds
  // the row holding it in Locate, Lookup and filters, as text or a double.
  void SinglesCompareAtTheirPrecision(const std::string& SingleType) {
    Make("s " + SingleType,
         "(1, 0.3), (2, 16777216), (3, 16777217), (4, 1.000001), (5, 1.0000001), (6, 3.4028235e38), "
         "(7, 'Infinity'), (8, '-Infinity'), (9, 'NaN'), (10, NULL)");
    const auto AsSingle = [&SingleType](const std::string& Number) {
      return "CAST(" + Number + " AS " + SingleType + ")";
    };
    for (const char* Number : {"0.3", "0.30000001", "0.3000001", "16777216", "16777217", "16777218", "1.000001",
                               "1.0000001", "1", "3.4028235e38", "'Infinity'", "'-Infinity'", "'NaN'"}) {
      const std::string Key = Number;
      for (const char* Op : {" = ", " <> ", " > ", " <= "}) {
        const std::string Where = "s" + std::string(Op) + AsSingle(Key);
        EXPECT_EQ(FilteredIds(*Query, "s IS NOT NULL AND s" + std::string(Op) + Key), ServerIds(Where)) << Where;
        // A constant side reckoned from constants alone, beside arithmetic
        // on the column (which the expression evaluates row by row).
        if (Key.front() == '\'') continue;
        const std::string Reckoned = "(" + Key + " * 3 / 3)";
        const std::string Beside = " AND -s = -s";
        EXPECT_EQ(FilteredIds(*Query, "s IS NOT NULL AND s" + std::string(Op) + Reckoned + Beside),
                  ServerIds("s" + std::string(Op) + AsSingle(Reckoned) + Beside))
            << Reckoned;
      }
      const int Found = FirstServerId("s = " + AsSingle(Key));
      const std::string Text = Key.front() == '\'' ? Key.substr(1, Key.size() - 2) : Key;
      EXPECT_EQ(LocatedId(*Query, "s", Variant(Text)), Found) << Key;
      const Variant Looked = Query->Lookup("s", Variant(Text), "id");
      EXPECT_EQ(Looked.IsNull() ? 0 : Looked.AsInteger(), Found) << Key;
      const double Value = Text == "Infinity"    ? HUGE_VAL
                           : Text == "-Infinity" ? -HUGE_VAL
                           : Text == "NaN"       ? std::nan("")
                                                 : std::strtod(Number, nullptr);
      EXPECT_EQ(LocatedId(*Query, "s", Variant(Value)), Found) << Key;
    }
  }

  // A NUMERIC without places compares by exact value, as the server
  // compares it, however few its digits; its text reads as the server's.
  void NumericWithoutPlacesIsExact() {
    Make("n NUMERIC(10,0), m NUMERIC(15,0)",
         "(1, 0, 0), (2, 5, 5), (3, 6, 999999999999999), (4, -5, -999999999999999), (5, NULL, NULL)");
    for (const char* Where : {"n = 0.000001", "n = 5.000001", "n > 4.9999999", "n < 5.000001", "n <= 0.000001",
                              "n >= -4.99999999", "m = 999999999999999", "m > 999999999999998.9999",
                              "m < -999999999999998.99999", "m <> 5.0000001"}) {
      EXPECT_EQ(FilteredIds(*Query, std::string("n IS NOT NULL AND (") + Where + ")"), ServerIds(Where)) << Where;
    }
    for (const char* Key : {"5.000001", "5", "0.000001", "-5.0000001", "6"})
      EXPECT_EQ(LocatedId(*Query, "n", Variant(Key)), FirstServerId(std::string("n = ") + Key)) << Key;
    EXPECT_EQ(LocatedId(*Query, "m", Variant("999999999999999")), FirstServerId("m = 999999999999999"));
    for (int Id = 1; Id <= 4; ++Id) {
      ASSERT_TRUE(Query->Locate("id", Variant(Id), 0));
      EXPECT_EQ(Query->FieldByName("n")->AsString(), ServerText("CAST(n AS TEXT)", Id));
      EXPECT_EQ(Query->FieldByName("m")->AsString(), ServerText("CAST(m AS TEXT)", Id));
    }
  }

  // Locate by a BIGINT UNSIGNED key finds the row the server finds, past
  // 2^63 too.
  void LocateFindsUnsignedBigintsPast2To63() {
    Make("u BIGINT UNSIGNED", "(1, 18446744073709551615), (2, 9223372036854775808), (3, 5), (4, NULL)");
    for (const char* Key : {"18446744073709551615", "9223372036854775808", "5", "9223372036854775807"})
      EXPECT_EQ(LocatedId(*Query, "u", Variant(Key)), FirstServerId(std::string("u = ") + Key)) << Key;
    EXPECT_EQ(LocatedId(*Query, "u", Variant(18446744073709551615ULL)), FirstServerId("u = 18446744073709551615"));
  }

  std::string Table;
  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZQuery> Query;
};

}  // namespace tmx::test
