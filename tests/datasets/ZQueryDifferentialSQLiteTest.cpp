// The query dataset against SQLite's own SQL (the real library, in
// process), over generated values and operations (the generator and its
// rules: DifferentialCases.h), for the types SQLite gives columns: text,
// booleans and moments kept as their ISO text.
#include "tests/datasets/DifferentialCases.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tmx::test {
namespace {

using diff::TColumnType;
using diff::TFamily;
using diff::TRng;

// A database file of its own for each test, in the shape of a server test.
class SQLiteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSQLiteDriver();
    Server.database = Folder.File("differential.db");
  }
  void TearDown() override { DriverManager()->ClearGarbageCollector(); }
  TTempFolder Folder{"tmx-diff"};
  ServerAddress Server;
};

class SQLiteDialect : public TDiffDialect {
 public:
  std::vector<TColumnType> Types() const override {
    return {
        // SQLite keeps a column's values by their affinity: an INTEGER one
        // as integers, a NUMERIC one as integers where the value is one and
        // doubles otherwise, a REAL one as doubles.
        diff::IntegerType("INTEGER", "-9223372036854775808", "9223372036854775807"),
        diff::DecimalType("NUMERIC", 10, 2), diff::DecimalType("NUMERIC", 18, 0),
        diff::DecimalType("DECIMAL", 15, 6),
        {"REAL", "REAL", TFamily::Float, 0,
         {"0", "1e23", "1.7976931348623157e308", "-1.7976931348623157e308", "2.2250738585072014e-308",
          "4.9e-324", "1234567890123456.7", "9007199254740993", "0.1", "-2.5", "9.2233720368547758e18"},
         [](TRng& R) { return diff::RandomDouble(R); }},
        diff::DateType(),
        {"TIME", "TIME", TFamily::Time, 3,
         {"'23:59:59.999'", "'00:00:00.000'", "'12:34:56.500'", "'00:00:00.001'"},
         [](TRng& R) { return "'" + diff::RandomTimeOfDay(R) + "'"; }},
        {"TIMESTAMP", "TIMESTAMP", TFamily::Timestamp, 3,
         {"'0001-01-01 00:00:00.000'", "'9999-12-31 23:59:59.999'", "'1899-12-29 06:00:00.000'",
          "'1899-12-30 00:00:00.000'", "'1970-01-01 00:00:00.500'"},
         [](TRng& R) { return "'" + diff::RandomDate(R) + " " + diff::RandomTimeOfDay(R) + "'"; }},
        diff::TextType("TEXT", "TEXT",
                       {"''", "'a'", "'A'", "'a '", "' '", "'ab''c'", "'é'", "'日本'", "'Z'", "'_%'", "'10'", "'9'"}),
        diff::BooleanType(),
    };
  }
  std::string TextOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Text) return C;
    // A double as 21 digits, which read back as it (SQLite's own text of it
    // has 15, and its 17 miss the last place near the largest double).
    if (diff::IsNumeric(T.Family))
      return "CASE typeof(" + C + ") WHEN 'real' THEN printf('%!.20e', " + C + ") ELSE CAST(" + C + " AS TEXT) END";
    return "CAST(" + C + " AS TEXT)";
  }
  std::string DaysOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Time)
      return "CAST(julianday('2000-01-01 ' || " + C + ") - julianday('2000-01-01') AS TEXT)";
    return "CAST(julianday(" + C + ") - julianday('1899-12-30') AS TEXT)";
  }
  // README: SQLite reads a number literal with places, or an integer past
  // 64 bits, as a double: an exact column is compared only with numbers a
  // double holds exactly.
  bool HoldsLiteral(const TColumnType& T, const diff::TDecimal& D) const override {
    if (T.Family == TFamily::Float) return true;
    return diff::IsIntegerWithin(D, "-9223372036854775808", "9223372036854775807") || diff::IsExactDouble(D);
  }
  // SQLite's own order puts NULL first ascending and last descending.
  std::string OrderOf(const std::string& C, bool Descending) const override {
    return Descending ? C + " DESC" : C;
  }
  std::string ExactOf(const TColumnType&, const std::string& C) const override { return C; }
  std::string SingleOf(const std::string& Literal) const override { return Literal; }
  // A prefix with its letter case (SQLite's LIKE ignores the case of ASCII
  // letters).
  std::string PrefixOf(const std::string& Column, const std::string& Key) const override {
    return "substr(" + Column + ", 1, length(" + Key + ")) = " + Key;
  }
  // SQLite's LOWER folds ASCII letters only: the generator's other capital
  // letter is folded here.
  std::string LowerOf(const std::string& Text) const override {
    return "LOWER(REPLACE(" + Text + ", 'É', 'é'))";
  }
};

class ZQueryDifferentialSQLiteTest : public DifferentialTest<SQLiteFileTest> {
 protected:
  std::string Protocol() const override { return "sqlite"; }
  const TDiffDialect& Dialect() const override { return FDialect; }
  // README: the SQLite driver writes a boolean as "Y" or "N" unless told to
  // write 1 or 0, as SQL's TRUE and FALSE are stored: the server compares
  // the booleans it holds only when they are written as it writes them.
  void Configure(TZConnection& C) override {
    TStringList Properties;
    Properties.Add("BindOrdinalBoolValues=true");
    C.SetProperties(&Properties);
  }
  SQLiteDialect FDialect;
};

TEST_F(ZQueryDifferentialSQLiteTest, IntegersAnswerAsTheServer) { Run({TFamily::Int}); }
TEST_F(ZQueryDifferentialSQLiteTest, DecimalsAnswerAsTheServer) { Run({TFamily::Decimal}); }
TEST_F(ZQueryDifferentialSQLiteTest, FloatsAnswerAsTheServer) { Run({TFamily::Float}); }
TEST_F(ZQueryDifferentialSQLiteTest, MomentsAnswerAsTheServer) {
  Run({TFamily::Date, TFamily::Time, TFamily::Timestamp});
}
TEST_F(ZQueryDifferentialSQLiteTest, TextAndBooleansAnswerAsTheServer) { Run({TFamily::Text, TFamily::Bool}); }

}  // namespace
}  // namespace tmx::test
