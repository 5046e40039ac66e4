// The connection pool: a driver for "zdbc:pooled." URLs over any other driver.
//
// "zdbc:pooled.mysql://host/db?MaxConnections=5" names the URL
// "zdbc:mysql://host/db?MaxConnections=5"; connecting through it gives a
// light proxy that borrows a real connection from the pool of that URL on its
// first use and gives it back when it is closed or destroyed. One pool per
// distinct URL. Pool properties: "ConnectionTimeout" (seconds an unused
// connection stays pooled; 0 keeps it), "MaxConnections" (0: unlimited) and
// "Wait" (a borrower of a full pool waits for a free slot, else raises).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "src/dbc/ZDbcConnection.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TConnectionPool;

// Releases connections that stayed unused in their pool longer than its
// time-out. It sleeps on the pool's condition variable until the earliest
// such moment, is woken by every return, and ends promptly on Terminate.
class TConnectionTimeoutThread {
 public:
  explicit TConnectionTimeoutThread(TConnectionPool& ConnectionPool);
  ~TConnectionTimeoutThread();
  TConnectionTimeoutThread(const TConnectionTimeoutThread&) = delete;
  TConnectionTimeoutThread& operator=(const TConnectionTimeoutThread&) = delete;

  // Asks the thread to end and waits for it.
  void Terminate();

 private:
  void Execute();

  TConnectionPool& FConnectionPool;
  std::thread FThread;
};

class TConnectionPool {
 public:
  using TClock = std::chrono::steady_clock;

  TConnectionPool(const UnicodeString& URL, int ConnectionTimeout, int MaxConnections, bool Wait);
  ~TConnectionPool();
  TConnectionPool(const TConnectionPool&) = delete;
  TConnectionPool& operator=(const TConnectionPool&) = delete;

  // A connection of the pool, open, in auto-commit mode and read-committed;
  // a new one when no pooled connection is free.
  Ref<IZConnection> Acquire();
  // Takes a lent connection back. Statements its borrower left open are
  // closed and an open transaction rolled back; a connection where either
  // fails is dropped. A connection of no slot is ignored.
  void ReturnToPool(const Ref<IZConnection>& Connection);

  const UnicodeString& URL() const { return FURL; }
  // The number of slots and of connections held (lent or pooled).
  int SlotCount();
  int ConnectionCount();

 private:
  friend class TConnectionTimeoutThread;

  // Under FCriticalSection: reserves a slot (an idle connection's first) and
  // returns its index, or -1 when the pool is full.
  int ReserveSlotLocked();
  bool HasFreeSlotLocked() const;
  // Makes a pooled connection ready for a new borrower: it must still reach
  // its server, an open transaction is rolled back, auto-commit,
  // read-committed and read-write are set, the session is reset and the
  // catalog it was opened with is current again. False when any of it fails.
  static bool PrepareForLending(IZConnection& Connection, const UnicodeString& OpenedCatalog);
  static void CleanUpReturned(IZConnection& Connection);
  Ref<IZConnection> CreateConnectionInSlot(int Slot);
  // Empties a slot and frees it; the connection is closed outside the lock.
  void DropSlot(int Slot);
  // For the time-out thread: moves the expired idle connections out of their
  // slots and tells when the next one expires.
  std::vector<Ref<IZConnection>> TakeExpiredLocked(TClock::time_point Now,
                                                   std::optional<TClock::time_point>& NextExpiry);
  [[noreturn]] static void RaiseAcquireError(const std::string& Text);

  std::vector<Ref<IZConnection>> FConnections;
  // When each slot's connection was last returned; empty until then.
  std::vector<std::optional<TClock::time_point>> FConnectionsReturnTimes;
  std::vector<bool> FSlotsInUse;
  // The catalog each slot's connection had when it was opened.
  std::vector<UnicodeString> FOpenedCatalogs;
  int FConnectionTimeout;
  std::mutex FCriticalSection;
  std::mutex FCriticalSectionDriverManager;
  // Signalled when a slot frees (for waiting borrowers), a connection comes
  // back (for the time-out thread) and the pool shuts down.
  std::condition_variable FChanged;
  bool FTerminated = false;
  int FMaxConnections;
  UnicodeString FURL;
  bool FWait;
  std::unique_ptr<TConnectionTimeoutThread> FConnectionTimeoutThread;
};

// The proxy a pooled driver hands out. Every operation borrows a connection
// when none is held and forwards to it, except Close, IsClosed and the
// proxy's own metadata and auto-encoding switches.
class TZDbcPooledConnection : public TZCodePagedObject, public virtual IZConnection {
 public:
  explicit TZDbcPooledConnection(std::shared_ptr<TConnectionPool> ConnectionPool);
  ~TZDbcPooledConnection() override;

  void RegisterStatement(IZStatement* Value) override;
  void DeregisterStatement(IZStatement* Value) override;
  Ref<IZStatement> CreateStatement() override;
  Ref<IZPreparedStatement> PrepareStatement(const UnicodeString& SQL) override;
  Ref<IZCallableStatement> PrepareCall(const UnicodeString& SQL) override;
  Ref<IZStatement> CreateStatementWithParams(TStrings* Info) override;
  Ref<IZPreparedStatement> PrepareStatementWithParams(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> PrepareCallWithParams(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZNotification> CreateNotification(const UnicodeString& Event) override;
  Ref<IZSequence> CreateSequence(const UnicodeString& Sequence, int BlockSize) override;
  UnicodeString NativeSQL(const UnicodeString& SQL) override;
  void SetAutoCommit(bool Value) override;
  bool GetAutoCommit() override;
  void Commit() override;
  void Rollback() override;
  void PrepareTransaction(const UnicodeString& transactionid) override;
  void CommitPrepared(const UnicodeString& transactionid) override;
  void RollbackPrepared(const UnicodeString& transactionid) override;
  int PingServer() override;
  RawByteString EscapeString(const RawByteString& Value) override;
  void Open() override;
  void Close() override;
  bool IsClosed() override;
  Ref<IZDriver> GetDriver() override;
  Ref<IZPlainDriver> GetIZPlainDriver() override;
  Ref<IZDatabaseMetadata> GetMetadata() override;
  TStrings* GetParameters() override;
  int GetClientVersion() override;
  int GetHostVersion() override;
  void SetReadOnly(bool Value) override;
  bool IsReadOnly() override;
  void SetCatalog(const UnicodeString& Catalog) override;
  UnicodeString GetCatalog() override;
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;
  TZTransactIsolationLevel GetTransactionIsolation() override;
  EZSQLWarning* GetWarnings() override;
  void ClearWarnings() override;
  bool UseMetadata() override;
  void SetUseMetadata(bool Value) override;
  UnicodeString GetBinaryEscapeString(const RawByteString& Value) override;
  UnicodeString GetBinaryEscapeString(const TBytes& Value) override;
  UnicodeString GetEscapeString(const UnicodeString& Value) override;
  RawByteString GetEscapeString(const RawByteString& Value) override;
  PZCodePage GetClientCodePageInformations() override;
  bool GetAutoEncodeStrings() override;
  void SetAutoEncodeStrings(bool Value) override;
  TZCharEncoding GetEncoding() override;
  PZConSettings GetConSettings() override;
  Ref<IZClientVariantManager> GetClientVariantManager() override;

  // The borrowed connection, or none.
  const Ref<IZConnection>& BorrowedConnection() const { return FConnection; }
  TConnectionPool& ConnectionPool() const { return *FConnectionPool; }

 private:
  // The borrowed connection, borrowing one first when none is held.
  IZConnection& Borrowed();

  Ref<IZConnection> FConnection;
  // Counted: a proxy keeps its pool alive, even past the driver.
  std::shared_ptr<TConnectionPool> FConnectionPool;
  bool FAutoEncodeStrings = false;
  bool FUseMetadata = true;
};

class TZDbcPooledConnectionDriver : public TZAbstractDriver {
 public:
  TZDbcPooledConnectionDriver();
  ~TZDbcPooledConnectionDriver() override;

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  bool AcceptsURL(const UnicodeString& Url) override;
  int GetClientVersion(const UnicodeString& Url) override;
  TStrings* GetPropertyInfo(const UnicodeString& Url, TStrings* Info) override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 0; }
  int GetSubVersion() override { return 0; }

  // The number of pools made so far.
  int PoolCount();

 private:
  std::mutex FPoolsCS;
  std::vector<std::shared_ptr<TConnectionPool>> PoolList;
  std::vector<UnicodeString> URLList;
};

// "zdbc:" followed by what comes after "zdbc:pooled."; raises for any other URL.
UnicodeString GetEmbeddedURL(const UnicodeString& URL);

// Registers the process-wide pooled driver with the driver manager (the
// first call creates it); deregistering releases it and its idle pools.
void RegisterPooledConnectionDriver();
void UnregisterPooledConnectionDriver();

}  // namespace tmx
