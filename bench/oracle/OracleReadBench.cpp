// Reading 200,000 rows (NUMBER(10), VARCHAR2(50), DATE, two BINARY_DOUBLE)
// into the same C++ value types through
//   (a) the client library's own calls: defines of 100-row arrays, execute,
//       fetch, in a plain loop,
//   (b) our result set,
// printing rows per second and the ratio b/a. The client library is the test
// library over SQLite, so both roads pay the same engine underneath.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/BenchSupport.h"
#include "drivers/oracle/ZDbcOracle.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZEncoding.h"

namespace {

using namespace tmx::oci;

constexpr int RowCount = 200000;
// One batch size for the whole comparison: it dimensions the raw loop's arrays, is the row count
// passed to its execute and fetch calls, and scales the buffer property given to the driver.
// Changing it therefore changes both sides together.
constexpr ub4 ArrayRows = 100;
constexpr const char* Query = "SELECT id, name, created, amount, ratio FROM bench_rows";

std::string DatabaseFile() {
  return (std::filesystem::temp_directory_path() / "tmx-oracle-bench.db").string();
}

// LibLocation names the same library that TRawClient loads, so the driver and the raw loop call
// one client. The path is the one the raw loop passes when it attaches.
std::string Url() {
  return "zdbc:oracle:///" + DatabaseFile() + "?LibLocation=" TMX_ORACLE_TEST_CLIENT;
}

tmx::Ref<tmx::IZConnection> Connect() {
  tmx::RegisterOracleDriver();
  tmx::Ref<tmx::IZConnection> C = tmx::DriverManager()->GetConnection(tmx::ZConvertUTF8ToString(Url(), tmx::zCP_UTF8));
  C->Open();
  return C;
}

// Creates the table with its rows once.
void EnsureTable() {
  tmx::Ref<tmx::IZConnection> C = Connect();
  tmx::Ref<tmx::IZResultSet> Tables = C->CreateStatement()->ExecuteQuery(
      u"SELECT COUNT(*) FROM ALL_TABLES WHERE TABLE_NAME = 'BENCH_ROWS'");
  if (Tables->Next() && Tables->GetInt(1) == 0) {
    C->CreateStatement()->ExecuteUpdate(
        u"CREATE TABLE bench_rows (id NUMBER(10), name VARCHAR2(50), created DATE, amount BINARY_DOUBLE, "
        u"ratio BINARY_DOUBLE)");
    // Every value derives from x, so each run reads the same data: row 4 gets the date 2024-01-05,
    // amount 5.0 and ratio 4/7. The dates repeat after 3,650 rows, and no column is ever null.
    C->CreateStatement()->ExecuteUpdate(
        u"INSERT INTO bench_rows WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq WHERE x < "
        u"200000) SELECT x, 'customer name number ' || x, datetime('2024-01-01', '+' || (x % 3650) || ' days'), "
        u"x * 1.25, x / 7.0 FROM seq");
  }
  C->Close();
}

// The library's entry points, bound by name as the driver binds them.
struct TRawClient {
  TRawClient() {
    // RTLD_NOW resolves the library's own symbols here, so an unresolved one shows up at load time
    // and not during the timed loop. The library is never closed, which keeps the bound pointers
    // valid until the process ends.
    void* Lib = dlopen(TMX_ORACLE_TEST_CLIENT, RTLD_NOW);
    if (Lib == nullptr) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::exit(1);
    }
    Bind(Lib, EnvNlsCreate, "OCIEnvNlsCreate");
    Bind(Lib, HandleAlloc, "OCIHandleAlloc");
    Bind(Lib, HandleFree, "OCIHandleFree");
    Bind(Lib, ServerAttach, "OCIServerAttach");
    Bind(Lib, ServerDetach, "OCIServerDetach");
    Bind(Lib, AttrSet, "OCIAttrSet");
    Bind(Lib, SessionBegin, "OCISessionBegin");
    Bind(Lib, SessionEnd, "OCISessionEnd");
    Bind(Lib, StmtPrepare, "OCIStmtPrepare");
    Bind(Lib, DefineByPos, "OCIDefineByPos");
    Bind(Lib, StmtExecute, "OCIStmtExecute");
    Bind(Lib, StmtFetch2, "OCIStmtFetch2");
    Bind(Lib, AttrGet, "OCIAttrGet");
  }
  // F is deduced from the slot, so the cast takes whatever signature the driver declares for that
  // entry point. A name the library does not export ends the process before anything is measured.
  template <class F>
  static void Bind(void* Lib, F& Slot, const char* Name) {
    Slot = reinterpret_cast<F>(dlsym(Lib, Name));
    if (Slot == nullptr) std::exit(1);
  }
  decltype(tmx::TZOracleApi::OCIEnvNlsCreate) EnvNlsCreate;
  decltype(tmx::TZOracleApi::OCIHandleAlloc) HandleAlloc;
  decltype(tmx::TZOracleApi::OCIHandleFree) HandleFree;
  decltype(tmx::TZOracleApi::OCIServerAttach) ServerAttach;
  decltype(tmx::TZOracleApi::OCIServerDetach) ServerDetach;
  decltype(tmx::TZOracleApi::OCIAttrSet) AttrSet;
  decltype(tmx::TZOracleApi::OCISessionBegin) SessionBegin;
  decltype(tmx::TZOracleApi::OCISessionEnd) SessionEnd;
  decltype(tmx::TZOracleApi::OCIStmtPrepare) StmtPrepare;
  decltype(tmx::TZOracleApi::OCIDefineByPos) DefineByPos;
  decltype(tmx::TZOracleApi::OCIStmtExecute) StmtExecute;
  decltype(tmx::TZOracleApi::OCIStmtFetch2) StmtFetch2;
  decltype(tmx::TZOracleApi::OCIAttrGet) AttrGet;
};

// The caller owns the handle and must give it back through HandleFree with the same Type. T is not
// checked against Type, so the two have to be paired correctly at each call.
template <class T>
T* Alloc(TRawClient& Api, OCIEnv* Env, ub4 Type) {
  void* H = nullptr;
  Api.HandleAlloc(Env, &H, Type, 0, nullptr);
  return static_cast<T*>(H);
}

// Decodes Oracle's seven-byte DATE: century and year are stored plus 100, and hour, minute and
// second plus 1. The bytes 120, 124, 1, 5, 14, 31, 1 give year 20 * 100 + 24 = 2024, January 5,
// and 13:30:00, which adds 48600 / 86400 = 0.5625 of a day.
double DateOf(const unsigned char* D) {
  tmx::TDateTime Result = 0;
  tmx::TryEncodeDate((D[0] - 100) * 100 + D[1] - 100, D[2], D[3], Result);
  return Result + ((D[4] - 1) * 3600 + (D[5] - 1) * 60 + (D[6] - 1)) / 86400.0;
}

void BM_A_RawLibraryLoop(benchmark::State& State) {
  TRawClient Api;
  OCIEnv* Env = nullptr;
  Api.EnvNlsCreate(&Env, OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 873, 873);
  auto* Err = Alloc<OCIError>(Api, Env, OCI_HTYPE_ERROR);
  auto* Server = Alloc<OCIServer>(Api, Env, OCI_HTYPE_SERVER);
  auto* Svc = Alloc<OCISvcCtx>(Api, Env, OCI_HTYPE_SVCCTX);
  auto* Session = Alloc<OCISession>(Api, Env, OCI_HTYPE_SESSION);
  const std::string File = DatabaseFile();
  Api.ServerAttach(Server, Err, reinterpret_cast<const OraText*>(File.c_str()), static_cast<sb4>(File.size()), 0);
  // The order matters: the service context needs its attached server before a session can begin on
  // it, and needs the session before statements can execute through it.
  Api.AttrSet(Svc, OCI_HTYPE_SVCCTX, Server, 0, OCI_ATTR_SERVER, Err);
  Api.SessionBegin(Svc, Err, Session, OCI_CRED_RDBMS, OCI_DEFAULT);
  Api.AttrSet(Svc, OCI_HTYPE_SVCCTX, Session, 0, OCI_ATTR_SESSION, Err);
  auto* Stmt = Alloc<OCIStmt>(Api, Env, OCI_HTYPE_STMT);
  Api.StmtPrepare(Stmt, Err, reinterpret_cast<const OraText*>(Query), static_cast<ub4>(std::strlen(Query)),
                  OCI_NTV_SYNTAX, OCI_DEFAULT);
  // Describes the select list without running the query. Preparing, describing and defining happen
  // once, outside the timed loop, so the iterations pay only for executing, fetching and
  // converting.
  Api.StmtExecute(Svc, Stmt, Err, 1, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY);
  std::int32_t Ids[ArrayRows];
  // VARCHAR2(50) plus the terminating zero that SQLT_STR writes. The longest seeded name, ending
  // in 200000, takes 27 characters.
  char Names[ArrayRows][51];
  ub2 NameLens[ArrayRows];
  unsigned char Dates[ArrayRows][7];
  double Amounts[ArrayRows], Ratios[ArrayRows];
  sb2 Ind[5][ArrayRows];
  OCIDefine* D = nullptr;
  // The defines keep the addresses of these local arrays, and every later execute and fetch writes
  // into them. The size argument is also the distance between elements, so 4, 51, 7, 8 and 8 must
  // match the array element types.
  Api.DefineByPos(Stmt, &D, Err, 1, Ids, 4, SQLT_INT, Ind[0], nullptr, nullptr, OCI_DEFAULT);
  Api.DefineByPos(Stmt, &D, Err, 2, Names, 51, SQLT_STR, Ind[1], NameLens, nullptr, OCI_DEFAULT);
  Api.DefineByPos(Stmt, &D, Err, 3, Dates, 7, SQLT_DAT, Ind[2], nullptr, nullptr, OCI_DEFAULT);
  Api.DefineByPos(Stmt, &D, Err, 4, Amounts, 8, SQLT_FLT, Ind[3], nullptr, nullptr, OCI_DEFAULT);
  Api.DefineByPos(Stmt, &D, Err, 5, Ratios, 8, SQLT_FLT, Ind[4], nullptr, nullptr, OCI_DEFAULT);
  long Rows = 0;
  tmx::bench::TRow Row;
  for (auto _ : State) {
    // Executing with a row count also fetches the first array, so the inner loop handles rows
    // before its first fetch call. Executing again in the next iteration starts the query over.
    sword Status = Api.StmtExecute(Svc, Stmt, Err, ArrayRows, 0, nullptr, nullptr, OCI_DEFAULT);
    for (;;) {
      ub4 Fetched = ArrayRows;
      // A successful call filled the whole array, while the end of data can come with a partly
      // filled or empty one, so only then is the real count asked for. 250 rows would arrive as
      // 100, 100 and 50.
      if (Status == OCI_NO_DATA) Api.AttrGet(Stmt, OCI_HTYPE_STMT, &Fetched, nullptr, OCI_ATTR_ROWS_FETCHED, Err);
      for (ub4 i = 0; i < Fetched; ++i) {
        Row.Id = Ids[i];
        Row.Name.assign(Names[i], NameLens[i]);
        Row.Created = DateOf(Dates[i]);
        Row.Amount = Amounts[i];
        Row.Ratio = Ratios[i];
        benchmark::DoNotOptimize(Row);
        ++Rows;
      }
      // Tested after the rows are copied, because the call that reports the end of data may still
      // have delivered some. The next fetch overwrites the arrays from index 0.
      if (Status != OCI_SUCCESS) break;
      Status = Api.StmtFetch2(Stmt, Err, ArrayRows, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
    }
  }
  tmx::bench::Record(State, Rows);
  Api.HandleFree(Stmt, OCI_HTYPE_STMT);
  Api.SessionEnd(Svc, Err, Session, OCI_DEFAULT);
  Api.ServerDetach(Server, Err, OCI_DEFAULT);
  // The environment goes last because it is the parent of the other handles, and freeing it would
  // release them too.
  for (auto [H, T] : {std::pair<void*, ub4>{Session, OCI_HTYPE_SESSION}, {Svc, OCI_HTYPE_SVCCTX},
                      {Server, OCI_HTYPE_SERVER}, {Err, OCI_HTYPE_ERROR}, {Env, OCI_HTYPE_ENV}})
    Api.HandleFree(H, T);
}

void BM_B_ResultSet(benchmark::State& State) {
  tmx::Ref<tmx::IZConnection> C = Connect();
  tmx::TStringList Info;
  // With 100 rows per array this passes internal_buffer_size=10000. Connecting and preparing stay
  // ahead of the shared read loop, as in the raw benchmark.
  Info.Add("internal_buffer_size=" + std::to_string(ArrayRows * 100));
  tmx::Ref<tmx::IZPreparedStatement> Statement =
      C->PrepareStatementWithParams(tmx::ZConvertUTF8ToString(Query, tmx::zCP_UTF8), &Info);
  tmx::bench::ReadRowsThroughDriver(State, Statement);
  Statement->Close();
  C->Close();
}

// The prefixes BM_A_ and BM_B_ are what main looks the rates up by, so renaming a benchmark means
// changing main as well. Three iterations read 600,000 rows on each side, timed by the wall clock.
BENCHMARK(BM_A_RawLibraryLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B_ResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must come first: neither benchmark creates the table, and seeding it here keeps that cost out
  // of the timings.
  EnsureTable();
  tmx::bench::RunBenchmarks(argc, argv);
  const double A = tmx::bench::Rate("BM_A_"), B = tmx::bench::Rate("BM_B_");
  std::printf("\nrows/s: (a) client library loop %.0f  (b) result set %.0f\n", A, B);
  // Skips the ratio when there is no rate to divide by. Rates of 1,000,000 for A and 950,000 for B
  // print 0.95.
  if (A > 0) std::printf("ratio b/a = %.2f  (goal: at least 0.90)\n", B / A);
  benchmark::Shutdown();
  return 0;
}
