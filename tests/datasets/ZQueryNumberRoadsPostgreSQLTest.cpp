// The query dataset's roads for numbers on the real PostgreSQL server (the
// cases: NumberRoadsCases.h).
#include "tests/datasets/NumberRoadsCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

// Runs the shared number cases of NumberRoadsTest over the PostgreSqlTest fixture, with Protocol
// selecting the PostgreSQL driver. The tests hold no checks of their own: each calls the inherited
// method it is named after, so a change to a case's expectations belongs in the template and
// reaches every fixture built on it.
class ZQueryNumberRoadsPostgreSQLTest : public NumberRoadsTest<PostgreSqlTest> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
};

TEST_F(ZQueryNumberRoadsPostgreSQLTest, FiltersSelectWhatTheServerSelects) {
  FiltersSelectWhatTheServerSelects();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, SortOrdersSmallDecimalsAsTheServer) {
  SortOrdersSmallDecimalsAsTheServer();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, TextAgainstANumberComparesByValue) {
  TextAgainstANumberComparesByValue();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, UnknownNameInAFilterRaises) {
  UnknownNameInAFilterRaises();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, LocateMatchesExactKeysOnly) {
  LocateMatchesExactKeysOnly();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, LookupKeepsExactValues) {
  LookupKeepsExactValues();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, LinksSelectWhatTheServerJoins) {
  LinksSelectWhatTheServerJoins();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, NullKeysLinkNothing) {
  NullKeysLinkNothing();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, EmptyTextPostsAnEmptyText) {
  EmptyTextPostsAnEmptyText();
}
TEST_F(ZQueryNumberRoadsPostgreSQLTest, RefreshStaysOnTheRow) {
  RefreshStaysOnTheRow();
}
// GoogleTest builds a new fixture object for each test, so members set by an earlier case do not
// carry over into this one.
TEST_F(ZQueryNumberRoadsPostgreSQLTest, LookupFieldKeyedByAWideDecimal) {
  LookupFieldKeyedByAWideDecimal();
}

}  // namespace
}  // namespace tmx::test
