/*
 * Checks how parameter values become literals inside a statement's text. The composing tests pass
 * the statement as fragments, with flags marking which are parameters and a callback giving the
 * literal for each, and compare the joined SQL, where a space or parentheses must keep neighbours
 * from fusing into another token. The number tests check the step before that: a value turned into
 * text that keeps its type's digits, or refused with an exception when it has no valid text.
 */
#include "src/dbc/ZDbcSQLLiterals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <vector>

#include "src/core/ZClientVariantManager.h"
#include "src/core/ZVariant.h"

namespace tmx {
namespace {

// Each case: the text before a parameter, the parameter's literal, the text
// after it, and the composed SQL.
TEST(ZDbcSQLLiteralsTest, LiteralsStayApartFromTheirNeighbours) {
  // Joined directly, "bal-" and "-5" would start a "--" comment, "x" and "1e5" would become the
  // name x1e5, and 'a' next to 'b' would read as one text with a doubled quote. The cases without
  // an added space, such as "(-5)" and "a='x'::text", show that it goes in only where the
  // neighbours could merge.
  const struct {
    const char* Before;
    const char* Literal;
    const char* After;
    const char* Composed;
  } Cases[] = {
      {"UPDATE acc SET bal = bal-", "-5", " WHERE id = 7", "UPDATE acc SET bal = bal- -5 WHERE id = 7"},
      {"SELECT x/", "-5", "", "SELECT x/ -5"},
      {"SELECT 1 FROM t WHERE a>", "-1e-05", "", "SELECT 1 FROM t WHERE a> -1e-05"},
      {"SELECT x", "1e5", "", "SELECT x 1e5"},
      {"SELECT E", "'a'", "", "SELECT E 'a'"},
      {"SELECT ", "'a'", "'b'", "SELECT 'a' 'b'"},
      {"SELECT ", "1.5", "e3", "SELECT 1.5 e3"},
      {"SELECT ", "5", "AND", "SELECT 5 AND"},
      {"VALUES (", "-5", ")", "VALUES (-5)"},
      {"SELECT a=", "'x'", "::text", "SELECT a='x'::text"},
      {"SELECT f(", "1", ",", "SELECT f(1,"},
      {"SELECT 0E", "-5", "", "SELECT 0E -5"},
      {"SELECT 1.e", "+5", "", "SELECT 1.e +5"},
      {"SELECT @", "5", "", "SELECT @ 5"},
      {"SELECT a#", "'x'", "", "SELECT a# 'x'"},
      {"SELECT ", "5", "#t", "SELECT 5 #t"},
      {"SELECT ", "5", "@v", "SELECT 5 @v"},
      {"SELECT ", "5", "[c]", "SELECT 5 [c]"},
      {"SELECT x--", "-3", "", "SELECT x--(-3)"},
      {"SELECT x--", "3", "", "SELECT x--3"},
      // A number after an exponent's sign would become its exponent.
      {"SELECT 1.5E-", "5", "", "SELECT 1.5E- 5"},
      {"SELECT 1.e+", "12.5", "", "SELECT 1.e+ 12.5"},
      {"SELECT 2e-", ".5", "", "SELECT 2e- .5"},
      {"SELECT x-", "5", "", "SELECT x-5"},
  };
  for (const auto& Case : Cases) {
    const TRawByteStringFragments Fragments = {Case.Before, "?", Case.After};
    const TBooleanFlags IsParam = {false, true, false};
    EXPECT_EQ(ComposeSQLWithLiterals(Fragments, IsParam, [&](int) { return RawByteString(Case.Literal); }),
              Case.Composed);
    // The same case in UTF-16 must compose to the same text, so the raw and the wide form cannot
    // drift apart.
    const TUnicodeStringFragments Wide = {ZRawToUnicode(Case.Before, zCP_UTF8), u"?",
                                          ZRawToUnicode(Case.After, zCP_UTF8)};
    EXPECT_EQ(
        ComposeSQLWithLiterals(Wide, IsParam, [&](int) { return ZRawToUnicode(Case.Literal, zCP_UTF8); }),
        ZRawToUnicode(Case.Composed, zCP_UTF8));
  }
}

// N? (a national-character text): the prefix joins a quoted text only.
TEST(ZDbcSQLLiteralsTest, APrefixJoinsOnlyAQuotedText) {
  // The last argument flags a parameter whose preceding fragment ends in the N prefix. Before NULL
  // or a number the N is dropped, and only then are the neighbours compared: "x=N" with "-5"
  // becomes "x=", then a space, then "-5".
  for (const auto& [Literal, Composed] : std::vector<std::pair<const char*, const char*>>{
           {"'a'", "x=N'a'"}, {"NULL", "x=NULL"}, {"5", "x=5"}, {"-5", "x= -5"}})
    EXPECT_EQ(ComposeSQLWithLiterals({"x=N", "?"}, {false, true}, [&](int) { return RawByteString(Literal); },
                                     {false, true}),
              Composed);
}

// "?N?": the tokenizer splits it into "?", "", "N", "?"; the N prefix of
// the second parameter must not join the literal of the first ("NULLN'a'").
TEST(ZDbcSQLLiteralsTest, APrefixAfterALiteralStaysApartFromIt) {
  const TRawByteStringFragments Fragments = {"", "?", "", "N", "?"};
  const TBooleanFlags IsParam = {false, true, false, false, true};
  const TBooleanFlags Prefixed = {false, false, false, false, true};
  // The callback's index counts parameters, not fragments, so fragment 4 asks for index 1 and gets
  // Second. With NULL and 5 the N goes, but the space between the two literals must stay.
  for (const auto& [First, Second, Composed] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"NULL", "'a'", "NULL N'a'"}, {"'x'", "'a'", "'x' N'a'"}, {"NULL", "5", "NULL 5"}, {"5", "NULL", "5 NULL"}})
    EXPECT_EQ(ComposeSQLWithLiterals(
                  Fragments, IsParam, [&](int Index) { return RawByteString(Index == 0 ? First : Second); },
                  Prefixed),
              Composed);
}

// Fragments 1 and 3 are the parameters, and the callback sees them as 0 and 1, hence $1 and $2.
TEST(ZDbcSQLLiteralsTest, ParametersAreNumberedInOrder) {
  const TRawByteStringFragments Fragments = {"SELECT ", "?", ", ", "?"};
  EXPECT_EQ(ComposeSQLWithLiterals(Fragments, {false, true, false, true},
                                   [](int Index) { return "$" + std::to_string(Index + 1); }),
            "SELECT $1, $2");
}

// The shortest text is the one that still reads back as the same double: 0.1 needs one digit,
// while 0.1 + 0.2 is a different double from 0.3 and needs seventeen.
TEST(ZDbcSQLLiteralsTest, FloatsAreWrittenWithTheShortestTextThatReadsBack) {
  const TZNonFiniteFloatTexts NoTexts;
  const struct {
    Extended Value;
    const char* Text;
  } Cases[] = {
      {0.1 + 0.2, "0.30000000000000004"}, {1.0 / 7, "0.14285714285714285"}, {0.1, "0.1"},
      {-1.25e300, "-1.25e+300"},          {12345678.91L, "12345678.91"},    {0, "0"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(FloatToSQLText(Case.Value, NoTexts), Case.Text);
  // Compared exactly, without a tolerance, and out to the ends of the range: 5e-324 is the
  // smallest double above zero, and max() would overflow if its text were rounded up.
  for (double Value : {1.0 / 3, 2.0 / 3, 1e-300, 5e-324, std::numeric_limits<double>::max()})
    EXPECT_EQ(std::strtod(FloatToSQLText(Value, NoTexts).c_str(), nullptr), Value);
}

TEST(ZDbcSQLLiteralsTest, NonFiniteValuesTakeTheServersTextsOrAreRefused) {
  const TZNonFiniteFloatTexts Texts{"'NaN'", "'Infinity'", "'-Infinity'"};
  const double Inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(FloatToSQLText(std::nan(""), Texts), "'NaN'");
  EXPECT_EQ(FloatToSQLText(Inf, Texts), "'Infinity'");
  EXPECT_EQ(FloatToSQLText(-Inf, Texts), "'-Infinity'");
  // Without texts from the server there is no literal to write, so the value raises instead of
  // putting a bare nan or inf into the SQL.
  for (double Value : {std::nan(""), Inf, -Inf})
    EXPECT_THROW(FloatToSQLText(Value, TZNonFiniteFloatTexts()), EZSQLException);
}

TEST(ZDbcSQLLiteralsTest, NumbersKeepTheirTypesDigits) {
  const Ref<TZClientVariantManager> Manager = MakeRef<TZClientVariantManager>(nullptr);
  const TZNonFiniteFloatTexts NoTexts;
  // Scaled counts ten-thousandths, so -123456789012345 stands for -12345678901.2345, and all four
  // decimal places must come back.
  TZVariant Value =
      EncodeFloat(static_cast<Extended>(Currency::FromScaled(-123456789012345LL).Scaled) / Currency::Scale);
  EXPECT_EQ(NumberToSQLText(Manager.get(), Value, stCurrency, NoTexts), "-12345678901.2345");
  // Widened, 0.1f is about 0.10000000149; stFloat asks for the shortest text that gives the same
  // float, so the extra digits do not show.
  Value = EncodeFloat(0.1f);
  EXPECT_EQ(NumberToSQLText(Manager.get(), Value, stFloat, NoTexts), "0.1");
  // A currency rounds as the decimal it was written as (the double of
  // 12.34565 lies below it), and one beyond the currency range is refused.
  Value = EncodeFloat(12.34565);
  EXPECT_EQ(NumberToSQLText(Manager.get(), Value, stCurrency, NoTexts), "12.3457");
  // The scaled value must fit a signed 64-bit integer, which ends at 922337203685477.5807. The
  // last case lies less than one ten-thousandth above that and would round to .5808, one step too
  // far.
  for (Extended Beyond : {1e300L, -922337203685477.6L, 922337203685477.58075L}) {
    Value = EncodeFloat(Beyond);
    EXPECT_THROW(NumberToSQLText(Manager.get(), Value, stCurrency, NoTexts), EZSQLException)
        << static_cast<double>(Beyond);
  }
  // One 64-bit pattern, two readings: as stULong, -1 has every bit set and is 2^64 - 1.
  Value = EncodeInteger(-1);
  EXPECT_EQ(NumberToSQLText(Manager.get(), Value, stULong, NoTexts), "18446744073709551615");
  EXPECT_EQ(NumberToSQLText(Manager.get(), Value, stLong, NoTexts), "-1");
}

}  // namespace
}  // namespace tmx
