// Type mapping, the multibyte scanner, the client-side escapers and their
// decoder, version parsing and the PostgreSQL tokenizer (no server needed).
#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// Money text under each monetary locale the project supports: the format
// is learnt from the server's own texts of 1, -1 and 1000000 (as the server
// wrote them under C, pt_BR, ar_BH and ja_JP), and a text reads exactly when
// the server writes it so; signs, symbols, groups or digits the server does
// not write there are refused.
TEST(PostgreSqlMoney, TextReadsExactlyInTheFormsTheServerWrites) {
  const std::string Bd = "\xd8\xaf.\xd8\xa8. ", Yen = "\xef\xbf\xa5";
  const struct {
    std::string Samples;
    std::vector<std::pair<std::string, const char*>> Cases;  // text, plain (nullptr: refused)
  } Locales[] = {
      {"$1.00\n-$1.00\n$1,000,000.00",
       {{"$1,234.56", "1234.56"}, {"-$1,234.56", "-1234.56"}, {"$0.05", "0.05"}, {"$0.00", "0.00"},
        {"-$92,233,720,368,547,758.08", "-92233720368547758.08"}, {"-$0.00", nullptr}, {"66.70", nullptr},
        {"$1234.56", nullptr}, {"$1,23.45", nullptr}, {"$01.00", nullptr}, {"$1.0", nullptr},
        {"$-1.00", nullptr}, {"($1.00)", nullptr}, {"+$1.00", nullptr}, {"--$1.00", nullptr},
        {"-$1.00-", nullptr}, {"$1.00e", nullptr}, {" $1.00", nullptr}, {"$", nullptr}, {"", nullptr}}},
      {"R$ 1,00\n-R$ 1,00\nR$ 1.000.000,00",
       {{"R$ 1.234,56", "1234.56"}, {"-R$ 1.234,56", "-1234.56"}, {"R$ 0,34", "0.34"},
        {"R$ 58,09-", nullptr}, {"R$58,09", nullptr}, {"-R$  38,90", nullptr}, {"R$ 1,234.56", nullptr},
        {"R$ 1.23,45", nullptr}}},
      {Bd + "1.000\n" + Bd + "1.000-\n" + Bd + "1,000,000.000",
       {{Bd + "1,234.567", "1234.567"}, {Bd + "1,234.567-", "-1234.567"}, {Bd + "0.515", "0.515"},
        {"-" + Bd + "1.000", nullptr}, {Bd + "1.00", nullptr}, {Bd + "6,215..600", nullptr},
        {Bd + "1.000--", nullptr}}},
      {Yen + "1\n" + Yen + "-1\n" + Yen + "1,000,000",
       {{Yen + "1,234", "1234"}, {Yen + "-1,234", "-1234"}, {Yen + "0", "0"}, {Yen + "1234", nullptr},
        {Yen + "1234.567", nullptr}, {"-" + Yen + "1", nullptr}, {Yen + "1-", nullptr}, {Yen + "+1", nullptr},
        {Yen + "((1", nullptr}, {Yen + "1)", nullptr}, {Yen + "-0", nullptr}}},
  };
  for (const auto& Locale : Locales) {
    TZMoneyFormat Format;
    ASSERT_TRUE(MoneyFormatOf(Locale.Samples, Format)) << Locale.Samples;
    for (const auto& [Text, Want] : Locale.Cases) {
      RawByteString Plain;
      const bool Read = PlainMoneyText(Text.data(), Text.size(), Format, Plain);
      EXPECT_EQ(Read, Want != nullptr) << Text;
      if (Read && Want != nullptr) {
        EXPECT_EQ(Plain, Want) << Text;
      }
    }
  }
  // Samples that are no money text teach nothing.
  TZMoneyFormat Format;
  EXPECT_FALSE(MoneyFormatOf("$1.00", Format));
  EXPECT_FALSE(MoneyFormatOf("x\ny\nz", Format));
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
