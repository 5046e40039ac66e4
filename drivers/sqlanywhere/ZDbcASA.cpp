/*
 * Connects to SQL Anywhere through its client library and runs transactions and statement creation
 * on that connection. Open initialises the communication area, connects with a string built from
 * the URL, sets the character set and sends the transaction options; InternalClose rolls back,
 * disconnects and releases the area. FHandle points to the connection's own FSQLCA while that area
 * is in use and is null otherwise. Library calls leave their outcome in the area, which is why
 * Check follows them.
 */
#include "drivers/sqlanywhere/ZDbcASA.h"

#include <cstring>

#include "drivers/dblib/ZSybaseToken.h"
#include "drivers/sqlanywhere/ZDbcASAMetadata.h"
#include "drivers/sqlanywhere/ZDbcASAStatement.h"
#include "drivers/sqlanywhere/ZDbcASAUtils.h"
#include "src/core/ZMessages.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDriverRegistration.h"
#include "src/dbc/ZDbcLogging.h"

namespace tmx {

namespace {

UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// The file extension of a name (from its last dot), in lower case.
std::string LowerExtension(const std::string& Name) {
  // "Sales.DB" gives ".db"; a name without a dot gives an empty string.
  const std::size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos) return std::string();
  std::string E = Name.substr(Dot);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which char can hold for non-ASCII bytes.
  for (char& C : E) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return E;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZASADriver
// ---------------------------------------------------------------------------

TZASADriver::TZASADriver() {
  // The version 12 driver is entered twice, here under the explicit name "asa" and again below
  // without one.
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZASA12PlainDriver>(), u"asa"));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZASA7PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZASA8PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZASA9PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZASA12PlainDriver>()));
}

Ref<IZConnection> TZASADriver::Connect(const TZURL& Url) {
  return TZAbstractConnection::CreateConnection<TZASAConnection>(&Url);
}

Ref<IZTokenizer> TZASADriver::GetTokenizer() {
  return MakeRef<TZSybaseTokenizer>();
}

Ref<IZStatementAnalyser> TZASADriver::GetStatementAnalyser() {
  return MakeRef<TZSybaseStatementAnalyser>();
}

// ---------------------------------------------------------------------------
// TZASAConnection
// ---------------------------------------------------------------------------

TZASAConnection::TZASAConnection(const TZURL* Url) : TZAbstractConnection(Url) {}

TZASAConnection::~TZASAConnection() {
  try {
    if (!FClosed) Close();
  } catch (...) {
    // A destructor reports nothing.
  }
  // Close may have thrown before it cleared the handle, for example when the rollback failed. The
  // area is then released here.
  if (FHandle != nullptr && FPlainDriver) {
    FPlainDriver->db_fini(&FSQLCA);
    FHandle = nullptr;
  }
}

void TZASAConnection::InternalCreate() {
  SetMetadataObject(TZAbstractDatabaseMetadata::CreateMetadata<TZASADatabaseMetadata>(this, &URL()));
}

Ref<IZASAPlainDriver> TZASAConnection::GetPlainDriver() {
  // The typed interface is asked for once and kept, which lets the destructor test FPlainDriver
  // directly.
  if (!FPlainDriver) FPlainDriver = Supports<IZASAPlainDriver>(FIZPlainDriver);
  return FPlainDriver;
}

std::string TZASAConnection::Property(const char* Name) const {
  return URL().Properties()->Values(Name);
}

void TZASAConnection::Check(TZLoggingCategory Category, const RawByteString& LogMessage) {
  CheckASAError(GetPlainDriver().get(), FHandle, Category, FConSettings, LogMessage);
}

RawByteString QuotedConnectValue(const RawByteString& Value) {
  // The value a"b becomes "a""b", so a quote or semicolon inside it does not end the piece.
  RawByteString R = "\"";
  for (char C : Value) {
    if (C == '"') R += '"';
    R += C;
  }
  return R + "\"";
}

RawByteString TZASAConnection::BuildConnectString() const {
  RawByteString S;
  auto Piece = [&S](const char* Key, const std::string& Value) {
    // Empty parts are left out altogether. Host srv, user dba, database C:\sales.DB and port 2638
    // give ENG="srv"; UID="dba"; DBF="C:\sales.DB"; LINKS=tcpip(PORT=2638);
    if (!Value.empty()) S += std::string(Key) + "=" + QuotedConnectValue(Value) + "; ";
  };
  Piece("ENG", URL().HostName());
  Piece("UID", URL().UserName());
  Piece("PWD", URL().Password());
  const std::string Database = URL().Database();
  // A name ending in .db in either case is passed as a database file, other names as the name of a
  // database.
  Piece(LowerExtension(Database) == ".db" ? "DBF" : "DBN", Database);
  // The later source wins: LINKS replaces CommLinks, and the URL's port counts only when neither
  // property is set.
  std::string Links;
  if (!Property("CommLinks").empty()) Links = "CommLinks=" + Property("CommLinks");
  if (!Property("LINKS").empty()) Links = "LINKS=" + Property("LINKS");
  if (Links.empty() && URL().Port() != 0) Links = "LINKS=tcpip(PORT=" + std::to_string(URL().Port()) + ")";
  if (!Links.empty()) S += Links + "; ";
  // The pieces are joined as UTF-8 and converted once, to the operating system's code page.
  return ZConvertStringToRaw(FromUtf8(S), zCP_UTF8, ZOSCodePage);
}

void TZASAConnection::Open() {
  if (!FClosed) return;
  IZASAPlainDriver* PD = GetPlainDriver().get();
  FHandle = nullptr;
  if (PD->db_init(&FSQLCA) == 0) {
    DriverManager()->LogError(lcConnect, FConSettings->Protocol, "Inititalizing SQLCA", 0,
                              "Error initializing SQLCA");
    throw EZSQLException(0, std::string("Error initializing SQLCA"));
  }
  // Set only after db_init succeeded, so the handler below never releases an area that was not
  // initialised.
  FHandle = &FSQLCA;
  try {
    PD->db_string_connect(FHandle, BuildConnectString().c_str());
    Check(lcConnect);
    DriverManager()->LogMessage(lcConnect, FConSettings->Protocol,
                                "CONNECT TO \"" + FConSettings->Database + "\" AS USER \"" + FConSettings->User + "\"");
    // A character set chosen by the user is applied to both CHAR and NCHAR data. These calls
    // return 0 on failure, and a failed first call skips the second.
    if (!FClientCodePage.empty()) {
      const RawByteString Name = ZConvertStringToRaw(FClientCodePage, zCP_UTF16, ZOSCodePage);
      if (PD->db_change_char_charset(FHandle, Name.c_str()) == 0 ||
          PD->db_change_nchar_charset(FHandle, Name.c_str()) == 0)
        Check(lcOther, "Set client CharacterSet failed.");
    }
    StartTransaction();
  } catch (...) {
    // Releases the area whichever step failed. Clearing the handle afterwards keeps the destructor
    // from releasing it again.
    if (FHandle != nullptr) PD->db_fini(FHandle);
    FHandle = nullptr;
    throw;
  }
  TZAbstractConnection::Open();
  // Has to follow the base class's Open: the question needs a statement, and
  // CreateRegularStatement opens a connection that still counts as closed.
  if (FClientCodePage.empty()) CheckCharEncoding(DetermineASACharSet());
}

UnicodeString TZASAConnection::DetermineASACharSet() {
  TStringList Info;
  Ref<IZStatement> Statement = CreateRegularStatement(&Info);
  // Stays empty when the server returns no row.
  UnicodeString Result;
  Ref<IZResultSet> RS = Statement->ExecuteQuery(UnicodeString(u"SELECT DB_PROPERTY('CharSet')"));
  if (RS && RS->Next()) Result = RS->GetString(1);
  if (RS) RS->Close();
  Statement->Close();
  return Result;
}

void TZASAConnection::StartTransaction() {
  // With CHAINED off the server commits each statement by itself; with it on, work stays pending
  // until Commit or Rollback.
  SetOption(1, nullptr, u"CHAINED", FAutoCommit ? u"OFF" : u"ON");
  ApplyIsolationLevel();
}

void TZASAConnection::ApplyIsolationLevel() {
  // Indexed by the isolation level's enum value, so its order must follow the enum. The second and
  // third entries both send "1".
  static const char16_t* const Levels[] = {u"0", u"1", u"1", u"2", u"3"};
  FIsolationDeferred = false;
  SetOption(1, nullptr, u"ISOLATION_LEVEL", Levels[FTransactIsolationLevel]);
}

void TZASAConnection::SetOption(int Temporary, const char* User, const UnicodeString& Option,
                                const UnicodeString& Value) {
  if (FHandle == nullptr) return;
  // Falls back to UTF-8 while the client code page is not yet known, as it can be during Open.
  const std::uint16_t CP = FConSettings->ClientCodePage ? FConSettings->ClientCodePage->CP : zCP_UTF8;
  const RawByteString RawOption = ZUnicodeToRaw(Option, CP);
  const RawByteString RawValue = ZUnicodeToRaw(Value, CP);
  // A one-variable descriptor of the driver's own, the value as DT_STRING.
  std::vector<char> Area(ASASQLDASize(1), 0);
  auto* Da = reinterpret_cast<TASASQLDA*>(Area.data());
  // Copies exactly eight characters, the word and three spaces, without a terminating zero.
  std::memcpy(Da->sqldaid, "SQLDA   ", 8);
  Da->sqldabc = static_cast<std::int32_t>(Area.size());
  Da->sqln = Da->sqld = 1;
  // The descriptor takes a writable pointer, so the value is copied. Both this buffer and Area
  // must live until db_setoption returns.
  std::vector<char> Data(RawValue.begin(), RawValue.end());
  Data.push_back(0);
  Da->sqlVar[0].sqlType = DT_STRING;
  // The length includes the terminating zero: "OFF" gives 4.
  Da->sqlVar[0].sqlLen = static_cast<std::int16_t>(Data.size());
  Da->sqlVar[0].sqlData = Data.data();
  GetPlainDriver()->db_setoption(FHandle, Temporary, User, RawOption.c_str(), Da);
  Check(lcOther);
  DriverManager()->LogMessage(lcOther, FConSettings->Protocol,
                              "SET OPTION " + FConSettings->User + "." + RawOption + " = " + RawValue);
}

void TZASAConnection::SetAutoCommit(bool Value) {
  if (Value == FAutoCommit) return;
  // Must come before the base call, because Commit throws once FAutoCommit is true.
  if (!FClosed && Value) Commit();
  TZAbstractConnection::SetAutoCommit(Value);
  if (!FClosed) StartTransaction();
}

// In manual mode the new level applies from the next transaction: the
// work pending keeps the level it began with, and is neither committed nor
// discarded by the change.
void TZASAConnection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  if (Level == FTransactIsolationLevel) return;
  TZAbstractConnection::SetTransactionIsolation(Level);
  // A closed connection only stores the level; Open sends it later through StartTransaction.
  if (FClosed) return;
  if (FAutoCommit)
    ApplyIsolationLevel();
  else
    FIsolationDeferred = true;
}

void TZASAConnection::Commit() {
  // Tested before the closed state, so the call throws in auto-commit mode even on a closed
  // connection.
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed || FHandle == nullptr) return;
  GetPlainDriver()->db_commit(FHandle, 0);
  Check(lcTransaction);
  DriverManager()->LogMessage(lcTransaction, FConSettings->Protocol, "TRANSACTION COMMIT");
  // The old transaction has ended here, so a level changed while it ran can now be sent.
  if (FIsolationDeferred) ApplyIsolationLevel();
}

void TZASAConnection::Rollback() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed || FHandle == nullptr) return;
  GetPlainDriver()->db_rollback(FHandle, 0);
  Check(lcTransaction);
  DriverManager()->LogMessage(lcTransaction, FConSettings->Protocol, "TRANSACTION ROLLBACK");
  if (FIsolationDeferred) ApplyIsolationLevel();
}

void TZASAConnection::InternalClose() {
  if (FHandle == nullptr || !FIZPlainDriver) return;
  // Work pending in manual mode is rolled back; in auto-commit mode there is none.
  if (!FAutoCommit) Rollback();
  GetPlainDriver()->db_string_disconnect(FHandle, nullptr);
  Check(lcDisconnect);
  // Cleared before db_fini, which therefore gets the area's address directly. If that call fails
  // and throws, the destructor will not release the area a second time.
  FHandle = nullptr;
  if (GetPlainDriver()->db_fini(&FSQLCA) == 0) {
    DriverManager()->LogError(lcConnect, FConSettings->Protocol, RawByteString(), 0, "Error closing SQLCA");
    throw EZSQLException(0, std::string("Error closing SQLCA"));
  }
  DriverManager()->LogMessage(lcDisconnect, FConSettings->Protocol,
                              "DISCONNECT FROM \"" + FConSettings->Database + "\"");
}

Ref<IZStatement> TZASAConnection::CreateRegularStatement(TStrings* Info) {
  // The three factories open a closed connection on demand. A regular statement is the prepared
  // statement class created without SQL text.
  if (FClosed) Open();
  return MakeRef<TZASAPreparedStatement>(Ref<IZConnection>(this), Info);
}

Ref<IZPreparedStatement> TZASAConnection::CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZASAPreparedStatement>(Ref<IZConnection>(this), SQL, Info);
}

Ref<IZCallableStatement> TZASAConnection::CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZASACallableStatement>(Ref<IZConnection>(this), SQL, Info);
}

// ---------------------------------------------------------------------------
// TZASACachedResolver
// ---------------------------------------------------------------------------

UnicodeString TZASACachedResolver::FormCalculateStatement(const TZResolverParameters& Columns) {
  if (Columns.empty()) return UnicodeString();
  UnicodeString Result = u"SELECT ";
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    if (i > 0) Result += u",";
    // A column without a default still takes a place, so results line up with Columns: defaults ""
    // and "getdate()" give "SELECT NULL,getdate()".
    Result += Columns[i].DefaultValue.empty() ? UnicodeString(u"NULL") : Columns[i].DefaultValue;
  }
  return Result;
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {

TZDriverRegistration& ASARegistration() {
  // Built on first use and shared by both functions below, so unregistering acts on the object
  // that was registered.
  static TZDriverRegistration Registration([] { return Ref<IZDriver>(MakeRef<TZASADriver>()); });
  return Registration;
}

}  // namespace

void RegisterASADriver() {
  ASARegistration().Register();
}

void UnregisterASADriver() {
  ASARegistration().Unregister();
}

}  // namespace tmx
