// Reading one million rows (integer, varchar(50), timestamp, numeric(10,2),
// double precision) into the same C++ value types through
//   (a)  libpq in a plain loop over PQexec's result,
//   (a') libpq in single-row mode,
//   (b)  our result set with statements prepared on the server,
//   (b') our result set with emulated statements,
//        both forward only, their rows read ahead as they arrive,
//   (c)  our result set streamed ("SingleRowMode": a few blocks of rows
//        ahead of the program at most),
//   (d)  a NUMERIC(30,8) column of 26 digits beside the key, read as its
//        exact text: libpq's PQexec loop against our result set
//        forward-only (d'), through the row cache (updatable and
//        scrollable, d'': unedited rows read from libpq's result) and
//        through the row cache that copies every row (updatable,
//        forward-only, d'''),
// printing rows per second, the ratios to (a), (a') and (d), and the resident
// memory of each read (rss_MB; run one benchmark alone with
// --benchmark_filter to see its own figure, as memory once taken stays).
// Needs the private server of scripts/services (TMX_PG_* in the environment).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"
#include "drivers/postgresql/ZDbcPostgreSql.h"
#include "src/core/ZEncoding.h"

namespace {

using namespace tmx::bench;

constexpr int RowCount = 1000000;
constexpr const char* Query = "SELECT id, name, created, amount, ratio FROM bench_rows";

std::string ConnInfo() {
  return "host=" + Env("TMX_PG_HOST") + " port=" + Env("TMX_PG_PORT") + " dbname=" + Env("TMX_PG_DATABASE") +
         " user=" + Env("TMX_PG_USER") + " password=" + Env("TMX_PG_PASSWORD");
}

PGconn* RawConnect() {
  PGconn* Handle = PQconnectdb(ConnInfo().c_str());
  if (PQstatus(Handle) != CONNECTION_OK) {
    std::fprintf(stderr, "cannot connect: %s\n", PQerrorMessage(Handle));
    std::exit(1);
  }
  return Handle;
}

void RawExec(PGconn* Handle, const char* SQL) {
  PGresult* Res = PQexec(Handle, SQL);
  const ExecStatusType Status = PQresultStatus(Res);
  if (Status != PGRES_COMMAND_OK && Status != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s: %s\n", SQL, PQerrorMessage(Handle));
    std::exit(1);
  }
  PQclear(Res);
}

// Creates the table with its million rows once.
void EnsureTable() {
  PGconn* Handle = RawConnect();
  RawExec(
      Handle,
      "CREATE TABLE IF NOT EXISTS bench_rows (id INTEGER PRIMARY KEY, name VARCHAR(50), created TIMESTAMP, "
      "amount NUMERIC(10,2), ratio DOUBLE PRECISION)");
  PGresult* Res = PQexec(Handle, "SELECT COUNT(*) FROM bench_rows");
  const bool Filled = std::atoi(PQgetvalue(Res, 0, 0)) == RowCount;
  PQclear(Res);
  if (!Filled) {
    RawExec(Handle, "TRUNCATE bench_rows");
    RawExec(Handle,
            "INSERT INTO bench_rows SELECT s, 'customer name number ' || s, timestamp '2024-01-01' + s * "
            "interval '1 second', s / 100.0, s / 7.0 FROM generate_series(1, 1000000) s");
  }
  PQfinish(Handle);
}

constexpr const char* DecimalQuery = "SELECT id, amount FROM bench_decimals";

// A million decimals of 26 digits (17 before the point, 8 after), from the
// rows of bench_rows, once.
void EnsureDecimalTable() {
  PGconn* Handle = RawConnect();
  RawExec(Handle, "CREATE TABLE IF NOT EXISTS bench_decimals (id INTEGER PRIMARY KEY, amount NUMERIC(30,8))");
  PGresult* Res = PQexec(Handle, "SELECT COUNT(*) FROM bench_decimals");
  const bool Filled = std::atoi(PQgetvalue(Res, 0, 0)) == RowCount;
  PQclear(Res);
  if (!Filled) {
    RawExec(Handle, "TRUNCATE bench_decimals");
    RawExec(Handle,
            "INSERT INTO bench_decimals SELECT id, (id % 2 * 2 - 1) * (amount * 1000000000000 + id * 0.00000001) "
            "FROM bench_rows");
  }
  PQfinish(Handle);
}

void ReadRow(const PGresult* Res, int R, TRow& Row) {
  Row.Id = static_cast<int>(std::strtoll(PQgetvalue(Res, R, 0), nullptr, 10));
  Row.Name.assign(PQgetvalue(Res, R, 1), static_cast<std::size_t>(PQgetlength(Res, R, 1)));
  Row.Created = ParseDateTime(PQgetvalue(Res, R, 2));
  Row.Amount = std::strtod(PQgetvalue(Res, R, 3), nullptr);
  Row.Ratio = std::strtod(PQgetvalue(Res, R, 4), nullptr);
  benchmark::DoNotOptimize(Row);
}

// Runs SQL once per iteration through PQexec and hands each row of the
// result to ReadRow; records rows/s.
template <class TRowType, class TReader>
void RawExecLoop(benchmark::State& State, const char* SQL, TReader ReadRow) {
  PGconn* Handle = RawConnect();
  long Rows = 0;
  TRowType Row;
  TResidentPeak Peak;
  for (auto _ : State) {
    PGresult* Res = PQexec(Handle, SQL);
    const int Count = PQntuples(Res);
    for (int R = 0; R < Count; ++R) {
      ReadRow(Res, R, Row);
      benchmark::DoNotOptimize(Row);
      Peak.Sample(++Rows);
    }
    PQclear(Res);
  }
  Record(State, Rows);
  Peak.Report(State);
  PQfinish(Handle);
}

void BM_A_RawPQexecLoop(benchmark::State& State) {
  RawExecLoop<TRow>(State, Query, ReadRow);
}

void BM_A2_RawSingleRowMode(benchmark::State& State) {
  PGconn* Handle = RawConnect();
  long Rows = 0;
  TRow Row;
  TResidentPeak Peak;
  for (auto _ : State) {
    PQsendQuery(Handle, Query);
    PQsetSingleRowMode(Handle);
    while (PGresult* Res = PQgetResult(Handle)) {
      if (PQresultStatus(Res) == PGRES_SINGLE_TUPLE) {
        ReadRow(Res, 0, Row);
        Peak.Sample(++Rows);
      }
      PQclear(Res);
    }
  }
  Record(State, Rows);
  Peak.Report(State);
  PQfinish(Handle);
}

void BM_D_RawDecimalLoop(benchmark::State& State) {
  RawExecLoop<TDecimalRow>(State, DecimalQuery, [](const PGresult* Res, int R, TDecimalRow& Row) {
    Row.Id = static_cast<int>(std::strtoll(PQgetvalue(Res, R, 0), nullptr, 10));
    Row.Amount.assign(PQgetvalue(Res, R, 1), static_cast<std::size_t>(PQgetlength(Res, R, 1)));
  });
}

tmx::Ref<tmx::IZConnection> DriverConnection(const char* Properties) {
  tmx::RegisterPostgreSQLDriver();
  const std::string Url = "zdbc:postgresql://" + Env("TMX_PG_HOST") + ":" + Env("TMX_PG_PORT") + "/" +
                          Env("TMX_PG_DATABASE") + "?username=" + Env("TMX_PG_USER") +
                          ";password=" + Env("TMX_PG_PASSWORD") + ";" + Properties;
  tmx::Ref<tmx::IZConnection> Connection =
      tmx::DriverManager()->GetConnection(tmx::ZConvertUTF8ToString(Url, tmx::zCP_UTF8));
  Connection->Open();
  return Connection;
}

void ReadDecimalsThroughDriver(benchmark::State& State, tmx::TZResultSetType Type,
                               tmx::TZResultSetConcurrency Concurrency) {
  tmx::Ref<tmx::IZConnection> Connection = DriverConnection("EMULATE_PREPARES=FALSE");
  tmx::Ref<tmx::IZPreparedStatement> Statement =
      Connection->PrepareStatement(u"SELECT id, amount FROM bench_decimals");
  ReadDecimalRowsThroughDriver(State, Statement, Type, Concurrency);
  Statement->Close();
  Connection->Close();
}
void BM_D2_DecimalResultSet(benchmark::State& State) {
  ReadDecimalsThroughDriver(State, tmx::rtForwardOnly, tmx::rcReadOnly);
}
void BM_D3_CachedDecimalResultSet(benchmark::State& State) {
  ReadDecimalsThroughDriver(State, tmx::rtScrollInsensitive, tmx::rcUpdatable);
}
void BM_D4_CopiedDecimalResultSet(benchmark::State& State) {
  ReadDecimalsThroughDriver(State, tmx::rtForwardOnly, tmx::rcUpdatable);
}

void ReadThroughDriver(benchmark::State& State, const char* Properties) {
  tmx::Ref<tmx::IZConnection> Connection = DriverConnection(Properties);
  // The connection's properties reach the statement, "SingleRowMode" among them.
  tmx::Ref<tmx::IZPreparedStatement> Statement =
      Connection->PrepareStatement(u"SELECT id, name, created, amount, ratio FROM bench_rows");
  ReadRowsThroughDriver(State, Statement);
  Statement->Close();
  Connection->Close();
}

void BM_B_ServerPreparedResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "EMULATE_PREPARES=FALSE");
}
void BM_B2_EmulatedResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "EMULATE_PREPARES=TRUE");
}
void BM_C_StreamedResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "EMULATE_PREPARES=FALSE;SingleRowMode=true");
}

BENCHMARK(BM_A_RawPQexecLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_A2_RawSingleRowMode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B_ServerPreparedResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B2_EmulatedResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_C_StreamedResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_D_RawDecimalLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_D2_DecimalResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_D3_CachedDecimalResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_D4_CopiedDecimalResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (Env("TMX_PG_HOST").empty()) {
    std::fprintf(stderr,
                 "start the services first: scripts/services start && eval \"$(scripts/services env)\"\n");
    return 1;
  }
  EnsureTable();
  EnsureDecimalTable();
  RunBenchmarks(argc, argv);
  const double A = Rate("BM_A_"), A2 = Rate("BM_A2_");
  std::printf("\nrows/s: (a) PQexec loop %.0f  (a') single-row mode %.0f\n", A, A2);
  PrintRatio("b/a (server-prepared)", Rate("BM_B_"), A, 1.10);
  PrintRatio("b'/a (emulated)", Rate("BM_B2_"), A, 1.10);
  PrintRatio("c/a' (streamed)", Rate("BM_C_"), A2, 0.90);
  const double D = Rate("BM_D_");
  std::printf("rows/s: (d) PQexec loop, decimals %.0f\n", D);
  PrintRatio("d'/d (decimals, forward-only)", Rate("BM_D2_"), D, 0.90);
  PrintRatio("d''/d (decimals, row cache over libpq's result)", Rate("BM_D3_"), D, 0.90);
  PrintRatio("d'''/d (decimals, row cache copying every row)", Rate("BM_D4_"), D, 0.90);
  benchmark::Shutdown();
  return 0;
}
