/*
 * Runs SQL on a PostgreSQL connection through libpq, as a plan prepared on the server or as text
 * with the parameters written in. Prepare numbers the placeholders, has the server prepare the
 * text and settles which way applies. Execute then binds or composes, and the ExecuteInternal of
 * the statement kind leaves its libpq result in QueryHandle. From there CreateResultSet hands it
 * to a result set, or AffectedRows reads the count and frees it. QueryHandle,
 * Findeterminate_datatype and FReadAhead are the state these steps share, so their order matters.
 * The callable statement keeps out of this path: it sends one SELECT as text and fills its output
 * parameters from the answer.
 */
#include "drivers/postgresql/ZDbcPostgreSqlStatement.h"

#include <cmath>
#include <optional>

#include "drivers/postgresql/ZDbcPostgreSqlResultSet.h"
#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcTimeDuration.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// A connection without a code page, or with zCP_NONE, counts as UTF-8, so the conversions below
// have a definite target.
std::uint16_t ClientCPOf(PZConSettings ConSettings) {
  return ConSettings->ClientCodePage && ConSettings->ClientCodePage->CP != zCP_NONE
             ? ConSettings->ClientCodePage->CP
             : zCP_UTF8;
}

// The cast gives a null Ref when the variant holds some other interface or none. Callers test for
// that and treat it like an empty blob.
Ref<IZBlob> BlobOf(IZClientVariantManager* ClientVarManager, TZVariant& Value) {
  return Ref<IZBlob>(dynamic_cast<IZBlob*>(ClientVarManager->GetAsInterface(Value).get()));
}

// The text of a character large object in the client code page.
RawByteString ClobText(IZBlob* Lob, PZConSettings ConSettings) {
  if (Lob->IsClob()) return RawByteString(Lob->GetPAnsiChar(ClientCPOf(ConSettings)));
  return GetValidatedAnsiStringFromBuffer(Lob->GetBuffer(), static_cast<std::uint32_t>(Lob->Length()),
                                          ConSettings);
}

// Only a value held as bytes is formatted here. Anything else passes on its own text unchanged.
RawByteString GuidText(IZClientVariantManager* ClientVarManager, TZVariant& Value) {
  if (Value.VType == vtBytes) return GUIDToRaw(Value.VBytes);
  return ClientVarManager->GetAsRawByteString(Value);
}

// stByte to stBigDecimal: the numbers, written as their decimal text.
bool IsNumberType(TZSQLType Type) {
  // This relies on the order of the enumerators: a type inserted between these two would be
  // written as a number everywhere in this code. stCurrency has to lie inside the range, or its
  // quoting in PGPrepareAnsiSQLParam would not be reached.
  return Type >= stByte && Type <= stBigDecimal;
}

// How the server reads NaN and the infinities: bare in a parameter's text,
// quoted as literals in SQL text (the server then casts them to the target).
const TZNonFiniteFloatTexts& ParamNonFiniteTexts() {
  static const TZNonFiniteFloatTexts Texts{"NaN", "Infinity", "-Infinity"};
  return Texts;
}
const TZNonFiniteFloatTexts& LiteralNonFiniteTexts() {
  static const TZNonFiniteFloatTexts Texts{"'NaN'", "'Infinity'", "'-Infinity'"};
  return Texts;
}

[[noreturn]] void RaiseParameterCount() {
  throw EZSQLException(ZRawToUnicode(SInvalidInputParameterCount, zCP_UTF8));
}

}  // namespace

// DateTimePrefix, despite its name, adds a cast after the literal, for text where nothing else
// tells the server the type. QuotedNumbers is for EXECUTE arguments, whose types the plan already
// knows. An integer 42 gives 42 in emulated SQL and '42' as an EXECUTE argument.
RawByteString PGPrepareAnsiSQLParam(TZVariant& Value, IZClientVariantManager* ClientVarManager,
                                    IZPostgreSQLConnection* Connection, int ChunkSize, TZSQLType InParamType,
                                    bool OidAsBlob, bool DateTimePrefix, bool QuotedNumbers,
                                    PZConSettings ConSettings) {
  // Null is tested before the type, so a null of a type the switch does not support gives NULL
  // instead of raising.
  if (ClientVarManager->IsNull(Value)) return "NULL";
  const TZFormatSettings& Format = ConSettings->WriteFormatSettings;
  if (IsNumberType(InParamType)) {
    // A currency goes quoted, of no type until the server gives it its
    // column's, as a prepared parameter does: money has no operator with a
    // bare numeric literal (money = 1.25 is refused).
    if (QuotedNumbers || InParamType == stCurrency)
      return "'" + NumberToSQLText(ClientVarManager, Value, InParamType, ParamNonFiniteTexts()) + "'";
    // These texts bring their own quotes, while the branch above adds quotes around bare ones. NaN
    // comes out as 'NaN' either way; swapping the two sets would double the quotes or drop them.
    return NumberToSQLText(ClientVarManager, Value, InParamType, LiteralNonFiniteTexts());
  }
  switch (InParamType) {
    case stBoolean:
      return ClientVarManager->GetAsBoolean(Value) ? "TRUE" : "FALSE";
    case stString:
    case stUnicodeString:
      // No quotes are added here, unlike in the GUID case: what EscapeString returns is used as
      // the whole literal.
      return Connection->EscapeString(ClientVarManager->GetAsRawByteString(Value, ClientCPOf(ConSettings)));
    case stBytes:
      return Connection->EncodeBinary(ClientVarManager->GetAsBytes(Value), true);
    case stGUID:
      return "'" + GuidText(ClientVarManager, Value) + "'";
    case stDate:
      return DateTimeToRawSQLDate(ClientVarManager->GetAsDateTime(Value), Format, true,
                                  DateTimePrefix ? "::date" : "");
    case stTime:
      return TimeColumnToRawSQLTime(ClientVarManager->GetAsDateTime(Value), Format, true) +
             (DateTimePrefix ? "::time" : "");
    case stTimestamp:
      return DateTimeToRawSQLTimeStamp(ClientVarManager->GetAsDateTime(Value), Format, true,
                                       DateTimePrefix ? "::timestamp" : "");
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      Ref<IZBlob> Lob = BlobOf(ClientVarManager, Value);
      // A missing or empty blob becomes NULL, so the server cannot tell an empty value from a null
      // one.
      if (!Lob || Lob->IsEmpty()) return "NULL";
      if (InParamType != stBinaryStream) return Connection->EscapeString(ClobText(Lob.get(), ConSettings));
      // The literal is the number WriteLargeObject returns, written without quotes. The call
      // happens while the text is being built, so composing the same SQL twice makes it twice.
      if (OidAsBlob || Connection->IsOidAsBlob())
        return IntToRaw(std::uint64_t(WriteLargeObject(Connection, Lob.get(), ChunkSize)));
      return Connection->EncodeBinary(static_cast<const char*>(Lob->GetBuffer()),
                                      static_cast<std::size_t>(Lob->Length()), true);
    }
    default:
      RaiseUnsupportedParameterTypeException(InParamType);
  }
}

// ---------------------------------------------------------------------------
// TZPostgreSQLPreparedStatement
// ---------------------------------------------------------------------------

TZPostgreSQLPreparedStatement::TZPostgreSQLPreparedStatement(const Ref<IZPostgreSQLConnection>& Connection,
                                                             const UnicodeString& SQL, TStrings* Info)
    : TZAbstractPreparedStatement(Connection, SQL, Info),
      FPostgreSQLConnection(Connection),
      FPlainDriver(Connection->GetPlainDriver()),
      FConnectionHandle(Connection->GetConnectionHandle()) {
  const UnicodeString OidAsBlob = DefineStatementParameter(this, u"oidasblob", u"");
  // An empty text means the property was not given, and the connection's setting holds. A value
  // given for the statement wins, even when it switches the option off.
  FOidAsBlob = OidAsBlob.empty() ? Connection->IsOidAsBlob() : StrToBoolEx(OidAsBlob);
  FUndefinedVarcharAsStringLength = static_cast<int>(
      UnicodeToIntDef(DefineStatementParameter(this, u"Undefined_Varchar_AsString_Length", u"0"), 0));
  FUseEmulatedStmtsOnly = StrToBoolEx(DefineStatementParameter(this, u"EMULATE_PREPARES", u"FALSE"));
  FSingleRowMode = StrToBoolEx(DefineStatementParameter(this, u"SingleRowMode", u"FALSE"));
  // The base split the SQL before this class was complete: split it again
  // with this connection's tokenizer and the preparable first words.
  RefreshCachedQuery();
}

TZPostgreSQLPreparedStatement::~TZPostgreSQLPreparedStatement() {
  try {
    // The derived kind is already destroyed here, so virtual calls made by Close reach the
    // versions of this class. ExecuteInternal and GetPrepareSQLPrefix are pure at this level, so
    // Unprepare must not come to depend on them.
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
  // This runs even after Close has thrown, so a result that no result set took over is still
  // freed.
  ClearQueryHandle();
}

// These first words let the SQL count as preparable. A statement starting with another one, such
// as CREATE TABLE, is run as text with literals.
TPreparablePrefixTokens TZPostgreSQLPreparedStatement::GetCompareFirstKeywordStrings() {
  return {{u"SELECT", {}}, {u"INSERT", {}}, {u"UPDATE", {}}, {u"DELETE", {}}, {u"VALUES", {}}};
}

Ref<IZTokenizer> TZPostgreSQLPreparedStatement::GetTokenizer() {
  // May run from the base constructor, before the connection field is set.
  if (auto* Connection = dynamic_cast<IZPostgreSQLConnection*>(FConnection.get()))
    return Connection->GetTokenizer();
  return TZAbstractPreparedStatement::GetTokenizer();
}

// Calling this again does no harm, as the pointer is nulled after the release. Whoever hands the
// result to another owner must take it out of QueryHandle first, or it would be cleared twice.
void TZPostgreSQLPreparedStatement::ClearQueryHandle() {
  if (QueryHandle != nullptr && FPlainDriver) FPlainDriver->PQclear(QueryHandle);
  QueryHandle = nullptr;
}

void TZPostgreSQLPreparedStatement::CheckError(const RawByteString& LogMessage, TZLoggingCategory Category,
                                               PGresult* Result, RawByteString* SQLState) {
  // The check releases the result of a failed call: forget it first.
  const char* Error = FPlainDriver->GetErrorMessage(FConnectionHandle);
  // The check may also throw. A pointer still standing in QueryHandle would then be cleared a
  // second time by Unprepare or the destructor.
  if (Error != nullptr && *Error != 0 && Result == QueryHandle) QueryHandle = nullptr;
  const RawByteString State = CheckPostgreSQLError(FConnection.get(), FPlainDriver.get(), FConnectionHandle,
                                                   Category, LogMessage, Result);
  // The state reaches the caller only when the check returned instead of throwing. That is how the
  // Prepare branches get to see 42P18.
  if (SQLState) *SQLState = State;
}

// Returns at once when already prepared, so Execute can call it before every run.
void TZPostgreSQLPreparedStatement::Prepare() {
  if (FPrepared) return;
  ++fPrepareCnt;
  // The name is three decimal numbers in a row: statement 7, handle address 4096 and second
  // preparation give "740962". The counter gives each new preparation of this statement a new
  // name, so it does not collide with the plan it prepared before.
  FRawPlanName = IntToRaw(std::int64_t(FStatementId)) +
                 IntToRaw(std::uint64_t(reinterpret_cast<std::uintptr_t>(FConnectionHandle))) +
                 IntToRaw(std::int64_t(fPrepareCnt));
  // Placeholder indexes start at 0 and the server's numbers at 1, so "a = ? AND b = ?" becomes "a
  // = $1 AND b = $2".
  FPreparedSQL =
      GetPrepareSQLPrefix() + ComposeSQLWithLiterals(FCachedQueryRaw, FIsParamIndex, [](int ParamIndex) {
        return "$" + IntToRaw(std::int64_t(ParamIndex + 1));
      });
  // Decided anew on each preparation, so an earlier 42P18 does not keep the statement on literals
  // for good. It must be set before ExecuteInternal, which may turn it to true.
  Findeterminate_datatype = FUseEmulatedStmtsOnly || !FIsPraparable;
  if (!Findeterminate_datatype) {
    try {
      ExecuteInternal(FPreparedSQL, TExecKind::Prepare);
    } catch (...) {
      // FPrepared is still false here, so Unprepare does not unregister a name. It clears the
      // result and lets the base class clean up before the error goes on.
      Unprepare();
      throw;
    }
  }
  TZAbstractPreparedStatement::Prepare();
}

void TZPostgreSQLPreparedStatement::Unprepare() {
  // Only a plan that was really made has a name to give back. An emulated statement registered
  // none, and without a connection handle there is no session left to hold one.
  if (FPrepared && !Findeterminate_datatype && FPostgreSQLConnection &&
      FPostgreSQLConnection->GetConnectionHandle() != nullptr)
    FPostgreSQLConnection->UnregisterPreparedStmtName(FRawPlanName);
  ClearQueryHandle();
  TZAbstractPreparedStatement::Unprepare();
}

// FPrepared is reset directly, without the Unprepare of the base class, so that the parameters
// survive. The next Execute then goes through Prepare in full and gets a new plan name.
void TZPostgreSQLPreparedStatement::ForgetServerPlan() {
  ClearQueryHandle();
  FPrepared = false;
}

RawByteString TZPostgreSQLPreparedStatement::PrepareAnsiSQLQuery() {
  // The literals stand in the SQL with no plan to give them types, so dates and times carry a cast
  // and most numbers stay bare. "SELECT ?, ?" with the integer 5 and the text abc is sent as
  // SELECT 5, 'abc'. A placeholder without a value raises an error.
  return ComposeSQLWithLiterals(FCachedQueryRaw, FIsParamIndex, [this](int ParamIndex) {
    if (ParamIndex >= FInParamCount) RaiseParameterCount();
    return PGPrepareAnsiSQLParam(FInParamValues[ParamIndex], FClientVariantManger.get(),
                                 FPostgreSQLConnection.get(), GetChunkSize(), FInParamTypes[ParamIndex],
                                 FOidAsBlob, true, false, FConSettings);
  });
}

void TZPostgreSQLPreparedStatement::Execute() {
  if (FPostgreSQLConnection) FPostgreSQLConnection->BeforeStatement(FaSQL);
  // This must come before the test of Findeterminate_datatype: the server's answer to the
  // preparation may set it, and the same run then continues with literals.
  Prepare();
  // ExecuteInternal overwrites QueryHandle without freeing what it held, so a result left from the
  // previous run has to go first.
  ClearQueryHandle();
  if (Findeterminate_datatype) {
    ExecuteInternal(FCachedQueryRaw.empty() ? FaSQL : PrepareAnsiSQLQuery(), TExecKind::Execute);
  } else {
    BindInParameters();
    // The text passed here is not what is sent. The classic kind runs the FExecSQL that
    // BindInParameters built, and the libpq kind names its plan.
    ExecuteInternal(FaSQL, TExecKind::ExecutePrepared);
  }
}

// This uses the result up: a second call returns -1, the value for no result. A command that
// reports no number, such as CREATE TABLE, counts as 0, and an UPDATE of three rows as 3.
int TZPostgreSQLPreparedStatement::AffectedRows() {
  if (QueryHandle == nullptr) return -1;
  const int Count = static_cast<int>(RawToIntDef(FPlainDriver->GetCommandTuples(QueryHandle), 0));
  ClearQueryHandle();
  return Count;
}

// FReadAhead is both input and output here. It is turned Off whenever the result handed back is
// complete, and ExecuteQueryPrepared and CreateResultSet read it afterwards to learn whether rows
// are still to come on the connection.
template <class TExec, class TSend>
PGresult* TZPostgreSQLPreparedStatement::RunQuery(TExec Exec, TSend Send, bool ServerPrepared) {
  // A statement the server prepared is one statement.
  if (FReadAhead != TZPostgreSQLReadAhead::Off && !ServerPrepared && !IsOneStatement())
    FReadAhead = TZPostgreSQLReadAhead::Off;
  if (FReadAhead == TZPostgreSQLReadAhead::Off) return Exec();
  // libpq's send calls return 1 on success. The null result makes IsRowResult false, and the
  // CheckError that follows reports the failure.
  if (Send() != 1) {
    FReadAhead = TZPostgreSQLReadAhead::Off;
    return nullptr;  // the connection's error message tells why
  }
  // libpq accepts this switch only right after the send, before the first result is fetched.
  FPlainDriver->PQsetSingleRowMode(FConnectionHandle);
  PGresult* First = FPlainDriver->PGGetResult(FConnectionHandle);
  const ExecStatusType Status = First ? FPlainDriver->PQresultStatus(First) : PGRES_FATAL_ERROR;
  // FReadAhead stays on only in this case. A query that finds no rows answers with PGRES_TUPLES_OK
  // at once and takes the ordinary path below.
  if (Status == PGRES_SINGLE_TUPLE) return First;
  // No rows, a command or an error: nothing follows but the end; once it
  // is read the connection is free and the result is an ordinary one. A
  // COPY goes on on the connection, as after PQexec.
  if (Status != PGRES_COPY_IN && Status != PGRES_COPY_OUT && Status != PGRES_COPY_BOTH)
    DrainPostgreSQLResults(FPlainDriver.get(), FConnectionHandle);
  FReadAhead = TZPostgreSQLReadAhead::Off;
  return First;
}

bool TZPostgreSQLPreparedStatement::IsOneStatement() {
  // The answer is kept for the text last looked at, so repeated runs do not tokenize again.
  // FOneStatementSQL starts out empty, before anything was examined, so an empty text does not
  // count as a match.
  if (FOneStatementSQL == FWSQL && !FOneStatementSQL.empty()) return FOneStatement;
  FOneStatementSQL = FWSQL;
  FOneStatement = true;
  const TZTokenDynArray Tokens =
      GetTokenizer()->TokenizeBuffer(FWSQL, TZTokenOptions{toSkipEOF, toSkipComments, toSkipWhitespaces});
  bool Ended = false;
  // Anything but another semicolon after the first one means a second statement: "SELECT 1;;" is
  // one, "SELECT 1; SELECT 2" is not. Working on tokens keeps a semicolon inside a string literal
  // from counting, and skipped comments may follow the end.
  for (const TZToken& Token : Tokens) {
    const bool Semicolon = Token.TokenType == ttSymbol && Token.Value == u";";
    if (Ended && !Semicolon) {
      FOneStatement = false;
      break;
    }
    Ended = Ended || Semicolon;
  }
  return FOneStatement;
}

// A query that found nothing also has PGRES_TUPLES_OK and so still yields a result set, an empty
// one. A single tuple is the first row of a result being read ahead.
bool TZPostgreSQLPreparedStatement::IsRowResult(PGresult* Result) {
  if (Result == nullptr) return false;
  const ExecStatusType Status = FPlainDriver->PQresultStatus(Result);
  return Status == PGRES_TUPLES_OK || Status == PGRES_SINGLE_TUPLE;
}

Ref<IZResultSet> TZPostgreSQLPreparedStatement::CreateResultSet(PGresult* Result) {
  const Ref<IZStatement> Self(static_cast<IZStatement*>(this));
  Ref<IZResultSet> Native =
      MakeRef<TZPostgreSQLResultSet>(FPlainDriver, Self, FWSQL, FConnectionHandle, Result, FCachedLob,
                                     GetChunkSize(), FUndefinedVarcharAsStringLength, FReadAhead);
  // The result set owns the libpq result from here on.
  if (Result == QueryHandle) QueryHandle = nullptr;
  Ref<IZResultSet> ResultSet = Native;
  if (GetResultSetConcurrency() == rcUpdatable) {
    // For an updatable query the caller gets a cache on top of the native set. The cache reads its
    // rows from there, and the resolver works from the same metadata.
    auto* NativeSet = dynamic_cast<TZAbstractResultSet*>(Native.get());
    Ref<IZCachedResolver> Resolver = MakeRef<TZPostgreSQLCachedResolver>(Self, Native->GetMetaData());
    Ref<TZCachedResultSet> Cached =
        MakeRef<TZCachedResultSet>(NativeSet->ColumnsInfo(), Native, FWSQL, Resolver, FConSettings);
    // The client's result keeps every row (a forward-only one lets go of
    // those passed): the cache copies only those edited.
    if (GetResultSetType() != rtForwardOnly) Cached->ReadUnmodifiedRowsFromSource();
    Cached->SetConcurrency(rcUpdatable);
    ResultSet = Cached;
  }
  // A plain pointer that holds no reference. For an updatable query it points to the cache, so the
  // cast to TZPostgreSQLResultSet in ExecuteQueryPrepared fails and the next run builds a new set.
  FOpenResultSet = ResultSet.get();
  return ResultSet;
}

Ref<IZResultSet> TZPostgreSQLPreparedStatement::ExecuteQueryPrepared() {
  PrepareOpenResultSetForReUse();
  // A scrollable set needs the whole result at hand. Streaming also asks for read-only, so a
  // forward-only updatable query is Stored even with FSingleRowMode on.
  if (GetResultSetType() != rtForwardOnly)
    FReadAhead = TZPostgreSQLReadAhead::Off;
  else if (FSingleRowMode && GetResultSetConcurrency() == rcReadOnly)
    FReadAhead = TZPostgreSQLReadAhead::Streamed;
  else
    FReadAhead = TZPostgreSQLReadAhead::Stored;
  // The guard resets the mode on every way out, exceptions included. ExecuteUpdatePrepared and
  // ExecutePrepared do not set FReadAhead themselves and count on finding it Off.
  struct TEndReadAhead {
    TZPostgreSQLReadAhead& ReadAhead;
    ~TEndReadAhead() { ReadAhead = TZPostgreSQLReadAhead::Off; }
  } EndReadAhead{FReadAhead};
  Execute();
  Ref<IZResultSet> Result;
  if (IsRowResult(QueryHandle)) {
    auto* Open = dynamic_cast<TZPostgreSQLResultSet*>(FOpenResultSet);
    // The comparison comes after Execute because RunQuery may have turned reading ahead off. An
    // open set is kept only if it reads its rows the way this result delivers them.
    if (Open != nullptr && Open->IsReadingAhead() == (FReadAhead != TZPostgreSQLReadAhead::Off)) {
      if (FReadAhead != TZPostgreSQLReadAhead::Off)
        Open->ReadAheadAgain(std::exchange(QueryHandle, nullptr), FReadAhead);
      // The set kept for reuse takes the new rows on its first move.
      Result = Ref<IZResultSet>(FOpenResultSet);
    } else {
      // The open set cannot take this result, so it is closed before its successor is made. The
      // field is emptied before Close runs and no longer points to the closing set.
      if (IZResultSet* Open = std::exchange(FOpenResultSet, nullptr)) Open->Close();
      Result = CreateResultSet(QueryHandle);
    }
  }
  // Without a row result the method returns null, and a command's result stays in QueryHandle
  // until the next run or Unprepare frees it.
  TZAbstractPreparedStatement::ExecuteQueryPrepared();
  return Result;
}

int TZPostgreSQLPreparedStatement::ExecuteUpdatePrepared() {
  Execute();
  // If the SQL returned rows after all, they are freed here together with the result; only the
  // count is kept.
  FLastUpdateCount = AffectedRows();
  TZAbstractPreparedStatement::ExecuteUpdatePrepared();
  return FLastUpdateCount;
}

bool TZPostgreSQLPreparedStatement::ExecutePrepared() {
  PrepareLastResultSetForReUse();
  Execute();
  bool HasResultSet = false;
  // The status of the result decides, not the text of the SQL, so an INSERT with RETURNING gives a
  // result set. Reading ahead is off on this path, and the result is complete.
  if (IsRowResult(QueryHandle)) {
    SetLastResultSet(CreateResultSet(QueryHandle));
    HasResultSet = true;
  } else {
    FLastUpdateCount = AffectedRows();
  }
  TZAbstractPreparedStatement::ExecutePrepared();
  return HasResultSet;
}

// ---------------------------------------------------------------------------
// Classic kind
// ---------------------------------------------------------------------------

RawByteString TZPostgreSQLClassicPreparedStatement::GetPrepareSQLPrefix() {
  // The quotes are needed because the plan name starts with a digit, which a bare identifier may
  // not.
  return "PREPARE \"" + FRawPlanName + "\" AS ";
}

void TZPostgreSQLClassicPreparedStatement::BindInParameters() {
  int ParamCount = 0;
  for (bool IsParam : FIsParamIndex) ParamCount += IsParam ? 1 : 0;
  if (ParamCount == 0) {
    // Without parameters the statement's own text is sent, not an EXECUTE of the plan.
    FExecSQL = FaSQL;
  } else {
    if (ParamCount > FInParamCount) RaiseParameterCount();
    // With plan 740962, the integer 5 and a null, the text becomes EXECUTE "740962"('5',NULL); and
    // the plan supplies the types. That is why numbers go quoted and dates without a cast.
    FExecSQL = "EXECUTE \"" + FRawPlanName + "\"(";
    for (int i = 0; i < ParamCount; ++i) {
      if (i > 0) FExecSQL += ',';
      AppendSQLLiteral(
          FExecSQL,
          PGPrepareAnsiSQLParam(FInParamValues[i], FClientVariantManger.get(), FPostgreSQLConnection.get(),
                                GetChunkSize(), FInParamTypes[i], FOidAsBlob, false, true, FConSettings));
    }
    FExecSQL += ");";
  }
  TZAbstractPreparedStatement::BindInParameters();
}

void TZPostgreSQLClassicPreparedStatement::ExecuteInternal(const RawByteString& SQL, TExecKind Kind) {
  const RawByteString& Text = Kind == TExecKind::ExecutePrepared ? FExecSQL : SQL;
  auto Exec = [&] { return FPlainDriver->ExecuteQuery(FConnectionHandle, Text.c_str()); };
  // PREPARE returns no rows and must run at once. FReadAhead may already be on at that point,
  // since ExecuteQueryPrepared sets it before Execute calls Prepare.
  const bool CarriesQuery = Kind == TExecKind::ExecutePrepared || Kind == TExecKind::Execute;
  QueryHandle = CarriesQuery
                    ? RunQuery(
                          Exec, [&] { return FPlainDriver->SendQuery(FConnectionHandle, Text.c_str()); },
                          Kind == TExecKind::ExecutePrepared)
                    : Exec();
  switch (Kind) {
    case TExecKind::Prepare: {
      RawByteString State;
      CheckError(FaSQL, lcPrepStmt, QueryHandle, &State);
      // 42P18 says that the server could not determine a parameter's type. No plan exists, so no
      // name is registered, and Execute goes on with literals. CheckError has already let go of
      // the failed result.
      if (State == "42P18") {
        Findeterminate_datatype = true;
      } else {
        ClearQueryHandle();
        FPostgreSQLConnection->RegisterPreparedStmtName(FRawPlanName);
      }
      break;
    }
    case TExecKind::ExecutePrepared:
      CheckError(FaSQL, lcExecPrepStmt, QueryHandle);
      break;
    case TExecKind::Unprepare:
      CheckError(FaSQL, lcUnprepStmt, QueryHandle);
      break;
    case TExecKind::Execute:
      CheckError(FaSQL, lcExecute, QueryHandle);
      break;
  }
}

// ---------------------------------------------------------------------------
// libpq kind
// ---------------------------------------------------------------------------

void TZPostgreSQLCAPIPreparedStatement::PrepareInParameters() {
  // An emulated statement writes its values into the SQL and needs no arrays.
  if (Findeterminate_datatype) return;
  FPQparamValues.assign(static_cast<std::size_t>(FInParamCount), nullptr);
  FPQparamLengths.assign(static_cast<std::size_t>(FInParamCount), 0);
  FPQparamFormats.assign(static_cast<std::size_t>(FInParamCount), 0);
  FParamTexts.assign(static_cast<std::size_t>(FInParamCount), RawByteString());
}

void TZPostgreSQLCAPIPreparedStatement::UnPrepareInParameters() {
  FPQparamValues.clear();
  FPQparamLengths.clear();
  FPQparamFormats.clear();
  FParamTexts.clear();
}

// The arrays get one entry for each placeholder, not for each value set, because the server
// refuses an execution with any other count. Surplus values are ignored and missing ones raise an
// error.
void TZPostgreSQLCAPIPreparedStatement::BindInParameters() {
  int ParamCount = 0;
  for (bool IsParam : FIsParamIndex) ParamCount += IsParam ? 1 : 0;
  if (ParamCount > FInParamCount) RaiseParameterCount();
  const auto Count = static_cast<std::size_t>(ParamCount);
  FPQparamValues.assign(Count, nullptr);
  FPQparamLengths.assign(Count, 0);
  FPQparamFormats.assign(Count, 0);
  // FPQparamValues will point into these strings, so the vector must not be resized between the
  // loop below and the execution.
  FParamTexts.assign(Count, RawByteString());
  const TZFormatSettings& Format = FConSettings->WriteFormatSettings;
  for (std::size_t i = 0; i < Count; ++i) {
    TZVariant& Value = FInParamValues[i];
    // The entry stays a null pointer, which libpq sends as SQL NULL.
    if (FClientVariantManger->IsNull(Value)) continue;
    RawByteString& Text = FParamTexts[i];
    bool IsNull = false;
    // All number types are folded onto stLong to share one case. The real type still goes to
    // NumberToSQLText.
    switch (IsNumberType(FInParamTypes[i]) ? stLong : FInParamTypes[i]) {
      case stLong:
        Text = NumberToSQLText(FClientVariantManger.get(), Value, FInParamTypes[i], ParamNonFiniteTexts());
        break;
      case stBoolean:
        Text = FClientVariantManger->GetAsBoolean(Value) ? "t" : "f";
        break;
      case stString:
      case stUnicodeString:
        Text = FClientVariantManger->GetAsRawByteString(Value, ClientCPOf(FConSettings));
        break;
      case stBytes: {
        const TBytes Bytes = FClientVariantManger->GetAsBytes(Value);
        Text.assign(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
        // Format 1 marks the value as binary: the bytes go out unescaped, and libpq takes their
        // number from FPQparamLengths, so zero bytes inside them are kept.
        FPQparamFormats[i] = 1;
        break;
      }
      case stGUID:
        Text = GuidText(FClientVariantManger.get(), Value);
        break;
      case stDate:
        Text = DateTimeToRawSQLDate(FClientVariantManger->GetAsDateTime(Value), Format, false);
        break;
      case stTime:
        Text = TimeColumnToRawSQLTime(FClientVariantManger->GetAsDateTime(Value), Format, false);
        break;
      case stTimestamp:
        Text = DateTimeToRawSQLTimeStamp(FClientVariantManger->GetAsDateTime(Value), Format, false);
        break;
      case stAsciiStream:
      case stUnicodeStream:
      case stBinaryStream: {
        Ref<IZBlob> Lob = BlobOf(FClientVariantManger.get(), Value);
        if (!Lob || Lob->IsEmpty()) {
          IsNull = true;
        } else if (FInParamTypes[i] != stBinaryStream) {
          Text = ClobText(Lob.get(), FConSettings);
        } else if (FOidAsBlob) {
          // The parameter is the number WriteLargeObject returns, as decimal text, so the format
          // stays 0.
          Text = IntToRaw(
              std::uint64_t(WriteLargeObject(FPostgreSQLConnection.get(), Lob.get(), GetChunkSize())));
        } else {
          Text.assign(static_cast<const char*>(Lob->GetBuffer()), static_cast<std::size_t>(Lob->Length()));
          FPQparamFormats[i] = 1;
        }
        break;
      }
      default:
        RaiseUnsupportedParameterTypeException(FInParamTypes[i]);
    }
    // Without this skip the pointer would lead to an empty text, and the server would get an empty
    // string instead of NULL. An empty stString does go that way on purpose of its type: it is a
    // value, not a null.
    if (IsNull) continue;
    FPQparamValues[i] = Text.c_str();
    FPQparamLengths[i] = static_cast<int>(Text.size());
  }
  TZAbstractPreparedStatement::BindInParameters();
}

void TZPostgreSQLCAPIPreparedStatement::ExecuteInternal(const RawByteString& SQL, TExecKind Kind) {
  switch (Kind) {
    case TExecKind::Prepare: {
      // No parameter types are given, so the server infers each from the SQL. Where it cannot, it
      // answers 42P18.
      QueryHandle = FPlainDriver->Prepare(FConnectionHandle, FRawPlanName.c_str(), SQL.c_str(),
                                          static_cast<int>(FPQparamValues.size()), nullptr);
      RawByteString State;
      CheckError(FaSQL, lcPrepStmt, QueryHandle, &State);
      if (State == "42P18") {
        Findeterminate_datatype = true;
      } else {
        ClearQueryHandle();
        FPostgreSQLConnection->RegisterPreparedStmtName(FRawPlanName);
      }
      break;
    }
    case TExecKind::ExecutePrepared: {
      const int Count = static_cast<int>(FPQparamValues.size());
      QueryHandle = RunQuery(
          [&] {
            // The last argument, 0, asks for the result columns as text. The send variant below
            // must pass the same arguments, as either may run the plan.
            return FPlainDriver->ExecPrepared(FConnectionHandle, FRawPlanName.c_str(), Count,
                                              FPQparamValues.data(), FPQparamLengths.data(),
                                              FPQparamFormats.data(), 0);
          },
          [&] {
            return FPlainDriver->SendQueryPrepared(FConnectionHandle, FRawPlanName.c_str(), Count,
                                                   FPQparamValues.data(), FPQparamLengths.data(),
                                                   FPQparamFormats.data(), 0);
          },
          true);
      CheckError(FaSQL, lcExecPrepStmt, QueryHandle);
      break;
    }
    case TExecKind::Unprepare:
      QueryHandle = FPlainDriver->ExecuteQuery(FConnectionHandle, SQL.c_str());
      CheckError(FaSQL, lcUnprepStmt, QueryHandle);
      break;
    case TExecKind::Execute:
      // This text may hold several statements, so RunQuery is told that it is not server-prepared
      // and checks before it reads ahead.
      QueryHandle = RunQuery([&] { return FPlainDriver->ExecuteQuery(FConnectionHandle, SQL.c_str()); },
                             [&] { return FPlainDriver->SendQuery(FConnectionHandle, SQL.c_str()); }, false);
      CheckError(FaSQL, lcExecute, QueryHandle);
      break;
  }
}

// ---------------------------------------------------------------------------
// Callable statement
// ---------------------------------------------------------------------------

TZPostgreSQLCallableStatement::TZPostgreSQLCallableStatement(const Ref<IZPostgreSQLConnection>& Connection,
                                                             const UnicodeString& SQL, TStrings* Info)
    : TZAbstractCallableStatement(Connection, SQL, Info),
      FPostgreSQLConnection(Connection),
      FPlainDriver(Connection->GetPlainDriver()) {
  // RunCall reads the result for the output parameters and then moves back before the first row,
  // which a forward-only set could not do.
  SetResultSetType(rtScrollInsensitive);
  const UnicodeString OidAsBlob = DefineStatementParameter(this, u"oidasblob", u"");
  FOidAsBlob = OidAsBlob.empty() ? Connection->IsOidAsBlob() : StrToBoolEx(OidAsBlob);
  FUndefinedVarcharAsStringLength = static_cast<int>(
      UnicodeToIntDef(DefineStatementParameter(this, u"Undefined_Varchar_AsString_Length", u"0"), 0));
}

// FSQL holds the function's name here. With the name add2 and the integers 1 and 2 this gives
// SELECT * FROM add2(1,2), and without inputs add2().
RawByteString TZPostgreSQLCallableStatement::CallSQL() {
  RawByteString Result = "SELECT * FROM " + ZUnicodeToRaw(FSQL, ClientCPOf(FConSettings)) + "(";
  for (int i = 0; i < FInParamCount; ++i) {
    if (i > 0) Result += ',';
    AppendSQLLiteral(Result, PGPrepareAnsiSQLParam(FInParamValues[i], FClientVariantManger.get(),
                                                   FPostgreSQLConnection.get(), GetChunkSize(),
                                                   FInParamTypes[i], FOidAsBlob, true, false, FConSettings));
  }
  return Result + ")";
}

Ref<IZResultSet> TZPostgreSQLCallableStatement::RunCall(int& AffectedRows) {
  // This comes first because CallSQL writes one literal for each of the FInParamCount values.
  TrimInParameters();
  const RawByteString SQL = CallSQL();
  SetASQL(SQL);
  PGconn* Handle = FPostgreSQLConnection->GetConnectionHandle();
  PGresult* Result = FPlainDriver->ExecuteQuery(Handle, SQL.c_str());
  CheckPostgreSQLError(FConnection.get(), FPlainDriver.get(), Handle, lcExecute, SQL, Result);
  if (DriverManager()->HasLoggingListener())
    DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, SQL);
  // -1 stands for no result at all; a result that reports no count gives 0.
  AffectedRows = -1;
  if (Result == nullptr) return nullptr;
  AffectedRows = static_cast<int>(RawToIntDef(FPlainDriver->GetCommandTuples(Result), 0));
  Ref<IZResultSet> RS = MakeRef<TZPostgreSQLResultSet>(
      FPlainDriver, Ref<IZStatement>(static_cast<IZStatement*>(this)), FWSQL, Handle, Result, FCachedLob,
      GetChunkSize(), FUndefinedVarcharAsStringLength);
  // The output parameters are taken before the caller sees the set. Moving back afterwards lets
  // the caller's first move still reach the first row.
  AssignOutParamValuesFromResultSet(RS.get(), FOutParamValues, FOutParamCount, FDBParamTypes);
  RS->BeforeFirst();
  return RS;
}

Ref<IZResultSet> TZPostgreSQLCallableStatement::ExecuteQueryPrepared() {
  int Affected;
  return RunCall(Affected);
}

int TZPostgreSQLCallableStatement::ExecuteUpdatePrepared() {
  int Affected;
  Ref<IZResultSet> RS = RunCall(Affected);
  // The output parameters were already read in RunCall, so the rows can be let go.
  if (RS) RS->Close();
  FLastUpdateCount = Affected;
  return Affected;
}

// ---------------------------------------------------------------------------
// Resolver and factory
// ---------------------------------------------------------------------------

bool TZPostgreSQLCachedResolver::CheckKeyColumn(int ColumnIndex) {
  IZResultSetMetadata* Metadata = FMetadata;
  const TZSQLType Type = Metadata->GetColumnType(ColumnIndex);
  // A computed column has no table name and cannot be searched for in a table. Binary streams and
  // unknown types are ruled out because a key has to be compared in a WHERE condition.
  return !Metadata->GetTableName(ColumnIndex).empty() && !Metadata->GetColumnName(ColumnIndex).empty() &&
         Metadata->IsSearchable(ColumnIndex) && Type != stUnknown && Type != stBinaryStream;
}

UnicodeString TZPostgreSQLCachedResolver::FormNotHeldCondition(const TZResolverParameter& Column,
                                                               const UnicodeString& QuotedName,
                                                               TZRowAccessor* OldRowAccessor) {
  const std::optional<double> Days = OldRowAccessor->GetKeptDays(Column.ColumnIndex);
  // An empty text means that this method has no condition to offer, as for a finite date or one
  // without kept days. For a column "d" holding negative infinity the result is "d"='-infinity'.
  if (!Days || !std::isinf(*Days)) return UnicodeString();
  return QuotedName + (*Days > 0 ? u"='infinity'" : u"='-infinity'");
}

Ref<IZPreparedStatement> CreatePostgreSQLPreparedStatement(TZPostgreSQLConnection* Connection,
                                                           const UnicodeString& SQL, TStrings* Info) {
  const Ref<IZPostgreSQLConnection> PGConnection(Connection);
  // The kind is fixed when the statement is created: major version 7 gets the classic one, 8 the
  // libpq one.
  if (Connection->GetServerMajorVersion() < 8)
    return MakeRef<TZPostgreSQLClassicPreparedStatement>(PGConnection, SQL, Info);
  return MakeRef<TZPostgreSQLCAPIPreparedStatement>(PGConnection, SQL, Info);
}

}  // namespace tmx
