// The query dataset's roads for numbers on the real Firebird server: a
// scaled NUMERIC (which the driver reads as a double) compares by exact
// value in filters, Locate and the client-side link, and integer keys
// compare as 64-bit integers, as the server's own WHERE and join select.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/QueryRows.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

// Checks number handling by asking the same question twice: the dataset picks rows on the client,
// the server picks them in SQL, and the two lists of ids must agree. SetUp builds a seven-row
// table and opens Query over it in id order for the test to filter, search or link. Expected ids
// come from ServerIds, or are written out where the test fixes the answer itself.
class ZQueryNumberRoadsFirebirdTest : public FirebirdTest {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code would go on to connect.
    if (HasFatalFailure()) return;
    Table = "DS_FBROADS_" + std::to_string(::getpid());
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, Server, "firebird");
    Connection->Connect();
    Connection->ExecuteDirect("RECREATE TABLE " + Table +
                              " (id INT NOT NULL PRIMARY KEY, n NUMERIC(9,8), b BIGINT, i INT)");
    // Values sit where narrower arithmetic goes wrong: 9007199254740993 is 2^53 + 1, which a
    // double rounds to ...992, and 4294967297 is 2^32 + 1, whose low 32 bits are just 1.
    for (const char* Row : {"1, 0.00000001, 0, 0", "2, 0.00000002, 9007199254740993, 1", "3, 0, 1, 1",
                            "4, 0.00001, -9223372036854775807, 2", "5, 0.00002, 9223372036854775807, 2",
                            "6, 0.0000099, NULL, NULL", "7, NULL, 4294967297, 3"})
      Connection->ExecuteDirect("INSERT INTO " + Table + " VALUES (" + Row + ")");
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(Connection.get());
    Query->SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
    Query->Open();
  }
  void TearDown() override {
    // Query and DropTable both use the connection, so it is released last.
    Query.reset();
    DropTable();
    Connection.reset();
    FirebirdTest::TearDown();
  }
  void DropTable() {
    // TearDown runs even when SetUp stopped early, and Connection is then still null.
    if (!Connection || !Connection->Connected()) return;
    Connection->ExecuteDirect("DROP TABLE " + Table);
  }

  // A separate query leaves the shared one's position and filter alone.
  std::vector<int> ServerIds(const std::string& Where) {
    TZQuery Server;
    Server.SetConnection(Connection.get());
    Server.SQL().SetText("SELECT id FROM " + Table + " WHERE " + Where + " ORDER BY id");
    Server.Open();
    return Ids(Server);
  }

  std::string Table;
  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZQuery> Query;
};

TEST_F(ZQueryNumberRoadsFirebirdTest, FiltersSelectWhatTheServerSelects) {
  // The NULL guard leaves rows 1 to 5, so "n = 0.0000099", held only by row 6, must select nothing
  // on both sides.
  for (const char* Filter : {"n = 0.00000001", "n > 0", "n < 0.00001", "n <> 0", "n >= 0.00002",
                             "n = 0.0000099", "n * 2 = 0.00000004", "b > 1e3", "b = 9007199254740993"})
    EXPECT_EQ(FilteredIds(*Query, std::string("n IS NOT NULL AND b IS NOT NULL AND (") + Filter + ")"),
              ServerIds(std::string("n IS NOT NULL AND b IS NOT NULL AND (") + Filter + ")"))
        << Filter;
  EXPECT_EQ(FilteredIds(*Query, "b = 'abc'"), std::vector<int>{});
  EXPECT_EQ(Query->FieldByName("n")->AsString(), "0.00000001");
}

TEST_F(ZQueryNumberRoadsFirebirdTest, LocateMatchesExactKeysOnly) {
  const struct {
    const char* Field;
    Variant Key;
    // 0 means no row is found, as ids start at 1. The key 1.5 must not be cut to 1, which is row
    // 3's b.
    int Expected;
  } Cases[] = {
      {"n", Variant(std::string("0.00000002")), 2}, {"n", Variant(std::string("0")), 3},
      {"n", Variant(0.0000099), 6},                 {"n", Variant(std::string("0.000000015")), 0},
      {"b", Variant(std::string("9007199254740993")), 2}, {"b", Variant(std::string("abc")), 0},
      {"b", Variant(std::string("1.5")), 0},        {"b", Variant(1.5), 0},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(LocatedId(*Query, Case.Field, Case.Key), Case.Expected) << Case.Field << " " << Case.Key.AsString();
}

// The client-side link over the same table: each row's details are the rows
// the server's join finds.
TEST_F(ZQueryNumberRoadsFirebirdTest, LinksSelectWhatTheServerJoins) {
  // With i to b, masters 2 and 3 (i = 1) find only detail 3, not row 7.
  for (const auto& [MasterColumn, DetailColumn] :
       std::vector<std::pair<std::string, std::string>>{{"n", "n"}, {"i", "b"}, {"b", "i"}}) {
    std::vector<std::vector<int>> Expected;
    for (int Id = 1; Id <= 7; ++Id)
      Expected.push_back(ServerIds(DetailColumn + " = (SELECT " + MasterColumn + " FROM " + Table +
                                   " WHERE id = " + std::to_string(Id) + ")"));
    EXPECT_EQ(DetailIdsByLink(*Connection, *Query, Table, MasterColumn, DetailColumn, false), Expected)
        << MasterColumn << " -> " << DetailColumn;
  }
}

}  // namespace
}  // namespace tmx::test
