// The update SQL component: tells an editable dataset exactly which SQL
// statements write its changes (one set for a modified row, one for an
// inserted row, one for a deleted row) and which query reads a row back.
// Set as a dataset's UpdateObject it takes the place of the driver's
// resolver in the dataset's row cache. Parameters name the row's columns:
// "NEW_" plus a column name takes the new value, "OLD_" plus a column name
// the value before the change, a bare column name the new value; any other
// parameter takes its value from the component's own Params.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "datasets/ZSqlStrings.h"
#include "platform/classes/Component.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Params.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

using TZBeforeSQLStatementEvent = std::function<void(TObject* Sender, int StatementIndex, bool& Execute)>;
using TZAfterSQLStatementEvent = std::function<void(TObject* Sender, int StatementIndex)>;
using TZAfterInsertSQLStatementEvent =
    std::function<void(TObject* Sender, int StatementIndex, bool& UpdateAutoIncFields)>;

// The component is owned by its owner; the counted interface it implements
// for the row cache never frees it.
class TZUpdateSQL : public TComponent, public IZCachedResolver {
 public:
  explicit TZUpdateSQL(TComponent* AOwner = nullptr);
  ~TZUpdateSQL() override;

  int AddRef() noexcept override { return 1; }
  int Release() noexcept override { return 1; }

  void CalculateDefaults(IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) override;
  void PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType, TZRowAccessor* OldRowAccessor,
                   TZRowAccessor* NewRowAccessor) override;
  void UpdateAutoIncrementFields(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                 TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor,
                                 IZCachedResolver* Resolver) override;
  void RefreshCurrentRow(IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) override;

  TZSQLStrings* DeleteSQL() const { return FDeleteSQL.get(); }
  void SetDeleteSQL(const TStrings* Value) { FDeleteSQL->Assign(*Value); }
  TZSQLStrings* InsertSQL() const { return FInsertSQL.get(); }
  void SetInsertSQL(const TStrings* Value) { FInsertSQL->Assign(*Value); }
  TZSQLStrings* ModifySQL() const { return FModifySQL.get(); }
  void SetModifySQL(const TStrings* Value) { FModifySQL->Assign(*Value); }
  TZSQLStrings* RefreshSQL() const { return FRefreshSQL.get(); }
  void SetRefreshSQL(const TStrings* Value) { FRefreshSQL->Assign(*Value); }
  // ukModify: ModifySQL, ukInsert: InsertSQL, any other: DeleteSQL.
  TZSQLStrings* SQL(TUpdateKind UpdateKind) const;
  void SetSQL(TUpdateKind UpdateKind, const TStrings* Value);

  TParams* Params() const { return FParams.get(); }
  void SetParams(const TParams* Value) { FParams->AssignValues(*Value); }
  int ParamCount() const { return FParams->Count(); }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value);
  bool MultiStatements() const { return FMultiStatements; }
  void SetMultiStatements(bool Value);
  bool UseSequenceFieldForRefreshSQL() const { return FUseSequenceFieldForRefreshSQL; }
  void SetUseSequenceFieldForRefreshSQL(bool Value) { FUseSequenceFieldForRefreshSQL = Value; }
  // Set by the dataset whose UpdateObject this is.
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);

  TNotifyEvent BeforeDeleteSQL;
  TNotifyEvent BeforeInsertSQL;
  TNotifyEvent BeforeModifySQL;
  TNotifyEvent AfterDeleteSQL;
  TNotifyEvent AfterInsertSQL;
  TNotifyEvent AfterModifySQL;
  TZBeforeSQLStatementEvent BeforeDeleteSQLStatement;
  TZBeforeSQLStatementEvent BeforeInsertSQLStatement;
  TZBeforeSQLStatementEvent BeforeModifySQLStatement;
  TZAfterSQLStatementEvent AfterDeleteSQLStatement;
  TZAfterInsertSQLStatementEvent AfterInsertSQLStatement;
  TZAfterSQLStatementEvent AfterModifySQLStatement;

 private:
  struct TRowImages;

  void RebuildParams();
  IZCachedResolver* NativeResolver(IZCachedResultSet* Sender);
  bool RowChanged(TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) const;
  void ExecuteStatements(TZSQLStrings& SQL, TRowImages& Rows);
  static int ExecuteCounting(IZPreparedStatement* Statement, TZRowUpdateType UpdateType);
  void FillStatement(IZPreparedStatement* Statement, const TZSQLStatement& SQL, TRowImages& Rows);
  void RefreshRow(TRowImages& Rows);
  // The refresh text with ":OLD_" plus the sequence field replaced by the
  // sequence's current-value expression (string literals untouched).
  std::string RefreshTextForInsert() const;
  void CopyRefreshResult(IZResultSet* ResultSet, IZCachedResultSet* Sender, TZRowAccessor* RowAccessor);
  void CopyRefreshResultAndClose(IZPreparedStatement* Statement, IZResultSet* ResultSet,
                                 IZCachedResultSet* Sender, TZRowAccessor* RowAccessor);

  std::unique_ptr<TZSQLStrings> FDeleteSQL;
  std::unique_ptr<TZSQLStrings> FInsertSQL;
  std::unique_ptr<TZSQLStrings> FModifySQL;
  std::unique_ptr<TZSQLStrings> FRefreshSQL;
  std::unique_ptr<TParams> FParams;
  bool FParamCheck = true;
  bool FMultiStatements = true;
  bool FUseSequenceFieldForRefreshSQL = false;
  TDataSet* FDataSet = nullptr;
};

}  // namespace tmx
