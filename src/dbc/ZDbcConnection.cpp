/*
 * Gives database drivers and connections their common base. A driver recognises a URL by its
 * protocol and caches plain drivers by protocol and library location; a connection holds the URL,
 * the conversion settings and the statements registered on it. Construction looks up the driver,
 * takes its plain driver and settles the code page before any text is converted for the client.
 * Open clears the closed flag and fills the date and time formats. Closing goes through
 * CloseConnection, which closes the statements, then the server side, and last frees a code page
 * record of the connection's own.
 */
#include "src/dbc/ZDbcConnection.h"

#include <algorithm>
#include <exception>

#include "platform/classes/DateUtils.h"
#include "src/core/ZClientVariantManager.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZGenericSqlAnalyser.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariant.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Lower-casing of the ASCII letters only.
UnicodeString AsciiLower(UnicodeString S) {
  // The two cases of an ASCII letter are 32 apart, so A (65) becomes a (97). Other characters,
  // accented letters among them, stay as they are whatever the locale.
  for (char16_t& C : S)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return S;
}

UnicodeString AsciiUpper(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return S;
}

std::string ToUtf8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}
UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// Both storing and looking up must build their key here: entries are filed under the lower-cased
// text, so names that differ only in ASCII case meet in one entry.
Ref<IInterface> CacheKey(const UnicodeString& Key) {
  return Ref<IInterface>(MakeRef<TZAnyValue>(EncodeString(AsciiLower(Key))));
}

}  // namespace

// ---------------------------------------------------------------------------
// TZAbstractDriver
// ---------------------------------------------------------------------------

TZAbstractDriver::TZAbstractDriver() : FCachedPlainDrivers(MakeRef<TZHashMap>()) {}

TZAbstractDriver::~TZAbstractDriver() {
  FCachedPlainDrivers->Clear();
}

TStringDynArray TZAbstractDriver::GetSupportedProtocols() {
  return FSupportedProtocols;
}

void TZAbstractDriver::AddSupportedProtocol(const UnicodeString& AProtocol) {
  FSupportedProtocols.push_back(AProtocol);
}

UnicodeString TZAbstractDriver::AddPlainDriverToCache(const Ref<IZPlainDriver>& PlainDriver,
                                                      const UnicodeString& Protocol,
                                                      const UnicodeString& LibLocation) {
  // Without a protocol the driver is filed under its own protocol name and LibLocation plays no
  // part; this entry is the template that GetPlainDriverFromCache clones. With a protocol the key
  // is both texts run together: "abc" and "/lib/x.so" give "abc/lib/x.so".
  const UnicodeString Name = Protocol.empty() ? PlainDriver->GetProtocol() : Protocol;
  const UnicodeString Key = Protocol.empty() ? Name : Protocol + LibLocation;
  FCachedPlainDrivers->Put(CacheKey(Key), Ref<IInterface>(PlainDriver));
  return Name;
}

Ref<IZPlainDriver> TZAbstractDriver::GetPlainDriverFromCache(const UnicodeString& Protocol,
                                                             const UnicodeString& LibLocation) {
  // With an empty LibLocation the key is the bare protocol, so the template itself is answered and
  // nothing is cloned.
  if (Ref<IZPlainDriver> Found =
          Supports<IZPlainDriver>(FCachedPlainDrivers->Get(CacheKey(Protocol + LibLocation))))
    return Found;
  // There is no entry for this library location yet. The template is cloned and the clone cached,
  // so the next request for the same location gets the same object. The answer is null when the
  // protocol has no template.
  Ref<IZPlainDriver> Template = Supports<IZPlainDriver>(FCachedPlainDrivers->Get(CacheKey(Protocol)));
  if (!Template) return nullptr;
  Ref<IZPlainDriver> Clone = Template->Clone();
  AddPlainDriverToCache(Clone, Protocol, LibLocation);
  return Clone;
}

Ref<IZPlainDriver> TZAbstractDriver::GetPlainDriver(const TZURL& Url, bool InitDriver) {
  Ref<IZPlainDriver> Result = GetPlainDriverFromCache(FromUtf8(Url.Protocol()), FromUtf8(Url.LibLocation()));
  if (Result && InitDriver) {
    // The plain driver comes from the cache and may be shared by several connections, so the
    // global lock lets only one thread at a time initialize it here. The mutex is recursive: a
    // thread that already holds it does not block itself.
    std::lock_guard<std::recursive_mutex> Lock(GlobalCriticalSection());
    Result->Initialize(FromUtf8(Url.LibLocation()));
  }
  return Result;
}

TStringDynArray TZAbstractDriver::GetSupportedClientCodePages(const TZURL& Url, bool SupportedsOnly,
                                                              TZControlsCodePage CtrlsCPType) {
  // The empty location selects the template entry, which is asked without being initialized here.
  Ref<IZPlainDriver> PlainDriver = GetPlainDriverFromCache(FromUtf8(Url.Protocol()), UnicodeString());
  if (!PlainDriver) return {};
  // The flag changes its sense on the way: SupportedsOnly true is passed on as false.
  return PlainDriver->GetSupportedClientCodePages(!SupportedsOnly, CtrlsCPType);
}

Ref<IZConnection> TZAbstractDriver::Connect(const UnicodeString& Url, TStrings* Info) {
  const TZURL TempUrl(ToUtf8(Url), Info);
  return Connect(TempUrl);
}

// The base class makes no connection. The overload taking text ends here too, after parsing its
// URL, so a subclass that overrides this one serves both.
Ref<IZConnection> TZAbstractDriver::Connect(const TZURL&) {
  return nullptr;
}

int TZAbstractDriver::GetClientVersion(const UnicodeString&) {
  return 0;
}

bool TZAbstractDriver::AcceptsURL(const UnicodeString& Url) {
  const UnicodeString Lower = AsciiLower(Url);
  for (const UnicodeString& Protocol : FSupportedProtocols) {
    const UnicodeString Prefix = u"zdbc:" + AsciiLower(Protocol) + u":";
    if (Lower.compare(0, Prefix.size(), Prefix) == 0) return true;
  }
  return false;
}

TStrings* TZAbstractDriver::GetPropertyInfo(const UnicodeString&, TStrings*) {
  return nullptr;
}
int TZAbstractDriver::GetMajorVersion() {
  return 1;
}
int TZAbstractDriver::GetMinorVersion() {
  return 0;
}
int TZAbstractDriver::GetSubVersion() {
  return 0;
}
Ref<IZTokenizer> TZAbstractDriver::GetTokenizer() {
  return MakeRef<TZGenericSQLTokenizer>();
}
Ref<IZStatementAnalyser> TZAbstractDriver::GetStatementAnalyser() {
  return MakeRef<TZGenericStatementAnalyser>();
}

// ---------------------------------------------------------------------------
// TZAbstractConnection
// ---------------------------------------------------------------------------

TZAbstractConnection::TZAbstractConnection(const TZURL* ZUrl) {
  Construct(ZUrl);
}

TZAbstractConnection::TZAbstractConnection(const Ref<IZDriver>&, const UnicodeString& Url,
                                           const Ref<IZPlainDriver>&, const UnicodeString& HostName, int Port,
                                           const UnicodeString& Database, const UnicodeString& User,
                                           const UnicodeString& Password, TStrings* Info) {
  // The separate parts are joined into one URL first, so both constructors set the connection up
  // by the same path through Construct. The temporary need only live until that call returns.
  const TZURL TempUrl(ToUtf8(Url), ToUtf8(HostName), Port, ToUtf8(Database), ToUtf8(User), ToUtf8(Password),
                      Info);
  Construct(&TempUrl);
}

void TZAbstractConnection::Construct(const TZURL* ZUrl) {
  FClosed = true;
  FDisposeCodePage = false;
  if (ZUrl == nullptr) throw Exception("ZUrl is not assigned!");
  FURL = std::make_unique<TZURL>();
  FDriverManager = DriverManager();
  FDriver = FDriverManager->GetDriver(FromUtf8(ZUrl->URL()));
  // When the lookup answers no driver, FIZPlainDriver stays null and construction goes on: the
  // code page then falls back to the dummy record and the description is empty.
  if (FDriver) FIZPlainDriver = FDriver->GetPlainDriver(*ZUrl, true);
  // The handler is in place before SetURL fills the URL. While this constructor runs, a call can
  // reach only this class's empty OnPropertiesChange, never the version of a subclass.
  FURL->OnPropertiesChange = [this](TObject* Sender) { OnPropertiesChange(Sender); };
  FURL->SetURL(ZUrl->URL());
  FClientCodePage = FromUtf8(FURL->Properties()->Values("codepage"));
  FOwnConSettings = std::make_unique<TZConSettings>();
  // FConSettings is a bare pointer to the record FOwnConSettings owns, so it is valid only as long
  // as that record lives.
  FConSettings = FOwnConSettings.get();
  SetConSettingsFromInfo(FURL->Properties());
  // Without properties the record keeps code page 0, which the Windows
  // conversion routines read as the system code page; say so explicitly.
  if (FConSettings->CTRL_CP == 0) FConSettings->CTRL_CP = ZOSCodePage;
  // Has to come before the ToClientRaw calls below: they read the client code page and the
  // conversion functions, which this call sets.
  CheckCharEncoding(FClientCodePage, true);
  FAutoCommit = true;
  FReadOnly = false;
  FTransactIsolationLevel = tiNone;
  FUseMetadata = true;
  if (FIZPlainDriver) FConSettings->Protocol = UnicodeStringToASCII7(FIZPlainDriver->GetProtocol());
  FConSettings->Database = ToClientRaw(FromUtf8(FURL->Database()));
  FConSettings->User = ToClientRaw(FromUtf8(FURL->UserName()));
  // 4096 is the fallback when the properties give no usable chunk_size.
  FChunkSize = RawToIntDef(FURL->Properties()->Values("chunk_size"), 4096);
}

TZAbstractConnection::~TZAbstractConnection() {
  try {
    // Passing false keeps InternalClose out. The subclass part of the object is already destroyed
    // here, so a call could no longer reach a subclass's version.
    if (!FClosed) CloseConnection(false);
  } catch (...) {
    // A destructor reports nothing; the driver's own destructor closed the
    // server connection already.
  }
  // The settings record is freed last, since the variant manager was built on a pointer to it.
  FMetadata.reset();
  FURL.reset();
  FIZPlainDriver.reset();
  FDriver.reset();
  FClientVarManager.reset();
  FConSettings = nullptr;
  FOwnConSettings.reset();
}

// The conversion functions and the variant manager are both derived from the settings, so this has
// to run after the client code page is replaced, as its two callers do.
void TZAbstractConnection::RefreshConversions() {
  SetConvertFunctions(FConSettings);
  FClientVarManager = MakeRef<TZClientVariantManager>(FConSettings);
}

void TZAbstractConnection::CheckCharEncoding(const UnicodeString& CharSet, bool DoArrange) {
  FConSettings->ClientCodePage =
      FIZPlainDriver ? FIZPlainDriver->ValidateCharEncoding(CharSet, DoArrange) : &ClientCodePageDummy;
  // The name kept is that of the page chosen, which can differ from the CharSet asked for. The
  // page is read at once, so ValidateCharEncoding must not answer null.
  FClientCodePage = FConSettings->ClientCodePage->Name;
  RefreshConversions();
}

void TZAbstractConnection::ResetCurrentClientCodePage(const UnicodeString& Name,
                                                      bool IsStringFieldCPConsistent) {
  // Tells CloseConnection that the page now in use is a record of this connection, to be freed on
  // closing.
  FDisposeCodePage = true;
  auto Page = std::make_unique<TZCodePage>();
  const PZCodePage Source =
      FIZPlainDriver ? FIZPlainDriver->ValidateCharEncoding(Name, false) : &ClientCodePageDummy;
  // The new record keeps the name of the page in use, while the ID, width, encoding and CP come
  // from the page found under Name. The old name must be copied now, because the old page may be
  // the very record that the assignment to FOwnCodePage frees.
  Page->Name = FConSettings->ClientCodePage != nullptr ? FConSettings->ClientCodePage->Name : UnicodeString();
  Page->ID = Source->ID;
  Page->CharWidth = Source->CharWidth;
  Page->Encoding = Source->Encoding;
  Page->CP = Source->CP;
  Page->IsStringFieldCPConsistent = IsStringFieldCPConsistent;
  // The settings are pointed at the new record before the move below frees an earlier one, so they
  // do not refer to freed memory. Moving the unique_ptr leaves the record's address unchanged.
  FConSettings->ClientCodePage = Page.get();
  FOwnCodePage = std::move(Page);
  RefreshConversions();
}

void TZAbstractConnection::SetCurrentClientCodePageID(int ID) {
  // Only the connection's own record is changed. While a page from the plain driver or the dummy
  // is in use, the call does nothing, as that record does not belong to this connection.
  if (FOwnCodePage && FConSettings->ClientCodePage == FOwnCodePage.get()) FOwnCodePage->ID = ID;
}

void TZAbstractConnection::OnPropertiesChange(TObject*) {}

RawByteString TZAbstractConnection::ToClientRaw(const UnicodeString& Value) const {
  // Needs a code page record, so it must not be called after CloseConnection has freed an own one
  // and left the pointer null.
  const std::uint16_t ClientCP = FConSettings->ClientCodePage->CP;
  // The conversion function chosen for the settings goes first; the plain conversion to the client
  // code page serves while none is set.
  if (FConSettings->ConvFuncs.ZStringToRaw != nullptr)
    return FConSettings->ConvFuncs.ZStringToRaw(Value, FConSettings->CTRL_CP, ClientCP);
  return ZUnicodeToRaw(Value, ClientCP);
}

void TZAbstractConnection::RegisterStatement(IZStatement* Value) {
  // A statement registered twice is listed once, so a single DeregisterStatement removes it.
  if (std::find(fRegisteredStatements.begin(), fRegisteredStatements.end(), Value) ==
      fRegisteredStatements.end())
    fRegisteredStatements.push_back(Value);
}

void TZAbstractConnection::DeregisterStatement(IZStatement* Value) {
  auto It = std::find(fRegisteredStatements.begin(), fRegisteredStatements.end(), Value);
  // A statement that is not on the list is ignored, so deregistering again changes nothing.
  if (It != fRegisteredStatements.end()) fRegisteredStatements.erase(It);
}

TStrings* TZAbstractConnection::PreferPreparedInfo(TStrings* Info, TStringList& Temp) {
  // A caller's own Info is passed on untouched, even when it lacks the key. Only a null Info is
  // replaced, and only when the connection's preferprepared property reads as true. The answer may
  // point to Temp, which is why the caller supplies it and must keep it alive while the answer is
  // in use.
  if (Info != nullptr || !StrToBoolEx(FromUtf8(FURL->Properties()->Values("preferprepared")))) return Info;
  Temp.Add("preferprepared=TRUE");
  return &Temp;
}

Ref<IZStatement> TZAbstractConnection::CreateStatement() {
  return CreateStatementWithParams(nullptr);
}

Ref<IZPreparedStatement> TZAbstractConnection::PrepareStatement(const UnicodeString& SQL) {
  // Hands a null Info straight to the factory, so the connection's preferprepared property is not
  // added here as it is in PrepareStatementWithParams.
  return CreatePreparedStatement(SQL, nullptr);
}

Ref<IZCallableStatement> TZAbstractConnection::PrepareCall(const UnicodeString& SQL) {
  return CreateCallableStatement(SQL, nullptr);
}

Ref<IZStatement> TZAbstractConnection::CreateStatementWithParams(TStrings* Info) {
  // Temp ends with this method, so a statement that needs the settings later has to copy them
  // while it is created.
  TStringList Temp;
  return CreateRegularStatement(PreferPreparedInfo(Info, Temp));
}

Ref<IZPreparedStatement> TZAbstractConnection::PrepareStatementWithParams(const UnicodeString& SQL,
                                                                          TStrings* Info) {
  TStringList Temp;
  return CreatePreparedStatement(SQL, PreferPreparedInfo(Info, Temp));
}

Ref<IZCallableStatement> TZAbstractConnection::PrepareCallWithParams(const UnicodeString& SQL,
                                                                     TStrings* Info) {
  TStringList Temp;
  return CreateCallableStatement(SQL, PreferPreparedInfo(Info, Temp));
}

// Throws on each call, which is why the methods below that should answer a value can end with it
// and have no return statement.
void TZAbstractConnection::RaiseUnsupportedException() {
  throw EZSQLException(SUnsupportedOperation);
}

Ref<IZStatement> TZAbstractConnection::CreateRegularStatement(TStrings*) {
  RaiseUnsupportedException();
}
Ref<IZPreparedStatement> TZAbstractConnection::CreatePreparedStatement(const UnicodeString&, TStrings*) {
  RaiseUnsupportedException();
}
Ref<IZCallableStatement> TZAbstractConnection::CreateCallableStatement(const UnicodeString&, TStrings*) {
  RaiseUnsupportedException();
}
Ref<IZNotification> TZAbstractConnection::CreateNotification(const UnicodeString&) {
  RaiseUnsupportedException();
}
Ref<IZSequence> TZAbstractConnection::CreateSequence(const UnicodeString&, int) {
  RaiseUnsupportedException();
}
UnicodeString TZAbstractConnection::NativeSQL(const UnicodeString& SQL) {
  return SQL;
}
void TZAbstractConnection::SetAutoCommit(bool Value) {
  // Records the flag only; nothing is sent to the server from here.
  FAutoCommit = Value;
}
bool TZAbstractConnection::GetAutoCommit() {
  return FAutoCommit;
}
void TZAbstractConnection::Commit() {
  RaiseUnsupportedException();
}
void TZAbstractConnection::Rollback() {
  RaiseUnsupportedException();
}
void TZAbstractConnection::PrepareTransaction(const UnicodeString&) {
  RaiseUnsupportedException();
}
void TZAbstractConnection::CommitPrepared(const UnicodeString&) {
  RaiseUnsupportedException();
}
void TZAbstractConnection::RollbackPrepared(const UnicodeString&) {
  RaiseUnsupportedException();
}
int TZAbstractConnection::PingServer() {
  RaiseUnsupportedException();
}
RawByteString TZAbstractConnection::EscapeString(const RawByteString& Value) {
  return EncodeCString(Value);
}

void TZAbstractConnection::Open() {
  // The flag must be cleared before the formats are set. SetDateTimeFormatProperties asks
  // GetMetadata, which calls Open on a connection still marked closed, and the two would then call
  // each other without end.
  FClosed = false;
  SetDateTimeFormatProperties(true);
}

void TZAbstractConnection::SetDateTimeFormatProperties(bool DetermineFromInfo) {
  TZConSettings& CS = *FConSettings;
  // With false the formats already in place are kept, and only their lengths are computed again.
  if (DetermineFromInfo) {
    // A format given in the properties is upper-cased, so "yyyy-mm-dd" is stored as "YYYY-MM-DD";
    // an empty or absent one yields the default just as it stands.
    const auto Format = [this](const char* Key, const UnicodeString& Default) {
      const std::string Value = FURL->Properties()->Values(Key);
      return Value.empty() ? Default : AsciiUpper(FromUtf8(Value));
    };
    // Milliseconds are assumed until the database information denies them, so a connection without
    // metadata gets the longer time format.
    bool Millis = true;
    if (Ref<IZDatabaseMetadata> Metadata = GetMetadata())
      if (Ref<IZDatabaseInfo> Info = Metadata->GetDatabaseInfo()) Millis = Info->SupportsMilliSeconds();
    const UnicodeString TimeDefault = Millis ? u"HH:NN:SS.ZZZ" : u"HH:NN:SS";
    const TFormatSettings& Platform = TFormatSettings::Default();
    CS.WriteFormatSettings.DateFormat = Format("DateWriteFormat", u"YYYY-MM-DD");
    CS.ReadFormatSettings.DateFormat = Format("DateReadFormat", u"YYYY-MM-DD");
    CS.DisplayFormatSettings.DateFormat = Format("DateDisplayFormat", FromUtf8(Platform.ShortDateFormat));
    CS.WriteFormatSettings.TimeFormat = Format("TimeWriteFormat", TimeDefault);
    CS.ReadFormatSettings.TimeFormat = Format("TimeReadFormat", TimeDefault);
    CS.DisplayFormatSettings.TimeFormat = Format("TimeDisplayFormat", FromUtf8(Platform.LongTimeFormat));
    for (auto* Group : {&CS.WriteFormatSettings, &CS.ReadFormatSettings, &CS.DisplayFormatSettings}) {
      const char* Key = Group == &CS.WriteFormatSettings  ? "DatetimeWriteFormat"
                        : Group == &CS.ReadFormatSettings ? "DatetimeReadFormat"
                                                          : "DatetimeDisplayFormat";
      // Comes after the date and time formats because its default joins them: "YYYY-MM-DD" and
      // "HH:NN:SS" give "YYYY-MM-DD HH:NN:SS". A custom date format thus carries over unless the
      // combined one is set as well.
      Group->DateTimeFormat = Format(Key, Group->DateFormat + u" " + Group->TimeFormat);
    }
  }
  for (auto* Group : {&CS.WriteFormatSettings, &CS.ReadFormatSettings, &CS.DisplayFormatSettings}) {
    // Each length is held in one byte, so a format must stay within 255 characters. The default
    // date, time with milliseconds and their combination give 10, 12 and 23.
    Group->DateFormatLen = static_cast<std::uint8_t>(Group->DateFormat.size());
    Group->TimeFormatLen = static_cast<std::uint8_t>(Group->TimeFormat.size());
    Group->DateTimeFormatLen = static_cast<std::uint8_t>(Group->DateTimeFormat.size());
  }
}

void TZAbstractConnection::CloseRegisteredStatements() {
  std::exception_ptr FirstError;
  // Runs from the end because a statement that closes may take itself off the list; going forward,
  // the next one would move into its place and be skipped.
  for (std::size_t i = fRegisteredStatements.size(); i > 0;) {
    --i;
    // A statement that goes away while another closes deregisters itself.
    if (i >= fRegisteredStatements.size()) {
      // Continues from the new end of the list. If closing entry 4 of five leaves one statement, i
      // drops to 3, is set to 1 here, and the next pass closes entry 0. An emptied list sets i to
      // 0 and ends the loop.
      i = fRegisteredStatements.size();
      continue;
    }
    // This reference keeps the statement alive until its Close has returned, even if closing gives
    // up the last other one.
    Ref<IZStatement> Statement(fRegisteredStatements[i]);
    try {
      Statement->Close();
    } catch (...) {
      // A failure does not stop the remaining statements from being closed. The first error is
      // kept and thrown again after the loop; later ones are dropped.
      if (!FirstError) FirstError = std::current_exception();
    }
  }
  if (FirstError) std::rethrow_exception(FirstError);
}

void TZAbstractConnection::CloseConnection(bool CallInternalClose) {
  FDriverManager->ClearGarbageCollector();
  Ref<IZConnection> KeepAlive;
  // Closing the statements may release the last outside reference to this connection, so it holds
  // one to itself until the method ends. In the destructor the count is already zero, and taking
  // and releasing a reference there would destroy the object a second time.
  if (RefCount() > 0) KeepAlive = this;
  std::exception_ptr Error;
  try {
    CloseRegisteredStatements();
  } catch (...) {
    Error = std::current_exception();
  }
  try {
    // Runs even when a statement failed to close, so that the server side is still shut down. An
    // error from here is reported only if there was none before it.
    if (CallInternalClose) InternalClose();
  } catch (...) {
    if (!Error) Error = std::current_exception();
  }
  // The connection counts as closed even after an error, which is thrown again only when all state
  // has been reset.
  FClosed = true;
  if (FDisposeCodePage) {
    // Done only now, since closing the statements and the server side may still convert text with
    // this page. The pointer is cleared before its record is freed, and GetEncoding answers from
    // the dummy page while it is null.
    FConSettings->ClientCodePage = nullptr;
    FOwnCodePage.reset();
    FDisposeCodePage = false;
  }
  if (Error) std::rethrow_exception(Error);
}

void TZAbstractConnection::Close() {
  CloseConnection(true);
}

bool TZAbstractConnection::IsClosed() {
  // Also has the driver manager clear its garbage collector, so this is more than a read of the
  // flag.
  FDriverManager->ClearGarbageCollector();
  return FClosed;
}

Ref<IZDriver> TZAbstractConnection::GetDriver() {
  return FDriver;
}
Ref<IZPlainDriver> TZAbstractConnection::GetIZPlainDriver() {
  return FIZPlainDriver;
}

Ref<IZDatabaseMetadata> TZAbstractConnection::GetMetadata() {
  // Asking for metadata opens a closed connection, so the call can fail the way Open can. The
  // answer is null while FMetadata is not set.
  if (IsClosed()) Open();
  return Ref<IZDatabaseMetadata>(FMetadata.get());
}

TStrings* TZAbstractConnection::GetParameters() {
  // This is the URL's own list, not a copy: what a caller changes is changed for the connection,
  // and the pointer must not outlive it.
  return FURL->Properties();
}
int TZAbstractConnection::GetClientVersion() {
  return 0;
}
int TZAbstractConnection::GetHostVersion() {
  return 0;
}
void TZAbstractConnection::SetReadOnly(bool Value) {
  FReadOnly = Value;
}
bool TZAbstractConnection::IsReadOnly() {
  return FReadOnly;
}
void TZAbstractConnection::SetCatalog(const UnicodeString&) {}
UnicodeString TZAbstractConnection::GetCatalog() {
  return UnicodeString();
}
void TZAbstractConnection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  // Only remembers the level, for GetTransactionIsolation to answer.
  FTransactIsolationLevel = Level;
}
TZTransactIsolationLevel TZAbstractConnection::GetTransactionIsolation() {
  return FTransactIsolationLevel;
}
EZSQLWarning* TZAbstractConnection::GetWarnings() {
  return nullptr;
}
void TZAbstractConnection::ClearWarnings() {}
bool TZAbstractConnection::UseMetadata() {
  return FUseMetadata;
}
void TZAbstractConnection::SetUseMetadata(bool Value) {
  FUseMetadata = Value;
}

UnicodeString TZAbstractConnection::GetBinaryEscapeString(const RawByteString& Value) {
  // The length is passed as a signed 32-bit number, so the value has to stay below 2 GB.
  return GetSQLHexWideString(Value.data(), static_cast<std::int32_t>(Value.size()), false);
}

UnicodeString TZAbstractConnection::GetBinaryEscapeString(const TBytes& Value) {
  return GetSQLHexWideString(Value.data(), static_cast<std::int32_t>(Value.size()), false);
}

UnicodeString TZAbstractConnection::GetEscapeString(const UnicodeString& Value) {
  if (Value.size() >= 2 && Value.front() == u'\'' && Value.back() == u'\'') return Value;
  return SQLQuotedStr(Value, u'\'');
}

RawByteString TZAbstractConnection::GetEscapeString(const RawByteString& Value) {
  if (Value.size() >= 2 && Value.front() == '\'' && Value.back() == '\'') return Value;
  return SQLQuotedStr(Value, '\'');
}

PZCodePage TZAbstractConnection::GetClientCodePageInformations() {
  return FConSettings->ClientCodePage;
}
bool TZAbstractConnection::GetAutoEncodeStrings() {
  return true;
}
void TZAbstractConnection::SetAutoEncodeStrings(bool) {}
TZCharEncoding TZAbstractConnection::GetEncoding() {
  // A closed connection that freed its own code-page record has none.
  const PZCodePage Page = FConSettings->ClientCodePage;
  return (Page != nullptr ? Page : &ClientCodePageDummy)->Encoding;
}
PZConSettings TZAbstractConnection::GetConSettings() {
  return FConSettings;
}

Ref<IZClientVariantManager> TZAbstractConnection::GetClientVariantManager() {
  // Makes a new manager over the current settings on each call, apart from the one kept in
  // FClientVarManager.
  return MakeRef<TZClientVariantManager>(FConSettings);
}

UnicodeString TZAbstractConnection::GetHostName() {
  return FromUtf8(FURL->HostName());
}
int TZAbstractConnection::GetPort() {
  return FURL->Port();
}
void TZAbstractConnection::SetConnPort(int Value) {
  // Changes the stored URL only; a connection that is already open is not reconnected.
  FURL->SetPort(Value);
}
UnicodeString TZAbstractConnection::GetDatabase() {
  return FromUtf8(FURL->Database());
}
void TZAbstractConnection::SetDatabase(const UnicodeString& Value) {
  FURL->SetDatabase(ToUtf8(Value));
}
UnicodeString TZAbstractConnection::GetUser() {
  return FromUtf8(FURL->UserName());
}
UnicodeString TZAbstractConnection::GetPassword() {
  return FromUtf8(FURL->Password());
}
TStrings* TZAbstractConnection::GetInfo() {
  return FURL->Properties();
}
UnicodeString TZAbstractConnection::GetDescription() {
  // Without a plain driver the description is empty instead of an error.
  return FIZPlainDriver ? FIZPlainDriver->GetDescription() : UnicodeString();
}

// ---------------------------------------------------------------------------
// TZAbstractSequence
// ---------------------------------------------------------------------------

TZAbstractSequence::TZAbstractSequence(const Ref<IZConnection>& Connection, const UnicodeString& Name,
                                       int BlockSize)
    : FName(Name), FBlockSize(BlockSize), FConnection(Connection) {}

}  // namespace tmx
