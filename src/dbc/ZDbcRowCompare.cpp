// Row accessor: column comparison functions over row-buffer slots. Each
// function receives the addresses of two variables that hold slot addresses.
// Orders are total: NULL first, not-a-number after every number, and a
// column without a comparison compares equal.
#include <cstring>
#include <string_view>

#include "src/core/ZSysUtils.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcDecimalText.h"

namespace tmx {

namespace {

// Compares one column of two rows, taking a NULL flag and the address of a slot pointer for each
// side and giving a negative, zero or positive result. GetCompareFunc picks the function by column
// type and comparison kind, GetCompareFuncs does so for a list of columns, and CompareBuffer and
// CompareBuffers apply the chosen functions to row buffers. The functions settle NULLs through a
// matrix first and look at values only when the matrix gives kSentinel. Ascending and descending
// functions give a signed order, while for equality functions only zero against nonzero has
// meaning.
constexpr int kSentinel = -2147483647 - 1;
// [Null1][Null2]
constexpr int NullsCompareMatrix[2][2] = {{kSentinel, 1}, {-1, 0}};
// Indexed like the matrix above, but a single NULL gives 1 whichever side it is on, because
// equality has no direction. Two NULLs give 0 and so count as equal. Only [0][0], with both values
// present, holds kSentinel and lets the caller go on to the values.
constexpr int NullsEqualMatrix[2][2] = {{kSentinel, 1}, {1, 0}};

// V is the address of a variable that holds the slot's address, so one dereference gives the slot
// itself. Treating V as the slot would read the bytes of a pointer as column data.
const std::uint8_t* SlotOf(const void* V) {
  return *static_cast<const std::uint8_t* const*>(V);
}

template <class T>
T Read(const void* V) {
  T R;
  // Copied with memcpy because a slot starts one byte after its flag (see CompareBuffer) and need
  // not be aligned for T.
  std::memcpy(&R, SlotOf(V), sizeof(T));
  return R;
}

// For variable-length columns the slot holds a pointer to a block outside the row. Reading that
// pointer does not touch the block, so callers may fetch it before they have checked for NULL or a
// missing block.
const std::uint8_t* BlockPtr(const void* V) {
  return Read<const std::uint8_t*>(V);
}
// Reads the 32-bit length at the start of a text or decimal block; the content begins at Block +
// 4. The length counts characters, so it is a byte count for raw text and a count of two-byte
// units for wide text. Block must not be null.
std::int32_t BlockLen(const std::uint8_t* Block) {
  std::int32_t L;
  std::memcpy(&L, Block, sizeof(L));
  return L;
}
IZBlob* LobPtr(const void* V) {
  return Read<IZBlob*>(V);
}
// The null test has to come first, since IsEmpty is called through the pointer.
bool LobMissing(IZBlob* Blob) {
  return Blob == nullptr || Blob->IsEmpty();
}

// Compares instead of subtracting, because a 32-bit or 64-bit difference can overflow or wrap: for
// unsigned 32-bit values 1 - 2 would become 4294967295, while this gives -1.
template <class T>
int Three(T A, T B) {
  return A > B ? 1 : (A < B ? -1 : 0);
}

// Ordering and equality of one fixed-size family.
template <class T, int (*Cmp)(T, T)>
int AscOf(bool Null1, bool Null2, const void* V1, const void* V2) {
  // The flags serve as indexes: a value against NULL reads [0][1] and gives 1, so the value sorts
  // after the NULL. The slots are read only when neither flag is set.
  const int N = NullsCompareMatrix[Null1][Null2];
  if (N != kSentinel) return N;
  return Cmp(Read<T>(V1), Read<T>(V2));
}
// Negating the whole ascending result turns the NULL order round as well: NULL against a value
// gives -1 ascending and 1 here, so NULLs come last in descending order.
template <class T, int (*Cmp)(T, T)>
int DescOf(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -AscOf<T, Cmp>(Null1, Null2, V1, V2);
}
template <class T, int (*Cmp)(T, T)>
int EqualsOf(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullsEqualMatrix[Null1][Null2];
  if (N != kSentinel) return N;
  // Reduces a signed order to 0 or 1, so any comparison that gives 0 for equal values can serve as
  // Cmp, including the subtracting ones.
  return Cmp(Read<T>(V1), Read<T>(V2)) != 0 ? 1 : 0;
}

int DiffByte(std::uint8_t A, std::uint8_t B) {
  // Both operands widen to int before the subtraction, so the difference cannot wrap: 3 against
  // 250 gives -247. The same holds for the other 8-bit and 16-bit types below.
  return int{A} - int{B};
}
int DiffShort(std::int8_t A, std::int8_t B) {
  return int{A} - int{B};
}
int DiffWord(std::uint16_t A, std::uint16_t B) {
  return int{A} - int{B};
}
int DiffSmall(std::int16_t A, std::int16_t B) {
  return int{A} - int{B};
}
int BoolOrder(std::int16_t A, std::int16_t B) {
  // Any nonzero value counts as true and is mapped to -1, false to 0. True therefore sorts before
  // false in ascending order (-1 - 0 = -1), and slots holding 1 and -1 compare equal.
  return int{A != 0 ? -1 : 0} - int{B != 0 ? -1 : 0};
}
int BoolEq(std::int16_t A, std::int16_t B) {
  // Follows the convention of the other comparisons, where 0 means equal, so the result is the
  // reverse of a usual boolean test.
  return (A != 0) == (B != 0) ? 0 : 1;
}
int ThreeU32(std::uint32_t A, std::uint32_t B) {
  return Three(A, B);
}
int ThreeI32(std::int32_t A, std::int32_t B) {
  return Three(A, B);
}
int ThreeI64(std::int64_t A, std::int64_t B) {
  return Three(A, B);
}
int ThreeU64(std::uint64_t A, std::uint64_t B) {
  return Three(A, B);
}
int FloatS(float A, float B) {
  return CompareFloatTotal(A, B);
}
int FloatD(double A, double B) {
  return CompareFloatTotal(A, B);
}
// Moments by their places in time.
int MomentD(double A, double B) {
  return CompareFloatTotal(MomentPlace(A), MomentPlace(B));
}

// A decimal slot's exact text ("0" for a present slot without a block).
std::string_view DecimalText(const void* V) {
  const std::uint8_t* Block = BlockPtr(V);
  if (Block == nullptr) return "0";
  // The view points into the block and copies nothing, so it must not outlive the block. For a
  // block of length 5 it covers the five bytes from offset 4.
  return std::string_view(reinterpret_cast<const char*>(Block + 4), static_cast<std::size_t>(BlockLen(Block)));
}

int CompareDecimal_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullsCompareMatrix[Null1][Null2];
  if (N != kSentinel) return N;
  return CompareDecimalText(DecimalText(V1), DecimalText(V2));
}
int CompareDecimal_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareDecimal_Asc(Null1, Null2, V1, V2);
}
int CompareDecimal_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullsEqualMatrix[Null1][Null2];
  if (N != kSentinel) return N;
  return CompareDecimalText(DecimalText(V1), DecimalText(V2)) != 0 ? 1 : 0;
}

int CompareGUID_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullsCompareMatrix[Null1][Null2];
  if (N != kSentinel) return N;
  // The 16 bytes lie in the slot itself, not behind a pointer, so there is no missing block to
  // look for. The order is that of the bytes as stored.
  return ZMemLComp(SlotOf(V1), SlotOf(V2), 16);
}
int CompareGUID_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareGUID_Asc(Null1, Null2, V1, V2);
}
int CompareGUID_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullsEqualMatrix[Null1][Null2];
  if (N != kSentinel) return N;
  // The byte comparison's result is returned as it is, so callers must test for nonzero and not
  // for 1.
  return ZMemLComp(SlotOf(V1), SlotOf(V2), 16);
}

// Texts: both NULL flags, then the blocks themselves (a missing block is an
// empty text and compares as NULL).
int TextNulls(const int (&Matrix)[2][2], bool Null1, bool Null2, const std::uint8_t* B1,
              const std::uint8_t* B2) {
  const int N = Matrix[Null1][Null2];
  if (N != kSentinel) return N;
  // Reached only when neither flag is set. The same matrix is then indexed by missing blocks, so
  // kSentinel comes back only if both blocks exist, and callers may then read them. A flagged NULL
  // against an unflagged slot was already decided above, and so sorts before it even if that slot
  // has no block.
  return Matrix[B1 == nullptr][B2 == nullptr];
}

// Converts the block's bytes from code page CP to Unicode, so that raw texts are ordered by the
// same ZLocaleCompare as wide ones. This happens anew for both sides at each comparison.
UnicodeString RawText(const std::uint8_t* Block, std::uint16_t CP) {
  return PRawToUnicode(reinterpret_cast<const char*>(Block + 4), static_cast<std::size_t>(BlockLen(Block)),
                       CP);
}
UnicodeString WideText(const std::uint8_t* Block) {
  // The constructor takes a count of char16_t units, which is what the block stores, so the length
  // is not doubled here as it is in the byte comparison of CompareUnicode_Equals.
  return UnicodeString(reinterpret_cast<const char16_t*>(Block + 4),
                       static_cast<std::size_t>(BlockLen(Block)));
}

int CompareNativeRaw_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const std::uint8_t *B1 = BlockPtr(V1), *B2 = BlockPtr(V2);
  const int N = TextNulls(NullsCompareMatrix, Null1, Null2, B1, B2);
  if (N != kSentinel) return N;
  return ZLocaleCompare(RawText(B1, ZOSCodePage), RawText(B2, ZOSCodePage));
}
int CompareNativeRaw_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareNativeRaw_Asc(Null1, Null2, V1, V2);
}

int CompareUnicodeFromUTF8_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const std::uint8_t *B1 = BlockPtr(V1), *B2 = BlockPtr(V2);
  const int N = TextNulls(NullsCompareMatrix, Null1, Null2, B1, B2);
  if (N != kSentinel) return N;
  return ZLocaleCompare(RawText(B1, zCP_UTF8), RawText(B2, zCP_UTF8));
}
int CompareUnicodeFromUTF8_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareUnicodeFromUTF8_Asc(Null1, Null2, V1, V2);
}

int CompareUnicode_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const std::uint8_t *B1 = BlockPtr(V1), *B2 = BlockPtr(V2);
  const int N = TextNulls(NullsCompareMatrix, Null1, Null2, B1, B2);
  if (N != kSentinel) return N;
  return ZLocaleCompare(WideText(B1), WideText(B2));
}
int CompareUnicode_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareUnicode_Asc(Null1, Null2, V1, V2);
}

// LOBs: flags first, then a missing or empty LOB counts as NULL.
int LobNulls(const int (&Matrix)[2][2], bool Null1, bool Null2, IZBlob* L1, IZBlob* L2) {
  const int N = Matrix[Null1][Null2];
  if (N != kSentinel) return N;
  // A kSentinel result means both LOBs are non-null and not empty, which callers rely on when they
  // call methods through the pointers.
  return Matrix[LobMissing(L1)][LobMissing(L2)];
}

// Orders by the bytes both LOBs have, then by length, so a LOB that is a prefix of another comes
// first: bytes 1 2 against 1 2 0 agree over two bytes, and Three(2, 3) gives -1.
int BufferOrder(IZBlob* L1, IZBlob* L2) {
  const int Len1 = L1->Length(), Len2 = L2->Length();
  const int Common = Len1 < Len2 ? Len1 : Len2;
  const int R =
      Common > 0 ? ZMemLComp(L1->GetBuffer(), L2->GetBuffer(), static_cast<std::uint32_t>(Common)) : 0;
  if (R != 0) return R;
  return Three(Len1, Len2);
}

// Whether two LOB objects hold the same content. The same object is equal to
// itself; anything else is compared by content, so a replaced LOB counts as
// changed and an untouched copy as unchanged.
int LobContentDiffers(IZBlob* L1, IZBlob* L2) {
  if (L1 == L2) return 0;
  // Two character LOBs are compared as Unicode text, so a difference in how they store the same
  // text does not count as a change. If either one is not a character LOB, lengths and bytes
  // decide.
  if (L1->IsClob() && L2->IsClob()) {
    const UnicodeString T1 = L1->GetUnicodeString();
    const UnicodeString T2 = L2->GetUnicodeString();
    return T1 == T2 ? 0 : 1;
  }
  if (L1->Length() != L2->Length()) return 1;
  if (L1->Length() == 0) return 0;
  return ZMemLComp(L1->GetBuffer(), L2->GetBuffer(), static_cast<std::uint32_t>(L1->Length())) != 0 ? 1 : 0;
}

int CompareNativeCLob_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  IZBlob *L1 = LobPtr(V1), *L2 = LobPtr(V2);
  const int N = LobNulls(NullsCompareMatrix, Null1, Null2, L1, L2);
  if (N != kSentinel) return N;
  return ZLocaleCompare(ZRawToUnicode(L1->GetString(), ZOSCodePage),
                        ZRawToUnicode(L2->GetString(), ZOSCodePage));
}
int CompareNativeCLob_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareNativeCLob_Asc(Null1, Null2, V1, V2);
}

int CompareUnicodeCLob_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  IZBlob *L1 = LobPtr(V1), *L2 = LobPtr(V2);
  const int N = LobNulls(NullsCompareMatrix, Null1, Null2, L1, L2);
  if (N != kSentinel) return N;
  // Locale order needs text on both sides; with one LOB that is not a character LOB, the order
  // falls back to the raw bytes.
  if (L1->IsClob() && L2->IsClob()) return ZLocaleCompare(L1->GetUnicodeString(), L2->GetUnicodeString());
  return BufferOrder(L1, L2);
}
int CompareUnicodeCLob_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareUnicodeCLob_Asc(Null1, Null2, V1, V2);
}

int CompareLob_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  IZBlob *L1 = LobPtr(V1), *L2 = LobPtr(V2);
  const int N = LobNulls(NullsEqualMatrix, Null1, Null2, L1, L2);
  if (N != kSentinel) return N;
  return LobContentDiffers(L1, L2);
}

}  // namespace

int CompareBoolean_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  return EqualsOf<std::int16_t, BoolEq>(Null1, Null2, V1, V2);
}
int CompareInteger_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return AscOf<std::int32_t, ThreeI32>(Null1, Null2, V1, V2);
}
int CompareInteger_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return DescOf<std::int32_t, ThreeI32>(Null1, Null2, V1, V2);
}
int CompareInteger_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  return EqualsOf<std::int32_t, ThreeI32>(Null1, Null2, V1, V2);
}
int CompareDouble_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return AscOf<double, FloatD>(Null1, Null2, V1, V2);
}
int CompareDouble_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  return EqualsOf<double, FloatD>(Null1, Null2, V1, V2);
}

// A bytes block has no length prefix: its data starts at the block's first byte, and the count
// lies in the slot right after the pointer. That is why this function reads at PointerSlotSize and
// passes B1 and B2 without the offset of 4.
int CompareBytes_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  const std::uint8_t *B1 = BlockPtr(V1), *B2 = BlockPtr(V2);
  const int N = TextNulls(NullsEqualMatrix, Null1, Null2, B1, B2);
  if (N != kSentinel) return N;
  std::uint32_t C1, C2;
  std::memcpy(&C1, SlotOf(V1) + PointerSlotSize, sizeof(C1));
  std::memcpy(&C2, SlotOf(V2) + PointerSlotSize, sizeof(C2));
  if (C1 != C2) return 1;
  return ZMemLComp(B1, B2, C1) != 0 ? 1 : 0;
}

// Equality goes by length and exact bytes, without the conversion and locale comparison used for
// ordering. The length test must come first, as the byte comparison uses B1's length for both
// blocks.
int CompareRaw_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  const std::uint8_t *B1 = BlockPtr(V1), *B2 = BlockPtr(V2);
  const int N = TextNulls(NullsEqualMatrix, Null1, Null2, B1, B2);
  if (N != kSentinel) return N;
  if (BlockLen(B1) != BlockLen(B2)) return 1;
  return ZMemLComp(B1 + 4, B2 + 4, static_cast<std::uint32_t>(BlockLen(B1))) != 0 ? 1 : 0;
}

int CompareUnicode_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  const std::uint8_t *B1 = BlockPtr(V1), *B2 = BlockPtr(V2);
  const int N = TextNulls(NullsEqualMatrix, Null1, Null2, B1, B2);
  if (N != kSentinel) return N;
  if (BlockLen(B1) != BlockLen(B2)) return 1;
  // The stored length counts two-byte units, so it is doubled for the byte comparison: a text of
  // length 5 compares 10 bytes.
  return ZMemLComp(B1 + 4, B2 + 4, 2 * static_cast<std::uint32_t>(BlockLen(B1))) != 0 ? 1 : 0;
}

int CompareBlob_Equals(bool Null1, bool Null2, const void* V1, const void* V2) {
  return CompareLob_Equals(Null1, Null2, V1, V2);
}

// Equality is tested first, then ascending; any other kind takes the descending function. The
// function must match the column's slot layout, since it reads the slot without checking the type.
TCompareFunc TZRowAccessor::GetCompareFunc(int ColumnIndex, TComparisonKind CompareKind) {
  const bool Asc = CompareKind == ckAscending;
  const bool Eq = CompareKind == ckEquals;
#define TMX_FAMILY(T, Cmp, EqCmp) (Eq ? EqualsOf<T, EqCmp> : Asc ? AscOf<T, Cmp> : DescOf<T, Cmp>)
  switch (TypeOf(ColumnIndex)) {
    case stBoolean:
      return TMX_FAMILY(std::int16_t, BoolOrder, BoolEq);
    case stByte:
      return TMX_FAMILY(std::uint8_t, DiffByte, DiffByte);
    case stShort:
      return TMX_FAMILY(std::int8_t, DiffShort, DiffShort);
    case stWord:
      return TMX_FAMILY(std::uint16_t, DiffWord, DiffWord);
    case stSmall:
      return TMX_FAMILY(std::int16_t, DiffSmall, DiffSmall);
    case stLongWord:
      return TMX_FAMILY(std::uint32_t, ThreeU32, ThreeU32);
    case stInteger:
      return TMX_FAMILY(std::int32_t, ThreeI32, ThreeI32);
    case stULong:
      return TMX_FAMILY(std::uint64_t, ThreeU64, ThreeU64);
    // Both types are read as 64-bit integers, so currency values are compared exactly and never
    // pass through floating point.
    case stLong:
    case stCurrency:
      return TMX_FAMILY(std::int64_t, ThreeI64, ThreeI64);
    case stFloat:
      return TMX_FAMILY(float, FloatS, FloatS);
    case stDouble:
    case stTime:  // a duration in days, any sign
      return TMX_FAMILY(double, FloatD, FloatD);
    // These go through MomentPlace before they are compared, unlike stTime above, whose doubles
    // are compared directly as signed durations.
    case stDate:
    case stTimestamp:
      return TMX_FAMILY(double, MomentD, MomentD);
    case stBigDecimal:
      return Eq ? CompareDecimal_Equals : Asc ? CompareDecimal_Asc : CompareDecimal_Desc;
    case stGUID:
      return Eq ? CompareGUID_Equals : Asc ? CompareGUID_Asc : CompareGUID_Desc;
    // Bytes and binary streams have an equality test but no order. For sorting they get
    // CompareNothing, which CompareBuffer treats as equal, leaving the decision to the other sort
    // columns.
    case stBytes:
      return Eq ? CompareBytes_Equals : CompareNothing;
    case stBinaryStream:
      return Eq ? CompareBlob_Equals : CompareNothing;
    case stString:
    case stUnicodeString:
      // FRaw says whether the text blocks hold bytes or UTF-16 units, so the wrong branch would
      // misread their lengths. The client code page matters only for ordering, as raw equality
      // compares bytes.
      if (FRaw) {
        if (Eq) return CompareRaw_Equals;
        if (FClientCP == zCP_UTF8) return Asc ? CompareUnicodeFromUTF8_Asc : CompareUnicodeFromUTF8_Desc;
        return Asc ? CompareNativeRaw_Asc : CompareNativeRaw_Desc;
      }
      return Eq ? CompareUnicode_Equals : Asc ? CompareUnicode_Asc : CompareUnicode_Desc;
    case stAsciiStream:
    case stUnicodeStream:
      if (Eq) return CompareLob_Equals;
      // Without connection settings the Unicode functions are used; the null test keeps CPType
      // from being read through a null pointer.
      if (FConSettings != nullptr && FConSettings->CPType == cGET_ACP)
        return Asc ? CompareNativeCLob_Asc : CompareNativeCLob_Desc;
      return Asc ? CompareUnicodeCLob_Asc : CompareUnicodeCLob_Desc;
    default:
      return CompareNothing;
  }
#undef TMX_FAMILY
}

TCompareFuncs TZRowAccessor::GetCompareFuncs(const TIntegerDynArray& ColumnIndices,
                                             const TComparisonKindArray& CompareKinds) {
  // Functions, column indexes and kinds correspond by position, so CompareKinds needs an entry for
  // every column index. Since the kind is chosen per column, one sort can mix ascending and
  // descending columns.
  TCompareFuncs Result(ColumnIndices.size());
  for (std::size_t I = 0; I < ColumnIndices.size(); ++I)
    Result[I] = GetCompareFunc(ColumnIndices[I], CompareKinds.at(I));
  return Result;
}

int TZRowAccessor::CompareBuffer(PZRowBuffer Buffer1, PZRowBuffer Buffer2, int ColumnIndex,
                                 TCompareFunc CompareFunc) {
  // A column without a comparison compares equal, so that every order stays
  // consistent (a < b and b < a never both hold).
  if (CompareFunc == CompareNothing) return 0;
  const std::uint8_t* F1 = FlagAddr(Buffer1, ColumnIndex);
  const std::uint8_t* F2 = FlagAddr(Buffer2, ColumnIndex);
  // A value that is not held is neither NULL nor comparable, so it is reported before the slot is
  // used. Columns with CompareNothing have already returned 0 and do not reach this check.
  if (*F1 == bValueNotHeld || *F2 == bValueNotHeld) RaiseValueNotHeld(ColumnIndex);
  // The slot follows its one-byte flag directly.
  const std::uint8_t* S1 = F1 + 1;
  const std::uint8_t* S2 = F2 + 1;
  // Passes the addresses of S1 and S2, not the slot addresses themselves, to match the extra
  // dereference in SlotOf.
  return CompareFunc(*F1 == bIsNull, *F2 == bIsNull, &S1, &S2);
}

// Compares column by column in the order of ColumnIndices, and the first nonzero result decides:
// with results 0, -1 and 1 the answer is -1 and the third column is not looked at. An empty list
// gives 0. CompareFuncs must come from the same column list, because the two are matched by
// position.
int TZRowAccessor::CompareBuffers(PZRowBuffer Buffer1, PZRowBuffer Buffer2,
                                  const TIntegerDynArray& ColumnIndices, const TCompareFuncs& CompareFuncs) {
  for (std::size_t I = 0; I < ColumnIndices.size(); ++I) {
    const int R = CompareBuffer(Buffer1, Buffer2, ColumnIndices[I], CompareFuncs.at(I));
    if (R != 0) return R;
  }
  return 0;
}

}  // namespace tmx
