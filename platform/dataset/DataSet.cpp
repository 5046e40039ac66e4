/*
 * Runs the state machine and the one-row window of a dataset, leaving storage access to GetRecord
 * and the Internal methods. FBuffers[0] holds the current row and FBuffers[1] is a spare that is
 * read into and swapped in only on success. Scrolling and the start of an edit first go through
 * CheckBrowseMode, which posts or cancels a pending edit; Post, Cancel and Delete then return to
 * dsBrowse and re-read the row with Resync. DataEvent tells the data sources of changes, except
 * those held back while FDisableCount is above zero.
 */
#include "platform/dataset/DataSet.h"

#include <algorithm>

#include "platform/classes/SysUtils.h"
#include "platform/dataset/DataLinks.h"

namespace tmx {

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), FFields(this) {}

TDataSet::~TDataSet() {
  // Subclasses close themselves in their own destructors (their buffers and
  // cursors are theirs); here only the fields and data sources are let go.
  Destroying();
  // SetDataSet(nullptr) erases the source from FDataSources, hence the copy.
  for (TDataSource* source : std::vector<TDataSource*>(FDataSources)) source->SetDataSet(nullptr);
  for (int i = FFields.Count() - 1; i >= 0; --i) FFields[i]->FDataSet = nullptr;
  FFields.Clear();
}

// --- opening and closing ----------------------------------------------------

void TDataSet::SetActive(bool value) {
  if (Active() == value) return;
  if (value) {
    FireEvent(BeforeOpen);
    try {
      OpenCursor(false);
    } catch (...) {
      // The open's own error is the one to report; the cleanup's is dropped.
      FState = dsInactive;
      try {
        CloseCursor();
      } catch (...) {
      }
      throw;
    }
    // Outside the try block on purpose: an exception from AfterOpen or AfterScroll leaves the
    // dataset open.
    OpenCursorComplete();
  } else {
    const bool destroying = (ComponentState() & csDestroying) != 0;
    if (!destroying) FireEvent(BeforeClose);
    // Sources and links turn inactive first, while the buffers and the cursor still exist for
    // whatever their handlers read.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) FireEvent(AfterClose);
  }
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) return InternalInitFieldDefs();
  // Must be decided before InternalOpen, after which the list may no longer be empty.
  FDefaultFields = FFields.Count() == 0;
  InternalOpen();
  SetBufListSize(true);
  ClearBuffers();
  GetNextRecord();
  // Fetching the first row cleared both end flags through ActivateBuffers, so FBOF is set again
  // afterwards. An empty result leaves both flags true; a single row leaves FEOF false until a
  // further step fails.
  FBOF = true;
}

void TDataSet::OpenCursorComplete() {
  SetState(dsBrowse);
  FireEvent(AfterOpen);
  if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::CloseCursor() {
  ClearBuffers();
  SetBufListSize(false);
  InternalClose();
  FDefaultFields = false;
}

void TDataSet::SetBufListSize(bool allocate) {
  // Frees whatever is there before allocating, so a repeated call does not leak.
  for (TRecordBuffer& buffer : FBuffers)
    if (buffer) FreeRecordBuffer(buffer);
  FBuffers.clear();
  if (FCalcBuffer) FreeRecordBuffer(FCalcBuffer);
  FCalcBuffer = nullptr;
  if (!allocate) return;
  // The entries start as null so that, if an allocation throws, the next call's freeing loop skips
  // the ones never filled.
  FBuffers.resize(2, nullptr);
  for (TRecordBuffer& buffer : FBuffers) buffer = AllocRecordBuffer();
}

void TDataSet::InitFieldDefs() {
  if (Active())
    InternalInitFieldDefs();
  else
    OpenCursor(true);
}

void TDataSet::CheckActive() const {
  if (!Active() && FState != dsOpening) DatabaseError(SDataSetClosed, this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen, this);
}

void TDataSet::SetState(TDataSetState value) {
  if (FState == value) return;
  FState = value;
  // Each state change starts unmodified, so FModified tells only of changes made since the current
  // edit began.
  FModified = false;
  DataEvent(deUpdateState, 0);
}

// Changes the state silently, without deUpdateState, and holds back data events until
// RestoreState. The two must be paired on every path, exceptions included, or the controls stay
// disabled.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
  const TDataSetState former = FState;
  FState = value;
  ++FDisableCount;
  return former;
}

void TDataSet::RestoreState(TDataSetState value) {
  FState = value;
  // Lowers the count without the catch-up notifications that EnableControls sends.
  --FDisableCount;
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, const TField* field) {
  const TDataSetState former = SetTempState(state);
  Variant value;
  try {
    value = field->AsVariant();
  } catch (...) {
    RestoreState(former);
    throw;
  }
  RestoreState(former);
  return value;
}

// --- record buffers -------------------------------------------------------

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  // -1 means that the storage cursor is not known to stand on the row in FBuffers[0], so the next
  // UpdateCursorPos with a row present moves it there.
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

bool TDataSet::ReadRecord(TGetMode mode, bool doCheck) {
  if (FBuffers.empty()) return false;
  // Reads into the spare buffer, so a failed read leaves the current row untouched.
  if (GetRecord(FBuffers[1], mode, doCheck) != grOK) return false;
  std::swap(FBuffers[0], FBuffers[1]);
  FCurrentRecord = 0;
  return true;
}

bool TDataSet::GetNextRecord() {
  return GetAdjacentRecord(gmNext);
}
bool TDataSet::GetPriorRecord() {
  return GetAdjacentRecord(gmPrior);
}

bool TDataSet::GetAdjacentRecord(TGetMode mode) {
  // Puts the storage cursor back on the shown row if something moved it, so that the step is
  // relative to what the user sees.
  if (FRecordCount > 0) SetCurrentRecord(0);
  const bool wasEmpty = FRecordCount == 0;
  if (!ReadRecord(mode, true)) return false;
  if (wasEmpty) ActivateBuffers();
  return true;
}

void TDataSet::SetCurrentRecord(int index) {
  if (FCurrentRecord == index) return;
  TRecordBuffer buffer = FBuffers[static_cast<std::size_t>(index)];
  // The buffer's flag tells how to find its place: an inserted row carries the bookmark of the
  // record it displaced, while bfBOF and bfEOF stand for the ends and have no record to return to.
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(0);
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  // The default for a new row; Append, and Insert into an empty dataset, overwrite it with an end
  // flag.
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::Resync(TResyncMode mode) {
  if (FBuffers.empty()) return;
  // With rmExact a missing record is an error. Otherwise a neighbour will do: when the current row
  // is gone, the following one is taken, at the end the preceding one, and with none left the
  // window becomes empty.
  if (InSet(mode, rmExact)) {
    CursorPosChanged();
    if (GetRecord(FBuffers[1], gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
  } else if (GetRecord(FBuffers[1], gmCurrent, false) != grOK &&
             GetRecord(FBuffers[1], gmNext, false) != grOK &&
             GetRecord(FBuffers[1], gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  std::swap(FBuffers[0], FBuffers[1]);
  // The record found stands inside the rows: neither end is reached, also
  // when the cursor came back from past one (a walk to Eof, then a bookmark).
  ActivateBuffers();
  DataEvent(deDataSetChange, 0);
}

// --- navigation -----------------------------------------------------------

void TDataSet::DoBeforeScroll() {
  FireEvent(BeforeScroll);
}
void TDataSet::DoAfterScroll() {
  FireEvent(AfterScroll);
}

void TDataSet::First() {
  MoveToEnd(false);
}
// The last record of a unidirectional dataset would be read by stepping back
// from past its end.
void TDataSet::Last() {
  if (FIsUniDirectional) DatabaseError(SDataSetUnidirectional, this);
  MoveToEnd(true);
}

void TDataSet::SetUniDirectional(bool value) {
  if (value == FIsUniDirectional) return;
  // Only a closed dataset may change this.
  CheckInactive();
  FIsUniDirectional = value;
}

void TDataSet::MoveToEnd(bool last) {
  CheckBrowseMode();
  DoBeforeScroll();
  // Kept for the case that the move itself is refused, since ClearBuffers wipes all four values.
  const int recordCount = FRecordCount, currentRecord = FCurrentRecord;
  const bool bof = FBOF, eof = FEOF;
  ClearBuffers();
  try {
    if (last)
      InternalLast();
    else
      InternalFirst();
  } catch (...) {
    // The cursor did not move (a forward-only one refuses to go back).
    FRecordCount = recordCount;
    FCurrentRecord = currentRecord;
    FBOF = bof;
    FEOF = eof;
    throw;
  }
  // From here the cursor has moved, so a failing read is not undone: the window stays empty and
  // the sources are told before the error goes on. The flag is set after the fetch because
  // ActivateBuffers clears both ends.
  bool& atEnd = last ? FEOF : FBOF;
  try {
    if (last)
      GetPriorRecord();
    else
      GetNextRecord();
  } catch (...) {
    atEnd = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  atEnd = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

// Returns the signed number of rows really moved. With two rows after the current one, MoveBy(5)
// steps twice, fails on the third fetch, sets FEOF and returns 2 with the last row still shown. At
// an end already flagged it returns 0 without scroll events.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
    DoBeforeScroll();
    const bool bof = FBOF, eof = FEOF;
    FBOF = false;
    FEOF = false;
    try {
      for (; distance > 0; --distance, ++moved)
        if (!GetNextRecord()) {
          FEOF = true;
          break;
        }
      for (; distance < 0; ++distance, --moved)
        if (!GetPriorRecord()) {
          FBOF = true;
          break;
        }
    } catch (...) {
      // A refused first step leaves the ends as they were.
      if (moved == 0) {
        FBOF = bof;
        FEOF = eof;
      }
      throw;
    }
    DataEvent(deDataSetScroll, moved);
    DoAfterScroll();
  }
  return moved;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  FireEvent(BeforeRefresh);
  // The refresh starts from the shown row, and Resync(0) afterwards accepts a neighbour if that
  // row has vanished.
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  FireEvent(AfterRefresh);
}

// --- editing --------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (FState == dsEdit || FState == dsInsert) {
    // Lets the links write pending control contents into the fields, which may set FModified; the
    // flag must therefore be tested after this call. An edit without changes is cancelled rather
    // than posted.
    DataEvent(deUpdateRecord, 0);
    if (FModified)
      Post();
    else
      Cancel();
  } else if (FState == dsSetKey) {
    Post();
  }
}

void TDataSet::CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& errorEvent) {
  // Repeats the operation until it succeeds or the handler gives up. Without a handler the action
  // stays daFail and the original error passes on; daAbort replaces it with EAbort, and another
  // action tries again. Exceptions other than EDatabaseError are not offered to the handler.
  for (;;) {
    try {
      operation();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (errorEvent) errorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort();
    }
  }
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  // With no row to edit, the call becomes an insert.
  if (FRecordCount == 0) return Insert();
  CheckBrowseMode();
  if (!GetCanModify()) DatabaseError(SDataSetReadOnly, this);
  FireEvent(BeforeEdit);
  UpdateCursorPos();
  // The state changes only after InternalEdit succeeds, so a refused edit leaves the dataset
  // browsing.
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  FireEvent(AfterEdit);
}

void TDataSet::BeginInsertAppend() {
  // All checks, and a BeforeInsert handler that may throw, run before the buffers are touched.
  CheckBrowseMode();
  if (!GetCanModify()) DatabaseError(SDataSetReadOnly, this);
  FireEvent(BeforeInsert);
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // If the new-record handler fails, the insert is abandoned and a stored row is read back into
    // the window.
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  // Values filled in by OnNewRecord do not count as changes, so CheckBrowseMode drops a new row
  // that the user left untouched.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  FireEvent(AfterInsert);
}

void TDataSet::DoOnNewRecord() {
  FireEvent(OnNewRecord);
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // At least one byte, so that data() points to real storage even when the bookmark size is 0.
  TBookmark current(static_cast<std::size_t>(std::max(FBookmarkSize, 1)));
  const bool hadRecord = FRecordCount > 0;
  if (hadRecord) {
    UpdateCursorPos();
    GetBookmarkData(FBuffers[0], current.data());
  }
  // The displaced record waits in the spare buffer; Cancel and Post re-read it.
  std::swap(FBuffers[0], FBuffers[1]);
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  // The new row borrows the displaced record's bookmark, which marks where it is inserted and
  // where Cancel returns. In an empty dataset there is none, so bfBOF sends the cursor to the
  // start.
  if (hadRecord)
    SetBookmarkData(buffer, current.data());
  else
    SetBookmarkFlag(buffer, bfBOF);
  FRecordCount = 1;
  // Forces the next UpdateCursorPos to reposition from the new row's bookmark.
  FCurrentRecord = -1;
  FBOF = false;
  FEOF = false;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  FEOF = false;
  InternalLast();
  // InternalLast has just put the cursor where bfEOF would send it, so it need not be moved again.
  FCurrentRecord = 0;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = FFields[i];
    // Read-only and computed fields are exempt, so they cannot block a post.
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull())
      DatabaseErrorFmt(SFieldRequired, field->DisplayName(), this);
  }
}

void TDataSet::InternalPost() {
  CheckRequiredFields();
}

void TDataSet::Post() {
  // Sent before the state is tested, so the links deliver their contents first. In dsSetKey,
  // posting merely ends the key entry.
  DataEvent(deUpdateRecord, 0);
  if (FState != dsEdit && FState != dsInsert) {
    if (FState == dsSetKey) SetState(dsBrowse);
    return;
  }
  // Detail datasets linked to this one settle their own edits before the master row is written.
  DataEvent(deCheckBrowseMode, 0);
  FireEvent(BeforePost);
  UpdateCursorPos();
  // A failure leaves the state at dsEdit or dsInsert, so the entered values can be corrected and
  // posted again.
  CheckOperation([this] { InternalPost(); }, OnPostError);
  SetState(dsBrowse);
  Resync(0);
  FireEvent(AfterPost);
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) {
    if (FState == dsSetKey) SetState(dsBrowse);
    return;
  }
  // Unlike Post, this sends no deUpdateRecord: contents still in the controls are about to be
  // discarded.
  DataEvent(deCheckBrowseMode, 0);
  FireEvent(BeforeCancel);
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync(0);
  FireEvent(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // A row being inserted is not stored yet, so deleting it means cancelling.
  if (FState == dsInsert || FState == dsSetKey) return Cancel();
  if (FRecordCount == 0) DatabaseError(SDataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  FireEvent(BeforeDelete);
  DoBeforeScroll();
  UpdateCursorPos();
  CheckOperation([this] { InternalDelete(); }, OnDeleteError);
  SetState(dsBrowse);
  Resync(0);
  FireEvent(AfterDelete);
  DoAfterScroll();
}

void TDataSet::ClearFields() {
  if (FState != dsEdit && FState != dsInsert) DatabaseError(SNotEditing, this);
  for (int i = 0; i < FFields.Count(); ++i)
    if (FFields[i]->FieldKind() == fkData && !FFields[i]->ReadOnly()) FFields[i]->Clear();
}

// --- bookmarks ------------------------------------------------------------

TBookmark TDataSet::Bookmark() {
  if (!Active() || FRecordCount == 0 || FBookmarkSize <= 0) return {};
  // A row being inserted has no bookmark of its own. The empty result is harmless to pass on, as
  // GotoBookmark ignores it.
  if (GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return {};
  TBookmark bookmark(static_cast<std::size_t>(FBookmarkSize));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  // InternalGotoBookmark moves only the storage cursor; the exact resync loads the row and raises
  // an error instead of settling for a neighbour.
  Resync(SetOf(rmExact, rmCenter));
  DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) {
  return 0;
}
bool TDataSet::BookmarkValid(const TBookmark&) {
  return false;
}

// --- searching ------------------------------------------------------------

bool TDataSet::Locate(const std::string&, const Variant&, TLocateOptions) {
  return false;
}
Variant TDataSet::Lookup(const std::string&, const Variant&, const std::string&) {
  return Variant::Null();
}
bool TDataSet::FindRecord(bool, bool) {
  return false;
}

// --- fields ---------------------------------------------------------------

TField* TDataSet::FieldByName(const std::string& name) const {
  return FFields.FieldByName(name);
}

// Appends to the list without clearing it. Names are trimmed and empty pieces skipped, so " Id ;
// Name;" gives Id and Name.
void TDataSet::GetFieldList(std::vector<TField*>& list, const std::string& fieldNames) const {
  std::size_t start = 0;
  while (start <= fieldNames.size()) {
    std::size_t end = fieldNames.find(';', start);
    if (end == std::string::npos) end = fieldNames.size();
    const std::string name = Trim(fieldNames.substr(start, end - start));
    if (!name.empty()) list.push_back(FieldByName(name));
    start = end + 1;
  }
}

Variant TDataSet::FieldValues(const std::string& fieldNames) const {
  std::vector<TField*> fields;
  GetFieldList(fields, fieldNames);
  // One name gives the plain value; several, or none, give an array.
  if (fields.size() == 1) return fields[0]->AsVariant();
  std::vector<Variant> values;
  for (TField* f : fields) values.push_back(f->AsVariant());
  return Variant::FromArray(std::move(values));
}

Variant TDataSet::ExactFieldValues(const std::string& fieldNames) const {
  std::vector<TField*> fields;
  GetFieldList(fields, fieldNames);
  std::vector<Variant> values;
  for (TField* f : fields) {
    std::string text;
    // Variant(text) is a text kind, so the same field can give a number in FieldValues and text
    // here, and the two do not compare equal.
    values.push_back(f->ReadDecimalText(text) ? Variant(text) : f->AsVariant());
  }
  if (values.size() == 1) return values[0];
  return Variant::FromArray(std::move(values));
}

void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TFieldDef& def = FFieldDefs[i];
    if (def.DataType() != ftUnknown && !InSet(def.Attributes(), faHiddenCol)) def.CreateField(this, this);
  }
}

// The loop ends only because a deleted field takes itself out of FFields.
void TDataSet::DestroyFields() {
  while (FFields.Count() > 0) delete FFields[FFields.Count() - 1];
}

void TDataSet::BindFields(bool binding) {
  // Counts the fields that are not fkData; at 0, GetCalcFields returns at once. Unbinding only
  // resets this count.
  FCalcFieldsCount = 0;
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = FFields[i];
    if (!binding) continue;
    if (field->FieldKind() == fkData) {
      const TFieldDef* def = FFieldDefs.Find(field->FieldName());
      if (!def) DatabaseErrorFmt(SFieldNotFound, field->DisplayName(), this);
      CheckFieldCompatibility(field, *def);
      field->SetFieldNo(def->FieldNo());
    } else {
      field->SetFieldNo(-1);
      ++FCalcFieldsCount;
    }
    if (field->FieldKind() == fkLookup &&
        (!field->LookupDataSet() || field->KeyFields().empty() || field->LookupKeyFields().empty() ||
         field->LookupResultField().empty()))
      DatabaseErrorFmt(SLookupInfoError, field->DisplayName(), this);
  }
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (FCalcFieldsCount == 0 || !buffer) return;
  const TDataSetState former = SetTempState(dsCalcFields);
  // The former buffer is saved, not assumed null, so that a nested calculation gives it back to
  // the outer one.
  TRecordBuffer formerCalc = FCalcBuffer;
  FCalcBuffer = buffer;
  try {
    // Cleared first, so a field that is not assigned this time does not keep an old value.
    ClearCalcFields(buffer);
    CalculateFields(buffer);
  } catch (...) {
    FCalcBuffer = formerCalc;
    RestoreState(former);
    throw;
  }
  FCalcBuffer = formerCalc;
  RestoreState(former);
}

void TDataSet::CalculateFields(TRecordBuffer) {
  for (int i = 0; i < FFields.Count(); ++i)
    if (FFields[i]->FieldKind() == fkLookup) CalculateLookupField(FFields[i]);
  // Runs after the lookups, so the handler can read their results. Only dsInternalCalc with
  // FAutoCalcFields off suppresses it.
  if (FAutoCalcFields || FState != dsInternalCalc) FireEvent(OnCalcFields);
}

void TDataSet::CalculateLookupField(TField* field) {
  TDataSet* lookup = field->LookupDataSet();
  // With the lookup dataset closed, the field keeps the cleared value that GetCalcFields gave it.
  if (!lookup || !lookup->Active()) return;
  const Variant keys = ExactFieldValues(field->KeyFields());
  field->SetAsVariant(lookup->Lookup(field->LookupKeyFields(), keys, field->LookupResultField()));
}

bool TDataSet::GetFieldData(TField* field, void* buffer, bool) {
  return GetFieldData(field, buffer);
}
void TDataSet::SetFieldData(TField* field, const void* buffer, bool) {
  SetFieldData(field, buffer);
}

// --- events and links -----------------------------------------------------

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  // Comes before the disable test: modification and recalculation must happen even while the
  // controls are disabled. Writing a calculated or lookup field does not mark the row as modified.
  if (event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(info);
    if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) FModified = true;
    if (FState != dsSetKey) {
      if (field->FieldKind() == fkData && FAutoCalcFields && FCalcFieldsCount > 0)
        GetCalcFields(ActiveBuffer());
      field->Change();
    }
  }
  if (FDisableCount != 0) {
    // Remembers that something was held back, so EnableControls can make up for it with one
    // deDataSetChange. State updates pass regardless.
    FEnableEvent = true;
    if (event != deUpdateState) return;
  }
  NotifyDataSources(event, info);
}

void TDataSet::NotifyEachDataSource(TDataEvent event, std::intptr_t info) {
  // A copy: a source may leave the list while it is told.
  for (TDataSource* source : std::vector<TDataSource*>(FDataSources)) source->DataEvent(event, info);
}

void TDataSet::DisableControls() {
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  // Calls nest, and only the last one notifies; a surplus call does nothing.
  if (FDisableCount == 0 || --FDisableCount != 0) return;
  // The state goes first, because a source that still holds dsInactive ignores data events.
  NotifyDataSources(deUpdateState, 0);
  if (FEnableEvent && Active()) NotifyDataSources(deDataSetChange, 0);
  FEnableEvent = false;
}

// True if this dataset is the source's own or a master further up its chain.
bool TDataSet::IsLinkedTo(TDataSource* dataSource) {
  for (TDataSource* source = dataSource; source && source->DataSet();) {
    if (source->DataSet() == this) return true;
    source = source->DataSet()->GetDataSource();
  }
  return false;
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
}

}  // namespace tmx
