// The DB-Library connection through the TDS responder: login, USE, the
// settings the driver sends, transactions, isolation levels, errors and a
// server that goes away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/drivers/dblib/DbLibTestSupport.h"

namespace tmx::test {
namespace {

// Queries the connection for the driver's own interface, through which a test reaches the plain
// driver and what it read from the URL.
Ref<IZDBLibConnection> DbLib(const Ref<IZConnection>& Connection) {
  return Supports<IZDBLibConnection>(Connection);
}

// The batches after the login's own settings.
std::vector<std::string> BatchesSince(const TdsResponder& Responder, std::size_t Start) {
  // A copy, so that both iterators below come from one vector even if Batches builds a new one at
  // each call.
  const auto All = Responder.Batches();
  // Start is clamped to the size, so a Start past the end gives an empty list instead of an
  // iterator out of range. With 5 batches and a Start of 3, the last two come back.
  return {All.begin() + static_cast<std::ptrdiff_t>(std::min(Start, All.size())), All.end()};
}

TEST(DbLibConnectionTest, LogsInSelectsTheDatabaseAndSendsItsSettings) {
  // Declared before the connection, and so destroyed after it: the connection's closing still
  // finds a server to talk to. The other tests keep the same order.
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder, "appname=tramontix;language=us_english"));
  EXPECT_FALSE(Connection->IsClosed());
  // An ASSERT, since the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(Responder.Logins().size(), 1u);
  const TdsLogin Login = Responder.Logins()[0];
  EXPECT_EQ(Login.UserName, "tester");
  EXPECT_EQ(Login.Password, "secret");
  EXPECT_EQ(Login.AppName, "tramontix");
  EXPECT_EQ(Login.Language, "us_english");
  // The top byte of the version word tells the protocol: 0x72090002 >> 24 is 0x72, TDS 7.2, which
  // the default protocol of DbLibUrl asks for.
  EXPECT_EQ(Login.TdsVersion >> 24, 0x72u);
  EXPECT_EQ(U8(Connection->GetCatalog()), "testdb");
  // CountBatches looks for a part of the text, so the driver may send more in the same batch; the
  // count of 1 also shows that the settings go out once per login.
  EXPECT_EQ(CountBatches(Responder, "set textsize 2147483647 set quoted_identifier on"), 1);
  EXPECT_EQ(CountBatches(Responder, "SELECT dateformat FROM master.dbo.syslanguages"), 1);
  EXPECT_EQ(U8(Connection->GetMetadata()->GetDatabaseInfo()->GetDatabaseProductName()), "MS SQL");
  Connection->SetCatalog(u"other");
  EXPECT_EQ(U8(Connection->GetCatalog()), "other");
  Connection->Close();
  // The rollback is sent in auto-commit mode too; its condition leaves it to the server whether
  // there is anything to undo.
  EXPECT_EQ(CountBatches(Responder, "if @@trancount > 0 rollback"), 1);
  EXPECT_TRUE(Connection->IsClosed());
  // A closed connection can be opened again and makes a whole new login, hence the second record.
  Connection->Open();
  EXPECT_EQ(Responder.Logins().size(), 2u);
}

TEST(DbLibConnectionTest, FreeTDSWithoutACodePageUsesLatin1) {
  TdsResponder Responder;
  // DbLibUrl adds codepage=UTF-8 unless the properties hold "codepage=". Naming the property
  // without a value keeps that default out, which leaves the choice to the driver.
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder, "codepage="));
  EXPECT_EQ(U8(Connection->GetClientCodePageInformations()->Name), "ISO-8859-1");
  EXPECT_EQ(Connection->GetClientCodePageInformations()->CP, 28591);
}

TEST(DbLibConnectionTest, TheProtocolDumpGoesToTheNamedFile) {
  TdsResponder Responder;
  // The process id keeps test programs running side by side from sharing a dump file.
  const std::string File = ::testing::TempDir() + "dblib-dump-" + std::to_string(::getpid()) + ".log";
  Connect(DbLibUrl(Responder, "tds_dump=true;tds_dump_file=" + File))->Close();
  // The dump is closed through the plain driver of a second connection, which is not opened:
  // GetConnection alone makes the driver reachable, without another login.
  Supports<IZFreeTDSPlainDriver>(
      Supports<IZDBLibConnection>(DriverManager()->GetConnection(U16(DbLibUrl(Responder))))->GetPlainDriver())
      ->tdsDump_Close();
  EXPECT_TRUE(std::filesystem::exists(File));
  std::filesystem::remove(File);
}

// A FreeTDS configuration of the test's own for the responder's server
// name, in force while it lives (the library reads no other file once it
// has found the server's section).
class TFreeTDSConfiguration {
 public:
  // Writes the file before it sets the variable, so FREETDSCONF names a complete file once it is
  // in force. The section is called after address and port together, as the responder's port
  // differs from one instance to the next.
  TFreeTDSConfiguration(const TdsResponder& Responder, const std::string& Setting)
      : FPath(std::filesystem::temp_directory_path() / ("tmx-freetds-" + std::to_string(::getpid()) + ".conf")) {
    const std::string Port = std::to_string(Responder.Port());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // library can read the file.
    std::ofstream(FPath) << "[127.0.0.1:" << Port << "]\n\thost = 127.0.0.1\n\tport = " << Port << "\n\t"
                         << Setting << "\n";
    ::setenv("FREETDSCONF", FPath.c_str(), 1);
  }
  // The variable goes first, so that it does not name a file already removed.
  ~TFreeTDSConfiguration() {
    ::unsetenv("FREETDSCONF");
    std::filesystem::remove(FPath);
  }

 private:
  std::filesystem::path FPath;
};

// Each protocol's login record carries its own version, which beats the
// library's configuration; the Sybase 4.2 protocol sets none and logs in
// with the configuration's. The versions are those of the protocol
// documents: the TDS 7 login's version word, and the four version bytes of
// the older login record (the responder speaks only TDS 7, so those logins
// fail once the record has arrived).
TEST(DbLibConnectionTest, EachProtocolVersionLogsInWithItsOwnVersion) {
  constexpr std::uint32_t Tds42 = 0x04020000, Tds50 = 0x05000000, Tds70 = 0x70000000, Tds72 = 0x72090002;
  // TDS 7.1 has two revisions (0x71000000 and 0x71000001); either will do.
  constexpr std::uint32_t Tds71 = 0x71000000, Tds71Rev1 = 0x71000001;
  const struct {
    const char* Protocol;
    std::set<std::uint32_t> Versions;
    // Whether the responder understands the login. If not, Connect has to throw, and just the
    // login record is checked.
    bool Tds7;
  } Cases[] = {{"FreeTDS_MsSQL<=6.5", {Tds42}, false},        {"FreeTDS_Sybase-10+", {Tds50}, false},
               {"FreeTDS_MsSQL-7.0", {Tds70}, true},          {"FreeTDS_MsSQL-2000", {Tds71, Tds71Rev1}, true},
               {"FreeTDS_MsSQL>=2005", {Tds72}, true},        {"FreeTDS_Sybase<10", {Tds71, Tds71Rev1}, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Protocol);
    TdsResponder Responder;
    // The configuration asks for 7.1 in every case. "FreeTDS_MsSQL<=6.5" must still send
    // 0x04020000, its own version, while "FreeTDS_Sybase<10" sets none and so sends the 7.1
    // written here. Made before the login, which reads it, and destroyed after Connection, which
    // is declared below it.
    TFreeTDSConfiguration Configuration(Responder, "tds version = 7.1");
    Ref<IZConnection> Connection;
    if (C.Tds7) {
      Connection = Connect(DbLibUrl(Responder, "", C.Protocol));
    } else {
      EXPECT_THROW(Connect(DbLibUrl(Responder, "", C.Protocol)), EZSQLException);
    }
    // A failed login leaves its record as well, so the version can be compared for both kinds of
    // case; exactly one record also rules out a second try with another version.
    ASSERT_EQ(Responder.Logins().size(), 1u);
    EXPECT_EQ(Responder.Logins()[0].UserName, "tester");
    EXPECT_TRUE(C.Versions.count(Responder.Logins()[0].TdsVersion))
        << std::hex << "0x" << Responder.Logins()[0].TdsVersion;
    // After a failed login Connection is still null, so the query below is for the TDS 7 cases.
    if (!C.Tds7) continue;
    Ref<IZStatement> Statement = Connection->CreateStatement();
    // Set after the login, whose own batches must not be answered with this row. The query then
    // shows that the session works in the version agreed on, beyond the login itself.
    Responder.OnBatch([](const std::string&) { return TdsResponder::Rows({{IntColumn("n")}, {{TdsValue::Of(7)}}}); });
    Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT 7");
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 7);
  }
}

TEST(DbLibConnectionTest, TheUsersLoginTimeoutIsKept) {
  // A number is taken as it stands, a text that is no number gives 60, and a URL without the
  // property gives 10.
  const struct {
    const char* Property;
    int Seconds;
  } Cases[] = {{"timeout=3", 3}, {"timeout=abc", 60}, {"", 10}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Property);
    TdsResponder Responder;
    std::string Url = DbLibUrl(Responder);
    // Cuts out the ";timeout=5" that DbLibUrl writes, 10 characters, so that the case's own
    // property is the sole timeout in the URL.
    Url.erase(Url.find(";timeout=5"), 10);
    // The empty case adds nothing, not even a separator, so the property is truly absent.
    if (*C.Property) Url += std::string(";") + C.Property;
    Ref<IZConnection> Connection = Connect(Url);
    EXPECT_EQ(DbLib(Connection)->GetPlainDriver()->LoginTime(), C.Seconds);
  }
}

TEST(DbLibConnectionTest, ARefusedLoginRaisesTheServersMessage) {
  TdsResponder Responder;
  Responder.RefuseLogins("Login failed for user 'tester'.");
  RegisterDBLibDriver();
  // Made by hand instead of through Connect, which would throw and take the connection with it;
  // here it outlives the failed Open and its state can be checked.
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(DbLibUrl(Responder)));
  const std::string Message = MessageOf([&] { Connection->Open(); });
  EXPECT_NE(Message.find("Login failed for user 'tester'."), std::string::npos) << Message;
  EXPECT_TRUE(Connection->IsClosed());
}

TEST(DbLibConnectionTest, ManualCommitModeRunsTheDriversTransactionStatements) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  // In auto-commit mode there is no transaction of the user's to end, so both calls raise.
  EXPECT_THROW(Connection->Commit(), std::exception);
  EXPECT_THROW(Connection->Rollback(), std::exception);
  // Taken after the login and the two refused calls, so that the list below holds the work of the
  // next four calls alone.
  std::size_t Start = Responder.Batches().size();
  Connection->SetAutoCommit(false);
  Connection->Commit();
  Connection->Rollback();
  Connection->SetAutoCommit(true);
  // Leaving auto-commit begins a transaction; Commit and Rollback each end theirs and begin the
  // next at once; going back to auto-commit commits the one still open. That makes six batches for
  // four calls.
  EXPECT_EQ(BatchesSince(Responder, Start),
            (std::vector<std::string>{"begin transaction", "commit", "begin transaction", "rollback",
                                      "begin transaction", "commit"}));
  // Closing with pending work rolls it back.
  Connection->SetAutoCommit(false);
  // Taken after SetAutoCommit(false), so its "begin transaction" is not counted with the batches
  // of the close.
  Start = Responder.Batches().size();
  Connection->Close();
  EXPECT_EQ(BatchesSince(Responder, Start), (std::vector<std::string>{"if @@trancount > 0 rollback"}));
  // Opening in manual-commit mode starts the transaction.
  Connection->Open();
  // The last batch, because the transaction must begin after the login's settings have been sent.
  EXPECT_EQ(Responder.Batches().back(), "begin transaction");
}

TEST(DbLibConnectionTest, IsolationLevelsAreSetStatements) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  const std::size_t Start = Responder.Batches().size();
  Connection->SetTransactionIsolation(tiSerializable);
  // The level is already in force, so this call sends nothing: three calls, two statements.
  Connection->SetTransactionIsolation(tiSerializable);
  Connection->SetTransactionIsolation(tiReadUncommitted);
  EXPECT_EQ(BatchesSince(Responder, Start),
            (std::vector<std::string>{"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE",
                                      "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"}));
  // A closed connection keeps the level for its next open.
  Connection->Close();
  // There is no session to send the statement to; the level is stored, and the open below sends it
  // once.
  Connection->SetTransactionIsolation(tiRepeatableRead);
  Connection->Open();
  EXPECT_EQ(CountBatches(Responder, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"), 1);
}

// In manual mode a new level applies from the next transaction: the work
// pending is neither committed nor rolled back by the change.
TEST(DbLibConnectionTest, ALevelChangedInManualModeWaitsForTheTransactionsEnd) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  Connection->SetAutoCommit(false);
  // Counts from after the "begin transaction" of manual mode, so an empty list below means that
  // the level change sent nothing.
  const std::size_t Start = Responder.Batches().size();
  Connection->SetTransactionIsolation(tiSerializable);
  EXPECT_EQ(BatchesSince(Responder, Start), std::vector<std::string>{});
  Connection->Commit();
  // The SET has its place between the end of the old transaction and the start of the new one: the
  // finished work keeps its level and the next runs under the new one.
  EXPECT_EQ(BatchesSince(Responder, Start),
            (std::vector<std::string>{"commit", "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", "begin transaction"}));
  const std::size_t Next = Responder.Batches().size();
  // The same wait, ended by a rollback this time: both ways out of a transaction must apply the
  // stored level.
  Connection->SetTransactionIsolation(tiReadUncommitted);
  Connection->Rollback();
  EXPECT_EQ(BatchesSince(Responder, Next),
            (std::vector<std::string>{"rollback", "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED",
                                      "begin transaction"}));
}

TEST(DbLibConnectionTest, SybaseLevelsAreSetStatementsWithTheLevelNumbers) {
  RegisterDBLibDriver();
  TdsResponder Responder;
  // The connection is not opened, as the responder cannot speak this protocol's TDS 5.0.
  // IsolationStatement builds its text without a server, so it is called directly on the driver's
  // class.
  auto Sybase = Supports<TZDBLibConnection>(
      DriverManager()->GetConnection(U16(DbLibUrl(Responder, "", "FreeTDS_Sybase-10+"))));
  ASSERT_TRUE(Sybase);
  EXPECT_EQ(Sybase->GetProvider(), dpSybase);
  EXPECT_EQ(Sybase->IsolationStatement(tiReadUncommitted), "SET TRANSACTION ISOLATION LEVEL 0");
  EXPECT_EQ(Sybase->IsolationStatement(tiReadCommitted), "SET TRANSACTION ISOLATION LEVEL 1");
  EXPECT_EQ(Sybase->IsolationStatement(tiRepeatableRead), "SET TRANSACTION ISOLATION LEVEL 2");
  EXPECT_EQ(Sybase->IsolationStatement(tiSerializable), "SET TRANSACTION ISOLATION LEVEL 3");
}

TEST(DbLibConnectionTest, ServerErrorsRaiseTheirTextAndInformationalMessagesDoNot) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  // One handler for both outcomes: the misspelt statement fails, and anything else succeeds with
  // one row affected and a message attached.
  Responder.OnBatch([](const std::string& Sql) {
    if (Sql == "SELEKT 1") return TdsResponder::Error("Incorrect syntax near 'SELEKT'.", 102, 15);
    TdsAnswer A = TdsResponder::Done(1);
    A.Statements[0].Messages.push_back({0, 1, 10, "Warning: Null value is eliminated."});
    return A;
  });
  Ref<IZStatement> Statement = Connection->CreateStatement();
  const std::string Message = MessageOf([&] { Statement->ExecuteUpdate(u"SELEKT 1"); });
  EXPECT_NE(Message.find("Incorrect syntax near 'SELEKT'."), std::string::npos) << Message;
  // The message must neither raise nor disturb the count: the 1 of Done(1) comes back.
  EXPECT_EQ(Statement->ExecuteUpdate(u"UPDATE t SET a = 1"), 1);
}

// A batch the server fails without saying why is still a failure.
TEST(DbLibConnectionTest, AFailureWithoutAMessageRaises) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  Responder.OnBatch([](const std::string&) {
    TdsAnswer A = TdsResponder::Done();
    // The statement is marked as failed but carries no message, so the driver has no server text
    // to pass on and must raise one of its own.
    A.Statements[0].Error = true;
    return A;
  });
  Ref<IZStatement> Statement = Connection->CreateStatement();
  const std::string Message = MessageOf([&] { Statement->ExecuteUpdate(u"DELETE FROM t"); });
  EXPECT_NE(Message.find("failure without a message"), std::string::npos) << Message;
}

TEST(DbLibConnectionTest, ADeadProcessIsLoggedInAgainInAutoCommitMode) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  Ref<IZStatement> Statement = Connection->CreateStatement();
  // "kill me" makes the session end instead of getting an answer; any other batch, those of the
  // second login included, reports 2 rows.
  Responder.OnBatch([](const std::string& Sql) {
    if (Sql == "kill me") return TdsAnswer{{}, {}, {}, true};
    return TdsResponder::Done(2);
  });
  // The statement that meets the dead process raises and is not repeated, since the caller cannot
  // tell whether the server ran it.
  EXPECT_THROW(Statement->ExecuteUpdate(u"kill me"), EZSQLException);
  // The same statement object goes on working: the driver logs in again beneath it, which the
  // second login record confirms.
  EXPECT_EQ(Statement->ExecuteUpdate(u"UPDATE t SET a = 1"), 2);
  EXPECT_EQ(Responder.Logins().size(), 2u);
}

// The server rolled the transaction back with the process: its work is
// lost, and the caller hears so instead of a later commit that "succeeds".
TEST(DbLibConnectionTest, ADeadProcessWithAnOpenTransactionRaisesConnectionLost) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  Connection->SetAutoCommit(false);
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Responder.OnBatch([](const std::string& Sql) {
    if (Sql == "kill me") return TdsAnswer{{}, {}, {}, true};
    return TdsResponder::Done(1);
  });
  EXPECT_THROW(Statement->ExecuteUpdate(u"kill me"), EZSQLException);
  // The loss surfaces at the commit. A silent new login here would commit an empty transaction and
  // hide that the work is gone.
  const std::string Message = MessageOf([&] { Connection->Commit(); });
  EXPECT_NE(Message.find("connection lost"), std::string::npos) << Message;
  // Still one login: with a transaction open the driver closes the connection and leaves it to the
  // caller to open it.
  EXPECT_EQ(Responder.Logins().size(), 1u);
  EXPECT_TRUE(Connection->IsClosed());
  EXPECT_EQ(CountBatches(Responder, "commit"), 0);
  Connection->Open();
  EXPECT_EQ(Responder.Logins().size(), 2u);
  // Manual-commit mode outlives the loss, so the new session starts with a transaction of its own.
  EXPECT_EQ(Responder.Batches().back(), "begin transaction");
}

TEST(DbLibConnectionTest, AnsiPaddingStatements) {
  TdsResponder Responder;
  Connect(DbLibUrl(Responder, "ANSI_PADDING=off"));
  EXPECT_EQ(CountBatches(Responder, "SET ANSI_DEFAULTS OFF"), 1);
  EXPECT_EQ(CountBatches(Responder, "SET ANSI_PADDING OFF"), 1);
  // A responder of its own, so that the batches of the first login do not enter the count.
  TdsResponder Other;
  // "1" is accepted as a way to switch the setting on.
  Connect(DbLibUrl(Other, "ANSI_PADDING=1"));
  EXPECT_EQ(CountBatches(Other, "SET ANSI_PADDING ON"), 1);
}

TEST(DbLibConnectionTest, TheServersDateOrderSetsTheReadFormats) {
  TdsResponder Responder;
  // Installed before Connect, because the driver asks for the date order during the login.
  Responder.OnBatch([](const std::string& Sql) {
    if (Sql.find("syslanguages") != std::string::npos)
      return TdsResponder::Rows({{TextColumn("dateformat", 6)}, {{TdsValue::OfText("dmy")}}});
    return TdsResponder::Done();
  });
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  const TZFormatSettings& Read = Connection->GetConSettings()->ReadFormatSettings;
  // The order "dmy" becomes day, month, year with slashes, and the date and time format starts
  // with the same date part.
  EXPECT_EQ(U8(Read.DateFormat), "DD/MM/YYYY");
  EXPECT_EQ(U8(Read.DateTimeFormat), "DD/MM/YYYY HH:NN:SS:ZZZ");
  // Bytes are written as 0x and two hex digits each, without quotes: 01 and AB give 0x01AB.
  EXPECT_EQ(U8(Connection->GetBinaryEscapeString(TBytes{0x01, 0xAB})), "0x01AB");
}

}  // namespace
}  // namespace tmx::test

namespace tmx::test {
namespace {

// A FreeTDS protocol whose login version the library refuses.
class TUnsettableVersionDriver : public TZFreeTDS72PlainDriver {
 public:
  // The name a URL has to give to reach this driver; the test below uses the same text.
  UnicodeString GetProtocol() override { return u"FreeTDS_MsSQL-unsettable"; }
  // A clone has to be of this class too: one of the base class would lose the override below and
  // set a version the library accepts.
  Ref<IZPlainDriver> Clone() override { return MakeRef<TUnsettableVersionDriver>(); }
  // Passes on the result of SetLoginVersion, so that the caller learns of the refusal.
  int dbsetlversion(LOGINREC* Login) override { return SetLoginVersion(Login, 200); }
};

// Makes the plain driver above known under its protocol, so that the driver manager can find it
// from a URL.
class TUnsettableVersionDBLibDriver : public TZDBLibDriver {
 public:
  TUnsettableVersionDBLibDriver() { AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TUnsettableVersionDriver>())); }
};

// Without a login record there is nothing to log in with: the open fails
// plainly instead of using a record the library never made.
TEST(DbLibConnectionTest, NoLoginRecordRaisesBeforeConnecting) {
  TdsResponder Responder;
  Ref<IZDriver> Driver = MakeRef<TUnsettableVersionDBLibDriver>();
  // The driver manager is shared by the whole test program, so this registration has to be taken
  // back below.
  DriverManager()->RegisterDriver(Driver);
  const std::string Message = MessageOf([&] {
    DriverManager()->GetConnection(U16(DbLibUrl(Responder, "", "FreeTDS_MsSQL-unsettable")))->Open();
  });
  // Comes before the checks, and is reached although the open fails, because MessageOf catches the
  // exception.
  DriverManager()->DeregisterDriver(Driver);
  EXPECT_NE(Message.find("gave no login record"), std::string::npos) << Message;
  // No login record arrived at the responder: the failure comes before any login is sent.
  EXPECT_TRUE(Responder.Logins().empty());
}

}  // namespace
}  // namespace tmx::test

namespace tmx::test {
namespace {

// A batch whose first statement fails still holds the results of the
// others: they are discarded, so the next command finds the process free.
TEST(DbLibConnectionTest, AFailedBatchLeavesNoResultsPending) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder));
  Responder.OnBatch([](const std::string& Sql) {
    // Compares the start of the text: "SELECT 1" gets its row, while "SELECT * FROM nowhere ..."
    // and "bad ..." fall through to the failing answer.
    if (Sql.rfind("SELECT 1", 0) == 0) return TdsResponder::Rows({{IntColumn("n")}, {{TdsValue::Of(1)}}});
    TdsAnswer A = TdsResponder::Error("Invalid object name 'nowhere'.", 208);
    // Two result sets follow the error, so discarding just the first of them would still leave one
    // pending.
    for (int I = 0; I < 2; ++I)
      A.Statements.push_back({{}, TdsResultSet{{IntColumn("m")}, {{TdsValue::Of(2)}}}, {}});
    return A;
  });
  // A batch can run through a statement or directly on the connection; both must clear what a
  // failure leaves behind.
  for (const char* Road : {"statement", "connection"}) {
    SCOPED_TRACE(Road);
    if (std::string(Road) == "statement")
      EXPECT_THROW(Connection->CreateStatement()->ExecuteQuery(u"SELECT * FROM nowhere SELECT 2 SELECT 2"),
                   EZSQLException);
    else
      EXPECT_THROW(Supports<TZDBLibConnection>(Connection)->InternalExecuteStatement("bad SELECT 2 SELECT 2"),
                   EZSQLException);
    // DB-Library refuses a new command while results are pending, so this query works only if the
    // failed batch was read to its end. The row's 1 also tells it from the left-over sets, which
    // hold 2.
    Ref<IZResultSet> RS = Connection->CreateStatement()->ExecuteQuery(u"SELECT 1");
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 1);
  }
}

}  // namespace
}  // namespace tmx::test
