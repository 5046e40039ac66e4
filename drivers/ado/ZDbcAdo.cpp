/*
 * Connects the library's driver and connection classes to an ADO Connection object. Open turns the
 * URL into a connection string, opens the object, loads the data source's properties into the
 * database info, settles the isolation level and, in manual mode, begins the first transaction.
 * Commit and Rollback then end the running transaction and begin the next, so manual mode keeps
 * one pending. Failures caught around the ADO calls are logged and raised again through
 * LogAndRaise. The Create methods for statements open a closed connection first.
 */
#include "drivers/ado/ZDbcAdo.h"

#include "drivers/ado/ZAdoToken.h"
#include "drivers/ado/ZDbcAdoMetadata.h"
#include "drivers/ado/ZDbcAdoStatement.h"
#include "drivers/ado/ZDbcAdoUtils.h"
#include "drivers/ado/ZPlainAdoDriver.h"
#include "src/core/ZMessages.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcDriverRegistration.h"
#include "src/dbc/ZDbcLogging.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

// The metadata also uses the result as a bit to test against the data source's mask of supported
// levels. Levels without a case, tiNone among them, become adXactChaos.
int AdoIsolationLevel(TZTransactIsolationLevel Level) {
  switch (Level) {
    case tiReadUncommitted:
      return ado::adXactReadUncommitted;
    case tiReadCommitted:
      return ado::adXactReadCommitted;
    case tiRepeatableRead:
      return ado::adXactRepeatableRead;
    case tiSerializable:
      return ado::adXactSerializable;
    default:
      return ado::adXactChaos;
  }
}

namespace {

// The URL hands a database part holding ";" back as lines: the connection
// string is those lines joined by ";" again.
UnicodeString ConnectionStringOf(const std::string& Database) {
  // Carriage returns are dropped and line feeds become ";", so both kinds of line end give a
  // single separator: "A=1\r\nB=2" becomes "A=1;B=2".
  std::string Text;
  for (std::size_t At = 0; At < Database.size(); ++At) {
    const char C = Database[At];
    if (C == '\r') continue;
    Text += C == '\n' ? ';' : C;
  }
  return ZConvertUTF8ToString(Text, zCP_UTF8);
}

}  // namespace

// ---------------------------------------------------------------------------
// TZAdoDriver
// ---------------------------------------------------------------------------

TZAdoDriver::TZAdoDriver() {
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZAdoPlainDriver>()));
}

Ref<IZConnection> TZAdoDriver::Connect(const TZURL& Url) {
  return TZAbstractConnection::CreateConnection<TZAdoConnection>(&Url);
}

Ref<IZTokenizer> TZAdoDriver::GetTokenizer() {
  return MakeRef<TZAdoSQLTokenizer>();
}

// ---------------------------------------------------------------------------
// TZAdoConnection
// ---------------------------------------------------------------------------

TZAdoConnection::TZAdoConnection(const TZURL* Url) : TZAbstractConnection(Url) {}

TZAdoConnection::~TZAdoConnection() {
  // Closing has to happen in this destructor, while FAdoConnection still exists and calls still
  // reach this class's InternalClose.
  try {
    if (!FClosed) Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TZAdoConnection::InternalCreate() {
  FAdoConnection = std::make_unique<ado::Connection>();
  SetMetadataObject(TZAbstractDatabaseMetadata::CreateMetadata<TZAdoDatabaseMetadata>(this, &URL()));
}

void TZAdoConnection::LogAndRaise(TZLoggingCategory Category, const RawByteString& LogText,
                                  const std::exception& E) {
  DriverManager()->LogError(Category, FConSettings->Protocol, LogText, 0, E.what());
  // Rethrows the exception being handled with its own type, so this method may be called from
  // inside a catch block only; elsewhere the bare throw would end the program. E serves the log
  // text.
  throw;
}

void TZAdoConnection::Open() {
  if (!FClosed) return;
  const RawByteString LogText =
      "CONNECT TO \"" + FConSettings->Database + "\" AS USER \"" + FConSettings->User + "\"";
  try {
    // The mode is set before the object is opened, so that it applies to this opening.
    FAdoConnection->SetMode(FReadOnly ? ado::adModeRead : ado::adModeUnknown);
    FAdoConnection->Open(ConnectionStringOf(URL().Database()),
                         ZConvertUTF8ToString(URL().UserName(), zCP_UTF8),
                         ZConvertUTF8ToString(URL().Password(), zCP_UTF8), -1);
    FAdoConnection->SetCursorLocation(ado::adUseClient);
    DriverManager()->LogMessage(lcConnect, FConSettings->Protocol, LogText);
    FConSettings->AutoEncode = false;
    CheckCharEncoding(u"CP_UTF16");
  } catch (const Exception& E) {
    // A connection that is not put in force is not left open either.
    try {
      FAdoConnection->Close();
    } catch (const Exception&) {
    }
    // The inner handler has ended by now, so the rethrow raises the failure of the opening and not
    // one from Close.
    LogAndRaise(lcConnect, LogText, E);
  }
  TZAbstractConnection::Open();
  Ref<IZDatabaseInfo> Info = GetMetadata()->GetDatabaseInfo();
  // Must come before the isolation level is checked: the check and the default below read what
  // this call stores in the info.
  if (auto OleInfo = Supports<IZOleDBDatabaseInfo>(Info))
    OleInfo->InitilizePropertiesFromDBInfo(*FAdoConnection);
  // A level the data source does not offer is replaced by the source's default before it is handed
  // to the ADO object.
  if (!Info->SupportsTransactionIsolationLevel(FTransactIsolationLevel))
    TZAbstractConnection::SetTransactionIsolation(Info->GetDefaultTransactionIsolation());
  FAdoConnection->SetIsolationLevel(AdoIsolationLevel(FTransactIsolationLevel));
  // Comes last, so that the first transaction of manual mode starts with the level just set.
  ReStartTransactionSupport();
}

void TZAdoConnection::ReStartTransactionSupport() {
  // A closed connection begins nothing here; Open calls this again once the connection is up.
  if (!FClosed && !FAutoCommit) StartTransaction();
}

void TZAdoConnection::StartTransaction() {
  try {
    FAdoConnection->BeginTrans();
    DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, "BEGIN TRANSACTION");
  } catch (const Exception& E) {
    LogAndRaise(lcExecute, "BEGIN TRANSACTION", E);
  }
}

// Text is logged as done after the call has succeeded; a failure is logged with the same Text and
// raised.
void TZAdoConnection::EndTransaction(bool Commit, const RawByteString& Text) {
  try {
    if (Commit)
      FAdoConnection->CommitTrans();
    else
      FAdoConnection->RollbackTrans();
    DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, Text);
  } catch (const Exception& E) {
    LogAndRaise(lcExecute, Text, E);
  }
}

// A transaction that was begun is always ended, under every isolation level
// (also "none"): otherwise the work would be lost while every call reported
// success.
void TZAdoConnection::Commit() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  // Without a running transaction there is nothing to end, and the call just begins one. If ending
  // raises, no new transaction is begun.
  if (FAdoConnection->InTransaction()) EndTransaction(true, "COMMIT");
  StartTransaction();
}

void TZAdoConnection::Rollback() {
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  if (FClosed) return;
  if (FAdoConnection->InTransaction()) EndTransaction(false, "ROLLBACK");
  StartTransaction();
}

void TZAdoConnection::SetAutoCommit(bool Value) {
  // An unchanged value must stop here: setting manual mode twice would otherwise begin a second
  // transaction while the first is pending.
  if (Value == FAutoCommit) return;
  // Switching to auto-commit commits the pending work.
  if (!FClosed && Value && FAdoConnection->State() == ado::adStateOpen && FAdoConnection->InTransaction())
    EndTransaction(true, "COMMIT");
  // The pending work was committed before this point, so a failed commit raises with the mode
  // unchanged. ReStartTransactionSupport must follow, since it reads the new mode.
  TZAbstractConnection::SetAutoCommit(Value);
  ReStartTransactionSupport();
}

void TZAdoConnection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  if (Level == FTransactIsolationLevel) return;
  // Work pending in manual mode stays pending (neither committed nor rolled
  // back): the level begins with the next transaction.
  TZAbstractConnection::SetTransactionIsolation(Level);
  // On a closed connection the level is just remembered, and Open hands it to the ADO object.
  if (!FClosed) FAdoConnection->SetIsolationLevel(AdoIsolationLevel(Level));
}

void TZAdoConnection::InternalClose() {
  // A repeated close, or one after a failed opening, ends here without an error.
  if (!FAdoConnection || FAdoConnection->State() != ado::adStateOpen) return;
  const RawByteString LogText = "CLOSE CONNECTION TO \"" + FConSettings->Database + "\"";
  try {
    // Closing with pending work rolls it back.
    if (FAdoConnection->InTransaction()) EndTransaction(false, "ROLLBACK");
    FAdoConnection->Close();
    DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, LogText);
  } catch (const Exception& E) {
    LogAndRaise(lcExecute, LogText, E);
  }
}

void TZAdoConnection::SetCatalog(const UnicodeString& Catalog) {
  if (FClosed) return;
  const RawByteString LogText = "SET CATALOG " + AdoRaw(Catalog);
  try {
    // An empty name leaves the current database as it is, though the call is still logged.
    if (!Catalog.empty()) FAdoConnection->SetDefaultDatabase(Catalog);
    DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, LogText);
  } catch (const Exception& E) {
    LogAndRaise(lcExecute, LogText, E);
  }
}

UnicodeString TZAdoConnection::GetCatalog() {
  if (FClosed) return UnicodeString();
  return FAdoConnection->DefaultDatabase();
}

void TZAdoConnection::InternalExecuteStatement(const UnicodeString& SQL) {
  const RawByteString LogText = AdoRaw(SQL);
  try {
    int Affected = 0;
    // Tells ADO that no rows are expected; the count of affected rows is not passed on to the
    // caller.
    FAdoConnection->Execute(SQL, Affected, ado::adExecuteNoRecords);
    DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, LogText);
  } catch (const Exception& E) {
    LogAndRaise(lcExecute, LogText, E);
  }
}

UnicodeString TZAdoConnection::GetBinaryEscapeString(const RawByteString& Value) {
  return GetSQLHexString(Value.data(), static_cast<std::int32_t>(Value.size()), true);
}

UnicodeString TZAdoConnection::GetBinaryEscapeString(const TBytes& Value) {
  return GetSQLHexString(Value.data(), static_cast<std::int32_t>(Value.size()), true);
}

Ref<IZStatement> TZAdoConnection::CreateRegularStatement(TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZAdoStatement>(Ref<IZConnection>(this), Info);
}

Ref<IZPreparedStatement> TZAdoConnection::CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) {
  if (FClosed) Open();
  // Asked after the connection is open, because the answer belongs to its data source. Sources
  // without parameter binding get the emulated statement.
  if (GetMetadata()->GetDatabaseInfo()->SupportsParameterBinding())
    return MakeRef<TZAdoPreparedStatement>(Ref<IZConnection>(this), SQL, Info);
  return MakeRef<TZAdoEmulatedPreparedStatement>(Ref<IZConnection>(this), SQL, Info);
}

Ref<IZCallableStatement> TZAdoConnection::CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) {
  if (FClosed) Open();
  return MakeRef<TZAdoCallableStatement>(Ref<IZConnection>(this), SQL, Info);
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {

// The registration is created on first use and lives on as a static, so registering and
// unregistering act on the same object.
TZDriverRegistration& AdoRegistration() {
  static TZDriverRegistration Registration([] { return Ref<IZDriver>(MakeRef<TZAdoDriver>()); });
  return Registration;
}

}  // namespace

void RegisterAdoDriver() {
  AdoRegistration().Register();
}

void UnregisterAdoDriver() {
  AdoRegistration().Unregister();
}

}  // namespace tmx
