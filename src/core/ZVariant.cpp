/*
 * Builds TZVariant values, translates them to and from the platform Variant, and boxes them as
 * TZAnyValue objects. Each Encode function for a kind sets VType together with the slot that
 * belongs to it, because readers look only at the slot the kind names. EncodeVariant and
 * DecodeVariant switch on the type tag, and the array forms apply them element by element. A box
 * keeps one value and passes its typed reads and comparisons to the shared manager from
 * SoftVarManager, so conversion rules live there and not here.
 */
#include "src/core/ZVariant.h"

#include "platform/classes/Variant.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariantManager.h"

namespace tmx {

// Constant initialization lets initializers of other static objects use this value, whatever order
// they run in.
constinit const TZVariant NullVariant{};

TZVariant EncodeNull() {
  return TZVariant();
}

TZVariant EncodeBoolean(bool Value) {
  TZVariant v;
  v.VType = vtBoolean;
  v.VBoolean = Value;
  return v;
}

TZVariant EncodeBytes(const TBytes& Value) {
  TZVariant v;
  v.VType = vtBytes;
  v.VBytes = Value;
  return v;
}

TZVariant EncodeInteger(std::int64_t Value) {
  TZVariant v;
  v.VType = vtInteger;
  v.VInteger = Value;
  return v;
}

TZVariant EncodeUInteger(std::uint64_t Value) {
  TZVariant v;
  v.VType = vtUInteger;
  v.VUInteger = Value;
  return v;
}

TZVariant EncodeFloat(Extended Value) {
  TZVariant v;
  v.VType = vtFloat;
  v.VFloat = Value;
  return v;
}

// vtString and vtUnicodeString both carry UTF-16 text but in separate slots, so text stored with
// one kind cannot be read from the slot of the other.
TZVariant EncodeString(const UnicodeString& Value) {
  TZVariant v;
  v.VType = vtString;
  v.VString = Value;
  return v;
}

TZVariant EncodeAnsiString(const RawByteString& Value) {
  TZVariant v;
  v.VType = vtAnsiString;
  v.VAnsiString = Value;
  return v;
}

TZVariant EncodeUTF8String(const RawByteString& Value) {
  TZVariant v;
  v.VType = vtUTF8String;
  v.VUTF8String = Value;
  return v;
}

TZVariant EncodeRawByteString(const RawByteString& Value) {
  TZVariant v;
  v.VType = vtRawByteString;
  v.VRawByteString = Value;
  return v;
}

// Copies only the descriptor: the caller must keep the characters alive as long as the result is
// used, or attach an owner as KeptCharRec does.
TZVariant EncodeCharRec(const TZCharRec& Value) {
  TZVariant v;
  v.VType = vtCharRec;
  v.VCharRec = Value;
  return v;
}

TZVariant EncodeUnicodeString(const UnicodeString& Value) {
  TZVariant v;
  v.VType = vtUnicodeString;
  v.VUnicodeString = Value;
  return v;
}

TZVariant EncodeDateTime(TDateTime Value) {
  TZVariant v;
  v.VType = vtDateTime;
  v.VDateTime = Value;
  return v;
}

TZVariant EncodeDateTimePlace(TDateTime Value) {
  TZVariant v = EncodeDateTime(Value);
  v.VDateTimeIsPlace = true;
  return v;
}

TZVariant EncodePointer(void* Value) {
  TZVariant v;
  v.VType = vtPointer;
  v.VPointer = Value;
  return v;
}

TZVariant EncodeInterface(const Ref<IInterface>& Value) {
  TZVariant v;
  v.VType = vtInterface;
  v.VInterface = Value;
  return v;
}

// The element buffers are not copied and must outlive the value.
TZVariant EncodeArray(const TZArray& Value) {
  TZVariant v;
  v.VType = vtArray;
  v.VArray = Value;
  return v;
}

// ---- Platform variants

namespace {

// Integers beyond these bounds go to the platform variant as decimal text.
constexpr std::int64_t kVariantIntegerLimit = 2147483646;

}  // namespace

// Chooses the platform type from the kind. Null, character buffers and array descriptors have no
// case of their own and come out as a null Variant.
Variant EncodeVariant(const TZVariant& Value) {
  switch (Value.VType) {
    case vtBoolean:
      return Variant(Value.VBoolean);
    case vtInteger:
      // Both bounds are included: 2147483646 goes out as an int, while 2147483647 becomes the text
      // "2147483647".
      if (Value.VInteger >= -kVariantIntegerLimit && Value.VInteger <= kVariantIntegerLimit)
        return Variant(static_cast<int>(Value.VInteger));
      return Variant(ZUnicodeToRaw(IntToUnicode(Value.VInteger), zCP_UTF8));
    // Unsigned 64-bit values and pointers keep all their bits.
    case vtUInteger:
      return Variant(static_cast<unsigned long long>(Value.VUInteger));
    case vtPointer:
      return Variant(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(Value.VPointer)));
    case vtFloat:
      // The Variant takes a double, so any precision Extended has beyond that is lost here.
      return Variant(static_cast<double>(Value.VFloat));
    case vtBytes:
      return BytesToVar(Value.VBytes);
    case vtString:
      return Variant(ZUnicodeToRaw(Value.VString, zCP_UTF8));
    case vtUnicodeString:
      return Variant(ZUnicodeToRaw(Value.VUnicodeString, zCP_UTF8));
    case vtAnsiString:
      return Variant::FromRawString(Value.VAnsiString);
    case vtUTF8String:
      return Variant::FromRawString(Value.VUTF8String);
    case vtRawByteString:
      return Variant::FromRawString(Value.VRawByteString);
    case vtDateTime:
      return Variant::FromDateTime(Value.VDateTime);
    case vtInterface:
      return Variant::FromInterface(Value.VInterface);
    default:
      return Variant::Null();
  }
}

Variant EncodeVariantArray(const TZVariantDynArray& Values) {
  std::vector<Variant> items;
  items.reserve(Values.size());
  for (const TZVariant& value : Values) items.push_back(EncodeVariant(value));
  return Variant::FromArray(std::move(items), 0);
}

// Chooses the kind from the Variant's type. The signed and the narrow unsigned integers all widen
// to vtInteger, and a type without a case becomes null instead of raising an error.
TZVariant DecodeVariant(const Variant& Value) {
  switch (Value.VarType()) {
    case varSmallint:
    case varInteger:
    case varByte:
    case varShortInt:
    case varWord:
    case varLongWord:
    case varInt64:
      return EncodeInteger(Value.AsInt64());
    case varUInt64:
      return EncodeUInteger(Value.AsUInt64());
    case varSingle:
    case varDouble:
      return EncodeFloat(Value.AsDouble());
    case varCurrency:
      // Currency holds a scaled whole number; with a Scale of 10000, 12.34 is held as 123400. The
      // cast comes before the division so that the fraction is kept.
      return EncodeFloat(static_cast<Extended>(Value.AsCurrency().Scaled) / Currency::Scale);
    case varDate:
      return EncodeDateTime(Value.AsDateTime());
    case varOleStr:
    case varUString:
      // The wide string types are decoded from UTF-8, whereas varString below is decoded from the
      // system code page.
      return EncodeUnicodeString(ZRawToUnicode(Value.AsString(), zCP_UTF8));
    case varString:
      return EncodeString(ZRawToUnicode(Value.AsString(), ZOSCodePage));
    case varBoolean:
      return EncodeBoolean(Value.AsBoolean());
    case varUnknown:
      return EncodeInterface(Value.AsInterface());
    default:
      return EncodeNull();
  }
}

TZVariantDynArray DecodeVariantArray(const Variant& Value) {
  TZVariantDynArray result;
  if (!Value.IsArray()) {
    result.push_back(DecodeVariant(Value));
    return result;
  }
  // Both bounds are inclusive and the lower one need not be 0: bounds 1..3 fill result positions 0
  // to 2. A high bound below the low one gives an empty result.
  for (int i = Value.LowBound(); i <= Value.HighBound(); ++i)
    result.push_back(DecodeVariant(Value.Element(i)));
  return result;
}

// ---- TZAnyValue

Ref<TZAnyValue> TZAnyValue::CreateWithBoolean(bool Value) {
  return Create(EncodeBoolean(Value));
}
Ref<TZAnyValue> TZAnyValue::CreateWithInteger(std::int64_t Value) {
  return Create(EncodeInteger(Value));
}
Ref<TZAnyValue> TZAnyValue::CreateWithFloat(Extended Value) {
  return Create(EncodeFloat(Value));
}
Ref<TZAnyValue> TZAnyValue::CreateWithDateTime(TDateTime Value) {
  return Create(EncodeDateTime(Value));
}
Ref<TZAnyValue> TZAnyValue::CreateWithString(const UnicodeString& Value) {
  return Create(EncodeString(Value));
}
// The second argument is not read and has no effect on the box.
Ref<TZAnyValue> TZAnyValue::CreateWithUnicodeString(const UnicodeString& Value, bool) {
  return Create(EncodeUnicodeString(Value));
}

bool TZAnyValue::IsNull() const {
  return SoftVarManager()->IsNull(FValue);
}
bool TZAnyValue::GetBoolean() const {
  return SoftVarManager()->GetAsBoolean(FValue);
}
TBytes TZAnyValue::GetBytes() const {
  return SoftVarManager()->GetAsBytes(FValue);
}
// The boxed kind need not be an integer: a box holding the text "12" returns 12 here.
std::int64_t TZAnyValue::GetInteger() const {
  return SoftVarManager()->GetAsInteger(FValue);
}
Extended TZAnyValue::GetFloat() const {
  return SoftVarManager()->GetAsFloat(FValue);
}
UnicodeString TZAnyValue::GetString() const {
  return SoftVarManager()->GetAsString(FValue);
}
RawByteString TZAnyValue::GetAnsiString() const {
  return SoftVarManager()->GetAsAnsiString(FValue);
}
RawByteString TZAnyValue::GetUTF8String() const {
  return SoftVarManager()->GetAsUTF8String(FValue);
}
UnicodeString TZAnyValue::GetUnicodeString() const {
  return SoftVarManager()->GetAsUnicodeString(FValue);
}
TDateTime TZAnyValue::GetDateTime() const {
  return SoftVarManager()->GetAsDateTime(FValue);
}

// The manager converts the other value to suit the kind of this one, so a boxed integer 1 equals a
// boxed text "1". Kinds that cannot be converted make the manager throw instead of returning
// false.
bool TZAnyValue::Equals(const Ref<IInterface>& Value) const {
  if (!Value) return false;
  if (const auto* other = dynamic_cast<const IZAnyValue*>(Value.get()))
    return SoftVarManager()->Compare(FValue, other->GetValue()) == 0;
  return TZAbstractObject::Equals(Value);
}

// The new box has its own copy of the value, but a held interface is shared, and so is the target
// of a pointer.
Ref<IInterface> TZAnyValue::Clone() const {
  return Ref<IZAnyValue>(MakeRef<TZAnyValue>(FValue));
}

bool TZAnyValue::ImplementsGuid(const TGUID& IId) const {
  return GuidIsOneOf<IZAnyValue, IZComparable, IZClonnable>(IId) || TZAbstractObject::ImplementsGuid(IId);
}

}  // namespace tmx
