// The dataset: a cursor over records that a subclass supplies one at a time
// into record buffers of its own making, with states (browse, edit, insert,
// calculating fields, ...), navigation, bookmarks, fields over native value
// buffers, calculated and lookup fields, events and data sources.
//
// The dataset keeps a ring of two record buffers: the active record and a
// spare into which the next, prior or current record is read, so that a
// failed read leaves the active record as it was. Inserting moves the active
// record aside into the spare; cancelling or posting re-reads the current one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Variant.h"
#include "platform/dataset/DataTypes.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Fields.h"

namespace tmx {

class TDataSet;
class TDataSource;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TUpdateRecordEvent = std::function<void(TDataSet* DataSet, TUpdateKind UpdateKind, int& UpdateAction)>;

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;

  // Opening and closing.
  bool Active() const noexcept { return FState != dsInactive && FState != dsOpening; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const noexcept { return FState; }
  bool Modified() const noexcept { return FModified; }
  void CheckActive() const;
  void CheckInactive() const;
  // Posts a modified edit or insert, cancels an unmodified one.
  void CheckBrowseMode();

  // A unidirectional (forward-only) dataset reads its records once, in
  // order: it refuses to move back, and may read without keeping rows.
  // Set while the dataset is closed.
  bool IsUniDirectional() const noexcept { return FIsUniDirectional; }
  void SetUniDirectional(bool value);

  // Navigation. A move the cursor refuses leaves the active record as it was.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int distance);
  bool Bof() const noexcept { return FBOF; }
  bool Eof() const noexcept { return FEOF; }
  bool IsEmpty() const noexcept { return FRecordCount == 0; }
  // Re-reads the active record from the cursor (rmExact: it must be there).
  void Resync(TResyncMode mode);
  void Refresh();
  void UpdateCursorPos();
  void CursorPosChanged() noexcept { FCurrentRecord = -1; }

  // Editing.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void ClearFields();
  bool CanModify() { return GetCanModify(); }

  // Bookmarks.
  TBookmark Bookmark();
  void SetBookmark(const TBookmark& value) { GotoBookmark(value); }
  void GotoBookmark(const TBookmark& bookmark);
  virtual int CompareBookmarks(const TBookmark& bookmark1, const TBookmark& bookmark2);
  virtual bool BookmarkValid(const TBookmark& bookmark);
  int BookmarkSize() const noexcept { return FBookmarkSize; }

  // Searching.
  virtual bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
  virtual Variant Lookup(const std::string& keyFields, const Variant& keyValues,
                         const std::string& resultFields);
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }
  bool Found() const noexcept { return FFound; }

  // Fields.
  TFields& Fields() noexcept { return FFields; }
  const TFields& Fields() const noexcept { return FFields; }
  TFieldDefs& FieldDefs() noexcept { return FFieldDefs; }
  // Fills the field definitions; a closed dataset asks its cursor for them
  // without opening.
  void InitFieldDefs();
  int FieldCount() const noexcept { return FFields.Count(); }
  TField* FindField(const std::string& name) const { return FFields.FindField(name); }
  // EDatabaseError "Field '<name>' not found" when absent.
  TField* FieldByName(const std::string& name) const;
  // The fields named in a list separated by ";" (EDatabaseError for a name
  // that is not there).
  void GetFieldList(std::vector<TField*>& list, const std::string& fieldNames) const;
  // One value, or an array for several fields.
  Variant FieldValues(const std::string& fieldNames) const;
  bool DefaultFields() const noexcept { return FDefaultFields; }
  // True while default fields (created from the definitions) exist or would be made.
  bool AutoCalcFields() const noexcept { return FAutoCalcFields; }
  void SetAutoCalcFields(bool value) { FAutoCalcFields = value; }

  // Record counts and positions (-1 where the cursor cannot tell).
  int RecordCount() { return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  void SetRecNo(int value) { SetRecNoImpl(value); }
  int RecordSize() { return GetRecordSize(); }
  bool IsSequenced() { return IsSequencedImpl(); }
  TUpdateStatus UpdateStatus() { return UpdateStatusImpl(); }

  // Filtering.
  bool Filtered() const noexcept { return FFiltered; }
  virtual void SetFiltered(bool value) { FFiltered = value; }
  const std::string& Filter() const noexcept { return FFilterText; }
  virtual void SetFilterText(const std::string& value) { FFilterText = value; }
  void SetFilter(const std::string& value) { SetFilterText(value); }

  // Controls.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const noexcept { return FDisableCount != 0; }
  // True when `dataSource` leads (through master and data links) to this dataset.
  bool IsLinkedTo(TDataSource* dataSource);
  virtual TDataSource* GetDataSource() const { return nullptr; }

  // Native value exchange with the fields.
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  virtual bool GetFieldData(TField* field, void* buffer, bool nativeFormat);
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  virtual void SetFieldData(TField* field, const void* buffer, bool nativeFormat);
  // An ftExtended field's value as exact decimal text, for a dataset whose
  // records keep a decimal so, or an ftCurrency field's over money it keeps
  // whole (empty text for NULL); false where it keeps none and the field
  // has only its native value.
  virtual bool GetFieldDecimalText(TField*, std::string&) { return false; }
  // Stores an ftExtended field's value from exact decimal text (C's syntax),
  // an ftBCD field's rounded once to the places its column keeps, or an
  // ftCurrency field's over money it keeps whole; false where the dataset
  // keeps no such text or places.
  virtual bool SetFieldDecimalText(TField*, const std::string&) { return false; }
  // Reads (bmRead) or replaces (bmWrite, bmReadWrite) a large object.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) = 0;
  virtual void CloseBlob(TField*) {}

  // Sets a temporary state for reading other versions of the record; returns
  // the former state for RestoreState.
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  // The field's value in another state of the record (old, new, current).
  virtual Variant GetStateFieldValue(TDataSetState state, const TField* field);
  TRecordBuffer ActiveBuffer() const noexcept { return FBuffers.empty() ? nullptr : FBuffers[0]; }
  TRecordBuffer CalcBuffer() const noexcept { return FCalcBuffer; }
  int BufferCount() const noexcept { return 1; }
  int RecordBufferCount() const noexcept { return FRecordCount; }

  // Tells the data sources and fields of a change.
  virtual void DataEvent(TDataEvent event, std::intptr_t info);

  // Events.
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit,
      AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll,
      AfterScroll, BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  TFilterRecordEvent OnFilterRecord;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

 protected:
  friend class TField;
  friend class TFields;
  friend class TDataSource;

  // Record buffers.
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual int GetRecordSize() = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) = 0;
  virtual void ClearCalcFields(TRecordBuffer) {}
  void InitRecord(TRecordBuffer buffer);

  // Bookmarks.
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) = 0;
  virtual void InternalGotoBookmark(const void* bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  void SetBookmarkSize(int value) { FBookmarkSize = value; }

  // Cursor.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalRefresh() {}
  virtual void InternalPost();
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalEdit() {}
  virtual void InternalCancel() {}
  virtual void InternalInsert() {}
  virtual void InternalHandleException() {}
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual void SetRecNoImpl(int) {}
  virtual bool GetCanModify() { return true; }
  virtual bool IsSequencedImpl() { return true; }
  virtual TUpdateStatus UpdateStatusImpl() { return usUnmodified; }
  virtual bool FindRecord(bool restart, bool goForward);

  // Fields.
  virtual void CreateFields();
  virtual void CheckFieldCompatibility(TField*, const TFieldDef&) {}
  void BindFields(bool binding);
  void DestroyFields();
  void SetDefaultFields(bool value) { FDefaultFields = value; }
  // Fills the calculated and lookup fields of `buffer`.
  void GetCalcFields(TRecordBuffer buffer);
  virtual void CalculateFields(TRecordBuffer buffer);
  bool HasCalcFields() const noexcept { return FCalcFieldsCount > 0; }

  // Opening.
  virtual void OpenCursor(bool infoQuery);
  virtual void CloseCursor();
  void OpenCursorComplete();
  virtual void DoOnNewRecord();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  void SetState(TDataSetState value);
  void ClearBuffers();
  void SetFound(bool value) noexcept { FFound = value; }
  virtual void SetBufListSize(bool allocate);

  void Notification(TComponent* component, TOperation operation) override;

 private:
  void FireEvent(const TDataSetNotifyEvent& event) {
    if (event) event(this);
  }
  // Reads into the spare buffer and, on success, makes it the active one.
  bool ReadRecord(TGetMode mode, bool doCheck);
  bool GetNextRecord();
  bool GetPriorRecord();
  // The record after or before the active one (from the cursor when empty).
  bool GetAdjacentRecord(TGetMode mode);
  // First (the first record, BOF) or Last (the last record, EOF).
  void MoveToEnd(bool last);
  void ActivateBuffers();
  void SetCurrentRecord(int index);
  // Runs an edit operation, offering a failure to its error event (retry,
  // abort or fail as the event answers).
  void CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& errorEvent);
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckRequiredFields();
  void CalculateLookupField(TField* field);
  // The key fields' values as a lookup compares them: a decimal as the
  // exact text its record keeps (a double would lose digits past 17).
  Variant ExactFieldValues(const std::string& fieldNames) const;
  // Every move notifies: without a data source there is no list to copy.
  void NotifyDataSources(TDataEvent event, std::intptr_t info) {
    if (!FDataSources.empty()) NotifyEachDataSource(event, info);
  }
  void NotifyEachDataSource(TDataEvent event, std::intptr_t info);

  TFields FFields;
  TFieldDefs FFieldDefs;
  TDataSetState FState = dsInactive;
  TDataSetState FSavedTempState = dsInactive;
  std::vector<TRecordBuffer> FBuffers;  // [0] active record, [1] spare
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FTempBuffer = nullptr;  // a record read for another state
  int FRecordCount = 0;
  int FCurrentRecord = -1;
  int FBookmarkSize = 0;
  int FDisableCount = 0;
  int FCalcFieldsCount = 0;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FFound = false;
  bool FFiltered = false;
  bool FDefaultFields = false;
  bool FAutoCalcFields = true;
  bool FIsUniDirectional = false;
  bool FEnableEvent = false;  // a change came while controls were disabled
  std::string FFilterText;
  std::vector<TDataSource*> FDataSources;
};

}  // namespace tmx
