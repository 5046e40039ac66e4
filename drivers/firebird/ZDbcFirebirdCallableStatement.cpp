#include "drivers/firebird/ZDbcFirebirdCallableStatement.h"

#include "drivers/firebird/ZDbcFirebirdResultSet.h"
#include "drivers/firebird/ZDbcFirebirdStatement.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

TZInterbase6CallableStatement::TZInterbase6CallableStatement(const Ref<IZInterbase6Connection>& Connection,
                                                             const UnicodeString& SQL, TStrings* Info)
    : TZAbstractPreparedCallableStatement(Ref<IZConnection>(Connection), SQL, Info),
      FIbConnection(Connection.get()),
      FPlainDriver(Connection->GetPlainDriver()) {
  FResultSetType = rtScrollInsensitive;
}

TZInterbase6CallableStatement::~TZInterbase6CallableStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

RawByteString TZInterbase6CallableStatement::GetProcedureSql(bool SelectProc) {
  RawByteString Params;
  for (std::size_t i = 0; i < FInParamValues.size(); ++i) Params += i == 0 ? "?" : ",?";
  if (!Params.empty()) Params = "(" + Params + ")";
  return (SelectProc ? "SELECT * FROM " : "EXECUTE PROCEDURE ") + FaSQL + Params;
}

bool TZInterbase6CallableStatement::HasOutputColumns() const {
  return FResultSqlda && FResultSqlda->GetFieldCount() > 0;
}

// The form follows what the database says of the procedure, not the form
// asked for; a procedure of the other kind is prepared again at each call.
void TZInterbase6CallableStatement::Prepare(bool SelectProc) {
  const TZIbSqlStatementType Wanted =
      SelectProc ? TZIbSqlStatementType::stSelect : TZIbSqlStatementType::stExecProc;
  if (FPrepared && Wanted != FStatementType) Unprepare();
  if (FPrepared) return;
  // Output parameters take no "?" of the call.
  TrimInParameters();
  FProcSql = GetProcedureSql(FIbConnection->StoredProcedureIsSelectable(FWSQL));
  PZConSettings CS = FConSettings;
  FStatementType =
      PrepareStatement(FPlainDriver.get(), FIbConnection->GetDBHandle(), FIbConnection->GetTrHandle(),
                       FIbConnection->GetDialect(), FProcSql, CS, FStmtHandle);
  if (ReturnsRows(FStatementType)) {
    FResultSqlda = std::make_unique<TZSQLDA>(CS);
    PrepareResultSqlData(FPlainDriver.get(), FProcSql, FStmtHandle, *FResultSqlda, CS);
  }
  TZAbstractPreparedStatement::Prepare();
}

void TZInterbase6CallableStatement::PrepareInParameters() {
  FParamSqlda = std::make_unique<TZSQLDA>(FConSettings);
  PrepareParamSqlData(FPlainDriver.get(), FProcSql, FStmtHandle, *FParamSqlda, 0, FConSettings);
}

void TZInterbase6CallableStatement::BindInParameters() {
  TrimInParameters();
  BindSQLDAInParameters(TZIBParamContext{FIbConnection, FClientVariantManger.get(), FConSettings},
                        FInParamValues, FInParamCount, *FParamSqlda);
  TZAbstractPreparedStatement::BindInParameters();
}

void TZInterbase6CallableStatement::UnPrepareInParameters() {
  FParamSqlda.reset();
}

void TZInterbase6CallableStatement::Unprepare() {
  // Result sets read through the output descriptor: closed before it goes.
  CloseOpenResultSet();
  TZAbstractPreparedStatement::Unprepare();
  FResultSqlda.reset();
  FStatementType = TZIbSqlStatementType::stUnknown;
  FreeStatement(FPlainDriver.get(), FStmtHandle, DSQL_unprepare);
}

void TZInterbase6CallableStatement::AfterClose() {
  TZAbstractPreparedCallableStatement::AfterClose();
  FreeStatement(FPlainDriver.get(), FStmtHandle, DSQL_drop);
  FParamSqlda.reset();
  FResultSqlda.reset();
}

void TZInterbase6CallableStatement::LogCall() {
  LogPrepStmtMessage(lcExecute, FProcSql);
}

int TZInterbase6CallableStatement::ExecuteInternal() {
  FLastUpdateCount = ExecuteStatement(FIbConnection, FStmtHandle, FStatementType, FParamSqlda.get(),
                                      FResultSqlda.get(), FConSettings, FProcSql);
  return 0;
}

Ref<IZResultSet> TZInterbase6CallableStatement::CreateResultSet() {
  auto Native =
      MakeRef<TZInterbase6XSQLDAResultSet>(Ref<IZStatement>(this), FWSQL, FIbConnection, &FStmtHandle,
                                           FResultSqlda.get(), FCachedLob, FStatementType);
  Native->Open();
  return Ref<IZResultSet>(static_cast<IZResultSet*>(Native.get()));
}

// The returned row read by a reader of its own, which is closed at once:
// an EXECUTE PROCEDURE's row stays in the descriptor for the caller's
// result set, a select's cursor is closed after its first row.
void TZInterbase6CallableStatement::AssignOutParams() {
  if (!HasOutputColumns() || FOutParamCount == 0) return;
  Ref<IZResultSet> Row = CreateResultSet();
  AssignOutParamValuesFromResultSet(Row.get(), FOutParamValues, FOutParamCount, FDBParamTypes);
  Row->Close();
}

bool TZInterbase6CallableStatement::ExecutePrepared() {
  // The rows of an earlier call hold this handle's cursor.
  CloseOpenResultSet();
  Prepare(false);
  BindInParameters();
  LogCall();
  ExecuteInternal();
  if (ReturnsRows(FStatementType) && HasOutputColumns()) {
    if (FStatementType == TZIbSqlStatementType::stExecProc) AssignOutParams();
    SetLastResultSet(CreateResultSet());
  } else {
    SetLastResultSet(nullptr);
  }
  return ExecuteResult(FStatementType);
}

Ref<IZResultSet> TZInterbase6CallableStatement::ExecuteQueryPrepared() {
  Prepare(true);
  // A held result set of the last query reads the new rows; the row of an
  // Execute would hold the cursor.
  PrepareOpenResultSetForReUse();
  if (FLastResultSet && FLastResultSet.get() != FOpenResultSet) SetLastResultSet(nullptr);
  BindInParameters();
  LogCall();
  ExecuteInternal();
  Ref<IZResultSet> Result;
  if (ReturnsRows(FStatementType) && HasOutputColumns()) {
    if (FOpenResultSet != nullptr) {
      Result = Ref<IZResultSet>(FOpenResultSet);
    } else {
      Result = CreateResultSet();
      FOpenResultSet = Result.get();
    }
  }
  return Result;
}

int TZInterbase6CallableStatement::ExecuteUpdatePrepared() {
  CloseOpenResultSet();
  Prepare(false);
  BindInParameters();
  LogCall();
  ExecuteInternal();
  AssignOutParams();
  // A selectable procedure's remaining rows are not read by an update.
  if (FStatementType == TZIbSqlStatementType::stSelect)
    FreeStatement(FPlainDriver.get(), FStmtHandle, DSQL_close);
  return FLastUpdateCount;
}

}  // namespace tmx
