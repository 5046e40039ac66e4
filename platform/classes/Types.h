// Basic value types shared by every module.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tmx {

// UTF-16 text (the database library's string and the engine's text).
using UnicodeString = std::u16string;
// Bytes of text in a stated code page.
using RawByteString = std::string;
using AnsiString = std::string;
// UTF-8 text.
using UTF8String = std::string;

// Days since 1899-12-30; the fraction is the time of day. A negative value
// counts days back from that date while its fraction still adds the time of
// day (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

// A fixed-point amount with four decimals, kept as a 64-bit integer scaled by
// 10,000 (1.5 is stored as 15000).
struct Currency {
  std::int64_t Scaled = 0;

  static constexpr std::int64_t Scale = 10000;
  static constexpr Currency FromScaled(std::int64_t scaled) { return Currency{scaled}; }

  friend constexpr auto operator<=>(const Currency&, const Currency&) = default;
};

// "Extended" precision floating point.
using Extended = long double;

}  // namespace tmx
