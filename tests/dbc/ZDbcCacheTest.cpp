// Row buffer layout, block operations, getters, setters and comparisons of
// the row accessor.
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "src/core/ZDateTimeText.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

// Gives a null pointer a text of its own, so that a failing check tells it apart from an empty
// string.
std::string Text(const char* P, std::size_t Len) {
  return P == nullptr ? std::string("<nil>") : std::string(P, Len);
}

// The 8-bit text of a column as the accessor hands it out.
std::string PAnsi(TZRowAccessor* A, int ColumnIndex) {
  bool IsNull = false;
  std::size_t Len = 0;
  const char* P = A->GetPAnsiChar(ColumnIndex, IsNull, Len);
  return Text(P, Len);
}

// ---------------------------------------------------------------------------
// Layout and block operations
// ---------------------------------------------------------------------------

TEST(RowBufferLayout, OffsetsFollowTheSlotSizesOfThisPlatform) {
  auto CS = Utf16Settings();
  TZColumnInfoList Columns = MakeColumns({stInteger, stString, stBytes, stBoolean});
  // The precision does not widen the slot, which holds just a pointer to the text. It comes back
  // as the column's data size, 40.
  Columns[1]->Precision = 40;
  TZRowAccessor A(Columns, CS->Get());
  A.Alloc();
  EXPECT_EQ(A.GetColumnOffSet(1), 0);
  // Each column takes one byte for its NULL flag and then its slot. The integer uses 1 + 4 bytes,
  // so the text column starts at 5. The text takes 1 + 8, the bytes 1 + 12 and the boolean 1 + 2,
  // which adds up to 30.
  EXPECT_EQ(A.GetColumnOffSet(2), 5);
  EXPECT_EQ(A.GetColumnOffSet(3), 5 + 1 + PointerSlotSize);
  EXPECT_EQ(A.GetColumnOffSet(4), 5 + 1 + PointerSlotSize + 1 + BytesSlotSize);
  EXPECT_EQ(A.ColumnsSize(), 30);
  // The row adds a 9-byte header to its columns: 30 + 9 = 39. A row without columns, checked
  // below, is the header alone.
  EXPECT_EQ(A.RowSize(), 39);
  EXPECT_EQ(A.GetColumnDataSize(2), 40);
  EXPECT_EQ(A.GetColumnLength(1), 4);
  A.Dispose();

  TZColumnInfoList None;
  TZRowAccessor Empty(None, CS->Get());
  EXPECT_EQ(Empty.ColumnsSize(), 0);
  EXPECT_EQ(Empty.RowSize(), 9);
}

TEST(RowBufferLayout, SlotSizeOfEveryType) {
  // Sizes exclude the NULL flag. Types of varying length keep a pointer in the row and their
  // content outside it; a decimal is among them, since it holds more digits than 8 bytes could. A
  // GUID lies in the row itself, and stBytes needs 12 bytes because its length is kept as well.
  const std::pair<TZSQLType, int> Cases[] = {
      {stUnknown, 0},       {stBoolean, 2},  {stByte, 1},     {stShort, 1},       {stWord, 2},
      {stSmall, 2},         {stLongWord, 4}, {stInteger, 4},  {stULong, 8},       {stLong, 8},
      {stFloat, 4},         {stDouble, 8},   {stCurrency, 8}, {stBigDecimal, 8},  {stString, 8},
      {stUnicodeString, 8}, {stBytes, 12},   {stGUID, 16},    {stDate, 8},        {stTime, 8},
      {stTimestamp, 8},     {stArray, 8},    {stDataSet, 8},  {stAsciiStream, 8}, {stUnicodeStream, 8},
      {stBinaryStream, 8}};
  for (const auto& [Type, Size] : Cases) EXPECT_EQ(RowSlotSize(Type), Size) << SQLTypeEnumName(Type);
}

TEST(RowBufferBlocks, InitClearCopyMove) {
  auto CS = Utf16Settings();
  TRow R({stInteger, stString, stBinaryStream}, CS->Get());
  PZRowBuffer B = R->RowBuffer();
  EXPECT_EQ(B->Index, 0);
  EXPECT_EQ(B->UpdateType, utUnmodified);
  for (int I = 1; I <= 3; ++I) EXPECT_TRUE(R->IsNull(I));

  R->SetInt(1, 7);
  R->SetString(2, u"hello");
  R->SetBlob(3, TZAbstractBlob::CreateWithData("xyz", 3));
  // Index and the update type live in the row header and not in a column. They are set by hand
  // here to show that a copy carries them along.
  B->Index = 12;
  B->UpdateType = utModified;

  // Copy: separate text blocks, the same LOB object.
  PZRowBuffer C = R->AllocBuffer();
  R->CopyBuffer(B, C);
  EXPECT_EQ(C->Index, 12);
  EXPECT_EQ(C->UpdateType, utModified);
  bool IsNull = false;
  // The getters and setters work on whichever row was selected last, so the row has to be switched
  // before each look at B or C.
  R->SetRowBuffer(C);
  // This reference keeps the LOB alive for the rest of the test, so the later pointer comparison
  // cannot be misled by an address that was freed and used again.
  const Ref<IZBlob> SharedLob = R->GetBlob(3, IsNull);
  R->SetRowBuffer(B);
  EXPECT_EQ(SharedLob.get(), R->GetBlob(3, IsNull).get());
  // Changing the source after the copy shows whether the two rows share a text block; C must still
  // read "hello".
  R->SetString(2, u"changed");
  R->SetRowBuffer(C);
  EXPECT_EQ(R->GetString(2, IsNull), u"hello");

  // Clone: a LOB of its own with the same content.
  PZRowBuffer D = R->AllocBuffer();
  R->CloneBuffer(C, D);
  R->SetRowBuffer(D);
  const Ref<IZBlob> ClonedLob = R->GetBlob(3, IsNull);
  EXPECT_NE(ClonedLob.get(), SharedLob.get());
  EXPECT_EQ(ClonedLob->GetString(), "xyz");

  // Move: the source ends all NULL with Index -1.
  R->MoveBuffer(D, C);
  R->SetRowBuffer(D);
  EXPECT_EQ(D->Index, -1);
  for (int I = 1; I <= 3; ++I) EXPECT_TRUE(R->IsNull(I));
  R->SetRowBuffer(C);
  EXPECT_EQ(R->GetInt(1, IsNull), 7);
  EXPECT_EQ(R->GetString(2, IsNull), u"hello");

  R->DisposeBuffer(C);
  R->DisposeBuffer(D);
  // C was the selected row and has just been freed. R must point at its own row again before
  // anything else uses it, including its cleanup.
  R->SetRowBuffer(B);
}

TEST(RowBufferBlocks, ClearWithoutFillKeepsFlagsButDropsContent) {
  auto CS = Utf16Settings();
  TRow R({stString}, CS->Get());
  R->SetString(1, u"abc");
  // With the second argument false the NULL flags stay as they are. The text is dropped, so the
  // column reads as empty but present; Clear below marks the columns NULL as well.
  R->ClearBuffer(R->RowBuffer(), false);
  // Starts as true, so the check further down proves that the getter wrote false.
  bool IsNull = true;
  EXPECT_FALSE(R->IsNull(1));
  EXPECT_EQ(R->GetString(1, IsNull), u"");
  EXPECT_FALSE(IsNull);
  R->Clear();
  EXPECT_TRUE(R->IsNull(1));
  EXPECT_EQ(R->RowBuffer()->Index, -1);
}

TEST(RowBufferBlocks, SameLengthTextReusesItsBlock) {
  std::unique_ptr<TTestConSettings> Modes[] = {RawUtf8Settings(), Utf16Settings()};
  for (auto& CS : Modes) {
    TRow R({stString}, CS->Get());
    R->SetString(1, u"abc");
    bool IsNull = false;
    void* First;
    // The slot holds a pointer to the text block. It follows a one-byte flag and need not be
    // aligned, so it is copied out with memcpy and not read through a cast pointer.
    std::memcpy(&First, R->GetColumnData(1, IsNull), sizeof(First));
    R->SetString(1, u"xyz");
    void* Second;
    std::memcpy(&Second, R->GetColumnData(1, IsNull), sizeof(Second));
    // Both texts have three characters, so the new one is written into the block that is already
    // there.
    EXPECT_EQ(First, Second);
    EXPECT_EQ(R->GetString(1, IsNull), u"xyz");
    // A longer text does not fit the old block and must get one that is large enough.
    R->SetString(1, u"longer text");
    EXPECT_EQ(R->GetString(1, IsNull), u"longer text");
    R->SetString(1, u"");
    void* None;
    std::memcpy(&None, R->GetColumnData(1, IsNull), sizeof(None));
    // An empty text has no block at all. The flag keeps it apart from NULL, so code that reads the
    // slot must look at the flag and not at the pointer.
    EXPECT_EQ(None, nullptr);
    EXPECT_FALSE(IsNull);
  }
}

TEST(RowBufferBlocks, IndexChecks) {
  auto CS = Utf16Settings();
  TZColumnInfoList Columns = MakeColumns({stInteger, stString});
  TZRowAccessor A(Columns, CS->Get());
  // The inner handler checks the message and throws again, so that EXPECT_THROW can check the
  // type. No row has been allocated yet, and that is reported before the index is looked at.
  EXPECT_THROW(
      {
        try {
          A.GetColumnType(1);
        } catch (const EZSQLException& E) {
          EXPECT_STREQ(E.what(), "Row buffer is not assigned");
          throw;
        }
      },
      EZSQLException);
  A.Alloc();
  // With two columns, 0 and 3 are the nearest numbers outside the valid range of 1 to 2.
  for (int Bad : {0, 3}) {
    try {
      A.GetColumnType(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EZSQLException& E) {
      EXPECT_EQ(std::string(E.what()), "Column with index " + std::to_string(Bad) + " is not accessable");
    }
  }
  A.Dispose();
}

TEST(RowBufferBlocks, ByteValuesLongerThan65535KeepTheirLength) {
  auto CS = Utf16Settings();
  TRow R({stBytes}, CS->Get());
  // A length kept in 16 bits would turn 70000 into 70000 - 65536 = 4464.
  TBytes Big(70000);
  for (std::size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<std::uint8_t>(I * 7);
  R->SetBytes(1, Big);
  bool IsNull = false;
  EXPECT_EQ(R->GetBytes(1, IsNull), Big);
  std::uint32_t Len = 0;
  R->GetBytes(1, IsNull, Len);
  EXPECT_EQ(Len, 70000u);
  PZRowBuffer Copy = R->AllocBuffer();
  R->CopyBuffer(R->RowBuffer(), Copy);
  PZRowBuffer Original = R->RowBuffer();
  // The copy has to carry the full length too, since freeing and copying both depend on it.
  R->SetRowBuffer(Copy);
  EXPECT_EQ(R->GetBytes(1, IsNull).size(), 70000u);
  // Dispose frees the selected row, which is the copy. The first row is then selected again so
  // that R can clean it up.
  R->Dispose();
  R->SetRowBuffer(Original);
}

// A dataset that counts its references.
class TCountedDataSet : public RefCounted, public virtual IZDataSet {
 public:
  // Nobody reads from this dataset; it exists for its reference count.
  Ref<IZResultSet> GetResultSet() override { return nullptr; }
};

TEST(RowBufferBlocks, DataSetSlotsCountTheirReferences) {
  auto CS = Utf16Settings();
  Ref<TCountedDataSet> DataSet = MakeRef<TCountedDataSet>();
  {
    TRow R({stDataSet}, CS->Get());
    R->SetDataSet(1, DataSet);
    // One reference is held by the test and one by the slot. Each copy of the row adds one more,
    // and disposing of the copy takes it away again.
    EXPECT_EQ(DataSet->RefCount(), 2);
    PZRowBuffer Copy = R->AllocBuffer();
    R->CopyBuffer(R->RowBuffer(), Copy);
    EXPECT_EQ(DataSet->RefCount(), 3);
    R->DisposeBuffer(Copy);
    EXPECT_EQ(DataSet->RefCount(), 2);
    // Setting a null dataset releases the old one and makes the column NULL.
    R->SetDataSet(1, nullptr);
    EXPECT_EQ(DataSet->RefCount(), 1);
    EXPECT_TRUE(R->IsNull(1));
    // The slot is filled once more so that the end of the row has to release it; the count of 1
    // after the block checks that.
    R->SetDataSet(1, DataSet);
  }
  EXPECT_EQ(DataSet->RefCount(), 1);
}

// A LOB whose copy cannot be made.
class TUnclonableBlob : public TZAbstractBlob {
 public:
  TUnclonableBlob() : TZAbstractBlob("abc", 3) {}
  // Raises whatever the argument is, which breaks off CloneBuffer in the middle of a row.
  Ref<IZBlob> Clone(bool) override { throw EZSQLException("cannot read the LOB again"); }
};

TEST(RowBufferBlocks, CopyThatFailsHalfWayLeavesNothingShared) {
  auto CS = Utf16Settings();
  Ref<TCountedDataSet> DataSet = MakeRef<TCountedDataSet>();
  Ref<IZBlob> Second = TZAbstractBlob::CreateWithData("xyz", 3);
  {
    // The LOB that fails stands second. The text before it has its turn first, while the LOB and
    // the dataset after it are not reached, so their slots in the copy must not be left holding
    // the source's pointers.
    TRow R({stString, stBinaryStream, stBinaryStream, stDataSet}, CS->Get());
    R->SetString(1, u"text");
    R->SetBlob(2, MakeRef<TUnclonableBlob>());
    R->SetBlob(3, Second);
    R->SetDataSet(4, DataSet);
    PZRowBuffer Copy = R->AllocBuffer();
    EXPECT_THROW(R->CloneBuffer(R->RowBuffer(), Copy), EZSQLException);
    // The half-made copy holds no pointer of the source: freeing it releases
    // nothing that the source still owns.
    R->DisposeBuffer(Copy);
    // The test and the source row hold one reference each. If disposing of the half-made copy had
    // released the source's reference, the count would be 1.
    EXPECT_EQ(DataSet->RefCount(), 2);
    bool IsNull = false;
    EXPECT_EQ(R->GetBlob(3, IsNull)->GetString(), "xyz");
    EXPECT_EQ(R->GetString(1, IsNull), u"text");
  }
  EXPECT_EQ(DataSet->RefCount(), 1);
}

TEST(RowBufferBlocks, CopyOntoItselfKeepsTheRow) {
  auto CS = Utf16Settings();
  TRow R({stString, stBytes, stBinaryStream}, CS->Get());
  R->SetString(1, u"keep");
  R->SetBytes(2, TBytes{1, 2, 3});
  R->SetBlob(3, TZAbstractBlob::CreateWithData("lob", 3));
  // Source and target are the same row. Clearing the target before reading the source would
  // destroy the very values that are to be copied.
  R->CopyBuffer(R->RowBuffer(), R->RowBuffer());
  bool IsNull = false;
  EXPECT_EQ(R->GetString(1, IsNull), u"keep");
  EXPECT_EQ(R->GetBytes(2, IsNull), (TBytes{1, 2, 3}));
  EXPECT_EQ(R->GetBlob(3, IsNull)->GetString(), "lob");
}

// ---------------------------------------------------------------------------
// Getters: one row of every type, read as every kind
// ---------------------------------------------------------------------------

class RowGetters : public ::testing::Test {
 protected:
  // The column numbers match the list of 15 types that the tests calling this declare, so the list
  // and these calls have to change together. Several values sit just beyond a narrower type:
  // 4000000000 does not fit a signed 32-bit integer, and 5000000000 does not fit an unsigned one.
  void Fill(TRow& R) {
    R->SetBoolean(1, true);
    R->SetByte(2, 200);
    R->SetShort(3, -5);
    R->SetWord(4, 60000);
    R->SetSmall(5, -300);
    R->SetUInt(6, 4000000000u);
    R->SetInt(7, -70000);
    R->SetULong(8, 5000000000ull);
    // The low 32 bits of this value are 5, so a getter that merely cut it would return a
    // believable but wrong number.
    R->SetLong(9, (std::int64_t{1} << 32) + 5);
    R->SetFloat(10, 1.5f);
    R->SetDouble(11, 1.23456);
    R->SetCurrency(12, Currency::FromScaled(123456));
    R->SetBigDecimal(13, 2.75L);
    R->SetString(14, u"12abc");
    R->SetDate(15, 45000);
  }
  std::unique_ptr<TTestConSettings> CS = Utf16Settings();
};

// Marks a value GetInt must refuse.
constexpr std::int32_t kOutOfRange = INT32_MIN;
// Marks text that is no number: the integer getters raise.
constexpr std::int32_t kNoNumber = INT32_MIN + 1;

TEST_F(RowGetters, NumbersByKind) {
  TRow R({stBoolean, stByte, stShort, stWord, stSmall, stLongWord, stInteger, stULong, stLong, stFloat,
          stDouble, stCurrency, stBigDecimal, stString, stDate},
         CS->Get());
  Fill(R);
  bool N = false;
  struct Case {
    int Column;
    std::int32_t Int;
    std::int64_t Long;
    double Double;
    std::int64_t CurrencyScaled;
    bool Boolean;
  };
  // Integer getters cut the fraction, while currency rounds. 1.23456 in column 11 gives 1 as an
  // integer, but 12345.6 ten-thousandths become 12346 as currency.
  const Case Cases[] = {
      {1, 1, 1, 1, 10000, true},
      {2, 200, 200, 200, 2000000, true},
      {3, -5, -5, -5, -50000, true},
      {4, 60000, 60000, 60000, 600000000, true},
      {5, -300, -300, -300, -3000000, true},
      {6, kOutOfRange, 4000000000ll, 4e9, 40000000000000ll, true},
      {7, -70000, -70000, -70000, -700000000, true},
      {8, kOutOfRange, 5000000000ll, 5e9, 50000000000000ll, true},
      {9, kOutOfRange, (std::int64_t{1} << 32) + 5, 4294967301.0, 42949673010000ll, true},
      {10, 1, 1, 1.5, 15000, true},
      {11, 1, 1, 1.23456, 12346, true},
      {12, 12, 12, 12.3456, 123456, true},
      {13, 2, 2, 2.75, 27500, true},
      {14, kNoNumber, 0, 0, 0, false},  // "12abc" is no number: the numeric getters raise
      {15, 0, 0, 45000, 0, true},  // only GetDouble reads a date as a number
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Column);
    // A value a 32-bit integer cannot hold raises; it is never cut to its low bits.
    if (C.Int == kOutOfRange || C.Int == kNoNumber)
      EXPECT_THROW(R->GetInt(C.Column, N), EZSQLException);
    else
      EXPECT_EQ(R->GetInt(C.Column, N), C.Int);
    // The flag must be false even when the getter raised: a value that does not fit is not NULL.
    EXPECT_FALSE(N);
    if (C.Int == kNoNumber)
      EXPECT_THROW(R->GetLong(C.Column, N), EZSQLException);
    else
      EXPECT_EQ(R->GetLong(C.Column, N), C.Long);
    if (C.Int == kNoNumber)
      EXPECT_THROW(R->GetDouble(C.Column, N), EZSQLException);
    else
      EXPECT_DOUBLE_EQ(R->GetDouble(C.Column, N), C.Double);
    // Column 14 raises here as it does in the other numeric getters. The currency of the date in
    // column 15 is not checked.
    if (C.Int == kNoNumber) {
      EXPECT_THROW(R->GetCurrency(C.Column, N), EZSQLException);
    } else if (C.Column != 15) {
      EXPECT_EQ(R->GetCurrency(C.Column, N).Scaled, C.CurrencyScaled);
    }
    EXPECT_EQ(R->GetBoolean(C.Column, N), C.Boolean);
  }
  // GetFloat gives 0 for a date, although GetDouble returns its day number, 45000.
  EXPECT_EQ(R->GetFloat(15, N), 0.0f);
  // Unsigned and narrower reads of values they cannot hold raise too.
  EXPECT_THROW(R->GetByte(3, N), EZSQLException);
  // -5 has no unsigned form, so it raises instead of wrapping to a huge number.
  EXPECT_THROW(R->GetULong(3, N), EZSQLException);
  EXPECT_THROW(R->GetUInt(8, N), EZSQLException);
  // -70000 lies below -32768, the lowest value a 16-bit integer can hold.
  EXPECT_THROW(R->GetSmall(7, N), EZSQLException);
  EXPECT_EQ(R->GetWord(4, N), 60000);
  EXPECT_EQ(R->GetULong(8, N), 5000000000ull);
  EXPECT_EQ(R->GetByte(2, N), 200);
  EXPECT_EQ(R->GetUInt(6, N), 4000000000u);
  // Number text: what fits is converted, a fraction truncated.
  R->SetString(14, u"42.00");
  EXPECT_EQ(R->GetInt(14, N), 42);
  R->SetString(14, u"12.5");
  EXPECT_EQ(R->GetLong(14, N), 12);
  R->SetString(14, u"99999999999");
  // 99999999999 is above 2147483647 and raises for 32 bits, while the 64-bit getter just below
  // returns it whole.
  EXPECT_THROW(R->GetInt(14, N), EZSQLException);
  EXPECT_EQ(R->GetLong(14, N), 99999999999ll);
}

// ---------------------------------------------------------------------------
// Decimals: the exact value, converted per getter
// ---------------------------------------------------------------------------

// Marks a getter that must raise: the value does not fit its type.
constexpr std::int64_t kRaises = INT64_MIN + 1;

TEST(RowDecimals, EveryDigitIsKeptAndEachGetterAnswersOrRaises) {
  auto CS = Utf16Settings();
  TRow R({stBigDecimal}, CS->Get());
  // The two integer columns may hold kRaises. Text and Double are expected to work for each of the
  // values in the table.
  struct TCase {
    const char* Stored;
    const char* Text;  // what the text getters answer
    std::int64_t Long;
    std::int64_t CurrencyScaled;
    double Double;
  };
  // Currency is a 64-bit count of ten-thousandths, so it ends at 922337203685477.5807. With .58074
  // the value rounds down to that limit and gives INT64_MAX. With .58075 it rounds away from zero
  // to .5808 and is one too large, but its negative still fits, because INT64_MIN reaches one
  // further.
  const TCase Cases[] = {
      {"-9999999999999999999999999999.99999999", "-9999999999999999999999999999.99999999", kRaises, kRaises,
       -1e28},
      {"1234567890123456789.01234567", "1234567890123456789.01234567", 1234567890123456789ll, kRaises,
       1234567890123456789.0},
      {"1000000000000000", "1000000000000000", 1000000000000000ll, kRaises, 1e15},
      {"12345678901234567890123456789012345678901234567890", "12345678901234567890123456789012345678901234567890",
       kRaises, kRaises, 1.2345678901234568e49},
      {"0.000000000000000000000000000001", "0.000000000000000000000000000001", 0, 0, 1e-30},
      {"922337203685477.58074", "922337203685477.58074", 922337203685477ll, INT64_MAX, 922337203685477.58},
      {"922337203685477.58075", "922337203685477.58075", 922337203685477ll, kRaises, 922337203685477.58},
      {"-922337203685477.58075", "-922337203685477.58075", -922337203685477ll, INT64_MIN, -922337203685477.58},
      // Currency rounds half away from zero.
      {"12.34565", "12.34565", 12, 123457, 12.34565},
      {"-12.34565", "-12.34565", -12, -123457, -12.34565},
      {"1.50", "1.50", 1, 15000, 1.5},
      // Number text in other forms is kept as plain digits.
      {" +1.5E3 ", "1500", 1500, 15000000, 1500},
      {"-.5", "-0.5", 0, -5000, -0.5},
  };
  bool N = false;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Stored);
    const std::size_t Len = std::strlen(C.Stored);
    // The length is passed along and not found from a terminator, which also lets the empty text
    // below go in as a length of 0.
    R->SetPAnsiChar(1, C.Stored, &Len);
    EXPECT_EQ(PAnsi(&R.Accessor, 1), C.Text);
    EXPECT_EQ(R->GetString(1, N), ZConvertUTF8ToString(C.Text, zCP_UTF8));
    if (C.Long == kRaises)
      EXPECT_THROW(R->GetLong(1, N), EZSQLException);
    else
      EXPECT_EQ(R->GetLong(1, N), C.Long);
    if (C.CurrencyScaled == kRaises)
      EXPECT_THROW(R->GetCurrency(1, N), EZSQLException);
    else
      EXPECT_EQ(R->GetCurrency(1, N).Scaled, C.CurrencyScaled);
    EXPECT_DOUBLE_EQ(R->GetDouble(1, N), C.Double);
    // Any value other than zero is true. 1e-30 is therefore true although GetLong gives 0 for it.
    EXPECT_EQ(R->GetBoolean(1, N), C.Double != 0);
    EXPECT_FALSE(N);
  }
  // Text that is no number in C's syntax is refused and the value kept: a
  // decimal comma would otherwise read "1,000" as 1.
  R->SetPAnsiChar(1, "7.25");
  for (const char* NoNumber : {"abc", "1,25", "1,000", "", "12abc", "0x10"}) {
    SCOPED_TRACE(NoNumber);
    const std::size_t Len = std::strlen(NoNumber);
    EXPECT_THROW(R->SetPAnsiChar(1, NoNumber, &Len), EZSQLException);
    EXPECT_EQ(PAnsi(&R.Accessor, 1), "7.25");
  }
  R->SetPAnsiChar(1, "1234567890123456789.01234567");
  // The whole part needs 61 bits, which is too much for GetInt. GetULong can hold it and drops the
  // fraction.
  EXPECT_THROW(R->GetInt(1, N), EZSQLException);
  EXPECT_EQ(R->GetULong(1, N), 1234567890123456789ull);
  // A decimal that is not a finite number (a server's NaN) stays what it is.
  R->SetPAnsiChar(1, "NaN");
  EXPECT_EQ(PAnsi(&R.Accessor, 1), "NaN");
  EXPECT_TRUE(std::isnan(R->GetDouble(1, N)));
  EXPECT_THROW(R->GetLong(1, N), EZSQLException);
  EXPECT_THROW(R->GetCurrency(1, N), EZSQLException);
  // Blanks are removed and the short word is stored in its full form, so different spellings of
  // infinity read back alike.
  R->SetPAnsiChar(1, " -inf ");
  EXPECT_EQ(PAnsi(&R.Accessor, 1), "-Infinity");
  EXPECT_EQ(R->GetDouble(1, N), -std::numeric_limits<double>::infinity());
}

TEST(RowDecimals, SettersWriteTheExactValueOfEachType) {
  auto CS = Utf16Settings();
  TRow R({stBigDecimal}, CS->Get());
  // The setters store the text of the value, not its binary expansion. The double 0.1 becomes
  // "0.1", and 1e20 is written out in plain digits without an exponent. The 64-bit limits must
  // arrive with each digit in place, and true is stored as 1.
  const std::pair<std::function<void(TZRowAccessor*)>, const char*> Cases[] = {
      {[](TZRowAccessor* A) { A->SetBigDecimal(1, 2.75L); }, "2.75"},
      {[](TZRowAccessor* A) { A->SetDouble(1, 0.1); }, "0.1"},
      {[](TZRowAccessor* A) { A->SetDouble(1, 1e20); }, "100000000000000000000"},
      {[](TZRowAccessor* A) { A->SetCurrency(1, Currency::FromScaled(-123456)); }, "-12.3456"},
      {[](TZRowAccessor* A) { A->SetLong(1, INT64_MIN); }, "-9223372036854775808"},
      {[](TZRowAccessor* A) { A->SetULong(1, UINT64_MAX); }, "18446744073709551615"},
      {[](TZRowAccessor* A) { A->SetInt(1, -7); }, "-7"},
      {[](TZRowAccessor* A) { A->SetString(1, u"-98765432109876543210.5"); }, "-98765432109876543210.5"},
      {[](TZRowAccessor* A) { A->SetBoolean(1, true); }, "1"},
  };
  for (const auto& [Set, Text] : Cases) {
    SCOPED_TRACE(Text);
    Set(&R.Accessor);
    EXPECT_EQ(PAnsi(&R.Accessor, 1), Text);
  }
  R->SetNull(1);
  EXPECT_TRUE(R->IsNull(1));
}

TEST(RowDecimals, CopiesOwnTheirTextAndComparisonsGoByValue) {
  auto CS = Utf16Settings();
  TZColumnInfoList Columns = MakeColumns({stBigDecimal});
  TZRowAccessor A(Columns, CS->Get());
  // Listed in strictly ascending order, with the infinities at the two ends of the numbers and NaN
  // above both. The loop below relies on this order, so a new value has to go into its proper
  // place. "10" must stay at index 6 for the check of equal scales.
  const char* Ordered[] = {"-Infinity", "-10", "-9.5", "-0.000000000000000000000000000001", "0", "0.001",
                           "10", "99999999999999999999999999999999999999", "Infinity", "NaN"};
  std::vector<PZRowBuffer> Rows;
  for (const char* Text : Ordered) {
    Rows.push_back(A.AllocBuffer());
    A.SetRowBuffer(Rows.back());
    A.SetPAnsiChar(1, Text);
  }
  const TCompareFunc Asc = A.GetCompareFunc(1, ckAscending);
  const TCompareFunc Eq = A.GetCompareFunc(1, ckEquals);
  // Each pair of neighbours is compared both ways, so a comparison that answered "less" in both
  // directions would be caught.
  for (std::size_t I = 0; I + 1 < Rows.size(); ++I) {
    SCOPED_TRACE(Ordered[I]);
    EXPECT_LT(A.CompareBuffer(Rows[I], Rows[I + 1], 1, Asc), 0);
    EXPECT_GT(A.CompareBuffer(Rows[I + 1], Rows[I], 1, Asc), 0);
    EXPECT_NE(A.CompareBuffer(Rows[I], Rows[I + 1], 1, Eq), 0);
  }
  // The same value with another scale is equal, not changed.
  PZRowBuffer Scaled = A.AllocBuffer();
  A.SetRowBuffer(Scaled);
  A.SetPAnsiChar(1, "10.000");
  // Rows[6] holds "10". The texts "10" and "10.000" differ, so this passes just because the
  // comparison goes by value.
  EXPECT_EQ(A.CompareBuffer(Scaled, Rows[6], 1, Eq), 0);
  // A copy keeps the text when the original goes.
  PZRowBuffer Copy = A.AllocBuffer();
  A.CopyBuffer(Rows.back(), Copy);
  A.DisposeBuffer(Rows.back());
  // The row has been freed already; removing it from the list keeps the last loop from freeing it
  // again.
  Rows.pop_back();
  A.SetRowBuffer(Copy);
  EXPECT_EQ(PAnsi(&A, 1), "NaN");
  // Rows from AllocBuffer are released by hand here, one DisposeBuffer for each.
  A.DisposeBuffer(Copy);
  A.DisposeBuffer(Scaled);
  for (PZRowBuffer Row : Rows) A.DisposeBuffer(Row);
}

// A floating value beyond the currency range raises; it never wraps to the
// range's lowest value.
TEST(RowDecimals, CurrencyOfAFloatBeyondTheRangeRaises) {
  auto CS = Utf16Settings();
  TRow R({stDouble}, CS->Get());
  bool N = false;
  // 1e20 would need 1e24 ten-thousandths, far above the 64-bit limit of about 9.2e18. -1e15 would
  // need -1e19 and falls below the lower limit in the same way.
  R->SetDouble(1, 1e20);
  EXPECT_THROW(R->GetCurrency(1, N), EZSQLException);
  R->SetDouble(1, -1e15);
  EXPECT_THROW(R->GetCurrency(1, N), EZSQLException);
  R->SetDouble(1, -12.5);
  EXPECT_EQ(R->GetCurrency(1, N).Scaled, -125000);
}

// A currency flagged as not held is present, and every read of it raises:
// the getters of each type, GetValue, the in-place slot read and a
// comparison; a copy keeps the flag and a setter or SetNull clears it.
TEST(RowDecimals, ACurrencyNotHeldIsPresentAndEveryReadRaises) {
  auto CS = Utf16Settings();
  TZColumnInfoList Columns = MakeColumns({stCurrency, stInteger});
  TZRowAccessor A(Columns, CS->Get());
  PZRowBuffer Flagged = A.AllocBuffer();
  PZRowBuffer Other = A.AllocBuffer();
  A.SetRowBuffer(Other);
  A.SetCurrency(1, Currency::FromScaled(5));
  A.SetRowBuffer(Flagged);
  // The second column holds an ordinary value, so the test can show that the flag touches one
  // column and not the whole row.
  A.SetInt(2, 7);
  A.SetValueNotHeld(1);
  bool N = true;
  EXPECT_FALSE(A.IsNull(1));
  const std::function<void()> Reads[] = {
      [&] { A.GetCurrency(1, N); }, [&] { A.GetDouble(1, N); },        [&] { A.GetLong(1, N); },
      [&] { A.GetString(1, N); },   [&] { A.GetBigDecimal(1, N); },    [&] { A.GetValue(1); },
  };
  for (const auto& Read : Reads) EXPECT_THROW(Read(), EZValueNotHeld);
  // The slot read answers false where the getters raise. A caller that reads in place has to check
  // the result before it uses Slot.
  std::int64_t Slot = 1;
  EXPECT_FALSE(A.ReadFixedSlot(1, stCurrency, Slot, N));
  EXPECT_EQ(A.GetInt(2, N), 7);
  // Ordering needs the value of both rows, so one flagged side is enough to raise.
  EXPECT_THROW(A.CompareBuffer(Flagged, Other, 1, A.GetCompareFunc(1, ckAscending)), EZValueNotHeld);
  PZRowBuffer Copy = A.AllocBuffer();
  A.CopyBuffer(Flagged, Copy);
  A.SetRowBuffer(Copy);
  EXPECT_THROW(A.GetCurrency(1, N), EZValueNotHeld);
  A.SetNull(1);
  EXPECT_TRUE(A.IsNull(1));
  // After SetNull the same getter no longer raises; it reports NULL through N.
  A.GetCurrency(1, N);
  EXPECT_TRUE(N);
  A.SetRowBuffer(Flagged);
  // Writing a real value clears the flag, and the column reads normally again.
  A.SetCurrency(1, Currency::FromScaled(12));
  EXPECT_EQ(A.GetCurrency(1, N).Scaled, 12);
  EXPECT_FALSE(N);
  for (PZRowBuffer Row : {Flagged, Other, Copy}) A.DisposeBuffer(Row);
}

// The floating setters keep NaN and the infinities as the words a server
// sends for them (a NUMERIC 'NaN' edited through a float goes back as NaN,
// not 0); the getters read the words back.
TEST(RowDecimals, FloatingSettersKeepNotANumberAndTheInfinitiesAsWords) {
  auto CS = Utf16Settings();
  TRow R({stBigDecimal}, CS->Get());
  constexpr double Inf = std::numeric_limits<double>::infinity();
  // Value is what the floating getters must give back for the stored word. Infinity goes through
  // the double, float and extended setters between them, so each width is covered.
  const struct {
    std::function<void(TZRowAccessor*)> Set;
    const char* Text;
    double Value;
  } Cases[] = {
      {[](TZRowAccessor* A) { A->SetDouble(1, std::nan("")); }, "NaN", std::nan("")},
      {[](TZRowAccessor* A) { A->SetFloat(1, -std::numeric_limits<float>::infinity()); }, "-Infinity", -Inf},
      {[](TZRowAccessor* A) { A->SetBigDecimal(1, std::numeric_limits<Extended>::infinity()); }, "Infinity", Inf},
      {[](TZRowAccessor* A) { A->SetDouble(1, -Inf); }, "-Infinity", -Inf},
  };
  bool N = false;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    // Starts from an ordinary number, so a setter that silently did nothing would be noticed.
    R->SetPAnsiChar(1, "7.25");
    Case.Set(&R.Accessor);
    EXPECT_EQ(PAnsi(&R.Accessor, 1), Case.Text);
    EXPECT_EQ(R->GetString(1, N), Utf16(Case.Text));
    // Not-a-number is unequal even to itself, so it has to be tested with isnan and not with
    // EXPECT_EQ.
    if (std::isnan(Case.Value)) {
      EXPECT_TRUE(std::isnan(R->GetDouble(1, N)));
      EXPECT_TRUE(std::isnan(R->GetBigDecimal(1, N)));
    } else {
      EXPECT_EQ(R->GetDouble(1, N), Case.Value);
      EXPECT_EQ(R->GetBigDecimal(1, N), static_cast<Extended>(Case.Value));
    }
    EXPECT_TRUE(R->GetBoolean(1, N));
    // Neither the infinities nor NaN have an integer or currency value, so these getters raise and
    // do not answer 0.
    EXPECT_THROW(R->GetLong(1, N), EZSQLException);
    EXPECT_THROW(R->GetCurrency(1, N), EZSQLException);
    EXPECT_FALSE(N);
  }
}

// The decimal slot takes exactly the text the floating getters read (C's
// syntax, blanks around, the non-finite words) and refuses the rest on
// every text road, keeping the value it had.
TEST(RowDecimals, TheSlotTakesTheSyntaxOfTheFloatingReaderAndNoOther) {
  // Blanks and tabs around a number are accepted, but a line break after it is not. Accepted text
  // is rewritten as plain digits: "7." becomes "7" and "-.5e1" becomes "-5". The scale in "2.50"
  // and the sign in "-0" are kept.
  const struct {
    const char* Text;
    const char* Stored;  // nullptr: refused
  } Cases[] = {{".", nullptr},        {"-.", nullptr},         {"1.5.", nullptr},   {"+-5", nullptr},
               {".e5", nullptr},      {"e5", nullptr},         {"1e", nullptr},     {"1e+-5", nullptr},
               {"1,5", nullptr},      {"1 2", nullptr},        {"--1", nullptr},    {"+", nullptr},
               {"", nullptr},         {"0x10", nullptr},       {"infinit", nullptr}, {"1.5\n", nullptr},
               {"7.", "7"},           {"+.5", "0.5"},          {"-.5e1", "-5"},     {" 1e3 ", "1000"},
               {"\t2.50\t", "2.50"}, {"-0", "-0"},             {"1e-5", "0.00001"}, {"nan", "NaN"},
               {"-INF", "-Infinity"}, {"+Infinity", "Infinity"}};
  for (auto MakeSettings : {RawUtf8Settings, Utf16Settings}) {
    const auto CS = MakeSettings();
    TRow R({stBigDecimal}, CS->Get());
    for (const auto& Case : Cases) {
      SCOPED_TRACE(Case.Text);
      const std::size_t Len = std::strlen(Case.Text);
      bool FloatReads = true;
      try {
        // The floating reader is asked about the same text first. The check below fails if the
        // table and that reader ever disagree on what a number is.
        FloatFromNumberText<double>(Case.Text, Len, 1);
      } catch (const EZSQLException&) {
        FloatReads = false;
      }
      EXPECT_EQ(FloatReads, Case.Stored != nullptr);
      // The same text goes in through the two 8-bit setters and the two UTF-16 setters, and all
      // four must give the same verdict.
      const std::function<void()> Roads[] = {[&] { R->SetPAnsiChar(1, Case.Text, &Len); },
                                             [&] { R->SetRawByteString(1, Case.Text); },
                                             [&] { R->SetString(1, Utf16(Case.Text)); },
                                             [&] { R->SetUnicodeString(1, Utf16(Case.Text)); }};
      for (const auto& Set : Roads) {
        // The value is reset for each setter; otherwise the result of the one before could pass
        // for the result of this one.
        R->SetPAnsiChar(1, "7.25");
        if (Case.Stored == nullptr) {
          EXPECT_THROW(Set(), EZSQLException);
          EXPECT_EQ(PAnsi(&R.Accessor, 1), "7.25");
        } else {
          Set();
          EXPECT_EQ(PAnsi(&R.Accessor, 1), Case.Stored);
        }
      }
    }
  }
}

// A refused value leaves a NULL decimal NULL on every setter road.
TEST(RowDecimals, ARefusedSetLeavesANullDecimalNull) {
  auto CS = Utf16Settings();
  TRow R({stBigDecimal}, CS->Get());
  // The last two entries are long double numbers beyond what a double can hold: 1e-2000 would
  // become 0 and -1e4000 would become infinity. They are refused, so neither is stored as a
  // different value.
  const std::function<void(TZRowAccessor*)> Refused[] = {
      [](TZRowAccessor* A) { A->SetUnicodeString(1, u"abc"); },
      [](TZRowAccessor* A) { A->SetString(1, u"1,5"); },
      [](TZRowAccessor* A) {
        const std::size_t Len = 4;
        A->SetPWideChar(1, u"1.5.", &Len);
      },
      [](TZRowAccessor* A) { A->SetPAnsiChar(1, "abc"); },
      [](TZRowAccessor* A) { A->SetRawByteString(1, "+-5"); },
      [](TZRowAccessor* A) { A->SetBigDecimal(1, 1e-2000L); },
      [](TZRowAccessor* A) { A->SetBigDecimal(1, -1e4000L); },
  };
  for (std::size_t I = 0; I < std::size(Refused); ++I) {
    SCOPED_TRACE(I);
    // Each case starts from NULL again, so a setter that marked the column present before checking
    // its value would show.
    R->SetNull(1);
    EXPECT_THROW(Refused[I](&R.Accessor), EZSQLException);
    EXPECT_TRUE(R->IsNull(1));
    bool N = false;
    // A NULL decimal reads as 0, and the flag alone tells it apart from a stored zero.
    EXPECT_EQ(R->GetDouble(1, N), 0);
    EXPECT_TRUE(N);
  }
}

// A value set from a part of the column's own content is read before the
// column's block goes (the road of a caller that trims what it read).
TEST(RowBufferBlocks, AValueSetFromAPartOfItsOwnContentIsCopiedFirst) {
  for (auto MakeSettings : {RawUtf8Settings, Utf16Settings}) {
    const auto CS = MakeSettings();
    TRow R({stBigDecimal, stBytes}, CS->Get());
    bool N = false;
    R->SetPAnsiChar(1, "-1234567890.5");
    std::size_t Len = 0;
    const char* OwnText = R->GetPAnsiChar(1, N, Len);
    // OwnText points into the column's own text of 13 characters. Leaving out the minus sign gives
    // 12, starting one character later. If the setter freed the block before copying, it would
    // read freed memory.
    const std::size_t Rest = Len - 1;
    R->SetPAnsiChar(1, OwnText + 1, &Rest);
    EXPECT_EQ(PAnsi(&R.Accessor, 1), "1234567890.5");
    const std::uint8_t Bytes[] = {1, 2, 3, 4, 5, 6};
    R->SetBytes(2, Bytes, 6);
    std::uint32_t Count = 0;
    const auto* Own = static_cast<const std::uint8_t*>(R->GetBytes(2, N, Count));
    // The same holds for bytes: five of the six are written back from the block that is about to
    // be replaced.
    R->SetBytes(2, Own + 1, Count - 1);
    EXPECT_EQ(R->GetBytes(2, N), TBytes({2, 3, 4, 5, 6}));
  }
}

// Text that is no date or time reads as NULL; midnight and the calendar's
// first day are values.
TEST_F(RowGetters, DateTextIsAValueOrNull) {
  TRow R({stString, stString, stString}, CS->Get());
  R->SetString(1, u"no date");
  // This date is day 0, so it reads as 0 exactly like the failed text in column 1. The flag N is
  // what separates the two; midnight in column 3 is the same case for times.
  R->SetString(2, u"1899-12-30");
  R->SetString(3, u"00:00:00");
  bool N = false;
  EXPECT_EQ(R->GetDate(1, N), 0);
  EXPECT_TRUE(N);
  EXPECT_EQ(R->GetTimestamp(1, N), 0);
  EXPECT_TRUE(N);
  EXPECT_EQ(R->GetDate(2, N), 0);
  EXPECT_FALSE(N);
  EXPECT_EQ(R->GetTime(3, N), 0);
  EXPECT_FALSE(N);
}

TEST_F(RowGetters, TextOfEveryKind) {
  TRow R({stBoolean, stByte, stShort, stWord, stSmall, stLongWord, stInteger, stULong, stLong, stFloat,
          stDouble, stCurrency, stBigDecimal, stString, stDate},
         CS->Get());
  Fill(R);
  // The expected texts follow the column order of Fill. The 8-bit and the UTF-16 getter must
  // produce the same text for each type, and text that is no number is returned unchanged.
  const char* Expected[] = {"True",       "200",     "-5",         "60000",      "-300",
                            "4000000000", "-70000",  "5000000000", "4294967301", "1.5",
                            "1.23456",    "12.3456", "2.75",       "12abc",      "2023-03-15"};
  bool N = false;
  for (int I = 1; I <= 15; ++I) {
    SCOPED_TRACE(I);
    std::size_t Len = 0;
    const char* P = R->GetPAnsiChar(I, N, Len);
    EXPECT_EQ(Text(P, Len), Expected[I - 1]);
    EXPECT_EQ(Utf8(R->GetString(I, N)), Expected[I - 1]);
  }
}

TEST_F(RowGetters, NullColumnGivesZeroValuesAndNilText) {
  TRow R({stInteger, stString, stBinaryStream}, CS->Get());
  bool N = false;
  EXPECT_EQ(R->GetInt(1, N), 0);
  EXPECT_TRUE(N);
  // A wrong starting value shows that the getter sets the length to 0 for NULL and does not leave
  // it alone.
  std::size_t Len = 99;
  EXPECT_EQ(R->GetPAnsiChar(1, N, Len), nullptr);
  EXPECT_EQ(Len, 0u);
  EXPECT_EQ(R->GetPWideChar(2, N, Len), nullptr);
  EXPECT_EQ(R->GetValue(1).VType, vtNull);
  EXPECT_EQ(R->GetBinaryStream(3, N), nullptr);
  EXPECT_TRUE(N);
}

TEST_F(RowGetters, BooleanWordsFromText) {
  TRow R({stString}, CS->Get());
  bool N = false;
  // Text is true for the words yes and true in either case, and trailing blanks do not matter. The
  // digit "1" is not such a word and reads as false, although a numeric column holding 1 reads as
  // true.
  const std::pair<const char16_t*, bool> Cases[] = {{u"yes", true}, {u"TRUE", true},   {u"1", false},
                                                    {u"no", false}, {u"12abc", false}, {u"Y  ", true}};
  for (const auto& [Value, Expected] : Cases) {
    R->SetString(1, Value);
    EXPECT_EQ(R->GetBoolean(1, N), Expected) << Utf8(Value);
  }
}

TEST_F(RowGetters, GuidTextAndRawBytes) {
  TRow R({stGUID, stDouble, stBinaryStream}, CS->Get());
  const TGUID G = MakeGuid("01234567-89AB-CDEF-0123-456789ABCDEF");
  // The 16 bytes are stored as they are; the text getters add the braces.
  R->SetBytes(1, &G, 16);
  bool N = false;
  EXPECT_EQ(PAnsi(&R.Accessor, 1), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(R->GetString(1, N), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  R->SetDouble(2, 2.5);
  // For a number, GetBytes returns the raw 8 bytes of its slot and not its text, so copying them
  // back into a double restores the value.
  const TBytes Bytes = R->GetBytes(2, N);
  ASSERT_EQ(Bytes.size(), 8u);
  double D;
  std::memcpy(&D, Bytes.data(), 8);
  EXPECT_EQ(D, 2.5);
  // A binary LOB reads as widened bytes, and as no 8-bit text.
  R->SetBlob(3, TZAbstractBlob::CreateWithData("AB", 2));
  EXPECT_EQ(R->GetString(3, N), u"AB");
  EXPECT_EQ(PAnsi(&R.Accessor, 3), "");
}

TEST_F(RowGetters, DatesFromTextFallBackToTimestamps) {
  TRow R({stString, stString, stTimestamp}, CS->Get());
  R->SetString(1, u"2023-03-15 06:00:00");
  bool N = false;
  EXPECT_DOUBLE_EQ(R->GetDate(1, N), 45000.0);
  // A day is 1.0, so 06:00 is 0.25. GetDate drops this part and GetTime keeps nothing else.
  EXPECT_DOUBLE_EQ(R->GetTime(1, N), 0.25);
  EXPECT_DOUBLE_EQ(R->GetTimestamp(1, N), 45000.25);
  // Empty text gives 0 without being NULL, in contrast to text that cannot be read as a date.
  R->SetString(2, u"");
  EXPECT_EQ(R->GetDate(2, N), 0);
  EXPECT_FALSE(N);
  R->SetTimestamp(3, 45000.75);
  EXPECT_DOUBLE_EQ(R->GetDate(3, N), 45000.0);
  EXPECT_DOUBLE_EQ(R->GetTime(3, N), 0.75);
}

TEST_F(RowGetters, DateTextLengthIsTheFormattedLength) {
  // A format whose text is shorter than what it produces: the length must
  // be that of the text, not of the format.
  CS->Settings.DisplayFormatSettings.DateTimeFormat = u"YYYY-MM-DD HH:NN:SS.ZZZ";
  // The format itself has 23 characters. A getter that trusted this length of 10 would return just
  // the date and lose the time.
  CS->Settings.DisplayFormatSettings.DateTimeFormatLen = 10;
  TRow R({stTimestamp}, CS->Get());
  R->SetTimestamp(1, 45000.5);
  bool N = false;
  std::size_t Len = 0;
  const char* P = R->GetPAnsiChar(1, N, Len);
  const RawByteString Expected =
      DateTimeToRawSQLTimeStamp(45000.5, CS->Settings.DisplayFormatSettings, false);
  EXPECT_EQ(Text(P, Len), Expected);
  // The wide getter is measured separately, because it also reports a length of its own.
  const char16_t* W = R->GetPWideChar(1, N, Len);
  EXPECT_EQ(UnicodeString(W, Len),
            DateTimeToUnicodeSQLTimeStamp(45000.5, CS->Settings.DisplayFormatSettings, false));
}

TEST_F(RowGetters, BlobAndValueKinds) {
  TRow R({stInteger, stBinaryStream, stByte, stArray, stCurrency, stUnicodeString}, CS->Get());
  bool N = false;
  EXPECT_THROW(R->GetBlob(1, N), EZSQLException);
  // Marking the column present and then NULL again must leave no LOB in the slot.
  R->SetNotNull(2);
  R->SetNull(2);
  // A NULL LOB column still returns an object, empty and with N set, so the caller has something
  // to work with.
  Ref<IZBlob> Blob = R->GetBlob(2, N);
  ASSERT_TRUE(Blob);
  EXPECT_TRUE(Blob->IsEmpty());
  EXPECT_TRUE(N);
  bool SlotNull = false;
  void* Slot;
  std::memcpy(&Slot, R->GetColumnData(2, SlotNull), sizeof(Slot));
  // The object returned above was not stored in the row: reading must not change the slot.
  EXPECT_EQ(Slot, nullptr);

  R->SetByte(3, 200);
  EXPECT_EQ(R->GetValue(3).VType, vtUInteger);
  EXPECT_EQ(R->GetValue(3).VUInteger, 200u);
  // An array column that is marked present still gives vtNull, so a caller cannot tell from
  // GetValue that it is present.
  R->SetNotNull(4);
  EXPECT_EQ(R->GetValue(4).VType, vtNull);
  R->SetCurrency(5, Currency::FromScaled(15000));
  EXPECT_EQ(R->GetValue(5).VType, vtFloat);
  // 1.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(R->GetValue(5).VFloat, 1.5L);
  R->SetString(6, u"ü");
  EXPECT_EQ(R->GetValue(6).VType, vtUnicodeString);
  EXPECT_EQ(R->GetValue(6).VUnicodeString, u"ü");
}

TEST(RowGettersRaw, RawTextConvertsBothWays) {
  auto CS = Raw1252Settings();
  TRow R({stString}, CS->Get());
  EXPECT_TRUE(R->IsRaw());
  // In code page 1252 the accented letter is the single byte E9, so the stored text has 4 bytes.
  // The UTF-8 getter has to convert it to the two bytes C3 A9.
  R->SetString(1, u"caf\u00e9");
  bool N = false;
  std::size_t Len = 0;
  const char* P = R->GetPAnsiChar(1, N, Len);
  EXPECT_EQ(std::string(P, Len), "caf\xe9");
  EXPECT_EQ(R->GetUnicodeString(1, N), u"caf\u00e9");
  EXPECT_EQ(R->GetUTF8String(1, N), "caf\xc3\xa9");
  const TZCharRec Rec = R->GetCharRec(1, N);
  EXPECT_EQ(Rec.CP, 1252);
  EXPECT_EQ(Rec.Len, 4u);
}

// ---------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------

TEST(RowSetters, ConversionsIntoEachColumnType) {
  auto CS = Utf16Settings();
  TRow R({stInteger, stString, stCurrency, stDate, stTimestamp, stGUID, stBoolean}, CS->Get());
  bool N = false;
  struct Case {
    const char* What;
    std::function<void()> Set;
    std::function<void()> Check;
  };
  // The cases share one row and run in order, and some build on what an earlier one left behind.
  // The SetTime case expects the date 45000 that the case before the previous one stored in column
  // 4.
  const Case Cases[] = {
      {"double truncates into an integer", [&] { R->SetDouble(1, 2.9); },
       [&] { EXPECT_EQ(R->GetInt(1, N), 2); }},
      {"negative double truncates toward zero", [&] { R->SetDouble(1, -2.9); },
       [&] { EXPECT_EQ(R->GetInt(1, N), -2); }},
      {"text that is no number stores 0", [&] { R->SetString(1, u"abc"); },
       [&] {
         // An integer column takes such text as 0 and becomes present, whereas a decimal column
         // refuses the same text and keeps its value.
         EXPECT_EQ(R->GetInt(1, N), 0);
         EXPECT_FALSE(R->IsNull(1));
       }},
      {"int into text", [&] { R->SetInt(2, 5); }, [&] { EXPECT_EQ(R->GetString(2, N), u"5"); }},
      {"boolean into text", [&] { R->SetBoolean(2, true); }, [&] { EXPECT_EQ(R->GetString(2, N), u"True"); }},
      {"double into text", [&] { R->SetDouble(2, 0.1); }, [&] { EXPECT_EQ(R->GetString(2, N), u"0.1"); }},
      {"int into currency", [&] { R->SetInt(3, 7); }, [&] { EXPECT_EQ(R->GetCurrency(3, N).Scaled, 70000); }},
      {"text into currency", [&] { R->SetString(3, u"12.34"); },
       [&] { EXPECT_EQ(R->GetCurrency(3, N).Scaled, 123400); }},
      {"int into a date leaves the date",
       [&] {
         R->SetDate(4, 45000);
         R->SetInt(4, 3);
       },
       [&] { EXPECT_EQ(R->GetDate(4, N), 45000); }},
      {"SetDate drops the time of a timestamp", [&] { R->SetDate(5, 45000.75); },
       [&] { EXPECT_EQ(R->GetTimestamp(5, N), 45000); }},
      {"SetTime on a date leaves the date alone but makes it present",
       [&] {
         // SetNull changes the flag but leaves the 8 bytes of the date in place. SetTime then
         // makes the column present without writing to it, so the old date shows again.
         R->SetNull(4);
         R->SetTime(4, 0.5);
       },
       [&] {
         EXPECT_FALSE(R->IsNull(4));
         EXPECT_EQ(R->GetDate(4, N), 45000);
       }},
      {"text into a timestamp", [&] { R->SetString(5, u"2023-03-15 18:00:00"); },
       [&] { EXPECT_DOUBLE_EQ(R->GetTimestamp(5, N), 45000.75); }},
      {"36-character GUID text", [&] { R->SetString(6, u"01234567-89AB-CDEF-0123-456789ABCDEF"); },
       [&] { EXPECT_EQ(R->GetString(6, N), u"{01234567-89AB-CDEF-0123-456789ABCDEF}"); }},
      {"38-character GUID text", [&] { R->SetString(6, u"{11234567-89AB-CDEF-0123-456789ABCDEF}"); },
       [&] { EXPECT_EQ(R->GetString(6, N), u"{11234567-89AB-CDEF-0123-456789ABCDEF}"); }},
      {"37-character GUID text makes the column NULL",
       [&] { R->SetString(6, u"{01234567-89AB-CDEF-0123-456789ABCDEF"); },
       [&] { EXPECT_TRUE(R->IsNull(6)); }},
      {"15 bytes into a GUID make it NULL",
       [&] {
         const std::uint8_t Bytes[16] = {};
         // A valid 16-byte value makes the column present first. Without it the column might have
         // been NULL already, and the check would prove nothing.
         R->SetBytes(6, Bytes, 16);
         R->SetBytes(6, Bytes, 15);
       },
       [&] { EXPECT_TRUE(R->IsNull(6)); }},
      {"true stores 0xFFFF", [&] { R->SetBoolean(7, true); },
       [&] {
         bool IsNull = false;
         std::uint16_t Raw;
         // The two bytes are read straight from the slot, since GetBoolean would not show which
         // bits are stored.
         std::memcpy(&Raw, R->GetColumnData(7, IsNull), 2);
         EXPECT_EQ(Raw, 0xFFFF);
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // Setting and checking stay together, because the next case may overwrite the same column.
    C.Set();
    C.Check();
  }
}

TEST(RowSetters, RefusalsAndNullHandling) {
  auto CS = Utf16Settings();
  TRow R({stInteger, stString, stBinaryStream}, CS->Get());
  const std::uint8_t Bytes[2] = {1, 2};
  try {
    R->SetBytes(1, Bytes, 2);
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_EQ(std::string(E.what()), "Convertion is not possible for column 1 from Integer to Bytes");
  }
  // The column type is checked even when the argument is null, so a null stream or LOB does not
  // pass as a way to set NULL here.
  EXPECT_THROW(R->SetAsciiStream(1, nullptr), EZSQLException);
  EXPECT_THROW(R->SetBlob(1, nullptr), EZSQLException);

  R->SetString(2, u"abc");
  R->SetNull(2);
  bool N = false;
  std::size_t Len = 7;
  EXPECT_EQ(R->GetPWideChar(2, N, Len), nullptr);
  EXPECT_TRUE(N);
  // The text was released by SetNull, so making the column present again gives an empty text and
  // not "abc".
  R->SetNotNull(2);
  EXPECT_EQ(R->GetString(2, N), u"");
  EXPECT_FALSE(N);

  R->SetNotNull(3);
  Ref<IZBlob> Lob = R->GetBlob(3, N);
  ASSERT_TRUE(Lob);
  EXPECT_FALSE(N);
  // The first SetNotNull created an empty LOB. A second one must keep it, or references already
  // handed out would no longer belong to the row.
  R->SetNotNull(3);
  EXPECT_EQ(R->GetBlob(3, N).get(), Lob.get());
  // AddRef returns the count after adding, so subtracting 1 gives the count before the call; the
  // Release that follows undoes the addition.
  const int Before = Lob->AddRef() - 1;
  Lob->Release();
  R->SetBlob(3, nullptr);
  EXPECT_TRUE(R->IsNull(3));
  // The row held exactly one of the references, so clearing the slot lowers the count by one while
  // Lob stays usable.
  EXPECT_EQ(Lob->AddRef() - 1, Before - 1);
  Lob->Release();
}

TEST(RowSetters, CharRecValues) {
  auto CS = Raw1252Settings();
  TRow R({stString}, CS->Get());
  const char Bytes[] = "\xe9t\xe9";
  TZVariant V = EncodeCharRec(TZCharRec{3, Bytes, 1252});
  // The record has the same code page as the column, so its bytes go in unchanged.
  R->SetValue(1, V);
  EXPECT_EQ(PAnsi(&R.Accessor, 1), "\xe9t\xe9");
  V = EncodeCharRec(TZCharRec{2, "ok", zCP_us_ascii});
  R->SetValue(1, V);
  EXPECT_EQ(PAnsi(&R.Accessor, 1), "ok");
  const char Utf8Text[] = "\xc3\xa9";
  V = EncodeCharRec(TZCharRec{2, Utf8Text, zCP_UTF8});
  // The UTF-8 pair C3 A9 has to be converted to the column's code page and ends up as the one byte
  // E9.
  R->SetValue(1, V);
  EXPECT_EQ(PAnsi(&R.Accessor, 1), "\xe9");
}

// ---------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------

// Rows of one column, sorted with the accessor's comparison.
class RowCompare : public ::testing::Test {
 protected:
  // Has to run before NewRow. It replaces the accessor, so rows made by an earlier accessor must
  // be disposed of first.
  void MakeRows(std::initializer_list<TZSQLType> Types, PZConSettings CS) {
    Columns = MakeColumns(Types);
    Accessor = std::make_unique<TZRowAccessor>(Columns, CS);
  }
  // Leaves the new row selected. A Fill that does nothing gives a row whose columns are all NULL,
  // which several tests rely on.
  PZRowBuffer NewRow(const std::function<void(TZRowAccessor&)>& Fill) {
    PZRowBuffer Row = Accessor->AllocBuffer();
    Accessor->SetRowBuffer(Row);
    Fill(*Accessor);
    // TearDown frees whatever is in Rows, so a test must not dispose of a listed row without also
    // removing it from the list.
    Rows.push_back(Row);
    return Row;
  }
  // The function is looked up anew for each call, since it depends on both the column's type and
  // the kind of comparison.
  int Compare(PZRowBuffer A, PZRowBuffer B, TComparisonKind Kind, int Column = 1) {
    return Accessor->CompareBuffer(A, B, Column, Accessor->GetCompareFunc(Column, Kind));
  }
  void TearDown() override {
    for (PZRowBuffer Row : Rows) Accessor->DisposeBuffer(Row);
  }
  // Indexes of Rows sorted by column 1 with Kind (insertion sort with the
  // comparison, so that an inconsistent comparison shows).
  std::vector<int> SortedIndexes(TComparisonKind Kind) {
    std::vector<int> Order;
    for (std::size_t I = 0; I < Rows.size(); ++I) {
      // Rows that compare equal are passed over, so the new index goes behind them and equal rows
      // keep the order in which they were made.
      auto Pos = Order.begin();
      while (Pos != Order.end() && Compare(Rows[static_cast<std::size_t>(*Pos)], Rows[I], Kind) <= 0) ++Pos;
      Order.insert(Pos, static_cast<int>(I));
    }
    return Order;
  }

  // Members are destroyed in reverse order, so the accessor goes before the columns and the
  // settings it was built from.
  std::unique_ptr<TTestConSettings> CS = Utf16Settings();
  TZColumnInfoList Columns;
  std::unique_ptr<TZRowAccessor> Accessor;
  std::vector<PZRowBuffer> Rows;
};

TEST_F(RowCompare, IntegersAndCurrencySortWithNullFirst) {
  MakeRows({stInteger}, CS->Get());
  NewRow([](TZRowAccessor& A) { A.SetInt(1, 7); });
  NewRow([](TZRowAccessor&) {});
  NewRow([](TZRowAccessor& A) { A.SetInt(1, -5); });
  NewRow([](TZRowAccessor& A) { A.SetInt(1, 0); });
  // The rows are 7, NULL, -5 and 0 with indexes 0 to 3. Ascending order is therefore NULL, -5, 0,
  // 7, which is 1, 2, 3, 0.
  EXPECT_EQ(SortedIndexes(ckAscending), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(SortedIndexes(ckDescending), (std::vector<int>{0, 3, 2, 1}));

  // A comparison by 32-bit subtraction would fail here: the lowest value minus 1 does not fit, and
  // a wrapped result would come out positive and call the smaller number greater.
  PZRowBuffer Min = NewRow([](TZRowAccessor& A) { A.SetInt(1, std::numeric_limits<std::int32_t>::min()); });
  PZRowBuffer One = NewRow([](TZRowAccessor& A) { A.SetInt(1, 1); });
  EXPECT_LT(Compare(Min, One, ckAscending), 0);
  EXPECT_GT(Compare(One, Min, ckAscending), 0);
}

TEST_F(RowCompare, BooleanTrueSortsFirstAndEqualityIgnoresTheBits) {
  MakeRows({stBoolean}, CS->Get());
  PZRowBuffer T = NewRow([](TZRowAccessor& A) { A.SetBoolean(1, true); });
  PZRowBuffer F = NewRow([](TZRowAccessor& A) { A.SetBoolean(1, false); });
  // True comes first in ascending order here, the reverse of the result set's CompareBoolean_Asc.
  EXPECT_LT(Compare(T, F, ckAscending), 0);
  EXPECT_NE(Compare(T, F, ckEquals), 0);
  EXPECT_EQ(Compare(T, T, ckEquals), 0);
}

TEST_F(RowCompare, NotANumberHasOneConsistentPlace) {
  MakeRows({stDouble}, CS->Get());
  PZRowBuffer Nan = NewRow([](TZRowAccessor& A) { A.SetDouble(1, std::nan("")); });
  PZRowBuffer One = NewRow([](TZRowAccessor& A) { A.SetDouble(1, 1.0); });
  PZRowBuffer Nan2 = NewRow([](TZRowAccessor& A) { A.SetDouble(1, std::nan("")); });
  // Swapping the two rows must swap the sign. Plain < and > are both false for not-a-number, which
  // would make it equal to each number and break sorting.
  EXPECT_EQ(Compare(Nan, One, ckAscending), -Compare(One, Nan, ckAscending));
  EXPECT_NE(Compare(Nan, One, ckAscending), 0);
  EXPECT_EQ(Compare(Nan, Nan2, ckAscending), 0);
  // Two rows holding not-a-number count as equal, so an untouched value is not taken for a changed
  // one.
  EXPECT_EQ(Compare(Nan, Nan2, ckEquals), 0);
  EXPECT_NE(Compare(Nan, One, ckEquals), 0);
}

TEST_F(RowCompare, EqualityOfNullsAndEmptyTexts) {
  std::unique_ptr<TTestConSettings> Modes[] = {RawUtf8Settings(), Utf16Settings()};
  for (auto& Settings : Modes) {
    // MakeRows is about to replace the accessor, so rows still listed have to go back to the one
    // that allocated them.
    for (PZRowBuffer Row : Rows) Accessor->DisposeBuffer(Row);
    Rows.clear();
    MakeRows({stString}, Settings->Get());
    PZRowBuffer Null1 = NewRow([](TZRowAccessor&) {});
    PZRowBuffer Null2 = NewRow([](TZRowAccessor&) {});
    PZRowBuffer Empty1 = NewRow([](TZRowAccessor& A) { A.SetString(1, u""); });
    PZRowBuffer Empty2 = NewRow([](TZRowAccessor& A) { A.SetString(1, u""); });
    PZRowBuffer Abc = NewRow([](TZRowAccessor& A) { A.SetString(1, u"abc"); });
    EXPECT_EQ(Compare(Null1, Null2, ckEquals), 0);
    // NULL and the empty text both have a null pointer in the slot, so the comparison has to look
    // at the flags.
    EXPECT_NE(Compare(Null1, Empty1, ckEquals), 0);
    EXPECT_EQ(Compare(Empty1, Empty2, ckEquals), 0);
    EXPECT_NE(Compare(Empty1, Abc, ckEquals), 0);
    // The settings of this loop belong to the test body and are gone when TearDown runs, so the
    // rows are freed here and TearDown finds an empty list.
    for (PZRowBuffer Row : Rows) Accessor->DisposeBuffer(Row);
    Rows.clear();
  }
}

TEST_F(RowCompare, BytesAndColumnsWithoutOrder) {
  MakeRows({stBytes, stDataSet}, CS->Get());
  PZRowBuffer Ab = NewRow([](TZRowAccessor& A) { A.SetBytes(1, "ab", 2); });
  PZRowBuffer Abc = NewRow([](TZRowAccessor& A) { A.SetBytes(1, "abc", 3); });
  PZRowBuffer Ab2 = NewRow([](TZRowAccessor& A) { A.SetBytes(1, "ab", 2); });
  // "ab" is the start of "abc", so equality must take the length into account and not just the
  // shared bytes.
  EXPECT_NE(Compare(Ab, Abc, ckEquals), 0);
  EXPECT_EQ(Compare(Ab, Ab2, ckEquals), 0);
  // No order for bytes or datasets: rows compare equal both ways, never
  // "less" in both directions.
  EXPECT_EQ(Compare(Ab, Abc, ckAscending), 0);
  EXPECT_EQ(Compare(Abc, Ab, ckAscending), 0);
  // Column 2 is a dataset that was not filled in either row, and it too compares as equal.
  EXPECT_EQ(Compare(Ab, Ab2, ckDescending, 2), 0);
  EXPECT_EQ(Accessor->CompareBuffers(Ab, Abc, {}, {}), 0);
}

TEST_F(RowCompare, Utf8TextOrdersByCharactersNotBytes) {
  // The settings are replaced before MakeRows, because the accessor takes them when it is created.
  CS = RawUtf8Settings();
  MakeRows({stString}, CS->Get());
  PZRowBuffer Z = NewRow([](TZRowAccessor& A) { A.SetString(1, u"z"); });
  PZRowBuffer E = NewRow([](TZRowAccessor& A) { A.SetString(1, u"\u00e9"); });
  // By bytes "é" (C3 A9) sorts after "z" (7A); by characters it sorts before.
  EXPECT_LT(Compare(E, Z, ckAscending), 0);
}

TEST_F(RowCompare, LobEqualityFollowsContent) {
  MakeRows({stBinaryStream, stUnicodeStream}, CS->Get());
  PZRowBuffer A = NewRow([](TZRowAccessor& R) {
    R.SetBlob(1, TZAbstractBlob::CreateWithData("data", 4));
    R.SetString(2, u"text");
  });
  // An unchanged copy (cloned LOBs) is equal; a replaced LOB differs.
  PZRowBuffer B = Accessor->AllocBuffer();
  // The row is listed before it is filled, so TearDown frees it even if the cloning raises.
  Rows.push_back(B);
  Accessor->CloneBuffer(A, B);
  EXPECT_EQ(Compare(A, B, ckEquals, 1), 0);
  EXPECT_EQ(Compare(A, B, ckEquals, 2), 0);
  Accessor->SetRowBuffer(B);
  Accessor->SetBlob(1, TZAbstractBlob::CreateWithData("DATA", 4));
  Accessor->SetBlob(2, TZAbstractCLob::CreateWithData(u"other", 5, CS->Get()));
  // The new content has the same length as the old, so a comparison of lengths alone would miss
  // the change.
  EXPECT_NE(Compare(A, B, ckEquals, 1), 0);
  EXPECT_NE(Compare(A, B, ckEquals, 2), 0);
}

// ---------------------------------------------------------------------------
// Rows kept in slabs
// ---------------------------------------------------------------------------

// Rows taken from the slabs, half of them given back at random and as many
// taken again, round after round: each row taken is all NULL, no row alive
// shares a byte with another, and every row alive keeps its values (its
// text block too, freed with it when it goes).
TEST(RowSlabs, RowsGivenBackAreReusedWithoutTouchingTheRowsAlive) {
  auto CS = Utf16Settings();
  TZRowAccessor A(MakeColumns({stInteger, stString}), CS->Get());
  // Switched on before the first row is taken, so that all rows of this accessor come from the
  // slabs.
  A.KeepRowsInSlabs();
  // The map is ordered by address, which the overlap check at the end depends on.
  std::map<PZRowBuffer, int> Alive;
  int Next = 0;
  auto Take = [&] {
    PZRowBuffer Row = A.AllocBuffer();
    A.SetRowBuffer(Row);
    // A row that was used before must come back with its columns NULL, not with the values of its
    // last owner.
    EXPECT_TRUE(A.IsNull(1) && A.IsNull(2)) << "row " << Next;
    A.SetInt(1, Next);
    A.SetString(2, Utf16(std::to_string(Next)));
    // The address is the key, so inserting fails when a row still in use is handed out a second
    // time.
    EXPECT_TRUE(Alive.emplace(Row, Next).second) << "row " << Next << " handed out twice";
    ++Next;
  };
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 Random(5);
  for (int I = 0; I < 3000; ++I) Take();
  for (int Round = 0; Round < 4; ++Round) {
    for (auto It = Alive.begin(); It != Alive.end();) {
      if (Random() % 2 == 0) {
        ++It;
        continue;
      }
      // The row is given back while the entry still exists; erase then returns the next entry,
      // which keeps the loop valid.
      A.DisposeBuffer(It->first);
      It = Alive.erase(It);
    }
    // About half of some 3000 rows were given back, so taking 1500 brings the number near 3000
    // again. Over four rounds Next reaches 3000 + 4 * 1500 = 9000.
    for (int I = 0; I < 1500; ++I) Take();
  }
  EXPECT_EQ(A.RowSlabs()->LiveRows(), Alive.size());
  std::uintptr_t End = 0;
  bool IsNull = false;
  for (const auto& [Row, Value] : Alive) {
    // The rows come in ascending address order, so checking each start against the end of the row
    // before is enough to rule out an overlap between any two.
    EXPECT_GE(reinterpret_cast<std::uintptr_t>(Row), End) << "row " << Value << " overlaps the one before";
    End = reinterpret_cast<std::uintptr_t>(Row) + static_cast<std::uintptr_t>(A.RowSize());
    A.SetRowBuffer(Row);
    EXPECT_EQ(A.GetInt(1, IsNull), Value);
    EXPECT_EQ(A.GetString(2, IsNull), Utf16(std::to_string(Value)));
  }
  for (const auto& Entry : Alive) A.DisposeBuffer(Entry.first);
  // The row selected last has been given back, so the accessor is made to forget it.
  A.SetRowBuffer(nullptr);
  EXPECT_EQ(A.RowSlabs()->LiveRows(), 0u);
}

// A row given back twice would be handed out twice, to two owners at once:
// the process stops there, as the heap stops at a double free (under
// AddressSanitizer already at the read of the poisoned row).
TEST(RowSlabsDeathTest, ARowGivenBackTwiceStopsTheProcess) {
  auto CS = Utf16Settings();
  TZRowAccessor A(MakeColumns({stInteger}), CS->Get());
  A.KeepRowsInSlabs();
  // Keeps one row of the slabs in use while the other is given back twice.
  PZRowBuffer Kept = A.AllocBuffer();
  PZRowBuffer Row = A.AllocBuffer();
  A.DisposeBuffer(Row);
  // EXPECT_DEATH runs the second disposal in a child process, so the slabs of this process stay
  // intact and Kept can still be given back. The pattern accepts either the slabs' own message or
  // that of AddressSanitizer.
  EXPECT_DEATH(A.DisposeBuffer(Row), "given back twice|use-after-poison");
  A.DisposeBuffer(Kept);
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a row given back reads as freed memory, every byte
// of it, while the row beside it stays readable; taken again it is readable.
TEST(RowSlabs, ARowGivenBackIsPoisonedUntilTakenAgain) {
  auto CS = Utf16Settings();
  TZRowAccessor A(MakeColumns({stInteger, stDouble, stString}), CS->Get());
  A.KeepRowsInSlabs();
  // The rows taken before and after frame the one that is given back, so marking too many bytes
  // would show in one of them.
  PZRowBuffer Before = A.AllocBuffer();
  PZRowBuffer Row = A.AllocBuffer();
  PZRowBuffer After = A.AllocBuffer();
  const auto* Bytes = reinterpret_cast<const char*>(Row);
  A.DisposeBuffer(Row);
  // The bytes are not read, which would end the process; the sanitizer is merely asked about their
  // addresses.
  for (int I = 0; I < A.RowSize(); ++I) EXPECT_TRUE(__asan_address_is_poisoned(Bytes + I)) << "byte " << I;
  // The call returns the first poisoned address in the range, so nullptr means that the whole row
  // is readable.
  EXPECT_EQ(__asan_region_is_poisoned(Before, static_cast<std::size_t>(A.RowSize())), nullptr);
  EXPECT_EQ(__asan_region_is_poisoned(After, static_cast<std::size_t>(A.RowSize())), nullptr);
  PZRowBuffer Again = A.AllocBuffer();
  // The row just given back is the next one handed out, so the check that follows looks at the
  // same bytes that were poisoned before.
  EXPECT_EQ(Again, Row);
  EXPECT_EQ(__asan_region_is_poisoned(Again, static_cast<std::size_t>(A.RowSize())), nullptr);
  // Row is left out, because Again is the same address and would otherwise be given back twice.
  for (PZRowBuffer Each : {Before, Again, After}) A.DisposeBuffer(Each);
}
#endif

}  // namespace
}  // namespace tmx::test
