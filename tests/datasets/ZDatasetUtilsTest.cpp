// Dataset utilities: type mappings, field lists, locate comparisons (partial
// keys, integers given as text), compiled filters and in-place searches
// against the expression and the result-set reads they stand in for, and
// the native date-time buffers.
#include "datasets/ZCompiledFilter.h"
#include "datasets/ZDatasetUtils.h"
#include "datasets/ZDecimalVariantManager.h"
#include "datasets/ZSearchKeys.h"
#include "datasets/ZSortKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/classes/SysUtils.h"
#include "tests/dbc/CacheFixture.h"
#include "tests/dbc/DbcFixture.h"
#include "tests/platform/dataset/MemoryDataSet.h"

namespace tmx::test {
namespace {

// Holds the dataset helpers to answers obtained another way. Compiled filters and key searches run
// over one fixture of cached rows, CachedRowsTest, where each faster road must give the verdict of
// the slower one for the same row. Sort orders, field lists and conversions are compared with
// results written out by hand. Roads that read through the getters need the cursor moved to the
// row first, while buffers and row accessors are fetched by row number. Fields are created without
// a dataset, so their field numbers alone tie them to the result set's columns.
TEST(ZDatasetUtilsTest, TypeMappingsGoBothWays) {
  const TZSQLType RoundTrip[] = {
      stBoolean, stByte,   stShort,     stWord,        stSmall,         stLongWord,      stInteger, stLong,
      stFloat,   stDouble, stCurrency,  stBigDecimal,  stString,        stUnicodeString, stBytes,   stGUID,
      stDate,    stTime,   stTimestamp, stAsciiStream, stUnicodeStream, stBinaryStream};
  for (TZSQLType Type : RoundTrip)
    EXPECT_EQ(ConvertDatasetToDbcType(ConvertDbcToDatasetType(Type)), Type) << Type;
  // These are checked one way only, outside the loop: ftAutoInc gives stInteger and ftFixedChar
  // gives stUnknown, so neither would show up in a round trip that starts from the listed types.
  EXPECT_EQ(ConvertDbcToDatasetType(stULong), ftLargeint);
  EXPECT_EQ(ConvertDatasetToDbcType(ftAutoInc), stInteger);
  EXPECT_EQ(ConvertDatasetToDbcType(ftFixedChar), stUnknown);
}

class FieldListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dataset has no rows, as resolving a field list needs only the field definitions. Their
    // order matters: a number in a list counts from 0, so id is 0, nome 1 and valor 2.
    DataSet = std::make_unique<TMemoryDataSet>(
        std::vector<Column>{{"id", ftInteger}, {"nome", ftString, 20}, {"valor", ftFloat}},
        std::vector<std::vector<Variant>>{});
    DataSet->Open();
  }
  std::vector<std::string> Names(const TZFieldRefs& Fields) {
    std::vector<std::string> Result;
    for (TField* F : Fields) Result.push_back(F->FieldName());
    return Result;
  }
  std::unique_ptr<TMemoryDataSet> DataSet;
};

TEST_F(FieldListTest, NamesAndNumbersSeparatedByCommaOrSemicolon) {
  // Starts as false so that the true expected below can only have been set by the call.
  bool OnlyData = false;
  // Mixes the three ways to name a field: a bare name, a number (2 is valor) and a quoted name.
  // The result keeps the order of the text, not that of the dataset.
  const TZFieldRefs Fields = DefineFields(DataSet.get(), "nome, 2;\"id\"", OnlyData, CommonTokenizer());
  EXPECT_EQ(Names(Fields), (std::vector<std::string>{"nome", "valor", "id"}));
  EXPECT_TRUE(OnlyData);
  // A try block instead of EXPECT_THROW, because the message is checked too; FAIL covers the case
  // where nothing is thrown.
  try {
    DefineFields(DataSet.get(), "nome + id", OnlyData, CommonTokenizer());
    FAIL() << "no exception";
  } catch (const EZDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Incorrect symbol in field list \"+\".");
  }
  try {
    // One past the last field: with three fields counted from 0, the highest valid number is 2.
    DefineFields(DataSet.get(), "3", OnlyData, CommonTokenizer());
    FAIL() << "no exception";
  } catch (const EZDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Field 3 was not found");
  }
}

TEST_F(FieldListTest, SortOrderWithDirections) {
  TZFieldRefs Fields;
  TComparisonKindArray Kinds;
  bool OnlyData = false;
  // The direction words are taken in either case, and id, which has none, sorts ascending. Kinds
  // runs parallel to Fields, one entry for each field.
  DefineSortedFields(DataSet.get(), "nome desc, id, valor ASC", Fields, Kinds, OnlyData);
  EXPECT_EQ(Names(Fields), (std::vector<std::string>{"nome", "id", "valor"}));
  EXPECT_EQ(Kinds, (TComparisonKindArray{ckDescending, ckAscending, ckAscending}));
  // A direction cannot follow a direction: "asc" is then taken as a field.
  EXPECT_THROW(DefineSortedFields(DataSet.get(), "nome desc asc", Fields, Kinds, OnlyData), EDatabaseError);
  // A word after a field that is neither a direction nor preceded by a separator is an error of
  // the list itself, not a field that could not be found.
  EXPECT_THROW(DefineSortedFields(DataSet.get(), "nome up", Fields, Kinds, OnlyData), EZDatabaseError);
}

// Locate's comparisons over one result-set column.
class LocateCompareTest : public ::testing::Test {
 protected:
  // Builds a result set of one column and one row, then runs the two steps of Locate on it: the
  // keys are prepared first, then compared, both with the same flags. The key comes by value so
  // that each call works on its own array.
  bool Matches(TZSQLType ColumnType, TFieldType FieldType, const TZVariant& Cell, TZVariant Key, bool Partial,
               bool CaseInsensitive) {
    Ref<TMemResultSet> RS = MakeRef<TMemResultSet>(nullptr, TMemTable{{ColumnType}, {{Cell}}});
    // The cursor starts before the first row; without this step there would be no current cell to
    // compare.
    RS->Next();
    std::unique_ptr<TField> Field(CreateFieldOfType(FieldType, nullptr));
    // The field has no dataset to number it. Columns count from 1, so this binds it to the only
    // one.
    Field->SetFieldNo(1);
    const TZFieldRefs Fields{Field.get()};
    TZVariantDynArray Keys{std::move(Key)};
    PrepareValuesForComparison(Fields, Keys, RS.get(), Partial, CaseInsensitive);
    return CompareFieldsFromResultSet(Fields, Keys, RS.get(), Partial, CaseInsensitive);
  }
};

TEST_F(LocateCompareTest, PartialCaseInsensitiveKeyMatchesOnlyTheStart) {
  struct Case {
    const char16_t* cell;
    bool match;
  };
  // With the key "ab", "aBc" passes because its first two letters agree but for case. "xab" holds
  // the key, though not at the start, and "A" is shorter than the key, so both fail.
  const Case Cases[] = {{u"Ab", true}, {u"aBc", true}, {u"xab", false}, {u"A", false}, {u"", false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf8(C.cell));
    EXPECT_EQ(Matches(stString, ftString, EncodeString(C.cell), EncodeString(u"ab"), true, true), C.match);
  }
}

TEST_F(LocateCompareTest, IntegerColumnFoundByATextOfDigits) {
  EXPECT_TRUE(Matches(stInteger, ftInteger, EncodeInteger(42), EncodeString(u"42"), false, true));
  EXPECT_FALSE(Matches(stInteger, ftInteger, EncodeInteger(42), EncodeString(u"41"), false, true));
  // NULL is a value of its own here: it does not match the text 42, yet a NULL key does find a
  // NULL cell, as the next check shows.
  EXPECT_FALSE(Matches(stInteger, ftInteger, EncodeNull(), EncodeString(u"42"), false, true));
  EXPECT_TRUE(Matches(stInteger, ftInteger, EncodeNull(), EncodeNull(), false, true));
}

// A cached result set of every kind a compiled filter reads (integers of
// three widths, a double, a wide decimal, a text, a date, a boolean and a
// currency) and their fields: decimals differing in the last digit, doubles
// 1e-6 apart, an all-NULL row, NaN.
class CachedRowsTest : public ::testing::Test {
 protected:
  struct TColumn {
    const char* Name;
    TZSQLType Type;
  };
  // The order here must stay that of MakeColumns in SetUp and of the column numbers in AddRow,
  // since a field's number is its position in this table: small is the eighth entry and is written
  // as column 8.
  static constexpr TColumn Columns[] = {{"id", stInteger},     {"big", stLong},    {"amount", stDouble},
                                        {"dec", stBigDecimal}, {"nome", stString}, {"dia", stTimestamp},
                                        {"flag", stBoolean},   {"small", stSmall}, {"price", stCurrency}};

  void SetUp() override {
    RS = MakeRef<TZUnCloseableResultSet>(MakeColumns({stInteger, stLong, stDouble, stBigDecimal, stString,
                                                      stTimestamp, stBoolean, stSmall, stCurrency}),
                                         u"", CS->Get());
    // The rows are put in through the insert row, which calls for an updatable result set, so this
    // precedes the first AddRow.
    RS->SetConcurrency(rcUpdatable);
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // The last argument counts ten-thousandths: 15000 is 1.5 and 20001 is 2.0001. So price > 1.5
    // leaves out row 1, and price = 2 just misses row 2.
    AddRow(1, 10, 5000.0, u"12345678901234567890.0000000001", u"Ana", 45000.5, true, 3, 15000);
    AddRow(2, 20, 5000.000001, u"12345678901234567890.0000000002", u"ana", 45001.0, false, -3, 20001);
    AddRow(3, std::numeric_limits<std::int64_t>::max(), 4999.99, u"-0.5", u"Bruno", 45000.5, true, 0, -10000);
    // Inserting without setting a column leaves them all NULL. This becomes row 4, so the row with
    // id 7 is row 5.
    RS->MoveToInsertRow();
    RS->InsertRow();
    // An empty text and a zero date stand next to the NULL row, so a road that mixed up empty and
    // NULL would give a different verdict here.
    AddRow(7, -5, NaN, u"NaN", u"", 0, false, 7, 0);
    for (const TColumn& C : Columns) {
      Fields.emplace_back(CreateFieldOfType(ConvertDbcToDatasetType(C.Type), nullptr));
      Fields.back()->SetFieldName(C.Name);
      // Taken after the field was appended, so the first gets 1, as columns count from 1.
      Fields.back()->SetFieldNo(static_cast<int>(Fields.size()));
    }
  }

  // Writes all nine columns by number, so a row added here has no NULL; InsertRow then puts it at
  // the end of the cache.
  void AddRow(int Id, std::int64_t Big, double Amount, const UnicodeString& Dec, const UnicodeString& Name,
              TDateTime Day, bool Flag, std::int16_t Small, std::int64_t Price) {
    RS->MoveToInsertRow();
    RS->UpdateInt(1, Id);
    RS->UpdateLong(2, Big);
    RS->UpdateDouble(3, Amount);
    RS->UpdateString(4, Dec);
    RS->UpdateString(5, Name);
    RS->UpdateTimestamp(6, Day);
    RS->UpdateBoolean(7, Flag);
    RS->UpdateSmall(8, Small);
    RS->UpdateCurrency(9, Currency::FromScaled(Price));
    RS->InsertRow();
  }

  // Finds the count by going to the last row, whose number equals it. This moves the cursor, so
  // callers must position it again before they read through the getters.
  int RowCount() {
    RS->Last();
    return RS->GetRow();
  }

  // Gives nullptr for a name that is no column. Parse passes that on, which is how the filter on
  // the name unknown reaches the compiler without a field.
  TField* FieldNamed(const UnicodeString& Name) {
    for (const auto& Field : Fields)
      if (SameText(Field->FieldName(), U8(Name))) return Field.get();
    return nullptr;
  }

  // Declared before RS, so it is destroyed after it: the result set is created with the settings
  // this object hands out.
  std::unique_ptr<TTestConSettings> CS = Utf16Settings();
  Ref<TZUnCloseableResultSet> RS;
  std::vector<std::unique_ptr<TField>> Fields;
};

// A row's verdict on one road: "pass", "fail" or "raised".
std::string Verdict(const std::function<bool()>& Decide) {
  try {
    return Decide() ? "pass" : "fail";
  } catch (const std::exception&) {
    return "raised";
  }
}

// A filter text parsed as the dataset parses it, with its variables' fields.
class CompiledFilterTest : public CachedRowsTest {
 protected:
  // Keeps the expression, its manager and its variables alive together for as long as a filter
  // compiled from them is in use. Refs only borrows the fixture's fields.
  struct TFilter {
    Ref<TZExpression> Expression;
    Ref<IZVariantManager> Manager;
    Ref<IZVariablesList> Variables;
    TZFieldRefs Refs;
  };
  // The tokenizer and the variant manager go in before the text, which is read with them, and the
  // variables are asked for after it, when the names in the text are known.
  TFilter Parse(const char16_t* Text) {
    TFilter Filter{MakeRef<TZExpression>(), MakeRef<TZDecimalVariantManager>(), {}, {}};
    Filter.Expression->SetTokenizer(Ref<IZTokenizer>(FilterTokenizer()));
    Filter.Expression->SetVariantManager(Filter.Manager);
    Filter.Expression->SetExpression(Text);
    Filter.Variables = Filter.Expression->GetDefaultVariables();
    for (int I = 0; I < Filter.Variables->GetCount(); ++I)
      Filter.Refs.push_back(FieldNamed(Filter.Variables->GetName(I)));
    return Filter;
  }
};

// Each filter is compiled, and on every row each road of the compiled
// filter (through the result set's getters, through the row's accessor, a
// batch of buffers read in place) decides what the expression decides with
// the dataset's variables and decimal manager.
TEST_F(CompiledFilterTest, EveryRoadDecidesAsTheExpression) {
  // Many literals sit right beside a stored value. With id < 2.5, row 2 must pass, though a
  // literal cut to 2 would lose it. The greatest 64-bit integer has no exact double, so comparing
  // it as one could not tell it from its neighbours.
  const char16_t* Filters[] = {u"id = 2",
                               u"id <> 2",
                               u"id > 1 AND id < 7",
                               u"id >= 3 OR id IS NULL",
                               u"NOT (id = 2)",
                               u"id = 1 XOR flag = TRUE",
                               u"big >= 20",
                               u"big = 9223372036854775807",
                               u"big > -6",
                               u"amount = 5000",
                               u"amount > 5000",
                               u"amount < 5000",
                               u"amount >= 4999.99",
                               u"amount <> 5000.0000001",
                               u"dec = 12345678901234567890.0000000001",
                               u"dec > 12345678901234567890.0000000001",
                               u"dec < 0",
                               u"dec <= -0.5",
                               u"dec >= 1",
                               u"dec = '12345678901234567890.0000000002'",
                               u"dec = TRUE",
                               u"nome = 'ana'",
                               u"nome > 'Ana'",
                               u"nome < 'b'",
                               u"nome = 5",
                               u"dia = 45000.5",
                               u"dia > 45000",
                               u"dia <= 45001",
                               u"flag = TRUE",
                               u"flag <> FALSE",
                               u"flag = 1",
                               u"small > 0",
                               u"small = -3",
                               u"price > 1.5",
                               u"price = 2",
                               u"2 < id",
                               u"5000 = amount",
                               u"'ana' = nome",
                               u"12345678901234567890.0000000002 = dec",
                               u"id = 2.0",
                               u"id < 2.5",
                               u"id IS NULL",
                               u"dec IS NOT NULL",
                               u"nome IS NULL AND amount IS NULL",
                               u"(id = 1 OR id = 3) AND NOT amount > 5000",
                               u"id = 1 XOR amount IS NULL",
                               u"NOT (id = 2 OR big > 0) OR (id = 3 AND NOT amount IS NULL) OR small < 0",
                               u"id = 'abc'",
                               u"big = '9223372036854775807'",
                               u"big <> '12abc'",
                               u"big < 1e1",
                               u"amount = 5e3",
                               u"dec = 1.23456789012345678900000000001e19",
                               u"nome >= 1.50"};
  const int Rows = RowCount();
  int Batches = 0;
  for (const char16_t* Text : Filters) {
    SCOPED_TRACE(Utf8(Text));
    const TFilter Filter = Parse(Text);
    const std::unique_ptr<TZCompiledFilter> Compiled =
        TZCompiledFilter::Compile(*Filter.Expression, *Filter.Variables, Filter.Refs);
    // Compile gives null for a shape it does not cover. Here that ends the test, as there would be
    // nothing to compare.
    ASSERT_TRUE(Compiled);
    std::vector<std::string> Expected;
    for (int Row = 1; Row <= Rows; ++Row) {
      SCOPED_TRACE(Row);
      // The expression and the first road both read the current row, so the cursor has to be there
      // before either is run.
      ASSERT_TRUE(RS->MoveAbsolute(Row));
      // The reference verdict: the current row's values are copied into the variables, and the
      // expression is then evaluated on them. It must be pushed before the checks below, which
      // read it back.
      Expected.push_back(Verdict([&] {
        CopyDataFieldsToVars(Filter.Refs, RS.get(), Filter.Variables.get());
        return Filter.Manager->GetAsBoolean(Filter.Expression->Evaluate2(Filter.Variables));
      }));
      // Without an accessor the values come from the result set's getters; the next check passes
      // the row's accessor instead.
      EXPECT_EQ(Verdict([&] { return Compiled->Accepts(RS.get(), nullptr); }), Expected.back());
      EXPECT_EQ(Verdict([&] { return Compiled->Accepts(RS.get(), RS->SelectFetchedRow(Row)); }),
                Expected.back());
    }
    // Filters that cannot be read in place have no batch to check. The count after the loop makes
    // sure that this skip does not quietly leave the batch road untested.
    if (!Compiled->ReadsInPlace(RS->SelectFetchedRow(1))) continue;
    ++Batches;
    std::vector<PZRowBuffer> Buffers;
    for (int Row = 1; Row <= Rows; ++Row) Buffers.push_back(RS->FetchedRowBuffer(Row));
    // Has room for every buffer, since a filter may pass all of them. SelectBuffers fills in
    // positions counted from 0 and returns how many it wrote.
    std::vector<std::uint32_t> Passed(Buffers.size());
    const auto BatchVerdicts = [&](unsigned ShownTypes) {
      // A row not reported back counts as failed. The batch knows no "raised", so comparing with
      // Expected also demands that no row raises under a filter read in place.
      std::vector<std::string> Verdicts(Buffers.size(), "fail");
      const std::size_t Count = Compiled->SelectBuffers(Buffers.data(), Buffers.size(), ShownTypes, Passed.data());
      for (std::size_t K = 0; K < Count; ++K) Verdicts[Passed[K]] = "pass";
      return Verdicts;
    };
    // ShownTypes has one bit for each update type, at the place of its value; 0xF sets the lowest
    // four.
    EXPECT_EQ(BatchVerdicts(0xF), Expected) << "batch";
    // Rows of an update type not shown (every other row deleted for the
    // call) stay out; the others are decided as before.
    std::vector<TZRowUpdateType> Types;
    std::vector<std::string> ExpectedShown = Expected;
    // With five rows this marks positions 0, 2 and 4, and their former types land at 0, 1 and 2 of
    // Types, hence Row / 2 when they are put back.
    for (std::size_t Row = 0; Row < Buffers.size(); Row += 2) {
      Types.push_back(Buffers[Row]->UpdateType);
      Buffers[Row]->UpdateType = utDeleted;
      ExpectedShown[Row] = "fail";
    }
    EXPECT_EQ(BatchVerdicts(0xF & ~(1U << utDeleted)), ExpectedShown) << "batch with rows left out";
    // The buffers belong to the shared result set, so the types must be restored before the next
    // filter runs over the same rows.
    for (std::size_t Row = 0; Row < Buffers.size(); Row += 2) Buffers[Row]->UpdateType = Types[Row / 2];
  }
  EXPECT_GE(Batches, 10);
}

// Shapes the compiled kinds do not cover are left to the expression.
TEST_F(CompiledFilterTest, OtherShapesAreNotCompiled) {
  // In order: arithmetic on a column, a pattern, two columns compared, a function call, a bare
  // boolean column, and a name that has no field.
  for (const char16_t* Text :
       {u"id + 1 = 3", u"nome LIKE 'A%'", u"id = big", u"UPPER(nome) = 'ANA'", u"flag", u"unknown = 1"}) {
    SCOPED_TRACE(Utf8(Text));
    const TFilter Filter = Parse(Text);
    EXPECT_FALSE(TZCompiledFilter::Compile(*Filter.Expression, *Filter.Variables, Filter.Refs));
  }
}

using InPlaceSearchTest = CachedRowsTest;

// Keys matched in a row's buffer in place match as through the result set.
TEST_F(InPlaceSearchTest, BuffersMatchAsTheResultSet) {
  struct Case {
    std::vector<const char*> Names;
    TZVariantDynArray Keys;
  };
  // The keys include near misses. Row 2 has id 2 but amount 5000.000001, so the pair 2 and 5000
  // differs from it only in the amount's last digits. The text 3 has to be matched with an integer
  // column.
  const Case Cases[] = {
      {{"id"}, {EncodeInteger(2)}},
      {{"id"}, {EncodeString(u"3")}},
      {{"big"}, {EncodeInteger(std::numeric_limits<std::int64_t>::max())}},
      {{"amount"}, {EncodeFloat(5000.000001L)}},
      {{"amount"}, {EncodeFloat(4999.99L)}},
      {{"id"}, {EncodeNull()}},
      {{"id", "amount"}, {EncodeInteger(2), EncodeFloat(5000)}},
      {{"id", "big"}, {EncodeNull(), EncodeNull()}},
  };
  const int Rows = RowCount();
  for (const Case& C : Cases) {
    TZFieldRefs Refs;
    for (const char* Name : C.Names) Refs.push_back(FieldNamed(U16(Name)));
    // A copy, because the cases are const while the preparation works on the array it is given.
    TZVariantDynArray Keys = C.Keys;
    PrepareValuesForComparison(Refs, Keys, RS.get(), false, false);
    TZSearchKeys Search(Refs, ColumnTypesOf(Refs, RS.get()), Keys, false, false);
    // Required before MatchBuffer and FindInBuffers are used, as both read the row's buffer
    // directly.
    ASSERT_TRUE(Search.ReadsInPlace(RS->SelectFetchedRow(1)));
    std::vector<int> Matching, RowNos;
    for (int Row = 1; Row <= Rows; ++Row) {
      SCOPED_TRACE(std::string(C.Names[0]) + ", row " + std::to_string(Row));
      ASSERT_TRUE(RS->MoveAbsolute(Row));
      const bool Expected = Search.MatchResultSet(RS.get());
      EXPECT_EQ(Search.MatchBuffer(RS->FetchedRowBuffer(Row)), Expected);
      EXPECT_EQ(Search.MatchRow(RS->SelectFetchedRow(Row)), Expected);
      // Rows are visited in ascending order, so Matching is sorted, as the binary search below
      // requires.
      if (Expected) Matching.push_back(Row);
      RowNos.push_back(Row);
    }
    // A pass from each row on stops at the next matching row, or runs out.
    for (std::size_t From = 0; From < RowNos.size(); ++From) {
      bool Matched = false;
      // From and the result are positions in RowNos, not row numbers. If row 4 alone matches, a
      // start at 0 to 3 gives 3, and a start at 4 gives 5, the size, with Matched false.
      const std::size_t At = Search.FindInBuffers(RS->FetchedRowBuffers(), RowNos, From, Matched);
      const auto Next = std::lower_bound(Matching.begin(), Matching.end(), RowNos[From]);
      EXPECT_EQ(Matched, Next != Matching.end()) << C.Names[0] << " from row " << From + 1;
      EXPECT_EQ(At, Next != Matching.end() ? static_cast<std::size_t>(*Next - 1) : RowNos.size());
    }
  }
}

// Sort keys of a double and a 64-bit integer column, each field asc or desc
// (NULL first ascending, last descending; -0 equal to 0; every NaN equal and
// after +infinity; equal keys keep their order), on the road of up to four
// integer or float keys and on the general road (more keys).
TEST(ZDatasetUtilsTest, SortKeysOrderNullsSignsAndNaNAndKeepTiesInOrder) {
  const double Inf = std::numeric_limits<double>::infinity(), NaN = std::numeric_limits<double>::quiet_NaN();
  const std::optional<std::int64_t> Null;
  // The cases name these rows by position, counted from 0. An empty optional is never written, so
  // the column stays NULL: Big in rows 2 and 9, Amount in row 5.
  const struct {
    std::optional<double> Amount;
    std::optional<std::int64_t> Big;
  } Values[] = {{0.0, 5},    {-0.0, INT64_MIN}, {-1.5, Null},         {NaN, -1},     {Inf, INT64_MAX},
                {{}, 5},     {-Inf, 0},         {-NaN, -1},           {1e-300, 5},   {-1e-300, Null}};
  std::unique_ptr<TTestConSettings> CS = Utf16Settings();
  Ref<TZUnCloseableResultSet> RS = MakeRef<TZUnCloseableResultSet>(MakeColumns({stDouble, stLong}), u"", CS->Get());
  RS->SetConcurrency(rcUpdatable);
  for (const auto& Row : Values) {
    RS->MoveToInsertRow();
    if (Row.Amount) RS->UpdateDouble(1, *Row.Amount);
    if (Row.Big) RS->UpdateLong(2, *Row.Big);
    RS->InsertRow();
  }
  std::unique_ptr<TField> AmountField(CreateFieldOfType(ftFloat, nullptr));
  std::unique_ptr<TField> BigField(CreateFieldOfType(ftLargeint, nullptr));
  AmountField->SetFieldNo(1);
  BigField->SetFieldNo(2);
  TField* const A = AmountField.get();
  TField* const B = BigField.get();
  // The case with five keys only repeats its first two, which cannot change the order. It is there
  // to exceed four keys, so its result must equal that of "big, amount".
  const struct {
    const char* Label;
    TZFieldRefs Fields;
    std::vector<bool> Descending;
    // Positions of the rows once sorted. For "big desc, amount", row 4 leads with the greatest
    // integer; rows 0, 5 and 8 tie at 5 and follow by amount as 5 (NULL), 0 (zero), 8 (1e-300).
    std::vector<std::size_t> Expected;
  } Cases[] = {
      {"amount", {A}, {false}, {5, 6, 2, 9, 0, 1, 8, 4, 3, 7}},
      {"amount desc", {A}, {true}, {3, 7, 4, 8, 0, 1, 9, 2, 6, 5}},
      {"big", {B}, {false}, {2, 9, 1, 3, 7, 6, 0, 5, 8, 4}},
      {"big desc", {B}, {true}, {4, 0, 5, 8, 6, 3, 7, 1, 2, 9}},
      {"big desc, amount", {B, A}, {true, false}, {4, 5, 0, 8, 6, 3, 7, 1, 2, 9}},
      {"big, amount desc", {B, A}, {false, true}, {9, 2, 1, 3, 7, 6, 8, 0, 5, 4}},
      {"big, amount", {B, A}, {false, false}, {2, 9, 1, 3, 7, 6, 5, 0, 8, 4}},
      {"big, amount, big, amount, big", {B, A, B, A, B}, {false, false, false, false, false},
       {2, 9, 1, 3, 7, 6, 5, 0, 8, 4}},
  };
  // Each case through the result set's getters and read in place from the
  // rows' own buffers, as up to four integer or float keys are read.
  const auto Order = [&](const TZFieldRefs& Fields, const std::vector<bool>& Descending, bool InPlace) {
    TZSortKeys Keys(Fields, Descending, std::size(Values));
    const bool ReadsInPlace = Keys.ReadsInPlace(RS->SelectFetchedRow(1));
    EXPECT_EQ(ReadsInPlace, Fields.size() <= 4);
    for (std::size_t Row = 1; Row <= std::size(Values); ++Row) {
      // Five keys are not read in place, so that case goes through the getters in both passes.
      if (InPlace && ReadsInPlace) {
        // Rows must be added in the order of Values, since the positions that Order returns count
        // the rows as they were added.
        Keys.AddFromBuffer(RS->FetchedRowBuffer(static_cast<int>(Row)));
        continue;
      }
      EXPECT_TRUE(RS->MoveAbsolute(static_cast<int>(Row)));
      Keys.AddFromResultSet(RS.get());
    }
    return Keys.Order();
  };
  for (const bool InPlace : {false, true}) {
    for (const auto& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Label) + (InPlace ? ", in place" : ", through the getters"));
      EXPECT_EQ(Order(Case.Fields, Case.Descending, InPlace), Case.Expected);
    }
  }
  // A row updated in the cache sorts by its new value on both roads.
  ASSERT_TRUE(RS->MoveAbsolute(3));
  // Result-set row 3 is position 2 of Values. Its amount goes from -1.5 to 100, which moves it
  // from just after -infinity to just before +infinity. This comes after the cases, whose expected
  // orders rely on the old value.
  RS->UpdateDouble(1, 100);
  RS->UpdateRow();
  for (const bool InPlace : {false, true})
    EXPECT_EQ(Order({A}, {false}, InPlace), (std::vector<std::size_t>{5, 6, 9, 0, 1, 8, 2, 4, 3, 7})) << InPlace;
}

// The one checked conversion of a key compared with an integer column:
// the exact value or nothing, never a 0 for text or a truncation.
TEST(ZDatasetUtilsTest, ExactInt64OfGivesTheIntegerOrNothing) {
  // Shows the limits from both sides: 9223372036854775807 is taken and one more is refused.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a way through double would change
  // it. A date is refused even when it is a whole number.
  const struct {
    TZVariant Value;
    bool Exact;
    std::int64_t Expected;
  } Cases[] = {
      {EncodeInteger(-5), true, -5},
      {EncodeString(u"9223372036854775807"), true, INT64_MAX},
      {EncodeString(u"-9223372036854775808"), true, INT64_MIN},
      {EncodeString(u" 12 "), true, 12},
      {EncodeString(u"-7.00"), true, -7},
      {EncodeString(u"1e3"), true, 1000},
      {EncodeFloat(2.0L), true, 2},
      {EncodeBoolean(true), true, 1},
      {EncodeUInteger(9007199254740993ULL), true, 9007199254740993LL},
      {EncodeString(u"9223372036854775808"), false, 0},
      {EncodeString(u"-9223372036854775809"), false, 0},
      {EncodeString(u"abc"), false, 0},
      {EncodeString(u"12abc"), false, 0},
      {EncodeString(u""), false, 0},
      {EncodeString(u"1.5"), false, 0},
      {EncodeFloat(1.5L), false, 0},
      {EncodeFloat(1e20L), false, 0},
      {EncodeFloat(std::numeric_limits<Extended>::quiet_NaN()), false, 0},
      {EncodeUInteger(18446744073709551615ULL), false, 0},
      {EncodeDateTime(2.0), false, 0},
  };
  for (const auto& Case : Cases) {
    std::int64_t Got = 0;
    EXPECT_EQ(ExactInt64Of(Case.Value, Got), Case.Exact) << Utf8(SoftVarManager()->GetAsString(Case.Value));
    // After a refusal only the return value counts, so the 0 given as Expected in those cases is
    // never compared.
    if (Case.Exact) {
      EXPECT_EQ(Got, Case.Expected);
    }
  }
}

TEST(ZDatasetUtilsTest, CompareDataFieldsWithPartialKeysNeedsTheLength) {
  const TZVariantDynArray Key{EncodeString(u"ab")};
  // The flags are partial, then case-insensitive. "ABC" begins with the key, "A" is too short to
  // contain it, and with partial off the whole text would have to be equal.
  EXPECT_TRUE(CompareDataFields(Key, {EncodeString(u"ABC")}, true, true));
  EXPECT_FALSE(CompareDataFields(Key, {EncodeString(u"A")}, true, true));
  EXPECT_FALSE(CompareDataFields(Key, {EncodeString(u"ABC")}, false, true));
  EXPECT_TRUE(CompareDataFields({EncodeInteger(3)}, {EncodeInteger(3)}, false, false));
}

// A key of a field without a column (calculated, lookup) equals a float
// value as the filters compare them: exactly at a double's precision, NaN
// equal to NaN. (0.1 + 0.2 is the double 0.30000000000000004, not 0.3.)
TEST(ZDatasetUtilsTest, CompareDataFieldsComparesFloatsExactly) {
  const double Nan = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
  // 1.000001 against 1.000002 shows that there is no tolerance. A decimal key is first brought to
  // a double's precision: 0.3 and 1e23 have no exact double, yet each equals the double nearest to
  // it.
  const struct {
    TZVariant Key;
    double Row;
    bool Equal;
  } Cases[] = {
      {EncodeFloat(0.3), 0.1 + 0.2, false},         {EncodeFloat(0.3), 0.3, true},
      {EncodeFloat(1.000001), 1.000002, false},     {DecimalValue("0.3"), 0.3, true},
      {DecimalValue("0.30000000000000004"), 0.1 + 0.2, true},
      {DecimalValue("1e23"), 1e23, true},           {EncodeFloat(Nan), Nan, true},
      {EncodeFloat(Inf), Inf, true},                {EncodeFloat(-Inf), Inf, false},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(CompareDataFields({Case.Key}, {EncodeFloat(Case.Row)}, false, false), Case.Equal)
        << Utf8(SoftVarManager()->GetAsString(Case.Key)) << " against " << Case.Row;
}

TEST(ZDatasetUtilsTest, NativeTimeKeepsItsTimeOfDay) {
  // Day 45000 at 13:14:15, which is 47655 seconds or 0.5515625 of a day.
  const TDateTime Value = 45000.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0;
  // The conversion writes through an untyped pointer, so each buffer must have the size of its
  // field type: 32 bits for a time or a date, a double for a date-time.
  std::int32_t TimeBuffer = 0;
  DateTimeToNative(ftTime, Value, &TimeBuffer);
  // The day is dropped and only 0.5515625 comes back. The tolerance of 1e-8 day is just under a
  // millisecond.
  EXPECT_NEAR(NativeToDateTime(ftTime, &TimeBuffer), Value - 45000.0, 1e-8);
  double StampBuffer = 0;
  DateTimeToNative(ftDateTime, Value, &StampBuffer);
  EXPECT_NEAR(NativeToDateTime(ftDateTime, &StampBuffer), Value, 1e-8);
  std::int32_t DateBuffer = 0;
  DateTimeToNative(ftDate, Value, &DateBuffer);
  // Compared exactly, since a date keeps whole days only and the time of day is gone.
  EXPECT_EQ(NativeToDateTime(ftDate, &DateBuffer), 45000.0);
}

}  // namespace
}  // namespace tmx::test
