// SQLite statements: every statement, plain or prepared, is a compiled
// library statement; parameters are bound by type before each run, the
// statement is stepped, and a result set is built over it or the number of
// changed rows is taken.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "drivers/sqlite/ZPlainSqLiteDriver.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

class IZSQLitePreparedStatement : public virtual IZPreparedStatement {
 public:
  static constexpr TGUID IID = MakeGuid("1C71D4D9-45D5-468F-A6D2-D7D29EB29A89");
  // The result code of the last step and the compiled statement.
  virtual int GetLastErrorCodeAndHandle(sqlite3_stmt*& StmtHandle) = 0;
};

class TZSQLiteCAPIPreparedStatement : public TZAbstractPreparedStatement,
                                      public virtual IZSQLitePreparedStatement {
 public:
  TZSQLiteCAPIPreparedStatement(const Ref<IZSQLitePlainDriver>& PlainDriver,
                                const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info,
                                sqlite3* Handle);
  TZSQLiteCAPIPreparedStatement(const Ref<IZSQLitePlainDriver>& PlainDriver,
                                const Ref<IZConnection>& Connection, TStrings* Info, sqlite3* Handle);
  ~TZSQLiteCAPIPreparedStatement() override;

  void Cancel() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;
  int GetLastErrorCodeAndHandle(sqlite3_stmt*& StmtHandle) override;

  sqlite3_stmt* StatementHandle() const { return FStmtHandle; }

 protected:
  void PrepareInParameters() override;
  void BindInParameters() override;
  void AfterClose() override;

 private:
  void CheckError(int ErrorCode, TZLoggingCategory Category, const RawByteString& LogText);
  // Binds parameter i (0-based) of a non-null value.
  int BindValue(int i);
  int BindDecimal(int i);
  // Binds Bytes kept in the parameter's own buffer until the next binding.
  int BindKeptText(int i, RawByteString Bytes);
  int BindKeptBlob(int i, RawByteString Bytes);
  void CloseOpenResultSet();
  // Binds and steps; FErrorCode holds the step's result.
  void BindAndStep(TZLoggingCategory Category, const RawByteString& LogText);
  void RefuseFurtherStatements(const char* Tail, int Len);
  // The rows the last step changed.
  int RowsChanged();
  Ref<IZResultSet> CreateResultSet();

  int FErrorCode = SQLITE_OK;
  int FTotalChangesBefore = -1;
  sqlite3* FHandle;
  sqlite3_stmt* FStmtHandle = nullptr;
  Ref<IZSQLitePlainDriver> FPlainDriver;
  bool FBindDoubleDateTimeValues = false;
  int FUndefinedVarcharAsStringLength = 0;
  bool fBindOrdinalBoolValues = false;
  bool FExtendedErrorMessage = false;
  // The bytes each text or blob parameter is bound with: the library reads
  // them at every step, so they live until the next binding or finalize.
  std::vector<RawByteString> FBoundBytes;
};

// The connection's plain statement: the same compiled road, its text given
// with each execution.
class TZSQLiteStatement : public TZSQLiteCAPIPreparedStatement {
 public:
  using TZSQLiteCAPIPreparedStatement::TZSQLiteCAPIPreparedStatement;
};

}  // namespace tmx
