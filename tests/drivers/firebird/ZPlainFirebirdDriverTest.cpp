// The client-library binding: library lists per protocol, the character-set
// table and its ID array, and the real client library loaded and called.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/firebird/ZPlainFirebirdDriver.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

using Names = std::vector<std::string>;

// The vectors are compared in order, so swapping two names fails. The embedded drivers list their
// own library first and then the client names as a fallback. No driver here is initialized: the
// lists exist before anything is loaded.
TEST(FirebirdPlainDriver, LibraryListsInOrderOfPreference) {
  const Names Client{"libfbclient.so.2", "libfbclient.so"};
  const Names Embedded{"libfbembed.so.2.5", "libfbembed.so", "libfbclient.so.2", "libfbclient.so"};
  EXPECT_EQ(LibraryNames(*MakeRef<TZFirebird30PlainDriver>()->Loader()), Client);
  EXPECT_EQ(LibraryNames(*MakeRef<TZFirebird15PlainDriver>()->Loader()), Client);
  EXPECT_EQ(LibraryNames(*MakeRef<TZFirebirdD30PlainDriver>()->Loader()), Embedded);
  EXPECT_EQ(LibraryNames(*MakeRef<TZFirebirdD25PlainDriver>()->Loader()), Embedded);
  EXPECT_EQ(LibraryNames(*MakeRef<TZFirebirdD15PlainDriver>()->Loader()),
            (Names{"libfbembed.so.1.5", "libfbembed.so", "libfbclient.so.2", "libfbclient.so"}));
  EXPECT_EQ(LibraryNames(*MakeRef<TZInterbase6PlainDriver>()->Loader()), Names{"libgds.so"});
  EXPECT_EQ(LibraryNames(*MakeRef<TZFirebird10PlainDriver>()->Loader()), Names{"libgds.so"});
}

// The drivers are held through the common IZPlainDriver interface, so the texts come from the
// class behind each reference.
TEST(FirebirdPlainDriver, ProtocolsAndDescriptions) {
  struct Case {
    Ref<IZPlainDriver> Driver;
    const char* Protocol;
    const char* Description;
  };
  const Case Cases[] = {
      {MakeRef<TZInterbase6PlainDriver>(), "interbase-6", "Native Plain Driver for Interbase 6"},
      {MakeRef<TZFirebird25PlainDriver>(), "firebird-2.5", "Native Plain Driver for Firebird 2.5"},
      {MakeRef<TZFirebird30PlainDriver>(), "firebird-3.0", "Native Plain Driver for Firebird 3.0"},
      {MakeRef<TZFirebirdD30PlainDriver>(), "firebirdd-3.0", "Native Plain Driver for Firebird Embedded 3.0"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(U8(C.Driver->GetProtocol()), C.Protocol);
    EXPECT_EQ(U8(C.Driver->GetDescription()), C.Description);
    // The clone is judged by its protocol text alone, which differs for each class in the table.
    EXPECT_EQ(U8(C.Driver->Clone()->GetProtocol()), C.Protocol) << "a clone is of the same class";
  }
}

// The index into the array is the character set's ID and the value is its code page. An ID without
// a character set must give 0.
TEST(FirebirdPlainDriver, CodePageArrayByCharacterSetId) {
  Ref<TZFirebird25PlainDriver> Fb25 = MakeRef<TZFirebird25PlainDriver>();
  const TZFirebirdCodePageArray& Pages = Fb25->GetCodePageArray();
  EXPECT_EQ(Pages[4], 65001);
  EXPECT_EQ(Pages[56], 950);
  EXPECT_EQ(Pages[69], 54936);
  EXPECT_EQ(Pages[45], 28592) << "DOS852 maps to 28592";
  EXPECT_EQ(Pages[1], 0xFFFD) << "OCTETS is binary";
  for (int Unused : {7, 8, 20, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 41, 42, 43, 61, 62})
    EXPECT_EQ(Pages[static_cast<std::size_t>(Unused)], 0) << "ID " << Unused;
  // The width depends on the driver as well as on the name: the same lookup gives 1 for InterBase
  // 6 below.
  EXPECT_EQ(Fb25->ValidateCharEncoding(u"BIG_5")->CharWidth, 2) << "2.5 resets BIG_5 to two bytes";
  EXPECT_EQ(U8(Fb25->GetUnicodeCodePageName()), "UTF8");

  // UTF-8 sits at another ID here: 65001 is found at 3 and not at 4, and the driver's Unicode name
  // changes to match.
  Ref<TZInterbase6PlainDriver> Ib6 = MakeRef<TZInterbase6PlainDriver>();
  EXPECT_EQ(Ib6->GetCodePageArray()[4], 0) << "UTF8 is not registered for InterBase 6";
  EXPECT_EQ(Ib6->GetCodePageArray()[3], 65001);
  EXPECT_EQ(Ib6->ValidateCharEncoding(u"BIG_5")->CharWidth, 1);
  EXPECT_EQ(U8(Ib6->GetUnicodeCodePageName()), "UNICODE_FSS");
  EXPECT_EQ(U8(Ib6->ValidateCharEncoding(u"NEXT")->ZAlias), "UNICODE_FSS");
}

// Gives the tests the entry-point record to take names away from.
class TOpenFirebird30PlainDriver : public TZFirebird30PlainDriver {
 public:
  // The reference is writable: a pointer set to null through it is missing for the driver's next
  // call, and nothing puts it back.
  TZFirebird_API& Api() { return FApi; }
};

// The order matters. The calls that need a complete library come first; then entry points are
// taken away one after another from the same driver, and each removal lasts to the end of the
// test.
TEST(FirebirdPlainDriver, LoadsTheInstalledClientAndCallsIt) {
  Ref<TOpenFirebird30PlainDriver> Driver = MakeRef<TOpenFirebird30PlainDriver>();
  Driver->Initialize();
  ASSERT_TRUE(Driver->Loader()->Loaded());
  // The first name of the preference list has to be the one that loads, so the test needs that
  // exact name on the machine.
  EXPECT_EQ(U8(Driver->Loader()->CurrentLocation()), "libfbclient.so.2");
  EXPECT_NE(Driver->GetFirebirdAPI().isc_attach_database, nullptr);
  EXPECT_NE(Driver->isc_get_client_version(), "unknown");
  EXPECT_GT(Driver->isc_get_client_major_version(), 0);

  // Date encoding goes through the library unchanged.
  ISC_DATE Date = 0;
  // tm counts years from 1900 and months from 0, so 124, 1 and 29 mean 29 February 2024, a leap
  // day. Decoding has to give back the same day and month.
  tm In{};
  In.tm_year = 2024 - 1900;
  In.tm_mon = 1;
  In.tm_mday = 29;
  Driver->isc_encode_sql_date(&In, &Date);
  tm Out{};
  Driver->isc_decode_sql_date(&Date, &Out);
  EXPECT_EQ(Out.tm_mday, 29);
  EXPECT_EQ(Out.tm_mon, 1);

  // A status vector turns into its message, with and without fb_interpret.
  ISC_STATUS Status[] = {isc_arg_gds, isc_bad_db_handle, isc_arg_end};
  // The first pass runs with fb_interpret present. The second removes it, so the wrapper has to
  // get the message by the older call.
  for (bool WithNewCall : {true, false}) {
    if (!WithNewCall) Driver->Api().fb_interpret = nullptr;
    char Buffer[1024] = {};
    // Set anew in each pass: the call receives the pointer's address and can move it along the
    // vector, so a reused one might no longer point at the start.
    const ISC_STATUS* Cursor = Status;
    EXPECT_GT(Driver->isc_interprete(Buffer, &Cursor), 0);
    EXPECT_NE(std::strstr(Buffer, "handle"), nullptr) << Buffer;
  }

  Driver->Api().isc_get_client_version = nullptr;
  EXPECT_EQ(Driver->isc_get_client_version(), "unknown");
  // Only the minor number's function goes; the one for the major number is still there, yet the
  // major version, above 0 earlier, now reads 0.
  Driver->Api().isc_get_client_minor_version = nullptr;
  EXPECT_EQ(Driver->isc_get_client_major_version(), 0) << "either number function missing gives 0";
  // Fetching has no neutral result to fall back on as the version calls do, so a missing entry
  // point raises an exception.
  Driver->Api().isc_dsql_fetch = nullptr;
  EXPECT_THROW(Driver->isc_dsql_fetch(nullptr, nullptr, 1, nullptr), Exception);
}

// A given location becomes the only candidate. The usual names are not tried after it fails, so
// Initialize throws even where a client library is installed, and the replaced list remains after
// the failure.
TEST(FirebirdPlainDriver, LibraryLocationReplacesTheList) {
  Ref<TZFirebird30PlainDriver> Driver = MakeRef<TZFirebird30PlainDriver>();
  EXPECT_THROW(Driver->Initialize(u"/nonexistent/libfbclient.so"), Exception);
  EXPECT_FALSE(Driver->Loader()->Loaded());
  EXPECT_EQ(LibraryNames(*Driver->Loader()), Names{"/nonexistent/libfbclient.so"});
}

}  // namespace
}  // namespace tmx::test
