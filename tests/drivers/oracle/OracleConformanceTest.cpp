// The shared driver conformance suite run against the Oracle driver, through
// the test client library over a database file in a temporary folder.
#include "tests/drivers/conformance/ConformanceTest.h"
#include "tests/drivers/oracle/OracleTestSupport.h"

namespace tmx::test {
namespace {

const TTempFolder& Folder() {
  static const TTempFolder Folder("tmx-oracle");
  return Folder;
}

DriverTestContext OracleContextWith(const std::string& Name, const std::string& Protocol) {
  DriverTestContext C;
  C.Name = Name;
  C.RegisterDriver = [] { RegisterOracleDriver(); };
  C.ServerUrl = [Protocol](std::string& Url) {
    Url = OracleUrl(Folder().File("conformance.db"), std::string(), Protocol);
    return true;
  };
  // Oracle has no time of day alone: c_time is a TIMESTAMP read as a time.
  C.TypeTableDDL =
      "CREATE TABLE conf_types (id NUMBER(10) PRIMARY KEY, c_int NUMBER(10), c_big NUMBER(19), "
      "c_dbl BINARY_DOUBLE, c_dec NUMBER(10,2), c_str VARCHAR2(50), c_date DATE, c_time TIMESTAMP, "
      "c_ts TIMESTAMP, c_bool NUMBER(1), c_blob BLOB, c_clob CLOB)";
  // One statement per call; keys come from sequences, not from the insert.
  C.Unsupported = {TDriverFeature::SeveralResults, TDriverFeature::AutoIncrementFill};
  C.RowReachCases = KeylessStampCases("TIMESTAMP", "ts", "2024-05-06");
  return C;
}

const DriverTestContext& OracleContext() {
  static const DriverTestContext Context = OracleContextWith("oracle", "oracle");
  return Context;
}

const DriverTestContext& Oracle9iContext() {
  static const DriverTestContext Context = OracleContextWith("oracle_9i", "oracle-9i");
  return Context;
}

INSTANTIATE_TEST_SUITE_P(Oracle, ConformanceTest, ::testing::Values(&OracleContext(), &Oracle9iContext()),
                         ConformanceTestName);

}  // namespace
}  // namespace tmx::test
