// Firebird statements: prepared on the server, parameters bound into the
// input descriptor in the types the server described (numbers range-checked
// and scaled), results read through the output descriptor.
#pragma once

#include <ibase.h>

#include <memory>

#include "drivers/firebird/ZDbcFirebird.h"
#include "drivers/firebird/ZDbcFirebirdExecuteBlock.h"
#include "drivers/firebird/ZDbcFirebirdSqlda.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

class TZInterbase6PreparedStatement : public TZAbstractPreparedStatement {
 public:
  TZInterbase6PreparedStatement(const Ref<IZInterbase6Connection>& Connection, const UnicodeString& SQL,
                                TStrings* Info);
  ~TZInterbase6PreparedStatement() override;

  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;

  TZIbSqlStatementType StatementType() const { return FStatementType; }
  // A block statement of a batch: its rows' values go straight into the
  // input descriptor, then it runs without binding its own values.
  void BindValue(int Index, const TZVariant& Value) { BindParameter(Index, Value); }
  void ExecuteBound();

 protected:
  void BindInParameters() override;
  void AfterClose() override;

 private:
  void Execute();
  // Runs the array-bound parameters as EXECUTE BLOCK statements in full
  // chunks and a remainder, all in one transaction.
  int ExecuteArrayBatch();
  Ref<TZInterbase6PreparedStatement> BlockStatement(const std::string& Text, int Rows);
  void BindParameter(int Index, const TZVariant& Value);
  void BindBlob(int Index, const RawByteString& Data);
  int AffectedRows();
  void CommitUnderAutoCommit();

  IZInterbase6Connection* FIbConnection;  // uncounted: the base holds the connection
  Ref<IZInterbasePlainDriver> FPlainDriver;
  isc_stmt_handle FStmtHandle = 0;
  TZIbSqlStatementType FStatementType = TZIbSqlStatementType::stUnknown;
  std::unique_ptr<TZSQLDA> FParamSqlda;
  std::unique_ptr<TZSQLDA> FResultSqlda;
  ISC_STATUS_ARRAY FStatus{};
  TZExecuteBlockPlan FBatchPlan;
  // The block statements of the full chunk and of the remainder, by rows.
  std::vector<std::pair<int, Ref<TZInterbase6PreparedStatement>>> FBatchStmts;
};

}  // namespace tmx
