// Firebird statements: prepared on the server, parameters bound into the
// input descriptor in the types the server described (numbers range-checked
// and scaled), results read through the output descriptor.
#pragma once

#include <ibase.h>

#include <memory>

#include "drivers/firebird/ZDbcFirebird.h"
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

 protected:
  void BindInParameters() override;
  void AfterClose() override;

 private:
  void Execute();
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
};

}  // namespace tmx
