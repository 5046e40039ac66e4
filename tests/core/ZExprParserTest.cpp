/*
 * Checks how filter text becomes a postfix token list, and which texts are refused. The tokenizer
 * splits the text, the parser orders the tokens, and the tests print that list as one line and
 * compare it with the expected order. One parser serves all cases of a test, so each parse must
 * also replace what the previous one left, whether it succeeds or fails. The last test bypasses
 * the parser and checks the tokenizer and its quote handling alone.
 */
#include "src/core/ZExprParser.h"

#include <gtest/gtest.h>

#include "src/core/ZExprToken.h"
#include "src/core/ZVariantManager.h"
#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using ET = TZExpressionTokenType;
using test::Narrow;
using test::Tok;
using test::Tokens;

// The postfix list as text: names, literals (strings quoted), operators.
std::string Postfix(const TZExpressionParser& parser) {
  // Indexed by the numeric value of the token type, so the names must stand in the order of the
  // enumeration. A type inserted in the middle there shifts each later name here.
  static const char* const kOperators[] = {
      "?",  "(",    ")",   "[",    "]",       "+",      "-",         "*",   "/",  "%",
      "^",  "=",    "<>",  ">",    "<",       ">=",     "<=",        "AND", "OR", "XOR",
      "IS", "NULL", "NOT", "LIKE", "NOTLIKE", "ISNULL", "ISNOTNULL", ",",   "neg"};
  std::string r;
  for (const TZExpressionToken& t : parser.ResultTokens()) {
    if (!r.empty()) r += ' ';
    switch (t.TokenType()) {
      case ET::ttVariable:
        r += Narrow(t.Value().VString);
        break;
      // The argument count is a constant of its own in front of the function: F(1, B) prints as "1
      // B 2 F()".
      case ET::ttFunction:
        r += Narrow(t.Value().VString) + "()";
        break;
      case ET::ttConstant:
        // Quotes tell the text '1' from the number 1 in the printed list.
        if (t.Value().VType == vtString)
          r += "'" + Narrow(t.Value().VString) + "'";
        else
          r += Narrow(SoftVarManager()->GetAsString(t.Value()));
        break;
      default:
        r += kOperators[static_cast<int>(t.TokenType())];
    }
  }
  return r;
}

class ExpressionParserTest : public ::testing::Test {
 protected:
  std::string Parse(const std::u16string& text) {
    parser.Parse(text);
    return Postfix(parser);
  }
  // Returns a marker when nothing is thrown, so a text that is wrongly accepted fails the
  // comparison. Exceptions of other types pass through and fail the test.
  std::string ParseError(const std::u16string& text) {
    try {
      parser.Parse(text);
    } catch (const TZParseError& e) {
      return e.Message();
    }
    return "(no error)";
  }
  // Must be declared before the parser, which takes it in its initializer; members are initialized
  // in the order of their declaration.
  Ref<TZExpressionTokenizer> tokenizer = MakeRef<TZExpressionTokenizer>();
  TZExpressionParser parser{tokenizer};
};

TEST_F(ExpressionParserTest, PostfixOrder) {
  // The rows fix a precedence that differs from common languages. AND and OR share one level, so
  // "a OR b AND c" groups as (a OR b) AND c. LIKE shares its level with +, so "a LIKE b + c" is (a
  // LIKE b) + c. Powers group from the left, and a sign binds tighter than ^. An unterminated
  // string keeps its opening quote as part of the value, which prints as "''abc'".
  struct {
    std::u16string text;
    std::string postfix;
  } cases[] = {
      {u"a = 1", "a 1 ="},
      {u"1 + 2 * 3", "1 2 3 * +"},
      {u"(1 + 2) * 3", "1 2 + 3 *"},
      {u"-2 ^ 2", "2 neg 2 ^"},
      {u"2 ^ 3 ^ 2", "2 3 ^ 2 ^"},
      {u"2 - -3", "2 3 neg -"},
      {u"+5", "5"},
      {u"-5", "5 neg"},
      {u"a OR b AND c", "a b OR c AND"},
      {u"NOT a = b", "a b = NOT"},
      {u"a = b = c", "a b = c ="},
      {u"a + b LIKE c", "a b + c LIKE"},
      {u"a LIKE b + c", "a b LIKE c +"},
      {u"a IS NULL = b", "a ISNULL b ="},
      {u"a IS NOT NULL AND b IS NULL", "a ISNOTNULL b ISNULL AND"},
      {u"a NOT LIKE 'x*'", "a 'x*' NOTLIKE"},
      {u"A + F(1, B) * -2", "A 1 B 2 F() 2 neg * +"},
      {u"f()", "0 f()"},
      {u"f(a,)", "a 1 f()"},
      {u"x (1)", "1 1 x()"},
      {u"a != b <> c", "a b <> c <>"},
      {u"TRUE XOR false", "TRUE FALSE XOR"},
      {u"7 % 2 / 1", "7 2 % 1 /"},
      {u"/* note */ a", "a"},
      {u"12abc", "12abc"},
      {u"12 abc", "12abc"},
      {u"\"Unit Price\" > 1", "Unit Price 1 >"},
      {u"'it\\'s'", "'it's'"},
      {u"'it''s'", "'it''s'"},
      {u"'abc", "''abc'"},
      {u"'a\\tb'", "'a\tb'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.postfix) << Narrow(c.text);
}

TEST_F(ExpressionParserTest, LiteralKinds) {
  parser.Parse(u"1.5 + 2 + 'x' + TRUE + 1e3 + .5");
  std::vector<TZVariantType> kinds;
  // Operators are skipped, and since postfix keeps operands in their written order, the kinds line
  // up with the literals in the text.
  for (const auto& t : parser.ResultTokens())
    if (t.TokenType() == ET::ttConstant) kinds.push_back(t.Value().VType);
  EXPECT_EQ(kinds, (std::vector<TZVariantType>{vtFloat, vtInteger, vtString, vtBoolean, vtFloat, vtFloat}));
  EXPECT_DOUBLE_EQ(static_cast<double>(parser.ResultTokens()[0].Value().VFloat), 1.5);
}

TEST_F(ExpressionParserTest, EmptyTextParsesToNothing) {
  for (const char16_t* text : {u"", u"   ", u"\t\r\n"}) {
    // Fills the parser first, so that tokens or variables surviving an empty text would be seen.
    parser.Parse(u"a");
    parser.Parse(text);
    EXPECT_TRUE(parser.ResultTokens().empty());
    EXPECT_TRUE(parser.Variables().empty());
  }
  parser.Parse(u"  a + 1 ");
  // The stored text loses the blanks around it but keeps those inside.
  EXPECT_EQ(parser.Expression(), u"a + 1");
}

TEST_F(ExpressionParserTest, VariableNamesInOrderWithoutCaseDuplicates) {
  parser.Parse(u"Name = name");
  // The first spelling wins; the second differs only in case and is not added.
  EXPECT_EQ(parser.Variables(), (std::vector<std::u16string>{u"Name"}));
  parser.Parse(u"UPPER(x) = 'A' AND y > x");
  // Names come in order of first appearance, and the name of a called function is listed among
  // them. The second x adds nothing.
  EXPECT_EQ(parser.Variables(), (std::vector<std::u16string>{u"UPPER", u"x", u"y"}));
}

TEST_F(ExpressionParserTest, ErrorTexts) {
  // One sign or one NOT is allowed per operand, so "- -a" fails while "2 - -3" parses. NULL is
  // accepted after IS but not as a value of its own. In "x > 1e" the tokenizer yields the number 1
  // and the word e, and the message names that word.
  struct {
    std::u16string text;
    std::string error;
  } cases[] = {
      {u"f(,a)", "Syntax error"},
      {u"f(a b)", ") expected"},
      {u"TRUE(1)", "Syntax error near \"\""},
      {u"a = NULL", "Syntax error"},
      {u"a NOT b", "Syntax error near \"\""},
      {u"NOT NOT a", "Syntax error"},
      {u"- -a", "Syntax error"},
      {u"(a + b", "Unexpected end of expression"},
      {u"(a + b]", ") expected"},
      {u"a +", "Unexpected end of expression"},
      {u"a ; b", "Unknown symbol \";\""},
      {u"a & b", "Unknown symbol \"&\""},
      {u"a.b", "Unknown symbol \".\""},
      {u"a // b", "Syntax error"},
      {u"x > 1e", "Syntax error near \"e\""},
      {u"a b", "Syntax error near \"b\""},
      {u"f(", "Unexpected end of expression"},
      {u")", "Syntax error"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.error) << Narrow(c.text);
}

// A failed parse must not leave the tokens parsed before the error: "a = 1"
// would otherwise be evaluated as if it were the whole filter.
TEST_F(ExpressionParserTest, FailedParseLeavesNothingToEvaluate) {
  EXPECT_EQ(ParseError(u"a = 1 AND )"), "Syntax error");
  EXPECT_TRUE(parser.ResultTokens().empty());
  EXPECT_TRUE(parser.Expression().empty());
  EXPECT_TRUE(parser.Variables().empty());
  // Here the part before the error, "a = 1 AND b", is complete in itself, so its tokens would
  // evaluate without complaint if they were kept.
  EXPECT_EQ(ParseError(u"a = 1 AND b c"), "Syntax error near \"c\"");
  EXPECT_TRUE(parser.ResultTokens().empty());
}

// Nesting is parsed by recursion: a filter text of many parentheses or calls
// must end in a parse error, not in a stack overflow.
TEST_F(ExpressionParserTest, DeepNestingRaisesInsteadOfExhaustingTheStack) {
  // Depth 2 with "f(" gives "f(f(1))": the opening text repeated, a 1, and as many closing
  // parentheses.
  const auto nested = [](const std::u16string& open, int depth) {
    std::u16string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += u"1";
    return text + std::u16string(static_cast<std::size_t>(depth), u')');
  };
  // Two hundred levels must still parse, so the parser's depth limit has to stay above that and
  // below the 20000 of the next two checks.
  EXPECT_EQ(Parse(nested(u"(", 200)), "1");
  EXPECT_EQ(ParseError(nested(u"(", 20000)), "Syntax error");
  EXPECT_EQ(ParseError(nested(u"f(", 20000)), "Syntax error");
  EXPECT_EQ(Parse(u"(1 + 2)"), "1 2 +");  // the parser is usable afterwards
}

// An integer past 64 bits is a number all the same, with its text for a
// caller that reckons exactly ("-9223372036854775808" is the minus of one).
TEST_F(ExpressionParserTest, IntegerPast64BitsIsANumberWithItsText) {
  // The second value is one above the largest signed 64-bit integer. The third would fit an
  // unsigned one but still becomes a float.
  for (const char16_t* text : {u"99999999999999999999", u"9223372036854775808", u"18446744073709551615"}) {
    parser.Parse(text);
    ASSERT_EQ(parser.ResultTokens().size(), 1u);
    const TZVariant& value = parser.ResultTokens()[0].Value();
    EXPECT_EQ(value.VType, vtFloat);
    // The text matters because a float may round: as a double, 18446744073709551615 turns into
    // 18446744073709551616.
    EXPECT_EQ(value.VString, std::u16string(text));
  }
  // The largest value that still stays an integer, the other side of the boundary.
  parser.Parse(u"9223372036854775807");
  EXPECT_EQ(parser.ResultTokens()[0].Value().VType, vtInteger);
  EXPECT_EQ(parser.ResultTokens()[0].Value().VInteger, INT64_MAX);
}

TEST(ExpressionTokenizerTest, Tokens) {
  Ref<TZExpressionTokenizer> tokenizer = MakeRef<TZExpressionTokenizer>();
  // Blanks and the end mark are dropped, so the expected lists hold only tokens with content.
  const TZTokenOptions options{toSkipEOF, toSkipWhitespaces};
  // "1.2.3" splits after the second digit because a number takes one point, and the rest starts a
  // new one. "1e+" stays one token, whereas "12e" gives back the e as a word. "<>=" takes the
  // longest known symbol first, then "=". Double quotes make a word, single quotes a string, and a
  // backslash keeps the quote after it from ending the string.
  struct {
    std::u16string text;
    std::vector<Tok> expected;
  } cases[] = {
      {u"1.2.3", {{u"1.2", ttFloat}, {u".3", ttFloat}}},
      {u"1e+", {{u"1e+", ttFloat}}},
      {u"1.5e-3 2E10", {{u"1.5e-3", ttFloat}, {u"2E10", ttFloat}}},
      {u"12e", {{u"12", ttFloat}, {u"e", ttWord}}},
      {u"-5", {{u"-", ttSymbol}, {u"5", ttInteger}}},
      {u"<>= !", {{u"<>", ttSymbol}, {u"=", ttSymbol}, {u"!", ttSymbol}}},
      {u"_a1 and", {{u"_a1", ttWord}, {u"and", ttKeyword}}},
      {u"--", {{u"-", ttSymbol}, {u"-", ttSymbol}}},
      {u"'a''b'", {{u"'a''b'", ttQuoted}}},
      {u"\"x y\"", {{u"\"x y\"", ttWord}}},
      {u"'a\\'b' c", {{u"'a\\'b'", ttQuoted}, {u"c", ttWord}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(*tokenizer, c.text, options), c.expected) << Narrow(c.text);
  TZExpressionQuoteState quote;
  EXPECT_EQ(quote.EncodeString(u"it's", u'\''), u"'it\\'s'");
  EXPECT_EQ(quote.DecodeString(u"'a\\nb'", u'\''), u"a\nb");
  // Without a closing quote the text is returned unchanged, opening quote included.
  EXPECT_EQ(quote.DecodeString(u"'abc", u'\''), u"'abc");
  // The backtick is not a quote character here, so nothing is put around the text.
  EXPECT_EQ(quote.EncodeString(u"x", u'`'), u"x");
}

}  // namespace
}  // namespace tmx
