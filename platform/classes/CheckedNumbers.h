// The one road for narrowing a number: every conversion that may lose a
// value (a 64-bit integer to a smaller one, decimal text to currency, text
// or a floating value to an integer) is answered here, exactly or not at
// all. Each gives the exact value or nothing (std::nullopt); the caller
// raises its own error, naming its field, column or parameter. None of them
// rounds a value into another silently, wraps, or reads garbage as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/classes/Types.h"

namespace tmx {

// An integer as T when T holds it.
template <class T, class V>
std::optional<T> NarrowedInteger(V value) {
  if (!std::in_range<T>(value)) return std::nullopt;
  return static_cast<T>(value);
}

// Whether the text is a number in C's decimal syntax, whole: an optional
// sign, digits with an optional '.' (a digit on at least one side), then
// optionally 'e' or 'E', an optional sign and digits. No blanks, no
// hexadecimal ("0x10", "0x1p-2"), no words, no grouping.
bool IsDecimalNumberText(std::string_view text);

// Integer text: an optional sign and digits, blanks around; nothing for any
// other text ("abc", "12abc", "", "1.5", "1e3") and for a value beyond
// 64 bits ("9223372036854775808").
std::optional<std::int64_t> Int64OfIntegerText(std::string_view text);

// Decimal text (C's syntax, blanks around) whose value is an integer within
// 64 bits, as that integer ("5.000", "-12", "1.5e3"); nothing for a
// fraction ("1.5"), a value beyond the range or text that is no number.
std::optional<std::int64_t> Int64OfDecimalText(std::string_view text);

// Decimal text (as above) rounded to an integer half away from zero by its
// exact digits ("2.5" is 3, "-0.5" is -1, "0.49999999999999999999" is 0),
// as the servers' CAST of a decimal to an integer rounds it; nothing beyond
// 64 bits or for text that is no number.
std::optional<std::int64_t> RoundedInt64OfDecimalText(std::string_view text);

// Decimal text (C's syntax, blanks around) as currency, read digit by digit:
// exact to `places` fraction digits (0 to 4; a currency holds four), rounded
// once, half away from zero, by the digits beyond them ("0.00495" at two
// places is 0.00, "-0.005" is -0.01). Nothing for text that is no number and
// for a value beyond the currency range (NaN and the infinities included).
std::optional<Currency> CurrencyOfDecimalText(std::string_view text, int places = 4);

// A floating value as currency by its shortest text, so that it rounds as the
// decimal it was written as (0.1 is 0.1000, not the binary value below it; a
// double widened to extended reads as the double); nothing for NaN, an
// infinity or a value beyond the currency range.
std::optional<Currency> CurrencyOfFloat(long double value);

// A currency's exact decimal text, without trailing zeros ("-12.5", "3").
std::string CurrencyDecimalText(Currency value);

// The shortest text that reads back as the value; a double widened to
// extended is written as that double ("0.1", not its 21 binary digits).
std::string ShortestFloatText(long double value);

// A value as a single (the nearest), or nothing when no single holds it: a
// finite value that would become an infinity, or one other than zero that
// would become zero. Subnormals, NaN and the infinities themselves are
// singles.
std::optional<float> NarrowedFloat(long double value);

// A floating value that is an integer within 64 bits, as that integer;
// nothing for a fraction (1.5), NaN, an infinity or a value beyond the range.
std::optional<std::int64_t> Int64OfIntegralFloat(long double value);

}  // namespace tmx
