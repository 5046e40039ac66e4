#include "drivers/sqlite/ZDbcSqLiteResultSet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "drivers/sqlite/ZDbcSqLite.h"
#include "drivers/sqlite/ZDbcSqLiteStatement.h"
#include "drivers/sqlite/ZDbcSqLiteUtils.h"
#include "platform/classes/CheckedNumbers.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcMomentText.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcTimeDuration.h"

namespace tmx {

namespace {

// Type names of columns without a declared type, by the library's type of
// the first value; [0] when text of undefined length is a stream.
const char* NativeSQLite3Type(int LibraryType, bool UndefinedLengthIsZero) {
  switch (LibraryType) {
    case SQLITE_INTEGER:
      return "BIGINT";
    case SQLITE_FLOAT:
      return "DOUBLE";
    case SQLITE_TEXT:
      return UndefinedLengthIsZero ? "TEXT" : "CHAR";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "";
  }
}

// The entry points every step and getter calls, checked once: they are
// called without a test.
const TZSQLiteApi& RequireValueReaders(const TZSQLiteApi& Api) {
  const std::pair<const void*, const char*> Needed[] = {
      {reinterpret_cast<const void*>(Api.sqlite3_step), "sqlite3_step"},
      {reinterpret_cast<const void*>(Api.sqlite3_column_value), "sqlite3_column_value"},
      {reinterpret_cast<const void*>(Api.sqlite3_value_type), "sqlite3_value_type"},
      {reinterpret_cast<const void*>(Api.sqlite3_value_int), "sqlite3_value_int"},
      {reinterpret_cast<const void*>(Api.sqlite3_value_int64), "sqlite3_value_int64"},
      {reinterpret_cast<const void*>(Api.sqlite3_value_double), "sqlite3_value_double"},
      {reinterpret_cast<const void*>(Api.sqlite3_value_text), "sqlite3_value_text"},
      {reinterpret_cast<const void*>(Api.sqlite3_value_blob), "sqlite3_value_blob"},
      {reinterpret_cast<const void*>(Api.sqlite3_value_bytes), "sqlite3_value_bytes"}};
  for (const auto& [Entry, Name] : Needed)
    if (Entry == nullptr) RaiseMissingEntryPoint(Name);
  return Api;
}

// "YYYY-MM-DD" read directly (the default date format); false for any other
// text.
bool TryReadIsoDate(const char* P, std::size_t Len, TDateTime& Result) {
  if (Len != 10 || P[4] != '-' || P[7] != '-') return false;
  int Digits[8];
  const int At[8] = {0, 1, 2, 3, 5, 6, 8, 9};
  for (int i = 0; i < 8; ++i) {
    const char C = P[At[i]];
    if (C < '0' || C > '9') return false;
    Digits[i] = C - '0';
  }
  const int Year = Digits[0] * 1000 + Digits[1] * 100 + Digits[2] * 10 + Digits[3];
  return TryEncodeDate(Year, Digits[4] * 10 + Digits[5], Digits[6] * 10 + Digits[7], Result);
}

// The range error of GetInt, apart from its common road (which then needs
// no frame for the error's text).
[[gnu::noinline, gnu::cold]] std::int32_t Int32OrRangeError(std::int64_t Value, int ColumnIndex) {
  return CheckedInteger<std::int32_t>(Value, ColumnIndex);
}

// A number SQLite holds in a moment column that no date-time holds: a
// Julian day before the year 1, or a number SQLite reads as no date at all
// (below 0, past its last day). It is a value, never NULL: the number less
// 1899-12-30's Julian day goes with the error as its place among the
// column's numbers (the resolver finds the row by it).
[[noreturn, gnu::cold]] void RaiseJulianDayNotHeld(double JulianDay, int ColumnIndex) {
  throw EZValueNotHeld("Value " + ShortestFloatText(JulianDay) + " of column " + std::to_string(ColumnIndex) +
                           " is no date-time the platform holds (years 1 to 9999)",
                       JulianDay - JulianDayOfDateZero);
}

// Text in a moment column that is no date or time: a value, never NULL.
[[noreturn, gnu::cold]] void RaiseTextNotHeld(const char* P, std::size_t Len, int ColumnIndex) {
  throw EZValueNotHeld("Value '" + std::string(P, Len) + "' of column " + std::to_string(ColumnIndex) +
                       " is no date or time; select it as text to read it");
}

UnicodeString FromUtf8(const char* P) {
  return P ? ZConvertUTF8ToString(RawByteString(P), zCP_UTF8) : UnicodeString();
}

}  // namespace

// ---------------------------------------------------------------------------
// TZSQLiteResultSetMetadata
// ---------------------------------------------------------------------------

TZSQLiteResultSetMetadata::TZSQLiteResultSetMetadata(const Ref<IZDatabaseMetadata>& Metadata,
                                                     const UnicodeString& SQL,
                                                     TZAbstractResultSet* ParentResultSet)
    : TZAbstractResultSetMetadata(Metadata, SQL, ParentResultSet) {
  if (Metadata)
    if (Ref<IZSQLitePlainDriver> PlainDriver =
            Supports<IZSQLitePlainDriver>(Metadata->GetConnection()->GetIZPlainDriver()))
      FHas_ExtendedColumnInfos = PlainDriver->Has_sqlite3_column_table_name();
}

void TZSQLiteResultSetMetadata::ClearColumn(TZColumnInfo& ColumnInfo) {
  ColumnInfo.ReadOnly = true;
  ColumnInfo.Writable = false;
  ColumnInfo.DefinitelyWritable = false;
}

TZColumnNullableType TZSQLiteResultSetMetadata::IsNullable(int ColumnIndex) {
  if (IsAutoIncrement(ColumnIndex)) return ntNullable;
  return TZAbstractResultSetMetadata::IsNullable(ColumnIndex);
}

UnicodeString TZSQLiteResultSetMetadata::GetColumnName(int ColumnIndex) {
  if (!FHas_ExtendedColumnInfos && !FLoaded) LoadColumns();
  return ColumnInfo(ColumnIndex).ColumnName;
}

UnicodeString TZSQLiteResultSetMetadata::GetTableName(int ColumnIndex) {
  if (!FHas_ExtendedColumnInfos && !FLoaded) LoadColumns();
  return ColumnInfo(ColumnIndex).TableName;
}

UnicodeString TZSQLiteResultSetMetadata::GetSchemaName(int ColumnIndex) {
  return ColumnInfo(ColumnIndex).SchemaName;
}

UnicodeString TZSQLiteResultSetMetadata::GetCatalogName(int) {
  return UnicodeString();
}

void TZSQLiteResultSetMetadata::LoadColumns() {
  if (FHas_ExtendedColumnInfos)
    LoadColumnsFromCatalog();
  else
    TZAbstractResultSetMetadata::LoadColumns();
  FLoaded = true;
}

// ---------------------------------------------------------------------------
// TZSQLiteResultSet
// ---------------------------------------------------------------------------

TZSQLiteResultSet::TZSQLiteResultSet(const Ref<IZSQLitePlainDriver>& PlainDriver,
                                     const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                     sqlite3* Handle, sqlite3_stmt* StmtHandle,
                                     int UndefinedVarcharAsStringLength, bool ExtendedErrorMessage)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FApi(RequireValueReaders(PlainDriver->GetApi())),
      FHandle(Handle),
      FStmtHandle(StmtHandle),
      FPlainDriver(PlainDriver),
      FUndefinedVarcharAsStringLength(UndefinedVarcharAsStringLength),
      FExtendedErrorMessage(ExtendedErrorMessage) {
  if (PlainDriver->CompiledWith_SQLITE_ENABLE_COLUMN_METADATA())
    FMetadata =
        std::make_unique<TZSQLiteResultSetMetadata>(Statement->GetConnection()->GetMetadata(), SQL, this);
  SetConcurrency(rcReadOnly);
  Open();
}

TZSQLiteResultSet::~TZSQLiteResultSet() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TZSQLiteResultSet::CheckError(int ErrorCode, const RawByteString& LogText) {
  CheckSQLiteError(FPlainDriver.get(), FHandle, ErrorCode, lcOther, LogText, FConSettings,
                   FExtendedErrorMessage);
}

void TZSQLiteResultSet::Open() {
  if (GetConcurrency() == rcUpdatable) throw EZSQLException("Live query is not supported by this class");
  FColumnCount = FPlainDriver->column_count(FStmtHandle);
  FLastRowNo = 0;
  FColumnsInfo.clear();
  FDecimalColumns.clear();
  FMomentColumns.clear();
  const TZControlsCodePage CPType = FConSettings ? FConSettings->CPType : cCP_UTF16;
  for (int i = 0; i < FColumnCount; ++i) {
    auto Column = std::make_unique<TZColumnInfo>();
    Column->ColumnName = FromUtf8(FPlainDriver->column_origin_name(FStmtHandle, i));
    Column->ColumnLabel = FromUtf8(FPlainDriver->column_name(FStmtHandle, i));
    Column->TableName = FromUtf8(FPlainDriver->column_table_name(FStmtHandle, i));
    Column->CatalogName = FromUtf8(FPlainDriver->column_database_name(FStmtHandle, i));
    const char* Declared = FPlainDriver->column_decltype(FStmtHandle, i);
    RawByteString TypeName = Declared
                                 ? RawByteString(Declared)
                                 : RawByteString(NativeSQLite3Type(FPlainDriver->column_type(FStmtHandle, i),
                                                                   FUndefinedVarcharAsStringLength == 0));
    int Precision = 0, Decimals = 0;
    Column->ColumnType =
        ConvertSQLiteTypeToSQLType(TypeName, FUndefinedVarcharAsStringLength, Precision, Decimals, CPType);
    switch (Column->ColumnType) {
      case stString:
        Column->ColumnCodePage = zCP_UTF8;
        Column->ColumnDisplaySize = Precision;
        Column->CharOctedLength = Precision * 4;
        break;
      case stUnicodeString:
        Column->ColumnCodePage = zCP_UTF8;
        Column->ColumnDisplaySize = Precision;
        Column->CharOctedLength = Precision * 2;
        break;
      case stAsciiStream:
      case stUnicodeStream:
        Column->ColumnCodePage = zCP_UTF8;
        break;
      default:
        Column->ColumnCodePage = zCP_NONE;
    }
    FDecimalColumns.push_back(Column->ColumnType == stBigDecimal);
    FMomentColumns.push_back(IsMomentType(Column->ColumnType));
    Column->AutoIncrement = false;
    Column->Precision = Precision;
    Column->Scale = Decimals;
    Column->Signed = true;
    Column->Nullable = ntNullable;
    FColumnsInfo.push_back(std::move(Column));
  }
  FIsoDateFormat = FConSettings && FConSettings->ReadFormatSettings.DateFormat == u"YYYY-MM-DD";
  FPlainTimeStampsAsIs = FConSettings && ReadsPlainTimeStampAsIs(FConSettings->ReadFormatSettings);
  TZAbstractResultSet::Open();
}

bool TZSQLiteResultSet::IsMomentColumn(int ColumnIndex) const {
  return FMomentColumns[static_cast<std::size_t>(ColumnIndex - 1)];
}

inline bool TZSQLiteResultSet::CanStep() const {
  return FStmtHandle != nullptr && !(FMaxRows > 0 && FRowNo >= FMaxRows) && FErrorCode != SQLITE_DONE;
}

inline bool TZSQLiteResultSet::Step() {
  FErrorCode = FApi.sqlite3_step(FStmtHandle);
  if (FErrorCode != SQLITE_ROW) return AfterLastStep();
  ++FRowNo;
  if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
  FRowStmt = FStmtHandle;
  return true;
}

// On a row (FRowStmt set: the result set is open, past its first Next and
// not at its end) the next row is one step away; the first Next, the row
// limit and the end take the way through NextOffRow, which needs a frame and
// temporaries of its own.
bool TZSQLiteResultSet::Next() {
  if (FRowStmt == nullptr || (FMaxRows > 0 && FRowNo >= FMaxRows)) [[unlikely]]
    return NextOffRow();
  return Step();
}

bool TZSQLiteResultSet::NextOffRow() {
  if (FClosed) return false;
  if (FFirstRow) return NextFirst();
  if (!CanStep()) return EndOfRows();
  return Step();
}

bool TZSQLiteResultSet::NextFirst() {
  Ref<IZSQLitePreparedStatement> Statement = Supports<IZSQLitePreparedStatement>(FStatement);
  if (Statement) FErrorCode = Statement->GetLastErrorCodeAndHandle(FStmtHandle);
  if (!CanStep()) return EndOfRows();
  FFirstRow = false;
  FRowNo = 1;
  if (FErrorCode != SQLITE_ROW) return EndOfRows();
  if (FLastRowNo < 1) FLastRowNo = 1;
  FRowStmt = FStmtHandle;
  return true;
}

bool TZSQLiteResultSet::AfterLastStep() {
  FRowStmt = nullptr;  // also after a failed step: no row is current
  if (FErrorCode != SQLITE_DONE) CheckError(FErrorCode, "FETCH");
  if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
  return EndOfRows();
}

bool TZSQLiteResultSet::EndOfRows() {
  if (FStmtHandle != nullptr) CheckError(FPlainDriver->reset(FStmtHandle), "sqlite3_reset");
  FErrorCode = SQLITE_DONE;
  if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
  FRowStmt = nullptr;
  return false;
}

void TZSQLiteResultSet::ResetCursor() {
  FFirstRow = true;
  FRowStmt = nullptr;
  if (FStmtHandle != nullptr) {
    sqlite3_stmt* Stmt = FStmtHandle;
    FStmtHandle = nullptr;
    CheckError(FPlainDriver->reset(Stmt), "Reset Prepared Stmt");
  }
  TZAbstractResultSet::ResetCursor();
}

// The readers below are inlined into each getter: a getter's own work is a
// few calls of the library.
inline const char* TZSQLiteResultSet::TextOf(sqlite3_value* Value) {
  return reinterpret_cast<const char*>(FApi.sqlite3_value_text(Value));
}

void TZSQLiteResultSet::RaiseNoCurrentRow() {
  throw EZSQLException("Cannot retrieve Resultset data");
}

inline sqlite3_value* TZSQLiteResultSet::CurrentValue(int ColumnIndex) {
  if (FRowStmt == nullptr) [[unlikely]]
    RaiseNoCurrentRow();
  return FApi.sqlite3_column_value(FRowStmt, ColumnIndex - 1);
}

inline sqlite3_value* TZSQLiteResultSet::ColumnValue(int ColumnIndex, int& Type) {
  sqlite3_value* Value = CurrentValue(ColumnIndex);
  Type = FApi.sqlite3_value_type(Value);
  LastWasNull = Type == SQLITE_NULL;
  return Value;
}

bool TZSQLiteResultSet::IsNull(int ColumnIndex) {
  int Type;
  ColumnValue(ColumnIndex, Type);
  return Type == SQLITE_NULL;
}

// Its shortest text, which reads back as it; an integral one (the library
// keeps those from 2^63 up as doubles) by all its digits, as the shortest
// text of 2^63 (9223372036854775800) would sit among the 64-bit integers.
const char* TZSQLiteResultSet::DoubleTextOf(sqlite3_value* Value, std::size_t& Len) {
  const double D = FApi.sqlite3_value_double(Value);
  if (std::isfinite(D) && std::trunc(D) == D) {
    char Digits[400];
    FDoubleText = RawByteString(Digits, static_cast<std::size_t>(std::snprintf(Digits, sizeof Digits, "%.0f", D)));
  } else {
    FDoubleText = ShortestFloatText(D);
  }
  Len = FDoubleText.size();
  return FDoubleText.c_str();
}

const char* TZSQLiteResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  if (Type == SQLITE_FLOAT && FDecimalColumns[static_cast<std::size_t>(ColumnIndex - 1)])
    return DoubleTextOf(Value, Len);
  const char* P = nullptr;
  if (Type == SQLITE_BLOB)
    P = static_cast<const char*>(FApi.sqlite3_value_blob(Value));
  else if (Type != SQLITE_NULL)
    P = TextOf(Value);
  Len = P ? static_cast<std::size_t>(FApi.sqlite3_value_bytes(Value)) : 0;
  return P;
}

const char* TZSQLiteResultSet::GetPAnsiChar(int ColumnIndex) {
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, Len);
  LastWasNull = P == nullptr;
  return P;
}

RawByteString TZSQLiteResultSet::InternalGetString(int ColumnIndex) {
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, Len);
  LastWasNull = P == nullptr;
  return P ? RawByteString(P, Len) : RawByteString();
}

UTF8String TZSQLiteResultSet::GetUTF8String(int ColumnIndex) {
  return InternalGetString(ColumnIndex);
}

bool TZSQLiteResultSet::GetBoolean(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  switch (Type) {
    case SQLITE_INTEGER:
      return FApi.sqlite3_value_int(Value) != 0;
    case SQLITE_FLOAT:
      return FApi.sqlite3_value_double(Value) != 0;
    case SQLITE_TEXT:
      return StrToBoolEx(TextOf(Value), true, false);
    default:
      return false;
  }
}

std::int64_t TZSQLiteResultSet::LongOfOtherType(sqlite3_value* Value, int Type, int ColumnIndex) {
  switch (Type) {
    case SQLITE_FLOAT:
      return CheckedInt64(FApi.sqlite3_value_double(Value), ColumnIndex);
    case SQLITE_TEXT: {
      const RawByteString Text = TextOf(Value);
      return Int64FromNumberText(Text.data(), Text.size(), ColumnIndex);
    }
    default:
      return 0;
  }
}

std::int64_t TZSQLiteResultSet::GetLong(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  if (Type == SQLITE_INTEGER) return FApi.sqlite3_value_int64(Value);
  return LongOfOtherType(Value, Type, ColumnIndex);
}

// The whole 64-bit value, narrowed with a range check: the library's own
// 32-bit read keeps only the low bits.
std::int32_t TZSQLiteResultSet::GetInt(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  const std::int64_t Long =
      Type == SQLITE_INTEGER ? FApi.sqlite3_value_int64(Value) : LongOfOtherType(Value, Type, ColumnIndex);
  if (std::in_range<std::int32_t>(Long)) [[likely]]
    return static_cast<std::int32_t>(Long);
  return Int32OrRangeError(Long, ColumnIndex);
}

std::uint64_t TZSQLiteResultSet::GetULong(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  switch (Type) {
    case SQLITE_INTEGER:
      // The 64 bits of an unsigned value stored through the signed slot.
      return static_cast<std::uint64_t>(FApi.sqlite3_value_int64(Value));
    case SQLITE_FLOAT:
      return CheckedUInt64(FApi.sqlite3_value_double(Value), ColumnIndex);
    case SQLITE_TEXT: {
      const RawByteString Text = TextOf(Value);
      return UInt64FromNumberText(Text.data(), Text.size(), ColumnIndex);
    }
    default:
      return 0;
  }
}

// Text is read by the shared reader of number text (the library's own
// reading takes "12abc" as 12); NULL reads as 0.
double TZSQLiteResultSet::GetDouble(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  if (Type == SQLITE_TEXT) {
    const RawByteString Text = TextOf(Value);
    return FloatFromNumberText<double>(Text.data(), Text.size(), ColumnIndex);
  }
  return FApi.sqlite3_value_double(Value);
}

float TZSQLiteResultSet::GetFloat(int ColumnIndex) {
  return static_cast<float>(GetDouble(ColumnIndex));
}

// An integer is exact in an extended (64 bits of mantissa).
Extended TZSQLiteResultSet::GetBigDecimal(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  if (Type == SQLITE_INTEGER) return static_cast<Extended>(FApi.sqlite3_value_int64(Value));
  return GetDouble(ColumnIndex);
}

TBytes TZSQLiteResultSet::GetBytes(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  if (Type == SQLITE_NULL) return TBytes();
  const auto* P = static_cast<const std::uint8_t*>(FApi.sqlite3_value_blob(Value));
  const auto Len = static_cast<std::size_t>(FApi.sqlite3_value_bytes(Value));
  return P ? TBytes(P, P + Len) : TBytes();
}

TDateTime TZSQLiteResultSet::TextDateTime(sqlite3_value* Value, int Kind, int ColumnIndex) {
  const char* P = TextOf(Value);
  const auto Len = static_cast<std::size_t>(FApi.sqlite3_value_bytes(Value));
  const TZFormatSettings& Read = FConSettings->ReadFormatSettings;
  bool Failed = false;
  TDateTime Result = 0;
  if (Kind == 0 && FIsoDateFormat && TryReadIsoDate(P, Len, Result)) {
    // The default format read without the general format reader.
  } else if (Kind == 0) {
    Result =
        Len == Read.DateFormatLen
            ? RawSQLDateToDateTime(P, Len, Read, Failed)
            : static_cast<double>(static_cast<std::int64_t>(RawSQLTimeStampToDateTime(P, Len, Read, Failed)));
  } else if (Kind == 1) {
    if (Len > 2 && P[2] == ':') {
      Result = RawSQLTimeToDateTime(P, Len, Read, Failed);
    } else {
      const TDateTime Stamp = RawSQLTimeStampToDateTime(P, Len, Read, Failed);
      Result = TimeOfDay(Stamp);
    }
  } else {
    Result = RawSQLTimeStampToDateTime(P, Len, Read, Failed);
  }
  // Midnight and the date 0 are values. Text that is none (in a moment
  // column the empty text too) is NULL only read from a column of another
  // type.
  if (IsMomentColumn(ColumnIndex) && (Failed || Len == 0)) RaiseTextNotHeld(P, Len, ColumnIndex);
  LastWasNull = Failed;
  return Failed ? 0 : Result;
}

TDateTime TZSQLiteResultSet::DateTimeValue(sqlite3_value* Value, int Type, int Kind, int ColumnIndex) {
  switch (Type) {
    case SQLITE_NULL:
      return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
      // A Julian day number, read as SQLite's date functions read it.
      const double JulianDay = FApi.sqlite3_value_double(Value);
      TZJulianMoment Moment;
      if (!JulianDayToMoment(JulianDay, Moment)) {
        // No moment for SQLite: NULL only read from a column of another type.
        if (IsMomentColumn(ColumnIndex)) RaiseJulianDayNotHeld(JulianDay, ColumnIndex);
        LastWasNull = true;
        return 0;
      }
      if (Kind == 1) return Moment.Time();
      if (!IsHeldMomentDays(Moment.Days())) RaiseJulianDayNotHeld(JulianDay, ColumnIndex);
      return Kind == 0 ? static_cast<TDateTime>(Moment.Day) : Moment.DateTime();
    }
    default:
      return TextDateTime(Value, Kind, ColumnIndex);
  }
}

TDateTime TZSQLiteResultSet::GetDate(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  return DateTimeValue(Value, Type, 0, ColumnIndex);
}

TDateTime TZSQLiteResultSet::GetTime(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  return DateTimeValue(Value, Type, 1, ColumnIndex);
}

// The stored "yyyy-mm-dd hh:nn:ss" text is read on the short road when the
// read format takes it as it stands (decided at open); any other value goes
// the general road.
TDateTime TZSQLiteResultSet::GetTimestamp(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  if (Type == SQLITE_TEXT && FPlainTimeStampsAsIs) {
    const char* P = TextOf(Value);  // before the length: the text is made first
    const auto Len = static_cast<std::size_t>(FApi.sqlite3_value_bytes(Value));
    TDateTime Result;
    if (TryReadPlainTimeStamp(P, Len, Result)) return Result;
  }
  return DateTimeValue(Value, Type, 2, ColumnIndex);
}

Ref<IZBlob> TZSQLiteResultSet::GetBlob(int ColumnIndex) {
  int Type;
  sqlite3_value* Value = ColumnValue(ColumnIndex, Type);
  switch (Type) {
    case SQLITE_NULL:
      return Ref<IZBlob>(TZAbstractBlob::CreateWithData(nullptr, -1));
    case SQLITE_BLOB:
      return Ref<IZBlob>(
          TZAbstractBlob::CreateWithData(FApi.sqlite3_value_blob(Value), FApi.sqlite3_value_bytes(Value)));
    default: {
      const char* P = TextOf(Value);
      const auto Len = static_cast<std::uint32_t>(FApi.sqlite3_value_bytes(Value));
      return Ref<IZBlob>(TZAbstractCLob::CreateWithData(P, Len, zCP_UTF8, FConSettings));
    }
  }
}

// ---------------------------------------------------------------------------
// TZSQLiteCachedResolver
// ---------------------------------------------------------------------------

TZSQLiteCachedResolver::TZSQLiteCachedResolver(IZSQLitePlainDriver* PlainDriver, sqlite3* Handle,
                                               const Ref<IZStatement>& Statement,
                                               const Ref<IZResultSetMetadata>& Metadata)
    : TZGenericCachedResolver(Statement, Metadata), FHandle(Handle), FPlainDriver(PlainDriver) {
  for (int I = 1; I <= Metadata->GetColumnCount() && FAutoColumnIndex == 0; ++I) {
    const TZSQLType Type = Metadata->GetColumnType(I);
    const bool IntegerType = Type == stByte || Type == stShort || Type == stSmall || Type == stLongWord ||
                             Type == stInteger || Type == stULong || Type == stLong;
    if (IntegerType && Metadata->IsAutoIncrement(I)) FAutoColumnIndex = I;
  }
}

bool TZSQLiteCachedResolver::CheckKeyColumn(int ColumnIndex) {
  const TZSQLType Type = FMetadata->GetColumnType(ColumnIndex);
  return !FMetadata->GetTableName(ColumnIndex).empty() && !FMetadata->GetColumnName(ColumnIndex).empty() &&
         FMetadata->IsSearchable(ColumnIndex) && Type != stUnknown && Type != stBinaryStream;
}

// The kept place is the stored number less a constant, reckoned in doubles
// by SQLite as by the reader, so the same subtraction finds the number.
UnicodeString TZSQLiteCachedResolver::FormNotHeldCondition(const TZResolverParameter& Column,
                                                           const UnicodeString& QuotedName,
                                                           TZRowAccessor* OldRowAccessor) {
  const std::optional<double> Place = OldRowAccessor->GetKeptDays(Column.ColumnIndex);
  if (!Place || std::isnan(*Place)) return UnicodeString();
  const std::string Number = std::isinf(*Place) ? (*Place > 0 ? "9e999" : "-9e999") : ShortestFloatText(*Place);
  const std::string Found = "-" + ShortestFloatText(JulianDayOfDateZero) + "=" + Number + ")";
  return u"(typeof(" + QuotedName + u") IN ('integer','real') AND " + QuotedName + USASCII7ToUnicodeString(Found);
}

void TZSQLiteCachedResolver::PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                         TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) {
  TZGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
  if (UpdateType == utInserted)
    UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor, NewRowAccessor, this);
}

void TZSQLiteCachedResolver::UpdateAutoIncrementFields(IZCachedResultSet*, TZRowUpdateType,
                                                       TZRowAccessor* OldRowAccessor,
                                                       TZRowAccessor* NewRowAccessor, IZCachedResolver*) {
  if (FAutoColumnIndex == 0) return;
  if (!GeneratedValueLeftOpen(OldRowAccessor, FAutoColumnIndex)) return;
  // The connection's current handle: it changes when the connection reopens.
  sqlite3* Handle = FHandle;
  if (auto* Connection = dynamic_cast<IZSQLiteConnection*>(FConnection.get()))
    if (sqlite3* Current = Connection->GetConnectionHandle()) Handle = Current;
  NewRowAccessor->SetLong(FAutoColumnIndex, FPlainDriver->LastInsertRowId(Handle));
}

}  // namespace tmx
