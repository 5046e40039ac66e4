// The native value formats in which datasets hand field values to fields:
// time stamps (day number and milliseconds), the BCD record, and the UTF-8 /
// UTF-16 conversions of text fields.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/classes/Types.h"

namespace tmx {

// 30 December 1899 (TDateTime 0) as a time-stamp day number.
inline constexpr std::int32_t DateDelta = 693594;
inline constexpr std::int64_t MSecsPerDay = 86400000;

struct TTimeStamp {
  std::int32_t Time = 0;  // milliseconds since midnight
  std::int32_t Date = 0;  // days; 1 is 1 January 0001
};

// The conversions are inline: reading a date-time field's value takes all
// four, every row.

// std::llround without the library call: the same result for every value,
// rounding half away from zero from the truncation, since x - trunc(x) is
// exact; values out of its range (and NaN) go to the library.
inline std::int64_t RoundHalfAwayFromZero(double x) {
  if (!(std::fabs(x) < 0x1p62)) return std::llround(x);
  auto whole = static_cast<std::int64_t>(x);
  const double rest = x - static_cast<double>(whole);
  if (rest >= 0.5)
    ++whole;
  else if (rest <= -0.5)
    --whole;
  return whole;
}

inline TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  TTimeStamp ts;
  const double whole = std::trunc(value);
  std::int64_t ms = RoundHalfAwayFromZero(std::fabs(value - whole) * MSecsPerDay);
  std::int64_t days = static_cast<std::int64_t>(whole) + DateDelta;
  // Rounding reached the next midnight: the next day, before 1899-12-30 too
  // (-1.9999999999 is 1899-12-29 23:59:59.99999, so 1899-12-30 00:00).
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    ++days;
  }
  ts.Time = static_cast<std::int32_t>(ms);
  ts.Date = static_cast<std::int32_t>(days);
  return ts;
}

inline TDateTime TimeStampToDateTime(const TTimeStamp& value) {
  const double days = static_cast<double>(value.Date) - DateDelta;
  const double frac = static_cast<double>(value.Time) / MSecsPerDay;
  return days < 0 ? days - frac : days + frac;
}

inline double TimeStampToMSecs(const TTimeStamp& value) {
  return static_cast<double>(value.Date) * MSecsPerDay + value.Time;
}

inline TTimeStamp MSecsToTimeStamp(double msecs) {
  TTimeStamp ts;
  const std::int64_t ms = RoundHalfAwayFromZero(msecs);
  ts.Date = static_cast<std::int32_t>(ms / MSecsPerDay);
  ts.Time = static_cast<std::int32_t>(ms % MSecsPerDay);
  return ts;
}

// A packed decimal: Precision digits, SignSpecialPlaces = sign bit (0x80) and
// decimals (low 6 bits), two digits per Fraction byte, most significant first.
struct TBcd {
  std::uint8_t Precision = 0;
  std::uint8_t SignSpecialPlaces = 0;
  std::uint8_t Fraction[32] = {};
};

TBcd CurrToBCD(Currency value, int precision = 32, int decimals = 4);
Currency BCDToCurr(const TBcd& value);

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace tmx
