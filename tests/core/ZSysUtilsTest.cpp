// String helpers: prefixes, SQL number text, Boolean words, splitting, quoting,
// case-insensitive compare, replace-all and currency rounding.
#include "src/core/ZSysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/Variant.h"
#include "src/core/ZMessages.h"

namespace tmx {
namespace {

// Each char is converted by value with no decoding, so this suits ASCII text only; a high byte
// could be sign-extended where char is signed.
UnicodeString Widen(const char* text) {
  return UnicodeString(text, text + std::strlen(text));
}

// Copies the list into a vector so that a whole list can be compared in one expectation.
std::vector<std::string> Items(const TStrings& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
  return items;
}

TEST(ZSysUtilsTest, PrefixSuffixAndDelimiters) {
  // The two functions differ on an empty pattern: every text starts with it, but none ends with
  // it.
  EXPECT_TRUE(StartsWith(RawByteString("abc"), RawByteString()));
  EXPECT_FALSE(EndsWith(RawByteString("abc"), RawByteString()));
  EXPECT_FALSE(StartsWith(UnicodeString(u"ab"), UnicodeString(u"abc")));
  EXPECT_FALSE(EndsWith(UnicodeString(u"bc"), UnicodeString(u"abc")));
  EXPECT_TRUE(StartsWith(UnicodeString(u"abc"), UnicodeString(u"ab")));
  EXPECT_TRUE(EndsWith(RawByteString("abc"), RawByteString("bc")));
  EXPECT_FALSE(StartsWith(RawByteString("abc"), RawByteString("aB")));
  // The first argument is a set of characters, not one delimiter string. Positions count from 1,
  // so in a;b,c the semicolon is at 2 and the comma at 4, and 0 means that nothing was found.
  EXPECT_EQ(FirstDelimiter(u",;", u"a;b,c"), 2);
  EXPECT_EQ(LastDelimiter(u",;", u"a;b,c"), 4);
  EXPECT_EQ(FirstDelimiter(u"", u"a;b"), 0);
  EXPECT_EQ(FirstDelimiter(u"x", u"a;b"), 0);
  // The result is the difference of the first bytes that differ, here 106 - 122 = -16, and not
  // just a sign.
  EXPECT_EQ(ZMemLComp("abcdefghij", "abcdefghiz", 10), 'j' - 'z');
  EXPECT_EQ(ZMemLComp("\xF0", "\x10", 1), 0xF0 - 0x10);  // unsigned bytes
  // The length of 2 stops the comparison before the differing third character.
  EXPECT_TRUE(MemLCompAnsi("abc", "abd", 2));
  EXPECT_FALSE(MemLCompUnicode(u"abc", u"abd", 3));
}

TEST(ZSysUtilsTest, SQLNumberTextToFloat) {
  // A single comma counts as the decimal sign and trailing text after a number is ignored. Points
  // group thousands only if the groups fit: 1.234.567 is accepted, but 1.234.56 has a last group
  // of two digits and gives the default.
  struct Case {
    const char* text;
    double expected;  // -1 stands for the default
  } cases[] = {{"1.5", 1.5},
               {"1,5", 1.5},
               {"1.234.567,89", 1234567.89},
               {"R$ 1.234,56", 1234.56},
               {"R$ 1.234.567,89", 1234567.89},
               {"1.234,56", -1},  // the comma rescan fails at the point
               {"12 apples", 12},
               {"1.5 kg", 1.5},
               {"12,50 EUR", 12.5},
               {"abc", -1},
               {"1.234.567", 1234567},  // "." thousands groups, not a fraction
               {"1.234.56", -1},
               {"1,234.56", -1},
               {"-2.5e3", -2500},
               {"", -1}};
  // Each text goes through the double, float, Extended and UTF-16 forms, which must agree on the
  // value and on when the default is used.
  for (const Case& c : cases) {
    double result = 0;
    SQLStrToFloatDef(c.text, -1.0, result);
    EXPECT_EQ(result, c.expected) << c.text;
    float single = 0;
    SQLStrToFloatDef(c.text, -1.0f, single);
    // The expected value is rounded to float too, since a number such as 1234567.89 has no exact
    // float form and would never equal the double.
    EXPECT_EQ(single, static_cast<float>(c.expected)) << c.text;
    EXPECT_DOUBLE_EQ(static_cast<double>(SQLStrToFloatDef(c.text, Extended(-1))), c.expected) << c.text;
    const UnicodeString wide = Widen(c.text);
    double wideResult = 0;
    SQLStrToFloatDef(wide.c_str(), -1.0, wideResult);
    EXPECT_EQ(wideResult, c.expected) << c.text;
  }
  double result = 3;
  // A null text gives the default and must overwrite the 3 that the variable held before.
  SQLStrToFloatDef(static_cast<const char*>(nullptr), 7.0, result);
  EXPECT_EQ(result, 7.0);
  // Compared with a long double literal, so a result that had passed through double would fail
  // wherever Extended is wider.
  EXPECT_EQ(SQLStrToFloatDef("0.3", Extended(0)), 0.3L);
  // Len bounds the comma test: the text's digits beyond Len do not count.
  SQLStrToFloatDef("2,5", -1.0, result, 3);
  EXPECT_EQ(result, 2.5);
}

TEST(ZSysUtilsTest, SQLNumberTextToCurrency) {
  // Currency is an integer count of ten-thousandths, so 12.3456 is 123456. A fifth decimal gives
  // the default instead of being rounded, and so does a number too large for 64 bits. The default
  // of -1 stands for -0.0001, which no row has as its proper value.
  struct Case {
    const char* text;
    std::int64_t scaled;  // -1 stands for the default
  } cases[] = {{"12.3456", 123456}, {"12.34567", -1}, {"1,25", 12500}, {"1.234,56", -1},
               {"7 units", 70000},  {"x", -1},        {"-0.5", -5000}, {"99999999999999999999", -1}};
  for (const Case& c : cases) {
    Currency result;
    SQLStrToFloatDef(c.text, Currency::FromScaled(-1), result);
    EXPECT_EQ(result.Scaled, c.scaled) << c.text;
    SQLStrToFloatDef(Widen(c.text).c_str(), Currency::FromScaled(-1), result);
    EXPECT_EQ(result.Scaled, c.scaled) << c.text;
  }
  char sep = 0;
  Currency result;
  // This form also reports which decimal separator it met, and takes the text length as its last
  // argument.
  SQLStrToFloatDef("1,25", Currency::FromScaled(-1), sep, result, 4);
  EXPECT_EQ(result.Scaled, 12500);
  EXPECT_EQ(sep, ',');
  SQLStrToFloatDef("3.5", Currency::FromScaled(-1), sep, result, 3);
  EXPECT_EQ(result.Scaled, 35000);
  EXPECT_EQ(sep, '.');
}

// Normalising drops the currency sign, the grouping points and any trailing text, and turns the
// decimal comma into a point. A second comma, or a group of two digits as in 1.23,4, makes it
// fail.
TEST(ZSysUtilsTest, NormalisingMoneyText) {
  struct Case {
    const char* text;
    bool ok;
    const char* normalised;
  } cases[] = {{"1.234,56", true, "1234.56"}, {"R$ 1.234.567,89", true, "1234567.89"}, {"1,5", true, "1.5"},
               {"12,50 EUR", true, "12.50"},  {"1.234.567", true, "1234567"},          {"1,2,3", false, ""},
               {"1.23,4", false, ""}};
  for (const Case& c : cases) {
    const std::int32_t len = static_cast<std::int32_t>(std::strlen(c.text));
    // One place more than the text leaves room for the terminator. Since the buffer is filled with
    // x, the terminator that EXPECT_STREQ relies on must come from CurrToRawBuff.
    std::vector<char> buf(static_cast<std::size_t>(len) + 1, 'x');
    EXPECT_EQ(CurrToRawBuff(c.text, buf.data(), len), c.ok) << c.text;
    // After a failure only the return value is checked, so callers should not count on the
    // buffer's content.
    if (c.ok) {
      EXPECT_STREQ(buf.data(), c.normalised);
    }
    std::vector<char16_t> wide(static_cast<std::size_t>(len) + 1);
    EXPECT_EQ(CurrToUnicodeBuf(Widen(c.text).c_str(), wide.data(), len), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(UnicodeString(wide.data()), Widen(c.normalised));
    }
  }
}

TEST(ZSysUtilsTest, FloatsWithAPoint) {
  // Output has up to 15 significant digits without trailing zeros. Plain notation reaches from
  // 0.0001 up to below 1E15; outside that range the exponent form is used, without a plus sign or
  // padding.
  struct Case {
    Extended value;
    const char* text;
  } cases[] = {{1.5, "1.5"},
               {0, "0"},
               {-2.25, "-2.25"},
               {0.1, "0.1"},
               {100, "100"},
               {1e15, "1E15"},
               {1e14, "100000000000000"},
               {0.0001, "0.0001"},
               {0.00001, "1E-5"},
               {1.0 / 3, "0.333333333333333"},
               {123456.789, "123456.789"},
               {-1.5e-7, "-1.5E-7"}};
  for (const Case& c : cases) {
    char buf[64];
    // The string is built from the returned length, so the test does not depend on a terminator in
    // the buffer.
    const std::int32_t n = FloatToSqlRaw(c.value, buf);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.text);
    EXPECT_EQ(FloatToRaw(c.value), c.text);
    EXPECT_EQ(FloatToSQLStr(c.value), Widen(c.text));
    char16_t wide[64];
    EXPECT_EQ(UnicodeString(wide, static_cast<std::size_t>(FloatToSqlUnicode(c.value, wide))), Widen(c.text));
  }
  EXPECT_EQ(SQLStrToFloat(u"2.5"), 2.5L);
  // The strict form raises on a decimal comma, whereas SQLStrToFloatDef accepts the same text.
  EXPECT_THROW(SQLStrToFloat(u"2,5"), EConvertError);
  EXPECT_EQ(FmtSettFloatDot().DecimalSeparator, '.');
  EXPECT_EQ(FmtSettFloatDot().ThousandSeparator, 0);
}

TEST(ZSysUtilsTest, BooleanWords) {
  // The words on, true, yes, y and t count in either case, but only as the whole text, so
  // yesterday and TR are false. Other text is true if it reads as a nonzero integer, which allows
  // a leading blank, a sign and a hex prefix. The two flags differ only in rows where a word is
  // followed by blanks.
  struct Case {
    const char* text;
    bool fromString;
    bool ignoringTrailingBlanks;
  } cases[] = {
      {"ON", true, true},      {"on ", false, true},        {"TRUE  ", false, true}, {"true", true, true},
      {"Yes", true, true},     {"y", true, true},           {"T", true, true},       {"1", true, true},
      {" 1", true, true},      {"-1", true, true},          {"0x10", true, true},    {"0", false, false},
      {"False", false, false}, {"yesterday", false, false}, {"ONE", false, false},   {"TR", false, false},
      {"no", false, false},    {"abc", false, false},       {"", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(StrToBoolEx(RawByteString(c.text)), c.fromString) << c.text;
    EXPECT_EQ(StrToBoolEx(Widen(c.text)), c.fromString) << c.text;
    EXPECT_EQ(StrToBoolEx(c.text, true, true), c.ignoringTrailingBlanks) << c.text;
    EXPECT_EQ(StrToBoolEx(Widen(c.text).c_str(), true, true), c.ignoringTrailingBlanks) << c.text;
  }
  // With the second argument off, numbers are not evaluated, so 5 is no longer true.
  EXPECT_FALSE(StrToBoolEx(RawByteString("5"), false));
  EXPECT_FALSE(StrToBoolEx(static_cast<const char*>(nullptr), true, true));
  // These arrays are indexed by the Boolean itself, so the false text must come first.
  EXPECT_EQ(std::string(BoolStrsRaw[true]), "True");
  EXPECT_EQ(UnicodeString(BoolStrInts[false]), u"0");
  EXPECT_EQ(UnicodeString(YesNoStrs[true]), u"YES");
}

TEST(ZSysUtilsTest, IpAddresses) {
  // Four numbers from 0 to 255 are needed. Empty parts are passed over, so 1..2.3.4 still has
  // four, and each part may have a leading blank or a hex prefix.
  for (const char16_t* yes : {u"192.168.0.1", u"1..2.3.4", u" 1.2.3.4", u"0x1.2.3.4", u"0.0.0.0"})
    EXPECT_TRUE(IsIpAddr(yes));
  for (const char16_t* no : {u"256.1.1.1", u"1.2.3", u"1.2.3.4.5", u"a.b.c.d", u"", u"-1.2.3.4"})
    EXPECT_FALSE(IsIpAddr(no));
}

TEST(ZSysUtilsTest, SplittingAndComposing) {
  TStringList list;
  // Leading, doubled and trailing delimiters produce no empty items.
  SplitToStringList(&list, u",a,,b,", u",");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b"}));
  // The Put form replaces the former content a and b, and each character of the delimiter text
  // splits on its own.
  PutSplitString(&list, u"x;y z", u"; ");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"x", "y", "z"}));
  // The Append form keeps the three items, and an empty delimiter text adds the whole input as a
  // single item.
  AppendSplitString(&list, u"w", u"");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(ComposeString(&list, u"|"), u"x|y|z|w");
  // Items are held as UTF-8, so U+00E9 comes back as the two bytes C3 A9.
  EXPECT_EQ(SplitString(u"\u00E9-\u00E8", u"-")->Get(0), "\xC3\xA9");

  // Here the delimiter is matched as a whole string. Two delimiters in a row give an empty item
  // between them, but one at the start or end of the text gives none.
  struct Case {
    const char16_t* text;
    const char16_t* delimiter;
    std::vector<std::string> items;
  } cases[] = {{u"a--b--c", u"--", {"a", "b", "c"}},
               {u"--a", u"--", {"a"}},
               {u"a----b", u"--", {"a", "", "b"}},
               {u"a,b", u",", {"a", "b"}},
               {u"abc", u",", {"abc"}},
               {u"a,", u",", {"a"}},
               {u"", u",", {}}};
  for (const Case& c : cases) {
    PutSplitStringEx(&list, c.text, c.delimiter);
    EXPECT_EQ(Items(list), c.items);
  }
  list.Clear();
  EXPECT_EQ(ComposeString(&list, u","), u"");
}

TEST(ZSysUtilsTest, BytesCharactersAndAssembling) {
  const TBytes bytes{0x41, 0x00, 0xFF};
  EXPECT_EQ(BytesToStr(bytes), std::string("A\0\xFF", 3));
  EXPECT_EQ(StrToBytes(RawByteString("A\0\xFF", 3)), bytes);
  // Each UTF-16 unit gives one byte, its low one, so U+0100 becomes 0x00 and cannot be restored.
  EXPECT_EQ(StrToBytes(UnicodeString(u"A\u0100")), (TBytes{0x41, 0x00}));
  EXPECT_EQ(VarToBytes(BytesToVar(bytes)), bytes);
  try {
    VarToBytes(Variant(5));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid VarByte array");
  }
  // Being an array is not enough: one whose elements are variants instead of bytes is refused as
  // well.
  EXPECT_THROW(VarToBytes(Variant::FromArray({Variant(1)})), Exception);

  EXPECT_EQ(ReplaceChar(u'.', u',', u"1.2.3"), u"1,2,3");
  EXPECT_EQ(RemoveChar(u'-', u"a-b--c"), u"abc");
  UnicodeString joined;
  // Adding an empty text to an empty result must leave no separator behind, or the final text
  // would start with a comma.
  AppendSepString(joined, u"", u",");
  AppendSepString(joined, u"a", u",");
  AppendSepString(joined, u"b", u",");
  EXPECT_EQ(joined, u"a,b");
  UnicodeString left, right;
  // Only the first delimiter splits, so later ones stay in the right part.
  BreakString(u"key=value=x", u"=", left, right);
  EXPECT_EQ(left, u"key");
  EXPECT_EQ(right, u"value=x");
  // The right part still holds value=x from the call above, so this also shows that it is cleared
  // when there is no delimiter.
  BreakString(u"alone", u"=", left, right);
  EXPECT_EQ(left, u"alone");
  EXPECT_EQ(right, u"");
  EXPECT_EQ(AppendCondition(u"a=1"), u" AND a=1");
  EXPECT_EQ(AppendCondition(u""), u"");
}

TEST(ZSysUtilsTest, QuotingAndDequoting) {
  EXPECT_EQ(SQLQuotedStr(UnicodeString(u"O'Brien"), u'\''), u"'O''Brien'");
  EXPECT_EQ(SQLQuotedStr(RawByteString("it's"), '\''), "'it''s'");
  // The length decides, not the terminator: with 0 only the pair of quotes is written.
  EXPECT_EQ(SQLQuotedStr("ab", 0, '"'), "\"\"");
  // With different opening and closing quotes only the closing one is doubled. The text a]b[ gives
  // [ then a, ]], b, [ and the final ].
  EXPECT_EQ(SQLQuotedStr(u"a]b[", 4, u'[', u']'), u"[a]]b[[]");
  EXPECT_EQ(SQLDequotedStr(u"'O''Brien'", u'\''), u"O'Brien");
  // Text that is not quoted is returned unchanged instead of raising.
  EXPECT_EQ(SQLDequotedStr(u"abc", u'\''), u"abc");
  EXPECT_EQ(SQLDequotedStr(u"''", u'\''), u"");
  EXPECT_EQ(SQLDequotedStr(u"[a]]b]", u'[', u']'), u"a]b");
  try {
    SQLDequotedStr(u"'O'Brien'", u'\'');
    FAIL();
  } catch (const EArgumentException& e) {
    EXPECT_STREQ(e.what(), "Unescaped char in string \"'O'Brien'\"");
  }
  // Without its outer quotes the text is abc followed by one quote that has no partner, which has
  // a message of its own.
  try {
    SQLDequotedStr(u"'abc''", u'\'');
    FAIL();
  } catch (const EArgumentException& e) {
    EXPECT_STREQ(e.what(), "Unescaped char at the end of the string \"'abc''\"");
  }
}

TEST(ZSysUtilsTest, SameTextFoldsAsciiOnly) {
  EXPECT_TRUE(SameText("Abc", "aBC", 3));
  // The characters [ and { are 0x5B and 0x7B. They differ only in bit 0x20, as the two cases of a
  // letter do, so they compare as equal.
  EXPECT_TRUE(SameText("A[", "a{", 2));
  EXPECT_TRUE(SameText("aB\xE9x", "Ab\xE9X", 4));  // case next to a high byte in one block
  EXPECT_FALSE(SameText("\xC9", "\xE9", 1));       // bytes from 128 on must be identical
  EXPECT_TRUE(SameText("abc", "xyz", 0));
  EXPECT_FALSE(SameText("abc", "abd", 3));
  EXPECT_TRUE(SameText(u"SELECT", u"select", 6));
  EXPECT_FALSE(SameText(u"\u00C9", u"\u00E9", 1));
}

TEST(ZSysUtilsTest, ReplaceAllWithAPatternNotLonger) {
  EXPECT_EQ(StringReplaceAll_CS_LToEQ("a::b::c", "::", ":"), "a:b:c");
  EXPECT_EQ(StringReplaceAll_CS_LToEQ("abc", "x", "y"), "abc");
  EXPECT_EQ(StringReplaceAll_CS_LToEQ("AbAb", "ab", "x"), "AbAb");
  EXPECT_EQ(StringReplaceAll_CS_LToEQ("xxx", "x", ""), "");
  // The replacement must not be longer than the pattern; this is refused with an exception even
  // though the result could be computed.
  EXPECT_THROW(StringReplaceAll_CS_LToEQ("a:b", ":", "::"), EArgumentException);
}

TEST(ZSysUtilsTest, CurrencyRoundsOnceHalfAwayFromZero) {
  // Amounts are in ten-thousandths. 12345 is 1.2345 and gives 1.23 at scale 2; rounding digit by
  // digit would pass through 1.235 and end at 1.24. A half moves away from zero, so -1.5 becomes
  // -2. Scale 4 has nothing to round, and a negative scale leaves the amount as it is.
  struct Case {
    std::int64_t scaled;
    std::int8_t scale;
    std::int64_t expected;
  } cases[] = {{12345, 2, 12300},   {12350, 2, 12400},   {12344, 2, 12300}, {-12345, 2, -12300},
               {-12350, 2, -12400}, {12345, 4, 12345},   {12345, 3, 12350}, {12345, 1, 12000},
               {15000, 0, 20000},   {-15000, 0, -20000}, {14999, 0, 10000}, {12345, -1, 12345},
               {5, 3, 10},          {-5, 3, -10},        {4, 3, 0}};
  // The scale is converted to int for the message because an int8_t would be printed as a
  // character.
  for (const Case& c : cases)
    EXPECT_EQ(RoundCurrTo(Currency::FromScaled(c.scaled), c.scale).Scaled, c.expected)
        << c.scaled << " to " << int(c.scale);
  // The largest amount ends in 5807 ten-thousandths, so it rounds up to a whole number that no
  // longer fits in 64 bits.
  EXPECT_THROW(RoundCurrTo(Currency::FromScaled(std::numeric_limits<std::int64_t>::max()), 0), EIntOverflow);
}

}  // namespace
}  // namespace tmx
