// Dates and times as TDateTime (days since 1899-12-30) and their text.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/classes/Types.h"

namespace tmx {

// Separators and the month and day names used when formatting.
struct TFormatSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d 'de' mmmm 'de' yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortMonthNames[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                     "jul", "ago", "set", "out", "nov", "dez"};
  std::string LongMonthNames[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  std::string ShortDayNames[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::string LongDayNames[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira",   "sábado"};

  // The settings of the program (Brazilian Portuguese, as its operators use).
  static const TFormatSettings& Default();
  // Neutral settings: "-" between date parts, ISO order, English names.
  static const TFormatSettings& Invariant();
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Encoders raise EConvertError for an invalid date or time; the Try forms
// answer false instead.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// Decoders round to the nearest millisecond first (so 23:59:59.9996 is the
// next day's midnight).
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Formats with the format letters d dd ddd dddd ddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz am/pm a/p, "/" and ":" (the settings' separators),
// quoted literals and c; "HH" and "NN" read as "hh" and "nn".
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings = TFormatSettings::Default());

std::string DateToStr(TDateTime value, const TFormatSettings& settings = TFormatSettings::Default());
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = TFormatSettings::Default());
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings = TFormatSettings::Default());

// Reads a date written in the order of the settings' short date format with
// their date separator ("27/08/2024", "27/08/24", "27/08": two-digit years
// fall within 50 years before and after the current one; a missing year is
// the current one), a time "h:n[:s[.fraction]]" with an optional AM/PM, or a
// date, blanks and a time. The Try forms answer false; the others raise
// EConvertError "'<text>' is not a valid date" (time, date and time).
bool TryStrToDate(const std::string& text, TDateTime& out,
                  const TFormatSettings& settings = TFormatSettings::Default());
bool TryStrToTime(const std::string& text, TDateTime& out,
                  const TFormatSettings& settings = TFormatSettings::Default());
bool TryStrToDateTime(const std::string& text, TDateTime& out,
                      const TFormatSettings& settings = TFormatSettings::Default());
TDateTime StrToDate(const std::string& text, const TFormatSettings& settings = TFormatSettings::Default());
TDateTime StrToTime(const std::string& text, const TFormatSettings& settings = TFormatSettings::Default());
TDateTime StrToDateTime(const std::string& text,
                        const TFormatSettings& settings = TFormatSettings::Default());

// A date-time's place in time: before 1899-12-30 its whole days count back
// while its fraction still adds the time of day (-1.75, 1899-12-29 18:00,
// comes after -1.25, 06:00 of that day), so every ordering of moments
// compares this rather than the value. Equal values keep equal places.
inline double MomentPlace(TDateTime value) {
  if (!(value < 0) || std::isinf(value)) return value;
  const double day = std::trunc(value);
  return day + (day - value);
}

// Unix seconds (UTC) <-> TDateTime.
TDateTime UnixToDateTime(std::int64_t seconds);
std::int64_t DateTimeToUnix(TDateTime value);

}  // namespace tmx
