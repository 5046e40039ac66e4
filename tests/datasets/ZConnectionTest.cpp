// The connection component against the in-process fake driver: connecting,
// events, nested transactions, the property list rules, direct execution,
// registered datasets and the SQL-wait cursor counter.
#include "datasets/ZConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasets/ZDatasetUtils.h"
#include "tests/datasets/DatasetsFixture.h"

namespace tmx::test {
namespace {

// E is named by the caller and Fn is deduced. The catch is by reference, so types derived from E
// match as well, while an exception of another type passes through and fails the test. When
// nothing is thrown, the marker text comes back, so a comparison with an expected message fails
// readably.
template <class E, class Fn>
std::string MessageOf(Fn&& Work) {
  try {
    Work();
  } catch (const E& Error) {
    return Error.Message();
  }
  return "<no exception>";
}

// A dataset as the connection sees it; it registers itself, as the query
// datasets do through their Connection property.
class TRegisteredDataSet : public datasets::IZConnectedDataSet {
 public:
  // Owner must not be null, since it is used at once to register.
  explicit TRegisteredDataSet(datasets::TZAbstractConnection* Owner) : FConnection(Owner) {
    FConnection->RegisterDataSet(this);
  }
  // A connection that is destroyed first sets FConnection to null through SetConnection, so this
  // destructor then has nothing to unregister from and does not touch the dead object.
  ~TRegisteredDataSet() {
    if (FConnection) FConnection->UnregisterDataSet(this);
  }
  datasets::TZAbstractConnection* Connection() const override { return FConnection; }
  void SetConnection(datasets::TZAbstractConnection* Value) override { FConnection = Value; }
  void Close() override {
    // Logged before the throw, so that a failing Close still leaves its entry in Log.
    Log.push_back("close");
    if (FailClose) throw Exception("close failed");
  }
  void Unprepare() override { Log.push_back("unprepare"); }
  datasets::TZAbstractConnection* FConnection = nullptr;
  std::vector<std::string> Log;
  bool FailClose = false;
};

using ZConnectionTest = DatasetsTest;

// Connect and Disconnect are each called twice in a row. The second call of each pair must do
// nothing, which gives one driver connect and four events instead of eight.
TEST_F(ZConnectionTest, ConnectBuildsTheURLAndRaisesEventsOnce) {
  std::vector<std::string> Events;
  Connection->BeforeConnect = [&](TObject*) { Events.push_back("before connect"); };
  Connection->AfterConnect = [&](TObject*) { Events.push_back("after connect"); };
  Connection->BeforeDisconnect = [&](TObject*) { Events.push_back("before disconnect"); };
  Connection->AfterDisconnect = [&](TObject*) { Events.push_back("after disconnect"); };
  Connection->SetPort(3307);
  Connection->SetUser("bot");
  Connection->SetPassword("secret");
  // An entry of the component's own property list has to arrive among the driver connection's
  // parameters, which is read back after connecting.
  Connection->Properties()->Add("controls_cp=GET_ACP");

  Connection->Connect();
  Connection->Connect();
  EXPECT_TRUE(Connection->Connected());
  EXPECT_EQ(Driver->ConnectCalls, 1);
  // Parts of the URL are searched for instead of comparing the whole, because it carries the
  // account and other settings besides the address.
  EXPECT_NE(Driver->LastURL.find("zdbc:fakeds://localhost:3307/db"), std::string::npos) << Driver->LastURL;
  EXPECT_NE(Driver->LastURL.find("username=bot"), std::string::npos) << Driver->LastURL;
  EXPECT_EQ(Dbc()->GetParameters()->Values("controls_cp"), "GET_ACP");

  Connection->Disconnect();
  Connection->Disconnect();
  EXPECT_FALSE(Connection->Connected());
  EXPECT_EQ(Events, (std::vector<std::string>{"before connect", "after connect", "before disconnect",
                                              "after disconnect"}));

  Connection->SetConnected(true);
  EXPECT_TRUE(Connection->Connected());
  Connection->SetConnected(false);
  EXPECT_FALSE(Connection->Connected());
}

TEST_F(ZConnectionTest, FailedConnectLeavesItDisconnected) {
  Driver->FailConnect = true;
  bool After = false;
  Connection->AfterConnect = [&](TObject*) { After = true; };
  EXPECT_EQ(MessageOf<EZSQLException>([&] { Connection->Connect(); }), "Access denied");
  EXPECT_FALSE(Connection->Connected());
  EXPECT_FALSE(After);
  // FailConnect is still set, yet the message is no longer "Access denied": an unknown protocol
  // fails when the driver is looked up, before the fake driver is asked to connect.
  Connection->SetProtocol("nosuchdriver");
  EXPECT_EQ(MessageOf<EZSQLException>([&] { Connection->Connect(); }),
            "Requested database driver was not found");
}

TEST_F(ZConnectionTest, LoginPromptAsksTheHandlerOrFails) {
  Connection->SetLoginPrompt(true);
  EXPECT_EQ(
      MessageOf<Exception>([&] { Connection->Connect(); }),
      "Can not find default login prompt dialog. Please install a login dialog hook in your main program.");
  // The handler receives User and Password by reference, and what it writes there replaces the
  // component's values: the URL then carries "asked".
  Connection->OnLogin = [](TObject*, std::string& User, std::string& Password) {
    User = "asked";
    Password = "pw";
  };
  Connection->Connect();
  EXPECT_NE(Driver->LastURL.find("username=asked"), std::string::npos) << Driver->LastURL;
}

// The counter goes 1, 2 with the two starts. The first Commit only lowers it to 1, with no driver
// commit and no OnCommit. The second brings it to 0, commits once in the driver, raises OnCommit
// and returns both the component and the driver to auto-commit.
TEST_F(ZConnectionTest, NestedTransactionsReachTheServerOnlyAtTheOutermostLevel) {
  Connection->Connect();
  int Commits = 0;
  Connection->OnCommit = [&](TObject*) { ++Commits; };
  Connection->StartTransaction();
  Connection->StartTransaction();
  EXPECT_FALSE(Dbc()->GetAutoCommit());
  EXPECT_TRUE(Connection->InTransaction());

  Connection->Commit();
  EXPECT_EQ(Driver->Log.Commits, 0);
  EXPECT_EQ(Connection->ExplicitTransactionCounter(), 1);
  EXPECT_EQ(Commits, 0);

  Connection->Commit();
  EXPECT_EQ(Driver->Log.Commits, 1);
  EXPECT_EQ(Commits, 1);
  EXPECT_EQ(Connection->ExplicitTransactionCounter(), 0);
  EXPECT_TRUE(Connection->AutoCommit());
  EXPECT_TRUE(Dbc()->GetAutoCommit());
  EXPECT_FALSE(Connection->InTransaction());

  Connection->StartTransaction();
  Connection->Rollback();
  EXPECT_EQ(Driver->Log.Rollbacks, 1);
  EXPECT_TRUE(Dbc()->GetAutoCommit());
}

// A commit that raises must leave the counter at 1 and the driver out of auto-commit, so that the
// caller still has a transaction to finish. Here the same Commit succeeds once the driver stops
// failing.
TEST_F(ZConnectionTest, AFailedCommitKeepsTheTransaction) {
  Connection->Connect();
  Connection->StartTransaction();
  Driver->Log.FailCommit = true;
  EXPECT_EQ(MessageOf<EZSQLException>([&] { Connection->Commit(); }), "commit failed");
  EXPECT_EQ(Connection->ExplicitTransactionCounter(), 1);
  EXPECT_FALSE(Dbc()->GetAutoCommit());
  Driver->Log.FailCommit = false;
  Connection->Commit();
  EXPECT_TRUE(Dbc()->GetAutoCommit());
}

TEST_F(ZConnectionTest, TransactionModeErrors) {
  EXPECT_EQ(MessageOf<EZDatabaseError>([&] { Connection->Commit(); }), "Connection is not opened yet");
  Connection->Connect();
  EXPECT_EQ(MessageOf<EZDatabaseError>([&] { Connection->Commit(); }),
            "Invalid operation in AutoCommit mode");
  EXPECT_EQ(MessageOf<EZDatabaseError>([&] { Connection->Rollback(); }),
            "Invalid operation in AutoCommit mode");

  Connection->StartTransaction();
  Connection->StartTransaction();
  // The counter is 2 here, and preparing is refused inside a nested level.
  EXPECT_EQ(MessageOf<EZDatabaseError>([&] { Connection->PrepareTransaction("t1"); }),
            "Prepare transaction only possible on matching first(!) Starttransaction");
  EXPECT_EQ(MessageOf<Exception>([&] { Connection->SetAutoCommit(true); }),
            "Invalid operation in explicit transaction mode");
  EXPECT_EQ(MessageOf<Exception>([&] { Connection->SetReadOnly(true); }),
            "Invalid operation in explicit transaction mode");
  Connection->SetAutoCommit(false);  // the current value: nothing happens
  // Two starts need two rollbacks. With one level left, auto-commit would still be off, and the
  // SetAutoCommit(false) below would again change nothing instead of choosing manual mode.
  Connection->Rollback();
  Connection->Rollback();

  // Manual mode chosen by the user: commit keeps it, StartTransaction refuses.
  Connection->SetAutoCommit(false);
  EXPECT_FALSE(Dbc()->GetAutoCommit());
  Connection->Commit();
  EXPECT_FALSE(Connection->AutoCommit());
  EXPECT_FALSE(Dbc()->GetAutoCommit());
  EXPECT_EQ(MessageOf<EZDatabaseError>([&] { Connection->StartTransaction(); }),
            "Invalid operation in non AutoCommit mode");
}

TEST_F(ZConnectionTest, SetPropertiesNormalisesTheList) {
  struct Case {
    std::vector<std::string> lines;
    TZControlsCodePage controls;
    std::string codepage, controlsCp, autoEncode, clientCodepage;
  };
  // The rows, in order: codepage also becomes ClientCodepage; a missing controls_cp is filled in
  // from the component's code page; CP_UTF8 becomes CP_UTF16 and AutoEncodeStrings=OFF is turned
  // to ON; a controls_cp in the list wins over the component's cCP_UTF16.
  const Case Cases[] = {
      {{"codepage=utf8"}, cCP_UTF16, "utf8", "CP_UTF16", "ON", "utf8"},
      {{"x=1"}, cGET_ACP, "", "GET_ACP", "ON", ""},
      {{"controls_cp=CP_UTF8", "AutoEncodeStrings=OFF"}, cCP_UTF16, "", "CP_UTF16", "ON", ""},
      {{"controls_cp=GET_ACP"}, cCP_UTF16, "", "GET_ACP", "ON", ""},
  };
  for (const Case& C : Cases) {
    TZConnection Conn;
    // Set before the list is assigned, because SetProperties takes the default for controls_cp
    // from it.
    Conn.SetControlsCodePage(C.controls);
    TStringList Lines;
    for (const std::string& L : C.lines) Lines.Add(L);
    Conn.SetProperties(&Lines);
    SCOPED_TRACE(Lines.CommaText());
    EXPECT_EQ(Conn.Properties()->Values("codepage"), C.codepage);
    EXPECT_EQ(Conn.Properties()->Values("controls_cp"), C.controlsCp);
    EXPECT_EQ(Conn.Properties()->Values("AutoEncodeStrings"), C.autoEncode);
    EXPECT_EQ(Conn.ClientCodepage(), C.clientCodepage);
  }
  // CP_UTF8 is read as CP_UTF16, and so is the component's code page.
  TZConnection Conn;
  // Starts from the other code page, so that the change to cCP_UTF16 can only come from the list.
  Conn.SetControlsCodePage(cGET_ACP);
  TStringList Lines;
  Lines.Add("controls_cp=CP_UTF8");
  Conn.SetProperties(&Lines);
  EXPECT_EQ(Conn.ControlsCodePage(), cCP_UTF16);
}

TEST_F(ZConnectionTest, ExecuteDirectReportsTheRowCount) {
  // The starting 7 shows that the refused call overwrites the caller's variable: it becomes -1
  // even though the call raises, so no stale count is left behind.
  int Rows = 7;
  EXPECT_EQ(MessageOf<EZDatabaseError>([&] { Connection->ExecuteDirect("delete from t", Rows); }),
            "Connection is not opened yet");
  EXPECT_EQ(Rows, -1);
  Connection->Connect();
  EXPECT_TRUE(Connection->ExecuteDirect("delete from t", Rows));
  EXPECT_EQ(Rows, 1);
}

TEST_F(ZConnectionTest, DisconnectClosesAndUnpreparesRegisteredDataSets) {
  TRegisteredDataSet First(Connection.get()), Second(Connection.get());
  First.FailClose = true;
  // Second has already registered itself in its constructor. Registering it again must not add an
  // entry, so the count stays 2 and its log shows one close.
  Connection->RegisterDataSet(&Second);
  EXPECT_EQ(Connection->DataSetCount(), 2);
  Connection->Connect();
  Connection->Disconnect();
  // A failing Close skips that dataset's Unprepare and nothing else.
  EXPECT_EQ(First.Log, std::vector<std::string>{"close"});
  EXPECT_EQ(Second.Log, (std::vector<std::string>{"close", "unprepare"}));
}

TEST_F(ZConnectionTest, DestroyingTheConnectionDetachesItsDataSets) {
  TRegisteredDataSet DataSet(Connection.get());
  // Connected first, so that destroying the connection also has to close and unprepare the dataset
  // before detaching it.
  Connection->Connect();
  Connection.reset();
  EXPECT_EQ(DataSet.Connection(), nullptr);
  EXPECT_EQ(DataSet.Log, (std::vector<std::string>{"close", "unprepare"}));
}

TEST_F(ZConnectionTest, FailedPingDisconnects) {
  EXPECT_FALSE(Connection->PingServer());
  Connection->Connect();
  EXPECT_TRUE(Connection->PingServer());
  Dbc()->PingResult = -1;
  EXPECT_FALSE(Connection->Ping());
  EXPECT_FALSE(Connection->PingServer());
  EXPECT_FALSE(Connection->Connected());
}

TEST_F(ZConnectionTest, BinaryEscapeStringsFromTextStreamAndFile) {
  EXPECT_EQ(MessageOf<EZDatabaseError>([&] { Connection->GetBinaryEscapeStringFromString("x"); }),
            "Connection is not opened yet");
  Connection->Connect();
  // The length is given because the text begins with a zero byte; built from the literal alone,
  // the string would be empty.
  EXPECT_EQ(Connection->GetBinaryEscapeStringFromString(std::string("\x00\xff", 2)), "x'00FF'");
  TMemoryStream Stream;
  Stream.WriteBuffer("\x01\x02", 2);  // read from its start, wherever the position is
  EXPECT_EQ(Connection->GetBinaryEscapeStringFromStream(&Stream), "x'0102'");
  // A null stream gives an empty binary literal, whereas a file that cannot be opened gives an
  // empty text; neither raises.
  EXPECT_EQ(Connection->GetBinaryEscapeStringFromStream(nullptr), "x''");
  EXPECT_EQ(Connection->GetBinaryEscapeStringFromFile("/nonexistent/file"), "");
}

TEST_F(ZConnectionTest, ReconnectKeepsTheConnectionAndRaisesItsEvents) {
  std::vector<std::string> Events;
  Connection->BeforeReconnect = [&](TObject*) { Events.push_back("before"); };
  Connection->AfterReconnect = [&](TObject*) { Events.push_back("after"); };
  Connection->Reconnect();  // not connected: nothing
  Connection->Connect();
  Connection->Reconnect();
  EXPECT_TRUE(Connection->Connected());
  // One open comes from Connect and one from the second Reconnect. The Reconnect made while
  // disconnected adds neither an open nor an event.
  EXPECT_EQ(Dbc()->OpenCalls, 2);
  EXPECT_EQ(Events, (std::vector<std::string>{"before", "after"}));
}

TEST_F(ZConnectionTest, ProtocolNamesListEveryRegisteredDriver) {
  TStringList Names;
  Connection->GetProtocolNames(&Names);
  // IndexOf gives -1 for an absent name, so 0 or more means the driver is listed; no connection is
  // needed for it.
  EXPECT_GE(Names.IndexOf("fakeds"), 0);
}

// The counter is read through the class and not through one connection, so the test notes its
// value first. Showing counts only while the hourglass is switched on.
TEST_F(ZConnectionTest, SQLWaitCursorNests) {
  const int Start = TZConnection::SqlHourGlassLock();
  Connection->ShowSQLHourGlass();  // off: nothing counted
  EXPECT_EQ(TZConnection::SqlHourGlassLock(), Start);
  Connection->SetSQLHourGlass(true);
  for (int i = 0; i < 3; ++i) Connection->ShowSQLHourGlass();
  EXPECT_EQ(TZConnection::SqlHourGlassLock(), Start + 3);
  // One hide more than there were shows: from 3 the counter goes 2, 1, 0 and stays at 0 instead of
  // falling to -1.
  for (int i = 0; i < 4; ++i) Connection->HideSQLHourGlass();
  EXPECT_EQ(TZConnection::SqlHourGlassLock(), 0);
  // Work done with the cursor on leaves the counter where it was.
  Connection->Connect();
  Connection->StartTransaction();
  Connection->Commit();
  Connection->Disconnect();
  EXPECT_EQ(TZConnection::SqlHourGlassLock(), 0);
}

}  // namespace
}  // namespace tmx::test
