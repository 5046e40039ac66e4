#include "platform/classes/CheckedNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tmx {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A number of C's decimal syntax in its parts: its digits (the whole part's,
// then the fraction's, read in place) and the power of ten of the last.
struct TDecimalDigits {
  bool Negative = false;
  std::string_view Whole, Fraction;
  long Exponent = 0;

  long Count() const { return static_cast<long>(Whole.size() + Fraction.size()); }
  char At(long i) const {
    const auto at = static_cast<std::size_t>(i);
    return at < Whole.size() ? Whole[at] : Fraction[at - Whole.size()];
  }
};

std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

bool SplitDecimal(std::string_view text, TDecimalDigits& out) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) out.Negative = text[at++] == '-';
  const std::size_t wholeStart = at;
  at = SkipDigits(text, at);
  std::string_view whole = text.substr(wholeStart, at - wholeStart), fraction;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fractionStart = ++at;
    at = SkipDigits(text, at);
    fraction = text.substr(fractionStart, at - fractionStart);
  }
  if (whole.empty() && fraction.empty()) return false;
  long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t expStart = at;
    for (; at < text.size() && IsDigit(text[at]); ++at)
      // Held at a bound past any text's length: it changes no answer.
      exponent = std::min(exponent * 10 + (text[at] - '0'), 100000000L);
    if (at == expStart) return false;
    if (negative) exponent = -exponent;
  }
  if (at != text.size()) return false;
  out.Whole = whole;
  out.Fraction = fraction;
  out.Exponent = exponent - static_cast<long>(fraction.size());
  return true;
}

}  // namespace

bool IsDecimalNumberText(std::string_view text) {
  TDecimalDigits parts;
  return SplitDecimal(text, parts);
}

std::optional<std::int64_t> Int64OfIntegerText(std::string_view text) {
  text = TrimBlanks(text);
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
  if (at == text.size()) return std::nullopt;
  // The magnitude in unsigned 64 bits, so INT64_MIN reads too.
  std::uint64_t magnitude = 0;
  constexpr std::uint64_t Limit = std::numeric_limits<std::uint64_t>::max() / 10;
  for (; at < text.size(); ++at) {
    if (!IsDigit(text[at])) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (magnitude > Limit || magnitude * 10 > std::numeric_limits<std::uint64_t>::max() - digit)
      return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  constexpr auto MaxMagnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > MaxMagnitude + 1) return std::nullopt;
    return magnitude == MaxMagnitude + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > MaxMagnitude) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

namespace {

// The integer of a decimal's digits within 64 bits: its fraction must be
// zeros, or (Round) is rounded half away from zero by its first digit.
std::optional<std::int64_t> Int64OfDecimalDigits(std::string_view text, bool Round) {
  TDecimalDigits parts;
  if (!SplitDecimal(TrimBlanks(text), parts)) return std::nullopt;
  // The digits of the whole part, then those past the point.
  const long count = parts.Count();
  const long whole = std::max(0L, std::min(count, count + parts.Exponent));
  bool up = false;
  if (Round) {
    // The first digit past the point: a digit not written is a zero.
    const long first = count + parts.Exponent;
    up = first >= 0 && first < count && parts.At(first) >= '5';
  } else {
    for (long i = whole; i < count; ++i)
      if (parts.At(i) != '0') return std::nullopt;
  }
  constexpr __int128 Max = std::numeric_limits<std::int64_t>::max();
  __int128 value = 0;
  for (long i = 0; i < whole; ++i) {
    value = value * 10 + (parts.At(i) - '0');
    if (value > Max + 1) return std::nullopt;
  }
  for (long i = 0; i < parts.Exponent && value != 0; ++i) {
    value *= 10;
    if (value > Max + 1) return std::nullopt;
  }
  if (up) ++value;
  if (parts.Negative) value = -value;
  if (value > Max || value < -Max - 1) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::optional<std::int64_t> Int64OfDecimalText(std::string_view text) {
  return Int64OfDecimalDigits(text, false);
}

std::optional<std::int64_t> RoundedInt64OfDecimalText(std::string_view text) {
  return Int64OfDecimalDigits(text, true);
}

std::optional<Currency> CurrencyOfDecimalText(std::string_view text, int places) {
  TDecimalDigits parts;
  if (places < 0 || places > 4 || !SplitDecimal(TrimBlanks(text), parts)) return std::nullopt;
  // The digits as units of the last place kept: the point moves by the
  // exponent, `places` places are kept and the next digit alone rounds (the
  // text is exact, so half away from zero is that digit's test).
  const long scaleShift = parts.Exponent + places;
  constexpr __int128 Max = std::numeric_limits<std::int64_t>::max();
  __int128 scaled = 0;
  bool roundUp = false;
  const long count = parts.Count();
  const long kept = std::max(0L, std::min(count, count + scaleShift));
  for (long i = 0; i < kept; ++i) {
    scaled = scaled * 10 + (parts.At(i) - '0');
    if (scaled > Max + 1) return std::nullopt;
  }
  if (kept < count) roundUp = parts.At(kept) >= '5' && count + scaleShift >= 0;
  for (long i = 0; i < scaleShift && scaled != 0; ++i) {
    scaled *= 10;
    if (scaled > Max + 1) return std::nullopt;
  }
  if (roundUp) ++scaled;
  // Back to ten-thousandths.
  for (int i = places; i < 4; ++i) scaled *= 10;
  if (parts.Negative) scaled = -scaled;
  if (scaled > Max || scaled < -Max - 1) return std::nullopt;
  return Currency::FromScaled(static_cast<std::int64_t>(scaled));
}

std::optional<std::int64_t> Int64OfIntegralFloat(long double value) {
  // 2^63 is exact as a long double; every integer below it in magnitude
  // that a long double holds converts exactly.
  constexpr long double Bound = 9223372036854775808.0L;
  if (!std::isfinite(value) || value != std::trunc(value) || value >= Bound || value < -Bound)
    return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::string CurrencyDecimalText(Currency value) {
  const bool negative = value.Scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value.Scaled) : static_cast<std::uint64_t>(value.Scaled);
  std::string text = std::to_string(magnitude / Currency::Scale);
  std::string fraction = std::to_string(magnitude % Currency::Scale);
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return negative ? "-" + text : text;
}

std::string ShortestFloatText(long double value) {
  char text[64];
  const auto asDouble = static_cast<double>(value);
  const auto result = static_cast<long double>(asDouble) == value || !std::isfinite(value)
                          ? std::to_chars(text, text + sizeof text, asDouble)
                          : std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::optional<Currency> CurrencyOfFloat(long double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return CurrencyOfDecimalText(ShortestFloatText(value));
}

std::optional<float> NarrowedFloat(long double value) {
  const auto single = static_cast<float>(value);
  if (std::isinf(single) && !std::isinf(value)) return std::nullopt;
  if (single == 0 && value != 0) return std::nullopt;
  return single;
}

}  // namespace tmx
