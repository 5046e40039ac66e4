/*
 * Turns PostgreSQL's conventions into the driver's own terms and back: server types to column
 * types, bytes to literals and bytea text, libpq errors to log entries and exceptions, localized
 * money to plain decimals. Escaping runs byte by byte and hands the multibyte scanner's state from
 * one byte to the next, so that a backslash inside a character is told from a real one. An error
 * goes from the connection's message to the log and then, in most cases, into an exception. Money
 * takes two steps in order: a format is learned from three sample texts, then amounts are read
 * strictly under it.
 */
#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/SysUtils.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"

namespace tmx {

namespace {

TZSQLType StringType(PZConSettings ConSettings) {
  return ConSettings && ConSettings->CPType == cCP_UTF16 ? stUnicodeString : stString;
}

TZSQLType TextStreamType(PZConSettings ConSettings) {
  return ConSettings && ConSettings->CPType == cCP_UTF16 ? stUnicodeStream : stAsciiStream;
}

// Searching backwards from position 0 can match only at the start, so the rest of S is not
// scanned.
bool StartsWithText(const UnicodeString& S, const char16_t* Prefix) {
  return S.rfind(Prefix, 0) == 0;
}

bool IsTextStreamOid(std::uint32_t Oid) {
  static constexpr std::array<std::uint32_t, 33> Single = {
      22,   25,   30,   114,  143,  629,  651,  719,  791,  1034, 1040, 1041, 1115, 1182, 1183, 1185, 1187,
      1231, 1263, 1270, 1561, 1563, 2201, 2949, 2951, 3643, 3644, 3645, 3735, 3770, 3802, 0,    0};
  if ((Oid >= 1000 && Oid <= 1028) || (Oid >= 2207 && Oid <= 2211)) return true;
  // The table ends in two padding zeros, so the test for 0 keeps a zero OID from being found there
  // and taken for text.
  return Oid != 0 && std::find(Single.begin(), Single.end(), Oid) != Single.end();
}

// Only the low three bits count, so AppendOctal can pass a shifted byte without masking off its
// higher digits.
char OctalDigit(unsigned Value) {
  return static_cast<char>('0' + (Value & 7));
}

// Writes exactly three digits, as DecodeString expects after a backslash: a quote, 0x27, gives 047
// and a backslash, 0x5C, gives 134.
void AppendOctal(RawByteString& Out, unsigned char C) {
  Out += OctalDigit(C >> 6);
  Out += OctalDigit(C >> 3);
  Out += OctalDigit(C);
}

bool IsOctal(char C) {
  return C >= '0' && C <= '7';
}

// libpq ends its messages with a newline, hence the trim. With no connection, no settings or a
// code page of zCP_NONE the bytes are read as UTF-8.
UnicodeString ServerText(const RawByteString& Text, IZConnection* Connection) {
  const RawByteString Trimmed = Trim(Text);
  if (Connection) {
    PZConSettings CS = Connection->GetConSettings();
    if (CS && CS->ClientCodePage && CS->ClientCodePage->CP != zCP_NONE)
      return ZRawToUnicode(Trimmed, CS->ClientCodePage->CP);
  }
  return ZRawToUnicode(Trimmed, zCP_UTF8);
}

void LogPostgreSQLError(IZConnection* Connection, TZLoggingCategory LogCategory,
                        const RawByteString& LogMessage, const RawByteString& Error) {
  const RawByteString Protocol = Connection && Connection->GetConSettings()
                                     ? Connection->GetConSettings()->Protocol
                                     : RawByteString("some PostgreSQL protocol");
  DriverManager()->LogError(LogCategory, Protocol, LogMessage, 0, Error);
}

}  // namespace

// Exact names are tried before the prefix tests, and a name that matches nothing gives stUnknown.
// The OID overload makes the same choices by number, so a change here usually needs one there.
TZSQLType PostgreSQLToSQLType(PZConSettings ConSettings, bool OIDAsBlob, const UnicodeString& TypeName) {
  UnicodeString Name = TypeName;
  for (char16_t& C : Name)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  auto Is = [&Name](std::initializer_list<const char16_t*> Names) {
    for (const char16_t* N : Names)
      if (Name == N) return true;
    return false;
  };
  if (Is({u"interval", u"char", u"bpchar", u"varchar", u"bit", u"varbit"})) return StringType(ConSettings);
  if (Is({u"text", u"citext"})) return TextStreamType(ConSettings);
  // OIDAsBlob swaps two mappings: when set, an oid column is a binary stream and bytea is plain
  // bytes; otherwise the oid is a number and bytea is the stream.
  if (Name == u"oid") return OIDAsBlob ? stBinaryStream : stLongWord;
  if (Is({u"name", u"enum", u"cidr", u"inet", u"macaddr"})) return stString;
  if (Name == u"int2") return stSmall;
  if (Name == u"int4") return stInteger;
  if (Name == u"int8") return stLong;
  if (Name == u"float4") return stFloat;
  if (Is({u"float8", u"decimal", u"numeric"})) return stDouble;
  if (Name == u"money") return stCurrency;
  if (Name == u"bool") return stBoolean;
  if (Name == u"date") return stDate;
  if (Name == u"time") return stTime;
  if (Is({u"datetime", u"timestamp", u"timestamptz", u"abstime"})) return stTimestamp;
  if (Name == u"regproc") return stString;
  if (Name == u"bytea") return OIDAsBlob ? stBytes : stBinaryStream;
  // PostgreSQL names an array type after its element type with a leading underscore, so _int4 ends
  // up here and is treated as text.
  if (Is({u"int2vector", u"oidvector"}) || StartsWithText(Name, u"_")) return TextStreamType(ConSettings);
  if (Name == u"uuid") return stGUID;
  if (StartsWithText(Name, u"json")) return TextStreamType(ConSettings);
  return stUnknown;
}

TZSQLType PostgreSQLToSQLType(PZConSettings ConSettings, bool OIDAsBlob, std::uint32_t TypeOid) {
  switch (TypeOid) {
    case 16:
      return stBoolean;
    case 17:
      return OIDAsBlob ? stBytes : stBinaryStream;
    case 18:
    case 1042:
    case 1043:
    case 1186:
      return StringType(ConSettings);
    case 19:
    case 24:
    case 650:
    case 829:
    case 869:
    case 1560:
    case 1562:
      return stString;
    case 20:
      return stLong;
    case 21:
      return stSmall;
    case 23:
      return stInteger;
    case 26:
      return OIDAsBlob ? stBinaryStream : stLongWord;
    case 700:
      return stFloat;
    case 701:
    case 1700:
      return stDouble;
    case 702:
    case 1114:
    case 1184:
      return stTimestamp;
    case 790:
      return stCurrency;
    case 1082:
      return stDate;
    case 1083:
      return stTime;
    case 2950:
      return stGUID;
    default:
      return IsTextStreamOid(TypeOid) ? TextStreamType(ConSettings) : stUnknown;
  }
}

// Stat counts down through a character: in the two-byte sets a lead byte gives 2, its trail byte
// 1, and a byte on its own 0. Callers start at 0 and feed the bytes in order, because what a byte
// means depends on the one before. An Id without a case gives 0.
int pg_CS_stat(int Stat, unsigned char C, int Id) {
  if (C == 0) Stat = 0;
  switch (Id) {
    case 1:  // EUC_JP
      // 0x8F opens a three-byte character, whose states run 3, 2, 1.
      if (Stat < 3 && C == 0x8F) return 3;
      if (Stat != 2 && (C == 0x8E || C > 0xA0)) return 2;
      return Stat == 2 ? 1 : 0;
    case 2:
    case 3:
    case 41:
    case 37:  // EUC_CN, EUC_KR, JOHAB, BIG5
      if (Stat < 2 && C > 0xA0) return 2;
      return Stat == 2 ? 1 : 0;
    case 4:  // EUC_TW
      // 0x8E opens a four-byte character, whose states run 4, 3, 2, 1.
      if (Stat < 4 && C == 0x8E) return 4;
      if (Stat == 4 && C > 0xA0) return 3;
      if ((Stat == 3 || Stat < 2) && C > 0xA0) return 2;
      return Stat == 2 ? 1 : 0;
    case 6:
    case 43:  // UTF8, UNICODE
      // The highest bound is tested first, since a lead byte such as 0xE2 passes the lower ones
      // too. The last byte gives 0 here, not 1: the euro sign, E2 82 AC, runs 3, 2, 0.
      if (Stat < 2 && C >= 0x80) {
        if (C >= 0xFC) return 6;
        if (C >= 0xF8) return 5;
        if (C >= 0xF0) return 4;
        if (C >= 0xE0) return 3;
        if (C >= 0xC0) return 2;
        return Stat;
      }
      return Stat > 2 && C > 0x7F ? Stat - 1 : 0;
    case 36:  // SJIS
      if (Stat < 2 && C > 0x80 && (C <= 0x9F || C >= 0xE0)) return 2;
      return Stat == 2 ? 1 : 0;
    case 38:
    case 39:  // GBK, UHC
      if (Stat < 2 && C > 0x7F) return 2;
      return Stat == 2 ? 1 : 0;
    case 40:  // GB18030
      if (Stat < 2 && C > 0x80) return 2;
      // A digit as the second byte means a four-byte character: 81 30 81 30 runs 2, 3, 3, 1. Any
      // other second byte ends a two-byte one.
      if (Stat == 2) return C >= '0' && C <= '9' ? 3 : 1;
      if (Stat == 3) return C >= '0' && C <= '9' ? 1 : 3;
      return 0;
    default:
      return 0;
  }
}

// In the octal form it's becomes it\047s, in the standard form it''s. The octal form works only
// where the server reads backslash escapes: either the setting is off or the E prefix is written
// here.
RawByteString PGEscapeString(const char* Source, std::size_t Length, PZConSettings ConSettings, bool Quoted,
                             bool StandardConformingStrings) {
  // Without a client code page the id is 0, for which the scanner stays in state 0, so each
  // backslash counts as a real one.
  const int CharSetId = ConSettings && ConSettings->ClientCodePage ? ConSettings->ClientCodePage->ID : 0;
  RawByteString Result;
  Result.reserve(Length + 3);
  const bool OctalForm = !StandardConformingStrings || Quoted;
  if (Quoted) Result += StandardConformingStrings ? "E'" : "'";
  int Stat = 0;
  for (std::size_t i = 0; i < Length; ++i) {
    const unsigned char C = static_cast<unsigned char>(Source[i]);
    // The scanner has to see every byte before the decision. In SJIS the pair 83 5C is one
    // character: 83 gives 2 and 5C gives 1, so this 5C is copied, as escaping it would split the
    // character. A quote or a zero byte is special in any state.
    Stat = pg_CS_stat(Stat, C, CharSetId);
    const bool Special = C == 0 || C == '\'' || (C == '\\' && Stat == 0);
    if (Special && OctalForm) {
      Result += '\\';
      AppendOctal(Result, C);
    } else if (C == '\'') {
      Result += "''";  // the standard form: a quote is doubled, a backslash stays
    } else {
      Result += static_cast<char>(C);
    }
  }
  if (Quoted) Result += '\'';
  return Result;
}

// The output is printable ASCII whatever the input, so no code page matters here. A zero byte
// gives \000 in the standard form and \\000 in the escape form, where the literal's own parsing
// takes one backslash away first.
RawByteString EncodeBinaryString(const char* Source, std::size_t Length, bool Quoted,
                                 bool StandardConformingStrings) {
  // Inside a literal the server reads backslash escapes only in the escape
  // form: there each bytea backslash is written twice.
  const bool EscapeForm = !StandardConformingStrings || Quoted;
  const char* Backslashes = EscapeForm ? "\\\\" : "\\";
  RawByteString Result;
  Result.reserve(Length * 2 + 3);
  if (Quoted) Result += StandardConformingStrings ? "E'" : "'";
  for (std::size_t i = 0; i < Length; ++i) {
    const unsigned char C = static_cast<unsigned char>(Source[i]);
    if (C < 0x20 || C > 0x7E || C == '\'' || C == '\\') {
      Result += Backslashes;
      AppendOctal(Result, C);
    } else {
      Result += static_cast<char>(C);
    }
  }
  if (Quoted) Result += '\'';
  return Result;
}

RawByteString DecodeString(const RawByteString& Value) {
  RawByteString Result;
  Result.reserve(Value.size());
  const std::size_t N = Value.size();
  for (std::size_t i = 0; i < N; ++i) {
    const char C = Value[i];
    if (C != '\\' || i + 1 >= N) {
      Result += C;
    } else if (Value[i + 1] == '\\' || Value[i + 1] == '\'') {
      Result += Value[++i];
    } else if (i + 3 < N && IsOctal(Value[i + 1]) && IsOctal(Value[i + 2]) && IsOctal(Value[i + 3])) {
      // Three digits make one byte: \047 is 0 * 64 + 4 * 8 + 7 = 39, the quote.
      Result +=
          static_cast<char>(((Value[i + 1] - '0') << 6) | ((Value[i + 2] - '0') << 3) | (Value[i + 3] - '0'));
      i += 3;
    } else {
      Result += C;  // not an escape: the backslash is a character of its own
    }
  }
  return Result;
}

RawByteString CheckPostgreSQLError(IZConnection* Connection, IZPostgreSQLPlainDriver* PlainDriver,
                                   PGconn* Handle, TZLoggingCategory LogCategory,
                                   const RawByteString& LogMessage, PGresult* ResultHandle) {
  const char* ErrorText = Handle ? PlainDriver->GetErrorMessage(Handle) : nullptr;
  // Without a handle or a message there is nothing to report, and ResultHandle is left as it is.
  if (ErrorText == nullptr || *ErrorText == 0) return RawByteString();
  // This text and the SQLSTATE below are copied because libpq owns the originals: the SQLSTATE
  // goes with PQclear, the message may change with the next call on the connection.
  const RawByteString Error = ErrorText;
  const RawByteString SQLState =
      ResultHandle ? RawByteString(PlainDriver->GetResultErrorField(ResultHandle, PG_DIAG_SQLSTATE))
                   : RawByteString();
  const bool ConnectionLost = PlainDriver->GetStatus(Handle) == CONNECTION_BAD;
  if (ResultHandle) PlainDriver->PQclear(ResultHandle);
  // Without a result SQLState is empty, so then only the lost connection can end in a return
  // instead of an exception.
  if ((ConnectionLost && LogCategory == lcUnprepStmt) || SQLState == "42P18") {
    LogPostgreSQLError(Connection, LogCategory, LogMessage, Error);
    return SQLState;
  }
  RaisePostgreSQLError(Connection, LogCategory, LogMessage, Error, SQLState);
}

void RaisePostgreSQLError(IZConnection* Connection, TZLoggingCategory LogCategory,
                          const RawByteString& LogMessage, const RawByteString& Error,
                          const RawByteString& SQLState) {
  // Logging has to come before the throw. The log gets the server's bytes as they came, the
  // exception gets the trimmed and decoded text.
  LogPostgreSQLError(Connection, LogCategory, LogMessage, Error);
  throw EZSQLException(ZRawToUnicode(SQLState, zCP_UTF8), u"SQL Error: " + ServerText(Error, Connection));
}

void LogPostgreSQLNotice(const char* Message) {
  if (DriverManager()->HasLoggingListener())
    DriverManager()->LogMessage(lcOther, "Postgres NOTICE",
                                Message ? RawByteString(Message) : RawByteString());
}

void DrainPostgreSQLResults(IZPostgreSQLPlainDriver* PlainDriver, PGconn* Handle) {
  while (PGresult* Pending = PlainDriver->PGGetResult(Handle)) PlainDriver->PQclear(Pending);
}

std::uint16_t GetMinorVersion(const UnicodeString& Value) {
  std::uint32_t Result = 0;
  for (char16_t C : Value) {
    if (C < u'0' || C > u'9') break;
    Result = Result * 10 + static_cast<std::uint32_t>(C - u'0');
    // Stops at 65535, so "70000" gives 65535 rather than a wrapped number, and Result stays far
    // from overflowing its 32 bits.
    if (Result > 0xFFFF) return 0xFFFF;
  }
  return static_cast<std::uint16_t>(Result);
}

namespace {

bool IsAsciiDigit(char C) {
  return C >= '0' && C <= '9';
}

}  // namespace

namespace {

// The digits at the start of Text, one group of them.
std::size_t DigitRun(std::string_view Text) {
  std::size_t N = 0;
  while (N < Text.size() && IsAsciiDigit(Text[N])) ++N;
  return N;
}

// Splits a sample of the server's money text around its number: Number is
// the number's own text (its digits and separators).
bool SplitMoneySample(std::string_view Sample, std::string& Prefix, std::string_view& Number, std::string& Suffix) {
  // For "-$1.00" the prefix is "-$", the number "1.00" and the suffix empty. Number is a view,
  // valid only as long as the text behind Sample.
  const std::size_t First = Sample.find_first_of("0123456789");
  const std::size_t Last = Sample.find_last_of("0123456789");
  if (First == std::string_view::npos) return false;
  Prefix = std::string(Sample.substr(0, First));
  Number = Sample.substr(First, Last + 1 - First);
  Suffix = std::string(Sample.substr(Last + 1));
  return true;
}

}  // namespace

// Works on a local copy, so Format is unchanged when the samples do not fit. "$1.00", "-$1.00" and
// "$1,000,000.00" give the point ".", two fraction digits, the separator "," and groups of three.
bool MoneyFormatOf(std::string_view Samples, TZMoneyFormat& Format) {
  const std::size_t End1 = Samples.find('\n');
  const std::size_t End2 = End1 == std::string_view::npos ? End1 : Samples.find('\n', End1 + 1);
  if (End2 == std::string_view::npos) return false;
  const std::string_view One = Samples.substr(0, End1), MinusOne = Samples.substr(End1 + 1, End2 - End1 - 1),
                         Million = Samples.substr(End2 + 1);
  TZMoneyFormat F;
  std::string_view OneNumber, MinusOneNumber, MillionNumber;
  std::string MillionPrefix, MillionSuffix;
  if (!SplitMoneySample(One, F.PositivePrefix, OneNumber, F.PositiveSuffix) ||
      !SplitMoneySample(MinusOne, F.NegativePrefix, MinusOneNumber, F.NegativeSuffix) ||
      !SplitMoneySample(Million, MillionPrefix, MillionNumber, MillionSuffix) || OneNumber != MinusOneNumber ||
      MillionPrefix != F.PositivePrefix || MillionSuffix != F.PositiveSuffix)
    return false;
  // "1", or "1" and the decimal point (one byte) before the fraction's zeros.
  if (OneNumber.size() == 1) {
    F.FractionDigits = 0;
  } else {
    F.Point = OneNumber[1];
    F.FractionDigits = static_cast<int>(OneNumber.size()) - 2;
    if (OneNumber[0] != '1' || IsAsciiDigit(F.Point) || F.FractionDigits < 1 ||
        DigitRun(OneNumber.substr(2)) != OneNumber.size() - 2)
      return false;
    if (MillionNumber.size() < OneNumber.size() - 1 ||
        MillionNumber.substr(MillionNumber.size() - (OneNumber.size() - 1)) != OneNumber.substr(1))
      return false;
    MillionNumber.remove_suffix(OneNumber.size() - 1);
  }
  // "1", a separator and the last group of the million's whole part.
  F.Group = 0;
  // Counts digits from the right up to the separator. The size test comes first so that the index
  // cannot wrap below zero.
  while (F.Group < MillionNumber.size() && IsAsciiDigit(MillionNumber[MillionNumber.size() - 1 - F.Group]))
    ++F.Group;
  const std::size_t FirstRun = DigitRun(MillionNumber);
  // Nothing but digits means no grouping, which is kept as an empty separator and Group 0;
  // ReadMoneyWhole then sets no limit on the first run.
  if (F.Group == MillionNumber.size()) {
    if (MillionNumber != "1000000") return false;
    F.Separator.clear();
    F.Group = 0;
  } else {
    // A separator may take several bytes, as a no-break space does in UTF-8, so everything up to
    // the next digit is taken.
    std::size_t SeparatorEnd = FirstRun;
    while (SeparatorEnd < MillionNumber.size() && !IsAsciiDigit(MillionNumber[SeparatorEnd])) ++SeparatorEnd;
    F.Separator = std::string(MillionNumber.substr(FirstRun, SeparatorEnd - FirstRun));
  }
  Format = F;
  return true;
}

namespace {

// The whole part of a money amount as the format writes it: "0", or digits
// not starting with 0 in groups of Group from the right under Separator (the
// first group one to Group digits). Appends its digits to Digits.
bool ReadMoneyWhole(std::string_view Text, const TZMoneyFormat& F, std::string& Digits) {
  // With groups of three "1,234" gives 1234, while "1234" fails because its first run is longer
  // than a group. On failure Digits may be partly filled.
  std::size_t Run = DigitRun(Text);
  if (Run == 0 || (Text[0] == '0' && Run > 1) || (F.Group > 0 && Run > F.Group)) return false;
  if (Text[0] == '0' && Run != Text.size()) return false;
  Digits.append(Text.substr(0, Run));
  Text.remove_prefix(Run);
  while (!Text.empty()) {
    if (F.Separator.empty() || Text.substr(0, F.Separator.size()) != F.Separator) return false;
    Text.remove_prefix(F.Separator.size());
    Run = DigitRun(Text);
    if (Run != F.Group) return false;
    Digits.append(Text.substr(0, Run));
    Text.remove_prefix(Run);
  }
  return true;
}

// The amount between a prefix and a suffix as plain decimal text.
bool ReadMoneyNumber(std::string_view Text, const TZMoneyFormat& F, std::string& Digits) {
  const auto Fraction = static_cast<std::size_t>(F.FractionDigits);
  if (Fraction == 0) return ReadMoneyWhole(Text, F, Digits);
  // The size test makes room for one whole digit, the point and the fraction, and keeps the
  // subtractions after it from wrapping.
  if (Text.size() < Fraction + 2 || Text[Text.size() - Fraction - 1] != F.Point ||
      DigitRun(Text.substr(Text.size() - Fraction)) != Fraction ||
      !ReadMoneyWhole(Text.substr(0, Text.size() - Fraction - 1), F, Digits))
    return false;
  Digits += '.';
  Digits.append(Text.substr(Text.size() - Fraction));
  return true;
}

bool Framed(std::string_view Text, const std::string& Prefix, const std::string& Suffix) {
  // The length test keeps prefix and suffix from sharing bytes and PlainMoneyText's length
  // subtraction from wrapping.
  return Text.size() >= Prefix.size() + Suffix.size() && Text.substr(0, Prefix.size()) == Prefix &&
         Text.substr(Text.size() - Suffix.size()) == Suffix;
}

}  // namespace

bool PlainMoneyText(const char* P, std::size_t Len, const TZMoneyFormat& Format, RawByteString& Plain) {
  const std::string_view Text(P, Len);
  std::string Digits;
  // "-$1,234.56" loses its frame, then its separators, and gives "-1234.56". "-$0.00" has no digit
  // but zeros, so it is refused here and then fails the positive form too.
  if (Framed(Text, Format.NegativePrefix, Format.NegativeSuffix) &&
      ReadMoneyNumber(Text.substr(Format.NegativePrefix.size(),
                                  Text.size() - Format.NegativePrefix.size() - Format.NegativeSuffix.size()),
                      Format, Digits) &&
      Digits.find_first_not_of("0.") != std::string::npos) {
    // The server writes no negative zero.
    Plain = "-" + Digits;
    return true;
  }
  // The negative attempt may have left digits behind, which would otherwise be put before the
  // positive ones.
  Digits.clear();
  if (Framed(Text, Format.PositivePrefix, Format.PositiveSuffix) &&
      ReadMoneyNumber(Text.substr(Format.PositivePrefix.size(),
                                  Text.size() - Format.PositivePrefix.size() - Format.PositiveSuffix.size()),
                      Format, Digits)) {
    Plain = Digits;
    return true;
  }
  return false;
}

}  // namespace tmx
