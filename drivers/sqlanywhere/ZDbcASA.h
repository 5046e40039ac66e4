// The SQL Anywhere driver and its connection: protocols and plain drivers,
// the connect string built from the URL, the client character set, the
// transaction options sent to the server, commit and rollback, the
// statement factories, and the resolver of cached result sets.
#pragma once

#include "drivers/sqlanywhere/ZPlainASADriver.h"
#include "src/dbc/ZDbcConnection.h"
#include "src/dbc/ZDbcGenericResolver.h"

namespace tmx {

class IZASAConnection : public virtual IZConnection {
 public:
  static constexpr TGUID IID = MakeGuid("FAAAFCE0-F550-4098-96C6-580145813EBF");

  // The communication area while a server connection exists, else nullptr.
  virtual TZASASQLCA* GetDBHandle() = 0;
  virtual Ref<IZASAPlainDriver> GetPlainDriver() = 0;
};

class TZASADriver : public TZAbstractDriver {
 public:
  TZASADriver();

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 0; }
  Ref<IZTokenizer> GetTokenizer() override;
  Ref<IZStatementAnalyser> GetStatementAnalyser() override;
};

class TZASAConnection : public TZAbstractConnection, public virtual IZASAConnection {
 public:
  explicit TZASAConnection(const TZURL* Url);
  ~TZASAConnection() override;

  void Commit() override;
  void Rollback() override;
  void Open() override;
  // On an open connection the server gets the new mode at once; leaving
  // manual mode commits the pending work first.
  void SetAutoCommit(bool Value) override;
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;

  TZASASQLCA* GetDBHandle() override { return FHandle; }
  Ref<IZASAPlainDriver> GetPlainDriver() override;

  void SetOption(int Temporary, const char* User, const UnicodeString& Option, const UnicodeString& Value);
  // The connect string of the URL, each value quoted.
  RawByteString BuildConnectString() const;

 protected:
  void InternalCreate() override;
  void InternalClose() override;
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override;
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) override;
  // Sends "CHAINED" and "ISOLATION_LEVEL" for the current settings.
  virtual void StartTransaction();
  // Sets the isolation level option to the connection's level.
  void ApplyIsolationLevel();

 private:
  UnicodeString DetermineASACharSet();
  std::string Property(const char* Name) const;
  void Check(TZLoggingCategory Category, const RawByteString& LogMessage = RawByteString());

  TZASASQLCA FSQLCA{};
  TZASASQLCA* FHandle = nullptr;
  bool FIsolationDeferred = false;  // a level changed in manual mode waits for the transaction's end
  Ref<IZASAPlainDriver> FPlainDriver;
};

class TZASACachedResolver : public TZGenericCachedResolver {
 public:
  using TZGenericCachedResolver::TZGenericCachedResolver;

 protected:
  UnicodeString FormCalculateStatement(const TZResolverParameters& Columns) override;
};

// A connect-string value in double quotes, inner double quotes doubled.
RawByteString QuotedConnectValue(const RawByteString& Value);

// Creates the process's SQL Anywhere driver and registers it with the
// driver manager (once); the program and the tests call it at start-up.
void RegisterASADriver();
void UnregisterASADriver();

}  // namespace tmx
