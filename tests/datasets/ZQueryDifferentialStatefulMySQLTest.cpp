// Sequences of dataset operations checked against MariaDB after every step
// (the generator and its rules: StatefulCases.h). The key whose values a
// row may not hold is a DATE holding the zero date; the keyless table's
// moments are DATETIME(6).
#include "tests/datasets/StatefulCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Describes MariaDB to the shared stateful tests, which run sequences of dataset operations and
// check them against the server. The dialect gives column types, literals the dataset can or
// cannot hold, and the server's spelling of comparisons, ordering and casts; the fixture passes it
// on by reference. Two further tests repeat the integer-key and keyless shapes on MyISAM tables.
class MySqlStatefulDialect : public TStatefulDialect {
 public:
  std::string Name() const override { return "MySQL"; }
  std::vector<TStatefulType> Types() const override {
    TStatefulType Float = stateful::SingleType("FLOAT");
    // The server prints a FLOAT with six significant digits, so 1234.5678 arrives as 1234.57 and
    // no longer matches the stored value.
    Float.Unheld = {{"FLOAT past its 6 printed digits", "1234.5678"}, {"FLOAT past its 6 printed digits", "-98765.4321"}};
    TStatefulType Date;
    Date.Name = Date.Ddl = "DATE";
    // Held and Set must name the same day for the same I: one writes it as SQL, the other through
    // the field.
    Date.Held = [](int I) { return "'" + stateful::DateAfter2001(I) + "'"; };
    Date.Set = [](TField* F, int I) { F->SetAsDateTime(stateful::ProgramDay2001(I)); };
    // A zero month or day is no calendar date; the server stores it as written only if its SQL
    // mode permits zeros in dates.
    Date.Unheld = {{"partial zero date", "'2024-01-00'"}, {"partial zero date", "'2024-00-00'"}};
    Date.Moment = true;
    return {Float,
            stateful::DoubleType("DOUBLE"),
            stateful::DecimalType("DECIMAL(12,2)"),
            stateful::WideIntegerType("BIGINT"),
            stateful::TimeType("TIME(6)", {{"time finer than a millisecond", "'10:11:12.123456'"},
                                           {"time finer than a millisecond", "'23:59:59.999999'"}}),
            stateful::TextKeyType(TextType(), false),
            Date};
  }
  std::string UnheldKind() const override { return "zero date"; }
  // A plain DATETIME keeps whole seconds; the 3 keeps the milliseconds.
  std::string MomentColumnType() const override { return "DATETIME(3)"; }
  // MyISAM has no transactions, so a rollback does not undo its changes.
  std::string NonTransactionalOptions() const override { return " ENGINE=MyISAM"; }
  std::string IntegerType() const override { return "INT"; }
  // Trailing blanks count, as in the dataset.
  std::string TextType() const override { return "VARCHAR(12) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin"; }
  std::string KeyType() const override { return "DATE"; }
  std::string HeldKey(int I) const override { return "'" + stateful::DateAfter2001(I) + "'"; }
  void SetHeldKey(TField* F, int I) const override { F->SetAsDateTime(stateful::ProgramDay2001(I)); }
  // The index is ignored because there is a single zero date, which is why UnheldKinds answers 1.
  std::string UnheldKey(int) const override { return "'0000-00-00'"; }
  int UnheldKinds() const override { return 1; }
  std::string MomentType() const override { return "DATETIME(6)"; }
  // I = 0 gives .100001 and I = 1 gives .107920, both finer than a millisecond. The fraction stays
  // at six digits up to I = 113; a seventh digit would no longer fit the column's microseconds.
  std::string FineMoment(int I) const override {
    return "'" + stateful::DateAfter2001(I) + " 10:11:12." + std::to_string(100001 + I * 7919) + "'";
  }
  // The null-safe comparison: NULL <=> NULL is 1, where = would give NULL.
  std::string SameAs(const std::string& A, const std::string& B) const override { return A + " <=> " + B; }
  // MariaDB's own order puts NULL first ascending and last descending.
  std::string OrderOf(const std::string& C, bool Descending) const override { return Descending ? C + " DESC" : C; }
  // CAST has no TEXT target here, so CHAR is used.
  std::string TextOf(const std::string& C) const override { return "CAST(" + C + " AS CHAR)"; }
};

class ZQueryDifferentialStatefulMySQLTest : public StatefulTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  const TStatefulDialect& Dialect() const override { return FDialect; }
  MySqlStatefulDialect FDialect;
};

TMX_STATEFUL_TESTS(ZQueryDifferentialStatefulMySQLTest)
TEST_F(ZQueryDifferentialStatefulMySQLTest, IntegerKeyMyISAM) {
  RunNonTransactional(TStatefulShape::IntegerKey, "IntegerKeyMyISAM");
}
TEST_F(ZQueryDifferentialStatefulMySQLTest, NoKeyMyISAM) { RunNonTransactional(TStatefulShape::NoKey, "NoKeyMyISAM"); }

}  // namespace
}  // namespace tmx::test
