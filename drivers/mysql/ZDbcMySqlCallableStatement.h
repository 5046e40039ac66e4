// Calls of MySQL stored procedures and functions through the text protocol.
// Input values go into user variables named like the parameters (SET), the
// procedure is called with those variables (CALL) and output values are read
// back with a SELECT of the variables; a function is evaluated with a SELECT.
// Every result set of a call is kept and can be stepped through.
#pragma once

#include <mysql.h>

#include <vector>

#include "drivers/mysql/ZDbcMySql.h"
#include "drivers/mysql/ZPlainMySqlDriver.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

class TZMySQLCallableStatement : public TZAbstractCallableStatement,
                                 public virtual IZParamNamedCallableStatement {
 public:
  TZMySQLCallableStatement(const Ref<IZMySQLPlainDriver>& PlainDriver, const Ref<IZConnection>& Connection,
                           const UnicodeString& SQL, TStrings* Info, MYSQL* Handle);
  ~TZMySQLCallableStatement() override;

  using TZAbstractCallableStatement::Execute;
  using TZAbstractCallableStatement::ExecuteQuery;
  using TZAbstractCallableStatement::ExecuteUpdate;
  Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) override;
  int ExecuteUpdate(const RawByteString& SQL) override;
  bool Execute(const RawByteString& SQL) override;
  bool GetMoreResults() override;
  // The last result set of the call (kept in the list, not held twice).
  Ref<IZResultSet> GetResultSet() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;

  Ref<IZResultSet> GetFirstResultSet() override;
  Ref<IZResultSet> GetPreviousResultSet() override;
  Ref<IZResultSet> GetNextResultSet() override;
  Ref<IZResultSet> GetLastResultSet() override;
  bool BOR() override;
  bool EOR() override;
  Ref<IZResultSet> GetResultSetByIndex(int Index) override;
  int GetResultSetCount() override;

  // ParameterIndex is 0-based.
  void RegisterParamTypeAndName(int ParameterIndex, const UnicodeString& ParamTypeName,
                                const UnicodeString& ParamName, int ColumnSize, int Precision) override;

  // The texts a call runs (in the client encoding).
  RawByteString GetCallSQL();
  RawByteString GetOutParamSQL();
  RawByteString GetSelectFunctionSQL();

  bool IsUseResult() const { return FUseResult; }
  bool IsPreparedStatement() const { return false; }
  // The CAST target used when an output value of TypeName is read back.
  static RawByteString CastTypeOf(const UnicodeString& TypeName, int ColumnSize);

 protected:
  void BindInParameters() override;
  void ClearResultSets() override;

 private:
  MYSQL* Handle();
  RawByteString PrepareAnsiSQLParam(int ParamIndex);
  RawByteString RoutineName();
  // The name of parameter i (0-based) in the client encoding.
  RawByteString ParamName(int i);
  TZProcedureColumnType ParamKind(int i) const;
  Ref<IZResultSet> CreateResultSet(const UnicodeString& SQL);
  // Sends SQL as the statement's text; raises the server's error.
  void Send(const RawByteString& SQL);
  // Keeps the result sets of the call from the current one on; the sum of
  // their row counts.
  int KeepResultSets();
  void DrainResults();
  Ref<IZResultSet> ResultSetAt(int Index);
  void AssignOutParams(const Ref<IZResultSet>& ResultSet);

  Ref<IZMySQLPlainDriver> FPlainDriver;
  MYSQL* fMySQL = nullptr;
  bool FUseResult = false;
  std::vector<RawByteString> FParamNames;
  std::vector<RawByteString> FParamTypeNames;
  bool FUseDefaults = true;
};

}  // namespace tmx
