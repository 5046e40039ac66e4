// The Firebird and InterBase tokenizer: block comments only, generic SQL
// quoting, ASCII-only word continuation, decimal numbers and "!" symbols.
#include "drivers/firebird/ZFirebirdToken.h"

#include <gtest/gtest.h>

#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Narrow;
using test::Tok;
using test::Tokens;

// Leaves the end-of-input token out of the results. Whitespace is not skipped, so the expected
// lists must spell out each " " between words.
const TZTokenOptions kSkipEOF{toSkipEOF};

using Case = test::TokenCase;

// Each run gets one Case: a name for the failure message, a source text and the tokens expected
// from it. The three suites below all feed the one test body.
class FirebirdTokenizerTest : public ::testing::TestWithParam<Case> {};

// The whole list is compared, values and types together, so a token that is extra, missing, split
// or merely of another type fails the case.
TEST_P(FirebirdTokenizerTest, Tokens) {
  Ref<TZInterbaseTokenizer> tokenizer = MakeRef<TZInterbaseTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, GetParam().text, kSkipEOF), GetParam().expected) << GetParam().name;
}

// Without toDecodeStrings a token keeps its delimiters and its doubled quotes. In 'C:\' x the
// apostrophe after the backslash closes the text, which leaves the space and x as tokens; were the
// backslash an escape, the quoted text would run on to the end. Double quotes give ttWord, not
// ttQuoted, because they enclose a name.
INSTANTIATE_TEST_SUITE_P(
    Quotes, FirebirdTokenizerTest,
    ::testing::Values(
        Case{"doubled apostrophe", u"'O''Brien'", {{u"'O''Brien'", ttQuoted}}},
        Case{"backslash escapes nothing",
             u"'C:\\' x",
             {{u"'C:\\'", ttQuoted}, {u" ", ttWhitespace}, {u"x", ttWord}}},
        Case{"quoted identifier is a word", u"\"My \"\"Col\"\"\"", {{u"\"My \"\"Col\"\"\"", ttWord}}},
        Case{"unterminated runs to the end", u"'abc def", {{u"'abc def", ttQuoted}}}));

// If "--" opened a comment, "a--b c" would end after a; here b and c are still read as words. A
// slash opens a comment only with an asterisk behind it, so 4/2 stays three tokens.
INSTANTIATE_TEST_SUITE_P(
    Comments, FirebirdTokenizerTest,
    ::testing::Values(
        Case{"two dashes are two symbols",
             u"a--b c",
             {{u"a", ttWord},
              {u"-", ttSymbol},
              {u"-", ttSymbol},
              {u"b", ttWord},
              {u" ", ttWhitespace},
              {u"c", ttWord}}},
        Case{"block comment", u"a/* x */b", {{u"a", ttWord}, {u"/* x */", ttComment}, {u"b", ttWord}}},
        Case{"unterminated block comment", u"/* open", {{u"/* open", ttComment}}},
        Case{"division", u"4/2", {{u"4", ttInteger}, {u"/", ttSymbol}, {u"2", ttInteger}}}));

// An accented letter can start a word but not continue one: CAFÉ splits before É, while in Été the
// ASCII t joins the first É and the last é starts a second word. A full stop begins a number when
// a digit follows, as in .5, and is a symbol between the letters of t.c.
INSTANTIATE_TEST_SUITE_P(
    WordsNumbersSymbols, FirebirdTokenizerTest,
    ::testing::Values(
        Case{"accented letter ends a word", u"CAF\u00C9", {{u"CAF", ttWord}, {u"\u00C9", ttWord}}},
        Case{"accented letter starts a word and ASCII continues it",
             u"\u00C9t\u00E9",
             {{u"\u00C9t", ttWord}, {u"\u00E9", ttWord}}},
        Case{"dollar starts and continues a word",
             u"SELECT $1",
             {{u"SELECT", ttWord}, {u" ", ttWhitespace}, {u"$1", ttWord}}},
        Case{"keyword",
             u"x IS NULL",
             {{u"x", ttWord},
              {u" ", ttWhitespace},
              {u"IS", ttKeyword},
              {u" ", ttWhitespace},
              {u"NULL", ttKeyword}}},
        // The digit and the word after it merge (as in every dialect); no ttHexDecimal.
        Case{"no hexadecimal literals", u"0x1F", {{u"0x1F", ttWord}}},
        Case{"decimal and exponent",
             u"1.5e3 .5",
             {{u"1.5e3", ttFloat}, {u" ", ttWhitespace}, {u".5", ttFloat}}},
        Case{"lone full stop is a symbol", u"t.c", {{u"t", ttWord}, {u".", ttSymbol}, {u"c", ttWord}}},
        Case{"comparison symbols",
             u"a!=b<>c!<d!>e<=f>=g",
             {{u"a", ttWord},
              {u"!=", ttSymbol},
              {u"b", ttWord},
              {u"<>", ttSymbol},
              {u"c", ttWord},
              {u"!<", ttSymbol},
              {u"d", ttWord},
              {u"!>", ttSymbol},
              {u"e", ttWord},
              {u"<=", ttSymbol},
              {u"f", ttWord},
              {u">=", ttSymbol},
              {u"g", ttWord}}},
        Case{"concatenation is two symbols",
             u"a||b",
             {{u"a", ttWord}, {u"|", ttSymbol}, {u"|", ttSymbol}, {u"b", ttWord}}},
        Case{"hash and backquote are symbols", u"#`", {{u"#", ttSymbol}, {u"`", ttSymbol}}}));

// Decoding strips the delimiters and halves the doubled quotes, but the types stay. After that the
// type is the one thing that tells the text O'Brien (ttQuoted) from the name a"b (ttWord).
TEST(FirebirdTokenizer, DecodeStringsOption) {
  Ref<TZInterbaseTokenizer> tokenizer = MakeRef<TZInterbaseTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, u"'O''Brien' \"a\"\"b\"", {toDecodeStrings, toSkipWhitespaces, toSkipEOF}),
            (std::vector<Tok>{{u"O'Brien", ttQuoted}, {u"a\"b", ttWord}}));
}

// Calls the quote state directly, without tokenizing. Encoding adds the delimiters and doubles the
// inner apostrophe, and passes the backslash through unchanged. Two apostrophes alone decode to an
// empty text, not to one apostrophe, because they are taken as the delimiters.
TEST(FirebirdTokenizer, QuoteStateEncodesAndDecodes) {
  Ref<TZInterbaseTokenizer> tokenizer = MakeRef<TZInterbaseTokenizer>();
  TZQuoteState& state = *tokenizer->GetQuoteState();
  EXPECT_EQ(Narrow(state.EncodeString(u"O'Brien\\", u'\'')), "'O''Brien\\'");
  EXPECT_EQ(Narrow(state.DecodeString(u"'O''Brien'", u'\'')), "O'Brien");
  EXPECT_EQ(Narrow(state.DecodeString(u"''", u'\'')), "");
}

TEST(FirebirdStatementAnalyser, FindsTablesOfASelect) {
  Ref<TZInterbaseTokenizer> tokenizer = MakeRef<TZInterbaseTokenizer>();
  Ref<TZInterbaseStatementAnalyser> analyser = MakeRef<TZInterbaseStatementAnalyser>();
  Ref<IZSelectSchema> schema = analyser->DefineSelectSchemaFromQuery(
      *tokenizer, u"SELECT a.ID, b.NAME FROM PEOPLE a JOIN PETS b ON 1=1");
  ASSERT_TRUE(schema);
  // Asserted rather than expected, because the lines below index tables 0 and 1. The aliases a and
  // b do not replace the table names in Table().
  ASSERT_EQ(schema->GetTableCount(), 2);
  EXPECT_EQ(Narrow(schema->GetTable(0)->Table()), "PEOPLE");
  EXPECT_EQ(Narrow(schema->GetTable(1)->Table()), "PETS");
}

}  // namespace
}  // namespace tmx
