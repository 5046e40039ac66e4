// The editable SQL dataset: posted, inserted and deleted records go into the
// row cache of the open result set, whose resolver (the driver's, or an
// update object's) writes them as INSERT, UPDATE or DELETE at once or, with
// cached updates, at ApplyUpdates.
#pragma once

#include <string>
#include <vector>

#include "datasets/ZAbstractRODataset.h"
#include "datasets/ZSequence.h"
#include "datasets/ZSqlUpdate.h"

namespace tmx {

enum TZUpdateMode { umUpdateChanged, umUpdateAll };
enum TZWhereMode { wmWhereKeyOnly, wmWhereAll };

class TZAbstractDataset : public TZAbstractRODataset {
 public:
  explicit TZAbstractDataset(TComponent* AOwner);
  ~TZAbstractDataset() override;

  bool CachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool Value);
  // The update SQL component that writes the changes in place of the
  // driver's resolver; not owned.
  TZUpdateSQL* UpdateObject() const { return FUpdateObject; }
  void SetUpdateObject(TZUpdateSQL* Value);
  TZUpdateMode UpdateMode() const { return FUpdateMode; }
  void SetUpdateMode(TZUpdateMode Value);
  TZWhereMode WhereMode() const { return FWhereMode; }
  void SetWhereMode(TZWhereMode Value);
  TZSequence* Sequence() const { return FSequence; }
  void SetSequence(TZSequence* Value);
  const std::string& SequenceField() const { return FSequenceField; }
  void SetSequenceField(const std::string& Value) { FSequenceField = Value; }

  void ApplyUpdates();
  void CommitUpdates();
  void CancelUpdates();
  void RevertRecord();
  void DisposeCachedUpdates();
  bool UpdatesPending();
  void RefreshCurrentRow(bool RefreshDetails);
  void EmptyDataSet();
  void RegisterDetailDataSet(TZAbstractDataset* Value, bool CachedUpdates);

  // A provider's update: applies one row of a delta dataset (its old values
  // find the row, its assigned new values are written) through this
  // dataset's own edit, insert and delete; false when the row was not found
  // or the write failed. The dataset's position, live flag and open state
  // are restored afterwards.
  bool PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) override;

  TDataSetNotifyEvent BeforeApplyUpdates, AfterApplyUpdates;
  TDataSetErrorEvent OnApplyUpdateError;
  TUpdateRecordEvent OnUpdateRecord;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void InternalCancel() override;
  void InternalEdit() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  void InternalDelete() override;
  void InternalPost() override;
  void InternalClose() override;
  // Refused while cached updates are pending: reading the rows again would
  // drop them.
  void InternalRefresh() override;
  bool HasPendingCachedUpdates() const override;
  Ref<IZPreparedStatement> CreateStatement(const UnicodeString& SQL, TStrings& Properties) override;
  Ref<IZResultSet> CreateResultSet(const UnicodeString& SQL, int MaxRows) override;

 private:
  void InternalUpdate();
  // The row whose key fields hold the delta's old values; false without key.
  bool LocateDeltaRecord(TDataSet* Delta);
  void CopyDeltaValues(TDataSet* Delta);
  bool ApplyDeltaRecord(TUpdateKind UpdateKind, TDataSet* Delta);
  void GoBackTo(const TBookmark& Bookmark);
  void PositionOnCurrentRow();
  // The current row leaves the visible rows when the filter (or the record
  // types shown) no longer lets RowNo through; true when it left.
  bool CurrentRowLeftIfHidden(int RowNo);
  // The row number of the record the cursor stands on once the buffers are
  // read again (the cursor clamped to the visible rows); 0 without rows.
  int RowNoAtClampedCursor() const;
  // After a delete (or a revert) of the current row: the row leaves the
  // visible rows when it is no longer shown.
  void DropCurrentRowIfGone();
  // Sorts the rows again, the current record staying current.
  void SortKeepingCurrentRow();
  // Runs a change of the row cache; its connectivity errors become EZDatabaseError.
  template <class Fn>
  void WriteThroughCache(Fn&& Change);

  bool FCachedUpdates = false;
  TZUpdateSQL* FUpdateObject = nullptr;
  TZUpdateMode FUpdateMode = umUpdateChanged;
  TZWhereMode FWhereMode = wmWhereKeyOnly;
  TZSequence* FSequence = nullptr;
  std::string FSequenceField;
  Ref<IZCachedResultSet> FCachedResultSet;
  Ref<IZCachedResolver> FCachedResolver;
  std::vector<TZAbstractDataset*> FDetailDataSets;
  std::vector<bool> FDetailCachedUpdates;
};

}  // namespace tmx
