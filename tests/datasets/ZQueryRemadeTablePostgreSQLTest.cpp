// A table made again or altered under a connection that wrote to it, on the
// real PostgreSQL server (the cases: RemadeTableCases.h).
#include "tests/datasets/RemadeTableCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryRemadeTablePostgreSQLTest : public RemadeTableTest<PostgreSqlTest> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
};

TEST_F(ZQueryRemadeTablePostgreSQLTest, TableMadeAgainIsWrittenByItsNewKey) {
  TableMadeAgainIsWrittenByItsNewKey();
}
TEST_F(ZQueryRemadeTablePostgreSQLTest, WriteReachingTwoRowsIsTakenBack) {
  WriteReachingTwoRowsIsTakenBack();
}

}  // namespace
}  // namespace tmx::test
