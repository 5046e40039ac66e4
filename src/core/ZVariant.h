// The tagged value of the database library (TZVariant), its constructors, the
// conversion to and from the platform's Variant, and TZAnyValue, a counted box
// that lets a value live in the library's collections.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/classes/Exception.h"
#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"
#include "src/core/ZClasses.h"
#include "src/core/ZCompatibility.h"
#include "src/core/ZEncoding.h"

namespace tmx {

class Variant;

// The kind of a value; the ordinals are part of the library's vocabulary.
enum TZVariantType {
  vtNull = 0,
  vtBoolean = 1,
  vtInteger = 2,
  vtUInteger = 3,
  vtFloat = 4,
  vtBytes = 5,
  vtString = 6,
  vtAnsiString = 7,
  vtUTF8String = 8,
  vtRawByteString = 9,
  vtUnicodeString = 10,
  vtDateTime = 11,
  vtPointer = 12,
  vtInterface = 13,
  vtCharRec = 14,
  vtArray = 15
};

// Descriptor of an array parameter; it owns nothing.
struct TZArray {
  void* VArray = nullptr;
  std::uint8_t VArrayType = 0;  // a TZSQLType ordinal
  TZVariantType VArrayVariantType = vtNull;
  void* VIsNullArray = nullptr;
  std::uint8_t VIsNullArrayType = 0;
  TZVariantType VIsNullArrayVariantType = vtNull;
};
using PZArray = TZArray*;

// A kind and one slot per kind. The owned slots (strings, bytes, interface)
// are released with the value; the plain slots own nothing: the text of
// VCharRec, the arrays of VArray and the target of VPointer belong to someone
// else. Only the slot of the value's kind is meaningful.
struct TZVariant {
  TZVariantType VType = vtNull;
  // Owned slots.
  UnicodeString VString;
  RawByteString VAnsiString;
  RawByteString VRawByteString;
  RawByteString VUTF8String;
  UnicodeString VUnicodeString;
  TBytes VBytes;
  Ref<IInterface> VInterface;
  // Plain slots.
  bool VBoolean = false;
  std::int64_t VInteger = 0;
  std::uint64_t VUInteger = 0;
  Extended VFloat = 0;
  TDateTime VDateTime = 0;
  // VDateTime orders as it stands: a duration (a time, of any sign) or the
  // day count kept for a moment no date-time holds; otherwise VDateTime is
  // a date-time, ordered by its place in time (MomentPlace).
  bool VDateTimeIsPlace = false;
  void* VPointer = nullptr;
  TZCharRec VCharRec;
  TZArray VArray;
};
using PZVariant = TZVariant*;
using TZVariantDynArray = std::vector<TZVariant>;

// The value of kind vtNull.
extern const TZVariant NullVariant;

// The texts of false and true.
inline constexpr const char16_t* BoolStrsUp[2] = {u"FALSE", u"TRUE"};
inline constexpr const char16_t* BoolStrsUpW[2] = {u"FALSE", u"TRUE"};
inline constexpr const char* BoolStrsUpRaw[2] = {"FALSE", "TRUE"};

// A failed value conversion or an operator the kinds do not support.
class EZVariantException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EZVariantException"; }
};

TZVariant EncodeNull();
TZVariant EncodeBoolean(bool Value);
TZVariant EncodeBytes(const TBytes& Value);
TZVariant EncodeInteger(std::int64_t Value);
TZVariant EncodeUInteger(std::uint64_t Value);
TZVariant EncodeFloat(Extended Value);
TZVariant EncodeString(const UnicodeString& Value);
TZVariant EncodeAnsiString(const RawByteString& Value);
TZVariant EncodeUTF8String(const RawByteString& Value);
TZVariant EncodeRawByteString(const RawByteString& Value);
TZVariant EncodeCharRec(const TZCharRec& Value);
TZVariant EncodeUnicodeString(const UnicodeString& Value);
TZVariant EncodeDateTime(TDateTime Value);
// A duration or a kept day count as a vtDateTime ordered as it stands.
TZVariant EncodeDateTimePlace(TDateTime Value);
TZVariant EncodePointer(void* Value);
TZVariant EncodeInterface(const Ref<IInterface>& Value);
TZVariant EncodeArray(const TZArray& Value);

// The platform Variant of a value (see the table in ZVariant.cpp), of an array
// of values (a one-dimensional Variant array, bounds 0..count-1), and back.
Variant EncodeVariant(const TZVariant& Value);
Variant EncodeVariantArray(const TZVariantDynArray& Values);
TZVariant DecodeVariant(const Variant& Value);
// One element per index of an array Variant's first dimension; one element for
// any other Variant.
TZVariantDynArray DecodeVariantArray(const Variant& Value);

// A boxed value: reads through the process-wide variant manager.
class IZAnyValue : public virtual IZClonnable {
 public:
  static constexpr TGUID IID = MakeGuid("E81988B3-FD0E-4524-B658-B309B02F0B6A");
  virtual bool IsNull() const = 0;
  virtual TZVariant GetValue() const = 0;
  virtual bool GetBoolean() const = 0;
  virtual TBytes GetBytes() const = 0;
  virtual std::int64_t GetInteger() const = 0;
  virtual Extended GetFloat() const = 0;
  virtual UnicodeString GetString() const = 0;
  virtual RawByteString GetAnsiString() const = 0;
  virtual RawByteString GetUTF8String() const = 0;
  virtual UnicodeString GetUnicodeString() const = 0;
  virtual TDateTime GetDateTime() const = 0;
};

class TZAnyValue : public TZAbstractObject, public virtual IZComparable, public virtual IZAnyValue {
 public:
  explicit TZAnyValue(const TZVariant& Value) : FValue(Value) {}
  static Ref<TZAnyValue> Create(const TZVariant& Value) { return MakeRef<TZAnyValue>(Value); }
  static Ref<TZAnyValue> CreateWithBoolean(bool Value);
  static Ref<TZAnyValue> CreateWithInteger(std::int64_t Value);
  static Ref<TZAnyValue> CreateWithFloat(Extended Value);
  static Ref<TZAnyValue> CreateWithDateTime(TDateTime Value);
  static Ref<TZAnyValue> CreateWithString(const UnicodeString& Value);
  static Ref<TZAnyValue> CreateWithUnicodeString(const UnicodeString& Value, bool Dummy = true);

  bool IsNull() const override;
  TZVariant GetValue() const override { return FValue; }
  bool GetBoolean() const override;
  TBytes GetBytes() const override;
  std::int64_t GetInteger() const override;
  Extended GetFloat() const override;
  UnicodeString GetString() const override;
  RawByteString GetAnsiString() const override;
  RawByteString GetUTF8String() const override;
  UnicodeString GetUnicodeString() const override;
  TDateTime GetDateTime() const override;

  // Equal to another boxed value when the process-wide manager compares them
  // as 0; otherwise identity.
  bool Equals(const Ref<IInterface>& Value) const override;
  Ref<IInterface> Clone() const override;
  UnicodeString ToString() const override { return GetString(); }

 protected:
  bool ImplementsGuid(const TGUID& IId) const override;

 private:
  TZVariant FValue;
};

}  // namespace tmx
