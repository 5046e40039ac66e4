// The PostgreSQL statements. There is no separate plain statement: the
// connection hands out a prepared statement without SQL. A statement splits
// its SQL once at its "?" placeholders (with a tokenizer that follows its
// connection's standard_conforming_strings) and runs it prepared on the
// server (PREPARE/EXECUTE text before version 8, libpq's PQprepare and
// PQexecPrepared since), or emulated: the parameters written into the SQL as
// literals, when asked for, when the statement cannot be prepared or when
// the server cannot determine a parameter's type (SQLSTATE 42P18).
#pragma once

#include <libpq-fe.h>

#include <utility>

#include "drivers/postgresql/ZDbcPostgreSql.h"
#include "drivers/postgresql/ZDbcPostgreSqlResultSet.h"
#include "src/dbc/ZDbcGenericResolver.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

class IZPGSQLPreparedStatement : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("A9C4B2E1-5D3F-4E8A-B7C6-1F2E3D4C5B6A");
  // The libpq result of the last execution, handed over to the caller (a
  // result set kept for reuse takes its new rows this way).
  virtual PGresult* GetLastQueryHandle() = 0;
};

// The SQL literal of a parameter value for statements sent as text.
RawByteString PGPrepareAnsiSQLParam(TZVariant& Value, IZClientVariantManager* ClientVarManager,
                                    IZPostgreSQLConnection* Connection, int ChunkSize, TZSQLType InParamType,
                                    bool OidAsBlob, bool DateTimePrefix, bool QuotedNumbers,
                                    PZConSettings ConSettings);

class TZPostgreSQLPreparedStatement : public TZAbstractPreparedStatement,
                                      public virtual IZPGSQLPreparedStatement {
 public:
  TZPostgreSQLPreparedStatement(const Ref<IZPostgreSQLConnection>& Connection, const UnicodeString& SQL,
                                TStrings* Info);
  ~TZPostgreSQLPreparedStatement() override;

  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;
  PGresult* GetLastQueryHandle() override { return std::exchange(QueryHandle, nullptr); }
  // The server session that held this statement's plan is gone: the next
  // execution prepares it again (its text and parameters kept).
  void ForgetServerPlan();

  // The state tests look at: the plan name, whether this statement runs
  // with literals, and the text it prepared on the server.
  const RawByteString& PlanName() const { return FRawPlanName; }
  bool IsEmulated() const { return Findeterminate_datatype; }
  const RawByteString& PreparedSQL() const { return FPreparedSQL; }
  // The SQL text the emulated mode sends for the current parameters.
  RawByteString PrepareAnsiSQLQuery();

 protected:
  enum class TExecKind { Prepare, ExecutePrepared, Unprepare, Execute };

  TPreparablePrefixTokens GetCompareFirstKeywordStrings() override;
  Ref<IZTokenizer> GetTokenizer() override;
  // Runs one libpq call; the result goes to QueryHandle.
  virtual void ExecuteInternal(const RawByteString& SQL, TExecKind Kind) = 0;
  virtual RawByteString GetPrepareSQLPrefix() = 0;
  Ref<IZResultSet> CreateResultSet(PGresult* Result);
  void Execute();
  // Runs a query-carrying libpq call: Exec at once (the whole result in
  // client memory), or, when the rows are to be read ahead, Send and then
  // single-row mode, so that the result handed back holds the first row
  // only and the others follow on the connection. A query of several
  // statements runs at once: libpq's answer to it is the last statement's
  // result, which single-row mode cannot give.
  template <class TExec, class TSend>
  PGresult* RunQuery(TExec Exec, TSend Send, bool ServerPrepared);
  // Whether the SQL text holds one statement (a ";" ends it at most).
  bool IsOneStatement();
  bool IsRowResult(PGresult* Result);
  int AffectedRows();
  void ClearQueryHandle();
  void CheckError(const RawByteString& LogMessage, TZLoggingCategory Category, PGresult* Result,
                  RawByteString* SQLState = nullptr);

  Ref<IZPostgreSQLConnection> FPostgreSQLConnection;
  Ref<IZPostgreSQLPlainDriver> FPlainDriver;
  PGresult* QueryHandle = nullptr;
  PGconn* FConnectionHandle = nullptr;
  RawByteString FRawPlanName;
  RawByteString FPreparedSQL;
  bool FOidAsBlob = false;
  bool Findeterminate_datatype = false;
  bool FUseEmulatedStmtsOnly = false;
  // A forward-only query reads its rows ahead (TZPostgreSQLReadAhead):
  // every row as it arrives, or, with "SingleRowMode" (a statement or
  // connection property, default false) and read-only, streamed, a few
  // blocks of rows ahead of the program at most, so that little is held in
  // client memory whatever the result's size. Any other call on the
  // connection meanwhile first has the reader take the remaining rows.
  bool FSingleRowMode = false;
  TZPostgreSQLReadAhead FReadAhead = TZPostgreSQLReadAhead::Off;  // the execution under way's
  UnicodeString FOneStatementSQL;                                 // the text IsOneStatement last looked at
  bool FOneStatement = false;
  int FUndefinedVarcharAsStringLength = 0;
  int fPrepareCnt = 0;
};

// Servers before version 8: PREPARE ... AS and EXECUTE with literals.
class TZPostgreSQLClassicPreparedStatement : public TZPostgreSQLPreparedStatement {
 public:
  using TZPostgreSQLPreparedStatement::TZPostgreSQLPreparedStatement;
  const RawByteString& ExecSQL() const { return FExecSQL; }

 protected:
  void BindInParameters() override;
  void ExecuteInternal(const RawByteString& SQL, TExecKind Kind) override;
  RawByteString GetPrepareSQLPrefix() override;

 private:
  RawByteString FExecSQL;
};

// Servers since version 8: PQprepare and PQexecPrepared.
class TZPostgreSQLCAPIPreparedStatement : public TZPostgreSQLPreparedStatement {
 public:
  using TZPostgreSQLPreparedStatement::TZPostgreSQLPreparedStatement;

 protected:
  void PrepareInParameters() override;
  void BindInParameters() override;
  void UnPrepareInParameters() override;
  void ExecuteInternal(const RawByteString& SQL, TExecKind Kind) override;
  RawByteString GetPrepareSQLPrefix() override { return RawByteString(); }

 private:
  TPQparamValues FPQparamValues;
  TPQparamLengths FPQparamLengths;
  TPQparamFormats FPQparamFormats;
  std::vector<RawByteString> FParamTexts;  // keeps the texts alive until the execution
};

// A server function run as "SELECT * FROM name(literals)"; its output
// parameters are read from the first row of the result.
class TZPostgreSQLCallableStatement : public TZAbstractCallableStatement {
 public:
  TZPostgreSQLCallableStatement(const Ref<IZPostgreSQLConnection>& Connection, const UnicodeString& SQL,
                                TStrings* Info);

  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  // The text of the call for the current input parameters.
  RawByteString CallSQL();

 private:
  Ref<IZResultSet> RunCall(int& AffectedRows);

  Ref<IZPostgreSQLConnection> FPostgreSQLConnection;
  Ref<IZPostgreSQLPlainDriver> FPlainDriver;
  bool FOidAsBlob = false;
  int FUndefinedVarcharAsStringLength = 0;
};

// Decides which columns of an edited result may serve as keys.
class TZPostgreSQLCachedResolver : public TZGenericCachedResolver {
 public:
  using TZGenericCachedResolver::TZGenericCachedResolver;

 protected:
  bool CheckKeyColumn(int ColumnIndex) override;
  // 'infinity' and '-infinity' are found by the server's own text of them.
  UnicodeString FormNotHeldCondition(const TZResolverParameter& Column, const UnicodeString& QuotedName,
                                     TZRowAccessor* OldRowAccessor) override;
};

// The statement kind for the connection's server: classic before version 8.
Ref<IZPreparedStatement> CreatePostgreSQLPreparedStatement(TZPostgreSQLConnection* Connection,
                                                           const UnicodeString& SQL, TStrings* Info);

}  // namespace tmx
