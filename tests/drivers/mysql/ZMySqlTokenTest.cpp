/*
 * Checks, without a server, how MySQL text is cut into tokens, how quoted text is encoded and
 * decoded, and how a statement is split into sections and tables. The tokenizer cases are rows of
 * text and expected value/type pairs, all run through one parameterised test. The quote state is
 * then called directly, in both directions and as a round trip. The analyser tests come last and
 * build on the tokenizer, since sections and table references are found in its tokens.
 */
#include "drivers/mysql/ZMySqlToken.h"

#include <gtest/gtest.h>

#include "drivers/mysql/ZMySqlAnalyser.h"
#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Narrow;
using test::Tok;
using test::Tokens;

// Drops just the end marker. Blanks and comments stay in the result, so the expected lists account
// for every character of the text.
const TZTokenOptions kSkipEOF{toSkipEOF};

using Case = test::TokenCase;

class MySqlTokenizerTest : public ::testing::TestWithParam<Case> {};

// A new tokenizer for each case keeps one text from influencing the next. The case name is printed
// on failure, as the parameter index alone says little.
TEST_P(MySqlTokenizerTest, Tokens) {
  Ref<TZMySQLTokenizer> tokenizer = MakeRef<TZMySQLTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, GetParam().text, kSkipEOF), GetParam().expected) << GetParam().name;
}

// Quoted tokens keep their quotes and escapes as written. A backslash protects the next character
// in '...' and "...", but not in backquotes: in `a\`.b the second backquote closes the name. A
// doubled quote stays inside the token, and a missing closing quote makes the token run to the end
// of the text instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Quotes, MySqlTokenizerTest,
    ::testing::Values(Case{"doubled apostrophe", u"'It''s'", {{u"'It''s'", ttQuoted}}},
                      Case{"escaped apostrophe",
                           u"'a\\'b' x",
                           {{u"'a\\'b'", ttQuoted}, {u" ", ttWhitespace}, {u"x", ttWord}}},
                      Case{"escaped backslash ends", u"'\\\\'x", {{u"'\\\\'", ttQuoted}, {u"x", ttWord}}},
                      Case{"double quotes are a string", u"\"abc\"", {{u"\"abc\"", ttQuoted}}},
                      Case{"backquotes are a name", u"`my col`", {{u"`my col`", ttQuotedIdentifier}}},
                      Case{"backslash ends a name",
                           u"`a\\`.b",
                           {{u"`a\\`", ttQuotedIdentifier}, {u".", ttSymbol}, {u"b", ttWord}}},
                      Case{"unterminated runs to the end", u"'abc def", {{u"'abc def", ttQuoted}}},
                      Case{"empty string", u"''x", {{u"''", ttQuoted}, {u"x", ttWord}}}));

INSTANTIATE_TEST_SUITE_P(
    Comments, MySqlTokenizerTest,
    ::testing::Values(
        Case{"dash comment before blank", u"5-- 3", {{u"5", ttInteger}, {u"-- 3", ttComment}}},
        Case{"dash comment before tab and line end",
             u"5--\tx\ny",
             {{u"5", ttInteger}, {u"--\tx\n", ttComment}, {u"y", ttWord}}},
        Case{"dash comment at the end", u"a--", {{u"a", ttWord}, {u"--", ttComment}}},
        // The server reads these as expressions; nothing of them is lost.
        Case{"double minus before a digit",
             u"a=b--1",
             {{u"a", ttWord},
              {u"=", ttSymbol},
              {u"b", ttWord},
              {u"-", ttSymbol},
              {u"-", ttSymbol},
              {u"1", ttInteger}}},
        Case{"double minus before a word",
             u"5--x",
             {{u"5", ttInteger}, {u"-", ttSymbol}, {u"-", ttSymbol}, {u"x", ttWord}}},
        Case{"minus", u"5-3", {{u"5", ttInteger}, {u"-", ttSymbol}, {u"3", ttInteger}}},
        Case{"negative number", u"-5", {{u"-", ttSymbol}, {u"5", ttInteger}}},
        Case{"hash to line feed", u"#c\nx", {{u"#c\n", ttComment}, {u"x", ttWord}}},
        Case{"hash to carriage return line feed", u"#c\r\nx", {{u"#c\r\n", ttComment}, {u"x", ttWord}}},
        Case{"empty block comment",
             u"/**/SELECT 1",
             {{u"/**/", ttComment}, {u"SELECT", ttWord}, {u" ", ttWhitespace}, {u"1", ttInteger}}},
        Case{"block comment with stars", u"/***/x", {{u"/***/", ttComment}, {u"x", ttWord}}},
        Case{"block comment", u"a/* b */c", {{u"a", ttWord}, {u"/* b */", ttComment}, {u"c", ttWord}}},
        Case{"unterminated block comment", u"/* abc", {{u"/* abc", ttComment}}},
        Case{"opening alone at the end", u"x/*", {{u"x", ttWord}, {u"/*", ttComment}}},
        Case{"version comment is a symbol",
             u"/*!40101 SET NAMES utf8 */;",
             {{u"/*!40101 SET NAMES utf8 */", ttSymbol}, {u";", ttSymbol}}},
        Case{"slash", u"a/b", {{u"a", ttWord}, {u"/", ttSymbol}, {u"b", ttWord}}},
        Case{"slash at the end", u"a/", {{u"a", ttWord}, {u"/", ttSymbol}}}));

// Symbols are matched greedily from the left in pairs: <=>=<><<>> gives <=, >=, <>, <<, >>. A
// colon joins only with a following equals sign, so :: is two symbols. Keywords are recognised in
// either case but keep their spelling. The minus in 1.5e-3 belongs to the exponent and does not
// split the number.
INSTANTIATE_TEST_SUITE_P(
    WordsNumbersSymbols, MySqlTokenizerTest,
    ::testing::Values(
        Case{
            "assignment", u"@a:=1", {{u"@", ttSymbol}, {u"a", ttWord}, {u":=", ttSymbol}, {u"1", ttInteger}}},
        Case{"two colons", u"::", {{u":", ttSymbol}, {u":", ttSymbol}}},
        Case{"placeholder", u"?", {{u"?", ttSymbol}}},
        Case{"two-character symbols",
             u"<=>=<><<>>",
             {{u"<=", ttSymbol}, {u">=", ttSymbol}, {u"<>", ttSymbol}, {u"<<", ttSymbol}, {u">>", ttSymbol}}},
        Case{"dollar starts a word", u"$x_1", {{u"$x_1", ttWord}}},
        Case{"accented letters",
             u"caf\u00e9s \u00c0b",
             {{u"caf\u00e9s", ttWord}, {u" ", ttWhitespace}, {u"\u00c0b", ttWord}}},
        Case{"keyword",
             u"a IS null",
             {{u"a", ttWord},
              {u" ", ttWhitespace},
              {u"IS", ttKeyword},
              {u" ", ttWhitespace},
              {u"null", ttKeyword}}},
        Case{"hexadecimal", u"0x1F", {{u"0x1F", ttHexDecimal}}},
        Case{"float with exponent", u"1.5e-3", {{u"1.5e-3", ttFloat}}},
        Case{"latin-1 sign is a symbol", u"\u00a7", {{u"\u00a7", ttSymbol}}}));

TEST(MySqlTokenizer, VersionCommentSurvivesCommentSkipping) {
  Ref<TZMySQLTokenizer> tokenizer = MakeRef<TZMySQLTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, u"/* x */ /*!50000 a */ -- c\n# d\nb",
                   {toSkipComments, toSkipWhitespaces, toSkipEOF}),
            (std::vector<Tok>{{u"/*!50000 a */", ttSymbol}, {u"b", ttWord}}));
}

TEST(MySqlTokenizer, EveryCharacterHasAState) {
  Ref<TZMySQLTokenizer> tokenizer = MakeRef<TZMySQLTokenizer>();
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  // The assertion stops at the first character without a state.
  for (unsigned c = 0; c <= 0xFFFF; ++c)
    ASSERT_NE(tokenizer->GetCharacterState(static_cast<char16_t>(c)), nullptr) << c;
}

TEST(MySqlTokenizer, LongTokensCrossTheStagingBuffer) {
  Ref<TZMySQLTokenizer> tokenizer = MakeRef<TZMySQLTokenizer>();
  const std::u16string body(1000, u'x');
  // Each text must come back whole as the first token. The quoted one has 2004 characters with an
  // escaped quote in the middle, which must not end it, even that far from the start.
  for (const std::u16string& text : {u"'" + body + u"\\'" + body + u"'", u"/*" + body + u"*/", u"# " + body})
    EXPECT_EQ(Tokens(*tokenizer, text, kSkipEOF).at(0).value, text);
}

TEST(MySqlTokenizer, DecodeStringsOption) {
  Ref<TZMySQLTokenizer> tokenizer = MakeRef<TZMySQLTokenizer>();
  // Decoding removes the outer quotes and resolves the escapes: \n becomes a line feed, and the
  // doubled backquote becomes one. The token types stay as they are without the option.
  EXPECT_EQ(Tokens(*tokenizer, u"'a\\nb' `c``d`", {toDecodeStrings, toSkipWhitespaces, toSkipEOF}),
            (std::vector<Tok>{{u"a\nb", ttQuoted}, {u"c`d", ttQuotedIdentifier}}));
}

struct CodecCase {
  std::u16string value;
  char16_t quote;
  std::u16string result;
  // Found by googletest through the argument's type; it prints the quoted text in place of a dump
  // of the object's bytes.
  friend void PrintTo(const CodecCase& c, std::ostream* os) { *os << Narrow(c.value); }
};

class MySqlDecodeTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(MySqlDecodeTest, Decodes) {
  TZMySQLQuoteState state;
  // Both sides are narrowed so that a failure prints readable text.
  EXPECT_EQ(Narrow(state.DecodeString(GetParam().value, GetParam().quote)), Narrow(GetParam().result));
}

// Text that is not enclosed in the given quote on both sides comes back unchanged, as does a lone
// quote. \% and \_ keep their backslash, while an escape without a meaning, such as \q, loses it.
// Within backquotes the backslash is an ordinary character and only the doubled quote is reduced.
// The literal with a NUL is split so that C++ does not read \012 as one octal escape, and its
// length of 4 is given because the NUL would otherwise end it.
INSTANTIATE_TEST_SUITE_P(Cases, MySqlDecodeTest,
                         ::testing::Values(CodecCase{u"'It''s'", u'\'', u"It's"},
                                           CodecCase{u"'a\\'b'", u'\'', u"a'b"},
                                           CodecCase{u"'\\\\'", u'\'', u"\\"}, CodecCase{u"''", u'\'', u""},
                                           CodecCase{u"'x", u'\'', u"'x"}, CodecCase{u"'", u'\'', u"'"},
                                           CodecCase{u"[a]", u'[', u"[a]"},
                                           CodecCase{u"\"say \"\"hi\"\"\"", u'"', u"say \"hi\""},
                                           CodecCase{u"'\\n\\r\\t\\b\\Z'", u'\'', u"\n\r\t\b\x1A"},
                                           // "\0" is one NUL whatever follows; there are no octal escapes.
                                           CodecCase{std::u16string(u"'a\\012'"), u'\'',
                                                     std::u16string(u"a\0"
                                                                    u"12",
                                                                    4)},
                                           CodecCase{u"'\\%\\_\\q'", u'\'', u"\\%\\_q"},
                                           CodecCase{u"`a\\b``c`", u'`', u"a\\b`c"}));

// Inside ' and " the quote itself and the backslash get a backslash in front; inside backquotes
// the backquote is doubled and an apostrophe is left alone. A quote character that MySQL does not
// use, here [, returns the text as it was.
TEST(MySqlQuoteState, EncodeString) {
  TZMySQLQuoteState state;
  EXPECT_EQ(Narrow(state.EncodeString(u"O'Reilly", u'\'')), "'O\\'Reilly'");
  EXPECT_EQ(Narrow(state.EncodeString(u"O'Reilly", u'[')), "O'Reilly");
  EXPECT_EQ(Narrow(state.EncodeString(u"a\"b\\c", u'"')), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Narrow(state.EncodeString(u"a`b'c", u'`')), "`a``b'c`");
  // The input is NUL followed by the digit 1, passed with its length of 2. It becomes backslash,
  // 0, 1, which the decoder reads back as the same two characters.
  EXPECT_EQ(state.EncodeString(std::u16string(u"\0"
                                              u"1",
                                              2),
                               u'\''),
            u"'\\01'");
}

TEST(MySqlQuoteState, EncodeThenDecodeGivesTheText) {
  TZMySQLQuoteState state;
  const std::u16string texts[] = {u"",
                                  u"plain",
                                  u"it's \"q\" \\ back",
                                  std::u16string(u"nul\0"
                                                 u"00 end",
                                                 11),
                                  u"line\nfeed\ttab",
                                  u"a`b``c"};
  // Each text goes through both escape schemes, backslashes for the two string quotes and doubling
  // for the backquote. Decoding has to use the scheme that encoding used, or the texts with
  // backslashes and backquotes would come back changed.
  for (char16_t quote : {u'\'', u'"', u'`'})
    for (const auto& text : texts)
      EXPECT_EQ(state.DecodeString(state.EncodeString(text, quote), quote), text) << Narrow(text);
}

// ---- Analyser ----

class MySqlAnalyserTest : public ::testing::Test {
 protected:
  // Gives the section names in the order of the text; words of a name made of several are joined
  // by *, as in GROUP*BY.
  std::vector<std::string> SectionNames(const std::u16string& sql) {
    auto tokens = analyser->TokenizeQuery(*tokenizer, sql, true);
    std::vector<std::string> names;
    for (const auto& s : analyser->SplitSections(*tokens)) names.push_back(Narrow(s->Name()));
    return names;
  }
  // Lists each table as "name" or "name alias". The list is empty when the analyser finds no
  // select schema, so callers need no null check of their own.
  std::vector<std::string> Tables(const std::u16string& sql) {
    std::vector<std::string> r;
    Ref<IZSelectSchema> schema = analyser->DefineSelectSchemaFromQuery(*tokenizer, sql);
    if (!schema) return r;
    for (int i = 0; i < schema->GetTableCount(); ++i) {
      TZTableRef* t = schema->GetTable(i);
      r.push_back(Narrow(t->Table() + (t->Alias().empty() ? u"" : u" " + t->Alias())));
    }
    return r;
  }

  // googletest builds a new fixture for each test, so neither object carries anything over from
  // one test to another.
  Ref<TZMySQLTokenizer> tokenizer = MakeRef<TZMySQLTokenizer>();
  Ref<TZMySQLStatementAnalyser> analyser = MakeRef<TZMySQLStatementAnalyser>();
};

using Names = std::vector<std::string>;

TEST_F(MySqlAnalyserTest, LockInShareModeIsOneSectionWithMode) {
  auto tokens = analyser->TokenizeQuery(*tokenizer, u"SELECT a FROM t LOCK IN SHARE MODE", true);
  auto sections = analyser->SplitSections(*tokens);
  // Asserted, not just expected, because the checks below index the third section.
  ASSERT_EQ(sections.size(), 3u);
  // MODE is missing from the name but must still be among the section's tokens, or composing the
  // statement again would lose it.
  EXPECT_EQ(Narrow(sections[2]->Name()), "LOCK*IN*SHARE");
  EXPECT_EQ(Narrow(analyser->ComposeTokens(sections[2]->Tokens())), "LOCK IN SHARE MODE");
}

TEST_F(MySqlAnalyserTest, SectionNames) {
  EXPECT_EQ(SectionNames(u"SELECT a INTO OUTFILE 'f' FROM t"), (Names{"SELECT", "INTO", "FROM"}));
  EXPECT_EQ(SectionNames(u"SELECT a FROM t PROCEDURE ANALYSE()"), (Names{"SELECT", "FROM", "PROCEDURE"}));
  // Lower-case input still gives upper-case names, so code that compares section names needs one
  // spelling only.
  EXPECT_EQ(SectionNames(u"select a from t group by a order by a limit 1 offset 2"),
            (Names{"SELECT", "FROM", "GROUP*BY", "ORDER*BY", "LIMIT", "OFFSET"}));
}

TEST_F(MySqlAnalyserTest, SelectOptionsJoinsAndIndexHints) {
  // The words after SELECT must not disturb the search for tables, and STRAIGHT_JOIN has to end
  // the reference "t1 x" and start the next one.
  EXPECT_EQ(Tables(u"SELECT DISTINCTROW SQL_BIG_RESULT a FROM t1 x STRAIGHT_JOIN t2 CROSS JOIN t3"),
            (Names{"t1 x", "t2", "t3"}));
  // USE, IGNORE and USING follow a table name where an alias could stand and must not be taken for
  // one.
  EXPECT_EQ(Tables(u"SELECT a FROM t1 USE INDEX (i1) JOIN t2 USING (id), t3 IGNORE INDEX (i2)"),
            (Names{"t1", "t2", "t3"}));
  // The quoted name keeps its backquotes, and the FROM inside the string literal adds no table.
  EXPECT_EQ(Tables(u"SELECT `a b`.c FROM `a b` WHERE x = 'FROM y'"), (Names{"`a b`"}));
  EXPECT_TRUE(Tables(u"UPDATE t SET a = 1").empty());
}

}  // namespace
}  // namespace tmx
