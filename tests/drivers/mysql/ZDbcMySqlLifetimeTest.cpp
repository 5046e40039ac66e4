// Objects let go without Close: a connection whose statement and result sets
// are dropped by their last reference is freed (its server session ends), and
// LeakSanitizer finds nothing of them when this test program exits. A kept
// resolver outliving its result set refuses clearly instead of reading freed
// memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "src/dbc/ZDbcCachedResultSet.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Runs small scenarios on fresh connections, drops every reference without Close, and asks the
// server from a second connection whether the session has ended. The session id is read while the
// connection is still open, the scenario runs in an inner scope, and the driver manager's garbage
// collector is cleared before the server is asked. A test only lists scenarios and prepares the
// stored procedures they call; the shared loop does the checking. One test goes the other way and
// keeps a resolver after its row cache, statement and connection references are gone.
class MySqlLifetimeTest : public MySqlTest {
 protected:
  // The server session id of a connection.
  static unsigned long SessionOf(const Ref<IZConnection>& Connection) {
    // The id comes from the live client handle, so it has to be taken before the last connection
    // reference goes.
    auto* MySQL = dynamic_cast<IZMySQLConnection*>(Connection.get());
    return MySQL->GetPlainDriver()->GetThreadId(MySQL->GetConnectionHandle());
  }
  // Whether the server still has the session. A closed client's session
  // leaves the server's list a moment later: a bounded wait for it.
  bool SessionAlive(unsigned long Id) {
    // A separate connection asks, because the watched one must have no reference left, and a
    // session that asked about itself would find itself in the list.
    Ref<IZConnection> Observer = Connect();
    Ref<IZStatement> S = Observer->CreateStatement();
    // With 100 rounds of 20 ms the wait sleeps about two seconds at most, so only a session that
    // stays beyond that counts as alive.
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
      Ref<IZResultSet> RS = S->ExecuteQuery(
          U16("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(Id)));
      // COUNT(*) gives one row, so 0 in it means the session is gone. An answer without a row is
      // read the same way.
      if (!RS->Next() || RS->GetInt(1) == 0) return false;
      RS->Close();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  static Ref<IZPreparedStatement> ServerPrepared(const Ref<IZConnection>& C, const char16_t* SQL) {
    TStringList Info;
    Info.Add("preferprepared=true");
    return C->PrepareStatementWithParams(SQL, &Info);
  }

  // Objects built on a new connection, every reference let go at the end.
  struct TScenario {
    const char* Name;
    std::function<void(const Ref<IZConnection>&)> Use;
  };
  // N is deduced from the array, so a scenario added to a list is run without a count to keep in
  // step.
  template <std::size_t N>
  void ExpectEachFreesItsConnection(const TScenario (&Scenarios)[N]) {
    for (const TScenario& Scenario : Scenarios) {
      SCOPED_TRACE(Scenario.Name);
      unsigned long Session = 0;
      {
        // The scenario borrows this reference. The closing brace drops it after the scenario's own
        // locals are gone, so only references held inside the library could still keep the
        // connection.
        Ref<IZConnection> Connection = Connect();
        Session = SessionOf(Connection);
        Scenario.Use(Connection);
      }
      // Must stand between the end of the scope and the question to the server: whatever the
      // collector still holds is let go here and cannot keep the session open.
      DriverManager()->ClearGarbageCollector();
      EXPECT_FALSE(SessionAlive(Session)) << "the connection was not freed";
    }
  }
};

// Each scenario builds the objects and lets every reference go out of scope.
TEST_F(MySqlLifetimeTest, DroppedReferencesFreeConnectionStatementsAndResultSets) {
  // The process id keeps two runs against one server from dropping each other's procedure.
  const std::string Procedure = "lt_results_" + std::to_string(getpid());
  {
    Ref<IZConnection> Admin = Connect();
    Exec(Admin, "DROP PROCEDURE IF EXISTS " + Procedure);
    Exec(Admin, "CREATE PROCEDURE " + Procedure + "() BEGIN SELECT 1 AS a; SELECT 2 AS b; END");
  }
  const TScenario Scenarios[] = {
      {"Execute keeps the last result set",
       [](const Ref<IZConnection>& C) {
         Ref<IZStatement> S = C->CreateStatement();
         S->Execute(UnicodeString(u"SELECT 1"));
         Ref<IZResultSet> RS = S->GetResultSet();
         RS->Next();
       }},
      {"result set outlives its statement reference",
       [](const Ref<IZConnection>& C) {
         Ref<IZResultSet> RS;
         {
           // The inner scope drops the statement reference before a row is read, so the result set
           // itself has to keep alive what it reads from. UNION leaves two distinct rows, hence
           // two successful Next calls.
           Ref<IZStatement> S = C->CreateStatement();
           S->Execute(UnicodeString(u"SELECT 1 UNION SELECT 2"));
           RS = S->GetResultSet();
         }
         EXPECT_TRUE(RS->Next());
         EXPECT_TRUE(RS->Next());
       }},
      {"updatable row cache with its resolver",
       [](const Ref<IZConnection>& C) {
         Ref<IZPreparedStatement> S = C->PrepareStatement(UnicodeString(u"SELECT 1 AS a"));
         // Set before the execution, since that is what produces the result set that should be
         // updatable.
         S->SetResultSetConcurrency(rcUpdatable);
         S->ExecutePrepared();
         Ref<IZResultSet> RS = S->GetResultSet();
         RS->Next();
       }},
      {"query result set and prepared statement",
       [](const Ref<IZConnection>& C) {
         Ref<IZPreparedStatement> S = C->PrepareStatement(UnicodeString(u"SELECT ?"));
         S->SetInt(1, 5);
         Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
         RS->Next();
       }},
      {"callable statement keeping every result set of a call",
       [&Procedure](const Ref<IZConnection>& C) {
         // The procedure selects twice but only the first result set is fetched, so the second is
         // dropped along with the statement without having been asked for.
         Ref<IZCallableStatement> S = C->PrepareCall(U16(Procedure));
         S->ExecuteQueryPrepared();
         Ref<IZResultSet> First = S->GetFirstResultSet();
         // A failed ASSERT returns from the lambda only; the session check and the later scenarios
         // still run.
         ASSERT_TRUE(First);
         First->Next();
       }},
      {"catalog answers and an edited row cache",
       [](const Ref<IZConnection>& C) {
         Ref<IZResultSet> Tables = C->GetMetadata()->GetTables(u"", u"", u"%", {});
         Tables->Next();
         Ref<IZPreparedStatement> S = C->PrepareStatement(UnicodeString(u"SELECT 1 AS a"));
         S->SetResultSetConcurrency(rcUpdatable);
         Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
         RS->Next();
         // The answer is not checked. The call is made so that the metadata object and whatever it
         // needs for the answer are among the things dropped.
         RS->GetMetaData()->IsWritable(1);
       }},
      {"an exception unwinds past the references",
       [](const Ref<IZConnection>& C) {
         try {
           Ref<IZStatement> S = C->CreateStatement();
           S->Execute(UnicodeString(u"SELECT 1"));
           Ref<IZResultSet> RS = S->GetResultSet();
           // The misspelt keyword makes the server refuse the statement while RS and S are still
           // in scope. Unwinding destroys RS, then S, before the empty handler is entered.
           S->ExecuteUpdate(UnicodeString(u"SELEKT"));
         } catch (const EZSQLException&) {
         }
       }},
  };
  ExpectEachFreesItsConnection(Scenarios);
  Ref<IZConnection> Admin = Connect();
  Exec(Admin, "DROP PROCEDURE IF EXISTS " + Procedure);
}

TEST_F(MySqlLifetimeTest, AResolverKeptAfterItsResultSetRefusesClearly) {
  // Declared outside the block so that it alone survives the cache, the statement, the column list
  // and the connection reference.
  Ref<IZCachedResolver> Resolver;
  {
    Ref<IZConnection> Connection = Connect();
    Ref<IZStatement> S = Connection->CreateStatement();
    S->SetResultSetConcurrency(rcUpdatable);
    TZColumnInfoList Columns;
    Columns.push_back(std::make_unique<TZColumnInfo>());
    Columns.back()->ColumnLabel = u"a";
    Columns.back()->ColumnType = stInteger;
    // A row cache over its own column descriptions: its resolver reads them
    // without counting on the cache.
    Ref<TZAbstractCachedResultSet> Cache = MakeRef<TZAbstractCachedResultSet>(
        S, Columns, UnicodeString(u"SELECT a FROM t"), Connection->GetConSettings());
    Resolver = Cache->GetResolver();
    ASSERT_TRUE(Resolver);
  }
  DriverManager()->ClearGarbageCollector();
  // Both calls pass null, so the refusal has to come before either argument is used. The statement
  // was never executed, so no table t is needed.
  EXPECT_THROW(Resolver->RefreshCurrentRow(nullptr, nullptr), EZSQLException);
  EXPECT_THROW(Resolver->CalculateDefaults(nullptr, nullptr), EZSQLException);
}

// Server-prepared statements and calls: a call keeps every result set it
// produced, each counting the statement.
TEST_F(MySqlLifetimeTest, DroppedServerPreparedAndCallableStatementsAreFreed) {
  const TScenario Scenarios[] = {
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
         // Run as an update, the call must still keep both result sets: the first is read through
         // a temporary reference that ends with its line, and the last is dropped while the
         // statement is still held.
         S->ExecuteUpdatePrepared();
         EXPECT_TRUE(S->GetFirstResultSet()->Next());
         Ref<IZResultSet> Last = S->GetResultSet();
         ASSERT_TRUE(Last);
         Last.reset();
       }},
  };
  // The list above only defines the scenarios. The procedure they name has to exist before the
  // loop runs them, and Owner stays open to drop it afterwards.
  Ref<IZConnection> Owner = Connect();
  Exec(Owner, "DROP PROCEDURE IF EXISTS plt_two_results");
  Exec(Owner, "CREATE PROCEDURE plt_two_results() BEGIN SELECT 1 AS a; SELECT 2 AS b; END");
  ExpectEachFreesItsConnection(Scenarios);
  Exec(Owner, "DROP PROCEDURE IF EXISTS plt_two_results");
  Owner->Close();
}

}  // namespace
}  // namespace tmx::test
