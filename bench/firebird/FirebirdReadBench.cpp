// Reading one million rows (integer, varchar(50), timestamp, numeric(10,2),
// double precision) into the same C++ value types through
//   (a) the raw client library in a plain loop (isc_dsql_fetch into a native
//       XSQLDA),
//   (b) our result set,
// printing rows per second and the ratio b/a.
// Needs the private server of scripts/services (TMX_FB_* in the environment).
#include <benchmark/benchmark.h>
#include <ibase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "drivers/firebird/ZDbcFirebird.h"
#include "src/core/ZEncoding.h"

namespace {

using namespace tmx::bench;

constexpr int RowCount = 1000000;
constexpr const char* Query = "SELECT ID, NAME, CREATED, AMOUNT, RATIO FROM BENCH_ROWS";

struct TServer {
  std::string Host = Env("TMX_FB_HOST"), Port = Env("TMX_FB_PORT"), User = Env("TMX_FB_USER"),
              Database = Env("TMX_FB_DATABASE"), Password;
  TServer() {
    // The password comes from a file named in the environment, not from the environment itself.
    // getline takes the first line without its newline; if the file can't be opened, Password
    // stays empty.
    std::ifstream In(Env("TMX_FB_PASSWORD_FILE"));
    std::getline(In, Password);
  }
};

// An error vector starts with 1 (isc_arg_gds) followed by a nonzero code, while success leaves the
// code at 0. fb_interpret is called once, so just the first message of the chain is printed before
// the process exits.
void Check(const ISC_STATUS* Status, const char* What) {
  if (Status[0] == 1 && Status[1] > 0) {
    char Buffer[1024];
    const ISC_STATUS* P = Status;
    fb_interpret(Buffer, sizeof(Buffer), &P);
    std::fprintf(stderr, "%s: %s\n", What, Buffer);
    std::exit(1);
  }
}

isc_db_handle RawConnect(const TServer& S) {
  std::string Dpb(1, isc_dpb_version1);
  for (auto [Tag, Text] :
       {std::pair{char(isc_dpb_user_name), S.User}, std::pair{char(isc_dpb_password), S.Password},
        std::pair{char(isc_dpb_lc_ctype), std::string("UTF8")}}) {
    // Each parameter is a tag byte, one length byte and the text without a terminator: a user
    // "bob" adds the tag, 3, then b, o, b. A text must therefore fit in 255 bytes.
    Dpb += Tag;
    Dpb += static_cast<char>(Text.size());
    Dpb += Text;
  }
  const std::string Name = S.Host + "/" + S.Port + ":" + S.Database;
  ISC_STATUS_ARRAY Status{};
  isc_db_handle Db = 0;
  isc_attach_database(Status, 0, Name.c_str(), &Db, static_cast<short>(Dpb.size()), Dpb.data());
  Check(Status, "attach");
  return Db;
}

// Runs one statement in its own transaction. The commit matters between calls: a table created by
// one call can be used by the next.
void RawExec(isc_db_handle& Db, const char* SQL) {
  ISC_STATUS_ARRAY Status{};
  isc_tr_handle Tr = 0;
  isc_start_transaction(Status, &Tr, 1, &Db, 0, nullptr);
  isc_dsql_execute_immediate(Status, &Db, &Tr, 0, SQL, 3, nullptr);
  Check(Status, SQL);
  isc_commit_transaction(Status, &Tr);
}

// Creates the table with its million rows once (generated on the server).
void EnsureTable(const TServer& S) {
  isc_db_handle Db = RawConnect(S);
  // DDL can't stand directly in a PSQL block, hence the EXECUTE STATEMENT around CREATE TABLE.
  RawExec(Db,
          "EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
          "'BENCH_ROWS')) THEN EXECUTE STATEMENT 'CREATE TABLE BENCH_ROWS (ID INTEGER NOT NULL PRIMARY KEY, "
          "NAME VARCHAR(50), CREATED TIMESTAMP, AMOUNT NUMERIC(10,2), RATIO DOUBLE PRECISION)'; END");
  // The row count alone decides: a partly filled table is emptied and filled again, while one with
  // exactly 1000000 rows is kept as it is.
  RawExec(
      Db,
      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN IF ((SELECT COUNT(*) FROM BENCH_ROWS) <> 1000000) THEN "
      "BEGIN DELETE FROM BENCH_ROWS; WHILE (I <= 1000000) DO BEGIN INSERT INTO BENCH_ROWS VALUES (:I, "
      "'customer name number ' || :I, DATEADD(:I SECOND TO TIMESTAMP '2024-01-01 00:00:00'), :I / 100.0, "
      ":I / 7.0); I = I + 1; END END END");
  ISC_STATUS_ARRAY Status{};
  isc_detach_database(Status, &Db);
}

// Days since 1899-12-30 of an ISC_TIMESTAMP (its date counts from 1858-11-17).
double TimestampDays(const ISC_TIMESTAMP& T) {
  // 15018 is the number of days between the two epochs, and timestamp_time counts ten-thousandths
  // of a second. Noon on 1899-12-31 has date 15019 and time 432000000, giving 1 + 0.5 = 1.5.
  return static_cast<double>(T.timestamp_date) - 15018.0 + T.timestamp_time / (86400.0 * 10000.0);
}

void BM_A_RawClientLoop(benchmark::State& State) {
  TServer S;
  isc_db_handle Db = RawConnect(S);
  ISC_STATUS_ARRAY Status{};
  isc_tr_handle Tr = 0;
  isc_start_transaction(Status, &Tr, 1, &Db, 0, nullptr);
  isc_stmt_handle Stmt = 0;
  isc_dsql_allocate_statement(Status, &Db, &Stmt);
  // XSQLDA ends in a one-element array, so room for five columns has to be reserved by hand.
  // version and sqln must be set before the prepare, which reads them and then describes the
  // columns in Out.
  alignas(XSQLDA) char Area[XSQLDA_LENGTH(5)] = {};
  auto* Out = reinterpret_cast<XSQLDA*>(Area);
  Out->version = SQLDA_VERSION1;
  Out->sqln = 5;
  isc_dsql_prepare(Status, &Tr, &Stmt, 0, Query, 3, Out);
  Check(Status, "prepare");
  char Buffers[5][64];
  short Nulls[5];
  // Attached after the prepare, because that call fills in the sqlvar entries. Every fetch then
  // overwrites the same five buffers, so a row must be copied out before the next one.
  for (int i = 0; i < 5; ++i) {
    Out->sqlvar[i].sqldata = Buffers[i];
    Out->sqlvar[i].sqlind = &Nulls[i];
  }
  long Rows = 0;
  TRow Row;
  for (auto _ : State) {
    // Preparing once and executing per iteration keeps connect and prepare outside the timed loop.
    isc_dsql_execute(Status, &Tr, &Stmt, 1, nullptr);
    Check(Status, "execute");
    while (isc_dsql_fetch(Status, &Stmt, 1, Out) == 0) {
      std::memcpy(&Row.Id, Buffers[0], 4);
      // A VARCHAR arrives as a 2-byte length followed by its text, with no terminating NUL.
      std::uint16_t Len;
      std::memcpy(&Len, Buffers[1], 2);
      Row.Name.assign(Buffers[1] + 2, Len);
      ISC_TIMESTAMP T;
      std::memcpy(&T, Buffers[2], sizeof(T));
      Row.Created = TimestampDays(T);
      // NUMERIC(10,2) arrives as a 64-bit integer scaled by 100: 12.34 is fetched as 1234.
      std::int64_t Amount;
      std::memcpy(&Amount, Buffers[3], 8);
      Row.Amount = static_cast<double>(Amount) / 100.0;
      std::memcpy(&Row.Ratio, Buffers[4], 8);
      benchmark::DoNotOptimize(Row);
      ++Rows;
    }
    // Closes the cursor but keeps the prepared statement; the next execute needs the cursor
    // closed.
    isc_dsql_free_statement(Status, &Stmt, DSQL_close);
  }
  Record(State, Rows);
  isc_dsql_free_statement(Status, &Stmt, DSQL_drop);
  isc_commit_transaction(Status, &Tr);
  isc_detach_database(Status, &Db);
}

void BM_B_ResultSet(benchmark::State& State) {
  TServer S;
  tmx::RegisterFirebirdDriver();
  const std::string Url = "zdbc:firebird://" + S.Host + ":" + S.Port + "/" + S.Database +
                          "?username=" + S.User + ";password=" + S.Password + ";codepage=UTF8";
  tmx::Ref<tmx::IZConnection> Connection =
      tmx::DriverManager()->GetConnection(tmx::ZConvertUTF8ToString(Url, tmx::zCP_UTF8));
  Connection->Open();
  tmx::Ref<tmx::IZPreparedStatement> Statement =
      Connection->PrepareStatement(tmx::ZConvertUTF8ToString(Query, tmx::zCP_UTF8));
  // Connecting and preparing are done before State is handed over, so they stay untimed as in the
  // raw loop.
  ReadRowsThroughDriver(State, Statement);
  Statement->Close();
  Connection->Close();
}

// Real time is used because the client also waits for the server, which its own CPU time would
// leave out. main looks the results up by the prefixes BM_A_ and BM_B_, so renaming these
// functions means changing it too.
BENCHMARK(BM_A_RawClientLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_B_ResultSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (Env("TMX_FB_HOST").empty()) {
    std::fprintf(stderr,
                 "start the services first: scripts/services start && eval \"$(scripts/services env)\"\n");
    return 1;
  }
  // Runs before the benchmarks so that filling the table is not measured.
  EnsureTable(TServer());
  RunBenchmarks(argc, argv);
  const double A = Rate("BM_A_"), B = Rate("BM_B_");
  std::printf("\nrows/s: (a) raw %.0f  (b) result set %.0f\n", A, B);
  if (A > 0) std::printf("ratio b/a = %.2f  (goal: at least 1.00)\n", B / A);
  benchmark::Shutdown();
  return 0;
}
