/*
 * Turns ISO date and timestamp text into a day count that compares as a plain number, and tests
 * whether such a count lies in the years 1 to 9999. The parser consumes the text from the left
 * through a shrinking view, then subtracts two civil day numbers and adds the time of day as a
 * fraction.
 */
#include "src/dbc/ZDbcMomentText.h"

#include <cstdint>
#include <limits>

namespace tmx {

namespace {

// The days from 1970-01-01 to a date of the proleptic Gregorian calendar
// (Year 0 is 1 BC).
std::int64_t DaysFromCivil(std::int64_t Year, unsigned Month, unsigned Day) {
  // Years run from March here, so that a leap day comes last: 1970-01-01 becomes day 306 of year
  // 1969, and the result is 0.
  Year -= Month <= 2 ? 1 : 0;
  // Integer division truncates toward zero; the shift by 399 makes it a floor, so year -1 falls in
  // era -1 as its year 399.
  const std::int64_t Era = (Year >= 0 ? Year : Year - 399) / 400;
  const auto YearOfEra = static_cast<unsigned>(Year - Era * 400);
  const unsigned DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  const unsigned DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  return Era * 146097 + static_cast<std::int64_t>(DayOfEra) - 719468;
}

// Reads a number of digits at Text's start (at least one), moving past it.
bool TakeNumber(std::string_view& Text, std::int64_t& Value, std::size_t MaxDigits = 9) {
  // The digit cap keeps Value from overflowing; digits beyond it stay in Text and fail the
  // caller's next check.
  std::size_t N = 0;
  Value = 0;
  while (N < Text.size() && N < MaxDigits && Text[N] >= '0' && Text[N] <= '9') Value = Value * 10 + (Text[N++] - '0');
  Text.remove_prefix(N);
  return N > 0;
}

bool TakeChar(std::string_view& Text, char C) {
  if (Text.empty() || Text[0] != C) return false;
  Text.remove_prefix(1);
  return true;
}

}  // namespace

bool IsoMomentTextToDays(std::string_view Text, double& Days) {
  if (Text == "infinity" || Text == "-infinity") {
    Days = Text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  const bool BC = Text.size() > 3 && Text.substr(Text.size() - 3) == " BC";
  if (BC) Text.remove_suffix(3);
  std::int64_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  if (!TakeNumber(Text, Year) || !TakeChar(Text, '-') || !TakeNumber(Text, Month, 2) || !TakeChar(Text, '-') ||
      !TakeNumber(Text, Day, 2) || Month < 1 || Month > 12 || Day < 1 || Day > 31)
    return false;
  double Fraction = 0;
  if (TakeChar(Text, ' ')) {
    if (!TakeNumber(Text, Hour, 2) || !TakeChar(Text, ':') || !TakeNumber(Text, Minute, 2) || !TakeChar(Text, ':') ||
        !TakeNumber(Text, Second, 2))
      return false;
    double Part = 0, Scale = 0.1;
    if (TakeChar(Text, '.'))
      for (; !Text.empty() && Text[0] >= '0' && Text[0] <= '9'; Text.remove_prefix(1), Scale /= 10)
        Part += (Text[0] - '0') * Scale;
    Fraction = ((static_cast<double>(Hour) * 60 + static_cast<double>(Minute)) * 60 + static_cast<double>(Second) + Part) / 86400;
  }
  // A time zone's offset ("+00", "-05:30") may follow; the day count is the
  // local one the text shows.
  if (!Text.empty() && Text[0] != '+' && Text[0] != '-') return false;
  // 1 BC becomes year 0 and 4713 BC year -4712, which leaves no gap before 1 AD.
  const std::int64_t Astronomical = BC ? 1 - Year : Year;
  // The fraction is added to negative counts too: 1899-12-29 06:00:00 gives -0.75, so counts keep
  // rising with time.
  Days = static_cast<double>(DaysFromCivil(Astronomical, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) -
                             DaysFromCivil(1899, 12, 30)) +
         Fraction;
  return true;
}

bool IsHeldMomentDays(double Days) {
  const auto First = static_cast<double>(DaysFromCivil(1, 1, 1) - DaysFromCivil(1899, 12, 30));
  const auto PastLast = static_cast<double>(DaysFromCivil(10000, 1, 1) - DaysFromCivil(1899, 12, 30));
  // The end is exclusive, so the last fraction of 9999-12-31 still counts; infinities and NaN give
  // false.
  return Days >= First && Days < PastLast;
}

}  // namespace tmx
