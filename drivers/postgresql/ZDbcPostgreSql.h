// The PostgreSQL driver and its connection: protocols and plain drivers, the
// libpq connection string, the client character set and the server's string
// settings, transactions (also two-phase), isolation, read-only mode, type
// names, table column names, prepared-statement names and escaping.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <vector>

#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"
#include "drivers/postgresql/ZPlainPostgreSqlDriver.h"
#include "src/dbc/ZDbcConnection.h"

namespace tmx {

// One table's column names by attribute number.
struct TZPGTableInfo {
  std::uint32_t OID = 0;
  UnicodeString Name;
  UnicodeString Schema;
  std::vector<UnicodeString> ColNames;  // index = attribute number - 1
  int ColCount = 0;
};

// What the PostgreSQL statements, result sets and metadata need of their
// connection beyond IZConnection.
class IZPostgreSQLConnection : public virtual IZConnection {
 public:
  static constexpr TGUID IID = MakeGuid("8E62D6C4-6C7D-4B0B-9E7A-5C1B0F3A2D41");

  using IZConnection::EscapeString;
  virtual bool IsOidAsBlob() = 0;
  virtual bool Is_bytea_output_hex() = 0;
  // How money is written in this session (its lc_monetary).
  virtual const TZMoneyFormat& GetMoneyFormat() = 0;
  // Asks the server for it again (a SET lc_monetary may have changed it
  // since); raises when the server cannot answer now.
  virtual TZMoneyFormat RereadMoneyFormat() = 0;
  // Told of each statement's SQL before it runs: the format is asked again
  // first when an earlier statement may have changed them (it named
  // lc_monetary, reset the session, or rolled such a change back), while
  // the connection is free to answer.
  virtual void BeforeStatement(const RawByteString& SQL) = 0;
  virtual UnicodeString GetTypeNameByOid(std::uint32_t Id) = 0;
  virtual Ref<IZPostgreSQLPlainDriver> GetPlainDriver() = 0;
  virtual PGconn* GetConnectionHandle() = 0;
  virtual int GetServerMajorVersion() = 0;
  virtual int GetServerMinorVersion() = 0;
  virtual RawByteString EncodeBinary(const char* Buf, std::size_t Len, bool Quoted) = 0;
  virtual RawByteString EncodeBinary(const TBytes& Value, bool Quoted) = 0;
  virtual RawByteString EscapeString(const char* Buf, std::size_t Len, bool Quoted) = 0;
  virtual void RegisterPreparedStmtName(const RawByteString& Value) = 0;
  virtual void UnregisterPreparedStmtName(const RawByteString& Value) = 0;
  virtual bool ClientSettingsChanged() = 0;
  virtual int GetUndefinedVarcharAsStringLength() = 0;
  virtual const TZPGTableInfo* GetTableInfo(std::uint32_t TblOid) = 0;
  virtual bool CheckFieldVisibility() = 0;
  // The connection's standard_conforming_strings, which its statements'
  // tokenizers follow.
  virtual bool GetStandardConformingStrings() = 0;
  // A tokenizer that reads string literals as this connection's server does.
  virtual Ref<IZTokenizer> GetTokenizer() = 0;
};

class TZPostgreSQLDriver : public TZAbstractDriver {
 public:
  TZPostgreSQLDriver();

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  Ref<IZPlainDriver> GetPlainDriver(const TZURL& Url, bool InitDriver) override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 3; }
  Ref<IZTokenizer> GetTokenizer() override;
  Ref<IZStatementAnalyser> GetStatementAnalyser() override;
};

class TZPostgreSQLConnection : public TZAbstractConnection,
                               public virtual IZPostgreSQLConnection,
                               public virtual IZSessionReset {
 public:
  explicit TZPostgreSQLConnection(const TZURL* Url);
  ~TZPostgreSQLConnection() override;

  void SetAutoCommit(bool Value) override;
  void Commit() override;
  void Rollback() override;
  void PrepareTransaction(const UnicodeString& TransactionId) override;
  void CommitPrepared(const UnicodeString& TransactionId) override;
  void RollbackPrepared(const UnicodeString& TransactionId) override;
  int PingServer() override;
  // Ends the server session's state in place ("DISCARD ALL": settings,
  // temporary tables, prepared plans, cursors, listeners, advisory locks)
  // and sets the session up as Open does; the open transaction is rolled
  // back first.
  void ResetSession() override;
  RawByteString EscapeString(const RawByteString& Value) override;
  void Open() override;
  int GetHostVersion() override;
  void SetReadOnly(bool Value) override;
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;
  UnicodeString GetBinaryEscapeString(const RawByteString& Value) override;
  UnicodeString GetBinaryEscapeString(const TBytes& Value) override;
  UnicodeString GetEscapeString(const UnicodeString& Value) override;
  RawByteString GetEscapeString(const RawByteString& Value) override;
  Ref<IZSequence> CreateSequence(const UnicodeString& Sequence, int BlockSize) override;

  bool IsOidAsBlob() override { return FOidAsBlob; }
  bool Is_bytea_output_hex() override { return FIs_bytea_output_hex; }
  const TZMoneyFormat& GetMoneyFormat() override { return FMoneyFormat; }
  TZMoneyFormat RereadMoneyFormat() override;
  void BeforeStatement(const RawByteString& SQL) override;
  UnicodeString GetTypeNameByOid(std::uint32_t Id) override;
  Ref<IZPostgreSQLPlainDriver> GetPlainDriver() override;
  PGconn* GetConnectionHandle() override { return FHandle; }
  int GetServerMajorVersion() override;
  int GetServerMinorVersion() override;
  RawByteString EncodeBinary(const char* Buf, std::size_t Len, bool Quoted) override;
  RawByteString EncodeBinary(const TBytes& Value, bool Quoted) override;
  RawByteString EscapeString(const char* Buf, std::size_t Len, bool Quoted) override;
  void RegisterPreparedStmtName(const RawByteString& Value) override;
  void UnregisterPreparedStmtName(const RawByteString& Value) override;
  bool ClientSettingsChanged() override { return FClientSettingsChanged; }
  int GetUndefinedVarcharAsStringLength() override { return FUndefinedVarcharAsStringLength; }
  const TZPGTableInfo* GetTableInfo(std::uint32_t TblOid) override;
  bool CheckFieldVisibility() override { return FCheckFieldVisibility; }
  bool GetStandardConformingStrings() override { return FStandardConformingStrings; }
  Ref<IZTokenizer> GetTokenizer() override;

  // The libpq connection string of this connection's URL.
  RawByteString BuildConnectStr();
  // The server version as the version query answered it (tests set it to
  // produce the SQL of older servers).
  void SetServerVersion(int Major, int Minor, int Sub);
  // The names waiting for DEALLOCATE.
  const std::vector<RawByteString>& PreparedStatementTrashBin() const { return FPreparedStatementTrashBin; }

 protected:
  void InternalCreate() override;
  void OnPropertiesChange(TObject* Sender) override;
  void InternalClose() override;
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override;
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) override;

 private:
  std::string Property(const char* Name) const;
  void SetStandardConformingStrings(bool Value);
  // Runs SQL, raising through the error check; logs with LogCategory.
  void ExecuteChecked(const RawByteString& SQL, TZLoggingCategory LogCategory);
  RawByteString GetServerSetting(const RawByteString& QuotedName);
  // The first value of a query's first row (empty when it has none).
  RawByteString QueryFirstValue(const RawByteString& SQL);
  void SetServerSetting(const RawByteString& Name, const RawByteString& Value);
  void ApplyIsolationLevel(TZTransactIsolationLevel Level);
  void SettleClientEncoding();
  void EstablishSession();
  void ReestablishSession();
  // Sets up a server session that kept nothing of this connection's: no
  // prepared plans, the encoding and settings as Open makes them.
  void SetUpNewSession();
  void DeallocatePreparedStatements();
  void LoadServerVersion();
  void LoadTypeList();
  // A two-phase transaction id in the client code page, at most 200 bytes
  // cut on a character boundary, as a quoted literal.
  RawByteString TransactionIdLiteral(const UnicodeString& TransactionId);
  void LogMessage(TZLoggingCategory Category, const RawByteString& Msg);

  bool FStandardConformingStrings = false;
  PGconn* FHandle = nullptr;
  std::vector<std::pair<std::uint32_t, UnicodeString>> FTypeList;
  bool FTypeListLoaded = false;
  bool FOidAsBlob = false;
  int FServerMajorVersion = 0;
  int FServerMinorVersion = 0;
  int FServerSubVersion = 0;
  std::vector<RawByteString> FPreparedStmts;
  std::vector<RawByteString> FPreparedStatementTrashBin;
  bool FClientSettingsChanged = false;
  std::vector<std::unique_ptr<TZPGTableInfo>> FTableInfoCache;
  bool FIs_bytea_output_hex = false;
  TZMoneyFormat FMoneyFormat;
  // A statement may have changed the session's monetary locale since the
  // format was read; one that named it was seen (a rollback may undo it).
  bool FMoneyDigitsStale = false;
  bool FMoneyLocaleNamed = false;
  bool FCheckFieldVisibility = false;
  bool FNoTableInfoCache = false;
  Ref<IZPostgreSQLPlainDriver> FPlainDriver;
};

class TZPostgreSQLSequence : public TZAbstractSequence {
 public:
  using TZAbstractSequence::TZAbstractSequence;
  std::int64_t GetCurrentValue() override;
  std::int64_t GetNextValue() override;
  UnicodeString GetCurrentValueSQL() override;
  UnicodeString GetNextValueSQL() override;

 private:
  std::int64_t SelectValue(const UnicodeString& Expression);
};

// Creates the process's PostgreSQL driver and registers it with the driver
// manager (once); the program and the tests call it at start-up.
void RegisterPostgreSQLDriver();
void UnregisterPostgreSQLDriver();
Ref<IZDriver> PostgreSQLDriver();

}  // namespace tmx
