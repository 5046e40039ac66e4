/*
 * Runs a stored routine as plain SQL text and keeps whatever it returns. For a procedure,
 * ExecuteQueryPrepared and ExecuteUpdatePrepared bind the inputs, send the CALL and then, if there
 * are output parameters, query the variables; a function needs one SELECT with its inputs written
 * in as literals. The steps communicate through session variables, so they must run in that order
 * on one connection. Apart from the SET, each text goes through Send, after which the pending
 * results are either stored in FResultSets or drained. FActiveResultset is the position in that
 * list which the stepping methods move.
 */
#include "drivers/mysql/ZDbcMySqlCallableStatement.h"

#include <utility>
#include <vector>

#include "drivers/mysql/ZDbcMySqlResultSet.h"
#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

TZMySQLCallableStatement::TZMySQLCallableStatement(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                                   const Ref<IZConnection>& Connection,
                                                   const UnicodeString& SQL, TStrings* Info, MYSQL* Handle)
    : TZAbstractCallableStatement(Connection, SQL, Info) {
  fMySQL = Handle;
  FPlainDriver = PlainDriver;
  SetResultSetType(rtScrollInsensitive);
  // Both options are read once, here. FUseResult helps CreateResultSet decide whether to cache,
  // and FUseDefaults is handed on when a parameter value is turned into SQL text.
  FUseResult = StrToBoolEx(DefineStatementParameter(this, u"useresult", u"false"));
  FUseDefaults = StrToBoolEx(DefineStatementParameter(this, u"defaults", u"true"));
}

TZMySQLCallableStatement::~TZMySQLCallableStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

// Asks the connection for its handle on each call and stores it in fMySQL. The handle given to the
// constructor is the answer only while FConnection does not offer IZMySQLConnection.
MYSQL* TZMySQLCallableStatement::Handle() {
  // The statement may be made before its connection opens (or reopens).
  if (Ref<IZMySQLConnection> Connection = Supports<IZMySQLConnection>(FConnection))
    fMySQL = Connection->GetConnectionHandle();
  return fMySQL;
}

// ---------------------------------------------------------------------------
// Parameter names and the texts of a call
// ---------------------------------------------------------------------------

RawByteString TZMySQLCallableStatement::CastTypeOf(const UnicodeString& TypeName, int ColumnSize) {
  // The tests look for parts of the name, so their order matters: "datetime" contains both "date"
  // and "time", and "timestamp" contains "time", so the longer names come first. VARCHAR with size
  // 20 gives CHAR(20). A type that matches nothing, such as DOUBLE, gives an empty text, which
  // GetOutParamSQL takes as "no cast".
  const std::string Name = AnsiLowerCase(ToUTF8(TypeName));
  const auto Has = [&Name](const char* Part) { return Name.find(Part) != std::string::npos; };
  if (Has("char") || Has("set")) return "CHAR(" + IntToRaw(ColumnSize) + ")";
  if (Has("datetime") || Has("timestamp")) return "DATETIME";
  if (Has("date")) return "DATE";
  if (Has("time")) return "TIME";
  if (Has("int") || Has("year")) return "SIGNED";
  if (Has("binary")) return "BINARY(" + IntToRaw(ColumnSize) + ")";
  return RawByteString();
}

void TZMySQLCallableStatement::RegisterParamTypeAndName(int ParameterIndex,
                                                        const UnicodeString& ParamTypeName,
                                                        const UnicodeString& ParamName, int ColumnSize, int) {
  if (ParameterIndex < 0) throw EZSQLException(FormatSQLMessage(SListIndexError, ParameterIndex));
  // The name lists grow with the highest position registered.
  const auto Needed = static_cast<std::size_t>(ParameterIndex) + 1;
  // Both lists are resized together, so an index valid in one is valid in the other. Positions
  // skipped over hold empty texts, which ParamName and GetOutParamSQL handle.
  if (FParamNames.size() < Needed) {
    FParamNames.resize(Needed);
    FParamTypeNames.resize(Needed);
  }
  FParamNames[ParameterIndex] = ZUnicodeToRaw(ParamName, FConSettings->ClientCodePage->CP);
  FParamTypeNames[ParameterIndex] = CastTypeOf(ParamTypeName, ColumnSize);
}

RawByteString TZMySQLCallableStatement::RoutineName() {
  return ZUnicodeToRaw(FSQL, FConSettings->ClientCodePage->CP);
}

// SET, CALL and the output SELECT all take the variable name from here, which is what makes them
// refer to the same variable. Without a registered name, position 0 becomes p1.
RawByteString TZMySQLCallableStatement::ParamName(int i) {
  if (i < static_cast<int>(FParamNames.size()) && !FParamNames[i].empty()) return FParamNames[i];
  // A position registered without a name still gets a variable of its own.
  return "p" + IntToRaw(i + 1);
}

// A position past the end of the registered types counts as unknown rather than as an error.
TZProcedureColumnType TZMySQLCallableStatement::ParamKind(int i) const {
  return i < static_cast<int>(FDBParamTypes.size()) ? FDBParamTypes[i] : pctUnknown;
}

// Gives the value of one input as SQL text, ready to be put into a statement. The index must lie
// below FInParamCount; the value, default and type lists are read at the same position.
RawByteString TZMySQLCallableStatement::PrepareAnsiSQLParam(int ParamIndex) {
  if (ParamIndex >= FInParamCount) throw EZSQLException(SInvalidInputParameterCount);
  Ref<IZMySQLConnection> Connection = Supports<IZMySQLConnection>(FConnection);
  return MySQLPrepareAnsiSQLParam(Connection.get(), FInParamValues[ParamIndex],
                                  FInParamDefaultValues[ParamIndex], FClientVariantManger.get(),
                                  FInParamTypes[ParamIndex], FUseDefaults, FConSettings);
}

RawByteString TZMySQLCallableStatement::GetCallSQL() {
  // With output parameters the argument list runs to FOutParamCount, otherwise to the number of
  // inputs. For a routine named calc with input a and output b the text is CALL calc(@a, @b).
  const int Count = HasOutParameter() ? FOutParamCount : FInParamCount;
  RawByteString Result = "CALL " + RoutineName() + "(";
  for (int i = 0; i < Count; ++i) {
    if (i > 0) Result += ", ";
    const TZProcedureColumnType Kind = ParamKind(i);
    if (Kind == pctIn || Kind == pctInOut || Kind == pctOut || Kind == pctReturn)
      Result += "@" + ParamName(i);
  }
  return Result + ")";
}

RawByteString TZMySQLCallableStatement::GetOutParamSQL() {
  RawByteString List;
  // The registered types may reach further than FOutParamCount, so the larger number bounds the
  // loop; the first position of unknown kind then ends it.
  const int Count = std::max<int>(static_cast<int>(FDBParamTypes.size()), FOutParamCount);
  for (int i = 0; i < Count; ++i) {
    const TZProcedureColumnType Kind = ParamKind(i);
    if (Kind == pctUnknown) break;
    if (Kind != pctInOut && Kind != pctOut && Kind != pctReturn) continue;
    if (!List.empty()) List += ",";
    const RawByteString Name = ParamName(i);
    const RawByteString Cast =
        i < static_cast<int>(FParamTypeNames.size()) ? FParamTypeNames[i] : RawByteString();
    // Each variable is aliased to its own name, so the columns of the row carry the parameter
    // names. An output b registered as INTEGER is read as CAST(@b AS SIGNED) AS b.
    if (Cast.empty())
      List += " @" + Name + " AS " + Name;
    else
      List += " CAST(@" + Name + " AS " + Cast + ") AS " + Name;
  }
  return "SELECT " + List;
}

// A function needs no session variables: its inputs stand in the text as literals, and the value
// comes back as the single column ReturnValue.
RawByteString TZMySQLCallableStatement::GetSelectFunctionSQL() {
  RawByteString Args;
  for (int i = 0; i < FInParamCount; ++i) {
    if (i > 0) Args += ", ";
    Args += PrepareAnsiSQLParam(i);
  }
  return "SELECT " + RoutineName() + "(" + Args + ")" + " AS ReturnValue";
}

// Assigns all inputs in one statement: a = 5 and b = 7 give SET @a = 5, @b = 7. Pure output
// positions are left out, and with nothing to assign no statement is sent. It bypasses Send, so
// the SET does not become the statement's own text.
void TZMySQLCallableStatement::BindInParameters() {
  RawByteString SQL;
  for (int i = 0; i < FInParamCount; ++i) {
    const TZProcedureColumnType Kind = ParamKind(i);
    if (Kind != pctIn && Kind != pctInOut) continue;
    SQL += (SQL.empty() ? "SET @" : ", @") + ParamName(i) + " = " + PrepareAnsiSQLParam(i);
  }
  if (SQL.empty()) return;
  if (FPlainDriver->ExecRealQuery(Handle(), SQL.data(), static_cast<unsigned long>(SQL.size())) != 0) {
    CheckMySQLError(FPlainDriver.get(), Handle(), lcExecute, SQL, FConSettings);
    throw EZSQLException(SUnknownError);
  }
  IZDriverManager* Manager = DriverManager();
  if (Manager->HasLoggingListener()) Manager->LogMessage(lcBindPrepStmt, FConSettings->Protocol, SQL);
}

// ---------------------------------------------------------------------------
// Running texts and keeping their results
// ---------------------------------------------------------------------------

void TZMySQLCallableStatement::Send(const RawByteString& SQL) {
  TZAbstractStatement::SetASQL(SQL);
  if (FPlainDriver->ExecRealQuery(Handle(), SQL.data(), static_cast<unsigned long>(SQL.size())) != 0) {
    CheckMySQLError(FPlainDriver.get(), Handle(), lcExecute, SQL, FConSettings);
    // A failure the client gave no error for is a failure all the same.
    throw EZSQLException(SUnknownError);
  }
  LogStatement(lcExecute);
}

Ref<IZResultSet> TZMySQLCallableStatement::CreateResultSet(const UnicodeString& SQL) {
  int RowCount = 0;
  // The constructor reports the row count through the pointer; it is passed on in
  // FLastUpdateCount, which KeepResultSets adds up after each call.
  auto Native =
      MakeRef<TZMySQL_Store_ResultSet>(FPlainDriver, Ref<IZStatement>(this), SQL, Handle(), &RowCount);
  FLastUpdateCount = RowCount;
  Ref<IZResultSet> Result(static_cast<IZResultSet*>(Native.get()));
  // Only a read-only function result may be handed out uncached, and then only if FUseResult is
  // off or the set is forward-only. Everything else is wrapped in a cache.
  if (GetResultSetConcurrency() == rcReadOnly && IsFunction() &&
      (!FUseResult || GetResultSetType() == rtForwardOnly))
    return Result;
  auto Cached = MakeRef<TZCachedResultSet>(Result, SQL, nullptr, FConSettings);
  Cached->SetConcurrency(rcReadOnly);
  // Going to the last row and back makes the cache read all rows now, because the connection must
  // be free for the next result or statement.
  Cached->Last();
  Cached->BeforeFirst();
  return Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
}

// The caller has already checked that the current result has columns, so the first set is created
// without a test. A CALL that yields sets of 3 and 5 rows returns 8 and leaves index 1 active.
int TZMySQLCallableStatement::KeepResultSets() {
  int Count = 0;
  Ref<IZResultSet> Last = CreateResultSet(FWSQL);
  FResultSets->Add(Ref<IInterface>(Last));
  Count += FLastUpdateCount;
  while (FPlainDriver->CheckAnotherRowset(Handle())) {
    // A nonzero answer ends the loop; the check after it raises an error if there was one.
    if (FPlainDriver->RetrieveNextRowset(Handle()) != 0) break;
    // The closing status of a CALL carries no columns and is no result set.
    if (FPlainDriver->field_count(Handle()) == 0) continue;
    Last = CreateResultSet(FWSQL);
    FResultSets->Add(Ref<IInterface>(Last));
    Count += FLastUpdateCount;
  }
  CheckMySQLError(FPlainDriver.get(), Handle(), lcExecute, FaSQL, FConSettings);
  FActiveResultset = FResultSets->GetCount() - 1;
  return Count;
}

void TZMySQLCallableStatement::DrainResults() {
  // MySQL refuses a new command while results of the last one are pending, so each is fetched and
  // freed. The loop also ends on a failure, which the check below tells apart from a normal end.
  while (FPlainDriver->RetrieveNextRowset(Handle()) == 0)
    if (MYSQL_RES* Result = FPlainDriver->StoreResult(Handle())) FPlainDriver->FreeResult(Result);
  CheckMySQLError(FPlainDriver.get(), Handle(), lcExecute, FaSQL, FConSettings);
}

Ref<IZResultSet> TZMySQLCallableStatement::ExecuteQuery(const RawByteString& SQL) {
  Send(SQL);
  if (FPlainDriver->field_count(Handle()) == 0) {
    DrainResults();
    throw EZSQLException(SCanNotOpenResultSet);
  }
  // A function starts with an empty list. For a procedure the list is kept, so that the row of
  // output values is added behind the sets of the CALL.
  if (IsFunction()) ClearResultSets();
  KeepResultSets();
  return GetLastResultSet();
}

int TZMySQLCallableStatement::ExecuteUpdate(const RawByteString& SQL) {
  Send(SQL);
  int Count;
  if (FPlainDriver->field_count(Handle()) == 0) {
    // Must be read before draining, which moves the connection on to later results with counts of
    // their own.
    Count = static_cast<int>(FPlainDriver->GetAffectedRows(Handle()));
    DrainResults();
  } else {
    ClearResultSets();
    Count = KeepResultSets();
  }
  FLastUpdateCount = Count;
  return Count;
}

bool TZMySQLCallableStatement::Execute(const RawByteString& SQL) {
  Send(SQL);
  if (FPlainDriver->field_count(Handle()) == 0) {
    FLastUpdateCount = static_cast<int>(FPlainDriver->GetAffectedRows(Handle()));
    DrainResults();
    return false;
  }
  // Keeps just the first result set, as the last result set and not in FResultSets; the following
  // ones are discarded.
  SetLastResultSet(CreateResultSet(FWSQL));
  DrainResults();
  return true;
}

bool TZMySQLCallableStatement::GetMoreResults() {
  return FResultSets->GetCount() > 0;
}

Ref<IZResultSet> TZMySQLCallableStatement::GetResultSet() {
  // A set stored by Execute takes precedence over the list filled by the other methods.
  if (FLastResultSet) return FLastResultSet;
  const int Count = FResultSets->GetCount();
  return Count > 0 ? Supports<IZResultSet>(FResultSets->Get(Count - 1)) : nullptr;
}

void TZMySQLCallableStatement::AssignOutParams(const Ref<IZResultSet>& ResultSet) {
  if (ResultSet)
    AssignOutParamValuesFromResultSet(ResultSet.get(), FOutParamValues, FOutParamCount, FDBParamTypes);
}

// Returns the function's row, the output values of a procedure or, if it has none, the last set
// the CALL left, which is null when the list is empty.
Ref<IZResultSet> TZMySQLCallableStatement::ExecuteQueryPrepared() {
  Ref<IZResultSet> Result;
  if (IsFunction()) {
    TrimInParameters();
    Result = ExecuteQuery(GetSelectFunctionSQL());
    AssignOutParams(Result);
  } else {
    BindInParameters();
    ExecuteUpdate(GetCallSQL());
    if (!HasOutParameter()) return GetLastResultSet();
    Result = ExecuteQuery(GetOutParamSQL());
    AssignOutParams(Result);
  }
  return Result;
}

int TZMySQLCallableStatement::ExecuteUpdatePrepared() {
  if (IsFunction()) {
    TrimInParameters();
    const int Count = ExecuteUpdate(GetSelectFunctionSQL());
    AssignOutParams(GetLastResultSet());
    return Count;
  }
  BindInParameters();
  // The count is the CALL's, once, whether output values are read or not.
  const int Count = ExecuteUpdate(GetCallSQL());
  if (HasOutParameter()) AssignOutParams(ExecuteQuery(GetOutParamSQL()));
  // Reading the output values went through CreateResultSet and overwrote the field with the row
  // count of that SELECT, so the CALL's count is put back.
  FLastUpdateCount = Count;
  return Count;
}

// ---------------------------------------------------------------------------
// The kept result sets
// ---------------------------------------------------------------------------

void TZMySQLCallableStatement::ClearResultSets() {
  TZAbstractCallableStatement::ClearResultSets();
  FActiveResultset = 0;
}

// The stepping methods go through here. An index outside the list gives null and leaves the active
// position as it was.
Ref<IZResultSet> TZMySQLCallableStatement::ResultSetAt(int Index) {
  if (Index < 0 || Index >= FResultSets->GetCount()) return nullptr;
  FActiveResultset = Index;
  return Supports<IZResultSet>(FResultSets->Get(Index));
}

Ref<IZResultSet> TZMySQLCallableStatement::GetFirstResultSet() {
  return ResultSetAt(0);
}

Ref<IZResultSet> TZMySQLCallableStatement::GetLastResultSet() {
  return ResultSetAt(FResultSets->GetCount() - 1);
}

// At the last set the same set is returned again instead of null, so a loop has to ask EOR to know
// when to stop.
Ref<IZResultSet> TZMySQLCallableStatement::GetNextResultSet() {
  if (FActiveResultset + 1 < FResultSets->GetCount()) return ResultSetAt(FActiveResultset + 1);
  return ResultSetAt(FActiveResultset);
}

Ref<IZResultSet> TZMySQLCallableStatement::GetPreviousResultSet() {
  if (FActiveResultset > 0) return ResultSetAt(FActiveResultset - 1);
  return ResultSetAt(FActiveResultset);
}

bool TZMySQLCallableStatement::BOR() {
  return FActiveResultset == 0;
}

bool TZMySQLCallableStatement::EOR() {
  return FActiveResultset == FResultSets->GetCount() - 1;
}

// Unlike ResultSetAt, raises an error for an index outside the list.
Ref<IZResultSet> TZMySQLCallableStatement::GetResultSetByIndex(int Index) {
  if (Index < 0 || Index >= FResultSets->GetCount())
    throw EZSQLException(FormatSQLMessage(SListIndexError, Index));
  return ResultSetAt(Index);
}

int TZMySQLCallableStatement::GetResultSetCount() {
  return FResultSets->GetCount();
}

}  // namespace tmx
