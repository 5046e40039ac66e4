// The query dataset's roads for numbers on the real MariaDB server (the
// cases: NumberRoadsCases.h).
#include "tests/datasets/NumberRoadsCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Runs the shared number cases of NumberRoadsTest over the MySqlTest fixture, with Protocol naming
// the driver to connect through. Each test only forwards to the inherited method of the same name.
// A case added to the template does not run here until a TEST_F for it is added too.
class ZQueryNumberRoadsMySQLTest : public NumberRoadsTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
};

// The name inside the body finds the inherited method, not this test: TEST_F generates a class
// derived from the fixture, with its own differently named body.
TEST_F(ZQueryNumberRoadsMySQLTest, FiltersSelectWhatTheServerSelects) {
  FiltersSelectWhatTheServerSelects();
}
TEST_F(ZQueryNumberRoadsMySQLTest, SortOrdersSmallDecimalsAsTheServer) {
  SortOrdersSmallDecimalsAsTheServer();
}
TEST_F(ZQueryNumberRoadsMySQLTest, TextAgainstANumberComparesByValue) {
  TextAgainstANumberComparesByValue();
}
TEST_F(ZQueryNumberRoadsMySQLTest, UnknownNameInAFilterRaises) {
  UnknownNameInAFilterRaises();
}
TEST_F(ZQueryNumberRoadsMySQLTest, LocateMatchesExactKeysOnly) {
  LocateMatchesExactKeysOnly();
}
TEST_F(ZQueryNumberRoadsMySQLTest, LookupKeepsExactValues) {
  LookupKeepsExactValues();
}
TEST_F(ZQueryNumberRoadsMySQLTest, LinksSelectWhatTheServerJoins) {
  LinksSelectWhatTheServerJoins();
}
TEST_F(ZQueryNumberRoadsMySQLTest, NullKeysLinkNothing) {
  NullKeysLinkNothing();
}
TEST_F(ZQueryNumberRoadsMySQLTest, EmptyTextPostsAnEmptyText) {
  EmptyTextPostsAnEmptyText();
}
TEST_F(ZQueryNumberRoadsMySQLTest, RefreshStaysOnTheRow) {
  RefreshStaysOnTheRow();
}
TEST_F(ZQueryNumberRoadsMySQLTest, LookupFieldKeyedByAWideDecimal) {
  LookupFieldKeyedByAWideDecimal();
}

}  // namespace
}  // namespace tmx::test
