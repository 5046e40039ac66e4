// The shared driver conformance suite run against the ADO driver over its
// ODBC provider: on an SQLite file, the private MariaDB and the private
// PostgreSQL server.
#include "drivers/ado/ZDbcAdo.h"
#include "tests/drivers/ado/AdoTestSupport.h"
#include "tests/drivers/conformance/ConformanceTest.h"

namespace tmx::test {
namespace {

const TTempFolder& Folder() {
  static const TTempFolder F("tmx-ado");
  return F;
}

DriverTestContext AdoContext(const std::string& Name, bool (*ConnectionString)(std::string&)) {
  DriverTestContext C;
  C.Name = Name;
  C.RegisterDriver = [] {
    UseTestOdbcDrivers();
    RegisterAdoDriver();
  };
  C.ServerUrl = [ConnectionString](std::string& Url) {
    std::string Text;
    if (!ConnectionString(Text)) return false;
    Url = AdoUrl(Text);
    return true;
  };
  return C;
}

bool SQLiteSource(std::string& Text) {
  Text = SQLiteOdbc(Folder().File("conformance.db"));
  return true;
}

const DriverTestContext& SQLiteContext() {
  static const DriverTestContext Context = [] {
    DriverTestContext C = AdoContext("ado_sqlite", SQLiteSource);
    C.SessionStateSQL = "CREATE TEMPORARY TABLE conf_left (id INTEGER)";
    C.FreshSessionSQL = "SELECT COUNT(*) = 0 FROM sqlite_temp_master WHERE name = 'conf_left'";
    C.TypeTableDDL =
        "CREATE TABLE conf_types (id INTEGER PRIMARY KEY, c_int INT, c_big BIGINT, c_dbl DOUBLE, "
        "c_dec DECIMAL(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, c_ts TIMESTAMP, c_bool BOOLEAN, "
        "c_blob BLOB, c_clob TEXT)";
    // The SQLite ODBC driver runs one statement per call, reports no column
    // as generated, and hands doubles over as text of 15 or 16 digits.
    C.Unsupported = {TDriverFeature::SeveralResults, TDriverFeature::AutoIncrementFill,
                     TDriverFeature::ExactDoubles};
    C.RowReachCases = KeylessStampCases("DATETIME", "ts", "2024-05-06");
    return C;
  }();
  return Context;
}

const DriverTestContext& MariaDbContext() {
  static const DriverTestContext Context = [] {
    DriverTestContext C = AdoContext("ado_mariadb", MariaDbOdbc);
    C.SessionStateSQL = "SET @conf_left = 5";
    C.FreshSessionSQL = "SELECT @conf_left IS NULL";
    C.TypeTableDDL =
        "CREATE TABLE conf_types (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, c_int INT, c_big BIGINT, "
        "c_dbl DOUBLE, c_dec DECIMAL(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, c_ts DATETIME, "
        "c_bool BOOLEAN, c_blob LONGBLOB, c_clob LONGTEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
    C.SeveralResultsSQL = "UPDATE conf_types SET c_int = c_int + 1; SELECT c_int FROM conf_types";
    C.WideDecimals = true;
    C.WideDecimalType = "DECIMAL(65,20)";
    // Stamps finer than the millisecond, which the row holds to the
    // millisecond: found within it, and taken back where two rows share it.
    for (TRowReachCase& Case : KeylessStampCases("DATETIME(6)", "CAST(ts AS CHAR)", "2024-05-06")) {
      Case.DDL += " ENGINE=InnoDB";
      C.RowReachCases.push_back(Case);
    }
    return C;
  }();
  return Context;
}

const DriverTestContext& PostgreSqlContext() {
  static const DriverTestContext Context = [] {
    DriverTestContext C = AdoContext("ado_postgresql", PostgreSqlOdbc);
    C.SessionStateSQL = "CREATE TEMPORARY TABLE conf_left (id INTEGER)";
    C.FreshSessionSQL = "SELECT CASE WHEN to_regclass('pg_temp.conf_left') IS NULL THEN 1 ELSE 0 END";
    C.TypeTableDDL =
        "CREATE TABLE conf_types (id SERIAL PRIMARY KEY, c_int INTEGER, c_big BIGINT, c_dbl DOUBLE "
        "PRECISION, "
        "c_dec NUMERIC(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, c_ts TIMESTAMP, c_bool BOOLEAN, "
        "c_blob BYTEA, c_clob TEXT)";
    // The key of a row inserted with an explicit id does not move the
    // sequence: the next generated key is not above it.
    C.Unsupported = {TDriverFeature::SeveralResults, TDriverFeature::AutoIncrementFill};
    C.WideDecimals = true;
    C.WideDecimalType = "NUMERIC(65,20)";
    C.RowReachCases = KeylessStampCases("TIMESTAMP", "CAST(ts AS TEXT)", "2024-05-06");
    return C;
  }();
  return Context;
}

INSTANTIATE_TEST_SUITE_P(Ado, ConformanceTest,
                         ::testing::Values(&SQLiteContext(), &MariaDbContext(), &PostgreSqlContext()),
                         ConformanceTestName);

}  // namespace
}  // namespace tmx::test
