// Data sources and data links: how a dataset tells the parties that follow
// it (controls, detail datasets, parameter sources) of its changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/dataset/DataTypes.h"

namespace tmx {

class TDataLink;
class TDataSet;
class TField;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;

  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* value);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value);
  TDataSetState State() const noexcept { return FState; }
  // Whether the source's dataset sits at the end of a chain leading to `dataSet`.
  bool IsLinkedTo(TDataSet* dataSet) const;

  std::function<void(TObject* Sender, TField* Field)> OnDataChange;
  std::function<void(TObject* Sender)> OnStateChange;

 protected:
  friend class TDataSet;
  friend class TDataLink;
  void Notification(TComponent* component, TOperation operation) override;
  void DataEvent(TDataEvent event, std::intptr_t info);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);

 private:
  void NotifyLinks(TDataEvent event, std::intptr_t info);
  void UpdateState();

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

class TDataLink : public TObject {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const noexcept { return FDataSource; }
  void SetDataSource(TDataSource* value);
  // The source's dataset, or null.
  TDataSet* DataSet() const;
  // The source is enabled and its dataset open.
  bool Active() const noexcept { return FActive; }
  bool Editing() const noexcept { return FEditing; }

 protected:
  friend class TDataSource;
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}
  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();

 private:
  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FUpdating = false;
};

// The link of a detail dataset to its master: the master fields named by
// FieldNames, and the events raised when the master's current record changes
// or the link goes inactive.
class TMasterDataLink : public TDataLink {
 public:
  explicit TMasterDataLink(TDataSet* dataSet) : FDataSet(dataSet) {}

  TDataSet* DetailDataSet() const noexcept { return FDataSet; }
  const std::string& FieldNames() const noexcept { return FFieldNames; }
  void SetFieldNames(const std::string& value);
  // The master fields resolved when the link became active.
  const std::vector<TField*>& Fields() const noexcept { return FFields; }

  std::function<void(TObject* Sender)> OnMasterChange;
  std::function<void(TObject* Sender)> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;

 private:
  TDataSet* FDataSet;
  std::string FFieldNames;
  std::vector<TField*> FFields;
};

}  // namespace tmx
