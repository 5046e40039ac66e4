/*
 * Runs SQL over the text protocol: parameters become literals in the SQL, the whole text is sent,
 * and the answer is turned into either a result set or a row count. SendQuery starts each
 * execution, and the client's field count then decides which of the two it is. One text may hold
 * several statements, so results can stay pending on the connection: GetMoreResults steps through
 * them, while ExecuteUpdatePrepared and the next Prepare read them out. FOpenResultSet and
 * FResultsCount record what was handed out, which decides whether CreateResultSet may give the
 * same set again.
 */
#include "drivers/mysql/ZDbcMySqlStatement.h"

#include "drivers/mysql/ZDbcMySqlResultSet.h"
#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

TZMySQLEmulatedPreparedStatement::TZMySQLEmulatedPreparedStatement(const Ref<IZMySQLConnection>& Connection,
                                                                   const UnicodeString& SQL, TStrings* Info)
    : TZEmulatedPreparedStatement_A(Connection, SQL, Info),
      fMySQLConnection(Connection),
      FPlainDriver(Connection->GetPlainDriver()) {
  FUseResult = StrToBoolEx(DefineStatementParameter(this, u"useresult", u"false"));
  FUseDefaults = StrToBoolEx(DefineStatementParameter(this, u"defaults", u"true"));
  // Kept rows can be revisited, so the statement is scrollable from the start; a streamed one has
  // to be asked for it.
  if (!FUseResult) SetResultSetType(rtScrollInsensitive);
}

TZMySQLEmulatedPreparedStatement::~TZMySQLEmulatedPreparedStatement() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

RawByteString TZMySQLEmulatedPreparedStatement::GetParamAsString(int ParamIndex) {
  if (ParamIndex >= FInParamCount) throw EZSQLException("Input parameter count is less then expected");
  return MySQLPrepareAnsiSQLParam(fMySQLConnection.get(), FInParamValues[ParamIndex],
                                  FInParamDefaultValues[ParamIndex], FClientVariantManger.get(),
                                  FInParamTypes[ParamIndex], FUseDefaults, FConSettings);
}

int TZMySQLEmulatedPreparedStatement::FlushPendingResults() {
  MYSQL* H = Handle();
  if (H == nullptr) return 0;
  int Count = 0;
  int Status;
  // The status is 0 for another result, -1 when none is left and positive for an error.
  while ((Status = FPlainDriver->RetrieveNextRowset(H)) == 0) {
    ++Count;
    // Each result must be taken off the connection before the next can be asked for. A statement
    // without rows gives none, yet is counted.
    if (MYSQL_RES* Res = FPlainDriver->StoreResult(H)) FPlainDriver->FreeResult(Res);
  }
  if (Status > 0) CheckMySQLError(FPlainDriver.get(), H, lcExecute, FaSQL, FConSettings);
  return Count;
}

// Also runs before every send: the client refuses a new command while results are pending. What is
// flushed raises FResultsCount, so a text that left a second result behind does not reuse its set.
void TZMySQLEmulatedPreparedStatement::Prepare() {
  TZEmulatedPreparedStatement_A::Prepare();
  FResultsCount += FlushPendingResults();
}

// With the count back at 0, the next execution creates a new result set.
void TZMySQLEmulatedPreparedStatement::Unprepare() {
  FResultsCount = 0;
  if (FPrepared) {
    TZEmulatedPreparedStatement_A::Unprepare();
    FlushPendingResults();
  }
}

void TZMySQLEmulatedPreparedStatement::SendQuery() {
  Prepare();
  const RawByteString SQL = ComposeRawSQLQuery();
  MYSQL* H = Handle();
  if (FPlainDriver->ExecRealQuery(H, SQL.data(), static_cast<unsigned long>(SQL.size())) == 0) return;
  // This returns quietly when the client has no error code or text, hence the throw after it.
  CheckMySQLError(FPlainDriver.get(), H, lcExecute, SQL, FConSettings);
  // The client said the query failed but gave no error: still a failure.
  throw EZSQLException(u"SQL Error: " + ZRawToUnicode(SUnknownError, zCP_us_ascii));
}

Ref<IZResultSet> TZMySQLEmulatedPreparedStatement::CreateResultSet(const UnicodeString& SQL) {
  // Running the statement again gives the caller's open set back, provided it was the single
  // result so far and not one delivered through FLastResultSet.
  if (FResultsCount == 1 && FOpenResultSet != nullptr && FOpenResultSet != FLastResultSet.get()) {
    Ref<IZResultSet> Reused(FOpenResultSet);
    if (FUseResult &&
        (GetResultSetConcurrency() == rcUpdatable || GetResultSetType() == rtScrollInsensitive)) {
      Reused->Last();
      Reused->BeforeFirst();
    }
    return Reused;
  }
  const Ref<IZStatement> Self(static_cast<IZStatement*>(this));
  Ref<IZResultSet> Native;
  if (FUseResult)
    // Streamed: a few blocks of rows ahead of the program at most (a row
    // cache over it takes every row itself).
    Native = MakeRef<TZMySQL_ReadAhead_ResultSet>(FPlainDriver, Self, SQL, Handle(), false,
                                                  TZRowReader::StreamedBlocksAhead);
  else
    // Every row is taken, and read while the rest arrive; the row cache of
    // an updatable result reads the rows it keeps from there.
    Native = MakeRef<TZMySQL_ReadAhead_ResultSet>(
        FPlainDriver, Self, SQL, Handle(),
        GetResultSetType() != rtForwardOnly || GetResultSetConcurrency() == rcUpdatable);
  Ref<IZResultSet> Result = Native;
  // A streamed set only moves forward, so scrolling needs the cache to hold its rows. A kept one
  // scrolls by itself and is wrapped for updates alone.
  if (GetResultSetConcurrency() == rcUpdatable || (GetResultSetType() == rtScrollInsensitive && FUseResult)) {
    Ref<IZCachedResolver> Resolver;
    if (GetResultSetConcurrency() == rcUpdatable)
      Resolver = CreateMySQLCachedResolver(FPlainDriver.get(), Handle(), Self, Native->GetMetaData(), false);
    auto* NativeSet = dynamic_cast<TZAbstractResultSet*>(Native.get());
    Ref<TZCachedResultSet> Cached =
        MakeRef<TZCachedResultSet>(NativeSet->ColumnsInfo(), Native, SQL, Resolver, FConSettings);
    // A stored result keeps every row: the cache copies only those edited.
    if (!FUseResult) Cached->ReadUnmodifiedRowsFromSource();
    if (FUseResult) {
      // Going to the last row takes every streamed row off the connection, which the metadata
      // loading below may need for catalog queries.
      Cached->Last();
      Cached->BeforeFirst();
    }
    Cached->SetConcurrency(GetResultSetConcurrency());
    // Loads the column details now, while no result is pending.
    Cached->GetMetaData()->IsWritable(1);
    Result = Cached;
  }
  ++FResultsCount;
  return Result;
}

Ref<IZResultSet> TZMySQLEmulatedPreparedStatement::ExecuteQueryPrepared() {
  PrepareOpenResultSetForReUse();
  SendQuery();
  Ref<IZResultSet> Result;
  if (FPlainDriver->field_count(Handle()) > 0) {
    // A text such as "INSERT ...; SELECT ..." has no columns in its first result. The branch after
    // this one then looks one result further, and raises if that has no columns either.
    Result = CreateResultSet(FWSQL);
  } else if (GetMoreResults()) {
    Result = FLastResultSet;
  } else {
    throw EZSQLException("Can not open a Resultset");
  }
  FOpenResultSet = Result.get();
  TZEmulatedPreparedStatement_A::ExecuteQueryPrepared();
  return Result;
}

int TZMySQLEmulatedPreparedStatement::ExecuteUpdatePrepared() {
  SendQuery();
  MYSQL* H = Handle();
  int Count;
  if (FPlainDriver->field_count(H) > 0) {
    if (MYSQL_RES* Res = FPlainDriver->StoreResult(H)) {
      Count = static_cast<int>(FPlainDriver->GetRowCount(Res));
      FPlainDriver->FreeResult(Res);
    } else {
      Count = static_cast<int>(FPlainDriver->GetAffectedRows(H));
    }
  } else {
    Count = static_cast<int>(FPlainDriver->GetAffectedRows(H));
  }
  // Has to come before the flush, because the client's info text speaks of the latest statement
  // only.
  FLastRowsFound = RowsFoundByUpdate(FPlainDriver.get(), H, Count);
  // Every statement of the text runs; a later one's error is raised.
  FlushPendingResults();
  FLastUpdateCount = Count;
  TZEmulatedPreparedStatement_A::ExecutePrepared();
  return Count;
}

// For an UPDATE that matched 3 rows and changed 1, this answers 3 where ExecuteUpdatePrepared
// answers 1.
int TZMySQLEmulatedPreparedStatement::ExecuteCountingFoundRows() {
  ExecuteUpdatePrepared();
  return FLastRowsFound;
}

// Handles the first result only and leaves later ones pending for GetMoreResults.
bool TZMySQLEmulatedPreparedStatement::ExecutePrepared() {
  SendQuery();
  bool Result = false;
  if (FPlainDriver->field_count(Handle()) > 0) {
    Ref<IZResultSet> RS = CreateResultSet(FWSQL);
    SetLastResultSet(RS);
    FOpenResultSet = RS.get();
    Result = true;
  } else {
    FLastUpdateCount = static_cast<int>(FPlainDriver->GetAffectedRows(Handle()));
  }
  TZEmulatedPreparedStatement_A::ExecutePrepared();
  return Result;
}

// False does not by itself mean the end: a statement without rows gives false with its count in
// FLastUpdateCount, while after the last result that count stays -1. The open set is closed first,
// as its rows must be off the connection before the client can move on.
bool TZMySQLEmulatedPreparedStatement::GetMoreResults() {
  if (IZResultSet* Open = FOpenResultSet) {
    FOpenResultSet = nullptr;
    Open->Close();
  }
  if (FPlainDriver->GetClientVersion() < 40100) return false;
  MYSQL* H = Handle();
  const int Status = FPlainDriver->RetrieveNextRowset(H);
  if (Status > 0) CheckMySQLError(FPlainDriver.get(), H, lcExecute, FaSQL, FConSettings);
  FResultsCount = 0;
  SetLastResultSet(nullptr);
  FLastUpdateCount = -1;
  if (Status == -1) return false;
  if (FPlainDriver->field_count(H) > 0) {
    SetLastResultSet(CreateResultSet(FWSQL));
    return true;
  }
  FLastUpdateCount = static_cast<int>(FPlainDriver->GetAffectedRows(H));
  return false;
}

// A count of -1 means none is known yet. The client is then asked, but only if its current result
// has no columns, and the answer is kept for later calls.
int TZMySQLEmulatedPreparedStatement::GetUpdateCount() {
  int Result = TZEmulatedPreparedStatement_A::GetUpdateCount();
  if (Result == -1 && Handle() != nullptr && FPlainDriver->field_count(Handle()) == 0) {
    Result = static_cast<int>(FPlainDriver->GetAffectedRows(Handle()));
    FLastUpdateCount = Result;
  }
  return Result;
}

TZMySQLStatement::TZMySQLStatement(const Ref<IZMySQLConnection>& Connection, TStrings* Info)
    : TZMySQLEmulatedPreparedStatement(Connection, UnicodeString(), Info) {}

}  // namespace tmx
