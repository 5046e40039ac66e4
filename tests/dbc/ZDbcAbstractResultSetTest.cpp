// The result-set base: cursor defaults, column lookup, the value getter and
// updater, the close protocol, and the value comparisons used for sorting.
#include <cmath>
#include <string>
#include <vector>

#include "src/dbc/ZDbcAbstractResultSet.h"
#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

// A base result set with columns of the given labels and types; rows of
// values, scrollable when Scrollable is set. Updaters log their name.
class TTableResultSet : public TZAbstractResultSet {
 public:
  // The column infos and the row count are filled in before Open is called, so the result set is
  // open from construction on. Destroyed may be null; when given, it must outlive the object,
  // because the destructor writes through it.
  TTableResultSet(const Ref<IZStatement>& Statement, std::vector<std::pair<UnicodeString, TZSQLType>> Columns,
                  std::vector<std::vector<TZVariant>> Rows, bool Scrollable, PZConSettings CS,
                  bool* Destroyed = nullptr)
      : TZAbstractResultSet(Statement, u"", nullptr, CS),
        FRows(std::move(Rows)),
        FScrollable(Scrollable),
        FDestroyed(Destroyed) {
    for (auto& [Label, Type] : Columns) {
      auto Info = std::make_unique<TZColumnInfo>();
      Info->ColumnLabel = Label;
      Info->ColumnType = Type;
      FColumnsInfo.push_back(std::move(Info));
    }
    // Rows are numbered from 1, so the row count is also the number of the last row. With no rows
    // it is 0, and a scrollable cursor can then stand at 0 or 1, neither of which is a row.
    FLastRowNo = static_cast<int>(FRows.size());
    Open();
  }
  ~TTableResultSet() override {
    if (FDestroyed != nullptr) *FDestroyed = true;
  }

  // The places before the first row and after the last are legal targets but answer false. With
  // three rows, 0 to 4 move the cursor, 1 to 3 answer true, and 5 is refused and leaves FRowNo as
  // it was. A result set that is not scrollable hands the call to the base, which raises.
  bool MoveAbsolute(int Row) override {
    if (!FScrollable) return TZAbstractResultSet::MoveAbsolute(Row);
    if (Row < 0 || Row > FLastRowNo + 1) return false;
    FRowNo = Row;
    return Row >= 1 && Row <= FLastRowNo;
  }
  // Goes to Cell directly, so asking for NULL neither counts as a read nor changes LastWasNull.
  bool IsNull(int ColumnIndex) override { return Cell(ColumnIndex).VType == vtNull; }
  // The getters return the matching member of the variant and convert nothing. A test must
  // therefore store the kind that the column's type leads the base to ask for, for example
  // EncodeFloat under stCurrency.
  std::int64_t GetLong(int ColumnIndex) override { return Read(ColumnIndex).VInteger; }
  std::uint64_t GetULong(int ColumnIndex) override { return Read(ColumnIndex).VUInteger; }
  Extended GetBigDecimal(int ColumnIndex) override { return Read(ColumnIndex).VFloat; }
  bool GetBoolean(int ColumnIndex) override { return Read(ColumnIndex).VBoolean; }
  TBytes GetBytes(int ColumnIndex) override { return Read(ColumnIndex).VBytes; }
  TDateTime GetTimestamp(int ColumnIndex) override { return Read(ColumnIndex).VDateTime; }
  RawByteString InternalGetString(int ColumnIndex) override { return Read(ColumnIndex).VRawByteString; }
  UnicodeString GetUnicodeString(int ColumnIndex) override { return Read(ColumnIndex).VUnicodeString; }

  // Column and value are ignored; the log shows just which updater the base chose. UpdateInt is
  // not overridden, so a call to it reaches the base.
  void UpdateNull(int) override { Updates.push_back("Null"); }
  void UpdateULong(int, std::uint64_t) override { Updates.push_back("ULong"); }
  void UpdateLong(int, std::int64_t) override { Updates.push_back("Long"); }
  void UpdateBigDecimal(int, Extended) override { Updates.push_back("BigDecimal"); }
  void UpdateTimestamp(int, TDateTime) override { Updates.push_back("Timestamp"); }
  void UpdateUnicodeString(int, const UnicodeString&) override { Updates.push_back("UnicodeString"); }

  std::vector<std::string> Updates;
  // Counts the getter calls since a test last reset it, which shows whether a comparison read more
  // columns than it needed.
  int Reads = 0;

 private:
  // Turns the 1-based row and column numbers into vector indexes. With the cursor before the first
  // row, FRowNo - 1 is -1, which becomes a huge unsigned index, so at() throws std::out_of_range
  // instead of reading outside the vector.
  const TZVariant& Cell(int ColumnIndex) {
    return FRows.at(static_cast<std::size_t>(FRowNo - 1)).at(static_cast<std::size_t>(ColumnIndex - 1));
  }
  // Sets LastWasNull as part of each read, which is what lets WasNull answer for the getter called
  // last.
  const TZVariant& Read(int ColumnIndex) {
    ++Reads;
    LastWasNull = Cell(ColumnIndex).VType == vtNull;
    return Cell(ColumnIndex);
  }

  std::vector<std::vector<TZVariant>> FRows;
  bool FScrollable;
  bool* FDestroyed;
};

// A result set whose cursor fails to end, as over a lost connection.
class TFailingCursorResultSet : public TTableResultSet {
 public:
  using TTableResultSet::TTableResultSet;
  // Raises just while the result set is still open. Once FClosed is set the call does nothing, so
  // the object can be destroyed after the failed Close without a second exception.
  void ResetCursor() override {
    if (!FClosed) throw EZSQLException("connection lost");
  }
};

class AbstractResultSet : public DbcTest {
 protected:
  // Builds a result set that belongs to no statement. Its settings come from the fixture, which
  // outlives the references held by a test body.
  Ref<TTableResultSet> Table(std::vector<std::pair<UnicodeString, TZSQLType>> Columns,
                             std::vector<std::vector<TZVariant>> Rows = {}, bool Scrollable = true) {
    return MakeRef<TTableResultSet>(nullptr, std::move(Columns), std::move(Rows), Scrollable, CS->Get());
  }
  std::unique_ptr<TTestConSettings> CS = Utf16Settings();
};

TEST_F(AbstractResultSet, ForwardOnlyBaseRefusesEveryMove) {
  Ref<TTableResultSet> RS = Table({{u"a", stInteger}}, {}, false);
  EXPECT_TRUE(RS->IsBeforeFirst());
  EXPECT_EQ(RS->GetRow(), 0);
  // Wrapping each move in a lambda lets one loop demand the same refusal from all seven, whatever
  // their return types are.
  const std::vector<std::function<void()>> Moves = {[&] { RS->Next(); },         [&] { RS->First(); },
                                                    [&] { RS->Last(); },         [&] { RS->Previous(); },
                                                    [&] { RS->BeforeFirst(); },  [&] { RS->AfterLast(); },
                                                    [&] { RS->MoveRelative(2); }};
  for (const auto& Move : Moves) {
    try {
      Move();
      // ADD_FAILURE records the failure and carries on, so a move that wrongly returns is reported
      // and the remaining moves are still tried.
      ADD_FAILURE();
    } catch (const EZSQLException& E) {
      EXPECT_STREQ(E.what(), "Operation is not allowed in FORWARD ONLY mode");
    }
  }
  try {
    RS->UpdateInt(1, 1);
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Operation is not allowed in READ ONLY mode");
  }
  EXPECT_THROW(RS->RefreshRow(), EZSQLException);
}

TEST_F(AbstractResultSet, FetchDirection) {
  Ref<TTableResultSet> RS = Table({{u"a", stInteger}});
  RS->SetFetchDirection(fdForward);
  EXPECT_EQ(RS->GetFetchDirection(), fdForward);
  // Forward is the one direction accepted; the unknown direction is refused just like reverse.
  for (TZFetchDirection D : {fdReverse, fdUnknown}) {
    try {
      RS->SetFetchDirection(D);
      ADD_FAILURE();
    } catch (const EZSQLException& E) {
      EXPECT_STREQ(E.what(), "Unsupported operation");
    }
  }
}

TEST_F(AbstractResultSet, ColumnLookupPrefersExactLabels) {
  // Columns 1 and 3 share a label and column 4 has none. The lookups below expect the duplicate to
  // be renamed ID_1 and the empty label to become Column, so that each column can be reached by
  // name.
  Ref<TTableResultSet> RS =
      Table({{u"ID", stInteger}, {u"id", stInteger}, {u"ID", stInteger}, {u"", stInteger}},
            {{EncodeInteger(1), EncodeInteger(2), EncodeInteger(3), EncodeInteger(4)}});
  EXPECT_EQ(RS->FindColumn(u"id"), 2);
  // No label is spelled "Id", so the search falls back to ignoring case and takes the first match,
  // column 1. For "id" an exact label exists, and column 2 wins although column 1 comes earlier.
  EXPECT_EQ(RS->FindColumn(u"Id"), 1);
  EXPECT_EQ(RS->FindColumn(u"ID_1"), 3);
  EXPECT_EQ(RS->FindColumn(u"Column"), 4);
  // Column numbers start at 1, which leaves 0 free to mean that nothing was found.
  EXPECT_EQ(RS->FindColumn(u"x"), 0);
  RS->First();
  EXPECT_EQ(RS->GetLongByName(u"ID_1"), 3);
  try {
    RS->GetIntByName(u"x");
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Column with name \"x\" was not found");
  }
  RS->Close();
  // A second Close must do nothing and must not raise.
  RS->Close();
  try {
    // "ID" is a known label, so this message shows that the closed state is what gets reported,
    // not a failed lookup.
    RS->GetIntByName(u"ID");
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Operation is not allowed for closed dataset");
  }
}

TEST_F(AbstractResultSet, ValueKindFollowsTheColumnType) {
  Ref<TTableResultSet> RS =
      Table({{u"a", stLongWord},
             {u"b", stSmall},
             {u"c", stCurrency},
             {u"d", stGUID},
             {u"e", stTime},
             {u"f", stInteger},
             {u"g", stDataSet},
             {u"h", stString}},
            {{EncodeUInteger(7), EncodeInteger(-3), EncodeFloat(1.5), EncodeBytes({1, 2}),
              EncodeDateTime(0.5), EncodeNull(), EncodeNull(), EncodeUnicodeString(u"x")}});
  // The cursor starts before the first row, where Cell has nothing to return, so it has to be
  // moved before a value is read.
  RS->First();
  // The kind follows the column type as long as there is a value: currency reads as a float and a
  // GUID as bytes. Columns 6 and 7 are NULL and give vtNull whatever their type.
  const TZVariantType Expected[] = {vtUInteger, vtInteger, vtFloat, vtBytes,
                                    vtDateTime, vtNull,    vtNull,  vtUnicodeString};
  for (int I = 1; I <= 8; ++I) EXPECT_EQ(RS->GetValue(I).VType, Expected[I - 1]) << I;
  EXPECT_EQ(RS->GetValue(1).VUInteger, 7u);
  EXPECT_EQ(RS->GetValue(8).VUnicodeString, u"x");
}

TEST_F(AbstractResultSet, UpdateValueDispatchesOnTheKind) {
  Ref<TTableResultSet> RS = Table({{u"a", stInteger}});
  TZVariant Pointer = EncodePointer(nullptr);
  TZArray Array;
  // Pointers and arrays have no updater of their own and end in UpdateNull. The other kinds each
  // reach the widest updater of their family, for example UpdateLong for an integer.
  const std::pair<TZVariant, const char*> Cases[] = {
      {EncodeNull(), "Null"},           {Pointer, "Null"},
      {EncodeArray(Array), "Null"},     {EncodeUInteger(1), "ULong"},
      {EncodeInteger(1), "Long"},       {EncodeFloat(1), "BigDecimal"},
      {EncodeDateTime(1), "Timestamp"}, {EncodeUnicodeString(u"s"), "UnicodeString"}};
  for (const auto& [Value, Name] : Cases) {
    // The log is emptied for each case, so the comparison below also fails if one value triggers
    // two updaters.
    RS->Updates.clear();
    RS->UpdateValue(1, Value);
    EXPECT_EQ(RS->Updates, (std::vector<std::string>{Name}));
  }
}

TEST_F(AbstractResultSet, TextAndNumberDefaultsOfTheBase) {
  Ref<TTableResultSet> RS =
      Table({{u"a", stString}, {u"b", stDouble}}, {{EncodeRawByteString(""), EncodeFloat(12.34567L)}});
  RS->First();
  // Starts at a wrong length, so a getter that forgets to set it is noticed.
  std::size_t Len = 9;
  const char* P = RS->GetPAnsiChar(1, Len);
  // An empty text that is not NULL must come back as a pointer to a terminator and not as nullptr.
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(Len, 0u);
  EXPECT_EQ(*P, '\0');
  // Scaled counts ten-thousandths. 12.34567 is 123456.7 of them and rounds to 123457; cutting the
  // fraction off would give 123456.
  EXPECT_EQ(RS->GetCurrency(2).Scaled, 123457);
}

TEST_F(AbstractResultSet, StreamsOfANullColumnAreNil) {
  Ref<TTableResultSet> RS = Table({{u"a", stBinaryStream}}, {{EncodeNull()}});
  RS->First();
  // A NULL column gives nullptr from each of the three stream getters, even where the getter does
  // not match the column's binary type, and the read still updates WasNull.
  EXPECT_EQ(RS->GetBinaryStream(1), nullptr);
  EXPECT_TRUE(RS->WasNull());
  EXPECT_EQ(RS->GetAsciiStream(1), nullptr);
  EXPECT_EQ(RS->GetUnicodeStream(1), nullptr);
}

TEST_F(AbstractResultSet, ClosedByItsStatementItWaitsInTheGarbageList) {
  Ref<TFakeConnection> Connection = Connect();
  // The temporary reference returned by CreateStatement lives to the end of this full expression,
  // so Statement takes its own count before the temporary lets go.
  Ref<TFakeStatement> Statement(dynamic_cast<TFakeStatement*>(Connection->CreateStatement().get()));
  bool Destroyed = false;
  {
    Ref<IZResultSet> RS = MakeRef<TTableResultSet>(
        Ref<IZStatement>(Statement), std::vector<std::pair<UnicodeString, TZSQLType>>{{u"a", stInteger}},
        std::vector<std::vector<TZVariant>>{}, false, CS->Get(), &Destroyed);
    // The statement takes a reference here. When the block ends and RS goes, that reference alone
    // keeps the result set alive.
    Statement->SetLastResultSet(RS);
  }
  EXPECT_FALSE(Destroyed);
  // The statement's reference is the last one: Close must not free the
  // object under its own feet.
  IZResultSet* Only = Statement->GetResultSet().get();
  // Only is a plain pointer on purpose: a counted reference here would keep the object alive and
  // hide what is being tested. Close makes the statement let go, and the garbage list has to hold
  // the object until it is cleared below.
  Only->Close();
  EXPECT_FALSE(Destroyed);
  DriverManager()->ClearGarbageCollector();
  EXPECT_TRUE(Destroyed);
}

// A cursor that fails to end still closes its result set: the failure is
// reported, and the statement no longer points at the result set, which
// would otherwise outlive it there.
TEST_F(AbstractResultSet, AFailedCursorEndStillClosesAndLetsGoOfTheStatement) {
  Ref<TFakeConnection> Connection = Connect();
  Ref<TFakeStatement> Statement(dynamic_cast<TFakeStatement*>(Connection->CreateStatement().get()));
  bool Destroyed = false;
  Ref<TFailingCursorResultSet> RS = MakeRef<TFailingCursorResultSet>(
      Ref<IZStatement>(Statement), std::vector<std::pair<UnicodeString, TZSQLType>>{{u"a", stInteger}},
      std::vector<std::vector<TZVariant>>{}, false, CS->Get(), &Destroyed);
  // This pointer is not counted, as the RS.reset() below shows by destroying the object. Unless
  // Close clears it, it would dangle.
  Statement->FOpenResultSet = static_cast<IZResultSet*>(RS.get());
  EXPECT_THROW(RS->Close(), EZSQLException);
  EXPECT_TRUE(RS->IsClosed());
  EXPECT_EQ(Statement->FOpenResultSet, nullptr);
  // RS holds the last reference, so the object goes at once, without passing through the garbage
  // list.
  RS.reset();
  EXPECT_TRUE(Destroyed);
  // Closing the statement after the result set has gone works just because FOpenResultSet was
  // cleared.
  Statement->Close();
}

// ---------------------------------------------------------------------------
// Value comparisons
// ---------------------------------------------------------------------------

TEST_F(AbstractResultSet, CompareFunctionsByColumnType) {
  // No rows are needed, since the functions are chosen by column type alone. Currency is compared
  // as a float, a GUID as bytes, and unsigned integers get a comparison of their own.
  Ref<TTableResultSet> RS =
      Table({{u"a", stCurrency}, {u"b", stGUID}, {u"c", stDataSet}, {u"d", stLongWord}});
  const TCompareFuncs Asc =
      RS->GetCompareFuncs({1, 2, 3, 4}, {ckAscending, ckAscending, ckAscending, ckAscending});
  EXPECT_EQ(Asc[0], CompareFloat_Asc);
  EXPECT_EQ(Asc[1], CompareBytes_Asc);
  EXPECT_EQ(Asc[2], CompareNothing);
  EXPECT_EQ(Asc[3], CompareUInt64_Asc);
  // The result is indexed by position in the given list, not by column number, so the function for
  // column 3 is at index 0.
  const TCompareFuncs Desc = RS->GetCompareFuncs({3}, {ckDescending});
  EXPECT_EQ(Desc[0], CompareNothing);
  try {
    // The handler for the derived EZSQLException has to come before the one for Exception, or it
    // could not be reached and the exact type would go unchecked.
    RS->GetCompareFuncs({1, 2}, {ckAscending, ckEquals});
    ADD_FAILURE();
  } catch (const EZSQLException&) {
    ADD_FAILURE() << "a plain exception is expected";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Compare Equals is not allowed here!");
  }
}

TEST_F(AbstractResultSet, ValueOrdering) {
  // Derives the two NULL flags from the variants themselves, so a flag and its value cannot
  // contradict each other.
  auto Order = [](TCompareFunc F, const TZVariant& A, const TZVariant& B) {
    return F(A.VType == vtNull, B.VType == vtNull, &A, &B);
  };
  const TZVariant Null = EncodeNull(), Three = EncodeInteger(3), Minus = EncodeInteger(-1);
  // NULL counts as lower than any number, so it leads in ascending order and ends up last in
  // descending order.
  EXPECT_LT(Order(CompareInt64_Asc, Null, Minus), 0);
  EXPECT_LT(Order(CompareInt64_Asc, Minus, Three), 0);
  EXPECT_GT(Order(CompareInt64_Desc, Null, Minus), 0);
  EXPECT_LT(Order(CompareInt64_Desc, Three, Minus), 0);
  // The shorter value comes first although its one byte, FF, is greater than the 00 that starts
  // the longer one.
  EXPECT_LT(Order(CompareBytes_Asc, EncodeBytes({0xFF}), EncodeBytes({0, 0})), 0);
  // False comes before true here, whereas the row accessor's ascending order puts true first.
  EXPECT_EQ(Order(CompareBoolean_Asc, EncodeBoolean(false), EncodeBoolean(true)), -1);
  EXPECT_EQ(Order(CompareBoolean_Asc, EncodeBoolean(true), EncodeBoolean(false)), 1);
  // Not-a-number has one place: after every number, equal to itself.
  const TZVariant Nan = EncodeFloat(std::nanl("")), One = EncodeFloat(1);
  EXPECT_EQ(Order(CompareFloat_Asc, Nan, One), 1);
  EXPECT_EQ(Order(CompareFloat_Asc, One, Nan), -1);
  EXPECT_EQ(Order(CompareFloat_Asc, Nan, Nan), 0);
  // Descending order reverses the place of not-a-number as well, so it comes before 2.
  EXPECT_EQ(Order(CompareDateTime_Desc, EncodeDateTime(std::nan("")), EncodeDateTime(2)), -1);
}

TEST_F(AbstractResultSet, CompareRowsStopsAtTheFirstDifferenceAndKeepsTheRow) {
  Ref<TTableResultSet> RS =
      Table({{u"a", stInteger}, {u"b", stInteger}}, {{EncodeInteger(1), EncodeInteger(9)},
                                                     {EncodeInteger(2), EncodeInteger(0)},
                                                     {EncodeInteger(2), EncodeInteger(5)}});
  // The cursor is parked on a row that takes no part in the first comparison, so the check of
  // GetRow shows that CompareRows puts it back.
  RS->MoveAbsolute(3);
  const TIntegerDynArray Columns{1, 2};
  const TCompareFuncs Funcs = RS->GetCompareFuncs(Columns, {ckAscending, ckAscending});
  RS->Reads = 0;
  // Row 1 holds (1, 9) and row 2 holds (2, 0). The first column decides, 1 before 2; the second
  // would say the opposite. One read per row gives the two reads checked next.
  EXPECT_LT(RS->CompareRows(1, 2, Columns, Funcs), 0);
  EXPECT_EQ(RS->Reads, 2);  // the second column was not read
  EXPECT_EQ(RS->GetRow(), 3);
  // Rows 2 and 3 agree on 2 in the first column, so the second decides with 0 before 5.
  EXPECT_LT(RS->CompareRows(2, 3, Columns, Funcs), 0);
  EXPECT_EQ(RS->CompareRows(2, 2, Columns, Funcs), 0);
  // With no columns to compare there is no difference, and the rows count as equal.
  EXPECT_EQ(RS->CompareRows(1, 2, {}, {}), 0);

  Ref<TTableResultSet> Forward = Table({{u"a", stInteger}}, {{EncodeInteger(1)}}, false);
  // Comparing means moving the cursor, so a forward-only result set refuses even to compare a row
  // with itself.
  EXPECT_THROW(Forward->CompareRows(1, 1, {1}, {CompareInt64_Asc}), EZSQLException);
}

}  // namespace
}  // namespace tmx::test
