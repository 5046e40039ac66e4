/*
 * Routes each database URL to the first registered driver that accepts it, sends log events to the
 * registered listeners, and builds URLs from their parts and splits them again. Driver lookup,
 * registration and connecting run under FDriversCS, which stays held until the chosen driver's
 * Connect returns; listener changes and dispatch run under FLogCS. Text crosses the interface as
 * UnicodeString and is converted to UTF-8 for TZURL. Objects given to AddGarbage stay referenced
 * until ClearGarbageCollector or the destructor releases them.
 */
#include "src/dbc/ZDbcIntfs.h"

#include "src/core/ZMessages.h"
#include "src/core/ZURL.h"

namespace tmx {

namespace {

std::string ToUtf8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}
UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

}  // namespace

TZDriverManager::TZDriverManager()
    : FDrivers(MakeRef<TZCollection>()),
      FLoggingListeners(MakeRef<TZCollection>()),
      FGarbageCollector(MakeRef<TZCollection>()) {}

TZDriverManager::~TZDriverManager() {
  FDrivers->Clear();
  FLoggingListeners->Clear();
  FGarbageCollector->Clear();
}

// The lowest index wins when several drivers accept the same URL. An item without the IZDriver
// interface is passed over, and null means that no driver matched.
Ref<IZDriver> TZDriverManager::FindDriver(const UnicodeString& Url) {
  for (int i = 0; i < FDrivers->GetCount(); ++i) {
    Ref<IZDriver> Driver = Supports<IZDriver>(FDrivers->Get(i));
    if (Driver && Driver->AcceptsURL(Url)) return Driver;
  }
  return nullptr;
}

Ref<IZConnection> TZDriverManager::GetConnection(const UnicodeString& Url) {
  return GetConnectionWithParams(Url, nullptr);
}

Ref<IZConnection> TZDriverManager::GetConnectionWithParams(const UnicodeString& Url, TStrings* Info) {
  // Connects through the manager run one at a time, since the lock spans Connect; being recursive,
  // it lets a driver call the manager again on the same thread.
  std::lock_guard<std::recursive_mutex> Lock(FDriversCS);
  Ref<IZDriver> Driver = FindDriver(Url);
  if (!Driver) throw EZSQLException(SDriverWasNotFound);
  return Driver->Connect(Url, Info);
}

Ref<IZConnection> TZDriverManager::GetConnectionWithLogin(const UnicodeString& Url, const UnicodeString& User,
                                                          const UnicodeString& Password) {
  TStringList Info;
  Info.Add("username=" + ToUtf8(User));
  Info.Add("password=" + ToUtf8(Password));
  // Info is a local list, so the pointer is valid to the driver during Connect and dangles
  // afterwards.
  return GetConnectionWithParams(Url, &Info);
}

Ref<IZDriver> TZDriverManager::GetDriver(const UnicodeString& Url) {
  std::lock_guard<std::recursive_mutex> Lock(FDriversCS);
  // No match gives null here, where GetConnectionWithParams and GetClientVersion raise
  // SDriverWasNotFound.
  return FindDriver(Url);
}

int TZDriverManager::GetClientVersion(const UnicodeString& Url) {
  std::lock_guard<std::recursive_mutex> Lock(FDriversCS);
  Ref<IZDriver> Driver = FindDriver(Url);
  if (!Driver) throw EZSQLException(SDriverWasNotFound);
  return Driver->GetClientVersion(Url);
}

void TZDriverManager::RegisterDriver(const Ref<IZDriver>& Driver) {
  std::lock_guard<std::recursive_mutex> Lock(FDriversCS);
  const Ref<IInterface> Item(Driver);
  // Registering a driver twice leaves one entry.
  if (!FDrivers->Contains(Item)) FDrivers->Add(Item);
}

void TZDriverManager::DeregisterDriver(const Ref<IZDriver>& Driver) {
  std::lock_guard<std::recursive_mutex> Lock(FDriversCS);
  FDrivers->Remove(Ref<IInterface>(Driver));
}

Ref<IZCollection> TZDriverManager::GetDrivers() {
  std::lock_guard<std::recursive_mutex> Lock(FDriversCS);
  return MakeRef<TZUnmodifiableCollection>(FDrivers);
}

void TZDriverManager::AddLoggingListener(const Ref<IZLoggingListener>& Listener) {
  std::lock_guard<std::recursive_mutex> Lock(FLogCS);
  // Has no Contains check as RegisterDriver has: a listener added twice is called twice for one
  // event.
  FLoggingListeners->Add(Ref<IInterface>(Listener));
  FHasLoggingListener = true;
}

void TZDriverManager::RemoveLoggingListener(const Ref<IZLoggingListener>& Listener) {
  std::lock_guard<std::recursive_mutex> Lock(FLogCS);
  FLoggingListeners->Remove(Ref<IInterface>(Listener));
  // Recounted instead of set to false: with two listeners, removing one must leave logging on for
  // the other.
  FHasLoggingListener = FLoggingListeners->GetCount() > 0;
}

bool TZDriverManager::HasLoggingListener() {
  // Read without FLogCS, so the answer may be stale by the time a message is logged; LogMessage
  // and LogError test the flag again under the lock.
  return FHasLoggingListener;
}

void TZDriverManager::Dispatch(TZLoggingEvent* Event) {
  for (int i = 0; i < FLoggingListeners->GetCount(); ++i) {
    if (Ref<IZLoggingListener> Listener = Supports<IZLoggingListener>(FLoggingListeners->Get(i)))
      Listener->LogEvent(Event);
  }
}

void TZDriverManager::LogMessage(TZLoggingCategory Category, const RawByteString& Protocol,
                                 const RawByteString& Msg) {
  LogError(Category, Protocol, Msg, 0, RawByteString());
}

void TZDriverManager::LogMessage(TZLoggingCategory Category, IZLoggingObject* Sender) {
  std::lock_guard<std::recursive_mutex> Lock(FLogCS);
  // Tested before CreateLogEvent, so that no event is built when nobody listens.
  if (!FHasLoggingListener || Sender == nullptr) return;
  TZLoggingEventPtr Event = Sender->CreateLogEvent(Category);
  if (Event) Dispatch(Event.get());
}

void TZDriverManager::LogError(TZLoggingCategory Category, const RawByteString& Protocol,
                               const RawByteString& Msg, int ErrorCode, const RawByteString& Error) {
  std::lock_guard<std::recursive_mutex> Lock(FLogCS);
  if (!FHasLoggingListener) return;
  // Event lives on the stack, so a listener that wants it after LogEvent returns has to copy what
  // it needs.
  TZLoggingEvent Event(Category, Protocol, Msg, ErrorCode, Error);
  Dispatch(&Event);
}

UnicodeString TZDriverManager::ConstructURL(const UnicodeString& Protocol, const UnicodeString& HostName,
                                            const UnicodeString& Database, const UnicodeString& UserName,
                                            const UnicodeString& Password, int Port,
                                            const TStrings* Properties, const UnicodeString& LibLocation) {
  std::lock_guard<std::recursive_mutex> Lock(FDriversCS);
  TZURL Url;
  Url.SetProtocol(ToUtf8(Protocol));
  Url.SetHostName(ToUtf8(HostName));
  Url.SetDatabase(ToUtf8(Database));
  Url.SetUserName(ToUtf8(UserName));
  Url.SetPassword(ToUtf8(Password));
  Url.SetPort(Port);
  if (Properties != nullptr) Url.AddValues(Properties);
  Url.SetLibLocation(ToUtf8(LibLocation));
  return FromUtf8(Url.URL());
}

void TZDriverManager::ResolveDatabaseUrl(const UnicodeString& Url, UnicodeString& HostName, int& Port,
                                         UnicodeString& Database, UnicodeString& UserName,
                                         UnicodeString& Password, TStrings* ResultInfo) {
  const TZURL ZUrl(ToUtf8(Url));
  HostName = FromUtf8(ZUrl.HostName());
  Port = ZUrl.Port();
  Database = FromUtf8(ZUrl.Database());
  UserName = FromUtf8(ZUrl.UserName());
  Password = FromUtf8(ZUrl.Password());
  if (ResultInfo != nullptr) {
    // Replaces the caller's entries instead of merging, so nothing from an earlier URL survives.
    ResultInfo->Clear();
    ResultInfo->AddStrings(*ZUrl.Properties());
  }
}

void TZDriverManager::ResolveDatabaseUrl(const UnicodeString& Url, UnicodeString& Database) {
  const TZURL ZUrl(ToUtf8(Url));
  Database = FromUtf8(ZUrl.Database());
}

void TZDriverManager::AddGarbage(const Ref<IInterface>& Value) {
  std::lock_guard<std::recursive_mutex> Lock(FDriversCS);
  FGarbageCollector->Add(Value);
}

void TZDriverManager::ClearGarbageCollector() {
  // Gives up at once when another thread holds the lock, for instance during a long Connect; the
  // garbage then waits for a later call.
  std::unique_lock<std::recursive_mutex> Lock(FDriversCS, std::try_to_lock);
  if (!Lock.owns_lock() || FGarbageCollector->GetCount() == 0) return;
  // Releasing an item may close objects that hand new garbage in; those stay
  // for the next call.
  Ref<IZCollection> Kept = FGarbageCollector;
  FGarbageCollector = MakeRef<TZCollection>();
  // FDriversCS is still held here; an object that calls AddGarbage while being released re-enters
  // it on this thread.
  Kept->Clear();
}

IZDriverManager* DriverManager() {
  // Created on first use and kept for the life of the process, so that no
  // object can outlive it at shut-down.
  static TZDriverManager* const Manager = new TZDriverManager();
  return Manager;
}

std::recursive_mutex& GlobalCriticalSection() {
  static std::recursive_mutex* const Section = new std::recursive_mutex();
  return *Section;
}

}  // namespace tmx
