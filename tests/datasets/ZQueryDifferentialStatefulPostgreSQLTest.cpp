// Sequences of dataset operations checked against PostgreSQL after every
// step (the generator and its rules: StatefulCases.h). The key whose values
// a row may not hold is a TIMESTAMP holding 'infinity' and '-infinity'; the
// keyless table's moments are in microseconds, PostgreSQL's default.
#include "tests/datasets/StatefulCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class PostgreSqlStatefulDialect : public TStatefulDialect {
 public:
  std::string Name() const override { return "PostgreSQL"; }
  std::vector<TStatefulType> Types() const override {
    return {stateful::SingleType("REAL"),
            stateful::DoubleType("DOUBLE PRECISION"),
            stateful::DecimalType("NUMERIC(12,2)"),
            stateful::WideIntegerType("BIGINT"),
            stateful::TimeType("TIME", {{"time finer than a millisecond", "'10:11:12.123456'"},
                                        {"time finer than a millisecond", "'23:59:59.999999'"}}),
            stateful::TextKeyType(TextType(), false),
            stateful::MoneyType("MONEY")};
  }
  std::string UnheldKind() const override { return "infinity"; }
  std::string MomentColumnType() const override { return "TIMESTAMP(3)"; }
  std::string TextType() const override { return "VARCHAR(12) COLLATE \"C\""; }
  std::string DecimalType() const override { return "NUMERIC(12,2)"; }
  std::string KeyType() const override { return "TIMESTAMP"; }
  std::string HeldKey(int I) const override { return "'" + stateful::DateAfter2001(I) + " 12:00:00'"; }
  void SetHeldKey(TField* F, int I) const override { F->SetAsDateTime(stateful::ProgramDay2001(I) + 0.5); }
  std::string UnheldKey(int I) const override { return I == 0 ? "'infinity'" : "'-infinity'"; }
  std::string MomentType() const override { return "TIMESTAMP"; }
  std::string FineMoment(int I) const override {
    return "'" + stateful::DateAfter2001(I) + " 10:11:12." + std::to_string(100001 + I * 7919) + "'";
  }
  std::string TextOf(const std::string& C) const override { return "CAST(" + C + " AS TEXT)"; }
};

class ZQueryDifferentialStatefulPostgreSQLTest : public StatefulTest<PostgreSqlTest> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
  const TStatefulDialect& Dialect() const override { return FDialect; }
  PostgreSqlStatefulDialect FDialect;
};

TMX_STATEFUL_TESTS(ZQueryDifferentialStatefulPostgreSQLTest)

}  // namespace
}  // namespace tmx::test
