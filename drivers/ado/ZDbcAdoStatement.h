// The ADO statements: the prepared statement hands its parameters to the
// ADO command's parameter collection, the emulated one writes them into the
// SQL text as literals (composed by the shared literal composition), the
// plain statement is the emulated one without parameters, and the callable
// statement runs a stored procedure. Every one turns the recordsets of an
// execution into result sets with GetCurrentResultSet.
#pragma once

#include <memory>
#include <vector>

#include "drivers/ado/ZAdoObjects.h"
#include "drivers/ado/ZDbcAdo.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

// The result set over an open recordset (a cached result set with the ADO
// resolver when the concurrency is rcUpdatable); none for no recordset or a
// closed one (a statement without rows).
Ref<IZResultSet> GetCurrentResultSet(const std::shared_ptr<ado::Recordset>& AdoRecordSet,
                                     const Ref<IZAdoConnection>& Connection,
                                     const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                     PZConSettings ConSettings, TZResultSetConcurrency ResultSetConcurrency);

// What every ADO statement shares: the command made with the statement, the
// recordset of the last execution, and the ways to run the command.
template <class Base>
class TZAdoStatementBase : public Base {
 public:
  TZAdoStatementBase(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info);
  ~TZAdoStatementBase() override;

  bool GetMoreResults() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;

  ado::Command& AdoCommand() { return FAdoCommand; }

 protected:
  // Makes the command ready: its text set, the parameters bound.
  virtual void PrepareRun() = 0;
  // Whether the statement returns rows (opened as a recordset).
  virtual bool RunsAsQuery() = 0;
  virtual UnicodeString ResultSQL() { return this->FWSQL; }
  void ReleaseConnection() override;

  // A new recordset opened on the command (the query path).
  void QueryPath();
  // The command's Execute (the command path); the records affected.
  int CommandPath(int Options);
  // The next recordset of the execution into RS; false when none is left.
  bool NextResult(Ref<IZResultSet>& RS);
  Ref<IZResultSet> Current();
  // Runs Action, logging a failure with the statement text and raising it
  // again.
  template <class F>
  auto Logged(F Action) -> decltype(Action());

  ado::Command FAdoCommand;
  std::shared_ptr<ado::Recordset> AdoRecordSet;
  Ref<IZAdoConnection> FAdoConnection;
};

class TZAdoPreparedStatement : public TZAdoStatementBase<TZAbstractPreparedStatement> {
 public:
  TZAdoPreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info);

  void Prepare() override;
  void Unprepare() override;
  // With array-bound parameters the statement runs once per row.
  int ExecuteUpdatePrepared() override;

 protected:
  void BindInParameters() override;
  void PrepareRun() override;
  bool RunsAsQuery() override { return FIsSelectSQL; }

 private:
  bool FIsSelectSQL = false;
};

class TZAdoEmulatedPreparedStatement : public TZAdoStatementBase<TZEmulatedPreparedStatement_W> {
 public:
  TZAdoEmulatedPreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL,
                                 TStrings* Info);

  // The literal that replaces placeholder ParamIndex (from 0).
  UnicodeString GetParamAsString(int ParamIndex) override;

 protected:
  void PrepareRun() override;
  bool RunsAsQuery() override;
};

// The connection's plain statement: its text comes with each execution.
class TZAdoStatement : public TZAdoEmulatedPreparedStatement {
 public:
  TZAdoStatement(const Ref<IZConnection>& Connection, TStrings* Info)
      : TZAdoEmulatedPreparedStatement(Connection, UnicodeString(), Info) {}
};

class TZAdoCallableStatement : public TZAdoStatementBase<TZAbstractCallableStatement> {
 public:
  TZAdoCallableStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info);

  void RegisterParamType(int ParameterIndex, int ParamType) override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  void Unprepare() override;

 protected:
  void PrepareInParameters() override;
  void BindInParameters() override;
  void PrepareRun() override;
  bool RunsAsQuery() override;
  UnicodeString ResultSQL() override { return FSQL; }
  TZVariant GetOutParam(int ParameterIndex) override;

 private:
  // The output values as a one-row result set.
  Ref<IZResultSet> OutParamResultSet();

  std::vector<ado::ParameterDirectionEnum> FDirectionTypes;
};

// The value a parameter of the statement is bound with: its own, or its
// default text when it is null and "defaults" allows it.
TZVariant BoundValue(IZStatement* Statement, IZClientVariantManager& Manager, const TZVariant& Value,
                     const UnicodeString& DefaultValue);

}  // namespace tmx
