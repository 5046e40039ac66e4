// The PostgreSQL connection against the private server: connection string,
// transactions and two-phase commit, isolation, read-only mode, the server's
// string settings, escaping and the release of server-prepared statements.
#include "drivers/postgresql/ZDbcPostgreSql.h"

#include <gtest/gtest.h>

#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

// Adds access to the driver's own connection class, so that the connection string can be checked
// without a session.
class PostgreSqlConnectionTest : public PostgreSqlTest {
 protected:
  // A closed connection object for the URL (nothing is sent).
  Ref<TZPostgreSQLConnection> Unopened(const std::string& Url) {
    // GetConnection only builds the object; a session starts with Open. The cast gives null if the
    // URL was served by another driver's class.
    Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url));
    return Ref<TZPostgreSQLConnection>(dynamic_cast<TZPostgreSQLConnection*>(Connection.get()));
  }
};

// A numeric address becomes hostaddr and a name becomes host; the port falls back to 5432, and a
// missing user or password is left out. Quotes and backslashes each get a backslash in front: the
// password a'b\c is written as a\'b\\c. A timeout of -1 adds no connect_timeout, while 0 is passed
// on.
TEST_F(PostgreSqlConnectionTest, ConnectionStringNamesHostPortAndEscapesValues) {
  struct Case {
    std::string Url, Expected;
  } Cases[] = {
      {"zdbc:postgresql://192.168.0.10/db?username=u;password=p",
       "hostaddr='192.168.0.10' port='5432' dbname='db' user='u' password='p'"},
      {"zdbc:postgresql://db.local:6000/db", "host='db.local' port='6000' dbname='db'"},
      {"zdbc:postgresql://h/db?username=u;password=a'b\\c",
       "host='h' port='5432' dbname='db' user='u' password='a\\'b\\\\c'"},
      {"zdbc:postgresql://h/db?timeout=-1", "host='h' port='5432' dbname='db'"},
      {"zdbc:postgresql://h/db?timeout=0;sslmode=disable;application_name=tmx",
       "host='h' port='5432' dbname='db' sslmode='disable' connect_timeout='0' application_name='tmx'"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Unopened(C.Url)->BuildConnectStr(), C.Expected) << C.Url;
}

TEST_F(PostgreSqlConnectionTest, PasswordWithQuoteAndBackslashConnects) {
  Ref<IZConnection> Admin = Connect();
  // Roles belong to the whole server and outlive a connection, so one left by an interrupted run
  // would make CREATE ROLE fail.
  Exec(Admin, "DROP ROLE IF EXISTS tmx_quote_user");
  // The server receives 'a''b\c': the quote is doubled for SQL, and the backslash stands for
  // itself under standard-conforming strings. The password is therefore a'b\c, the same text as
  // set in Quoted below.
  Exec(Admin, "CREATE ROLE tmx_quote_user LOGIN PASSWORD 'a''b\\c'");
  // Working on a copy keeps the fixture's address valid for the administrator's connections.
  ServerAddress Quoted = Server;
  Quoted.user = "tmx_quote_user";
  Quoted.password = "a'b\\c";
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(PostgreSqlUrl(Quoted)));
  EXPECT_NO_THROW(Connection->Open());
  EXPECT_EQ(Scalar(Connection, "select current_user"), "tmx_quote_user");
  Connection->Close();
  Exec(Admin, "DROP ROLE tmx_quote_user");
}

TEST_F(PostgreSqlConnectionTest, WrongPasswordRaisesTheServerMessage) {
  ServerAddress Wrong = Server;
  Wrong.password = "wrong";
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(PostgreSqlUrl(Wrong)));
  try {
    Connection->Open();
    // FAIL records the failure and returns from the test; it throws nothing that the handler below
    // could catch.
    FAIL() << "connected with a wrong password";
  } catch (const EZSQLException& E) {
    // The message must carry the driver's prefix as well as the reason, which mentions the
    // password.
    EXPECT_NE(std::string(E.what()).find("SQL Error: "), std::string::npos) << E.what();
    EXPECT_NE(std::string(E.what()).find("password"), std::string::npos) << E.what();
  }
  // A failed Open must leave the connection closed, not half open.
  EXPECT_TRUE(Connection->IsClosed());
}

TEST_F(PostgreSqlConnectionTest, EveryProtocolConnectsAndReadsText) {
  for (const char* Protocol : {"postgresql", "postgresql-7", "postgresql-8", "postgresql-9"}) {
    Ref<IZConnection> Connection = Connect("", Protocol);
    // The accented letter is two bytes in UTF-8, so a wrong conversion on the way out or back
    // would change the text.
    EXPECT_EQ(Scalar(Connection, "select 'caf\u00e9'"), "caf\u00e9") << Protocol;
    Connection->Close();
  }
}

TEST_F(PostgreSqlConnectionTest, RequestedClientEncodingReachesTheServer) {
  Ref<IZConnection> Connection = Connect("codepage=LATIN1");
  EXPECT_EQ(Scalar(Connection, "show client_encoding"), "LATIN1");
  // In LATIN1 the accented letter is the single byte E9, yet the caller still gets UTF-8 back: the
  // conversion has to follow the requested encoding in both directions.
  EXPECT_EQ(Scalar(Connection, "select 'caf\u00e9'"), "caf\u00e9");
  EXPECT_TRUE(Supports<IZPostgreSQLConnection>(Connection)->ClientSettingsChanged());
}

TEST_F(PostgreSqlConnectionTest, ServerVersionAndPing) {
  Ref<IZConnection> Connection = Connect();
  EXPECT_GE(Connection->GetHostVersion(), 15000000);
  EXPECT_EQ(Connection->PingServer(), 0);
  Connection->Close();
  // Pinging a closed connection reports -1; it neither raises nor opens a session.
  EXPECT_EQ(Connection->PingServer(), -1);
}

// The server ends the session; the ping opens a new one and sets it up as
// the old one was: client encoding, string syntax, prepared plans made again
// on use, and in manual mode a new transaction, the old one's loss raised.
TEST_F(PostgreSqlConnectionTest, APingThatResetsTheSessionSetsItUpAgain) {
  for (bool Manual : {false, true}) {
    SCOPED_TRACE(Manual ? "manual" : "auto-commit");
    // Both settings differ from the usual ones, so a new session that was not set up again would
    // show up in the checks below.
    Ref<IZConnection> Connection = Connect("codepage=LATIN1;standard_conforming_strings=off");
    Ref<IZPreparedStatement> Prepared = Connection->PrepareStatement(u"select ?::int + 1");
    Prepared->SetInt(1, 1);
    // Running the statement once before the session is lost lets it make its plan there, so the
    // later run has to cope with a plan that no longer exists.
    Ref<IZResultSet> First = Prepared->ExecuteQueryPrepared();
    ASSERT_TRUE(First);
    First->Close();
    if (Manual) Connection->SetAutoCommit(false);
    const std::string Pid = Scalar(Connection, "select pg_backend_pid()");
    // A second, temporary connection ends the first one's server process; the first connection
    // learns of it only when it next talks to the server.
    Exec(Connect(), "select pg_terminate_backend(" + Pid + ")");
    // In manual mode the open transaction died with its session, so the ping raises to tell the
    // caller that work was lost. The new session is in place all the same, as the next queries on
    // this connection show.
    if (Manual)
      EXPECT_THROW(Connection->PingServer(), EZSQLException);
    else
      EXPECT_EQ(Connection->PingServer(), 0);
    EXPECT_NE(Scalar(Connection, "select pg_backend_pid()"), Pid);
    EXPECT_EQ(Scalar(Connection, "show client_encoding"), "LATIN1");
    EXPECT_EQ(Scalar(Connection, "show standard_conforming_strings"), "off");
    EXPECT_EQ(Scalar(Connection, "select 'caf\u00e9'"), "caf\u00e9");
    // The same statement object is used again without a new PrepareStatement: 41 + 1 gives 42 only
    // if it was prepared anew in the new session.
    Prepared->SetInt(1, 41);
    Ref<IZResultSet> RS = Prepared->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 42);
    RS->Close();
    // In manual mode the new session's work is in a transaction again (a
    // savepoint exists only inside one).
    if (Manual)
      EXPECT_NO_THROW(Exec(Connection, "SAVEPOINT s"));
    else
      EXPECT_THROW(Exec(Connection, "SAVEPOINT s"), EZSQLException);
    // Ends the transaction that holds the savepoint; in auto-commit mode there is none to end.
    if (Manual) Connection->Commit();
    Connection->Close();
  }
}

TEST_F(PostgreSqlConnectionTest, CommitAndRollbackOutsideAutoCommit) {
  Ref<IZConnection> Connection = Connect();
  Exec(Connection, "DROP TABLE IF EXISTS pg_tx");
  Exec(Connection, "CREATE TABLE pg_tx (id int)");
  // With auto-commit on there is no transaction to roll back, and the call raises instead of doing
  // nothing.
  EXPECT_THROW(Connection->Rollback(), Exception);
  Connection->SetAutoCommit(false);
  Exec(Connection, "INSERT INTO pg_tx VALUES (1)");
  Connection->Rollback();
  // Auto-commit is still off after the rollback, so this row belongs to a new transaction.
  Exec(Connection, "INSERT INTO pg_tx VALUES (2)");
  Connection->Commit();
  Connection->SetAutoCommit(true);
  // The result would be "1,2" if the rollback had kept the first row, and null if the commit had
  // lost the second.
  EXPECT_EQ(Scalar(Connection, "select string_agg(id::text, ',') from pg_tx"), "2");
  Exec(Connection, "DROP TABLE pg_tx");
}

// PostgreSQL takes transaction ids of less than 200 bytes. The long id has 300, so it must be
// shortened, and in the same way by PrepareTransaction and CommitPrepared, or the second call
// would not find what the first one stored.
TEST_F(PostgreSqlConnectionTest, TwoPhaseCommitWithQuotedAndLongMultibyteIds) {
  Ref<IZConnection> Connection = Connect();
  Exec(Connection, "DROP TABLE IF EXISTS pg_2pc");
  Exec(Connection, "CREATE TABLE pg_2pc (id int)");
  UnicodeString LongId;
  for (int i = 0; i < 150; ++i) LongId += u"\u00e9";  // 300 bytes in UTF-8
  const UnicodeString Ids[] = {u"tx'1", LongId};
  for (const UnicodeString& Id : Ids) {
    Connection->SetAutoCommit(false);
    Exec(Connection, "INSERT INTO pg_2pc VALUES (1)");
    Connection->PrepareTransaction(Id);
    EXPECT_THROW(Connection->CommitPrepared(Id), Exception);  // inside an explicit transaction
    // The server refuses COMMIT PREPARED inside a transaction block, so manual mode has to end
    // first. The prepared work is no longer tied to the session and survives the switch.
    Connection->SetAutoCommit(true);
    // The view covers the whole server, so the count of 1 also relies on no other prepared
    // transaction being pending there. The previous id was committed before this round began.
    EXPECT_EQ(Scalar(Connection, "select count(*) from pg_prepared_xacts where octet_length(gid) <= 199"),
              "1");
    Connection->CommitPrepared(Id);
  }
  // One row for each of the two ids.
  EXPECT_EQ(Scalar(Connection, "select count(*) from pg_2pc"), "2");
  Connection->SetAutoCommit(false);
  Exec(Connection, "INSERT INTO pg_2pc VALUES (1)");
  Connection->PrepareTransaction(u"tx-rolled-back");
  Connection->SetAutoCommit(true);
  Connection->RollbackPrepared(u"tx-rolled-back");
  EXPECT_EQ(Scalar(Connection, "select count(*) from pg_2pc"), "2");
  Exec(Connection, "DROP TABLE pg_2pc");
}

TEST_F(PostgreSqlConnectionTest, IsolationLevelAndReadOnlyReachTheServer) {
  Ref<IZConnection> Connection = Connect();
  // Auto-commit is on, so every SHOW runs in a transaction of its own; the level and the read-only
  // mode must therefore hold for the session and not just for one transaction.
  Connection->SetTransactionIsolation(tiSerializable);
  EXPECT_EQ(Scalar(Connection, "show transaction_isolation"), "serializable");
  Connection->SetTransactionIsolation(tiRepeatableRead);
  EXPECT_EQ(Scalar(Connection, "show transaction_isolation"), "repeatable read");
  Connection->SetReadOnly(true);
  EXPECT_EQ(Scalar(Connection, "show transaction_read_only"), "on");
  Connection->SetReadOnly(false);
  EXPECT_EQ(Scalar(Connection, "show transaction_read_only"), "off");
}

TEST_F(PostgreSqlConnectionTest, StandardConformingStringsFollowTheServerOrTheProperty) {
  struct Case {
    std::string Properties;
    bool Expected;
  } Cases[] = {
      {"", true}, {"standard_conforming_strings=off", false}, {"standard_conforming_strings=on", true}};
  for (const Case& C : Cases) {
    Ref<IZConnection> Connection = Connect(C.Properties);
    Ref<IZPostgreSQLConnection> PG = Supports<IZPostgreSQLConnection>(Connection);
    EXPECT_EQ(PG->GetStandardConformingStrings(), C.Expected) << C.Properties;
    EXPECT_EQ(Scalar(Connection, "show standard_conforming_strings"), C.Expected ? "on" : "off");
    // Escaped texts read back unchanged under either setting.
    const std::string Text = "a'b\\c";
    // The escaped text brings its own quotes, as it is put straight after "select".
    EXPECT_EQ(Scalar(Connection, "select " + U8(Connection->GetEscapeString(U16(Text)))), Text)
        << C.Properties;
    // The length is passed because the data starts with a zero byte, which would end a C string.
    // The four bytes 00, 27, 5c and 78 are a zero, a quote, a backslash and an x, all of which are
    // awkward in a literal.
    EXPECT_EQ(Scalar(Connection, "select encode(" +
                                     U8(Connection->GetBinaryEscapeString(RawByteString("\0'\\x", 4))) +
                                     ", 'hex')"),
              "00275c78")
        << C.Properties;
  }
}

TEST_F(PostgreSqlConnectionTest, ClosingAFailedTransactionRaisesNothing) {
  Ref<IZConnection> Connection = Connect();
  Connection->SetAutoCommit(false);
  Ref<IZStatement> Statement = Connection->CreateStatement();
  // After an error the server rejects further commands until the transaction is rolled back, and
  // the connection is closed in just that state.
  EXPECT_THROW(Statement->ExecuteQuery(u"select 1/0"), EZSQLException);
  Statement->Close();
  EXPECT_NO_THROW(Connection->Close());
}

TEST_F(PostgreSqlConnectionTest, SequencesQuoteTheirNames) {
  Ref<IZConnection> Connection = Connect();
  Exec(Connection, "DROP SEQUENCE IF EXISTS \"pg_seq'q\"");
  Exec(Connection, "CREATE SEQUENCE \"pg_seq'q\"");
  // The name is handed over as a quoted identifier. The single quote inside it matters because
  // PostgreSQL's sequence functions take the name as a string, where it has to be escaped again.
  Ref<IZSequence> Sequence = Connection->CreateSequence(u"\"pg_seq'q\"", 1);
  EXPECT_EQ(Sequence->GetNextValue(), 1);
  EXPECT_EQ(Sequence->GetNextValue(), 2);
  // The current value exists only after GetNextValue in the same session, and reading it does not
  // advance the sequence.
  EXPECT_EQ(Sequence->GetCurrentValue(), 2);
  Exec(Connection, "DROP SEQUENCE \"pg_seq'q\"");
}

}  // namespace
}  // namespace tmx::test
