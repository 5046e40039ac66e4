#include "src/dbc/ZDbcIntegerConversion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <type_traits>

#include "src/core/ZEncoding.h"
#include "src/core/ZSysUtils.h"

namespace tmx {

namespace {

constexpr Extended TwoTo63 = 9223372036854775808.0L;
constexpr Extended TwoTo64 = 18446744073709551616.0L;

template <class F>
std::string FloatText(F Value) {
  char Buf[64];
  const auto Result = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return std::string(Buf, Result.ptr);
}

std::string_view Trimmed(const char* Text, std::size_t Len) {
  std::string_view S(Text, Len);
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
  return S;
}

// Plain digits after an optional "-", too few to overflow: the usual column
// text, read without the general reader (which gives the same value).
bool ReadShortInteger(const char* Text, std::size_t Len, std::int64_t& Value) {
  const std::size_t First = Len > 0 && Text[0] == '-' ? 1 : 0;
  if (Len == First || Len - First > 18) return false;
  std::int64_t Magnitude = 0;
  for (std::size_t i = First; i < Len; ++i) {
    const unsigned Digit = static_cast<unsigned>(Text[i] - '0');
    if (Digit > 9) return false;
    Magnitude = Magnitude * 10 + Digit;
  }
  Value = First ? -Magnitude : Magnitude;
  return true;
}

bool AllDigits(std::string_view S) {
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

// The digit at Position of the number's digits (whole, then fraction),
// zero beyond them.
char DigitAt(const TZNumberParts& Parts, long Position) {
  const long WholeSize = static_cast<long>(Parts.Whole.size());
  if (Position < WholeSize) return Parts.Whole[Position];
  Position -= WholeSize;
  return Position < static_cast<long>(Parts.Fraction.size()) ? Parts.Fraction[Position] : '0';
}

// The magnitude of the integer part, digit by digit (the fraction is
// truncated); false when it exceeds 64 bits.
bool IntegerMagnitude(const TZNumberParts& Parts, std::uint64_t& Magnitude) {
  const long IntegerDigits = static_cast<long>(Parts.Whole.size()) + Parts.Exponent;
  Magnitude = 0;
  for (long i = 0; i < IntegerDigits; ++i) {
    const unsigned Digit = static_cast<unsigned>(DigitAt(Parts, i) - '0');
    if (Magnitude > (std::numeric_limits<std::uint64_t>::max() - Digit) / 10) return false;
    Magnitude = Magnitude * 10 + Digit;
    // Zeros to the end of the digits keep the magnitude zero however many.
    if (Magnitude == 0 && i >= static_cast<long>(Parts.Whole.size() + Parts.Fraction.size())) return true;
  }
  return true;
}

// Reads number text exactly: Magnitude and Negative of its integer part.
// Raises the conversion error for text that is no number and the range
// error for a magnitude beyond 64 bits.
void ReadIntegerPart(std::string_view S, int ColumnIndex, const char* TypeName, std::uint64_t& Magnitude,
                     bool& Negative) {
  TZNumberParts Parts;
  if (!SplitNumberText(S, Parts)) RaiseNotANumber(std::string(S), ColumnIndex);
  if (!IntegerMagnitude(Parts, Magnitude)) RaiseIntegerOutOfRange(std::string(S), ColumnIndex, TypeName);
  Negative = Parts.Negative && Magnitude != 0;
}

// "inf", "infinity" or "nan" in any letter case after an optional sign.
bool ReadNonFinite(std::string_view S, Extended& Value) {
  bool Negative = false;
  if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
    Negative = S.front() == '-';
    S.remove_prefix(1);
  }
  if (S.size() < 3 || S.size() > 8) return false;
  std::string Lower(S);
  for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  if (Lower == "nan") {
    Value = std::numeric_limits<Extended>::quiet_NaN();
  } else if (Lower == "inf" || Lower == "infinity") {
    Value = std::numeric_limits<Extended>::infinity();
  } else {
    return false;
  }
  if (Negative) Value = -Value;
  return true;
}

// Values from_chars leaves (overflow, subnormals) read by the C library in
// the "C" locale, which gives the infinities and the subnormal values.
template <class F>
F ReadBeyondRange(const std::string& Text) {
  static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  if constexpr (std::is_same_v<F, float>)
    return strtof_l(Text.c_str(), nullptr, CLocale);
  else if constexpr (std::is_same_v<F, double>)
    return strtod_l(Text.c_str(), nullptr, CLocale);
  else
    return strtold_l(Text.c_str(), nullptr, CLocale);
}

template <class F>
const char* FloatTypeName() {
  if constexpr (std::is_same_v<F, float>)
    return "single";
  else if constexpr (std::is_same_v<F, double>)
    return "double";
  else
    return "extended";
}

template <class F>
F ReadFloat(std::string_view S, int ColumnIndex) {
  S = Trimmed(S.data(), S.size());
  // The common text (what servers write of a finite number) read at once:
  // from_chars takes exactly the syntax checked below but a leading "+",
  // and gives the same value; anything else takes the checked road.
  F Quick = 0;
  const auto QuickRead = std::from_chars(S.data(), S.data() + S.size(), Quick);
  if (QuickRead.ec == std::errc() && QuickRead.ptr == S.data() + S.size() && std::isfinite(Quick)) [[likely]]
    return Quick;
  Extended NonFinite = 0;
  if (ReadNonFinite(S, NonFinite)) return static_cast<F>(NonFinite);
  TZNumberParts Parts;
  if (!SplitNumberText(S, Parts)) RaiseNotANumber(std::string(S), ColumnIndex);
  // The syntax is checked: from_chars takes all of it but a leading "+".
  std::string_view Unsigned = S;
  if (Unsigned.front() == '+') Unsigned.remove_prefix(1);
  F Value = 0;
  const auto Read = std::from_chars(Unsigned.data(), Unsigned.data() + Unsigned.size(), Value);
  if (Read.ec == std::errc::result_out_of_range) Value = ReadBeyondRange<F>(std::string(Unsigned));
  if (std::isinf(Value)) RaiseIntegerOutOfRange(std::string(S), ColumnIndex, FloatTypeName<F>());
  return Value;
}

// Text of UTF-16 code units: number text is ASCII, anything else is no
// number.
std::string NarrowNumberText(const char16_t* Text, std::size_t Len, int ColumnIndex) {
  std::string Narrow(Len, '\0');
  for (std::size_t i = 0; i < Len; ++i) {
    if (Text[i] >= 0x80) RaiseNotANumber(ZConvertStringToUTF8(UnicodeString(Text, Len), zCP_UTF8), ColumnIndex);
    Narrow[i] = static_cast<char>(Text[i]);
  }
  return Narrow;
}

// The currency of number text, by the one checked road of numbers: exact to
// four places, half away from zero beyond them.
Currency ReadCurrency(std::string_view S, int ColumnIndex) {
  S = Trimmed(S.data(), S.size());
  if (!IsDecimalNumberText(S)) RaiseNotANumber(std::string(S), ColumnIndex);
  if (const auto Value = CurrencyOfDecimalText(S)) return *Value;
  RaiseIntegerOutOfRange(std::string(S), ColumnIndex, "currency");
}

}  // namespace

// Beyond any text's length, so that holding an exponent at it changes no
// result ("1" with 100,002 zeros and "e-100001" is 10), while the sums of an
// exponent and a digit count cannot overflow.
constexpr long ExponentBound = std::numeric_limits<long>::max() / 16;

bool SplitNumberText(std::string_view S, TZNumberParts& Parts) {
  Parts = TZNumberParts{};
  if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
    Parts.Negative = S.front() == '-';
    S.remove_prefix(1);
  }
  const std::size_t E = S.find_first_of("eE");
  std::string_view Mantissa = S.substr(0, E);
  if (E != std::string_view::npos) {
    std::string_view Exp = S.substr(E + 1);
    bool NegativeExponent = false;
    if (!Exp.empty() && (Exp.front() == '-' || Exp.front() == '+')) {
      NegativeExponent = Exp.front() == '-';
      Exp.remove_prefix(1);
    }
    if (Exp.empty() || !AllDigits(Exp)) return false;
    long Value = 0;
    for (char C : Exp) Value = std::min(Value * 10 + (C - '0'), ExponentBound);
    Parts.Exponent = NegativeExponent ? -Value : Value;
  }
  const std::size_t Point = Mantissa.find('.');
  Parts.Whole = Mantissa.substr(0, Point);
  Parts.Fraction = Point == std::string_view::npos ? std::string_view() : Mantissa.substr(Point + 1);
  return (!Parts.Whole.empty() || !Parts.Fraction.empty()) && AllDigits(Parts.Whole) &&
         AllDigits(Parts.Fraction);
}

void RaiseIntegerOutOfRange(const std::string& Value, int ColumnIndex, const char* TypeName,
                            const char* Owner) {
  // "an unsigned", "an 8-bit", "an extended"
  const bool Vowel = std::string_view("aeiou8").find(TypeName[0]) != std::string_view::npos;
  throw EZValueNotHeld("Value " + Value + " of " + Owner + " " + std::to_string(ColumnIndex) +
                       " is out of the range of " + (Vowel ? "an " : "a ") + TypeName);
}

std::int64_t CheckedInt64(Extended Value, int ColumnIndex, const char* Owner) {
  if (!(Value > -TwoTo63 - 1 && Value < TwoTo63))
    RaiseIntegerOutOfRange(FloatText(Value), ColumnIndex, IntegerTypeName<std::int64_t>().c_str(), Owner);
  return static_cast<std::int64_t>(std::trunc(Value));
}

std::uint64_t CheckedUInt64(Extended Value, int ColumnIndex, const char* Owner) {
  if (!(Value > -1 && Value < TwoTo64))
    RaiseIntegerOutOfRange(FloatText(Value), ColumnIndex, IntegerTypeName<std::uint64_t>().c_str(), Owner);
  return static_cast<std::uint64_t>(std::trunc(Value));
}

std::int64_t Int64FromNumberText(const char* Text, std::size_t Len, int ColumnIndex) {
  std::int64_t Value;
  if (ReadShortInteger(Text, Len, Value)) return Value;
  const std::string_view S = Trimmed(Text, Len);
  const std::string TypeName = IntegerTypeName<std::int64_t>();
  std::uint64_t Magnitude = 0;
  bool Negative = false;
  ReadIntegerPart(S, ColumnIndex, TypeName.c_str(), Magnitude, Negative);
  constexpr std::uint64_t Limit = std::uint64_t{1} << 63;
  if (Magnitude > (Negative ? Limit : Limit - 1))
    RaiseIntegerOutOfRange(std::string(S), ColumnIndex, TypeName.c_str());
  return Negative ? static_cast<std::int64_t>(0 - Magnitude) : static_cast<std::int64_t>(Magnitude);
}

std::uint64_t UInt64FromNumberText(const char* Text, std::size_t Len, int ColumnIndex) {
  const std::string_view S = Trimmed(Text, Len);
  const std::string TypeName = IntegerTypeName<std::uint64_t>();
  std::uint64_t Magnitude = 0;
  bool Negative = false;
  // "-0" and "-0.5" are zero; any other negative number is out of range.
  ReadIntegerPart(S, ColumnIndex, TypeName.c_str(), Magnitude, Negative);
  if (Negative) RaiseIntegerOutOfRange(std::string(S), ColumnIndex, TypeName.c_str());
  return Magnitude;
}

template <class F>
F FloatFromNumberText(const char* Text, std::size_t Len, int ColumnIndex) {
  return ReadFloat<F>(std::string_view(Text, Len), ColumnIndex);
}

template <class F>
F FloatFromNumberText(const char16_t* Text, std::size_t Len, int ColumnIndex) {
  return ReadFloat<F>(NarrowNumberText(Text, Len, ColumnIndex), ColumnIndex);
}

template float FloatFromNumberText<float>(const char*, std::size_t, int);
template double FloatFromNumberText<double>(const char*, std::size_t, int);
template Extended FloatFromNumberText<Extended>(const char*, std::size_t, int);
template float FloatFromNumberText<float>(const char16_t*, std::size_t, int);
template double FloatFromNumberText<double>(const char16_t*, std::size_t, int);
template Extended FloatFromNumberText<Extended>(const char16_t*, std::size_t, int);

Currency CurrencyFromNumberText(const char* Text, std::size_t Len, int ColumnIndex) {
  return ReadCurrency(std::string_view(Text, Len), ColumnIndex);
}

Currency CurrencyFromNumberText(const char16_t* Text, std::size_t Len, int ColumnIndex) {
  return ReadCurrency(NarrowNumberText(Text, Len, ColumnIndex), ColumnIndex);
}

Currency CurrencyFromFloat(Extended Value, int ColumnIndex, const char* Owner) {
  if (const auto Result = CurrencyOfFloat(Value)) return *Result;
  RaiseIntegerOutOfRange(ShortestFloatText(Value), ColumnIndex, "currency", Owner);
}

void RaiseNotANumber(const std::string& Text, int ColumnIndex, const char* Owner) {
  throw EZValueNotHeld("Value '" + Text + "' of " + Owner + " " + std::to_string(ColumnIndex) +
                       " is not a number");
}

}  // namespace tmx
