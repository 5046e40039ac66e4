// The day count of a moment written in ISO style with any year, as servers
// write dates and timestamps that no date-time holds: the place such a
// value keeps among the others (the sort, filters, Locate) and the reading
// of a search key written the same way.
#pragma once

#include <string_view>

namespace tmx {

// The day count from 1899-12-30 (the time of day added) of a date or
// timestamp in ISO style, any year and BC among them ("10000-01-01",
// "4713-01-01 12:00:00 BC"; the proleptic Gregorian calendar, 1 BC before
// 1 AD), a time zone's offset after it ignored; an infinity for "infinity"
// and "-infinity"; false for other text.
bool IsoMomentTextToDays(std::string_view Text, double& Days);

// True for a day count of the years 1 to 9999, the moments a date-time
// holds.
bool IsHeldMomentDays(double Days);

}  // namespace tmx
