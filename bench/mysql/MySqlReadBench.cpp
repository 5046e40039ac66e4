// Reading one million rows (integer, varchar(50), datetime, decimal(10,2),
// double) into the same C++ value types through
//   (a)  the raw client library in a plain loop over mysql_use_result,
//   (a') the same loop over mysql_store_result,
//   (b)  our text-protocol result set, forward-only as a program reads it
//        (the rows taken whole, as stored, by a reader thread while the
//        loop reads those already taken),
//   (b'') the same result set scrollable (every row kept, reachable while
//        the rest arrive),
//   (b') our text-protocol result set, streamed ("useresult=true"),
//   (c)  our server-prepared result set ("preferprepared"),
// printing rows per second and the ratios to (a); then
//   (d) updating one text column of 10,000 rows that carry a LONGTEXT column
//       through the row cache and its resolver, with the number of times each
//       LOB travels from the server per update (from the session's byte count).
//   (e) the query dataset TZQuery (Open, then First/Next over every row
//       reading every field), editable as the program uses it, and
//   (f) the same query read-only, with the ratios e/a and f/a,
//   (g) the same query forward-only (no row cache, nothing kept: its rows
//       read while they arrive, as in (b)),
//   (g') the forward-only query streamed ("useresult=true": the program's
//        choice where nothing else needs the connection while it reads), and
//   (h) the editable query filtered by an OnFilterRecord event that keeps
//       every row (filtering costs the same for each row, however many
//       came before), with the ratios g/a and h/a, and
//   (f'', g'') the read-only and forward-only queries with the dataset's
//       prefer-prepared option (the server-prepared statement, whose binary
//       rows cost the server less to send than text).
//   (i)  a DECIMAL(30,8) column of 26 digits beside the key, read as its
//        exact text: the raw loop over mysql_store_result against our
//        result set forward-only (i'), through the row cache over the
//        stored result (updatable and scrollable, i'': unedited rows read
//        from the client's result) and through the row cache that copies
//        every row (updatable, forward-only, streamed: i'''), with the
//        ratios to (i).
// The reads report their resident memory (rss_MB, the peak while reading,
// measured from a trimmed heap).
// Needs the private server of scripts/services (TMX_MYSQL_* in the environment).
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "drivers/mysql/ZDbcMySql.h"
#include "src/core/ZEncoding.h"

namespace {

using namespace tmx::bench;

constexpr int RowCount = 1000000;
constexpr const char* Query = "SELECT id, name, created, amount, ratio FROM bench_rows";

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

void RawDiscardResult(MYSQL* Handle) {
  if (MYSQL_RES* Res = mysql_store_result(Handle)) mysql_free_result(Res);
}

// Creates the table with its million rows once, and has the server hold it
// in memory: the test services' buffer pool (64 MB) is smaller than the
// table (72 MB), and a scan that reads pages back from the file system makes
// the server's side of every road swing by a fifth between runs.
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
  if (mysql_query(Handle,
                  "SET GLOBAL innodb_buffer_pool_size = GREATEST(@@innodb_buffer_pool_size, 268435456)"))
    std::fprintf(stderr, "the table may not fit the server's buffer pool: %s\n", mysql_error(Handle));
  RawExec(Handle, "SELECT SUM(LENGTH(name)) FROM bench_rows");
  RawDiscardResult(Handle);
  mysql_close(Handle);
}

constexpr const char* DecimalQuery = "SELECT id, amount FROM bench_decimals";

// A million decimals of 26 digits (17 before the point, 8 after), from the
// rows of bench_rows, once.
void EnsureDecimalTable(const TServer& S) {
  MYSQL* Handle = RawConnect(S);
  RawExec(Handle,
          "CREATE TABLE IF NOT EXISTS bench_decimals (id INT PRIMARY KEY, amount DECIMAL(30,8)) ENGINE=InnoDB");
  RawExec(Handle, "SELECT COUNT(*) FROM bench_decimals");
  MYSQL_RES* Res = mysql_store_result(Handle);
  const bool Filled = std::atoi(mysql_fetch_row(Res)[0]) == RowCount;
  mysql_free_result(Res);
  if (!Filled) {
    RawExec(Handle, "TRUNCATE bench_decimals");
    RawExec(Handle,
            "INSERT INTO bench_decimals SELECT id, (id % 2 * 2 - 1) * (amount * 1000000000000 + id * 0.00000001) "
            "FROM bench_rows");
  }
  RawExec(Handle, "SELECT SUM(amount) FROM bench_decimals");
  RawDiscardResult(Handle);
  mysql_close(Handle);
}

constexpr int LobRowCount = 10000;
constexpr int LobBytes = 4000;

void EnsureLobTable(const TServer& S) {
  MYSQL* Handle = RawConnect(S);
  RawExec(Handle,
          "CREATE TABLE IF NOT EXISTS bench_lob (id INT PRIMARY KEY, name VARCHAR(50), body LONGTEXT) "
          "ENGINE=InnoDB");
  RawExec(Handle, "TRUNCATE bench_lob");
  RawExec(Handle,
          "INSERT INTO bench_lob SELECT seq, CONCAT('name ', seq), REPEAT(CHAR(65 + seq % 26), 4000) "
          "FROM seq_1_to_10000");
  mysql_close(Handle);
}

// Runs SQL once per iteration through the raw client library and hands
// each row (its values and their lengths) to ReadRow; records rows/s.
template <class TRowType, class TReader>
void RawLoop(benchmark::State& State, const char* SQL, MYSQL_RES* (*Result)(MYSQL*), TReader ReadRow) {
  MYSQL* Handle = RawConnect(TServer());
  long Rows = 0;
  TRowType Row;
  TResidentPeak Peak;
  for (auto _ : State) {
    RawExec(Handle, SQL);
    MYSQL_RES* Res = Result(Handle);
    while (MYSQL_ROW R = mysql_fetch_row(Res)) {
      ReadRow(R, mysql_fetch_lengths(Res), Row);
      benchmark::DoNotOptimize(Row);
      Peak.Sample(++Rows);
    }
    mysql_free_result(Res);
  }
  Record(State, Rows);
  Peak.Report(State);
  mysql_close(Handle);
}

void RawClientLoop(benchmark::State& State, MYSQL_RES* (*Result)(MYSQL*)) {
  RawLoop<TRow>(State, Query, Result, [](MYSQL_ROW R, const unsigned long* Len, TRow& Row) {
    Row.Id = static_cast<int>(std::strtoll(R[0], nullptr, 10));
    Row.Name.assign(R[1], Len[1]);
    Row.Created = ParseDateTime(R[2]);
    Row.Amount = std::strtod(R[3], nullptr);
    Row.Ratio = std::strtod(R[4], nullptr);
  });
}

void BM_A_RawClientLoop(benchmark::State& State) {
  RawClientLoop(State, mysql_use_result);
}
void BM_A2_RawStoredClientLoop(benchmark::State& State) {
  RawClientLoop(State, mysql_store_result);
}
void BM_I_RawDecimalLoop(benchmark::State& State) {
  RawLoop<TDecimalRow>(State, DecimalQuery, mysql_store_result,
                       [](MYSQL_ROW R, const unsigned long* Len, TDecimalRow& Row) {
                         Row.Id = static_cast<int>(std::strtoll(R[0], nullptr, 10));
                         Row.Amount.assign(R[1], Len[1]);
                       });
}

// "a=1;b=2" as its properties.
std::vector<std::string> SplitProperties(const std::string& Properties) {
  std::vector<std::string> Result;
  std::size_t From = 0;
  for (std::size_t To; (To = Properties.find(';', From)) != std::string::npos; From = To + 1)
    Result.push_back(Properties.substr(From, To - From));
  Result.push_back(Properties.substr(From));
  return Result;
}

tmx::Ref<tmx::IZConnection> DriverConnection(const TServer& S) {
  tmx::RegisterMySQLDriver();
  const std::string Url = "zdbc:mysql://" + S.Host + ":" + std::to_string(S.Port) + "/" + S.Database +
                          "?username=" + S.User + ";password=" + S.Password;
  tmx::Ref<tmx::IZConnection> Connection =
      tmx::DriverManager()->GetConnection(tmx::ZConvertUTF8ToString(Url, tmx::zCP_UTF8));
  Connection->Open();
  return Connection;
}

void ReadThroughDriver(benchmark::State& State, const char* Properties,
                       tmx::TZResultSetType Type = tmx::rtForwardOnly) {
  tmx::Ref<tmx::IZConnection> Connection = DriverConnection(TServer());
  tmx::TStringList Info;
  for (const std::string& Property : SplitProperties(Properties)) Info.Add(Property);
  tmx::Ref<tmx::IZPreparedStatement> Statement = Connection->PrepareStatementWithParams(
      u"SELECT id, name, created, amount, ratio FROM bench_rows", &Info);
  ReadRowsThroughDriver(State, Statement, Type);
  Statement->Close();
  Connection->Close();
}

double SessionBytesSent(const tmx::Ref<tmx::IZConnection>& Connection) {
  tmx::Ref<tmx::IZStatement> Statement = Connection->CreateStatement();
  tmx::Ref<tmx::IZResultSet> RS = Statement->ExecuteQuery(u"SHOW SESSION STATUS LIKE 'Bytes_sent'");
  return RS->Next() ? RS->GetDouble(2) : 0;
}

void UpdateRowsCarryingLobs(benchmark::State& State, const char* Properties) {
  TServer S;
  EnsureLobTable(S);
  tmx::Ref<tmx::IZConnection> Connection = DriverConnection(S);
  double LobReadsPerUpdate = 0;
  long Rows = 0;
  for (auto _ : State) {
    tmx::TStringList Info;
    Info.Add(Properties);
    tmx::Ref<tmx::IZPreparedStatement> Statement =
        Connection->PrepareStatementWithParams(u"SELECT id, name, body FROM bench_lob", &Info);
    Statement->SetResultSetConcurrency(tmx::rcUpdatable);
    tmx::Ref<tmx::IZResultSet> RS = Statement->ExecuteQueryPrepared();
    // Only what travels while the rows are updated counts.
    const double Before = SessionBytesSent(Connection);
    int Updated = 0;
    while (RS->Next()) {
      RS->UpdateString(2, u"renamed " + tmx::ZConvertUTF8ToString(std::to_string(Updated), tmx::zCP_UTF8));
      RS->UpdateRow();
      ++Updated;
    }
    const double After = SessionBytesSent(Connection);
    LobReadsPerUpdate = (After - Before) / (static_cast<double>(Updated) * LobBytes);
    Rows += Updated;
    RS->Close();
    Statement->Close();
  }
  Record(State, Rows);
  State.counters["lob_reads_per_update"] = LobReadsPerUpdate;
  Connection->Close();
}

void BM_D_UpdateWithLobText(benchmark::State& State) {
  UpdateRowsCarryingLobs(State, "preferprepared=false");
}
void BM_D_UpdateWithLobPrepared(benchmark::State& State) {
  UpdateRowsCarryingLobs(State, "preferprepared=true");
}

void BM_B_TextResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "preferprepared=false");
}
void BM_B3_ScrollableTextResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "preferprepared=false", tmx::rtScrollInsensitive);
}
void BM_B2_StreamedTextResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "preferprepared=false;useresult=true");
}
void BM_C_PreparedResultSet(benchmark::State& State) {
  ReadThroughDriver(State, "preferprepared=true");
}

void ReadDecimalsThroughDriver(benchmark::State& State, const char* Properties, tmx::TZResultSetType Type,
                               tmx::TZResultSetConcurrency Concurrency) {
  tmx::Ref<tmx::IZConnection> Connection = DriverConnection(TServer());
  tmx::TStringList Info;
  for (const std::string& Property : SplitProperties(Properties)) Info.Add(Property);
  tmx::Ref<tmx::IZPreparedStatement> Statement =
      Connection->PrepareStatementWithParams(u"SELECT id, amount FROM bench_decimals", &Info);
  ReadDecimalRowsThroughDriver(State, Statement, Type, Concurrency);
  Statement->Close();
  Connection->Close();
}
void BM_I2_DecimalResultSet(benchmark::State& State) {
  ReadDecimalsThroughDriver(State, "preferprepared=false", tmx::rtForwardOnly, tmx::rcReadOnly);
}
void BM_I3_CachedDecimalResultSet(benchmark::State& State) {
  ReadDecimalsThroughDriver(State, "preferprepared=false", tmx::rtScrollInsensitive, tmx::rcUpdatable);
}
void BM_I4_CopiedDecimalResultSet(benchmark::State& State) {
  ReadDecimalsThroughDriver(State, "preferprepared=false;useresult=true", tmx::rtForwardOnly, tmx::rcUpdatable);
}

enum class TQueryRoad {
  Editable,
  ReadOnly,
  ForwardOnly,
  StreamedForwardOnly,
  FilterEvent,
  PreparedReadOnly,
  PreparedForwardOnly
};

void ReadThroughQuery(benchmark::State& State, TQueryRoad Road) {
  TServer S;
  tmx::RegisterMySQLDriver();
  tmx::TZConnection Connection;
  Connection.SetProtocol("mysql-5");
  Connection.SetHostName(S.Host);
  Connection.SetPort(static_cast<int>(S.Port));
  Connection.SetDatabase(S.Database);
  Connection.SetUser(S.User);
  Connection.SetPassword(S.Password);
  Connection.SetControlsCodePage(tmx::cGET_ACP);  // as the program sets it
  Connection.Connect();
  tmx::TZQuery Dataset;
  Dataset.SetConnection(&Connection);
  Dataset.SetReadOnly(Road == TQueryRoad::ReadOnly || Road == TQueryRoad::PreparedReadOnly);
  Dataset.SetUniDirectional(Road == TQueryRoad::ForwardOnly || Road == TQueryRoad::StreamedForwardOnly ||
                            Road == TQueryRoad::PreparedForwardOnly);
  if (Road == TQueryRoad::StreamedForwardOnly) Dataset.Properties().Add("useresult=true");
  if (Road == TQueryRoad::PreparedReadOnly || Road == TQueryRoad::PreparedForwardOnly)
    Dataset.SetOptions(Dataset.Options() | tmx::SetOf(tmx::doPreferPrepared));
  if (Road == TQueryRoad::FilterEvent) {
    Dataset.OnFilterRecord = [](tmx::TDataSet* D, bool& Accept) {
      Accept = D->Fields()[0]->AsInteger() >= 0;
    };
    Dataset.SetFiltered(true);
  }
  Dataset.SQL().SetText(Query);
  long Rows = 0;
  TRow Row;
  TResidentPeak Peak;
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
      Peak.Sample(++Rows);
    }
    Dataset.Close();
  }
  Record(State, Rows);
  Peak.Report(State);
}

// As the program opens its queries (editable: the rows go through the row
// cache that writes edits back), and read-only.
void BM_E_Query(benchmark::State& State) {
  ReadThroughQuery(State, TQueryRoad::Editable);
}
void BM_F_ReadOnlyQuery(benchmark::State& State) {
  ReadThroughQuery(State, TQueryRoad::ReadOnly);
}
void BM_G_ForwardOnlyQuery(benchmark::State& State) {
  ReadThroughQuery(State, TQueryRoad::ForwardOnly);
}
void BM_G2_StreamedForwardOnlyQuery(benchmark::State& State) {
  ReadThroughQuery(State, TQueryRoad::StreamedForwardOnly);
}
void BM_H_FilterEventQuery(benchmark::State& State) {
  ReadThroughQuery(State, TQueryRoad::FilterEvent);
}
// The dataset's prefer-prepared option: the server-prepared statement.
void BM_F2_PreparedReadOnlyQuery(benchmark::State& State) {
  ReadThroughQuery(State, TQueryRoad::PreparedReadOnly);
}
void BM_G3_PreparedForwardOnlyQuery(benchmark::State& State) {
  ReadThroughQuery(State, TQueryRoad::PreparedForwardOnly);
}

BENCHMARK(BM_A_RawClientLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_A2_RawStoredClientLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B_TextResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B3_ScrollableTextResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B2_StreamedTextResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_C_PreparedResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_D_UpdateWithLobText)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_D_UpdateWithLobPrepared)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_E_Query)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_F_ReadOnlyQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_G_ForwardOnlyQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_G2_StreamedForwardOnlyQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_H_FilterEventQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_F2_PreparedReadOnlyQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_G3_PreparedForwardOnlyQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_I_RawDecimalLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_I2_DecimalResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_I3_CachedDecimalResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_I4_CopiedDecimalResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (Env("TMX_MYSQL_HOST").empty()) {
    std::fprintf(stderr,
                 "start the services first: scripts/services start && eval \"$(scripts/services env)\"\n");
    return 1;
  }
  EnsureTable(TServer());
  EnsureDecimalTable(TServer());
  RunBenchmarks(argc, argv);
  const double A = Rate("BM_A_"), A2 = Rate("BM_A2_");
  std::printf("\nrows/s: (a) raw use_result %.0f  (a') raw store_result %.0f\n", A, A2);
  PrintRatio("a'/a", A2, A);
  PrintRatio("b/a (text)", Rate("BM_B_"), A, 0.90);
  // Every row kept, as a stored result keeps them: also against the raw
  // loop over the stored result (when that loop itself is below 0.90 of
  // the streamed one).
  PrintRatio("b''/a (text, scrollable)", Rate("BM_B3_"), A, 0.90);
  PrintRatio("b''/a' (text, scrollable)", Rate("BM_B3_"), A2, 0.95);
  PrintRatio("b'/a (streamed text)", Rate("BM_B2_"), A, 1.00);
  PrintRatio("c/a (prepared)", Rate("BM_C_"), A, 1.00);
  PrintRatio("e/a (query)", Rate("BM_E_"), A, 0.70);
  PrintRatio("f/a (read-only query)", Rate("BM_F_"), A, 0.80);
  PrintRatio("g/a (forward-only query)", Rate("BM_G_"), A, 0.90);
  PrintRatio("g'/a (streamed forward-only query)", Rate("BM_G2_"), A, 0.90);
  PrintRatio("h/a (query with a filter event)", Rate("BM_H_"), A);
  PrintRatio("f''/a (read-only query, server-prepared)", Rate("BM_F2_"), A, 0.80);
  PrintRatio("g''/a (forward-only query, server-prepared)", Rate("BM_G3_"), A, 0.90);
  const double I = Rate("BM_I_");
  std::printf("rows/s: (i) raw store_result, decimals %.0f\n", I);
  PrintRatio("i'/i (decimals, forward-only)", Rate("BM_I2_"), I, 0.90);
  PrintRatio("i''/i (decimals, row cache over the stored result)", Rate("BM_I3_"), I, 0.90);
  PrintRatio("i'''/i (decimals, row cache copying every row)", Rate("BM_I4_"), I, 0.90);
  benchmark::Shutdown();
  return 0;
}
