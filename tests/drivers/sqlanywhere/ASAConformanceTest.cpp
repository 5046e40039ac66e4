// The shared driver conformance suite run against the SQL Anywhere driver
// through the test client library, on a database file in a temporary folder.
#include "tests/drivers/conformance/ConformanceTest.h"
#include "tests/drivers/sqlanywhere/ASATestSupport.h"

namespace tmx::test {
namespace {

const TTempFolder& Folder() {
  static const TTempFolder Folder("tmx-asa");
  return Folder;
}

DriverTestContext ASAContextWith(const std::string& Name, const std::string& Protocol) {
  DriverTestContext C;
  C.Name = Name;
  C.RegisterDriver = [] { RegisterASADriver(); };
  C.ServerUrl = [Protocol](std::string& Url) {
    Url = ASAUrl(Folder().File("conformance.db"), std::string(), Protocol);
    return true;
  };
  C.TypeTableDDL =
      "CREATE TABLE conf_types (id INTEGER PRIMARY KEY, c_int INT, c_big BIGINT, c_dbl DOUBLE, "
      "c_dec DECIMAL(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, c_ts TIMESTAMP, c_bool BIT, "
      "c_blob LONG BINARY, c_clob LONG VARCHAR)";
  // A procedure's result sets follow each other through the cursor; a text
  // of several statements is one statement here.
  C.Unsupported = {TDriverFeature::SeveralResults, TDriverFeature::AutoIncrementFill};
  C.RowReachCases = KeylessStampCases("TIMESTAMP", "ts", "2024-05-06");
  return C;
}

const DriverTestContext& ASAContext() {
  static const DriverTestContext Context = ASAContextWith("asa", "asa");
  return Context;
}

const DriverTestContext& ASA12Context() {
  static const DriverTestContext Context = ASAContextWith("ASA12", "ASA12");
  return Context;
}

INSTANTIATE_TEST_SUITE_P(SQLAnywhere, ConformanceTest, ::testing::Values(&ASAContext(), &ASA12Context()),
                         ConformanceTestName);

}  // namespace
}  // namespace tmx::test
