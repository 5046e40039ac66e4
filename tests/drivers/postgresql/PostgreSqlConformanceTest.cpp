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
  C.CurrencyType = "MONEY";
  C.WideDecimalType = "NUMERIC(65,20)";
  C.Unsupported = {TDriverFeature::SeveralResults, TDriverFeature::AutoIncrementFill};
  // 'infinity' is found by the server's own text of it; a year past 9999 is
  // no value the row holds: its row is refused.
  const std::string Key = "CREATE TABLE conf_types_reach (id INTEGER, valid_to TIMESTAMP, note VARCHAR(20), "
                          "PRIMARY KEY (id, valid_to))";
  const std::string KeySelect = "SELECT note, id, valid_to FROM conf_types_reach ORDER BY id, valid_to DESC";
  const std::string KeyContent = "CAST(id AS TEXT), CAST(valid_to AS TEXT), note";
  C.RowReachCases = {
      {"composite key ending at infinity", Key,
       ReachInserts({"1, 'infinity', 'a'", "1, '2020-01-01', 'a'", "2, 'infinity', 'a'"}), KeySelect, 1, "",
       "id = 1 AND valid_to = 'infinity'", KeyContent, ""},
      {"composite key past the year 9999", Key,
       ReachInserts({"1, '10000-01-01', 'a'", "1, '2020-01-01', 'a'", "2, '10000-01-01', 'a'"}), KeySelect, 1, "",
       "id = 1 AND valid_to = '10000-01-01'", KeyContent, "value of column valid_to "},
      {"keyless infinities", "CREATE TABLE conf_types_reach (ts TIMESTAMP, note VARCHAR(20))",
       ReachInserts({"'infinity', 'x'", "'2020-01-01', 'x'", "'-infinity', 'x'"}),
       "SELECT note, ts FROM conf_types_reach ORDER BY ts", 1, "", "ts = '-infinity'", "CAST(ts AS TEXT), note",
       ""},
  };
  for (TRowReachCase& Case : KeylessStampCases("TIMESTAMP", "CAST(ts AS TEXT)", "2024-05-06"))
    C.RowReachCases.push_back(Case);
  for (TRowReachCase& Case : KeylessTimeCases("TIME", "CAST(ts AS TEXT)")) C.RowReachCases.push_back(Case);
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
