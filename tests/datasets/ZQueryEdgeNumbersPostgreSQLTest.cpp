// The query dataset at the edges of its number types on the real PostgreSQL
// server (the cases: EdgeNumberCases.h).
#include "tests/datasets/EdgeNumberCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryEdgeNumbersPostgreSQLTest : public EdgeNumbersTest<PostgreSqlTest> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
  std::string DoubleType() const override { return "DOUBLE PRECISION"; }
  std::string DoubleText(const std::string& Column) const override { return "CAST(" + Column + " AS TEXT)"; }
  std::string Exact(const std::string& Column) const override { return "CAST(" + Column + " AS NUMERIC)"; }
};

TEST_F(ZQueryEdgeNumbersPostgreSQLTest, LargeDoublesEqualTheirOwnText) {
  LargeDoublesEqualTheirOwnText();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, NegatedSmallestBigintIsExact) {
  NegatedSmallestBigintIsExact();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, NanOrdersAboveEveryNumber) {
  NanOrdersAboveEveryNumber();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, NumericWithoutPlacesIsExact) {
  NumericWithoutPlacesIsExact();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, FilterChangedWhileFilteringIsRefused) {
  FilterChangedWhileFilteringIsRefused();
}

TEST_F(ZQueryEdgeNumbersPostgreSQLTest, FloatsCompareExactly) {
  FloatsCompareExactly();
}
TEST_F(ZQueryEdgeNumbersPostgreSQLTest, SinglesCompareAtTheirPrecision) {
  SinglesCompareAtTheirPrecision("REAL");
}

}  // namespace
}  // namespace tmx::test
