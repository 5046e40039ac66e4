// The ADO driver and its connection. The connection owns one ADO-like
// Connection object (ZAdoObjects.h, a provider over ODBC): the URL's
// database part is its connection string. Auto-commit mode and transaction
// isolation map onto the object's explicit transactions.
#pragma once

#include <memory>

#include "drivers/ado/ZAdoObjects.h"
#include "src/dbc/ZDbcConnection.h"

namespace tmx {

// What the ADO statements, result sets and metadata need of their
// connection beyond IZConnection.
class IZAdoConnection : public virtual IZConnection {
 public:
  static constexpr TGUID IID = MakeGuid("50D1AF76-0174-41CD-B90B-4FB770EFB14F");

  virtual ado::Connection* GetAdoConnection() = 0;
  // Runs SQL text on the ADO connection without a result.
  virtual void InternalExecuteStatement(const UnicodeString& SQL) = 0;
};

class TZAdoDriver : public TZAbstractDriver {
 public:
  TZAdoDriver();

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 0; }
  Ref<IZTokenizer> GetTokenizer() override;
};

class TZAdoConnection : public TZAbstractConnection, public virtual IZAdoConnection {
 public:
  explicit TZAdoConnection(const TZURL* Url);
  ~TZAdoConnection() override;

  void SetAutoCommit(bool Value) override;
  void Commit() override;
  void Rollback() override;
  void Open() override;
  void SetCatalog(const UnicodeString& Catalog) override;
  UnicodeString GetCatalog() override;
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;
  void ClearWarnings() override {}
  UnicodeString GetBinaryEscapeString(const RawByteString& Value) override;
  UnicodeString GetBinaryEscapeString(const TBytes& Value) override;

  ado::Connection* GetAdoConnection() override { return FAdoConnection.get(); }
  void InternalExecuteStatement(const UnicodeString& SQL) override;

 protected:
  void InternalCreate() override;
  void InternalClose() override;
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override;
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) override;

 private:
  void ReStartTransactionSupport();
  void StartTransaction();
  // Ends the transaction that was begun (whatever the isolation level) and
  // logs Text; raises after logging a failure.
  void EndTransaction(bool Commit, const RawByteString& Text);
  [[noreturn]] void LogAndRaise(TZLoggingCategory Category, const RawByteString& LogText,
                                const std::exception& E);

  std::unique_ptr<ado::Connection> FAdoConnection;
};

// The ADO isolation level of a transaction isolation level.
int AdoIsolationLevel(TZTransactIsolationLevel Level);

// Creates the process's ADO driver and registers it with the driver manager
// (once); the program and the tests call it at start-up.
void RegisterAdoDriver();
// Deregisters and releases it.
void UnregisterAdoDriver();

}  // namespace tmx
