// Row accessor: layout and block operations.
#include "src/dbc/ZDbcCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/core/ZMessages.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcIntegerConversion.h"

namespace tmx {

// Gives the bytes a value occupies inside the row, without the flag byte that the constructor adds
// in front of it. Slot readers and writers depend on these widths, so changing one changes the
// offsets of the columns behind it.
int RowSlotSize(TZSQLType ColumnType) {
  switch (ColumnType) {
    case stBoolean:
      return 2;
    case stByte:
    case stShort:
      return 1;
    case stWord:
    case stSmall:
      return 2;
    case stLongWord:
    case stInteger:
    case stFloat:
      return 4;
    case stULong:
    case stLong:
    case stDouble:
    case stCurrency:
    case stDate:
    case stTime:
    case stTimestamp:
      return 8;
    // Values of varying size live outside the row, and the slot holds just a pointer. That keeps
    // all rows of one layout equally long.
    case stBigDecimal:
    case stString:
    case stUnicodeString:
    case stArray:
    case stDataSet:
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream:
      return PointerSlotSize;
    // Larger than a pointer because the byte count sits in the slot behind it. A text block
    // instead carries its length at its own start.
    case stBytes:
      return BytesSlotSize;
    case stGUID:
      return 16;
    default:
      // A type without a slot still gets its flag byte in the layout.
      return 0;
  }
}

namespace {

// Copies the bytes rather than dereferencing, since the flag bytes push slots to odd offsets where
// a direct pointer access would be misaligned.
void* ReadPtr(const std::uint8_t* SlotPtr) {
  void* P;
  std::memcpy(&P, SlotPtr, sizeof(P));
  return P;
}

void WritePtr(std::uint8_t* SlotPtr, const void* P) {
  std::memcpy(SlotPtr, &P, sizeof(P));
}

std::uint32_t ReadBytesCount(const std::uint8_t* SlotPtr) {
  std::uint32_t N;
  std::memcpy(&N, SlotPtr + PointerSlotSize, sizeof(N));
  return N;
}

void WriteBytesCount(std::uint8_t* SlotPtr, std::uint32_t N) {
  std::memcpy(SlotPtr + PointerSlotSize, &N, sizeof(N));
}

// The length counts units, not bytes: UTF-16 text of three units stores 3 although it takes six
// bytes.
std::int32_t BlockLen(const void* Block) {
  std::int32_t Len;
  std::memcpy(&Len, Block, sizeof(Len));
  return Len;
}

}  // namespace

// Lays the columns out one after another, each as a flag byte followed by its slot. An stInteger
// followed by an stDouble get offsets 0 and 5, and FColumnsSize ends at 5 + 9 = 14.
TZRowAccessor::TZRowAccessor(const TZColumnInfoList& ColumnsInfo, PZConSettings ConSettings)
    : FConSettings(ConSettings) {
  if (ConSettings != nullptr && ConSettings->ClientCodePage != nullptr) {
    const TZCodePage& CP = *ConSettings->ClientCodePage;
    // Fixes the unit size of all string blocks for this accessor: char when true, char16_t
    // otherwise. CopyBuffer relies on it to read blocks back, so it must not change while rows
    // exist.
    FRaw = CP.IsStringFieldCPConsistent && (CP.Encoding == ceAnsi || CP.Encoding == ceUTF8);
    FClientCP = CP.CP;
  }
  FColumnCount = static_cast<int>(ColumnsInfo.size());
  for (int I = 0; I < FColumnCount; ++I) {
    const TZColumnInfo& Info = *ColumnsInfo[static_cast<std::size_t>(I)];
    const TZSQLType Type = Info.ColumnType;
    const int SlotSize = RowSlotSize(Type);
    FColumnNames.push_back(Info.ColumnName);
    FColumnCases.push_back(Info.CaseSensitive);
    FColumnTypes.push_back(Type);
    FColumnLengths.push_back(SlotSize);
    // Taken before FColumnsSize grows, so it is the offset of the column's flag; the value starts
    // one byte later.
    FColumnOffsets.push_back(FColumnsSize);
    FColumnDefaultExpressions.push_back(Info.DefaultExpression);
    FColumnCodePages.push_back(Info.ColumnCodePage);
    FColumnsSize += SlotSize + 1;
    // Sorting the columns by how their slots are owned lets clearing and copying visit just those
    // that need more than a plain byte copy.
    switch (Type) {
      case stBytes:
        // For bytes and strings the declared length replaces the slot size, so FColumnLengths must
        // not be used to compute offsets.
        FColumnLengths.back() = Info.Precision;
        FBytesCols.push_back(I);
        break;
      case stString:
      case stUnicodeString:
        FColumnLengths.back() = Info.Precision;
        FStringCols.push_back(I);
        break;
      case stAsciiStream:
      case stUnicodeStream:
      case stBinaryStream:
        FLobCols.push_back(I);
        break;
      case stArray:
        FArrayCols.push_back(I);
        break;
      case stBigDecimal:
        FDecimalCols.push_back(I);
        break;
      case stDataSet:
        FDataSetCols.push_back(I);
        break;
      default:
        break;
    }
  }
  FRowSize = FColumnsSize + RowHeaderSize;
}

// Calling this again changes nothing. Rows allocated before the switch remain valid, because
// DisposeBuffer falls back to free for a row the slabs do not recognise.
void TZRowAccessor::KeepRowsInSlabs() {
  if (!FSlabs) FSlabs = std::make_unique<TZRowSlabs>(static_cast<std::size_t>(FRowSize));
}

// The row comes back initialised and belongs to the caller, who must return it through
// DisposeBuffer of the same accessor, which knows where the memory came from.
PZRowBuffer TZRowAccessor::AllocBuffer() {
  auto* Result = static_cast<PZRowBuffer>(FSlabs ? FSlabs->Allocate()
                                                 : std::malloc(static_cast<std::size_t>(FRowSize)));
  if (Result == nullptr) throw std::bad_alloc();
  InitBuffer(Result);
  return Result;
}

void TZRowAccessor::InitBuffer(PZRowBuffer Buffer) {
  if (Buffer == nullptr) return;
  Buffer->Index = 0;
  Buffer->BookmarkFlag = 0;
  Buffer->UpdateType = utUnmodified;
  // Zeroing is required, not cosmetic: the setters read the old pointer from a slot and free it,
  // and in fresh memory that would be garbage.
  std::memset(Buffer->Columns, 0, static_cast<std::size_t>(FColumnsSize));
}

// Releases what the row owns but keeps the row itself. Without WithFillChar the flags and plain
// values stay behind, so the buffer has to be overwritten or disposed of next. Clearing twice does
// no harm, as released pointers are set to null.
void TZRowAccessor::ClearBuffer(PZRowBuffer Buffer, bool WithFillChar) {
  Buffer->Index = -1;
  Buffer->UpdateType = utUnmodified;
  Buffer->BookmarkFlag = 0;
  for (const std::vector<int>* Cols : {&FBytesCols, &FStringCols, &FDecimalCols}) {
    for (int I : *Cols) {
      std::uint8_t* F = FlagAddr(Buffer, I + 1);
      // Only a slot flagged bIsNotNull is taken to own something. Code that changes the flag to
      // another state must release the content first, or it is never freed.
      if (*F != bIsNotNull) continue;
      if (void* Block = ReadPtr(F + 1)) {
        std::free(Block);
        WritePtr(F + 1, nullptr);
      }
    }
  }
  // LOB and dataset slots hold one counted reference each.
  for (int I : FLobCols) {
    std::uint8_t* F = FlagAddr(Buffer, I + 1);
    if (*F != bIsNotNull) continue;
    if (auto* Blob = static_cast<IZBlob*>(ReadPtr(F + 1))) {
      // Emptied before Release, which may destroy the object, so the slot never points at
      // something already gone.
      WritePtr(F + 1, nullptr);
      Blob->Release();
    }
  }
  for (int I : FDataSetCols) {
    std::uint8_t* F = FlagAddr(Buffer, I + 1);
    if (*F != bIsNotNull) continue;
    if (auto* DataSet = static_cast<IZDataSet*>(ReadPtr(F + 1))) {
      WritePtr(F + 1, nullptr);
      DataSet->Release();
    }
  }
  if (WithFillChar) std::memset(Buffer->Columns, 0, static_cast<std::size_t>(FColumnsSize));
}

void TZRowAccessor::DisposeBuffer(PZRowBuffer Buffer) {
  if (Buffer == nullptr) return;
  ClearBuffer(Buffer, false);
  // The slabs answer false for memory that is not theirs; such a row came from malloc.
  if (!FSlabs || !FSlabs->Release(Buffer)) std::free(Buffer);
}

// Makes a deep copy: blocks are duplicated, datasets are shared by reference, and LOBs are shared
// or cloned as CloneLobs says. DestBuffer must already be initialised, because its old content is
// released first.
void TZRowAccessor::CopyBuffer(PZRowBuffer SrcBuffer, PZRowBuffer DestBuffer, bool CloneLobs) {
  // Clearing the destination first would free the source of a copy onto itself.
  if (SrcBuffer == DestBuffer) return;
  ClearBuffer(DestBuffer, false);
  DestBuffer->Index = SrcBuffer->Index;
  DestBuffer->UpdateType = SrcBuffer->UpdateType;
  DestBuffer->BookmarkFlag = SrcBuffer->BookmarkFlag;
  std::memcpy(DestBuffer->Columns, SrcBuffer->Columns, static_cast<std::size_t>(FColumnsSize));
  // The copied slots still point at the source's blocks and objects; cut
  // them first, so that a copy that fails half-way leaves nothing shared.
  for (const std::vector<int>* Cols : {&FBytesCols, &FStringCols, &FDecimalCols, &FLobCols, &FDataSetCols})
    for (int I : *Cols) WritePtr(SlotAddr(DestBuffer, I + 1), nullptr);
  // Keeps a null pointer paired with a count of zero, so that a failure before the loop below
  // finishes leaves no count without its block.
  for (int I : FBytesCols) WriteBytesCount(SlotAddr(DestBuffer, I + 1), 0);
  for (int I : FBytesCols) {
    std::uint8_t* Src = FlagAddr(SrcBuffer, I + 1);
    if (*Src != bIsNotNull) continue;
    const void* Block = ReadPtr(Src + 1);
    if (Block == nullptr) continue;
    std::uint8_t* Dst = SlotAddr(DestBuffer, I + 1);
    WritePtr(Dst, nullptr);
    WriteBytesCount(Dst, 0);
    InternalSetBytes(Dst, Block, ReadBytesCount(Src + 1));
  }
  for (int I : FStringCols) {
    std::uint8_t* Src = FlagAddr(SrcBuffer, I + 1);
    if (*Src != bIsNotNull) continue;
    const auto* Block = static_cast<const std::uint8_t*>(ReadPtr(Src + 1));
    if (Block == nullptr) continue;
    std::uint8_t* Dst = SlotAddr(DestBuffer, I + 1);
    WritePtr(Dst, nullptr);
    const auto Len = static_cast<std::uint32_t>(BlockLen(Block));
    // The stored length is in units, so the right type matters: three UTF-16 units copied as char
    // would move three bytes instead of six.
    if (FRaw)
      InternalSetPAnsiChar(Dst, reinterpret_cast<const char*>(Block + 4), Len);
    else
      InternalSetPWideChar(Dst, reinterpret_cast<const char16_t*>(Block + 4), Len);
  }
  // Decimals are kept as char text in either mode, so FRaw is not consulted here.
  for (int I : FDecimalCols) {
    std::uint8_t* Src = FlagAddr(SrcBuffer, I + 1);
    if (*Src != bIsNotNull) continue;
    const auto* Block = static_cast<const std::uint8_t*>(ReadPtr(Src + 1));
    if (Block == nullptr) continue;
    InternalSetPAnsiChar(SlotAddr(DestBuffer, I + 1), reinterpret_cast<const char*>(Block + 4),
                         static_cast<std::uint32_t>(BlockLen(Block)));
  }
  for (int I : FLobCols) {
    std::uint8_t* Src = FlagAddr(SrcBuffer, I + 1);
    if (*Src != bIsNotNull) continue;
    std::uint8_t* Dst = SlotAddr(DestBuffer, I + 1);
    WritePtr(Dst, nullptr);
    auto* Blob = static_cast<IZBlob*>(ReadPtr(Src + 1));
    if (Blob == nullptr) continue;
    if (CloneLobs) {
      Ref<IZBlob> Copy = Blob->Clone(false);
      // Detach passes the clone's reference on to the slot; otherwise the local Ref would release
      // it at the end of the block.
      WritePtr(Dst, Copy.Detach());
    } else {
      // Both rows now hold the object, and each will release it when cleared.
      Blob->AddRef();
      WritePtr(Dst, Blob);
    }
  }
  for (int I : FDataSetCols) {
    std::uint8_t* Src = FlagAddr(SrcBuffer, I + 1);
    if (*Src != bIsNotNull) continue;
    if (auto* DataSet = static_cast<IZDataSet*>(ReadPtr(Src + 1))) {
      DataSet->AddRef();
      WritePtr(SlotAddr(DestBuffer, I + 1), DataSet);
    }
  }
}

// Copies and then empties the source, so shared LOBs end with the same reference count as before.
// The two buffers must be different: for the same one the copy returns at once and the clearing
// wipes the row.
void TZRowAccessor::MoveBuffer(PZRowBuffer SrcBuffer, PZRowBuffer DestBuffer) {
  CopyBuffer(SrcBuffer, DestBuffer, false);
  ClearBuffer(SrcBuffer, true);
}

void TZRowAccessor::CloneBuffer(PZRowBuffer SrcBuffer, PZRowBuffer DestBuffer) {
  CopyBuffer(SrcBuffer, DestBuffer, true);
}

void TZRowAccessor::RaiseColumnIndex(int ColumnIndex) const {
  if (FBuffer == nullptr) throw EZSQLException(SRowBufferIsNotAssigned);
  throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, ColumnIndex));
}

void TZRowAccessor::RaiseValueNotHeld(int ColumnIndex) const {
  const std::string Column = "The value of column " + std::to_string(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  if (IsMomentType(T)) {
    const std::string Message = Column +
                                " cannot be read as a date-time (a year outside 1 to 9999, infinity or the zero date);"
                                " select it as text to read it";
    // A moment that is not held still leaves a day number in its slot, which travels with the
    // exception; not-a-number there means that not even this is known.
    const double KeptDays = SlotValue<double>(Slot(ColumnIndex));
    if (std::isnan(KeptDays)) throw EZValueNotHeld(Message);
    throw EZValueNotHeld(Message, KeptDays);
  }
  if (T == stBigDecimal)
    throw EZValueNotHeld(Column + " is text that is no number; select it as text to read it");
  // The limit is the largest signed 64-bit integer, 9223372036854775807, divided by 10000.
  throw EZValueNotHeld(Column +
                       " cannot be read as a currency (beyond 922337203685477.5807 either way, or no number);"
                       " select it as a decimal to read it exactly");
}

// Offers the day number that RaiseValueNotHeld would attach, without throwing. An ordinary
// readable value also gives an empty result, so empty does not mean NULL.
std::optional<double> TZRowAccessor::GetKeptDays(int ColumnIndex) {
  CheckColumnIndex(ColumnIndex);
  if (*Flag(ColumnIndex) != bValueNotHeld || !IsMomentType(TypeOf(ColumnIndex))) return std::nullopt;
  const double Days = SlotValue<double>(Slot(ColumnIndex));
  if (std::isnan(Days)) return std::nullopt;
  return Days;
}

TZSQLType TZRowAccessor::GetColumnType(int ColumnIndex) {
  CheckColumnIndex(ColumnIndex);
  return TypeOf(ColumnIndex);
}

int TZRowAccessor::GetColumnLength(int ColumnIndex) {
  CheckColumnIndex(ColumnIndex);
  return FColumnLengths[Idx(ColumnIndex)];
}

// The address is returned for NULL as well, so test IsNull before reading from it. When the value
// is not held the method throws and IsNull stays unset.
void* TZRowAccessor::GetColumnData(int ColumnIndex, bool& IsNull) {
  if (*Flag(ColumnIndex) == bValueNotHeld) RaiseValueNotHeld(ColumnIndex);
  IsNull = *Flag(ColumnIndex) == bIsNull;
  return Slot(ColumnIndex);
}

// ---------------------------------------------------------------------------
// Slot writers
// ---------------------------------------------------------------------------

namespace {

// A new heap block of Size bytes.
std::uint8_t* NewBlock(std::size_t Size) {
  // Uses malloc because the blocks are released with std::free elsewhere; memory from new must not
  // be mixed in.
  auto* Block = static_cast<std::uint8_t*>(std::malloc(Size));
  if (Block == nullptr) throw std::bad_alloc();
  return Block;
}

// Stores Len units of Value as the slot's text block (int32 Len, the units,
// a zero unit). A block of the same length is reused; otherwise the new
// block is filled before the old one is freed, since Value may point into
// the old one (a value set from a part of its own text).
template <class Char>
void SetTextBlock(std::uint8_t* SlotPtr, const Char* Value, std::uint32_t Len) {
  auto* Old = static_cast<std::uint8_t*>(ReadPtr(SlotPtr));
  // Empty text is stored as no block at all. Only the column's flag tells it from NULL.
  if (Len == 0 || Value == nullptr) {
    WritePtr(SlotPtr, nullptr);
    std::free(Old);
    return;
  }
  const std::size_t Bytes = sizeof(Char) * static_cast<std::size_t>(Len);
  // A new block for three units takes 4 + 3 + 1 = 8 bytes as char and 4 + 6 + 2 = 12 as char16_t.
  std::uint8_t* Block = Old != nullptr && static_cast<std::uint32_t>(BlockLen(Old)) == Len
                            ? Old
                            : NewBlock(4 + Bytes + sizeof(Char));
  const auto L = static_cast<std::int32_t>(Len);
  std::memcpy(Block, &L, sizeof(L));
  // In a reused block Value may overlap the destination, which memcpy does not allow.
  std::memmove(Block + 4, Value, Bytes);
  std::memset(Block + 4 + Bytes, 0, sizeof(Char));
  // The slot already points at a reused block; going on would free the block in use.
  if (Block == Old) return;
  WritePtr(SlotPtr, Block);
  std::free(Old);
}

}  // namespace

void TZRowAccessor::InternalSetBytes(std::uint8_t* SlotPtr, const void* Buf, std::uint32_t Len) {
  void* Old = ReadPtr(SlotPtr);
  if (Len == 0 || Buf == nullptr) {
    WritePtr(SlotPtr, nullptr);
    WriteBytesCount(SlotPtr, 0);
    std::free(Old);
    return;
  }
  // As with text: Buf may point into the old block.
  void* Block = Old != nullptr && ReadBytesCount(SlotPtr) == Len ? Old : NewBlock(Len);
  std::memmove(Block, Buf, Len);
  if (Block == Old) return;
  WritePtr(SlotPtr, Block);
  // Pointer and count change together, since the next call compares this count to decide on reuse.
  WriteBytesCount(SlotPtr, Len);
  std::free(Old);
}

void TZRowAccessor::InternalSetBytes(std::uint8_t* SlotPtr, const TBytes& Value) {
  InternalSetBytes(SlotPtr, Value.data(), static_cast<std::uint32_t>(Value.size()));
}

void TZRowAccessor::InternalSetPAnsiChar(std::uint8_t* SlotPtr, const char* Value, std::uint32_t Len) {
  SetTextBlock(SlotPtr, Value, Len);
}

void TZRowAccessor::InternalSetPWideChar(std::uint8_t* SlotPtr, const char16_t* Value, std::uint32_t Len) {
  SetTextBlock(SlotPtr, Value, Len);
}

void TZRowAccessor::InternalSetString(std::uint8_t* SlotPtr, const RawByteString& Value) {
  InternalSetPAnsiChar(SlotPtr, Value.data(), static_cast<std::uint32_t>(Value.size()));
}

std::string_view TZRowAccessor::DecimalTextOf(int ColumnIndex) const {
  const auto* Block = static_cast<const std::uint8_t*>(ReadPtr(Slot(ColumnIndex)));
  // A missing block reads as zero. Otherwise the view points into the row's block and is valid
  // until the column is written or cleared.
  if (Block == nullptr) return "0";
  return std::string_view(reinterpret_cast<const char*>(Block + 4), static_cast<std::size_t>(BlockLen(Block)));
}

void TZRowAccessor::WriteDecimalText(int ColumnIndex, std::string_view Text) {
  // Text is read in C's syntax alone, as the floating getters read it: a
  // decimal comma ("1,000"), a stray point ("1.5.") or any other word than
  // the non-finite ones is no number, and storing a number for it would be
  // a silently wrong value.
  std::string Plain;
  if (!IsPlainDecimalText(Text)) {
    bool TooLong = false;
    if (!PlainDecimalOf(Text, Plain, &TooLong)) {
      // Text that is a number but too long to write out is reported as out of range, not as
      // something that is no number.
      if (TooLong) RaiseIntegerOutOfRange(std::string(Text), ColumnIndex, "decimal");
      Plain = NonFiniteDecimalText(Text);
      // Here "0" means that no non-finite word was recognised, because a real zero would have been
      // accepted by the steps before.
      if (Plain == "0") RaiseNotANumber(std::string(Text), ColumnIndex);
    }
    // Plain is declared outside this branch so that the view stays valid for the store below.
    Text = Plain;
  }
  // The flag last: a refused value leaves a NULL column NULL.
  InternalSetPAnsiChar(Slot(ColumnIndex), Text.data(), static_cast<std::uint32_t>(Text.size()));
  *Flag(ColumnIndex) = bIsNotNull;
}

// Borrowed pointer: no reference is added, and it may be null.
IZBlob* TZRowAccessor::LobAt(int ColumnIndex) const {
  return static_cast<IZBlob*>(ReadPtr(Slot(ColumnIndex)));
}

// Leaves the flag alone. The caller must set it to bIsNotNull, or ClearBuffer will skip the slot
// and the reference is never given back.
void TZRowAccessor::StoreLob(int ColumnIndex, const Ref<IZBlob>& Value) {
  IZBlob* Old = LobAt(ColumnIndex);
  IZBlob* New = Value.get();
  // Adding the new reference before dropping the old one matters when both are the same object:
  // with a count of one, releasing first would destroy it.
  if (New != nullptr) New->AddRef();
  WritePtr(Slot(ColumnIndex), New);
  if (Old != nullptr) Old->Release();
}

}  // namespace tmx
