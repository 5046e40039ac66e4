// Bookmarks of a query dataset over Refresh, with another session changing
// the table, on the real MariaDB server (the cases: BookmarkCases.h).
#include "tests/datasets/BookmarkCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Runs the shared bookmark cases on a MariaDB server: the base class holds the test bodies, and
// this class supplies the protocol and the posted values whose stored form is delicate for this
// server's time types.
class ZQueryBookmarksMySQLTest : public BookmarkTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  std::vector<TPostedCase> PostedCases() const override {
    // 69680250 ms is 19:21:20.250, one millisecond after the key of the second row, so a lost
    // millisecond would hit that row. 0.9999999999 of a day is about 9 microseconds before
    // midnight; DATETIME(3) keeps milliseconds, so it rounds up.
    return {{"a TIME(6) key set to 19:21:20.250 as milliseconds of a day",
             "k TIME(6) NOT NULL PRIMARY KEY",
             {"(1, '10:00:00.5')", "(2, '19:21:20.249')"},
             [](TZQuery& Q) { Q.FieldByName("k")->SetAsDateTime(69680250 / 86400000.0); }},
            {"keyless, a DATETIME(3) set to a moment that rounds to the next day",
             "m DATETIME(3)",
             {"(1, '1899-12-30 23:59:59.999')"},
             [](TZQuery& Q) { Q.FieldByName("m")->SetAsDateTime(0.9999999999); }}};
  }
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
TEST_F(ZQueryBookmarksMySQLTest, OwnPostIsFoundAsTheServerHoldsIt) {
  OwnPostIsFoundAsTheServerHoldsIt();
}
TEST_F(ZQueryBookmarksMySQLTest, DetailBookmarkFollowsItsMaster) {
  DetailBookmarkFollowsItsMaster();
}

}  // namespace
}  // namespace tmx::test
