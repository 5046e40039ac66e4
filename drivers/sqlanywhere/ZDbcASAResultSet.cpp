/*
 * Serves the rows of a SQL Anywhere cursor, reading each column from the SQLDA buffers that
 * db_fetch fills and converting it on demand. The getters reach a column through Value, which
 * records whether it was NULL, and then share a few converters for integers, text, numbers and
 * dates, so a new column type belongs in those. The native result set moves a server cursor by
 * absolute or relative fetches and keeps the row counters in step. The parameter result set has
 * one row that is already in the buffers. A row's values last only until the next fetch overwrites
 * them.
 */
#include "drivers/sqlanywhere/ZDbcASAResultSet.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/classes/DateUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Falls back to 1 when no client code page is known or its width is not positive, because Open
// divides by the result.
int CharWidth(PZConSettings ConSettings) {
  return ConSettings && ConSettings->ClientCodePage && ConSettings->ClientCodePage->CharWidth > 0
             ? ConSettings->ClientCodePage->CharWidth
             : 1;
}

// Copies the bytes instead of casting the pointer, so a column buffer need not be aligned for T.
template <class T>
T Read(const void* P) {
  T V;
  std::memcpy(&V, P, sizeof V);
  return V;
}

// These types keep their text in the column buffer behind a length field. DT_BINARY has the same
// layout but is not listed, so TextOf refuses it and only GetBytes reads it.
bool IsShortText(std::int16_t T) {
  return T == DT_VARCHAR || T == DT_NVARCHAR;
}

// Long types are read through the SQLDA object's blob calls, not straight from the column buffer.
bool IsLongText(std::int16_t T) {
  return T == DT_LONGVARCHAR || T == DT_LONGNVARCHAR;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZASAAbstractResultSet
// ---------------------------------------------------------------------------

TZASAAbstractResultSet::TZASAAbstractResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                               std::int16_t StmtNum, const RawByteString& CursorName,
                                               const Ref<IZASASQLDA>& SqlData, bool CachedBlob,
                                               TZASACursorClaim Claim)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FSQLDA(SqlData->GetData()),
      FCachedBlob(CachedBlob),
      FCursorName(CursorName),
      FStmtNum(StmtNum),
      FSqlData(SqlData),
      FASAConnection(Supports<IZASAConnection>(Statement->GetConnection())),
      FClaim(std::move(Claim)) {
  // The type must be set before a derived constructor runs, since TZASAParamererResultSet replaces
  // it afterwards. Open reads FSqlData and FStmtNum, which the initializer list has already
  // filled.
  SetType(rtScrollSensitive);
  SetConcurrency(rcUpdatable);
  Open();
}

TZASAAbstractResultSet::~TZASAAbstractResultSet() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

// Builds the column descriptions from the SQLDA. As the constructor calls it, a statement number
// of 0 makes the construction itself fail with an exception.
void TZASAAbstractResultSet::Open() {
  if (FStmtNum == 0) throw EZSQLException(std::string("Cannot retrieve Resultset data"));
  // Without the clear, a second Open would append the columns again and shift the positions that
  // GetBlob looks up by index.
  FColumnsInfo.clear();
  const int Width = CharWidth(FConSettings);
  for (int i = 0; i < FSqlData->GetFieldCount(); ++i) {
    auto Column = std::make_unique<TZColumnInfo>();
    Column->ColumnLabel = FSqlData->GetFieldName(i);
    Column->ColumnType = FSqlData->GetFieldSqlType(i);
    const int L = FSqlData->GetFieldLength(i);
    switch (Column->ColumnType) {
      case stString:
        // The field length counts 4 bytes that are not text. With a length of 44 and a character
        // width of 4, this gives 40 octets and a precision of 10 characters.
        Column->CharOctedLength = L - 4;
        Column->Precision = (L - 4) / Width;
        Column->ColumnDisplaySize = Column->Precision;
        break;
      case stUnicodeString:
        Column->Precision = (L - 4) / Width;
        // Counted at two bytes a character, not in the client's encoding: a length of 44 at width
        // 4 gives a precision of 10 and 20 octets.
        Column->CharOctedLength = Column->Precision * 2;
        Column->ColumnDisplaySize = Column->Precision;
        break;
      case stBytes:
        Column->Precision = Column->CharOctedLength = L - 4;
        break;
      default:
        break;
    }
    Column->ColumnCodePage = 0xFFFF;
    // The flags from here on are fixed answers, not read from the server; a NOT NULL column is
    // reported as nullable too.
    Column->ReadOnly = false;
    Column->Writable = Column->DefinitelyWritable = true;
    Column->Nullable = ntNullable;
    Column->Scale = FSqlData->GetFieldScale(i);
    Column->AutoIncrement = Column->CaseSensitive = false;
    FColumnsInfo.push_back(std::move(Column));
  }
  TZAbstractResultSet::Open();
}

// FSQLDA is a plain pointer obtained from FSqlData, so both are dropped together; it must not be
// used once the reference is gone.
void TZASAAbstractResultSet::BeforeClose() {
  TZAbstractResultSet::BeforeClose();
  FSqlData.reset();
  FSQLDA = nullptr;
}

// Closes the server cursor before the base class resets its own state. It needs a cursor name, a
// result set that is on its cursor and a live connection handle; otherwise only the base part
// runs. The outcome of db_close is not checked, so a failed close raises nothing here.
void TZASAAbstractResultSet::ResetCursor() {
  if (!FCursorName.empty() && OnCursor() && FASAConnection && FASAConnection->GetDBHandle()) {
    TZASASQLCA* Handle = FASAConnection->GetDBHandle();
    FASAConnection->GetPlainDriver()->db_close(Handle, FCursorName.c_str());
  }
  TZAbstractResultSet::ResetCursor();
}

// Columns count from 1 here and from 0 in the SQLDA. Unlike Value, this leaves LastWasNull alone,
// so asking for NULL does not disturb the state left by the last getter.
bool TZASAAbstractResultSet::IsNull(int ColumnIndex) {
  CheckClosed();
  return FSqlData->IsNull(ColumnIndex - 1);
}

// The common entry of the getters: it sets LastWasNull and returns nullptr for NULL, which each
// caller turns into its own zero or empty result. Otherwise the result points into the live fetch
// buffer, so it must not be kept across a move.
TZASASQLVAR* TZASAAbstractResultSet::Value(int ColumnIndex) {
  CheckClosed();
  LastWasNull = FSqlData->IsNull(ColumnIndex - 1);
  if (LastWasNull) return nullptr;
  return &FSQLDA->sqlVar[ColumnIndex - 1];
}

// Takes the zero-based index, so callers pass ColumnIndex - 1. Control must not come back from
// here: callers such as NumberOf end with this call and have no value to return after it. Target
// does not reach the message, which names the field and its database type.
void TZASAAbstractResultSet::ConversionError(int Index, const char* Target) {
  (void)Target;
  RaiseASAError(FConSettings,
                "Conversion error for field \"" +
                    ZUnicodeToRaw(FSqlData->GetFieldName(Index), ConSettingsClientCP(FConSettings)) +
                    "\" to SQLType \"" + ConvertASATypeToString(FSQLDA->sqlVar[Index].sqlType) + "\"");
}

bool TZASAAbstractResultSet::IntegerOf(const TZASASQLVAR& V, std::int64_t& I, bool& Unsigned) const {
  Unsigned = false;
  switch (V.sqlType & DT_TYPES) {
    // TINYINT holds 0 to 255.
    case DT_TINYINT:
    case DT_BIT: I = Read<std::uint8_t>(V.sqlData); return true;
    case DT_SMALLINT: I = Read<std::int16_t>(V.sqlData); return true;
    case DT_UNSSMALLINT: I = Read<std::uint16_t>(V.sqlData); return true;
    case DT_INT: I = Read<std::int32_t>(V.sqlData); return true;
    case DT_UNSINT: I = Read<std::uint32_t>(V.sqlData); return true;
    case DT_BIGINT: I = Read<std::int64_t>(V.sqlData); return true;
    case DT_UNSBIGINT:
      // The bits are kept as they are: 18446744073709551615 arrives as I = -1 with Unsigned set. A
      // caller must look at Unsigned before it uses the sign of I.
      I = Read<std::int64_t>(V.sqlData);
      Unsigned = true;
      return true;
    default: return false;
  }
}

// Returns false for a column that is not text, which callers use to try the next conversion. Index
// is zero-based, unlike the ColumnIndex of the getters.
bool TZASAAbstractResultSet::TextOf(TZASASQLVAR& V, int Index, RawByteString& Text) {
  const std::int16_t T = V.sqlType & DT_TYPES;
  if (IsShortText(T)) {
    const auto* S = static_cast<const TZASASQLSTRING*>(V.sqlData);
    Text.assign(S->data, static_cast<std::size_t>(S->length));
    return true;
  }
  if (IsLongText(T)) {
    FSqlData->ReadBlobToString(Index, Text);
    return true;
  }
  return false;
}

// Tries integers first, then the floating types, then text parsed as a number. Types that fit none
// of these, such as binary or timestamp columns, end in the conversion error.
Extended TZASAAbstractResultSet::NumberOf(int ColumnIndex, const char* Target) {
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) return 0;
  std::int64_t I;
  bool Unsigned;
  // The cast through uint64_t matters for large unsigned values: I = -1 must become
  // 18446744073709551615, not -1.
  if (IntegerOf(*V, I, Unsigned))
    return Unsigned ? static_cast<Extended>(static_cast<std::uint64_t>(I)) : static_cast<Extended>(I);
  switch (V->sqlType & DT_TYPES) {
    case DT_FLOAT: return Read<float>(V->sqlData);
    case DT_DOUBLE: return Read<double>(V->sqlData);
    default: break;
  }
  RawByteString Text;
  if (TextOf(*V, ColumnIndex - 1, Text)) return FloatFromNumberText<Extended>(Text.data(), Text.size(), ColumnIndex);
  ConversionError(ColumnIndex - 1, Target);
}

// Integers and text are converted directly rather than through a floating value, which could lose
// digits of a large number. Only what remains goes through NumberOf, which also raises the error
// for unsuitable types.
std::int64_t TZASAAbstractResultSet::Int64Of(int ColumnIndex) {
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) return 0;
  std::int64_t I;
  bool Unsigned;
  if (IntegerOf(*V, I, Unsigned)) {
    if (Unsigned && I < 0) return CheckedInteger<std::int64_t>(static_cast<std::uint64_t>(I), ColumnIndex);
    return I;
  }
  RawByteString Text;
  if (TextOf(*V, ColumnIndex - 1, Text)) return Int64FromNumberText(Text.data(), Text.size(), ColumnIndex);
  return CheckedInt64(NumberOf(ColumnIndex, "Long"), ColumnIndex);
}

// The mirror of Int64Of: unsigned columns pass unchanged, while signed ones go through the range
// check, so a BIGINT of -1 does not turn into a huge number.
std::uint64_t TZASAAbstractResultSet::UInt64Of(int ColumnIndex) {
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) return 0;
  std::int64_t I;
  bool Unsigned;
  if (IntegerOf(*V, I, Unsigned))
    return Unsigned ? static_cast<std::uint64_t>(I) : CheckedInteger<std::uint64_t>(I, ColumnIndex);
  RawByteString Text;
  if (TextOf(*V, ColumnIndex - 1, Text)) return UInt64FromNumberText(Text.data(), Text.size(), ColumnIndex);
  return CheckedUInt64(NumberOf(ColumnIndex, "ULong"), ColumnIndex);
}

bool TZASAAbstractResultSet::GetBoolean(int ColumnIndex) {
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) return false;
  RawByteString Text;
  // Text is interpreted as a boolean word by StrToBoolEx before the numeric route is tried; other
  // types are true when they are not zero.
  if (TextOf(*V, ColumnIndex - 1, Text)) return StrToBoolEx(Text);
  return NumberOf(ColumnIndex, "Boolean") != 0;
}

// The narrow getters read 64 bits first and then check the range, so 300 in an INT column is not
// cut down to 44 here. Mind the widths: GetShort answers 8 bits and GetSmall 16.
std::uint8_t TZASAAbstractResultSet::GetByte(int ColumnIndex) {
  return CheckedInteger<std::uint8_t>(Int64Of(ColumnIndex), ColumnIndex);
}
std::int8_t TZASAAbstractResultSet::GetShort(int ColumnIndex) {
  return CheckedInteger<std::int8_t>(Int64Of(ColumnIndex), ColumnIndex);
}
std::uint16_t TZASAAbstractResultSet::GetWord(int ColumnIndex) {
  return CheckedInteger<std::uint16_t>(Int64Of(ColumnIndex), ColumnIndex);
}
std::int16_t TZASAAbstractResultSet::GetSmall(int ColumnIndex) {
  return CheckedInteger<std::int16_t>(Int64Of(ColumnIndex), ColumnIndex);
}
std::uint32_t TZASAAbstractResultSet::GetUInt(int ColumnIndex) {
  return CheckedInteger<std::uint32_t>(Int64Of(ColumnIndex), ColumnIndex);
}
std::int32_t TZASAAbstractResultSet::GetInt(int ColumnIndex) {
  return CheckedInteger<std::int32_t>(Int64Of(ColumnIndex), ColumnIndex);
}
// Does not share Int64Of with the narrower getters, because values from 2^63 upwards would fail
// its range check.
std::uint64_t TZASAAbstractResultSet::GetULong(int ColumnIndex) {
  return UInt64Of(ColumnIndex);
}
std::int64_t TZASAAbstractResultSet::GetLong(int ColumnIndex) {
  return Int64Of(ColumnIndex);
}
float TZASAAbstractResultSet::GetFloat(int ColumnIndex) {
  return static_cast<float>(NumberOf(ColumnIndex, "Float"));
}
double TZASAAbstractResultSet::GetDouble(int ColumnIndex) {
  return static_cast<double>(NumberOf(ColumnIndex, "Double"));
}
Extended TZASAAbstractResultSet::GetBigDecimal(int ColumnIndex) {
  return NumberOf(ColumnIndex, "BigDecimal");
}

RawByteString TZASAAbstractResultSet::InternalGetString(int ColumnIndex) {
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) return RawByteString();
  RawByteString Text;
  if (TextOf(*V, ColumnIndex - 1, Text)) return Text;
  std::int64_t I;
  bool Unsigned;
  const std::int16_t T = V->sqlType & DT_TYPES;
  // Must come before IntegerOf, which also accepts DT_BIT and would give "1" or "0" instead of the
  // words.
  if (T == DT_BIT) return Read<std::uint8_t>(V->sqlData) == 1 ? "True" : "False";
  // The unsigned branch keeps values from 2^63 upwards from being printed with a minus sign.
  if (IntegerOf(*V, I, Unsigned)) return Unsigned ? IntToRaw(static_cast<std::uint64_t>(I)) : IntToRaw(I);
  if (T == DT_FLOAT || T == DT_DOUBLE)
    return FloatToSQLText(T == DT_FLOAT ? Read<float>(V->sqlData) : Read<double>(V->sqlData), {"NaN", "Inf", "-Inf"});
  if (T == DT_TIMESTAMP_STRUCT)
    return DateTimeToRawSQLTimeStamp(GetTimestamp(ColumnIndex), FConSettings->ReadFormatSettings, false);
  ConversionError(ColumnIndex - 1, "String");
}

// Short text is returned in place, without a copy; everything else goes through FRawTemp. The
// pointer therefore lasts only until the next move or, for FRawTemp, until the next call that
// refills it. NULL gives nullptr with a length of 0.
const char* TZASAAbstractResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) {
    Len = 0;
    return nullptr;
  }
  if (IsShortText(V->sqlType & DT_TYPES)) {
    auto* S = static_cast<TZASASQLSTRING*>(V->sqlData);
    Len = static_cast<std::size_t>(S->length);
    // The stored text is delimited by its length, so the terminator is written into the column
    // buffer, right behind the last character. The buffer must have room for that byte.
    S->data[Len] = 0;
    return S->data;
  }
  FRawTemp = InternalGetString(ColumnIndex);
  Len = FRawTemp.size();
  return FRawTemp.c_str();
}

const char* TZASAAbstractResultSet::GetPAnsiChar(int ColumnIndex) {
  std::size_t Len;
  return GetPAnsiChar(ColumnIndex, Len);
}

TBytes TZASAAbstractResultSet::GetBytes(int ColumnIndex) {
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) return TBytes();
  const std::int16_t T = V->sqlType & DT_TYPES;
  // Only binary columns are answered; text is not reinterpreted as bytes but ends in the
  // conversion error.
  if (T == DT_BINARY) {
    const auto* S = static_cast<const TZASASQLSTRING*>(V->sqlData);
    return TBytes(S->data, S->data + S->length);
  }
  if (T == DT_LONGBINARY) {
    RawByteString Bytes;
    void* Buffer = nullptr;
    std::int64_t Length = 0;
    FSqlData->ReadBlobToMem(ColumnIndex - 1, Buffer, Length, true);
    TBytes Result(static_cast<const std::uint8_t*>(Buffer), static_cast<const std::uint8_t*>(Buffer) + Length);
    // ReadBlobToMem hands over a buffer that the caller must release, and Result already holds its
    // own copy.
    std::free(Buffer);
    return Result;
  }
  ConversionError(ColumnIndex - 1, "Bytes");
}

// Kind 0: date, 1: time, 2: timestamp.
TDateTime TZASAAbstractResultSet::DateTimeOf(int ColumnIndex, int Kind) {
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) return 0;
  const std::int16_t T = V->sqlType & DT_TYPES;
  if (T == DT_TIMESTAMP_STRUCT) {
    const auto DT = Read<TZASASQLDateTime>(V->sqlData);
    TDateTime Date = 0, Time = 0;
    // The structure counts months from 0, so January arrives as 0 and needs the + 1. A date that
    // cannot be encoded becomes 0 instead of raising an error.
    if (Kind != 1 && !TryEncodeDate(DT.Year, DT.Month + 1, DT.Day, Date)) Date = 0;
    // Microseconds are cut to milliseconds: 123456 becomes 123.
    if (Kind != 0 && !TryEncodeTime(DT.Hour, DT.Minute, DT.Second, static_cast<int>(DT.MicroSecond / 1000), Time))
      Time = 0;
    if (Kind == 0) return Date;
    if (Kind == 1) return Time;
    // In a TDateTime the fraction counts away from zero even for dates before the epoch. Day -1 at
    // 06:00 is -1 - 0.25 = -1.25; adding would give -0.75, which is another day.
    return Date >= 0 ? Date + Time : Date - Time;
  }
  RawByteString Text;
  // Long text is refused here as well, although TextOf could read it.
  if (!IsShortText(T) || !TextOf(*V, ColumnIndex - 1, Text)) ConversionError(ColumnIndex - 1, "DateTime");
  // Text that is no date or time reads as NULL.
  const TZFormatSettings& F = FConSettings->ReadFormatSettings;
  bool Failed = false;
  TDateTime Result;
  // The form of the text decides the parser: a colon at index 2, as in "12:30:00", means a time.
  // Text of exactly the date format's length is read as a date only when a date was asked for; the
  // rest is parsed as a timestamp.
  if (Text.size() > 2 && Text[2] == ':')
    Result = RawSQLTimeToDateTime(Text.data(), Text.size(), F, Failed);
  else if (Kind == 0 && Text.size() == static_cast<std::size_t>(F.DateFormatLen))
    Result = RawSQLDateToDateTime(Text.data(), Text.size(), F, Failed);
  else
    Result = RawSQLTimeStampToDateTime(Text.data(), Text.size(), F, Failed);
  if (Failed) {
    // Value had set this to false, so it has to be corrected for a caller that asks about NULL
    // after the getter.
    LastWasNull = true;
    return 0;
  }
  // Drops the time of day from a timestamp text: 45000.75 becomes 45000.
  if (Kind == 0) return std::trunc(Result);
  if (Kind == 1) return Result - std::trunc(Result);
  return Result;
}

TDateTime TZASAAbstractResultSet::GetDate(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, 0);
}
TDateTime TZASAAbstractResultSet::GetTime(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, 1);
}
TDateTime TZASAAbstractResultSet::GetTimestamp(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, 2);
}

// NULL gives a null reference, not an empty blob. The column type found in Open selects the way to
// the data, and types that are neither bytes nor streams are offered as a character blob of their
// string form.
Ref<IZBlob> TZASAAbstractResultSet::GetBlob(int ColumnIndex) {
  CheckBlobColumn(ColumnIndex);
  TZASASQLVAR* V = Value(ColumnIndex);
  if (!V) return nullptr;
  switch (FColumnsInfo[ColumnIndex - 1]->ColumnType) {
    case stBytes: {
      const TBytes B = GetBytes(ColumnIndex);
      return TZAbstractBlob::CreateWithData(B.data(), static_cast<std::int32_t>(B.size()));
    }
    case stAsciiStream:
    case stUnicodeStream:
      // The raw pointer is enough because TZASAClob uses it only within its constructor, where it
      // reads the whole value.
      return MakeRef<TZASAClob>(FSqlData.get(), ColumnIndex - 1, FConSettings);
    case stBinaryStream: {
      void* Buffer = nullptr;
      std::int64_t Length = 0;
      FSqlData->ReadBlobToMem(ColumnIndex - 1, Buffer, Length, true);
      Ref<IZBlob> Blob = TZAbstractBlob::CreateWithData(Buffer, static_cast<std::int32_t>(Length));
      // The buffer is released right after the blob is created, so the blob has to hold its own
      // copy of the bytes.
      std::free(Buffer);
      return Blob;
    }
    default: {
      const RawByteString Text = InternalGetString(ColumnIndex);
      return TZAbstractCLob::CreateWithData(Text.data(), static_cast<std::uint32_t>(Text.size()),
                                            ConSettingsClientCP(FConSettings), FConSettings);
    }
  }
}

// ---------------------------------------------------------------------------
// TZASANativeResultSet
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZASANativeResultSet::Create(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                              std::int16_t StmtNum, const RawByteString& CursorName,
                                              const Ref<IZASASQLDA>& SqlData, bool CachedBlob,
                                              TZASACursorClaim Claim) {
  auto RS = MakeRef<TZASANativeResultSet>(Statement, SQL, StmtNum, CursorName, SqlData, CachedBlob, std::move(Claim));
  return Ref<IZResultSet>(static_cast<IZResultSet*>(RS.get()));
}

// A limit of MaxRows rows allows the rows 1 to MaxRows.
bool TZASANativeResultSet::MoveAbsolute(int Row) {
  // A row beyond the limit is refused without a fetch, so the buffers keep the current row: with
  // FMaxRows = 10, row 11 returns false at once.
  if (FClosed || !OnCursor() || (FMaxRows > 0 && Row > FMaxRows)) return false;
  TZASASQLCA* Handle = FASAConnection->GetDBHandle();
  FASAConnection->GetPlainDriver()->db_fetch(Handle, FCursorName.c_str(), CUR_ABSOLUTE, Row, FSQLDA, 20, 0);
  CheckASAError(FASAConnection->GetPlainDriver().get(), Handle, lcOther, FConSettings);
  // A missing row is an ordinary outcome, reported by the return value; other errors are left to
  // CheckASAError above.
  if (Handle->sqlCode != SQLE_NOTFOUND) {
    FRowNo = Row;
    // A row reached by position is known to exist: relative moves from it
    // are allowed.
    if (Row > FLastRowNo) FLastRowNo = Row;
    FFetchStat = 0;
    return true;
  }
  FFetchStat = Handle->sqlErrd[2];
  // The server's count tells how far the fetch overshot. Asking for row 12 with a count of 2 puts
  // the last row at 10; max keeps the result from going below 0.
  if (FFetchStat > 0) FLastRowNo = std::max(Row - FFetchStat, 0);
  return false;
}

// Moves by Rows from the current position. Once FRowNo is past FLastRowNo it returns false without
// contacting the server.
bool TZASANativeResultSet::MoveRelative(int Rows) {
  if (FClosed || !OnCursor() || FRowNo > FLastRowNo || (FMaxRows > 0 && FRowNo >= FMaxRows)) return false;
  TZASASQLCA* Handle = FASAConnection->GetDBHandle();
  FASAConnection->GetPlainDriver()->db_fetch(Handle, FCursorName.c_str(), CUR_RELATIVE, Rows, FSQLDA, 20, 0);
  CheckASAError(FASAConnection->GetPlainDriver().get(), Handle, lcOther, FConSettings, RawByteString(),
                SQLE_CURSOR_NOT_OPEN);
  // This code is passed to CheckASAError as one to tolerate, so a cursor that is no longer open
  // ends the iteration instead of raising an error.
  if (Handle->sqlCode == SQLE_CURSOR_NOT_OPEN) return false;
  if (Handle->sqlCode != SQLE_NOTFOUND) {
    FRowNo += Rows;
    if (Rows > 0) FLastRowNo = FRowNo;
    FFetchStat = 0;
    return true;
  }
  FFetchStat = Handle->sqlErrd[2];
  // Same reckoning as in MoveAbsolute, from the target position: at row 9, a move of 5 with a
  // count of 3 gives 9 + 5 - 3 = 11.
  if (FFetchStat > 0 && FRowNo > 0) FLastRowNo = std::max(FRowNo + Rows - FFetchStat, 0);
  // Parks the position one past the last row, 12 in that example, which makes the guard at the top
  // refuse further relative moves.
  if (Rows > 0) FRowNo = FLastRowNo + 1;
  return false;
}

bool TZASANativeResultSet::Last() {
  return FLastRowNo == INT_MAX ? MoveAbsolute(-1) : MoveAbsolute(FLastRowNo);
}

// ---------------------------------------------------------------------------
// TZASAParamererResultSet
// ---------------------------------------------------------------------------

TZASAParamererResultSet::TZASAParamererResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                                 std::int16_t StmtNum, const RawByteString& CursorName,
                                                 const Ref<IZASASQLDA>& SqlData, bool CachedBlob)
    : TZASAAbstractResultSet(Statement, SQL, StmtNum, CursorName, SqlData, CachedBlob) {
  // Replaces the scrollable type set by the base constructor, since this result set offers its
  // single row once and in one direction.
  SetType(rtForwardOnly);
}

Ref<IZResultSet> TZASAParamererResultSet::Create(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                                 std::int16_t StmtNum, const RawByteString& CursorName,
                                                 const Ref<IZASASQLDA>& SqlData, bool CachedBlob) {
  auto RS = MakeRef<TZASAParamererResultSet>(Statement, SQL, StmtNum, CursorName, SqlData, CachedBlob);
  return Ref<IZResultSet>(static_cast<IZResultSet*>(RS.get()));
}

// The first call steps onto the only row and later calls return false. Nothing is fetched, because
// the values are already in the SQLDA.
bool TZASAParamererResultSet::Next() {
  if (FClosed || FRowNo > 0) return false;
  FRowNo = 1;
  return true;
}

// The values are the execute's: there is no server cursor to close.
void TZASAParamererResultSet::ResetCursor() {
  TZAbstractResultSet::ResetCursor();
}

// ---------------------------------------------------------------------------
// TZASAClob
// ---------------------------------------------------------------------------

TZASAClob::TZASAClob(IZASASQLDA* SqlData, int ColID, PZConSettings ConSettings) : TZAbstractCLob(ConSettings) {
  void* Buffer = nullptr;
  std::int64_t Length = 0;
  SqlData->ReadBlobToMem(ColID, Buffer, Length, false);
  InternalSetPAnsiChar(static_cast<const char*>(Buffer), tmx::ConSettingsClientCP(ConSettings),
                       static_cast<std::uint32_t>(Length));
  // ReadBlobToMem allocated the buffer and this constructor owns it, so it may be released only
  // after InternalSetPAnsiChar has taken the text.
  std::free(Buffer);
}

}  // namespace tmx
