// The Oracle connection end to end through the test client library:
// protocols, logon, character sets, isolation levels, the transaction
// contract, versions and the clean-up of failed opens.
#include "drivers/oracle/ZDbcOracle.h"

#include <gtest/gtest.h>

#include "tests/drivers/oracle/OracleTestSupport.h"

namespace tmx::test {
namespace {

using namespace oci;

TZOracleConnection* Native(const Ref<IZConnection>& C) {
  return dynamic_cast<TZOracleConnection*>(C.get());
}

int CountRows(IZConnection* C, const std::string& Table) {
  Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(U16("SELECT COUNT(*) FROM " + Table));
  return RS->Next() ? RS->GetInt(1) : -1;
}

class OracleConnectionTest : public OracleTest {};

TEST_F(OracleConnectionTest, BothProtocolsConnectWithTheDefaultPortAndVersions) {
  for (const char* Protocol : {"oracle", "oracle-9i"}) {
    Ref<IZConnection> C = OpenOracle(OracleUrl(Folder.File("test.db"), "", Protocol));
    EXPECT_FALSE(C->IsClosed());
    EXPECT_EQ(Native(C)->GetPort(), 1521);
    EXPECT_EQ(C->GetClientVersion(), 19003000);
    EXPECT_EQ(C->GetHostVersion(), 19003000);
    EXPECT_EQ(C->PingServer(), 0);
    EXPECT_EQ(C->GetMetadata()->GetDatabaseInfo()->GetDatabaseProductName(), u"Oracle");
    C->Close();
    EXPECT_EQ(C->GetHostVersion(), 0);
  }
}

// A client library without OCIServerRelease connects; the server version
// reads as 0.
TEST_F(OracleConnectionTest, AClientWithoutServerReleaseConnectsWithVersionZero) {
  const std::string File = Folder.File("older.db");
  Ref<IZConnection> C = OpenOracle("zdbc:oracle:///" + File + "?LibLocation=" + TMX_ORACLE_TEST_CLIENT_NORELEASE);
  EXPECT_FALSE(C->IsClosed());
  EXPECT_EQ(C->GetHostVersion(), 0);
  ExecSQL(C.get(), "CREATE TABLE t (id NUMBER(10))");
}

TEST_F(OracleConnectionTest, StatementCachingFollowsItsProperty) {
  EXPECT_TRUE(Native(Open())->StatementCaching());
  EXPECT_EQ(Native(Open())->StatementCacheSize(), 30);
  EXPECT_EQ(Native(Open("StatementCache=12"))->StatementCacheSize(), 12);
  // Numbers are not read as true.
  for (const char* Value : {"false", "1", "no"})
    EXPECT_FALSE(Native(Open(std::string("ServerCachedStmts=") + Value))->StatementCaching()) << Value;
  EXPECT_TRUE(Native(Open("ServerCachedStmts=YES"))->StatementCaching());
}

// The password reaches the server in the client character set, as the user
// name does, not cut to one byte per character.
TEST_F(OracleConnectionTest, ThePasswordIsSentInTheClientCharacterSet) {
  Client().SetCredentials("scott", "s\xC3\xA9nha\xE2\x82\xAC");
  Ref<IZConnection> C = Open("username=scott;password=s\xC3\xA9nha\xE2\x82\xAC");
  EXPECT_FALSE(C->IsClosed());
  EXPECT_EQ(Client().LastPassword(), "s\xC3\xA9nha\xE2\x82\xAC");
  C->Close();
  try {
    Open("username=scott;password=wrong");
    FAIL() << "logged on with a wrong password";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 1017);
  }
}

// Without a configured character set the environment's is adopted and the
// session opens again with it, in the same environment.
TEST_F(OracleConnectionTest, TheEnvironmentCharacterSetIsAdoptedOnce) {
  Ref<IZConnection> C = Open();
  EXPECT_EQ(C->GetConSettings()->ClientCodePage->Name, u"AL32UTF8");
  EXPECT_EQ(Client().CallCount("OCIEnvNlsCreate"), 1);
  EXPECT_EQ(Client().CallCount("OCIServerAttach"), 2);
  Client().Reset();
  Ref<IZConnection> Configured = Open("codepage=WE8MSWIN1252");
  EXPECT_EQ(Configured->GetConSettings()->ClientCodePage->CP, 1252);
  EXPECT_EQ(Client().CallCount("OCIServerAttach"), 1);
}

TEST_F(OracleConnectionTest, AnUnknownEnvironmentCharacterSetIsRefusedByItsId) {
  Client().SetEnvCharset(999);
  try {
    Open();
    FAIL() << "opened with an unknown character set";
  } catch (const EZSQLException& E) {
    EXPECT_NE(std::string(E.what()).find("999"), std::string::npos) << E.what();
  }
  EXPECT_EQ(Client().CallCount("OCIServerAttach"), 1);
}

struct IsolationCase {
  TZTransactIsolationLevel Level;
  ub4 Flags;
};

TEST_F(OracleConnectionTest, IsolationLevelsStartTheirTransactions) {
  Ref<IZConnection> C = Open();
  EXPECT_EQ(Client().LastTransFlags(), 0u);
  // Repeatable read is given by serializable transactions, never silently
  // weakened to read committed.
  const IsolationCase Cases[] = {{tiSerializable, OCI_TRANS_SERIALIZABLE},
                                 {tiReadCommitted, 0},
                                 {tiRepeatableRead, OCI_TRANS_SERIALIZABLE},
                                 {tiNone, 0}};
  for (const IsolationCase& I : Cases) {
    C->SetTransactionIsolation(I.Level);
    EXPECT_EQ(Client().LastTransFlags(), I.Flags) << I.Level;
    EXPECT_EQ(C->GetTransactionIsolation(), I.Level);
  }
  try {
    C->SetTransactionIsolation(tiReadUncommitted);
    FAIL() << "read uncommitted accepted";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Transaction isolation level is not supported");
  }
  EXPECT_EQ(C->GetTransactionIsolation(), tiNone);
  EXPECT_EQ(C->PingServer(), 0);
}

// Changing the level in manual mode neither discards nor commits the work
// pending: it stays the caller's to commit or roll back, and the level
// begins with the next transaction.
TEST_F(OracleConnectionTest, ChangingTheIsolationLevelKeepsThePendingWork) {
  Ref<IZConnection> C = Open();
  ExecSQL(C.get(), "CREATE TABLE t (id NUMBER(10))");
  Ref<IZConnection> Other = Open();
  C->SetAutoCommit(false);
  ExecSQL(C.get(), "INSERT INTO t VALUES (1)");
  C->SetTransactionIsolation(tiSerializable);
  EXPECT_EQ(CountRows(C.get(), "t"), 1);
  EXPECT_EQ(CountRows(Other.get(), "t"), 0);
  EXPECT_EQ(Client().LastTransFlags(), 0u);
  C->Commit();
  EXPECT_EQ(CountRows(Other.get(), "t"), 1);
  EXPECT_EQ(Client().LastTransFlags(), OCI_TRANS_SERIALIZABLE);

  ExecSQL(C.get(), "INSERT INTO t VALUES (2)");
  C->SetTransactionIsolation(tiReadCommitted);
  EXPECT_EQ(CountRows(C.get(), "t"), 2);
  C->Rollback();
  EXPECT_EQ(CountRows(C.get(), "t"), 1);
  EXPECT_EQ(Client().LastTransFlags(), 0u);
}

// Leaving manual mode commits; closing with pending work rolls it back.
TEST_F(OracleConnectionTest, AutoCommitCommitsAndClosingRollsBack) {
  Ref<IZConnection> C = Open();
  ExecSQL(C.get(), "CREATE TABLE t (id NUMBER(10))");
  C->SetAutoCommit(false);
  ExecSQL(C.get(), "INSERT INTO t VALUES (1)");
  C->SetAutoCommit(true);
  ExecSQL(C.get(), "INSERT INTO t VALUES (2)");
  Ref<IZConnection> Other = Open();
  EXPECT_EQ(CountRows(Other.get(), "t"), 2);
  C->SetAutoCommit(false);
  ExecSQL(C.get(), "INSERT INTO t VALUES (3)");
  C->Close();
  EXPECT_EQ(CountRows(Other.get(), "t"), 2);
  C->Open();
  C->SetAutoCommit(false);
  ExecSQL(C.get(), "INSERT INTO t VALUES (4)");
  C->Rollback();
  ExecSQL(C.get(), "INSERT INTO t VALUES (5)");
  C->Commit();
  EXPECT_EQ(CountRows(Other.get(), "t"), 3);
}

// A failed attach or logon leaves the connection closed with nothing but its
// environment allocated, and it opens on the next try.
TEST_F(OracleConnectionTest, FailedOpensFreeTheirHandlesAndTheConnectionOpensLater) {
  for (const char* Call : {"OCIServerAttach", "OCISessionBegin", "OCITransStart"}) {
    SCOPED_TRACE(Call);
    const int Before = Client().LiveObjects();
    {
      RegisterOracleDriver();
      Ref<IZConnection> C = DriverManager()->GetConnection(U16(Url));
      Client().FailNext(Call, OCI_ERROR, 12541, "ORA-12541: TNS:no listener");
      try {
        C->Open();
        FAIL() << "opened";
      } catch (const EZSQLException& E) {
        EXPECT_EQ(E.ErrorCode(), 12541);
      }
      EXPECT_TRUE(C->IsClosed());
      EXPECT_EQ(Client().LiveObjects(), Before + 1) << "only the environment stays";
      C->Open();
      EXPECT_FALSE(C->IsClosed());
      C->Close();
      EXPECT_EQ(Client().LiveObjects(), Before + 1);
    }
    EXPECT_EQ(Client().LiveObjects(), Before);
  }
}

TEST_F(OracleConnectionTest, WarningsAreLoggedOnceAndTheOpenGoesOn) {
  Ref<TRecordingListener> Listener = MakeRef<TRecordingListener>();
  DriverManager()->AddLoggingListener(Listener);
  Client().FailNext("OCISessionBegin", OCI_SUCCESS_WITH_INFO, 28002, "ORA-28002: the password will expire");
  Ref<IZConnection> C = Open();
  EXPECT_FALSE(C->IsClosed());
  EXPECT_EQ(Listener->Count("ORA-28002"), 1);
  DriverManager()->RemoveLoggingListener(Listener);
}

TEST_F(OracleConnectionTest, ACloseThatFailsStillFreesEveryHandle) {
  const int Before = Client().LiveObjects();
  Ref<IZConnection> C = Open();
  Client().FailNext("OCISessionEnd", OCI_ERROR, 1012, "ORA-01012: not logged on");
  EXPECT_THROW(C->Close(), EZSQLException);
  EXPECT_TRUE(C->IsClosed());
  EXPECT_EQ(Client().LiveObjects(), Before + 1);
}

TEST_F(OracleConnectionTest, BinaryLiteralsAndSequenceTexts) {
  Ref<IZConnection> C = Open();
  EXPECT_EQ(C->GetBinaryEscapeString(TBytes{0x01, 0xAB}), u"'01AB'");
  Ref<IZSequence> S = C->CreateSequence(u"S", 1);
  EXPECT_EQ(S->GetNextValueSQL(), u"SELECT S.NEXTVAL FROM DUAL");
  EXPECT_EQ(S->GetCurrentValueSQL(), u"SELECT S.CURRVAL FROM DUAL");
}

}  // namespace
}  // namespace tmx::test
