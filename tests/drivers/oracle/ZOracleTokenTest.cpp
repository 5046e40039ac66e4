/*
 * Checks how Oracle SQL text is cut into typed tokens and how a SELECT is read from such tokens.
 * The token cases run through one parameterised test, which gives each input to a new tokenizer
 * and compares the whole list of texts and types. A separate test passes a tokenizer to the
 * statement analyser and looks at whether a schema comes back and how many tables it holds. The
 * tests share nothing but the constant token options.
 */
#include "drivers/oracle/ZOracleToken.h"

#include <gtest/gtest.h>

#include "drivers/oracle/ZOracleAnalyser.h"
#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Tok;
using test::Tokens;

// Only the end-of-input token is left out; whitespace and comments stay in the lists and are
// compared as well.
const TZTokenOptions kSkipEOF{toSkipEOF};

using Case = test::TokenCase;

class OracleTokenizerTest : public ::testing::TestWithParam<Case> {};

TEST_P(OracleTokenizerTest, Tokens) {
  Ref<TZOracleTokenizer> tokenizer = MakeRef<TZOracleTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, GetParam().text, kSkipEOF), GetParam().expected);
}

// The expected texts of a case, joined together, give its input back, so a new case must list
// every character. A line comment takes its newline with it, and ":=" comes out as two symbols
// where "!=" and "||" are one.
INSTANTIATE_TEST_SUITE_P(
    Dialect, OracleTokenizerTest,
    ::testing::Values(
        Case{"placeholder outside and inside a literal",
             u"A = ? AND B = '?'",
             {{u"A", ttWord},
              {u" ", ttWhitespace},
              {u"=", ttSymbol},
              {u" ", ttWhitespace},
              {u"?", ttSymbol},
              {u" ", ttWhitespace},
              {u"AND", ttKeyword},
              {u" ", ttWhitespace},
              {u"B", ttWord},
              {u" ", ttWhitespace},
              {u"=", ttSymbol},
              {u" ", ttWhitespace},
              {u"'?'", ttQuoted}}},
        Case{"placeholder in comments",
             u"a -- ?\n/* ? */b",
             {{u"a", ttWord}, {u" ", ttWhitespace}, {u"-- ?\n", ttComment}, {u"/* ? */", ttComment}, {u"b", ttWord}}},
        Case{"bind name and assignment",
             u":NAME:=",
             {{u":", ttSymbol}, {u"NAME", ttWord}, {u":", ttSymbol}, {u"=", ttSymbol}}},
        Case{"not equal", u"a!=b", {{u"a", ttWord}, {u"!=", ttSymbol}, {u"b", ttWord}}},
        Case{"concatenation", u"a||b", {{u"a", ttWord}, {u"||", ttSymbol}, {u"b", ttWord}}},
        Case{"no shift symbol", u"a<<b", {{u"a", ttWord}, {u"<", ttSymbol}, {u"<", ttSymbol}, {u"b", ttWord}}},
        Case{"database link stays in the name", u"emp@remote", {{u"emp@remote", ttWord}}},
        Case{"at sign first", u"@x", {{u"@", ttSymbol}, {u"x", ttWord}}},
        Case{"dollar and hash are word characters", u"v$session#1", {{u"v$session#1", ttWord}}},
        Case{"letter above 255 splits a word", u"abcäd", {{u"abc", ttWord}, {u"äd", ttWord}}},
        // Digits followed by letters are one name, never a hexadecimal number.
        Case{"no hexadecimal number", u"0x1F", {{u"0x1F", ttWord}}},
        Case{"exponent and leading point", u"1.5E3 .5", {{u"1.5E3", ttFloat}, {u" ", ttWhitespace}, {u".5", ttFloat}}},
        Case{"quoted identifier is a word", u"\"My Col\"", {{u"\"My Col\"", ttWord}}},
        Case{"string with doubled quote", u"'It''s'", {{u"'It''s'", ttQuoted}}}));

// Several-word section keywords and the hierarchical clauses are sections of
// a SELECT; the tables of the FROM part are found.
TEST(OracleStatementAnalyserTest, FindsTheTablesOfHierarchicalAndJoinedSelects) {
  Ref<TZOracleTokenizer> tokenizer = MakeRef<TZOracleTokenizer>();
  Ref<TZOracleStatementAnalyser> analyser = MakeRef<TZOracleStatementAnalyser>();
  // The two tables are emp and dept. The comment between ORDER and SIBLINGS checks that a section
  // keyword of several words is still recognised when something other than a space separates them.
  Ref<IZSelectSchema> schema = analyser->DefineSelectSchemaFromQuery(
      *tokenizer,
      u"SELECT e.id, d.name FROM emp e INNER JOIN dept d ON e.dept = d.id START WITH e.boss IS NULL "
      u"CONNECT BY PRIOR e.id = e.boss ORDER /* x */ SIBLINGS BY e.id");
  ASSERT_TRUE(schema);
  EXPECT_EQ(schema->GetTableCount(), 2);
  // A statement that is not a SELECT gives a null schema, not an exception, so callers have to
  // test the result.
  EXPECT_FALSE(analyser->DefineSelectSchemaFromQuery(*tokenizer, u"UPDATE t SET a = 1"));
}

}  // namespace
}  // namespace tmx
