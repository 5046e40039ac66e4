// The in-memory row (TZRowBuffer) and the row accessor that lays it out,
// reads, writes, copies and compares it. The byte layout is a contract with
// the dataset components, which copy fixed-size slots directly.
//
// Row buffer layout (x86-64, packed, little-endian)
// -------------------------------------------------
//   offset 0  int32    Index         owner's row number (0 after InitBuffer,
//                                    -1 after ClearBuffer)
//   offset 4  uint32   UpdateType    TZRowUpdateType
//   offset 8  uint8    BookmarkFlag  owner-defined (0 after Init/Clear)
//   offset 9  Columns  ColumnsSize bytes; RowSize = ColumnsSize + 9
//
// Column i starts at offset(i) of Columns: one null-flag byte (0 = NULL,
// 1 = present, 2 = present but beyond what its slot holds), then its slot. offset(1) = 0, offset(i+1) = offset(i) + 1 +
// slot size of column i. Slots are unaligned; read and write them with memcpy.
//
//   type                              slot  content
//   stUnknown (and above stBinaryStream) 0  nothing
//   stBoolean                           2   int16: 0 false, 0xFFFF true (non-zero reads true)
//   stByte / stShort                    1   uint8 / int8
//   stWord / stSmall                    2   uint16 / int16
//   stLongWord / stInteger              4   uint32 / int32
//   stULong / stLong                    8   uint64 / int64
//   stFloat / stDouble                  4/8 IEEE single / double
//   stCurrency                          8   int64, the value times 10000
//   stBigDecimal                        8   pointer to a decimal block, or null
//   stString, stUnicodeString           8   pointer to a text block, or null
//   stBytes                            12   pointer to a byte block (8), then uint32 byte count (4)
//   stGUID                             16   TGUID as laid out in memory (D1, D2, D3, D4[8])
//   stDate, stTime, stTimestamp         8   IEEE double date-time (a time: a
//                                           duration in days, any sign)
//   stArray                             8   raw pointer; never followed, copied or freed
//   stDataSet                           8   counted IZDataSet* (one reference per row)
//   stAsciiStream, stUnicodeStream,
//   stBinaryStream                      8   counted IZBlob* (one reference per row), or null
//
// Text block (heap, owned by the row): int32 Len (code units), the units, one
// zero unit. A raw accessor (IsRaw) keeps 8-bit text in the client code page
// (Len + 5 bytes), any other UTF-16 (2*Len + 6 bytes). An empty text is a
// present column without a block. A byte block holds exactly its count of
// bytes; byte values keep their full length (the count is 32-bit).
//
// Decimal block (heap, owned by the row): the exact value as plain decimal
// text, always 8-bit whatever IsRaw says: int32 Len, then "-"?, digits and
// "." with digits (every digit the server sent, of any length; no
// exponent), or "NaN", "Infinity", "-Infinity", then a zero byte. The
// setters refuse text that is no number in C's syntax (they raise, and the
// column keeps its value); the getters convert the text per requested type
// and raise where that type cannot hold the value. A present decimal column
// without a block reads as 0.
//
// A currency value beyond the currency range (a PostgreSQL money under few
// fraction digits), or a date-time outside the years 1 to 9999 (a PostgreSQL
// TIMESTAMP of year 10000 or BC, infinity), is flagged 2 with a zero slot
// (a moment's slot keeps its day count where known, NaN where not): the row
// is kept, its other columns read as usual, and every getter of that column,
// its comparison and GetValue raise (EZValueNotHeld, with the moment's day
// count); a setter or SetNull clears the flag.
//
// For example columns (stInteger, stString, stBytes, stBoolean) sit at offsets
// 0, 5, 14 and 27; ColumnsSize is 30 and RowSize 39.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <cstring>
#include <string_view>
#include <vector>

#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcResultSetMetadata.h"
#include "src/dbc/ZDbcRowSlabs.h"

namespace tmx {

enum TZRowUpdateType : std::uint32_t { utUnmodified = 0, utModified = 1, utInserted = 2, utDeleted = 3 };

#pragma pack(push, 1)
struct TZRowBuffer {
  std::int32_t Index;
  TZRowUpdateType UpdateType;
  std::uint8_t BookmarkFlag;
  std::uint8_t Columns[1];  // ColumnsSize bytes are allocated
};
#pragma pack(pop)
using PZRowBuffer = TZRowBuffer*;

inline constexpr int RowHeaderSize = 9;
static_assert(offsetof(TZRowBuffer, UpdateType) == 4);
static_assert(offsetof(TZRowBuffer, BookmarkFlag) == 8);
static_assert(offsetof(TZRowBuffer, Columns) == RowHeaderSize);

inline constexpr std::uint8_t bIsNull = 0;
inline constexpr std::uint8_t bIsNotNull = 1;
inline constexpr std::uint8_t bValueNotHeld = 2;

// The column types whose slot holds a moment (a TDateTime).
inline bool IsMomentType(TZSQLType T) { return T == stDate || T == stTime || T == stTimestamp; }
inline constexpr int PointerSlotSize = static_cast<int>(sizeof(void*));
inline constexpr int BytesSlotSize = PointerSlotSize + static_cast<int>(sizeof(std::uint32_t));

// Slot bytes of a column type.
int RowSlotSize(TZSQLType ColumnType);

// The value of type T a slot holds (slots are unaligned).
template <class T>
T SlotValue(const std::uint8_t* Slot) {
  T Value;
  std::memcpy(&Value, Slot, sizeof Value);
  return Value;
}

class TZRowAccessor {
 public:
  TZRowAccessor(const TZColumnInfoList& ColumnsInfo, PZConSettings ConSettings);
  virtual ~TZRowAccessor() = default;
  TZRowAccessor(const TZRowAccessor&) = delete;
  TZRowAccessor& operator=(const TZRowAccessor&) = delete;

  // Block operations. A block comes from the heap, or from this accessor's
  // slabs once KeepRowsInSlabs is called (for the many rows of a cache);
  // DisposeBuffer gives each back where it came from. The blocks of the
  // slabs go with the accessor: all must be disposed before it goes.
  void KeepRowsInSlabs();
  const TZRowSlabs* RowSlabs() const { return FSlabs.get(); }
  PZRowBuffer AllocBuffer();
  void InitBuffer(PZRowBuffer Buffer);
  void ClearBuffer(PZRowBuffer Buffer, bool WithFillChar);
  void DisposeBuffer(PZRowBuffer Buffer);
  void CopyBuffer(PZRowBuffer SrcBuffer, PZRowBuffer DestBuffer, bool CloneLobs = false);
  void MoveBuffer(PZRowBuffer SrcBuffer, PZRowBuffer DestBuffer);
  void CloneBuffer(PZRowBuffer SrcBuffer, PZRowBuffer DestBuffer);

  void Alloc() { FBuffer = AllocBuffer(); }
  void Init() { InitBuffer(FBuffer); }
  void Clear() { ClearBuffer(FBuffer, true); }
  void Dispose() {
    DisposeBuffer(FBuffer);
    FBuffer = nullptr;
  }
  void CopyTo(PZRowBuffer DestBuffer) { CopyBuffer(FBuffer, DestBuffer); }
  void CopyFrom(PZRowBuffer SrcBuffer) { CopyBuffer(SrcBuffer, FBuffer); }
  void MoveTo(PZRowBuffer DestBuffer) { MoveBuffer(FBuffer, DestBuffer); }
  void MoveFrom(PZRowBuffer SrcBuffer) { MoveBuffer(SrcBuffer, FBuffer); }
  void CloneTo(PZRowBuffer DestBuffer) { CloneBuffer(FBuffer, DestBuffer); }
  void CloneFrom(PZRowBuffer SrcBuffer) { CloneBuffer(SrcBuffer, FBuffer); }

  // Layout queries.
  UnicodeString GetColumnName(int ColumnIndex) const { return FColumnNames[Idx(ColumnIndex)]; }
  bool GetColumnCase(int ColumnIndex) const { return FColumnCases[Idx(ColumnIndex)]; }
  TZSQLType GetColumnType(int ColumnIndex);
  int GetColumnLength(int ColumnIndex);
  int GetColumnDataSize(int ColumnIndex) const { return FColumnLengths[Idx(ColumnIndex)]; }
  int GetColumnOffSet(int ColumnIndex) const { return FColumnOffsets[Idx(ColumnIndex)]; }
  UnicodeString GetColumnDefaultExpression(int ColumnIndex) const {
    return FColumnDefaultExpressions[Idx(ColumnIndex)];
  }
  void SetColumnDefaultExpression(int ColumnIndex, const UnicodeString& Value) {
    FColumnDefaultExpressions[Idx(ColumnIndex)] = Value;
  }
  void SetColumnCodePage(int ColumnIndex, std::uint16_t Value) { FColumnCodePages[Idx(ColumnIndex)] = Value; }
  // The address of the column's slot in the current block.
  void* GetColumnData(int ColumnIndex, bool& IsNull);

  int ColumnsSize() const { return FColumnsSize; }
  int RowSize() const { return FRowSize; }
  int ColumnCount() const { return FColumnCount; }
  PZRowBuffer RowBuffer() const { return FBuffer; }
  void SetRowBuffer(PZRowBuffer Value) { FBuffer = Value; }
  PZConSettings ConSettings() const { return FConSettings; }
  bool IsRaw() const { return FRaw; }

  // Getters (Part of the accessor's reading side).
  bool IsNull(int ColumnIndex) {
    CheckColumnIndex(ColumnIndex);
    return *Flag(ColumnIndex) == bIsNull;
  }
  // Whether the column holds a present value its slot could not (see
  // SetValueNotHeld): its getters raise, and only they.
  bool IsValueNotHeld(int ColumnIndex) {
    CheckColumnIndex(ColumnIndex);
    return *Flag(ColumnIndex) == bValueNotHeld;
  }
  // The day count a moment the row does not hold keeps (an infinity as
  // such), when its reader knew it.
  std::optional<double> GetKeptDays(int ColumnIndex);
  // For readers of many rows: a fixed-size slot read in place, as the getter
  // of the column's own type reads it (T is the slot's type in the layout
  // above; NULL reads T()). False, and nothing read, for a column of another
  // type than Type (a getter converts it) or no current buffer.
  template <class T>
  bool ReadFixedSlot(int ColumnIndex, TZSQLType Type, T& Value, bool& IsNull) const {
    if (FBuffer == nullptr || ColumnIndex < 1 || ColumnIndex > FColumnCount || TypeOf(ColumnIndex) != Type)
      return false;
    const std::uint8_t F = *Flag(ColumnIndex);
    if (F == bValueNotHeld) return false;  // the getter raises
    IsNull = F != bIsNotNull;
    Value = IsNull ? T() : SlotValue<T>(Slot(ColumnIndex));
    return true;
  }
  const char* GetPAnsiChar(int ColumnIndex, bool& IsNull, std::size_t& Len);
  const char16_t* GetPWideChar(int ColumnIndex, bool& IsNull, std::size_t& Len);
  TZCharRec GetCharRec(int ColumnIndex, bool& IsNull);
  UnicodeString GetString(int ColumnIndex, bool& IsNull);
  UnicodeString GetUnicodeString(int ColumnIndex, bool& IsNull);
  RawByteString GetRawByteString(int ColumnIndex, bool& IsNull);
  AnsiString GetAnsiString(int ColumnIndex, bool& IsNull);
  UTF8String GetUTF8String(int ColumnIndex, bool& IsNull);
  bool GetBoolean(int ColumnIndex, bool& IsNull);
  std::uint8_t GetByte(int ColumnIndex, bool& IsNull);
  std::int8_t GetShort(int ColumnIndex, bool& IsNull);
  std::uint16_t GetWord(int ColumnIndex, bool& IsNull);
  std::int16_t GetSmall(int ColumnIndex, bool& IsNull);
  std::uint32_t GetUInt(int ColumnIndex, bool& IsNull);
  std::int32_t GetInt(int ColumnIndex, bool& IsNull);
  std::uint64_t GetULong(int ColumnIndex, bool& IsNull);
  std::int64_t GetLong(int ColumnIndex, bool& IsNull);
  float GetFloat(int ColumnIndex, bool& IsNull);
  double GetDouble(int ColumnIndex, bool& IsNull);
  Currency GetCurrency(int ColumnIndex, bool& IsNull);
  Extended GetBigDecimal(int ColumnIndex, bool& IsNull);
  TBytes GetBytes(int ColumnIndex, bool& IsNull);
  // No copy: Len bytes at the result.
  const void* GetBytes(int ColumnIndex, bool& IsNull, std::uint32_t& Len);
  TDateTime GetDate(int ColumnIndex, bool& IsNull);
  TDateTime GetTime(int ColumnIndex, bool& IsNull);
  TDateTime GetTimestamp(int ColumnIndex, bool& IsNull);
  TStreamPtr GetAsciiStream(int ColumnIndex, bool& IsNull);
  TStreamPtr GetUnicodeStream(int ColumnIndex, bool& IsNull);
  TStreamPtr GetBinaryStream(int ColumnIndex, bool& IsNull);
  Ref<IZBlob> GetBlob(int ColumnIndex, bool& IsNull);
  Ref<IZDataSet> GetDataSet(int ColumnIndex, bool& IsNull);
  TZVariant GetValue(int ColumnIndex);

  // Setters.
  void SetNull(int ColumnIndex);
  void SetNotNull(int ColumnIndex);
  // Flags a present value the column's slot cannot hold (see the layout).
  // KeptDays: a moment's place among the column's values (see
  // EZValueNotHeld), kept in its slot and given with the getters' error.
  void SetValueNotHeld(int ColumnIndex, std::optional<double> KeptDays = std::nullopt);
  void SetBoolean(int ColumnIndex, bool Value);
  void SetByte(int ColumnIndex, std::uint8_t Value);
  void SetShort(int ColumnIndex, std::int8_t Value);
  void SetWord(int ColumnIndex, std::uint16_t Value);
  void SetSmall(int ColumnIndex, std::int16_t Value);
  void SetUInt(int ColumnIndex, std::uint32_t Value);
  void SetInt(int ColumnIndex, std::int32_t Value);
  void SetULong(int ColumnIndex, std::uint64_t Value);
  void SetLong(int ColumnIndex, std::int64_t Value);
  void SetFloat(int ColumnIndex, float Value);
  void SetDouble(int ColumnIndex, double Value);
  void SetCurrency(int ColumnIndex, Currency Value);
  void SetBigDecimal(int ColumnIndex, Extended Value);
  void SetString(int ColumnIndex, const UnicodeString& Value);
  void SetPAnsiChar(int ColumnIndex, const char* Value, const std::size_t* Len);
  virtual void SetPAnsiChar(int ColumnIndex, const char* Value);
  void SetPWideChar(int ColumnIndex, const char16_t* Value, const std::size_t* Len);
  virtual void SetAnsiString(int ColumnIndex, const AnsiString& Value);
  virtual void SetUTF8String(int ColumnIndex, const UTF8String& Value);
  virtual void SetRawByteString(int ColumnIndex, const RawByteString& Value);
  virtual void SetUnicodeString(int ColumnIndex, const UnicodeString& Value);
  virtual void SetBytes(int ColumnIndex, const TBytes& Value);
  virtual void SetBytes(int ColumnIndex, const void* Buf, std::uint32_t Len);
  virtual void SetDate(int ColumnIndex, TDateTime Value);
  virtual void SetTime(int ColumnIndex, TDateTime Value);
  virtual void SetTimestamp(int ColumnIndex, TDateTime Value);
  void SetAsciiStream(int ColumnIndex, TStream* Value);
  void SetUnicodeStream(int ColumnIndex, TStream* Value);
  void SetBinaryStream(int ColumnIndex, TStream* Value);
  void SetBlob(int ColumnIndex, const Ref<IZBlob>& Value);
  void SetDataSet(int ColumnIndex, const Ref<IZDataSet>& Value);
  void SetValue(int ColumnIndex, const TZVariant& Value);

  // Comparison.
  TCompareFunc GetCompareFunc(int ColumnIndex, TComparisonKind CompareKind);
  TCompareFuncs GetCompareFuncs(const TIntegerDynArray& ColumnIndices,
                                const TComparisonKindArray& CompareKinds);
  int CompareBuffer(PZRowBuffer Buffer1, PZRowBuffer Buffer2, int ColumnIndex, TCompareFunc CompareFunc);
  int CompareBuffers(PZRowBuffer Buffer1, PZRowBuffer Buffer2, const TIntegerDynArray& ColumnIndices,
                     const TCompareFuncs& CompareFuncs);

 protected:
  void CheckColumnIndex(int ColumnIndex) {
    if (FBuffer == nullptr || ColumnIndex < 1 || ColumnIndex > FColumnCount) RaiseColumnIndex(ColumnIndex);
  }
  [[noreturn]] void RaiseColumnIndex(int ColumnIndex) const;
  [[noreturn]] void RaiseValueNotHeld(int ColumnIndex) const;
  static std::size_t Idx(int ColumnIndex) { return static_cast<std::size_t>(ColumnIndex - 1); }
  std::uint8_t* FlagAddr(PZRowBuffer Buffer, int ColumnIndex) const {
    return &Buffer->Columns[FColumnOffsets[Idx(ColumnIndex)]];
  }
  std::uint8_t* SlotAddr(PZRowBuffer Buffer, int ColumnIndex) const {
    return FlagAddr(Buffer, ColumnIndex) + 1;
  }
  std::uint8_t* Flag(int ColumnIndex) const { return FlagAddr(FBuffer, ColumnIndex); }
  std::uint8_t* Slot(int ColumnIndex) const { return SlotAddr(FBuffer, ColumnIndex); }
  TZSQLType TypeOf(int ColumnIndex) const { return FColumnTypes[Idx(ColumnIndex)]; }
  std::uint16_t ClientCP() const { return FClientCP; }

  // Slot writers.
  static void InternalSetBytes(std::uint8_t* SlotPtr, const void* Buf, std::uint32_t Len);
  static void InternalSetBytes(std::uint8_t* SlotPtr, const TBytes& Value);
  static void InternalSetPAnsiChar(std::uint8_t* SlotPtr, const char* Value, std::uint32_t Len);
  static void InternalSetPWideChar(std::uint8_t* SlotPtr, const char16_t* Value, std::uint32_t Len);
  static void InternalSetString(std::uint8_t* SlotPtr, const RawByteString& Value);

  // Getter and setter helpers.
  std::int32_t ReadInt32(int ColumnIndex);
  std::int64_t ReadInt64(int ColumnIndex);
  std::uint64_t ReadUInt64(int ColumnIndex);
  // The value as a 64-bit integer for the integer getters; raises when it
  // does not fit.
  std::int64_t CheckedInt64Of(int ColumnIndex);
  std::uint64_t CheckedUInt64Of(int ColumnIndex);
  std::string NumberText(int ColumnIndex);
  Extended ReadExtended(int ColumnIndex, int Kind);
  // Unparsed, when given, tells whether a text column held no date or time.
  TDateTime ReadDateOrTime(int ColumnIndex, int Part, bool* Unparsed = nullptr);
  void WriteSigned(int ColumnIndex, std::int64_t Value, bool FromSigned32);
  void WriteUnsigned(int ColumnIndex, std::uint64_t Value);
  void WriteFloat(int ColumnIndex, Extended Value, int Kind, const Currency* Exact);
  void WriteDateOrTime(int ColumnIndex, TDateTime Value, int Part);
  void ParseDateTimeRaw(int ColumnIndex, const char* Text, std::size_t Len);
  void ParseDateTimeUni(int ColumnIndex, const char16_t* Text, std::size_t Len);
  void SetRawText(int ColumnIndex, const char* Value, std::size_t Len, bool FromPAnsiChar);
  // Stores number text in a decimal column, as plain digits, or NaN and the
  // infinities as their words. Other text raises (it is no number in the
  // syntax the floating getters read) and leaves the column as it was.
  void WriteDecimalText(int ColumnIndex, std::string_view Text);
  // The plain text of a present decimal column ("0" without a block).
  std::string_view DecimalTextOf(int ColumnIndex) const;
  void SetUnicodeText(int ColumnIndex, const char16_t* Value, std::size_t Len, int Form);
  IZBlob* LobAt(int ColumnIndex) const;
  void StoreLob(int ColumnIndex, const Ref<IZBlob>& Value);
  Ref<IZBlob> NewEmptyLob(int ColumnIndex);

  RawByteString FRawTemp;
  UnicodeString FUniTemp;
  int FRowSize = 0;
  int FColumnsSize = 0;
  int FColumnCount = 0;
  std::vector<UnicodeString> FColumnNames;
  std::vector<bool> FColumnCases;
  std::vector<TZSQLType> FColumnTypes;
  std::vector<int> FColumnLengths;
  std::vector<int> FColumnOffsets;
  std::vector<UnicodeString> FColumnDefaultExpressions;
  std::vector<std::uint16_t> FColumnCodePages;
  PZRowBuffer FBuffer = nullptr;
  bool FRaw = false;
  std::uint16_t FClientCP = zCP_NONE;
  std::vector<int> FBytesCols, FStringCols, FArrayCols, FLobCols, FDataSetCols, FDecimalCols;
  PZConSettings FConSettings = nullptr;
  std::unique_ptr<TZRowSlabs> FSlabs;
  char FTinyBuffer[256] = {};
};

// Slot comparisons; V1 and V2 point at variables holding the slot addresses.
int CompareBoolean_Equals(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareInteger_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareInteger_Desc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareInteger_Equals(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareDouble_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareDouble_Equals(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareBytes_Equals(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareRaw_Equals(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareUnicode_Equals(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareBlob_Equals(bool Null1, bool Null2, const void* V1, const void* V2);

}  // namespace tmx
