/*
 * Turns column definitions into live fields and keeps the list of definitions, searched by name
 * without regard to letter case.
 */
#include "platform/dataset/FieldDefs.h"

#include "platform/classes/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"

namespace tmx {

void TFieldDef::SetRequired(bool value) {
  if (value)
    FAttributes |= SetOf(faRequired);
  else
    FAttributes &= ~SetOf(faRequired);
}

TField* TFieldDef::CreateField(TComponent* owner, TDataSet* dataSet) const {
  TField* field = CreateFieldOfType(FDataType, owner);
  try {
    if (FDataType != ftBoolean && !field->Size()) field->SetSize(FSize);
    // A BCD field's size is its places: a column of none keeps none.
    if (FSize || FDataType == ftBCD) field->SetSize(FSize);
    field->SetFieldName(FName);
    field->SetDisplayLabel(FDisplayName == FName ? std::string() : FDisplayName);
    field->SetRequired(Required());
    field->SetReadOnly(InSet(FAttributes, faReadonly));
    field->SetFieldNo(FFieldNo);
    field->SetFieldKind(fkData);
    // Attached last: TFields::Add looks for a duplicate name, so the name must be set by now. If
    // it throws, the field is in no list yet and is deleted below.
    field->SetDataSet(dataSet);
  } catch (...) {
    delete field;
    throw;
  }
  return field;
}

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required, int fieldNo) {
  // Count() is taken before the push, so the first definition gets number 1; a fieldNo of 0 asks
  // for this default.
  FItems.push_back(std::make_unique<TFieldDef>(name, type, size, fieldNo ? fieldNo : Count() + 1));
  FItems.back()->SetRequired(required);
  return *FItems.back();
}

int TFieldDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[static_cast<std::size_t>(i)]->Name(), name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : FItems[static_cast<std::size_t>(i)].get();
}

}  // namespace tmx
