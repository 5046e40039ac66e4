// Exact decimals as text. Parameter values as plain digits: the exact text
// of a decimal or currency value for servers and client decimal types that
// read no exponent ("100000" where the shortest text is "1e+05"). The row
// cache keeps DECIMAL/NUMERIC values as such plain text (every digit the
// server sent, to any length) and converts them per getter here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// Number text with its exponent worked into the digits ("1e+05" becomes
// "100000", "-1.5e-3" "-0.0015"); text without an exponent, text that is no
// number ("1e+-5") and a value of more than a thousand digits beside the
// point come back unchanged.
RawByteString PlainDecimalText(const RawByteString& NumberText);

// The exact text of a numeric parameter value of Type (every digit its value
// has, plain digits); NaN and the infinities are refused, and so is a value
// whose exponent no server's decimal reaches (1e100000000 is not written out
// as a hundred million digits).
RawByteString DecimalParamText(IZClientVariantManager* ClientVarManager, TZVariant& Value, TZSQLType Type);

// The currency a currency parameter holds, exactly (its text as SetCurrency
// gives it, or a number rounded to four places as its text reads); one
// beyond the currency range is refused.
Currency CurrencyParamValue(IZClientVariantManager* ClientVarManager, TZVariant& Value);

// Number text as plain decimal text: an optional "-", digits, and "." with
// digits when there is a fraction ("+1.50" -> "1.50", " 1e3 " -> "1000",
// "-.5" -> "-0.5", "7." -> "7"). The syntax is C's, as the floating getters
// read it (SplitNumberText, blanks around); the digits are kept as written
// (the scale a server sent stays). False when Text is no number ("1,5",
// ".", "+-5") and when its exponent would write more than a thousand digits
// beside the point, which sets TooLong when given.
bool PlainDecimalOf(std::string_view Text, std::string& Plain, bool* TooLong = nullptr);

// Plain decimal text as a column of Scale places holds it: rounded half
// away from zero where it has more places ("1.005" at 2 is "1.01", at 0
// "2.5" is "3"), as written where it has no more ("1.5" at 10 stays), and
// without a sign when it is zero ("-0.00" is "0.00", "-0.004" at 2 "0.00").
std::string DecimalTextAtScale(std::string_view Plain, int Scale);

// Whether Text is plain decimal text already ("-"?, digits, "." with digits).
bool IsPlainDecimalText(std::string_view Text);

// The text a decimal keeps for a value that is not a finite number: "NaN",
// "Infinity" or "-Infinity" for those words (any letter case, "inf" too,
// blanks around); "0" for any other text.
std::string NonFiniteDecimalText(std::string_view Text);

// Orders two decimal texts (plain, or one of the texts above) by value (-1,
// 0, 1); "1.50" equals "1.5", "-0" equals "0"; -Infinity comes before every
// number, Infinity after, NaN last.
int CompareDecimalText(std::string_view A, std::string_view B);

// Whether a plain decimal text is zero.
bool DecimalTextIsZero(std::string_view Text);

// Exact arithmetic of plain decimal texts, giving plain decimal text (no
// zeros that mean nothing: "1.50" + "1" is "2.5"): the sum, the difference
// and the product keep every digit.
std::string AddDecimalText(std::string_view A, std::string_view B);
std::string SubtractDecimalText(std::string_view A, std::string_view B);
std::string MultiplyDecimalText(std::string_view A, std::string_view B);
// The number of digits after the point a decimal quotient keeps.
inline constexpr int DecimalQuotientPlaces = 30;
// The quotient rounded half away from zero to DecimalQuotientPlaces digits
// after the point; false when B is zero.
bool DivideDecimalText(std::string_view A, std::string_view B, std::string& Quotient);

}  // namespace tmx
