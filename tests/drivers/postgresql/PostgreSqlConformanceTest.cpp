// The shared driver conformance suite run against the PostgreSQL driver and
// the private PostgreSQL server, in each statement mode.
#include "tests/drivers/conformance/ConformanceTest.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

// Properties: added to the server's URL.
DriverTestContext PostgreSqlContextWith(const std::string& Name, const std::string& Properties) {
  DriverTestContext C;
  C.Name = Name;
  C.RegisterDriver = [] { RegisterPostgreSQLDriver(); };
  C.ServerUrl = [Properties](std::string& Url) {
    ServerAddress Server;
    if (!RequirePostgreSql(Server)) return false;
    Url = PostgreSqlUrl(Server, Properties);
    return true;
  };
  C.SessionStateSQL = "CREATE TEMPORARY TABLE conf_left (id INTEGER)";
  C.FreshSessionSQL = "SELECT CASE WHEN to_regclass('pg_temp.conf_left') IS NULL THEN 1 ELSE 0 END";
  C.TypeTableDDL =
      "CREATE TABLE conf_types (id SERIAL PRIMARY KEY, c_int INTEGER, c_big BIGINT, c_dbl DOUBLE PRECISION, "
      "c_dec NUMERIC(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, c_ts TIMESTAMP, c_bool BOOLEAN, "
      "c_blob BYTEA, c_clob TEXT)";
  // One PQexec result per call: libpq keeps only the last of several; the
  // resolver does not read generated keys back.
  C.WideDecimals = true;
  C.WideDecimalType = "NUMERIC(65,20)";
  C.Unsupported = {TDriverFeature::SeveralResults, TDriverFeature::AutoIncrementFill};
  return C;
}

// Statements prepared on the server with PQprepare.
const DriverTestContext& PostgreSqlContext() {
  static const DriverTestContext Context = PostgreSqlContextWith("postgresql", "");
  return Context;
}

// Parameters written into the SQL text as literals.
const DriverTestContext& PostgreSqlEmulatedContext() {
  static const DriverTestContext Context =
      PostgreSqlContextWith("postgresql_emulated", "EMULATE_PREPARES=TRUE");
  return Context;
}

INSTANTIATE_TEST_SUITE_P(PostgreSql, ConformanceTest,
                         ::testing::Values(&PostgreSqlContext(), &PostgreSqlEmulatedContext()),
                         ConformanceTestName);

}  // namespace
}  // namespace tmx::test
