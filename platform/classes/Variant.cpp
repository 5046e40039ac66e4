/*
 * Holds a value as a type tag, type_, plus the field that belongs to it, and converts it on
 * request. Numbers, dates and booleans share scalar_, while texts, byte arrays, variant arrays and
 * interfaces have fields of their own. Conversions, array access and equality look at type_ before
 * touching a field, so the two must be set together. AsInteger, AsUInt64, AsCurrency and
 * AsDateTime build on AsInt64 or AsDouble and raise a failure again under their own target type.
 * In the conversions varEmpty gives zero, false or an empty result, while varNull raises
 * EVariantTypeCastError.
 */
#include "platform/classes/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/classes/CheckedNumbers.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/SysUtils.h"

namespace tmx {

namespace {

// Expects the code without its varArray and varByRef bits, and returns null for a code it does not
// know.
const char* BaseTypeName(TVarType type) {
  switch (type) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varSmallint:
      return "Smallint";
    case varInteger:
      return "Integer";
    case varSingle:
      return "Single";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varOleStr:
      return "OleStr";
    case varDispatch:
      return "Dispatch";
    case varError:
      return "Error";
    case varBoolean:
      return "Boolean";
    case varVariant:
      return "Variant";
    case varUnknown:
      return "Unknown";
    case varDecimal:
      return "Decimal";
    case varShortInt:
      return "ShortInt";
    case varByte:
      return "Byte";
    case varWord:
      return "Word";
    case varLongWord:
      return "LongWord";
    case varInt64:
      return "Int64";
    case varUInt64:
      return "UInt64";
    case varString:
      return "String";
    case varUString:
      return "UnicodeString";
    default:
      return nullptr;
  }
}

// Passes over a leading "+"; false when a "-" follows it (one sign only).
bool SkipPlusSign(const char*& begin, const char* end) {
  // std::from_chars takes a leading "-" but no "+", so the plus is dropped first. "+5" goes on as
  // "5"; "+-5" is refused, because it would otherwise be read as -5.
  if (begin == end || *begin != '+') return true;
  ++begin;
  return begin == end || *begin != '-';
}

// Reads a whole integer text (blanks around allowed).
bool ParseInt64(const std::string& raw, std::int64_t& out) {
  const std::string text = Trim(raw);
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!SkipPlusSign(begin, end)) return false;
  const auto [ptr, ec] = std::from_chars(begin, end, out);
  // The number must fill the text, so "12abc" fails, as do an empty text, a lone "+" and a value
  // outside 64 bits.
  return begin != end && ec == std::errc() && ptr == end;
}

// The unsigned reader accepts no minus sign, so "-0" fails here and AsUInt64 gets its 0 through
// AsInt64.
bool ParseUInt64(const std::string& raw, std::uint64_t& out) {
  const std::string text = Trim(raw);
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!SkipPlusSign(begin, end)) return false;
  const auto [ptr, ec] = std::from_chars(begin, end, out);
  return begin != end && ec == std::errc() && ptr == end;
}

bool ParseDouble(const std::string& raw, double& out) {
  std::string text = Trim(raw);
  // A comma counts as the decimal separator only when there is no period, and only the first one
  // is replaced. "1,5" is 1.5 and "1,234" is 1.234, while "1.234,5" and "1,234,567" are refused.
  if (text.find('.') == std::string::npos) {
    const size_t comma = text.find(',');
    if (comma != std::string::npos) text[comma] = '.';
  }
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!SkipPlusSign(begin, end)) return false;
  const auto [ptr, ec] = std::from_chars(begin, end, out);
  // std::from_chars also reads "inf" and "nan"; the finite test turns them away. It may already
  // have stored them in out, so out means nothing after false.
  return begin != end && ec == std::errc() && ptr == end && std::isfinite(out);
}

std::string DoubleText(double value) {
  char buffer[64];
  // Without a precision to_chars writes the fewest digits that read back as the same double: 0.1
  // gives "0.1".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

// Rounds half to even, as the variant conversions of floats to integers do.
bool RoundToInt64(long double value, std::int64_t& out) {
  // NaN has to be caught here, because both range comparisons below are false for it.
  if (!std::isfinite(value)) return false;
  const long double rounded = std::nearbyint(value);
  // The lower limit is itself a valid 64-bit integer, but the upper one is one past the largest.
  // Casting a value outside the range would be undefined. The test follows the rounding because
  // rounding can reach the limit.
  if (rounded < -9223372036854775808.0L || rounded >= 9223372036854775808.0L) return false;
  out = static_cast<std::int64_t>(rounded);
  return true;
}

}  // namespace

std::string VarTypeAsText(TVarType type) {
  // The flag bits are masked off for the lookup and come back as prefixes, "ByRef" outermost: a
  // byte array by reference is "ByRef Array Byte". An unknown code is shown as its full number,
  // flags included.
  if (const char* name = BaseTypeName(type & varTypeMask)) {
    std::string text = name;
    if (type & varArray) text = "Array " + text;
    if (type & varByRef) text = "ByRef " + text;
    return text;
  }
  return "Unknown type " + std::to_string(type);
}

// Both types are spelled out, as in "Could not convert variant of type (Null) into type
// (Integer)".
EVariantTypeCastError::EVariantTypeCastError(TVarType from, TVarType to)
    : EConvertError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                    VarTypeAsText(to) + ")") {}

// ---- Construction ----------------------------------------------------------------

Variant::Variant(bool value) : type_(varBoolean) {
  scalar_.b = value;
}
Variant::Variant(int value) : type_(varInteger) {
  scalar_.i = value;
}
// Tagged varInt64 because the upper half of the unsigned range does not fit the 32 bits of
// varInteger.
Variant::Variant(unsigned value) : type_(varInt64) {
  scalar_.i = value;
}
Variant::Variant(long value) : type_(varInt64) {
  scalar_.i = value;
}
Variant::Variant(long long value) : type_(varInt64) {
  scalar_.i = value;
}
Variant::Variant(unsigned long value) : type_(varUInt64) {
  scalar_.u = value;
}
Variant::Variant(unsigned long long value) : type_(varUInt64) {
  scalar_.u = value;
}
Variant::Variant(double value) : type_(varDouble) {
  scalar_.d = value;
}
// Stores the scaled integer, not the amount: 1.5 is kept as 15000 in scalar_.i, so readers must
// check for varCurrency before using that field as a plain integer.
Variant::Variant(Currency value) : type_(varCurrency) {
  scalar_.i = value.Scaled;
}
// A null pointer becomes an empty text, not an empty variant.
Variant::Variant(const char* text) : type_(varUString), text_(text ? text : "") {}
Variant::Variant(std::string text) : type_(varUString), text_(std::move(text)) {}

Variant Variant::Null() {
  return Variant(varNull);
}

Variant Variant::FromDateTime(TDateTime value) {
  Variant v(varDate);
  v.scalar_.d = value;
  return v;
}

// The bytes share text_ with Unicode text and only the tag differs; no code page conversion takes
// place.
Variant Variant::FromRawString(RawByteString bytes) {
  Variant v(varString);
  v.text_ = std::move(bytes);
  return v;
}

Variant Variant::FromBytes(std::vector<std::uint8_t> bytes) {
  Variant v(static_cast<TVarType>(varArray | varByte));
  v.bytes_ = std::move(bytes);
  return v;
}

Variant Variant::FromArray(std::vector<Variant> items, int lowBound) {
  Variant v(static_cast<TVarType>(varArray | varVariant));
  v.items_ = std::move(items);
  v.lowBound_ = lowBound;
  return v;
}

Variant Variant::FromInterface(Ref<IInterface> value) {
  Variant v(varUnknown);
  v.interface_ = std::move(value);
  return v;
}

// ---- Conversions -----------------------------------------------------------------

void Variant::CastError(TVarType to) const {
  // Does not return, which is why conversions can end with this call and no result.
  throw EVariantTypeCastError(type_, to);
}

// Booleans are left out on purpose of the callers: AsInt64 and AsDouble give them a case of their
// own, and operator== does not treat true as equal to 1.
bool Variant::IsNumeric() const noexcept {
  switch (type_) {
    case varInteger:
    case varInt64:
    case varUInt64:
    case varDouble:
    case varCurrency:
    case varDate:
      return true;
    default:
      return false;
  }
}

// Exact for every integer kind (64-bit mantissa).
long double Variant::NumericValue() const {
  switch (type_) {
    case varInteger:
    case varInt64:
      return static_cast<long double>(scalar_.i);
    case varUInt64:
      return static_cast<long double>(scalar_.u);
    case varCurrency:
      return static_cast<long double>(scalar_.i) / Currency::Scale;
    // Stands for varDouble and varDate. Callers must have established a numeric type first, since
    // any other tag would also end up reading scalar_.d.
    default:
      return scalar_.d;
  }
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case varEmpty:
      return false;
    case varBoolean:
      return scalar_.b;
    case varString:
    case varUString: {
      // The words are tried before numbers, in any letter case and with blanks around. Other text
      // must be a number: "0,0" is false, "2" is true, and "yes" raises the cast error.
      if (SameText(Trim(text_), "true")) return true;
      if (SameText(Trim(text_), "false")) return false;
      double number;
      if (ParseDouble(text_, number)) return number != 0;
      break;
    }
    default:
      if (IsNumeric()) return NumericValue() != 0;
      break;
  }
  CastError(varBoolean);
}

std::int64_t Variant::AsInt64() const {
  switch (type_) {
    case varEmpty:
      return 0;
    case varBoolean:
      return scalar_.b ? 1 : 0;
    case varInteger:
    case varInt64:
      return scalar_.i;
    case varUInt64:
      // Values above the signed maximum go to the cast error instead of wrapping to negative
      // numbers.
      if (scalar_.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) break;
      return static_cast<std::int64_t>(scalar_.u);
    case varCurrency:
    case varDouble:
    case varDate: {
      std::int64_t out;
      if (RoundToInt64(NumericValue(), out)) return out;
      break;
    }
    case varString:
    case varUString: {
      std::int64_t out;
      // The integer reading comes first because a double holds only 53 bits: "9007199254740993"
      // would lose its last digit. Text such as "2.5" or "1e3" takes the second path and gives 2
      // and 1000.
      if (ParseInt64(text_, out)) return out;
      double number;
      if (ParseDouble(text_, number) && RoundToInt64(number, out)) return out;
      break;
    }
    default:
      break;
  }
  CastError(varInt64);
}

std::int32_t Variant::AsInteger() const {
  std::int64_t value;
  try {
    // AsInt64 would name Int64 as the target, so its error is caught and raised again for Integer.
    value = AsInt64();
  } catch (const EVariantTypeCastError&) {
    CastError(varInteger);
  }
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    CastError(varInteger);
  return static_cast<std::int32_t>(value);
}

std::uint64_t Variant::AsUInt64() const {
  if (type_ == varUInt64) return scalar_.u;
  if (type_ == varString || type_ == varUString) {
    std::uint64_t out;
    // Tried before AsInt64 so that the upper half of the range, such as "18446744073709551615",
    // can be read. Text like "2.5" fails here and is rounded by AsInt64 below.
    if (ParseUInt64(text_, out)) return out;
  }
  if (type_ == varDouble || type_ == varDate || type_ == varCurrency) {
    const long double value = std::nearbyint(NumericValue());
    // The test follows the rounding, so -0.4 becomes a zero and passes, while -0.6 becomes -1 and
    // fails. NaN fails both comparisons.
    if (value >= 0 && value < 18446744073709551616.0L) return static_cast<std::uint64_t>(value);
    CastError(varUInt64);
  }
  std::int64_t value;
  try {
    value = AsInt64();
  } catch (const EVariantTypeCastError&) {
    CastError(varUInt64);
  }
  if (value < 0) CastError(varUInt64);
  return static_cast<std::uint64_t>(value);
}

double Variant::AsDouble() const {
  switch (type_) {
    case varEmpty:
      return 0;
    case varBoolean:
      return scalar_.b ? 1 : 0;
    case varString:
    case varUString: {
      double out;
      if (ParseDouble(text_, out)) return out;
      break;
    }
    default:
      // Integers beyond 53 bits may be rounded to the nearest double: 9007199254740993 becomes
      // 9007199254740992.
      if (IsNumeric()) return static_cast<double>(NumericValue());
      break;
  }
  CastError(varDouble);
}

Currency Variant::AsCurrency() const {
  if (type_ == varCurrency) return Currency::FromScaled(scalar_.i);
  if (type_ == varInteger || type_ == varInt64) {
    // Checks before multiplying, since signed overflow is undefined. The largest whole amount that
    // passes is 922337203685477. Staying in integers also keeps large amounts exact.
    if (scalar_.i > std::numeric_limits<std::int64_t>::max() / Currency::Scale ||
        scalar_.i < std::numeric_limits<std::int64_t>::min() / Currency::Scale)
      CastError(varCurrency);
    return Currency::FromScaled(scalar_.i * Currency::Scale);
  }
  double value;
  try {
    value = AsDouble();
  } catch (const EVariantTypeCastError&) {
    CastError(varCurrency);
  }
  std::int64_t scaled;
  // Digits past the fourth decimal are rounded, half to even: 0.03125 scales to 312.5 and is
  // stored as 312, that is 0.0312.
  if (!RoundToInt64(static_cast<long double>(value) * Currency::Scale, scaled)) CastError(varCurrency);
  return Currency::FromScaled(scaled);
}

TDateTime Variant::AsDateTime() const {
  if (type_ == varString || type_ == varUString) {
    TDateTime out;
    if (TryStrToDateTime(text_, out)) return out;
    CastError(varDate);
  }
  // AsDouble would turn True into 1, which as a date is 1899-12-31, so booleans are refused first.
  if (type_ == varBoolean) CastError(varDate);
  try {
    // A number is taken as a count of days: 1.5 is noon on 1899-12-31, and an empty variant is day
    // 0.
    return AsDouble();
  } catch (const EVariantTypeCastError&) {
    CastError(varDate);
  }
}

std::string Variant::AsString() const {
  switch (type_) {
    case varEmpty:
      return std::string();
    case varBoolean:
      return scalar_.b ? "True" : "False";
    case varInteger:
    case varInt64:
      return std::to_string(scalar_.i);
    case varUInt64:
      return std::to_string(scalar_.u);
    case varDouble:
      return DoubleText(scalar_.d);
    case varCurrency:
      return CurrencyDecimalText(Currency::FromScaled(scalar_.i));
    case varDate:
      return DateTimeToStr(scalar_.d);
    case varString:
    case varUString:
      // Both string types give their bytes as stored, so a varString result is still in whatever
      // code page it came with.
      return text_;
    default:
      break;
  }
  CastError(varUString);
}

std::vector<std::uint8_t> Variant::AsBytes() const {
  if (type_ == varEmpty) return {};
  if (type_ == (varArray | varByte)) return bytes_;
  if (type_ == (varArray | varVariant)) {
    std::vector<std::uint8_t> bytes;
    for (const Variant& item : items_) {
      std::int64_t value;
      try {
        // Items may be of any type that AsInt64 accepts, so the text "65" gives byte 65. A failure
        // is raised again for the whole array, not for the item.
        value = item.AsInt64();
      } catch (const EVariantTypeCastError&) {
        CastError(varArray | varByte);
      }
      // A value outside a byte is refused; without this test 256 would be stored as 0.
      if (value < 0 || value > 255) CastError(varArray | varByte);
      bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
  }
  CastError(varArray | varByte);
}

Ref<IInterface> Variant::AsInterface() const {
  if (type_ == varEmpty) return nullptr;
  if (type_ == varUnknown) return interface_;
  CastError(varUnknown);
}

// ---- Arrays ----------------------------------------------------------------------

int Variant::LowBound() const {
  if (!IsArray()) throw EConvertError("Variant is not an array");
  // Only variant arrays carry a low bound of their own; byte arrays start at 0.
  return type_ == (varArray | varVariant) ? lowBound_ : 0;
}

int Variant::HighBound() const {
  if (!IsArray()) throw EConvertError("Variant is not an array");
  const size_t count = type_ == (varArray | varVariant) ? items_.size() : bytes_.size();
  // For an empty array this is one below LowBound(), so a loop from low to high does not run and
  // Element refuses every index.
  return LowBound() + static_cast<int>(count) - 1;
}

Variant Variant::Element(int index) const {
  if (index < LowBound() || index > HighBound()) throw EConvertError("Variant array index out of bounds");
  // Subtracts in 64 bits, because the distance between two int bounds can exceed an int. With a
  // low bound of 1, index 3 is offset 2.
  const size_t offset = static_cast<size_t>(static_cast<std::int64_t>(index) - LowBound());
  if (type_ == (varArray | varByte)) return Variant(static_cast<int>(bytes_[offset]));
  return items_[offset];
}

// Gives a reference to the variant's own vector, which must not be used after the variant is gone.
// Byte arrays are refused because their data is not in items_.
const std::vector<Variant>& Variant::Elements() const {
  if (type_ != (varArray | varVariant)) throw EConvertError("Variant is not an array of variants");
  return items_;
}

// ---- Equality --------------------------------------------------------------------

bool operator==(const Variant& a, const Variant& b) {
  if (a.IsNumeric() && b.IsNumeric()) {
    // Two currencies or two UInt64 values compare as integers, with no rounding. Other numeric
    // pairs compare by value whatever their types, so Integer 1 equals Double 1.0 and Currency 1.
    if (a.type_ == varCurrency && b.type_ == varCurrency) return a.scalar_.i == b.scalar_.i;
    if (a.type_ == varUInt64 && b.type_ == varUInt64) return a.scalar_.u == b.scalar_.u;
    return a.NumericValue() == b.NumericValue();
  }
  const bool aText = a.type_ == varString || a.type_ == varUString;
  const bool bText = b.type_ == varString || b.type_ == varUString;
  // Text equals only text, byte for byte and case-sensitive, across both string types. The text
  // "1" does not equal the number 1, nor an empty text an empty variant.
  if (aText || bText) return aText && bText && a.text_ == b.text_;
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case varEmpty:
    case varNull:
      // Null equals Null here, unlike in SQL.
      return true;
    case varBoolean:
      return a.scalar_.b == b.scalar_.b;
    case varUnknown:
      // Compares identity: two separate objects differ even if their contents match.
      return a.interface_.get() == b.interface_.get();
    case varArray | varByte:
      return a.bytes_ == b.bytes_;
    case varArray | varVariant:
      // The bounds count too, so equal items starting at 0 and at 1 make different arrays. The
      // items are compared with this same operator, nested arrays included.
      return a.lowBound_ == b.lowBound_ && a.items_ == b.items_;
    default:
      return false;
  }
}

}  // namespace tmx
