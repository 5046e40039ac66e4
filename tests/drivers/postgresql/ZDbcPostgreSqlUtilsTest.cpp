// Type mapping, the multibyte scanner, the client-side escapers and their
// decoder, version parsing and the PostgreSQL tokenizer (no server needed).
#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"

#include <gtest/gtest.h>

#include <cstring>

#include "drivers/postgresql/ZPostgreSqlToken.h"

namespace tmx::test {
namespace {

TEST(PostgreSqlTypes, ByNameAndByOid) {
  TZConSettings Utf16;
  Utf16.CPType = cCP_UTF16;
  TZConSettings Utf8;
  Utf8.CPType = cCP_UTF8;
  EXPECT_EQ(PostgreSQLToSQLType(&Utf8, false, u"INT4"), stInteger);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf8, false, u"_int4"), stAsciiStream);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf16, false, u"jsonb"), stUnicodeStream);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf8, true, u"oid"), stBinaryStream);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf8, false, u"oid"), stLongWord);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf16, false, u"varbit"), stUnicodeString);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf16, false, std::uint32_t(1043)), stUnicodeString);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf16, false, std::uint32_t(1560)), stString);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf16, false, std::uint32_t(25)), stUnicodeStream);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf8, false, std::uint32_t(1009)), stAsciiStream);  // text[]
  EXPECT_EQ(PostgreSQLToSQLType(&Utf8, false, std::uint32_t(2950)), stGUID);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf8, false, std::uint32_t(17)), stBinaryStream);
  EXPECT_EQ(PostgreSQLToSQLType(&Utf8, false, std::uint32_t(9999)), stUnknown);
}

TEST(PostgreSqlEscaping, StringFormFollowsStandardConformingStrings) {
  const char Source[] = "a'b\\c";
  // Off: backslash escapes in a plain literal.
  EXPECT_EQ(PGEscapeString(Source, 5, nullptr, true, false), "'a\\047b\\134c'");
  // On: the escape form needs its E prefix; unquoted, the standard form.
  EXPECT_EQ(PGEscapeString(Source, 5, nullptr, true, true), "E'a\\047b\\134c'");
  EXPECT_EQ(PGEscapeString(Source, 5, nullptr, false, true), "a''b\\c");
}

TEST(PostgreSqlEscaping, BackslashInsideAShiftJisCharacterStaysAsItIs) {
  TZCodePage Sjis{u"SJIS", 36, 2, ceAnsi, 932, u"", true};
  TZConSettings Settings;
  Settings.ClientCodePage = &Sjis;
  const char Source[] = "\x81\x5c\\";  // a double-byte character ending in 0x5C, then a backslash
  EXPECT_EQ(PGEscapeString(Source, 3, &Settings, true, false), "'\x81\x5c\\134'");
}

TEST(PostgreSqlEscaping, ByteaFormFollowsStandardConformingStrings) {
  const char Bytes[] = {'\0', 'A', '\xFF'};
  EXPECT_EQ(EncodeBinaryString(Bytes, 3, true, false), "'\\\\000A\\\\377'");
  EXPECT_EQ(EncodeBinaryString(Bytes, 3, true, true), "E'\\\\000A\\\\377'");
  EXPECT_EQ(EncodeBinaryString(Bytes, 3, false, true), "\\000A\\377");
}

TEST(PostgreSqlEscaping, DecodeStringIsBoundedAndTakesNonOctalLiterally) {
  struct Case {
    RawByteString In, Out;
  } Cases[] = {
      {"\\000A\\377", RawByteString("\0A\xFF", 3)},
      {"\\\\", "\\"},
      {"\\'", "'"},
      {"ab\\", "ab\\"},    // ends in a backslash: nothing read past the end
      {"\\12", "\\12"},    // too short for an octal escape
      {"\\x41", "\\x41"},  // not octal
      {"\\8aa", "\\8aa"},  // not octal
  };
  for (const Case& C : Cases) EXPECT_EQ(DecodeString(C.In), C.Out) << C.In;
}

// Money text as the server writes it under a monetary locale, read with
// the session's fraction digits; a text of another format is refused.
TEST(PostgreSqlMoney, TextIsReadWithTheSessionsFractionDigits) {
  const struct {
    const char* Text;
    int FractionDigits;
    const char* Plain;  // nullptr: refused
  } Cases[] = {{"$1,234.56", 2, "1234.56"},
               {"-$1,234.56", 2, "-1234.56"},
               {"R$ 1.234,56", 2, "1234.56"},
               {"-R$ 1.234,56", 2, "-1234.56"},
               {"1,234.567 \xd8\xaf.\xd8\xa8.", 3, "1234.567"},
               {"\xd8\xaf.\xd8\xa8. 1,234.567-", 3, "-1234.567"},
               {"(1.234 BD)", 3, "-1.234"},
               {"BD 1.234", 3, "1.234"},
               {"\xc2\xa5" "1,234", 0, "1234"},
               {"1 234 567", 0, "1234567"},
               {"$0.05", 2, "0.05"},
               {"12,3 X", 1, "12.3"},
               // Written under another number of fraction digits.
               {"1.234", 2, nullptr},
               {"$1,234.56", 3, nullptr},
               {"1234", 2, nullptr},
               {"$", 2, nullptr},
               {"$12", 2, nullptr},
               // A sign, a letter or an exponent among the digits is no money.
               {"1-2", 0, nullptr},
               {"1e5", 0, nullptr},
               {"$1+000", 0, nullptr},
               {"1 x 234", 0, nullptr},
               // Thousands groups are groups of three under one separator
               // (two before them where a locale groups so).
               {"\xe2\x82\xb9" "1,23,456.78", 2, "123456.78"},
               {"$1,234.56", 0, nullptr},
               {"$12.34", 0, nullptr},
               {"1,2345.67", 2, nullptr},
               {"1.234.56", 2, nullptr},
               // The first group before a thousands separator has one to
               // three digits.
               {"1234.567", 0, nullptr},
               {"1234,567", 0, nullptr},
               {"1234.567", 3, "1234.567"},
               {"1234", 0, "1234"},
               // One sign outside the number: a minus or a plus on either
               // side, or parentheses around it.
               {"((1", 0, nullptr},
               {"--1", 0, nullptr},
               {"-1-", 0, nullptr},
               {"1)", 0, nullptr},
               {"(1", 0, nullptr},
               {")1(", 0, nullptr},
               {"(-1)", 0, nullptr},
               {"-(1)", 0, nullptr},
               {"+-1", 0, nullptr},
               {"(($1.00))", 2, nullptr},
               {"($1.00)", 2, "-1.00"},
               {"$-1.00", 2, "-1.00"},
               {"1.00 $-", 2, "-1.00"},
               {"+$1.00", 2, "1.00"},
               {"", 0, nullptr}};
  for (const auto& Case : Cases) {
    RawByteString Plain;
    const bool Read = PlainMoneyText(Case.Text, std::strlen(Case.Text), Case.FractionDigits, Plain);
    EXPECT_EQ(Read, Case.Plain != nullptr) << Case.Text;
    if (Read && Case.Plain != nullptr) {
      EXPECT_EQ(Plain, Case.Plain) << Case.Text;
    }
  }
  // The session's digits come from its text of the money value 1.
  EXPECT_EQ(MoneyFractionDigitsOf("$1.00"), 2);
  EXPECT_EQ(MoneyFractionDigitsOf("R$ 1,00"), 2);
  EXPECT_EQ(MoneyFractionDigitsOf("1.000 \xd8\xaf.\xd8\xa8."), 3);
  EXPECT_EQ(MoneyFractionDigitsOf("\xc2\xa5" "1"), 0);
}

TEST(PostgreSqlVersions, MinorVersionIsTheLeadingDigits) {
  EXPECT_EQ(GetMinorVersion(u"10"), 10);
  EXPECT_EQ(GetMinorVersion(u"4beta2"), 4);
  EXPECT_EQ(GetMinorVersion(u"devel"), 0);
  EXPECT_EQ(GetMinorVersion(u""), 0);
}

// Token texts of SQL, whitespace skipped.
std::vector<std::string> Tokens(const UnicodeString& SQL, bool StandardConformingStrings) {
  Ref<TZPostgreSQLTokenizer> Tokenizer = MakeRef<TZPostgreSQLTokenizer>();
  Tokenizer->SetStandardConformingStrings(StandardConformingStrings);
  std::vector<std::string> Result;
  for (const TZToken& T : Tokenizer->TokenizeBuffer(SQL, TZTokenOptions{toSkipEOF, toSkipWhitespaces}))
    Result.push_back(ZConvertStringToUTF8(T.Value, zCP_UTF8));
  return Result;
}

using Texts = std::vector<std::string>;

TEST(PostgreSqlTokenizer, StringLiteralsFollowTheFlag) {
  EXPECT_EQ(Tokens(u"select 'C:\\', ?", true), (Texts{"select", "'C:\\'", ",", "?"}));
  EXPECT_EQ(Tokens(u"'a\\'b'", false), (Texts{"'a\\'b'"}));
  EXPECT_EQ(Tokens(u"'a\\'b' x", true), (Texts{"'a\\'", "b", "' x"}));
  EXPECT_EQ(Tokens(u"'It''s' ?", true), (Texts{"'It''s'", "?"}));
  EXPECT_EQ(Tokens(u"'It''s' ?", false), (Texts{"'It''s'", "?"}));
  EXPECT_EQ(Tokens(u"\"a\"\"b\\\" ?", false), (Texts{"\"a\"\"b\\\"", "?"}));
  // An escape-string constant takes backslash escapes under either setting.
  EXPECT_EQ(Tokens(u"E'it\\'s ?', ?", true), (Texts{"E'it\\'s ?'", ",", "?"}));
  EXPECT_EQ(Tokens(u"e'x' else", true), (Texts{"e'x'", "else"}));
}

TEST(PostgreSqlTokenizer, DollarQuotesCommentsAndSymbols) {
  EXPECT_EQ(Tokens(u"$$it's ?$$ ?", true), (Texts{"$$it's ?$$", "?"}));
  EXPECT_EQ(Tokens(u"$fn$ a $ b $fn$", true), (Texts{"$fn$ a $ b $fn$"}));
  EXPECT_EQ(Tokens(u"$1,2", true), (Texts{"$", "1", ",", "2"}));
  EXPECT_EQ(Tokens(u"/* a /* b */ c */ ?", true), (Texts{"/* a /* b */ c */", "?"}));
  EXPECT_EQ(Tokens(u"a !~* b::int", true), (Texts{"a", "!~*", "b", ":", ":", "int"}));
  EXPECT_EQ(Tokens(u"total$1 0x1F", true), (Texts{"total$1", "0x1F"}));
}

}  // namespace
}  // namespace tmx::test
