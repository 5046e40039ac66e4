// The shared driver conformance suite run against the MySQL driver and the
// private MariaDB server.
#include "tests/drivers/conformance/ConformanceTest.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

const DriverTestContext& MySqlContext() {
  static const DriverTestContext Context = [] {
    DriverTestContext C;
    C.Name = "mysql";
    C.RegisterDriver = [] { RegisterMySQLDriver(); };
    C.ServerUrl = [](std::string& Url) {
      ServerAddress Server;
      if (!RequireMySql(Server)) return false;
      Url = MySqlUrl(Server);
      return true;
    };
    C.TypeTableDDL =
        "CREATE TABLE conf_types (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, c_int INT, c_big BIGINT, "
        "c_dbl DOUBLE, c_dec DECIMAL(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, c_ts DATETIME, "
        "c_bool ENUM('Y','N'), c_blob LONGBLOB, c_clob LONGTEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
    C.SeveralResultsSQL = "UPDATE conf_types SET c_int = c_int + 1; SELECT c_int FROM conf_types";
    C.SeveralResultsProperties = "CLIENT_MULTI_STATEMENTS=TRUE";
    // The catalog metadata, the generated-key filling of its resolver and the
    // server-prepared statements are wired in by their own changes.
    C.Unsupported = {TDriverFeature::Catalog, TDriverFeature::AutoIncrementFill,
                     TDriverFeature::ServerPrepared};
    return C;
  }();
  return Context;
}

INSTANTIATE_TEST_SUITE_P(MySql, ConformanceTest, ::testing::Values(&MySqlContext()), ConformanceTestName);

}  // namespace
}  // namespace tmx::test
