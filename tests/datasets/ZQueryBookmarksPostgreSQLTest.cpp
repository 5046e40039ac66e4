// Bookmarks of a query dataset over Refresh, with another session changing
// the table, on the real PostgreSQL server (the cases: BookmarkCases.h).
#include "tests/datasets/BookmarkCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryBookmarksPostgreSQLTest : public BookmarkTest<PostgreSqlTest> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
};

TEST_F(ZQueryBookmarksPostgreSQLTest, BookmarkFindsItsRowAfterRefresh) {
  BookmarkFindsItsRowAfterRefresh();
}
TEST_F(ZQueryBookmarksPostgreSQLTest, DeleteAfterRefreshDeletesTheMarkedRow) {
  DeleteAfterRefreshDeletesTheMarkedRow();
}
TEST_F(ZQueryBookmarksPostgreSQLTest, BookmarksCompareInTheServersOrder) {
  BookmarksCompareInTheServersOrder();
}
TEST_F(ZQueryBookmarksPostgreSQLTest, KeylessRowIsKnownByAllItsValues) {
  KeylessRowIsKnownByAllItsValues();
}
TEST_F(ZQueryBookmarksPostgreSQLTest, BookmarkSurvivesSortFilterAndOwnPosts) {
  BookmarkSurvivesSortFilterAndOwnPosts();
}
TEST_F(ZQueryBookmarksPostgreSQLTest, DetailBookmarkFollowsItsMaster) {
  DetailBookmarkFollowsItsMaster();
}

}  // namespace
}  // namespace tmx::test
