// The PostgreSQL result set against the private server: one round trip per
// type family in both statement modes, bytea in both output forms, special
// floating values, arrays as text, cursor moves and large objects.
#include "drivers/postgresql/ZDbcPostgreSqlResultSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "src/dbc/ZDbcResultSet.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class PostgreSqlResultSetTest : public PostgreSqlTest {
 protected:
  Ref<IZResultSet> Query(const Ref<IZConnection>& Connection, const std::string& SQL) {
    Statement = Connection->CreateStatement();
    Statement->SetResultSetType(rtScrollInsensitive);
    Ref<IZResultSet> RS = Statement->ExecuteQuery(U16(SQL));
    EXPECT_TRUE(RS && RS->Next()) << SQL;
    return RS;
  }
  Ref<IZStatement> Statement;
};

TEST_F(PostgreSqlResultSetTest, ReadsEveryTypeFamily) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZResultSet> RS =
      Query(Connection,
            "select 42::int2, 70000::int4, 9000000000::int8, 1.5::float8, 'Infinity'::float8, "
            "'-Infinity'::float8, 'NaN'::float8, 12.34::numeric(10,2), '$1,234.56'::money, "
            "true, 'ab   '::char(5), 'x'::varchar(10), '2024-02-29'::date, '13:14:15'::time, "
            "'2024-02-29 13:14:15'::timestamp, '\\x48656c6c6f'::bytea, "
            "'6f1c3a0e-2b4d-4c8e-9f10-112233445566'::uuid, array[1,2,3], null::int");
  EXPECT_EQ(RS->GetShort(1), 42);
  EXPECT_EQ(RS->GetInt(2), 70000);
  EXPECT_EQ(RS->GetLong(3), 9000000000LL);
  EXPECT_DOUBLE_EQ(RS->GetDouble(4), 1.5);
  EXPECT_TRUE(std::isinf(RS->GetDouble(5)) && RS->GetDouble(5) > 0);
  EXPECT_TRUE(std::isinf(RS->GetDouble(6)) && RS->GetDouble(6) < 0);
  EXPECT_TRUE(std::isnan(RS->GetDouble(7)));
  EXPECT_DOUBLE_EQ(RS->GetDouble(8), 12.34);
  EXPECT_EQ(RS->GetCurrency(9).Scaled, 12345600);
  EXPECT_DOUBLE_EQ(RS->GetDouble(9), 1234.56);
  EXPECT_TRUE(RS->GetBoolean(10));
  EXPECT_EQ(U8(RS->GetString(11)), "ab");
  EXPECT_EQ(U8(RS->GetString(12)), "x");
  EXPECT_DOUBLE_EQ(RS->GetDate(13), 45351.0);
  EXPECT_NEAR(RS->GetTime(14), (13 * 3600 + 14 * 60 + 15) / 86400.0, 1e-9);
  EXPECT_NEAR(RS->GetTimestamp(15), 45351.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0, 1e-9);
  const TBytes Hello = RS->GetBytes(16);
  EXPECT_EQ(std::string(Hello.begin(), Hello.end()), "Hello");
  EXPECT_EQ(RS->GetBlob(16)->GetString(), "Hello");
  const TBytes Guid = RS->GetBytes(17);
  ASSERT_EQ(Guid.size(), 16u);
  EXPECT_EQ(U8(RS->GetString(18)), "{1,2,3}");
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(18), stUnicodeStream);
  EXPECT_EQ(RS->GetInt(19), 0);
  EXPECT_TRUE(RS->WasNull());
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(9), stCurrency);
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(17), stGUID);
  RS->Close();
}

// NUMERIC of any scale as currency: exact to four places, half away from
// zero; beyond the currency range it raises (it read 0 before). Number
// text that is not one whole number raises in the floating getters.
TEST_F(PostgreSqlResultSetTest, NumericIsCurrencyToFourPlacesAndOtherTextRaises) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZStatement> Forward = Connection->CreateStatement();
  Ref<IZResultSet> RS = Forward->ExecuteQuery(
      u"select '12.50000000'::numeric(20,8), 12.34567::numeric, 12.34565::numeric(10,5), "
      u"-12.34565::numeric, 1e30::numeric, '12abc'::text, '0x10'::text, '1,5'::text, ''::text, "
      u"'NaN'::float8, ' 7 '::text");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetCurrency(1).Scaled, 125000);
  EXPECT_EQ(RS->GetCurrency(2).Scaled, 123457);
  EXPECT_EQ(RS->GetCurrency(3).Scaled, 123457);
  EXPECT_EQ(RS->GetCurrency(4).Scaled, -123457);
  EXPECT_THROW(RS->GetCurrency(5), EZSQLException);
  EXPECT_EQ(RS->GetBigDecimal(2), 12.34567L);
  for (int Column = 6; Column <= 9; ++Column) {
    EXPECT_THROW(RS->GetDouble(Column), EZSQLException) << Column;
    EXPECT_THROW(RS->GetFloat(Column), EZSQLException) << Column;
    EXPECT_THROW(RS->GetBigDecimal(Column), EZSQLException) << Column;
    EXPECT_THROW(RS->GetCurrency(Column), EZSQLException) << Column;
  }
  EXPECT_TRUE(std::isnan(RS->GetDouble(10)));
  EXPECT_EQ(RS->GetDouble(11), 7);
  RS->Close();
}

// NUMERIC's NaN and infinities are read through the row cache as
// themselves, and an edit through a floating setter writes them back as
// themselves (they were written as 0).
TEST_F(PostgreSqlResultSetTest, NumericNaNAndInfinitiesGoBackAsThemselves) {
  Ref<IZConnection> Connection = Connect();
  // NUMERIC holds the infinities from server version 14 on.
  const bool Infinities = Supports<IZPostgreSQLConnection>(Connection)->GetServerMajorVersion() >= 14;
  Exec(Connection, "DROP TABLE IF EXISTS pg_nonfinite");
  Exec(Connection, "CREATE TABLE pg_nonfinite (id int primary key, v numeric, w numeric)");
  Exec(Connection, std::string("INSERT INTO pg_nonfinite VALUES (1, 'NaN', 1.5), (2, ") +
                       (Infinities ? "'Infinity'" : "2.5") + ", 2.5), (3, 3.5, 3.5)");
  const auto Open = [&](TZResultSetConcurrency Concurrency) {
    Ref<IZPreparedStatement> Select =
        Connection->PrepareStatement(u"select id, v, w from pg_nonfinite order by id");
    Select->SetResultSetType(rtScrollInsensitive);
    Select->SetResultSetConcurrency(Concurrency);
    return Select->ExecuteQueryPrepared();
  };
  constexpr double Inf = std::numeric_limits<double>::infinity();
  Ref<IZResultSet> RS = Open(rcUpdatable);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(U8(RS->GetString(2)), "NaN");
  EXPECT_TRUE(std::isnan(RS->GetDouble(2)));
  RS->UpdateDouble(3, RS->GetDouble(2));
  RS->UpdateRow();
  ASSERT_TRUE(RS->Next());
  if (Infinities) {
    EXPECT_EQ(U8(RS->GetString(2)), "Infinity");
    EXPECT_EQ(RS->GetDouble(2), Inf);
    RS->UpdateBigDecimal(3, -RS->GetBigDecimal(2));
    RS->UpdateRow();
  }
  ASSERT_TRUE(RS->Next());
  RS->UpdateDouble(2, std::nan(""));
  if (Infinities) RS->UpdateFloat(3, static_cast<float>(Inf));
  RS->UpdateRow();
  RS->Close();
  EXPECT_EQ(Scalar(Connection, "select string_agg(id || ':' || v || ':' || w, ' ' order by id) from pg_nonfinite"),
            Infinities ? "1:NaN:NaN 2:Infinity:-Infinity 3:NaN:Infinity" : "1:NaN:NaN 2:2.5:2.5 3:NaN:3.5");
  Exec(Connection, "DROP TABLE pg_nonfinite");
}

// Money is read in the session's monetary format: its fraction digits, not
// the count of digits after a separator, tell the decimal point from a
// thousands separator ("1,234.567" is 1234.567 under three fraction digits).
TEST_F(PostgreSqlResultSetTest, MoneyFollowsTheSessionsMonetaryLocale) {
  const struct {
    const char* Locale;
    const char* Shown;  // a part of the server's text, which shows the locale took
    std::int64_t Scaled, FiveCents;
  } Cases[] = {{"C", "$1,234.57", 12345700, 500},
               {"pt_BR.UTF-8", "1.234,57", 12345700, 500},
               {"ar_BH.UTF-8", "1,234.567", 12345670, 500},
               {"ja_JP.UTF-8", "1,235", 12350000, 0}};
  const char* Before = std::getenv("PGOPTIONS");
  const std::string Saved = Before != nullptr ? Before : "";
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Locale);
    // The server session starts under the locale (libpq passes PGOPTIONS).
    setenv("PGOPTIONS", (std::string("-c lc_monetary=") + Case.Locale).c_str(), 1);
    Ref<IZConnection> Connection;
    try {
      Connection = Connect();
    } catch (...) {
      Before != nullptr ? setenv("PGOPTIONS", Saved.c_str(), 1) : unsetenv("PGOPTIONS");
      throw;
    }
    Before != nullptr ? setenv("PGOPTIONS", Saved.c_str(), 1) : unsetenv("PGOPTIONS");
    for (const TZResultSetType Type : {rtForwardOnly, rtScrollInsensitive}) {
      Ref<IZStatement> Select = Connection->CreateStatement();
      Select->SetResultSetType(Type);
      Ref<IZResultSet> RS =
          Select->ExecuteQuery(u"select 1234.567::numeric::money, (-1234.567)::numeric::money, 0.05::money");
      ASSERT_TRUE(RS->Next());
      EXPECT_NE(U8(RS->GetString(1)).find(Case.Shown), std::string::npos) << U8(RS->GetString(1));
      EXPECT_EQ(RS->GetCurrency(1).Scaled, Case.Scaled);
      EXPECT_EQ(RS->GetCurrency(2).Scaled, -Case.Scaled);
      EXPECT_EQ(RS->GetCurrency(3).Scaled, Case.FiveCents);
      EXPECT_DOUBLE_EQ(RS->GetDouble(1), Case.Scaled / 10000.0);
      RS->Close();
    }
  }
}

// The session's monetary locale set after the connection was made is
// followed too: under zero fraction digits "$1,234.56" read 123456.
TEST_F(PostgreSqlResultSetTest, MoneyFollowsALocaleSetAfterConnecting) {
  Ref<IZConnection> Connection = Connect();
  const struct {
    const char* Locale;
    std::int64_t Scaled;
    int Scale;  // the column's: the session's fraction digits
  } Cases[] = {{"ja_JP.UTF-8", 12350000, 0}, {"C", 12345700, 2}, {"ar_BH.UTF-8", 12345670, 3}, {"C", 12345700, 2}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Locale);
    Exec(Connection, std::string("set lc_monetary = '") + Case.Locale + "'");
    for (const TZResultSetType Type : {rtForwardOnly, rtScrollInsensitive}) {
      Ref<IZStatement> Select = Connection->CreateStatement();
      Select->SetResultSetType(Type);
      Ref<IZResultSet> RS = Select->ExecuteQuery(u"select 1234.567::numeric::money, (-1234.567)::numeric::money");
      ASSERT_TRUE(RS->Next());
      EXPECT_EQ(RS->GetCurrency(1).Scaled, Case.Scaled) << U8(RS->GetString(1));
      EXPECT_EQ(RS->GetCurrency(2).Scaled, -Case.Scaled) << U8(RS->GetString(2));
      EXPECT_EQ(RS->GetMetaData()->GetScale(1), Case.Scale);
      RS->Close();
    }
  }
}

// A plain decimal text ("-1234.57") as currency, scaled by 10000.
std::int64_t ScaledOf(const std::string& Text) {
  const bool Negative = !Text.empty() && Text[0] == '-';
  const std::size_t Point = Text.find('.');
  const std::string Whole = Text.substr(Negative ? 1 : 0, Point - (Negative ? 1 : 0));
  std::string Fraction = Point == std::string::npos ? "" : Text.substr(Point + 1);
  Fraction.resize(4, '0');
  const std::int64_t Scaled = std::stoll(Whole) * 10000 + std::stoll(Fraction);
  return Negative ? -Scaled : Scaled;
}

// The server's own money text under each monetary locale the tests use reads
// as the server's own number of it (its cast to numeric), over values of
// either sign, fractions, and one to five thousands groups.
TEST_F(PostgreSqlResultSetTest, TheServersMoneyTextReadsAsItsNumber) {
  Ref<IZConnection> Connection = Connect();
  const std::string Select =
      "SELECT m, m::numeric::text FROM (SELECT v::numeric::money AS m FROM (VALUES ('0'), ('0.01'),"
      " ('-0.01'), ('0.5'), ('1'), ('-1'), ('12.345'), ('-999.994'), ('1000'), ('-1000'), ('1234.567'),"
      " ('-1234567.891'), ('100000000'), ('-92233720368547.75'), ('90000000000000.125')) AS t(v)) AS u";
  for (const char* Locale : {"C", "pt_BR.UTF-8", "ar_BH.UTF-8", "ja_JP.UTF-8"}) {
    SCOPED_TRACE(Locale);
    Exec(Connection, std::string("set lc_monetary = '") + Locale + "'");
    for (const TZResultSetType Type : {rtForwardOnly, rtScrollInsensitive}) {
      Ref<IZStatement> Reader = Connection->CreateStatement();
      Reader->SetResultSetType(Type);
      Ref<IZResultSet> RS = Reader->ExecuteQuery(U16(Select));
      int Rows = 0;
      while (RS->Next()) {
        ++Rows;
        const std::string Number = U8(RS->GetString(2));
        SCOPED_TRACE(U8(RS->GetString(1)) + " = " + Number);
        EXPECT_EQ(RS->GetCurrency(1).Scaled, ScaledOf(Number));
      }
      EXPECT_EQ(Rows, 15);
      RS->Close();
    }
  }
}

TEST_F(PostgreSqlResultSetTest, ByteaInEscapeForm) {
  Ref<IZConnection> Connection = Connect();
  Exec(Connection, "set bytea_output = escape");
  Ref<IZResultSet> RS = Query(Connection, "select '\\x00415c27ff'::bytea");
  const TBytes Bytes = RS->GetBytes(1);
  EXPECT_EQ(Bytes, (TBytes{0x00, 0x41, 0x5c, 0x27, 0xff}));
  EXPECT_EQ(RS->GetBlob(1)->GetBytes(), Bytes);
  RS->Close();
}

TEST_F(PostgreSqlResultSetTest, ParametersOfEveryTypeRoundTrip) {
  for (const char* Properties : {"", "EMULATE_PREPARES=TRUE"}) {
    Ref<IZConnection> Connection = Connect(Properties);
    Exec(Connection, "DROP TABLE IF EXISTS pg_params");
    Exec(Connection,
         "CREATE TABLE pg_params (b boolean, i int, l bigint, d float8, s varchar(20), y bytea, g uuid, "
         "dt date, ts timestamp, t text)");
    Ref<IZPreparedStatement> Insert =
        Connection->PrepareStatement(u"insert into pg_params values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert->SetBoolean(1, true);
    Insert->SetInt(2, -7);
    Insert->SetLong(3, 1LL << 40);
    Insert->SetDouble(4, 0.25);
    Insert->SetString(5, u"a'b\\c");
    Insert->SetBytes(6, TBytes{0, 1, 0x27, 0x5c, 0xff});
    TGUID Guid{};
    for (int i = 0; i < 16; ++i) reinterpret_cast<std::uint8_t*>(&Guid)[i] = static_cast<std::uint8_t>(i);
    Insert->SetGUID(7, Guid);
    Insert->SetDate(8, 45351.0);
    Insert->SetTimestamp(9, 45351.5);
    Insert->SetBlob(10, stAsciiStream, TZAbstractCLob::CreateWithData("long text", 9, zCP_UTF8, nullptr));
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1) << Properties;
    Ref<IZResultSet> RS = Query(Connection, "select b, i, l, d, s, y, g::text, dt, ts, t from pg_params");
    EXPECT_TRUE(RS->GetBoolean(1));
    EXPECT_EQ(RS->GetInt(2), -7);
    EXPECT_EQ(RS->GetLong(3), 1LL << 40);
    EXPECT_DOUBLE_EQ(RS->GetDouble(4), 0.25);
    EXPECT_EQ(U8(RS->GetString(5)), "a'b\\c") << Properties;
    EXPECT_EQ(RS->GetBytes(6), (TBytes{0, 1, 0x27, 0x5c, 0xff})) << Properties;
    EXPECT_FALSE(RS->GetString(7).empty());
    EXPECT_DOUBLE_EQ(RS->GetDate(8), 45351.0);
    EXPECT_NEAR(RS->GetTimestamp(9), 45351.5, 1e-9);
    EXPECT_EQ(U8(RS->GetString(10)), "long text");
    RS->Close();
    Exec(Connection, "DROP TABLE pg_params");
  }
}

TEST_F(PostgreSqlResultSetTest, MovesByAbsoluteRowNumbers) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZResultSet> RS = Query(Connection, "select generate_series(1, 3)");
  EXPECT_TRUE(RS->MoveAbsolute(-1));
  EXPECT_EQ(RS->GetInt(1), 3);
  EXPECT_FALSE(RS->MoveAbsolute(-4));
  EXPECT_TRUE(RS->IsBeforeFirst());
  EXPECT_TRUE(RS->MoveAbsolute(2));
  EXPECT_EQ(RS->GetInt(1), 2);
  RS->Close();
}

// A forward-only read takes its rows as they arrive (in libpq's single-row
// mode, a thread of its own reading ahead of the program): every row
// stored as it comes by default, a few blocks ahead at most with
// "SingleRowMode", in both statement modes. The connection is free again
// after the last row, after an early close and after an error amid the rows,
// and runs other statements while rows arrive. The rows before a failing
// row arrive (a scrollable read fails the whole query at once), which shows
// the rows really come one by one.
TEST_F(PostgreSqlResultSetTest, ForwardOnlyReadsTakeTheirRowsAsTheyArrive) {
  for (const char* Properties :
       {"", "EMULATE_PREPARES=TRUE", "SingleRowMode=true", "SingleRowMode=true;EMULATE_PREPARES=TRUE"}) {
    SCOPED_TRACE(Properties);
    Ref<IZConnection> Connection = Connect(Properties);
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(
        u"select s, 'row ' || s, case when s = 2 then null else s / 4.0 end from generate_series(1, ?) s");
    // More rows than a streamed read keeps ahead, so that the statement run
    // amid them has the reader take the rest.
    constexpr int Count = 20000;
    Statement->SetInt(1, Count);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    int Rows = 0;
    while (RS->Next()) {
      ++Rows;
      ASSERT_EQ(RS->GetInt(1), Rows);
      ASSERT_EQ(RS->GetRow(), Rows);
      ASSERT_EQ(U8(RS->GetString(2)), "row " + std::to_string(Rows));
      ASSERT_EQ(RS->IsNull(3), Rows == 2);
      if (Rows != 2) {
        ASSERT_DOUBLE_EQ(RS->GetDouble(3), Rows / 4.0);
      }
      if (Rows == 1 || Rows == 1024 || Rows == 1025 || Rows >= Count - 1) {
        ASSERT_EQ(RS->IsLast(), Rows == Count) << "row " << Rows;
      }
      if (Rows == 500) {
        ASSERT_EQ(Scalar(Connection, "select 'meanwhile'"), "meanwhile");
      }
    }
    EXPECT_EQ(Rows, Count);
    EXPECT_FALSE(RS->Next());
    EXPECT_THROW(RS->MoveAbsolute(1), EZSQLException);  // forward only
    RS->Close();
    EXPECT_EQ(Scalar(Connection, "select 'free'"), "free");

    // No rows; then a second execution of the same statement.
    Statement->SetInt(1, 0);
    RS = Statement->ExecuteQueryPrepared();
    EXPECT_FALSE(RS->Next());
    Statement->SetInt(1, 3);
    RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 1);
    // Closed after one row of three: the rest is read and dropped.
    RS->Close();
    EXPECT_EQ(Scalar(Connection, "select 'after close'"), "after close");
    // Dropped unclosed amid a long read, by a new execution.
    Statement->SetInt(1, Count);
    RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    RS = Statement->ExecuteQueryPrepared();
    Rows = 0;
    while (RS->Next()) ++Rows;
    EXPECT_EQ(Rows, Count);
    RS->Close();

    Ref<IZStatement> Failing = Connection->CreateStatement();
    RS = Failing->ExecuteQuery(u"select 10 / (3 - s) from generate_series(1, 5) s");
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 5);
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 10);
    // The error is kept where the rows end, whatever ran in between.
    EXPECT_EQ(Scalar(Connection, "select 'in between'"), "in between");
    try {
      RS->Next();
      ADD_FAILURE() << "the failing row raised nothing";
    } catch (const EZSQLException& E) {
      EXPECT_NE(std::string(E.what()).find("division by zero"), std::string::npos) << E.what();
    }
    EXPECT_FALSE(RS->Next());
    RS->Close();
    EXPECT_EQ(Scalar(Connection, "select 'after error'"), "after error");
    Statement->Close();
    Connection->Close();
  }
}

// A scrollable read takes the whole result at once: a failing row fails the
// query, and the cursor moves back. A query of several statements answers
// with its last statement's rows, as a scrollable one does, forward only too.
TEST_F(PostgreSqlResultSetTest, ScrollableReadsAndSeveralStatementsTakeTheWholeResult) {
  for (const char* Properties : {"EMULATE_PREPARES=TRUE", "SingleRowMode=true;EMULATE_PREPARES=TRUE"}) {
    SCOPED_TRACE(Properties);
    Ref<IZConnection> Connection = Connect(Properties);
    EXPECT_THROW(Query(Connection, "select 10 / (3 - s) from generate_series(1, 5) s"), EZSQLException);
    Ref<IZResultSet> RS = Query(Connection, "select generate_series(1, 3)");
    EXPECT_TRUE(RS->MoveAbsolute(3));
    EXPECT_TRUE(RS->MoveAbsolute(1));
    EXPECT_EQ(RS->GetInt(1), 1);
    RS->Close();
    for (const char* SQL : {"select generate_series(1, 2); select 7", "select 1; select 7; -- done",
                            "select ';' || ';'; select 7;"}) {
      Ref<IZStatement> ForwardOnly = Connection->CreateStatement();
      RS = ForwardOnly->ExecuteQuery(U16(SQL));
      ASSERT_TRUE(RS->Next()) << SQL;
      EXPECT_EQ(RS->GetInt(1), 7) << SQL;
      EXPECT_FALSE(RS->Next()) << SQL;
      RS->Close();
    }
    // One statement, its ";" inside a text or ending it.
    Ref<IZStatement> ForwardOnly = Connection->CreateStatement();
    RS = ForwardOnly->ExecuteQuery(u"select 'a;b' from generate_series(1, 2);");
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(U8(RS->GetString(1)), "a;b");
    ASSERT_TRUE(RS->Next());
    EXPECT_FALSE(RS->Next());
    RS->Close();
    Connection->Close();
  }
}

// The server ends the session while rows are read ahead: the rows already
// sent are read, the loss is raised where the reading reaches it, and the
// connection's next statement fails instead of waiting.
TEST_F(PostgreSqlResultSetTest, ASessionEndedAmidTheRowsRaises) {
  for (const char* Properties : {"", "SingleRowMode=true"}) {
    SCOPED_TRACE(Properties);
    Ref<IZConnection> Connection = Connect(Properties);
    Ref<IZConnection> Killer = Connect();
    const std::string Pid = Scalar(Connection, "select pg_backend_pid()");
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(
        u"select s, case when s = 3000 then pg_sleep(30) end from generate_series(1, 4000) s");
    ASSERT_TRUE(RS->Next());
    Exec(Killer, "select pg_terminate_backend(" + Pid + ")");
    int Rows = 1;
    try {
      while (RS->Next()) ++Rows;
      ADD_FAILURE() << "the lost session raised nothing";
    } catch (const EZSQLException& E) {
      EXPECT_NE(std::string(E.what()).find("terminat"), std::string::npos) << E.what();
    }
    EXPECT_LT(Rows, 3000);
    RS->Close();
    EXPECT_THROW(Scalar(Connection, "select 1"), EZSQLException);
    Killer->Close();
  }
}

// The server's notices amid rows read ahead reach the logging listeners on
// the program's thread, every one of them, before the read's end is told.
TEST_F(PostgreSqlResultSetTest, NoticesAmidRowsReadAheadAreLoggedOnTheProgramsThread) {
  struct TThreadListener : public RefCounted, public IZLoggingListener {
    void LogEvent(TZLoggingEvent* Event) override {
      if (Event->Message().find("noisy row") == std::string::npos) return;
      Notices.push_back(Event->Message());
      OtherThread = OtherThread || std::this_thread::get_id() != Program;
    }
    std::thread::id Program = std::this_thread::get_id();
    std::vector<std::string> Notices;
    bool OtherThread = false;
  };
  Ref<IZConnection> Connection = Connect();
  Exec(Connection,
       "CREATE OR REPLACE FUNCTION pg_noisy(n int) RETURNS int LANGUAGE plpgsql AS "
       "'BEGIN IF n % 1000 = 0 THEN RAISE NOTICE ''noisy row %'', n; END IF; RETURN n; END'");
  Ref<TThreadListener> Listener = MakeRef<TThreadListener>();
  DriverManager()->AddLoggingListener(Listener);
  for (const char* Properties : {"", "SingleRowMode=true"}) {
    SCOPED_TRACE(Properties);
    Listener->Notices.clear();
    Ref<IZConnection> Reading = Connect(Properties);
    Ref<IZStatement> Statement = Reading->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(u"select pg_noisy(s) from generate_series(1, 10000) s");
    int Rows = 0;
    while (RS->Next()) ++Rows;
    EXPECT_EQ(Rows, 10000);
    EXPECT_EQ(Listener->Notices.size(), 10u);
    RS->Close();
    // Closed after the first row: the notices of the rows read out too.
    Listener->Notices.clear();
    RS = Statement->ExecuteQuery(u"select pg_noisy(s) from generate_series(1, 10000) s");
    ASSERT_TRUE(RS->Next());
    RS->Close();
    EXPECT_EQ(Listener->Notices.size(), 10u);
    Reading->Close();
  }
  DriverManager()->RemoveLoggingListener(Listener);
  EXPECT_FALSE(Listener->OtherThread);
  Exec(Connection, "DROP FUNCTION pg_noisy(int)");
}

TEST_F(PostgreSqlResultSetTest, VarcharWithoutLength) {
  Ref<IZConnection> Text = Connect();
  Ref<IZResultSet> RS = Query(Text, "select 'abc'::varchar");
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stUnicodeStream);
  RS->Close();
  Ref<IZConnection> Sized = Connect("Undefined_Varchar_AsString_Length=100");
  RS = Query(Sized, "select 'abc'::varchar");
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stUnicodeString);
  EXPECT_EQ(RS->GetMetaData()->GetPrecision(1), 100);
  RS->Close();
}

TEST_F(PostgreSqlResultSetTest, LargeObjectsWriteAndReadInAutoCommitAndInTransactions) {
  Ref<IZConnection> Connection = Connect("oidasblob=TRUE");
  Exec(Connection, "DROP TABLE IF EXISTS pg_lob");
  Exec(Connection, "CREATE TABLE pg_lob (id int, data oid)");
  std::string Content(10000, '\0');
  for (std::size_t i = 0; i < Content.size(); ++i) Content[i] = static_cast<char>(i * 7);
  for (bool AutoCommit : {true, false}) {
    Connection->SetAutoCommit(AutoCommit);
    Ref<IZPreparedStatement> Insert = Connection->PrepareStatement(u"insert into pg_lob values (?, ?)");
    Insert->SetInt(1, AutoCommit ? 1 : 2);
    Insert->SetBlob(2, stBinaryStream, TZAbstractBlob::CreateWithData(Content.data(), int(Content.size())));
    Insert->ExecuteUpdatePrepared();
    Insert->Close();
    if (!AutoCommit) Connection->Commit();
    Ref<IZResultSet> RS =
        Query(Connection, "select data from pg_lob where id = " + std::string(AutoCommit ? "1" : "2"));
    EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stBinaryStream);
    Ref<IZBlob> Blob = RS->GetBlob(1);
    ASSERT_TRUE(Blob);
    EXPECT_EQ(Blob->GetString(), Content) << "auto-commit " << AutoCommit;
    EXPECT_EQ(RS->GetBytes(1).size(), Content.size());
    RS->Close();
    if (!AutoCommit) Connection->Commit();
  }
  Connection->SetAutoCommit(true);
  // A missing object is an error, not an empty value.
  Ref<IZResultSet> RS = Query(Connection, "select 4000000000::oid");
  EXPECT_THROW(RS->GetBlob(1)->GetString(), EZSQLException);
  RS->Close();
  Exec(Connection, "select lo_unlink(data) from pg_lob");
  Exec(Connection, "DROP TABLE pg_lob");
}

}  // namespace
}  // namespace tmx::test
