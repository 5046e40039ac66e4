/*
 * Moves values between the driver and SQL Anywhere descriptors, and prepares and describes
 * statements with them. A description fills a descriptor, InitFields then records the declared
 * types and turns them into the forms that are fetched, and SetFieldType gives each variable its
 * buffer. Parameters go the other way: PrepareParameters picks an Update method by type, which
 * sizes the buffer, copies the value and clears the null indicator. Long columns are fetched as a
 * length alone and read later in pieces through the named cursor. Server calls report through the
 * shared communication area, so CheckASAError has to follow a call before the next one overwrites
 * it.
 */
#include "drivers/sqlanywhere/ZDbcASAUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "drivers/sqlanywhere/ZDbcASA.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

constexpr std::size_t ShortLimit = 256;    // from here text and bytes travel as long values
constexpr std::int64_t ChunkSize = 32700;  // bytes of one piece of a long read

// The mask drops the nulls-allowed flag, so callers may pass a variable's sqlType as it stands.
bool IsLongType(std::int16_t Type) {
  const std::int16_t T = Type & DT_TYPES;
  return T == DT_LONGVARCHAR || T == DT_LONGNVARCHAR || T == DT_LONGBINARY;
}

// Throws without logging, unlike RaiseASAError; it serves wrong indexes and descriptor states
// rather than server errors.
[[noreturn]] void Assertion(const char* Msg) {
  throw EZSQLException(std::string(Msg));
}

// The long type a stream parameter of `BlobType` travels as; 0 for a kind
// that is no stream.
std::int16_t StreamType(TZSQLType BlobType) {
  switch (BlobType) {
    case stAsciiStream: return DT_LONGVARCHAR;
    case stUnicodeStream: return DT_LONGNVARCHAR;
    case stBinaryStream: return DT_LONGBINARY;
    default: return 0;
  }
}

// Walks sqln, the allocated variables, not sqld, the described ones, so buffers beyond the current
// description are released too. The buffers come from realloc in SetFieldType, hence free. It must
// run before db_free_sqlda, because the pointers live inside the descriptor.
void FreeVariableBuffers(PASASQLDA Descriptor) {
  for (int i = 0; i < Descriptor->sqln; ++i) {
    Descriptor->sqlVar[i].sqlInd = nullptr;
    std::free(Descriptor->sqlVar[i].sqlData);
    Descriptor->sqlVar[i].sqlData = nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Type maps
// ---------------------------------------------------------------------------

TZSQLType ConvertASATypeToSQLType(std::int16_t SQLType, TZControlsCodePage CtrlsCPType) {
  // Text maps by the controls' code page and not by the server type: under cCP_UTF16 both
  // DT_VARCHAR and DT_NVARCHAR become stUnicodeString, otherwise both become stString. Signed and
  // unsigned integers of one width share a type.
  const bool UTF16 = CtrlsCPType == cCP_UTF16;
  switch (SQLType & DT_TYPES) {
    case DT_NOTYPE: return stUnknown;
    case DT_DATE: return stDate;
    case DT_TIME: return stTime;
    case DT_TIMESTAMP_STRUCT:
    case DT_TIMESTAMP: return stTimestamp;
    case DT_VARCHAR:
    case DT_FIXCHAR:
    case DT_STRING:
    case DT_VARIABLE:
    case DT_NSTRING:
    case DT_NFIXCHAR:
    case DT_NVARCHAR: return UTF16 ? stUnicodeString : stString;
    case DT_LONGVARCHAR:
    case DT_LONGNVARCHAR: return UTF16 ? stUnicodeStream : stAsciiStream;
    case DT_DOUBLE: return stDouble;
    case DT_DECIMAL: return stBigDecimal;
    case DT_FLOAT: return stFloat;
    case DT_INT:
    case DT_UNSINT: return stInteger;
    case DT_SMALLINT:
    case DT_UNSSMALLINT: return stSmall;
    case DT_BINARY: return stBytes;
    case DT_LONGBINARY: return stBinaryStream;
    case DT_TINYINT: return stByte;
    case DT_BIGINT:
    case DT_UNSBIGINT: return stLong;
    case DT_BIT: return stBoolean;
    default: return stUnknown;
  }
}

// Serves messages such as the conversion error of CheckLongType. The nulls-allowed flag is masked
// off, so nullable and non-nullable variables give the same name.
RawByteString ConvertASATypeToString(std::int16_t SQLType) {
  switch (SQLType & DT_TYPES) {
    case DT_DATE: return "DT_DATE";
    case DT_TIME: return "DT_TIME";
    case DT_TIMESTAMP_STRUCT: return "DT_TIMESTAMP_STRUCT";
    case DT_TIMESTAMP: return "DT_TIMESTAMP";
    case DT_VARCHAR: return "DT_VARCHAR";
    case DT_FIXCHAR: return "DT_FIXCHAR";
    case DT_LONGVARCHAR: return "DT_LONGVARCHAR";
    case DT_STRING: return "DT_STRING";
    case DT_DOUBLE: return "DT_DOUBLE";
    case DT_FLOAT: return "DT_FLOAT";
    case DT_DECIMAL: return "DT_DECIMAL";
    case DT_INT: return "DT_INT";
    case DT_SMALLINT: return "DT_SMALLINT";
    case DT_BINARY: return "DT_BINARY";
    case DT_LONGBINARY: return "DT_LONGBINARY";
    case DT_VARIABLE: return "DT_VARIABLE";
    case DT_TINYINT: return "DT_TINYINT";
    case DT_BIGINT: return "DT_BIGINT";
    case DT_UNSINT: return "DT_UNSINT";
    case DT_UNSSMALLINT: return "DT_UNSSMALLINT";
    case DT_UNSBIGINT: return "DT_UNSBIGINT";
    case DT_BIT: return "DT_BIT";
    case DT_NSTRING: return "DT_NSTRING";
    case DT_NFIXCHAR: return "DT_NFIXCHAR";
    case DT_NVARCHAR: return "DT_NVARCHAR";
    case DT_LONGNVARCHAR: return "DT_LONGNVARCHAR";
    default: return "Unknown";
  }
}

// Takes a different numbering from the DT_ constants, so the two maps cannot stand in for each
// other. Text codes follow the code page as above, and an unlisted code gives stUnknown instead of
// an error.
TZSQLType ConvertASAJDBCToSqlType(int SQLType, TZControlsCodePage CtrlsCPType) {
  const bool UTF16 = CtrlsCPType == cCP_UTF16;
  switch (SQLType) {
    case 1: case 12: case -8: case -9: return UTF16 ? stUnicodeString : stString;
    case 2: case 3: return stBigDecimal;
    case 6: case 7: case 8: return stDouble;
    case 4: return stInteger;
    case 5: return stSmall;
    case 11: case 93: return stTimestamp;
    case 91: return stDate;
    case 92: return stTime;
    case 1111: case -11: case -4: return stBinaryStream;
    case -1: case -10: return UTF16 ? stUnicodeStream : stAsciiStream;
    case -7: return stBoolean;
    case -6: return stByte;
    case -5: return stLong;
    case -2: case -3: return stBytes;
    default: return stUnknown;
  }
}

// Rewrites a declared type and length into the form a column is fetched in. The nulls flag is set
// aside first and put back at the end, since the switch compares bare types. Types without a case,
// such as the integers, keep both type and length.
void NormalizeFetchType(std::int16_t& SQLType, std::int16_t& SQLLen) {
  const std::int16_t Nulls = SQLType & DT_NULLS_ALLOWED;
  std::int16_t Type = SQLType & DT_TYPES;
  switch (Type) {
    case DT_DATE:
    case DT_TIME:
    case DT_TIMESTAMP:
      Type = DT_TIMESTAMP_STRUCT;
      SQLLen = sizeof(TZASASQLDateTime);
      break;
    // A decimal is fetched as its text, which keeps every digit a double
    // would round away: room for the precision's digits, a sign, a
    // decimal point and a leading zero.
    case DT_DECIMAL:
      // The low byte of a decimal's length is its precision, the high byte its scale. Precision 10
      // with scale 2 arrives as 0x020A; the mask leaves 10, and 10 + 3 asks for 13 characters. The
      // scale is lost here, which is why InitFields saves the declared length beforehand.
      Type = DT_VARCHAR;
      SQLLen = static_cast<std::int16_t>(std::max(SQLLen & 0xFF, 1) + 3);
      break;
    case DT_VARCHAR:
    case DT_FIXCHAR:
    case DT_LONGVARCHAR:
    case DT_STRING:
      // A length of 255 stays a short value and 256 becomes a long one. The test for negative
      // lengths catches declared sizes above 32767, which wrap in 16 bits: 40000 shows up as
      // -25536 and must go the long way too.
      if (SQLLen < static_cast<std::int16_t>(ShortLimit) && SQLLen >= 0) {
        Type = DT_VARCHAR;
      } else {
        Type = DT_LONGVARCHAR;
        // Length 0 reserves no room for data, so the fetch delivers the value's size alone and
        // ReadBlob collects the bytes on demand.
        SQLLen = 0;
      }
      break;
    case DT_BINARY:
    case DT_LONGBINARY:
      if (SQLLen < static_cast<std::int16_t>(ShortLimit) && SQLLen >= 0) {
        Type = DT_BINARY;
      } else {
        Type = DT_LONGBINARY;
        SQLLen = 0;
      }
      break;
    case DT_NSTRING:
    case DT_NFIXCHAR:
    case DT_NVARCHAR:
    case DT_LONGNVARCHAR:
      if (SQLLen < static_cast<std::int16_t>(ShortLimit) && SQLLen >= 0) {
        Type = DT_NVARCHAR;
      } else {
        Type = DT_LONGNVARCHAR;
        SQLLen = 0;
      }
      break;
    default:
      break;
  }
  SQLType = static_cast<std::int16_t>(Type | Nulls);
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

void CheckASAError(IZASAPlainDriver* PlainDriver, TZASASQLCA* Handle, TZLoggingCategory LogCategory,
                   PZConSettings ConSettings, const RawByteString& LogMessage, std::int32_t SupressExceptionID) {
  // A negative code is an error; zero and positive codes return quietly, so a caller interested in
  // those has to look at sqlCode itself. A null handle also returns without an error.
  if (Handle == nullptr || Handle->sqlCode >= 0) return;
  char Buffer[1025];
  Buffer[0] = 0;
  PlainDriver->sqlerror_message(Handle, Buffer, sizeof Buffer);
  const std::int32_t Code = Handle->sqlCode;
  // A suppressed code is neither logged nor thrown. Passing 0 suppresses nothing, since only
  // negative codes count as errors.
  if (Code == SupressExceptionID) return;
  const RawByteString Message(Buffer);
  // Logging comes before the throw, so the listener sees the failing statement's text even if a
  // caller swallows the exception. Null settings are allowed and give an empty protocol name.
  if (IZDriverManager* Manager = DriverManager())
    Manager->LogError(LogCategory, ConSettings ? ConSettings->Protocol : RawByteString(), LogMessage, Code, Message);
  throw EZSQLException(Code, u"SQL Error: " + ZRawToUnicode(Message, ConSettingsClientCP(ConSettings)));
}

// ---------------------------------------------------------------------------
// TZASASQLDA
// ---------------------------------------------------------------------------

TZASASQLDA::TZASASQLDA(const Ref<IZASAPlainDriver>& PlainDriver, TZASASQLCA* Handle, const RawByteString& CursorName,
                       PZConSettings ConSettings, std::int16_t NumVars)
    : FConSettings(ConSettings), FPlainDriver(PlainDriver), FHandle(Handle), FCursorName(CursorName) {
  AllocateSQLDA(NumVars);
}

TZASASQLDA::~TZASASQLDA() {
  FreeSQLDA();
}

// Raises errors found by the driver itself, for which the server has no code: they are logged as
// -1 under lcOther, and the exception carries just the message. It does not return.
void RaiseASAError(PZConSettings ConSettings, const RawByteString& Msg) {
  if (IZDriverManager* Manager = DriverManager())
    Manager->LogError(lcOther, ConSettings ? ConSettings->Protocol : RawByteString(), RawByteString(), -1, Msg);
  throw EZSQLException(u"SQL Error: " + ZRawToUnicode(Msg, ConSettingsClientCP(ConSettings)));
}

void TZASASQLDA::CreateException(const RawByteString& Msg) {
  RaiseASAError(FConSettings, Msg);
}

// Replaces the descriptor, discarding the old one with its buffers and declared types. Pointers
// obtained earlier from GetData are dead afterwards and must be fetched again. At least one
// variable is requested even for a count of 0, and FDeclType is sized to sqln so that it can be
// indexed in parallel with the variables.
void TZASASQLDA::AllocateSQLDA(std::int16_t NumVars) {
  FreeSQLDA();
  FSQLDA = FPlainDriver->db_alloc_sqlda(static_cast<std::uint32_t>(std::max<std::int16_t>(NumVars, 1)));
  if (FSQLDA == nullptr) CreateException("Not enough memory for SQLDA");
  FDeclType.assign(static_cast<std::size_t>(FSQLDA->sqln), TZASADECLTYPE());
}

// May be called repeatedly, because the pointer is cleared after the release. The variable buffers
// go first, as they are reachable only through the descriptor.
void TZASASQLDA::FreeSQLDA() {
  if (FSQLDA == nullptr) return;
  FreeVariableBuffers(FSQLDA);
  FPlainDriver->db_free_sqlda(FSQLDA);
  FSQLDA = nullptr;
  FDeclType.clear();
}

// Both limits are needed: sqld may exceed sqln when a statement has more columns than the
// descriptor has room for, and a variable past sqln has no memory behind it.
void TZASASQLDA::CheckIndex(int Index) const {
  if (FSQLDA == nullptr) Assertion("SQLDA not initialized.");
  if (Index < 0 || Index >= FSQLDA->sqld || Index >= FSQLDA->sqln) Assertion("Out of Range.");
}

// Stricter than CheckIndex: the variable must also have a buffer, which the blob readers need
// before they look at its header.
void TZASASQLDA::CheckRange(int Index) const {
  CheckIndex(Index);
  if (Var(Index).sqlData == nullptr) Assertion("No memory for variable in SQLDA.");
}

// Gives a variable its type and a buffer for Len bytes of data. An existing buffer is resized by
// realloc, which allocates when the pointer is still null, so a variable can change type between
// executions without being freed first. The indicator is left alone; setting it is up to the
// caller.
void SetFieldType(PASASQLDA Descriptor, int Index, std::int16_t ASAType, std::size_t Len) {
  TZASASQLVAR& V = Descriptor->sqlVar[Index];
  const std::int16_t Type = ASAType & DT_TYPES;
  std::size_t Size;
  if (IsLongType(Type)) {
    // The 16 extra bytes make room for the three length fields in front of the data. array_len
    // tells how many data bytes fit, and the other two start at zero until a fetch or an Update
    // method fills them.
    Size = Len + 16;
    V.sqlData = std::realloc(V.sqlData, Size);
    auto* B = static_cast<TZASABlobStruct*>(V.sqlData);
    B->array_len = static_cast<std::uint32_t>(Len);
    B->stored_len = 0;
    B->untrunc_len = 0;
    B->arr[0] = 0;
    V.sqlLen = 15;
  } else if (Type == DT_VARCHAR || Type == DT_BINARY || Type == DT_NVARCHAR) {
    // The length prefix and a closing zero fit into the 4 extra bytes. A Len of 255 allocates 259
    // bytes, and sqlLen reports this buffer size, not the 255.
    Size = Len + 4;
    V.sqlData = std::realloc(V.sqlData, Size);
    static_cast<TZASASQLSTRING*>(V.sqlData)->length = 0;
    V.sqlLen = static_cast<std::int16_t>(Len + 4);
  } else {
    Size = std::max<std::size_t>(Len, 1);
    V.sqlData = std::realloc(V.sqlData, Size);
    V.sqlLen = static_cast<std::int16_t>(Len);
  }
  if (V.sqlData == nullptr) throw EZSQLException(std::string("SQL Error: Not enough memory for SQLDA"));
  V.sqlType = ASAType;
}

void TZASASQLDA::SetFieldType(int Index, std::int16_t ASAType, std::size_t Len, bool SetDeclType) {
  CheckIndex(Index);
  tmx::SetFieldType(FSQLDA, Index, ASAType, Len);
  // Records the type just set as the declared one. Callers that convert a column to its fetch form
  // pass false, as the original declaration would otherwise be lost.
  if (SetDeclType) FDeclType[Index] = {Var(Index).sqlType, static_cast<std::size_t>(static_cast<std::uint16_t>(Var(Index).sqlLen))};
}

// To be called after a description has filled the descriptor. The declaration is saved first,
// because the conversion overwrites type and length and GetFieldSqlType and GetFieldScale still
// need the originals.
void TZASASQLDA::InitFields() {
  if (FSQLDA == nullptr) return;
  const int Count = std::min<int>(FSQLDA->sqld, FSQLDA->sqln);
  for (int i = 0; i < Count; ++i) {
    TZASASQLVAR& V = Var(i);
    // The detour through the unsigned 16-bit type keeps large lengths positive: -25536 becomes
    // 40000, whereas a direct widening to size_t would give an enormous number.
    FDeclType[i] = {V.sqlType, static_cast<std::size_t>(static_cast<std::uint16_t>(V.sqlLen))};
    std::int16_t Type = V.sqlType, Len = V.sqlLen;
    NormalizeFetchType(Type, Len);
    SetFieldType(i, Type, static_cast<std::size_t>(static_cast<std::uint16_t>(Len)), false);
  }
}

// Decided by the fetch form, so a text column declared with 1000 characters counts as a blob,
// while one with 100 does not.
bool TZASASQLDA::IsBlob(int Index) {
  const TZSQLType T = GetFieldSqlType(Index);
  return T == stAsciiStream || T == stUnicodeStream || T == stBinaryStream;
}

bool TZASASQLDA::IsNullable(int Index) {
  CheckIndex(Index);
  return (Var(Index).sqlType & DT_NULLS_ALLOWED) != 0;
}

int TZASASQLDA::GetFieldCount() {
  return FSQLDA ? FSQLDA->sqld : 0;
}

UnicodeString TZASASQLDA::GetFieldName(int Index) {
  CheckIndex(Index);
  const TZASASQLNAME& N = Var(Index).sqlName;
  // The stored length is one more than the number of characters used here: a length of 5 yields 4
  // characters. The cap at the array's size prevents reading past the name, and a length of 0
  // gives an empty name.
  const std::size_t Len = N.length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(N.length) - 1, sizeof N.data)
                                       : 0;
  return ZRawToUnicode(RawByteString(N.data, Len), ConSettingsClientCP(FConSettings));
}

// Compares without regard to case for the letters A to Z only; other characters must match
// exactly. With duplicate column names the first one wins, and an unknown name raises an exception
// instead of returning -1.
int TZASASQLDA::GetFieldIndex(const UnicodeString& Name) {
  for (int i = 0; i < GetFieldCount(); ++i) {
    const UnicodeString F = GetFieldName(i);
    if (F.size() == Name.size() &&
        std::equal(F.begin(), F.end(), Name.begin(), [](char16_t A, char16_t B) {
          auto L = [](char16_t C) { return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C; };
          return L(A) == L(B);
        }))
      return i;
  }
  TZASASQLDA::CreateException("Field \"" + ZUnicodeToRaw(Name, ConSettingsClientCP(FConSettings)) +
                              "\" was not found");
}

int TZASASQLDA::GetFieldScale(int Index) {
  CheckIndex(Index);
  // The declared type is asked first, since InitFields has turned the variable itself into text by
  // now. A declared length of 0x020A shifted by 8 gives scale 2. Columns other than decimals
  // report 0.
  if ((FDeclType[Index].sqlType & DT_TYPES) == DT_DECIMAL) return static_cast<int>(FDeclType[Index].sqlLen >> 8) & 0xFF;
  if ((Var(Index).sqlType & DT_TYPES) == DT_DECIMAL) return (static_cast<std::uint16_t>(Var(Index).sqlLen) >> 8) & 0xFF;
  return 0;
}

TZSQLType TZASASQLDA::GetFieldSqlType(int Index) {
  CheckIndex(Index);
  const TZControlsCodePage CP = FConSettings ? FConSettings->CPType : cCP_UTF16;
  // Date-times and decimals are fetched in another form than they are
  // declared: the declared type tells what the column holds.
  if ((Var(Index).sqlType & DT_TYPES) == DT_TIMESTAMP_STRUCT || (FDeclType[Index].sqlType & DT_TYPES) == DT_DECIMAL)
    return ConvertASATypeToSQLType(FDeclType[Index].sqlType, CP);
  return ConvertASATypeToSQLType(Var(Index).sqlType, CP);
}

int TZASASQLDA::GetFieldLength(int Index) {
  CheckIndex(Index);
  // Applies while the variable itself is still a decimal: precision 10 gives 10 / 2 + 1 = 6 bytes.
  // Otherwise the result is sqlLen, which for short text and bytes includes the 4 extra bytes
  // added by SetFieldType.
  if ((Var(Index).sqlType & DT_TYPES) == DT_DECIMAL) return (static_cast<std::uint16_t>(Var(Index).sqlLen) & 0xFF) / 2 + 1;
  return static_cast<std::uint16_t>(Var(Index).sqlLen);
}

std::int16_t TZASASQLDA::GetDeclType(int Index) {
  CheckIndex(Index);
  return FDeclType[Index].sqlType;
}

// Clears the -1 an earlier null may have left. Without this a newly stored value would still count
// as null.
void TZASASQLDA::SetIndicatorZero(int Index) {
  if (Var(Index).sqlInd) *Var(Index).sqlInd = 0;
}

void TZASASQLDA::UpdateNull(int Index, bool Value) {
  CheckIndex(Index);
  if (Value) {
    // A parameter that has had no value yet gets a one-byte buffer and a nullable type, so that it
    // counts as assigned. One with a buffer keeps its type, and the old bytes stay there unused
    // behind the indicator of -1.
    if (Var(Index).sqlData == nullptr) SetFieldType(Index, DT_TINYINT | DT_NULLS_ALLOWED, 1);
    if (Var(Index).sqlInd) *Var(Index).sqlInd = -1;
  } else {
    SetIndicatorZero(Index);
  }
}

// The shared path of the fixed-size values: size the buffer, copy the raw bytes, clear the
// indicator. The order matters, because SetFieldType may move the buffer. T must have exactly the
// width the server expects for ASAType, as sizeof(T) becomes the variable's length.
template <class T>
void TZASASQLDA::StoreNumber(int Index, std::int16_t ASAType, T Value) {
  SetFieldType(Index, ASAType | DT_NULLS_ALLOWED, sizeof(T));
  std::memcpy(Var(Index).sqlData, &Value, sizeof(T));
  SetIndicatorZero(Index);
}

void TZASASQLDA::UpdateBoolean(int Index, bool Value) {
  StoreNumber<std::uint8_t>(Index, DT_BIT, Value ? 1 : 0);
}
// A byte travels as TINYINT (0 to 255); BIT would keep only 0 and 1.
void TZASASQLDA::UpdateByte(int Index, std::uint8_t Value) {
  StoreNumber<std::uint8_t>(Index, DT_TINYINT, Value);
}
void TZASASQLDA::UpdateShort(int Index, std::int8_t Value) {
  StoreNumber<std::int8_t>(Index, DT_TINYINT, Value);
}
void TZASASQLDA::UpdateSmall(int Index, std::int16_t Value) {
  StoreNumber<std::int16_t>(Index, DT_SMALLINT, Value);
}
void TZASASQLDA::UpdateWord(int Index, std::uint16_t Value) {
  StoreNumber<std::uint16_t>(Index, DT_UNSSMALLINT, Value);
}
void TZASASQLDA::UpdateInt(int Index, std::int32_t Value) {
  StoreNumber<std::int32_t>(Index, DT_INT, Value);
}
void TZASASQLDA::UpdateUInt(int Index, std::uint32_t Value) {
  StoreNumber<std::uint32_t>(Index, DT_UNSINT, Value);
}
void TZASASQLDA::UpdateLong(int Index, std::int64_t Value) {
  StoreNumber<std::int64_t>(Index, DT_BIGINT, Value);
}
void TZASASQLDA::UpdateULong(int Index, std::uint64_t Value) {
  StoreNumber<std::uint64_t>(Index, DT_UNSBIGINT, Value);
}
void TZASASQLDA::UpdateFloat(int Index, float Value) {
  StoreNumber<float>(Index, DT_FLOAT, Value);
}
void TZASASQLDA::UpdateDouble(int Index, double Value) {
  StoreNumber<double>(Index, DT_DOUBLE, Value);
}
// An exact decimal travels as its text, every digit kept; the server reads
// it into the column's decimal type (a double would round it to 15 digits).
void TZASASQLDA::UpdateBigDecimal(int Index, Extended Value) {
  const RawByteString Text = FloatToSQLText(Value, {});
  UpdatePRaw(Index, Text.data(), Text.size());
}

// Copies the bytes, so the caller's string may go away right after the call. Short values get the
// same 255-byte room whatever their length, and so a parameter keeps its type and size while its
// values stay short; from 256 bytes on the buffer fits the value exactly.
void TZASASQLDA::UpdatePRaw(int Index, const char* Value, std::size_t Len) {
  if (Len < ShortLimit) {
    SetFieldType(Index, DT_VARCHAR | DT_NULLS_ALLOWED, ShortLimit - 1);
    auto* S = static_cast<TZASASQLSTRING*>(Var(Index).sqlData);
    S->length = static_cast<std::int16_t>(Len);
    std::memcpy(S->data, Value, Len);
    S->data[Len] = 0;
  } else {
    SetFieldType(Index, DT_LONGVARCHAR | DT_NULLS_ALLOWED, Len);
    auto* B = static_cast<TZASABlobStruct*>(Var(Index).sqlData);
    // Both lengths equal array_len here, which marks the value as completely held. ReadBlob relies
    // on this to copy it from memory.
    B->stored_len = B->untrunc_len = static_cast<std::uint32_t>(Len);
    std::memcpy(B->arr, Value, Len);
  }
  SetIndicatorZero(Index);
}

// Works like UpdatePRaw with the binary types and without a closing zero. The length check before
// the copy matters because an empty vector may return a null data pointer.
void TZASASQLDA::UpdateBytes(int Index, const TBytes& Value) {
  const std::size_t Len = Value.size();
  if (Len < ShortLimit) {
    SetFieldType(Index, DT_BINARY | DT_NULLS_ALLOWED, ShortLimit - 1);
    auto* S = static_cast<TZASASQLSTRING*>(Var(Index).sqlData);
    S->length = static_cast<std::int16_t>(Len);
    if (Len) std::memcpy(S->data, Value.data(), Len);
  } else {
    SetFieldType(Index, DT_LONGBINARY | DT_NULLS_ALLOWED, Len);
    auto* B = static_cast<TZASABlobStruct*>(Var(Index).sqlData);
    B->stored_len = B->untrunc_len = static_cast<std::uint32_t>(Len);
    std::memcpy(B->arr, Value.data(), Len);
  }
  SetIndicatorZero(Index);
}

void TZASASQLDA::UpdateDateTime(int Index, TDateTime Value, std::int16_t DeclType) {
  // Dates, times and timestamps share one structure, so the variable's type no longer tells them
  // apart. The next line stores the real kind in FDeclType, from which GetFieldSqlType answers;
  // without it a date parameter would not be reported as stDate.
  SetFieldType(Index, DT_TIMESTAMP_STRUCT | DT_NULLS_ALLOWED, sizeof(TZASASQLDateTime), false);
  FDeclType[Index] = {static_cast<std::int16_t>(DeclType | DT_NULLS_ALLOWED), sizeof(TZASASQLDateTime)};
  int Y, M, D, H, Mi, S, Ms;
  DecodeDate(Value, Y, M, D);
  DecodeTime(Value, H, Mi, S, Ms);
  TZASASQLDateTime T{};
  T.Year = static_cast<std::uint16_t>(Y);
  // The structure counts months from 0, so March is stored as 2. Milliseconds are scaled to
  // microseconds below: 250 becomes 250000.
  T.Month = static_cast<std::uint8_t>(M - 1);
  T.Day = static_cast<std::uint8_t>(D);
  T.Hour = static_cast<std::uint8_t>(H);
  T.Minute = static_cast<std::uint8_t>(Mi);
  T.Second = static_cast<std::uint8_t>(S);
  T.MicroSecond = static_cast<std::uint32_t>(Ms) * 1000u;
  std::memcpy(Var(Index).sqlData, &T, sizeof T);
  SetIndicatorZero(Index);
}

void TZASASQLDA::UpdateDate(int Index, TDateTime Value) {
  UpdateDateTime(Index, Value, DT_DATE);
}
void TZASASQLDA::UpdateTime(int Index, TDateTime Value) {
  UpdateDateTime(Index, Value, DT_TIME);
}
void TZASASQLDA::UpdateTimestamp(int Index, TDateTime Value) {
  UpdateDateTime(Index, Value, DT_TIMESTAMP);
}

void TZASASQLDA::WriteBlob(int Index, TStream* Stream, TZSQLType BlobType) {
  // The type is known before anything is written: no path reaches the
  // descriptor with an unset one.
  const std::int16_t Type = StreamType(BlobType);
  if (Type == 0) CreateException("Unsupported parameter type");
  // Reads the whole stream from its start, wherever the caller left the position, and rewinds it
  // afterwards. The stream is borrowed and its content copied into the variable's buffer.
  Stream->SetPosition(0);
  const std::int64_t Size = Stream->Size();
  SetFieldType(Index, Type | DT_NULLS_ALLOWED, static_cast<std::size_t>(Size));
  auto* B = static_cast<TZASABlobStruct*>(Var(Index).sqlData);
  Stream->ReadBuffer(B->arr, Size);
  Stream->SetPosition(0);
  B->stored_len = B->untrunc_len = static_cast<std::uint32_t>(Size);
  SetIndicatorZero(Index);
}

bool TZASASQLDA::IsNull(int Index) {
  CheckIndex(Index);
  return Var(Index).sqlInd != nullptr && *Var(Index).sqlInd < 0;
}

bool TZASASQLDA::IsAssigned(int Index) {
  CheckIndex(Index);
  return Var(Index).sqlData != nullptr;
}

// Copies exactly Length bytes into the caller's buffer or throws. The index, the null state and
// the long type are not checked here; ReadBlobToMem and ReadBlobToString do that before calling.
void TZASASQLDA::ReadBlob(int Index, char* Buffer, std::int64_t Length) {
  const auto* Held = static_cast<const TZASABlobStruct*>(Var(Index).sqlData);
  // A non-zero array_len means the buffer has room for data, as with parameters, and the value
  // must be completely there. Fetched long columns have 0 and go on to the server below.
  if (Held->array_len > 0) {
    if (Held->array_len != Held->untrunc_len) Assertion("Blob Record is not correctly initialized");
    if (Held->array_len != Length) CreateException("Could'nt complete BLOB-Read");
    std::memcpy(Buffer, Held->arr, static_cast<std::size_t>(Length));
    return;
  }
  // The pieces arrive in a descriptor of their own, so the row's variable and its recorded length
  // stay untouched. It is not owned by a guard object, and for that reason both the catch block
  // and the normal end release it.
  PASASQLDA Temp = FPlainDriver->db_alloc_sqlda(1);
  if (Temp == nullptr) CreateException("Not enough memory for SQLDA");
  std::int16_t Type;
  switch (GetFieldSqlType(Index)) {
    case stUnicodeStream: Type = DT_LONGNVARCHAR; break;
    case stBinaryStream: Type = DT_LONGBINARY; break;
    default: Type = (Var(Index).sqlType & DT_TYPES) == DT_LONGNVARCHAR ? DT_LONGNVARCHAR : DT_LONGVARCHAR;
  }
  if ((Var(Index).sqlType & DT_TYPES) == DT_LONGBINARY) Type = DT_LONGBINARY;
  try {
    tmx::SetFieldType(Temp, 0, Type, static_cast<std::size_t>(std::min(Length, ChunkSize)));
    Temp->sqlVar[0].sqlName.length = 0;
    Temp->sqlVar[0].sqlName.data[0] = 0;
    Temp->sqld = Temp->sqln;
    std::int64_t Offset = 0, Total = 0;
    for (;;) {
      // Columns are numbered from 1 here, hence Index + 1. The read goes through the cursor's
      // name, so the cursor must still be open on the row the length came from.
      FPlainDriver->db_get_data(FHandle, FCursorName.c_str(), static_cast<std::uint16_t>(Index + 1),
                                static_cast<std::int32_t>(Offset), Temp);
      CheckASAError(FPlainDriver.get(), FHandle, lcOther, FConSettings);
      const TZASASQLVAR& V = Temp->sqlVar[0];
      // A null in mid-read ends the loop, and the length check after it then reports the
      // incomplete value.
      if (V.sqlInd && *V.sqlInd < 0) break;
      const auto* B = static_cast<const TZASABlobStruct*>(V.sqlData);
      // The library never writes past the length it was told.
      const std::int64_t Stored = std::min<std::int64_t>(B->stored_len, Length - Offset);
      Total += Stored;
      std::memcpy(Buffer + Offset, B->arr, static_cast<std::size_t>(Stored));
      // Indicator 0 says that nothing was cut off, so this was the last piece. A length of 70000
      // takes pieces of 32700, 32700 and 4600. The test for an empty piece keeps the loop from
      // spinning when the server delivers nothing more.
      if ((V.sqlInd && *V.sqlInd == 0) || Total >= Length || Stored == 0) break;
      Offset += Stored;
    }
    if (Total != Length) CreateException("Could'nt complete BLOB-Read");
  } catch (...) {
    FreeVariableBuffers(Temp);
    FPlainDriver->db_free_sqlda(Temp);
    throw;
  }
  FreeVariableBuffers(Temp);
  FPlainDriver->db_free_sqlda(Temp);
}

// Guards the casts to TZASABlobStruct in the two readers: other types have a different buffer
// layout, and their bytes would be misread as lengths.
void TZASASQLDA::CheckLongType(int Index) {
  if (!IsLongType(Var(Index).sqlType))
    CreateException("Conversion error for field \"" +
                    ZUnicodeToRaw(GetFieldName(Index), ConSettingsClientCP(FConSettings)) +
                    "\" to SQLType \"" + ConvertASATypeToString(Var(Index).sqlType) + "\"");
}

// The caller owns Buffer and must release it with free. A null column gives a null pointer and
// length 0, while an empty value gives a real buffer with length 0, so the two can be told apart.
void TZASASQLDA::ReadBlobToMem(int Index, void*& Buffer, std::int64_t& Length, bool Binary) {
  CheckRange(Index);
  Buffer = nullptr;
  Length = 0;
  if (IsNull(Index)) return;
  CheckLongType(Index);
  Length = static_cast<const TZASABlobStruct*>(Var(Index).sqlData)->untrunc_len;
  // The last extra byte keeps the request above zero for empty values. Text gets one more for its
  // closing zero: 10 characters allocate 12 bytes, 10 binary bytes allocate 11.
  Buffer = std::malloc(static_cast<std::size_t>(Length) + (Binary ? 0 : 1) + 1);
  if (!Binary) static_cast<char*>(Buffer)[Length] = 0;
  try {
    if (Length > 0) ReadBlob(Index, static_cast<char*>(Buffer), Length);
  } catch (...) {
    std::free(Buffer);
    Buffer = nullptr;
    throw;
  }
}

// Null and empty values both leave an empty string; a caller that must distinguish them has to ask
// IsNull.
void TZASASQLDA::ReadBlobToString(int Index, RawByteString& Str) {
  CheckRange(Index);
  Str.clear();
  if (IsNull(Index)) return;
  CheckLongType(Index);
  Str.resize(static_cast<const TZASABlobStruct*>(Var(Index).sqlData)->untrunc_len);
  if (!Str.empty()) ReadBlob(Index, Str.data(), static_cast<std::int64_t>(Str.size()));
}

// ---------------------------------------------------------------------------
// Describing, preparing, binding
// ---------------------------------------------------------------------------

void DescribeCursor(IZASAConnection* Connection, IZASASQLDA* SqlData, const RawByteString& Cursor,
                    const RawByteString& SQL) {
  IZASAPlainDriver* PD = Connection->GetPlainDriver().get();
  TZASASQLCA* Handle = Connection->GetDBHandle();
  PZConSettings CS = Connection->GetConSettings();
  PD->db_describe_cursor(Handle, Cursor.c_str(), SqlData->GetData(), SQLDA_DESCRIBE_OUTPUT);
  CheckASAError(PD, Handle, lcExecute, CS, SQL);
  if (SqlData->GetData()->sqld < 1) throw EZSQLException(std::string("Cannot retrieve Resultset data"));
  // The first description tells the true column count even if the descriptor is too small. With 35
  // columns and room for 20, it is reallocated for 35 and described again. GetData is called anew
  // each time because AllocateSQLDA replaces the descriptor.
  if (SqlData->GetData()->sqld > SqlData->GetData()->sqln) {
    SqlData->AllocateSQLDA(SqlData->GetData()->sqld);
    PD->db_describe_cursor(Handle, Cursor.c_str(), SqlData->GetData(), SQLDA_DESCRIBE_OUTPUT);
    CheckASAError(PD, Handle, lcExecute, CS, SQL);
  }
  // Must come last: it reads the described types and allocates the fetch buffers, which a
  // reallocation would throw away.
  SqlData->InitFields();
}

void ASAPrepare(IZASAConnection* Connection, IZASASQLDA* SqlData, IZASASQLDA* ParamsSqlData,
                const RawByteString& SQL, std::int16_t& StmtNum, bool& Prepared, bool& MoreResults) {
  IZASAPlainDriver* PD = Connection->GetPlainDriver().get();
  TZASASQLCA* Handle = Connection->GetDBHandle();
  PZConSettings CS = Connection->GetConSettings();
  // Preparing again starts from fresh descriptors, so no types or buffers of the former statement
  // survive, and drops the old server statement before its number is overwritten.
  if (Prepared) {
    ParamsSqlData->AllocateSQLDA(20);
    SqlData->AllocateSQLDA(20);
    if (StmtNum != 0) {
      PD->db_dropstmt(Handle, nullptr, nullptr, &StmtNum);
      StmtNum = 0;
    }
  }
  try {
    PD->db_prepare_describe(Handle, nullptr, &StmtNum, SQL.c_str(), ParamsSqlData->GetData(),
                            SQLDA_DESCRIBE_PREPARE, 0);
    CheckASAError(PD, Handle, lcExecute, CS, SQL);
    // Zero in this field is taken as a sign of several results. The columns are then not described
    // here, as they can differ between results; DescribeCursor does it for an opened cursor.
    MoreResults = Handle->sqlErrd[2] == 0;
    // As in DescribeCursor, a descriptor that is too small is enlarged and filled again, here for
    // the parameters. InitFields is not called for them, since their types and buffers come from
    // the values bound later.
    if (ParamsSqlData->GetData()->sqld > ParamsSqlData->GetData()->sqln) {
      ParamsSqlData->AllocateSQLDA(ParamsSqlData->GetData()->sqld);
      PD->db_describe(Handle, nullptr, &StmtNum, ParamsSqlData->GetData(), SQLDA_DESCRIBE_INPUT);
      CheckASAError(PD, Handle, lcExecute, CS, SQL);
    }
    if (!MoreResults) {
      PD->db_describe(Handle, nullptr, &StmtNum, SqlData->GetData(), SQLDA_DESCRIBE_OUTPUT);
      CheckASAError(PD, Handle, lcExecute, CS, SQL);
      if (SqlData->GetData()->sqld > SqlData->GetData()->sqln) {
        SqlData->AllocateSQLDA(SqlData->GetData()->sqld);
        PD->db_describe(Handle, nullptr, &StmtNum, SqlData->GetData(), SQLDA_DESCRIBE_OUTPUT);
        CheckASAError(PD, Handle, lcExecute, CS, SQL);
      }
      SqlData->InitFields();
    }
    Prepared = true;
    if (IZDriverManager* Manager = DriverManager())
      if (Manager->HasLoggingListener()) Manager->LogMessage(lcExecute, CS->Protocol, "Prepare: " + SQL);
  } catch (...) {
    // Drops the half-prepared statement so that it does not linger on the server. The exception
    // already carries its code and message, so the drop may overwrite the communication area
    // before the rethrow.
    if (StmtNum != 0) {
      PD->db_dropstmt(Handle, nullptr, nullptr, &StmtNum);
      StmtNum = 0;
    }
    throw;
  }
}

void PrepareParameters(IZClientVariantManager* ClientVarManager, std::vector<TZVariant>& InParamValues,
                       const std::vector<TZSQLType>& InParamTypes, int InParamCount, IZASASQLDA* ParamSqlData,
                       PZConSettings ConSettings) {
  // Too many values are refused as well as too few. The count comes from the description made by
  // ASAPrepare, which therefore has to run first.
  if (InParamCount != ParamSqlData->GetFieldCount())
    throw EZSQLException(std::string("Input parameter count is less then expected"));
  const std::uint16_t CP = ConSettingsClientCP(ConSettings);
  for (int i = 0; i < InParamCount; ++i) {
    TZVariant& Value = InParamValues[i];
    // Nulls are handled before the type is looked at, so a null passes even for a type the switch
    // below would reject.
    if (ClientVarManager->IsNull(Value)) {
      ParamSqlData->UpdateNull(i, true);
      continue;
    }
    switch (InParamTypes[i]) {
      case stBoolean: ParamSqlData->UpdateBoolean(i, ClientVarManager->GetAsBoolean(Value)); break;
      case stByte:
        ParamSqlData->UpdateByte(i, static_cast<std::uint8_t>(ClientVarManager->GetAsInteger(Value)));
        break;
      case stShort:
      case stSmall:
        // Both types are widened to a signed 16-bit value, which keeps negative numbers intact.
        ParamSqlData->UpdateSmall(i, static_cast<std::int16_t>(ClientVarManager->GetAsInteger(Value)));
        break;
      case stInteger:
        ParamSqlData->UpdateInt(i, static_cast<std::int32_t>(ClientVarManager->GetAsInteger(Value)));
        break;
      case stLong: ParamSqlData->UpdateLong(i, ClientVarManager->GetAsInteger(Value)); break;
      case stFloat: ParamSqlData->UpdateFloat(i, static_cast<float>(ClientVarManager->GetAsFloat(Value))); break;
      case stDouble: ParamSqlData->UpdateDouble(i, static_cast<double>(ClientVarManager->GetAsFloat(Value))); break;
      // Exact decimals and currency travel as their text, every digit kept;
      // the server reads it into the column's decimal type.
      case stBigDecimal:
      case stCurrency: {
        const RawByteString S = NumberToSQLText(ClientVarManager, Value, InParamTypes[i], {});
        ParamSqlData->UpdatePRaw(i, S.data(), S.size());
        break;
      }
      case stString:
      case stUnicodeString: {
        // Text is converted to the client code page before its length is taken, so the choice
        // between a short and a long value depends on bytes, not characters.
        const RawByteString S = ClientVarManager->GetAsRawByteString(Value, CP);
        ParamSqlData->UpdatePRaw(i, S.data(), S.size());
        break;
      }
      case stBytes: ParamSqlData->UpdateBytes(i, ClientVarManager->GetAsBytes(Value)); break;
      case stDate: ParamSqlData->UpdateDate(i, ClientVarManager->GetAsDateTime(Value)); break;
      case stTime: ParamSqlData->UpdateTime(i, ClientVarManager->GetAsDateTime(Value)); break;
      case stTimestamp: ParamSqlData->UpdateTimestamp(i, ClientVarManager->GetAsDateTime(Value)); break;
      case stAsciiStream:
      case stUnicodeStream:
      case stBinaryStream: {
        Ref<IZBlob> Blob = Supports<IZBlob>(ClientVarManager->GetAsInterface(Value));
        if (!Blob || Blob->IsEmpty()) break;
        TStreamPtr Stream;
        RawByteString Text;
        // Binary content is passed on as a stream unchanged. Both character stream types end up as
        // text in the client code page: a clob converts itself, while other blobs have their raw
        // bytes validated and converted first.
        if (InParamTypes[i] == stBinaryStream) {
          Stream = Blob->GetStream();
        } else if (Blob->IsClob()) {
          Text = Blob->GetPAnsiChar(CP) ? RawByteString(Blob->GetPAnsiChar(CP)) : RawByteString();
        } else {
          Text = GetValidatedAnsiStringFromBuffer(Blob->GetBuffer(), static_cast<std::uint32_t>(Blob->Length()),
                                                  ConSettings);
        }
        if (Stream) {
          ParamSqlData->WriteBlob(i, Stream.get(), stBinaryStream);
        } else {
          TMemoryStream Bytes;
          Bytes.WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size()));
          // Sent as stAsciiStream even for stUnicodeStream, because the bytes are in the client
          // code page by now. The writing position at the end does no harm, since WriteBlob
          // rewinds first.
          ParamSqlData->WriteBlob(i, &Bytes, stAsciiStream);
        }
        break;
      }
      default:
        RaiseUnsupportedParameterTypeException(InParamTypes[i]);
    }
  }
}

Ref<IZResultSet> GetCachedResultSet(const UnicodeString& SQL, IZStatement* Statement,
                                    const Ref<IZResultSet>& NativeResultSet) {
  // The native result set is returned directly only if it is both forward-only and not updatable.
  // A read-only but scrollable request is therefore cached too, as is an updatable forward-only
  // one.
  if (Statement->GetResultSetConcurrency() != rcUpdatable && Statement->GetResultSetType() == rtForwardOnly)
    return NativeResultSet;
  // The resolver is built from the native result set's metadata and handed to the cache, which
  // keeps the requested concurrency through the call below.
  Ref<IZCachedResolver> Resolver =
      MakeRef<TZASACachedResolver>(Ref<IZStatement>(Statement), NativeResultSet->GetMetaData());
  auto Cached = MakeRef<TZCachedResultSet>(NativeResultSet, SQL, Resolver, Statement->GetConnection()->GetConSettings());
  Cached->SetConcurrency(Statement->GetResultSetConcurrency());
  return Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
}

}  // namespace tmx
