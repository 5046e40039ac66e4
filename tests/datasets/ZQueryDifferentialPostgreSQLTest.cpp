// The query dataset against PostgreSQL's own SQL, over generated values and
// operations (the generator and its rules: DifferentialCases.h), and the
// driver's reading of money text against the server's own money input.
#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"
#include "tests/datasets/DifferentialCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

using diff::TColumnType;
using diff::TFamily;
using diff::TRng;
using diff::Millis;
using diff::RandomDate;
using diff::Two;

using diff::IntegerType;

// Checks the query dataset's answers against PostgreSQL's for the column types listed here, then
// the driver's reading of money text against the server's money input. PostgreSqlDialect supplies
// the columns, their edge literals and generators, and turns column names and literals into
// PostgreSQL expressions. The fixture hands that dialect to the shared DifferentialTest, and the
// short tests choose type families through Run. The money text test goes without the dialect: it
// sets a locale, derives a format from the server's samples, and compares PlainMoneyText with the
// server case by case.
TColumnType NumericType(int Precision, int Scale) { return diff::DecimalType("NUMERIC", Precision, Scale); }

class PostgreSqlDialect : public TDiffDialect {
 public:
  // Edge literals are SQL text, quoted where the spelling matters: a bare -0 is the integer zero
  // and loses its sign, while '-0' goes through the float type's own input and keeps it. TEXT is
  // collated "C" so that the server orders by bytes, whatever the database's locale.
  std::vector<TColumnType> Types() const override {
    const auto Double = [](TRng& R) { return diff::RandomDouble(R); };
    return {
        IntegerType("SMALLINT", "-32768", "32767"),
        IntegerType("INTEGER", "-2147483648", "2147483647"),
        IntegerType("BIGINT", "-9223372036854775808", "9223372036854775807"),
        NumericType(10, 0), NumericType(15, 0), NumericType(30, 0), NumericType(12, 2), NumericType(15, 6),
        NumericType(38, 10), NumericType(60, 30),
        {"DOUBLE PRECISION", "DOUBLE PRECISION", TFamily::Float, 0,
         {"0", "'-0'", "'NaN'", "'Infinity'", "'-Infinity'", "1e23", "1.7976931348623157e308",
          "-1.7976931348623157e308", "2.2250738585072014e-308", "4.9e-324", "1234567890123456.7",
          "9007199254740993", "0.1", "-2.5", "9.2233720368547758e18"},
         Double},
        {"REAL", "REAL", TFamily::Single, 0,
         {"0", "'-0'", "'NaN'", "'Infinity'", "'-Infinity'", "3.4028234e38", "-3.4028234e38", "1.17549435e-38",
          "1.4e-45", "1e-40", "0.1", "16777217", "0.00005"},
         Double},
        {"MONEY", "MONEY", TFamily::Money, 2,
         // README: money is read and written within the currency's range.
         {"0.01", "-0.01", "922337203685477.57", "-922337203685477.57", "12.34", "0",
          "0.00495", "12.344999", "1234567.5"},
         [](TRng& R) { return diff::RandomDecimal(R, 14, 4); }},
        {"DATE", "DATE", TFamily::Date, 0,
         {"'0001-01-01'", "'9999-12-31'", "'1899-12-30'", "'1899-12-29'", "'2000-02-29'", "'10000-01-01'",
          "'4713-01-01 BC'", "'0001-12-31 BC'"},
         [](TRng& R) { return "'" + RandomDate(R) + "'"; }},
        {"TIME", "TIME(6)", TFamily::Time, 6,
         // README: a moment keeps milliseconds, so none finer is drawn.
         {"'24:00:00'", "'23:59:59.999'", "'00:00:00'", "'12:34:56.5'", "'00:00:00.001'"},
         [](TRng& R) {
           return "'" + Two(diff::Pick(R, 24)) + ":" + Two(diff::Pick(R, 60)) + ":" + Two(diff::Pick(R, 60)) + "." +
                  Millis(R) + "'";
         }},
        {"TIMESTAMP", "TIMESTAMP(6)", TFamily::Timestamp, 6,
         {"'10000-01-01 00:00:00'", "'4713-01-01 00:00:00 BC'", "'0001-01-01 00:00:00'",
          "'9999-12-31 23:59:59.999'", "'1899-12-29 06:00:00'", "'1970-01-01 00:00:00.5'",
          "'294276-12-31 23:59:59'", "'0001-12-31 23:59:59 BC'"},
         [](TRng& R) {
           return "'" + RandomDate(R) + " " + Two(diff::Pick(R, 24)) + ":" + Two(diff::Pick(R, 60)) + ":" +
                  Two(diff::Pick(R, 60)) + "." + Millis(R) + "'";
         }},
        {"TEXT", "TEXT COLLATE \"C\"", TFamily::Text, 0,
         {"''", "'a'", "'A'", "'a '", "' '", "'ab''c'", "'é'", "'日本'", "'Z'", "'_%'", "'10'", "'9'"},
         [](TRng& R) { return diff::Quoted(diff::RandomDigits(R, 1 + static_cast<int>(diff::Pick(R, 3)))); }},
        {"BOOLEAN", "BOOLEAN", TFamily::Bool, 0, {"TRUE", "FALSE"},
         [](TRng& R) { return diff::Chance(R, 50) ? std::string("TRUE") : std::string("FALSE"); }},
    };
  }
  // README: money past the currency range is no field's value (a read of it
  // raises; the row takes edits of its other columns).
  std::vector<std::string> UnheldLiterals(const TColumnType& T) const override {
    // The first pair is the two ends of the server's money, a 64-bit count of cents. The second
    // pair lies just past 922337203685477.5807, where a 64-bit count of ten-thousandths ends.
    if (T.Family != TFamily::Money) return {};
    return {"92233720368547758.07", "-92233720368547758.08", "922337203685477.59", "-922337203685477.59"};
  }
  // A money value cast straight to text comes out in the lc_monetary format, with a currency sign
  // and grouping. Going through NUMERIC gives plain digits.
  std::string TextOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Money) return "CAST(CAST(" + C + " AS NUMERIC) AS TEXT)";
    return "CAST(" + C + " AS TEXT)";
  }
  // Days are counted from 1899-12-30 and stay signed and linear before it: 1899-12-29 06:00 is 18
  // hours earlier, so -64800 / 86400 gives -0.75. Subtracting two DATEs already yields whole days,
  // while a TIME is its seconds over 86400, so 24:00:00 gives 1.
  std::string DaysOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Date) return "CAST(" + C + " - DATE '1899-12-30' AS TEXT)";
    if (T.Family == TFamily::Time) return "CAST(EXTRACT(EPOCH FROM " + C + ") / 86400 AS TEXT)";
    return "CAST(EXTRACT(EPOCH FROM (" + C + " - TIMESTAMP '1899-12-30')) / 86400 AS TEXT)";
  }
  // The day difference is an INTEGER on the server, and 9999-12-31 is 2958465 days on, so
  // multiplying by 86400000 without the BIGINT cast would overflow. FLOOR rounds towards the past
  // on both sides of the origin, where truncation would turn round at it.
  std::string MillisOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Date) return "CAST(CAST(" + C + " - DATE '1899-12-30' AS BIGINT) * 86400000 AS TEXT)";
    if (T.Family == TFamily::Time) return "CAST(FLOOR(EXTRACT(EPOCH FROM " + C + ") * 1000) AS TEXT)";
    return "CAST(FLOOR(EXTRACT(EPOCH FROM (" + C + " - TIMESTAMP '1899-12-30')) * 1000) AS TEXT)";
  }
  // PostgreSQL by itself puts NULL last ascending and first descending, so both directions need
  // the NULLS clause to get the opposite placement.
  std::string OrderOf(const std::string& C, bool Descending) const override {
    return Descending ? C + " DESC NULLS LAST" : C + " ASC NULLS FIRST";
  }
  // NUMERIC keeps integer division from dropping its fraction: 7 / 2 is 3 between INTEGERs and 3.5
  // here. A NUMERIC or DOUBLE PRECISION column passes unchanged.
  std::string ExactOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Int || T.Family == TFamily::Money) return "CAST(" + C + " AS NUMERIC)";
    // A REAL reckons in single precision on the server; the dataset's float
    // arithmetic is a double's.
    if (T.Family == TFamily::Single) return "CAST(" + C + " AS DOUBLE PRECISION)";
    return C;
  }
  // The counterpart of ExactOf for the other operand, so that both sides are NUMERIC. Float
  // literals stay bare: a quoted one such as 'NaN' then takes its type from the operand beside it.
  std::string ExactLiteral(const TColumnType& T, const std::string& Literal) const override {
    if (T.Family == TFamily::Float || T.Family == TFamily::Single) return Literal;
    return "CAST(" + Literal + " AS NUMERIC)";
  }
  // Rounds the literal as the column did. A REAL holding 0.1 widens to about 0.10000000149, which
  // does not equal the double 0.1, and 16777217 is held as 16777216.
  std::string SingleOf(const std::string& Literal) const override { return "CAST(" + Literal + " AS REAL)"; }
};

class ZQueryDifferentialPostgreSQLTest : public DifferentialTest<PostgreSqlTest> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
  const TDiffDialect& Dialect() const override { return FDialect; }
  // SetAsFloat hands the column a double: the server's answer is that of the
  // double's binary value (its cast), not of its shortest text read as a
  // decimal (-4.689108560622149e+16 is -46891085606221488). Money takes no
  // double.
  std::string FloatLiteral(double V) const override {
    const std::string Literal = DifferentialTest::FloatLiteral(V);
    return Type.Family == TFamily::Money ? Literal : "CAST(" + Literal + " AS DOUBLE PRECISION)";
  }
  // The lambda copies only the initializer_list's handle; its elements live until the caller's Run
  // statement ends, so the filter must not be kept beyond that call.
  void Run(std::initializer_list<TFamily> Families) {
    RunTypes([Families](const TColumnType& T) {
      return std::find(Families.begin(), Families.end(), T.Family) != Families.end();
    });
  }
  PostgreSqlDialect FDialect;
};

TEST_F(ZQueryDifferentialPostgreSQLTest, IntegersAnswerAsTheServer) { Run({TFamily::Int}); }
TEST_F(ZQueryDifferentialPostgreSQLTest, DecimalsAnswerAsTheServer) { Run({TFamily::Decimal}); }
// REAL is a family of its own, so it has to be named beside Float to be run.
TEST_F(ZQueryDifferentialPostgreSQLTest, FloatsAnswerAsTheServer) { Run({TFamily::Float, TFamily::Single}); }
TEST_F(ZQueryDifferentialPostgreSQLTest, MoneyAnswersAsTheServer) { Run({TFamily::Money}); }
TEST_F(ZQueryDifferentialPostgreSQLTest, MomentsAnswerAsTheServer) {
  Run({TFamily::Date, TFamily::Time, TFamily::Timestamp});
}
TEST_F(ZQueryDifferentialPostgreSQLTest, TextAndBooleansAnswerAsTheServer) { Run({TFamily::Text, TFamily::Bool}); }

// Money text under each installed monetary locale, the server's own texts
// and mutations of them: the driver reads a text exactly when the server
// writes that text for some amount (it reads it back as itself), as that
// amount.
TEST_F(ZQueryDifferentialPostgreSQLTest, MoneyTextReadsAsTheServerWritesIt) {
  // Seeded from RunSeed, so the same seed draws the same amounts and mutations, given the same
  // locales.
  TRng R(RunSeed);
  const std::vector<std::string> Pieces = {"0", "1", "5", "9", "-", "(", ")", ",", ".", " ", "$", "e", "+"};
  for (const char* Locale : {"C", "ja_JP.utf8", "ar_BH.utf8", "pt_BR.utf8"}) {
    // A locale the server does not have fails the SET and is passed over. The setting has to come
    // before the samples and the casts below, since it decides how they are written.
    if (!Exec(std::string("SET lc_monetary = '") + Locale + "'")) continue;
    const auto Samples = Ask(kMoneyFormatSamplesSQL);
    ASSERT_EQ(Samples.Error, "");
    TZMoneyFormat Format;
    ASSERT_TRUE(MoneyFormatOf(*Samples.Rows.at(0).at(0), Format)) << *Samples.Rows.at(0).at(0);
    for (int Case = 0; Case < CaseCount * 2; ++Case) {
      // The server writes the starting text itself, so a case left without edits must be read by
      // the driver.
      const auto Written = Ask("SELECT CAST(CAST(" + diff::RandomDecimal(R, 1 + diff::Pick(R, 9), 3) +
                               " AS MONEY) AS TEXT)");
      std::string Text = *Written.Rows.at(0).at(0);
      // A mutation: a piece put in, taken out or replaced.
      const std::uint64_t Edits = diff::Pick(R, 3);
      for (std::uint64_t E = 0; E < Edits; ++E) {
        // The position may be one past the last byte, where an insertion appends; removal and
        // replacement check for it and do nothing there.
        const std::size_t At = diff::Pick(R, Text.size() + 1);
        switch (diff::Pick(R, 3)) {
          case 0: Text.insert(At, diff::PickOf(R, Pieces)); break;
          // A byte of 0x80 or more is part of a multi-byte UTF-8 character, such as a currency
          // sign, and is not taken out singly.
          case 1: if (At < Text.size() && static_cast<unsigned char>(Text[At]) < 0x80) Text.erase(At, 1); break;
          default: if (At < Text.size() && static_cast<unsigned char>(Text[At]) < 0x80) Text.replace(At, 1, diff::PickOf(R, Pieces));
        }
      }
      const auto Server = Ask("SELECT CAST(CAST(" + diff::Quoted(Text) + " AS MONEY) AS TEXT), CAST(CAST(" +
                              diff::Quoted(Text) + " AS MONEY) AS NUMERIC)");
      // Being accepted is not enough: under C the server reads 5 but writes $5.00, so the text 5
      // counts as not written. The error is tested first because a refused text leaves no row to
      // look at.
      const bool Writes = Server.Error.empty() && Server.Rows.at(0).at(0) == Text;
      RawByteString Plain;
      const bool Reads = PlainMoneyText(Text.data(), Text.size(), Format, Plain);
      CaseTag = "seed " + std::to_string(RunSeed) + " money text under " + Locale + " '" + Text + "'";
      // The server's amount is read from the row only when Writes is true, so a refused cast is
      // not dereferenced. In the branch below Reads equals Writes, so the row exists there too.
      if (Writes != Reads) {
        Disagree(std::string(Writes ? "the server writes it as " + *Server.Rows.at(0).at(1) : "the server never writes it") +
                 ", the driver " + (Reads ? "reads " + Plain : std::string("refuses it")));
      } else if (Reads) {
        // Amounts are compared as parsed decimals, and a driver text that does not parse counts as
        // a disagreement.
        const auto Want = diff::ParseDecimal(*Server.Rows.at(0).at(1)), Got = diff::ParseDecimal(Plain);
        if (!Got || !(*Want == *Got)) Disagree("the server's amount " + *Server.Rows.at(0).at(1) + ", the driver reads " + Plain);
      }
    }
  }
  // Disagreements gather over the locales and fail the test once, here, so one bad case does not
  // hide later ones.
  for (const std::string& D : Disagreements) std::printf("%s\n", D.c_str());
  EXPECT_TRUE(Disagreements.empty()) << Disagreements.size() << " disagreements (replay with TMX_DIFF_SEED="
                                     << RunSeed << ")";
}

}  // namespace
}  // namespace tmx::test
