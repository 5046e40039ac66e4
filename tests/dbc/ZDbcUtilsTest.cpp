/*
 * Checks the free helper functions of the database layer against fixed inputs and expected
 * results. The first half covers type conversion rules, type names and sizes, SQL literals, error
 * raising and the lookup of statement parameters. The second half works on encodings: a fixture
 * holds one settings record that points at a client character set, and the tests change that
 * record between calls to see how detection and conversion react. Lengths handed to the encoding
 * functions count bytes, for UTF-16 input too.
 */
#include "src/dbc/ZDbcUtils.h"

#include <gtest/gtest.h>

#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::DbcTest;
using test::TFakeConnection;

// Stored comes first and Requested second. Equal types are not allowed automatically: stUnknown as
// stUnknown is refused, although stUnknown as stString is accepted, so the table has to be asked
// even when both sides match.
TEST(ZDbcUtilsTest, CheckConvertionFollowsTheTable) {
  const struct {
    TZSQLType Stored;
    TZSQLType Requested;
    bool Allowed;
  } Cases[] = {
      {stInteger, stString, true},
      {stDate, stInteger, false},
      {stBytes, stBinaryStream, true},
      {stGUID, stGUID, true},
      {stUnknown, stUnknown, false},
      {stUnknown, stString, true},
      {stUnicodeString, stBoolean, true},
      {stBytes, stInteger, false},
      {stTimestamp, stDouble, true},
      {stTime, stDate, false},
      {stDouble, stTime, true},
      {stAsciiStream, stUnicodeStream, true},
      {stBinaryStream, stAsciiStream, false},
      {stArray, stArray, true},
      {stDataSet, stArray, false},
      {stGUID, stBytes, true},
      {stString, stBinaryStream, false},
      {stDate, stTimestamp, true},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(CheckConvertion(Case.Stored, Case.Requested), Case.Allowed)
        << SQLTypeEnumName(Case.Stored) << " as " << SQLTypeEnumName(Case.Requested);
}

TEST(ZDbcUtilsTest, TypeNamesAndSizes) {
  EXPECT_EQ(DefineColumnTypeName(stBoolean), u"Boolean");
  EXPECT_EQ(DefineColumnTypeName(stBinaryStream), u"BinaryStream");
  EXPECT_EQ(DefineColumnTypeName(stUnknown), u"Unknown");
  // A number cast into the enum also gets the name Unknown instead of an error.
  EXPECT_EQ(DefineColumnTypeName(static_cast<TZSQLType>(26)), u"Unknown");
  // The sizes do not follow C++ types of similar name: stBoolean takes 2 bytes and stShort 1.
  // Strings and byte arrays answer 0 because their type alone sets no length, so a caller must not
  // allocate from this value without checking it.
  const std::pair<TZSQLType, int> Sizes[] = {
      {stBoolean, 2},  {stByte, 1},        {stShort, 1}, {stWord, 2},      {stLongWord, 4}, {stULong, 8},
      {stCurrency, 8}, {stBigDecimal, 10}, {stGUID, 16}, {stTimestamp, 8}, {stString, 0},   {stBytes, 0}};
  for (const auto& [Type, Size] : Sizes) EXPECT_EQ(ZSQLTypeToBuffSize(Type), Size) << SQLTypeEnumName(Type);
  try {
    RaiseUnsupportedParameterTypeException(stArray);
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Unsupported parameter type: stArray");
  }
}

TEST(ZDbcUtilsTest, HexLiterals) {
  // 171 is AB in hexadecimal, and 1 shows that each byte is padded to two digits. The flag set to
  // true selects the 0x form, which has no quotes.
  const std::uint8_t Bytes[] = {1, 171};
  EXPECT_EQ(GetSQLHexAnsiString(Bytes, 2), "x'01AB'");
  EXPECT_EQ(GetSQLHexAnsiString(Bytes, 2, true), "0x01AB");
  EXPECT_EQ(GetSQLHexWideString(Bytes, 2), u"x'01AB'");
  EXPECT_EQ(GetSQLHexString(Bytes, 2, true), u"0x01AB");
  // With length 0 the pointer is not read, so null is accepted and gives an empty literal in
  // either form.
  EXPECT_EQ(GetSQLHexAnsiString(nullptr, 0), "x''");
  EXPECT_EQ(GetSQLHexAnsiString(nullptr, 0, true), "0x");
  // An empty pattern becomes the wildcard that matches any text. Other input is returned as it is,
  // with no wildcard added.
  EXPECT_EQ(ToLikeString(u""), u"%");
  EXPECT_EQ(ToLikeString(u"ab"), u"ab");
}

TEST(ZDbcUtilsTest, RaiseSQLExceptionKeepsCodeAndStatus) {
  try {
    RaiseSQLException(EZSQLException(1062, "23000", "duplicate"));
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "duplicate");
    EXPECT_EQ(E.ErrorCode(), 1062);
    EXPECT_EQ(E.StatusCode(), "23000");
  }
  // An exception without a code is raised again as EZSQLException with the same text and the error
  // code -1, so callers can handle both cases through one type.
  try {
    RaiseSQLException(Exception("plain"));
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "plain");
    EXPECT_EQ(E.ErrorCode(), -1);
  }
}

TEST_F(DbcTest, StatementParametersFallBackToTheConnection) {
  Ref<TFakeConnection> Connection = Connect("chunk_size=512");
  TStringList Own;
  Own.Add("chunk_size=");
  Own.Add("mine=1");
  Ref<IZStatement> Statement = Connection->CreateStatementWithParams(&Own);
  // The statement's empty entry is skipped and the connection's 512 is found before the default of
  // 4096 is needed. The next two lines show that names match without regard to case, and that the
  // default is used when neither list has the name.
  EXPECT_EQ(DefineStatementParameter(Statement.get(), u"chunk_size", u"4096"), u"512");
  EXPECT_EQ(DefineStatementParameter(Statement.get(), u"MINE", u"0"), u"1");
  EXPECT_EQ(DefineStatementParameter(Statement.get(), u"absent", u"dflt"), u"dflt");
  Connection->Close();
}

// Settings borrows a pointer to Latin1, a member of the same fixture, so the record lives as long
// as the settings that use it. Each test gets a new fixture, so changes to AutoEncode or
// ClientCodePage do not reach the next test.
class EncodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.CTRL_CP = zCP_UTF8;
    Settings.AutoEncode = true;
    Settings.ClientCodePage = &Latin1;
    SetConvertFunctions(&Settings);
  }
  // Adds a zero byte that the tests leave out of the length they pass: "plain" becomes six bytes
  // and is tested with length 5.
  static TBytes Terminated(const std::string& Bytes) {
    TBytes Result(Bytes.begin(), Bytes.end());
    Result.push_back(0);
    return Result;
  }
  TZCodePage Latin1{u"latin1", 1, 1, ceAnsi, 1252, u"", true};
  TZCodePage Utf8{u"utf8", 2, 4, ceUTF8, zCP_UTF8, u"", true};
  TZConSettings Settings;
};

TEST_F(EncodingTest, TestEncodingClassifiesBuffers) {
  // The length is given explicitly because a string built from the literal alone would end at the
  // first zero byte. Four bytes with zeros in them are taken as UTF-16, while three cannot be
  // whole two-byte units.
  EXPECT_EQ(TestEncoding(Terminated(std::string("A\0B\0", 4)), 4, &Settings), ceUTF16);
  EXPECT_EQ(TestEncoding(Terminated(std::string("A\0B", 3)), 3, &Settings), ceDefault) << "odd: never UTF-16";
  EXPECT_EQ(TestEncoding(Terminated("plain"), 5, &Settings), ceDefault);
  EXPECT_EQ(TestEncoding(Terminated("n\xC3\xA9"), 3, &Settings), ceUTF8);
  // In UTF-8 the byte E9 must be followed by continuation bytes. The x after it is not one, so the
  // buffer is neither plain ASCII nor UTF-8 and counts as ANSI.
  EXPECT_EQ(TestEncoding(Terminated("n\xE9x"), 3, &Settings), ceAnsi);
  Settings.AutoEncode = false;
  EXPECT_EQ(TestEncoding(Terminated("n\xC3\xA9"), 3, &Settings), ceDefault);
}

TEST_F(EncodingTest, ValidatedStringsEndInTheClientSet) {
  EXPECT_EQ(GetValidatedAnsiStringFromBuffer("n\xC3\xA9", 3, &Settings), "n\xE9");
  EXPECT_EQ(GetValidatedAnsiStringFromBuffer("plain", 5, &Settings), "plain");
  // The length is 4 because two UTF-16 units take four bytes.
  EXPECT_EQ(GetValidatedAnsiStringFromBuffer(u"n\u00e9", 4, &Settings), "n\xE9");
  EXPECT_EQ(GetValidatedAnsiStringFromBuffer("", 0, &Settings), "");
  Settings.ClientCodePage = &Utf8;
  EXPECT_EQ(GetValidatedAnsiStringFromBuffer("n\xC3\xA9", 3, &Settings), "n\xC3\xA9");
  EXPECT_EQ(GetValidatedAnsiStringFromBuffer(u"n\u00e9", 4, &Settings), "n\xC3\xA9");
}

TEST_F(EncodingTest, TheTargetCodePageFormLeavesTheSharedRecordAlone) {
  // The client record is shared by the whole connection (and by other
  // threads' connections of the same plain driver): it is never written.
  const TZCodePage Before = Latin1;
  // The target code page is passed for this one call. Writing it into the client record would be
  // shorter, but would change the character set for everyone else who holds that record.
  EXPECT_EQ(GetValidatedAnsiStringFromBuffer("n\xC3\xA9", 3, &Settings, 1252), "n\xE9");
  EXPECT_EQ(Latin1.CP, Before.CP);
  EXPECT_EQ(Settings.ClientCodePage, &Latin1);
  // The dummy record is shared in the same way, so a call that names UTF-8 as its target must
  // still leave the dummy's code page at zCP_NONE.
  const TZCodePage* Const = &ClientCodePageDummy;
  Settings.ClientCodePage = Const;
  Settings.AutoEncode = false;
  EXPECT_EQ(GetValidatedAnsiStringFromBuffer("abc", 3, &Settings, zCP_UTF8), "abc");
  EXPECT_EQ(ClientCodePageDummy.CP, zCP_NONE);
}

TEST_F(EncodingTest, ValidatedUnicodeStreams) {
  // Null data and zero length both give no stream at all instead of an empty one, so callers have
  // to test for null.
  EXPECT_EQ(GetValidatedUnicodeStream(nullptr, 3, &Settings, false), nullptr);
  EXPECT_EQ(GetValidatedUnicodeStream("abc", 0, &Settings, false), nullptr);
  // The stream size is in bytes, hence the division by two for UTF-16 units. The position is set
  // back to the start because a stream that has just been filled may stand at its end.
  const auto Text = [](std::unique_ptr<TStream> Stream) {
    UnicodeString Result(static_cast<std::size_t>(Stream->Size() / 2), u'\0');
    Stream->SetPosition(0);
    Stream->ReadBuffer(Result.data(), Stream->Size());
    return Result;
  };
  EXPECT_EQ(Text(GetValidatedUnicodeStream("n\xC3\xA9", 3, &Settings, false)), u"né");
  EXPECT_EQ(Text(GetValidatedUnicodeStream("abc", 3, &Settings, false)), u"abc");
  EXPECT_EQ(Text(GetValidatedUnicodeStream(u"ab", 4, &Settings, false)), u"ab");
  EXPECT_EQ(Text(GetValidatedUnicodeStream("n\xE9", 2, &Settings, true)), u"né")
      << "from the database: client set";
}

}  // namespace
}  // namespace tmx
