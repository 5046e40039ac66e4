#include "datasets/ZAbstractRODataset.h"

#include "datasets/ZColumnReaders.h"
#include "datasets/ZDecimalVariantManager.h"
#include "datasets/ZSearchKeys.h"
#include "datasets/ZSortKeys.h"
#include "datasets/ZStreamBlob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/classes/CheckedNumbers.h"
#include "platform/classes/SysUtils.h"
#include "platform/dataset/DBHooks.h"
#include "platform/dataset/NativeValues.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcGenericResolver.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcTimeDuration.h"

namespace tmx {

namespace {

constexpr int StringBound = 8192;

// An ftExtended field's buffer: the 10 bytes of an 80-bit extended value.
constexpr std::size_t ExtendedFieldSize = 10;

void PutExtended(void* Buffer, Extended Value) {
  std::memcpy(Buffer, &Value, ExtendedFieldSize);
}

// A time field's buffer: the milliseconds of a time of day. A time column
// holding a duration past a day or below zero (a TIME of some servers) has
// no such value: its read raises, naming the value, and the rest of the
// record reads as usual.
std::int32_t TimeFieldValue(TDateTime Value, const TField* Field) {
  if (!IsTimeOfDay(Value))
    throw EZDatabaseError("Field '" + Field->DisplayName() + "' holds the time " + DurationText(Value) +
                          ", outside a day: a time field holds 00:00:00 to 23:59:59.999 (read the column as"
                          " text to see it)");
  return DateTimeToTimeStamp(Value).Time;
}

Extended TakeExtended(const void* Buffer) {
  Extended Value = 0;
  std::memcpy(&Value, Buffer, ExtendedFieldSize);
  return Value;
}

// A record buffer of its own for reading rows with their calculated fields
// (only when asked for); the accessor's former buffer comes back when it goes.
class TScratchBuffer {
 public:
  TScratchBuffer(TZRowAccessor* Accessor, bool Needed)
      : FAccessor(Accessor),
        FFormer(Accessor->RowBuffer()),
        FBuffer(Needed ? Accessor->AllocBuffer() : nullptr) {}
  ~TScratchBuffer() {
    if (FBuffer) FAccessor->DisposeBuffer(FBuffer);
    FAccessor->SetRowBuffer(FFormer);
  }
  TScratchBuffer(const TScratchBuffer&) = delete;
  TScratchBuffer& operator=(const TScratchBuffer&) = delete;
  PZRowBuffer Get() const { return FBuffer; }

 private:
  TZRowAccessor* FAccessor;
  PZRowBuffer FFormer;
  PZRowBuffer FBuffer;
};

}  // namespace

// --- TZDataLink -----------------------------------------------------------

TZDataLink::TZDataLink(TZAbstractRODataset* DataSet) : TMasterDataLink(DataSet), FDataset(DataSet) {}

void TZDataLink::ActiveChanged() {
  if (FDataset->Active()) FDataset->RefreshParams();
}

void TZDataLink::CheckBrowseMode() {
  TMasterDataLink::CheckBrowseMode();
  if (FDataset->Active() && FDataset->HasPendingCachedUpdates())
    throw EZDatabaseError(
        "The record cannot change while a dataset whose parameters follow it holds cached updates: apply or "
        "cancel them first");
}

void TZDataLink::RecordChanged(TField* Field) {
  if (!Field && FDataset->Active()) FDataset->RefreshParams();
}

// --- construction ---------------------------------------------------------

TZAbstractRODataset::TZAbstractRODataset(TComponent* AOwner) : TDataSet(AOwner) {
  FSQL = std::make_unique<TZSQLStrings>();
  FSQL->SetDataset(this);
  FSQL->SetMultiStatements(false);
  FSQL->OnChange = [this](TObject* Sender) { UpdateSQLStrings(Sender); };
  FParams = std::make_unique<TParams>(this);
  FProperties = std::make_unique<TStringList>();
  SetBookmarkSize(4);
  FFilterExpression = MakeRef<TZExpression>();
  FFilterExpression->SetTokenizer(Ref<IZTokenizer>(FilterTokenizer()));
  FFilterVariantManager = MakeRef<TZDecimalVariantManager>();
  FFilterExpression->SetVariantManager(FFilterVariantManager);
  FFilterVariables = FFilterExpression->GetDefaultVariables();
  FFilterFunctions = FFilterExpression->GetDefaultFunctions();
  FDataLink = std::make_unique<TZDataLink>(this);
  FMasterLink = std::make_unique<TMasterDataLink>(this);
  FMasterLink->OnMasterChange = [this](TObject* Sender) { MasterChanged(Sender); };
  FMasterLink->OnMasterDisable = [this](TObject* Sender) { MasterDisabled(Sender); };
}

TZAbstractRODataset::~TZAbstractRODataset() {
  Destroying();
  try {
    TDataSet::Close();
  } catch (...) {
  }
  try {
    Unprepare();
  } catch (...) {
  }
  if (FConnection) {
    try {
      SetConnection(nullptr);
    } catch (...) {
    }
  }
  FMasterLink.reset();
  FDataLink.reset();
}

void TZAbstractRODataset::SetConnection(datasets::TZAbstractConnection* Value) {
  if (Value == FConnection) return;
  if (Active()) Close();
  Unprepare();
  if (FConnection) {
    FConnection->UnregisterDataSet(this);
    FConnection->RemoveFreeNotification(this);
  }
  FConnection = Value;
  if (FConnection) {
    FConnection->RegisterDataSet(this);
    FConnection->FreeNotification(this);
  }
}

Ref<IZConnection> TZAbstractRODataset::DbcConnection() const {
  return FConnection ? FConnection->DbcConnection() : Ref<IZConnection>();
}

void TZAbstractRODataset::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FConnection) return;
  try {
    Close();
  } catch (...) {
  }
  FStatement.reset();
  FPrepared = false;
  FConnection = nullptr;
}

void TZAbstractRODataset::SetParamCheck(bool Value) {
  if (Value == FSQL->ParamCheck()) return;
  FSQL->SetParamCheck(Value);
  UpdateSQLStrings(this);
}

void TZAbstractRODataset::SetParamChar(char16_t Value) {
  if (Value == FSQL->ParamChar()) return;
  FSQL->SetParamChar(Value);
  UpdateSQLStrings(this);
}

void TZAbstractRODataset::UpdateSQLStrings(TObject* Sender) {
  // The same text again changes nothing: an open dataset stays open.
  const std::string Text = FSQL->Text();
  if (Sender == FSQL.get() && Text == FLastSQLText) return;
  FLastSQLText = Text;
  FieldDefs().Clear();
  if (Active()) {
    Close();
  } else if (FStatement) {
    FStatement->Close();
    FStatement.reset();
  }
  Unprepare();
  TParams Former;
  Former.Assign(*FParams);
  FParams->Clear();
  for (int I = 0; I < FSQL->ParamCount(); ++I)
    if (!FParams->FindParam(FSQL->ParamNames(I)))
      FParams->CreateParam(ftUnknown, FSQL->ParamNames(I), ptUnknown);
  FParams->AssignValues(Former);
}

// --- checks ---------------------------------------------------------------

void TZAbstractRODataset::CheckOpened() {
  if (!Active()) DatabaseError("Operation is not allowed for closed dataset", this);
}

void TZAbstractRODataset::CheckConnected() {
  if (!FConnection) throw EZDatabaseError("Database connection component is not assigned");
  FConnection->Connect();
}

void TZAbstractRODataset::CheckBiDirectional() {
  if (IsForwardOnly()) throw EZDatabaseError("Operation is not allowed in FORWARD ONLY mode");
}

void TZAbstractRODataset::RaiseReadOnlyError() {
  throw EZDatabaseError("Operation is not allowed in READ ONLY mode");
}

void TZAbstractRODataset::CheckSQLQuery() {
  if (FSQL->StatementCount() < 1) throw EZDatabaseError("SQL Query is empty");
  if (FSQL->StatementCount() > 1) throw EZDatabaseError("Cannot execute more then one query");
}

// --- statements -----------------------------------------------------------

void TZAbstractRODataset::SetPrepared(bool Value) {
  FUseCurrentStatment = false;
  FDoNotCloseResultset = false;
  if (Value == FPrepared) return;
  if (Value)
    InternalPrepare();
  else
    InternalUnPrepare();
  FPrepared = Value;
}

void TZAbstractRODataset::InternalPrepare() {
  CheckSQLQuery();
  CheckInactive();
  CheckConnected();
  TZSQLWaitCursor Cursor(FConnection);
  if (FStatement && FStatement->GetConnection() && !FStatement->GetConnection()->IsClosed())
    FStatement->ClearParameters();
  else
    FStatement = CreateStatement(FSQL->Statements(0)->SQL(), *FProperties);
}

void TZAbstractRODataset::InternalUnPrepare() {
  if (!FStatement) return;
  Ref<IZPreparedStatement> Statement = std::move(FStatement);
  Statement->Close();
}

Ref<IZPreparedStatement> TZAbstractRODataset::CreateStatement(const UnicodeString& SQL,
                                                              TStrings& Properties) {
  TStringList Temp;
  Temp.Assign(Properties);
  auto SetFlag = [&Temp](const char* Name, bool On) {
    const int I = Temp.IndexOfName(Name);
    const std::string Line = std::string(Name) + "=" + (On ? "true" : "false");
    if (I >= 0)
      Temp.Put(I, Line);
    else
      Temp.Add(Line);
  };
  SetFlag("defaults", InSet(FOptions, doCalcDefaults));
  SetFlag("preferprepared", InSet(FOptions, doPreferPrepared));
  SetFlag("cachedlob", InSet(FOptions, doCachedLobs));
  return DbcConnection()->PrepareStatementWithParams(SQL, &Temp);
}

void TZAbstractRODataset::SetStatementParams(const Ref<IZPreparedStatement>& Statement,
                                             const std::vector<std::string>& ParamNames, TParams& Params,
                                             TDataLink* DataLink) {
  TDataSet* Source = DataLink && DataLink->Active() ? DataLink->DataSet() : nullptr;
  if (!FSQL->ParamCheck() && ParamNames.empty() && Params.Count() > 0) {
    int Index = 1;
    for (int I = 0; I < Params.Count(); ++I)
      if (Params[I].ParamType() != ptOutput && Params[I].ParamType() != ptResult)
        SetStatementParam(Index++, Statement.get(), Params[I]);
    return;
  }
  for (std::size_t I = 0; I < ParamNames.size(); ++I) {
    const int Index = static_cast<int>(I) + 1;
    if (Source)
      if (TField* Field = Source->FindField(ParamNames[I])) {
        // A decimal key is bound as its exact text, not as a float.
        std::string Decimal;
        if (IsDecimalField(Field) && FieldDecimalText(Field, Decimal) && IsPlainDecimalText(Decimal)) {
          Statement->SetDecimalText(Index, Decimal);
          continue;
        }
        TParams Temp;
        TParam& Param = Temp.CreateParam(ftUnknown, ParamNames[I], ptInput);
        Param.AssignField(Field);
        SetStatementParam(Index, Statement.get(), Param);
        continue;
      }
    if (TParam* Param = Params.FindParam(ParamNames[I]))
      if (Param->ParamType() != ptOutput && Param->ParamType() != ptResult)
        SetStatementParam(Index, Statement.get(), *Param);
  }
}

Ref<IZResultSet> TZAbstractRODataset::CreateResultSet(const UnicodeString&, int MaxRows) {
  TZSQLWaitCursor Cursor(FConnection);
  SetStatementParams(FStatement, FSQL->Statements(0)->ParamNamesArray(), *FParams, FDataLink.get());
  FStatement->SetResultSetConcurrency(FRequestLive && !IsForwardOnly() ? rcUpdatable : rcReadOnly);
  FStatement->SetFetchDirection(fdForward);
  FStatement->SetResultSetType(IsForwardOnly() ? rtForwardOnly : rtScrollInsensitive);
  if (MaxRows > 0) FStatement->SetMaxRows(MaxRows);
  if (InSet(FOptions, doSmartOpen))
    return FStatement->ExecutePrepared() ? FStatement->GetResultSet() : nullptr;
  return FStatement->ExecuteQueryPrepared();
}

void TZAbstractRODataset::ExecSQL() {
  if (Active()) {
    TZSQLWaitCursor Cursor(FConnection);
    Close();
  }
  Prepare();
  TZSQLWaitCursor Cursor(FConnection);
  SetStatementParams(FStatement, FSQL->Statements(0)->ParamNamesArray(), *FParams, FDataLink.get());
  FRowsAffected = FStatement->ExecuteUpdatePrepared();
}

bool TZAbstractRODataset::NextResultSet() {
  if (!FStatement || !FStatement->GetMoreResults()) return false;
  Ref<IZResultSet> Value = FStatement->GetResultSet();
  if (!Value || Value == FResultSet) return Value != nullptr;
  SetState(dsInactive);
  FDoNotCloseResultset = true;
  CloseCursor();
  TakeResultSet(Value);
  if (!FResultSet->IsBeforeFirst()) FResultSet->BeforeFirst();
  FUseCurrentStatment = true;
  try {
    OpenCursor(false);
  } catch (...) {
    FUseCurrentStatment = false;
    FDoNotCloseResultset = false;
    throw;
  }
  FUseCurrentStatment = false;
  FDoNotCloseResultset = false;
  OpenCursorComplete();
  return true;
}

void TZAbstractRODataset::RefreshParams() {
  DisableControls();
  try {
    if (TDataSet* Source = FDataLink->DataSet())
      if (Source->Active() && Source->State() != dsEdit && Source->State() != dsInsert &&
          Source->State() != dsSetKey)
        Refresh();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

// --- opening and closing --------------------------------------------------

void TZAbstractRODataset::InternalOpen() {
  if (ComponentState() & csDestroying)
    throw Exception("Cannot open a dataset when the componentstate is dsDestroying");
  if (!FUseCurrentStatment) Prepare();
  FCurrentRow = 0;
  FFetchCount = 0;
  FCurrentRows.clear();
  FNativeFormatOverloadCalled = false;
  TZSQLWaitCursor Cursor(FConnection);
  if (!FUseCurrentStatment) TakeResultSet(CreateResultSet(FSQL->Statements(0)->SQL(), -1));
  if (!FResultSet) {
    if (InSet(FOptions, doSmartOpen)) return;
    throw Exception("Can not open a Resultset");
  }
  if (!FRefreshInProgress) InternalInitFieldDefs();
  if (DefaultFields() && !FRefreshInProgress) {
    CreateFields();
    if (!InSet(FOptions, doNoAlignDisplayWidth))
      for (int I = 0; I < FieldCount(); ++I) {
        TField* Field = Fields()[I];
        if (Field->DataType() == ftString && Field->FieldNo() > 0)
          Field->SetDisplayWidth(FResultSet->GetMetaData()->GetColumnDisplaySize(Field->FieldNo()));
        else if (Field->DataType() == ftGuid)
          Field->SetDisplayWidth(40);
      }
  }
  BindFields(true);
  if (!FRefreshInProgress) {
    const TZColumnInfoList Columns = ConvertFieldsToColumnInfo(Fields());
    FRowAccessor = std::make_unique<TZRowAccessor>(Columns, DbcConnection()->GetConSettings());
    if (!IsForwardOnly()) {
      FOldRowBuffer = FRowAccessor->AllocBuffer();
      FNewRowBuffer = FRowAccessor->AllocBuffer();
      FRowAccessor->ClearBuffer(FOldRowBuffer, true);
      FRowAccessor->ClearBuffer(FNewRowBuffer, true);
    }
    FFieldsLookupTable = CreateFieldsLookupTable(Fields());
    FFieldIndices.clear();
    for (std::size_t I = 0; I < FFieldsLookupTable.size(); ++I)
      FFieldIndices.emplace(FFieldsLookupTable[I], static_cast<int>(I) + 1);
    FInitFilterFields = false;
    FIndexFields.clear();
    GetFieldList(FIndexFields, FLinkedFields);
  }
  FColumnCopyPlan =
      DefineColumnCopyPlan(FFieldsLookupTable, Fields(), FResultSet->GetMetaData()->GetColumnCount());
  // A forward-only record is read in place only while the result set stands
  // on its row (see KeepRecordLeftBehind).
  FRecordsReadInPlace = FRowAccessor != nullptr;
  FResultColumns.assign(FFieldsLookupTable.size(), 0);
  for (const TZColumnCopy& Copy : FColumnCopyPlan) {
    FRecordsReadInPlace = FRecordsReadInPlace && CanReadInPlace(Copy);
    FResultColumns[static_cast<std::size_t>(Copy.Index - 1)] = Copy.Column;
  }
  if (!FSortedFields.empty()) InternalSort();
}

void TZAbstractRODataset::InternalInitFieldDefs() {
  FieldDefs().Clear();
  Ref<IZResultSet> ResultSet = FResultSet;
  const bool OwnResultSet = !ResultSet;
  auto Finish = [&] {
    if (!OwnResultSet) return;
    if (ResultSet) ResultSet->Close();
    Unprepare();
  };
  try {
    if (OwnResultSet) {
      CheckSQLQuery();
      CheckConnected();
      Prepare();
      ResultSet = CreateResultSet(FSQL->Statements(0)->SQL(), 0);
    }
    if (!ResultSet) throw Exception("Can not open a Resultset");
    Ref<IZResultSetMetadata> Metadata = ResultSet->GetMetaData();
    const PZConSettings Settings = DbcConnection()->GetConSettings();
    for (int I = 1; I <= Metadata->GetColumnCount(); ++I) {
      // Binary columns become variable-length bytes: a fixed-length field
      // would pad a shorter value with zeros and write the padding back.
      TFieldType Type = ConvertDbcToDatasetType(Metadata->GetColumnType(I));
      if (Type == ftBytes) Type = ftVarBytes;
      // A DECIMAL or NUMERIC narrow enough for a double is still a decimal
      // field: it compares by exact value, not as a double.
      if (Type == ftFloat && IsFixedPointColumn(*Metadata, I)) Type = ftExtended;
      int Size = 0;
      switch (Type) {
        case ftString:
          Size = Metadata->GetPrecision(I) * (Settings->CPType == cCP_UTF8 ? 4 : ZOSCodePageMaxCharSize);
          break;
        case ftWideString:
          Size = Metadata->GetPrecision(I) * (InSet(FOptions, doAlignMaxRequiredWideStringFieldSize) ? 2 : 1);
          break;
        case ftBytes:
        case ftVarBytes:
          Size = Metadata->GetPrecision(I);
          break;
        case ftGuid:
          Size = 38;
          break;
        case ftBCD:
          Size = Metadata->GetScale(I);
          break;
        default:
          break;
      }
      const std::string Label = U8(Metadata->GetColumnLabel(I));
      std::string Name = Label;
      for (int Counter = 1; FieldDefs().IndexOf(Name) >= 0; ++Counter)
        Name = Label + "_" + std::to_string(Counter);
      TFieldDef& Def = FieldDefs().Add(Name, Type, Size, false, I);
      TFieldAttributes Attributes = 0;
      if (!FRequestLive || IsForwardOnly()) {
        Attributes |= SetOf(faReadonly);
      } else {
        if (Metadata->IsWritable(I) && Metadata->IsNullable(I) == ntNoNulls) Def.SetRequired(true);
        if (Metadata->IsReadOnly(I)) Attributes |= SetOf(faReadonly);
      }
      Def.SetAttributes(Def.Attributes() | Attributes);
      Def.SetPrecision(Metadata->GetPrecision(I));
      Def.SetDisplayName(Name);
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void TZAbstractRODataset::InternalClose() {
  if (FResultSet && !FDoNotCloseResultset) FResultSet->ResetCursor();
  TakeResultSet(nullptr);
  if (!FRefreshInProgress) {
    if (FRowAccessor) {
      FRowAccessor->DisposeBuffer(FOldRowBuffer);
      FRowAccessor->DisposeBuffer(FNewRowBuffer);
    }
    FOldRowBuffer = FNewRowBuffer = nullptr;
    FRowAccessor.reset();
    if (DefaultFields()) DestroyFields();
    FFieldsLookupTable.clear();
    FFieldIndices.clear();
    FColumnCopyPlan.clear();
    FResultColumns.clear();
    FRecordsReadInPlace = false;
    FIndexFields.clear();
    FFilterFieldRefs.clear();
    FCompiledFilter.reset();
    FInitFilterFields = false;
    FBookmarks.Clear();
    FIdentityFields.clear();
    FIdentityDefined = false;
  }
  FCurrentRows.clear();
}

// --- fetching -------------------------------------------------------------

bool TZAbstractRODataset::MoveResultSetTo(int RowNo) {
  return FResultSet->GetRow() == RowNo || FResultSet->MoveAbsolute(RowNo);
}

bool TZAbstractRODataset::FetchOneRow() {
  if (!FResultSet) return false;
  if (FFetchCount != 0 && FResultSet->GetRow() != FFetchCount) {
    // A forward-only result set never goes back: off its last fetched row it
    // has no more rows.
    if (IsForwardOnly() || !FResultSet->MoveAbsolute(FFetchCount)) return false;
  }
  if (IsForwardOnly() && !FNextRowReplacesRecord) KeepRecordLeftBehind();
  if (!FResultSet->Next()) return false;
  ++FFetchCount;
  const int RowNo = FResultSet->GetRow();
  // A row just fetched is unmodified; without filter and master it is shown
  // as such, without asking the result set again.
  const bool Plain = !Filtered() && !FMasterLink->Active();
  if (Plain ? InSet(FShowRecordTypes, usUnmodified) : FilterRow(RowNo)) FCurrentRows.push_back(RowNo);
  return true;
}

// The connection closes every result set of a session it ends (Reconnect
// among them): a dataset left open over one has lost its rows and its
// cursor, and says so instead of reading a closed result set.
void TZAbstractRODataset::TakeResultSet(Ref<IZResultSet> Value) {
  FResultSet = std::move(Value);
  FResultSetRowsOf = FResultSet.get();
  FResultSetRows = dynamic_cast<const TZAbstractResultSet*>(FResultSetRowsOf);
  FCachedRows = dynamic_cast<TZAbstractCachedResultSet*>(FResultSet.get());
  if (FCompiledFilter) FCompiledFilter->Unbind();
}

TUpdateStatus TZAbstractRODataset::ResultSetRowStatus() {
  if (FResultSet->RowUpdated()) return usModified;
  if (FResultSet->RowInserted()) return usInserted;
  if (FResultSet->RowDeleted()) return usDeleted;
  return usUnmodified;
}

// Asked on every field read: the class looked up once answers, and only a
// result set changed since (out of line) is looked up again.
[[gnu::noinline]] bool TZAbstractRODataset::OtherResultSetClosed() const {
  const auto* Rows = dynamic_cast<const TZAbstractResultSet*>(FResultSet.get());
  return Rows != nullptr && Rows->IsClosed();
}

void TZAbstractRODataset::RaiseResultSetClosed() {
  throw EZDatabaseError(
      "The dataset's result set was closed with its connection's session: open the dataset again");
}

bool TZAbstractRODataset::FetchRows(int RowCount) {
  CheckResultSetOpen();
  TZSQLWaitCursor Cursor(FConnection);
  if (RowCount == 0) {
    while (FetchOneRow()) {
    }
    return true;
  }
  while (static_cast<int>(FCurrentRows.size()) < RowCount && FetchOneRow()) {
  }
  return static_cast<int>(FCurrentRows.size()) >= RowCount;
}

void TZAbstractRODataset::FetchAll() {
  TZSQLWaitCursor Cursor(FConnection);
  FetchRows(0);
  if (Active()) UpdateCursorPos();
}

TGetResult TZAbstractRODataset::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  if (!FResultSet || !Buffer) return grEOF;
  if (ResultSetClosed()) {
    // A read that may fail (a resync after Cancel) shows no rows.
    if (!DoCheck) return grError;
    CheckResultSetOpen();
  }
  TGetResult Result = grOK;
  const int Count = static_cast<int>(FCurrentRows.size());
  switch (GetMode) {
    case gmNext:
      if (FetchNextRecordRow())
        ++FCurrentRow;
      else
        Result = grEOF;
      break;
    case gmPrior:
      CheckBiDirectional();
      if (FCurrentRow > 1 && Count > 0)
        --FCurrentRow;
      else
        Result = grBOF;
      break;
    case gmCurrent:
      if (FCurrentRow < Count) CheckBiDirectional();
      if (FCurrentRow == 0) {
        if (FCurrentRows.empty()) FetchRows(1);
        FCurrentRow = std::min<int>(static_cast<int>(FCurrentRows.size()), 1);
      } else if (!FetchRows(FCurrentRow)) {
        FCurrentRow = std::max(1, std::min<int>(FCurrentRow, static_cast<int>(FCurrentRows.size())));
      }
      Result = FCurrentRows.empty() ? grError : grOK;
      break;
  }
  if (Result == grOK) {
    const int RowNo = FCurrentRows[static_cast<std::size_t>(FCurrentRow - 1)];
    if (FResultSet->GetRow() != RowNo) FResultSet->MoveAbsolute(RowNo);
    auto* RowBuffer = reinterpret_cast<PZRowBuffer>(Buffer);
    FRowAccessor->SetRowBuffer(RowBuffer);
    RowBuffer->Index = RowNo;
    if (FRecordsReadInPlace && (!IsForwardOnly() || FResultSet->GetRow() == RowNo))
      RowBuffer->UpdateType = RecordReadInPlace;
    else
      FetchFromResultSet();
    RowBuffer->BookmarkFlag = static_cast<std::uint8_t>(bfCurrent);
    GetCalcFields(Buffer);
  } else if (Result == grError && DoCheck) {
    throw EZDatabaseError("No more records in the Resultset");
  }
  return Result;
}

// Fetches the row of the next record. On a forward-only result set, the
// record on show is read in place from the row the result set is about to
// leave; when that row becomes the next record's (the result set has a next
// row, shown unfiltered) the record on show is dropped and needs no copy.
bool TZAbstractRODataset::FetchNextRecordRow() {
  const bool Plain = !Filtered() && !FMasterLink->Active() && InSet(FShowRecordTypes, usUnmodified);
  FNextRowReplacesRecord = IsForwardOnly() && Plain && FCurrentRow == static_cast<int>(FCurrentRows.size()) &&
                           FResultSet->GetRow() == FFetchCount && !FResultSet->IsLast();
  try {
    const bool Fetched = FetchRows(FCurrentRow + 1);
    FNextRowReplacesRecord = false;
    return Fetched;
  } catch (...) {
    FNextRowReplacesRecord = false;
    throw;
  }
}

// A forward-only result set cannot come back to a row it leaves: the record
// on show, read in place from that row, gets its values copied first (it
// stays on show at the end of the rows and when the next row is filtered
// out).
void TZAbstractRODataset::KeepRecordLeftBehind() {
  auto* Shown = reinterpret_cast<PZRowBuffer>(ActiveBuffer());
  if (Shown == nullptr || !IsReadInPlace(Shown) || Shown->Index != FResultSet->GetRow()) return;
  CopyRecordReadInPlace(Shown);
}

void TZAbstractRODataset::FetchFromResultSet() {
  CheckResultSetOpen();
  tmx::FetchFromResultSet(FResultSet.get(), FColumnCopyPlan, FRowAccessor.get());
  FRowAccessor->RowBuffer()->UpdateType = utUnmodified;
}

void TZAbstractRODataset::CopyRecordReadInPlace(PZRowBuffer RowBuffer) {
  if (RowBuffer == nullptr || !IsReadInPlace(RowBuffer)) return;
  CheckResultSetOpen();
  const int RowNo = RowBuffer->Index;
  if (!MoveResultSetTo(RowNo)) throw EZDatabaseError("No more records in the Resultset");
  FRowAccessor->SetRowBuffer(RowBuffer);
  FetchFromResultSet();
  RowBuffer->Index = RowNo;
}

void TZAbstractRODataset::PostToResultSet() {
  CheckResultSetOpen();
  tmx::PostToResultSet(FResultSet.get(), FFieldsLookupTable, Fields(), FRowAccessor.get());
}

// --- positioning ----------------------------------------------------------

// A forward-only dataset that has not moved past its first row can still
// read it: the result set stands on it.
void TZAbstractRODataset::InternalFirst() {
  const bool OnFirstRow = FCurrentRows.size() == 1 && FResultSet && FResultSet->GetRow() == FCurrentRows[0];
  if (FCurrentRow > 0 && !OnFirstRow) CheckBiDirectional();
  FCurrentRow = 0;
}

void TZAbstractRODataset::InternalLast() {
  FetchRows(0);
  FCurrentRow = FCurrentRows.empty() ? 0 : static_cast<int>(FCurrentRows.size()) + 1;
}

int TZAbstractRODataset::GetRecordCount() {
  CheckActive();
  if (!IsForwardOnly()) FetchRows(FFetchRow);
  return static_cast<int>(FCurrentRows.size());
}

int TZAbstractRODataset::GetRecNo() {
  if (Active()) UpdateCursorPos();
  return FCurrentRow;
}

void TZAbstractRODataset::SetRecNoImpl(int Value) {
  CheckOpened();
  // Like every other move, leaving the row posts (or cancels) its pending
  // edit first; otherwise the edit would be dropped or land on the new row.
  CheckBrowseMode();
  Value = std::max(1, Value);
  if (Value < FCurrentRow) CheckBiDirectional();
  DoBeforeScroll();
  MoveRecNo(Value);
  DoAfterScroll();
}

void TZAbstractRODataset::MoveRecNo(int Value) {
  FetchRows(Value);
  FCurrentRow = std::min<int>(Value, static_cast<int>(FCurrentRows.size()));
  Resync(0);
  UpdateCursorPos();
}

bool TZAbstractRODataset::GotoRow(int RowNo) {
  const auto It = std::find(FCurrentRows.begin(), FCurrentRows.end(), RowNo);
  if (It == FCurrentRows.end()) return false;
  const int Position = static_cast<int>(It - FCurrentRows.begin()) + 1;
  if (Position < FCurrentRow) CheckBiDirectional();
  FCurrentRow = Position;
  return true;
}

void TZAbstractRODataset::RereadRows() {
  if (!Active() || IsForwardOnly() || !FResultSet) return;
  const int RowNo = FCurrentRow > 0 && FCurrentRow <= static_cast<int>(FCurrentRows.size())
                        ? FCurrentRows[static_cast<std::size_t>(FCurrentRow - 1)]
                        : 0;
  FCurrentRows.clear();
  AppendFilteredRows(1, FFetchCount);
  const auto It = std::find(FCurrentRows.begin(), FCurrentRows.end(), RowNo);
  FCurrentRow = It != FCurrentRows.end() ? static_cast<int>(It - FCurrentRows.begin()) + 1 : 1;
  FCurrentRow = std::min<int>(FCurrentRow, static_cast<int>(FCurrentRows.size()));
  if (IsSortedDataset())
    InternalSort();
  else
    Resync(0);
}

void TZAbstractRODataset::AppendFilteredRows(int From, int To) {
  constexpr int BatchSize = 1024;
  std::uint32_t Passed[BatchSize];
  for (int RowNo = From; RowNo <= To;) {
    std::size_t PassedCount = 0;
    const int Count = DecideRowBatch(RowNo, To, BatchSize, Passed, PassedCount);
    if (Count == 0) {
      if (FilterRow(RowNo)) FCurrentRows.push_back(RowNo);
      ++RowNo;
      continue;
    }
    const std::size_t Start = FCurrentRows.size();
    FCurrentRows.resize(Start + PassedCount);
    for (std::size_t K = 0; K < PassedCount; ++K) FCurrentRows[Start + K] = RowNo + static_cast<int>(Passed[K]);
    RowNo += Count;
  }
  // The result set stands on the last row, as after FilterRow.
  bool Moved = false;
  if (From <= To) SelectRow(To, Moved);
}

// A batch decides what FilterRow would: the row's status, then the filter,
// with no master link or OnFilterRecord to ask and every filter value read
// from the row's own buffer in place (so that no read can raise, whatever
// the order). Rows kept by the source end the batch.
int TZAbstractRODataset::DecideRowBatch(int From, int To, int Count, std::uint32_t* Passed,
                                        std::size_t& PassedCount) {
  if (FCachedRows == nullptr || FMasterLink->Active() || !Filtered() || OnFilterRecord || Filter().empty())
    return 0;
  TZRowAccessor* Row = FCachedRows->SelectFetchedRow(From);
  TZCompiledFilter* Compiled = Row != nullptr ? CompiledFilter() : nullptr;
  if (Compiled == nullptr || !Compiled->ReadsInPlace(Row)) return 0;
  const std::span<const PZRowBuffer> Rows = FCachedRows->FetchedRowBuffers();
  if (static_cast<std::size_t>(From) > Rows.size()) return 0;
  const PZRowBuffer* Batch = Rows.data() + (From - 1);
  const int Available = std::min({Count, To - From + 1, static_cast<int>(Rows.size()) - (From - 1)});
  int Taken = std::max(Available, 0);
  // Looked for in one pass without a branch per row: rows kept by the
  // source are rare.
  bool KeptBySource = false;
  for (int K = 0; K < Taken; ++K) KeptBySource |= Batch[K] == nullptr;
  if (KeptBySource) Taken = static_cast<int>(std::find(Batch, Batch + Taken, nullptr) - Batch);
  unsigned ShownTypes = 0;
  for (const TZRowUpdateType Type : {utUnmodified, utModified, utInserted, utDeleted})
    if (InSet(FShowRecordTypes, BufferStatus(Type))) ShownTypes |= 1U << Type;
  PassedCount = Compiled->SelectBuffers(Batch, static_cast<std::size_t>(Taken), ShownTypes, Passed);
  return Taken;
}

// --- bookmarks and buffers ------------------------------------------------

TRecordBuffer TZAbstractRODataset::AllocRecordBuffer() {
  return FRowAccessor ? reinterpret_cast<TRecordBuffer>(FRowAccessor->AllocBuffer()) : nullptr;
}

void TZAbstractRODataset::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (Buffer && FRowAccessor) FRowAccessor->DisposeBuffer(reinterpret_cast<PZRowBuffer>(Buffer));
  Buffer = nullptr;
}

int TZAbstractRODataset::GetRecordSize() {
  return FRowAccessor ? FRowAccessor->RowSize() : 0;
}

void TZAbstractRODataset::InternalInitRecord(TRecordBuffer Buffer) {
  if (Buffer) FRowAccessor->ClearBuffer(reinterpret_cast<PZRowBuffer>(Buffer), true);
}

void TZAbstractRODataset::ClearCalcFields(TRecordBuffer Buffer) {
  if (!Buffer) return;
  FRowAccessor->SetRowBuffer(reinterpret_cast<PZRowBuffer>(Buffer));
  for (int I = 0; I < FieldCount(); ++I)
    if (Fields()[I]->FieldKind() == fkCalculated || Fields()[I]->FieldKind() == fkLookup)
      FRowAccessor->SetNull(I + 1);
}

// The bookmark is the row's number in the row registry, not its row number
// in the result set: Refresh numbers the rows anew.
void TZAbstractRODataset::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  const std::int32_t Bookmark = FBookmarks.BookmarkOfRow(reinterpret_cast<PZRowBuffer>(Buffer)->Index);
  std::memcpy(Data, &Bookmark, 4);
}

void TZAbstractRODataset::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  reinterpret_cast<PZRowBuffer>(Buffer)->Index = RowOfBookmark(Data);
}

TBookmarkFlag TZAbstractRODataset::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(reinterpret_cast<PZRowBuffer>(Buffer)->BookmarkFlag);
}

void TZAbstractRODataset::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  reinterpret_cast<PZRowBuffer>(Buffer)->BookmarkFlag = static_cast<std::uint8_t>(Value);
}

void TZAbstractRODataset::InternalGotoBookmark(const void* Bookmark) {
  if (!GotoRow(RowOfBookmark(Bookmark))) throw EZDatabaseError("Bookmark was not found");
}

void TZAbstractRODataset::InternalSetToRecord(TRecordBuffer Buffer) {
  GotoRow(reinterpret_cast<PZRowBuffer>(Buffer)->Index);
}

int TZAbstractRODataset::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  if (Bookmark1.size() < 4 || Bookmark2.size() < 4) return 0;
  const int Row1 = RowOfBookmark(Bookmark1.data());
  const int Row2 = RowOfBookmark(Bookmark2.data());
  const auto P1 = std::find(FCurrentRows.begin(), FCurrentRows.end(), Row1);
  const auto P2 = std::find(FCurrentRows.begin(), FCurrentRows.end(), Row2);
  if (P1 == FCurrentRows.end() || P2 == FCurrentRows.end()) return 0;
  return P1 < P2 ? -1 : P1 > P2 ? 1 : 0;
}

bool TZAbstractRODataset::BookmarkValid(const TBookmark& Bookmark) {
  if (!Active() || !FResultSet || Bookmark.size() < 4) return false;
  try {
    const int RowNo = RowOfBookmark(Bookmark.data());
    return RowNo > 0 && std::find(FCurrentRows.begin(), FCurrentRows.end(), RowNo) != FCurrentRows.end();
  } catch (const std::exception&) {
    return false;
  }
}

int TZAbstractRODataset::RowOfBookmark(const void* Bookmark) {
  std::int32_t Number;
  std::memcpy(&Number, Bookmark, 4);
  return RowOfBookmark(Number);
}

int TZAbstractRODataset::RowOfBookmark(std::int32_t Bookmark) {
  TZRowBookmarks::TRow* Row = FBookmarks.Find(Bookmark);
  if (Row == nullptr) return 0;
  if (Row->RowNo > 0) return Row->RowNo;
  if (!FResultSet) return 0;
  const int RowNo = IsForwardOnly() ? 0 : FindRowByIdentity(Row->Identity);
  if (RowNo == 0)
    FBookmarks.Forget(Bookmark);
  else
    FBookmarks.Place(Bookmark, RowNo);
  return RowNo;
}

void TZAbstractRODataset::LeaveBookmarkedRows() {
  if (FBookmarks.Empty()) return;
  // Rows that cannot be read again cannot be told apart after the refresh.
  if (IsForwardOnly() || !FResultSet || ResultSetClosed()) return FBookmarks.Clear();
  // A bookmark not yet found again since the last refresh is found first,
  // so that it leaves its row as the row stands now (an edit may have
  // changed the row's key since).
  for (const std::int32_t Bookmark : FBookmarks.Unplaced()) RowOfBookmark(Bookmark);
  FBookmarks.LeaveRows(
      [this](int RowNo, TZVariantDynArray& Identity) { return IdentityOfRow(RowNo, Identity); });
}

const TZFieldRefs& TZAbstractRODataset::IdentityFields() {
  if (FIdentityDefined) return FIdentityFields;
  FIdentityFields = KeyFieldsOfResultSet();
  FIdentityIsKey = !FIdentityFields.empty();
  if (!FIdentityIsKey)
    for (int I = 0; I < FieldCount(); ++I) {
      TField* Field = Fields()[I];
      if (Field->FieldKind() == fkData && Field->FieldNo() > 0) FIdentityFields.push_back(Field);
    }
  FIdentityDefined = true;
  return FIdentityFields;
}

bool TZAbstractRODataset::IdentityIsKey() {
  IdentityFields();
  return FIdentityIsKey;
}

// The primary key as the row cache's own resolver writes rows back by it;
// empty when a key column has no data field.
TZFieldRefs TZAbstractRODataset::KeyFieldsOfResultSet() {
  const Ref<IZCachedResolver> Native = FCachedRows != nullptr ? FCachedRows->GetNativeResolver() : nullptr;
  auto* Resolver = dynamic_cast<TZGenericCachedResolver*>(Native.get());
  if (Resolver == nullptr) return {};
  TZResolverParameters Key;
  try {
    Key = Resolver->KeyColumns();
  } catch (const std::exception&) {
    return {};
  }
  TZFieldRefs KeyFields;
  for (const TZResolverParameter& Column : Key) {
    TField* Found = nullptr;
    for (int I = 0; I < FieldCount() && Found == nullptr; ++I) {
      TField* Field = Fields()[I];
      if (Field->FieldKind() == fkData && Field->FieldNo() == Column.ColumnIndex) Found = Field;
    }
    if (Found == nullptr) return {};
    KeyFields.push_back(Found);
  }
  return KeyFields;
}

bool TZAbstractRODataset::IdentityOfRow(int RowNo, TZVariantDynArray& Identity) {
  bool Moved = false;
  TZRowAccessor* Row = SelectRow(RowNo, Moved);
  if (!Moved || RowStatus(Row) == usDeleted || IdentityFields().empty()) return false;
  try {
    Identity = RetrieveDataFieldsFromResultSet(IdentityFields(), FResultSet.get());
  } catch (const EZValueNotHeld&) {
    return false;
  }
  for (std::size_t I = 0; I < Identity.size(); ++I)
    HoldMomentAt(Identity[I], FractionDigitsOf(IdentityFields()[I]));
  return true;
}

// The places of a second a moment column holds: its scale, else the
// microsecond, the finest a moment read as a double tells apart.
int TZAbstractRODataset::FractionDigitsOf(TField* Field) {
  const int Scale = FResultSet->GetMetaData()->GetScale(Field->FieldNo());
  return Scale >= 1 && Scale <= 6 ? Scale : 6;
}

// With a primary key read exactly the first row holding it is the row;
// otherwise every row is asked, and a second one holding the same values
// makes the bookmark ambiguous: it then finds neither.
int TZAbstractRODataset::FindRowByIdentity(const TZVariantDynArray& Identity) {
  const bool FirstIsTheRow = IdentityIsKey() && std::all_of(Identity.begin(), Identity.end(),
                                                            [](const TZVariant& V) { return HeldExactly(V); });
  TZSQLWaitCursor Cursor(FConnection);
  CheckResultSetOpen();
  int Found = 0;
  TZVariantDynArray Values;
  for (int RowNo = 1; RowNo <= FFetchCount || FetchOneRow(); ++RowNo) {
    if (!IdentityOfRow(RowNo, Values) || !SameHeldValues(Values, Identity)) continue;
    if (Found != 0) return 0;
    Found = RowNo;
    if (FirstIsTheRow) break;
  }
  return Found;
}

TUpdateStatus TZAbstractRODataset::UpdateStatusImpl() {
  if (!FResultSet || FCurrentRow < 1 || FCurrentRows.empty()) return usUnmodified;
  FResultSet->MoveAbsolute(FCurrentRows[static_cast<std::size_t>(
      std::min<int>(FCurrentRow, static_cast<int>(FCurrentRows.size())) - 1)]);
  return ResultSetRowStatus();
}

// --- refresh and posting --------------------------------------------------

// The "KeyFields" property, else every data field that can serve as a key.
TZFieldRefs TZAbstractRODataset::DefineKeyFieldRefs() {
  std::string KeyList = FProperties->Values("KeyFields");
  if (KeyList.empty()) {
    CheckConnected();
    KeyList = DefineKeyFields(Fields(), DbcConnection()->GetMetadata()->GetIdentifierConvertor().get());
  }
  bool OnlyData = true;
  return KeyList.empty() ? TZFieldRefs() : DefineFields(KeyList, OnlyData);
}

std::string TZAbstractRODataset::PSGetKeyFields() {
  std::string Names;
  for (TField* Field : DefineKeyFieldRefs()) Names += (Names.empty() ? "" : ";") + Field->FieldName();
  return Names;
}

// The current row is found again as a bookmark finds its row (by its
// primary key, else every column, held exactly and held by that row alone),
// so that a row another session changed is still the current one and an
// inexact value never lands the cursor on another row. "KeyFields" names
// the fields it is located by instead.
void TZAbstractRODataset::InternalRefresh() {
  if (!Active()) return;
  const bool HasRow = FCurrentRow > 0 && FCurrentRow <= static_cast<int>(FCurrentRows.size());
  const bool ByKeyFields = !FProperties->Values("KeyFields").empty();
  std::string Names;
  std::vector<Variant> Values;
  if (HasRow && ByKeyFields) TakeKeyFieldValues(Names, Values);
  std::int32_t Mark = 0;
  bool MarkLent = false;
  if (HasRow && !ByKeyFields) {
    const int RowNo = FCurrentRows[static_cast<std::size_t>(FCurrentRow - 1)];
    MarkLent = FBookmarks.HasBookmarkOfRow(RowNo);
    Mark = FBookmarks.BookmarkOfRow(RowNo);
  }
  LeaveBookmarkedRows();
  DisableControls();
  FRefreshInProgress = true;
  try {
    // Fields, buffers and field definitions stay; only the cursor is new.
    InternalClose();
    InternalOpen();
    DoBeforeScroll();
    // Found again, the cursor moves there as Locate moves and says so;
    // otherwise it stays where the reopen left it and that is a scroll too.
    bool Found = false;
    if (HasRow && ByKeyFields && !Values.empty())
      Found = Locate(Names, Values.size() == 1 ? Values[0] : Variant::FromArray(Values), 0);
    else if (HasRow && !ByKeyFields)
      Found = ScrollToBookmarkedRow(Mark);
    if (!MarkLent) FBookmarks.Forget(Mark);
    if (!Found) {
      DoBeforeScroll();
      DoAfterScroll();
    }
  } catch (...) {
    if (!MarkLent) FBookmarks.Forget(Mark);
    FRefreshInProgress = false;
    EnableControls();
    throw;
  }
  FRefreshInProgress = false;
  EnableControls();
}

// The values of the "KeyFields" fields of the current row.
void TZAbstractRODataset::TakeKeyFieldValues(std::string& Names, std::vector<Variant>& Values) {
  if (!FResultSet->MoveAbsolute(FCurrentRows[static_cast<std::size_t>(FCurrentRow - 1)])) return;
  for (TField* Field : DefineKeyFieldRefs()) {
    // A value the row cannot hold (a money beyond the currency range)
    // cannot be searched for: the row is found by the others.
    TZVariantDynArray Value;
    try {
      Value = RetrieveDataFieldsFromResultSet({Field}, FResultSet.get());
    } catch (const EZValueNotHeld&) {
      continue;
    }
    Names += (Names.empty() ? "" : ";") + Field->FieldName();
    Values.push_back(ExactVariantOf(Value.at(0)));
  }
}

// Locate's move to the row a bookmark stands on (shown rows only).
bool TZAbstractRODataset::ScrollToBookmarkedRow(std::int32_t Mark) {
  DoBeforeScroll();
  const int RowNo = RowOfBookmark(Mark);
  const auto It = std::find(FCurrentRows.begin(), FCurrentRows.end(), RowNo);
  return ScrollToFound(RowNo > 0 && It != FCurrentRows.end() ? static_cast<int>(It - FCurrentRows.begin()) + 1 : 0);
}

bool TZAbstractRODataset::ScrollToFound(int Position) {
  SetFound(Position > 0);
  if (Position > 0) {
    MoveRecNo(Position);
    DoAfterScroll();
  }
  return Position > 0;
}

void TZAbstractRODataset::InternalPost() {
  if (!FRequestLive) RaiseReadOnlyError();
  for (int I = 0; I < FieldCount(); ++I) {
    TField* Field = Fields()[I];
    if (Field->FieldKind() != fkData || !Field->Required() || Field->ReadOnly() || !Field->IsNull()) continue;
    if (State() == dsInsert && Field->FieldNo() > 0) {
      Ref<IZResultSetMetadata> Metadata = FResultSet->GetMetaData();
      if (Metadata->HasDefaultValue(Field->FieldNo()) || Metadata->IsAutoIncrement(Field->FieldNo()))
        continue;
    }
    throw EZDatabaseError("Field " + Field->DisplayName() + " is required, but not supplied.");
  }
}

void TZAbstractRODataset::InternalAddRecord(TRecordBuffer, bool) {
  RaiseReadOnlyError();
}
void TZAbstractRODataset::InternalDelete() {
  RaiseReadOnlyError();
}

// --- field data exchange --------------------------------------------------

// Fields not made from a column (calculated, lookup, added by the program)
// are found by the map (out of line: every field read asks DefineFieldIndex).
[[gnu::noinline]] int TZAbstractRODataset::AddedFieldIndex(const TField* Field) const {
  const auto It = FFieldIndices.find(Field);
  return It != FFieldIndices.end() ? It->second : 0;
}

bool TZAbstractRODataset::GetStateBuffer(PZRowBuffer& RowBuffer) {
  switch (State()) {
    case dsBrowse:
    case dsBlockRead:
      RowBuffer = IsEmpty() ? nullptr : reinterpret_cast<PZRowBuffer>(ActiveBuffer());
      break;
    case dsEdit:
    case dsInsert:
      RowBuffer = reinterpret_cast<PZRowBuffer>(ActiveBuffer());
      break;
    case dsCalcFields:
      RowBuffer = reinterpret_cast<PZRowBuffer>(CalcBuffer());
      break;
    case dsOldValue:
    case dsNewValue:
    case dsCurValue:
      RowBuffer = ValueStateRecord();
      break;
    default:
      RowBuffer = nullptr;
      break;
  }
  return RowBuffer != nullptr;
}

// The current row's values for the old-, new- or current-value state, read
// into their buffer once per row (kept out of line: every field read of the
// browsing state passes GetActiveBuffer).
[[gnu::noinline]] PZRowBuffer TZAbstractRODataset::ValueStateRecord() {
  if (FCurrentRow < 1 || FCurrentRow > static_cast<int>(FCurrentRows.size()) || !FResultSet) return nullptr;
  const int RowNo = FCurrentRows[static_cast<std::size_t>(FCurrentRow - 1)];
  if (FResultSet->GetRow() != RowNo) CheckBiDirectional();
  PZRowBuffer Cached = ValueStateBuffer();
  if (Cached->Index != RowNo) {
    FRowAccessor->SetRowBuffer(Cached);
    FRowAccessor->ClearBuffer(Cached, true);
    if (!MoveResultSetTo(RowNo)) return nullptr;
    Ref<IZCachedResultSet> CachedSet = Supports<IZCachedResultSet>(FResultSet);
    if (State() == dsOldValue && CachedSet) CachedSet->MoveToInitialRow();
    FetchFromResultSet();
    Cached->Index = RowNo;
    FResultSet->MoveToCurrentRow();
  }
  return Cached;
}

// A forward-only row cannot have been changed: its old, new and current
// values are one, read into one buffer made when first asked for (by a
// filter event, say), not at open.
PZRowBuffer TZAbstractRODataset::ValueStateBuffer() {
  if (!IsForwardOnly()) return State() == dsOldValue ? FOldRowBuffer : FNewRowBuffer;
  if (!FNewRowBuffer) {
    FNewRowBuffer = FRowAccessor->AllocBuffer();
    FRowAccessor->ClearBuffer(FNewRowBuffer, true);
  }
  return FNewRowBuffer;
}

bool TZAbstractRODataset::UseRawStrings() const {
  const PZConSettings S = FRowAccessor->ConSettings();
  const std::uint16_t Client = S->ClientCodePage ? S->ClientCodePage->CP : zCP_NONE;
  return FRowAccessor->IsRaw() && (Client == S->CTRL_CP || Client == 20127 || ZOSCodePage == Client);
}

void TZAbstractRODataset::ReadStringField(TField* Field, char* Buffer) {
  const int C = DefineFieldIndex(Field);
  // The field's buffer holds its size (at least StringBound) and a zero.
  const std::size_t Bound = static_cast<std::size_t>(std::max(StringBound, Field->Size()));
  bool IsNull = false;
  std::size_t Len = 0;
  std::string Converted;
  const char* P = nullptr;
  if (UseRawStrings()) {
    P = FRowAccessor->GetPAnsiChar(C, IsNull, Len);
  } else {
    const char16_t* W = FRowAccessor->GetPWideChar(C, IsNull, Len);
    const PZConSettings S = FRowAccessor->ConSettings();
    Converted = PUnicodeToRaw(W, IsNull ? 0 : Len, S->CTRL_CP ? S->CTRL_CP : zCP_UTF8);
    P = Converted.data();
    Len = Converted.size();
  }
  if (IsNull || !P) Len = 0;
  Len = std::min(Len, Bound);
  if (Len) std::memcpy(Buffer, P, Len);
  Buffer[Len] = '\0';
}

void TZAbstractRODataset::ReadWideStringField(TField* Field, char16_t* Buffer) {
  const int C = DefineFieldIndex(Field);
  const std::size_t Bound = static_cast<std::size_t>(std::max(StringBound, Field->Size() * 2) / 2);
  bool IsNull = false;
  std::size_t Len = 0;
  const char16_t* P = FRowAccessor->GetPWideChar(C, IsNull, Len);
  if (IsNull || !P) Len = 0;
  Len = std::min(Len, Bound);
  if (Len) std::memcpy(Buffer, P, Len * 2);
  Buffer[Len] = u'\0';
}

void TZAbstractRODataset::WriteStringField(TField* Field, const char* Text) {
  const int C = DefineFieldIndex(Field);
  const std::size_t Len = std::strlen(Text);
  if (UseRawStrings()) {
    // A US-ASCII client takes the controls' bytes as they come: only text
    // within ASCII is the same in both.
    const PZConSettings S = FRowAccessor->ConSettings();
    if (S->ClientCodePage && S->ClientCodePage->CP == 20127 && S->CTRL_CP != 20127)
      CheckClientCodePageHolds(Field, PRawToUnicode(Text, Len, S->CTRL_CP ? S->CTRL_CP : zCP_UTF8));
    FRowAccessor->SetPAnsiChar(C, Text, &Len);
  } else {
    const PZConSettings S = FRowAccessor->ConSettings();
    const UnicodeString W = PRawToUnicode(Text, Len, S->CTRL_CP ? S->CTRL_CP : zCP_UTF8);
    CheckClientCodePageHolds(Field, W);
    std::size_t WLen = W.size();
    FRowAccessor->SetPWideChar(C, W.data(), &WLen);
  }
}

void TZAbstractRODataset::WriteWideStringField(TField* Field, const char16_t* Text) {
  const int C = DefineFieldIndex(Field);
  const std::size_t Len = std::char_traits<char16_t>::length(Text);
  CheckClientCodePageHolds(Field, UnicodeString(Text, Len));
  FRowAccessor->SetPWideChar(C, Text, &Len);
}

// A raw row keeps its text in the client's code page, whose encoder puts "?"
// for a character the page cannot hold: such a text is refused instead of
// being stored changed, and the record keeps the field's text as it was.
void TZAbstractRODataset::CheckClientCodePageHolds(TField* Field, const UnicodeString& Text) const {
  if (!FRowAccessor->IsRaw()) return;
  const PZConSettings S = FRowAccessor->ConSettings();
  const std::uint16_t Client = S->ClientCodePage ? S->ClientCodePage->CP : zCP_NONE;
  const std::uint16_t CP = Client == zCP_NONE ? ZOSCodePage : Client;
  const RawByteString Raw = PUnicodeToRaw(Text.data(), Text.size(), CP);
  if (PRawToUnicode(Raw.data(), Raw.size(), CP) == Text) return;
  const std::string Charset = S->ClientCodePage ? ZUnicodeToRaw(S->ClientCodePage->Name, zCP_UTF8) : "";
  throw EZDatabaseError("Field " + Field->DisplayName() + " was given characters that the connection's character set " +
                        Charset + " cannot hold");
}

bool TZAbstractRODataset::GetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
  FNativeFormatOverloadCalled =
      NativeFormat || Field->DataType() == ftBCD || Field->DataType() == ftWideString;
  return GetFieldData(Field, Buffer);
}

// The record of the current state and the field's accessor column C; Column
// is the result-set column when the record is read in place, else 0.
inline bool TZAbstractRODataset::FindFieldValue(TField* Field, PZRowBuffer& RowBuffer, int& C, int& Column) {
  if (!GetActiveBuffer(RowBuffer)) return false;
  C = DefineFieldIndex(Field);
  if (C < 1) return false;
  Column = IsReadInPlace(RowBuffer) ? FResultColumns[static_cast<std::size_t>(C - 1)] : 0;
  return true;
}

bool TZAbstractRODataset::GetFieldData(TField* Field, void* Buffer) {
  PZRowBuffer RowBuffer;
  int C, Column;
  if (!FindFieldValue(Field, RowBuffer, C, Column)) return false;
  if (Column > 0) return ReadFieldInPlace(Field, Column, RowBuffer->Index, Buffer);
  return ReadCopiedField(Field, C, RowBuffer, Buffer);
}

bool TZAbstractRODataset::GetDecimalText(TField* Field, std::string& Text) {
  PZRowBuffer RowBuffer;
  int C, Column;
  if (!FindFieldValue(Field, RowBuffer, C, Column)) return false;
  if (Column > 0) {
    CheckResultSetOpen();
    if (!MoveResultSetTo(RowBuffer->Index) || FResultSet->IsNull(Column)) return false;
    Text = ColumnDecimalText(FResultSet.get(), Column);
    return true;
  }
  FRowAccessor->SetRowBuffer(RowBuffer);
  bool IsNull = false;
  std::size_t Len = 0;
  const char* P = FRowAccessor->GetPAnsiChar(C, IsNull, Len);
  if (IsNull || P == nullptr) return false;
  Text.assign(P, Len);
  return true;
}

// Kept out of line: records read in place do not pay for its size.
[[gnu::noinline]] bool TZAbstractRODataset::ReadCopiedField(TField* Field, int C, PZRowBuffer RowBuffer,
                                                            void* Buffer) {
  FRowAccessor->SetRowBuffer(RowBuffer);
  bool IsNull = FRowAccessor->IsNull(C);
  if (IsBlobType(Field->DataType())) {
    if (IsNull) return false;
    Ref<IZBlob> Blob = FRowAccessor->GetBlob(C, IsNull);
    return Blob && !Blob->IsEmpty();
  }
  if (Field->DataType() == ftDataSet) return false;
  if (!Buffer) return !IsNull;
  switch (Field->DataType()) {
    case ftString:
    case ftFixedChar:
      ReadStringField(Field, static_cast<char*>(Buffer));
      break;
    case ftWideString:
    case ftFixedWideChar:
      ReadWideStringField(Field, static_cast<char16_t*>(Buffer));
      break;
    case ftCurrency: {
      const double V = FRowAccessor->GetDouble(C, IsNull);
      std::memcpy(Buffer, &V, 8);
      break;
    }
    case ftExtended:
      // The row keeps the decimal's exact text; the field holds its 80-bit value.
      PutExtended(Buffer, FRowAccessor->GetBigDecimal(C, IsNull));
      break;
    case ftBCD: {
      const Currency V = FRowAccessor->GetCurrency(C, IsNull);
      if (FNativeFormatOverloadCalled) {
        std::memcpy(Buffer, &V.Scaled, 8);
      } else {
        const TBcd Bcd = CurrToBCD(V, 32, 4);
        std::memcpy(Buffer, &Bcd, sizeof Bcd);
      }
      break;
    }
    case ftDate: {
      const std::int32_t V = DateTimeToTimeStamp(FRowAccessor->GetDate(C, IsNull)).Date;
      std::memcpy(Buffer, &V, 4);
      break;
    }
    case ftTime: {
      const TDateTime Time = FRowAccessor->GetTime(C, IsNull);
      const std::int32_t V = IsNull ? 0 : TimeFieldValue(Time, Field);
      std::memcpy(Buffer, &V, 4);
      break;
    }
    case ftDateTime: {
      const double V = TimeStampToMSecs(DateTimeToTimeStamp(FRowAccessor->GetTimestamp(C, IsNull)));
      std::memcpy(Buffer, &V, 8);
      break;
    }
    case ftBytes:
    case ftVarBytes: {
      std::uint32_t Len = 0;
      const void* P = FRowAccessor->GetBytes(C, IsNull, Len);
      Len = std::min<std::uint32_t>(Len, static_cast<std::uint32_t>(std::max(Field->Size(), 0)));
      auto* Out = static_cast<std::uint8_t*>(Buffer);
      if (Field->DataType() == ftVarBytes) {
        const auto Len16 = static_cast<std::uint16_t>(Len);
        std::memcpy(Out, &Len16, 2);
        Out += 2;
      }
      if (Len) std::memcpy(Out, P, Len);
      if (Field->DataType() == ftBytes && static_cast<int>(Len) < Field->Size())
        std::memset(Out + Len, 0, static_cast<std::size_t>(Field->Size()) - Len);
      break;
    }
    case ftGuid: {
      std::uint32_t Len = 0;
      const void* P = FRowAccessor->GetBytes(C, IsNull, Len);
      TGUID Guid;
      if (!IsNull && Len >= 16) std::memcpy(&Guid, P, 16);
      const std::string Text = IsNull || Len < 16 ? std::string() : GUIDToRaw(Guid);
      std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
      break;
    }
    default: {
      // The slot as the row accessor lays it out (its size, not the metadata's).
      const void* Slot = FRowAccessor->GetColumnData(C, IsNull);
      std::memcpy(Buffer, Slot, static_cast<std::size_t>(FRowAccessor->GetColumnDataSize(C)));
      break;
    }
  }
  return !IsNull;
}

// The field types whose value read from the result set is the one a copy
// of the row would give (text only as the client's bytes, unconverted).
bool TZAbstractRODataset::CanReadInPlace(const TZColumnCopy& Copy) const {
  switch (Copy.Type) {
    case ftString:
    case ftFixedChar:
      return FRowAccessor->IsRaw() && UseRawStrings();
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftSingle:
    case ftExtended:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return true;
    default:
      return false;
  }
}

namespace {

// Writes a value read by ReadScalarColumn into a field's buffer, in the form
// GetFieldData gives the value of a row copy.
struct TZFieldBufferSink {
  void* Buffer;
  bool NativeFormat;
  const TField* Field;

  template <class T>
  void Put(T Value, std::size_t Size = sizeof(T)) const {
    if (Buffer) std::memcpy(Buffer, &Value, Size);
  }
  template <class T>
  void operator()(T Value) const {
    Put(Value);
  }
  void operator()(bool V) const { Put(static_cast<std::int16_t>(V ? -1 : 0)); }
  void operator()(Extended V) const {
    if (Buffer) PutExtended(Buffer, V);
  }
  void operator()(Currency V) const {
    if (!Buffer) return;
    if (NativeFormat) {
      Put(V.Scaled);
    } else {
      const TBcd Bcd = CurrToBCD(V, 32, 4);
      std::memcpy(Buffer, &Bcd, sizeof Bcd);
    }
  }
  void operator()(TZDateValue V) const { Put(DateTimeToTimeStamp(std::trunc(V.Value)).Date); }
  void operator()(TZTimeValue V) const {
    if (Buffer) Put(TimeFieldValue(V.Value, Field));
  }
  void operator()(TZTimestampValue V) const { Put(TimeStampToMSecs(DateTimeToTimeStamp(V.Value))); }
};

}  // namespace

// Each value is read by the getter a row copy uses for the field's type and
// given as GetFieldData gives the copied value.
inline bool TZAbstractRODataset::ReadFieldInPlace(TField* Field, int Column, int RowNo, void* Buffer) {
  CheckResultSetOpen();
  IZResultSet* RS = FResultSet.get();
  if (RS->GetRow() != RowNo && !RS->MoveAbsolute(RowNo)) return false;
  const TFieldType Type = Field->DataType();
  if (Type == ftString || Type == ftFixedChar) {
    std::size_t Len = 0;
    const char* P = RS->GetPAnsiChar(Column, Len);
    if (Buffer) {
      if (RS->WasNull() || !P) Len = 0;
      Len = std::min(Len, static_cast<std::size_t>(std::max(StringBound, Field->Size())));
      if (Len) std::memcpy(Buffer, P, Len);
      static_cast<char*>(Buffer)[Len] = '\0';
    }
  } else {
    try {
      if (!ReadScalarColumn(RS, Column, Type, TZFieldBufferSink{Buffer, FNativeFormatOverloadCalled, Field}))
        return false;
    } catch (const EZValueNotHeld&) {
      // A value the row could not hold is present all the same: only a read
      // of the value itself raises.
      if (Buffer) throw;
      return true;
    }
  }
  return !RS->WasNull();
}

void TZAbstractRODataset::SetFieldData(TField* Field, const void* Buffer, bool NativeFormat) {
  FNativeFormatOverloadCalled =
      NativeFormat || Field->DataType() == ftBCD || Field->DataType() == ftWideString;
  SetFieldData(Field, Buffer);
}

bool TZAbstractRODataset::GetFieldDecimalText(TField* Field, std::string& Text) {
  if (Field->DataType() == ftCurrency) return GetMoneyText(Field, Text);
  PZRowBuffer RowBuffer;
  if (Field->DataType() != ftExtended || !GetActiveBuffer(RowBuffer) || DefineFieldIndex(Field) < 1)
    return false;
  // A NULL decimal has no text.
  if (!GetDecimalText(Field, Text)) Text.clear();
  return true;
}

std::string TZAbstractRODataset::DecimalTextOfColumn(const TField* Field, const std::string& Text) {
  std::string Plain;
  const int Column = Field->FieldNo();
  if (Column < 1 || !FResultSet || !PlainDecimalOf(Text, Plain)) return Text;
  Ref<IZResultSetMetadata> Metadata = FResultSet->GetMetaData();
  if (Metadata->GetPrecision(Column) <= 0 ||
      !DbcConnection()->GetMetadata()->GetDatabaseInfo()->RoundsDecimalsToTheirScale())
    return Text;
  return DecimalTextAtScale(Plain, Metadata->GetScale(Column));
}

bool TZAbstractRODataset::SetFieldDecimalText(TField* Field, const std::string& Typed) {
  if (Field->DataType() == ftBCD) {
    SetCurrencyField(Field, CurrencyAtFieldPlaces(Field, Typed));
    return true;
  }
  if (Field->DataType() == ftCurrency) return SetMoneyField(Field, Typed);
  if (Field->DataType() != ftExtended) return false;
  const std::string Text = DecimalTextOfColumn(Field, Typed);
  // The validation sees the field's floating value.
  long double Value = 0;
  TextToLongDouble(Text, Value);
  std::uint8_t Native[16] = {};
  PutExtended(Native, Value);
  const int C = BeginFieldWrite(Field, Native);
  std::size_t Len = Text.size();
  FRowAccessor->SetPAnsiChar(C, Text.data(), &Len);
  EndFieldWrite(Field);
  return true;
}

// Money keeps the places of its column (a PostgreSQL money the session's
// fraction digits): the decimal text is rounded to them once, half away from
// zero as the server rounds; a value beyond the currency range is refused.
Currency TZAbstractRODataset::CurrencyAtFieldPlaces(TField* Field, const std::string& Text) {
  if (const auto Value = CurrencyOfDecimalText(Text, std::clamp(Field->Size(), 0, 4))) return *Value;
  throw EZDatabaseError("Value " + Text + " of field " + Field->DisplayName() + " is out of the range of a currency");
}

// A currency field over a column of money (a lookup field of money, whose
// calculated column is one) holds the currency whole: its double holds 15
// digits, and 922337203685477.57 went past the currency range through it.
bool TZAbstractRODataset::HoldsMoney(TField* Field, PZRowBuffer& RowBuffer, int& C, int& Column) {
  if (!FindFieldValue(Field, RowBuffer, C, Column)) return false;
  return (Column > 0 ? FResultSet->GetMetaData()->GetColumnType(Column) : FRowAccessor->GetColumnType(C)) ==
         stCurrency;
}

bool TZAbstractRODataset::GetMoneyText(TField* Field, std::string& Text) {
  PZRowBuffer RowBuffer;
  int C, Column;
  if (!HoldsMoney(Field, RowBuffer, C, Column)) return false;
  bool IsNull = false;
  Currency Value;
  if (Column > 0) {
    CheckResultSetOpen();
    if (!MoveResultSetTo(RowBuffer->Index)) return false;
    Value = FResultSet->GetCurrency(Column);
    IsNull = FResultSet->WasNull();
  } else {
    FRowAccessor->SetRowBuffer(RowBuffer);
    Value = FRowAccessor->GetCurrency(C, IsNull);
  }
  Text = IsNull ? std::string() : CurrencyDecimalText(Value);
  return true;
}

bool TZAbstractRODataset::SetMoneyField(TField* Field, const std::string& Text) {
  PZRowBuffer RowBuffer;
  int C, Column;
  if (!HoldsMoney(Field, RowBuffer, C, Column)) return false;
  const std::optional<Currency> Value = CurrencyOfDecimalText(Text);
  if (!Value)
    throw EZDatabaseError("Value " + Text + " of field " + Field->DisplayName() + " is out of the range of a currency");
  // The validation sees the field's floating value.
  const double Native = static_cast<double>(Value->Scaled) / Currency::Scale;
  C = BeginFieldWrite(Field, &Native);
  FRowAccessor->SetCurrency(C, *Value);
  EndFieldWrite(Field);
  return true;
}

void TZAbstractRODataset::SetCurrencyField(TField* Field, Currency Value) {
  const int C = BeginFieldWrite(Field, &Value.Scaled);
  FRowAccessor->SetCurrency(C, Value);
  EndFieldWrite(Field);
}

int TZAbstractRODataset::BeginFieldWrite(TField* Field, const void* Buffer) {
  if (!Active()) throw EZDatabaseError("Operation is not allowed for closed dataset");
  if (Field->FieldKind() == fkData && !FRequestLive) RaiseReadOnlyError();
  const TDataSetState S = State();
  if (Field->ReadOnly() && Field->FieldKind() != fkLookup && S != dsSetKey && S != dsCalcFields &&
      S != dsFilter && S != dsBlockRead && S != dsInternalCalc && S != dsOpening)
    DatabaseErrorFmt(SFieldCannotBeModified, Field->DisplayName(), this);
  if (S != dsEdit && S != dsInsert && S != dsSetKey && S != dsCalcFields && S != dsFilter &&
      S != dsNewValue && S != dsInternalCalc)
    DatabaseError(SNotEditing, this);
  PZRowBuffer RowBuffer;
  if (!GetActiveBuffer(RowBuffer)) throw EZDatabaseError("Row data is not available");
  if (S == dsEdit || S == dsInsert) Field->Validate(Buffer);
  FRowAccessor->SetRowBuffer(RowBuffer);
  return DefineFieldIndex(Field);
}

void TZAbstractRODataset::EndFieldWrite(TField* Field) {
  const TDataSetState S = State();
  if (S != dsCalcFields && S != dsFilter && S != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
  if (Field->FieldKind() == fkData) {
    if (FOldRowBuffer) FOldRowBuffer->Index = -1;
    if (FNewRowBuffer) FNewRowBuffer->Index = -1;
  }
}

void TZAbstractRODataset::SetFieldData(TField* Field, const void* Buffer) {
  const int C = BeginFieldWrite(Field, Buffer);
  if (!Buffer) {
    FRowAccessor->SetNull(C);
  } else {
    switch (Field->DataType()) {
      case ftString:
      case ftFixedChar:
        WriteStringField(Field, static_cast<const char*>(Buffer));
        break;
      case ftWideString:
      case ftFixedWideChar:
        WriteWideStringField(Field, static_cast<const char16_t*>(Buffer));
        break;
      case ftCurrency: {
        double V;
        std::memcpy(&V, Buffer, 8);
        const std::optional<Currency> Value = CurrencyOfFloat(V);
        if (!Value)
          throw EZDatabaseError("Value " + ShortestFloatText(V) + " of field " + Field->DisplayName() +
                                " is out of the range of a currency");
        FRowAccessor->SetCurrency(C, *Value);
        break;
      }
      case ftExtended:
        FRowAccessor->SetBigDecimal(C, TakeExtended(Buffer));
        break;
      case ftBCD: {
        if (FNativeFormatOverloadCalled) {
          std::int64_t Scaled;
          std::memcpy(&Scaled, Buffer, 8);
          FRowAccessor->SetCurrency(C, CurrencyAtFieldPlaces(Field, CurrencyDecimalText(Currency::FromScaled(Scaled))));
        } else {
          TBcd Bcd;
          std::memcpy(&Bcd, Buffer, sizeof Bcd);
          FRowAccessor->SetBigDecimal(C, static_cast<Extended>(BCDToCurr(Bcd).Scaled) / Currency::Scale);
        }
        break;
      }
      case ftDate:
      case ftDateTime: {
        TTimeStamp TS;
        if (Field->DataType() == ftDate) {
          std::memcpy(&TS.Date, Buffer, 4);
        } else {
          double Ms;
          std::memcpy(&Ms, Buffer, 8);
          TS = MSecsToTimeStamp(Ms);
        }
        FRowAccessor->SetTimestamp(C, TimeStampToDateTime(TS));
        break;
      }
      case ftTime: {
        TTimeStamp TS{0, DateDelta};
        std::memcpy(&TS.Time, Buffer, 4);
        FRowAccessor->SetTime(C, TimeStampToDateTime(TS));
        break;
      }
      case ftBytes:
        FRowAccessor->SetBytes(C, Buffer, static_cast<std::uint32_t>(Field->Size()));
        break;
      case ftVarBytes: {
        std::uint16_t Len;
        std::memcpy(&Len, Buffer, 2);
        FRowAccessor->SetBytes(C, static_cast<const std::uint8_t*>(Buffer) + 2, Len);
        break;
      }
      case ftGuid: {
        TBytes Guid(16);
        ValidGUIDToBinary(static_cast<const char*>(Buffer), Guid.data());
        FRowAccessor->SetBytes(C, Guid);
        break;
      }
      default: {
        bool IsNull;
        void* Slot = FRowAccessor->GetColumnData(C, IsNull);
        std::memcpy(Slot, Buffer, static_cast<std::size_t>(FRowAccessor->GetColumnDataSize(C)));
        FRowAccessor->SetNotNull(C);
        break;
      }
    }
  }
  EndFieldWrite(Field);
}

std::unique_ptr<TStream> TZAbstractRODataset::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  CheckActive();
  PZRowBuffer RowBuffer;
  if (IsBlobType(Field->DataType()) && GetActiveBuffer(RowBuffer)) {
    const int C = DefineFieldIndex(Field);
    FRowAccessor->SetRowBuffer(RowBuffer);
    bool IsNull = false;
    Ref<IZBlob> Blob = FRowAccessor->GetBlob(C, IsNull);
    if (Mode != bmRead) {
      // Writes never touch the object the row held before.
      if (Blob) Blob = Blob->Clone(Mode == bmWrite);
      FRowAccessor->SetBlob(C, Blob);
    }
    return std::make_unique<TZBlobStream>(Field, Blob, Mode, FRowAccessor->ConSettings());
  }
  return std::make_unique<TMemoryStream>();
}

// A decimal (or a fixed-places double) gets a decimal field of its own, and
// a single-precision column a single field, but a float field declared for
// either stays valid, as forms declared before those fields rely on: it holds
// a decimal, however wide, as the nearest double, and a single exactly.
bool TZAbstractRODataset::IsFloatFieldOfNarrowerColumn(TField* Field, const TFieldDef& FieldDef) const {
  return Field->DataType() == ftFloat && (FieldDef.DataType() == ftExtended || FieldDef.DataType() == ftSingle);
}

void TZAbstractRODataset::CheckFieldCompatibility(TField* Field, const TFieldDef& FieldDef) {
  auto Base = [](TFieldType T) {
    switch (T) {
      case ftBCD:
      case ftFMTBcd:
        return ftFloat;
      case ftVarBytes:
        return ftBytes;
      case ftAutoInc:
        return ftInteger;
      case ftGraphic:
      case ftParadoxOle:
      case ftDBaseOle:
      case ftTypedBinary:
      case ftOraBlob:
      case ftStream:
        return ftBlob;
      case ftFmtMemo:
      case ftOraClob:
        return ftMemo;
      case ftFixedChar:
        return ftString;
      case ftFixedWideChar:
        return ftWideString;
      case ftOraTimeStamp:
      case ftOraInterval:
      case ftTimeStampOffset:
        return ftDateTime;
      case ftCursor:
      case ftADT:
      case ftArray:
      case ftReference:
      case ftVariant:
      case ftInterface:
      case ftIDispatch:
      case ftConnection:
      case ftParams:
      case ftObject:
        return ftUnknown;
      default:
        return T;
    }
  };
  // An integer field a caller declared over a 64-bit column (a SQLite INT,
  // read as SQLite holds it) reads its value through the checked narrowing.
  const bool IntegerOfWiderColumn = Field->DataType() == ftInteger && FieldDef.DataType() == ftLargeint;
  if (Base(Field->DataType()) != Base(FieldDef.DataType()) && !IsFloatFieldOfNarrowerColumn(Field, FieldDef) &&
      !IntegerOfWiderColumn)
    throw EDatabaseError(FormatMessage(SFieldTypeMismatch, Field->DisplayName(),
                                       FieldTypeName(Field->DataType()), FieldTypeName(FieldDef.DataType())));
  const TFieldType T = Field->DataType();
  if ((T == ftBCD || T == ftBytes || T == ftVarBytes || T == ftReference) && Field->Size() != FieldDef.Size())
    throw EDatabaseError(FormatMessage(SFieldSizeMismatch, Field->DisplayName(),
                                       std::to_string(Field->Size()), std::to_string(FieldDef.Size())));
}

// --- filters, locate, lookup ----------------------------------------------

namespace {

// A looked-up value as the platform's variant: money as a currency, every
// digit of it (a lookup field of money takes it whole), any other value as
// ExactVariantOf gives it.
Variant LookupResultOf(const TField* Field, const TZVariant& Value) {
  if ((Field->DataType() == ftBCD || Field->DataType() == ftCurrency) && CarriesDecimalText(Value))
    if (const std::optional<Currency> Money = CurrencyOfDecimalText(U8(Value.VString))) return Variant(*Money);
  return ExactVariantOf(Value);
}

}  // namespace

Variant TZAbstractRODataset::Lookup(const std::string& KeyFields, const Variant& KeyValues,
                                    const std::string& ResultFields) {
  if (!Active()) return Variant::Null();
  const int Position = InternalLocate(KeyFields, KeyValues, 0);
  if (Position < 1) return Variant::Null();
  bool OnlyData = true;
  const std::vector<TField*> Fields = DefineFields(ResultFields, OnlyData);
  TScratchBuffer Scratch(FRowAccessor.get(), true);
  FResultSet->MoveAbsolute(FCurrentRows[static_cast<std::size_t>(Position - 1)]);
  std::vector<Variant> Values;
  const TZVariantDynArray Read = ReadRowValues(Fields, DefineFieldIndices(FFieldsLookupTable, Fields), Scratch.Get());
  for (std::size_t I = 0; I < Read.size(); ++I) Values.push_back(LookupResultOf(Fields[I], Read[I]));
  if (Values.empty()) return Variant::Null();
  return Values.size() == 1 ? Values[0] : Variant::FromArray(Values);
}

bool TZAbstractRODataset::Locate(const std::string& KeyFields, const Variant& KeyValues,
                                 TLocateOptions Options) {
  DoBeforeScroll();
  if (!Active()) {
    SetFound(false);
    return false;
  }
  return ScrollToFound(InternalLocate(KeyFields, KeyValues, Options));
}

std::vector<TField*> TZAbstractRODataset::DefineFields(const std::string& FieldNames, bool& OnlyDataFields) {
  return tmx::DefineFields(this, FieldNames, OnlyDataFields, FSQL->GetTokenizer().get());
}

int TZAbstractRODataset::InternalLocate(const std::string& KeyFields, const Variant& KeyValues,
                                        TLocateOptions Options) {
  CheckBrowseMode();
  const bool PartialKey = InSet(Options, loPartialKey), CaseInsensitive = InSet(Options, loCaseInsensitive);
  bool OnlyDataFields = true;
  const std::vector<TField*> Fields = DefineFields(KeyFields, OnlyDataFields);
  if (Fields.empty()) return -1;
  TZVariantDynArray Keys = ExactValuesOf(KeyValues);
  if (Keys.size() != Fields.size()) throw EZDatabaseError("Incorrect number of search field values");
  if (OnlyDataFields) PrepareValuesForComparison(Fields, Keys, FResultSet.get(), PartialKey, CaseInsensitive);
  const TIntegerDynArray Indices = DefineFieldIndices(FFieldsLookupTable, Fields);
  // The keys are converted once; each row's values are read from its own
  // buffer in the result set's cache where it has one.
  std::optional<TZSearchKeys> SearchKeys;
  if (OnlyDataFields)
    SearchKeys.emplace(Fields, ColumnTypesOf(Fields, FResultSet.get()), Keys, PartialKey, CaseInsensitive);
  TScratchBuffer Scratch(FRowAccessor.get(), !OnlyDataFields);
  // Keys compared in place are matched in each row's buffer without moving.
  bool InPlace = false;
  if (SearchKeys && FCachedRows != nullptr && !FCurrentRows.empty())
    if (TZRowAccessor* Row = FCachedRows->SelectFetchedRow(FCurrentRows[0]))
      InPlace = SearchKeys->ReadsInPlace(Row);
  for (std::size_t I = 0;;) {
    // Past the visible rows one more row is fetched, until none is left.
    while (I >= FCurrentRows.size() && FetchOneRow()) {
    }
    if (I >= FCurrentRows.size()) return -1;
    if (InPlace) {
      bool Matched = false;
      I = SearchKeys->FindInBuffers(FCachedRows->FetchedRowBuffers(), FCurrentRows, I, Matched);
      if (Matched) {
        FCachedRows->SelectFetchedRow(FCurrentRows[I]);
        return static_cast<int>(I) + 1;
      }
      // Past the rows fetched, or on a row kept by the source.
      if (I >= FCurrentRows.size()) continue;
    }
    bool Moved = false;
    TZRowAccessor* Row = SelectRow(FCurrentRows[I], Moved);
    const bool Matches = !Moved ? false
                         : !OnlyDataFields
                             ? CompareDataFields(Keys, ReadRowValues(Fields, Indices, Scratch.Get()),
                                                 PartialKey, CaseInsensitive)
                         : Row != nullptr ? SearchKeys->MatchRow(Row)
                                          : SearchKeys->MatchResultSet(FResultSet.get());
    if (Matches) return static_cast<int>(I) + 1;
    ++I;
  }
}

// The visible rows from From on that have buffers of their own, matched in
// one pass: stops at a match (Matched, the result set standing on it), at a
// row kept by the source or past the rows fetched.
TZVariantDynArray TZAbstractRODataset::ReadRowValues(const TZFieldRefs& Fields,
                                                     const TIntegerDynArray& Indices, PZRowBuffer Scratch) {
  if (!Scratch) return RetrieveDataFieldsFromResultSet(Fields, FResultSet.get());
  CopyRowWithCalcFields(Scratch);
  return RetrieveDataFieldsFromRowAccessor(Fields, Indices, FRowAccessor.get());
}

void TZAbstractRODataset::CopyRowWithCalcFields(PZRowBuffer Scratch) {
  FRowAccessor->SetRowBuffer(Scratch);
  FetchFromResultSet();
  GetCalcFields(reinterpret_cast<TRecordBuffer>(Scratch));
  FRowAccessor->SetRowBuffer(Scratch);
}

TZCompiledFilter* TZAbstractRODataset::CompiledFilter() {
  if (!FInitFilterFields) {
    FFilterFieldRefs = DefineFilterFields(this, FFilterExpression.get());
    PrepareFilterConstants(*FFilterExpression, *FFilterVariables, FFilterFieldRefs);
    FCompiledFilter = TZCompiledFilter::Compile(*FFilterExpression, *FFilterVariables, FFilterFieldRefs);
    FInitFilterFields = true;
  }
  return FCompiledFilter.get();
}

bool TZAbstractRODataset::EvaluateFilter(TZRowAccessor* Row) {
  if (TZCompiledFilter* Compiled = CompiledFilter()) return Compiled->Accepts(FResultSet.get(), Row);
  CopyDataFieldsToVars(FFilterFieldRefs, FResultSet.get(), FFilterVariables.get());
  // One evaluation stack for every row (a new one would make its hundred
  // values per row).
  const TZVariant Result = FFilterExpression->Evaluate4(FFilterVariables, FFilterFunctions, FFilterStack);
  return FFilterVariantManager->GetAsBoolean(Result);
}

bool TZAbstractRODataset::FilterRow(int RowNo) {
  bool Moved = false;
  TZRowAccessor* Row = SelectRow(RowNo, Moved);
  if (!Moved || !InSet(FShowRecordTypes, RowStatus(Row))) return false;
  if (FMasterLink->Active()) {
    const std::vector<TField*>& Masters = FMasterLink->Fields();
    for (std::size_t I = 0; I < Masters.size() && I < FIndexFields.size(); ++I) {
      if (!CompareKeyFields(FIndexFields[I], FResultSet.get(), Masters[I])) return false;
    }
  }
  if (!Filtered()) return true;
  bool Accept = true;
  if (OnFilterRecord) {
    Accept = AskFilterRecord(RowNo);
    // The handler's reads may have moved the result set (it is put back).
    Row = SelectRow(RowNo, Moved);
  }
  if (Accept && !Filter().empty()) Accept = EvaluateFilter(Row);
  return Accept;
}

// The event reads the row through the fields as the current record: for the
// call, a one-row list holding it stands in for the visible rows (swapped in
// and out, so that filtering stays linear in the rows fetched).
bool TZAbstractRODataset::AskFilterRecord(int RowNo) {
  std::vector<int> OneRow(1, RowNo);
  const int SavedRow = FCurrentRow;
  FCurrentRows.swap(OneRow);
  FCurrentRow = 1;
  const TDataSetState Former = SetTempState(dsNewValue);
  if (FNewRowBuffer) FNewRowBuffer->Index = -1;
  auto Restore = [&] {
    RestoreState(Former);
    if (FNewRowBuffer) FNewRowBuffer->Index = -1;
    FCurrentRows.swap(OneRow);
    FCurrentRow = SavedRow;
    MoveResultSetTo(RowNo);
  };
  bool Accept = true;
  try {
    FAskingFilterRecord = true;
    OnFilterRecord(this, Accept);
    FAskingFilterRecord = false;
  } catch (...) {
    FAskingFilterRecord = false;
    Restore();
    // The program's handler reports it and the row keeps the decision as it
    // stood; without a handler the caller gets it.
    HandleDataSetException(this);
    return Accept;
  }
  Restore();
  return Accept;
}

void TZAbstractRODataset::CheckFilterNotInUse() const {
  if (FAskingFilterRecord)
    throw EZDatabaseError("The filter cannot change while the dataset is filtering its rows");
}

void TZAbstractRODataset::SetFiltered(bool Value) {
  if (Value == Filtered()) return;
  CheckFilterNotInUse();
  // A filter that names no field is refused before it hides a row.
  if (Value && Active()) CompiledFilter();
  TDataSet::SetFiltered(Value);
  RereadRows();
}

void TZAbstractRODataset::SetFilterText(const std::string& Value) {
  CheckFilterNotInUse();
  const std::string Previous = Filter();
  TDataSet::SetFilterText(Value);
  FFilterVariables->Clear();
  FFilterExpression->SetExpression(U16(Value));
  FInitFilterFields = false;
  if (!Filtered()) return;
  if (Active()) {
    try {
      CompiledFilter();
    } catch (const EDatabaseError&) {
      // The rows stay filtered as they were.
      if (Previous != Value) SetFilterText(Previous);
      throw;
    }
  }
  RereadRows();
}

void TZAbstractRODataset::SetShowRecordTypes(TUpdateStatusSet Value) {
  if (Value == FShowRecordTypes) return;
  CheckFilterNotInUse();
  FShowRecordTypes = Value;
  RereadRows();
}

bool TZAbstractRODataset::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  int Index;
  if (Restart) {
    if (GoForward) {
      Index = 1;
    } else {
      FetchRows(0);
      Index = static_cast<int>(FCurrentRows.size());
    }
  } else {
    Index = GoForward ? FCurrentRow + 1 : FCurrentRow - 1;
    if (GoForward && Index > static_cast<int>(FCurrentRows.size())) FetchOneRow();
  }
  const bool SavedFiltered = Filtered();
  TDataSet::SetFiltered(true);
  bool Found = false;
  try {
    while (Index >= 1 && Index <= static_cast<int>(FCurrentRows.size())) {
      if (FilterRow(FCurrentRows[static_cast<std::size_t>(Index - 1)])) {
        Found = true;
        break;
      }
      Index += GoForward ? 1 : -1;
      if (GoForward && Index > static_cast<int>(FCurrentRows.size())) FetchOneRow();
    }
  } catch (...) {
    TDataSet::SetFiltered(SavedFiltered);
    throw;
  }
  TDataSet::SetFiltered(SavedFiltered);
  if (Found) {
    MoveRecNo(Index);
    DoAfterScroll();
  }
  SetFound(Found);
  return Found;
}

// --- sorting --------------------------------------------------------------

namespace {
TSortType SortTypeOf(const std::string& SortText) {
  std::string Text = AnsiUpperCase(SortText);
  std::replace(Text.begin(), Text.end(), ';', ',');
  bool Asc = false, Desc = false;
  std::size_t Start = 0;
  while (Start <= Text.size()) {
    std::size_t End = Text.find(',', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Part(1, ' ');
    Part.append(Text, Start, End - Start);
    (Part.find(" DESC") != std::string::npos ? Desc : Asc) = true;
    Start = End + 1;
  }
  return Asc && Desc ? stIgnored : Desc ? stDescending : stAscending;
}

std::string RemoveDirections(const std::string& SortText) {
  std::string Out;
  std::size_t Start = 0;
  while (Start <= SortText.size()) {
    std::size_t End = SortText.find_first_of(",;", Start);
    if (End == std::string::npos) End = SortText.size();
    std::string Part = Trim(SortText.substr(Start, End - Start));
    const std::string Upper = AnsiUpperCase(Part);
    for (const char* Word : {" DESC", " ASC"}) {
      const std::size_t L = std::strlen(Word);
      if (Upper.size() >= L && Upper.compare(Upper.size() - L, L, Word) == 0) {
        Part = Trim(Part.substr(0, Part.size() - L));
        break;
      }
    }
    Out += Part;
    if (End < SortText.size()) Out += SortText[End];
    Start = End + 1;
  }
  return Out;
}
}  // namespace

// A sort the rows refuse (a value that cannot be read) leaves the order
// and the sort fields as they were: a later post or refresh sorts by them
// again, and would raise again.
void TZAbstractRODataset::ApplySortText(const std::string& SortText, bool RefreshWhenUnsorted) {
  const std::string OldIndexFieldNames = FIndexFieldNames;
  const std::string OldSortedFields = FSortedFields;
  const TSortType OldSortType = FSortType;
  FIndexFieldNames = SortText;
  FSortType = SortTypeOf(SortText);
  FSortedFields = FSortType == stIgnored ? SortText : RemoveDirections(SortText);
  if (!Active()) return;
  try {
    if (FSortedFields.empty() && RefreshWhenUnsorted)
      Refresh();
    else
      InternalSort();
  } catch (...) {
    FIndexFieldNames = OldIndexFieldNames;
    FSortedFields = OldSortedFields;
    FSortType = OldSortType;
    throw;
  }
}

void TZAbstractRODataset::SetSortedFields(const std::string& Value) {
  const std::string SortText = Trim(Value);
  if (SortText == FIndexFieldNames) return;
  ApplySortText(SortText, FRequestLive);
}

std::string TZAbstractRODataset::IndexFieldNames() const {
  if (FSortType == stIgnored) return FSortedFields;
  const std::string Word = FSortType == stAscending ? " Asc" : " Desc";
  if (FSortedFields.empty()) return {};
  std::string Out;
  for (char Ch : FSortedFields) {
    if (Ch == ',' || Ch == ';') Out += Word;
    Out += Ch;
  }
  return Out + Word;
}

void TZAbstractRODataset::SetIndexFieldNames(const std::string& Value) {
  std::string SortText = Trim(Value);
  SortText.erase(
      std::remove_if(SortText.begin(), SortText.end(), [](char Ch) { return Ch == '[' || Ch == ']'; }),
      SortText.end());
  ApplySortText(SortText, true);
}

void TZAbstractRODataset::SetSortType(TSortType Value) {
  if (Value == FSortType) return;
  FSortType = Value;
  if (Value != stIgnored) FSortedFields = RemoveDirections(FSortedFields);
  FIndexFieldNames = IndexFieldNames();
  if (Active()) InternalSort();
}

void TZAbstractRODataset::InternalSort() {
  if (!FResultSet || IsForwardOnly()) return;
  const int RowNo = FCurrentRow > 0 && FCurrentRow <= static_cast<int>(FCurrentRows.size())
                        ? FCurrentRows[static_cast<std::size_t>(FCurrentRow - 1)]
                        : 0;
  // Each field with its own direction: "name desc, id" sorts name descending
  // and id ascending.
  std::vector<TField*> SortFields;
  std::vector<bool> Descending;
  bool OnlyData = true;
  std::size_t Start = 0;
  const std::string SortText = Trim(FIndexFieldNames);
  while (!SortText.empty() && Start <= SortText.size()) {
    std::size_t End = SortText.find_first_of(",;", Start);
    if (End == std::string::npos) End = SortText.size();
    const std::string Part = Trim(SortText.substr(Start, End - Start));
    Start = End + 1;
    if (Part.empty()) continue;
    const TSortType Own = SortTypeOf(Part);
    bool DataField = true;
    SortFields.push_back(DefineFields(RemoveDirections(Part), DataField).at(0));
    Descending.push_back(FSortType == stDescending || (FSortType == stIgnored && Own == stDescending));
    OnlyData = OnlyData && DataField;
  }
  if (!SortFields.empty()) {
    FetchRows(0);
    // The sort keys are read once per row from the result set's cache (or,
    // for calculated fields, from the row copied with its calculated
    // values); the sort then compares the plain keys.
    TZSortKeys Keys(SortFields, Descending, FCurrentRows.size());
    {
      const TIntegerDynArray Indices = DefineFieldIndices(FFieldsLookupTable, SortFields);
      TScratchBuffer Scratch(FRowAccessor.get(), !OnlyData);
      // Data fields in integer or double slots are read from the fetched
      // rows' own buffers in place; the result set stands on the last row
      // afterwards all the same.
      TZRowAccessor* Fetched = OnlyData && FCachedRows != nullptr && !FCurrentRows.empty()
                                   ? FCachedRows->SelectFetchedRow(FCurrentRows.back())
                                   : nullptr;
      const std::span<const PZRowBuffer> Buffers = Fetched != nullptr && Keys.ReadsInPlace(Fetched)
                                                       ? FCachedRows->FetchedRowBuffers()
                                                       : std::span<const PZRowBuffer>();
      for (int Row : FCurrentRows) {
        if (Row >= 1 && static_cast<std::size_t>(Row) <= Buffers.size() && Buffers[Row - 1] != nullptr) {
          Keys.AddFromBuffer(Buffers[Row - 1]);
          continue;
        }
        FResultSet->MoveAbsolute(Row);
        if (OnlyData) {
          Keys.AddFromResultSet(FResultSet.get());
        } else {
          CopyRowWithCalcFields(Scratch.Get());
          Keys.AddFromRowAccessor(FRowAccessor.get(), Indices);
        }
      }
      if (!Buffers.empty()) FResultSet->MoveAbsolute(FCurrentRows.back());
    }
    Keys.SortRows(FCurrentRows);
  } else {
    std::sort(FCurrentRows.begin(), FCurrentRows.end());
  }
  const auto It = std::find(FCurrentRows.begin(), FCurrentRows.end(), RowNo);
  FCurrentRow = It == FCurrentRows.end() ? 0 : static_cast<int>(It - FCurrentRows.begin()) + 1;
  if (Active()) Resync(0);
}

// --- master-detail --------------------------------------------------------

void TZAbstractRODataset::SetDataSource(TDataSource* Value) {
  if (Value && IsLinkedTo(Value)) throw EZDatabaseError("Datasource makes a circular link");
  FDataLink->SetDataSource(Value);
}

void TZAbstractRODataset::SetMasterSource(TDataSource* Value) {
  if (Value && IsLinkedTo(Value)) throw EZDatabaseError("Datasource makes a circular link");
  FMasterLink->SetDataSource(Value);
  RereadRows();
}

void TZAbstractRODataset::SetMasterFields(const std::string& Value) {
  if (Value == FMasterLink->FieldNames()) return;
  FMasterLink->SetFieldNames(Value);
  RereadRows();
}

void TZAbstractRODataset::SetLinkedFields(const std::string& Value) {
  if (Value == FLinkedFields) return;
  FLinkedFields = Value;
  if (Active()) {
    FIndexFields.clear();
    GetFieldList(FIndexFields, FLinkedFields);
  }
  RereadRows();
}

void TZAbstractRODataset::MasterChanged(TObject*) {
  CheckBrowseMode();
  TDataSet* Master = FMasterLink->DataSet();
  if (InSet(FOptions, doAlwaysDetailResync) || !Master ||
      (Master->State() != dsEdit && Master->State() != dsInsert))
    RereadRows();
}

void TZAbstractRODataset::MasterDisabled(TObject*) {
  RereadRows();
}

void TZAbstractRODataset::DoOnNewRecord() {
  if (FMasterLink->Active() && !FMasterLink->Fields().empty()) {
    const std::vector<TField*>& Masters = FMasterLink->Fields();
    for (std::size_t I = 0; I < Masters.size() && I < FIndexFields.size(); ++I)
      FIndexFields[I]->CopyValueFrom(*Masters[I]);
  } else if (TDataSet* Source = FDataLink->DataSet();
             Source && FDataLink->Active() && Source->FieldCount() > 0) {
    std::vector<TField*> Details, Masters;
    GetFieldList(Details, FLinkedFields);
    Source->GetFieldList(Masters, FMasterLink->FieldNames());
    for (std::size_t I = 0; I < Details.size() && I < Masters.size(); ++I)
      Details[I]->CopyValueFrom(*Masters[I]);
  }
  TDataSet::DoOnNewRecord();
}

int TZAbstractRODataset::Translate(const char* Src, char* Dest, bool) const {
  if (!Src) return 0;
  const std::size_t Len = std::strlen(Src);
  if (Dest && Dest != Src) std::memcpy(Dest, Src, Len + 1);
  return static_cast<int>(Len);
}

// --- provider ---------------------------------------------------------------

// A connection in auto-commit mode starts an explicit transaction; one in
// manual mode is in a transaction already (starting one there would fail).
void TZAbstractRODataset::PSStartTransaction() {
  if (!FConnection || !FConnection->AutoCommit()) return;
  FConnection->Connect();
  FConnection->StartTransaction();
}

void TZAbstractRODataset::PSEndTransaction(bool Commit) {
  if (!FConnection || !FConnection->Connected() || FConnection->AutoCommit()) return;
  if (Commit)
    FConnection->Commit();
  else
    FConnection->Rollback();
}

bool TZAbstractRODataset::PSInTransaction() {
  return FConnection && FConnection->Connected() && FConnection->TransactIsolationLevel() != tiNone &&
         !FConnection->AutoCommit();
}

std::string TZAbstractRODataset::PSGetQuoteChar() {
  if (!FConnection) return "\"";
  FConnection->Connect();
  const UnicodeString Quote = DbcConnection()->GetMetadata()->GetDatabaseInfo()->GetIdentifierQuoteString();
  return Quote.empty() ? std::string() : U8(Quote.substr(0, 1));
}

void TZAbstractRODataset::PSReset() {
  if (!Active()) return;
  Refresh();
  First();
}

void TZAbstractRODataset::PSSetParams(const TParams& Value) {
  if (Value.Count() > 0) FParams->Assign(Value);
}

std::string TZAbstractRODataset::PSGetTableName() {
  if (!FConnection || FSQL->StatementCount() < 1) return {};
  FConnection->Connect();
  Ref<IZDriver> Driver = DbcConnection()->GetDriver();
  Ref<IZTokenizer> Tokenizer = Driver->GetTokenizer();
  Ref<IZSelectSchema> Schema =
      Driver->GetStatementAnalyser()->DefineSelectSchemaFromQuery(*Tokenizer, FSQL->Statements(0)->SQL());
  return Schema && Schema->GetTableCount() == 1 ? U8(Schema->GetTable(0)->FullName()) : std::string();
}

int TZAbstractRODataset::PSExecuteStatement(const std::string& SQL, TParams* Params) {
  if (!FConnection) return 0;
  FConnection->Connect();
  Ref<IZPreparedStatement> Statement = DbcConnection()->PrepareStatement(U16(SQL));
  if (Params)
    for (int I = 0; I < Params->Count(); ++I) SetStatementParam(I + 1, Statement.get(), (*Params)[I]);
  const int Count = Statement->ExecuteUpdatePrepared();
  Statement->Close();
  return Count;
}

EUpdateError TZAbstractRODataset::PSGetUpdateException(const std::exception& E,
                                                       const EUpdateError* Prev) const {
  if (const auto* SQLError = dynamic_cast<const EZSQLException*>(&E))
    return EUpdateError(E.what(), "", SQLError->ErrorCode(), Prev ? Prev->ErrorCode() : 0);
  return EUpdateError(E.what(), "", -1, -1);
}

// ------------------------------------------------ decimal text, detail keys

bool FieldDecimalText(TField* Field, std::string& Text) {
  if (IsDecimalField(Field))
    if (auto* Query = dynamic_cast<TZAbstractRODataset*>(Field->DataSet()))
      return Query->GetDecimalText(Field, Text);
  // Any other field by its value: an integer's digits, a float's shortest
  // text, a text that is a number.
  return !Field->IsNull() && ExactDecimalTextOf(DecodeVariant(Field->AsVariant()), Text);
}

namespace {

// The fields of the integer types (of up to 32 bits and 64).
bool IsIntegerField(const TField* Field) {
  return dynamic_cast<const TIntegerField*>(Field) != nullptr;
}

// An integer detail column against the master's value, compared as 64-bit
// integers (an INT master against a BIGINT detail holding 2^53+1 neither
// raises nor wraps), or by exact value against a master of another kind.
bool IntegerKeyMatches(IZResultSet* ResultSet, int Column, TField* MasterField) {
  const std::int64_t Detail = ResultSet->GetLong(Column);
  if (IsIntegerField(MasterField)) return Detail == MasterField->AsLargeInt();
  std::string Master;
  return FieldDecimalText(MasterField, Master) && CompareDecimalText(std::to_string(Detail), Master) == 0;
}

// A float detail column against the master's value rounded to the column's
// precision, as Locate compares a key (FloatKeyOf).
bool FloatKeyMatches(IZResultSet* ResultSet, int Column, bool Single, TField* MasterField) {
  if (ResultSet->IsNull(Column) || MasterField->IsNull()) return false;
  const TFieldType MasterType = MasterField->DataType();
  std::string Text;
  TZVariant Key;
  if (MasterType == ftFloat || MasterType == ftSingle)
    Key = EncodeFloat(MasterField->AsFloat());
  else if (FieldDecimalText(MasterField, Text))
    Key = DecimalValue(Text);
  else
    return false;
  double Master;
  if (!FloatKeyOf(Key, Single, Master)) return false;
  const double Detail = Single ? ResultSet->GetFloat(Column) : ResultSet->GetDouble(Column);
  return CompareFloatTotal(Detail, Master) == 0;
}

// A moment detail column against the master's value: a moment no date-time
// holds (a year past 9999, BC) compares by the day count it keeps, as the
// sort and the filter compare it; only a read of the field raises. A date or
// a date-time compares by its place in time; a time is a duration.
template <class Read>
bool MomentKeyMatches(Read ReadDetail, TField* MasterField, bool IsTime = false) {
  bool Unused = false;
  const auto ReadMaster = [MasterField] { return MasterField->AsDateTime(); };
  if (IsTime) return OrderedMoment(ReadDetail, Unused) == OrderedMoment(ReadMaster, Unused);
  return OrderedMomentPlace(ReadDetail, Unused) == OrderedMomentPlace(ReadMaster, Unused);
}

}  // namespace

// As the server's join: a NULL on either side matches nothing (a NULL
// master is no zero, empty text or false).
bool CompareKeyFields(TField* Field, IZResultSet* ResultSet, TField* MasterField) {
  const int Column = Field->FieldNo();
  if (Column < 1 || ResultSet->IsNull(Column) || MasterField->IsNull()) return false;
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
    case ftLargeint:
      return IntegerKeyMatches(ResultSet, Column, MasterField);
    case ftBoolean:
      return ResultSet->GetBoolean(Column) == MasterField->AsBoolean();
    case ftFloat:
    case ftSingle:
      return FloatKeyMatches(ResultSet, Column, Field->DataType() == ftSingle, MasterField);
    case ftCurrency:
    case ftBCD:
      return ResultSet->GetCurrency(Column) == MasterField->AsCurrency();
    case ftDate:
      return MomentKeyMatches([=] { return ResultSet->GetDate(Column); }, MasterField);
    case ftTime:
      return MomentKeyMatches([=] { return ResultSet->GetTime(Column); }, MasterField, true);
    case ftDateTime:
      return MomentKeyMatches([=] { return ResultSet->GetTimestamp(Column); }, MasterField);
    case ftWideString:
      return ResultSet->GetUnicodeString(Column) == MasterField->AsWideString();
    case ftLongWord: {
      const std::int64_t Master = MasterField->AsLargeInt();
      return Master >= 0 && ResultSet->GetUInt(Column) == static_cast<std::uint64_t>(Master);
    }
    case ftExtended:
    case ftFMTBcd: {
      // By exact value: keys differing in the last of 38 digits differ.
      std::string Master;
      if (!FieldDecimalText(MasterField, Master)) return false;
      return CompareDecimalText(ColumnDecimalText(ResultSet, Column), Master) == 0;
    }
    default:
      return U8(ResultSet->GetString(Column)) == MasterField->AsString();
  }
}

}  // namespace tmx
