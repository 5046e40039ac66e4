// The query dataset at the edges of its number types on the real MariaDB
// server (the cases: EdgeNumberCases.h).
#include "tests/datasets/EdgeNumberCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Runs the shared edge-number cases on MariaDB. The class supplies the SQL that differs between
// servers, and each TEST_F forwards to the base-class case of the same name, so a case runs here
// only when a TEST_F calls it.
class ZQueryEdgeNumbersMySQLTest : public EdgeNumbersTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  std::string DoubleType() const override { return "DOUBLE"; }
  std::string DoubleText(const std::string& Column) const override { return "CAST(" + Column + " AS CHAR)"; }
  // DECIMAL(30,0) holds every 64-bit integer exactly, the largest unsigned one having 20 digits,
  // but rounds a fraction away.
  std::string Exact(const std::string& Column) const override { return "CAST(" + Column + " AS DECIMAL(30,0))"; }
  // DIV drops the fraction of an integer division; a plain / gives a decimal, so 7 DIV 2 is 3
  // where 7 / 2 is 3.5000.
  std::string IntegerQuotient(const std::string& Dividend, const std::string& Divisor) const override {
    return "(" + Dividend + " DIV " + Divisor + ")";
  }
};

TEST_F(ZQueryEdgeNumbersMySQLTest, TextAgainstAFloatIsOneRuleFromBothSides) {
  TextAgainstAFloatIsOneRuleFromBothSides();
}
TEST_F(ZQueryEdgeNumbersMySQLTest, IntegersDivideTruncating) {
  IntegersDivideTruncating();
}
TEST_F(ZQueryEdgeNumbersMySQLTest, LargeDoublesEqualTheirOwnText) {
  LargeDoublesEqualTheirOwnText();
}
TEST_F(ZQueryEdgeNumbersMySQLTest, NegatedSmallestBigintIsExact) {
  NegatedSmallestBigintIsExact();
}
TEST_F(ZQueryEdgeNumbersMySQLTest, LocateFindsUnsignedBigintsPast2To63) {
  LocateFindsUnsignedBigintsPast2To63();
}
TEST_F(ZQueryEdgeNumbersMySQLTest, FilterChangedWhileFilteringIsRefused) {
  FilterChangedWhileFilteringIsRefused();
}

TEST_F(ZQueryEdgeNumbersMySQLTest, IntegerWithADoubleReckonsInFloat) {
  IntegerWithADoubleReckonsInFloat();
}

TEST_F(ZQueryEdgeNumbersMySQLTest, FloatsCompareExactly) {
  FloatsCompareExactly();
}

}  // namespace
}  // namespace tmx::test
