/*
 * Runs PostgreSQL sessions over libpq: connecting, transactions, escaping and server look-ups. The
 * driver hands out connections, and a connection hands out statements and sequences that work over
 * its one server handle, FHandle. Open connects and settles the client encoding, then
 * EstablishSession brings the server session into line with the object's fields; a reset or
 * DISCARD ALL repeats both set-up steps. With FAutoCommit false a transaction block is kept open,
 * so Commit and Rollback end one block and begin the next. Names of dropped prepared statements
 * wait in a bin for their DEALLOCATE, while version, type names and table columns are fetched on
 * demand and kept.
 */
#include "drivers/postgresql/ZDbcPostgreSql.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "drivers/postgresql/ZDbcPostgreSqlMetadata.h"
#include "drivers/postgresql/ZDbcPostgreSqlStatement.h"
#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"
#include "drivers/postgresql/ZPostgreSqlToken.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDriverRegistration.h"

namespace tmx {

namespace {

constexpr int DefaultPort = 5432;
// The server keeps transaction ids of up to 199 bytes (200 with the end mark).
constexpr std::size_t MaxTransactionIdBytes = 199;

UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// Whether SQL holds a lower-case ASCII word, in any letter case.
bool ContainsWord(std::string_view SQL, std::string_view Word) {
  // Only the SQL side is lowered, so Word must already be in lower case. The match is on a
  // substring: "preset" also counts as "reset", which costs BeforeStatement no more than one extra
  // query.
  const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
  return std::search(SQL.begin(), SQL.end(), Word.begin(), Word.end(),
                     [&](char A, char B) { return Lower(A) == B; }) != SQL.end();
}

// A libpq connection-string value: in single quotes, with backslash and quote
// escaped by a backslash (libpq's rule; a doubled quote would end the value).
RawByteString QuoteConnectValue(const RawByteString& Value) {
  // The quotes are added even around an empty value, which libpq could not read without them. For
  // example a'b becomes 'a\'b', and a single backslash becomes two.
  RawByteString Result = "'";
  for (char C : Value) {
    if (C == '\\' || C == '\'') Result += '\\';
    Result += C;
  }
  Result += '\'';
  return Result;
}

// The lengths are compared first, so strncasecmp cannot accept a mere prefix: "O" does not match
// "ON", while "on" does.
bool SameTextAscii(const RawByteString& A, const char* B) {
  return A.size() == std::strlen(B) && strncasecmp(A.c_str(), B, A.size()) == 0;
}

// Server notices go to the logging listeners.
void NoticeProcessor(void*, const char* Message) {
  try {
    LogPostgreSQLNotice(Message);
  } catch (...) {
    // Nothing may cross back into libpq.
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TZPostgreSQLDriver
// ---------------------------------------------------------------------------

TZPostgreSQLDriver::TZPostgreSQLDriver() {
  // The plain name "postgresql" is tied to the 9 plain driver, which is also added a second time
  // below without that name, as an instance of its own.
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZPostgreSQL9PlainDriver>(), u"postgresql"));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZPostgreSQL7PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZPostgreSQL8PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZPostgreSQL9PlainDriver>()));
}

Ref<IZConnection> TZPostgreSQLDriver::Connect(const TZURL& Url) {
  return TZAbstractConnection::CreateConnection<TZPostgreSQLConnection>(&Url);
}

Ref<IZPlainDriver> TZPostgreSQLDriver::GetPlainDriver(const TZURL& Url, bool InitDriver) {
  // The base class is asked not to initialise, because that step is done below under the global
  // lock and with the library location taken from this URL.
  Ref<IZPlainDriver> Result = TZAbstractDriver::GetPlainDriver(Url, false);
  if (!Result) throw Exception("Can't receive Plaindriver!");
  if (InitDriver) {
    // The mutex is recursive, so a thread that already holds the global lock can come through here
    // without blocking itself.
    std::lock_guard<std::recursive_mutex> Lock(GlobalCriticalSection());
    Result->Initialize(FromUtf8(Url.LibLocation()));
  }
  return Result;
}

Ref<IZTokenizer> TZPostgreSQLDriver::GetTokenizer() {
  return MakeRef<TZPostgreSQLTokenizer>();
}

Ref<IZStatementAnalyser> TZPostgreSQLDriver::GetStatementAnalyser() {
  return MakeRef<TZPostgreSQLStatementAnalyser>();
}

// ---------------------------------------------------------------------------
// TZPostgreSQLConnection: creation, properties
// ---------------------------------------------------------------------------

TZPostgreSQLConnection::TZPostgreSQLConnection(const TZURL* Url) : TZAbstractConnection(Url) {}

TZPostgreSQLConnection::~TZPostgreSQLConnection() {
  // Closing has to happen while this class still exists: once the base destructor runs, a virtual
  // call no longer reaches the overrides defined here. An exception leaving a destructor would end
  // the program, hence the catch-all.
  try {
    if (!FClosed) Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

// Turns the URL and its properties into fields before there is a server session. Nothing here
// sends SQL; what the server has to be told is sent later by EstablishSession.
void TZPostgreSQLConnection::InternalCreate() {
  SetMetadataObject(CreatePostgreSQLMetadata(this, &URL()));
  if (GetPort() == 0) SetConnPort(DefaultPort);
  // The base version is called by name because it is enough to record the level here; the override
  // in this class is the one that also talks to an open session.
  TZAbstractConnection::SetTransactionIsolation(tiReadCommitted);
  FOidAsBlob = StrToBoolEx(FromUtf8(Property("oidasblob")));
  FUndefinedVarcharAsStringLength =
      static_cast<int>(RawToIntDef(Property("Undefined_Varchar_AsString_Length"), 0));
  FCheckFieldVisibility = StrToBoolEx(FromUtf8(Property("CheckFieldVisibility")));
  FNoTableInfoCache = StrToBoolEx(FromUtf8(Property("NoTableInfoCache")));
  // Text the client encoding cannot hold is refused on every road that sends
  // text, as the server would store a "?" in its place (the encodings are set
  // up again when the connection opens and settles its client encoding).
  FConSettings->ExactClientText = true;
  OnPropertiesChange(nullptr);
}

// Gives the string syntax a provisional value for use before a connection exists: the property if
// it is set, where "ON" in any letter case means true, else the plain driver's default.
// EstablishSession replaces it once the session is open.
void TZPostgreSQLConnection::OnPropertiesChange(TObject* Sender) {
  TZAbstractConnection::OnPropertiesChange(Sender);
  const std::string Value = Trim(Property("standard_conforming_strings"));
  if (!Value.empty())
    SetStandardConformingStrings(SameTextAscii(Value, "ON"));
  else
    SetStandardConformingStrings(GetPlainDriver()->GetStandardConformingStrings());
}

std::string TZPostgreSQLConnection::Property(const char* Name) const {
  return URL().Properties()->Values(Name);
}

Ref<IZPostgreSQLPlainDriver> TZPostgreSQLConnection::GetPlainDriver() {
  // The interface cast is done once and its result kept, as nearly every method here asks for the
  // plain driver.
  if (!FPlainDriver) FPlainDriver = Supports<IZPostgreSQLPlainDriver>(FIZPlainDriver);
  return FPlainDriver;
}

void TZPostgreSQLConnection::SetStandardConformingStrings(bool Value) {
  FStandardConformingStrings = Value;
}

// Each call builds a new tokenizer carrying the current string syntax, so that backslashes in
// literals are read the way the server reads them. A tokenizer handed out earlier is not updated
// when the setting changes.
Ref<IZTokenizer> TZPostgreSQLConnection::GetTokenizer() {
  Ref<TZPostgreSQLTokenizer> Tokenizer = MakeRef<TZPostgreSQLTokenizer>();
  Tokenizer->SetStandardConformingStrings(FStandardConformingStrings);
  return Tokenizer;
}

void TZPostgreSQLConnection::LogMessage(TZLoggingCategory Category, const RawByteString& Msg) {
  // The listener check comes first, so nothing is passed on when nobody listens.
  if (FDriverManager->HasLoggingListener()) FDriverManager->LogMessage(Category, FConSettings->Protocol, Msg);
}

// ---------------------------------------------------------------------------
// Open and close
// ---------------------------------------------------------------------------

RawByteString TZPostgreSQLConnection::BuildConnectStr() {
  // Collects space-separated keyword='value' pairs. Host localhost, port 5432 and database test
  // give host='localhost' port='5432' dbname='test', followed by the optional settings.
  RawByteString Result;
  auto Add = [&Result](const char* Keyword, const RawByteString& Value) {
    if (!Result.empty()) Result += ' ';
    Result += Keyword;
    Result += '=';
    Result += QuoteConnectValue(Value);
  };
  const std::string& Host = URL().HostName();
  // libpq takes a numeric address under "hostaddr" and then needs no name lookup; anything else
  // has to go under "host" to be resolved.
  Add(IsIpAddr(FromUtf8(Host)) ? "hostaddr" : "host", Host);
  Add("port", IntToRaw(std::int64_t(GetPort())));
  Add("dbname", URL().Database());
  // The password is sent only together with a user name. Without a user both keywords are left out
  // and libpq applies its own defaults.
  if (!URL().UserName().empty()) {
    Add("user", URL().UserName());
    Add("password", URL().Password());
  }
  // The two SSL keywords exclude each other here: requiressl is looked at only when sslmode is
  // empty.
  if (!Property("sslmode").empty())
    Add("sslmode", Property("sslmode"));
  else if (!Property("requiressl").empty())
    Add("requiressl", Property("requiressl"));
  for (const char* Key : {"sslcompression", "sslcert", "sslkey", "sslrootcert", "sslcrl"})
    if (!Property(Key).empty()) Add(Key, Property(Key));
  const std::string Timeout = Property("timeout");
  // The default of -1 filters out text that is not a number as well as negative values: "abc" and
  // "-5" are dropped, while "0" and "30" are passed on.
  if (!Timeout.empty() && RawToIntDef(Timeout, -1) >= 0) Add("connect_timeout", Timeout);
  if (!Property("application_name").empty()) Add("application_name", Property("application_name"));
  return Result;
}

// Does nothing on an open connection. The handle belongs to this object from ConnectDatabase on,
// and a failure before the base class counts the connection as open releases it again.
void TZPostgreSQLConnection::Open() {
  if (!FClosed) return;
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  try {
    {
      std::lock_guard<std::recursive_mutex> Lock(GlobalCriticalSection());
      FHandle = PD->ConnectDatabase(BuildConnectStr().c_str());
    }
    // Built separately from the connection string, which holds the password; the log text carries
    // just the database and the user.
    const RawByteString LogText =
        "CONNECT TO \"" + FConSettings->Database + "\" AS USER \"" + FConSettings->User + "\"";
    if (PD->GetStatus(FHandle) == CONNECTION_BAD) {
      // This call is expected to raise with the server's own message. The throw below covers the
      // case where it returns, so a bad handle never gets past this block.
      CheckPostgreSQLError(nullptr, PD, FHandle, lcConnect, LogText, nullptr);
      throw EZSQLException(u"SQL Error: " + ZRawToUnicode(SCanNotConnectToServer, zCP_UTF8));
    }
    LogMessage(lcConnect, LogText);
    // Set before the first statement goes out, so notices caused by the encoding change already
    // reach the listeners.
    PD->SetNoticeProcessor(FHandle, NoticeProcessor, nullptr);
    SettleClientEncoding();
    TZAbstractConnection::Open();
  } catch (...) {
    // FClosed tells who cleans up: while it is still set, no later Close would release the handle,
    // so it is finished here and cleared to keep InternalClose from finishing it twice.
    if (FClosed && FHandle) {
      PD->Finish(FHandle);
      FHandle = nullptr;
    }
    throw;
  }
  // Has to follow the base Open: the version look-ups inside call Open again if they find FClosed
  // still set.
  EstablishSession();
}

// What this connection sets up in a new server session: the isolation
// level, the manual mode's transaction, read-only, the string syntax.
void TZPostgreSQLConnection::EstablishSession() {
  // Sent ahead of BEGIN because session characteristics set the default for transactions that
  // start later; a block already begun would keep its old level.
  ApplyIsolationLevel(FTransactIsolationLevel);
  if (!FAutoCommit) ExecuteChecked("BEGIN", lcTransaction);
  if (FReadOnly &&
      (GetServerMajorVersion() > 7 || (GetServerMajorVersion() == 7 && GetServerMinorVersion() >= 4)))
    ExecuteChecked("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", lcExecute);
  // A requested value is sent to the server and then taken over locally; with no request the
  // server is asked for its value. Either way FStandardConformingStrings ends up describing this
  // session, which the tokenizer and the fallback escaping rely on.
  const std::string RequestedScs = Trim(Property("standard_conforming_strings"));
  if (!RequestedScs.empty()) {
    SetServerSetting("standard_conforming_strings", RequestedScs);
    FClientSettingsChanged = true;
    SetStandardConformingStrings(StrToBoolEx(RawByteString(RequestedScs)));
  } else {
    SetStandardConformingStrings(StrToBoolEx(GetServerSetting("'standard_conforming_strings'")));
  }
  // Records which of the two bytea text forms the server sends, so the check belongs to each new
  // session.
  FIs_bytea_output_hex = SameTextAscii(GetServerSetting("'bytea_output'"), "HEX");
  RereadMoneyFormat();
}

TZMoneyFormat TZPostgreSQLConnection::RereadMoneyFormat() {
  // A locale whose texts are not understood leaves the format known: its
  // money then raises on its read.
  MoneyFormatOf(std::string_view(QueryFirstValue(kMoneyFormatSamplesSQL)), FMoneyFormat);
  // Cleared only after the query has come back. If QueryFirstValue raises, the flag stays set and
  // BeforeStatement tries again before the next statement.
  FMoneyDigitsStale = false;
  return FMoneyFormat;
}

// Works in two steps across statements. First it refreshes a money format that an earlier
// statement made stale, then it checks whether SQL itself may change the format. With "SET
// lc_monetary = ..." the flag is set now, but the new format is read before the following
// statement, when the change is in force. The refresh goes straight to the plain driver through
// QueryFirstValue, so it does not come back here.
void TZPostgreSQLConnection::BeforeStatement(const RawByteString& SQL) {
  if (FMoneyDigitsStale) {
    try {
      RereadMoneyFormat();
    } catch (const std::exception&) {
      // A failed transaction answers nothing until it ends: asked again
      // before the next statement.
    }
  }
  const std::string_view Text(SQL);
  const bool NamesLocale = ContainsWord(Text, "lc_monetary");
  // Stays set once lc_monetary has been named, because a later rollback may undo that change.
  // Until then the word "rollback" costs no query.
  FMoneyLocaleNamed = FMoneyLocaleNamed || NamesLocale;
  // RESET and DISCARD can restore the locale without naming it, as in RESET ALL, so these words
  // alone are enough to mark the format stale.
  if (NamesLocale || ContainsWord(Text, "reset") || ContainsWord(Text, "discard") ||
      (FMoneyLocaleNamed && ContainsWord(Text, "rollback")))
    FMoneyDigitsStale = true;
}

// The client character set: the one the user asked for (sent to the server
// when it differs), else the server's.
void TZPostgreSQLConnection::SettleClientEncoding() {
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  const PZCodePage ServerPage = FIZPlainDriver->ValidateCharEncoding(PD->GetClientEncoding(FHandle));
  // An encoding unknown to the plain driver gives an empty name, which differs from any requested
  // code page, so a request is then sent to the server.
  const UnicodeString ServerName = ServerPage ? ServerPage->Name : UnicodeString();
  if (!FClientCodePage.empty() && FClientCodePage != ServerName) {
    SetServerSetting("CLIENT_ENCODING", ZUnicodeToRaw(FClientCodePage, zCP_UTF8));
    FClientSettingsChanged = true;
  }
  // Comes after the SET, so the local conversion settings switch only once the server has accepted
  // the encoding.
  CheckCharEncoding(FClientCodePage.empty() ? ServerName : FClientCodePage);
}

void TZPostgreSQLConnection::InternalClose() {
  // A handle that is already gone makes this a no-op, so a repeated close does no harm.
  if (FHandle == nullptr || !FIZPlainDriver) return;
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  // Work still pending in the manual mode's transaction is rolled back, as
  // every driver does when a connection closes; nothing is raised.
  if (!FAutoCommit) {
    // The result is not checked, as the connection may already be broken. The rollback comes
    // before the DEALLOCATE statements because a failed transaction would refuse them.
    if (PGresult* Res = PD->ExecuteQuery(FHandle, "ROLLBACK")) PD->PQclear(Res);
    LogMessage(lcTransaction, "ROLLBACK");
  }
  try {
    DeallocatePreparedStatements();
  } catch (...) {
    // The handle is released even when a DEALLOCATE fails; the error is then passed on with the
    // connection already gone.
    PD->Finish(FHandle);
    FHandle = nullptr;
    throw;
  }
  PD->Finish(FHandle);
  FHandle = nullptr;
  LogMessage(lcDisconnect, "DISCONNECT FROM \"" + FConSettings->Database + "\"");
}

// Returns 0 when the server answers, at once or after a reset; -1 when the connection is closed or
// still does not answer after the reset; and 1 when the reset attempt raises.
int TZPostgreSQLConnection::PingServer() {
  if (FClosed || FHandle == nullptr) return -1;
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  auto Probe = [&]() {
    // An empty query is the cheapest round trip: libpq answers it with a result object although
    // nothing is run. The status is read as well, since a lost connection may show only there.
    PGresult* Res = PD->ExecuteQuery(FHandle, "");
    const bool Ok = Res != nullptr && PD->GetStatus(FHandle) == CONNECTION_OK;
    if (Res) PD->PQclear(Res);
    return Ok;
  };
  if (Probe()) return 0;
  try {
    PD->Reset(FHandle);
    if (!Probe()) return -1;
  } catch (...) {
    return 1;
  }
  // Kept outside the try block so that its exceptions reach the caller instead of becoming a
  // return code. In manual mode this means the method raises although the server can be reached
  // again.
  ReestablishSession();
  return 0;
}

// A reset opens a new server session: nothing of the old one is left (the
// manual mode's transaction, the plans prepared on the server, the client
// encoding and the string syntax asked for). The session is set up again;
// work pending in the old transaction is lost, which is raised.
void TZPostgreSQLConnection::ReestablishSession() {
  GetPlainDriver()->SetNoticeProcessor(FHandle, NoticeProcessor, nullptr);
  // Done before the exception below, so the connection is usable, with a new transaction begun, by
  // the time the caller learns of the lost work.
  SetUpNewSession();
  if (!FAutoCommit)
    throw EZSQLException(
        "The connection to the server was lost and opened again: the work of the open transaction was "
        "rolled back");
}

// Expects a server session that holds none of the earlier state, right after a reset or DISCARD
// ALL. The encoding is settled before EstablishSession, the same order as in Open.
void TZPostgreSQLConnection::SetUpNewSession() {
  // Both lists name plans that no longer exist on the server. A name left behind would later cause
  // a DEALLOCATE that fails.
  FPreparedStmts.clear();
  FPreparedStatementTrashBin.clear();
  const std::vector<IZStatement*> Statements = RegisteredStatements();
  // Each statement has to drop its link to a server plan, or its next execution would name a plan
  // the new session does not know.
  for (IZStatement* Statement : Statements)
    if (auto* PGStatement = dynamic_cast<TZPostgreSQLPreparedStatement*>(Statement))
      PGStatement->ForgetServerPlan();
  SettleClientEncoding();
  EstablishSession();
}

void TZPostgreSQLConnection::ResetSession() {
  if (FClosed || FHandle == nullptr) return;
  // DISCARD ALL cannot run inside a transaction block. Outside one the
  // server only warns about the ROLLBACK.
  ExecuteChecked("ROLLBACK", lcTransaction);
  // Clears plans and settings on the server, including the encoding and string syntax this object
  // had set, which is why the set-up below must follow at once.
  ExecuteChecked("DISCARD ALL", lcExecute);
  SetUpNewSession();
}

// ---------------------------------------------------------------------------
// Statements sent by the connection
// ---------------------------------------------------------------------------

void TZPostgreSQLConnection::ExecuteChecked(const RawByteString& SQL, TZLoggingCategory LogCategory) {
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  PGresult* Res = PD->ExecuteQuery(FHandle, SQL.c_str());
  CheckPostgreSQLError(this, PD, FHandle, lcExecute, SQL, Res);
  if (Res) PD->PQclear(Res);
  // Reached only when the check above has not raised, so the log category passed in marks
  // statements that succeeded.
  LogMessage(LogCategory, SQL);
}

// The name is placed in the query as it stands and must therefore bring its own single quotes, as
// in "'bytea_output'". A setting the server does not know yields no row and so an empty string.
RawByteString TZPostgreSQLConnection::GetServerSetting(const RawByteString& QuotedName) {
  return QueryFirstValue("select setting from pg_settings where name = " + QuotedName);
}

RawByteString TZPostgreSQLConnection::QueryFirstValue(const RawByteString& SQL) {
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  PGresult* Res = PD->ExecuteQuery(FHandle, SQL.c_str());
  CheckPostgreSQLError(this, PD, FHandle, lcExecute, SQL, Res);
  RawByteString Result;
  // The text is copied into Result before PQclear, since the pointer from libpq belongs to the
  // result and dies with it.
  if (Res && PD->GetRowCount(Res) > 0) Result = PD->GetValue(Res, 0, 0);
  if (Res) PD->PQclear(Res);
  LogMessage(lcExecute, SQL);
  return Result;
}

// Both parts go into the statement unchanged, so Value must already be written the way SET accepts
// it.
void TZPostgreSQLConnection::SetServerSetting(const RawByteString& Name, const RawByteString& Value) {
  ExecuteChecked("SET " + Name + " = " + Value, lcExecute);
}

// ---------------------------------------------------------------------------
// Transactions
// ---------------------------------------------------------------------------

void TZPostgreSQLConnection::SetAutoCommit(bool Value) {
  if (Value == FAutoCommit) return;
  // Switching auto-commit on commits the pending work; switching it off begins a block. The field
  // changes only afterwards, so if the server refuses, the object stays in its old mode.
  if (!FClosed) ExecuteChecked(Value ? "COMMIT" : "BEGIN", lcTransaction);
  TZAbstractConnection::SetAutoCommit(Value);
}

void TZPostgreSQLConnection::Commit() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  ExecuteChecked("COMMIT", lcTransaction);
  // Plans dropped during the transaction are deallocated between the two blocks, where a failing
  // DEALLOCATE cannot abort the caller's next transaction.
  DeallocatePreparedStatements();
  ExecuteChecked("BEGIN", lcTransaction);
}

void TZPostgreSQLConnection::Rollback() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  ExecuteChecked("ROLLBACK", lcTransaction);
  // A SET lc_monetary of the transaction is undone with it.
  FMoneyDigitsStale = FMoneyDigitsStale || FMoneyLocaleNamed;
  DeallocatePreparedStatements();
  ExecuteChecked("BEGIN", lcTransaction);
}

// Returns the id as a quoted literal in the client encoding. The limit is applied before escaping,
// because quotes and doubled characters are not part of the id the server stores.
RawByteString TZPostgreSQLConnection::TransactionIdLiteral(const UnicodeString& TransactionId) {
  const std::uint16_t CP = FConSettings->ClientCodePage && FConSettings->ClientCodePage->CP != zCP_NONE
                               ? FConSettings->ClientCodePage->CP
                               : zCP_UTF8;
  RawByteString Id = ZUnicodeToRaw(TransactionId, CP);
  if (Id.size() > MaxTransactionIdBytes) {
    // Cut after the last character that ends within the limit.
    const int CharSetId = FConSettings->ClientCodePage ? FConSettings->ClientCodePage->ID : 0;
    // Boundary is the length up to the last complete character. With 198 ASCII bytes followed by a
    // two-byte UTF-8 character, the step at i = 197 sets it to 198; at i = 198 the next byte is a
    // continuation, so it stays 198 and the split character is dropped whole.
    std::size_t Boundary = 0;
    int Stat = 0;
    for (std::size_t i = 0; i < MaxTransactionIdBytes; ++i) {
      Stat = pg_CS_stat(Stat, static_cast<unsigned char>(Id[i]), CharSetId);
      // Reading one byte ahead stays inside the string: this branch needs at least 200 bytes, and
      // the highest index used is 199.
      const unsigned char Next = static_cast<unsigned char>(Id[i + 1]);
      const bool NextContinues = CP == zCP_UTF8 ? (Next & 0xC0) == 0x80 : Stat > 1;
      if (!NextContinues) Boundary = i + 1;
    }
    Id.resize(Boundary);
  }
  return EscapeString(Id.data(), Id.size(), true);
}

void TZPostgreSQLConnection::PrepareTransaction(const UnicodeString& TransactionId) {
  if (FClosed) return;
  ExecuteChecked("PREPARE TRANSACTION " + TransactionIdLiteral(TransactionId), lcTransaction);
  // PREPARE TRANSACTION detaches the work from the session and ends the block, so a new one is
  // begun for what follows.
  ExecuteChecked("BEGIN", lcTransaction);
}

void TZPostgreSQLConnection::CommitPrepared(const UnicodeString& TransactionId) {
  // The server refuses COMMIT PREPARED inside a transaction block, and manual mode always has one
  // open. The mode is checked before FClosed, so the misuse is reported on a closed connection
  // too.
  if (!FAutoCommit)
    throw Exception(
        "Commiting a prepared transaction is not supported while an explicit transaction is running.");
  if (FClosed) return;
  ExecuteChecked("COMMIT PREPARED " + TransactionIdLiteral(TransactionId), lcExecute);
}

void TZPostgreSQLConnection::RollbackPrepared(const UnicodeString& TransactionId) {
  if (!FAutoCommit)
    throw Exception(
        "Rolling back a prepared transaction is not supported while an explicit transaction is running.");
  if (FClosed) return;
  ExecuteChecked("ROLLBACK PREPARED " + TransactionIdLiteral(TransactionId), lcTransaction);
}

void TZPostgreSQLConnection::ApplyIsolationLevel(TZTransactIsolationLevel Level) {
  // READ COMMITTED also serves any level not handled below. Servers before version 8 get
  // SERIALIZABLE for repeatable read, so the caller receives at least the isolation asked for.
  const char* Name = "READ COMMITTED";
  if (Level == tiRepeatableRead)
    Name = GetServerMajorVersion() < 8 ? "SERIALIZABLE" : "REPEATABLE READ";
  else if (Level == tiSerializable)
    Name = "SERIALIZABLE";
  ExecuteChecked(RawByteString("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL ") + Name,
                 lcTransaction);
}

void TZPostgreSQLConnection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  if (Level == FTransactIsolationLevel) return;
  // On a closed connection the level is just recorded, and EstablishSession sends it on the next
  // Open. On an open one it applies to transactions begun afterwards, not to a block already
  // running.
  if (!FClosed) ApplyIsolationLevel(Level);
  TZAbstractConnection::SetTransactionIsolation(Level);
}

void TZPostgreSQLConnection::SetReadOnly(bool Value) {
  // The statement is sent only on a real change and only to servers from 7.4 on; the base class
  // records the value in any case, so a later session can pick it up.
  if (!FClosed && Value != FReadOnly &&
      (GetServerMajorVersion() > 7 || (GetServerMajorVersion() == 7 && GetServerMinorVersion() >= 4)))
    ExecuteChecked(
        RawByteString("SET SESSION CHARACTERISTICS AS TRANSACTION ") + (Value ? "READ ONLY" : "READ WRITE"),
        lcExecute);
  TZAbstractConnection::SetReadOnly(Value);
}

// ---------------------------------------------------------------------------
// Prepared-statement names
// ---------------------------------------------------------------------------

void TZPostgreSQLConnection::RegisterPreparedStmtName(const RawByteString& Value) {
  FPreparedStmts.push_back(Value);
}

// Moves the name to the trash bin; a name that was never registered is ignored. With auto-commit
// the bin is emptied at once. In manual mode it waits for Commit, Rollback or the close, as a
// transaction that has failed would refuse the DEALLOCATE.
void TZPostgreSQLConnection::UnregisterPreparedStmtName(const RawByteString& Value) {
  auto It = std::find(FPreparedStmts.begin(), FPreparedStmts.end(), Value);
  if (It != FPreparedStmts.end()) {
    FPreparedStatementTrashBin.push_back(*It);
    FPreparedStmts.erase(It);
  }
  if (FAutoCommit) DeallocatePreparedStatements();
}

void TZPostgreSQLConnection::DeallocatePreparedStatements() {
  if (FHandle == nullptr || FPreparedStatementTrashBin.empty()) return;
  std::vector<RawByteString> Bin;
  Bin.swap(FPreparedStatementTrashBin);  // emptied also when a DEALLOCATE fails
  // Goes from the newest name to the oldest. The double quotes keep the server from folding the
  // name to lower case.
  for (auto It = Bin.rbegin(); It != Bin.rend(); ++It)
    ExecuteChecked("DEALLOCATE \"" + *It + "\";", lcExecute);
}

// ---------------------------------------------------------------------------
// Server facts
// ---------------------------------------------------------------------------

void TZPostgreSQLConnection::SetServerVersion(int Major, int Minor, int Sub) {
  FServerMajorVersion = Major;
  FServerMinorVersion = Minor;
  FServerSubVersion = Sub;
}

void TZPostgreSQLConnection::LoadServerVersion() {
  // Major and minor both 0 stand for "not known yet", so a version given through SetServerVersion
  // saves the query.
  if (FServerMajorVersion != 0 || FServerMinorVersion != 0) return;
  if (FClosed) Open();
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  PGresult* Res = PD->ExecuteQuery(FHandle, "SELECT version()");
  CheckPostgreSQLError(this, PD, FHandle, lcExecute, "SELECT version()", Res);
  RawByteString Text;
  if (Res && PD->GetRowCount(Res) > 0) Text = PD->GetValue(Res, 0, 0);
  if (Res) PD->PQclear(Res);
  // Takes the second word of the answer and splits it at the dots: "PostgreSQL 9.6.3 on ..." gives
  // "9.6.3" and the parts 9, 6 and 3. A two-part version such as 14.2 leaves the sub version at 0.
  const std::size_t First = Text.find(' ');
  RawByteString Version = First == RawByteString::npos ? RawByteString() : Text.substr(First + 1);
  Version = Version.substr(0, Version.find(' '));
  std::vector<RawByteString> Parts;
  std::size_t Start = 0;
  while (Start <= Version.size()) {
    const std::size_t Dot = Version.find('.', Start);
    Parts.push_back(Version.substr(Start, Dot == RawByteString::npos ? RawByteString::npos : Dot - Start));
    if (Dot == RawByteString::npos) break;
    Start = Dot + 1;
  }
  FServerMajorVersion = Parts.empty() ? 0 : static_cast<int>(RawToIntDef(Parts[0], 0));
  FServerMinorVersion = Parts.size() > 1 ? GetMinorVersion(ZRawToUnicode(Parts[1], zCP_us_ascii)) : 0;
  FServerSubVersion = Parts.size() > 2 ? GetMinorVersion(ZRawToUnicode(Parts[2], zCP_us_ascii)) : 0;
}

int TZPostgreSQLConnection::GetServerMajorVersion() {
  LoadServerVersion();
  return FServerMajorVersion;
}

int TZPostgreSQLConnection::GetServerMinorVersion() {
  LoadServerVersion();
  return FServerMinorVersion;
}

int TZPostgreSQLConnection::GetHostVersion() {
  LoadServerVersion();
  // Packs the version into one number that compares in order: 9.6.3 becomes 9006003, and 14.2
  // becomes 14002000.
  return FServerMajorVersion * 1000000 + FServerMinorVersion * 1000 + FServerSubVersion;
}

void TZPostgreSQLConnection::LoadTypeList() {
  if (FClosed) Open();
  // Servers up to 7.2 are asked for two columns only, so the columns 2 and 3 read further down
  // exist just in the other query.
  const bool Before73 =
      GetServerMajorVersion() < 7 || (GetServerMajorVersion() == 7 && GetServerMinorVersion() <= 2);
  const RawByteString SQL =
      Before73
          ? "SELECT oid, typname FROM pg_type WHERE oid<10000"
          : "SELECT oid, typname, typbasetype,typtype FROM pg_type WHERE (typtype = 'b' and oid < 10000) OR "
            "typtype = 'p' OR typtype = 'e' OR typbasetype<>0 ORDER BY oid";
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  PGresult* Res = PD->ExecuteQuery(FHandle, SQL.c_str());
  CheckPostgreSQLError(this, PD, FHandle, lcExecute, SQL, Res);
  LogMessage(lcExecute, SQL);
  const int Rows = Res ? PD->GetRowCount(Res) : 0;
  for (int i = 0; i < Rows; ++i) {
    const auto Oid = static_cast<std::uint32_t>(RawToInt64Def(PD->GetValue(Res, i, 0), 0));
    UnicodeString Name = ZRawToUnicode(PD->GetValue(Res, i, 1), zCP_UTF8);
    if (!Before73) {
      // Enum types are all listed under the one name "enum" instead of their own, so callers can
      // recognise them without knowing each type.
      if (strcasecmp(PD->GetValue(Res, i, 3), "e") == 0) Name = u"enum";
      const auto Base = static_cast<std::uint32_t>(RawToInt64Def(PD->GetValue(Res, i, 2), 0));
      if (Base != 0) {
        // A domain takes the name of its base type: one over oid 23 (int4) is listed as "int4".
        // The search covers the rows read so far, which is why the query sorts by oid; a base not
        // yet listed leaves the name empty.
        auto Found = std::find_if(FTypeList.begin(), FTypeList.end(),
                                  [Base = Base](auto& E) { return E.first == Base; });
        Name = Found != FTypeList.end() ? Found->second : UnicodeString();
      }
    }
    FTypeList.emplace_back(Oid, Name);
  }
  if (Res) PD->PQclear(Res);
  // Set last, so a query that raises leaves the list unloaded and the next look-up tries again.
  FTypeListLoaded = true;
}

// Reads the whole list on first use and then searches it in memory. An oid that is not in the list
// gives an empty string.
UnicodeString TZPostgreSQLConnection::GetTypeNameByOid(std::uint32_t Id) {
  if (!FTypeListLoaded) LoadTypeList();
  for (const auto& [Oid, Name] : FTypeList)
    if (Oid == Id) return Name;
  return UnicodeString();
}

// Returns a pointer owned by the cache, which callers must not delete. It is null when caching is
// switched off, for oid 0, and for a table the server does not report; that last answer is not
// kept, so asking again sends the query again.
const TZPGTableInfo* TZPostgreSQLConnection::GetTableInfo(std::uint32_t TblOid) {
  if (FNoTableInfoCache || TblOid == 0) return nullptr;
  for (const auto& Info : FTableInfoCache)
    if (Info->OID == TblOid) return Info.get();
  const RawByteString SQL =
      "select pc.relname, pns.nspname, pa.attnum, pa.attname from pg_catalog.pg_class pc join "
      "pg_catalog.pg_namespace pns on pc.relnamespace = pns.oid join pg_catalog.pg_attribute pa on "
      "pa.attrelid = "
      "pc.oid where pc.oid = " +
      IntToRaw(std::int64_t(TblOid)) + " and pa.attnum > 0";
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  PGresult* Res = PD->ExecuteQuery(FHandle, SQL.c_str());
  CheckPostgreSQLError(nullptr, PD, FHandle, lcExecute, SQL, Res);
  LogMessage(lcExecute, SQL);
  const int Rows = Res ? PD->GetRowCount(Res) : 0;
  if (Rows == 0) {
    if (Res) PD->PQclear(Res);
    return nullptr;
  }
  const std::uint16_t CP = FConSettings->ClientCodePage && FConSettings->ClientCodePage->CP != zCP_NONE
                               ? FConSettings->ClientCodePage->CP
                               : zCP_UTF8;
  auto Info = std::make_unique<TZPGTableInfo>();
  Info->OID = TblOid;
  Info->Name = ZRawToUnicode(PD->GetValue(Res, 0, 0), CP);
  Info->Schema = ZRawToUnicode(PD->GetValue(Res, 0, 1), CP);
  // This counts the rows, whereas ColNames is sized by the highest attribute number. With numbers
  // 1 and 3 the count is 2, but ColNames has three entries and the middle one is empty, so the two
  // must not be used interchangeably.
  Info->ColCount = Rows;
  for (int i = 0; i < Rows; ++i) {
    // Dropped columns leave gaps in the attribute numbers: size by the highest.
    const auto AttNum = static_cast<std::size_t>(RawToIntDef(PD->GetValue(Res, i, 2), 0));
    if (AttNum == 0) continue;
    if (Info->ColNames.size() < AttNum) Info->ColNames.resize(AttNum);
    Info->ColNames[AttNum - 1] = ZRawToUnicode(PD->GetValue(Res, i, 3), CP);
  }
  PD->PQclear(Res);
  FTableInfoCache.push_back(std::move(Info));
  // The cache holds each entry through its own unique_ptr, so the pointer stays valid when the
  // vector grows.
  return FTableInfoCache.back().get();
}

// ---------------------------------------------------------------------------
// Escaping
// ---------------------------------------------------------------------------

RawByteString TZPostgreSQLConnection::EscapeString(const char* Buf, std::size_t Len, bool Quoted) {
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  // Without library support the text is escaped by this code's own routine, which depends on
  // FStandardConformingStrings matching the server's setting.
  if (!PD->SupportsStringEscaping(FClientSettingsChanged))
    return PGEscapeString(Buf, Len, FConSettings, Quoted, FStandardConformingStrings);
  const std::size_t Offset = Quoted ? 1 : 0;
  // libpq may double each byte and adds an end mark, hence Len * 2 + 1, plus two bytes for the
  // quotes. For the four characters of it's that makes 11 bytes; 5 are written, the string is cut
  // to 7, and the last quote lands on the end mark, giving 'it''s'.
  RawByteString Result(Len * 2 + 1 + 2 * Offset, '\0');
  int Error = 0;
  const std::size_t Written = PD->EscapeString(FHandle, Result.data() + Offset, Buf, Len, &Error);
  if (Error != 0) throw Exception("Wrong string escape behavior!");
  Result.resize(Written + 2 * Offset);
  if (Quoted) {
    Result.front() = '\'';
    Result.back() = '\'';
  }
  return Result;
}

RawByteString TZPostgreSQLConnection::EscapeString(const RawByteString& Value) {
  return EscapeString(Value.data(), Value.size(), true);
}

RawByteString TZPostgreSQLConnection::GetEscapeString(const RawByteString& Value) {
  return EscapeString(Value.data(), Value.size(), true);
}

UnicodeString TZPostgreSQLConnection::GetEscapeString(const UnicodeString& Value) {
  const std::uint16_t CP = FConSettings->ClientCodePage && FConSettings->ClientCodePage->CP != zCP_NONE
                               ? FConSettings->ClientCodePage->CP
                               : zCP_UTF8;
  // Escaping works on bytes in the client encoding, so the text is converted to it and back again.
  return ZRawToUnicode(GetEscapeString(ZUnicodeToRaw(Value, CP)), CP);
}

RawByteString TZPostgreSQLConnection::EncodeBinary(const char* Buf, std::size_t Len, bool Quoted) {
  // Empty input is answered here without calling the library, as an empty literal or an empty
  // string.
  if (Len == 0) return Quoted ? RawByteString("''") : RawByteString();
  IZPostgreSQLPlainDriver* PD = GetPlainDriver().get();
  if (!PD->SupportsEncodeBYTEA()) return EncodeBinaryString(Buf, Len, Quoted, FStandardConformingStrings);
  std::size_t ToLen = 0;
  unsigned char* Escaped = PD->EscapeBytea(FHandle, reinterpret_cast<const unsigned char*>(Buf), Len, &ToLen);
  if (Escaped == nullptr) throw Exception("can't escape bytea ");
  // The length libpq reports includes the end mark, which is left off here. The buffer was
  // allocated by the library and must be given back through FreeMem, not delete.
  RawByteString Body(reinterpret_cast<const char*>(Escaped), ToLen > 0 ? ToLen - 1 : 0);
  PD->FreeMem(Escaped);
  return Quoted ? "'" + Body + "'" : Body;
}

RawByteString TZPostgreSQLConnection::EncodeBinary(const TBytes& Value, bool Quoted) {
  return EncodeBinary(reinterpret_cast<const char*>(Value.data()), Value.size(), Quoted);
}

UnicodeString TZPostgreSQLConnection::GetBinaryEscapeString(const RawByteString& Value) {
  return ZRawToUnicode(EncodeBinary(Value.data(), Value.size(), true), zCP_us_ascii);
}

UnicodeString TZPostgreSQLConnection::GetBinaryEscapeString(const TBytes& Value) {
  return ZRawToUnicode(EncodeBinary(Value, true), zCP_us_ascii);
}

// ---------------------------------------------------------------------------
// Statements and sequences
// ---------------------------------------------------------------------------

Ref<IZStatement> TZPostgreSQLConnection::CreateRegularStatement(TStrings* Info) {
  if (IsClosed()) Open();
  // A regular statement is a prepared statement without SQL text, so both kinds share one
  // implementation.
  return CreatePostgreSQLPreparedStatement(this, UnicodeString(), Info);
}

Ref<IZPreparedStatement> TZPostgreSQLConnection::CreatePreparedStatement(const UnicodeString& SQL,
                                                                         TStrings* Info) {
  if (IsClosed()) Open();
  return CreatePostgreSQLPreparedStatement(this, SQL, Info);
}

Ref<IZCallableStatement> TZPostgreSQLConnection::CreateCallableStatement(const UnicodeString& SQL,
                                                                         TStrings* Info) {
  if (IsClosed()) Open();
  return MakeRef<TZPostgreSQLCallableStatement>(Ref<IZPostgreSQLConnection>(this), SQL, Info);
}

Ref<IZSequence> TZPostgreSQLConnection::CreateSequence(const UnicodeString& Sequence, int BlockSize) {
  // Unlike the statement factories above, this does not open the connection; a statement is
  // created only when a value is asked for.
  return MakeRef<TZPostgreSQLSequence>(Ref<IZConnection>(this), Sequence, BlockSize);
}

namespace {

// The sequence name as a text literal inside the function call: quotes doubled.
UnicodeString SequenceCall(const char16_t* Function, const UnicodeString& Name) {
  // The leading space lets the result be appended directly to "SELECT": the name my_seq gives "
  // NEXTVAL('my_seq')".
  return UnicodeString(u" ") + Function + u"(" + SQLQuotedStr(Name, u'\'') + u")";
}

}  // namespace

UnicodeString TZPostgreSQLSequence::GetCurrentValueSQL() {
  return SequenceCall(u"CURRVAL", FName);
}

UnicodeString TZPostgreSQLSequence::GetNextValueSQL() {
  return SequenceCall(u"NEXTVAL", FName);
}

// Runs the expression in a statement of its own and returns the first column of the first row, or
// 0 when no row comes back.
std::int64_t TZPostgreSQLSequence::SelectValue(const UnicodeString& Expression) {
  Ref<IZStatement> Statement = FConnection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT" + Expression);
  std::int64_t Result = 0;
  if (RS && RS->Next()) Result = RS->GetLong(1);
  if (RS) RS->Close();
  Statement->Close();
  return Result;
}

// CURRVAL is kept per session: the server raises an error until NEXTVAL has been called for the
// sequence in the same session.
std::int64_t TZPostgreSQLSequence::GetCurrentValue() {
  return SelectValue(GetCurrentValueSQL());
}

// Each call advances the sequence on the server, and a rollback does not take that back, so gaps
// in the numbers are normal.
std::int64_t TZPostgreSQLSequence::GetNextValue() {
  return SelectValue(GetNextValueSQL());
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {

TZDriverRegistration& PostgreSQLRegistration() {
  // Being local to the function, the object is built on first use, which C++ makes thread-safe and
  // independent of the order in which other globals are initialised. The three functions below
  // share this one instance.
  static TZDriverRegistration Registration([] { return Ref<IZDriver>(MakeRef<TZPostgreSQLDriver>()); });
  return Registration;
}

}  // namespace

void RegisterPostgreSQLDriver() {
  PostgreSQLRegistration().Register();
}

void UnregisterPostgreSQLDriver() {
  PostgreSQLRegistration().Unregister();
}

Ref<IZDriver> PostgreSQLDriver() {
  return PostgreSQLRegistration().Driver();
}

}  // namespace tmx
