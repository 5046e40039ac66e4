// The query dataset against Firebird's own SQL, over generated values and
// operations (the generator and its rules: DifferentialCases.h), for the
// types Firebird has among the moments, text and booleans.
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
    return {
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
    return "CAST(" + C + " AS VARCHAR(40))";
  }
  std::string DaysOf(const TColumnType& T, const std::string& C) const override {
    if (T.Family == TFamily::Date) return "CAST(DATEDIFF(DAY FROM DATE '1899-12-30' TO " + C + ") AS VARCHAR(30))";
    if (T.Family == TFamily::Time)
      return "CAST(DATEDIFF(MILLISECOND FROM TIME '00:00:00' TO " + C + ") / 86400000e0 AS VARCHAR(40))";
    return "CAST(DATEDIFF(MILLISECOND FROM TIMESTAMP '1899-12-30 00:00:00' TO " + C +
           ") / 86400000e0 AS VARCHAR(40))";
  }
  std::string OrderOf(const std::string& C, bool Descending) const override {
    return Descending ? C + " DESC NULLS LAST" : C + " ASC NULLS FIRST";
  }
  std::string ExactOf(const TColumnType&, const std::string& C) const override { return C; }
  std::string SingleOf(const std::string& Literal) const override { return "CAST(" + Literal + " AS FLOAT)"; }
  std::string DropOf(const std::string& Table) const override { return "DROP TABLE " + Table; }
  // LIKE refuses a pattern with letters past ASCII from a connection of the
  // character set NONE ("Malformed string"); STARTING WITH takes it.
  std::string PrefixOf(const std::string& Column, const std::string& Key) const override {
    return Column + " STARTING WITH " + Key;
  }
  // README: Firebird compares text padded with blanks.
  bool PadsText() const override { return true; }
};

class ZQueryDifferentialFirebirdTest : public DifferentialTest<FirebirdTest> {
 protected:
  std::string Protocol() const override { return "firebird"; }
  const TDiffDialect& Dialect() const override { return FDialect; }
  FirebirdDialect FDialect;
};

TEST_F(ZQueryDifferentialFirebirdTest, MomentsAnswerAsTheServer) {
  Run({TFamily::Date, TFamily::Time, TFamily::Timestamp});
}
TEST_F(ZQueryDifferentialFirebirdTest, TextAndBooleansAnswerAsTheServer) { Run({TFamily::Text, TFamily::Bool}); }

}  // namespace
}  // namespace tmx::test
