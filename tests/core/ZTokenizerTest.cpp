/*
 * Checks how the default tokenizer cuts text into typed tokens and how its character tables can be
 * changed or extended. A table-driven test runs each text with its options through a new tokenizer
 * and compares the complete token list. The later tests cover unknown characters, tables that are
 * shared until changed, a dialect with an additional state, and the list and stream forms. The
 * last ones use the quote state and the symbol tree directly, without a tokenizer.
 */
#include "src/core/ZTokenizer.h"

#include <gtest/gtest.h>

#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Tok;
using test::Tokens;

// One row of the table: the input, the options and the complete token list, so an extra or missing
// token fails as well as a wrong type.
struct Case {
  const char* name;
  std::u16string text;
  TZTokenOptions options;
  std::vector<Tok> expected;
};

// Without toSkipEOF the result ends with an empty ttEOF token, which is why even an empty text
// gives one token under kNone.
const TZTokenOptions kNone{};
const TZTokenOptions kSkipEOF{toSkipEOF};
const TZTokenOptions kSkipWs{toSkipWhitespaces, toSkipEOF};

class DefaultTokenizerTest : public ::testing::TestWithParam<Case> {};

TEST_P(DefaultTokenizerTest, Tokens) {
  // A new tokenizer for each row keeps the rows independent of one another.
  Ref<TZTokenizer> tokenizer = MakeRef<TZTokenizer>();
  EXPECT_EQ(Tokens(*tokenizer, GetParam().text, GetParam().options), GetParam().expected) << GetParam().name;
}

// Long enough to show that a long word or comment comes out as one token and is not split.
const std::u16string kLong(300, u'w');

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultTokenizerTest,
    ::testing::Values(
        Case{"empty", u"", kNone, {{u"", ttEOF}}}, Case{"empty skip eof", u"", kSkipEOF, {}},
        Case{"integer then word merge", u"123abc", kSkipEOF, {{u"123abc", ttWord}}},
        Case{"unified numbers do not merge",
             u"123abc",
             {toUnifyNumbers, toSkipEOF},
             {{u"123", ttNumber}, {u"abc", ttWord}}},
        Case{"no exponent", u"15e3", kSkipEOF, {{u"15e3", ttWord}}},
        Case{"float then word", u"1.5e3", kSkipEOF, {{u"1.5", ttFloat}, {u"e3", ttWord}}},
        Case{"unify whitespace",
             u"a \t\r\n b",
             {toUnifyWhitespaces, toSkipEOF},
             {{u"a", ttWord}, {u" ", ttWhitespace}, {u"b", ttWord}}},
        Case{"skip whitespace", u"a \t\r\n b", kSkipWs, {{u"a", ttWord}, {u"b", ttWord}}},
        Case{"whitespace kept", u"a  b", kSkipEOF, {{u"a", ttWord}, {u"  ", ttWhitespace}, {u"b", ttWord}}},
        Case{"unterminated quote closed", u"'abc", kSkipEOF, {{u"'abc'", ttQuoted}}},
        Case{"decoded quote", u"'abc", {toDecodeStrings, toSkipEOF}, {{u"abc", ttQuoted}}},
        Case{"double quote", u"\"a b\"x", kSkipEOF, {{u"\"a b\"", ttQuoted}, {u"x", ttWord}}},
        Case{"negative integer", u"-5", kSkipEOF, {{u"-5", ttInteger}}},
        Case{"negative float", u"-12.5", kSkipEOF, {{u"-12.5", ttFloat}}},
        Case{"minus word", u"-x", kSkipEOF, {{u"-", ttSymbol}, {u"x", ttWord}}},
        Case{"minus dot", u"-.", kSkipEOF, {{u"-", ttSymbol}, {u".", ttSymbol}}},
        Case{"lone dot", u".", kSkipEOF, {{u".", ttSymbol}}},
        Case{"trailing dot float", u"1.", kSkipEOF, {{u"1.", ttFloat}}},
        Case{"double dot", u"1..2", kSkipEOF, {{u"1.", ttFloat}, {u".2", ttFloat}}},
        Case{"line comment with CRLF", u"// x\r\ny", kSkipEOF, {{u"// x\r\n", ttComment}, {u"y", ttWord}}},
        Case{"line comment CR CR", u"//x\r\ry", kSkipEOF, {{u"//x\r\r", ttComment}, {u"y", ttWord}}},
        Case{"line comment CR letter", u"//x\ry", kSkipEOF, {{u"//x\r", ttComment}, {u"y", ttWord}}},
        Case{"block comment", u"/* a */b", kSkipEOF, {{u"/* a */", ttComment}, {u"b", ttWord}}},
        Case{"block comment not closed by /*/", u"/*/ x", kSkipEOF, {{u"/*/ x", ttComment}}},
        Case{"slash symbol", u"/x", kSkipEOF, {{u"/", ttSymbol}, {u"x", ttWord}}},
        Case{"slash at end", u"a/", kSkipEOF, {{u"a", ttWord}, {u"/", ttSymbol}}},
        Case{"skip comments", u"a/*c*/b", {toSkipComments, toSkipEOF}, {{u"a", ttWord}, {u"b", ttWord}}},
        Case{"longest symbol", u"<>=", kSkipEOF, {{u"<>", ttSymbol}, {u"=", ttSymbol}}},
        Case{"unregistered pair", u"<!", kSkipEOF, {{u"<", ttSymbol}, {u"!", ttSymbol}}},
        Case{"lone less", u"<", kSkipEOF, {{u"<", ttSymbol}}},
        Case{"word with dash and apostrophe",
             u"abc-def it's",
             kSkipWs,
             {{u"abc-def", ttWord}, {u"it's", ttWord}}},
        Case{"non-ASCII word", u"\u00e9t\u00e9 x", kSkipWs, {{u"\u00e9t\u00e9", ttWord}, {u"x", ttWord}}},
        Case{"long word whole", kLong, kSkipEOF, {{kLong, ttWord}}},
        Case{"long comment whole", u"/*" + kLong + u"*/", kSkipEOF, {{u"/*" + kLong + u"*/", ttComment}}}));

TEST(TokenizerTest, UnknownCharactersAreReportedOrSkipped) {
  Ref<TZTokenizer> tokenizer = MakeRef<TZTokenizer>();
  // A null state marks the character as unknown to this tokenizer, which then reports it as
  // ttUnknown unless it is told to skip it.
  tokenizer->SetCharacterState(u'#', u'#', nullptr);
  EXPECT_EQ(Tokens(*tokenizer, u"a#b", kSkipEOF),
            (std::vector<Tok>{{u"a", ttWord}, {u"#", ttUnknown}, {u"b", ttWord}}));
  EXPECT_EQ(Tokens(*tokenizer, u"a#b", {toSkipUnknown, toSkipEOF}),
            (std::vector<Tok>{{u"a", ttWord}, {u"b", ttWord}}));
  // An unknown character between an integer and a word does not change the
  // previous type: the word still merges.
  EXPECT_EQ(Tokens(*tokenizer, u"12#ab", {toSkipUnknown, toSkipEOF}), (std::vector<Tok>{{u"12ab", ttWord}}));
}

TEST(TokenizerTest, ChangingOneTableLeavesOtherTokenizersAlone) {
  Ref<TZTokenizer> changed = MakeRef<TZTokenizer>();
  Ref<TZTokenizer> plain = MakeRef<TZTokenizer>();
  // Tokenizers start out with the same character table, so a change must go to a copy of its own;
  // otherwise x would become a symbol for plain too.
  changed->SetCharacterState(u'x', u'x', changed->GetSymbolState());
  EXPECT_EQ(changed->GetCharacterState(u'x'), changed->GetSymbolState());
  EXPECT_EQ(plain->GetCharacterState(u'x'), plain->GetWordState());
  EXPECT_EQ(plain->GetCharacterState(u'/'), plain->GetCommentState());
  EXPECT_EQ(plain->GetCharacterState(u'-'), plain->GetNumberState());
  EXPECT_EQ(plain->GetCharacterState(u'\''), plain->GetQuoteState());
  EXPECT_EQ(plain->GetCharacterState(u' '), plain->GetWhitespaceState());
  EXPECT_EQ(plain->GetCharacterState(u'!'), plain->GetSymbolState());
  // Characters far outside the Latin range count as word characters by default.
  EXPECT_EQ(plain->GetCharacterState(u'\u4e00'), plain->GetWordState());
  // Reversed ranges change nothing.
  changed->SetCharacterState(u'b', u'a', nullptr);
  EXPECT_EQ(changed->GetCharacterState(u'a'), changed->GetWordState());
}

// A dialect with a state beyond the six, named by its slot in a shared table.
class HashCommentTokenizer : public TZTokenizer {
 public:
  // During a base constructor virtual calls do not reach the derived class. NoStates therefore
  // holds back the creation of states, and Init runs here, where the CreateTokenStates below is
  // the one that gets called.
  HashCommentTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  // The order matters: the base creates the standard states, then the added state takes the first
  // extra slot, and only then is the table used that refers to this slot. A second extra state
  // would have to be added after this one to keep the slot numbers right.
  void CreateTokenStates() override {
    TZTokenizer::CreateTokenStates();
    AddExtraState(std::make_unique<TZCommentState>());
    UseCharacterTable(Table());
  }
  // Built once on first use and shared by all tokenizers of this class. This works because the
  // table names states by slot, while each tokenizer owns its state objects.
  static const TZCharacterStateTable& Table() {
    static const TZCharacterStateTable table = [] {
      // Starts from a copy, so the default table used by other tokenizers keeps # as a symbol.
      TZCharacterStateTable t = DefaultCharacterTable();
      t.Set('#', '#', kFirstExtraSlot);
      return t;
    }();
    return table;
  }
};

TEST(TokenizerTest, DialectWithAnExtraStateInASharedTable) {
  Ref<HashCommentTokenizer> tokenizer = MakeRef<HashCommentTokenizer>();
  // This comment state stops before the line feed, which follows as whitespace, unlike the //
  // comments of the default tokenizer, which include it.
  EXPECT_EQ(Tokens(*tokenizer, u"a # note\nb", kSkipEOF), (std::vector<Tok>{{u"a", ttWord},
                                                                            {u" ", ttWhitespace},
                                                                            {u"# note", ttComment},
                                                                            {u"\n", ttWhitespace},
                                                                            {u"b", ttWord}}));
  EXPECT_NE(tokenizer->GetCharacterState(u'#'), nullptr);
  Ref<TZTokenizer> plain = MakeRef<TZTokenizer>();
  EXPECT_EQ(plain->GetCharacterState(u'#'), plain->GetSymbolState());
}

TEST(TokenizerTest, WordAndWhitespaceFlagsAreCopiedOnChange) {
  TZWordState changed, plain;
  // The flags are shared between word states until one is changed, so the point must not become a
  // word character in plain.
  changed.SetWordChars('.', '.', true);
  EXPECT_TRUE(changed.IsWordChar(u'.'));
  EXPECT_FALSE(plain.IsWordChar(u'.'));
  TZWhitespaceState ws;
  ws.SetWhitespaceChars(0, 65535, true);  // clipped at 255
  EXPECT_TRUE(ws.IsWhitespaceChar(u'a'));
  EXPECT_FALSE(ws.IsWhitespaceChar(u'\u0100'));
  // A state created after the change still gets the untouched defaults.
  EXPECT_FALSE(TZWhitespaceState().IsWhitespaceChar(u'a'));
}

TEST(TokenizerTest, ListKeepsTypesAndStreamFormMatchesBufferForm) {
  Ref<TZTokenizer> tokenizer = MakeRef<TZTokenizer>();
  const std::u16string text = u"a <= 'b' /*c*/ 1.5";
  auto list = tokenizer->TokenizeBufferToList(text, {});
  // Five visible tokens, four blanks between them and the end token make 10. The ASSERT stops the
  // test here, because the indexes below rely on that count.
  ASSERT_EQ(list->Count(), 10);
  EXPECT_EQ(list->Strings(2), u"<=");
  EXPECT_EQ(list->Types(2), ttSymbol);
  EXPECT_EQ(list->Types(9), ttEOF);
  // The search ignores case, so A finds the a at index 0; -1 means that there is no such token.
  EXPECT_EQ(list->IndexOf(u"A"), 0);
  EXPECT_EQ(list->IndexOf(u"zz"), -1);
  TMemoryStream stream;
  const std::u16string prefix = u"zz ";
  // The stream holds raw UTF-16 and counts in bytes, hence two for each unit.
  stream.Write(prefix.data(), static_cast<std::int64_t>(prefix.size() * 2));
  stream.Write(text.data(), static_cast<std::int64_t>(text.size() * 2));
  stream.SetPosition(static_cast<std::int64_t>(prefix.size() * 2));  // from the stream's position on
  auto fromStream = tokenizer->TokenizeStream(stream, {});
  // Checked before the loop so that it cannot index past the end of the vector.
  ASSERT_EQ(fromStream.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(fromStream[i].Value, list->Strings(i));
    EXPECT_EQ(fromStream[i].TokenType, list->Types(i));
  }
}

TEST(TokenizerTest, QuoteStateEncodesAndDecodes) {
  TZQuoteState quote;
  // Encoding only puts quotes around the text; a quote inside is not doubled.
  EXPECT_EQ(quote.EncodeString(u"a'b", u'\''), u"'a'b'");
  EXPECT_EQ(quote.DecodeString(u"'ab'", u'\''), u"ab");
  // Decoding needs an opening and a closing quote of the given kind. A single quote character
  // cannot be both, so it is returned as it is.
  EXPECT_EQ(quote.DecodeString(u"'", u'\''), u"'");
  EXPECT_EQ(quote.DecodeString(u"\"ab\"", u'\''), u"\"ab\"");
}

TEST(TokenizerTest, SymbolTreeFindsRegisteredSymbolsOnly) {
  TZSymbolRootNode root;
  root.Add(u"<=>");
  TTokenizerStream stream;
  std::u16string text = u"<=x";
  // NextSymbol gets the first character as an argument, so the stream has to start at the second
  // one.
  stream.SetBuffer(text.data() + 1, text.data() + text.size());
  // "<=" is only a prefix of a registered symbol: the reader falls back to "<".
  EXPECT_EQ(root.NextSymbol(stream, u'<'), u"<");
  // The = read while looking for <=> must be put back, or it would be missing from the next token.
  EXPECT_EQ(stream.Position(), 0u);
  std::u16string full = u"<=>y";
  stream.SetBuffer(full.data() + 1, full.data() + full.size());
  EXPECT_EQ(root.NextSymbol(stream, u'<'), u"<=>");
  // Only the two units after the first are taken from the stream; y remains for the next token.
  EXPECT_EQ(stream.Position(), 2u);
  // Characters beyond the root's range are single symbols.
  stream.SetBuffer(full.data(), full.data());
  EXPECT_EQ(root.NextSymbol(stream, u'\u4e00'), u"\u4e00");
}

}  // namespace
}  // namespace tmx
