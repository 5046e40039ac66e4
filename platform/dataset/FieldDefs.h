// Field definitions: what a dataset's cursor offers (name, type, size,
// column number), from which its default fields are created.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/DataTypes.h"

namespace tmx {

class TComponent;
class TDataSet;
class TField;

class TFieldDef {
 public:
  TFieldDef(std::string name, TFieldType type, int size, int fieldNo)
      : FName(std::move(name)), FDataType(type), FSize(size), FFieldNo(fieldNo) {}

  const std::string& Name() const noexcept { return FName; }
  const std::string& DisplayName() const noexcept { return FDisplayName.empty() ? FName : FDisplayName; }
  void SetDisplayName(const std::string& value) { FDisplayName = value; }
  TFieldType DataType() const noexcept { return FDataType; }
  int Size() const noexcept { return FSize; }
  int FieldNo() const noexcept { return FFieldNo; }
  int Precision() const noexcept { return FPrecision; }
  void SetPrecision(int value) { FPrecision = value; }
  bool Required() const noexcept { return InSet(FAttributes, faRequired); }
  void SetRequired(bool value);
  TFieldAttributes Attributes() const noexcept { return FAttributes; }
  void SetAttributes(TFieldAttributes value) { FAttributes = value; }
  // A field of the definition's class, in `dataSet`, owned by `owner`.
  TField* CreateField(TComponent* owner, TDataSet* dataSet) const;

 private:
  std::string FName;
  std::string FDisplayName;
  TFieldType FDataType;
  int FSize;
  int FFieldNo;
  int FPrecision = 0;
  TFieldAttributes FAttributes = 0;
};

class TFieldDefs {
 public:
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TFieldDef& operator[](int index) const { return *FItems.at(static_cast<std::size_t>(index)); }
  TFieldDef& Items(int index) const { return (*this)[index]; }
  // The field number defaults to the position + 1.
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false,
                 int fieldNo = 0);
  // Letter case is ignored; -1 / null when absent.
  int IndexOf(const std::string& name) const;
  TFieldDef* Find(const std::string& name) const;
  void Clear() { FItems.clear(); }
  bool Updated() const noexcept { return FUpdated; }
  void SetUpdated(bool value) { FUpdated = value; }

 private:
  std::vector<std::unique_ptr<TFieldDef>> FItems;
  bool FUpdated = false;
};

}  // namespace tmx
