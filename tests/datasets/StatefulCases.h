// A stateful differential test of the editable query dataset. A seeded
// generator draws sequences of operations on one dataset (and a detail
// dataset linked to it): sort (SortedFields, IndexFieldNames), filter (text
// and OnFilterRecord), edit, append, insert, delete, post and cancel, cached
// updates (ApplyUpdates, CancelUpdates, RevertRecord), Refresh, reopening,
// Locate, Lookup, a currency lookup field of another dataset over a money
// column, and moves of the master. After every step:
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
// rows share the integer), no key with moments in microseconds and two rows
// equal in every column, and for each column type the server has (its
// dialect's Types(): floats, doubles, decimals, money, times with fractions, texts
// with case, accents and trailing blanks, integers past 32 bits, dates) a
// table keyed by a column of that type and a keyless one holding it as data,
// both with values of the type no field holds (in the keyless one, two rows
// equal but for that column: NULL beside such a value). Every table has a moment
// column with moments before 1900 (before 1899-12-30 with a time of day),
// which edits also set as date-time values (just before a midnight before
// 1899-12-30 among them, the moment reckoned by hand).
// MariaDB runs the integer key and the keyless table on MyISAM too, and one
// table is dropped and made again with another key between sequences on the
// same connection.
//
// What users meet between steps: a second session (a connection of its own)
// inserts, deletes and changes rows; the dataset shows them after a re-read
// (the server is asked what it holds, the model learns it so); the generator
// leaves a row another session changed unedited until then. Refresh is
// walked with bookmarks taken before it: after Refresh a valid bookmark goes
// to the same row (of two rows that share a tag, the one it was taken on),
// else BookmarkValid is false and GotoBookmark raises
// "Bookmark was not found". A manual transaction holds a few posts and is
// committed or rolled back (then the dataset is refreshed). The detail is
// linked twice: by MasterFields and by a parameter (":n").
//
// Rules where the dataset and SQL differ, stated so that the server answers
// for the dataset's rules:
// - Text: the generated texts are words of a fixed vocabulary with case,
//   accents, letters beyond Latin, a trailing blank and '' (beside NULL).
//   The dataset orders text by the user's locale; the server is given each
//   text's rank in that order and compares texts exactly (length included:
//   Firebird pads text with blanks to compare it, and holds no key that
//   differs from another only by trailing blanks).
// - No "/" in a filter: an integer quotient truncates by the dataset's rule
//   and not by every server's.
// - A comparison with NULL is guarded by "c IS NOT NULL AND" (the filter
//   does not reckon SQL's unknown); a NULL sorts below every value (first
//   ascending, last descending); every sort ends with the tag column, so
//   that the order is total on both sides.
// - A post or delete of a row holding a value no field holds exactly must
//   write its own row, or be refused (naming the column, nothing written)
//   only where kExcusedRefusals (below, as the README states it) says the
//   server cannot find such a row; a refusal elsewhere fails. A post or
//   delete of one of two rows equal in every column is refused with
//   nothing written, or writes exactly one of them; of two equal but for a
//   NULL and a value no field holds, it writes its own row (or is refused
//   where kExcusedRefusals says so), never the other. Under cached updates
//   such rows are not edited (a refused apply leaves no model to hold).
// - A keyless table that cannot roll back (MyISAM) writes a row only by
//   every column compared exactly (LIMIT 1): a row holding a moment of a
//   column finer than a millisecond is refused naming it; under cached updates
//   ApplyUpdates (or switching cached updates off) raises at its change,
//   the changes before it written, its own and those after it pending, and
//   the updates still cached.
// - Refresh and clearing the sort (which refreshes) raise while cached
//   updates are pending, and change nothing.
//
// The test command's fixed-seed runs set TMX_STATEFUL_PENDING=skip: the
// walks that meet a fault being mended elsewhere (kKnownFaultsPending) are
// left out of them, and only of them; TMX_STATEFUL_WALK=<walk>[|<walk>...]
// walks those all the same (to show their fault, or their mend).
//
// TMX_DIFF_SEED=<n> replays a run (the seed is printed); TMX_DIFF_CASES=<n>
// is the number of steps per table; TMX_DIFF_TRACE=1 prints every step.
#pragma once

#include <gtest/gtest.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include <tuple>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/dataset/DataLinks.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/DifferentialCases.h"
#include "tests/datasets/LookupFields.h"
#include "tests/datasets/UserLocale.h"

namespace tmx::test {

// Where a refusal to write a row back is the rule, as the README states it:
// the server cannot find a row holding such a value by what the row holds
// exactly. A post or delete of such a row may be refused (naming the
// column, nothing written); a refusal anywhere else is a failure. One line
// per server and kind of value (the kinds the dialects name).
struct TExcusedRefusal {
  const char* Server;
  const char* Kind;
};
inline constexpr TExcusedRefusal kExcusedRefusals[] = {
    {"SQLite", "money past the currency's range"},
    // The row keeps no text a moment column holds that is no moment: a row
    // holding one is found only by its primary key.
    {"SQLite", "text that is no moment"},
    {"MySQL", "FLOAT past its 6 printed digits"},
    {"MySQL", "partial zero date"},
    {"MySQL", "row of a keyless MyISAM table"},
};

// Known faults pending: faults being mended elsewhere that the generator
// finds. Each line leaves one walk out of the test command's fixed-seed runs
// (server "*": every server); deep runs (scripts/differential) walk it all
// the same. A line goes when its mend is merged.
struct TPendingFault {
  const char* Server;
  const char* Walk;
  const char* Fault;
};
inline constexpr std::array<TPendingFault, 0> kKnownFaultsPending{{
}};

// The tables a sequence runs on (TypedKey: a key column of one of the
// dialect's Types(); NoKey with a type: a data column of it).
enum class TStatefulShape { IntegerKey, UnheldKey, CompositeKey, NoKey, TypedKey };

// One column type of a server, as key and as data.
struct TStatefulType {
  std::string Name;  // as the tests name it ("FLOAT")
  std::string Ddl;
  // The literal of its I-th value a field holds (distinct for each I), and
  // the same value set into a field.
  std::function<std::string(int)> Held;
  std::function<void(TField*, int)> Set;
  // Values of it no field holds exactly: (the kind, as kExcusedRefusals and
  // kKnownFaultsPending name it; the literal).
  std::vector<std::pair<std::string, std::string>> Unheld;
  bool Text = false;    // ordered by the user's locale
  bool Number = false;  // compared with a number literal in a filter
  bool Moment = false;  // a moment (SQLite keeps it as text)
  // Money: a lookup currency field of another dataset takes it (its
  // literal is its decimal text).
  bool Money = false;
  // The walk the type is, where a known fault pending may leave it out.
  std::string Walk;
};

namespace stateful {

// The text of Units / 10^Places.
inline std::string ScaledText(long long Units, int Places) {
  const unsigned long long A = static_cast<unsigned long long>(Units < 0 ? -Units : Units);
  unsigned long long Scale = 1;
  for (int I = 0; I < Places; ++I) Scale *= 10;
  std::string Out = std::string(Units < 0 ? "-" : "") + std::to_string(A / Scale);
  if (Places == 0) return Out;
  std::string Fraction = std::to_string(A % Scale);
  Fraction.insert(0, static_cast<std::size_t>(Places) - Fraction.size(), '0');
  return Out + "." + Fraction;
}
// A number type whose I-th value is (I * Step + Offset) / 10^Places.
inline TStatefulType NumberType(const std::string& Name, const std::string& Ddl, long long Step, long long Offset,
                                int Places) {
  TStatefulType T;
  T.Name = Name;
  T.Ddl = Ddl;
  T.Held = [=](int I) { return ScaledText(I * Step + Offset, Places); };
  T.Set = [=](TField* F, int I) { F->SetAsString(ScaledText(I * Step + Offset, Places)); };
  T.Number = true;
  return T;
}
// A single (FLOAT, REAL): quarters, which a single and a double hold alike.
inline TStatefulType SingleType(const std::string& Ddl) { return NumberType(Ddl, Ddl, 25, -375, 2); }
inline TStatefulType DoubleType(const std::string& Ddl) { return NumberType(Ddl, Ddl, 1013, -7001, 3); }
inline TStatefulType DecimalType(const std::string& Ddl) { return NumberType(Ddl, Ddl, 137, -1000, 2); }
// Integers past 32 bits.
inline TStatefulType WideIntegerType(const std::string& Ddl) {
  TStatefulType T = NumberType(Ddl, Ddl, 1000003, -5000000000LL, 0);
  T.Name = Ddl + " past 32 bits";
  return T;
}
// A time of day in milliseconds.
inline long TimeMillis(int I) { return (3600000L + I * 3671125L) % 86400000L; }
inline std::string TimeText(long Ms) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%02ld:%02ld:%02ld.%03ld", Ms / 3600000, Ms / 60000 % 60, Ms / 1000 % 60, Ms % 1000);
  return Text;
}
inline TStatefulType TimeType(const std::string& Ddl, std::vector<std::pair<std::string, std::string>> Unheld) {
  TStatefulType T;
  T.Name = Ddl;
  T.Ddl = Ddl;
  T.Held = [](int I) { return "'" + TimeText(TimeMillis(I)) + "'"; };
  T.Set = [](TField* F, int I) { F->SetAsDateTime(static_cast<double>(TimeMillis(I)) / 86400000.0); };
  T.Unheld = std::move(Unheld);
  T.Moment = true;
  return T;
}
// Texts with case, accents, letters beyond Latin, a trailing blank and ''
// (Padded: the server pads text with blanks to compare it, so no text is
// another's with blanks added).
inline std::vector<std::string> TextWords(bool Padded) {
  std::vector<std::string> Words = {"", "a", "A", "\xc3\xa1", "\xc3\x81", "ab", "Ab", "b ", "\xc3\x9f", "\xc3\xa9",
                                    "\xc3\xa7", "\xe6\x97\xa5\xe6\x9c\xac", "z9"};
  if (!Padded) Words.push_back("a ");
  return Words;
}
// Money at both ends of the currency's range, past the 15 digits a double
// holds (922337203685477.57): the I-th value in cents.
inline long long MoneyCents(int I) {
  constexpr long long Most = 92233720368547757LL, Least = -92233720368547758LL, Step = 1000000007LL;
  return I % 2 == 0 ? Most - (I / 2) * Step : Least + (I / 2) * Step;
}
inline TStatefulType MoneyType(const std::string& Ddl) {
  TStatefulType T;
  T.Name = T.Ddl = Ddl;
  T.Held = [](int I) { return ScaledText(MoneyCents(I), 2); };
  T.Set = [](TField* F, int I) { F->SetAsCurrency(Currency::FromScaled(MoneyCents(I) * 100)); };
  T.Money = true;
  return T;
}
// The server's decimal text scaled by hand to Places places (nullopt: not
// a number of at most Places places that 64 bits hold).
inline std::optional<long long> ScaledUnits(const std::string& Text, int Places) {
  std::size_t I = 0;
  const bool Minus = I < Text.size() && Text[I] == '-';
  if (Minus) ++I;
  __int128 Units = 0;
  int Fraction = -1;
  for (; I < Text.size(); ++I) {
    if (Text[I] == '.' && Fraction < 0) {
      Fraction = 0;
      continue;
    }
    if (Text[I] < '0' || Text[I] > '9') return std::nullopt;
    if (Fraction >= 0 && ++Fraction > Places) {
      if (Text[I] != '0') return std::nullopt;
      continue;
    }
    Units = Units * 10 + (Text[I] - '0');
    if (Units > (static_cast<__int128>(1) << 64)) return std::nullopt;
  }
  for (int F = std::max(Fraction, 0); F < Places; ++F) Units *= 10;
  if (Minus) Units = -Units;
  if (Units > INT64_MAX || Units < INT64_MIN) return std::nullopt;
  return static_cast<long long>(Units);
}
// Moments set into a field as date-time values, and the moment each is to
// the millisecond, reckoned by hand: before 1899-12-30 the day counts back
// and the time forward, and a time within half a millisecond of midnight is
// the next midnight (-1.9999999999 is 1899-12-29 23:59:59.99999).
struct TFieldMoment {
  double Value;
  const char* Literal;
};
inline constexpr TFieldMoment kFieldMoments[] = {
    {-1.9999999999, "'1899-12-30 00:00:00.000'"},     {-2.9999999999, "'1899-12-29 00:00:00.000'"},
    {-18095.9999999999, "'1850-06-16 00:00:00.000'"}, {-1.75, "'1899-12-29 18:00:00.000'"},
    {-18095.25, "'1850-06-15 06:00:00.000'"},         {0.9999999999, "'1899-12-31 00:00:00.000'"},
    {36892.5, "'2001-01-01 12:00:00.000'"},
};

inline TStatefulType TextKeyType(const std::string& Ddl, bool Padded) {
  TStatefulType T;
  T.Name = "text";
  T.Ddl = Ddl;
  const std::vector<std::string> Words = TextWords(Padded);
  const auto Text = [Words](int I) {
    const std::size_t N = Words.size();
    return (I / static_cast<int>(N) == 0 ? std::string() : std::to_string(I / static_cast<int>(N))) +
           Words[static_cast<std::size_t>(I) % N];
  };
  T.Held = [Text](int I) { return diff::Quoted(Text(I)); };
  T.Set = [Text](TField* F, int I) { F->SetAsString(Text(I)); };
  T.Text = true;
  return T;
}

}  // namespace stateful

// What differs between servers: DDL, the key type whose values a row may not
// hold, moments, null-safe equality, NULL order and a few functions.
struct TStatefulDialect {
  virtual ~TStatefulDialect() = default;
  // The server's name in kExcusedRefusals and kKnownFaultsPending.
  virtual std::string Name() const = 0;
  // Its column types, each as key and as data.
  virtual std::vector<TStatefulType> Types() const = 0;
  // The kind of the UnheldKey table's values no field holds.
  virtual std::string UnheldKind() const = 0;
  // The moment column every table has.
  virtual std::string MomentColumnType() const { return "TIMESTAMP"; }
  // Whether the server pads text with blanks to compare it.
  virtual bool PadsText() const { return false; }
  // What follows CREATE TABLE (...) for a table that cannot roll back.
  virtual std::string NonTransactionalOptions() const { return ""; }
  // SQL: the length of text C in characters.
  virtual std::string LengthOf(const std::string& C) const { return "CHAR_LENGTH(" + C + ")"; }
  virtual std::string LowerOf(const std::string& C) const { return "LOWER(" + C + ")"; }
  // SQL: text C is exactly the literal Literal (trailing blanks included).
  std::string ExactText(const std::string& C, const std::string& Literal) const {
    return "(" + C + " = " + Literal + " AND " + LengthOf(C) + " = " + LengthOf(Literal) + ")";
  }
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
  // SQL: a column's values A and B are the same value (Moment: the column
  // holds moments).
  virtual std::string SameValue(bool Moment, const std::string& A, const std::string& B) const {
    (void)Moment;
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
  // What each session asks of the server once connected.
  virtual void Connected(TZConnection&) {}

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
    Connected(*Connection);
    Other = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Other, this->Server, Protocol());
    Configure(*Other);
    // Each of its statements sees what was committed before it (a snapshot
    // older than the dataset's writes would conflict with them).
    Other->SetTransactIsolationLevel(tiReadCommitted);
    Other->Connect();
    Connected(*Other);
    const char* Pending = std::getenv("TMX_STATEFUL_PENDING");
    SkipPending = Pending != nullptr && std::string(Pending) == "skip";
    const char* Only = std::getenv("TMX_STATEFUL_WALK");
    OnlyPending = Only != nullptr ? Only : "";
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
    Other.reset();
    Connection.reset();
    ServerTest::TearDown();
  }
  void CloseDatasets() {
    ParamDetail.reset();
    Detail.reset();
    Source.reset();
    Q.reset();
  }
  void DropAll() {
    if (!Connection || Table.empty()) return;
    for (const std::string& Name : {Table, Table + "_view", Table + "_want", Table + "_det"})
      Exec(Dialect().DropOf(Name));
  }

  // Whether the run walks Walk: all but the known faults pending, in the
  // test command's fixed-seed runs.
  bool Walks(const std::string& Walk) const {
    if (!SkipPending || ("|" + OnlyPending + "|").find("|" + Walk + "|") != std::string::npos) return true;
    for (const TPendingFault& F : kKnownFaultsPending)
      if ((std::string(F.Server) == "*" || F.Server == Dialect().Name()) && Walk == F.Walk) return false;
    return true;
  }
  // Leaves the test out of the fixed-seed runs while Walk meets a known
  // fault pending.
  bool SkippedPending(const std::string& Walk) {
    if (Walks(Walk)) return false;
    std::printf("stateful: \"%s\" is a known fault pending, left out of this run\n", Walk.c_str());
    return true;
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
  // The type of the TypedKey table's key, or of the keyless table's column x
  // (none: the keyless table has no x).
  const TStatefulType* Type = nullptr;
  std::vector<TStatefulType> Types;
  // The table cannot roll back (MariaDB's MyISAM).
  bool NonTransactional = false;
  bool HasKey() const { return Shape != TStatefulShape::NoKey; }
  bool HasKeyColumn() const {
    return Shape == TStatefulShape::UnheldKey || Shape == TStatefulShape::CompositeKey ||
           Shape == TStatefulShape::TypedKey;
  }
  bool HasX() const { return Shape == TStatefulShape::NoKey && Type != nullptr; }
  // The columns in table order.
  std::vector<std::string> ColumnNames() const {
    std::vector<std::string> Out{"tag"};
    if (Shape == TStatefulShape::CompositeKey) Out.push_back("grp");
    if (HasKeyColumn()) Out.push_back("kcol");
    Out.insert(Out.end(), {"n", "t", "d", "m"});
    if (HasX()) Out.push_back("x");
    if (Shape == TStatefulShape::NoKey) Out.push_back("logged");
    return Out;
  }
  bool IsMomentColumn(const std::string& C) const {
    return C == "logged" || C == "m" || ((C == "x" || (C == "kcol" && Shape == TStatefulShape::TypedKey)) && Type->Moment);
  }
  std::string ColumnsDdl() const {
    const TStatefulDialect& D = Dialect();
    std::string Out = "tag " + D.IntegerType() + " NOT NULL";
    if (Shape == TStatefulShape::CompositeKey) Out += ", grp " + D.IntegerType() + " NOT NULL";
    if (HasKeyColumn())
      Out += ", kcol " + (Shape == TStatefulShape::TypedKey ? Type->Ddl : D.KeyType()) + " NOT NULL";
    Out += ", n " + D.IntegerType() + ", t " + D.TextType() + ", d " + D.DecimalType() + ", m " +
           D.MomentColumnType();
    if (HasX()) Out += ", x " + Type->Ddl;
    if (Shape == TStatefulShape::NoKey) Out += ", logged " + D.MomentType();
    return Out;
  }
  std::string KeyDdl() const {
    switch (Shape) {
      case TStatefulShape::IntegerKey: return ", PRIMARY KEY (tag)";
      case TStatefulShape::UnheldKey:
      case TStatefulShape::TypedKey: return ", PRIMARY KEY (kcol)";
      case TStatefulShape::CompositeKey: return ", PRIMARY KEY (grp, kcol)";
      case TStatefulShape::NoKey: return "";
    }
    return "";
  }

  // The rows that hold a value no field holds: tag and the value's kind.
  std::map<int, std::string> Unheld;
  // The tag of two keyless rows equal in every column, and whether they
  // still hold what they were made with (the model cannot tell them apart
  // once one is written). Where the keyless table's x has values no field
  // holds, the two are equal but for x: the first holds NULL, the second
  // such a value (TwinApartX), which the resolver must not take for NULL.
  static constexpr int kTwin = 1000000;
  bool TwinsEqual = false;
  std::string TwinApartX, TwinApartKind;  // empty: the two are equal
  bool TwinsDiffer() const { return !TwinApartX.empty(); }
  int NextTag = 1;
  int NextKey = 0;  // the next held key value's index

  // Random values of the editable columns, as SQL literals ("NULL").
  std::string RandomN(TRng& R) {
    if (diff::Chance(R, 10)) return "NULL";
    return std::to_string(static_cast<int>(diff::Pick(R, 21)) - 5);
  }
  std::string RandomText(TRng& R) { return diff::PickOf(R, stateful::TextWords(Dialect().PadsText())); }
  // Moments of every table: before 1900, around 1899-12-30 (the program's
  // day 0) and after.
  std::string RandomM(TRng& R) {
    static const std::vector<std::string> Early = {"1850-06-15 18:30:00.250", "1850-06-15 06:15:00.000",
                                                   "1899-12-29 06:00:00.000", "1899-12-29 18:00:00.000",
                                                   "1600-02-29 23:59:59.999"};
    static const std::vector<std::string> Later = {"1899-12-30 00:00:00.000", "1899-12-30 12:00:00.500",
                                                   "1899-12-31 23:59:59.999", "1850-06-15 00:00:00.000",
                                                   "2001-01-01 00:00:00.000", "2024-02-29 08:00:00.125"};
    if (diff::Chance(R, 10)) return "NULL";
    if (Walks("moments before 1899-12-30 with a time of day") && diff::Chance(R, 45))
      return diff::Quoted(diff::PickOf(R, Early));
    return diff::Quoted(diff::PickOf(R, Later));
  }
  // A value of x a field holds (its index, -1 for NULL).
  int RandomXIndex(TRng& R) { return diff::Chance(R, 10) ? -1 : static_cast<int>(diff::Pick(R, 16)); }
  std::string XLiteral(int Index) const { return Index < 0 ? "NULL" : Type->Held(Index); }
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
    std::string N, T, D, M = "NULL", X = "NULL", Logged = "NULL";
  };
  TRowValues TwinValues;  // what the two equal rows hold
  // What the first (0) or second (1) of the two rows holds, in fetch order.
  TRowValues TwinValuesOf(int Occurrence) const {
    TRowValues V = TwinValues;
    if (Occurrence == 1 && TwinsDiffer()) V.X = TwinApartX;
    return V;
  }
  std::string ValuesOf(const TRowValues& V) const {
    std::string Out = std::to_string(V.Tag);
    if (Shape == TStatefulShape::CompositeKey) Out += ", " + std::to_string(V.Group);
    if (HasKeyColumn()) Out += ", " + V.Key;
    Out += ", " + V.N + ", " + V.T + ", " + V.D + ", " + V.M;
    if (HasX()) Out += ", " + V.X;
    if (Shape == TStatefulShape::NoKey) Out += ", " + V.Logged;
    return Out;
  }
  // The literal of the key column's I-th held value, and that value set
  // into its field.
  std::string HeldKey(int I) const {
    return Shape == TStatefulShape::TypedKey ? Type->Held(I) : Dialect().HeldKey(I);
  }
  void SetHeldKey(TField* F, int I) const {
    if (Shape == TStatefulShape::TypedKey) Type->Set(F, I);
    else Dialect().SetHeldKey(F, I);
  }
  // The values no field holds that this run walks: (kind, literal).
  std::vector<std::pair<std::string, std::string>> UnheldValues() const {
    std::vector<std::pair<std::string, std::string>> Out;
    if (Shape == TStatefulShape::UnheldKey || Shape == TStatefulShape::CompositeKey) {
      for (int I = 0; I < Dialect().UnheldKinds(); ++I) Out.push_back({Dialect().UnheldKind(), Dialect().UnheldKey(I)});
    } else if (Type != nullptr) {
      for (const auto& U : Type->Unheld)
        if (Walks(U.first)) Out.push_back(U);
    }
    return Out;
  }

  void CreateTables(TRng& R) {
    DropAll();
    MustExec("CREATE TABLE " + Table + " (" + ColumnsDdl() + KeyDdl() + ")" +
             (NonTransactional ? Dialect().NonTransactionalOptions() : ""));
    MustExec("CREATE TABLE " + Table + "_view (" + ColumnsDdl() + ")");
    MustExec("CREATE TABLE " + Table + "_want (" + ColumnsDdl() + ")");
    MustExec("CREATE TABLE " + Table + "_det (id " + Dialect().IntegerType() + " NOT NULL PRIMARY KEY, mid " +
             Dialect().IntegerType() + ")");
    Unheld.clear();
    NextTag = 1;
    NextKey = 0;
    const std::vector<std::pair<std::string, std::string>> Odd = UnheldValues();
    for (int I = 0; I < kRows; ++I) {
      TRowValues V;
      V.Tag = NextTag++;
      V.Group = 1 + I % 3;
      // A few rows hold a value no field holds: one of each group in the
      // composite table, two in the others.
      const int OddIndex = Shape == TStatefulShape::CompositeKey ? (I < 3 ? 0 : -1)
                           : I == 2                              ? 0
                           : I == 7                              ? 1
                                                                 : -1;
      const bool UnheldRow = OddIndex >= 0 && static_cast<std::size_t>(OddIndex) < Odd.size();
      if (UnheldRow) Unheld[V.Tag] = Odd[static_cast<std::size_t>(OddIndex)].first;
      if (HasKeyColumn()) {
        if (UnheldRow) {
          V.Key = Odd[static_cast<std::size_t>(OddIndex)].second;
        } else {
          V.KeyIndex = NextKey++;
          V.Key = HeldKey(V.KeyIndex);
        }
      }
      V.N = RandomN(R);
      V.T = RandomT(R);
      V.D = RandomD(R);
      V.M = RandomM(R);
      if (HasX()) V.X = UnheldRow ? Odd[static_cast<std::size_t>(OddIndex)].second : XLiteral(RandomXIndex(R));
      if (Shape == TStatefulShape::NoKey) V.Logged = Dialect().FineMoment(I);
      MustExec("INSERT INTO " + Table + " VALUES (" + ValuesOf(V) + ")");
    }
    // Two rows equal in every column.
    TwinsEqual = Shape == TStatefulShape::NoKey && Walks("rows equal in every column");
    TwinApartX.clear();
    TwinApartKind.clear();
    if (TwinsEqual) {
      TRowValues& V = TwinValues;
      V.Tag = kTwin;
      V.N = RandomN(R);
      V.T = RandomT(R);
      V.D = RandomD(R);
      V.M = RandomM(R);
      if (HasX()) V.X = XLiteral(RandomXIndex(R));
      V.Logged = Dialect().FineMoment(1);
      // Or equal but for x: NULL beside a value no field holds.
      if (!Odd.empty()) {
        V.X = "NULL";
        std::tie(TwinApartKind, TwinApartX) = diff::PickOf(R, Odd);
      }
      for (int Occurrence = 0; Occurrence < 2; ++Occurrence)
        MustExec("INSERT INTO " + Table + " VALUES (" + ValuesOf(TwinValuesOf(Occurrence)) + ")");
    }
    // The model's tables begin as the table.
    for (const std::string& Name : {Table + "_view", Table + "_want"})
      MustExec("INSERT INTO " + Name + " SELECT * FROM " + Table);
    for (int I = 1; I <= kDetails; ++I)
      MustExec("INSERT INTO " + Table + "_det VALUES (" + std::to_string(I) + ", " +
               (I % 7 == 0 ? std::string("NULL") : std::to_string(static_cast<int>(diff::Pick(R, 21)) - 5)) + ")");
  }

  // ----- the datasets -----

  std::unique_ptr<TZQuery> Q;
  std::unique_ptr<TDataSource> Source;
  std::unique_ptr<TZQuery> Detail;
  std::unique_ptr<TZQuery> ParamDetail;  // linked by a parameter

  void OpenDatasets() {
    Q = std::make_unique<TZQuery>();
    Q->SetConnection(Connection.get());
    // Two rows equal but for x are fetched NULL first: the model knows
    // which is which by its place.
    Q->SQL().SetText("SELECT * FROM " + Table + " ORDER BY tag" +
                     (TwinsDiffer() ? ", CASE WHEN x IS NULL THEN 0 ELSE 1 END" : ""));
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
    ParamDetail = std::make_unique<TZQuery>();
    ParamDetail->SetConnection(Connection.get());
    ParamDetail->SQL().SetText("SELECT * FROM " + Table + "_det WHERE mid = :n ORDER BY id");
    ParamDetail->SetDataSource(Source.get());
    ParamDetail->Open();
  }

  // ----- the model -----

  // The dataset's own order of the rows it holds (all of them, shown or
  // not): by fetch order, an inserted row before the current one.
  std::vector<int> Order;
  std::map<int, int> RowNo;  // fetch order of each tag
  int NextRowNo = 1;
  std::set<int> Pending;      // tags with a pending cached change
  std::vector<int> PendingOrder;  // the same in the order ApplyUpdates writes them (first change first)
  std::set<int> PendingInserts;   // those whose change is an insert
  void ClearPending() {
    Pending.clear();
    PendingOrder.clear();
    PendingInserts.clear();
  }
  void ForgetPending(int Tag) {
    if (Pending.erase(Tag) == 0) return;
    PendingOrder.erase(std::find(PendingOrder.begin(), PendingOrder.end(), Tag));
    PendingInserts.erase(Tag);
  }
  bool Cached = false;
  bool Filtered = false;
  std::string FilterText, FilterSql;  // empty: no filter text
  int EventMod = 0;                   // OnFilterRecord hides tags with tag % EventMod == 0 (0: no event)
  // The sort: columns, each descending or not (empty: unsorted).
  std::vector<std::pair<std::string, bool>> SortKeys;
  bool WhereAll = false;
  // Rows another session changed since the dataset last read its rows.
  std::set<int> Foreign;
  // The current record the rules name: a tag, none (0), or not named (-1).
  int ExpectedCurrent = -1;
  // What the dataset showed at the last check.
  std::vector<int> Shown;
  int ShownCurrent = 0;
  int ShownIndex = -1;  // its place among the rows shown (two rows may share a tag)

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
  // SQL: the rank of text column C's value in the user's locale's order
  // among Words (1 the first, NULL for NULL).
  std::string RankSql(const std::vector<std::string>& Words, const std::string& C) const {
    std::vector<std::string> Ordered = Words;
    std::sort(Ordered.begin(), Ordered.end(),
              [](const std::string& A, const std::string& B) { return UserLocaleCompare(A, B) < 0; });
    Ordered.erase(std::unique(Ordered.begin(), Ordered.end()), Ordered.end());
    std::string Sql = "(CASE";
    for (std::size_t I = 0; I < Ordered.size(); ++I)
      Sql += " WHEN " + Dialect().ExactText(C, diff::Quoted(Ordered[I])) + " THEN " + std::to_string(I + 1);
    return Sql + " END)";
  }
  // The rank of Text in the locale's order of Words.
  static int RankOf(std::vector<std::string> Words, const std::string& Text) {
    std::sort(Words.begin(), Words.end(),
              [](const std::string& A, const std::string& B) { return UserLocaleCompare(A, B) < 0; });
    Words.erase(std::unique(Words.begin(), Words.end()), Words.end());
    return static_cast<int>(std::find(Words.begin(), Words.end(), Text) - Words.begin()) + 1;
  }
  // The texts column C holds in the view.
  std::vector<std::string> ViewTexts(const std::string& C) {
    std::vector<std::string> Out;
    for (const auto& Row : Ask("SELECT " + C + " FROM " + Table + "_view"))
      if (Row[0]) Out.push_back(*Row[0]);
    return Out;
  }
  // The ORDER BY of the sort.
  std::string SortSql() {
    std::string Sql;
    for (const auto& [C, Descending] : SortKeys) {
      std::string Expr = C;
      if (C == "t") Expr = RankSql(stateful::TextWords(Dialect().PadsText()), C);
      else if ((C == "x" || C == "kcol") && Type != nullptr && Type->Text) Expr = RankSql(ViewTexts(C), C);
      Sql += Dialect().OrderOf(Expr, Descending) + ", ";
    }
    return Sql + "tag";
  }
  // The tags of the rows shown, in the dataset's order (Also: " AND ..."
  // narrows them to the rows that also pass it). The order holds the tag of
  // the two rows that share one twice, side by side: as many of those are
  // shown as pass, whichever of the two they are.
  std::vector<int> ExpectedShown(const std::string& Also = "") {
    const std::string Where = " WHERE " + ViewWhere() + Also;
    if (!SortKeys.empty()) return AskTags("SELECT tag FROM " + Table + "_view" + Where + " ORDER BY " + SortSql());
    const std::vector<int> Kept = AskTags("SELECT tag FROM " + Table + "_view" + Where);
    std::map<int, int> Left;  // of each tag, the rows that pass not yet placed
    for (int Tag : Kept) ++Left[Tag];
    std::vector<int> Out;
    for (int Tag : Order)
      if (const auto It = Left.find(Tag); It != Left.end() && It->second > 0) {
        --It->second;
        Out.push_back(Tag);
      }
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
      if (Pending.insert(Tag).second) PendingOrder.push_back(Tag);
    } else {
      MustExec(Head + "_want" + Tail);
    }
  }
  // Copies the rows of the pending tags from one model table to the other
  // (the rows another session changed are none of them).
  void CopyPending(const std::string& From, const std::string& To) {
    CopyRows(std::vector<int>(Pending.begin(), Pending.end()), From, To);
  }
  void CopyRows(const std::vector<int>& Tags, const std::string& From, const std::string& To) {
    for (int Tag : Tags) {
      const std::string Where = " WHERE tag = " + std::to_string(Tag);
      MustExec("DELETE FROM " + Table + To + Where);
      MustExec("INSERT INTO " + Table + To + " SELECT * FROM " + Table + From + Where);
    }
  }
  void ModelApplied() {
    CopyPending("_view", "_want");
    ClearPending();
  }
  // The writing of the pending changes stopped at Refused's: those before
  // it were written, its own and those after it stay pending.
  void ModelAppliedBefore(int Refused) {
    const auto At = std::find(PendingOrder.begin(), PendingOrder.end(), Refused);
    const std::vector<int> Written(PendingOrder.begin(), At);
    CopyRows(Written, "_view", "_want");
    for (int Tag : Written) ForgetPending(Tag);
  }
  // The first pending change the README says cannot be written (0: none).
  int FirstRefusedPending() {
    for (int Tag : PendingOrder)
      if (PendingInserts.count(Tag) == 0 && RefusedWithoutKey() && PendingChangeWrites(Tag)) return Tag;
    return 0;
  }
  // Whether Tag's pending change makes a statement: an edit that left
  // every value as the row was read makes none.
  bool PendingChangeWrites(int Tag) {
    const std::string T = std::to_string(Tag);
    return AskTags("SELECT a.tag FROM " + Table + "_view a, " + Table + "_want b WHERE a.tag = " + T +
                   " AND b.tag = " + T + " AND " + SameRow("a", "b"))
        .empty();
  }
  // SQL: rows A and B hold the same values.
  std::string SameRow(const std::string& A, const std::string& B) const {
    std::string Same;
    for (const std::string& C : ColumnNames())
      Same += std::string(Same.empty() ? "" : " AND ") + Dialect().SameValue(IsMomentColumn(C), A + "." + C, B + "." + C);
    return Same;
  }
  // The dataset read its rows again: it shows what the table holds.
  void ModelReRead() {
    MustExec("DELETE FROM " + Table + "_view");
    MustExec("INSERT INTO " + Table + "_view SELECT * FROM " + Table + "_want");
    ClearPending();
    Foreign.clear();
    OrderAsOpened();
  }
  void ModelCancelled() {
    CopyPending("_want", "_view");
    ClearPending();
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
  std::map<std::string, int> Refusals;  // refusals the README states, by kind
  bool Stopped = false;
  bool Finished = false;  // a named sequence took its last step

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
    ShownIndex = Current == 0 ? -1 : Q->RecNo() - 1;
    if (Tracing) std::fprintf(stderr, "  shows %s, current %d\n", Show(Shown).c_str(), Current);
  }
  // The table holds the wanted rows, each once.
  void CheckTable() {
    const std::string Same = SameRow("a", "b");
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
  // Each detail shows the server's rows for the master's current row.
  void CheckDetail(int Current) {
    // The master's current row (of two rows with one tag, the one shown).
    std::string Match = "mid = (SELECT n FROM " + Table + "_view WHERE tag = " + std::to_string(Current) + ")";
    if (Current == kTwin) {
      TField* N = Q->FieldByName("n");
      Match = N->IsNull() ? "1 = 0" : "mid = " + std::to_string(N->AsInteger());
    }
    const std::vector<int> Want =
        Current == 0 ? std::vector<int>{} : AskTags("SELECT id FROM " + Table + "_det WHERE " + Match + " ORDER BY id");
    for (TZQuery* Linked : {Detail.get(), ParamDetail.get()}) {
      std::vector<int> Got;
      for (Linked->First(); !Linked->Eof(); Linked->Next()) Got.push_back(Linked->FieldByName("id")->AsInteger());
      if (Got != Want)
        return Disagree("under the master's tag " + std::to_string(Current) + " the server's details are " +
                        Show(Want) + ", the detail " +
                        (Linked == Detail.get() ? "by MasterFields" : "by a parameter") + " shows " + Show(Got));
    }
  }

  // ----- the operations -----

  // The index of the current record among the rows shown (-1: none).
  int CurrentIndex() const {
    if (ShownIndex >= 0 && static_cast<std::size_t>(ShownIndex) < Shown.size() &&
        Shown[static_cast<std::size_t>(ShownIndex)] == ShownCurrent)
      return ShownIndex;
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
  // A refusal the README states (kExcusedRefusals): a row holding a value
  // of such a kind, refused naming its column; a row of a keyless table
  // that cannot roll back.
  bool ExcusedRefusal(int Tag, const std::string& Message) {
    std::string Kind, Column;
    if (RefusedWithoutKey()) {
      Kind = "row of a keyless MyISAM table";
      Column = "logged";
    } else if (const auto It = Unheld.find(Tag); It != Unheld.end()) {
      Kind = It->second;
      Column = HasKeyColumn() ? "kcol" : "x";
    } else if (Tag == kTwin && TwinsDiffer() && TwinOccurrence() == 1) {
      Kind = TwinApartKind;
      Column = "x";
    } else {
      return false;
    }
    bool Stated = false;
    for (const TExcusedRefusal& E : kExcusedRefusals) Stated = Stated || (E.Server == Dialect().Name() && Kind == E.Kind);
    if (!Stated) return false;
    std::string Lower = Message;
    for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    if (!Column.empty() && Lower.find(Column) == std::string::npos) return false;
    ++Refusals[Kind];
    return true;
  }
  // A row of a keyless table that cannot roll back, which only a statement
  // comparing every column exactly may write (LIMIT 1): logged keeps
  // digits past the millisecond, which the dataset does not read, so no
  // row's stamp is known exactly and every post or delete of a row (logged
  // is never NULL) is refused naming it.
  bool RefusedWithoutKey() const { return NonTransactional && !HasKey(); }
  // Why the generator leaves Tag unwritten now (empty: it may write it).
  std::string Untouchable(int Tag) const {
    if (Cached && Unheld.count(Tag) != 0) return "(no cached write of a row holding a value no field holds)";
    if (Foreign.count(Tag) != 0) return "(a row another session changed: left until the dataset reads it again)";
    if (Tag == kTwin && (Cached || !TwinsEqual)) return "(no write of the rows that share a tag)";
    // Sorted, the dataset may show the two rows equal but for x either way.
    if (Tag == kTwin && TwinsDiffer() && !SortKeys.empty()) return "(no write of the rows that share a tag, sorted)";
    return "";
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
    ShownIndex = Index;
    return ShownCurrent;
  }

  // Values for the editable columns (each maybe left out).
  struct TEdit {
    std::optional<std::string> N, T, D;
    std::optional<int> X;  // x's value index (-1: NULL)
    std::string XText;     // its literal
    std::optional<int> M;  // m's index in kFieldMoments (-1: NULL)
    std::string MText() const { return *M < 0 ? "NULL" : stateful::kFieldMoments[*M].Literal; }
    std::string Shown() const {
      std::string Out;
      if (N) Out += " n=" + *N;
      if (T) Out += " t=" + *T;
      if (D) Out += " d=" + *D;
      if (X) Out += " x=" + XText;
      if (M) Out += " m=" + (*M < 0 ? std::string("NULL") : diff::ShortestText(stateful::kFieldMoments[*M].Value));
      return Out;
    }
  };
  TEdit RandomEdit(TRng& R, bool All) {
    TEdit E;
    if (All || diff::Chance(R, 50)) E.N = RandomN(R);
    if (All || diff::Chance(R, 50)) E.T = RandomT(R);
    if (All || diff::Chance(R, 50)) E.D = RandomD(R);
    if (HasX() && (All || diff::Chance(R, 40))) {
      E.X = RandomXIndex(R);
      E.XText = XLiteral(*E.X);
    }
    // A moment set as a date-time value (near midnight before 1899-12-30).
    if (Walks("moments before 1899-12-30 with a time of day") && (All || diff::Chance(R, 25)))
      E.M = diff::Chance(R, 10) ? -1 : static_cast<int>(diff::Pick(R, std::size(stateful::kFieldMoments)));
    if (!E.N && !E.T && !E.D && !E.X && !E.M) E.N = RandomN(R);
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
    if (E.X) {
      if (*E.X < 0) Q->FieldByName("x")->Clear();
      else Type->Set(Q->FieldByName("x"), *E.X);
    }
    if (E.M) {
      if (*E.M < 0) Q->FieldByName("m")->Clear();
      else Q->FieldByName("m")->SetAsDateTime(stateful::kFieldMoments[*E.M].Value);
    }
  }
  std::string Assignments(const TEdit& E) const {
    std::string Out;
    if (E.N) Out += "n = " + *E.N;
    if (E.T) Out += std::string(Out.empty() ? "" : ", ") + "t = " + *E.T;
    if (E.D) Out += std::string(Out.empty() ? "" : ", ") + "d = " + *E.D;
    if (E.X) Out += std::string(Out.empty() ? "" : ", ") + "x = " + E.XText;
    if (E.M) Out += std::string(Out.empty() ? "" : ", ") + "m = " + E.MText();
    return Out;
  }

  void EditStep(TRng& R, bool Cancel) {
    const int Tag = GoToSomeRow(R);
    if (Tag == 0) return Note("no row to edit");
    if (const std::string Why = Untouchable(Tag); !Why.empty()) return Note(Why);
    EditRow(Tag, RandomEdit(R, false), Cancel);
  }
  // Moves to the row shown with Tag (of two with one tag, the Occurrence-th).
  void GoToRow(int Tag, int Occurrence = 0) {
    auto At = std::find(Shown.begin(), Shown.end(), Tag);
    if (Occurrence == 1 && At != Shown.end() && std::find(At + 1, Shown.end(), Tag) != Shown.end())
      At = std::find(At + 1, Shown.end(), Tag);
    ShownIndex = static_cast<int>(At - Shown.begin());
    Q->SetRecNo(ShownIndex + 1);
    ShownCurrent = Tag;
  }
  // Moves to one of the two rows that share a tag, where one may be written.
  bool GoToTwin(TRng& R) {
    if (std::count(Shown.begin(), Shown.end(), kTwin) != 2 || !Untouchable(kTwin).empty()) return false;
    GoToRow(kTwin, diff::Chance(R, 50) ? 1 : 0);
    return true;
  }
  // Which of the two rows that share a tag is current: 0 the first shown,
  // 1 the second (unsorted: in fetch order). Where the filter shows one of
  // two rows equal but for x, it is the one that passes: before either is
  // written, the first holds NULL in x.
  int TwinOccurrence() {
    if (ShownIndex < 0 || static_cast<std::size_t>(ShownIndex) > Shown.size()) return 0;
    if (TwinsEqual && TwinsDiffer() && std::count(Shown.begin(), Shown.end(), kTwin) == 1) {
      const std::vector<int> Passing = AskTags("SELECT CASE WHEN x IS NULL THEN 0 ELSE 1 END FROM " + Table +
                                               "_view WHERE tag = " + std::to_string(kTwin) + " AND " + ViewWhere());
      if (Passing.size() != 1) throw Exception("the test's view passes " + Show(Passing) + " of the rows that share a tag");
      return Passing.front();
    }
    return static_cast<int>(std::count(Shown.begin(), Shown.begin() + ShownIndex, kTwin));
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
      if (ExcusedRefusal(Tag, Ex.what()) || TwinRefused(Tag)) {
        ExpectedCurrent = Tag;
        return;
      }
      return Disagree(std::string("the post raised: ") + Ex.what());
    }
    if (Tag == kTwin) return TwinWritten(" SET " + Assignments(E), TwinOccurrence());
    ModelChange("UPDATE " + Table, " SET " + Assignments(E) + " WHERE tag = " + std::to_string(Tag), Tag);
    ExpectedCurrent = PassesView(Tag) ? Tag : SuccessorOf(Tag);
  }
  // A write of one of two rows equal in every column may be refused (the
  // table then holds what it held); of two equal but for x, each is found
  // alone.
  bool TwinRefused(int Tag) {
    if (Tag != kTwin || TwinsDiffer()) return false;
    ++Refusals["one of two rows equal in every column"];
    return true;
  }
  // A write of one of two rows that share a tag went through: it wrote the
  // Occurrence-th (Change: " SET ..." for an edit, empty for a delete). The
  // model keeps the other row as it was and this one changed or gone.
  void TwinWritten(const std::string& Change, int Occurrence) {
    const std::string Where = " WHERE tag = " + std::to_string(kTwin);
    const std::string Kept = " VALUES (" + ValuesOf(TwinValuesOf(1 - Occurrence)) + ")";
    for (const std::string& Name : {Table + "_view", Table + "_want"}) {
      MustExec("DELETE FROM " + Name + Where);
      if (!Change.empty()) {
        MustExec("INSERT INTO " + Name + " VALUES (" + ValuesOf(TwinValuesOf(Occurrence)) + ")");
        MustExec("UPDATE " + Name + Change + Where);
      }
      MustExec("INSERT INTO " + Name + Kept);
    }
    if (Change.empty()) Order.erase(std::find(Order.begin(), Order.end(), kTwin));
    TwinsEqual = false;
    ExpectedCurrent = -1;
  }

  void DeleteStep(TRng& R) {
    const int Tag = GoToSomeRow(R);
    if (Tag == 0) return Note("no row to delete");
    if (const std::string Why = Untouchable(Tag); !Why.empty()) return Note(Why);
    DeleteRow(Tag);
  }
  // Deletes the current row, Tag.
  void DeleteRow(int Tag) {
    Note("delete tag " + std::to_string(Tag));
    try {
      Q->Delete();
    } catch (const std::exception& Ex) {
      if (ExcusedRefusal(Tag, Ex.what()) || TwinRefused(Tag)) {
        ExpectedCurrent = Tag;
        return;
      }
      return Disagree(std::string("the delete raised: ") + Ex.what());
    }
    if (Tag == kTwin) return TwinWritten("", TwinOccurrence());
    if (PendingInserts.count(Tag) != 0) {
      // A delete of a row inserted under cached updates takes the insert
      // back: nothing of the row is pending.
      MustExec("DELETE FROM " + Table + "_view WHERE tag = " + std::to_string(Tag));
      ForgetPending(Tag);
    } else {
      ModelChange("DELETE FROM " + Table, " WHERE tag = " + std::to_string(Tag), Tag);
    }
    ExpectedCurrent = SuccessorOf(Tag);
  }

  void AddStep(TRng& R, bool Append, bool Cancel) {
    const int Before = Append ? 0 : GoToSomeRow(R);
    if (Before == kTwin) {
      ExpectedCurrent = Before;
      return Note("(no insert before the rows that share a tag)");
    }
    TRowValues V;
    V.Tag = NextTag;
    V.Group = 1 + static_cast<int>(diff::Pick(R, 3));
    if (HasKeyColumn()) {
      V.KeyIndex = NextKey;
      V.Key = HeldKey(V.KeyIndex);
    }
    const TEdit E = RandomEdit(R, true);
    V.N = *E.N;
    V.T = *E.T;
    V.D = *E.D;
    if (E.X) V.X = E.XText;
    if (E.M) V.M = E.MText();
    if (Shape == TStatefulShape::NoKey)
      V.Logged = "'" + stateful::DateAfter2001(V.Tag) + " 12:00:00'";
    Note(std::string(Append ? "append" : "insert") + (Append ? "" : " before tag " + std::to_string(Before)) +
         " tag " + std::to_string(V.Tag) + E.Shown() + (Cancel ? " then Cancel" : " then Post"));
    if (Append) Q->Append();
    else Q->Insert();
    Q->FieldByName("tag")->SetAsInteger(V.Tag);
    if (Shape == TStatefulShape::CompositeKey) Q->FieldByName("grp")->SetAsInteger(V.Group);
    if (HasKeyColumn()) SetHeldKey(Q->FieldByName("kcol"), V.KeyIndex);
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
    if (Cached) PendingInserts.insert(V.Tag);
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
    // A moment, or a value of x, compared with a literal.
    if (diff::Chance(R, 20)) {
      const std::string M = RandomM(R);
      if (M != "NULL") return {"(m IS NOT NULL AND m " + Op + " " + M + ")", "(m IS NOT NULL AND m " + Op + " " + M + ")"};
    }
    if (HasX() && Type->Number && Unheld.empty() && diff::Chance(R, 20)) {
      const std::string L = Type->Held(static_cast<int>(diff::Pick(R, 16)));
      return {"(x IS NOT NULL AND x " + Op + " " + L + ")", "(x IS NOT NULL AND x " + Op + " " + L + ")"};
    }
    switch (diff::Pick(R, Dialect().SumsDecimalsExactly() ? 5 : 4)) {
      case 0: {
        const std::string C = diff::PickOf(R, std::vector<std::string>{"n", "t", "d", "m"});
        const std::string Is = diff::Chance(R, 50) ? " IS NULL" : " IS NOT NULL";
        return {C + Is, C + Is};
      }
      case 1: {
        const std::string L = std::to_string(static_cast<int>(diff::Pick(R, 21)) - 5);
        return {"(n IS NOT NULL AND n " + Op + " " + L + ")", "(n IS NOT NULL AND n " + Op + " " + L + ")"};
      }
      case 2: {
        // Texts compare by the user's locale: the server compares their ranks.
        const std::string L = RandomText(R);
        std::vector<std::string> Words = stateful::TextWords(Dialect().PadsText());
        return {"(t IS NOT NULL AND t " + Op + " " + diff::Quoted(L) + ")",
                "(t IS NOT NULL AND " + RankSql(Words, "t") + " " + Op + " " + std::to_string(RankOf(Words, L)) + ")"};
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
    if (!SortKeys.empty() && diff::Chance(R, 25)) {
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
      SortKeys.clear();
      ModelReRead();
      ExpectedCurrent = RefreshedCurrent(Before);
      return;
    }
    std::vector<std::string> Keys = {"n", "t", "d", "m"};
    if (Shape == TStatefulShape::CompositeKey) Keys.push_back("grp");
    // A column holding values no field holds sorts as the dataset reads them.
    if (Shape == TStatefulShape::TypedKey && Unheld.empty()) Keys.push_back("kcol");
    if (HasX() && Unheld.empty()) Keys.push_back("x");
    std::shuffle(Keys.begin(), Keys.end(), R);
    Keys.resize(1 + diff::Pick(R, Keys.size()));
    const bool ByIndex = diff::Chance(R, 40);
    std::string Text;
    std::vector<std::pair<std::string, bool>> Sort;
    for (const std::string& K : Keys) {
      const bool Desc = diff::Chance(R, 40);
      Text += K + (Desc ? (ByIndex ? " Desc" : " DESC") : diff::Chance(R, 30) ? " ASC" : "") + (ByIndex ? ";" : ", ");
      Sort.push_back({K, Desc});
    }
    Text += "tag";
    Note(std::string(ByIndex ? "IndexFieldNames [" : "SortedFields [") + Text + "]");
    if (ByIndex) Q->SetIndexFieldNames(Text);
    else Q->SetSortedFields(Text);
    SortKeys = Sort;
    ExpectedCurrent = ShownCurrent;
  }
  // After a refresh the former current row is found again by its key; a
  // keyless row in microseconds or one holding an unheld key may not be.
  int RefreshedCurrent(int Before) {
    if (Before == 0 || !HasKey() || Unheld.count(Before) != 0) return -1;
    return PassesView(Before) ? Before : -1;
  }

  void RefreshStep(TRng& R) {
    // Bookmarks of two rows, taken before.
    std::vector<TMark> Marks;
    if (Walks("bookmarks after Refresh"))
      for (int I = 0; I < 2 && !Shown.empty(); ++I) {
        const int Tag = GoToSomeRow(R);
        Marks.push_back({Tag, Q->Bookmark(), CurrentTwinXNull()});
        Note("bookmark of tag " + std::to_string(Tag) + ",");
      }
    const int Before = ShownCurrent;
    Note("Refresh");
    try {
      Q->Refresh();
    } catch (const std::exception& Ex) {
      if (!Pending.empty()) return Note("(refused: cached updates pending)");
      return Disagree(std::string("Refresh raised: ") + Ex.what());
    }
    if (!Pending.empty()) return Disagree("Refresh went through with cached updates pending");
    ModelReRead();
    ExpectedCurrent = RefreshedCurrent(Before);
    for (const TMark& Mark : Marks)
      if (!Stopped) GoToBookmarkAfterRefresh(Mark);
  }
  // A bookmark, of the row with Tag (XNull: see CurrentTwinXNull).
  struct TMark {
    int Tag;
    TBookmark Mark;
    int XNull;
  };
  // Of two rows that share a tag, unwritten and equal but for a NULL x,
  // whether the current one holds NULL (-1: not one of them). Another
  // session's change of them may show only after a re-read.
  int CurrentTwinXNull() {
    if (CurrentTag() != kTwin || !TwinsEqual || !TwinsDiffer() || Foreign.count(kTwin) != 0) return -1;
    return Q->FieldByName("x")->IsNull() ? 1 : 0;
  }
  // A bookmark taken before a re-read goes to its own row, or is no longer
  // valid and raises "Bookmark was not found"; never to another row.
  void GoToBookmarkAfterRefresh(const TMark& Marked) {
    const int Tag = Marked.Tag;
    const TBookmark& Mark = Marked.Mark;
    const bool Valid = Q->BookmarkValid(Mark);
    Note("GotoBookmark of tag " + std::to_string(Tag) + (Valid ? " (valid)" : " (not valid)"));
    try {
      Q->GotoBookmark(Mark);
    } catch (const std::exception& Ex) {
      if (Valid) return Disagree(std::string("a valid bookmark raised: ") + Ex.what());
      if (std::string(Ex.what()).find("Bookmark was not found") == std::string::npos)
        return Disagree(std::string("a bookmark no longer valid raised: ") + Ex.what());
      ExpectedCurrent = -1;
      return;
    }
    if (!Valid) return Disagree("a bookmark no longer valid went to tag " + std::to_string(CurrentTag()));
    if (CurrentTag() != Tag)
      return Disagree("the bookmark of tag " + std::to_string(Tag) + " went to tag " + std::to_string(CurrentTag()) +
                      " after Refresh");
    if (Marked.XNull >= 0 && CurrentTwinXNull() != Marked.XNull)
      return Disagree("the bookmark of one of the two rows that share a tag went to the other after Refresh");
    ExpectedCurrent = Tag;
  }

  void ReopenStep(TRng& R) {
    const bool All = HasKey() && diff::Chance(R, 50);
    Note(std::string("Close, WhereMode ") + (All ? "all" : "key only") + ", Open");
    Q->Close();
    Q->SetWhereMode(All ? wmWhereAll : wmWhereKeyOnly);
    WhereAll = All;
    Q->Open();
    // Pending updates go with the rows.
    ModelReRead();
    const std::vector<int> First = ExpectedShown();
    ExpectedCurrent = First.empty() ? 0 : First.front();
  }

  void CachedStep(TRng& R) {
    const std::uint64_t Kind = diff::Pick(R, 20);
    if (Kind < 9) {
      // Switching off writes what is pending, as ApplyUpdates does.
      const bool Off = Kind < 5 && Cached;
      Note(Kind >= 5 ? "ApplyUpdates" : Off ? "CachedUpdates off" : "CachedUpdates on");
      const int Refused = Cached ? FirstRefusedPending() : 0;
      try {
        if (Kind >= 5) Q->ApplyUpdates();
        else Q->SetCachedUpdates(!Cached);
      } catch (const std::exception& Ex) {
        if (Refused == 0 || !ExcusedRefusal(Refused, Ex.what()))
          return Disagree(std::string(Kind >= 5 ? "ApplyUpdates" : "CachedUpdates off") + " raised: " + Ex.what());
        // Refused: the changes before it are written, the rest stay
        // pending, and the updates stay cached.
        ModelAppliedBefore(Refused);
        if (!Q->CachedUpdates()) return Disagree("a refused switch left cached updates off with changes pending");
        ExpectedCurrent = ShownCurrent;
        return;
      }
      if (Refused != 0)
        return Disagree("the pending change of tag " + std::to_string(Refused) +
                        " was written, though the table cannot find that row alone");
      if (Cached && (Kind >= 5 || Off)) ModelApplied();
      if (Kind < 5) Cached = !Cached;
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
      if (!Cached || Tag == 0 || Pending.count(Tag) == 0) {
        ExpectedCurrent = Tag;
        return;
      }
      const std::string Where = " WHERE tag = " + std::to_string(Tag);
      MustExec("DELETE FROM " + Table + "_view" + Where);
      MustExec("INSERT INTO " + Table + "_view SELECT * FROM " + Table + "_want" + Where);
      ForgetPending(Tag);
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
      // Partial keys and keys in another case are drawn of plain letters
      // (the server lowers only those as the dataset does).
      const bool Plain = !Key.empty() && std::all_of(Key.begin(), Key.end(), [](char C) {
        return std::isalnum(static_cast<unsigned char>(C)) && static_cast<unsigned char>(C) < 0x80;
      });
      const bool Partial = Options1 && Plain && diff::Chance(R, 40);
      if (Partial) {
        Key = Key.substr(0, 1 + diff::Pick(R, Key.size()));
        Options |= 1u << loPartialKey;
      }
      const bool AnyCase = Options1 && Plain && diff::Chance(R, 40);
      if (AnyCase) {
        Options |= 1u << loCaseInsensitive;
        for (char& C : Key)
          C = static_cast<char>(diff::Chance(R, 50) ? std::toupper(static_cast<unsigned char>(C))
                                                    : std::tolower(static_cast<unsigned char>(C)));
      }
      std::string Lower = Key;
      for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
      const std::string Column = AnyCase ? Dialect().LowerOf("t") : "t";
      const std::string Compared = AnyCase ? Lower : Key;
      Keys.push_back(Variant(Key));
      Where += " AND " + (Partial ? Dialect().PrefixOf(Column, Compared)
                                  : Dialect().ExactText(Column, diff::Quoted(Compared)));
      Shown1 += " t='" + Key + "'" + (Partial ? " partial" : "") + (AnyCase ? " case-insensitive" : "");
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
    // The first row shown that matches (of two rows that share a tag, the
    // one that matches has its own place).
    const std::vector<int> Matching = ExpectedShown(Where);
    const int Expected = Matching.empty() ? 0 : Matching.front();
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

  // A currency lookup field of another dataset (the details, by id) takes
  // the money of the row of that tag the dataset shows, whole: the server's
  // text of it scaled by hand. Looking it up leaves the current row.
  void LookupFieldStep() {
    const std::string Column = HasX() ? "x" : "kcol";
    Note("a currency lookup field of " + Column + " by tag");
    std::map<int, std::optional<std::string>> Want;
    for (const auto& Row :
         Ask("SELECT tag, CAST(" + Column + " AS NUMERIC) FROM " + Table + "_view WHERE " + ViewWhere()))
      Want[std::atoi(Row[0]->c_str())] = Row[1];
    TZQuery Looking;
    Looking.SetConnection(Connection.get());
    Looking.SQL().SetText("SELECT id FROM " + Table + "_det ORDER BY id");
    try {
      MakeColumnsFields(Looking);
      TField* Looked = JoinLookupField(Looking, new TCurrencyField(&Looking), "looked", Q.get(), "id", "tag", Column);
      Looking.Open();
      for (Looking.First(); !Looking.Eof(); Looking.Next()) {
        const int Id = Looking.FieldByName("id")->AsInteger();
        const auto It = Want.find(Id);
        const std::optional<std::string> Text = It == Want.end() ? std::nullopt : It->second;
        const std::optional<long long> Units = Text ? stateful::ScaledUnits(*Text, 4) : std::nullopt;
        if (Text && !Units) throw Exception("the server's money " + *Text + " is no currency");
        const std::string Got = Looked->IsNull() ? "NULL" : std::to_string(Looked->AsCurrency().Scaled);
        const std::string Expected = Units ? std::to_string(*Units) : "NULL";
        if (Got != Expected)
          return Disagree("the lookup field of id " + std::to_string(Id) + " holds " + Got +
                          " ten-thousandths, the server's money is " + Text.value_or("NULL"));
      }
    } catch (const std::exception& Ex) {
      return Disagree(std::string("the lookup field raised: ") + Ex.what());
    }
    ExpectedCurrent = ShownCurrent;
  }

  // ----- the run -----

  void Step(TRng& R) {
    const std::uint64_t Op = diff::Pick(R, 100);
    if (Op < 8) MoveStep(R);
    else if (Op < 15) SearchStep(R, false);
    else if (Op < 19) {
      if (Type != nullptr && Type->Money && diff::Chance(R, 50)) LookupFieldStep();
      else SearchStep(R, true);
    }
    else if (Op < 26) FilterStep(R);
    else if (Op < 33) SortStep(R);
    else if (Op < 48) EditStep(R, false);
    else if (Op < 50) EditStep(R, true);
    else if (Op < 56) AddStep(R, true, false);
    else if (Op < 61) AddStep(R, false, false);
    else if (Op < 63) AddStep(R, diff::Chance(R, 50), true);
    else if (Op < 70) DeleteStep(R);
    else if (Op < 84) CachedStep(R);
    else if (Op < 90) RefreshStep(R);
    else if (Op < 92) ReopenStep(R);
    else if (Op < 97) OtherSessionStep(R);
    else TransactionStep(R);
  }

  // A second session inserts, deletes or changes a row the dataset holds
  // no pending change of.
  void OtherSessionStep(TRng& R) {
    std::vector<int> Rows;
    for (int Tag : AskTags("SELECT tag FROM " + Table + "_want ORDER BY tag"))
      if (Pending.count(Tag) == 0 && Unheld.count(Tag) == 0 && Tag != kTwin) Rows.push_back(Tag);
    const std::uint64_t Kind = Rows.empty() ? 0 : diff::Pick(R, 3);
    std::string Change;
    int Tag = 0;
    if (Kind == 0) {
      TRowValues V;
      V.Tag = Tag = NextTag++;
      V.Group = 1 + static_cast<int>(diff::Pick(R, 3));
      if (HasKeyColumn()) V.Key = HeldKey(NextKey++);
      V.N = RandomN(R);
      V.T = RandomT(R);
      V.D = RandomD(R);
      V.M = RandomM(R);
      if (HasX()) V.X = XLiteral(RandomXIndex(R));
      if (Shape == TStatefulShape::NoKey) V.Logged = "'" + stateful::DateAfter2001(V.Tag) + " 12:00:00'";
      Change = "INSERT INTO " + Table + "{} VALUES (" + ValuesOf(V) + ")";
    } else if (Kind == 1) {
      Tag = diff::PickOf(R, Rows);
      Change = "DELETE FROM " + Table + "{} WHERE tag = " + std::to_string(Tag);
    } else {
      Tag = diff::PickOf(R, Rows);
      Change = "UPDATE " + Table + "{} SET " + Assignments(RandomEdit(R, false)) + " WHERE tag = " + std::to_string(Tag);
    }
    const auto For = [&Change](const std::string& Suffix) {
      std::string Out = Change;
      Out.replace(Out.find("{}"), 2, Suffix);
      return Out;
    };
    Note("another session: " + For(""));
    try {
      Other->ExecuteDirect(For(""));
    } catch (const std::exception& Ex) {
      return Disagree(std::string("the other session's statement failed: ") + Ex.what());
    }
    MustExec(For("_want"));
    Foreign.insert(Tag);
    ExpectedCurrent = ShownCurrent;
  }

  // A manual transaction holds a few posts, then commits or rolls back (and
  // the dataset reads its rows again).
  void TransactionStep(TRng& R) {
    if (Cached || NonTransactional) return MoveStep(R);
    const bool Back = diff::Chance(R, 60);
    Note("StartTransaction,");
    Connection->StartTransaction();
    try {
      const int Posts = 1 + static_cast<int>(diff::Pick(R, 3));
      for (int I = 0; I < Posts && !Stopped; ++I) {
        const std::uint64_t Kind = diff::Pick(R, 3);
        // A write of one of two equal rows, behind the transaction.
        if (I == 0 && TwinsEqual && std::count(Shown.begin(), Shown.end(), kTwin) != 0 && diff::Chance(R, 50) &&
            GoToTwin(R)) {
          if (Kind == 0) EditRow(kTwin, RandomEdit(R, false), false);
          else DeleteRow(kTwin);
        } else if (Kind == 0) EditStep(R, false);
        else if (Kind == 1) AddStep(R, diff::Chance(R, 50), false);
        else DeleteStep(R);
        Note(";");
        if (!Stopped && I + 1 < Posts) {
          Check();
          ExpectedCurrent = -1;
        }
      }
    } catch (...) {
      Connection->Rollback();
      throw;
    }
    if (Stopped) return Connection->Rollback();
    if (!Back) {
      Note("Commit");
      Connection->Commit();
      return;
    }
    // The model's own tables roll back with the table.
    Note("Rollback, Refresh");
    Connection->Rollback();
    Q->Refresh();
    ModelReRead();
    ExpectedCurrent = -1;
  }

  void ResetModel() {
    Order.clear();
    RowNo.clear();
    NextRowNo = 1;
    ClearPending();
    Cached = false;
    Filtered = false;
    FilterText.clear();
    FilterSql.clear();
    EventMod = 0;
    SortKeys.clear();
    Foreign.clear();
    Refusals.clear();
    WhereAll = false;
    Shown.clear();
    ShownCurrent = 0;
    ShownIndex = -1;
    Recent.clear();
    Stopped = false;
    Finished = false;
  }

  // One sequence of generated steps over a table of the shape.
  void Run(TStatefulShape TheShape, const std::string& Name, const TStatefulType* TheType = nullptr,
           const std::string& TableName = "") {
    RunSteps(TheShape, Name, StepCount, [this](TRng& R, int) { Step(R); }, TheType, TableName);
  }
  // A sequence that begins with a change written at once: an edit, or
  // where the table has two equal rows an edit or a delete of one of them.
  void StepAfterEdit(TRng& R, int StepNo) {
    if (StepNo > 1) return Step(R);
    if (Cached) Q->SetCachedUpdates(false);
    Cached = false;
    if (!TwinsEqual || !GoToTwin(R)) return EditStep(R, false);
    if (diff::Chance(R, 50)) EditRow(kTwin, RandomEdit(R, false), false);
    else DeleteRow(kTwin);
  }
  // MariaDB's table that cannot roll back.
  void RunNonTransactional(TStatefulShape TheShape, const std::string& Name) {
    if (SkippedPending("MyISAM")) GTEST_SKIP() << "a known fault pending: MyISAM";
    NonTransactional = true;
    RunSteps(TheShape, Name, StepCount, [this](TRng& R, int StepNo) { StepAfterEdit(R, StepNo); });
  }
  // Each of the server's types as the key, and as data in a keyless table.
  void RunTypes(TStatefulShape TheShape) {
    Types = Dialect().Types();
    for (const TStatefulType& T : Types) {
      if (!T.Walk.empty() && SkippedPending(T.Walk)) continue;
      const std::string Name = std::string(TheShape == TStatefulShape::TypedKey ? "key " : "data ") + T.Name;
      const std::string TableName =
          BaseTable + "_" + std::to_string(static_cast<int>(TheShape)) + "_" + std::to_string(&T - Types.data());
      Run(TheShape, Name, &T, TableName);
      if (!T.Unheld.empty()) RunUnheldRowEdits(TheShape, Name + ", rows alone", &T, TableName);
    }
  }
  // One table dropped and made again with another key between sequences,
  // on the same connection.
  void RunTableMadeAgain() {
    if (SkippedPending("table made again")) GTEST_SKIP() << "a known fault pending: table made again";
    const std::string Name = BaseTable + "_again";
    // A key the connection kept from the table before shows at once.
    const auto TakeStep = [this](TRng& R, int StepNo) { StepAfterEdit(R, StepNo); };
    RunSteps(TStatefulShape::CompositeKey, "made again, composite key", StepCount, TakeStep, nullptr, Name);
    RunSteps(TStatefulShape::IntegerKey, "made again, integer key", StepCount, TakeStep, nullptr, Name);
    RunSteps(TStatefulShape::NoKey, "made again, no key", StepCount, TakeStep, nullptr, Name);
    RunSteps(TStatefulShape::CompositeKey, "made again, composite key again", StepCount, TakeStep, nullptr, Name);
  }
  // A named sequence: each row holding an unheld key is edited, then
  // deleted, with the table checked after each (an edit or delete that
  // reaches other rows shows there, whatever the generator draws first).
  // First the second of two rows equal but for x (its value no field
  // holds) is edited or deleted, once.
  void RunUnheldRowEdits(TStatefulShape TheShape, const std::string& Name, const TStatefulType* TheType = nullptr,
                         const std::string& TableName = "") {
    std::vector<int> Rows;
    RunSteps(TheShape, Name, 2 * kRows, [this, &Rows](TRng& R, int StepNo) {
      if (StepNo == 1) {
        if (TwinsDiffer()) Rows.push_back(kTwin);
        for (const auto& U : Unheld) Rows.push_back(U.first);
        // Each change is written at once.
        if (Cached) Q->SetCachedUpdates(false);
        Cached = false;
      }
      const std::size_t I = static_cast<std::size_t>(StepNo - 1);
      if (I >= 2 * Rows.size()) {
        Finished = true;
        return Note("(done)");
      }
      const int Tag = Rows[I % Rows.size()];
      if (Tag == kTwin && !TwinsEqual) return Note("(the second of two rows equal but for x: written)");
      GoToRow(Tag, Tag == kTwin ? 1 : 0);
      if (Tag == kTwin ? diff::Chance(R, 50) : I < Rows.size()) EditRow(Tag, RandomEdit(R, false), false);
      else DeleteRow(Tag);
    }, TheType, TableName);
  }

  void RunSteps(TStatefulShape TheShape, const std::string& Name, int Steps,
                const std::function<void(TRng&, int)>& TakeStep, const TStatefulType* TheType = nullptr,
                const std::string& TableName = "") {
    Shape = TheShape;
    Type = TheType;
    // Tables of their own for each shape (but the one made again).
    Table = TableName.empty() ? BaseTable + "_" + std::to_string(static_cast<int>(TheShape)) : TableName;
    TRng R(RunSeed ^ std::hash<std::string>{}(Name));
    ResetModel();
    Disagreements.clear();
    CaseTag = "seed " + std::to_string(RunSeed) + " " + Name + " setup";
    try {
      CreateTables(R);
      // The other session begins after the tables are made (Firebird's
      // transactions see no table made after they began).
      Other->Disconnect();
      Other->Connect();
      Connected(*Other);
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
      for (int StepNo = 1; StepNo <= Steps && !Stopped && !Finished; ++StepNo) {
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
    std::string Counted;
    for (const auto& [Kind, Count] : Refusals) Counted += " " + std::to_string(Count) + " of " + Kind + ";";
    std::printf("stateful %s: refusals the README states:%s\n", Name.c_str(), Counted.empty() ? " none" : Counted.c_str());
    std::string All;
    for (const std::string& D : Disagreements) All += D + "\n";
    EXPECT_TRUE(Disagreements.empty()) << All << "(replay with TMX_DIFF_SEED=" << RunSeed
                                       << " TMX_DIFF_CASES=" << StepCount << ", TMX_DIFF_TRACE=1 shows every step)";
  }

  std::string BaseTable, Table;
  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZConnection> Other;  // another session
  bool SkipPending = false;
  std::string OnlyPending;  // the one known fault pending walked all the same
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
  }                                                                                               \
  TEST_F(Fixture, TypedKeys) { RunTypes(TStatefulShape::TypedKey); }                              \
  TEST_F(Fixture, TypedData) { RunTypes(TStatefulShape::NoKey); }                                 \
  TEST_F(Fixture, TableMadeAgain) { RunTableMadeAgain(); }

}  // namespace tmx::test
