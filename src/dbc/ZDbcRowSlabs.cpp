#include "src/dbc/ZDbcRowSlabs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TMX_POISON_ROWS(Address, Size) ASAN_POISON_MEMORY_REGION(Address, Size)
#define TMX_UNPOISON_ROWS(Address, Size) ASAN_UNPOISON_MEMORY_REGION(Address, Size)
#else
#define TMX_POISON_ROWS(Address, Size) ((void)(Address), (void)(Size))
#define TMX_UNPOISON_ROWS(Address, Size) ((void)(Address), (void)(Size))
#endif

namespace tmx {

namespace {

// A cache's first slab is small, and each new one as large as all before
// it together, up to the largest: a few rows take little, and a million lie
// in few large blocks.
constexpr std::size_t FirstSlabBytes = 4 * 1024;
constexpr std::size_t LargestSlabBytes = 2 * 1024 * 1024;

// Rows lie back to back; under AddressSanitizer each starts on its 8-byte
// granule, so that a row given back is poisoned whole.
std::size_t StrideOf(std::size_t RowSize) {
#if defined(__SANITIZE_ADDRESS__)
  return (std::max(RowSize, sizeof(std::uint32_t)) + 7) / 8 * 8;
#else
  return std::max(RowSize, sizeof(std::uint32_t));
#endif
}

// The first of Slabs (ordered by address) that starts after Address.
template <class Slabs>
auto SlabsAfter(Slabs& List, const void* Address) {
  return std::upper_bound(List.begin(), List.end(), Address, [](const void* A, const auto& Slab) {
    return std::less<const void*>()(A, Slab->Base);
  });
}

}  // namespace

TZRowSlabs::TZRowSlabs(std::size_t RowSize) : FStride(StrideOf(RowSize)) {}

TZRowSlabs::~TZRowSlabs() {
  for (const std::unique_ptr<TSlab>& Slab : FSlabs) {
    TMX_UNPOISON_ROWS(Slab->Base, Slab->Rows * FStride);
    std::free(Slab->Base);
  }
}

void* TZRowSlabs::Allocate() {
  TSlab& Slab = FWithRoom.empty() ? NewSlab() : *FWithRoom.back();
  std::uint32_t Row;
  if (Slab.FirstFree != NoRow) {
    Row = Slab.FirstFree;
    TMX_UNPOISON_ROWS(RowAt(Slab, Row), FStride);
    std::memcpy(&Slab.FirstFree, RowAt(Slab, Row), sizeof Slab.FirstFree);
  } else {
    Row = Slab.Carved++;
    TMX_UNPOISON_ROWS(RowAt(Slab, Row), FStride);
  }
  Slab.Given[Row] = false;
  ++Slab.Live;
  ++FLiveRows;
  if (!Slab.HasRoom()) FWithRoom.pop_back();
  return RowAt(Slab, Row);
}

bool TZRowSlabs::Release(void* Block) {
  TSlab* Slab = SlabHolding(Block);
  if (Slab == nullptr) return false;
  const std::size_t Offset = static_cast<std::size_t>(static_cast<std::uint8_t*>(Block) - Slab->Base);
  const auto Row = static_cast<std::uint32_t>(Offset / FStride);
  // A block given back twice would be handed out twice: as the heap does
  // with a double free, stop here rather than let two rows share memory.
  if (Offset % FStride != 0 || Row >= Slab->Carved || Slab->Given[Row]) {
    std::fprintf(stderr, "row block %p given back twice or never handed out\n", Block);
    std::abort();
  }
  if (!Slab->HasRoom()) FWithRoom.push_back(Slab);
  // The free rows form a list through their first bytes.
  std::memcpy(Block, &Slab->FirstFree, sizeof Slab->FirstFree);
  Slab->FirstFree = Row;
  Slab->Given[Row] = true;
  --Slab->Live;
  --FLiveRows;
  TMX_POISON_ROWS(Block, FStride);
  // An empty slab goes back to the heap unless it is the only one left to
  // serve the next row (so that one row taken and given back in turn does
  // not take a slab from the heap each time).
  if (Slab->Live == 0 && FWithRoom.size() > 1) DropSlab(Slab);
  return true;
}

TZRowSlabs::TSlab* TZRowSlabs::SlabHolding(const void* Block) {
  const auto After = SlabsAfter(FSlabs, Block);
  if (After == FSlabs.begin()) return nullptr;
  TSlab* Slab = std::prev(After)->get();
  return std::less<const void*>()(Block, Slab->Base + Slab->Rows * FStride) ? Slab : nullptr;
}



TZRowSlabs::TSlab& TZRowSlabs::NewSlab() {
  auto Slab = std::make_unique<TSlab>();
  const std::size_t Bytes = std::clamp(FReservedBytes, FirstSlabBytes, LargestSlabBytes);
  Slab->Rows = static_cast<std::uint32_t>(std::max<std::size_t>(1, Bytes / FStride));
  Slab->Given.assign(Slab->Rows, false);
  // Room for every slab in both lists up front: giving a row back then
  // never allocates.
  FSlabs.reserve(FSlabs.size() + 1);
  FWithRoom.reserve(FSlabs.size() + 1);
  Slab->Base = static_cast<std::uint8_t*>(std::malloc(Slab->Rows * FStride));
  if (Slab->Base == nullptr) throw std::bad_alloc();
  TMX_POISON_ROWS(Slab->Base, Slab->Rows * FStride);
  FReservedBytes += Slab->Rows * FStride;
  TSlab* Raw = Slab.get();
  FSlabs.insert(SlabsAfter(FSlabs, Raw->Base), std::move(Slab));
  FWithRoom.push_back(Raw);
  return *Raw;
}

void TZRowSlabs::DropSlab(TSlab* Slab) {
  FWithRoom.erase(std::find(FWithRoom.begin(), FWithRoom.end(), Slab));
  auto It = std::find_if(FSlabs.begin(), FSlabs.end(),
                         [Slab](const std::unique_ptr<TSlab>& S) { return S.get() == Slab; });
  TMX_UNPOISON_ROWS(Slab->Base, Slab->Rows * FStride);
  FReservedBytes -= Slab->Rows * FStride;
  std::free(Slab->Base);
  FSlabs.erase(It);
}

}  // namespace tmx
