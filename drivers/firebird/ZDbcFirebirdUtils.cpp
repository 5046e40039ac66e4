/*
 * Turns the Firebird client library's raw answers into the driver's own terms: status vectors into
 * exceptions, info replies into numbers and text, blobs into byte strings, and server dates and
 * type codes into their driver counterparts. API calls here fill a local status vector that
 * CheckInterbase6Error inspects; on failure the error is described, logged and thrown. The info
 * functions share one little-endian length-and-value reader, and ReadBlobBufer relies on
 * GetBlobInfo for the size it allocates. The type converters end in a common step that picks wide
 * text types for UTF-16 controls. CreateIBResultSet decides whether a native cursor is handed out
 * as it is or behind a cache.
 */
#include "drivers/firebird/ZDbcFirebirdUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "drivers/firebird/ZDbcFirebird.h"
#include "drivers/firebird/ZDbcFirebirdResultSet.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"

namespace tmx {

namespace {

constexpr std::size_t MessageBufferSize = 1024;

// InterBase's BOOLEAN code and Firebird's (which <ibase.h> names SQL_BOOLEAN).
constexpr int SqlBooleanInterbase = 590;
// Both boolean codes are even, so they survive the masking of the lowest bit in the type switches
// below.
constexpr int SqlBooleanFirebird = 32764;

// Settings or a code page that are missing, and the NONE character set, all fall back to UTF-8,
// because converting text to Unicode needs a definite encoding.
std::uint16_t ClientCP(PZConSettings ConSettings) {
  if (ConSettings == nullptr || ConSettings->ClientCodePage == nullptr) return zCP_UTF8;
  const std::uint16_t CP = ConSettings->ClientCodePage->CP;
  return CP == zCP_NONE ? zCP_UTF8 : CP;
}

// The length never changes, so a position found in the lowered copy is valid in the original text
// too. The cast to unsigned char is needed because tolower is undefined for negative values.
std::string LowerAscii(std::string S) {
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

// The integer at the start of Text (0 when there is none).
int LeadingInt(const std::string& Text) {
  // Parsing stops at the first character that is no digit, so "11.33637 Firebird 3.0" gives 11.
  return static_cast<int>(std::strtol(Text.c_str(), nullptr, 10));
}

// Deletes everything up to and including the first Delimiter.
void DeleteThrough(std::string& Text, char Delimiter) {
  const std::size_t At = Text.find(Delimiter);
  // Without the delimiter the whole text goes, and a LeadingInt that follows then yields 0.
  Text.erase(0, At == std::string::npos ? Text.size() : At + 1);
}

}  // namespace

bool StatusSucceeded(const ISC_STATUS* StatusVector) {
  // A failure is a vector that starts with 1 and a positive error code. One that starts 1, 0 is a
  // success, even if warnings follow.
  return !(StatusVector[0] == 1 && StatusVector[1] > 0);
}

// Collects the message lines, the SQL code and its text. The isc_interprete call moves Position on
// through the vector and returns 0 when nothing is left, which ends the loop.
TZIBError DescribeInterbase6Error(IZInterbasePlainDriver* PlainDriver, const ISC_STATUS* StatusVector) {
  TZIBError Error;
  char Buffer[MessageBufferSize];
  const ISC_STATUS* Position = StatusVector;
  while (PlainDriver->isc_interprete(Buffer, &Position) > 0) Error.Messages += Buffer;
  // Reads the vector from its start, so it takes StatusVector and not Position, which the loop has
  // moved.
  Error.ErrorCode = static_cast<int>(PlainDriver->isc_sqlcode(StatusVector));
  char SqlMessage[MessageBufferSize] = {};
  PlainDriver->isc_sql_interprete(static_cast<short>(Error.ErrorCode), SqlMessage, sizeof(SqlMessage));
  Error.SqlMessage = SqlMessage;
  // A failure that the library cannot put into words is still a failure.
  if (Error.Messages.empty()) Error.Messages = SUnknownError;
  return Error;
}

// Logs first and then throws, so it does not return to its caller. For code -204 the exception
// text reads "SQL Error: <messages>. Error Code: -204. <SQL message>", followed by the statement
// when one was given.
void RaiseInterbase6Error(const TZIBError& Error, PZConSettings ConSettings, TZLoggingCategory LogCategory,
                          const RawByteString& SQL) {
  const RawByteString SqlPart = SQL.empty() ? RawByteString() : " The SQL: " + SQL + "; ";
  // ConSettings may be null; the log entry then has an empty protocol.
  DriverManager()->LogError(LogCategory, ConSettings ? ConSettings->Protocol : RawByteString(),
                            Error.Messages, Error.ErrorCode, Error.SqlMessage + SqlPart);
  const RawByteString Message = "SQL Error: " + Error.Messages +
                                ". Error Code: " + std::to_string(Error.ErrorCode) + ". " + Error.SqlMessage +
                                SqlPart;
  // The message is assembled as raw bytes and converted as a whole, so the statement text is taken
  // to be in the client code page as well.
  throw EZSQLException(Error.ErrorCode, ZRawToUnicode(Message, ClientCP(ConSettings)));
}

// Answers 0 or throws. The failure path needs no return value because RaiseInterbase6Error ends in
// a throw.
int CheckInterbase6Error(IZInterbasePlainDriver* PlainDriver, const ISC_STATUS* StatusVector,
                         PZConSettings ConSettings, TZLoggingCategory LogCategory, const RawByteString& SQL) {
  if (StatusSucceeded(StatusVector)) return 0;
  RaiseInterbase6Error(DescribeInterbase6Error(PlainDriver, StatusVector), ConSettings, LogCategory, SQL);
}

// Position must point at the 2-byte length, after the item code, and is left behind the value. The
// bytes 04 00 0A 00 00 00 give length 4 and value 10, and Position moves by 6. No bounds are
// checked here; that is up to the caller.
int ReadInterbase6NumberWithInc(IZInterbasePlainDriver* PlainDriver, const char*& Position) {
  const auto Length = static_cast<short>(PlainDriver->isc_vax_integer(Position, 2));
  const auto Value = static_cast<int>(PlainDriver->isc_vax_integer(Position + 2, Length));
  Position += 2 + Length;
  return Value;
}

// Position is a copy here, so the caller's pointer stays where it was.
int ReadInterbase6Number(IZInterbasePlainDriver* PlainDriver, const char* Position) {
  return ReadInterbase6NumberWithInc(PlainDriver, Position);
}

int GetDBSQLDialect(IZInterbasePlainDriver* PlainDriver, isc_db_handle* Handle, PZConSettings ConSettings) {
  ISC_STATUS_ARRAY Status{};
  const char Item = isc_info_db_sql_dialect;
  char Reply[512] = {};
  PlainDriver->isc_database_info(Status, Handle, 1, &Item, sizeof(Reply), Reply);
  CheckInterbase6Error(PlainDriver, Status, ConSettings, lcOther);
  // A reply that does not begin with the requested item means the server did not report a dialect,
  // and dialect 1 is assumed.
  if (Reply[0] != isc_info_db_sql_dialect) return 1;
  return ReadInterbase6Number(PlainDriver, Reply + 1);
}

UnicodeString GetISC_StringInfo(IZInterbasePlainDriver* PlainDriver, isc_db_handle* Handle, int InfoItem,
                                PZConSettings ConSettings) {
  ISC_STATUS_ARRAY Status{};
  // Kept as a char so that the comparison with the reply's first byte also holds for codes above
  // 127, which are negative where char is signed.
  const char Item = static_cast<char>(InfoItem);
  char Reply[1024] = {};
  PlainDriver->isc_database_info(Status, Handle, 1, &Item, sizeof(Reply), Reply);
  CheckInterbase6Error(PlainDriver, Status, ConSettings, lcOther);
  // Item, 2-byte length, count of texts, then the first text's length and bytes.
  if (Reply[0] != Item) return UnicodeString();
  // The text length is a single byte and must be read unsigned: a length of 200 would be negative
  // in a signed char and turn into a huge size.
  const std::size_t Length = std::min<std::size_t>(static_cast<unsigned char>(Reply[4]), sizeof(Reply) - 5);
  return PRawToUnicode(Reply + 5, Length, ClientCP(ConSettings));
}

// Asks for four facts in one call and walks the reply in whatever order the items come. Info is
// reset only after the error check, so a throw leaves the caller's value untouched; an item absent
// from the reply keeps its default.
void GetBlobInfo(IZInterbasePlainDriver* PlainDriver, isc_blob_handle* Blob, TIbBlobInfo& Info,
                 PZConSettings ConSettings) {
  const char Items[] = {isc_info_blob_num_segments, isc_info_blob_max_segment, isc_info_blob_total_length,
                        isc_info_blob_type};
  char Reply[100] = {};
  ISC_STATUS_ARRAY Status{};
  if (PlainDriver->isc_blob_info(Status, Blob, sizeof(Items), Items, sizeof(Reply), Reply) > 0)
    CheckInterbase6Error(PlainDriver, Status, ConSettings, lcOther);
  Info = TIbBlobInfo();
  const char* P = Reply;
  const char* const End = Reply + sizeof(Reply);
  // Each item: its code, a 2-byte length and a value of up to 4 bytes; a
  // truncated or garbled reply ends the walk.
  while (P + 3 <= End && *P != isc_info_end && *P != isc_info_truncated && *P != isc_info_error) {
    const char Code = *P++;
    const auto Length = PlainDriver->isc_vax_integer(P, 2);
    // Tested before the value is read, since the reader checks no bounds. With P at offset 95 and
    // length 4 the value would end at 101, beyond the 100-byte reply, and the walk stops.
    if (Length < 0 || Length > 4 || P + 2 + Length > End) break;
    const int Value = ReadInterbase6NumberWithInc(PlainDriver, P);
    switch (Code) {
      case isc_info_blob_num_segments:
        Info.NumSegments = static_cast<std::uint16_t>(Value);
        break;
      case isc_info_blob_max_segment:
        Info.MaxSegmentSize = static_cast<std::uint16_t>(Value);
        break;
      case isc_info_blob_total_length:
        Info.TotalSize = static_cast<std::uint32_t>(Value);
        break;
      case isc_info_blob_type:
        Info.BlobType = static_cast<std::uint16_t>(Value);
        break;
      // An unexpected item needs no handling, because P already stands behind its value.
      default:
        break;
    }
  }
}

// Opens the blob, sizes the result from the reported total length and fills it segment by segment.
// The blob handle is given back on the failure paths too, before the exception leaves.
RawByteString ReadBlobBufer(IZInterbasePlainDriver* PlainDriver, isc_db_handle* Handle,
                            isc_tr_handle* TransactionHandle, const ISC_QUAD& BlobId,
                            PZConSettings ConSettings) {
  ISC_STATUS_ARRAY Status{};
  isc_blob_handle Blob = 0;
  ISC_QUAD Id = BlobId;
  PlainDriver->isc_open_blob2(Status, Handle, TransactionHandle, &Blob, &Id, 0, nullptr);
  CheckInterbase6Error(PlainDriver, Status, ConSettings, lcOther);
  // Closing uses a status vector of its own; with a shared one it would overwrite the failure that
  // is reported afterwards.
  auto CloseAndRaise = [&](const ISC_STATUS* Failed) {
    ISC_STATUS_ARRAY CloseStatus{};
    PlainDriver->isc_close_blob(CloseStatus, &Blob);
    CheckInterbase6Error(PlainDriver, Failed, ConSettings, lcOther);
  };
  TIbBlobInfo Info;
  try {
    GetBlobInfo(PlainDriver, &Blob, Info, ConSettings);
  } catch (...) {
    ISC_STATUS_ARRAY CloseStatus{};
    PlainDriver->isc_close_blob(CloseStatus, &Blob);
    throw;
  }
  // An empty blob gives an empty string: the read loop is not entered and only the close remains.
  RawByteString Result(static_cast<std::size_t>(Info.TotalSize), '\0');
  // Each call hands out at most one segment, whatever the room; the largest
  // room a call takes reads every segment whole (the reported maximum
  // segment size does not fit its 16-bit field for stream blobs).
  const std::size_t Room = std::numeric_limits<unsigned short>::max();
  std::size_t Read = 0;
  while (Read < Result.size()) {
    // The request is capped by both the 16-bit parameter and the space left. For 100000 bytes the
    // first call asks for 65535; if it gets them all, the next asks for 34465.
    const auto Wanted = static_cast<unsigned short>(std::min(Room, Result.size() - Read));
    unsigned short Got = 0;
    const ISC_STATUS Rc = PlainDriver->isc_get_segment(Status, &Blob, &Got, Wanted, Result.data() + Read);
    // A short segment reports isc_segment; any other code (the end of the
    // stream before the reported length included) is a failure.
    if (Rc != 0 && Status[1] != isc_segment) CloseAndRaise(Status);
    // Advances by what arrived, not by what was asked for, so short segments are joined without
    // gaps.
    Read += Got;
  }
  // A blob the server would not close is let go of all the same.
  if (PlainDriver->isc_close_blob(Status, &Blob) != 0 && Blob != 0) {
    // A separate vector again, so that Status still holds the close error raised below.
    ISC_STATUS_ARRAY CancelStatus{};
    PlainDriver->isc_cancel_blob(CancelStatus, &Blob);
  }
  // Status belongs to isc_close_blob here, so a failed close raises even though the content was
  // read completely.
  CheckInterbase6Error(PlainDriver, Status, ConSettings, lcOther);
  return Result;
}

namespace {

// 1899-12-30, TDateTime's day 0, as a server date.
constexpr ISC_DATE IscDateOfDayZero = 15018;
// 0001-01-01 and 9999-12-31 as TDateTime days.
constexpr ISC_DATE FirstEncodableDay = -693593;
constexpr ISC_DATE LastEncodableDay = 2958465;
constexpr ISC_TIME IscTimeUnitsPerSecond = 10000;
// 864,000,000 units, which still fits the 32-bit ISC_TIME.
constexpr ISC_TIME IscTimeUnitsPerDay = 86400 * IscTimeUnitsPerSecond;
constexpr double MSecsPerDay = 86400000.0;

}  // namespace

// Answers false and leaves Result alone for days outside the years 1 to 9999. The server date
// 51544 (2000-01-01) becomes 51544 - 15018 = 36526.
bool TryIscDateToDateTime(ISC_DATE Date, TDateTime& Result) {
  // Widened to 64 bits first, because subtracting from a date near the lower 32-bit limit would
  // overflow.
  const std::int64_t Day = static_cast<std::int64_t>(Date) - IscDateOfDayZero;
  if (Day < FirstEncodableDay || Day > LastEncodableDay) return false;
  Result = static_cast<double>(Day);
  return true;
}

bool TryIscTimeToDateTime(ISC_TIME Time, TDateTime& Result) {
  // ISC_TIME is unsigned, so the upper limit is the only one to test; a full day, 24:00, is
  // refused.
  if (Time >= IscTimeUnitsPerDay) return false;
  // Whole milliseconds: the fourth decimal of the second is dropped.
  constexpr ISC_TIME UnitsPerMSec = IscTimeUnitsPerSecond / 1000;
  // The integer division comes first and cuts to milliseconds. 06:00 is 216,000,000 units, then
  // 21,600,000 ms, then 0.25 of a day.
  Result = static_cast<double>(Time / UnitsPerMSec) / MSecsPerDay;
  return true;
}

// These are the codes for which ConvertInterbase6ToSqlType chooses between text and bytes, so the
// two lists must stay in step. Codes 18, 19, 21 and 22 also become stString there but are not
// character types here.
bool IsCharacterFieldType(int FieldType) {
  switch (FieldType) {
    case 14:
    case 15:
    case 37:
    case 38:
    case 40:
    case 41:
      return true;
    default:
      return false;
  }
}

// Answers -1 when the text does not name Firebird, in any letter case. The sample text below
// leaves "11.33637 Firebird 3.0" after two deletions, giving release 11; cutting through the word
// leaves "3.0", giving major 3 and minor 0.
int ParseFirebirdVersionText(const std::string& Text) {
  std::string Rest = Text;
  const std::string Lower = LowerAscii(Rest);
  const std::size_t Named = Lower.find("firebird");
  if (Named == std::string::npos) return -1;
  // "LI-V3.0.11.33637 Firebird 3.0": the release is the third number, major
  // and minor follow the word Firebird.
  DeleteThrough(Rest, '.');
  DeleteThrough(Rest, '.');
  const int Release = LeadingInt(Rest);
  // Searched again because the deletions have shifted the text. If they removed the word as well,
  // Rest becomes empty and major and minor are 0.
  const std::size_t Word = LowerAscii(Rest).find("firebird");
  // 9 is the eight letters of the word and the separator after it.
  Rest.erase(0, Word == std::string::npos ? Rest.size() : std::min(Rest.size(), Word + 9));
  const int Major = LeadingInt(Rest);
  DeleteThrough(Rest, '.');
  const int Minor = LeadingInt(Rest);
  return EncodeSQLVersioning(Major, Minor, Release);
}

std::string ConstructConnectionString(const std::string& Host, int Port, const std::string& Database,
                                      const std::string& FbProtocol, bool IsFirebirdLib, int ClientVersion) {
  const std::string Protocol = LowerAscii(FbProtocol);
  const std::string PortText = std::to_string(Port);
  if (IsFirebirdLib &&
      (Protocol == "inet" || Protocol == "wnet" || Protocol == "xnet" || Protocol == "local")) {
    if (ClientVersion >= 3000000) {
      if (Protocol == "inet") return "inet://" + Host + (Port != 0 ? ":" + PortText : "") + "/" + Database;
      if (Protocol == "wnet") return Host.empty() ? "wnet://" + Database : "wnet://" + Host + "/" + Database;
      if (Protocol == "xnet") return "xnet://" + Database;
      return Database;
    }
    if (Protocol == "inet")
      return (Host.empty() ? "localhost" : Host) + (Port != 0 ? "/" + PortText : "") + ":" + Database;
    if (Protocol == "wnet")
      return "\\\\" + (Host.empty() ? std::string(".") : Host) + (Port != 0 ? "@" + PortText : "") + "\\" +
             Database;
    // Only xnet and local arrive here, and older clients take the bare database path for both.
    return Database;
  }
  // Reached for other libraries and for unlisted or empty protocols. Without a host the path
  // stands alone and the port is not used.
  if (Host.empty()) return Database;
  if (Port != 0) return Host + "/" + PortText + ":" + Database;
  return Host + ":" + Database;
}

const char* GetNameSqlType(int SqlType) {
  // The lowest bit only says that the column is nullable: a nullable SQL_TEXT arrives as 453 and
  // is matched as 452.
  switch (SqlType & ~1) {
    case SQL_VARYING:
      return "SQL_VARYING";
    case SQL_TEXT:
      return "SQL_TEXT";
    case SQL_DOUBLE:
      return "SQL_DOUBLE";
    case SQL_FLOAT:
      return "SQL_FLOAT";
    case SQL_LONG:
      return "SQL_LONG";
    case SQL_SHORT:
      return "SQL_SHORT";
    case SQL_TIMESTAMP:
      return "SQL_TIMESTAMP";
    case SQL_BLOB:
      return "SQL_BLOB";
    case SQL_D_FLOAT:
      return "SQL_D_FLOAT";
    case SQL_ARRAY:
      return "SQL_ARRAY";
    case SQL_QUAD:
      return "SQL_QUAD";
    case SQL_TYPE_TIME:
      return "SQL_TYPE_TIME";
    case SQL_TYPE_DATE:
      return "SQL_TYPE_DATE";
    case SQL_INT64:
      return "SQL_INT64";
    case SqlBooleanInterbase:
      return "SQL_BOOLEAN";
    case SqlBooleanFirebird:
      return "SQL_BOOLEAN_FB";
    default:
      return "Unknown";
  }
}

namespace {

// Only the two text types have a wide counterpart; stBytes, numbers and the rest pass through
// unchanged.
TZSQLType ForControlsCodePage(TZSQLType Type, TZControlsCodePage CtrlsCPType) {
  if (CtrlsCPType != cCP_UTF16) return Type;
  if (Type == stString) return stUnicodeString;
  if (Type == stAsciiStream) return stUnicodeStream;
  return Type;
}

constexpr int OctetsCharacterSet = 1;

}  // namespace

// Works on the type codes of a descriptor entry, nullable bit included. Unknown codes are treated
// as text, whereas ConvertInterbase6ToSqlType reports them as stUnknown.
TZSQLType ConvertSqlDaTypeToSqlType(int SqlType, int SubType, int Scale, TZControlsCodePage CtrlsCPType) {
  TZSQLType Result = stString;
  switch (SqlType & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
      // For text columns the low byte of SubType is the character set and the higher byte the
      // collation, so 0x0101 still counts as OCTETS.
      Result = (SubType & 0xFF) == OctetsCharacterSet ? stBytes : stString;
      break;
    case SQL_FLOAT:
      Result = stFloat;
      break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      Result = stDouble;
      break;
    case SQL_LONG:
      // Scaled numbers are stored as integers: a NUMERIC(9,2) arrives as SQL_LONG with scale -2
      // and has to be read as a fraction.
      Result = Scale != 0 ? stDouble : stInteger;
      break;
    case SQL_SHORT:
      Result = Scale != 0 ? stDouble : stSmall;
      break;
    case SQL_INT64:
      // A scaled 64-bit value can have up to 19 digits, more than a double holds exactly, hence
      // the decimal type.
      Result = Scale != 0 ? stBigDecimal : stLong;
      break;
    case SQL_TIMESTAMP:
      Result = stTimestamp;
      break;
    case SQL_TYPE_TIME:
      Result = stTime;
      break;
    case SQL_TYPE_DATE:
      Result = stDate;
      break;
    case SQL_BLOB:
    case SQL_QUAD:
      Result = SubType == 1 ? stAsciiStream : stBinaryStream;
      break;
    case SQL_ARRAY:
      Result = stArray;
      break;
    case SqlBooleanInterbase:
    case SqlBooleanFirebird:
      Result = stBoolean;
      break;
    default:
      Result = stString;
      break;
  }
  return ForControlsCodePage(Result, CtrlsCPType);
}

// Uses a different numbering from the descriptor codes, without a nullable bit, so FieldType is
// compared unmasked.
TZSQLType ConvertInterbase6ToSqlType(int FieldType, int SubType, int Scale, TZControlsCodePage CtrlsCPType) {
  TZSQLType Result = stUnknown;
  switch (FieldType) {
    case 7:
      Result = Scale != 0 ? stDouble : stSmall;
      break;
    case 8:
      Result = Scale != 0 ? stDouble : stInteger;
      break;
    case 9:
    case 45:
      Result = stLong;
      break;
    case 10:
      Result = stFloat;
      break;
    case 11:
    case 27:
      Result = stDouble;
      break;
    case 12:
      Result = stDate;
      break;
    case 13:
      Result = stTime;
      break;
    case 14:
    case 15:
    case 37:
    case 38:
    case 40:
    case 41:
      Result = SubType == OctetsCharacterSet ? stBytes : stString;
      break;
    case 16:
      Result = Scale != 0 ? stBigDecimal : stLong;
      break;
    case 17:
    case 261:
      Result = (SubType == 1 || SubType == 3 || SubType == 6 || SubType == 7 || SubType == 8)
                   ? stAsciiStream
                   : stBinaryStream;
      break;
    case 18:
    case 19:
    case 21:
    case 22:
      Result = stString;
      break;
    case 20:
    case 23:
      Result = stBoolean;
      break;
    case 35:
      Result = stTimestamp;
      break;
    default:
      Result = stUnknown;
      break;
  }
  return ForControlsCodePage(Result, CtrlsCPType);
}

// A read-only, forward-only statement gets the native cursor itself. With any other concurrency or
// type, the native set is wrapped in a cached one, whose resolver is built from the statement and
// the native metadata.
Ref<IZResultSet> CreateIBResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                   const Ref<TZInterbase6XSQLDAResultSet>& NativeResultSet) {
  Ref<IZResultSet> Native(static_cast<IZResultSet*>(NativeResultSet.get()));
  Ref<IZResultSet> Result = Native;
  const TZResultSetConcurrency Concurrency = Statement->GetResultSetConcurrency();
  if (Concurrency != rcReadOnly || Statement->GetResultSetType() != rtForwardOnly) {
    Ref<IZCachedResolver> Resolver = MakeRef<TZInterbase6CachedResolver>(Statement, Native->GetMetaData());
    auto Cached = MakeRef<TZCachedResultSet>(NativeResultSet->ColumnsInfo(), Native, SQL, Resolver,
                                             Statement->GetConnection()->GetConSettings());
    Cached->SetConcurrency(Concurrency);
    Result = Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
  }
  // Done last, because the native set must be told of the object the caller really receives, which
  // is the cached wrapper if there is one.
  NativeResultSet->SetTransactionResultSet(Result.get());
  return Result;
}

}  // namespace tmx
