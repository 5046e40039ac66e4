// String helpers shared by every layer of the database library: delimiters,
// memory compare, prefixes, SQL number text, Boolean words, IPv4 addresses,
// splitting and joining, bytes, quoting, ASCII case-insensitive compare,
// replace-all and currency rounding. "String" is UTF-16 text.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/classes/DateUtils.h"
#include "platform/classes/Types.h"
#include "src/core/ZCompatibility.h"

namespace tmx {

class TStrings;
class TStringList;
class Variant;

// Texts of false and true, indexed by the Boolean.
inline constexpr const char16_t* BoolStrInts[2] = {u"0", u"1"};
inline constexpr const char* BoolStrIntsRaw[2] = {"0", "1"};
inline constexpr const char16_t* BoolStrs[2] = {u"False", u"True"};
inline constexpr const char16_t* BoolStrsW[2] = {u"False", u"True"};
inline constexpr const char* BoolStrsRaw[2] = {"False", "True"};
inline constexpr const char16_t* YesNoStrs[2] = {u"NO", u"YES"};

// Format settings with "." as decimal separator and no thousands separator.
const TFormatSettings& FmtSettFloatDot();

// Currency unit of the last kept decimal and the rounding thresholds, by scale 0 to 4.
inline constexpr std::int32_t CIntTable[5] = {10000, 1000, 100, 10, 1};
inline constexpr std::int64_t CInt64Table[5] = {10000, 1000, 100, 10, 1};
inline constexpr std::int32_t PosHalfModulos[5] = {4445, 445, 45, 5, 0};
inline constexpr std::int32_t NegHalfModulos[5] = {-4445, -445, -45, -5, 0};

// 1-based position of the first (last) character of Str that occurs in
// Delimiters; 0 when none.
std::int32_t FirstDelimiter(const UnicodeString& Delimiters, const UnicodeString& Str);
std::int32_t LastDelimiter(const UnicodeString& Delimiters, const UnicodeString& Str);

// Difference of the first unequal bytes (unsigned), 0 when equal.
std::int32_t ZMemLComp(const void* P1, const void* P2, std::uint32_t Len);
bool MemLCompAnsi(const char* P1, const char* P2, std::int32_t Len);
bool MemLCompUnicode(const char16_t* P1, const char16_t* P2, std::int32_t Len);

bool StartsWith(const RawByteString& Str, const RawByteString& SubStr);
bool StartsWith(const UnicodeString& Str, const UnicodeString& SubStr);
bool EndsWith(const RawByteString& Str, const RawByteString& SubStr);
bool EndsWith(const UnicodeString& Str, const UnicodeString& SubStr);

// SQL number text: "." is the decimal separator; "," is accepted when it
// alone stops the scan; money-like text ("R$ 1.234,56") is normalised. Len 0
// means the text ends at its NUL.
void SQLStrToFloatDef(const char* Value, Extended Def, Extended& Result, std::int32_t Len = 0);
Extended SQLStrToFloatDef(const char* Value, Extended Def, std::int32_t Len = 0);
void SQLStrToFloatDef(const char* Value, double Def, double& Result, std::int32_t Len = 0);
void SQLStrToFloatDef(const char* Value, float Def, float& Result, std::int32_t Len = 0);
void SQLStrToFloatDef(const char* Value, Currency Def, Currency& Result, std::int32_t Len = 0);
void SQLStrToFloatDef(const char* Value, Currency Def, char& DecimalSep, Currency& Result, std::int32_t Len);
void SQLStrToFloatDef(const char16_t* Value, Extended Def, Extended& Result, std::int32_t Len = 0);
Extended SQLStrToFloatDef(const char16_t* Value, Extended Def, std::int32_t Len = 0);
void SQLStrToFloatDef(const char16_t* Value, double Def, double& Result, std::int32_t Len = 0);
void SQLStrToFloatDef(const char16_t* Value, float Def, float& Result, std::int32_t Len = 0);
void SQLStrToFloatDef(const char16_t* Value, Currency Def, Currency& Result, std::int32_t Len = 0);

// Normalises money-like number text of Len characters into Buf (Len + 1
// characters): thousands groups dropped, the decimal separator made ".".
bool CurrToRawBuff(const char* Value, char* Buf, std::int32_t Len);
bool CurrToUnicodeBuf(const char16_t* Value, char16_t* Buf, std::int32_t Len);

// General format, 15 significant digits, "." separator.
UnicodeString FloatToSQLStr(Extended Value);
// Raises EConvertError for invalid text.
Extended SQLStrToFloat(const UnicodeString& Str);
// Number text a server or client library wrote (a decimal, money), spaces
// around it, read with "." whatever the program's locale: every digit the
// extended type holds. Raises EZSQLException "'<text>' is not a number".
Extended ExtendedFromNumberText(const std::string& Text);
// Buffer forms return the characters written (no terminator). FloatToRaw
// uses the process's own format settings.
std::int32_t FloatToRaw(Extended Value, char* Buf);
std::int32_t FloatToSqlRaw(Extended Value, char* Buf);
std::int32_t FloatToSqlUnicode(Extended Value, char16_t* Buf);
RawByteString FloatToRaw(Extended Value);
RawByteString FloatToSqlRaw(Extended Value);

// "Y", "YES", "T", "TRUE", "ON" in any case are true; with CheckInt a
// non-zero integer is true too.
bool StrToBoolEx(const RawByteString& Str, bool CheckInt = true);
bool StrToBoolEx(const UnicodeString& Str, bool CheckInt = true);
bool StrToBoolEx(const char* Str, bool CheckInt, bool IgnoreTrailingSpaces);
bool StrToBoolEx(const char16_t* Str, bool CheckInt, bool IgnoreTrailingSpaces);

bool IsIpAddr(const UnicodeString& Value);

void SplitToStringList(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiters);
std::unique_ptr<TStringList> SplitString(const UnicodeString& Str, const UnicodeString& Delimiters);
void PutSplitString(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiters);
void AppendSplitString(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiters);
void SplitToStringListEx(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiter);
void PutSplitStringEx(TStrings* List, const UnicodeString& Str, const UnicodeString& Delimiter);
UnicodeString ComposeString(const TStrings* List, const UnicodeString& Delimiter);

RawByteString BytesToStr(const TBytes& Value);
TBytes StrToBytes(const RawByteString& Value);
TBytes StrToBytes(const UnicodeString& Value);
Variant BytesToVar(const TBytes& Value);
// Raises Exception SInvalidVarByteArray for anything but a one-dimensional
// byte array.
TBytes VarToBytes(const Variant& Value);

UnicodeString ReplaceChar(char16_t Source, char16_t Target, const UnicodeString& Str);
UnicodeString RemoveChar(char16_t Value, const UnicodeString& Str);

void AppendSepString(UnicodeString& Result, const UnicodeString& Value, const UnicodeString& Delimiter);
void BreakString(const UnicodeString& Str, const UnicodeString& Delimiter, UnicodeString& Left,
                 UnicodeString& Right);
UnicodeString AppendCondition(const UnicodeString& Condition);

// Quote, the text with every quote character doubled, quote.
UnicodeString SQLQuotedStr(const char16_t* Src, std::int32_t Len, char16_t Quote);
RawByteString SQLQuotedStr(const char* Src, std::int32_t Len, char Quote);
UnicodeString SQLQuotedStr(const char16_t* Src, std::int32_t Len, char16_t QuoteLeft, char16_t QuoteRight);
UnicodeString SQLQuotedStr(const UnicodeString& Src, char16_t Quote);
RawByteString SQLQuotedStr(const RawByteString& Src, char Quote);
// Removes enclosing quotes and un-doubles inner ones; an undoubled inner
// quote raises EArgumentException.
UnicodeString SQLDequotedStr(const UnicodeString& Value, char16_t QuoteChar);
UnicodeString SQLDequotedStr(const char16_t* Src, std::int32_t Len, char16_t QuoteChar);
UnicodeString SQLDequotedStr(const UnicodeString& Value, char16_t QuoteLeft, char16_t QuoteRight);
// Keeps a literal with two quote characters away from the (pointer, length)
// form above.
inline UnicodeString SQLDequotedStr(const char16_t* Value, char16_t QuoteLeft, char16_t QuoteRight) {
  return SQLDequotedStr(UnicodeString(Value), QuoteLeft, QuoteRight);
}

// Len characters equal, ASCII letters compared without regard to case.
bool SameText(const char* Val1, const char* Val2, std::int32_t Len);
bool SameText(const char16_t* Val1, const char16_t* Val2, std::int32_t Len);

// Replaces every occurrence of OldPattern by a NewPattern that is not longer;
// a longer NewPattern raises EArgumentException.
RawByteString StringReplaceAll_CS_LToEQ(const RawByteString& Source, const RawByteString& OldPattern,
                                        const RawByteString& NewPattern);

// Rounds to Scale decimals (0 to 3), half away from zero.
Currency RoundCurrTo(const Currency& Value, std::int8_t Scale);

}  // namespace tmx
