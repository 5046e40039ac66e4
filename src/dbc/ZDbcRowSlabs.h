// Row blocks of one size carved out of slabs: a cache of many rows keeps
// them back to back in a few large blocks, where one heap block per row
// would lay them between whatever else the process allocates meanwhile (a
// driver's pages, its text) and a pass over the rows would walk all of that.
//
// A row given back is kept for the next row asked for (the most recent
// first), and a slab whose every row is given back goes back to the heap
// (unless it alone has room). A new slab is taken only when every row of
// the others is in use, as large as those together (4 KB to 2 MB): so the
// slabs hold at most twice the rows alive at once at the peak, and at most
// 2 MB more than those, however often a cache drops and refetches its
// rows. Under AddressSanitizer a row given back and a slab's rows not yet
// handed out are poisoned, so a read of a freed row still fails there
// until the row is handed out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tmx {

class TZRowSlabs {
 public:
  explicit TZRowSlabs(std::size_t RowSize);
  ~TZRowSlabs();
  TZRowSlabs(const TZRowSlabs&) = delete;
  TZRowSlabs& operator=(const TZRowSlabs&) = delete;

  // A block of RowSize bytes (its content undefined); throws std::bad_alloc.
  void* Allocate();
  // Takes Block back if one of these slabs holds it; false (and nothing
  // done) for any other block.
  bool Release(void* Block);

  // Bytes the slabs take from the heap now, and the rows handed out and not
  // given back.
  std::size_t ReservedBytes() const { return FReservedBytes; }
  std::size_t LiveRows() const { return FLiveRows; }

 private:
  static constexpr std::uint32_t NoRow = UINT32_MAX;
  struct TSlab {
    std::uint8_t* Base = nullptr;
    std::uint32_t Rows = 0;
    std::uint32_t Carved = 0;  // rows handed out at least once, from the start
    std::uint32_t Live = 0;
    std::uint32_t FirstFree = NoRow;  // the row given back last
    std::vector<bool> Given;          // whether each row is given back
    bool HasRoom() const { return Carved < Rows || FirstFree != NoRow; }
  };

  std::uint8_t* RowAt(const TSlab& Slab, std::uint32_t Row) const { return Slab.Base + Row * FStride; }
  TSlab* SlabHolding(const void* Block);
  TSlab& NewSlab();
  void DropSlab(TSlab* Slab);

  std::size_t FStride;
  std::vector<std::unique_ptr<TSlab>> FSlabs;  // ordered by address
  std::vector<TSlab*> FWithRoom;               // the last one serves first
  std::size_t FLiveRows = 0;
  std::size_t FReservedBytes = 0;
};

}  // namespace tmx
