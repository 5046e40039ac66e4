// Assorted services of the database foundation: a sortable pointer list, C-style
// escaping, packed server versions, hexadecimal text of bytes, GUID text and
// binary forms, a memory stream made from a buffer, and the plain widening and
// narrowing between 7-bit byte text and UTF-16.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/RefCounted.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Types.h"

namespace tmx {

// Three-way comparison of two list items: negative when Item1 sorts first.
using TZListSortCompare = std::function<int(void* Item1, void* Item2)>;

// Sorts Count pointers in place: quicksort down to ranges of 35 entries, then
// an insertion sort. Not stable. Never reads outside the array, whatever the
// comparison answers.
void HybridSortPointers(void** List, std::int32_t Count, const TZListSortCompare& Compare);
// Quicksort of the range L..R that leaves ranges of 35 entries or fewer
// unsorted (but in order relative to each other).
void QuickSortPointerRange(void** List, std::int32_t L, std::int32_t R, const TZListSortCompare& Compare);

// A list of untyped pointers that can sort itself.
class TZSortedList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FList.size()); }
  std::int32_t Add(void* Item);
  void Insert(std::int32_t Index, void* Item);
  void Delete(std::int32_t Index);
  void Clear() { FList.clear(); }
  void* Get(std::int32_t Index) const;
  void Put(std::int32_t Index, void* Item);
  void** List() { return FList.data(); }

  void Sort(const TZListSortCompare& Compare);

 private:
  void CheckIndex(std::int32_t Index, std::int32_t Limit) const;

  std::vector<void*> FList;
};

// A backslash before each double quote, single quote and backslash; NUL as
// "\000". Text needing none of these is returned unchanged.
RawByteString EncodeCString(const RawByteString& Value);
UnicodeString EncodeCString(const UnicodeString& Value);
// Undoes C-style escapes: "\n", "\r", "\t", three digits as an octal code,
// any other escaped character stands for itself. Returns the characters
// written. An escape cut short by the end of the text writes the characters
// that follow the backslash as they are.
std::int32_t DecodeCString(std::int32_t SrcLength, const char16_t* SrcBuffer, char16_t* DestBuffer);
void DecodeCString(std::int32_t SrcLength, const char16_t* SrcBuffer, UnicodeString& Result);
UnicodeString DecodeCString(const UnicodeString& Value);

// major * 1000000 + minor * 1000 + sub.
std::int32_t EncodeSQLVersioning(std::int32_t MajorVersion, std::int32_t MinorVersion,
                                 std::int32_t SubVersion);
void DecodeSQLVersioning(std::int32_t FullVersion, std::int32_t& MajorVersion, std::int32_t& MinorVersion,
                         std::int32_t& SubVersion);
// "major.minor.sub".
UnicodeString FormatSQLVersion(std::int32_t SQLVersion);

// For each byte its two upper-case hexadecimal digits: as two 8-bit
// characters (first digit in the low byte) and as two UTF-16 units (first
// digit in the low half).
struct TZHexTables {
  std::array<std::uint16_t, 256> W;
  std::array<std::uint32_t, 256> LW;
};
constexpr TZHexTables HexFiller() {
  constexpr char digits[] = "0123456789ABCDEF";
  TZHexTables tables{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto hi = static_cast<std::uint8_t>(digits[b >> 4]);
    const auto lo = static_cast<std::uint8_t>(digits[b & 15]);
    tables.W[b] = static_cast<std::uint16_t>(hi | (lo << 8));
    tables.LW[b] = static_cast<std::uint32_t>(hi) | (static_cast<std::uint32_t>(lo) << 16);
  }
  return tables;
}
inline constexpr std::array<std::uint16_t, 256> TwoDigitLookupHexW = HexFiller().W;
inline constexpr std::array<std::uint32_t, 256> TwoDigitLookupHexLW = HexFiller().LW;

// Writes exactly 2 * Len upper-case hexadecimal digits, no terminator.
void ZBinToHex(const void* Buffer, char* Text, std::int32_t Len);
void ZBinToHex(const void* Buffer, char16_t* Text, std::int32_t Len);

// The 38-character GUID text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". The
// byte forms require exactly 16 bytes (EArgumentException otherwise) read as
// the GUID record in memory order.
RawByteString GUIDToRaw(const TGUID& GUID);
RawByteString GUIDToRaw(const std::vector<std::uint8_t>& Bts);
UnicodeString GUIDToUnicode(const TGUID& GUID);
UnicodeString GUIDToUnicode(const std::vector<std::uint8_t>& Bts);
// Parses a GUID text (braces optional) into the 16 bytes of the record at
// Dest; a malformed text raises EArgumentException naming the first bad
// character. The text must be zero-terminated or complete.
void ValidGUIDToBinary(const char* Src, void* Dest);
void ValidGUIDToBinary(const char16_t* Src, void* Dest);
[[noreturn]] void InvalidGUID(char16_t C);

// A new memory stream holding a copy of Size bytes, positioned at 0.
std::unique_ptr<TMemoryStream> StreamFromData(const void* Buffer, std::int32_t Size);

// Each byte widened to the UTF-16 unit of the same value.
UnicodeString ASCII7ToUnicodeString(const RawByteString& Src);
UnicodeString ASCII7ToUnicodeString(const char* Src, std::int32_t Len);
// The low 8 bits of each UTF-16 unit.
RawByteString UnicodeStringToASCII7(const UnicodeString& Src);
RawByteString UnicodeStringToASCII7(const char16_t* Src, std::int32_t Len);

}  // namespace tmx
