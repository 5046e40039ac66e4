// Reading one million rows (integer, varchar(50), datetime stored as the
// driver stores it: "YYYY-MM-DD HH:NN:SS" text, decimal(10,2), double) from a
// database file into the same C++ value types through
//   (a) sqlite3_step / sqlite3_column_* in a plain loop, on a database
//       opened with sqlite3_open (the library's default: a lock around
//       every call),
//   (b) our result set, with the driver's page cache and (b') with the
//       library's default one (the driver opens its connections without
//       that lock: a connection serves one thread at a time),
//   (c) our result set through the row cache (scrollable, as a dataset
//       reads),
// printing rows per second and the ratios to (a).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "drivers/sqlite/ZDbcSqLite.h"
#include "src/core/ZEncoding.h"

namespace {

using namespace tmx::bench;

constexpr int RowCount = 1000000;
constexpr const char* Query = "SELECT id, name, created, amount, ratio FROM bench_rows";

std::string DatabaseFile() {
  return (std::filesystem::temp_directory_path() / "tmx-sqlite-read-bench.db").string();
}

void RawExec(sqlite3* Handle, const char* SQL) {
  char* Error = nullptr;
  if (sqlite3_exec(Handle, SQL, nullptr, nullptr, &Error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", SQL, Error ? Error : "?");
    std::exit(1);
  }
}

// Creates the table with its million rows once.
void EnsureTable() {
  sqlite3* Handle = nullptr;
  if (sqlite3_open(DatabaseFile().c_str(), &Handle) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", DatabaseFile().c_str());
    std::exit(1);
  }
  RawExec(Handle,
          "CREATE TABLE IF NOT EXISTS bench_rows (id INTEGER PRIMARY KEY, name VARCHAR(50), created DATETIME, "
          "amount DECIMAL(10,2), ratio DOUBLE)");
  sqlite3_stmt* Count = nullptr;
  sqlite3_prepare_v2(Handle, "SELECT COUNT(*) FROM bench_rows", -1, &Count, nullptr);
  sqlite3_step(Count);
  const bool Filled = sqlite3_column_int(Count, 0) == RowCount;
  sqlite3_finalize(Count);
  if (!Filled) {
    RawExec(Handle, "DELETE FROM bench_rows");
    RawExec(Handle,
            "WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq WHERE x < 1000000) "
            "INSERT INTO bench_rows SELECT x, 'customer name number ' || x, "
            "datetime('2024-01-01 00:00:00', '+' || x || ' seconds'), x / 100.0, x / 7.0 FROM seq");
  }
  sqlite3_close(Handle);
}

void BM_A_RawLibraryLoop(benchmark::State& State) {
  sqlite3* Handle = nullptr;
  sqlite3_open(DatabaseFile().c_str(), &Handle);
  sqlite3_stmt* Stmt = nullptr;
  sqlite3_prepare_v2(Handle, Query, -1, &Stmt, nullptr);
  long Rows = 0;
  TRow Row;
  for (auto _ : State) {
    while (sqlite3_step(Stmt) == SQLITE_ROW) {
      Row.Id = sqlite3_column_int(Stmt, 0);
      Row.Name.assign(reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 1)),
                      static_cast<std::size_t>(sqlite3_column_bytes(Stmt, 1)));
      Row.Created = ParseDateTime(reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 2)));
      Row.Amount = sqlite3_column_double(Stmt, 3);
      Row.Ratio = sqlite3_column_double(Stmt, 4);
      benchmark::DoNotOptimize(Row);
      ++Rows;
    }
    sqlite3_reset(Stmt);
  }
  Record(State, Rows);
  sqlite3_finalize(Stmt);
  sqlite3_close(Handle);
}

void ReadThroughDriver(benchmark::State& State, const std::string& Properties,
                       tmx::TZResultSetType Type = tmx::rtForwardOnly) {
  tmx::RegisterSQLiteDriver();
  tmx::Ref<tmx::IZConnection> Connection = tmx::DriverManager()->GetConnection(
      tmx::ZConvertUTF8ToString("zdbc:sqlite:///" + DatabaseFile() + Properties, tmx::zCP_UTF8));
  Connection->Open();
  tmx::Ref<tmx::IZPreparedStatement> Statement =
      Connection->PrepareStatement(tmx::ZConvertUTF8ToString(Query, tmx::zCP_UTF8));
  ReadRowsThroughDriver(State, Statement, Type);
  Statement->Close();
  Connection->Close();
}

// As a program opens the database: the driver's own page cache (10,000
// pages, where the library's default is about 2 MB).
void BM_B_ResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "");
}
// With the library's default page cache, as the raw loop reads: the two
// then differ only in the layers (a scan through the larger cache touches
// memory the smaller one keeps reusing).
void BM_B2_ResultSetLibraryCache(benchmark::State& State) {
  ReadThroughDriver(State, "?cache_size=-2000");
}

// Scrollable: every row copied into the row cache as it is read, as a
// dataset reads.
void BM_C_CachedResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "", tmx::rtScrollInsensitive);
}

BENCHMARK(BM_A_RawLibraryLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_B_ResultSet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_B2_ResultSetLibraryCache)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_C_CachedResultSet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  EnsureTable();
  RunBenchmarks(argc, argv);
  const double A = Rate("BM_A_");
  std::printf("\nrows/s: (a) raw library loop %.0f\n", A);
  PrintRatio("b/a (result set)", Rate("BM_B_"), A, 0.95);
  PrintRatio("b'/a (result set, the library's page cache)", Rate("BM_B2_"), A, 0.95);
  PrintRatio("c/a (through the row cache)", Rate("BM_C_"), A);
  benchmark::Shutdown();
  return 0;
}
