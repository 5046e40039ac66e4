#include "drivers/sqlite/ZDbcSqLiteResultSet.h"

#include <cstring>

#include "drivers/sqlite/ZDbcSqLite.h"
#include "drivers/sqlite/ZDbcSqLiteStatement.h"
#include "drivers/sqlite/ZDbcSqLiteUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcResultSet.h"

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
    Column->AutoIncrement = false;
    Column->Precision = Precision;
    Column->Scale = Decimals;
    Column->Signed = true;
    Column->Nullable = ntNullable;
    FColumnsInfo.push_back(std::move(Column));
  }
  TZAbstractResultSet::Open();
}

bool TZSQLiteResultSet::Next() {
  if (FClosed) return false;
  const bool First = FFirstRow;
  if (First) {
    Ref<IZSQLitePreparedStatement> Statement = Supports<IZSQLitePreparedStatement>(FStatement);
    if (Statement) FErrorCode = Statement->GetLastErrorCodeAndHandle(FStmtHandle);
  }
  if (FStmtHandle != nullptr && !(FMaxRows > 0 && FRowNo >= FMaxRows) && FErrorCode != SQLITE_DONE) {
    if (First) {
      FFirstRow = false;
      FRowNo = 1;
      if (FErrorCode == SQLITE_ROW) {
        if (FLastRowNo < 1) FLastRowNo = 1;
        return true;
      }
    } else {
      FErrorCode = FPlainDriver->Step(FStmtHandle);
      CheckError(FErrorCode, "FETCH");
      if (FErrorCode == SQLITE_ROW) {
        ++FRowNo;
        if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
        return true;
      }
      if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
    }
  }
  // End of rows: the statement is ready for its next run.
  if (FStmtHandle != nullptr) CheckError(FPlainDriver->reset(FStmtHandle), "sqlite3_reset");
  FErrorCode = SQLITE_DONE;
  if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
  return false;
}

void TZSQLiteResultSet::ResetCursor() {
  FFirstRow = true;
  if (FStmtHandle != nullptr) {
    sqlite3_stmt* Stmt = FStmtHandle;
    FStmtHandle = nullptr;
    CheckError(FPlainDriver->reset(Stmt), "Reset Prepared Stmt");
  }
  TZAbstractResultSet::ResetCursor();
}

int TZSQLiteResultSet::ValueType(int ColumnIndex) {
  if (FStmtHandle == nullptr || FRowNo < 1 || FRowNo > FLastRowNo)
    throw EZSQLException("Cannot retrieve Resultset data");
  const int Type = FPlainDriver->column_type(FStmtHandle, ColumnIndex - 1);
  LastWasNull = Type == SQLITE_NULL;
  return Type;
}

bool TZSQLiteResultSet::IsNull(int ColumnIndex) {
  return ValueType(ColumnIndex) == SQLITE_NULL;
}

const char* TZSQLiteResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  switch (ValueType(ColumnIndex)) {
    case SQLITE_NULL:
      Len = 0;
      return nullptr;
    case SQLITE_BLOB: {
      const auto* P = static_cast<const char*>(FPlainDriver->column_blob(FStmtHandle, ColumnIndex - 1));
      Len = static_cast<std::size_t>(FPlainDriver->column_bytes(FStmtHandle, ColumnIndex - 1));
      return P;
    }
    default: {
      const char* P = FPlainDriver->column_text(FStmtHandle, ColumnIndex - 1);
      Len = static_cast<std::size_t>(FPlainDriver->column_bytes(FStmtHandle, ColumnIndex - 1));
      return P;
    }
  }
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
  const int Col = ColumnIndex - 1;
  switch (ValueType(ColumnIndex)) {
    case SQLITE_INTEGER:
      return FPlainDriver->column_int(FStmtHandle, Col) != 0;
    case SQLITE_FLOAT:
      return FPlainDriver->column_double(FStmtHandle, Col) != 0;
    case SQLITE_TEXT:
      return StrToBoolEx(FPlainDriver->column_text(FStmtHandle, Col), true, false);
    default:
      return false;
  }
}

std::int64_t TZSQLiteResultSet::GetLong(int ColumnIndex) {
  const int Col = ColumnIndex - 1;
  switch (ValueType(ColumnIndex)) {
    case SQLITE_INTEGER:
      return FPlainDriver->column_int64(FStmtHandle, Col);
    case SQLITE_FLOAT:
      return Trunc(FPlainDriver->column_double(FStmtHandle, Col));
    case SQLITE_TEXT:
      return RawToInt64Def(FPlainDriver->column_text(FStmtHandle, Col), 0);
    default:
      return 0;
  }
}

std::int32_t TZSQLiteResultSet::GetInt(int ColumnIndex) {
  const int Col = ColumnIndex - 1;
  switch (ValueType(ColumnIndex)) {
    case SQLITE_INTEGER:
      return FPlainDriver->column_int(FStmtHandle, Col);
    case SQLITE_FLOAT:
      return static_cast<std::int32_t>(Trunc(FPlainDriver->column_double(FStmtHandle, Col)));
    case SQLITE_TEXT:
      return RawToIntDef(FPlainDriver->column_text(FStmtHandle, Col), 0);
    default:
      return 0;
  }
}

std::uint64_t TZSQLiteResultSet::GetULong(int ColumnIndex) {
  const int Col = ColumnIndex - 1;
  switch (ValueType(ColumnIndex)) {
    case SQLITE_INTEGER:
      return static_cast<std::uint64_t>(FPlainDriver->column_int64(FStmtHandle, Col));
    case SQLITE_FLOAT:
      return static_cast<std::uint64_t>(Trunc(FPlainDriver->column_double(FStmtHandle, Col)));
    case SQLITE_TEXT:
      return RawToUInt64Def(FPlainDriver->column_text(FStmtHandle, Col), 0);
    default:
      return 0;
  }
}

double TZSQLiteResultSet::GetDouble(int ColumnIndex) {
  if (ValueType(ColumnIndex) == SQLITE_NULL) return 0;
  return FPlainDriver->column_double(FStmtHandle, ColumnIndex - 1);
}

float TZSQLiteResultSet::GetFloat(int ColumnIndex) {
  return static_cast<float>(GetDouble(ColumnIndex));
}

Extended TZSQLiteResultSet::GetBigDecimal(int ColumnIndex) {
  return GetDouble(ColumnIndex);
}

TBytes TZSQLiteResultSet::GetBytes(int ColumnIndex) {
  if (ValueType(ColumnIndex) == SQLITE_NULL) return TBytes();
  const auto* P = static_cast<const std::uint8_t*>(FPlainDriver->column_blob(FStmtHandle, ColumnIndex - 1));
  const auto Len = static_cast<std::size_t>(FPlainDriver->column_bytes(FStmtHandle, ColumnIndex - 1));
  return P ? TBytes(P, P + Len) : TBytes();
}

TDateTime TZSQLiteResultSet::TextDateTime(int ColumnIndex, int Kind) {
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, Len);
  const TZFormatSettings& Read = FConSettings->ReadFormatSettings;
  bool Failed = false;
  TDateTime Result = 0;
  if (Kind == 0) {
    Result =
        Len == Read.DateFormatLen
            ? RawSQLDateToDateTime(P, Len, Read, Failed)
            : static_cast<double>(static_cast<std::int64_t>(RawSQLTimeStampToDateTime(P, Len, Read, Failed)));
  } else if (Kind == 1) {
    if (Len > 2 && P[2] == ':') {
      Result = RawSQLTimeToDateTime(P, Len, Read, Failed);
    } else {
      const TDateTime Stamp = RawSQLTimeStampToDateTime(P, Len, Read, Failed);
      Result = Stamp - static_cast<double>(static_cast<std::int64_t>(Stamp));
    }
  } else {
    Result = RawSQLTimeStampToDateTime(P, Len, Read, Failed);
  }
  // Only a failed reading is NULL: midnight and the date 0 are values.
  LastWasNull = Failed;
  return Failed ? 0 : Result;
}

TDateTime TZSQLiteResultSet::DateTimeValue(int ColumnIndex, int Kind) {
  switch (ValueType(ColumnIndex)) {
    case SQLITE_NULL:
      return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return FPlainDriver->column_double(FStmtHandle, ColumnIndex - 1) - JulianDayOfDateZero;
    default:
      return TextDateTime(ColumnIndex, Kind);
  }
}

TDateTime TZSQLiteResultSet::GetDate(int ColumnIndex) {
  return DateTimeValue(ColumnIndex, 0);
}

TDateTime TZSQLiteResultSet::GetTime(int ColumnIndex) {
  return DateTimeValue(ColumnIndex, 1);
}

TDateTime TZSQLiteResultSet::GetTimestamp(int ColumnIndex) {
  return DateTimeValue(ColumnIndex, 2);
}

Ref<IZBlob> TZSQLiteResultSet::GetBlob(int ColumnIndex) {
  const int Col = ColumnIndex - 1;
  switch (ValueType(ColumnIndex)) {
    case SQLITE_NULL:
      return Ref<IZBlob>(TZAbstractBlob::CreateWithData(nullptr, -1));
    case SQLITE_BLOB:
      return Ref<IZBlob>(TZAbstractBlob::CreateWithData(FPlainDriver->column_blob(FStmtHandle, Col),
                                                        FPlainDriver->column_bytes(FStmtHandle, Col)));
    default: {
      const char* P = FPlainDriver->column_text(FStmtHandle, Col);
      const auto Len = static_cast<std::uint32_t>(FPlainDriver->column_bytes(FStmtHandle, Col));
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
