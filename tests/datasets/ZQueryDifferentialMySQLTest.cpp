// The query dataset against MariaDB's own SQL, over generated values and
// operations (the generator and its rules: DifferentialCases.h).
#include "tests/datasets/DifferentialCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

using diff::TColumnType;
using diff::TFamily;
using diff::TRng;
using diff::Millis;
using diff::RandomDate;
using diff::Two;

TColumnType IntegerType(const std::string& Sql, TFamily Family, const std::string& Low, const std::string& High) {
  return {Sql, Sql, Family, 0,
          {Low, High, "0", "1", "-1", "2147483647", "-2147483648", "2147483648", "4294967295", "9007199254740993",
           "9223372036854775807", Family == TFamily::UInt ? "0" : "9223372036854775808"},
          [Low, High, Family](TRng& R) {
            // README: an unsigned value is read up to 2^63 - 1 (18 digits stay below).
            const int Digits = std::min(Family == TFamily::UInt ? 18 : 20,
                                        static_cast<int>(std::max(Low.size(), High.size())));
            return (diff::Chance(R, 40) ? "-" : "") + diff::RandomDigits(R, 1 + static_cast<int>(diff::Pick(R, Digits)));
          }};
}

TColumnType DecimalType(int Precision, int Scale) { return diff::DecimalType("DECIMAL", Precision, Scale); }

// README: a fixed-places double (DOUBLE(m,d)) has a decimal field, holding
// the server's text of the column's double (its places): it is asked of the
// server as that decimal.
bool IsFixedPlacesDouble(const TColumnType& T) { return T.Sql.rfind("DOUBLE(", 0) == 0; }

class MySqlDialect : public TDiffDialect {
 public:
  std::vector<TColumnType> Types() const override {
    const auto Double = [](TRng& R) { return diff::RandomDouble(R); };
    return {
        IntegerType("TINYINT", TFamily::Int, "-128", "127"),
        IntegerType("SMALLINT", TFamily::Int, "-32768", "32767"),
        IntegerType("MEDIUMINT", TFamily::Int, "-8388608", "8388607"),
        IntegerType("INT", TFamily::Int, "-2147483648", "2147483647"),
        IntegerType("BIGINT", TFamily::Int, "-9223372036854775808", "9223372036854775807"),
        IntegerType("TINYINT UNSIGNED", TFamily::UInt, "0", "255"),
        IntegerType("INT UNSIGNED", TFamily::UInt, "0", "4294967295"),
        // README: a BIGINT UNSIGNED is read up to 2^63 - 1.
        IntegerType("BIGINT UNSIGNED", TFamily::UInt, "0", "9223372036854775807"),
        DecimalType(10, 0), DecimalType(18, 0), DecimalType(30, 0), DecimalType(12, 2), DecimalType(15, 6),
        DecimalType(38, 10), DecimalType(65, 30),
        {"DOUBLE", "DOUBLE", TFamily::Float, 0,
         {"0", "-0e0", "1e23", "1.7976931348623157e308", "-1.7976931348623157e308", "2.2250738585072014e-308",
          "4.9e-324", "1234567890123456.7", "9007199254740993", "0.1", "-2.5", "9.2233720368547758e18"},
         Double},
        {"FLOAT", "FLOAT", TFamily::Single, 0,
         {"0", "3.4028234e38", "-3.4028234e38", "1.17549435e-38", "1.4e-45", "1e-40", "0.1", "16777217", "1e40",
          "0.00005"},
         Double},
        {"DOUBLE(20,4)", "DOUBLE(20,4)", TFamily::Decimal, 4,
         {"0", "1234567890123456.7", "0.00005", "-2.5", "12.3456", "9999999999999999.9999"},
         [](TRng& R) { return diff::RandomDecimal(R, 12, 4); }},
        {"DATE", "DATE", TFamily::Date, 0,
         // The zero date has no day count to compare a read with: its cases are
         // the time tests' (ZQueryTimesMySQLTest).
         {"'0001-01-01'", "'9999-12-31'", "'1899-12-30'", "'1899-12-29'", "'2000-02-29'", "'1000-01-01'"},
         [](TRng& R) { return "'" + RandomDate(R) + "'"; }},
        {"TIME(6)", "TIME(6)", TFamily::Time, 6,
         // README: a moment keeps milliseconds, so none finer is drawn.
         {"'838:59:59'", "'-838:59:59'", "'100:00:00'", "'-00:00:01'", "'24:00:00'", "'23:59:59.999'",
          "'00:00:00'", "'-12:30:00.5'"},
         [](TRng& R) {
           return "'" + std::string(diff::Chance(R, 20) ? "-" : "") + std::to_string(diff::Pick(R, 200)) + ":" +
                  Two(diff::Pick(R, 60)) + ":" + Two(diff::Pick(R, 60)) + "." + Millis(R) + "'";
         }},
        {"DATETIME(6)", "DATETIME(6)", TFamily::Timestamp, 6,
         {"'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.999'", "'1899-12-29 06:00:00'",
          "'1899-12-30 00:00:00'", "'1970-01-01 00:00:00.5'"},
         [](TRng& R) {
           return "'" + RandomDate(R) + " " + Two(diff::Pick(R, 24)) + ":" + Two(diff::Pick(R, 60)) + ":" +
                  Two(diff::Pick(R, 60)) + "." + Millis(R) + "'";
         }},
        {"VARCHAR", "VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin", TFamily::Text, 0,
         {"''", "'a'", "'A'", "'a '", "' '", "'ab''c'", "'é'", "'日本'", "'Z'", "'_%'", "'10'", "'9'"},
         [](TRng& R) { return diff::Quoted(diff::RandomDigits(R, 1 + static_cast<int>(diff::Pick(R, 3)))); }},
        {"BOOLEAN", "BOOLEAN", TFamily::Bool, 0, {"TRUE", "FALSE"},
         [](TRng& R) { return diff::Chance(R, 50) ? std::string("TRUE") : std::string("FALSE"); }},
    };
  }
  // README: a BIGINT UNSIGNED past 2^63 - 1 is no field's value; Locate
  // finds it whole.
  std::vector<std::string> UnheldLiterals(const TColumnType& T) const override {
    if (T.Name != "BIGINT UNSIGNED") return {};
    return {"9223372036854775808", "18446744073709551615", "9223372036854775809"};
  }
  std::string TextOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Text) return C;
    return "CAST(" + C + " AS CHAR)";
  }
  std::string DaysOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Date) return "CAST(DATEDIFF(" + C + ", '1899-12-30') AS CHAR)";
    if (T.Family == TFamily::Time) return "CAST(TIME_TO_SEC(" + C + ") / 86400e0 AS CHAR)";
    return "CAST(TIMESTAMPDIFF(MICROSECOND, '1899-12-30 00:00:00', " + C + ") / 86400000000e0 AS CHAR)";
  }
  std::string MillisOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Date) return "CAST(DATEDIFF(" + C + ", '1899-12-30') * 86400000 AS CHAR)";
    if (T.Family == TFamily::Time) return "CAST(FLOOR(TIME_TO_SEC(" + C + ") * 1000) AS CHAR)";
    return "CAST(FLOOR(TIMESTAMPDIFF(MICROSECOND, '1899-12-30 00:00:00', " + C + ") / 1000) AS CHAR)";
  }
  std::string OrderOf(const std::string& C, bool Descending) const override {
    return Descending ? C + " DESC" : C;
  }
  std::string SingleOf(const std::string& Literal) const override { return "CAST(" + Literal + " AS FLOAT)"; }
  // README: MariaDB cuts the places of a product of DECIMAL(65,30) values to
  // keep 65 digits (-89160166989263115700.7184822410134122901 * 1e-30 is 0);
  // the dataset's product is exact.
  bool MultipliesExactly(const TColumnType& T) const override {
    return T.Name != "DECIMAL(65,30)" && !IsFixedPlacesDouble(T);
  }
  // README: a DECIMAL of no places and up to 18 digits has an integer field.
  bool HasIntegerField(const TColumnType& T) const override {
    return T.Name == "DECIMAL(10,0)" || T.Name == "DECIMAL(18,0)";
  }
  std::string IntegerQuotient(const std::string& Dividend, const std::string& Divisor) const override {
    return "(" + Dividend + " DIV " + Divisor + ")";
  }
  // A float's literals are written in exponent form: doubles to MariaDB.
  bool ReckonsConstantsExactly(const TColumnType& T) const override {
    return T.Family != TFamily::Float && T.Family != TFamily::Single;
  }
  std::string ExactOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Int || T.Family == TFamily::UInt) return "CAST(" + C + " AS DECIMAL(65,0))";
    // README: a FLOAT read over the text protocol is the 6 digits the
    // server prints.
    if (T.Family == TFamily::Single) return "CAST(CAST(" + C + " AS CHAR) AS FLOAT)";
    if (IsFixedPlacesDouble(T)) return "CAST(CAST(" + C + " AS CHAR) AS DECIMAL(65,30))";
    return C;
  }
  // README: number text typed into a fixed-places double's field is rounded
  // to the column's places as a decimal, half away from zero, where the
  // server rounds the double nearest the text ('2.00025' is 2.0003 by the
  // dataset, 2.0002 by the server's own reading of that text).
  std::string TypedNumberOf(const TColumnType& T, const std::string& Text) const override {
    const auto D = diff::ParseDecimal(Text);
    if (!IsFixedPlacesDouble(T) || !D) return TDiffDialect::TypedNumberOf(T, Text);
    return diff::PlainText(diff::RoundedAt(*D, T.Scale));
  }
  // MariaDB reads a plain literal past 65 digits as no number of its own,
  // and an integer literal as a BIGINT, which overflows where the dataset's
  // integers go on exactly: a float's literal is written in exponent form
  // (a double), an integer one as a decimal.
  std::string NumberLiteral(const TColumnType& T, const std::string& Plain) const override {
    if (T.Family == TFamily::Float || T.Family == TFamily::Single) return diff::ExponentText(*diff::ParseDecimal(Plain));
    if (Plain.find('.') == std::string::npos) return "CAST(" + Plain + " AS DECIMAL(65,0))";
    return Plain;
  }
  // A literal in exponent form is a double to MariaDB: a double key of an
  // exact column is given as its plain digits.
  std::string ExactKey(const std::string& Shortest) const override {
    return diff::PlainText(*diff::ParseDecimal(Shortest));
  }
};

class ZQueryDifferentialMySQLTest : public DifferentialTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  const TDiffDialect& Dialect() const override { return FDialect; }
  std::string FloatCast() const override { return "DOUBLE"; }
  void Run(std::initializer_list<TFamily> Families) {
    RunTypes([Families](const TColumnType& T) {
      return std::find(Families.begin(), Families.end(), T.Family) != Families.end();
    });
  }
  MySqlDialect FDialect;
};

TEST_F(ZQueryDifferentialMySQLTest, IntegersAnswerAsTheServer) { Run({TFamily::Int, TFamily::UInt}); }
TEST_F(ZQueryDifferentialMySQLTest, DecimalsAnswerAsTheServer) {
  RunTypes([](const TColumnType& T) { return T.Family == TFamily::Decimal && !IsFixedPlacesDouble(T); });
}
TEST_F(ZQueryDifferentialMySQLTest, FloatsAnswerAsTheServer) {
  RunTypes([](const TColumnType& T) { return T.Family == TFamily::Float || T.Family == TFamily::Single; });
}
TEST_F(ZQueryDifferentialMySQLTest, FixedPlacesDoublesAnswerAsTheServer) { RunTypes(IsFixedPlacesDouble); }
TEST_F(ZQueryDifferentialMySQLTest, MomentsAnswerAsTheServer) {
  Run({TFamily::Date, TFamily::Time, TFamily::Timestamp});
}
TEST_F(ZQueryDifferentialMySQLTest, TextAndBooleansAnswerAsTheServer) { Run({TFamily::Text, TFamily::Bool}); }

}  // namespace
}  // namespace tmx::test
