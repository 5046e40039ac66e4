// The exact values of decimals in the dataset components: a number as its
// exact decimal text, the checked narrowing to a 64-bit integer, and the
// variant manager of the filters, which reckons with decimals exactly.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/classes/Variant.h"
#include "platform/dataset/Fields.h"
#include "src/core/ZVariant.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// The exact value of a number as decimal text: plain digits ("-12.50"), or
// "NaN", "Infinity", "-Infinity". Integers give their digits, a floating
// value carrying the text it was read from (a decimal column's value in a
// filter, a number written in the filter text) that text, any other floating
// value its shortest text, and text that is a number its digits. False for
// anything else (a text that is no number, a date, bytes).
bool ExactDecimalTextOf(const TZVariant& Value, std::string& Text);

// The one checked conversion of a key or constant compared with an integer
// column: the exact 64-bit integer Value holds (an integer; a number without
// fraction, "7", "-7.00", "1e3", 2.0; a boolean as 0 or 1). False for
// anything else: a fraction, text that is no number ("abc", "12abc", ""),
// a value beyond the 64-bit range, NaN. Never a truncation or a 0 for text.
// The variant's exact decimal text goes through the library's one checked
// narrowing (Int64OfDecimalText, platform/classes/CheckedNumbers.h).
bool ExactInt64Of(const TZVariant& Value, std::int64_t& Out);

// A value as the platform's variant, a decimal that carries its text as that
// exact text (every digit, where a double would keep 17).
Variant ExactVariantOf(const TZVariant& Value);
// Key values given as the platform's variant (one, or an array), each as
// the value it is compared as: a currency as its exact decimal (a double
// holds 15 of its digits), every other value as DecodeVariant reads it.
TZVariantDynArray ExactValuesOf(const Variant& Values);

// The fields whose records keep a decimal's exact text.
inline bool IsDecimalField(const TField* Field) {
  return Field->DataType() == ftExtended || Field->DataType() == ftFMTBcd;
}
// A decimal field's exact text on the current row of the result set
// (empty when the column is null).
std::string ColumnDecimalText(IZResultSet* ResultSet, int Column);

// Number text as the exact decimal text CompareDecimalText orders.
bool DecimalOfText(std::string_view Text, std::string& Out);
// A floating value that carries the text it was read from.
bool CarriesDecimalText(const TZVariant& Value);
// ASCII text (number text) as the UTF-16 a variant's text slot holds.
UnicodeString AsciiToU16(std::string_view Text);
// A decimal's value that carries its exact text, as filters and searches
// compare it.
TZVariant DecimalValue(std::string_view Text);

// A key or constant compared with a float column, as the servers compare
// it: rounded once to the column's precision (a single's for a FLOAT/REAL
// column, a double's for the others) from the exact text it carries or is
// ("0.3", "1e23", "Infinity", "NaN"), or from its value; the two floats are
// then compared exactly by CompareFloatTotal (NaN equal to NaN and after
// every number, as PostgreSQL and the dataset's sort order it). False for a
// key that is no number or lies past the precision's range: it equals no
// value of the column.
bool FloatKeyOf(const TZVariant& Key, bool Single, double& Out);

// The variant manager of the dataset's filters: two numbers of which one is
// a decimal (a floating value that carries its text) compare by their exact
// values, so that decimals differing in the last of 38 digits differ; a
// float (a float field's value, or one reckoned from it) and a number
// compare at a double's precision, exactly, as the servers compare a double
// with a number; every other comparison is the process-wide manager's.
//
// Arithmetic with a decimal is exact: +, - and * keep every digit, / gives
// the quotient rounded half away from zero to DecimalQuotientPlaces (30)
// digits after the point; two integers' quotient is truncated toward zero
// (-7 / 2 is -3); integers that would overflow 64 bits go on as decimals.
// Two texts compare by the user's locale (ZLocaleCompare). An integer
// compared with a float compares as floats. A text compared with an exact
// number or a float, on either side, is compared by value when it is a
// number, and orders after every number when it is not.
// A moment, or a text read as one by Manager: a time past a day or below
// zero ("-61:18:52.93", "100:00:00") as its signed number of days, as a time
// column holds it; a date or timestamp outside the years 1 to 9999 in ISO
// style ("10000-01-01", "4713-01-01 BC") as the day count its column keeps.
// Either as a vtDateTime: a duration or a kept day count ordered as it
// stands (VDateTimeIsPlace), another moment as a date-time.
TZVariant MomentValueOf(const IZVariantManager& Manager, const TZVariant& Value);
// The place in time (MomentPlace) of such a moment; for a time column
// (AsTime) the value read, a duration ordered by its sign.
double MomentPlaceOf(const IZVariantManager& Manager, const TZVariant& Value, bool AsTime = false);

class TZDecimalVariantManager : public TZSoftVariantManager {
 public:
  std::int32_t Compare(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpAdd(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpSub(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpMul(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpDiv(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpNegative(const TZVariant& Value) const override;
};

}  // namespace tmx
