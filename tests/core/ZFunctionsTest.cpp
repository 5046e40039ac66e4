/*
 * Runs expression texts through the evaluator and compares the type, text, number or error that
 * comes back with fixed expectations. The fixture's helpers set a text on one expression object,
 * evaluate it and convert the resulting variant, so each helper call replaces the text before it.
 * Where a variable is needed, a test sets the text, assigns the variable and evaluates the
 * expression itself. The registry tests work on function lists of their own, and the Levenshtein
 * test calls the distance function directly, with a full-table calculation as reference.
 */
#include "src/core/ZFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/classes/DateUtils.h"
#include "src/core/ZFunctionsStr.h"
#include "src/core/ZVariables.h"
#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Narrow;

// GoogleTest builds a new fixture for each TEST_F, so variables assigned in one test do not reach
// another. Within one test the expression object is shared by all helper calls.
class FunctionsTest : public ::testing::Test {
 protected:
  TZVariant Eval(const std::u16string& text) {
    expression->SetExpression(text);
    return expression->Evaluate();
  }
  std::string Text(const std::u16string& text) { return Narrow(SoftVarManager()->GetAsString(Eval(text))); }
  double Float(const std::u16string& text) {
    return static_cast<double>(SoftVarManager()->GetAsFloat(Eval(text)));
  }
  std::int64_t Int(const std::u16string& text) { return SoftVarManager()->GetAsInteger(Eval(text)); }
  TDateTime Date(const std::u16string& text) { return SoftVarManager()->GetAsDateTime(Eval(text)); }
  // Turns the outcome into a string so that tables of failing texts can be compared row by row. A
  // text that evaluates normally gives "(no error)", which then shows up as an ordinary mismatch.
  std::string Error(const std::u16string& text) {
    try {
      Eval(text);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(no error)";
  }

  Ref<TZExpression> expression = MakeRef<TZExpression>();
};

// ---- registry ----

TEST(FunctionsListTest, DefaultListLookupAndRegistration) {
  Ref<TZDefaultFunctionsList> list = MakeRef<TZDefaultFunctionsList>();
  // The count and the last index, 133, belong together: adding or removing a default function
  // means changing both, and the name checked there if the end of the list moves.
  EXPECT_EQ(list->GetCount(), 134);
  EXPECT_EQ(list->GetName(0), u"E");
  EXPECT_EQ(list->GetName(133), u"MILLISECONDSBETWEEN");
  // Equality alone would also hold if both lookups returned -1, so the next check makes sure the
  // name is really present.
  EXPECT_EQ(list->FindByName(u"upper"), list->FindByName(u"Upper"));
  EXPECT_GE(list->FindByName(u"UPPER"), 0);
  EXPECT_GE(list->FindByName(u"wofy"), 0);
  EXPECT_EQ(list->FindByName(u""), -1);
  EXPECT_EQ(list->FindByName(u"nothing"), -1);
  // Each name has its own instance, even for one class.
  EXPECT_NE(list->GetFunction(list->FindByName(u"SQR")).get(),
            list->GetFunction(list->FindByName(u"SQRT")).get());

  try {
    // The duplicate check ignores case, as the lookup does: "sin" collides with the registered
    // SIN, and the message shows the upper-case form.
    AddFunction<TZLengthFunction>(*list, {u"sin"});
    FAIL() << "no error";
  } catch (const TZExpressionError& e) {
    EXPECT_EQ(e.Message(), "Function SIN already defined!");
  }

  // Removing an entry moves the later ones down by one, so the name that followed ABS must now be
  // found at the old index of ABS.
  const int abs = list->FindByName(u"ABS");
  const UnicodeString next = list->GetName(abs + 1);
  list->Remove(u"ABS");
  EXPECT_EQ(list->FindByName(u"ABS"), -1);
  EXPECT_EQ(list->FindByName(next), abs);
  // Looking up each name and getting its own position back proves that the lookup data followed
  // the shift for the whole list, not just for the neighbour.
  for (int i = 0; i < list->GetCount(); ++i) EXPECT_EQ(list->FindByName(list->GetName(i)), i);
  // Removing a name that is no longer there changes nothing: the count stays at 133, one below the
  // original 134.
  list->Remove(u"ABS");
  EXPECT_EQ(list->GetCount(), 133);
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->KeyCapacity(), 0);
}

TEST(FunctionsListTest, KeyCapacityGrowsBySixteen) {
  Ref<TZFunctionsList> list = MakeRef<TZFunctionsList>();
  AddFunction<TZLengthFunction>(*list, {u"A"});
  EXPECT_EQ(list->KeyCapacity(), 16);
  // Sixteen more names, B to Q, bring the total to seventeen, one more than the first block of
  // sixteen holds, so a second block is needed.
  for (int i = 0; i < 16; ++i) AddFunction<TZLengthFunction>(*list, {std::u16string(1, u'B' + i).c_str()});
  EXPECT_EQ(list->KeyCapacity(), 32);
}

TEST_F(FunctionsTest, ArgumentCountErrors) {
  // Functions with a fixed argument count report the expected and the found number. Those with a
  // variable count share one message, even where a single argument would do, as for CAP. CASEF
  // gives the same message when its selector points outside the choices: with three choices 0 to 2
  // are valid, so 3 and the negative numbers fail.
  struct {
    std::u16string text;
    std::string error;
  } cases[] = {
      {u"IIF(1, 2)", "3 parameters were expected but 2 were found"},
      {u"SIN(1, 2)", "1 parameters were expected but 2 were found"},
      {u"PI(1)", "0 parameters were expected but 1 were found"},
      {u"SUM(1)", "More than two parameters are expected"},
      {u"MIN(1)", "More than two parameters are expected"},
      {u"CONCAT('a')", "More than two parameters are expected"},
      {u"LEVDIST('a')", "More than two parameters are expected"},
      {u"CAP()", "More than two parameters are expected"},
      {u"SOUNDEX()", "More than two parameters are expected"},
      {u"INCD(DATE(), 0)", "More than two parameters are expected"},
      {u"INCT(TIME(), 0)", "More than two parameters are expected"},
      {u"CASEF(3, 'a', 'b', 'c')", "More than two parameters are expected"},
      {u"CASEF(-1, 'a', 'b')", "More than two parameters are expected"},
      {u"CASEF(-2, 'a', 'b')", "More than two parameters are expected"},
      {u"DAYSBETWEEN(1)", "2 parameters were expected but 1 were found"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.text), c.error) << Narrow(c.text);
}

// ---- mathematical, conversion and other functions ----

TEST_F(FunctionsTest, Mathematical) {
  // The tolerances match the digits written out: the literal for e stops after nine decimals and
  // is off by about 4.6e-10.
  EXPECT_NEAR(Float(u"E()"), 2.718281828, 1e-9);
  EXPECT_NEAR(Float(u"PI()"), 3.14159265358979, 1e-14);
  for (int i = 0; i < 20; ++i) {
    const double r = Float(u"RND()");
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
  }
  // ABS keeps the type of its argument, integer or float, and hands a text back unchanged.
  EXPECT_EQ(Eval(u"ABS(-3)").VType, vtInteger);
  EXPECT_EQ(Int(u"ABS(-3)"), 3);
  EXPECT_EQ(Eval(u"ABS(-2.5)").VType, vtFloat);
  EXPECT_DOUBLE_EQ(Float(u"ABS(-2.5)"), 2.5);
  EXPECT_EQ(Text(u"ABS('x')"), "x");
  // Halves round to the even neighbour: 2.5 goes to 2 and 3.5 to 4. CEIL and FLOOR follow the
  // number line, so -1.2 becomes -1 and -2, while TRUNC cuts towards zero.
  struct {
    std::u16string text;
    std::int64_t value;
  } ints[] = {{u"ROUND(2.5)", 2},   {u"ROUND(-2.5)", -2}, {u"ROUND(2.6)", 3},
              {u"ROUND(3.5)", 4},   {u"CEIL(1.2)", 2},    {u"CEIL(-1.2)", -1},
              {u"FLOOR(-1.2)", -2}, {u"FLOOR(1.7)", 1},   {u"TRUNC(-1.7)", -1}};
  for (const auto& c : ints) {
    EXPECT_EQ(Eval(c.text).VType, vtInteger) << Narrow(c.text);
    EXPECT_EQ(Int(c.text), c.value) << Narrow(c.text);
  }
  // INT also cuts towards zero but stays a float, and FRAC keeps the sign, so -2.75 leaves -0.75.
  // Despite its name SQR takes the square root, just as SQRT does: 9 gives 3.
  struct {
    std::u16string text;
    double value;
  } floats[] = {{u"INT(-1.7)", -1.0},
                {u"INT(-2.7)", -2.0},
                {u"FRAC(1.25)", 0.25},
                {u"FRAC(-2.75)", -0.75},
                {u"SQR(9)", 3.0},
                {u"SQRT(9)", 3.0},
                {u"EXP(0)", 1.0},
                {u"LOG(1)", 0.0},
                {u"LOG10(1000)", 3.0},
                {u"COS(0)", 1.0},
                {u"SIN(0)", 0.0},
                {u"TAN(0)", 0.0},
                {u"COT(1)", 1.0 / std::tan(1.0)},
                {u"ACOS(1)", 0.0},
                {u"ASIN(0)", 0.0},
                {u"ATAN(0)", 0.0}};
  for (const auto& c : floats) EXPECT_NEAR(Float(c.text), c.value, 1e-12) << Narrow(c.text);
  // A negative root is not an error but NaN, whereas rounding to an integer raises when the result
  // is out of range. CEIL refuses 1e12 even though a 64-bit integer could hold it.
  EXPECT_TRUE(std::isnan(Float(u"SQRT(-1)")));
  EXPECT_THROW(Eval(u"TRUNC(1e30)"), Exception);
  EXPECT_THROW(Eval(u"CEIL(1e12)"), Exception);
}

TEST_F(FunctionsTest, Conversion) {
  EXPECT_DOUBLE_EQ(Float(u"VAL('12.5')"), 12.5);
  EXPECT_DOUBLE_EQ(Float(u"VAL('-1.5e2')"), -150.0);
  EXPECT_DOUBLE_EQ(Float(u"VAL('+.5')"), 0.5);
  // VAL is all or nothing: a text that cannot be read to its end gives 0, not the part before the
  // stop. So '1,5' is 0 and not 1, and a trailing blank spoils '1 ' as well.
  for (const char16_t* bad :
       {u"VAL('1,5')", u"VAL('abc')", u"VAL('')", u"VAL('1e')", u"VAL('.')", u"VAL('1 ')"})
    EXPECT_EQ(Float(bad), 0.0) << Narrow(bad);
  expression->SetExpression(u"DTOS(D)");
  expression->GetDefaultVariables()->SetValueByName(u"D", EncodeDateTime(EncodeDate(2024, 1, 31)));
  EXPECT_EQ(Narrow(SoftVarManager()->GetAsString(expression->Evaluate())), "20240131");
  // The variable D keeps its value when a new text is set, so it is not assigned again.
  expression->SetExpression(u"FORMATDATETIME('yyyy-mm-dd', D)");
  EXPECT_EQ(Narrow(SoftVarManager()->GetAsString(expression->Evaluate())), "2024-01-31");
  EXPECT_EQ(Date(u"CTOD('31/01/2024')"), EncodeDate(2024, 1, 31));
  // A day that does not exist and a text that is no date both give 0 instead of raising, which
  // differs from ENCD further down.
  EXPECT_EQ(Date(u"CTOD('31/02/2024')"), 0.0);
  EXPECT_EQ(Date(u"CTOD('x')"), 0.0);
}

TEST_F(FunctionsTest, Other) {
  // X is never given a value, and that is what EMPTY detects. A text of length zero is a value, so
  // the next check expects FALSE.
  expression->SetExpression(u"EMPTY(X)");
  EXPECT_EQ(Narrow(SoftVarManager()->GetAsString(expression->Evaluate())), "TRUE");
  EXPECT_EQ(Text(u"EMPTY('')"), "FALSE");
  EXPECT_EQ(Int(u"MIN(3, 1, 2)"), 1);
  EXPECT_EQ(Int(u"MAX(3, 1, 2)"), 3);
  EXPECT_EQ(Text(u"MAX('b', 'a')"), "b");
  // When the arguments compare equal the first one is kept, along with its integer type.
  EXPECT_EQ(Eval(u"MIN(1, 1.0)").VType, vtInteger);
  EXPECT_EQ(Int(u"SUM(1, 2, 3)"), 6);
  EXPECT_EQ(Text(u"IIF(1 > 2, 'yes', 'no')"), "no");
  EXPECT_EQ(Text(u"IIF(2 > 1, 'yes', 'no')"), "yes");
  // The selector counts from 0, so 1 picks the second choice.
  EXPECT_EQ(Text(u"CASEF(1, 'a', 'b', 'c')"), "b");
  EXPECT_EQ(Text(u"CASEF(0, 'a')"), "a");
  EXPECT_EQ(Text(u"CASEF(2, 'a', 'b', 'c')"), "c");
}

// ---- string functions ----

TEST_F(FunctionsTest, Strings) {
  struct {
    std::u16string text;
    std::string value;
  } cases[] = {
      {u"CONCAT('a', 1, 'b')", "a1b"},
      {u"SUBSTR('abcdef', 2, 3)", "bcd"},
      {u"SUBSTR('abcdef', 0, 2)", "ab"},
      {u"SUBSTR('abc', 5, 1)", ""},
      {u"SUBSTR('abc', 2, 99)", "bc"},
      {u"SUBSTR('abc', 2, -1)", ""},
      {u"SUBSTR('abc', 'x', 2)", "ab"},
      {u"LEFT('abc', 5)", "abc"},
      {u"LEFT('abc', 0)", ""},
      {u"LEFT('abc', -3)", ""},
      {u"RIGHT('abc', 2)", "bc"},
      {u"RIGHT('abc', 9)", "abc"},
      {u"STRPOS('c', 'abcabc')", "3"},
      {u"STRPOS('x', 'abc')", "0"},
      {u"STRPOS('', 'abc')", "0"},
      {u"LENGTH('')", "0"},
      {u"LENGTH('abcd')", "4"},
      {u"UPPER('abc\u00e9')", "ABC\\u201"},
      {u"LOWER('ABC')", "abc"},
      {u"CAPITALIZE('hello wORLD')", "Hello World"},
      {u"CAP('north-east', '-')", "North-East"},
      {u"CAP('x', 'y', '')", "Y"},
      {u"CAP('o\\'neil (jr)')", "O'Neil (Jr)"},
      {u"TRIM('  a b  ')", "a b"},
      {u"LTRIM('  a ')", "a "},
      {u"RTRIM('  a ')", "  a"},
      {u"SOUNDEX('Robert')", "R163"},
      {u"SOUNDEX('Rupert')", "R163"},
      {u"SOUNDEX('Ashcraft')", "A261"},
      {u"SOUNDEX('Tymczak')", "T522"},
      {u"SOUNDEX('A')", "A000"},
      {u"SOUNDEX('Robert', 6)", "R16300"},
      {u"SOUNDEX('')", ""},
      {u"SOUNDEX('robert')", "R163"},
      {u"LEVDIST('flaw', 'lawn')", "2"},
      {u"LEVDIST('ABC', 'abc')", "0"},
      {u"LEVDIST('ABC', 'abc', FALSE)", "3"},
      {u"LEVENSHTEINDISTANCE('', 'abc')", "3"},
      {u"LEVDIST('kitten', 'sitting')", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.text), c.value) << Narrow(c.text);
  // LENGTH of a number measures its text form, so the expected length comes from the same
  // conversion and is not written as a constant.
  EXPECT_EQ(Int(u"LENGTH(12.5)"),
            static_cast<std::int64_t>(SoftVarManager()->GetAsString(EncodeFloat(12.5)).size()));
}

TEST(LevenshteinTest, TwoRowsGiveTheTableResult) {
  // Reference: the whole table, on texts with no common prefix or suffix.
  auto full = [](const std::u16string& a, const std::u16string& b) {
    // Cell d[i][j] holds the fewest edits that turn the first i characters of a into the first j
    // of b. The first column is pure deletion and the first row pure insertion, so both simply
    // count up.
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
    // Row by row, each cell takes the cheapest of a deletion, an insertion and a replacement, the
    // last being free for equal characters. For "ab" and "ba" this ends at 2.
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j)
        d[i][j] =
            std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    return d[a.size()][b.size()];
  };
  // The loops pair each text with each, itself included, in both directions, so the longer text
  // appears on either side.
  const std::u16string texts[] = {u"a",      u"ab",       u"ba",    u"abcdef", u"azced",
                                  u"sunday", u"saturday", u"xyzzy", u"zz"};
  for (const auto& a : texts)
    for (const auto& b : texts)
      EXPECT_EQ(LevenshteinDistance(a, b, false), full(a, b)) << Narrow(a + u"/" + b);
  // Long texts cost two rows, not a table of their product.
  const std::u16string longA(3000, u'a'), longB(3000, u'b');
  EXPECT_EQ(LevenshteinDistance(longA, longB, false), 3000);
  // The differing characters stand at both ends, so no common prefix or suffix can be skipped and
  // the long middle has to be worked through. Two replacements remain.
  EXPECT_EQ(LevenshteinDistance(u"x" + longA + u"y", u"z" + longA + u"w", false), 2);
}

// ---- date and time functions ----

TEST_F(FunctionsTest, ComposingAndShifting) {
  EXPECT_EQ(Date(u"ENCODEDATE(2024, 2, 29)"), EncodeDate(2024, 2, 29));
  // A missing month or day counts as 1. At least the year is required, while ENCT without
  // arguments is midnight, 0.
  EXPECT_EQ(Date(u"ENCD(2024)"), EncodeDate(2024, 1, 1));
  EXPECT_THROW(Eval(u"ENCD(2023, 2, 29)"), Exception);
  EXPECT_THROW(Eval(u"ENCD()"), Exception);
  EXPECT_THROW(Eval(u"ENCD(2024, 13, 1)"), Exception);
  EXPECT_DOUBLE_EQ(Date(u"ENCODETIME(13, 30)"), EncodeTime(13, 30, 0, 0));
  EXPECT_EQ(Date(u"ENCT()"), 0.0);
  EXPECT_THROW(Eval(u"ENCT(24)"), Exception);
  EXPECT_THROW(Eval(u"ENCT(1, 1, 1, 1000)"), Exception);
  // A month shift that lands on a missing day falls back to the last day of that month: 31 January
  // becomes 29 February in 2024. A year shift from 29 February ends on the 28th in the same way.
  EXPECT_EQ(Date(u"INCDATE(ENCD(2024, 1, 31), 0, 1)"), EncodeDate(2024, 2, 29));
  EXPECT_EQ(Date(u"INCD(ENCD(2024, 2, 29), 1, 0)"), EncodeDate(2025, 2, 28));
  EXPECT_EQ(Date(u"INCD(ENCD(2024, 3, 31), 0, -1)"), EncodeDate(2024, 2, 29));
  // The shifts after the date are years, months, weeks and days, so one week and one day move 1
  // January to the 9th.
  EXPECT_EQ(Date(u"INCD(ENCD(2024, 1, 1), 0, 0, 1, 1)"), EncodeDate(2024, 1, 9));
  // Time is a fraction of a day, so passing midnight carries into the whole part: 23:30 plus one
  // hour is 1 day and 0:30. Such fractions are rarely exact in binary, hence the tolerance.
  EXPECT_NEAR(Date(u"INCTIME(ENCT(23, 30), 1, 0)"), 1 + EncodeTime(0, 30, 0, 0), 1e-9);
  EXPECT_NEAR(Date(u"INCT(ENCT(0, 0), 0, 0, 90, 500)"), EncodeTime(0, 1, 30, 500), 1e-9);
  // The time of day survives a month shift: six hours stay as 0.25 of a day.
  EXPECT_NEAR(Date(u"INCD(ENCD(2024, 1, 31) + ENCT(6), 0, 1)"), EncodeDate(2024, 2, 29) + 0.25, 1e-9);
  EXPECT_EQ(Text(u"ISLEAPYEAR(2000)"), "TRUE");
  EXPECT_EQ(Text(u"LEAPY(2024)"), "TRUE");
  EXPECT_EQ(Text(u"ISLEAPYEAR(1900)"), "FALSE");
  EXPECT_NEAR(Date(u"COMPOSEDATETIME(ENCD(2024, 5, 1), ENCT(8, 15))"),
              EncodeDate(2024, 5, 1) + EncodeTime(8, 15, 0, 0), 1e-9);
  EXPECT_EQ(Date(u"DATEOF(ENCD(2024, 5, 1) + ENCT(8))"), EncodeDate(2024, 5, 1));
  EXPECT_NEAR(Date(u"TIMEOF(ENCD(2024, 5, 1) + ENCT(6))"), 0.25, 1e-9);
  // Read once and before NOW, so the comparison below still holds if midnight passes between the
  // two calls.
  const TDateTime today = Date(u"DATE()");
  EXPECT_EQ(today, std::floor(today));
  EXPECT_GE(Date(u"NOW()"), today);
  EXPECT_LT(Date(u"TIME()"), 1.0);
}

TEST_F(FunctionsTest, ComponentsAndPositions) {
  // Weeks run from Monday, 1, to Sunday, 7, and belong to the year or month that holds their
  // Thursday. So 1 January 2021, a Friday, is in week 53, and 31 December 2024 is already in week
  // 1.
  struct {
    std::u16string text;
    std::int64_t value;
  } cases[] = {
      {u"YEAROF(ENCD(2024, 3, 5))", 2024},
      {u"MONTHOF(ENCD(2024, 3, 5))", 3},
      {u"DAYOF(ENCD(2024, 3, 5))", 5},
      {u"HOUROF(ENCT(13, 4, 5, 6))", 13},
      {u"MINOF(ENCT(13, 4, 5, 6))", 4},
      {u"SECONDOF(ENCT(13, 4, 5, 6))", 5},
      {u"MSECOF(ENCT(13, 4, 5, 6))", 6},
      {u"DAYOFTHEWEEK(ENCD(2024, 1, 1))", 1},
      {u"DofW(ENCD(2024, 1, 7))", 7},
      {u"WEEKOFTHEYEAR(ENCD(2021, 1, 1))", 53},
      {u"WofY(ENCD(2024, 12, 31))", 1},
      {u"wofy(ENCD(2024, 6, 15))", 24},
      {u"DAYOFTHEYEAR(ENCD(2024, 12, 31))", 366},
      {u"HOUROFTHEYEAR(ENCD(2024, 1, 2) + ENCT(1))", 25},
      {u"MINofY(ENCD(2024, 1, 2) + ENCT(1, 2))", 1502},
      {u"SECofY(ENCD(2024, 1, 1) + ENCT(0, 1, 2))", 62},
      {u"MSECofY(ENCD(2024, 12, 31))", 365LL * 86400000},
      {u"WEEKOFTHEMONTH(ENCD(2024, 5, 1))", 1},  // Wednesday: May's first Thursday is the 2nd
      {u"WofM(ENCD(2024, 6, 1))", 5},            // Saturday: still May's last week
      {u"WofM(ENCD(2024, 9, 30))", 1},           // Monday: belongs to October's first week
      {u"HofM(ENCD(2024, 3, 2) + ENCT(3))", 27},
      {u"MINofM(ENCD(2024, 3, 1) + ENCT(1, 1))", 61},
      {u"SECofM(ENCD(2024, 3, 1) + ENCT(0, 1, 1))", 61},
      {u"MSECofM(ENCD(2024, 3, 2))", 86400000},
      {u"HofW(ENCD(2024, 1, 2) + ENCT(1))", 25},
      {u"MINofW(ENCD(2024, 1, 1) + ENCT(1))", 60},
      {u"SECofW(ENCD(2024, 1, 1) + ENCT(0, 1))", 60},
      {u"MSECofW(ENCD(2024, 1, 2))", 86400000},
      {u"MINUTEOFTHEDAY(ENCT(2, 3))", 123},
      {u"SECofD(ENCT(0, 2, 3))", 123},
      {u"MSECofD(ENCT(0, 0, 1, 5))", 1005},
      {u"SECofH(ENCT(5, 2, 3))", 123},
      {u"MSECofH(ENCT(5, 0, 2, 3))", 2003},
      {u"MSECofMIN(ENCT(12, 0, 7, 250))", 7250},
  };
  // Days and weeks count from 1, smaller units count what has elapsed. The last day of 2024 is day
  // 366, yet only 365 full days of milliseconds lie before it. One hour into 2 January is hour 25.
  for (const auto& c : cases) EXPECT_EQ(Int(c.text), c.value) << Narrow(c.text);
}

TEST_F(FunctionsTest, Distances) {
  // Only complete units count, and the order of the two dates does not matter. From 10:00 on the
  // 1st to 9:00 on the 3rd is 47 hours, so one day. Years and months go by average length: the 366
  // days of 2020 make a year, the 365 of 2021 fall just short, and the 60 days from January to
  // March 2024 make one month.
  struct {
    std::u16string text;
    std::int64_t value;
  } cases[] = {
      {u"DAYSBETWEEN(ENCD(2024, 1, 1) + ENCT(10), ENCD(2024, 1, 3) + ENCT(9))", 1},
      {u"DBTW(ENCD(2024, 1, 3), ENCD(2024, 1, 1))", 2},
      {u"YEARSBETWEEN(ENCD(2020, 1, 1), ENCD(2021, 1, 1))", 1},
      {u"YBTW(ENCD(2021, 1, 1), ENCD(2022, 1, 1))", 0},
      {u"MONTHSBETWEEN(ENCD(2024, 1, 1), ENCD(2024, 3, 1))", 1},
      {u"WEEKSBETWEEN(ENCD(2024, 1, 1), ENCD(2024, 1, 15))", 2},
      {u"HBTW(ENCT(1), ENCT(3, 59))", 2},
      {u"MINBTW(ENCT(1), ENCT(1, 30))", 30},
      {u"SECBTW(ENCT(1), ENCT(1, 0, 42))", 42},
      {u"MSECBTW(ENCT(1), ENCT(1, 0, 0, 7))", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(Int(c.text), c.value) << Narrow(c.text);
}

// Values a filter text can produce that lie outside the calendar, and shifts
// that leave it, are refused; the millisecond arithmetic never overflows.
TEST_F(FunctionsTest, DatesOutsideTheCalendarAreRefused) {
  // The largest int64 would overflow if multiplied into smaller units before a range check.
  // 4294967296 * 12 is a multiple of 2^32, so cutting it to 32 bits would leave 0 and the shift
  // would seem to succeed.
  const std::u16string cases[] = {
      u"DAYSBETWEEN(1e300, 0)",
      u"DBTW(1e15, 0)",
      u"YEAROF(1e15)",
      u"MSECOFY(-1e15)",
      u"INCDATE(0, 9223372036854775807, 0)",
      u"INCD(0, 0, 9223372036854775807)",
      u"INCD(0, 0, 0, 9223372036854775807)",
      u"INCD(0, 0, 0, 0, 9223372036854775807)",
      u"INCD(0, 0, 4294967296 * 12)",
      u"INCD(ENCD(9999, 12, 31), 1, 0)",
      u"INCTIME(0, 9223372036854775807, 0)",
      u"INCT(0, 0, 0, 0, 9223372036854775807)",
      u"INCT(0, 0, 0, 0, 9223372036854775807 - 1)",
      u"INCD(0, 0, 0, 0, 10000000000)",
  };
  for (const auto& text : cases) EXPECT_EQ(Error(text), "Invalid date/time value") << Narrow(text);
  // The counterpart to the refusals: a shift that ends inside the year 9999 still has to work.
  EXPECT_EQ(Date(u"INCD(ENCD(9999, 11, 30), 0, 1)"), EncodeDate(9999, 12, 30));
}

}  // namespace
}  // namespace tmx
