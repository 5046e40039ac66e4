// SQL text with named parameters, over the generic tokenizer (no dataset).
#include "datasets/ZSqlStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasets/ZDatasetUtils.h"

namespace tmx {
namespace {

// Checks how TZSQLStrings turns text with named parameters into statements with "?" and one shared
// list of names. Setting the text parses it at once, so results and errors are there when SetText
// returns. A statement keeps, for each placeholder, an index into the shared list, which this
// helper reads in index order. Later tests cover what triggers a new parse and how line ends
// survive.
std::vector<std::string> Names(const TZSQLStrings& SQL) {
  std::vector<std::string> Result;
  for (int i = 0; i < SQL.ParamCount(); ++i) Result.push_back(SQL.ParamNames(i));
  return Result;
}

// The inner list indices[i] belongs to sql[i] and points into names. For ":a", ":B", ":A" it is
// {0, 1, 0}, and names keeps the first spelling, {"a", "B"}.
struct StatementCase {
  const char* name;
  bool multi;
  std::string text;
  std::vector<std::string> sql;
  std::vector<std::vector<int>> indices;
  std::vector<std::string> names;
};

// Whether the text contains the parameter character decides how it is treated. With ":" in it,
// even inside quotes, the statement is rebuilt and the trailing comment "-- :y" is lost; "select 1
// -- one" has none and keeps its comment and its line feed.
const StatementCase kCases[] = {
    {"a name used twice, in any case, is one parameter",
     false,
     "select * from t where a = :a and b = :B or a = :A",
     {"select * from t where a = ? and b = ? or a = ?"},
     {{0, 1, 0}},
     {"a", "B"}},
    {"splitting at semicolons leaves no empty statement",
     true,
     "insert into t values (:x);\ninsert into t values (2);",
     {"insert into t values (?)", "insert into t values (2)"},
     {{0}, {}},
     {"x"}},
    {"without splitting the semicolon stays",
     false,
     "update t set a = :a;",
     {"update t set a = ?;"},
     {{0}},
     {"a"}},
    {"a double-quoted name loses its quotes", false, "select :\"my name\"", {"select ?"}, {{0}}, {"my name"}},
    {"a doubled parameter character is one literal character",
     false,
     "select a::b from t",
     {"select a:b from t"},
     {{}},
     {}},
    {"a parameter character inside a string is text",
     false,
     "select ':x' from t -- :y\n",
     {"select ':x' from t"},
     {{}},
     {}},
    {"text without markers is kept verbatim, comments included",
     false,
     "select 1 -- one\n",
     {"select 1 -- one\n"},
     {{}},
     {}},
    {"whitespace only gives no statement", true, "  \n\t", {}, {}, {}},
};

TEST(ZSqlStringsTest, StatementsAndParameters) {
  for (const StatementCase& C : kCases) {
    SCOPED_TRACE(C.name);
    TZSQLStrings SQL;
    SQL.SetMultiStatements(C.multi);
    SQL.SetText(C.text);
    // Has to be fatal: the loop below uses the same index for C.sql and C.indices.
    ASSERT_EQ(SQL.StatementCount(), static_cast<int>(C.sql.size()));
    for (int i = 0; i < SQL.StatementCount(); ++i) {
      EXPECT_EQ(U8(SQL.Statements(i)->SQL()), C.sql[i]);
      EXPECT_EQ(SQL.Statements(i)->ParamIndices(), C.indices[i]);
    }
    EXPECT_EQ(Names(SQL), C.names);
  }
}

// The names are listed by first appearance, b as 0 and a as 1, so the third placeholder leads back
// to index 0 and "b". FindParam ignores case and returns -1 for an unknown name.
TEST(ZSqlStringsTest, PlaceholderNamesFollowTheirIndices) {
  TZSQLStrings SQL;
  SQL.SetText("insert into t values (:b, :a, :b)");
  const TZSQLStatement* S = SQL.Statements(0);
  EXPECT_EQ(S->ParamNamesArray(), (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(S->ParamNames(2), "b");
  EXPECT_EQ(SQL.FindParam("A"), 1);
  EXPECT_EQ(SQL.FindParam("c"), -1);
}

TEST(ZSqlStringsTest, ParameterCharacterFollowedByANumberRaises) {
  TZSQLStrings SQL;
  try {
    // The setter itself raises, because it parses the text before it returns.
    SQL.SetText("select :1");
    FAIL() << "no exception";
  } catch (const EZDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Incorrect token followed by \":\"");
  }
}

TEST(ZSqlStringsTest, SameTextDoesNotReparse) {
  TZSQLStrings SQL;
  int Changes = 0;
  SQL.OnChange = [&](TObject*) { ++Changes; };
  SQL.SetText("select :a");
  // One SetText may fire OnChange more than once, so the test compares counts instead of expecting
  // 1.
  const int AfterFirst = Changes;
  SQL.SetText(SQL.Text());
  EXPECT_EQ(Changes, AfterFirst);
  EXPECT_GT(AfterFirst, 0);
}

// A text mixing line ends keeps each where it stands (a quoted text over
// two lines keeps its own); a changed line joins the lines anew.
TEST(ZSqlStringsTest, MixedLineEndsAreKeptUntilALineChanges) {
  TZSQLStrings SQL;
  SQL.SetText("insert into t values ('a\r\nb', :p);\ninsert into t values ('c\nd');\r\n");
  EXPECT_EQ(SQL.Text(), "insert into t values ('a\r\nb', :p);\ninsert into t values ('c\nd');\r\n");
  // Splitting is on by default, since SetMultiStatements is not called here.
  ASSERT_EQ(SQL.StatementCount(), 2);
  EXPECT_EQ(SQL.Statements(0)->SQL(), u"insert into t values ('a\r\nb', ?)");
  EXPECT_EQ(SQL.Statements(1)->SQL(), u"insert into t values ('c\nd')");
  // Adding a line rebuilds the text with CR LF between lines, and this also reaches the LF inside
  // the quoted 'c\nd'.
  SQL.Add("select 1");
  EXPECT_EQ(SQL.Text(),
            "insert into t values ('a\r\nb', :p);\r\ninsert into t values ('c\r\nd');\r\nselect 1\r\n");
}

TEST(ZSqlStringsTest, ParamCharMustBeASymbol) {
  TZSQLStrings SQL;
  SQL.SetText("select &p, :q");
  try {
    SQL.SetParamChar(u'x');
    FAIL() << "no exception";
  } catch (const EZDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Invalid value for ParamChar : x");
  }
  // The rejected character left the old one in place.
  EXPECT_EQ(SQL.ParamChar(), u':');
  // Changing the character parses the present text again without SetText: "&p" becomes the
  // parameter and ":q" becomes ordinary text.
  SQL.SetParamChar(u'&');
  EXPECT_EQ(Names(SQL), std::vector<std::string>{"p"});
  EXPECT_EQ(U8(SQL.Statements(0)->SQL()), "select ?, :q");
}

}  // namespace
}  // namespace tmx
