// The Oracle driver and its connection: protocols and plain drivers, the
// session opened through the client library's handles, the transaction
// started at once and with every change of isolation level, commits and
// rollbacks, versions, and the statement and sequence factories.
#pragma once

#include "drivers/oracle/ZPlainOracleDriver.h"
#include "src/dbc/ZDbcConnection.h"
#include "src/dbc/ZDbcGenericResolver.h"

namespace tmx {

// What the Oracle statements, result sets and metadata need of their
// connection beyond IZConnection.
class IZOracleConnection : public virtual IZConnection {
 public:
  static constexpr TGUID IID = MakeGuid("C7F36FDF-8A64-477B-A0EB-3E8AB7C09F8D");

  virtual Ref<IZOraclePlainDriver> GetPlainDriver() = 0;
  virtual OCIEnv* GetConnectionHandle() = 0;
  virtual OCISvcCtx* GetContextHandle() = 0;
  virtual OCIError* GetErrorHandle() = 0;
  virtual OCIServer* GetServerHandle() = 0;
  virtual OCISession* GetSessionHandle() = 0;
  virtual OCITrans* GetTransactionHandle() = 0;
  virtual OCIDescribe* GetDescribeHandle() = 0;
};

class TZOracleDriver : public TZAbstractDriver {
 public:
  TZOracleDriver();

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 0; }
  Ref<IZTokenizer> GetTokenizer() override;
  Ref<IZStatementAnalyser> GetStatementAnalyser() override;
};

class TZOracleConnection : public TZAbstractConnection, public virtual IZOracleConnection {
 public:
  explicit TZOracleConnection(const TZURL* Url);
  ~TZOracleConnection() override;

  Ref<IZSequence> CreateSequence(const UnicodeString& Sequence, int BlockSize) override;
  void SetAutoCommit(bool Value) override;
  void Commit() override;
  void Rollback() override;
  int PingServer() override;
  void Open() override;
  int GetClientVersion() override;
  int GetHostVersion() override;
  void SetCatalog(const UnicodeString& Catalog) override { FCatalog = Catalog; }
  UnicodeString GetCatalog() override { return FCatalog; }
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;
  UnicodeString GetBinaryEscapeString(const RawByteString& Value) override;
  UnicodeString GetBinaryEscapeString(const TBytes& Value) override;

  Ref<IZOraclePlainDriver> GetPlainDriver() override;
  OCIEnv* GetConnectionHandle() override { return FHandle; }
  OCISvcCtx* GetContextHandle() override { return FContextHandle; }
  OCIError* GetErrorHandle() override { return FErrorHandle; }
  OCIServer* GetServerHandle() override { return FServerHandle; }
  OCISession* GetSessionHandle() override { return FSessionHandle; }
  OCITrans* GetTransactionHandle() override { return FTransHandle; }
  OCIDescribe* GetDescribeHandle() override { return FDescibeHandle; }

  int StatementCacheSize() const { return FStatementPrefetchSize; }
  bool StatementCaching() const { return FStmtMode == oci::OCI_STMT_CACHE; }

 protected:
  void InternalCreate() override;
  void InternalClose() override;
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override;
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) override;

 private:
  void Check(sword Status, TZLoggingCategory Category, const RawByteString& LogMessage);
  RawByteString ConnectMessage() const;
  // Frees the attach handles (describe, service context, error, server).
  void FreeAttachHandles();
  // One pass of the open; false when the character set read from the
  // environment was adopted and the open must start again.
  bool TryOpen();
  void BeginSession(const RawByteString& LogMessage);
  void StartTransaction();
  void EndTransaction();
  // Ends the transaction (nothing is pending) and starts one at the
  // connection's isolation level.
  void RestartTransaction();
  void FreeHandle(void*& Handle, ub4 Type);

  UnicodeString FCatalog;
  OCIEnv* FHandle = nullptr;
  OCISvcCtx* FContextHandle = nullptr;
  OCIError* FErrorHandle = nullptr;
  OCIServer* FServerHandle = nullptr;
  OCISession* FSessionHandle = nullptr;
  OCITrans* FTransHandle = nullptr;
  OCIDescribe* FDescibeHandle = nullptr;
  int FStatementPrefetchSize = 30;
  int FBlobPrefetchSize = 4096;
  ub4 FStmtMode = 0;
  // A level set in manual mode, begun when the pending work has ended.
  bool FIsolationPending = false;
  Ref<IZOraclePlainDriver> FPlainDriver;
};

class TZOracleSequence : public TZAbstractSequence {
 public:
  using TZAbstractSequence::TZAbstractSequence;

  std::int64_t GetCurrentValue() override;
  std::int64_t GetNextValue() override;
  UnicodeString GetCurrentValueSQL() override;
  UnicodeString GetNextValueSQL() override;

 private:
  std::int64_t ValueOf(const UnicodeString& SQL);
};

class TZOracleCachedResolver : public TZGenericCachedResolver {
 public:
  using TZGenericCachedResolver::TZGenericCachedResolver;

 protected:
  UnicodeString FormCalculateStatement(const TZResolverParameters& Columns) override;
  // The server lets a savepoint go only with its transaction.
  TZSavepointTexts SavepointTexts() override {
    TZSavepointTexts Texts;
    Texts.Release.clear();
    return Texts;
  }
};

// Creates the process's Oracle driver and registers it with the driver
// manager (once); the program and the tests call it at start-up.
void RegisterOracleDriver();
// Deregisters and releases it.
void UnregisterOracleDriver();

}  // namespace tmx
