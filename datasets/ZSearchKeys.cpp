#include "datasets/ZSearchKeys.h"

#include "datasets/ZColumnReaders.h"
#include "datasets/ZDecimalVariantManager.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "src/core/ZMatchPattern.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"

namespace tmx {

namespace {

bool IsIntegerType(TZSQLType Type) {
  return Type >= stByte && Type <= stLong;
}
bool IsFloatType(TZSQLType Type) {
  return Type >= stFloat && Type <= stBigDecimal;
}
bool IsDateType(TZSQLType Type) {
  return Type >= stDate && Type <= stTimestamp;
}

TZSQLType ColumnType(IZResultSet* ResultSet, int Column) {
  return ResultSet->GetMetaData()->GetColumnType(Column);
}

// A float column's value equals a key (rounded to the column's precision
// by FloatKeyOf) as the filters compare them: exactly, NaN equal to NaN.
bool FloatKeyMatches(double Value, double Key) {
  return CompareFloatTotal(Value, Key) == 0;
}

// Two places in time (MomentPlace), or two times, are the same to the
// millisecond, as the dataset keeps them: the drivers reckon a moment's fraction of a day
// by roads of their own, so the same time may differ in its last bits (an
// infinity only equals itself).
bool SameMoment(double A, double B) {
  if (!std::isfinite(A) || !std::isfinite(B)) return A == B;
  return std::llround(A * 86400000.0) == std::llround(B * 86400000.0);
}

// The first Len characters of Text equal Key; Text must hold them.
bool StartsWithKey(const UnicodeString& Text, const UnicodeString& Key) {
  return Text.size() >= Key.size() && Text.compare(0, Key.size(), Key) == 0;
}

}  // namespace

namespace {

// The type a key of Field is compared as: a decimal field's column by exact
// value whatever the column holds (a small DECIMAL is kept as a double).
TZSQLType KeyColumnType(const TField* Field, IZResultSet* ResultSet) {
  if (IsDecimalField(Field)) return stBigDecimal;
  const int Column = Field->FieldNo();
  return Column >= 1 ? ColumnType(ResultSet, Column) : ConvertDatasetToDbcType(Field->DataType());
}

}  // namespace

void PrepareValuesForComparison(const TZFieldRefs& FieldRefs, TZVariantDynArray& KeyValues,
                                IZResultSet* ResultSet, bool PartialKey, bool CaseInsensitive) {
  IZVariantManager* VM = SoftVarManager();
  for (std::size_t i = 0; i < FieldRefs.size() && i < KeyValues.size(); ++i) {
    TZVariant& Key = KeyValues[i];
    if (VM->IsNull(Key)) continue;
    const TZSQLType Type = KeyColumnType(FieldRefs[i], ResultSet);
    if (PartialKey || Type == stUnicodeString ||
        !(Type == stBoolean || IsIntegerType(Type) || IsFloatType(Type) || IsDateType(Type))) {
      UnicodeString Text = VM->GetAsUnicodeString(Key);
      if (CaseInsensitive) Text = LocaleUpperCase(Text);
      Key = Type == stUnicodeString ? EncodeUnicodeString(Text) : EncodeString(Text);
    } else if (Type == stBoolean) {
      Key = VM->Convert(Key, vtBoolean);
    } else if (IsIntegerType(Type)) {
      // A key that is no integer of the 64-bit range matches no row.
      std::int64_t Integer;
      if (ExactInt64Of(Key, Integer)) Key = EncodeInteger(Integer);
    } else if (Type == stBigDecimal) {
      // A decimal column is matched by exact value: the key becomes its
      // exact text (a key that is no number matches no row).
      std::string Text;
      Key = ExactDecimalTextOf(Key, Text) ? EncodeRawByteString(Text) : EncodeBoolean(false);
    } else if (IsFloatType(Type)) {
      // A float column's key is rounded by the search keys, from its text.
    } else {
      // A moment key in text may be a duration or a moment no date-time
      // holds: read as the column keeps such values.
      Key = MomentValueOf(*VM, Key);
    }
  }
}

std::vector<TZSQLType> ColumnTypesOf(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet) {
  std::vector<TZSQLType> Types;
  for (const TField* Field : FieldRefs)
    Types.push_back(Field->FieldNo() >= 1 ? KeyColumnType(Field, ResultSet) : stUnknown);
  return Types;
}

struct TZSearchKeys::TKey {
  int Column = 0;
  TZSQLType Type = stUnknown;
  bool IsNull = false;
  bool Boolean = false;
  std::int64_t Integer = 0;
  double Float = 0;
  double Place = 0;  // a moment's place in time, a time's value
  UnicodeString Text;
  std::string Decimal;
  // A key that is no value of its column's type (no integer for an integer
  // column, no number for a decimal one) matches no row.
  bool NoValue = false;
};

TZSearchKeys::TZSearchKeys(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
                           const TZVariantDynArray& KeyValues, bool PartialKey, bool CaseInsensitive)
    : FPartialKey(PartialKey), FCaseInsensitive(CaseInsensitive) {
  IZVariantManager* VM = SoftVarManager();
  for (std::size_t i = 0; i < FieldRefs.size() && i < KeyValues.size(); ++i) {
    const TZVariant& Value = KeyValues[i];
    TKey Key;
    Key.Column = FieldRefs[i]->FieldNo();
    Key.Type = ColumnTypes[i];
    Key.IsNull = VM->IsNull(Value);
    if (Key.Column >= 1 && !Key.IsNull) {
      if (PartialKey) {
        Key.Text = VM->GetAsUnicodeString(Value);
      } else if (Key.Type == stBoolean) {
        Key.Boolean = VM->GetAsBoolean(Value);
      } else if (Key.Type == stULong) {
        // An unsigned 64-bit column holds values past 2^63: compared by
        // exact value.
        Key.NoValue = !ExactDecimalTextOf(Value, Key.Decimal) || !IsPlainDecimalText(Key.Decimal);
      } else if (IsIntegerType(Key.Type)) {
        Key.NoValue = !ExactInt64Of(Value, Key.Integer);
      } else if (Key.Type == stBigDecimal) {
        Key.NoValue = Value.VType != vtRawByteString;
        if (!Key.NoValue) Key.Decimal = Value.VRawByteString;
      } else if (Key.Type == stFloat || Key.Type == stDouble) {
        Key.NoValue = !FloatKeyOf(Value, Key.Type == stFloat, Key.Float);
      } else if (Key.Type == stCurrency) {
        // Money is matched by exact value, as a decimal.
        Key.NoValue = !ExactDecimalTextOf(Value, Key.Decimal) || !IsPlainDecimalText(Key.Decimal);
      } else if (IsDateType(Key.Type)) {
        Key.Place = MomentPlaceOf(*VM, Value, Key.Type == stTime);
      } else {
        Key.Text = VM->GetAsUnicodeString(Value);
      }
    }
    FKeys.push_back(std::move(Key));
  }
}

TZSearchKeys::~TZSearchKeys() = default;

template <class MakeReader>
bool TZSearchKeys::Match(MakeReader&& ReaderOf) const {
  for (const TKey& Key : FKeys) {
    if (Key.Column < 1) return false;
    auto R = ReaderOf(Key.Column);
    const bool ColumnIsNull = R.Null();
    if (Key.IsNull) {
      if (!ColumnIsNull) return false;
      continue;
    }
    if (ColumnIsNull || Key.NoValue) return false;
    bool Equal = false;
    if (FPartialKey) {
      UnicodeString Text = Key.Type == stUnicodeString ? R.Unicode() : R.String();
      if (FCaseInsensitive) Text = LocaleUpperCase(Text);
      Equal = StartsWithKey(Text, Key.Text);
    } else if (Key.Type == stBoolean) {
      Equal = R.Boolean() == Key.Boolean;
    } else if (Key.Type == stULong) {
      Equal = CompareDecimalText(std::to_string(R.ULong()), Key.Decimal) == 0;
    } else if (IsIntegerType(Key.Type)) {
      Equal = R.Long() == Key.Integer;
    } else if (Key.Type == stBigDecimal) {
      std::string Scratch;
      Equal = CompareDecimalText(ColumnDecimalTextOf(R, Scratch), Key.Decimal) == 0;
    } else if (Key.Type == stFloat || Key.Type == stDouble) {
      Equal = FloatKeyMatches(Key.Type == stFloat ? R.Single() : R.Double(), Key.Float);
    } else if (Key.Type == stCurrency) {
      Equal = CompareDecimalText(CurrencyDecimalText(Currency::FromScaled(R.Money())), Key.Decimal) == 0;
    } else if (IsDateType(Key.Type)) {
      // A time is a duration, a date or a date-time a place in time.
      Equal = SameMoment(Key.Type == stTime ? R.Timestamp() : R.TimestampPlace(), Key.Place);
    } else {
      UnicodeString Text = R.Unicode();
      if (FCaseInsensitive) Text = LocaleUpperCase(Text);
      Equal = Text == Key.Text;
    }
    if (!Equal || R.IsNull) return false;
  }
  return true;
}

bool TZSearchKeys::MatchResultSet(IZResultSet* ResultSet) const {
  return Match([ResultSet](int Column) { return TResultSetReader{ResultSet, Column}; });
}

bool TZSearchKeys::MatchRow(TZRowAccessor* Row) const {
  return Match([Row](int Column) { return TRowReader{Row, Column}; });
}

bool TZSearchKeys::ReadsInPlace(TZRowAccessor* Row) {
  FSlotKeys.clear();
  if (FPartialKey) return false;
  for (const TKey& Key : FKeys) {
    if (Key.Column < 1 || Key.Column > Row->ColumnCount() || Key.NoValue) return false;
    const TZSQLType ColumnType = Row->GetColumnType(Key.Column);
    // The slots that the getter Match calls (GetLong, GetBigDecimal) reads
    // unchanged; a NULL key reads only the flag.
    const bool InPlace =
        Key.IsNull || (Key.Type == ColumnType &&
                       (ColumnType == stInteger || ColumnType == stLong || ColumnType == stDouble));
    if (!InPlace) return false;
    FSlotKeys.push_back(
        TSlotKey{Row->GetColumnOffSet(Key.Column), ColumnType, Key.IsNull, Key.Integer, Key.Float});
  }
  return true;
}

bool TZSearchKeys::KeyMatches(const TSlotKey& Key, PZRowBuffer Buffer) {
  const std::uint8_t* Flag = Buffer->Columns + Key.Offset;
  const bool ColumnIsNull = *Flag == bIsNull;
  if (Key.IsNull || ColumnIsNull) return Key.IsNull == ColumnIsNull;
  const std::uint8_t* Slot = Flag + 1;
  if (Key.Type == stInteger) return SlotValue<std::int32_t>(Slot) == Key.Integer;
  if (Key.Type == stLong) return SlotValue<std::int64_t>(Slot) == Key.Integer;
  return FloatKeyMatches(SlotValue<double>(Slot), Key.Float);
}

bool TZSearchKeys::MatchBuffer(PZRowBuffer Buffer) const {
  for (const TSlotKey& Key : FSlotKeys)
    if (!KeyMatches(Key, Buffer)) return false;
  return true;
}

namespace {

// How many rows ahead a pass over the rows in place asks for a buffer.
constexpr std::size_t RowsReadAhead = 64;

template <class Matches>
std::size_t FirstMatching(std::span<const PZRowBuffer> Rows, const std::vector<int>& RowNos, std::size_t From,
                          bool& Matched, Matches&& BufferMatches) {
  auto BufferOf = [&Rows](int RowNo) {
    return RowNo >= 1 && static_cast<std::size_t>(RowNo) <= Rows.size()
               ? Rows[static_cast<std::size_t>(RowNo - 1)]
               : nullptr;
  };
  std::size_t I = From;
  for (; I < RowNos.size(); ++I) {
    const PZRowBuffer Buffer = BufferOf(RowNos[I]);
    if (Buffer == nullptr) break;
    // The buffers are read one after another: the one RowsReadAhead rows on
    // is asked for before it is reached.
    if (I + RowsReadAhead < RowNos.size()) __builtin_prefetch(BufferOf(RowNos[I + RowsReadAhead]));
    if (BufferMatches(Buffer)) {
      Matched = true;
      break;
    }
  }
  return I;
}

// Whether a buffer's integer slot at offset At (of type Slot) holds Value.
template <class Slot>
auto SlotEquals(int At, std::int64_t Value) {
  return [At, Value](PZRowBuffer Buffer) {
    const std::uint8_t* Flag = Buffer->Columns + At;
    return *Flag != bIsNull && SlotValue<Slot>(Flag + 1) == Value;
  };
}

}  // namespace

std::size_t TZSearchKeys::FindInBuffers(std::span<const PZRowBuffer> Rows, const std::vector<int>& RowNos,
                                        std::size_t From, bool& Matched) const {
  // One key, the common search, is kept in registers for the pass, with
  // its test chosen once for an integer slot.
  if (FSlotKeys.size() == 1) {
    const TSlotKey Key = FSlotKeys[0];
    if (!Key.IsNull && Key.Type == stInteger)
      return FirstMatching(Rows, RowNos, From, Matched, SlotEquals<std::int32_t>(Key.Offset, Key.Integer));
    if (!Key.IsNull && Key.Type == stLong)
      return FirstMatching(Rows, RowNos, From, Matched, SlotEquals<std::int64_t>(Key.Offset, Key.Integer));
    return FirstMatching(Rows, RowNos, From, Matched,
                         [Key](PZRowBuffer Buffer) { return KeyMatches(Key, Buffer); });
  }
  return FirstMatching(Rows, RowNos, From, Matched,
                       [this](PZRowBuffer Buffer) { return MatchBuffer(Buffer); });
}

bool CompareFieldsFromResultSet(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
                                const TZVariantDynArray& KeyValues, IZResultSet* ResultSet, bool PartialKey,
                                bool CaseInsensitive) {
  return TZSearchKeys(FieldRefs, ColumnTypes, KeyValues, PartialKey, CaseInsensitive)
      .MatchResultSet(ResultSet);
}

namespace {

// Keys are compared with values as the filters compare them: a float at its
// precision and exactly, a decimal by exact value.
const IZVariantManager& KeyManager() {
  static const Ref<IZVariantManager> Manager = MakeRef<TZDecimalVariantManager>();
  return *Manager;
}

}  // namespace

bool CompareDataFields(const TZVariantDynArray& KeyValues, const TZVariantDynArray& RowValues,
                       bool PartialKey, bool CaseInsensitive) {
  IZVariantManager* VM = SoftVarManager();
  for (std::size_t i = 0; i < KeyValues.size() && i < RowValues.size(); ++i) {
    const TZVariant& Key = KeyValues[i];
    const TZVariant& Row = RowValues[i];
    const bool Text = Key.VType == vtString || Key.VType == vtUnicodeString;
    if (CaseInsensitive || PartialKey) {
      UnicodeString KeyText = Text ? VM->GetAsUnicodeString(Key) : U16(VM->GetAsAnsiString(Key));
      UnicodeString RowText = Text ? VM->GetAsUnicodeString(Row) : U16(VM->GetAsAnsiString(Row));
      if (CaseInsensitive) {
        KeyText = LocaleUpperCase(KeyText);
        RowText = LocaleUpperCase(RowText);
      }
      const bool Equal = PartialKey ? StartsWithKey(RowText, KeyText) : KeyText == RowText;
      if (!Equal) return false;
    } else if (KeyManager().Compare(Key, Row) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace tmx
