#include "src/dbc/ZDbcDecimalText.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "src/dbc/ZDbcSQLLiterals.h"

namespace tmx {

namespace {

// Leading zeros of the whole part (one stays) and trailing zeros of the
// fraction (with the point when nothing is left of it) go.
std::string Trimmed(std::string Digits) {
  const std::size_t Point = Digits.find('.');
  if (Point != std::string::npos) {
    while (Digits.back() == '0') Digits.pop_back();
    if (Digits.back() == '.') Digits.pop_back();
  }
  const std::size_t Whole = std::min(Digits.find('.'), Digits.size());
  std::size_t Lead = 0;
  while (Lead + 1 < Whole && Digits[Lead] == '0') ++Lead;
  return Digits.substr(Lead);
}

}  // namespace

RawByteString PlainDecimalText(const RawByteString& NumberText) {
  const std::size_t E = NumberText.find_first_of("eE");
  if (E == RawByteString::npos) return NumberText;
  std::string_view ExponentText(NumberText.data() + E + 1, NumberText.size() - E - 1);
  if (!ExponentText.empty() && ExponentText.front() == '+') ExponentText.remove_prefix(1);
  int Exponent = 0;
  const auto Read = std::from_chars(ExponentText.data(), ExponentText.data() + ExponentText.size(), Exponent);
  if (Read.ec != std::errc() || Read.ptr != ExponentText.data() + ExponentText.size()) return NumberText;
  std::string_view Mantissa(NumberText.data(), E);
  const bool Negative = !Mantissa.empty() && Mantissa.front() == '-';
  if (!Mantissa.empty() && (Mantissa.front() == '-' || Mantissa.front() == '+')) Mantissa.remove_prefix(1);
  std::string Digits;
  long Point = -1;
  for (const char C : Mantissa) {
    if (C == '.' && Point < 0) {
      Point = static_cast<long>(Digits.size());
    } else if (C >= '0' && C <= '9') {
      Digits += C;
    } else {
      return NumberText;
    }
  }
  if (Digits.empty()) return NumberText;
  if (Point < 0) Point = static_cast<long>(Digits.size());
  Point += Exponent;
  std::string Plain;
  if (Point <= 0)
    Plain = "0." + std::string(static_cast<std::size_t>(-Point), '0') + Digits;
  else if (static_cast<std::size_t>(Point) >= Digits.size())
    Plain = Digits + std::string(static_cast<std::size_t>(Point) - Digits.size(), '0');
  else
    Plain = Digits.substr(0, static_cast<std::size_t>(Point)) + "." +
            Digits.substr(static_cast<std::size_t>(Point));
  Plain = Trimmed(std::move(Plain));
  return Negative && Plain != "0" ? "-" + Plain : Plain;
}

RawByteString DecimalParamText(IZClientVariantManager* ClientVarManager, TZVariant& Value, TZSQLType Type) {
  return PlainDecimalText(NumberToSQLText(ClientVarManager, Value, Type, TZNonFiniteFloatTexts{}));
}

}  // namespace tmx
