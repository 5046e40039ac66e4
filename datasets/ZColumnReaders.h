// Readers of one column of a row, by the getters of the result set or of a
// row accessor, shared by the value reads, the sort keys, the search keys
// and the filter: each reads a value and leaves whether it was NULL.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "datasets/ZDecimalVariantManager.h"
#include "platform/classes/CheckedNumbers.h"
#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// A moment read for ordering and comparing (the sort, the filter, Locate): a
// moment no date-time holds gives the day count it keeps, so that it takes
// its place as the server orders it; only a read of the field raises.
template <class Read>
TDateTime OrderedMoment(Read R, bool& IsNull, bool* Kept = nullptr) {
  try {
    return R();
  } catch (const EZValueNotHeld& E) {
    if (!E.KeptDays) throw;
    IsNull = false;
    if (Kept != nullptr) *Kept = true;
    return *E.KeptDays;
  }
}

// A moment's place in time (MomentPlace); a day count kept for a moment no
// date-time holds is its place already.
template <class Read>
double OrderedMomentPlace(Read R, bool& IsNull) {
  bool Kept = false;
  const TDateTime Value = OrderedMoment(R, IsNull, &Kept);
  return Kept ? Value : MomentPlace(Value);
}

// Reads a result-set column for RetrieveDataFields...; null after the read.
struct TResultSetReader {
  IZResultSet* RS;
  int Column;
  bool IsNull = false;
  static constexpr bool BlobsAsBytes = true;
  bool Boolean() { return Done(RS->GetBoolean(Column)); }
  std::int64_t Int() { return Done(RS->GetInt(Column)); }
  std::int64_t Long() { return Done(RS->GetLong(Column)); }
  std::uint64_t ULong() { return Done(RS->GetULong(Column)); }
  Extended Float() { return Done(RS->GetBigDecimal(Column)); }
  TDateTime Timestamp() {
    return OrderedMoment([this] { return Done(RS->GetTimestamp(Column)); }, IsNull);
  }
  double TimestampPlace() {
    return OrderedMomentPlace([this] { return Done(RS->GetTimestamp(Column)); }, IsNull);
  }
  TBytes Bytes() { return Done(RS->GetBytes(Column)); }
  UnicodeString Unicode() { return Done(RS->GetUnicodeString(Column)); }
  UnicodeString String() { return Done(RS->GetString(Column)); }
  double Double() { return Done(RS->GetDouble(Column)); }
  std::int64_t Money() { return Done(RS->GetCurrency(Column).Scaled); }
  // A fixed-places double (MariaDB's DOUBLE(20,4)) gives the text that
  // reads back as its double, not a row's text of a double (15 digits).
  std::string_view DecimalText() {
    if (RS->GetMetaData()->GetColumnType(Column) == stDouble) {
      const double Value = RS->GetDouble(Column);
      IsNull = RS->WasNull();
      DoubleText = IsNull ? std::string() : ShortestFloatText(Value);
      return DoubleText;
    }
    std::size_t Len = 0;
    const char* P = RS->GetPAnsiChar(Column, Len);
    IsNull = RS->WasNull() || P == nullptr;
    return IsNull ? std::string_view() : std::string_view(P, Len);
  }
  std::string DoubleText{};
  float Single() { return Done(RS->GetFloat(Column)); }
  TDateTime Date() {
    return OrderedMoment([this] { return Done(RS->GetDate(Column)); }, IsNull);
  }
  TDateTime Time() {
    return OrderedMoment([this] { return Done(RS->GetTime(Column)); }, IsNull);
  }
  bool Null() { return RS->IsNull(Column); }
  template <class T>
  T Done(T Value) {
    IsNull = RS->WasNull();
    return Value;
  }
};

// Reads a row-accessor column for RetrieveDataFields...
struct TRowReader {
  TZRowAccessor* RA;
  int Column;
  bool IsNull = false;
  static constexpr bool BlobsAsBytes = false;
  bool Boolean() { return RA->GetBoolean(Column, IsNull); }
  // A column of the requested type is read in place.
  std::int64_t Int() {
    std::int32_t Value;
    return RA->ReadFixedSlot(Column, stInteger, Value, IsNull) ? Value : RA->GetInt(Column, IsNull);
  }
  std::int64_t Long() {
    std::int64_t Value;
    return RA->ReadFixedSlot(Column, stLong, Value, IsNull) ? Value : RA->GetLong(Column, IsNull);
  }
  std::uint64_t ULong() { return RA->GetULong(Column, IsNull); }
  Extended Float() { return RA->GetBigDecimal(Column, IsNull); }
  TDateTime Timestamp() {
    return OrderedMoment([this] { return RA->GetTimestamp(Column, IsNull); }, IsNull);
  }
  double TimestampPlace() {
    return OrderedMomentPlace([this] { return RA->GetTimestamp(Column, IsNull); }, IsNull);
  }
  TBytes Bytes() { return RA->GetBytes(Column, IsNull); }
  UnicodeString Unicode() { return RA->GetUnicodeString(Column, IsNull); }
  UnicodeString String() { return RA->GetString(Column, IsNull); }
  double Double() {
    double Value;
    return RA->ReadFixedSlot(Column, stDouble, Value, IsNull) ? Value : RA->GetDouble(Column, IsNull);
  }
  std::int64_t Money() { return RA->GetCurrency(Column, IsNull).Scaled; }
  // A record keeps a decimal as its exact text.
  std::string_view DecimalText() {
    std::size_t Len = 0;
    const char* P = RA->GetPAnsiChar(Column, IsNull, Len);
    IsNull = IsNull || P == nullptr;
    return IsNull ? std::string_view() : std::string_view(P, Len);
  }
  float Single() { return RA->GetFloat(Column, IsNull); }
  TDateTime Date() {
    return OrderedMoment([this] { return RA->GetDate(Column, IsNull); }, IsNull);
  }
  TDateTime Time() {
    return OrderedMoment([this] { return RA->GetTime(Column, IsNull); }, IsNull);
  }
  bool Null() { return RA->IsNull(Column); }
};

// A decimal column's value as the exact text CompareDecimalText orders: the
// text read where it is plain already, else its plain form kept in Scratch
// (or, for text that is no number, as read); empty for NULL.
template <class Reader>
std::string_view ColumnDecimalTextOf(Reader& R, std::string& Scratch) {
  const std::string_view Read = R.DecimalText();
  if (R.IsNull || IsPlainDecimalText(Read)) return Read;
  if (!DecimalOfText(Read, Scratch)) Scratch.assign(Read);
  return Scratch;
}

}  // namespace tmx
