/*
 * Checks what the driver base class offers through a fake driver: matching of URLs, the cache of
 * plain drivers, loading of the client library and the default answers. Each test creates its own
 * driver and calls it directly, without the driver manager, so no state passes from one test to
 * another. A plain driver is found by protocol and library location together, which is why most
 * URLs here differ in just one of the two.
 */
#include <gtest/gtest.h>

#include "src/core/ZURL.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::TFakeDriver;
using test::TFakePlainDriver;

// Prefix and protocol are compared without regard to case, but the protocol must match as a whole
// and be closed by a colon. Thus "zdbc:FAKE-2:x" passes even without slashes, while "zdbc:fake"
// and "zdbc:fake-2//h/db" fail for lack of that colon.
TEST(ZDbcDriverTest, AcceptsUrlsOfItsProtocolsOnly) {
  Ref<TFakeDriver> Driver = MakeRef<TFakeDriver>();
  Driver->AddSupportedProtocol(u"MySQL-5");
  const struct {
    const char16_t* Url;
    bool Accepted;
  } Cases[] = {
      {u"ZDBC:MySQL-5://h/db", true}, {u"zdbc:fake://h/db", true},   {u"zdbc:FAKE-2:x", true},
      {u"zdbc:mysql5://h/db", false}, {u"odbc:fake://h/db", false},  {u"zdbc:fake", false},
      {u"zdbc:fake-3://h", false},    {u"zdbc:fake-2//h/db", false}, {u"", false},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Driver->AcceptsURL(Case.Url), Case.Accepted) << test::Utf8(Case.Url);
  EXPECT_EQ(Driver->GetSupportedProtocols(), (TStringDynArray{u"fake", u"fake-2", u"MySQL-5"}));
}

TEST(ZDbcDriverTest, EachLibraryLocationGetsItsOwnPlainDriver) {
  Ref<TFakeDriver> Driver = MakeRef<TFakeDriver>();
  const TZURL Plain("zdbc:fake://h/db");
  const TZURL AtA("zdbc:fake://h/db?LibLocation=/a/libx.so");
  const TZURL AtB("zdbc:fake://h/db?LibLocation=/b/libx.so");
  // Host, database and the case of the protocol differ from AtA, but protocol and location are the
  // same, so the cached driver A must come back.
  const TZURL AtAAgain("zdbc:FAKE://other/db2?LibLocation=/a/libx.so");
  Ref<IZPlainDriver> Template = Driver->GetPlainDriver(Plain, false);
  Ref<IZPlainDriver> A = Driver->GetPlainDriver(AtA, false);
  Ref<IZPlainDriver> B = Driver->GetPlainDriver(AtB, false);
  ASSERT_TRUE(Template && A && B);
  EXPECT_NE(A, Template);
  EXPECT_NE(A, B);
  EXPECT_EQ(Driver->GetPlainDriver(AtAAgain, false), A);
  EXPECT_EQ(Driver->GetPlainDriver(Plain, false), Template);
  // An unknown protocol gives an empty reference, not an exception, even when initialising is
  // requested.
  EXPECT_FALSE(Driver->GetPlainDriver(TZURL("zdbc:other://h/db"), true));
}

TEST(ZDbcDriverTest, PlainDriversCachedWithoutProtocolUseTheirOwnName) {
  Ref<TFakeDriver> Driver = MakeRef<TFakeDriver>();
  Ref<TFakePlainDriver> Plain = MakeRef<TFakePlainDriver>(u"Custom-1");
  // With an empty protocol the driver's own name becomes the key and the location is ignored, so
  // the lookup below uses an empty location. With a protocol given, both count, and the lookup
  // ignores case in both.
  EXPECT_EQ(Driver->AddPlainDriverToCache(Plain, u"", u"/ignored.so"), u"Custom-1");
  EXPECT_EQ(Driver->GetPlainDriverFromCache(u"custom-1", u""), Ref<IZPlainDriver>(Plain));
  EXPECT_EQ(Driver->AddPlainDriverToCache(Plain, u"Alias", u"/lib.so"), u"Alias");
  EXPECT_EQ(Driver->GetPlainDriverFromCache(u"alias", u"/LIB.so"), Ref<IZPlainDriver>(Plain));
}

TEST(ZDbcDriverTest, InitialisingLoadsTheLibraryOfTheLocation) {
  Ref<TFakeDriver> Driver = MakeRef<TFakeDriver>();
  Driver->AddSupportedProtocol(Driver->AddPlainDriverToCache(
      MakeRef<TFakePlainDriver>(u"client", std::vector<UnicodeString>{u"libmissing_client.so.9"}),
      u"client"));
  // Without a location the plain driver tries its own library name, which does not exist, so
  // initialising throws. The next call names another library, and that one must be loadable on the
  // machine running the test.
  EXPECT_THROW(Driver->GetPlainDriver(TZURL("zdbc:client://h/db"), true), Exception);
  Ref<IZPlainDriver> Loaded =
      Driver->GetPlainDriver(TZURL("zdbc:client://h/db?LibLocation=libmariadb.so.3"), true);
  auto* Fake = dynamic_cast<TFakePlainDriver*>(Loaded.get());
  ASSERT_NE(Fake, nullptr);
  EXPECT_TRUE(Fake->Loader()->Loaded());
  EXPECT_EQ(Fake->LoadApiCalls, 1);
}

TEST(ZDbcDriverTest, DefaultsOfTheBase) {
  Ref<TFakeDriver> Driver = MakeRef<TFakeDriver>();
  EXPECT_EQ(Driver->GetMajorVersion(), 1);
  EXPECT_EQ(Driver->GetMinorVersion(), 0);
  EXPECT_EQ(Driver->GetSubVersion(), 0);
  EXPECT_EQ(Driver->GetClientVersion(u"zdbc:fake://h/db"), 0);
  EXPECT_EQ(Driver->GetPropertyInfo(u"zdbc:fake://h/db", nullptr), nullptr);
  Ref<IZTokenizer> First = Driver->GetTokenizer();
  EXPECT_TRUE(First);
  // First is still held here, so its address cannot be reused and the comparison really tells two
  // objects apart.
  EXPECT_NE(Driver->GetTokenizer(), First) << "a new tokenizer on every call";
  EXPECT_TRUE(Driver->GetStatementAnalyser());
  EXPECT_EQ(Driver->GetSupportedClientCodePages(TZURL("zdbc:fake://h/db"), true, cCP_UTF16).size(), 4u);
  EXPECT_TRUE(Driver->GetSupportedClientCodePages(TZURL("zdbc:none://h/db"), true, cCP_UTF16).empty());
}

}  // namespace
}  // namespace tmx
