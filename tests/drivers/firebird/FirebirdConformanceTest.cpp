// The shared driver conformance suite run against the Firebird driver and
// the private Firebird server.
#include "tests/drivers/conformance/ConformanceTest.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

// Describes Firebird to the shared conformance suite, which receives this one context as its only
// test parameter. The context combines callbacks that register the driver and find the server with
// SQL in Firebird's dialect, type traits, unsupported features and row lookup cases. It is built
// on the first call and kept for the whole run, so the pointer handed to the suite stays valid.
const DriverTestContext& FirebirdContext() {
  static const DriverTestContext Context = [] {
    DriverTestContext C;
    C.Name = "firebird";
    C.RegisterDriver = [] { RegisterFirebirdDriver(); };
    // Url is written only when a server is available; on false the caller's string is untouched.
    C.ServerUrl = [](std::string& Url) {
      ServerAddress Server;
      if (!RequireFirebird(Server)) return false;
      Url = FirebirdUrl(Server, Server.database);
      return true;
    };
    // Leaves a mark in the session: conf_left becomes '5'. FreshSessionSQL then yields 0 while the
    // mark is there and 1 once it is gone, so both must use the same variable name.
    C.SessionStateSQL =
        "EXECUTE BLOCK AS DECLARE Done INTEGER; BEGIN Done = RDB$SET_CONTEXT('USER_SESSION', 'conf_left', "
        "'5'); "
        "END";
    C.FreshSessionSQL =
        "SELECT CASE WHEN RDB$GET_CONTEXT('USER_SESSION', 'conf_left') IS NULL THEN 1 ELSE 0 END FROM "
        "RDB$DATABASE";
    C.TypeTableDDL =
        "CREATE TABLE conf_types (id INTEGER NOT NULL PRIMARY KEY, c_int INTEGER, c_big BIGINT, "
        "c_dbl DOUBLE PRECISION, c_dec DECIMAL(10,2), c_str VARCHAR(50), c_date DATE, c_time TIME, "
        "c_ts TIMESTAMP, c_bool BOOLEAN, c_blob BLOB SUB_TYPE 0, c_clob BLOB SUB_TYPE 1)";
    // Firebird 3 has no DROP TABLE IF EXISTS.
    C.DropTypeTableSQL =
        "EXECUTE BLOCK AS BEGIN IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
        "UPPER('conf_types'))) THEN EXECUTE STATEMENT 'DROP TABLE conf_types'; END";
    C.WideDecimals = true;
    C.CurrencyType = "NUMERIC(18,4)";
    C.Unsupported = {TDriverFeature::SeveralResults, TDriverFeature::AutoIncrementFill};
    // Stamps keep tenths of a millisecond; a composite key is found whole.
    C.RowReachCases = {
        {"composite key",
         "CREATE TABLE conf_types_reach (id INTEGER NOT NULL, k VARCHAR(10) NOT NULL, note VARCHAR(20), "
         "PRIMARY KEY (id, k))",
         ReachInserts({"1, 'a', 'a'", "1, 'b', 'a'", "2, 'a', 'a'"}),
         "SELECT note, id, k FROM conf_types_reach ORDER BY id, k", 1, "", "id = 1 AND k = 'a'",
         "CAST(id AS VARCHAR(10)), k, note", ""},
    };
    // These loops append, so they must follow the assignment to RowReachCases, which would
    // otherwise discard their cases.
    for (TRowReachCase& Case : KeylessStampCases("TIMESTAMP", "CAST(ts AS VARCHAR(30))", "2024-05-06"))
      C.RowReachCases.push_back(Case);
    for (TRowReachCase& Case : KeylessTimeCases("TIME", "CAST(ts AS VARCHAR(30))")) C.RowReachCases.push_back(Case);
    return C;
  }();
  return Context;
}

INSTANTIATE_TEST_SUITE_P(Firebird, ConformanceTest, ::testing::Values(&FirebirdContext()),
                         ConformanceTestName);

}  // namespace
}  // namespace tmx::test
