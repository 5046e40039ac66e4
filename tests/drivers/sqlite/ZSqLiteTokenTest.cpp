/*
 * Checks how SQL text is cut into tokens by SQLite's quoting rules, and what the quoting code and
 * the statement analyser make of it. The parameterised cases each run through a new tokenizer and
 * compare the complete token list, values and types. The quote test takes its quote state from the
 * tokenizer, so encoded text is read back by the same dialect that wrote it.
 */
#include "drivers/sqlite/ZSqLiteToken.h"

#include <gtest/gtest.h>

#include "drivers/sqlite/ZSqLiteAnalyser.h"
#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Tok;
using test::Tokens;

// Drops the closing end token, so the expected lists hold real text only; whitespace and comments
// still come out as tokens.
const TZTokenOptions kSkipEOF{toSkipEOF};

using Case = test::TokenCase;

class SQLiteTokenizerTest : public ::testing::TestWithParam<Case> {};

TEST_P(SQLiteTokenizerTest, Tokens) {
  Ref<TZSQLiteTokenizer> tokenizer = MakeRef<TZSQLiteTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, GetParam().text, kSkipEOF), GetParam().expected);
}

// Token values keep their quotes and doubled characters. Brackets and double quotes enclose names
// and give ttWord; single quotes give ttQuoted.
INSTANTIATE_TEST_SUITE_P(
    Dialect, SQLiteTokenizerTest,
    ::testing::Values(
        Case{"two-character operator", u"a<>b", {{u"a", ttWord}, {u"<>", ttSymbol}, {u"b", ttWord}}},
        Case{"concatenation", u"a||b", {{u"a", ttWord}, {u"||", ttSymbol}, {u"b", ttWord}}},
        Case{"no =! symbol", u"a=!b", {{u"a", ttWord}, {u"=", ttSymbol}, {u"!", ttSymbol}, {u"b", ttWord}}},
        Case{"bracketed name", u"[my col]", {{u"[my col]", ttWord}}},
        Case{"double-quoted name", u"\"a b\"", {{u"\"a b\"", ttWord}}},
        Case{"string with doubled quote",
             u"'It''s' x",
             {{u"'It''s'", ttQuoted}, {u" ", ttWhitespace}, {u"x", ttWord}}},
        Case{"bracket with doubled close", u"[a]]b]", {{u"[a]]b]", ttWord}}},
        // "0" and "x1F" are joined as a name, as "1abc" would be: never a number.
        Case{"no hexadecimal number", u"0x1F", {{u"0x1F", ttWord}}},
        Case{"word of letters, digits, underscore", u"user_id2", {{u"user_id2", ttWord}}},
        Case{"letter above 127 splits a word", u"abcäd", {{u"abc", ttWord}, {u"äd", ttWord}}},
        Case{"keywords", u"is null", {{u"is", ttKeyword}, {u" ", ttWhitespace}, {u"null", ttKeyword}}},
        Case{"line comment",
             u"a -- c\nb",
             {{u"a", ttWord}, {u" ", ttWhitespace}, {u"-- c\n", ttComment}, {u"b", ttWord}}}));

// Every quoted text encodes so that the tokenizer reads it back as one token
// and decodes to the value: inner quotes are doubled, never left to end the
// text early.
TEST(SQLiteQuoteStateTest, EncodeDoublesTheClosingCharacterAndDecodeRestoresIt) {
  Ref<TZSQLiteTokenizer> tokenizer = MakeRef<TZSQLiteTokenizer>();
  TZQuoteState* quotes = tokenizer->GetQuoteState();
  struct {
    char16_t quote;
    std::u16string value, encoded;
  } cases[] = {{u'\'', u"it's", u"'it''s'"},
               {u'"', u"a\"b", u"\"a\"\"b\""},
               {u'[', u"x]y", u"[x]]y]"},
               {u'\'', u"", u"''"}};
  // For a bracket the closing character is the one doubled: x]y becomes [x]]y]. The appended " z"
  // must add exactly two tokens, so an inner quote that ended the text early would show in the
  // count or in the first value.
  for (const auto& c : cases) {
    EXPECT_EQ(quotes->EncodeString(c.value, c.quote), c.encoded);
    EXPECT_EQ(quotes->DecodeString(c.encoded, c.quote), c.value);
    const auto tokens = Tokens(*tokenizer, c.encoded + u" z", kSkipEOF);
    ASSERT_EQ(tokens.size(), 3u) << test::Narrow(c.encoded);
    EXPECT_EQ(tokens[0].value, c.encoded);
  }
  // Text that cannot be quoted or unquoted comes back unchanged: x is no quote character, a lone '
  // cannot both open and close, and "[a" has no end.
  EXPECT_EQ(quotes->EncodeString(u"v", u'x'), u"v");
  EXPECT_EQ(quotes->DecodeString(u"'", u'\''), u"'");
  EXPECT_EQ(quotes->DecodeString(u"[a", u'['), u"[a");
}

TEST(SQLiteStatementAnalyserTest, FindsTheTablesOfASelect) {
  Ref<TZSQLiteTokenizer> tokenizer = MakeRef<TZSQLiteTokenizer>();
  Ref<TZSQLiteStatementAnalyser> analyser = MakeRef<TZSQLiteStatementAnalyser>();
  Ref<IZSelectSchema> schema = analyser->DefineSelectSchemaFromQuery(
      *tokenizer, u"SELECT a.x, b.y FROM t1 a LEFT JOIN t2 b ON a.x = b.y");
  ASSERT_TRUE(schema);
  EXPECT_EQ(schema->GetTableCount(), 2);
  // Anything but a select gives a null schema, so callers have to test the result before using it.
  EXPECT_FALSE(analyser->DefineSelectSchemaFromQuery(*tokenizer, u"UPDATE t SET a = 1"));
}

}  // namespace
}  // namespace tmx
