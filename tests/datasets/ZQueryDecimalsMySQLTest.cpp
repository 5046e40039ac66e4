// The query dataset over a table of decimals on the real MariaDB server
// (the cases are shared with PostgreSQL: DecimalTableCases.h).
#include <gtest/gtest.h>

#include "tests/datasets/DecimalTableCases.h"
#include "tests/datasets/ServerCasesTest.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryDecimalsMySQLTest : public ServerCasesTest<MySqlTest, TDecimalTableCases> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  std::unique_ptr<TDecimalTableCases> MakeCases() override {
    return std::make_unique<TDecimalTableCases>(Connection);
  }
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
