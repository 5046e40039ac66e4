// The native value formats in which datasets hand field values to fields:
// time stamps (day number and milliseconds), the BCD record, and the UTF-8 /
// UTF-16 conversions of text fields.
#pragma once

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

TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& value);
double TimeStampToMSecs(const TTimeStamp& value);
TTimeStamp MSecsToTimeStamp(double msecs);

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
