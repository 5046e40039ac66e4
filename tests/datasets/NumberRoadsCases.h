// The query dataset's roads for numbers on a real server: filters, Locate,
// Lookup, both kinds of master-detail link and the refresh give the row the
// server's own WHERE gives for the same question, over small and wide
// decimals, 64-bit integers at their limits and NULLs. Each server's test
// file gives its connection protocol.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/LookupFields.h"
#include "tests/datasets/QueryRows.h"

namespace tmx::test {

// Row 1 and row 2 differ in the last of 30 decimals (d) and of 10 (k); n
// holds values a float tolerance of 1e-5 cannot tell apart; b holds 2^53+1
// and both 64-bit limits.
inline constexpr const char* kRoadsK1 = "1.000000000000000000000000000001";
inline constexpr const char* kRoadsK2 = "1.000000000000000000000000000002";
inline constexpr const char* kRoadsWide1 = "1234567890123456789012345678.0000000001";
inline constexpr const char* kRoadsWide2 = "1234567890123456789012345678.0000000002";

template <class ServerTest>
class NumberRoadsTest : public ServerTest {
 protected:
  virtual std::string Protocol() const = 0;

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    // Test cases run side by side in processes of their own: tables of
    // this process's own.
    Table = "ds_numroads_" + std::to_string(::getpid());
    Detail = Table + "_d";
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, this->Server, Protocol());
    Connection->Connect();
    const std::string Rows =
        " VALUES (1, 0.0000000001, " + std::string(kRoadsK1) + ", 0, 0, '1.5', " + kRoadsWide1 +
        "), (2, 0.0000000002, " + kRoadsK2 + ", 9007199254740993, 1, '1.50', " + kRoadsWide2 +
        "), (3, 0, 1, 1, 1, '2', 1), (4, 0.00001, NULL, -9223372036854775808, 2, '10', NULL),"
        " (5, 0.00002, 0.1, 9223372036854775807, 2, '0.5', 0.1), (6, 0.0000099999, -5, NULL, NULL, NULL, -5),"
        " (7, NULL, 0, 4294967297, 3, '-1', 0)";
    for (const std::string& Name : {Table, Detail}) {
      Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Name);
      Connection->ExecuteDirect("CREATE TABLE " + Name +
                                " (id INT NOT NULL PRIMARY KEY, n DECIMAL(12,10), d DECIMAL(65,30), b BIGINT,"
                                " i INT, s VARCHAR(20), k DECIMAL(38,10))");
      Connection->ExecuteDirect("INSERT INTO " + Name + Rows);
    }
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(Connection.get());
  }
  void TearDown() override {
    Query.reset();
    DropTables(Connection.get(), {Detail, Table});
    Connection.reset();
    ServerTest::TearDown();
  }

  void Open() {
    Query->Close();
    Query->SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
    Query->Open();
  }

  // The ids the server's own WHERE selects.
  std::vector<int> ServerIds(const std::string& Where, const std::string& From = "") {
    TZQuery Server;
    Server.SetConnection(Connection.get());
    const bool Ordered = Where.find("ORDER BY") != std::string::npos;
    Server.SQL().SetText("SELECT id FROM " + (From.empty() ? Table : From) + " WHERE " + Where +
                         (Ordered ? "" : " ORDER BY id"));
    Server.Open();
    return Ids(Server);
  }

  std::vector<int> Filtered(const std::string& Filter) { return FilteredIds(*Query, Filter); }
  int Located(const std::string& Field, const Variant& Key) { return LocatedId(*Query, Field, Key); }

  // The detail ids under each row, for a link from MasterColumn to
  // DetailColumn of the detail table (a copy of the rows).
  std::vector<std::vector<int>> DetailsByLink(const std::string& MasterColumn, const std::string& DetailColumn,
                                              bool ParameterLink) {
    Open();
    return DetailIdsByLink(*Connection, *Query, Detail, MasterColumn, DetailColumn, ParameterLink);
  }

  // The same, as the server joins the two tables.
  std::vector<std::vector<int>> DetailsByServer(const std::string& MasterColumn, const std::string& DetailColumn) {
    std::vector<std::vector<int>> Out;
    for (int Id = 1; Id <= 7; ++Id)
      Out.push_back(ServerIds("EXISTS (SELECT 1 FROM " + Table + " m WHERE m.id = " + std::to_string(Id) +
                                  " AND m." + MasterColumn + " = " + Detail + "." + DetailColumn + ")",
                              Detail));
    return Out;
  }

  // "c IS NOT NULL AND " for each column c that Filter names.
  static std::string NotNullOf(const std::string& Filter) {
    std::string Guard;
    for (const char* Column : {"n", "d", "b", "i", "s", "k"})
      if (std::regex_search(Filter, std::regex(std::string("\\b") + Column + "\\b")))
        Guard += std::string(Column) + " IS NOT NULL AND ";
    return Guard;
  }

  // Comparisons of decimal, integer and text columns with numbers written
  // plainly, with an exponent and through arithmetic select what the
  // server's WHERE selects.
  void FiltersSelectWhatTheServerSelects() {
    Open();
    const char* Filters[] = {
        "n = 0.0000000001",
        "n > 0",
        "n < 0.00001",
        "n >= 0.00002",
        "n <> 0",
        "n <= 0.0000099999",
        "n = 0.0000000002 OR n = 0",
        "d = 1e-1",
        "d * 2 > 1e20",
        "b > 1e3",
        "d < 1.0e34",
        "d > -5E+0",
        "d + 0 = 1.000000000000000000000000000002",
        "d * 2 > 2.000000000000000000000000000003",
        "d - 1 = 0.000000000000000000000000000001",
        "d + d = 2.000000000000000000000000000004",
        "1 - d < 0",
        "k - 1234567890123456789012345678.0 > 0.0000000001",
        "b = 9007199254740993",
        "b > 9007199254740992",
        "b < -9223372036854775807",
        "b * 1 = 9007199254740993",
        "i * 0 + b = 9007199254740993",
    };
    // A NULL sorts before every value in a filter, where SQL's comparison
    // is unknown: the rows compared are those without NULL.
    for (const char* Filter : Filters) {
      const std::string Compared = NotNullOf(Filter) + "(" + Filter + ")";
      EXPECT_EQ(Filtered(Compared), ServerIds(Compared)) << Filter;
    }
    // Where the server refuses (an integer past 64 bits) or rounds
    // otherwise, worked by hand: integers go on past 64 bits exactly, a
    // quotient keeps 30 places rounded half away from zero (1/3 is
    // 0.333...333, K1/3 0.333...334 at the 30th place). A NULL sorts
    // before every value.
    const struct {
      const char* Filter;
      std::vector<int> Expected;
    } Cases[] = {
        {"b + 1 > 9223372036854775807", {5}},
        {"b IS NOT NULL AND b - 1 < -9223372036854775807 - 1", {4}},
        {"b * 2 = 18014398509481986", {2}},
        {"d / 3 = 0.333333333333333333333333333333", {3}},
        {"d / 3 = 0.333333333333333333333333333334", {1, 2}},
        {"d / 4 = 0.25", {1, 3}},  // K1/4 is 0.25 and 25 in the 31st and 32nd places
    };
    for (const auto& Case : Cases) EXPECT_EQ(Filtered(Case.Filter), Case.Expected) << Case.Filter;
  }

  // A small decimal sorts by its exact value, as the server orders it.
  void SortOrdersSmallDecimalsAsTheServer() {
    Open();
    Query->SetFilter("n IS NOT NULL");
    Query->SetFiltered(true);
    for (const char* Order : {"n", "n desc"}) {
      Query->SetSortedFields(Order);
      EXPECT_EQ(Ids(*Query), ServerIds("n IS NOT NULL ORDER BY " + std::string(Order) + ", id")) << Order;
    }
  }

  // A text column against a number: one rule, the numbers' order, for all
  // six operators (worked by hand: '1.5' and '1.50' equal 1.50).
  void TextAgainstANumberComparesByValue() {
    Open();
    const struct {
      const char* Filter;
      std::vector<int> Expected;
    } Cases[] = {
        {"s = 1.50", {1, 2}},          {"s <> 1.50", {3, 4, 5, 7}}, {"s < 1.50", {5, 7}},
        {"s >= 1.50", {1, 2, 3, 4}},   {"s > 1.50", {3, 4}},        {"s <= 1.50", {1, 2, 5, 7}},
        {"s = 1.5e0", {1, 2}},         {"s < 2", {1, 2, 5, 7}},
    };
    for (const auto& Case : Cases)
      EXPECT_EQ(Filtered(std::string("s IS NOT NULL AND (") + Case.Filter + ")"), Case.Expected) << Case.Filter;
  }

  // A name that is no field is an error when the filter is set on an open
  // dataset or switched on, never a NULL that selects rows.
  void UnknownNameInAFilterRaises() {
    Open();
    for (const char* Filter : {"nosuchfield IS NULL", "d = nosuchfield", "n > 0 AND nosuchfield = 1"}) {
      Query->SetFiltered(false);
      Query->SetFilter(Filter);
      EXPECT_THROW(Query->SetFiltered(true), EDatabaseError) << Filter;
      Query->SetFiltered(false);
      // Set while filtering is on.
      Query->SetFilter("");
      Query->SetFiltered(true);
      EXPECT_THROW(Query->SetFilter(Filter), EDatabaseError) << Filter;
      Query->SetFiltered(false);
      Query->SetFilter("");
    }
    // The dataset still answers.
    EXPECT_EQ(Filtered("n > 0"), ServerIds("n > 0"));
    // Set on a closed dataset, the filter is refused when it opens; without
    // it the dataset opens again.
    Query->Close();
    Query->SetFilter("nosuchfield IS NULL");
    Query->SetFiltered(true);
    EXPECT_THROW(Query->Open(), EDatabaseError);
    EXPECT_FALSE(Query->Active());
    Query->SetFiltered(false);
    Query->Open();
    EXPECT_EQ(Ids(*Query), ServerIds("1 = 1"));
  }

  // Locate compares a key with a decimal column by exact value and with an
  // integer column as a 64-bit integer: a key that is no integer of the
  // column's range matches no row.
  void LocateMatchesExactKeysOnly() {
    Open();
    const struct {
      const char* Field;
      Variant Key;
      int Expected;
    } Cases[] = {
        {"n", Variant(std::string("0.0000000002")), 2},
        {"n", Variant(std::string("0")), 3},
        {"n", Variant(0.00001), 4},
        {"n", Variant(std::string("0.0000099999")), 6},
        {"n", Variant(std::string("0.00000000015")), 0},
        {"d", Variant(std::string(kRoadsK2)), 2},
        {"d", Variant(std::string("1e-1")), 5},
        {"k", Variant(std::string(kRoadsWide2)), 2},
        {"b", Variant(std::string("9007199254740993")), 2},
        {"b", Variant(static_cast<long long>(9007199254740993LL)), 2},
        {"b", Variant(std::string("-9223372036854775808")), 4},
        {"b", Variant(std::string("9223372036854775807")), 5},
        {"b", Variant(std::string("4294967297")), 7},
        {"b", Variant(1.0), 3},
        {"b", Variant(std::string("abc")), 0},
        {"b", Variant(std::string("12abc")), 0},
        {"b", Variant(std::string("")), 0},
        {"b", Variant(std::string("1.5")), 0},
        {"b", Variant(std::string("9223372036854775808")), 0},
        {"b", Variant(1.5), 0},
        {"i", Variant(std::string("abc")), 0},
        {"i", Variant(std::string("4294967297")), 0},
        {"i", Variant(0.5), 0},
    };
    for (const auto& Case : Cases)
      EXPECT_EQ(Located(Case.Field, Case.Key), Case.Expected) << Case.Field << " " << Case.Key.AsString();
    // A small decimal shows the digits the server holds.
    ASSERT_EQ(Located("id", Variant(1)), 1);
    EXPECT_EQ(Query->FieldByName("n")->AsString(), "0.0000000001");
    // A text key that is no integer keeps no row of an integer column in a
    // filter either.
    for (const char* Filter : {"b = 'abc'", "b = '12abc'", "b = ''", "i = 'abc'"})
      EXPECT_EQ(Filtered(Filter), std::vector<int>{}) << Filter;
  }

  // Lookup gives keys and results in their exact form.
  void LookupKeepsExactValues() {
    Open();
    EXPECT_EQ(Query->Lookup("id", Variant(2), "d").AsString(), kRoadsK2);
    EXPECT_EQ(Query->Lookup("id", Variant(2), "k").AsString(), kRoadsWide2);
    EXPECT_EQ(Query->Lookup("id", Variant(2), "b").AsString(), "9007199254740993");
    EXPECT_EQ(Query->Lookup("id", Variant(4), "b").AsString(), "-9223372036854775808");
    EXPECT_EQ(Query->Lookup("k", Variant(std::string(kRoadsWide2)), "id").AsInteger(), 2);
    EXPECT_EQ(Query->Lookup("b", Variant(std::string("9007199254740993")), "id").AsInteger(), 2);
    EXPECT_TRUE(Query->Lookup("b", Variant(std::string("9007199254740992")), "id").IsNull());
  }

  // Both links select the details the server's join selects: a small
  // decimal by exact value, an INT master against a BIGINT detail and a
  // BIGINT master against an INT detail as 64-bit integers (the master
  // 4294967297 selects no detail keyed 1).
  void LinksSelectWhatTheServerJoins() {
    for (const auto& [MasterColumn, DetailColumn] :
         std::vector<std::pair<std::string, std::string>>{{"n", "n"}, {"i", "b"}, {"b", "i"}, {"k", "k"}, {"d", "d"}}) {
      const auto Expected = DetailsByServer(MasterColumn, DetailColumn);
      EXPECT_EQ(DetailsByLink(MasterColumn, DetailColumn, false), Expected)
          << "master link " << MasterColumn << " -> " << DetailColumn;
      // PostgreSQL types the link's parameter as the detail's INT and
      // refuses a master beyond it with its own error: an error, not a row.
      if (Protocol() == "postgresql" && MasterColumn == "b" && DetailColumn == "i") {
        EXPECT_THROW(DetailsByLink(MasterColumn, DetailColumn, true), std::exception);
        continue;
      }
      EXPECT_EQ(DetailsByLink(MasterColumn, DetailColumn, true), Expected)
          << "parameter link " << MasterColumn << " -> " << DetailColumn;
    }
  }

  // A NULL key links nothing, on either side, whatever the column's type:
  // a NULL master is no empty text, false, day 0 or zero, and a master
  // holding one of those selects no NULL detail (the server's join).
  void NullKeysLinkNothing() {
    const std::string Keys = Table + "_k", KeyDetails = Table + "_kd";
    for (const std::string& Name : {Keys, KeyDetails}) {
      Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Name);
      Connection->ExecuteDirect("CREATE TABLE " + Name +
                                " (id INT NOT NULL PRIMARY KEY, t VARCHAR(10), b BOOLEAN, d DATE,"
                                " f DOUBLE PRECISION)");
      Connection->ExecuteDirect("INSERT INTO " + Name +
                                " VALUES (1, '', FALSE, '1899-12-30', 0), (2, NULL, NULL, NULL, NULL),"
                                " (3, 'a', TRUE, '2000-01-01', 1)");
    }
    for (const char* Column : {"t", "b", "d", "f"}) {
      std::vector<std::vector<int>> Expected;
      for (int Id = 1; Id <= 3; ++Id)
        Expected.push_back(ServerIds("EXISTS (SELECT 1 FROM " + Keys + " m WHERE m.id = " + std::to_string(Id) +
                                         " AND m." + Column + " = " + KeyDetails + "." + Column + ")",
                                     KeyDetails));
      for (const bool ParameterLink : {false, true}) {
        Query->Close();
        Query->SQL().SetText("SELECT * FROM " + Keys + " ORDER BY id");
        Query->Open();
        EXPECT_EQ(DetailIdsByLink(*Connection, *Query, KeyDetails, Column, Column, ParameterLink), Expected)
            << (ParameterLink ? "parameter link " : "master link ") << Column;
      }
    }
    Query->Close();
    DropTables(Connection.get(), {KeyDetails, Keys});
  }

  // An empty text set on a text field posts an empty text, and a cleared
  // field posts NULL, as the server's own UPDATE keeps them apart; over
  // each text type, long and fixed-length ones among them.
  void EmptyTextPostsAnEmptyText() {
    const std::string Texts = Table + "_t";
    Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Texts);
    Connection->ExecuteDirect("CREATE TABLE " + Texts +
                              " (id INT NOT NULL PRIMARY KEY, t TEXT, v VARCHAR(10), c CHAR(3))");
    Connection->ExecuteDirect("INSERT INTO " + Texts + " VALUES (1, 'x', 'x', 'x'), (2, 'x', 'x', 'x'),"
                              " (3, 'x', 'x', 'x'), (4, 'x', 'x', 'x')");
    // Rows 1 and 3 by the server's SQL, rows 2 and 4 through the dataset.
    Connection->ExecuteDirect("UPDATE " + Texts + " SET t = '', v = '', c = '' WHERE id = 1");
    Connection->ExecuteDirect("UPDATE " + Texts + " SET t = NULL, v = NULL, c = NULL WHERE id = 3");
    Query->Close();
    Query->SQL().SetText("SELECT * FROM " + Texts + " ORDER BY id");
    Query->Open();
    for (const int Id : {2, 4}) {
      ASSERT_TRUE(Query->Locate("id", Variant(Id), 0));
      Query->Edit();
      for (const char* Column : {"t", "v", "c"}) {
        if (Id == 2) Query->FieldByName(Column)->SetAsString("");
        else Query->FieldByName(Column)->Clear();
      }
      Query->Post();
    }
    for (const char* Column : {"t", "v", "c"}) {
      const std::string C = Column;
      // The server's rows and the dataset's, each pair alike: both NULL, or
      // both the same text.
      EXPECT_EQ(ServerIds(C + " IS NULL", Texts), ServerIds("id IN (3, 4)", Texts)) << C;
      EXPECT_EQ(ServerIds(C + " = (SELECT " + C + " FROM " + Texts + " WHERE id = 1)", Texts),
                ServerIds("id IN (1, 2)", Texts))
          << C;
    }
    Query->Close();
    DropTables(Connection.get(), {Texts});
  }

  // The refresh finds the current row again by every field's value, wide
  // decimals among them: an edit after it changes that row.
  void RefreshStaysOnTheRow() {
    Open();
    for (int Id : {2, 6, 4}) {
      ASSERT_TRUE(Query->Locate("id", Variant(Id), 0));
      Query->Refresh();
      EXPECT_EQ(Query->FieldByName("id")->AsInteger(), Id);
    }
    Query->Edit();
    Query->FieldByName("s")->SetAsString("edited");
    Query->Post();
    EXPECT_EQ(ServerIds("s = 'edited'"), std::vector<int>{4});
  }

  // A lookup field keyed by a wide decimal finds the row the server's join
  // finds.
  void LookupFieldKeyedByAWideDecimal() {
    Open();
    TZQuery Details;
    Details.SetConnection(Connection.get());
    Details.SQL().SetText("SELECT id, k FROM " + Detail + " ORDER BY id");
    MakeColumnsFields(Details);
    JoinLookupField(Details, new TIntegerField(&Details), "found", Query.get(), "k", "k", "id");
    Details.Open();
    std::vector<int> Got;
    for (Details.First(); !Details.Eof(); Details.Next())
      Got.push_back(Details.FieldByName("found")->IsNull() ? 0 : Details.FieldByName("found")->AsInteger());
    Details.Close();
    // The master row the server's join finds for each detail row (0: none);
    // a NULL key (row 4) finds the NULL row, as Locate does, and is left out.
    std::vector<int> Expected;
    for (int Id = 1; Id <= 7; ++Id) {
      const std::vector<int> Masters = ServerIds(
          "k = (SELECT k FROM " + Detail + " WHERE id = " + std::to_string(Id) + ")");
      Expected.push_back(Masters.empty() ? 0 : Masters[0]);
    }
    Got[3] = Expected[3] = 0;
    EXPECT_EQ(Got, Expected);
  }

  std::string Table, Detail;
  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZQuery> Query;
};

}  // namespace tmx::test
