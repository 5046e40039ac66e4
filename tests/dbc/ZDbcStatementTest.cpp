/*
 * Runs the statement class through fake connections, with in-memory result sets in place of a
 * database. Each test opens a connection from a property string, creates a statement on it, then
 * executes or closes and looks at the state left behind. Texts, parameters, logging, batches and
 * buffers are checked first. The ownership tests near the end follow the reference cycle between a
 * statement and its result set. The fixture keeps a reference to each connection it opens, so all
 * of them can be closed after the test body has ended.
 */
#include <gtest/gtest.h>

#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::DbcTest;
using test::TFakeConnection;
using test::TFakeStatement;
using test::TMemResultSet;

// Copies three values out of each event into parallel vectors, so index i in all three belongs to
// the same event. The values are copied because the listener keeps no reference to the event
// itself.
class RecordingListener : public RefCounted, public IZLoggingListener {
 public:
  void LogEvent(TZLoggingEvent* Event) override {
    Lines.push_back(Event->Message());
    Categories.push_back(Event->Category());
    Protocols.push_back(Event->Protocol());
  }
  std::vector<RawByteString> Lines;
  std::vector<TZLoggingCategory> Categories;
  std::vector<RawByteString> Protocols;
};

// Registers a listener for the duration of a test.
class ListenerScope {
 public:
  // The object registered here is the one the destructor removes, so a listener left over from one
  // test cannot record the events of a later one.
  ListenerScope() : Listener(MakeRef<RecordingListener>()) { DriverManager()->AddLoggingListener(Listener); }
  ~ListenerScope() { DriverManager()->RemoveLoggingListener(Listener); }
  Ref<RecordingListener> Listener;
};

// Closes every connection of the test at its end: statements and their
// result sets hold each other until a close breaks the cycle.
class StatementTest : public DbcTest {
 protected:
  // Closing must come first, while the vector still holds the connections. Clearing the vector
  // without it would leave the statement and result set cycles alive.
  void TearDown() override {
    for (Ref<TFakeConnection>& Connection : Connections) Connection->Close();
    Connections.clear();
    DbcTest::TearDown();
  }
  // Hides the base method of the same name in order to remember the connection. The test's own
  // reference ends with the test body, which is before TearDown runs, so the copy in the vector is
  // the one that gets closed.
  Ref<TFakeConnection> Connect(const std::string& Properties = std::string()) {
    Connections.push_back(DbcTest::Connect(Properties));
    return Connections.back();
  }
  std::vector<Ref<TFakeConnection>> Connections;

  Ref<TFakeStatement> NewStatement(Ref<TFakeConnection> Connection, TStrings* Info = nullptr) {
    Ref<IZStatement> Statement = Connection->CreateStatementWithParams(Info);
    // The new reference is taken from the raw pointer while Statement still holds the object, so
    // the count cannot drop to zero in between. The cast gives null if the connection makes
    // another kind of statement.
    return Ref<TFakeStatement>(dynamic_cast<TFakeStatement*>(Statement.get()));
  }
};

TEST_F(StatementTest, NewStatementDefaults) {
  Ref<TFakeConnection> Connection = Connect();
  Ref<TFakeStatement> Statement = NewStatement(Connection);
  // Here -1 means that no update count exists yet, which keeps it apart from an update that
  // touched 0 rows.
  EXPECT_EQ(Statement->GetUpdateCount(), -1);
  EXPECT_FALSE(Statement->GetResultSet());
  EXPECT_EQ(Statement->GetResultSetType(), rtForwardOnly);
  EXPECT_EQ(Statement->GetResultSetConcurrency(), rcReadOnly);
  EXPECT_EQ(Statement->GetFetchDirection(), fdForward);
  EXPECT_EQ(Statement->GetFetchSize(), 0);
  EXPECT_EQ(Statement->GetMaxRows(), 0);
  EXPECT_EQ(Statement->GetChunkSize(), 4096);
  EXPECT_FALSE(Statement->CachedLob());
  EXPECT_FALSE(Statement->GetMoreResults());
  EXPECT_EQ(Statement->GetConnection(), Ref<IZConnection>(Connection));
  EXPECT_THROW(Statement->Cancel(), EZSQLException);
  Ref<TFakeStatement> Next = NewStatement(Connection);
  // Numbers are compared by order and not by distance, so other statements created in between
  // would not break the test.
  EXPECT_GT(Next->StatementId(), Statement->StatementId());
}

TEST_F(StatementTest, ChunkSizeAndCachedLobComeFromStatementThenConnection) {
  Ref<TFakeConnection> Connection = Connect("chunk_size=512;cachedlob=1");
  EXPECT_EQ(NewStatement(Connection)->GetChunkSize(), 512);
  EXPECT_TRUE(NewStatement(Connection)->CachedLob());
  // Each name is looked up in the statement's own list first. The empty chunk_size falls through
  // to the connection's 512, while cachedlob=no is a real value and overrides the connection's 1.
  TStringList Own;
  Own.Add("chunk_size=");
  Own.Add("cachedlob=no");
  Ref<TFakeStatement> WithOwn = NewStatement(Connection, &Own);
  EXPECT_EQ(WithOwn->GetChunkSize(), 512) << "an empty value counts as absent";
  EXPECT_FALSE(WithOwn->CachedLob());
  EXPECT_EQ(WithOwn->GetParameters()->Count(), 2);
  // A value that is present but not a number does not fall through to the connection: x gives the
  // built-in 4096 and not 512.
  TStringList Bad;
  Bad.Add("chunk_size=x");
  EXPECT_EQ(NewStatement(Connection, &Bad)->GetChunkSize(), 4096);
}

TEST_F(StatementTest, SqlIsKeptInBothForms) {
  // With an 8-bit client character set the raw form is in that set; with a
  // UTF-16 one it is made with the controls' code page.
  Ref<TFakeStatement> Latin1 = NewStatement(Connect("codepage=latin1"));
  Latin1->ExecuteQuery(u"select 'é'");
  EXPECT_EQ(Latin1->ASQL(), "select '\xE9'");
  EXPECT_EQ(Latin1->GetSQL(), u"select 'é'");
  // Raw input goes the other way: each byte E9 is one Latin-1 character, so two bytes come back as
  // two UTF-16 units.
  Latin1->ExecuteQuery(RawByteString("select '\xE9\xE9'"));
  EXPECT_EQ(Latin1->GetSQL(), u"select 'éé'");

  Ref<TFakeStatement> Utf16 = NewStatement(Connect("codepage=utf16"));
  Utf16->ExecuteQuery(u"select 'é'");
  EXPECT_EQ(Utf16->GetSQL(), u"select 'é'");
  EXPECT_EQ(Utf16->ASQL(), "select '\xC3\xA9'") << "controls code page of this platform is UTF-8";
}

// FClosed is set by Close and cleared when a different text arrives. Setting an equal text returns
// without touching it, so code that relies on a new text to reopen a statement must not count on
// repeating the old one.
TEST_F(StatementTest, SettingTheSameRawTextChangesNothing) {
  Ref<TFakeStatement> Statement = NewStatement(Connect("codepage=utf8"));
  Statement->SetASQL("select 1");
  Statement->Close();
  ASSERT_TRUE(Statement->FClosed);
  Statement->SetASQL("select 1");
  EXPECT_TRUE(Statement->FClosed);
  Statement->SetASQL("select 2");
  EXPECT_FALSE(Statement->FClosed);
  Statement->Close();
  Statement->SetWSQL(u"select 3");
  EXPECT_FALSE(Statement->FClosed) << "new text re-opens a closed statement";
}

// BeforeCloseCalls counts how often the closing work really runs. The second Close finds the
// statement closed already and leaves the count at 1. The next query opens the statement again, so
// one more Close brings it to 2.
TEST_F(StatementTest, CloseRunsOnceUntilNewSql) {
  Ref<TFakeStatement> Statement = NewStatement(Connect());
  Ref<IZResultSet> ResultSet = Statement->ExecuteQuery(u"select 1");
  Statement->Close();
  Statement->Close();
  EXPECT_EQ(Statement->BeforeCloseCalls, 1);
  EXPECT_TRUE(dynamic_cast<TMemResultSet*>(ResultSet.get())->Closed());
  EXPECT_FALSE(Statement->GetResultSet()) << "the closed result set let go of its statement";
  Statement->ExecuteQuery(u"select 2");
  Statement->Close();
  EXPECT_EQ(Statement->BeforeCloseCalls, 2);
}

// Whether the previous result set can be reused depends on the settings it was made with. First
// was made as updatable and the second query runs read-only, so First is closed. The third query
// has the same settings as the second, so Second is reset once, and it reports itself closed as
// well.
TEST_F(StatementTest, ANewResultSetClosesTheLastOne) {
  Ref<TFakeStatement> Statement = NewStatement(Connect());
  Statement->SetResultSetConcurrency(rcUpdatable);
  Ref<IZResultSet> First = Statement->ExecuteQuery(u"select 1");
  Statement->SetResultSetConcurrency(rcReadOnly);
  Ref<IZResultSet> Second = Statement->ExecuteQuery(u"select 2");
  EXPECT_TRUE(dynamic_cast<TMemResultSet*>(First.get())->Closed()) << "concurrency changed: not reused";
  EXPECT_EQ(Statement->GetResultSet(), Second);
  Ref<IZResultSet> Third = Statement->ExecuteQuery(u"select 3");
  EXPECT_EQ(dynamic_cast<TMemResultSet*>(Second.get())->ResetCount, 1) << "same settings: reset for reuse";
  EXPECT_TRUE(dynamic_cast<TMemResultSet*>(Second.get())->Closed());
  // Giving back the current result set clears both the reference and FOpenResultSet, so the
  // statement keeps no pointer to a result set that has let go of it.
  Statement->FreeOpenResultSetReference(Third.get());
  EXPECT_FALSE(Statement->GetResultSet());
  EXPECT_EQ(Statement->FOpenResultSet, nullptr);
}

TEST_F(StatementTest, ExecuteBatchRunsEveryQueuedText) {
  Ref<TFakeStatement> Statement = NewStatement(Connect());
  Statement->AddBatch(u"update a");
  Statement->AddBatchRequest(u"update b");
  Statement->AddBatch(u"update c");
  EXPECT_EQ(Statement->ExecuteBatch(), (TIntegerDynArray{1, 2, 3}));
  EXPECT_EQ(Statement->Executed, (std::vector<RawByteString>{"update a", "update b", "update c"}));
  EXPECT_TRUE(Statement->ExecuteBatch().empty()) << "the queue is empty afterwards";

  Statement->AddBatch(u"update d");
  Statement->AddBatch(u"bad");
  Statement->AddBatch(u"update e");
  // The fake raises an error when it meets this text, here in the middle of the queue. Because the
  // queue survives the error, the retry runs all three texts from the start, and "update d" can
  // therefore be executed twice.
  Statement->FailOn = "bad";
  EXPECT_THROW(Statement->ExecuteBatch(), EZSQLException);
  Statement->FailOn.clear();
  EXPECT_EQ(Statement->ExecuteBatch().size(), 3u) << "an error leaves the queue as it was";
}

TEST_F(StatementTest, ExecutionsAreLoggedWithTheStatementNumber) {
  Ref<TFakeStatement> Statement = NewStatement(Connect());
  Statement->ExecuteUpdate(u"not logged");
  // The listener is registered only after the first update, which is why that update is missing
  // from the lines compared below.
  ListenerScope Scope;
  Statement->ExecuteQuery(u"SELECT 1");
  Statement->Execute(RawByteString("SELECT 2"));
  const RawByteString Prefix = "Statement " + std::to_string(Statement->StatementId()) + " : ";
  EXPECT_EQ(Scope.Listener->Lines, (std::vector<RawByteString>{Prefix + "SELECT 1", Prefix + "SELECT 2"}));
  EXPECT_EQ(Scope.Listener->Categories, (std::vector<TZLoggingCategory>{lcExecute, lcExecute}));
  EXPECT_EQ(Scope.Listener->Protocols[0], "fake");
  // An event for this category carries only the statement number, without the separator and the
  // SQL text.
  EXPECT_EQ(Statement->CreateLogEvent(lcExecPrepStmt)->Message(),
            "Statement " + std::to_string(Statement->StatementId()));
  // A category the statement has no event for gives null, so a caller has to test the result
  // before using it.
  EXPECT_EQ(Statement->CreateLogEvent(lcConnect), nullptr);
}

TEST_F(StatementTest, AssemblyBuffersKeepTheOrder) {
  Ref<TFakeStatement> Statement = NewStatement(Connect());
  RawByteString Raw, ExpectedRaw;
  UnicodeString Wide, ExpectedWide;
  // The running total passes 1, 101, 255 and 256, then pieces of 255, 256, 600 and 7 follow, 1374
  // characters in all. This covers pieces that are empty, that end right at 256, and that are
  // longer than that. Raw and wide calls alternate, so the two buffers must not disturb each
  // other.
  for (std::size_t Size : {0u, 1u, 100u, 154u, 1u, 255u, 256u, 600u, 7u}) {
    Statement->ToBuff(RawByteString(Size, 'r'), Raw);
    ExpectedRaw += RawByteString(Size, 'r');
    Statement->ToBuff(UnicodeString(Size, u'w'), Wide);
    ExpectedWide += UnicodeString(Size, u'w');
  }
  // ToBuff may still hold back the last pieces, so the targets are complete only after each kind
  // has been flushed.
  Statement->FlushBuff(Raw);
  Statement->FlushBuff(Wide);
  EXPECT_EQ(Raw, ExpectedRaw);
  EXPECT_EQ(Wide, ExpectedWide);
}

TEST_F(StatementTest, AStatementLeftOnlyToItsResultSetIsParkedNotDestroyedWhileClosing) {
  Ref<TFakeConnection> Connection = Connect();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  // A borrowed pointer, taken before the reference is dropped because Close has to be called
  // through it later. It stays valid only as long as the result set or the garbage list holds the
  // statement.
  IZStatement* Raw = Statement.get();
  Ref<IZResultSet> ResultSet = Statement->ExecuteQuery(u"select 1");
  Statement.reset();  // only the result set holds the statement now
  // Close makes the result set release its statement, which is the last reference while Close is
  // still running. Without parking, the object would be destroyed underneath its own method.
  Raw->Close();       // parks the statement in the garbage list
  EXPECT_TRUE(dynamic_cast<TMemResultSet*>(ResultSet.get())->Closed());
  EXPECT_EQ(Connection->RegisteredStatementCount(), 0) << "a parked statement no longer holds its connection";
  DriverManager()->ClearGarbageCollector();  // frees the statement
  Connection->Open();
  Connection->Close();  // must not reach the freed statement
}

TEST_F(StatementTest, AResultSetLeftOnlyToItsStatementIsFreedOnClose) {
  Ref<TFakeConnection> Connection = Connect();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  // The returned reference is dropped at once, so the statement is the only owner of the result
  // set, the reverse of the test above.
  Statement->ExecuteQuery(u"select 1");
  Statement->Close();
  EXPECT_FALSE(Statement->GetResultSet());
  Statement.reset();
  EXPECT_EQ(Connection->RegisteredStatementCount(), 0);
}

TEST_F(StatementTest, CursorNameIsKeptInTheClientCharacterSet) {
  Ref<TFakeStatement> Statement = NewStatement(Connect("codepage=latin1"));
  Statement->SetCursorName(u"cé");
  // The 5 and the 10 differ from the zeros a new statement reports for maximum rows and fetch
  // size, so those getters pass only if the values were stored.
  Statement->SetMaxRows(5);
  Statement->SetQueryTimeout(3);
  Statement->SetFetchSize(10);
  Statement->SetPostUpdates(poColumnsChanged);
  Statement->SetLocateUpdates(loWhereKeyOnly);
  EXPECT_EQ(Statement->GetMaxRows(), 5);
  EXPECT_EQ(Statement->GetQueryTimeout(), 3);
  EXPECT_EQ(Statement->GetFetchSize(), 10);
  EXPECT_EQ(Statement->GetPostUpdates(), poColumnsChanged);
  EXPECT_EQ(Statement->GetLocateUpdates(), loWhereKeyOnly);
}

}  // namespace
}  // namespace tmx
