// The variant managers: conversions between the kinds of TZVariant,
// comparison, and the operators of the filter-expression engine.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/classes/DateUtils.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZVariant.h"

namespace tmx {

class IZVariantManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("DAA373D9-1A98-4AA8-B65E-4C23167EE83F");

  virtual bool IsNull(const TZVariant& Value) const = 0;
  virtual void SetNull(TZVariant& Value) const = 0;
  virtual TZVariant Convert(const TZVariant& Value, TZVariantType NewType) const = 0;
  virtual void Assign(const TZVariant& SrcValue, TZVariant& DstValue) const = 0;
  virtual TZVariant Clone(const TZVariant& Value) const = 0;
  // Negative, zero or positive; see TZSoftVariantManager::Compare.
  virtual std::int32_t Compare(const TZVariant& Value1, const TZVariant& Value2) const = 0;

  virtual bool GetAsBoolean(const TZVariant& Value) const = 0;
  virtual TBytes GetAsBytes(const TZVariant& Value) const = 0;
  virtual std::int64_t GetAsInteger(const TZVariant& Value) const = 0;
  virtual std::uint64_t GetAsUInteger(const TZVariant& Value) const = 0;
  virtual Extended GetAsFloat(const TZVariant& Value) const = 0;
  virtual UnicodeString GetAsString(const TZVariant& Value) const = 0;
  virtual RawByteString GetAsAnsiString(const TZVariant& Value) const = 0;
  virtual RawByteString GetAsRawByteString(const TZVariant& Value) const = 0;
  virtual TZCharRec GetAsCharRec(const TZVariant& Value) const = 0;
  virtual RawByteString GetAsUTF8String(const TZVariant& Value) const = 0;
  virtual UnicodeString GetAsUnicodeString(const TZVariant& Value) const = 0;
  virtual TDateTime GetAsDateTime(const TZVariant& Value) const = 0;
  virtual void* GetAsPointer(const TZVariant& Value) const = 0;
  virtual Ref<IInterface> GetAsInterface(const TZVariant& Value) const = 0;
  virtual TZArray GetAsArray(const TZVariant& Value) const = 0;

  virtual void SetAsBoolean(TZVariant& Value, bool Data) const = 0;
  virtual void SetAsBytes(TZVariant& Value, const TBytes& Data) const = 0;
  virtual void SetAsInteger(TZVariant& Value, std::int64_t Data) const = 0;
  virtual void SetAsUInteger(TZVariant& Value, std::uint64_t Data) const = 0;
  virtual void SetAsFloat(TZVariant& Value, Extended Data) const = 0;
  virtual void SetAsString(TZVariant& Value, const UnicodeString& Data) const = 0;
  virtual void SetAsAnsiString(TZVariant& Value, const RawByteString& Data) const = 0;
  virtual void SetAsUTF8String(TZVariant& Value, const RawByteString& Data) const = 0;
  virtual void SetAsRawByteString(TZVariant& Value, const RawByteString& Data) const = 0;
  virtual void SetAsCharRec(TZVariant& Value, const TZCharRec& Data) const = 0;
  virtual void SetAsUnicodeString(TZVariant& Value, const UnicodeString& Data) const = 0;
  virtual void SetAsDateTime(TZVariant& Value, TDateTime Data) const = 0;
  virtual void SetAsPointer(TZVariant& Value, void* Data) const = 0;
  virtual void SetAsInterface(TZVariant& Value, const Ref<IInterface>& Data) const = 0;
  virtual void SetAsArray(TZVariant& Value, const TZArray& Data) const = 0;

  virtual TZVariant OpAdd(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpSub(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpMul(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpDiv(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpMod(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpPow(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpAnd(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpOr(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpXor(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpNot(const TZVariant& Value) const = 0;
  virtual TZVariant OpNegative(const TZVariant& Value) const = 0;
  virtual TZVariant OpEqual(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpNotEqual(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpMore(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpLess(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpMoreEqual(const TZVariant& Value1, const TZVariant& Value2) const = 0;
  virtual TZVariant OpLessEqual(const TZVariant& Value1, const TZVariant& Value2) const = 0;
};

// Two floats closer than this compare as equal.
inline constexpr Extended FLOAT_COMPARE_PRECISION = 1.0e-5L;

// Two floats as float values compare: equal within FLOAT_COMPARE_PRECISION,
// and a NaN difference sorts first.
inline std::int32_t CompareFloatValues(Extended Value1, Extended Value2) {
  const Extended Difference = Value1 - Value2;
  if (std::isnan(Difference) || Difference < -FLOAT_COMPARE_PRECISION) return -1;
  return Difference > FLOAT_COMPARE_PRECISION ? 1 : 0;
}

// Two places in time (MomentPlace) compare as dates do: a NaN on either side
// sorts first.
inline std::int32_t CompareMomentPlaces(double Place1, double Place2) {
  if (std::isnan(Place1) || std::isnan(Place2)) return -1;
  return Place1 < Place2 ? -1 : Place2 < Place1 ? 1 : 0;
}
// A vtDateTime's place in time: a duration or a kept day count is its own.
inline double DateTimeVariantPlace(const TZVariant& Value) {
  return Value.VDateTimeIsPlace ? Value.VDateTime : MomentPlace(Value.VDateTime);
}

// The variant manager that knows no connection: it cannot interpret a raw byte
// string (only a connection knows its code page), so it refuses to turn one
// into text. Every getter, comparison and operator converts through the
// virtual Convert, so a subclass that overrides Convert changes them all.
//
// Comparison is a total order over all kinds: null is equal only to null and
// sorts before every other value from either side; byte arrays compare by
// their bytes, then their length; interfaces by identity.
//
// Text handed out as a character buffer for a non-text kind lives in storage
// of the calling thread until that thread's next such call.
// The text of a value that reads the same in every code page (null, booleans,
// integers, floats); false for every other kind.
bool TryAsciiText(const TZVariant& Value, RawByteString& Out);

class TZSoftVariantManager : public RefCounted, public virtual IZVariantManager {
 public:
  TZSoftVariantManager();

  bool IsNull(const TZVariant& Value) const override { return Value.VType == vtNull; }
  void SetNull(TZVariant& Value) const override { Value = TZVariant(); }
  TZVariant Convert(const TZVariant& Value, TZVariantType NewType) const override;
  void Assign(const TZVariant& SrcValue, TZVariant& DstValue) const override;
  TZVariant Clone(const TZVariant& Value) const override;
  std::int32_t Compare(const TZVariant& Value1, const TZVariant& Value2) const override;

  bool GetAsBoolean(const TZVariant& Value) const override;
  TBytes GetAsBytes(const TZVariant& Value) const override;
  std::int64_t GetAsInteger(const TZVariant& Value) const override;
  std::uint64_t GetAsUInteger(const TZVariant& Value) const override;
  Extended GetAsFloat(const TZVariant& Value) const override;
  UnicodeString GetAsString(const TZVariant& Value) const override;
  RawByteString GetAsAnsiString(const TZVariant& Value) const override;
  RawByteString GetAsRawByteString(const TZVariant& Value) const override;
  // The raw bytes of the value in code page RawCP: "Unsupported operation" in
  // this class; the client variant manager implements it.
  virtual RawByteString GetAsRawByteString(const TZVariant& Value, std::uint16_t RawCP) const;
  TZCharRec GetAsCharRec(const TZVariant& Value) const override;
  RawByteString GetAsUTF8String(const TZVariant& Value) const override;
  UnicodeString GetAsUnicodeString(const TZVariant& Value) const override;
  TDateTime GetAsDateTime(const TZVariant& Value) const override;
  void* GetAsPointer(const TZVariant& Value) const override;
  Ref<IInterface> GetAsInterface(const TZVariant& Value) const override;
  TZArray GetAsArray(const TZVariant& Value) const override;

  void SetAsBoolean(TZVariant& Value, bool Data) const override { Value = EncodeBoolean(Data); }
  void SetAsBytes(TZVariant& Value, const TBytes& Data) const override { Value = EncodeBytes(Data); }
  void SetAsInteger(TZVariant& Value, std::int64_t Data) const override { Value = EncodeInteger(Data); }
  void SetAsUInteger(TZVariant& Value, std::uint64_t Data) const override { Value = EncodeUInteger(Data); }
  void SetAsFloat(TZVariant& Value, Extended Data) const override { Value = EncodeFloat(Data); }
  void SetAsString(TZVariant& Value, const UnicodeString& Data) const override { Value = EncodeString(Data); }
  void SetAsAnsiString(TZVariant& Value, const RawByteString& Data) const override {
    Value = EncodeAnsiString(Data);
  }
  void SetAsUTF8String(TZVariant& Value, const RawByteString& Data) const override {
    Value = EncodeUTF8String(Data);
  }
  void SetAsRawByteString(TZVariant& Value, const RawByteString& Data) const override {
    Value = EncodeRawByteString(Data);
  }
  void SetAsCharRec(TZVariant& Value, const TZCharRec& Data) const override { Value = EncodeCharRec(Data); }
  void SetAsUnicodeString(TZVariant& Value, const UnicodeString& Data) const override {
    Value = EncodeUnicodeString(Data);
  }
  void SetAsDateTime(TZVariant& Value, TDateTime Data) const override { Value = EncodeDateTime(Data); }
  void SetAsPointer(TZVariant& Value, void* Data) const override { Value = EncodePointer(Data); }
  void SetAsInterface(TZVariant& Value, const Ref<IInterface>& Data) const override {
    Value = EncodeInterface(Data);
  }
  void SetAsArray(TZVariant& Value, const TZArray& Data) const override { Value = EncodeArray(Data); }

  TZVariant OpAdd(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpSub(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpMul(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpDiv(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpMod(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpPow(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpAnd(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpOr(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpXor(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpNot(const TZVariant& Value) const override;
  TZVariant OpNegative(const TZVariant& Value) const override;
  TZVariant OpEqual(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpNotEqual(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpMore(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpLess(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpMoreEqual(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpLessEqual(const TZVariant& Value1, const TZVariant& Value2) const override;

 protected:
  ~TZSoftVariantManager() override = default;

  [[noreturn]] static void RaiseTypeMismatchError();
  [[noreturn]] static void RaiseUnsupportedOperation();

  TZAnsiToUTF8 ZAnsiToUTF8;
  TZUTF8ToAnsi ZUTF8ToAnsi;
  TZUTF8ToString ZUTF8ToString;
  TZStringToUTF8 ZStringToUTF8;
  std::uint16_t FSystemCodePage;

 private:
  std::int32_t CompareSameKind(const TZVariant& Value1, const TZVariant& Value2) const;
  // The rules of Convert, one target kind each.
  bool ToBoolean(const TZVariant& Value) const;
  std::uint64_t ToOrdinalBits(const TZVariant& Value, bool Signed) const;
  Extended ToFloat(const TZVariant& Value) const;
  TBytes ToBytes(const TZVariant& Value) const;
  UnicodeString ToUTF16(const TZVariant& Value, bool AsUnicodeString) const;
  RawByteString ToAnsi(const TZVariant& Value) const;
  RawByteString ToUTF8(const TZVariant& Value) const;
  RawByteString ToRaw(const TZVariant& Value) const;
  TDateTime ToDateTime(const TZVariant& Value) const;
  void* ToPointer(const TZVariant& Value) const;
  TZVariant ToCharRec(const TZVariant& Value) const;
};

// The process-wide manager for every place without a connection.
IZVariantManager* SoftVarManager();

// Locale comparison of two texts (the user's default locale, case-sensitive):
// -1, 0 or 1.
std::int32_t ZLocaleCompare(const UnicodeString& S1, const UnicodeString& S2);

// Helpers of the variant managers for character buffers (TZCharRec): a
// buffer is UTF-16 when its code page is 1200 or 1201, bytes of its code page
// otherwise. Reads never go beyond Len.
bool IsUTF16CodePage(std::uint16_t CP);
// Text of one code page can be used as text of the other unchanged: the pages
// are compatible and both UTF-16 or both byte pages (US-ASCII bytes are not
// UTF-16 text).
bool CompatibleTextForms(std::uint16_t CP1, std::uint16_t CP2);
// Units (bytes or UTF-16 units) before the first zero, at most Len.
std::size_t CharRecLenToZero(const TZCharRec& Rec);
// The buffer's Len units as UTF-16 text.
UnicodeString CharRecText(const TZCharRec& Rec);
// The buffer's text as bytes of code page Target (zCP_NONE: the system's).
RawByteString CharRecToRaw(const TZCharRec& Rec, std::uint16_t Target);
bool CharRecToBoolean(const TZCharRec& Rec);
std::int64_t CharRecToInt64(const TZCharRec& Rec);
std::uint64_t CharRecToUInt64(const TZCharRec& Rec);
Extended CharRecToFloat(const TZCharRec& Rec);
// A buffer pointing at the text (an empty text points at the empty string).
TZCharRec CharRecOfText(const UnicodeString& Text, std::uint16_t CP);
TZCharRec CharRecOfBytes(const RawByteString& Bytes, std::uint16_t CP);
// A vtCharRec value that keeps its own copy of the text alive.
TZVariant KeptCharRec(const UnicodeString& Text, std::uint16_t CP);
TZVariant KeptCharRec(const RawByteString& Bytes, std::uint16_t CP);
// SQL number text to float; 0 when it holds no number.
Extended TextToFloat(const UnicodeString& Text);
Extended BytesToFloat(const RawByteString& Bytes);

}  // namespace tmx
