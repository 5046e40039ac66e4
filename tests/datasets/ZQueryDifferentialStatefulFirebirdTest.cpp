// Sequences of dataset operations checked against Firebird after every step
// (the generator and its rules: StatefulCases.h). Firebird keeps a moment to
// a tenth of a millisecond: the key whose values a row may not hold is a
// TIMESTAMP holding such tenths, and so are the keyless table's moments.
#include "tests/datasets/StatefulCases.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class FirebirdStatefulDialect : public TStatefulDialect {
 public:
  std::string Name() const override { return "Firebird"; }
  std::vector<TStatefulType> Types() const override {
    return {stateful::SingleType("FLOAT"),
            stateful::DoubleType("DOUBLE PRECISION"),
            stateful::DecimalType("DECIMAL(12,2)"),
            stateful::WideIntegerType("BIGINT"),
            stateful::TimeType("TIME", {{"time finer than a millisecond", "'10:11:12.1234'"},
                                        {"time finer than a millisecond", "'23:59:59.9999'"}}),
            stateful::TextKeyType(TextType(), true)};
  }
  std::string UnheldKind() const override { return "tenths of a millisecond"; }
  bool PadsText() const override { return true; }
  // A literal from a connection of the character set NONE counts bytes: so
  // does the comparison of lengths.
  std::string LengthOf(const std::string& C) const override { return "OCTET_LENGTH(" + C + ")"; }
  std::string TextType() const override { return "VARCHAR(12) CHARACTER SET UTF8"; }
  std::string KeyType() const override { return "TIMESTAMP"; }
  std::string HeldKey(int I) const override { return "'" + stateful::DateAfter2001(I) + " 12:00:00'"; }
  void SetHeldKey(TField* F, int I) const override { F->SetAsDateTime(stateful::ProgramDay2001(I) + 0.5); }
  std::string UnheldKey(int I) const override {
    return "'" + stateful::DateAfter2001(-1 - I) + " 12:00:00.1234'";
  }
  std::string MomentType() const override { return "TIMESTAMP"; }
  std::string FineMoment(int I) const override {
    return "'" + stateful::DateAfter2001(I) + " 10:11:12." + std::to_string(1001 + I * 797) + "'";
  }
  std::string PrefixOf(const std::string& C, const std::string& Prefix) const override {
    return C + " STARTING WITH '" + Prefix + "'";
  }
  std::string DropOf(const std::string& Table) const override { return "DROP TABLE " + Table; }
};

class ZQueryDifferentialStatefulFirebirdTest : public StatefulTest<FirebirdTest> {
 protected:
  std::string Protocol() const override { return "firebird"; }
  const TStatefulDialect& Dialect() const override { return FDialect; }
  FirebirdStatefulDialect FDialect;
};

TMX_STATEFUL_TESTS(ZQueryDifferentialStatefulFirebirdTest)

}  // namespace
}  // namespace tmx::test
