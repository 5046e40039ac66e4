// Bookmarks of a query dataset over Refresh, with another session changing
// the table, on the real MariaDB server (the cases: BookmarkCases.h).
#include "tests/datasets/BookmarkCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryBookmarksMySQLTest : public BookmarkTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
};

TEST_F(ZQueryBookmarksMySQLTest, BookmarkFindsItsRowAfterRefresh) {
  BookmarkFindsItsRowAfterRefresh();
}
TEST_F(ZQueryBookmarksMySQLTest, DeleteAfterRefreshDeletesTheMarkedRow) {
  DeleteAfterRefreshDeletesTheMarkedRow();
}
TEST_F(ZQueryBookmarksMySQLTest, BookmarksCompareInTheServersOrder) {
  BookmarksCompareInTheServersOrder();
}
TEST_F(ZQueryBookmarksMySQLTest, KeylessRowIsKnownByAllItsValues) {
  KeylessRowIsKnownByAllItsValues();
}
TEST_F(ZQueryBookmarksMySQLTest, BookmarkSurvivesSortFilterAndOwnPosts) {
  BookmarkSurvivesSortFilterAndOwnPosts();
}
TEST_F(ZQueryBookmarksMySQLTest, DetailBookmarkFollowsItsMaster) {
  DetailBookmarkFollowsItsMaster();
}

}  // namespace
}  // namespace tmx::test
