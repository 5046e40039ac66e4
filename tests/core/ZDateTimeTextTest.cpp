// SQL date, time and timestamp text to TDateTime and back.
#include "src/core/ZDateTimeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/classes/DateUtils.h"

namespace tmx {
namespace {

TZFormatSettings Formats(const char16_t* date, const char16_t* time, const char16_t* stamp) {
  TZFormatSettings f;
  f.DateFormat = date;
  f.DateFormatLen = static_cast<std::uint8_t>(f.DateFormat.size());
  f.TimeFormat = time;
  f.TimeFormatLen = static_cast<std::uint8_t>(f.TimeFormat.size());
  f.DateTimeFormat = stamp;
  f.DateTimeFormatLen = static_cast<std::uint8_t>(f.DateTimeFormat.size());
  return f;
}

const TZFormatSettings kIso = Formats(u"YYYY-MM-DD", u"HH:NN:SS.ZZZ", u"YYYY-MM-DD HH:NN:SS.ZZZ");
const TZFormatSettings kNone = Formats(u"", u"", u"");

UnicodeString Widen(const std::string& text) {
  return UnicodeString(text.begin(), text.end());
}

// Parses with the raw and the UTF-16 form and checks that both agree.
template <class RawFn, class WideFn>
TDateTime Parse(RawFn raw, WideFn wide, const std::string& text, const TZFormatSettings& fs, bool& failed) {
  const TDateTime value = raw(text.data(), text.size(), fs, failed);
  bool wideFailed;
  const UnicodeString w = Widen(text);
  EXPECT_EQ(wide(w.data(), w.size(), fs, wideFailed), value) << text;
  EXPECT_EQ(wideFailed, failed) << text;
  return value;
}

TDateTime ParseDate(const std::string& text, const TZFormatSettings& fs, bool& failed) {
  return Parse(RawSQLDateToDateTime, UnicodeSQLDateToDateTime, text, fs, failed);
}
TDateTime ParseTime(const std::string& text, const TZFormatSettings& fs, bool& failed) {
  return Parse(RawSQLTimeToDateTime, UnicodeSQLTimeToDateTime, text, fs, failed);
}
TDateTime ParseStamp(const std::string& text, const TZFormatSettings& fs, bool& failed) {
  return Parse(RawSQLTimeStampToDateTime, UnicodeSQLTimeStampToDateTime, text, fs, failed);
}

const double kAug27 = EncodeDate(2024, 8, 27);

struct Case {
  const char* text;
  double expected;
  bool failed;
};

void ExpectNear(double actual, double expected, const char* text) {
  EXPECT_NEAR(actual, expected, 1e-9) << text;
}

TEST(ZDateTimeTextTest, DatesByFormatAndTolerantly) {
  const Case byFormat[] = {{"2024-08-27", kAug27, false},
                           {"2024/08/27", kAug27, false},  // separators are not compared
                           {"2024-8-27", 0, true},
                           {"2024-08-27 13:00", kAug27, false},
                           {"2024-13-01", 0, true}};
  for (const Case& c : byFormat) {
    bool failed;
    ExpectNear(ParseDate(c.text, kIso, failed), c.expected, c.text);
    EXPECT_EQ(failed, c.failed) << c.text;
  }
  const Case tolerant[] = {{"2024-08-27", kAug27, false},
                           {"2024/8/27", kAug27, false},
                           {"2024\\08\\27", kAug27, false},
                           {"20240827", kAug27, false},
                           {"2024.08.27", 0, true},
                           {"45531", 45531, false},
                           {"1234567", 1234567, false},  // a day number
                           {"12345-6-7", 0, true},       // a long year group that is no number
                           {"240827", EncodeDate(24, 8, 27), false},
                           {"0000-00-00", 0, true},
                           {"abc", 0, true}};
  for (const Case& c : tolerant) {
    bool failed;
    ExpectNear(ParseDate(c.text, kNone, failed), c.expected, c.text);
    EXPECT_EQ(failed, c.failed) << c.text;
  }
  bool failed = true;
  EXPECT_EQ(RawSQLDateToDateTime(nullptr, 5, kIso, failed), 0);
  EXPECT_FALSE(failed);
  EXPECT_EQ(RawSQLDateToDateTime("2024", 0, kIso, failed), 0);
  EXPECT_FALSE(failed);
}

double Time(int h, int n, int s, int ms) {
  return EncodeTime(h, n, s, ms);
}

TEST(ZDateTimeTextTest, TimesByFormatAndTolerantly) {
  const Case byFormat[] = {{"13:05:09.5", Time(13, 5, 9, 500), false},
                           {"13:05:09.05", Time(13, 5, 9, 50), false},
                           {"13:05:09.123", Time(13, 5, 9, 123), false},
                           {"13:05:09", Time(13, 5, 9, 0), false},
                           {"25:00:00", 0, true},
                           {"1x:00:00", 0, true}};
  for (const Case& c : byFormat) {
    bool failed;
    ExpectNear(ParseTime(c.text, kIso, failed), c.expected, c.text);
    EXPECT_EQ(failed, c.failed) << c.text;
  }
  // The tolerant reader scales a fraction by its digit count.
  const Case tolerant[] = {{"13:05:09", Time(13, 5, 9, 0), false},
                           {"130509", Time(13, 5, 9, 0), false},
                           {"1305095", Time(13, 5, 9, 500), false},
                           {"13050912", Time(13, 5, 9, 120), false},
                           {"130509123", Time(13, 5, 9, 123), false},
                           {"13:05:09.5", Time(13, 5, 9, 500), false},
                           {"13:05:09.05", Time(13, 5, 9, 50), false},
                           {"13:05:09.123456", Time(13, 5, 9, 123), false},
                           {"13:05:09.123456789012345678901", Time(13, 5, 9, 123), false},
                           {"0.5", Time(0, 5, 0, 0), false},
                           {"25:00:00", 0, true},
                           {"12:3a", 0, true}};
  for (const Case& c : tolerant) {
    bool failed;
    ExpectNear(ParseTime(c.text, kNone, failed), c.expected, c.text);
    EXPECT_EQ(failed, c.failed) << c.text;
  }
}

TEST(ZDateTimeTextTest, TimestampsByFormatThenByGroups) {
  const double at = kAug27 + Time(13, 5, 9, 0);
  const Case cases[] = {
      {"2024-08-27 13:05:09.123", kAug27 + Time(13, 5, 9, 123), false},
      {"2024-08-27 13:05:09", at, false},  // too short for the format: read by groups
      {"2024-08-27 13:05:09+02", at, false},
      {"2024-08-27 13:05:09.5+02", kAug27 + Time(13, 5, 9, 500), false},
      {"2024-08-27 13:05:09.5", kAug27 + Time(13, 5, 9, 500), false},
      {"20240827130509", at, false},
      {"20240827130509123", kAug27 + Time(13, 5, 9, 123), false},
      {"202408271305091", kAug27 + Time(13, 5, 9, 100), false},
      {"20240827 13:05:09", at, false},
      {"240827 130509", EncodeDate(24, 8, 27) - Time(13, 5, 9, 0), false},  // before 1899: minus
      {"13:05:09", Time(13, 5, 9, 0), false},
      {"13.05.09.250", Time(13, 5, 9, 250), false},
      {"00:00:00", 0, false},  // midnight, a value
      {"2024-08-27T13:05:09", 0, true},
      {"45531.5", 45531.5, false},
      {"2024-08-27", kAug27, false},
      {"2024-08-27 25:00:00", kAug27, true},  // a time that cannot be built is a failure
  };
  for (const Case& c : cases) {
    bool failed;
    ExpectNear(ParseStamp(c.text, kIso, failed), c.expected, c.text);
    EXPECT_EQ(failed, c.failed) << c.text;
  }
  bool failed;
  // Without a format the groups are read; a long fraction keeps its first digits.
  ExpectNear(ParseStamp("2024-08-27 13:05:09.1234567890123456789", kNone, failed),
             kAug27 + Time(13, 5, 9, 123), "long fraction");
  EXPECT_FALSE(failed);
  // A negative date subtracts the time.
  ExpectNear(ParseStamp("1899-12-29 06:00:00", kNone, failed), -1.25, "1899-12-29 06:00:00");
  EXPECT_FALSE(failed);
}

// "yyyy-mm-dd hh:nn:ss" is read directly, to the same value (and the same
// failure) as the general readers give for each read format: a format of
// the date alone still drops the time, another layout falls back to groups.
TEST(ZDateTimeTextTest, PlainStampsReadAlikeUnderEveryFormat) {
  const double at = kAug27 + Time(13, 5, 9, 0);
  const TZFormatSettings formats[] = {
      kIso, kNone, Formats(u"", u"", u"YYYY-MM-DD HH:NN:SS"), Formats(u"", u"", u"yyyy-mm-dd hh:nn:ss"),
      Formats(u"", u"", u"DD.MM.YYYY HH:NN:SS"), Formats(u"", u"", u"YYYY-MM-DD")};
  struct StampCase {
    const char* text;
    double expected;
    bool failed;
    double expectedDateOnly;  // under the format of the date alone
  };
  const StampCase cases[] = {
      {"2024-08-27 13:05:09", at, false, kAug27},
      {"2024-02-30 10:00:00", 0, true, 0},             // no such day
      {"2024-08-27 13:05:60", kAug27, true, kAug27},   // no such second: the date, failed
      {"2024-08-27 13:05:0x", 0, true, kAug27},        // not a stamp (its date part is)
      {"1899-12-29 06:00:00", -1.25, false, -1.0},     // before 1899-12-30: minus
  };
  for (const TZFormatSettings& fs : formats) {
    const bool dateOnly = fs.DateTimeFormat == u"YYYY-MM-DD";
    for (const StampCase& c : cases) {
      SCOPED_TRACE(std::string(fs.DateTimeFormat.begin(), fs.DateTimeFormat.end()));
      bool failed;
      ExpectNear(ParseStamp(c.text, fs, failed), dateOnly ? c.expectedDateOnly : c.expected, c.text);
      if (!dateOnly) {
        EXPECT_EQ(failed, c.failed) << c.text;
      }
    }
  }
}

// Every day of four centuries' worth of years (leap rules included) and the
// calendar's ends read as exactly the value the date and time encoders give,
// bit for bit; a character next to the digits (":" and "/" border them)
// never reads as a digit of the stamp.
TEST(ZDateTimeTextTest, PlainStampsEqualTheEncodedValueExactly) {
  char text[32];
  for (int year : {1, 4, 100, 1600, 1899, 1900, 1999, 2000, 2023, 2024, 2100, 2400, 9999}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        const int hour = (day * 7) % 24, minute = (day * 13) % 60, second = (month * 11 + day) % 60;
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
        const double date = EncodeDate(year, month, day), time = EncodeTime(hour, minute, second, 0);
        bool failed = true;
        EXPECT_EQ(RawSQLTimeStampToDateTime(text, 19, kIso, failed), date < 0 ? date - time : date + time) << text;
        EXPECT_FALSE(failed) << text;
      }
    }
  }
  for (const char* bad : {"2024-08-2: 13:05:09", "2024-08-2/ 13:05:09", "2024-08-27 13:0;:09", "2024-08-27 13:0?:09"}) {
    bool failed = false;
    const double value = RawSQLTimeStampToDateTime(bad, 19, kIso, failed);
    EXPECT_TRUE(failed || value != kAug27 + Time(13, 5, 9, 0)) << bad;
  }
}

// The short road a reader decides once per format: which formats read a
// plain stamp as it stands, and a plain stamp with any one byte changed
// (every value at every place) is answered by the short road exactly when
// it is still digits and separators naming a real day and time, with the
// value the date and time encoders and the general reader give; other
// lengths are left to the general reader.
TEST(ZDateTimeTextTest, PlainStampShortRoadAnswersOnlyRealPlainStamps) {
  EXPECT_TRUE(ReadsPlainTimeStampAsIs(kIso));
  EXPECT_TRUE(ReadsPlainTimeStampAsIs(kNone));
  EXPECT_TRUE(ReadsPlainTimeStampAsIs(Formats(u"", u"", u"yyyy-mm-dd hh:nn:ss")));
  EXPECT_FALSE(ReadsPlainTimeStampAsIs(Formats(u"", u"", u"DD.MM.YYYY HH:NN:SS")));
  EXPECT_FALSE(ReadsPlainTimeStampAsIs(Formats(u"", u"", u"YYYY-MM-DD")));

  const std::string plain = "2024-02-29 13:05:09";
  const std::string layout = "dddd-dd-dd dd:dd:dd";
  // The pieces by plain character tests, encoded as the encoders do.
  const auto expected = [&](const std::string& text, TDateTime& value) {
    for (std::size_t i = 0; i < layout.size(); ++i)
      if (layout[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != layout[i]) return false;
    const auto number = [&](std::size_t at, int digits) { return std::stoi(text.substr(at, digits)); };
    TDateTime date, time;
    if (!TryEncodeDate(number(0, 4), number(5, 2), number(8, 2), date) ||
        !TryEncodeTime(number(11, 2), number(14, 2), number(17, 2), 0, time))
      return false;
    value = date < 0 ? date - time : date + time;
    return true;
  };
  int answered = 0;
  for (std::size_t place = 0; place < plain.size(); ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = plain;
      text[place] = static_cast<char>(byte);
      TDateTime value = -1, expectedValue = -1;
      const bool isPlain = expected(text, expectedValue);
      ASSERT_EQ(TryReadPlainTimeStamp(text.data(), text.size(), value), isPlain) << text << " byte " << byte;
      if (!isPlain) continue;
      ++answered;
      EXPECT_EQ(value, expectedValue) << text;
      bool failed = true;
      EXPECT_EQ(RawSQLTimeStampToDateTime(text.data(), text.size(), kIso, failed), value) << text;
      EXPECT_FALSE(failed) << text;
    }
  }
  EXPECT_GT(answered, 19);  // the unchanged stamp at every place, and other digits
  TDateTime value;
  for (const char* other : {"2024-02-29 13:05:0", "2024-02-29 13:05:09.5", "2024-02-29 13:05:09 ", ""})
    EXPECT_FALSE(TryReadPlainTimeStamp(other, std::strlen(other), value)) << other;
}

// A UTC offset after a time is no part of the value (read as more fraction
// digits it added 10 to 120 ms west of UTC); a date alone keeps its "-dd".
TEST(ZDateTimeTextTest, UtcOffsetsAfterATimeAreNotMilliseconds) {
  const double At = kAug27 + Time(13, 14, 15, 0);
  const Case Stamps[] = {
      {"2024-08-27 13:14:15-05", At, false},
      {"2024-08-27 13:14:15+01", At, false},
      {"2024-08-27 13:14:15.5-05", kAug27 + Time(13, 14, 15, 500), false},
      {"2024-08-27 13:14:15.123456-03:30", kAug27 + Time(13, 14, 15, 123), false},
      {"2024-08-27 13:14:15+0530", At, false},
      {"2024-08-27", kAug27, false},
  };
  for (const TZFormatSettings* Fs : {&kIso, &kNone})
    for (const Case& c : Stamps) {
      bool failed;
      ExpectNear(ParseStamp(c.text, *Fs, failed), c.expected, c.text);
      EXPECT_EQ(failed, c.failed) << c.text;
    }
  const Case Times[] = {
      {"13:14:15-05", Time(13, 14, 15, 0), false},
      {"13:14:15+01", Time(13, 14, 15, 0), false},
      {"13:14:15.25-08", Time(13, 14, 15, 250), false},
  };
  for (const TZFormatSettings* Fs : {&kIso, &kNone})
    for (const Case& c : Times) {
      bool failed;
      ExpectNear(ParseTime(c.text, *Fs, failed), c.expected, c.text);
      EXPECT_EQ(failed, c.failed) << c.text;
    }
  bool failed;
  ExpectNear(ParseDate("2024-08-27", kNone, failed), kAug27, "a date alone");
  EXPECT_FALSE(failed);
}

TEST(ZDateTimeTextTest, FixedAnsiText) {
  ExpectNear(AnsiSQLDateToDateTime(u"2024-08-27 13:05:09.12"), kAug27 + Time(13, 5, 9, 120), "fraction");
  ExpectNear(AnsiSQLDateToDateTime(u"2024-08-27 13:05:09.1234"), kAug27 + Time(13, 5, 9, 123),
             "long fraction");
  ExpectNear(AnsiSQLDateToDateTime(u"2024-08-27 13:05:09"), kAug27 + Time(13, 5, 9, 0), "seconds");
  ExpectNear(AnsiSQLDateToDateTime(u"2024-08-27"), kAug27, "date");
  ExpectNear(AnsiSQLDateToDateTime(u"13:05:09"), Time(13, 5, 9, 0), "time");
  ExpectNear(AnsiSQLDateToDateTime(u"1899-12-29 06:00:00"), -1.25, "negative");
  EXPECT_EQ(AnsiSQLDateToDateTime(u""), 0);
  EXPECT_EQ(AnsiSQLDateToDateTime(u"garbage"), 0);
  EXPECT_EQ(AnsiSQLDateToDateTime(u"2024-08-27 99:99:99"), kAug27);
}

TEST(ZDateTimeTextTest, FormattingCores) {
  char buf[64];
  char16_t wide[64];
  struct Case {
    const char16_t* format;
    std::uint16_t y, m, d;
    const char* text;
  } dates[] = {{u"YYYY-MM-DD", 2024, 8, 27, "2024-08-27"},
               {u"d/m/yy", 2024, 3, 5, "5/3/2024"},
               {u"y", 5, 1, 1, "5"},
               {u"yy", 5, 1, 1, "05"},
               {u"yyy-dd", 45, 12, 31, "045-31"},
               {u"DD.MM.YYYY", 999, 1, 2, "02.01.0999"}};
  for (const auto& c : dates) {
    std::uint8_t n = DateTimeToRawSQLDate(c.y, c.m, c.d, buf, c.format, false, false);
    EXPECT_EQ(std::string(buf, n), c.text);
    n = DateTimeToUnicodeSQLDate(c.y, c.m, c.d, wide, c.format, false, false);
    EXPECT_EQ(UnicodeString(wide, n), Widen(c.text));
  }
  std::uint8_t n = DateTimeToRawSQLDate(2024, 8, 27, buf, u"YYYY-MM-DD", true, true);
  EXPECT_EQ(std::string(buf, n), "'-2024-08-27'");
  n = DateTimeToRawSQLTime(9, 5, 3, 7, buf, u"hh:nn:ss.zzz", false);
  EXPECT_EQ(std::string(buf, n), "09:05:03.007");
  n = DateTimeToRawSQLTime(9, 5, 3, 7, buf, u"h:m:s.z", false);
  EXPECT_EQ(std::string(buf, n), "9:5:3.7");
  n = DateTimeToUnicodeSQLTime(23, 59, 58, 120, wide, u"HH:NN:SS.ZZ", true);
  EXPECT_EQ(UnicodeString(wide, n), u"'23:59:58.120'");
  n = DateTimeToRawSQLTimeStamp(2024, 8, 27, 13, 5, 9, 0, buf, u"YYYY-MM-DD HH:NN:SS.ZZZ", false, false);
  EXPECT_EQ(std::string(buf, n), "2024-08-27 13:05:09.000");
}

TEST(ZDateTimeTextTest, FormattingValues) {
  const TDateTime value = kAug27 + Time(13, 5, 9, 120);
  EXPECT_EQ(DateTimeToRawSQLDate(value, kIso, true, "::date"), "'2024-08-27'::date");
  EXPECT_EQ(DateTimeToUnicodeSQLDate(value, kIso, false), u"2024-08-27");
  EXPECT_EQ(DateTimeToRawSQLTime(value, kIso, true, "::time"), "'13:05:09.120'::time");
  EXPECT_EQ(DateTimeToUnicodeSQLTimeStamp(value, kIso, false, u" x"), u"2024-08-27 13:05:09.120 x");
  char buf[64];
  const std::uint16_t n = DateTimeToRawSQLTimeStamp(value, buf, kIso, true, "::timestamp");
  EXPECT_EQ(std::string(buf, n), "'2024-08-27 13:05:09.120'::timestamp");
  char16_t wide[64];
  const std::uint16_t w = DateTimeToUnicodeSQLTime(value, wide, kIso, false, u"");
  EXPECT_EQ(UnicodeString(wide, w), u"13:05:09.120");
  // A format far longer than the standard ones does not overflow.
  TZFormatSettings longFormat = kIso;
  longFormat.DateFormat = UnicodeString(40, u'Y');
  EXPECT_EQ(DateTimeToRawSQLDate(value, longFormat, false).size(), 40u);

  EXPECT_EQ(DateTimeToAnsiSQLDate(value), u"2024-08-27 13:05:09");
  EXPECT_EQ(DateTimeToAnsiSQLDate(value, true), u"2024-08-27 13:05:09.120");
  EXPECT_EQ(DateTimeToAnsiSQLDate(kAug27, true), u"2024-08-27 00:00:00");
  // Round trip through the fixed reader.
  ExpectNear(AnsiSQLDateToDateTime(DateTimeToAnsiSQLDate(value, true)), value, "round trip");
}

}  // namespace
}  // namespace tmx
