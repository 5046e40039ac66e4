// Every literal the composer writes into a statement re-tokenizes in each
// dialect as itself, whatever text stands beside the parameter it replaces.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drivers/ado/ZAdoToken.h"
#include "drivers/dblib/ZSybaseToken.h"
#include "drivers/firebird/ZFirebirdToken.h"
#include "drivers/mysql/ZMySqlToken.h"
#include "drivers/oracle/ZOracleToken.h"
#include "drivers/postgresql/ZPostgreSqlToken.h"
#include "drivers/sqlite/ZSqLiteToken.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/dbc/ZDbcSQLLiterals.h"

namespace tmx {
namespace {

struct TDialect {
  const char* Name;
  std::function<Ref<IZTokenizer>()> Make;
};

template <class T>
TDialect Dialect(const char* Name) {
  return {Name, [] { return Ref<IZTokenizer>(MakeRef<T>().get()); }};
}

const std::vector<TDialect>& Dialects() {
  static const std::vector<TDialect> All = {
      Dialect<TZGenericSQLTokenizer>("generic"),
      Dialect<TZMySQLTokenizer>("MySQL"),
      Dialect<TZPostgreSQLTokenizer>("PostgreSQL"),
      Dialect<TZInterbaseTokenizer>("Firebird"),
      Dialect<TZSQLiteTokenizer>("SQLite"),
      Dialect<TZOracleTokenizer>("Oracle"),
      Dialect<TZAdoSQLTokenizer>("ADO"),
      Dialect<TZSybaseTokenizer>("Transact-SQL"),
  };
  return All;
}

UnicodeString U16(const std::string& S) {
  return ZRawToUnicode(S, zCP_UTF8);
}

std::vector<UnicodeString> Texts(IZTokenizer& Tokenizer, const UnicodeString& SQL) {
  std::vector<UnicodeString> Result;
  for (const TZToken& Token : Tokenizer.TokenizeBuffer(SQL, {toSkipEOF})) Result.push_back(Token.Value);
  return Result;
}

// The tokens of SQL from offset From up to offset To, or nothing when no
// token starts at From or ends at To (something ran across the edge).
bool TokensBetween(const std::vector<UnicodeString>& Tokens, std::size_t From, std::size_t To,
                   std::vector<UnicodeString>& Between) {
  std::size_t At = 0;
  bool Started = false;
  for (const UnicodeString& Token : Tokens) {
    if (At == From) Started = true;
    if (Started && At == To) return true;
    if (Started) Between.push_back(Token);
    if (!Started && At < From && At + Token.size() > From) return false;
    At += Token.size();
    if (Started && At > To) return false;
  }
  return Started && At == To;
}

// Whether "?" between Before and After is a token of its own, a parameter
// in this dialect (inside a comment or a name it is none).
bool IsParameter(IZTokenizer& Tokenizer, const std::string& Before, const std::string& After) {
  std::vector<UnicodeString> Between;
  return TokensBetween(Texts(Tokenizer, U16(Before + "?" + After)), Before.size(), Before.size() + 1,
                       Between) &&
         Between == std::vector<UnicodeString>{u"?"};
}

TEST(ComposedLiteralTokensTest, ALiteralReadsBackAsItselfBesideAnyNeighbour) {
  const std::vector<std::string> Literals = {"-5",   "5",   "-1e-05",  "1e+300", "12.5",
                                             "-0.5", "'a'", "'it''s'", "NULL",   "'-- x'"};
  const std::vector<std::string> Befores = {
      "",           "SELECT x",  "SELECT x-", "SELECT x--", "SELECT x+", "SELECT 0E",
      "SELECT 1.e", "SELECT @",  "SELECT #",  "SELECT x=",  "SELECT (",  "SELECT [",
      "SELECT :",   "SELECT $",  "SELECT t.", "SELECT 'b'", "SELECT x/", "SELECT x*",
      "SELECT x<",  "SELECT !",  "SELECT x|", "SELECT ~",   "SELECT x&", "SELECT x%",
      "SELECT x^",  "SELECT a#", "SELECT a@", "SELECT N",   "SELECT E",  "SELECT X",
      "SELECT 1.5E-", "SELECT 1.5e+", "SELECT 1.E-"};
  const std::vector<std::string> Afters = {"",        "x",    "e3",  "E5", "[c]", "@v", "#t",     ")",
                                           "-",       "--",   "'b'", ".5", "/",   "*",  "::text", ",",
                                           "/* c */", "-- c", "]",   "$1", "#",   "@"};
  int Checked = 0;
  for (const TDialect& Dialect : Dialects()) {
    Ref<IZTokenizer> Tokenizer = Dialect.Make();
    for (const std::string& Before : Befores)
      for (const std::string& After : Afters) {
        if (!IsParameter(*Tokenizer, Before, After)) continue;
        for (const std::string& Literal : Literals) {
          const RawByteString Composed = ComposeSQLWithLiterals({Before, "?", After}, {false, true, false},
                                                                [&](int) { return RawByteString(Literal); });
          // The literal's own place in the composed text: after Before and
          // the space or parenthesis the composer put in between.
          const std::size_t At = Composed.find(Literal, Before.size());
          ASSERT_NE(At, std::string::npos) << Composed;
          std::vector<UnicodeString> Between;
          const bool Apart =
              TokensBetween(Texts(*Tokenizer, U16(Composed)), At, At + Literal.size(), Between);
          ++Checked;
          EXPECT_TRUE(Apart && Between == Texts(*Tokenizer, U16(Literal)))
              << Dialect.Name << ": [" << Before << "] ? [" << After << "] with " << Literal << " composed ["
              << Composed << "]";
        }
      }
  }
  // Every dialect met most of the neighbours as a parameter's.
  EXPECT_GT(Checked, 3000);
}

// "?N?" in Transact-SQL: the prefix of the second parameter stays apart
// from the literal of the first ("NULLN'a'" was one name and a text).
TEST(ComposedLiteralTokensTest, ANationalPrefixAfterALiteralStaysApart) {
  Ref<IZTokenizer> Tokenizer = MakeRef<TZSybaseTokenizer>();
  // The fragments the statement's tokenizing gives for "SELECT ?N?".
  const TRawByteStringFragments Fragments = {"SELECT ", "?", "", "N", "?"};
  const RawByteString Composed = ComposeSQLWithLiterals(
      Fragments, {false, true, false, false, true}, [](int Index) { return RawByteString(Index ? "'a'" : "NULL"); },
      {false, false, false, false, true});
  EXPECT_EQ(Texts(*Tokenizer, U16(Composed)),
            (std::vector<UnicodeString>{u"SELECT", u" ", u"NULL", u" ", u"N", u"'a'"}));
}

// The national-character prefix of Transact-SQL's N? joins a quoted text
// and gives way to any other literal ("NNULL" and "N5" would be names).
TEST(ComposedLiteralTokensTest, TheNationalPrefixJoinsOnlyAQuotedText) {
  Ref<IZTokenizer> Tokenizer = MakeRef<TZSybaseTokenizer>();
  const struct {
    const char* Literal;
    const char* Composed;
    std::vector<UnicodeString> Tokens;
  } Cases[] = {
      {"'a'", "SELECT N'a'", {u"SELECT", u" ", u"N", u"'a'"}},
      {"NULL", "SELECT NULL", {u"SELECT", u" ", u"NULL"}},
      {"5", "SELECT 5", {u"SELECT", u" ", u"5"}},
  };
  for (const auto& Case : Cases) {
    const RawByteString Composed = ComposeSQLWithLiterals(
        {"SELECT N", "?"}, {false, true}, [&](int) { return RawByteString(Case.Literal); }, {false, true});
    EXPECT_EQ(Composed, Case.Composed);
    EXPECT_EQ(Texts(*Tokenizer, U16(Composed)), Case.Tokens);
  }
}

}  // namespace
}  // namespace tmx
