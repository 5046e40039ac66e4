// The MySQL / MariaDB driver and its connection: protocols and plain
// drivers, URL options, client flags, SSL, character set, isolation level,
// autocommit, transactions, escaping and the statement factories.
#pragma once

#include <mysql.h>

#include <span>

#include "drivers/mysql/ZPlainMySqlDriver.h"
#include "src/dbc/ZDbcConnection.h"

namespace tmx {

// What the MySQL statements, result sets and metadata need of their
// connection beyond IZConnection.
class IZMySQLConnection : public virtual IZConnection {
 public:
  static constexpr TGUID IID = MakeGuid("68E33DD3-4CDC-4BFC-8A28-E9F2EE94E457");

  using IZConnection::EscapeString;
  virtual Ref<IZMySQLPlainDriver> GetPlainDriver() = 0;
  virtual MYSQL* GetConnectionHandle() = 0;
  // The client's escape of Len bytes at Source, in single quotes when Quoted.
  virtual void EscapeString(const char* Source, std::size_t Len, RawByteString& Result, bool Quoted) = 0;
  virtual UnicodeString GetDatabaseName() = 0;
  virtual bool MySQL_FieldType_Bit_1_IsBoolean() = 0;
  virtual bool SupportsFieldTypeBit() = 0;
};

// One client option, in the order of the option enumeration the driver was
// written for: its name (also the connection property key), the client
// version it needs and the value of the same name in the loaded library's
// header (-1: this library has no such option).
struct TZMySqlOptionInfo {
  const char* Name;
  unsigned long MinimumVersion;
  int LibraryOption;
};
inline constexpr int MySqlOptionCount = 43;
std::span<const TZMySqlOptionInfo> MySqlOptions();

// The names of the client flag bits: bit n is named MySqlClientFlagNames[n].
extern const char* const MySqlClientFlagNames[32];

// The statements that set each isolation level, by TZTransactIsolationLevel.
extern const char* const MySQLSessionTransactionIsolation[5];

class TZMySQLDriver : public TZAbstractDriver {
 public:
  TZMySQLDriver();

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  Ref<IZPlainDriver> GetPlainDriver(const TZURL& Url, bool InitDriver) override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 1; }
  Ref<IZTokenizer> GetTokenizer() override;
  Ref<IZStatementAnalyser> GetStatementAnalyser() override;
  int GetClientVersion(const UnicodeString& Url) override;
};

class TZMySQLConnection : public TZAbstractConnection,
                          public virtual IZMySQLConnection,
                          public virtual IZSessionReset {
 public:
  explicit TZMySQLConnection(const TZURL* Url);
  ~TZMySQLConnection() override;

  // The client's change-user call ends the session's state (current
  // database, user variables, temporary tables, sql_mode); the driver's own
  // settings are then made again.
  void ResetSession() override;

  void SetAutoCommit(bool Value) override;
  void Commit() override;
  void Rollback() override;
  int PingServer() override;
  RawByteString EscapeString(const RawByteString& Value) override;
  void Open() override;
  int GetClientVersion() override;
  int GetHostVersion() override;
  void SetCatalog(const UnicodeString& Catalog) override { FCatalog = Catalog; }
  UnicodeString GetCatalog() override { return FCatalog; }
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;
  UnicodeString GetEscapeString(const UnicodeString& Value) override;
  RawByteString GetEscapeString(const RawByteString& Value) override;

  Ref<IZMySQLPlainDriver> GetPlainDriver() override;
  MYSQL* GetConnectionHandle() override { return FHandle; }
  void EscapeString(const char* Source, std::size_t Len, RawByteString& Result, bool Quoted) override;
  UnicodeString GetDatabaseName() override;
  bool MySQL_FieldType_Bit_1_IsBoolean() override { return FMySQL_FieldType_Bit_1_IsBoolean; }
  bool SupportsFieldTypeBit() override;

  std::uint32_t MaxLobSize() const { return FMaxLobSize; }

 protected:
  void InternalCreate() override;
  void InternalClose() override;
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override;
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) override;

  void InternalSetIsolationLevel(TZTransactIsolationLevel Level);

 private:
  // The steps of Open.
  RawByteString ConnectLogText();
  void ApplyLibraryDefaultCharacterSet(const RawByteString& DefaultCharSet);
  void ApplyConnectionDefaults();
  void ApplyClientOptions(unsigned long ClientVersion);
  unsigned long ClientFlags();
  void ApplySsl();
  void RealConnect(const RawByteString& LogText);
  void SettleCharacterSet(const RawByteString& DefaultCharSet);
  void ExecuteChecked(const RawByteString& SQL);
  void ReadCharacterSetFromServer();
  void AfterOpen();

  // The connection's property of the given name (UTF-8).
  std::string Property(const char* Name) const;
  bool PropertyIsTrue(const char* Name) const;
  // Whether the property list holds the bare name as a line.
  bool HasBareProperty(const char* Name) const;
  RawByteString ToClientCP(const std::string& Utf8) const;
  void LogExecute(const RawByteString& Msg);

  UnicodeString FCatalog;
  MYSQL* FHandle = nullptr;
  std::uint32_t FMaxLobSize = 0;
  UnicodeString FDatabaseName;
  bool FIKnowMyDatabaseName = false;
  bool FMySQL_FieldType_Bit_1_IsBoolean = false;
  bool FSupportsBitType = false;
  Ref<IZMySQLPlainDriver> FPlainDriver;
};

// The resolver that writes the edits of a text or prepared result set back
// to its table; FloatsReadExactly for the binary protocol's rows (the text
// protocol prints a FLOAT with six digits).
Ref<IZCachedResolver> CreateMySQLCachedResolver(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle,
                                                const Ref<IZStatement>& Statement,
                                                const Ref<IZResultSetMetadata>& Metadata,
                                                bool FloatsReadExactly);

// Creates the process's MySQL driver and registers it with the driver
// manager (once); the program and the tests call it at start-up.
void RegisterMySQLDriver();
// Deregisters and releases it.
void UnregisterMySQLDriver();
// The registered driver (nullptr before RegisterMySQLDriver).
Ref<IZDriver> MySQLDriver();

}  // namespace tmx
