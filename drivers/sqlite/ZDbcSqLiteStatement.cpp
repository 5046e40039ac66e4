/*
 * Runs one SQLite statement through its C API: compiles the text, binds the parameters, takes the
 * first step and hands over either a result set or a count of changed rows. The three execute
 * methods share BindAndStep, which closes the previous result set, prepares, binds and steps once,
 * so a result set starts on a statement that has already stepped. The statement handle is shared
 * with that result set, which is why it is closed before a new run or an unprepare. Bound text and
 * blobs stay in FBoundBytes, because the library reads them there without a copy.
 */
#include "drivers/sqlite/ZDbcSqLiteStatement.h"

#include <algorithm>
#include <cmath>

#include "drivers/sqlite/ZDbcSqLite.h"
#include "drivers/sqlite/ZDbcSqLiteResultSet.h"
#include "drivers/sqlite/ZDbcSqLiteUtils.h"
#include "platform/classes/CheckedNumbers.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

TZSQLiteCAPIPreparedStatement::TZSQLiteCAPIPreparedStatement(const Ref<IZSQLitePlainDriver>& PlainDriver,
                                                             const Ref<IZConnection>& Connection,
                                                             const UnicodeString& SQL, TStrings* Info,
                                                             sqlite3* Handle)
    : TZAbstractPreparedStatement(Connection, SQL, Info), FHandle(Handle), FPlainDriver(PlainDriver) {
  // The handle can only step forward. A scrollable or updatable request is met by the cache that
  // CreateResultSet puts on top.
  SetResultSetType(rtForwardOnly);
  FBindDoubleDateTimeValues =
      StrToBoolEx(DefineStatementParameter(this, u"BindDoubleDateTimeValues", u"false"));
  FUndefinedVarcharAsStringLength =
      UnicodeToIntDef(DefineStatementParameter(this, u"Undefined_Varchar_AsString_Length", u"0"), 0);
  fBindOrdinalBoolValues = StrToBoolEx(DefineStatementParameter(this, u"BindOrdinalBoolValues", u"false"));
  FExtendedErrorMessage = StrToBoolEx(DefineStatementParameter(this, u"ExtendedErrorMessage", u"false"));
}

TZSQLiteCAPIPreparedStatement::TZSQLiteCAPIPreparedStatement(const Ref<IZSQLitePlainDriver>& PlainDriver,
                                                             const Ref<IZConnection>& Connection,
                                                             TStrings* Info, sqlite3* Handle)
    : TZSQLiteCAPIPreparedStatement(PlainDriver, Connection, UnicodeString(), Info, Handle) {}

TZSQLiteCAPIPreparedStatement::~TZSQLiteCAPIPreparedStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
  // Unprepare and AfterClose set the handle to null when they finalize it, so this frees only a
  // handle that is still left, and not a second time.
  if (FStmtHandle != nullptr) FPlainDriver->finalize(FStmtHandle);
}

void TZSQLiteCAPIPreparedStatement::CheckError(int ErrorCode, TZLoggingCategory Category,
                                               const RawByteString& LogText) {
  CheckSQLiteError(FPlainDriver.get(), FHandle, ErrorCode, Category, LogText, FConSettings,
                   FExtendedErrorMessage);
}

// The interrupt works on the connection handle, so other statements running on the same connection
// are stopped as well.
void TZSQLiteCAPIPreparedStatement::Cancel() {
  FPlainDriver->Interrupt(FHandle);
}

// The code is that of the last compile, bind or step, or of the reset in ExecutePrepared. The
// results of finalize and of the other resets are not stored in it.
int TZSQLiteCAPIPreparedStatement::GetLastErrorCodeAndHandle(sqlite3_stmt*& StmtHandle) {
  StmtHandle = FStmtHandle;
  return FErrorCode;
}

void TZSQLiteCAPIPreparedStatement::Prepare() {
  if (IsPrepared()) return;
  const RawByteString& SQL = ASQL();
  const char* Tail = nullptr;
  FErrorCode =
      FPlainDriver->Prepare_v2(FHandle, SQL.data(), static_cast<int>(SQL.size()), FStmtHandle, &Tail);
  CheckError(FErrorCode, lcPrepStmt, SQL);
  // Tail points into the buffer of SQL, so the rest is measured from that buffer's end. For
  // "SELECT 1; SELECT 2" (18 bytes) the tail starts at byte 9 and 9 bytes are left to look at.
  if (Tail != nullptr) RefuseFurtherStatements(Tail, static_cast<int>(SQL.data() + SQL.size() - Tail));
  TZAbstractPreparedStatement::Prepare();
}

// A compiled statement holds one statement of the text: a text with more
// is refused, rather than its other statements silently left out. What
// follows the first may be empty, spaces, semicolons or comments.
void TZSQLiteCAPIPreparedStatement::RefuseFurtherStatements(const char* Tail, int Len) {
  sqlite3_stmt* Next = nullptr;
  const int Code = FPlainDriver->Prepare_v2(FHandle, Tail, Len, Next, nullptr);
  // SQLite compiles blanks or a comment to no statement without an error, so "SELECT 1; -- note"
  // passes. A rest that fails to compile is refused too, with the same message as a second valid
  // statement.
  if (Code == SQLITE_OK && Next == nullptr) return;
  if (Next != nullptr) FPlainDriver->finalize(Next);
  // The first statement compiled well but must not stay behind: with the handle null, a later
  // Prepare starts afresh and no other method finalizes it again.
  FPlainDriver->finalize(FStmtHandle);
  FStmtHandle = nullptr;
  throw EZSQLException(
      "SQL Error: the text holds more than one statement; SQLite runs one statement at a time");
}

void TZSQLiteCAPIPreparedStatement::PrepareInParameters() {
  // SQLite counts distinct parameters, not their places in the text: a name used twice, as in "a =
  // :x OR b = :x", counts 1.
  if (FPlainDriver->bind_parameter_count(FStmtHandle) != FInParamCount)
    throw Exception("Invalid InParamCount");
}

void TZSQLiteCAPIPreparedStatement::CloseOpenResultSet() {
  // The local reference keeps the result set alive until its Close returns, even if FLastResultSet
  // is cleared meanwhile.
  if (const Ref<IZResultSet> Last = FLastResultSet) Last->Close();
  if (IZResultSet* Open = FOpenResultSet) {
    // FOpenResultSet is a plain pointer that owns nothing. It is cleared before Close, so a call
    // that comes back here during the closing does not close the same object twice.
    FOpenResultSet = nullptr;
    Open->Close();
  }
}

void TZSQLiteCAPIPreparedStatement::Unprepare() {
  // The result sets read the statement handle: they go before it does.
  CloseOpenResultSet();
  TZAbstractPreparedStatement::Unprepare();
  if (FStmtHandle != nullptr) {
    const int Code = FPlainDriver->finalize(FStmtHandle);
    // The handle and the kept bytes are dropped before the code is checked, so an error raised
    // here leaves no stale handle. The bytes go after finalize, since the statement points at them
    // until then.
    FStmtHandle = nullptr;
    FBoundBytes.clear();
    CheckError(Code, lcUnprepStmt, "sqlite3_finalize");
  }
}

void TZSQLiteCAPIPreparedStatement::AfterClose() {
  // A handle whose parameter check failed is compiled but not prepared.
  if (FStmtHandle != nullptr) {
    FPlainDriver->finalize(FStmtHandle);
    FStmtHandle = nullptr;
  }
  FBoundBytes.clear();
  TZAbstractPreparedStatement::AfterClose();
}

// SQLITE_STATIC makes the library keep the pointer instead of copying, so the slot must stay
// unchanged until the parameter is bound anew or the statement is finalized. The index i is
// 0-based, while SQLite numbers parameters from 1.
int TZSQLiteCAPIPreparedStatement::BindKeptText(int i, RawByteString Bytes) {
  RawByteString& Kept = FBoundBytes[static_cast<std::size_t>(i)];
  Kept = std::move(Bytes);
  return FPlainDriver->bind_text(FStmtHandle, i + 1, Kept.data(), static_cast<int>(Kept.size()),
                                 SQLITE_STATIC);
}

// Follows the same lifetime rule as BindKeptText. A parameter is bound by only one of the two, so
// they can share its slot.
int TZSQLiteCAPIPreparedStatement::BindKeptBlob(int i, RawByteString Bytes) {
  RawByteString& Kept = FBoundBytes[static_cast<std::size_t>(i)];
  Kept = std::move(Bytes);
  return FPlainDriver->bind_blob(FStmtHandle, i + 1, Kept.data(), static_cast<int>(Kept.size()),
                                 SQLITE_STATIC);
}

// A decimal or currency is bound as a column of numeric affinity keeps its text: an
// integer that fits 64 bits as that integer (a double would round it past
// 2^53), any other number as the nearest double, rounded here once from the
// decimal's digits (the library's own reading of number text misses the
// nearest double, and an extended's cast would round twice).
int TZSQLiteCAPIPreparedStatement::BindDecimal(int i) {
  TZVariant& Value = FInParamValues[i];
  const int Index = i + 1;
  if (Value.VType == vtFloat) {
    if (const auto Integer = Int64OfIntegralFloat(Value.VFloat))
      return FPlainDriver->bind_int64(FStmtHandle, Index, *Integer);
    // Infinities and NaN have no decimal digits to round from, so they skip the text road. SQLite
    // turns a bound NaN into NULL.
    if (!std::isfinite(Value.VFloat))
      return FPlainDriver->bind_double(FStmtHandle, Index, static_cast<double>(Value.VFloat));
    // The decimal the extended stands for: its shortest text.
    const std::string Text = ShortestFloatText(Value.VFloat);
    return FPlainDriver->bind_double(FStmtHandle, Index, FloatFromNumberText<double>(Text.data(), Text.size(), Index));
  }
  const RawByteString Text = DecimalParamText(FClientVariantManger.get(), Value, stBigDecimal);
  // "9007199254740993" (2^53 + 1) is bound exactly as an integer; as a double it would become
  // 9007199254740992.
  if (const auto Integer = Int64OfDecimalText(Text)) return FPlainDriver->bind_int64(FStmtHandle, Index, *Integer);
  return FPlainDriver->bind_double(FStmtHandle, Index, FloatFromNumberText<double>(Text.data(), Text.size(), Index));
}

// Expects a value that is not null, as BindInParameters binds nulls itself. The declared parameter
// type picks the storage, not the type the variant holds, and the library's code goes back to the
// caller to be checked.
int TZSQLiteCAPIPreparedStatement::BindValue(int i) {
  TZVariant& Value = FInParamValues[i];
  const int Index = i + 1;
  const TZFormatSettings& Write = FConSettings->WriteFormatSettings;
  switch (FInParamTypes[i]) {
    case stBoolean: {
      const bool B = FClientVariantManger->GetAsBoolean(Value);
      if (fBindOrdinalBoolValues) return FPlainDriver->bind_int(FStmtHandle, Index, B ? 1 : 0);
      return BindKeptText(i, B ? "Y" : "N");
    }
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stInteger:
      return FPlainDriver->bind_int(FStmtHandle, Index,
                                    static_cast<int>(FClientVariantManger->GetAsInteger(Value)));
    // An unsigned 32-bit value belongs here too: 4294967295 does not fit the signed int of
    // bind_int.
    case stLongWord:
    case stULong:
    case stLong:
      return FPlainDriver->bind_int64(FStmtHandle, Index, FClientVariantManger->GetAsInteger(Value));
    case stBigDecimal:
    case stCurrency:
      return BindDecimal(i);
    case stFloat:
    case stDouble:
      return FPlainDriver->bind_double(FStmtHandle, Index,
                                       static_cast<double>(FClientVariantManger->GetAsFloat(Value)));
    case stString:
    case stUnicodeString:
      return BindKeptText(i, FClientVariantManger->GetAsRawByteString(Value, zCP_UTF8));
    case stBytes: {
      const TBytes Bytes = FClientVariantManger->GetAsBytes(Value);
      return BindKeptBlob(i, RawByteString(Bytes.begin(), Bytes.end()));
    }
    case stDate:
    case stTime:
    case stTimestamp: {
      const TDateTime DT = FClientVariantManger->GetAsDateTime(Value);
      // SQLite has no date type, so a moment is stored as a number or as text. As a number, noon
      // of 1899-12-31 (TDateTime 1.5) is Julian day 2415020.0.
      if (FBindDoubleDateTimeValues)
        return FPlainDriver->bind_double(FStmtHandle, Index, DateTimeToJulianDay(DT));
      const TZSQLType Type = FInParamTypes[i];
      return BindKeptText(i, Type == stDate   ? DateTimeToRawSQLDate(DT, Write, false)
                             : Type == stTime ? DateTimeToRawSQLTime(DT, Write, false)
                                              : DateTimeToRawSQLTimeStamp(DT, Write, false));
    }
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      Ref<IZBlob> Blob = Supports<IZBlob>(FClientVariantManger->GetAsInterface(Value));
      // A missing blob object and an empty one are both stored as NULL, and this test also guards
      // the calls on Blob below.
      if (!Blob || Blob->IsEmpty()) return FPlainDriver->bind_null(FStmtHandle, Index);
      // A negative length is raised to 0 first; cast directly, -1 would become 4294967295.
      const auto Len = static_cast<std::uint32_t>(std::max(Blob->Length(), 0));
      if (FInParamTypes[i] == stBinaryStream) {
        const auto* P = static_cast<const char*>(Blob->GetBuffer());
        return BindKeptBlob(i, RawByteString(P, Len));
      }
      // A character blob supplies its own UTF-8 text, while raw bytes must first be turned into
      // text under the connection's settings.
      if (Blob->IsClob()) return BindKeptText(i, RawByteString(Blob->GetUTF8String()));
      return BindKeptText(i, GetValidatedAnsiStringFromBuffer(Blob->GetBuffer(), Len, FConSettings));
    }
    default:
      RaiseUnsupportedParameterTypeException(FInParamTypes[i]);
  }
}

void TZSQLiteCAPIPreparedStatement::BindInParameters() {
  // Bindings survive a reset, so the old ones are cleared before the next assignment frees the
  // bytes they point at.
  FErrorCode = FPlainDriver->clear_bindings(FStmtHandle);
  CheckError(FErrorCode, lcBindPrepStmt, ASQL());
  // All slots are made at once: growing the container between two binds could move strings whose
  // addresses the library already holds.
  FBoundBytes.assign(static_cast<std::size_t>(FInParamCount), RawByteString());
  for (int i = 0; i < FInParamCount; ++i) {
    FErrorCode = FClientVariantManger->IsNull(FInParamValues[i]) ? FPlainDriver->bind_null(FStmtHandle, i + 1)
                                                                 : BindValue(i);
    CheckError(FErrorCode, lcBindPrepStmt, ASQL());
  }
  TZAbstractPreparedStatement::BindInParameters();
}

void TZSQLiteCAPIPreparedStatement::BindAndStep(TZLoggingCategory Category, const RawByteString& LogText) {
  // Must come first: the old result set reads the same handle, and SQLite refuses to bind to a
  // statement that is still in the middle of its rows.
  CloseOpenResultSet();
  Prepare();
  BindInParameters();
  // Taken after binding and right before the step, so that RowsChanged compares totals around this
  // run alone.
  FTotalChangesBefore = FPlainDriver->TotalChanges(FHandle);
  FErrorCode = FPlainDriver->Step(FStmtHandle);
  if (FErrorCode != SQLITE_ROW && FErrorCode != SQLITE_DONE) {
    // The statement stays usable for the next run.
    FPlainDriver->reset(FStmtHandle);
    // FErrorCode still holds the step's failure here, because the result of the reset above is not
    // stored.
    CheckError(FErrorCode, Category, LogText);
  }
}

// The library keeps the count of the last INSERT, UPDATE or DELETE through
// statements that change nothing (DDL, SELECT): those count 0 here.
int TZSQLiteCAPIPreparedStatement::RowsChanged() {
  const int Total = FPlainDriver->TotalChanges(FHandle);
  // If the total is 12 before and after, the run changed nothing and gives 0. If it goes from 12
  // to 15, Changes supplies the count, since the total would also include rows changed by
  // triggers.
  if (Total >= 0 && Total == FTotalChangesBefore) return 0;
  return FPlainDriver->Changes(FHandle);
}

// Call it only after BindAndStep, for a statement with columns: the native cursor takes the first
// step as already made.
Ref<IZResultSet> TZSQLiteCAPIPreparedStatement::CreateResultSet() {
  auto Native = MakeRef<TZSQLiteResultSet>(FPlainDriver, Ref<IZStatement>(this), FWSQL, FHandle, FStmtHandle,
                                           FUndefinedVarcharAsStringLength, FExtendedErrorMessage);
  Ref<IZResultSet> Result(static_cast<IZResultSet*>(Native.get()));
  if (GetResultSetConcurrency() == rcUpdatable || GetResultSetType() != rtForwardOnly) {
    Ref<IZCachedResolver> Resolver = MakeRef<TZSQLiteCachedResolver>(
        FPlainDriver.get(), FHandle, Ref<IZStatement>(this), Native->GetMetaData());
    auto Cached = MakeRef<TZCachedResultSet>(Result, FWSQL, Resolver, FConSettings);
    // The cache is always scrollable, even when only updatability was asked for; the concurrency
    // is passed on as requested.
    Cached->SetType(rtScrollInsensitive);
    Cached->SetConcurrency(GetResultSetConcurrency());
    Result = Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
  }
  // Remembers the outermost object, the cache if there is one, so CloseOpenResultSet closes what
  // the caller holds.
  FOpenResultSet = Result.get();
  return Result;
}

Ref<IZResultSet> TZSQLiteCAPIPreparedStatement::ExecuteQueryPrepared() {
  BindAndStep(lcOther, "Cannot retrieve Resultset data");
  Ref<IZResultSet> Result;
  // Without columns the statement has already done its work in the first step. It is reset and the
  // caller gets a null reference.
  if (FPlainDriver->column_count(FStmtHandle) == 0)
    FPlainDriver->reset(FStmtHandle);
  else
    Result = CreateResultSet();
  TZAbstractPreparedStatement::ExecuteQueryPrepared();
  return Result;
}

int TZSQLiteCAPIPreparedStatement::ExecuteUpdatePrepared() {
  // Zeroed first, so that a run that throws does not leave the count of an earlier one.
  FLastUpdateCount = 0;
  BindAndStep(lcExecPrepStmt, ASQL());
  const int Count = RowsChanged();
  FPlainDriver->reset(FStmtHandle);
  FLastUpdateCount = Count;
  TZAbstractPreparedStatement::ExecuteUpdatePrepared();
  return Count;
}

bool TZSQLiteCAPIPreparedStatement::ExecutePrepared() {
  BindAndStep(lcExecPrepStmt, "Step");
  bool Result = false;
  // Decided by the columns, not by the step's code: a SELECT that finds no rows still gives an
  // empty result set and true.
  if (FPlainDriver->column_count(FStmtHandle) > 0) {
    SetLastResultSet(CreateResultSet());
    Result = true;
  } else {
    FLastUpdateCount = RowsChanged();
    FErrorCode = FPlainDriver->reset(FStmtHandle);
    CheckError(FErrorCode, lcOther, "Reset");
  }
  TZAbstractPreparedStatement::ExecutePrepared();
  return Result;
}

}  // namespace tmx
