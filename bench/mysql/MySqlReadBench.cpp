// Reading one million rows (integer, varchar(50), datetime, decimal(10,2),
// double) into the same C++ value types through
//   (a) the raw client library in a plain loop,
//   (b) our text-protocol result set,
//   (c) our server-prepared result set ("preferprepared"),
//   (d) the query dataset TZQuery (Open, then First/Next over every row
//       reading every field), as the program uses it,
// printing rows per second and the ratios b/a, c/a and d/a. Needs the private
// server of scripts/services (TMX_MYSQL_* in the environment).
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "drivers/mysql/ZDbcMySql.h"
#include "src/core/ZEncoding.h"

namespace {

constexpr int RowCount = 1000000;
constexpr const char* Query = "SELECT id, name, created, amount, ratio FROM bench_rows";

std::string Env(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? Value : "";
}

struct TServer {
  std::string Host = Env("TMX_MYSQL_HOST"), User = Env("TMX_MYSQL_USER"),
              Password = Env("TMX_MYSQL_PASSWORD"), Database = Env("TMX_MYSQL_DATABASE");
  unsigned Port = static_cast<unsigned>(std::atoi(Env("TMX_MYSQL_PORT").c_str()));
};

MYSQL* RawConnect(const TServer& S) {
  MYSQL* Handle = mysql_init(nullptr);
  if (!mysql_real_connect(Handle, S.Host.c_str(), S.User.c_str(), S.Password.c_str(), S.Database.c_str(),
                          S.Port, nullptr, 0)) {
    std::fprintf(stderr, "cannot connect: %s\n", mysql_error(Handle));
    std::exit(1);
  }
  return Handle;
}

void RawExec(MYSQL* Handle, const char* SQL) {
  if (mysql_query(Handle, SQL) != 0) {
    std::fprintf(stderr, "%s: %s\n", SQL, mysql_error(Handle));
    std::exit(1);
  }
}

// Creates the table with its million rows once.
void EnsureTable(const TServer& S) {
  MYSQL* Handle = RawConnect(S);
  RawExec(Handle,
          "CREATE TABLE IF NOT EXISTS bench_rows (id INT PRIMARY KEY, name VARCHAR(50), created DATETIME, "
          "amount DECIMAL(10,2), ratio DOUBLE) ENGINE=InnoDB");
  RawExec(Handle, "SELECT COUNT(*) FROM bench_rows");
  MYSQL_RES* Res = mysql_store_result(Handle);
  const bool Filled = std::atoi(mysql_fetch_row(Res)[0]) == RowCount;
  mysql_free_result(Res);
  if (!Filled) {
    RawExec(Handle, "TRUNCATE bench_rows");
    RawExec(Handle,
            "INSERT INTO bench_rows SELECT seq, CONCAT('customer name number ', seq), "
            "'2024-01-01 00:00:00' + INTERVAL seq SECOND, seq / 100, seq / 7 FROM seq_1_to_1000000");
  }
  mysql_close(Handle);
}

// "yyyy-mm-dd hh:nn:ss" as days since 1899-12-30, as the driver gives it.
double ParseDateTime(const char* P) {
  auto Num = [](const char* Q, int N) {
    int V = 0;
    for (int i = 0; i < N; ++i) V = V * 10 + (Q[i] - '0');
    return V;
  };
  int Y = Num(P, 4), M = Num(P + 5, 2), D = Num(P + 8, 2);
  // Days from civil (proleptic Gregorian), shifted to the 1899-12-30 epoch.
  Y -= M <= 2;
  const int Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int Yoe = Y - Era * 400;
  const int Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  const long Days = Era * 146097L + Doe - 719468L + 25569L;
  return static_cast<double>(Days) + (Num(P + 11, 2) * 3600 + Num(P + 14, 2) * 60 + Num(P + 17, 2)) / 86400.0;
}

struct TRow {
  int Id;
  std::string Name;
  double Created, Amount, Ratio;
};

std::map<std::string, double> BestRowsPerSecond;

void Record(benchmark::State& State, long Rows) {
  State.counters["rows/s"] = benchmark::Counter(static_cast<double>(Rows), benchmark::Counter::kIsRate);
}

void BM_A_RawClientLoop(benchmark::State& State) {
  TServer S;
  MYSQL* Handle = RawConnect(S);
  long Rows = 0;
  TRow Row;
  for (auto _ : State) {
    RawExec(Handle, Query);
    MYSQL_RES* Res = mysql_store_result(Handle);
    while (MYSQL_ROW R = mysql_fetch_row(Res)) {
      unsigned long* Len = mysql_fetch_lengths(Res);
      Row.Id = static_cast<int>(std::strtoll(R[0], nullptr, 10));
      Row.Name.assign(R[1], Len[1]);
      Row.Created = ParseDateTime(R[2]);
      Row.Amount = std::strtod(R[3], nullptr);
      Row.Ratio = std::strtod(R[4], nullptr);
      benchmark::DoNotOptimize(Row);
      ++Rows;
    }
    mysql_free_result(Res);
  }
  Record(State, Rows);
  mysql_close(Handle);
}

void ReadThroughDriver(benchmark::State& State, const char* Properties) {
  TServer S;
  tmx::RegisterMySQLDriver();
  const std::string Url = "zdbc:mysql://" + S.Host + ":" + std::to_string(S.Port) + "/" + S.Database +
                          "?username=" + S.User + ";password=" + S.Password;
  tmx::Ref<tmx::IZConnection> Connection =
      tmx::DriverManager()->GetConnection(tmx::ZConvertUTF8ToString(Url, tmx::zCP_UTF8));
  Connection->Open();
  tmx::TStringList Info;
  Info.Add(Properties);
  tmx::Ref<tmx::IZPreparedStatement> Statement = Connection->PrepareStatementWithParams(
      u"SELECT id, name, created, amount, ratio FROM bench_rows", &Info);
  Statement->SetResultSetType(tmx::rtForwardOnly);
  long Rows = 0;
  TRow Row;
  for (auto _ : State) {
    tmx::Ref<tmx::IZResultSet> RS = Statement->ExecuteQueryPrepared();
    while (RS->Next()) {
      Row.Id = RS->GetInt(1);
      Row.Name = RS->GetRawByteString(2);
      Row.Created = RS->GetTimestamp(3);
      Row.Amount = RS->GetDouble(4);
      Row.Ratio = RS->GetDouble(5);
      benchmark::DoNotOptimize(Row);
      ++Rows;
    }
    RS->Close();
  }
  Record(State, Rows);
  Statement->Close();
  Connection->Close();
}

void BM_B_TextResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "preferprepared=false");
}
void BM_C_PreparedResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "preferprepared=true");
}

void BM_D_Query(benchmark::State& State) {
  TServer S;
  tmx::RegisterMySQLDriver();
  tmx::TZConnection Connection;
  Connection.SetProtocol("mysql-5");
  Connection.SetHostName(S.Host);
  Connection.SetPort(static_cast<int>(S.Port));
  Connection.SetDatabase(S.Database);
  Connection.SetUser(S.User);
  Connection.SetPassword(S.Password);
  Connection.Connect();
  tmx::TZQuery Dataset;
  Dataset.SetConnection(&Connection);
  Dataset.SQL().SetText(Query);
  long Rows = 0;
  TRow Row;
  for (auto _ : State) {
    Dataset.Open();
    tmx::TField* Fields[] = {Dataset.Fields()[0], Dataset.Fields()[1], Dataset.Fields()[2],
                             Dataset.Fields()[3], Dataset.Fields()[4]};
    for (Dataset.First(); !Dataset.Eof(); Dataset.Next()) {
      Row.Id = Fields[0]->AsInteger();
      Row.Name = Fields[1]->AsString();
      Row.Created = Fields[2]->AsDateTime();
      Row.Amount = Fields[3]->AsFloat();
      Row.Ratio = Fields[4]->AsFloat();
      benchmark::DoNotOptimize(Row);
      ++Rows;
    }
    Dataset.Close();
  }
  Record(State, Rows);
}

BENCHMARK(BM_A_RawClientLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B_TextResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_C_PreparedResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_D_Query)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Collects the rows/s counter of each run for the closing ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs) {
      auto It = R.counters.find("rows/s");
      if (It != R.counters.end()) BestRowsPerSecond[R.benchmark_name()] = It->second.value;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (Env("TMX_MYSQL_HOST").empty()) {
    std::fprintf(stderr,
                 "start the services first: scripts/services start && eval \"$(scripts/services env)\"\n");
    return 1;
  }
  EnsureTable(TServer());
  benchmark::Initialize(&argc, argv);
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  auto Rate = [](const char* Prefix) {
    for (const auto& [Name, Value] : BestRowsPerSecond)
      if (Name.rfind(Prefix, 0) == 0) return Value;
    return 0.0;
  };
  const double A = Rate("BM_A_"), B = Rate("BM_B_"), C = Rate("BM_C_"), D = Rate("BM_D_");
  std::printf(
      "\nrows/s: (a) raw %.0f  (b) text result set %.0f  (c) prepared result set %.0f  (d) query %.0f\n", A,
      B, C, D);
  if (A > 0)
    std::printf("ratio b/a = %.2f  c/a = %.2f  (goal: at least 0.80)  d/a = %.2f  (goal: at least 0.50)\n",
                B / A, C / A, D / A);
  benchmark::Shutdown();
  return 0;
}
