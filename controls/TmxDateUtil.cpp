#include "controls/TmxDateUtil.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"

namespace tmx {

namespace {

const TFormatSettings& Locale() {
  return TFormatSettings::Default();
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Index 1..12 of the first long month name that begins with `text`
// (case-insensitive); -1 when none does.
int MonthByName(const std::string& text) {
  const QString t = QString::fromUtf8(text);
  for (int i = 0; i < 12; ++i) {
    const QString name = QString::fromUtf8(Locale().LongMonthNames[i]);
    if (name.isEmpty()) continue;
    if (name.left(t.size()).compare(t.left(name.size()), Qt::CaseInsensitive) == 0 && name.size() >= t.size())
      return i + 1;
  }
  return -1;
}

// Reads the field of letter `ch` (Count copies mark where it starts) by its
// place in the format. Blank when only spaces stand there.
int ExtractMask(const std::string& format, const std::string& s, char ch, int count, int blank, int deflt) {
  ch = char(std::toupper(static_cast<unsigned char>(ch)));
  std::size_t len = format.size();
  if (s.size() < len) len = s.size();
  if (s.size() > format.size()) return deflt;
  const std::string up = Upper(format);
  const std::size_t p0 = up.find(std::string(std::size_t(std::max(count, 1)), ch));
  if (p0 == std::string::npos) return deflt;
  std::string tmp;
  for (std::size_t p = p0; p < len && up[p] == ch; ++p)
    if (s[p] != ' ') tmp += s[p];
  if (tmp.empty()) return blank;
  if (count > 1) return MonthByName(tmp);
  // A day, month or year is digits alone: "2-24" or "-24" is no year.
  if (tmp.size() > 9 || !std::all_of(tmp.begin(), tmp.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    return -1;
  return std::stoi(tmp);
}

void ScanBlanks(const std::string& s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// At most four digits of a number whose leading digits are not zeros; the
// rest is left for the next step.
bool ScanNumber(const std::string& s, std::size_t& pos, int& number) {
  ScanBlanks(s, pos);
  std::size_t i = pos;
  std::uint16_t acc = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && acc < 1000) {
    acc = std::uint16_t(acc * 10 + (s[i] - '0'));
    ++i;
  }
  if (i == pos) return false;
  number = acc;
  pos = i;
  return true;
}

bool ScanChar(const std::string& s, std::size_t& pos, char ch) {
  ScanBlanks(s, pos);
  if (pos < s.size() && s[pos] == ch) {
    ++pos;
    return true;
  }
  return false;
}

void ScanToNumber(const std::string& s, std::size_t& pos) {
  while (pos < s.size() && !std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
}

// Free reading: two or three numbers separated by the date separator, in the
// order of the format; without a third number the year is the current one.
bool ScanDate(const std::string& s, const std::string& format, int& y, int& m, int& d) {
  y = m = d = 0;
  const TDateOrder order = GetDateOrder(format);
  const char sep = DateSeparatorChar();
  std::size_t pos = 0;
  if (!Locale().ShortDateFormat.empty() && (Locale().ShortDateFormat[0] == 'g')) ScanToNumber(s, pos);
  int n1, n2, n3;
  if (!(ScanNumber(s, pos, n1) && ScanChar(s, pos, sep) && ScanNumber(s, pos, n2))) return false;
  if (ScanChar(s, pos, sep)) {
    if (!ScanNumber(s, pos, n3)) return false;
    switch (order) {
      case doMDY:
        m = n1, d = n2, y = n3;
        break;
      case doDMY:
        d = n1, m = n2, y = n3;
        break;
      case doYMD:
        y = n1, m = n2, d = n3;
        break;
    }
    y = ExpandYear(y);
  } else {
    y = CurrentYear();
    if (order == doDMY)
      d = n1, m = n2;
    else
      m = n1, d = n2;
  }
  ScanChar(s, pos, sep);
  ScanBlanks(s, pos);
  return IsValidDate(y, m, d) && pos >= s.size();
}

bool ScanDateStr(const std::string& format, const std::string& s, int& d, int& m, int& y) {
  m = ExtractMask(format, s, 'm', 3, -1, 0);
  if (m == 0) m = ExtractMask(format, s, 'm', 1, -1, 0);
  d = ExtractMask(format, s, 'd', 1, -1, 1);
  constexpr int kBlankYear = std::numeric_limits<int>::min();
  y = ExtractMask(format, s, 'y', 1, kBlankYear, CurrentYear());
  // A blank year field means the current year, as a format without a year
  // does; the two-digit rule would turn it into a year of the last century.
  // A year that is no number (-1) stays invalid.
  if (y == kBlankYear)
    y = CurrentYear();
  else if (y >= 0)
    y = ExpandYear(y);
  if (IsValidDate(y, m, d)) return true;
  return ScanDate(s, format, y, m, d);
}

}  // namespace

bool FourDigitYear() {
  static const bool four = Upper(Locale().ShortDateFormat).find("YYYY") != std::string::npos;
  return four;
}

int DaysPerMonth(int AYear, int AMonth) {
  static constexpr int DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AMonth < 1 || AMonth > 12) return 0;
  return DaysInMonth[AMonth - 1] + (AMonth == 2 && IsLeapYear(AYear) ? 1 : 0);
}

bool IsValidDate(int Y, int M, int D) {
  return Y >= 1 && Y <= 9999 && M >= 1 && M <= 12 && D >= 1 && D <= DaysPerMonth(Y, M);
}

bool ValidDate(TDateTime ADate) {
  if (!std::isfinite(ADate) || std::fabs(ADate) > 3e6) return false;
  int y, m, d;
  DecodeDate(ADate, y, m, d);
  return IsValidDate(y, m, d);
}

int ExpandYear(int Year) {
  if (Year >= 100) return Year;
  const int pivot = CurrentYear() - CenturyOffset;
  Year += (pivot / 100) * 100;
  if (CenturyOffset > 0 && Year < pivot) Year += 100;
  return Year;
}

TDateOrder GetDateOrder(const std::string& DateFormat) {
  for (char c : DateFormat) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'M':
        return doMDY;
      case 'D':
        return doDMY;
      case 'Y':
      case 'E':
        return doYMD;
    }
  }
  return doDMY;
}

char DateSeparatorChar() {
  return Locale().DateSeparator;
}

std::string InvalidDateText(const std::string& S) {
  return "'" + S + "' is not a valid date";
}

bool InternalStrToDate(const std::string& DateFormat, const std::string& S, TDateTime& Date) {
  if (S.empty()) {
    Date = NullDate;
    return true;
  }
  int d, m, y;
  return ScanDateStr(DateFormat, S, d, m, y) && TryEncodeDate(y, m, d, Date);
}

TDateTime StrToDateFmt(const std::string& DateFormat, const std::string& S) {
  TDateTime result;
  if (!InternalStrToDate(DateFormat, S, result)) throw EConvertError(InvalidDateText(S));
  return result;
}

TDateTime StrToDateFmtDef(const std::string& DateFormat, const std::string& S, TDateTime Default) {
  TDateTime result;
  if (!InternalStrToDate(DateFormat, S, result)) return std::trunc(Default);
  return result;
}

}  // namespace tmx
