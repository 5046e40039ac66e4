// The rows a query dataset's bookmarks stand for. A bookmark is a number
// handed out once per row and never reused while the dataset lives; it
// maps to the row's number in the open result set. Refresh numbers the rows
// anew, so before it each bookmarked row leaves the values that identify
// it (its primary key, else every column), and the row holding exactly
// those values is looked for again when the bookmark is next used. A row
// not found again, or found more than once, ends its bookmark: a bookmark
// never lands on another row.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "src/core/ZVariant.h"

namespace tmx {

class TZRowBookmarks {
 public:
  // The bookmark of result-set row RowNo (handed out on first ask).
  std::int32_t BookmarkOfRow(int RowNo);
  bool HasBookmarkOfRow(int RowNo) const { return FBookmarkOfRow.count(RowNo) != 0; }
  // The row a bookmark stands on now: its row number (0 while it is to be
  // found again by Identity). Null for a bookmark that ended or was never
  // handed out.
  struct TRow {
    int RowNo = 0;
    TZVariantDynArray Identity;
  };
  TRow* Find(std::int32_t Bookmark);
  // The bookmark was found again on row RowNo.
  void Place(std::int32_t Bookmark, int RowNo);
  void Forget(std::int32_t Bookmark);
  // The result set's rows are about to be numbered anew: each bookmark keeps
  // the identity IdentityOf gives its row (false: the row is gone or cannot
  // be identified exactly, and the bookmark ends).
  template <typename IdentityOfRow>
  void LeaveRows(IdentityOfRow&& IdentityOf);
  // The rows are gone for good (the dataset closed).
  void Clear() {
    FRows.clear();
    FBookmarkOfRow.clear();
  }
  bool Empty() const { return FRows.empty(); }
  // The bookmarks still to be found again.
  std::vector<std::int32_t> Unplaced() const;

 private:
  std::unordered_map<std::int32_t, TRow> FRows;
  std::unordered_map<int, std::int32_t> FBookmarkOfRow;
  // 0 is no bookmark; numbers are not reused after Clear, so a bookmark of
  // an earlier opening finds nothing.
  std::int32_t FNextBookmark = 1;
};

template <typename IdentityOfRow>
void TZRowBookmarks::LeaveRows(IdentityOfRow&& IdentityOf) {
  FBookmarkOfRow.clear();
  for (auto It = FRows.begin(); It != FRows.end();) {
    TRow& Row = It->second;
    if (Row.RowNo > 0 && !IdentityOf(Row.RowNo, Row.Identity)) {
      It = FRows.erase(It);
      continue;
    }
    Row.RowNo = 0;
    ++It;
  }
}

// Whether two identities are the same values, slot by slot, with nothing
// converted (both were read by the same column readers).
bool SameHeldValues(const TZVariantDynArray& A, const TZVariantDynArray& B);
// A moment as its column holds it, to Digits places of a second: its day in
// VDateTime and the units of that day in VInteger, so that one moment is one
// identity whichever double stood for it (the program's value a post left
// in the row, or the server's read back, which a reader sums its own way).
void HoldMomentAt(TZVariant& Value, int Digits);
// Whether a value read from a row is the value the server holds, digit for
// digit (an integer, text, bytes, a decimal's text), as opposed to a float
// or a moment that a reader may have rounded.
bool HeldExactly(const TZVariant& Value);

}  // namespace tmx
