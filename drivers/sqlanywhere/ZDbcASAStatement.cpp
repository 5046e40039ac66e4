/*
 * Runs SQL text and procedure calls through the client library's db_ functions, keeping one
 * statement number and one named cursor per object. An execution binds the input values into a
 * descriptor, opens the cursor, describes its columns and wraps the native result set in a cached
 * one; updates skip the cursor and execute directly. Each library call leaves its outcome in the
 * connection's shared handle, so checks and reads of sqlCode or sqlErrd must come before the next
 * call. Teardown closes the cursor before dropping the statement.
 */
#include "drivers/sqlanywhere/ZDbcASAStatement.h"

#include "drivers/sqlanywhere/ZDbcASAResultSet.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

// Joins the handle's address and the statement id as decimal text: address 4096 with id 7 gives
// "40967". Open, describe, resume and close must all be given this same name to reach the same
// cursor.
RawByteString ASACursorName(const TZASASQLCA* Handle, std::int32_t StatementId) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(Handle)) + std::to_string(StatementId);
}

// An updatable, scroll-insensitive request gives CUR_UPDATE | CUR_INSENSITIVE; a result set type
// other than rtScrollInsensitive adds no flag.
std::uint16_t ASACursorOptions(TZResultSetConcurrency Concurrency, TZResultSetType Type) {
  std::uint16_t Options = Concurrency == rcUpdatable ? CUR_UPDATE : CUR_READONLY;
  if (Type == rtScrollInsensitive) Options |= CUR_INSENSITIVE;
  return Options;
}

// The flag is shared by pointer, so clearing it in the statement is seen at once by the result set
// that holds it.
std::shared_ptr<bool> NewCursorClaim() {
  return std::make_shared<bool>(true);
}

namespace {

// Moves an open cursor on to the procedure's next result set and gives that
// one, or nothing when the procedure has no further result set. The result
// set before loses its claim on the cursor: it reads none of the next
// result's rows and leaves the cursor open when it closes.
Ref<IZResultSet> NextResultSet(IZStatement* Statement, IZASAConnection* Connection, const RawByteString& CursorName,
                               std::int16_t StmtNum, const UnicodeString& SQL, const RawByteString& RawSQL,
                               bool CachedBlob, std::shared_ptr<bool>& Claim) {
  IZASAPlainDriver* PD = Connection->GetPlainDriver().get();
  TZASASQLCA* Handle = Connection->GetDBHandle();
  PD->db_resume(Handle, CursorName.c_str());
  CheckASAError(PD, Handle, lcExecute, Connection->GetConSettings(), RawSQL);
  // Returning here leaves the claim untouched, so the last result set stays usable when the
  // procedure has nothing more to give.
  if (Handle->sqlCode == SQLE_PROCEDURE_COMPLETE) return nullptr;
  if (Claim) *Claim = false;
  // A fresh flag is needed: setting the old one back to true would also revive the result set that
  // has just lost the cursor.
  Claim = NewCursorClaim();
  // The next result can have other columns, so it gets its own descriptor, while the earlier
  // result set keeps the one it was built on.
  Ref<IZASASQLDA> SqlData =
      MakeRef<TZASASQLDA>(Connection->GetPlainDriver(), Handle, CursorName, Connection->GetConSettings(), 20);
  DescribeCursor(Connection, SqlData.get(), CursorName, RawSQL);
  Ref<IZResultSet> Native = TZASANativeResultSet::Create(Ref<IZStatement>(Statement), SQL, StmtNum, CursorName,
                                                         SqlData, CachedBlob, Claim);
  return GetCachedResultSet(SQL, Statement, Native);
}

}  // namespace

// ---------------------------------------------------------------------------
// TZASAPreparedStatement
// ---------------------------------------------------------------------------

TZASAPreparedStatement::TZASAPreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL,
                                               TStrings* Info)
    : TZAbstractPreparedStatement(Connection, SQL, Info),
      FASAConnection(Supports<IZASAConnection>(Connection)),
      FPlainDriver(FASAConnection->GetPlainDriver()) {
  FFetchSize = 20;
  FResultSetType = rtScrollSensitive;
  FCursorName = ASACursorName(Handle(), FStatementId);
}

TZASAPreparedStatement::TZASAPreparedStatement(const Ref<IZConnection>& Connection, TStrings* Info)
    : TZASAPreparedStatement(Connection, UnicodeString(), Info) {}

TZASAPreparedStatement::~TZASAPreparedStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
  // This gives up the statement's own reference; a result set that still holds the descriptor
  // keeps it alive.
  FSQLData.reset();
  FParamSQLData.reset();
}

// Reads the outcome of the last library call from the handle, so it belongs directly after the
// call it reports on. Suppressed is an error code the caller is prepared to accept.
void TZASAPreparedStatement::Check(const RawByteString& LogMessage, std::int32_t Suppressed) {
  CheckASAError(FPlainDriver.get(), Handle(), lcExecute, FConSettings, LogMessage, Suppressed);
}

// Zero means that no statement is held, so a second call does nothing.
void TZASAPreparedStatement::DropStatement() {
  if (FStmtNum == 0 || Handle() == nullptr) return;
  FPlainDriver->db_dropstmt(Handle(), nullptr, nullptr, &FStmtNum);
  FStmtNum = 0;
}

void TZASAPreparedStatement::Prepare() {
  if (IsPrepared()) return;
  DropStatement();
  // The options are fixed here, so a change of concurrency or type on a prepared statement takes
  // effect at the next prepare.
  FCursorOptions = ASACursorOptions(FResultSetConcurrency, FResultSetType);
  FParamSQLData = MakeRef<TZASASQLDA>(FPlainDriver, Handle(), FCursorName, FConSettings, 20);
  FPlainDriver->db_prepare_describe(Handle(), nullptr, &FStmtNum, FaSQL.c_str(), FParamSQLData->GetData(),
                                    SQLDA_DESCRIBE_PREPARE, 0);
  Check(FaSQL);
  // In this position the prepare reports zero for a statement that may return several result sets.
  // The flag sends ExecutePrepared straight to the query path and lets GetMoreResults resume the
  // cursor.
  FMoreResults = Handle()->sqlErrd[2] == 0;
  TZAbstractPreparedStatement::Prepare();
}

// sqld is the number of parameters found and sqln the number of variables allocated. With 25
// parameters and room for 20, the descriptor is enlarged to 25 and described again; with 12, the
// first description stands.
void TZASAPreparedStatement::PrepareInParameters() {
  PASASQLDA Da = FParamSQLData->GetData();
  if (Da->sqld <= Da->sqln) return;
  FParamSQLData->AllocateSQLDA(Da->sqld);
  FPlainDriver->db_describe(Handle(), nullptr, &FStmtNum, FParamSQLData->GetData(), SQLDA_DESCRIBE_INPUT);
  Check(FaSQL);
}

// The values are written into FParamSQLData, which the following open or execute passes to the
// library. Prepare must have created that descriptor first.
void TZASAPreparedStatement::BindInParameters() {
  PrepareParameters(FClientVariantManger.get(), FInParamValues, FInParamTypes, FInParamCount, FParamSQLData.get(),
                    FConSettings);
  TZAbstractPreparedStatement::BindInParameters();
}

void TZASAPreparedStatement::UnPrepareInParameters() {
  FParamSQLData.reset();
}

Ref<IZResultSet> TZASAPreparedStatement::OpenResultSet() {
  // The caller has just called db_open, and this check reports its failure before the cursor is
  // marked open.
  Check(FaSQL);
  // Set before the describe, so that if describing raises, a later execute or close still knows
  // there is a cursor to close.
  FCursorOpen = true;
  FSQLData = MakeRef<TZASASQLDA>(FPlainDriver, Handle(), FCursorName, FConSettings, 20);
  DescribeCursor(FASAConnection.get(), FSQLData.get(), FCursorName, FaSQL);
  FCursorClaim = NewCursorClaim();
  Ref<IZResultSet> Native = TZASANativeResultSet::Create(Ref<IZStatement>(this), FWSQL, FStmtNum, FCursorName,
                                                         FSQLData, FCachedLob, FCursorClaim);
  Ref<IZResultSet> Result = GetCachedResultSet(FWSQL, this, Native);
  FOpenResultSet = Result.get();
  return Result;
}

Ref<IZResultSet> TZASAPreparedStatement::ExecuteQueryPrepared() {
  Prepare();
  CloseOpenResultSet();
  // The open below reuses the cursor name, so a cursor still marked open has to go first. A result
  // set that lost its claim, for one, does not close it.
  if (FCursorOpen) {
    FPlainDriver->db_close(Handle(), FCursorName.c_str());
    FCursorOpen = false;
  }
  BindInParameters();
  FPlainDriver->db_open(Handle(), FCursorName.c_str(), nullptr, &FStmtNum, FParamSQLData->GetData(),
                        static_cast<std::int16_t>(FFetchSize), 0, FCursorOptions);
  Ref<IZResultSet> Result = OpenResultSet();
  TZAbstractPreparedStatement::ExecuteQueryPrepared();
  return Result;
}

int TZASAPreparedStatement::ExecuteUpdatePrepared() {
  Prepare();
  CloseOpenResultSet();
  BindInParameters();
  FPlainDriver->db_execute_into(Handle(), nullptr, nullptr, &FStmtNum, FParamSQLData->GetData(), nullptr);
  // Having more rows than a direct execute can return is accepted here, as no output descriptor is
  // supplied and the rows are not wanted.
  Check(FaSQL, SQLE_TOO_MANY_RECORDS);
  // After an execute this element holds the number of affected rows, unlike after the prepare,
  // where it feeds FMoreResults.
  FLastUpdateCount = Handle()->sqlErrd[2];
  TZAbstractPreparedStatement::ExecuteUpdatePrepared();
  return FLastUpdateCount;
}

// Returns true when a result set is available. A statement flagged for several results goes to the
// query path; otherwise a cursor open is tried, and its outcome decides between a result set and
// an update.
bool TZASAPreparedStatement::ExecutePrepared() {
  Prepare();
  if (FMoreResults) {
    SetLastResultSet(ExecuteQueryPrepared());
    return true;
  }
  CloseOpenResultSet();
  if (FCursorOpen) {
    FPlainDriver->db_close(Handle(), FCursorName.c_str());
    FCursorOpen = false;
  }
  BindInParameters();
  FPlainDriver->db_open(Handle(), FCursorName.c_str(), nullptr, &FStmtNum, FParamSQLData->GetData(),
                        static_cast<std::int16_t>(FFetchSize), 0, CUR_READONLY);
  // Tested before any Check, which would raise it as an error. This code means that the statement
  // cannot feed a cursor, so it is executed as an update; other errors are raised by the check in
  // OpenResultSet.
  if (Handle()->sqlCode == SQLE_OPEN_CURSOR_ERROR) {
    ExecuteUpdatePrepared();
    return false;
  }
  SetLastResultSet(OpenResultSet());
  TZAbstractPreparedStatement::ExecutePrepared();
  return true;
}

bool TZASAPreparedStatement::GetMoreResults() {
  if (!FMoreResults || !FCursorOpen) return false;
  Ref<IZResultSet> Next =
      NextResultSet(this, FASAConnection.get(), FCursorName, FStmtNum, FWSQL, FaSQL, FCachedLob, FCursorClaim);
  // The cursor stays marked open after the last result, and the next execution, Unprepare or
  // AfterClose closes it.
  if (!Next) return false;
  FOpenResultSet = Next.get();
  SetLastResultSet(Next);
  return true;
}

void TZASAPreparedStatement::Cancel() {
  FPlainDriver->db_cancel_request(Handle());
  Check(FaSQL);
}

// The order matters: the result set and cursor depend on the prepared statement, so it is dropped
// last.
void TZASAPreparedStatement::Unprepare() {
  CloseOpenResultSet();
  if (FCursorOpen && Handle()) {
    FPlainDriver->db_close(Handle(), FCursorName.c_str());
    FCursorOpen = false;
  }
  FSQLData.reset();
  TZAbstractPreparedStatement::Unprepare();
  DropStatement();
}

void TZASAPreparedStatement::AfterClose() {
  if (FCursorOpen && Handle()) FPlainDriver->db_close(Handle(), FCursorName.c_str());
  FCursorOpen = false;
  DropStatement();
  FParamSQLData.reset();
}

// ---------------------------------------------------------------------------
// TZASACallableStatement
// ---------------------------------------------------------------------------

TZASACallableStatement::TZASACallableStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL,
                                               TStrings* Info)
    : TZAbstractCallableStatement(Connection, SQL, Info),
      FASAConnection(Supports<IZASAConnection>(Connection)),
      FPlainDriver(FASAConnection->GetPlainDriver()) {
  FFetchSize = 20;
  FResultSetConcurrency = rcUpdatable;
  FResultSetType = rtScrollSensitive;
  // The option is looked up under exactly this spelling, and blobs are cached when it is not set.
  FCachedBlob = StrToBoolEx(DefineStatementParameter(this, u"cashedblob", u"true"));
  FCursorName = ASACursorName(Handle(), FStatementId);
  // Both descriptors exist from construction because PrepareCall hands them to ASAPrepare, and
  // closing keeps them so that the call can be prepared again.
  FParamSQLData = MakeRef<TZASASQLDA>(FPlainDriver, Handle(), FCursorName, FConSettings, 20);
  FSQLData = MakeRef<TZASASQLDA>(FPlainDriver, Handle(), FCursorName, FConSettings, 20);
}

TZASACallableStatement::~TZASACallableStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
  FSQLData.reset();
  FParamSQLData.reset();
}

void TZASACallableStatement::Check(const RawByteString& LogMessage) {
  CheckASAError(FPlainDriver.get(), Handle(), lcExecute, FConSettings, LogMessage);
}

// Builds the call with one mark per input parameter: "p" with three parameters becomes "call
// p(?,?,?)", and with none "call p". The name is encoded in the client code page, or in UTF-8 when
// none is set.
RawByteString TZASACallableStatement::GetProcedureSQL() {
  const std::uint16_t CP = FConSettings->ClientCodePage ? FConSettings->ClientCodePage->CP : zCP_UTF8;
  RawByteString Result = "call " + ZUnicodeToRaw(FSQL, CP);
  if (FInParamCount > 0) {
    Result += "(";
    for (int i = 0; i < FInParamCount; ++i) Result += i ? ",?" : "?";
    Result += ")";
  }
  return Result;
}

void TZASACallableStatement::PrepareCall() {
  // Trimming comes first because the parameter count decides how many marks the call text gets.
  TrimInParameters();
  const RawByteString Call = GetProcedureSQL();
  // The built text serves as the key: the same name and parameter count reuse the prepared call,
  // while a different count prepares it anew, after closing the cursor of the old one.
  if (!FCallPrepared || FaSQL != Call) {
    if (FCursorOpen) {
      FPlainDriver->db_close(Handle(), FCursorName.c_str());
      FCursorOpen = false;
    }
    SetASQL(Call);
    ASAPrepare(FASAConnection.get(), FSQLData.get(), FParamSQLData.get(), FaSQL, FStmtNum, FCallPrepared,
               FMoreResults);
  }
}

// The SQL argument is ignored, here and in the two methods below, since the text is built from
// FSQL and the parameters.
Ref<IZResultSet> TZASACallableStatement::ExecuteQuery(const RawByteString&) {
  PrepareCall();
  return ExecuteQueryPrepared();
}

int TZASACallableStatement::ExecuteUpdate(const RawByteString&) {
  PrepareCall();
  return ExecuteUpdatePrepared();
}

bool TZASACallableStatement::Execute(const RawByteString&) {
  PrepareCall();
  return ExecutePrepared();
}

Ref<IZResultSet> TZASACallableStatement::ExecuteQueryPrepared() {
  // ExecuteQuery prepares and then calls back here, so PrepareCall must leave FCallPrepared set or
  // the two would call each other without end.
  if (!FCallPrepared) return ExecuteQuery(FaSQL);
  ClearResultSets();
  if (FCursorOpen) {
    FPlainDriver->db_close(Handle(), FCursorName.c_str());
    FCursorOpen = false;
  }
  PrepareParameters(FClientVariantManger.get(), FInParamValues, FInParamTypes, FInParamCount,
                    FParamSQLData.get(), FConSettings);
  FPlainDriver->db_open(Handle(), FCursorName.c_str(), nullptr, &FStmtNum, FParamSQLData->GetData(),
                        static_cast<std::int16_t>(FFetchSize), 0,
                        ASACursorOptions(FResultSetConcurrency, FResultSetType));
  Check(FaSQL);
  FCursorOpen = true;
  // The cursor is open from here on, so a failure while describing or building the result set
  // closes the statement before the error goes on.
  try {
    FClosed = false;
    // Without further results, the descriptor is used as the prepare left it.
    if (FMoreResults) DescribeCursor(FASAConnection.get(), FSQLData.get(), FCursorName, FaSQL);
    FLastUpdateCount = -1;
    FCursorClaim = NewCursorClaim();
    Ref<IZResultSet> Native = TZASANativeResultSet::Create(Ref<IZStatement>(this), FSQL, FStmtNum, FCursorName,
                                                           FSQLData, FCachedBlob, FCursorClaim);
    Ref<IZResultSet> Result = GetCachedResultSet(FSQL, this, Native);
    FOpenResultSet = Result.get();
    return Result;
  } catch (...) {
    Close();
    throw;
  }
}

int TZASACallableStatement::ExecuteUpdatePrepared() {
  if (!FCallPrepared) return ExecuteUpdate(FaSQL);
  PrepareParameters(FClientVariantManger.get(), FInParamValues, FInParamTypes, FInParamCount,
                    FParamSQLData.get(), FConSettings);
  // Output values land directly in FSQLData, with no cursor opened.
  FPlainDriver->db_execute_into(Handle(), nullptr, nullptr, &FStmtNum, FParamSQLData->GetData(),
                                FSQLData->GetData());
  Check(FaSQL);
  FLastUpdateCount = Handle()->sqlErrd[2];
  // The filled descriptor is read as a one-row result set, so out-parameters go through the same
  // getters as columns. The values are copied to FOutParamValues before that result set is closed.
  if (FSQLData->GetFieldCount() > 0) {
    Ref<IZResultSet> Params =
        TZASAParamererResultSet::Create(Ref<IZStatement>(this), FSQL, FStmtNum, FCursorName, FSQLData, FCachedBlob);
    AssignOutParamValuesFromResultSet(Params.get(), FOutParamValues, FOutParamCount, FDBParamTypes);
    Params->Close();
  }
  return FLastUpdateCount;
}

bool TZASACallableStatement::ExecutePrepared() {
  if (!FCallPrepared) return Execute(FaSQL);
  const PASASQLDA Out = FSQLData->GetData();
  // Runs as an update when no result sets are expected and there is either no output variable or a
  // first one marked NULL by a negative indicator. With sqld 0 the first test decides and
  // sqlVar[0] is not read; with sqld 2 and an indicator of 0 the call runs as a query.
  if (!FMoreResults && (Out->sqld <= 0 || (Out->sqlVar[0].sqlInd && *Out->sqlVar[0].sqlInd < 0))) {
    ExecuteUpdatePrepared();
    return false;
  }
  SetLastResultSet(ExecuteQueryPrepared());
  return true;
}

bool TZASACallableStatement::GetMoreResults() {
  if (!FMoreResults || !FCursorOpen) return false;
  Ref<IZResultSet> Next =
      NextResultSet(this, FASAConnection.get(), FCursorName, FStmtNum, FSQL, FaSQL, FCachedBlob, FCursorClaim);
  if (!Next) return false;
  FOpenResultSet = Next.get();
  SetLastResultSet(Next);
  return true;
}

void TZASACallableStatement::Cancel() {
  FPlainDriver->db_cancel_request(Handle());
  Check(FaSQL);
}

void TZASACallableStatement::BeforeClose() {
  if (FCursorOpen && Handle()) FPlainDriver->db_close(Handle(), FCursorName.c_str());
  FCursorOpen = false;
  if (FStmtNum != 0 && Handle()) {
    FPlainDriver->db_dropstmt(Handle(), nullptr, nullptr, &FStmtNum);
    FStmtNum = 0;
  }
  // Makes the next execution prepare again, as the statement number is no longer valid even if the
  // call text is the same.
  FCallPrepared = false;
  TZAbstractCallableStatement::BeforeClose();
}

}  // namespace tmx
