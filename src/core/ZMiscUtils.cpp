/*
 * Sorts pointer lists and converts text, versions, bytes and GUIDs between their forms. Sorting
 * takes two steps: a quicksort leaves short unsorted ranges, and an insertion pass over the whole
 * array finishes them. The conversions mostly come in pairs for byte text and UTF-16, with thin
 * public overloads over a shared template or a pointer-and-length form. GUID text is written
 * through an array in record byte order and the hexadecimal tables, and parsing fills the same
 * layout back. A bad list index or a malformed GUID raises an exception.
 */
#include "src/core/ZMiscUtils.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "src/core/ZCompatibility.h"
#include "src/core/ZMessages.h"

namespace tmx {

namespace {

// Used by both sorting functions, which must agree on it: the quicksort stops at ranges of this
// size, and the final pass looks for the minimum in just this many leading entries.
constexpr std::int32_t kInsertionSortThreshold = 35;

}  // namespace

// ---- Sorting

void QuickSortPointerRange(void** List, std::int32_t L, std::int32_t R, const TZListSortCompare& Compare) {
  // Each round splits the range, recurses into one part and keeps the other as the new L..R.
  while (R - L + 1 > kInsertionSortThreshold) {
    // Orders the first, middle and last entries so that the median of the three ends up at M. This
    // avoids the worst case on input that is already sorted or reversed.
    if (Compare(List[R], List[L]) < 0) std::swap(List[L], List[R]);
    const std::int32_t M = L + (R - L) / 2;
    if (Compare(List[M], List[L]) < 0)
      std::swap(List[L], List[M]);
    else if (Compare(List[R], List[M]) < 0)
      std::swap(List[R], List[M]);
    // The pivot is kept by value, because the swaps below may move it away from M.
    void* const pivot = List[M];
    std::int32_t I = L;
    std::int32_t J = R;
    // The scans are bounded by the range itself, so that a comparison that
    // contradicts itself cannot lead them outside it.
    for (;;) {
      // Stepping before comparing skips L and R, which are already on their proper sides, and
      // after a swap skips the two entries just exchanged. Entries equal to the pivot stop both
      // scans, which keeps the parts balanced when many keys are the same.
      do ++I;
      while (I < R && Compare(List[I], pivot) < 0);
      do --J;
      while (J > L && Compare(pivot, List[J]) < 0);
      if (I >= J) break;
      std::swap(List[I], List[J]);
    }
    // With a consistent comparison the scans cross by at most one place; an
    // inconsistent one may let them cross further, and the two parts must
    // not overlap, or the work would no longer shrink.
    if (J < I - 1) J = I - 1;
    // The parts are L..I-1 and J+1..R. If a consistent comparison makes both scans stop on one
    // entry, it equals the pivot, is already in place and belongs to neither part.
    const std::int32_t leftSize = I - L;
    const std::int32_t rightSize = R - J;
    // Recursing into the smaller part and looping on the larger one keeps the recursion depth
    // logarithmic, even when the splits are uneven.
    if (rightSize < leftSize) {
      if (rightSize > kInsertionSortThreshold) QuickSortPointerRange(List, J + 1, R, Compare);
      R = I - 1;
    } else {
      if (leftSize > kInsertionSortThreshold) QuickSortPointerRange(List, L, I - 1, Compare);
      L = J + 1;
    }
  }
}

void HybridSortPointers(void** List, std::int32_t Count, const TZListSortCompare& Compare) {
  // This also covers an empty TZSortedList, whose data pointer may be null.
  if (List == nullptr || Count <= 1) return;
  std::int32_t searched = Count;
  if (Count > kInsertionSortThreshold) {
    QuickSortPointerRange(List, 0, Count - 1, Compare);
    // After the quicksort the leftmost range holds at most this many entries and nothing after it
    // sorts lower, so the overall minimum must be among them. Shorter arrays skip the quicksort
    // and are searched in full.
    searched = kInsertionSortThreshold;
  }
  std::int32_t minimum = 0;
  for (std::int32_t i = searched - 1; i >= 1; --i)
    if (Compare(List[i], List[minimum]) < 0) minimum = i;
  // With the minimum in front, it acts as a sentinel for the shifts below.
  std::swap(List[0], List[minimum]);
  for (std::int32_t i = 1; i < Count; ++i) {
    void* const entry = List[i];
    // An entry not lower than its left neighbour is already in place, so sorted stretches cost one
    // comparison per entry.
    if (Compare(entry, List[i - 1]) >= 0) continue;
    std::int32_t j = i;
    // The minimum at position 0 ends every shift; the bound keeps an
    // inconsistent comparison from moving below the start of the array.
    while (j > 0 && Compare(entry, List[j - 1]) < 0) {
      List[j] = List[j - 1];
      --j;
    }
    List[j] = entry;
  }
}

// Limit is exclusive: valid indexes run from 0 to Limit - 1. Index 5 in a list of 5 raises "List
// index out of bounds (5)".
void TZSortedList::CheckIndex(std::int32_t Index, std::int32_t Limit) const {
  if (Index < 0 || Index >= Limit) {
    char text[96];
    std::snprintf(text, sizeof text, SListIndexError, Index);
    throw Exception(text);
  }
}

std::int32_t TZSortedList::Add(void* Item) {
  FList.push_back(Item);
  return Count() - 1;
}

void TZSortedList::Insert(std::int32_t Index, void* Item) {
  // The limit is one higher than in the other methods, so that an Index equal to Count() appends.
  CheckIndex(Index, Count() + 1);
  FList.insert(FList.begin() + Index, Item);
}

void TZSortedList::Delete(std::int32_t Index) {
  CheckIndex(Index, Count());
  FList.erase(FList.begin() + Index);
}

void* TZSortedList::Get(std::int32_t Index) const {
  CheckIndex(Index, Count());
  return FList[static_cast<std::size_t>(Index)];
}

void TZSortedList::Put(std::int32_t Index, void* Item) {
  CheckIndex(Index, Count());
  FList[static_cast<std::size_t>(Index)] = Item;
}

void TZSortedList::Sort(const TZListSortCompare& Compare) {
  HybridSortPointers(FList.data(), Count(), Compare);
}

// ---- C-style escaping

namespace {

// Works in two passes: the first measures the escaped length, the second builds the text in one
// reservation. For example, a'b measures 4 against a size of 3 and becomes a\'b.
template <class S>
S EncodeCStringOf(const S& Value) {
  using Char = typename S::value_type;
  std::size_t length = 0;
  for (const Char c : Value) {
    if (c == 0)
      length += 4;
    else if (c == '"' || c == '\'' || c == '\\')
      length += 2;
    else
      length += 1;
  }
  // Every escape adds at least one character, so equal lengths mean that nothing needs escaping.
  if (length == Value.size()) return Value;
  S result;
  result.reserve(length);
  for (const Char c : Value) {
    if (c == 0) {
      // NUL is written with all three octal digits, so that a digit following it in the text is
      // not taken as part of the escape when decoding.
      const auto low = static_cast<unsigned>(c) & 0xFF;
      result += Char('\\');
      result += Char('0' + ((low >> 6) & 7));
      result += Char('0' + ((low >> 3) & 7));
      result += Char('0' + (low & 7));
    } else {
      if (c == '"' || c == '\'' || c == '\\') result += Char('\\');
      result += c;
    }
  }
  return result;
}

bool IsDecimalDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

RawByteString EncodeCString(const RawByteString& Value) {
  return EncodeCStringOf(Value);
}
UnicodeString EncodeCString(const UnicodeString& Value) {
  return EncodeCStringOf(Value);
}

// No escape yields more characters than it takes up, so a DestBuffer of SrcLength units is large
// enough. No terminator is written; the caller must use the returned count.
std::int32_t DecodeCString(std::int32_t SrcLength, const char16_t* SrcBuffer, char16_t* DestBuffer) {
  std::int32_t written = 0;
  std::int32_t i = 0;
  while (i < SrcLength) {
    const char16_t c = SrcBuffer[i];
    // A lone backslash at the very end has nothing to escape and is copied as it is.
    if (c != u'\\' || i + 1 >= SrcLength) {
      DestBuffer[written++] = c;
      ++i;
      continue;
    }
    const char16_t next = SrcBuffer[i + 1];
    if (!IsDecimalDigit(next)) {
      DestBuffer[written++] = next == u'n' ? u'\n' : next == u'r' ? u'\r' : next == u't' ? u'\t' : next;
      i += 2;
    } else if (i + 3 < SrcLength) {
      const unsigned d1 = static_cast<unsigned>(SrcBuffer[i + 1] - u'0');
      const unsigned d2 = static_cast<unsigned>(SrcBuffer[i + 2] - u'0');
      const unsigned d3 = static_cast<unsigned>(SrcBuffer[i + 3] - u'0');
      // Each octal digit supplies three bits: "\101" gives 1 * 64 + 0 * 8 + 1 = 65, the letter A.
      DestBuffer[written++] = static_cast<char16_t>((d1 << 6) | (d2 << 3) | d3);
      i += 4;
    } else {
      // An octal escape cut short by the end of the text: keep its digits.
      for (++i; i < SrcLength; ++i) DestBuffer[written++] = SrcBuffer[i];
    }
  }
  return written;
}

void DecodeCString(std::int32_t SrcLength, const char16_t* SrcBuffer, UnicodeString& Result) {
  // The result is sized for the longest possible output first, then cut to the count actually
  // written.
  Result.assign(static_cast<std::size_t>(SrcLength > 0 ? SrcLength : 0), u'\0');
  if (SrcLength <= 0) return;
  Result.resize(static_cast<std::size_t>(DecodeCString(SrcLength, SrcBuffer, Result.data())));
}

UnicodeString DecodeCString(const UnicodeString& Value) {
  UnicodeString result;
  DecodeCString(static_cast<std::int32_t>(Value.size()), Value.data(), result);
  return result;
}

// ---- Versions

std::int32_t EncodeSQLVersioning(std::int32_t MajorVersion, std::int32_t MinorVersion,
                                 std::int32_t SubVersion) {
  // MinorVersion and SubVersion must stay below 1000, or they carry into the part above: 8, 0,
  // 1000 packs to 8001000, which decodes as 8.1.0. MajorVersion must not exceed 2147, or the
  // product overflows 32 bits.
  return MajorVersion * 1000000 + MinorVersion * 1000 + SubVersion;
}

void DecodeSQLVersioning(std::int32_t FullVersion, std::int32_t& MajorVersion, std::int32_t& MinorVersion,
                         std::int32_t& SubVersion) {
  // For example, 5007044 splits into 5, then 7044 / 1000 = 7, and the remainder 44.
  MajorVersion = FullVersion / 1000000;
  MinorVersion = (FullVersion % 1000000) / 1000;
  SubVersion = FullVersion - MajorVersion * 1000000 - MinorVersion * 1000;
}

UnicodeString FormatSQLVersion(std::int32_t SQLVersion) {
  std::int32_t major = 0, minor = 0, sub = 0;
  DecodeSQLVersioning(SQLVersion, major, minor, sub);
  const std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(sub);
  return UnicodeString(text.begin(), text.end());
}

// ---- Hexadecimal text

void ZBinToHex(const void* Buffer, char* Text, std::int32_t Len) {
  const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
  for (std::int32_t i = 0; i < Len; ++i) {
    // The table keeps the first digit in the low byte. For 0x4F the pair is 0x4634, so '4' (0x34)
    // is written before 'F' (0x46). Taking it apart with shifts makes the result independent of
    // the machine's byte order.
    const std::uint16_t pair = TwoDigitLookupHexW[bytes[i]];
    Text[2 * i] = static_cast<char>(pair & 0xFF);
    Text[2 * i + 1] = static_cast<char>(pair >> 8);
  }
}

void ZBinToHex(const void* Buffer, char16_t* Text, std::int32_t Len) {
  const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
  for (std::int32_t i = 0; i < Len; ++i) {
    const std::uint32_t pair = TwoDigitLookupHexLW[bytes[i]];
    Text[2 * i] = static_cast<char16_t>(pair & 0xFFFF);
    Text[2 * i + 1] = static_cast<char16_t>(pair >> 16);
  }
}

// ---- GUIDs

namespace {

// 32 digits, 4 hyphens and 2 braces.
constexpr std::size_t kGuidTextLength = 38;

// Lays the first three fields out with their lowest byte first and copies D4 as it stands.
// GuidFromBytes is the exact inverse.
std::array<std::uint8_t, 16> GuidBytes(const TGUID& GUID) {
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(GUID.D1 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<std::uint8_t>(GUID.D2 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<std::uint8_t>(GUID.D3 >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes[8 + i] = GUID.D4[i];
  return bytes;
}

TGUID GuidFromBytes(const std::vector<std::uint8_t>& Bts) {
  if (Bts.size() != 16) {
    char text[96];
    std::snprintf(text, sizeof text, "Byte array for GUID must be exactly %d bytes long", 16);
    throw EArgumentException(text);
  }
  TGUID guid;
  guid.D1 = static_cast<std::uint32_t>(Bts[0]) | static_cast<std::uint32_t>(Bts[1]) << 8 |
            static_cast<std::uint32_t>(Bts[2]) << 16 | static_cast<std::uint32_t>(Bts[3]) << 24;
  guid.D2 = static_cast<std::uint16_t>(Bts[4] | Bts[5] << 8);
  guid.D3 = static_cast<std::uint16_t>(Bts[6] | Bts[7] << 8);
  for (int i = 0; i < 8; ++i) guid.D4[i] = Bts[8 + static_cast<std::size_t>(i)];
  return guid;
}

// Writes the 38 characters of the GUID text; Put(index, pair of digits).
template <class Char>
void WriteGuidText(const TGUID& GUID, Char* Text) {
  const auto bytes = GuidBytes(GUID);
  Char* p = Text;
  auto hex = [&p](std::uint8_t b) { ZBinToHex(&b, p, 1), p += 2; };
  *p++ = Char('{');
  // The first three groups are printed from their highest byte down, to undo the low-byte-first
  // layout. A D1 of 0x12345678 is stored as 78 56 34 12 and appears as 12345678.
  for (int i = 3; i >= 0; --i) hex(bytes[i]);
  *p++ = Char('-');
  hex(bytes[5]);
  hex(bytes[4]);
  *p++ = Char('-');
  hex(bytes[7]);
  hex(bytes[6]);
  *p++ = Char('-');
  hex(bytes[8]);
  hex(bytes[9]);
  *p++ = Char('-');
  for (int i = 10; i < 16; ++i) hex(bytes[i]);
  *p = Char('}');
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

template <class Char>
class GuidTextReader {
 public:
  explicit GuidTextReader(const Char* Src) : p_(Src) {}

  std::uint8_t Byte() {
    // Two separate statements fix the reading order; within a single expression the two calls
    // could run in either order.
    const int hi = Digit();
    const int lo = Digit();
    return static_cast<std::uint8_t>(hi << 4 | lo);
  }
  void Expect(char16_t c) {
    if (static_cast<char16_t>(*p_) != c) InvalidGUID(static_cast<char16_t>(*p_));
    ++p_;
  }
  // Steps over c if it is present, which is what makes the opening brace optional.
  void Skip(char16_t c) {
    if (static_cast<char16_t>(*p_) == c) ++p_;
  }
  void ExpectEnd() {
    // Looks one character past the last digit, so a text without a closing brace needs its
    // terminator.
    const auto c = static_cast<char16_t>(*p_);
    if (c != u'}' && c != 0) InvalidGUID(c);
  }

 private:
  int Digit() {
    // Going through the unsigned type keeps a byte above 0x7F from being sign-extended: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(*p_));
    const int value = HexValue(c);
    // The terminator is no digit either, so a text that is too short stops here and is not read
    // further. InvalidGUID does not return, so a negative value never reaches Byte.
    if (value < 0) InvalidGUID(c);
    ++p_;
    return value;
  }

  const Char* p_;
};

template <class Char>
void ParseGuid(const Char* Src, void* Dest) {
  GuidTextReader<Char> reader(Src);
  // Collected locally and copied only after the whole text has been accepted, so a failed parse
  // leaves Dest untouched.
  std::uint8_t bytes[16];
  reader.Skip(u'{');
  for (int i = 3; i >= 0; --i) bytes[i] = reader.Byte();
  reader.Expect(u'-');
  bytes[5] = reader.Byte();
  bytes[4] = reader.Byte();
  reader.Expect(u'-');
  bytes[7] = reader.Byte();
  bytes[6] = reader.Byte();
  reader.Expect(u'-');
  bytes[8] = reader.Byte();
  bytes[9] = reader.Byte();
  reader.Expect(u'-');
  for (int i = 10; i < 16; ++i) bytes[i] = reader.Byte();
  reader.ExpectEnd();
  std::memcpy(Dest, bytes, sizeof bytes);
}

// Encodes one UTF-16 unit in one to three bytes for the error message; 0x00E9 becomes C3 A9.
std::string CharToUtf8(char16_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace

RawByteString GUIDToRaw(const TGUID& GUID) {
  RawByteString text(kGuidTextLength, '\0');
  WriteGuidText(GUID, text.data());
  return text;
}

RawByteString GUIDToRaw(const std::vector<std::uint8_t>& Bts) {
  return GUIDToRaw(GuidFromBytes(Bts));
}

UnicodeString GUIDToUnicode(const TGUID& GUID) {
  UnicodeString text(kGuidTextLength, u'\0');
  WriteGuidText(GUID, text.data());
  return text;
}

UnicodeString GUIDToUnicode(const std::vector<std::uint8_t>& Bts) {
  return GUIDToUnicode(GuidFromBytes(Bts));
}

void ValidGUIDToBinary(const char* Src, void* Dest) {
  ParseGuid(Src, Dest);
}
void ValidGUIDToBinary(const char16_t* Src, void* Dest) {
  ParseGuid(Src, Dest);
}

void InvalidGUID(char16_t C) {
  throw EArgumentException("'" + CharToUtf8(C) + "' is not a valid GUID value");
}

// ---- Streams

std::unique_ptr<TMemoryStream> StreamFromData(const void* Buffer, std::int32_t Size) {
  auto stream = std::make_unique<TMemoryStream>();
  // A Size of zero or less gives an empty stream, and Buffer is not used.
  if (Size > 0) stream->WriteBuffer(Buffer, Size);
  stream->SetPosition(0);
  return stream;
}

// ---- 7-bit text

UnicodeString ASCII7ToUnicodeString(const RawByteString& Src) {
  return ASCII7ToUnicodeString(Src.data(), static_cast<std::int32_t>(Src.size()));
}

UnicodeString ASCII7ToUnicodeString(const char* Src, std::int32_t Len) {
  if (Src == nullptr || Len <= 0) return {};
  UnicodeString result(static_cast<std::size_t>(Len), u'\0');
  // The cast to unsigned char keeps bytes above 0x7F in the range 0x80 to 0xFF where char is
  // signed.
  for (std::int32_t i = 0; i < Len; ++i)
    result[static_cast<std::size_t>(i)] = static_cast<unsigned char>(Src[i]);
  return result;
}

RawByteString UnicodeStringToASCII7(const UnicodeString& Src) {
  return UnicodeStringToASCII7(Src.data(), static_cast<std::int32_t>(Src.size()));
}

RawByteString UnicodeStringToASCII7(const char16_t* Src, std::int32_t Len) {
  if (Src == nullptr || Len <= 0) return {};
  RawByteString result(static_cast<std::size_t>(Len), '\0');
  // The high byte is dropped without an error, so 0x20AC becomes 0xAC; only units up to 0xFF
  // survive a round trip.
  for (std::int32_t i = 0; i < Len; ++i)
    result[static_cast<std::size_t>(i)] = static_cast<char>(Src[i] & 0xFF);
  return result;
}

}  // namespace tmx
