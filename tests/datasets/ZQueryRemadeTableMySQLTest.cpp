// A table made again or altered under a connection that wrote to it, on the
// real MySQL server (the cases: RemadeTableCases.h).
#include "tests/datasets/RemadeTableCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryRemadeTableMySQLTest : public RemadeTableTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  std::vector<std::string> AlterKeySQL() const override {
    return {"ALTER TABLE " + Table + " DROP PRIMARY KEY, ADD PRIMARY KEY (a, b)"};
  }
};

TEST_F(ZQueryRemadeTableMySQLTest, TableMadeAgainIsWrittenByItsNewKey) {
  TableMadeAgainIsWrittenByItsNewKey();
}
TEST_F(ZQueryRemadeTableMySQLTest, WriteReachingTwoRowsIsTakenBack) {
  WriteReachingTwoRowsIsTakenBack();
}

}  // namespace
}  // namespace tmx::test
