// The connection pool over the PostgreSQL driver, against the real server:
// a returned connection is lent again in the same server session, reset in
// place.
#include <gtest/gtest.h>

#include "src/dbc/ZDbcPooled.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class PooledPostgreSqlTest : public PostgreSqlTest {
 protected:
  void SetUp() override {
    PostgreSqlTest::SetUp();
    RegisterPooledConnectionDriver();
  }
  void TearDown() override {
    UnregisterPooledConnectionDriver();
    PostgreSqlTest::TearDown();
  }
  Ref<IZConnection> Pooled(const std::string& Properties) {
    return DriverManager()->GetConnection(U16(PostgreSqlUrl(Server, Properties, "pooled.postgresql")));
  }
};

// The first borrower leaves settings, a temporary table, a prepared plan,
// read-only mode and a transaction block it began itself (or the manual
// mode's); the next one gets the same server session without any of it,
// with the client encoding of its URL.
TEST_F(PooledPostgreSqlTest, TheSessionIsResetInPlace) {
  for (const bool ManualMode : {false, true}) {
    SCOPED_TRACE(ManualMode ? "manual mode" : "auto-commit");
    const std::string Properties = "MaxConnections=1;codepage=LATIN1";
    std::string Pid;
    {
      Ref<IZConnection> First = Pooled(Properties);
      Pid = Scalar(First, "SELECT pg_backend_pid()");
      Exec(First, "CREATE TEMPORARY TABLE pool_left (id INTEGER)");
      Exec(First, "SET statement_timeout = 4321");
      Exec(First, "PREPARE pool_plan AS SELECT 1");
      First->SetReadOnly(true);
      if (ManualMode)
        First->SetAutoCommit(false);
      else
        Exec(First, "BEGIN");
      EXPECT_EQ(Scalar(First, "SHOW transaction_read_only"), "on");
      First->Close();
    }
    Ref<IZConnection> Second = Pooled(Properties);
    EXPECT_EQ(Scalar(Second, "SELECT pg_backend_pid()"), Pid) << "the session is kept, not opened anew";
    EXPECT_EQ(Scalar(Second, "SELECT CASE WHEN to_regclass('pg_temp.pool_left') IS NULL THEN 1 ELSE 0 END"),
              "1");
    EXPECT_EQ(Scalar(Second, "SHOW statement_timeout"), "0");
    EXPECT_EQ(Scalar(Second, "SELECT COUNT(*) FROM pg_prepared_statements WHERE name = 'pool_plan'"), "0");
    EXPECT_EQ(Scalar(Second, "SHOW transaction_read_only"), "off");
    EXPECT_EQ(Scalar(Second, "SHOW transaction_isolation"), "read committed");
    EXPECT_EQ(Scalar(Second, "SHOW client_encoding"), "LATIN1");
    EXPECT_TRUE(Second->GetAutoCommit());
    EXPECT_FALSE(Second->IsReadOnly());
    // Autocommit holds: a row written here is seen by another session.
    Exec(Second, "CREATE TEMPORARY TABLE pool_left (id INTEGER)");
    Second->Close();
  }
}

}  // namespace
}  // namespace tmx::test
