#include "drivers/ado/ZAdoObjects.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/classes/DateUtils.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZEncoding.h"

namespace tmx::ado {

// The ODBC handles behind a connection or a statement. A statement keeps its
// connection's handles alive and is freed only while the connection is
// still connected (disconnecting frees its statements).
struct OdbcHandles {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  SQLHSTMT Stmt = SQL_NULL_HSTMT;
  std::shared_ptr<OdbcHandles> Parent;
  std::shared_ptr<bool> Connected = std::make_shared<bool>(false);

  ~OdbcHandles() {
    if (Stmt != SQL_NULL_HSTMT && Parent && *Parent->Connected) SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
    if (Dbc != SQL_NULL_HDBC) {
      if (*Connected) SQLDisconnect(Dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    }
    if (Env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
};

namespace {

std::string Utf8(const UnicodeString& S) {
  return ZUnicodeToRaw(S, zCP_UTF8);
}

const SQLWCHAR* W(const UnicodeString& S) {
  return reinterpret_cast<const SQLWCHAR*>(S.c_str());
}

bool Succeeded(SQLRETURN R) {
  return R == SQL_SUCCESS || R == SQL_SUCCESS_WITH_INFO;
}

[[noreturn]] void Raise(const std::string& Message) {
  throw EOleException(Message);
}

// ---------------------------------------------------------------------------
// Decimal arithmetic on the 96-bit magnitude
// ---------------------------------------------------------------------------

using U128 = unsigned __int128;
constexpr U128 Max96 = (static_cast<U128>(1) << 96) - 1;

U128 Magnitude(const TDecimal& D) {
  return (static_cast<U128>(D.Hi32) << 64) | D.Lo64;
}

U128 Pow10(int N) {
  U128 R = 1;
  while (N-- > 0) R *= 10;
  return R;
}

// ---------------------------------------------------------------------------
// Text to dates and back: ISO forms as the data sources write them
// ---------------------------------------------------------------------------

// Reads a date, a time of day ("HH:MM[:SS[.fff]]") or a date with a time
// into Value as the library's date readers do; false for text that is no
// date or time (empty text included).
bool ParseDateTimeText(const std::string& S, double& Value) {
  if (S.empty()) return false;
  static const TZFormatSettings AnyLayout{};
  bool Failed = false;
  const bool TimeOnly = S.size() >= 5 && S[2] == ':';
  Value = TimeOnly ? RawSQLTimeToDateTime(S.data(), S.size(), AnyLayout, Failed)
                   : RawSQLTimeStampToDateTime(S.data(), S.size(), AnyLayout, Failed);
  return !Failed;
}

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
// ODBC types to ADO types
// ---------------------------------------------------------------------------

}  // namespace

DataTypeEnum AdoTypeOfSqlType(short SqlType, bool Unsigned) {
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
      return adVarWChar;
  }
}

namespace {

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
  Out.clear();
  char Buf[8192];
  const std::size_t Terminator = CType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : CType == SQL_C_CHAR ? 1 : 0;
  const std::size_t Room = sizeof Buf - Terminator;
  for (;;) {
    SQLLEN Ind = 0;
    const SQLRETURN R = SQLGetData(Stmt, Col, CType, Buf, sizeof Buf, &Ind);
    if (R == SQL_NO_DATA) break;
    Conn->Check(R, SQL_HANDLE_STMT, Stmt, "SQLGetData");
    if (Ind == SQL_NULL_DATA) return false;
    const std::size_t Got =
        Ind == SQL_NO_TOTAL || static_cast<std::size_t>(Ind) > Room ? Room : static_cast<std::size_t>(Ind);
    Out.append(Buf, Got);
    if (R == SQL_SUCCESS) break;
  }
  return true;
}

UnicodeString WideOf(const std::string& Bytes) {
  return UnicodeString(reinterpret_cast<const char16_t*>(Bytes.data()), Bytes.size() / sizeof(char16_t));
}

template <class T>
bool GetFixed(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLSMALLINT CType, T& Value, Connection* Conn) {
  SQLLEN Ind = 0;
  Conn->Check(SQLGetData(Stmt, Col, CType, &Value, sizeof(T), &Ind), SQL_HANDLE_STMT, Stmt, "SQLGetData");
  return Ind != SQL_NULL_DATA;
}

UnicodeString ColumnText(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLUSMALLINT Field) {
  SQLWCHAR Buf[512] = {0};
  SQLSMALLINT Len = 0;
  if (!Succeeded(SQLColAttributeW(Stmt, Col, Field, Buf, sizeof Buf, &Len, nullptr))) return UnicodeString();
  return UnicodeString(reinterpret_cast<const char16_t*>(Buf));
}

SQLLEN ColumnNumber(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLUSMALLINT Field) {
  SQLLEN N = 0;
  if (!Succeeded(SQLColAttributeW(Stmt, Col, Field, nullptr, 0, nullptr, &N))) return 0;
  return N;
}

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

std::uint32_t AdoIsolationBits(SQLUINTEGER OdbcBits) {
  std::uint32_t R = 0;
  if (OdbcBits & SQL_TXN_READ_UNCOMMITTED) R |= adXactReadUncommitted;
  if (OdbcBits & SQL_TXN_READ_COMMITTED) R |= adXactReadCommitted;
  if (OdbcBits & SQL_TXN_REPEATABLE_READ) R |= adXactRepeatableRead;
  if (OdbcBits & SQL_TXN_SERIALIZABLE) R |= adXactSerializable;
  return R;
}

// The ODBC information answers in the data-source properties' values.
int IdentifierCaseOf(SQLUSMALLINT OdbcCase) {
  switch (OdbcCase) {
    case SQL_IC_UPPER:
      return 1;
    case SQL_IC_LOWER:
      return 2;
    case SQL_IC_SENSITIVE:
      return 4;
    case SQL_IC_MIXED:
      return 8;
    default:
      return 0;
  }
}

int UsageOf(SQLUINTEGER OdbcUsage) {
  return ((OdbcUsage & SQL_CU_DML_STATEMENTS) ? 1 : 0) | ((OdbcUsage & SQL_CU_TABLE_DEFINITION) ? 2 : 0) |
         ((OdbcUsage & SQL_CU_INDEX_DEFINITION) ? 4 : 0) |
         ((OdbcUsage & SQL_CU_PRIVILEGE_DEFINITION) ? 8 : 0);
}

int SqlSupportOf(SQLUSMALLINT OdbcGrammar, SQLUINTEGER Sql92, bool Integrity) {
  int Result = OdbcGrammar == SQL_OSC_MINIMUM ? 1 : OdbcGrammar == SQL_OSC_CORE ? 3 : 7;
  if (Integrity) Result |= 8;
  if (Sql92 &
      (SQL_SC_SQL92_ENTRY | SQL_SC_FIPS127_2_TRANSITIONAL | SQL_SC_SQL92_INTERMEDIATE | SQL_SC_SQL92_FULL))
    Result |= 0x10;
  if (Sql92 & (SQL_SC_FIPS127_2_TRANSITIONAL | SQL_SC_SQL92_INTERMEDIATE | SQL_SC_SQL92_FULL)) Result |= 0x20;
  if (Sql92 & (SQL_SC_SQL92_INTERMEDIATE | SQL_SC_SQL92_FULL)) Result |= 0x40;
  if (Sql92 & SQL_SC_SQL92_FULL) Result |= 0x80;
  return Result;
}

int TransactionDdlOf(SQLUSMALLINT OdbcCapable) {
  switch (OdbcCapable) {
    case SQL_TC_DML:
      return 1;
    case SQL_TC_DDL_COMMIT:
      return 2;
    case SQL_TC_DDL_IGNORE:
      return 4;
    case SQL_TC_ALL:
      return 8;
    default:
      return 0;
  }
}

int NullCollationOf(SQLUSMALLINT OdbcCollation) {
  switch (OdbcCollation) {
    case SQL_NC_END:
      return 1;
    case SQL_NC_HIGH:
      return 2;
    case SQL_NC_LOW:
      return 4;
    case SQL_NC_START:
      return 8;
    default:
      return 0;
  }
}

int SubqueriesOf(SQLUINTEGER OdbcSubqueries) {
  return ((OdbcSubqueries & SQL_SQ_CORRELATED_SUBQUERIES) ? 1 : 0) |
         ((OdbcSubqueries & SQL_SQ_COMPARISON) ? 2 : 0) | ((OdbcSubqueries & SQL_SQ_EXISTS) ? 4 : 0) |
         ((OdbcSubqueries & SQL_SQ_IN) ? 8 : 0) | ((OdbcSubqueries & SQL_SQ_QUANTIFIED) ? 0x10 : 0);
}

int GroupByOf(SQLUSMALLINT OdbcGroupBy) {
  switch (OdbcGroupBy) {
    case SQL_GB_GROUP_BY_EQUALS_SELECT:
      return 1;
    case SQL_GB_GROUP_BY_CONTAINS_SELECT:
      return 2;
    case SQL_GB_NO_RELATION:
      return 4;
    case SQL_GB_COLLATE:
      return 8;
    default:
      return 0;
  }
}

// Prepared statements survive only where the cursors are preserved.
int PrepareBehaviorOf(SQLUSMALLINT OdbcBehavior) {
  return OdbcBehavior == SQL_CB_PRESERVE ? 2 : 1;
}

bool StartsWithNoCase(const UnicodeString& S, const char* Prefix) {
  for (std::size_t i = 0; Prefix[i] != 0; ++i) {
    if (i >= S.size()) return false;
    char16_t C = S[i];
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
    if (C != static_cast<unsigned char>(Prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::string OdbcDiagnostics(short HandleType, void* Handle, int* NativeError) {
  std::string Message;
  for (SQLSMALLINT Rec = 1;; ++Rec) {
    SQLWCHAR State[6] = {0};
    SQLWCHAR Text[1024] = {0};
    SQLINTEGER Native = 0;
    SQLSMALLINT Len = 0;
    const SQLRETURN R = SQLGetDiagRecW(HandleType, Handle, Rec, State, &Native, Text, 1024, &Len);
    if (!Succeeded(R)) break;
    if (Rec == 1 && NativeError != nullptr) *NativeError = static_cast<int>(Native);
    if (!Message.empty()) Message += "; ";
    Message +=
        Utf8(reinterpret_cast<const char16_t*>(State)) + " " + Utf8(reinterpret_cast<const char16_t*>(Text));
  }
  return Message;
}

// ---------------------------------------------------------------------------
// TDecimal
// ---------------------------------------------------------------------------

namespace {

// The largest exponent read: beyond it every non-zero value is out of a
// decimal's range (or rounds to zero), and the arithmetic stays small.
constexpr long DecimalExponentBound = 100000;

// An exponent after "e": an optional sign, then digits only ("1e+-5" is no
// number). Its value is held at the bound above.
bool ReadDecimalExponent(const std::string& Text, std::size_t& At, long& Exponent) {
  std::size_t From = At + 1;
  bool Negative = false;
  if (From < Text.size() && (Text[From] == '+' || Text[From] == '-')) Negative = Text[From++] == '-';
  std::size_t End = From;
  long Value = 0;
  for (; End < Text.size() && Text[End] >= '0' && Text[End] <= '9'; ++End)
    Value = std::min(Value * 10 + (Text[End] - '0'), DecimalExponentBound);
  if (End == From) return false;
  Exponent = Negative ? -Value : Value;
  At = End;
  return true;
}

}  // namespace

// Every text whose value a decimal holds is read: leading zeros and the
// zeros closing the fraction take no room they lack ("10." and 28 zeros is
// 10, "0e41" is 0); digits beyond the 28th after the point are dropped.
TDecimal TDecimal::FromText(const std::string& Text) {
  TDecimal D;
  std::size_t At = 0;
  while (At < Text.size() && Text[At] == ' ') ++At;
  if (At < Text.size() && (Text[At] == '-' || Text[At] == '+')) D.Negative = Text[At++] == '-';
  // The digits without the point, and how many of them follow it.
  std::string Digits;
  bool Point = false;
  long Scale = 0;
  for (; At < Text.size(); ++At) {
    const char C = Text[At];
    if (C == '.' && !Point) {
      Point = true;
      continue;
    }
    if (C < '0' || C > '9') break;
    Digits += C;
    if (Point) ++Scale;
  }
  // An exponent moves the point ("1e+05", "2.5E-3").
  if (!Digits.empty() && At < Text.size() && (Text[At] == 'e' || Text[At] == 'E')) {
    long Exponent = 0;
    if (!ReadDecimalExponent(Text, At, Exponent)) Raise("Not a decimal number: " + Text);
    Scale -= Exponent;
  }
  while (At < Text.size() && Text[At] == ' ') ++At;
  if (Digits.empty() || At != Text.size()) Raise("Not a decimal number: " + Text);
  const std::size_t Lead = std::min(Digits.find_first_not_of('0'), Digits.size());
  Digits.erase(0, Lead);
  // Closing zeros of the fraction go only where they would not fit: the
  // scale the text was written with stays ("12.50").
  while (Scale > 0 && !Digits.empty() && Digits.back() == '0' && (Scale > 28 || Digits.size() > 29)) {
    Digits.pop_back();
    --Scale;
  }
  if (Digits.empty()) return TDecimal{};  // zero, whatever its exponent
  if (Scale < 0) {
    if (Digits.size() + static_cast<std::size_t>(-Scale) > 29) Raise("Decimal value out of range: " + Text);
    Digits.append(static_cast<std::size_t>(-Scale), '0');
    Scale = 0;
  }
  // Digits beyond the 28th after the point are dropped.
  if (Scale > 28) {
    const auto Drop =
        static_cast<std::size_t>(std::min<long>(Scale - 28, static_cast<long>(Digits.size())));
    Digits.resize(Digits.size() - Drop);
    Scale = 28;
    if (Digits.find_first_not_of('0') == std::string::npos) return TDecimal{};
  }
  // Every digit left must fit: a value the decimal would round stays out.
  U128 M = 0;
  for (const char C : Digits) {
    M = M * 10 + static_cast<unsigned>(C - '0');
    if (M > Max96) Raise("Decimal value out of range: " + Text);
  }
  D.Scale = static_cast<std::uint8_t>(Scale);
  D.Hi32 = static_cast<std::uint32_t>(M >> 64);
  D.Lo64 = static_cast<std::uint64_t>(M);
  if (M == 0) D.Negative = false;
  return D;
}

std::string TDecimal::ToText() const {
  U128 M = Magnitude(*this);
  std::string Digits;
  do {
    Digits.insert(Digits.begin(), static_cast<char>('0' + static_cast<int>(M % 10)));
    M /= 10;
  } while (M != 0);
  if (Scale > 0) {
    if (Digits.size() <= Scale) Digits.insert(0, Scale - Digits.size() + 1, '0');
    Digits.insert(Digits.size() - Scale, 1, '.');
  }
  return Negative ? "-" + Digits : Digits;
}

long double TDecimal::ToLongDouble() const {
  long double V = static_cast<long double>(Magnitude(*this));
  if (Scale > 0) V /= static_cast<long double>(Pow10(Scale));
  return Negative ? -V : V;
}

std::int64_t TDecimal::ToInt64() const {
  const U128 Whole = Magnitude(*this) / Pow10(Scale);
  const U128 Limit = static_cast<U128>(std::numeric_limits<std::int64_t>::max()) + (Negative ? 1 : 0);
  if (Whole > Limit) Raise("Decimal value " + ToText() + " does not fit a 64-bit integer");
  return Negative ? static_cast<std::int64_t>(-static_cast<std::int64_t>(Whole - 1) - 1)
                  : static_cast<std::int64_t>(Whole);
}

std::uint64_t TDecimal::ToUInt64() const {
  const U128 Whole = Magnitude(*this) / Pow10(Scale);
  if ((Negative && Whole != 0) || Whole > std::numeric_limits<std::uint64_t>::max())
    Raise("Decimal value " + ToText() + " does not fit an unsigned 64-bit integer");
  return static_cast<std::uint64_t>(Whole);
}

// ---------------------------------------------------------------------------
// OleVariant
// ---------------------------------------------------------------------------

OleVariant OleVariant::Null() {
  OleVariant V;
  V.FType = VT_NULL;
  return V;
}

OleVariant OleVariant::FromBool(bool B) {
  OleVariant V;
  V.FType = VT_BOOL;
  V.FInt = B ? -1 : 0;
  return V;
}

OleVariant OleVariant::FromInt(std::int32_t I) {
  return FromIntegerKind(VT_I4, I);
}

OleVariant OleVariant::FromInt64(std::int64_t I) {
  return FromIntegerKind(VT_I8, I);
}

OleVariant OleVariant::FromUInt64(std::uint64_t I) {
  return FromIntegerKind(VT_UI8, static_cast<std::int64_t>(I));
}

OleVariant OleVariant::FromIntegerKind(VARTYPE Kind, std::int64_t I) {
  OleVariant V;
  V.FType = Kind;
  V.FInt = I;
  return V;
}

OleVariant OleVariant::FromDouble(double D) {
  OleVariant V;
  V.FType = VT_R8;
  V.FDouble = D;
  return V;
}

OleVariant OleVariant::FromCurrency(std::int64_t Scaled) {
  OleVariant V;
  V.FType = VT_CY;
  V.FInt = Scaled;
  return V;
}

OleVariant OleVariant::FromDate(double D) {
  OleVariant V;
  V.FType = VT_DATE;
  V.FDouble = D;
  return V;
}

OleVariant OleVariant::FromDecimal(const TDecimal& D) {
  OleVariant V;
  V.FType = VT_DECIMAL;
  V.FDecimal = D;
  return V;
}

OleVariant OleVariant::FromString(const UnicodeString& S) {
  OleVariant V;
  V.FType = VT_BSTR;
  V.FString = S;
  return V;
}

OleVariant OleVariant::FromBytes(std::vector<std::uint8_t> B) {
  OleVariant V;
  V.FType = static_cast<VARTYPE>(VT_ARRAY | VT_UI1);
  V.FBytes = std::move(B);
  return V;
}

namespace {

bool IsSignedKind(VARTYPE T) {
  return T == VT_I1 || T == VT_I2 || T == VT_I4 || T == VT_I8 || T == VT_INT || T == VT_ERROR;
}

bool IsUnsignedKind(VARTYPE T) {
  return T == VT_UI1 || T == VT_UI2 || T == VT_UI4 || T == VT_UI8 || T == VT_UINT;
}

}  // namespace

bool OleVariant::AsBool() const {
  switch (FType) {
    case VT_BOOL:
      return FInt != 0;
    case VT_BSTR: {
      const std::string S = Utf8(FString);
      if (S == "1" || S == "-1" || S == "true" || S == "TRUE" || S == "True" || S == "t" || S == "Y")
        return true;
      if (S == "0" || S == "false" || S == "FALSE" || S == "False" || S == "f" || S == "N" || S.empty())
        return false;
      Raise("Cannot convert '" + S + "' to Boolean");
    }
    case VT_R4:
    case VT_R8:
      return FDouble != 0;
    case VT_DECIMAL:
      return FDecimal.Hi32 != 0 || FDecimal.Lo64 != 0;
    default:
      return AsInt64() != 0;
  }
}

std::int64_t OleVariant::AsInt64() const {
  if (IsSignedKind(FType) || FType == VT_BOOL) return FInt;
  if (IsUnsignedKind(FType)) {
    if (FType == VT_UI8 && FInt < 0)
      Raise("Unsigned value " + std::to_string(RawUInt()) + " does not fit a 64-bit integer");
    return FInt;
  }
  switch (FType) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      if (!(FDouble >= -9223372036854775808.0 && FDouble < 9223372036854775808.0))
        Raise("Value out of range");
      return static_cast<std::int64_t>(FDouble);
    case VT_CY:
      return FInt / 10000;
    case VT_DECIMAL:
      return FDecimal.ToInt64();
    case VT_BSTR:
      return TDecimal::FromText(Utf8(FString)).ToInt64();
    default:
      Raise("Cannot convert the variant to an integer");
  }
}

std::uint64_t OleVariant::AsUInt64() const {
  if (IsUnsignedKind(FType)) return RawUInt();
  switch (FType) {
    case VT_DECIMAL:
      return FDecimal.ToUInt64();
    case VT_BSTR:
      return TDecimal::FromText(Utf8(FString)).ToUInt64();
    case VT_R4:
    case VT_R8:
      if (!(FDouble > -1.0 && FDouble < 18446744073709551616.0)) Raise("Value out of range");
      return static_cast<std::uint64_t>(FDouble);
    default: {
      const std::int64_t I = AsInt64();
      if (I < 0) Raise("Negative value " + std::to_string(I) + " does not fit an unsigned integer");
      return static_cast<std::uint64_t>(I);
    }
  }
}

double OleVariant::AsDouble() const {
  if (IsSignedKind(FType) || FType == VT_BOOL) return static_cast<double>(FInt);
  if (IsUnsignedKind(FType)) return static_cast<double>(RawUInt());
  switch (FType) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      return FDouble;
    case VT_CY:
      return static_cast<double>(FInt) / 10000.0;
    case VT_DECIMAL:
      return static_cast<double>(FDecimal.ToLongDouble());
    case VT_BSTR: {
      const std::string S = Utf8(FString);
      double D = 0;
      if (!TextToDouble(S, D)) Raise("Cannot convert '" + S + "' to a number");
      return D;
    }
    default:
      Raise("Cannot convert the variant to a number");
  }
}

std::int64_t OleVariant::AsCurrency() const {
  if (FType == VT_CY) return FInt;
  const TDecimal D = AsDecimal();
  const U128 M = Magnitude(D);
  U128 Scaled = D.Scale <= 4 ? M * Pow10(4 - D.Scale) : M / Pow10(D.Scale - 4);
  if (Scaled > static_cast<U128>(std::numeric_limits<std::int64_t>::max()))
    Raise("Currency value out of range");
  const auto S = static_cast<std::int64_t>(Scaled);
  return D.Negative ? -S : S;
}

double OleVariant::AsDate() const {
  switch (FType) {
    case VT_DATE:
    case VT_R4:
    case VT_R8:
      return FDouble;
    case VT_BSTR: {
      double V;
      const std::string S = Utf8(FString);
      if (!ParseDateTimeText(S, V)) Raise("'" + S + "' is not a valid date and time");
      return V;
    }
    default:
      return AsDouble();
  }
}

TDecimal OleVariant::AsDecimal() const {
  if (FType == VT_DECIMAL) return FDecimal;
  if (FType == VT_BSTR) return TDecimal::FromText(Utf8(FString));
  if (IsUnsignedKind(FType)) return TDecimal::FromText(std::to_string(RawUInt()));
  if (IsSignedKind(FType) || FType == VT_BOOL) return TDecimal::FromText(std::to_string(FInt));
  if (FType == VT_CY) {
    TDecimal D = TDecimal::FromText(std::to_string(FInt));
    D.Scale = 4;
    return D;
  }
  // The double's shortest text, which reads back as the same double.
  const double V = AsDouble();
  if (!std::isfinite(V)) Raise("Cannot convert a value that is not a finite number to a decimal");
  char Buf[40];
  const auto Written = std::to_chars(Buf, Buf + sizeof Buf, V);
  return TDecimal::FromText(std::string(Buf, Written.ptr));
}

UnicodeString OleVariant::AsString() const {
  if (FType == VT_BSTR) return FString;
  std::string S;
  if (IsSignedKind(FType))
    S = std::to_string(FInt);
  else if (IsUnsignedKind(FType))
    S = std::to_string(RawUInt());
  else if (FType == VT_BOOL)
    S = FInt != 0 ? "True" : "False";
  else if (FType == VT_DECIMAL)
    S = FDecimal.ToText();
  else if (FType == VT_CY)
    S = AsDecimal().ToText();
  else if (FType == VT_R4 || FType == VT_R8) {
    S = LongDoubleToText(FDouble, 17);
  } else if (FType == VT_DATE)
    S = DateTimeText(FDouble, 2);
  else if (IsByteArray())
    S.assign(FBytes.begin(), FBytes.end());
  return PRawToUnicode(S.data(), S.size(), zCP_UTF8);
}

const std::vector<std::uint8_t>& OleVariant::AsBytes() const {
  if (!IsByteArray()) Raise("The variant is not an array of bytes");
  return FBytes;
}

// ---------------------------------------------------------------------------
// Properties, fields
// ---------------------------------------------------------------------------

const Property* Properties::Find(const UnicodeString& Name) const {
  for (const Property& P : FItems)
    if (P.Name == Name) return &P;
  return nullptr;
}

const FieldInfo& Field::Info() const {
  return FOwner->Column(FIndex);
}
const UnicodeString& Field::Name() const {
  return Info().Name;
}
DataTypeEnum Field::Type() const {
  return Info().Type;
}
int Field::DefinedSize() const {
  return Info().DefinedSize;
}
int Field::Precision() const {
  return Info().Precision;
}
int Field::NumericScale() const {
  return Info().NumericScale;
}
const Properties& Field::GetProperties() const {
  return Info().Props;
}
const OleVariant& Field::Value() const {
  return FOwner->CurrentValue(FIndex);
}

int Field::ActualSize() const {
  const OleVariant& V = Value();
  if (V.IsNullOrEmpty()) return 0;
  if (V.IsByteArray()) return static_cast<int>(V.AsBytes().size());
  if (V.vt() == VT_BSTR) return static_cast<int>(V.RawString().size());
  return Info().DefinedSize;
}

int Fields::Count() const {
  return FOwner->ColumnCount();
}

Field Fields::Item(int Index) const {
  if (Index < 0 || Index >= Count())
    Raise("Item cannot be found in the collection: " + std::to_string(Index));
  return Field(FOwner, Index);
}

// ---------------------------------------------------------------------------
// Recordset
// ---------------------------------------------------------------------------

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::Open(Command& Source, int, int, int) {
  Close();
  if (FConnection == nullptr) FConnection = Source.ActiveConnection();
  int Affected = -1;
  std::unique_ptr<Recordset> First = Source.Execute(Affected, adOptionUnspecified);
  FNext = std::move(First->FNext);
  FAffected = First->FAffected;
  FColumns = std::move(First->FColumns);
  FRows = std::move(First->FRows);
  FOpen = First->FOpen;
  if (FMaxRecords > 0 && static_cast<int>(FRows.size()) > FMaxRecords)
    FRows.resize(static_cast<std::size_t>(FMaxRecords));
  FPosition = 0;
}

void Recordset::Close() {
  FOpen = false;
  FNext.reset();
  FColumns.clear();
  FRows.clear();
  FPosition = -1;
}

void Recordset::MoveFirst() {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  FPosition = 0;
}

void Recordset::MoveNext() {
  if (Eof()) Raise("Either BOF or EOF is True, or the current record has been deleted");
  ++FPosition;
}

void Recordset::Move(int NumRecords, int Start) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  const int Count = static_cast<int>(FRows.size());
  const int From = Start == adBookmarkFirst ? 0 : Start == adBookmarkLast ? Count - 1 : FPosition;
  // Moving past either end leaves the cursor at BOF or EOF, as ADO does.
  FPosition = std::clamp(From + NumRecords, -1, Count);
}

namespace {

// -1, 0 or 1 as A sorts before, with or after B: NULL first, numbers by
// value, text by its characters, bytes by their values.
int CompareValues(const OleVariant& A, const OleVariant& B) {
  const bool NullA = A.IsNullOrEmpty(), NullB = B.IsNullOrEmpty();
  if (NullA || NullB) return NullA == NullB ? 0 : NullA ? -1 : 1;
  if (A.vt() == VT_BSTR && B.vt() == VT_BSTR) {
    const int C = A.RawString().compare(B.RawString());
    return C < 0 ? -1 : C > 0 ? 1 : 0;
  }
  if (A.IsByteArray() && B.IsByteArray())
    return A.AsBytes() < B.AsBytes() ? -1 : A.AsBytes() == B.AsBytes() ? 0 : 1;
  if (A.vt() == VT_DECIMAL && B.vt() == VT_DECIMAL) {
    const long double X = A.RawDecimal().ToLongDouble(), Y = B.RawDecimal().ToLongDouble();
    return X < Y ? -1 : X > Y ? 1 : 0;
  }
  const double X = A.AsDouble(), Y = B.AsDouble();
  return X < Y ? -1 : X > Y ? 1 : 0;
}

}  // namespace

void Recordset::Sort(const UnicodeString& Criteria) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  struct TKey {
    int Column;
    bool Descending;
  };
  std::vector<TKey> Keys;
  std::size_t At = 0;
  while (At <= Criteria.size()) {
    std::size_t End = Criteria.find(u',', At);
    if (End == UnicodeString::npos) End = Criteria.size();
    UnicodeString Part = Criteria.substr(At, End - At);
    At = End + 1;
    auto Trim = [](UnicodeString& T) {
      while (!T.empty() && T.front() == u' ') T.erase(0, 1);
      while (!T.empty() && T.back() == u' ') T.pop_back();
    };
    Trim(Part);
    if (Part.empty()) continue;
    bool Descending = false;
    const std::size_t Space = Part.rfind(u' ');
    if (Space != UnicodeString::npos) {
      UnicodeString Word = Part.substr(Space + 1);
      for (char16_t& C : Word) C = static_cast<char16_t>(C >= u'a' && C <= u'z' ? C - 32 : C);
      if (Word == u"DESC" || Word == u"ASC") {
        Descending = Word == u"DESC";
        Part.erase(Space);
        Trim(Part);
      }
    }
    int Column = -1;
    for (int i = 0; i < ColumnCount() && Column < 0; ++i)
      if (FColumns[static_cast<std::size_t>(i)].Name == Part) Column = i;
    if (Column < 0) Raise("Item cannot be found in the collection: " + Utf8(Part));
    Keys.push_back({Column, Descending});
  }
  std::stable_sort(FRows.begin(), FRows.end(), [&Keys](const auto& L, const auto& R) {
    for (const TKey& K : Keys) {
      const int C =
          CompareValues(L[static_cast<std::size_t>(K.Column)], R[static_cast<std::size_t>(K.Column)]);
      if (C != 0) return K.Descending ? C > 0 : C < 0;
    }
    return false;
  });
  FPosition = 0;
}

int Recordset::AbsolutePosition() const {
  if (Bof() || Eof()) return -1;
  return FPosition + 1;
}

const OleVariant& Recordset::CurrentValue(int Index) const {
  if (Bof() || Eof()) Raise("Either BOF or EOF is True, or the current record has been deleted");
  const auto& Row = FRows[static_cast<std::size_t>(FPosition)];
  if (Index < 0 || Index >= static_cast<int>(Row.size())) Raise("Item cannot be found in the collection");
  return Row[static_cast<std::size_t>(Index)];
}

void Recordset::LoadResults(SQLHSTMT Stmt, int& RecordsAffected) {
  LoadCurrent(Stmt);
  RecordsAffected = FAffected;
  // The further results are read at once: the statement is then free, and
  // a failure of a later statement of the text raises here.
  Recordset* Tail = this;
  for (;;) {
    const SQLRETURN R = SQLMoreResults(Stmt);
    if (R == SQL_NO_DATA) break;
    FConnection->Check(R, SQL_HANDLE_STMT, Stmt, "SQLMoreResults");
    auto Next = std::make_unique<Recordset>();
    Next->FConnection = FConnection;
    Next->FMaxRecords = FMaxRecords;
    Next->LoadCurrent(Stmt);
    Tail->FNext = std::move(Next);
    Tail = Tail->FNext.get();
  }
}

void Recordset::LoadCurrent(SQLHSTMT Stmt) {
  SQLSMALLINT Cols = 0;
  FConnection->Check(SQLNumResultCols(Stmt, &Cols), SQL_HANDLE_STMT, Stmt, "SQLNumResultCols");
  FOpen = Cols > 0;
  FPosition = 0;
  FAffected = -1;
  if (!FOpen) {
    SQLLEN Count = -1;
    if (Succeeded(SQLRowCount(Stmt, &Count))) FAffected = static_cast<int>(Count);
    return;
  }
  DescribeColumns(Stmt);
  FetchRows(Stmt);
}

void Recordset::DescribeColumns(SQLHSTMT S) {
  SQLSMALLINT Cols = 0;
  SQLNumResultCols(S, &Cols);
  FColumns.assign(static_cast<std::size_t>(Cols), FieldInfo());
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(Cols); ++c) {
    FieldInfo& F = FColumns[c - 1];
    SQLWCHAR Name[512] = {0};
    SQLSMALLINT NameLen = 0, SqlType = 0, Digits = 0, Nullable = 0;
    SQLULEN Size = 0;
    FConnection->Check(SQLDescribeColW(S, c, Name, 512, &NameLen, &SqlType, &Size, &Digits, &Nullable),
                       SQL_HANDLE_STMT, S, "SQLDescribeCol");
    F.Name = reinterpret_cast<const char16_t*>(Name);
    F.Unsigned = ColumnNumber(S, c, SQL_DESC_UNSIGNED) == SQL_TRUE;
    F.Type = AdoTypeOfSqlType(SqlType, F.Unsigned);
    F.DefinedSize = static_cast<int>(std::min<SQLULEN>(Size, std::numeric_limits<int>::max()));
    F.Precision = F.Type == adNumeric ? static_cast<int>(Size)
                                      : static_cast<int>(ColumnNumber(S, c, SQL_DESC_PRECISION));
    F.NumericScale = Digits;
    const SQLLEN Updatable = ColumnNumber(S, c, SQL_DESC_UPDATABLE);
    F.Flags = (Updatable == SQL_ATTR_WRITE               ? 0x4u
               : Updatable == SQL_ATTR_READWRITE_UNKNOWN ? 0x8u
                                                         : 0u) |
              (Nullable != SQL_NO_NULLS ? 0x20u : 0u) | (IsLongType(F.Type) ? 0x80u : 0u);
    F.Props.Add(u"BASECOLUMNNAME", OleVariant::FromString(ColumnText(S, c, SQL_DESC_BASE_COLUMN_NAME)));
    F.Props.Add(u"BASETABLENAME", OleVariant::FromString(ColumnText(S, c, SQL_DESC_BASE_TABLE_NAME)));
    F.Props.Add(u"BASESCHEMANAME", OleVariant::FromString(ColumnText(S, c, SQL_DESC_SCHEMA_NAME)));
    F.Props.Add(u"BASECATALOGNAME", OleVariant::FromString(ColumnText(S, c, SQL_DESC_CATALOG_NAME)));
    F.Props.Add(u"ISAUTOINCREMENT",
                OleVariant::FromBool(ColumnNumber(S, c, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE));
    F.Props.Add(u"ISCASESENSITIVE",
                OleVariant::FromBool(ColumnNumber(S, c, SQL_DESC_CASE_SENSITIVE) == SQL_TRUE));
  }
}

void Recordset::FetchRows(SQLHSTMT S) {
  // Some ODBC drivers write numbers as text with the process's decimal
  // separator (the desktop's: "99999999,99" under pt_BR); read in the "C"
  // locale they write the "." every reader here expects.
  const TCNumericLocaleScope CLocale;
  FRows.clear();
  for (;;) {
    if (FMaxRecords > 0 && static_cast<int>(FRows.size()) >= FMaxRecords) break;
    const SQLRETURN R = SQLFetch(S);
    if (R == SQL_NO_DATA) break;
    FConnection->Check(R, SQL_HANDLE_STMT, S, "SQLFetch");
    std::vector<OleVariant> Row(FColumns.size());
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      const FieldInfo& F = FColumns[i];
      const auto Col = static_cast<SQLUSMALLINT>(i + 1);
      OleVariant& V = Row[i];
      V = OleVariant::Null();
      if (IsIntegerType(F.Type)) {
        if (F.Type == adUnsignedBigInt) {
          SQLUBIGINT U = 0;
          if (GetFixed(S, Col, SQL_C_UBIGINT, U, FConnection)) V = OleVariant::FromUInt64(U);
        } else {
          SQLBIGINT I = 0;
          if (GetFixed(S, Col, SQL_C_SBIGINT, I, FConnection))
            V = OleVariant::FromIntegerKind(IntegerKindOf(F.Type), I);
        }
      } else if (F.Type == adSingle || F.Type == adDouble) {
        double D = 0;
        if (GetFixed(S, Col, SQL_C_DOUBLE, D, FConnection)) {
          V = OleVariant::FromDouble(D);
        }
      } else if (F.Type == adBoolean) {
        // As text: some sources keep other values than 0 and 1 in a
        // Boolean column, and the text says which.
        std::string Bytes;
        if (GetWholeData(S, Col, SQL_C_WCHAR, Bytes, FConnection)) {
          const OleVariant T = OleVariant::FromString(WideOf(Bytes));
          V = OleVariant::FromBool(T.AsBool());
        }
      } else if (IsBinaryType(F.Type)) {
        std::string Bytes;
        if (GetWholeData(S, Col, SQL_C_BINARY, Bytes, FConnection))
          V = OleVariant::FromBytes(std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()));
      } else {
        std::string Bytes;
        if (GetWholeData(S, Col, SQL_C_WCHAR, Bytes, FConnection)) {
          const UnicodeString Text = WideOf(Bytes);
          V = OleVariant::FromString(Text);
          if (F.Type == adNumeric) {
            // Held as DECIMAL when it fits 96 bits, else kept as its text.
            try {
              V = OleVariant::FromDecimal(TDecimal::FromText(Utf8(Text)));
            } catch (const EOleException&) {
            }
          } else if (F.Type == adDBDate || F.Type == adDBTime || F.Type == adDBTimeStamp) {
            // A text that is no date stays text: reading it as a date raises.
            double D;
            if (ParseDateTimeText(Utf8(Text), D)) V = OleVariant::FromDate(D);
          }
        }
      }
    }
    FRows.push_back(std::move(Row));
  }
}

std::unique_ptr<Recordset> Recordset::NextRecordset(int& RecordsAffected) {
  RecordsAffected = FNext ? FNext->FAffected : -1;
  return std::move(FNext);
}

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------

Parameter& Parameters::Item(int Index) {
  if (Index < 0 || Index >= Count())
    Raise("Item cannot be found in the collection: " + std::to_string(Index));
  return *FItems[static_cast<std::size_t>(Index)];
}

void Parameters::Delete(int Index) {
  Item(Index);
  FItems.erase(FItems.begin() + Index);
}

void Parameters::Refresh() {
  FItems.clear();
  if (FOwner->CommandType() == adCmdStoredProc)
    FOwner->DescribeProcedureParameters();
  else {
    auto H = FOwner->PrepareStatement();
    FOwner->DescribeTextParameters(*H);
    if (FOwner->Prepared()) FOwner->FStatement = H;
  }
}

// ---------------------------------------------------------------------------
// Command
// ---------------------------------------------------------------------------

Command::Command() : FParameters(this) {}
Command::~Command() = default;

void Command::SetCommandText(const UnicodeString& Text) {
  if (Text != FText) FStatement.reset();
  FText = Text;
}

void Command::SetPrepared(bool Value) {
  if (!Value) FStatement.reset();
  FPrepared = Value;
}

std::shared_ptr<Parameter> Command::CreateParameter(const UnicodeString& Name, DataTypeEnum Type,
                                                    ParameterDirectionEnum Direction, int Size,
                                                    const OleVariant& Value) {
  auto P = std::make_shared<Parameter>();
  P->Name = Name;
  P->Type = Type;
  P->Direction = Direction;
  P->Size = Size;
  P->Value = Value;
  return P;
}

UnicodeString Command::ProviderText() const {
  if (FCommandType != adCmdStoredProc) return FText;
  // A stored procedure runs through the call escape, one marker per
  // parameter; a return value takes the marker before the call.
  UnicodeString Call = u"{";
  int First = 0;
  if (FParameters.Count() > 0 &&
      const_cast<Parameters&>(FParameters).Item(0).Direction == adParamReturnValue) {
    Call += u"? = ";
    First = 1;
  }
  Call += u"call " + FText;
  if (FParameters.Count() > First) {
    Call += u"(";
    for (int i = First; i < FParameters.Count(); ++i) Call += i == First ? u"?" : u",?";
    Call += u")";
  }
  return Call + u"}";
}

std::shared_ptr<OdbcHandles> Command::PrepareStatement() {
  if (FConnection == nullptr || FConnection->State() != adStateOpen)
    Raise("Operation is not allowed when the object is closed");
  if (FStatement) {
    SQLFreeStmt(FStatement->Stmt, SQL_CLOSE);
    SQLFreeStmt(FStatement->Stmt, SQL_RESET_PARAMS);
    return FStatement;
  }
  auto H = std::make_shared<OdbcHandles>();
  H->Parent = FConnection->Handles();
  SQLHSTMT Stmt = SQL_NULL_HSTMT;
  FConnection->Check(SQLAllocHandle(SQL_HANDLE_STMT, FConnection->ConnectionHandle(), &Stmt), SQL_HANDLE_DBC,
                     FConnection->ConnectionHandle(), "SQLAllocHandle");
  H->Stmt = Stmt;
  return H;
}

namespace {

// The buffers bound to one execution's parameters; they live until the
// next execution.
struct BindBuffers {
  std::vector<std::string> Data;
  std::vector<SQLLEN> Ind;
};

SQLSMALLINT OdbcDirection(ParameterDirectionEnum D) {
  switch (D) {
    case adParamOutput:
      return SQL_PARAM_OUTPUT;
    case adParamInputOutput:
      return SQL_PARAM_INPUT_OUTPUT;
    case adParamReturnValue:
      return SQL_PARAM_OUTPUT;
    default:
      return SQL_PARAM_INPUT;
  }
}

}  // namespace

namespace {

// The text an input/output value is bound with.
std::string ParameterText(const OleVariant& V, DataTypeEnum T) {
  if (T == adBoolean) return V.AsBool() ? "1" : "0";
  if (T == adDBDate || T == adDBTime || T == adDBTimeStamp || T == adDate)
    return DateTimeText(V.AsDate(), T == adDBDate ? 0 : T == adDBTime ? 1 : 2);
  if (T == adSingle || T == adDouble) return LongDoubleToText(V.AsDouble(), 17);
  return Utf8(V.AsString());
}

// An output value from its text, in the kind of its type; a text that does
// not read as that kind stays text.
OleVariant ParameterValue(const std::string& Text, DataTypeEnum T) {
  const OleVariant AsText = OleVariant::FromString(PRawToUnicode(Text.data(), Text.size(), zCP_UTF8));
  try {
    if (T == adBoolean) return OleVariant::FromBool(AsText.AsBool());
    if (T == adUnsignedBigInt) return OleVariant::FromUInt64(AsText.AsUInt64());
    if (IsIntegerType(T)) return OleVariant::FromIntegerKind(IntegerKindOf(T), AsText.AsInt64());
    if (T == adSingle || T == adDouble) return OleVariant::FromDouble(AsText.AsDouble());
    if (T == adCurrency || T == adDecimal || T == adNumeric)
      return OleVariant::FromDecimal(TDecimal::FromText(Text));
    if (T == adDBDate || T == adDBTime || T == adDBTimeStamp || T == adDate)
      return OleVariant::FromDate(AsText.AsDate());
  } catch (const EOleException&) {
  }
  return AsText;
}

}  // namespace

void Command::BindParameters(OdbcHandles& H) {
  auto Buffers = std::make_shared<BindBuffers>();
  const int N = FParameters.Count();
  Buffers->Data.resize(static_cast<std::size_t>(N));
  Buffers->Ind.resize(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    Parameter& P = FParameters.Item(i);
    std::string& Data = Buffers->Data[static_cast<std::size_t>(i)];
    SQLLEN& Ind = Buffers->Ind[static_cast<std::size_t>(i)];
    const SQLSMALLINT Dir = OdbcDirection(P.Direction);
    const bool Output = Dir != SQL_PARAM_INPUT;
    SQLSMALLINT CType = SQL_C_WCHAR, SqlType = SQL_WVARCHAR, Digits = 0;
    SQLULEN ColumnSize = 0;
    const OleVariant& V = P.Value;
    const DataTypeEnum T = P.Type;
    auto Put = [&](const void* Src, std::size_t Len) { Data.assign(static_cast<const char*>(Src), Len); };
    if (T == adBoolean) {
      CType = SQL_C_BIT;
      SqlType = SQL_BIT;
      const unsigned char B = !V.IsNullOrEmpty() && V.AsBool() ? 1 : 0;
      Put(&B, 1);
    } else if (T == adUnsignedBigInt) {
      CType = SQL_C_UBIGINT;
      SqlType = SQL_BIGINT;
      const SQLUBIGINT U = V.IsNullOrEmpty() ? 0 : V.AsUInt64();
      Put(&U, sizeof U);
    } else if (IsIntegerType(T)) {
      CType = SQL_C_SBIGINT;
      SqlType = SQL_BIGINT;
      const SQLBIGINT I = V.IsNullOrEmpty() ? 0 : V.AsInt64();
      Put(&I, sizeof I);
    } else if (T == adSingle || T == adDouble) {
      CType = SQL_C_DOUBLE;
      SqlType = SQL_DOUBLE;
      const double D = V.IsNullOrEmpty() ? 0 : V.AsDouble();
      Put(&D, sizeof D);
    } else if (T == adCurrency || T == adDecimal || T == adNumeric) {
      CType = SQL_C_CHAR;
      SqlType = SQL_DECIMAL;
      const TDecimal D = V.IsNullOrEmpty() ? TDecimal() : V.AsDecimal();
      Data = D.ToText();
      ColumnSize = std::max<SQLULEN>(Data.size(), 38);
      Digits = static_cast<SQLSMALLINT>(D.Scale);
    } else if (T == adDBDate || T == adDBTime || T == adDBTimeStamp || T == adDate) {
      // Dates travel as ISO text, which every source reads whatever its
      // column type.
      CType = SQL_C_CHAR;
      SqlType = SQL_VARCHAR;
      Data = V.IsNullOrEmpty() ? std::string()
                               : DateTimeText(V.AsDate(), T == adDBDate   ? 0
                                                          : T == adDBTime ? 1
                                                                          : 2);
    } else if (IsBinaryType(T)) {
      CType = SQL_C_BINARY;
      SqlType = SQL_VARBINARY;
      if (!V.IsNullOrEmpty()) {
        const auto& B = V.AsBytes();
        Data.assign(B.begin(), B.end());
      }
      if (Data.size() > 8000) SqlType = SQL_LONGVARBINARY;
    } else {
      const UnicodeString S = V.IsNullOrEmpty() ? UnicodeString() : V.AsString();
      Put(S.data(), S.size() * sizeof(char16_t));
      if (S.size() > 4000) SqlType = SQL_WLONGVARCHAR;
    }
    if (Output && !IsBinaryType(T)) {
      // Output values travel as UTF-8 text, which every driver writes as
      // such (not every one fills a wide or a number buffer as asked).
      CType = SQL_C_CHAR;
      ColumnSize = 0;
      Data = V.IsNullOrEmpty() ? std::string() : ParameterText(V, T);
    }
    const std::size_t Used = Data.size();
    if (Output) Data.resize(std::max<std::size_t>(Data.size(), std::max(P.Size * 2 + 2, 8192)));
    if (ColumnSize == 0)
      ColumnSize = std::max<SQLULEN>(1, CType == SQL_C_WCHAR
                                            ? Used / sizeof(char16_t)
                                            : std::max<std::size_t>(Used, static_cast<std::size_t>(P.Size)));
    Ind = V.IsNullOrEmpty() ? SQL_NULL_DATA : static_cast<SQLLEN>(Used);
    if (Data.empty()) Data.resize(1);
    FConnection->Check(
        SQLBindParameter(H.Stmt, static_cast<SQLUSMALLINT>(i + 1), Dir, CType, SqlType, ColumnSize, Digits,
                         Data.data(), static_cast<SQLLEN>(Data.size()), &Ind),
        SQL_HANDLE_STMT, H.Stmt, "SQLBindParameter");
  }
  FBindBuffers = Buffers;
}

void Command::ReadOutputParameters() {
  auto* Buffers = static_cast<BindBuffers*>(FBindBuffers.get());
  if (Buffers == nullptr) return;
  for (int i = 0; i < FParameters.Count(); ++i) {
    Parameter& P = FParameters.Item(i);
    if (P.Direction == adParamInput || P.Direction == adParamUnknown) continue;
    const std::string& Data = Buffers->Data[static_cast<std::size_t>(i)];
    const SQLLEN Ind = Buffers->Ind[static_cast<std::size_t>(i)];
    if (Ind == SQL_NULL_DATA) {
      P.Value = OleVariant::Null();
      continue;
    }
    const std::size_t Len =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLLEN>(Ind, 0)), Data.size());
    if (IsBinaryType(P.Type))
      P.Value = OleVariant::FromBytes(
          std::vector<std::uint8_t>(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(Len)));
    else
      P.Value = ParameterValue(Data.substr(0, Len), P.Type);
  }
}

void Command::DescribeTextParameters(OdbcHandles& H) {
  const UnicodeString Text = ProviderText();
  FConnection->Check(SQLPrepareW(H.Stmt, const_cast<SQLWCHAR*>(W(Text)), SQL_NTS), SQL_HANDLE_STMT, H.Stmt,
                     "SQLPrepare");
  SQLSMALLINT Count = 0;
  FConnection->Check(SQLNumParams(H.Stmt, &Count), SQL_HANDLE_STMT, H.Stmt, "SQLNumParams");
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(Count); ++i) {
    auto P = std::make_shared<Parameter>();
    SQLSMALLINT SqlType = SQL_WVARCHAR, Digits = 0, Nullable = 0;
    SQLULEN Size = 0;
    if (FConnection->Info().SupportsParameterDescription &&
        Succeeded(SQLDescribeParam(H.Stmt, i, &SqlType, &Size, &Digits, &Nullable))) {
      P->Type = AdoTypeOfSqlType(SqlType, false);
      P->Size = static_cast<int>(std::min<SQLULEN>(Size, std::numeric_limits<int>::max()));
      P->Precision = static_cast<int>(std::min<SQLULEN>(Size, 255));
      P->NumericScale = Digits;
    } else {
      P->Type = adVarWChar;
    }
    P->Name = u"Param" + PRawToUnicode(std::to_string(i).c_str(), std::to_string(i).size(), zCP_UTF8);
    FParameters.Append(P);
  }
}

void Command::DescribeProcedureParameters() {
  auto H = PrepareStatement();
  SQLHSTMT S = H->Stmt;
  // "schema.name" or "name".
  UnicodeString Schema, Name = FText;
  const std::size_t Dot = FText.rfind(u'.');
  if (Dot != UnicodeString::npos) {
    Schema = FText.substr(0, Dot);
    Name = FText.substr(Dot + 1);
  }
  FConnection->Check(
      SQLProcedureColumnsW(S, nullptr, 0, Schema.empty() ? nullptr : const_cast<SQLWCHAR*>(W(Schema)),
                           Schema.empty() ? 0 : SQL_NTS, const_cast<SQLWCHAR*>(W(Name)), SQL_NTS, nullptr, 0),
      SQL_HANDLE_STMT, S, "SQLProcedureColumns");
  for (;;) {
    const SQLRETURN R = SQLFetch(S);
    if (R == SQL_NO_DATA) break;
    FConnection->Check(R, SQL_HANDLE_STMT, S, "SQLFetch");
    std::string Bytes;
    auto P = std::make_shared<Parameter>();
    if (GetWholeData(S, 4, SQL_C_WCHAR, Bytes, FConnection)) P->Name = WideOf(Bytes);
    SQLSMALLINT ColType = 0, DataType = 0, Scale = 0;
    SQLINTEGER Size = 0;
    GetFixed(S, 5, SQL_C_SSHORT, ColType, FConnection);
    GetFixed(S, 6, SQL_C_SSHORT, DataType, FConnection);
    GetFixed(S, 8, SQL_C_SLONG, Size, FConnection);
    GetFixed(S, 10, SQL_C_SSHORT, Scale, FConnection);
    if (ColType == SQL_RESULT_COL) continue;
    P->Direction = ColType == SQL_PARAM_OUTPUT         ? adParamOutput
                   : ColType == SQL_PARAM_INPUT_OUTPUT ? adParamInputOutput
                   : ColType == SQL_RETURN_VALUE       ? adParamReturnValue
                                                       : adParamInput;
    P->Type = AdoTypeOfSqlType(DataType, false);
    P->Size = Size;
    P->Precision = std::min(Size, 255);
    P->NumericScale = Scale;
    FParameters.Append(P);
  }
  SQLFreeStmt(S, SQL_CLOSE);
}

void Command::DrainResults(void* Stmt) {
  for (;;) {
    const SQLRETURN R = SQLMoreResults(Stmt);
    if (R == SQL_NO_DATA) return;
    FConnection->Check(R, SQL_HANDLE_STMT, Stmt, "SQLMoreResults");
  }
}

std::unique_ptr<Recordset> Command::Execute(int& RecordsAffected, int Options) {
  // The driver turns number parameters into text, and the results and
  // output values it reads into ours, with the C library: in the "C" locale,
  // whatever the desktop's.
  const TCNumericLocaleScope CLocale;
  RecordsAffected = -1;
  std::shared_ptr<OdbcHandles> H;
  const bool Bound = FParameters.Count() > 0;
  if (FPrepared && FStatement) {
    H = PrepareStatement();
  } else {
    H = PrepareStatement();
    if (FPrepared || Bound) {
      const UnicodeString Text = ProviderText();
      FConnection->Check(SQLPrepareW(H->Stmt, const_cast<SQLWCHAR*>(W(Text)), SQL_NTS), SQL_HANDLE_STMT,
                         H->Stmt, "SQLPrepare");
      if (FPrepared) FStatement = H;
    }
  }
  if (Bound) BindParameters(*H);
  SQLRETURN R;
  if (FPrepared || Bound) {
    R = SQLExecute(H->Stmt);
  } else {
    const UnicodeString Text = ProviderText();
    R = SQLExecDirectW(H->Stmt, const_cast<SQLWCHAR*>(W(Text)), SQL_NTS);
  }
  if (R != SQL_NO_DATA) FConnection->Check(R, SQL_HANDLE_STMT, H->Stmt, "SQLExecute");
  auto Result = std::make_unique<Recordset>();
  Result->FConnection = FConnection;
  if (R == SQL_NO_DATA) {
    SQLLEN Count = 0;
    SQLRowCount(H->Stmt, &Count);
    RecordsAffected = static_cast<int>(Count);
  } else if (Options == adExecuteNoRecords) {
    // Every result is passed over; the count is the first one's.
    SQLSMALLINT Cols = 0;
    SQLNumResultCols(H->Stmt, &Cols);
    SQLLEN Count = -1;
    if (Cols == 0 && Succeeded(SQLRowCount(H->Stmt, &Count))) RecordsAffected = static_cast<int>(Count);
    DrainResults(H->Stmt);
  } else {
    Result->LoadResults(H->Stmt, RecordsAffected);
  }
  // Every result has been read: output values are final and the statement
  // is free for the next execution.
  if (Bound) ReadOutputParameters();
  SQLFreeStmt(H->Stmt, SQL_CLOSE);
  return Result;
}

// ---------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------

Connection::Connection() = default;

Connection::~Connection() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void* Connection::EnvironmentHandle() const {
  return FHandles ? FHandles->Env : nullptr;
}

void* Connection::ConnectionHandle() const {
  return FHandles ? FHandles->Dbc : nullptr;
}

void Connection::Check(short Return, short HandleType, void* Handle, const char* What) const {
  if (Succeeded(Return) || Return == SQL_NO_DATA) return;
  if (Return == SQL_INVALID_HANDLE) Raise(std::string(What) + ": invalid handle");
  int Native = 0;
  const std::string Message = OdbcDiagnostics(HandleType, Handle, &Native);
  throw EOleException(Message.empty() ? std::string(What) + " failed" : Message, Native);
}

int Connection::State() const {
  return FOpen ? adStateOpen : adStateClosed;
}

void Connection::Open(const UnicodeString& ConnectionString, const UnicodeString& UserId,
                      const UnicodeString& Password, int) {
  if (FOpen) Raise("Operation is not allowed when the object is open");
  auto H = std::make_shared<OdbcHandles>();
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &H->Env)))
    Raise("SQLAllocHandle(ENV) failed");
  Check(SQLSetEnvAttr(H->Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, H->Env, "SQLSetEnvAttr");
  Check(SQLAllocHandle(SQL_HANDLE_DBC, H->Env, &H->Dbc), SQL_HANDLE_ENV, H->Env, "SQLAllocHandle");
  if (FMode == adModeRead)
    SQLSetConnectAttrW(H->Dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  UnicodeString Text = ConnectionString;
  // Values are braced so that ";" or "=" in them cannot end or change the
  // string; "}" is doubled inside braces.
  auto Braced = [](const UnicodeString& V) {
    UnicodeString R = u"{";
    for (char16_t C : V) {
      R += C;
      if (C == u'}') R += u'}';
    }
    return R + u"}";
  };
  if (!UserId.empty())
    Text += (Text.empty() || Text.back() == u';' ? u"" : u";") + (u"UID=" + Braced(UserId));
  if (!Password.empty())
    Text += (Text.empty() || Text.back() == u';' ? u"" : u";") + (u"PWD=" + Braced(Password));
  SQLWCHAR Out[1024];
  SQLSMALLINT OutLen = 0;
  Check(SQLDriverConnectW(H->Dbc, nullptr, const_cast<SQLWCHAR*>(W(Text)), SQL_NTS, Out, 1024, &OutLen,
                          SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, H->Dbc, "SQLDriverConnect");
  *H->Connected = true;
  FHandles = H;
  FOpen = true;
  FInTransaction = false;
  ReadInfo();
  try {
    if (FMode == adModeRead) MakeReadOnly();
    ApplyIsolation();
  } catch (...) {
    Close();
    throw;
  }
}

// Not every ODBC driver keeps its access mode: the session itself is made
// read-only where the data source has a statement for it.
void Connection::MakeReadOnly() {
  const char16_t* Statement = IsMySql()        ? u"SET SESSION TRANSACTION READ ONLY"
                              : IsPostgreSql() ? u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"
                              : IsSQLite()     ? u"PRAGMA query_only = ON"
                                               : nullptr;
  if (Statement == nullptr) return;
  int Affected = 0;
  Execute(Statement, Affected, adExecuteNoRecords);
}

void Connection::ReadInfo() {
  SQLHDBC D = FHandles->Dbc;
  auto Text = [&](SQLUSMALLINT Kind) {
    SQLWCHAR Buf[256] = {0};
    SQLSMALLINT Len = 0;
    if (!Succeeded(SQLGetInfoW(D, Kind, Buf, sizeof Buf, &Len))) return UnicodeString();
    return UnicodeString(reinterpret_cast<const char16_t*>(Buf));
  };
  auto Number = [&](SQLUSMALLINT Kind) -> SQLUINTEGER {
    SQLUINTEGER N = 0;
    if (!Succeeded(SQLGetInfoW(D, Kind, &N, sizeof N, nullptr))) return 0;
    return N;
  };
  auto Small = [&](SQLUSMALLINT Kind) -> SQLUSMALLINT {
    SQLUSMALLINT N = 0;
    if (!Succeeded(SQLGetInfoW(D, Kind, &N, sizeof N, nullptr))) return 0;
    return N;
  };
  FInfo = DataSourceInfo();
  FInfo.DbmsName = Text(SQL_DBMS_NAME);
  FInfo.DbmsVersion = Text(SQL_DBMS_VER);
  FInfo.DriverName = Text(SQL_DRIVER_NAME);
  FInfo.DriverVersion = Text(SQL_DRIVER_VER);
  FInfo.IdentifierQuote = Text(SQL_IDENTIFIER_QUOTE_CHAR);
  FInfo.SearchStringEscape = Text(SQL_SEARCH_PATTERN_ESCAPE);
  FInfo.SupportedIsolationLevels = AdoIsolationBits(Number(SQL_TXN_ISOLATION_OPTION));
  FInfo.DefaultIsolationLevel = static_cast<int>(AdoIsolationBits(Number(SQL_DEFAULT_TXN_ISOLATION)));
  FInfo.SupportsTransactions = Small(SQL_TXN_CAPABLE) != SQL_TC_NONE;
  FInfo.SupportsMultipleResults = Text(SQL_MULT_RESULT_SETS) == u"Y";
  FInfo.IdentifierCase = IdentifierCaseOf(Small(SQL_IDENTIFIER_CASE));
  FInfo.QuotedIdentifierCase = IdentifierCaseOf(Small(SQL_QUOTED_IDENTIFIER_CASE));
  FInfo.MaxIdentifierLength = Small(SQL_MAX_COLUMN_NAME_LEN);
  SQLUSMALLINT Supported = SQL_FALSE;
  FInfo.SupportsParameterDescription =
      Succeeded(SQLGetFunctions(D, SQL_API_SQLDESCRIBEPARAM, &Supported)) && Supported == SQL_TRUE;
  FInfo.CatalogTerm = Text(SQL_CATALOG_TERM);
  FInfo.SchemaTerm = Text(SQL_SCHEMA_TERM);
  FInfo.ProcedureTerm = Text(SQL_PROCEDURE_TERM);
  // The provider's commands take parameters where the source binds them
  // (arrays of them run set by set).
  FInfo.SupportsMultipleParamSets =
      Succeeded(SQLGetFunctions(D, SQL_API_SQLBINDPARAMETER, &Supported)) && Supported == SQL_TRUE;
  FInfo.SupportsMultipleStorageObjects = (Number(SQL_GETDATA_EXTENSIONS) & SQL_GD_ANY_ORDER) != 0;
  FInfo.CatalogUsage = UsageOf(Number(SQL_CATALOG_USAGE));
  FInfo.SchemaUsage = UsageOf(Number(SQL_SCHEMA_USAGE));
  FInfo.MaxRowSize =
      static_cast<int>(std::min<SQLUINTEGER>(Number(SQL_MAX_ROW_SIZE), std::numeric_limits<int>::max()));
  FInfo.MaxRowSizeIncludesBlob = Text(SQL_MAX_ROW_SIZE_INCLUDES_LONG) == u"Y";
  FInfo.SqlSupport =
      SqlSupportOf(Small(SQL_ODBC_SQL_CONFORMANCE), Number(SQL_SQL_CONFORMANCE), Text(SQL_INTEGRITY) == u"Y");
  FInfo.TransactionDdl = TransactionDdlOf(Small(SQL_TXN_CAPABLE));
  FInfo.ConcatNullIsNull = Small(SQL_CONCAT_NULL_BEHAVIOR) == SQL_CB_NULL;
  FInfo.NullCollation = NullCollationOf(Small(SQL_NULL_COLLATION));
  FInfo.Subqueries = SubqueriesOf(Number(SQL_SUBQUERIES));
  FInfo.GroupBy = GroupByOf(Small(SQL_GROUP_BY));
  FInfo.OrderByColumnsInSelect = Text(SQL_ORDER_BY_COLUMNS_IN_SELECT) == u"Y";
  FInfo.PrepareAbortBehavior = PrepareBehaviorOf(Small(SQL_CURSOR_ROLLBACK_BEHAVIOR));
  FInfo.PrepareCommitBehavior = PrepareBehaviorOf(Small(SQL_CURSOR_COMMIT_BEHAVIOR));
}

bool Connection::IsMySql() const {
  return StartsWithNoCase(FInfo.DbmsName, "mysql") || StartsWithNoCase(FInfo.DbmsName, "mariadb");
}

bool Connection::IsPostgreSql() const {
  return StartsWithNoCase(FInfo.DbmsName, "postgres");
}

bool Connection::IsSQLite() const {
  return StartsWithNoCase(FInfo.DbmsName, "sqlite");
}

void Connection::ApplyIsolation() {
  if (!FOpen) return;
  const SQLUINTEGER Level = OdbcIsolationOf(FIsolationLevel);
  // Chaos and levels the source does not list leave its own level in force.
  if (Level == 0 || (FInfo.SupportedIsolationLevels & static_cast<std::uint32_t>(FIsolationLevel)) == 0)
    return;
  Check(SQLSetConnectAttrW(FHandles->Dbc, SQL_ATTR_TXN_ISOLATION,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Level)), 0),
        SQL_HANDLE_DBC, FHandles->Dbc, "SQLSetConnectAttr(TXN_ISOLATION)");
}

// Within a transaction the level waits for its end: ODBC sets no level
// while work is pending.
void Connection::SetIsolationLevel(int Value) {
  FIsolationLevel = Value;
  FIsolationPending = FOpen && FInTransaction;
  if (FOpen && !FInTransaction) ApplyIsolation();
}

int Connection::BeginTrans() {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  if (FInTransaction) Raise("The connection already has a transaction");
  Check(SQLSetConnectAttrW(FHandles->Dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, FHandles->Dbc, "SQLSetConnectAttr(AUTOCOMMIT)");
  FInTransaction = true;
  return 1;
}

void Connection::EndTransaction(bool Commit) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  if (!FInTransaction) Raise("No transaction is active");
  Check(SQLEndTran(SQL_HANDLE_DBC, FHandles->Dbc, Commit ? SQL_COMMIT : SQL_ROLLBACK), SQL_HANDLE_DBC,
        FHandles->Dbc, Commit ? "SQLEndTran(COMMIT)" : "SQLEndTran(ROLLBACK)");
  FInTransaction = false;
  Check(SQLSetConnectAttrW(FHandles->Dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
        SQL_HANDLE_DBC, FHandles->Dbc, "SQLSetConnectAttr(AUTOCOMMIT)");
  if (FIsolationPending) {
    FIsolationPending = false;
    ApplyIsolation();
  }
}

void Connection::CommitTrans() {
  EndTransaction(true);
}

void Connection::RollbackTrans() {
  EndTransaction(false);
}

void Connection::Close() {
  if (!FOpen) return;
  FOpen = false;
  // Work still pending is rolled back, never left to the driver's choice.
  FIsolationPending = false;
  if (FInTransaction) {
    FInTransaction = false;
    SQLEndTran(SQL_HANDLE_DBC, FHandles->Dbc, SQL_ROLLBACK);
  }
  const SQLRETURN R = SQLDisconnect(FHandles->Dbc);
  *FHandles->Connected = false;
  auto H = std::move(FHandles);
  Check(R, SQL_HANDLE_DBC, H->Dbc, "SQLDisconnect");
}

std::unique_ptr<Recordset> Connection::Execute(const UnicodeString& SQL, int& RecordsAffected, int Options) {
  Command C;
  C.SetActiveConnection(this);
  C.SetCommandText(SQL);
  return C.Execute(RecordsAffected, Options);
}

UnicodeString Connection::DefaultDatabase() {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  SQLWCHAR Buf[512] = {0};
  SQLINTEGER Len = 0;
  const SQLRETURN R = SQLGetConnectAttrW(FHandles->Dbc, SQL_ATTR_CURRENT_CATALOG, Buf, sizeof Buf, &Len);
  if (!Succeeded(R)) return UnicodeString();
  return UnicodeString(reinterpret_cast<const char16_t*>(Buf));
}

void Connection::SetDefaultDatabase(const UnicodeString& Catalog) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  Check(
      SQLSetConnectAttrW(FHandles->Dbc, SQL_ATTR_CURRENT_CATALOG, const_cast<SQLWCHAR*>(W(Catalog)), SQL_NTS),
      SQL_HANDLE_DBC, FHandles->Dbc, "SQLSetConnectAttr(CURRENT_CATALOG)");
}

std::int64_t Connection::LastInsertId() {
  const char16_t* Query = IsMySql()        ? u"SELECT LAST_INSERT_ID()"
                          : IsSQLite()     ? u"SELECT last_insert_rowid()"
                          : IsPostgreSql() ? u"SELECT lastval()"
                                           : nullptr;
  if (Query == nullptr) Raise("The data source has no last insert id of the connection");
  int Affected = 0;
  std::unique_ptr<Recordset> R = Execute(Query, Affected, adOptionUnspecified);
  if (R->State() != adStateOpen || R->Eof()) Raise("The data source answered no last insert id");
  return R->GetFields().Item(0).Value().AsInt64();
}

std::vector<SchemaEnum> Connection::SupportedSchemas() {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  std::vector<SchemaEnum> Result;
  const std::pair<SchemaEnum, SQLUSMALLINT> Functions[] = {
      {adSchemaTables, SQL_API_SQLTABLES},
      {adSchemaColumns, SQL_API_SQLCOLUMNS},
      {adSchemaPrimaryKeys, SQL_API_SQLPRIMARYKEYS},
      {adSchemaProcedures, SQL_API_SQLPROCEDURES},
      {adSchemaProcedureParameters, SQL_API_SQLPROCEDURECOLUMNS},
      {adSchemaCatalogs, SQL_API_SQLTABLES},
      {adSchemaSchemata, SQL_API_SQLTABLES},
      {adSchemaForeignKeys, SQL_API_SQLFOREIGNKEYS},
      {adSchemaStatistics, SQL_API_SQLSTATISTICS},
      {adSchemaProviderTypes, SQL_API_SQLGETTYPEINFO},
      {adSchemaTablePrivileges, SQL_API_SQLTABLEPRIVILEGES},
      {adSchemaColumnPrivileges, SQL_API_SQLCOLUMNPRIVILEGES},
      {adSchemaRowVersionColumns, SQL_API_SQLSPECIALCOLUMNS}};
  for (const auto& [Schema, Function] : Functions) {
    SQLUSMALLINT Supported = SQL_FALSE;
    if (Succeeded(SQLGetFunctions(FHandles->Dbc, Function, &Supported)) && Supported == SQL_TRUE)
      Result.push_back(Schema);
  }
  return Result;
}

std::unique_ptr<Recordset> Connection::OpenSchema(SchemaEnum Schema,
                                                  const std::vector<UnicodeString>& Restrictions) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  auto H = std::make_shared<OdbcHandles>();
  H->Parent = FHandles;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, FHandles->Dbc, &H->Stmt), SQL_HANDLE_DBC, FHandles->Dbc,
        "SQLAllocHandle");
  auto Arg = [&](std::size_t i) -> SQLWCHAR* {
    return i < Restrictions.size() && !Restrictions[i].empty() ? const_cast<SQLWCHAR*>(W(Restrictions[i]))
                                                               : nullptr;
  };
  auto Len = [&](std::size_t i) -> SQLSMALLINT { return Arg(i) != nullptr ? SQL_NTS : 0; };
  SQLRETURN R;
  switch (Schema) {
    case adSchemaTables:
      R = SQLTablesW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3));
      break;
    case adSchemaColumns:
      R = SQLColumnsW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3));
      break;
    case adSchemaPrimaryKeys:
      R = SQLPrimaryKeysW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2));
      break;
    case adSchemaProcedures:
      R = SQLProceduresW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2));
      break;
    case adSchemaCatalogs:
      R = SQLTablesW(H->Stmt, const_cast<SQLWCHAR*>(W(u"%")), SQL_NTS, const_cast<SQLWCHAR*>(W(u"")), 0,
                     const_cast<SQLWCHAR*>(W(u"")), 0, nullptr, 0);
      break;
    case adSchemaSchemata:
      R = SQLTablesW(H->Stmt, const_cast<SQLWCHAR*>(W(u"")), 0, const_cast<SQLWCHAR*>(W(u"%")), SQL_NTS,
                     const_cast<SQLWCHAR*>(W(u"")), 0, nullptr, 0);
      break;
    case adSchemaForeignKeys:
      R = SQLForeignKeysW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3), Arg(4),
                          Len(4), Arg(5), Len(5));
      break;
    case adSchemaStatistics:
      R = SQLStatisticsW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2),
                         Arg(3) != nullptr ? SQL_INDEX_UNIQUE : SQL_INDEX_ALL, SQL_QUICK);
      break;
    case adSchemaProviderTypes:
      R = SQLGetTypeInfoW(H->Stmt, SQL_ALL_TYPES);
      break;
    case adSchemaProcedureParameters:
      R = SQLProcedureColumnsW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3));
      break;
    case adSchemaTablePrivileges:
      R = SQLTablePrivilegesW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2));
      break;
    case adSchemaColumnPrivileges:
      R = SQLColumnPrivilegesW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3));
      break;
    case adSchemaRowVersionColumns:
      R = SQLSpecialColumnsW(H->Stmt, SQL_ROWVER, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2),
                             SQL_SCOPE_CURROW, SQL_NULLABLE);
      break;
    default:
      Raise("The provider does not support the schema rowset " + std::to_string(Schema));
  }
  Check(R, SQL_HANDLE_STMT, H->Stmt, "OpenSchema");
  auto Result = std::make_unique<Recordset>();
  Result->FConnection = this;
  int Affected = -1;
  Result->LoadResults(H->Stmt, Affected);
  SQLFreeStmt(H->Stmt, SQL_CLOSE);
  return Result;
}

}  // namespace tmx::ado
