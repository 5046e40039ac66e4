// A lookup field joined to a query dataset: the tests that look a value up
// in another dataset build it this one way.
#pragma once

#include <string>

#include "datasets/ZDataset.h"

namespace tmx::test {

// Makes Q's columns its persistent fields (Q opens and closes), so that a
// field of another kind can join them.
inline void MakeColumnsFields(TZQuery& Q) {
  Q.Open();
  Q.Close();
  for (int I = 0; I < Q.FieldDefs().Count(); ++I) Q.FieldDefs()[I].CreateField(&Q, &Q);
}

// Joins Looked (a new field owned by Q) to Q as the lookup field Name: Q's
// KeyFields find the row of From whose LookupKeyFields hold them, and the
// field takes that row's ResultField.
inline TField* JoinLookupField(TZQuery& Q, TField* Looked, const std::string& Name, TDataSet* From,
                               const std::string& KeyFields, const std::string& LookupKeyFields,
                               const std::string& ResultField) {
  Looked->SetFieldName(Name);
  Looked->SetFieldKind(fkLookup);
  Looked->SetLookupDataSet(From);
  Looked->SetKeyFields(KeyFields);
  Looked->SetLookupKeyFields(LookupKeyFields);
  Looked->SetLookupResultField(ResultField);
  Looked->SetDataSet(&Q);
  return Looked;
}

}  // namespace tmx::test
