#include "src/dbc/ZDbcIntegerConversion.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "src/core/ZSysUtils.h"

namespace tmx {

namespace {

constexpr Extended TwoTo63 = 9223372036854775808.0L;
constexpr Extended TwoTo64 = 18446744073709551616.0L;

std::string FloatText(Extended Value) {
  char Buf[64];
  const auto Result = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return std::string(Buf, Result.ptr);
}

std::string_view Trimmed(const char* Text, std::size_t Len) {
  std::string_view S(Text, Len);
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
  if (!S.empty() && S.front() == '+') S.remove_prefix(1);
  return S;
}

// Whole-text integer parse: true when S is an integer (Value set, or out of
// range reported through OutOfRange).
template <class T>
bool ParseWholeInteger(std::string_view S, T& Value, bool& OutOfRange) {
  const auto Result = std::from_chars(S.data(), S.data() + S.size(), Value);
  if (Result.ptr != S.data() + S.size()) return false;
  OutOfRange = Result.ec == std::errc::result_out_of_range;
  return Result.ec == std::errc() || OutOfRange;
}

// Whole-text decimal parse ("12.5", "1e3"); false for other text.
bool ParseWholeFloat(std::string_view S, Extended& Value) {
  if (S.empty()) return false;
  const auto Result = std::from_chars(S.data(), S.data() + S.size(), Value);
  if (Result.ptr != S.data() + S.size()) return false;
  if (Result.ec == std::errc::result_out_of_range) {
    // Too small to hold is zero, too large is an infinity of the text's sign.
    const std::size_t Exponent = S.find_first_of("eE");
    const bool Tiny = Exponent != std::string_view::npos && Exponent + 1 < S.size() && S[Exponent + 1] == '-';
    Value = Tiny ? 0 : (S.front() == '-' ? -HUGE_VALL : HUGE_VALL);
  }
  return Result.ec == std::errc() || Result.ec == std::errc::result_out_of_range;
}

// Plain digits after an optional "-", too few to overflow: the usual column
// text, read without the general parser (which gives the same value).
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

template <class T, class FromFloat>
T FromNumberText(const char* Text, std::size_t Len, int ColumnIndex, FromFloat Convert) {
  const std::string_view S = Trimmed(Text, Len);
  T Value = 0;
  bool OutOfRange = false;
  if (ParseWholeInteger(S, Value, OutOfRange)) {
    if (OutOfRange) RaiseIntegerOutOfRange(std::string(S), ColumnIndex, IntegerTypeName<T>().c_str());
    return Value;
  }
  Extended Float = 0;
  if (ParseWholeFloat(S, Float)) return Convert(Float, ColumnIndex, "column");
  return 0;
}

}  // namespace

void RaiseIntegerOutOfRange(const std::string& Value, int ColumnIndex, const char* TypeName,
                            const char* Owner) {
  const bool Vowel = TypeName[0] == 'u' || TypeName[0] == '8';  // "an unsigned", "an 8-bit"
  throw EZSQLException("Value " + Value + " of " + Owner + " " + std::to_string(ColumnIndex) +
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
  return FromNumberText<std::int64_t>(Text, Len, ColumnIndex, CheckedInt64);
}

std::uint64_t UInt64FromNumberText(const char* Text, std::size_t Len, int ColumnIndex) {
  const std::string_view S = Trimmed(Text, Len);
  // "-0" and "-0.5" are zero; any other negative number is out of range.
  if (!S.empty() && S.front() == '-') {
    Extended Float = 0;
    if (ParseWholeFloat(S, Float)) return CheckedUInt64(Float, ColumnIndex);
    return 0;
  }
  return FromNumberText<std::uint64_t>(Text, Len, ColumnIndex, CheckedUInt64);
}

}  // namespace tmx
