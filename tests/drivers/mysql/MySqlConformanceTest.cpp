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
  C.CurrencyType = "DECIMAL(19,4)";
  C.WideDecimalType = "DECIMAL(65,20)";
  // The zero date is found by the server's own text of it, as a key and as
  // a column of a where-all WHERE.
  const std::string ZeroDates = "SET SESSION sql_mode = ''";
  const auto WithZeroDates = [&](std::vector<std::string> Rows) {
    Rows.insert(Rows.begin(), ZeroDates);
    return Rows;
  };
  C.RowReachCases = {
      {"zero date key", "CREATE TABLE conf_types_reach (d DATE PRIMARY KEY, note VARCHAR(20)) ENGINE=InnoDB",
       WithZeroDates(ReachInserts({"'0000-00-00', 'a'", "'2020-01-01', 'a'", "'0001-01-01', 'a'"})),
       "SELECT note, d FROM conf_types_reach ORDER BY d", 1, "", "d = '0000-00-00'", "CAST(d AS CHAR), note", ""},
      {"zero date beside a key, where all",
       "CREATE TABLE conf_types_reach (id INT PRIMARY KEY, d DATE, note VARCHAR(20)) ENGINE=InnoDB",
       WithZeroDates(ReachInserts({"1, '0000-00-00', 'a'", "2, '2020-01-01', 'a'", "3, NULL, 'a'"})),
       "SELECT note, id, d FROM conf_types_reach ORDER BY id", 1, "where=all", "id = 1",
       "CAST(id AS CHAR), CAST(d AS CHAR), note", ""},
      {"keyless zero date-time", "CREATE TABLE conf_types_reach (t DATETIME, note VARCHAR(20)) ENGINE=InnoDB",
       WithZeroDates(ReachInserts({"'0000-00-00 00:00:00', 'x'", "'2020-01-01 00:00:00', 'x'", "NULL, 'x'"})),
       "SELECT note, t FROM conf_types_reach ORDER BY t", 2, "", "t = '0000-00-00 00:00:00'",
       "CAST(t AS CHAR), note", ""},
  };
  std::vector<TRowReachCase> Keyless = KeylessStampCases("DATETIME(6)", "CAST(ts AS CHAR)", "2024-05-06");
  for (TRowReachCase& Case : KeylessTimeCases("TIME(6)", "CAST(ts AS CHAR)")) Keyless.push_back(Case);
  for (TRowReachCase& Case : Keyless) {
    Case.DDL += " ENGINE=InnoDB";
    C.RowReachCases.push_back(Case);
  }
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
