#include "datasets/ZSortKeys.h"

#include "datasets/ZColumnReaders.h"
#include "datasets/ZDecimalVariantManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"

namespace tmx {

namespace {

// Up to four integer or float keys of one row with the row's position.
// Each key is encoded so that plain unsigned order is the order its column
// sorts in (direction included), and NULL is a rank of its own (before
// every value ascending, after it descending). The records are then sorted
// by their bytes, least significant digit first, each pass stable: no key
// comparison per pair, equal keys keep their order, and the time grows with
// the rows alone, whatever the keys.
template <std::size_t N>
struct TFixedKeys {
  std::uint64_t Slots[N];
  std::uint32_t Row;
  std::uint8_t Ranks[N];
};

// Byte Digit of a record's sort key, the least significant first: the eight
// bytes of the last key's slot, then its rank, then those of the key before.
template <std::size_t N>
unsigned KeyByte(const TFixedKeys<N>& R, std::size_t Digit) {
  const std::size_t C = N - 1 - Digit / 9, Byte = Digit % 9;
  return Byte < 8 ? static_cast<unsigned>((R.Slots[C] >> (8 * Byte)) & 0xFF) : R.Ranks[C];
}

// Stable counting passes by each byte of the keys, least significant first;
// the counts of every byte are taken in one read of the records, and a byte
// that all records share costs no pass.
template <std::size_t N>
void SortByKeyBytes(std::vector<TFixedKeys<N>>& Records) {
  if (Records.size() < 2) return;
  constexpr std::size_t Digits = 9 * N;
  std::vector<std::array<std::size_t, 256>> Counts(Digits);
  for (const TFixedKeys<N>& R : Records)
    for (std::size_t Digit = 0; Digit < Digits; ++Digit) ++Counts[Digit][KeyByte(R, Digit)];
  std::vector<TFixedKeys<N>> Buffer;
  for (std::size_t Digit = 0; Digit < Digits; ++Digit) {
    std::array<std::size_t, 256>& Starts = Counts[Digit];
    if (Starts[KeyByte(Records.front(), Digit)] == Records.size()) continue;
    std::size_t Next = 0;
    for (std::size_t& Start : Starts) Next += std::exchange(Start, Next);
    Buffer.resize(Records.size());
    for (const TFixedKeys<N>& R : Records) Buffer[Starts[KeyByte(R, Digit)]++] = R;
    Records.swap(Buffer);
  }
}

constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;

std::uint64_t OrderedInteger(std::int64_t Value) {
  return static_cast<std::uint64_t>(Value) ^ SignBit;
}

// As CompareFloatTotal orders doubles: -0 equal to 0, every NaN equal to
// every other and after +infinity.
std::uint64_t OrderedFloat(double Value) {
  if (Value != Value) return ~std::uint64_t{0};
  if (Value == 0) Value = 0;
  std::uint64_t Bits;
  std::memcpy(&Bits, &Value, sizeof Bits);
  return (Bits & SignBit) != 0 ? ~Bits : Bits | SignBit;
}

}  // namespace

struct TZSortKeys::TKeyColumn {
  enum TKind { kInteger, kFloat, kDecimal, kText, kBytes };

  TKeyColumn(TField* Field, bool Descending)
      : Type(Field->DataType()), Column(Field->FieldNo()), Kind(KindOf(Type)), Descending(Descending) {}

  static TKind KindOf(TFieldType Type) {
    if (IsNarrowIntegerFieldType(Type)) return kInteger;
    switch (Type) {
      case ftBoolean:
      case ftLargeint:
      case ftLongWord:
      case ftBCD:
        return kInteger;
      case ftFloat:
      case ftSingle:
      case ftCurrency:
      case ftDate:
      case ftTime:
      case ftDateTime:
        return kFloat;
      case ftExtended:
      case ftFMTBcd:
        return kDecimal;
      case ftBytes:
      case ftVarBytes:
      case ftBlob:
      case ftGraphic:
        return kBytes;
      default:
        return kText;
    }
  }

  // Calls Do with the vector of values of the column's kind.
  template <class F>
  void OnValues(F&& Do) {
    switch (Kind) {
      case kInteger:
        return Do(Integers);
      case kFloat:
        return Do(Floats);
      case kDecimal:
        return Do(Decimals);
      case kText:
        return Do(Texts);
      case kBytes:
        return Do(Bytes);
    }
  }

  void Reserve(std::size_t Count) {
    Nulls.reserve(Count);
    OnValues([Count](auto& Values) { Values.reserve(Count); });
  }

  template <class Reader>
  std::int64_t ReadInteger(Reader& R) const {
    return Type == ftBoolean ? (R.Boolean() ? 1 : 0) : Type == ftBCD ? R.Money() : R.Long();
  }
  template <class Reader>
  double ReadFloat(Reader& R) const {
    // A time is a signed count of days (MariaDB's "-00:00:01"), no date-time.
    if (Type == ftTime) return ToTheMillisecond(R.Timestamp());
    return Type == ftDate || Type == ftDateTime ? ToTheMillisecond(R.TimestampPlace()) : R.Double();
  }
  // A moment orders by the whole milliseconds the record keeps of it: a
  // value set in a field and the same value read from the server may differ
  // in their last bits (each reckons the fraction of a day its own way),
  // and the server finds them equal. A day count too large for milliseconds
  // orders as it is.
  static double ToTheMillisecond(double Days) {
    if (!(std::fabs(Days) < 1e12)) return Days;
    return static_cast<double>(std::llround(Days * 86400000.0)) / 86400000.0;
  }

  // The key of an integer or float column as its record holds it.
  template <class Reader>
  void Encode(Reader& R, std::uint64_t& Slot, std::uint8_t& Rank) const {
    const std::uint64_t Value = Kind == kInteger ? OrderedInteger(ReadInteger(R)) : OrderedFloat(ReadFloat(R));
    SetEncoded(R.IsNull, Value, Slot, Rank);
  }
  void EncodeFromSlot(const std::uint8_t* Columns, std::uint64_t& Slot, std::uint8_t& Rank) const {
    const std::uint8_t* Flag = Columns + Offset;
    const bool IsNull = *Flag == bIsNull;
    const std::uint64_t Value = IsNull                  ? 0
                                : SlotType == stInteger ? OrderedInteger(SlotValue<std::int32_t>(Flag + 1))
                                : SlotType == stLong    ? OrderedInteger(SlotValue<std::int64_t>(Flag + 1))
                                                        : OrderedFloat(SlotValue<double>(Flag + 1));
    SetEncoded(IsNull, Value, Slot, Rank);
  }
  // NULL ranks before every value ascending and after it descending; a
  // descending value is reversed bit by bit.
  void SetEncoded(bool IsNull, std::uint64_t Value, std::uint64_t& Slot, std::uint8_t& Rank) const {
    const std::uint8_t NullRank = Descending ? 1 : 0;
    Rank = IsNull ? NullRank : NullRank ^ 1;
    Slot = IsNull ? 0 : Descending ? ~Value : Value;
  }

  template <class Reader>
  void Add(Reader& R) {
    switch (Kind) {
      case kInteger:
        Integers.push_back(ReadInteger(R));
        break;
      case kFloat:
        Floats.push_back(ReadFloat(R));
        break;
      case kDecimal: {
        std::string Text;
        const std::string_view Read = R.DecimalText();
        if (!R.IsNull && !DecimalOfText(Read, Text)) Text = "NaN";
        Decimals.push_back(std::move(Text));
        break;
      }
      case kText:
        Texts.push_back(Type == ftWideString || Type == ftWideMemo ? R.Unicode() : R.String());
        break;
      case kBytes:
        Bytes.push_back(R.Bytes());
        break;
    }
    Nulls.push_back(R.IsNull ? 1 : 0);
  }

  // A field without a column in the record.
  void AddNull() {
    OnValues([](auto& Values) { Values.emplace_back(); });
    Nulls.push_back(1);
  }

  // Ascending, NULL first.
  int Compare(std::size_t A, std::size_t B) const {
    if (Nulls[A] != 0 || Nulls[B] != 0) return int{Nulls[B]} - int{Nulls[A]};
    switch (Kind) {
      case kInteger:
        return Integers[A] < Integers[B] ? -1 : Integers[A] > Integers[B] ? 1 : 0;
      case kFloat:
        return CompareFloatTotal(Floats[A], Floats[B]);
      case kDecimal:
        return CompareDecimalText(Decimals[A], Decimals[B]);
      case kText:
        return ZLocaleCompare(Texts[A], Texts[B]);
      case kBytes: {
        const TBytes &X = Bytes[A], &Y = Bytes[B];
        const std::size_t Common = std::min(X.size(), Y.size());
        const int C = Common == 0 ? 0 : std::memcmp(X.data(), Y.data(), Common);
        if (C != 0) return C < 0 ? -1 : 1;
        return X.size() < Y.size() ? -1 : X.size() > Y.size() ? 1 : 0;
      }
    }
    return 0;
  }

  // The slot type of the column when a getter of the key's kind reads it
  // unchanged (stUnknown: read through the getters).
  TZSQLType InPlaceSlotType(TZSQLType ColumnType) const {
    if (Kind == kInteger && Type != ftBoolean && Type != ftBCD && (ColumnType == stInteger || ColumnType == stLong))
      return ColumnType;
    if (Kind == kFloat && Type != ftDate && Type != ftTime && Type != ftDateTime && ColumnType == stDouble)
      return ColumnType;
    return stUnknown;
  }


  TFieldType Type;
  int Column;
  TKind Kind;
  bool Descending;
  // Bound by ReadsInPlace: the column's offset in the row buffers and its
  // slot's type.
  int Offset = -1;
  TZSQLType SlotType = stUnknown;
  std::vector<std::uint8_t> Nulls;
  std::vector<std::int64_t> Integers;
  std::vector<double> Floats;
  std::vector<std::string> Decimals;
  std::vector<UnicodeString> Texts;
  std::vector<TBytes> Bytes;
};

// The records of up to four integer or float keys, encoded as each row's
// keys are added.
struct TZSortKeys::TFixedRecords {
  std::variant<std::vector<TFixedKeys<1>>, std::vector<TFixedKeys<2>>, std::vector<TFixedKeys<3>>,
               std::vector<TFixedKeys<4>>>
      Records;
};

namespace {

template <std::size_t N>
void StartFixedRecords(std::variant<std::vector<TFixedKeys<1>>, std::vector<TFixedKeys<2>>,
                                    std::vector<TFixedKeys<3>>, std::vector<TFixedKeys<4>>>& Records,
                       std::size_t RowCount) {
  Records.template emplace<N - 1>().reserve(RowCount);
}

}  // namespace

TZSortKeys::TZSortKeys(const TZFieldRefs& Fields, const std::vector<bool>& Descending, std::size_t RowCount) {
  for (std::size_t I = 0; I < Fields.size(); ++I)
    FColumns.push_back(std::make_unique<TKeyColumn>(Fields[I], Descending.at(I)));
  const bool Fixed = std::all_of(FColumns.begin(), FColumns.end(), [](const auto& Column) {
    return Column->Kind == TKeyColumn::kInteger || Column->Kind == TKeyColumn::kFloat;
  });
  if (Fixed && !FColumns.empty() && FColumns.size() <= 4 && RowCount <= UINT32_MAX) {
    FFixed = std::make_unique<TFixedRecords>();
    switch (FColumns.size()) {
      case 1:
        StartFixedRecords<1>(FFixed->Records, RowCount);
        break;
      case 2:
        StartFixedRecords<2>(FFixed->Records, RowCount);
        break;
      case 3:
        StartFixedRecords<3>(FFixed->Records, RowCount);
        break;
      default:
        StartFixedRecords<4>(FFixed->Records, RowCount);
        break;
    }
    return;
  }
  for (const auto& Column : FColumns) Column->Reserve(RowCount);
}

TZSortKeys::~TZSortKeys() = default;

std::size_t TZSortKeys::Count() const {
  if (FFixed) return std::visit([](const auto& Records) { return Records.size(); }, FFixed->Records);
  return FColumns.empty() ? 0 : FColumns[0]->Nulls.size();
}

// Appends one row: key C is encoded by EncodeKey(C, Slot, Rank) on the road
// of fixed records, else added to its column by AddKey(C).
template <class EncodeKey, class AddKey>
void TZSortKeys::AddRow(EncodeKey&& Encode, AddKey&& Add) {
  if (!FFixed) {
    for (std::size_t C = 0; C < FColumns.size(); ++C) Add(C);
    return;
  }
  std::visit(
      [&](auto& Records) {
        auto& Record = Records.emplace_back();
        Record.Row = static_cast<std::uint32_t>(Records.size() - 1);
        for (std::size_t C = 0; C < std::size(Record.Slots); ++C) Encode(C, Record.Slots[C], Record.Ranks[C]);
      },
      FFixed->Records);
}

void TZSortKeys::AddFromResultSet(IZResultSet* ResultSet) {
  AddRow(
      [&](std::size_t C, std::uint64_t& Slot, std::uint8_t& Rank) {
        TResultSetReader Reader{ResultSet, FColumns[C]->Column};
        FColumns[C]->Encode(Reader, Slot, Rank);
      },
      [&](std::size_t C) {
        TResultSetReader Reader{ResultSet, FColumns[C]->Column};
        FColumns[C]->Add(Reader);
      });
}

void TZSortKeys::AddFromRowAccessor(TZRowAccessor* RowAccessor, const TIntegerDynArray& FieldIndices) {
  AddRow(
      [&](std::size_t C, std::uint64_t& Slot, std::uint8_t& Rank) {
        if (FieldIndices.at(C) < 1) return FColumns[C]->SetEncoded(true, 0, Slot, Rank);
        TRowReader Reader{RowAccessor, FieldIndices.at(C)};
        FColumns[C]->Encode(Reader, Slot, Rank);
      },
      [&](std::size_t C) {
        if (FieldIndices.at(C) < 1) return FColumns[C]->AddNull();
        TRowReader Reader{RowAccessor, FieldIndices.at(C)};
        FColumns[C]->Add(Reader);
      });
}

bool TZSortKeys::ReadsInPlace(TZRowAccessor* Row) {
  if (!FFixed) return false;
  for (const auto& Column : FColumns) {
    Column->Offset = -1;
    if (Column->Column < 1 || Column->Column > Row->ColumnCount()) return false;
    Column->SlotType = Column->InPlaceSlotType(Row->GetColumnType(Column->Column));
    if (Column->SlotType == stUnknown) return false;
    Column->Offset = Row->GetColumnOffSet(Column->Column);
  }
  return true;
}

void TZSortKeys::AddFromBuffer(PZRowBuffer Buffer) {
  AddRow([&](std::size_t C, std::uint64_t& Slot,
             std::uint8_t& Rank) { FColumns[C]->EncodeFromSlot(Buffer->Columns, Slot, Rank); },
         [](std::size_t) {});
}

bool TZSortKeys::Less(std::size_t A, std::size_t B) const {
  for (const auto& Column : FColumns) {
    const int C = Column->Compare(A, B);
    if (C != 0) return Column->Descending ? C > 0 : C < 0;
  }
  return false;
}

template <class Each>
void TZSortKeys::VisitInOrder(Each&& Visit) {
  if (FFixed) {
    std::visit(
        [&](auto& Records) {
          SortByKeyBytes(Records);
          for (std::size_t Position = 0; Position < Records.size(); ++Position)
            Visit(Position, std::size_t{Records[Position].Row});
        },
        FFixed->Records);
    return;
  }
  std::vector<std::size_t> Order(FColumns.empty() ? 0 : FColumns[0]->Nulls.size());
  std::iota(Order.begin(), Order.end(), std::size_t{0});
  std::stable_sort(Order.begin(), Order.end(), [this](std::size_t A, std::size_t B) { return Less(A, B); });
  for (std::size_t Position = 0; Position < Order.size(); ++Position) Visit(Position, Order[Position]);
}

std::vector<std::size_t> TZSortKeys::Order() {
  std::vector<std::size_t> Order(Count());
  VisitInOrder([&Order](std::size_t Position, std::size_t Row) { Order[Position] = Row; });
  return Order;
}

void TZSortKeys::SortRows(std::vector<int>& Rows) {
  std::vector<int> Sorted(Rows.size());
  VisitInOrder([&](std::size_t Position, std::size_t Row) { Sorted[Position] = Rows.at(Row); });
  Rows.swap(Sorted);
}

}  // namespace tmx
