// The sort keys of a query dataset's rows.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "datasets/ZDatasetUtils.h"

namespace tmx {

// The sort keys of every visible row, read once per row and kept by the
// type they compare as (integers, floats, decimals as exact text, texts,
// bytes), so that a sort compares plain values and no row is read twice.
class TZSortKeys {
 public:
  // One key per field; Descending[i] reverses field i (NULL then sorts last).
  TZSortKeys(const TZFieldRefs& Fields, const std::vector<bool>& Descending, std::size_t RowCount);
  ~TZSortKeys();
  TZSortKeys(const TZSortKeys&) = delete;
  TZSortKeys& operator=(const TZSortKeys&) = delete;

  // Appends the keys of the result set's current row (data fields).
  void AddFromResultSet(IZResultSet* ResultSet);
  // Appends the keys read from the accessor's current buffer by the fields'
  // accessor columns (a row copied with its calculated fields).
  void AddFromRowAccessor(TZRowAccessor* RowAccessor, const TIntegerDynArray& FieldIndices);
  // Whether every key is read in place from the buffers Row reads (an
  // integer or double slot that the key's getter reads unchanged, on the
  // road of fixed records); finds the slots for AddFromBuffer.
  bool ReadsInPlace(TZRowAccessor* Row);
  // Appends the keys of a row buffer laid out as the accessor given to
  // ReadsInPlace reads it, when that answered true.
  void AddFromBuffer(PZRowBuffer Buffer);
  // The rows (0-based, in the order added) in sort order; rows with equal
  // keys keep their order. Once per set of keys (it may sort them in place).
  std::vector<std::size_t> Order();
  // Rows[i] being the row whose keys were added i-th, puts Rows in sort
  // order (as Order, once per set of keys).
  void SortRows(std::vector<int>& Rows);

 private:
  struct TKeyColumn;
  struct TFixedRecords;
  std::size_t Count() const;
  // Whether row A (0-based, in the order added) sorts before row B, on the
  // road of key columns.
  bool Less(std::size_t A, std::size_t B) const;
  template <class EncodeKey, class AddKey>
  void AddRow(EncodeKey&& Encode, AddKey&& Add);
  template <class Each>
  void VisitInOrder(Each&& Visit);
  std::vector<std::unique_ptr<TKeyColumn>> FColumns;
  // Up to four integer or float keys go on the road of records of encoded
  // keys sorted by their bytes; other keys stay in their columns.
  std::unique_ptr<TFixedRecords> FFixed;
};

}  // namespace tmx
