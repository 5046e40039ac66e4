/*
 * Checks how SQL text is cut into fragments and how a prepared statement puts them together again
 * with literal values. The first fixture calls the two tokenizing functions directly, one giving
 * bytes in the client character set and one giving UTF-16, and demands the same split from both.
 * The second goes through a fake connection and looks at the fragments cached in the statement.
 * Flags run parallel to the fragments: a true IsParam marks a placeholder, which composition
 * replaces with the bound value, while other fragments are copied as they are.
 */
#include <gtest/gtest.h>

#include "src/core/ZGenericSqlToken.h"
#include "src/dbc/ZDbcUtils.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::DbcTest;
using test::TFakeConnection;
using test::TFakePreparedStatement;

// Settings of a connection whose client character set is latin1 (1252).
class FragmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.CTRL_CP = zCP_UTF8;
    Settings.ClientCodePage = &Latin1;
    // Comes last, when the control code page and the client code page are both in place.
    SetConvertFunctions(&Settings);
  }

  struct Split {
    std::vector<RawByteString> Raw;
    std::vector<UnicodeString> Uni;
    TBooleanFlags IsParam;
    TBooleanFlags IsNChar;
    bool Preparable = false;
    UnicodeString SQL;
  };

  // Splits the text in both forms and compares their flags, so each test that calls it also checks
  // that the two agree. The second call works on a fresh copy, because the functions receive the
  // text as a variable and Result.SQL must show what the first one left in it.
  Split Run(const UnicodeString& SQL, bool NChar = false, TPreparablePrefixTokens Prefixes = {}) {
    Split Result;
    Result.SQL = SQL;
    Result.Raw = TokenizeSQLQueryRaw(Result.SQL, &Settings, Tokenizer.get(), Result.IsParam, Result.IsNChar,
                                     Prefixes, Result.Preparable, NChar);
    UnicodeString Again = SQL;
    TBooleanFlags IsParam, IsNChar;
    bool Preparable = false;
    Result.Uni =
        TokenizeSQLQueryUni(Again, &Settings, Tokenizer.get(), IsParam, IsNChar, Prefixes, Preparable, NChar);
    EXPECT_EQ(IsParam, Result.IsParam) << "both forms split alike";
    EXPECT_EQ(Preparable, Result.Preparable);
    return Result;
  }

  // Settings keeps a pointer to this entry. It is declared first and so is destroyed after
  // Settings.
  TZCodePage Latin1{u"latin1", 1, 1, ceAnsi, 1252, u"", true};
  TZConSettings Settings;
  Ref<IZTokenizer> Tokenizer = MakeRef<TZGenericSQLTokenizer>();
};

TEST_F(FragmentTest, SplitsAtPlaceholdersOutsideQuotesAndComments) {
  const Split S = Run(u"SELECT * FROM t WHERE a = ? AND b = '?' /* ? */");
  EXPECT_EQ(S.Raw, (std::vector<RawByteString>{"SELECT * FROM t WHERE a = ", "?", " AND b = '?' /* ? */"}));
  EXPECT_EQ(S.IsParam, (TBooleanFlags{false, true, false}));
  EXPECT_EQ(S.SQL, u"SELECT * FROM t WHERE a = ? AND b = '?' /* ? */");
}

TEST_F(FragmentTest, QuotedDatesAndTimesKeepTheirQuotes) {
  // The program's locale reads these as a date and a time literal.
  const Split S = Run(u"INSERT INTO t VALUES (\"01/02/2020\", \"10:20:30\", ?)");
  EXPECT_EQ(S.Raw,
            (std::vector<RawByteString>{"INSERT INTO t VALUES (\"01/02/2020\", \"10:20:30\", ", "?", ")"}));
  EXPECT_EQ(S.SQL, u"INSERT INTO t VALUES (\"01/02/2020\", \"10:20:30\", ?)");
}

// A list with a placeholder starts with a text fragment even if that text is empty; the
// placeholder here is therefore at index 1, not 0.
TEST_F(FragmentTest, APlaceholderAloneGivesAnEmptyTextFirst) {
  const Split S = Run(u"?");
  EXPECT_EQ(S.Raw, (std::vector<RawByteString>{"", "?"}));
  EXPECT_EQ(S.IsParam, (TBooleanFlags{false, true}));
}

TEST_F(FragmentTest, TextWithoutPlaceholderIsOneConvertedFragment) {
  const Split S = Run(u"select 'é'");
  // The raw form holds é as the single latin1 byte E9, while the UTF-16 form keeps the character.
  EXPECT_EQ(S.Raw, (std::vector<RawByteString>{"select '\xE9'"}));
  EXPECT_EQ(S.Uni, (std::vector<UnicodeString>{u"select 'é'"}));
  EXPECT_EQ(S.IsParam, (TBooleanFlags{false}));
}

TEST_F(FragmentTest, OnlyWordsStringsAndCommentsAreConvertedToTheClientSet) {
  const Split S = Run(u"select 'é', ? -- ü");
  EXPECT_EQ(S.Raw, (std::vector<RawByteString>{"select '\xE9', ", "?", " -- \xFC"}));
  EXPECT_EQ(S.Uni, (std::vector<UnicodeString>{u"select 'é', ", u"?", u" -- ü"}));
}

TEST_F(FragmentTest, NPrefixDetection) {
  const Split With = Run(u"SELECT N?", true);
  // With detection on, the N before a placeholder becomes a fragment of its own and an empty text
  // follows it. The placeholder moves to index 3, and only there is IsNChar true.
  EXPECT_EQ(With.Raw, (std::vector<RawByteString>{"SELECT ", "N", "", "?"}));
  EXPECT_EQ(With.IsParam, (TBooleanFlags{false, false, false, true}));
  EXPECT_EQ(With.IsNChar, (TBooleanFlags{false, false, false, true}));
  const Split Without = Run(u"SELECT N?", false);
  EXPECT_EQ(Without.Raw, (std::vector<RawByteString>{"SELECT N", "?"}));
  EXPECT_EQ(Without.IsNChar, (TBooleanFlags{false, false}));
  // An N with no placeholder after it is ordinary text and stays in its fragment.
  const Split Trailing = Run(u"SELECT ? FROM N", true);
  EXPECT_EQ(Trailing.Raw, (std::vector<RawByteString>{"SELECT ", "?", " FROM N"}));
}

TEST_F(FragmentTest, PreparablePrefixesDecideByTheFirstWords) {
  // SELECT is enough alone, but INSERT counts only when INTO follows, so "insert t values (1)" is
  // refused. Case and leading spaces do not matter.
  const TPreparablePrefixTokens Prefixes{{u"SELECT", {}}, {u"INSERT", {u"INTO"}}};
  const struct {
    const char16_t* SQL;
    bool Preparable;
  } Cases[] = {{u"select 1", true},
               {u"SHOW TABLES", false},
               {u"INSERT INTO t VALUES (1)", true},
               {u"insert t values (1)", false},
               {u"  Select ?", true},
               {u"update t set a = 1", false}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Run(Case.SQL, false, Prefixes).Preparable, Case.Preparable) << test::Utf8(Case.SQL);
}

// ---------------------------------------------------------------------------
// The fragment cache of prepared statements and the emulated composition
// ---------------------------------------------------------------------------

class EmulatedTest : public DbcTest {
 protected:
  void SetUp() override {
    DbcTest::SetUp();
    Connection = Connect("codepage=latin1");
  }
  // The connection is closed and released before the base fixture takes down its own part.
  void TearDown() override {
    Connection->Close();
    Connection.reset();
    DbcTest::TearDown();
  }
  Ref<TFakePreparedStatement> Prepare(const UnicodeString& SQL) {
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(SQL);
    return Ref<TFakePreparedStatement>(dynamic_cast<TFakePreparedStatement*>(Statement.get()));
  }
  Ref<TFakeConnection> Connection;
};

TEST_F(EmulatedTest, ComposesLiteralsIntoTheCachedFragments) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"INSERT INTO t VALUES (?, ?)");
  EXPECT_EQ(Statement->CachedQueryRaw(),
            (TRawByteStringFragments{"INSERT INTO t VALUES (", "?", ", ", "?", ")"}));
  Statement->SetInt(1, 5);
  Statement->SetString(2, u"x");
  EXPECT_EQ(Statement->ComposeRawSQLQuery(), "INSERT INTO t VALUES (5, 'x')");
  // Only the first value changes; the string bound to the second parameter stays for the next
  // composition.
  Statement->SetNull(1, stInteger);
  EXPECT_EQ(Statement->ComposeRawSQLQuery(), "INSERT INTO t VALUES (NULL, 'x')");
  // The fragments are "" and "?", so the result is just the literal 5.
  Ref<TFakePreparedStatement> Single = Prepare(u"?");
  Single->SetInt(1, 5);
  EXPECT_EQ(Single->ComposeRawSQLQuery(), "5");
  Ref<TFakePreparedStatement> Plain = Prepare(u"select 'é'");
  EXPECT_EQ(Plain->ComposeRawSQLQuery(), "select '\xE9'");
}

TEST_F(EmulatedTest, NewTextDropsTheFragments) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"select ?");
  Statement->SetInt(1, 1);
  EXPECT_EQ(Statement->ComposeRawSQLQuery(), "select 1");
  // The new text brings its own fragments, but the value bound earlier is kept and ends up in the
  // new statement. Two fragments remain: the text up to the placeholder and the placeholder.
  Statement->ExecuteUpdate(u"delete from t where a = ?");
  EXPECT_EQ(Statement->Composed.back(), "delete from t where a = 1");
  EXPECT_EQ(Statement->CachedQueryRaw().size(), 2u);
}

TEST_F(EmulatedTest, NPrefixDetectionOfTheDriverAppliesAfterARefresh) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"SELECT N?");
  Statement->SetNeedNCharDetection(true);
  // Fragments made under the old setting must be dropped first, or the next call could go on using
  // them.
  Statement->DropCachedQuery();
  Statement->TokenizeSQLQueryRaw();
  EXPECT_EQ(Statement->NCharDetected(), (TBooleanFlags{false, false, false, true}));
  Statement->SetString(1, u"a");
  // The fragments "SELECT ", "N" and "" are joined with the literal 'a', so the prefix stands
  // directly before the quote.
  EXPECT_EQ(Statement->ComposeRawSQLQuery(), "SELECT N'a'");
}

TEST_F(EmulatedTest, PrefixListOfTheDriverMarksPreparableStatements) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"select 1");
  EXPECT_FALSE(Statement->IsPraparable()) << "the base has no list";
  // Setting the list does not by itself judge the text again; the fragments are dropped and
  // rebuilt so that the first word is compared with it.
  Statement->SetPrefixes({{u"SELECT", {}}});
  Statement->DropCachedQuery();
  Statement->TokenizeSQLQueryRaw();
  EXPECT_TRUE(Statement->IsPraparable());
}

}  // namespace
}  // namespace tmx
