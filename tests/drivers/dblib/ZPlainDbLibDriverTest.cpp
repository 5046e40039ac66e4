// The DB-Library plain drivers on Debian's FreeTDS library without a
// server: loading by name and by location, the libraries that do not exist
// here, login records, the error and message queues behind the handlers, the
// library's conversions and the code-page tables.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/dblib/ZDbcDbLibUtils.h"
#include "drivers/dblib/ZPlainDbLibDriver.h"
#include "tests/drivers/dblib/DbLibTestSupport.h"

namespace tmx::test {
namespace {

// Fake process handles: the queues only compare them.
DBPROCESS* const ProcA = reinterpret_cast<DBPROCESS*>(0x1000);
DBPROCESS* const ProcB = reinterpret_cast<DBPROCESS*>(0x2000);

// The queues are shared by the whole process and not held by a driver, so each test starts and
// ends by emptying them. Records left behind would otherwise turn up in the next test's text.
class DbLibQueueTest : public ::testing::Test {
 protected:
  // Draining with nullptr takes the records of every process, not only those without one.
  void SetUp() override { DBLibDrainErrorString(nullptr); }
  void TearDown() override { DBLibDrainErrorString(nullptr); }
  // Calls the handler directly, as the library would. The casts only fit the handler's signature,
  // which takes pointers to non-const text.
  static void Error(DBPROCESS* P, int Severity, int DbErr, int OsErr, const char* Text, const char* OsText) {
    DbLibErrorHandle(P, Severity, DbErr, OsErr, const_cast<char*>(Text), const_cast<char*>(OsText));
  }
  static void Message(DBPROCESS* P, int MsgNo, int Severity, const char* Text) {
    DbLibMessageHandle(P, MsgNo, 1, Severity, const_cast<char*>(Text), nullptr, nullptr, 1);
  }
};

TEST_F(DbLibQueueTest, ErrorsAreNumberedAndJoinedByLineBreaks) {
  // The number is padded to four digits: 20 becomes [0020].
  Error(ProcA, 2, 20, 0, "first", nullptr);
  // With severity 1 the library's own text is left out, but the system error 3 still gives its
  // line. One record can thus give a DBError line, an OSError line, both or neither.
  Error(ProcA, 1, 5, 3, "ignored", "os text");
  EXPECT_EQ(DBLibDrainErrorString(ProcA), "DBError : [0020] : first\r\nOSError : [0003] : os text");
  EXPECT_EQ(DBLibQueuedRecordCount(), 0u);
}

TEST_F(DbLibQueueTest, InformationalMessagesAndDatabaseChangesGiveNoText) {
  // The number decides here: 5701 gives no text although severity 16 is enough for message 208
  // below.
  Message(ProcA, 5701, 16, "Changed database context");
  Message(ProcA, 5703, 10, "Changed language setting");
  Message(ProcA, 0, 0, "PRINT output");
  EXPECT_EQ(DBLibDrainErrorString(ProcA), "");
  // Records without text are taken out as well, so they do not pile up in the queue.
  EXPECT_EQ(DBLibQueuedRecordCount(), 0u);
  Message(ProcA, 208, 16, "Invalid object name 't'.");
  EXPECT_EQ(DBLibDrainErrorString(ProcA), "Invalid object name 't'.");
}

TEST_F(DbLibQueueTest, EachProcessDrainsItsOwnRecordsAndThoseOfNoProcess) {
  Message(ProcA, 1, 16, "of A");
  Message(ProcB, 2, 16, "of B");
  // Queued last but reported first: errors come before messages, whatever order they arrived in.
  // Having no process, it goes to whichever process drains first, here A.
  Error(nullptr, 9, 20009, 0, "of none", nullptr);
  EXPECT_EQ(DBLibDrainErrorString(ProcA), "DBError : [20009] : of none\r\nof A");
  // The message of B is still waiting, as draining A must not take it.
  EXPECT_EQ(DBLibQueuedRecordCount(), 1u);
  EXPECT_EQ(DBLibDrainErrorString(nullptr), "of B");
}

// Records that give no text leave CheckError silent and are gone; a
// record with text is raised once.
TEST_F(DbLibQueueTest, CheckErrorRaisesTheDrainedTextOnce) {
  // Not initialized, so no library is loaded: CheckError works on the queues alone.
  auto PD = MakeRef<TZFreeTDS72PlainDriver>();
  Message(ProcA, 5701, 16, "Changed database context");
  // Severity 1 and no system error, so this record gives no text and raises nothing.
  Error(ProcA, 1, 20, 0, "below the error severity", nullptr);
  EXPECT_NO_THROW(PD->CheckError(ProcA));
  EXPECT_EQ(DBLibQueuedRecordCount(), 0u);
  Message(ProcA, 208, 16, "Invalid object name 't'.");
  EXPECT_THROW(PD->CheckError(ProcA), EZSQLException);
  EXPECT_NO_THROW(PD->CheckError(ProcA));
}

TEST(DbLibPlainDriverTest, LoadsFreeTDSAndMakesLoginRecordsForItsProtocolVersion) {
  auto PD = MakeRef<TZFreeTDS72PlainDriver>();
  PD->Initialize();
  EXPECT_TRUE(PD->Loader()->Loaded());
  // The location is the name under which the library was in fact loaded.
  EXPECT_EQ(U8(PD->Loader()->CurrentLocation()), "libsybdb.so.5");
  LOGINREC* Login = PD->dbLogin();
  ASSERT_NE(Login, nullptr);
  EXPECT_EQ(PD->dbSetLUser(Login, "someone"), SUCCEED);
  EXPECT_EQ(PD->dbSetLCharSet(Login, "UTF-8"), SUCCEED);
  PD->dbLoginFree(Login);
}

// A protocol version the library cannot set leaves no login record: the
// caller gets none instead of one that logs in with the wrong protocol.
class TUnsettableVersionDriver : public TZFreeTDS72PlainDriver {
 public:
  // dbLogin is expected to go through this override, so that 200, a version the library refuses,
  // makes it fail.
  int dbsetlversion(LOGINREC* Login) override { return SetLoginVersion(Login, 200); }
};

TEST(DbLibPlainDriverTest, AVersionTheLibraryRefusesGivesNoLoginRecord) {
  auto PD = MakeRef<TUnsettableVersionDriver>();
  PD->Initialize();
  EXPECT_EQ(PD->dbLogin(), nullptr);
  // Clears what the refusal may have queued, so that it does not show up in a later test.
  DBLibDrainErrorString(nullptr);
}

// The stand-in library of TMX_DBLIB_STUB, opened by the test as well: its
// log of calls is read through it, and it stays loaded between drivers.
class TStubLibrary {
 public:
  // Opening the same file as the driver gives the same loaded copy, so the log read here is the
  // one the driver's calls write to.
  TStubLibrary() : FHandle(::dlopen(TMX_DBLIB_STUB, RTLD_NOW)) {}
  ~TStubLibrary() {
    if (FHandle) ::dlclose(FHandle);
  }
  bool Loaded() const { return FHandle != nullptr; }
  std::string Calls() const { return Call<const char* (*)()>("StubCalls")(); }
  void Reset() const { Call<void (*)()>("StubReset")(); }
  bool HandlersInstalled() const { return Call<int (*)()>("StubHandlersInstalled")() != 0; }

 private:
  // F is the type of a function pointer and must match the export. Name has to be one the library
  // exports, since the address is called without a test.
  template <class F>
  F Call(const char* Name) const {
    return reinterpret_cast<F>(::dlsym(FHandle, Name));
  }
  void* FHandle;
};

// A release restores the handlers the library had, then ends it; only the
// Microsoft library's record holds dbwinexit, which runs before dbexit.
TEST(DbLibPlainDriverTest, ReleaseRestoresTheHandlersAndEndsTheLibrary) {
  // Lives longer than each driver below. Without this second reference the library could be
  // unloaded with the driver, and its log lost before it is read.
  TStubLibrary Stub;
  ASSERT_TRUE(Stub.Loaded());
  using TMake = Ref<TZDBLibAbstractPlainDriver> (*)();
  // Functions that make the drivers, and not finished drivers, so each one is created, initialized
  // and released within its own pass.
  const struct {
    TMake Make;
    const char* Release;
  } Cases[] = {
      {[] { return Ref<TZDBLibAbstractPlainDriver>(MakeRef<TZDBLibMSSQL7PlainDriver>()); },
       "dberrhandle dbmsghandle dbwinexit dbexit"},
      {[] { return Ref<TZDBLibAbstractPlainDriver>(MakeRef<TZDBLibSybaseASE125PlainDriver>()); },
       "dberrhandle dbmsghandle dbexit"},
      {[] { return Ref<TZDBLibAbstractPlainDriver>(MakeRef<TZFreeTDS72PlainDriver>()); },
       "dberrhandle dbmsghandle dbexit"},
  };
  for (const auto& C : Cases) {
    Ref<TZDBLibAbstractPlainDriver> PD = C.Make();
    SCOPED_TRACE(U8(PD->GetProtocol()));
    Stub.Reset();
    PD->Initialize(U16(TMX_DBLIB_STUB));
    EXPECT_EQ(Stub.Calls(), "dbinit dberrhandle dbmsghandle");
    EXPECT_TRUE(Stub.HandlersInstalled());
    // Cleared again, so that the log compared next holds only the calls of the release.
    Stub.Reset();
    // Drops the only reference to the driver, which runs its destructor at this point and not at
    // the end of the pass.
    PD.reset();
    EXPECT_EQ(Stub.Calls(), C.Release);
    EXPECT_FALSE(Stub.HandlersInstalled());
  }
}

TEST(DbLibPlainDriverTest, TheLibraryLocationOverridesTheNames) {
  auto PD = MakeRef<TZFreeTDS70PlainDriver>();
  // The message lists the given path as what was tried, and the driver is left without a library.
  EXPECT_NE(MessageOf([&] { PD->Initialize(u"/nonexistent/libsybdb.so.5"); })
                .find("None of the dynamic libraries can be found or is not loadable: /nonexistent/libsybdb.so.5"),
            std::string::npos);
  EXPECT_FALSE(PD->Loader()->Loaded());
}

TEST(DbLibPlainDriverTest, TheNativeLibrariesAreMissingHereAndFreeTDSIsRefusedInTheirPlace) {
  for (Ref<TZDBLibAbstractPlainDriver> PD :
       {Ref<TZDBLibAbstractPlainDriver>(MakeRef<TZDBLibMSSQL7PlainDriver>()),
        Ref<TZDBLibAbstractPlainDriver>(MakeRef<TZDBLibSybaseASE125PlainDriver>())}) {
    SCOPED_TRACE(U8(PD->GetProtocol()));
    EXPECT_NE(MessageOf([&] { PD->Initialize(); }).find("None of the dynamic libraries can be found"),
              std::string::npos);
    // This library can be loaded, so the failure is a different one: the driver refuses it as the
    // wrong kind. The next line shows that it does not stay loaded after the refusal.
    EXPECT_NE(MessageOf([&] { PD->Initialize(u"libsybdb.so.5"); }).find("Wrong library bound"), std::string::npos);
    EXPECT_FALSE(PD->Loader()->Loaded());
  }
}

TEST(DbLibPlainDriverTest, AConnectionOfAMissingLibraryFailsPlainly) {
  RegisterDBLibDriver();
  // The driver must be registered before the manager can find it for the URL. The error speaks of
  // the library and not of the network, so the attempt ends before the address matters.
  EXPECT_NE(MessageOf([&] {
              DriverManager()->GetConnection(u"zdbc:mssql://127.0.0.1:1/db?username=u")->Open();
            }).find("None of the dynamic libraries can be found"),
            std::string::npos);
}

TEST(DbLibPlainDriverTest, ConvertsBetweenTheLibrarysTypes) {
  auto PD = MakeRef<TZFreeTDS72PlainDriver>();
  PD->Initialize();
  const DBINT Value = -123456;
  char Text[32] = {};
  // One byte less than the buffer is offered: the zero set by the initializer stays at the end and
  // closes the padded text.
  ASSERT_GT(PD->dbConvert(nullptr, SYBINT4, reinterpret_cast<const BYTE*>(&Value), 4, SYBCHAR,
                          reinterpret_cast<BYTE*>(Text), sizeof(Text) - 1),
            0);
  // Fixed-length text comes back padded with blanks.
  EXPECT_EQ(std::string(Text).substr(0, 8), "-123456 ");
  const char Date[] = "2024-02-29 13:30:07";
  std::uint8_t DateTime[8] = {};
  ASSERT_GT(PD->dbConvert(nullptr, SYBCHAR, reinterpret_cast<const BYTE*>(Date), static_cast<int>(std::strlen(Date)),
                          SYBDATETIME, DateTime, 8),
            0);
  // Days are counted from 1899-12-30, which makes 2024-02-29 day 45351. The time is 48607 seconds
  // of 86400. The result is compared within 1e-8 of a day, just under a millisecond.
  EXPECT_NEAR(DBLibDateTimeToDateTime(DateTime, true), 45351 + (13 * 3600 + 30 * 60 + 7) / 86400.0, 1e-8);
  // A conversion the library cannot make fails and queues its error.
  const char Word[] = "abc";
  DBINT Out = 0;
  EXPECT_EQ(PD->dbConvert(nullptr, SYBCHAR, reinterpret_cast<const BYTE*>(Word), 3, SYBINT4,
                          reinterpret_cast<BYTE*>(&Out), 4),
            -1);
  // The conversion was called without a process, so its error is fetched with nullptr.
  EXPECT_NE(DBLibDrainErrorString(nullptr), "");
}

TEST(DbLibPlainDriverTest, TheLibraryDateTimeCountsFrom1900) {
  // Day 0 of the library is 1900-01-01, two days after 1899-12-30, hence 2.0.
  const std::uint8_t Zero[8] = {};
  EXPECT_EQ(DBLibDateTimeToDateTime(Zero, false), 2.0);  // 1900-01-01 00:00
  // Four bytes of days and four of ticks, the lowest byte first. At 300 ticks a second, 12,960,000
  // ticks are 43,200 seconds or half a day: 2 + 1 + 0.5 = 3.5.
  const std::uint8_t Noon[8] = {1, 0, 0, 0, 0x00, 0xC1, 0xC5, 0x00};  // day 1, 12,960,000 ticks
  EXPECT_DOUBLE_EQ(DBLibDateTimeToDateTime(Noon, false), 3.5);
}

// Only the sizes of the tables are compared, so adding or removing a code page in a driver changes
// a number here. No library is loaded for this.
TEST(DbLibPlainDriverTest, CodePagesOfEachProtocol) {
  EXPECT_EQ(MakeRef<TZFreeTDS72PlainDriver>()->GetSupportedClientCodePages(false, cCP_UTF16).size(), 12u);
  EXPECT_EQ(MakeRef<TZFreeTDS50PlainDriver>()->GetSupportedClientCodePages(false, cCP_UTF16).size(), 3u);
  EXPECT_EQ(MakeRef<TZFreeTDS42SybasePlainDriver>()->GetSupportedClientCodePages(false, cCP_UTF16).size(), 3u);
  EXPECT_EQ(MakeRef<TZDBLibSybaseASE125PlainDriver>()->GetSupportedClientCodePages(false, cCP_UTF16).size(), 36u);
  EXPECT_EQ(MakeRef<TZDBLibMSSQL7PlainDriver>()->GetSupportedClientCodePages(false, cCP_UTF16).size(), 9u);
  auto PD = MakeRef<TZFreeTDS72PlainDriver>();
  EXPECT_EQ(PD->ValidateCharEncoding(u"UTF-8")->CP, zCP_UTF8);
  EXPECT_EQ(PD->ValidateCharEncoding(u"ISO-8859-1")->CP, 28591);
}

}  // namespace
}  // namespace tmx::test
