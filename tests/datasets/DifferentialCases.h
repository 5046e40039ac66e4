// A differential test of the query dataset against the server's own SQL.
// For each column type a seeded generator fills a table with edge and random
// values and draws operations on it: filters, sort, Locate, Lookup, both
// kinds of master/detail link, reads through every accessor and writes
// posted and read back. Each answer is asked of the server (its WHERE, its
// ORDER BY, the text of the value) and the dataset must give the same, or
// raise where the server holds no value the accessor's type can carry.
//
// Rules where SQL and the dataset differ by design (stated here, asked of
// the server accordingly):
// - A comparison with NULL in a filter: SQL's answer is unknown; every
//   comparison the generator writes is guarded by "c IS NOT NULL AND".
// - Sort: a NULL is below every value (first ascending, last descending);
//   ties are broken by the primary key on both sides.
// - Text compares and sorts by the user's locale (ICU's collation of the
//   program's locale), trailing blanks included: the server is given each
//   text's rank in that order (no server's collation here is ICU's).
// - "/" of two integers truncates toward zero.
// - Master/detail: a NULL on either side matches nothing, as in SQL's join.
// - A literal or key compared with a single column is read as a single.
// - An integer column takes no fraction: writing one raises.
// - A narrowing (AsInteger, AsLargeInt, AsCurrency) gives the exact value or
//   raises; currency rounds past four places, half away from zero. AsFloat
//   gives the double nearest the value. A moment outside years 1-9999 raises
//   on read. A write the server refuses must raise; a write the server
//   accepts only by narrowing the value may raise instead.
//
// - A moment is written as a person types it into its field (in the
//   program's format, dd/mm/yyyy hh:nn:ss.zzz) and by SetAsDateTime (a day
//   count; a date field takes its day, a time field its time of day); the
//   server is given the same moment in its ISO form, and what each stored is
//   compared by the server's text of it. A moment read is compared to the
//   millisecond with the server's count of milliseconds.
//
// Each type's run prints, per operation, the checks judged against the
// server and those a rule above or the README's excused. A type whose
// writes were all excused fails.
//
// TMX_DIFF_SEED=<n> replays a run (the seed of each run is printed);
// TMX_DIFF_CASES=<n> sets the number of cases per type.
#pragma once

#include <gtest/gtest.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/classes/DateUtils.h"
#include "platform/dataset/DataLinks.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/DifferentialValues.h"
#include "tests/datasets/QueryRows.h"
#include "tests/datasets/UserLocale.h"

namespace tmx::test {

namespace diff {

enum class TFamily { Int, UInt, Decimal, Float, Single, Money, Date, Time, Timestamp, Text, Bool };

inline bool IsNumeric(TFamily F) {
  return F == TFamily::Int || F == TFamily::UInt || F == TFamily::Decimal || F == TFamily::Float ||
         F == TFamily::Single || F == TFamily::Money;
}
inline bool IsTemporal(TFamily F) { return F == TFamily::Date || F == TFamily::Time || F == TFamily::Timestamp; }

// One column type of one server: its DDL, its family, the literals that
// probe its edges and a generator of random literals.
struct TColumnType {
  std::string Name;
  std::string Sql;
  TFamily Family;
  int Scale = 0;  // places of a decimal
  std::vector<std::string> Edges;
  std::function<std::string(std::mt19937_64&)> Random;
};

using TRng = std::mt19937_64;

inline std::uint64_t Pick(TRng& R, std::uint64_t N) { return N == 0 ? 0 : R() % N; }
inline bool Chance(TRng& R, int Percent) { return static_cast<int>(R() % 100) < Percent; }
template <class T>
const T& PickOf(TRng& R, const std::vector<T>& Items) {
  return Items[Pick(R, Items.size())];
}

// Random digits, the first not zero.
inline std::string RandomDigits(TRng& R, int Count) {
  std::string Out;
  for (int I = 0; I < Count; ++I) Out += static_cast<char>('0' + (I == 0 ? 1 + Pick(R, 9) : Pick(R, 10)));
  return Out;
}

// A random decimal of up to IntDigits integer digits and Places places.
inline std::string RandomDecimal(TRng& R, int IntDigits, int Places) {
  std::string Out = Chance(R, 40) ? "-" : "";
  const int Whole = static_cast<int>(Pick(R, static_cast<std::uint64_t>(IntDigits) + 1));
  Out += Whole == 0 ? "0" : RandomDigits(R, Whole);
  if (Places > 0) {
    const int Frac = 1 + static_cast<int>(Pick(R, static_cast<std::uint64_t>(Places)));
    Out += ".";
    for (int I = 0; I < Frac; ++I) Out += static_cast<char>('0' + Pick(R, 10));
  }
  return Out;
}

inline std::string RandomDouble(TRng& R) {
  switch (Pick(R, 4)) {
    case 0: return ShortestText(std::ldexp(static_cast<double>(R() >> 11) / 9007199254740992.0,
                                           static_cast<int>(Pick(R, 2098)) - 1074) * (Chance(R, 50) ? -1 : 1));
    case 1: return RandomDecimal(R, 6, 6);
    case 2: return RandomDecimal(R, 17, 3);
    default: {
      double D;
      const std::uint64_t Bits = R();
      std::memcpy(&D, &Bits, sizeof D);
      return std::isfinite(D) ? ShortestText(D) : "0.5";
    }
  }
}

// Pieces of random moments: two digits, three of milliseconds, a date of
// the years 1-9999 (most near the present).
inline std::string Two(std::uint64_t V) { return (V < 10 ? "0" : "") + std::to_string(V); }
inline std::string Millis(TRng& R) {
  const std::string V = std::to_string(Pick(R, 1000));
  return std::string(3 - V.size(), '0') + V;
}
inline std::string RandomDate(TRng& R) {
  const std::uint64_t Year = Chance(R, 70) ? 1850 + Pick(R, 250) : 1 + Pick(R, 9999);
  std::string Y = std::to_string(Year);
  Y = std::string(4 - Y.size(), '0') + Y;
  return Y + "-" + Two(1 + Pick(R, 12)) + "-" + Two(1 + Pick(R, 28));
}
inline std::string RandomTimeOfDay(TRng& R) {
  return Two(Pick(R, 24)) + ":" + Two(Pick(R, 60)) + ":" + Two(Pick(R, 60)) + "." + Millis(R);
}

inline std::string Quoted(const std::string& Text) {
  std::string Out = "'";
  for (char C : Text) Out += C == '\'' ? std::string("''") : std::string(1, C);
  return Out + "'";
}

// Types that servers share: a DATE of the years 1-9999, a text column
// (its DDL and the literals that probe its edges) and a BOOLEAN.
inline TColumnType DateType() {
  return {"DATE", "DATE", TFamily::Date, 0,
          {"'0001-01-01'", "'9999-12-31'", "'1899-12-30'", "'1899-12-29'", "'2000-02-29'", "'1000-01-01'"},
          [](TRng& R) { return "'" + RandomDate(R) + "'"; }};
}
inline TColumnType TextType(const std::string& Name, const std::string& Sql, std::vector<std::string> Edges) {
  return {Name, Sql, TFamily::Text, 0, std::move(Edges),
          [](TRng& R) { return Quoted(RandomDigits(R, 1 + static_cast<int>(Pick(R, 3)))); }};
}
// An integer type of the range Low to High, and an exact decimal type
// (Keyword: NUMERIC or DECIMAL) of the precision and scale.
inline TColumnType IntegerType(const std::string& Sql, const std::string& Low, const std::string& High) {
  return {Sql, Sql, TFamily::Int, 0,
          {Low, High, "0", "1", "-1", "2147483647", "-2147483648", "2147483648", "9007199254740993"},
          [Low](TRng& R) {
            return (Chance(R, 40) ? "-" : "") + RandomDigits(R, 1 + static_cast<int>(Pick(R, Low.size() - 1)));
          }};
}
inline TColumnType DecimalType(const std::string& Keyword, int Precision, int Scale) {
  const std::string Nines = std::string(static_cast<std::size_t>(Precision - Scale), '9') +
                            (Scale > 0 ? "." + std::string(static_cast<std::size_t>(Scale), '9') : "");
  const std::string Step = Scale > 0 ? "0." + std::string(static_cast<std::size_t>(Scale - 1), '0') + "1" : "1";
  const std::string Sql = Keyword + "(" + std::to_string(Precision) + "," + std::to_string(Scale) + ")";
  return {Sql, Sql, TFamily::Decimal, Scale,
          {Nines, "-" + Nines, Step, "-" + Step, "0", "5", "0.5", "2.5", "-2.5", "9007199254740993",
           "9223372036854775807", "-9223372036854775808", "922337203685477.5807", "922337203685477.5808",
           "0.00005", "0.00015", "2147483647", "2147483648"},
          [Precision, Scale](TRng& R) { return RandomDecimal(R, Precision - Scale, Scale); }};
}
inline TColumnType BooleanType() {
  return {"BOOLEAN", "BOOLEAN", TFamily::Bool, 0, {"TRUE", "FALSE"},
          [](TRng& R) { return Chance(R, 50) ? std::string("TRUE") : std::string("FALSE"); }};
}

}  // namespace diff

// What differs between servers: the types, the SQL of a value's text, a
// moment's day count, a column's order and the cast of arithmetic.
struct TDiffDialect {
  virtual ~TDiffDialect() = default;
  virtual std::vector<diff::TColumnType> Types() const = 0;
  // SQL giving the exact text of column C (numbers in C's syntax).
  virtual std::string TextOf(const diff::TColumnType& T, const std::string& C) const = 0;
  // The text of a value from a cell the server sent (TextOf may give a
  // value in parts the test puts together).
  virtual std::string ReadText(const std::string& Cell) const { return Cell; }
  // SQL giving the days from 1899-12-30 to a moment, a fraction for the time.
  virtual std::string DaysOf(const diff::TColumnType& T, const std::string& C) const = 0;
  // SQL giving a moment as whole milliseconds from 1899-12-30 00:00 (a time:
  // from midnight), exactly; empty for a dialect that has none.
  virtual std::string MillisOf(const diff::TColumnType&, const std::string&) const { return {}; }
  // C in ORDER BY with a NULL below every value.
  virtual std::string OrderOf(const std::string& C, bool Descending) const = 0;
  // C as an exact number inside arithmetic and comparisons.
  virtual std::string ExactOf(const diff::TColumnType& T, const std::string& C) const = 0;
  // A number literal inside arithmetic, exact where the column is.
  virtual std::string ExactLiteral(const diff::TColumnType&, const std::string& Literal) const { return Literal; }
  // The SQL of a number written in a filter (Plain: its plain digits).
  virtual std::string NumberLiteral(const diff::TColumnType&, const std::string& Plain) const { return Plain; }
  // The SQL of a number key of a float column (a literal in C's syntax).
  virtual std::string FloatKey(const diff::TColumnType&, const std::string& Literal) const { return Literal; }
  // The SQL of a double key of an exact column (its shortest text).
  virtual std::string ExactKey(const std::string& Shortest) const { return Shortest; }
  // Whether the server's product of values of the type is exact (the
  // generator asks no product of a type whose server cuts it).
  virtual bool MultipliesExactly(const diff::TColumnType&) const { return true; }
  // Whether the server's quotient of values of the type can be asked to 30
  // places (the generator asks no division of a type whose server cuts it).
  virtual bool DividesExactly(const diff::TColumnType&) const { return true; }
  // Whether the server reckons the literals written for the type exactly,
  // as decimals (sums, differences and products of constants alone).
  virtual bool ReckonsConstantsExactly(const diff::TColumnType&) const { return true; }
  // Whether the server reads the number as an exact literal (Firebird 3
  // holds one in 64 bits, its places counted in; SQLite reads one with
  // places as a double).
  virtual bool HoldsLiteral(const diff::TColumnType&, const diff::TDecimal&) const { return true; }
  // The text an exact field shows of the value the server prints as Text
  // where the server holds it as a double (SQLite's NUMERIC keeps a number
  // with places as one); nothing where it holds the value exactly.
  virtual std::optional<std::string> HeldDoubleText(const diff::TColumnType&, const std::string&) const {
    return std::nullopt;
  }
  // Whether the server reckons the type's values as the dataset does, exactly
  // (SQLite's NUMERIC reckons its doubles as doubles and divides its integers
  // as integers): the generator asks no arithmetic of a type it does not.
  virtual bool ReckonsExactly(const diff::TColumnType&) const { return true; }
  // The SQL the server is given for text typed into a field of the family.
  virtual std::string TypedNumber(diff::TFamily, const std::string& Text) const { return diff::Quoted(Text); }
  // The same for a field of the type (a dialect may part one type of a
  // family from the others).
  virtual std::string TypedNumberOf(const diff::TColumnType& T, const std::string& Text) const {
    return TypedNumber(T.Family, Text);
  }
  // Whether a column of the type has an integer field (a MariaDB DECIMAL of
  // no places and up to 18 digits), which divides as integers do.
  virtual bool HasIntegerField(const diff::TColumnType&) const { return false; }
  // SQL: the quotient of two integers truncated toward zero.
  virtual std::string IntegerQuotient(const std::string& Dividend, const std::string& Divisor) const {
    return "TRUNC(" + Dividend + " / " + Divisor + ")";
  }
  // Whether the server's error is that of exact arithmetic past its range.
  virtual bool OverflowError(const std::string& Error) const {
    return Error.find("out of range") != std::string::npos;
  }
  // SQL rounding a number literal to a single.
  virtual std::string SingleOf(const std::string& Literal) const = 0;
  // SQL of the single nearest the number text, where the server would not
  // round the literal once (nothing: SingleOf of the literal's SQL serves).
  virtual std::optional<std::string> SingleOfText(const std::string&) const { return std::nullopt; }
  // SQL: the text Column starts with the text Key (an SQL expression).
  virtual std::string PrefixOf(const std::string& Column, const std::string& Key) const {
    if (Key.back() == ')') return Column + " LIKE " + Key.substr(0, Key.size() - 2) + "%')";  // LOWER('...')
    return Column + " LIKE " + Key.substr(0, Key.size() - 1) + "%'";
  }
  // SQL: the text Text in small letters.
  virtual std::string LowerOf(const std::string& Text) const { return "LOWER(" + Text + ")"; }
  // Whether the server compares text padded with blanks ('a' = 'a ').
  virtual bool PadsText() const { return false; }
  // Literals of values the type holds but no field of its family does (money
  // past the currency range, an unsigned 64-bit integer past 2^63 - 1): the
  // generator puts them in a row of their own cases, not in the pool.
  virtual std::vector<std::string> UnheldLiterals(const diff::TColumnType&) const { return {}; }
  // SQL dropping a table that may not be there (its error is ignored).
  virtual std::string DropOf(const std::string& Table) const { return "DROP TABLE IF EXISTS " + Table; }
};

template <class ServerTest>
class DifferentialTest : public ServerTest {
 protected:
  using TColumnType = diff::TColumnType;
  using TFamily = diff::TFamily;
  using TRng = diff::TRng;

  virtual std::string Protocol() const = 0;
  virtual const TDiffDialect& Dialect() const = 0;
  // A server's own settings of the connection, before it opens.
  virtual void Configure(TZConnection&) {}

  static constexpr int kRows = 24;
  static constexpr const char* kColumns[] = {"c1", "c2", "c3", "c4"};

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    BaseTable = "ds_diff_" + std::to_string(::getpid());
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, this->Server, Protocol());
    Configure(*Connection);
    Connection->Connect();
    const char* Seed = std::getenv("TMX_DIFF_SEED");
    RunSeed = Seed != nullptr ? std::strtoull(Seed, nullptr, 10) : std::random_device{}();
    const char* Cases = std::getenv("TMX_DIFF_CASES");
    CaseCount = Cases != nullptr ? std::atoi(Cases) : 60;
    std::printf("differential: TMX_DIFF_SEED=%llu TMX_DIFF_CASES=%d\n", static_cast<unsigned long long>(RunSeed),
                CaseCount);
  }
  void TearDown() override {
    DropAll();
    Connection.reset();
    ServerTest::TearDown();
  }
  void DropAll() {
    if (Table.empty()) return;
    for (const std::string& Name : {Table, Table + "_d", Table + "_p", Table + "_w"}) Exec(Dialect().DropOf(Name));
  }

  // ----- the server's side -----

  // Rows of SQL as text (nullopt: NULL), or the server's error.
  struct TServerAnswer {
    std::vector<std::vector<std::optional<std::string>>> Rows;
    std::string Error;
  };
  TServerAnswer Ask(const std::string& SQL) {
    TServerAnswer A;
    try {
      Ref<IZStatement> S = Connection->DbcConnection()->CreateStatement();
      Ref<IZResultSet> RS = S->ExecuteQuery(U16(SQL));
      const int Columns = RS->GetMetaData()->GetColumnCount();
      while (RS->Next()) {
        std::vector<std::optional<std::string>> Row;
        for (int I = 1; I <= Columns; ++I)
          Row.push_back(RS->IsNull(I) ? std::nullopt
                                      : std::optional<std::string>(Dialect().ReadText(U8(RS->GetString(I)))));
        A.Rows.push_back(std::move(Row));
      }
      RS->Close();
      S->Close();
    } catch (const std::exception& E) {
      A.Error = E.what();
      if (A.Error.empty()) A.Error = "error";
    }
    return A;
  }
  std::vector<int> AskIds(const std::string& SQL, std::string* Error = nullptr) {
    TServerAnswer A = Ask(SQL);
    if (Error != nullptr) *Error = A.Error;
    std::vector<int> Out;
    for (const auto& Row : A.Rows) Out.push_back(std::atoi(Row[0]->c_str()));
    return Out;
  }
  bool Exec(const std::string& SQL, std::string* Error = nullptr) {
    try {
      Connection->ExecuteDirect(SQL);
      return true;
    } catch (const std::exception& E) {
      if (Error != nullptr) *Error = E.what();
      return false;
    }
  }

  // Server texts of the table: per row id, per column (0 = c1).
  struct TRowTexts {
    int Id;
    std::vector<std::optional<std::string>> Text;
    std::vector<std::optional<std::string>> Days;    // temporal columns only
    std::vector<std::optional<std::string>> Millis;  // temporal columns only
  };
  std::vector<TRowTexts> ServerTable(const std::string& Name, const std::string& Where = "") {
    std::string Select = "SELECT id";
    for (const char* C : kColumns) Select += ", " + Dialect().TextOf(Type, C);
    if (diff::IsTemporal(Type.Family)) {
      for (const char* C : kColumns) Select += ", " + Dialect().DaysOf(Type, C);
      for (const char* C : kColumns) {
        const std::string Millis = Dialect().MillisOf(Type, C);
        Select += ", " + (Millis.empty() ? std::string("NULL") : Millis);
      }
    }
    TServerAnswer A = Ask(Select + " FROM " + Name + (Where.empty() ? "" : " WHERE " + Where) + " ORDER BY id");
    EXPECT_EQ(A.Error, "") << Select;
    std::vector<TRowTexts> Out;
    for (const auto& Row : A.Rows) {
      TRowTexts R{std::atoi(Row[0]->c_str()), {}, {}, {}};
      for (int I = 1; I <= 4; ++I) R.Text.push_back(Row[static_cast<std::size_t>(I)]);
      if (diff::IsTemporal(Type.Family)) {
        for (int I = 5; I <= 8; ++I) R.Days.push_back(Row[static_cast<std::size_t>(I)]);
        for (int I = 9; I <= 12; ++I) R.Millis.push_back(Row[static_cast<std::size_t>(I)]);
      }
      Out.push_back(std::move(R));
    }
    return Out;
  }

  // ----- the tables -----

  // The pool of values the server accepted for the type, as it prints them
  // (and the literal each came from).
  std::vector<std::string> PoolLiterals;

  void CreateTables(TRng& R) {
    DropAll();
    const std::string Columns = " (id INT NOT NULL PRIMARY KEY, c1 " + Type.Sql + ", c2 " + Type.Sql + ", c3 " +
                                Type.Sql + ", c4 " + Type.Sql + ")";
    ASSERT_TRUE(Exec("CREATE TABLE " + Table + Columns));
    ASSERT_TRUE(Exec("CREATE TABLE " + Table + "_d" + Columns));
    ASSERT_TRUE(Exec("CREATE TABLE " + Table + "_p (id INT NOT NULL PRIMARY KEY, v " + Type.Sql + ")"));
    ASSERT_TRUE(Exec("CREATE TABLE " + Table + "_w (id INT NOT NULL PRIMARY KEY, v " + Type.Sql + ")"));
    std::vector<std::string> Candidates = Type.Edges;
    for (int I = 0; I < 14; ++I) Candidates.push_back(Type.Random(R));
    PoolLiterals.clear();
    for (const std::string& Literal : Candidates)
      if (Exec("INSERT INTO " + Table + "_p VALUES (" + std::to_string(PoolLiterals.size() + 1) + ", " + Literal +
               ")"))
        PoolLiterals.push_back(Literal);
    ASSERT_FALSE(PoolLiterals.empty()) << Type.Name;
    for (int Id = 1; Id <= kRows; ++Id) {
      std::string Values = std::to_string(Id);
      for (int C = 0; C < 4; ++C) {
        if (diff::Chance(R, 12)) {
          Values += ", NULL";
          continue;
        }
        Values += ", (SELECT v FROM " + Table + "_p WHERE id = " +
                  std::to_string(1 + diff::Pick(R, PoolLiterals.size())) + ")";
      }
      ASSERT_TRUE(Exec("INSERT INTO " + Table + " VALUES (" + Values + ")"));
    }
    ASSERT_TRUE(Exec("INSERT INTO " + Table + "_d SELECT * FROM " + Table));
    ASSERT_TRUE(Exec("INSERT INTO " + Table + "_w VALUES (1, NULL)"));
  }

  // The pool's values as the server prints them.
  std::vector<std::string> PoolTexts() {
    TServerAnswer A = Ask("SELECT " + Dialect().TextOf(Type, "v") + " FROM " + Table + "_p ORDER BY id");
    std::vector<std::string> Out;
    for (const auto& Row : A.Rows)
      if (Row[0]) Out.push_back(*Row[0]);
    return Out;
  }

  // ----- the dataset's side -----

  std::unique_ptr<TZQuery> OpenQuery(const std::string& Name, bool DeclareFloats = false) {
    auto Q = std::make_unique<TZQuery>();
    Q->SetConnection(Connection.get());
    Q->SQL().SetText("SELECT * FROM " + Name + " ORDER BY id");
    if (DeclareFloats) {
      // A caller's own fields: a float field for each number column.
      Q->Open();
      Q->Close();
      for (int I = 0; I < Q->FieldDefs().Count(); ++I) {
        // Firebird names the column in capitals.
        if (strcasecmp(Q->FieldDefs()[I].Name().c_str(), "id") == 0) {
          Q->FieldDefs()[I].CreateField(Q.get(), Q.get());
          continue;
        }
        auto* F = new TFloatField(Q.get());
        F->SetFieldName(Q->FieldDefs()[I].Name());
        F->SetDataSet(Q.get());
      }
    }
    Q->Open();
    return Q;
  }

  // ----- reporting -----

  std::vector<std::string> Disagreements;
  std::string CaseTag;
  void Disagree(const std::string& What) {
    const std::string Line = CaseTag + ": " + What;
    if (Disagreements.size() < 20000) Disagreements.push_back(Line);
  }

  // Per type and operation, the checks judged against the server and those
  // a rule of the README excused (printed after each type's run).
  struct TTally {
    int Judged = 0, Excused = 0;
  };
  std::map<std::string, std::map<std::string, TTally>> Tallies;
  std::string Operation;  // of the check running
  bool Excused = false;   // a rule excused the check running
  bool Tallied = false;   // the case running has counted its checks
  void Excuse() { Excused = true; }
  void Tally() {
    TTally& T = Tallies[Type.Name][Operation];
    ++(Excused ? T.Excused : T.Judged);
    Excused = false;
    Tallied = true;
  }
  // Prints the type's tallies; a type whose writes were all excused fails
  // (its writes prove nothing).
  void ReportTallies(const std::string& TypeName) {
    int WritesJudged = 0, WritesExcused = 0;
    std::string Line = "differential: " + TypeName + ":";
    for (const auto& [Op, T] : Tallies[TypeName]) {
      Line += " " + Op + " " + std::to_string(T.Judged) + " judged, " + std::to_string(T.Excused) + " excused;";
      if (Op.rfind("write", 0) == 0) {
        WritesJudged += T.Judged;
        WritesExcused += T.Excused;
      }
    }
    std::printf("%s\n", Line.c_str());
    if (WritesJudged == 0 && WritesExcused > 0)
      ADD_FAILURE() << TypeName << ": all " << WritesExcused << " writes were excused by a rule (replay with "
                    << "TMX_DIFF_SEED=" << RunSeed << ")";
  }

  static std::string Show(const std::vector<int>& Ids) {
    std::string Out = "{";
    for (std::size_t I = 0; I < Ids.size(); ++I) Out += (I ? "," : "") + std::to_string(Ids[I]);
    return Out + "}";
  }

  // ----- filters -----

  // An expression rendered twice: as the filter's text and as SQL.
  struct TExpr {
    std::string Filter, Sql;
    std::set<std::string> Columns;
    bool Integer = false;  // an integer in the filter: "/" truncates it
  };

  // A literal for the type, in one of its written forms.
  TExpr Literal(TRng& R, const std::vector<std::string>& Pool, bool Operand) {
    const TFamily F = Type.Family;
    if (F == TFamily::Text) {
      const std::string S = diff::Chance(R, 60) && !Pool.empty() ? diff::PickOf(R, Pool) : RandomText(R);
      return {diff::Quoted(S), diff::Quoted(S), {}};
    }
    if (F == TFamily::Bool) {
      const bool B = diff::Chance(R, 50);
      return {B ? "TRUE" : "FALSE", B ? "TRUE" : "FALSE", {}};
    }
    if (diff::IsTemporal(F)) {
      const std::string S = diff::PickOf(R, Pool);
      // README: a moment literal in a filter holds years 1 to 9999.
      if (OutsideYears(S)) return Column(R);
      return {diff::Quoted(S), diff::Quoted(S), {}};
    }
    std::string Text;
    switch (diff::Pick(R, 5)) {
      case 0: Text = std::to_string(static_cast<int>(diff::Pick(R, 201)) - 100); break;
      case 1: Text = diff::RandomDecimal(R, 4, 3); break;
      case 2: Text = Near(R, Pool.empty() ? "1" : diff::PickOf(R, Pool)); break;
      default: Text = Pool.empty() ? "1" : diff::PickOf(R, Pool);
    }
    Text = FitLiteral(Text);
    const auto D = diff::ParseDecimal(Text);
    if (!D) return {"0", "0", {}};  // NaN or an infinity: no literal for it
    const std::string Plain = Dialect().NumberLiteral(Type, diff::PlainText(*D));
    switch (diff::Pick(R, 4)) {
      case 0: return {diff::ExponentText(*D), Plain, {}};
      // Text compares with a number by value; it takes no part in
      // arithmetic.
      case 1:
        if (Operand) return {diff::Quoted(Text), Plain, {}};
        return {Text, Plain, {}};
      default: return {Text, Plain, {}};
    }
  }

  // README: a number the server reads as no exact literal (past Firebird's
  // 64 bits, SQLite's with places not a double's) is cut to the places it
  // holds; "0" where no cut will do.
  std::string FitLiteral(std::string Text) const {
    for (;;) {
      const auto D = diff::ParseDecimal(Text);
      if (!D || Dialect().HoldsLiteral(Type, *D)) return Text;
      Text = diff::PlainText(*D);
      if (Text.find('.') == std::string::npos) return "0";
      Text.pop_back();
    }
  }

  // A number a little off Text: a digit far past its last place.
  static std::string Near(TRng& R, const std::string& Text) {
    const auto D = diff::ParseDecimal(Text);
    if (!D) return Text;
    const std::string Plain = diff::PlainText(*D);
    const std::string Tail = std::string(1 + diff::Pick(R, 12), '0') + "1";
    return Plain + (Plain.find('.') == std::string::npos ? "." : "") + Tail;
  }

  TExpr Column(TRng& R) {
    const std::string C = kColumns[diff::Pick(R, 4)];
    return {C, Dialect().ExactOf(Type, C), {C}, Dialect().HasIntegerField(Type)};
  }

  // A numeric term: a column, a literal, a negation or arithmetic (Operand:
  // the term is a comparison's operand).
  TExpr Term(TRng& R, const std::vector<std::string>& Pool, int Depth, bool Operand) {
    const bool Arithmetic = diff::IsNumeric(Type.Family) && Dialect().ReckonsExactly(Type);
    const std::uint64_t Kind = Arithmetic && Depth > 0 ? diff::Pick(R, 5) : diff::Pick(R, 2);
    if (Kind == 0) return Column(R);
    if (Kind == 1) {
      TExpr L = Literal(R, Pool, Operand);
      if (!Operand && diff::IsNumeric(Type.Family)) L.Sql = Dialect().ExactLiteral(Type, L.Sql);
      // An integer literal of up to 18 digits: an integer of the filter.
      L.Integer = diff::IsNumeric(Type.Family) && L.Filter.find_first_of(".eE'") == std::string::npos &&
                  L.Filter.size() <= 19;
      return L;
    }
    if (Kind == 2) {
      TExpr A = Column(R);
      return {"-" + A.Filter, "-(" + A.Sql + ")", A.Columns, A.Integer};
    }
    TExpr A = Term(R, Pool, Depth - 1, false);
    // Division of integer columns is left out (the integer families').
    const bool Divides = Type.Family != TFamily::Int && Type.Family != TFamily::UInt && Dialect().DividesExactly(Type);
    const char* Ops[] = {"+", "-", "*", "/"};
    std::string Op = Ops[diff::Pick(R, Divides ? 4 : 3)];
    if (Op == "*" && !Dialect().MultipliesExactly(Type)) Op = "+";
    TExpr B;
    if (Op == "/") {
      const std::string Divisor = std::to_string(1 + diff::Pick(R, 9));
      B = {Divisor, Divisor, {}, true};
      // An integer constant divided truncates as an integer column does;
      // the servers' SQL for it differs by the type of the literal, so a
      // column is divided instead.
      // A product of integers may pass 64 bits, where the filter goes on
      // with decimals: an integer dividend is a sum at most.
      if ((A.Columns.empty() && (!Dialect().ReckonsConstantsExactly(Type) || A.Integer)) ||
          (A.Integer && A.Filter.find('*') != std::string::npos))
        A = Column(R);
    } else {
      B = Term(R, Pool, Depth - 1, false);
      // README: the dataset reckons constants alone exactly; a server whose
      // literals of the type are doubles is asked arithmetic on a column.
      if (A.Columns.empty() && B.Columns.empty() && !Dialect().ReckonsConstantsExactly(Type)) B = Column(R);
    }
    // README: "/" of two integers truncates toward zero.
    if (Op == "/" && A.Integer) {
      TExpr Out{"(" + A.Filter + " / " + B.Filter + ")", Dialect().IntegerQuotient(A.Sql, B.Sql), A.Columns, true};
      return Out;
    }
    // README: a decimal's quotient is rounded half away from zero to 30
    // places, and so is a quotient of constants alone, whatever the column.
    const bool Rounded = Op == "/" && (Type.Family == TFamily::Decimal || Type.Family == TFamily::Money ||
                                       (diff::IsNumeric(Type.Family) && A.Columns.empty()));
    // An integer constant of a float family divides exactly, as in the
    // filter (PostgreSQL's integer division would cut the fraction).
    const std::string Dividend =
        Rounded && !A.Columns.empty() ? A.Sql
        : Rounded && (Type.Family == TFamily::Float || Type.Family == TFamily::Single) ? A.Sql + " * 1.0"
                                                                                        : A.Sql;
    TExpr Out{"(" + A.Filter + " " + Op + " " + B.Filter + ")",
              Rounded ? "ROUND(" + Dividend + " / " + B.Sql + ", 30)" : "(" + A.Sql + " " + Op + " " + B.Sql + ")",
              A.Columns, A.Integer && B.Integer && Op != "/"};
    Out.Columns.insert(B.Columns.begin(), B.Columns.end());
    return Out;
  }

  TExpr Atom(TRng& R, const std::vector<std::string>& Pool) {
    if (diff::Chance(R, 15)) {
      const std::string C = kColumns[diff::Pick(R, 4)];
      const std::string Is = diff::Chance(R, 50) ? " IS NULL" : " IS NOT NULL";
      return {C + Is, C + Is, {C}};
    }
    const char* Ops[] = {"=", "<>", "<", ">", "<=", ">="};
    const std::string Op = Ops[diff::Pick(R, 6)];
    TExpr A = Term(R, Pool, 2, true), B = Term(R, Pool, 1, true);
    if (A.Columns.empty() && B.Columns.empty()) A = Column(R);
    return Compare(A, Op, B);
  }
  TExpr Compare(TExpr A, const std::string& Op, TExpr B) {
    // A literal compared with a single column is read at the column's
    // precision.
    if (Type.Family == TFamily::Single) {
      const auto Bare = [](const TExpr& E) { return E.Columns.size() == 1 && E.Filter == *E.Columns.begin(); };
      const auto Constant = [](const TExpr& E) { return E.Columns.empty(); };
      const auto Single = [this](const TExpr& E) {
        // A literal, as the filter reads it: once, at a single's precision.
        std::string Text = E.Filter;
        if (Text.size() >= 2 && Text.front() == '\'') Text = Text.substr(1, Text.size() - 2);
        if (diff::ParseDecimal(Text))
          if (const auto Sql = Dialect().SingleOfText(Text)) return *Sql;
        return Dialect().SingleOf(E.Sql);
      };
      if (Bare(A) && Constant(B)) B.Sql = Single(B);
      if (Bare(B) && Constant(A)) A.Sql = Single(A);
    }
    if (Type.Family == TFamily::Text) {
      // README: text compares by the user's locale; the server compares the
      // two sides' ranks in its order.
      std::vector<std::string> Texts = TableTexts();
      for (const TExpr* E : {&A, &B})
        if (E->Columns.empty()) Texts.push_back(Unquoted(E->Filter));
      const std::vector<std::string> Ordered = LocaleOrdered(std::move(Texts));
      for (TExpr* E : {&A, &B})
        E->Sql = E->Columns.empty() ? RankOf(Ordered, Unquoted(E->Filter)) : RankSql(Ordered, E->Filter);
    }
    std::string Guard;
    std::set<std::string> Columns = A.Columns;
    Columns.insert(B.Columns.begin(), B.Columns.end());
    for (const std::string& C : Columns) Guard += C + " IS NOT NULL AND ";
    return {"(" + Guard + A.Filter + " " + Op + " " + B.Filter + ")",
            "(" + Guard + A.Sql + " " + Op + " " + B.Sql + ")", Columns};
  }

  TExpr Condition(TRng& R, const std::vector<std::string>& Pool, int Depth) {
    if (Depth == 0 || diff::Chance(R, 50)) return Atom(R, Pool);
    TExpr A = Condition(R, Pool, Depth - 1), B = Condition(R, Pool, Depth - 1);
    const std::string Op = diff::Chance(R, 50) ? " AND " : " OR ";
    return {"(" + A.Filter + Op + B.Filter + ")", "(" + A.Sql + Op + B.Sql + ")", {}};
  }

  // The texts of the table's columns as the server holds them.
  std::vector<std::string> TableTexts() {
    std::vector<std::string> Out;
    for (const TRowTexts& Row : ServerTable(Table))
      for (const auto& Text : Row.Text)
        if (Text) Out.push_back(*Text);
    return Out;
  }
  static std::string Unquoted(const std::string& Literal) {
    std::string Out;
    for (std::size_t I = 1; I + 1 < Literal.size(); ++I) {
      Out += Literal[I];
      if (Literal[I] == '\'') ++I;
    }
    return Out;
  }
  // The distinct texts in the user's locale's order.
  static std::vector<std::string> LocaleOrdered(std::vector<std::string> Texts) {
    std::sort(Texts.begin(), Texts.end(),
              [](const std::string& A, const std::string& B) { return UserLocaleCompare(A, B) < 0; });
    Texts.erase(std::unique(Texts.begin(), Texts.end()), Texts.end());
    return Texts;
  }
  // A text's rank among Ordered (1 the first).
  static std::string RankOf(const std::vector<std::string>& Ordered, const std::string& Text) {
    return std::to_string(std::find(Ordered.begin(), Ordered.end(), Text) - Ordered.begin() + 1);
  }
  // SQL: the rank among Ordered of column C's text (NULL for NULL).
  static std::string RankSql(const std::vector<std::string>& Ordered, const std::string& C) {
    std::string Sql = "(CASE";
    for (std::size_t I = 0; I < Ordered.size(); ++I)
      Sql += " WHEN " + C + " = " + diff::Quoted(Ordered[I]) + " THEN " + std::to_string(I + 1);
    return Sql + " END)";
  }

  std::string RandomText(TRng& R) {
    static const std::vector<std::string> Pieces = {"a", "b", "A", "B", "z", "Z", "0", "9", " ", "'", "_", "%",
                                                    "é", "É", "ß", "ü", "ä", "日", "~", "-", "ab", "Ab", "aB"};
    std::string Out;
    const std::uint64_t N = diff::Pick(R, 6);
    for (std::uint64_t I = 0; I < N; ++I) Out += diff::PickOf(R, Pieces);
    // README: a server that pads text with blanks to compare it is given
    // none at the end.
    if (Dialect().PadsText())
      while (!Out.empty() && Out.back() == ' ') Out.pop_back();
    return Out;
  }

  void FilterCase(TZQuery& Q, TRng& R, const std::vector<std::string>& Pool) {
    const TExpr E = Condition(R, Pool, 2);
    CaseTag += " filter [" + E.Filter + "]";
    std::string ServerError;
    const std::vector<int> Expected = AskIds("SELECT id FROM " + Table + " WHERE " + E.Sql + " ORDER BY id",
                                             &ServerError);
    std::vector<int> Got;
    std::string Raised;
    try {
      Got = FilteredIds(Q, E.Filter);
    } catch (const std::exception& Ex) {
      Raised = Ex.what();
      Q.SetFiltered(false);
    }
    if (!ServerError.empty()) {
      // README: float arithmetic in a filter goes on to the infinities where
      // the servers refuse the overflow, and exact arithmetic goes on past
      // the servers' BIGINT and DECIMAL.
      const bool FloatOverflow = Type.Family == TFamily::Float || Type.Family == TFamily::Single;
      const bool ExactOverflow = diff::IsNumeric(Type.Family) && Dialect().OverflowError(ServerError);
      if (Raised.empty() && !FloatOverflow && !ExactOverflow)
        return Disagree("server refuses (" + ServerError + "), dataset keeps " + Show(Got));
      if (Raised.empty()) Excuse();
      return;
    }
    if (!Raised.empty()) return Disagree("server keeps " + Show(Expected) + ", dataset raises: " + Raised);
    if (Got != Expected)
      Disagree("server keeps " + Show(Expected) + ", dataset keeps " + Show(Got) + "; " + RowsApart(Expected, Got));
  }
  // The server's text of the rows one side keeps and the other not.
  std::string RowsApart(const std::vector<int>& A, const std::vector<int>& B) {
    std::vector<int> Apart;
    std::set_symmetric_difference(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(Apart));
    std::string Out;
    for (const TRowTexts& Row : ServerTable(Table)) {
      if (std::find(Apart.begin(), Apart.end(), Row.Id) == Apart.end()) continue;
      Out += "row " + std::to_string(Row.Id) + " (";
      for (int C = 0; C < 4; ++C)
        Out += std::string(C ? ", " : "") + kColumns[C] + " " + Row.Text[static_cast<std::size_t>(C)].value_or("NULL");
      Out += ") ";
    }
    return Out;
  }

  // ----- sort -----

  void SortCase(TZQuery& Q, TRng& R) {
    std::vector<std::string> Keys(kColumns, kColumns + 4);
    std::shuffle(Keys.begin(), Keys.end(), R);
    Keys.resize(1 + diff::Pick(R, 4));
    std::string SortText, Order;
    // README: text sorts by the user's locale; the server orders the ranks.
    const std::vector<std::string> Ordered =
        Type.Family == TFamily::Text ? LocaleOrdered(TableTexts()) : std::vector<std::string>();
    for (const std::string& K : Keys) {
      const bool Desc = diff::Chance(R, 50);
      SortText += K + (Desc ? " DESC" : diff::Chance(R, 30) ? " ASC" : "") + ", ";
      const std::string Key = Type.Family == TFamily::Text ? RankSql(Ordered, K) : Dialect().ExactOf(Type, K);
      Order += Dialect().OrderOf(Key, Desc) + ", ";
    }
    SortText += "id";
    Order += "id";
    CaseTag += " sort [" + SortText + "]";
    const std::vector<int> Expected = AskIds("SELECT id FROM " + Table + " ORDER BY " + Order);
    std::vector<int> Got;
    try {
      Q.SetSortedFields(SortText);
      Got = Ids(Q);
      Q.SetSortedFields("");
    } catch (const std::exception& Ex) {
      return Disagree(std::string("dataset raises: ") + Ex.what());
    }
    if (Got == Expected) return;
    // The server's text of the rows out of place.
    std::vector<int> Moved;
    for (std::size_t I = 0; I < Expected.size(); ++I)
      if (I >= Got.size() || Got[I] != Expected[I]) Moved.push_back(Expected[I]);
    std::sort(Moved.begin(), Moved.end());
    Disagree("server orders " + Show(Expected) + ", dataset " + Show(Got) + "; " + RowsApart({}, Moved));
  }

  // ----- Locate and Lookup -----

  // A key for the type: a value the server prints, a random literal or NULL,
  // as text or in the variant kind of the column's family.
  struct TKey {
    Variant Value;
    std::string Sql;  // the SQL the column must equal; empty for NULL
    std::string Shown;
  };
  TKey Key(TRng& R, const std::vector<std::string>& Pool) {
    if (diff::Chance(R, 6)) return {Variant::Null(), "", "NULL"};
    const TFamily F = Type.Family;
    if (F == TFamily::Text || diff::IsTemporal(F) || F == TFamily::Bool) {
      const std::string S = F == TFamily::Text && diff::Chance(R, 30) ? RandomText(R) : diff::PickOf(R, Pool);
      if (F == TFamily::Bool) return {Variant(S == "t" || S == "1" || S == "true"), diff::Quoted(S), S};
      return {Variant(S), diff::Quoted(S), "'" + S + "'"};
    }
    const std::uint64_t Form = diff::Pick(R, 10);
    const std::string Text = FitLiteral(Form < 6   ? diff::PickOf(R, Pool)
                                        : Form < 8 ? Near(R, diff::PickOf(R, Pool))
                                                   : diff::RandomDecimal(R, 3, 7));
    const auto D = diff::ParseDecimal(Text);
    if (!D) {  // NaN, an infinity: only as a double
      const double V = *diff::DoubleOf(Text);
      return {Variant(V), "CAST(" + diff::Quoted(Text) + " AS " + FloatCast() + ")", "double " + Text};
    }
    const std::string Plain = diff::PlainText(*D);
    // A float column's key is given the server in exponent form: MariaDB
    // reads a plain literal past 65 digits as no number of its own.
    const bool FloatColumn = F == TFamily::Float || F == TFamily::Single;
    const std::string Exact = FloatColumn ? Dialect().FloatKey(Type, diff::ExponentText(*D)) : Plain;
    switch (diff::Pick(R, 3)) {
      case 0: {
        const double V = std::strtod(Text.c_str(), nullptr);
        const std::string Shortest = diff::ShortestText(V);
        // README: a double key of an exact column is its shortest text, an
        // integer of 64 bits by all its digits (-2^63 is -9223372036854775808).
        // (2^63 to 2^64 as an unsigned 64-bit integer.)
        const bool Integral = std::trunc(V) == V && V >= -9223372036854775808.0 && V < 18446744073709551616.0;
        const std::string Exact = !Integral ? Dialect().ExactKey(Shortest)
                                  : V < 9223372036854775808.0 ? std::to_string(static_cast<long long>(V))
                                                              : std::to_string(static_cast<unsigned long long>(V));
        return {Variant(V), FloatColumn ? Dialect().FloatKey(Type, Shortest) : Exact, "double " + Shortest};
      }
      case 1:
        if (D->Exponent >= 0) {
          if (auto I = diff::Int64Of(*D, false)) return {Variant(static_cast<long long>(*I)), Plain, "int64 " + Plain};
          if (diff::IsIntegerWithin(*D, "0", "18446744073709551615"))
            return {Variant(std::strtoull(Plain.c_str(), nullptr, 10)), Plain, "uint64 " + Plain};
        }
        [[fallthrough]];
      default: return {Variant(Text), Exact, "text '" + Text + "'"};
    }
  }
  virtual std::string FloatCast() const { return "DOUBLE PRECISION"; }

  // The SQL of "column equals key" under the options.
  std::string Matches(const std::string& C, const TKey& K, bool CaseInsensitive, bool Partial) {
    if (K.Sql.empty()) return C + " IS NULL";
    if (Type.Family == TFamily::Text) {
      std::string Column = C, Value = K.Sql;
      if (CaseInsensitive) {
        Column = Dialect().LowerOf(C);
        Value = Dialect().LowerOf(K.Sql);
      }
      if (Partial) return Dialect().PrefixOf(Column, Value);
      return Column + " = " + Value;
    }
    if (diff::IsNumeric(Type.Family) && Type.Family != TFamily::Float && Type.Family != TFamily::Single)
      return Dialect().ExactOf(Type, C) + " = " + K.Sql;
    // A key of a single column is read at the column's precision.
    if (Type.Family == TFamily::Single) return Dialect().ExactOf(Type, C) + " = " + Dialect().SingleOf(K.Sql);
    return C + " = " + K.Sql;
  }

  // The id of the row Lookup or Locate (from the first row) finds by Key,
  // 0 for none.
  static int FoundId(TZQuery& Q, bool Lookup, const std::string& Fields, const Variant& Key,
                     TLocateOptions Options) {
    if (Lookup) {
      const Variant V = Q.Lookup(Fields, Key, "id");
      return V.IsNull() ? 0 : V.AsInteger();
    }
    Q.First();
    return Q.Locate(Fields, Key, Options) ? Q.FieldByName("id")->AsInteger() : 0;
  }

  void LocateCase(TZQuery& Q, TRng& R, const std::vector<std::string>& Pool, bool Lookup) {
    const int Fields = diff::Chance(R, 25) ? 2 : 1;
    std::vector<std::string> Names;
    std::vector<TKey> Keys;
    std::string Where = "1 = 1";
    const bool Text = Type.Family == TFamily::Text;
    const bool CaseInsensitive = !Lookup && Text && diff::Chance(R, 30);
    // A partial key of text without the pattern characters.
    bool Partial = !Lookup && Text && diff::Chance(R, 30);
    std::string Shown;
    for (int I = 0; I < Fields; ++I) {
      std::string C = kColumns[diff::Pick(R, 4)];
      while (std::find(Names.begin(), Names.end(), C) != Names.end()) C = kColumns[diff::Pick(R, 4)];
      TKey K = Key(R, Pool);
      if (Partial && (K.Sql.empty() || K.Sql.find_first_of("%_") != std::string::npos)) Partial = false;
      Names.push_back(C);
      Keys.push_back(K);
      Shown += (I ? "; " : "") + C + " = " + K.Shown;
    }
    for (int I = 0; I < Fields; ++I) Where += " AND " + Matches(Names[I], Keys[I], CaseInsensitive, Partial);
    std::string FieldList = Names[0];
    Variant KeyValue = Keys[0].Value;
    if (Fields == 2) {
      FieldList += ";" + Names[1];
      KeyValue = Variant::FromArray({Keys[0].Value, Keys[1].Value});
    }
    TLocateOptions Options = 0;
    if (CaseInsensitive) Options |= 1u << loCaseInsensitive;
    if (Partial) Options |= 1u << loPartialKey;
    CaseTag += std::string(Lookup ? " lookup" : " locate") + " [" + Shown + "]" +
               (CaseInsensitive ? " case-insensitive" : "") + (Partial ? " partial" : "");
    std::string ServerError;
    const std::vector<int> Rows = AskIds("SELECT id FROM " + Table + " WHERE " + Where + " ORDER BY id", &ServerError);
    const int Expected = Rows.empty() ? 0 : Rows.front();
    int Got = 0;
    try {
      Got = FoundId(Q, Lookup, FieldList, KeyValue, Options);
    } catch (const std::exception& Ex) {
      if (!ServerError.empty()) return;
      // A key that is no value of the column's type may raise.
      if (Expected == 0) return Excuse();
      return Disagree("server finds id " + std::to_string(Expected) + ", dataset raises: " + Ex.what());
    }
    if (!ServerError.empty()) {
      // The server refuses the key as a value of the column: no row matches.
      if (Got != 0) Disagree("server refuses the key (" + ServerError + "), dataset finds id " + std::to_string(Got));
      return;
    }
    if (Got != Expected)
      Disagree("server finds id " + std::to_string(Expected) + ", dataset finds id " + std::to_string(Got));
  }

  // ----- master/detail -----

  void LinkCase(TZQuery& Q, TRng& R) {
    const std::string M = kColumns[diff::Pick(R, 4)], D = kColumns[diff::Pick(R, 4)];
    const bool ParameterLink = diff::Chance(R, 50);
    CaseTag += std::string(ParameterLink ? " parameter link " : " master link ") + M + " -> " + D;
    std::vector<std::vector<int>> Got;
    try {
      Got = DetailIdsByLink(*Connection, Q, Table + "_d", M, D, ParameterLink);
    } catch (const std::exception& Ex) {
      // README: a link reads the master's value, so a master on a moment no
      // field holds raises.
      if (NotHeldMoment(Ex)) return Excuse();
      return Disagree(std::string("dataset raises: ") + Ex.what());
    }
    std::vector<std::optional<std::string>> MasterNull;
    for (const auto& Row : Ask("SELECT " + Dialect().TextOf(Type, M) + " FROM " + Table + " ORDER BY id").Rows)
      MasterNull.push_back(Row[0]);
    for (int Id = 1; Id <= kRows; ++Id) {
      const std::optional<std::string>& Master = MasterNull[static_cast<std::size_t>(Id - 1)];
      const std::vector<int> Expected = JoinedIds(Id, M, D, ParameterLink);
      const std::vector<int>& Under = Got[static_cast<std::size_t>(Id - 1)];
      if (Under != Expected) {
        Disagree("under master " + std::to_string(Id) + " (" + M + " = " + Master.value_or("NULL") +
                 ") the server joins " + Show(Expected) + ", dataset shows " + Show(Under));
        return;
      }
    }
  }
  // The documented errors of reading a moment no field holds: a time outside
  // a day, a date or timestamp outside the years 1-9999.
  bool NotHeldMoment(const std::exception& Ex) const {
    const std::string Message = Ex.what();
    if (Type.Family == TFamily::Time) return Message.find("outside a day") != std::string::npos;
    return diff::IsTemporal(Type.Family) && (Message.find("no date-time the platform holds") != std::string::npos ||
                                             Message.find("cannot be read as a date-time") != std::string::npos);
  }
  // The detail rows the server joins to master row Id (by a subquery: a
  // Firebird hash join holds -0 and 0 apart, which its comparison does not).
  std::vector<int> JoinedIds(int Id, const std::string& M, const std::string& D, bool ParameterLink) {
    return AskIds("SELECT d.id FROM " + Table + "_d d WHERE " +
                  SameValue("(SELECT m." + M + " FROM " + Table + " m WHERE m.id = " + std::to_string(Id) + ")",
                            "d." + D, ParameterLink) +
                  " ORDER BY d.id");
  }
  // Master value A equals detail value B: as the dataset holds both, or, for
  // a parameter, the detail's column as the server holds it.
  std::string SameValue(const std::string& A, const std::string& B, bool Parameter = false) {
    if (Type.Family == TFamily::Money || Type.Family == TFamily::Single)
      return Dialect().ExactOf(Type, A) + " = " +
             (Parameter && Type.Family == TFamily::Single ? B : Dialect().ExactOf(Type, B));
    return A + " = " + B;
  }

  // A master moves while its parameter-linked detail holds a pending cached
  // edit: the move is refused or the detail shows the new master's rows.
  void CachedLinkCase(TRng& R) {
    const std::string M = kColumns[diff::Pick(R, 4)], D = kColumns[diff::Pick(R, 4)];
    const int Start = 1 + static_cast<int>(diff::Pick(R, kRows - 1));
    CaseTag += " pending detail edit, master moves from " + std::to_string(Start) + ", link " + M + " -> " + D;
    auto Master = OpenQuery(Table);
    TDataSource Source(nullptr);
    Source.SetDataSet(Master.get());
    TZQuery Details;
    Details.SetConnection(Connection.get());
    Details.SQL().SetText("SELECT * FROM " + Table + "_d WHERE " + D + " = :" + M + " ORDER BY id");
    Details.SetDataSource(&Source);
    Details.SetCachedUpdates(true);
    try {
      Details.Open();
      Master->First();
      while (Master->FieldByName("id")->AsInteger() < Start) Master->Next();
      // A master whose detail has rows.
      while (!Master->Eof() && Details.Eof()) Master->Next();
      if (Master->Eof()) return Excuse();
      Details.Edit();
      const std::string Other = std::string(kColumns[(std::find(kColumns, kColumns + 4, D) - kColumns + 1) % 4]);
      Details.FieldByName(Other)->SetAsString(Details.FieldByName(Other)->AsString());
      Details.Post();
    } catch (const std::exception& Ex) {
      if (NotHeldMoment(Ex)) return Excuse();
      return Disagree(std::string("setting up raises: ") + Ex.what());
    }
    try {
      Master->Next();
    } catch (const std::exception&) {
      // Refused: the master must still stand where it stood, with its rows.
    }
    const int Now = Master->FieldByName("id")->AsInteger();
    std::vector<int> Got;
    for (Details.First(); !Details.Eof(); Details.Next()) Got.push_back(Details.FieldByName("id")->AsInteger());
    const std::vector<int> Expected = JoinedIds(Now, M, D, false);
    if (Got != Expected)
      Disagree("master stands on " + std::to_string(Now) + ", the server joins " + Show(Expected) +
               ", dataset's detail shows " + Show(Got));
    try {
      Details.CancelUpdates();
      Details.Close();
    } catch (...) {
    }
  }

  // A filter set again from OnFilterRecord, in the middle of a pass: the
  // change is refused, or the rows shown are those of both.
  void FilterEventCase(TRng& R, const std::vector<std::string>& Pool) {
    auto Q = OpenQuery(Table);
    const TExpr Event = Condition(R, Pool, 1), Text = Condition(R, Pool, 1);
    const int ChangeAt = 1 + static_cast<int>(diff::Pick(R, kRows));
    CaseTag += " OnFilterRecord [" + Event.Filter + "] sets Filter [" + Text.Filter + "] at call " +
               std::to_string(ChangeAt);
    std::string ServerError;
    const std::vector<int> EventIds =
        AskIds("SELECT id FROM " + Table + " WHERE " + Event.Sql + " ORDER BY id", &ServerError);
    const std::vector<int> BothIds = AskIds(
        "SELECT id FROM " + Table + " WHERE (" + Event.Sql + ") AND (" + Text.Sql + ") ORDER BY id", &ServerError);
    if (!ServerError.empty()) return Excuse();
    const std::set<int> Keep(EventIds.begin(), EventIds.end());
    int Calls = 0;
    bool Changed = false;
    Q->OnFilterRecord = [&](TDataSet* DataSet, bool& Accept) {
      Accept = Keep.count(DataSet->FieldByName("id")->AsInteger()) > 0;
      if (++Calls == ChangeAt && !Changed) {
        Changed = true;
        try {
          DataSet->SetFilter(Text.Filter);
        } catch (...) {
        }
      }
    };
    std::vector<int> Got;
    try {
      Q->SetFiltered(true);
      Got = Ids(*Q);
    } catch (const std::exception& Ex) {
      return Disagree(std::string("dataset raises: ") + Ex.what());
    }
    const std::vector<int>& Expected = Q->Filter() == Text.Filter ? BothIds : EventIds;
    if (Got != Expected)
      Disagree("filter text now [" + Q->Filter() + "], server keeps " + Show(Expected) + ", dataset shows " +
               Show(Got));
    Q->OnFilterRecord = nullptr;
  }

  // ----- reads -----

  // The accessors' answers for one value the server prints as Text (Days:
  // the moment's day count).
  void CheckRead(TField* F, const std::optional<std::string>& Text, const std::optional<std::string>& Days,
                 const std::string& Accessor, bool Declared, int Id,
                 const std::optional<std::string>& Millis = std::nullopt) {
    Operation = "read " + Accessor;
    CheckValue(F, Text, Days, Millis, Accessor, Declared, Id);
    Tally();
  }
  void CheckValue(TField* F, const std::optional<std::string>& Text, const std::optional<std::string>& Days,
                  const std::optional<std::string>& Millis, const std::string& Accessor, bool Declared, int Id) {
    const std::string Where = "read row " + std::to_string(Id) + " " + F->FieldName() + "." + Accessor + " of server value " +
                              (Text ? "'" + *Text + "'" : std::string("NULL")) + (Declared ? " (float field)" : "");
    if (F->IsNull() != !Text) {
      return Disagree(Where + ": dataset IsNull " + (F->IsNull() ? "true" : "false") + " (value '" +
                      (F->IsNull() ? std::string() : SafeString(F)) + "')");
    }
    if (!Text) return;
    const TFamily Fam = Type.Family;
    std::string Got;
    std::optional<std::string> Raised;
    auto Run = [&](auto Read) {
      try {
        Got = Read();
      } catch (const std::exception& Ex) {
        Raised = Ex.what();
      }
    };
    // A single's value is its binary value; its shortest text may serve too.
    std::string Ref = *Text;
    std::optional<diff::TDecimal> SingleDec;
    if (Fam == TFamily::Single) {
      const float S = std::strtof(Text->c_str(), nullptr);
      Ref = diff::ShortestText(static_cast<double>(S));
      SingleDec = diff::ParseDecimal(diff::ShortestSingleText(S));
    } else if (const auto Held = Dialect().HeldDoubleText(Type, *Text)) {
      Ref = *Held;
    } else if (Declared || Fam == TFamily::Float) {
      // A float field holds the double nearest the value, its shortest text
      // standing for it (the server's text may give every digit of its
      // binary value: a float is currency by its shortest text).
      if (const auto D = diff::DoubleOf(*Text); D && std::isfinite(*D)) Ref = diff::ShortestText(*D);
    }
    const auto Dec = diff::ParseDecimal(Ref);
    const bool Numeric = diff::IsNumeric(Fam);
    // The expected answer: a text to compare, or nullopt for "raises".
    std::optional<std::string> Expected;
    bool MayRaise = false;
    if (Accessor == "AsString") {
      Run([&] { return F->AsString(); });
      if (Numeric) {
        if (Raised) return Disagree(Where + ": dataset raises: " + *Raised);
        const bool FloatValue = Fam == TFamily::Float || Fam == TFamily::Single || Declared;
        if (FloatValue) {
          auto E = diff::DoubleOf(*Text);
          const auto G = diff::DoubleOf(Got);
          // README: a float field's text has 15 significant digits, a
          // single's 7.
          if (E && std::isfinite(*E)) {
            char Digits[64];
            std::snprintf(Digits, sizeof Digits, "%.*g", Fam == TFamily::Single ? 7 : 15,
                          Fam == TFamily::Single ? static_cast<double>(static_cast<float>(*E)) : *E);
            E = diff::DoubleOf(Digits);
          }
          if (!G || !E || !diff::SameDouble(FloatValue && Fam == TFamily::Single ? static_cast<double>(
                                                                                        static_cast<float>(*E))
                                                                                  : *E,
                                                 Fam == TFamily::Single ? static_cast<double>(static_cast<float>(*G))
                                                                        : *G))
            Disagree(Where + ": dataset '" + Got + "'");
        } else {
          const auto G = diff::ParseDecimal(Got);
          if (!G || !Dec || !(*G == *Dec)) Disagree(Where + ": dataset '" + Got + "'");
        }
      } else if (Fam == TFamily::Text) {
        if (Raised) return Disagree(Where + ": dataset raises: " + *Raised);
        if (Got != *Text) Disagree(Where + ": dataset '" + Got + "'");
      } else if (Raised && diff::IsTemporal(Fam) && OutsideHeld(Fam, *Text, *Days)) {
        // README: a moment outside years 1-9999, or a time outside a day,
        // raises on its read.
        Excuse();
      } else if (Raised) {
        Disagree(Where + ": dataset raises: " + *Raised);
      }
      return;
    }
    if (Accessor == "AsDateTime") {
      double Value = 0;
      try {
        Value = F->AsDateTime();
      } catch (const std::exception& Ex) {
        Raised = Ex.what();
      }
      const bool Outside = OutsideHeld(Fam, *Text, *Days);
      if (Raised) {
        if (!Outside) return Disagree(Where + ": dataset raises: " + *Raised);
        return Excuse();
      }
      if (Fam != TFamily::Time && OutsideYears(*Text))
        return Disagree(Where + ": dataset reads " + diff::ShortestText(Value) + " where no year of 1-9999 is");
      // The field holds milliseconds: the moment it stands for is the
      // server's, to the millisecond.
      if (!Millis) return Disagree(Where + ": the server gives no milliseconds of it");
      const long long Want = std::strtoll(Millis->c_str(), nullptr, 10);
      if (diff::MillisOfDays(Value) != Want)
        Disagree(Where + ": server's milliseconds " + *Millis + ", dataset " + diff::ShortestText(Value) + " (" +
                 std::to_string(diff::MillisOfDays(Value)) + " ms)");
      return;
    }
    if (!Numeric) return;
    if (Accessor == "AsFloat") {
      double Value = 0;
      try {
        Value = F->AsFloat();
      } catch (const std::exception& Ex) {
        Raised = Ex.what();
      }
      const auto Want = diff::DoubleOf(Ref);
      if (Raised) return Disagree(Where + ": dataset raises: " + *Raised);
      const double Read = Fam == TFamily::Single ? static_cast<double>(static_cast<float>(Value)) : Value;
      if (!Want || !diff::SameDouble(Read, *Want))
        Disagree(Where + ": nearest double " + (Want ? diff::ShortestText(*Want) : "?") + ", dataset " +
                 diff::ShortestText(Value));
      return;
    }
    if (Accessor == "AsInteger" || Accessor == "AsLargeInt") {
      const bool Int32 = Accessor == "AsInteger";
      std::int64_t Value = 0;
      try {
        Value = Int32 ? F->AsInteger() : F->AsLargeInt();
      } catch (const std::exception& Ex) {
        Raised = Ex.what();
      }
      // A fraction rounds half away from zero, as the servers' CAST of a
      // decimal to an integer.
      std::optional<std::int64_t> Want = Dec ? diff::Int64Of(diff::RoundedInteger(*Dec), Int32) : std::nullopt;
      const std::optional<std::int64_t> Also =
          SingleDec ? diff::Int64Of(diff::RoundedInteger(*SingleDec), Int32) : Want;
      // A float rounds by its binary value, which its shortest text need
      // not be once large (-1.1998623989713014e+17 is ...144).
      if (const auto D = diff::DoubleOf(Ref); D && (Fam == TFamily::Float || Fam == TFamily::Single || Declared)) {
        const long double Rounded = std::round(static_cast<long double>(*D));
        const long double Low = Int32 ? -2147483648.0L : -9223372036854775808.0L;
        Want = Rounded >= Low && Rounded < -Low ? std::optional<std::int64_t>(static_cast<std::int64_t>(Rounded))
                                                : std::nullopt;
      }
      if (!Want && !Also && !Raised)
        return Disagree(Where + ": no exact value, dataset gives " + std::to_string(Value));
      if (Want && Raised) return Disagree(Where + ": dataset raises: " + *Raised);
      if ((Want || Also) && !Raised && Want != Value && Also != Value)
        Disagree(Where + ": dataset gives " + std::to_string(Value));
      return;
    }
    if (Accessor == "AsCurrency") {
      Currency Value{};
      try {
        Value = F->AsCurrency();
      } catch (const std::exception& Ex) {
        Raised = Ex.what();
      }
      std::optional<Currency> Want = Dec ? diff::CurrencyOf(*Dec) : std::nullopt;
      const std::optional<Currency> Also = SingleDec ? diff::CurrencyOf(*SingleDec) : Want;
      if (!Want && !Raised)
        return Disagree(Where + ": no currency holds it, dataset gives scaled " + std::to_string(Value.Scaled));
      if (Want && Raised) return Disagree(Where + ": dataset raises: " + *Raised);
      if (Want && !(*Want == Value) && !(Also && *Also == Value))
        Disagree(Where + ": currency scaled " + std::to_string(Want->Scaled) + ", dataset " +
                 std::to_string(Value.Scaled));
      return;
    }
    (void)MayRaise;
    (void)Expected;
  }
  static std::string SafeString(TField* F) {
    try {
      return F->AsString();
    } catch (...) {
      return "<raises>";
    }
  }
  // A moment's text outside years 1-9999 ("10000-01-01 ...", "... BC").
  static bool OutsideYears(const std::string& Text) {
    return Text.find(" BC") != std::string::npos || Text.find('-') > 4;
  }
  // A moment no field of the family holds: outside years 1-9999, or a time
  // outside a day.
  static bool OutsideHeld(TFamily Fam, const std::string& Text, const std::string& Days) {
    if (Fam == TFamily::Time) {
      const long double D = std::strtold(Days.c_str(), nullptr);
      return D < 0 || D >= 1;
    }
    return OutsideYears(Text);
  }

  void ReadCase(TRng& R) {
    const bool Declare = (Type.Family == TFamily::Float ||
                          (Type.Family == TFamily::Decimal && Type.Scale >= 1 && Type.Scale <= 15)) &&
                         diff::Chance(R, 30);
    CaseTag += Declare ? " reads (declared float fields)" : " reads";
    std::unique_ptr<TZQuery> Q;
    try {
      Q = OpenQuery(Table, Declare);
    } catch (const std::exception& Ex) {
      return Disagree(std::string("opening with float fields raises: ") + Ex.what());
    }
    const auto Server = ServerTable(Table);
    std::vector<std::string> Accessors = {"AsString"};
    if (diff::IsNumeric(Type.Family)) Accessors = {"AsString", "AsFloat", "AsInteger", "AsLargeInt", "AsCurrency"};
    if (diff::IsTemporal(Type.Family)) Accessors = {"AsString", "AsDateTime"};
    std::size_t Row = 0;
    for (Q->First(); !Q->Eof() && Row < Server.size(); Q->Next(), ++Row) {
      for (int C = 0; C < 4; ++C) {
        const std::string Accessor = diff::PickOf(R, Accessors);
        const bool Moment = diff::IsTemporal(Type.Family);
        CheckRead(Q->FieldByName(kColumns[C]), Server[Row].Text[static_cast<std::size_t>(C)],
                  Moment ? Server[Row].Days[static_cast<std::size_t>(C)] : std::nullopt, Accessor, Declare,
                  Server[Row].Id, Moment ? Server[Row].Millis[static_cast<std::size_t>(C)] : std::nullopt);
      }
    }
  }

  // ----- writes -----

  // A write of a generated value into row Id's column Col (drawn when not
  // given), posted and read back.
  void WriteCase(TZQuery& Q, TRng& R, const std::vector<std::string>& Pool, int Id = 0, int Col = -1) {
    Operation = "write";
    WritePosted(Q, R, Pool, Id, Col);
    Tally();
  }
  void WritePosted(TZQuery& Q, TRng& R, const std::vector<std::string>& Pool, int Id, int Col) {
    const TFamily Fam = Type.Family;
    if (Id == 0) Id = 1 + static_cast<int>(diff::Pick(R, kRows));
    if (Col < 0) Col = static_cast<int>(diff::Pick(R, 4));
    const std::string C = kColumns[Col];
    // The setter, the value and the SQL literal the server is given for it.
    std::string Setter, Shown, SqlLiteral;
    std::function<void(TField*)> Set;
    // README: an integer field takes digits only; other number text may
    // be refused.
    bool NotDigits = false;
    std::vector<std::string> Setters = {"SetAsString"};
    if (diff::IsNumeric(Fam)) Setters = {"SetAsString", "SetAsFloat", "SetAsInteger", "SetAsCurrency"};
    // README: SetAsFloat into a decimal column writes the double's binary
    // value, not its shortest text.
    if (Fam == TFamily::Decimal) Setters = {"SetAsString", "SetAsInteger", "SetAsCurrency"};
    if (diff::IsTemporal(Fam)) Setters = {"SetAsString", "SetAsDateTime"};
    Setter = diff::PickOf(R, Setters);
    Operation = "write " + Setter;
    if (diff::IsTemporal(Fam)) {
      // A moment typed in the field's own format, or given as the program's
      // day count: the server is given the same moment in its own form.
      const diff::TMoment M = RandomMoment(R);
      SqlLiteral = diff::Quoted(Fam == TFamily::Date   ? diff::IsoDate(M)
                                : Fam == TFamily::Time ? diff::IsoTime(M)
                                                       : diff::IsoDate(M) + " " + diff::IsoTime(M));
      if (Setter == "SetAsString") {
        const std::string S = TypedMoment(R, M);
        Shown = "'" + S + "'";
        Set = [S](TField* F) { F->SetAsString(S); };
      } else {
        // A date field takes the day of a day count, a time field its time
        // of day (a time is given with a day now and then).
        diff::TMoment Given = M;
        if (Fam == TFamily::Time && diff::Chance(R, 50)) Given.Year = 1899, Given.Month = 12, Given.Day = 30;
        if (Fam == TFamily::Date && diff::Chance(R, 50)) {
          const diff::TMoment Time = RandomMoment(R);
          Given.Hour = Time.Hour, Given.Minute = Time.Minute, Given.Second = Time.Second, Given.Milli = Time.Milli;
        }
        const double V = diff::ProgramDateTime(Given);
        Shown = diff::ShortestText(V) + " = " + diff::IsoDate(Given) + " " + diff::IsoTime(Given);
        Set = [V](TField* F) { F->SetAsDateTime(V); };
      }
    } else if (Setter == "SetAsString") {
      std::string S;
      if (Fam == TFamily::Text) S = RandomText(R);
      // A number typed as the type's edges are written (the pool holds the
      // server's text of them: '0.00495' is there as 0.00).
      else if (diff::IsNumeric(Fam) && diff::Chance(R, 50)) S = diff::Chance(R, 30) ? TypedEdge(R) : Type.Random(R);
      else S = diff::PickOf(R, Pool);
      if (diff::IsNumeric(Fam)) {
        // Typed with more places or in exponent form.
        if (auto D = diff::ParseDecimal(S)) {
          if (diff::Chance(R, 30)) S = diff::PlainText(*D) + (D->Exponent < 0 ? "" : ".") + RandomDigitsAny(R);
          // The tail right past the column's last place, where a rounding
          // through more places would carry into it (money's 0.00495).
          else if (diff::Chance(R, 25)) S = AtPlaces(*D, Type.Scale) + RoundingTail(R);
          // README: an integer field (a MariaDB DECIMAL of no places and
          // up to 18 digits has one) takes no exponent text.
          else if (diff::Chance(R, 20) && !IsIntegerField(Q.FieldByName(C))) S = diff::ExponentText(*D);
        }
      }
      if (diff::IsNumeric(Fam)) S = FitLiteral(S);
      Shown = "'" + S + "'";
      SqlLiteral = Dialect().TypedNumberOf(Type, S);
      NotDigits = IsIntegerField(Q.FieldByName(C)) &&
                  S.find_first_not_of("0123456789", S.rfind('-') == 0 ? 1 : 0) != std::string::npos;
      // A money field reads a number's text in exponent form too, which
      // the server's money input refuses: the server is given the number.
      if (Fam == TFamily::Money && S.find_first_of("eE") != std::string::npos)
        SqlLiteral = "CAST(" + SqlLiteral + " AS NUMERIC)";
      Set = [S](TField* F) { F->SetAsString(S); };
    } else if (Setter == "SetAsFloat") {
      double V = std::strtod(Type.Random(R).c_str(), nullptr);
      if (diff::Chance(R, 25)) V = std::ldexp(1.0, static_cast<int>(diff::Pick(R, 400)) - 200);
      if (diff::Chance(R, 15)) V = diff::PickOf(R, std::vector<double>{1e40, -1e40, 1e-50, 1.5, -2.5, 0.5, 1e300});
      Shown = diff::ShortestText(V);
      SqlLiteral = FloatLiteral(V);
      Set = [V](TField* F) { F->SetAsFloat(V); };
    } else if (Setter == "SetAsInteger") {
      const std::int32_t V = diff::Chance(R, 30)
                                 ? diff::PickOf(R, std::vector<std::int32_t>{INT32_MIN, INT32_MAX, 0, -1, 255, 256,
                                                                             32767, -32768, 65535})
                                 : static_cast<std::int32_t>(static_cast<int>(diff::Pick(R, 2001)) - 1000);
      Shown = std::to_string(V);
      SqlLiteral = Shown;
      Set = [V](TField* F) { F->SetAsInteger(V); };
    } else {
      const std::int64_t Scaled = diff::Chance(R, 20)
                                      ? diff::PickOf(R, std::vector<std::int64_t>{INT64_MAX, INT64_MIN, 1, -1, 5, 50})
                                      : static_cast<std::int64_t>(R() % 2000000000) - 1000000000;
      const Currency V = Currency::FromScaled(Scaled);
      diff::TDecimal D = *diff::ParseDecimal(std::to_string(Scaled));
      if (!D.IsZero()) D.Exponent -= 4;
      Shown = diff::PlainText(D);
      SqlLiteral = Shown;
      Set = [V](TField* F) { F->SetAsCurrency(V); };
    }
    CaseTag += " write row " + std::to_string(Id) + " " + C + "." + Setter + "(" + Shown + ") then Post";
    // The server's answer for the same value.
    std::string ServerError;
    Exec("UPDATE " + Table + "_w SET v = NULL WHERE id = 1");
    Exec("UPDATE " + Table + "_w SET v = " + SqlLiteral + " WHERE id = 1", &ServerError);
    const auto Want = Ask("SELECT " + Dialect().TextOf(Type, "v") + " FROM " + Table + "_w WHERE id = 1");
    const std::optional<std::string> Stored = ServerError.empty() ? Want.Rows.at(0).at(0) : std::nullopt;
    const auto Before = ServerTable(Table, "id = " + std::to_string(Id));
    std::string Raised;
    try {
      ASSERT_TRUE(Q.Locate("id", Variant(Id), 0));
      Q.Edit();
      Set(Q.FieldByName(C));
      Q.Post();
    } catch (const std::exception& Ex) {
      Raised = Ex.what();
      try {
        Q.Cancel();
      } catch (...) {
      }
    }
    const auto After = ServerTable(Table, "id = " + std::to_string(Id));
    if (Before.size() != 1 || After.size() != 1) return Disagree("the row is gone");
    for (int Other = 0; Other < 4; ++Other)
      if (Other != Col && Before[0].Text[static_cast<std::size_t>(Other)] != After[0].Text[static_cast<std::size_t>(Other)])
        Disagree(std::string("column ") + kColumns[Other] + " changed from " +
                 Before[0].Text[static_cast<std::size_t>(Other)].value_or("NULL") + " to " +
                 After[0].Text[static_cast<std::size_t>(Other)].value_or("NULL"));
    const std::optional<std::string>& Now = After[0].Text[static_cast<std::size_t>(Col)];
    if (!ServerError.empty()) {
      if (Raised.empty())
        Disagree("server refuses (" + ServerError + "), dataset posts and the server holds " +
                 Now.value_or("NULL"));
      return;
    }
    // An integer column takes integers only: a fraction is refused, never
    // rounded in.
    const auto TypedValue = diff::ParseDecimal(Shown.front() == '\'' ? Shown.substr(1, Shown.size() - 2) : Shown);
    if ((Fam == TFamily::Int || Fam == TFamily::UInt) && TypedValue && TypedValue->Exponent < 0) {
      if (Raised.empty()) Disagree("a fraction into an integer column: the dataset posts and the server holds " +
                                   Now.value_or("NULL"));
      return;
    }
    if (!Raised.empty()) {
      if (diff::IsTemporal(Fam)) return Disagree("server stores " + Stored.value_or("NULL") + ", dataset raises: " + Raised);
      // README: money past the currency's range cannot be written.
      if (Fam == TFamily::Money && TypedValue && !diff::CurrencyOf(*TypedValue)) return Excuse();
      if (NotDigits) return Excuse();
      // README: an integer past 64 bits is no integer field's value (SQLite
      // keeps it in an INTEGER column as a double).
      if ((Fam == TFamily::Int || Fam == TFamily::UInt) && TypedValue &&
          !diff::IsIntegerWithin(*TypedValue, "-9223372036854775808", "18446744073709551615"))
        return Excuse();
      if (!Narrowed(Shown, Stored)) return Disagree("server stores " + Stored.value_or("NULL") + ", dataset raises: " + Raised);
      return Excuse();
    }
    if (Now != Stored)
      Disagree("server stores " + Stored.value_or("NULL") + " for that value, the dataset's post stored " +
               Now.value_or("NULL"));
    // The row refreshes after the post.
    try {
      Q.Refresh();
    } catch (const std::exception& Ex) {
      Disagree(std::string("refresh after the post raises: ") + Ex.what());
    }
  }
  // A moment of the years 1-9999 to the millisecond: random, or one of the
  // edges of the day count (its first day, the days around 1899-12-30, a
  // day's last millisecond).
  static diff::TMoment RandomMoment(TRng& R) {
    static const std::vector<diff::TMoment> Edges = {
        {1, 1, 1, 0, 0, 0, 0},          {9999, 12, 31, 23, 59, 59, 999}, {1899, 12, 30, 0, 0, 0, 0},
        {1899, 12, 29, 6, 0, 0, 0},     {1899, 12, 29, 23, 59, 59, 999}, {1899, 12, 31, 0, 0, 0, 1},
        {2000, 2, 29, 12, 0, 0, 500},   {1600, 2, 29, 18, 30, 0, 0},     {1000, 1, 1, 0, 0, 0, 1}};
    if (diff::Chance(R, 20)) return diff::PickOf(R, Edges);
    diff::TMoment M;
    std::sscanf(diff::RandomDate(R).c_str(), "%d-%d-%d", &M.Year, &M.Month, &M.Day);
    std::sscanf(diff::RandomTimeOfDay(R).c_str(), "%d:%d:%d.%d", &M.Hour, &M.Minute, &M.Second, &M.Milli);
    if (diff::Chance(R, 20)) M.Milli = 0;
    return M;
  }
  // M typed as a person types it into the field, in the order and with the
  // separators of the program's format (dd/mm/yyyy hh:nn:ss): the day and
  // month with or without a leading zero, the milliseconds left out when
  // none, or written with fewer digits (".5").
  std::string TypedMoment(TRng& R, const diff::TMoment& M) const {
    const TFormatSettings& Format = TFormatSettings::Default();
    const bool Pad = diff::Chance(R, 70);
    const auto Part = [Pad](int V) { return Pad ? diff::Two(static_cast<std::uint64_t>(V)) : std::to_string(V); };
    char Year[8];
    std::snprintf(Year, sizeof Year, "%04d", M.Year);
    const std::string D = Part(M.Day), Mo = Part(M.Month), Sep(1, Format.DateSeparator);
    std::string Date;
    switch (std::tolower(static_cast<unsigned char>(Format.ShortDateFormat.at(0)))) {
      case 'y': Date = Year + Sep + Mo + Sep + D; break;
      case 'm': Date = Mo + Sep + D + Sep + Year; break;
      default: Date = D + Sep + Mo + Sep + Year;
    }
    const std::string TSep(1, Format.TimeSeparator);
    std::string Time = Part(M.Hour) + TSep + diff::Two(static_cast<std::uint64_t>(M.Minute)) + TSep +
                       diff::Two(static_cast<std::uint64_t>(M.Second));
    if (M.Milli != 0 || diff::Chance(R, 30)) {
      std::string Millis = diff::IsoTime(M).substr(9);
      if (diff::Chance(R, 40))
        while (Millis.size() > 1 && Millis.back() == '0') Millis.pop_back();
      Time += "." + Millis;
    }
    if (Type.Family == TFamily::Date) return Date;
    if (Type.Family == TFamily::Time) return Time;
    return Date + " " + Time;
  }

  // One of the type's edge literals that is a plain number, as written;
  // a random value where none is.
  std::string TypedEdge(TRng& R) {
    std::vector<std::string> Numbers;
    for (const std::string& Edge : Type.Edges)
      if (diff::ParseDecimal(Edge)) Numbers.push_back(Edge);
    return Numbers.empty() ? Type.Random(R) : diff::PickOf(R, Numbers);
  }

  // A row holding a value no field of the family holds (the dialect's
  // UnheldLiterals): its read as the family's narrowing raises, Locate and
  // Lookup by it find its row or raise (never another row or none), and an
  // edit of another column of the row posts and refreshes, the value left
  // as it was. The column's value is put back afterwards; Q is opened again.
  void UnheldValueCase(std::unique_ptr<TZQuery>& Q, TRng& R, const std::vector<std::string>& Pool) {
    const std::string Literal = diff::PickOf(R, Dialect().UnheldLiterals(Type));
    const int Id = 1 + static_cast<int>(diff::Pick(R, kRows));
    const int Held = static_cast<int>(diff::Pick(R, 4));
    const int Other = (Held + 1 + static_cast<int>(diff::Pick(R, 3))) % 4;
    const std::string C = kColumns[Held], Row = std::to_string(Id);
    CaseTag += " row " + Row + " " + C + " holds " + Literal + ":";
    Exec("DELETE FROM " + Table + "_w WHERE id = 2");
    ASSERT_TRUE(Exec("INSERT INTO " + Table + "_w SELECT 2, " + C + " FROM " + Table + " WHERE id = " + Row));
    const std::string Restore =
        "UPDATE " + Table + " SET " + C + " = (SELECT v FROM " + Table + "_w WHERE id = 2) WHERE id = " + Row;
    if (Exec("UPDATE " + Table + " SET " + C + " = " + Literal + " WHERE id = " + Row)) {
      try {
        auto Fresh = OpenQuery(Table);
        const auto Server = ServerTable(Table, "id = " + Row);
        ASSERT_EQ(Server.size(), 1u);
        const std::string Tag = CaseTag;
        ASSERT_TRUE(Fresh->Locate("id", Variant(Id), 0));
        const bool Integer = Type.Family == TFamily::Int || Type.Family == TFamily::UInt;
        CheckRead(Fresh->FieldByName(C), Server[0].Text[static_cast<std::size_t>(Held)], std::nullopt,
                  Integer ? "AsLargeInt" : "AsCurrency", false, Id);
        Operation = "unheld locate";
        UnheldKeyFinds(*Fresh, C, *Server[0].Text[static_cast<std::size_t>(Held)], R);
        Tally();
        CaseTag = Tag;
        WriteCase(*Fresh, R, Pool, Id, Other);
      } catch (const std::exception& Ex) {
        Disagree(std::string("dataset raises: ") + Ex.what());
      }
    }
    ASSERT_TRUE(Exec(Restore));
    Exec("DELETE FROM " + Table + "_w WHERE id = 2");
    Q = OpenQuery(Table);
  }
  // Locate or Lookup by the server's text of an unheld value finds the row
  // the server finds, or raises.
  void UnheldKeyFinds(TZQuery& Q, const std::string& C, const std::string& Text, TRng& R) {
    const auto D = diff::ParseDecimal(Text);
    if (!D) return;
    const std::string Plain = diff::PlainText(*D);
    Variant Key(Plain);
    std::string Shown = "text '" + Plain + "'";
    if (D->Exponent >= 0 && !D->Negative && diff::IsIntegerWithin(*D, "0", "18446744073709551615") &&
        diff::Chance(R, 50)) {
      Key = Variant(std::strtoull(Plain.c_str(), nullptr, 10));
      Shown = "uint64 " + Plain;
    }
    const bool Lookup = diff::Chance(R, 30);
    const std::vector<int> Rows = AskIds("SELECT id FROM " + Table + " WHERE " + Dialect().ExactOf(Type, C) + " = " +
                                         Dialect().NumberLiteral(Type, Plain) + " ORDER BY id");
    const int Expected = Rows.empty() ? 0 : Rows.front();
    int Got = 0;
    try {
      Got = FoundId(Q, Lookup, C, Key, 0);
    } catch (const std::exception&) {
      return Excuse();  // README: a search over a value no field holds may raise.
    }
    if (Got != Expected)
      Disagree(std::string(Lookup ? "lookup" : "locate") + " [" + C + " = " + Shown + "]: server finds id " +
               std::to_string(Expected) + ", dataset finds id " + std::to_string(Got));
  }

  static bool IsIntegerField(const TField* F) {
    const TFieldType T = F->DataType();
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftLargeint || T == ftLongWord ||
           T == ftShortint || T == ftByte;
  }
  // Whether the server stored a value other than the one typed (a rounding
  // the dataset may refuse instead).
  bool Narrowed(const std::string& Typed, const std::optional<std::string>& Stored) {
    if (!Stored) return true;
    std::string T = Typed;
    if (T.size() >= 2 && T.front() == '\'') T = T.substr(1, T.size() - 2);
    if (Type.Family == TFamily::Float) {
      const auto A = diff::DoubleOf(T), B = diff::DoubleOf(*Stored);
      return !A || !B || !diff::SameDouble(*A, *B);
    }
    if (Type.Family == TFamily::Single) {
      // A value below a single's least is narrowed to 0 too.
      const auto A = diff::DoubleOf(T), B = diff::DoubleOf(*Stored);
      return !A || !B || static_cast<float>(*A) != static_cast<float>(*B) ||
             (*A != 0 && static_cast<float>(*A) == 0);
    }
    const auto A = diff::ParseDecimal(T), B = diff::ParseDecimal(*Stored);
    if (!A || !B) return T != *Stored;
    return !(*A == *B);
  }
  // The plain text of D cut after Scale places (no more than it has), with
  // its point: "12.34" of 12.3456 at 2, "7." of 7.
  static std::string AtPlaces(const diff::TDecimal& D, int Scale) {
    std::string Plain = diff::PlainText(D);
    const std::size_t Point = Plain.find('.');
    if (Point == std::string::npos) return Plain + ".";
    if (Scale > 0 && Plain.size() - Point - 1 > static_cast<std::size_t>(Scale)) Plain.resize(Point + 1 + Scale);
    return Plain;
  }
  // Places that sit at or near a rounding's half way: "5", "49999", "500001".
  static std::string RoundingTail(TRng& R) {
    if (diff::Chance(R, 50)) return "4" + std::string(diff::Pick(R, 9), '9') + (diff::Chance(R, 50) ? "5" : "");
    return "5" + std::string(diff::Pick(R, 9), '0') + (diff::Chance(R, 50) ? "1" : "");
  }
  std::string RandomDigitsAny(TRng& R) {
    std::string Out;
    const std::uint64_t N = 1 + diff::Pick(R, 8);
    for (std::uint64_t I = 0; I < N; ++I) Out += static_cast<char>('0' + diff::Pick(R, 10));
    return Out;
  }
  virtual std::string FloatLiteral(double V) const {
    if (std::isnan(V) || std::isinf(V)) return diff::Quoted(diff::ShortestText(V));
    return diff::ShortestText(V);
  }

  // ----- the run -----

  // Runs the generated cases over the types of the given families.
  void Run(std::initializer_list<TFamily> Families) {
    RunTypes([Families](const TColumnType& T) {
      return std::find(Families.begin(), Families.end(), T.Family) != Families.end();
    });
  }

  // Runs the generated cases over every type whose name matches Filter.
  void RunTypes(const std::function<bool(const TColumnType&)>& Wanted) {
    int TypeNo = 0;
    for (const TColumnType& T : Dialect().Types()) {
      ++TypeNo;
      if (!Wanted(T)) continue;
      Type = T;
      // A table of its own for each type: the connection keeps what it
      // learnt of a table's columns for as long as it stands.
      Table = BaseTable + "_" + std::to_string(TypeNo);
      TRng R(RunSeed ^ std::hash<std::string>{}(T.Name));
      CreateTables(R);
      if (this->HasFatalFailure()) return;
      const std::vector<std::string> Pool = PoolTexts();
      auto Q = OpenQuery(Table);
      for (int Case = 1; Case <= CaseCount; ++Case) {
        CaseTag = "seed " + std::to_string(RunSeed) + " " + T.Name + " case " + std::to_string(Case);
        const std::uint64_t Op = diff::Pick(R, 100);
        Excused = Tallied = false;
        const auto Named = [this](const char* Name) {
          Operation = Name;
          return true;
        };
        try {
          if (Op < 30 && Named("filter")) FilterCase(*Q, R, Pool);
          else if (Op < 45 && Named("sort")) SortCase(*Q, R);
          else if (Op < 57 && Named("locate")) LocateCase(*Q, R, Pool, false);
          else if (Op < 63 && Named("lookup")) LocateCase(*Q, R, Pool, true);
          else if (Op < 68 && Named("link")) LinkCase(*Q, R);
          else if (Op < 70 && Named("cached link")) CachedLinkCase(R);
          else if (Op < 73 && Named("OnFilterRecord")) FilterEventCase(R, Pool);
          else if (Op < 85 && Named("read")) ReadCase(R);
          else if (!Dialect().UnheldLiterals(T).empty() && diff::Chance(R, 25) && Named("unheld value"))
            UnheldValueCase(Q, R, Pool);
          else WriteCase(*Q, R, Pool);
        } catch (const std::exception& Ex) {
          Disagree(std::string("unexpected: ") + Ex.what());
          Q = OpenQuery(Table);
        }
        if (!Tallied) Tally();
        if (this->HasFatalFailure()) return;
      }
      Q.reset();
      DropAll();
      ReportTallies(T.Name);
    }
    std::string All;
    for (const std::string& D : Disagreements) All += D + "\n";
    std::printf("%s", All.c_str());
    EXPECT_TRUE(Disagreements.empty()) << Disagreements.size() << " disagreements with the server (replay with "
                                       << "TMX_DIFF_SEED=" << RunSeed << ")";
  }

  std::string BaseTable, Table;
  std::unique_ptr<TZConnection> Connection;
  std::uint64_t RunSeed = 0;
  int CaseCount = 60;
  TColumnType Type;
};

}  // namespace tmx::test
