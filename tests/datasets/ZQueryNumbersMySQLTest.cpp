// The query dataset over numbers at the edges of their types on the real
// MariaDB server (the cases are shared: NumberRoadCases.h).
#include <gtest/gtest.h>

#include "tests/datasets/NumberFieldCases.h"
#include "tests/datasets/RoundedWriteCases.h"
#include "tests/datasets/ServerCasesTest.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Ties the shared number cases to this server by supplying the protocol name and the column types
// to run them with. Most tests only forward to the object MakeCases builds; the last two construct
// their own case objects on the same Connection, so the three type names given there do not reach
// them.
class ZQueryNumbersMySQLTest : public ServerCasesTest<MySqlTest, TNumberRoadCases> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  std::unique_ptr<TNumberRoadCases> MakeCases() override {
    // The names fill the struct by position, so their order matters. DECIMAL(65,30) leaves 35
    // digits before the point, and TINYINT holds -128 to 127.
    return std::make_unique<TNumberRoadCases>(Connection,
                                              TNumberRoadServer{"DECIMAL(65,30)", "TINYINT", "DOUBLE"});
  }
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

TEST_F(ZQueryNumbersMySQLTest, DecimalShowsWhatItsColumnHolds) {
  Cases->DecimalShowsWhatItsColumnHolds();
}

TEST_F(ZQueryNumbersMySQLTest, FloatFieldDeclaredForAFixedPointColumnOpens) {
  // DOUBLE(10,2) is a binary double with declared places, so it joins the true decimals here;
  // FLOAT declares none.
  TDeclaredFloatFieldCases(Connection).FloatFieldDeclaredForAFixedPointColumnOpens({"DECIMAL(10,2)", "DOUBLE(10,2)", "DECIMAL(15,3)", "FLOAT"});
}

TEST_F(ZQueryNumbersMySQLTest, WritesRoundOnceAsTheServerRoundsTheValue) {
  // CAST on this server accepts CHAR without a length but not TEXT; as a column type, bare CHAR
  // would hold one character.
  TRoundedWriteCases(Connection, "CHAR").WritesRoundOnceAsTheServerRoundsTheValue();
}

}  // namespace
}  // namespace tmx::test
