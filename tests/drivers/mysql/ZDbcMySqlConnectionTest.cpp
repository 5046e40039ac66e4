// The MySQL connection against the real server: every protocol, URL options
// and client flags, transactions, isolation, escaping and connect errors.
#include <gtest/gtest.h>

#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "src/core/ZMessages.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

using MySqlConnectionTest = MySqlTest;

// Runs SQL on a statement of its own and gives one column of the first row as UTF-8 text. Columns
// count from 1; further rows are ignored, and an empty result gives "<no row>", so a comparison
// fails with a readable text.
std::string QueryOne(const Ref<IZConnection>& Connection, const std::string& SQL, int Column = 1) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(U16(SQL));
  std::string Result = RS->Next() ? U8(RS->GetString(Column)) : "<no row>";
  RS->Close();
  Statement->Close();
  return Result;
}

TEST_F(MySqlConnectionTest, EveryNetworkProtocolConnectsAndQueries) {
  for (const char* Protocol : {"mysql", "mysql-4.1", "mysql-5", "MariaDB-5", "MariaDB-10"}) {
    SCOPED_TRACE(Protocol);
    Ref<IZConnection> Connection = Connect("", Protocol);
    EXPECT_EQ(QueryOne(Connection, "SELECT 40+2"), "42");
    // Logging in alone is not enough: DATABASE() shows that the database named in the URL was
    // selected as well.
    EXPECT_EQ(QueryOne(Connection, "SELECT DATABASE()"), Server.database);
    Connection->Close();
    EXPECT_TRUE(Connection->IsClosed());
  }
}

TEST_F(MySqlConnectionTest, ClientVersionIsTheInterfaceVersionNotThePackageNumber) {
  Ref<IZConnection> Connection = Connect();
  // Connector/C 3.x answers 30320 to mysql_get_client_version; the version
  // decisions need the server line it implements (10.x or later).
  EXPECT_GE(Connection->GetClientVersion(), 10000000);
  // The major version counts in millions, so 10000000 stands for 10.0.0.
  EXPECT_GE(Connection->GetHostVersion(), 10000000);
  auto* MySQL = dynamic_cast<IZMySQLConnection*>(Connection.get());
  ASSERT_NE(MySQL, nullptr);
  EXPECT_TRUE(MySQL->GetPlainDriver()->IsMariaDBDriver());
  EXPECT_TRUE(MySQL->SupportsFieldTypeBit());
}

// The server's version is no statement: after a statement the server
// refused, asking for it answers the version instead of that error again
// (the client keeps the last error on the handle).
TEST_F(MySqlConnectionTest, HostVersionAfterARefusedStatementIsNoError) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  EXPECT_THROW(Statement->ExecuteQuery(u"SELECT * FROM no_such_table_here"), EZSQLException);
  // Starts at 0 so that the range check below fails too when the call raises and assigns nothing.
  int Version = 0;
  EXPECT_NO_THROW(Version = Connection->GetHostVersion());
  EXPECT_GE(Version, 10000000);
  EXPECT_EQ(QueryOne(Connection, "SELECT 40+2"), "42");
}

TEST_F(MySqlConnectionTest, WrongPasswordRaisesTheServersErrorAndStaysClosed) {
  // GetConnection only builds the object; the login happens in Open. The URL is put together by
  // hand because just the password may differ from the working one.
  Ref<IZConnection> Connection = DriverManager()->GetConnection(
      U16("zdbc:mysql://" + Server.host + ":" + std::to_string(Server.port) + "/" + Server.database +
          "?username=" + Server.user + ";password=wrong"));
  try {
    Connection->Open();
    FAIL() << "connected with a wrong password";
  } catch (const EZSQLException& E) {
    // 1045 is the server's own code for a refused login, so the number has to come through the
    // exception unchanged.
    EXPECT_EQ(E.ErrorCode(), 1045);
    // rfind with start position 0 can match only at the beginning, which makes this a "starts
    // with" test; the rest of the message names user and host and varies.
    EXPECT_EQ(std::string(E.what()).rfind("SQL Error: Access denied", 0), 0u) << E.what();
  }
  EXPECT_TRUE(Connection->IsClosed());
  EXPECT_EQ(Connection->PingServer(), -1);
}

TEST_F(MySqlConnectionTest, OptionsReachTheClient) {
  // A flag option counts by presence, whatever its text says.
  Ref<IZConnection> Compressed = Connect("MYSQL_OPT_COMPRESS=FALSE");
  // SHOW STATUS answers name and value, so the value is read from column 2.
  EXPECT_EQ(QueryOne(Compressed, "SHOW SESSION STATUS LIKE 'Compression'", 2), "ON");
  Ref<IZConnection> ViaCompress = Connect("compress=true");
  EXPECT_EQ(QueryOne(ViaCompress, "SHOW SESSION STATUS LIKE 'Compression'", 2), "ON");
  Ref<IZConnection> Plain = Connect();
  // The counter-check: without an option the session is uncompressed, so the two "ON" answers
  // above come from the options and not from a default.
  EXPECT_EQ(QueryOne(Plain, "SHOW SESSION STATUS LIKE 'Compression'", 2), "OFF");
  // A text option in the client code page.
  Ref<IZConnection> WithInit = Connect("MYSQL_INIT_COMMAND=SET @tmx_init='héllo'");
  // A user variable lives only in its session, so finding it here shows that the init command ran
  // on this very connection. The é would come back altered if the text were encoded wrongly on the
  // way.
  EXPECT_EQ(QueryOne(WithInit, "SELECT @tmx_init"), "héllo");
}

TEST_F(MySqlConnectionTest, ClientFlagsFromProperties) {
  // CLIENT_FOUND_ROWS: an UPDATE counts matched rows, not changed ones.
  Ref<IZConnection> Found = Connect("CLIENT_FOUND_ROWS=TRUE;CLIENT_MULTI_STATEMENTS=YES");
  // The same server without the flags, to compare the counts with.
  Ref<IZConnection> Changed = Connect();
  Exec(Changed, "CREATE TABLE IF NOT EXISTS conn_flags (id INT PRIMARY KEY, v INT)");
  // The row already holds v=5, so the UPDATE to 5 below matches one row and changes none: 1 with
  // CLIENT_FOUND_ROWS, 0 without. REPLACE also resets a row left by an earlier run.
  Exec(Changed, "REPLACE INTO conn_flags VALUES (1, 5)");
  Ref<IZStatement> S1 = Found->CreateStatement();
  EXPECT_EQ(S1->ExecuteUpdate(UnicodeString(u"UPDATE conn_flags SET v=5 WHERE id=1")), 1);
  Ref<IZStatement> S2 = Changed->CreateStatement();
  EXPECT_EQ(S2->ExecuteUpdate(UnicodeString(u"UPDATE conn_flags SET v=5 WHERE id=1")), 0);
  // CLIENT_MULTI_STATEMENTS: two statements in one text.
  EXPECT_EQ(QueryOne(Found, "UPDATE conn_flags SET v=6 WHERE id=1; SELECT v FROM conn_flags WHERE id=1"),
            "6");
  Exec(Changed, "DROP TABLE conn_flags");
}

// What the client library holds for an open connection, asked of the same
// library this program links.
TEST_F(MySqlConnectionTest, TimeoutAndSslSettingsReachTheClient) {
  // Opens a connection with the given properties and reads the timeout back from its client
  // handle, so the value checked is the one the library holds, not the one in the URL.
  auto ConnectTimeout = [this](const std::string& Properties) {
    Ref<IZConnection> Connection = Connect(Properties);
    unsigned int Value = 0;
    mysql_get_optionv(dynamic_cast<IZMySQLConnection*>(Connection.get())->GetConnectionHandle(),
                      MYSQL_OPT_CONNECT_TIMEOUT, &Value);
    return Value;
  };
  EXPECT_EQ(ConnectTimeout("timeout=30"), 30u);
  // Converted straight to the library's unsigned int, -5 would read back as 4294967291.
  EXPECT_EQ(ConnectTimeout("timeout=-5"), 0u) << "a negative timeout is ignored";
  EXPECT_EQ(ConnectTimeout("timeout=30;MYSQL_OPT_CONNECT_TIMEOUT=7"), 7u) << "the explicit option wins";

  auto SslCa = [this](const std::string& Properties) {
    Ref<IZConnection> Connection = Connect(Properties);
    const char* Value = nullptr;
    mysql_get_optionv(dynamic_cast<IZMySQLConnection*>(Connection.get())->GetConnectionHandle(),
                      MYSQL_OPT_SSL_CA, &Value);
    // The pointer leads into the handle's own storage, so the text is copied while Connection is
    // still alive. An unset option leaves it null, which std::string cannot be built from.
    return std::string(Value ? Value : "<none>");
  };
  // The server runs without TLS; the client falls back to a plain session.
  EXPECT_EQ(SslCa("MYSQL_SSL=true;MYSQL_SSL_CA=/etc/tmx/ca.pem"), "/etc/tmx/ca.pem");
  // The path alone does not count: with MYSQL_SSL off the CA file is not handed to the client at
  // all.
  EXPECT_EQ(SslCa("MYSQL_SSL=false;MYSQL_SSL_CA=/etc/tmx/ca.pem"), "<none>");
}

TEST_F(MySqlConnectionTest, DblessStillSelectsTheDatabase) {
  Ref<IZConnection> Connection = Connect("dbless=true");
  EXPECT_EQ(QueryOne(Connection, "SELECT DATABASE()"), Server.database);
}

TEST_F(MySqlConnectionTest, TransactionsCommitAndRollBack) {
  Ref<IZConnection> Connection = Connect();
  // The engine is named because a rollback needs a transactional one; in a MyISAM table the first
  // insert would stay and the count would be 1.
  Exec(Connection, "CREATE TABLE IF NOT EXISTS conn_tx (id INT PRIMARY KEY) ENGINE=InnoDB");
  // Rows left by an interrupted run would upset the counts below.
  Exec(Connection, "DELETE FROM conn_tx");
  // Commit and rollback need a transaction.
  EXPECT_THROW(Connection->Commit(), Exception);
  EXPECT_THROW(Connection->Rollback(), Exception);
  Connection->SetAutoCommit(false);
  Exec(Connection, "INSERT INTO conn_tx VALUES (1)");
  Connection->Rollback();
  EXPECT_EQ(QueryOne(Connection, "SELECT COUNT(*) FROM conn_tx"), "0");
  // No new start is needed: the connection stays out of auto-commit after the rollback, so this
  // insert belongs to the next transaction.
  Exec(Connection, "INSERT INTO conn_tx VALUES (2)");
  Connection->Commit();
  // Counted from a second session, which sees row 2 only if it was really committed; the writing
  // session would see it either way.
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(QueryOne(Other, "SELECT COUNT(*) FROM conn_tx"), "1");
  Connection->SetAutoCommit(true);
  Exec(Connection, "DROP TABLE conn_tx");
}

TEST_F(MySqlConnectionTest, CommitInAutoCommitRaisesEvenWhenClosed) {
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(MySqlUrl(Server)));
  ASSERT_TRUE(Connection->IsClosed());
  try {
    Connection->Commit();
    FAIL();
  } catch (const Exception& E) {
    // The message tells which check came first: the auto-commit rule is applied before the missing
    // connection matters.
    EXPECT_STREQ(E.what(), SInvalidOpInAutoCommit);
  }
}

TEST_F(MySqlConnectionTest, AutoCommitOffBeforeOpenIsAppliedAtConnect) {
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(MySqlUrl(Server)));
  // There is no session yet to send this to, so the object has to remember it until Open.
  Connection->SetAutoCommit(false);
  Connection->Open();
  // Asks the server and not the connection object, whose own flag would be off even if nothing had
  // been sent.
  EXPECT_EQ(QueryOne(Connection, "SELECT @@autocommit"), "0");
}

TEST_F(MySqlConnectionTest, IsolationLevelIsSentToTheServer) {
  Ref<IZConnection> Connection = Connect();
  // REPEATABLE-READ, the usual server default, comes last: after three other levels it can only be
  // read back if it was sent.
  const struct {
    TZTransactIsolationLevel Level;
    const char* Server;
  } Cases[] = {{tiReadCommitted, "READ-COMMITTED"},
               {tiSerializable, "SERIALIZABLE"},
               {tiReadUncommitted, "READ-UNCOMMITTED"},
               {tiRepeatableRead, "REPEATABLE-READ"}};
  for (const auto& Case : Cases) {
    Connection->SetTransactionIsolation(Case.Level);
    EXPECT_EQ(QueryOne(Connection, "SELECT @@session.tx_isolation"), Case.Server);
  }
  // A level chosen before the connect is applied by Open.
  Ref<IZConnection> Later = DriverManager()->GetConnection(U16(MySqlUrl(Server)));
  Later->SetTransactionIsolation(tiSerializable);
  Later->Open();
  EXPECT_EQ(QueryOne(Later, "SELECT @@session.tx_isolation"), "SERIALIZABLE");
}

TEST_F(MySqlConnectionTest, EscapesTextForLiterals) {
  Ref<IZConnection> Connection = Connect();
  // The length is given because the text holds a zero byte, where a plain C string would end after
  // 21 characters. The 27 bytes are the 26 written ones and the literal's closing zero, so a zero
  // byte is tested in the middle and at the end.
  const RawByteString Nasty("it's a \"quote\" \\ and \0 nul", 27);
  const RawByteString Quoted = Connection->EscapeString(Nasty);
  EXPECT_EQ(Quoted.front(), '\'');
  EXPECT_EQ(Quoted.back(), '\'');
  Ref<IZStatement> Statement = Connection->CreateStatement();
  // EscapeString supplies the outer quotes, so its result follows SELECT directly; the bytes go
  // out raw, without a conversion from UTF-16.
  Ref<IZResultSet> RS = Statement->ExecuteQuery(RawByteString("SELECT ") + Quoted);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetRawByteString(1), Nasty);
  // The UTF-16 form: ä passes unchanged and only the quote gets a backslash, so three characters
  // become six with the outer quotes.
  EXPECT_EQ(U8(Connection->GetEscapeString(UnicodeString(u"ä'b"))), "'ä\\'b'");
}

// Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character and a
// quote is doubled; the literal reads back whole, never as a lone quote.
TEST_F(MySqlConnectionTest, EscapesTextUnderNoBackslashEscapes) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  // The mode changes on an open connection through an ordinary statement, so the escaping must
  // follow the session's present state, not the one at connect.
  Statement->ExecuteUpdate(u"SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
  // For the text \' the right literal is '\''': the backslash stays single and the quote is
  // doubled. Backslash escaping would give '\\\'', whose last two quotes read as one doubled
  // quote, leaving the literal open.
  for (const RawByteString& Text :
       {RawByteString("it's \\ a 'quote'"), RawByteString("\\'"), RawByteString("")}) {
    const RawByteString Quoted = Connection->EscapeString(Text);
    // Even the empty text needs its two outer quotes; without them the SELECT would have nothing
    // to select.
    ASSERT_GE(Quoted.size(), 2u) << Text;
    Ref<IZResultSet> RS = Statement->ExecuteQuery(RawByteString("SELECT ") + Quoted);
    ASSERT_TRUE(RS->Next()) << Text;
    EXPECT_EQ(RS->GetRawByteString(1), Text);
    RS->Close();
  }
}

TEST_F(MySqlConnectionTest, CharacterSetFromProperty) {
  Ref<IZConnection> Connection = Connect("codepage=latin1");
  EXPECT_EQ(QueryOne(Connection, "SELECT @@character_set_client"), "latin1");
  // The server's latin1 is Windows-1252, so the driver must convert with code page 1252 and agree
  // with what the server was told.
  EXPECT_EQ(Connection->GetConSettings()->ClientCodePage->CP, 1252);
  Ref<IZConnection> Utf8 = Connect("codepage=utf8mb4");
  EXPECT_EQ(QueryOne(Utf8, "SELECT @@character_set_client"), "utf8mb4");
}

TEST_F(MySqlConnectionTest, CallableFactoryDoesNotOpenOthersDo) {
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(MySqlUrl(Server)));
  try {
    // Whether this raises does not matter here; only the connection's state afterwards is checked.
    Connection->PrepareCall(UnicodeString(u"p"));
  } catch (const EZSQLException&) {
  }
  EXPECT_TRUE(Connection->IsClosed());
  // Open is not called anywhere in this test: preparing the statement has to connect by itself.
  Connection->PrepareStatement(UnicodeString(u"SELECT 1"));
  EXPECT_FALSE(Connection->IsClosed());
}

TEST_F(MySqlConnectionTest, DatabaseNameAndPing) {
  Ref<IZConnection> Connection = Connect();
  auto* MySQL = dynamic_cast<IZMySQLConnection*>(Connection.get());
  EXPECT_EQ(U8(MySQL->GetDatabaseName()), Server.database);
  // 0 means the server answered; a connection that is not open gives -1, as the wrong-password
  // test shows.
  EXPECT_EQ(Connection->PingServer(), 0);
}

// Records what the driver logs during one test. The listener is added before the test body
// connects, so the connect itself is recorded, and each test gets a new one, so counts start at
// zero.
class MySqlLoggingTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    Listener = MakeRef<TRecordingListener>();
    DriverManager()->AddLoggingListener(Listener);
  }
  void TearDown() override {
    // The driver manager is shared by the tests and would otherwise go on feeding this listener
    // after its test.
    DriverManager()->RemoveLoggingListener(Listener);
    MySqlTest::TearDown();
  }
  Ref<TRecordingListener> Listener;
};

TEST_F(MySqlLoggingTest, ConnectDisconnectAndErrorsAreLogged) {
  Ref<IZConnection> Connection = Connect();
  EXPECT_EQ(Listener->Count(std::to_string(lcConnect) + "|CONNECT TO \"" + Server.database + "\" AS USER \"" +
                            Server.user + "\""),
            1);
  Ref<IZStatement> Statement = Connection->CreateStatement();
  EXPECT_THROW(Statement->ExecuteUpdate(UnicodeString(u"SELEKT 1")), EZSQLException);
  // 1064 is the server's code for a syntax error.
  EXPECT_EQ(Listener->Count("|SELEKT 1|1064"), 1) << "the failed statement is logged with its code";
  Connection->Close();
  EXPECT_EQ(Listener->Count(std::to_string(lcDisconnect) + "|DISCONNECT FROM \"" + Server.database + "\""),
            1);
}

TEST_F(MySqlLoggingTest, DatabaseNameIsAskedOncePerConnection) {
  Ref<IZConnection> Connection = Connect();
  auto* MySQL = dynamic_cast<IZMySQLConnection*>(Connection.get());
  // Open asked already (for the catalog); later questions use the answer.
  EXPECT_EQ(U8(MySQL->GetDatabaseName()), Server.database);
  EXPECT_EQ(U8(MySQL->GetDatabaseName()), Server.database);
  // One question from Open and none from the two calls above; without the kept answer the count
  // would be 3.
  EXPECT_EQ(Listener->Count("select database()"), 1);
}

TEST_F(MySqlLoggingTest, SilentModeRaisesUnloggedAborts) {
  Ref<IZConnection> Connection = Connect();
  auto* MySQL = dynamic_cast<IZMySQLConnection*>(Connection.get());
  MYSQL* Handle = MySQL->GetConnectionHandle();
  // Goes through the plain driver, which reports failure by its result and raises nothing. That
  // leaves the error pending on the handle for CheckMySQLError to find, so the test stops here if
  // the statement succeeds.
  ASSERT_NE(MySQL->GetPlainDriver()->ExecQuery(Handle, "SELEKT 2"), 0);
  // Taken after the failed statement, so that only lines added by the check itself would make a
  // difference.
  const std::size_t Logged = Listener->Lines.size();
  // Must be paired with the Leave call below. A missing error is therefore noted with ADD_FAILURE,
  // which goes on, and not with FAIL, which would return and leave silent mode on.
  EnterSilentMySQLError();
  try {
    CheckMySQLError(MySQL->GetPlainDriver().get(), Handle, lcExecute, "SELEKT 2",
                    Connection->GetConSettings());
    ADD_FAILURE() << "no error raised";
  } catch (const EZMySQLSilentException& E) {
    EXPECT_EQ(std::string(E.what()).rfind("SQL Error: You have an error", 0), 0u);
  }
  LeaveSilentMySQLError();
  EXPECT_EQ(Listener->Lines.size(), Logged);
  // The handle still holds the same error, since no other statement ran on it; outside silent mode
  // the same call raises the ordinary exception.
  EXPECT_THROW(CheckMySQLError(MySQL->GetPlainDriver().get(), Handle, lcExecute, "SELEKT 2",
                               Connection->GetConSettings()),
               EZSQLException);
}

}  // namespace
}  // namespace tmx::test
