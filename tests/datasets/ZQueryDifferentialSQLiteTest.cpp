// The query dataset against SQLite's own SQL (the real library, in
// process), over generated values and operations (the generator and its
// rules: DifferentialCases.h), for the types SQLite gives columns: text,
// booleans and moments kept as their ISO text.
#include "tests/datasets/DifferentialCases.h"
#include "tests/datasets/SQLiteFileTest.h"

namespace tmx::test {
namespace {

using diff::TColumnType;
using diff::TFamily;
using diff::TRng;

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
  // SQLite keeps a moment as whole milliseconds of its Julian day.
  std::string MillisOf(const TColumnType& T, const std::string& C) const override {
    const std::string Moment = T.Family == TFamily::Time ? "'2000-01-01 ' || " + C : C;
    const std::string Origin = T.Family == TFamily::Time ? "'2000-01-01'" : "'1899-12-30'";
    return "CAST(CAST(round(julianday(" + Moment + ") * 86400000) AS INTEGER) - CAST(round(julianday(" + Origin +
           ") * 86400000) AS INTEGER) AS TEXT)";
  }
  // README: SQLite reads a number literal with places, or an integer past
  // 64 bits, as a double, and a NUMERIC column keeps such a number as one,
  // which its field holds as the double's shortest text (an integral one by
  // all its digits): an exact column is compared only with numbers so
  // written.
  bool HoldsLiteral(const TColumnType& T, const diff::TDecimal& D) const override {
    if (T.Family == TFamily::Float) return true;
    if (diff::IsIntegerWithin(D, "-9223372036854775808", "9223372036854775807")) return true;
    const double V = std::strtod(diff::PlainText(D).c_str(), nullptr);
    const auto Held = diff::ParseDecimal(DoubleText(V));
    return Held && *Held == D;
  }
  // A NUMERIC value is a double where typeof() says 'real' (TextOf writes
  // those, and only those, with an exponent).
  std::optional<std::string> HeldDoubleText(const TColumnType& T, const std::string& Text) const override {
    if (T.Family != TFamily::Decimal || Text.find('e') == std::string::npos) return std::nullopt;
    return DoubleText(std::strtod(Text.c_str(), nullptr));
  }
  // README: a number typed into a NUMERIC field is kept as the number it is:
  // one that is an integer of 64 bits as that integer, whatever its places
  // (SQLite's reading of '9007199254740993.0' gives the double
  // 9007199254740992).
  std::string TypedNumber(TFamily F, const std::string& Text) const override {
    const auto D = diff::ParseDecimal(Text);
    if (F == TFamily::Float && D) return ExactDoubleSql(std::strtod(Text.c_str(), nullptr));
    if (F == TFamily::Decimal && D && diff::IsIntegerWithin(*D, "-9223372036854775808", "9223372036854775807"))
      return diff::PlainText(*D);
    return diff::Quoted(Text);
  }
  // README: SQLite reckons a NUMERIC column's doubles as doubles and divides
  // its integers as integers (2 / 4 is 0), which no exact decimal does.
  bool ReckonsExactly(const TColumnType& T) const override { return T.Family != TFamily::Decimal; }
  static std::string DoubleText(double V) {
    if (!std::isfinite(V) || std::trunc(V) != V) return diff::ShortestText(V);
    char Digits[400];
    std::snprintf(Digits, sizeof Digits, "%.0f", V);
    return Digits;
  }
  // README: SQLite (3.40) reads some double literals as another double (its
  // own text of the smallest subnormal, 4.94065645841246544288e-324, as 0;
  // 7.247267372251736e-298 as its neighbour): a double is given it as an
  // integer times a power of two, which it reckons exactly.
  static std::string ExactDoubleSql(double V) {
    if (!std::isfinite(V) || V == 0) return diff::ShortestText(V);
    int Exponent = 0;
    const double Fraction = std::frexp(V, &Exponent);
    long long Mantissa = std::llround(std::ldexp(Fraction, 53));
    Exponent -= 53;
    while (Mantissa % 2 == 0) {
      Mantissa /= 2;
      ++Exponent;
    }
    return "(" + std::to_string(Mantissa) + " * pow(2, " + std::to_string(Exponent) + "))";
  }
  std::string FloatKey(const TColumnType&, const std::string& Literal) const override {
    return ExactDoubleSql(std::strtod(Literal.c_str(), nullptr));
  }
  std::string NumberLiteral(const TColumnType& T, const std::string& Plain) const override {
    if (T.Family != TFamily::Float) return Plain;
    return ExactDoubleSql(std::strtod(Plain.c_str(), nullptr));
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
  std::string FloatLiteral(double V) const override {
    if (!std::isfinite(V)) return DifferentialTest::FloatLiteral(V);
    return SQLiteDialect::ExactDoubleSql(V);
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
