// Lookup and table codecs of the built-in single-byte code pages.
#include "src/core/ZCodePageTables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tmx {
namespace {

constexpr std::uint16_t kLatin1 = 28591;
constexpr char kUnmappable = '?';

bool IsSurrogatePair(const char16_t* p, const char16_t* end) {
  return p[0] >= 0xD800 && p[0] <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF;
}

// The code points of one table, sorted, each with the lowest byte that
// decodes to it.
struct ReverseMap {
  std::array<char16_t, 256> Units{};
  std::array<std::uint8_t, 256> Bytes{};
  std::size_t Count = 0;

  explicit ReverseMap(const char16_t* map) {
    std::array<std::pair<char16_t, std::uint8_t>, 256> pairs;
    for (int b = 0; b < 256; ++b) pairs[b] = {map[b], static_cast<std::uint8_t>(b)};
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [unit, byte] : pairs) {
      if (Count > 0 && Units[Count - 1] == unit) continue;  // keep the lowest byte
      Units[Count] = unit;
      Bytes[Count] = byte;
      ++Count;
    }
  }

  // The byte for a unit, or -1 when the page has none.
  int Find(char16_t unit) const {
    const char16_t* end = Units.data() + Count;
    const char16_t* it = std::lower_bound(Units.data(), end, unit);
    if (it == end || *it != unit) return -1;
    return Bytes[it - Units.data()];
  }
};

struct PageEntry {
  std::uint16_t CP;
  const char16_t* Map;
};

#define TMX_CP_ENTRY(cp) PageEntry{cp, CP##cp##ToUnicodeMap},
constexpr PageEntry kPages[] = {TMX_SINGLE_BYTE_CODE_PAGES(TMX_CP_ENTRY)};
#undef TMX_CP_ENTRY
constexpr std::size_t kPageCount = sizeof(kPages) / sizeof(kPages[0]);

// Page index by code page number (-1 for none), built at compile time.
constexpr std::array<std::int8_t, 65536> kPageIndex = [] {
  std::array<std::int8_t, 65536> index{};
  for (auto& entry : index) entry = -1;
  for (std::size_t i = 0; i < kPageCount; ++i) index[kPages[i].CP] = static_cast<std::int8_t>(i);
  return index;
}();

int PageIndex(std::uint16_t cp) {
  return kPageIndex[cp];
}

// Reverse maps of every page, built once on first use.
const ReverseMap& ReverseMapOf(int index) {
  static const std::vector<ReverseMap> maps = [] {
    std::vector<ReverseMap> all;
    all.reserve(kPageCount);
    for (const PageEntry& page : kPages) all.emplace_back(page.Map);
    return all;
  }();
  return maps[static_cast<std::size_t>(index)];
}

// Encodes with a per-unit lookup; pairs count as one unmappable character.
template <class Lookup>
std::size_t EncodeWith(const char16_t* source, std::size_t count, char* dest, std::size_t room,
                       Lookup lookup) {
  const char16_t* p = source;
  const char16_t* end = source + count;
  std::size_t written = 0;
  while (p < end && written < room) {
    if (IsSurrogatePair(p, end)) {
      dest[written++] = kUnmappable;
      p += 2;
      continue;
    }
    const int byte = lookup(*p++);
    dest[written++] = byte < 0 ? kUnmappable : static_cast<char>(byte);
  }
  return written;
}

}  // namespace

const char16_t* CodePageToUnicodeMap(std::uint16_t CP) {
  const int index = PageIndex(CP);
  return index < 0 ? nullptr : kPages[index].Map;
}

bool IsBuiltInCodePage(std::uint16_t CP) {
  return CP == kLatin1 || PageIndex(CP) >= 0;
}

void DecodeSingleByte(const unsigned char* Source, char16_t* Dest, std::size_t Count, std::uint16_t CP) {
  const char16_t* map = CodePageToUnicodeMap(CP);
  if (map == nullptr) {  // 28591: each byte is its own code point
    for (std::size_t i = 0; i < Count; ++i) Dest[i] = Source[i];
    return;
  }
  std::size_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    Dest[i] = map[Source[i]];
    Dest[i + 1] = map[Source[i + 1]];
    Dest[i + 2] = map[Source[i + 2]];
    Dest[i + 3] = map[Source[i + 3]];
    Dest[i + 4] = map[Source[i + 4]];
    Dest[i + 5] = map[Source[i + 5]];
    Dest[i + 6] = map[Source[i + 6]];
    Dest[i + 7] = map[Source[i + 7]];
  }
  for (; i < Count; ++i) Dest[i] = map[Source[i]];
}

std::size_t EncodeSingleByte(const char16_t* Source, std::size_t SourceChars, char* Dest,
                             std::size_t MaxDestBytes, std::uint16_t CP) {
  if (CP == kLatin1)
    return EncodeWith(Source, SourceChars, Dest, MaxDestBytes,
                      [](char16_t u) { return u < 0x100 ? int(u) : -1; });
  const int index = PageIndex(CP);
  if (index < 0) return 0;
  const char16_t* map = kPages[index].Map;
  const ReverseMap& reverse = ReverseMapOf(index);
  return EncodeWith(Source, SourceChars, Dest, MaxDestBytes, [map, &reverse](char16_t u) {
    if (u < 0x80 && map[u] == u) return int(u);
    return reverse.Find(u);
  });
}

}  // namespace tmx
