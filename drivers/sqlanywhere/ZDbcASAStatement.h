// SQL Anywhere statements: every plain and prepared statement is prepared on
// the server with its parameters described and bound through a descriptor;
// queries run through a named cursor, everything else through an execute
// that reports the affected rows. The callable statement calls a procedure
// by "call name(?,...)".
#pragma once

#include <memory>

#include "drivers/sqlanywhere/ZDbcASA.h"
#include "drivers/sqlanywhere/ZDbcASAUtils.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

// The cursor name of a statement: the communication area's address and the
// statement id, both in decimal.
RawByteString ASACursorName(const TZASASQLCA* Handle, std::int32_t StatementId);
// Read-only 0x22 or updatable 0x1020, plus 0x400 for a scroll-insensitive type.
std::uint16_t ASACursorOptions(TZResultSetConcurrency Concurrency, TZResultSetType Type);

// A claim on a statement's cursor for a result set about to be opened on it.
std::shared_ptr<bool> NewCursorClaim();

class TZASAPreparedStatement : public TZAbstractPreparedStatement {
 public:
  TZASAPreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info);
  TZASAPreparedStatement(const Ref<IZConnection>& Connection, TStrings* Info);
  ~TZASAPreparedStatement() override;

  void Cancel() override;
  bool GetMoreResults() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;

 protected:
  void PrepareInParameters() override;
  void BindInParameters() override;
  void UnPrepareInParameters() override;
  void AfterClose() override;

 private:
  Ref<IZResultSet> OpenResultSet();
  void Check(const RawByteString& LogMessage = RawByteString(), std::int32_t Suppressed = 0);
  void DropStatement();
  TZASASQLCA* Handle() const { return FASAConnection->GetDBHandle(); }

  std::uint16_t FCursorOptions = CUR_READONLY;
  std::int16_t FStmtNum = 0;
  Ref<IZASAConnection> FASAConnection;
  Ref<IZASAPlainDriver> FPlainDriver;
  Ref<IZASASQLDA> FParamSQLData;
  Ref<IZASASQLDA> FSQLData;
  bool FMoreResults = false;
  bool FCursorOpen = false;
  std::shared_ptr<bool> FCursorClaim;  // of the result set reading the cursor
};

class TZASACallableStatement : public TZAbstractCallableStatement {
 public:
  TZASACallableStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info);
  ~TZASACallableStatement() override;

  using TZAbstractCallableStatement::Execute;
  using TZAbstractCallableStatement::ExecuteQuery;
  using TZAbstractCallableStatement::ExecuteUpdate;
  Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) override;
  int ExecuteUpdate(const RawByteString& SQL) override;
  bool Execute(const RawByteString& SQL) override;
  void Cancel() override;
  bool GetMoreResults() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;

  // "call " + the procedure + "(?,...)" for the in-parameters.
  RawByteString GetProcedureSQL();

 protected:
  void BeforeClose() override;

 private:
  void PrepareCall();
  void Check(const RawByteString& LogMessage = RawByteString());
  TZASASQLCA* Handle() const { return FASAConnection->GetDBHandle(); }

  bool FCachedBlob = true;
  std::int16_t FStmtNum = 0;
  Ref<IZASAConnection> FASAConnection;
  Ref<IZASAPlainDriver> FPlainDriver;
  Ref<IZASASQLDA> FParamSQLData;
  Ref<IZASASQLDA> FSQLData;
  bool FMoreResults = false;
  bool FCallPrepared = false;
  bool FCursorOpen = false;
  std::shared_ptr<bool> FCursorClaim;  // of the result set reading the cursor
};

}  // namespace tmx
