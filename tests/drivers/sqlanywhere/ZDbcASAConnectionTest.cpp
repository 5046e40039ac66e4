// The connection: connect strings, the options sent to the server, the
// character set, transactions and the failures of opening.
#include <gtest/gtest.h>

#include "drivers/sqlanywhere/ZDbcASA.h"
#include "tests/drivers/sqlanywhere/ASATestSupport.h"

namespace tmx::test {
namespace {

// Runs the driver's connection through the test client library and judges it from two sides: what
// the connection reports, and which lines the library writes to its journal. The library is one
// instance for the whole process, so its password, character set and journal outlive a test; the
// fixture resets the password and the journal, while a test that changes the character set puts it
// back itself. Connections that use the fixture's folder share one database file, which lets a
// second connection show what the first really committed. The journal is searched for substrings,
// so it has to be cleared before the action under test.
class ASAConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterASADriver();
    Client().ClearJournal();
    Client().SetPassword("sql");
  }
  void TearDown() override { Client().SetPassword("sql"); }
  static TASATestClient& Client() { return TASATestClient::Main(); }
  std::string Url(const std::string& Properties = std::string()) const {
    return ASAUrl(Folder.File("connection.db"), Properties);
  }
  // The condition is pasted into the query text, and the table t must exist already. A result
  // without a row gives -1, so it cannot pass for a count of zero.
  int Count(IZConnection* C, const std::string& Where) {
    Ref<IZStatement> S = C->CreateStatement();
    Ref<IZResultSet> RS = S->ExecuteQuery(U16("SELECT COUNT(*) FROM t WHERE " + Where));
    return RS->Next() ? RS->GetInt(1) : -1;
  }

  TTempFolder Folder{"tmx-asa"};
};

TEST_F(ASAConnectionTest, ConnectStringsAreBuiltFromTheUrl) {
  struct TCase {
    const char* Url;
    const char* Expected;
  };
  // A database path ending in .DB or .db goes into DBF, while a bare name such as demo goes into
  // DBN. The port becomes a tcpip link by itself, but with CommLinks given, as in the fourth case,
  // the links come from that property and 2638 is dropped.
  const TCase Cases[] = {
      {"zdbc:asa://srv:2638/C:\\data\\Demo.DB?username=u;password=p",
       "ENG=\"srv\"; UID=\"u\"; PWD=\"p\"; DBF=\"C:\\data\\Demo.DB\"; LINKS=tcpip(PORT=2638); "},
      {"zdbc:asa:///demo?username=u", "UID=\"u\"; DBN=\"demo\"; "},
      {"zdbc:asa://srv/demo?CommLinks=shmem;LINKS=tcpip(HOST=h)", "ENG=\"srv\"; DBN=\"demo\"; LINKS=tcpip(HOST=h); "},
      {"zdbc:asa://srv:2638/demo?CommLinks=shmem", "ENG=\"srv\"; DBN=\"demo\"; CommLinks=shmem; "},
      // A quote in a value stays inside the value.
      {"zdbc:asa:///demo.db?username=u;password=a\"b", "UID=\"u\"; PWD=\"a\"\"b\"; DBF=\"demo.db\"; "},
  };
  for (const TCase& C : Cases) {
    // Each case already carries a property after "?", so the library location can be joined with
    // ";". The connection is never opened here; the string is built from the URL alone.
    Ref<IZConnection> Connection =
        DriverManager()->GetConnection(U16(std::string(C.Url) + ";LibLocation=" + TMX_ASA_TEST_CLIENT));
    auto* ASA = dynamic_cast<TZASAConnection*>(Connection.get());
    ASSERT_NE(ASA, nullptr);
    // Just the leading part, as long as the expected text, is compared; what the driver appends
    // after it is left open.
    EXPECT_EQ(ASA->BuildConnectString().substr(0, std::string(C.Expected).size()), C.Expected) << C.Url;
  }
}

// The password travels quoted: a ";" or a quote in it does not end or
// change the value.
TEST_F(ASAConnectionTest, PasswordsWithSemicolonsAndQuotesConnect) {
  Client().SetPassword("pa;ss\"wo'rd");
  // The password goes in through the parameter list because ";" separates properties in a URL and
  // would cut the value short there.
  TStringList Info;
  Info.Add("password=pa;ss\"wo'rd");
  const std::string Base = "zdbc:asa:///" + Folder.File("connection.db") + "?username=dba;LibLocation=" +
                           TMX_ASA_TEST_CLIENT;
  Ref<IZConnection> C = DriverManager()->GetConnectionWithParams(U16(Base), &Info);
  C->Open();
  EXPECT_FALSE(C->IsClosed());
  // Inside the quotes the semicolon stays as it is and the double quote is doubled: pa;ss"wo'rd
  // travels as "pa;ss""wo'rd".
  EXPECT_TRUE(Client().Journaled("PWD=\"pa;ss\"\"wo'rd\"; "));
  C->Close();
}

TEST_F(ASAConnectionTest, RefusedConnectRaisesTheLibraryErrorAndStaysClosed) {
  // The library now expects "other" while the URL still sends "sql", so the open must be refused.
  Client().SetPassword("other");
  Ref<IZConnection> C = DriverManager()->GetConnection(U16(Url()));
  try {
    C->Open();
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), -103);
    EXPECT_STREQ(E.what(), "SQL Error: Invalid user ID or password");
  }
  EXPECT_TRUE(C->IsClosed());
  Client().SetPassword("sql");
  // The same connection object is opened again: a refused open must leave nothing behind that
  // blocks a later one.
  C->Open();
  EXPECT_FALSE(C->IsClosed());
}

TEST_F(ASAConnectionTest, OpeningSendsTheTransactionOptions) {
  struct TCase {
    bool AutoCommit;
    TZTransactIsolationLevel Level;
    const char* Chained;
    const char* Isolation;
  };
  // Auto-commit on means CHAINED off, and the reverse. Read uncommitted and read committed both
  // travel as level 1, and tiNone as 0.
  const TCase Cases[] = {{true, tiNone, "OFF", "0"},
                         {false, tiReadUncommitted, "ON", "1"},
                         {false, tiReadCommitted, "ON", "1"},
                         {true, tiRepeatableRead, "OFF", "2"},
                         {true, tiSerializable, "OFF", "3"}};
  for (const TCase& Case : Cases) {
    // Without clearing, the options of the case before would still be found and could satisfy this
    // one.
    Client().ClearJournal();
    Ref<IZConnection> C = DriverManager()->GetConnection(U16(Url()));
    C->SetAutoCommit(Case.AutoCommit);
    C->SetTransactionIsolation(Case.Level);
    // On a closed connection both settings are just remembered; nothing may be sent until Open.
    EXPECT_EQ(std::string(Client().Journal()).find("set temporary option"), std::string::npos);
    C->Open();
    EXPECT_TRUE(Client().Journaled(std::string("set temporary option CHAINED = ") + Case.Chained));
    EXPECT_TRUE(Client().Journaled(std::string("set temporary option ISOLATION_LEVEL = ") + Case.Isolation));
    C->Close();
  }
}

// On an open connection the new mode reaches the server at once: a
// rollback after leaving auto-commit undoes the work, and going back to
// auto-commit commits what is pending.
TEST_F(ASAConnectionTest, ModeChangesReachTheServerAtOnce) {
  Ref<IZConnection> C = OpenASA(Url());
  ExecSQL(C.get(), "CREATE TABLE t (id INT)");
  Client().ClearJournal();
  C->SetAutoCommit(false);
  EXPECT_TRUE(Client().Journaled("set temporary option CHAINED = ON"));
  ExecSQL(C.get(), "INSERT INTO t VALUES (1)");
  // The table was created in auto-commit mode, so it survives this rollback and can still be
  // counted; the inserted row does not.
  C->Rollback();
  EXPECT_EQ(Count(C.get(), "id = 1"), 0);
  ExecSQL(C.get(), "INSERT INTO t VALUES (2)");
  C->SetAutoCommit(true);
  // Matching both lines as one text proves the order: the commit comes directly before the option
  // is switched off.
  EXPECT_TRUE(Client().Journaled("commit\nset temporary option CHAINED = OFF"));
  // The first connection would see its own row even if it were uncommitted, so a second one does
  // the counting.
  Ref<IZConnection> Other = OpenASA(Url());
  EXPECT_EQ(Count(Other.get(), "id = 2"), 1);
  Client().ClearJournal();
  C->SetTransactionIsolation(tiSerializable);
  EXPECT_TRUE(Client().Journaled("set temporary option ISOLATION_LEVEL = 3"));
  Ref<IZStatement> S = C->CreateStatement();
  // Asks the server for the level in force, since the journal proves just that the option was
  // sent.
  Ref<IZResultSet> RS = S->ExecuteQuery(u"SELECT CONNECTION_PROPERTY('ISOLATION_LEVEL')");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"3");
}

// In manual mode a new level applies from the next transaction: the pending
// work keeps the level it began with, stays pending (neither committed nor
// discarded) and is undone by the rollback that ends it.
TEST_F(ASAConnectionTest, ALevelChangedInManualModeWaitsForTheTransactionsEnd) {
  Ref<IZConnection> C = OpenASA(Url());
  ExecSQL(C.get(), "CREATE TABLE t (id INT)");
  C->SetAutoCommit(false);
  ExecSQL(C.get(), "INSERT INTO t VALUES (1)");
  Client().ClearJournal();
  C->SetTransactionIsolation(tiSerializable);
  EXPECT_FALSE(Client().Journaled("ISOLATION_LEVEL")) << Client().Journal();
  EXPECT_FALSE(Client().Journaled("commit")) << Client().Journal();
  C->Rollback();
  // The held-back level follows the rollback directly, so the next transaction starts at level 3.
  EXPECT_TRUE(Client().Journaled("rollback\nset temporary option ISOLATION_LEVEL = 3")) << Client().Journal();
  EXPECT_EQ(Count(C.get(), "id = 1"), 0);
}

// Commit and Rollback in auto-commit mode are refused, as by every driver,
// and reach the client library not at all.
TEST_F(ASAConnectionTest, CommitAndRollbackInAutoCommitAreRefusedAndSendNothing) {
  Ref<IZConnection> C = OpenASA(Url());
  Client().ClearJournal();
  EXPECT_THROW(C->Commit(), EZSQLException);
  EXPECT_THROW(C->Rollback(), EZSQLException);
  EXPECT_TRUE(C->GetAutoCommit());
  // The whole journal is compared with the empty text, so any call at all, not just a commit or
  // rollback, fails the test.
  EXPECT_STREQ(Client().Journal(), "");
}

TEST_F(ASAConnectionTest, ClosingWithPendingWorkRollsItBack) {
  Ref<IZConnection> C = OpenASA(Url());
  ExecSQL(C.get(), "CREATE TABLE t (id INT)");
  C->SetAutoCommit(false);
  ExecSQL(C.get(), "INSERT INTO t VALUES (1)");
  C->Close();
  // The rollback has to come straight before the disconnect, while the connection can still carry
  // it.
  EXPECT_TRUE(Client().Journaled("rollback\ndisconnect"));
  Ref<IZConnection> Other = OpenASA(Url());
  EXPECT_EQ(Count(Other.get(), "1=1"), 0);
}

TEST_F(ASAConnectionTest, TheClientCharacterSetIsSetOrAskedFor) {
  {
    Ref<IZConnection> C = OpenASA(Url("codepage=windows-1252"));
    EXPECT_TRUE(Client().Journaled("char charset Windows-1252\nnchar charset Windows-1252"));
    EXPECT_EQ(C->GetConSettings()->ClientCodePage->CP, 1252);
  }
  // Without a codepage property the driver takes the character set from the server, so the library
  // is told to report another one: 1250 here against the 1252 set above.
  Client().SetServerCharset("Windows-1250");
  {
    Ref<IZConnection> C = OpenASA(Url());
    EXPECT_EQ(C->GetConSettings()->ClientCodePage->CP, 1250);
  }
  // The fixture does not reset the character set, and the next tests use the same library
  // instance.
  Client().SetServerCharset("UTF-8");
}

// Text in the ISO 8859 character sets keeps its letters both ways: the
// names map to the code pages of those sets.
TEST_F(ASAConnectionTest, IsoCharacterSetsKeepTheirLetters) {
  struct TCase {
    const char* CharSet;
    const char16_t* Text;
    const char16_t* Stored;  // the bytes the server keeps, in hexadecimal
  };
  // Each letter is stored as one byte, so the 17 characters of the first text give 34 hexadecimal
  // digits. The ą is stored as B1, which tells ISO 8859-2 from Windows-1250, where it is B9.
  const TCase Cases[] = {{"ISO_8859-2:1987", u"zażółć gęślą jaźń", u"7A61BFF3B3E62067EAB66CB1206A61BCF1"},
                         {"ISO_8859-9:1989", u"çığır şüphe ÖĞ", u"E7FDF0FD7220FEFC70686520D6D0"},
                         {"ISO_8859-6:1987", u"مرحبا", u"E5D1CDC8C7"}};
  int Id = 0;
  for (const auto& [CharSet, Text, Stored] : Cases) {
    SCOPED_TRACE(CharSet);
    Ref<IZConnection> C = OpenASA(Url(std::string("codepage=") + CharSet));
    // The passes share one database file and differ in the connection's character set, so the
    // table is created in the first pass alone.
    if (Id == 0) ExecSQL(C.get(), "CREATE TABLE t (id INT, s VARCHAR(60))");
    Ref<IZPreparedStatement> Insert = C->PrepareStatementWithParams(u"INSERT INTO t VALUES (?, ?)", nullptr);
    Insert->SetInt(1, ++Id);
    Insert->SetString(2, Text);
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
    Ref<IZPreparedStatement> Read = C->PrepareStatementWithParams(u"SELECT s FROM t WHERE id = ?", nullptr);
    Read->SetInt(1, Id);
    Ref<IZResultSet> RS = Read->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetString(1), Text);
    RS->Close();
    // Reading the text back would also succeed if writing and reading shared the same wrong
    // mapping; the stored bytes rule that out.
    Ref<IZStatement> Hex = C->CreateStatement();
    RS = Hex->ExecuteQuery(U16("SELECT hex(s) FROM t WHERE id = " + std::to_string(Id)));
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetString(1), Stored);
    RS->Close();
    C->Close();
  }
}

TEST_F(ASAConnectionTest, TheDriverServesItsProtocols) {
  Ref<IZDriver> Driver = DriverManager()->GetDriver(u"zdbc:asa:///x");
  ASSERT_TRUE(Driver);
  // The driver found through the asa URL is asked about the other protocol names too, so one
  // driver has to accept all five.
  for (const char16_t* Url : {u"zdbc:asa:///x", u"zdbc:ASA7:///x", u"zdbc:ASA8:///x", u"zdbc:ASA9:///x",
                              u"zdbc:ASA12:///x"})
    EXPECT_TRUE(Driver->AcceptsURL(Url));
  EXPECT_EQ(Driver->GetMajorVersion(), 1);
  EXPECT_EQ(Driver->GetMinorVersion(), 0);
  EXPECT_TRUE(Driver->GetTokenizer());
}

}  // namespace
}  // namespace tmx::test
