#include "drivers/sqlite/ZDbcSqLite.h"

#include "drivers/sqlite/ZDbcSqLiteMetadata.h"
#include "drivers/sqlite/ZDbcSqLiteStatement.h"
#include "drivers/sqlite/ZDbcSqLiteUtils.h"
#include "drivers/sqlite/ZSqLiteAnalyser.h"
#include "drivers/sqlite/ZSqLiteToken.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDriverRegistration.h"
#include "src/dbc/ZDbcLogging.h"

namespace tmx {

namespace {

UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// The property's value as 8-bit text, keeping the low byte of each character.
RawByteString LowBytes(const UnicodeString& S) {
  RawByteString R;
  R.reserve(S.size());
  // ASCII text such as NORMAL passes unchanged, while a wider character loses its high byte:
  // U+0141 becomes 0x41, the letter A.
  for (char16_t C : S) R += static_cast<char>(C & 0xFF);
  return R;
}

// Indexed by TSQLite3TransactionAction, so the order must stay traBegin, traCommit, traRollBack.
const char* const TransactionTexts[3] = {"BEGIN TRANSACTION", "COMMIT TRANSACTION", "ROLLBACK TRANSACTION"};

}  // namespace

// ---------------------------------------------------------------------------
// TZSQLiteDriver
// ---------------------------------------------------------------------------

TZSQLiteDriver::TZSQLiteDriver() {
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZSQLite3PlainDriver>(), u"sqlite"));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZSQLite3PlainDriver>()));
}

Ref<IZConnection> TZSQLiteDriver::Connect(const TZURL& Url) {
  return TZAbstractConnection::CreateConnection<TZSQLiteConnection>(&Url);
}

Ref<IZTokenizer> TZSQLiteDriver::GetTokenizer() {
  return MakeRef<TZSQLiteTokenizer>();
}

Ref<IZStatementAnalyser> TZSQLiteDriver::GetStatementAnalyser() {
  return MakeRef<TZSQLiteStatementAnalyser>();
}

// ---------------------------------------------------------------------------
// TZSQLiteConnection
// ---------------------------------------------------------------------------

TZSQLiteConnection::TZSQLiteConnection(const TZURL* Url) : TZAbstractConnection(Url) {}

// Close can raise, and an exception must not leave a destructor. CloseHandle then releases
// whatever handle Close did not reach, and does nothing when FHandle is already null.
TZSQLiteConnection::~TZSQLiteConnection() {
  try {
    if (!FClosed) Close();
  } catch (...) {
    // A destructor reports nothing.
  }
  CloseHandle();
}

void TZSQLiteConnection::InternalCreate() {
  SetMetadataObject(TZAbstractDatabaseMetadata::CreateMetadata<TZSQLiteDatabaseMetadata>(this, &URL()));
  TZAbstractConnection::SetTransactionIsolation(tiSerializable);
  // The library speaks UTF-8 whatever the "codepage" property says.
  CheckCharEncoding(u"UTF-8");
  FUndefinedVarcharAsStringLength =
      static_cast<int>(RawToIntDef(Property("Undefined_Varchar_AsString_Length").c_str(), 0));
  FExtendedErrorMessage = StrToBoolEx(FromUtf8(Property("ExtendedErrorMessage")), true);
  for (int A = traBegin; A <= traRollBack; ++A) {
    FTransactionStmts[A].SQL = TransactionTexts[A];
    // The byte length is stored beside the text because Prepare takes both; BEGIN TRANSACTION
    // gives 17. Changing SQL later means updating nBytes too.
    FTransactionStmts[A].nBytes = static_cast<int>(FTransactionStmts[A].SQL.size());
  }
}

Ref<IZSQLitePlainDriver> TZSQLiteConnection::GetPlainDriver() {
  // The interface is looked up once from the base class's FIZPlainDriver and kept, as nearly every
  // library call goes through here.
  if (!FPlainDriver) FPlainDriver = Supports<IZSQLitePlainDriver>(FIZPlainDriver);
  return FPlainDriver;
}

std::string TZSQLiteConnection::Property(const char* Name) const {
  return URL().Properties()->Values(Name);
}

bool TZSQLiteConnection::HasProperty(const char* Name) const {
  return URL().Properties()->IndexOfName(Name) >= 0;
}

// Callers depend on this throwing for a failure. It also receives the result of Step, whose
// success code for a transaction statement is SQLITE_DONE rather than SQLITE_OK.
void TZSQLiteConnection::CheckError(int ErrorCode, TZLoggingCategory Category, const RawByteString& LogText) {
  CheckSQLiteError(GetPlainDriver().get(), FHandle, ErrorCode, Category, LogText, FConSettings,
                   FExtendedErrorMessage);
}

void TZSQLiteConnection::FinalizeTransactionStmts() {
  for (TSQLite3TransactionStmt& T : FTransactionStmts)
    if (T.Stmt != nullptr) {
      GetPlainDriver()->finalize(T.Stmt);
      // Clearing the pointer makes a second call harmless and tells ExecuteTransactionStmt to
      // prepare the statement again.
      T.Stmt = nullptr;
    }
}

// Used on failure paths and in the destructor, so the result of Close is dropped here, whereas
// InternalClose checks it.
void TZSQLiteConnection::CloseHandle() {
  if (FHandle == nullptr) return;
  // sqlite3_close answers SQLITE_BUSY while prepared statements remain, so they have to go first.
  FinalizeTransactionStmts();
  GetPlainDriver()->Close(FHandle);
  FHandle = nullptr;
}

void TZSQLiteConnection::OpenHandle(const RawByteString& LogText) {
  const int Code = GetPlainDriver()->Open(URL().Database().c_str(), FHandle);
  if (Code != SQLITE_OK) {
    // The library hands out a handle even when the open fails: its message
    // is read, then the handle is closed.
    try {
      CheckError(Code, lcConnect, LogText);
    } catch (...) {
      CloseHandle();
      throw;
    }
  }
  // A null handle after a successful code is raised as SQLITE_CANTOPEN, so code following
  // OpenHandle can count on FHandle being set.
  if (FHandle == nullptr) CheckError(SQLITE_CANTOPEN, lcConnect, LogText);
}

void TZSQLiteConnection::ApplyKey() {
  // Without the key entry point the database would be written in clear.
  if (!GetPlainDriver()->HasKey())
    throw EZSQLException(
        "SQL Error: the SQLite library cannot open an encrypted database (it exports no sqlite3_key)");
  const RawByteString Key = URL().Password();
  // The length is passed explicitly, so the key is taken by its byte count and not up to a
  // terminating zero.
  CheckError(GetPlainDriver()->Key(FHandle, Key.data(), static_cast<int>(Key.size())), lcConnect,
             "SQLite.Key");
}

void TZSQLiteConnection::ExecuteSetting(IZStatement* Statement, const RawByteString& SQL) {
  Statement->ExecuteUpdate(SQL);
}

void TZSQLiteConnection::RunSettingStatements() {
  TStringList Info;
  Info.Assign(*URL().Properties());
  // Built directly instead of through CreateRegularStatement: during Open the connection still
  // counts as closed, and that method would call Open again.
  Ref<IZStatement> Statement =
      MakeRef<TZSQLiteStatement>(GetPlainDriver(), Ref<IZConnection>(this), &Info, FHandle);
  const int CacheSize = static_cast<int>(RawToIntDef(Property("cache_size").c_str(), 10000));
  ExecuteSetting(Statement.get(), "PRAGMA cache_size = " + std::to_string(CacheSize));
  if (HasProperty("synchronous"))
    ExecuteSetting(Statement.get(), "PRAGMA synchronous = " + LowBytes(FromUtf8(Property("synchronous"))));
  if (HasProperty("locking_mode"))
    ExecuteSetting(Statement.get(), "PRAGMA locking_mode = " + LowBytes(FromUtf8(Property("locking_mode"))));
  ExecuteSetting(Statement.get(), "PRAGMA show_datatypes = ON");
  // SQLite ignores a change of foreign_keys inside a transaction, so both callers run these
  // settings before their BEGIN.
  if (HasProperty("foreign_keys"))
    ExecuteSetting(Statement.get(), RawByteString("PRAGMA foreign_keys = ") +
                                        (StrToBoolEx(FromUtf8(Property("foreign_keys"))) ? "1" : "0"));
  Statement->Close();
}

void TZSQLiteConnection::Open() {
  if (!FClosed) return;
  const RawByteString LogText =
      "CONNECT TO \"" + FConSettings->Database + "\" AS USER \"" + FConSettings->User + "\"";
  OpenHandle(LogText);
  DriverManager()->LogMessage(lcConnect, FConSettings->Protocol, LogText);
  try {
    // The key has to be given before the first statement reads the file, hence ahead of the
    // settings.
    if (StrToBoolEx(FromUtf8(Property("encrypted")))) ApplyKey();
    const std::string BusyTimeout = Property("busytimeout");
    const int Timeout = static_cast<int>(RawToIntDef(BusyTimeout.c_str(), -1));
    // The fallback of -1 means that missing, non-numeric and negative values leave the timeout
    // untouched. A value of 5000 waits up to 5000 milliseconds for a lock, and 0 is passed on,
    // which turns waiting off.
    if (!BusyTimeout.empty() && Timeout >= 0) GetPlainDriver()->BusyTimeout(FHandle, Timeout);
    RunSettingStatements();
    if (!FAutoCommit) ExecuteTransactionStmt(traBegin);
  } catch (...) {
    // The base Open has not run yet, so after this the connection is still closed and a later Open
    // starts afresh.
    CloseHandle();
    throw;
  }
  TZAbstractConnection::Open();
}

namespace {

// Callback for the library's exec call; Rows must point to a vector of RawByteString. A NULL first
// column is skipped, and returning 0 lets the query go on, since any other value would abort it.
int CollectFirstColumn(void* Rows, int Count, char** Values, char**) {
  if (Count > 0 && Values[0] != nullptr) static_cast<std::vector<RawByteString>*>(Rows)->emplace_back(Values[0]);
  return 0;
}

// The statements that remove the session's temporary objects: triggers
// first (a temporary trigger may sit on a table of the main database), then
// views, then tables with their indexes. The library's own tables stay.
constexpr const char* DropTemporaryObjectsSQL =
    "SELECT 'DROP ' || type || ' temp.\"' || replace(name, '\"', '\"\"') || '\"' FROM sqlite_temp_master "
    "WHERE type IN ('trigger', 'view', 'table') AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
    "ORDER BY CASE type WHEN 'trigger' THEN 0 WHEN 'view' THEN 1 ELSE 2 END";
// Doubling the quotes keeps odd names valid: a database attached as a"b gives DETACH DATABASE
// "a""b". SQLite does not allow main and temp to be detached.
constexpr const char* DetachDatabasesSQL =
    "SELECT 'DETACH DATABASE \"' || replace(name, '\"', '\"\"') || '\"' FROM pragma_database_list "
    "WHERE name NOT IN ('main', 'temp')";

}  // namespace

// Rows is appended to, not cleared, which lets ResetSession gather two queries in one list.
void TZSQLiteConnection::ExecuteInSession(const RawByteString& SQL, std::vector<RawByteString>* Rows) {
  char* ErrMsg = nullptr;
  const int Code =
      GetPlainDriver()->Execute(FHandle, SQL.c_str(), Rows ? CollectFirstColumn : nullptr, Rows, ErrMsg);
  // The message is allocated by the library and must be freed before CheckError, which may throw.
  if (ErrMsg != nullptr) GetPlainDriver()->FreeMem(ErrMsg);
  CheckError(Code, lcExecute, SQL);
}

void TZSQLiteConnection::ResetSession() {
  if (FClosed || FHandle == nullptr) return;
  {
    // The open transaction (the manual mode's, or one the borrower began by
    // its own BEGIN) ends first: nothing can be detached inside one. Without
    // one the library refuses the ROLLBACK, which leaves nothing to undo.
    char* ErrMsg = nullptr;
    GetPlainDriver()->Execute(FHandle, "ROLLBACK", nullptr, nullptr, ErrMsg);
    if (ErrMsg != nullptr) GetPlainDriver()->FreeMem(ErrMsg);
  }
  // Both queries finish before any collected statement runs, so no SELECT is still reading the
  // schema while objects are dropped. The shared list also keeps the drops ahead of the detaches.
  std::vector<RawByteString> Statements;
  ExecuteInSession(DropTemporaryObjectsSQL, &Statements);
  ExecuteInSession(DetachDatabasesSQL, &Statements);
  for (const RawByteString& SQL : Statements) ExecuteInSession(SQL);
  // Statements prepared before the schema changed would fail; they are
  // prepared again when next needed.
  FinalizeTransactionStmts();
  RunSettingStatements();
  if (!FAutoCommit) ExecuteTransactionStmt(traBegin);
  DriverManager()->LogMessage(lcExecute, FConSettings->Protocol,
                              "RESET SESSION OF \"" + FConSettings->Database + "\"");
}

void TZSQLiteConnection::ExecuteTransactionStmt(TSQLite3TransactionAction Action) {
  TSQLite3TransactionStmt& T = FTransactionStmts[Action];
  IZSQLitePlainDriver* PD = GetPlainDriver().get();
  if (T.Stmt == nullptr)
    CheckError(PD->Prepare(FHandle, T.SQL.data(), T.nBytes, T.Stmt, nullptr), lcExecute, T.SQL);
  // Runs after success and failure alike. The reset comes after CheckError has read the error of
  // Step, and makes the cached statement ready for its next use.
  const auto Finish = [&] {
    if (DriverManager()->HasLoggingListener())
      DriverManager()->LogMessage(lcTransaction, FConSettings->Protocol, T.SQL);
    PD->reset(T.Stmt);
  };
  try {
    CheckError(PD->Step(T.Stmt), lcExecute, T.SQL);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void TZSQLiteConnection::Commit() {
  if (FClosed) return;
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  // If COMMIT raises, for instance because the database is busy, the BEGIN below is not reached.
  ExecuteTransactionStmt(traCommit);
  ExecuteTransactionStmt(traBegin);
}

void TZSQLiteConnection::Rollback() {
  if (FClosed) return;
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  ExecuteTransactionStmt(traRollBack);
  // Restores the rule that manual mode has a transaction open, as Commit does.
  ExecuteTransactionStmt(traBegin);
}

// Leaving the manual mode commits its pending work, as every driver does.
void TZSQLiteConnection::SetAutoCommit(bool Value) {
  if (Value == FAutoCommit) return;
  // The commit precedes the change of mode, so if it raises, the connection stays in manual mode.
  // On a closed connection only the flag changes, and Open issues the BEGIN later.
  if (!FAutoCommit && !FClosed) ExecuteTransactionStmt(traCommit);
  TZAbstractConnection::SetAutoCommit(Value);
  if (!FAutoCommit && !FClosed) ExecuteTransactionStmt(traBegin);
}

// Issues no COMMIT itself: SQLite rolls back a transaction that is still open when its connection
// closes.
void TZSQLiteConnection::InternalClose() {
  if (FHandle == nullptr || !FIZPlainDriver) return;
  const RawByteString LogText = "DISCONNECT FROM \"" + FConSettings->Database + "\"";
  for (TSQLite3TransactionStmt& T : FTransactionStmts)
    if (T.Stmt != nullptr) {
      GetPlainDriver()->finalize(T.Stmt);
      T.Stmt = nullptr;
    }
  const int Code = GetPlainDriver()->Close(FHandle);
  // Cleared before the check, because a throw would otherwise leave a stale pointer for the
  // destructor to close again.
  FHandle = nullptr;
  CheckError(Code, lcOther, LogText);
  if (DriverManager()->HasLoggingListener())
    DriverManager()->LogMessage(lcDisconnect, FConSettings->Protocol, LogText);
}

Ref<IZStatement> TZSQLiteConnection::CreateRegularStatement(TStrings* Info) {
  // Opening on demand must come first, since the statement is given the current value of FHandle.
  if (FClosed) Open();
  return MakeRef<TZSQLiteStatement>(GetPlainDriver(), Ref<IZConnection>(this), Info, FHandle);
}

Ref<IZPreparedStatement> TZSQLiteConnection::CreatePreparedStatement(const UnicodeString& SQL,
                                                                     TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZSQLiteCAPIPreparedStatement>(GetPlainDriver(), Ref<IZConnection>(this), SQL, Info,
                                                FHandle);
}

int TZSQLiteConnection::GetClientVersion() {
  return ConvertSQLiteVersionToSQLVersion(GetPlainDriver()->LibVersion());
}

int TZSQLiteConnection::GetHostVersion() {
  // SQLite runs inside the process, with no server that could have a version of its own.
  return GetClientVersion();
}

// A library built without encryption has no key calls: the database would
// stay in clear, so that is refused rather than answered as done.
int TZSQLiteConnection::Key(const UnicodeString& KeyText) {
  if (!GetPlainDriver()->HasKey())
    throw EZSQLException(
        "SQL Error: the SQLite library cannot encrypt a database (it exports no sqlite3_key)");
  const RawByteString Bytes = ZConvertStringToUTF8(KeyText, zCP_UTF8);
  // The length counts UTF-8 bytes, not characters: a key of "é1" passes 3.
  return GetPlainDriver()->Key(FHandle, Bytes.data(), static_cast<int>(Bytes.size()));
}

int TZSQLiteConnection::ReKey(const UnicodeString& KeyText) {
  if (!GetPlainDriver()->HasReKey())
    throw EZSQLException(
        "SQL Error: the SQLite library cannot encrypt a database (it exports no sqlite3_rekey)");
  const RawByteString Bytes = ZConvertStringToUTF8(KeyText, zCP_UTF8);
  return GetPlainDriver()->ReKey(FHandle, Bytes.data(), static_cast<int>(Bytes.size()));
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {

TZDriverRegistration& SQLiteRegistration() {
  // Created on the first call and shared by both functions below, so unregistering acts on the
  // same object that was registered.
  static TZDriverRegistration Registration([] { return Ref<IZDriver>(MakeRef<TZSQLiteDriver>()); });
  return Registration;
}

}  // namespace

void RegisterSQLiteDriver() {
  SQLiteRegistration().Register();
}

void UnregisterSQLiteDriver() {
  SQLiteRegistration().Unregister();
}

}  // namespace tmx
