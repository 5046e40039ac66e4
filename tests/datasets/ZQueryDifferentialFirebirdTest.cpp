// The query dataset against Firebird's own SQL, over generated values and
// operations (the generator and its rules: DifferentialCases.h), for the
// types Firebird has among the numbers, moments, text and booleans.
#include "tests/datasets/DifferentialCases.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

using diff::TColumnType;
using diff::TFamily;
using diff::TRng;

class FirebirdDialect : public TDiffDialect {
 public:
  std::vector<TColumnType> Types() const override {
    const auto Double = [](TRng& R) { return diff::RandomDouble(R); };
    return {
        diff::IntegerType("SMALLINT", "-32768", "32767"),
        diff::IntegerType("INTEGER", "-2147483648", "2147483647"),
        diff::IntegerType("BIGINT", "-9223372036854775808", "9223372036854775807"),
        // Firebird 3 keeps up to 18 digits: a NUMERIC(4) in a SMALLINT, up
        // to 9 in an INTEGER, up to 18 in a BIGINT.
        diff::DecimalType("NUMERIC", 4, 2), diff::DecimalType("NUMERIC", 9, 0), diff::DecimalType("DECIMAL", 9, 3),
        diff::DecimalType("NUMERIC", 18, 0), diff::DecimalType("DECIMAL", 12, 2), diff::DecimalType("NUMERIC", 15, 6),
        diff::DecimalType("NUMERIC", 18, 4),
        // Firebird has no literal of a NaN or an infinity.
        {"DOUBLE PRECISION", "DOUBLE PRECISION", TFamily::Float, 0,
         {"0", "-0e0", "1e23", "1.7976931348623157e308", "-1.7976931348623157e308", "2.2250738585072014e-308",
          "4.9e-324", "1234567890123456.7", "9007199254740993", "0.1", "-2.5", "9.2233720368547758e18"},
         Double},
        {"FLOAT", "FLOAT", TFamily::Single, 0,
         {"0", "3.4028234e38", "-3.4028234e38", "1.17549435e-38", "1.4e-45", "1e-40", "0.1", "16777217",
          "0.00005"},
         Double},
        diff::DateType(),
        // A Firebird TIME holds a time of day, to a tenth of a millisecond.
        {"TIME", "TIME", TFamily::Time, 4,
         {"'23:59:59.999'", "'00:00:00'", "'12:34:56.5'", "'00:00:00.001'"},
         [](TRng& R) { return "'" + diff::RandomTimeOfDay(R) + "'"; }},
        {"TIMESTAMP", "TIMESTAMP", TFamily::Timestamp, 4,
         {"'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.999'", "'1899-12-29 06:00:00'",
          "'1899-12-30 00:00:00'", "'1970-01-01 00:00:00.5'"},
         [](TRng& R) { return "'" + diff::RandomDate(R) + " " + diff::RandomTimeOfDay(R) + "'"; }},
        // No value ends in a blank: Firebird pads text to compare it.
        diff::TextType("VARCHAR", "VARCHAR(40) CHARACTER SET UTF8",
                       {"''", "'a'", "'A'", "'ab''c'", "'é'", "'日本'", "'Z'", "'_%'", "'10'", "'9'"}),
        diff::BooleanType(),
    };
  }
  std::string TextOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Text) return C;
    if (T.Family == TFamily::Bool) return "LOWER(CAST(" + C + " AS VARCHAR(5)))";
    if (T.Family == TFamily::Float) return DoubleInParts(C);
    if (T.Family == TFamily::Single) return DoubleInParts("CAST(" + C + " AS DOUBLE PRECISION)");
    return "CAST(" + C + " AS VARCHAR(40))";
  }
  // Firebird 3 prints a double to 16 digits, which may not tell it from its
  // neighbours. The server gives it exactly in parts of its own exact
  // arithmetic: a power of two 2^K at least 52 places below its value's
  // highest bit (from its LOG, which may be off by one; no lower than a
  // subnormal's last place), and its value over 2^K, an integer of up to 57
  // bits, as two integers of up to 29 bits, which it prints whole. A zero
  // gives its sign by ATAN2 (trimmed: the CASE of two texts pads them).
  // The cell: "pow2:<sign><high>:<low>:<K>".
  static std::string DoubleInParts(const std::string& C) {
    const std::string Abs = "ABS(" + C + ")";
    const std::string K = "MAXVALUE(FLOOR(LOG(2, " + Abs + ")) - 55, -1074)";
    const std::string Scaled = "(" + Abs + " / POWER(2, " + K + "))";
    const std::string High = "FLOOR(" + Scaled + " / 536870912)";
    return "CASE WHEN " + C + " = 0 THEN TRIM(CASE WHEN ATAN2(" + C + ", -1) < 0 THEN '-0' ELSE '0' END) " +
           "ELSE 'pow2:' || " +
           "(CASE WHEN " + C + " < 0 THEN '-' ELSE '' END) || CAST(" + High + " AS VARCHAR(40)) || ':' || CAST(" +
           Scaled + " - " + High + " * 536870912 AS VARCHAR(40)) || ':' || CAST(" + K + " AS VARCHAR(40)) END";
  }
  // The double of a "pow2:" cell, put together exactly, as its shortest text.
  std::string ReadText(const std::string& Cell) const override {
    if (Cell.rfind("pow2:", 0) != 0) return Cell;
    const char* P = Cell.c_str() + 5;
    const bool Negative = *P == '-';
    if (Negative) ++P;
    char* End = nullptr;
    const double High = std::strtod(P, &End);
    const double Low = std::strtod(End + 1, &End);
    const double Power = std::strtod(End + 1, &End);
    const double Value = std::ldexp(High * 536870912.0 + Low, static_cast<int>(Power));
    return diff::ShortestText(Negative ? -Value : Value);
  }
  std::string DaysOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Date) return "CAST(DATEDIFF(DAY FROM DATE '1899-12-30' TO " + C + ") AS VARCHAR(30))";
    if (T.Family == TFamily::Time)
      return "CAST(DATEDIFF(MILLISECOND FROM TIME '00:00:00' TO " + C + ") / 86400000e0 AS VARCHAR(40))";
    return "CAST(DATEDIFF(MILLISECOND FROM TIMESTAMP '1899-12-30 00:00:00' TO " + C +
           ") / 86400000e0 AS VARCHAR(40))";
  }
  std::string MillisOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Date)
      return "CAST(DATEDIFF(DAY FROM DATE '1899-12-30' TO " + C + ") * 86400000 AS VARCHAR(30))";
    if (T.Family == TFamily::Time) return "CAST(DATEDIFF(MILLISECOND FROM TIME '00:00:00' TO " + C + ") AS VARCHAR(30))";
    return "CAST(DATEDIFF(MILLISECOND FROM TIMESTAMP '1899-12-30 00:00:00' TO " + C + ") AS VARCHAR(30))";
  }
  std::string OrderOf(const std::string& C, bool Descending) const override {
    return Descending ? C + " DESC NULLS LAST" : C + " ASC NULLS FIRST";
  }
  std::string ExactOf(const TColumnType& T, const std::string& C) const override {
    // A FLOAT reckons in single precision on the server; the dataset's float
    // arithmetic is a double's.
    if (T.Family == TFamily::Single) return "CAST(" + C + " AS DOUBLE PRECISION)";
    // Integers reckon in 64 bits (a SMALLINT's or INTEGER's own arithmetic
    // overflows at its width).
    if (T.Family == TFamily::Int) return "CAST(" + C + " AS BIGINT)";
    return C;
  }
  // README: Firebird 3 reads an exact literal into 64 bits with its places
  // (9223372036854775807.001 is no literal of it).
  bool HoldsLiteral(const TColumnType&, const diff::TDecimal& D) const override {
    if (D.IsZero()) return true;
    diff::TDecimal Scaled = D;
    Scaled.Exponent = std::max(D.Exponent, 0L);
    return diff::IsIntegerWithin(Scaled, "-9223372036854775808", "9223372036854775807");
  }
  // Firebird 3 reads a float literal or text inexactly ('1e-50' is stored
  // 9.999999999999999e-51) and refuses text past 52 characters: a double is
  // given as the server's exact product of an integer of up to 53 bits and a
  // power of two.
  static std::string ExactDouble(double V) {
    if (V == 0) return std::signbit(V) ? "-0e0" : "0e0";
    int Exponent = 0;
    auto Mantissa = static_cast<std::int64_t>(std::ldexp(std::frexp(std::fabs(V), &Exponent), 53));
    int Power = Exponent - 53;
    // A subnormal's last place is 2^-1074: no power below it is a double.
    for (; Power < -1074; ++Power) Mantissa /= 2;
    return "(CAST(" + std::string(V < 0 ? "-" : "") + std::to_string(Mantissa) + " AS DOUBLE PRECISION) * POWER(2, " +
           std::to_string(Power) + "))";
  }
  // A FLOAT's number too: Firebird reads a literal past 18 digits as a
  // double, inexactly.
  std::string NumberLiteral(const TColumnType& T, const std::string& Plain) const override {
    if (T.Family != TFamily::Float && T.Family != TFamily::Single) return Plain;
    const double V = std::strtod(Plain.c_str(), nullptr);
    return std::isfinite(V) ? ExactDouble(V) : Plain;
  }
  std::string FloatKey(const TColumnType& T, const std::string& Literal) const override {
    return NumberLiteral(T, Literal);
  }
  // README: Firebird reads number text into the column's own integer before
  // it rounds it (a NUMERIC(9,3) refuses '71.7925000001'): an exact column is
  // given the number itself, which it rounds.
  std::string TypedNumber(TFamily F, const std::string& Text) const override {
    const auto D = diff::ParseDecimal(Text);
    if ((F == TFamily::Decimal || F == TFamily::Int) && D) return diff::PlainText(*D);
    // A float field reads text at its own precision, rounded once: the
    // server is given that double or single exactly.
    if (F == TFamily::Float || F == TFamily::Single) {
      const double V = F == TFamily::Float ? std::strtod(Text.c_str(), nullptr) : std::strtof(Text.c_str(), nullptr);
      if (D && std::isfinite(V)) return ExactDouble(V);
    }
    return diff::Quoted(Text);
  }
  // Firebird's words for integer arithmetic past 64 bits.
  bool OverflowError(const std::string& Error) const override {
    return Error.find("Integer overflow") != std::string::npos || TDiffDialect::OverflowError(Error);
  }
  std::string SingleOf(const std::string& Literal) const override { return "CAST(" + Literal + " AS FLOAT)"; }
  // Its CAST of a literal to FLOAT reads the literal as a double first.
  std::optional<std::string> SingleOfText(const std::string& Text) const override {
    const float V = std::strtof(Text.c_str(), nullptr);
    if (!std::isfinite(V)) return std::nullopt;
    return ExactDouble(static_cast<double>(V));
  }
  // A float's literals are given as doubles: their sums and products are the
  // server's double arithmetic, not the dataset's exact reckoning of
  // constants (README).
  bool ReckonsConstantsExactly(const TColumnType& T) const override {
    return T.Family != TFamily::Float && T.Family != TFamily::Single;
  }
  // README: Firebird's quotient of exact numbers keeps the places of its
  // operands together, cut.
  bool DividesExactly(const TColumnType& T) const override { return T.Family != TFamily::Decimal; }
  std::string DropOf(const std::string& Table) const override { return "DROP TABLE " + Table; }
  // LIKE refuses a pattern with letters past ASCII from a connection of the
  // character set NONE ("Malformed string"); STARTING WITH takes it.
  std::string PrefixOf(const std::string& Column, const std::string& Key) const override {
    return Column + " STARTING WITH " + Key;
  }
  // A literal from a connection of the character set NONE is no UTF8 text:
  // its LOWER folds ASCII letters only ('É' stays 'É'). The key is given in
  // the column's character set, whose LOWER folds every letter.
  std::string LowerOf(const std::string& Text) const override {
    if (!Text.empty() && Text.front() == '\'') return "LOWER(_UTF8 " + Text + ")";
    return TDiffDialect::LowerOf(Text);
  }
  // README: Firebird compares text padded with blanks.
  bool PadsText() const override { return true; }
};

class ZQueryDifferentialFirebirdTest : public DifferentialTest<FirebirdTest> {
 protected:
  std::string Protocol() const override { return "firebird"; }
  const TDiffDialect& Dialect() const override { return FDialect; }
  // README: a double written into an integer column stands for its exact
  // value, where Firebird's own cast of the double may miss it by one
  // (-6360817635657396 is stored -6360817635657397).
  std::string FloatLiteral(double V) const override {
    if (Type.Family == TFamily::Int && std::trunc(V) == V && std::fabs(V) < 9223372036854775808.0)
      return std::to_string(static_cast<long long>(V));
    return std::isfinite(V) ? FirebirdDialect::ExactDouble(V) : DifferentialTest::FloatLiteral(V);
  }
  FirebirdDialect FDialect;
};

TEST_F(ZQueryDifferentialFirebirdTest, IntegersAnswerAsTheServer) { Run({TFamily::Int}); }
TEST_F(ZQueryDifferentialFirebirdTest, DecimalsAnswerAsTheServer) { Run({TFamily::Decimal}); }
TEST_F(ZQueryDifferentialFirebirdTest, FloatsAnswerAsTheServer) { Run({TFamily::Float, TFamily::Single}); }
TEST_F(ZQueryDifferentialFirebirdTest, MomentsAnswerAsTheServer) {
  Run({TFamily::Date, TFamily::Time, TFamily::Timestamp});
}
TEST_F(ZQueryDifferentialFirebirdTest, TextAndBooleansAnswerAsTheServer) { Run({TFamily::Text, TFamily::Bool}); }

}  // namespace
}  // namespace tmx::test
