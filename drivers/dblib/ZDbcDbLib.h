// The DB-Library driver and its connection: eight protocols (the Microsoft
// and the Sybase DB-Library, six FreeTDS protocol versions), the login with
// its properties, the server settings the driver relies on, the driver's own
// transaction statements, a process that died, and the statement factories.
#pragma once

#include <sybdb.h>

#include "drivers/dblib/ZPlainDbLibDriver.h"
#include "src/dbc/ZDbcConnection.h"
#include "src/dbc/ZDbcLogging.h"

namespace tmx {

// The server family.
enum TDBLibProvider { dpMsSQL, dpSybase };

class IZDBLibConnection : public virtual IZConnection {
 public:
  static constexpr TGUID IID = MakeGuid("6B0662A2-FF2A-4415-B6B0-AAC047EA0671");

  virtual bool FreeTDS() = 0;
  virtual TDBLibProvider GetProvider() = 0;
  virtual Ref<IZDBLibPlainDriver> GetPlainDriver() = 0;
  // The process handle; a process the library reports dead is closed and,
  // in auto-commit mode, logged in again; with a transaction open the
  // transaction is lost and the call raises "connection lost".
  virtual DBPROCESS* GetConnectionHandle() = 0;
  virtual std::uint16_t GetServerAnsiCodePage() = 0;
  // Raises EZSQLException with the errors and messages the library queued
  // for this process, after discarding what is left of its batch. With
  // Failed (the call before reported a failure) it raises also when nothing
  // was queued, with a generic text.
  virtual void CheckDBLibError(TZLoggingCategory LogCategory, const RawByteString& LogMessage,
                               bool Failed = false) = 0;
};

class TZDBLibDriver : public TZAbstractDriver {
 public:
  TZDBLibDriver();

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 0; }
  Ref<IZTokenizer> GetTokenizer() override;
  Ref<IZStatementAnalyser> GetStatementAnalyser() override;
};

class TZDBLibConnection : public TZAbstractConnection, public virtual IZDBLibConnection {
 public:
  explicit TZDBLibConnection(const TZURL* Url);
  ~TZDBLibConnection() override;

  void SetAutoCommit(bool Value) override;
  void Commit() override;
  void Rollback() override;
  void Open() override;
  void SetCatalog(const UnicodeString& Catalog) override;
  UnicodeString GetCatalog() override;
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;
  UnicodeString GetBinaryEscapeString(const RawByteString& Value) override;
  UnicodeString GetBinaryEscapeString(const TBytes& Value) override;

  bool FreeTDS() override { return FFreeTDS; }
  TDBLibProvider GetProvider() override { return FProvider; }
  Ref<IZDBLibPlainDriver> GetPlainDriver() override;
  DBPROCESS* GetConnectionHandle() override;
  std::uint16_t GetServerAnsiCodePage() override { return FServerAnsiCodePage; }
  void CheckDBLibError(TZLoggingCategory LogCategory, const RawByteString& LogMessage,
                       bool Failed = false) override;

  // Runs SQL and discards its results; raises on a failure.
  void InternalExecuteStatement(const RawByteString& SQL);
  // "unknown" for Sybase servers, else the database's collation.
  UnicodeString GetServerCollation();
  // The statement that sets Level for this server family.
  RawByteString IsolationStatement(TZTransactIsolationLevel Level) const;

 protected:
  void InternalCreate() override;
  void InternalClose() override;
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override;
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) override;

 private:
  std::string Property(const char* Name) const;
  bool BoolProperty(const char* Name) const;
  void InternalLogin();
  void FillLogin(LOGINREC* Login, RawByteString& LogText);
  RawByteString ServerText() const;
  void ApplyServerSettings();
  void ApplyCodePages();
  void ApplyDateFormats();
  void ApplyAnsiPadding();
  void InternalSetTransactionIsolation(TZTransactIsolationLevel Level);
  // Sets a level changed in manual mode, at the boundary of the transaction.
  void ApplyDeferredIsolation();
  // The first column of the first row of Query, or empty when the server
  // answers none (what it queued is logged, not raised: the caller keeps its
  // default).
  RawByteString ServerValue(const RawByteString& Query);
  RawByteString DetermineMSServerCollation();
  std::uint16_t DetermineMSServerCodePage(const RawByteString& Collation);
  void DetermineMSDateFormat();
  // Closes a handle the library reports dead.
  void DropDeadHandle();
  // Drops what is left of a failed batch, so that the process takes the
  // next command.
  void DiscardPendingResults();

  TDBLibProvider FProvider = dpMsSQL;
  bool FFreeTDS = false;
  bool FIsolationDeferred = false;  // a level changed in manual mode waits for the transaction's end
  std::uint16_t FServerAnsiCodePage = zCP_NONE;
  Ref<IZDBLibPlainDriver> FPlainDriver;
  DBPROCESS* FHandle = nullptr;
};

// Creates the process's DB-Library driver and registers it with the driver
// manager (once); the program and the tests call it at start-up.
void RegisterDBLibDriver();
void UnregisterDBLibDriver();

}  // namespace tmx
