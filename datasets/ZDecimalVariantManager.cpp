#include "datasets/ZDecimalVariantManager.h"

#include "datasets/ZColumnReaders.h"
#include "datasets/ZDatasetUtils.h"

#include <charconv>
#include <limits>
#include <system_error>
#include <optional>
#include <string>
#include <string_view>

#include "platform/classes/CheckedNumbers.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcMomentText.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcTimeDuration.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

bool DecimalOfText(std::string_view Text, std::string& Out) {
  if (IsPlainDecimalText(Text)) {
    Out.assign(Text);
    return true;
  }
  if (PlainDecimalOf(Text, Out)) return true;
  Out = NonFiniteDecimalText(Text);
  return Out != "0";
}

namespace {

bool IsTextKind(TZVariantType Type) {
  return Type == vtString || Type == vtUnicodeString || Type == vtAnsiString || Type == vtUTF8String ||
         Type == vtRawByteString;
}

}  // namespace

// A floating value that carries the text it was read from.
bool CarriesDecimalText(const TZVariant& Value) {
  return Value.VType == vtFloat && !Value.VString.empty();
}

// ASCII text (number text) as the UTF-16 a variant's text slot holds.
UnicodeString AsciiToU16(std::string_view Text) {
  return UnicodeString(Text.begin(), Text.end());
}

namespace {

const TZNonFiniteFloatTexts& NonFiniteWords() {
  static const TZNonFiniteFloatTexts Words{"NaN", "Infinity", "-Infinity"};
  return Words;
}

}  // namespace

bool ExactDecimalTextOf(const TZVariant& Value, std::string& Text) {
  switch (Value.VType) {
    case vtInteger:
      Text = std::to_string(Value.VInteger);
      return true;
    case vtUInteger:
      Text = std::to_string(Value.VUInteger);
      return true;
    case vtFloat:
      if (CarriesDecimalText(Value)) return DecimalOfText(U8(Value.VString), Text);
      return DecimalOfText(FloatToSQLText(Value.VFloat, NonFiniteWords()), Text);
    default:
      if (!IsTextKind(Value.VType)) return false;
      return DecimalOfText(Trim(U8(SoftVarManager()->GetAsUnicodeString(Value))), Text);
  }
}

bool FloatKeyOf(const TZVariant& Key, bool Single, double& Out) {
  if (Key.VType == vtFloat && !CarriesDecimalText(Key)) {
    Out = Single ? static_cast<float>(Key.VFloat) : static_cast<double>(Key.VFloat);
    return true;
  }
  std::string Text;
  if (!ExactDecimalTextOf(Key, Text)) {
    // A boolean or a moment by its number.
    if (Key.VType != vtBoolean && Key.VType != vtDateTime) return false;
    const Extended Value = SoftVarManager()->GetAsFloat(Key);
    Out = Single ? static_cast<float>(Value) : static_cast<double>(Value);
    return true;
  }
  // Read from the text at the column's precision, so that the key is
  // rounded once (through a wider float it could round twice).
  const char* First = Text.data();
  const char* Last = First + Text.size();
  if (Single) {
    float Value = 0;
    const auto [End, Error] = std::from_chars(First, Last, Value);
    Out = Value;
    return Error == std::errc() && End == Last;
  }
  const auto [End, Error] = std::from_chars(First, Last, Out);
  return Error == std::errc() && End == Last;
}

bool ExactInt64Of(const TZVariant& Value, std::int64_t& Out) {
  if (Value.VType == vtInteger) {
    Out = Value.VInteger;
    return true;
  }
  if (Value.VType == vtBoolean) {
    Out = Value.VBoolean ? 1 : 0;
    return true;
  }
  std::string Text;
  if (!ExactDecimalTextOf(Value, Text)) return false;
  const std::optional<std::int64_t> Integer = Int64OfDecimalText(Text);
  if (Integer) Out = *Integer;
  return Integer.has_value();
}

TZVariant DecimalValue(std::string_view Text) {
  TZVariant Value = EncodeFloat(SQLStrToFloatDef(std::string(Text).c_str(), Extended(0)));
  Value.VString = AsciiToU16(Text);
  return Value;
}

Variant ExactVariantOf(const TZVariant& Value) {
  if (CarriesDecimalText(Value)) return Variant(U8(Value.VString));
  return EncodeVariant(Value);
}

TZVariantDynArray ExactValuesOf(const Variant& Values) {
  TZVariantDynArray Result = DecodeVariantArray(Values);
  for (std::size_t I = 0; I < Result.size(); ++I) {
    const Variant Element = Values.IsArray() ? Values.Element(Values.LowBound() + static_cast<int>(I)) : Values;
    if (Element.VarType() == varCurrency) Result[I] = DecimalValue(CurrencyDecimalText(Element.AsCurrency()));
  }
  return Result;
}

std::string ColumnDecimalText(IZResultSet* ResultSet, int Column) {
  TResultSetReader Reader{ResultSet, Column};
  std::string Scratch;
  return std::string(ColumnDecimalTextOf(Reader, Scratch));
}

namespace {

bool IsIntegerKind(TZVariantType Type) {
  return Type == vtInteger || Type == vtUInteger;
}

// A value whose number is exact: an integer, or a decimal with its text.
bool IsExactNumber(const TZVariant& Value) {
  return IsIntegerKind(Value.VType) || CarriesDecimalText(Value);
}

// Both operands as finite plain decimal text, when the decimal manager
// reckons with them exactly: one is a decimal with its text and the other
// an exact number too.
bool ExactOperands(const TZVariant& Value1, const TZVariant& Value2, std::string& Text1, std::string& Text2) {
  return (CarriesDecimalText(Value1) || CarriesDecimalText(Value2)) && IsExactNumber(Value1) &&
         IsExactNumber(Value2) && ExactDecimalTextOf(Value1, Text1) && IsPlainDecimalText(Text1) &&
         ExactDecimalTextOf(Value2, Text2) && IsPlainDecimalText(Text2);
}

// A text and a float: by value, as the servers read the text as a double;
// a text that is no number orders after every number.
std::int32_t CompareTextWithFloat(const TZVariant& Text, const TZVariant& Float) {
  double TextFloat, Other;
  if (!FloatKeyOf(Text, false, TextFloat)) return 1;
  if (!FloatKeyOf(Float, false, Other)) return -1;
  return CompareFloatTotal(TextFloat, Other);
}

}  // namespace

TZVariant MomentValueOf(const IZVariantManager& Manager, const TZVariant& Value) {
  if (Value.VType == vtDateTime) return Value;
  if (IsTextKind(Value.VType)) {
    const std::string Text = Trim(U8(Manager.GetAsUnicodeString(Value)));
    TDateTime Days;
    if (DurationTextToDays(Text, Days)) return EncodeDateTimePlace(Days);
    if (IsoMomentTextToDays(Text, Days) && !IsHeldMomentDays(Days)) return EncodeDateTimePlace(Days);
  }
  return EncodeDateTime(Manager.GetAsDateTime(Value));
}

double MomentPlaceOf(const IZVariantManager& Manager, const TZVariant& Value, bool AsTime) {
  const TZVariant Moment = MomentValueOf(Manager, Value);
  return AsTime ? Moment.VDateTime : DateTimeVariantPlace(Moment);
}

std::int32_t TZDecimalVariantManager::Compare(const TZVariant& Value1, const TZVariant& Value2) const {
  // A floating value without its text (a float field's, a computed one)
  // keeps the float comparison.
  auto Exact = [](const TZVariant& V) { return V.VType != vtFloat || CarriesDecimalText(V); };
  if ((CarriesDecimalText(Value1) || CarriesDecimalText(Value2)) && Exact(Value1) && Exact(Value2)) {
    std::string Text1, Text2;
    if (ExactDecimalTextOf(Value1, Text1) && ExactDecimalTextOf(Value2, Text2))
      return CompareDecimalText(Text1, Text2);
  }
  // An exact number and a text: by value when the text is a number; a text
  // that is no number orders after every number, whichever the operator
  // (it was read as 0, and "b = 'abc'" kept the rows holding 0).
  const bool Text1 = IsTextKind(Value1.VType), Text2 = IsTextKind(Value2.VType);
  // Two texts by the user's locale, as the sort orders them.
  if (Text1 && Text2) return ZLocaleCompare(GetAsUnicodeString(Value1), GetAsUnicodeString(Value2));
  if ((IsExactNumber(Value1) && Text2) || (Text1 && IsExactNumber(Value2))) {
    std::string Number1, Number2;
    const bool Read1 = ExactDecimalTextOf(Value1, Number1), Read2 = ExactDecimalTextOf(Value2, Number2);
    if (Read1 && Read2) return CompareDecimalText(Number1, Number2);
    return Text1 ? (Read1 ? -1 : 1) : (Read2 ? 1 : -1);
  }
  // A text and a moment compare as moments from either side, as the server
  // reads a literal against a date column ("'2000-01-01' < d" compared the
  // moment's text in the program's format with the literal).
  if ((Text1 && Value2.VType == vtDateTime) || (Value1.VType == vtDateTime && Text2))
    return CompareMomentPlaces(MomentPlaceOf(*this, Value1), MomentPlaceOf(*this, Value2));
  // A float column's value (or a value reckoned from one) and a number:
  // as the servers compare a double with a number, both at a double's
  // precision and then exactly.
  // A text and a float, whichever side each stands on.
  if (Text1 && Value2.VType == vtFloat) return CompareTextWithFloat(Value1, Value2);
  if (Value1.VType == vtFloat && Text2) return -CompareTextWithFloat(Value2, Value1);
  if (Value1.VType == vtFloat && Value2.VType != vtNull) {
    double Float1, Float2;
    if (FloatKeyOf(Value1, false, Float1) && FloatKeyOf(Value2, false, Float2))
      return CompareFloatTotal(Float1, Float2);
    return CompareFloatTotal(Value1.VFloat, GetAsFloat(Value2));
  }
  // An integer against a float compares as the float does from the left,
  // as the servers' WHERE compares them ("i = 1.5" is false for 1); the
  // integer's own comparison would cut the float's fraction.
  if (IsIntegerKind(Value1.VType) && Value2.VType == vtFloat) return -Compare(Value2, Value1);
  return TZSoftVariantManager::Compare(Value1, Value2);
}

namespace {

using TDecimalOperation = std::string (*)(std::string_view, std::string_view);
using TIntegerOverflow = bool (*)(std::int64_t, std::int64_t);

bool AddOverflows(std::int64_t A, std::int64_t B) {
  return __builtin_add_overflow_p(A, B, A);
}
bool SubOverflows(std::int64_t A, std::int64_t B) {
  return __builtin_sub_overflow_p(A, B, A);
}
bool MulOverflows(std::int64_t A, std::int64_t B) {
  return __builtin_mul_overflow_p(A, B, A);
}

// The exact result of a sum, difference or product with a decimal operand,
// or of two integers whose result leaves the 64 bits; false for the others.
bool ExactResult(const TZVariant& Value1, const TZVariant& Value2, TDecimalOperation Decimal,
                 TIntegerOverflow Overflows, TZVariant& Result) {
  std::string Text1, Text2;
  if (!ExactOperands(Value1, Value2, Text1, Text2)) {
    if (Value1.VType != vtInteger || Value2.VType != vtInteger || !Overflows(Value1.VInteger, Value2.VInteger))
      return false;
    Text1 = std::to_string(Value1.VInteger);
    Text2 = std::to_string(Value2.VInteger);
  }
  Result = DecimalValue(Decimal(Text1, Text2));
  return true;
}

// An integer with a float reckons in floating point from either side, as
// the servers do: the integer's own arithmetic would cut the float to an
// integer ("73 - c" with c = 1.5 gave 72, and raised for a large c).
// A decimal with a float reckons as the double nearest the decimal, as the
// servers read it (its long double would leave a remainder: "-83421104347444.33
// - f" was not 0 for the f holding that number).
TZVariant FloatOperand(const TZVariant& Value, const TZVariant& Other) {
  if (IsIntegerKind(Value.VType) && Other.VType == vtFloat) return EncodeFloat(SoftVarManager()->GetAsFloat(Value));
  double Nearest;
  if (CarriesDecimalText(Value) && Other.VType == vtFloat && !CarriesDecimalText(Other) &&
      FloatKeyOf(Value, false, Nearest))
    return EncodeFloat(Nearest);
  return Value;
}

// Two floats reckon at a double's precision, as the servers reckon doubles
// (a long double kept the 4.3e-19 that "(4.3e-19 + 5.5) - 5.5" loses); a
// division by zero is left to the float rule.
bool ReckonAsDoubles(const TZVariant& Value1, const TZVariant& Value2, char Operator, TZVariant& Result) {
  if (Value1.VType != vtFloat || Value2.VType != vtFloat || CarriesDecimalText(Value1) ||
      CarriesDecimalText(Value2))
    return false;
  const double A = static_cast<double>(Value1.VFloat), B = static_cast<double>(Value2.VFloat);
  switch (Operator) {
    case '+': Result = EncodeFloat(A + B); return true;
    case '-': Result = EncodeFloat(A - B); return true;
    case '*': Result = EncodeFloat(A * B); return true;
    default:
      if (B == 0) return false;
      Result = EncodeFloat(A / B);
      return true;
  }
}

// The float road of an operator: the operands as floats, at a double's
// precision where both are floats.
template <class Soft>
TZVariant FloatResult(const TZVariant& Value1, const TZVariant& Value2, char Operator, Soft SoftOperation) {
  const TZVariant A = FloatOperand(Value1, Value2), B = FloatOperand(Value2, Value1);
  TZVariant Result;
  if (ReckonAsDoubles(A, B, Operator, Result)) return Result;
  return SoftOperation(A, B);
}

}  // namespace

TZVariant TZDecimalVariantManager::OpAdd(const TZVariant& Value1, const TZVariant& Value2) const {
  TZVariant Result;
  if (ExactResult(Value1, Value2, AddDecimalText, AddOverflows, Result)) return Result;
  return FloatResult(Value1, Value2, '+', [this](const TZVariant& A, const TZVariant& B) {
      return TZSoftVariantManager::OpAdd(A, B);
    });
}

TZVariant TZDecimalVariantManager::OpSub(const TZVariant& Value1, const TZVariant& Value2) const {
  TZVariant Result;
  if (ExactResult(Value1, Value2, SubtractDecimalText, SubOverflows, Result)) return Result;
  return FloatResult(Value1, Value2, '-', [this](const TZVariant& A, const TZVariant& B) {
      return TZSoftVariantManager::OpSub(A, B);
    });
}

TZVariant TZDecimalVariantManager::OpMul(const TZVariant& Value1, const TZVariant& Value2) const {
  TZVariant Result;
  if (ExactResult(Value1, Value2, MultiplyDecimalText, MulOverflows, Result)) return Result;
  return FloatResult(Value1, Value2, '*', [this](const TZVariant& A, const TZVariant& B) {
      return TZSoftVariantManager::OpMul(A, B);
    });
}

namespace {

// The quotient of two integers truncated toward zero (-7 / 2 is -3), as the
// expression's own division gives it; unsigned by unsigned stays unsigned,
// and a quotient past 64 bits (the smallest BIGINT by -1) goes on as a
// decimal, as a sum past them does.
TZVariant IntegerQuotient(const TZVariant& Value1, const TZVariant& Value2) {
  const auto Wide = [](const TZVariant& V) {
    return V.VType == vtInteger ? static_cast<__int128>(V.VInteger) : static_cast<__int128>(V.VUInteger);
  };
  const __int128 Divisor = Wide(Value2);
  if (Divisor == 0) throw EDivByZero();
  const __int128 Quotient = Wide(Value1) / Divisor;
  if (Value1.VType == vtUInteger && Value2.VType == vtUInteger)
    return EncodeUInteger(static_cast<std::uint64_t>(Quotient));
  if (Quotient >= std::numeric_limits<std::int64_t>::min() && Quotient <= std::numeric_limits<std::int64_t>::max())
    return EncodeInteger(static_cast<std::int64_t>(Quotient));
  const std::uint64_t Magnitude = static_cast<std::uint64_t>(Quotient < 0 ? -Quotient : Quotient);
  return DecimalValue((Quotient < 0 ? "-" : "") + std::to_string(Magnitude));
}

}  // namespace

TZVariant TZDecimalVariantManager::OpDiv(const TZVariant& Value1, const TZVariant& Value2) const {
  // A NULL divisor gives NULL, as in SQL (it was read as 0 and raised).
  if (Value1.VType == vtNull || Value2.VType == vtNull) return TZVariant();
  if (IsIntegerKind(Value1.VType) && IsIntegerKind(Value2.VType)) return IntegerQuotient(Value1, Value2);
  std::string Text1, Text2, Quotient;
  if (!ExactOperands(Value1, Value2, Text1, Text2))
    return FloatResult(Value1, Value2, '/', [this](const TZVariant& A, const TZVariant& B) {
      return TZSoftVariantManager::OpDiv(A, B);
    });
  if (!DivideDecimalText(Text1, Text2, Quotient)) throw EDivByZero();
  return DecimalValue(Quotient);
}

// "-amount" keeps the decimal's exact value; the negation of the smallest
// 64-bit integer goes on as a decimal, as a sum past 64 bits does.
TZVariant TZDecimalVariantManager::OpNegative(const TZVariant& Value) const {
  if (Value.VType == vtInteger && Value.VInteger == std::numeric_limits<std::int64_t>::min())
    return DecimalValue(SubtractDecimalText("0", std::to_string(Value.VInteger)));
  TZVariant Result = TZSoftVariantManager::OpNegative(Value);
  if (!CarriesDecimalText(Value)) return Result;
  const UnicodeString& Text = Value.VString;
  if (!Text.empty() && (Text[0] == u'-' || Text[0] == u'+'))
    Result.VString = Text[0] == u'-' ? Text.substr(1) : u"-" + Text.substr(1);
  else
    Result.VString = u"-" + Text;
  return Result;
}

}  // namespace tmx
