// The cached result set: scrolling, lazy fetching, row editing and the
// pending-change bookkeeping, against a resolver that logs what it is asked.
#include <string>
#include <vector>

#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

// Logs every post as "<kind>:<old id>-><new id>/<new name>".
class TLogResolver : public RefCounted, public virtual IZCachedResolver {
 public:
  // The log line takes the id from the row being inserted, so a test can tell for which row
  // defaults were asked. Column 1 is the integer key in the rows these tests build.
  void CalculateDefaults(IZCachedResultSet*, TZRowAccessor* Row) override {
    bool N = false;
    Log.push_back("defaults:" + std::to_string(Row->GetInt(1, N)));
  }
  // Stands in for the server's write. With FailNext set it throws before anything is logged, so a
  // refused post leaves no trace in Log. The flag is cleared first: one setting fails one post,
  // and a test that wants another failure has to set it again.
  void PostUpdates(IZCachedResultSet*, TZRowUpdateType UpdateType, TZRowAccessor* Old,
                   TZRowAccessor* New) override {
    if (FailNext) {
      FailNext = false;
      throw std::runtime_error("server went away");
    }
    // Indexed by the numeric value of the update type, so the words must keep the order of that
    // enumeration.
    static const char* Kinds[] = {"unmodified", "modified", "inserted", "deleted"};
    bool N = false;
    // Both ids are logged, though the name comes from the new row alone. A NULL name reads as
    // empty text, which is why such an entry ends in a bare slash, as in "modified:2->2/".
    Log.push_back(std::string(Kinds[UpdateType]) + ":" + std::to_string(Old->GetInt(1, N)) + "->" +
                  std::to_string(New->GetInt(1, N)) + "/" + Utf8(New->GetString(2, N)));
  }
  void UpdateAutoIncrementFields(IZCachedResultSet*, TZRowUpdateType, TZRowAccessor*, TZRowAccessor*,
                                 IZCachedResolver*) override {}
  void RefreshCurrentRow(IZCachedResultSet*, TZRowAccessor*) override { Log.push_back("refresh"); }

  std::vector<std::string> Log;
  bool FailNext = false;
};

// Inherits the constructors and makes SetConcurrency public, so that a test can switch one result
// set between updatable and read-only.
class TTestCachedResultSet : public TZAbstractCachedResultSet {
 public:
  using TZAbstractCachedResultSet::TZAbstractCachedResultSet;
  using TZAbstractResultSet::SetConcurrency;
};

class CachedResultSet : public ::testing::Test {
 protected:
  // Leaves three unmodified rows, (1, row1) to (3, row3), with immediate posting switched on and
  // an empty log. Tests rely on all of that as their starting point.
  void SetUp() override {
    TZColumnInfoList Columns = MakeColumns({stInteger, stString});
    RS = MakeRef<TTestCachedResultSet>(Columns, u"", CS->Get());
    RS->SetConcurrency(rcUpdatable);
    Resolver = MakeRef<TLogResolver>();
    RS->SetResolver(Resolver);
    // Three rows that count as posted.
    RS->SetCachedUpdates(true);
    for (int I = 1; I <= 3; ++I) Insert(I, "row" + std::to_string(I));
    // Must come before the switch off below: switching cached updates off posts whatever is
    // pending, so the three inserts would otherwise go to the resolver.
    RS->DisposeCachedUpdates();
    RS->SetCachedUpdates(false);
    // Drops whatever the resolver was asked during the set-up, so that tests can compare the whole
    // log.
    Resolver->Log.clear();
  }
  // Goes through the insert row and leaves the cursor on the new row, which is appended behind the
  // others. With cached updates off the insert is posted at once and may throw.
  void Insert(int Id, const std::string& Name) {
    RS->MoveToInsertRow();
    RS->UpdateInt(1, Id);
    RS->UpdateString(2, Utf16(Name));
    RS->InsertRow();
  }
  // Moves the cursor to the row and leaves it there. Later checks of the current row, such as
  // RowUpdated, therefore speak about this row.
  std::string NameAt(int Row) {
    RS->MoveAbsolute(Row);
    return Utf8(RS->GetString(2));
  }

  // Declared ahead of RS, which is built on CS->Get(), so that the settings are destroyed after
  // the fixture has let go of the result set.
  std::unique_ptr<TTestConSettings> CS = Utf16Settings();
  Ref<TTestCachedResultSet> RS;
  Ref<TLogResolver> Resolver;
};

TEST_F(CachedResultSet, AbsoluteMovesAtTheEdges) {
  // Position 0 is a real place to stand, in front of the first row, where the accessor has no
  // buffer.
  EXPECT_FALSE(RS->MoveAbsolute(0));
  EXPECT_EQ(RS->RowAccessor()->RowBuffer(), nullptr);
  EXPECT_TRUE(RS->MoveAbsolute(3));
  EXPECT_FALSE(RS->MoveAbsolute(4));
  EXPECT_TRUE(RS->IsAfterLast());
  // Moving far past the end stops one place behind the last row. With three rows, both 4 and 5
  // land on position 4, so a single Previous returns to row 3.
  EXPECT_FALSE(RS->MoveAbsolute(5));
  EXPECT_EQ(RS->GetRow(), 4);
  EXPECT_TRUE(RS->Previous());
  EXPECT_EQ(RS->GetInt(1), 3);
  EXPECT_TRUE(RS->First());
  EXPECT_EQ(RS->GetInt(1), 1);
}

TEST_F(CachedResultSet, ReadingOffTheRowsRaises) {
  RS->BeforeFirst();
  try {
    RS->GetInt(1);
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Row data is not available");
  }
  RS->First();
  // The cursor is on a row now, so it is the column that is refused: there are two, counted from
  // 1.
  EXPECT_THROW(RS->GetInt(3), EZSQLException);
  // Default expressions are kept per column: an index off the columns is refused.
  for (int Bad : {0, 3}) {
    EXPECT_THROW(RS->UpdateDefaultExpression(Bad, u"42"), EZSQLException) << Bad;
    EXPECT_THROW(RS->GetDefaultExpression(Bad), EZSQLException) << Bad;
  }
}

// UpdateRow with no preceding UpdateXxx call has nothing to write. It neither reaches the resolver
// nor marks the row as updated.
TEST_F(CachedResultSet, UpdateWithoutUpdaterPostsNothing) {
  RS->MoveAbsolute(2);
  RS->UpdateRow();
  EXPECT_TRUE(Resolver->Log.empty());
  EXPECT_FALSE(RS->RowUpdated());
}

TEST_F(CachedResultSet, UpdatesPostAtOnceWithoutDefaults) {
  RS->MoveAbsolute(2);
  RS->UpdateNull(2);
  RS->UpdateRow();
  // An updated row keeps the NULL the user set: no defaults are asked for.
  EXPECT_EQ(Resolver->Log, (std::vector<std::string>{"modified:2->2/"}));
  EXPECT_FALSE(RS->IsPendingUpdates());
  EXPECT_FALSE(RS->RowUpdated());
  EXPECT_TRUE(RS->IsNull(2));
}

TEST_F(CachedResultSet, InsertAppendsAfterTheHeldRowsAndAsksForDefaults) {
  // The cursor is put on the first row to show that its position does not matter: the new row
  // still becomes row 4.
  RS->MoveAbsolute(1);
  Insert(4, "new");
  EXPECT_EQ(Resolver->Log, (std::vector<std::string>{"defaults:4", "inserted:4->4/new"}));
  EXPECT_EQ(RS->GetRow(), 4);
  EXPECT_EQ(RS->GetInt(1), 4);
  // Entering the insert row again must start from NULLs and not from the values of the row
  // inserted just before.
  RS->MoveToInsertRow();
  EXPECT_TRUE(RS->IsNull(1));
  EXPECT_TRUE(RS->IsNull(2));
}

// Two edits of one row merge into one pending change: the initial copy is taken at the first edit
// and the second edit only replaces the current value. Posting thus writes once, from "row2"
// straight to "second".
TEST_F(CachedResultSet, CachedUpdatesKeepOneInitialCopyPerRow) {
  RS->SetCachedUpdates(true);
  RS->MoveAbsolute(2);
  RS->UpdateString(2, u"first");
  RS->UpdateRow();
  RS->UpdateString(2, u"second");
  RS->UpdateRow();
  EXPECT_TRUE(RS->IsPendingUpdates());
  // Reads through to the kept copy. It shows "row2" and not "first", since the second edit took no
  // copy of its own.
  RS->MoveToInitialRow();
  EXPECT_EQ(Utf8(RS->GetString(2)), "row2");
  // Back on the row itself, its pending value reads again.
  RS->MoveToCurrentRow();
  EXPECT_EQ(Utf8(RS->GetString(2)), "second");
  RS->PostUpdates();
  EXPECT_EQ(Resolver->Log, (std::vector<std::string>{"modified:2->2/second"}));
  EXPECT_FALSE(RS->IsPendingUpdates());
}

// Each edit of a row under cached updates keeps a copy of the row as it
// was, freed once posted: edited and posted over and over, the cache keeps
// to the memory it had, and its rows read what was written last.
TEST_F(CachedResultSet, EditsPostedOverAndOverKeepToTheSameRowMemory) {
  RS->SetCachedUpdates(true);
  const TZRowSlabs* Slabs = RS->RowAccessor()->RowSlabs();
  ASSERT_NE(Slabs, nullptr);
  // The baseline is read before the first edit, while no row has an initial copy. Afterwards both
  // counts must be back at exactly these values, so neither copies nor slabs may pile up.
  const std::size_t Live = Slabs->LiveRows(), Reserved = Slabs->ReservedBytes();
  constexpr int Edits = 20000;
  for (int I = 0; I < Edits; ++I) {
    RS->MoveAbsolute(I % 3 + 1);
    RS->UpdateString(2, Utf16("edit" + std::to_string(I)));
    RS->UpdateRow();
    // Posts after every seventh edit. Seven is no multiple of three, so each batch edits one row
    // three times and the others twice, and which row that is changes from batch to batch.
    if (I % 7 == 6) RS->PostUpdates();
  }
  // 20000 is 7 * 2857 + 1, so the edit with I = 19999 is still pending after the loop. Its initial
  // copy would count as a live row if it were not posted here.
  RS->PostUpdates();
  EXPECT_EQ(Slabs->LiveRows(), Live);
  EXPECT_EQ(Slabs->ReservedBytes(), Reserved);
  for (int Row = 1; Row <= 3; ++Row) {
    const int Last = Edits - 3 + (Row - 1 - (Edits - 3) % 3 + 3) % 3;
    EXPECT_EQ(NameAt(Row), "edit" + std::to_string(Last)) << "row " << Row;
  }
}

// The resolver never learns of a row that was inserted and deleted between two posts. The two
// changes cancel out, while the row itself stays in its place, marked as deleted.
TEST_F(CachedResultSet, InsertThenDeleteWithCachedUpdatesLeavesADeletedRow) {
  RS->SetCachedUpdates(true);
  Insert(9, "temp");
  RS->DeleteRow();
  EXPECT_FALSE(RS->IsPendingUpdates());
  EXPECT_TRUE(RS->RowDeleted());
  RS->PostUpdates();
  EXPECT_TRUE(Resolver->Log.empty());
}

// Update, delete and insert are each refused once, with immediate posting. The resolver's error
// has to surface as an EZSQLException with its text intact, and the row has to be as it was before
// the call.
TEST_F(CachedResultSet, FailedPostRestoresTheRow) {
  RS->MoveAbsolute(2);
  RS->UpdateString(2, u"lost");
  Resolver->FailNext = true;
  try {
    RS->UpdateRow();
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "server went away");
  }
  EXPECT_EQ(Utf8(RS->GetString(2)), "row2");
  EXPECT_EQ(RS->RowBufferAt(2)->UpdateType, utUnmodified);
  EXPECT_FALSE(RS->IsPendingUpdates());

  Resolver->FailNext = true;
  EXPECT_THROW(RS->DeleteRow(), EZSQLException);
  EXPECT_FALSE(RS->RowDeleted());

  // Set anew because the throw before has cleared it.
  Resolver->FailNext = true;
  EXPECT_THROW(Insert(7, "never"), EZSQLException);
  // Row 7 must not have stayed behind as the last row. The short circuit avoids reading a column
  // when there is no last row at all.
  EXPECT_FALSE(RS->Last() && RS->GetInt(1) == 7);
}

// A switch off that the resolver refuses leaves the updates cached: the
// refused change and those after it stay pending, and a later edit is
// cached beside them instead of meeting the refused change first.
TEST_F(CachedResultSet, ARefusedSwitchOffKeepsTheUpdatesCachedAndPending) {
  RS->SetCachedUpdates(true);
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"a");
  RS->UpdateRow();
  RS->MoveAbsolute(2);
  RS->UpdateString(2, u"b");
  RS->UpdateRow();
  // The first pending change, that of row 1, is the one refused. The throw ends the posting, so
  // row 2 is not attempted and the log stays empty.
  Resolver->FailNext = true;
  EXPECT_THROW(RS->SetCachedUpdates(false), std::runtime_error);
  ASSERT_TRUE(RS->IsPendingUpdates());
  EXPECT_TRUE(RS->IsCachedUpdates());
  EXPECT_TRUE(Resolver->Log.empty());

  // Edits after the refusal are cached too: nothing is written.
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"again");
  RS->UpdateRow();
  EXPECT_EQ(Utf8(RS->GetString(2)), "again");
  EXPECT_TRUE(RS->RowUpdated());
  EXPECT_EQ(NameAt(2), "b");
  EXPECT_EQ(NameAt(3), "row3");
  EXPECT_TRUE(Resolver->Log.empty());

  // Switched off again, every change is written in the order it first changed.
  RS->SetCachedUpdates(false);
  // The later edit of row 1 went into its existing pending change. It keeps its place in front of
  // row 2, and "a" is never written.
  EXPECT_EQ(Resolver->Log, (std::vector<std::string>{"modified:1->1/again", "modified:2->2/b"}));
  EXPECT_FALSE(RS->IsPendingUpdates());
  EXPECT_FALSE(RS->IsCachedUpdates());
}

// Row 3 changes first, then row 1, then row 3 again. The second edit updates the pending change
// without moving it to the back, so posting runs 3, 1 and follows neither row number nor latest
// edit.
TEST_F(CachedResultSet, SwitchingCachedUpdatesOffPostsInFirstChangedOrder) {
  RS->SetCachedUpdates(true);
  RS->MoveAbsolute(3);
  RS->UpdateString(2, u"c");
  RS->UpdateRow();
  RS->MoveAbsolute(1);
  RS->DeleteRow();
  RS->MoveAbsolute(3);
  RS->UpdateString(2, u"cc");
  RS->UpdateRow();
  RS->SetCachedUpdates(false);
  EXPECT_EQ(Resolver->Log, (std::vector<std::string>{"modified:3->3/cc", "deleted:1->1/row1"}));
  // A posted delete does not close the gap: position 1 still exists and answers that it is
  // deleted, so the other rows keep their numbers.
  EXPECT_TRUE(RS->MoveAbsolute(1));
  EXPECT_TRUE(RS->RowDeleted());
}

// Undoes one pending change of each kind: an insert, an update and a delete.
TEST_F(CachedResultSet, CancelUpdatesRestoresEveryPendingRow) {
  RS->SetCachedUpdates(true);
  Insert(4, "added");
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"edited");
  RS->UpdateRow();
  RS->MoveAbsolute(2);
  RS->DeleteRow();
  RS->CancelUpdates();
  EXPECT_FALSE(RS->IsPendingUpdates());
  // NameAt has moved to row 1, so the RowUpdated check that follows is about that row.
  EXPECT_EQ(NameAt(1), "row1");
  EXPECT_FALSE(RS->RowUpdated());
  RS->MoveAbsolute(2);
  EXPECT_FALSE(RS->RowDeleted());
  // A cancelled insert has no former value to return to, so the row stays at position 4 and is
  // marked as deleted.
  RS->MoveAbsolute(4);
  EXPECT_TRUE(RS->RowDeleted());
  EXPECT_TRUE(Resolver->Log.empty());
}

// RevertRecord works on the row under the cursor. Row 1 leaves the pending changes for good, while
// row 2 stays among them and is the one change posted.
TEST_F(CachedResultSet, RevertRecordUndoesOneRow) {
  RS->SetCachedUpdates(true);
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"x");
  RS->UpdateRow();
  RS->MoveAbsolute(2);
  RS->UpdateString(2, u"y");
  RS->UpdateRow();
  RS->MoveAbsolute(1);
  RS->RevertRecord();
  EXPECT_EQ(Utf8(RS->GetString(2)), "row1");
  RS->PostUpdates();
  EXPECT_EQ(Resolver->Log, (std::vector<std::string>{"modified:2->2/y"}));
}

// Without cached updates an insert is posted at once, which needs a resolver. When there is none,
// the new row must be taken back: nothing pending, and no row for First to find.
TEST_F(CachedResultSet, InsertWithoutResolverRaisesAndKeepsNothing) {
  TZColumnInfoList Columns = MakeColumns({stInteger, stString});
  Ref<TTestCachedResultSet> Bare = MakeRef<TTestCachedResultSet>(Columns, u"", CS->Get());
  Bare->MoveToInsertRow();
  Bare->UpdateInt(1, 1);
  try {
    Bare->InsertRow();
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Resolver is not specified for this ResultSet");
  }
  EXPECT_FALSE(Bare->IsPendingUpdates());
  EXPECT_FALSE(Bare->First());
  EXPECT_THROW(Bare->RefreshRow(), EZSQLException);
}

// Comparing two other rows must leave the cursor, and the values read through it, on row 2.
TEST_F(CachedResultSet, CompareRowsLeavesTheCursor) {
  RS->MoveAbsolute(2);
  const TIntegerDynArray Columns{1};
  const TCompareFuncs Funcs = RS->GetCompareFuncs(Columns, {ckDescending});
  // Positive means that row 1 sorts behind row 3: its key 1 is the smaller, and the order is
  // descending.
  EXPECT_GT(RS->CompareRows(1, 3, Columns, Funcs), 0);
  EXPECT_EQ(RS->GetRow(), 2);
  EXPECT_EQ(RS->GetInt(1), 2);
  // A closed result set has no rows and no accessor to compare with.
  RS->Close();
  EXPECT_THROW(RS->GetCompareFuncs(Columns, {ckAscending}), EZSQLException);
  EXPECT_THROW(RS->CompareRows(1, 3, Columns, Funcs), EZSQLException);
}

// Both calls are refused although the cursor is on a valid row, so it is the concurrency that
// decides.
TEST_F(CachedResultSet, ReadOnlyRefusesUpdateAndDelete) {
  RS->SetConcurrency(rcReadOnly);
  RS->MoveAbsolute(1);
  EXPECT_THROW(RS->UpdateRow(), EZSQLException);
  EXPECT_THROW(RS->DeleteRow(), EZSQLException);
}

// ---------------------------------------------------------------------------
// Fetching from a source
// ---------------------------------------------------------------------------

class CachedFetch : public DbcTest {
 protected:
  // Builds a one-column source holding 10, 20, 30 and so on. A MaxRows of 0 sets no limit. The
  // connection and statement are kept in the fixture, so they outlive this call, and the cast
  // reaches the fake's table, which has to be filled before the query runs.
  Ref<IZResultSet> Source(int Rows, int MaxRows = 0) {
    Connection = Connect();
    Statement = Ref<TFakeStatement>(dynamic_cast<TFakeStatement*>(Connection->CreateStatement().get()));
    Statement->SetMaxRows(MaxRows);
    Statement->Table = TMemTable{{stInteger}, {}};
    for (int I = 1; I <= Rows; ++I) Statement->Table.Rows.push_back({EncodeInteger(I * 10)});
    return Statement->ExecuteQuery(u"select x from t");
  }

  std::unique_ptr<TTestConSettings> CS = Utf16Settings();
  Ref<TFakeConnection> Connection;
  Ref<TFakeStatement> Statement;
};

TEST_F(CachedFetch, RowsAreFetchedAsTheCursorMoves) {
  Ref<IZResultSet> Src = Source(5);
  Ref<TZCachedResultSet> RS = MakeRef<TZCachedResultSet>(Src, u"select x from t", nullptr, CS->Get());
  EXPECT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 10);
  // A negative position counts from the end, which is known only once the source is exhausted.
  // This call therefore fetches the remaining rows and lands on row 5.
  EXPECT_TRUE(RS->MoveAbsolute(-1));
  EXPECT_EQ(RS->GetRow(), 5);
  EXPECT_EQ(RS->GetInt(1), 50);
  // Further back than there are rows, so the cursor stops in front of the first one.
  EXPECT_FALSE(RS->MoveAbsolute(-7));
  EXPECT_EQ(RS->GetRow(), 0);
  EXPECT_TRUE(RS->Last());
  EXPECT_EQ(RS->GetInt(1), 50);
  RS->Close();
  EXPECT_FALSE(RS->GetMetaData());
}

TEST_F(CachedFetch, RowLimitKeepsRowsButConsumesTheSource) {
  Ref<IZResultSet> Src = Source(5, 3);
  Ref<TZCachedResultSet> RS = MakeRef<TZCachedResultSet>(Src, u"select x from t", nullptr, CS->Get());
  RS->FetchAll();
  EXPECT_TRUE(RS->Last());
  EXPECT_EQ(RS->GetRow(), 3);
  // The source had five rows and three were kept, yet it is at its end: the limit restricts what
  // is stored, not how far the source is read.
  EXPECT_FALSE(Src->Next());
  EXPECT_FALSE(RS->MoveAbsolute(4));
}

// Runs the same copy under raw UTF-8, raw 1252 and UTF-16 settings. The accented letter is encoded
// differently in each, so it comes back intact only if source and cache agree on the form.
TEST_F(CachedFetch, TextIsCopiedInTheFormOfTheSettings) {
  std::unique_ptr<TTestConSettings> Modes[] = {RawUtf8Settings(), Raw1252Settings(), Utf16Settings()};
  for (auto& Mode : Modes) {
    TZColumnInfoList Columns = MakeColumns({stInteger, stString});
    Ref<TZUnCloseableResultSet> Src = MakeRef<TZUnCloseableResultSet>(Columns, u"", Mode->Get());
    Src->SetConcurrency(rcUpdatable);
    Src->MoveToInsertRow();
    Src->UpdateInt(1, 1);
    Src->UpdateString(2, u"caf\u00e9");
    Src->InsertRow();
    // The text column of this second row is left unset, to check that NULL survives the copy and
    // does not turn into empty text.
    Src->MoveToInsertRow();
    Src->UpdateInt(1, 2);
    Src->InsertRow();
    Src->BeforeFirst();
    Ref<TZCachedResultSet> RS = MakeRef<TZCachedResultSet>(Ref<IZResultSet>(Src), u"", nullptr, Mode->Get());
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetString(2), u"caf\u00e9");
    ASSERT_TRUE(RS->Next());
    EXPECT_TRUE(RS->IsNull(2));
    EXPECT_FALSE(RS->Next());
  }
}

// A source that keeps its rows (as a client's stored result does): an
// integer, a text, a date-time and a double, the second row all NULL.
Ref<IZResultSet> KeptRows(PZConSettings Settings) {
  Ref<TZUnCloseableResultSet> Src =
      MakeRef<TZUnCloseableResultSet>(MakeColumns({stInteger, stString, stTimestamp, stDouble}), u"", Settings);
  Src->SetConcurrency(rcUpdatable);
  for (int Id : {1, 2, 3}) {
    Src->MoveToInsertRow();
    // Row 2 skips all the setters and so consists of NULLs.
    if (Id != 2) {
      Src->UpdateInt(1, Id * 10);
      Src->UpdateString(2, u"name " + Utf16(std::to_string(Id)));
      Src->UpdateTimestamp(3, 45000.25 + Id);
      // Eighths have an exact binary form, so no rounding can make the compared texts differ.
      Src->UpdateDouble(4, Id / 8.0);
    }
    Src->InsertRow();
  }
  // The inserts left the cursor on the last row. A reader that goes on with Next would otherwise
  // miss the rows.
  Src->BeforeFirst();
  return Src;
}

// Every getter's answer for every column of the current row, as text.
// A numeric getter's answer, or that it raised (text that is no number).
template <class Getter>
std::string NumberText(const Getter& Get) {
  try {
    return std::to_string(Get());
  } catch (const EZSQLException&) {
    return "raised";
  }
}
std::string IntText(IZResultSet* RS, int C) {
  return NumberText([&] { return RS->GetInt(C); });
}

// Joins the answers of many getters into one string, so that two result sets agree on a row when
// their strings are equal. The "null " mark and the word "nullptr" keep NULL apart from empty
// text, and failed number conversions are compared as well.
std::string RowText(IZResultSet* RS) {
  std::string Text;
  for (int C = 1; C <= 4; ++C) {
    std::size_t Len = 0;
    const char* Raw = RS->GetPAnsiChar(C, Len);
    Text += (RS->IsNull(C) ? "null " : "") + Utf8(RS->GetString(C)) + "|" + IntText(RS, C) +
            "|" + NumberText([&] { return RS->GetDouble(C); }) + "|" + std::to_string(RS->GetTimestamp(C)) +
            "|" + (Raw ? std::string(Raw, Len) : "nullptr") + "|" +
            NumberText([&] { return RS->GetCurrency(C).Scaled; }) + ";";
  }
  return Text;
}

TEST_F(CachedFetch, RowsReadFromTheSourceAnswerAsCopiedRows) {
  std::unique_ptr<TTestConSettings> Modes[] = {RawUtf8Settings(), Utf16Settings()};
  for (auto& Mode : Modes) {
    // Each of the two gets a source of its own, because reading moves the source's cursor and a
    // shared one would mix up their positions.
    Ref<TZCachedResultSet> Copied = MakeRef<TZCachedResultSet>(KeptRows(Mode->Get()), u"", nullptr, Mode->Get());
    Ref<TZCachedResultSet> Read = MakeRef<TZCachedResultSet>(KeptRows(Mode->Get()), u"", nullptr, Mode->Get());
    Read->ReadUnmodifiedRowsFromSource();
    // Forward, then back and forth: the source is moved to the row asked for.
    for (int Row : {1, 2, 3, 1, 3, 2}) {
      ASSERT_TRUE(Copied->MoveAbsolute(Row));
      ASSERT_TRUE(Read->MoveAbsolute(Row));
      EXPECT_EQ(RowText(Read.get()), RowText(Copied.get())) << "row " << Row;
    }
    EXPECT_FALSE(Read->MoveAbsolute(4));
    EXPECT_THROW(Read->GetInt(1), EZSQLException);
  }
}

// Rows left alone are read from the source, and an edited or deleted row gets its own copy. The
// test edits row 3, deletes row 1 and leaves row 2 untouched, then posts and cancels.
TEST_F(CachedFetch, RowsReadFromTheSourceAreCopiedWhenEdited) {
  Ref<TZCachedResultSet> RS = MakeRef<TZCachedResultSet>(KeptRows(CS->Get()), u"", nullptr, CS->Get());
  RS->ReadUnmodifiedRowsFromSource();
  RS->SetConcurrency(rcUpdatable);
  Ref<TLogResolver> Resolver = MakeRef<TLogResolver>();
  RS->SetResolver(Resolver);
  RS->SetCachedUpdates(true);
  ASSERT_TRUE(RS->MoveAbsolute(3));
  // Starts an edit and drops it before UpdateRow, so the copy made for editing must still hold the
  // source's value.
  RS->UpdateString(2, u"renamed");
  // Before the row is written, its former value is still there to read back.
  RS->CancelRowUpdates();
  EXPECT_EQ(RS->GetString(2), u"name 3");
  RS->UpdateString(2, u"renamed");
  RS->UpdateRow();
  EXPECT_TRUE(RS->RowUpdated());
  ASSERT_TRUE(RS->MoveAbsolute(1));
  RS->DeleteRow();
  EXPECT_TRUE(RS->RowDeleted());
  ASSERT_TRUE(RS->MoveAbsolute(2));
  EXPECT_FALSE(RS->RowUpdated() || RS->RowDeleted() || RS->RowInserted());
  EXPECT_TRUE(RS->IsNull(1));
  // Posts the changes but keeps them cached with their initial copies. That is why CancelUpdates
  // further down can still bring back the first values.
  RS->PostUpdatesCached();
  EXPECT_EQ(Resolver->Log, (std::vector<std::string>{"modified:30->30/renamed", "deleted:10->10/name 1"}));
  ASSERT_TRUE(RS->MoveAbsolute(3));
  EXPECT_EQ(RS->GetString(2), u"renamed");
  // A column that was not edited must hold the source's value in the copied row too: 45000.25 + 3.
  EXPECT_DOUBLE_EQ(RS->GetTimestamp(3), 45003.25);
  // Cancelled, the rows read their first values again.
  RS->CancelUpdates();
  // The cursor has not moved since the cancel, so the current row itself has to show the restored
  // value at once.
  EXPECT_EQ(RS->GetString(2), u"name 3");
  ASSERT_TRUE(RS->MoveAbsolute(1));
  EXPECT_FALSE(RS->RowDeleted());
  EXPECT_EQ(RS->GetInt(1), 10);
}

}  // namespace
}  // namespace tmx::test
