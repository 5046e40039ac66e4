/*
 * Connects to Firebird and InterBase servers through the client library's isc_ calls and supplies
 * the connection, its transactions, generators and registration. Open turns properties into a
 * parameter block, creates the database if asked, attaches, reads the server's version and
 * character set, and may attach again under the character set NONE. The connection's transaction
 * manager keeps the active transaction at the front of its list, and a transaction starts on
 * demand. Ending it closes the handle or, while cursors or blobs still read through it, keeps the
 * handle for a later end. Calls report through a status vector, checked before the next call
 * overwrites it.
 */
#include "drivers/firebird/ZDbcFirebird.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "drivers/firebird/ZDbcFirebirdCallableStatement.h"
#include "drivers/firebird/ZDbcFirebirdMetadata.h"
#include "drivers/firebird/ZDbcFirebirdStatement.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "drivers/firebird/ZFirebirdToken.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDriverRegistration.h"

namespace tmx {

namespace {

// Properties are UTF-8 byte strings while names and SQL are UTF-16; this and ToUtf8 are the
// crossing points between the two.
UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

std::string ToUtf8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}

// Versions are compared as one number, major * 1000000 + minor * 1000, so 2.5 becomes 2005000 and
// 3.0 becomes 3000000.
constexpr int Firebird25 = 2005000;
constexpr int Firebird30 = 3000000;
constexpr std::size_t MaxDatabaseNameLength = 512;
// The network error codes isc_database_info reports for a lost connection.
constexpr ISC_STATUS FirstNetworkError = 335544721;
constexpr ISC_STATUS LastNetworkError = 335544727;

// Gives each combination of settings its own slot among the cached parameter blocks. Auto-commit
// adds 10, read-only adds 5 and the level adds its ordinal, so auto-commit, read-only and ordinal
// 2 give 10 + 5 + 2 = 17. The slots stay distinct only while the ordinals lie within 0 to 4.
std::size_t TpbIndex(bool AutoCommit, bool ReadOnly, TZTransactIsolationLevel Level) {
  return static_cast<std::size_t>(AutoCommit) * 10 + static_cast<std::size_t>(ReadOnly) * 5 +
         static_cast<std::size_t>(Level);
}

}  // namespace

// ---------------------------------------------------------------------------
// Transactions
// ---------------------------------------------------------------------------

TZIBTransaction::TZIBTransaction(TZIBTransactionManager* Owner) : FOwner(Owner) {
  FConSettings = Owner->GetConSettings();
}

// Runs when the last reference is dropped. The manager's retained list holds a plain pointer to
// this object, so it must be taken off there before the memory goes. A handle that is still open
// is ended with the outcome stored in fDoCommit.
TZIBTransaction::~TZIBTransaction() {
  FOpenCursors.clear();
  FOpenUncachedLobs.clear();
  FOwner->RemoveRetained(this);
  if (FTrHandle == 0) return;
  // A soft-committed transaction ends for real with its last cursor.
  ISC_STATUS_ARRAY Status{};
  // The status goes to a local array and is not checked: an exception leaving a destructor would
  // end the program, and the connection's own vector may still be in use by a caller.
  IZInterbasePlainDriver* PD = Connection().GetPlainDriver().get();
  if (fDoCommit)
    PD->isc_commit_transaction(Status, &FTrHandle);
  else
    PD->isc_rollback_transaction(Status, &FTrHandle);
}

TZInterbase6Connection& TZIBTransaction::Connection() const {
  return *FOwner->Owner();
}

// Starts on the server only when no handle is open; otherwise it just sets the counter, and it
// returns 1 in both cases. The connection's mode, access and isolation level are read here, so a
// later change of them reaches only the next start.
int TZIBTransaction::StartTransaction() {
  if (FTrHandle == 0) {
    TZInterbase6Connection& Conn = Connection();
    TISC_TEB* Teb = Conn.TransactionExistenceBlock(Conn.GetAutoCommit(), Conn.IsReadOnly(),
                                                   Conn.GetTransactionIsolation());
    IZInterbasePlainDriver* PD = Conn.GetPlainDriver().get();
    PD->isc_start_multiple(Conn.StatusVector(), &FTrHandle, 1, Teb);
    CheckInterbase6Error(PD, Conn.StatusVector(), FConSettings, lcTransaction);
    Conn.LogTransaction("TRANSACTION STARTED.");
  }
  FExplicitTransactionCounter = 1;
  return 1;
}

// Hands out the address of the handle, because the client library takes handles by pointer and may
// change them. The address is good only as long as this object lives.
isc_tr_handle* TZIBTransaction::GetTrHandle() {
  if (FTrHandle == 0) StartTransaction();
  return &FTrHandle;
}

// Tries to free the transaction from its cursors by having them read their remaining rows, and
// returns true once the list is empty. A single forward-only cursor stops it before anything is
// fetched, since such a cursor could not return to its row afterwards.
bool TZIBTransaction::TestCachedResultsAndForceFetchAll() {
  for (IZResultSet* Cursor : FOpenCursors)
    if (Cursor->GetType() == rtForwardOnly) return false;
  while (!FOpenCursors.empty()) {
    const std::size_t Before = FOpenCursors.size();
    // The list holds plain pointers, so a reference keeps the cursor alive for this pass. The
    // cursor takes itself off the list during Last, which could invalidate an iterator; that is
    // why the loop looks at the back anew each time.
    Ref<IZResultSet> Cursor(FOpenCursors.back());
    // The position is saved so that the reader notices nothing: a cursor on row 3 runs to its end
    // and is then put back on row 3.
    const int Row = Cursor->GetRow();
    Cursor->Last();  // fetches every row; the cursor deregisters itself
    Cursor->MoveAbsolute(Row);
    // A cursor that did not let go would keep this loop going for ever.
    if (FOpenCursors.size() == Before && FOpenCursors.back() == Cursor.get()) FOpenCursors.pop_back();
  }
  return true;
}

// Decides whether the handle may really be closed. Hard commit mode agrees without looking at the
// readers. Otherwise an open uncached blob forbids it, and this is tested before the cursors so
// that no rows are fetched in vain. One scrollable cursor alone is fetched and the end is hard;
// the same cursor with one open blob makes it soft.
bool TZIBTransaction::CanEndHard() {
  if (Connection().HardCommit()) return true;
  if (FOpenCursors.empty() && FOpenUncachedLobs.empty()) return true;
  return FOpenUncachedLobs.empty() && TestCachedResultsAndForceFetchAll();
}

// A hard end closes the handle and leaves this object in the manager's list, ready to start again.
// A soft end keeps the handle for the readers, leaves the list so that the next request gets a new
// transaction, and stores the outcome for the final end. Without a handle nothing happens, not
// even a log line.
void TZIBTransaction::EndTransaction(bool DoCommit) {
  if (FTrHandle == 0) return;
  TZInterbase6Connection& Conn = Connection();
  IZInterbasePlainDriver* PD = Conn.GetPlainDriver().get();
  // Leaving the manager's list drops its reference, which may be the last one, while fields of
  // this object are still to be written below.
  Ref<IZIBTransaction> KeepAlive(this);
  if (CanEndHard()) {
    if (DoCommit)
      PD->isc_commit_transaction(Conn.StatusVector(), &FTrHandle);
    else
      PD->isc_rollback_transaction(Conn.StatusVector(), &FTrHandle);
    CheckInterbase6Error(PD, Conn.StatusVector(), FConSettings, lcTransaction);
  } else {
    // Open cursors and blobs keep reading: end the work but keep the handle,
    // and let the connection's next work start a new transaction.
    if (DoCommit)
      PD->isc_commit_retaining(Conn.StatusVector(), &FTrHandle);
    else
      PD->isc_rollback_retaining(Conn.StatusVector(), &FTrHandle);
    // A refused soft commit leaves the work pending in this transaction,
    // which stays the active one for the caller to retry or roll back.
    CheckInterbase6Error(PD, Conn.StatusVector(), FConSettings, lcTransaction);
    // The destructor or EndRetained finishes the kept handle with this outcome, so it must match
    // what the soft end has just done.
    fDoCommit = DoCommit;
    // This also silences the log line at the end of this method, so a soft end writes none.
    fDoLog = false;
    FOwner->RemoveTransactionFromList(this);
    FOwner->AddRetained(this);
  }
  FExplicitTransactionCounter = 0;
  if (fDoLog) Conn.LogTransaction(DoCommit ? "TRANSACTION COMMIT" : "TRANSACTION ROLLBACK");
}

void TZIBTransaction::Commit() {
  EndTransaction(true);
}

void TZIBTransaction::Rollback() {
  EndTransaction(false);
}

// Picks the outcome from the mode: auto-commit commits, manual mode rolls back the pending work.
// Callers that change the mode must therefore do so after this call, not before.
void TZIBTransaction::CloseTransaction() {
  if (FTrHandle == 0) return;
  if (Connection().GetAutoCommit())
    Commit();
  else
    Rollback();
}

// Closes the handle that a soft end had kept, with the outcome stored then. On success the client
// library sets the handle to zero, so a repeated call and the destructor find nothing left to end.
void TZIBTransaction::EndRetained() {
  if (FTrHandle == 0) return;
  TZInterbase6Connection& Conn = Connection();
  IZInterbasePlainDriver* PD = Conn.GetPlainDriver().get();
  if (fDoCommit)
    PD->isc_commit_transaction(Conn.StatusVector(), &FTrHandle);
  else
    PD->isc_rollback_transaction(Conn.StatusVector(), &FTrHandle);
  CheckInterbase6Error(PD, Conn.StatusVector(), FConSettings, lcTransaction);
}

void TZIBTransaction::RegisterOpencursor(IZResultSet* CursorRS) {
  FOpenCursors.push_back(CursorRS);
}

void TZIBTransaction::RegisterOpenUnCachedLob(const Ref<IZBlob>& Lob) {
  FOpenUncachedLobs.push_back(Lob);
}

// Each registration can be taken back once; a cursor that is not on the list raises an exception.
// The order of the remaining cursors is kept.
void TZIBTransaction::DeRegisterOpenCursor(IZResultSet* CursorRS) {
  auto It = std::find(FOpenCursors.begin(), FOpenCursors.end(), CursorRS);
  if (It == FOpenCursors.end()) throw Exception("Wrong DeRegisterOpenCursor beahvior");
  FOpenCursors.erase(It);
}

void TZIBTransaction::DeRegisterOpenUnCachedLob(const Ref<IZBlob>& Lob) {
  auto It = std::find(FOpenUncachedLobs.begin(), FOpenUncachedLobs.end(), Lob);
  if (It == FOpenUncachedLobs.end()) throw Exception("Wrong DeRegisterOpenUnCachedLob beahvior");
  FOpenUncachedLobs.erase(It);
}

TZIBTransactionManager::TZIBTransactionManager(TZInterbase6Connection* Owner) : FOwner(Owner) {
  FConSettings = Owner->GetConSettings();
}

TZIBTransactionManager::~TZIBTransactionManager() {
  // The transactions are released while the manager is still whole, because their destructors call
  // RemoveRetained and reach the connection through it.
  FTransactions.clear();
}

// The front of the list is the active transaction. An empty list, at first use or after a soft
// end, gets a new one, which has no server handle until StartTransaction or GetTrHandle is called
// on it.
Ref<IZIBTransaction> TZIBTransactionManager::GetActiveTransaction() {
  if (FTransactions.empty()) FTransactions.insert(FTransactions.begin(), MakeRef<TZIBTransaction>(this));
  return FTransactions.front();
}

// The destructor of a transaction calls this whether or not it was ever soft-ended, so a pointer
// that is not on the list must be, and is, simply ignored.
void TZIBTransactionManager::RemoveRetained(TZIBTransaction* Transaction) {
  FRetained.erase(std::remove(FRetained.begin(), FRetained.end(), Transaction), FRetained.end());
}

// Entries stay on the list here and leave it only when their transaction is destroyed, so the list
// can be walked directly. Those whose handle is already zero are passed over by EndRetained.
void TZIBTransactionManager::EndRetainedTransactions() {
  for (TZIBTransaction* Transaction : FRetained) Transaction->EndRetained();
}

// Matches by address and drops the manager's reference. A caller that goes on using the
// transaction needs a reference of its own, as EndTransaction takes.
void TZIBTransactionManager::RemoveTransactionFromList(IZIBTransaction* Transaction) {
  auto It = std::find_if(FTransactions.begin(), FTransactions.end(),
                         [Transaction](const Ref<IZIBTransaction>& T) { return T.get() == Transaction; });
  if (It == FTransactions.end()) throw Exception("Wrong remove transaction behavior");
  FTransactions.erase(It);
}

// ---------------------------------------------------------------------------
// Driver
// ---------------------------------------------------------------------------

TZInterbase6Driver::TZInterbase6Driver() {
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZInterbase6PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebird10PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebird15PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebird20PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebird21PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebird25PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebird30PlainDriver>()));
  // The two names without a version are aliases: "firebird" leads to the 3.0 client and
  // "interbase" to the InterBase 6 client.
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebird30PlainDriver>(), u"firebird"));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZInterbase6PlainDriver>(), u"interbase"));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebirdD15PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebirdD20PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebirdD21PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebirdD25PlainDriver>()));
  AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TZFirebirdD30PlainDriver>()));
}

Ref<IZConnection> TZInterbase6Driver::Connect(const TZURL& Url) {
  return TZAbstractConnection::CreateConnection<TZInterbase6Connection>(&Url);
}

// Turns a null result of the base into an exception, so that callers may use the returned driver
// without a test.
Ref<IZPlainDriver> TZInterbase6Driver::GetPlainDriver(const TZURL& Url, bool InitDriver) {
  Ref<IZPlainDriver> Result = TZAbstractDriver::GetPlainDriver(Url, InitDriver);
  if (!Result) throw Exception("Can't receive Plaindriver!");
  return Result;
}

Ref<IZTokenizer> TZInterbase6Driver::GetTokenizer() {
  return MakeRef<TZInterbaseTokenizer>();
}

Ref<IZStatementAnalyser> TZInterbase6Driver::GetStatementAnalyser() {
  return MakeRef<TZInterbaseStatementAnalyser>();
}

// ---------------------------------------------------------------------------
// Connection: creation, properties, client kind
// ---------------------------------------------------------------------------

TZInterbase6Connection::TZInterbase6Connection(const TZURL* Url) : TZAbstractConnection(Url) {}

TZInterbase6Connection::~TZInterbase6Connection() {
  try {
    if (!FClosed) Close();
  } catch (...) {
    // A destructor reports nothing.
  }
  // Close still ends transactions through the manager, so it is released only now, and their
  // destructors still find the connection's members in place.
  FTransactionManager.reset();
}

void TZInterbase6Connection::InternalCreate() {
  // The value -1 means not asked yet. GetClientVersion, IsFirebirdLib and IsInterbaseLib each
  // trigger the lookup when they see it, so the client library is not questioned while the
  // connection is being created.
  FClientVersion = -1;
  FIsFirebirdLib = FIsInterbaseLib = false;
  FPlainDriver = Supports<IZInterbasePlainDriver>(FIZPlainDriver);
  FTransactionManager = MakeRef<TZIBTransactionManager>(this);
  FDialect = static_cast<int>(RawToIntDef(Property("dialect"), 3));
  FHardCommit = StrToBoolEx(FromUtf8(Property("hard_commit")));
  // A starting value, replaced by ReadServerInformation once the server has answered.
  FXSQLDAMaxSize = 65536;
  FHandle = 0;
  FIBMetadata = TZAbstractDatabaseMetadata::CreateMetadata<TZInterbase6DatabaseMetadata>(this, &URL());
  SetMetadataObject(FIBMetadata);
}

std::string TZInterbase6Connection::Property(const char* Name) const {
  return URL().Properties()->Values(Name);
}

// Looks for a line equal to the name itself, the form in which a flag such as
// isc_dpb_utf8_filename is stored. An entry with a value is not found this way; Property reads
// those.
bool TZInterbase6Connection::HasBareProperty(const char* Name) const {
  return URL().Properties()->IndexOf(Name) >= 0;
}

// Fills the version and both kind flags together. A negative result from the parser means that the
// text is not Firebird's, and only then do the number functions decide. A major version of 0
// leaves both flags false.
void TZInterbase6Connection::DetermineClientTypeAndVersion() {
  const std::string Text = FPlainDriver->isc_get_client_version();
  const int FirebirdVersion = ParseFirebirdVersionText(Text);
  if (FirebirdVersion >= 0) {
    // The library's number functions answer InterBase-style (6.3) for
    // Firebird: only its version text tells the truth.
    FIsFirebirdLib = true;
    FClientVersion = FirebirdVersion;
    return;
  }
  const int Major = FPlainDriver->isc_get_client_major_version();
  const int Minor = FPlainDriver->isc_get_client_minor_version();
  FIsInterbaseLib = Major != 0;
  FClientVersion = EncodeSQLVersioning(Major, Minor, 0);
}

int TZInterbase6Connection::GetClientVersion() {
  if (FClientVersion == -1) DetermineClientTypeAndVersion();
  return FClientVersion;
}

bool TZInterbase6Connection::IsFirebirdLib() {
  if (FClientVersion == -1) DetermineClientTypeAndVersion();
  return FIsFirebirdLib;
}

bool TZInterbase6Connection::IsInterbaseLib() {
  if (FClientVersion == -1) DetermineClientTypeAndVersion();
  return FIsInterbaseLib;
}

std::string TZInterbase6Connection::ConnectString() {
  return ConstructConnectionString(ToUtf8(GetHostName()), GetPort(), ToUtf8(GetDatabase()),
                                   Property("fb_protocol"), IsFirebirdLib(), GetClientVersion());
}

// Each existence block is built from the parameter block in the same slot, so both are dropped
// together. This is needed whenever something they are composed from changes, namely the
// properties or the known server version.
void TZInterbase6Connection::ClearTransactionBlocks() {
  for (std::size_t i = 0; i < FTPBs.size(); ++i) {
    FTPBs[i].clear();
    FTEBs[i] = TISC_TEB();
    FTPBReady[i] = false;
  }
}

void TZInterbase6Connection::OnPropertiesChange(TObject*) {
  // When hard_commit changes, the running transaction is closed before the field takes its new
  // value, so it still ends by the rules it ran under. The cached blocks are dropped in either
  // case, as other properties feed into them too.
  const bool HardCommit = StrToBoolEx(FromUtf8(Property("hard_commit")));
  if (HardCommit != FHardCommit && FTransactionManager)
    FTransactionManager->GetActiveTransaction()->CloseTransaction();
  FHardCommit = HardCommit;
  ClearTransactionBlocks();
}

// Composes the block the first time a combination of settings is asked for and returns the cached
// one afterwards. The pointer leads into the cache, so it must not be kept across
// ClearTransactionBlocks.
TISC_TEB* TZInterbase6Connection::TransactionExistenceBlock(bool AutoCommit, bool ReadOnly,
                                                            TZTransactIsolationLevel Level) {
  const std::size_t Index = TpbIndex(AutoCommit, ReadOnly, Level);
  if (!FTPBReady[Index]) {
    TStringList Lines;
    ComposeTPBLines(AutoCommit, ReadOnly, Level, FHostVersion, *URL().Properties(), Lines);
    // Text in the block is encoded in the client character set's code page; with no character set,
    // or one without a code page, the system's is used.
    const std::uint16_t CP =
        FConSettings->ClientCodePage != nullptr && FConSettings->ClientCodePage->CP != zCP_NONE
            ? FConSettings->ClientCodePage->CP
            : ZOSCodePage;
    FTPBs[Index] = GenerateTPB(Lines, CP);
    // The block gets the address of FHandle and not its value, so it still fits after the
    // connection has attached again. The parameter string is stored in its slot first because the
    // block refers to that copy.
    GenerateTEB(&FHandle, FTPBs[Index], FTEBs[Index]);
    FTPBReady[Index] = true;
  }
  return &FTEBs[Index];
}

// The message is passed on only when a listener exists; callers need not test for one.
void TZInterbase6Connection::LogTransaction(const RawByteString& Message) {
  if (FDriverManager->HasLoggingListener())
    FDriverManager->LogMessage(lcTransaction, FConSettings->Protocol, Message);
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void TZInterbase6Connection::AssignISC_Parameters() {
  // Translates the connection's settings into the isc_dpb_ entries from which PrepareDPB builds
  // its block, so it must run before the database is created or attached. The edits form one
  // update, so that a change handler sees the finished set and not the steps between.
  TStrings* Info = URL().Properties();
  Info->BeginUpdate();
  FDialect = static_cast<int>(RawToIntDef(Info->Values("dialect"), 3));
  // Entries given explicitly win; the connection's user and password only fill the gaps.
  if (Info->Values("isc_dpb_username").empty()) Info->SetValue("isc_dpb_username", ToUtf8(GetUser()));
  if (Info->Values("isc_dpb_password").empty()) Info->SetValue("isc_dpb_password", ToUtf8(GetPassword()));
  // A character set named only in the isc_dpb_lc_ctype entry becomes the client code page here.
  // The next step writes the code page back, so that the two agree from then on.
  if (FClientCodePage.empty() && !Info->Values("isc_dpb_lc_ctype").empty())
    CheckCharEncoding(FromUtf8(Info->Values("isc_dpb_lc_ctype")));
  Info->SetValue("isc_dpb_lc_ctype", ToUtf8(FClientCodePage));
  const std::string Role = Info->Values("rolename");
  if (!Role.empty()) {
    std::string Upper;
    // Unquoted role names are stored in upper case, so "reader" has to be sent as "READER". The
    // cast to unsigned char is needed because toupper is undefined for negative values.
    for (char C : Role) Upper += static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    Info->SetValue("isc_dpb_sql_role_name", Trim(Upper));
  }
  // A missing or unreadable timeout becomes -1 and is left out, while 0 is passed on as a real
  // value.
  const auto Timeout = RawToIntDef(Info->Values("timeout"), -1);
  if (Timeout >= 0) Info->SetValue("isc_dpb_connect_timeout", std::to_string(Timeout));
  if (StrToBoolEx(FromUtf8(Info->Values("wirecompression"))))
    Info->SetValue("isc_dpb_config", Info->Values("isc_dpb_config") + "\r\nWireCompression=true");
  if (!HasBareProperty("isc_dpb_sql_dialect"))
    Info->SetValue("isc_dpb_sql_dialect", std::to_string(FDialect));
  // The flag for UTF-8 file names is known from Firebird 2.5 on. There it is added for a UTF-8
  // client unless already present; with an older or InterBase library it is removed, even if the
  // user had set it.
  const bool Utf8Client = FClientCodePage == u"UTF8" || FClientCodePage == u"UNICODE_FSS";
  const int Utf8Line = Info->IndexOf("isc_dpb_utf8_filename");
  if (IsFirebirdLib() && GetClientVersion() >= Firebird25) {
    if (Utf8Client && Utf8Line < 0) Info->Add("isc_dpb_utf8_filename");
  } else if (Utf8Line >= 0) {
    Info->Delete(Utf8Line);
  }
  Info->EndUpdate();
}

// Returns the parameter block and, through DatabaseName, the connect string, both in one encoding.
// The bare isc_dpb_utf8_filename entry selects UTF-8 and its absence the system code page, which
// is why AssignISC_Parameters has to settle that entry first.
RawByteString TZInterbase6Connection::PrepareDPB(RawByteString& DatabaseName) {
  const std::uint16_t CP = HasBareProperty("isc_dpb_utf8_filename") ? zCP_UTF8 : ZOSCodePage;
  DatabaseName = ZUnicodeToRaw(FromUtf8(ConnectString()), CP);
  if (DatabaseName.size() > MaxDatabaseNameLength) DatabaseName.resize(MaxDatabaseNameLength);
  return GenerateDPB(*URL().Properties(), CP);
}

// The statement runs without an attachment or a transaction, and the call itself fills FHandle.
// That attachment is let go of again, because Attach makes the lasting one with the full parameter
// block.
void TZInterbase6Connection::CreateNewDatabase(const RawByteString& SQL) {
  isc_tr_handle Transaction = 0;
  FPlainDriver->isc_dsql_execute_immediate(FStatusVector, &FHandle, &Transaction, 0, SQL.c_str(),
                                           static_cast<unsigned short>(FDialect), nullptr);
  CheckInterbase6Error(FPlainDriver.get(), FStatusVector, FConSettings, lcExecute, SQL);
  FPlainDriver->isc_detach_database(FStatusVector, &FHandle);
  CheckInterbase6Error(FPlainDriver.get(), FStatusVector, FConSettings, lcExecute, SQL);
}

// The createNewDatabase property is read in two ways. From a Firebird 2.5 client on it is a
// database name, used when none is set, and the new attachment stays open in FHandle. For other
// clients it is a whole SQL statement, and FHandle ends at zero so that Attach connects.
void TZInterbase6Connection::CreateDatabase() {
  TStrings* Info = URL().Properties();
  const std::string Statement = Info->Values("createNewDatabase");
  if (Statement.empty()) return;
  if (IsFirebirdLib() && GetClientVersion() >= Firebird25) {
    // The new database takes the connection's character set as its default, unless one was named
    // for it.
    if (!Info->Values("isc_dpb_lc_ctype").empty() && Info->Values("isc_dpb_set_db_charset").empty())
      Info->SetValue("isc_dpb_set_db_charset", Info->Values("isc_dpb_lc_ctype"));
    if (GetDatabase().empty()) SetDatabase(FromUtf8(Statement));
    RawByteString Name;
    const RawByteString Dpb = PrepareDPB(Name);
    FPlainDriver->isc_create_database(FStatusVector, static_cast<short>(Name.size()), Name.c_str(), &FHandle,
                                      static_cast<short>(Dpb.size()), Dpb.data(), 0);
    CheckInterbase6Error(FPlainDriver.get(), FStatusVector, FConSettings, lcConnect);
  } else {
    CreateNewDatabase(ZUnicodeToRaw(FromUtf8(Statement), ZOSCodePage));
    if (FDriverManager->HasLoggingListener())
      FDriverManager->LogMessage(
          lcConnect, FConSettings->Protocol,
          "CREATE DATABASE \"" + Statement + "\" AS USER \"" + ToUtf8(GetUser()) + "\"");
    FHandle = 0;
  }
  // Emptied once the database exists, so that opening this connection again attaches to it instead
  // of creating it a second time.
  Info->SetValue("createNewDatabase", "");
}

void TZInterbase6Connection::Attach() {
  // A handle left open by CreateDatabase is used as it is. Only a fresh attachment asks the
  // database for its dialect; otherwise the one from the properties stays.
  if (FHandle == 0) {
    RawByteString Name;
    const RawByteString Dpb = PrepareDPB(Name);
    FPlainDriver->isc_attach_database(FStatusVector, static_cast<short>(Name.size()), Name.c_str(), &FHandle,
                                      static_cast<short>(Dpb.size()), Dpb.data());
    CheckInterbase6Error(FPlainDriver.get(), FStatusVector, FConSettings, lcConnect);
    FDialect = GetDBSQLDialect(FPlainDriver.get(), &FHandle, FConSettings);
    if (FDriverManager->HasLoggingListener())
      FDriverManager->LogMessage(lcConnect, FConSettings->Protocol,
                                 "CONNECT TO \"" + Name + "\" AS USER \"" + ToUtf8(GetUser()) + "\"");
  }
  FHardCommit = StrToBoolEx(FromUtf8(Property("hard_commit")));
  // Without hard commits a transaction is started at once; with them the first request for a
  // handle starts it.
  if (!FHardCommit) StartTransaction();
}

// The server's version from its version text; Firebird 3 and later describe
// statements of up to 10 MiB.
// The server's version and the descriptor size it takes, as the database
// information reads them from the server's version text (Firebird and
// InterBase servers both answer it).
void TZInterbase6Connection::ReadServerInformation() {
  Ref<IZInterbaseDatabaseInfo> Info = Supports<IZInterbaseDatabaseInfo>(GetMetadata()->GetDatabaseInfo());
  Info->CollectServerInformations();
  FHostVersion = Info->GetHostVersion();
  FXSQLDAMaxSize = Info->GetMaxSQLDASize();
}

// The database's default character set, read straight from the catalogue.
std::string TZInterbase6Connection::ReadDatabaseCharacterSet() {
  isc_stmt_handle Statement = 0;
  ISC_STATUS_ARRAY Status{};
  IZInterbasePlainDriver* PD = FPlainDriver.get();
  const RawByteString SQL = "SELECT CAST(RDB$CHARACTER_SET_NAME AS VARCHAR(63)) FROM RDB$DATABASE";
  PD->isc_dsql_allocate_statement(Status, &FHandle, &Statement);
  CheckInterbase6Error(PD, Status, FConSettings, lcOther, SQL);
  // A descriptor ends in an array of columns, so its storage is a byte area sized for one column
  // and aligned for the structure laid over it.
  alignas(XSQLDA) char Area[XSQLDA_LENGTH(1)] = {};
  auto* Descriptor = reinterpret_cast<XSQLDA*>(Area);
  Descriptor->version = SQLDA_VERSION1;
  Descriptor->sqln = 1;
  // Holds a two-byte length and then the text. 63 characters of up to 4 bytes need 252 bytes, so
  // 64 * 4 = 256 leave some room and the whole buffer has 258.
  char Value[2 + 64 * 4] = {};
  short Null = 0;
  std::string Result;
  // A short read-only transaction of its own: with hard commits the
  // connection starts none before the first statement asks.
  isc_tr_handle Transaction = 0;
  TStringList Lines;
  Lines.Add("isc_tpb_read_committed");
  Lines.Add("isc_tpb_rec_version");
  Lines.Add("isc_tpb_read");
  const RawByteString Tpb = GenerateTPB(Lines, zCP_UTF8);
  PD->isc_start_transaction(Status, &Transaction, 1, &FHandle, static_cast<unsigned short>(Tpb.size()),
                            Tpb.data());
  CheckInterbase6Error(PD, Status, FConSettings, lcTransaction);
  try {
    PD->isc_dsql_prepare(Status, &Transaction, &Statement, 0, SQL.c_str(),
                         static_cast<unsigned short>(FDialect), Descriptor);
    CheckInterbase6Error(PD, Status, FConSettings, lcPrepStmt, SQL);
    Descriptor->sqlvar[0].sqldata = Value;
    Descriptor->sqlvar[0].sqlind = &Null;
    // The type is forced to a varying string, so that the length comes in front of the text.
    // Adding 1 marks the column as nullable, which makes the server report a null through sqlind.
    Descriptor->sqlvar[0].sqltype = SQL_VARYING + 1;
    Descriptor->sqlvar[0].sqllen = sizeof(Value) - 2;
    PD->isc_dsql_execute(Status, &Transaction, &Statement, 1, nullptr);
    CheckInterbase6Error(PD, Status, FConSettings, lcExecute, SQL);
    if (PD->isc_dsql_fetch(Status, &Statement, 1, Descriptor) == 0 && Null == 0) {
      std::uint16_t Length = 0;
      // The length is copied out, as the character buffer need not be aligned for a 16-bit read.
      // Below it is capped at 256, so that the string cannot reach past the buffer. For UTF8 the
      // length is at least 4, and Trim removes any padding.
      std::memcpy(&Length, Value, 2);
      Result = Trim(std::string(Value + 2, std::min<std::size_t>(Length, sizeof(Value) - 2)));
    }
  } catch (...) {
    // These calls reuse Status, which does no harm: the failure being reported is already held by
    // the exception that is thrown on.
    PD->isc_dsql_free_statement(Status, &Statement, DSQL_drop);
    PD->isc_rollback_transaction(Status, &Transaction);
    throw;
  }
  PD->isc_dsql_free_statement(Status, &Statement, DSQL_drop);
  PD->isc_commit_transaction(Status, &Transaction);
  // A null or blank name counts as NONE, so SettleCharacterSet treats such a database as one
  // without a character set.
  return Result.empty() ? "NONE" : Result;
}

// True when the attachment must be made again with the character set NONE.
bool TZInterbase6Connection::SettleCharacterSet() {
  // A database with a real character set needs no second attachment, and a client that named none
  // adopts the database's. For NONE the client code page is set anew instead, and the result tells
  // Open whether to attach again.
  if (strcasecmp(FDatabaseCharacterSet.c_str(), "NONE") != 0) {
    if (FClientCodePage.empty()) CheckCharEncoding(FromUtf8(FDatabaseCharacterSet));
    return false;
  }
  UnicodeString ClientPage = FClientCodePage;
  // Windows-1252 is assumed only when the client named no character set and the ResetCodePage
  // property has an entry.
  if (ClientPage.empty() && URL().Properties()->IndexOfName("ResetCodePage") >= 0) ClientPage = u"WIN1252";
  ResetCurrentClientCodePage(ClientPage, false);
  // Text of every column is then raw bytes in that code page.
  SetCurrentClientCodePageID(0);
  FIBMetadata->SetUTF8CodePageInfo();
  // A client that is on NONE already has nothing to gain from a second attachment.
  if (FClientCodePage == u"NONE") return false;
  URL().Properties()->SetValue("isc_dpb_lc_ctype", "NONE");
  return true;
}

void TZInterbase6Connection::Open() {
  // An open connection is left as it is. The steps depend on their order: the properties feed both
  // creation and attachment, creation may leave a handle for Attach, and the server can be
  // questioned only once attached.
  if (!FClosed) return;
  if (FTransactIsolationLevel == tiReadUncommitted) throw EZSQLException("Isolation level do not capable");
  if (FConSettings->ClientCodePage == nullptr || FConSettings->ClientCodePage == &ClientCodePageDummy)
    if (!FClientCodePage.empty()) CheckCharEncoding(FClientCodePage);
  try {
    AssignISC_Parameters();
    CreateDatabase();
    Attach();
    TZAbstractConnection::Open();
    ReadServerInformation();
    // The first transaction started before the server's version was known;
    // later ones build their parameter blocks for this server.
    ClearTransactionBlocks();
    FDatabaseCharacterSet = ReadDatabaseCharacterSet();
    if (SettleCharacterSet()) {
      // The first attachment has served to learn the character set. InternalClose brings the
      // handle to zero, so Attach builds a new parameter block, now with NONE as the character
      // set, and connects afresh.
      InternalClose();
      Attach();
    }
  } catch (...) {
    try {
      InternalClose();
    } catch (...) {
      // The first failure is the one to report.
    }
    // The base's Open may have marked the connection as open before a later step failed, so the
    // flag is put back.
    FClosed = true;
    throw;
  }
}

// Ends the transactions before the detach. A commit the server refuses here
// (a commit trigger, say) is reported, but its transaction is rolled back so
// that the attachment is still let go of.
void TZInterbase6Connection::EndTransactionsForClose(std::exception_ptr& Error) {
  // If the list is empty this yields a transaction without a handle, and closing that does
  // nothing.
  const Ref<IZIBTransaction> Active = FTransactionManager->GetActiveTransaction();
  try {
    Active->CloseTransaction();
  } catch (...) {
    Error = std::current_exception();
    try {
      Active->Rollback();
    } catch (...) {
      // The commit's failure is the one to report.
    }
  }
  // Blobs and cursors that outlive the connection's work keep a soft-ended
  // transaction open, and the server refuses to detach while one is.
  try {
    // This has to follow the close of the active transaction, which may itself have ended softly
    // just now and joined the retained list.
    FTransactionManager->EndRetainedTransactions();
  } catch (...) {
    if (!Error) Error = std::current_exception();
  }
}

void TZInterbase6Connection::InternalClose() {
  // The first failure is kept here and thrown only at the end, so a refused commit does not
  // prevent the attempt to detach. FClosed is not touched; Open uses this method too, to change
  // its attachment.
  std::exception_ptr Error;
  if (FTransactionManager) EndTransactionsForClose(Error);
  if (FDriverManager->HasLoggingListener())
    FDriverManager->LogMessage(lcConnect, FConSettings->Protocol,
                               "DISCONNECT FROM \"" + ToUtf8(GetDatabase()) + "\"");
  if (FHandle != 0) {
    // The handle is kept when the detach fails, so a later close can retry.
    FPlainDriver->isc_detach_database(FStatusVector, &FHandle);
    try {
      CheckInterbase6Error(FPlainDriver.get(), FStatusVector, FConSettings, lcDisconnect);
      FHandle = 0;
    } catch (...) {
      if (!Error) Error = std::current_exception();
    }
  }
  if (Error) std::rethrow_exception(Error);
}

UnicodeString TZInterbase6Connection::GetBinaryEscapeString(const RawByteString& Value) {
  return BinaryLiteral(Value.data(), Value.size());
}

UnicodeString TZInterbase6Connection::GetBinaryEscapeString(const TBytes& Value) {
  return BinaryLiteral(Value.data(), Value.size());
}

// Refuses values that a statement cannot carry as text. With two digits a byte, 16382 bytes give
// 16382 * 2 + 3 = 32767 and pass, while 16383 bytes give 32769 and raise the exception. If the
// metadata offers no information object, support is assumed.
UnicodeString TZInterbase6Connection::BinaryLiteral(const void* Data, std::size_t Length) {
  Ref<IZInterbaseDatabaseInfo> Info = Supports<IZInterbaseDatabaseInfo>(GetMetadata()->GetDatabaseInfo());
  if (Info && !Info->SupportsBinaryInSQL())
    throw Exception("Your Firebird-Version does't support Binary-Data in SQL-Statements! Use parameters!");
  // A statement's literal holds at most 32767 bytes: X'', two digits a byte.
  if (Length * 2 + 3 >= 32768) throw Exception("Binary data out of range! Use parameters!");
  // The size test above keeps the length far below the 32-bit limit, so the cast loses nothing.
  return GetSQLHexWideString(Data, static_cast<std::int32_t>(Length), false);
}

// ---------------------------------------------------------------------------
// Transactions of the connection
// ---------------------------------------------------------------------------

Ref<IZIBTransaction> TZInterbase6Connection::GetActiveTransaction() {
  return FTransactionManager->GetActiveTransaction();
}

isc_tr_handle* TZInterbase6Connection::GetTrHandle() {
  // Both conditions are needed: during Open the attachment exists while the connection still
  // counts as closed, and the handle must be available then.
  if (FClosed && FHandle == 0) return nullptr;
  return FTransactionManager->GetTrHandle();
}

void TZInterbase6Connection::StartTransaction() {
  GetActiveTransaction()->StartTransaction();
}

// A closed connection is tested first, so the call does nothing there even in auto-commit mode. On
// an open one an explicit commit is an error while auto-commit is on. Rollback follows the same
// order.
void TZInterbase6Connection::Commit() {
  if (FClosed) return;
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  GetActiveTransaction()->Commit();
}

void TZInterbase6Connection::Rollback() {
  if (FClosed) return;
  if (FAutoCommit) throw EZSQLException(SInvalidOpInAutoCommit);
  GetActiveTransaction()->Rollback();
}

// Leaving the manual mode commits its pending work, as every driver does
// (closing the transaction in that mode would roll it back).
void TZInterbase6Connection::SetAutoCommit(bool Value) {
  if (Value == FAutoCommit) return;
  if (!FClosed) {
    if (Value)
      GetActiveTransaction()->Commit();
    else
      GetActiveTransaction()->CloseTransaction();
  }
  // The base takes the new value last, because CloseTransaction looks at the current mode: on
  // leaving auto-commit it must still find it on in order to commit.
  TZAbstractConnection::SetAutoCommit(Value);
}

void TZInterbase6Connection::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  // The access mode is fixed when a transaction starts, so the running one has to end first. In
  // manual mode this rolls its pending work back.
  if (!FClosed) GetActiveTransaction()->CloseTransaction();
  TZAbstractConnection::SetReadOnly(Value);
}

// A transaction's level is fixed when it starts: in manual mode the pending
// work stays in its transaction and the next one starts with the new level;
// in auto-commit mode the running transaction ends (committing) at once.
void TZInterbase6Connection::SetTransactionIsolation(TZTransactIsolationLevel Level) {
  if (Level == FTransactIsolationLevel) return;
  if (!FClosed && FAutoCommit) GetActiveTransaction()->CloseTransaction();
  TZAbstractConnection::SetTransactionIsolation(Level);
}

// Alive only when the server answered: any failure, not only a network one,
// means the attachment cannot be used.
int TZInterbase6Connection::PingServer() {
  if (FClosed || FHandle == 0) return -1;
  // The count itself is of no interest and the reply is not read; the request only makes the
  // server answer. A local status vector leaves the connection's untouched.
  const char Item = isc_info_reads;
  char Reply[512] = {};
  ISC_STATUS_ARRAY Status{};
  const ISC_STATUS Result = FPlainDriver->isc_database_info(Status, &FHandle, 1, &Item, sizeof(Reply), Reply);
  if (Result != 0 || !StatusSucceeded(Status)) return -1;
  return 0;
}

// Answers from the cache when the name was looked up before, and otherwise asks the catalogue. The
// name is compared as stored there, so its case matters. An unknown procedure raises an exception
// and is not cached, so it will be looked up again next time.
bool TZInterbase6Connection::StoredProcedureIsSelectable(const UnicodeString& ProcName) {
  const std::string Name = ToUtf8(ProcName);
  const int Cached = FProcedureTypesCache.IndexOf(Name);
  // Being on the list means the answer is known; the object beside the name is the answer,
  // non-null for selectable and null for not.
  if (Cached >= 0) return FProcedureTypesCache.Objects(Cached) != nullptr;
  std::string Quoted;
  // The name goes into a quoted literal, so a single quote in it is doubled: A'B becomes A''B.
  for (char C : Name) Quoted += C == '\'' ? std::string("''") : std::string(1, C);
  Ref<IZStatement> Statement = CreateRegularStatement(nullptr);
  Ref<IZResultSet> RS = Statement->ExecuteQuery(
      FromUtf8("SELECT RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '" + Quoted + "'"));
  if (!RS->Next()) {
    RS->Close();
    Statement->Close();
    RaiseUnsupportedException();
  }
  // In the system table the type 1 stands for a selectable procedure and 2 for one that is only
  // executed; a null or any other value counts as not selectable.
  const bool Selectable = RS->GetShort(1) == 1;
  RS->Close();
  Statement->Close();
  // The flag object only marks the name; it is never dereferenced.
  FProcedureTypesCache.AddObject(Name, Selectable ? this : nullptr);
  return Selectable;
}

// ---------------------------------------------------------------------------
// Statement factories: every statement is prepared on the server.
// ---------------------------------------------------------------------------

Ref<IZStatement> TZInterbase6Connection::CreateRegularStatement(TStrings* Info) {
  // Asking for a statement opens a closed connection, here and in the two factories below, so a
  // failure to connect can surface from these calls.
  if (IsClosed()) Open();
  return MakeRef<TZInterbase6Statement>(Ref<IZInterbase6Connection>(this), Info);
}

Ref<IZPreparedStatement> TZInterbase6Connection::CreatePreparedStatement(const UnicodeString& SQL,
                                                                         TStrings* Info) {
  if (IsClosed()) Open();
  return MakeRef<TZInterbase6PreparedStatement>(Ref<IZInterbase6Connection>(this), SQL, Info);
}

Ref<IZCallableStatement> TZInterbase6Connection::CreateCallableStatement(const UnicodeString& SQL,
                                                                         TStrings* Info) {
  if (IsClosed()) Open();
  return MakeRef<TZInterbase6CallableStatement>(Ref<IZInterbase6Connection>(this), SQL, Info);
}

Ref<IZSequence> TZInterbase6Connection::CreateSequence(const UnicodeString& Sequence, int BlockSize) {
  return MakeRef<TZInterbase6Sequence>(Ref<IZConnection>(this), Sequence, BlockSize);
}

// ---------------------------------------------------------------------------
// Generators
// ---------------------------------------------------------------------------

namespace {

UnicodeString QuotedName(const Ref<IZConnection>& Connection, const UnicodeString& Name) {
  return Connection->GetMetadata()->GetIdentifierConvertor()->Quote(Name);
}

}  // namespace

// A step of 0 reads the generator without moving it. The blanks at both ends matter, as
// SelectValue puts the text straight between SELECT and FROM.
UnicodeString TZInterbase6Sequence::GetCurrentValueSQL() {
  return u" GEN_ID(" + QuotedName(FConnection, FName) + u", 0) ";
}

// The standard form names no step, so it is used only for a block size of 1 on a server that knows
// it. Otherwise the step is written out: a block size of 10 gives GEN_ID with 10 as its second
// argument.
UnicodeString TZInterbase6Sequence::GetNextValueSQL() {
  Ref<IZInterbaseDatabaseInfo> Info =
      Supports<IZInterbaseDatabaseInfo>(FConnection->GetMetadata()->GetDatabaseInfo());
  if (Info && Info->SupportsNextValueFor() && FBlockSize == 1)
    return u" NEXT VALUE FOR " + QuotedName(FConnection, FName) + u" ";
  return u" GEN_ID(" + QuotedName(FConnection, FName) + u", " + FromUtf8(std::to_string(FBlockSize)) + u") ";
}

// RDB$DATABASE has exactly one row, so the expression is evaluated once and a generator moves by a
// single step. The result is 0 if no row comes back. On success and on failure alike, the result
// set is closed before its statement.
std::int64_t TZInterbase6Sequence::SelectValue(const UnicodeString& Expression) {
  Ref<IZStatement> Statement = FConnection->CreateStatement();
  Ref<IZResultSet> RS;
  std::int64_t Result = 0;
  try {
    RS = Statement->ExecuteQuery(u"SELECT" + Expression + u"FROM RDB$DATABASE");
    if (RS && RS->Next()) Result = RS->GetLong(1);
  } catch (...) {
    if (RS) RS->Close();
    Statement->Close();
    throw;
  }
  if (RS) RS->Close();
  Statement->Close();
  return Result;
}

std::int64_t TZInterbase6Sequence::GetCurrentValue() {
  return SelectValue(GetCurrentValueSQL());
}

std::int64_t TZInterbase6Sequence::GetNextValue() {
  return SelectValue(GetNextValueSQL());
}

// ---------------------------------------------------------------------------
// Resolver
// ---------------------------------------------------------------------------

// The base's SELECT of default expressions, from the one-row system table.
// Its text has no FROM of its own, so a FROM belongs to a default's text
// (a literal like 'FROM X') and must not be cut.
UnicodeString TZInterbase6CachedResolver::FormCalculateStatement(const TZResolverParameters& Columns) {
  UnicodeString Result = TZGenericCachedResolver::FormCalculateStatement(Columns);
  // An empty text from the base means there is nothing to calculate and has to stay empty; a FROM
  // alone would be no statement.
  if (!Result.empty()) Result += u" FROM RDB$DATABASE";
  return Result;
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {

// Built on the first call, so it does not depend on the order in which static objects of different
// source files are initialised. The three functions below share this one instance.
TZDriverRegistration& Registration() {
  static TZDriverRegistration Instance([] { return Ref<IZDriver>(MakeRef<TZInterbase6Driver>()); });
  return Instance;
}

}  // namespace

void RegisterFirebirdDriver() {
  Registration().Register();
}

void UnregisterFirebirdDriver() {
  Registration().Unregister();
}

Ref<IZDriver> FirebirdDriver() {
  return Registration().Driver();
}

}  // namespace tmx
