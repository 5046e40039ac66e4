/*
 * Connects the database layer to Oracle through the OCI client library: it opens and closes
 * sessions, runs transactions, reads sequences and registers the driver. Open calls TryOpen, which
 * builds the handles and attaches to the server, then BeginSession, which logs in and starts the
 * first transaction. The environment handle outlives a close and is freed in the destructor, while
 * the other handles belong to one open session. Most OCI results pass through Check with the
 * shared error handle, so that handle must exist before the calls that report through it and go
 * after them. A changed isolation level reaches the server only when a new transaction starts.
 */
#include "drivers/oracle/ZDbcOracle.h"

#include <cstdio>

#include "drivers/oracle/ZDbcOracleMetadata.h"
#include "drivers/oracle/ZDbcOracleStatement.h"
#include "drivers/oracle/ZDbcOracleUtils.h"
#include "drivers/oracle/ZOracleAnalyser.h"
#include "drivers/oracle/ZOracleToken.h"
#include "src/core/ZMessages.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDriverRegistration.h"

namespace tmx {

using namespace oci;

namespace {

UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// LogText is never sent as SQL. It labels log entries and errors, while the level itself takes
// effect through Flags, which StartTransaction hands to TransStart.
struct TZIsolationStep {
  const char* LogText;
  ub4 Flags;
};

// The transaction flags of an isolation level. Repeatable read has no
// transaction mode of its own: serializable is the level that gives it.
TZIsolationStep IsolationStep(TZTransactIsolationLevel Level) {
  switch (Level) {
    case tiRepeatableRead:
    case tiSerializable:
      return {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", OCI_TRANS_SERIALIZABLE};
    // SetTransactionIsolation calls this function just for this exception, to turn the level down
    // before it is stored.
    case tiReadUncommitted:
      throw EZSQLException("Transaction isolation level is not supported");
    default:
      // Levels not named above, read committed among them, start with flags 0, the server's
      // default.
      return {"SET TRANSACTION ISOLATION LEVEL DEFAULT", 0};
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TZOracleDriver
// ---------------------------------------------------------------------------

TZOracleDriver::TZOracleDriver() {
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZOracle9iPlainDriver>(), u"oracle"));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZOracle9iPlainDriver>()));
}

Ref<IZConnection> TZOracleDriver::Connect(const TZURL& Url) {
  return TZAbstractConnection::CreateConnection<TZOracleConnection>(&Url);
}

Ref<IZTokenizer> TZOracleDriver::GetTokenizer() {
  return MakeRef<TZOracleTokenizer>();
}

Ref<IZStatementAnalyser> TZOracleDriver::GetStatementAnalyser() {
  return MakeRef<TZOracleStatementAnalyser>();
}

// ---------------------------------------------------------------------------
// TZOracleConnection
// ---------------------------------------------------------------------------

TZOracleConnection::TZOracleConnection(const TZURL* Url) : TZAbstractConnection(Url) {}

// Close must come before the environment is freed, because the session's handles were allocated
// from that environment. InternalClose leaves FHandle alone, so this is where it goes.
TZOracleConnection::~TZOracleConnection() {
  try {
    if (!FClosed) Close();
  } catch (...) {
    // A destructor reports nothing.
  }
  if (FHandle != nullptr && FIZPlainDriver) GetPlainDriver()->HandleFree(FHandle, OCI_HTYPE_ENV);
  FHandle = nullptr;
}

void TZOracleConnection::InternalCreate() {
  SetMetadataObject(TZAbstractDatabaseMetadata::CreateMetadata<TZOracleDatabaseMetadata>(this, &URL()));
  if (GetPort() == 0) SetConnPort(1521);
  const TStrings* Properties = URL().Properties();
  const std::string Cached = Properties->Values("ServerCachedStmts");
  // The || binds tighter than the ?:, so a missing setting turns the statement cache on just as a
  // true one does; only a value read as false gives 0.
  FStmtMode = Cached.empty() || StrToBoolEx(FromUtf8(Cached), false) ? OCI_STMT_CACHE : 0;
  // Falls back to 30. StartTransaction later uses the number as the size of the statement cache,
  // and only when FStmtMode asks for one.
  FStatementPrefetchSize = static_cast<int>(RawToIntDef(Properties->Values("StatementCache").c_str(), 30));
  FBlobPrefetchSize = FChunkSize;
}

Ref<IZOraclePlainDriver> TZOracleConnection::GetPlainDriver() {
  // The interface is looked up on first use and kept, so later calls return the same reference.
  if (!FPlainDriver) FPlainDriver = Supports<IZOraclePlainDriver>(FIZPlainDriver);
  return FPlainDriver;
}

// Callers count on an exception for a failed status: their cleanup sits in catch blocks and no
// status is returned. The details are read through FErrorHandle, so a failing call has to be
// checked before another call uses that handle.
void TZOracleConnection::Check(sword Status, TZLoggingCategory Category, const RawByteString& LogMessage) {
  CheckOracleError(GetPlainDriver().get(), FErrorHandle, Status, Category, LogMessage, FConSettings);
}

// The text ends up in the log and in error messages; it names the database and the user but leaves
// the password out.
RawByteString TZOracleConnection::ConnectMessage() const {
  return "CONNECT TO \"" + FConSettings->Database + "\" AS USER \"" + FConSettings->User + "\"";
}

// Takes the handle by reference and clears it, so a second call for the same member does nothing
// and later null tests stay truthful.
void TZOracleConnection::FreeHandle(void*& Handle, ub4 Type) {
  if (Handle != nullptr) GetPlainDriver()->HandleFree(Handle, Type);
  Handle = nullptr;
}

namespace {
// Views the typed member itself as a void*&, so that HandleAlloc and FreeHandle write to the
// member. A plain conversion to void* would yield a temporary, which cannot bind to that
// reference.
template <class T>
void*& AsVoid(T*& Handle) {
  return reinterpret_cast<void*&>(Handle);
}
}  // namespace

// Frees what TryOpen allocates before the login. The environment stays for the next attempt, and
// the session and transaction handles are left to the callers.
void TZOracleConnection::FreeAttachHandles() {
  FreeHandle(AsVoid(FDescibeHandle), OCI_HTYPE_DESCRIBE);
  FreeHandle(AsVoid(FContextHandle), OCI_HTYPE_SVCCTX);
  FreeHandle(AsVoid(FErrorHandle), OCI_HTYPE_ERROR);
  FreeHandle(AsVoid(FServerHandle), OCI_HTYPE_SERVER);
}

// Returns true with a session running, or false when it has just adopted the environment's
// character set and must be called again. On failure after the allocations it detaches, frees the
// session's handles and throws, so a later Open can start afresh.
bool TZOracleConnection::TryOpen() {
  IZOraclePlainDriver* PD = GetPlainDriver().get();
  const RawByteString LogMessage = ConnectMessage();
  const PZCodePage Configured = FConSettings->ClientCodePage;
  // Id 0 means that no character set is configured; the client library then takes it from its own
  // environment settings, and the branch after the attach finds out which one that was.
  ub2 CharsetId = Configured != nullptr ? static_cast<ub2>(Configured->ID) : 0;
  if (FHandle == nullptr) {
    // No error handle can exist before the environment does, so Check must not be given a stale
    // one.
    FErrorHandle = nullptr;
    Check(PD->EnvNlsCreate(FHandle, OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, CharsetId, CharsetId),
          lcOther, "EnvNlsCreate failed.");
  }
  PD->HandleAlloc(FHandle, AsVoid(FErrorHandle), OCI_HTYPE_ERROR, 0, nullptr);
  PD->HandleAlloc(FHandle, AsVoid(FServerHandle), OCI_HTYPE_SERVER, 0, nullptr);
  PD->HandleAlloc(FHandle, AsVoid(FContextHandle), OCI_HTYPE_SVCCTX, 0, nullptr);
  PD->HandleAlloc(FHandle, AsVoid(FDescibeHandle), OCI_HTYPE_DESCRIBE, 0, nullptr);
  // Tells the catch block whether there is an attachment to undo, since ServerAttach itself may be
  // what failed.
  bool Attached = false;
  try {
    const RawByteString& Database = FConSettings->Database;
    Check(PD->ServerAttach(FServerHandle, FErrorHandle, reinterpret_cast<const OraText*>(Database.data()),
                           static_cast<sb4>(Database.size()), OCI_DEFAULT),
          lcConnect, LogMessage);
    Attached = true;
    if (CharsetId == 0) {
      ub2 EnvCharset = 0;
      PD->AttrGet(FHandle, OCI_HTYPE_ENV, &EnvCharset, nullptr, OCI_ATTR_ENV_CHARSET_ID, FErrorHandle);
      const PZCodePage Page = PD->ValidateCharEncoding(EnvCharset);
      // An id outside the table would adopt no character set and open again
      // without end.
      if (Page == nullptr || Page->ID != EnvCharset)
        throw EZSQLException("The client character set id " + std::to_string(EnvCharset) +
                             " that the environment reports is not supported");
      // Adopting the page gives the next call a nonzero id. If the environment reports 873, the
      // second TryOpen starts with CharsetId 873, finds FHandle already created and skips this
      // branch.
      CheckCharEncoding(Page->Name);
      PD->ServerDetach(FServerHandle, FErrorHandle, OCI_DEFAULT);
      FreeAttachHandles();
      return false;
    }
    sb4 Width = 0;
    Check(PD->NlsNumericInfoGet(FHandle, FErrorHandle, &Width, OCI_NLS_CHARSET_MAXBYTESZ), lcConnect, LogMessage);
    // The width holds for every connection through this plain driver.
    if (Width > 0 && FConSettings->ClientCodePage != nullptr && FConSettings->ClientCodePage->ID == CharsetId)
      const_cast<TZCodePage*>(FConSettings->ClientCodePage)->CharWidth = Width;
    BeginSession(LogMessage);
  } catch (...) {
    // A session that did not begin leaves no attachment behind.
    if (Attached && FSessionHandle == nullptr) PD->ServerDetach(FServerHandle, FErrorHandle, OCI_DEFAULT);
    // BeginSession detaches by itself when the login or the first transaction fails. The test on
    // FSessionHandle above keeps those failures from detaching twice.
    FreeHandle(AsVoid(FSessionHandle), OCI_HTYPE_SESSION);
    FreeAttachHandles();
    throw;
  }
  return true;
}

// The order is fixed: the context needs its server before the login, the session joins the context
// after the login, and a transaction needs both. A failed login or transaction start is undone on
// the server here, while TryOpen frees the handles, except the transaction handle, which it does
// not know of.
void TZOracleConnection::BeginSession(const RawByteString& LogMessage) {
  IZOraclePlainDriver* PD = GetPlainDriver().get();
  PD->AttrSet(FContextHandle, OCI_HTYPE_SVCCTX, FServerHandle, 0, OCI_ATTR_SERVER, FErrorHandle);
  PD->HandleAlloc(FHandle, AsVoid(FSessionHandle), OCI_HTYPE_SESSION, 0, nullptr);
  RawByteString User = FConSettings->User;
  // The password in the client character set, like the user name.
  RawByteString Password = ZUnicodeToRaw(GetPassword(), FConSettings->ClientCodePage->CP);
  PD->AttrSet(FSessionHandle, OCI_HTYPE_SESSION, User.data(), static_cast<ub4>(User.size()), OCI_ATTR_USERNAME,
              FErrorHandle);
  PD->AttrSet(FSessionHandle, OCI_HTYPE_SESSION, Password.data(), static_cast<ub4>(Password.size()),
              OCI_ATTR_PASSWORD, FErrorHandle);
  // OCI reads the attribute through a pointer, so the value needs a variable of exactly the type
  // ub4 whose size is passed along.
  ub4 LobPrefetch = static_cast<ub4>(FBlobPrefetchSize);
  PD->AttrSet(FSessionHandle, OCI_HTYPE_SESSION, &LobPrefetch, sizeof(LobPrefetch),
              OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE, FErrorHandle);
  try {
    Check(PD->SessionBegin(FContextHandle, FErrorHandle, FSessionHandle, OCI_CRED_RDBMS, OCI_DEFAULT), lcConnect,
          LogMessage);
  } catch (...) {
    PD->ServerDetach(FServerHandle, FErrorHandle, OCI_DEFAULT);
    throw;
  }
  PD->AttrSet(FContextHandle, OCI_HTYPE_SVCCTX, FSessionHandle, 0, OCI_ATTR_SESSION, FErrorHandle);
  DriverManager()->LogMessage(lcConnect, FConSettings->Protocol, LogMessage);
  try {
    StartTransaction();
  } catch (...) {
    // The session ends before the detach because ending it still needs the server connection.
    PD->SessionEnd(FContextHandle, FErrorHandle, FSessionHandle, OCI_DEFAULT);
    PD->ServerDetach(FServerHandle, FErrorHandle, OCI_DEFAULT);
    FreeHandle(AsVoid(FTransHandle), OCI_HTYPE_TRANS);
    throw;
  }
}

// Does nothing on an open connection. With no character set configured, the first TryOpen returns
// false and the second logs in; if the second returns false too, the open gives up instead of
// looping. The base Open comes last, once session and transaction exist.
void TZOracleConnection::Open() {
  if (!FClosed) return;
  if (GetPort() == 0) SetConnPort(1521);
  // A character set read from the environment is adopted once, then the
  // open starts again with it.
  if (!TryOpen() && !TryOpen()) throw EZSQLException("The client character set could not be established");
  TZAbstractConnection::Open();
}

// Needs a logged-in context and an FTransHandle that is already freed, since the allocation
// overwrites the member. The level is resolved first, so a refused one throws before anything is
// allocated. The handle must be set on the context before TransStart, which works on the context's
// current transaction.
void TZOracleConnection::StartTransaction() {
  IZOraclePlainDriver* PD = GetPlainDriver().get();
  const TZIsolationStep Step = IsolationStep(FTransactIsolationLevel);
  PD->HandleAlloc(FHandle, AsVoid(FTransHandle), OCI_HTYPE_TRANS, 0, nullptr);
  PD->AttrSet(FContextHandle, OCI_HTYPE_SVCCTX, FTransHandle, 0, OCI_ATTR_TRANS, FErrorHandle);
  Check(PD->TransStart(FContextHandle, FErrorHandle, 0, Step.Flags), lcExecute, Step.LogText);
  if (FStmtMode == OCI_STMT_CACHE) {
    // Despite its name, FStatementPrefetchSize counts cached statements here. A failure is
    // reported under the isolation text, as the cache is set up in the same step.
    ub4 CacheSize = static_cast<ub4>(FStatementPrefetchSize);
    Check(PD->AttrSet(FContextHandle, OCI_HTYPE_SVCCTX, &CacheSize, sizeof(CacheSize), OCI_ATTR_STMTCACHESIZE,
                      FErrorHandle),
          lcExecute, Step.LogText);
  }
  DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, Step.LogText);
}

// Rolls back instead of committing, so work worth keeping must be committed beforehand.
// RestartTransaction meets this by running after a commit or rollback, or in auto-commit mode.
void TZOracleConnection::EndTransaction() {
  IZOraclePlainDriver* PD = GetPlainDriver().get();
  Check(PD->TransRollback(FContextHandle, FErrorHandle, OCI_DEFAULT), lcExecute, "END TRANSACTION");
  FreeHandle(AsVoid(FTransHandle), OCI_HTYPE_TRANS);
  DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, "END TRANSACTION");
}

void TZOracleConnection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  if (Level == FTransactIsolationLevel) return;
  // A level the server can not give is refused before anything changes.
  IsolationStep(Level);
  TZAbstractConnection::SetTransactionIsolation(Level);
  // While closed, storing the level is enough, because the next Open starts its transaction with
  // it. On an open connection in manual mode, switching to serializable with rows pending only
  // sets the flag: Commit saves those rows under the old level, then restarts as serializable.
  if (FClosed) return;
  // Work pending in manual mode stays pending: the level begins with the
  // next transaction. In auto-commit mode nothing is pending.
  if (FAutoCommit)
    RestartTransaction();
  else
    FIsolationPending = true;
}

// EndTransaction has to come first: it frees the handle that StartTransaction then allocates anew.
void TZOracleConnection::RestartTransaction() {
  FIsolationPending = false;
  EndTransaction();
  StartTransaction();
}

void TZOracleConnection::SetAutoCommit(bool Value) {
  if (Value == FAutoCommit) return;
  // Leaving manual mode commits the pending work.
  if (Value && !FClosed) Commit();
  // Comes after Commit, which throws while FAutoCommit is set. If that commit fails, the
  // connection stays in manual mode. Commit also applies a waiting isolation level, so none is
  // carried into auto-commit mode.
  TZAbstractConnection::SetAutoCommit(Value);
}

// The auto-commit test comes first, so the call throws in that mode even on a closed connection;
// in manual mode a closed connection makes it a no-op.
void TZOracleConnection::Commit() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  Check(GetPlainDriver()->TransCommit(FContextHandle, FErrorHandle, OCI_DEFAULT), lcExecute, "COMMIT");
  DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, "COMMIT");
  if (FIsolationPending) RestartTransaction();
}

void TZOracleConnection::Rollback() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  Check(GetPlainDriver()->TransRollback(FContextHandle, FErrorHandle, OCI_DEFAULT), lcExecute, "ROLLBACK");
  DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, "ROLLBACK");
  // The rollback has already discarded the pending work, so the new level can begin at once.
  if (FIsolationPending) RestartTransaction();
}

// The result is 0 whenever the call returns; a dead connection shows up as the exception from
// Check.
int TZOracleConnection::PingServer() {
  Check(GetPlainDriver()->Ping(FContextHandle, FErrorHandle, OCI_DEFAULT), lcExecute, "Ping Server");
  return 0;
}

// Has to run while FClosed is still false, otherwise it returns without freeing anything. A null
// context means there is no session to take down.
void TZOracleConnection::InternalClose() {
  if (FClosed || !FIZPlainDriver || FContextHandle == nullptr) return;
  IZOraclePlainDriver* PD = GetPlainDriver().get();
  const RawByteString LogMessage = "DISCONNECT FROM \"" + FConSettings->Database + "\"";
  std::exception_ptr Error;
  // Keeps the first failure and lets the rest go on. If both the rollback and the detach fail, the
  // caller gets the rollback's error, after all the handles are gone.
  auto Step = [&](sword Status) {
    try {
      Check(Status, lcDisconnect, LogMessage);
    } catch (...) {
      if (!Error) Error = std::current_exception();
    }
  };
  // Pending work is rolled back; every handle goes even when a step fails.
  FIsolationPending = false;
  Step(PD->TransRollback(FContextHandle, FErrorHandle, OCI_DEFAULT));
  FreeHandle(AsVoid(FTransHandle), OCI_HTYPE_TRANS);
  if (FSessionHandle != nullptr) Step(PD->SessionEnd(FContextHandle, FErrorHandle, FSessionHandle, OCI_DEFAULT));
  Step(PD->ServerDetach(FServerHandle, FErrorHandle, OCI_DEFAULT));
  FreeHandle(AsVoid(FDescibeHandle), OCI_HTYPE_DESCRIBE);
  FreeHandle(AsVoid(FSessionHandle), OCI_HTYPE_SESSION);
  FreeHandle(AsVoid(FContextHandle), OCI_HTYPE_SVCCTX);
  FreeHandle(AsVoid(FServerHandle), OCI_HTYPE_SERVER);
  // Freed last, since every Step above reads its error details through this handle.
  FreeHandle(AsVoid(FErrorHandle), OCI_HTYPE_ERROR);
  DriverManager()->LogMessage(lcDisconnect, FConSettings->Protocol, LogMessage);
  if (Error) std::rethrow_exception(Error);
}

// Uses the prepared statement class without an SQL text. Like the two methods below, it opens a
// closed connection on demand, so creating a statement can raise connect errors.
Ref<IZStatement> TZOracleConnection::CreateRegularStatement(TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZOraclePreparedStatement>(GetPlainDriver(), Ref<IZConnection>(this), Info);
}

Ref<IZPreparedStatement> TZOracleConnection::CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZOraclePreparedStatement>(GetPlainDriver(), Ref<IZConnection>(this), SQL, Info);
}

Ref<IZCallableStatement> TZOracleConnection::CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) {
  if (FClosed) Open();
  auto Result = MakeRef<TZOracleCallableStatement>(Ref<IZConnection>(this), SQL, Info);
  Result->ClearParameters();
  return Ref<IZCallableStatement>(static_cast<IZCallableStatement*>(Result.get()));
}

Ref<IZSequence> TZOracleConnection::CreateSequence(const UnicodeString& Sequence, int BlockSize) {
  return MakeRef<TZOracleSequence>(Ref<IZConnection>(this), Sequence, BlockSize);
}

int TZOracleConnection::GetClientVersion() {
  return OracleClientVersion(GetPlainDriver().get());
}

// Returns 0 when closed or when the server gives no answer; the status is compared directly, so a
// failure does not throw.
int TZOracleConnection::GetHostVersion() {
  if (FClosed || FServerHandle == nullptr) return 0;
  OraText Buffer[1024] = {0};
  ub4 Version = 0;
  if (GetPlainDriver()->ServerRelease(FServerHandle, FErrorHandle, Buffer, sizeof(Buffer), OCI_HTYPE_SERVER,
                                      &Version) != OCI_SUCCESS)
    return 0;
  // The number packs its parts into bit fields. For 0x0B201000 the top 8 bits give 11, the next 4
  // give 2 and the following 8 give 1, so 11, 2 and 1 are encoded.
  return EncodeSQLVersioning(static_cast<int>((Version >> 24) & 0xFF), static_cast<int>((Version >> 20) & 0x0F),
                             static_cast<int>((Version >> 12) & 0xFF));
}

// Writes two hex digits per byte, high half first, between single quotes: the bytes 0A FF become
// '0AFF', and an empty value becomes ''.
UnicodeString TZOracleConnection::GetBinaryEscapeString(const RawByteString& Value) {
  static const char16_t Hex[] = u"0123456789ABCDEF";
  UnicodeString Result = u"'";
  // The unsigned type matters: with a signed char, a byte such as FF would shift to a negative
  // index into Hex.
  for (unsigned char C : Value) {
    Result += Hex[C >> 4];
    Result += Hex[C & 15];
  }
  return Result + u"'";
}

UnicodeString TZOracleConnection::GetBinaryEscapeString(const TBytes& Value) {
  return GetBinaryEscapeString(RawByteString(Value.begin(), Value.end()));
}

// ---------------------------------------------------------------------------
// TZOracleSequence
// ---------------------------------------------------------------------------

UnicodeString TZOracleSequence::GetCurrentValueSQL() {
  // Oracle answers CURRVAL only after NEXTVAL has been used in the same session; before that the
  // query fails. FName goes into the text as it stands, without quoting.
  return u"SELECT " + FName + u".CURRVAL FROM DUAL";
}

UnicodeString TZOracleSequence::GetNextValueSQL() {
  return u"SELECT " + FName + u".NEXTVAL FROM DUAL";
}

// Runs a query of one row and reads its first column, as columns count from 1. Without a row the
// result is 0, which a caller cannot tell from a sequence value of 0.
std::int64_t TZOracleSequence::ValueOf(const UnicodeString& SQL) {
  Ref<IZStatement> Statement = FConnection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(SQL);
  std::int64_t Result = 0;
  if (RS && RS->Next()) Result = RS->GetLong(1);
  if (RS) RS->Close();
  Statement->Close();
  return Result;
}

std::int64_t TZOracleSequence::GetCurrentValue() {
  return ValueOf(GetCurrentValueSQL());
}

// Every call advances the sequence on the server, and a rollback does not take the number back.
std::int64_t TZOracleSequence::GetNextValue() {
  return ValueOf(GetNextValueSQL());
}

// ---------------------------------------------------------------------------
// TZOracleCachedResolver
// ---------------------------------------------------------------------------

UnicodeString TZOracleCachedResolver::FormCalculateStatement(const TZResolverParameters& Columns) {
  // Points the generic calculation query at DUAL, whose single row makes the expressions evaluate
  // exactly once. An empty statement stays empty, meaning there is nothing to calculate.
  UnicodeString Result = TZGenericCachedResolver::FormCalculateStatement(Columns);
  if (Result.empty()) return Result;
  // Only ASCII letters are changed, one for one, so a position found in this copy also holds in
  // Result, which keeps its own case.
  UnicodeString Upper = Result;
  for (char16_t& C : Upper)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  const std::size_t From = Upper.find(u"FROM");
  if (From == UnicodeString::npos) return Result + u" FROM DUAL";
  // Drops everything after the keyword, table and conditions included: "select A+1 from T where
  // B=2" becomes "select A+1 from DUAL".
  return Result.substr(0, From + 4) + u" DUAL";
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {

// The static is built on first use, so it does not depend on the order in which other globals are
// initialized. Registering and unregistering both go through this one object, and the lambda
// creates the driver when it is called for.
TZDriverRegistration& OracleRegistration() {
  static TZDriverRegistration Registration([] { return Ref<IZDriver>(MakeRef<TZOracleDriver>()); });
  return Registration;
}

}  // namespace

void RegisterOracleDriver() {
  OracleRegistration().Register();
}

void UnregisterOracleDriver() {
  OracleRegistration().Unregister();
}

}  // namespace tmx
