// PostgreSQL statements against the private server: server preparation and
// emulation, the 42P18 fallback, placeholders after literals with
// backslashes, the release of server-prepared statements, and the classic
// PREPARE/EXECUTE kind of servers before version 8 (by the SQL it sends,
// which this server still runs).
#include "drivers/postgresql/ZDbcPostgreSqlStatement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/classes/DateUtils.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class PostgreSqlStatementTest : public PostgreSqlTest {
 protected:
  static TZPostgreSQLPreparedStatement* PG(const Ref<IZPreparedStatement>& Statement) {
    return dynamic_cast<TZPostgreSQLPreparedStatement*>(Statement.get());
  }
  // The number of statements this session holds prepared on the server (the
  // question itself, prepared too, not counted).
  static std::string ServerPlans(const Ref<IZConnection>& Connection) {
    return Scalar(
        Connection,
        "select count(*) from pg_prepared_statements where statement not like '%pg_prepared_statements%'");
  }
};

TEST_F(PostgreSqlStatementTest, PreparesOnTheServerOrEmulates) {
  for (const char* Properties : {"", "EMULATE_PREPARES=TRUE"}) {
    const bool Emulated = *Properties != 0;
    Ref<IZConnection> Connection = Connect(Properties);
    Ref<IZPreparedStatement> Statement =
        Connection->PrepareStatement(u"select n from generate_series(1, 9) n where n = ?");
    Statement->SetInt(1, 5);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 5);
    EXPECT_FALSE(RS->Next());
    RS->Close();
    EXPECT_EQ(PG(Statement)->IsEmulated(), Emulated) << Properties;
    EXPECT_EQ(PG(Statement)->PreparedSQL(), "select n from generate_series(1, 9) n where n = $1");
    EXPECT_EQ(ServerPlans(Connection), Emulated ? "0" : "1") << Properties;
    if (Emulated) {
      EXPECT_EQ(PG(Statement)->PrepareAnsiSQLQuery(), "select n from generate_series(1, 9) n where n = 5");
    }
    Statement->Close();
    EXPECT_EQ(ServerPlans(Connection), "0") << Properties;  // released at once in auto-commit mode
  }
}

TEST_F(PostgreSqlStatementTest, AnOpenResultSetIsReusedWithTheNewRows) {
  for (const char* Properties : {"", "EMULATE_PREPARES=TRUE"}) {
    Ref<IZConnection> Connection = Connect(Properties);
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"select generate_series(1, ?)");
    Statement->SetInt(1, 2);
    Ref<IZResultSet> First = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(First->Next());
    Statement->SetInt(1, 3);
    Ref<IZResultSet> Second = Statement->ExecuteQueryPrepared();
    EXPECT_EQ(First.get(), Second.get()) << Properties;
    int Rows = 0;
    while (Second->Next()) ++Rows;
    EXPECT_EQ(Rows, 3) << Properties;
    Second->Close();
    Statement->Close();
  }
}

TEST_F(PostgreSqlStatementTest, IndeterminateParameterTypeFallsBackToLiterals) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"select ? is null");
  Statement->SetNull(1, stString);
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_TRUE(RS->GetBoolean(1));
  RS->Close();
  EXPECT_TRUE(PG(Statement)->IsEmulated());
  EXPECT_EQ(ServerPlans(Connection), "0");
}

TEST_F(PostgreSqlStatementTest, PlaceholderAfterALiteralEndingInABackslash) {
  for (const char* Properties : {"", "EMULATE_PREPARES=TRUE"}) {
    Ref<IZConnection> Connection = Connect(Properties);
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"select 'C:\\', ?");
    Statement->SetInt(1, 5);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next()) << Properties;
    EXPECT_EQ(U8(RS->GetString(1)), "C:\\") << Properties;
    EXPECT_EQ(RS->GetInt(2), 5) << Properties;
    RS->Close();
  }
  // With the setting off the server reads backslash escapes, and so does the split.
  Ref<IZConnection> Connection = Connect("standard_conforming_strings=off");
  Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"select 'C:\\\\', 'it\\'s ?', ?");
  Statement->SetInt(1, 7);
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(U8(RS->GetString(1)), "C:\\");
  EXPECT_EQ(U8(RS->GetString(2)), "it's ?");
  EXPECT_EQ(RS->GetInt(3), 7);
  RS->Close();
}

TEST_F(PostgreSqlStatementTest, OnlyTheFiveStatementKindsArePreparedOnTheServer) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZPreparedStatement> With =
      Connection->PrepareStatement(u"with a as (select ?::int as v) select v from a");
  With->SetInt(1, 3);
  Ref<IZResultSet> RS = With->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 3);
  RS->Close();
  EXPECT_TRUE(PG(With)->IsEmulated());
  EXPECT_EQ(ServerPlans(Connection), "0");
}

TEST_F(PostgreSqlStatementTest, PlansAreReleasedAfterTheTransactionEndsInManualMode) {
  Ref<IZConnection> Connection = Connect();
  Connection->SetAutoCommit(false);
  Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"select ?::int");
  Statement->SetInt(1, 1);
  Statement->ExecuteQueryPrepared()->Close();
  Statement->Close();
  EXPECT_EQ(ServerPlans(Connection), "1");  // waiting in the trash bin
  Connection->Commit();
  EXPECT_EQ(ServerPlans(Connection), "0");
  Connection->SetAutoCommit(true);
}

TEST_F(PostgreSqlStatementTest, ClassicKindForServersBeforeVersion8) {
  Ref<IZConnection> Connection = Connect();
  auto* PGConnection = dynamic_cast<TZPostgreSQLConnection*>(Connection.get());
  PGConnection->SetServerVersion(7, 4, 0);
  Ref<IZPreparedStatement> Statement =
      Connection->PrepareStatement(u"select n from generate_series(1, 9) n where n = ? and ? < now()");
  auto* Classic = dynamic_cast<TZPostgreSQLClassicPreparedStatement*>(Statement.get());
  ASSERT_NE(Classic, nullptr);
  Statement->SetInt(1, 4);
  Statement->SetDate(2, 36526.0);  // 2000-01-01
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 4);
  RS->Close();
  const std::string Plan = Classic->PlanName();
  EXPECT_EQ(Classic->PreparedSQL(),
            "PREPARE \"" + Plan + "\" AS select n from generate_series(1, 9) n where n = $1 and $2 < now()");
  // Numbers quoted, dates without a type suffix.
  EXPECT_EQ(Classic->ExecSQL(), "EXECUTE \"" + Plan + "\"('4','2000-01-01');");
  Statement->Close();
  EXPECT_EQ(ServerPlans(Connection), "0");
}

TEST_F(PostgreSqlStatementTest, UpdateCountsAndTypeNames) {
  Ref<IZConnection> Connection = Connect();
  Exec(Connection, "DROP TABLE IF EXISTS pg_upd");
  Exec(Connection, "CREATE TABLE pg_upd (id int)");
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"insert into pg_upd select generate_series(1, ?)");
  Insert->SetInt(1, 3);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 3);
  Ref<IZStatement> Update = Connection->CreateStatement();
  EXPECT_EQ(Update->ExecuteUpdate(u"update pg_upd set id = id + 1 where id > 1"), 2);
  EXPECT_FALSE(Update->Execute(u"delete from pg_upd"));
  EXPECT_EQ(Update->GetUpdateCount(), 3);
  Exec(Connection, "DROP TABLE pg_upd");
  Ref<IZPostgreSQLConnection> PG = Supports<IZPostgreSQLConnection>(Connection);
  EXPECT_EQ(U8(PG->GetTypeNameByOid(23)), "int4");
  EXPECT_EQ(U8(PG->GetTypeNameByOid(1043)), "varchar");
}

TEST_F(PostgreSqlStatementTest, CallableStatementReadsOutputParameters) {
  Ref<IZConnection> Connection = Connect();
  Exec(Connection,
       "CREATE OR REPLACE FUNCTION pg_call_f(a int, b text, OUT c text) AS $$ SELECT b || (a * 2) "
       "$$ LANGUAGE sql");
  Ref<IZCallableStatement> Call = Connection->PrepareCall(u"pg_call_f");
  Call->RegisterParamType(1, pctIn);
  Call->RegisterParamType(2, pctIn);
  Call->RegisterParamType(3, pctOut);
  Call->RegisterOutParameter(3, stString);
  Call->SetInt(1, 21);
  Call->SetString(2, u"it's ");
  Call->ExecuteUpdatePrepared();
  EXPECT_EQ(dynamic_cast<TZPostgreSQLCallableStatement*>(Call.get())->CallSQL(),
            "SELECT * FROM pg_call_f(21,'it''s ')");
  EXPECT_EQ(U8(Call->GetString(3)), "it's 42");
  Call->Close();
  // The catalog describes the function's parameters.
  Ref<IZResultSet> Columns = Connection->GetMetadata()->GetProcedureColumns(u"", u"", u"pg_call_f", u"");
  std::vector<std::string> Rows;
  while (Columns->Next())
    Rows.push_back(U8(Columns->GetString(4)) + ":" + std::to_string(Columns->GetInt(5)) + ":" +
                   U8(Columns->GetString(7)));
  EXPECT_EQ(Rows, (std::vector<std::string>{"a:1:int4", "b:1:text", "c:3:text"}));
  Exec(Connection, "DROP FUNCTION pg_call_f(int, text)");
}

// The text the emulated road sends for the statement that, written as
// "bal--5", commented out its WHERE and changed every row.
TEST_F(PostgreSqlStatementTest, ANegativeValueAfterAMinusStaysANumber) {
  Ref<IZConnection> Connection = Connect("EMULATE_PREPARES=TRUE");
  Exec(Connection, "DROP TABLE IF EXISTS pg_acc");
  Exec(Connection, "CREATE TABLE pg_acc (id int, bal int)");
  Exec(Connection, "INSERT INTO pg_acc VALUES (7, 10), (8, 10)");
  Ref<IZPreparedStatement> Statement =
      Connection->PrepareStatement(u"UPDATE pg_acc SET bal = bal-? WHERE id = ?");
  Statement->SetInt(1, -5);
  Statement->SetInt(2, 7);
  EXPECT_EQ(PG(Statement)->PrepareAnsiSQLQuery(), "UPDATE pg_acc SET bal = bal- -5 WHERE id = 7");
  EXPECT_EQ(Statement->ExecuteUpdatePrepared(), 1);
  EXPECT_EQ(Scalar(Connection, "SELECT string_agg(bal::text, ',' ORDER BY id) FROM pg_acc"), "15,10");
  Exec(Connection, "DROP TABLE pg_acc");
}

// NaN and the infinities travel as the server's own words on both roads.
TEST_F(PostgreSqlStatementTest, NonFiniteDoublesRoundTrip) {
  for (const char* Properties : {"", "EMULATE_PREPARES=TRUE"}) {
    SCOPED_TRACE(*Properties ? Properties : "prepared");
    Ref<IZConnection> Connection = Connect(Properties);
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"SELECT ?::float8, ?::numeric");
    for (double Value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
      Statement->SetDouble(1, Value);
      Statement->SetDouble(2, Value);
      Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
      ASSERT_TRUE(RS->Next());
      for (int Column : {1, 2}) {
        if (std::isnan(Value))
          EXPECT_TRUE(std::isnan(RS->GetDouble(Column)));
        else
          EXPECT_EQ(RS->GetDouble(Column), Value);
      }
      RS->Close();
    }
  }
}

// numeric columns wider than a double, or of no declared precision, are big
// decimals read with every digit the extended type holds.
TEST_F(PostgreSqlStatementTest, WideNumericsKeepTheirDigits) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(
      u"SELECT 1234567890123456.789::numeric(20,3), 1234567890123456.789::numeric, 1.5::numeric(10,2)");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stBigDecimal);
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(2), stBigDecimal);
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(3), stDouble);
  EXPECT_EQ(RS->GetBigDecimal(1), 1234567890123456.789L);
  EXPECT_EQ(RS->GetBigDecimal(2), 1234567890123456.789L);
  EXPECT_EQ(U8(RS->GetString(1)), "1234567890123456.789");
  RS->Close();
}

// A time-zone offset west of UTC is no fraction of a second. A date or time
// column's value that no date-time holds (infinity, a BC date, a year past
// 9999) raises on its read, naming the value as the server writes it, on the
// forward road and through the row cache, and the row's other columns read
// as usual; text of a text column that is no date reads as NULL. 24:00:00,
// the last value of a TIME, is one day (it read 00:00:00).
TEST_F(PostgreSqlStatementTest, ZonedTimesAndDatesOutsideTheCalendar) {
  Ref<IZConnection> Connection = Connect();
  Exec(Connection, "SET TIME ZONE 'America/New_York'");
  const std::vector<std::string> Outside = {"'infinity'::timestamp",      "'0044-03-15 BC'::date",
                                            "'-infinity'::date",          "'10000-01-01'::timestamp",
                                            "'4713-01-01 BC'::timestamp", "'10000-01-01 12:00'::timestamptz"};
  std::string Select =
      "SELECT '2024-01-02 13:14:15-05'::timestamptz, '13:14:15-05'::timetz, '13:14:15+01'::timetz, "
      "'no date'::text, '24:00:00'::time, extract(epoch from '24:00:00'::time)::int, '12:34:56.123456'::time";
  for (const std::string& Value : Outside) Select += ", " + Value;
  for (const TZResultSetType Type : {rtForwardOnly, rtScrollInsensitive}) {
    SCOPED_TRACE(Type == rtForwardOnly ? "forward" : "cached");
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Statement->SetResultSetType(Type);
    Ref<IZResultSet> RS = Statement->ExecuteQuery(U16(Select));
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetTimestamp(1), EncodeDate(2024, 1, 2) + EncodeTime(13, 14, 15, 0));
    EXPECT_FALSE(RS->WasNull());
    EXPECT_EQ(RS->GetTime(2), EncodeTime(13, 14, 15, 0));
    EXPECT_EQ(RS->GetTime(3), EncodeTime(13, 14, 15, 0));
    EXPECT_EQ(RS->GetTimestamp(4), 0);
    EXPECT_TRUE(RS->WasNull()) << "text that is no date";
    EXPECT_EQ(RS->GetTime(5) * 86400, RS->GetInt(6)) << "24:00:00 is the server's 86400 seconds";
    EXPECT_EQ(RS->GetTime(7), EncodeTime(12, 34, 56, 123));
    for (std::size_t I = 0; I < Outside.size(); ++I) {
      const int Column = 8 + static_cast<int>(I);
      const std::string Text = Scalar(Connection, "SELECT (" + Outside[I] + ")::text");
      SCOPED_TRACE(Text);
      for (const auto& Read : std::vector<std::function<TDateTime()>>{
               [&] { return RS->GetTimestamp(Column); }, [&] { return RS->GetDate(Column); }}) {
        try {
          const TDateTime Value = Read();
          ADD_FAILURE() << "read as " << Value << (RS->WasNull() ? " (NULL)" : "");
        } catch (const EZSQLException& E) {
          EXPECT_NE(std::string(E.what()).find(Text), std::string::npos) << E.what();
        }
      }
      EXPECT_EQ(U8(RS->GetString(Column)), Text);
    }
    EXPECT_EQ(RS->GetTimestamp(1), EncodeDate(2024, 1, 2) + EncodeTime(13, 14, 15, 0));
    RS->Close();
  }
}

// Text with a character the connection's client encoding lacks (a euro sign,
// curly quotes, a Japanese word on a LATIN1 connection) is refused on every
// road that sends text (plain or prepared, in the SQL text or as a text or
// text stream parameter), with an error naming the character and the code page, and
// nothing is stored (the server would keep a "?"); the connection goes on,
// and text the encoding holds is stored as written. Each row is read back
// through SQL on a UTF8 connection.
TEST_F(PostgreSqlStatementTest, TextTheClientEncodingCannotHoldIsRefusedOnEveryRoad) {
  Ref<IZConnection> Utf8 = Connect();
  const std::string Table = "pg_latin1_roads_" + std::to_string(::getpid());
  Exec(Utf8, "DROP TABLE IF EXISTS " + Table);
  Exec(Utf8, "CREATE TABLE " + Table + " (id int PRIMARY KEY, name text)");
  using Write = std::function<void(const Ref<IZConnection>&, int, const std::string&)>;
  struct Road {
    const char* Name;
    const char* Properties;
    Write Send;
  };
  auto Literal = [&](int Id, const std::string& Text) {
    return U16("INSERT INTO " + Table + " VALUES (" + std::to_string(Id) + ", '" + Text + "')");
  };
  const Write Parameter = [&](const Ref<IZConnection>& C, int Id, const std::string& Text) {
    Ref<IZPreparedStatement> S = C->PrepareStatement(U16("INSERT INTO " + Table + " VALUES (?, ?)"));
    S->SetInt(1, Id);
    S->SetString(2, U16(Text));
    S->ExecuteUpdatePrepared();
  };
  const std::vector<Road> Roads = {
      {"plain update", "",
       [&](const Ref<IZConnection>& C, int Id, const std::string& Text) {
         C->CreateStatement()->ExecuteUpdate(Literal(Id, Text));
       }},
      {"plain query", "",
       [&](const Ref<IZConnection>& C, int Id, const std::string& Text) {
         Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(Literal(Id, Text) + u" RETURNING id");
         if (RS) RS->Close();
       }},
      {"plain execute", "",
       [&](const Ref<IZConnection>& C, int Id, const std::string& Text) {
         C->CreateStatement()->Execute(Literal(Id, Text));
       }},
      {"prepared parameter", "", Parameter},
      {"text stream parameter", "",
       [&](const Ref<IZConnection>& C, int Id, const std::string& Text) {
         Ref<IZPreparedStatement> S = C->PrepareStatement(U16("INSERT INTO " + Table + " VALUES (?, ?)"));
         const UnicodeString Wide = U16(Text);
         TMemoryStream Stream;
         Stream.Write(Wide.data(), static_cast<std::int32_t>(Wide.size() * sizeof(char16_t)));
         S->SetInt(1, Id);
         S->SetUnicodeStream(2, &Stream);
         S->ExecuteUpdatePrepared();
       }},
      {"emulated parameter", "EMULATE_PREPARES=TRUE", Parameter},
      {"prepared text", "",
       [&](const Ref<IZConnection>& C, int Id, const std::string& Text) {
         C->PrepareStatement(Literal(Id, Text))->ExecuteUpdatePrepared();
       }},
  };
  int Id = 0;
  for (const Road& R : Roads) {
    Ref<IZConnection> Latin1 = Connect(std::string("codepage=LATIN1") + (*R.Properties ? ";" : "") + R.Properties);
    // Each text and the first character of it that ISO-8859-1 lacks.
    for (const auto& [Text, Lacked] : std::vector<std::pair<std::string, std::string>>{
             {"\u20ac", "U+20AC"}, {"caf\u00e9 \u201csim\u201d", "U+201C"}, {"\u65e5\u672c", "U+65E5"}}) {
      SCOPED_TRACE(std::string(R.Name) + ": " + Text);
      ++Id;
      try {
        R.Send(Latin1, Id, Text);
        ADD_FAILURE() << "taken";
      } catch (const EZSQLException& E) {
        const std::string Message = E.what();
        EXPECT_NE(Message.find("(" + Lacked + ") that the connection's character set ISO-8859-1 cannot hold"),
                  std::string::npos)
            << Message;
      }
      EXPECT_EQ(Scalar(Utf8, "SELECT coalesce(max(name), '<none>') FROM " + Table + " WHERE id = " + std::to_string(Id)),
                "<none>");
    }
    ++Id;
    R.Send(Latin1, Id, "caf\u00e9 \u00bd");
    EXPECT_EQ(Scalar(Utf8, "SELECT name FROM " + Table + " WHERE id = " + std::to_string(Id)), "caf\u00e9 \u00bd")
        << R.Name;
    Latin1->Close();
  }
  Exec(Utf8, "DROP TABLE " + Table);
}

}  // namespace
}  // namespace tmx::test
