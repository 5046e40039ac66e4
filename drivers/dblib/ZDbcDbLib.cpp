/*
 * Connects to SQL Server and Sybase servers through DB-Library or FreeTDS and manages the session.
 * The driver object registers one plain driver per protocol and creates connections, which derive
 * the provider and the FreeTDS flag from the protocol name. Open logs in, applies the session
 * settings and, in manual-commit mode, starts the first transaction last. Statements the
 * connection sends itself pass through InternalExecuteStatement, which gets the process from
 * GetConnectionHandle and drains all results. CheckDBLibError turns library messages into
 * exceptions. In manual mode each commit or rollback is followed at once by a new transaction, and
 * a changed isolation level waits for that gap.
 */
#include "drivers/dblib/ZDbcDbLib.h"

#include <filesystem>
#include <mutex>

#include "drivers/dblib/ZDbcDbLibMetadata.h"
#include "drivers/dblib/ZDbcDbLibStatement.h"
#include "drivers/dblib/ZSybaseToken.h"
#include "src/core/ZMessages.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDriverRegistration.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string UpperAscii(std::string S) {
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

RawByteString ToOSText(const std::string& Utf8) {
  return ZUnicodeToRaw(FromUtf8(Utf8), ZOSCodePage);
}

// The program's own file name with the extension ".tdslog".
std::string DefaultDumpFile() {
  // The error-code overload does not throw when the link cannot be read; a fixed name in the
  // working directory is used then. A program at /opt/app/server gives /opt/app/server.tdslog.
  std::error_code Error;
  std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error || Program.empty()) return "tramontix.tdslog";
  return Program.replace_extension(".tdslog").string();
}

// Connecting is serialised process-wide: the login time-out is a setting of
// the whole library, read by the open that follows it.
std::mutex& DBLIBCriticalSection() {
  // A function-local static is built on first use, and the language makes that initialisation
  // thread-safe.
  static std::mutex CS;
  return CS;
}

// The first value applies when no "timeout" property is given, the second when the property is not
// a number.
constexpr int DefaultLoginTimeout = 10;
constexpr int InvalidLoginTimeout = 60;
const char* const TextLimit = "2147483647";

// Both tables are indexed directly by TZTransactIsolationLevel, so their order must follow that
// enumeration. Entries 0 and 2 hold the same statement.
const char* const MsSQLIsolationLevels[5] = {
    "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED",
    "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
    "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"};
// Sybase numbers its levels; the bare number is no statement.
const char* const SybaseIsolationLevels[5] = {
    "SET TRANSACTION ISOLATION LEVEL 1", "SET TRANSACTION ISOLATION LEVEL 0", "SET TRANSACTION ISOLATION LEVEL 1",
    "SET TRANSACTION ISOLATION LEVEL 2", "SET TRANSACTION ISOLATION LEVEL 3"};

}  // namespace

// ---------------------------------------------------------------------------
// TZDBLibDriver
// ---------------------------------------------------------------------------

TZDBLibDriver::TZDBLibDriver() {
  // Each protocol variant has its own plain driver; the connection later tells the variants apart
  // by the protocol name in its URL.
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZDBLibMSSQL7PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZDBLibSybaseASE125PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFreeTDS42MsSQLPlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFreeTDS42SybasePlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFreeTDS50PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFreeTDS70PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFreeTDS71PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFreeTDS72PlainDriver>()));
}

Ref<IZConnection> TZDBLibDriver::Connect(const TZURL& Url) {
  return TZAbstractConnection::CreateConnection<TZDBLibConnection>(&Url);
}

Ref<IZTokenizer> TZDBLibDriver::GetTokenizer() {
  return MakeRef<TZSybaseTokenizer>();
}

Ref<IZStatementAnalyser> TZDBLibDriver::GetStatementAnalyser() {
  return MakeRef<TZSybaseStatementAnalyser>();
}

// ---------------------------------------------------------------------------
// TZDBLibConnection: creation, login, opening
// ---------------------------------------------------------------------------

TZDBLibConnection::TZDBLibConnection(const TZURL* Url) : TZAbstractConnection(Url) {}

TZDBLibConnection::~TZDBLibConnection() {
  try {
    // Close can raise, for example when the final rollback fails, and an exception leaving a
    // destructor would end the program.
    if (!FClosed) Close();
  } catch (...) {
    // A destructor reports nothing.
  }
  // InternalClose sets the handle to null, so this frees only a process that Close did not get to
  // and cannot close one twice.
  if (FHandle != nullptr && FPlainDriver) FPlainDriver->dbClose(FHandle);
}

// Sets the provider and the FreeTDS flag, on which login, code pages, date formats and isolation
// statements depend. Any protocol without "mssql" in its name, in whatever case, is treated as
// Sybase.
void TZDBLibConnection::InternalCreate() {
  const std::string Protocol = URL().Protocol();
  std::string Lower = Protocol;
  for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  if (Lower.find("mssql") != std::string::npos) {
    FProvider = dpMsSQL;
    SetMetadataObject(TZAbstractDatabaseMetadata::CreateMetadata<TZMsSqlDatabaseMetadata>(this, &URL()));
  } else {
    FProvider = dpSybase;
    SetMetadataObject(TZAbstractDatabaseMetadata::CreateMetadata<TZSybaseDatabaseMetadata>(this, &URL()));
  }
  FFreeTDS = Protocol.find("FreeTDS") != std::string::npos;
  // The default is written back into the URL properties because FillLogin reads the "codepage"
  // property again to tell the library the character set.
  if (FFreeTDS && Property("codepage").empty()) {
    URL().Properties()->SetValue("codepage", "ISO-8859-1");
    CheckCharEncoding(u"ISO-8859-1");
  }
}

std::string TZDBLibConnection::Property(const char* Name) const {
  return URL().Properties()->Values(Name);
}

bool TZDBLibConnection::BoolProperty(const char* Name) const {
  return StrToBoolEx(FromUtf8(Property(Name)));
}

Ref<IZDBLibPlainDriver> TZDBLibConnection::GetPlainDriver() {
  // The interface is looked up once and kept; the destructor relies on the kept pointer and skips
  // its cleanup when there is none.
  if (!FPlainDriver) FPlainDriver = Supports<IZDBLibPlainDriver>(FIZPlainDriver);
  return FPlainDriver;
}

// Raises when the library holds an error text for the process, even if the call itself reported
// success, and also when Failed is set without any text. Call it right after the library call it
// guards, so that the text belongs to that call. During login the handle is still null, and the
// text is asked for with that null handle.
void TZDBLibConnection::CheckDBLibError(TZLoggingCategory LogCategory, const RawByteString& LogMessage,
                                        bool Failed) {
  RawByteString Error = GetPlainDriver()->GetErrorString(FHandle);
  if (Error.empty()) {
    if (!Failed) return;
    Error = "the client library reported a failure without a message";
  }
  if (IZDriverManager* Manager = DriverManager())
    Manager->LogError(LogCategory, FConSettings->Protocol, LogMessage, 0, Error);
  // Results still pending are dropped before the exception leaves, so the process can take the
  // next command.
  DiscardPendingResults();
  throw EZSQLException(u"SQL Error: " + ZConvertUTF8ToString(Error, zCP_UTF8));
}

// Cancels whatever the process still has to deliver. A missing or dead process is left alone. The
// error text is fetched afterwards and ignored, so that messages about the cancel itself are not
// acted on.
void TZDBLibConnection::DiscardPendingResults() {
  if (FHandle == nullptr || GetPlainDriver()->dbDead(FHandle)) return;
  GetPlainDriver()->dbCancel(FHandle);
  GetPlainDriver()->GetErrorString(FHandle);
}

// Copies the URL properties into the login record and appends the way of authentication to
// LogText. The user name goes into that text, the password does not.
void TZDBLibConnection::FillLogin(LOGINREC* Login, RawByteString& LogText) {
  IZDBLibPlainDriver& PD = *GetPlainDriver();
  if (const std::string V = Property("workstation"); !V.empty()) PD.dbSetLHost(Login, ToOSText(V).c_str());
  if (const std::string V = Property("appname"); !V.empty()) PD.dbSetLApp(Login, ToOSText(V).c_str());
  if (const std::string V = Property("language"); !V.empty()) PD.dbSetLNatLang(Login, ToOSText(V).c_str());
  // Any one of three switches turns the dump on, and the first non-empty file name of three
  // properties wins, with the program's own name as the last resort.
  if (FFreeTDS && (BoolProperty("log") || BoolProperty("logging") || BoolProperty("tds_dump"))) {
    std::string File = Property("logfile");
    if (File.empty()) File = Property("log_file");
    if (File.empty()) File = Property("tds_dump_file");
    if (File.empty()) File = DefaultDumpFile();
    if (auto FreeTDS = Supports<IZFreeTDSPlainDriver>(FPlainDriver)) FreeTDS->tdsDump_Open(FromUtf8(File));
  }
  // Windows authentication is used only with the native SQL Server library; elsewhere these
  // switches have no effect and user and password are sent.
  if (FProvider == dpMsSQL && !FFreeTDS &&
      (BoolProperty("NTAuth") || BoolProperty("trusted") || BoolProperty("secure"))) {
    PD.dbSetLSecure(Login);
    LogText += " USING WINDOWS AUTHENTICATION";
  } else {
    PD.dbSetLUser(Login, FConSettings->User.c_str());
    PD.dbSetLPwd(Login, ToOSText(URL().Password()).c_str());
    LogText += " AS USER \"" + FConSettings->User + "\"";
  }
  // The native SQL Server library gets no character set here; its code page is worked out after
  // login in ApplyCodePages.
  if (FFreeTDS || FProvider == dpSybase) {
    const RawByteString CharSet = UnicodeStringToASCII7(FromUtf8(Property("codepage")));
    if (!CharSet.empty()) {
      PD.dbSetLCharSet(Login, CharSet.c_str());
      CheckCharEncoding(FromUtf8(Property("codepage")));
    }
  }
}

// The port is appended for FreeTDS only, and not when the name holds a backslash, which marks a
// named instance. Host db1 with port 5000 gives "db1:5000", while "db1\main" stays as it is.
RawByteString TZDBLibConnection::ServerText() const {
  RawByteString Server = ToOSText(URL().HostName());
  if (FFreeTDS && URL().Port() != 0 && Server.find('\\') == RawByteString::npos)
    Server += ":" + std::to_string(URL().Port());
  return Server;
}

// Opens the process and leaves it in FHandle, or raises with FHandle null. The lock is held from
// the login record to the end of the open, so no other connection made here can change the
// library-wide time-out in between.
void TZDBLibConnection::InternalLogin() {
  IZDBLibPlainDriver& PD = *GetPlainDriver();
  RawByteString LogText = "CONNECT TO \"" + ToOSText(URL().HostName()) + "\"";
  std::lock_guard<std::mutex> Lock(DBLIBCriticalSection());
  LOGINREC* Login = PD.dbLogin();
  if (Login == nullptr) {
    // Raises with the library's own message if there is one; the general text below is used only
    // when there is none.
    CheckDBLibError(lcConnect, LogText);
    throw EZSQLException(
        "SQL Error: the client library gave no login record (it cannot log in with this protocol version)");
  }
  try {
    FillLogin(Login, LogText);
    CheckDBLibError(lcConnect, LogText);
    // The user's time-out, else a bound of our own: a login never waits
    // forever on a server that does not answer.
    const std::string Timeout = Property("timeout");
    // No property gives 10, "30" gives 30 and "abc" gives 60.
    PD.dbSetLoginTime(Timeout.empty() ? DefaultLoginTimeout : RawToIntDef(Timeout.c_str(), InvalidLoginTimeout));
    FHandle = PD.dbOpen(Login, ServerText().c_str());
    // Checked before the null test, so a specific message from the library or server takes
    // precedence over the general one.
    CheckDBLibError(lcConnect, LogText);
    if (FHandle == nullptr)
      throw EZSQLException(
          "The connection to the server failed, no proper handle was returned. Insufficient memory, unable to "
          "connect for any reason. ");
    DriverManager()->LogMessage(lcConnect, FConSettings->Protocol, LogText);
  } catch (...) {
    // The login record is freed on this path as well as after success. A process that was opened
    // but then reported an error is closed too, so the caller finds no half-made handle.
    PD.dbLoginFree(Login);
    if (FHandle != nullptr) {
      PD.dbClose(FHandle);
      FHandle = nullptr;
    }
    throw;
  }
  PD.dbLoginFree(Login);
}

// Does nothing on an open connection, so callers may invoke it freely. Login and settings succeed
// together or the process is closed again.
void TZDBLibConnection::Open() {
  if (!FClosed) return;
  InternalLogin();
  try {
    ApplyServerSettings();
  } catch (...) {
    // A half-prepared process is not kept: the next Open starts again.
    GetPlainDriver()->dbClose(FHandle);
    FHandle = nullptr;
    // The base class's Open runs in the middle of ApplyServerSettings, so the connection may
    // already count as open when a later step fails.
    FClosed = true;
    throw;
  }
}

// Brings a fresh process into the state the connection promises. The order matters: the database
// is chosen first, the base class's Open runs once basic options are set, and the isolation level
// is sent before any transaction begins.
void TZDBLibConnection::ApplyServerSettings() {
  IZDBLibPlainDriver& PD = *GetPlainDriver();
  const RawByteString Database = FConSettings->Database;
  if (!Database.empty()) {
    const RawByteString LogText = "USE " + Database;
    CheckDBLibError(lcConnect, LogText, PD.dbUse(FHandle, Database.c_str()) != SUCCEED);
    DriverManager()->LogMessage(lcConnect, FConSettings->Protocol, LogText);
  }
  const RawByteString LimitText = RawByteString("set textlimit=") + TextLimit;
  CheckDBLibError(lcConnect, LimitText,
                  PD.dbSetOpt(FHandle, PD.GetVariables().dboptions[Z_TEXTLIMIT], TextLimit, -1) != SUCCEED);
  DriverManager()->LogMessage(lcConnect, FConSettings->Protocol, LimitText);
  // The text limit above applies to the client library and textsize to the server; both are raised
  // so that long values are not cut short. Quoted identifiers let double quotes enclose names.
  InternalExecuteStatement("set textsize 2147483647 set quoted_identifier on");
  TZAbstractConnection::Open();
  // The level is sent directly below, so a change still waiting from an earlier session must not
  // be applied again. Read committed is the server's default and needs no statement.
  FIsolationDeferred = false;
  if (FTransactIsolationLevel != tiNone && FTransactIsolationLevel != tiReadCommitted)
    InternalSetTransactionIsolation(FTransactIsolationLevel);
  if (auto Info = Supports<IZDbLibDatabaseInfo>(GetMetadata()->GetDatabaseInfo()))
    Info->InitIdentifierCase(GetServerCollation());
  ApplyCodePages();
  ApplyDateFormats();
  ApplyAnsiPadding();
  // Last: the transaction holds the caller's work only.
  if (!FAutoCommit) InternalExecuteStatement("begin transaction");
}

// Decides how 8-bit text of the session is decoded. Only the native SQL Server library asks the
// server; with the other libraries the server's code page is taken to be the client's.
void TZDBLibConnection::ApplyCodePages() {
  if (FProvider == dpMsSQL && !FFreeTDS) {
    // The native library passes the server's 8-bit text through unchanged.
    const RawByteString Collation = DetermineMSServerCollation();
    FServerAnsiCodePage = DetermineMSServerCodePage(Collation);
    const bool Utf8 = UpperAscii(Property("ResetCodePage")) == "UTF8";
    // Only the Windows pages 1250 to 1258 are used by name: 1251 gives "WINDOWS-1251", while 932,
    // or 65535 for an unknown page, gives "WINDOWS-1252". FServerAnsiCodePage keeps the number the
    // server reported.
    const bool Windows = FServerAnsiCodePage >= 1250 && FServerAnsiCodePage <= 1258;
    const std::string Name = "WINDOWS-" + std::to_string(Windows ? FServerAnsiCodePage : 1252);
    ResetCurrentClientCodePage(Utf8 ? u"UTF-8" : FromUtf8(Name), Utf8);
    return;
  }
  // The Sybase library's text is not converted: its code page is told by
  // the values.
  if (FProvider == dpSybase && !FFreeTDS) ResetCurrentClientCodePage(FConSettings->ClientCodePage->Name, false);
  FServerAnsiCodePage = FConSettings->ClientCodePage->CP;
}

void TZDBLibConnection::ApplyDateFormats() {
  TZFormatSettings& Read = FConSettings->ReadFormatSettings;
  // These are the defaults that Sybase keeps; for SQL Server DetermineMSDateFormat replaces both
  // formats.
  Read.DateFormat = u"YYYY/MM/DD";
  Read.DateTimeFormat = Read.DateFormat + u" " + Read.TimeFormat;
  if (FProvider == dpMsSQL) DetermineMSDateFormat();
  TZFormatSettings& Write = FConSettings->WriteFormatSettings;
  // SQL Server reads this undelimited form the same way under every language setting, unlike dates
  // with slashes.
  Write.DateFormat = u"YYYYMMDD";
  // Milliseconds are written too: the server keeps 1/300 seconds.
  Write.DateTimeFormat = u"YYYY-MM-DDTHH:NN:SS.ZZZ";
  SetDateTimeFormatProperties(false);
}

void TZDBLibConnection::ApplyAnsiPadding() {
  // Without the property the session keeps the server's setting. A true value or "ON" switches
  // padding on, and anything else switches it off.
  const std::string Padding = Property("ANSI_PADDING");
  if (Padding.empty()) return;
  if (StrToBoolEx(FromUtf8(Padding)) || UpperAscii(Padding) == "ON") {
    InternalExecuteStatement("SET ANSI_PADDING ON");
  } else {
    InternalExecuteStatement("SET ANSI_DEFAULTS OFF");
    InternalExecuteStatement("SET ANSI_PADDING OFF");
  }
}

// Returns the first column of the first row as raw bytes. A failure, no row, a NULL and an empty
// value all give an empty text; errors are logged but not raised, so callers need a fallback of
// their own.
RawByteString TZDBLibConnection::ServerValue(const RawByteString& Query) {
  IZDBLibPlainDriver& PD = *GetPlainDriver();
  RawByteString Value;
  if (PD.dbCmd(FHandle, Query.c_str()) == SUCCEED && PD.dbSqlExec(FHandle) == SUCCEED &&
      PD.dbResults(FHandle) == SUCCEED && PD.dbCmdRow(FHandle) == SUCCEED && PD.dbNextRow(FHandle) == REG_ROW) {
    const BYTE* Data = PD.dbData(FHandle, 1);
    const int Len = PD.dbDatLen(FHandle, 1);
    // The bytes belong to the library's row buffer, so they are copied before the cancel below
    // discards the row.
    if (Data != nullptr && Len > 0) Value.assign(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(Len));
  }
  // Remaining rows must go, or the process would not accept the next command.
  PD.dbCancel(FHandle);
  const RawByteString Error = PD.GetErrorString(FHandle);
  if (!Error.empty()) DriverManager()->LogError(lcOther, FConSettings->Protocol, Query, 0, Error);
  return Value;
}

RawByteString TZDBLibConnection::DetermineMSServerCollation() {
  const RawByteString Query = "SELECT DATABASEPROPERTYEX(" + SQLQuotedStr(FConSettings->Database, '\'') +
                              ", 'Collation') as DatabaseCollation";
  return ServerValue(Query);
}

std::uint16_t TZDBLibConnection::DetermineMSServerCodePage(const RawByteString& Collation) {
  const RawByteString Value =
      ServerValue("SELECT COLLATIONPROPERTY(" + SQLQuotedStr(Collation, '\'') + ", 'Codepage') as Codepage");
  // 65535 stands for an unknown page. It lies outside 1250 to 1258, so ApplyCodePages falls back
  // to Windows 1252 for the client.
  return static_cast<std::uint16_t>(RawToIntDef(Value.c_str(), 65535));
}

// Derives the read formats from the date order of the session language: "dmy" gives DD/MM/YYYY and
// "mdy" gives MM/DD/YYYY. Any other answer, including none, gives YYYY/MM/DD. Trailing blanks are
// cut first because the comparison is exact.
void TZDBLibConnection::DetermineMSDateFormat() {
  RawByteString Order = ServerValue("SELECT dateformat FROM master.dbo.syslanguages WHERE name = @@LANGUAGE");
  while (!Order.empty() && Order.back() == ' ') Order.pop_back();
  TZFormatSettings& Read = FConSettings->ReadFormatSettings;
  Read.DateFormat = Order == "dmy" ? u"DD/MM/YYYY" : Order == "mdy" ? u"MM/DD/YYYY" : u"YYYY/MM/DD";
  Read.DateTimeFormat = Read.DateFormat + u" HH:NN:SS:ZZZ";
}

UnicodeString TZDBLibConnection::GetServerCollation() {
  if (FProvider == dpSybase) return u"unknown";
  const RawByteString Collation = DetermineMSServerCollation();
  // Each byte is widened on its own, which suffices for collation names in plain ASCII.
  return UnicodeString(Collation.begin(), Collation.end());
}

// ---------------------------------------------------------------------------
// Statements the connection sends itself; a process that died
// ---------------------------------------------------------------------------

void TZDBLibConnection::DropDeadHandle() {
  // The process is closed and forgotten first; the error text is then fetched with a null handle
  // and ignored, so that messages about the loss are not taken up here.
  GetPlainDriver()->dbClose(FHandle);
  FHandle = nullptr;
  GetPlainDriver()->GetErrorString(nullptr);
}

// Returns the process to use, replacing a dead one. In auto-commit mode the connection is reopened
// unnoticed by the caller, with all session settings applied again. In manual mode it raises,
// because carrying on would hide that earlier work of the transaction is gone. A null handle is
// returned as it is, so callers must check for it.
DBPROCESS* TZDBLibConnection::GetConnectionHandle() {
  if (FHandle == nullptr || !GetPlainDriver()->dbDead(FHandle)) return FHandle;
  DropDeadHandle();
  const bool HadTransaction = !FAutoCommit;
  // Open returns at once on a connection that counts as open, so this must be set before the
  // reopening below.
  FClosed = true;
  if (HadTransaction) {
    if (IZDriverManager* Manager = DriverManager())
      Manager->LogError(lcConnect, FConSettings->Protocol, "GetConnectionHandle", 0, "connection lost");
    throw EZSQLException(
        "SQL Error: connection lost; the server rolled back the open transaction, its work was not committed");
  }
  Open();
  return FHandle;
}

// Sends a statement whose rows nobody wants and waits for its end. It raises on a closed
// connection, on a failed send and on an error in any of the results.
void TZDBLibConnection::InternalExecuteStatement(const RawByteString& SQL) {
  DBPROCESS* H = GetConnectionHandle();
  if (H == nullptr) throw EZSQLException(u"SQL Error: the connection is closed");
  IZDBLibPlainDriver& PD = *GetPlainDriver();
  const bool Sent = PD.dbCmd(H, SQL.c_str()) == SUCCEED && PD.dbSqlExec(H) == SUCCEED;
  CheckDBLibError(lcExecute, SQL, !Sent);
  // Every result is cancelled and passed over until none is left, because unread results would
  // block the next command. The loop also ends on FAIL, which the check after it reports.
  int Code;
  while ((Code = PD.dbResults(H)) == SUCCEED) PD.dbCanQuery(H);
  CheckDBLibError(lcExecute, SQL, Code == FAIL);
  DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, SQL);
}

// ---------------------------------------------------------------------------
// Transactions
// ---------------------------------------------------------------------------

void TZDBLibConnection::SetAutoCommit(bool Value) {
  // Setting the current mode again must not commit or begin anything.
  if (Value == FAutoCommit) return;
  if (!FClosed && Value) {
    // The commit runs while the mode is still manual, so a process that died is reported as a lost
    // transaction and not quietly reopened.
    InternalExecuteStatement("commit");
    ApplyDeferredIsolation();
  }
  TZAbstractConnection::SetAutoCommit(Value);
  if (!FClosed && !Value) InternalExecuteStatement("begin transaction");
}

// Manual mode has a transaction open at all times, so a new one begins right after the commit. A
// waiting isolation level is sent between the two, where it cannot touch either transaction's
// work.
void TZDBLibConnection::Commit() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  InternalExecuteStatement("commit");
  ApplyDeferredIsolation();
  InternalExecuteStatement("begin transaction");
}

// Follows the same sequence as Commit, so a waiting isolation level takes effect after a rollback
// too.
void TZDBLibConnection::Rollback() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  InternalExecuteStatement("rollback");
  ApplyDeferredIsolation();
  InternalExecuteStatement("begin transaction");
}

RawByteString TZDBLibConnection::IsolationStatement(TZTransactIsolationLevel Level) const {
  return (FProvider == dpSybase ? SybaseIsolationLevels : MsSQLIsolationLevels)[Level];
}

void TZDBLibConnection::InternalSetTransactionIsolation(TZTransactIsolationLevel Level) {
  InternalExecuteStatement(IsolationStatement(Level));
}

// In manual mode the new level applies from the next transaction: the
// pending work is neither committed nor discarded by the change.
void TZDBLibConnection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  // The base class records the level in every case. A closed connection sends nothing, since Open
  // applies the recorded level; auto-commit mode sends it at once. If the level changes several
  // times within one transaction, only the last one is sent.
  if (Level == FTransactIsolationLevel) return;
  TZAbstractConnection::SetTransactionIsolation(Level);
  if (FClosed) return;
  if (FAutoCommit)
    InternalSetTransactionIsolation(Level);
  else
    FIsolationDeferred = true;
}

void TZDBLibConnection::ApplyDeferredIsolation() {
  if (!FIsolationDeferred) return;
  // Cleared before the statement runs, so a failure is raised once and not repeated at each later
  // commit.
  FIsolationDeferred = false;
  InternalSetTransactionIsolation(FTransactIsolationLevel);
}

// ---------------------------------------------------------------------------
// Closing, catalog, statements
// ---------------------------------------------------------------------------

void TZDBLibConnection::InternalClose() {
  // Nothing to do when login never produced a process or the process has already been given up.
  if (FHandle == nullptr || !FIZPlainDriver) return;
  IZDBLibPlainDriver& PD = *GetPlainDriver();
  const RawByteString LogText = "CLOSE CONNECTION TO \"" + ToOSText(URL().HostName()) + "\" DATABASE \"" +
                                FConSettings->Database + "\"";
  std::exception_ptr RollbackFailure;
  if (!PD.dbDead(FHandle)) {
    // Pending work of manual-commit mode is rolled back, never left to the
    // server's whim; the process is closed whatever the rollback says.
    try {
      // The condition lets the same statement serve auto-commit mode, where a bare rollback would
      // fail for want of a transaction.
      InternalExecuteStatement("if @@trancount > 0 rollback");
    } catch (...) {
      RollbackFailure = std::current_exception();
    }
  }
  const bool Closed = PD.dbClose(FHandle) == SUCCEED;
  // Set to null before the check, which would otherwise ask a closed process for its state.
  FHandle = nullptr;
  CheckDBLibError(lcDisconnect, LogText, !Closed);
  DriverManager()->LogMessage(lcDisconnect, FConSettings->Protocol, LogText);
  // The rollback failure is raised only after the process is closed and logged. If closing fails
  // as well, that error is raised in its place.
  if (RollbackFailure) std::rethrow_exception(RollbackFailure);
}

// Asks the library for the current database, so a switch made by SetCatalog is seen. A closed
// connection gives an empty name and no error.
UnicodeString TZDBLibConnection::GetCatalog() {
  if (FClosed || FHandle == nullptr) return UnicodeString();
  const char* Name = GetPlainDriver()->dbName(FHandle);
  CheckDBLibError(lcOther, "GETCATALOG");
  return Name == nullptr ? UnicodeString() : ZRawToUnicode(Name, ZOSCodePage);
}

void TZDBLibConnection::SetCatalog(const UnicodeString& Catalog) {
  // An empty name or a closed connection is ignored without an error.
  if (Catalog.empty() || FClosed) return;
  const RawByteString Name = ZUnicodeToRaw(Catalog, FConSettings->ClientCodePage->CP);
  const RawByteString LogText = "SET CATALOG " + Name;
  CheckDBLibError(lcOther, LogText, GetPlainDriver()->dbUse(GetConnectionHandle(), Name.c_str()) != SUCCEED);
  DriverManager()->LogMessage(lcOther, FConSettings->Protocol, LogText);
}

// Both overloads write the bytes as hexadecimal digits, so no byte value needs quoting or escaping
// in the SQL text.
UnicodeString TZDBLibConnection::GetBinaryEscapeString(const RawByteString& Value) {
  return GetSQLHexString(Value.data(), static_cast<std::int32_t>(Value.size()), true);
}

UnicodeString TZDBLibConnection::GetBinaryEscapeString(const TBytes& Value) {
  return GetSQLHexString(Value.data(), static_cast<std::int32_t>(Value.size()), true);
}

// Creating any of the three statement kinds opens a closed connection first, so an explicit Open
// is not required beforehand.
Ref<IZStatement> TZDBLibConnection::CreateRegularStatement(TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZDBLibStatement>(Ref<IZDBLibConnection>(this), Info);
}

Ref<IZPreparedStatement> TZDBLibConnection::CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) {
  if (FClosed) Open();
  // Prepared statements are emulated: the emulating class is used for every protocol.
  return MakeRef<TZDBLibPreparedStatementEmulated>(Ref<IZDBLibConnection>(this), SQL, Info);
}

Ref<IZCallableStatement> TZDBLibConnection::CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZDBLibCallableStatement>(Ref<IZDBLibConnection>(this), SQL, Info);
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {

// The single registration object is built on first use and shared by the two functions below, so
// unregistering acts on the same object that was registered. The factory it holds creates the
// driver.
TZDriverRegistration& DBLibRegistration() {
  static TZDriverRegistration Registration([] { return Ref<IZDriver>(MakeRef<TZDBLibDriver>()); });
  return Registration;
}

}  // namespace

void RegisterDBLibDriver() {
  DBLibRegistration().Register();
}

void UnregisterDBLibDriver() {
  DBLibRegistration().Unregister();
}

}  // namespace tmx
