// Row accessor: typed setters. A value the column cannot take is dropped;
// text that does not parse gives the parser's default, except in a decimal
// column, which refuses it (a decimal is exact or raises).
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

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

// Row slots are plain bytes with no alignment promised, so values go in and out by memcpy, not
// through a cast pointer. T must be trivially copyable, and its size is the number of bytes
// written. That is why callers spell T out: WriteAs<std::int16_t>(P, -1) writes two bytes, where a
// deduced int would write four and run into the next slot.
template <class T>
void WriteAs(std::uint8_t* P, T V) {
  std::memcpy(P, &V, sizeof(T));
}

// The counterpart of WriteAs. T must be the type the slot was written with, pointers included,
// since nothing in the bytes tells one type from another.
template <class T>
T ReadAs(const std::uint8_t* P) {
  T V;
  std::memcpy(&V, P, sizeof(T));
  return V;
}

// Slots of these types hold an IZBlob pointer that owns one reference, so they are cleared by
// Release and not by free.
bool IsLobType(TZSQLType T) {
  return T == stAsciiStream || T == stUnicodeStream || T == stBinaryStream;
}
// The type does not tell how the text is stored: FRaw decides between 8-bit text and UTF-16 for
// both types alike.
bool IsStringType(TZSQLType T) {
  return T == stString || T == stUnicodeString;
}

// A currency is a 64-bit count of ten-thousandths. llrintl follows the current rounding mode, by
// default to nearest with ties to even: 1.23456 becomes 12345.6 and is stored as 12346. The scaled
// value has to fit 64 bits, which limits Value to about 922337203685477 on either side of zero.
std::int64_t RoundCurrency(Extended Value) {
  return static_cast<std::int64_t>(std::llrintl(Value * 10000.0L));
}

// The plain decimal text of a floating value (every digit of its shortest
// text), or of the exact currency it came from. NaN and the infinities are
// the words a decimal keeps for them, as servers send them.
std::string DecimalTextOfFloat(Extended Value, const Currency* Exact) {
  // With the exact currency at hand the digits come from its scaled integer, so no binary rounding
  // can show in the decimal. The text is taken up to End, not up to a terminator.
  if (Exact != nullptr) {
    char Buf[32];
    char* End = nullptr;
    CurrToRaw(*Exact, Buf, &End);
    return std::string(Buf, End);
  }
  return PlainDecimalText(FloatToSQLText(Value, {"NaN", "Infinity", "-Infinity"}));
}

// UTF-16 number text as 8-bit text (other characters become "?", no digit).
std::string NarrowNumberText(const UnicodeString& Text) {
  // One char is written for each UTF-16 unit, so the length stays the same and a stray character
  // remains visible to the decimal parser instead of vanishing between two digits.
  std::string R;
  R.reserve(Text.size());
  for (const char16_t C : Text) R += C <= 0x7F ? static_cast<char>(C) : '?';
  return R;
}

// Form of a UTF-16 text setter.
enum TZWideForm { wfPWideChar = 0, wfUnicodeString = 1, wfString = 2 };

}  // namespace

// The kind of object follows the column: a byte LOB for stBinaryStream, a character LOB for
// whatever else is asked. The result is not yet in the row; callers hand it to StoreLob.
Ref<IZBlob> TZRowAccessor::NewEmptyLob(int ColumnIndex) {
  if (TypeOf(ColumnIndex) == stBinaryStream) return TZAbstractBlob::CreateWithData(nullptr, 0);
  return TZAbstractCLob::CreateWithData(u"", 0, FConSettings);
}

// Puts the column into the null state and gives back what its slot owns. Fixed-width types have
// nothing to give back, so for them only the flag changes and the old bytes stay behind it.
void TZRowAccessor::SetNull(int ColumnIndex) {
  std::uint8_t* F = Flag(ColumnIndex);
  // A value not held owns nothing, because SetValueNotHeld has already released and zeroed the
  // slot. Changing the flag is enough, and the next line then returns.
  if (*F == bValueNotHeld) *F = bIsNull;
  // Only a present value can own memory or a reference. Leaving here for a null column makes a
  // second call harmless.
  if (*F != bIsNotNull) return;
  *F = bIsNull;
  const TZSQLType T = TypeOf(ColumnIndex);
  std::uint8_t* P = Slot(ColumnIndex);
  // These slots own a block from the malloc family. The pointer is cleared after the free so that
  // a later write or SetNull cannot free the same block twice.
  if (IsStringType(T) || T == stBytes || T == stBigDecimal) {
    if (void* Block = ReadAs<void*>(P)) std::free(Block);
    WriteAs<void*>(P, nullptr);
    // A bytes slot keeps its 32-bit length right behind the pointer, and the two must be cleared
    // together.
    if (T == stBytes) WriteAs<std::uint32_t>(P + PointerSlotSize, 0);
  } else if (IsLobType(T)) {
    // The slot is emptied before Release, so it never points at an object that may already be
    // destroyed.
    auto* Blob = ReadAs<IZBlob*>(P);
    WriteAs<void*>(P, nullptr);
    if (Blob != nullptr) Blob->Release();
  } else if (T == stDataSet) {
    auto* DataSet = ReadAs<IZDataSet*>(P);
    WriteAs<void*>(P, nullptr);
    if (DataSet != nullptr) DataSet->Release();
  }
}

// Marks a value that exists but is not kept in the row. SetNull comes first because it frees by
// the old flag and pointer; zeroing the slot before it would leak them. The flag is written last,
// since SetNull turns bValueNotHeld back into bIsNull.
void TZRowAccessor::SetValueNotHeld(int ColumnIndex, std::optional<double> KeptDays) {
  SetNull(ColumnIndex);
  std::memset(Slot(ColumnIndex), 0, static_cast<std::size_t>(RowSlotSize(TypeOf(ColumnIndex))));
  // Date and time columns can still carry the day number the caller knows. Without one the slot
  // gets NaN, which cannot be mistaken for a real day, as the zero left by memset could.
  if (IsMomentType(TypeOf(ColumnIndex)))
    WriteAs<double>(Slot(ColumnIndex), KeptDays.value_or(std::numeric_limits<double>::quiet_NaN()));
  *Flag(ColumnIndex) = bValueNotHeld;
}

// Acts on the null state alone: a present value is kept as it is, and a column marked
// bValueNotHeld keeps that mark.
void TZRowAccessor::SetNotNull(int ColumnIndex) {
  std::uint8_t* F = Flag(ColumnIndex);
  if (*F != bIsNull) return;
  *F = bIsNotNull;
  // A present LOB column should have an object behind it, so an empty one is made where the slot
  // has none.
  if (IsLobType(TypeOf(ColumnIndex)) && LobAt(ColumnIndex) == nullptr)
    StoreLob(ColumnIndex, NewEmptyLob(ColumnIndex));
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

void TZRowAccessor::WriteSigned(int ColumnIndex, std::int64_t Value, bool FromSigned32) {
  // Decimals branch off before the flag is touched, so a text that WriteDecimalText refuses has
  // not been marked present here. With FromSigned32 only the low 32 bits count, sign-extended:
  // 4294967295 would be written as -1.
  if (TypeOf(ColumnIndex) == stBigDecimal)
    return WriteDecimalText(ColumnIndex, std::to_string(FromSigned32 ? static_cast<std::int32_t>(Value) : Value));
  *Flag(ColumnIndex) = bIsNotNull;
  std::uint8_t* P = Slot(ColumnIndex);
  switch (TypeOf(ColumnIndex)) {
    case stBoolean:
      // True is stored as a 16-bit -1, all bits set, and any non-zero number counts as true.
      WriteAs<std::int16_t>(P, Value != 0 ? -1 : 0);
      break;
    // Signed and unsigned bytes share this branch because their low 8 bits are the same. Larger
    // values lose the upper bits: 300 is stored as 44, and -1 as 255.
    case stByte:
    case stShort:
      *P = static_cast<std::uint8_t>(Value);
      break;
    case stWord:
    case stSmall:
      // Keeps the low 16 bits, so 70000 is stored as 4464.
      WriteAs<std::uint16_t>(P, static_cast<std::uint16_t>(Value));
      break;
    case stLongWord:
    case stInteger:
      // Keeps the low 32 bits; whether they mean a signed or an unsigned number is left to the
      // reader of the column.
      WriteAs<std::uint32_t>(P, static_cast<std::uint32_t>(Value));
      break;
    case stULong:
      // A negative value has no unsigned form: never wrapped round. (An
      // unsigned value comes by WriteUnsigned, whole.)
      WriteAs<std::uint64_t>(P, CheckedInteger<std::uint64_t>(
                                    FromSigned32 ? static_cast<std::int64_t>(static_cast<std::int32_t>(Value)) : Value,
                                    ColumnIndex));
      break;
    case stLong:
      WriteAs<std::int64_t>(P, FromSigned32 ? static_cast<std::int32_t>(Value) : Value);
      break;
    case stFloat:
      // A float has 24 significant bits, so large integers are rounded: 16777217 is stored as
      // 16777216.
      WriteAs<float>(P, static_cast<float>(Value));
      break;
    case stDouble:
      WriteAs<double>(P, static_cast<double>(Value));
      break;
    case stCurrency:
      // Whole units are scaled like any currency: 12 is stored as 120000.
      WriteAs<std::int64_t>(P, RoundCurrency(static_cast<Extended>(Value)));
      break;
    case stString:
    case stUnicodeString:
      // Text columns re-enter through the string setters, which store the digits in the encoding
      // of this row: 8-bit when FRaw is set, else UTF-16.
      if (FRaw)
        SetRawByteString(ColumnIndex, IntToRaw(Value));
      else
        SetUnicodeString(ColumnIndex, IntToUnicode(Value));
      break;
    default:
      break;
  }
}

// Handles the column types where reading the top bit as a sign would change the result: 64-bit
// unsigned, floating, currency, decimal and text. The remaining types go on to WriteSigned.
void TZRowAccessor::WriteUnsigned(int ColumnIndex, std::uint64_t Value) {
  const TZSQLType T = TypeOf(ColumnIndex);
  if (T == stBigDecimal) return WriteDecimalText(ColumnIndex, std::to_string(Value));
  std::uint8_t* P = Slot(ColumnIndex);
  *Flag(ColumnIndex) = bIsNotNull;
  switch (T) {
    case stULong:
      WriteAs<std::uint64_t>(P, Value);
      break;
    case stFloat:
      WriteAs<float>(P, static_cast<float>(Value));
      break;
    case stDouble:
      WriteAs<double>(P, static_cast<double>(Value));
      break;
    case stCurrency:
      WriteAs<std::int64_t>(P, RoundCurrency(static_cast<Extended>(Value)));
      break;
    case stString:
    case stUnicodeString:
      if (FRaw)
        SetRawByteString(ColumnIndex, IntToRaw(Value));
      else
        SetUnicodeString(ColumnIndex, IntToUnicode(Value));
      break;
    default:
      // A boolean needs only "not zero", and slots of up to 32 bits need only the low bits; the
      // cast to signed keeps both.
      WriteSigned(ColumnIndex, static_cast<std::int64_t>(Value), false);
  }
}

void TZRowAccessor::SetBoolean(int ColumnIndex, bool Value) {
  // Text columns get the words True and False. Without this branch WriteSigned would store the
  // digits 1 and 0.
  if (IsStringType(TypeOf(ColumnIndex))) {
    *Flag(ColumnIndex) = bIsNotNull;
    SetString(ColumnIndex, Value ? u"True" : u"False");
    return;
  }
  // Number columns take 1 or 0, each in its own form: a currency stores 10000 for true, a decimal
  // the text "1".
  WriteSigned(ColumnIndex, Value ? 1 : 0, true);
}
void TZRowAccessor::SetByte(int ColumnIndex, std::uint8_t Value) {
  // The value is widened to 64 bits before the call, so an unsigned byte of 200 stays 200. The
  // other setters of up to 16 bits and SetInt work the same way, and their values already fit the
  // 32 bits that FromSigned32 keeps.
  WriteSigned(ColumnIndex, Value, true);
}
void TZRowAccessor::SetShort(int ColumnIndex, std::int8_t Value) {
  WriteSigned(ColumnIndex, Value, true);
}
void TZRowAccessor::SetWord(int ColumnIndex, std::uint16_t Value) {
  WriteSigned(ColumnIndex, Value, true);
}
void TZRowAccessor::SetSmall(int ColumnIndex, std::int16_t Value) {
  WriteSigned(ColumnIndex, Value, true);
}
void TZRowAccessor::SetInt(int ColumnIndex, std::int32_t Value) {
  WriteSigned(ColumnIndex, Value, true);
}
void TZRowAccessor::SetUInt(int ColumnIndex, std::uint32_t Value) {
  // Goes the unsigned way: under FromSigned32, 4000000000 would turn into -294967296.
  WriteUnsigned(ColumnIndex, Value);
}
void TZRowAccessor::SetULong(int ColumnIndex, std::uint64_t Value) {
  WriteUnsigned(ColumnIndex, Value);
}
void TZRowAccessor::SetLong(int ColumnIndex, std::int64_t Value) {
  // FromSigned32 is false here, as it would cut the value down to its low 32 bits.
  WriteSigned(ColumnIndex, Value, false);
}

void TZRowAccessor::WriteFloat(int ColumnIndex, Extended Value, int, const Currency* Exact) {
  // Exact, when given, is the currency that Value was computed from. Decimal and currency columns
  // use it to avoid a round trip through floating point; the other types work from Value.
  if (TypeOf(ColumnIndex) == stBigDecimal) return WriteDecimalText(ColumnIndex, DecimalTextOfFloat(Value, Exact));
  *Flag(ColumnIndex) = bIsNotNull;
  std::uint8_t* P = Slot(ColumnIndex);
  switch (TypeOf(ColumnIndex)) {
    case stBoolean:
      // The test is against zero before any truncation, so 0.5 is true although an integer column
      // would store 0.
      WriteAs<std::int16_t>(P, Value != 0 ? -1 : 0);
      break;
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stULong:
    case stLong:
      // The fraction is cut towards zero, not rounded: 3.9 gives 3 and -3.9 gives -3. WriteSigned
      // then applies its own rules, so narrow columns keep the low bits and stULong goes through
      // the checked conversion.
      WriteSigned(ColumnIndex, Trunc(Value), false);
      break;
    case stFloat:
      WriteAs<float>(P, static_cast<float>(Value));
      break;
    case stDouble:
      WriteAs<double>(P, static_cast<double>(Value));
      break;
    case stCurrency:
      // An exact currency is copied as its scaled integer; other values are rounded to four
      // decimals.
      WriteAs<std::int64_t>(P, Exact != nullptr ? Exact->Scaled : RoundCurrency(Value));
      break;
    case stString:
    case stUnicodeString:
      if (FRaw) {
        SetRawByteString(ColumnIndex, FloatToSqlRaw(Value));
      } else {
        char16_t Buf[64];
        // The returned count, not a terminator, marks the end of the text in Buf.
        const std::int32_t N = FloatToSqlUnicode(Value, Buf);
        SetUnicodeString(ColumnIndex, UnicodeString(Buf, static_cast<std::size_t>(N)));
      }
      break;
    default:
      break;
  }
}

void TZRowAccessor::SetFloat(int ColumnIndex, float Value) {
  WriteFloat(ColumnIndex, Value, 0, nullptr);
}
void TZRowAccessor::SetDouble(int ColumnIndex, double Value) {
  WriteFloat(ColumnIndex, Value, 1, nullptr);
}
void TZRowAccessor::SetBigDecimal(int ColumnIndex, Extended Value) {
  WriteFloat(ColumnIndex, Value, 3, nullptr);
}
void TZRowAccessor::SetCurrency(int ColumnIndex, Currency Value) {
  // Passes both forms of the value: a Scaled of 1234500 goes along as 123.45 and as a pointer to
  // the currency itself. The pointer is to this method's own copy, so it is valid for the length
  // of the call and must not be kept.
  WriteFloat(ColumnIndex, static_cast<Extended>(Value.Scaled) / 10000.0L, 2, &Value);
}

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------

// Part: 0 date, 1 time, 2 timestamp.
void TZRowAccessor::WriteDateOrTime(int ColumnIndex, TDateTime Value, int Part) {
  *Flag(ColumnIndex) = bIsNotNull;
  std::uint8_t* P = Slot(ColumnIndex);
  // Whole days are the date, and the rest is the time. trunc cuts towards zero, so the parts share
  // a sign: 1.75 gives day 1 and time 0.75, while -1.25 gives day -1 and time -0.25.
  const double Day = std::trunc(Value);
  const double Time = Value - Day;
  switch (TypeOf(ColumnIndex)) {
    case stString:
    case stUnicodeString: {
      const TZFormatSettings& F = FConSettings->WriteFormatSettings;
      // The whole Value goes to the formatter, and Part picks which half, or both, becomes text.
      // These texts use WriteFormatSettings, while the parsers below read with
      // DisplayFormatSettings.
      SetString(ColumnIndex, Part == 0   ? DateTimeToUnicodeSQLDate(Value, F, false)
                             : Part == 1 ? TimeColumnToUnicodeSQLTime(Value, F, false)
                                         : DateTimeToUnicodeSQLTimeStamp(Value, F, false));
      break;
    }
    case stDate:
      if (Part != 1) WriteAs<double>(P, Day);
      break;
    case stTime:
      // A time keeps its duration (past a day, below zero: a TIME of some
      // servers); of a date-time it keeps the time of day.
      if (Part != 0) WriteAs<double>(P, Part == 1 ? Value : TimeOfDay(Value));
      break;
    case stTimestamp:
      // A date becomes midnight of its day, and a time is kept as a bare fraction on day zero: a
      // Value of 1.25 is stored as 1 for a date, 0.25 for a time and 1.25 for a timestamp.
      WriteAs<double>(P, Part == 0 ? Day : Part == 1 ? Time : Value);
      break;
    default:
      break;
  }
}

void TZRowAccessor::SetDate(int ColumnIndex, TDateTime Value) {
  WriteDateOrTime(ColumnIndex, Value, 0);
}
void TZRowAccessor::SetTime(int ColumnIndex, TDateTime Value) {
  WriteDateOrTime(ColumnIndex, Value, 1);
}
void TZRowAccessor::SetTimestamp(int ColumnIndex, TDateTime Value) {
  WriteDateOrTime(ColumnIndex, Value, 2);
}

// Tries the form that suits the column first, then a full timestamp of which it keeps the half the
// column needs. It writes the slot only; the caller has already marked the column present.
void TZRowAccessor::ParseDateTimeRaw(int ColumnIndex, const char* Text, std::size_t Len) {
  const TZFormatSettings& F = FConSettings->DisplayFormatSettings;
  bool Failed = false;
  double Result = 0;
  switch (TypeOf(ColumnIndex)) {
    case stDate:
      Result = RawSQLDateToDateTime(Text, Len, F, Failed);
      // Takes "2024-05-06 07:08:09" in a date column: where the date parser fails on it, the
      // timestamp parser reads it and trunc drops the time.
      if (Failed) Result = std::trunc(RawSQLTimeStampToDateTime(Text, Len, F, Failed));
      break;
    case stTime:
      Result = RawSQLTimeToDateTime(Text, Len, F, Failed);
      if (Failed) {
        const double TS = RawSQLTimeStampToDateTime(Text, Len, F, Failed);
        // Only the fraction of the day is kept, so the date in the text does not reach a time
        // column.
        Result = TS - std::trunc(TS);
      }
      break;
    default:
      Result = RawSQLTimeStampToDateTime(Text, Len, F, Failed);
  }
  WriteAs<double>(Slot(ColumnIndex), Result);
}

// The UTF-16 twin of ParseDateTimeRaw, with the same order of attempts. Change both together, or
// the same text will give different values depending on the encoding it came in.
void TZRowAccessor::ParseDateTimeUni(int ColumnIndex, const char16_t* Text, std::size_t Len) {
  const TZFormatSettings& F = FConSettings->DisplayFormatSettings;
  bool Failed = false;
  double Result = 0;
  switch (TypeOf(ColumnIndex)) {
    case stDate:
      Result = UnicodeSQLDateToDateTime(Text, Len, F, Failed);
      if (Failed) Result = std::trunc(UnicodeSQLTimeStampToDateTime(Text, Len, F, Failed));
      break;
    case stTime:
      Result = UnicodeSQLTimeToDateTime(Text, Len, F, Failed);
      if (Failed) {
        const double TS = UnicodeSQLTimeStampToDateTime(Text, Len, F, Failed);
        Result = TS - std::trunc(TS);
      }
      break;
    default:
      Result = UnicodeSQLTimeStampToDateTime(Text, Len, F, Failed);
  }
  WriteAs<double>(Slot(ColumnIndex), Result);
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void TZRowAccessor::SetRawText(int ColumnIndex, const char* Value, std::size_t Len, bool FromPAnsiChar) {
  const TZSQLType T = TypeOf(ColumnIndex);
  // A decimal's text goes into its block without a copy of its own (the
  // road of every decimal a row cache fetches); the block writer copies
  // before it frees, so Value may be a part of the column's own text.
  if (T == stBigDecimal) {
    // A null pointer becomes an empty view of length 0, because a view must not pair null with a
    // non-zero length.
    WriteDecimalText(ColumnIndex, std::string_view(Value != nullptr ? Value : "", Value != nullptr ? Len : 0));
    return;
  }
  *Flag(ColumnIndex) = bIsNotNull;
  std::uint8_t* P = Slot(ColumnIndex);
  // A private, terminated copy for the parsers (Value may point into our own
  // scratch strings).
  const std::string Text = Value != nullptr ? std::string(Value, Len) : std::string();
  switch (T) {
    case stBoolean:
      WriteAs<std::int16_t>(P, StrToBoolEx(Text.c_str(), false, FromPAnsiChar) ? -1 : 0);
      break;
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stInteger:
      // Columns whose values fit a signed 32-bit integer use the 32-bit parser, and text it cannot
      // read gives 0.
      WriteSigned(ColumnIndex, RawToIntDef(Text.c_str(), 0), true);
      break;
    // stLongWord belongs with the 64-bit types here, since a value such as 3000000000 is valid for
    // it but too large for a signed 32-bit parser.
    case stLongWord:
    case stULong:
    case stLong:
      WriteSigned(ColumnIndex, RawToInt64Def(Text.c_str(), 0), false);
      break;
    case stFloat: {
      float V = 0;
      SQLStrToFloatDef(Text.c_str(), 0.0f, V, static_cast<std::int32_t>(Text.size()));
      WriteAs<float>(P, V);
      break;
    }
    case stDouble: {
      double V = 0;
      SQLStrToFloatDef(Text.c_str(), 0.0, V, static_cast<std::int32_t>(Text.size()));
      WriteAs<double>(P, V);
      break;
    }
    case stCurrency: {
      // Text is parsed straight into a currency rather than through a double. Empty text skips the
      // parser and stays 0.
      Currency V{};
      if (!Text.empty())
        SQLStrToFloatDef(Text.c_str(), Currency{}, V, static_cast<std::int32_t>(Text.size()));
      WriteAs<std::int64_t>(P, V.Scaled);
      break;
    }
    case stString:
    case stUnicodeString:
      // In a raw row the bytes are stored as they came, without conversion, so they have to be in
      // the client code page already.
      if (FRaw) {
        InternalSetPAnsiChar(P, Text.data(), static_cast<std::uint32_t>(Text.size()));
      } else {
        UnicodeString W;
        // A converter set in the connection settings is used for strings only. Text given by
        // pointer, or without such a converter, is decoded by PRawToUnicode from FClientCP.
        if (!FromPAnsiChar && FConSettings->ConvFuncs.ZRawToUnicode != nullptr)
          W = FConSettings->ConvFuncs.ZRawToUnicode(Text, FClientCP);
        else
          W = PRawToUnicode(Text.data(), Text.size(), FClientCP);
        InternalSetPWideChar(P, W.data(), static_cast<std::uint32_t>(W.size()));
      }
      break;
    case stBytes:
      InternalSetBytes(P, Text.data(), static_cast<std::uint32_t>(Text.size()));
      break;
    case stGUID:
      // A GUID text has 36 characters, or 38 with its braces. Any other length makes the column
      // null instead of reaching the parser.
      if (Value == nullptr || (Text.size() != 36 && Text.size() != 38))
        SetNull(ColumnIndex);
      else
        ValidGUIDToBinary(Text.c_str(), P);
      break;
    case stDate:
    case stTime:
    case stTimestamp:
      ParseDateTimeRaw(ColumnIndex, Text.data(), Text.size());
      break;
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      // An object already in the slot is updated in place and stays the same object; a new one is
      // made only when the slot is empty.
      IZBlob* Blob = LobAt(ColumnIndex);
      const auto N = static_cast<std::uint32_t>(Text.size());
      if (Blob == nullptr) {
        // A binary column takes the bytes as they are. A character LOB is also told FClientCP, so
        // that it knows how its bytes are encoded.
        if (T == stBinaryStream)
          StoreLob(ColumnIndex, TZAbstractBlob::CreateWithData(Text.data(), static_cast<std::int32_t>(N)));
        else
          StoreLob(ColumnIndex, TZAbstractCLob::CreateWithData(Text.c_str(), N, FClientCP, FConSettings));
      } else if (Blob->IsClob() && T != stBinaryStream) {
        // Text for a character LOB goes in with its code page. Otherwise the bytes are stored
        // undecoded, by SetBuffer or SetString depending on how they arrived.
        Blob->SetPAnsiChar(Text.c_str(), FClientCP, N);
      } else if (FromPAnsiChar) {
        Blob->SetBuffer(Text.data(), static_cast<int>(N));
      } else {
        Blob->SetString(Text);
      }
      break;
    }
    default:
      break;
  }
}

void TZRowAccessor::SetUnicodeText(int ColumnIndex, const char16_t* Value, std::size_t Len, int Form) {
  // Form tells which setter the text came through, and it selects the converters and LOB calls
  // below. A null Value must come with a Len of 0, because the decimal branch puts an empty
  // literal in its place and still uses Len.
  const TZSQLType T = TypeOf(ColumnIndex);
  if (T == stBigDecimal)
    return WriteDecimalText(ColumnIndex, NarrowNumberText(UnicodeString(Value != nullptr ? Value : u"", Len)));
  *Flag(ColumnIndex) = bIsNotNull;
  std::uint8_t* P = Slot(ColumnIndex);
  // A private, terminated copy, so that the parsers have an end to stop at and the text stays
  // valid while the column's old block is replaced.
  const UnicodeString Text = Value != nullptr ? UnicodeString(Value, Len) : UnicodeString();
  switch (T) {
    case stBoolean:
      WriteAs<std::int16_t>(P, StrToBoolEx(Text.c_str(), false, Form == wfPWideChar) ? -1 : 0);
      break;
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stInteger:
      WriteSigned(ColumnIndex, UnicodeToIntDef(Text.c_str(), 0), true);
      break;
    // Split as in SetRawText: stLongWord needs the 64-bit parser for values above 2147483647.
    case stLongWord:
    case stULong:
    case stLong:
      WriteSigned(ColumnIndex, UnicodeToInt64Def(Text.c_str(), 0), false);
      break;
    case stFloat:
    case stDouble:
    case stCurrency: {
      // A UnicodeString for a currency column is parsed straight into the scaled form. The other
      // combinations go through Extended and WriteFloat, which rounds currency to four decimals:
      // "1.23456" is stored as 12346.
      if (Form == wfUnicodeString && T == stCurrency) {
        Currency C{};
        if (!Text.empty())
          SQLStrToFloatDef(Text.c_str(), Currency{}, C, static_cast<std::int32_t>(Text.size()));
        WriteAs<std::int64_t>(P, C.Scaled);
        break;
      }
      Extended E = 0;
      if (!Text.empty())
        SQLStrToFloatDef(Text.c_str(), Extended{0}, E, static_cast<std::int32_t>(Text.size()));
      WriteFloat(ColumnIndex, E, 3, nullptr);
      break;
    }
    case stString:
    case stUnicodeString:
      if (FRaw) {
        RawByteString Raw;
        // zCP_NONE names no encoding, so the direct conversion falls back to the code page of the
        // system. The converters are handed FClientCP unchanged.
        const std::uint16_t CP = FClientCP == zCP_NONE ? ZOSCodePage : FClientCP;
        // Each string form has its own converter. wfPWideChar matches neither test and is
        // converted by PUnicodeToRaw, as is a form whose converter is not set.
        if (Form == wfUnicodeString && FConSettings->ConvFuncs.ZUnicodeToRaw != nullptr)
          Raw = FConSettings->ConvFuncs.ZUnicodeToRaw(Text, FClientCP);
        else if (Form == wfString && FConSettings->ConvFuncs.ZStringToRaw != nullptr)
          Raw = FConSettings->ConvFuncs.ZStringToRaw(Text, FConSettings->CTRL_CP, FClientCP);
        else
          Raw = PUnicodeToRaw(Text.data(), Text.size(), CP);
        InternalSetPAnsiChar(P, Raw.data(), static_cast<std::uint32_t>(Raw.size()));
      } else {
        InternalSetPWideChar(P, Text.data(), static_cast<std::uint32_t>(Text.size()));
      }
      break;
    case stBytes:
      InternalSetBytes(P, StrToBytes(Text));
      break;
    case stGUID:
      // The same length rule as for 8-bit text: 36 characters, or 38 with braces, else the column
      // becomes null.
      if (Value == nullptr || (Text.size() != 36 && Text.size() != 38))
        SetNull(ColumnIndex);
      else
        ValidGUIDToBinary(Text.c_str(), P);
      break;
    case stDate:
    case stTime:
    case stTimestamp:
      ParseDateTimeUni(ColumnIndex, Text.data(), Text.size());
      break;
    case stAsciiStream:
    case stUnicodeStream: {
      IZBlob* Blob = LobAt(ColumnIndex);
      // The pointer form is dealt with completely here. An object that is not a character LOB gets
      // the UTF-16 units as raw bytes, two for each, so 5 units make 10 bytes.
      if (Form == wfPWideChar) {
        if (Blob == nullptr)
          StoreLob(ColumnIndex, TZAbstractCLob::CreateWithData(
                                    Text.c_str(), static_cast<std::uint32_t>(Text.size()), FConSettings));
        else if (Blob->IsClob())
          Blob->SetPWideChar(Text.c_str(), static_cast<std::uint32_t>(Text.size()));
        else
          Blob->SetBuffer(Text.data(), static_cast<int>(2 * Text.size()));
        break;
      }
      // The string forms make sure of an object first, so the calls below can use Blob without a
      // test. It is read again from the slot after StoreLob.
      if (Blob == nullptr) {
        StoreLob(ColumnIndex, NewEmptyLob(ColumnIndex));
        Blob = LobAt(ColumnIndex);
      }
      // A character LOB takes the UTF-16 text itself. A byte LOB needs a choice of bytes: the
      // system code page for wfUnicodeString, StrToBytes for wfString.
      if (Blob->IsClob())
        Blob->SetUnicodeString(Text);
      else if (Form == wfUnicodeString)
        Blob->SetString(PUnicodeToRaw(Text.data(), Text.size(), ZOSCodePage));
      else
        Blob->SetBytes(StrToBytes(Text));
      break;
    }
    case stBinaryStream: {
      if (Form == wfPWideChar) {
        // Pointer text is treated as wfString. The call comes back into this same case once, with
        // a Form that passes the test above, and ends in SetBytes.
        SetUnicodeText(ColumnIndex, Text.c_str(), std::char_traits<char16_t>::length(Text.c_str()), wfString);
        break;
      }
      if (LobAt(ColumnIndex) == nullptr) StoreLob(ColumnIndex, NewEmptyLob(ColumnIndex));
      if (Form == wfUnicodeString)
        LobAt(ColumnIndex)->SetString(PUnicodeToRaw(Text.data(), Text.size(), ZOSCodePage));
      else
        LobAt(ColumnIndex)->SetBytes(StrToBytes(Text));
      break;
    }
    default:
      break;
  }
}

void TZRowAccessor::SetPAnsiChar(int ColumnIndex, const char* Value, const std::size_t* Len) {
  SetRawText(ColumnIndex, Value, Value != nullptr && Len != nullptr ? *Len : 0, true);
}

void TZRowAccessor::SetPAnsiChar(int ColumnIndex, const char* Value) {
  // The length runs up to the first zero byte. Text that holds zero bytes needs the overload with
  // an explicit length.
  const std::size_t Len = Value != nullptr ? std::strlen(Value) : 0;
  SetPAnsiChar(ColumnIndex, Value, &Len);
}

void TZRowAccessor::SetRawByteString(int ColumnIndex, const RawByteString& Value) {
  // Passes data and size, so zero bytes inside the string are part of the value. False marks it as
  // a string, which lets SetRawText use the connection's converter.
  SetRawText(ColumnIndex, Value.data(), Value.size(), false);
}

void TZRowAccessor::SetPWideChar(int ColumnIndex, const char16_t* Value, const std::size_t* Len) {
  std::size_t N = 0;
  // Without a Len the text has to be zero-terminated. A null Value gives length 0, as
  // SetUnicodeText requires.
  if (Value != nullptr) N = Len != nullptr ? *Len : std::char_traits<char16_t>::length(Value);
  SetUnicodeText(ColumnIndex, Value, N, wfPWideChar);
}

void TZRowAccessor::SetUnicodeString(int ColumnIndex, const UnicodeString& Value) {
  // Differs from SetString only in the Form it passes, which changes the converter, the currency
  // parsing and the bytes put into a byte LOB.
  SetUnicodeText(ColumnIndex, Value.c_str(), Value.size(), wfUnicodeString);
}

void TZRowAccessor::SetString(int ColumnIndex, const UnicodeString& Value) {
  SetUnicodeText(ColumnIndex, Value.c_str(), Value.size(), wfString);
}

void TZRowAccessor::SetAnsiString(int ColumnIndex, const AnsiString& Value) {
  // A raw row needs the text in FClientCP, by the connection's converter or the built-in one.
  // Otherwise it is decoded from the system code page to UTF-16.
  if (FRaw) {
    if (FConSettings->ConvFuncs.ZAnsiToRaw != nullptr)
      SetRawByteString(ColumnIndex, FConSettings->ConvFuncs.ZAnsiToRaw(Value, FClientCP));
    else
      SetRawByteString(ColumnIndex, ZConvertAnsiToRaw(Value, FClientCP));
  } else {
    // FUniTemp is scratch space shared with SetUTF8String and overwritten by the next such call.
    // Passing it on by reference works because SetUnicodeText copies the text before it writes.
    FUniTemp = PRawToUnicode(Value.data(), Value.size(), ZOSCodePage);
    SetUnicodeString(ColumnIndex, FUniTemp);
  }
}

void TZRowAccessor::SetUTF8String(int ColumnIndex, const UTF8String& Value) {
  // The same two ways as SetAnsiString, except that the source encoding is fixed as UTF-8.
  if (FRaw) {
    if (FConSettings->ConvFuncs.ZUTF8ToRaw != nullptr)
      SetRawByteString(ColumnIndex, FConSettings->ConvFuncs.ZUTF8ToRaw(Value, FClientCP));
    else
      SetRawByteString(ColumnIndex, ZConvertUTF8ToRaw(Value, FClientCP));
  } else {
    FUniTemp = PRawToUnicode(Value.data(), Value.size(), zCP_UTF8);
    SetUnicodeString(ColumnIndex, FUniTemp);
  }
}

// ---------------------------------------------------------------------------
// Bytes, streams, LOBs, datasets, values
// ---------------------------------------------------------------------------

void TZRowAccessor::SetBytes(int ColumnIndex, const TBytes& Value) {
  SetBytes(ColumnIndex, Value.data(), static_cast<std::uint32_t>(Value.size()));
}

void TZRowAccessor::SetBytes(int ColumnIndex, const void* Buf, std::uint32_t Len) {
  *Flag(ColumnIndex) = bIsNotNull;
  std::uint8_t* P = Slot(ColumnIndex);
  const TZSQLType T = TypeOf(ColumnIndex);
  switch (T) {
    case stString:
    case stUnicodeString: {
      const std::size_t N = Len;
      // Bytes for a text column are taken as text in the client code page, so a UTF-16 row decodes
      // them.
      SetPAnsiChar(ColumnIndex, static_cast<const char*>(Buf), &N);
      break;
    }
    case stBytes:
      InternalSetBytes(P, Buf, Len);
      break;
    case stGUID:
      // The slot takes the 16 bytes as they are, with no reordering of the GUID's fields. Any
      // other length, or a null buffer, makes the column null.
      if (Len == 16 && Buf != nullptr)
        std::memcpy(P, Buf, 16);
      else
        SetNull(ColumnIndex);
      break;
    case stBinaryStream:
      if (IZBlob* Blob = LobAt(ColumnIndex))
        Blob->SetBuffer(Buf, static_cast<int>(Len));
      else
        StoreLob(ColumnIndex, TZAbstractBlob::CreateWithData(Buf, static_cast<std::int32_t>(Len)));
      break;
    default:
      // Column types not listed above, the two character LOB types among them, are refused with an
      // exception that names both types.
      throw EZSQLException(FormatSQLMessage(SConvertionIsNotPossible, ColumnIndex,
                                            ToUTF8(DefineColumnTypeName(T)).c_str(),
                                            ToUTF8(DefineColumnTypeName(stBytes)).c_str()));
  }
}

namespace {

[[noreturn]] void RaiseNotLob(int ColumnIndex, TZSQLType T) {
  throw EZSQLException(
      FormatSQLMessage(SCanNotAccessBlobRecord, ColumnIndex, ToUTF8(DefineColumnTypeName(T)).c_str()));
}

}  // namespace

void TZRowAccessor::SetAsciiStream(int ColumnIndex, TStream* Value) {
  const TZSQLType T = TypeOf(ColumnIndex);
  // The type is checked before the flag is touched, so a refused call leaves the column as it was.
  // The other stream setters and SetBlob keep this order too.
  if (!IsLobType(T)) RaiseNotLob(ColumnIndex, T);
  *Flag(ColumnIndex) = bIsNotNull;
  if (LobAt(ColumnIndex) == nullptr) StoreLob(ColumnIndex, NewEmptyLob(ColumnIndex));
  IZBlob* Blob = LobAt(ColumnIndex);
  // The code page is passed only for a character LOB with AutoEncode off. In the other cases the
  // object receives the stream with no encoding named.
  if (!Blob->IsClob() || FConSettings->AutoEncode)
    Blob->SetStream(Value);
  else
    Blob->SetStream(Value, FClientCP);
}

void TZRowAccessor::SetUnicodeStream(int ColumnIndex, TStream* Value) {
  const TZSQLType T = TypeOf(ColumnIndex);
  if (!IsLobType(T)) RaiseNotLob(ColumnIndex, T);
  *Flag(ColumnIndex) = bIsNotNull;
  if (LobAt(ColumnIndex) == nullptr) StoreLob(ColumnIndex, NewEmptyLob(ColumnIndex));
  IZBlob* Blob = LobAt(ColumnIndex);
  // A character LOB is told that the stream holds UTF-16; a byte LOB takes the bytes without an
  // encoding.
  if (Blob->IsClob())
    Blob->SetStream(Value, zCP_UTF16);
  else
    Blob->SetStream(Value);
}

void TZRowAccessor::SetBinaryStream(int ColumnIndex, TStream* Value) {
  const TZSQLType T = TypeOf(ColumnIndex);
  if (!IsLobType(T)) RaiseNotLob(ColumnIndex, T);
  *Flag(ColumnIndex) = bIsNotNull;
  // No empty object is needed first, since a missing one is built directly from the stream.
  if (IZBlob* Blob = LobAt(ColumnIndex))
    Blob->SetStream(Value);
  else
    StoreLob(ColumnIndex, TZAbstractBlob::CreateWithStream(Value));
}

void TZRowAccessor::SetBlob(int ColumnIndex, const Ref<IZBlob>& Value) {
  const TZSQLType T = TypeOf(ColumnIndex);
  if (!IsLobType(T)) RaiseNotLob(ColumnIndex, T);
  // Replaces the object in the slot instead of writing into the old one as the stream setters do.
  // An empty Ref leaves the column null.
  StoreLob(ColumnIndex, Value);
  *Flag(ColumnIndex) = Value ? bIsNotNull : bIsNull;
}

void TZRowAccessor::SetDataSet(int ColumnIndex, const Ref<IZDataSet>& Value) {
  std::uint8_t* P = Slot(ColumnIndex);
  // A slot read as NULL may still hold a stale pointer only if it was never
  // counted; present slots always hold one reference.
  auto* Old = *Flag(ColumnIndex) == bIsNotNull ? ReadAs<IZDataSet*>(P) : nullptr;
  // The new reference is taken before the old one is given up. When the same dataset is set again,
  // releasing first could drop its last reference and destroy it while it is still needed.
  IZDataSet* New = Value.get();
  if (New != nullptr) New->AddRef();
  WriteAs<IZDataSet*>(P, New);
  // Comes after the slot has its new pointer, so whatever runs during the release no longer finds
  // the old dataset in the row.
  if (Old != nullptr) Old->Release();
  *Flag(ColumnIndex) = Value ? bIsNotNull : bIsNull;
}

void TZRowAccessor::SetValue(int ColumnIndex, const TZVariant& Value) {
  // Each kind of variant goes to the setter of its own type, and conversion to the column's type
  // happens there. A kind with no case leaves the column unchanged.
  switch (Value.VType) {
    case vtNull:
      SetNull(ColumnIndex);
      break;
    case vtBoolean:
      SetBoolean(ColumnIndex, Value.VBoolean);
      break;
    case vtInteger:
      SetLong(ColumnIndex, Value.VInteger);
      break;
    case vtUInteger:
      SetULong(ColumnIndex, Value.VUInteger);
      break;
    case vtFloat:
      SetBigDecimal(ColumnIndex, Value.VFloat);
      break;
    case vtBytes:
      SetBytes(ColumnIndex, Value.VBytes);
      break;
    case vtString:
      SetString(ColumnIndex, Value.VString);
      break;
    case vtAnsiString:
      SetAnsiString(ColumnIndex, Value.VAnsiString);
      break;
    case vtUTF8String:
      SetUTF8String(ColumnIndex, Value.VUTF8String);
      break;
    case vtRawByteString:
      SetRawByteString(ColumnIndex, Value.VRawByteString);
      break;
    case vtUnicodeString:
      SetUnicodeString(ColumnIndex, Value.VUnicodeString);
      break;
    case vtDateTime:
      // The timestamp setter passes the whole value, and the column keeps what it can: a date
      // column the day, a time column the time of day.
      SetTimestamp(ColumnIndex, Value.VDateTime);
      break;
    case vtInterface:
      // An interface that is not a LOB leaves the column as it was, not null.
      if (Ref<IZBlob> Blob = Supports<IZBlob>(Value.VInterface)) SetBlob(ColumnIndex, Blob);
      break;
    case vtCharRec: {
      const TZCharRec& Rec = Value.VCharRec;
      const std::size_t Len = Rec.Len;
      if (Rec.CP == zCP_UTF16 || Rec.CP == zCP_UTF16BE) {
        SetPWideChar(ColumnIndex, static_cast<const char16_t*>(Rec.P), &Len);
      } else if (Rec.CP == FClientCP || Rec.CP == zCP_us_ascii || FClientCP == zCP_us_ascii) {
        // Bytes already in the client code page, or ASCII on either side, are handed over
        // undecoded. Text in another code page is decoded to UTF-16 by its own Rec.CP below,
        // because SetPAnsiChar would read it as FClientCP.
        SetPAnsiChar(ColumnIndex, static_cast<const char*>(Rec.P), &Len);
      } else {
        SetUnicodeString(ColumnIndex, PRawToUnicode(static_cast<const char*>(Rec.P), Len, Rec.CP));
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace tmx
