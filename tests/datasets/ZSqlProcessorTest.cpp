// The script processor against the in-process fake driver: statement order,
// the error actions, events, parameters and the connection going away.
#include "datasets/ZSqlProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasets/ZDatasetUtils.h"
#include "tests/datasets/DatasetsFixture.h"

namespace tmx::test {
namespace {

// Records a script run from two sides and compares the records: Events gets a line from the
// processor's before and after handlers, and the driver's log holds the statements that succeeded
// on the fake server. A test sets the script, calls Execute and checks both, which shows order,
// skipped statements and the point where a run stopped. Statements beginning with "fail" make the
// driver raise an error. Some tests call Parse alone to look at the cut statements without running
// them.
class ZSqlProcessorTest : public DatasetsTest {
 protected:
  void SetUp() override {
    DatasetsTest::SetUp();
    Processor = std::make_unique<TZSQLProcessor>();
    Processor->SetConnection(Connection.get());
    Processor->BeforeExecute = [this](TZSQLProcessor*, int I) {
      Events.push_back("before " + std::to_string(I));
    };
    Processor->AfterExecute = [this](TZSQLProcessor*, int I) {
      Events.push_back("after " + std::to_string(I));
    };
  }
  void TearDown() override {
    // The processor goes before the base fixture is taken down, since it was given that fixture's
    // connection.
    Processor.reset();
    DatasetsTest::TearDown();
  }
  void SetScript(const std::string& Text) { Processor->Script()->SetText(Text); }
  // The statements the server received, without the line break that a
  // statement taken verbatim keeps.
  std::vector<std::string> Executed() {
    std::vector<std::string> Result;
    // Taken by value: the trimming below must not alter the driver's log.
    for (std::string S : Driver->Log.Executed) {
      while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
      Result.push_back(S);
    }
    return Result;
  }

  std::unique_ptr<TZSQLProcessor> Processor;
  std::vector<std::string> Events;
};

// Statement 1 gets its before event but no after event, and the third statement is not started.
// The error closes neither the connection nor undoes the first statement.
TEST_F(ZSqlProcessorTest, WithoutHandlerTheFirstFailingStatementEndsTheRun) {
  SetScript("create database d;\nfail here;\ncreate table t (id int);\n");
  try {
    Processor->Execute();
    FAIL() << "no exception";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 1064);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test
    // that leaves the rest of the message open.
    EXPECT_EQ(E.Message().rfind("SQL Error: syntax error near fail here", 0), 0u);
  }
  EXPECT_EQ(Executed(), std::vector<std::string>{"create database d"});
  EXPECT_EQ(Events, (std::vector<std::string>{"before 0", "after 0", "before 1"}));
  EXPECT_TRUE(Connection->Connected());
}

// Both actions end Execute without an exception. They differ in the events: a skipped statement
// still gets "after 1" and the run goes on to "c", while an abort stops right after "before 1".
TEST_F(ZSqlProcessorTest, ErrorActions) {
  struct Case {
    TZErrorHandleAction action;
    std::vector<std::string> executed;
    std::vector<std::string> events;
  };
  const Case Cases[] = {
      {eaSkip, {"a", "c"}, {"before 0", "after 0", "before 1", "after 1", "before 2", "after 2"}},
      {eaAbort, {"a"}, {"before 0", "after 0", "before 1"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.action));
    // Both cases share one fixture, so the records of the first have to be cleared.
    Driver->Log.Executed.clear();
    Events.clear();
    std::vector<int> Failed;
    // The handler refers to locals of this loop round, so it is replaced before the next Execute.
    Processor->OnError = [&](TZSQLProcessor*, int I, const Exception& E, TZErrorHandleAction& Action) {
      // The action arrives preset to eaFail; the handler has to change it to keep the error from
      // ending the run as a failure.
      EXPECT_EQ(Action, eaFail);
      EXPECT_NE(E.Message().find("fail"), std::string::npos);
      Failed.push_back(I);
      Action = C.action;
    };
    SetScript("a;\nfail b;\nc");
    Processor->Execute();
    EXPECT_EQ(Executed(), C.executed);
    EXPECT_EQ(Events, C.events);
    EXPECT_EQ(Failed, std::vector<int>{1});
  }
}

TEST_F(ZSqlProcessorTest, RetryRepeatsTheStatementWithoutANewBeforeEvent) {
  // The driver refuses the first two attempts and accepts the third, so the handler is called
  // twice while the statement is logged once.
  Driver->Log.FailuresLeft = 2;
  int Calls = 0;
  Processor->OnError = [&](TZSQLProcessor*, int, const Exception&, TZErrorHandleAction& Action) {
    ++Calls;
    Action = eaRetry;
  };
  SetScript("fail once more;");
  Processor->Execute();
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Executed(), std::vector<std::string>{"fail once more"});
  EXPECT_EQ(Events, (std::vector<std::string>{"before 0", "after 0"}));
}

TEST_F(ZSqlProcessorTest, ParametersAreBoundByNameToEveryStatement) {
  SetScript("insert into t values (:v);\ninsert into u values (:w, :v, :out);\n");
  // The name v occurs in both statements but counts once, which leaves v, w and out.
  ASSERT_EQ(Processor->Params()->Count(), 3);
  Processor->ParamByName("v").SetAsInteger(7);
  Processor->ParamByName("w").SetAsString("x");
  Processor->ParamByName("out").SetAsInteger(9);
  Processor->ParamByName("out").SetParamType(ptOutput);
  // A value survives an edit of the script while its name stays in it.
  Processor->Script()->Add("insert into w values (:v)");
  EXPECT_EQ(Processor->ParamByName("v").AsInteger(), 7);
  // An output parameter is bound as NULL, so the 9 set above must not show up in the second
  // statement.
  Processor->ParamByName("out").SetParamType(ptOutput);
  Processor->Execute();
  EXPECT_EQ(Executed(),
            (std::vector<std::string>{"insert into t values (7)", "insert into u values ('x', 7, NULL)",
                                      "insert into w values (7)"}));
}

// Parsing first and executing afterwards must not double the statements: "a" and "b" still run
// once each.
TEST_F(ZSqlProcessorTest, TheUnterminatedTailRunsLast) {
  SetScript("a;\nb");
  Processor->Parse();
  ASSERT_EQ(Processor->StatementCount(), 2);
  EXPECT_EQ(Processor->Statements(1), "b");
  Processor->Execute();
  EXPECT_EQ(Executed(), (std::vector<std::string>{"a", "b"}));
}

// A script with mixed line ends: each statement keeps the bytes of its own
// lines, also a line end inside a quoted text.
TEST_F(ZSqlProcessorTest, AStatementKeepsTheLineEndsOfItsOwnLines) {
  // The text mixes CR LF, LF and a lone CR inside quotes. Executed trims line breaks at the end of
  // a statement, so the inner ones are compared as the driver got them.
  SetScript("insert into t values ('a\r\nb');\ninsert into t values ('c\nd\re');\r\n");
  Processor->Execute();
  EXPECT_EQ(Executed(), (std::vector<std::string>{"insert into t values ('a\r\nb')",
                                                  "insert into t values ('c\nd\re')"}));
}

// No script is set at all; Execute opens the connection before it finds that there is nothing to
// run.
TEST_F(ZSqlProcessorTest, AnEmptyScriptConnectsAndRunsNothing) {
  Processor->Execute();
  EXPECT_TRUE(Connection->Connected());
  EXPECT_TRUE(Executed().empty());
  EXPECT_TRUE(Events.empty());
}

// The processor's pointer is cleared when the connection is destroyed, so Execute raises an error
// instead of using a dead object.
TEST_F(ZSqlProcessorTest, AConnectionDestroyedFirstIsForgotten) {
  Connection.reset();
  EXPECT_EQ(Processor->Connection(), nullptr);
  try {
    Processor->Execute();
    FAIL() << "no exception";
  } catch (const EZDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Database connection component is not assigned");
  }
}

TEST_F(ZSqlProcessorTest, DelimiterCountsOnlyInTheStylesThatUseIt) {
  Processor->SetDelimiter("^");
  EXPECT_EQ(Processor->Delimiter(), "^");
  SetScript("a^b;c");
  Processor->Parse();  // dtDefault cuts at ";" whatever the delimiter
  EXPECT_EQ(Processor->StatementCount(), 2);
  EXPECT_EQ(Processor->Statements(0), "a^b");
  // Now "^" cuts and ";" is plain text: the same script gives "a" and "b;c" instead of "a^b" and
  // "c".
  Processor->SetDelimiterType(dtDelimiter);
  Processor->SetDelimiter(u"^");
  Processor->Parse();
  EXPECT_EQ(Processor->StatementCount(), 2);
  EXPECT_EQ(Processor->Statements(1), "b;c");
}

// The count falls to 0 and stays there until Parse is called again. The text "a;b" has no GO line,
// so the second parse yields it as one statement.
TEST_F(ZSqlProcessorTest, ChangingASettingDropsTheParsedStatements) {
  SetScript("a;b");
  Processor->Parse();
  EXPECT_EQ(Processor->StatementCount(), 2);
  Processor->SetDelimiterType(dtGo);
  EXPECT_EQ(Processor->StatementCount(), 0);
  Processor->Parse();
  EXPECT_EQ(Processor->StatementCount(), 1);
}

}  // namespace
}  // namespace tmx::test
