// Sequences of dataset operations checked against SQLite (the real library,
// in process) after every step (the generator and its rules:
// StatefulCases.h). The key whose values a row may not hold is MONEY
// holding 1e20 and -1e20, past the currency's range; the keyless table's
// moments are texts in microseconds.
#include "tests/datasets/SQLiteFileTest.h"
#include "tests/datasets/StatefulCases.h"

namespace tmx::test {
namespace {

class SQLiteStatefulDialect : public TStatefulDialect {
 public:
  std::string Name() const override { return "SQLite"; }
  std::vector<TStatefulType> Types() const override {
    TStatefulType Int = stateful::WideIntegerType("INT");
    Int.Walk = "integer past 32 bits";
    TStatefulType Date;
    Date.Name = Date.Ddl = "DATETIME";
    Date.Held = [](int I) { return "'" + stateful::DateAfter2001(I) + " 12:00:00.000'"; };
    Date.Set = [](TField* F, int I) { F->SetAsDateTime(stateful::ProgramDay2001(I) + 0.5); };
    Date.Unheld = {{"text that is no moment", "'no moment'"}, {"value that is no moment", "-1"}};
    Date.Moment = true;
    std::vector<TStatefulType> Out = {stateful::SingleType("REAL"),
                                      stateful::DoubleType("DOUBLE"),
                                      stateful::DecimalType("DECIMAL(12,2)"),
                                      stateful::TimeType("TIME", {{"time finer than a millisecond", "'10:11:12.123456'"}}),
                                      stateful::TextKeyType(TextType(), false),
                                      Date};
    Out.push_back(Int);
    return Out;
  }
  std::string UnheldKind() const override { return "money past the currency's range"; }
  std::string LengthOf(const std::string& C) const override { return "length(" + C + ")"; }
  // SQLite's LIKE ignores the case of ASCII letters; GLOB does not.
  std::string PrefixOf(const std::string& C, const std::string& Prefix) const override {
    return C + " GLOB '" + Prefix + "*'";
  }
  std::string DecimalType() const override { return "NUMERIC(12,2)"; }
  std::string KeyType() const override { return "MONEY"; }
  std::string HeldKey(int I) const override {
    const int Cents = (I + 1) * 125;
    return std::to_string(Cents / 100) + "." + diff::Two(static_cast<std::uint64_t>(Cents % 100));
  }
  void SetHeldKey(TField* F, int I) const override { F->SetAsCurrency(Currency::FromScaled((I + 1) * 12500)); }
  std::string UnheldKey(int I) const override { return I == 0 ? "1e20" : "-1e20"; }
  std::string MomentType() const override { return "DATETIME"; }
  std::string FineMoment(int I) const override {
    return "'" + stateful::DateAfter2001(I) + " 10:11:12." + std::to_string(100001 + I * 7919) + "'";
  }
  std::string SameAs(const std::string& A, const std::string& B) const override { return A + " IS " + B; }
  // A moment is a text in SQLite: the same moment may be written with or
  // without its places. A value that is no moment (julianday NULL) is the
  // same only as itself: never NULL.
  std::string SameValue(bool Moment, const std::string& A, const std::string& B) const override {
    if (!Moment) return SameAs(A, B);
    return "(CASE WHEN julianday(" + A + ") IS NULL OR julianday(" + B + ") IS NULL THEN " + SameAs(A, B) +
           " ELSE julianday(" + A + ") = julianday(" + B + ") END)";
  }
  // SQLite's own order puts NULL first ascending and last descending.
  std::string OrderOf(const std::string& C, bool Descending) const override { return Descending ? C + " DESC" : C; }
  std::string TextOf(const std::string& C) const override { return "CAST(" + C + " AS TEXT)"; }
  bool SumsDecimalsExactly() const override { return false; }
  std::string ModOf(const std::string& C, int M) const override { return "(" + C + " % " + std::to_string(M) + ")"; }
};

class ZQueryDifferentialStatefulSQLiteTest : public StatefulTest<SQLiteFileTest> {
 protected:
  std::string Protocol() const override { return "sqlite"; }
  const TStatefulDialect& Dialect() const override { return FDialect; }
  // The test's own file: no wait for the disk after each statement.
  void Connected(TZConnection& C) override { C.ExecuteDirect("PRAGMA synchronous = OFF"); }
  SQLiteStatefulDialect FDialect;
};

TMX_STATEFUL_TESTS(ZQueryDifferentialStatefulSQLiteTest)

}  // namespace
}  // namespace tmx::test
