// The ODBC calls under the ADO object model (see ZAdoOdbc.h).
#include "drivers/ado/ZAdoOdbc.h"

#include <cstdio>

#include "platform/classes/DateUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZEncoding.h"

namespace tmx::ado {

std::string Utf8(const UnicodeString& S) {
  return ZUnicodeToRaw(S, zCP_UTF8);
}

// The exception keeps its default error code of 0, since no driver code is involved here.
[[noreturn]] void Raise(const std::string& Message) {
  throw EOleException(Message);
}

// ---------------------------------------------------------------------------
// Text to dates and back: ISO forms as the data sources write them
// ---------------------------------------------------------------------------

// Reads a date, a time of day ("HH:MM[:SS[.fff]]") or a date with a time
// into Value as the library's date readers do; false for text that is no
// date or time (empty text included).
bool ParseDateTimeText(const std::string& S, double& Value) {
  // An empty string is turned away here, so the readers below get at least one character.
  if (S.empty()) return false;
  static const TZFormatSettings AnyLayout{};
  bool Failed = false;
  // The length test comes first so that S[2] exists. "12:30" has its colon at index 2 and is read
  // as a time of day; "2024-01-05" has a digit there and goes to the timestamp reader.
  const bool TimeOnly = S.size() >= 5 && S[2] == ':';
  Value = TimeOnly ? RawSQLTimeToDateTime(S.data(), S.size(), AnyLayout, Failed)
                   : RawSQLTimeStampToDateTime(S.data(), S.size(), AnyLayout, Failed);
  // Value has been assigned even when the reader failed, so callers must test the result before
  // using it.
  return !Failed;
}

// Any Kind other than 0 or 1 gives date and time. Times carry three digits of milliseconds even
// when these are zero, so 0.5 with Kind 1 gives "12:00:00.000".
std::string DateTimeText(double V, int Kind) {
  int Y, Mo, D, H, Mi, S, Ms;
  DecodeDateTime(V, Y, Mo, D, H, Mi, S, Ms);
  char Buf[40];
  if (Kind == 0)
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", Y, Mo, D);
  else if (Kind == 1)
    std::snprintf(Buf, sizeof Buf, "%02d:%02d:%02d.%03d", H, Mi, S, Ms);
  else
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", Y, Mo, D, H, Mi, S, Ms);
  return Buf;
}

// ---------------------------------------------------------------------------
// ODBC types to ADO types, column data, isolation levels
// ---------------------------------------------------------------------------

DataTypeEnum AdoTypeOfSqlType(short SqlType, bool Unsigned) {
  // Unsigned matters only for the four integer types. Dates and times are matched under both their
  // ODBC 2 and ODBC 3 codes, because a driver may report either.
  switch (SqlType) {
    case SQL_CHAR:
      return adChar;
    case SQL_VARCHAR:
      return adVarChar;
    case SQL_LONGVARCHAR:
      return adLongVarChar;
    case SQL_WCHAR:
      return adWChar;
    case SQL_WVARCHAR:
      return adVarWChar;
    case SQL_WLONGVARCHAR:
      return adLongVarWChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return adNumeric;
    case SQL_TINYINT:
      return Unsigned ? adUnsignedTinyInt : adTinyInt;
    case SQL_SMALLINT:
      return Unsigned ? adUnsignedSmallInt : adSmallInt;
    case SQL_INTEGER:
      return Unsigned ? adUnsignedInt : adInteger;
    case SQL_BIGINT:
      return Unsigned ? adUnsignedBigInt : adBigInt;
    case SQL_REAL:
      return adSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return adDouble;
    case SQL_BIT:
      return adBoolean;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return adDBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return adDBTimeStamp;
    case SQL_BINARY:
      return adBinary;
    case SQL_VARBINARY:
      return adVarBinary;
    case SQL_LONGVARBINARY:
      return adLongVarBinary;
    case SQL_GUID:
      return adGUID;
    default:
      // A type without a case of its own is treated as wide text.
      return adVarWChar;
  }
}

// adBigInt has no case and takes the default, but so does every non-integer type. VT_I8 therefore
// doesn't prove that T is an integer; IsIntegerType tells that.
VARTYPE IntegerKindOf(DataTypeEnum T) {
  switch (T) {
    case adTinyInt:
      return VT_I1;
    case adUnsignedTinyInt:
      return VT_UI1;
    case adSmallInt:
      return VT_I2;
    case adUnsignedSmallInt:
      return VT_UI2;
    case adInteger:
      return VT_I4;
    case adUnsignedInt:
      return VT_UI4;
    case adUnsignedBigInt:
      return VT_UI8;
    default:
      return VT_I8;
  }
}

bool IsIntegerType(DataTypeEnum T) {
  return T == adTinyInt || T == adUnsignedTinyInt || T == adSmallInt || T == adUnsignedSmallInt ||
         T == adInteger || T == adUnsignedInt || T == adBigInt || T == adUnsignedBigInt;
}

bool IsBinaryType(DataTypeEnum T) {
  return T == adBinary || T == adVarBinary || T == adLongVarBinary;
}

bool IsLongType(DataTypeEnum T) {
  return T == adLongVarChar || T == adLongVarWChar || T == adLongVarBinary;
}

// Reads a whole column value in chunks; false for SQL NULL.
bool GetWholeData(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLSMALLINT CType, std::string& Out, Connection* Conn) {
  // Out is empty after NULL as well as after an empty value, so only the return value tells them
  // apart.
  Out.clear();
  char Buf[8192];
  // The driver ends every text chunk with a terminator that is not data. Of the 8192 bytes, 8190
  // are usable for wide text, 8191 for narrow text and all of them for binary.
  const std::size_t Terminator = CType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : CType == SQL_C_CHAR ? 1 : 0;
  const std::size_t Room = sizeof Buf - Terminator;
  for (;;) {
    SQLLEN Ind = 0;
    const SQLRETURN R = SQLGetData(Stmt, Col, CType, Buf, sizeof Buf, &Ind);
    if (R == SQL_NO_DATA) break;
    Conn->Check(R, SQL_HANDLE_STMT, Stmt, "SQLGetData");
    if (Ind == SQL_NULL_DATA) return false;
    // Ind is the length that was left before this call, not the bytes delivered, so it is capped
    // at Room. A binary value of 20000 bytes reports 20000, 11808 and 3616, and appends 8192, 8192
    // and 3616. SQL_NO_TOTAL is negative and must be tested before the cast.
    const std::size_t Got =
        Ind == SQL_NO_TOTAL || static_cast<std::size_t>(Ind) > Room ? Room : static_cast<std::size_t>(Ind);
    Out.append(Buf, Got);
    // SQL_SUCCESS marks the last chunk. A truncated one returns SQL_SUCCESS_WITH_INFO, and the
    // next SQLGetData continues where it stopped.
    if (R == SQL_SUCCESS) break;
  }
  return true;
}

// Bytes holds raw UTF-16 units as GetWholeData collects them for SQL_C_WCHAR; an odd last byte is
// dropped.
UnicodeString WideOf(const std::string& Bytes) {
  return UnicodeString(reinterpret_cast<const char16_t*>(Bytes.data()), Bytes.size() / sizeof(char16_t));
}

UnicodeString ColumnText(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLUSMALLINT Field) {
  SQLWCHAR Buf[512] = {0};
  SQLSMALLINT Len = 0;
  // The buffer size is passed in bytes, as this call expects. A failure gives empty text instead
  // of an exception, and text beyond 511 characters is cut.
  if (!Succeeded(SQLColAttributeW(Stmt, Col, Field, Buf, sizeof Buf, &Len, nullptr))) return UnicodeString();
  return UnicodeString(reinterpret_cast<const char16_t*>(Buf));
}

// A failed call also gives 0, which callers can't tell from an attribute that is really 0.
SQLLEN ColumnNumber(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLUSMALLINT Field) {
  SQLLEN N = 0;
  if (!Succeeded(SQLColAttributeW(Stmt, Col, Field, nullptr, 0, nullptr, &N))) return 0;
  return N;
}

// Takes a single level, not a mask: combined bits and adXactChaos give 0.
SQLUINTEGER OdbcIsolationOf(int AdoLevel) {
  switch (AdoLevel) {
    case adXactReadUncommitted:
      return SQL_TXN_READ_UNCOMMITTED;
    case adXactReadCommitted:
      return SQL_TXN_READ_COMMITTED;
    case adXactRepeatableRead:
      return SQL_TXN_REPEATABLE_READ;
    case adXactSerializable:
      return SQL_TXN_SERIALIZABLE;
    default:
      return 0;
  }
}

// Translates a whole mask bit by bit: read committed with serializable, 2 | 8 in ODBC, becomes
// 0x101000.
std::uint32_t AdoIsolationBits(SQLUINTEGER OdbcBits) {
  std::uint32_t R = 0;
  if (OdbcBits & SQL_TXN_READ_UNCOMMITTED) R |= adXactReadUncommitted;
  if (OdbcBits & SQL_TXN_READ_COMMITTED) R |= adXactReadCommitted;
  if (OdbcBits & SQL_TXN_REPEATABLE_READ) R |= adXactRepeatableRead;
  if (OdbcBits & SQL_TXN_SERIALIZABLE) R |= adXactSerializable;
  return R;
}

std::string OdbcDiagnostics(short HandleType, void* Handle, int* NativeError) {
  std::string Message;
  // Diagnostic records count from 1, and the loop ends at the first number the driver has no
  // record for. A handle without records gives an empty string.
  for (SQLSMALLINT Rec = 1;; ++Rec) {
    SQLWCHAR State[6] = {0};
    SQLWCHAR Text[1024] = {0};
    SQLINTEGER Native = 0;
    SQLSMALLINT Len = 0;
    // Unlike SQLColAttributeW, this call takes the text buffer's size in characters, hence 1024
    // and not sizeof.
    const SQLRETURN R = SQLGetDiagRecW(HandleType, Handle, Rec, State, &Native, Text, 1024, &Len);
    if (!Succeeded(R)) break;
    // Only the first record supplies the native code. Without any record NativeError stays
    // untouched, so the caller should initialise it.
    if (Rec == 1 && NativeError != nullptr) *NativeError = static_cast<int>(Native);
    if (!Message.empty()) Message += "; ";
    Message +=
        Utf8(reinterpret_cast<const char16_t*>(State)) + " " + Utf8(reinterpret_cast<const char16_t*>(Text));
  }
  return Message;
}

}  // namespace tmx::ado
