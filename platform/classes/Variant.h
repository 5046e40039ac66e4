// The platform variant: one value of a small set of kinds, tagged with the
// OLE Automation type code of its kind (varInteger, varDate, ...), with
// conversions between kinds and equality.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/Exception.h"
#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"

namespace tmx {

using TVarType = std::uint16_t;

// OLE Automation type codes. The kinds a Variant holds are marked (*); the
// others name the kinds of other programs' variants.
constexpr TVarType varEmpty = 0x0000;  // (*) unassigned
constexpr TVarType varNull = 0x0001;   // (*) null
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;  // (*) signed 32-bit
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;    // (*)
constexpr TVarType varCurrency = 0x0006;  // (*)
constexpr TVarType varDate = 0x0007;      // (*) TDateTime
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;  // (*)
constexpr TVarType varVariant = 0x000C;  //     element type of an array of variants
constexpr TVarType varUnknown = 0x000D;  // (*) counted interface
constexpr TVarType varDecimal = 0x000E;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;  //     element type of a byte array
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;    // (*)
constexpr TVarType varUInt64 = 0x0015;   // (*)
constexpr TVarType varString = 0x0100;   // (*) 8-bit text, bytes kept as given
constexpr TVarType varUString = 0x0102;  // (*) Unicode text (held as UTF-8)
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;  // flag: (*) varArray|varByte, varArray|varVariant
constexpr TVarType varByRef = 0x4000;

// The name of a type code as conversion errors show it ("Integer",
// "UnicodeString", "Array Byte", ...).
std::string VarTypeAsText(TVarType type);

// A conversion the value's kind does not allow, or a value out of the target's
// range: "Could not convert variant of type (Null) into type (Integer)".
class EVariantTypeCastError : public EConvertError {
 public:
  EVariantTypeCastError(TVarType from, TVarType to);
  const char* ClassName() const noexcept override { return "EVariantTypeCastError"; }
};

class Variant {
 public:
  Variant() = default;  // unassigned (varEmpty)
  Variant(bool value);
  Variant(int value);                 // varInteger
  Variant(unsigned value);            // varInt64
  Variant(long value);                // varInt64
  Variant(long long value);           // varInt64
  Variant(unsigned long value);       // varUInt64
  Variant(unsigned long long value);  // varUInt64
  Variant(double value);
  Variant(Currency value);
  Variant(const char* text);  // varUString
  Variant(std::string text);  // varUString

  static Variant Null();
  static Variant FromDateTime(TDateTime value);
  // 8-bit text whose bytes are kept as given (varString).
  static Variant FromRawString(RawByteString bytes);
  static Variant FromBytes(std::vector<std::uint8_t> bytes);
  // A one-dimensional array of variants with indexes lowBound .. lowBound + count - 1.
  static Variant FromArray(std::vector<Variant> items, int lowBound = 0);
  static Variant FromInterface(Ref<IInterface> value);

  TVarType VarType() const noexcept { return type_; }
  bool IsEmpty() const noexcept { return type_ == varEmpty; }
  bool IsNull() const noexcept { return type_ == varNull; }
  bool IsArray() const noexcept { return (type_ & varArray) != 0; }

  // Conversions. Empty reads as false, 0 or the empty text; Null, arrays and
  // kinds without a meaning in the target raise EVariantTypeCastError, as do
  // numbers outside the target's range and texts that do not read as the
  // target. Floats become integers rounded half to even; texts read numbers
  // with "." (or ",") as the decimal separator and dates in the program's
  // format; numbers are written with ".".
  bool AsBoolean() const;
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  std::uint64_t AsUInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;
  std::vector<std::uint8_t> AsBytes() const;
  Ref<IInterface> AsInterface() const;

  // Arrays of variants (a byte array answers with its bytes as varByte values).
  int LowBound() const;
  int HighBound() const;
  Variant Element(int index) const;
  const std::vector<Variant>& Elements() const;

  // Same kind family and value: numbers (integers, floats, currency, dates)
  // compare by value, texts by their bytes, arrays element by element,
  // interfaces by identity; Empty equals only Empty and Null only Null.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  explicit Variant(TVarType type) : type_(type) {}
  [[noreturn]] void CastError(TVarType to) const;
  bool IsNumeric() const noexcept;
  long double NumericValue() const;

  TVarType type_ = varEmpty;
  union {
    bool b;
    std::int64_t i;
    std::uint64_t u;
    double d;
  } scalar_{};
  std::string text_;
  std::vector<std::uint8_t> bytes_;
  std::vector<Variant> items_;
  int lowBound_ = 0;
  Ref<IInterface> interface_;
};

}  // namespace tmx
