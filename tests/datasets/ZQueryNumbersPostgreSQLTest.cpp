// The query dataset over numbers at the edges of their types on the real
// PostgreSQL server (the cases are shared: NumberRoadCases.h).
#include <gtest/gtest.h>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/NumberRoadCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryNumbersPostgreSQLTest : public PostgreSqlTest {
 protected:
  void SetUp() override {
    PostgreSqlTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureServerConnection(Connection, Server, "postgresql");
    Connection.Connect();
    Cases = std::make_unique<TNumberRoadCases>(Connection, TNumberRoadServer{"NUMERIC(65,30)", "SMALLINT", "DOUBLE PRECISION"});
  }
  void TearDown() override {
    Cases.reset();
    Connection.Disconnect();
    PostgreSqlTest::TearDown();
  }

  TZConnection Connection;
  std::unique_ptr<TNumberRoadCases> Cases;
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

}  // namespace
}  // namespace tmx::test
