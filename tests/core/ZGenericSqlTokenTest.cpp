/*
 * Feeds short texts to the generic SQL tokenizer and compares the value and type of the tokens it
 * returns. The options given to a run decide whether whitespace and the end token appear and
 * whether quotes are stripped. Two small dialects derive from the tokenizer and swap its number
 * state, which brings hexadecimal and exponent forms under test. The closing test joins token
 * texts back together to show that no character is lost or added wherever the input is cut.
 */
#include "src/core/ZGenericSqlToken.h"

#include <gtest/gtest.h>

#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Tok;
using test::Tokens;

using Case = test::TokenCase;

// Leaves out the final ttEOF token, so the expected lists hold just the text's own tokens;
// whitespace tokens still appear.
const TZTokenOptions kSkipEOF{toSkipEOF};

class GenericSqlTokenizerTest : public ::testing::TestWithParam<Case> {};

TEST_P(GenericSqlTokenizerTest, Tokens) {
  Ref<TZGenericSQLTokenizer> tokenizer = MakeRef<TZGenericSQLTokenizer>();
  // Without a name generator the test instances are numbered, so the case name is added to the
  // failure message.
  EXPECT_EQ(Tokens(*tokenizer, GetParam().text, kSkipEOF), GetParam().expected) << GetParam().name;
}

// Backquoted and single-quoted text is ttQuoted, but double-quoted text is ttWord like a bare
// identifier. A quote that is never closed runs to the end of the input as one token.
// Two-character operators are taken whole from the left, so "<<=>>" splits into "<<", "=" and
// ">>".
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericSqlTokenizerTest,
    ::testing::Values(
        Case{"doubled quote", u"'it''s'", {{u"'it''s'", ttQuoted}}},
        Case{"empty string then word", u"''x", {{u"''", ttQuoted}, {u"x", ttWord}}},
        Case{"unterminated stays open", u"'abc", {{u"'abc", ttQuoted}}},
        Case{"backquoted identifier", u"`my col`", {{u"`my col`", ttQuoted}}},
        Case{"double-quoted identifier", u"\"My Col\"", {{u"\"My Col\"", ttWord}}},
        Case{"line comment", u"a--b", {{u"a", ttWord}, {u"--b", ttComment}}},
        Case{"minus", u"a-b", {{u"a", ttWord}, {u"-", ttSymbol}, {u"b", ttWord}}},
        Case{"slash", u"x/y", {{u"x", ttWord}, {u"/", ttSymbol}, {u"y", ttWord}}},
        Case{"block comment", u"x/*y*/z", {{u"x", ttWord}, {u"/*y*/", ttComment}, {u"z", ttWord}}},
        Case{"dollar and underscore", u"$x_1", {{u"$x_1", ttWord}}},
        Case{"keywords keep their case",
             u"a and Not b",
             {{u"a", ttWord},
              {u" ", ttWhitespace},
              {u"and", ttKeyword},
              {u" ", ttWhitespace},
              {u"Not", ttKeyword},
              {u" ", ttWhitespace},
              {u"b", ttWord}}},
        Case{"symbols", u"<<=>>", {{u"<<", ttSymbol}, {u"=", ttSymbol}, {u">>", ttSymbol}}},
        Case{"no exponent in base number state", u"1e5", {{u"1e5", ttWord}}},
        Case{"negative number is minus then number", u"-5", {{u"-", ttSymbol}, {u"5", ttInteger}}},
        // Only "--" and "/*" open comments: these are operators.
        Case{"slash minus", u"a/-1", {{u"a", ttWord}, {u"/", ttSymbol}, {u"-", ttSymbol}, {u"1", ttInteger}}},
        Case{"minus slash", u"a-/b", {{u"a", ttWord}, {u"-", ttSymbol}, {u"/", ttSymbol}, {u"b", ttWord}}},
        Case{"minus star", u"a-*b", {{u"a", ttWord}, {u"-", ttSymbol}, {u"*", ttSymbol}, {u"b", ttWord}}},
        Case{"slash slash", u"a//b", {{u"a", ttWord}, {u"/", ttSymbol}, {u"/", ttSymbol}, {u"b", ttWord}}},
        Case{"minus at end", u"a-", {{u"a", ttWord}, {u"-", ttSymbol}}}));

TEST(GenericSqlTokenizer, StatementWithSkippedWhitespace) {
  Ref<TZGenericSQLTokenizer> tokenizer = MakeRef<TZGenericSQLTokenizer>();
  // Whitespace alone is skipped, so the list ends with a ttEOF token whose value is empty. SELECT,
  // FROM and WHERE are ttWord while AND is ttKeyword, so a search for clauses cannot go by the
  // token type.
  EXPECT_EQ(Tokens(*tokenizer, u"SELECT a FROM t WHERE b = 'x' AND c <> 1", {toSkipWhitespaces}),
            (std::vector<Tok>{{u"SELECT", ttWord},
                              {u"a", ttWord},
                              {u"FROM", ttWord},
                              {u"t", ttWord},
                              {u"WHERE", ttWord},
                              {u"b", ttWord},
                              {u"=", ttSymbol},
                              {u"'x'", ttQuoted},
                              {u"AND", ttKeyword},
                              {u"c", ttWord},
                              {u"<>", ttSymbol},
                              {u"1", ttInteger},
                              {u"", ttEOF}}));
}

TEST(GenericSqlTokenizer, DivisionByNegativeKeepsTheParameterMarker) {
  Ref<TZGenericSQLTokenizer> tokenizer = MakeRef<TZGenericSQLTokenizer>();
  // If "/-" opened a comment, the rest of the line would disappear into it and the "?" would not
  // come out as a symbol of its own.
  auto tokens = Tokens(*tokenizer, u"SELECT a/-1, ? FROM t", {toSkipWhitespaces, toSkipEOF});
  EXPECT_EQ(tokens, (std::vector<Tok>{{u"SELECT", ttWord},
                                      {u"a", ttWord},
                                      {u"/", ttSymbol},
                                      {u"-", ttSymbol},
                                      {u"1", ttInteger},
                                      {u",", ttSymbol},
                                      {u"?", ttSymbol},
                                      {u"FROM", ttWord},
                                      {u"t", ttWord}}));
}

TEST(GenericSqlTokenizer, DecodesQuotedText) {
  Ref<TZGenericSQLTokenizer> tokenizer = MakeRef<TZGenericSQLTokenizer>();
  // Decoding strips the outer quotes and turns a doubled quote into one, but keeps the type: ''
  // stays a ttQuoted token, now with an empty value.
  EXPECT_EQ(Tokens(*tokenizer, u"'it''s' '' \"a\"\"b\" `x`", {toSkipWhitespaces, toSkipEOF, toDecodeStrings}),
            (std::vector<Tok>{{u"it's", ttQuoted}, {u"", ttQuoted}, {u"a\"b", ttWord}, {u"x", ttQuoted}}));
  TZGenericSQLQuoteState quote;
  EXPECT_EQ(quote.EncodeString(u"it's", u'\''), u"'it''s'");
  // "[" is not handled as a quote character, so encoding, and decoding further down, return the
  // text unchanged.
  EXPECT_EQ(quote.EncodeString(u"x", u'['), u"x");
  // The quote after a is not doubled, so it closes the string and the remaining b' is dropped.
  EXPECT_EQ(quote.DecodeString(u"'a'b'", u'\''), u"a");
  EXPECT_EQ(quote.DecodeString(u"[a]", u'['), u"[a]");
}

TEST(GenericSqlTokenizer, QuotedDatesAndTimesAreTyped) {
  // The program's locale: "/" between date parts, ":" between time parts.
  Ref<TZGenericSQLTokenizer> tokenizer = MakeRef<TZGenericSQLTokenizer>();
  // The text between the quotes decides the type, so even a double-quoted time is ttTime and not
  // ttWord. Hour 25 is out of range and stays ttQuoted, and '00:00:00' stays a plain string as
  // well.
  EXPECT_EQ(
      Tokens(*tokenizer, u"'10:20:30' '01/02/2020' '01/02/2020 10:20:30' '00:00:00' \"10:20:30\" '25:00:00'",
             {toSkipWhitespaces, toSkipEOF}),
      (std::vector<Tok>{{u"'10:20:30'", ttTime},
                        {u"'01/02/2020'", ttDate},
                        {u"'01/02/2020 10:20:30'", ttDateTime},
                        {u"'00:00:00'", ttQuoted},
                        {u"\"10:20:30\"", ttTime},
                        {u"'25:00:00'", ttQuoted}}));
  // Decoding strips the quotes of a typed literal like those of any string.
  EXPECT_EQ(Tokens(*tokenizer, u"\"01/02/2020\" '10:20:30'", {toSkipWhitespaces, toSkipEOF, toDecodeStrings}),
            (std::vector<Tok>{{u"01/02/2020", ttDate}, {u"10:20:30", ttTime}}));
}

// A dialect built from the generic states: hexadecimal and exponent numbers.
class HexTokenizer : public TZGenericSQLTokenizer {
 public:
  // A virtual call made while the base constructor runs would not reach this class, so Init is
  // called here, where the CreateTokenStates override takes effect.
  HexTokenizer() : TZGenericSQLTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override {
    // The base call comes first and the number state is replaced afterwards; in the other order
    // the base would put its own number state back.
    TZGenericSQLTokenizer::CreateTokenStates();
    FNumberState = std::make_unique<TZGenericSQLHexNumberState>();
  }
};

TEST(GenericSqlTokenizer, HexNumberStateOfADialect) {
  Ref<HexTokenizer> tokenizer = MakeRef<HexTokenizer>();
  // An exponent without digits is given back to the input: "12e" yields "12" and the word "e",
  // though the number is already typed ttFloat. Any run of digits may stand before the x, and "0x"
  // alone still counts as hexadecimal. A dot needs a digit beside it to be part of a number.
  struct {
    std::u16string text;
    std::vector<Tok> expected;
  } cases[] = {
      {u"12", {{u"12", ttInteger}}},
      {u"1.5", {{u"1.5", ttFloat}}},
      {u".5", {{u".5", ttFloat}}},
      {u"1.", {{u"1.", ttFloat}}},
      {u"1e10", {{u"1e10", ttFloat}}},
      {u"1.5E-3", {{u"1.5E-3", ttFloat}}},
      {u"12e+3", {{u"12e+3", ttFloat}}},
      {u"12e", {{u"12", ttFloat}, {u"e", ttWord}}},
      {u"12ex", {{u"12", ttFloat}, {u"ex", ttWord}}},
      {u"0xFF", {{u"0xFF", ttHexDecimal}}},
      {u"0x", {{u"0x", ttHexDecimal}}},
      {u"0123x1F", {{u"0123x1F", ttHexDecimal}}},
      {u".", {{u".", ttSymbol}}},
      {u"a.b", {{u"a", ttWord}, {u".", ttSymbol}, {u"b", ttWord}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Tokens(*tokenizer, c.text, kSkipEOF), c.expected) << test::Narrow(c.text);
}

TEST(GenericSqlTokenizer, NoHexNumberStateReadsDigitsBeforeX) {
  class NoHex : public TZGenericSQLTokenizer {
   public:
    NoHex() : TZGenericSQLTokenizer(NoStates{}) { Init(); }

   protected:
    void CreateTokenStates() override {
      TZGenericSQLTokenizer::CreateTokenStates();
      FNumberState = std::make_unique<TZGenericSQLNoHexNumberState>();
    }
  };
  Ref<NoHex> tokenizer = MakeRef<NoHex>();
  // The text comes back as a single word, not as the integer 0 followed by xFF.
  EXPECT_EQ(Tokens(*tokenizer, u"0xFF", kSkipEOF), (std::vector<Tok>{{u"0xFF", ttWord}}));
}

// Fragmenting rebuilds SQL from the token texts: no cut of any construct may
// lose or add a character, with the plain or the hex number state.
TEST(GenericSqlTokenizer, TokenTextsRebuildEveryCutOfTheInput) {
  // Packs in operators that resemble comment openers, doubled quotes, broken and complete
  // exponents, typed dates, a CR LF pair and non-ASCII letters, so that cuts fall in the middle of
  // each.
  const std::u16string sql =
      u"SELECT a/-1, b-/c, 'it''s', \"q\"\"x\", `b`, 1.5E-3, 12e+x, 0x1F, .5, $v -- note\r\n"
      u"/* block */ x<<=y '10:20:30' \"01/02/2020\" '01/02/2020 10:20:30' \u00e9t\u00e9 ?";
  Ref<TZGenericSQLTokenizer> plain = MakeRef<TZGenericSQLTokenizer>();
  Ref<HexTokenizer> hex = MakeRef<HexTokenizer>();
  for (std::size_t n = 0; n <= sql.size(); ++n) {
    const std::u16string cut = sql.substr(0, n);
    // The casts give both list elements the same pointer type, without which the initializer list
    // could not be deduced.
    for (TZTokenizer* tokenizer :
         {static_cast<TZTokenizer*>(plain.get()), static_cast<TZTokenizer*>(hex.get())}) {
      std::u16string rebuilt;
      // Neither toSkipWhitespaces nor toDecodeStrings may be set here, as both change the joined
      // text. Leaving out the end token costs nothing, because its value is empty.
      for (const TZToken& t : tokenizer->TokenizeBuffer(cut, kSkipEOF)) rebuilt += t.Value;
      EXPECT_EQ(rebuilt, cut) << test::Narrow(cut);
    }
  }
}

}  // namespace
}  // namespace tmx
