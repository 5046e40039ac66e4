// The Transact-SQL tokenizer: bracketed and double-quoted names, strings
// with doubled quotes, "@"/"#" words, hexadecimal numbers and the "!"
// comparison symbols; quoting that always reads back whole.
#include "drivers/dblib/ZSybaseToken.h"

#include <gtest/gtest.h>

#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Tok;
using test::TokenCase;
using test::Tokens;

// Checks the Transact-SQL tokenizer, its quoting helper and the statement analyser that works on
// its tokens, with no database involved. A table of texts is tokenized case by case and compared
// with the exact token list. The quoting tests feed encoded values back through the same
// tokenizer, so encoder and tokenizer have to agree on where a quoted text ends. The last test
// hands a tokenizer to the analyser and counts the tables found in a SELECT. Both token
// comparisons pass toSkipEOF, so no end token appears in the expected lists.
const TZTokenOptions kSkipEOF{toSkipEOF};
// Whitespace is not skipped, so a blank between two tokens has to be listed as a token too.
const Tok kBlank{u" ", ttWhitespace};

class SybaseTokenizerTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(SybaseTokenizerTest, Tokens) {
  Ref<TZSybaseTokenizer> tokenizer = MakeRef<TZSybaseTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, GetParam().text, kSkipEOF), GetParam().expected);
}

// Only known symbol pairs are joined: "a<=b" gives three tokens, "a<<b" four. The line comment
// takes its line break with it, so no whitespace token comes before "b". Quoted names keep their
// delimiters and count as ttWord, whereas strings are ttQuoted.
INSTANTIATE_TEST_SUITE_P(
    Dialect, SybaseTokenizerTest,
    ::testing::Values(
        TokenCase{"bracketed name with a blank",
                  u"SELECT [Order Details] FROM t",
                  {{u"SELECT", ttWord},
                   kBlank,
                   {u"[Order Details]", ttWord},
                   kBlank,
                   {u"FROM", ttWord},
                   kBlank,
                   {u"t", ttWord}}},
        TokenCase{"double-quoted name", u"\"first name\"", {{u"\"first name\"", ttWord}}},
        TokenCase{"string with doubled quote", u"'It''s' x", {{u"'It''s'", ttQuoted}, kBlank, {u"x", ttWord}}},
        TokenCase{"doubled bracket stays inside the name", u"[a]]b] x", {{u"[a]]b]", ttWord}, kBlank, {u"x", ttWord}}},
        TokenCase{"unterminated string runs to the end", u"'abc def", {{u"'abc def", ttQuoted}}},
        TokenCase{"unterminated name runs to the end", u"[abc def", {{u"[abc def", ttWord}}},
        TokenCase{"variables and temporary tables",
                  u"@@IDENTITY @p1 #temp a$b",
                  {{u"@@IDENTITY", ttWord}, kBlank, {u"@p1", ttWord}, kBlank, {u"#temp", ttWord}, kBlank, {u"a$b", ttWord}}},
        TokenCase{"not equal", u"a!=b", {{u"a", ttWord}, {u"!=", ttSymbol}, {u"b", ttWord}}},
        TokenCase{"not less", u"a!<b", {{u"a", ttWord}, {u"!<", ttSymbol}, {u"b", ttWord}}},
        TokenCase{"not greater", u"a!>b", {{u"a", ttWord}, {u"!>", ttSymbol}, {u"b", ttWord}}},
        TokenCase{"less or equal", u"a<=b", {{u"a", ttWord}, {u"<=", ttSymbol}, {u"b", ttWord}}},
        TokenCase{"different", u"a<>b", {{u"a", ttWord}, {u"<>", ttSymbol}, {u"b", ttWord}}},
        TokenCase{"no shift symbol", u"a<<b", {{u"a", ttWord}, {u"<", ttSymbol}, {u"<", ttSymbol}, {u"b", ttWord}}},
        TokenCase{"hexadecimal number", u"0x1F", {{u"0x1F", ttHexDecimal}}},
        TokenCase{"decimal number", u"12.5", {{u"12.5", ttFloat}}},
        TokenCase{"letters above 191 continue a word", u"preço", {{u"preço", ttWord}}},
        TokenCase{"parameter marker", u"a=?", {{u"a", ttWord}, {u"=", ttSymbol}, {u"?", ttSymbol}}},
        TokenCase{"line comment", u"a -- c\nb", {{u"a", ttWord}, kBlank, {u"-- c\n", ttComment}, {u"b", ttWord}}},
        TokenCase{"block comment", u"a/*x*/b", {{u"a", ttWord}, {u"/*x*/", ttComment}, {u"b", ttWord}}},
        TokenCase{"minus alone is a symbol", u"a-b", {{u"a", ttWord}, {u"-", ttSymbol}, {u"b", ttWord}}}));

// Every text encodes so that the tokenizer reads it back as one token and
// decodes to the value: inner quotes (and "]" inside brackets) are doubled,
// so a value can never end its quoted text early and leak into the SQL.
TEST(SybaseQuoteStateTest, EncodeDoublesTheClosingCharacterAndDecodeRestoresIt) {
  Ref<TZSybaseTokenizer> tokenizer = MakeRef<TZSybaseTokenizer>();
  TZQuoteState* quotes = tokenizer->GetQuoteState();
  // The quote is the opening character, so for "[" it is "]" that gets doubled: "x]y" becomes
  // "[x]]y]". The apostrophe of "O'Brien" stays single inside brackets and is doubled only inside
  // apostrophes.
  struct {
    char16_t quote;
    std::u16string value, encoded;
  } cases[] = {{u'\'', u"O'Brien", u"'O''Brien'"},
               {u'[', u"O'Brien", u"[O'Brien]"},
               {u'"', u"a\"b", u"\"a\"\"b\""},
               {u'[', u"x]y", u"[x]]y]"},
               {u'[', u"", u"[]"},
               {u'\'', u"'; DROP TABLE t --", u"'''; DROP TABLE t --'"},
               {u'\'', u"", u"''"}};
  for (const auto& c : cases) {
    EXPECT_EQ(quotes->EncodeString(c.value, c.quote), c.encoded);
    EXPECT_EQ(quotes->DecodeString(c.encoded, c.quote), c.value);
    // The added " z" shows where the quoted text stops. A correct read gives the quoted token, a
    // blank and "z", three in all; an early end would give more tokens, and running past the
    // closing character would swallow the "z".
    const auto tokens = Tokens(*tokenizer, c.encoded + u" z", kSkipEOF);
    // Stops the test here on a wrong count, since tokens[0] must exist below.
    ASSERT_EQ(tokens.size(), 3u) << test::Narrow(c.encoded);
    EXPECT_EQ(tokens[0].value, c.encoded);
  }
}

TEST(SybaseQuoteStateTest, OtherTextsAndQuotesComeBackUnchanged) {
  Ref<TZSybaseTokenizer> tokenizer = MakeRef<TZSybaseTokenizer>();
  TZQuoteState* quotes = tokenizer->GetQuoteState();
  EXPECT_EQ(quotes->EncodeString(u"v", u'x'), u"v");
  // A lone quote cannot be both the opening and the closing one, so it is not stripped.
  EXPECT_EQ(quotes->DecodeString(u"'", u'\''), u"'");
  EXPECT_EQ(quotes->DecodeString(u"abc", u'['), u"abc");
  EXPECT_EQ(quotes->DecodeString(u"[a", u'['), u"[a");
  EXPECT_EQ(quotes->DecodeString(u"'a'", u'x'), u"'a'");
}

TEST(SybaseStatementAnalyserTest, FindsTheTablesOfASelectWithBracketedNames) {
  Ref<TZSybaseTokenizer> tokenizer = MakeRef<TZSybaseTokenizer>();
  Ref<TZSybaseStatementAnalyser> analyser = MakeRef<TZSybaseStatementAnalyser>();
  Ref<IZSelectSchema> schema = analyser->DefineSelectSchemaFromQuery(
      *tokenizer, u"SELECT o.id, d.qty FROM orders o JOIN [Order Details] d ON o.id = d.id");
  // Fatal on a null schema, because the next line dereferences it.
  ASSERT_TRUE(schema);
  EXPECT_EQ(schema->GetTableCount(), 2);
}

}  // namespace
}  // namespace tmx
