// The connection pool over the MySQL driver, against the real server and
// with real threads.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "src/dbc/ZDbcPooled.h"
#include "tests/drivers/mysql/PrivateDatabase.h"

namespace tmx::test {
namespace {

class PooledMySqlTest : public PrivateDatabaseTest {
 protected:
  const char* Prefix() const override { return "pool"; }
  void SetUp() override {
    PrivateDatabaseTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only. Without this check the
    // code below would go on to connect regardless.
    if (HasFatalFailure()) return;
    RegisterPooledConnectionDriver();
    Ref<IZConnection> Direct = Connect();
    Exec(Direct, "DROP TABLE IF EXISTS pool_rows");
    // The engine is named because the rollback tests need a transactional table. Dropping and
    // creating it for each test lets every count start from 0.
    Exec(Direct,
         "CREATE TABLE pool_rows (id INT AUTO_INCREMENT PRIMARY KEY, worker INT, kept INT) ENGINE=InnoDB");
    Direct->Close();
  }
  // Undoes SetUp in reverse order: the pooled driver goes first, then what the base class set up.
  void TearDown() override {
    UnregisterPooledConnectionDriver();
    PrivateDatabaseTest::TearDown();
  }
  // The protocol "pooled.mysql" in the URL is what leads to the pool; Connect() is used where a
  // test needs a session outside it.
  Ref<IZConnection> Pooled(const std::string& Properties = std::string()) {
    return DriverManager()->GetConnection(U16(MySqlUrl(Server, "pooled.mysql", Properties)));
  }
  // Gives the first column of the first row, or -1 without a row, which no count or connection id
  // can be. Result set and statement are closed here, so a session goes back to the pool with
  // nothing of theirs left open.
  static std::int64_t QueryLong(const Ref<IZConnection>& Connection, const std::string& SQL) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(U16(SQL));
    const std::int64_t Value = RS->Next() ? RS->GetLong(1) : -1;
    RS->Close();
    Statement->Close();
    return Value;
  }
};

TEST_F(PooledMySqlTest, AReturnedConnectionServesTheNextBorrower) {
  Ref<IZConnection> First = Pooled();
  // The server numbers its sessions, so an equal id later proves that the same session was handed
  // out again.
  const std::int64_t Id = QueryLong(First, "SELECT CONNECTION_ID()");
  EXPECT_TRUE(First->GetAutoCommit());
  // Must come before the second borrow; a connection still in use could not be the one handed out.
  First->Close();
  Ref<IZConnection> Second = Pooled();
  EXPECT_EQ(QueryLong(Second, "SELECT CONNECTION_ID()"), Id) << "the pooled connection is reused";
  EXPECT_EQ(QueryLong(Second, "SELECT @@tx_isolation = 'READ-COMMITTED'"), 1);
}

// The next borrower meets the session as it was opened, not the previous
// one's current database, user variables and sql_mode.
TEST_F(PooledMySqlTest, TheNextBorrowerGetsAFreshSession) {
  Ref<IZConnection> First = Pooled();
  const std::int64_t Id = QueryLong(First, "SELECT CONNECTION_ID()");
  // The server's own default may or may not include ANSI_QUOTES. The starting state is remembered
  // so that the test can switch to the opposite one, which makes the later comparison meaningful
  // on either server.
  const std::int64_t AnsiQuotes = QueryLong(First, "SELECT @@sql_mode LIKE '%ANSI_QUOTES%'");
  Exec(First, "USE mysql");
  Exec(First, "SET @pool_left = 5");
  Exec(First, AnsiQuotes ? "SET SESSION sql_mode = ''" : "SET SESSION sql_mode = 'ANSI_QUOTES'");
  First->Close();

  Ref<IZConnection> Second = Pooled();
  // Without this check a brand-new session would pass all the checks below without any reset
  // having taken place.
  EXPECT_EQ(QueryLong(Second, "SELECT CONNECTION_ID()"), Id) << "the pooled connection is reused";
  EXPECT_EQ(QueryLong(Second, "SELECT DATABASE() = '" + Server.database + "'"), 1);
  EXPECT_EQ(QueryLong(Second, "SELECT @pool_left IS NULL"), 1);
  EXPECT_EQ(QueryLong(Second, "SELECT @@sql_mode LIKE '%ANSI_QUOTES%'"), AnsiQuotes);
  EXPECT_EQ(QueryLong(Second, "SELECT @@tx_isolation = 'READ-COMMITTED'"), 1);
  // The unqualified table name resolves only if the current database has been set back.
  EXPECT_EQ(QueryLong(Second, "SELECT COUNT(*) FROM pool_rows"), 0);
}

TEST_F(PooledMySqlTest, AnOpenTransactionIsRolledBackOnReturn) {
  Ref<IZConnection> First = Pooled();
  First->SetAutoCommit(false);
  Exec(First, "INSERT INTO pool_rows (worker, kept) VALUES (1, 0)");
  const std::int64_t Id = QueryLong(First, "SELECT CONNECTION_ID()");
  First->Close();

  Ref<IZConnection> Second = Pooled();
  // A session sees its own uncommitted rows. A count of 0 on this same session therefore means the
  // insert was undone, and is not just hidden by isolation.
  EXPECT_EQ(QueryLong(Second, "SELECT CONNECTION_ID()"), Id);
  EXPECT_TRUE(Second->GetAutoCommit());
  EXPECT_EQ(QueryLong(Second, "SELECT COUNT(*) FROM pool_rows"), 0);
}

TEST_F(PooledMySqlTest, ASessionTheServerEndedIsReplaced) {
  Ref<IZConnection> First = Pooled();
  const std::int64_t Id = QueryLong(First, "SELECT CONNECTION_ID()");
  First->Close();
  // A direct connection ends the session while it lies idle in the pool, so the pool learns
  // nothing of it from a borrower.
  Ref<IZConnection> Admin = Connect();
  Exec(Admin, "KILL " + std::to_string(Id));
  Ref<IZConnection> Second = Pooled();
  const std::int64_t NewId = QueryLong(Second, "SELECT CONNECTION_ID()");
  EXPECT_NE(NewId, Id);
  // QueryLong gives -1 when no row comes back, and that would also differ from the old id.
  EXPECT_GT(NewId, 0);
}

TEST_F(PooledMySqlTest, ThreadsShareALimitedPool) {
  // Twice as many threads as the pool allows connections, so borrowers have to wait for one
  // another.
  constexpr int kThreads = 6;
  constexpr int kRounds = 15;
  const std::string Properties = "MaxConnections=3";
  std::mutex IdsCS;
  std::set<std::int64_t> Ids;
  std::vector<std::thread> Threads;
  for (int t = 0; t < kThreads; ++t)
    Threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        Ref<IZConnection> Connection = Pooled(Properties);
        {
          // std::set is not safe for concurrent inserts. The id query is an argument of the insert
          // and so also runs under the lock, one thread at a time.
          std::lock_guard<std::mutex> Lock(IdsCS);
          Ids.insert(QueryLong(Connection, "SELECT CONNECTION_ID()"));
        }
        // Every other round commits its row; the others leave the
        // transaction open for the pool to roll back.
        const bool Keep = r % 2 == 0;
        // Needed in every round, because a borrowed connection arrives with auto-commit on.
        Connection->SetAutoCommit(false);
        Exec(Connection, "INSERT INTO pool_rows (worker, kept) VALUES (" + std::to_string(t) + ", " +
                             std::to_string(Keep ? 1 : 0) + ")");
        if (Keep) Connection->Commit();
        Connection->Close();
      }
    });
  // The workers use locals of this test by reference, so all of them must have ended before Ids is
  // read without the lock and before those locals go out of scope.
  for (std::thread& Thread : Threads) Thread.join();

  EXPECT_LE(Ids.size(), 3u);
  Ref<IZConnection> Check = Connect();
  // Rounds 0, 2, ... 14 commit, which is (15 + 1) / 2 = 8 per thread and 48 rows in all.
  EXPECT_EQ(QueryLong(Check, "SELECT COUNT(*) FROM pool_rows WHERE kept = 1"),
            kThreads * ((kRounds + 1) / 2));
  EXPECT_EQ(QueryLong(Check, "SELECT COUNT(*) FROM pool_rows WHERE kept = 0"), 0);
}

TEST_F(PooledMySqlTest, UnusedConnectionsAreClosedOnTheServerAfterTheTimeOut) {
  Ref<IZConnection> First = Pooled("ConnectionTimeout=1");
  const std::int64_t Id = QueryLong(First, "SELECT CONNECTION_ID()");
  // Taken while the connection is still borrowed. The cast to a reference throws if the URL did
  // not lead to a pooled connection.
  TConnectionPool& Pool = dynamic_cast<TZDbcPooledConnection&>(*First).ConnectionPool();
  First->Close();
  // Bounded wait for the time-out thread; the time-out is one second.
  for (int i = 0; i < 600 && Pool.ConnectionCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The wait above ends as soon as the pool is empty and gives up after 600 * 50 ms, or 30
  // seconds.
  EXPECT_EQ(Pool.ConnectionCount(), 0);
  Ref<IZConnection> Check = Connect();
  // Starts at 1 so that the loop asks at least once. The server may list a session for a moment
  // after the client has closed it, hence up to 100 tries 50 ms apart.
  std::int64_t Left = 1;
  for (int i = 0; i < 100 && Left != 0; ++i) {
    Left = QueryLong(Check,
                     "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(Id));
    if (Left != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(Left, 0) << "the server still has the timed-out session";
}

}  // namespace
}  // namespace tmx::test
