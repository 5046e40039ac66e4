// The connection component on the real MariaDB server: the chatbot's
// settings, connect errors, transactions that reach the server and direct
// execution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDatasetUtils.h"
#include "datasets/ZSequence.h"
#include "platform/dataset/DBHooks.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/ServerLock.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZConnectionMySQLTest : public MySqlTest {
 protected:
  std::unique_ptr<TServerLock> Lock;  // first in, last out
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    Lock = std::make_unique<TServerLock>(Connect(), "ds_conn");
    Connection = std::make_unique<TZConnection>();
    Configure(*Connection);
  }
  void TearDown() override {
    if (Connection && Connection->Connected()) Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_conn_t");
    Connection.reset();
    MySqlTest::TearDown();
  }

  // As the chatbot's data module sets it up.
  void Configure(TZConnection& C) const { ConfigureChatbotConnection(C, Server); }

  int CountRows() {
    Ref<IZStatement> Statement = Connection->DbcConnection()->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT COUNT(*) FROM ds_conn_t");
    RS->Next();
    const int Count = RS->GetInt(1);
    RS->Close();
    return Count;
  }

  std::unique_ptr<TZConnection> Connection;
};

TEST_F(ZConnectionMySQLTest, ConnectsWithTheChatbotsSettings) {
  Connection->Connect();
  EXPECT_TRUE(Connection->Connected());
  EXPECT_GE(Connection->ServerVersion(), 10000000);
  EXPECT_FALSE(Connection->ServerVersionStr().empty());
  EXPECT_TRUE(Connection->Ping());
  Connection->SetConnected(false);
  EXPECT_FALSE(Connection->Connected());
  Connection->SetConnected(true);
  EXPECT_TRUE(Connection->Connected());
}

TEST_F(ZConnectionMySQLTest, WrongPasswordOrDatabaseRaisesTheServersError) {
  Connection->SetPassword("wrong");
  try {
    Connection->Connect();
    FAIL() << "connected with a wrong password";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 1045);
  }
  EXPECT_FALSE(Connection->Connected());
  Connection->SetPassword(Server.password);
  Connection->SetDatabase("ds_no_such_database");
  EXPECT_THROW(Connection->Connect(), EZSQLException);
  EXPECT_FALSE(Connection->Connected());
}

TEST_F(ZConnectionMySQLTest, TransactionsReachTheServerAtTheOutermostLevel) {
  Connection->Connect();
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_conn_t");
  Connection->ExecuteDirect("CREATE TABLE ds_conn_t (id INT PRIMARY KEY) ENGINE=InnoDB");

  Connection->StartTransaction();
  Connection->StartTransaction();
  Connection->ExecuteDirect("INSERT INTO ds_conn_t VALUES (1)");
  Connection->Commit();  // inner level: nothing reaches the server
  Connection->Rollback();
  EXPECT_EQ(CountRows(), 0);

  Connection->StartTransaction();
  int Rows = 0;
  EXPECT_TRUE(Connection->ExecuteDirect("INSERT INTO ds_conn_t VALUES (2), (3)", Rows));
  EXPECT_EQ(Rows, 2);
  Connection->Commit();
  EXPECT_EQ(CountRows(), 2);
  EXPECT_TRUE(Connection->AutoCommit());

  // A second connection sees the committed rows.
  TZConnection Other;
  Configure(Other);
  Other.Connect();
  Ref<IZResultSet> RS =
      Other.DbcConnection()->CreateStatement()->ExecuteQuery(u"SELECT SUM(id) FROM ds_conn_t");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 5);
  RS->Close();

  EXPECT_TRUE(Connection->ExecuteDirect("DELETE FROM ds_conn_t WHERE id = 99", Rows));
  EXPECT_EQ(Rows, 0);
}

// The session is lost (the server ended it) before a transaction starts, or
// while one runs: the mode stays the one the server took, so that on the
// next session transactions start again instead of failing for good with
// "Invalid operation in non AutoCommit mode".
TEST_F(ZConnectionMySQLTest, ALostSessionLeavesTheConnectionInAutoCommitForTheNextOne) {
  Connection->Connect();
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_conn_t");
  Connection->ExecuteDirect("CREATE TABLE ds_conn_t (id INT PRIMARY KEY) ENGINE=InnoDB");
  Ref<IZConnection> Admin = Connect();
  auto EndSession = [&] {
    Ref<IZResultSet> RS = Connection->DbcConnection()->CreateStatement()->ExecuteQuery(u"SELECT CONNECTION_ID()");
    ASSERT_TRUE(RS->Next());
    const std::string Id = std::to_string(RS->GetLong(1));
    RS->Close();
    Admin->CreateStatement()->ExecuteUpdate(U16("KILL " + Id));
  };
  for (const bool InTransaction : {false, true}) {
    SCOPED_TRACE(InTransaction ? "lost in the transaction" : "lost before the transaction");
    if (InTransaction) Connection->StartTransaction();
    EndSession();
    EXPECT_ANY_THROW({
      if (!InTransaction) Connection->StartTransaction();
      Connection->ExecuteDirect("INSERT INTO ds_conn_t VALUES (1)");
    });
    try {
      Connection->Rollback();  // as a caller gives up the failed work
    } catch (const std::exception&) {
      // a lost session cannot roll back; its transaction ends all the same
    }
    EXPECT_TRUE(Connection->AutoCommit());
    // As the chatbot opens a session the server dropped again.
    if (!Connection->PingServer()) Connection->Connect();
    Connection->StartTransaction();
    Connection->ExecuteDirect("INSERT INTO ds_conn_t VALUES (2)");
    Connection->Commit();
    EXPECT_EQ(CountRows(), 1);
    EXPECT_TRUE(Connection->AutoCommit());
    Connection->ExecuteDirect("DELETE FROM ds_conn_t");
  }
}

TEST_F(ZConnectionMySQLTest, ListsNames) {
  Connection->Connect();
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_conn_t");
  Connection->ExecuteDirect("CREATE TABLE ds_conn_t (id INT PRIMARY KEY, nome VARCHAR(20))");
  TStringList Names;
  Connection->GetCatalogNames(&Names);
  EXPECT_GE(Names.IndexOf(Server.database), 0) << Names.CommaText();
  Connection->GetTableNames("ds_conn%", &Names);
  EXPECT_EQ(Names.CommaText(), "ds_conn_t");
  Connection->GetColumnNames("ds_conn_t", "", &Names);
  EXPECT_EQ(Names.CommaText(), "id,nome");
  Connection->ExecuteDirect("DROP PROCEDURE IF EXISTS ds_conn_p");
  Connection->ExecuteDirect("CREATE PROCEDURE ds_conn_p() SELECT 1");
  Connection->GetStoredProcNames("ds_conn%", &Names);
  EXPECT_EQ(Names.CommaText(), "ds_conn_p");
  Connection->ExecuteDirect("DROP PROCEDURE ds_conn_p");
}

// The program's hooks of the dataset framework, set for one test and taken
// away again whatever happens.
class HooksGuard {
 public:
  ~HooksGuard() {
    SetDBScreen(nullptr);
    SetLoginDialogProc(nullptr);
  }
};

// A screen that remembers every cursor it was given.
class TRecordingScreen : public TDBScreen {
 public:
  TDBScreenCursor Cursor() const override { return FCursor; }
  void SetCursor(TDBScreenCursor Value) override {
    FCursor = Value;
    History.push_back(Value);
  }
  TDBScreenCursor FCursor = dcrDefault;
  std::vector<TDBScreenCursor> History;
};

TEST_F(ZConnectionMySQLTest, TheLoginDialogHookGivesTheAccountOrCancels) {
  HooksGuard Guard;
  Connection->SetPassword("not the password");
  Connection->SetLoginPrompt(true);
  std::vector<std::string> AskedFor;
  SetLoginDialogProc([&](const std::string& Database, std::string& User, std::string& Password) {
    AskedFor.push_back(Database + "/" + User);
    Password = Server.password;
    return true;
  });
  Connection->Connect();
  EXPECT_TRUE(Connection->Connected());
  EXPECT_EQ(AskedFor, std::vector<std::string>{Server.database + "/" + Server.user});
  Connection->Disconnect();

  // A cancelled dialog leaves the component disconnected, without an error.
  bool After = false;
  Connection->AfterConnect = [&](TObject*) { After = true; };
  SetLoginDialogProc([](const std::string&, std::string&, std::string&) { return false; });
  EXPECT_NO_THROW(Connection->Connect());
  EXPECT_FALSE(Connection->Connected());
  EXPECT_FALSE(After);

  // The component's own event comes before the program's dialog.
  Connection->OnLogin = [&](TObject*, std::string&, std::string& Password) { Password = Server.password; };
  Connection->Connect();
  EXPECT_TRUE(Connection->Connected());
  EXPECT_TRUE(After);
}

TEST_F(ZConnectionMySQLTest, TheScreenShowsTheSQLWaitCursorWhileTheServerWorks) {
  HooksGuard Guard;
  TRecordingScreen Screen;
  SetDBScreen(&Screen);
  Connection->SetSQLHourGlass(true);
  TDBScreenCursor DuringWork = dcrDefault;
  Connection->AfterConnect = [&](TObject*) { DuringWork = Screen.Cursor(); };
  Connection->Connect();
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_conn_t");
  Connection->StartTransaction();
  Connection->Commit();
  EXPECT_EQ(Screen.Cursor(), dcrDefault);
  EXPECT_EQ(DuringWork, dcrDefault);  // the connect's cursor is hidden before AfterConnect
  // Every piece of work shows the wait cursor once and restores the former one.
  ASSERT_FALSE(Screen.History.empty());
  for (std::size_t I = 0; I < Screen.History.size(); ++I)
    EXPECT_EQ(Screen.History[I], I % 2 == 0 ? dcrSQLWait : dcrDefault) << I;

  // Nested use changes the screen once; a cursor the program set for its own
  // purpose is left alone.
  Screen.History.clear();
  for (int I = 0; I < 3; ++I) Connection->ShowSQLHourGlass();
  for (int I = 0; I < 3; ++I) Connection->HideSQLHourGlass();
  EXPECT_EQ(Screen.History, (std::vector<TDBScreenCursor>{dcrSQLWait, dcrDefault}));
  Screen.History.clear();
  Screen.FCursor = dcrOther;
  Connection->StartTransaction();
  Connection->Commit();
  EXPECT_TRUE(Screen.History.empty());
  EXPECT_EQ(TZConnection::SqlHourGlassLock(), 0);
}

TEST_F(ZConnectionMySQLTest, ProtocolNamesNeedNoConnection) {
  TStringList Names;
  Connection->GetProtocolNames(&Names);
  EXPECT_GE(Names.IndexOf("mysql-5"), 0);
  EXPECT_GE(Names.IndexOf("MariaDB-10"), 0);
  TStringList Tables;
  EXPECT_THROW(Connection->GetTableNames("", &Tables), EZDatabaseError);
}

// MySQL has no sequences: a sequence component given the connected
// connection raises and stays unattached, so the connection going first
// leaves it nothing dangling.
TEST_F(ZConnectionMySQLTest, ASequenceTheDriverRefusesStaysUnattached) {
  Connection->Connect();
  auto Sequence = std::make_unique<TZSequence>();
  Sequence->SetSequenceName("seq_none");
  EXPECT_THROW(Sequence->SetConnection(Connection.get()), Exception);
  EXPECT_EQ(Sequence->Connection(), nullptr);
  Connection->Disconnect();
  Connection.reset();
  EXPECT_THROW(Sequence->GetNextValue(), EZDatabaseError);
}

}  // namespace
}  // namespace tmx::test
