// Dates read from text by a day/month/year format such as "DD/MM/YYYY", with
// the locale's fallbacks, and the calendar arithmetic of the date controls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/Types.h"

namespace tmx {

enum TDayOfWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

// A set of week days, one bit per TDayOfWeekName.
class TDaysOfWeek {
 public:
  constexpr TDaysOfWeek() = default;
  constexpr TDaysOfWeek(std::initializer_list<TDayOfWeekName> days) {
    for (TDayOfWeekName d : days) bits_ |= Bit(d);
  }
  constexpr bool Contains(TDayOfWeekName d) const { return (bits_ & Bit(d)) != 0; }
  constexpr void Include(TDayOfWeekName d) { bits_ |= Bit(d); }
  constexpr void Exclude(TDayOfWeekName d) { bits_ &= ~Bit(d); }
  constexpr bool operator==(const TDaysOfWeek&) const = default;

 private:
  static constexpr std::uint8_t Bit(TDayOfWeekName d) { return std::uint8_t(1u << int(d)); }
  std::uint8_t bits_ = 0;
};

enum TDateOrder { doMDY, doDMY, doYMD };

// The date that stands for no date.
inline constexpr TDateTime NullDate = 0;
// Width, in years, of the past part of the two-digit-year window.
inline constexpr int CenturyOffset = 60;

// The locale's short date format holds a four-digit year; read once.
bool FourDigitYear();

int DaysPerMonth(int AYear, int AMonth);
bool IsValidDate(int Y, int M, int D);
bool ValidDate(TDateTime ADate);
// Two-digit years fall into the window that starts CenturyOffset years before
// the current year; years of 100 and more are kept.
int ExpandYear(int Year);
// The first of D, E, M or Y in the format decides the order (day first when
// none is there).
TDateOrder GetDateOrder(const std::string& DateFormat);

// Reads the text by the positions of the format first, then as numbers
// separated by the locale's date separator. An empty text is NullDate; a
// missing or blank year is the current year. StrToDateFmt raises
// EConvertError "'<text>' is not a valid date"; StrToDateFmtDef answers the
// default truncated to a whole day.
TDateTime StrToDateFmt(const std::string& DateFormat, const std::string& S);
TDateTime StrToDateFmtDef(const std::string& DateFormat, const std::string& S, TDateTime Default);
bool InternalStrToDate(const std::string& DateFormat, const std::string& S, TDateTime& Date);

// The locale's date separator and the text of an invalid date.
char DateSeparatorChar();
std::string InvalidDateText(const std::string& S);

}  // namespace tmx
