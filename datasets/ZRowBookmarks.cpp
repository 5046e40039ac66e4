/*
 * Keeps two maps in step, bookmark to row and row number to bookmark, so that a bookmark can
 * outlive a renumbering of the rows. A bookmark with row number 0 waits with its identity until
 * Place puts it on a row or Forget ends it. The free functions compare such identities slot by
 * slot and bring moments to a form that compares exactly.
 */
#include "datasets/ZRowBookmarks.h"

#include <cmath>

#include "datasets/ZDatasetUtils.h"
#include "datasets/ZDecimalVariantManager.h"
#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcDecimalText.h"

namespace tmx {

std::int32_t TZRowBookmarks::BookmarkOfRow(int RowNo) {
  if (RowNo < 1) return 0;
  // One lookup both finds and inserts; the counter moves on only when the row had no bookmark yet.
  const auto [It, Added] = FBookmarkOfRow.try_emplace(RowNo, FNextBookmark);
  if (Added) FRows[FNextBookmark++].RowNo = RowNo;
  return It->second;
}

TZRowBookmarks::TRow* TZRowBookmarks::Find(std::int32_t Bookmark) {
  const auto It = FRows.find(Bookmark);
  return It != FRows.end() ? &It->second : nullptr;
}

void TZRowBookmarks::Place(std::int32_t Bookmark, int RowNo) {
  // The bookmark must still be in FRows: at() throws for one that ended.
  TRow& Row = FRows.at(Bookmark);
  Row.RowNo = RowNo;
  Row.Identity.clear();
  // Two bookmarks of one row (taken before and after a refresh) both stand
  // on it; the row's own is the first placed.
  FBookmarkOfRow.try_emplace(RowNo, Bookmark);
}

void TZRowBookmarks::Forget(std::int32_t Bookmark) {
  const auto It = FRows.find(Bookmark);
  if (It == FRows.end()) return;
  // Another bookmark may own this row number, and its entry must stay.
  const auto Own = FBookmarkOfRow.find(It->second.RowNo);
  if (Own != FBookmarkOfRow.end() && Own->second == Bookmark) FBookmarkOfRow.erase(Own);
  FRows.erase(It);
}

std::vector<std::int32_t> TZRowBookmarks::Unplaced() const {
  std::vector<std::int32_t> Bookmarks;
  for (const auto& [Bookmark, Row] : FRows)
    if (Row.RowNo == 0) Bookmarks.push_back(Bookmark);
  return Bookmarks;
}

namespace {

// NaN differs from itself, so without the second test a row holding one would never be found
// again.
bool SameFloat(Extended A, Extended B) {
  return A == B || (std::isnan(A) && std::isnan(B));
}

bool SameHeldValue(const TZVariant& A, const TZVariant& B) {
  // A decimal as a post left it in the row ("17.40") and as the server gives
  // it back ("17.4") is one value.
  if (CarriesDecimalText(A) || CarriesDecimalText(B))
    return CarriesDecimalText(A) && CarriesDecimalText(B) && CompareDecimalText(U8(A.VString), U8(B.VString)) == 0;
  return A.VType == B.VType && A.VString == B.VString && A.VAnsiString == B.VAnsiString &&
         A.VRawByteString == B.VRawByteString && A.VUTF8String == B.VUTF8String &&
         A.VUnicodeString == B.VUnicodeString && A.VBytes == B.VBytes && A.VBoolean == B.VBoolean &&
         A.VInteger == B.VInteger && A.VUInteger == B.VUInteger && SameFloat(A.VFloat, B.VFloat) &&
         SameFloat(A.VDateTime, B.VDateTime);
}

}  // namespace

bool SameHeldValues(const TZVariantDynArray& A, const TZVariantDynArray& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (!SameHeldValue(A[I], B[I])) return false;
  return true;
}

// With 3 digits a day has 86400000 units: a place of 2.5 becomes day 2 and 43200000 units, and
// -0.25 becomes day -1 and 64800000. Run it once per value, since VDateTime then no longer holds
// the time.
void HoldMomentAt(TZVariant& Value, int Digits) {
  if (Value.VType != vtDateTime || !std::isfinite(Value.VDateTime)) return;
  const double Place = MomentPlace(Value.VDateTime);
  double Day = std::floor(Place);
  std::int64_t UnitsADay = 86400;
  for (int I = 0; I < Digits; ++I) UnitsADay *= 10;
  auto Units = static_cast<std::int64_t>(std::llround((Place - Day) * static_cast<double>(UnitsADay)));
  // Rounding can reach a full day: at 0 digits 0.999999 gives 86400 units, which must become the
  // next day with 0 units.
  if (Units == UnitsADay) {
    Day += 1;
    Units = 0;
  }
  Value.VDateTime = Day;
  Value.VInteger = Units;
}

bool HeldExactly(const TZVariant& Value) {
  switch (Value.VType) {
    case vtFloat:
      return CarriesDecimalText(Value);
    case vtDateTime:
      return false;
    default:
      return true;
  }
}

}  // namespace tmx
