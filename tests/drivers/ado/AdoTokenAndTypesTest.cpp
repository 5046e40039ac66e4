// Pure tables of the ADO driver: its tokenizer and quote state, the type
// maps both ways, the values parameters are bound with, and the test of a
// query text.
#include <gtest/gtest.h>

#include "drivers/ado/ZAdoToken.h"
#include "drivers/ado/ZDbcAdoUtils.h"
#include "src/core/ZClientVariantManager.h"

namespace tmx::test {
namespace {

using namespace tmx::ado;

// First is the raw text expected of the first token, quotes and doubled quotes included, not the
// decoded value.
struct TokenRow {
  const char16_t* Text;
  const char16_t* First;
  TZTokenType Type;
};

TEST(AdoTokenizerTest, QuotedTextsAreReadWhole) {
  Ref<TZAdoSQLTokenizer> Tokenizer = MakeRef<TZAdoSQLTokenizer>();
  // A doubled closing quote belongs to the text and does not end it; in brackets only "]" is
  // doubled. A text without a closing quote runs to the end of the input and is still ttQuoted.
  const TokenRow Rows[] = {
      {u"'it''s' x", u"'it''s'", ttQuoted},
      {u"[a]]b] x", u"[a]]b]", ttQuotedIdentifier},
      {u"\"col\"\"x\" y", u"\"col\"\"x\"", ttQuotedIdentifier},
      {u"'open to the end", u"'open to the end", ttQuoted},
  };
  for (const TokenRow& Row : Rows) {
    SCOPED_TRACE(std::string(Row.Text, Row.Text + std::char_traits<char16_t>::length(Row.Text)).c_str());
    const TZTokenDynArray Tokens = Tokenizer->TokenizeBuffer(Row.Text, TZTokenOptions{toSkipEOF});
    // Must be fatal, since the lines below index the first token.
    ASSERT_FALSE(Tokens.empty());
    EXPECT_EQ(Tokens[0].Value, Row.First);
    EXPECT_EQ(Tokens[0].TokenType, Row.Type);
  }
  // A text longer than the state's buffer comes back whole.
  const UnicodeString Long = u"'" + UnicodeString(600, u'x') + u"'";
  EXPECT_EQ(Tokenizer->TokenizeBuffer(Long, TZTokenOptions{toSkipEOF})[0].Value, Long);
  // "-" is a symbol: no "--" comments in this dialect; "//" is one.
  const TZTokenDynArray Minus =
      Tokenizer->TokenizeBuffer(u"a--b", TZTokenOptions{toSkipEOF, toSkipWhitespaces});
  // Were "--" a comment, it would swallow the "b" and the last token would be another.
  EXPECT_EQ(Minus.back().Value, u"b");
  EXPECT_EQ(Tokenizer->TokenizeBuffer(u"a // note", TZTokenOptions{toSkipEOF}).back().TokenType, ttComment);
}

TEST(AdoTokenizerTest, EncodedTextsReadBackAsTheValue) {
  Ref<TZAdoSQLTokenizer> Tokenizer = MakeRef<TZAdoSQLTokenizer>();
  TZQuoteState* Quote = Tokenizer->GetQuoteState();
  EXPECT_EQ(Quote->EncodeString(u"O'Brien", u'\''), u"'O''Brien'");
  // The quote is named by its opening bracket, yet the character doubled inside is the closing
  // one.
  EXPECT_EQ(Quote->EncodeString(u"a]b", u'['), u"[a]]b]");
  EXPECT_EQ(Quote->EncodeString(u"say \"hi\"", u'"'), u"\"say \"\"hi\"\"\"");
  // A character that is no quote leaves the text as it is.
  EXPECT_EQ(Quote->EncodeString(u"plain", u'x'), u"plain");
  // Every value is tried with every quote, so a quote character of another kind inside the value
  // must stay single. The empty value gives just the two quotes.
  for (const UnicodeString& Value : {UnicodeString(u"O'Brien"), UnicodeString(u"a]b"), UnicodeString(u"")}) {
    for (char16_t Q : {u'\'', u'[', u'"'}) {
      const UnicodeString Encoded = Quote->EncodeString(Value, Q);
      // The text after the encoded value shows that the token ends at the closing quote and not at
      // the end of the input.
      const TZTokenDynArray Tokens = Tokenizer->TokenizeBuffer(Encoded + u" next", TZTokenOptions{toSkipEOF});
      EXPECT_EQ(Tokens[0].Value, Encoded);
      EXPECT_EQ(Quote->DecodeString(Tokens[0].Value, Q), Value);
    }
  }
  EXPECT_EQ(Quote->DecodeString(u"''", u'\''), u"");
  // Without its closing quote the text is not a quoted one and comes back unchanged, opening quote
  // included.
  EXPECT_EQ(Quote->DecodeString(u"'abc", u'\''), u"'abc");
  EXPECT_EQ(Quote->DecodeString(u"[x]", u'['), u"x");
}

TEST(AdoTypesTest, TypeMapsBothWays) {
  // Only pairs that map onto each other belong here, as each row is checked in both directions.
  // Note that stShort pairs with adTinyInt, while stSmall pairs with adSmallInt.
  const struct {
    TZSQLType Sql;
    DataTypeEnum Ado;
  } Rows[] = {
      {stBoolean, adBoolean},
      {stByte, adUnsignedTinyInt},
      {stShort, adTinyInt},
      {stWord, adUnsignedSmallInt},
      {stSmall, adSmallInt},
      {stLongWord, adUnsignedInt},
      {stInteger, adInteger},
      {stULong, adUnsignedBigInt},
      {stLong, adBigInt},
      {stFloat, adSingle},
      {stDouble, adDouble},
      {stCurrency, adCurrency},
      {stBigDecimal, adDecimal},
      {stBytes, adVarBinary},
      {stGUID, adGUID},
      {stDate, adDBDate},
      {stTime, adDBTime},
      {stTimestamp, adDBTimeStamp},
      {stBinaryStream, adLongVarBinary},
  };
  for (const auto& Row : Rows) {
    EXPECT_EQ(ConvertSqlTypeToAdo(Row.Sql), Row.Ado) << Row.Sql;
    EXPECT_EQ(ConvertAdoToSqlType(Row.Ado, cCP_UTF16), Row.Sql) << Row.Ado;
  }
  EXPECT_EQ(ConvertSqlTypeToAdo(stUnicodeString), adVarWChar);
  EXPECT_EQ(ConvertAdoToSqlType(adVarWChar, cCP_UTF16), stUnicodeString);
  // The wide and the narrow text types read back as different SQL types.
  EXPECT_EQ(ConvertAdoToSqlType(adVarChar, cCP_UTF8), stString);
  EXPECT_EQ(ConvertAdoToSqlType(adLongVarWChar, cCP_UTF16), stUnicodeStream);
  // No round trip: adNumeric reads as stBigDecimal, but stBigDecimal is written as adDecimal, so
  // this cannot be a row of the table.
  EXPECT_EQ(ConvertAdoToSqlType(adNumeric, cCP_UTF16), stBigDecimal);
  EXPECT_EQ(ConvertSqlTypeToAdo(stUnknown), adEmpty);
  EXPECT_EQ(ZProcedureColumnType2AdoType(pctInOut), adParamInputOutput);
  EXPECT_EQ(ZProcedureColumnType2AdoType(pctReturn), adParamReturnValue);
}

TEST(AdoTypesTest, ParameterValuesKeepTheirValue) {
  const Ref<TZClientVariantManager> Manager = MakeRef<TZClientVariantManager>(nullptr);
  TZVariant V;
  Manager->SetAsUInteger(V, UINT64_MAX);
  const OleVariant U = ValueToOleVariant(*Manager, V, stULong);
  // The variant must be the unsigned kind; the same bits in a signed one would read as -1.
  EXPECT_EQ(U.vt(), VT_UI8);
  EXPECT_EQ(U.AsUInt64(), UINT64_MAX);
  Manager->SetAsFloat(V, 12345678.91L);
  EXPECT_EQ(ValueToOleVariant(*Manager, V, stBigDecimal).AsDecimal().ToText(), "12345678.91");
  Manager->SetAsFloat(V, 1.23456);
  // AsCurrency answers in ten-thousandths: 1.23456 is 12345.6 of them, rounded to 12346.
  EXPECT_EQ(ValueToOleVariant(*Manager, V, stCurrency).AsCurrency(), 12346);
  EXPECT_TRUE(ValueToOleVariant(*Manager, NullVariant, stUnknown).IsNullOrEmpty());
  Manager->SetAsInteger(V, 1);
  // An array has no mapping to a single value. This raises EZSQLException, unlike a decimal out of
  // range, which raises EOleException.
  EXPECT_THROW(ValueToOleVariant(*Manager, V, stArray), EZSQLException);
}

// A decimal parameter beyond the provider's decimal raises at once; its
// digits are never written out first (1e100000000 made a text of 100 MB).
TEST(AdoTypesTest, ADecimalParameterBeyondTheDecimalRaises) {
  const Ref<TZClientVariantManager> Manager = MakeRef<TZClientVariantManager>(nullptr);
  TZVariant V;
  // The limit is about 7.92e28, so -8e28 lies just beyond it and 1e300 far beyond; the sign makes
  // no difference.
  for (const Extended Value : {1e300L, 1e29L, -8e28L}) {
    Manager->SetAsFloat(V, Value);
    EXPECT_THROW(ValueToOleVariant(*Manager, V, stBigDecimal), EOleException) << static_cast<double>(Value);
  }
  // A small value in range still converts, with its exponent written out as places.
  Manager->SetAsFloat(V, 1.5e-3L);
  EXPECT_EQ(ValueToOleVariant(*Manager, V, stBigDecimal).AsDecimal().ToText(), "0.0015");
}

// Blanks, comments and an opening parenthesis before the first word are passed over, and case does
// not matter. The word must match whole, so "selection" is no query, and WITH counts as one. An
// empty text answers false.
TEST(AdoTypesTest, QueriesAreToldFromOtherStatements) {
  EXPECT_TRUE(IsSelect(u"  select 1"));
  EXPECT_TRUE(IsSelect(u"/* c */ (SELECT 1)"));
  EXPECT_TRUE(IsSelect(u"WITH a AS (SELECT 1) SELECT * FROM a"));
  EXPECT_FALSE(IsSelect(u"UPDATE t SET a = 1"));
  EXPECT_FALSE(IsSelect(u"selection"));
  EXPECT_FALSE(IsSelect(u""));
}

}  // namespace
}  // namespace tmx::test
