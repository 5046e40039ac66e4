// The query dataset over wide decimal keys on a real server: filters,
// Locate, the sort and both kinds of master-detail link compare DECIMAL and
// NUMERIC values by their exact value, so that keys differing only in the
// last of their digits pick different rows; a DOUBLE compares exactly.
// Each server's test file gives its connection protocol and column types.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/QueryRows.h"

namespace tmx::test {

// What differs between the servers.
struct TDecimalKeysServer {
  std::string Protocol;
  // The type of the column "n": a NUMERIC without scale.
  std::string NumericType;
  // Its values on the two key rows, differing in the last digit.
  std::string N1, N2;
};

// Master rows 1 and 2 hold keys that differ only in their last digit (and
// the same DOUBLE); row 3 small values. The detail table holds row 1's keys twice (ids 1 and 3) and
// row 2's once (id 2).
inline constexpr const char* kD38One = "9999999999999999999999999999.9999999999";
inline constexpr const char* kD38Two = "9999999999999999999999999999.9999999998";
inline constexpr const char* kD30One = "123456789012345678901234567891";
inline constexpr const char* kD30Two = "123456789012345678901234567890";

template <class ServerTest>
class DecimalKeysTest : public ServerTest {
 protected:
  virtual TDecimalKeysServer Target() const = 0;

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    const TDecimalKeysServer S = Target();
    // Test cases run side by side in processes of their own: tables of
    // this process's own.
    Master = "ds_deckeys_" + std::to_string(::getpid());
    Detail = Master + "_d";
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, this->Server, S.Protocol);
    Connection->Connect();
    const std::string Columns =
        " (id INT NOT NULL PRIMARY KEY, d38 DECIMAL(38,10), d30 DECIMAL(30,0), n " + S.NumericType + ", f " +
        (S.Protocol == "postgresql" ? "DOUBLE PRECISION" : "DOUBLE") + ")";
    for (const std::string& Table : {Master, Detail}) {
      Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Table);
      Connection->ExecuteDirect("CREATE TABLE " + Table + Columns);
    }
    const std::string One = Row(1, kD38One, kD30One, S.N1, "0.30000000000000004");
    const std::string Two = Row(2, kD38Two, kD30Two, S.N2, "0.30000000000000004");
    Connection->ExecuteDirect("INSERT INTO " + Master + " VALUES " + One + "," + Two + "," +
                              Row(3, "-1.5", "5", "5", "-2"));
    Connection->ExecuteDirect("INSERT INTO " + Detail + " VALUES " + One + "," + Two + "," +
                              Row(3, kD38One, kD30One, S.N1, "0.30000000000000004"));
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(Connection.get());
  }
  void TearDown() override {
    Query.reset();
    DropTables(Connection.get(), {Detail, Master});
    Connection.reset();
    ServerTest::TearDown();
  }

  static std::string Row(int Id, const std::string& D38, const std::string& D30, const std::string& N,
                         const std::string& F) {
    return "(" + std::to_string(Id) + "," + D38 + "," + D30 + "," + N + "," + F + ")";
  }

  void OpenMaster() {
    Query->Close();
    Query->SQL().SetText("SELECT * FROM " + Master + " ORDER BY id");
    Query->Open();
  }

  std::vector<int> Filtered(const std::string& Filter) { return FilteredIds(*Query, Filter); }
  int Located(const std::string& Field, const Variant& Key) { return LocatedId(*Query, Field, Key); }

  // The detail ids under each master row, for a link by Column.
  std::vector<std::vector<int>> DetailsByLink(const std::string& Column, bool ParameterLink) {
    OpenMaster();
    return DetailIdsByLink(*Connection, *Query, Detail, Column, Column, ParameterLink);
  }

  // Runs every case; each server's test calls them by name.
  void FiltersCompareDecimalsByExactValue() {
    OpenMaster();
    EXPECT_EQ(Filtered(std::string("d38 = ") + kD38Two), std::vector<int>{2});
    EXPECT_EQ(Filtered(std::string("d38 = ") + kD38One), std::vector<int>{1});
    EXPECT_EQ(Filtered(std::string("d38 > ") + kD38Two), std::vector<int>{1});
    EXPECT_EQ(Filtered(std::string("d38 < -") + "1.49"), std::vector<int>{3});
    EXPECT_EQ(Filtered(std::string("d30 = '") + kD30Two + "'"), std::vector<int>{2});
    EXPECT_EQ(Filtered(std::string("d30 >= ") + kD30One + ".0"), std::vector<int>{1});
    EXPECT_EQ(Filtered("n = '" + Target().N2 + "'"), std::vector<int>{2});
    EXPECT_EQ(Filtered("d30 = 5"), std::vector<int>{3});
    // A float column compares exactly, as the server does: it holds 0.1 + 0.2.
    EXPECT_EQ(Filtered("f = 0.3"), std::vector<int>{});
    EXPECT_EQ(Filtered("f = 0.30000000000000004"), (std::vector<int>{1, 2}));
  }

  void LocateFindsTheExactDecimal() {
    OpenMaster();
    EXPECT_EQ(Located("d38", Variant(std::string(kD38Two))), 2);
    EXPECT_EQ(Located("d38", Variant(std::string(kD38One))), 1);
    EXPECT_EQ(Located("d30", Variant(std::string(kD30Two))), 2);
    EXPECT_EQ(Located("n", Variant(Target().N2)), 2);
    EXPECT_EQ(Located("n", Variant(Target().N1)), 1);
    EXPECT_EQ(Located("d38", Variant(-1.5)), 3);
    EXPECT_EQ(Located("d30", Variant(5LL)), 3);
    EXPECT_EQ(Located("d38", Variant(std::string("9999999999999999999999999999.99999999985"))), 0);
    EXPECT_EQ(Located("d38", Variant(std::string("abc"))), 0);
    EXPECT_EQ(Located("f", Variant(0.3)), 0);  // a float column: exactly
    EXPECT_EQ(Located("f", Variant(0.1 + 0.2)), 1);
  }

  void SortOrdersDecimalsByExactValue() {
    OpenMaster();
    const struct {
      const char* Fields;
      std::vector<int> Expected;
    } Cases[] = {
        {"d38", {3, 2, 1}},  {"d38 desc", {1, 2, 3}}, {"d30", {3, 2, 1}},           {"n desc", {1, 2, 3}},
        {"n", {3, 2, 1}},    {"f, d38", {3, 2, 1}},   {"f desc, d38 desc", {1, 2, 3}},
    };
    for (const auto& Case : Cases) {
      Query->SetSortedFields(Case.Fields);
      EXPECT_EQ(Ids(*Query), Case.Expected) << Case.Fields;
    }
  }

  void MasterDetailLinksCompareDecimalKeysExactly() {
    const std::vector<std::vector<int>> Expected{{1, 3}, {2}, {}};
    for (const char* Column : {"d38", "d30", "n"}) {
      EXPECT_EQ(DetailsByLink(Column, false), Expected) << "master link by " << Column;
      EXPECT_EQ(DetailsByLink(Column, true), Expected) << "parameter link by " << Column;
    }
  }

  std::string Master, Detail;
  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZQuery> Query;
};

}  // namespace tmx::test
