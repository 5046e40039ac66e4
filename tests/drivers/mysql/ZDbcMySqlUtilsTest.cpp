// Type mapping of the client's field descriptors and of SHOW COLUMNS type
// texts, column descriptions, versions and BIT byte order.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Zeroing the whole record first leaves the members not passed here null or 0, so a row of a table
// names just what matters to it. The default collation 33 is utf8, hence text. Rows that need
// binary data pass 63, the client's number for the binary character set.
MYSQL_FIELD Field(enum_field_types Type, unsigned long Length, unsigned Decimals = 0, unsigned Flags = 0,
                  unsigned CharsetNr = 33) {
  MYSQL_FIELD F;
  std::memset(&F, 0, sizeof(F));
  F.type = Type;
  F.length = Length;
  F.decimals = Decimals;
  F.flags = Flags;
  F.charsetnr = CharsetNr;
  return F;
}

TEST(MySqlTypeMapping, FieldDescriptors) {
  const struct {
    MYSQL_FIELD F;
    TZSQLType Expected;
  } Cases[] = {
      {Field(MYSQL_TYPE_TINY, 4), stShort},
      {Field(MYSQL_TYPE_TINY, 3, 0, UNSIGNED_FLAG), stByte},
      {Field(MYSQL_TYPE_LONGLONG, 20, 0, UNSIGNED_FLAG), stULong},
      // Exact decimals: the integer type that holds every value of the digits.
      {Field(MYSQL_TYPE_NEWDECIMAL, 5, 0, UNSIGNED_FLAG), stLongWord},  // 99999 > 65535
      {Field(MYSQL_TYPE_NEWDECIMAL, 2, 0, UNSIGNED_FLAG), stByte},
      {Field(MYSQL_TYPE_NEWDECIMAL, 3, 0, UNSIGNED_FLAG), stWord},  // 999 > 255
      {Field(MYSQL_TYPE_NEWDECIMAL, 19, 0, UNSIGNED_FLAG), stULong},
      {Field(MYSQL_TYPE_NEWDECIMAL, 20, 0, UNSIGNED_FLAG), stBigDecimal},
      {Field(MYSQL_TYPE_NEWDECIMAL, 10, 0), stInteger},  // signed: the length counts the sign
      {Field(MYSQL_TYPE_NEWDECIMAL, 11, 0), stLong},
      {Field(MYSQL_TYPE_NEWDECIMAL, 19, 0), stLong},
      {Field(MYSQL_TYPE_NEWDECIMAL, 20, 0), stBigDecimal},  // 19 signed digits overflow a 64-bit integer
      {Field(MYSQL_TYPE_NEWDECIMAL, 12, 2), stDouble},
      {Field(MYSQL_TYPE_BIT, 1), stByte},
      {Field(MYSQL_TYPE_BIT, 16), stWord},
      {Field(MYSQL_TYPE_VAR_STRING, 0, 0, 0, 63), stUnicodeString},  // empty binary text stays text
      {Field(MYSQL_TYPE_VAR_STRING, 10, 0, 0, 63), stBytes},
      {Field(MYSQL_TYPE_BLOB, 65535, 0, 0, 63), stBinaryStream},
      {Field(MYSQL_TYPE_BLOB, 65535, 0, 0, 45), stUnicodeStream},
      {Field(MYSQL_TYPE_TIME, 10), stTime},
      {Field(MYSQL_TYPE_GEOMETRY, 0), stBinaryStream},
  };
  // The descriptors above were built by value, so the loop needs no server. The last argument is
  // false for all of them, which is why BIT(1) is expected as stByte there.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.F.type) + " length " + std::to_string(Case.F.length));
    EXPECT_EQ(ConvertMySQLHandleToSQLType(Case.F, cCP_UTF16, false), Case.Expected);
  }
  // With the flag set, the same one-bit descriptor turns from a number into a boolean.
  EXPECT_EQ(ConvertMySQLHandleToSQLType(Field(MYSQL_TYPE_BIT, 1), cCP_UTF16, true), stBoolean);
  // The code page picks the string family: cGET_ACP gives stString where the UTF-16 rows above
  // expect stUnicodeString.
  EXPECT_EQ(ConvertMySQLHandleToSQLType(Field(MYSQL_TYPE_VAR_STRING, 10), cGET_ACP, false), stString);
  // 100 is no enumerator of the client's type enum, so the cast is needed to pass it. An unmapped
  // code must raise and not fall back to some default type.
  EXPECT_THROW(ConvertMySQLHandleToSQLType(Field(static_cast<enum_field_types>(100), 1), cCP_UTF16, false),
               Exception);
}

TEST(MySqlTypeMapping, ColumnDescriptionOfAUtf8Column) {
  TZConSettings Settings;
  Settings.CPType = cCP_UTF16;
  // The length counts bytes: 765 is 255 characters of up to 3 bytes in utf8. That gives the
  // expected precision and display size of 255, and 510 octets at 2 bytes for each UTF-16 unit.
  MYSQL_FIELD F = Field(MYSQL_TYPE_VAR_STRING, 765, 0, NOT_NULL_FLAG, 33);
  // The descriptor takes mutable char pointers, so these are arrays and not literals. Each holds a
  // different text, so that a mix-up of label, table, column and database would show.
  char Name[] = "label", Table[] = "t", Org[] = "c", Db[] = "d";
  F.name = Name;
  F.org_table = Table;
  F.org_name = Org;
  F.db = Db;
  // The length members beside the names are still 0 from Field, so the expected texts have to be
  // read up to their terminating zero.
  auto Info = GetMySQLColumnInfoFromFieldHandle(&F, &Settings, false);
  ASSERT_TRUE(Info);
  EXPECT_EQ(Info->ColumnDisplaySize, 255);
  EXPECT_EQ(Info->Precision, 255);
  EXPECT_EQ(Info->CharOctedLength, 510);
  EXPECT_EQ(Info->ColumnLabel, UnicodeString(u"label"));
  EXPECT_EQ(Info->TableName, UnicodeString(u"t"));
  EXPECT_EQ(Info->CatalogName, UnicodeString(u"d"));
  EXPECT_FALSE(Info->ReadOnly);
  EXPECT_EQ(Info->Nullable, ntNoNulls);
  // A null descriptor gives a null result and no exception.
  EXPECT_EQ(GetMySQLColumnInfoFromFieldHandle(nullptr, &Settings, false), nullptr);
}

TEST(MySqlTypeMapping, ShowColumnsTypeTexts) {
  const struct {
    const char16_t* Text;
    // Decides which declaration stands for a boolean: false makes enum('Y','N') the boolean and
    // bit(1) a number, true makes bit(1) the boolean and the enum plain text of size 1.
    bool Bit1IsBoolean;
    TZSQLType Type;
    // Enum texts take the length of the longest member, 3 for 'bcd'. Integers and varchar take the
    // number in parentheses. Bit fields that become numbers take the digits of the largest value
    // of the chosen type: 3 for a byte (255), 5 for a word (65535).
    int Size;
    int Scale;
  } Cases[] = {
      {u"enum('Y','N')", false, stBoolean, 0, 0},
      {u"enum('Y','N')", true, stUnicodeString, 1, 0},
      {u"enum('a','bcd')", false, stUnicodeString, 3, 0},
      {u"bit(1)", false, stByte, 3, 0},
      {u"bit(1)", true, stBoolean, 1, 0},
      {u"bit(12)", false, stWord, 5, 0},
      {u"point", false, stBinaryStream, 0, 0},
      {u"multipoint", false, stBinaryStream, 0, 0},
      {u"mediumint(8) unsigned", false, stLongWord, 8, 0},
      {u"int(11)", false, stInteger, 11, 0},
      {u"bigint(20) unsigned", false, stULong, 20, 0},
      {u"decimal(10,2)", false, stDouble, 22, 2},
      {u"decimal(5,0) unsigned", false, stLongWord, 10, 0},
      {u"decimal(19,0)", false, stBigDecimal, 20, 0},
      {u"decimal(30,0) unsigned", false, stBigDecimal, 30, 0},
      {u"varchar(50)", false, stUnicodeString, 50, 0},
      {u"varbinary(8)", false, stBytes, 8, 0},
      {u"mediumtext", false, stUnicodeStream, 16277215, 0},
      {u"longblob", false, stBinaryStream, 2147483647, 0},
      {u"datetime", false, stTimestamp, 19, 0},
      {u"json", false, stUnicodeStream, 0, 0},
  };
  TZConSettings Settings;
  Settings.CPType = cCP_UTF16;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(U8(Case.Text));
    UnicodeString Name = Case.Text, Detail;
    TZSQLType Type;
    int Size, Scale;
    ConvertMySQLColumnInfoFromString(Name, &Settings, Detail, Type, Size, Scale, Case.Bit1IsBoolean);
    EXPECT_EQ(Type, Case.Type);
    EXPECT_EQ(Size, Case.Size);
    EXPECT_EQ(Scale, Case.Scale);
  }
  // Mixed case on purpose: the message expected below carries the name in lower case, so the text
  // is lowered before the lookup fails.
  UnicodeString Unknown = u"Frobnicate", Detail;
  TZSQLType Type;
  int Size, Scale;
  try {
    ConvertMySQLColumnInfoFromString(Unknown, &Settings, Detail, Type, Size, Scale, false);
    // Reached only when nothing was thrown. It records the failure and returns from the test, so
    // the catch block does not hide it.
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Unknown MySQL data type!frobnicate");
  }
}

// The layouts come from the header: 64-bit pointers and lengths, not the
// 32-bit offsets of old Windows builds.
TEST(MySqlTypeMapping, RecordLayoutsOfThisPlatform) {
  MYSQL_FIELD F = Field(MYSQL_TYPE_LONG, 11, 0, UNSIGNED_FLAG);
  // The offsets are checked by reading known values back through them, not against fixed numbers,
  // so the test holds wherever the compiler places the members.
  const TMYSQL_FIELDOFFSETS& Offsets = GetFieldOffsets(100000);
  const char* Base = reinterpret_cast<const char*>(&F);
  EXPECT_EQ(*reinterpret_cast<const enum_field_types*>(Base + Offsets._type), MYSQL_TYPE_LONG);
  EXPECT_EQ(*reinterpret_cast<const unsigned long*>(Base + Offsets.length), 11u);
  EXPECT_EQ(*reinterpret_cast<const unsigned int*>(Base + Offsets.flags), unsigned(UNSIGNED_FLAG));
  // -1 marks a member that the layout of the given version does not have; 32300 stands for 3.23.0.
  EXPECT_EQ(GetFieldOffsets(32300).org_table, -1);
  const TMYSQL_BINDOFFSETS Bind = GetBindOffsets(true, 30320);
  EXPECT_EQ(Bind.size, sizeof(MYSQL_BIND));
  // In a real layout buffer_type is not the first member, so its offset is never 0. That frees 0
  // to mean "no bind layout", as the next check uses it for 4.1.0.
  EXPECT_NE(Bind.buffer_type, 0u);
  EXPECT_EQ(GetBindOffsets(false, 40100).buffer_type, 0u) << "no prepared statements before 4.1.1";
}

TEST(MySqlTypeMapping, VersionsAndBitBytes) {
  // Two digits each for minor and patch become three: 50710 is 5, 7, 10 and gives 5 * 1000000 + 7
  // * 1000 + 10.
  EXPECT_EQ(ConvertMySQLVersionToSQLVersion(50710), 5007010);
  EXPECT_EQ(ConvertMySQLVersionToSQLVersion(101119), 10011019);
  const unsigned char Bytes[] = {1, 2, 3};
  // The most significant byte comes first, so {1, 2} is 1 * 256 + 2 = 258. The word version uses
  // just two bytes; the third must not matter.
  EXPECT_EQ(ReverseWordBytes(Bytes), 258);
  EXPECT_EQ(ReverseLongWordBytes(Bytes, 3), 1u * 65536 + 2 * 256 + 3);
  // The same three bytes give the same number, 65536 + 512 + 3, whatever the width of the result.
  EXPECT_EQ(ReverseQuadWordBytes(Bytes, 3), 66051u);
}

// The same mapping seen from the server: an unsigned DECIMAL(5,0) holds 99999.
TEST_F(MySqlTest, UnsignedExactDecimalsReadWhole) {
  Ref<IZConnection> Connection = Connect();
  // A temporary table is visible to this session alone and goes away with it, so all statements
  // must use this connection and nothing needs dropping.
  Exec(Connection, "CREATE TEMPORARY TABLE exact_dec (d5 DECIMAL(5,0) UNSIGNED, d20 DECIMAL(20,0) UNSIGNED)");
  // Twenty nines exceed the largest unsigned 64-bit value, 18446744073709551615. The second column
  // therefore has to be a big decimal and is compared as text.
  Exec(Connection, "INSERT INTO exact_dec VALUES (99999, 99999999999999999999)");
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(UnicodeString(u"SELECT d5, d20 FROM exact_dec"));
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stLongWord);
  EXPECT_EQ(RS->GetULong(1), 99999u);
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(2), stBigDecimal);
  EXPECT_EQ(U8(RS->GetString(2)), "99999999999999999999");
}

}  // namespace
}  // namespace tmx::test
