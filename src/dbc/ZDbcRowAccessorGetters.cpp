// Row accessor: typed getters. Conversions are lenient: a stored type that
// cannot give the requested kind yields the kind's zero value.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcTimeDuration.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Copies the bytes out with memcpy rather than casting the pointer, because a slot may start at an
// address that is not aligned for T. Any T read this way must be trivially copyable.
template <class T>
T ReadAs(const std::uint8_t* P) {
  T V;
  std::memcpy(&V, P, sizeof(T));
  return V;
}

// The slot of a string or decimal column holds a pointer, and the characters live in a separate
// block. A null pointer is a legal state, so callers test for it before they use the block.
const std::uint8_t* BlockOf(const std::uint8_t* SlotPtr) {
  return ReadAs<const std::uint8_t*>(SlotPtr);
}
// A block starts with a 4-byte length, followed by the characters. The length counts characters of
// the stored form, so a wide block of length 5 holds 10 bytes of text.
std::uint32_t BlockTextLen(const std::uint8_t* Block) {
  return static_cast<std::uint32_t>(ReadAs<std::int32_t>(Block));
}
const char* BlockRaw(const std::uint8_t* Block) {
  return reinterpret_cast<const char*>(Block + 4);
}
// The text begins 4 bytes into the block in the wide form too. Whether a block is wide is not
// recorded in it; the caller has to know this from FRaw.
const char16_t* BlockWide(const std::uint8_t* Block) {
  return reinterpret_cast<const char16_t*>(Block + 4);
}

bool IsLobType(TZSQLType T) {
  return T == stAsciiStream || T == stUnicodeStream || T == stBinaryStream;
}
// Both string types share one block layout. FRaw, not the column type, decides whether the
// characters are 8-bit or UTF-16.
bool IsStringType(TZSQLType T) {
  return T == stString || T == stUnicodeString;
}

// The code page of 8-bit text for a client code page: the system's when the
// client has none or speaks UTF-16.
std::uint16_t RawTextCP(std::uint16_t ClientCP) {
  return ClientCP == zCP_NONE || ClientCP == zCP_UTF16 || ClientCP == zCP_UTF16BE ? ZOSCodePage : ClientCP;
}

// 38-character GUID text with braces, upper-case digits.
template <class Char>
std::basic_string<Char> GuidText(const std::uint8_t* P) {
  static const char Hex[] = "0123456789ABCDEF";
  std::basic_string<Char> S;
  S.reserve(38);
  // Writes the lowest Digits hex digits of V, highest first and with leading zeros: 0x1A with 8
  // digits gives 0000001A.
  auto Put = [&](std::uint64_t V, int Digits) {
    for (int I = Digits - 1; I >= 0; --I) S.push_back(static_cast<Char>(Hex[(V >> (4 * I)) & 0xF]));
  };
  // The first three parts are read as integers in the machine's byte order, while the last eight
  // bytes are printed in the order they are stored.
  TGUID G;
  std::memcpy(&G, P, 16);
  S.push_back('{');
  Put(G.D1, 8);
  S.push_back('-');
  Put(G.D2, 4);
  S.push_back('-');
  Put(G.D3, 4);
  S.push_back('-');
  // The first two bytes of D4 form the fourth group and the other six form the last one, which
  // gives the 8-4-4-4-12 layout.
  Put(G.D4[0], 2);
  Put(G.D4[1], 2);
  S.push_back('-');
  for (int I = 2; I < 8; ++I) Put(G.D4[I], 2);
  S.push_back('}');
  return S;
}

// A text value of a string or LOB column, in the form it is stored in.
struct TZTextView {
  // False means there is no text at all: a null block, a missing or empty LOB, or a type that
  // holds no text. Present text may still have length 0.
  bool Present = false;
  bool Wide = false;
  // Only one of A and W is set, as Wide tells. Both are borrowed from the row, from a LOB or from
  // the caller's Temp, so a view must not outlive them.
  const char* A = nullptr;
  const char16_t* W = nullptr;
  // Counts units of the stored form: bytes for A, UTF-16 units for W.
  std::size_t Len = 0;
};

// The text of a present string or LOB column, zero-terminated.
TZTextView ColumnText(TZSQLType Type, const std::uint8_t* SlotPtr, bool Raw, std::uint16_t ClientCP,
                      RawByteString& Temp) {
  TZTextView V;
  // A decimal is kept as 8-bit text even when FRaw is false. A null block stands for zero here, so
  // the number readers see "0" and not an empty text.
  if (Type == stBigDecimal) {
    const std::uint8_t* Block = BlockOf(SlotPtr);
    V.Present = true;
    V.A = Block != nullptr ? BlockRaw(Block) : "0";
    V.Len = Block != nullptr ? BlockTextLen(Block) : 1;
    return V;
  }
  if (IsStringType(Type)) {
    const std::uint8_t* Block = BlockOf(SlotPtr);
    // A string column with a null block is reported as absent, and each caller decides what that
    // means: the lenient readers give 0, while ReadExtended hands the parser an empty text.
    if (Block == nullptr) return V;
    V.Present = true;
    V.Wide = !Raw;
    V.Len = BlockTextLen(Block);
    if (Raw)
      V.A = BlockRaw(Block);
    else
      V.W = BlockWide(Block);
    return V;
  }
  if (!IsLobType(Type)) return V;
  IZBlob* Blob = ReadAs<IZBlob*>(SlotPtr);
  // An empty LOB is treated like a missing one.
  if (Blob == nullptr || Blob->IsEmpty()) return V;
  V.Present = true;
  if (Blob->IsClob()) {
    // For a CLOB the column type picks the form, not FRaw: stUnicodeStream is read as UTF-16, the
    // other stream types as 8-bit text in the client's code page.
    if (Type == stUnicodeStream) {
      V.Wide = true;
      V.W = Blob->GetPWideChar();
      V.Len = V.W != nullptr ? std::char_traits<char16_t>::length(V.W) : 0;
    } else {
      V.A = Blob->GetPAnsiChar(RawTextCP(ClientCP));
      V.Len = V.A != nullptr ? std::strlen(V.A) : 0;
    }
  } else {
    // The bytes of a LOB that is not a CLOB need not end in a zero, and some callers pass only the
    // pointer to a parser. The copy in Temp supplies the terminator. The view points into Temp, so
    // the next call with the same Temp invalidates it.
    Temp.assign(static_cast<const char*>(Blob->GetBuffer()), static_cast<std::size_t>(Blob->Length()));
    V.A = Temp.c_str();
    V.Len = Temp.size();
  }
  // A LOB that hands out no pointer counts as absent, so callers may use the pointer without a
  // check once Present is true.
  if (V.A == nullptr && V.W == nullptr) V.Present = false;
  return V;
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

std::int32_t TZRowAccessor::ReadInt32(int ColumnIndex) {
  // This reader is lenient and never range-checks: large values are cut to 32 bits. Code that must
  // not return a wrong number goes through CheckedInt64Of instead.
  const std::uint8_t* P = Slot(ColumnIndex);
  switch (TypeOf(ColumnIndex)) {
    case stBoolean:
      return ReadAs<std::int16_t>(P) != 0 ? 1 : 0;
    case stByte:
      return *P;
    case stShort:
      // stByte and stShort are both one byte wide and differ only in sign: the byte 0xFF reads as
      // 255 for stByte and as -1 for stShort.
      return static_cast<std::int8_t>(*P);
    case stWord:
      return ReadAs<std::uint16_t>(P);
    case stSmall:
      return ReadAs<std::int16_t>(P);
    case stLongWord:
      return static_cast<std::int32_t>(ReadAs<std::uint32_t>(P));
    case stInteger:
      return ReadAs<std::int32_t>(P);
    case stULong:
    case stLong:
      // Keeps the low 32 bits only, so a stored 4294967297 comes back as 1.
      return static_cast<std::int32_t>(ReadAs<std::uint64_t>(P));
    case stFloat:
      return static_cast<std::int32_t>(Trunc(ReadAs<float>(P)));
    case stDouble:
      return static_cast<std::int32_t>(Trunc(ReadAs<double>(P)));
    case stBigDecimal:
      return static_cast<std::int32_t>(Trunc(ReadExtended(ColumnIndex, 3)));
    case stCurrency:
      // Currency is stored as an integer scaled by 10000. The integer division drops the fraction
      // toward zero: 123456 (12.3456) gives 12 and -19999 gives -1.
      return static_cast<std::int32_t>(ReadAs<std::int64_t>(P) / 10000);
    case stString:
    case stUnicodeString:
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      const TZTextView T = ColumnText(TypeOf(ColumnIndex), P, FRaw, FClientCP, FRawTemp);
      if (!T.Present) return 0;
      // Text that is no number gives the default 0 here and does not raise. Only the pointer is
      // passed on, so the text has to be zero-terminated.
      return T.Wide ? UnicodeToIntDef(T.W, 0) : RawToIntDef(T.A, 0);
    }
    default:
      return 0;
  }
}

std::int64_t TZRowAccessor::ReadInt64(int ColumnIndex) {
  const std::uint8_t* P = Slot(ColumnIndex);
  switch (TypeOf(ColumnIndex)) {
    case stBoolean:
      return ReadAs<std::int16_t>(P) != 0 ? 1 : 0;
    case stByte:
      return *P;
    case stShort:
      return static_cast<std::int8_t>(*P);
    case stWord:
      return ReadAs<std::uint16_t>(P);
    case stSmall:
      return ReadAs<std::int16_t>(P);
    case stLongWord:
      return ReadAs<std::uint32_t>(P);
    case stInteger:
      return ReadAs<std::int32_t>(P);
    case stULong:
    case stLong:
      // An stULong above the signed 64-bit maximum comes out negative here. ReadUInt64 relies on
      // the bits being kept and casts them back; CheckedInt64Of handles stULong before it gets
      // here.
      return ReadAs<std::int64_t>(P);
    case stFloat:
      return Trunc(ReadAs<float>(P));
    case stDouble:
      return Trunc(ReadAs<double>(P));
    case stBigDecimal:
      return Trunc(ReadExtended(ColumnIndex, 3));
    case stCurrency:
      return ReadAs<std::int64_t>(P) / 10000;
    case stString:
    case stUnicodeString:
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      const TZTextView T = ColumnText(TypeOf(ColumnIndex), P, FRaw, FClientCP, FRawTemp);
      if (!T.Present) return 0;
      return T.Wide ? UnicodeToInt64Def(T.W, 0) : RawToInt64Def(T.A, 0);
    }
    default:
      return 0;
  }
}

std::uint64_t TZRowAccessor::ReadUInt64(int ColumnIndex) {
  const TZSQLType T = TypeOf(ColumnIndex);
  // Text is parsed as unsigned directly, because going through ReadInt64 would lose values above
  // the signed 64-bit maximum.
  if (IsStringType(T) || IsLobType(T)) {
    const TZTextView V = ColumnText(T, Slot(ColumnIndex), FRaw, FClientCP, FRawTemp);
    if (!V.Present) return 0;
    return V.Wide ? UnicodeToUInt64Def(V.W, std::uint64_t{0}) : RawToUInt64Def(V.A, std::uint64_t{0});
  }
  // The cast restores a large stULong exactly, but a negative signed value wraps: -1 becomes
  // 18446744073709551615. CheckedUInt64Of is the variant that refuses it.
  return static_cast<std::uint64_t>(ReadInt64(ColumnIndex));
}

// Kind: 0 single, 1 double, 3 extended (2, currency, is handled by GetCurrency).
Extended TZRowAccessor::ReadExtended(int ColumnIndex, int Kind) {
  const std::uint8_t* P = Slot(ColumnIndex);
  switch (TypeOf(ColumnIndex)) {
    case stBoolean:
      return ReadAs<std::int16_t>(P) != 0 ? 1 : 0;
    case stByte:
      return *P;
    case stShort:
      return static_cast<std::int8_t>(*P);
    case stWord:
      return ReadAs<std::uint16_t>(P);
    case stSmall:
      return ReadAs<std::int16_t>(P);
    case stLongWord:
      return ReadAs<std::uint32_t>(P);
    case stInteger:
      return ReadAs<std::int32_t>(P);
    case stULong:
      // stULong and stLong are kept apart here, since the sign matters once the bits are turned
      // into a floating value.
      return static_cast<Extended>(ReadAs<std::uint64_t>(P));
    case stLong:
      return static_cast<Extended>(ReadAs<std::int64_t>(P));
    case stFloat:
      return ReadAs<float>(P);
    case stDouble:
      return ReadAs<double>(P);
    case stCurrency:
      return static_cast<Extended>(ReadAs<std::int64_t>(P)) / 10000.0L;
    case stDate:
    case stTime:
    case stTimestamp:
      // Only a request for a double sees the stored date number. GetFloat, GetBigDecimal and
      // GetCurrency get 0 from a date or time column.
      return Kind == 1 ? ReadAs<double>(P) : 0;
    case stBigDecimal:
    case stString:
    case stUnicodeString:
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      // The shared reader of number text: text that is no number raises.
      // (A column with no text block holds the empty text.)
      TZTextView T = ColumnText(TypeOf(ColumnIndex), P, FRaw, FClientCP, FRawTemp);
      if (!T.Present) T = TZTextView{true, false, "", nullptr, 0};
      // Kind selects the type the text is parsed into. Parsing straight to float or double rounds
      // once; going through Extended first would round twice and could end on a neighbouring
      // value. Widening the result to Extended afterwards is exact.
      if (Kind == 0)
        return T.Wide ? FloatFromNumberText<float>(T.W, T.Len, ColumnIndex)
                      : FloatFromNumberText<float>(T.A, T.Len, ColumnIndex);
      if (Kind == 1)
        return T.Wide ? FloatFromNumberText<double>(T.W, T.Len, ColumnIndex)
                      : FloatFromNumberText<double>(T.A, T.Len, ColumnIndex);
      return T.Wide ? FloatFromNumberText<Extended>(T.W, T.Len, ColumnIndex)
                    : FloatFromNumberText<Extended>(T.A, T.Len, ColumnIndex);
    }
    default:
      return 0;
  }
}

// Opens a getter: for a column without a value it sets IsNull and returns Zero from the enclosing
// method, otherwise it clears IsNull and carries on. A flag of bValueNotHeld goes to
// RaiseValueNotHeld first, so that such a column is not simply reported as NULL. The macro needs
// variables named ColumnIndex and IsNull in scope.
#define TMX_NULL_CHECK(Zero)                                                 \
  if (*Flag(ColumnIndex) != bIsNotNull) {                                    \
    if (*Flag(ColumnIndex) == bValueNotHeld) RaiseValueNotHeld(ColumnIndex); \
    IsNull = true;                                                           \
    return Zero;                                                             \
  }                                                                          \
  IsNull = false

// The integer getters answer the stored value when it fits the requested
// type and raise otherwise, never a silently wrong number (a fraction is
// truncated toward zero).
std::int64_t TZRowAccessor::CheckedInt64Of(int ColumnIndex) {
  const std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  // Only types that can exceed the signed 64-bit range or carry a fraction need special handling
  // here. The remaining fixed-size types fit and fall through to ReadInt64.
  switch (T) {
    case stULong:
      return CheckedInteger<std::int64_t>(ReadAs<std::uint64_t>(P), ColumnIndex);
    case stFloat:
    case stDouble:
      return CheckedInt64(ReadExtended(ColumnIndex, 3), ColumnIndex);
    default:
      break;
  }
  // Decimals are parsed from their text and not through a floating value, which could lose the low
  // digits of a long number.
  if (IsStringType(T) || IsLobType(T) || T == stBigDecimal) {
    const std::string Text = NumberText(ColumnIndex);
    return Int64FromNumberText(Text.data(), Text.size(), ColumnIndex);
  }
  // Date, time, GUID and byte columns also arrive here and give 0, the default of ReadInt64.
  return ReadInt64(ColumnIndex);
}

std::uint64_t TZRowAccessor::CheckedUInt64Of(int ColumnIndex) {
  const std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  switch (T) {
    case stULong:
      return ReadAs<std::uint64_t>(P);
    case stFloat:
    case stDouble:
      return CheckedUInt64(ReadExtended(ColumnIndex, 3), ColumnIndex);
    default:
      break;
  }
  if (IsStringType(T) || IsLobType(T) || T == stBigDecimal) {
    const std::string Text = NumberText(ColumnIndex);
    return UInt64FromNumberText(Text.data(), Text.size(), ColumnIndex);
  }
  // Everything left is signed or small enough for a signed 64-bit value, so the check only has to
  // refuse negative numbers: a stored -1 raises instead of wrapping.
  return CheckedInteger<std::uint64_t>(ReadInt64(ColumnIndex), ColumnIndex);
}

// A text column's characters as 8-bit text for the number parser (UTF-16
// units above 0xFF become "?", which is no digit).
std::string TZRowAccessor::NumberText(int ColumnIndex) {
  const TZTextView V = ColumnText(TypeOf(ColumnIndex), Slot(ColumnIndex), FRaw, FClientCP, FRawTemp);
  if (!V.Present) return std::string();
  if (!V.Wide) return std::string(V.A, V.Len);
  std::string R;
  // Each UTF-16 unit becomes exactly one byte, so the length stays the same and a foreign
  // character cannot vanish and leave a shorter, valid number behind.
  for (std::size_t i = 0; i < V.Len; ++i) R += V.W[i] <= 0xFF ? static_cast<char>(V.W[i]) : '?';
  return R;
}

// The small integer getters check twice: CheckedInt64Of brings the value into 64 bits, then
// CheckedInteger narrows it to the result type. A stored 300 passes the first step and is refused
// by the second, since a byte ends at 255.
std::uint8_t TZRowAccessor::GetByte(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return CheckedInteger<std::uint8_t>(CheckedInt64Of(ColumnIndex), ColumnIndex);
}
std::int8_t TZRowAccessor::GetShort(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return CheckedInteger<std::int8_t>(CheckedInt64Of(ColumnIndex), ColumnIndex);
}
std::uint16_t TZRowAccessor::GetWord(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return CheckedInteger<std::uint16_t>(CheckedInt64Of(ColumnIndex), ColumnIndex);
}
std::int16_t TZRowAccessor::GetSmall(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return CheckedInteger<std::int16_t>(CheckedInt64Of(ColumnIndex), ColumnIndex);
}
std::int32_t TZRowAccessor::GetInt(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return CheckedInteger<std::int32_t>(CheckedInt64Of(ColumnIndex), ColumnIndex);
}
// Uses the unsigned path, so a negative stored value is already refused before the narrowing to 32
// bits.
std::uint32_t TZRowAccessor::GetUInt(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return CheckedInteger<std::uint32_t>(CheckedUInt64Of(ColumnIndex), ColumnIndex);
}
std::uint64_t TZRowAccessor::GetULong(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return CheckedUInt64Of(ColumnIndex);
}
std::int64_t TZRowAccessor::GetLong(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return CheckedInt64Of(ColumnIndex);
}
// The cast loses nothing for text, which was already parsed as float. For a stored double or a
// large integer it is the step that rounds.
float TZRowAccessor::GetFloat(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return static_cast<float>(ReadExtended(ColumnIndex, 0));
}
double TZRowAccessor::GetDouble(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return static_cast<double>(ReadExtended(ColumnIndex, 1));
}
Extended TZRowAccessor::GetBigDecimal(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return ReadExtended(ColumnIndex, 3);
}

Currency TZRowAccessor::GetCurrency(int ColumnIndex, bool& IsNull) {
  // Each source takes the most exact route to four decimals: a stored currency is copied as its
  // scaled integer, decimals and text are parsed from their characters, and only the rest goes
  // through a floating value.
  TMX_NULL_CHECK(Currency{});
  const TZSQLType T = TypeOf(ColumnIndex);
  if (T == stCurrency) return Currency::FromScaled(ReadAs<std::int64_t>(Slot(ColumnIndex)));
  if (T == stBigDecimal) {
    const std::string_view Text = DecimalTextOf(ColumnIndex);
    return CurrencyFromNumberText(Text.data(), Text.size(), ColumnIndex);
  }
  if (IsStringType(T) || IsLobType(T)) {
    // The shared reader of number text (no block: the empty text, which raises).
    const TZTextView V = ColumnText(T, Slot(ColumnIndex), FRaw, FClientCP, FRawTemp);
    if (!V.Present) return CurrencyFromNumberText("", 0, ColumnIndex);
    return V.Wide ? CurrencyFromNumberText(V.W, V.Len, ColumnIndex)
                  : CurrencyFromNumberText(V.A, V.Len, ColumnIndex);
  }
  return CurrencyFromFloat(ReadExtended(ColumnIndex, 3), ColumnIndex);
}

bool TZRowAccessor::GetBoolean(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(false);
  const std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  switch (T) {
    case stBoolean:
    case stWord:
    case stSmall:
      // Only a comparison with zero is made, so signed and unsigned types of the same width can
      // share one read.
      return ReadAs<std::uint16_t>(P) != 0;
    case stByte:
    case stShort:
      return *P != 0;
    case stLongWord:
    case stInteger:
      return ReadAs<std::uint32_t>(P) != 0;
    case stULong:
    case stLong:
      return ReadAs<std::uint64_t>(P) != 0;
    case stFloat:
      return ReadAs<float>(P) != 0;
    case stDouble:
    case stDate:
    case stTime:
    case stTimestamp:
      // A date or time is true when its stored number is not zero, so a time of midnight, stored
      // as 0, gives false.
      return ReadAs<double>(P) != 0;
    case stCurrency:
      return ReadAs<std::int64_t>(P) != 0;
    case stBigDecimal:
      // Tests the digits themselves, so a very small decimal cannot turn into zero through a
      // conversion.
      return !DecimalTextIsZero(DecimalTextOf(ColumnIndex));
    case stString:
    case stUnicodeString:
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      const TZTextView V = ColumnText(T, P, FRaw, FClientCP, FRawTemp);
      if (!V.Present) return false;
      const bool CheckInt = IsLobType(T);
      return V.Wide ? StrToBoolEx(V.W, CheckInt, true) : StrToBoolEx(V.A, CheckInt, true);
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

const char* TZRowAccessor::GetPAnsiChar(int ColumnIndex, bool& IsNull, std::size_t& Len) {
  // Len is cleared before the NULL check, so the early returns below report length 0. A NULL
  // column gives a null pointer, an empty value a pointer to an empty text. The result may point
  // into the row, a LOB, FTinyBuffer or FRawTemp, so a later getter call can overwrite it and
  // callers must copy what they keep.
  Len = 0;
  TMX_NULL_CHECK(nullptr);
  const std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  auto FromTemp = [&]() -> const char* {
    Len = FRawTemp.size();
    return FRawTemp.empty() ? PEmptyAnsiString : FRawTemp.c_str();
  };
  switch (T) {
    case stBoolean:
      FRawTemp = ReadAs<std::int16_t>(P) != 0 ? "True" : "False";
      return FromTemp();
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stLong: {
      char* End = nullptr;
      // The converter reports where it stopped through End, and the length is the distance from
      // the buffer's start: -42 gives 3.
      IntToRaw(ReadInt64(ColumnIndex), FTinyBuffer, &End);
      Len = static_cast<std::size_t>(End - FTinyBuffer);
      return FTinyBuffer;
    }
    // Kept out of the group above because ReadInt64 would show values beyond the signed maximum as
    // negative.
    case stULong: {
      char* End = nullptr;
      IntToRaw(ReadAs<std::uint64_t>(P), FTinyBuffer, &End);
      Len = static_cast<std::size_t>(End - FTinyBuffer);
      return FTinyBuffer;
    }
    case stFloat:
    case stDouble:
      Len = static_cast<std::size_t>(FloatToSqlRaw(ReadExtended(ColumnIndex, 3), FTinyBuffer));
      return FTinyBuffer;
    case stBigDecimal: {
      // The exact text, zero-terminated in its block.
      const std::string_view Text = DecimalTextOf(ColumnIndex);
      Len = Text.size();
      return Text.data();
    }
    case stCurrency: {
      char* End = nullptr;
      CurrToRaw(Currency::FromScaled(ReadAs<std::int64_t>(P)), FTinyBuffer, &End);
      Len = static_cast<std::size_t>(End - FTinyBuffer);
      return FTinyBuffer;
    }
    case stString:
    case stUnicodeString: {
      const std::uint8_t* Block = BlockOf(P);
      // A null block in a column that is not NULL means an empty string, so IsNull stays false.
      if (Block == nullptr) return PEmptyAnsiString;
      // Text stored as 8-bit is returned in place without a copy. UTF-16 text is converted into
      // FRawTemp first.
      if (FRaw) {
        Len = BlockTextLen(Block);
        return BlockRaw(Block);
      }
      FRawTemp = PUnicodeToRaw(BlockWide(Block), BlockTextLen(Block), RawTextCP(FClientCP));
      return FromTemp();
    }
    case stBytes: {
      const std::uint8_t* Block = BlockOf(P);
      if (Block == nullptr) return PEmptyAnsiString;
      // A byte column keeps its length in the slot, right after the pointer, and its block has no
      // length prefix. This differs from the string blocks, where the text starts at offset 4.
      Len = ReadAs<std::uint32_t>(P + PointerSlotSize);
      return reinterpret_cast<const char*>(Block);
    }
    case stGUID:
      FRawTemp = GuidText<char>(P);
      return FromTemp();
    case stDate:
    case stTime:
    case stTimestamp: {
      const TDateTime D = ReadAs<double>(P);
      const TZFormatSettings& F = FConSettings->DisplayFormatSettings;
      // The formatter's own length counts, whatever the format string says.
      FRawTemp = T == stDate   ? DateTimeToRawSQLDate(D, F, false)
                 : T == stTime ? TimeColumnToRawSQLTime(D, F, false)
                               : DateTimeToRawSQLTimeStamp(D, F, false);
      return FromTemp();
    }
    case stAsciiStream:
    case stUnicodeStream: {
      IZBlob* Blob = LobAt(ColumnIndex);
      if (Blob == nullptr || Blob->IsEmpty()) return PEmptyAnsiString;
      if (Blob->IsClob()) {
        // A UTF-16 client code page cannot describe 8-bit text, so CTRL_CP is used in its place.
        const bool UTF16Client =
            FConSettings->ClientCodePage != nullptr && FConSettings->ClientCodePage->Encoding == ceUTF16;
        const char* Result = Blob->GetPAnsiChar(UTF16Client ? FConSettings->CTRL_CP : FClientCP);
        // Read after the text has been fetched, so that the length belongs to the form just
        // returned.
        Len = static_cast<std::size_t>(Blob->Length());
        return Result != nullptr ? Result : PEmptyAnsiString;
      }
      Len = static_cast<std::size_t>(Blob->Length());
      return static_cast<const char*>(Blob->GetBuffer());
    }
    default:
      return PEmptyAnsiString;
  }
}

// The UTF-16 twin of GetPAnsiChar, with the same rules for NULL, empty values and pointer
// lifetime. Converted text lands in FUniTemp, so a second call can invalidate the first result.
const char16_t* TZRowAccessor::GetPWideChar(int ColumnIndex, bool& IsNull, std::size_t& Len) {
  Len = 0;
  TMX_NULL_CHECK(nullptr);
  const std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  auto FromTemp = [&]() -> const char16_t* {
    Len = FUniTemp.size();
    return FUniTemp.empty() ? PEmptyUnicodeString : FUniTemp.c_str();
  };
  switch (T) {
    case stBoolean:
      FUniTemp = ReadAs<std::int16_t>(P) != 0 ? u"True" : u"False";
      return FromTemp();
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stLong:
      FUniTemp = IntToUnicode(ReadInt64(ColumnIndex));
      return FromTemp();
    case stULong:
      FUniTemp = IntToUnicode(ReadAs<std::uint64_t>(P));
      return FromTemp();
    case stFloat:
    case stDouble: {
      char16_t Buf[64];
      const std::int32_t N = FloatToSqlUnicode(ReadExtended(ColumnIndex, 3), Buf);
      // The local buffer ends with this case, so the text is copied into FUniTemp before a pointer
      // to it is returned.
      FUniTemp.assign(Buf, static_cast<std::size_t>(N));
      return FromTemp();
    }
    case stBigDecimal: {
      const std::string_view Text = DecimalTextOf(ColumnIndex);
      // Decimal text is plain ASCII, so widening it character by character is enough and no code
      // page is involved.
      FUniTemp.assign(Text.begin(), Text.end());
      return FromTemp();
    }
    case stCurrency: {
      char16_t Buf[64];
      char16_t* End = nullptr;
      CurrToUnicode(Currency::FromScaled(ReadAs<std::int64_t>(P)), Buf, &End);
      FUniTemp.assign(Buf, static_cast<std::size_t>(End - Buf));
      return FromTemp();
    }
    case stString:
    case stUnicodeString: {
      const std::uint8_t* Block = BlockOf(P);
      if (Block == nullptr) return PEmptyUnicodeString;
      // The reverse of GetPAnsiChar: here the UTF-16 form is returned in place and the 8-bit form
      // is converted.
      if (!FRaw) {
        Len = BlockTextLen(Block);
        return BlockWide(Block);
      }
      FUniTemp = PRawToUnicode(BlockRaw(Block), BlockTextLen(Block), FClientCP);
      return FromTemp();
    }
    case stBytes: {
      const std::uint8_t* Block = BlockOf(P);
      if (Block == nullptr) return PEmptyUnicodeString;
      FUniTemp = ASCII7ToUnicodeString(reinterpret_cast<const char*>(Block),
                                       static_cast<std::int32_t>(ReadAs<std::uint32_t>(P + PointerSlotSize)));
      return FromTemp();
    }
    case stGUID:
      FUniTemp = GuidText<char16_t>(P);
      return FromTemp();
    case stDate:
    case stTime:
    case stTimestamp: {
      const TDateTime D = ReadAs<double>(P);
      const TZFormatSettings& F = FConSettings->DisplayFormatSettings;
      FUniTemp = T == stDate   ? DateTimeToUnicodeSQLDate(D, F, false)
                 : T == stTime ? TimeColumnToUnicodeSQLTime(D, F, false)
                               : DateTimeToUnicodeSQLTimeStamp(D, F, false);
      return FromTemp();
    }
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      IZBlob* Blob = LobAt(ColumnIndex);
      if (Blob == nullptr || Blob->IsEmpty()) return PEmptyUnicodeString;
      if (Blob->IsClob()) {
        const char16_t* Result = Blob->GetPWideChar();
        // The LOB gives its length in bytes while Len counts UTF-16 units: 10 bytes are 5 units.
        Len = static_cast<std::size_t>(Blob->Length()) / 2;
        return Result != nullptr ? Result : PEmptyUnicodeString;
      }
      FUniTemp = ASCII7ToUnicodeString(static_cast<const char*>(Blob->GetBuffer()), Blob->Length());
      return FromTemp();
    }
    default:
      return PEmptyUnicodeString;
  }
}

UnicodeString TZRowAccessor::GetString(int ColumnIndex, bool& IsNull) {
  std::size_t Len = 0;
  const char16_t* P = GetPWideChar(ColumnIndex, IsNull, Len);
  if (P == nullptr) return UnicodeString();
  // When the text was built in FUniTemp, that string is already complete and is copied as a whole.
  // Otherwise the pointer leads into the row or a LOB, and Len marks its end.
  if (P == FUniTemp.c_str()) return FUniTemp;
  return UnicodeString(P, Len);
}

UnicodeString TZRowAccessor::GetUnicodeString(int ColumnIndex, bool& IsNull) {
  return GetString(ColumnIndex, IsNull);
}

RawByteString TZRowAccessor::GetRawByteString(int ColumnIndex, bool& IsNull) {
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, IsNull, Len);
  // Building from pointer and length keeps zero bytes inside the value. NULL and empty both give
  // an empty string, and only IsNull tells them apart.
  return P == nullptr ? RawByteString() : RawByteString(P, Len);
}

// Returns a borrowed view in the form the row stores its strings in, so string columns need no
// conversion. CP tells the reader whether P points to 8-bit or UTF-16 characters, and Len counts
// units of that form.
TZCharRec TZRowAccessor::GetCharRec(int ColumnIndex, bool& IsNull) {
  TZCharRec Result;
  std::size_t Len = 0;
  if (FRaw) {
    Result.P = GetPAnsiChar(ColumnIndex, IsNull, Len);
    Result.CP = FClientCP;
  } else {
    Result.P = GetPWideChar(ColumnIndex, IsNull, Len);
    Result.CP = zCP_UTF16;
  }
  Result.Len = static_cast<std::uint32_t>(Len);
  return Result;
}

AnsiString TZRowAccessor::GetAnsiString(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(AnsiString());
  const TZSQLType T = TypeOf(ColumnIndex);
  std::size_t Len = 0;
  if (IsStringType(T)) {
    if (FRaw) {
      const char* P = GetPAnsiChar(ColumnIndex, IsNull, Len);
      if (Len == 0) return AnsiString();
      // With compatible code pages the bytes can be copied as they are.
      if (ZCompatibleCodePages(FClientCP, ZOSCodePage)) return AnsiString(P, Len);
      // There is no direct route between two 8-bit code pages here, so the text goes through
      // UTF-16. This overwrites FUniTemp and with it any pointer obtained from it earlier.
      FUniTemp = PRawToUnicode(P, Len, FClientCP);
      return PUnicodeToRaw(FUniTemp.data(), FUniTemp.size(), ZOSCodePage);
    }
    const char16_t* W = GetPWideChar(ColumnIndex, IsNull, Len);
    return PUnicodeToRaw(W, Len, ZOSCodePage);
  }
  if (T == stAsciiStream || T == stUnicodeStream) {
    IZBlob* Blob = LobAt(ColumnIndex);
    if (Blob == nullptr || Blob->IsEmpty()) return AnsiString();
    // Only a CLOB knows its character set and can convert. The bytes of any other LOB are passed
    // on unchanged.
    return Blob->IsClob() ? Blob->GetAnsiString() : Blob->GetString();
  }
  const char* P = GetPAnsiChar(ColumnIndex, IsNull, Len);
  return AnsiString(P, Len);
}

UTF8String TZRowAccessor::GetUTF8String(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(UTF8String());
  const TZSQLType T = TypeOf(ColumnIndex);
  std::size_t Len = 0;
  if (IsStringType(T)) {
    if (FRaw) {
      const char* P = GetPAnsiChar(ColumnIndex, IsNull, Len);
      if (Len == 0) return UTF8String();
      // UTF-8 text from the client is copied directly; other code pages take the detour through
      // UTF-16.
      if (FClientCP == zCP_UTF8) return UTF8String(P, Len);
      FUniTemp = PRawToUnicode(P, Len, FClientCP);
      return PUnicodeToRaw(FUniTemp.data(), FUniTemp.size(), zCP_UTF8);
    }
    const char16_t* W = GetPWideChar(ColumnIndex, IsNull, Len);
    return PUnicodeToRaw(W, Len, zCP_UTF8);
  }
  if (T == stAsciiStream || T == stUnicodeStream) {
    IZBlob* Blob = LobAt(ColumnIndex);
    if (Blob == nullptr || Blob->IsEmpty()) return UTF8String();
    return Blob->IsClob() ? Blob->GetUTF8String() : Blob->GetString();
  }
  const char* P = GetPAnsiChar(ColumnIndex, IsNull, Len);
  return UTF8String(P, Len);
}

// ---------------------------------------------------------------------------
// Bytes, dates, streams, LOBs, values
// ---------------------------------------------------------------------------

TBytes TZRowAccessor::GetBytes(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(TBytes());
  const std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  if (IsStringType(T)) {
    const std::uint8_t* Block = BlockOf(P);
    if (Block == nullptr) return TBytes();
    // Skips the 4-byte length. The bytes are those of the client's code page, with no conversion.
    if (FRaw) return TBytes(Block + 4, Block + 4 + BlockTextLen(Block));
    // UTF-16 text is reduced to one byte per character, so the result is not the UTF-16 memory
    // image.
    FRawTemp = UnicodeStringToASCII7(BlockWide(Block), static_cast<std::int32_t>(BlockTextLen(Block)));
    return TBytes(FRawTemp.begin(), FRawTemp.end());
  }
  if (T == stBytes) {
    const std::uint8_t* Block = BlockOf(P);
    if (Block == nullptr) return TBytes();
    return TBytes(Block, Block + ReadAs<std::uint32_t>(P + PointerSlotSize));
  }
  if (IsLobType(T)) {
    IZBlob* Blob = LobAt(ColumnIndex);
    if (Blob == nullptr || Blob->IsEmpty()) return TBytes();
    return Blob->GetBytes();
  }
  // For the remaining types the value is the slot's own memory: an integer column gives the bytes
  // of the stored number, not its digits.
  return TBytes(P, P + GetColumnDataSize(ColumnIndex));
}

// The variant without a copy: the pointer leads into the row, the LOB or FRawTemp and is valid
// only as long as they stay unchanged.
const void* TZRowAccessor::GetBytes(int ColumnIndex, bool& IsNull, std::uint32_t& Len) {
  Len = 0;
  TMX_NULL_CHECK(nullptr);
  const std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  if (IsStringType(T)) {
    const std::uint8_t* Block = BlockOf(P);
    // An empty value returns the slot's address with length 0. The pointer is not null, which
    // keeps an empty value distinct from NULL, but there is nothing to read behind it.
    if (Block == nullptr) return P;
    if (FRaw) {
      Len = BlockTextLen(Block);
      return Block + 4;
    }
    FRawTemp = UnicodeStringToASCII7(BlockWide(Block), static_cast<std::int32_t>(BlockTextLen(Block)));
    Len = static_cast<std::uint32_t>(FRawTemp.size());
    return FRawTemp.data();
  }
  if (T == stBytes) {
    const std::uint8_t* Block = BlockOf(P);
    if (Block == nullptr) return P;
    Len = ReadAs<std::uint32_t>(P + PointerSlotSize);
    return Block;
  }
  if (IsLobType(T)) {
    IZBlob* Blob = LobAt(ColumnIndex);
    if (Blob == nullptr || Blob->IsEmpty()) return P;
    Len = static_cast<std::uint32_t>(Blob->Length());
    return Blob->GetBuffer();
  }
  Len = static_cast<std::uint32_t>(GetColumnDataSize(ColumnIndex));
  return P;
}

// Part: 0 date, 1 time, 2 timestamp.
TDateTime TZRowAccessor::ReadDateOrTime(int ColumnIndex, int Part, bool* Unparsed) {
  const std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  switch (T) {
    case stDate:
      // A date has no time part and a time has no date part, so asking for the missing half gives
      // 0.
      return Part == 1 ? 0 : ReadAs<double>(P);
    case stTime:
      return Part == 0 ? 0 : ReadAs<double>(P);
    case stTimestamp: {
      const double D = ReadAs<double>(P);
      // The whole part of the number is the day and the fraction is the time of day: 2.75 gives 2
      // as date and 0.75 as time. Truncation goes toward zero, so -1.25 splits into -1 and -0.25.
      return Part == 0 ? std::trunc(D) : Part == 1 ? D - std::trunc(D) : D;
    }
    case stString:
    case stUnicodeString:
    case stAsciiStream:
    case stUnicodeStream: {
      TZTextView V;
      if (IsStringType(T)) {
        V = ColumnText(T, P, FRaw, FClientCP, FRawTemp);
      } else {
        IZBlob* Blob = LobAt(ColumnIndex);
        // Only character LOBs are parsed. Unlike ColumnText, this branch takes stUnicodeStream as
        // 8-bit text too.
        if (Blob == nullptr || Blob->IsEmpty() || !Blob->IsClob()) return 0;
        V.Present = true;
        V.A = Blob->GetPAnsiChar(RawTextCP(FClientCP));
        V.Len = V.A != nullptr ? std::strlen(V.A) : 0;
      }
      // Empty text gives 0 and leaves Unparsed as the caller set it.
      if (!V.Present || V.Len == 0) return 0;
      const TZFormatSettings& F = FConSettings->ReadFormatSettings;
      bool Failed = false;
      TDateTime Result = 0;
      if (Part == 0)
        Result = V.Wide ? UnicodeSQLDateToDateTime(V.W, V.Len, F, Failed)
                        : RawSQLDateToDateTime(V.A, V.Len, F, Failed);
      else if (Part == 1)
        Result = V.Wide ? UnicodeSQLTimeToDateTime(V.W, V.Len, F, Failed)
                        : RawSQLTimeToDateTime(V.A, V.Len, F, Failed);
      // Text that fails as a plain date or time gets a second try as a timestamp, from which the
      // wanted part is then cut. A full date-and-time text can therefore still answer GetDate or
      // GetTime.
      if (Part == 2 || Failed) {
        // Forgets the first failure, so that only the timestamp parse decides the outcome.
        Failed = false;
        const TDateTime TS = V.Wide ? UnicodeSQLTimeStampToDateTime(V.W, V.Len, F, Failed)
                                    : RawSQLTimeStampToDateTime(V.A, V.Len, F, Failed);
        Result = Part == 0 ? std::trunc(TS) : Part == 1 ? TS - std::trunc(TS) : TS;
      }
      // Text that is no date or time reads as NULL.
      if (Unparsed) *Unparsed = Failed;
      return Failed ? 0 : Result;
    }
    default:
      return 0;
  }
}

// The NULL check has set IsNull to false by the time it is passed on, and ReadDateOrTime sets it
// to true if the text cannot be parsed. The other two date getters work the same way.
TDateTime TZRowAccessor::GetDate(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return ReadDateOrTime(ColumnIndex, 0, &IsNull);
}
TDateTime TZRowAccessor::GetTime(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return ReadDateOrTime(ColumnIndex, 1, &IsNull);
}
TDateTime TZRowAccessor::GetTimestamp(int ColumnIndex, bool& IsNull) {
  TMX_NULL_CHECK(0);
  return ReadDateOrTime(ColumnIndex, 2, &IsNull);
}

// Does without the shared NULL check: a column that is NULL, not held, no LOB or an empty LOB
// gives no stream and sets IsNull, and nothing is raised here.
TStreamPtr TZRowAccessor::GetAsciiStream(int ColumnIndex, bool& IsNull) {
  TStreamPtr Result;
  if (*Flag(ColumnIndex) == bIsNotNull && IsLobType(TypeOf(ColumnIndex))) {
    IZBlob* Blob = LobAt(ColumnIndex);
    if (Blob != nullptr && !Blob->IsEmpty()) Result = Blob->GetStream();
  }
  IsNull = Result == nullptr;
  return Result;
}

TStreamPtr TZRowAccessor::GetUnicodeStream(int ColumnIndex, bool& IsNull) {
  TStreamPtr Result;
  if (*Flag(ColumnIndex) == bIsNotNull && IsLobType(TypeOf(ColumnIndex))) {
    IZBlob* Blob = LobAt(ColumnIndex);
    // A CLOB delivers its text as a Unicode stream, while any other LOB has no character set to
    // convert from and gives its plain bytes.
    if (Blob != nullptr && !Blob->IsEmpty())
      Result = Blob->IsClob() ? Blob->GetUnicodeStream() : Blob->GetStream();
  }
  IsNull = Result == nullptr;
  return Result;
}

TStreamPtr TZRowAccessor::GetBinaryStream(int ColumnIndex, bool& IsNull) {
  return GetAsciiStream(ColumnIndex, IsNull);
}

Ref<IZBlob> TZRowAccessor::GetBlob(int ColumnIndex, bool& IsNull) {
  IsNull = *Flag(ColumnIndex) == bIsNull;
  const TZSQLType T = TypeOf(ColumnIndex);
  // The type is checked before the slot is touched, because in a column of another type the slot
  // does not hold a LOB pointer.
  if (!IsLobType(T))
    throw EZSQLException(
        FormatSQLMessage(SCanNotAccessBlobRecord, ColumnIndex, ToUTF8(DefineColumnTypeName(T)).c_str()));
  // Hands out the row's own LOB object with a counted reference, not a copy.
  if (IZBlob* Blob = LobAt(ColumnIndex)) return Ref<IZBlob>(Blob);
  // A LOB column without an object gives a new empty one of the fitting kind, so callers need no
  // null test. It is not stored in the row, so data written to it does not reach the column.
  if (T == stBinaryStream) return MakeRef<TZAbstractBlob>();
  return TZAbstractCLob::CreateWithData(static_cast<const char*>(nullptr), 0, FClientCP, FConSettings);
}

// Nested data sets are not supported by this accessor, so the answer is NULL for each column.
Ref<IZDataSet> TZRowAccessor::GetDataSet(int, bool& IsNull) {
  IsNull = true;
  return nullptr;
}

TZVariant TZRowAccessor::GetValue(int ColumnIndex) {
  // This test comes before the NULL test, which would otherwise turn a value that is not held into
  // an encoded NULL.
  if (*Flag(ColumnIndex) == bValueNotHeld) RaiseValueNotHeld(ColumnIndex);
  if (*Flag(ColumnIndex) != bIsNotNull) return EncodeNull();
  // Only needed as an argument for the getters below; NULL has already been ruled out here.
  bool IsNull = false;
  const std::uint8_t* P = Slot(ColumnIndex);
  switch (TypeOf(ColumnIndex)) {
    case stBoolean:
      return EncodeBoolean(ReadAs<std::int16_t>(P) != 0);
    case stByte:
    case stWord:
    case stLongWord:
    case stULong:
      // Unsigned types use the unsigned encoding, so a large stULong keeps its value instead of
      // turning negative.
      return EncodeUInteger(ReadUInt64(ColumnIndex));
    case stShort:
    case stSmall:
    case stInteger:
    case stLong:
      return EncodeInteger(ReadInt64(ColumnIndex));
    case stFloat:
    case stDouble:
    case stBigDecimal:
    case stCurrency:
      // Decimals and currency are passed on as floating values, so a caller that needs every digit
      // should use the text or currency getters.
      return EncodeFloat(ReadExtended(ColumnIndex, 3));
    case stString:
    case stAsciiStream:
      return EncodeString(GetString(ColumnIndex, IsNull));
    case stUnicodeString:
    case stUnicodeStream:
      return EncodeUnicodeString(GetUnicodeString(ColumnIndex, IsNull));
    case stBytes:
    case stGUID:
    case stBinaryStream:
      return EncodeBytes(GetBytes(ColumnIndex, IsNull));
    case stDate:
    case stTime:
    case stTimestamp:
      // Encodes the stored number as it is, without splitting off the date or time part.
      return EncodeDateTime(ReadAs<double>(P));
    default:
      return EncodeNull();
  }
}

#undef TMX_NULL_CHECK

}  // namespace tmx
