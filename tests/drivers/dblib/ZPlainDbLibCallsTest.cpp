// The plain driver's operations the driver itself does not call, through the
// real FreeTDS library against the TDS responder: the send-then-read
// execution, bound columns and the row buffer, the remote procedure call
// sent on its own, the query time-out, bulk copy's table description, the
// dump switches, and the operations FreeTDS does not export or carry out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/drivers/dblib/DbLibTestSupport.h"

namespace tmx::test {
namespace {

// A connection to the responder and the plain driver and handle under it.
struct TPlainRoad {
  Ref<IZConnection> Connection;
  Ref<IZFreeTDSPlainDriver> PD;
  DBPROCESS* H = nullptr;

  explicit TPlainRoad(const TdsResponder& Responder) {
    Connection = Connect(DbLibUrl(Responder));
    auto DbLib = Supports<IZDBLibConnection>(Connection);
    PD = Supports<IZFreeTDSPlainDriver>(DbLib->GetPlainDriver());
    H = DbLib->GetConnectionHandle();
  }
};

TdsAnswer ThreeNumbers() {
  return TdsResponder::Rows({{IntColumn("n")}, {{TdsValue::Of(10)}, {TdsValue::Of(20)}, {TdsValue::Of(30)}}});
}

std::string FileText(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

std::string TempFile(const std::string& Stem) {
  return ::testing::TempDir() + Stem + "-" + std::to_string(::getpid());
}

// Removes the recordings named after Stem; answers how many hold a marker
// statement.
int TakeRecordings(const std::string& Stem) {
  int Found = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(::testing::TempDir()))
    if (Entry.path().string().rfind(Stem, 0) == 0) {
      Found += FileText(Entry.path().string()).find("UPDATE marker SET n") != std::string::npos;
      std::filesystem::remove(Entry.path());
    }
  return Found;
}

TEST(DbLibPlainCallsTest, TheSendThenReadExecutionAnswersLikeTheOneCall) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  Responder.OnBatch([](const std::string&) { return ThreeNumbers(); });
  EXPECT_FALSE(Road.PD->dbdataready(nullptr));
  for (const bool Async : {true, false}) {
    SCOPED_TRACE(Async ? "dbSqlExecAsync" : "dbSqlExecSync");
    ASSERT_EQ(Road.PD->dbCmd(Road.H, "SELECT n FROM t"), SUCCEED);
    ASSERT_EQ(Road.PD->dbSqlExec(Road.H, Async), SUCCEED);
    EXPECT_TRUE(Road.PD->dbdataready(Road.H));
    ASSERT_EQ(Road.PD->dbResults(Road.H), SUCCEED);
    DBINT Value = 0;
    ASSERT_EQ(Road.PD->dbbind(Road.H, 1, INTBIND, 0, reinterpret_cast<BYTE*>(&Value)), SUCCEED);
    std::vector<DBINT> Read;
    while (Road.PD->dbNextRow(Road.H) == REG_ROW) Read.push_back(Value);
    EXPECT_EQ(Read, (std::vector<DBINT>{10, 20, 30}));
    EXPECT_EQ(Road.PD->dbResults(Road.H), NO_MORE_RESULTS);
  }
  EXPECT_EQ(CountBatches(Responder, "SELECT n FROM t"), 2);
}

TEST(DbLibPlainCallsTest, ARowOfTheBufferIsReadAgainIntoItsBoundVariables) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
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
  ASSERT_EQ(Road.PD->dbbind(Road.H, 2, NTBSTRINGBIND, sizeof(Text), reinterpret_cast<BYTE*>(Text)), SUCCEED);
  while (Road.PD->dbNextRow(Road.H) == REG_ROW) {
  }
  EXPECT_EQ(Number, 3);
  EXPECT_STREQ(Text, "three");
  EXPECT_EQ(Road.PD->dbGetRow(Road.H, 2), REG_ROW);
  EXPECT_EQ(Number, 2);
  EXPECT_STREQ(Text, "two");
  // A row the buffer does not hold is refused, the variables untouched.
  EXPECT_EQ(Road.PD->dbGetRow(Road.H, 9), NO_MORE_ROWS);
  EXPECT_EQ(Number, 2);
  Road.PD->dbCanQuery(Road.H);
}

TEST(DbLibPlainCallsTest, TheColumnsPrecisionAndScaleAreDescribed) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  Responder.OnBatch([](const std::string&) {
    TdsColumn Amount{"amount", TdsType::DecimalN, 9, 12, 3};
    return TdsResponder::Rows({{Amount}, {{TdsValue::OfText("123.456")}}});
  });
  ASSERT_EQ(Road.PD->dbCmd(Road.H, "SELECT amount FROM t"), SUCCEED);
  ASSERT_EQ(Road.PD->dbSqlExec(Road.H), SUCCEED);
  ASSERT_EQ(Road.PD->dbResults(Road.H), SUCCEED);
  const DBTYPEINFO* Info = Road.PD->dbcoltypeinfo(Road.H, 1);
  ASSERT_NE(Info, nullptr);
  EXPECT_EQ(Info->precision, 12);
  EXPECT_EQ(Info->scale, 3);
  Road.PD->dbCanQuery(Road.H);
}

TEST(DbLibPlainCallsTest, ARemoteCallSentOnItsOwnIsAnsweredThroughItsResults) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  Responder.OnRpc([](const TdsRpcCall&) { return ThreeNumbers(); });
  ASSERT_EQ(Road.PD->dbRpcInit(Road.H, "dbo.refresh", 0), SUCCEED);
  ASSERT_EQ(Road.PD->dbRpcSend(Road.H), SUCCEED);
  EXPECT_TRUE(Road.PD->dbdataready(Road.H));
  ASSERT_EQ(Road.PD->dbResults(Road.H), SUCCEED);
  int Rows = 0;
  while (Road.PD->dbNextRow(Road.H) == REG_ROW) ++Rows;
  EXPECT_EQ(Rows, 3);
  ASSERT_EQ(Responder.Calls().size(), 1u);
  EXPECT_EQ(Responder.Calls()[0].Name, "dbo.refresh");
}

TEST(DbLibPlainCallsTest, TheQueryTimeOutEndsAWaitForASilentServer) {
  TdsResponder Responder;
  TPlainRoad Road(Responder);
  Responder.OnBatch([](const std::string& Sql) {
    if (Sql.find("slow") != std::string::npos) std::this_thread::sleep_for(std::chrono::seconds(3));
    return ThreeNumbers();
  });
  ASSERT_EQ(Road.PD->dbSetTime(1), SUCCEED);
  const auto Start = std::chrono::steady_clock::now();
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
  LOGINREC* Login = Road.PD->dbLogin();
  ASSERT_NE(Login, nullptr);
  EXPECT_EQ(Road.PD->bcp_setl(Login, true), SUCCEED);
  Road.PD->dbLoginFree(Login);
  Responder.OnBatch([](const std::string&) {
    return TdsResponder::Rows({{IntColumn("id"), TextColumn("name")}, {}});
  });
  EXPECT_EQ(Road.PD->bcp_init(Road.H, "contacts", nullptr, nullptr, DB_IN), SUCCEED)
      << Road.PD->GetErrorString(Road.H);
  EXPECT_EQ(CountBatches(Responder, "SET FMTONLY ON select * from contacts SET FMTONLY OFF"), 1);
  // Nothing was sent: the copy ends with no rows.
  EXPECT_EQ(Road.PD->bcp_done(Road.H), -1);
  Road.PD->GetErrorString(Road.H);
}

TEST(DbLibPlainCallsTest, TheDumpIsWrittenUntilItIsClosed) {
  TdsResponder Responder;
  const std::string Dump = TempFile("dblib-dump") + ".log";
  Responder.OnBatch([](const std::string&) { return TdsResponder::Done(1); });
  const auto RunMarker = [&](const char* Sql) {
    TPlainRoad Road(Responder);
    ASSERT_EQ(Road.PD->dbCmd(Road.H, Sql), SUCCEED);
    ASSERT_EQ(Road.PD->dbSqlExec(Road.H), SUCCEED);
    Road.PD->dbCanQuery(Road.H);
  };
  {
    TPlainRoad Road(Responder);
    ASSERT_EQ(Road.PD->tdsDump_Open(U16(Dump)), 1);
    RunMarker("UPDATE marker SET n = 1");
    Road.PD->tdsDump_Close();
  }
  EXPECT_NE(FileText(Dump).find("dbsqlexec"), std::string::npos);
  const auto Size = std::filesystem::file_size(Dump);
  RunMarker("UPDATE marker SET n = 2");
  EXPECT_EQ(std::filesystem::file_size(Dump), Size);
  std::filesystem::remove(Dump);
}

// The recording lasts for the rest of the process, so a child process of
// its own records (forked: it talks to this process's responder).
TEST(DbLibPlainCallsTest, TheRecordingHoldsTheStatementsOfConnectionsOpenedAfterIt) {
  GTEST_FLAG_SET(death_test_style, "fast");
  TdsResponder Responder;
  Responder.OnBatch([](const std::string&) { return TdsResponder::Done(1); });
  const std::string Record = TempFile("dblib-rec");
  EXPECT_EQ(MessageOf([&] { TPlainRoad(Responder).PD->dbRecFToS(u""); }),
            "The SQL text can only be recorded in a named file");
  EXPECT_EXIT(
      {
        TPlainRoad(Responder).PD->dbRecFToS(U16(Record));
        TPlainRoad Road(Responder);
        const bool Ran = Road.PD->dbCmd(Road.H, "UPDATE marker SET n = 1") == SUCCEED &&
                         Road.PD->dbSqlExec(Road.H) == SUCCEED;
        std::_Exit(Ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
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
  const std::size_t Batches = Responder.Batches().size();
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

}  // namespace
}  // namespace tmx::test
