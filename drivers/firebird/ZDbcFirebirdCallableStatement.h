// Stored-procedure calls on Firebird: "SELECT * FROM P(...)" for a
// selectable procedure, "EXECUTE PROCEDURE P(...)" for an executable one,
// with output parameters read from the returned row.
#pragma once

#include <ibase.h>

#include <memory>

#include "drivers/firebird/ZDbcFirebird.h"
#include "drivers/firebird/ZDbcFirebirdSqlda.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

class TZInterbase6CallableStatement : public TZAbstractPreparedCallableStatement {
 public:
  // SQL is the procedure's name.
  TZInterbase6CallableStatement(const Ref<IZInterbase6Connection>& Connection, const UnicodeString& SQL,
                                TStrings* Info);
  ~TZInterbase6CallableStatement() override;

  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  // The call form the procedure needs; SelectProc is the form the caller
  // asks for (a query or an update).
  void Prepare(bool SelectProc);
  void Prepare() override { Prepare(false); }
  void Unprepare() override;

  TZIbSqlStatementType StatementType() const { return FStatementType; }
  // "SELECT * FROM <name>(?,...)" or "EXECUTE PROCEDURE <name>(?,...)",
  // one "?" per input value, no parentheses without inputs.
  RawByteString GetProcedureSql(bool SelectProc);

 protected:
  void PrepareInParameters() override;
  void BindInParameters() override;
  void UnPrepareInParameters() override;
  void AfterClose() override;

 private:
  bool HasOutputColumns() const;
  int ExecuteInternal();
  Ref<IZResultSet> CreateResultSet();
  // Fills the registered output parameters from the returned row.
  void AssignOutParams();
  void LogCall();

  IZInterbase6Connection* FIbConnection;  // uncounted: the base holds the connection
  Ref<IZInterbasePlainDriver> FPlainDriver;
  isc_stmt_handle FStmtHandle = 0;
  TZIbSqlStatementType FStatementType = TZIbSqlStatementType::stUnknown;
  std::unique_ptr<TZSQLDA> FParamSqlda;
  std::unique_ptr<TZSQLDA> FResultSqlda;
};

}  // namespace tmx
