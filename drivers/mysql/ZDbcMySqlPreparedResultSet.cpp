/*
 * Reads the rows of a prepared MySQL statement through the binary protocol and turns each column
 * into the type the caller asks for. Open binds one record per column; after that a fetch refills
 * those records in place. A getter goes through Column, which picks the record and sets
 * LastWasNull, then branches on KindOf. Values too long for their record are fetched separately
 * while the statement still stands on the row. One subclass stores the rows on the client and can
 * seek; the other reads forward from the server. Pointers handed out last only until the next
 * fetch or conversion.
 */
#include "drivers/mysql/ZDbcMySqlPreparedResultSet.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "drivers/mysql/ZDbcMySql.h"
#include "drivers/mysql/ZDbcMySqlResultSet.h"
#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// 24 * 60 * 60 * 1000: a date-time counts days, so milliseconds are divided by this to give the
// fraction of a day.
constexpr double MSecsPerDay = 86400000.0;

// How a record's bytes must be read. Text and Long both hold characters or bytes, but some getters
// cap the length of a Long value before fetching it, so that a huge column is not loaded just to
// be read as a number.
enum class TValueKind { Integer, Floating, Time, Bit, Text, Long, Null };

// Goes by the buffer type, not the column's declared type. A YEAR column therefore counts as
// Integer, and DateTimeOf has to look at field_type to tell it apart. Any type without a case of
// its own falls to Long.
TValueKind KindOf(const TDOBindRecord2& Record) {
  switch (Record.buffer_type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
      return TValueKind::Integer;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return TValueKind::Floating;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_NEWDATE:
      return TValueKind::Time;
    case MYSQL_TYPE_BIT:
      return TValueKind::Bit;
    case MYSQL_TYPE_STRING:
      return TValueKind::Text;
    case MYSQL_TYPE_NULL:
      return TValueKind::Null;
    default:
      return TValueKind::Long;
  }
}

// The bytes of a value the record holds in full; false when the client
// could not place it in the buffer (a long column, or a longer text).
bool HeldInline(const TDOBindRecord2& Record) {
  // Has to come first: with an empty buffer the size() - 1 below would wrap round to a huge room
  // and the value would pass as held.
  if (Record.buffer.empty()) return false;
  // Text keeps a byte for the terminator the client writes after it.
  const std::size_t Room = Record.buffer.size() - (Record.buffer_type == MYSQL_TYPE_BIT ? 0 : 1);
  // For example, a text buffer of 11 bytes holds values up to 10 bytes long, while a BIT buffer of
  // 8 bytes is used in full.
  return Record.length <= Room;
}

// The value as the server writes it in text: a double rounded to its
// column's decimals, a float to the six digits of its text.
double ServerRounded(double Value, int Decimals, bool IsFloat) {
  // The largest double has 309 digits before the point; with a sign, the point and 19 decimals
  // that makes 330 characters, so the buffer has room for each value the fixed form can meet here.
  char Buf[400];
  std::to_chars_result Written;
  // With 2 decimals 3.14159 becomes 3.14. Above 19 decimals a float is cut to FLT_DIG (6)
  // significant digits, so 0.1f widened to 0.10000000149 reads as 0.1 again, and a double is
  // returned untouched.
  if (Decimals <= 19)
    Written = std::to_chars(Buf, Buf + sizeof(Buf), Value, std::chars_format::fixed, Decimals);
  else if (IsFloat)
    Written = std::to_chars(Buf, Buf + sizeof(Buf), Value, std::chars_format::general, FLT_DIG);
  else
    return Value;
  // Starts as the unrounded value because from_chars leaves its target alone when it fails.
  double Result = Value;
  std::from_chars(Buf, Written.ptr, Result);
  return Result;
}

// BIT values arrive with the most significant byte first: the bytes 01 02 give 1 * 256 + 2 = 258.
// The length is capped by the buffer so that the loop never reads past it.
std::uint64_t BigEndianValue(const TDOBindRecord2& Record) {
  std::uint64_t Result = 0;
  const std::size_t Len = std::min<std::size_t>(Record.length, Record.buffer.size());
  for (std::size_t i = 0; i < Len; ++i) Result = (Result << 8) | Record.buffer[i];
  return Result;
}

// Valid only for a record of kind Time, whose buffer the client fills with a MYSQL_TIME. The
// reference points into the bound buffer, so the next fetch changes what it shows.
const MYSQL_TIME& TimeOf(const TDOBindRecord2& Record) {
  return *reinterpret_cast<const MYSQL_TIME*>(Record.buffer.data());
}

// Server-style text of a time record: [-]hh:mm:ss, yyyy-mm-dd or both, with
// as many fraction digits as the column declares.
std::size_t TimeRecordText(const MYSQL_TIME& T, enum_field_types Type, int Decimals, char* Buf,
                           std::size_t Size) {
  int N = 0;
  if (Type == MYSQL_TYPE_TIME)
    N = std::snprintf(Buf, Size, "%s%02u:%02u:%02u", T.neg ? "-" : "", T.hour, T.minute, T.second);
  else if (Type == MYSQL_TYPE_DATE || Type == MYSQL_TYPE_NEWDATE)
    N = std::snprintf(Buf, Size, "%04u-%02u-%02u", T.year, T.month, T.day);
  else
    N = std::snprintf(Buf, Size, "%04u-%02u-%02u %02u:%02u:%02u", T.year, T.month, T.day, T.hour, T.minute,
                      T.second);
  // Zero decimals, or more than six, write no fraction at all; a plain date has none either.
  if (Type != MYSQL_TYPE_DATE && Type != MYSQL_TYPE_NEWDATE && Decimals > 0 && Decimals <= 6) {
    char Fraction[8];
    // The remainder keeps the fraction to six digits, which fit the buffer with their terminator.
    // The digits are then cut, not rounded: 123456 microseconds with 3 decimals gives ".123".
    std::snprintf(Fraction, sizeof(Fraction), "%06lu", static_cast<unsigned long>(T.second_part % 1000000));
    N += std::snprintf(Buf + N, Size - static_cast<std::size_t>(N), ".%.*s", Decimals, Fraction);
  }
  return static_cast<std::size_t>(N);
}

}  // namespace

// Copies the current row's value of one column into Target, from its first byte and at most Size
// bytes. ColumnIndex counts from 0 here, unlike in the getters. The statement must still stand on
// the row the value belongs to.
void FetchMySQLColumn(IZMySQLPlainDriver* PlainDriver, MYSQL_STMT* PrepStmt, int ColumnIndex, void* Target,
                      unsigned long Size, PZConSettings ConSettings) {
  MYSQL_BIND Bind;
  std::memset(&Bind, 0, sizeof(Bind));
  // Length, IsNull and Error only give the client library somewhere to write; the caller already
  // knows the length and the null state from the bound record.
  unsigned long Length = 0;
  my_bool IsNull = 0;
  my_bool Error = 0;
  Bind.buffer_type = MYSQL_TYPE_BLOB;
  Bind.buffer = Target;
  Bind.buffer_length = Size;
  Bind.length = &Length;
  Bind.is_null = &IsNull;
  Bind.error = &Error;
  if (PlainDriver->stmt_fetch_column(PrepStmt, &Bind, static_cast<unsigned>(ColumnIndex), 0) != 0) {
    CheckMySQLPrepStmtError(PlainDriver, PrepStmt, lcExecPrepStmt, "mysql_stmt_fetch_column", ConSettings);
    // Reached when the check above finds no error to raise, so a failed fetch can never pass for a
    // filled buffer.
    throw EZSQLException(SUnknownError);
  }
}

// ---------------------------------------------------------------------------
// Construction, opening and closing
// ---------------------------------------------------------------------------

TZAbstractMySQLPreparedResultSet::TZAbstractMySQLPreparedResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                                                   const Ref<IZStatement>& Statement,
                                                                   const UnicodeString& SQL,
                                                                   MYSQL_STMT* PrepStmt, MYSQL* MySQL,
                                                                   bool ServerCursor)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()) {
  FMetadata =
      std::make_unique<TZMySQLResultSetMetadata>(Statement->GetConnection()->GetMetadata(), SQL, this);
  FMysQL = MySQL;
  FPrepStmt = PrepStmt;
  FPlainDriver = PlainDriver;
  fServerCursor = ServerCursor;
  SetConcurrency(rcReadOnly);
}

TZAbstractMySQLPreparedResultSet::~TZAbstractMySQLPreparedResultSet() {
  try {
    if (!FClosed) Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

// Describes the columns, binds a record to each, and for a stored result pulls all the rows over.
// It throws when the statement yields no columns, as an INSERT does.
void TZAbstractMySQLPreparedResultSet::Open() {
  const auto Count = static_cast<int>(FPlainDriver->stmt_field_count(FPrepStmt));
  if (Count == 0) throw EZSQLException(SCanNotRetrieveResultSetData);
  MYSQL_RES* Fields = FPlainDriver->stmt_result_metadata(FPrepStmt);
  if (Fields == nullptr) throw EZSQLException(SCanNotRetrieveResultSetData);
  bool Bit1IsBoolean = false;
  if (Ref<IZMySQLConnection> Connection = Supports<IZMySQLConnection>(GetStatement()->GetConnection()))
    Bit1IsBoolean = Connection->MySQL_FieldType_Bit_1_IsBoolean();
  try {
    // The bind buffer works on FColumnArray, the same records the getters read later, so a fetch
    // needs no copying step of its own.
    FBindBuffer = std::make_unique<TZMySQLResultSetBindBuffer>(Count, FColumnArray);
    FColumnsInfo.clear();
    for (int i = 0; i < Count; ++i) {
      FPlainDriver->SeekField(Fields, static_cast<MYSQL_FIELD_OFFSET>(i));
      const MYSQL_FIELD* Field = FPlainDriver->FetchField(Fields);
      if (Field == nullptr) break;
      // The column description and the bound record are made from the same field in the same pass,
      // which keeps both lists in the same order. Field points into Fields, so both must be done
      // before that is freed.
      FColumnsInfo.push_back(GetMySQLColumnInfoFromFieldHandle(Field, FConSettings, Bit1IsBoolean));
      FBindBuffer->AddColumn(*Field);
    }
  } catch (...) {
    // The field descriptions are released on the failing path as well as the normal one; the
    // client library does not free them by itself.
    FPlainDriver->FreeResult(Fields);
    throw;
  }
  FPlainDriver->FreeResult(Fields);
  if (FPlainDriver->stmt_bind_result(FPrepStmt, FBindBuffer->GetBufferAddress()))
    throw EZSQLException(SFailedToBindResults);
  // Only a stored result knows its row count up front. With a server cursor FLastRowNo is left
  // alone here and Next raises it row by row.
  if (!fServerCursor) {
    if (FPlainDriver->stmt_store_result(FPrepStmt) != 0) CheckFetchError();
    FLastRowNo = static_cast<int>(FPlainDriver->stmt_num_rows(FPrepStmt));
  }
  TZAbstractResultSet::Open();
}

// The bound buffers go first, and FColBind is cleared with them because it points into
// FColumnArray. The statement handle is only forgotten here, not closed; the null value is what
// ResetCursor tests afterwards.
void TZAbstractMySQLPreparedResultSet::AfterClose() {
  FBindBuffer.reset();
  FColumnArray.clear();
  FColBind = nullptr;
  FLobTemp.clear();
  TZAbstractResultSet::AfterClose();
  FPrepStmt = nullptr;
}

// Never returns normally: if the check finds no error to raise, the throw below does it. Callers
// rely on that and have no return path of their own after it.
void TZAbstractMySQLPreparedResultSet::CheckFetchError() {
  CheckMySQLPrepStmtError(FPlainDriver.get(), FPrepStmt, lcExecPrepStmt, "mysql_stmt_fetch", FConSettings);
  throw EZSQLException(SUnknownError);
}

// Moves to the next row and refills the bound records. At the row limit it returns false without
// touching the statement, so the current position stays as it was.
bool TZAbstractMySQLPreparedResultSet::Next() {
  if (FClosed || (FMaxRows > 0 && FRowNo >= FMaxRows)) return false;
  const int Status = FPlainDriver->stmt_fetch(FPrepStmt);
  if (IsFetched(Status)) {
    ++FRowNo;
    // For a server cursor the highest row reached so far is the best known row count; for a stored
    // result this changes nothing, as the count was set in Open.
    if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
    return true;
  }
  // Stands one past the last row. Further calls leave FRowNo there instead of counting on.
  if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
  // The end of the rows is no error; anything else is the server's.
  if (Status != MYSQL_NO_DATA) CheckFetchError();
  return false;
}

TZMySQL_Store_PreparedResultSet::TZMySQL_Store_PreparedResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                                                 const Ref<IZStatement>& Statement,
                                                                 const UnicodeString& SQL,
                                                                 MYSQL_STMT* PrepStmt, MYSQL* MySQL)
    : TZAbstractMySQLPreparedResultSet(PlainDriver, Statement, SQL, PrepStmt, MySQL, false) {
  Open();
}

// Frees the rows stored on the client but leaves the statement prepared. After closing, FPrepStmt
// is null and there is nothing left to free.
void TZMySQL_Store_PreparedResultSet::ResetCursor() {
  TZAbstractMySQLPreparedResultSet::ResetCursor();
  if (FPrepStmt != nullptr) FPlainDriver->stmt_free_result(FPrepStmt);
}

// Goes to a row counted from 1, or from the end when negative, and fetches it into the bound
// records. Returns true only when a row was loaded.
bool TZMySQL_Store_PreparedResultSet::MoveAbsolute(int Row) {
  CheckClosed();
  if (FMaxRows > 0 && Row > FMaxRows) return false;
  // With 10 rows, -1 becomes row 10, -10 becomes row 1, and -11 or less becomes 0, the place
  // before the first row.
  if (Row < 0) Row = std::max(FLastRowNo + Row + 1, 0);
  // One past the last row is a valid place to stand; anything further is refused without moving.
  // With 10 rows, 11 moves and returns false, while 12 only returns false.
  if (Row > FLastRowNo + 1) return false;
  FRowNo = Row;
  if (Row >= 1 && Row <= FLastRowNo) {
    // The client library counts stored rows from 0. Seeking loads nothing by itself, so the fetch
    // has to follow to refill the records.
    FPlainDriver->stmt_data_seek(FPrepStmt, static_cast<std::uint32_t>(Row - 1));
    const int Status = FPlainDriver->stmt_fetch(FPrepStmt);
    if (IsFetched(Status)) return true;
    CheckFetchError();
  }
  // Before the first or after the last row: Next goes on from there.
  FPlainDriver->stmt_data_seek(FPrepStmt, static_cast<std::uint32_t>(Row == 0 ? 0 : FLastRowNo));
  return false;
}

TZMySQL_Use_PreparedResultSet::TZMySQL_Use_PreparedResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                                             const Ref<IZStatement>& Statement,
                                                             const UnicodeString& SQL, MYSQL_STMT* PrepStmt,
                                                             MYSQL* MySQL)
    : TZAbstractMySQLPreparedResultSet(PlainDriver, Statement, SQL, PrepStmt, MySQL, true) {
  // Rows are not kept on the client, so there is nothing to seek in; the type is set before
  // opening.
  SetType(rtForwardOnly);
  Open();
}

// The cost grows with the rows not yet read, since each is still transferred. The loop also ends
// on a fetch error, which is not raised here.
void TZMySQL_Use_PreparedResultSet::ResetCursor() {
  // The rest of the rows is read and dropped: the connection is free again.
  if (FPrepStmt != nullptr && !FClosed)
    while (IsFetched(FPlainDriver->stmt_fetch(FPrepStmt))) {
    }
  TZAbstractMySQLPreparedResultSet::ResetCursor();
}

// ---------------------------------------------------------------------------
// Column access
// ---------------------------------------------------------------------------

const TDOBindRecord2& TZAbstractMySQLPreparedResultSet::Column(int ColumnIndex) {
  // The common entry of the getters: it checks the state and the index, which counts from 1, and
  // renews LastWasNull. A later conversion may still set LastWasNull to true, so that must happen
  // after the last call to this method.
  CheckClosed();
  if (ColumnIndex < 1 || ColumnIndex > static_cast<int>(FColumnArray.size()))
    throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, ColumnIndex));
  FColBind = &FColumnArray[static_cast<std::size_t>(ColumnIndex - 1)];
  LastWasNull = FColBind->is_null != 0;
  return *FColBind;
}

void TZAbstractMySQLPreparedResultSet::RaiseConversionError(int ColumnIndex, TZSQLType Type) {
  const std::string Field = "Field " + std::to_string(ColumnIndex);
  throw EZSQLException(
      FormatSQLMessage(SErrorConvertionField, Field.c_str(), ToUTF8(DefineColumnTypeName(Type)).c_str()));
}

// Turns the getters' index, counted from 1, into the client library's, counted from 0.
void TZAbstractMySQLPreparedResultSet::FetchColumn(const TDOBindRecord2&, int ColumnIndex, void* Target,
                                                   unsigned long Size) {
  FetchMySQLColumn(FPlainDriver.get(), FPrepStmt, ColumnIndex - 1, Target, Size, FConSettings);
}

// Points P at the value's bytes: in the bound buffer when they fit, else in FLobTemp after a
// separate fetch. Returns false, with P untouched, when a value that must be fetched is longer
// than MaxLen; a value held in the buffer is never refused. P is overwritten by the next fetch, or
// by the next long value read.
bool TZAbstractMySQLPreparedResultSet::RawValue(const TDOBindRecord2& Record, int ColumnIndex, const char*& P,
                                                std::size_t& Len, std::size_t MaxLen) {
  Len = Record.length;
  if (HeldInline(Record)) {
    P = reinterpret_cast<const char*>(Record.buffer.data());
    return true;
  }
  if (Len > MaxLen) return false;
  FLobTemp.assign(Len, '\0');
  if (Len > 0) FetchColumn(Record, ColumnIndex, FLobTemp.data(), static_cast<unsigned long>(Len));
  P = FLobTemp.c_str();
  return true;
}

// Widens an integer record to 64 bits according to its own size and sign: the byte FF is -1 when
// signed and 255 when not. An unsigned 64-bit value above the signed range comes out negative, so
// UnsignedValue reads those itself.
std::int64_t TZAbstractMySQLPreparedResultSet::SignedValue(const TDOBindRecord2& R) const {
  const std::uint8_t* B = R.buffer.data();
  switch (R.buffer_type) {
    case MYSQL_TYPE_TINY:
      return R.is_signed ? static_cast<std::int8_t>(B[0]) : B[0];
    case MYSQL_TYPE_SHORT: {
      // The buffer is a plain byte array, so the number is copied out rather than read through a
      // cast pointer, which alignment and aliasing rules would not allow.
      std::uint16_t V;
      std::memcpy(&V, B, 2);
      return R.is_signed ? static_cast<std::int16_t>(V) : V;
    }
    case MYSQL_TYPE_LONG: {
      std::uint32_t V;
      std::memcpy(&V, B, 4);
      return R.is_signed ? static_cast<std::int32_t>(V) : static_cast<std::int64_t>(V);
    }
    case MYSQL_TYPE_LONGLONG: {
      std::int64_t V;
      std::memcpy(&V, B, 8);
      return V;
    }
    default:
      return static_cast<std::int64_t>(BigEndianValue(R));
  }
}

// Only an unsigned 64-bit column needs reading apart, since smaller unsigned values fit the signed
// result. A negative value wraps to a large number, so callers that need its true value test
// is_signed first.
std::uint64_t TZAbstractMySQLPreparedResultSet::UnsignedValue(const TDOBindRecord2& R) const {
  if (R.buffer_type == MYSQL_TYPE_LONGLONG && !R.is_signed) {
    std::uint64_t V;
    std::memcpy(&V, R.buffer.data(), 8);
    return V;
  }
  return static_cast<std::uint64_t>(SignedValue(R));
}

double TZAbstractMySQLPreparedResultSet::FloatingValue(const TDOBindRecord2& R) const {
  if (R.buffer_type == MYSQL_TYPE_FLOAT) {
    float V;
    std::memcpy(&V, R.buffer.data(), 4);
    return ServerRounded(V, R.decimals, true);
  }
  double V;
  std::memcpy(&V, R.buffer.data(), 8);
  return ServerRounded(V, R.decimals, false);
}

// Shared body of IntegerOf and UnsignedOf, with T the signed or unsigned 64-bit type. NULL, time
// values and overlong text read as 0.
template <class T>
T TZAbstractMySQLPreparedResultSet::CheckedIntegerOf(int ColumnIndex, std::size_t MaxTextLen) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  if (LastWasNull) return 0;
  const char* P = nullptr;
  std::size_t Len = 0;
  switch (KindOf(R)) {
    case TValueKind::Integer:
      // The value is read with its own sign before it is converted to T, so that -1 reaches the
      // check as -1 and not as 18446744073709551615.
      if (R.is_signed) return CheckedInteger<T>(SignedValue(R), ColumnIndex);
      return CheckedInteger<T>(UnsignedValue(R), ColumnIndex);
    case TValueKind::Bit:
      return CheckedInteger<T>(UnsignedValue(R), ColumnIndex);
    case TValueKind::Floating:
      if constexpr (std::is_signed_v<T>)
        return CheckedInt64(FloatingValue(R), ColumnIndex);
      else
        return CheckedUInt64(FloatingValue(R), ColumnIndex);
    case TValueKind::Text:
    case TValueKind::Long:
      // The length limit applies to long columns only; ordinary text is read whatever its length.
      if (!RawValue(R, ColumnIndex, P, Len, KindOf(R) == TValueKind::Long ? MaxTextLen : SIZE_MAX)) return 0;
      if constexpr (std::is_signed_v<T>)
        return Int64FromNumberText(P, Len, ColumnIndex);
      else
        return UInt64FromNumberText(P, Len, ColumnIndex);
    case TValueKind::Time:
    case TValueKind::Null:
      return 0;
  }
  return 0;
}

std::int64_t TZAbstractMySQLPreparedResultSet::IntegerOf(int ColumnIndex, std::size_t MaxTextLen) {
  return CheckedIntegerOf<std::int64_t>(ColumnIndex, MaxTextLen);
}

std::uint64_t TZAbstractMySQLPreparedResultSet::UnsignedOf(int ColumnIndex, std::size_t MaxTextLen) {
  return CheckedIntegerOf<std::uint64_t>(ColumnIndex, MaxTextLen);
}

Extended TZAbstractMySQLPreparedResultSet::FloatOf(int ColumnIndex) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  if (LastWasNull) return 0;
  const char* P = nullptr;
  std::size_t Len = 0;
  switch (KindOf(R)) {
    case TValueKind::Integer:
      return R.is_signed ? static_cast<Extended>(SignedValue(R)) : static_cast<Extended>(UnsignedValue(R));
    case TValueKind::Bit:
      return static_cast<Extended>(UnsignedValue(R));
    case TValueKind::Floating:
      return FloatingValue(R);
    case TValueKind::Text:
      RawValue(R, ColumnIndex, P, Len);
      return FloatFromNumberText<Extended>(P, Len, ColumnIndex);
    case TValueKind::Long:
      // A long column whose value has to be fetched and exceeds 29 bytes reads as 0 and is not
      // fetched.
      return RawValue(R, ColumnIndex, P, Len, 29)
                 ? FloatFromNumberText<Extended>(P, Len, ColumnIndex)
                 : 0;
    case TValueKind::Time:
    case TValueKind::Null:
      return 0;
  }
  return 0;
}

bool TZAbstractMySQLPreparedResultSet::IsNull(int ColumnIndex) {
  Column(ColumnIndex);
  return LastWasNull;
}

// A BIT value goes through IntToRaw like an integer, whereas GetPAnsiChar hands out its raw bytes;
// that is why it is handled before the call.
RawByteString TZAbstractMySQLPreparedResultSet::InternalGetString(int ColumnIndex) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  if (LastWasNull) return RawByteString();
  if (KindOf(R) == TValueKind::Bit) return IntToRaw(UnsignedValue(R));
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, Len);
  return P == nullptr ? RawByteString() : RawByteString(P, Len);
}

// Numbers and times are written into FRawTemp, the other kinds point straight at their bytes. The
// result belongs to this object and is overwritten by later calls, so a caller that keeps it must
// copy it.
const char* TZAbstractMySQLPreparedResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  Len = 0;
  if (LastWasNull) return nullptr;
  const char* P = nullptr;
  switch (KindOf(R)) {
    case TValueKind::Integer:
      FRawTemp = R.is_signed ? IntToRaw(SignedValue(R)) : IntToRaw(UnsignedValue(R));
      break;
    case TValueKind::Floating:
      FRawTemp = FloatToSqlRaw(FloatingValue(R));
      break;
    case TValueKind::Time: {
      char Buf[64];
      FRawTemp.assign(Buf, TimeRecordText(TimeOf(R), R.buffer_type, R.decimals, Buf, sizeof(Buf)));
      break;
    }
    case TValueKind::Bit:
    case TValueKind::Text:
    case TValueKind::Long:
      RawValue(R, ColumnIndex, P, Len);
      return P;
    case TValueKind::Null:
      return nullptr;
  }
  Len = FRawTemp.size();
  return FRawTemp.c_str();
}

bool TZAbstractMySQLPreparedResultSet::GetBoolean(int ColumnIndex) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  if (LastWasNull) return false;
  const char* P = nullptr;
  std::size_t Len = 0;
  switch (KindOf(R)) {
    case TValueKind::Integer:
    case TValueKind::Bit:
      // Only zero or not matters here, so the wrapping of negative numbers in UnsignedValue does
      // no harm.
      return UnsignedValue(R) != 0;
    case TValueKind::Floating:
      // The fraction is dropped before the test: 0.9 and -0.5 are false, 1.2 is true.
      return Trunc(FloatingValue(R)) != 0;
    case TValueKind::Text:
      RawValue(R, ColumnIndex, P, Len);
      return StrToBoolEx(P, true, false);
    case TValueKind::Long:
      // An empty long value is false, and so is one that must be fetched and is longer than 11
      // bytes.
      return R.length >= 1 && RawValue(R, ColumnIndex, P, Len, 11) && StrToBoolEx(P, true, true);
    case TValueKind::Time:
    case TValueKind::Null:
      return false;
  }
  return false;
}

// The narrow getters read 64 bits first and then convert, so an out-of-range value is seen whole
// by the check. The second argument limits the text fetched from a long column and leaves room for
// the widest number of the type: 3 for "255", 4 for "-128", 12 for the 11 characters of
// "-2147483648".
std::uint8_t TZAbstractMySQLPreparedResultSet::GetByte(int ColumnIndex) {
  return CheckedInteger<std::uint8_t>(IntegerOf(ColumnIndex, 3), ColumnIndex);
}
std::int8_t TZAbstractMySQLPreparedResultSet::GetShort(int ColumnIndex) {
  return CheckedInteger<std::int8_t>(IntegerOf(ColumnIndex, 4), ColumnIndex);
}
std::uint16_t TZAbstractMySQLPreparedResultSet::GetWord(int ColumnIndex) {
  return CheckedInteger<std::uint16_t>(IntegerOf(ColumnIndex, 6), ColumnIndex);
}
std::int16_t TZAbstractMySQLPreparedResultSet::GetSmall(int ColumnIndex) {
  return CheckedInteger<std::int16_t>(IntegerOf(ColumnIndex, 7), ColumnIndex);
}
std::uint32_t TZAbstractMySQLPreparedResultSet::GetUInt(int ColumnIndex) {
  return CheckedInteger<std::uint32_t>(IntegerOf(ColumnIndex, 11), ColumnIndex);
}
std::int32_t TZAbstractMySQLPreparedResultSet::GetInt(int ColumnIndex) {
  return CheckedInteger<std::int32_t>(IntegerOf(ColumnIndex, 12), ColumnIndex);
}
// Goes through the unsigned path, as the upper half of the range does not fit a signed 64-bit
// integer. The limit of 21 covers the 20 digits of 18446744073709551615.
std::uint64_t TZAbstractMySQLPreparedResultSet::GetULong(int ColumnIndex) {
  return UnsignedOf(ColumnIndex, 21);
}
std::int64_t TZAbstractMySQLPreparedResultSet::GetLong(int ColumnIndex) {
  return IntegerOf(ColumnIndex, 21);
}

float TZAbstractMySQLPreparedResultSet::GetFloat(int ColumnIndex) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  // A float column is returned exactly as stored, without the rounding to the server's text form
  // that FloatOf applies.
  if (!LastWasNull && R.buffer_type == MYSQL_TYPE_FLOAT) {
    float V;
    std::memcpy(&V, R.buffer.data(), 4);
    return V;
  }
  return static_cast<float>(FloatOf(ColumnIndex));
}

double TZAbstractMySQLPreparedResultSet::GetDouble(int ColumnIndex) {
  return static_cast<double>(FloatOf(ColumnIndex));
}

Extended TZAbstractMySQLPreparedResultSet::GetBigDecimal(int ColumnIndex) {
  return FloatOf(ColumnIndex);
}

TBytes TZAbstractMySQLPreparedResultSet::GetBytes(int ColumnIndex) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  if (LastWasNull) return TBytes();
  const TValueKind Kind = KindOf(R);
  // Numbers and times have no byte form here and give an empty array, the same as NULL does.
  if (Kind != TValueKind::Bit && Kind != TValueKind::Text && Kind != TValueKind::Long) return TBytes();
  const char* P = nullptr;
  std::size_t Len = 0;
  RawValue(R, ColumnIndex, P, Len);
  return TBytes(reinterpret_cast<const std::uint8_t*>(P), reinterpret_cast<const std::uint8_t*>(P) + Len);
}

// ---------------------------------------------------------------------------
// Dates and times
// ---------------------------------------------------------------------------

TDateTime TZAbstractMySQLPreparedResultSet::TimeRecordValue(const MYSQL_TIME& T, bool WithDate,
                                                            bool WithTime) {
  TDateTime Date = 0;
  if (WithDate &&
      !TryEncodeDate(static_cast<int>(T.year), static_cast<int>(T.month), static_cast<int>(T.day), Date)) {
    // An impossible date that is no date of the column (the year 0 of a
    // YEAR read as a date) reads as NULL; a column's zero dates raised
    // before (CheckDateRecordHeld).
    LastWasNull = true;
    return 0;
  }
  // Without a date part Date is still 0, so the pure time below is an offset from day 0.
  if (!WithTime) return Date;
  const double MSecs = ((static_cast<double>(T.hour) * 60 + T.minute) * 60 + T.second) * 1000 +
                       // Whole milliseconds; further digits are dropped, as the text protocol's
                       // parsers drop them (so both protocols read the same value).
                       static_cast<double>(T.second_part / 1000);
  // 06:00:00 is 21600000 ms and gives 0.25. Hours above 23, which a TIME column may hold, simply
  // give more than one day: 36:00:00 is 1.5.
  TDateTime Time = MSecs / MSecsPerDay;
  if (T.neg) Time = -Time;
  if (!WithDate) return Time;
  // Before day 0 (1899-12-30) the time of day is counted away from zero, as the date-time format
  // requires: 1899-12-29 06:00 is -1 - 0.25 = -1.25, not -0.75.
  return Date >= 0 ? Date + Time : Date - Time;
}

// YEAR 2024 reads as 2024-01-01. YEAR 0 makes no valid date, and TimeRecordValue turns it into
// NULL.
TDateTime TZAbstractMySQLPreparedResultSet::YearStart(const TDOBindRecord2& R) {
  MYSQL_TIME Time;
  std::memset(&Time, 0, sizeof(Time));
  Time.year = static_cast<unsigned>(SignedValue(R));
  Time.month = 1;
  Time.day = 1;
  return TimeRecordValue(Time, true, false);
}

// The record's date as the server writes it, for the zero date and a date
// with a zero year, month or day (no date-time holds either).
void TZAbstractMySQLPreparedResultSet::CheckDateRecordHeld(const TDOBindRecord2& R, const MYSQL_TIME& T,
                                                           int ColumnIndex) {
  // A date with all three parts set passes at once. Otherwise the text is built, such as
  // "2024-00-15 00:00:00", and given to the same check that TextDateValue uses for dates arriving
  // as text.
  if (T.year != 0 && T.month != 0 && T.day != 0) return;
  char Text[40];
  int Len = std::snprintf(Text, sizeof Text, "%04u-%02u-%02u", T.year, T.month, T.day);
  if (R.buffer_type != MYSQL_TYPE_DATE && R.buffer_type != MYSQL_TYPE_NEWDATE) {
    Len += std::snprintf(Text + Len, sizeof Text - static_cast<std::size_t>(Len), " %02u:%02u:%02u", T.hour,
                         T.minute, T.second);
    if (T.second_part != 0)
      Len += std::snprintf(Text + Len, sizeof Text - static_cast<std::size_t>(Len), ".%06lu", T.second_part);
  }
  CheckMySQLDateTextHeld(Text, static_cast<std::size_t>(Len), ColumnIndex);
}

// Kind is 0 for a date, 1 for a time and 2 for a timestamp. The text is parsed with the
// connection's read formats, and the part not asked for is cut off.
TDateTime TZAbstractMySQLPreparedResultSet::TextDateValue(int ColumnIndex, int Kind) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  const char* P = nullptr;
  std::size_t Len = 0;
  // Empty text, or fetched text longer than 64 bytes, reads as 0 without being marked NULL.
  if (!RawValue(R, ColumnIndex, P, Len, 64) || Len == 0) return 0;
  const TZFormatSettings& Formats = FConSettings->ReadFormatSettings;
  bool Failed = false;
  TDateTime Result = 0;
  // A colon in third place, as in "12:30:00", marks a time; a date such as "2024-01-01" has a
  // digit there.
  const bool IsTime = Len > 2 && P[2] == ':';
  // When only the time is wanted the date part is thrown away, so a zero date in front of it is no
  // obstacle.
  if (Kind != 1) CheckMySQLDateTextHeld(P, Len, ColumnIndex);
  if (Kind == 0) {  // date
    Result = Len == static_cast<std::size_t>(Formats.DateFormatLen)
                 ? RawSQLDateToDateTime(P, Len, Formats, Failed)
                 : std::trunc(RawSQLTimeStampToDateTime(P, Len, Formats, Failed));
  } else if (Kind == 1) {  // time
    if (IsTime) {
      Result = RawSQLTimeToDateTime(P, Len, Formats, Failed);
    } else {
      const TDateTime Stamp = RawSQLTimeStampToDateTime(P, Len, Formats, Failed);
      // Removes the whole days: 2024-01-01 18:00 is 45292.75 and leaves 0.75.
      Result = Stamp - std::trunc(Stamp);
    }
  } else {  // timestamp
    const auto StampLen = static_cast<std::size_t>(Formats.DateTimeFormatLen);
    if (IsTime)
      Result = RawSQLTimeToDateTime(P, Len, Formats, Failed);
    else if (Len > StampLen || Len + 4 >= StampLen)
      Result = RawSQLTimeStampToDateTime(P, Len, Formats, Failed);
    else
      Result = RawSQLDateToDateTime(P, Len, Formats, Failed);
  }
  // Text no date can be made of reads as NULL; midnight and the calendar's
  // first day, 1899-12-30, are 0 as well but values.
  if (Failed && Result == 0) LastWasNull = true;
  return Result;
}

TDateTime TZAbstractMySQLPreparedResultSet::DateTimeOf(int ColumnIndex, bool WithDate, bool WithTime) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  if (LastWasNull) return 0;
  switch (KindOf(R)) {
    case TValueKind::Time: {
      const MYSQL_TIME& Record = TimeOf(R);
      // A date that no date-time can hold is reported before any conversion, but only when the
      // caller wants the date; the time of such a value can still be read alone.
      if (WithDate && R.buffer_type != MYSQL_TYPE_TIME) CheckDateRecordHeld(R, Record, ColumnIndex);
      // A part the column does not hold reads as 0.
      const bool HasDate = R.buffer_type != MYSQL_TYPE_TIME;
      const bool HasTime = R.buffer_type != MYSQL_TYPE_DATE && R.buffer_type != MYSQL_TYPE_NEWDATE;
      // Asked for both parts, a TIME column gives its time on day 0 and a DATE column gives its
      // midnight, rather than a plain 0.
      if (WithDate && WithTime) return TimeRecordValue(TimeOf(R), HasDate, HasTime);
      if ((WithDate && !HasDate) || (WithTime && !HasTime)) return 0;
      return TimeRecordValue(TimeOf(R), WithDate, WithTime);
    }
    case TValueKind::Integer:
      if (R.field_type == MYSQL_TYPE_YEAR) return YearStart(R);
      // Other integers are taken as day numbers: 2 is two days after 1899-12-30, which is
      // 1900-01-01.
      return static_cast<TDateTime>(SignedValue(R));
    case TValueKind::Floating:
      return FloatingValue(R);
    case TValueKind::Text:
      return TextDateValue(ColumnIndex, WithDate && WithTime ? 2 : (WithDate ? 0 : 1));
    default:
      return 0;
  }
}

TDateTime TZAbstractMySQLPreparedResultSet::GetDate(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, true, false);
}

TDateTime TZAbstractMySQLPreparedResultSet::GetTime(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, false, true);
}

TDateTime TZAbstractMySQLPreparedResultSet::GetTimestamp(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, true, true);
}

// ---------------------------------------------------------------------------
// Large objects
// ---------------------------------------------------------------------------

Ref<IZBlob> TZAbstractMySQLPreparedResultSet::GetBlob(int ColumnIndex) {
  const TDOBindRecord2& R = Column(ColumnIndex);
  // NULL gives an empty blob object, not a null reference, so callers can use the result without
  // testing it.
  if (LastWasNull) return MakeRef<TZAbstractBlob>();
  // Long values are fetched straight into the blob's own memory, without passing through FLobTemp.
  // They are read now, not on first use, so the blob stays valid after the cursor moves on.
  // GEOMETRY goes below and is always delivered as bytes.
  if (KindOf(R) == TValueKind::Long && R.field_type != MYSQL_TYPE_GEOMETRY) {
    if (R.binary)
      return MakeRef<TZMySQLPreparedBlob>(FPlainDriver, R, FPrepStmt, ColumnIndex - 1, FConSettings);
    return MakeRef<TZMySQLPreparedClob>(FPlainDriver, R, FPrepStmt, ColumnIndex - 1, FConSettings);
  }
  // The text of a BIT value is not built, because its raw bytes are used instead.
  const RawByteString Raw = KindOf(R) == TValueKind::Bit ? RawByteString() : InternalGetString(ColumnIndex);
  if (R.binary || KindOf(R) == TValueKind::Bit || R.field_type == MYSQL_TYPE_GEOMETRY) {
    const TBytes Bytes = GetBytes(ColumnIndex);
    return TZAbstractBlob::CreateWithData(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
  }
  // What is left is text, or a number or time in its text form, and becomes a character blob in
  // the client code page.
  return TZAbstractCLob::CreateWithData(Raw.data(), static_cast<std::uint32_t>(Raw.size()),
                                        FConSettings->ClientCodePage->CP, FConSettings);
}

TZMySQLPreparedBlob::TZMySQLPreparedBlob(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                         const TDOBindRecord2& Bind, MYSQL_STMT* PrepStmt, int ColumnIndex,
                                         PZConSettings ConSettings) {
  const unsigned long Len = Bind.length;
  // The extra byte keeps the request above zero: malloc(0) may return null, which would be taken
  // for lack of memory when the value is merely empty.
  FBlobData = std::malloc(Len + 1);
  if (FBlobData == nullptr) throw std::bad_alloc();
  FBlobSize = static_cast<std::int32_t>(Len);
  if (Len > 0) FetchMySQLColumn(PlainDriver.get(), PrepStmt, ColumnIndex, FBlobData, Len, ConSettings);
}

TZMySQLPreparedClob::TZMySQLPreparedClob(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                         const TDOBindRecord2& Bind, MYSQL_STMT* PrepStmt, int ColumnIndex,
                                         PZConSettings ConSettings)
    : TZAbstractCLob(ConSettings) {
  const unsigned long Len = Bind.length;
  auto* Data = static_cast<char*>(std::malloc(Len + 1));
  if (Data == nullptr) throw std::bad_alloc();
  // Stored in the member before the fetch, which can throw, so the buffer is already held by the
  // object at that point.
  FBlobData = Data;
  // Unlike in the binary blob, the size counts the terminator: a text of 5 bytes has size 6.
  FBlobSize = static_cast<std::int32_t>(Len + 1);
  Data[Len] = '\0';
  // The bytes are kept as the server sent them, so the blob has to know their code page to convert
  // them later.
  FCurrentCodePage = ConSettings->ClientCodePage->CP;
  if (Len > 0) FetchMySQLColumn(PlainDriver.get(), PrepStmt, ColumnIndex, Data, Len, ConSettings);
}

}  // namespace tmx
