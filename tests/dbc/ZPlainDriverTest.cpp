/*
 * Tests how a native client library is found, loaded and released, and how a plain driver builds
 * on that. The loader tries a list of names and reports a missing library differently from one
 * that exists but cannot be loaded. The driver's Initialize loads through its loader first and
 * binds the entry points afterwards, and the tests follow what remains when either step fails. The
 * last tests cover the driver's table of character sets, where a failed lookup answers a shared
 * dummy record. Several tests load a real library, so it must be installed on the machine.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/dbc/ZPlainDriver.h"
#include "src/dbc/ZPlainLoader.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::TFakePlainDriver;

constexpr const char16_t* kClientLibrary = u"libmariadb.so.3";

// Turns the outcome of a call into text that can be compared. The prefix marks the more specific
// type, so an expected message without it also states that a plain Exception was thrown. A call
// that does not throw gives a text that matches none of the expected messages.
std::string MessageOf(const std::function<void()>& Action) {
  try {
    // The EZSQLException handler must stand before the one for Exception, because handlers are
    // tried in order and the general one would take both.
    Action();
  } catch (const EZSQLException& E) {
    return std::string("EZSQLException: ") + E.what();
  } catch (const Exception& E) {
    return E.what();
  }
  return "<no exception>";
}

TEST(ZPlainLoaderTest, NamesAddedLastAreTriedFirst) {
  // Starting from a.so, each added name goes to the front: b.so, a.so and then c.so, b.so, a.so.
  // The empty name is dropped. The error text lists the names in the order they were tried.
  TZNativeLibraryLoader Loader({u"a.so"});
  Loader.AddLocation(u"b.so");
  Loader.AddLocation(u"");
  Loader.AddLocation(u"c.so");
  EXPECT_EQ(Loader.Locations(), (std::vector<UnicodeString>{u"c.so", u"b.so", u"a.so"}));
  EXPECT_EQ(MessageOf([&] { Loader.LoadNativeLibrary(); }),
            "None of the dynamic libraries can be found or is not loadable: c.so, b.so, a.so !\n\r"
            "Use TZConnection.LibraryLocation if the location is invalid.");
  EXPECT_FALSE(Loader.Loaded());
}

TEST(ZPlainLoaderTest, AnExistingFileThatDoesNotLoadIsReportedAsIncompatible) {
  const std::filesystem::path Broken = std::filesystem::temp_directory_path() / "tmx_dbc_broken_client.so";
  // The temporary stream is destroyed at the end of this statement, which writes and closes the
  // file before the loader opens it.
  std::ofstream(Broken) << "not a shared object";
  const UnicodeString Name = test::Utf16(Broken.string());
  TZNativeLibraryLoader Loader({Name});
  EXPECT_EQ(MessageOf([&] { Loader.LoadNativeLibrary(); }),
            "Client-Library " + Broken.string() +
                " found but could not be loaded. Check compile-target and library compatibility!");
  EXPECT_EQ(MessageOf([&] { Loader.LoadNativeLibraryStrict(Name); }),
            "Client-Library " + Broken.string() +
                " found but could not be loaded. Check compile-target and library compatibility!");
  std::filesystem::remove(Broken);
}

TEST(ZPlainLoaderTest, LoadsARealClientLibraryAndResolvesItsEntryPoints) {
  const std::filesystem::path Before = std::filesystem::current_path();
  TZNativeLibraryLoader Loader({u"libmissing_client.so.9", kClientLibrary});
  // Added last and therefore tried first, this path fails without ending the search.
  // CurrentLocation later names the library that really loaded, not the first one tried.
  Loader.AddLocation(u"/nonexistent/folder/libmariadb.so.3");
  ASSERT_TRUE(Loader.LoadNativeLibrary());
  EXPECT_TRUE(Loader.Loaded());
  EXPECT_EQ(Loader.CurrentLocation(), kClientLibrary);
  EXPECT_NE(Loader.GetAddress("mysql_init"), nullptr);
  EXPECT_EQ(Loader.GetAddress("tmx_no_such_entry_point"), nullptr);
  EXPECT_EQ(std::filesystem::current_path(), Before) << "loading never changes the working folder";
  // After the release the loader answers null for an entry point it found before, and its location
  // is empty. Addresses fetched earlier must not be called any more.
  Loader.FreeNativeLibrary();
  EXPECT_FALSE(Loader.Loaded());
  EXPECT_EQ(Loader.GetAddress("mysql_init"), nullptr);
  EXPECT_TRUE(Loader.CurrentLocation().empty());
}

TEST(ZPlainLoaderTest, StrictLoadingTriesOneName) {
  TZNativeLibraryLoader Loader({});
  EXPECT_TRUE(Loader.LoadNativeLibraryStrict(kClientLibrary));
  // The earlier library is given up before the new name is known to work, so after a failure there
  // is nothing to fall back to.
  EXPECT_EQ(MessageOf([&] { Loader.LoadNativeLibraryStrict(u"libmissing_client.so.9"); }),
            "None of the dynamic libraries can be found or is not loadable: libmissing_client.so.9 !\n\r"
            "Use TZConnection.LibraryLocation if the location is invalid.");
  EXPECT_FALSE(Loader.Loaded()) << "a failed load frees the library loaded before";
}

TEST(ZPlainDriverTest, InitializeLoadsOnceAndKeepsTheFirstLibrary) {
  Ref<TFakePlainDriver> Driver =
      MakeRef<TFakePlainDriver>(u"fake", std::vector<UnicodeString>{kClientLibrary});
  Driver->Initialize();
  EXPECT_TRUE(Driver->Loader()->Loaded());
  EXPECT_EQ(Driver->LoadApiCalls, 1);
  // Once a library is loaded, a different location is ignored without an error and the entry
  // points are not bound again, so the count stays at 1.
  Driver->Initialize(u"libother_client.so.1");
  EXPECT_EQ(Driver->Loader()->CurrentLocation(), kClientLibrary);
  EXPECT_EQ(Driver->LoadApiCalls, 1);
}

TEST(ZPlainDriverTest, InitializeWithALocationReplacesTheNamesAndFailsCleanly) {
  Ref<TFakePlainDriver> Driver =
      MakeRef<TFakePlainDriver>(u"fake", std::vector<UnicodeString>{kClientLibrary});
  // The given path takes the place of the names from the constructor. If it were only added to
  // them, the real library would load as a fallback and no message would appear. Binding comes
  // after loading, so LoadApiCalls is still 0.
  EXPECT_NE(MessageOf([&] { Driver->Initialize(u"/no/such/libclient.so"); }).find("/no/such/libclient.so"),
            std::string::npos);
  EXPECT_FALSE(Driver->Loader()->Loaded());
  EXPECT_EQ(Driver->LoadApiCalls, 0);
  Driver->Initialize(kClientLibrary);
  EXPECT_TRUE(Driver->Loader()->Loaded()) << "a later Initialize tries again";
}

TEST(ZPlainDriverTest, ABindingThatFailsLeavesTheLibraryUnloaded) {
  Ref<TFakePlainDriver> Driver =
      MakeRef<TFakePlainDriver>(u"fake", std::vector<UnicodeString>{kClientLibrary});
  Driver->FailLoadApi = true;
  // The library itself loads here and only the binding fails. It has to be unloaded again because
  // Initialize does nothing when a library is already loaded, and a later call would then accept
  // missing entry points.
  EXPECT_EQ(MessageOf([&] { Driver->Initialize(); }), "entry point mysql_init is missing");
  EXPECT_FALSE(Driver->Loader()->Loaded());
  EXPECT_THROW(Driver->Initialize(), Exception) << "a later Initialize binds again, not a half-bound library";
  Driver->FailLoadApi = false;
  Driver->Initialize();
  EXPECT_TRUE(Driver->Loader()->Loaded());
  // Failed attempts count too: two that raised the error and one that succeeded.
  EXPECT_EQ(Driver->LoadApiCalls, 3);
}

TEST(ZPlainDriverTest, PlainDriverWithoutLoaderLoadsNothing) {
  // A driver made without library names has no loader, so Initialize ignores the location, and
  // code that uses Loader() must expect null.
  Ref<TFakePlainDriver> Driver = MakeRef<TFakePlainDriver>();
  Driver->Initialize(u"whatever.so");
  EXPECT_EQ(Driver->Loader(), nullptr);
  EXPECT_EQ(Driver->LoadApiCalls, 0);
}

TEST(ZPlainDriverTest, CharacterSetsAreFoundByNameAndId) {
  Ref<TFakePlainDriver> Driver = MakeRef<TFakePlainDriver>();
  // Names match without regard to case. A name or id that is not in the table gives the address of
  // the dummy record and not null, so callers compare with that address to detect a failed lookup.
  EXPECT_EQ(Driver->ValidateCharEncoding(u"UTF8")->Name, u"utf8");
  EXPECT_EQ(Driver->ValidateCharEncoding(3)->Name, u"utf16");
  EXPECT_EQ(Driver->ValidateCharEncoding(u"nope"), &ClientCodePageDummy);
  EXPECT_EQ(Driver->ValidateCharEncoding(99), &ClientCodePageDummy);
  // A record without code page takes the Unicode character set as alias,
  // whatever alias it was given; arranging follows the alias.
  EXPECT_EQ(Driver->ValidateCharEncoding(u"unknown")->ZAlias, u"utf8");
  // With the second argument true, the lookup goes on from the record found to its alias. The
  // record "unknown", which has id 4, leads to utf8 by name and by id, while latin1 stays itself.
  EXPECT_EQ(Driver->ValidateCharEncoding(u"unknown", true)->Name, u"utf8");
  EXPECT_EQ(Driver->ValidateCharEncoding(4, true)->Name, u"utf8");
  EXPECT_EQ(Driver->ValidateCharEncoding(u"latin1", true)->Name, u"latin1");
  EXPECT_EQ(Driver->GetSupportedClientCodePages(false, cCP_UTF16),
            (TStringDynArray{u"latin1", u"utf8", u"utf16", u"unknown"}));
}

TEST(ZPlainDriverTest, ResetCodePageOverwritesInPlace) {
  Ref<TFakePlainDriver> Driver = MakeRef<TFakePlainDriver>();
  const PZCodePage Latin1 = Driver->ValidateCharEncoding(u"latin1");
  // The first argument is the id to look for and the later 10 is the new id. Pointers handed out
  // earlier stay valid and show the new values, so a connection holding one sees the change.
  Driver->ResetCodePage(1, u"win1252", 10, ceAnsi, 1252, u"", 1, false);
  EXPECT_EQ(Driver->ValidateCharEncoding(10), Latin1) << "the record keeps its address";
  EXPECT_EQ(Latin1->Name, u"win1252");
  EXPECT_FALSE(Latin1->IsStringFieldCPConsistent);
  // No record has id 77, so nothing is changed and nothing is added: looking up 78 still gives the
  // dummy.
  Driver->ResetCodePage(77, u"x", 78);
  EXPECT_EQ(Driver->ValidateCharEncoding(78), &ClientCodePageDummy);
}

// The smallest driver that can be created. Its LoadCodePages adds no record, which leaves the
// table empty and lets the test below check that lookups and lists cope with that.
class EmptyPlainDriver : public TZAbstractPlainDriver {
 public:
  UnicodeString GetProtocol() override { return u"empty"; }
  UnicodeString GetDescription() override { return u""; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<EmptyPlainDriver>(); }

 protected:
  void LoadCodePages() override {}
};

TEST(ZPlainDriverTest, AnEmptyTableAnswersTheDummy) {
  Ref<EmptyPlainDriver> Driver = MakeRef<EmptyPlainDriver>();
  EXPECT_EQ(Driver->ValidateCharEncoding(u"utf8"), &ClientCodePageDummy);
  EXPECT_TRUE(Driver->GetSupportedClientCodePages(true, cCP_UTF8).empty());
}

}  // namespace
}  // namespace tmx
