// The binding of the client library: loading through a library location,
// initialisation, and the character-set table.
#include "drivers/oracle/ZPlainOracleDriver.h"

#include <gtest/gtest.h>

#include "tests/drivers/oracle/OracleTestSupport.h"

namespace tmx::test {
namespace {

TEST(OraclePlainDriverTest, TheLibraryLocationIsLoadedAndInitialisedOnEveryCall) {
  // The test client is one shared object that counts calls; the exact count of 2 below holds only
  // if counting starts afresh here.
  TTestClient::Get().Reset();
  Ref<TZOracle9iPlainDriver> Driver = MakeRef<TZOracle9iPlainDriver>();
  EXPECT_EQ(Driver->GetProtocol(), u"oracle-9i");
  EXPECT_EQ(Driver->GetDescription(), u"Native Plain Driver for Oracle 9i");
  Driver->Initialize(U16(TMX_ORACLE_TEST_CLIENT));
  // The same location a second time: OCIInitialize has to run again, so the call must not return
  // early because the library is already loaded.
  Driver->Initialize(U16(TMX_ORACLE_TEST_CLIENT));
  EXPECT_EQ(TTestClient::Get().CallCount("OCIInitialize"), 2);
  sword Major = 0, Minor = 0, Update = 0, Patch = 0, Port = 0;
  Driver->ClientVersion(Major, Minor, Update, Patch, Port);
  EXPECT_EQ(Major, 19);
  // The entry points can be used through Api() once Initialize has returned.
  EXPECT_NE(Driver->Api().OCIDescribeAny, nullptr);
}

TEST(OraclePlainDriverTest, AMissingLibraryRaises) {
  Ref<TZOracle9iPlainDriver> Driver = MakeRef<TZOracle9iPlainDriver>();
  EXPECT_THROW(Driver->Initialize(u"/nonexistent/libclient.so"), Exception);
}

TEST(OraclePlainDriverTest, CharacterSetsHaveTheirCodePages) {
  Ref<TZOracle9iPlainDriver> Driver = MakeRef<TZOracle9iPlainDriver>();
  // Each row is the character set's id, its name, the code page used for conversion and the
  // character width. ZHT16HKSCS has no code page of its own, hence zCP_NONE.
  struct {
    int Id;
    const char16_t* Name;
    std::uint16_t CP;
    int Width;
  } Cases[] = {
      {1, u"US7ASCII", 20127, 1},      {31, u"WE8ISO8859P1", 28591, 1}, {40, u"NE8ISO8859P10", 28600, 1},
      {178, u"WE8MSWIN1252", 1252, 1}, {873, u"AL32UTF8", 65001, 4},    {871, u"UTF8", 65001, 4},
      {2000, u"AL16UTF16", 1201, 4},   {868, u"ZHT16HKSCS", zCP_NONE, 1},
      // Shift-JIS, KS C 5601 and Traditional-Chinese EUC on their real pages.
      {832, u"JA16SJIS", 932, 1},      {840, u"KO16KSC5601", 949, 1},   {860, u"ZHT32EUC", 51950, 1},
  };
  for (const auto& C : Cases) {
    const PZCodePage Page = Driver->ValidateCharEncoding(C.Id);
    // A wrong entry ends the test here, as comparing its other fields would say nothing more.
    ASSERT_EQ(Page->ID, C.Id) << C.Id;
    EXPECT_EQ(Page->Name, C.Name);
    EXPECT_EQ(Page->CP, C.CP) << C.Id;
    EXPECT_EQ(Page->CharWidth, C.Width) << C.Id;
  }
  // The alias names the set to use instead. It is given for 868, which has no code page, and also
  // for UTF8, which has one; the second lookup goes by name instead of by id.
  EXPECT_EQ(Driver->ValidateCharEncoding(868)->ZAlias, u"AL32UTF8");
  EXPECT_EQ(Driver->ValidateCharEncoding(u"UTF8")->ZAlias, u"AL32UTF8");
  // The pages convert: text written in them reads back.
  for (std::uint16_t CP : {932, 949, 51950})
    EXPECT_EQ(ZRawToUnicode(ZUnicodeToRaw(u"abc", CP), CP), u"abc") << CP;
  // Plain ASCII reads the same in many code pages, so only text outside it shows that page 932 is
  // really applied.
  EXPECT_EQ(ZRawToUnicode(ZUnicodeToRaw(u"日本", 932), 932), u"日本");
}

}  // namespace
}  // namespace tmx::test
