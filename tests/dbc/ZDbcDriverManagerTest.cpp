/*
 * Checks the driver manager reached through DriverManager(): driver choice, connecting, log
 * dispatch, building and splitting of URLs, and the delayed release of objects. The calls share
 * one manager, so what a test registers stays registered until it is taken out again; tests that
 * add a driver or a listener therefore remove it before they end. Tests on DbcTest rely on its
 * fake driver being registered already, while the plain TEST cases use no fixture. Two cases bring
 * in a second thread, because the driver lock is recursive and would never stop the thread that
 * already owns it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "src/core/ZMessages.h"
#include "src/core/ZURL.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::DbcTest;
using test::TFakeConnection;
using test::TFakeDriver;
using test::Utf16;
using test::Utf8;

// Keeps the text and category of each event in order of arrival. The event is stored before the
// optional throw, so a failing delivery still leaves its line behind.
class RecordingListener : public RefCounted, public IZLoggingListener {
 public:
  void LogEvent(TZLoggingEvent* Event) override {
    Lines.push_back(Event->Message());
    Categories.push_back(Event->Category());
    if (Throw) throw Exception("listener failed");
  }
  std::vector<RawByteString> Lines;
  std::vector<TZLoggingCategory> Categories;
  bool Throw = false;
};

// Counts how often it is asked for an event. With Speak off it answers with a null event, which
// stands for a sender that has nothing to say.
class SilentSender : public RefCounted, public IZLoggingObject {
 public:
  TZLoggingEventPtr CreateLogEvent(TZLoggingCategory Category) override {
    ++Calls;
    if (!Speak) return nullptr;
    return std::make_unique<TZLoggingEvent>(Category, "p", "from sender", 0, "");
  }
  int Calls = 0;
  bool Speak = false;
};

TEST(ZDbcDriverManagerTest, WithoutAcceptingDriverNothingConnects) {
  const UnicodeString Url = u"zdbc:nodriver://h/db";
  EXPECT_FALSE(DriverManager()->GetDriver(Url));
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the
  // three lambdas would have three different types and could not share one braced list.
  for (auto Call : {+[](const UnicodeString& U) { DriverManager()->GetConnection(U); },
                    +[](const UnicodeString& U) { DriverManager()->GetConnectionWithLogin(U, u"u", u"p"); },
                    +[](const UnicodeString& U) { DriverManager()->GetClientVersion(U); }}) {
    try {
      Call(Url);
      ADD_FAILURE() << "no exception";
    } catch (const EZSQLException& E) {
      EXPECT_STREQ(E.what(), "Requested database driver was not found");
      EXPECT_EQ(E.ErrorCode(), -1);
    }
  }
}

TEST_F(DbcTest, TheFirstRegisteredAcceptingDriverWins) {
  Ref<TFakeDriver> Second = MakeRef<TFakeDriver>();
  DriverManager()->RegisterDriver(Second);
  EXPECT_EQ(DriverManager()->GetDriver(u"zdbc:fake://h/db"), Ref<IZDriver>(Driver));
  // Driver was registered first and has won so far; with it gone, Second is the first entry that
  // accepts the URL.
  DriverManager()->DeregisterDriver(Driver);
  EXPECT_EQ(DriverManager()->GetDriver(u"zdbc:fake://h/db"), Ref<IZDriver>(Second));
  DriverManager()->DeregisterDriver(Second);
  // Puts Driver back, so that the manager again holds it as it did when the test began.
  DriverManager()->RegisterDriver(Driver);
}

TEST_F(DbcTest, RegisteringTwiceKeepsOneEntryAndTheViewIsLive) {
  Ref<IZCollection> Drivers = DriverManager()->GetDrivers();
  const int Before = Drivers->GetCount();
  DriverManager()->RegisterDriver(Driver);
  EXPECT_EQ(Drivers->GetCount(), Before);
  Ref<TFakeDriver> Other = MakeRef<TFakeDriver>();
  // Other was never registered, so removing it must be a harmless no-op that leaves the count as
  // it was.
  DriverManager()->DeregisterDriver(Other);
  EXPECT_EQ(Drivers->GetCount(), Before);
  DriverManager()->RegisterDriver(Other);
  EXPECT_EQ(Drivers->GetCount(), Before + 1) << "a view, not a snapshot";
  DriverManager()->DeregisterDriver(Other);
  // The view can be read but not changed; drivers enter only through RegisterDriver.
  EXPECT_THROW(Drivers->Add(Ref<IInterface>(Other)), Exception);
}

TEST_F(DbcTest, ConnectionsComeFromTheAcceptingDriverWithTheExtraProperties) {
  TStringList Info;
  Info.Add("codepage=utf8");
  Ref<IZConnection> Connection = DriverManager()->GetConnectionWithParams(u"zdbc:fake://h:5/db", &Info);
  ASSERT_TRUE(Connection);
  EXPECT_EQ(Driver->ConnectCalls, 1);
  EXPECT_EQ(Connection->GetParameters()->Values("codepage"), "utf8");
  EXPECT_TRUE(Connection->IsClosed()) << "constructed, not opened";

  // The password holds a semicolon, the character that separates properties in a URL. It must
  // arrive whole as "s;3" and not be cut to "s" with a stray property "3".
  Ref<IZConnection> WithLogin = DriverManager()->GetConnectionWithLogin(u"zdbc:fake://h/db", u"ana", u"s;3");
  auto* Fake = dynamic_cast<TFakeConnection*>(WithLogin.get());
  EXPECT_EQ(Fake->GetUser(), u"ana");
  EXPECT_EQ(Fake->GetPassword(), u"s;3");
  EXPECT_EQ(Fake->GetParameters()->Count(), 0) << "login lines go into their fields";
}

TEST_F(DbcTest, ErrorsOfConnectPropagateAndReleaseTheLock) {
  Driver->FailConnect = true;
  EXPECT_THROW(DriverManager()->GetConnection(u"zdbc:fake://h/db"), EZSQLException);
  EXPECT_THROW(DriverManager()->GetConnectionWithLogin(u"zdbc:fake://h/db", u"u", u"p"), EZSQLException);
  // The lock is a recursive mutex, so a retry on this thread would succeed even if a failed
  // connect had kept it. Only another thread can show the release; if the lock were still held,
  // Other.get() would hang instead of reporting a failure.
  Driver->FailConnect = false;
  // Another thread can take the driver lock again.
  auto Other =
      std::async(std::launch::async, [] { return bool(DriverManager()->GetDriver(u"zdbc:fake://h/db")); });
  EXPECT_TRUE(Other.get());
}

TEST(ZDbcDriverManagerTest, ListenersReceiveEventsOnlyWhileRegistered) {
  Ref<RecordingListener> Listener = MakeRef<RecordingListener>();
  Ref<SilentSender> Sender = MakeRef<SilentSender>();
  DriverManager()->LogMessage(lcExecute, "p", "before");
  DriverManager()->LogMessage(lcExecute, Sender.get());
  EXPECT_EQ(Sender->Calls, 0) << "no listener: no event is built";

  DriverManager()->AddLoggingListener(Listener);
  EXPECT_TRUE(DriverManager()->HasLoggingListener());
  DriverManager()->LogMessage(lcExecute, "p", "one");
  DriverManager()->LogError(lcConnect, "p", "two", 7, "bad");
  // Speak is still off: the sender is asked once and returns null, and no line reaches the
  // listener.
  DriverManager()->LogMessage(lcOther, Sender.get());
  EXPECT_EQ(Sender->Calls, 1);
  Sender->Speak = true;
  DriverManager()->LogMessage(lcOther, Sender.get());
  EXPECT_EQ(Listener->Lines, (std::vector<RawByteString>{"one", "two", "from sender"}));

  Listener->Throw = true;
  // An exception from a listener passes through LogMessage to the caller of the log function.
  EXPECT_THROW(DriverManager()->LogMessage(lcExecute, "p", "three"), Exception);
  Listener->Throw = false;

  DriverManager()->RemoveLoggingListener(Listener);
  EXPECT_FALSE(DriverManager()->HasLoggingListener());
  DriverManager()->LogMessage(lcOther, Sender.get());
  EXPECT_EQ(Sender->Calls, 2);
  // Four lines: "one", "two", "from sender" and "three", the last one recorded just before the
  // listener threw. Calls stays at 2 because a sender is not asked once the listener is gone.
  EXPECT_EQ(Listener->Lines.size(), 4u);
}

struct UrlCase {
  const char16_t* Protocol;
  const char16_t* Password;
  int Port;
  const char* Properties;
  const char16_t* LibLocation;
  const char16_t* Expected;
};

// The parts come in the order user, password, properties, library location. An empty password and
// port 0 are left out, and a null property list is accepted. A LibLocation inside the properties
// is dropped; only the separate argument adds one, at the end.
TEST(ZDbcDriverManagerTest, ConstructUrlComposesTheParts) {
  const UrlCase Cases[] = {
      {u"mysql", u"", 3306, nullptr, u"", u"zdbc:mysql://h:3306/db?username=u"},
      {u"mysql", u"pw", 3306, nullptr, u"", u"zdbc:mysql://h:3306/db?username=u;password=pw"},
      {u"mysql", u"", 0, nullptr, u"", u"zdbc:mysql://h/db?username=u"},
      {u"mysql", u"", 0, "foo=1", u"", u"zdbc:mysql://h/db?username=u;foo=1"},
      {u"mysql", u"", 0, "LibLocation=/x.so", u"", u"zdbc:mysql://h/db?username=u"},
      {u"mysql", u"", 0, "foo=1", u"/lib.so", u"zdbc:mysql://h/db?username=u;foo=1;LibLocation=/lib.so"},
  };
  for (const UrlCase& Case : Cases) {
    TStringList Properties;
    if (Case.Properties != nullptr) Properties.Add(Case.Properties);
    EXPECT_EQ(
        DriverManager()->ConstructURL(Case.Protocol, u"h", u"db", u"u", Case.Password, Case.Port,
                                      Case.Properties != nullptr ? &Properties : nullptr, Case.LibLocation),
        Case.Expected);
  }
}

TEST(ZDbcDriverManagerTest, ResolveDatabaseUrlSplitsTheParts) {
  UnicodeString Host, Database, User, Password;
  int Port = 0;
  TStringList Info;
  // This old line must vanish, since the call replaces the content of Info. UID and PWD go to User
  // and Password, so only foo=1 is left.
  Info.Add("stale=1");
  DriverManager()->ResolveDatabaseUrl(u"zdbc:mysql://h:3307/d?UID=x;foo=1;PWD=y", Host, Port, Database, User,
                                      Password, &Info);
  EXPECT_EQ(Host, u"h");
  EXPECT_EQ(Port, 3307);
  EXPECT_EQ(Database, u"d");
  EXPECT_EQ(User, u"x");
  EXPECT_EQ(Password, u"y");
  ASSERT_EQ(Info.Count(), 1);
  EXPECT_EQ(Info[0], "foo=1");
  UnicodeString OnlyDatabase;
  // The host is empty here. The slash that ends the host part is not kept in the database name, so
  // "///tmp/x.db" gives "tmp/x.db".
  DriverManager()->ResolveDatabaseUrl(u"zdbc:sqlite-3:///tmp/x.db", OnlyDatabase);
  EXPECT_EQ(OnlyDatabase, u"tmp/x.db");
  EXPECT_THROW(DriverManager()->ResolveDatabaseUrl(u"mysql", OnlyDatabase), Exception);
}

// Makes the lifetime of an object visible from outside: the counter goes up on construction and
// down on destruction. The counter must outlive the object, as only a reference to it is held.
class Counted : public RefCounted {
 public:
  explicit Counted(std::atomic<int>& Alive) : FAlive(Alive) { ++FAlive; }
  ~Counted() override { --FAlive; }

 private:
  std::atomic<int>& FAlive;
};

TEST(ZDbcDriverManagerTest, GarbageIsKeptUntilTheLockIsFree) {
  std::atomic<int> Alive{0};
  DriverManager()->AddGarbage(MakeRef<Counted>(Alive));
  ASSERT_EQ(Alive, 1);
  auto* Manager = dynamic_cast<TZDriverManager*>(DriverManager());
  // Locked tells the main thread that the mutex is taken, Done tells the holder to let go. Without
  // the first wait the clearing could run before the lock is held.
  std::promise<void> Locked, Done;
  std::thread Holder([&] {
    std::lock_guard<std::recursive_mutex> Lock(Manager->DriversCS());
    Locked.set_value();
    Done.get_future().wait();
  });
  Locked.get_future().wait();
  // This call must return without waiting for the lock. Done is set only after it, so a blocking
  // call would never come back.
  DriverManager()->ClearGarbageCollector();
  EXPECT_EQ(Alive, 1) << "a busy lock skips the clearing";
  Done.set_value();
  Holder.join();
  DriverManager()->ClearGarbageCollector();
  EXPECT_EQ(Alive, 0);
}

}  // namespace
}  // namespace tmx
