// The script parser's delimiter styles as a table of cases over the generic
// SQL tokenizer, plus carrying text from one call to the next.
#include "datasets/ZScriptParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/core/ZGenericSqlToken.h"

namespace tmx {
namespace {

// Feeds script text to TZSQLScriptParser and compares what it holds afterwards: the finished
// statements, the unterminated rest and the delimiter in force. The table runs through
// DelimiterStyles with a new parser per row, while the other tests keep one parser across calls to
// see which state carries over. A call to ParseText or ParseLine replaces the statement list but
// continues the rest of the previous call, so a caller has to read the statements before it parses
// again. Results are converted to UTF-8 to compare with plain string literals.
std::string U8(const UnicodeString& s) {
  return ZConvertStringToUTF8(s, zCP_UTF8);
}

// Copies the list, so the result stays usable when the parser's next call replaces its statements.
std::vector<std::string> StatementsOf(const TZSQLScriptParser& parser) {
  std::vector<std::string> result;
  for (int i = 0; i < parser.StatementCount(); ++i) result.push_back(U8(parser.Statements(i)));
  return result;
}

// The tail is the text after the last delimiter. The field delimiterAfter is read once parsing is
// done, so it differs from startDelimiter where a directive in the text changes it. In the row
// with "^" under dtDefault it is ";", because that style does not use the delimiter that was set.
struct ParseCase {
  const char* name;
  TZDelimiterType type;
  bool cleanup;
  const char16_t* startDelimiter;
  const char16_t* text;
  std::vector<std::string> statements;
  std::string tail;
  std::string delimiterAfter;
};

// In the "$$" row the pairs in the quoted text and in the comment cut nothing, "endx$$" ends the
// first statement in the middle of a word, "y$$" ends the second, and the directive then puts ";"
// back for "select 2". The empty-line style needs two line breaks in a row: "select 1;" is
// finished and loses its semicolon, whereas "select 2;" with a single break stays in the tail,
// semicolon included, with the break turned into a blank.
const ParseCase kCases[] = {
    {"default keeps inner line breaks, drops those between statements",
     dtDefault,
     false,
     u";",
     u"CREATE TABLE a (id int,\n  n int);\n\nCREATE TABLE b (id int);\n",
     {"CREATE TABLE a (id int,\n  n int)", "CREATE TABLE b (id int)"},
     "",
     ";"},
    {"default leaves the unterminated statement as tail",
     dtDefault,
     false,
     u";",
     u"select 1; select 2",
     {"select 1"},
     "select 2",
     ";"},
    {"delimiter inside strings, quoted names and comments",
     dtDefault,
     false,
     u";",
     u"select ';', \"a;b\" /* ; */ from t; x",
     {"select ';', \"a;b\" /* ; */ from t"},
     "x",
     ";"},
    {"cleanup drops comments and folds whitespace",
     dtDefault,
     true,
     u";",
     u"select   1 -- one\n ,\t2 /* two */ ;",
     {"select 1 , 2"},
     "",
     ";"},
    {"default ignores another delimiter", dtDefault, false, u"^", u"a^b;", {"a^b"}, "", ";"},
    {"DELIMITER directive changes the delimiter",
     dtDelimiter,
     false,
     u";",
     u"DELIMITER ^\ncreate trigger t begin x; y; end^\n",
     {"create trigger t begin x; y; end"},
     "",
     "^"},
    {"DELIMITER back to semicolon",
     dtDelimiter,
     false,
     u"$",
     u"DELIMITER ;\nselect 1;",
     {"select 1"},
     "",
     ";"},
    {"a column named delimiter does not start a directive",
     dtDelimiter,
     true,
     u";",
     u"select delimiter from t;\nselect 2;",
     {"select delimiter from t", "select 2"},
     "",
     ";"},
    {"a delimiter of two symbols must be written without blanks",
     dtDelimiter,
     false,
     u"^^",
     u"select 1^^ select 2 ^ ^",
     {"select 1"},
     "select 2 ^ ^",
     "^^"},
    {"a custom delimiter ends the statement inside a word, not inside quotes or comments",
     dtDelimiter,
     false,
     u";",
     u"DELIMITER $$\nbegin select 'a$$b' /* $$ */; endx$$y$$\nDELIMITER ;\nselect 2;",
     {"begin select 'a$$b' /* $$ */; endx", "y", "select 2"},
     "",
     ";"},
    {"a doubled semicolon as delimiter after a word",
     dtDelimiter,
     false,
     u";",
     u"DELIMITER ;;\nbegin x; end;;\nselect 2;;",
     {"begin x; end", "select 2"},
     "",
     ";;"},
    {"GO on its own line separates, in any case",
     dtGo,
     true,
     u";",
     u"select 1\nGO\nselect 'go' from t\ngo\nselect 3",
     {"select 1", "select 'go' from t"},
     "select 3",
     ";"},
    {"a column named go does not cut the statement",
     dtGo,
     true,
     u";",
     u"select go, x go from t\nGO\n",
     {"select go, x go from t"},
     "",
     ";"},
    {"SET TERM wraps a body with inner semicolons",
     dtSetTerm,
     false,
     u";",
     u"SET TERM ^ ;\ncreate procedure p as begin x; y; end^\nSET TERM ; ^\nselect 1;",
     {"create procedure p as begin x; y; end", "select 1"},
     "",
     ";"},
    {"an empty line ends a statement and drops its final semicolon",
     dtEmptyLine,
     false,
     u";",
     u"select 1;\n\nselect 2;\n",
     {"select 1"},
     "select 2; ",
     ";"},
    {"a single line break inside an empty-line statement is a blank",
     dtEmptyLine,
     true,
     u";",
     u"select 1\nfrom t\n\nselect 2",
     {"select 1 from t"},
     "select 2",
     ";"},
    {"whitespace only yields nothing", dtDefault, false, u";", u" \n\t\n", {}, "", ";"},
};

TEST(ZScriptParserTest, DelimiterStyles) {
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new parser per row keeps the tail and the delimiter of one row out of the next.
    TZSQLScriptParser parser(MakeRef<TZGenericSQLTokenizer>());
    parser.SetDelimiterType(c.type);
    parser.SetCleanupStatements(c.cleanup);
    parser.SetDelimiter(c.startDelimiter);
    parser.ParseText(c.text);
    // Comparing the whole list also catches an extra empty statement, such as one made from the
    // line breaks after the last delimiter.
    EXPECT_EQ(StatementsOf(parser), c.statements);
    EXPECT_EQ(U8(parser.UncompletedStatement()), c.tail);
    EXPECT_EQ(U8(parser.Delimiter()), c.delimiterAfter);
  }
}

TEST(ZScriptParserTest, TailIsContinuedByTheNextCall) {
  TZSQLScriptParser parser(MakeRef<TZGenericSQLTokenizer>());
  // With cleanup on, whitespace is folded and the carried line feed could not be seen.
  parser.SetCleanupStatements(false);
  parser.ParseText(u"select 1; select\n2");
  EXPECT_EQ(StatementsOf(parser), std::vector<std::string>{"select 1"});
  parser.ParseText(u";");
  // The carried tail gets one line feed before the continuation.
  EXPECT_EQ(StatementsOf(parser), std::vector<std::string>{"select\n2\n"});
  // The lone semicolon finished the carried text, so nothing is left to carry further.
  EXPECT_TRUE(parser.UncompletedStatement().empty());
}

// The first line has no delimiter and waits as the tail; the second completes it, and its quoted
// semicolon does not cut. The third gives "select 2" and the fourth stays as the tail.
TEST(ZScriptParserTest, LineByLineWithCleanupEqualsOneText) {
  const std::vector<UnicodeString> lines = {u"insert into t", u"values (1, ';');", u"select 2;", u"select 3"};
  TZSQLScriptParser byLine(MakeRef<TZGenericSQLTokenizer>());
  std::vector<std::string> collected;
  UnicodeString joined;
  for (const UnicodeString& line : lines) {
    byLine.ParseLine(line);
    // The statements are collected inside the loop because after the loop the parser would show
    // the result of the last line, which finishes no statement.
    for (const std::string& s : StatementsOf(byLine)) collected.push_back(s);
    joined += line + u"\n";
  }
  TZSQLScriptParser whole(MakeRef<TZGenericSQLTokenizer>());
  whole.ParseText(joined);
  EXPECT_EQ(collected, StatementsOf(whole));
  // The break between "t" and "values" comes out as one blank both ways: cleanup is in force here
  // without being set.
  EXPECT_EQ(collected, (std::vector<std::string>{"insert into t values (1, ';')", "select 2"}));
  EXPECT_EQ(U8(byLine.UncompletedStatement()), "select 3");
}

TEST(ZScriptParserTest, DelimiterDirectiveHoldsInLaterCalls) {
  TZSQLScriptParser parser(MakeRef<TZGenericSQLTokenizer>());
  parser.SetDelimiterType(dtDelimiter);
  // The directive is consumed: it yields no statement and sets "//" for the next call, where the
  // semicolon is then ordinary text.
  parser.ParseLine(u"DELIMITER //");
  parser.ParseLine(u"select 1; select 2//");
  EXPECT_EQ(StatementsOf(parser), std::vector<std::string>{"select 1; select 2"});
  // Clear sets the delimiter back; ClearUncompleted keeps it.
  parser.ClearUncompleted();
  EXPECT_EQ(U8(parser.Delimiter()), "//");
  parser.Clear();
  EXPECT_EQ(U8(parser.Delimiter()), ";");
}

// The missing tokenizer has to be noticed before the parser touches its results: after the failed
// call the statement and the tail of the first call are still there.
TEST(ZScriptParserTest, WithoutTokenizerRaisesAndKeepsState) {
  TZSQLScriptParser parser(MakeRef<TZGenericSQLTokenizer>());
  parser.ParseText(u"select 1; select 2");
  parser.SetTokenizer(nullptr);
  try {
    parser.ParseText(u";");
    // FAIL returns from the test, so the state checks below are reached when the exception was
    // caught.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Tokenizer is not defined");
  }
  EXPECT_EQ(parser.StatementCount(), 1);
  EXPECT_EQ(U8(parser.UncompletedStatement()), "select 2");
}

}  // namespace
}  // namespace tmx
