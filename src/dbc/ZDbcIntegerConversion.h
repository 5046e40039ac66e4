// The integer getters of every result set: a value that fits the requested
// integer type is answered (a fraction truncated toward zero, as a cast
// does), one that does not raises EZSQLException naming the column, never a
// silently wrong number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/classes/CheckedNumbers.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// A value that the type asked for cannot hold, or text that is no number:
// what the raisers below throw, and what a row flags as a value not held.
class EZValueNotHeld : public EZSQLException {
 public:
  using EZSQLException::EZSQLException;
  // A moment no date-time holds (a year past 9999, BC, infinity) keeps its
  // place among the column's values: its day count from 1899-12-30 (the
  // time of day added, an infinity as such), by which the sort, the filter
  // and Locate order it while a read of it raises.
  EZValueNotHeld(const std::string& Msg, double KeptDays) : EZSQLException(Msg), KeptDays(KeptDays) {}
  std::optional<double> KeptDays;
};

// "Value <Value> of column <ColumnIndex> is out of the range of a(n) <TypeName>";
// Owner names what the index counts ("column", "parameter").
[[noreturn]] void RaiseIntegerOutOfRange(const std::string& Value, int ColumnIndex, const char* TypeName,
                                         const char* Owner = "column");

// The name of an integer type in the range error ("32-bit integer",
// "unsigned 16-bit integer").
template <class T>
std::string IntegerTypeName() {
  return std::string(std::numeric_limits<T>::is_signed ? "" : "unsigned ") +
         std::to_string(std::numeric_limits<T>::digits + (std::numeric_limits<T>::is_signed ? 1 : 0)) +
         "-bit integer";
}

// Narrows an integer to T, or raises.
template <class T, class V>
T CheckedInteger(V Value, int ColumnIndex, const char* Owner = "column") {
  if (const std::optional<T> Narrowed = NarrowedInteger<T>(Value)) return *Narrowed;
  RaiseIntegerOutOfRange(std::to_string(Value), ColumnIndex, IntegerTypeName<T>().c_str(), Owner);
}

// The integer part of a floating value as a 64-bit integer, or raises
// (NaN and infinities included).
std::int64_t CheckedInt64(Extended Value, int ColumnIndex, const char* Owner = "column");
std::uint64_t CheckedUInt64(Extended Value, int ColumnIndex, const char* Owner = "column");

// The integer part of number text ("42", "-7", "42.00", "12.5", "1e3",
// spaces around), read digit by digit (never through a floating value, which
// would round long text): range-checked as above. Text that is no number
// raises (RaiseNotANumber).
std::int64_t Int64FromNumberText(const char* Text, std::size_t Len, int ColumnIndex);
std::uint64_t UInt64FromNumberText(const char* Text, std::size_t Len, int ColumnIndex);

// Number text in C's decimal syntax, split into its parts: an optional sign,
// digits with an optional "." (a digit on at least one side of it), then
// optionally "e" or "E", an optional sign and digits ("-12.5e3", "+.5",
// "7."). Text is taken whole, without blanks around. The parts point into
// Text; an exponent beyond any text's length is held at a bound that changes
// no value. False when Text is anything else ("." "-." "1.5." "+-5" ".e5"
// "1,5" "1e+-5").
struct TZNumberParts {
  bool Negative = false;
  std::string_view Whole, Fraction;
  long Exponent = 0;
};
bool SplitNumberText(std::string_view Text, TZNumberParts& Parts);

// The floating getters of every driver and of the cache on number text:
// the whole text in C's decimal syntax (a sign, digits with "." as the
// point, an exponent; "inf", "infinity" and "nan" in any letter case) with
// spaces and tabs around, read as the nearest value of F (float, double,
// Extended). Anything else raises RaiseNotANumber (a decimal comma, a
// thousands group, hexadecimal digits, a line end, empty text); a finite
// value beyond F raises the range error.
template <class F>
F FloatFromNumberText(const char* Text, std::size_t Len, int ColumnIndex);
template <class F>
F FloatFromNumberText(const char16_t* Text, std::size_t Len, int ColumnIndex);

// Number text as a currency value, read digit by digit: exact to four
// places, rounded half away from zero beyond them ("12.34565" is 12.3457,
// "-0.00005" is -0.0001). Text that is no number raises as above, a value
// beyond the currency range raises the range error.
Currency CurrencyFromNumberText(const char* Text, std::size_t Len, int ColumnIndex);
Currency CurrencyFromNumberText(const char16_t* Text, std::size_t Len, int ColumnIndex);
// A floating value as currency by the same rule, read from its shortest
// text (so 12.34565 rounds as the decimal it was written as); NaN and the
// infinities raise the range error.
Currency CurrencyFromFloat(Extended Value, int ColumnIndex, const char* Owner = "column");

// "Value '<Text>' of <Owner> <ColumnIndex> is not a number".
[[noreturn]] void RaiseNotANumber(const std::string& Text, int ColumnIndex, const char* Owner = "column");

}  // namespace tmx
