/*
 * Drives the pooled connection driver against a fake driver whose connections count what the pool
 * does to them. A test asks the driver manager for a proxy; the proxy borrows a real connection at
 * the first call that needs one and gives it back on Close or destruction. Real and PoolOf look
 * behind the proxy, at the borrowed connection and at the pool shared by proxies of the same URL.
 * The driver manager is global, so the fixture registers both drivers before each test and removes
 * them afterwards.
 */
#include "src/dbc/ZDbcPooled.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "src/core/ZMessages.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::TFakeConnection;
using test::TFakeDriver;

// A fake connection with transactions as the drivers have them: Rollback
// and Commit are refused in auto-commit mode. Marks itself while lent so
// that sharing between borrowers shows.
class TPoolConnection : public TFakeConnection {
 public:
  using TFakeConnection::TFakeConnection;
  // Counts before either check, so a rollback that is refused or fails still shows in Rollbacks.
  void Rollback() override {
    ++Rollbacks;
    if (GetAutoCommit()) throw EZSQLException(SInvalidOpInAutoCommit);
    if (FailRollback) throw EZSQLException("server has gone away");
  }
  void Commit() override {
    if (GetAutoCommit()) throw EZSQLException(SInvalidOpInAutoCommit);
  }
  int Rollbacks = 0;
  bool FailRollback = false;
  // Atomic because borrowers on several threads set and clear it.
  std::atomic<bool> Lent{false};
};

class TPoolDriver : public TFakeDriver {
 public:
  using TFakeDriver::Connect;
  // Counts the attempt before it can fail, so ConnectCalls includes failed connects. The using
  // declaration above keeps the base overloads visible, which this override would otherwise hide.
  Ref<IZConnection> Connect(const TZURL& Url) override {
    ++ConnectCalls;
    if (FailConnect) throw EZSQLException("connect failed");
    return TZAbstractConnection::CreateConnection<TPoolConnection>(&Url);
  }
};

// Call it only while the proxy holds a connection, since a null result is still dereferenced after
// the EXPECT reports it. The reference owns nothing: a test that looks at a connection after the
// pool has dropped it must hold a Ref of its own.
TPoolConnection& Real(IZConnection& Proxy) {
  auto* Pooled = dynamic_cast<TZDbcPooledConnection*>(&Proxy);
  EXPECT_TRUE(Pooled);
  auto* Connection = dynamic_cast<TPoolConnection*>(Pooled->BorrowedConnection().get());
  EXPECT_TRUE(Connection) << "nothing borrowed";
  return *Connection;
}

// Also works on a closed proxy, which still knows its pool. A connection that is no proxy raises
// std::bad_cast.
TConnectionPool& PoolOf(const Ref<IZConnection>& Proxy) {
  return dynamic_cast<TZDbcPooledConnection&>(*Proxy).ConnectionPool();
}

// Gives a marker text when nothing is thrown, so a comparison with the expected message fails
// readably.
std::string MessageOf(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "<no exception>";
}

class PooledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Driver = MakeRef<TPoolDriver>();
    DriverManager()->RegisterDriver(Driver);
    RegisterPooledConnectionDriver();
  }
  // Undoes SetUp in reverse: the pooled driver goes before the fake driver that it gets its
  // connections from.
  void TearDown() override {
    UnregisterPooledConnectionDriver();
    DriverManager()->DeregisterDriver(Driver);
    DriverManager()->ClearGarbageCollector();
  }
  static Ref<IZConnection> Proxy(const std::string& Properties = std::string()) {
    return DriverManager()->GetConnection(u"zdbc:pooled.fake://localhost/db" +
                                          (Properties.empty() ? u"" : u"?" + test::Utf16(Properties)));
  }

  Ref<TPoolDriver> Driver;
};

TEST_F(PooledTest, AFreshProxyIsClosedAndBorrowsNothing) {
  Ref<IZConnection> Connection = Proxy();
  ASSERT_TRUE(dynamic_cast<TZDbcPooledConnection*>(Connection.get()));
  EXPECT_TRUE(Connection->IsClosed());
  EXPECT_EQ(Driver->ConnectCalls, 0);
  // Closing a proxy that holds nothing must not borrow a connection just to give it back.
  Connection->Close();
  EXPECT_EQ(Driver->ConnectCalls, 0);
}

TEST_F(PooledTest, AutoCommitConnectionsAreReusedWithoutRollback) {
  Ref<IZConnection> First = Proxy();
  First->CreateStatement();
  EXPECT_FALSE(First->IsClosed());
  // The raw pointer stays good after Close because the pool keeps the connection.
  TPoolConnection* Lent = &Real(*First);
  EXPECT_EQ(Lent->OpenCalls, 1);
  EXPECT_TRUE(Lent->GetAutoCommit());
  EXPECT_EQ(Lent->GetTransactionIsolation(), tiReadCommitted);
  First->Close();
  EXPECT_TRUE(First->IsClosed());
  EXPECT_FALSE(Lent->IsClosed()) << "stays open in the pool";

  Ref<IZConnection> Second = Proxy();
  Second->GetAutoCommit();
  EXPECT_EQ(&Real(*Second), Lent);
  // The connection would refuse Rollback in auto-commit mode, so the pool must not even try; a
  // refused attempt would have been counted.
  EXPECT_EQ(Lent->Rollbacks, 0);
  EXPECT_EQ(Driver->ConnectCalls, 1);

  // Closing and using again borrows again.
  Second->Close();
  Second->GetCatalog();
  EXPECT_EQ(&Real(*Second), Lent);
}

TEST_F(PooledTest, ATransactionLeftOpenIsRolledBackAndTheNextBorrowerStartsClean) {
  Ref<IZConnection> First = Proxy();
  // This call borrows the connection and also leaves a transaction for the pool to end on return.
  First->SetAutoCommit(false);
  First->SetTransactionIsolation(tiSerializable);
  TPoolConnection* Lent = &Real(*First);
  First->Close();
  EXPECT_EQ(Lent->Rollbacks, 1);

  Ref<IZConnection> Second = Proxy();
  EXPECT_TRUE(Second->GetAutoCommit());
  EXPECT_EQ(Second->GetTransactionIsolation(), tiReadCommitted);
  EXPECT_EQ(&Real(*Second), Lent);
}

TEST_F(PooledTest, AConnectionWhoseRollbackFailsIsDropped) {
  Ref<IZConnection> First = Proxy();
  First->SetAutoCommit(false);
  TPoolConnection* Lent = &Real(*First);
  // The pool lets go of the connection when its rollback fails; without this reference Lent would
  // dangle in the checks below.
  Ref<IZConnection> KeepAlive(Lent);
  Lent->FailRollback = true;
  First->Close();
  EXPECT_TRUE(Lent->IsClosed());
  EXPECT_EQ(PoolOf(First).ConnectionCount(), 0);

  Ref<IZConnection> Second = Proxy();
  Second->GetCatalog();
  // KeepAlive still occupies the old address, so a different pointer really means a different
  // connection.
  EXPECT_NE(&Real(*Second), Lent);
  EXPECT_EQ(Driver->ConnectCalls, 2);
}

TEST_F(PooledTest, StatementsLeftOpenAreClosedOnReturn) {
  Ref<IZConnection> First = Proxy();
  // Holding the statement keeps it alive after the proxy is gone, so that its closed flag can be
  // read.
  Ref<IZStatement> Statement = First->CreateStatement();
  TPoolConnection* Lent = &Real(*First);
  EXPECT_EQ(Lent->RegisteredStatementCount(), 1);
  First.reset();  // destroying the proxy returns its connection too
  EXPECT_TRUE(dynamic_cast<test::TFakeStatement&>(*Statement).FClosed);
}

TEST_F(PooledTest, AFullPoolRaisesWithoutWaiting) {
  Ref<IZConnection> A = Proxy("MaxConnections=2;Wait=False");
  Ref<IZConnection> B = Proxy("MaxConnections=2;Wait=False");
  Ref<IZConnection> C = Proxy("MaxConnections=2;Wait=False");
  A->GetCatalog();
  B->GetCatalog();
  EXPECT_EQ(MessageOf([&] { C->GetCatalog(); }),
            "TConnectionPool.Acquire\r\nConnection pool reached the maximum limit");
  EXPECT_EQ(PoolOf(A).SlotCount(), 2);
  A->Close();
  // The connection A gave back serves C, so the count of connects stays at 2.
  C->GetCatalog();
  EXPECT_EQ(Driver->ConnectCalls, 2);
}

TEST_F(PooledTest, AWaitingBorrowerGetsTheFirstConnectionThatComesBack) {
  Ref<IZConnection> A = Proxy("MaxConnections=2");
  Ref<IZConnection> B = Proxy("MaxConnections=2");
  A->GetCatalog();
  B->GetCatalog();
  TPoolConnection* FromA = &Real(*A);
  Ref<IZConnection> C = Proxy("MaxConnections=2");
  // launch::async forces a thread of its own; a deferred call would run only inside get(), and
  // nothing would be waiting when A closes.
  auto Third = std::async(std::launch::async, [&] {
    C->GetCatalog();
    return &Real(*C);
  });
  // Polls without waiting. The result holds whether the thread already blocks in the pool or has
  // not started yet, so the check does not depend on timing.
  EXPECT_NE(Third.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the pool is full";
  A->Close();
  EXPECT_EQ(Third.get(), FromA);
  EXPECT_EQ(Driver->ConnectCalls, 2);
}

TEST_F(PooledTest, WithoutALimitTheEleventhBorrowerGrowsThePoolByTen) {
  std::vector<Ref<IZConnection>> Proxies;
  for (int i = 0; i < 11; ++i) {
    Proxies.push_back(Proxy());
    Proxies.back()->GetCatalog();
  }
  // Ten slots are there at first and the eleventh borrower adds ten more. Slots are only places: a
  // real connection is opened on demand, hence 11 of them in 20 slots.
  EXPECT_EQ(PoolOf(Proxies[0]).SlotCount(), 20);
  EXPECT_EQ(PoolOf(Proxies[0]).ConnectionCount(), 11);
}

TEST_F(PooledTest, OnePoolPerDistinctUrl) {
  Ref<IZConnection> A = Proxy("MaxConnections=3");
  Ref<IZConnection> B = Proxy("MaxConnections=3");
  Ref<IZConnection> C = Proxy("MaxConnections=4");
  EXPECT_EQ(&PoolOf(A), &PoolOf(B));
  EXPECT_NE(&PoolOf(A), &PoolOf(C));
  // The pool's URL has lost "pooled." but kept its properties, which is why another limit means
  // another pool.
  EXPECT_EQ(PoolOf(C).URL(), u"zdbc:fake://localhost/db?MaxConnections=4");
}

TEST_F(PooledTest, PoolPropertiesReachTheRealConnection) {
  Ref<IZConnection> A = Proxy("MaxConnections=3;codepage=utf8");
  EXPECT_EQ(A->GetParameters()->Values("codepage"), "utf8");
  EXPECT_EQ(A->GetParameters()->Values("MaxConnections"), "3");
}

TEST_F(PooledTest, AFailedConnectFreesTheSlot) {
  // With a single slot and no waiting, a slot still held by the failed connect would make the
  // second GetCatalog raise the limit error.
  Ref<IZConnection> A = Proxy("MaxConnections=1;Wait=False");
  Driver->FailConnect = true;
  const std::string Message = MessageOf([&] { A->GetCatalog(); });
  EXPECT_EQ(
      Message,
      "TConnectionPool.Acquire\r\nError while trying to acquire a new connection\r\n\r\nconnect failed");
  Driver->FailConnect = false;
  A->GetCatalog();
  EXPECT_FALSE(A->IsClosed());
}

TEST_F(PooledTest, UnusedConnectionsTimeOutButLentOnesStay) {
  Ref<IZConnection> Kept = Proxy("ConnectionTimeout=1");
  Ref<IZConnection> Returned = Proxy("ConnectionTimeout=1");
  Kept->GetCatalog();
  Returned->GetCatalog();
  // Must be taken before Close, while the proxy still has its connection; it lets the test
  // question the connection after the pool has dropped it.
  Ref<IZConnection> Released(&Real(*Returned));
  Returned->Close();
  TConnectionPool& Pool = PoolOf(Kept);
  // Bounded wait for the time-out thread; the time-out is one second.
  for (int i = 0; i < 600 && Pool.ConnectionCount() > 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The loop ends at one connection or after 600 times 50 ms, 30 seconds, so a time-out that does
  // not happen fails here instead of hanging.
  EXPECT_EQ(Pool.ConnectionCount(), 1);
  EXPECT_TRUE(Released->IsClosed());
  EXPECT_FALSE(Kept->IsClosed());
}

TEST_F(PooledTest, APoolWithALongTimeOutShutsDownAtOnce) {
  // Hangs for an hour (and the test times out) if the thread only looked at
  // its deadline.
  Ref<IZConnection> A = Proxy("ConnectionTimeout=3600");
  A->GetCatalog();
  A->Close();
  A.reset();
  // TearDown calls this again, so unregistering twice has to work.
  UnregisterPooledConnectionDriver();
  SUCCEED();
}

TEST_F(PooledTest, ThreadsNeverShareAConnectionAndNeverExceedTheLimit) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  std::atomic<int> Shared{0};
  std::vector<std::thread> Threads;
  for (int t = 0; t < kThreads; ++t)
    Threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        Ref<IZConnection> Connection = Proxy("MaxConnections=3");
        // Odd rounds turn auto-commit off, so both ways of returning a connection, with and
        // without a rollback, run under contention.
        Connection->SetAutoCommit(r % 2 == 0);
        TPoolConnection& Lent = Real(*Connection);
        // exchange returns the old value: true means that another thread holds the same connection
        // at this moment.
        if (Lent.Lent.exchange(true)) ++Shared;
        std::this_thread::yield();
        // Cleared before Close, because afterwards the connection may already belong to another
        // thread.
        Lent.Lent = false;
        Connection->Close();
      }
    });
  for (std::thread& Thread : Threads) Thread.join();
  EXPECT_EQ(Shared, 0);
  // 400 borrows in all, served by at most three connections.
  EXPECT_LE(Driver->ConnectCalls, 3);
}

TEST_F(PooledTest, DriverQuestions) {
  Ref<IZDriver> Pooled = DriverManager()->GetDriver(u"zdbc:pooled.fake://h/db");
  ASSERT_TRUE(Pooled);
  EXPECT_TRUE(dynamic_cast<TZDbcPooledConnectionDriver*>(Pooled.get()));
  // The prefix is matched with regard to case.
  EXPECT_FALSE(Pooled->AcceptsURL(u"ZDBC:POOLED.fake://h/db"));
  EXPECT_FALSE(Pooled->AcceptsURL(u"zdbc:fake://h/db"));
  EXPECT_EQ(Pooled->GetSupportedProtocols(), TStringDynArray{u"pooled.*"});
  EXPECT_EQ(Pooled->GetClientVersion(u"zdbc:pooled.fake://h/db"), 0);
  EXPECT_EQ(MessageOf([] { GetEmbeddedURL(u"zdbc:fake://h/db"); }),
            "TZDbcPooledConnectionDriver.GetRealURL - URL must start with 'zdbc:pooled.'");
  EXPECT_EQ(GetEmbeddedURL(u"zdbc:pooled.fake://h/db?a=1"), u"zdbc:fake://h/db?a=1");

  // GetPropertyInfo hands over a list that the caller must delete.
  std::unique_ptr<TStrings> Info(Pooled->GetPropertyInfo(u"zdbc:pooled.fake://h/db", nullptr));
  ASSERT_TRUE(Info);
  EXPECT_EQ(Info->Values("ConnectionTimeout"), "0");
  EXPECT_EQ(Info->Values("MaxConnections"), "0");
  EXPECT_EQ(Info->Values("Wait"), "True");
}

TEST_F(PooledTest, ProxyOwnSwitches) {
  Ref<IZConnection> A = Proxy();
  A->SetUseMetadata(false);
  A->SetAutoEncodeStrings(true);
  EXPECT_FALSE(A->UseMetadata());
  EXPECT_TRUE(A->GetAutoEncodeStrings());
  EXPECT_TRUE(A->IsClosed()) << "own switches borrow nothing";
}

}  // namespace
}  // namespace tmx
