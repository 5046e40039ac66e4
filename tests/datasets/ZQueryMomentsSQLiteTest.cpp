// Moments on both sides of 1899-12-30 with times of day, through the query
// dataset over SQLite (the real library, in process): every ordering of
// moments (the variant manager's Compare, the filter, the cached rows'
// CompareRows, the sort, Locate and Lookup) against SQLite's own WHERE and
// ORDER BY of the ISO text it wrote for each moment; a moment written
// through a field against SQLite's own date arithmetic. A seeded generator
// makes the moments (TMX_MOMENTS_SEED=<n> replays a run; the seed is
// printed).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datasets/ZDataset.h"
#include "platform/classes/Variant.h"
#include "src/core/ZVariantManager.h"
#include "tests/datasets/SQLiteFileDataset.h"

namespace tmx::test {
namespace {

constexpr std::int64_t MsPerDay = 86400000;

std::uint64_t RunSeed() {
  static const std::uint64_t Seed = [] {
    const char* Given = std::getenv("TMX_MOMENTS_SEED");
    const std::uint64_t S = Given != nullptr ? std::strtoull(Given, nullptr, 10) : std::random_device{}();
    std::printf("Moments: TMX_MOMENTS_SEED=%" PRIu64 "\n", S);
    return S;
  }();
  return Seed;
}

int Sign(std::int64_t V) {
  return V < 0 ? -1 : V > 0 ? 1 : 0;
}

// A day (from 1899-12-30) and milliseconds into it.
struct TMoment {
  std::int64_t Day;
  std::int64_t Ms;
  // The date-time value by its documented rule: days since 1899-12-30,
  // the fraction the time of day, subtracted before that day.
  TDateTime Value() const {
    const double Fraction = static_cast<double>(Ms) / MsPerDay;
    return Day >= 0 ? static_cast<double>(Day) + Fraction : static_cast<double>(Day) - Fraction;
  }
  // SQLite's modifiers that make the moment from 1899-12-30.
  std::string Modifiers() const {
    char Buf[80];
    std::snprintf(Buf, sizeof Buf, "'1899-12-30', '%" PRId64 " days', '%" PRId64 ".%03d seconds'", Day,
                  Ms / 1000, static_cast<int>(Ms % 1000));
    return Buf;
  }
};

// Mostly the days around 1899-12-30, where a negative value's time counts
// against its day, with times of day at the quarters and anywhere; some
// days anywhere from the year 1 to 9999.
std::vector<TMoment> GeneratedMoments(std::mt19937_64& Rng, int Count) {
  std::vector<TMoment> Moments = {{-1, 6 * 3600000},
                                  {-1, 18 * 3600000},
                                  {-1, 12 * 3600000},
                                  {0, 6 * 3600000},
                                  {-1, MsPerDay - 1},
                                  {-2, 1},
                                  {0, 0},
                                  {-1, 0}};
  std::uniform_int_distribution<std::int64_t> Near(-4, 3), Far(-693593, 2958465), Ms(0, MsPerDay - 1),
      Quarter(0, 3);
  for (int I = 0; I < Count; ++I) {
    const std::int64_t Day = I % 3 == 2 ? Far(Rng) : Near(Rng);
    Moments.push_back({Day, I % 2 ? Quarter(Rng) * 6 * 3600000 : Ms(Rng)});
  }
  return Moments;
}

class ZQueryMomentsSQLiteTest : public SQLiteFileDatasetTest {
 protected:
  ZQueryMomentsSQLiteTest() : SQLiteFileDatasetTest("tmx-moments", "moments.db") {}
  // SQLite's own answer: the first column of every row, as text.
  std::vector<std::string> Ask(const std::string& Select) {
    TZQuery Q;
    Q.SetConnection(&Connection);
    Q.SQL().SetText(Select);
    Q.Open();
    std::vector<std::string> Result;
    for (Q.First(); !Q.Eof(); Q.Next())
      Result.push_back(Q.Fields()[0]->IsNull() ? "NULL" : Q.Fields()[0]->AsString());
    return Result;
  }
  std::vector<int> AskIds(const std::string& Select) {
    std::vector<int> Ids;
    for (const std::string& Id : Ask(Select)) Ids.push_back(std::stoi(Id));
    return Ids;
  }
  // The table m (id from 1, d the ISO text SQLite writes of each moment).
  void Store(const std::vector<TMoment>& Moments) {
    Connection.ExecuteDirect("CREATE TABLE m (id INTEGER PRIMARY KEY, d DATETIME)");
    Connection.StartTransaction();
    for (std::size_t I = 0; I < Moments.size(); ++I)
      Connection.ExecuteDirect("INSERT INTO m VALUES (" + std::to_string(I + 1) +
                               ", strftime('%Y-%m-%d %H:%M:%f', " + Moments[I].Modifiers() + "))");
    Connection.Commit();
  }
  void OpenTable() { OpenQuery("SELECT id, d FROM m ORDER BY id"); }
  std::vector<int> VisibleIds() {
    std::vector<int> Ids;
    for (Query->First(); !Query->Eof(); Query->Next()) Ids.push_back(Query->FieldByName("id")->AsInteger());
    return Ids;
  }
  std::string Seed() const { return "TMX_MOMENTS_SEED=" + std::to_string(RunSeed()); }
};

// Each moment's rank in SQLite's order of its text: equal texts share one.
TEST_F(ZQueryMomentsSQLiteTest, EveryOrderingOfMomentsIsSQLites) {
  std::mt19937_64 Rng(RunSeed());
  const std::vector<TMoment> Moments = GeneratedMoments(Rng, 150);
  Store(Moments);
  std::vector<std::int64_t> Rank;
  for (const std::string& R : Ask("SELECT (SELECT COUNT(*) FROM m AS o WHERE o.d < m.d) FROM m ORDER BY id"))
    Rank.push_back(std::stoll(R));
  const std::vector<std::string> Texts = Ask("SELECT CAST(d AS TEXT) FROM m ORDER BY id");
  ASSERT_EQ(Rank.size(), Moments.size());
  const auto Name = [&](std::size_t I) {
    return Seed() + " " + Texts[I] + " (" + std::to_string(Moments[I].Value()) + ")";
  };

  // Each disagreement counted, the first shown.
  int Disagreements = 0;
  std::string First;
  const auto Check = [&](const char* What, int Given, int Expected, std::size_t I, std::size_t J) {
    if (Given == Expected) return;
    if (Disagreements++ == 0)
      First = std::string(What) + ": " + Name(I) + " vs " + Name(J) + " gave " + std::to_string(Given) +
              ", SQLite's order " + std::to_string(Expected);
  };

  // The variant manager's Compare.
  IZVariantManager& Manager = *SoftVarManager();
  for (std::size_t I = 0; I < Moments.size(); ++I)
    for (std::size_t J = 0; J < Moments.size(); ++J)
      Check("Compare",
            Sign(Manager.Compare(EncodeDateTime(Moments[I].Value()), EncodeDateTime(Moments[J].Value()))),
            Sign(Rank[I] - Rank[J]), I, J);
  EXPECT_EQ(Disagreements, 0) << First;
  Disagreements = 0;

  // The cached rows' CompareRows, both ways.
  {
    Ref<IZStatement> Statement = Connection.DbcConnection()->CreateStatement();
    Statement->SetResultSetType(rtScrollInsensitive);
    Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT id, d FROM m ORDER BY id");
    ASSERT_TRUE(RS->Last());  // every row fetched
    const TIntegerDynArray Columns = {2};
    const TCompareFuncs Ascending = RS->GetCompareFuncs(Columns, {ckAscending});
    const TCompareFuncs Descending = RS->GetCompareFuncs(Columns, {ckDescending});
    const TCompareFuncs Equals = RS->GetCompareFuncs(Columns, {ckEquals});
    for (std::size_t I = 0; I < Moments.size(); ++I)
      for (std::size_t J = 0; J < Moments.size(); ++J) {
        const int Row1 = static_cast<int>(I) + 1, Row2 = static_cast<int>(J) + 1;
        const int Expected = Sign(Rank[I] - Rank[J]);
        Check("CompareRows ascending", Sign(RS->CompareRows(Row1, Row2, Columns, Ascending)), Expected, I, J);
        Check("CompareRows descending", Sign(RS->CompareRows(Row1, Row2, Columns, Descending)), -Expected, I,
              J);
        Check("CompareRows equals", RS->CompareRows(Row1, Row2, Columns, Equals) == 0, Expected == 0, I, J);
      }
    EXPECT_EQ(Disagreements, 0) << First;
  }

  OpenTable();
  // The filter against a literal, by every operator, against SQLite's
  // WHERE over the text (the literal in the stored text's form, whose order
  // as text is its order as a moment).
  std::uniform_int_distribution<std::size_t> Row(0, Moments.size() - 1);
  for (int Pivot = 0; Pivot < 30; ++Pivot) {
    const std::string Literal =
        Ask("SELECT strftime('%Y-%m-%d %H:%M:%f', " + Moments[Row(Rng)].Modifiers() + ")").at(0);
    for (const char* Op : {">", "<", ">=", "<=", "="}) {
      const std::string Condition = std::string("d ") + Op + " '" + Literal + "'";
      Query->SetFiltered(false);
      Query->SetFilter(Condition);
      Query->SetFiltered(true);
      EXPECT_EQ(VisibleIds(), AskIds("SELECT id FROM m WHERE " + Condition + " ORDER BY id"))
          << Seed() << " filter " << Condition;
    }
  }
  Query->SetFiltered(false);

  // The sort, equal moments in their order.
  Query->SetSortedFields("d");
  EXPECT_EQ(VisibleIds(), AskIds("SELECT id FROM m ORDER BY d, id")) << Seed();
  Query->SetSortedFields("");

  // Locate and Lookup by each moment's value find the first row holding it.
  for (std::size_t I = 0; I < Moments.size(); ++I) {
    const std::vector<int> First = AskIds("SELECT MIN(id) FROM m WHERE d = '" + Texts[I] + "'");
    const Variant Key = Variant::FromDateTime(Moments[I].Value());
    ASSERT_TRUE(Query->Locate("d", Key, {})) << Name(I);
    EXPECT_EQ(Query->FieldByName("id")->AsInteger(), First.at(0)) << Name(I);
    EXPECT_EQ(Query->Lookup("d", Key, "id").AsInteger(), First.at(0)) << Name(I);
  }
}

// The date-time -0.25 is 1899-12-30 06:00 as 0.25 is (the day is the
// integral part, the fraction the time whatever the sign): every compare
// takes them as one moment, every other moment of that day and the one
// before in its place.
TEST_F(ZQueryMomentsSQLiteTest, NegativeZeroDayIsThatDay) {
  IZVariantManager& Manager = *SoftVarManager();
  EXPECT_EQ(Manager.Compare(EncodeDateTime(-0.25), EncodeDateTime(0.25)), 0);
  EXPECT_LT(Manager.Compare(EncodeDateTime(-1.75), EncodeDateTime(-0.25)), 0);
  EXPECT_GT(Manager.Compare(EncodeDateTime(-1.75), EncodeDateTime(-1.25)), 0);
  Store({{0, 6 * 3600000}, {-1, 18 * 3600000}});
  OpenTable();
  ASSERT_TRUE(Query->Locate("d", Variant::FromDateTime(-0.25), {}));
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 1);
  Query->SetFilter("d > '1899-12-29 12:00:00'");
  Query->SetFiltered(true);
  EXPECT_EQ(VisibleIds(), AskIds("SELECT id FROM m WHERE d > '1899-12-29 12:00:00' ORDER BY id"));
}

// A moment written through a field is stored as the moment it is: SQLite's
// own arithmetic from 1899-12-30 by the value's whole days and the seconds
// of its fraction (rounded by SQLite to the millisecond) gives the text
// expected. Values just before midnight on both sides of 1899-12-30 round
// to the next day's midnight.
TEST_F(ZQueryMomentsSQLiteTest, FieldWritesTheMomentItIs) {
  std::mt19937_64 Rng(RunSeed() + 1);
  std::vector<TDateTime> Values = {-1.9999999999, -0.9999999999, 1.9999999999,       -2.0000000001,
                                   -1.75,         -1.25,         -693592.9999999999, -15018.99999999,
                                   0.9999999999,  45000.99999999};
  std::uniform_int_distribution<std::int64_t> Day(-700, 700), Far(-693592, 2958464);
  std::uniform_real_distribution<double> Fraction(0, 1);
  for (int I = 0; I < 200; ++I) {
    const double Whole = static_cast<double>(I % 2 ? Day(Rng) : Far(Rng));
    // Near a day's end half of the time: within a millisecond of midnight.
    const double F = I % 4 < 2 ? 1 - Fraction(Rng) * 1e-8 : Fraction(Rng);
    Values.push_back(Whole >= 0 ? Whole + F : Whole - F);
  }
  Connection.ExecuteDirect("CREATE TABLE m (id INTEGER PRIMARY KEY, d DATETIME)");
  for (std::size_t I = 0; I < Values.size(); ++I)
    Connection.ExecuteDirect("INSERT INTO m VALUES (" + std::to_string(I + 1) + ", NULL)");
  OpenTable();
  for (std::size_t I = 0; I < Values.size(); ++I) {
    ASSERT_TRUE(Query->Locate("id", Variant(static_cast<int>(I + 1)), {}));
    Query->Edit();
    Query->FieldByName("d")->SetAsDateTime(Values[I]);
    Query->Post();
  }
  const std::vector<std::string> Stored = Ask("SELECT strftime('%Y-%m-%d %H:%M:%f', d) FROM m ORDER BY id");
  for (std::size_t I = 0; I < Values.size(); ++I) {
    const double Whole = std::trunc(Values[I]);
    char Modifiers[120];
    std::snprintf(Modifiers, sizeof Modifiers, "'1899-12-30', '%.0f days', '%.17g seconds'", Whole,
                  std::fabs(Values[I] - Whole) * 86400);
    const std::string Expected =
        Ask(std::string("SELECT strftime('%Y-%m-%d %H:%M:%f', ") + Modifiers + ")").at(0);
    char Given[40];
    std::snprintf(Given, sizeof Given, "%.17g", Values[I]);
    EXPECT_EQ(Stored.at(I), Expected) << Seed() << " value " << Given;
  }
}

// A SQLite INT column holds 64 bits as INTEGER does: a millisecond stamp in
// it reads as SQLite holds it, and the rows after it read.
TEST_F(ZQueryMomentsSQLiteTest, IntColumnReadsWhatSQLiteHolds) {
  Connection.ExecuteDirect("CREATE TABLE s (id INT PRIMARY KEY, ms INT, n MEDIUMINT, k INT(9))");
  Connection.ExecuteDirect(
      "INSERT INTO s VALUES (1, 1700000000123, -9223372036854775808, 7), (2, 5, 9223372036854775807, 8), "
      "(3, -2147483649, NULL, 9)");
  OpenQuery("SELECT id, ms, n, k FROM s ORDER BY id");
  const std::vector<std::string> Ms = Ask("SELECT CAST(ms AS TEXT) FROM s ORDER BY id");
  const std::vector<std::string> N = Ask("SELECT CAST(n AS TEXT) FROM s ORDER BY id");
  std::size_t I = 0;
  for (Query->First(); !Query->Eof(); Query->Next(), ++I) {
    EXPECT_EQ(std::to_string(Query->FieldByName("ms")->AsLargeInt()), Ms.at(I));
    EXPECT_EQ(
        Query->FieldByName("n")->IsNull() ? "NULL" : std::to_string(Query->FieldByName("n")->AsLargeInt()),
        N.at(I));
  }
  EXPECT_EQ(I, 3u);
  EXPECT_EQ(Query->FieldByName("ms")->DataType(), ftLargeint);
  EXPECT_EQ(Query->FieldByName("k")->DataType(), ftInteger) << "a declared precision narrows";
  // Edited and found again by its value.
  ASSERT_TRUE(Query->Locate("ms", Variant(1700000000123LL), {}));
  Query->Edit();
  Query->FieldByName("ms")->SetAsLargeInt(1700000000124LL);
  Query->Post();
  EXPECT_EQ(Ask("SELECT CAST(ms AS TEXT) FROM s WHERE id = 1").at(0), "1700000000124");
}

}  // namespace
}  // namespace tmx::test
