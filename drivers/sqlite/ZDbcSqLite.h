// The SQLite driver and its connection: protocols and plain drivers, the
// database file opened (created when missing) with its key, busy timeout and
// PRAGMA settings, the driver's own transaction statements and the statement
// factories.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "drivers/sqlite/ZPlainSqLiteDriver.h"
#include "src/dbc/ZDbcConnection.h"

namespace tmx {

// What the SQLite statements, result sets and metadata need of their
// connection beyond IZConnection.
class IZSQLiteConnection : public virtual IZConnection {
 public:
  static constexpr TGUID IID = MakeGuid("A4B797A9-7CF7-4DE9-A5BB-693DD32D07D2");

  virtual Ref<IZSQLitePlainDriver> GetPlainDriver() = 0;
  virtual sqlite3* GetConnectionHandle() = 0;
  virtual int GetUndefinedVarcharAsStringLength() = 0;
  virtual bool ExtendedErrorMessage() = 0;
};

class TZSQLiteDriver : public TZAbstractDriver {
 public:
  TZSQLiteDriver();

  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  int GetMajorVersion() override { return 1; }
  int GetMinorVersion() override { return 0; }
  Ref<IZTokenizer> GetTokenizer() override;
  Ref<IZStatementAnalyser> GetStatementAnalyser() override;
};

enum TSQLite3TransactionAction { traBegin, traCommit, traRollBack };

struct TSQLite3TransactionStmt {
  sqlite3_stmt* Stmt = nullptr;
  RawByteString SQL;
  int nBytes = 0;
};

class TZSQLiteConnection : public TZAbstractConnection,
                           public virtual IZSQLiteConnection,
                           public virtual IZSessionReset {
 public:
  explicit TZSQLiteConnection(const TZURL* Url);
  ~TZSQLiteConnection() override;

  void SetAutoCommit(bool Value) override;
  void Commit() override;
  void Rollback() override;
  void Open() override;
  int GetClientVersion() override;
  int GetHostVersion() override;
  // Ends what a borrower added to the session in place: its temporary
  // tables, views and triggers, the databases it attached, a transaction it
  // began by its own statement, and the settings of the URL changed since.
  // The database itself stays, a memory database's tables included.
  void ResetSession() override;
  void SetCatalog(const UnicodeString& Catalog) override { FCatalog = Catalog; }
  UnicodeString GetCatalog() override { return FCatalog; }

  Ref<IZSQLitePlainDriver> GetPlainDriver() override;
  sqlite3* GetConnectionHandle() override { return FHandle; }
  int GetUndefinedVarcharAsStringLength() override { return FUndefinedVarcharAsStringLength; }
  bool ExtendedErrorMessage() override { return FExtendedErrorMessage; }

  // The library's key calls on the open handle, with the key as UTF-8; the
  // result code unchecked.
  int Key(const UnicodeString& KeyText);
  int ReKey(const UnicodeString& KeyText);

 protected:
  void InternalCreate() override;
  void InternalClose() override;
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override;
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override;

 private:
  std::string Property(const char* Name) const;
  bool HasProperty(const char* Name) const;
  void CheckError(int ErrorCode, TZLoggingCategory Category, const RawByteString& LogText);
  // Opens the file into FHandle; a handle of a failed open is closed.
  void OpenHandle(const RawByteString& LogText);
  // Gives the password as key; raises (the caller closes) when the library
  // has no key entry point or refuses the key.
  void ApplyKey();
  void RunSettingStatements();
  void ExecuteSetting(IZStatement* Statement, const RawByteString& SQL);
  void CloseHandle();
  void FinalizeTransactionStmts();
  // Runs SQL through the library's exec call; Rows, when given, receives the
  // first column of each row.
  void ExecuteInSession(const RawByteString& SQL, std::vector<RawByteString>* Rows = nullptr);
  void ExecuteTransactionStmt(TSQLite3TransactionAction Action);

  UnicodeString FCatalog;
  sqlite3* FHandle = nullptr;
  Ref<IZSQLitePlainDriver> FPlainDriver;
  TSQLite3TransactionStmt FTransactionStmts[3];
  bool FExtendedErrorMessage = false;
};

// Creates the process's SQLite driver and registers it with the driver
// manager (once); the program and the tests call it at start-up.
void RegisterSQLiteDriver();
// Deregisters and releases it.
void UnregisterSQLiteDriver();

}  // namespace tmx
