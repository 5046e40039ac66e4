// The text-protocol statements and result sets against the real server:
// parameter literals, several results, re-execution, cursor moves, value
// conversions, streamed results and errors.
#include <gtest/gtest.h>

#include "src/dbc/ZDbcIntegerConversion.h"
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "drivers/mysql/ZDbcMySqlResolver.h"
#include "drivers/mysql/ZDbcMySqlResultSet.h"
#include "drivers/mysql/ZDbcMySqlStatement.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class MySqlStatementTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    Connection = Connect();
  }
  Ref<IZResultSet> Query(const std::string& SQL) {
    Statement = Connection->CreateStatement();
    return Statement->ExecuteQuery(U16(SQL));
  }
  Ref<IZPreparedStatement> Prepare(const std::string& SQL, const std::string& Props = std::string()) {
    TStringList Info;
    if (!Props.empty()) Info.Add(Props);
    return Connection->PrepareStatementWithParams(U16(SQL), &Info);
  }

  Ref<IZConnection> Connection;
  Ref<IZStatement> Statement;
};

TEST_F(MySqlStatementTest, ExecuteUpdateOfASelectCountsItsRowsAndLeavesNothingPending) {
  Ref<IZStatement> S = Connection->CreateStatement();
  EXPECT_EQ(S->ExecuteUpdate(UnicodeString(u"SELECT 1 UNION SELECT 2")), 2);
  Ref<IZResultSet> RS = Query("SELECT 7");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 7);
}

TEST_F(MySqlStatementTest, SeveralResultsOfOneCall) {
  Ref<IZConnection> Multi = Connect("CLIENT_MULTI_STATEMENTS=TRUE");
  Exec(Multi, "CREATE TEMPORARY TABLE st_multi (id INT)");
  Ref<IZStatement> S = Multi->CreateStatement();
  // The UPDATE gives no rows: ExecuteQuery goes on to the SELECT.
  Ref<IZResultSet> RS =
      S->ExecuteQuery(UnicodeString(u"INSERT INTO st_multi VALUES (1),(2); SELECT id FROM st_multi"));
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 1);
  RS->Close();
  // Execute walks SELECT, UPDATE, SELECT.
  ASSERT_TRUE(
      S->Execute(UnicodeString(u"SELECT 'a'; UPDATE st_multi SET id=id+10; SELECT SUM(id) FROM st_multi")));
  Ref<IZResultSet> First = S->GetResultSet();
  ASSERT_TRUE(First->Next());
  EXPECT_EQ(U8(First->GetString(1)), "a");
  EXPECT_FALSE(S->GetMoreResults());
  EXPECT_EQ(S->GetUpdateCount(), 2);
  EXPECT_TRUE(S->GetMoreResults());
  Ref<IZResultSet> Last = S->GetResultSet();
  ASSERT_TRUE(Last->Next());
  EXPECT_EQ(Last->GetInt(1), 23);
  EXPECT_FALSE(S->GetMoreResults());
  S->Close();
}

// The error of a later statement of a text is raised, not drained and lost:
// by ExecuteUpdate at once, by the next execution when the caller left the
// results unread.
TEST_F(MySqlStatementTest, ErrorsOfLaterStatementsAreRaised) {
  Ref<IZConnection> Multi = Connect("CLIENT_MULTI_STATEMENTS=TRUE");
  Exec(Multi, "CREATE TEMPORARY TABLE st_errs (id INT)");
  Ref<IZStatement> S = Multi->CreateStatement();
  EXPECT_THROW(S->ExecuteUpdate(u"INSERT INTO st_errs VALUES (1); INSERT INTO st_nosuch VALUES (2)"),
               EZSQLException);
  EXPECT_TRUE(S->Execute(u"SELECT 1; INSERT INTO st_nosuch VALUES (2)"));
  // The pending error is raised before the next text runs: (3) is refused.
  EXPECT_THROW(S->ExecuteUpdate(u"INSERT INTO st_errs VALUES (3)"), EZSQLException);
  EXPECT_EQ(S->ExecuteUpdate(u"INSERT INTO st_errs VALUES (4)"), 1);
  Ref<IZResultSet> RS = S->ExecuteQuery(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM st_errs");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(U8(RS->GetString(1)), "1,4");
  RS->Close();
  S->Close();
}

TEST_F(MySqlStatementTest, ExecuteQueryOfAnUpdateRaises) {
  Exec(Connection, "CREATE TEMPORARY TABLE st_upd (id INT)");
  Ref<IZStatement> S = Connection->CreateStatement();
  try {
    S->ExecuteQuery(UnicodeString(u"UPDATE st_upd SET id=1"));
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Can not open a Resultset");
  }
}

TEST_F(MySqlStatementTest, ServerErrorsRaiseWithCode) {
  Ref<IZStatement> S = Connection->CreateStatement();
  try {
    S->ExecuteUpdate(UnicodeString(u"SELEKT 1"));
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 1064);
    EXPECT_EQ(std::string(E.what()).rfind("SQL Error: You have an error in your SQL syntax", 0), 0u);
  }
  // The connection stays usable.
  Ref<IZResultSet> RS = Query("SELECT 1");
  EXPECT_TRUE(RS->Next());
}

TEST_F(MySqlStatementTest, ParametersOfEveryKindRoundTrip) {
  Exec(Connection,
       "CREATE TEMPORARY TABLE st_params (i BIGINT, u BIGINT UNSIGNED, d DOUBLE, s VARCHAR(50), b "
       "VARBINARY(10), "
       "dt DATE, ts DATETIME(3), t TIME, bo ENUM('Y','N'), n INT)");
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO st_params VALUES (?,?,?,?,?,?,?,?,?,?)");
  Insert->SetLong(1, -9223372036854775807LL);
  Insert->SetULong(2, 18446744073709551615ULL);
  Insert->SetDouble(3, 1.5e-7);
  Insert->SetString(4, UnicodeString(u"it's \"q\" \\ 😀"));
  Insert->SetBytes(5, TBytes{0x00, 0x27, 0x5C, 0xFF});
  Insert->SetDate(6, 45000);  // 2023-03-15
  Insert->SetTimestamp(7, 45000.5 + 0.123 / 86400);
  Insert->SetTime(8, 0.25);
  Insert->SetBoolean(9, true);
  Insert->SetNull(10, stInteger);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Ref<IZResultSet> RS = Query("SELECT i, u, d, s, b, dt, ts, t, bo, n FROM st_params");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetLong(1), -9223372036854775807LL);
  EXPECT_EQ(RS->GetULong(2), 18446744073709551615ULL);
  EXPECT_DOUBLE_EQ(RS->GetDouble(3), 1.5e-7);
  EXPECT_EQ(RS->GetString(4), UnicodeString(u"it's \"q\" \\ 😀"));
  EXPECT_EQ(RS->GetBytes(5), (TBytes{0x00, 0x27, 0x5C, 0xFF}));
  EXPECT_EQ(U8(RS->GetString(6)), "2023-03-15");
  EXPECT_EQ(U8(RS->GetString(7)), "2023-03-15 12:00:00.123");
  EXPECT_EQ(U8(RS->GetString(8)), "06:00:00");
  EXPECT_TRUE(RS->GetBoolean(9));
  EXPECT_TRUE(RS->IsNull(10));
}

TEST_F(MySqlStatementTest, MissingParameterAndDefaults) {
  Ref<IZPreparedStatement> Two = Prepare("SELECT ?, ?");
  Two->SetInt(1, 1);
  EXPECT_THROW(Two->ExecuteQueryPrepared(), EZSQLException);

  Exec(Connection, "CREATE TEMPORARY TABLE st_def (id INT, ts DATETIME)");
  for (const char* Defaults : {"defaults=true", "defaults=false"}) {
    Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO st_def VALUES (?, ?)", Defaults);
    Insert->SetInt(1, Defaults[9] == 't' ? 1 : 2);
    Insert->SetNull(2, stTimestamp);
    Insert->SetDefaultValue(2, UnicodeString(u"CURRENT_TIMESTAMP"));
    Insert->ExecuteUpdatePrepared();
  }
  Ref<IZResultSet> RS = Query("SELECT id, ts IS NULL FROM st_def ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_FALSE(RS->GetBoolean(2)) << "with defaults the default expression is sent";
  ASSERT_TRUE(RS->Next());
  EXPECT_TRUE(RS->GetBoolean(2)) << "without defaults NULL is sent";
}

TEST_F(MySqlStatementTest, ReExecutionHandsBackTheSameResultSetReset) {
  Ref<IZPreparedStatement> S = Prepare("SELECT ? + 1");
  S->SetInt(1, 1);
  Ref<IZResultSet> First = S->ExecuteQueryPrepared();
  ASSERT_TRUE(First->Next());
  EXPECT_EQ(First->GetInt(1), 2);
  S->SetInt(1, 10);
  Ref<IZResultSet> Second = S->ExecuteQueryPrepared();
  EXPECT_EQ(First.get(), Second.get());
  ASSERT_TRUE(Second->Next());
  EXPECT_EQ(Second->GetInt(1), 11);
}

TEST_F(MySqlStatementTest, StoredCursorMoves) {
  Ref<IZResultSet> Empty = Query("SELECT 1 FROM DUAL WHERE 1=0");
  EXPECT_FALSE(Empty->Next());
  Ref<IZResultSet> RS = Query("SELECT 1 UNION SELECT 2 UNION SELECT 3");
  const struct {
    int Move;
    bool Result;
    int Row;
  } Cases[] = {{-1, true, 3}, {-3, true, 1}, {-5, false, 0}, {4, false, 4}, {2, true, 2}, {7, true, 2}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Move);
    EXPECT_EQ(RS->MoveAbsolute(Case.Move), Case.Result);
    EXPECT_EQ(RS->GetRow(), Case.Row);
    if (Case.Result) {
      EXPECT_EQ(RS->GetInt(1), Case.Row);
    }
  }
}

TEST_F(MySqlStatementTest, RowLimitStopsTheCursor) {
  Ref<IZStatement> S = Connection->CreateStatement();
  S->SetMaxRows(2);
  Ref<IZResultSet> RS = S->ExecuteQuery(UnicodeString(u"SELECT 1 UNION SELECT 2 UNION SELECT 3"));
  EXPECT_TRUE(RS->Next());
  EXPECT_TRUE(RS->Next());
  EXPECT_FALSE(RS->Next());
}

TEST_F(MySqlStatementTest, DateAndTimeValues) {
  Exec(Connection, "SET SESSION sql_mode=''");
  Exec(Connection, "CREATE TEMPORARY TABLE st_dt (d DATE, dt DATETIME, t TIME)");
  Exec(Connection,
       "INSERT INTO st_dt VALUES ('0000-00-00', '2024-02-29 13:14:15', '00:00:00'), (NULL, NULL, "
       "'100:00:00'), "
       "(NULL, NULL, '-01:30:00'), (NULL, NULL, '838:59:59')");
  Ref<IZResultSet> RS = Query("SELECT d, dt, t FROM st_dt");
  ASSERT_TRUE(RS->Next());
  EXPECT_FALSE(RS->IsNull(1)) << "the zero date is a value";
  EXPECT_THROW(RS->GetDate(1), EZValueNotHeld) << "no date-time holds the zero date";
  EXPECT_THROW(RS->GetTimestamp(1), EZValueNotHeld);
  EXPECT_EQ(RS->GetTime(3), 0);
  EXPECT_FALSE(RS->WasNull()) << "a zero time is a value";
  const TDateTime Stamp = RS->GetTimestamp(2);
  EXPECT_EQ(RS->GetDate(2), std::trunc(Stamp));
  EXPECT_NEAR(RS->GetTime(2), (13 * 3600 + 14 * 60 + 15) / 86400.0, 1e-9);
  const double Hours[] = {100, -1.5, 838 + 59 / 60.0 + 59 / 3600.0};
  for (double H : Hours) {
    ASSERT_TRUE(RS->Next());
    EXPECT_NEAR(RS->GetTime(3), H / 24.0, 1e-9) << H;
    EXPECT_NEAR(RS->GetTimestamp(3), H / 24.0, 1e-9) << H;
  }
}

// A TIME reads as its whole milliseconds divided once by a day's (the
// double a program's EncodeTime gives a time of day, and the binary
// protocol's read), on both protocols: a sum of the parts' fractions missed
// it by a bit, and the dataset then took the same time set back into its
// field for a change. Generated times (seeded), durations past a day and
// below zero among them, over columns with three and six places.
TEST_F(MySqlStatementTest, TimesReadAsTheirWholeMillisecondsOnBothProtocols) {
  const unsigned Seed = 20261216;
  SCOPED_TRACE("seed " + std::to_string(Seed));
  std::mt19937 Random(Seed);
  std::vector<long long> Millis = {0, 1, 999, 58666875, 29297875, 86399999, 86400000, -1, -58666875,
                                   3020399999LL, -3020399999LL};
  for (int I = 0; I < 300; ++I) Millis.push_back(static_cast<long long>(Random() % 86400000U));
  for (int I = 0; I < 100; ++I)
    Millis.push_back((Random() % 2 == 0 ? 1 : -1) * static_cast<long long>(Random() % 3020400000ULL));
  Exec(Connection, "CREATE TEMPORARY TABLE st_ms (id INT, t3 TIME(3), t6 TIME(6))");
  std::string Rows;
  for (std::size_t I = 0; I < Millis.size(); ++I) {
    const long long A = std::llabs(Millis[I]);
    char Text[48];
    std::snprintf(Text, sizeof Text, "'%s%lld:%02lld:%02lld.%03lld'", Millis[I] < 0 ? "-" : "", A / 3600000,
                  A / 60000 % 60, A / 1000 % 60, A % 1000);
    Rows += std::string(Rows.empty() ? "" : ", ") + "(" + std::to_string(I) + ", " + Text + ", " + Text + ")";
  }
  Exec(Connection, "INSERT INTO st_ms VALUES " + Rows);
  const char* SQL = "SELECT id, t3, t6 FROM st_ms ORDER BY id";
  for (const bool Binary : {false, true}) {
    SCOPED_TRACE(Binary ? "binary protocol" : "text protocol");
    Ref<IZResultSet> RS = Binary ? Prepare(SQL, "preferprepared=true")->ExecuteQueryPrepared() : Query(SQL);
    std::size_t Read = 0;
    for (; RS->Next(); ++Read) {
      const long long Ms = Millis.at(static_cast<std::size_t>(RS->GetInt(1)));
      const double Expected = static_cast<double>(Ms) / 86400000.0;
      for (const int Column : {2, 3}) {
        const double Time = RS->GetTime(Column);
        EXPECT_EQ(Time, Expected) << Ms << " ms read as " << std::hexfloat << Time << ", not " << Expected;
      }
    }
    EXPECT_EQ(Read, Millis.size());
  }
}

// The day that TDateTime counts from is a date like any other: it reads as
// 0, not as NULL.
TEST_F(MySqlStatementTest, TheFirstDayOfTheCalendarIsAValue) {
  Ref<IZResultSet> RS = Query("SELECT CAST('1899-12-30' AS DATE), CAST('1899-12-30 00:00:00' AS DATETIME)");
  ASSERT_TRUE(RS->Next());
  for (int Column : {1, 2}) {
    EXPECT_EQ(RS->GetDate(Column), 0);
    EXPECT_FALSE(RS->WasNull()) << Column;
    EXPECT_EQ(RS->GetTimestamp(Column), 0);
    EXPECT_FALSE(RS->WasNull()) << Column;
  }
}

TEST_F(MySqlStatementTest, BitAndBooleanTexts) {
  Exec(Connection, "CREATE TEMPORARY TABLE st_bits (b1 BIT(1), b16 BIT(16), c VARCHAR(5))");
  Exec(Connection,
       "INSERT INTO st_bits VALUES (1, b'0000000100000000', 'T'), (0, 0, 'on'), (0, 0, '2'), (0, 0, 'N'), "
       "(0, 0, '0'), (0, 0, 'x')");
  Ref<IZResultSet> RS = Query("SELECT b1, b16, c FROM st_bits");
  ASSERT_TRUE(RS->Next());
  EXPECT_TRUE(RS->GetBoolean(1));
  EXPECT_EQ(RS->GetInt(1), 1);
  EXPECT_EQ(RS->GetInt(2), 256);
  const bool Expected[] = {true, true, true, false, false, false};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      ASSERT_TRUE(RS->Next());
    }
    EXPECT_EQ(RS->GetBoolean(3), Expected[i]) << U8(RS->GetString(3));
  }
}

TEST_F(MySqlStatementTest, LobsAsBlobsAndClobs) {
  Ref<IZResultSet> RS = Query("SELECT CAST('tëxt' AS CHAR), CAST(x'00FF' AS BINARY(2))");
  ASSERT_TRUE(RS->Next());
  Ref<IZBlob> Text = RS->GetBlob(1);
  ASSERT_TRUE(Text);
  EXPECT_TRUE(Text->IsClob());
  EXPECT_EQ(Text->GetUnicodeString(), UnicodeString(u"tëxt"));
  Ref<IZBlob> Bytes = RS->GetBlob(2);
  EXPECT_FALSE(Bytes->IsClob());
  EXPECT_EQ(Bytes->GetBytes(), (TBytes{0x00, 0xFF}));
}

TEST_F(MySqlStatementTest, StreamedResultsAreForwardOnlyAndFreeTheConnectionWhenClosed) {
  Ref<IZPreparedStatement> S = Prepare("SELECT seq FROM seq_1_to_1000", "useresult=true");
  S->SetResultSetType(rtForwardOnly);
  Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
  EXPECT_NE(dynamic_cast<TZMySQL_ReadAhead_ResultSet*>(RS.get()), nullptr);
  ASSERT_TRUE(RS->Next());
  EXPECT_THROW(RS->BeforeFirst(), EZSQLException);
  RS->Close();
  Ref<IZResultSet> Next = Query("SELECT 5");
  ASSERT_TRUE(Next->Next());
  EXPECT_EQ(Next->GetInt(1), 5);
  // A scroll-insensitive request gets every row at once in a row cache.
  Ref<IZPreparedStatement> Scroll = Prepare("SELECT seq FROM seq_1_to_10", "useresult=true");
  Scroll->SetResultSetType(rtScrollInsensitive);
  Ref<IZResultSet> Cached = Scroll->ExecuteQueryPrepared();
  EXPECT_NE(dynamic_cast<TZCachedResultSet*>(Cached.get()), nullptr);
  ASSERT_TRUE(Cached->Last());
  EXPECT_EQ(Cached->GetInt(1), 10);
}

// A stream tells its last row by reading the next one ahead; the row on
// show keeps its values (NULLs too) while the next one is read.
TEST_F(MySqlStatementTest, AStreamedResultTellsItsLastRow) {
  Ref<IZPreparedStatement> S =
      Prepare("SELECT seq, IF(seq = 2, NULL, CONCAT('row ', seq)) FROM seq_1_to_3", "useresult=true");
  S->SetResultSetType(rtForwardOnly);
  Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
  for (int Row = 1; Row <= 3; ++Row) {
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->IsLast(), Row == 3) << "row " << Row;
    EXPECT_EQ(RS->IsLast(), Row == 3) << "asked again on row " << Row;
    EXPECT_EQ(RS->GetRow(), Row);
    EXPECT_EQ(RS->GetInt(1), Row);
    std::size_t Len = 0;
    const char* Text = RS->GetPAnsiChar(2, Len);
    if (Row == 2) {
      EXPECT_TRUE(RS->WasNull());
    } else {
      ASSERT_NE(Text, nullptr);
      EXPECT_EQ(std::string(Text, Len), "row " + std::to_string(Row));
      EXPECT_EQ(Text[Len], '\0');
    }
  }
  EXPECT_FALSE(RS->Next());
  RS->Close();
  // The connection is free again.
  Ref<IZResultSet> After = Query("SELECT 7");
  ASSERT_TRUE(After->Next());
  EXPECT_EQ(After->GetInt(1), 7);
}

// A result closed after its last row was read ahead leaves the connection
// free as well.
TEST_F(MySqlStatementTest, AStreamedResultClosedAfterReadingAheadFreesTheConnection) {
  Ref<IZPreparedStatement> S = Prepare("SELECT seq FROM seq_1_to_100", "useresult=true");
  S->SetResultSetType(rtForwardOnly);
  Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_FALSE(RS->IsLast());
  RS->Close();
  Ref<IZResultSet> After = Query("SELECT 8");
  ASSERT_TRUE(After->Next());
  EXPECT_EQ(After->GetInt(1), 8);
}

// Also when the failing fetch is the read ahead that tells the last row:
// the move after it raises.
TEST_F(MySqlStatementTest, AFetchErrorInAStreamedResultRaises) {
  for (const bool Streamed : {true, false})
    for (const bool AskForTheLastRow : {false, true}) {
      SCOPED_TRACE(AskForTheLastRow ? "telling the last row" : "moving on");
      SCOPED_TRACE(Streamed ? "streamed" : "read ahead");
      Ref<IZConnection> Victim = Connect(Streamed ? "useresult=true" : "");
      // Asked first: a call on the connection waits for rows read ahead.
      const auto ThreadId =
          dynamic_cast<IZMySQLConnection*>(Victim.get())
              ->GetPlainDriver()
              ->GetThreadId(dynamic_cast<IZMySQLConnection*>(Victim.get())->GetConnectionHandle());
      Ref<IZStatement> S = Victim->CreateStatement();
      S->SetResultSetType(rtForwardOnly);
      Ref<IZResultSet> Big =
          S->ExecuteQuery(UnicodeString(u"SELECT seq, REPEAT('x', 200) FROM seq_1_to_2000000"));
      ASSERT_TRUE(Big->Next());
      Exec(Connection, "KILL CONNECTION " + std::to_string(ThreadId));
      bool Raised = false;
      try {
        for (;;) {
          if (AskForTheLastRow) Big->IsLast();
          if (!Big->Next()) break;
        }
      } catch (const EZSQLException&) {
        Raised = true;
      }
      EXPECT_TRUE(Raised) << "a lost connection must not read as the end of the rows";
    }
}

// A forward-only read-only request reads its rows while they arrive: the
// rows come in blocks of 1,024, taken on the program's thread for the first
// block and on a reader thread after it. Every row keeps its values (NULLs,
// empty texts, values longer than a block's chunk, the ending zero), the
// last row is told, and the connection is free after the last row.
TEST_F(MySqlStatementTest, AForwardOnlyReadTakesEveryRowWhileTheRowsArrive) {
  for (const int Count : {0, 1, 1024, 1025, 5000}) {
    SCOPED_TRACE(std::to_string(Count) + " rows");
    Ref<IZPreparedStatement> S = Prepare(
        "SELECT seq, IF(seq % 7 = 0, NULL, CONCAT('row ', seq)), IF(seq % 5 = 0, '', "
        "IF(seq % 1000 = 3, REPEAT('y', 70000), 'x')) FROM seq_0_to_5000 WHERE seq < " +
        std::to_string(Count));
    S->SetResultSetType(rtForwardOnly);
    Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
    EXPECT_NE(dynamic_cast<TZMySQL_ReadAhead_ResultSet*>(RS.get()), nullptr);
    int Row = 0;
    for (; RS->Next(); ++Row) {
      ASSERT_EQ(RS->GetInt(1), Row);
      std::size_t Len = 0;
      const char* Text = RS->GetPAnsiChar(2, Len);
      if (Row % 7 == 0) {
        ASSERT_TRUE(RS->WasNull()) << "row " << Row;
      } else {
        ASSERT_NE(Text, nullptr);
        ASSERT_EQ(std::string(Text, Len), "row " + std::to_string(Row));
        ASSERT_EQ(Text[Len], '\0');
      }
      const std::string Third = U8(RS->GetString(3));
      ASSERT_FALSE(RS->WasNull());
      ASSERT_EQ(Third, Row % 5 == 0      ? std::string()
                       : Row % 1000 == 3 ? std::string(70000, 'y')
                                         : "x")
          << "row " << Row;
      if (Row == Count - 1 || Row == 0) {
        ASSERT_EQ(RS->IsLast(), Row == Count - 1) << "row " << Row;
      }
    }
    EXPECT_EQ(Row, Count);
    Ref<IZResultSet> After = Query("SELECT 7");
    ASSERT_TRUE(After->Next());
    EXPECT_EQ(After->GetInt(1), 7);
  }
}

// Other statements may run on the connection while a forward-only read is
// still arriving: they wait until its rows were taken, and the read goes on
// with every row. So may a new execution of the same statement, or closing
// the read halfway, or dropping it unclosed. Streamed too: the rows a
// streamed read holds are bounded until a statement wants the connection.
TEST_F(MySqlStatementTest, StatementsRunWhileAForwardOnlyReadArrives) {
  for (const char* Properties : {"", "useresult=true"}) {
    SCOPED_TRACE(Properties);
    Exec(Connection, "DROP TEMPORARY TABLE IF EXISTS st_meanwhile");
    Exec(Connection, "CREATE TEMPORARY TABLE st_meanwhile (id INT)");
    const std::string Rows = "SELECT seq, CONCAT('row ', seq) FROM seq_1_to_20000";
    Ref<IZPreparedStatement> S = Prepare(Rows, Properties);
    S->SetResultSetType(rtForwardOnly);
    Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
    int Row = 0;
    auto ReadRows = [&](int Until) {
      while (Row < Until && RS->Next()) {
        ++Row;
        ASSERT_EQ(RS->GetInt(1), Row);
        ASSERT_EQ(U8(RS->GetString(2)), "row " + std::to_string(Row));
      }
    };
    ReadRows(10);
    Ref<IZResultSet> Count = Query("SELECT COUNT(*) FROM seq_1_to_300");
    ASSERT_TRUE(Count->Next());
    EXPECT_EQ(Count->GetInt(1), 300);
    ReadRows(3000);
    Exec(Connection, "INSERT INTO st_meanwhile VALUES (1), (2)");
    Ref<IZPreparedStatement> Prepared = Prepare("SELECT SUM(id) FROM st_meanwhile", "preferprepared=true");
    Ref<IZResultSet> Sum = Prepared->ExecuteQueryPrepared();
    ASSERT_TRUE(Sum->Next());
    EXPECT_EQ(Sum->GetInt(1), 3);
    ReadRows(20000);
    EXPECT_EQ(Row, 20000);
    EXPECT_FALSE(RS->Next());

    // Run again halfway through: the same result set, from its first row.
    Ref<IZResultSet> Again = S->ExecuteQueryPrepared();
    for (int I = 1; I <= 5; ++I) {
      ASSERT_TRUE(Again->Next());
      ASSERT_EQ(Again->GetInt(1), I);
    }
    Ref<IZResultSet> Third = S->ExecuteQueryPrepared();
    ASSERT_TRUE(Third->Next());
    EXPECT_EQ(Third->GetInt(1), 1);
    Third->Close();
    // Dropped unclosed after its first block.
    {
      Ref<IZPreparedStatement> Dropped = Prepare(Rows, Properties);
      Dropped->SetResultSetType(rtForwardOnly);
      Ref<IZResultSet> Unclosed = Dropped->ExecuteQueryPrepared();
      for (int I = 0; I < 2000; ++I) ASSERT_TRUE(Unclosed->Next());
    }
    Ref<IZResultSet> After = Query("SELECT 9");
    ASSERT_TRUE(After->Next());
    EXPECT_EQ(After->GetInt(1), 9);
  }
}

// A scrollable read keeps every row it takes: any row is reached, taking the
// blocks up to it (all of them for the last row or one counted from the
// end), across block edges and with other statements in between.
TEST_F(MySqlStatementTest, AScrollableReadReachesEveryRowWhileTheRowsArrive) {
  Ref<IZResultSet> RS = Query("SELECT seq, CONCAT('row ', seq) FROM seq_1_to_5000");
  EXPECT_NE(dynamic_cast<TZMySQL_ReadAhead_ResultSet*>(RS.get()), nullptr);
  const struct {
    int Move;
    bool Result;
    int Row;
  } Cases[] = {{3000, true, 3000}, {2, true, 2},      {1025, true, 1025},  {1024, true, 1024},
               {-1, true, 5000},   {-5000, true, 1},  {5001, false, 5001}, {5003, false, 5001},
               {-5001, false, 0},  {4097, true, 4097}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Move);
    EXPECT_EQ(RS->MoveAbsolute(Case.Move), Case.Result);
    EXPECT_EQ(RS->GetRow(), Case.Row);
    if (Case.Result) {
      EXPECT_EQ(RS->GetInt(1), Case.Row);
      EXPECT_EQ(U8(RS->GetString(2)), "row " + std::to_string(Case.Row));
    }
    Ref<IZResultSet> Other = Query("SELECT 4");
    ASSERT_TRUE(Other->Next());
  }
  RS = Query("SELECT seq, CONCAT('row ', seq) FROM seq_1_to_5000");
  ASSERT_TRUE(RS->MoveAbsolute(10));
  Ref<IZResultSet> Other = Query("SELECT 4");
  ASSERT_TRUE(Other->Next());
  EXPECT_TRUE(RS->Last());
  EXPECT_TRUE(RS->IsLast());
  EXPECT_EQ(RS->GetInt(1), 5000);
  RS->BeforeFirst();
  int Row = 0;
  while (RS->Next()) {
    ++Row;
    ASSERT_EQ(RS->GetInt(1), Row);
    ASSERT_EQ(RS->IsLast(), Row == 5000);
  }
  EXPECT_EQ(Row, 5000);
  EXPECT_TRUE(RS->IsAfterLast());
}

// A server error in the middle of the rows ends them with that error, also
// when another statement took the connection in between (the error is the
// read's, kept until the program reaches it), forward only or scrollable.
TEST_F(MySqlStatementTest, AnErrorAmidAReadRaisesWhereTheRowsEnd) {
  for (const TZResultSetType Type : {rtForwardOnly, rtScrollInsensitive})
    for (const bool StatementInBetween : {false, true}) {
      SCOPED_TRACE(StatementInBetween ? "a statement in between" : "reading on");
      SCOPED_TRACE(Type == rtForwardOnly ? "forward only" : "scrollable");
      Ref<IZPreparedStatement> S =
          Prepare("SELECT seq, (SELECT 1 UNION SELECT 2 FROM DUAL WHERE seq = 4000) FROM seq_1_to_6000");
      S->SetResultSetType(Type);
      Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
      ASSERT_TRUE(RS->Next());
      if (StatementInBetween) {
        Ref<IZResultSet> Other = Query("SELECT 4");
        ASSERT_TRUE(Other->Next());
        EXPECT_EQ(Other->GetInt(1), 4);
      }
      int Rows = 1;
      std::string Error;
      try {
        while (RS->Next()) ++Rows;
      } catch (const EZSQLException& E) {
        Error = E.what();
      }
      EXPECT_LT(Rows, 4000);
      EXPECT_NE(Error.find("more than 1 row"), std::string::npos) << Error;
    }
}

TEST_F(MySqlStatementTest, UpdatableRequestGetsARowCacheWithAResolver) {
  Ref<IZPreparedStatement> Plain = Prepare("SELECT 1 AS a");
  Ref<IZResultSet> Native = Plain->ExecuteQueryPrepared();
  EXPECT_NE(dynamic_cast<TZMySQL_ReadAhead_ResultSet*>(Native.get()), nullptr);
  Ref<IZPreparedStatement> Editable = Prepare("SELECT 1 AS a");
  Editable->SetResultSetConcurrency(rcUpdatable);
  Ref<IZResultSet> Cached = Editable->ExecuteQueryPrepared();
  auto* Cache = dynamic_cast<TZCachedResultSet*>(Cached.get());
  ASSERT_NE(Cache, nullptr);
  EXPECT_NE(dynamic_cast<TZMySQLCachedResolver*>(Cache->GetResolver().get()), nullptr);
  EXPECT_EQ(Cached->GetConcurrency(), rcUpdatable);
}

// Table facts come from the catalog once, and only for the questions that
// need them.
TEST_F(MySqlStatementTest, ColumnFactsLoadFromTheCatalogOnceOnDemand) {
  Exec(Connection, "CREATE TABLE IF NOT EXISTS st_facts_" + std::to_string(getpid()) +
                       " (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(10) DEFAULT 'x')");
  Ref<TRecordingListener> Listener = MakeRef<TRecordingListener>();
  DriverManager()->AddLoggingListener(Listener);
  Ref<IZResultSet> RS = Query("SELECT id, name FROM st_facts_" + std::to_string(getpid()));
  Ref<IZResultSetMetadata> Metadata = RS->GetMetaData();
  const std::size_t AfterQuery = Listener->Lines.size();
  EXPECT_EQ(U8(Metadata->GetSchemaName(1)), "");
  EXPECT_TRUE(Metadata->IsAutoIncrement(1));
  EXPECT_EQ(U8(Metadata->GetTableName(2)), "st_facts_" + std::to_string(getpid()));
  EXPECT_EQ(Listener->Lines.size(), AfterQuery) << "answered from the field descriptions";
  EXPECT_TRUE(Metadata->IsWritable(2));
  const std::size_t AfterLoad = Listener->Lines.size();
  EXPECT_GT(AfterLoad, AfterQuery) << "the catalog was asked";
  EXPECT_TRUE(Metadata->IsWritable(1));
  EXPECT_EQ(U8(Metadata->GetDefaultValue(2)), "'x'");
  EXPECT_EQ(Listener->Lines.size(), AfterLoad) << "loaded once";
  DriverManager()->RemoveLoggingListener(Listener);
  Exec(Connection, "DROP TABLE st_facts_" + std::to_string(getpid()));
}

// MySQL has no value for NaN or the infinities: refused before the server
// sees a bare word.
TEST_F(MySqlStatementTest, NonFiniteDoublesAreRefusedOnTheTextRoad) {
  Ref<IZPreparedStatement> Statement = Prepare("SELECT ?");
  for (double Value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    Statement->SetDouble(1, Value);
    EXPECT_THROW(Statement->ExecuteQueryPrepared(), EZSQLException) << Value;
  }
}

// DECIMAL columns wider than a double are big decimals, read with every digit.
TEST_F(MySqlStatementTest, WideDecimalsKeepTheirDigits) {
  for (const char* Props : {"", "preferprepared=true"}) {
    SCOPED_TRACE(*Props ? Props : "text");
    Ref<IZPreparedStatement> Statement =
        Prepare("SELECT CAST('1234567890123456.789' AS DECIMAL(20,3)), CAST(1.5 AS DECIMAL(10,2))", Props);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stBigDecimal);
    EXPECT_EQ(RS->GetMetaData()->GetColumnType(2), stDouble);
    EXPECT_EQ(U8(RS->GetString(1)), "1234567890123456.789");
    EXPECT_EQ(RS->GetBigDecimal(1), 1234567890123456.789L);
    RS->Close();
  }
}

}  // namespace
}  // namespace tmx::test
