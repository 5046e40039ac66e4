// Dataset utilities: type mappings, field lists, locate comparisons (partial
// keys, integers given as text) and the native date-time buffers.
#include "datasets/ZDatasetUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/dbc/DbcFixture.h"
#include "tests/platform/dataset/MemoryDataSet.h"

namespace tmx::test {
namespace {

TEST(ZDatasetUtilsTest, TypeMappingsGoBothWays) {
  const TZSQLType RoundTrip[] = {
      stBoolean, stByte,   stShort,     stWord,        stSmall,         stLongWord,      stInteger, stLong,
      stFloat,   stDouble, stCurrency,  stBigDecimal,  stString,        stUnicodeString, stBytes,   stGUID,
      stDate,    stTime,   stTimestamp, stAsciiStream, stUnicodeStream, stBinaryStream};
  for (TZSQLType Type : RoundTrip)
    EXPECT_EQ(ConvertDatasetToDbcType(ConvertDbcToDatasetType(Type)), Type) << Type;
  EXPECT_EQ(ConvertDbcToDatasetType(stULong), ftLargeint);
  EXPECT_EQ(ConvertDatasetToDbcType(ftAutoInc), stInteger);
  EXPECT_EQ(ConvertDatasetToDbcType(ftFixedChar), stUnknown);
}

class FieldListTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  bool OnlyData = false;
  const TZFieldRefs Fields = DefineFields(DataSet.get(), "nome, 2;\"id\"", OnlyData, CommonTokenizer());
  EXPECT_EQ(Names(Fields), (std::vector<std::string>{"nome", "valor", "id"}));
  EXPECT_TRUE(OnlyData);
  try {
    DefineFields(DataSet.get(), "nome + id", OnlyData, CommonTokenizer());
    FAIL() << "no exception";
  } catch (const EZDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Incorrect symbol in field list \"+\".");
  }
  try {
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
  DefineSortedFields(DataSet.get(), "nome desc, id, valor ASC", Fields, Kinds, OnlyData);
  EXPECT_EQ(Names(Fields), (std::vector<std::string>{"nome", "id", "valor"}));
  EXPECT_EQ(Kinds, (TComparisonKindArray{ckDescending, ckAscending, ckAscending}));
  // A direction cannot follow a direction: "asc" is then taken as a field.
  EXPECT_THROW(DefineSortedFields(DataSet.get(), "nome desc asc", Fields, Kinds, OnlyData), EDatabaseError);
  EXPECT_THROW(DefineSortedFields(DataSet.get(), "nome up", Fields, Kinds, OnlyData), EZDatabaseError);
}

// Locate's comparisons over one result-set column.
class LocateCompareTest : public ::testing::Test {
 protected:
  bool Matches(TZSQLType ColumnType, TFieldType FieldType, const TZVariant& Cell, TZVariant Key, bool Partial,
               bool CaseInsensitive) {
    Ref<TMemResultSet> RS = MakeRef<TMemResultSet>(nullptr, TMemTable{{ColumnType}, {{Cell}}});
    RS->Next();
    std::unique_ptr<TField> Field(CreateFieldOfType(FieldType, nullptr));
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
  const Case Cases[] = {{u"Ab", true}, {u"aBc", true}, {u"xab", false}, {u"A", false}, {u"", false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf8(C.cell));
    EXPECT_EQ(Matches(stString, ftString, EncodeString(C.cell), EncodeString(u"ab"), true, true), C.match);
  }
}

TEST_F(LocateCompareTest, IntegerColumnFoundByATextOfDigits) {
  EXPECT_TRUE(Matches(stInteger, ftInteger, EncodeInteger(42), EncodeString(u"42"), false, true));
  EXPECT_FALSE(Matches(stInteger, ftInteger, EncodeInteger(42), EncodeString(u"41"), false, true));
  EXPECT_FALSE(Matches(stInteger, ftInteger, EncodeNull(), EncodeString(u"42"), false, true));
  EXPECT_TRUE(Matches(stInteger, ftInteger, EncodeNull(), EncodeNull(), false, true));
}

TEST(ZDatasetUtilsTest, CompareDataFieldsWithPartialKeysNeedsTheLength) {
  const TZVariantDynArray Key{EncodeString(u"ab")};
  EXPECT_TRUE(CompareDataFields(Key, {EncodeString(u"ABC")}, true, true));
  EXPECT_FALSE(CompareDataFields(Key, {EncodeString(u"A")}, true, true));
  EXPECT_FALSE(CompareDataFields(Key, {EncodeString(u"ABC")}, false, true));
  EXPECT_TRUE(CompareDataFields({EncodeInteger(3)}, {EncodeInteger(3)}, false, false));
}

TEST(ZDatasetUtilsTest, NativeTimeKeepsItsTimeOfDay) {
  const TDateTime Value = 45000.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0;
  std::int32_t TimeBuffer = 0;
  DateTimeToNative(ftTime, Value, &TimeBuffer);
  EXPECT_NEAR(NativeToDateTime(ftTime, &TimeBuffer), Value - 45000.0, 1e-8);
  double StampBuffer = 0;
  DateTimeToNative(ftDateTime, Value, &StampBuffer);
  EXPECT_NEAR(NativeToDateTime(ftDateTime, &StampBuffer), Value, 1e-8);
  std::int32_t DateBuffer = 0;
  DateTimeToNative(ftDate, Value, &DateBuffer);
  EXPECT_EQ(NativeToDateTime(ftDate, &DateBuffer), 45000.0);
}

}  // namespace
}  // namespace tmx::test
