// Oracle statements: every SQL text runs through one prepared statement
// ("?" rewritten to :P1, :P2, ... and bound by position from one buffer, array
// execution included); procedure and function calls run through a callable
// statement that composes the PL/SQL block and collects the out values.
#pragma once

#include <memory>
#include <vector>

#include "drivers/oracle/ZDbcOracleUtils.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

class IZOracleConnection;

// The parts a prepared and a callable statement share: handles, the bind
// buffer and the execution.
struct TZOracleStatementCore {
  OCIStmt* Handle = nullptr;
  OCIError* ErrorHandle = nullptr;
  Ref<IZOraclePlainDriver> PlainDriver;
  IZOracleConnection* Connection = nullptr;  // uncounted: the statement holds the connection
  TZSQLVars Params;
  ub4 RowPrefetchSize = 131072;
  ub4 ZBufferSize = 131072;
  ub2 StatementType = 0;
  std::vector<char> ParamsBuffer;
  ub4 Iteration = 1;    // rows per execution
  ub4 LaidOutRows = 0;  // rows the variables' areas and descriptors hold
  bool CanBindInt64 = false;

  // Allocates the handles when missing, prepares SQL and reads its type.
  void PrepareHandle(OCISvcCtx* Context, const RawByteString& SQL, PZConSettings ConSettings);
  // Lays out Types' variables for Rows rows and binds them by position.
  void LayoutAndBind(const std::vector<TZSQLType>& Types, ub4 Rows, const RawByteString& SQL,
                     PZConSettings ConSettings);
  void Execute(ub4 Iters, bool AutoCommit, const RawByteString& SQL, PZConSettings ConSettings);
  void FreeParams(PZConSettings ConSettings);
  void FreeHandles();
};

class TZOraclePreparedStatement : public TZAbstractPreparedStatement {
 public:
  TZOraclePreparedStatement(const Ref<IZOraclePlainDriver>& PlainDriver, const Ref<IZConnection>& Connection,
                            const UnicodeString& SQL, TStrings* Info);
  TZOraclePreparedStatement(const Ref<IZOraclePlainDriver>& PlainDriver, const Ref<IZConnection>& Connection,
                            TStrings* Info);
  ~TZOraclePreparedStatement() override;

  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;

  // The SQL with every "?" placeholder written as :P1, :P2, ...
  RawByteString ConvertToOracleSQLQuery();
  const TZOracleStatementCore& Core() const { return FCore; }

 protected:
  void PrepareInParameters() override;
  void BindInParameters() override;
  void UnPrepareInParameters() override;
  void AfterClose() override;

 private:
  Ref<IZResultSet> CreateResultSet();
  ub4 BoundRows() const;

  TZOracleStatementCore FCore;
};

class TZOracleCallableStatement : public TZAbstractCallableStatement, public virtual IZParamNamedCallableStatement {
 public:
  TZOracleCallableStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info);
  ~TZOracleCallableStatement() override;

  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  void Prepare() override;
  void Unprepare() override;
  void ClearParameters() override;
  void RegisterOutParameter(int ParameterIndex, int SQLType) override;
  void RegisterParamType(int ParameterIndex, int ParamType) override;
  void RegisterParamTypeAndName(int Index, const UnicodeString& ParamTypeName, const UnicodeString& ParamName,
                                int ColumnSize, int Precision) override;

  // The PL/SQL block that calls the procedure with the registered entries.
  UnicodeString GetProcedureSql();
  const TZOracleParams& OracleParams() const { return FOracleParams; }

 protected:
  void PrepareInParameters() override;
  void BindInParameters() override;
  void UnPrepareInParameters() override;
  void SetInParam(int ParameterIndex, TZSQLType SQLType, const TZVariant& Value) override;
  void AfterClose() override;

 private:
  void SortTramontixOrderToOCIParamsOrder();
  void FetchOutParamsFromOracleVars();
  // Executes with the bound values and collects the out values.
  void ExecuteCall();

  int FOutParamCount = 0;
  TZOracleStatementCore FCore;
  TZOracleParams FOracleParams;
  int FOracleParamsCount = 0;
  std::vector<UnicodeString> FParamNames;
  std::vector<UnicodeString> PackageIncludedList;  // package member names
};

}  // namespace tmx
