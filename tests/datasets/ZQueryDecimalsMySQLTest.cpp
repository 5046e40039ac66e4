// The query dataset over a table of decimals on the real MariaDB server
// (the cases are shared with PostgreSQL: DecimalTableCases.h).
#include <gtest/gtest.h>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/DecimalTableCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryDecimalsMySQLTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureServerConnection(Connection, Server);
    Connection.Connect();
    Cases = std::make_unique<TDecimalTableCases>(Connection);
  }
  void TearDown() override {
    Cases.reset();
    Connection.Disconnect();
    MySqlTest::TearDown();
  }

  TZConnection Connection;
  std::unique_ptr<TDecimalTableCases> Cases;
};

TEST_F(ZQueryDecimalsMySQLTest, NullDecimalsStayNull) {
  Cases->NullDecimalsStayNull();
}

TEST_F(ZQueryDecimalsMySQLTest, ReadInPlaceGivesTheSameText) {
  Cases->ReadInPlaceGivesTheSameText();
}

TEST_F(ZQueryDecimalsMySQLTest, WideDecimalTextIsExact) {
  Cases->WideDecimalTextIsExact();
}

TEST_F(ZQueryDecimalsMySQLTest, NumberTextIsReadWhole) {
  Cases->NumberTextIsReadWhole();
}

// MariaDB refuses the value in strict mode ("Out of range value").
TEST_F(ZQueryDecimalsMySQLTest, RefusedPostLeavesNothingPending) {
  Cases->RefusedPostLeavesNothingPending("1e30");
}

}  // namespace
}  // namespace tmx::test
