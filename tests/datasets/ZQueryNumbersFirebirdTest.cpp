// The query dataset over numbers at the edges of their types on the real
// Firebird server: a field answers the exact value or raises.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/RoundedWriteCases.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryNumbersFirebirdTest : public FirebirdTest {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureServerConnection(Connection, Server, "firebird");
    Connection.Connect();
    Connection.ExecuteDirect("RECREATE TABLE " + Table +
                             " (id INT NOT NULL PRIMARY KEY, n NUMERIC(18,4), b BIGINT)");
    Connection.ExecuteDirect("INSERT INTO " + Table + " VALUES (1, 99999999999999.9999, 9007199254740993)");
    Connection.ExecuteDirect("INSERT INTO " + Table + " VALUES (2, 12345678901234.5678, 4294967297)");
    Connection.ExecuteDirect("INSERT INTO " + Table + " VALUES (3, -0.0001, 7)");
  }
  void TearDown() override {
    if (Connection.Connected()) {
      try {
        Connection.ExecuteDirect("DROP TABLE " + Table);
      } catch (...) {
        // The table goes with the test database.
      }
      Connection.Disconnect();
    }
    FirebirdTest::TearDown();
  }

  TZConnection Connection;
  const std::string Table = "DS_NUMROAD_" + std::to_string(::getpid());
};

// NUMERIC(18,4) reads exactly as currency (99999999999999.9999 read 1e14),
// a BIGINT beyond 32 bits or a currency raises (4294967297 read 1).
TEST_F(ZQueryNumbersFirebirdTest, NumbersNarrowExactlyOrRaise) {
  TZQuery Query;
  Query.SetConnection(&Connection);
  Query.SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
  Query.Open();
  const struct {
    std::int64_t Scaled;
    std::int64_t Big;
  } Rows[] = {{999999999999999999LL, 9007199254740993LL}, {123456789012345678LL, 4294967297LL}, {-1, 7}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Query.FieldByName("id")->AsInteger());
    EXPECT_EQ(Query.FieldByName("n")->AsCurrency().Scaled, Row.Scaled);
    EXPECT_EQ(Query.FieldByName("b")->AsLargeInt(), Row.Big);
    if (Row.Big > 2147483647) {
      EXPECT_THROW(Query.FieldByName("b")->AsInteger(), EDatabaseError);
    } else {
      EXPECT_EQ(Query.FieldByName("b")->AsInteger(), Row.Big);
    }
    if (Row.Big > 922337203685477LL) {
      EXPECT_THROW(Query.FieldByName("b")->AsCurrency(), EDatabaseError);
    } else {
      EXPECT_EQ(Query.FieldByName("b")->AsCurrency().Scaled, Row.Big * 10000);
    }
    Query.Next();
  }
}

// -0 and 0 compare equal, but they are two values: a 0 written over a -0 is
// posted (it was taken for no change, and the server kept -0), and the
// other way round. The server tells the signs by ATAN2.
TEST_F(ZQueryNumbersFirebirdTest, ZeroWrittenOverMinusZeroIsPosted) {
  Connection.ExecuteDirect("RECREATE TABLE " + Table + "_Z (id INT NOT NULL PRIMARY KEY, d DOUBLE PRECISION)");
  Connection.ExecuteDirect("INSERT INTO " + Table + "_Z VALUES (1, -0e0)");
  Connection.ExecuteDirect("INSERT INTO " + Table + "_Z VALUES (2, 0e0)");
  const auto Negative = [&] {
    TZQuery Server;
    Server.SetConnection(&Connection);
    Server.SQL().SetText("SELECT id FROM " + Table + "_Z WHERE ATAN2(d, -1) < 0 ORDER BY id");
    Server.Open();
    std::vector<int> Ids;
    for (; !Server.Eof(); Server.Next()) Ids.push_back(Server.FieldByName("id")->AsInteger());
    return Ids;
  };
  ASSERT_EQ(Negative(), std::vector<int>{1});
  {
    TZQuery Query;
    Query.SetConnection(&Connection);
    Query.SQL().SetText("SELECT * FROM " + Table + "_Z ORDER BY id");
    Query.Open();
    for (const double Value : {0.0, -0.0}) {
      Query.Edit();
      Query.FieldByName("d")->SetAsFloat(Value);
      Query.Post();
      Query.Next();
    }
  }
  EXPECT_EQ(Negative(), std::vector<int>{2});
  Connection.ExecuteDirect("DROP TABLE " + Table + "_Z");
}

TEST_F(ZQueryNumbersFirebirdTest, WritesRoundOnceAsTheServerRoundsTheValue) {
  TRoundedWriteCases(Connection, "VARCHAR(40)").WritesRoundOnceAsTheServerRoundsTheValue();
}

}  // namespace
}  // namespace tmx::test
