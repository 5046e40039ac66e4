// The keys of Locate and Lookup, and the comparisons of key values with a
// row.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "datasets/ZDatasetUtils.h"

namespace tmx {

// Converts each key value to the form in which it is compared with its column.
void PrepareValuesForComparison(const TZFieldRefs& FieldRefs, TZVariantDynArray& KeyValues,
                                IZResultSet* ResultSet, bool PartialKey, bool CaseInsensitive);
// The SQL type of each field's column (stUnknown for a field without one),
// read once for a search that compares many rows.
std::vector<TZSQLType> ColumnTypesOf(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet);
// The keys of a search (prepared by PrepareValuesForComparison), each
// converted once to the value its column's type compares with, matched
// against many rows. A partial key matches a column text only when that
// text is at least as long as the key.
class TZSearchKeys {
 public:
  TZSearchKeys(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
               const TZVariantDynArray& KeyValues, bool PartialKey, bool CaseInsensitive);
  ~TZSearchKeys();
  // True when every key matches the result set's current row.
  bool MatchResultSet(IZResultSet* ResultSet) const;
  // The same, read from the accessor of the row's own buffer.
  bool MatchRow(TZRowAccessor* Row) const;
  // Whether every key is compared with a value read in place from the
  // buffers Row reads (integer and double slots, null flags); finds the
  // slots for MatchBuffer.
  bool ReadsInPlace(TZRowAccessor* Row);
  // MatchRow for a row buffer laid out as the accessor given to
  // ReadsInPlace reads it, when that answered true.
  bool MatchBuffer(PZRowBuffer Buffer) const;
  // The first of the rows RowNos[From..] whose buffer in Rows (row RowNo
  // at RowNo - 1) matches in place (ReadsInPlace answered true), Matched
  // then set; else the first without a buffer of its own, or the end.
  std::size_t FindInBuffers(std::span<const PZRowBuffer> Rows, const std::vector<int>& RowNos,
                            std::size_t From, bool& Matched) const;

 private:
  struct TKey;
  // A key bound to its slot by ReadsInPlace, with its value as its slot's
  // type compares it.
  struct TSlotKey {
    int Offset;
    TZSQLType Type;
    bool IsNull;
    std::int64_t Integer;
    double Float;
  };
  template <class MakeReader>
  bool Match(MakeReader&& ReaderOf) const;
  static bool KeyMatches(const TSlotKey& Key, PZRowBuffer Buffer);
  std::vector<TKey> FKeys;
  std::vector<TSlotKey> FSlotKeys;
  bool FPartialKey;
  bool FCaseInsensitive;
};

// True when every key matches the current row (one search of TZSearchKeys).
bool CompareFieldsFromResultSet(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
                                const TZVariantDynArray& KeyValues, IZResultSet* ResultSet, bool PartialKey,
                                bool CaseInsensitive);
inline bool CompareFieldsFromResultSet(const TZFieldRefs& FieldRefs, const TZVariantDynArray& KeyValues,
                                       IZResultSet* ResultSet, bool PartialKey, bool CaseInsensitive) {
  return CompareFieldsFromResultSet(FieldRefs, ColumnTypesOf(FieldRefs, ResultSet), KeyValues, ResultSet,
                                    PartialKey, CaseInsensitive);
}
bool CompareDataFields(const TZVariantDynArray& KeyValues, const TZVariantDynArray& RowValues,
                       bool PartialKey, bool CaseInsensitive);

}  // namespace tmx
