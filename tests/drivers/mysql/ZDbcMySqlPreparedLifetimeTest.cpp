// Server-prepared and callable statements let go without Close: the
// connection, its statements and every result set they keep are freed (the
// server session ends, and LeakSanitizer finds nothing when the program
// exits).
#include <gtest/gtest.h>

#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Runs server-prepared queries and stored procedure calls on a fresh connection each, lets all
// references go without Close, and checks from another connection that the server session has
// ended. The session id is taken while the connection is open, and the garbage collector is
// cleared between dropping the references and asking the server. The call scenarios share one
// procedure, which a separate connection creates before the loop and drops after it.
class MySqlPreparedLifetimeTest : public MySqlTest {
 protected:
  static unsigned long SessionOf(const Ref<IZConnection>& Connection) {
    auto* MySQL = dynamic_cast<IZMySQLConnection*>(Connection.get());
    return MySQL->GetPlainDriver()->GetThreadId(MySQL->GetConnectionHandle());
  }
  bool SessionAlive(unsigned long Id) {
    Ref<IZConnection> Observer = Connect();
    // The statement is a temporary whose reference ends with this line, so the result set has to
    // keep it alive for the read below.
    Ref<IZResultSet> RS = Observer->CreateStatement()->ExecuteQuery(
        U16("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(Id)));
    return RS->Next() && RS->GetInt(1) > 0;
  }
  static Ref<IZPreparedStatement> ServerPrepared(const Ref<IZConnection>& C, const char16_t* SQL) {
    TStringList Info;
    Info.Add("preferprepared=true");
    return C->PrepareStatementWithParams(SQL, &Info);
  }
};

TEST_F(MySqlPreparedLifetimeTest, DroppedReferencesFreeEverything) {
  // Plain function pointers suffice because no scenario captures anything; one that needs a local
  // of the test would require std::function.
  const struct {
    const char* Name;
    void (*Use)(const Ref<IZConnection>&);
  } Scenarios[] = {
      {"prepared query",
       [](const Ref<IZConnection>& C) {
         Ref<IZPreparedStatement> S = ServerPrepared(C, u"SELECT ?");
         S->SetInt(1, 5);
         Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
         RS->Next();
       }},
      {"prepared execute keeps its last result set",
       [](const Ref<IZConnection>& C) {
         Ref<IZPreparedStatement> S = ServerPrepared(C, u"SELECT 1 UNION SELECT 2");
         S->ExecutePrepared();
         Ref<IZResultSet> RS = S->GetResultSet();
         RS->Next();
       }},
      {"prepared updatable row cache",
       [](const Ref<IZConnection>& C) {
         Ref<IZPreparedStatement> S = ServerPrepared(C, u"SELECT 1 AS a");
         S->SetResultSetConcurrency(rcUpdatable);
         Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
         RS->Next();
       }},
      {"call keeps several result sets, statement dropped first",
       [](const Ref<IZConnection>& C) {
         // Declared outside the block so that both result sets outlive the statement reference and
         // are read after it is gone.
         Ref<IZResultSet> First, Second;
         {
           Ref<IZCallableStatement> S = C->PrepareCall(u"plt_two_results");
           S->ExecuteQueryPrepared();
           First = S->GetFirstResultSet();
           Second = S->GetNextResultSet();
         }
         EXPECT_TRUE(First->Next());
         EXPECT_TRUE(Second->Next());
       }},
      {"call keeps several result sets, result sets dropped first",
       [](const Ref<IZConnection>& C) {
         Ref<IZCallableStatement> S = C->PrepareCall(u"plt_two_results");
         S->ExecuteUpdatePrepared();
         EXPECT_TRUE(S->GetFirstResultSet()->Next());
         Ref<IZResultSet> Last = S->GetResultSet();
         // Leaves only the lambda on failure, so the session check still runs for this scenario.
         ASSERT_TRUE(Last);
         Last.reset();
       }},
  };
  Ref<IZConnection> Owner = Connect();
  Exec(Owner, "DROP PROCEDURE IF EXISTS plt_two_results");
  Exec(Owner, "CREATE PROCEDURE plt_two_results() BEGIN SELECT 1 AS a; SELECT 2 AS b; END");
  for (const auto& Scenario : Scenarios) {
    SCOPED_TRACE(Scenario.Name);
    unsigned long Session = 0;
    {
      // The inner block ends this last outside reference before the collector is cleared; in the
      // other order the session would still be open when asked about.
      Ref<IZConnection> Connection = Connect();
      Session = SessionOf(Connection);
      Scenario.Use(Connection);
    }
    DriverManager()->ClearGarbageCollector();
    EXPECT_FALSE(SessionAlive(Session)) << "the connection was not freed";
  }
  Exec(Owner, "DROP PROCEDURE IF EXISTS plt_two_results");
  Owner->Close();
}

}  // namespace
}  // namespace tmx::test
