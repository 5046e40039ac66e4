// The query dataset over numbers at the edges of their types on the real
// MariaDB server (the cases are shared: NumberRoadCases.h).
#include <gtest/gtest.h>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/NumberRoadCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryNumbersMySQLTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureServerConnection(Connection, Server);
    Connection.Connect();
    Cases = std::make_unique<TNumberRoadCases>(Connection, TNumberRoadServer{"DECIMAL(65,30)", "TINYINT", "DOUBLE"});
  }
  void TearDown() override {
    Cases.reset();
    Connection.Disconnect();
    MySqlTest::TearDown();
  }

  TZConnection Connection;
  std::unique_ptr<TNumberRoadCases> Cases;
};

TEST_F(ZQueryNumbersMySQLTest, IntegersNarrowOrRaise) {
  Cases->IntegersNarrowOrRaise();
}

TEST_F(ZQueryNumbersMySQLTest, CurrencyIsExactOrRaises) {
  Cases->CurrencyIsExactOrRaises();
}

TEST_F(ZQueryNumbersMySQLTest, DetailTakesTheMasterKeyExactly) {
  Cases->DetailTakesTheMasterKeyExactly();
}

TEST_F(ZQueryNumbersMySQLTest, RefreshKeepsPendingCachedUpdates) {
  Cases->RefreshKeepsPendingCachedUpdates();
}

TEST_F(ZQueryNumbersMySQLTest, SmallIntegerParametersRaiseOutOfRange) {
  Cases->SmallIntegerParametersRaiseOutOfRange();
}

TEST_F(ZQueryNumbersMySQLTest, FloatTextIsDecimalOnly) {
  Cases->FloatTextIsDecimalOnly();
}

}  // namespace
}  // namespace tmx::test
