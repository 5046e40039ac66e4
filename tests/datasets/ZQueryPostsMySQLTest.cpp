// Posts and reverts of a sorted, filtered or cached query dataset on the
// real MariaDB server (the cases: PostCases.h).
#include "tests/datasets/PostCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryPostsMySQLTest : public PostTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
};

TEST_F(ZQueryPostsMySQLTest, SortedFilteredPostKeepsItsRows) {
  SortedFilteredPostKeepsItsRows();
}
TEST_F(ZQueryPostsMySQLTest, RevertedRecordLeavesNoTrace) {
  RevertedRecordLeavesNoTrace();
}

}  // namespace
}  // namespace tmx::test
