/*
 * Lends database connections out of pools, one pool for each embedded URL. The driver strips the
 * pooled prefix, finds or makes the pool and returns a wrapper that borrows a real connection at
 * its first forwarded call and gives it back on Close. A pool keeps parallel arrays indexed by
 * slot, guarded by one lock; a slot marked in use belongs to the thread that reserved it, which
 * lets opening, resetting and closing run outside that lock. An optional thread closes connections
 * that stay idle too long, and one condition variable wakes both that thread and waiting
 * borrowers.
 */
#include "src/dbc/ZDbcPooled.h"

#include <charconv>

#include "platform/classes/SysUtils.h"
#include "src/core/ZMessages.h"
#include "src/core/ZURL.h"

namespace tmx {

namespace {

constexpr int kSlotsPerGrowth = 10;
const UnicodeString kPooledPrefix = u"zdbc:pooled.";

std::string ToUtf8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}
UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// True when the whole text is an integer (an optional sign, then digits).
bool ParseInt(const std::string& Text, int& Value) {
  // from_chars accepts a minus sign but no plus, so a leading plus is skipped by hand. Requiring
  // Ptr to reach Last rejects text such as "10s", and a number too large for int comes back as an
  // error.
  const char* First = Text.data();
  const char* Last = First + Text.size();
  if (First != Last && *First == '+') ++First;
  const auto [Ptr, Error] = std::from_chars(First, Last, Value);
  return First != Last && Error == std::errc() && Ptr == Last;
}

int IntPropertyDef(const std::string& Text, int Default) {
  // Empty, malformed and out-of-range text all end in Default, so a bad setting never raises an
  // error here.
  int Value = 0;
  return ParseInt(Text, Value) ? Value : Default;
}

// "True" or "False" in any letter case, or an integer (0 is false).
bool BoolPropertyDef(const std::string& Text, bool Default) {
  if (SameText(Text, "true")) return true;
  if (SameText(Text, "false")) return false;
  int Number = 0;
  return ParseInt(Text, Number) ? Number != 0 : Default;
}

// Closes a connection the pool gives up; it is broken or unwanted, so an
// error of its close changes nothing.
void CloseQuietly(const Ref<IZConnection>& Connection) {
  if (!Connection) return;
  try {
    Connection->Close();
  } catch (...) {
  }
}

}  // namespace

UnicodeString GetEmbeddedURL(const UnicodeString& URL) {
  // The comparison is case-sensitive, and a URL shorter than the prefix simply compares unequal.
  if (URL.compare(0, kPooledPrefix.size(), kPooledPrefix) != 0)
    throw Exception("TZDbcPooledConnectionDriver.GetRealURL - URL must start with 'zdbc:pooled.'");
  // Only the pooling part goes: "zdbc:pooled.x" becomes "zdbc:x", which the driver manager can
  // resolve to the real driver.
  return u"zdbc:" + URL.substr(kPooledPrefix.size());
}

// ---------------------------------------------------------------------------
// TConnectionTimeoutThread
// ---------------------------------------------------------------------------

TConnectionTimeoutThread::TConnectionTimeoutThread(TConnectionPool& ConnectionPool)
    : FConnectionPool(ConnectionPool), FThread([this] { Execute(); }) {}

TConnectionTimeoutThread::~TConnectionTimeoutThread() {
  Terminate();
}

// Ends the thread and waits for it. The caller must not hold the pool's lock, because the thread
// needs it to wake up and see the flag. A second call finds nothing to join and does no harm.
void TConnectionTimeoutThread::Terminate() {
  {
    // Setting the flag under the lock means it cannot slip in between Execute's test and its wait,
    // where the notification would be lost and the join would hang.
    std::lock_guard<std::mutex> Lock(FConnectionPool.FCriticalSection);
    FConnectionPool.FTerminated = true;
  }
  FConnectionPool.FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

// Sleeps until the earliest expiry, or until a notification if nothing is due to expire. The waits
// need no predicate: whatever the reason for waking, the loop tests the flag and scans the slots
// again, so a returned connection's expiry is picked up by the notification of its return.
void TConnectionTimeoutThread::Execute() {
  TConnectionPool& Pool = FConnectionPool;
  std::unique_lock<std::mutex> Lock(Pool.FCriticalSection);
  while (!Pool.FTerminated) {
    std::optional<TConnectionPool::TClock::time_point> NextExpiry;
    std::vector<Ref<IZConnection>> Expired =
        Pool.TakeExpiredLocked(TConnectionPool::TClock::now(), NextExpiry);
    if (!Expired.empty()) {
      // Closing talks to the server: not under the pool's lock.
      Lock.unlock();
      for (const Ref<IZConnection>& Connection : Expired) CloseQuietly(Connection);
      // The last references go while the lock is still released, so that no connection is
      // destroyed under it.
      Expired.clear();
      Lock.lock();
      // Slots may have changed and termination may have been requested during the closing, so
      // NextExpiry is stale and waiting on it could miss a notification.
      continue;
    }
    if (NextExpiry)
      Pool.FChanged.wait_until(Lock, *NextExpiry);
    else
      Pool.FChanged.wait(Lock);
  }
}

// ---------------------------------------------------------------------------
// TConnectionPool
// ---------------------------------------------------------------------------

TConnectionPool::TConnectionPool(const UnicodeString& URL, int ConnectionTimeout, int MaxConnections,
                                 bool Wait)
    : FConnectionTimeout(ConnectionTimeout < 0 ? 0 : ConnectionTimeout),
      FMaxConnections(MaxConnections < 0 ? 0 : MaxConnections),
      FURL(URL),
      FWait(Wait) {
  // All slots start empty; connections are opened on demand by Acquire. A maximum of 0 means no
  // limit and starts with 10 slots, while a positive maximum fixes the slot count for good.
  const std::size_t Slots =
      FMaxConnections == 0 ? kSlotsPerGrowth : static_cast<std::size_t>(FMaxConnections);
  FConnections.resize(Slots);
  FConnectionsReturnTimes.resize(Slots);
  FSlotsInUse.resize(Slots, false);
  FOpenedCatalogs.resize(Slots);
  // The thread starts last, because it uses the arrays at once. With a timeout of 0 there is no
  // thread, and idle connections stay until they are dropped or the pool ends.
  if (FConnectionTimeout != 0) FConnectionTimeoutThread = std::make_unique<TConnectionTimeoutThread>(*this);
}

TConnectionPool::~TConnectionPool() {
  // The thread must be joined before the rest goes, since it works on the pool's members through a
  // reference.
  FConnectionTimeoutThread.reset();
  std::vector<Ref<IZConnection>> Pooled;
  {
    std::lock_guard<std::mutex> Lock(FCriticalSection);
    // Swapping the array out lets the closing, which may be slow, run without the lock.
    Pooled.swap(FConnections);
  }
  for (const Ref<IZConnection>& Connection : Pooled) CloseQuietly(Connection);
}

int TConnectionPool::SlotCount() {
  // The lock is needed even for a size, as another thread may be growing the arrays.
  std::lock_guard<std::mutex> Lock(FCriticalSection);
  return static_cast<int>(FSlotsInUse.size());
}

// Counts slots that hold a connection, lent and idle ones alike, including one that is still being
// opened.
int TConnectionPool::ConnectionCount() {
  std::lock_guard<std::mutex> Lock(FCriticalSection);
  int Count = 0;
  for (const Ref<IZConnection>& Connection : FConnections)
    if (Connection) ++Count;
  return Count;
}

// Marks a slot as in use and returns its index, or -1 when the pool is full. An idle connection
// wins over an empty slot, so a new one is opened only when none is left to reuse. The caller must
// hold the lock and must later free the slot through ReturnToPool or DropSlot.
int TConnectionPool::ReserveSlotLocked() {
  const int Slots = static_cast<int>(FSlotsInUse.size());
  int Empty = -1;
  for (int i = 0; i < Slots; ++i) {
    if (FSlotsInUse[i]) continue;
    if (FConnections[i]) {
      FSlotsInUse[i] = true;
      return i;
    }
    if (Empty < 0) Empty = i;
  }
  // Without a limit the pool grows: with all 10 slots taken, slot 10 is handed out and the arrays
  // grow to 20. With a limit of 3 and three slots taken, Empty stays -1.
  if (Empty < 0 && FMaxConnections == 0) {
    Empty = Slots;
    // The four arrays share their index and must always be resized together.
    FConnections.resize(Slots + kSlotsPerGrowth);
    FConnectionsReturnTimes.resize(Slots + kSlotsPerGrowth);
    FSlotsInUse.resize(Slots + kSlotsPerGrowth, false);
    FOpenedCatalogs.resize(Slots + kSlotsPerGrowth);
  }
  if (Empty >= 0) FSlotsInUse[Empty] = true;
  return Empty;
}

bool TConnectionPool::HasFreeSlotLocked() const {
  // An unlimited pool can grow at any time, so a borrower never has to wait for it.
  if (FMaxConnections == 0) return true;
  for (bool InUse : FSlotsInUse)
    if (!InUse) return true;
  return false;
}

void TConnectionPool::RaiseAcquireError(const std::string& Text) {
  throw Exception("TConnectionPool.Acquire\r\n" + Text);
}

// Loops until it has a usable connection. Each pass reserves a slot, then opens a connection in it
// or prepares the idle one there; a connection that fails preparation is dropped and the next pass
// tries another slot. Dead connections are thus used up one by one until a good or an empty slot
// turns up.
Ref<IZConnection> TConnectionPool::Acquire() {
  for (;;) {
    int Slot;
    Ref<IZConnection> Connection;
    UnicodeString OpenedCatalog;
    {
      std::unique_lock<std::mutex> Lock(FCriticalSection);
      Slot = ReserveSlotLocked();
      if (Slot < 0) {
        if (!FWait) RaiseAcquireError("Connection pool reached the maximum limit");
        // The predicate guards against spurious wakeups and against notifications meant for the
        // timeout thread. The slot itself is reserved only in the next pass, where another
        // borrower may have been quicker, and then the wait starts again.
        FChanged.wait(Lock, [this] { return HasFreeSlotLocked(); });
        continue;
      }
      // Both values are copied under the lock, since another thread may reallocate the arrays once
      // it is released.
      Connection = FConnections[Slot];
      OpenedCatalog = FOpenedCatalogs[Slot];
    }
    if (!Connection) return CreateConnectionInSlot(Slot);
    if (PrepareForLending(*Connection, OpenedCatalog)) return Connection;
    DropSlot(Slot);
  }
}

namespace {

// Whether a pooled connection still reaches its server, which may have
// dropped it while it waited. A driver that cannot ping gives no answer,
// and its connection is kept.
bool StillAnswers(IZConnection& Connection) {
  try {
    return Connection.PingServer() == 0;
  } catch (...) {
    return true;
  }
}

// The previous borrower's session state (its current database, variables,
// temporary tables and modes) does not reach the next one: the driver's own
// reset ends it, and a driver that has none gets a new session.
void ResetSession(IZConnection& Connection) {
  if (Ref<IZSessionReset> Session = Supports<IZSessionReset>(&Connection)) {
    Session->ResetSession();
    return;
  }
  // Reopening is the costly path: it sets up a session for each loan of a connection whose driver
  // lacks a reset.
  Connection.Close();
  Connection.Open();
}

}  // namespace

// Brings an idle connection back to the state in which CreateConnectionInSlot hands out a new one.
// False, also after any exception, tells Acquire to drop the connection rather than lend it half
// reset.
bool TConnectionPool::PrepareForLending(IZConnection& Connection, const UnicodeString& OpenedCatalog) {
  try {
    if (Connection.IsClosed() || !StillAnswers(Connection)) return false;
    // Drivers refuse Rollback in auto-commit mode, where there is nothing to
    // roll back anyway.
    if (!Connection.GetAutoCommit()) Connection.Rollback();
    Connection.SetAutoCommit(true);
    Connection.SetTransactionIsolation(tiReadCommitted);
    Connection.SetReadOnly(false);
    ResetSession(Connection);
    // The comparison comes after the reset, which may itself have changed the catalog, and it
    // spares drivers a needless switch.
    if (Connection.GetCatalog() != OpenedCatalog) Connection.SetCatalog(OpenedCatalog);
    return true;
  } catch (...) {
    return false;
  }
}

// Opens a connection in a slot the caller has already reserved. If that fails, the slot is freed
// before the error is raised, so that a waiting borrower can try it.
Ref<IZConnection> TConnectionPool::CreateConnectionInSlot(int Slot) {
  try {
    Ref<IZConnection> Connection;
    {
      // Driver lookups have their own lock, so they do not hold up threads that return or reserve
      // slots.
      std::lock_guard<std::mutex> Lock(FCriticalSectionDriverManager);
      Connection = DriverManager()->GetConnection(FURL);
    }
    if (!Connection) throw EZSQLException(SDriverWasNotFound);
    {
      std::lock_guard<std::mutex> Lock(FCriticalSection);
      // The connection is stored before Open so that DropSlot can find and close it if one of the
      // next steps fails.
      FConnections[Slot] = Connection;
    }
    Connection->Open();
    Connection->SetAutoCommit(true);
    Connection->SetTransactionIsolation(tiReadCommitted);
    // The catalog as it stands right after opening is what PrepareForLending restores for later
    // borrowers.
    const UnicodeString OpenedCatalog = Connection->GetCatalog();
    {
      std::lock_guard<std::mutex> Lock(FCriticalSection);
      FOpenedCatalogs[Slot] = OpenedCatalog;
    }
    return Connection;
  } catch (const std::exception& E) {
    // This must come first, because RaiseAcquireError always throws.
    DropSlot(Slot);
    RaiseAcquireError(std::string("Error while trying to acquire a new connection\r\n\r\n") + E.what());
  }
}

// Gives up a slot's connection and makes the slot free and empty. The slot must be reserved by the
// calling thread. Waiters are woken before the close, so a slow close does not delay them.
void TConnectionPool::DropSlot(int Slot) {
  Ref<IZConnection> Dropped;
  {
    std::lock_guard<std::mutex> Lock(FCriticalSection);
    Dropped = std::move(FConnections[Slot]);
    FConnectionsReturnTimes[Slot].reset();
    FSlotsInUse[Slot] = false;
  }
  FChanged.notify_all();
  CloseQuietly(Dropped);
}

void TConnectionPool::CleanUpReturned(IZConnection& Connection) {
  // The next borrower must not share the connection with statements of the
  // last one, nor inherit its transaction.
  if (auto* Abstract = dynamic_cast<TZAbstractConnection*>(&Connection))
    Abstract->CloseRegisteredStatements();
  // This ends the transaction at the return instead of at the next loan, so an idle connection
  // does not keep it open.
  if (!Connection.GetAutoCommit()) Connection.Rollback();
}

// Cleans a connection and makes its slot free for the next borrower. A connection the pool does
// not hold as lent is ignored, and one that cannot be cleaned is dropped.
void TConnectionPool::ReturnToPool(const Ref<IZConnection>& Connection) {
  int Slot = -1;
  {
    std::lock_guard<std::mutex> Lock(FCriticalSection);
    for (std::size_t i = 0; i < FConnections.size(); ++i)
      if (FSlotsInUse[i] && FConnections[i].get() == Connection.get()) Slot = static_cast<int>(i);
  }
  // The null test matters after the scan: a slot whose connection is still being created is in use
  // and holds null, so a null argument would match it.
  if (Slot < 0 || !Connection) return;
  try {
    // The slot stays marked in use during the cleanup, which keeps other borrowers and the timeout
    // thread away from the connection.
    CleanUpReturned(*Connection);
  } catch (...) {
    DropSlot(Slot);
    return;
  }
  {
    std::lock_guard<std::mutex> Lock(FCriticalSection);
    FSlotsInUse[Slot] = false;
    // The idle time starts here. The notification below serves a waiting borrower and also lets
    // the timeout thread work out its next wake time.
    FConnectionsReturnTimes[Slot] = TClock::now();
  }
  FChanged.notify_all();
}

// Moves connections idle for the full timeout out of their slots and reports the earliest expiry
// among the rest. With a timeout of 30 seconds, one returned at second 100 is taken at 130; at 120
// it only sets NextExpiry to 130. The caller holds the lock and closes the result after releasing
// it. The emptied slots remain free for new connections.
std::vector<Ref<IZConnection>> TConnectionPool::TakeExpiredLocked(
    TClock::time_point Now, std::optional<TClock::time_point>& NextExpiry) {
  std::vector<Ref<IZConnection>> Expired;
  const auto TimeOut = std::chrono::seconds(FConnectionTimeout);
  for (std::size_t i = 0; i < FConnections.size(); ++i) {
    // A lent connection may still carry the time of its previous return, so the in-use flag has to
    // be tested as well.
    if (!FConnections[i] || FSlotsInUse[i] || !FConnectionsReturnTimes[i]) continue;
    const TClock::time_point Expiry = *FConnectionsReturnTimes[i] + TimeOut;
    if (Now >= Expiry) {
      Expired.push_back(std::move(FConnections[i]));
      FConnectionsReturnTimes[i].reset();
    } else if (!NextExpiry || Expiry < *NextExpiry) {
      NextExpiry = Expiry;
    }
  }
  return Expired;
}

// ---------------------------------------------------------------------------
// TZDbcPooledConnection
// ---------------------------------------------------------------------------

TZDbcPooledConnection::TZDbcPooledConnection(std::shared_ptr<TConnectionPool> ConnectionPool)
    : FConnectionPool(std::move(ConnectionPool)) {}

TZDbcPooledConnection::~TZDbcPooledConnection() {
  // An exception that left the destructor would end the program, so errors of the return are
  // swallowed.
  try {
    Close();
  } catch (...) {
  }
}

// Borrows on first use and keeps the connection until Close. Any forwarded call, even a plain
// getter, may therefore open a connection, wait for a free slot or raise an error of Acquire.
// After Close the next call borrows again and may get a different connection.
IZConnection& TZDbcPooledConnection::Borrowed() {
  if (!FConnection) FConnection = FConnectionPool->Acquire();
  return *FConnection;
}

void TZDbcPooledConnection::Close() {
  if (!FConnection) return;
  // The member is emptied first, so a second Close does nothing. The real connection goes back to
  // the pool and is not closed by this call itself.
  const Ref<IZConnection> Returned = std::move(FConnection);
  FConnectionPool->ReturnToPool(Returned);
}

bool TZDbcPooledConnection::IsClosed() {
  // Does not go through Borrowed, as asking for the state must not take a connection from the
  // pool.
  return !FConnection || FConnection->IsClosed();
}

bool TZDbcPooledConnection::UseMetadata() {
  return FUseMetadata;
}
void TZDbcPooledConnection::SetUseMetadata(bool Value) {
  // This flag and the one for encoding strings live in the wrapper: they need no borrowed
  // connection, survive Close and are not passed on to the real connection.
  FUseMetadata = Value;
}
bool TZDbcPooledConnection::GetAutoEncodeStrings() {
  return FAutoEncodeStrings;
}
void TZDbcPooledConnection::SetAutoEncodeStrings(bool Value) {
  FAutoEncodeStrings = Value;
}

// Everything else goes to the borrowed connection.
void TZDbcPooledConnection::RegisterStatement(IZStatement* Value) {
  Borrowed().RegisterStatement(Value);
}
void TZDbcPooledConnection::DeregisterStatement(IZStatement* Value) {
  Borrowed().DeregisterStatement(Value);
}
Ref<IZStatement> TZDbcPooledConnection::CreateStatement() {
  // The statement belongs to the borrowed connection, so it should not be used after Close, when
  // that connection may serve someone else.
  return Borrowed().CreateStatement();
}
Ref<IZPreparedStatement> TZDbcPooledConnection::PrepareStatement(const UnicodeString& SQL) {
  return Borrowed().PrepareStatement(SQL);
}
Ref<IZCallableStatement> TZDbcPooledConnection::PrepareCall(const UnicodeString& SQL) {
  return Borrowed().PrepareCall(SQL);
}
Ref<IZStatement> TZDbcPooledConnection::CreateStatementWithParams(TStrings* Info) {
  return Borrowed().CreateStatementWithParams(Info);
}
Ref<IZPreparedStatement> TZDbcPooledConnection::PrepareStatementWithParams(const UnicodeString& SQL,
                                                                           TStrings* Info) {
  return Borrowed().PrepareStatementWithParams(SQL, Info);
}
Ref<IZCallableStatement> TZDbcPooledConnection::PrepareCallWithParams(const UnicodeString& SQL,
                                                                      TStrings* Info) {
  return Borrowed().PrepareCallWithParams(SQL, Info);
}
Ref<IZNotification> TZDbcPooledConnection::CreateNotification(const UnicodeString& Event) {
  return Borrowed().CreateNotification(Event);
}
Ref<IZSequence> TZDbcPooledConnection::CreateSequence(const UnicodeString& Sequence, int BlockSize) {
  return Borrowed().CreateSequence(Sequence, BlockSize);
}
UnicodeString TZDbcPooledConnection::NativeSQL(const UnicodeString& SQL) {
  return Borrowed().NativeSQL(SQL);
}
void TZDbcPooledConnection::SetAutoCommit(bool Value) {
  // The mode lasts only for this loan, since the next one starts in auto-commit mode again. The
  // same holds for read-only mode, catalog and isolation level.
  Borrowed().SetAutoCommit(Value);
}
bool TZDbcPooledConnection::GetAutoCommit() {
  return Borrowed().GetAutoCommit();
}
void TZDbcPooledConnection::Commit() {
  // Must come before Close: the return rolls back what is still uncommitted, and a Commit after it
  // would reach a newly borrowed connection.
  Borrowed().Commit();
}
void TZDbcPooledConnection::Rollback() {
  Borrowed().Rollback();
}
void TZDbcPooledConnection::PrepareTransaction(const UnicodeString& transactionid) {
  Borrowed().PrepareTransaction(transactionid);
}
void TZDbcPooledConnection::CommitPrepared(const UnicodeString& transactionid) {
  Borrowed().CommitPrepared(transactionid);
}
void TZDbcPooledConnection::RollbackPrepared(const UnicodeString& transactionid) {
  Borrowed().RollbackPrepared(transactionid);
}
int TZDbcPooledConnection::PingServer() {
  return Borrowed().PingServer();
}
RawByteString TZDbcPooledConnection::EscapeString(const RawByteString& Value) {
  return Borrowed().EscapeString(Value);
}
void TZDbcPooledConnection::Open() {
  // With nothing borrowed, Acquire already delivers an open connection; a held one that has been
  // closed underneath is opened again here.
  Borrowed().Open();
}
Ref<IZDriver> TZDbcPooledConnection::GetDriver() {
  return Borrowed().GetDriver();
}
Ref<IZPlainDriver> TZDbcPooledConnection::GetIZPlainDriver() {
  return Borrowed().GetIZPlainDriver();
}
Ref<IZDatabaseMetadata> TZDbcPooledConnection::GetMetadata() {
  return Borrowed().GetMetadata();
}
TStrings* TZDbcPooledConnection::GetParameters() {
  return Borrowed().GetParameters();
}
int TZDbcPooledConnection::GetClientVersion() {
  return Borrowed().GetClientVersion();
}
int TZDbcPooledConnection::GetHostVersion() {
  return Borrowed().GetHostVersion();
}
void TZDbcPooledConnection::SetReadOnly(bool Value) {
  Borrowed().SetReadOnly(Value);
}
bool TZDbcPooledConnection::IsReadOnly() {
  return Borrowed().IsReadOnly();
}
void TZDbcPooledConnection::SetCatalog(const UnicodeString& Catalog) {
  Borrowed().SetCatalog(Catalog);
}
UnicodeString TZDbcPooledConnection::GetCatalog() {
  return Borrowed().GetCatalog();
}
void TZDbcPooledConnection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  Borrowed().SetTransactionIsolation(Level);
}
TZTransactIsolationLevel TZDbcPooledConnection::GetTransactionIsolation() {
  return Borrowed().GetTransactionIsolation();
}
EZSQLWarning* TZDbcPooledConnection::GetWarnings() {
  return Borrowed().GetWarnings();
}
void TZDbcPooledConnection::ClearWarnings() {
  Borrowed().ClearWarnings();
}
UnicodeString TZDbcPooledConnection::GetBinaryEscapeString(const RawByteString& Value) {
  return Borrowed().GetBinaryEscapeString(Value);
}
UnicodeString TZDbcPooledConnection::GetBinaryEscapeString(const TBytes& Value) {
  return Borrowed().GetBinaryEscapeString(Value);
}
UnicodeString TZDbcPooledConnection::GetEscapeString(const UnicodeString& Value) {
  return Borrowed().GetEscapeString(Value);
}
RawByteString TZDbcPooledConnection::GetEscapeString(const RawByteString& Value) {
  return Borrowed().GetEscapeString(Value);
}
PZCodePage TZDbcPooledConnection::GetClientCodePageInformations() {
  return Borrowed().GetClientCodePageInformations();
}
TZCharEncoding TZDbcPooledConnection::GetEncoding() {
  return Borrowed().GetEncoding();
}
PZConSettings TZDbcPooledConnection::GetConSettings() {
  return Borrowed().GetConSettings();
}
Ref<IZClientVariantManager> TZDbcPooledConnection::GetClientVariantManager() {
  return Borrowed().GetClientVariantManager();
}

// ---------------------------------------------------------------------------
// TZDbcPooledConnectionDriver
// ---------------------------------------------------------------------------

TZDbcPooledConnectionDriver::TZDbcPooledConnectionDriver() {
  AddSupportedProtocol(u"pooled.*");
}

TZDbcPooledConnectionDriver::~TZDbcPooledConnectionDriver() = default;

bool TZDbcPooledConnectionDriver::AcceptsURL(const UnicodeString& Url) {
  return Url.compare(0, kPooledPrefix.size(), kPooledPrefix) == 0;
}

// Returns a wrapper without contacting the server; that happens at its first forwarded call. The
// wrapper shares ownership of the pool, so the pool outlives the driver while a wrapper still
// exists.
Ref<IZConnection> TZDbcPooledConnectionDriver::Connect(const TZURL& Url) {
  const TZURL Embedded(ToUtf8(GetEmbeddedURL(FromUtf8(Url.URL()))), Url.Properties());
  const UnicodeString Key = FromUtf8(Embedded.URL());
  std::shared_ptr<TConnectionPool> Pool;
  {
    // The search and the insertion share one lock, or two threads with the same new URL could each
    // make a pool.
    std::lock_guard<std::mutex> Lock(FPoolsCS);
    for (std::size_t i = 0; i < URLList.size() && !Pool; ++i)
      if (URLList[i] == Key) Pool = PoolList[i];
    if (!Pool) {
      const TStrings& Properties = *Embedded.Properties();
      // The settings count only when the pool is made; a later call that finds the pool gets it as
      // it is. Missing or unreadable values mean no timeout, no limit and waiting for a free slot.
      Pool = std::make_shared<TConnectionPool>(Key, IntPropertyDef(Properties.Values("ConnectionTimeout"), 0),
                                               IntPropertyDef(Properties.Values("MaxConnections"), 0),
                                               BoolPropertyDef(Properties.Values("Wait"), true));
      // The two lists are matched by index, so both must grow together.
      PoolList.push_back(Pool);
      URLList.push_back(Key);
    }
  }
  return MakeRef<TZDbcPooledConnection>(std::move(Pool));
}

int TZDbcPooledConnectionDriver::PoolCount() {
  std::lock_guard<std::mutex> Lock(FPoolsCS);
  return static_cast<int>(PoolList.size());
}

int TZDbcPooledConnectionDriver::GetClientVersion(const UnicodeString& Url) {
  // Raises the driver manager's "driver not found" when nothing serves it.
  return DriverManager()->GetClientVersion(GetEmbeddedURL(Url));
}

// Extends the real driver's property list with the pool's own settings and their defaults, the
// same ones Connect falls back on. If no driver supplies a list, the caller's is filled, or a new
// one when that is null.
TStrings* TZDbcPooledConnectionDriver::GetPropertyInfo(const UnicodeString& Url, TStrings* Info) {
  const UnicodeString Embedded = GetEmbeddedURL(Url);
  TStrings* Result = nullptr;
  if (Ref<IZDriver> Driver = DriverManager()->GetDriver(Embedded))
    Result = Driver->GetPropertyInfo(Embedded, Info);
  if (!Result) Result = Info ? Info : new TStringList();
  Result->SetValue("ConnectionTimeout", "0");
  Result->SetValue("MaxConnections", "0");
  Result->SetValue("Wait", "True");
  return Result;
}

namespace {

// Never destroyed: its pools may still serve at exit, and nothing may depend
// on the order in which statics go.
Ref<TZDbcPooledConnectionDriver>& PooledDriver() {
  static auto* Driver = new Ref<TZDbcPooledConnectionDriver>();
  return *Driver;
}

std::mutex& PooledDriverCS() {
  static auto* CS = new std::mutex();
  return *CS;
}

}  // namespace

void RegisterPooledConnectionDriver() {
  // Creation and registration happen under one lock, so concurrent calls agree on a single driver
  // object, and a repeated call registers that same object.
  std::lock_guard<std::mutex> Lock(PooledDriverCS());
  if (!PooledDriver()) PooledDriver() = MakeRef<TZDbcPooledConnectionDriver>();
  DriverManager()->RegisterDriver(PooledDriver());
}

void UnregisterPooledConnectionDriver() {
  std::lock_guard<std::mutex> Lock(PooledDriverCS());
  if (!PooledDriver()) return;
  DriverManager()->DeregisterDriver(PooledDriver());
  // Dropping the reference lets a later registration start with a new driver and no pools;
  // existing wrappers keep their own pools alive.
  PooledDriver() = nullptr;
}

}  // namespace tmx
