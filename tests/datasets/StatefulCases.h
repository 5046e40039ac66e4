// A stateful differential test of the editable query dataset. A seeded
// generator draws sequences of operations on one dataset (and a detail
// dataset linked to it): sort (SortedFields, IndexFieldNames), filter (text
// and OnFilterRecord), edit, append, insert, delete, post and cancel, cached
// updates (ApplyUpdates, CancelUpdates, RevertRecord), Refresh, reopening,
// Locate, Lookup and moves of the master. After every step:
// - the rows the dataset shows, in their order, are the server's answer to
//   SELECT with the filter's WHERE and the sort's ORDER BY, asked of a table
//   the test keeps by plain SQL as the dataset must show it ("_view": the
//   posted changes, pending ones included); unsorted, they keep the order
//   the dataset's rules give (the fetch order, an inserted row before the
//   current one, an appended row last; a re-read puts them in fetch order);
// - the table holds exactly what a second such table holds ("_want": every
//   change written, each post to its own row and no other);
// - the current record is the one the dataset's rules name (the row posted,
//   the row located, the next row after a delete, ...);
// - the detail shows the server's rows for the master's current row.
//
// Tables: a one-column integer key, a one-column key of a type some of
// whose values no field holds (PostgreSQL 'infinity', the MariaDB zero date,
// SQLite money past the currency's range, Firebird's tenths of a
// millisecond), a composite key of an integer and such a column (several
// rows share the integer), and no key with moments in microseconds.
//
// Rules where the dataset and SQL differ, stated so that the server answers
// for the dataset's rules:
// - Text: the generated texts are small ASCII letters and digits. On those
//   the dataset's orders (by code point, or by the user's locale) and every
//   server's binary collation agree, so the server's ORDER BY and its
//   comparisons are the dataset's.
// - No "/" in a filter: an integer quotient truncates by the dataset's rule
//   and not by every server's.
// - A comparison with NULL is guarded by "c IS NOT NULL AND" (the filter
//   does not reckon SQL's unknown); a NULL sorts below every value (first
//   ascending, last descending); every sort ends with the tag column, so
//   that the order is total on both sides.
// - A post or delete of a row holding a value no field holds exactly (an
//   unheld key) may be refused, naming the column, with nothing written;
//   a keyless row in microseconds must be editable. Under cached updates
//   such rows are not edited (a refused apply leaves no model to hold).
// - Refresh and clearing the sort (which refreshes) raise while cached
//   updates are pending, and change nothing.
//
// TMX_DIFF_SEED=<n> replays a run (the seed is printed); TMX_DIFF_CASES=<n>
// is the number of steps per table; TMX_DIFF_TRACE=1 prints every step.
#pragma once

#include <gtest/gtest.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/dataset/DataLinks.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/DifferentialCases.h"

namespace tmx::test {

// The tables a sequence runs on.
enum class TStatefulShape { IntegerKey, UnheldKey, CompositeKey, NoKey };

// What differs between servers: DDL, the key type whose values a row may not
// hold, moments, null-safe equality, NULL order and a few functions.
struct TStatefulDialect {
  virtual ~TStatefulDialect() = default;
  virtual std::string IntegerType() const { return "INTEGER"; }
  virtual std::string TextType() const { return "VARCHAR(12)"; }
  virtual std::string DecimalType() const { return "DECIMAL(12,2)"; }
  // The key column of the UnheldKey and CompositeKey tables.
  virtual std::string KeyType() const = 0;
  // Literal of the key column's I-th value that a field holds, and the same
  // value set into a field.
  virtual std::string HeldKey(int I) const = 0;
  virtual void SetHeldKey(TField* F, int I) const = 0;
  // Literal of a key value no field holds exactly (several: I picks one;
  // each is unique per I within its group).
  virtual std::string UnheldKey(int I) const = 0;
  // How many distinct such values the type has (the one-column key takes
  // up to two).
  virtual int UnheldKinds() const { return 2; }
  // The moment column of the keyless table and its literal in microseconds
  // (or what the server keeps finer than a millisecond).
  virtual std::string MomentType() const = 0;
  virtual std::string FineMoment(int I) const = 0;
  // SQL: A equals B, NULL equal to NULL.
  virtual std::string SameAs(const std::string& A, const std::string& B) const {
    return A + " IS NOT DISTINCT FROM " + B;
  }
  // SQL: column Column's values A and B are the same value.
  virtual std::string SameValue(const std::string& Column, const std::string& A, const std::string& B) const {
    (void)Column;
    return SameAs(A, B);
  }
  // C in ORDER BY with a NULL below every value.
  virtual std::string OrderOf(const std::string& C, bool Descending) const {
    return Descending ? C + " DESC NULLS LAST" : C + " ASC NULLS FIRST";
  }
  virtual std::string TextOf(const std::string& C) const { return "CAST(" + C + " AS VARCHAR(60))"; }
  virtual std::string ModOf(const std::string& C, int M) const {
    return "MOD(" + C + ", " + std::to_string(M) + ")";
  }
  // SQL: text column C begins with the literal text Prefix (letters and
  // digits only).
  virtual std::string PrefixOf(const std::string& C, const std::string& Prefix) const {
    return C + " LIKE '" + Prefix + "%'";
  }
  virtual std::string DropOf(const std::string& Table) const { return "DROP TABLE IF EXISTS " + Table; }
  // Whether the server sums the decimal column exactly, as the dataset does
  // (SQLite keeps such a value as a double and sums doubles): the generator
  // writes no sum of a server that does not.
  virtual bool SumsDecimalsExactly() const { return true; }
};

namespace stateful {

// The civil date of day Days after 2001-01-01, as 'YYYY-MM-DD'.
inline std::string DateAfter2001(int Days) {
  // Days from 1970-01-01 to the civil date (H. Hinnant's algorithm, reversed).
  long Z = 11323 + Days + 719468;
  const long Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const long Doe = Z - Era * 146097;
  const long Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const long Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const long Mp = (5 * Doy + 2) / 153;
  const long D = Doy - (153 * Mp + 2) / 5 + 1;
  const long M = Mp < 10 ? Mp + 3 : Mp - 9;
  const long Y = Yoe + Era * 400 + (M <= 2 ? 1 : 0);
  return std::to_string(Y) + "-" + diff::Two(static_cast<std::uint64_t>(M)) + "-" +
         diff::Two(static_cast<std::uint64_t>(D));
}
// The program's day count of 2001-01-01 plus Days.
inline double ProgramDay2001(int Days) { return 36892.0 + Days; }

}  // namespace stateful

template <class ServerTest>
class StatefulTest : public ServerTest {
 protected:
  using TRng = diff::TRng;

  virtual std::string Protocol() const = 0;
  virtual const TStatefulDialect& Dialect() const = 0;
  virtual void Configure(TZConnection&) {}

  static constexpr int kRows = 12;
  static constexpr int kDetails = 30;

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    BaseTable = "ds_st_" + std::to_string(::getpid());
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, this->Server, Protocol());
    Configure(*Connection);
    Connection->Connect();
    const char* Seed = std::getenv("TMX_DIFF_SEED");
    RunSeed = Seed != nullptr ? std::strtoull(Seed, nullptr, 10) : std::random_device{}();
    const char* Steps = std::getenv("TMX_DIFF_CASES");
    StepCount = Steps != nullptr ? std::atoi(Steps) : 60;
    const char* Trace = std::getenv("TMX_DIFF_TRACE");
    Tracing = Trace != nullptr && *Trace == '1';
    std::printf("stateful: TMX_DIFF_SEED=%llu TMX_DIFF_CASES=%d\n", static_cast<unsigned long long>(RunSeed),
                StepCount);
    std::fflush(stdout);
  }
  void TearDown() override {
    CloseDatasets();
    DropAll();
    Connection.reset();
    ServerTest::TearDown();
  }
  void CloseDatasets() {
    Detail.reset();
    Source.reset();
    Q.reset();
  }
  void DropAll() {
    if (!Connection || Table.empty()) return;
    for (const std::string& Name : {Table, Table + "_view", Table + "_want", Table + "_det"})
      Exec(Dialect().DropOf(Name));
  }

  // ----- the server's side -----

  bool Exec(const std::string& SQL, std::string* Error = nullptr) {
    try {
      Connection->ExecuteDirect(SQL);
      return true;
    } catch (const std::exception& E) {
      if (Error != nullptr) *Error = E.what();
      return false;
    }
  }
  void MustExec(const std::string& SQL) {
    std::string Error;
    if (!Exec(SQL, &Error)) throw Exception("the server refuses the test's own SQL: " + SQL + ": " + Error);
  }
  // Rows of SQL as text (nullopt: NULL) through a plain statement.
  std::vector<std::vector<std::optional<std::string>>> Ask(const std::string& SQL) {
    std::vector<std::vector<std::optional<std::string>>> Rows;
    try {
      Ref<IZStatement> S = Connection->DbcConnection()->CreateStatement();
      Ref<IZResultSet> RS = S->ExecuteQuery(U16(SQL));
      const int Columns = RS->GetMetaData()->GetColumnCount();
      while (RS->Next()) {
        std::vector<std::optional<std::string>> Row;
        for (int I = 1; I <= Columns; ++I)
          Row.push_back(RS->IsNull(I) ? std::nullopt : std::optional<std::string>(U8(RS->GetString(I))));
        Rows.push_back(std::move(Row));
      }
      RS->Close();
      S->Close();
    } catch (const std::exception& E) {
      throw Exception("the server refuses the test's own query: " + SQL + ": " + E.what());
    }
    return Rows;
  }
  std::vector<int> AskTags(const std::string& SQL) {
    std::vector<int> Out;
    for (const auto& Row : Ask(SQL)) Out.push_back(Row[0] ? std::atoi(Row[0]->c_str()) : -1);
    return Out;
  }

  // ----- the tables -----

  TStatefulShape Shape = TStatefulShape::IntegerKey;
  bool HasKey() const { return Shape != TStatefulShape::NoKey; }
  bool HasKeyColumn() const { return Shape == TStatefulShape::UnheldKey || Shape == TStatefulShape::CompositeKey; }
  // The columns in table order.
  std::vector<std::string> ColumnNames() const {
    std::vector<std::string> Out{"tag"};
    if (Shape == TStatefulShape::CompositeKey) Out.push_back("grp");
    if (HasKeyColumn()) Out.push_back("kcol");
    Out.insert(Out.end(), {"n", "t", "d"});
    if (Shape == TStatefulShape::NoKey) Out.push_back("logged");
    return Out;
  }
  std::string ColumnsDdl() const {
    const TStatefulDialect& D = Dialect();
    std::string Out = "tag " + D.IntegerType() + " NOT NULL";
    if (Shape == TStatefulShape::CompositeKey) Out += ", grp " + D.IntegerType() + " NOT NULL";
    if (HasKeyColumn()) Out += ", kcol " + D.KeyType() + " NOT NULL";
    Out += ", n " + D.IntegerType() + ", t " + D.TextType() + ", d " + D.DecimalType();
    if (Shape == TStatefulShape::NoKey) Out += ", logged " + D.MomentType();
    return Out;
  }
  std::string KeyDdl() const {
    switch (Shape) {
      case TStatefulShape::IntegerKey: return ", PRIMARY KEY (tag)";
      case TStatefulShape::UnheldKey: return ", PRIMARY KEY (kcol)";
      case TStatefulShape::CompositeKey: return ", PRIMARY KEY (grp, kcol)";
      case TStatefulShape::NoKey: return "";
    }
    return "";
  }

  // Tags of the rows that hold a value no field holds.
  std::set<int> Unheld;
  int NextTag = 1;
  int NextKey = 0;  // the next held key value's index

  // Random values of the editable columns, as SQL literals ("NULL").
  std::string RandomN(TRng& R) {
    if (diff::Chance(R, 10)) return "NULL";
    return std::to_string(static_cast<int>(diff::Pick(R, 21)) - 5);
  }
  std::string RandomText(TRng& R) {
    static const char Letters[] = "abcz09";
    std::string Out;
    // Never empty: whether an empty text is a value or NULL is no question
    // of this test.
    const std::uint64_t N = 1 + diff::Pick(R, 3);
    for (std::uint64_t I = 0; I < N; ++I) Out += Letters[diff::Pick(R, 6)];
    return Out;
  }
  std::string RandomT(TRng& R) { return diff::Chance(R, 10) ? "NULL" : diff::Quoted(RandomText(R)); }
  std::string RandomD(TRng& R) {
    if (diff::Chance(R, 10)) return "NULL";
    const int Cents = static_cast<int>(diff::Pick(R, 4001)) - 2000;
    return DecimalText(Cents);
  }
  static std::string DecimalText(int Cents) {
    const int A = std::abs(Cents);
    return std::string(Cents < 0 ? "-" : "") + std::to_string(A / 100) + "." + diff::Two(static_cast<std::uint64_t>(A % 100));
  }

  // One row's literals in table order.
  struct TRowValues {
    int Tag = 0;
    int Group = 0;
    std::string Key;  // literal of kcol
    int KeyIndex = -1;  // a held key's index, -1 for an unheld one
    std::string N, T, D, Logged = "NULL";
  };
  std::string ValuesOf(const TRowValues& V) const {
    std::string Out = std::to_string(V.Tag);
    if (Shape == TStatefulShape::CompositeKey) Out += ", " + std::to_string(V.Group);
    if (HasKeyColumn()) Out += ", " + V.Key;
    Out += ", " + V.N + ", " + V.T + ", " + V.D;
    if (Shape == TStatefulShape::NoKey) Out += ", " + V.Logged;
    return Out;
  }

  void CreateTables(TRng& R) {
    DropAll();
    MustExec("CREATE TABLE " + Table + " (" + ColumnsDdl() + KeyDdl() + ")");
    MustExec("CREATE TABLE " + Table + "_view (" + ColumnsDdl() + ")");
    MustExec("CREATE TABLE " + Table + "_want (" + ColumnsDdl() + ")");
    MustExec("CREATE TABLE " + Table + "_det (id " + Dialect().IntegerType() + " NOT NULL PRIMARY KEY, mid " +
             Dialect().IntegerType() + ")");
    Unheld.clear();
    NextTag = 1;
    NextKey = 0;
    for (int I = 0; I < kRows; ++I) {
      TRowValues V;
      V.Tag = NextTag++;
      V.Group = 1 + I % 3;
      // A few rows hold a value no field holds: one of each group in the
      // composite table, two in the one-column key.
      const bool UnheldRow = (Shape == TStatefulShape::CompositeKey && I < 3) ||
                             (Shape == TStatefulShape::UnheldKey && (I == 2 || (I == 7 && Dialect().UnheldKinds() > 1)));
      if (HasKeyColumn()) {
        if (UnheldRow) {
          V.Key = Dialect().UnheldKey(Shape == TStatefulShape::CompositeKey ? 0 : I == 2 ? 0 : 1);
          Unheld.insert(V.Tag);
        } else {
          V.KeyIndex = NextKey++;
          V.Key = Dialect().HeldKey(V.KeyIndex);
        }
      }
      V.N = RandomN(R);
      V.T = RandomT(R);
      V.D = RandomD(R);
      if (Shape == TStatefulShape::NoKey) V.Logged = Dialect().FineMoment(I);
      for (const std::string& Name : {Table, Table + "_view", Table + "_want"})
        MustExec("INSERT INTO " + Name + " VALUES (" + ValuesOf(V) + ")");
    }
    for (int I = 1; I <= kDetails; ++I)
      MustExec("INSERT INTO " + Table + "_det VALUES (" + std::to_string(I) + ", " +
               (I % 7 == 0 ? std::string("NULL") : std::to_string(static_cast<int>(diff::Pick(R, 21)) - 5)) + ")");
  }

  // ----- the datasets -----

  std::unique_ptr<TZQuery> Q;
  std::unique_ptr<TDataSource> Source;
  std::unique_ptr<TZQuery> Detail;

  void OpenDatasets() {
    Q = std::make_unique<TZQuery>();
    Q->SetConnection(Connection.get());
    Q->SQL().SetText("SELECT * FROM " + Table + " ORDER BY tag");
    Q->Open();
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Q.get());
    Detail = std::make_unique<TZQuery>();
    Detail->SetConnection(Connection.get());
    Detail->SQL().SetText("SELECT * FROM " + Table + "_det ORDER BY id");
    Detail->SetMasterSource(Source.get());
    Detail->SetMasterFields("n");
    Detail->SetLinkedFields("mid");
    Detail->Open();
  }

  // ----- the model -----

  // The dataset's own order of the rows it holds (all of them, shown or
  // not): by fetch order, an inserted row before the current one.
  std::vector<int> Order;
  std::map<int, int> RowNo;  // fetch order of each tag
  int NextRowNo = 1;
  std::set<int> Pending;      // tags with a pending cached change
  bool Cached = false;
  bool Filtered = false;
  std::string FilterText, FilterSql;  // empty: no filter text
  int EventMod = 0;                   // OnFilterRecord hides tags with tag % EventMod == 0 (0: no event)
  std::string SortSql;                // empty: unsorted
  bool WhereAll = false;
  // The current record the rules name: a tag, none (0), or not named (-1).
  int ExpectedCurrent = -1;
  // What the dataset showed at the last check.
  std::vector<int> Shown;
  int ShownCurrent = 0;

  std::string ViewWhere() const {
    std::string W = "1 = 1";
    if (Filtered && !FilterSql.empty()) W += " AND (" + FilterSql + ")";
    if (Filtered && EventMod > 0) W += " AND " + Dialect().ModOf("tag", EventMod) + " <> 0";
    return W;
  }
  // Fetch order after a re-read: the rows in the order of their fetch.
  void OrderByRowNo() {
    std::sort(Order.begin(), Order.end(), [this](int A, int B) { return RowNo[A] < RowNo[B]; });
  }
  // After an open or refresh: the server's order of the table.
  void OrderAsOpened() {
    Order = AskTags("SELECT tag FROM " + Table + "_view ORDER BY tag");
    RowNo.clear();
    NextRowNo = 1;
    for (int Tag : Order) RowNo[Tag] = NextRowNo++;
  }
  std::vector<int> ExpectedShown() {
    if (!SortSql.empty())
      return AskTags("SELECT tag FROM " + Table + "_view WHERE " + ViewWhere() + " ORDER BY " + SortSql);
    const std::vector<int> Kept = AskTags("SELECT tag FROM " + Table + "_view WHERE " + ViewWhere());
    const std::set<int> Keep(Kept.begin(), Kept.end());
    std::vector<int> Out;
    for (int Tag : Order)
      if (Keep.count(Tag) != 0) Out.push_back(Tag);
    if (Out.size() != Kept.size())
      throw Exception("the test's order lost rows: " + Show(Out) + " of " + Show(Kept));
    return Out;
  }
  bool PassesView(int Tag) {
    return !AskTags("SELECT tag FROM " + Table + "_view WHERE tag = " + std::to_string(Tag) + " AND " + ViewWhere())
                .empty();
  }
  // The model's changes, written by plain SQL to the view and, unless the
  // change waits as a cached update, to the table's wanted content.
  // (Head names the table, Tail follows its name.)
  void ModelChange(const std::string& Head, const std::string& Tail, int Tag) {
    MustExec(Head + "_view" + Tail);
    if (Cached) {
      Pending.insert(Tag);
    } else {
      MustExec(Head + "_want" + Tail);
    }
  }
  void ModelApplied() {
    MustExec("DELETE FROM " + Table + "_want");
    MustExec("INSERT INTO " + Table + "_want SELECT * FROM " + Table + "_view");
    Pending.clear();
  }
  void ModelCancelled() {
    MustExec("DELETE FROM " + Table + "_view");
    MustExec("INSERT INTO " + Table + "_view SELECT * FROM " + Table + "_want");
    Pending.clear();
    // Rows inserted and taken back leave the order.
    const std::vector<int> Live = AskTags("SELECT tag FROM " + Table + "_view");
    const std::set<int> Alive(Live.begin(), Live.end());
    std::vector<int> Kept;
    for (int Tag : Order)
      if (Alive.count(Tag) != 0) Kept.push_back(Tag);
    for (int Tag : Live)  // a deleted row comes back at its fetch place
      if (std::find(Kept.begin(), Kept.end(), Tag) == Kept.end()) Kept.push_back(Tag);
    Order = Kept;
    OrderByRowNo();
  }

  // ----- reporting -----

  std::string CaseTag;
  std::deque<std::string> Recent;
  std::vector<std::string> Disagreements;
  int Refusals = 0;
  bool Stopped = false;

  static std::string Show(const std::vector<int>& Tags) {
    std::string Out = "{";
    for (std::size_t I = 0; I < Tags.size(); ++I) Out += (I ? "," : "") + std::to_string(Tags[I]);
    return Out + "}";
  }
  // The first disagreement ends the sequence: the model no longer says what
  // the next steps must give.
  void Disagree(const std::string& What) {
    std::string Line = CaseTag + ": " + What + "\n  the steps before:";
    for (const std::string& Step : Recent) Line += "\n    " + Step;
    Disagreements.push_back(Line);
    Stopped = true;
  }
  void Note(const std::string& Step) {
    CaseTag += " " + Step;
    // Unbuffered: a crash in the step still shows it.
    if (Tracing) std::fprintf(stderr, "%s\n", CaseTag.c_str());
  }

  // ----- the checks after each step -----

  int CurrentTag() { return Q->IsEmpty() ? 0 : Q->FieldByName("tag")->AsInteger(); }

  // The tags the dataset shows, in its order, walked without moving its
  // current record for good.
  std::vector<int> WalkShown() {
    std::vector<int> Out;
    const bool Empty = Q->IsEmpty();
    TBookmark Mark;
    if (!Empty) Mark = Q->Bookmark();
    Q->DisableControls();
    try {
      for (Q->First(); !Q->Eof(); Q->Next()) Out.push_back(Q->FieldByName("tag")->AsInteger());
      if (!Empty) Q->GotoBookmark(Mark);
    } catch (...) {
      Q->EnableControls();
      throw;
    }
    Q->EnableControls();
    return Out;
  }

  void Check() {
    if (Q->State() != dsBrowse) return Disagree("the dataset is left in state " + std::to_string(static_cast<int>(Q->State())));
    const int Current = CurrentTag();
    const std::vector<int> Got = WalkShown();
    const std::vector<int> Want = ExpectedShown();
    if (Got != Want) return Disagree("the server's rows for that WHERE and order are " + Show(Want) +
                                     ", the dataset shows " + Show(Got) + Describe(Want, Got));
    if (CurrentTag() != Current) return Disagree("walking the rows moved the current record");
    if (ExpectedCurrent >= 0 && Current != ExpectedCurrent)
      return Disagree("the current record should be tag " + std::to_string(ExpectedCurrent) + ", it is tag " +
                      std::to_string(Current));
    if (Current == 0 && !Want.empty()) return Disagree("rows shown and no current record");
    if (Current != 0 && std::find(Want.begin(), Want.end(), Current) == Want.end())
      return Disagree("the current record, tag " + std::to_string(Current) + ", is not a row shown");
    CheckTable();
    if (Stopped) return;
    CheckDetail(Current);
    Shown = Got;
    ShownCurrent = Current;
    if (Tracing) std::fprintf(stderr, "  shows %s, current %d\n", Show(Shown).c_str(), Current);
  }
  // The table holds the wanted rows, each once.
  void CheckTable() {
    std::string Same;
    for (const std::string& C : ColumnNames())
      Same += std::string(Same.empty() ? "" : " AND ") + Dialect().SameValue(C, "a." + C, "b." + C);
    const std::vector<int> Stray = AskTags("SELECT a.tag FROM " + Table + " a WHERE NOT EXISTS (SELECT 1 FROM " +
                                           Table + "_want b WHERE " + Same + ")");
    const std::vector<int> Missing = AskTags("SELECT b.tag FROM " + Table + "_want b WHERE NOT EXISTS (SELECT 1 FROM " +
                                             Table + " a WHERE " + Same + ")");
    const auto Count = [this](const std::string& Name) {
      return std::atoi(Ask("SELECT COUNT(*) FROM " + Name)[0][0]->c_str());
    };
    const int Held = Count(Table), Wanted = Count(Table + "_want");
    if (Stray.empty() && Missing.empty() && Held == Wanted) return;
    Disagree("the table holds " + std::to_string(Held) + " rows, the posted changes make " + std::to_string(Wanted) +
             "; rows the table holds and should not: " + RowTexts(Table, Stray) +
             "; rows it should hold: " + RowTexts(Table + "_want", Missing));
  }
  std::string RowTexts(const std::string& Name, const std::vector<int>& Tags) {
    if (Tags.empty()) return "none";
    std::string In;
    for (int Tag : Tags) In += (In.empty() ? "" : ", ") + std::to_string(Tag);
    std::string Select;
    for (const std::string& C : ColumnNames()) Select += (Select.empty() ? "" : ", ") + Dialect().TextOf(C);
    std::string Out;
    for (const auto& Row : Ask("SELECT " + Select + " FROM " + Name + " WHERE tag IN (" + In + ") ORDER BY tag")) {
      Out += "(";
      for (std::size_t I = 0; I < Row.size(); ++I) Out += (I ? ", " : "") + Row[I].value_or("NULL");
      Out += ") ";
    }
    return Out.empty() ? "none (no such row)" : Out;
  }
  std::string Describe(const std::vector<int>& Want, const std::vector<int>& Got) {
    std::vector<int> Apart;
    for (int Tag : Want)
      if (std::find(Got.begin(), Got.end(), Tag) == Got.end()) Apart.push_back(Tag);
    for (int Tag : Got)
      if (std::find(Want.begin(), Want.end(), Tag) == Want.end()) Apart.push_back(Tag);
    if (Apart.empty()) return "";
    return "; the rows apart as the model has them: " + RowTexts(Table + "_view", Apart);
  }
  // The detail shows the server's rows for the master's current row.
  void CheckDetail(int Current) {
    std::vector<int> Got;
    for (Detail->First(); !Detail->Eof(); Detail->Next()) Got.push_back(Detail->FieldByName("id")->AsInteger());
    const std::vector<int> Want =
        Current == 0 ? std::vector<int>{}
                     : AskTags("SELECT id FROM " + Table + "_det WHERE mid = (SELECT n FROM " + Table +
                               "_view WHERE tag = " + std::to_string(Current) + ") ORDER BY id");
    if (Got != Want)
      Disagree("under the master's tag " + std::to_string(Current) + " the server's details are " + Show(Want) +
               ", the detail shows " + Show(Got));
  }

  // ----- the operations -----

  // The index of the current record among the rows shown (-1: none).
  int CurrentIndex() const {
    const auto It = std::find(Shown.begin(), Shown.end(), ShownCurrent);
    return It == Shown.end() ? -1 : static_cast<int>(It - Shown.begin());
  }
  // The record that takes the place of Tag when it leaves the rows shown.
  int SuccessorOf(int Tag) const {
    std::vector<int> Rest;
    int Index = -1;
    for (std::size_t I = 0; I < Shown.size(); ++I) {
      if (Shown[I] == Tag) Index = static_cast<int>(Rest.size());
      else Rest.push_back(Shown[I]);
    }
    if (Rest.empty()) return 0;
    return Rest[static_cast<std::size_t>(std::min<int>(std::max(Index, 0), static_cast<int>(Rest.size()) - 1))];
  }
  // A refusal the rules allow: a row holding a value no field holds, refused
  // naming the column.
  bool ExcusedRefusal(int Tag, const std::string& Message) const {
    if (Unheld.count(Tag) == 0) return false;
    std::string Lower = Message;
    for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Lower.find("kcol") != std::string::npos;
  }
  void CancelQuietly() {
    try {
      if (Q->State() == dsEdit || Q->State() == dsInsert) Q->Cancel();
    } catch (...) {
    }
  }

  void MoveStep(TRng& R) {
    if (Shown.empty()) {
      Note("First on no rows");
      Q->First();
      ExpectedCurrent = 0;
      return;
    }
    const int Count = static_cast<int>(Shown.size());
    int Index = std::max(CurrentIndex(), 0);
    switch (diff::Pick(R, 5)) {
      case 0: Note("First"); Q->First(); Index = 0; break;
      case 1: Note("Last"); Q->Last(); Index = Count - 1; break;
      case 2: Note("Next"); Q->Next(); Index = std::min(Index + 1, Count - 1); break;
      case 3: Note("Prior"); Q->Prior(); Index = std::max(Index - 1, 0); break;
      default: {
        const int RecNo = 1 + static_cast<int>(diff::Pick(R, static_cast<std::uint64_t>(Count)));
        Note("RecNo " + std::to_string(RecNo));
        Q->SetRecNo(RecNo);
        Index = RecNo - 1;
      }
    }
    ExpectedCurrent = Shown[static_cast<std::size_t>(Index)];
  }

  // Moves to a random row shown (a master move), then names it current.
  int GoToSomeRow(TRng& R) {
    if (Shown.empty()) return 0;
    const int Index = static_cast<int>(diff::Pick(R, Shown.size()));
    Q->SetRecNo(Index + 1);
    ShownCurrent = Shown[static_cast<std::size_t>(Index)];
    return ShownCurrent;
  }

  // Values for the editable columns (each maybe left out).
  struct TEdit {
    std::optional<std::string> N, T, D;
    std::string Shown() const {
      std::string Out;
      if (N) Out += " n=" + *N;
      if (T) Out += " t=" + *T;
      if (D) Out += " d=" + *D;
      return Out;
    }
  };
  TEdit RandomEdit(TRng& R, bool All) {
    TEdit E;
    if (All || diff::Chance(R, 50)) E.N = RandomN(R);
    if (All || diff::Chance(R, 50)) E.T = RandomT(R);
    if (All || diff::Chance(R, 50)) E.D = RandomD(R);
    if (!E.N && !E.T && !E.D) E.N = RandomN(R);
    return E;
  }
  static void SetField(TField* F, const std::string& Literal, bool Text) {
    if (Literal == "NULL") return F->Clear();
    F->SetAsString(Text ? Literal.substr(1, Literal.size() - 2) : Literal);
  }
  void SetFields(const TEdit& E) {
    if (E.N) SetField(Q->FieldByName("n"), *E.N, false);
    if (E.T) SetField(Q->FieldByName("t"), *E.T, true);
    if (E.D) SetField(Q->FieldByName("d"), *E.D, false);
  }
  std::string Assignments(const TEdit& E) const {
    std::string Out;
    if (E.N) Out += "n = " + *E.N;
    if (E.T) Out += std::string(Out.empty() ? "" : ", ") + "t = " + *E.T;
    if (E.D) Out += std::string(Out.empty() ? "" : ", ") + "d = " + *E.D;
    return Out;
  }

  void EditStep(TRng& R, bool Cancel) {
    const int Tag = GoToSomeRow(R);
    if (Tag == 0) return Note("no row to edit");
    if (Cached && Unheld.count(Tag) != 0) return Note("(no cached edit of an unheld row)");
    EditRow(Tag, RandomEdit(R, false), Cancel);
  }
  // Moves to the row shown with Tag.
  void GoToRow(int Tag) {
    Q->SetRecNo(static_cast<int>(std::find(Shown.begin(), Shown.end(), Tag) - Shown.begin()) + 1);
    ShownCurrent = Tag;
  }
  // Edits the current row, Tag.
  void EditRow(int Tag, const TEdit& E, bool Cancel) {
    Note("edit tag " + std::to_string(Tag) + E.Shown() + (Cancel ? " then Cancel" : " then Post"));
    Q->Edit();
    SetFields(E);
    if (Cancel) {
      Q->Cancel();
      ExpectedCurrent = Tag;
      return;
    }
    try {
      Q->Post();
    } catch (const std::exception& Ex) {
      CancelQuietly();
      if (ExcusedRefusal(Tag, Ex.what())) {
        ++Refusals;
        ExpectedCurrent = Tag;
        return;
      }
      return Disagree(std::string("the post raised: ") + Ex.what());
    }
    ModelChange("UPDATE " + Table, " SET " + Assignments(E) + " WHERE tag = " + std::to_string(Tag), Tag);
    ExpectedCurrent = PassesView(Tag) ? Tag : SuccessorOf(Tag);
  }

  void DeleteStep(TRng& R) {
    const int Tag = GoToSomeRow(R);
    if (Tag == 0) return Note("no row to delete");
    if (Cached && Unheld.count(Tag) != 0) return Note("(no cached delete of an unheld row)");
    DeleteRow(Tag);
  }
  // Deletes the current row, Tag.
  void DeleteRow(int Tag) {
    Note("delete tag " + std::to_string(Tag));
    try {
      Q->Delete();
    } catch (const std::exception& Ex) {
      if (ExcusedRefusal(Tag, Ex.what())) {
        ++Refusals;
        ExpectedCurrent = Tag;
        return;
      }
      return Disagree(std::string("the delete raised: ") + Ex.what());
    }
    ModelChange("DELETE FROM " + Table, " WHERE tag = " + std::to_string(Tag), Tag);
    ExpectedCurrent = SuccessorOf(Tag);
  }

  void AddStep(TRng& R, bool Append, bool Cancel) {
    const int Before = Append ? 0 : GoToSomeRow(R);
    TRowValues V;
    V.Tag = NextTag;
    V.Group = 1 + static_cast<int>(diff::Pick(R, 3));
    if (HasKeyColumn()) {
      V.KeyIndex = NextKey;
      V.Key = Dialect().HeldKey(V.KeyIndex);
    }
    const TEdit E = RandomEdit(R, true);
    V.N = *E.N;
    V.T = *E.T;
    V.D = *E.D;
    if (Shape == TStatefulShape::NoKey)
      V.Logged = "'" + stateful::DateAfter2001(V.Tag) + " 12:00:00'";
    Note(std::string(Append ? "append" : "insert") + (Append ? "" : " before tag " + std::to_string(Before)) +
         " tag " + std::to_string(V.Tag) + E.Shown() + (Cancel ? " then Cancel" : " then Post"));
    if (Append) Q->Append();
    else Q->Insert();
    Q->FieldByName("tag")->SetAsInteger(V.Tag);
    if (Shape == TStatefulShape::CompositeKey) Q->FieldByName("grp")->SetAsInteger(V.Group);
    if (HasKeyColumn()) Dialect().SetHeldKey(Q->FieldByName("kcol"), V.KeyIndex);
    if (Shape == TStatefulShape::NoKey)
      Q->FieldByName("logged")->SetAsDateTime(stateful::ProgramDay2001(V.Tag) + 0.5);
    SetFields(E);
    if (Cancel) {
      Q->Cancel();
      // An insert cancelled goes back to the row it stood before.
      ExpectedCurrent = Append ? -1 : Before;
      return;
    }
    try {
      Q->Post();
    } catch (const std::exception& Ex) {
      CancelQuietly();
      return Disagree(std::string("the post raised: ") + Ex.what());
    }
    ++NextTag;
    if (HasKeyColumn()) ++NextKey;
    ModelChange("INSERT INTO " + Table, " VALUES (" + ValuesOf(V) + ")", V.Tag);
    RowNo[V.Tag] = NextRowNo++;
    const auto At = std::find(Order.begin(), Order.end(), Before);
    if (Append || Before == 0 || At == Order.end()) Order.push_back(V.Tag);
    else Order.insert(At, V.Tag);
    ExpectedCurrent = PassesView(V.Tag) ? V.Tag : -1;
  }

  // A filter over n, t and d, written for the dataset and for the server.
  struct TCondition {
    std::string Filter, Sql;
  };
  TCondition Atom(TRng& R) {
    const char* Ops[] = {"=", "<>", "<", ">", "<=", ">="};
    const std::string Op = Ops[diff::Pick(R, 6)];
    switch (diff::Pick(R, Dialect().SumsDecimalsExactly() ? 5 : 4)) {
      case 0: {
        const std::string C = diff::PickOf(R, std::vector<std::string>{"n", "t", "d"});
        const std::string Is = diff::Chance(R, 50) ? " IS NULL" : " IS NOT NULL";
        return {C + Is, C + Is};
      }
      case 1: {
        const std::string L = std::to_string(static_cast<int>(diff::Pick(R, 21)) - 5);
        return {"(n IS NOT NULL AND n " + Op + " " + L + ")", "(n IS NOT NULL AND n " + Op + " " + L + ")"};
      }
      case 2: {
        const std::string L = diff::Quoted(RandomText(R));
        return {"(t IS NOT NULL AND t " + Op + " " + L + ")", "(t IS NOT NULL AND t " + Op + " " + L + ")"};
      }
      case 3: {
        const std::string L = DecimalText(static_cast<int>(diff::Pick(R, 4001)) - 2000);
        return {"(d IS NOT NULL AND d " + Op + " " + L + ")", "(d IS NOT NULL AND d " + Op + " " + L + ")"};
      }
      default: {
        // Two columns with arithmetic (no division).
        const std::string Arith = diff::Chance(R, 50) ? " + " : " - ";
        const std::string Expr = "n" + Arith + "d";
        const std::string L = DecimalText(static_cast<int>(diff::Pick(R, 2001)) - 1000);
        const std::string Text = "(n IS NOT NULL AND d IS NOT NULL AND " + Expr + " " + Op + " " + L + ")";
        return {Text, Text};
      }
    }
  }
  TCondition Condition(TRng& R, int Depth) {
    if (Depth == 0 || diff::Chance(R, 50)) return Atom(R);
    const TCondition A = Condition(R, Depth - 1), B = Condition(R, Depth - 1);
    const std::string Op = diff::Chance(R, 50) ? " AND " : " OR ";
    return {"(" + A.Filter + Op + B.Filter + ")", "(" + A.Sql + Op + B.Sql + ")"};
  }

  void FilterStep(TRng& R) {
    const std::uint64_t Kind = diff::Pick(R, 3);
    if (Kind == 0 && Filtered) {
      Note("Filtered off");
      Q->SetFiltered(false);
      Filtered = false;
    } else if (Kind == 1) {
      // The event and the text together, set while filtering is off.
      const int Mod = diff::Chance(R, 30) ? 0 : 2 + static_cast<int>(diff::Pick(R, 3));
      Note(Mod == 0 ? "OnFilterRecord cleared" : "OnFilterRecord hides tags divisible by " + std::to_string(Mod));
      Q->SetFiltered(false);
      if (Mod == 0) {
        Q->OnFilterRecord = nullptr;
      } else {
        Q->OnFilterRecord = [Mod](TDataSet* DataSet, bool& Accept) {
          Accept = DataSet->FieldByName("tag")->AsInteger() % Mod != 0;
        };
      }
      EventMod = Mod;
      Q->SetFiltered(true);
      Filtered = true;
    } else {
      const TCondition C = diff::Chance(R, 15) ? TCondition{} : Condition(R, diff::Chance(R, 30) ? 2 : 1);
      Note("filter [" + C.Filter + "]");
      Q->SetFilter(C.Filter);
      FilterText = C.Filter;
      FilterSql = C.Sql;
      if (!Filtered) {
        Q->SetFiltered(true);
        Filtered = true;
      }
    }
    // The rows are read again in their fetch order.
    OrderByRowNo();
    ExpectedCurrent = -1;
  }

  void SortStep(TRng& R) {
    if (!SortSql.empty() && diff::Chance(R, 25)) {
      const bool ByIndex = diff::Chance(R, 50);
      Note(std::string(ByIndex ? "IndexFieldNames" : "SortedFields") + " cleared");
      const int Before = ShownCurrent;
      try {
        if (ByIndex) Q->SetIndexFieldNames("");
        else Q->SetSortedFields("");
      } catch (const std::exception& Ex) {
        if (!Pending.empty()) return Note("(refused: cached updates pending)");
        return Disagree(std::string("clearing the sort raised: ") + Ex.what());
      }
      if (!Pending.empty()) return Disagree("the sort was cleared (a refresh) with cached updates pending");
      SortSql.clear();
      OrderAsOpened();
      ExpectedCurrent = RefreshedCurrent(Before);
      return;
    }
    std::vector<std::string> Keys = {"n", "t", "d"};
    if (Shape == TStatefulShape::CompositeKey) Keys.push_back("grp");
    std::shuffle(Keys.begin(), Keys.end(), R);
    Keys.resize(1 + diff::Pick(R, Keys.size()));
    const bool ByIndex = diff::Chance(R, 40);
    std::string SortKeys, Sql;
    for (const std::string& K : Keys) {
      const bool Desc = diff::Chance(R, 40);
      SortKeys += K + (Desc ? (ByIndex ? " Desc" : " DESC") : diff::Chance(R, 30) ? " ASC" : "") + (ByIndex ? ";" : ", ");
      Sql += Dialect().OrderOf(K, Desc) + ", ";
    }
    SortKeys += "tag";
    Sql += "tag";
    Note(std::string(ByIndex ? "IndexFieldNames [" : "SortedFields [") + SortKeys + "]");
    if (ByIndex) Q->SetIndexFieldNames(SortKeys);
    else Q->SetSortedFields(SortKeys);
    SortSql = Sql;
    ExpectedCurrent = ShownCurrent;
  }
  // After a refresh the former current row is found again by its key; a
  // keyless row in microseconds or one holding an unheld key may not be.
  int RefreshedCurrent(int Before) {
    if (Before == 0 || !HasKey() || Unheld.count(Before) != 0) return -1;
    return PassesView(Before) ? Before : -1;
  }

  void RefreshStep() {
    const int Before = ShownCurrent;
    Note("Refresh");
    try {
      Q->Refresh();
    } catch (const std::exception& Ex) {
      if (!Pending.empty()) return Note("(refused: cached updates pending)");
      return Disagree(std::string("Refresh raised: ") + Ex.what());
    }
    if (!Pending.empty()) return Disagree("Refresh went through with cached updates pending");
    OrderAsOpened();
    ExpectedCurrent = RefreshedCurrent(Before);
  }

  void ReopenStep(TRng& R) {
    const bool All = HasKey() && diff::Chance(R, 50);
    Note(std::string("Close, WhereMode ") + (All ? "all" : "key only") + ", Open");
    Q->Close();
    Q->SetWhereMode(All ? wmWhereAll : wmWhereKeyOnly);
    WhereAll = All;
    Q->Open();
    // Pending updates go with the rows.
    ModelCancelled();
    OrderAsOpened();
    const std::vector<int> First = ExpectedShown();
    ExpectedCurrent = First.empty() ? 0 : First.front();
  }

  void CachedStep(TRng& R) {
    const std::uint64_t Kind = diff::Pick(R, 20);
    if (Kind < 5) {
      Note(std::string("CachedUpdates ") + (Cached ? "off" : "on"));
      Q->SetCachedUpdates(!Cached);
      // Switching off writes what is pending.
      if (Cached) ModelApplied();
      Cached = !Cached;
      ExpectedCurrent = ShownCurrent;
    } else if (Kind < 9) {
      Note("ApplyUpdates");
      try {
        Q->ApplyUpdates();
      } catch (const std::exception& Ex) {
        return Disagree(std::string("ApplyUpdates raised: ") + Ex.what());
      }
      if (Cached) ModelApplied();
      ExpectedCurrent = ShownCurrent;
    } else if (Kind < 12) {
      Note("CancelUpdates");
      Q->CancelUpdates();
      // The rows are read again in their fetch order.
      if (Cached) ModelCancelled();
      else OrderByRowNo();
      ExpectedCurrent = -1;
    } else {
      // Mostly a row with a change to take back.
      std::vector<int> Changed;
      for (int Tag : Shown)
        if (Pending.count(Tag) != 0) Changed.push_back(Tag);
      int Tag = 0;
      if (!Changed.empty() && diff::Chance(R, 80)) {
        Tag = diff::PickOf(R, Changed);
        GoToRow(Tag);
      } else {
        Tag = GoToSomeRow(R);
      }
      Note("RevertRecord of tag " + std::to_string(Tag));
      Q->RevertRecord();
      if (!Cached || Tag == 0) {
        ExpectedCurrent = Tag;
        return;
      }
      const std::string Where = " WHERE tag = " + std::to_string(Tag);
      MustExec("DELETE FROM " + Table + "_view" + Where);
      MustExec("INSERT INTO " + Table + "_view SELECT * FROM " + Table + "_want" + Where);
      Pending.erase(Tag);
      const bool Kept = !AskTags("SELECT tag FROM " + Table + "_view" + Where).empty();
      if (!Kept) Order.erase(std::find(Order.begin(), Order.end(), Tag));
      ExpectedCurrent = Kept && PassesView(Tag) ? Tag : -1;
    }
  }

  // A key of a row: a value some row holds, or one none does.
  void SearchStep(TRng& R, bool Lookup) {
    std::string Fields, Where;
    std::vector<Variant> Keys;
    TLocateOptions Options = 0;
    std::string Shown1;
    // The server's own text of the values (a driver may show a decimal
    // with the program's separator).
    const auto Some = Ask("SELECT " + Dialect().TextOf("n") + ", t, " + Dialect().TextOf("d") + " FROM " + Table +
                          "_view");
    const auto& Row = Some.empty() ? std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt}
                                   : Some[diff::Pick(R, Some.size())];
    const auto KeyN = [&]() {
      std::optional<std::string> N = diff::Chance(R, 80) ? Row[0] : std::optional<std::string>(RandomN(R));
      if (N && *N == "NULL") N.reset();
      Fields += std::string(Fields.empty() ? "" : ";") + "n";
      Keys.push_back(N ? Variant(std::atoi(N->c_str())) : Variant::Null());
      Where += " AND " + (N ? "n = " + *N : std::string("n IS NULL"));
      Shown1 += " n=" + N.value_or("NULL");
    };
    const auto KeyT = [&](bool Options1) {
      std::optional<std::string> T = diff::Chance(R, 80) ? Row[1] : std::optional<std::string>(RandomText(R));
      Fields += std::string(Fields.empty() ? "" : ";") + "t";
      if (!T) {
        Keys.push_back(Variant::Null());
        Where += " AND t IS NULL";
        Shown1 += " t=NULL";
        return;
      }
      std::string Key = *T;
      const bool Partial = Options1 && diff::Chance(R, 40) && !Key.empty();
      if (Partial) {
        Key = Key.substr(0, 1 + diff::Pick(R, Key.size()));
        Options |= 1u << loPartialKey;
      }
      // The texts are small letters: a key in capitals matches them only
      // without regard to case.
      if (Options1 && diff::Chance(R, 40)) {
        Options |= 1u << loCaseInsensitive;
        for (char& C : Key) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
      }
      std::string Lower = Key;
      for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
      Keys.push_back(Variant(Key));
      Where += " AND " + (Partial ? Dialect().PrefixOf("t", Lower) : "t = " + diff::Quoted(Lower));
      Shown1 += " t='" + Key + "'" + (Partial ? " partial" : "") +
                ((Options & (1u << loCaseInsensitive)) ? " case-insensitive" : "");
    };
    const auto KeyD = [&]() {
      const std::optional<std::string> D = Row[2];
      Fields += std::string(Fields.empty() ? "" : ";") + "d";
      Keys.push_back(D ? Variant(*D) : Variant::Null());
      Where += " AND " + (D ? "d = " + *D : std::string("d IS NULL"));
      Shown1 += " d=" + D.value_or("NULL");
    };
    switch (diff::Pick(R, 4)) {
      case 0: KeyN(); break;
      case 1: KeyT(!Lookup); break;
      case 2: KeyD(); break;
      default: KeyN(); KeyT(false);
    }
    const Variant Key = Keys.size() == 1 ? Keys[0] : Variant::FromArray(Keys);
    Note(std::string(Lookup ? "Lookup" : "Locate") + " [" + Fields + "]" + Shown1);
    // The first row shown that matches.
    const std::vector<int> Matching = AskTags("SELECT tag FROM " + Table + "_view WHERE 1 = 1" + Where);
    int Expected = 0;
    for (int Tag : this->Shown)
      if (std::find(Matching.begin(), Matching.end(), Tag) != Matching.end()) {
        Expected = Tag;
        break;
      }
    int Got = 0;
    try {
      if (Lookup) {
        const Variant V = Q->Lookup(Fields, Key, "tag");
        Got = V.IsNull() ? 0 : V.AsInteger();
      } else {
        Got = Q->Locate(Fields, Key, Options) ? CurrentTag() : 0;
      }
    } catch (const std::exception& Ex) {
      return Disagree(std::string("it raised: ") + Ex.what());
    }
    if (Got != Expected)
      return Disagree("the server's first row shown that matches is tag " + std::to_string(Expected) +
                      ", the dataset finds tag " + std::to_string(Got));
    ExpectedCurrent = !Lookup && Expected != 0 ? Expected : ShownCurrent;
  }

  // ----- the run -----

  void Step(TRng& R) {
    const std::uint64_t Op = diff::Pick(R, 100);
    if (Op < 8) MoveStep(R);
    else if (Op < 15) SearchStep(R, false);
    else if (Op < 19) SearchStep(R, true);
    else if (Op < 27) FilterStep(R);
    else if (Op < 34) SortStep(R);
    else if (Op < 50) EditStep(R, false);
    else if (Op < 52) EditStep(R, true);
    else if (Op < 58) AddStep(R, true, false);
    else if (Op < 63) AddStep(R, false, false);
    else if (Op < 65) AddStep(R, diff::Chance(R, 50), true);
    else if (Op < 72) DeleteStep(R);
    else if (Op < 90) CachedStep(R);
    else if (Op < 95) RefreshStep();
    else if (Op < 97) ReopenStep(R);
    else MoveStep(R);
  }

  void ResetModel() {
    Order.clear();
    RowNo.clear();
    NextRowNo = 1;
    Pending.clear();
    Cached = false;
    Filtered = false;
    FilterText.clear();
    FilterSql.clear();
    EventMod = 0;
    SortSql.clear();
    WhereAll = false;
    Shown.clear();
    ShownCurrent = 0;
    Recent.clear();
    Stopped = false;
  }

  // One sequence of generated steps over a table of the shape.
  void Run(TStatefulShape TheShape, const char* Name) {
    RunSteps(TheShape, Name, StepCount, [this](TRng& R, int) { Step(R); });
  }
  // A named sequence: each row holding an unheld key is edited, then
  // deleted, with the table checked after each (an edit or delete that
  // reaches other rows shows there, whatever the generator draws first).
  void RunUnheldRowEdits(TStatefulShape TheShape, const char* Name) {
    std::vector<int> Rows;
    RunSteps(TheShape, Name, 2 * kRows, [this, &Rows](TRng& R, int StepNo) {
      if (StepNo == 1) {
        Rows.assign(Unheld.begin(), Unheld.end());
        // Each change is written at once.
        if (Cached) Q->SetCachedUpdates(false);
        Cached = false;
      }
      const std::size_t I = static_cast<std::size_t>(StepNo - 1);
      if (I >= 2 * Rows.size()) return Note("(done)");
      const int Tag = Rows[I % Rows.size()];
      GoToRow(Tag);
      if (I < Rows.size()) EditRow(Tag, RandomEdit(R, false), false);
      else DeleteRow(Tag);
    });
  }

  void RunSteps(TStatefulShape TheShape, const char* Name, int Steps,
                const std::function<void(TRng&, int)>& TakeStep) {
    Shape = TheShape;
    // Tables of their own for each shape: a connection keeps what it learnt
    // of a table's columns.
    Table = BaseTable + "_" + std::to_string(static_cast<int>(TheShape));
    TRng R(RunSeed ^ std::hash<std::string>{}(Name));
    ResetModel();
    CaseTag = "seed " + std::to_string(RunSeed) + " " + Name + " setup";
    try {
      CreateTables(R);
      OpenDatasets();
      if (diff::Chance(R, 40)) {
        Q->SetCachedUpdates(true);
        Cached = true;
      }
      OrderAsOpened();
      ExpectedCurrent = -1;
      const std::vector<int> First = ExpectedShown();
      ExpectedCurrent = First.empty() ? 0 : First.front();
      Check();
      for (int StepNo = 1; StepNo <= Steps && !Stopped; ++StepNo) {
        CaseTag = "seed " + std::to_string(RunSeed) + " " + Name + " step " + std::to_string(StepNo) + ":";
        ExpectedCurrent = -1;
        try {
          TakeStep(R, StepNo);
        } catch (const std::exception& Ex) {
          Disagree(std::string("unexpected: ") + Ex.what());
          break;
        }
        if (Stopped) break;
        Recent.push_back(CaseTag);
        if (Recent.size() > 12) Recent.pop_front();
        Check();
      }
    } catch (const std::exception& Ex) {
      Disagree(std::string("unexpected: ") + Ex.what());
    }
    CloseDatasets();
    DropAll();
    std::printf("stateful %s: %d refusals of rows holding an unheld key\n", Name, Refusals);
    std::string All;
    for (const std::string& D : Disagreements) All += D + "\n";
    EXPECT_TRUE(Disagreements.empty()) << All << "(replay with TMX_DIFF_SEED=" << RunSeed
                                       << " TMX_DIFF_CASES=" << StepCount << ", TMX_DIFF_TRACE=1 shows every step)";
  }

  std::string BaseTable, Table;
  std::unique_ptr<TZConnection> Connection;
  std::uint64_t RunSeed = 0;
  int StepCount = 60;
  bool Tracing = false;
};

// The tests each server's file makes of the fixture.
#define TMX_STATEFUL_TESTS(Fixture)                                                               \
  TEST_F(Fixture, IntegerKey) { Run(TStatefulShape::IntegerKey, "IntegerKey"); }                  \
  TEST_F(Fixture, UnheldKey) { Run(TStatefulShape::UnheldKey, "UnheldKey"); }                     \
  TEST_F(Fixture, CompositeKey) { Run(TStatefulShape::CompositeKey, "CompositeKey"); }            \
  TEST_F(Fixture, NoKey) { Run(TStatefulShape::NoKey, "NoKey"); }                                \
  TEST_F(Fixture, UnheldKeyRowsAlone) { RunUnheldRowEdits(TStatefulShape::UnheldKey, "UnheldKeyRowsAlone"); } \
  TEST_F(Fixture, CompositeKeyRowsAlone) {                                                        \
    RunUnheldRowEdits(TStatefulShape::CompositeKey, "CompositeKeyRowsAlone");                     \
  }

}  // namespace tmx::test
