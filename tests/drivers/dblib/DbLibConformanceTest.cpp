// The shared driver conformance suite run against the DB-Library driver on
// FreeTDS, through the TDS responder answering from a SQLite database file
// (the responder's stand-in for a server's storage).
#include <unistd.h>

#include <filesystem>

#include "tests/drivers/conformance/ConformanceTest.h"
#include "tests/drivers/dblib/DbLibTestSupport.h"
#include "tests/fixtures/tds/TdsSqliteSession.h"

namespace tmx::test {
namespace {

// One responder and one database for the whole test program; each
// connection has a session of its own.
struct TServer {
  TServer() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "tmx-dblib-XXXXXX").string();
    if (mkdtemp(Pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Folder = Pattern;
    const std::string File = Folder + "/conformance.db";
    Responder.OnConnection([File] { return SqliteSession(File); });
  }
  ~TServer() {
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
  std::string Folder;
  TdsResponder Responder;
};

TServer& Server() {
  static TServer Instance;
  return Instance;
}

const DriverTestContext& DbLibContext() {
  static const DriverTestContext Context = [] {
    DriverTestContext C;
    C.Name = "freetds_mssql";
    C.RegisterDriver = [] { RegisterDBLibDriver(); };
    C.ServerUrl = [](std::string& Url) {
      Url = DbLibUrl(Server().Responder);
      return true;
    };
    C.TypeTableDDL =
        "CREATE TABLE conf_types (id INT PRIMARY KEY, c_int INT, c_big BIGINT, c_dbl FLOAT, c_dec DECIMAL(10,2), "
        "c_str NVARCHAR(50), c_date DATE, c_time TIME, c_ts DATETIME, c_bool BIT, c_blob IMAGE, c_clob NTEXT)";
    C.SeveralResultsSQL = "UPDATE conf_types SET c_int = c_int + 1; SELECT c_int FROM conf_types";
    // Statements are batches of text (no server-side prepare); the
    // responder's storage generates no identity values.
    C.Unsupported = {TDriverFeature::ServerPrepared, TDriverFeature::AutoIncrementFill};
    // No row-reach cases: the responder runs its statements on SQLite,
    // which refuses the server's savepoint statement ("SAVE TRANSACTION",
    // right for the servers DB-Library speaks to) that a post inside the
    // user's transaction runs, and keeps a DATETIME to the second only.
    return C;
  }();
  return Context;
}

INSTANTIATE_TEST_SUITE_P(DbLib, ConformanceTest, ::testing::Values(&DbLibContext()), ConformanceTestName);

}  // namespace
}  // namespace tmx::test
