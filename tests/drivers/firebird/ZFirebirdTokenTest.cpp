// The Firebird dialect of the tokenizer: generic quoting, block comments
// only, its symbols and its narrow word characters.
#include "drivers/firebird/ZFirebirdToken.h"

#include <gtest/gtest.h>

#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Tok;
using test::Tokens;

const TZTokenOptions kSkipEOF{toSkipEOF};

using Case = test::TokenCase;

class FirebirdTokenizerTest : public ::testing::TestWithParam<Case> {};

TEST_P(FirebirdTokenizerTest, Tokens) {
  Ref<TZInterbaseTokenizer> tokenizer = MakeRef<TZInterbaseTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, GetParam().text, kSkipEOF), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Dialect, FirebirdTokenizerTest,
    ::testing::Values(
        Case{"doubled apostrophe", u"'O''Brien'", {{u"'O''Brien'", ttQuoted}}},
        Case{"backslash escapes nothing",
             u"'C:\\' x",
             {{u"'C:\\'", ttQuoted}, {u" ", ttWhitespace}, {u"x", ttWord}}},
        Case{"double quotes are a name", u"\"My \"\"Col\"\"\"", {{u"\"My \"\"Col\"\"\"", ttWord}}},
        Case{"dashes are symbols",
             u"a--b",
             {{u"a", ttWord}, {u"-", ttSymbol}, {u"-", ttSymbol}, {u"b", ttWord}}},
        Case{"block comment", u"/* c */x", {{u"/* c */", ttComment}, {u"x", ttWord}}},
        Case{"slash alone", u"a/b", {{u"a", ttWord}, {u"/", ttSymbol}, {u"b", ttWord}}},
        Case{"two-character symbols",
             u"a!=b<>c!<d",
             {{u"a", ttWord},
              {u"!=", ttSymbol},
              {u"b", ttWord},
              {u"<>", ttSymbol},
              {u"c", ttWord},
              {u"!<", ttSymbol},
              {u"d", ttWord}}},
        Case{"concatenation is two symbols", u"||", {{u"|", ttSymbol}, {u"|", ttSymbol}}},
        Case{"accented letters end a word", u"CAF\u00c9", {{u"CAF", ttWord}, {u"\u00c9", ttWord}}},
        Case{"dollar words", u"$1 x$y", {{u"$1", ttWord}, {u" ", ttWhitespace}, {u"x$y", ttWord}}},
        // Not a hexadecimal literal: the integer and the word after it merge.
        Case{"no hexadecimal literals", u"0x1F", {{u"0x1F", ttWord}}}));

TEST(FirebirdTokenizer, DecodesQuotedText) {
  Ref<TZInterbaseTokenizer> tokenizer = MakeRef<TZInterbaseTokenizer>();
  EXPECT_EQ(tokenizer->GetQuoteState()->DecodeString(u"'O''Brien'", u'\''), u"O'Brien");
  EXPECT_EQ(tokenizer->GetQuoteState()->DecodeString(u"\"a\"\"b\"", u'"'), u"a\"b");
}

}  // namespace
}  // namespace tmx
