#include "drivers/sqlite/ZDbcSqLiteUtils.h"

#include <cctype>
#include <cmath>

#include "src/core/ZEncoding.h"
#include "src/core/ZMiscUtils.h"

namespace tmx {

namespace {

bool Contains(const RawByteString& S, const char* Part) {
  return S.find(Part) != RawByteString::npos;
}
bool StartsWithText(const RawByteString& S, const char* Prefix) {
  return S.rfind(Prefix, 0) == 0;
}
bool EndsWithText(const RawByteString& S, const char* Suffix) {
  const RawByteString Tail(Suffix);
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

void SkipBlanks(const RawByteString& S, std::size_t& At) {
  while (At < S.size() && S[At] == ' ') ++At;
}

// An integer with leading blanks and an optional sign; false when no digit.
bool ReadInteger(const RawByteString& S, std::size_t& At, int& Value) {
  SkipBlanks(S, At);
  bool Negative = false;
  if (At < S.size() && (S[At] == '-' || S[At] == '+')) Negative = S[At++] == '-';
  const std::size_t Start = At;
  long long V = 0;
  while (At < S.size() && std::isdigit(static_cast<unsigned char>(S[At])) && V < 100000000)
    V = V * 10 + (S[At++] - '0');
  while (At < S.size() && std::isdigit(static_cast<unsigned char>(S[At]))) ++At;
  Value = static_cast<int>(Negative ? -V : V);
  return At > Start;
}

// Cuts "(...)" off the name; false (nothing read) when the bracket is not
// a well-formed precision and scale.
bool ReadPrecisionAndScale(RawByteString& Name, int& Precision, int& Decimals) {
  const std::size_t Open = Name.find('(');
  if (Open == RawByteString::npos) return false;
  std::size_t At = Open + 1;
  if (!ReadInteger(Name, At, Precision)) Precision = 0;
  SkipBlanks(Name, At);
  if (At < Name.size() && Name[At] == ',') {
    ++At;
    if (!ReadInteger(Name, At, Decimals)) Decimals = 0;
    SkipBlanks(Name, At);
    if (At >= Name.size() || Name[At] != ')') {
      Precision = Decimals = 0;
      return false;
    }
  } else if (At >= Name.size() || Name[At] != ')') {
    Precision = 0;
    return false;
  }
  std::size_t Cut = Open;
  while (Cut > 0 && Name[Cut - 1] == ' ') --Cut;
  Name.resize(Cut);
  return true;
}

TZSQLType TypeOfName(const RawByteString& N) {
  if (N.empty()) return stString;
  if (StartsWithText(N, "BOOL")) return stBoolean;
  if (Contains(N, "INT")) {
    if (StartsWithText(N, "TINY")) return stShort;
    if (StartsWithText(N, "SMALL")) return stSmall;
    if (StartsWithText(N, "BIG") || N == "INTEGER") return stLong;
    return stInteger;
  }
  // A column of numeric affinity keeps an integer that fits 64 bits as that
  // integer and other numbers as doubles: only a decimal holds both exactly.
  if (N == "NUMERIC" || N == "DECIMAL" || N == "NUMBER") return stBigDecimal;
  if (StartsWithText(N, "REAL") || StartsWithText(N, "FLOAT") || StartsWithText(N, "DOUB")) return stDouble;
  if (EndsWithText(N, "MONEY")) return stCurrency;
  if (Contains(N, "CHAR")) return StartsWithText(N, "LONG") ? stAsciiStream : stString;
  if (EndsWithText(N, "BINARY")) return stBytes;
  if (N == "DATE") return stDate;
  if (N == "TIME") return stTime;
  if (N == "TIMESTAMP" || N == "DATETIME") return stTimestamp;
  if (Contains(N, "BLOB")) return stBinaryStream;
  if (Contains(N, "CLOB") || Contains(N, "TEXT")) return stAsciiStream;
  return stString;
}

// Money keeps the places its column declares, a currency's four when it
// declares none (a field rounds what is typed to its column's places);
// places past a currency's four are an exact decimal's.
TZSQLType MoneyAtItsPlaces(bool Declared, int& Decimals) {
  if (!Declared) Decimals = 4;
  return Decimals > 4 ? stBigDecimal : stCurrency;
}

}  // namespace

void CheckSQLiteError(IZSQLitePlainDriver* PlainDriver, sqlite3* Handle, int ErrorCode,
                      TZLoggingCategory LogCategory, const RawByteString& LogMessage,
                      PZConSettings ConSettings, bool ExtendedMessage) {
  if (ErrorCode == SQLITE_OK || ErrorCode == SQLITE_ROW || ErrorCode == SQLITE_DONE) return;
  const RawByteString ErrorString = PlainDriver->ErrorString(Handle, ErrorCode);
  const RawByteString Message = ExtendedMessage ? PlainDriver->ErrorMessage(Handle) : RawByteString();
  const RawByteString Error =
      Message.empty() ? ErrorString : "Error: " + ErrorString + "\r\nMessage: " + Message;
  if (IZDriverManager* Manager = DriverManager())
    Manager->LogError(LogCategory, ConSettings ? ConSettings->Protocol : RawByteString(), LogMessage,
                      ErrorCode, Error);
  throw EZSQLException(ErrorCode, u"SQL Error: " + ZConvertUTF8ToString(Error, zCP_UTF8));
}

TZSQLType ConvertSQLiteTypeToSQLType(RawByteString& TypeName, int UndefinedVarcharAsStringLength,
                                     int& Precision, int& Decimals, TZControlsCodePage CtrlsCPType) {
  for (char& C : TypeName) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  Precision = Decimals = 0;
  const bool Declared = ReadPrecisionAndScale(TypeName, Precision, Decimals);
  TZSQLType Result = TypeOfName(TypeName);
  if (Result == stCurrency) Result = MoneyAtItsPlaces(Declared, Decimals);
  // SQLite keeps every integer in 64 bits whatever its column declares: an
  // INT column holds millisecond stamps as readily as small numbers, so only
  // a declared precision narrows it.
  if (Result == stInteger)
    Result = Precision <= 0 ? stLong
             : Precision <= 2 ? stByte
             : Precision <= 4 ? stSmall
             : Precision <= 9 ? stInteger
                              : stLong;
  if (Result == stString && Precision == 0) {
    if (UndefinedVarcharAsStringLength == 0)
      Result = stAsciiStream;
    else
      Precision = UndefinedVarcharAsStringLength;
  }
  if (CtrlsCPType == cCP_UTF16) {
    if (Result == stString) Result = stUnicodeString;
    if (Result == stAsciiStream) Result = stUnicodeStream;
  }
  return Result;
}

int ConvertSQLiteVersionToSQLVersion(const char* Version) {
  const RawByteString Text = Version ? Version : "";
  int Parts[3] = {0, 0, 0};
  std::size_t At = 0;
  for (int& Part : Parts) {
    std::size_t Next = At;
    if (!ReadInteger(Text, Next, Part)) Part = 0;
    At = Next < Text.size() ? Next + 1 : Next;
  }
  return EncodeSQLVersioning(Parts[0], Parts[1], Parts[2]);
}

namespace {

constexpr std::int64_t MsPerDay = 86400000;
// 1899-12-30 00:00 and the last millisecond of 9999-12-31 on SQLite's scale
// of milliseconds.
constexpr std::int64_t JulianMsOfDateZero = 208657598400000;
constexpr std::int64_t LastJulianMs = 464269060799999;
// SQLite takes no number from here up as a Julian day.
constexpr double JulianDayLimit = 5373484.5;

}  // namespace

TDateTime TZJulianMoment::DateTime() const {
  const double Fraction = static_cast<double>(TimeMs) / MsPerDay;
  return Day >= 0 ? static_cast<double>(Day) + Fraction : static_cast<double>(Day) - Fraction;
}

double TZJulianMoment::Days() const {
  return static_cast<double>(Day) + static_cast<double>(TimeMs) / MsPerDay;
}

TDateTime TZJulianMoment::Time() const {
  return static_cast<double>(TimeMs) / MsPerDay;
}

bool JulianDayToMoment(double JulianDay, TZJulianMoment& Moment) {
  if (!(JulianDay >= 0 && JulianDay < JulianDayLimit)) return false;
  const auto JulianMs = static_cast<std::int64_t>(JulianDay * MsPerDay + 0.5);
  if (JulianMs > LastJulianMs) return false;
  const std::int64_t Ms = JulianMs - JulianMsOfDateZero;
  // The day rounds down: before 1899-12-30 too.
  Moment.Day = Ms >= 0 ? Ms / MsPerDay : -((-Ms + MsPerDay - 1) / MsPerDay);
  Moment.TimeMs = Ms - Moment.Day * MsPerDay;
  return true;
}

double DateTimeToJulianDay(TDateTime Value) {
  const double Day = std::trunc(Value);
  const std::int64_t Ms =
      static_cast<std::int64_t>(Day) * MsPerDay + std::llround(std::fabs(Value - Day) * MsPerDay);
  return static_cast<double>(Ms + JulianMsOfDateZero) / MsPerDay;
}

}  // namespace tmx
