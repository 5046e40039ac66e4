// Descriptor areas and type maps: type codes, JDBC numbers, how values are
// typed and sized in variables, date packing, and the binding of parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/sqlanywhere/ZDbcASAUtils.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZClientVariantManager.h"
#include "tests/drivers/sqlanywhere/ASATestSupport.h"

namespace tmx::test {
namespace {

TEST(ASATypeMaps, TypeCodesMapToSQLTypesAndNames) {
  struct TCase {
    std::int16_t Code;
    // Raw is the answer expected for a UTF-8 code page, Utf16 the one for UTF-16. They differ only
    // in the text rows, where stString becomes stUnicodeString and stAsciiStream becomes
    // stUnicodeStream.
    TZSQLType Raw, Utf16;
    const char* Name;
  };
  // Two rows add 1 to the code and expect the same answer as the plain code: DT_TIME + 1 is still
  // stTime and "DT_TIME". Code 999 belongs to no type and must come back as stUnknown and
  // "Unknown" instead of raising.
  const TCase Cases[] = {
      {DT_DATE, stDate, stDate, "DT_DATE"},
      {DT_TIME + 1, stTime, stTime, "DT_TIME"},
      {DT_TIMESTAMP_STRUCT, stTimestamp, stTimestamp, "DT_TIMESTAMP_STRUCT"},
      {DT_VARCHAR, stString, stUnicodeString, "DT_VARCHAR"},
      {DT_LONGVARCHAR + 1, stAsciiStream, stUnicodeStream, "DT_LONGVARCHAR"},
      {DT_NVARCHAR, stString, stUnicodeString, "DT_NVARCHAR"},
      {DT_LONGNVARCHAR, stAsciiStream, stUnicodeStream, "DT_LONGNVARCHAR"},
      {DT_DECIMAL, stBigDecimal, stBigDecimal, "DT_DECIMAL"},
      {DT_FLOAT, stFloat, stFloat, "DT_FLOAT"},
      {DT_UNSINT, stInteger, stInteger, "DT_UNSINT"},
      {DT_UNSSMALLINT, stSmall, stSmall, "DT_UNSSMALLINT"},
      {DT_BINARY, stBytes, stBytes, "DT_BINARY"},
      {DT_LONGBINARY, stBinaryStream, stBinaryStream, "DT_LONGBINARY"},
      {DT_TINYINT, stByte, stByte, "DT_TINYINT"},
      {DT_UNSBIGINT, stLong, stLong, "DT_UNSBIGINT"},
      {DT_BIT, stBoolean, stBoolean, "DT_BIT"},
      {999, stUnknown, stUnknown, "Unknown"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(ConvertASATypeToSQLType(C.Code, cCP_UTF8), C.Raw) << C.Name;
    EXPECT_EQ(ConvertASATypeToSQLType(C.Code, cCP_UTF16), C.Utf16) << C.Name;
    EXPECT_EQ(ConvertASATypeToString(C.Code), C.Name);
  }
}

TEST(ASATypeMaps, JdbcNumbersMapToSQLTypes) {
  // Several numbers share one type, for example 3 and 2 both give stBigDecimal. 42 stands for the
  // numbers without a mapping, which yield stUnknown.
  const std::pair<int, TZSQLType> Cases[] = {
      {1, stString},        {-9, stString},  {3, stBigDecimal},   {2, stBigDecimal}, {7, stDouble},  {4, stInteger},
      {5, stSmall},         {93, stTimestamp}, {11, stTimestamp}, {91, stDate},   {92, stTime},
      {-4, stBinaryStream}, {1111, stBinaryStream}, {-1, stAsciiStream}, {-7, stBoolean}, {-6, stByte},
      {-5, stLong},         {-3, stBytes},   {42, stUnknown}};
  for (const auto& [Jdbc, Type] : Cases) EXPECT_EQ(ConvertASAJDBCToSqlType(Jdbc, cCP_UTF8), Type) << Jdbc;
  // Text numbers follow the code page too: 1 gives stString under UTF-8 above, while 12 gives the
  // Unicode type under UTF-16.
  EXPECT_EQ(ConvertASAJDBCToSqlType(12, cCP_UTF16), stUnicodeString);
  EXPECT_EQ(ConvertASAJDBCToSqlType(-10, cCP_UTF16), stUnicodeStream);
}

TEST(ASATypeMaps, DescribedColumnsAreFetchedInTheirNormalForm) {
  struct TCase {
    std::int16_t Type, Len, FetchType, FetchLen;
  };
  // A decimal packs precision into the low byte of its length and scale into the high byte. 10 |
  // (2 << 8) thus means 10 digits with 2 decimals, and its text gets 10 + 3 = 13 bytes; precision
  // 38 gets 41. VARCHAR stays short up to 255, and from 256 it turns into the long type with
  // length 0. A + 1 on the described type survives the change, as the first row shows.
  const TCase Cases[] = {
      {DT_DATE + 1, 4, DT_TIMESTAMP_STRUCT + 1, 14}, {DT_TIMESTAMP, 8, DT_TIMESTAMP_STRUCT, 14},
      {DT_DECIMAL, 10 | (2 << 8), DT_VARCHAR, 13},    {DT_DECIMAL, 38, DT_VARCHAR, 41},
      {DT_VARCHAR, 255, DT_VARCHAR, 255},
      {DT_VARCHAR, 256, DT_LONGVARCHAR, 0},           {DT_FIXCHAR, 10, DT_VARCHAR, 10},
      {DT_BINARY, 300, DT_LONGBINARY, 0},             {DT_NVARCHAR, 40, DT_NVARCHAR, 40},
      {DT_LONGNVARCHAR, 32767, DT_LONGNVARCHAR, 0},   {DT_INT, 4, DT_INT, 4}};
  for (const TCase& C : Cases) {
    // NormalizeFetchType rewrites both arguments in place, so it works on copies and the constant
    // case stays available for the messages.
    std::int16_t Type = C.Type, Len = C.Len;
    NormalizeFetchType(Type, Len);
    EXPECT_EQ(Type, C.FetchType) << C.Type;
    EXPECT_EQ(Len, C.FetchLen) << C.Type;
  }
}

// Gives each test a descriptor of four variables on a freshly opened database. Members are
// destroyed in reverse order, so the descriptor is released before the connection it was built
// from, and the folder with the database file goes last. Keep that order when adding members.
class ASADescriptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection = OpenASA(ASAUrl(Folder.File("sqlda.db")));
    ASA = Supports<IZASAConnection>(Connection);
    Da = MakeRef<TZASASQLDA>(ASA->GetPlainDriver(), ASA->GetDBHandle(), "c", Connection->GetConSettings(), 4);
    // Marks all four variables as in use. Tests that need just one set the count back to 1
    // themselves.
    Da->GetData()->sqld = 4;
  }
  // Returns a reference into the descriptor's own array, so a test can read what an Update call
  // stored or write a column description by hand. The index counts from 0.
  TZASASQLVAR& Var(int i) { return Da->GetData()->sqlVar[i]; }

  TTempFolder Folder{"tmx-asa"};
  Ref<IZConnection> Connection;
  Ref<IZASAConnection> ASA;
  Ref<IZASASQLDA> Da;
};

// Below 256 bytes a text is a short value in a fixed 255-byte buffer, from
// 256 bytes a long value of its own length.
TEST_F(ASADescriptorTest, TextAndBytesAreSizedByTheirLength) {
  const std::string Short(255, 'a'), Long(256, 'b');
  Da->UpdatePRaw(0, Short.data(), Short.size());
  EXPECT_EQ(Var(0).sqlType, DT_VARCHAR + 1);
  // 259 is the 255-byte buffer plus 4 bytes; the decimal test below meets the same addition as 13
  // + 4.
  EXPECT_EQ(Var(0).sqlLen, 259);
  EXPECT_EQ(static_cast<TZASASQLSTRING*>(Var(0).sqlData)->length, 255);
  Da->UpdatePRaw(1, Long.data(), Long.size());
  EXPECT_EQ(Var(1).sqlType, DT_LONGVARCHAR + 1);
  const auto* B = static_cast<TZASABlobStruct*>(Var(1).sqlData);
  // All three lengths agree because the value is held whole: nothing was cut off and no room is
  // left over.
  EXPECT_EQ(B->array_len, 256u);
  EXPECT_EQ(B->stored_len, 256u);
  EXPECT_EQ(B->untrunc_len, 256u);
  // Bytes follow the same limit as text: 10 bytes stay a DT_BINARY, 256 become a DT_LONGBINARY.
  Da->UpdateBytes(2, TBytes(10, 7));
  EXPECT_EQ(Var(2).sqlType, DT_BINARY + 1);
  Da->UpdateBytes(3, TBytes(256, 7));
  EXPECT_EQ(Var(3).sqlType, DT_LONGBINARY + 1);
  // An indicator of 0 says that a value is present; a negative one would mean NULL.
  EXPECT_EQ(*Var(3).sqlInd, 0);
}

// Month counts from 0, milliseconds become microseconds; the declared type
// keeps the kind of the value.
TEST_F(ASADescriptorTest, DateTimesArePackedIntoTheTimestampStruct) {
  Da->UpdateTimestamp(0, EncodeDate(2024, 2, 29) + EncodeTime(13, 30, 7, 250));
  TZASASQLDateTime Packed;
  // Copying the bytes out gives a properly aligned struct, whatever the alignment of the
  // variable's buffer.
  std::memcpy(&Packed, Var(0).sqlData, sizeof Packed);
  const TZASASQLDateTime* T = &Packed;
  // EXPECT_EQ takes its arguments by reference, so the field is first copied into a plain local
  // that does not depend on the struct's layout.
  const std::uint32_t MicroSecond = Packed.MicroSecond;
  EXPECT_EQ(Var(0).sqlType, DT_TIMESTAMP_STRUCT + 1);
  EXPECT_EQ(T->Year, 2024);
  EXPECT_EQ(T->Month, 1);
  EXPECT_EQ(T->Day, 29);
  EXPECT_EQ(T->Hour, 13);
  EXPECT_EQ(T->Minute, 30);
  EXPECT_EQ(T->Second, 7);
  EXPECT_EQ(MicroSecond, 250000u);
  // The weekday is not worked out: 29 February 2024 was a Thursday, yet the field stays 0.
  EXPECT_EQ(T->Day_of_Week, 0);
  EXPECT_EQ(Da->GetFieldSqlType(0), stTimestamp);
  Da->UpdateDate(1, EncodeDate(2024, 5, 6));
  EXPECT_EQ(Da->GetFieldSqlType(1), stDate);
  Da->UpdateTime(2, EncodeTime(1, 2, 3, 0));
  EXPECT_EQ(Da->GetFieldSqlType(2), stTime);
}

// A byte travels as TINYINT: BIT would keep only 0 and 1.
TEST_F(ASADescriptorTest, BytesAreBoundAsTinyInt) {
  // 200 is beyond the range of a signed byte, so the stored value is read back as unsigned.
  Da->UpdateByte(0, 200);
  EXPECT_EQ(Var(0).sqlType, DT_TINYINT + 1);
  EXPECT_EQ(*static_cast<std::uint8_t*>(Var(0).sqlData), 200);
  Da->UpdateBoolean(1, true);
  EXPECT_EQ(Var(1).sqlType, DT_BIT + 1);
  // Variable 2 has had no value in this test, yet setting it to NULL also leaves it with a type.
  Da->UpdateNull(2, true);
  EXPECT_TRUE(Da->IsNull(2));
  EXPECT_EQ(Var(2).sqlType, DT_TINYINT + 1);
}

// DT_DECIMAL keeps precision and scale in the two bytes of its length; a
// described result column of that type is fetched as its text (every digit
// kept) and stays an exact decimal.
TEST_F(ASADescriptorTest, DecimalsTellTheirLengthAndScale) {
  Var(0).sqlType = DT_DECIMAL + 1;
  Var(0).sqlLen = 10 | (2 << 8);
  // The length is a storage size and not the digit count: 6 matches 10 / 2 + 1, with two digits
  // packed to a byte.
  EXPECT_EQ(Da->GetFieldLength(0), 6);
  EXPECT_EQ(Da->GetFieldScale(0), 2);
  // Limits InitFields to the one variable described by hand above; the other three carry no
  // description.
  Da->GetData()->sqld = 1;
  Da->InitFields();
  EXPECT_EQ(Var(0).sqlType, DT_VARCHAR + 1);
  EXPECT_EQ(Var(0).sqlLen, 13 + 4);
  // By now the variable itself says VARCHAR, so the decimal type and the scale of 2 must have been
  // kept from the description before InitFields replaced it.
  EXPECT_EQ(Da->GetFieldSqlType(0), stBigDecimal);
  EXPECT_EQ(Da->GetFieldScale(0), 2);
}

TEST_F(ASADescriptorTest, IndexesOutsideTheDescriptorRaise) {
  // With four variables the valid indexes are 0 to 3, so 4 is the first one past the end.
  EXPECT_THROW(Da->UpdateInt(4, 1), EZSQLException);
  EXPECT_THROW(Da->UpdateInt(-1, 1), EZSQLException);
  try {
    Da->GetFieldIndex(u"nothing");
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "SQL Error: Field \"nothing\" was not found");
  }
}

TEST_F(ASADescriptorTest, ParameterTypesWithoutAVariableRaise) {
  Ref<IZClientVariantManager> Manager = Connection->GetClientVariantManager();
  std::vector<TZVariant> Values(1);
  Manager->SetAsInteger(Values[0], 5);
  Da->GetData()->sqld = 1;
  try {
    // The declared type decides the binding, not the value: the variant holds a plain integer, but
    // stWord is still refused.
    PrepareParameters(Manager.get(), Values, {stWord}, 1, Da.get(), Connection->GetConSettings());
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Unsupported parameter type: stWord");
  }
  try {
    // Two parameters are announced while Values holds one, which must raise before a missing value
    // is read.
    PrepareParameters(Manager.get(), Values, {stInteger}, 2, Da.get(), Connection->GetConSettings());
    FAIL();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Input parameter count is less then expected");
  }
  Manager->SetAsFloat(Values[0], 2.5);
  PrepareParameters(Manager.get(), Values, {stFloat}, 1, Da.get(), Connection->GetConSettings());
  EXPECT_EQ(Var(0).sqlType, DT_FLOAT + 1);
  // 2.5 has an exact binary form, so the comparison needs no tolerance even though the value is
  // stored as a float.
  EXPECT_EQ(*static_cast<float*>(Var(0).sqlData), 2.5f);
}

}  // namespace
}  // namespace tmx::test
