// The shared driver conformance suite run against the SQLite driver on a
// database file in a temporary folder.
#include "tests/drivers/conformance/ConformanceTest.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

const TTempFolder& Folder() {
  static const TTempFolder Folder;
  return Folder;
}

DriverTestContext SQLiteContextWith(const std::string& Name, const std::string& Protocol) {
  DriverTestContext C;
  C.Name = Name;
  C.RegisterDriver = [] { RegisterSQLiteDriver(); };
  C.ServerUrl = [Protocol](std::string& Url) {
    // Two connections meet on one file: the second waits for the first's lock.
    Url = SQLiteUrl(Folder().File("conformance.db"), "busytimeout=10000", Protocol);
    return true;
  };
  C.SessionStateSQL = "CREATE TEMPORARY TABLE conf_left (id INTEGER)";
  C.FreshSessionSQL = "SELECT COUNT(*) = 0 FROM sqlite_temp_master WHERE name = 'conf_left'";
  C.TypeTableDDL =
      "CREATE TABLE conf_types (id INTEGER PRIMARY KEY, c_int INT, c_big BIGINT, c_dbl DOUBLE, "
      "c_dec DECIMAL(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, c_ts DATETIME, c_bool BOOLEAN, "
      "c_blob BLOB, c_clob TEXT)";
  // A compiled statement holds one statement: one result per call.
  C.Unsupported = {TDriverFeature::SeveralResults};
  return C;
}

const DriverTestContext& SQLiteContext() {
  static const DriverTestContext Context = SQLiteContextWith("sqlite", "sqlite");
  return Context;
}

const DriverTestContext& SQLite3Context() {
  static const DriverTestContext Context = SQLiteContextWith("sqlite_3", "sqlite-3");
  return Context;
}

INSTANTIATE_TEST_SUITE_P(SQLite, ConformanceTest, ::testing::Values(&SQLiteContext(), &SQLite3Context()),
                         ConformanceTestName);

}  // namespace
}  // namespace tmx::test
