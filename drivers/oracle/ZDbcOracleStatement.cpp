/*
 * Runs prepared SQL and stored procedure calls over OCI handles. Both statement classes hand the
 * handle work to a TZOracleStatementCore, which keeps the statement and error handles, the bound
 * variables and the one buffer those variables point into. The order matters: the handle is
 * prepared, the variables are laid out and bound for a number of rows, the values are loaded into
 * the bound memory, and only then does the statement run. A select is not executed here but at the
 * first Next of its result set, so its values must stay loaded until then. The callable statement
 * also writes the anonymous PL/SQL block from its registered parameters, and decodes the out
 * variables before they are unloaded.
 */
#include "drivers/oracle/ZDbcOracleStatement.h"

#include <algorithm>
#include <cstring>

#include "drivers/oracle/ZDbcOracle.h"
#include "drivers/oracle/ZDbcOracleResultSet.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

using namespace oci;

namespace {

// The OCI buffers can not exceed 4 GB - 1 byte.
constexpr std::uint64_t OciBufferLimit = 4294967294ull;

// Maximum length and external type a parameter of Type is laid out with.
void ParameterLayout(TZSQLType Type, ub4& MaxLength, ub2& OracleType) {
  // Only LOB and raw byte types get a layout of their own; every other type starts out as a
  // null-terminated string of the maximum length. DefineOracleVarTypes gets these values together
  // with the SQL type.
  switch (Type) {
    case stBytes:
      MaxLength = 2000;
      OracleType = SQLT_LVC;
      return;
    case stBinaryStream:
      MaxLength = 4000;
      OracleType = SQLT_BLOB;
      return;
    case stAsciiStream:
    case stUnicodeStream:
      MaxLength = 4000;
      OracleType = SQLT_CLOB;
      return;
    default:
      MaxLength = OracleMaxStringBytes;
      OracleType = SQLT_STR;
  }
}

// Throws instead of returning null, so the constructors use the result without a check.
Ref<IZOracleConnection> OracleConnectionOf(const Ref<IZConnection>& Connection) {
  Ref<IZOracleConnection> Result = Supports<IZOracleConnection>(Connection);
  if (!Result) throw EZSQLException("The statement's connection is not an Oracle connection");
  return Result;
}

// The default appears twice on purpose: as text for an option that is not set, and as a number for
// one whose text is not an integer.
int StatementOption(IZStatement* Statement, const char16_t* Name) {
  return UnicodeToIntDef(DefineStatementParameter(Statement, Name, u"131072"), 131072);
}

// The bind name of an entry: its registered name, or for an entry nobody
// named "p" or "pOut" and its number (a bare ":" is no bind variable).
UnicodeString BindName(const TZOracleParam& P) {
  // The comparison relies on the enum order: pctInOut and the kinds after it carry a value out.
  // Unnamed parameter 3 becomes "p3" as an IN and "pOut3" as an OUT or IN OUT parameter.
  if (!P.pName.empty()) return P.pName;
  return (P.pType >= pctInOut ? u"pOut" : u"p") + ZRawToUnicode(std::to_string(P.pParamIndex), zCP_UTF8);
}

}  // namespace

// ---------------------------------------------------------------------------
// TZOracleStatementCore
// ---------------------------------------------------------------------------

void TZOracleStatementCore::PrepareHandle(OCISvcCtx* Context, const RawByteString& SQL, PZConSettings ConSettings) {
  // The two handles are kept as a pair: if one is missing, the other is released too and both are
  // allocated anew. Existing handles are reused for the new text.
  if (Handle == nullptr || ErrorHandle == nullptr) {
    FreeHandles();
    AllocateOracleStatementHandles(PlainDriver.get(), Connection, Handle, ErrorHandle);
  }
  PrepareOracleStatement(PlainDriver.get(), Context, SQL, Handle, ErrorHandle, RowPrefetchSize, false, ConSettings);
  // Zeroed first because the status of AttrGet is not looked at: should the read fail, the type of
  // the previous statement can not linger. Zero is not OCI_STMT_SELECT, so such a statement takes
  // the non-query path.
  StatementType = 0;
  PlainDriver->AttrGet(Handle, OCI_HTYPE_STMT, &StatementType, nullptr, OCI_ATTR_STMT_TYPE, ErrorHandle);
}

void TZOracleStatementCore::LayoutAndBind(const std::vector<TZSQLType>& Types, ub4 Rows, const RawByteString& SQL,
                                          PZConSettings ConSettings) {
  // Descriptors of an earlier layout are released before the new one.
  FreeParams(ConSettings);
  AllocateOracleSQLVars(Params, Types.size());
  for (std::size_t i = 0; i < Types.size(); ++i) {
    ub4 MaxLength;
    ub2 OracleType;
    ParameterLayout(Types[i], MaxLength, OracleType);
    DefineOracleVarTypes(Params[i], Types[i], MaxLength, OracleType, CanBindInt64);
  }
  // Without parameters there is nothing to lay out, but the statement still has to run once, hence
  // an iteration count of 1.
  if (Params.empty()) {
    Iteration = 1;
    LaidOutRows = 0;
    return;
  }
  const std::uint64_t Total = CalcBufferSize(Params, Rows);
  // Checked before any buffer is grown or descriptor allocated. The variables are dropped, so none
  // is left behind without a data area; LaidOutRows is still 0 from FreeParams.
  if (Total >= OciBufferLimit) {
    Params.clear();
    throw Exception("Memory out of bounds! OCI-Limit = 4GB -1Byte");
  }
  // The buffer only grows, and it must reach its final size before the loop below: the variables
  // and the OCI binds keep addresses into it, which a later resize would invalidate.
  if (ParamsBuffer.size() < Total) ParamsBuffer.resize(Total);
  // Set before the descriptors are allocated, so that FreeParams knows the row count even when a
  // bind in the loop throws half way.
  LaidOutRows = Rows;
  char* Entry = ParamsBuffer.data();
  for (std::size_t i = 0; i < Params.size(); ++i) {
    TZSQLVar& V = Params[i];
    V.Handle = nullptr;
    // Entry moves on with each call, so the variables lie one after another in the shared buffer.
    SetVariableDataEntrys(Entry, V, Rows);
    AllocDesriptors(PlainDriver.get(), Connection->GetConnectionHandle(), V, Rows, true);
    // Positions count from 1, so variable 0 is bound at position 1. OCI stores the addresses of
    // the data, indicator and size arrays rather than the values, which is why values can be
    // loaded after the bind and replaced between executions.
    CheckOracleError(PlainDriver.get(), ErrorHandle,
                     PlainDriver->BindByPos(Handle, V.BindHandle, ErrorHandle, static_cast<ub4>(i + 1), V.Data,
                                            static_cast<sb4>(V.Length), V.TypeCode, V.oIndicatorArray,
                                            V.oDataSizeArray, nullptr, 0, nullptr, OCI_DEFAULT),
                     lcExecute, SQL, ConSettings);
  }
  Iteration = std::max<ub4>(Rows, 1);
}

void TZOracleStatementCore::Execute(ub4 Iters, bool AutoCommit, const RawByteString& SQL, PZConSettings ConSettings) {
  // Iters is the number of array rows to run: with 3, one call executes the statement for rows 0
  // to 2 of the bound arrays. With AutoCommit the commit is part of the same call, and a failed
  // execution commits nothing through it.
  CheckOracleError(PlainDriver.get(), ErrorHandle,
                   PlainDriver->StmtExecute(Connection->GetContextHandle(), Handle, ErrorHandle, Iters, 0, nullptr,
                                            nullptr, AutoCommit ? OCI_COMMIT_ON_SUCCESS : OCI_DEFAULT),
                   lcExecute, SQL, ConSettings);
}

void TZOracleStatementCore::FreeParams(PZConSettings ConSettings) {
  // Needs the row count of the layout being released, and passes the error handle on, so callers
  // that drop everything call this before FreeHandles. Resetting LaidOutRows afterwards marks that
  // no layout is left.
  FreeOracleSQLVars(PlainDriver.get(), Params, LaidOutRows,
                    Connection ? Connection->GetConnectionHandle() : nullptr, ErrorHandle, ConSettings);
  LaidOutRows = 0;
}

void TZOracleStatementCore::FreeHandles() {
  FreeOracleStatementHandles(PlainDriver.get(), Handle, ErrorHandle);
}

// ---------------------------------------------------------------------------
// TZOraclePreparedStatement
// ---------------------------------------------------------------------------

TZOraclePreparedStatement::TZOraclePreparedStatement(const Ref<IZOraclePlainDriver>& PlainDriver,
                                                     const Ref<IZConnection>& Connection, const UnicodeString& SQL,
                                                     TStrings* Info)
    : TZAbstractPreparedStatement(Connection, SQL, Info) {
  FCore.PlainDriver = PlainDriver;
  SetResultSetType(rtForwardOnly);
  FCore.Connection = OracleConnectionOf(Connection).get();
  // The constructor without SQL text delegates here with an empty string, and then there is
  // nothing to convert yet.
  if (!SQL.empty()) SetASQL(ConvertToOracleSQLQuery());
  // Older clients can not bind 64-bit integers; the flag is passed to DefineOracleVarTypes with
  // every layout.
  FCore.CanBindInt64 = Connection->GetClientVersion() >= OracleInt64ClientVersion;
  FCore.RowPrefetchSize = static_cast<ub4>(StatementOption(this, u"row_prefetch_size"));
  FCore.ZBufferSize = static_cast<ub4>(StatementOption(this, u"internal_buffer_size"));
}

TZOraclePreparedStatement::TZOraclePreparedStatement(const Ref<IZOraclePlainDriver>& PlainDriver,
                                                     const Ref<IZConnection>& Connection, TStrings* Info)
    : TZOraclePreparedStatement(PlainDriver, Connection, UnicodeString(), Info) {}

TZOraclePreparedStatement::~TZOraclePreparedStatement() {
  // Close may throw before it has released everything, so the core is freed again below whatever
  // happens. Both calls therefore have to cope with variables and handles that are already gone.
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
  FCore.FreeParams(FConSettings);
  FCore.FreeHandles();
}

void TZOraclePreparedStatement::AfterClose() {
  // Variables go before handles, because releasing them still uses the error handle.
  FCore.FreeParams(FConSettings);
  FCore.FreeHandles();
  TZAbstractPreparedStatement::AfterClose();
}

RawByteString TZOraclePreparedStatement::ConvertToOracleSQLQuery() {
  // The fragments split by the driver's tokenizer: a "?" inside a literal,
  // a quoted name or a comment is part of its token.
  if (FCachedQueryRaw.empty()) GetRawEncodedSQL(FWSQL);
  RawByteString Result;
  int k = 0;
  // Each parameter fragment becomes a numbered bind variable and the others are copied as they
  // are: "a = ? and b = ?" turns into "a = :P1 and b = :P2". The numbers follow the order in the
  // text, which is also the order of the bind positions. A fragment beyond the end of
  // FIsParamIndex counts as plain text.
  for (std::size_t i = 0; i < FCachedQueryRaw.size(); ++i)
    if (i < FIsParamIndex.size() && FIsParamIndex[i])
      Result += ":P" + std::to_string(++k);
    else
      Result += FCachedQueryRaw[i];
  return Result;
}

void TZOraclePreparedStatement::Prepare() {
  if (IsPrepared()) return;
  // The handle comes before the base class's part, since PrepareInParameters can bind only to a
  // handle that already holds the statement text.
  FCore.PrepareHandle(FCore.Connection->GetContextHandle(), ASQL(), FConSettings);
  TZAbstractPreparedStatement::Prepare();
}

void TZOraclePreparedStatement::Unprepare() {
  // Result sets read the statement's handles: they close first.
  std::exception_ptr Error;
  try {
    TZAbstractPreparedStatement::Unprepare();
  } catch (...) {
    // Kept and thrown again at the end, so that an error in the base class does not keep the
    // handles from being freed.
    Error = std::current_exception();
  }
  FCore.FreeHandles();
  if (Error) std::rethrow_exception(Error);
}

void TZOraclePreparedStatement::PrepareInParameters() {
  // An array count of zero means no array binding, which is laid out as a single row.
  const ub4 Rows = FInitialArrayCount > 0 ? static_cast<ub4>(FInitialArrayCount) : 1;
  FCore.LayoutAndBind(FInParamTypes, Rows, ASQL(), FConSettings);
}

ub4 TZOraclePreparedStatement::BoundRows() const {
  // Never more rows than were laid out, and never fewer than one. With 10 rows laid out, an array
  // count of 3 gives 3, and a count of 0 gives 1.
  return std::max<ub4>(1, std::min<ub4>(FCore.Iteration, static_cast<ub4>(std::max(FInitialArrayCount, 0))));
}

void TZOraclePreparedStatement::BindInParameters() {
  const ub4 Rows = BoundRows();
  // Stops at the shorter of the two lists, so a variable without a value, or a value without a
  // variable, is passed over.
  for (std::size_t i = 0; i < FCore.Params.size() && i < FInParamValues.size(); ++i)
    LoadOracleVar(FCore.PlainDriver.get(), FConnection.get(), FCore.ErrorHandle, FCore.Params[i], FInParamValues[i],
                  FChunkSize, Rows, static_cast<int>(i) + 1);
  TZAbstractPreparedStatement::BindInParameters();
}

void TZOraclePreparedStatement::UnPrepareInParameters() {
  FCore.FreeParams(FConSettings);
}

Ref<IZResultSet> TZOraclePreparedStatement::CreateResultSet() {
  // An open result set is handed out again instead of putting a second cursor on the same
  // statement handle. The callers decide beforehand whether it is reset or closed.
  if (FOpenResultSet != nullptr) return Ref<IZResultSet>(FOpenResultSet);
  Ref<IZResultSet> Result = CreateOracleResultSet(FCore.PlainDriver, Ref<IZStatement>(this), FWSQL, FCore.Handle,
                                                  FCore.ErrorHandle, FCore.ZBufferSize);
  FOpenResultSet = Result.get();
  return Result;
}

Ref<IZResultSet> TZOraclePreparedStatement::ExecuteQueryPrepared() {
  Prepare();
  // A statement that reads no rows runs at once and gives no result set.
  if (FCore.StatementType != OCI_STMT_SELECT) {
    // Prepares, binds and unloads by itself, so nothing has been loaded up to this point. The
    // update count is left in FLastUpdateCount.
    ExecuteUpdatePrepared();
    return nullptr;
  }
  // A native forward cursor runs again with the new values; a cached one
  // holds the old rows and is made anew.
  if (GetResultSetConcurrency() == rcReadOnly && GetResultSetType() == rtForwardOnly)
    PrepareOpenResultSetForReUse();
  else
    CloseOpenResultSet();
  BindInParameters();
  Ref<IZResultSet> Result = CreateResultSet();
  TZAbstractPreparedStatement::ExecuteQueryPrepared();
  // The query runs at the first Next: LOB parameters stay bound until the
  // statement binds again.
  return Result;
}

int TZOraclePreparedStatement::ExecuteUpdatePrepared() {
  Prepare();
  CloseOpenResultSet();
  BindInParameters();
  try {
    if (FCore.StatementType == OCI_STMT_SELECT) {
      // The rows a query reads.
      FLastUpdateCount = -1;
      Ref<IZResultSet> RS = CreateResultSet();
      // Running a query as an update means reading it to the end, because the row count is known
      // only then.
      while (RS->Next()) {
      }
      // Counts on GetRow standing one past the last row once Next has returned false: after 3
      // rows, 4 - 1 gives 3.
      FLastUpdateCount = RS->GetRow() - 1;
      // Forgotten before it is closed, so that the next CreateResultSet builds a new one and does
      // not return the closed one.
      FOpenResultSet = nullptr;
      RS->Close();
    } else {
      FCore.Execute(BoundRows(), FConnection->GetAutoCommit(), ASQL(), FConSettings);
      FLastUpdateCount = static_cast<int>(GetOracleUpdateCount(FCore.PlainDriver.get(), FCore.Handle, FCore.ErrorHandle));
    }
  } catch (...) {
    // The loaded values are unloaded on both ways out, here and after the try block. This is
    // possible for a select as well, because its rows have all been read by then.
    UnloadOracleVars(FCore.Params, FCore.Iteration);
    throw;
  }
  UnloadOracleVars(FCore.Params, FCore.Iteration);
  TZAbstractPreparedStatement::ExecuteUpdatePrepared();
  return FLastUpdateCount;
}

bool TZOraclePreparedStatement::ExecutePrepared() {
  Prepare();
  PrepareLastResultSetForReUse();
  BindInParameters();
  bool Result = false;
  try {
    // The select branch leaves the parameters loaded on success: the cursor executes at its first
    // Next and reads the bound values then. Only the other branch, or an error, unloads them.
    if (FCore.StatementType == OCI_STMT_SELECT) {
      // A last result set that survived PrepareLastResultSetForReUse is kept and runs again with
      // the new values; one is created only if none is left.
      if (!FLastResultSet) SetLastResultSet(CreateResultSet());
      Result = static_cast<bool>(FLastResultSet);
    } else {
      FCore.Execute(FCore.Iteration, FConnection->GetAutoCommit(), ASQL(), FConSettings);
      FLastUpdateCount = static_cast<int>(GetOracleUpdateCount(FCore.PlainDriver.get(), FCore.Handle, FCore.ErrorHandle));
      UnloadOracleVars(FCore.Params, FCore.Iteration);
    }
  } catch (...) {
    UnloadOracleVars(FCore.Params, FCore.Iteration);
    throw;
  }
  TZAbstractPreparedStatement::ExecutePrepared();
  return Result;
}

// ---------------------------------------------------------------------------
// TZOracleCallableStatement
// ---------------------------------------------------------------------------

TZOracleCallableStatement::TZOracleCallableStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL,
                                                     TStrings* Info)
    : TZAbstractCallableStatement(Connection, SQL, Info) {
  Ref<IZOracleConnection> Oracle = OracleConnectionOf(Connection);
  FCore.Connection = Oracle.get();
  FCore.PlainDriver = Oracle->GetPlainDriver();
  SetResultSetType(rtForwardOnly);
  FCore.CanBindInt64 = Connection->GetClientVersion() >= OracleInt64ClientVersion;
  FCore.RowPrefetchSize = static_cast<ub4>(StatementOption(this, u"row_prefetch_size"));
  FCore.ZBufferSize = static_cast<ub4>(StatementOption(this, u"internal_buffer_size"));
  FCore.Iteration = 1;
  // Holds the name of the procedure or package, not a full statement. GetProcedureSql puts the
  // call block around it.
  FSQL = SQL;
}

TZOracleCallableStatement::~TZOracleCallableStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
  FCore.FreeParams(FConSettings);
  FCore.FreeHandles();
}

void TZOracleCallableStatement::AfterClose() {
  FCore.FreeParams(FConSettings);
  FCore.FreeHandles();
  TZAbstractCallableStatement::AfterClose();
}

void TZOracleCallableStatement::RegisterParamType(int ParameterIndex, int ParamType) {
  TZAbstractCallableStatement::RegisterParamType(ParameterIndex, ParamType);
  if (static_cast<int>(FOracleParams.size()) < ParameterIndex)
    FOracleParams.resize(static_cast<std::size_t>(ParameterIndex));
  FOracleParamsCount = std::max(FOracleParamsCount, ParameterIndex);
  // Slots count from 0 and parameters from 1. A slot that exists only because the list was widened
  // keeps pParamIndex 0, which marks it as not registered.
  TZOracleParam& P = FOracleParams[static_cast<std::size_t>(ParameterIndex - 1)];
  // Registering a parameter again replaces its kind: an out parameter keeps
  // its place among the out values, one that stops being out gives its
  // place up, so the out values' ordinals stay 0 .. count - 1.
  const bool WasOut = P.pParamIndex != 0 && P.pType >= pctInOut;
  // WasOut and IsOut are both settled before pType is overwritten below, as the old kind decides
  // how the ordinals change.
  const bool IsOut = ParamType >= pctInOut;
  if (IsOut && !WasOut) P.pOutIndex = FOutParamCount++;
  // With parameters 1 and 3 registered as OUT, their ordinals are 0 and 1. Registering 1 again as
  // IN moves parameter 3 down to ordinal 0 and lowers the count to 1.
  if (WasOut && !IsOut) {
    for (TZOracleParam& Other : FOracleParams)
      if (Other.pParamIndex != 0 && Other.pType >= pctInOut && Other.pOutIndex > P.pOutIndex) --Other.pOutIndex;
    --FOutParamCount;
    P.pOutIndex = 0;
  }
  P.pType = static_cast<TZProcedureColumnType>(ParamType);
  P.pParamIndex = ParameterIndex;
}

void TZOracleCallableStatement::RegisterOutParameter(int ParameterIndex, int SQLType) {
  TZAbstractCallableStatement::RegisterOutParameter(ParameterIndex, SQLType);
  // An out parameter never registered with its kind is an OUT parameter.
  if (static_cast<int>(FOracleParams.size()) < ParameterIndex ||
      FOracleParams[static_cast<std::size_t>(ParameterIndex - 1)].pParamIndex == 0)
    RegisterParamType(ParameterIndex, pctOut);
  // The reference is taken only here, because RegisterParamType may resize the list and move its
  // entries.
  TZOracleParam& P = FOracleParams[static_cast<std::size_t>(ParameterIndex - 1)];
  // Without metadata no real name is known, so the parameter gets a generated one, such as "pOut3"
  // for parameter 3.
  if (!FConnection->UseMetadata()) P.pName = u"pOut" + ZRawToUnicode(std::to_string(ParameterIndex), zCP_UTF8);
  P.pSQLType = SQLType;
}

void TZOracleCallableStatement::SetInParam(int ParameterIndex, TZSQLType SQLType, const TZVariant& Value) {
  TZAbstractCallableStatement::SetInParam(ParameterIndex, SQLType, Value);
  // Searched by parameter number and not by slot, since SortTramontixOrderToOCIParamsOrder may
  // have moved a return value to the front of the list.
  auto It = std::find_if(FOracleParams.begin(), FOracleParams.end(),
                         [&](const TZOracleParam& P) { return P.pParamIndex == ParameterIndex; });
  if (It == FOracleParams.end()) {
    // A value for a parameter whose kind was never registered: an IN one.
    RegisterParamType(ParameterIndex, pctIn);
    // The registration may have resized the list, which invalidates the old iterator; the new
    // entry is in the slot of its number.
    It = FOracleParams.begin() + (ParameterIndex - 1);
  }
  if (FConnection && !FConnection->UseMetadata())
    It->pName = u"p" + ZRawToUnicode(std::to_string(ParameterIndex), zCP_UTF8);
  It->pSQLType = SQLType;
}

void TZOracleCallableStatement::RegisterParamTypeAndName(int Index, const UnicodeString& ParamTypeName,
                                                         const UnicodeString& ParamName, int, int) {
  // Index counts from 0 here, unlike the parameter numbers of the other registration methods. The
  // entry receives its names and member number only; its kind and parameter number come from
  // RegisterParamType.
  if (Index < 0) throw EZSQLException("Parameter index out of range: " + std::to_string(Index));
  if (static_cast<int>(FOracleParams.size()) <= Index) FOracleParams.resize(static_cast<std::size_t>(Index + 1));
  TZOracleParam& P = FOracleParams[static_cast<std::size_t>(Index)];
  P.pName = ParamName;
  P.pTypeName = ParamTypeName;
  const std::size_t Dot = ParamName.find(u'.');
  if (Dot == UnicodeString::npos) {
    P.pProcIndex = 0;
    return;
  }
  const UnicodeString Member = ParamName.substr(0, Dot);
  // The part before the first dot names the package member, and members are numbered in order of
  // first appearance. "A.X", "A.Y" and "B.Z" get the numbers 0, 0 and 1. A name without a dot
  // belongs to number 0 and adds no member.
  auto It = std::find(PackageIncludedList.begin(), PackageIncludedList.end(), Member);
  if (It == PackageIncludedList.end()) It = PackageIncludedList.insert(PackageIncludedList.end(), Member);
  P.pProcIndex = static_cast<int>(It - PackageIncludedList.begin());
}

void TZOracleCallableStatement::ClearParameters() {
  TZAbstractCallableStatement::ClearParameters();
  // Entries, parameter count and out ordinals restart together; an ordinal kept from before would
  // no longer fit the count.
  FOracleParamsCount = 0;
  FOracleParams.clear();
  FOutParamCount = 0;
}

void TZOracleCallableStatement::SortTramontixOrderToOCIParamsOrder() {
  // Variables are bound by position, and in the call text the return value stands left of ":=",
  // ahead of the arguments. It must therefore lead its group: IN 1, IN 2, RETURN 3 becomes 3, 1,
  // 2. The rotation keeps the order of the arguments, and a second run changes nothing, because
  // the return value is then already at the start.
  if (!IsFunction()) return;
  std::size_t GroupStart = 0;
  for (std::size_t i = 0; i < FOracleParams.size(); ++i) {
    // A change of pProcIndex starts the group of the next package member, so each return value
    // moves only within its own call.
    if (i > 0 && FOracleParams[i].pProcIndex != FOracleParams[i - 1].pProcIndex) GroupStart = i;
    if (FOracleParams[i].pType == pctReturn && i != GroupStart)
      std::rotate(FOracleParams.begin() + static_cast<std::ptrdiff_t>(GroupStart),
                  FOracleParams.begin() + static_cast<std::ptrdiff_t>(i),
                  FOracleParams.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
}

UnicodeString TZOracleCallableStatement::GetProcedureSql() {
  // Entries that were named but lie beyond the highest registered parameter number stay out of the
  // text.
  const std::size_t Count = std::min(FOracleParams.size(), static_cast<std::size_t>(FOracleParamsCount));
  // No package members: a single call. Function F with return value R and arguments A and B gives
  // "BEGIN  :R := F(:A,:B); END;", and without a return value the assignment is missing.
  if (PackageIncludedList.empty()) {
    UnicodeString Prefix, Args;
    for (std::size_t i = 0; i < Count; ++i) {
      const TZOracleParam& P = FOracleParams[i];
      if (P.pType == pctReturn) {
        Prefix = u" :" + BindName(P) + u" := ";
      } else {
        if (!Args.empty()) Args += u",";
        Args += u":" + BindName(P);
      }
    }
    return u"BEGIN " + Prefix + FSQL + u"(" + Args + u"); END;";
  }
  UnicodeString Text = u"BEGIN";
  // Runs once over the parameters while the outer loop runs over the members. This works only if
  // the entries lie grouped by pProcIndex in ascending order; a member without entries is called
  // with empty parentheses.
  std::size_t Next = 0;
  Ref<IZIdentifierConvertor> Convertor = FConnection->GetMetadata()->GetIdentifierConvertor();
  for (std::size_t m = 0; m < PackageIncludedList.size(); ++m) {
    UnicodeString Prefix, Args;
    while (Next < Count && FOracleParams[Next].pProcIndex == static_cast<int>(m)) {
      UnicodeString Name = BindName(FOracleParams[Next]);
      // A dot can not be part of a bind variable's name, so "A.X" is written as ":AX".
      Name.erase(std::remove(Name.begin(), Name.end(), u'.'), Name.end());
      if (FOracleParams[Next].pType == pctReturn)
        Prefix = u" :" + Name + u" := ";
      else
        Args += (Args.empty() ? u":" : u", :") + Name;
      ++Next;
    }
    Text += u"\r\nBEGIN " + Prefix + FSQL + u"." + Convertor->Quote(PackageIncludedList[m]) + u"(" + Args +
            u"); END;";
  }
  Text += u"\r\nEND;";
  return Text;
}

void TZOracleCallableStatement::Prepare() {
  if (IsPrepared()) return;
  // The call text in the client character set, as every statement's text
  // (names outside ASCII stay whole).
  SetASQL(ZUnicodeToRaw(GetProcedureSql(), FConSettings->ClientCodePage->CP));
  // The text has to be set before this call, and the handle has to be ready before the base class
  // goes on, for the same reason as in the prepared statement.
  FCore.PrepareHandle(nullptr, ASQL(), FConSettings);
  TZAbstractCallableStatement::Prepare();
}

void TZOracleCallableStatement::Unprepare() {
  std::exception_ptr Error;
  try {
    TZAbstractCallableStatement::Unprepare();
  } catch (...) {
    Error = std::current_exception();
  }
  FCore.FreeHandles();
  if (Error) std::rethrow_exception(Error);
}

void TZOracleCallableStatement::PrepareInParameters() {
  // Sorting comes first, so that type, name, variable and FOracleParams entry with the same index
  // all describe one bind position. BindInParameters and FetchOutParamsFromOracleVars rely on that
  // match.
  SortTramontixOrderToOCIParamsOrder();
  const std::size_t Count = static_cast<std::size_t>(FOracleParamsCount);
  if (FOracleParams.size() < Count) FOracleParams.resize(Count);
  std::vector<TZSQLType> Types(Count);
  FParamNames.assign(Count, UnicodeString());
  for (std::size_t i = 0; i < Count; ++i) {
    Types[i] = static_cast<TZSQLType>(FOracleParams[i].pSQLType);
    FParamNames[i] = FOracleParams[i].pName;
  }
  FCore.LayoutAndBind(Types, FInitialArrayCount > 0 ? static_cast<ub4>(FInitialArrayCount) : 1, ASQL(),
                      FConSettings);
}

void TZOracleCallableStatement::BindInParameters() {
  const ub4 Rows =
      std::max<ub4>(1, std::min<ub4>(FCore.Iteration, static_cast<ub4>(std::max(FInitialArrayCount, 0))));
  // Stored back, because ExecuteCall and the unloading take their row count from Iteration.
  FCore.Iteration = Rows;
  for (std::size_t i = 0; i < FCore.Params.size(); ++i) {
    const TZOracleParam& P = FOracleParams[i];
    TZVariant Value;
    // Values are found by parameter number, as the positions may have been sorted: in the order 3,
    // 1, 2 the second variable loads value 0. Pure out parameters and return values keep the
    // default variant, so no input value is sent for them.
    if ((P.pType == pctIn || P.pType == pctInOut) && P.pParamIndex >= 1 && P.pParamIndex <= FInParamCount)
      Value = FInParamValues[static_cast<std::size_t>(P.pParamIndex - 1)];
    LoadOracleVar(FCore.PlainDriver.get(), FConnection.get(), FCore.ErrorHandle, FCore.Params[i], Value, FChunkSize,
                  Rows, P.pParamIndex);
  }
  TZAbstractCallableStatement::BindInParameters();
}

void TZOracleCallableStatement::UnPrepareInParameters() {
  FCore.FreeParams(FConSettings);
}

// Only row 0 of each variable is read. It has to run while the variables are still loaded, so
// ExecuteCall calls it straight after the execution.
void TZOracleCallableStatement::FetchOutParamsFromOracleVars() {
  const std::uint16_t CP = FConSettings->ClientCodePage ? FConSettings->ClientCodePage->CP : zCP_UTF8;
  for (std::size_t i = 0; i < FCore.Params.size() && i < FOracleParams.size(); ++i) {
    const TZOracleParam& P = FOracleParams[i];
    if (P.pType < pctInOut) continue;
    // Widened before the reference below is taken, since growing the list may move its elements.
    if (P.pParamIndex > static_cast<int>(FOutParamValues.size())) SetOutParamCount(P.pParamIndex);
    TZVariant& Out = FOutParamValues[static_cast<std::size_t>(P.pParamIndex - 1)];
    const TZSQLVar& V = FCore.Params[i];
    // A negative indicator is how OCI reports NULL; the data area then holds nothing to decode.
    if (V.oIndicatorArray == nullptr || V.oIndicatorArray[0] < 0 || V.Data == nullptr) {
      Out = EncodeNull();
      continue;
    }
    switch (V.TypeCode) {
      case SQLT_INT: {
        std::int64_t I = 0;
        // The width depends on how the variable was laid out, with eight bytes for a 64-bit
        // integer and four otherwise. memcpy is used because the address in the shared buffer need
        // not be aligned.
        if (V.Length == 8) {
          std::memcpy(&I, V.Data, 8);
        } else {
          std::int32_t I32;
          std::memcpy(&I32, V.Data, 4);
          I = I32;
        }
        Out = EncodeInteger(I);
        break;
      }
      case SQLT_FLT: {
        double D;
        std::memcpy(&D, V.Data, 8);
        Out = EncodeFloat(D);
        break;
      }
      case SQLT_STR: {
        // The search for the terminator ends at the variable's length, so a text that fills the
        // whole area is not read past its end.
        const std::size_t Len = strnlen(V.Data, V.Length);
        Out = EncodeString(PRawToUnicode(V.Data, Len, CP));
        break;
      }
      case SQLT_LVB:
      case SQLT_LVC: {
        // A length of four bytes, then the value's bytes.
        std::int32_t Len = 0;
        std::memcpy(&Len, V.Data, 4);
        // The stored length is held within the area: a negative one counts as 0 and one that is
        // too large is cut. With V.Length 2004, a stored 10 gives 10 bytes and a stored 3000 gives
        // 2000.
        const std::size_t N = std::min<std::size_t>(static_cast<std::size_t>(std::max(Len, 0)), V.Length - 4);
        const auto* Bytes = reinterpret_cast<const std::uint8_t*>(V.Data + 4);
        if (V.TypeCode == SQLT_LVB)
          Out = EncodeBytes(TBytes(Bytes, Bytes + N));
        else
          Out = EncodeString(PRawToUnicode(V.Data + 4, N, CP));
        break;
      }
      case SQLT_NTY:
        Out = EncodeNull();
        break;
      case SQLT_BLOB:
      case SQLT_BFILEE: {
        auto Blob = MakeRef<TZOracleBlob>(FCore.PlainDriver.get(), nullptr, -1, FCore.Connection->GetContextHandle(),
                                          FCore.Connection->GetErrorHandle(), V.Descriptor<OCILobLocator>(0),
                                          FChunkSize, FConSettings);
        // Read at once, because the locator belongs to the variable, which the callers unload
        // after this method.
        Blob->ReadLob();
        Out = EncodeInterface(Ref<IInterface>(static_cast<IZBlob*>(Blob.get())));
        break;
      }
      case SQLT_CLOB:
      case SQLT_CFILEE: {
        auto Clob = MakeRef<TZOracleClob>(FCore.PlainDriver.get(), nullptr, 0, FCore.Connection->GetConnectionHandle(),
                                          FCore.Connection->GetContextHandle(), FCore.Connection->GetErrorHandle(),
                                          V.Descriptor<OCILobLocator>(0), FChunkSize, FConSettings, CP);
        // Read at once for the same reason as the binary LOB above; CP is the code page of the
        // client's text.
        Clob->ReadLob();
        Out = EncodeInterface(Ref<IInterface>(static_cast<IZBlob*>(Clob.get())));
        break;
      }
      case SQLT_TIMESTAMP: {
        sb2 Year = 0;
        ub1 Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
        ub4 Nanos = 0;
        OCIEnv* Env = FCore.Connection->GetConnectionHandle();
        CheckOracleError(FCore.PlainDriver.get(), FCore.ErrorHandle,
                         FCore.PlainDriver->DateTimeGetDate(Env, FCore.ErrorHandle, V.Descriptor<OCIDateTime>(0), Year,
                                                            Month, Day),
                         lcOther, "OCIDateTimeGetDate", FConSettings);
        CheckOracleError(FCore.PlainDriver.get(), FCore.ErrorHandle,
                         FCore.PlainDriver->DateTimeGetTime(Env, FCore.ErrorHandle, V.Descriptor<OCIDateTime>(0), Hour,
                                                            Minute, Second, Nanos),
                         lcOther, "OCIDateTimeGetTime", FConSettings);
        TDateTime Date = 0, Time = 0;
        TryEncodeDate(Year, Month, Day, Date);
        // Nanoseconds are cut to whole milliseconds: 123456789 becomes 123.
        TryEncodeTime(Hour, Minute, Second, static_cast<int>(Nanos / 1000000), Time);
        // In a TDateTime before day 0 the time fraction counts away from zero, so it is
        // subtracted: day -2 at 6:00 is -2.25, while day 2 at 6:00 is 2.25.
        Out = EncodeDateTime(Date >= 0 ? Date + Time : Date - Time);
        break;
      }
      default:
        // Never the value of an earlier execution.
        Out = EncodeNull();
        break;
    }
  }
}

// On success the variables stay loaded and the caller has to unload them, because
// ExecuteQueryPrepared still builds its result set from them. On an error they are unloaded here,
// so the caller must not do it again.
void TZOracleCallableStatement::ExecuteCall() {
  Prepare();
  BindInParameters();
  try {
    FCore.Execute(FCore.Iteration, FConnection->GetAutoCommit(), ASQL(), FConSettings);
    FLastUpdateCount = static_cast<int>(GetOracleUpdateCount(FCore.PlainDriver.get(), FCore.Handle, FCore.ErrorHandle));
    FetchOutParamsFromOracleVars();
  } catch (...) {
    UnloadOracleVars(FCore.Params, FCore.Iteration);
    throw;
  }
  if (IZDriverManager* Manager = DriverManager()) Manager->LogMessage(lcExecute, FConSettings->Protocol, ASQL());
}

int TZOracleCallableStatement::ExecuteUpdatePrepared() {
  ExecuteCall();
  UnloadOracleVars(FCore.Params, FCore.Iteration);
  return FLastUpdateCount;
}

Ref<IZResultSet> TZOracleCallableStatement::ExecuteQueryPrepared() {
  ExecuteCall();
  Ref<IZResultSet> Result;
  try {
    // The variables are passed while they still hold the out values, so unloading waits until the
    // result set exists, or until its creation has failed.
    Result = CreateOracleResultSet(FCore.PlainDriver, Ref<IZStatement>(this), FSQL, FCore.Handle, FCore.ErrorHandle,
                                   FCore.Params, FOracleParams);
  } catch (...) {
    UnloadOracleVars(FCore.Params, FCore.Iteration);
    throw;
  }
  SetLastResultSet(Result);
  UnloadOracleVars(FCore.Params, FCore.Iteration);
  return Result;
}

}  // namespace tmx
