/*
 * Implements the MySQL and MariaDB driver, from choosing and loading a client library to running a
 * session on its handle. The driver object picks a plain driver for a URL and creates connections,
 * and the connection reaches the client through that plain driver and one MYSQL handle. Open fixes
 * the order: create the handle, set options and SSL, connect, settle the character set, then apply
 * session settings and read facts about the server. Settings changed while closed are only
 * remembered and reach the server at the next Open. The statement factories at the end hand out
 * objects bound to this connection.
 */
#include "drivers/mysql/ZDbcMySql.h"

#include <array>
#include <cstring>
#include <mutex>

#include "drivers/mysql/ZDbcMySqlCallableStatement.h"
#include "drivers/mysql/ZDbcMySqlMetadata.h"
#include "drivers/mysql/ZDbcMySqlPreparedStatement.h"
#include "drivers/mysql/ZDbcMySqlResolver.h"
#include "drivers/mysql/ZDbcMySqlStatement.h"
#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "drivers/mysql/ZMySqlAnalyser.h"
#include "drivers/mysql/ZMySqlToken.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDriverRegistration.h"
#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

namespace {

UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

constexpr unsigned long NoVersionLimit = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Option, flag and isolation tables
// ---------------------------------------------------------------------------

std::span<const TZMySqlOptionInfo> MySqlOptions() {
  // The library's numbering comes from its header by name: MariaDB's
  // enumeration differs from the one this table follows (its 43rd option is
  // a compression level; it has no MYSQL_OPT_SSL_MODE).
  static constexpr TZMySqlOptionInfo Options[MySqlOptionCount] = {
      {"MYSQL_OPT_CONNECT_TIMEOUT", 0, ::MYSQL_OPT_CONNECT_TIMEOUT},
      {"MYSQL_OPT_COMPRESS", 0, ::MYSQL_OPT_COMPRESS},
      {"MYSQL_OPT_NAMED_PIPE", 0, ::MYSQL_OPT_NAMED_PIPE},
      {"MYSQL_INIT_COMMAND", 0, ::MYSQL_INIT_COMMAND},
      {"MYSQL_READ_DEFAULT_FILE", 0, ::MYSQL_READ_DEFAULT_FILE},
      {"MYSQL_READ_DEFAULT_GROUP", 0, ::MYSQL_READ_DEFAULT_GROUP},
      {"MYSQL_SET_CHARSET_DIR", 0, ::MYSQL_SET_CHARSET_DIR},
      {"MYSQL_SET_CHARSET_NAME", 0, ::MYSQL_SET_CHARSET_NAME},
      {"MYSQL_OPT_LOCAL_INFILE", 0, ::MYSQL_OPT_LOCAL_INFILE},
      {"MYSQL_OPT_PROTOCOL", 40100, ::MYSQL_OPT_PROTOCOL},
      {"MYSQL_SHARED_MEMORY_BASE_NAME", 40100, ::MYSQL_SHARED_MEMORY_BASE_NAME},
      {"MYSQL_OPT_READ_TIMEOUT", 40101, ::MYSQL_OPT_READ_TIMEOUT},
      {"MYSQL_OPT_WRITE_TIMEOUT", 40101, ::MYSQL_OPT_WRITE_TIMEOUT},
      {"MYSQL_OPT_USE_RESULT", 40101, ::MYSQL_OPT_USE_RESULT},
      {"MYSQL_OPT_USE_REMOTE_CONNECTION", 40101, ::MYSQL_OPT_USE_REMOTE_CONNECTION},
      {"MYSQL_OPT_USE_EMBEDDED_CONNECTION", 40101, ::MYSQL_OPT_USE_EMBEDDED_CONNECTION},
      {"MYSQL_OPT_GUESS_CONNECTION", 40101, ::MYSQL_OPT_GUESS_CONNECTION},
      {"MYSQL_SET_CLIENT_IP", 40101, ::MYSQL_SET_CLIENT_IP},
      {"MYSQL_SECURE_AUTH", 40101, ::MYSQL_SECURE_AUTH},
      {"MYSQL_REPORT_DATA_TRUNCATION", 40101, ::MYSQL_REPORT_DATA_TRUNCATION},
      {"MYSQL_OPT_RECONNECT", 50013, ::MYSQL_OPT_RECONNECT},
      {"MYSQL_OPT_SSL_VERIFY_SERVER_CERT", 50023, ::MYSQL_OPT_SSL_VERIFY_SERVER_CERT},
      {"MYSQL_PLUGIN_DIR", 50507, ::MYSQL_PLUGIN_DIR},
      {"MYSQL_DEFAULT_AUTH", 50507, ::MYSQL_DEFAULT_AUTH},
      {"MYSQL_OPT_BIND", 50601, ::MYSQL_OPT_BIND},
      {"MYSQL_OPT_SSL_KEY", 50603, ::MYSQL_OPT_SSL_KEY},
      {"MYSQL_OPT_SSL_CERT", 50603, ::MYSQL_OPT_SSL_CERT},
      {"MYSQL_OPT_SSL_CA", 50603, ::MYSQL_OPT_SSL_CA},
      {"MYSQL_OPT_SSL_CAPATH", 50603, ::MYSQL_OPT_SSL_CAPATH},
      {"MYSQL_OPT_SSL_CIPHER", 50603, ::MYSQL_OPT_SSL_CIPHER},
      {"MYSQL_OPT_SSL_CRL", 50603, ::MYSQL_OPT_SSL_CRL},
      {"MYSQL_OPT_SSL_CRLPATH", 50603, ::MYSQL_OPT_SSL_CRLPATH},
      {"MYSQL_OPT_CONNECT_ATTR_RESET", 50606, ::MYSQL_OPT_CONNECT_ATTR_RESET},
      {"MYSQL_OPT_CONNECT_ATTR_ADD", 50606, ::MYSQL_OPT_CONNECT_ATTR_ADD},
      {"MYSQL_OPT_CONNECT_ATTR_DELETE", 50606, ::MYSQL_OPT_CONNECT_ATTR_DELETE},
      {"MYSQL_SERVER_PUBLIC_KEY", 50606, ::MYSQL_SERVER_PUBLIC_KEY},
      {"MYSQL_ENABLE_CLEARTEXT_PLUGIN", 50607, ::MYSQL_ENABLE_CLEARTEXT_PLUGIN},
      {"MYSQL_OPT_CAN_HANDLE_EXPIRED_PASSWORDS", 50610, ::MYSQL_OPT_CAN_HANDLE_EXPIRED_PASSWORDS},
      {"MYSQL_OPT_SSL_ENFORCE", 50703, ::MYSQL_OPT_SSL_ENFORCE},
      {"MYSQL_OPT_MAX_ALLOWED_PACKET", 60111, ::MYSQL_OPT_MAX_ALLOWED_PACKET},
      {"MYSQL_OPT_NET_BUFFER_LENGTH", 60111, ::MYSQL_OPT_NET_BUFFER_LENGTH},
      {"MYSQL_OPT_TLS_VERSION", 60111, ::MYSQL_OPT_TLS_VERSION},
      {"MYSQL_OPT_SSL_MODE", 60111, -1},
  };
  // The row position matters as much as the content: ApplyClientOptions switches on it to decide
  // which argument type the client expects. Inserting or moving a row therefore means renumbering
  // the cases there, while the value handed to the library comes from the third column.
  return Options;
}

// ClientFlags uses each name as a connection property and its position as the bit to set, so the
// order must not change. The CLIENT_OPT_20 to CLIENT_OPT_29 entries work the same way:
// CLIENT_OPT_21=true sets bit 21.
const char* const MySqlClientFlagNames[32] = {"CLIENT_LONG_PASSWORD",
                                              "CLIENT_FOUND_ROWS",
                                              "CLIENT_LONG_FLAG",
                                              "CLIENT_CONNECT_WITH_DB",
                                              "CLIENT_NO_SCHEMA",
                                              "CLIENT_COMPRESS",
                                              "CLIENT_ODBC",
                                              "CLIENT_LOCAL_FILES",
                                              "CLIENT_IGNORE_SPACE",
                                              "CLIENT_CHANGE_USER",
                                              "CLIENT_INTERACTIVE",
                                              "CLIENT_SSL",
                                              "CLIENT_IGNORE_SIGPIPE",
                                              "CLIENT_TRANSACTIONS",
                                              "CLIENT_RESERVED",
                                              "CLIENT_SECURE_CONNECTION",
                                              "CLIENT_MULTI_STATEMENTS",
                                              "CLIENT_MULTI_RESULTS",
                                              "CLIENT_PS_MULTI_RESULTS",
                                              "CLIENT_PLUGIN_AUTH",
                                              "CLIENT_OPT_20",
                                              "CLIENT_OPT_21",
                                              "CLIENT_OPT_22",
                                              "CLIENT_OPT_23",
                                              "CLIENT_OPT_24",
                                              "CLIENT_OPT_25",
                                              "CLIENT_OPT_26",
                                              "CLIENT_OPT_27",
                                              "CLIENT_OPT_28",
                                              "CLIENT_OPT_29",
                                              "CLIENT_SSL_VERIFY_SERVER_CERT",
                                              "CLIENT_REMEMBER_OPTIONS"};

// The level's numeric value is the index, with no range check at the point of use. Entry 0 repeats
// the text of entry 3, so a level of value 0 also yields a valid statement.
const char* const MySQLSessionTransactionIsolation[5] = {
    "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ",
    "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED",
    "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED",
    "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ",
    "SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE"};

// ---------------------------------------------------------------------------
// The objects the other parts of the driver provide, each created in one
// place.
// ---------------------------------------------------------------------------

namespace {

Ref<IZTokenizer> CreateMySQLTokenizer() {
  return MakeRef<TZMySQLTokenizer>();
}

Ref<IZStatementAnalyser> CreateMySQLStatementAnalyser() {
  return MakeRef<TZMySQLStatementAnalyser>();
}

TZAbstractDatabaseMetadata* CreateMySQLMetadata(TZMySQLConnection* Connection, const TZURL* Url) {
  return TZAbstractDatabaseMetadata::CreateMetadata<TZMySQLDatabaseMetadata>(Connection, Url);
}

// Hands the connection's facts (BIT(1) as Boolean, database name) to the
// metadata after Open.
void HandMetadataConnectionFacts(IZDatabaseMetadata* Metadata, bool Bit1IsBoolean,
                                 const UnicodeString& Database) {
  // The cast leaves metadata of another class untouched, and a null pointer is skipped in the same
  // way.
  if (auto* MySQLMetadata = dynamic_cast<IZMySQLDatabaseMetadata*>(Metadata)) {
    MySQLMetadata->SetMySQL_FieldType_Bit_1_IsBoolean(Bit1IsBoolean);
    MySQLMetadata->SetDataBaseName(Database);
  }
}

Ref<IZPreparedStatement> CreateMySQLServerPreparedStatement(TZMySQLConnection* Connection,
                                                            const UnicodeString& SQL, TStrings* Info) {
  // The statement receives a counted reference to the connection, not a bare pointer, so the
  // connection can't be destroyed while the statement still holds it.
  return MakeRef<TZMySQLPreparedStatement>(Connection->GetPlainDriver(), Ref<IZConnection>(Connection), SQL,
                                           Info);
}

Ref<IZCallableStatement> CreateMySQLCallableStatement(TZMySQLConnection* Connection, const UnicodeString& SQL,
                                                      TStrings* Info) {
  return MakeRef<TZMySQLCallableStatement>(Connection->GetPlainDriver(), Ref<IZConnection>(Connection), SQL,
                                           Info, Connection->GetConnectionHandle());
}

}  // namespace

Ref<IZCachedResolver> CreateMySQLCachedResolver(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle,
                                                const Ref<IZStatement>& Statement,
                                                const Ref<IZResultSetMetadata>& Metadata,
                                                bool FloatsReadExactly) {
  return MakeRef<TZMySQLCachedResolver>(PlainDriver, Handle, Statement, Metadata, FloatsReadExactly);
}

// ---------------------------------------------------------------------------
// TZMySQLDriver
// ---------------------------------------------------------------------------

TZMySQLDriver::TZMySQLDriver() {
  // The same plain driver class is entered twice, here under the general name "mysql" and below
  // without an explicit name, so both protocols lead to the same kind of client binding.
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZMySQL5PlainDriver>(), u"mysql"));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZMySQL41PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZMySQL5PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZMySQLD41PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZMySQLD5PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZMariaDB5PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZMariaDB10PlainDriver>()));
}

Ref<IZConnection> TZMySQLDriver::Connect(const TZURL& Url) {
  return TZAbstractConnection::CreateConnection<TZMySQLConnection>(&Url);
}

Ref<IZPlainDriver> TZMySQLDriver::GetPlainDriver(const TZURL& Url, bool InitDriver) {
  // Passing false holds back the loading of the library. The URL's options have to reach the plain
  // driver before Initialize, which is called further down under the lock.
  Ref<IZPlainDriver> Result = TZAbstractDriver::GetPlainDriver(Url, false);
  if (!Result) throw Exception("Can't receive Plaindriver!");
  if (Url.Properties()->Count() > 0)
    if (Ref<IZMySQLPlainDriver> MySQL = Supports<IZMySQLPlainDriver>(Result))
      MySQL->SetDriverOptions(Url.Properties());
  if (InitDriver) {
    // Two first connections on different threads must not load and bind
    // the same library at once.
    std::lock_guard<std::recursive_mutex> Lock(GlobalCriticalSection());
    Result->Initialize(FromUtf8(Url.LibLocation()));
  }
  return Result;
}

Ref<IZTokenizer> TZMySQLDriver::GetTokenizer() {
  return CreateMySQLTokenizer();
}

Ref<IZStatementAnalyser> TZMySQLDriver::GetStatementAnalyser() {
  return CreateMySQLStatementAnalyser();
}

int TZMySQLDriver::GetClientVersion(const UnicodeString& Url) {
  const TZURL TempUrl(ZConvertStringToUTF8(Url, zCP_UTF8));
  // The version comes from the client library itself, so the library is loaded here (InitDriver is
  // true), but no server is contacted.
  Ref<IZMySQLPlainDriver> PlainDriver = Supports<IZMySQLPlainDriver>(GetPlainDriver(TempUrl, true));
  return ConvertMySQLVersionToSQLVersion(PlainDriver->GetClientVersion());
}

// ---------------------------------------------------------------------------
// TZMySQLConnection
// ---------------------------------------------------------------------------

TZMySQLConnection::TZMySQLConnection(const TZURL* Url) : TZAbstractConnection(Url) {}

TZMySQLConnection::~TZMySQLConnection() {
  try {
    // Closing has to happen here and not in the base destructor: once this destructor has
    // finished, virtual calls no longer reach this class's InternalClose and the handle would stay
    // open.
    if (!FClosed) Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

// Sets the state a new connection starts from. The isolation level goes through the base class by
// qualified name, because only the remembered value is wanted here; this class's own setter is the
// one that may send SQL.
void TZMySQLConnection::InternalCreate() {
  FIKnowMyDatabaseName = false;
  if (GetPort() == 0) SetConnPort(MYSQL_PORT);
  TZAbstractConnection::SetTransactionIsolation(tiRepeatableRead);
  SetMetadataObject(CreateMySQLMetadata(this, &URL()));
}

Ref<IZMySQLPlainDriver> TZMySQLConnection::GetPlainDriver() {
  // The interface lookup is done once and kept. Callers such as Open work with the bare pointer
  // from this reference, which stays valid because FPlainDriver goes on holding it.
  if (!FPlainDriver) FPlainDriver = Supports<IZMySQLPlainDriver>(FIZPlainDriver);
  return FPlainDriver;
}

std::string TZMySQLConnection::Property(const char* Name) const {
  // The callers take an empty result to mean that the property is not set. A property named alone,
  // without a value, has to be looked for with HasBareProperty.
  return URL().Properties()->Values(Name);
}

bool TZMySQLConnection::PropertyIsTrue(const char* Name) const {
  return StrToBoolEx(FromUtf8(Property(Name)));
}

bool TZMySQLConnection::HasBareProperty(const char* Name) const {
  TStrings* Props = URL().Properties();
  // The whole line is compared, ignoring case. A line "MYSQL_OPT_COMPRESS" matches, but
  // "MYSQL_OPT_COMPRESS=1" does not, and is found through Property instead.
  for (int i = 0; i < Props->Count(); ++i)
    if (strcasecmp(Props->Get(i).c_str(), Name) == 0) return true;
  return false;
}

RawByteString TZMySQLConnection::ToClientCP(const std::string& Utf8) const {
  const UnicodeString Text = FromUtf8(Utf8);
  // The code page is read at the time of the call, so the same text can give different bytes
  // before and after SettleCharacterSet. With no client code page known, the operating system's is
  // used.
  const std::uint16_t CP =
      FConSettings->ClientCodePage->CP == zCP_NONE ? ZOSCodePage : FConSettings->ClientCodePage->CP;
  return ZUnicodeToRaw(Text, CP);
}

void TZMySQLConnection::LogExecute(const RawByteString& Msg) {
  if (FDriverManager->HasLoggingListener())
    FDriverManager->LogMessage(lcExecute, FConSettings->Protocol, Msg);
}

void TZMySQLConnection::ExecuteChecked(const RawByteString& SQL) {
  IZMySQLPlainDriver* PD = GetPlainDriver().get();
  // The length is passed explicitly, so the statement may contain zero bytes. A nonzero result
  // means failure, and the error is then read from the handle. The statement is logged as executed
  // only after that check.
  if (PD->ExecRealQuery(FHandle, SQL.data(), static_cast<unsigned long>(SQL.size())) != 0)
    CheckMySQLError(PD, FHandle, lcExecute, SQL, FConSettings);
  LogExecute(SQL);
}

RawByteString TZMySQLConnection::ConnectLogText() {
  // The text names the database and the user but leaves the password out, since it goes to log
  // listeners and into error reports.
  return "CONNECT TO \"" + FConSettings->Database + "\" AS USER \"" + FConSettings->User + "\"";
}

// Does nothing on an open connection. Otherwise it builds the handle step by step, and an
// exception in any step of the try block releases the handle and leaves the object closed, so that
// Open can be called again.
void TZMySQLConnection::Open() {
  if (!FClosed) return;
  IZMySQLPlainDriver* PD = GetPlainDriver().get();
  const RawByteString LogText = ConnectLogText();
  {
    // The first mysql_init in a process also initialises the client library, which is not
    // thread-safe, so creating the handle is serialised across all connections.
    std::lock_guard<std::recursive_mutex> Lock(GlobalCriticalSection());
    FHandle = PD->Init(FHandle);
  }
  // Asked before connecting, this gives the library's built-in default. SettleCharacterSet later
  // compares it with the wanted set to decide whether the session must be switched.
  const char* Default = PD->character_set_name(FHandle);
  const RawByteString DefaultCharSet = Default ? RawByteString(Default) : RawByteString();
  ApplyLibraryDefaultCharacterSet(DefaultCharSet);
  try {
    // The next three steps must come before RealConnect, because the client reads its options and
    // SSL settings while connecting. The defaults go first, as they add properties that
    // ApplyClientOptions then reads.
    ApplyConnectionDefaults();
    ApplyClientOptions(PD->GetClientVersion());
    ApplySsl();
    RealConnect(LogText);
    SettleCharacterSet(DefaultCharSet);
    // A missing or non-numeric property gives 0 and leaves the server's limit alone.
    // MaxLobSize=1048576 sends "SET GLOBAL max_allowed_packet=1048576", which needs an
    // administrative privilege; if the server refuses it, Open fails.
    FMaxLobSize = static_cast<std::uint32_t>(RawToIntDef(Property("MaxLobSize"), 0));
    if (FMaxLobSize != 0)
      ExecuteChecked("SET GLOBAL max_allowed_packet=" + IntToRaw(std::uint64_t(FMaxLobSize)));
    // Repeatable read is taken as the level a new session already has, so neither it nor tiNone
    // costs a statement.
    if (FTransactIsolationLevel != tiNone && FTransactIsolationLevel != tiRepeatableRead)
      InternalSetIsolationLevel(FTransactIsolationLevel);
    if (!FAutoCommit) {
      PD->SetAutocommit(FHandle, false);
      CheckMySQLError(PD, FHandle, lcExecute, "Native SetAutoCommit Falsecall", FConSettings);
    }
    // The base Open must come before AfterOpen. AfterOpen runs a query, and CreateRegularStatement
    // calls Open whenever IsClosed() is true, so the reverse order would re-enter this method.
    TZAbstractConnection::Open();
    AfterOpen();
  } catch (...) {
    // The failure may come after the base class has already marked the connection open, so the
    // closed state is restored by hand along with the handle. Clearing the pointer keeps
    // InternalClose from freeing it a second time.
    PD->Close(FHandle);
    FHandle = nullptr;
    FClosed = true;
    throw;
  }
  // The name is still empty here only if the user chose no character set and the library reported
  // no default. The query needs an open connection, which is why it comes last.
  if (FClientCodePage.empty()) ReadCharacterSetFromServer();
}

// Returns a used connection to its starting state without a new network connection. The steps
// after the user change follow the order of Open: character set, initial command, isolation level,
// autocommit. The last two therefore override whatever the initial command set.
void TZMySQLConnection::ResetSession() {
  if (FClosed || FHandle == nullptr) return;
  IZMySQLPlainDriver* PD = GetPlainDriver().get();
  const RawByteString Password = ToClientCP(URL().Password());
  const RawByteString LogText = "RESET SESSION OF \"" + FConSettings->Database + "\"";
  if (!PD->ChangeUser(FHandle, FConSettings->User.c_str(), Password.c_str(), FConSettings->Database.c_str()))
    CheckMySQLError(PD, FHandle, lcConnect, LogText, FConSettings);
  LogExecute(LogText);
  // The character set is restored before the initial command is sent, because that command's bytes
  // are encoded in the client code page.
  if (!FClientCodePage.empty()) {
    const RawByteString Name = UnicodeStringToASCII7(FClientCodePage);
    if (PD->set_character_set(FHandle, Name.c_str()) != 0) ExecuteChecked("SET NAMES " + Name);
  }
  // The client library runs this command by itself when it connects, but not when the user is
  // changed, so it is sent here explicitly.
  const std::string InitCommand = Property("MYSQL_INIT_COMMAND");
  if (!InitCommand.empty()) ExecuteChecked(ToClientCP(InitCommand));
  if (FTransactIsolationLevel != tiNone && FTransactIsolationLevel != tiRepeatableRead)
    InternalSetIsolationLevel(FTransactIsolationLevel);
  if (!FAutoCommit) {
    PD->SetAutocommit(FHandle, false);
    CheckMySQLError(PD, FHandle, lcExecute, "Native SetAutoCommit Falsecall", FConSettings);
  }
}

void TZMySQLConnection::ApplyLibraryDefaultCharacterSet(const RawByteString& DefaultCharSet) {
  if (DefaultCharSet.empty()) return;
  const UnicodeString Name = ZRawToUnicode(DefaultCharSet, zCP_us_ascii);
  if (Name == FClientCodePage) return;
  // Selects the conversions for the library's default while the connection is being made, so the
  // option texts, host name and password are encoded in it. FClientCodePage keeps the user's
  // choice, which SettleCharacterSet applies later.
  FConSettings->ClientCodePage = FIZPlainDriver->ValidateCharEncoding(Name);
  SetConvertFunctions(FConSettings);
}

void TZMySQLConnection::ApplyConnectionDefaults() {
  if (GetPort() == 0) SetConnPort(MYSQL_PORT);
  TStrings* Props = URL().Properties();
  const std::string Compress = Property("compress");
  // Only a true value is copied. ApplyClientOptions treats this option as a flag whose presence
  // counts, so copying compress=false would turn compression on. An explicit MYSQL_OPT_COMPRESS,
  // with or without a value, takes precedence.
  if (StrToBoolEx(FromUtf8(Compress)) && Property("MYSQL_OPT_COMPRESS").empty() &&
      !HasBareProperty("MYSQL_OPT_COMPRESS"))
    Props->SetValue("MYSQL_OPT_COMPRESS", Compress);
  const std::string Timeout = Property("timeout");
  // For example, timeout=15 becomes MYSQL_OPT_CONNECT_TIMEOUT=15 unless that property already has
  // a value. A negative timeout is not passed on, since the client expects an unsigned number.
  if (RawToIntDef(Timeout, 0) >= 0 && !Timeout.empty() && Property("MYSQL_OPT_CONNECT_TIMEOUT").empty())
    Props->SetValue("MYSQL_OPT_CONNECT_TIMEOUT", Timeout);
}

// Walks the option table and passes on what the properties contain. The cases differ in the type
// the argument pointer must have, because the client reads it untyped: a wrong type would make it
// read the wrong number of bytes.
void TZMySQLConnection::ApplyClientOptions(unsigned long ClientVersion) {
  IZMySQLPlainDriver* PD = GetPlainDriver().get();
  const auto Options = MySqlOptions();
  for (int Ordinal = 0; Ordinal < MySqlOptionCount; ++Ordinal) {
    const TZMySqlOptionInfo& Option = Options[Ordinal];
    // Skips options the loaded client is too old for, and those its header lacks. With client
    // version 50505, MYSQL_PLUGIN_DIR (50507) is skipped while MYSQL_OPT_RECONNECT (50013) is
    // considered.
    if (Option.MinimumVersion > ClientVersion || Option.LibraryOption < 0) continue;
    const auto LibOption = static_cast<mysql_option>(Option.LibraryOption);
    const std::string Value = Property(Option.Name);
    const bool Present = !Value.empty() || HasBareProperty(Option.Name);
    switch (Ordinal) {
      case 0:
      case 9:
      case 11:
      // The connect timeout, the protocol and the read and write timeouts. Without a value no call
      // is made, so the library's own default stays in force and is not replaced by 0.
      case 12: {  // integer options
        const unsigned int Number = static_cast<unsigned int>(RawToIntDef(Value, 0));
        if (!Value.empty()) PD->SetOptions(FHandle, LibOption, &Number);
        break;
      }
      case 8: {  // local infile: a number, or on when named alone
        const unsigned int Number = static_cast<unsigned int>(RawToIntDef(Value, 0));
        if (!Value.empty())
          PD->SetOptions(FHandle, LibOption, &Number);
        else if (Present)
          PD->SetOptions(FHandle, LibOption, nullptr);
        break;
      }
      case 1:
      case 2:
      case 13:
      case 14:
      case 15:
      case 16:
      case 32:  // flags: presence counts
        // The client takes no argument for these, so any value serves only to show that the
        // property is there.
        if (Present) PD->SetOptions(FHandle, LibOption, nullptr);
        break;
      case 18:
      case 19:
      case 20:
      case 21:
      case 36:
      case 37:
      // Unlike the flags above, a false value is sent as well: MYSQL_SECURE_AUTH=0 passes 0 to the
      // client, and only a missing value leaves its default.
      case 38: {  // Boolean options
        const my_bool Flag = StrToBoolEx(FromUtf8(Value)) ? 1 : 0;
        if (!Value.empty()) PD->SetOptions(FHandle, LibOption, &Flag);
        break;
      }
      case 25:
      case 26:
      case 27:
      case 28:
      // ApplySsl hands these five over in a single call, from its own property names such as
      // MYSQL_SSL_KEY, and only when MYSQL_SSL is true.
      case 29:  // SSL: through mysql_ssl_set
        break;
      case 39:
      case 40: {  // sizes in bytes
        // The client reads these two as unsigned long, which can be wider than the unsigned int of
        // the timeouts, so they can't share that case.
        const unsigned long Number = static_cast<unsigned long>(RawToInt64Def(Value, 0));
        if (!Value.empty()) PD->SetOptions(FHandle, LibOption, &Number);
        break;
      }
      default:  // texts in the client code page
        if (!Value.empty()) {
          const RawByteString Text = ToClientCP(Value);
          PD->SetOptions(FHandle, LibOption, Text.c_str());
        }
        break;
    }
  }
}

// Bits are only ever added. CLIENT_MULTI_STATEMENTS=true, at position 16, adds 65536, while a flag
// property set to false leaves the starting value as it is. The dbless property drops the
// connect-with-database bit from that starting value.
unsigned long TZMySQLConnection::ClientFlags() {
  unsigned long Flags = PropertyIsTrue("dbless") ? 0 : CLIENT_CONNECT_WITH_DB;
  for (unsigned Bit = 0; Bit < 32; ++Bit)
    if (PropertyIsTrue(MySqlClientFlagNames[Bit])) Flags |= 1UL << Bit;
  return Flags;
}

void TZMySQLConnection::ApplySsl() {
  if (!PropertyIsTrue("MYSQL_SSL")) return;
  const char* Names[] = {"MYSQL_SSL_KEY", "MYSQL_SSL_CERT", "MYSQL_SSL_CA", "MYSQL_SSL_CAPATH",
                         "MYSQL_SSL_CYPHER"};
  // Args points into the strings held by Values, so both must live until SslSet returns. The array
  // never moves its elements, which keeps the earlier pointers valid while later ones are filled
  // in.
  std::array<RawByteString, 5> Values;
  // The braces make every entry null, and null tells mysql_ssl_set that the item is not given. An
  // empty property therefore stays null and is not passed as an empty string.
  std::array<const char*, 5> Args{};
  for (std::size_t i = 0; i < Values.size(); ++i) {
    const std::string Value = Property(Names[i]);
    if (Value.empty()) continue;
    Values[i] = ToClientCP(Value);
    Args[i] = Values[i].c_str();
  }
  GetPlainDriver()->SslSet(FHandle, Args[0], Args[1], Args[2], Args[3], Args[4]);
  FDriverManager->LogMessage(lcConnect, FConSettings->Protocol, "SSL options set");
}

void TZMySQLConnection::RealConnect(const RawByteString& LogText) {
  IZMySQLPlainDriver* PD = GetPlainDriver().get();
  const RawByteString Host = ToClientCP(URL().HostName());
  const RawByteString Password = ToClientCP(URL().Password());
  // A null host means the local machine to the client, so an empty host name is turned into null.
  // The null after the port leaves the choice of socket or pipe to the client as well.
  MYSQL* Connected = PD->RealConnect(
      FHandle, Host.empty() ? nullptr : Host.c_str(), FConSettings->User.c_str(), Password.c_str(),
      FConSettings->Database.c_str(), static_cast<unsigned int>(GetPort()), nullptr, ClientFlags());
  if (Connected == nullptr) {
    // Normally this raises the client's error. The lines after it cover a failed connect for which
    // the handle holds no error code, so that Open can't continue without a session.
    CheckMySQLError(PD, FHandle, lcConnect, LogText, FConSettings);
    FDriverManager->LogError(lcConnect, FConSettings->Protocol, LogText, 0, SUnknownError);
    throw EZSQLException(SCanNotConnectToServer);
  }
  FDriverManager->LogMessage(lcConnect, FConSettings->Protocol, LogText);
  const unsigned long ClientVersion = PD->GetClientVersion();
  const std::string Reconnect = Property("MYSQL_OPT_RECONNECT");
  // In these client versions mysql_real_connect puts the reconnect option back to its default, so
  // the setting made by ApplyClientOptions is lost and is made again once connected.
  if ((!Reconnect.empty() && ClientVersion >= 50013 && ClientVersion <= 50018) ||
      (ClientVersion >= 50100 && ClientVersion <= 50105)) {
    const my_bool Flag = StrToBoolEx(FromUtf8(Reconnect)) ? 1 : 0;
    PD->SetOptions(FHandle, ::MYSQL_OPT_RECONNECT, &Flag);
  }
}

void TZMySQLConnection::SettleCharacterSet(const RawByteString& DefaultCharSet) {
  IZMySQLPlainDriver* PD = GetPlainDriver().get();
  const UnicodeString Default = ZRawToUnicode(DefaultCharSet, zCP_us_ascii);
  // Without a choice by the user the library's default becomes the connection's character set. If
  // that default is latin1, a MySQL client then needs no further call, while a MariaDB client is
  // told the name in any case.
  if (FClientCodePage.empty() && !Default.empty()) FClientCodePage = Default;
  if (FClientCodePage != Default || (PD->IsMariaDBDriver() && !FClientCodePage.empty())) {
    const RawByteString Name = UnicodeStringToASCII7(FClientCodePage);
    // The client call is tried first because it also tells the library which set is in use, which
    // its escaping depends on. SET NAMES informs only the server and serves as the fallback.
    if (PD->set_character_set(FHandle, Name.c_str()) != 0) ExecuteChecked("SET NAMES " + Name);
    // Switches the text conversions to the set just agreed with the server; until then they follow
    // the library's default.
    CheckCharEncoding(FClientCodePage);
  }
}

void TZMySQLConnection::AfterOpen() {
  IZMySQLPlainDriver* PD = GetPlainDriver().get();
  FMySQL_FieldType_Bit_1_IsBoolean = PropertyIsTrue("MySQL_FieldType_Bit_1_IsBoolean");
  const unsigned long ClientVersion = PD->GetClientVersion();
  // Raw client versions are major * 10000 + minor * 100 + patch, so 100109 is 10.1.9 and 50003 is
  // 5.0.3. The server's version is compared in the converted form that GetHostVersion returns.
  // Both sides must qualify.
  const bool ClientQualifies = PD->IsMariaDBDriver() ? ClientVersion >= 100109 : ClientVersion >= 50003;
  FSupportsBitType = ClientQualifies && GetHostVersion() >= EncodeSQLVersioning(5, 0, 3);
  HandMetadataConnectionFacts(MetadataObject(), FMySQL_FieldType_Bit_1_IsBoolean, GetDatabaseName());
}

void TZMySQLConnection::ReadCharacterSetFromServer() {
  Ref<IZStatement> Statement = CreateRegularStatement(nullptr);
  Ref<IZResultSet> RS =
      Statement->ExecuteQuery(UnicodeString(u"show variables like \"character_set_database\""));
  if (RS->Next()) {
    // Each row of SHOW VARIABLES holds the name and then the value, so the character set is in
    // column 2. With no row, the name and the conversions stay as they were.
    FClientCodePage = RS->GetString(2);
    FConSettings->ClientCodePage = FIZPlainDriver->ValidateCharEncoding(FClientCodePage);
    SetConvertFunctions(FConSettings);
  }
  RS->Close();
  Statement->Close();
}

void TZMySQLConnection::InternalClose() {
  // A second call, or a call after a failed Open, finds a null handle and does nothing, not even
  // logging a disconnect.
  if (FHandle == nullptr || !FIZPlainDriver) return;
  GetPlainDriver()->Close(FHandle);
  FHandle = nullptr;
  if (FDriverManager->HasLoggingListener())
    FDriverManager->LogMessage(lcDisconnect, FConSettings->Protocol,
                               "DISCONNECT FROM \"" + FConSettings->Database + "\"");
}

int TZMySQLConnection::PingServer() {
  // Answers -1 when there is no session to ask; otherwise the client's own result is passed
  // through.
  if (FHandle == nullptr || FClosed) return -1;
  return GetPlainDriver()->Ping(FHandle);
}

void TZMySQLConnection::SetAutoCommit(bool Value) {
  if (Value == FAutoCommit) return;
  TZAbstractConnection::SetAutoCommit(Value);
  // On a closed connection the new value is only remembered, and Open sends it if autocommit is
  // off.
  if (FClosed) return;
  const RawByteString Msg = RawByteString("Native SetAutoCommit ") + (Value ? "True" : "False") + "call";
  if (!GetPlainDriver()->SetAutocommit(FHandle, Value))
    CheckMySQLError(GetPlainDriver().get(), FHandle, lcExecute, Msg, FConSettings);
  LogExecute(Msg);
}

void TZMySQLConnection::Commit() {
  // This check comes before the one for a closed connection, so calling Commit in autocommit mode
  // is an error even when closed. With autocommit off, a closed connection makes it a silent
  // no-op. Rollback follows the same order.
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  if (!GetPlainDriver()->Commit(FHandle))
    CheckMySQLError(GetPlainDriver().get(), FHandle, lcExecute, "Native Commit call", FConSettings);
  LogExecute("Native Commit call");
}

void TZMySQLConnection::Rollback() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  if (!GetPlainDriver()->Rollback(FHandle))
    CheckMySQLError(GetPlainDriver().get(), FHandle, lcExecute, "Native Rollback call", FConSettings);
  LogExecute("Native Rollback call");
}

void TZMySQLConnection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  // An unchanged level sends nothing. A changed one is stored by the base class first, so Open and
  // ResetSession can apply it again later.
  if (Level == FTransactIsolationLevel) return;
  TZAbstractConnection::SetTransactionIsolation(Level);
  if (!FClosed) InternalSetIsolationLevel(Level);
}

void TZMySQLConnection::InternalSetIsolationLevel(TZTransactIsolationLevel Level) {
  ExecuteChecked(MySQLSessionTransactionIsolation[Level]);
}

int TZMySQLConnection::GetClientVersion() {
  return ConvertMySQLVersionToSQLVersion(GetPlainDriver()->GetClientVersion());
}

int TZMySQLConnection::GetHostVersion() {
  const unsigned long Version = GetPlainDriver()->GetServerVersion(FHandle);
  // The client answers the version of its handshake and sets no error of
  // its own: the handle's error is still the last statement's (an UPDATE the
  // server refused), which is not this call's to raise again. Only a call
  // that found no version has an error to report.
  if (Version == 0)
    CheckMySQLError(GetPlainDriver().get(), FHandle, lcExecute, "mysql_get_server_version()", FConSettings);
  return ConvertMySQLVersionToSQLVersion(Version);
}

UnicodeString TZMySQLConnection::GetDatabaseName() {
  // A separate flag marks the answer as known, because an empty name is a valid answer when the
  // session has no current database. AfterOpen makes the first call, so later callers normally get
  // the stored name without a query.
  if (!FIKnowMyDatabaseName) {
    Ref<IZStatement> Statement = CreateRegularStatement(nullptr);
    Ref<IZResultSet> RS = Statement->ExecuteQuery(UnicodeString(u"select database() as 'DATABASE'"));
    if (RS->Next()) FDatabaseName = RS->GetStringByName(u"DATABASE");
    RS->Close();
    Statement->Close();
    FIKnowMyDatabaseName = true;
  }
  return FDatabaseName;
}

bool TZMySQLConnection::SupportsFieldTypeBit() {
  // FSupportsBitType is worked out in AfterOpen, so a connection that was never opened has to be
  // opened before the answer means anything.
  if (IsClosed()) Open();
  return FSupportsBitType;
}

void TZMySQLConnection::EscapeString(const char* Source, std::size_t Len, RawByteString& Result,
                                     bool Quoted) {
  // Room for the client's worst case (every byte escaped), the quotes and
  // its terminating zero byte.
  const std::size_t Offset = Quoted ? 1 : 0;
  // For the four bytes it's with Quoted, this reserves 4 * 2 + 1 + 2 = 11 bytes. The client writes
  // five from offset 1, and the string is then cut to 5 + 2 = 7. Source must not point into
  // Result, which is resized before Source is read.
  Result.resize(Len * 2 + Offset + 2);
  const unsigned long Written = GetPlainDriver()->EscapeString(FHandle, Result.data() + Offset, Source,
                                                               static_cast<unsigned long>(Len));
  if (Written == static_cast<unsigned long>(-1)) {
    // The client refuses when the session has NO_BACKSLASH_ESCAPES (it
    // cannot know the quote): there a quote is doubled and nothing else
    // needs escaping.
    Result.resize(Offset);
    for (std::size_t i = 0; i < Len; ++i) {
      if (Source[i] == '\'') Result += '\'';
      Result += Source[i];
    }
    if (Quoted) Result += '\'';
  } else {
    Result.resize(Written + (Quoted ? 2 : 0));
  }
  if (Quoted) {
    // Both end bytes are already counted in the length, so they are overwritten and not appended.
    // An empty input gives a string of exactly two quotes.
    Result.front() = '\'';
    Result.back() = '\'';
  }
}

RawByteString TZMySQLConnection::EscapeString(const RawByteString& Value) {
  RawByteString Result;
  EscapeString(Value.data(), Value.size(), Result, true);
  return Result;
}

RawByteString TZMySQLConnection::GetEscapeString(const RawByteString& Value) {
  return TZAbstractConnection::GetEscapeString(EscapeString(Value));
}

UnicodeString TZMySQLConnection::GetEscapeString(const UnicodeString& Value) {
  const std::uint16_t CP =
      FConSettings->ClientCodePage->CP == zCP_NONE ? ZOSCodePage : FConSettings->ClientCodePage->CP;
  // The client escapes bytes in the session's character set, so the text is converted to that code
  // page, escaped there and converted back. Using the same code page both ways is what restores
  // the text correctly.
  return ZRawToUnicode(GetEscapeString(ZUnicodeToRaw(Value, CP)), CP);
}

// ---------------------------------------------------------------------------
// Statement factories
// ---------------------------------------------------------------------------

Ref<IZStatement> TZMySQLConnection::CreateRegularStatement(TStrings* Info) {
  // A closed connection is opened on demand, so asking for a statement can raise connection
  // errors. The statement holds a reference that keeps this connection alive.
  if (IsClosed()) Open();
  return MakeRef<TZMySQLStatement>(Ref<IZMySQLConnection>(this), Info);
}

Ref<IZPreparedStatement> TZMySQLConnection::CreatePreparedStatement(const UnicodeString& SQL,
                                                                    TStrings* Info) {
  if (IsClosed()) Open();
  // Server-side preparation is used only when the statement's own Info asks for it with a true
  // preferprepared. A null Info or any other value gives the emulated kind.
  if (Info != nullptr && StrToBoolEx(FromUtf8(Info->Values("preferprepared"))))
    return CreateMySQLServerPreparedStatement(this, SQL, Info);
  return MakeRef<TZMySQLEmulatedPreparedStatement>(Ref<IZMySQLConnection>(this), SQL, Info);
}

Ref<IZCallableStatement> TZMySQLConnection::CreateCallableStatement(const UnicodeString& SQL,
                                                                    TStrings* Info) {
  return CreateMySQLCallableStatement(this, SQL, Info);
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {

TZDriverRegistration& MySQLRegistration() {
  // A function-local static is built on first use, exactly once even with several threads, so it
  // does not depend on the order in which global objects are initialised. The three functions
  // below share this one registration.
  static TZDriverRegistration Registration([] { return Ref<IZDriver>(MakeRef<TZMySQLDriver>()); });
  return Registration;
}

}  // namespace

void RegisterMySQLDriver() {
  MySQLRegistration().Register();
}

void UnregisterMySQLDriver() {
  MySQLRegistration().Unregister();
}

Ref<IZDriver> MySQLDriver() {
  return MySQLRegistration().Driver();
}

}  // namespace tmx
