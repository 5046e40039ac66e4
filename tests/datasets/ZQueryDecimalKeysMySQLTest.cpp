// Wide decimal keys through the query dataset on the real MariaDB server
// (the cases: DecimalKeysCases.h).
#include "tests/datasets/DecimalKeysCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryDecimalKeysMySQLTest : public DecimalKeysTest<MySqlTest> {
 protected:
  TDecimalKeysServer Target() const override {
    return {"mysql-5", "NUMERIC(40)", "1234567890123456789012345678901234567891",
            "1234567890123456789012345678901234567890"};
  }
};

TEST_F(ZQueryDecimalKeysMySQLTest, FiltersCompareDecimalsByExactValue) {
  FiltersCompareDecimalsByExactValue();
}
TEST_F(ZQueryDecimalKeysMySQLTest, LocateFindsTheExactDecimal) {
  LocateFindsTheExactDecimal();
}
TEST_F(ZQueryDecimalKeysMySQLTest, SortOrdersDecimalsByExactValue) {
  SortOrdersDecimalsByExactValue();
}
TEST_F(ZQueryDecimalKeysMySQLTest, MasterDetailLinksCompareDecimalKeysExactly) {
  MasterDetailLinksCompareDecimalKeysExactly();
}

}  // namespace
}  // namespace tmx::test
