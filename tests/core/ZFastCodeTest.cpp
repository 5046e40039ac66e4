// Numbers to and from decimal text.
#include "src/core/ZFastCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace tmx {
namespace {

// Copies one char into one UTF-16 unit, which is right for ASCII only. It lets a table of narrow
// texts drive the wide overloads too. The text must not be null, since strlen reads it.
UnicodeString Widen(const char* text) {
  return UnicodeString(text, text + std::strlen(text));
}

TEST(ZFastCodeTest, IntegersToText) {
  EXPECT_EQ(IntToRaw(0), "0");
  // The lowest value of a signed type has no positive partner in that type, so code that simply
  // negated it before writing digits would overflow.
  EXPECT_EQ(IntToRaw(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToRaw(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(IntToRaw(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(IntToRaw(std::int16_t{-300}), "-300");
  EXPECT_EQ(IntToRaw(std::uint8_t{255}), "255");
  EXPECT_EQ(IntToUnicode(std::uint32_t{4294967295u}), u"4294967295");
  EXPECT_EQ(IntToUnicode(std::int64_t{-1234567890123}), u"-1234567890123");
  // Every digit count and the 32/64-bit boundaries.
  std::uint64_t value = 1;
  // The rounds step through 1, 10, 100 up to 10^19. Taking value - 1 as well gives the longest
  // number with one digit fewer: in the third round 100 and 99 sit on both sides of a length
  // change.
  for (int digits = 1; digits <= 20; ++digits) {
    for (std::uint64_t v : {value, value - 1, value + 7}) {
      EXPECT_EQ(IntToRaw(v), std::to_string(v));
      // The remainder is below the int64 maximum, so both the cast and the negation are defined.
      // For 10^19 it is 776627963145224193.
      EXPECT_EQ(IntToRaw(-static_cast<std::int64_t>(v % 9223372036854775807u)),
                std::to_string(-static_cast<std::int64_t>(v % 9223372036854775807u)));
    }
    // 10^20 does not fit in 64 bits, so the last round must not multiply again.
    if (digits < 20) value *= 10;
  }
  for (std::uint64_t v : {4294967295ull, 4294967296ull, 99999999999ull, 100000000ull})
    EXPECT_EQ(IntToRaw(v), std::to_string(v));
}

TEST(ZFastCodeTest, BufferFormsAndDigitWriters) {
  char buf[32];
  // The fill leaves no zero byte in the buffer, so the string comparison can only match if the
  // call wrote its own terminator.
  std::memset(buf, 'x', sizeof buf);
  IntToRaw(std::int32_t{-42}, buf, nullptr);
  EXPECT_STREQ(buf, "-42");
  std::memset(buf, 'x', sizeof buf);
  char* end = nullptr;
  // With an end pointer the writer reports the place after the last digit instead of terminating
  // the text. Callers of this form must use the range and not treat the buffer as a C string.
  IntToRaw(std::uint64_t{12345}, buf, &end);
  EXPECT_EQ(end, buf + 5);
  EXPECT_EQ(buf[5], 'x');  // nothing written after the digits
  char16_t wide[32];
  char16_t* wend = nullptr;
  IntToUnicode(std::int64_t{-7}, wide, &wend);
  EXPECT_EQ(UnicodeString(wide, wend), u"-7");
  // A std::uint8_t as third argument selects the fixed-width form: exactly that many digits are
  // produced, padded on the left with zeros. The comparison passes the length itself because it
  // does not count on a terminator.
  IntToRaw(std::uint32_t{42}, buf, std::uint8_t{5});
  EXPECT_EQ(std::string(buf, 5), "00042");
  IntToUnicode(std::uint64_t{123456789012ull}, wide, std::uint8_t{12});
  EXPECT_EQ(UnicodeString(wide, 12), u"123456789012");
  // Zero still needs one digit, so a buffer sized from this count has room for "0".
  EXPECT_EQ(GetOrdinalDigits(std::uint64_t{0}), 1);
  EXPECT_EQ(GetOrdinalDigits(std::uint64_t{10000000000ull}), 11);
  EXPECT_EQ(GetOrdinalDigits(std::numeric_limits<std::uint64_t>::max()), 20);
  EXPECT_EQ(GetOrdinalDigits(std::uint32_t{4294967295u}), 10);
}

TEST(ZFastCodeTest, CurrencyToText) {
  // The scaled integer counts ten-thousandths: 15000 is 1.5 and 1 is 0.0001. Trailing zeros of the
  // fraction are dropped, as 1001000 becomes 100.1, and the point goes with them when nothing is
  // left, as 120000 becomes 12.
  struct Case {
    std::int64_t scaled;
    const char* text;
  } cases[] = {{0, "0"},
               {15000, "1.5"},
               {120000, "12"},
               {1, "0.0001"},
               {-2500, "-0.25"},
               {1001000, "100.1"},
               {100, "0.01"},
               {-1, "-0.0001"},
               {100000, "10"},
               {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
               {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"}};
  for (const Case& c : cases) {
    char buf[32];
    CurrToRaw(Currency::FromScaled(c.scaled), buf, nullptr);
    EXPECT_STREQ(buf, c.text);
    char16_t wide[32];
    char16_t* end;
    CurrToUnicode(Currency::FromScaled(c.scaled), wide, &end);
    EXPECT_EQ(UnicodeString(wide, end), Widen(c.text));
  }
}

TEST(ZFastCodeTest, IntegerTextWithDefaults) {
  // The default is 7 and no row spells a valid 7, so an expected 7 means the text was refused. A
  // blank after the digits ends the number, as "12 3" gives 12, while another character refuses
  // it. Leading blanks are skipped but a tab is not. Hex digits fill the 32-bit pattern, so
  // $FFFFFFFF is -1 and a ninth significant digit is too many.
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {{"  -42", -42},
               {"0x1F", 31},
               {"$ff", 255},
               {"x1F", 31},
               {"0x", 7},
               {"$", 7},
               {"2147483648", 7},
               {"-2147483648", -2147483648},
               {"2147483647", 2147483647},
               {"12 3", 12},
               {"12 ", 12},
               {"12x", 7},
               {" ", 7},
               {"", 7},
               {"+5", 5},
               {"$FFFFFFFF", -1},
               {"-$1", -1},
               {"$100000000", 7},
               {"0", 0},
               {"\t1", 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(RawToIntDef(c.text, 7), c.expected) << c.text;
    EXPECT_EQ(UnicodeToIntDef(Widen(c.text), 7), c.expected) << c.text;
  }
  // A null pointer counts as unreadable text and yields the default. The cast settles which
  // overload is called.
  EXPECT_EQ(RawToIntDef(static_cast<const char*>(nullptr), 7), 7);
}

TEST(ZFastCodeTest, SixtyFourBitTextWithDefaults) {
  // A minus sign makes the text invalid for the unsigned reader; it does not wrap to a huge
  // number.
  EXPECT_EQ(RawToUInt64Def("-5", 7), 7u);
  EXPECT_EQ(RawToUInt64Def("18446744073709551615", 7), 18446744073709551615u);
  EXPECT_EQ(RawToUInt64Def("18446744073709551616", 7), 7u);
  EXPECT_EQ(RawToUInt64Def("$FFFFFFFFFFFFFFFF", 7), 18446744073709551615u);
  // The signed decimal range is lopsided: 9223372036854775808 is accepted with a minus and refused
  // without. In hex the same magnitude is taken as a bit pattern and gives the minimum.
  EXPECT_EQ(RawToInt64Def("-9223372036854775808", 7), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(RawToInt64Def("9223372036854775808", 7), 7);
  EXPECT_EQ(RawToInt64Def("$8000000000000000", 7), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(UnicodeToInt64Def(u"123456789012345", 7), 123456789012345);
  EXPECT_EQ(UnicodeToUInt64Def(u"99999999999999999999", 7), 7u);
}

TEST(ZFastCodeTest, ScannersReportTheStopPosition) {
  // After a complete read the code is 0; otherwise it is the one-based position where the scan
  // stopped, so "12x" gives 3.
  std::int32_t code;
  EXPECT_EQ(ValRawInt("123", code), 123);
  EXPECT_EQ(code, 0);
  ValRawInt("12x", code);
  EXPECT_EQ(code, 3);
  ValRawInt(nullptr, code);
  EXPECT_EQ(code, 1);
  ValUInt64Raw("-5", code);
  EXPECT_EQ(code, 1);  // at the sign
  // For an overflow the exact stop position is left open. It only has to lie within the eleven
  // characters, and must not be 0, which would signal success.
  ValRawInt("99999999999", code);
  EXPECT_GE(code, 1);
  EXPECT_LE(code, 11);
  EXPECT_EQ(ValInt64Unicode(u"-77", code), -77);
  EXPECT_EQ(code, 0);
}

TEST(ZFastCodeTest, EndPointerScanners) {
  const UnicodeString text = u"42x";
  // The range form must consume everything up to the end pointer. Two characters of "42x" give 42,
  // and including the x gives the default.
  EXPECT_EQ(UnicodeToIntDef(text.data(), text.data() + 2, 9), 42);
  EXPECT_EQ(UnicodeToIntDef(text.data(), text.data() + 3, 9), 9);
  EXPECT_EQ(UnicodeToIntDef(text.data(), text.data(), 9), 0);  // empty range
  const char16_t* end = text.data() + 3;
  // The end pointer works both ways: it goes in as the limit and comes back as the place where
  // scanning stopped, here at the x.
  ValUnicodeInt(text.data(), end);
  EXPECT_EQ(end, text.data() + 2);
  const UnicodeString smallest = u"-9223372036854775808";
  EXPECT_EQ(UnicodeToInt64Def(smallest.data(), smallest.data() + smallest.size(), 9),
            std::numeric_limits<std::int64_t>::min());
  const UnicodeString minus = u"-1";
  // The default passes through the conversion to unsigned, so -3 comes back as 2^64 - 3.
  EXPECT_EQ(UnicodeToUInt64Def(minus.data(), minus.data() + 2, -3), static_cast<std::uint64_t>(-3));
}

TEST(ZFastCodeTest, RaisingFormsCarryTheText) {
  EXPECT_EQ(RawToInt("  17"), 17);
  // FAIL is reached only when the call returns normally, so a missing exception cannot pass
  // unnoticed.
  try {
    RawToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
  EXPECT_THROW(RawToInt("12 "), EConvertError);  // no blank allowance
  EXPECT_THROW(UnicodeToInt(u"1\u00E9"), EConvertError);
  EXPECT_THROW(RawToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(RawToUInt64("18446744073709551615"), 18446744073709551615u);
  EXPECT_THROW(UnicodeToUInt64(u"-1"), EConvertError);
  try {
    RawToFloat("1.2.3", '.');
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1.2.3' is not a valid floating point value");
  }
}

TEST(ZFastCodeTest, FloatScannerSyntax) {
  // The value covers what was read before the stop, and the code is 0 or the one-based stop
  // position. With "." as separator "1,5" gives 1 and code 2. An exponent without digits keeps the
  // number in front of it: "1e" gives 1 and code 3, one past the text.
  struct Case {
    const char* text;
    char sep;
    double value;
    std::int32_t code;
  } cases[] = {{"1.5e3", '.', 1500, 0}, {"1,5", '.', 1, 2},       {"1,5", ',', 1.5, 0},
               {"-.5", '.', -0.5, 0},   {"1.e5", '.', 100000, 0}, {"5.", '.', 5, 0},
               {".", '.', 0, 1},        {"1e", '.', 1, 3},        {"  +2", '.', 2, 0},
               {"2E-2", '.', 0.02, 0},  {"1.5 kg", '.', 1.5, 4},  {"", '.', 0, 1},
               {"-", '.', 0, 2},        {"1e+", '.', 1, 4},
               // A second exponent mark stops the scan where it stands.
               {"2E2E", '.', 200, 4},   {"2e-2e5", '.', 0.02, 5}};
  for (const Case& c : cases) {
    std::int32_t code;
    EXPECT_EQ(ValRawDbl(c.text, c.sep, code), c.value) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(ValUnicodeDbl(Widen(c.text).c_str(), c.sep, code), c.value) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
  }
}

TEST(ZFastCodeTest, FloatScannersRoundCorrectly) {
  // Among these, 9007199254740993 is 2^53 + 1, halfway between two doubles, and 4.9e-324 rounds to
  // the smallest subnormal. Each width is held against its own C function, because rounding to a
  // wider type first and then narrowing can round twice.
  const char* texts[] = {"0.3",
                         "0.1",
                         "1.1",
                         "2.2250738585072014e-308",
                         "123456789012345678901234567890",
                         "9007199254740993",
                         "0.000001",
                         "3.141592653589793238",
                         "1e308",
                         "4.9e-324"};
  for (const char* text : texts) {
    std::int32_t code;
    EXPECT_EQ(ValRawDbl(text, '.', code), std::strtod(text, nullptr)) << text;
    EXPECT_EQ(ValRawSin(text, '.', code), std::strtof(text, nullptr)) << text;
    EXPECT_EQ(ValRawExt(text, '.', code), std::strtold(text, nullptr)) << text;
  }
  std::int32_t code;
  EXPECT_EQ(ValRawDbl("0,3", ',', code), 0.3);
  // Overflow yields infinity and underflow yields zero. The comparison with 0.0 does not tell the
  // sign of that zero, since -0.0 equals 0.0.
  EXPECT_TRUE(std::isinf(ValRawDbl("1e400", '.', code)));
  EXPECT_EQ(ValRawDbl("-1e-400", '.', code), 0.0);
  double result = 0;
  RawToFloatDef("abc", '.', 9.5, result);
  EXPECT_EQ(result, 9.5);
  EXPECT_EQ(UnicodeToFloatDef(u"2.5", u'.', 0.0L), 2.5L);
}

// Short decimal column text (up to fifteen digits, one "." or none) over
// every length and every place of the ".", against the C library's
// correctly rounded reading; a sixteenth digit takes the general road.
TEST(ZFastCodeTest, ShortDecimalsRoundAsTheCLibrary) {
  // A fixed seed repeats the same texts on each run, so a failure can be reproduced. The step
  // below relies on unsigned arithmetic wrapping.
  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  char text[40];
  for (int digits = 1; digits <= 16; ++digits) {
    for (int point = 0; point < digits; ++point) {
      for (int sample = 0; sample < 200; ++sample) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        // The low bits of such a generator repeat with short periods, so they are dropped. The 60
        // bits left still supply the sixteen digits needed.
        std::uint64_t mantissa = seed >> 4;
        char* out = text;
        if (sample % 3 == 0) *out++ = '-';
        for (int i = 0; i < digits; ++i) {
          // The count of digits after the separator is point: with digits 5 and point 2 the "."
          // goes in before the fourth digit. As point stays below digits, at least one digit comes
          // first, and 0 means no separator.
          if (point > 0 && i == digits - point) *out++ = '.';
          *out++ = static_cast<char>('0' + mantissa % 10);
          mantissa /= 10;
        }
        *out = 0;
        std::int32_t code = -1;
        EXPECT_EQ(ValRawDbl(text, '.', code), std::strtod(text, nullptr)) << text;
        EXPECT_EQ(code, 0) << text;
      }
    }
  }
  std::int32_t code;
  // Only signbit can see this, because -0.0 compares equal to 0.0.
  EXPECT_TRUE(std::signbit(ValRawDbl("-0.00", '.', code)));
}

TEST(ZFastCodeTest, CurrencyScanner) {
  struct Case {
    const char* text;
    std::int64_t scaled;
    bool valid;
  } cases[] = {{"12.3456", 123456, true},
               {"12.34567", 123456, false},  // a fifth decimal stops the scan
               {"-1.5", -15000, true},
               {"7", 70000, true},
               {"5.", 50000, true},
               {".", 0, false},
               {"922337203685477.5807", std::numeric_limits<std::int64_t>::max(), true},
               {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min(), true},
               {"922337203685477.5808", 0, false},
               {"9223372036854775807", 0, false},
               {"99999999999999999999", 0, false}};
  for (const Case& c : cases) {
    // The length goes in as the text size and comes back as the number of characters consumed, so
    // equality means the whole text was read.
    const std::int32_t len = static_cast<std::int32_t>(std::strlen(c.text));
    std::int32_t scanLen = len;
    const Currency value = ValRawCurr(c.text, '.', scanLen);
    EXPECT_EQ(scanLen == len, c.valid) << c.text;
    // For a refused text the returned amount is not checked, so the scaled column of those rows
    // has no effect.
    if (c.valid) {
      EXPECT_EQ(value.Scaled, c.scaled) << c.text;
    }
    scanLen = len;
    ValUnicodeCurr(Widen(c.text).c_str(), u'.', scanLen);
    EXPECT_EQ(scanLen == len, c.valid) << c.text;
  }
  std::int32_t len = 8;
  ValRawCurr("12.34567", '.', len);
  EXPECT_EQ(len, 7);  // stops at the fifth fraction digit
}

TEST(ZFastCodeTest, TruncPowerAndSearch) {
  EXPECT_EQ(Trunc(-1.9), -1);
  EXPECT_EQ(Trunc(0.999), 0);
  // -2^63 is exactly the int64 minimum and converts, while +2^63 is one past the maximum and is
  // among the refused values below.
  EXPECT_EQ(Trunc(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Trunc(1e18L), 1000000000000000000);
  EXPECT_EQ(Trunc(2.5f), 2);
  for (double bad : {9.3e18, 9223372036854775808.0, -9.3e18, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    try {
      Trunc(bad);
      FAIL() << bad;
    } catch (const EInvalidOp& e) {
      EXPECT_STREQ(e.what(), "Trunc error: The floating point number is outside the Int64 range.");
    }
  }
  // Zero to the power zero is 1, and zero to a negative power gives 0 instead of dividing by zero.
  EXPECT_EQ(FastIntPower(0.0, 0), 1.0);
  EXPECT_EQ(FastIntPower(0.0, -3), 0.0);
  EXPECT_EQ(FastIntPower(2.0, -2), 0.25);
  EXPECT_EQ(FastIntPower(3.0, 5), 243.0);
  EXPECT_EQ(FastIntPower(10.0L, 18), 1e18L);
  EXPECT_EQ(FastIntPower(2.0f, 10), 1024.0f);

  EXPECT_EQ(Pos(RawByteString(), RawByteString("abc")), 0);
  EXPECT_EQ(Pos(RawByteString("c"), RawByteString("abc")), 3);
  EXPECT_EQ(Pos(UnicodeString(u"bc"), UnicodeString(u"abcbc")), 2);
  // Offsets and results are one-based, and the result counts from the start of the whole text, not
  // from the offset. An offset of 0 finds nothing.
  EXPECT_EQ(PosEx(RawByteString("b"), RawByteString("abcb"), 3), 4);
  EXPECT_EQ(PosEx(RawByteString("b"), RawByteString("abcb"), 0), 0);
  EXPECT_EQ(PosEx(RawByteString("cb"), RawByteString("abcb"), 4), 0);
  // The numbers are the length of the sought text, the length of the searched text and the start.
  // The match at 4 lies before start 5, so the one at 7 is found.
  EXPECT_EQ(PosEx("lo", "hello lo", 2, 8, 5), 7);
  EXPECT_EQ(PosEx(u"lo", u"hello", 2, 5, 1), 4);
  EXPECT_EQ(PosEx(u"lo", nullptr, 2, 5, 1), 0);
}

}  // namespace
}  // namespace tmx
