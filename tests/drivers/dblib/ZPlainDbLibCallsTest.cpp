// The plain driver's operations the driver itself does not call, through the
// real FreeTDS library against the TDS responder: the send-then-read
// execution, bound columns and the row buffer, the remote procedure call
// sent on its own, the query time-out, bulk copy's table description, the
// dump switches, the operations FreeTDS does not export or carry out, the
// entry-point records and the operations beside the driver's own roads.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/drivers/dblib/DbLibTestSupport.h"

namespace tmx::test {
namespace {

// A connection to the responder and the plain driver and handle under it.
struct TPlainRoad {
  // Declared first and so destroyed last: PD is released before the connection. H is a plain
  // pointer taken from this connection, to be used only while the object lives.
  Ref<IZConnection> Connection;
  Ref<IZFreeTDSPlainDriver> PD;
  DBPROCESS* H = nullptr;

  // Opens a connection of its own each time, so two objects on one responder have two separate
  // process handles.
  explicit TPlainRoad(const TdsResponder& Responder) {
    Connection = Connect(DbLibUrl(Responder));
    auto DbLib = Supports<IZDBLibConnection>(Connection);
    PD = Supports<IZFreeTDSPlainDriver>(DbLib->GetPlainDriver());
    H = DbLib->GetConnectionHandle();
  }
};

// One statement with a single integer column n and the rows 10, 20 and 30. It answers batches and
// remote calls alike, and its Statements[0] also serves as the second result further down.
TdsAnswer ThreeNumbers() {
  return TdsResponder::Rows({{IntColumn("n")}, {{TdsValue::Of(10)}, {TdsValue::Of(20)}, {TdsValue::Of(30)}}});
}

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string, in which a search finds nothing, so a missing file looks like one without the text.
std::string FileText(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Only builds the path and creates nothing. The process id keeps test processes that run side by
// side from using each other's files.
std::string TempFile(const std::string& Stem) {
  return ::testing::TempDir() + Stem + "-" + std::to_string(::getpid());
}

// Removes the recordings named after Stem; answers how many hold a marker
// statement.
int TakeRecordings(const std::string& Stem) {
  // Stem is a full path as TempFile gives it. The entries are compared by prefix, rfind at
  // position 0, so a file whose name goes on after Stem is taken too.
  int Found = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(::testing::TempDir()))
    if (Entry.path().string().rfind(Stem, 0) == 0) {
      // The comparison adds 0 or 1, so a file that holds the statement twice still counts once.
      // The file must be read before the next line removes it.
      Found += FileText(Entry.path().string()).find("UPDATE marker SET n") != std::string::npos;
      std::filesystem::remove(Entry.path());
    }
  return Found;
}

// Both forms of dbSqlExec run on the same connection and must give the same rows. The check for
// NO_MORE_RESULTS at the end of a pass matters for the next one, which can send its command only
// when the previous answer is read to its end.
TEST(DbLibPlainCallsTest, TheSendThenReadExecutionAnswersLikeTheOneCall) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  Responder.OnBatch([](const std::string&) { return ThreeNumbers(); });
  // Without a process there is nothing to wait for, and the answer is false.
  EXPECT_FALSE(Road.PD->dbdataready(nullptr));
  for (const bool Async : {true, false}) {
    SCOPED_TRACE(Async ? "dbSqlExecAsync" : "dbSqlExecSync");
    ASSERT_EQ(Road.PD->dbCmd(Road.H, "SELECT n FROM t"), SUCCEED);
    ASSERT_EQ(Road.PD->dbSqlExec(Road.H, Async), SUCCEED);
    EXPECT_TRUE(Road.PD->dbdataready(Road.H));
    ASSERT_EQ(Road.PD->dbResults(Road.H), SUCCEED);
    DBINT Value = 0;
    // The library keeps the address of Value, and each dbNextRow writes the row's number there, so
    // Value must outlive the loop. The length 0 is enough because INTBIND has a fixed size.
    ASSERT_EQ(Road.PD->dbbind(Road.H, 1, INTBIND, 0, reinterpret_cast<BYTE*>(&Value)), SUCCEED);
    std::vector<DBINT> Read;
    while (Road.PD->dbNextRow(Road.H) == REG_ROW) Read.push_back(Value);
    EXPECT_EQ(Read, (std::vector<DBINT>{10, 20, 30}));
    EXPECT_EQ(Road.PD->dbResults(Road.H), NO_MORE_RESULTS);
  }
  // One batch for each pass: neither form sends the statement twice or leaves it unsent.
  EXPECT_EQ(CountBatches(Responder, "SELECT n FROM t"), 2);
}

TEST(DbLibPlainCallsTest, ARowOfTheBufferIsReadAgainIntoItsBoundVariables) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  // The option is set before the query runs. Ten rows of room for an answer of three means that no
  // row is pushed out, so row 2 can still be fetched after the last one was read.
  ASSERT_EQ(Road.PD->dbSetOpt(Road.H, DBBUFFER, "10", 0), SUCCEED);
  Responder.OnBatch([](const std::string&) {
    return TdsResponder::Rows({{IntColumn("n"), TextColumn("s")},
                               {{TdsValue::Of(1), TdsValue::OfText("one")},
                                {TdsValue::Of(2), TdsValue::OfText("two")},
                                {TdsValue::Of(3), TdsValue::OfText("three")}}});
  });
  ASSERT_EQ(Road.PD->dbCmd(Road.H, "SELECT n, s FROM t"), SUCCEED);
  ASSERT_EQ(Road.PD->dbSqlExec(Road.H), SUCCEED);
  ASSERT_EQ(Road.PD->dbResults(Road.H), SUCCEED);
  DBINT Number = 0;
  char Text[16] = {};
  ASSERT_EQ(Road.PD->dbbind(Road.H, 1, INTBIND, 0, reinterpret_cast<BYTE*>(&Number)), SUCCEED);
  // The size of Text limits what is copied, and NTBSTRINGBIND ends the string with a zero byte,
  // which the string comparisons below rely on.
  ASSERT_EQ(Road.PD->dbbind(Road.H, 2, NTBSTRINGBIND, sizeof(Text), reinterpret_cast<BYTE*>(Text)), SUCCEED);
  // The body is empty because the bound variables receive the rows: 1, then 2, then 3 with their
  // texts. After the loop they still hold the last row.
  while (Road.PD->dbNextRow(Road.H) == REG_ROW) {
  }
  EXPECT_EQ(Number, 3);
  EXPECT_STREQ(Text, "three");
  // Rows of the buffer are counted from 1. Fetching row 2 fills both bound variables again, so
  // Number goes from 3 back to 2 without a new statement.
  EXPECT_EQ(Road.PD->dbGetRow(Road.H, 2), REG_ROW);
  EXPECT_EQ(Number, 2);
  EXPECT_STREQ(Text, "two");
  // A row the buffer does not hold is refused, the variables untouched.
  EXPECT_EQ(Road.PD->dbGetRow(Road.H, 9), NO_MORE_ROWS);
  EXPECT_EQ(Number, 2);
  // Drops what is left of the query so that the connection is not closed in the middle of a
  // result.
  Road.PD->dbCanQuery(Road.H);
}

TEST(DbLibPlainCallsTest, TheColumnsPrecisionAndScaleAreDescribed) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  Responder.OnBatch([](const std::string&) {
    // The last two figures are the precision and the scale that must come back in Info: 12 digits
    // in all, 3 of them after the point, as in 123.456.
    TdsColumn Amount{"amount", TdsType::DecimalN, 9, 12, 3};
    return TdsResponder::Rows({{Amount}, {{TdsValue::OfText("123.456")}}});
  });
  ASSERT_EQ(Road.PD->dbCmd(Road.H, "SELECT amount FROM t"), SUCCEED);
  ASSERT_EQ(Road.PD->dbSqlExec(Road.H), SUCCEED);
  ASSERT_EQ(Road.PD->dbResults(Road.H), SUCCEED);
  // Columns are counted from 1. The description is available once dbResults has succeeded, before
  // a row is read; the assertion below stops the test before a null pointer is followed.
  const DBTYPEINFO* Info = Road.PD->dbcoltypeinfo(Road.H, 1);
  ASSERT_NE(Info, nullptr);
  EXPECT_EQ(Info->precision, 12);
  EXPECT_EQ(Info->scale, 3);
  Road.PD->dbCanQuery(Road.H);
}

// dbRpcSend takes the place of dbRpcExec here. After it, the answer is read with dbResults and
// dbNextRow just as for a batch.
TEST(DbLibPlainCallsTest, ARemoteCallSentOnItsOwnIsAnsweredThroughItsResults) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  Responder.OnRpc([](const TdsRpcCall&) { return ThreeNumbers(); });
  // Names the procedure and starts a call without parameters; nothing reaches the server until
  // dbRpcSend.
  ASSERT_EQ(Road.PD->dbRpcInit(Road.H, "dbo.refresh", 0), SUCCEED);
  ASSERT_EQ(Road.PD->dbRpcSend(Road.H), SUCCEED);
  EXPECT_TRUE(Road.PD->dbdataready(Road.H));
  ASSERT_EQ(Road.PD->dbResults(Road.H), SUCCEED);
  int Rows = 0;
  while (Road.PD->dbNextRow(Road.H) == REG_ROW) ++Rows;
  EXPECT_EQ(Rows, 3);
  // An assertion and not an expectation, because the next line reads element 0.
  ASSERT_EQ(Responder.Calls().size(), 1u);
  EXPECT_EQ(Responder.Calls()[0].Name, "dbo.refresh");
}

// What the server reports for a call is raised by CheckError of that
// connection's process, once; another connection's check finds nothing.
TEST(DbLibPlainCallsTest, CheckErrorRaisesTheServersErrorForItsOwnProcessOnce) {
  TdsResponder Responder;
  // Two connections in one process share the library, so the test can show that errors are told
  // apart by their process handle.
  TPlainRoad Road(Responder), Other(Responder);
  Responder.OnBatch([](const std::string&) { return TdsResponder::Error("Invalid object name 'nowhere'.", 208); });
  ASSERT_EQ(Road.PD->dbCmd(Road.H, "SELECT n FROM nowhere"), SUCCEED);
  // The server answers with an error, so the result is not asserted. The call is made for the
  // records it leaves to CheckError.
  Road.PD->dbSqlExec(Road.H);
  // The other connection is checked first, while the error still waits. Checked afterwards, it
  // would find nothing even if errors were not kept apart.
  EXPECT_NO_THROW(Other.PD->CheckError(Other.H));
  try {
    Road.PD->CheckError(Road.H);
    ADD_FAILURE() << "no exception";
  } catch (const EZSQLException& E) {
    // The library's own line comes first, then the server's message.
    const std::string Text = E.what();
    // Searching at position 0 only tests how the text starts. 20018 is the library's number for
    // its general notice that the server reported an error; the server's own number 208 does not
    // take its place.
    EXPECT_EQ(Text.rfind("DBError : [20018] : ", 0), 0u) << Text;
    EXPECT_TRUE(Text.ends_with("\r\nInvalid object name 'nowhere'.")) << Text;
  }
  // The first check took the records out, so the same error is not raised a second time.
  EXPECT_NO_THROW(Road.PD->CheckError(Road.H));
  Road.PD->dbCancel(Road.H);
}

// The server stays silent for 3 seconds and the limit is 1 second. An execution that fails in less
// than 3 seconds was therefore ended by the limit and not by the late answer.
TEST(DbLibPlainCallsTest, TheQueryTimeOutEndsAWaitForASilentServer) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  Responder.OnBatch([](const std::string& Sql) {
    // Only a statement with the word slow is held back; other batches are answered at once.
    if (Sql.find("slow") != std::string::npos) std::this_thread::sleep_for(std::chrono::seconds(3));
    return ThreeNumbers();
  });
  // The call takes no process handle: the limit belongs to the library and holds for its other
  // connections too. That is why it is set back to 0, no limit, as soon as the wait is measured.
  ASSERT_EQ(Road.PD->dbSetTime(1), SUCCEED);
  const auto Start = std::chrono::steady_clock::now();
  // Either call may be the one to report the failure, so Ran is true only if both succeed.
  const bool Ran = Road.PD->dbCmd(Road.H, "SELECT slow") == SUCCEED && Road.PD->dbSqlExec(Road.H) == SUCCEED;
  const auto Waited = std::chrono::steady_clock::now() - Start;
  Road.PD->dbSetTime(0);
  EXPECT_FALSE(Ran);
  EXPECT_LT(Waited, std::chrono::seconds(3));
  EXPECT_NE(Road.PD->GetErrorString(Road.H).find("timed out"), std::string::npos);
}

TEST(DbLibPlainCallsTest, BulkCopyLoginsAreMarkedAndTheTableIsDescribedByTheServer) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  // A login record made by hand, only to be marked for bulk copy. It opens no connection and must
  // be freed by the caller.
  LOGINREC* Login = Road.PD->dbLogin();
  ASSERT_NE(Login, nullptr);
  EXPECT_EQ(Road.PD->bcp_setl(Login, true), SUCCEED);
  Road.PD->dbLoginFree(Login);
  // Bulk copy needs the table's columns and not its contents, so the answer has two columns and no
  // rows.
  Responder.OnBatch([](const std::string&) {
    return TdsResponder::Rows({{IntColumn("id"), TextColumn("name")}, {}});
  });
  // With no host file the rows would come from program variables. The call succeeds only after the
  // server has described the table, which the batch checked below confirms.
  EXPECT_EQ(Road.PD->bcp_init(Road.H, "contacts", nullptr, nullptr, DB_IN), SUCCEED)
      << Road.PD->GetErrorString(Road.H);
  EXPECT_EQ(CountBatches(Responder, "SET FMTONLY ON select * from contacts SET FMTONLY OFF"), 1);
  // Nothing was sent: the copy ends with no rows.
  EXPECT_EQ(Road.PD->bcp_done(Road.H), -1);
  // The returned text is not compared: this call only collects what bcp_done may have reported.
  Road.PD->GetErrorString(Road.H);
}

TEST(DbLibPlainCallsTest, TheDumpIsWrittenUntilItIsClosed) {
  TdsResponder Responder;
  const std::string Dump = TempFile("dblib-dump") + ".log";
  Responder.OnBatch([](const std::string&) { return TdsResponder::Done(1); });
  // Opens a new connection for each statement. A failed assertion in the lambda leaves only the
  // lambda, so the test goes on to its later checks.
  const auto RunMarker = [&](const char* Sql) {
    TPlainRoad Road(Responder);
    ASSERT_EQ(Road.PD->dbCmd(Road.H, Sql), SUCCEED);
    ASSERT_EQ(Road.PD->dbSqlExec(Road.H), SUCCEED);
    Road.PD->dbCanQuery(Road.H);
  };
  {
    TPlainRoad Road(Responder);
    // The dump is opened through one connection's driver, yet it must record the work of another,
    // the one RunMarker opens: the switch acts on the library and not on a connection.
    ASSERT_EQ(Road.PD->tdsDump_Open(U16(Dump)), 1);
    RunMarker("UPDATE marker SET n = 1");
    Road.PD->tdsDump_Close();
  }
  // The dump logs the library's calls, so the name of the execution function shows that
  // RunMarker's work was written.
  EXPECT_NE(FileText(Dump).find("dbsqlexec"), std::string::npos);
  // The size is taken after closing and before the second statement. If it is still the same
  // afterwards, closing did stop the writing.
  const auto Size = std::filesystem::file_size(Dump);
  RunMarker("UPDATE marker SET n = 2");
  EXPECT_EQ(std::filesystem::file_size(Dump), Size);
  std::filesystem::remove(Dump);
}

// The recording lasts for the rest of the process, so a child process of
// its own records (forked: it talks to this process's responder).
TEST(DbLibPlainCallsTest, TheRecordingHoldsTheStatementsOfConnectionsOpenedAfterIt) {
  // The fast style forks and runs the statement at once. The threadsafe style would start the test
  // program anew and run this test again from its top, with another responder and another process
  // id in the file name.
  GTEST_FLAG_SET(death_test_style, "fast");
  TdsResponder Responder;
  Responder.OnBatch([](const std::string&) { return TdsResponder::Done(1); });
  // Built before the fork, so that child and parent agree on the name although their process ids
  // differ.
  const std::string Record = TempFile("dblib-rec");
  // An empty name is refused with an exception in this process, before any recording begins, so
  // the parent stays free of it.
  EXPECT_EQ(MessageOf([&] { TPlainRoad(Responder).PD->dbRecFToS(u""); }),
            "The SQL text can only be recorded in a named file");
  // The child turns the recording on through a first connection and then opens a second one, whose
  // statement must be recorded. Its exit code is what tells the parent whether both calls
  // succeeded. _Exit ends the child at once, without running the destructors of objects it shares
  // in copy with the parent.
  EXPECT_EXIT(
      {
        TPlainRoad(Responder).PD->dbRecFToS(U16(Record));
        TPlainRoad Road(Responder);
        const bool Ran = Road.PD->dbCmd(Road.H, "UPDATE marker SET n = 1") == SUCCEED &&
                         Road.PD->dbSqlExec(Road.H) == SUCCEED;
        std::_Exit(Ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Exactly one file may hold the marker: that of the connection opened after the recording was
  // turned on. The same call removes the files.
  EXPECT_EQ(TakeRecordings(Record), 1);
}

TEST(DbLibPlainCallsTest, OperationsFreeTDSDoesNotExportReportThemselvesUnavailable) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  EXPECT_EQ(MessageOf([&] { Road.PD->tdsDumpOn(); }), "The client library does not export tdsdump_on");
  EXPECT_EQ(MessageOf([&] { Road.PD->tdsDumpOff(); }), "The client library does not export tdsdump_off");
  // The two-phase commit functions FreeTDS exports only as stubs that send
  // nothing: refused instead of answering success for work never done.
  char Name[] = "x";
  char Result[64] = {};
  // Counted before the refused calls and compared after them, to show that none of them sent a
  // batch.
  const std::size_t Batches = Responder.Batches().size();
  // Each entry pairs the name expected in the message with the call that must raise it. The
  // results of the calls are ignored, since a refusal is an exception and not a return code.
  const std::pair<const char*, std::function<void()>> Stubs[] = {
      {"abort_xact", [&] { Road.PD->abort_xact(Road.H, 1); }},
      {"build_xact_string", [&] { Road.PD->build_xact_string(Name, Name, 1, Result); }},
      {"close_commit", [&] { Road.PD->close_commit(Road.H); }},
      {"commit_xact", [&] { Road.PD->commit_xact(Road.H, 1); }},
      {"open_commit", [&] { Road.PD->open_commit(nullptr, Name); }},
      {"remove_xact", [&] { Road.PD->remove_xact(Road.H, 1, 1); }},
      {"scan_xact", [&] { Road.PD->scan_xact(Road.H, 1); }},
      {"start_xact", [&] { Road.PD->start_xact(Road.H, Name, Name, 1); }},
      {"stat_xact", [&] { Road.PD->stat_xact(Road.H, 1); }}};
  for (const auto& [Function, Call] : Stubs)
    EXPECT_EQ(MessageOf(Call), std::string("FreeTDS does not carry out ") + Function);
  EXPECT_EQ(Responder.Batches().size(), Batches);
}

// The records bind every name of the library's interface: each address is
// the one the library exports under that name (none where it exports none),
// and functions the driver itself never calls answer through them.
TEST(DbLibPlainCallsTest, TheRecordsBindTheLibrarysWholeInterface) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  const std::vector<TDBLibEntryPoints>& Records = Road.PD->EntryPointRecords();
  ASSERT_EQ(Records.size(), 2u);
  EXPECT_EQ(Records[0].Record, dlrCommon);
  EXPECT_EQ(Records[1].Record, dlrFreeTDS);
  // RTLD_NOLOAD gives a handle only if the library is already loaded. The addresses are thus
  // compared with the very copy the driver uses, and a null handle means that the driver loaded
  // something else. The handle adds a reference, which dlclose gives back after the loop.
  void* Library = ::dlopen("libsybdb.so.5", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(Library, nullptr);
  // Names the FreeTDS record lists but must leave at null, whether or not the library exports
  // them. The exception holds for that record alone; in the common record each address must match
  // the export.
  const std::set<std::string> KeptUnbound = {"dbcursorbind",  "dbcursorclose", "dbcursorcolinfo",
                                             "dbcursorfetch", "dbcursorinfo",  "dbbind_ps",
                                             "_tds_socket_init", "_tds_socket_done"};
  std::size_t Names = 0;
  // A set, because a name may stand in both records: Names counts it twice, Resolved once.
  std::set<std::string> Resolved;
  for (const TDBLibEntryPoints& Bound : Records) {
    const std::span<const char* const> RecordNames = DBLibRecordNames(Bound.Record);
    // Names and addresses belong together by position, so their counts must agree before either is
    // indexed.
    ASSERT_EQ(Bound.Addresses.size(), RecordNames.size());
    for (std::size_t i = 0; i < RecordNames.size(); ++i) {
      SCOPED_TRACE(RecordNames[i]);
      ++Names;
      // The address that is expected: null for a name kept unbound, otherwise what dlsym finds,
      // which is also null when the library has no such export.
      void* Exported = Bound.Record == dlrFreeTDS && KeptUnbound.count(RecordNames[i])
                           ? nullptr
                           : ::dlsym(Library, RecordNames[i]);
      EXPECT_EQ(Bound.Addresses[i], Exported);
      if (Exported != nullptr) Resolved.insert(RecordNames[i]);
    }
  }
  ::dlclose(Library);
  // A name dropped from a table or added to it changes these counts. The Sybase and Microsoft
  // tables are only counted, as no record of theirs is bound here. The loop above goes through 122
  // + 78 = 200 names.
  EXPECT_EQ(DBLibRecordNames(dlrCommon).size(), 122u);
  EXPECT_EQ(DBLibRecordNames(dlrSybase).size(), 144u);
  EXPECT_EQ(DBLibRecordNames(dlrMsSQL).size(), 37u);
  EXPECT_EQ(DBLibRecordNames(dlrFreeTDS).size(), 78u);
  std::cout << "bound " << Names << " names, " << Resolved.size() << " distinct names resolve\n";

  using TMonthName = decltype(&::dbmonthname);
  // EntryPoint gives an address without a type. The cast takes the signature from the library's
  // header, so the call matches the exported function.
  const auto MonthName = reinterpret_cast<TMonthName>(Road.PD->EntryPoint("dbmonthname"));
  ASSERT_NE(MonthName, nullptr);
  char Language[] = "us_english";
  // Months are counted from 1, so 3 is March. FALSE asks for the full name and not the short one.
  EXPECT_STREQ(MonthName(Road.H, Language, 3, FALSE), "March");
  using TMoneyAdd = decltype(&::dbmny4add);
  const auto MoneyAdd = reinterpret_cast<TMoneyAdd>(Road.PD->EntryPoint("dbmny4add"));
  ASSERT_NE(MoneyAdd, nullptr);
  // DBMONEY4 counts ten-thousandths: 15000 is 1.5 and 27500 is 2.75, so the sum must be 42500,
  // which is 4.25.
  DBMONEY4 A{15000}, B{27500}, Sum{0};
  EXPECT_EQ(MoneyAdd(Road.H, &A, &B, &Sum), SUCCEED);
  EXPECT_EQ(Sum.mny4, 42500);
  // A listed name that is kept unbound and a name in no record both give null, so a caller has to
  // test the address before using it.
  EXPECT_EQ(Road.PD->EntryPoint("dbcursorbind"), nullptr);
  EXPECT_EQ(Road.PD->EntryPoint("no_such_function"), nullptr);
}

// The class operations beside the interface: the column browse question,
// which FreeTDS cannot answer, the read-buffer check and the default
// protocol version.
TEST(DbLibPlainCallsTest, BrowseModeReadBufferAndDefaultVersion) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  EXPECT_EQ(MessageOf([&] { Road.PD->dbcolbrowse(Road.H, 1); }),
            "The client library does not export dbcolbrowse");
  EXPECT_EQ(Road.PD->dbrbuf(Road.H), 1);
  EXPECT_EQ(Road.PD->dbrbuf(nullptr), 0);
  // The version is no setting of one connection, as the call takes no handle. Its error therefore
  // belongs to no process and is fetched with nullptr on the next line.
  EXPECT_EQ(Road.PD->dbsetversion(12345), FAIL);
  EXPECT_FALSE(Road.PD->GetErrorString(nullptr).empty());
  EXPECT_EQ(Road.PD->dbsetversion(DBVERSION_72), SUCCEED);
}

// Operations the driver does not call, each reached once: what the
// library answers, and for bulk copy also what it wrote or read.
TEST(DbLibPlainCallsTest, OperationsBesideTheDriversRoadsAnswerThroughTheLibrary) {
  TdsResponder Responder;
  const std::string Format = TempFile("dblib-bcp") + ".fmt";
  const std::string Again = TempFile("dblib-bcp-again") + ".fmt";
  const std::string HostFile = TempFile("dblib-bcp") + ".txt";
  // The statement itself selects the answer: the words in its SQL comment bring two results, any
  // other batch the table's columns without rows.
  Responder.OnBatch([](const std::string& Sql) {
    if (Sql.find("two results") != std::string::npos) {
      TdsAnswer Answer = ThreeNumbers();
      // A second statement in the same answer is what makes the library report more results after
      // the first.
      Answer.Statements.push_back(ThreeNumbers().Statements[0]);
      return Answer;
    }
    // The table's description for bulk copy.
    return TdsResponder::Rows({{IntColumn("id"), TextColumn("name", 20)}, {}});
  });
  Responder.OnRpc([](const TdsRpcCall&) {
    TdsAnswer Answer = TdsResponder::Done();
    Answer.ReturnStatus = 0;
    // One output parameter, which the dbRetName case reads back by its position, 1.
    Answer.ReturnValues.push_back({"@total", IntColumn("@total"), TdsValue::Of(7)});
    return Answer;
  });
  // Reads every result and row that is left. Output parameters come after the results, so they can
  // be asked for only when this is done.
  const auto Drain = [](TPlainRoad& Road) {
    while (Road.PD->dbResults(Road.H) == SUCCEED)
      while (Road.PD->dbNextRow(Road.H) != NO_MORE_ROWS) {
      }
  };
  // Turns a return code into text, so that a case with several calls compares all their answers as
  // one string.
  const auto Answer = [](int Code) { return std::to_string(Code); };
  // Describes a host file of tab-separated text to copy into the table.
  const auto HostFormat = [&](TPlainRoad& Road) {
    // The steps build on each other: bcp_init starts the copy, bcp_columns fixes the number of
    // host columns, and bcp_colfmt then describes each one. The first refusal ends the sequence
    // with FAIL.
    if (Road.PD->bcp_init(Road.H, "contacts", HostFile.c_str(), nullptr, DB_IN) != SUCCEED) return FAIL;
    if (Road.PD->bcp_columns(Road.H, 2) != SUCCEED) return FAIL;
    const BYTE Tab[] = "\t", Line[] = "\n";
    // Column 1 is text without a length prefix (0) and without a fixed length (-1), so its end is
    // marked by the one-byte tab. The last argument is the table column it goes to. Column 2
    // differs only in ending at the line feed.
    if (Road.PD->bcp_colfmt(Road.H, 1, SYBCHAR, 0, -1, Tab, 1, 1) != SUCCEED) return FAIL;
    return Road.PD->bcp_colfmt(Road.H, 2, SYBCHAR, 0, -1, Line, 1, 2);
  };
  struct Case {
    const char* Operation;
    std::function<std::string(TPlainRoad&)> Run;
    std::string Expected;
  };
  const Case Cases[] = {
      {"dbMoreCmds while a second result waits",
       [&](TPlainRoad& Road) {
         Road.PD->dbCmd(Road.H, "SELECT n FROM t -- two results");
         Road.PD->dbSqlExec(Road.H);
         Road.PD->dbResults(Road.H);
         while (Road.PD->dbNextRow(Road.H) != NO_MORE_ROWS) {
         }
         // Asked between the two results, when the first one's rows are read but dbResults has not
         // moved on: SUCCEED. After Drain nothing waits, and the same question gives FAIL.
         const int More = Road.PD->dbMoreCmds(Road.H);
         Drain(Road);
         return Answer(More) + " " + Answer(Road.PD->dbMoreCmds(Road.H));
       },
       Answer(SUCCEED) + " " + Answer(FAIL)},
      {"dbRetName",
       [&](TPlainRoad& Road) {
         Road.PD->dbRpcInit(Road.H, "dbo.total", 0);
         Road.PD->dbRpcExec(Road.H);
         Drain(Road);
         // The name may be null if no parameter came back; it must not go into a std::string then,
         // so a visible text takes its place.
         const char* Name = Road.PD->dbRetName(Road.H, 1);
         return std::string(Name ? Name : "<none>") + " " + Answer(Road.PD->dbNumRets(Road.H));
       },
       "@total 1"},
      {"dbSetMaxprocs",
       [&](TPlainRoad& Road) {
         const auto GetMaxProcs = reinterpret_cast<decltype(&::dbgetmaxprocs)>(Road.PD->EntryPoint("dbgetmaxprocs"));
         // The limit belongs to the whole library, so it is measured, raised by 3 and put back.
         // Comparing the difference keeps the case independent of the starting value: 25 would
         // become 28 and give 3.
         const int Before = GetMaxProcs();
         const int Set = Road.PD->dbSetMaxprocs(static_cast<std::int16_t>(Before + 3));
         const int After = GetMaxProcs();
         Road.PD->dbSetMaxprocs(static_cast<std::int16_t>(Before));
         return Answer(Set) + " " + Answer(After - Before);
       },
       Answer(SUCCEED) + " 3"},
      {"bcp_columns and bcp_colfmt", [&](TPlainRoad& Road) { return Answer(HostFormat(Road)); }, Answer(SUCCEED)},
      {"bcp_control",
       [&](TPlainRoad& Road) {
         // The copy must have been started before its settings can be changed.
         HostFormat(Road);
         return Answer(Road.PD->bcp_control(Road.H, BCPMAXERRS, 3));
       },
       Answer(SUCCEED)},
      // FreeTDS keeps bcp_writefmt among what it does not carry out, and
      // answers so; a format file is read, a broken one refused.
      {"bcp_writefmt and bcp_readfmt",
       [&](TPlainRoad& Road) {
         HostFormat(Road);
         const int Written = Road.PD->bcp_writefmt(Road.H, Again.c_str());
         // Tested here because the lines below create a file of this very name with broken
         // contents.
         const bool WroteNothing = !std::filesystem::exists(Again);
         // A version, the number of columns, then a line for each: host column, type, prefix
         // length, data length, terminator, table column and name. It describes the same layout as
         // HostFormat.
         std::ofstream(Format) << "8.0\n2\n1 SYBCHAR 0 -1 \"\\t\" 1 id\n2 SYBCHAR 0 -1 \"\\n\" 2 name\n";
         // Announces two columns but has only one line, with a word where the prefix length
         // belongs and nothing after it.
         std::ofstream(Again) << "8.0\n2\n1 SYBCHAR zero\n";
         // HostFormat has already described the columns of this copy. It is ended and a new one
         // started, so that the description comes from the format file alone.
         Road.PD->bcp_done(Road.H);
         Road.PD->bcp_init(Road.H, "contacts", HostFile.c_str(), nullptr, DB_IN);
         const int Read = Road.PD->bcp_readfmt(Road.H, Format.c_str());
         const int Broken = Road.PD->bcp_readfmt(Road.H, Again.c_str());
         return Answer(Written) + (WroteNothing ? " nothing written " : " written ") + Answer(Read) + " " +
                Answer(Broken);
       },
       Answer(FAIL) + " nothing written " + Answer(SUCCEED) + " " + Answer(FAIL)},
      {"bcp_bind, bcp_collen and bcp_colptr",
       [&](TPlainRoad& Road) {
         Road.PD->bcp_init(Road.H, "contacts", nullptr, nullptr, DB_IN);
         // Static because the library keeps the addresses it is given, while the copy is ended
         // only after this lambda has returned, by bcp_done in the loop below.
         static BYTE Id[] = "5";
         static BYTE Name[] = "Caio";
         // Column 1 is bound as text of length 1, the "5". For column 2 only the length, 4 for
         // "Caio", and the address are set. No row is sent.
         const int Bound = Road.PD->bcp_bind(Road.H, Id, 0, 1, nullptr, 0, SYBCHAR, 1);
         const int Length = Road.PD->bcp_collen(Road.H, 4, 2);
         const int Pointer = Road.PD->bcp_colptr(Road.H, Name, 2);
         return Answer(Bound) + " " + Answer(Length) + " " + Answer(Pointer);
       },
       Answer(SUCCEED) + " " + Answer(SUCCEED) + " " + Answer(SUCCEED)},
      // Without bcp_init the library refuses the rest and says why.
      {"bcp_sendrow, bcp_batch, bcp_moretext and bcp_exec before bcp_init",
       [&](TPlainRoad& Road) {
         BYTE Text[] = "x";
         DBINT Rows = -1;
         const int Sent = Road.PD->bcp_sendrow(Road.H);
         // Answers -1 where the others answer FAIL, because its result is otherwise a number of
         // rows.
         const int Batch = Road.PD->bcp_batch(Road.H);
         const int More = Road.PD->bcp_moretext(Road.H, 1, Text);
         const int Copied = Road.PD->bcp_exec(Road.H, &Rows);
         // The refusals must also leave a message that names the missing call.
         const bool Told = Road.PD->GetErrorString(Road.H).find("bcp_init") != std::string::npos;
         return Answer(Sent) + " " + Answer(Batch) + " " + Answer(More) + " " + Answer(Copied) +
                (Told ? " told" : " silent");
       },
       Answer(FAIL) + " -1 " + Answer(FAIL) + " " + Answer(FAIL) + " told"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Operation);
    // A new connection for each case, so that a half-finished copy or an unread result cannot
    // reach the next one.
    TPlainRoad Road(Responder);
    EXPECT_EQ(C.Run(Road), C.Expected) << Road.PD->GetErrorString(Road.H);
    Road.PD->bcp_done(Road.H);  // the library frees a copy's description only here
    Road.PD->GetErrorString(Road.H);
  }
  // Removing a file that does not exist is no error, which matters here: the host file is only
  // named in the copies and not written by this test.
  for (const std::string& File : {Format, Again, HostFile}) std::filesystem::remove(File);
}

}  // namespace
}  // namespace tmx::test
