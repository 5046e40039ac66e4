// The binding of the client library: plain drivers and their files, the
// code-page table, and the fallback to the later prepare-describe entry point.
#include <gtest/gtest.h>

#include "drivers/sqlanywhere/ZPlainASADriver.h"
#include "tests/drivers/sqlanywhere/ASATestSupport.h"

namespace tmx::test {
namespace {

// Each protocol loads its version of the client library under its Linux
// names, the thread-safe build first.
TEST(ASAPlainDriver, EachProtocolNamesItsLibraryFile) {
  struct TCase {
    Ref<IZPlainDriver> Driver;
    const char16_t* Protocol;
    std::vector<UnicodeString> Files;  // in the order they are tried
    const char16_t* Description;
  };
  const TCase Cases[] = {
      {MakeRef<TZASA7PlainDriver>(), u"ASA7", {u"libdblib7_r.so", u"libdblib7.so"}, u"Native Plain Driver for Sybase ASA 7.0 DBLib"},
      {MakeRef<TZASA8PlainDriver>(), u"ASA8", {u"libdblib8_r.so", u"libdblib8.so"}, u"Native Plain Driver for Sybase ASA 8.0 DBLib"},
      {MakeRef<TZASA9PlainDriver>(), u"ASA9", {u"libdblib9_r.so", u"libdblib9.so"}, u"Native Plain Driver for Sybase ASA 9.0 DBLib"},
      {MakeRef<TZASA12PlainDriver>(), u"ASA12", {u"libdblib12_r.so", u"libdblib12.so"}, u"Native Plain Driver for Sybase ASA 12.0 DBLib"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(C.Driver->GetProtocol(), C.Protocol);
    EXPECT_EQ(C.Driver->GetDescription(), C.Description);
    // Loader is reached through the abstract class, not the interface. The assertion stops the
    // test before a null pointer is used.
    auto* Plain = dynamic_cast<TZAbstractPlainDriver*>(C.Driver.get());
    ASSERT_NE(Plain, nullptr);
    // The whole list is compared, so a changed order or an additional file name fails as well.
    EXPECT_EQ(Plain->Loader()->Locations(), C.Files);
    EXPECT_EQ(C.Driver->Clone()->GetProtocol(), C.Protocol);
  }
}

// ISO 8859-2, -6 and -9 are the Windows code pages 28592, 28596 and 28599.
TEST(ASAPlainDriver, CodePagesMapToTheirWindowsNumbers) {
  Ref<IZPlainDriver> Driver = MakeRef<TZASA12PlainDriver>();
  // Different names may share one number: GBK, EUC_CHINA and GB2312 all give 936, and both Big5
  // names give 950. The spellings mix upper and lower case on purpose of the lookup, as in
  // Windows-1250 and windows-1258.
  const std::pair<const char16_t*, int> Cases[] = {
      {u"TIS-620", 874},         {u"Windows-31J", 932},     {u"GBK", 936},
      {u"IBM949", 949},          {u"BIG5", 950},            {u"EUC_CHINA", 936},
      {u"utf-8", zCP_UTF8},      {u"Windows-1250", 1250},   {u"windows-1258", 1258},
      {u"ISO_8859-6:1987", 28596}, {u"ISO_8859-2:1987", 28592}, {u"GB2312", 936},
      {u"Big5-HKSCS", 950},      {u"ISO_8859-9:1989", 28599}};
  for (const auto& [Name, CP] : Cases) {
    // An unknown name could yield null, so the pointer is asserted before its code page is read.
    PZCodePage Page = Driver->ValidateCharEncoding(Name);
    ASSERT_NE(Page, nullptr) << U8(Name);
    EXPECT_EQ(Page->CP, CP) << U8(Name);
  }
  // The ID is a numbering separate from the Windows code pages: UTF-8 has 7 and Windows-1254 has
  // 12. CharWidth 3 is the number of bytes allowed for one UTF-8 character.
  EXPECT_EQ(Driver->ValidateCharEncoding(u"utf-8")->ID, 7);
  EXPECT_EQ(Driver->ValidateCharEncoding(u"UTF-8")->CharWidth, 3);
  EXPECT_EQ(Driver->ValidateCharEncoding(u"Windows-1254")->ID, 12);
}

// A library without dbpp_prepare_describe is served through its later form,
// with the one further argument 0.
TEST(ASAPlainDriver, LibraryWithoutPrepareDescribeUsesItsLaterForm) {
  TTempFolder Folder{"tmx-asa"};
  TASATestClient& Fallback = TASATestClient::Fallback();
  // The journal belongs to a shared client object and may hold calls from earlier tests. It is
  // cleared before the connection opens, so that whatever is found later was written by this test.
  Fallback.ClearJournal();
  Ref<IZConnection> C =
      OpenASA(ASAUrl(Folder.File("fallback.db"), std::string(), "ASA9", TMX_ASA_TEST_CLIENT_FALLBACK));
  ExecSQL(C.get(), "CREATE TABLE t (id INT, name VARCHAR(20))");
  ExecSQL(C.get(), "INSERT INTO t VALUES (1, 'one')");
  // The parameter and the fetched row take the fallback through a full round trip: prepare, bind
  // 1, execute and read 'one'.
  Ref<IZPreparedStatement> Query = C->PrepareStatementWithParams(u"SELECT name FROM t WHERE id = ?", nullptr);
  Query->SetInt(1, 1);
  Ref<IZResultSet> RS = Query->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"one");
  EXPECT_TRUE(Fallback.Journaled("prepare_describe_12 0"));
  auto* Plain = dynamic_cast<TZASABasePlainDriver*>(Supports<IZASAConnection>(C)->GetPlainDriver().get());
  ASSERT_NE(Plain, nullptr);
  // The journal shows which function was called; these two checks show why, since the loaded
  // library exports the later form and not the first one.
  EXPECT_FALSE(Plain->HasEntryPoint("dbpp_prepare_describe"));
  EXPECT_TRUE(Plain->HasEntryPoint("dbpp_prepare_describe_12"));
  // The result set is closed before the connection it reads from.
  RS->Close();
  C->Close();
}

// An entry point the library lacks is reported, never called.
TEST(ASAPlainDriver, AnEntryPointTheLibraryLacksRaises) {
  TTempFolder Folder("tmx-asa");
  Ref<IZConnection> C = OpenASA(ASAUrl(Folder.File("lacks.db")));
  Ref<IZASAConnection> ASA = Supports<IZASAConnection>(C);
  try {
    // The connection has already opened, so a missing entry point does not prevent loading the
    // library; only the call that needs it raises. The message gives the exported name
    // dbpp_execute_imm, not the method name db_execute_imm.
    ASA->GetPlainDriver()->db_execute_imm(ASA->GetDBHandle(), "COMMIT");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "The client library does not export dbpp_execute_imm");
  }
  C->Close();
}

TEST(ASAPlainDriver, LibraryWithPrepareDescribeUsesIt) {
  TTempFolder Folder{"tmx-asa"};
  TASATestClient& Main = TASATestClient::Main();
  // Counterpart of the fallback test. Clearing the journal matters here because an older entry for
  // the later form would make the negative check below fail.
  Main.ClearJournal();
  Ref<IZConnection> C = OpenASA(ASAUrl(Folder.File("main.db")));
  ExecSQL(C.get(), "CREATE TABLE t (id INT)");
  // Covers everything since the journal was cleared, both opening the connection and creating the
  // table.
  EXPECT_FALSE(Main.Journaled("prepare_describe_12"));
  C->Close();
}

}  // namespace
}  // namespace tmx::test
