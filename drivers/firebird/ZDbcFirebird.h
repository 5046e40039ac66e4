// The Firebird / InterBase driver and its connection: protocols and plain
// drivers, attaching (or creating) a database, the client's kind and version,
// the database's character set, and the transactions with their hard commits
// and commits that keep open cursors alive.
#pragma once

#include <ibase.h>

#include <array>
#include <exception>
#include <vector>

#include "drivers/firebird/ZDbcFirebirdParamBlocks.h"
#include "drivers/firebird/ZPlainFirebirdDriver.h"
#include "src/dbc/ZDbcConnection.h"
#include "src/dbc/ZDbcGenericResolver.h"

namespace tmx {

class TZIBTransactionManager;
class TZInterbase6Connection;
class TZInterbase6DatabaseMetadata;

// One server transaction with the cursors and on-demand blobs that still
// read through it.
class IZIBTransaction : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("FAD5B0E3-7D62-4A44-8B67-1CF7E37D8A21");

  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual void CloseTransaction() = 0;
  virtual int StartTransaction() = 0;
  virtual isc_tr_handle* GetTrHandle() = 0;
  virtual void RegisterOpencursor(IZResultSet* CursorRS) = 0;
  virtual void RegisterOpenUnCachedLob(const Ref<IZBlob>& Lob) = 0;
  virtual void DeRegisterOpenCursor(IZResultSet* CursorRS) = 0;
  virtual void DeRegisterOpenUnCachedLob(const Ref<IZBlob>& Lob) = 0;
  virtual int GetExplicitTransactionCount() = 0;
  virtual int GetOpenCursorCount() = 0;
};

// What statements, result sets and metadata need of their connection.
class IZInterbase6Connection : public virtual IZConnection {
 public:
  static constexpr TGUID IID = MakeGuid("C986AA91-1A85-4AB2-AAC9-C0F3B4E8C2FE");

  virtual isc_db_handle* GetDBHandle() = 0;
  virtual isc_tr_handle* GetTrHandle() = 0;
  virtual int GetDialect() = 0;
  virtual Ref<IZInterbasePlainDriver> GetPlainDriver() = 0;
  virtual int GetXSQLDAMaxSize() = 0;
  virtual Ref<IZIBTransaction> GetActiveTransaction() = 0;
  virtual bool StoredProcedureIsSelectable(const UnicodeString& ProcName) = 0;
};

class TZIBTransaction : public TZCodePagedObject, public virtual IZIBTransaction {
 public:
  explicit TZIBTransaction(TZIBTransactionManager* Owner);
  ~TZIBTransaction() override;

  void Commit() override;
  void Rollback() override;
  void CloseTransaction() override;
  int StartTransaction() override;
  isc_tr_handle* GetTrHandle() override;
  void RegisterOpencursor(IZResultSet* CursorRS) override;
  void RegisterOpenUnCachedLob(const Ref<IZBlob>& Lob) override;
  void DeRegisterOpenCursor(IZResultSet* CursorRS) override;
  void DeRegisterOpenUnCachedLob(const Ref<IZBlob>& Lob) override;
  int GetExplicitTransactionCount() override { return FExplicitTransactionCounter; }
  int GetOpenCursorCount() override { return static_cast<int>(FOpenCursors.size()); }
  // Ends a soft-ended transaction for real (its work is already committed or
  // rolled back); the connection does this before it detaches.
  void EndRetained();

 private:
  // The commit or rollback call: hard ends the handle, soft keeps it.
  using TEndCall = ISC_STATUS (IZInterbasePlainDriver::*)(ISC_STATUS*, isc_tr_handle*);
  void EndTransaction(bool DoCommit);
  bool CanEndHard();
  bool TestCachedResultsAndForceFetchAll();
  TZInterbase6Connection& Connection() const;

  TZIBTransactionManager* FOwner;  // uncounted; the manager outlives its members' use
  bool fDoCommit = false;
  bool fDoLog = true;
  // Uncounted: a cursor deregisters itself when it reaches its end or
  // closes, so a result set the caller lets go of is not kept alive here.
  std::vector<IZResultSet*> FOpenCursors;
  std::vector<Ref<IZBlob>> FOpenUncachedLobs;
  isc_tr_handle FTrHandle = 0;
  int FExplicitTransactionCounter = 0;
};

class TZIBTransactionManager : public TZCodePagedObject {
 public:
  explicit TZIBTransactionManager(TZInterbase6Connection* Owner);
  ~TZIBTransactionManager() override;

  Ref<IZIBTransaction> GetActiveTransaction();
  isc_tr_handle* GetTrHandle() { return GetActiveTransaction()->GetTrHandle(); }
  void RemoveTransactionFromList(IZIBTransaction* Transaction);
  // Soft-ended transactions still held by cursors or blobs: uncounted, each
  // leaves the list when it goes.
  void AddRetained(TZIBTransaction* Transaction) { FRetained.push_back(Transaction); }
  void RemoveRetained(TZIBTransaction* Transaction);
  void EndRetainedTransactions();
  TZInterbase6Connection* Owner() const { return FOwner; }

 private:
  TZInterbase6Connection* FOwner;                   // uncounted: the connection owns the manager
  std::vector<Ref<IZIBTransaction>> FTransactions;  // the active one first
  std::vector<TZIBTransaction*> FRetained;
};

class TZInterbase6Driver : public TZAbstractDriver {
 public:
  TZInterbase6Driver();

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  Ref<IZPlainDriver> GetPlainDriver(const TZURL& Url, bool InitDriver) override;
  Ref<IZTokenizer> GetTokenizer() override;
  Ref<IZStatementAnalyser> GetStatementAnalyser() override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 0; }
};

class TZInterbase6Connection : public TZAbstractConnection, public virtual IZInterbase6Connection {
 public:
  explicit TZInterbase6Connection(const TZURL* Url);
  ~TZInterbase6Connection() override;

  void SetAutoCommit(bool Value) override;
  void Commit() override;
  void Rollback() override;
  int PingServer() override;
  // A hexadecimal literal, refused by servers that take no binary data in
  // SQL text and for data too long for a statement.
  UnicodeString GetBinaryEscapeString(const RawByteString& Value) override;
  UnicodeString GetBinaryEscapeString(const TBytes& Value) override;
  void Open() override;
  int GetClientVersion() override;
  int GetHostVersion() override { return FHostVersion; }
  void SetReadOnly(bool Value) override;
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;
  Ref<IZSequence> CreateSequence(const UnicodeString& Sequence, int BlockSize) override;

  isc_db_handle* GetDBHandle() override { return &FHandle; }
  isc_tr_handle* GetTrHandle() override;
  int GetDialect() override { return FDialect; }
  Ref<IZInterbasePlainDriver> GetPlainDriver() override { return FPlainDriver; }
  int GetXSQLDAMaxSize() override { return FXSQLDAMaxSize; }
  Ref<IZIBTransaction> GetActiveTransaction() override;
  bool StoredProcedureIsSelectable(const UnicodeString& ProcName) override;

  void StartTransaction();
  bool IsFirebirdLib();
  bool IsInterbaseLib();
  bool HardCommit() const { return FHardCommit; }
  ISC_STATUS* StatusVector() { return FStatusVector; }
  // The TEB of a transaction kind, its TPB built on first use.
  TISC_TEB* TransactionExistenceBlock(bool AutoCommit, bool ReadOnly, TZTransactIsolationLevel Level);
  // The database's default character set, as the server names it.
  const std::string& DatabaseCharacterSet() const { return FDatabaseCharacterSet; }
  void LogTransaction(const RawByteString& Message);
  // Runs a complete CREATE DATABASE statement without an attachment and
  // detaches from the new database: how clients older than 2.5 create one.
  void CreateNewDatabase(const RawByteString& SQL);

 protected:
  void InternalCreate() override;
  void InternalClose() override;
  void EndTransactionsForClose(std::exception_ptr& Error);
  void OnPropertiesChange(TObject* Sender) override;
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override;
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) override;

 private:
  void DetermineClientTypeAndVersion();
  UnicodeString BinaryLiteral(const void* Data, std::size_t Length);
  std::string ConnectString();
  void AssignISC_Parameters();
  RawByteString PrepareDPB(RawByteString& DatabaseName);
  void CreateDatabase();
  void Attach();
  void ReadServerInformation();
  std::string ReadDatabaseCharacterSet();
  bool SettleCharacterSet();
  std::string Property(const char* Name) const;
  bool HasBareProperty(const char* Name) const;
  void ClearTransactionBlocks();

  int FDialect = 3;
  isc_db_handle FHandle = 0;
  ISC_STATUS_ARRAY FStatusVector{};
  bool FHardCommit = false;
  int FHostVersion = 0;
  int FClientVersion = -1;
  bool FIsFirebirdLib = false;
  bool FIsInterbaseLib = false;
  int FXSQLDAMaxSize = 65536;
  Ref<IZInterbasePlainDriver> FPlainDriver;
  TStringList FProcedureTypesCache;
  std::array<RawByteString, 20> FTPBs;
  std::array<TISC_TEB, 20> FTEBs{};
  std::array<bool, 20> FTPBReady{};
  Ref<TZIBTransactionManager> FTransactionManager;
  std::string FDatabaseCharacterSet;
  TZInterbase6DatabaseMetadata* FIBMetadata = nullptr;  // owned through the connection's metadata
};

// A generator read through "SELECT ... FROM RDB$DATABASE".
class TZInterbase6Sequence : public TZAbstractSequence {
 public:
  using TZAbstractSequence::TZAbstractSequence;

  std::int64_t GetCurrentValue() override;
  std::int64_t GetNextValue() override;
  UnicodeString GetCurrentValueSQL() override;
  UnicodeString GetNextValueSQL() override;

 private:
  std::int64_t SelectValue(const UnicodeString& Expression);
};

// The resolver of Firebird row caches: default values are calculated in a
// SELECT from the one-row system table.
class TZInterbase6CachedResolver : public TZGenericCachedResolver {
 public:
  using TZGenericCachedResolver::TZGenericCachedResolver;

 protected:
  UnicodeString FormCalculateStatement(const TZResolverParameters& Columns) override;
};

// Creates the process's Firebird driver and registers it with the driver
// manager (once); the program and the tests call it at start-up.
void RegisterFirebirdDriver();
void UnregisterFirebirdDriver();
Ref<IZDriver> FirebirdDriver();

}  // namespace tmx
