// Objects let go without Close: a connection whose statement and result sets
// are dropped by their last reference is freed (its server session ends), and
// LeakSanitizer finds nothing of them when this test program exits. A kept
// resolver outliving its result set refuses clearly instead of reading freed
// memory.
#include <gtest/gtest.h>

#include "src/dbc/ZDbcCachedResultSet.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class MySqlLifetimeTest : public MySqlTest {
 protected:
  // The server session id of a connection.
  static unsigned long SessionOf(const Ref<IZConnection>& Connection) {
    auto* MySQL = dynamic_cast<IZMySQLConnection*>(Connection.get());
    return MySQL->GetPlainDriver()->GetThreadId(MySQL->GetConnectionHandle());
  }
  // Whether the server still has the session.
  bool SessionAlive(unsigned long Id) {
    Ref<IZConnection> Observer = Connect();
    Ref<IZStatement> S = Observer->CreateStatement();
    Ref<IZResultSet> RS = S->ExecuteQuery(
        U16("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(Id)));
    return RS->Next() && RS->GetInt(1) > 0;
  }
};

// Each scenario builds the objects and lets every reference go out of scope.
TEST_F(MySqlLifetimeTest, DroppedReferencesFreeConnectionStatementsAndResultSets) {
  const struct {
    const char* Name;
    void (*Use)(const Ref<IZConnection>&);
  } Scenarios[] = {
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
      {"an exception unwinds past the references",
       [](const Ref<IZConnection>& C) {
         try {
           Ref<IZStatement> S = C->CreateStatement();
           S->Execute(UnicodeString(u"SELECT 1"));
           Ref<IZResultSet> RS = S->GetResultSet();
           S->ExecuteUpdate(UnicodeString(u"SELEKT"));
         } catch (const EZSQLException&) {
         }
       }},
  };
  for (const auto& Scenario : Scenarios) {
    SCOPED_TRACE(Scenario.Name);
    unsigned long Session = 0;
    {
      Ref<IZConnection> Connection = Connect();
      Session = SessionOf(Connection);
      Scenario.Use(Connection);
    }
    DriverManager()->ClearGarbageCollector();
    EXPECT_FALSE(SessionAlive(Session)) << "the connection was not freed";
  }
}

TEST_F(MySqlLifetimeTest, AResolverKeptAfterItsResultSetRefusesClearly) {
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
  EXPECT_THROW(Resolver->RefreshCurrentRow(nullptr, nullptr), EZSQLException);
  EXPECT_THROW(Resolver->CalculateDefaults(nullptr, nullptr), EZSQLException);
}

}  // namespace
}  // namespace tmx::test
