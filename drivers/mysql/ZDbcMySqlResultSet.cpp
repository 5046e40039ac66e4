/*
 * Turns the rows of a MySQL client result into typed values, with the rows stored whole in the
 * client, streamed from it, or taken from a reader that fetches them in blocks. Open fetches the
 * pending result from the connection handle and describes its columns; Next and MoveAbsolute then
 * set FRowHandle and FLengthArray, and the getters read the current row through Value, which also
 * sets LastWasNull. FLastRowNo is the number of rows known so far: complete at once for a stored
 * result, growing as rows arrive for the others. A reader fetches from the same client result the
 * result set owns, so it has to be stopped before that result is freed.
 */
#include "drivers/mysql/ZDbcMySqlResultSet.h"

#include <errmsg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcReadAhead.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcTimeDuration.h"

namespace tmx {

bool MySQLTimeTextToDateTime(const char* P, std::size_t Len, TDateTime& Result) {
  return DurationTextToDays(std::string_view(P, Len), Result);
}

// ---------------------------------------------------------------------------
// TZMySQLResultSetMetadata
// ---------------------------------------------------------------------------

TZMySQLResultSetMetadata::TZMySQLResultSetMetadata(const Ref<IZDatabaseMetadata>& Metadata,
                                                   const UnicodeString& SQL,
                                                   TZAbstractResultSet* ParentResultSet)
    : TZAbstractResultSetMetadata(Metadata, SQL, ParentResultSet) {
  // Without metadata, or with a plain driver that is not the MySQL one, the flag keeps the value
  // it was declared with.
  if (Metadata)
    if (Ref<IZMySQLPlainDriver> PlainDriver =
            Supports<IZMySQLPlainDriver>(Metadata->GetConnection()->GetIZPlainDriver()))
      FHas_ExtendedColumnInfos = PlainDriver->GetClientVersion() > 40000;
}

void TZMySQLResultSetMetadata::ClearColumn(TZColumnInfo& ColumnInfo) {
  ColumnInfo.ReadOnly = true;
  ColumnInfo.Writable = false;
  ColumnInfo.DefinitelyWritable = false;
}

// The column, table and catalog names are asked for through this check, so the columns are loaded
// on the first such call and FLoaded keeps later calls from loading them again. With extended
// column infos nothing is loaded here.
void TZMySQLResultSetMetadata::LoadIfNotExtended() {
  if (!FHas_ExtendedColumnInfos && !FLoaded) LoadColumns();
}

bool TZMySQLResultSetMetadata::IsAutoIncrement(int ColumnIndex) {
  return ColumnInfo(ColumnIndex).AutoIncrement;
}
UnicodeString TZMySQLResultSetMetadata::GetSchemaName(int ColumnIndex) {
  return ColumnInfo(ColumnIndex).SchemaName;
}
TZSQLType TZMySQLResultSetMetadata::GetColumnType(int ColumnIndex) {
  return ColumnInfo(ColumnIndex).ColumnType;
}

UnicodeString TZMySQLResultSetMetadata::GetColumnName(int ColumnIndex) {
  LoadIfNotExtended();
  return ColumnInfo(ColumnIndex).ColumnName;
}
UnicodeString TZMySQLResultSetMetadata::GetTableName(int ColumnIndex) {
  LoadIfNotExtended();
  return ColumnInfo(ColumnIndex).TableName;
}
UnicodeString TZMySQLResultSetMetadata::GetCatalogName(int ColumnIndex) {
  LoadIfNotExtended();
  return ColumnInfo(ColumnIndex).CatalogName;
}

void TZMySQLResultSetMetadata::LoadColumns() {
  if (!FHas_ExtendedColumnInfos) {
    TZAbstractResultSetMetadata::LoadColumns();
    // Set only after the load came back: a load that raises is tried again at the next call.
    FLoaded = true;
    return;
  }
  LoadColumnsFromCatalog();
}

// ---------------------------------------------------------------------------
// TZAbstractMySQLResultSet
// ---------------------------------------------------------------------------

TZAbstractMySQLResultSet::TZAbstractMySQLResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                                   const Ref<IZStatement>& Statement,
                                                   const UnicodeString& SQL, MYSQL* Handle, bool ServerCursor,
                                                   int* AffectedRows)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FHandle(Handle),
      FPlainDriver(PlainDriver),
      fServerCursor(ServerCursor) {
  FMetadata =
      std::make_unique<TZMySQLResultSetMetadata>(Statement->GetConnection()->GetMetadata(), SQL, this);
  // Open runs inside this constructor, so its virtual calls reach this class's versions and not
  // those of a derived class. A derived class has to start its own work in its own constructor, as
  // the read-ahead one does with StartReading.
  SetConcurrency(rcReadOnly);
  Open();
  if (AffectedRows != nullptr) *AffectedRows = FLastRowNo;
}

TZAbstractMySQLResultSet::~TZAbstractMySQLResultSet() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TZAbstractMySQLResultSet::FreeQueryHandle() {
  if (FQueryHandle != nullptr) {
    // The connection is busy until every row of a streamed result was read.
    if (fServerCursor)
      while (FPlainDriver->FetchRow(FQueryHandle) != nullptr) {
      }
    FPlainDriver->FreeResult(FQueryHandle);
  }
  // A client row and its lengths lie in memory of the freed result, so all three pointers go
  // together. The null FQueryHandle makes a second call do nothing, and it tells Next and
  // MoveAbsolute that a statement run again has a new result to fetch.
  FQueryHandle = nullptr;
  FRowHandle = nullptr;
  FLengthArray = nullptr;
}

void TZAbstractMySQLResultSet::Open() {
  if (fServerCursor) {
    // mysql_use_result only begins the transfer, so no row count exists yet and Next raises
    // FLastRowNo row by row. The stored branch below has all rows in memory and knows the count at
    // once.
    FQueryHandle = FPlainDriver->use_result(FHandle);
  } else {
    FQueryHandle = FPlainDriver->StoreResult(FHandle);
    if (FQueryHandle != nullptr) FLastRowNo = static_cast<int>(FPlainDriver->GetRowCount(FQueryHandle));
  }
  Ref<IZMySQLConnection> Connection = Supports<IZMySQLConnection>(FStatement->GetConnection());
  const bool Bit1IsBoolean = Connection && Connection->MySQL_FieldType_Bit_1_IsBoolean();
  if (FQueryHandle == nullptr) {
    // No result means either a client error, which is raised here with its text, or a statement
    // that returned no rows at all, which gets the plain exception after it.
    CheckMySQLError(FPlainDriver.get(), FHandle, lcExecute, "mysql_store_result", FConSettings);
    throw EZSQLException("Cannot retrieve Resultset data");
  }
  FColumnsInfo.clear();
  const unsigned Count = FPlainDriver->num_fields(FQueryHandle);
  FMySQLTypes.clear();
  FMySQLTypes.reserve(Count);
  for (unsigned i = 0; i < Count; ++i) {
    FPlainDriver->SeekField(FQueryHandle, i);
    const MYSQL_FIELD* Field = FPlainDriver->FetchField(FQueryHandle);
    // Leaving early keeps FMySQLTypes and FColumnsInfo equally long, so one index serves both.
    // Value checks column numbers against that length.
    if (Field == nullptr) break;
    FMySQLTypes.push_back(Field->type);
    FColumnsInfo.push_back(GetMySQLColumnInfoFromFieldHandle(Field, FConSettings, Bit1IsBoolean));
  }
  TZAbstractResultSet::Open();
}

// Fetches the result of a statement run again after the cursor was reset. If the client has
// neither a result nor an error, FQueryHandle stays null and the callers treat that as having no
// row.
void TZAbstractMySQLResultSet::StorePendingResult() {
  FQueryHandle = FPlainDriver->StoreResult(FHandle);
  if (FQueryHandle != nullptr)
    FLastRowNo = static_cast<int>(FPlainDriver->GetRowCount(FQueryHandle));
  else
    CheckMySQLError(FPlainDriver.get(), FHandle, lcExecute, "mysql_store_result", FConSettings);
}

void TZAbstractMySQLResultSet::CheckFetchError() {
  // A row fetch that fails (connection lost, server error mid-stream) ends
  // the rows like the last row does; the client's error tells them apart.
  CheckMySQLError(FPlainDriver.get(), FHandle, lcExecute, "mysql_fetch_row", FConSettings);
}

// FRowNo beyond FLastRowNo means the cursor already stands after the last row, and nothing more is
// fetched. With three streamed rows both are 3 after the third call; the fourth finds no row and
// leaves FLastRowNo at 3 and FRowNo at 4; the fifth returns at the first test. An FMaxRows of 0
// sets no limit.
bool TZAbstractMySQLResultSet::Next() {
  if (FClosed || (FMaxRows > 0 && FRowNo >= FMaxRows) || FRowNo > FLastRowNo) return false;
  if (FQueryHandle == nullptr) StorePendingResult();
  FRowHandle = FQueryHandle ? FetchNextRow() : nullptr;
  if (FRowHandle == nullptr) {
    FLengthArray = nullptr;
    if (fServerCursor) {
      FLastRowNo = FRowNo;
      // A streamed result learns only here whether its rows ended or broke off. The check comes
      // before FRowNo moves on, so an error leaves the cursor on the last row that was read.
      CheckFetchError();
    }
    ++FRowNo;
    return false;
  }
  ++FRowNo;
  if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
  FLengthArray = FetchRowLengths();
  return true;
}

// Next gets its row and lengths through this method and FetchRowLengths alone, so a derived class
// can supply rows that do not come straight from the client.
MYSQL_ROW TZAbstractMySQLResultSet::FetchNextRow() {
  return FPlainDriver->FetchRow(FQueryHandle);
}

unsigned long* TZAbstractMySQLResultSet::FetchRowLengths() {
  return FPlainDriver->FetchLengths(FQueryHandle);
}

// Closing from the destructor runs this class's own ResetCursor (the
// derived part is gone already): the client's result is freed here, or it
// would leak.
void TZAbstractMySQLResultSet::AfterClose() {
  FreeQueryHandle();
  TZAbstractResultSet::AfterClose();
}

// The one way the getters reach a column: it checks the 1-based index, refuses when no row is
// current, and sets LastWasNull. A NULL gives a null pointer, an empty value a valid pointer with
// Len 0. The length comes from the client because a value may hold zero bytes.
const char* TZAbstractMySQLResultSet::Value(int ColumnIndex, std::size_t& Len) {
  if (FRowHandle == nullptr || ColumnIndex < 1 || ColumnIndex > static_cast<int>(FMySQLTypes.size()))
    throw EZSQLException("Column index out of range: " + std::to_string(ColumnIndex));
  const char* P = FRowHandle[ColumnIndex - 1];
  LastWasNull = P == nullptr;
  Len = P ? FLengthArray[ColumnIndex - 1] : 0;
  return P;
}

// The server sends a BIT value as raw bytes, highest first, not as digits. The value 513 in a
// BIT(10) column arrives as the bytes 02 01, so the bytes are turned round to give 0x0201. Lengths
// 3 and 4 share one helper, and the longer ones use the 64-bit one.
std::uint64_t TZAbstractMySQLResultSet::BitValue(const char* P, std::size_t Len) const {
  if (Len == 1) return static_cast<std::uint8_t>(*P);
  if (Len == 2) return ReverseWordBytes(P);
  if (Len <= 4) return ReverseLongWordBytes(P, static_cast<unsigned>(Len));
  return ReverseQuadWordBytes(P, static_cast<unsigned>(Len));
}

bool TZAbstractMySQLResultSet::IsNull(int ColumnIndex) {
  std::size_t Len;
  Value(ColumnIndex, Len);
  return LastWasNull;
}

// NULL and an empty value both give an empty string; only LastWasNull tells them apart. GetBytes
// works the same way.
RawByteString TZAbstractMySQLResultSet::InternalGetString(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  return P ? RawByteString(P, Len) : RawByteString();
}

const char* TZAbstractMySQLResultSet::GetPAnsiChar(int ColumnIndex) {
  std::size_t Len;
  return Value(ColumnIndex, Len);
}

const char* TZAbstractMySQLResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  return Value(ColumnIndex, Len);
}

// BIT columns are split off first since their bytes are no number text: b'101' arrives as the
// single byte 5, not as the character '5'. Their unsigned value still goes through CheckedInteger,
// because 64 set bits do not fit a signed type. NULL gives zero with LastWasNull set.
template <class T, class FromText>
T TZAbstractMySQLResultSet::IntegerValue(int ColumnIndex, FromText Convert) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return T();
  if (IsBitColumn(ColumnIndex)) return CheckedInteger<T>(BitValue(P, Len), ColumnIndex);
  return Convert(P, Len, ColumnIndex);
}

bool TZAbstractMySQLResultSet::GetBoolean(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return false;
  if (IsBitColumn(ColumnIndex)) return BitValue(P, Len) != 0;
  return StrToBoolEx(P, true, false);
}

// Reads at 64 bits first so that the range check sees the whole number: 3000000000 fits GetLong
// but not 32 bits.
std::int32_t TZAbstractMySQLResultSet::GetInt(int ColumnIndex) {
  return CheckedInteger<std::int32_t>(GetLong(ColumnIndex), ColumnIndex);
}

std::int64_t TZAbstractMySQLResultSet::GetLong(int ColumnIndex) {
  return IntegerValue<std::int64_t>(ColumnIndex, Int64FromNumberText);
}

// Has its own conversion and does not go through GetLong, since a BIGINT UNSIGNED reaches
// 18446744073709551615, past the largest signed value.
std::uint64_t TZAbstractMySQLResultSet::GetULong(int ColumnIndex) {
  return IntegerValue<std::uint64_t>(ColumnIndex, UInt64FromNumberText);
}

// Read from the text at a single's precision, rounded once.
float TZAbstractMySQLResultSet::GetFloat(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return 0;
  if (IsBitColumn(ColumnIndex)) return static_cast<float>(BitValue(P, Len));
  return FloatFromNumberText<float>(P, Len, ColumnIndex);
}

double TZAbstractMySQLResultSet::GetDouble(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return 0;
  if (IsBitColumn(ColumnIndex)) return static_cast<double>(BitValue(P, Len));
  return FloatFromNumberText<double>(P, Len, ColumnIndex);
}

Extended TZAbstractMySQLResultSet::GetBigDecimal(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return 0;
  if (IsBitColumn(ColumnIndex)) return static_cast<Extended>(BitValue(P, Len));
  return FloatFromNumberText<Extended>(P, Len, ColumnIndex);
}

TBytes TZAbstractMySQLResultSet::GetBytes(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  return P ? TBytes(P, P + Len) : TBytes();
}

TDateTime TZAbstractMySQLResultSet::GetDate(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return 0;
  CheckMySQLDateTextHeld(P, Len, ColumnIndex);
  const TZFormatSettings& Format = FConSettings->ReadFormatSettings;
  bool Failed = false;
  TDateTime Result;
  // Text exactly as long as the date format is parsed as a date, any other length as a timestamp
  // whose time of day is dropped. Cutting toward zero is right for days before 1899-12-30 too:
  // -1.25 is 06:00 on 1899-12-29, and trunc gives -1, that same day, where rounding down would
  // give the day before.
  if (Len == Format.DateFormatLen)
    Result = RawSQLDateToDateTime(P, Len, Format, Failed);
  else
    Result = std::trunc(RawSQLTimeStampToDateTime(P, Len, Format, Failed));
  // Text no date can be made of reads as NULL; the calendar's first day,
  // 1899-12-30, is 0 as well but a value.
  LastWasNull = Failed && Result == 0;
  return Result;
}

// A TIME column holds a duration, which may be negative or longer than a day, such as 36:00:00, so
// it is tried before any parsing as a time of day. The type is looked up unchecked: Value must
// have accepted ColumnIndex first.
bool TZAbstractMySQLResultSet::ReadDuration(int ColumnIndex, const char* P, std::size_t Len,
                                            TDateTime& Result) const {
  return FMySQLTypes[ColumnIndex - 1] == MYSQL_TYPE_TIME && MySQLTimeTextToDateTime(P, Len, Result);
}

TDateTime TZAbstractMySQLResultSet::GetTime(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return 0;
  TDateTime Result = 0;
  if (ReadDuration(ColumnIndex, P, Len, Result)) return Result;
  const TZFormatSettings& Format = FConSettings->ReadFormatSettings;
  bool Failed = false;
  // A colon as third character marks text that begins with hours, as in 12:30:00; a date with a
  // four-digit year has a digit there. Other text is parsed as a timestamp and only its fraction
  // is kept, so 45000.75 gives 0.75, which is 18:00.
  if (Len > 2 && P[2] == ':') return RawSQLTimeToDateTime(P, Len, Format, Failed);
  const TDateTime Stamp = RawSQLTimeStampToDateTime(P, Len, Format, Failed);
  return Stamp - std::trunc(Stamp);
}

TDateTime TZAbstractMySQLResultSet::GetTimestamp(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return 0;
  TDateTime Result = 0;
  if (ReadDuration(ColumnIndex, P, Len, Result)) return Result;
  CheckMySQLDateTextHeld(P, Len, ColumnIndex);
  const TZFormatSettings& Format = FConSettings->ReadFormatSettings;
  bool Failed = false;
  // The length decides between timestamp and date, with up to four characters fewer than the full
  // format still taken as a timestamp. For a format of 19 characters, text of 16 (no seconds) is a
  // timestamp, while a date of 10 is not, as 10 + 4 is below 19.
  if (Len > 2 && P[2] == ':')
    Result = RawSQLTimeToDateTime(P, Len, Format, Failed);
  else if (Len > Format.DateTimeFormatLen || Len + 4 >= Format.DateTimeFormatLen)
    Result = RawSQLTimeStampToDateTime(P, Len, Format, Failed);
  else
    Result = RawSQLDateToDateTime(P, Len, Format, Failed);
  // Text no date can be made of reads as NULL; the calendar's first day,
  // 1899-12-30, is 0 as well but a value.
  LastWasNull = Failed && Result == 0;
  return Result;
}

Ref<IZBlob> TZAbstractMySQLResultSet::GetBlob(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  if (P == nullptr) return nullptr;
  const TZSQLType Type = FColumnsInfo[ColumnIndex - 1]->ColumnType;
  // Binary columns keep their bytes as they are; every other type becomes a character object that
  // is told the client's code page, so its text can be converted later. NULL gives no object, an
  // empty value an object of length 0.
  if (Type == stBytes || Type == stBinaryStream)
    return TZAbstractBlob::CreateWithData(P, static_cast<std::int32_t>(Len));
  return TZAbstractCLob::CreateWithData(P, static_cast<std::uint32_t>(Len), FConSettings->ClientCodePage->CP,
                                        FConSettings);
}

// ---------------------------------------------------------------------------
// Stored and streamed results
// ---------------------------------------------------------------------------

TZMySQL_Store_ResultSet::TZMySQL_Store_ResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                                 const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                                 MYSQL* Handle, int* AffectedRows)
    : TZAbstractMySQLResultSet(PlainDriver, Statement, SQL, Handle, false, AffectedRows) {}

void TZMySQL_Store_ResultSet::ResetCursor() {
  TZAbstractMySQLResultSet::ResetCursor();
  FreeQueryHandle();
  // The offsets point into the result just freed. Were they kept, a new result with the same
  // number of rows would pass the size test in MoveAbsolute and be sought with them.
  FRowOffsets.clear();
}

// Records where each row starts, so that MoveAbsolute can jump to it instead of having the client
// walk its row list from the beginning. The offset is taken before each fetch because fetching
// moves the client on. The walk ends past the last row, so the caller has to seek again before it
// reads.
void TZMySQL_Store_ResultSet::IndexRows() {
  FRowOffsets.clear();
  FRowOffsets.reserve(static_cast<std::size_t>(FLastRowNo));
  FPlainDriver->SeekData(FQueryHandle, 0);
  for (MYSQL_ROW_OFFSET Offset = FPlainDriver->TellRow(FQueryHandle); FPlainDriver->FetchRow(FQueryHandle);
       Offset = FPlainDriver->TellRow(FQueryHandle))
    FRowOffsets.push_back(Offset);
}

bool TZMySQL_Store_ResultSet::MoveAbsolute(int Row) {
  if (FClosed || (FMaxRows > 0 && Row > FMaxRows)) return false;
  if (FQueryHandle == nullptr) {
    StorePendingResult();
    FRowOffsets.clear();
  }
  // Negative rows count from the end: with 5 rows, -1 becomes 5 and -5 becomes 1, while -6 and
  // anything lower become 0, before the first row.
  if (Row < 0) Row = std::max(FLastRowNo + Row + 1, 0);
  if (Row <= FLastRowNo + 1) {
    FRowNo = Row;
    // The index is built on the first move and again whenever its size no longer matches the row
    // count. An empty result needs none, since both are 0.
    if (FQueryHandle != nullptr && FRowOffsets.size() != static_cast<std::size_t>(FLastRowNo)) IndexRows();
    if (Row >= 1 && static_cast<std::size_t>(Row) <= FRowOffsets.size() && FQueryHandle != nullptr) {
      FPlainDriver->SeekRow(FQueryHandle, FRowOffsets[static_cast<std::size_t>(Row - 1)]);
      FRowHandle = FPlainDriver->FetchRow(FQueryHandle);
    } else {
      FRowHandle = nullptr;
      // Before the first or after the last row: Next goes on from there.
      if (FQueryHandle != nullptr) {
        // Sets the client to match FRowNo: from row 0 the next fetch gives row 1, and a null
        // offset puts the client past its last row, so the next fetch finds nothing.
        if (Row == 0)
          FPlainDriver->SeekData(FQueryHandle, 0);
        else
          FPlainDriver->SeekRow(FQueryHandle, nullptr);
      }
    }
  }
  // The client's lengths belong to the row fetched last, so they are asked for again after each
  // move.
  FLengthArray = FRowHandle ? FPlainDriver->FetchLengths(FQueryHandle) : nullptr;
  return FRowHandle != nullptr;
}

// ---------------------------------------------------------------------------
// Rows read ahead
// ---------------------------------------------------------------------------

// The rows of a MySQL result taken from the client as it receives them
// (the result of mysql_use_result).
class TZMySQLRowSource final : public IZRowSource {
 public:
  // The pointers are borrowed: the source frees neither the result nor the handle, and both must
  // outlive the reader that owns it.
  TZMySQLRowSource(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle, MYSQL_RES* Result, std::size_t Columns)
      : FPlainDriver(PlainDriver), FHandle(Handle), FResult(Result), FColumns(Columns) {}

  // Returns true for a full block and false once the rows have ended, when the block may hold
  // fewer rows or none. Only the last block can therefore be short, which KeptRow relies on to
  // find a row by division.
  bool ReadBlock(TZRowBlock& Block) override {
    while (Block.Count() < TZRowBlock::Rows) {
      MYSQL_ROW Row = FPlainDriver->FetchRow(FResult);
      if (Row == nullptr) return false;
      Block.Add(Row, FPlainDriver->FetchLengths(FResult), FColumns);
    }
    return true;
  }

  // Discards the remaining rows, since the connection takes no other statement until a streamed
  // result is read to its end.
  void ReadOut() override {
    while (FPlainDriver->FetchRow(FResult) != nullptr) {
    }
  }

  // The error is copied at once because a later call on the same handle replaces the client's last
  // error. Running out of memory is recorded only when the client has no error of its own, so the
  // server's reason is not covered up.
  void Finish(bool OutOfMemory) override {
    FErrorCode = FPlainDriver->GetLastErrorCode(FHandle);
    if (FErrorCode != 0) FErrorText = FPlainDriver->GetLastError(FHandle);
    if (OutOfMemory && FErrorCode == 0) {
      FErrorCode = CR_OUT_OF_MEMORY;
      FErrorText = "MySQL client ran out of memory";
    }
  }

  // The client library keeps data for each thread that calls it, to be set up before the thread's
  // first call and released at its end.
  void ThreadInit() override { FPlainDriver->ThreadInit(); }
  void ThreadEnd() override { FPlainDriver->ThreadEnd(); }

  // The client's error that ended the rows (0: they ended with the last).
  unsigned ErrorCode() const { return FErrorCode; }
  const RawByteString& ErrorText() const { return FErrorText; }

 private:
  IZMySQLPlainDriver* FPlainDriver;
  MYSQL* FHandle;
  MYSQL_RES* FResult;
  std::size_t FColumns;
  unsigned FErrorCode = 0;
  RawByteString FErrorText;
};

// Passing true for the server cursor makes the base constructor open the result with
// mysql_use_result, so StartReading finds FQueryHandle already set. The affected rows are not
// asked for, as no count is known yet.
TZMySQL_ReadAhead_ResultSet::TZMySQL_ReadAhead_ResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                                         const Ref<IZStatement>& Statement,
                                                         const UnicodeString& SQL, MYSQL* Handle,
                                                         bool KeepRows, std::size_t MaxBlocksAhead)
    : TZAbstractMySQLResultSet(PlainDriver, Statement, SQL, Handle, true, nullptr),
      FKeepRows(KeepRows),
      FMaxBlocksAhead(KeepRows ? 0 : MaxBlocksAhead) {
  StartReading();
}

// The reader has to stop here: the base destructor frees the client result and, with this part of
// the object already gone, cannot reach the overrides that would stop it.
TZMySQL_ReadAhead_ResultSet::~TZMySQL_ReadAhead_ResultSet() {
  try {
    StopReading();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TZMySQL_ReadAhead_ResultSet::StartReading() {
  if (FQueryHandle == nullptr) {
    // A statement run again: its new result is pending.
    FQueryHandle = FPlainDriver->use_result(FHandle);
    if (FQueryHandle == nullptr) {
      CheckMySQLError(FPlainDriver.get(), FHandle, lcExecute, "mysql_use_result", FConSettings);
      throw EZSQLException("Cannot retrieve Resultset data");
    }
  }
  FRowValues.assign(FMySQLTypes.size(), nullptr);
  FRowLengths.assign(FMySQLTypes.size(), 0);
  auto Source =
      std::make_unique<TZMySQLRowSource>(FPlainDriver.get(), FHandle, FQueryHandle, FMySQLTypes.size());
  // Taken before the source moves into the reader, which owns it from then on. The pointer serves
  // CheckFetchError and is valid until StopReading.
  FSource = Source.get();
  FRows.Start(TZRowReader::Start(FHandle, std::move(Source), FMySQLTypes.size(), FMaxBlocksAhead));
}

// The reader stops first, since it is still using the source. The counters are cleared with the
// kept blocks; otherwise the next run would count the old rows as its own.
void TZMySQL_ReadAhead_ResultSet::StopReading() {
  FRows.Stop();
  FSource = nullptr;
  FKept.clear();
  FRowsTaken = 0;
  FAllTaken = false;
}

// Restarts the reader after a reset. Without this the base Next would find no result and load the
// whole of it with StorePendingResult.
bool TZMySQL_ReadAhead_ResultSet::Next() {
  if (!FClosed && FQueryHandle == nullptr) StartReading();
  return TZAbstractMySQLResultSet::Next();
}

void TZMySQL_ReadAhead_ResultSet::ResetCursor() {
  // The reader must have stopped before the result is read out and freed, as both fetch from it.
  StopReading();
  FreeQueryHandle();
  TZAbstractMySQLResultSet::ResetCursor();
}

void TZMySQL_ReadAhead_ResultSet::AfterClose() {
  StopReading();
  TZAbstractMySQLResultSet::AfterClose();
}

// Takes whole blocks until the asked row is among them; INT_MAX takes everything. If a block held
// 100 rows, asking for row 101 would take a second block and make FRowsTaken 200, or 130 if that
// block ended the rows with 30. An error is raised only when the asked row lies past the rows
// received, so those that arrived before it stay readable.
bool TZMySQL_ReadAhead_ResultSet::TakeRowsUpTo(int Row) {
  while (FRowsTaken < Row && !FAllTaken && FRows.Active()) {
    std::unique_ptr<TZRowBlock> Block = FRows.NextBlock();
    if (!Block) {
      FAllTaken = true;
      break;
    }
    FRowsTaken += static_cast<int>(Block->Count());
    FKept.push_back(std::move(Block));
  }
  if (FRowsTaken > FLastRowNo) FLastRowNo = FRowsTaken;
  // Rows that ended with an error: what lies past them is that error.
  if (Row > FRowsTaken && FAllTaken) CheckFetchError();
  return Row <= FRowsTaken;
}

// Row must lie between 1 and FRowsTaken. With 100 rows to a block, row 250 has index 249 and is
// row 49, counted from 0, of block 2. The values go into the shared FRowValues and FRowLengths, so
// each call replaces the row before.
MYSQL_ROW TZMySQL_ReadAhead_ResultSet::KeptRow(int Row) {
  // Every block but the last holds a whole block's rows.
  const std::size_t Index = static_cast<std::size_t>(Row - 1);
  FKept[Index / TZRowBlock::Rows]->Unpack(Index % TZRowBlock::Rows, FMySQLTypes.size(), FRowValues.data(),
                                          FRowLengths.data());
  return FRowValues.data();
}

// The row count is not final while rows still arrive, so the next row has to be looked for. Kept
// rows may take another block for this, and an error that ended the rows is raised here; otherwise
// the reader is asked without moving the cursor.
bool TZMySQL_ReadAhead_ResultSet::IsLast() {
  if (FRowHandle == nullptr || !FRows.Active()) return TZAbstractMySQLResultSet::IsLast();
  if (FMaxRows > 0 && FRowNo >= FMaxRows) return true;
  if (FKeepRows) return !TakeRowsUpTo(FRowNo + 1);
  return !FRows.HasMoreRows();
}

bool TZMySQL_ReadAhead_ResultSet::Last() {
  // The base class goes by FLastRowNo, which is final only once every row has been taken.
  if (FKeepRows && FQueryHandle != nullptr) TakeRowsUpTo(INT_MAX);
  return TZAbstractMySQLResultSet::Last();
}

bool TZMySQL_ReadAhead_ResultSet::MoveAbsolute(int Row) {
  if (!FKeepRows) return TZAbstractMySQLResultSet::MoveAbsolute(Row);
  if (FClosed || (FMaxRows > 0 && Row > FMaxRows)) return false;
  if (FQueryHandle == nullptr) StartReading();
  if (Row < 0) {
    // A position counted from the end needs the total, so all rows are taken first.
    TakeRowsUpTo(INT_MAX);
    Row = std::max(FLastRowNo + Row + 1, 0);
  } else {
    TakeRowsUpTo(Row);
  }
  // A row past the one after the last leaves the cursor where it stands.
  if (Row <= FLastRowNo + 1) {
    FRowNo = Row;
    // Row 0 and the row after the last have no values. The client needs no seeking here:
    // FetchNextRow works from FRowNo, so Next goes on from wherever the cursor was put.
    FRowHandle = Row >= 1 && Row <= FRowsTaken ? KeptRow(Row) : nullptr;
  }
  FLengthArray = FRowHandle ? FRowLengths.data() : nullptr;
  return FRowHandle != nullptr;
}

MYSQL_ROW TZMySQL_ReadAhead_ResultSet::FetchNextRow() {
  // Next raises FRowNo only after the fetch, so the wanted row is FRowNo + 1.
  if (FKeepRows) return TakeRowsUpTo(FRowNo + 1) ? KeptRow(FRowNo + 1) : nullptr;
  return FRows.NextRow(FMySQLTypes.size(), FRowValues.data(), FRowLengths.data()) ? FRowValues.data()
                                                                                  : nullptr;
}

// The lengths were filled in together with the values of the row. The client is not asked, because
// its current row is the one the reader fetched last.
unsigned long* TZMySQL_ReadAhead_ResultSet::FetchRowLengths() {
  return FRowLengths.data();
}

// Uses the error that Finish saved, not the handle's current one. After StopReading there is no
// source, and nothing is raised.
void TZMySQL_ReadAhead_ResultSet::CheckFetchError() {
  if (FSource)
    CheckMySQLError(FSource->ErrorCode(), FSource->ErrorText().c_str(), lcExecute, "mysql_fetch_row",
                    FConSettings);
}

}  // namespace tmx
