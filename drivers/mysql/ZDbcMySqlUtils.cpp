/*
 * Translates between the MySQL client and the database layer: column descriptions become SQL types
 * and sizes, parameter values become SQL literals, and client errors become exceptions. A column's
 * type is found either from the MYSQL_FIELD of a result or from a catalog text such as "int(11)
 * unsigned"; both ways share the rules that pick a type by digits or bits. The error checks end in
 * one raising function, which a depth counter kept per thread switches to unlogged, silent
 * exceptions. Smaller helpers give structure offsets by client version, read numbers sent high
 * byte first and recognise dates with zero parts that no date-time can hold.
 */
#include "drivers/mysql/ZDbcMySqlUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/mysql/ZDbcMySql.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariables.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcTimeDuration.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Above 0, errors on this thread are thrown as silent exceptions and not logged. A counter instead
// of a flag lets an inner silent section end without ending the outer one.
thread_local int SilentMySQLErrorDepth = 0;

// Control characters such as line ends count as well as the space. The cast matters where char is
// signed: bytes from 0x80 up, which make up UTF-8 letters, would be negative and get trimmed.
bool IsTrimmed(char C) {
  return static_cast<unsigned char>(C) <= ' ';
}

RawByteString TrimRaw(const char* Text) {
  if (Text == nullptr) return RawByteString();
  std::size_t Begin = 0, End = std::strlen(Text);
  while (Begin < End && IsTrimmed(Text[Begin])) ++Begin;
  while (End > Begin && IsTrimmed(Text[End - 1])) --End;
  return RawByteString(Text + Begin, End - Begin);
}

// Without a client code page the text is read as UTF-8.
UnicodeString ClientTextToString(const RawByteString& Text, PZConSettings ConSettings) {
  return ZRawToUnicode(
      Text, ConSettingsClientCP(ConSettings) == zCP_NONE ? zCP_UTF8 : ConSettingsClientCP(ConSettings));
}

UnicodeString FieldText(const char* Text, PZConSettings ConSettings) {
  if (Text == nullptr || *Text == 0) return UnicodeString();
  return ClientTextToString(RawByteString(Text), ConSettings);
}

[[noreturn]] void RaiseMySQLError(unsigned Code, const RawByteString& Error, TZLoggingCategory LogCategory,
                                  const RawByteString& LogMessage, PZConSettings ConSettings) {
  // Thrown ahead of the log call, so a silent error leaves no log entry.
  if (SilentMySQLErrorDepth > 0) throw EZMySQLSilentException("SQL Error: " + Error);
  DriverManager()->LogError(LogCategory, ConSettings ? ConSettings->Protocol : RawByteString(), LogMessage,
                            static_cast<int>(Code), Error);
  throw EZSQLException(static_cast<int>(Code), u"SQL Error: " + ClientTextToString(Error, ConSettings));
}

UnicodeString LowerAscii(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return S;
}

bool StartsWith(const UnicodeString& S, const char16_t* Prefix) {
  return S.rfind(Prefix, 0) == 0;
}

bool EndsWith(const UnicodeString& S, const char16_t* Suffix) {
  const UnicodeString Tail(Suffix);
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Default is the answer for empty text, a sign alone, any character that is no digit (a space
// included) and numbers whose digits pass 2147483647. So "255" gives 255, while "10,2" gives
// Default.
int IntDef(const UnicodeString& S, int Default) {
  if (S.empty()) return Default;
  std::size_t i = 0;
  bool Negative = false;
  if (S[0] == u'-' || S[0] == u'+') {
    Negative = S[0] == u'-';
    ++i;
  }
  if (i == S.size()) return Default;
  long long Value = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return Default;
    Value = Value * 10 + (S[i] - u'0');
    // Tested after every digit, so Value cannot overflow however long the text is.
    if (Value > 0x7FFFFFFF) return Default;
  }
  return static_cast<int>(Negative ? -Value : Value);
}

// The number of exact digits of a DECIMAL(p,0) field: its display length
// counts a sign (signed columns) and no decimal point.
int DecimalDigits(const MYSQL_FIELD& Field) {
  const bool Signed = (Field.flags & UNSIGNED_FLAG) == 0;
  // A signed DECIMAL(10,0) has a length of 11, which gives 10 digits; an unsigned one has 10 and
  // loses nothing. The caller takes off the decimal point of fields that have one.
  const int Digits = static_cast<int>(Field.length) - (Signed ? 1 : 0);
  return std::max(Digits, 1);
}

// Gives the smallest unsigned type that holds the bits: 12 bits need stWord, 33 need stULong. A
// single bit is a boolean only if the connection reads it so, otherwise a byte.
TZSQLType BitType(unsigned long Bits, bool Bit1IsBoolean) {
  if (Bits == 1) return Bit1IsBoolean ? stBoolean : stByte;
  if (Bits <= 8) return stByte;
  if (Bits <= 16) return stWord;
  if (Bits <= 32) return stLongWord;
  return stULong;
}

// The divisor of a character set's bytes per character, by the client's
// collation number (4-byte and 3-byte character sets).
int CharWidthByCollation(unsigned CharsetNr) {
  auto In = [CharsetNr](unsigned Lo, unsigned Hi) { return CharsetNr >= Lo && CharsetNr <= Hi; };
  switch (CharsetNr) {
    case 1:
    case 13:
    case 19:
    case 24:
    case 35:
    case 38:
    case 90:
    case 95:
    case 96:
      return 4;
    case 12:
    case 33:
    case 83:
    case 91:
    case 97:
    case 98:
      return 3;
    case 45:
    case 46:
      return 4;
    default:
      break;
  }
  if (In(84, 88) || In(128, 151)) return 4;
  if (In(192, 215)) return 3;
  if (In(54, 56) || In(60, 62) || In(101, 124) || In(160, 183) || In(224, 247)) return 4;
  // For a collation not listed above, the length in bytes is taken as the length in characters.
  return 1;
}

bool IsTextType(TZSQLType T) {
  return T == stString || T == stUnicodeString || T == stAsciiStream || T == stUnicodeStream;
}

// The rows an UPDATE's WHERE found, read from the server's words on it:
// "Rows matched: 3  Changed: 1  Warnings: 0", in its messages' language
// ("Linhas que combinaram: 3 - Alteradas: 1 - Avisos: 0"), where every
// language gives the three numbers in this order. Nothing unless the text
// holds three numbers whose second is the count of rows changed.
std::optional<int> RowsMatchedInInfo(const char* Info, int Changed) {
  // With the English text above and Changed = 1 the numbers are 3, 1 and 0, and the answer is 3.
  // An insert of three rows also reports three numbers ("Records: 3  Duplicates: 0  Warnings: 0"),
  // but its second is not the 3 rows affected, so it is refused.
  if (Info == nullptr || Changed < 0) return std::nullopt;
  std::vector<long long> Numbers;
  for (const char* P = Info; *P != '\0';) {
    if (*P < '0' || *P > '9') {
      ++P;
      continue;
    }
    // N stops growing once it is past INT_MAX, so a long run of digits cannot overflow it; a first
    // number that large is refused below.
    long long N = 0;
    for (; *P >= '0' && *P <= '9'; ++P)
      if (N <= INT_MAX) N = N * 10 + (*P - '0');
    Numbers.push_back(N);
  }
  if (Numbers.size() != 3 || Numbers[1] != Changed || Numbers[0] < Changed || Numbers[0] > INT_MAX)
    return std::nullopt;
  return static_cast<int>(Numbers[0]);
}

}  // namespace

// Falls back to Changed when the info text is missing or does not read like an UPDATE's. Ask
// before moving to the next result, since the text belongs to the latest statement.
int RowsFoundByUpdate(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle, int Changed) {
  return RowsMatchedInInfo(PlainDriver->GetInfo(Handle), Changed).value_or(Changed);
}

// Each call needs its LeaveSilentMySQLError on the same thread, also when an exception passes
// through, or later errors there would stay silent and unlogged.
void EnterSilentMySQLError() {
  ++SilentMySQLErrorDepth;
}
void LeaveSilentMySQLError() {
  --SilentMySQLErrorDepth;
}

void CheckMySQLError(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle, TZLoggingCategory LogCategory,
                     const RawByteString& LogMessage, PZConSettings ConSettings) {
  CheckMySQLError(PlainDriver->GetLastErrorCode(Handle), PlainDriver->GetLastError(Handle), LogCategory,
                  LogMessage, ConSettings);
}

void CheckMySQLError(unsigned Code, const char* ErrorText, TZLoggingCategory LogCategory,
                     const RawByteString& LogMessage, PZConSettings ConSettings) {
  const RawByteString Error = TrimRaw(ErrorText);
  // Raising takes both a code and a text. With either missing the call returns, so a caller that
  // knows its command failed needs a throw of its own, as SendQuery has.
  if (Code == 0 || Error.empty()) return;
  RaiseMySQLError(Code, Error, LogCategory, LogMessage, ConSettings);
}

// Like CheckMySQLError, for the error of a prepared statement's handle, with one code the caller
// may choose to let pass.
void CheckMySQLPrepStmtError(IZMySQLPlainDriver* PlainDriver, MYSQL_STMT* Handle,
                             TZLoggingCategory LogCategory, const RawByteString& LogMessage,
                             PZConSettings ConSettings, bool* ErrorIsIgnored, unsigned IgnoreErrorCode) {
  const unsigned Code = PlainDriver->stmt_errno(Handle);
  // When given, the flag is set whether or not there was an error, and a match returns without
  // raising or logging. Without the flag, IgnoreErrorCode has no effect.
  if (ErrorIsIgnored != nullptr) {
    *ErrorIsIgnored = Code == IgnoreErrorCode;
    if (*ErrorIsIgnored) return;
  }
  const RawByteString Error = TrimRaw(PlainDriver->stmt_error(Handle).c_str());
  if (Code == 0 || Error.empty()) return;
  RaiseMySQLError(Code, Error, LogCategory, LogMessage, ConSettings);
}

// Picks the smallest type that holds every number of that many digits. Three signed digits reach
// 999, past the 127 of a signed byte, so they give stSmall. A signed 64-bit number covers all of
// 18 digits and an unsigned one all of 19; anything longer becomes stBigDecimal.
TZSQLType MySQLIntegerTypeForDigits(int Digits, bool Signed) {
  if (Signed) {
    if (Digits <= 2) return stShort;
    if (Digits <= 4) return stSmall;
    if (Digits <= 9) return stInteger;
    if (Digits <= 18) return stLong;
  } else {
    if (Digits <= 2) return stByte;
    if (Digits <= 4) return stWord;
    if (Digits <= 9) return stLongWord;
    if (Digits <= 19) return stULong;
  }
  return stBigDecimal;
}

// Digits counts both sides of the decimal point. Beyond what a double keeps, stBigDecimal avoids
// losing the last ones to rounding.
TZSQLType MySQLFractionTypeForDigits(int Digits) {
  return Digits > DoubleDecimalDigits ? stBigDecimal : stDouble;
}

TZSQLType ConvertMySQLHandleToSQLType(const MYSQL_FIELD& Field, TZControlsCodePage CtrlsCPType,
                                      bool MySQL_FieldType_Bit_1_IsBoolean) {
  const bool Unsigned = (Field.flags & UNSIGNED_FLAG) != 0;
  // The client reports BINARY with the same field type as CHAR, and BLOB with the same as TEXT.
  // Only the character set number tells bytes from text.
  const bool Binary = Field.charsetnr == MySQLBinaryCharsetNr;
  switch (Field.type) {
    case MYSQL_TYPE_TINY:
      return Unsigned ? stByte : stShort;
    case MYSQL_TYPE_SHORT:
      return Unsigned ? stWord : stSmall;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
      return Unsigned ? stLongWord : stInteger;
    case MYSQL_TYPE_LONGLONG:
      return Unsigned ? stULong : stLong;
    case MYSQL_TYPE_YEAR:
      return stWord;
    // A FLOAT is a single: the server compares it, and a parameter with it,
    // as the double its single widens to.
    case MYSQL_TYPE_FLOAT:
      return stFloat;
    case MYSQL_TYPE_DOUBLE:
      return stDouble;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      // Without decimals the column is an integer: a signed DECIMAL(5,0) has length 6, so 5
      // digits, and becomes stInteger.
      if (Field.decimals == 0) return MySQLIntegerTypeForDigits(DecimalDigits(Field), !Unsigned);
      // The length also counts the decimal point here: a signed DECIMAL(10,2) has length 12, less
      // the sign and the point leaves 10 digits.
      return MySQLFractionTypeForDigits(DecimalDigits(Field) - (Field.decimals > 0 ? 1 : 0));
    case MYSQL_TYPE_NULL:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
      return stString;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATETIME:
      return stTimestamp;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return stDate;
    case MYSQL_TYPE_TIME:
      return stTime;
    case MYSQL_TYPE_BIT:
      return BitType(Field.length, MySQL_FieldType_Bit_1_IsBoolean);
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
      if (Binary && Field.length > 0) return stBytes;
      return CtrlsCPType == cCP_UTF16 ? stUnicodeString : stString;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      if (Binary) return stBinaryStream;
      return CtrlsCPType == cCP_UTF16 ? stUnicodeStream : stAsciiStream;
    case MYSQL_TYPE_JSON:
      return CtrlsCPType == cCP_UTF16 ? stUnicodeStream : stAsciiStream;
    case MYSQL_TYPE_GEOMETRY:
      return stBinaryStream;
    default:
      throw Exception("Unknown MySQL data type!");
  }
}

// Describes a result column from the client's field data alone, without asking the catalog; a null
// field gives null.
std::unique_ptr<TZColumnInfo> GetMySQLColumnInfoFromFieldHandle(const MYSQL_FIELD* Field,
                                                                PZConSettings ConSettings,
                                                                bool MySQL_FieldType_Bit_1_IsBoolean) {
  if (Field == nullptr) return nullptr;
  auto Info = std::make_unique<TZColumnInfo>();
  Info->ColumnLabel = FieldText(Field->name, ConSettings);
  Info->TableName = FieldText(Field->org_table, ConSettings);
  // A computed column such as COUNT(*) comes from no table, so its column and catalog names stay
  // empty and it is read-only below. For "SELECT id AS n" the label is n, while the column name is
  // id.
  if (!Info->TableName.empty()) {
    Info->ColumnName = FieldText(Field->org_name, ConSettings);
    Info->CatalogName = FieldText(Field->db, ConSettings);
  }
  Info->ReadOnly = Info->TableName.empty() || Info->ColumnName.empty();
  Info->Writable = !Info->ReadOnly;
  Info->ColumnType = ConvertMySQLHandleToSQLType(*Field, ConSettings ? ConSettings->CPType : cCP_UTF16,
                                                 MySQL_FieldType_Bit_1_IsBoolean);
  Info->ColumnCodePage = IsTextType(Info->ColumnType) ? ConSettingsClientCP(ConSettings) : zCP_NONE;
  const int L = static_cast<int>(Field->length);
  if (Info->ColumnType == stString || Info->ColumnType == stUnicodeString) {
    const unsigned CharsetNr = Field->charsetnr;
    const int Width = CharWidthByCollation(CharsetNr);
    // The field's length is in bytes. A VARCHAR(20) of collation 45 reports 80, and 80 / 4 gives
    // its 20 characters.
    Info->ColumnDisplaySize = L / Width;
    Info->Precision = Info->ColumnDisplaySize;
    // Narrow text keeps the byte length the server gave. Unicode text counts two bytes per
    // character: 80 / 2 = 40 for the column above, and 2 * 20 = 40 for the same column in a 3-byte
    // set.
    if (Info->ColumnType == stString)
      Info->CharOctedLength = L;
    else
      Info->CharOctedLength = Width == 4 ? L / 2 : 2 * Info->ColumnDisplaySize;
  } else {
    const bool Blob = Field->type == MYSQL_TYPE_TINY_BLOB || Field->type == MYSQL_TYPE_MEDIUM_BLOB ||
                      Field->type == MYSQL_TYPE_LONG_BLOB || Field->type == MYSQL_TYPE_BLOB;
    // Blob and text fields report no precision, whereas other types, JSON and geometry included,
    // carry their field length.
    Info->Precision = Blob ? 0 : L;
  }
  Info->Scale = static_cast<int>(Field->decimals);
  Info->AutoIncrement = (Field->flags & AUTO_INCREMENT_FLAG) != 0;
  Info->Signed = (Field->flags & UNSIGNED_FLAG) == 0;
  Info->Nullable = (Field->flags & NOT_NULL_FLAG) != 0 ? ntNoNulls : ntNullable;
  return Info;
}

// Reads a column type as the catalog spells it. TypeName is changed on the way, to lower case and
// cut at the bracket, and TypeInfo receives the bracket's content in upper case: "INT(11)
// unsigned" leaves "int" and "11".
void ConvertMySQLColumnInfoFromString(UnicodeString& TypeName, PZConSettings ConSettings,
                                      UnicodeString& TypeInfo, TZSQLType& FieldType, int& ColumnSize,
                                      int& Scale, bool MySQL_FieldType_Bit_1_IsBoolean) {
  FieldType = stUnknown;
  ColumnSize = 0;
  Scale = 0;
  TypeInfo.clear();
  TypeName = LowerAscii(TypeName);
  // Looked for before the name is cut, because the word stands behind the bracket and is lost with
  // it.
  const bool Signed = TypeName.find(u"unsigned") == UnicodeString::npos;
  const int S = Signed ? 1 : 0;
  const std::size_t Open = TypeName.find(u'(');
  if (Open != UnicodeString::npos) {
    const std::size_t Close = TypeName.find(u')', Open);
    TypeInfo = AsciiUpperCase(
        TypeName.substr(Open + 1, Close == UnicodeString::npos ? UnicodeString::npos : Close - Open - 1));
    TypeName.resize(Open);
  }
  // Relies on each signed type standing directly after its unsigned one in TZSQLType: a signed
  // tinyint steps from stByte to stShort. Reordering those values would break it.
  auto Step = [S](TZSQLType Base) { return static_cast<TZSQLType>(Base + S); };
  auto IsGeometry = [&TypeName] {
    return std::any_of(std::begin(GeoTypes), std::end(GeoTypes),
                       [&](const char16_t* G) { return TypeName == G; });
  };
  if (TypeName == u"enum") {
    FieldType = stString;
    // Where bit(1) is not the boolean, an enum of Y and N is. MySQLPrepareAnsiSQLParam makes the
    // same choice when it writes booleans as 'Y' and 'N'. The members are in upper case by now, so
    // 'y','n' matches too.
    if (!MySQL_FieldType_Bit_1_IsBoolean && (TypeInfo == u"'Y','N'" || TypeInfo == u"'N','Y'")) {
      FieldType = stBoolean;
    } else {
      std::size_t Start = 0;
      while (Start <= TypeInfo.size()) {
        std::size_t Comma = TypeInfo.find(u',', Start);
        if (Comma == UnicodeString::npos) Comma = TypeInfo.size();
        // The size is that of the longest member without its two quotes: 'RED','GREEN' has parts
        // of 5 and 7 characters, which gives 5.
        ColumnSize = std::max(ColumnSize, static_cast<int>(Comma - Start) - 2);
        Start = Comma + 1;
      }
    }
  } else if (TypeName == u"set") {
    FieldType = stString;
    ColumnSize = 255;
  } else if (IsGeometry()) {
    // Tested ahead of the integers, because names such as "point" contain "int" as well.
    FieldType = stBinaryStream;
  } else if (TypeName.find(u"int") != UnicodeString::npos) {
    if (StartsWith(TypeName, u"tiny")) {
      FieldType = Step(stByte);
      // Three digits, and one more place for the sign of a signed column.
      ColumnSize = 3 + S;
    } else if (StartsWith(TypeName, u"small")) {
      FieldType = Step(stWord);
      ColumnSize = 5 + S;
    } else if (StartsWith(TypeName, u"medium") || EndsWith(TypeName, u"24")) {
      FieldType = Step(stLongWord);
      ColumnSize = 8;
    } else if (StartsWith(TypeName, u"big")) {
      FieldType = Step(stULong);
      ColumnSize = 20;
    } else {
      FieldType = Step(stLongWord);
      ColumnSize = 10 + S;
    }
  } else if (TypeName == u"year") {
    FieldType = stWord;
    ColumnSize = 4;
  } else if (TypeName == u"real") {
    FieldType = stFloat;
  } else if (TypeName == u"decimal") {
    if (TypeInfo.empty()) {
      FieldType = stDouble;
      ColumnSize = 12;
    } else {
      const std::size_t Comma = TypeInfo.find(u',');
      if (Comma != UnicodeString::npos) {
        ColumnSize = IntDef(TypeInfo.substr(0, Comma), 0);
        Scale = IntDef(TypeInfo.substr(Comma + 1), 0);
      }
      // A decimal(10,2) chooses its type by 10 digits and reports a size of 22.
      if (Scale != 0) {
        FieldType = MySQLFractionTypeForDigits(ColumnSize);
        ColumnSize = std::max(ColumnSize, 22);
      } else {
        // The type is chosen from the digits so that every value fits.
        FieldType = MySQLIntegerTypeForDigits(std::max(ColumnSize, 1), Signed);
        // Widening must follow the choice of type, which needs the true digits. A signed
        // decimal(5,0) becomes stInteger with size 11, a decimal(12,0) stLong with size 20.
        if (ColumnSize < 10)
          ColumnSize = 10 + S;
        else
          ColumnSize = std::max(ColumnSize, 20);
      }
    }
  } else if (TypeName == u"float") {
    FieldType = stFloat;
    ColumnSize = 12;
  } else if (StartsWith(TypeName, u"double")) {
    FieldType = stDouble;
    ColumnSize = 22;
  } else if (EndsWith(TypeName, u"char")) {
    // Covers char and varchar; the bracket holds the size in characters.
    FieldType = stString;
    ColumnSize = IntDef(TypeInfo, 0);
  } else if (EndsWith(TypeName, u"binary")) {
    FieldType = stBytes;
    ColumnSize = IntDef(TypeInfo, 0);
  } else if (TypeName == u"date") {
    FieldType = stDate;
    ColumnSize = 10;
  } else if (TypeName == u"time") {
    FieldType = stTime;
    ColumnSize = 8;
  } else if (TypeName == u"timestamp" || TypeName == u"datetime") {
    FieldType = stTimestamp;
    ColumnSize = 19;
  } else if (EndsWith(TypeName, u"blob") || EndsWith(TypeName, u"text")) {
    FieldType = EndsWith(TypeName, u"blob") ? stBinaryStream : stAsciiStream;
    if (StartsWith(TypeName, u"tiny"))
      ColumnSize = 255;
    else if (StartsWith(TypeName, u"medium"))
      ColumnSize = 16277215;
    else if (StartsWith(TypeName, u"long"))
      ColumnSize = 2147483647;
    else
      ColumnSize = 65535;
  } else if (TypeName == u"bit") {
    // A bit without a bracket is one bit wide. ColumnSize holds bits only until the type is chosen
    // and then the decimal digits of that type: bit(12) becomes stWord with size 5.
    ColumnSize = IntDef(TypeInfo, 1);
    const unsigned Bits = static_cast<unsigned>(ColumnSize);
    FieldType = BitType(Bits, MySQL_FieldType_Bit_1_IsBoolean);
    ColumnSize = FieldType == stBoolean    ? 1
                 : FieldType == stByte     ? 3
                 : FieldType == stWord     ? 5
                 : FieldType == stLongWord ? 10
                                           : 20;
  } else if (TypeName == u"json") {
    FieldType = stAsciiStream;
  }
  // Reached by type names that no branch above recognised.
  if (FieldType == stUnknown)
    throw Exception("Unknown MySQL data type!" + ZConvertStringToUTF8(TypeName, zCP_UTF8));
  // The branches above name the narrow text types only, and this one place turns them into Unicode
  // ones. It has to stay behind them all.
  if (ConSettings != nullptr && ConSettings->CPType == cCP_UTF16) {
    if (FieldType == stString) FieldType = stUnicodeString;
    if (FieldType == stAsciiStream) FieldType = stUnicodeStream;
  }
}

namespace {

// A single parameter as the double it widens to, in exponent form (a
// double literal to the server), as the binary protocol hands a FLOAT
// parameter over: the server compares a FLOAT column as the double its
// single widens to, so the single's own shortest digits ("-0.6", a decimal)
// would equal no FLOAT column's value.
RawByteString SingleParamSQLText(float Value) {
  // The single 0.6 comes out as 6.000000238418579e-01. The shortest exponent form of a double
  // needs at most 24 characters, so the buffer is large enough for every value.
  char Buffer[40];
  const auto Result =
      std::to_chars(Buffer, Buffer + sizeof Buffer, static_cast<double>(Value), std::chars_format::scientific);
  return RawByteString(Buffer, Result.ptr);
}

}  // namespace

// Gives the literal that stands for one parameter in the SQL text. The text is parsed by the
// server, so strings have to pass through EscapeString and bytes are written as hex digits.
RawByteString MySQLPrepareAnsiSQLParam(IZMySQLConnection* Connection, TZVariant& Value,
                                       const UnicodeString& DefaultValue,
                                       IZClientVariantManager* ClientVarManager, TZSQLType InParamType,
                                       bool UseDefaults, PZConSettings ConSettings) {
  const std::uint16_t CP =
      ConSettingsClientCP(ConSettings) == zCP_NONE ? zCP_UTF8 : ConSettingsClientCP(ConSettings);
  bool IsNull = ClientVarManager->IsNull(Value);
  Ref<IZBlob> Lob;
  if (!IsNull &&
      (InParamType == stAsciiStream || InParamType == stUnicodeStream || InParamType == stBinaryStream)) {
    Lob = Ref<IZBlob>(dynamic_cast<IZBlob*>(ClientVarManager->GetAsInterface(Value).get()));
    // A stream parameter also counts as NULL when it holds no IZBlob or an empty one. The stream
    // cases of the switch rely on this and use Lob without testing it.
    IsNull = !Lob || Lob->IsEmpty();
  }
  if (IsNull) {
    // The default goes into the text as it stands, so it must already be SQL: a string needs its
    // own quotes, and an expression works too.
    if (UseDefaults && !DefaultValue.empty()) return ZUnicodeToRaw(DefaultValue, CP);
    return "NULL";
  }
  switch (InParamType) {
    case stBoolean:
      // Must agree with how columns are read: 1 and 0 where bit(1) is the boolean, 'Y' and 'N'
      // where an enum plays that part.
      if (Connection->MySQL_FieldType_Bit_1_IsBoolean())
        return ClientVarManager->GetAsBoolean(Value) ? "1" : "0";
      return ClientVarManager->GetAsBoolean(Value) ? "'Y'" : "'N'";
    case stULong:
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stLong:
    case stFloat:
    case stDouble:
    case stCurrency:
    case stBigDecimal:
      // The cast drops digits a single cannot hold before the value is widened again. Values held
      // in another variant type take the general way below.
      if (InParamType == stFloat && Value.VType == vtFloat && std::isfinite(Value.VFloat))
        return SingleParamSQLText(static_cast<float>(Value.VFloat));
      // MySQL has no literal for NaN or the infinities: they are refused.
      return NumberToSQLText(ClientVarManager, Value, InParamType, TZNonFiniteFloatTexts());
    case stBytes: {
      const TBytes Bytes = ClientVarManager->GetAsBytes(Value);
      return GetSQLHexAnsiString(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
    }
    case stString:
    case stUnicodeString:
      return Connection->EscapeString(ClientVarManager->GetAsRawByteString(Value, CP));
    case stDate:
      return DateTimeToRawSQLDate(ClientVarManager->GetAsDateTime(Value), ConSettings->WriteFormatSettings,
                                  true);
    case stTime:
      return TimeColumnToRawSQLTime(ClientVarManager->GetAsDateTime(Value), ConSettings->WriteFormatSettings,
                                    true);
    case stTimestamp:
      return DateTimeToRawSQLTimeStamp(ClientVarManager->GetAsDateTime(Value),
                                       ConSettings->WriteFormatSettings, true);
    case stBinaryStream: {
      void* Buffer = Lob->GetBuffer();
      return GetSQLHexAnsiString(Buffer, Lob->Length());
    }
    case stAsciiStream:
    case stUnicodeStream:
      // A clob can give its text in the client's code page. Any other blob has only bytes, which
      // go through GetValidatedAnsiStringFromBuffer before they are escaped.
      if (Lob->IsClob()) return Connection->EscapeString(RawByteString(Lob->GetPAnsiChar(CP)));
      return Connection->EscapeString(GetValidatedAnsiStringFromBuffer(
          Lob->GetBuffer(), static_cast<std::uint32_t>(Lob->Length()), ConSettings));
    default:
      RaiseUnsupportedParameterTypeException(InParamType);
  }
}

// Tells where each member lies in the client's field structure. The tables are static, so the
// reference stays valid for the whole run.
const TMYSQL_FIELDOFFSETS& GetFieldOffsets(unsigned long ClientVersion) {
  static constexpr TMYSQL_FIELDOFFSETS Header = {
      offsetof(MYSQL_FIELD, name),      offsetof(MYSQL_FIELD, name_length),
      offsetof(MYSQL_FIELD, org_table), offsetof(MYSQL_FIELD, org_table_length),
      offsetof(MYSQL_FIELD, org_name),  offsetof(MYSQL_FIELD, org_name_length),
      offsetof(MYSQL_FIELD, db),        offsetof(MYSQL_FIELD, db_length),
      offsetof(MYSQL_FIELD, charsetnr), offsetof(MYSQL_FIELD, type),
      offsetof(MYSQL_FIELD, flags),     offsetof(MYSQL_FIELD, length),
      offsetof(MYSQL_FIELD, decimals)};
  // An offset of -1 marks a member that is not available with clients before 4.1; test for it
  // before adding it to a pointer.
  static constexpr TMYSQL_FIELDOFFSETS BeforeFourOne = {
      Header.name,    -1, -1, -1, -1, -1, -1, -1, -1, Header._type, Header.flags, Header.length,
      Header.decimals};
  return ClientVersion >= 40100 ? Header : BeforeFourOne;
}

TMYSQL_BINDOFFSETS GetBindOffsets(bool IsMariaDBDriver, unsigned long ClientVersion) {
  // All zeros, the structure size included, mean that there is no bind layout to use. MariaDB's
  // client numbers its versions differently, so its version is not compared.
  if (!IsMariaDBDriver && ClientVersion < 40101) return {0, 0, 0, 0, 0, 0, 0};
  return {offsetof(MYSQL_BIND, buffer_type),
          offsetof(MYSQL_BIND, buffer_length),
          offsetof(MYSQL_BIND, is_unsigned),
          offsetof(MYSQL_BIND, buffer),
          offsetof(MYSQL_BIND, length),
          offsetof(MYSQL_BIND, is_null),
          static_cast<std::uint16_t>(sizeof(MYSQL_BIND))};
}

// Gives the bytes to set aside for one value. Dates and times arrive as a MYSQL_TIME whatever
// their text length, strings and the listed blobs take the size the caller gives, and types not
// named, NEWDECIMAL among them, get 255.
unsigned long getMySQLFieldSize(enum_field_types FieldType, unsigned long FieldSize) {
  switch (FieldType) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_ENUM:
      return 1;
    case MYSQL_TYPE_SHORT:
      return 2;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_FLOAT:
      return 4;
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_LONGLONG:
      return 8;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
      return sizeof(MYSQL_TIME);
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
      return FieldSize;
    default:
      return 255;
  }
}

// Minor and sub version take two decimal digits each: 50744 is 5, 7 and 44.
void DecodeMySQLVersioning(unsigned long MySQLVersion, int& MajorVersion, int& MinorVersion,
                           int& SubVersion) {
  MajorVersion = static_cast<int>(MySQLVersion / 10000);
  MinorVersion = static_cast<int>((MySQLVersion % 10000) / 100);
  SubVersion = static_cast<int>(MySQLVersion % 100);
}

// Repacks the version with three digits per part, 50744 becoming 5007044; versions compare in the
// same order as before.
int ConvertMySQLVersionToSQLVersion(unsigned long MySQLVersion) {
  int Major = 0, Minor = 0, Sub = 0;
  DecodeMySQLVersioning(MySQLVersion, Major, Minor, Sub);
  return Major * 1000000 + Minor * 1000 + Sub;
}

// Reads two bytes with the high one first, whatever the machine's own order: the bytes 1 and 2
// give 258. Both bytes must be readable.
std::uint16_t ReverseWordBytes(const void* Src) {
  const auto* P = static_cast<const std::uint8_t*>(Src);
  return static_cast<std::uint16_t>(P[0] * 256 + P[1]);
}

// Takes as many bytes as the value has, so three bytes 1, 0, 2 give 65538. A length of 0 gives 0,
// and bytes after the fourth are not read.
std::uint32_t ReverseLongWordBytes(const void* Src, unsigned Len) {
  const auto* P = static_cast<const std::uint8_t*>(Src);
  std::uint32_t Result = 0;
  for (unsigned i = 0; i < Len && i < 4; ++i) Result = (Result << 8) | P[i];
  return Result;
}

// The same for up to eight bytes, enough for the widest BIT column; a BIT(40) value comes as five.
std::uint64_t ReverseQuadWordBytes(const void* Src, unsigned Len) {
  const auto* P = static_cast<const std::uint8_t*>(Src);
  std::uint64_t Result = 0;
  for (unsigned i = 0; i < Len && i < 8; ++i) Result = (Result << 8) | P[i];
  return Result;
}

// A time part of zeros is accepted too, as in "0000-00-00 00:00:00.000". With any other digit in
// it, as in "0000-00-00 10:00:00", the text falls to the partial test below.
bool IsMySQLZeroDateText(const char* P, std::size_t Len) {
  return Len >= 10 && std::memcmp(P, "0000-00-00", 10) == 0 &&
         std::string_view(P + 10, Len - 10).find_first_not_of(" 0:.") == std::string_view::npos;
}

// True for dates such as "2024-00-15", where the year, month or day is zero but the whole is not
// the zero date. The length is tested first, as the positions after it are read directly.
bool IsMySQLPartialZeroDateText(const char* P, std::size_t Len) {
  if (Len < 10 || P[4] != '-' || P[7] != '-' || IsMySQLZeroDateText(P, Len)) return false;
  // These are the digit positions of yyyy-mm-dd; text that only has its dashes in the right places
  // is no date.
  for (const int I : {0, 1, 2, 3, 5, 6, 8, 9})
    if (P[I] < '0' || P[I] > '9') return false;
  const auto Zero = [&](int From, int Count) {
    return std::string_view(P + From, static_cast<std::size_t>(Count)).find_first_not_of('0') ==
           std::string_view::npos;
  };
  return Zero(0, 4) || Zero(5, 2) || Zero(8, 2);
}

// Quotes the value as the server sent it. Unlike the zero date's exception, this one carries no
// substitute days.
void RaiseMySQLPartialZeroDate(int ColumnIndex, const char* P, std::size_t Len) {
  throw EZValueNotHeld("Value '" + std::string(P, Len) + "' of column " + std::to_string(ColumnIndex) +
                       " is a date with a zero year, month or day, which no date-time holds; select it as "
                       "text to read it");
}

// Meant to run before a date text is converted: it returns only if neither test matches. The two
// exclude each other, so a value gets one clear message.
void CheckMySQLDateTextHeld(const char* P, std::size_t Len, int ColumnIndex) {
  if (IsMySQLZeroDateText(P, Len)) RaiseMySQLZeroDate(ColumnIndex);
  if (IsMySQLPartialZeroDateText(P, Len)) RaiseMySQLPartialZeroDate(ColumnIndex, P, Len);
}

// The exception also carries MySQLZeroDateKeptDays, so whoever catches it has a value to use in
// the date's place.
void RaiseMySQLZeroDate(int ColumnIndex) {
  throw EZValueNotHeld("Value '0000-00-00' of column " + std::to_string(ColumnIndex) +
                           " is the zero date, which no date-time holds; select it as text to read it",
                       MySQLZeroDateKeptDays);
}

}  // namespace tmx
