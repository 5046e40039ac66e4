/*
 * Passes a dataset's state and data events down a chain: the dataset calls its sources, each
 * source calls its links, and a link turns the event into a virtual call. Sources and links each
 * keep their own copy of the state and report only transitions. A master link ends the chain by
 * turning changes of the master's fields into events for its detail dataset. Attachment is
 * recorded on both sides, so it must go through SetDataSet and SetDataSource.
 */
#include "platform/dataset/DataLinks.h"

#include <algorithm>

#include "platform/dataset/DataSet.h"

namespace tmx {

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  Destroying();
  SetDataSet(nullptr);
  // Iterates over a copy because SetDataSource(nullptr) calls RemoveDataLink, which erases from
  // FDataLinks.
  for (TDataLink* link : std::vector<TDataLink*>(FDataLinks)) link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  // A dataset that (through its own sources) follows this source would follow itself.
  for (TDataSource* s = value ? value->GetDataSource() : nullptr; s;
       s = s->DataSet() ? s->DataSet()->GetDataSource() : nullptr)
    if (s == this) DatabaseError(SCircularDataLink, this);
  // Reached only after the circularity check, so a refused dataset leaves the old attachment
  // intact.
  if (FDataSet) {
    auto& sources = FDataSet->FDataSources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = value;
  if (FDataSet) {
    FDataSet->FDataSources.push_back(this);
    FDataSet->FreeNotification(this);
  }
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  FEnabled = value;
  UpdateState();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  for (const TDataSource* source = this; source && source->FDataSet;) {
    if (source->FDataSet == dataSet) return true;
    source = source->FDataSet->GetDataSource();
  }
  return false;
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FDataSet) {
    // Only the pointer is dropped: the dataset is going away, so its source list is not touched as
    // SetDataSet would.
    FDataSet = nullptr;
    UpdateState();
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  FDataLinks.push_back(link);
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), link), FDataLinks.end());
}

void TDataSource::UpdateState() {
  // A disabled source reports dsInactive even while its dataset is open, which is how
  // SetEnabled(false) deactivates the links.
  const TDataSetState state = FEnabled && FDataSet ? FDataSet->State() : dsInactive;
  if (state == FState) return;
  const bool editing = (state == dsEdit || state == dsInsert) != (FState == dsEdit || FState == dsInsert);
  FState = state;
  for (TDataLink* link : std::vector<TDataLink*>(FDataLinks)) link->UpdateState();
  (void)editing;
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  // Handled before the inactive test, since this event is what brings an inactive source back to
  // life.
  if (event == deUpdateState) return UpdateState();
  if (FState == dsInactive) return;
  NotifyLinks(event, info);
  if (OnDataChange && (event == deFieldChange || event == deRecordChange || event == deDataSetChange ||
                       event == deDataSetScroll || event == deLayoutChange))
    OnDataChange(this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
}

void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info) {
  for (TDataLink* link : std::vector<TDataLink*>(FDataLinks)) link->DataEvent(event, info);
}

TDataLink::~TDataLink() {
  // The derived part is already destroyed here, so an ActiveChanged call reaches the empty base
  // version.
  SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* value) {
  if (value == FDataSource) return;
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = value;
  if (FDataSource)
    FDataSource->AddDataLink(this);
  else
    UpdateState();
}

TDataSet* TDataLink::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::UpdateState() {
  const TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
  const bool active = state != dsInactive;
  const bool editing = state == dsEdit || state == dsInsert;
  // The flag is stored before the callback so that Active() already answers with the new value
  // inside it. Going from dsInactive to dsEdit raises both callbacks, from dsEdit to dsInsert
  // neither.
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  }
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      // While this link's UpdateData writes to fields, the change events those writes cause are
      // not echoed back to it.
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(static_cast<int>(info));
      break;
    case deLayoutChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      FUpdating = true;
      try {
        UpdateData();
      } catch (...) {
        // Without this reset a failed UpdateData would leave the link ignoring record changes for
        // good.
        FUpdating = false;
        throw;
      }
      FUpdating = false;
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    default:
      break;
  }
}

void TMasterDataLink::SetFieldNames(const std::string& value) {
  if (value == FFieldNames) return;
  FFieldNames = value;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active()) {
    try {
      DataSet()->GetFieldList(FFields, FFieldNames);
    } catch (...) {
      // GetFieldList appends as it goes, so a failure at a later name would leave a partial list;
      // the link keeps either all master fields or none.
      FFields.clear();
      throw;
    }
  }
  if (!FDataSet->Active() || (FDataSet->ComponentState() & csDestroying)) return;
  // An open master with no field names counts as no master and raises OnMasterDisable.
  if (Active() && !FFields.empty()) {
    if (OnMasterChange) OnMasterChange(this);
  } else if (OnMasterDisable) {
    OnMasterDisable(this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // Settles the detail's pending edit before the master leaves or changes its record.
  if (FDataSet->Active()) FDataSet->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
  if (DataSource()->State() == dsSetKey || !FDataSet->Active() || FFields.empty()) return;
  // A null field means the whole record may have changed and passes; a single field matters only
  // if it is one of the master fields.
  if (field && std::find(FFields.begin(), FFields.end(), field) == FFields.end()) return;
  if (OnMasterChange) OnMasterChange(this);
}

}  // namespace tmx
