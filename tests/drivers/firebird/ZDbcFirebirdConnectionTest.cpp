// The Firebird connection against the private server: attaching, versions
// from their texts, ping, transactions with hard and soft commits, isolation
// and access through the transaction blocks, creating a database and the
// second attachment for a database of character set NONE.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "src/core/ZMessages.h"
#include "src/dbc/ZDbcMetadata.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

using FirebirdConnectionTest = FirebirdTest;

// A TCP relay on a loopback port of its own to the server's port: Cut drops
// every relayed connection, as a server restart or a dropped network link
// would, and later connections are relayed again.
class TcpRelay {
 public:
  explicit TcpRelay(unsigned TargetPort) : FTargetPort(TargetPort) {
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (::bind(FListener, reinterpret_cast<sockaddr*>(&Address), Length) != 0 || ::listen(FListener, 8) != 0 ||
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
      return;
    FPort = ntohs(Address.sin_port);
    FWorker = std::thread([this] { Run(); });
  }
  ~TcpRelay() {
    FStop = true;
    if (FWorker.joinable()) FWorker.join();
    Cut();
    ::close(FListener);
  }
  unsigned Port() const { return FPort; }
  void Cut() {
    std::lock_guard<std::mutex> Guard(FLock);
    for (auto [Client, Server] : FPairs) {
      ::close(Client);
      ::close(Server);
    }
    FPairs.clear();
  }

 private:
  int ConnectToTarget() const {
    const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(static_cast<std::uint16_t>(FTargetPort));
    if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0) return Socket;
    ::close(Socket);
    return -1;
  }
  // Moves what one side sent to the other; false when the side is gone.
  static bool Relay(int From, int To) {
    char Buffer[65536];
    const ssize_t Got = ::recv(From, Buffer, sizeof Buffer, 0);
    return Got > 0 && ::send(To, Buffer, static_cast<std::size_t>(Got), MSG_NOSIGNAL) == Got;
  }
  void Run() {
    while (!FStop) {
      std::vector<pollfd> Watched{{FListener, POLLIN, 0}};
      {
        std::lock_guard<std::mutex> Guard(FLock);
        for (auto [Client, Server] : FPairs) {
          Watched.push_back({Client, POLLIN, 0});
          Watched.push_back({Server, POLLIN, 0});
        }
      }
      if (::poll(Watched.data(), Watched.size(), 50) <= 0) continue;
      std::lock_guard<std::mutex> Guard(FLock);
      if (Watched[0].revents & POLLIN) {
        const int Client = ::accept(FListener, nullptr, nullptr);
        const int Server = Client < 0 ? -1 : ConnectToTarget();
        if (Server >= 0)
          FPairs.emplace_back(Client, Server);
        else if (Client >= 0)
          ::close(Client);
      }
      for (std::size_t i = 1; i + 1 < Watched.size(); i += 2) {
        const int Client = Watched[i].fd, Server = Watched[i + 1].fd;
        const auto Pair = std::find(FPairs.begin(), FPairs.end(), std::make_pair(Client, Server));
        if (Pair == FPairs.end()) continue;  // cut meanwhile
        const bool Alive = (!(Watched[i].revents & (POLLIN | POLLHUP)) || Relay(Client, Server)) &&
                           (!(Watched[i + 1].revents & (POLLIN | POLLHUP)) || Relay(Server, Client));
        if (Alive) continue;
        ::close(Client);
        ::close(Server);
        FPairs.erase(Pair);
      }
    }
  }

  unsigned FTargetPort;
  int FListener = -1;
  unsigned FPort = 0;
  std::mutex FLock;
  std::vector<std::pair<int, int>> FPairs;
  std::atomic<bool> FStop{false};
  std::thread FWorker;
};

TEST_F(FirebirdConnectionTest, AttachesAndReadsVersionsFromTheirTexts) {
  for (const char* Protocol : {"firebird", "firebird-3.0", "firebird-2.5"}) {
    SCOPED_TRACE(Protocol);
    Ref<IZConnection> Connection = Connect("", Protocol);
    EXPECT_FALSE(Connection->IsClosed());
    // The library's number functions would say 6.3.
    EXPECT_GE(Connection->GetClientVersion(), 3000000);
    EXPECT_LT(Connection->GetClientVersion(), 4000000);
    EXPECT_GE(Connection->GetHostVersion(), 3000000);
    EXPECT_LT(Connection->GetHostVersion(), 4000000);
    EXPECT_EQ(Native(Connection).GetDialect(), 3);
    EXPECT_EQ(Native(Connection).GetXSQLDAMaxSize(), 10 * 1024 * 1024);
    EXPECT_EQ(QueryInt(Connection, "SELECT 40 + 2 FROM RDB$DATABASE"), 42);
    Connection->Close();
    EXPECT_TRUE(Connection->IsClosed());
  }
}

TEST_F(FirebirdConnectionTest, PingIsAliveOnlyWhenTheServerAnswers) {
  Ref<IZConnection> Connection = Connect("hard_commit=true");
  EXPECT_EQ(Connection->PingServer(), 0);
  // An attachment that is gone (not a network error) is not alive either.
  IZInterbase6Connection& Ib = Native(Connection);
  isc_db_handle Copy = *Ib.GetDBHandle();
  ISC_STATUS_ARRAY Status{};
  ASSERT_EQ(Ib.GetPlainDriver()->isc_detach_database(Status, &Copy), 0);
  EXPECT_EQ(Connection->PingServer(), -1);
  *Ib.GetDBHandle() = 0;
  Connection->Close();
  EXPECT_EQ(Connection->PingServer(), -1);
}

TEST_F(FirebirdConnectionTest, CommitAndRollbackOutsideAutoCommit) {
  Ref<IZConnection> Connection = Connect();
  EXPECT_THROW(Connection->Commit(), EZSQLException) << SInvalidOpInAutoCommit;
  Connection->SetAutoCommit(false);
  ExecDirect(Connection, "RECREATE TABLE T_CONN_TX (ID INTEGER)");
  Connection->Commit();
  ExecDirect(Connection, "INSERT INTO T_CONN_TX VALUES (1)");
  Connection->Rollback();
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_CONN_TX"), 0);
  ExecDirect(Connection, "INSERT INTO T_CONN_TX VALUES (2)");
  Connection->Commit();
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_CONN_TX"), 1);
}

TEST_F(FirebirdConnectionTest, HardCommitStartsNoTransactionAtOpen) {
  Ref<IZConnection> Soft = Connect();
  EXPECT_EQ(Native(Soft).GetActiveTransaction()->GetExplicitTransactionCount(), 1);
  Ref<IZConnection> Hard = Connect("hard_commit=true");
  EXPECT_EQ(Native(Hard).GetActiveTransaction()->GetExplicitTransactionCount(), 0);
  EXPECT_EQ(QueryInt(Hard, "SELECT 1 FROM RDB$DATABASE"), 1);
  EXPECT_EQ(Native(Hard).GetActiveTransaction()->GetExplicitTransactionCount(), 1);
}

std::int64_t IsolationMode(const Ref<IZConnection>& Connection) {
  return QueryInt(
      Connection,
      "SELECT MON$ISOLATION_MODE FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
}

TEST_F(FirebirdConnectionTest, IsolationAndAccessReachTheServer) {
  Ref<IZConnection> Connection = Connect();
  Connection->SetAutoCommit(false);
  struct Case {
    TZTransactIsolationLevel Level;
    int Mode;  // MON$ISOLATION_MODE: consistency, concurrency, read committed with record versions
  };
  for (const Case& C :
       {Case{tiSerializable, 0}, Case{tiRepeatableRead, 1}, Case{tiReadCommitted, 2}, Case{tiNone, 1}}) {
    // The new level governs the next transaction: the pending one ends first.
    Connection->SetTransactionIsolation(C.Level);
    Connection->Commit();
    EXPECT_EQ(IsolationMode(Connection), C.Mode) << "level " << C.Level;
  }
  Connection->SetReadOnly(true);
  EXPECT_EQ(QueryInt(Connection,
                     "SELECT MON$READ_ONLY FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = "
                     "CURRENT_TRANSACTION"),
            1);
  EXPECT_THROW(ExecDirect(Connection, "RECREATE TABLE T_CONN_RO (ID INTEGER)"), EZSQLException);
  // User lines of the transaction block reach the server too.
  Ref<IZConnection> Waiting = Connect("isc_tpb_lock_timeout=7");
  EXPECT_EQ(QueryInt(Waiting,
                     "SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = "
                     "CURRENT_TRANSACTION"),
            7);
}

TEST_F(FirebirdConnectionTest, ReadUncommittedIsRefused) {
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(FirebirdUrl(Server, Server.database)));
  Connection->SetTransactionIsolation(tiReadUncommitted);
  EXPECT_THROW(Connection->Open(), EZSQLException);
}

Ref<IZResultSet> FakeCursor(TZResultSetType Type) {
  Ref<TZVirtualResultSet> Cursor = MakeRef<TZVirtualResultSet>(TZColumnInfoList(), u"", nullptr);
  Cursor->SetType(Type);
  return Cursor;
}

TEST_F(FirebirdConnectionTest, CommitWithAnOpenForwardCursorKeepsItsTransaction) {
  Ref<IZConnection> Connection = Connect();
  Connection->SetAutoCommit(false);
  Ref<IZIBTransaction> First = Native(Connection).GetActiveTransaction();
  const isc_tr_handle Handle = *First->GetTrHandle();
  Ref<IZResultSet> Cursor = FakeCursor(rtForwardOnly);
  First->RegisterOpencursor(Cursor.get());
  Connection->Commit();
  // The cursor's transaction lives on, retained; new work gets a new one.
  EXPECT_EQ(*First->GetTrHandle(), Handle);
  Ref<IZIBTransaction> Second = Native(Connection).GetActiveTransaction();
  EXPECT_NE(Second.get(), First.get());
  EXPECT_NE(*Second->GetTrHandle(), Handle);
  First->DeRegisterOpenCursor(Cursor.get());
  First.reset();  // the last reference commits it for real
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = " +
                                     std::to_string(Handle)),
            0);
}

TEST_F(FirebirdConnectionTest, CommitWithOnlyScrollableCursorsIsHard) {
  Ref<IZConnection> Connection = Connect();
  Connection->SetAutoCommit(false);
  Ref<IZIBTransaction> First = Native(Connection).GetActiveTransaction();
  First->GetTrHandle();
  Ref<IZResultSet> Scrollable = FakeCursor(rtScrollInsensitive);
  First->RegisterOpencursor(Scrollable.get());
  Connection->Commit();
  EXPECT_EQ(Native(Connection).GetActiveTransaction().get(), First.get())
      << "the transaction object is reused";
  EXPECT_EQ(First->GetOpenCursorCount(), 0);
}

TEST_F(FirebirdConnectionTest, CreatesADatabaseAndReattachesForCharacterSetNone) {
  const std::string Path = EnvOr("TMX_FB_DATA_DIR") + "/conn_create_" + std::to_string(::getpid()) + ".fdb";
  Ref<IZConnection> Created = DriverManager()->GetConnection(
      U16(FirebirdUrl(Server, Path, "firebird", "createNewDatabase=" + Path + ";hard_commit=true")));
  Created->Open();
  EXPECT_EQ(QueryInt(Created, "SELECT 7 FROM RDB$DATABASE"), 7);
  EXPECT_EQ(Native(Created).GetDialect(), 3);
  EXPECT_EQ(dynamic_cast<TZInterbase6Connection&>(*Created).DatabaseCharacterSet(), "NONE");
  Created->Close();

  // A NONE database opened with UTF8 attaches again with lc_ctype NONE and
  // takes column text as raw bytes of code page 65001.
  Ref<IZConnection> Utf8 =
      DriverManager()->GetConnection(U16(FirebirdUrl(Server, Path, "firebird", "codepage=UTF8")));
  Utf8->Open();
  EXPECT_EQ(Utf8->GetParameters()->Values("isc_dpb_lc_ctype"), "NONE");
  EXPECT_EQ(Utf8->GetConSettings()->ClientCodePage->ID, 0);
  EXPECT_EQ(Utf8->GetConSettings()->ClientCodePage->CP, zCP_UTF8);
  EXPECT_EQ(QueryInt(Utf8, "SELECT 8 FROM RDB$DATABASE"), 8);
  Utf8->SetAutoCommit(false);
  Native(Utf8).GetActiveTransaction()->CloseTransaction();
  IZInterbase6Connection& Ib = Native(Utf8);
  ISC_STATUS_ARRAY Status{};
  EXPECT_EQ(Ib.GetPlainDriver()->isc_drop_database(Status, Ib.GetDBHandle()), 0);
  *Ib.GetDBHandle() = 0;
}

// Clients older than 2.5 create a database with a CREATE DATABASE statement
// run without an attachment; the statement road works against this server
// too, and a bad statement raises the server's error.
TEST_F(FirebirdConnectionTest, CreatesADatabaseThroughACreateStatement) {
  const std::string Path = EnvOr("TMX_FB_DATA_DIR") + "/conn_stmt_" + std::to_string(::getpid()) + ".fdb";
  const std::string Remote = Server.host + "/" + std::to_string(Server.port) + ":" + Path;
  Ref<IZConnection> Creator = DriverManager()->GetConnection(U16(FirebirdUrl(Server, Path)));
  auto& Ib = dynamic_cast<TZInterbase6Connection&>(*Creator);
  Ib.CreateNewDatabase("CREATE DATABASE '" + Remote + "' USER '" + Server.user + "' PASSWORD '" +
                       Server.password + "' DEFAULT CHARACTER SET UTF8");
  EXPECT_EQ(*Ib.GetDBHandle(), 0u) << "the creation detaches again";
  EXPECT_THROW(Ib.CreateNewDatabase("CREATE DATABASE '" + Remote + "' USER '" + Server.user + "' PASSWORD '" +
                                    Server.password + "'"),
               EZSQLException)
      << "the file exists already";

  Ref<IZConnection> Created = DriverManager()->GetConnection(U16(FirebirdUrl(Server, Path)));
  Created->Open();
  EXPECT_EQ(dynamic_cast<TZInterbase6Connection&>(*Created).DatabaseCharacterSet(), "UTF8");
  Created->SetAutoCommit(false);
  Native(Created).GetActiveTransaction()->CloseTransaction();
  ISC_STATUS_ARRAY Status{};
  EXPECT_EQ(Native(Created).GetPlainDriver()->isc_drop_database(Status, Native(Created).GetDBHandle()), 0);
  *Native(Created).GetDBHandle() = 0;
}

// Binary literals run on the server; a literal longer than a statement can
// hold is refused with advice to use parameters.
TEST_F(FirebirdConnectionTest, BinaryLiteralsRunOnTheServerAndLongOnesAreRefused) {
  Ref<IZConnection> Connection = Connect();
  const TBytes Bytes = {0x00, 0x41, 0xFF, 0x27};
  const UnicodeString Literal = Connection->GetBinaryEscapeString(Bytes);
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT " + Literal + u" FROM RDB$DATABASE");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetBytes(1), Bytes);
  RS->Close();
  EXPECT_NO_THROW(Connection->GetBinaryEscapeString(TBytes(16382)));  // 32767 characters
  EXPECT_THROW(Connection->GetBinaryEscapeString(TBytes(16383)), Exception);
  EXPECT_THROW(Connection->GetBinaryEscapeString(RawByteString(20000, 'x')), Exception);
}

// A connection whose server went away while a transaction was open closes
// (reporting the failure or not) and opens again with a new attachment, not
// on the handles of the lost one.
TEST_F(FirebirdConnectionTest, ReopensAfterTheConnectionWasLost) {
  TcpRelay Relay(Server.port);
  ASSERT_NE(Relay.Port(), 0u);
  ServerAddress ThroughRelay = Server;
  ThroughRelay.port = Relay.Port();
  Ref<IZConnection> Connection =
      DriverManager()->GetConnection(U16(FirebirdUrl(ThroughRelay, Server.database, "firebird")));
  Connection->Open();
  EXPECT_EQ(QueryInt(Connection, "SELECT 1 FROM RDB$DATABASE"), 1);
  Relay.Cut();
  EXPECT_EQ(Connection->PingServer(), -1);
  try {
    Connection->Close();
  } catch (const EZSQLException&) {
    // The lost connection may report itself; it is closed all the same.
  }
  EXPECT_TRUE(Connection->IsClosed());
  Connection->Open();
  EXPECT_EQ(QueryInt(Connection, "SELECT 2 FROM RDB$DATABASE"), 2);
  Connection->Close();
}

TEST_F(FirebirdConnectionTest, WrongPasswordRaisesTheServerMessage) {
  ServerAddress Wrong = Server;
  Wrong.password += "x";
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(FirebirdUrl(Wrong, Server.database)));
  try {
    Connection->Open();
    FAIL() << "a wrong password must not attach";
  } catch (const EZSQLException& E) {
    EXPECT_NE(std::string(E.what()).find("password"), std::string::npos) << E.what();
  }
  EXPECT_TRUE(Connection->IsClosed());
}

}  // namespace
}  // namespace tmx::test

namespace tmx::test {
namespace {

TEST_F(FirebirdConnectionTest, DatabaseInformationAndVersionColumns) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZDatabaseInfo> Info = Connection->GetMetadata()->GetDatabaseInfo();
  EXPECT_EQ(U8(Info->GetDatabaseProductName()), "Firebird");
  // The product version is the server's own words after its name, taken
  // from the version text the server reports.
  EXPECT_EQ(U8(Info->GetDatabaseProductVersion()), "3.0");
  EXPECT_NE(U8(Info->GetServerVersion()).find("Firebird 3.0"), std::string::npos)
      << U8(Info->GetServerVersion());
  EXPECT_EQ(U8(Info->GetDriverName()), "Tramontix Database Connectivity Driver for Interbase and Firebird");
  EXPECT_TRUE(Info->SupportsArrayBindings());
  EXPECT_TRUE(Info->StoresUpperCaseIdentifiers());
  // The row key Firebird really has, not another server's pseudo-column.
  Ref<IZResultSet> RS = Connection->GetMetadata()->GetVersionColumns(u"", u"", u"ANY_TABLE");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(U8(RS->GetString(2)), "RDB$DB_KEY");
  EXPECT_EQ(RS->GetInt(8), 2);
  EXPECT_FALSE(RS->Next());
}

// Table-wide grants reach every column; a grant of one column is listed too.
TEST_F(FirebirdConnectionTest, ColumnPrivilegesIncludeColumnGrants) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Statement->ExecuteUpdate(u"RECREATE TABLE T_PRIV (A INTEGER, B INTEGER)");
  Statement->ExecuteUpdate(u"GRANT SELECT ON T_PRIV TO USER_ONE");
  Statement->ExecuteUpdate(u"GRANT UPDATE (B) ON T_PRIV TO USER_TWO");
  Statement->Close();
  auto Rows = [&](const char16_t* Pattern) {
    std::vector<std::string> Result;
    Ref<IZResultSet> RS = Connection->GetMetadata()->GetColumnPrivileges(u"", u"", u"T_PRIV", Pattern);
    while (RS->Next())
      if (U8(RS->GetString(6)) != "SYSDBA")  // not the owner's own grants
        Result.push_back(U8(RS->GetString(4)) + " " + U8(RS->GetString(6)) + " " + U8(RS->GetString(7)));
    return Result;
  };
  EXPECT_EQ(Rows(u"B"), (std::vector<std::string>{"B USER_ONE SELECT", "B USER_TWO UPDATE"}));
  EXPECT_EQ(Rows(u"A"), (std::vector<std::string>{"A USER_ONE SELECT"}));
}

}  // namespace
}  // namespace tmx::test
