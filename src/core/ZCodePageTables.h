// Our own tables for the 48 single-byte code pages decoded without iconv.
//
// Each table maps a byte to one UTF-16 unit. 28591 needs no table (each byte
// is its own code point). Encoding goes through a reverse table built on
// first use; characters a page cannot hold become "?".
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmx {

// clang-format off
#define TMX_SINGLE_BYTE_CODE_PAGES(X)                                                                       \
  X(437) X(708) X(720) X(737) X(775) X(850) X(852) X(855) X(857) X(858) X(860) X(861) X(862) X(863)        \
  X(864) X(865) X(866) X(869) X(874) X(1250) X(1251) X(1252) X(1253) X(1254) X(1255) X(1256) X(1257)      \
  X(1258) X(10000) X(10029) X(20107) X(20127) X(20866) X(21866) X(28592) X(28593) X(28594) X(28595)       \
  X(28596) X(28597) X(28598) X(28599) X(28600) X(28603) X(28604) X(28605) X(28606)
// clang-format on

#define TMX_DECLARE_CP_MAP(cp) extern const char16_t CP##cp##ToUnicodeMap[256];
TMX_SINGLE_BYTE_CODE_PAGES(TMX_DECLARE_CP_MAP)
#undef TMX_DECLARE_CP_MAP

// The byte-to-UTF-16 table of a built-in code page; nullptr for 28591 and for
// every page without a table.
const char16_t* CodePageToUnicodeMap(std::uint16_t CP);
// True for the 48 pages decoded by table (28591 included).
bool IsBuiltInCodePage(std::uint16_t CP);

// Decodes Count bytes with a built-in page (eight per step, then the rest);
// no terminator.
void DecodeSingleByte(const unsigned char* Source, char16_t* Dest, std::size_t Count, std::uint16_t CP);
// Encodes UTF-16 units into a built-in page, writing at most MaxDestBytes;
// a surrogate pair is one unmappable character. Returns the bytes written.
std::size_t EncodeSingleByte(const char16_t* Source, std::size_t SourceChars, char* Dest,
                             std::size_t MaxDestBytes, std::uint16_t CP);

}  // namespace tmx
