/*
 * Manages one driver connection together with the settings, transactions, datasets and sequences
 * that depend on it. Settings live in fields and in FURL; Connect builds a URL from them, obtains
 * FConnection from the driver manager and applies the settings before opening it, while several
 * setters also forward a change to an existing connection. Disconnect closes the datasets and
 * sequences before the connection they use. Nested transactions are counted in
 * FExplicitTransactionCounter, and ending an inner level does not reach the driver. Name listings
 * share one metadata helper, and longer server work is bracketed by a wait cursor counted across
 * the whole process.
 */
#include "datasets/ZAbstractConnection.h"

#include <algorithm>
#include <filesystem>

#include "datasets/ZDatasetUtils.h"
#include "datasets/ZSequence.h"
#include "platform/dataset/DBHooks.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"

namespace tmx::datasets {

namespace {

// Shared by every connection component of the process, as the screen is.
int gSqlHourGlassLock = 0;
// Written by the show that finds the count at zero and a screen present, and put back by the hide
// that returns the count to zero.
TDBScreenCursor gCursorBackup = dcrDefault;

// The transaction id of two-phase commit as the driver connection takes it.
UnicodeString TransactionIdText(const std::string& Id) {
  return U16(Id);
}

}  // namespace

TZAbstractConnection::TZAbstractConnection(TComponent* AOwner)
    : TComponent(AOwner), FURL(std::make_unique<TZURL>()) {
  // ConstructURL copies this prefix into the URLs it builds.
  FURL->SetPrefix("zdbc");
}

TZAbstractConnection::~TZAbstractConnection() {
  Destroying();
  try {
    // Runs first, while the datasets and sequences are still registered and can be closed against
    // a live connection.
    Disconnect();
  } catch (...) {
    // A failing server close must not stop the component from going away.
  }
  // Registered datasets are told to let go of this component, so they do not keep a pointer to it
  // after it is gone.
  UnregisterAllDataSets();
  FSequences.clear();
}

// ---------------------------------------------------------------- connecting

bool TZAbstractConnection::Connected() const {
  // Holding a driver object is not enough: one that reports itself closed counts as not connected.
  return FConnection && !FConnection->IsClosed();
}

void TZAbstractConnection::SetConnected(bool Value) {
  // While properties are still being loaded a request to connect is only remembered, since the
  // settings it needs may not have been read yet. Loaded acts on it later.
  if (ComponentState() & csLoading) {
    if (Value) FStreamedConnected = true;
    return;
  }
  if (Value == Connected()) return;
  if (Value)
    Connect();
  else
    Disconnect();
}

void TZAbstractConnection::Loaded() {
  TComponent::Loaded();
  // With FDesignConnection set, the remembered request is honoured only in the designer; the
  // running program then starts disconnected and has to connect by itself.
  if (!FStreamedConnected || (!Designing() && FDesignConnection)) return;
  try {
    SetConnected(true);
  } catch (...) {
    // In the designer a failed connection is swallowed so that loading can go on; at run time the
    // caller gets the exception.
    if (!Designing()) throw;
  }
}

// OnLogin first, else the program's login dialog; false when the dialog
// was cancelled.
bool TZAbstractConnection::AskLogin(std::string& User, std::string& Password) {
  // A handler can change the name and password but cannot cancel, because this branch returns true
  // in every case. Only the dialog can answer false.
  if (OnLogin) {
    OnLogin(this, User, Password);
    return true;
  }
  if (const TLoginDialogProc& Dialog = LoginDialogProc()) return Dialog(FURL->Database(), User, Password);
  throw Exception(SLoginPromptFailure);
}

void TZAbstractConnection::Connect() {
  // A second call while a driver object is held does nothing, not even fire BeforeConnect.
  if (FConnection) return;
  DoEvent(BeforeConnect, this);
  // Working copies: what the user types at the login goes into this connection's URL only, and
  // FURL keeps its stored values for the next prompt.
  std::string User = FURL->UserName();
  std::string Password = FURL->Password();
  // Cancelling is not an error. The method returns quietly, with BeforeConnect already fired and
  // AfterConnect not.
  if (FLoginPrompt && !AskLogin(User, Password)) return;
  WithHourGlass([&] {
    FConnection =
        DriverManager()->GetConnectionWithParams(U16(ConstructURL(User, Password)), FURL->Properties());
    try {
      ApplyConnectionSettings();
    } catch (...) {
      // Drops the object whose setup or opening failed, so that Connected() is false and a later
      // Connect can start afresh.
      FConnection.reset();
      throw;
    }
  });
  // Fired after the wait cursor is released, so a handler that shows a window does not do so under
  // it.
  if (!FConnection->IsClosed()) DoEvent(AfterConnect, this);
}

void TZAbstractConnection::ApplyConnectionSettings() {
  FConnection->SetAutoCommit(FAutoCommit);
  FConnection->SetReadOnly(FReadOnly);
  FConnection->SetCatalog(U16(FCatalog));
  // This one updates the codepage entry in FURL's properties rather than calling the driver
  // connection.
  SetClientCodepage(FClientCodepage);
  FConnection->SetTransactionIsolation(FTransactIsolationLevel);
  FConnection->SetUseMetadata(FUseMetaData);
  // Opening comes last so that the session starts with the settings above already in place.
  FConnection->Open();
}

void TZAbstractConnection::Disconnect() {
  if (!FConnection) return;
  DoEvent(BeforeDisconnect, this);
  ShowSQLHourGlass();
  try {
    // Datasets and sequences go first, because closing them may still need the open session.
    CloseAllDataSets();
    CloseAllSequences();
    FConnection->Close();
  } catch (...) {
    // The driver object is released even when closing fails, so the component ends up
    // disconnected; the exception goes on and AfterDisconnect is not fired.
    FConnection.reset();
    HideSQLHourGlass();
    throw;
  }
  FConnection.reset();
  HideSQLHourGlass();
  DoEvent(AfterDisconnect, this);
}

void TZAbstractConnection::Reconnect() {
  // Reconnecting closes and reopens the same driver object. Unlike Disconnect followed by Connect,
  // it asks for no login and leaves the datasets and sequences alone unless the attempt fails.
  if (!Connected()) return;
  DoEvent(BeforeReconnect, this);
  WithHourGlass([&] {
    try {
      FConnection->Close();
      FConnection->Open();
    } catch (...) {
      // There is no session left to rely on, so the datasets are closed before the error is passed
      // on.
      CloseAllDataSets();
      throw;
    }
  });
  DoEvent(AfterReconnect, this);
}

bool TZAbstractConnection::Ping() {
  // The driver answers 0 for success. A missing or closed connection gives false, while an
  // exception from the driver reaches the caller.
  return Connected() && FConnection->PingServer() == 0;
}

bool TZAbstractConnection::PingServer() {
  // Taken before the ping, because the driver may change its own state while finding out that the
  // server is gone.
  const bool WasConnected = Connected();
  if (!FConnection) return false;
  bool Answered = false;
  try {
    Answered = FConnection->PingServer() == 0;
  } catch (const std::exception&) {
    Answered = false;
  }
  // In contrast to Ping, a failed answer here also turns an open connection off, which closes its
  // datasets and sequences.
  if (!Answered && WasConnected) SetConnected(false);
  return Answered;
}

std::string TZAbstractConnection::ConstructURL(const std::string& UserName,
                                               const std::string& Password) const {
  // Built in a separate object so that a name and password from the login do not overwrite those
  // in FURL.
  TZURL Url;
  Url.SetPrefix(FURL->Prefix());
  Url.SetProtocol(FURL->Protocol());
  Url.SetHostName(FURL->HostName());
  Url.SetDatabase(FURL->Database());
  Url.SetUserName(UserName);
  Url.SetPassword(Password);
  Url.SetPort(FURL->Port());
  Url.Properties()->AddStrings(*FURL->Properties());
  Url.SetLibLocation(FURL->LibLocation());
  return Url.URL();
}

std::string TZAbstractConnection::GetURL() const {
  return ConstructURL(FURL->UserName(), FURL->Password());
}

std::string TZAbstractConnection::LibLocation() const {
  return FURL->LibLocation();
}
void TZAbstractConnection::SetLibLocation(const std::string& Value) {
  FURL->SetLibLocation(Value);
}

Ref<IZDriver> TZAbstractConnection::DbcDriver() const {
  // Works with or without a connection: an existing one names its own driver, otherwise the driver
  // manager looks one up by URL.
  if (FConnection) return FConnection->GetDriver();
  return DriverManager()->GetDriver(U16(ConstructURL("", "")));
}

int TZAbstractConnection::ClientVersion() const {
  if (FConnection) return FConnection->GetClientVersion();
  return DriverManager()->GetClientVersion(U16(ConstructURL("", "")));
}

int TZAbstractConnection::ServerVersion() const {
  // The server's version can only come from a live session, so this throws when disconnected,
  // whereas ClientVersion can also ask the driver manager.
  CheckConnected();
  return FConnection->GetHostVersion();
}

std::string TZAbstractConnection::ClientVersionStr() const {
  return U8(FormatSQLVersion(ClientVersion()));
}
std::string TZAbstractConnection::ServerVersionStr() const {
  return U8(FormatSQLVersion(ServerVersion()));
}

// ------------------------------------------------------------------ settings

TStrings* TZAbstractConnection::Properties() const {
  return FURL->Properties();
}

void TZAbstractConnection::SetProperties(TStrings* Value) {
  // Clearing comes before the null test, so passing null empties the properties.
  FURL->Properties()->Clear();
  if (Value == nullptr) return;
  // The codepage is kept in step both ways: a non-blank entry in Value replaces FClientCodepage,
  // and a missing or blank one is filled from it. The caller's own list is edited here, not a
  // copy.
  if (!Trim(Value->Values("codepage")).empty())
    FClientCodepage = Value->Values("codepage");
  else
    Value->SetValue("codepage", FClientCodepage);
  // Forced on, whatever the caller's list said.
  Value->SetValue("AutoEncodeStrings", "ON");
  if (Value->IndexOfName("controls_cp") < 0) {
    // A missing entry is written from the current mode, so a list that does not mention it leaves
    // FControlsCodePage unchanged.
    Value->Add(std::string("controls_cp=") + (FControlsCodePage != cCP_UTF16 ? "GET_ACP" : "CP_UTF16"));
  } else if (Value->Values("controls_cp") == "CP_UTF8") {
    Value->SetValue("controls_cp", "CP_UTF16");
    FControlsCodePage = cCP_UTF16;
  }
  FURL->Properties()->AddStrings(*Value);
}

void TZAbstractConnection::SetClientCodepage(const std::string& Value) {
  // These two texts are taken as status messages instead of codepage names, and the codepage
  // already in the properties is used. They must match letter for letter.
  if (Value == "Not Connected!" || Value == "Not implementet!")
    FClientCodepage = Trim(FURL->Properties()->Values("codepage"));
  else
    FClientCodepage = Value;
  if (Trim(FURL->Properties()->Values("codepage")) != FClientCodepage)
    FURL->Properties()->SetValue("codepage", FClientCodepage);
}

void TZAbstractConnection::SetControlsCodePage(TZControlsCodePage Value) {
  if (Value == FControlsCodePage) return;
  // The mode travels in the connection properties, which are handed over when connecting, so a
  // live session is closed first and a new one opened with the new value.
  if (Connected()) {
    Disconnect();
    ApplyControlsCodePage(Value);
    Connect();
  } else {
    ApplyControlsCodePage(Value);
  }
}

void TZAbstractConnection::ApplyControlsCodePage(TZControlsCodePage Value) {
  // Field and property text are changed together. Any value other than cGET_ACP is stored as
  // UTF-16.
  if (Value == cGET_ACP) {
    FURL->Properties()->SetValue("controls_cp", "GET_ACP");
    FControlsCodePage = cGET_ACP;
  } else {
    FURL->Properties()->SetValue("controls_cp", "CP_UTF16");
    FControlsCodePage = cCP_UTF16;
  }
}

void TZAbstractConnection::SetUseMetadata(bool Value) {
  if (Value == FUseMetaData) return;
  FUseMetaData = Value;
  if (FConnection) FConnection->SetUseMetadata(Value);
}

void TZAbstractConnection::SetAutoCommit(bool Value) {
  if (Value == FAutoCommit) return;
  // The mode may not change while the transaction count is above zero. StartTransaction therefore
  // switches it before counting up, and the code that ends a transaction zeroes the count before
  // switching back.
  if (FExplicitTransactionCounter > 0) throw Exception(SInvalidOperationInTrans);
  // The mode is the session's: it changes only once the driver took it, so
  // that a session lost on the way leaves the mode as it was.
  WithHourGlass([&] {
    if (FConnection) FConnection->SetAutoCommit(Value);
  });
  FAutoCommit = Value;
}

void TZAbstractConnection::RestoreAutoCommit() {
  try {
    SetAutoCommit(true);
  } catch (...) {
    // A session that refuses to leave manual mode after its transaction
    // ended is lost: it is let go, and the next one starts in auto-commit.
    try {
      Disconnect();
    } catch (...) {
      // the session is gone already
    }
    // Assigned directly, since SetAutoCommit has just failed and the mode must still end up as
    // auto-commit.
    FAutoCommit = true;
    // The inner handler has finished by now, so this passes on the failure of SetAutoCommit, not
    // one from Disconnect.
    throw;
  }
}

void TZAbstractConnection::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  if (FExplicitTransactionCounter > 0) throw Exception(SInvalidOperationInTrans);
  FReadOnly = Value;
  WithHourGlass([&] {
    if (FConnection) FConnection->SetReadOnly(Value);
  });
}

void TZAbstractConnection::SetTransactIsolationLevel(TZTransactIsolationLevel Value) {
  if (Value == FTransactIsolationLevel) return;
  FTransactIsolationLevel = Value;
  WithHourGlass([&] {
    // Without a connection the level is only stored, and ApplyConnectionSettings hands it over at
    // the next connect.
    if (FConnection) FConnection->SetTransactionIsolation(Value);
  });
}

// -------------------------------------------------------------- transactions

void TZAbstractConnection::CheckConnected() const {
  if (!Connected()) throw EZDatabaseError(SConnectionIsNotOpened);
}

void TZAbstractConnection::CheckAutoCommitMode() const {
  // Refuses manual mode that the program chose itself, but allows nesting: auto-commit off with a
  // count of 1 passes, with a count of 0 it throws.
  if (!FAutoCommit && FExplicitTransactionCounter == 0) throw EZDatabaseError(SInvalidOpInNonAutoCommit);
}

void TZAbstractConnection::CheckNonAutoCommitMode() const {
  if (FAutoCommit) throw EZDatabaseError(SInvalidOpInAutoCommit);
}

bool TZAbstractConnection::InTransaction() const {
  CheckConnected();
  // Manual mode counts as being in a transaction even when StartTransaction was never called. When
  // disconnected the check above throws instead of giving false.
  return !FAutoCommit || FExplicitTransactionCounter > 0;
}

void TZAbstractConnection::StartTransaction() {
  CheckAutoCommitMode();
  // Only the first level changes the driver's mode. Two starts take the count from 0 to 1 to 2;
  // the first Commit then merely lowers it to 1, and the second one reaches the driver and brings
  // it to 0.
  if (FExplicitTransactionCounter == 0) SetAutoCommit(false);
  // Fires for nested levels too, before the count goes up, whereas OnCommit and OnRollback fire
  // only when the driver has really ended the transaction.
  DoEvent(OnStartTransaction, this);
  ++FExplicitTransactionCounter;
}

void TZAbstractConnection::Commit() {
  EndTransaction(true);
}
void TZAbstractConnection::Rollback() {
  EndTransaction(false);
}

void TZAbstractConnection::EndTransaction(bool IsCommit) {
  CheckConnected();
  CheckNonAutoCommitMode();
  // An inner level is only counted down, for Rollback as for Commit, so an inner Rollback undoes
  // nothing by itself.
  if (FExplicitTransactionCounter >= 2) {
    --FExplicitTransactionCounter;
    return;
  }
  // False when the program switched auto-commit off itself; the connection then stays in manual
  // mode after the commit or rollback.
  const bool WasExplicit = FExplicitTransactionCounter > 0;
  auto Finish = [&] {
    // Must come before RestoreAutoCommit, because SetAutoCommit throws while the count is above
    // zero.
    FExplicitTransactionCounter = 0;
    if (WasExplicit) RestoreAutoCommit();
  };
  ShowSQLHourGlass();
  try {
    if (IsCommit)
      FConnection->Commit();
    else
      FConnection->Rollback();
  } catch (...) {
    HideSQLHourGlass();
    // A failed rollback still ends the transaction; a failed commit leaves it.
    if (!IsCommit) Finish();
    throw;
  }
  HideSQLHourGlass();
  // The state is settled before the event, so a handler sees the transaction as ended and can
  // start another.
  Finish();
  DoEvent(IsCommit ? OnCommit : OnRollback, this);
}

void TZAbstractConnection::PrepareTransaction(const std::string& TransactionId) {
  CheckConnected();
  CheckNonAutoCommitMode();
  // Exactly one open level is required: a nested transaction or plain manual mode is refused.
  if (FExplicitTransactionCounter != 1) throw EZDatabaseError(SInvalidOpPrepare);
  ShowSQLHourGlass();
  try {
    FConnection->PrepareTransaction(TransactionIdText(TransactionId));
  } catch (...) {
    FExplicitTransactionCounter = 0;
    SetAutoCommit(true);
    HideSQLHourGlass();
    throw;
  }
  // A prepared transaction is finished later by its id and no longer belongs to this session's
  // count. The count is zeroed first so that SetAutoCommit accepts the change.
  FExplicitTransactionCounter = 0;
  SetAutoCommit(true);
  HideSQLHourGlass();
}

void TZAbstractConnection::CommitPrepared(const std::string& TransactionId) {
  CheckAutoCommitMode();
  const TZTransactIsolationLevel Saved = FTransactIsolationLevel;
  SetTransactIsolationLevel(tiNone);
  FConnection->CommitPrepared(TransactionIdText(TransactionId));
  SetTransactIsolationLevel(Saved);
}

void TZAbstractConnection::RollbackPrepared(const std::string& TransactionId) {
  CheckAutoCommitMode();
  const TZTransactIsolationLevel Saved = FTransactIsolationLevel;
  SetTransactIsolationLevel(tiNone);
  FConnection->RollbackPrepared(TransactionIdText(TransactionId));
  SetTransactIsolationLevel(Saved);
}

// ------------------------------------------------------------ direct access

bool TZAbstractConnection::ExecuteDirect(const std::string& SQL) {
  int RowsAffected = -1;
  return ExecuteDirect(SQL, RowsAffected);
}

bool TZAbstractConnection::ExecuteDirect(const std::string& SQL, int& RowsAffected) {
  // Set before anything can throw, so the caller never reads a stale count.
  RowsAffected = -1;
  CheckConnected();
  Ref<IZStatement> Statement = FConnection->CreateStatement();
  RowsAffected = Statement->ExecuteUpdate(U16(SQL));
  // Only -1 means failure: an update that matches no rows gives 0 and still returns true.
  return RowsAffected != -1;
}

// Shared by the listings that read one metadata column: Query picks the result set and Column
// names the field taken from each row. The connection is checked before the list is cleared, so a
// disconnected call leaves the list as it was.
template <class Fn>
void TZAbstractConnection::FillNames(TStrings* List, const char16_t* Column, Fn&& Query) {
  CheckConnected();
  List->Clear();
  Ref<IZResultSet> Rows = Query(FConnection->GetMetadata());
  while (Rows->Next()) List->Add(U8(Rows->GetStringByName(Column)));
}

void TZAbstractConnection::GetProtocolNames(TStrings* List) const {
  // Needs no connection, since the drivers come from the driver manager.
  List->Clear();
  Ref<IZCollection> Drivers = DriverManager()->GetDrivers();
  for (int i = 0; i < Drivers->GetCount(); ++i) {
    Ref<IZDriver> Driver = Supports<IZDriver>(Drivers->Get(i));
    // Entries that are not drivers are skipped.
    if (!Driver) continue;
    for (const UnicodeString& Protocol : Driver->GetSupportedProtocols()) List->Add(U8(Protocol));
  }
}

void TZAbstractConnection::GetCatalogNames(TStrings* List) {
  FillNames(List, u"TABLE_CAT", [](const Ref<IZDatabaseMetadata>& M) { return M->GetCatalogs(); });
}

void TZAbstractConnection::GetSchemaNames(TStrings* List) {
  FillNames(List, u"TABLE_SCHEM", [](const Ref<IZDatabaseMetadata>& M) { return M->GetSchemas(); });
}

void TZAbstractConnection::GetTableNames(const std::string& Pattern, TStrings* List) {
  GetTableNames("", Pattern, {}, List);
}

void TZAbstractConnection::GetTableNames(const std::string& SchemaPattern, const std::string& TablePattern,
                                         TStrings* List) {
  GetTableNames(SchemaPattern, TablePattern, {}, List);
}

void TZAbstractConnection::GetTableNames(const std::string& SchemaPattern, const std::string& TablePattern,
                                         const std::vector<std::string>& Types, TStrings* List) {
  TStringDynArray TypeNames;
  // The shorter overloads arrive here with no types, which hands the driver an empty array.
  for (const std::string& Type : Types) TypeNames.push_back(U16(Type));
  FillNames(List, u"TABLE_NAME", [&](const Ref<IZDatabaseMetadata>& M) {
    return M->GetTables(u"", U16(SchemaPattern), U16(TablePattern), TypeNames);
  });
}

void TZAbstractConnection::GetColumnNames(const std::string& TablePattern, const std::string& ColumnPattern,
                                          TStrings* List) {
  FillNames(List, u"COLUMN_NAME", [&](const Ref<IZDatabaseMetadata>& M) {
    return M->GetColumns(u"", u"", U16(TablePattern), U16(ColumnPattern));
  });
}

void TZAbstractConnection::GetStoredProcNames(const std::string& Pattern, TStrings* List) {
  FillNames(List, u"PROCEDURE_NAME",
            [&](const Ref<IZDatabaseMetadata>& M) { return M->GetProcedures(u"", u"", U16(Pattern)); });
}

void TZAbstractConnection::GetTriggerNames(const std::string& TablePattern, const std::string& SchemaPattern,
                                           TStrings* List) {
  // Held outside the query so that the result set can be closed explicitly once its names are
  // read. Note the argument order: the table pattern comes before the schema pattern, the reverse
  // of GetTableNames.
  Ref<IZResultSet> Rows;
  FillNames(List, u"TRIGGER_NAME", [&](const Ref<IZDatabaseMetadata>& M) {
    Rows = M->GetTriggers(u"", U16(SchemaPattern), U16(TablePattern), u"");
    return Rows;
  });
  Rows->Close();
}

std::string TZAbstractConnection::GetBinaryEscapeStringFromString(const RawByteString& BinaryString) {
  CheckConnected();
  return U8(FConnection->GetBinaryEscapeString(BinaryString));
}

std::string TZAbstractConnection::GetBinaryEscapeStringFromStream(TStream* Stream) {
  CheckConnected();
  RawByteString Bytes;
  // A null or empty stream is treated as empty data, not as an error.
  if (Stream != nullptr && Stream->Size() > 0) {
    Bytes.resize(static_cast<std::size_t>(Stream->Size()));
    // The whole stream is read from its start, whatever its position was, and the caller's
    // position is not restored.
    Stream->SetPosition(0);
    Stream->ReadBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  }
  return GetBinaryEscapeStringFromString(Bytes);
}

std::string TZAbstractConnection::GetBinaryEscapeStringFromFile(const std::string& FileName) {
  CheckConnected();
  // A missing file or a directory gives an empty result. The connection was checked first, so
  // being disconnected throws even then.
  if (!std::filesystem::is_regular_file(FileName)) return {};
  // Other programs may read the file meanwhile but not write to it, which keeps the size and the
  // content consistent.
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  return GetBinaryEscapeStringFromStream(&Stream);
}

// ---------------------------------------------------- datasets and sequences

void TZAbstractConnection::RegisterDataSet(IZConnectedDataSet* DataSet) {
  // Registering twice keeps a single entry, so a dataset is closed once per disconnect.
  if (std::find(FDatasets.begin(), FDatasets.end(), DataSet) == FDatasets.end()) FDatasets.push_back(DataSet);
}

void TZAbstractConnection::UnregisterDataSet(IZConnectedDataSet* DataSet) {
  FDatasets.erase(std::remove(FDatasets.begin(), FDatasets.end(), DataSet), FDatasets.end());
}

void TZAbstractConnection::UnregisterAllDataSets() {
  for (std::size_t i = FDatasets.size(); i-- > 0;) {
    IZConnectedDataSet* DataSet = FDatasets[i];
    // The entry leaves the list before the dataset is told, so if that call comes back to
    // UnregisterDataSet there is nothing left to remove.
    FDatasets.erase(FDatasets.begin() + static_cast<std::ptrdiff_t>(i));
    try {
      DataSet->SetConnection(nullptr);
    } catch (...) {
    }
  }
}

void TZAbstractConnection::CloseAllDataSets() {
  // A copy: closing a dataset may unregister it.
  const std::vector<IZConnectedDataSet*> DataSets = FDatasets;
  for (IZConnectedDataSet* DataSet : DataSets) {
    // Each dataset has its own handler, so one that fails to close does not keep the rest open.
    try {
      DataSet->Close();
      DataSet->Unprepare();
    } catch (...) {
    }
  }
}

void TZAbstractConnection::RegisterSequence(TZSequence* Sequence) {
  if (std::find(FSequences.begin(), FSequences.end(), Sequence) != FSequences.end()) return;
  FSequences.push_back(Sequence);
  // Asks to be told when the sequence is destroyed; Notification then removes it, so
  // CloseAllSequences does not meet a dead pointer.
  FreeNotification(Sequence);
}

void TZAbstractConnection::UnregisterSequence(TZSequence* Sequence) {
  FSequences.erase(std::remove(FSequences.begin(), FSequences.end(), Sequence), FSequences.end());
}

void TZAbstractConnection::CloseAllSequences() {
  for (TZSequence* Sequence : FSequences) {
    try {
      Sequence->CloseSequence();
    } catch (...) {
    }
  }
}

void TZAbstractConnection::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A removed component that is neither a dataset nor a sequence falls through both casts.
  if (auto* DataSet = dynamic_cast<IZConnectedDataSet*>(AComponent)) UnregisterDataSet(DataSet);
  if (auto* Sequence = dynamic_cast<TZSequence*>(AComponent)) UnregisterSequence(Sequence);
}

// ---------------------------------------------------------- SQL-wait cursor

int TZAbstractConnection::SqlHourGlassLock() {
  return gSqlHourGlassLock;
}

// Only the outermost show and hide touch the screen; a cursor the program
// set for its own purpose (dcrOther) is left as it is.
void TZAbstractConnection::ShowSQLHourGlass() {
  // With the option off neither the count nor the cursor is touched, here or in the matching hide.
  if (!FSQLHourGlass) return;
  if (gSqlHourGlassLock == 0)
    if (TDBScreen* Screen = DBScreen()) {
      gCursorBackup = Screen->Cursor();
      if (gCursorBackup != dcrOther) Screen->SetCursor(dcrSQLWait);
    }
  // Counted even without a screen, so that shows and hides still pair up.
  ++gSqlHourGlassLock;
}

void TZAbstractConnection::HideSQLHourGlass() {
  // A hide without a matching show is ignored, which keeps the count from going below zero.
  if (!FSQLHourGlass || gSqlHourGlassLock == 0) return;
  // With two nested shows the count goes 2, 1, 0, and only the last hide restores the cursor.
  if (--gSqlHourGlassLock != 0 || gCursorBackup == dcrOther) return;
  if (TDBScreen* Screen = DBScreen()) Screen->SetCursor(gCursorBackup);
}

// Pairs show and hide around Work on both the normal and the failing path, and passes an exception
// on unchanged.
template <class Fn>
void TZAbstractConnection::WithHourGlass(Fn&& Work) {
  ShowSQLHourGlass();
  try {
    Work();
  } catch (...) {
    HideSQLHourGlass();
    throw;
  }
  HideSQLHourGlass();
}

}  // namespace tmx::datasets
