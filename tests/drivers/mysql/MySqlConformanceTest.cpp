// The shared driver conformance suite run against the MySQL driver and the
// private MariaDB server.
#include "tests/drivers/conformance/ConformanceTest.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Properties: added to the server's URL.
DriverTestContext MySqlContextWith(const std::string& Name, const std::string& Properties) {
  DriverTestContext C;
  C.Name = Name;
  C.RegisterDriver = [] { RegisterMySQLDriver(); };
  C.ServerUrl = [Properties](std::string& Url) {
    ServerAddress Server;
    if (!RequireMySql(Server)) return false;
    Url = MySqlUrl(Server, "mysql", Properties);
    return true;
  };
  C.SessionStateSQL = "SET @conf_left = 5";
  C.FreshSessionSQL = "SELECT @conf_left IS NULL";
  C.TypeTableDDL =
      "CREATE TABLE conf_types (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, c_int INT, c_big BIGINT, "
      "c_dbl DOUBLE, c_dec DECIMAL(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, c_ts DATETIME, "
      "c_bool ENUM('Y','N'), c_blob LONGBLOB, c_clob LONGTEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
  C.SeveralResultsSQL = "UPDATE conf_types SET c_int = c_int + 1; SELECT c_int FROM conf_types";
  C.SeveralResultsProperties = "CLIENT_MULTI_STATEMENTS=TRUE";
  C.WideDecimals = true;
  C.WideDecimalType = "DECIMAL(65,20)";
  return C;
}

// Prepared statements with parameters substituted into the SQL text.
const DriverTestContext& MySqlContext() {
  static const DriverTestContext Context = MySqlContextWith("mysql", "");
  return Context;
}

// Statements prepared without a property list of their own are prepared on
// the server (the connection's "preferprepared"), values sent in binary.
const DriverTestContext& MySqlServerPreparedContext() {
  static const DriverTestContext Context = MySqlContextWith("mysql_server_prepared", "preferprepared=TRUE");
  return Context;
}

INSTANTIATE_TEST_SUITE_P(MySql, ConformanceTest,
                         ::testing::Values(&MySqlContext(), &MySqlServerPreparedContext()),
                         ConformanceTestName);

}  // namespace
}  // namespace tmx::test
