// The statements of the text protocol: the emulated prepared statement
// (parameters written into the SQL text as literals at every execution) and
// the plain statement, which is the same class given its SQL per call.
#pragma once

#include <mysql.h>

#include "drivers/mysql/ZDbcMySql.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

class TZMySQLEmulatedPreparedStatement : public TZEmulatedPreparedStatement_A {
 public:
  TZMySQLEmulatedPreparedStatement(const Ref<IZMySQLConnection>& Connection, const UnicodeString& SQL,
                                   TStrings* Info);
  ~TZMySQLEmulatedPreparedStatement() override;

  int GetUpdateCount() override;
  bool GetMoreResults() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  int ExecuteCountingFoundRows() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;

  bool UseResult() const { return FUseResult; }

 protected:
  RawByteString GetParamAsString(int ParamIndex) override;

  // A result set over the connection's pending result, wrapped in a row
  // cache when the statement asks for an updatable or scrollable one.
  Ref<IZResultSet> CreateResultSet(const UnicodeString& SQL);
  // Reads and frees every result still pending on the connection; answers
  // how many. The error of a later statement of the text ends the reading
  // and is raised (it would be lost otherwise).
  int FlushPendingResults();
  // Prepares, composes and sends the SQL text; raises when the server
  // refuses it.
  void SendQuery();
  MYSQL* Handle() { return fMySQLConnection->GetConnectionHandle(); }

  Ref<IZMySQLConnection> fMySQLConnection;
  Ref<IZMySQLPlainDriver> FPlainDriver;
  bool FUseDefaults = true;
  bool FUseResult = false;
  std::int32_t FResultsCount = 0;
  // Of the last ExecuteUpdatePrepared, read before the results after it.
  std::int32_t FLastRowsFound = -1;
};

class TZMySQLStatement : public TZMySQLEmulatedPreparedStatement {
 public:
  TZMySQLStatement(const Ref<IZMySQLConnection>& Connection, TStrings* Info);
};

}  // namespace tmx
