// Bookmarks of a query dataset over Refresh, with another session changing
// the table, on SQLite (the real library, in process; each session a
// connection to one file) (the cases: BookmarkCases.h).
#include "tests/datasets/BookmarkCases.h"
#include "tests/datasets/SQLiteFileTest.h"

namespace tmx::test {
namespace {

class ZQueryBookmarksSQLiteTest : public BookmarkTest<SQLiteFileTest> {
 protected:
  std::string Protocol() const override { return "sqlite"; }
  // A read not finished holds the file's shared lock.
  bool WritesWaitForReaders() const override { return true; }
  std::vector<TPostedCase> PostedCases() const override {
    return {{"a DECIMAL(12,2) key set to 17.40",
             "k DECIMAL(12,2) NOT NULL PRIMARY KEY",
             {"(1, 17.39)", "(2, 17.41)"},
             [](TZQuery& Q) { Q.FieldByName("k")->SetAsString("17.40"); }}};
  }
};

TEST_F(ZQueryBookmarksSQLiteTest, BookmarkFindsItsRowAfterRefresh) {
  BookmarkFindsItsRowAfterRefresh();
}
TEST_F(ZQueryBookmarksSQLiteTest, DeleteAfterRefreshDeletesTheMarkedRow) {
  DeleteAfterRefreshDeletesTheMarkedRow();
}
TEST_F(ZQueryBookmarksSQLiteTest, BookmarksCompareInTheServersOrder) {
  BookmarksCompareInTheServersOrder();
}
TEST_F(ZQueryBookmarksSQLiteTest, KeylessRowIsKnownByAllItsValues) {
  KeylessRowIsKnownByAllItsValues();
}
TEST_F(ZQueryBookmarksSQLiteTest, BookmarkSurvivesSortFilterAndOwnPosts) {
  BookmarkSurvivesSortFilterAndOwnPosts();
}
TEST_F(ZQueryBookmarksSQLiteTest, OwnPostIsFoundAsTheServerHoldsIt) {
  OwnPostIsFoundAsTheServerHoldsIt();
}
TEST_F(ZQueryBookmarksSQLiteTest, DetailBookmarkFollowsItsMaster) {
  DetailBookmarkFollowsItsMaster();
}

}  // namespace
}  // namespace tmx::test
