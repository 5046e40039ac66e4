// Reading catalog answers in driver tests: one column of every row, or one
// row found by a key column, as UTF-8 texts ("<null>" for null).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx::test {

inline std::vector<std::string> ColumnValues(const Ref<IZResultSet>& RS, const char16_t* Name) {
  std::vector<std::string> Values;
  RS->BeforeFirst();
  const int Column = RS->FindColumn(Name);
  EXPECT_GT(Column, 0) << ZConvertStringToUTF8(Name, zCP_UTF8);
  while (RS->Next())
    Values.push_back(RS->IsNull(Column) ? "<null>" : ZConvertStringToUTF8(RS->GetString(Column), zCP_UTF8));
  RS->BeforeFirst();
  return Values;
}

// The row whose column Key holds Value, as column label -> text.
inline std::map<std::string, std::string> RowWhere(const Ref<IZResultSet>& RS, const char16_t* Key,
                                                   const std::string& Value) {
  std::map<std::string, std::string> Row;
  RS->BeforeFirst();
  const int KeyColumn = RS->FindColumn(Key);
  Ref<IZResultSetMetadata> Meta = RS->GetMetaData();
  while (RS->Next()) {
    if (ZConvertStringToUTF8(RS->GetString(KeyColumn), zCP_UTF8) != Value) continue;
    for (int I = 1; I <= Meta->GetColumnCount(); ++I)
      Row[ZConvertStringToUTF8(Meta->GetColumnLabel(I), zCP_UTF8)] =
          RS->IsNull(I) ? "<null>" : ZConvertStringToUTF8(RS->GetString(I), zCP_UTF8);
    break;
  }
  RS->BeforeFirst();
  return Row;
}

}  // namespace tmx::test
