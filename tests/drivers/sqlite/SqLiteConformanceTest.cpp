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
  // A money past the currency range is no value the row holds: its row is
  // refused, never found by the other columns alone (unless they hold the
  // whole key).
  const std::string Refused = "value of column k ";
  C.RowReachCases = {
      {"money key past the currency range", "CREATE TABLE conf_types_reach (k MONEY PRIMARY KEY, note VARCHAR(20))",
       ReachInserts({"1e20, 'a'", "1, 'b'", "2, 'c'"}), "SELECT note, k FROM conf_types_reach ORDER BY k DESC", 1,
       "", "k = 1e20", "CAST(k AS TEXT), note", Refused},
      {"composite key with a money past the currency range",
       "CREATE TABLE conf_types_reach (id INTEGER, k MONEY, note VARCHAR(20), PRIMARY KEY (id, k))",
       ReachInserts({"1, 1e20, 'a'", "1, 5, 'a'", "2, 1e20, 'a'"}),
       "SELECT note, id, k FROM conf_types_reach ORDER BY id, k DESC", 1, "", "id = 1 AND k = 1e20",
       "CAST(id AS TEXT), CAST(k AS TEXT), note", Refused},
      {"keyless money past the currency range, where all",
       "CREATE TABLE conf_types_reach (k MONEY, note VARCHAR(20))", ReachInserts({"1e20, 'x'", "5, 'x'", "7, 'x'"}),
       "SELECT note, k FROM conf_types_reach ORDER BY k DESC", 1, "where=all", "k = 1e20", "CAST(k AS TEXT), note",
       Refused},
      // Beside the whole key (where all), such a value needs no condition.
      {"money past the currency range beside a key, where all",
       "CREATE TABLE conf_types_reach (id INTEGER PRIMARY KEY, k MONEY, note VARCHAR(20))",
       ReachInserts({"1, 1e20, 'a'", "2, 1e20, 'a'", "3, 5, 'a'"}), "SELECT note, id, k FROM conf_types_reach ORDER BY id",
       1, "where=all", "id = 1", "CAST(id AS TEXT), CAST(k AS TEXT), note", ""},
  };
  for (TRowReachCase& Case : KeylessStampCases("DATETIME", "ts", "2024-05-06")) C.RowReachCases.push_back(Case);
  for (TRowReachCase& Case : KeylessTimeCases("TIME", "ts")) C.RowReachCases.push_back(Case);
  // A value SQLite reads as no date is a value, never NULL: a number is
  // found by the number SQLite holds (the NULL beside it stays as it is);
  // text that is no date is refused, found by no condition.
  const auto NoDate = [](const std::string& Name, const std::string& Value, const std::string& Refusal) {
    return TRowReachCase{Name,
                         "CREATE TABLE conf_types_reach (id INTEGER, c1 DATE, note VARCHAR(20))",
                         ReachInserts({"1, NULL, 'x'", "1, " + Value + ", 'x'", "1, '2024-05-06', 'x'"}),
                         "SELECT note, id, c1 FROM conf_types_reach ORDER BY rowid",
                         2,
                         "",
                         "c1 IS NOT NULL AND c1 = " + Value,
                         "quote(id), quote(c1), note",
                         Refusal};
  };
  for (const char* Number : {"-1", "-0.25", "1e300", "5373484.5", "1000.5", "-9e999"})
    C.RowReachCases.push_back(NoDate(std::string("keyless number SQLite reads as no date: ") + Number, Number, ""));
  C.RowReachCases.push_back(NoDate("keyless text that is no date", "'abc'", "value of column c1 "));
  C.RowReachCases.push_back(NoDate("keyless empty text in a date column", "''", "value of column c1 "));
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
