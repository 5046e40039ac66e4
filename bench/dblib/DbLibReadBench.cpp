// Reading 100,000 rows (int, text, datetime, two floats) served by the TDS
// responder into the same C++ value types through
//   (a) FreeTDS's dbresults / dbnextrow / dbdata in a plain loop,
//   (b) our result set,
// printing rows per second and the ratio b/a.
#include <benchmark/benchmark.h>
#include <sybdb.h>

#include <cstdio>
#include <cstring>

#include "bench/BenchSupport.h"
#include "drivers/dblib/ZDbcDbLib.h"
#include "src/core/ZEncoding.h"
#include "tests/fixtures/tds/TdsResponder.h"

namespace {

using tmx::test::TdsColumn;
using tmx::test::TdsResponder;
using tmx::test::TdsType;
using tmx::test::TdsValue;

// The responder's answer does not depend on the query text: its batch handler ignores the argument
// and returns the same prepared rows each time.
constexpr int RowCount = 100000;
constexpr const char* Query = "SELECT id, name, created, amount, ratio FROM bench_rows";

// Built on the first call and kept until the process ends, so both benchmarks read from one
// responder. That first call comes from Server(), before a timed loop starts.
TdsResponder& Responder() {
  static TdsResponder* const Instance = [] {
    auto* R = new TdsResponder;
    tmx::test::TdsResultSet Rows;
    Rows.Columns = {{"id", TdsType::IntN, 4},
                    {"name", TdsType::NVarChar, 100},
                    {"created", TdsType::DateTimeN, 8},
                    {"amount", TdsType::FloatN, 8},
                    {"ratio", TdsType::FloatN, 8}};
    // Dates are given as day numbers with a fraction: row 1 gets 45001.5, which is noon.
    for (int I = 1; I <= RowCount; ++I)
      Rows.Rows.push_back({TdsValue::Of(I), TdsValue::OfText("customer name number " + std::to_string(I)),
                           TdsValue::OfFloat(45000 + I % 3650 + 0.5), TdsValue::OfFloat(I * 1.25),
                           TdsValue::OfFloat(I / 7.0)});
    const tmx::test::TdsAnswer Answer = TdsResponder::Rows(Rows);
    R->OnBatch([Answer](const std::string&) { return Answer; });
    return R;
  }();
  return *Instance;
}

std::string Server() {
  return "127.0.0.1:" + std::to_string(Responder().Port());
}

void BM_A_RawLibraryLoop(benchmark::State& State) {
  dbinit();
  LOGINREC* Login = dblogin();
  DBSETLUSER(Login, "bench");
  DBSETLCHARSET(Login, "UTF-8");
  dbsetlversion(Login, DBVERSION_72);
  DBPROCESS* Proc = tdsdbopen(Login, Server().c_str(), 0);
  dbloginfree(Login);
  if (Proc == nullptr) {
    State.SkipWithError("cannot log in to the responder");
    return;
  }
  long Rows = 0;
  tmx::bench::TRow Row;
  // Only this loop is timed, so building the rows and logging in stay out of the rate.
  for (auto _ : State) {
    dbcmd(Proc, Query);
    dbsqlexec(Proc);
    // Results and rows are both read to their end, because the connection must be drained before
    // the next dbsqlexec.
    while (dbresults(Proc) == SUCCEED) {
      while (dbnextrow(Proc) == REG_ROW) {
        std::memcpy(&Row.Id, dbdata(Proc, 1), 4);
        // DB-Library text has no terminating zero, so the length has to come from dbdatlen.
        Row.Name.assign(reinterpret_cast<const char*>(dbdata(Proc, 2)), static_cast<std::size_t>(dbdatlen(Proc, 2)));
        DBDATETIME Created;
        std::memcpy(&Created, dbdata(Proc, 3), 8);
        // DBDATETIME holds days since 1900-01-01 and 1/300 second ticks, 25,920,000 to a day.
        // Adding 2 moves day zero to 1899-12-30: 44999 days and 12,960,000 ticks give 45001.5.
        Row.Created = Created.dtdays + 2 + Created.dttime / 25920000.0;
        std::memcpy(&Row.Amount, dbdata(Proc, 4), 8);
        std::memcpy(&Row.Ratio, dbdata(Proc, 5), 8);
        benchmark::DoNotOptimize(Row);
        ++Rows;
      }
    }
  }
  // Rows runs on over the iterations, so three full ones make 300,000.
  tmx::bench::Record(State, Rows);
  dbclose(Proc);
}

void BM_B_ResultSet(benchmark::State& State) {
  tmx::RegisterDBLibDriver();
  const std::string Url = "zdbc:FreeTDS_MsSQL>=2005://" + Server() + "/bench?username=bench;codepage=UTF-8";
  tmx::Ref<tmx::IZConnection> Connection =
      tmx::DriverManager()->GetConnection(tmx::ZConvertUTF8ToString(Url, tmx::zCP_UTF8));
  Connection->Open();
  tmx::Ref<tmx::IZPreparedStatement> Statement =
      Connection->PrepareStatement(tmx::ZConvertUTF8ToString(Query, tmx::zCP_UTF8));
  tmx::bench::ReadRowsThroughDriver(State, Statement);
  Statement->Close();
  Connection->Close();
}

// Real time is used so that waiting for the responder counts too, not just this thread's processor
// time.
BENCHMARK(BM_A_RawLibraryLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B_ResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  tmx::bench::RunBenchmarks(argc, argv);
  const double A = tmx::bench::Rate("BM_A_"), B = tmx::bench::Rate("BM_B_");
  std::printf("\nrows/s: (a) raw library loop %.0f  (b) result set %.0f\n", A, B);
  // No ratio is printed when (a) has no rate, for instance after a failed login.
  if (A > 0) std::printf("ratio b/a = %.2f\n", B / A);
  benchmark::Shutdown();
  return 0;
}
