// Wide decimal keys through the query dataset on the real PostgreSQL server
// (the cases: DecimalKeysCases.h).
#include "tests/datasets/DecimalKeysCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

// Each test only calls the inherited case of the same name; what is particular to this server, its
// column type and two neighbouring keys, comes from the Target override.
class ZQueryDecimalKeysPostgreSQLTest : public DecimalKeysTest<PostgreSqlTest> {
 protected:
  TDecimalKeysServer Target() const override {
    // The keys differ by one in their 50th digit (40 before the point, 10 after), so a comparison
    // through a double, good for about 17 digits, would take them as equal.
    return {"postgresql", "NUMERIC", "1234567890123456789012345678901234567890.0000000001",
            "1234567890123456789012345678901234567890.0000000000"};
  }
};

TEST_F(ZQueryDecimalKeysPostgreSQLTest, FiltersCompareDecimalsByExactValue) {
  FiltersCompareDecimalsByExactValue();
}
TEST_F(ZQueryDecimalKeysPostgreSQLTest, LocateFindsTheExactDecimal) {
  LocateFindsTheExactDecimal();
}
TEST_F(ZQueryDecimalKeysPostgreSQLTest, SortOrdersDecimalsByExactValue) {
  SortOrdersDecimalsByExactValue();
}
TEST_F(ZQueryDecimalKeysPostgreSQLTest, MasterDetailLinksCompareDecimalKeysExactly) {
  MasterDetailLinksCompareDecimalKeysExactly();
}

}  // namespace
}  // namespace tmx::test
