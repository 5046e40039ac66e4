// A table made again under a connection that wrote to it, on SQLite (the
// real library, in process; the cases: RemadeTableCases.h). SQLite alters
// no primary key in place, so only the roads that make the table again run.
#include "tests/datasets/RemadeTableCases.h"
#include "tests/datasets/SQLiteFileTest.h"

namespace tmx::test {
namespace {

class ZQueryRemadeTableSQLiteTest : public RemadeTableTest<SQLiteFileTest> {
 protected:
  std::string Protocol() const override { return "sqlite"; }
  std::vector<std::string> AlterKeySQL() const override { return {}; }
};

TEST_F(ZQueryRemadeTableSQLiteTest, TableMadeAgainIsWrittenByItsNewKey) {
  TableMadeAgainIsWrittenByItsNewKey();
}
TEST_F(ZQueryRemadeTableSQLiteTest, WriteReachingTwoRowsIsTakenBack) {
  WriteReachingTwoRowsIsTakenBack();
}

}  // namespace
}  // namespace tmx::test
