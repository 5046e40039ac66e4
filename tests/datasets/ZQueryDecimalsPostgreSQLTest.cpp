// The query dataset over a table of decimals on the real PostgreSQL server
// (the cases are shared with MariaDB: DecimalTableCases.h).
#include <gtest/gtest.h>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/DecimalTableCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryDecimalsPostgreSQLTest : public PostgreSqlTest {
 protected:
  void SetUp() override {
    PostgreSqlTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureServerConnection(Connection, Server, "postgresql");
    Connection.Connect();
    Cases = std::make_unique<TDecimalTableCases>(Connection);
  }
  void TearDown() override {
    Cases.reset();
    Connection.Disconnect();
    PostgreSqlTest::TearDown();
  }

  TZConnection Connection;
  std::unique_ptr<TDecimalTableCases> Cases;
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

}  // namespace
}  // namespace tmx::test
