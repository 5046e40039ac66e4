// Reading one million rows (integer, text, real, a date stored as the driver
// stores it: "YYYY-MM-DD" text) from a database file into the same C++ value
// types through
//   (a) sqlite3_step / sqlite3_column_* in a plain loop,
//   (b) our result set,
// printing rows per second and the ratio b/a.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "drivers/sqlite/ZDbcSqLite.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZEncoding.h"

namespace {

constexpr int RowCount = 1000000;
constexpr const char* Query = "SELECT id, name, ratio, created FROM bench_rows";

std::string DatabaseFile() {
  return (std::filesystem::temp_directory_path() / "tmx-sqlite-bench.db").string();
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
          "CREATE TABLE IF NOT EXISTS bench_rows (id INTEGER PRIMARY KEY, name VARCHAR(50), ratio DOUBLE, "
          "created DATE)");
  sqlite3_stmt* Count = nullptr;
  sqlite3_prepare_v2(Handle, "SELECT COUNT(*) FROM bench_rows", -1, &Count, nullptr);
  sqlite3_step(Count);
  const bool Filled = sqlite3_column_int(Count, 0) == RowCount;
  sqlite3_finalize(Count);
  if (!Filled) {
    RawExec(Handle, "DELETE FROM bench_rows");
    RawExec(Handle,
            "WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq WHERE x < 1000000) "
            "INSERT INTO bench_rows SELECT x, 'customer name number ' || x, x / 7.0, "
            "date('2024-01-01', '+' || (x % 3650) || ' days') FROM seq");
  }
  sqlite3_close(Handle);
}

// "yyyy-mm-dd" as days since 1899-12-30, as the driver gives it (a checked
// date, as the driver checks it).
double ParseDate(const char* P) {
  auto Num = [](const char* Q, int N) {
    int V = 0;
    for (int i = 0; i < N; ++i) V = V * 10 + (Q[i] - '0');
    return V;
  };
  tmx::TDateTime Result = 0;
  tmx::TryEncodeDate(Num(P, 4), Num(P + 5, 2), Num(P + 8, 2), Result);
  return Result;
}

struct TRow {
  std::int64_t Id;
  std::string Name;
  double Ratio, Created;
};

std::map<std::string, double> RowsPerSecond;

void Record(benchmark::State& State, long Rows) {
  State.counters["rows/s"] = benchmark::Counter(static_cast<double>(Rows), benchmark::Counter::kIsRate);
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
      Row.Id = sqlite3_column_int64(Stmt, 0);
      Row.Name.assign(reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 1)),
                      static_cast<std::size_t>(sqlite3_column_bytes(Stmt, 1)));
      Row.Ratio = sqlite3_column_double(Stmt, 2);
      Row.Created = ParseDate(reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 3)));
      benchmark::DoNotOptimize(Row);
      ++Rows;
    }
    sqlite3_reset(Stmt);
  }
  Record(State, Rows);
  sqlite3_finalize(Stmt);
  sqlite3_close(Handle);
}

void BM_B_ResultSet(benchmark::State& State) {
  tmx::RegisterSQLiteDriver();
  tmx::Ref<tmx::IZConnection> Connection = tmx::DriverManager()->GetConnection(
      tmx::ZConvertUTF8ToString("zdbc:sqlite:///" + DatabaseFile(), tmx::zCP_UTF8));
  Connection->Open();
  tmx::Ref<tmx::IZPreparedStatement> Statement =
      Connection->PrepareStatement(tmx::ZConvertUTF8ToString(Query, tmx::zCP_UTF8));
  long Rows = 0;
  TRow Row;
  for (auto _ : State) {
    tmx::Ref<tmx::IZResultSet> RS = Statement->ExecuteQueryPrepared();
    while (RS->Next()) {
      Row.Id = RS->GetLong(1);
      std::size_t Len = 0;
      const char* Name = RS->GetPAnsiChar(2, Len);
      Row.Name.assign(Name, Len);
      Row.Ratio = RS->GetDouble(3);
      Row.Created = RS->GetDate(4);
      benchmark::DoNotOptimize(Row);
      ++Rows;
    }
    RS->Close();
  }
  Record(State, Rows);
  Statement->Close();
  Connection->Close();
}

BENCHMARK(BM_A_RawLibraryLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_B_ResultSet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Collects the rows/s counter of each run for the closing ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs)
      if (auto It = R.counters.find("rows/s"); It != R.counters.end())
        RowsPerSecond[R.benchmark_name()] = It->second.value;
  }
};

double RateOf(const char* Prefix) {
  for (const auto& [Name, Value] : RowsPerSecond)
    if (Name.rfind(Prefix, 0) == 0) return Value;
  return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  EnsureTable();
  benchmark::Initialize(&argc, argv);
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  const double A = RateOf("BM_A_"), B = RateOf("BM_B_");
  std::printf("\nrows/s: (a) raw library loop %.0f  (b) result set %.0f\n", A, B);
  if (A > 0) std::printf("ratio b/a = %.2f  (goal: at least 0.90)\n", B / A);
  benchmark::Shutdown();
  return 0;
}
