/*
 * Makes the rows of the read-only base dataset editable by writing them through a cached result
 * set. CreateResultSet picks up that cache and its resolver, and InternalClose lets them go. A
 * post, delete, revert or refresh first places the cache on the current row through FCurrentRows,
 * the list of visible row numbers, then works on the cache and finally mends the list and the
 * cursor FCurrentRow. Changes stay in the cache while updates are cached, until ApplyUpdates
 * writes them or CancelUpdates drops them. PSUpdateRecord drives the same edit methods from a
 * provider's delta record.
 */
#include "datasets/ZAbstractDataset.h"

#include <algorithm>

#include "datasets/ZSqlUpdate.h"
#include "src/core/ZEncoding.h"

namespace tmx {

TZAbstractDataset::TZAbstractDataset(TComponent* AOwner) : TZAbstractRODataset(AOwner) {
  FRequestLive = true;
}

// The cancel events are cleared first so that the Cancel below cannot call handlers while the
// object is being destroyed. Cancel and Close each swallow their exceptions, because a destructor
// must not throw and the links to the update object and the sequence still have to be released.
TZAbstractDataset::~TZAbstractDataset() {
  BeforeCancel = nullptr;
  AfterCancel = nullptr;
  try {
    if (State() == dsEdit || State() == dsInsert) Cancel();
  } catch (...) {
  }
  try {
    TDataSet::Close();
  } catch (...) {
  }
  if (FUpdateObject) {
    FUpdateObject->RemoveFreeNotification(this);
    // The back link is cleared only if it still points here, since the update object may have been
    // given to another dataset meanwhile.
    if (FUpdateObject->DataSet() == this) FUpdateObject->SetDataSet(nullptr);
  }
  FUpdateObject = nullptr;
  if (FSequence) FSequence->RemoveFreeNotification(this);
  FSequence = nullptr;
}

// Runs Change and turns a driver-level EZSQLThrowable into the EZDatabaseError that users of
// datasets expect. Other exceptions pass through unchanged.
template <class Fn>
void TZAbstractDataset::WriteThroughCache(Fn&& Change) {
  try {
    Change();
  } catch (const EZSQLThrowable& E) {
    throw EZDatabaseError(E);
  }
}

// --- properties -----------------------------------------------------------

// The updates stay cached when what is pending cannot be written.
void TZAbstractDataset::SetCachedUpdates(bool Value) {
  if (Value == FCachedUpdates) return;
  if (Active() && FCachedResultSet) WriteThroughCache([&] { FCachedResultSet->SetCachedUpdates(Value); });
  FCachedUpdates = Value;
}

void TZAbstractDataset::SetUpdateObject(TZUpdateSQL* Value) {
  if (Value == FUpdateObject) return;
  // An update object that goes closes the datasets that write through it.
  if (FUpdateObject && (FUpdateObject->ComponentState() & csDestroying) && Active()) Close();
  if (FUpdateObject) {
    FUpdateObject->RemoveFreeNotification(this);
    if (FUpdateObject->DataSet() == this) FUpdateObject->SetDataSet(nullptr);
  }
  FUpdateObject = Value;
  if (FUpdateObject) {
    FUpdateObject->FreeNotification(this);
    FUpdateObject->SetDataSet(this);
  }
  // On an open dataset the change takes effect at once. Without an update object the cache gets
  // back the resolver it came with, which CreateResultSet kept in FCachedResolver.
  if (Active() && FCachedResultSet)
    FCachedResultSet->SetResolver(FUpdateObject ? Ref<IZCachedResolver>(FUpdateObject) : FCachedResolver);
}

// The mode reaches the driver only as a statement property set in CreateStatement, so an open
// dataset is closed here and uses the new mode when it is next opened. SetWhereMode works the same
// way.
void TZAbstractDataset::SetUpdateMode(TZUpdateMode Value) {
  if (Value == FUpdateMode) return;
  if (Active()) Close();
  FUpdateMode = Value;
}

void TZAbstractDataset::SetWhereMode(TZWhereMode Value) {
  if (Value == FWhereMode) return;
  if (Active()) Close();
  FWhereMode = Value;
}

void TZAbstractDataset::SetSequence(TZSequence* Value) {
  if (Value == FSequence) return;
  if (FSequence) FSequence->RemoveFreeNotification(this);
  FSequence = Value;
  if (FSequence) FSequence->FreeNotification(this);
}

void TZAbstractDataset::Notification(TComponent* AComponent, TOperation Operation) {
  TZAbstractRODataset::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FUpdateObject) {
    // A failing Close must not stop the pointer from being cleared, or it would go on pointing at
    // a component that is being removed.
    try {
      Close();
    } catch (...) {
    }
    FUpdateObject = nullptr;
  }
  if (AComponent == FSequence) FSequence = nullptr;
}

// --- opening --------------------------------------------------------------

Ref<IZPreparedStatement> TZAbstractDataset::CreateStatement(const UnicodeString& SQL, TStrings& Properties) {
  // The modes are put into a copy, so the caller's property list stays as it was.
  TStringList Temp;
  Temp.Assign(Properties);
  // Replaces an existing entry instead of adding a second one: with "where=all" in the list and a
  // key-only mode set, the list ends up with the single line "where=keyonly". The dataset's own
  // modes thus win over entries of the same name in Properties.
  auto Put = [&Temp](const std::string& Name, const std::string& Value) {
    const int I = Temp.IndexOfName(Name);
    if (I >= 0)
      Temp.Put(I, Name + "=" + Value);
    else
      Temp.Add(Name + "=" + Value);
  };
  Put("update", FUpdateMode == umUpdateAll ? "all" : "changed");
  Put("where", FWhereMode == wmWhereAll ? "all" : "keyonly");
  return TZAbstractRODataset::CreateStatement(SQL, Temp);
}

Ref<IZResultSet> TZAbstractDataset::CreateResultSet(const UnicodeString& SQL, int MaxRows) {
  Ref<IZResultSet> Result = TZAbstractRODataset::CreateResultSet(SQL, MaxRows);
  FCachedResultSet = Supports<IZCachedResultSet>(Result);
  FCachedResolver.reset();
  if (FCachedResultSet) {
    // The cache's own resolver has to be saved before the update object replaces it, because
    // SetUpdateObject falls back to it later.
    FCachedResolver = FCachedResultSet->GetResolver();
    FCachedResultSet->SetCachedUpdates(FCachedUpdates);
    if (FUpdateObject) FCachedResultSet->SetResolver(Ref<IZCachedResolver>(FUpdateObject));
  }
  return Result;
}

void TZAbstractDataset::InternalClose() {
  TZAbstractRODataset::InternalClose();
  // When the result set is to be kept, the cache and its resolver must survive as well, so they
  // are left alone.
  if (FDoNotCloseResultset) return;
  if (FCachedResultSet) FCachedResultSet->Close();
  FCachedResultSet.reset();
  FCachedResolver.reset();
}

bool TZAbstractDataset::HasPendingCachedUpdates() const {
  return FCachedResultSet && FCachedResultSet->IsPendingUpdates();
}

void TZAbstractDataset::InternalRefresh() {
  if (HasPendingCachedUpdates())
    throw EZDatabaseError("Cannot refresh while cached updates are pending: apply or cancel them first");
  TZAbstractRODataset::InternalRefresh();
}

// --- editing --------------------------------------------------------------

void TZAbstractDataset::PositionOnCurrentRow() {
  CheckResultSetOpen();
  // FCurrentRow counts from 1 and indexes FCurrentRows, which holds row numbers of the result set.
  // With FCurrentRows {4, 7, 9} and FCurrentRow 2 the cache moves to row 7. The caller must make
  // sure that FCurrentRow lies between 1 and the size of the list.
  FCachedResultSet->MoveAbsolute(FCurrentRows[static_cast<std::size_t>(FCurrentRow - 1)]);
}

// Takes the current entry out of the list when the filter no longer accepts the row, and returns
// true if it did. FCurrentRow is left unchanged: with {4, 7, 9} and cursor 2, losing row 7 gives
// {4, 9} and the cursor now means row 9. If the last entry goes, the cursor is past the end, so
// callers have to correct it.
bool TZAbstractDataset::CurrentRowLeftIfHidden(int RowNo) {
  if (FilterRow(RowNo)) return false;
  FCurrentRows.erase(FCurrentRows.begin() + (FCurrentRow - 1));
  return true;
}

int TZAbstractDataset::RowNoAtClampedCursor() const {
  if (FCurrentRows.empty()) return 0;
  const int Position = std::clamp<int>(FCurrentRow, 1, static_cast<int>(FCurrentRows.size()));
  return FCurrentRows[static_cast<std::size_t>(Position - 1)];
}

void TZAbstractDataset::InternalPost() {
  if (!FSequenceField.empty() && FSequence) {
    TField* Field = FieldByName(FSequenceField);
    // A value the user has entered is kept; the sequence is asked for a number only when the field
    // is null.
    if (Field->IsNull()) Field->SetAsLargeInt(FSequence->GetNextValue());
  }
  PZRowBuffer RowBuffer;
  if (!GetActiveBuffer(RowBuffer)) throw EZDatabaseError("Internal error");
  TZSQLWaitCursor Cursor(Connection());
  if (auto* Master = dynamic_cast<TZAbstractDataset*>(FMasterLink->DataSet()))
    if (InSet(Master->Options(), doUpdateMasterFirst) || InSet(Options(), doUpdateMasterFirst)) {
      // The detail's change is held in its cache until the master has posted. The master's own
      // cache mode is registered with it and decides below whether the detail is written straight
      // after the master.
      if (!FCachedUpdates) SetCachedUpdates(true);
      Master->RegisterDetailDataSet(this, Master->CachedUpdates());
    }
  if (State() == dsInsert)
    InternalAddRecord(reinterpret_cast<TRecordBuffer>(RowBuffer), false);
  else
    InternalUpdate();
  // The details that posted before this master write their rows now.
  const std::vector<TZAbstractDataset*> Details = std::move(FDetailDataSets);
  const std::vector<bool> Flags = std::move(FDetailCachedUpdates);
  // Both lists are emptied before any detail is applied, so each registration serves one post of
  // the master only.
  FDetailDataSets.clear();
  FDetailCachedUpdates.clear();
  for (std::size_t I = 0; I < Details.size(); ++I) {
    // A false flag means that the master was not caching when the detail posted, so the detail's
    // rows are written now. The next line then gives the detail the cache mode that was
    // registered.
    if (!Flags[I]) Details[I]->ApplyUpdates();
    Details[I]->SetCachedUpdates(Flags[I]);
  }
  if (IsSortedDataset() && !InSet(Options(), doDontSortOnPost)) {
    SetState(dsBrowse);
    SortKeepingCurrentRow();
  }
}

// The current record moves to its sorted place and stays current; when the
// filter left it out, the record that took its place stays current (after
// an append, the last one), and none when no row is left.
void TZAbstractDataset::SortKeepingCurrentRow() {
  // The row number is taken before sorting because positions in the list change with the sort,
  // while the row number still identifies the record.
  const int RowNo = RowNoAtClampedCursor();
  DisableControls();
  try {
    InternalSort();
    if (RowNo > 0) GotoRow(RowNo);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

// The record is edited in its own buffer.
void TZAbstractDataset::InternalEdit() {
  CopyRecordReadInPlace(reinterpret_cast<PZRowBuffer>(ActiveBuffer()));
}

void TZAbstractDataset::InternalUpdate() {
  PZRowBuffer RowBuffer;
  if (!FCachedResultSet || !GetActiveBuffer(RowBuffer)) return;
  // The order matters: the cache must stand on the row before PostToResultSet hands over the
  // values of the edit buffer, and UpdateRow then takes them into the cache.
  PositionOnCurrentRow();
  FRowAccessor->SetRowBuffer(RowBuffer);
  PostToResultSet();
  WriteThroughCache([&] { FCachedResultSet->UpdateRow(); });
  if (CurrentRowLeftIfHidden(FCachedResultSet->GetRow()))
    FCurrentRow = std::min<int>(FCurrentRow, static_cast<int>(FCurrentRows.size()));
}

// Buffer must be the active record buffer; any other is refused. The new row goes to the end of
// the list with Append, otherwise to the cursor's place.
void TZAbstractDataset::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
  PZRowBuffer RowBuffer;
  if (!GetActiveBuffer(RowBuffer) || reinterpret_cast<TRecordBuffer>(RowBuffer) != Buffer)
    throw EZDatabaseError("Internal error");
  // All remaining rows are fetched first, so that none of them can land behind the appended one
  // later.
  if (Append) FetchRows(0);
  if (!FCachedResultSet) return;
  FCachedResultSet->MoveToInsertRow();
  FRowAccessor->SetRowBuffer(RowBuffer);
  PostToResultSet();
  WriteThroughCache([&] { FCachedResultSet->InsertRow(); });
  const int RowNo = FCachedResultSet->GetRow();
  ++FFetchCount;
  if (!FilterRow(RowNo)) return;
  if (Append) {
    FCurrentRows.push_back(RowNo);
    FCurrentRow = static_cast<int>(FCurrentRows.size());
  } else {
    // The new row takes the cursor's place and pushes the rest down: {4, 7} with cursor 2 and new
    // row 9 becomes {4, 9, 7}, the cursor still 2. In an empty list the cursor goes from 0 to 1
    // and the row is inserted at index 0.
    FCurrentRow = std::max(FCurrentRow, 1);
    FCurrentRows.insert(
        FCurrentRows.begin() + std::min<int>(FCurrentRow - 1, static_cast<int>(FCurrentRows.size())), RowNo);
  }
}

void TZAbstractDataset::InternalDelete() {
  PZRowBuffer RowBuffer;
  if (!FCachedResultSet || !GetActiveBuffer(RowBuffer) || FCurrentRow < 1) return;
  TZSQLWaitCursor Cursor(Connection());
  PositionOnCurrentRow();
  WriteThroughCache([&] { FCachedResultSet->DeleteRow(); });
  DropCurrentRowIfGone();
}

// A row deleted (or an insert reverted, which the cache marks deleted) is
// shown only when the record types shown take deleted rows; the cursor
// stays on its place, filled by a further fetch when it can be.
void TZAbstractDataset::DropCurrentRowIfGone() {
  // If row 9 leaves {4, 7, 9} with the cursor on 3, a third row is fetched to fill the gap. When
  // there is none, the cursor drops to 2, and to 0 once the list is empty.
  if (CurrentRowLeftIfHidden(FCachedResultSet->GetRow()) && !FetchRows(FCurrentRow))
    FCurrentRow = std::min<int>(FCurrentRow, static_cast<int>(FCurrentRows.size()));
}

// Undoes an edit by reading the row from the result set into the edit buffer again. A cancelled
// insert has no stored row to read, so only dsEdit is handled.
void TZAbstractDataset::InternalCancel() {
  PZRowBuffer RowBuffer;
  if (!FCachedResultSet || !GetActiveBuffer(RowBuffer) || FCurrentRow < 1 || State() != dsEdit) return;
  // With its result set closed there is no row to restore: the edit is dropped all the same.
  if (ResultSetClosed()) return;
  PositionOnCurrentRow();
  FRowAccessor->SetRowBuffer(RowBuffer);
  FetchFromResultSet();
}

// --- cached updates -------------------------------------------------------

void TZAbstractDataset::ApplyUpdates() {
  if (!Active()) return;
  TZSQLWaitCursor Cursor(Connection());
  // An open edit is posted first, so that its values are in the cache when the cache is written.
  if (State() == dsEdit || State() == dsInsert) Post();
  if (BeforeApplyUpdates) BeforeApplyUpdates(this);
  if (FCachedResultSet) {
    // Written changes stay pending only inside an open transaction, where a
    // rollback may ask for them again; in auto-commit mode they are done.
    const bool InTransaction = Connection() && Connection()->Connected() && Connection()->InTransaction();
    WriteThroughCache([&] {
      if (InTransaction)
        FCachedResultSet->PostUpdatesCached();
      else
        FCachedResultSet->PostUpdates();
    });
  }
  UpdateCursorPos();
  if (Active()) Resync(0);
  if (AfterApplyUpdates) AfterApplyUpdates(this);
}

// Writes nothing to the database: it makes the cache forget changes that ApplyUpdates kept pending
// inside a transaction.
void TZAbstractDataset::CommitUpdates() {
  CheckBrowseMode();
  if (FCachedResultSet && FCachedResultSet->IsPendingUpdates()) FCachedResultSet->DisposeCachedUpdates();
}

void TZAbstractDataset::CancelUpdates() {
  if (State() == dsEdit || State() == dsInsert) Cancel();
  if (FCachedResultSet) FCachedResultSet->CancelUpdates();
  // Cancelling can bring deleted rows back and take inserted ones away, so the list of visible
  // rows is built anew.
  if (Active()) RereadRows();
}

void TZAbstractDataset::RevertRecord() {
  // An insert that was not posted yet has no row in the cache, so Cancel is all it takes.
  if (State() == dsInsert) return Cancel();
  if (State() == dsEdit) Cancel();
  UpdateCursorPos();
  if (FCachedResultSet && FCurrentRow > 0 && FCurrentRow <= static_cast<int>(FCurrentRows.size())) {
    PositionOnCurrentRow();
    FCachedResultSet->RevertRecord();
    // A reverted insert is a deleted row now; a reverted edit may leave
    // the filter, and goes back to its place in a sorted dataset as a post
    // moves it.
    DropCurrentRowIfGone();
    if (IsSortedDataset() && !InSet(Options(), doDontSortOnPost)) SortKeepingCurrentRow();
  }
  if (Active()) Resync(0);
}

void TZAbstractDataset::DisposeCachedUpdates() {
  if (Active() && FCachedResultSet && FCachedResultSet->IsPendingUpdates())
    FCachedResultSet->DisposeCachedUpdates();
}

bool TZAbstractDataset::UpdatesPending() {
  if (!Active()) return false;
  if (FCachedResultSet && FCachedResultSet->IsPendingUpdates()) return true;
  // An open edit counts as pending only once something in it was modified.
  if (State() == dsEdit || State() == dsInsert) return Modified();
  return false;
}

void TZAbstractDataset::RefreshCurrentRow(bool RefreshDetails) {
  if (State() != dsBrowse) throw EZDatabaseError("Internal error");
  if (FCachedResultSet && FCurrentRow > 0) {
    UpdateCursorPos();
    PositionOnCurrentRow();
    WriteThroughCache([&] { FCachedResultSet->RefreshRow(); });
  }
  if (!Active()) return;
  // With details the whole dataset is resynchronised. Otherwise only the active buffer is
  // refilled, and a change event for each field makes the controls show the new values.
  if (RefreshDetails) return Resync(0);
  PZRowBuffer RowBuffer;
  if (!GetActiveBuffer(RowBuffer)) return;
  FRowAccessor->SetRowBuffer(RowBuffer);
  FetchFromResultSet();
  const TDataSetState Former = SetTempState(dsInternalCalc);
  try {
    for (int I = 0; I < FieldCount(); ++I)
      DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Fields()[I]));
  } catch (...) {
    RestoreState(Former);
    throw;
  }
  RestoreState(Former);
}

void TZAbstractDataset::EmptyDataSet() {
  if (!Active()) return;
  CancelUpdates();
  // Every row is fetched first, so that no row comes back with a later fetch.
  FetchRows(0);
  // Only the view is emptied. The rows are not deleted in the cache, so no deletion reaches the
  // database.
  FCurrentRows.clear();
  FCurrentRow = 0;
  Resync(0);
  if (PZRowBuffer RowBuffer; GetActiveBuffer(RowBuffer))
    InitRecord(reinterpret_cast<TRecordBuffer>(RowBuffer));
}

// The two vectors run in parallel and must grow together. The pointer is not owned; the next post
// of this master uses it and drops it.
void TZAbstractDataset::RegisterDetailDataSet(TZAbstractDataset* Value, bool CachedUpdates) {
  FDetailDataSets.push_back(Value);
  FDetailCachedUpdates.push_back(CachedUpdates);
}

// --- provider updates -----------------------------------------------------

bool TZAbstractDataset::LocateDeltaRecord(TDataSet* Delta) {
  const TZFieldRefs KeyFields = DefineKeyFieldRefs();
  if (KeyFields.empty()) return false;
  std::string Names;
  std::vector<Variant> Values;
  for (TField* Field : KeyFields) {
    Names += (Names.empty() ? "" : ";") + Field->FieldName();
    // The old value is used because the delta may change the key itself, while the record here
    // still carries the former one.
    Values.push_back(Delta->FieldByName(Field->FieldName())->OldValue());
  }
  // Two key fields A and B give the names "A;B" with an array of two values; a single key passes
  // its plain value.
  return Locate(Names, Values.size() == 1 ? Values[0] : Variant::FromArray(std::move(Values)), 0);
}

// Each field takes the delta's new value of the same name, when assigned.
void TZAbstractDataset::CopyDeltaValues(TDataSet* Delta) {
  for (int I = 0; I < FieldCount(); ++I) {
    TField* Field = Fields()[I];
    const Variant Value = Delta->FieldByName(Field->FieldName())->NewValue();
    // An empty variant means the delta did not assign the field, which then keeps its value; a
    // null one was assigned and clears the field.
    if (Value.IsEmpty()) continue;
    if (Value.IsNull())
      Field->Clear();
    else if (Field->DataType() == ftLargeint)
      Field->SetAsLargeInt(Value.AsInt64());
    else
      Field->SetAsVariant(Value);
  }
}

bool TZAbstractDataset::ApplyDeltaRecord(TUpdateKind UpdateKind, TDataSet* Delta) {
  try {
    switch (UpdateKind) {
      case ukModify:
        if (!LocateDeltaRecord(Delta)) return false;
        Edit();
        CopyDeltaValues(Delta);
        Post();
        return true;
      case ukInsert:
        Append();
        CopyDeltaValues(Delta);
        Post();
        return true;
      case ukDelete:
        if (!LocateDeltaRecord(Delta)) return false;
        Delete();
        return true;
    }
  } catch (...) {
    // The provider learns of the failure from the result; an edit the
    // failure left open is dropped, so that nothing is written later.
    try {
      Cancel();
    } catch (...) {
    }
  }
  return false;
}

// Applies one delta record and leaves the dataset open or closed, live or read-only, as it was
// found. Failures while applying come back as false, whereas failures to open or to return to the
// bookmark are raised.
bool TZAbstractDataset::PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) {
  const bool WasActive = Active();
  const bool WasLive = FRequestLive;
  // A cursor opened read-only has no row cache to write through.
  if (WasActive && !WasLive) Close();
  FRequestLive = true;
  auto RestoreOpenState = [&] {
    // A dataset that was open and live needs nothing. In the other cases it is closed before the
    // flag is put back, and reopened only if it was open at the start.
    if (WasActive && WasLive) return;
    Close();
    FRequestLive = WasLive;
    if (WasActive) Open();
  };
  try {
    if (!Active()) Open();
    CheckBrowseMode();
  } catch (...) {
    FRequestLive = WasLive;
    throw;
  }
  DisableControls();
  const TBookmark Bookmark = this->Bookmark();
  const bool Result = ApplyDeltaRecord(UpdateKind, Delta);
  try {
    GoBackTo(Bookmark);
  } catch (...) {
    EnableControls();
    FRequestLive = WasLive;
    throw;
  }
  EnableControls();
  RestoreOpenState();
  return Result;
}

// To the bookmarked record, or to the first one when it is gone.
void TZAbstractDataset::GoBackTo(const TBookmark& Bookmark) {
  // Only an EDatabaseError from GotoBookmark leads on to the first record; other exceptions reach
  // the caller.
  if (!Bookmark.empty() && BookmarkValid(Bookmark)) {
    try {
      GotoBookmark(Bookmark);
      return;
    } catch (const EDatabaseError&) {
      // The record went meanwhile: the first one will do.
    }
  }
  First();
}

}  // namespace tmx
