// Posts and reverts of a sorted, filtered or cached query dataset on the
// real PostgreSQL server (the cases: PostCases.h).
#include "tests/datasets/HeldValuePostCases.h"
#include "tests/datasets/PostCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryPostsPostgreSQLTest : public PostTest<PostgreSqlTest> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
};

TEST_F(ZQueryPostsPostgreSQLTest, SortedFilteredPostKeepsItsRows) {
  SortedFilteredPostKeepsItsRows();
}
TEST_F(ZQueryPostsPostgreSQLTest, RevertedRecordLeavesNoTrace) {
  RevertedRecordLeavesNoTrace();
}

TEST_F(ZQueryPostsPostgreSQLTest, PostOfValuesTheRowHoldsFindsItsRow) {
  THeldValuePostCases(*Connection, {"TIMESTAMP(3)",
                                    "TIME(6)",
                                    {{"keyed", true, ""}, {"keyless", false, ""}},
                                    {{"plain", {}}}})
      .PostOfValuesTheRowHoldsFindsItsRow();
}

}  // namespace
}  // namespace tmx::test
