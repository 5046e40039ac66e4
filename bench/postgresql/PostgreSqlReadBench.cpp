// Reading one million rows (integer, varchar(50), timestamp, numeric(10,2),
// double precision) into the same C++ value types through
//   (a)  libpq in a plain loop over PQexec's result,
//   (a') libpq in single-row mode,
//   (b)  our result set with statements prepared on the server,
//   (b') our result set with emulated statements,
//        both forward only, their rows read ahead as they arrive,
//   (c)  our result set streamed ("SingleRowMode": a few blocks of rows
//        ahead of the program at most),
// printing rows per second, the ratios b/a, b/a' and c/a', and the resident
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

void ReadRow(const PGresult* Res, int R, TRow& Row) {
  Row.Id = static_cast<int>(std::strtoll(PQgetvalue(Res, R, 0), nullptr, 10));
  Row.Name.assign(PQgetvalue(Res, R, 1), static_cast<std::size_t>(PQgetlength(Res, R, 1)));
  Row.Created = ParseDateTime(PQgetvalue(Res, R, 2));
  Row.Amount = std::strtod(PQgetvalue(Res, R, 3), nullptr);
  Row.Ratio = std::strtod(PQgetvalue(Res, R, 4), nullptr);
  benchmark::DoNotOptimize(Row);
}

void BM_A_RawPQexecLoop(benchmark::State& State) {
  PGconn* Handle = RawConnect();
  long Rows = 0;
  TRow Row;
  TResidentPeak Peak;
  for (auto _ : State) {
    PGresult* Res = PQexec(Handle, Query);
    const int Count = PQntuples(Res);
    for (int R = 0; R < Count; ++R) {
      ReadRow(Res, R, Row);
      Peak.Sample(++Rows);
    }
    PQclear(Res);
  }
  Record(State, Rows);
  Peak.Report(State);
  PQfinish(Handle);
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

void ReadThroughDriver(benchmark::State& State, const char* Properties) {
  tmx::RegisterPostgreSQLDriver();
  const std::string Url = "zdbc:postgresql://" + Env("TMX_PG_HOST") + ":" + Env("TMX_PG_PORT") + "/" +
                          Env("TMX_PG_DATABASE") + "?username=" + Env("TMX_PG_USER") +
                          ";password=" + Env("TMX_PG_PASSWORD") + ";" + Properties;
  tmx::Ref<tmx::IZConnection> Connection =
      tmx::DriverManager()->GetConnection(tmx::ZConvertUTF8ToString(Url, tmx::zCP_UTF8));
  Connection->Open();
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

}  // namespace

int main(int argc, char** argv) {
  if (Env("TMX_PG_HOST").empty()) {
    std::fprintf(stderr,
                 "start the services first: scripts/services start && eval \"$(scripts/services env)\"\n");
    return 1;
  }
  EnsureTable();
  RunBenchmarks(argc, argv);
  const double A = Rate("BM_A_"), A2 = Rate("BM_A2_");
  std::printf("\nrows/s: (a) PQexec loop %.0f  (a') single-row mode %.0f\n", A, A2);
  PrintRatio("b/a (server-prepared)", Rate("BM_B_"), A, 1.10);
  PrintRatio("b'/a (emulated)", Rate("BM_B2_"), A, 1.10);
  PrintRatio("c/a' (streamed)", Rate("BM_C_"), A2, 0.90);
  benchmark::Shutdown();
  return 0;
}
