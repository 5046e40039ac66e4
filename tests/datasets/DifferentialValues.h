// The differential test's arithmetic of expected values, worked from the
// server's own text of a value (never from the dataset's code): exact decimal
// text compared by value, the integer or currency a decimal narrows to, the
// double nearest to it, and the program's day count of a moment.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/classes/Types.h"

namespace tmx::test::diff {

// A finite decimal number as sign, significant digits (no leading or
// trailing zeros) and the power of ten of the last digit.
struct TDecimal {
  bool Negative = false;
  std::string Digits;  // empty: zero
  long Exponent = 0;

  bool IsZero() const { return Digits.empty(); }
  friend bool operator==(const TDecimal&, const TDecimal&) = default;
};

// Decimal text in C's syntax ("-12.50", "1e+23", ".5"); nothing for other
// text (NaN, Infinity, money signs).
inline std::optional<TDecimal> ParseDecimal(const std::string& Text) {
  TDecimal D;
  std::size_t I = 0;
  if (I < Text.size() && (Text[I] == '-' || Text[I] == '+')) D.Negative = Text[I++] == '-';
  std::string Digits;
  long Exponent = 0;
  bool Any = false, Point = false;
  for (; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C >= '0' && C <= '9') {
      Digits += C;
      Any = true;
      if (Point) --Exponent;
    } else if (C == '.' && !Point) {
      Point = true;
    } else {
      break;
    }
  }
  if (!Any) return std::nullopt;
  if (I < Text.size() && (Text[I] == 'e' || Text[I] == 'E')) {
    char* End = nullptr;
    const long E = std::strtol(Text.c_str() + I + 1, &End, 10);
    if (End == Text.c_str() + I + 1 || *End != '\0') return std::nullopt;
    Exponent += E;
  } else if (I != Text.size()) {
    return std::nullopt;
  }
  const std::size_t First = Digits.find_first_not_of('0');
  if (First == std::string::npos) return TDecimal{};
  Digits.erase(0, First);
  while (!Digits.empty() && Digits.back() == '0') {
    Digits.pop_back();
    ++Exponent;
  }
  D.Digits = Digits;
  D.Exponent = Exponent;
  return D;
}

// Plain decimal text of D, without exponent ("-0.005", "1200").
inline std::string PlainText(const TDecimal& D) {
  if (D.IsZero()) return "0";
  std::string Out = D.Negative ? "-" : "";
  const long Len = static_cast<long>(D.Digits.size());
  if (D.Exponent >= 0) return Out + D.Digits + std::string(static_cast<std::size_t>(D.Exponent), '0');
  const long IntLen = Len + D.Exponent;
  if (IntLen > 0)
    return Out + D.Digits.substr(0, static_cast<std::size_t>(IntLen)) + "." +
           D.Digits.substr(static_cast<std::size_t>(IntLen));
  return Out + "0." + std::string(static_cast<std::size_t>(-IntLen), '0') + D.Digits;
}

// The same value written with an exponent ("1.25e-3").
inline std::string ExponentText(const TDecimal& D) {
  if (D.IsZero()) return "0e0";
  const long Power = D.Exponent + static_cast<long>(D.Digits.size()) - 1;
  std::string Mantissa = D.Digits.substr(0, 1);
  if (D.Digits.size() > 1) Mantissa += "." + D.Digits.substr(1);
  return (D.Negative ? "-" : "") + Mantissa + "e" + std::to_string(Power);
}

// The value as an integer when it is one and lies in [Low, High] (given as
// decimal text, so that the unsigned range fits too).
inline bool IsIntegerWithin(const TDecimal& D, const std::string& Low, const std::string& High) {
  if (D.Exponent < 0) return false;
  auto Compare = [](const TDecimal& A, const TDecimal& B) {  // -1, 0, 1 by value
    if (A == B) return 0;
    const std::string PA = PlainText(A), PB = PlainText(B);
    const long double VA = std::strtold(PA.c_str(), nullptr), VB = std::strtold(PB.c_str(), nullptr);
    if (VA != VB) return VA < VB ? -1 : 1;
    // Same long double: compare the integers' text (both are integers here).
    if (A.Negative != B.Negative) return A.Negative ? -1 : 1;
    const int Sign = A.Negative ? -1 : 1;
    if (PA.size() != PB.size()) return (PA.size() < PB.size() ? -1 : 1) * Sign;
    return (PA < PB ? -1 : 1) * Sign;
  };
  return Compare(D, *ParseDecimal(Low)) >= 0 && Compare(D, *ParseDecimal(High)) <= 0;
}

inline std::optional<std::int64_t> Int64Of(const TDecimal& D, bool Int32) {
  const char* Low = Int32 ? "-2147483648" : "-9223372036854775808";
  const char* High = Int32 ? "2147483647" : "9223372036854775807";
  if (!IsIntegerWithin(D, Low, High)) return std::nullopt;
  return std::strtoll(PlainText(D).c_str(), nullptr, 10);
}

// D rounded to an integer, half away from zero.
inline TDecimal RoundedInteger(const TDecimal& D) {
  if (D.IsZero() || D.Exponent >= 0) return D;
  const long Drop = -D.Exponent;
  const long Keep = static_cast<long>(D.Digits.size()) - Drop;
  std::string Kept = Keep > 0 ? D.Digits.substr(0, static_cast<std::size_t>(Keep)) : "";
  const char Next = Keep >= 0 ? D.Digits[static_cast<std::size_t>(Keep)] : '0';
  if (Next >= '5') {
    // Add one to Kept.
    int Pos = static_cast<int>(Kept.size()) - 1;
    while (Pos >= 0 && Kept[static_cast<std::size_t>(Pos)] == '9') Kept[static_cast<std::size_t>(Pos--)] = '0';
    if (Pos < 0) Kept.insert(Kept.begin(), '1');
    else ++Kept[static_cast<std::size_t>(Pos)];
  }
  return ParseDecimal((D.Negative ? "-" : "") + (Kept.empty() ? std::string("0") : Kept)).value();
}

// D rounded to Places places, half away from zero.
inline TDecimal RoundedAt(TDecimal D, int Places) {
  if (D.IsZero()) return D;
  D.Exponent += Places;
  D = RoundedInteger(D);
  if (!D.IsZero()) D.Exponent -= Places;
  return D;
}

// Currency (four places, rounded half away from zero), nothing past its
// range.
inline std::optional<Currency> CurrencyOf(const TDecimal& D) {
  TDecimal Scaled = D;
  if (!Scaled.IsZero()) Scaled.Exponent += 4;
  const auto Value = Int64Of(RoundedInteger(Scaled), false);
  if (!Value) return std::nullopt;
  return Currency::FromScaled(*Value);
}

// The double nearest the text (C's syntax and the servers' words for the
// special values).
inline std::optional<double> DoubleOf(const std::string& Text) {
  if (Text == "NaN" || Text == "nan") return std::nan("");
  if (Text == "Infinity" || Text == "inf") return HUGE_VAL;
  if (Text == "-Infinity" || Text == "-inf") return -HUGE_VAL;
  if (!ParseDecimal(Text)) return std::nullopt;
  return std::strtod(Text.c_str(), nullptr);
}

// Doubles alike: the same value and sign of zero, or both NaN.
inline bool SameDouble(double A, double B) {
  if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
  return A == B && std::signbit(A) == std::signbit(B);
}

// Whether D is a double's value exactly (0.5, 2^63; not 0.1).
inline bool IsExactDouble(const TDecimal& D) {
  const double V = std::strtod(PlainText(D).c_str(), nullptr);
  if (!std::isfinite(V)) return false;
  char Buffer[1100];
  std::snprintf(Buffer, sizeof Buffer, "%.800e", V);
  return ParseDecimal(Buffer) == D;
}

// The shortest text that reads back as the same double.
inline std::string ShortestText(double Value) {
  if (std::isnan(Value)) return "NaN";
  if (std::isinf(Value)) return Value > 0 ? "Infinity" : "-Infinity";
  char Buffer[40];
  for (int Precision = 1; Precision <= 17; ++Precision) {
    std::snprintf(Buffer, sizeof Buffer, "%.*g", Precision, Value);
    if (std::strtod(Buffer, nullptr) == Value) break;
  }
  return Buffer;
}

// The shortest text that reads back as the same single.
inline std::string ShortestSingleText(float Value) {
  char Buffer[40];
  for (int Precision = 1; Precision <= 9; ++Precision) {
    std::snprintf(Buffer, sizeof Buffer, "%.*g", Precision, static_cast<double>(Value));
    if (std::strtof(Buffer, nullptr) == Value) break;
  }
  return Buffer;
}

// The program's day count of a moment Days after 1899-12-30 (fractional): a
// day before that date counts back while its fraction still adds the time
// of day (-0.75, 1899-12-29 06:00, is -1.25).
inline double ProgramDays(long double Days) {
  const long double Whole = std::floor(Days);
  const long double Fraction = Days - Whole;
  return static_cast<double>(Whole >= 0 ? Whole + Fraction : Whole - Fraction);
}

// A moment of the years 1-9999 to the millisecond, as its parts.
struct TMoment {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Milli = 0;
};

// Days from 1899-12-30 to the date of M (proleptic Gregorian calendar,
// negative before it).
inline long DayNumber(const TMoment& M) {
  const long Y = M.Year - (M.Month <= 2 ? 1 : 0);
  const long Era = (Y >= 0 ? Y : Y - 399) / 400;
  const long YearOfEra = Y - Era * 400;
  const long DayOfYear = (153 * (M.Month + (M.Month > 2 ? -3 : 9)) + 2) / 5 + M.Day - 1;
  const long DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  return Era * 146097 + DayOfEra - 719468 + 25569;  // 1970-01-01 is day 25569
}

inline long long MillisOfDay(const TMoment& M) {
  return ((M.Hour * 60LL + M.Minute) * 60 + M.Second) * 1000 + M.Milli;
}

// The program's day count of M: the days, the time of day as a fraction
// that adds forward even before 1899-12-30.
inline double ProgramDateTime(const TMoment& M) {
  return ProgramDays(static_cast<long double>(DayNumber(M)) +
                     static_cast<long double>(MillisOfDay(M)) / 86400000.0L);
}

// The milliseconds a day count stands for, counted from 1899-12-30 00:00
// (the day counts back, its fraction adds the time of day).
inline long long MillisOfDays(double Days) {
  const double Whole = std::trunc(Days);
  return static_cast<long long>(Whole) * 86400000LL + std::llround(std::fabs(Days - Whole) * 86400000.0);
}

// "0042-03-07", "05:06:07.089" (the milliseconds always written).
inline std::string IsoDate(const TMoment& M) {
  char Buffer[16];
  std::snprintf(Buffer, sizeof Buffer, "%04d-%02d-%02d", M.Year, M.Month, M.Day);
  return Buffer;
}
inline std::string IsoTime(const TMoment& M) {
  char Buffer[16];
  std::snprintf(Buffer, sizeof Buffer, "%02d:%02d:%02d.%03d", M.Hour, M.Minute, M.Second, M.Milli);
  return Buffer;
}

}  // namespace tmx::test::diff
