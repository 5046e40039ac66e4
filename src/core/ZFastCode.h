// Numbers to decimal text and decimal text to numbers, for raw (8-bit) and
// UTF-16 text. Only ASCII digits, signs, points and hexadecimal letters are
// produced and accepted; no locale is consulted.
//
// Scanners report an error position ("code"): 0 when the whole text is one
// valid number, otherwise the 1-based position of the first character not
// taken.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "platform/classes/Types.h"
#include "src/core/ZCompatibility.h"

namespace tmx {

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

// "00" to "99", two characters per entry.
inline constexpr char TwoDigitLookupRaw[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The same pairs as two UTF-16 units packed into 32 bits (first in the low half).
constexpr std::array<std::uint32_t, 100> FillTwoDigitLoopLW() {
  std::array<std::uint32_t, 100> table{};
  for (int i = 0; i < 100; ++i)
    table[i] = static_cast<std::uint32_t>(TwoDigitLookupRaw[2 * i]) |
               (static_cast<std::uint32_t>(TwoDigitLookupRaw[2 * i + 1]) << 16);
  return table;
}
inline constexpr std::array<std::uint32_t, 100> TwoDigitLookupLW = FillTwoDigitLoopLW();

inline constexpr std::int64_t Int64Tower[19] = {1LL,
                                                10LL,
                                                100LL,
                                                1000LL,
                                                10000LL,
                                                100000LL,
                                                1000000LL,
                                                10000000LL,
                                                100000000LL,
                                                1000000000LL,
                                                10000000000LL,
                                                100000000000LL,
                                                1000000000000LL,
                                                10000000000000LL,
                                                100000000000000LL,
                                                1000000000000000LL,
                                                10000000000000000LL,
                                                100000000000000000LL,
                                                1000000000000000000LL};
inline constexpr std::uint64_t UInt64Tower[20] = {1ULL,
                                                  10ULL,
                                                  100ULL,
                                                  1000ULL,
                                                  10000ULL,
                                                  100000ULL,
                                                  1000000ULL,
                                                  10000000ULL,
                                                  100000000ULL,
                                                  1000000000ULL,
                                                  10000000000ULL,
                                                  100000000000ULL,
                                                  1000000000000ULL,
                                                  10000000000000ULL,
                                                  100000000000000ULL,
                                                  1000000000000000ULL,
                                                  10000000000000000ULL,
                                                  100000000000000000ULL,
                                                  1000000000000000000ULL,
                                                  10000000000000000000ULL};

inline constexpr Extended EBase = 10.0L;
inline constexpr double DBase = 10.0;
inline constexpr float SBase = 10.0f;

// Number of decimal digits (1 for 0).
std::uint8_t GetOrdinalDigits(std::uint64_t Value);
std::uint8_t GetOrdinalDigits(std::uint32_t Value);

// ---------------------------------------------------------------------------
// Integer to text
// ---------------------------------------------------------------------------

// Buffer forms: write the text at Buf; when PEnd is given it receives the
// position after the last character, otherwise a NUL is written there.
void IntToRaw(std::int32_t Value, char* Buf, char** PEnd);
void IntToRaw(std::uint32_t Value, char* Buf, char** PEnd);
void IntToRaw(std::int64_t Value, char* Buf, char** PEnd);
void IntToRaw(std::uint64_t Value, char* Buf, char** PEnd);
void IntToUnicode(std::int32_t Value, char16_t* Buf, char16_t** PEnd);
void IntToUnicode(std::uint32_t Value, char16_t* Buf, char16_t** PEnd);
void IntToUnicode(std::int64_t Value, char16_t* Buf, char16_t** PEnd);
void IntToUnicode(std::uint64_t Value, char16_t* Buf, char16_t** PEnd);

// Digit writers: exactly Digits digits of Value, right-aligned and
// zero-padded, no terminator.
void IntToRaw(std::uint32_t Value, char* Buf, std::uint8_t Digits);
void IntToRaw(std::uint64_t Value, char* Buf, std::uint8_t Digits);
void IntToUnicode(std::uint32_t Value, char16_t* Buf, std::uint8_t Digits);
void IntToUnicode(std::uint64_t Value, char16_t* Buf, std::uint8_t Digits);

// String forms, for every integer width.
RawByteString IntToRaw(std::int64_t Value);
RawByteString IntToRaw(std::uint64_t Value);
UnicodeString IntToUnicode(std::int64_t Value);
UnicodeString IntToUnicode(std::uint64_t Value);
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t> &&
         !std::same_as<T, std::uint64_t>) RawByteString IntToRaw(T Value) {
  if constexpr (std::is_signed_v<T>)
    return IntToRaw(static_cast<std::int64_t>(Value));
  else
    return IntToRaw(static_cast<std::uint64_t>(Value));
}
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t> &&
         !std::same_as<T, std::uint64_t>) UnicodeString IntToUnicode(T Value) {
  if constexpr (std::is_signed_v<T>)
    return IntToUnicode(static_cast<std::int64_t>(Value));
  else
    return IntToUnicode(static_cast<std::uint64_t>(Value));
}

// Currency with up to four decimals, trailing fraction zeros dropped.
void CurrToRaw(Currency Value, char* Buf, char** PEnd);
void CurrToUnicode(Currency Value, char16_t* Buf, char16_t** PEnd);

// ---------------------------------------------------------------------------
// Text to integer
// ---------------------------------------------------------------------------

// Terminated scanners. A nil pointer gives code 1 and 0.
std::int32_t ValRawInt(const char* S, std::int32_t& Code);
std::int32_t ValUnicodeLong(const char16_t* S, std::int32_t& Code);
std::int64_t ValInt64Raw(const char* S, std::int32_t& Code);
std::int64_t ValInt64Unicode(const char16_t* S, std::int32_t& Code);
std::uint64_t ValUInt64Raw(const char* S, std::int32_t& Code);
std::uint64_t ValUInt64Unicode(const char16_t* S, std::int32_t& Code);

// End-pointer scanners over [Buf, PEnd): PEnd stays unchanged when the range
// is exactly one number, otherwise it is set to the stop position.
std::int32_t ValUnicodeInt(const char16_t* Buf, const char16_t*& PEnd);
std::int64_t ValUnicodeInt64(const char16_t* Buf, const char16_t*& PEnd);
std::uint64_t ValUnicodeUInt64(const char16_t* Buf, const char16_t*& PEnd);

// Raising forms: EConvertError "'%s' is not a valid integer value".
std::int32_t RawToInt(const RawByteString& S);
std::int32_t RawToInt(const char* S);
std::int32_t UnicodeToInt(const UnicodeString& S);
std::int64_t RawToInt64(const RawByteString& S);
std::int64_t UnicodeToInt64(const UnicodeString& S);
std::uint64_t RawToUInt64(const RawByteString& S);
std::uint64_t UnicodeToUInt64(const UnicodeString& S);

// Default forms: the value when the text is valid or its scan stopped at a
// blank, else Default.
std::int32_t RawToIntDef(const RawByteString& S, std::int32_t Default);
std::int32_t RawToIntDef(const char* S, std::int32_t Default);
std::int32_t UnicodeToIntDef(const UnicodeString& S, std::int32_t Default);
std::int32_t UnicodeToIntDef(const char16_t* S, std::int32_t Default);
std::int32_t UnicodeToIntDef(const char16_t* Buf, const char16_t* PEnd, std::int32_t Default);
std::int64_t RawToInt64Def(const RawByteString& S, std::int64_t Default);
std::int64_t RawToInt64Def(const char* S, std::int64_t Default);
std::int64_t UnicodeToInt64Def(const UnicodeString& S, std::int64_t Default);
std::int64_t UnicodeToInt64Def(const char16_t* S, std::int64_t Default);
std::int64_t UnicodeToInt64Def(const char16_t* Buf, const char16_t* PEnd, std::int32_t Default);
std::uint64_t RawToUInt64Def(const RawByteString& S, std::uint64_t Default);
std::uint64_t RawToUInt64Def(const char* S, std::uint64_t Default);
std::uint64_t UnicodeToUInt64Def(const UnicodeString& S, std::uint64_t Default);
std::uint64_t UnicodeToUInt64Def(const char16_t* S, std::uint64_t Default);
std::uint64_t UnicodeToUInt64Def(const char16_t* Buf, const char16_t* PEnd, std::int32_t Default);

// Raises the integer error for S.
[[noreturn]] void StrToIntError(const char* S);
[[noreturn]] void StrToIntError(const UnicodeString& S);

// ---------------------------------------------------------------------------
// Text to floating point and currency
// ---------------------------------------------------------------------------

// Blanks, a sign, digits, DecimalSep and digits, an exponent. The result is
// the correctly rounded nearest value; on invalid text the value read so far
// is returned with the error position.
Extended ValRawExt(const char* S, char DecimalSep, std::int32_t& Code);
double ValRawDbl(const char* S, char DecimalSep, std::int32_t& Code);
float ValRawSin(const char* S, char DecimalSep, std::int32_t& Code);
Extended ValUnicodeExt(const char16_t* S, char16_t DecimalSep, std::int32_t& Code);
double ValUnicodeDbl(const char16_t* S, char16_t DecimalSep, std::int32_t& Code);
float ValUnicodeSin(const char16_t* S, char16_t DecimalSep, std::int32_t& Code);

// Len characters are scanned; Len stays unchanged when they form a valid
// number with at most four decimals, otherwise it receives the 0-based index
// of the character that stopped the scan (Len + 1 when the text ended without
// a digit). A value beyond the currency range stops the scan at the digit
// that does not fit.
Currency ValRawCurr(const char* S, char DecimalSep, std::int32_t& Len);
Currency ValUnicodeCurr(const char16_t* S, char16_t DecimalSep, std::int32_t& Len);

void RawToFloatDef(const char* S, char DecimalSep, Extended Default, Extended& Result);
void RawToFloatDef(const char* S, char DecimalSep, double Default, double& Result);
void RawToFloatDef(const char* S, char DecimalSep, float Default, float& Result);
Extended UnicodeToFloatDef(const char16_t* S, char16_t DecimalSep, Extended Default);
void UnicodeToFloatDef(const char16_t* S, char16_t DecimalSep, Extended Default, Extended& Result);
void UnicodeToFloatDef(const char16_t* S, char16_t DecimalSep, double Default, double& Result);
void UnicodeToFloatDef(const char16_t* S, char16_t DecimalSep, float Default, float& Result);
// Raises EConvertError "'%s' is not a valid floating point value".
Extended RawToFloat(const char* S, char DecimalSep);

// ---------------------------------------------------------------------------
// Other routines
// ---------------------------------------------------------------------------

// Truncation toward zero; EInvalidOp outside the Int64 range and for
// infinities and NaN.
std::int64_t Trunc(Extended X);
std::int64_t Trunc(double X);
std::int64_t Trunc(float X);

Extended FastIntPower(Extended Base, std::int32_t Exponent);
double FastIntPower(double Base, std::int32_t Exponent);
float FastIntPower(float Base, std::int32_t Exponent);

// 1-based position of the first occurrence at or after Offset, 0 when none.
std::int32_t Pos(const RawByteString& SubStr, const RawByteString& Str);
std::int32_t Pos(const UnicodeString& SubStr, const UnicodeString& Str);
std::int32_t PosEx(const RawByteString& SubStr, const RawByteString& S, std::int32_t Offset = 1);
std::int32_t PosEx(const char* SubStr, const char* Str, std::int32_t SubStrLen, std::int32_t StrLen,
                   std::int32_t Offset);
std::int32_t PosEx(const char16_t* SubStr, const char16_t* Str, std::int32_t SubStrLen, std::int32_t StrLen,
                   std::int32_t Offset);

}  // namespace tmx
