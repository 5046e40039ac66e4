// The DB-Library statements: SQL batches with parameters written in as
// literals (the library has no server-side prepare), every result of a batch
// fetched at once into a queue, and stored procedures called through the
// remote-procedure-call interface with typed values, a return status and
// output parameters.
#pragma once

#include <deque>

#include "drivers/dblib/ZDbcDbLib.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

// The results of one execution, read completely: result sets (rows cached)
// and update counts, handed out in order.
class TZDBLibResultQueue {
 public:
  struct TResult {
    Ref<IZResultSet> ResultSet;
    int UpdateCount = -1;
  };

  // Reads every pending result of the process Handle, the one the command
  // went to (never a process logged in again meanwhile).
  void Fetch(IZStatement* Statement, IZDBLibConnection& Connection, DBPROCESS* Handle, TZCharEncoding UserEncoding,
             TZResultSetConcurrency Concurrency);
  bool Empty() const { return FResults.empty(); }
  TResult Take();
  // Closes the result sets nobody took.
  void Flush();

 private:
  std::deque<TResult> FResults;
};

class TZDBLibPreparedStatementEmulated : public TZEmulatedPreparedStatement_A {
 public:
  TZDBLibPreparedStatementEmulated(const Ref<IZDBLibConnection>& Connection, const UnicodeString& SQL,
                                   TStrings* Info);
  ~TZDBLibPreparedStatementEmulated() override;

  // True when the next result is a result set; an update count is taken
  // too (GetUpdateCount) and answers false, as does the end of the results.
  bool GetMoreResults() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;

 protected:
  RawByteString GetParamAsString(int ParamIndex) override;
  void BeforeClose() override;

 private:
  // Composes the SQL, sends it and fetches every result.
  void Run();
  // Sends SQL; answers the process it went to.
  DBPROCESS* InternalExecuteStatement(const RawByteString& SQL);
  // Whether the placeholder of ParamIndex (0-based) is written as N?.
  bool WrittenAfterN(int ParamIndex) const;
  // Takes the next queued result; false when there is none.
  bool NextResult();
  void FlushPendingResults();

  Ref<IZDBLibConnection> FDBLibConnection;
  TZCharEncoding FUserEncoding = ceDefault;
  std::uint16_t FClientCP = zCP_NONE;
  TZDBLibResultQueue FResults;
  UnicodeString FSplitSQL;
};

class TZDBLibStatement : public TZDBLibPreparedStatementEmulated {
 public:
  TZDBLibStatement(const Ref<IZDBLibConnection>& Connection, TStrings* Info);
};

// Parameter 1 is the procedure's return status; 2 and up its parameters.
class TZDBLibCallableStatement : public TZAbstractCallableStatement {
 public:
  TZDBLibCallableStatement(const Ref<IZDBLibConnection>& Connection, const UnicodeString& ProcName,
                           TStrings* Info);
  ~TZDBLibCallableStatement() override;

  bool GetMoreResults() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  void RegisterOutParameter(int ParameterIndex, int SQLType) override;

 protected:
  void SetInParamCount(int NewParamCount) override;
  void BeforeClose() override;

 private:
  struct TParamData;
  void SendParameters(DBPROCESS* Handle, std::vector<TParamData>& Data);
  void SendParameter(DBPROCESS* Handle, int Index, TParamData& Data);
  void ReadReturnStatus(DBPROCESS* Handle);
  void ReadOutputParameters(DBPROCESS* Handle);
  TZVariant OutputValue(DBPROCESS* Handle, int RetNum);
  bool IsOutput(int Index) const;

  Ref<IZDBLibConnection> FDBLibConnection;
  TZCharEncoding FUserEncoding = ceDefault;
  TZDBLibResultQueue FResults;
  Ref<IZResultSet> FRetrievedResultSet;
  int FRetrievedUpdateCount = -1;
};

}  // namespace tmx
