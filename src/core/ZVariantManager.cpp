/*
 * Converts, compares and computes with TZVariant values without a database connection. A getter
 * returns a slot directly or calls Convert, which picks a To routine by the target kind; that
 * routine switches on the source kind and throws EZVariantException for a pair it does not
 * support. Compare settles nulls first and then converts the right value to suit the left one, and
 * the binary operators likewise take their arithmetic from the left value. The CharRec helpers
 * read character buffers by their code page and length. SoftVarManager hands out the one shared
 * manager.
 */
#include "src/core/ZVariantManager.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"

namespace tmx {

// ---- Character buffers and their text

bool IsUTF16CodePage(std::uint16_t CP) {
  // When this holds, a record's Len counts two-byte units and P is read as char16_t; otherwise Len
  // counts bytes.
  return CP == zCP_UTF16 || CP == zCP_UTF16BE;
}

// The first test keeps a UTF-16 buffer apart from a byte buffer, whatever the code page check
// says, because copying one as the other would misread its units.
bool CompatibleTextForms(std::uint16_t CP1, std::uint16_t CP2) {
  return IsUTF16CodePage(CP1) == IsUTF16CodePage(CP2) && ZCompatibleCodePages(CP1, CP2);
}

// Returns the number of units before the first zero, or Len when there is none. The search stops
// at Len, so the buffer needs no terminator: the five bytes "12", zero, "ab" give 2.
std::size_t CharRecLenToZero(const TZCharRec& Rec) {
  if (Rec.P == nullptr) return 0;
  if (IsUTF16CodePage(Rec.CP)) {
    const auto* p = static_cast<const char16_t*>(Rec.P);
    return static_cast<std::size_t>(std::find(p, p + Rec.Len, u'\0') - p);
  }
  const auto* p = static_cast<const char*>(Rec.P);
  return static_cast<std::size_t>(std::find(p, p + Rec.Len, '\0') - p);
}

namespace {

// Keeps the text a converted character buffer points at; it travels with the
// value in its interface slot, so copies of the value keep it alive.
class TZTextKeeper : public RefCounted {
 public:
  // Each keeper made by KeptCharRec fills one of these two fields, according to the form of the
  // text, and leaves the other empty.
  UnicodeString U;
  RawByteString R;
};

// Len is given apart from Rec.Len so that a caller can stop at an embedded zero. UTF-16 units are
// copied as they are; bytes are decoded through the record's code page.
UnicodeString CharRecUnits(const TZCharRec& Rec, std::size_t Len) {
  if (Rec.P == nullptr || Len == 0) return {};
  if (IsUTF16CodePage(Rec.CP)) return UnicodeString(static_cast<const char16_t*>(Rec.P), Len);
  return PRawToUnicode(static_cast<const char*>(Rec.P), Len, Rec.CP);
}

// Copies bytes without looking at the code page, so callers rule out UTF-16 first; there Len
// counts units, and half of the text would be missing.
RawByteString CharRecBytes(const TZCharRec& Rec, std::size_t Len) {
  if (Rec.P == nullptr || Len == 0) return {};
  return RawByteString(static_cast<const char*>(Rec.P), Len);
}

// The bytes of a character buffer re-encoded for the code page Target: copied
// when the code pages are compatible, otherwise decoded and encoded again.
RawByteString CharRecToCodePage(const TZCharRec& Rec, std::uint16_t Target) {
  if (Rec.P == nullptr || Rec.Len == 0) return {};
  // A missing target means the system code page. This has to be settled before the compatibility
  // test below, which needs a real code page.
  if (Target == zCP_NONE) Target = ZOSCodePage;
  // UTF-16 text needs only the encoding step, straight into the target.
  if (IsUTF16CodePage(Rec.CP)) return PUnicodeToRaw(static_cast<const char16_t*>(Rec.P), Rec.Len, Target);
  if (CompatibleTextForms(Rec.CP, Target)) return CharRecBytes(Rec, Rec.Len);
  // Two unlike byte encodings have no direct route, so the text passes through UTF-16.
  const UnicodeString text = CharRecUnits(Rec, Rec.Len);
  return PUnicodeToRaw(text.data(), text.size(), Target);
}

// The text of a value's string up to its own terminating character is read
// with the routines that need a zero-terminated string.
UnicodeString CharRecTextToZero(const TZCharRec& Rec) {
  return CharRecUnits(Rec, CharRecLenToZero(Rec));
}

}  // namespace

// The record points into Text and copies nothing, so Text must stay alive and unchanged while the
// record is in use. Empty text gets a pointer to a shared empty string, which keeps P non-null and
// so distinct from the record of a null value.
TZCharRec CharRecOfText(const UnicodeString& Text, std::uint16_t CP) {
  TZCharRec rec;
  rec.CP = CP;
  rec.Len = static_cast<std::uint32_t>(Text.size());
  rec.P = Text.empty() ? static_cast<const void*>(PEmptyUnicodeString) : Text.data();
  return rec;
}

// The byte counterpart: Len counts bytes, and the record is valid only while Bytes stays alive and
// unchanged.
TZCharRec CharRecOfBytes(const RawByteString& Bytes, std::uint16_t CP) {
  TZCharRec rec;
  rec.CP = CP;
  rec.Len = static_cast<std::uint32_t>(Bytes.size());
  rec.P = Bytes.empty() ? static_cast<const void*>(PEmptyAnsiString) : Bytes.data();
  return rec;
}

TZVariant KeptCharRec(const UnicodeString& Text, std::uint16_t CP) {
  Ref<TZTextKeeper> keeper = MakeRef<TZTextKeeper>();
  keeper->U = Text;
  // The record is built from the keeper's copy and not from the parameter, whose storage may end
  // soon after this call.
  TZVariant result = EncodeCharRec(CharRecOfText(keeper->U, CP));
  result.VInterface = keeper;
  return result;
}

TZVariant KeptCharRec(const RawByteString& Bytes, std::uint16_t CP) {
  Ref<TZTextKeeper> keeper = MakeRef<TZTextKeeper>();
  keeper->R = Bytes;
  TZVariant result = EncodeCharRec(CharRecOfBytes(keeper->R, CP));
  // The interface slot holds a counted reference to the keeper. Without it the keeper would be
  // released on return and the record would point at freed memory.
  result.VInterface = keeper;
  return result;
}

// Takes the full Len, so zero characters inside the buffer stay in the text.
UnicodeString CharRecText(const TZCharRec& Rec) {
  return CharRecUnits(Rec, Rec.Len);
}

// The text is cut at its first zero and copied, because the parser receives a bare pointer and
// relies on a terminator that the buffer itself may lack.
bool CharRecToBoolean(const TZCharRec& Rec) {
  if (IsUTF16CodePage(Rec.CP)) return StrToBoolEx(CharRecTextToZero(Rec).c_str(), true, true);
  return StrToBoolEx(CharRecBytes(Rec, CharRecLenToZero(Rec)).c_str(), true, true);
}

// The 0 passed to the parsers is the result for text that is not a number, so bad input gives 0
// and no exception.
std::int64_t CharRecToInt64(const TZCharRec& Rec) {
  if (IsUTF16CodePage(Rec.CP)) return UnicodeToInt64Def(CharRecTextToZero(Rec), 0);
  return RawToInt64Def(CharRecBytes(Rec, CharRecLenToZero(Rec)), 0);
}

std::uint64_t CharRecToUInt64(const TZCharRec& Rec) {
  if (IsUTF16CodePage(Rec.CP)) return UnicodeToUInt64Def(CharRecTextToZero(Rec), 0);
  return RawToUInt64Def(CharRecBytes(Rec, CharRecLenToZero(Rec)), 0);
}

// Unlike the integer readers, this passes the whole Len on and does not stop at the first zero.
Extended CharRecToFloat(const TZCharRec& Rec) {
  if (IsUTF16CodePage(Rec.CP)) {
    const UnicodeString text = CharRecUnits(Rec, Rec.Len);
    return TextToFloat(text);
  }
  return BytesToFloat(CharRecBytes(Rec, Rec.Len));
}

Extended TextToFloat(const UnicodeString& Text) {
  if (Text.empty()) return 0;
  Extended result = 0;
  // The length goes along with the pointer, and 0 is the fallback for text that is not a number.
  SQLStrToFloatDef(Text.c_str(), Extended(0), result, static_cast<std::int32_t>(Text.size()));
  return result;
}

Extended BytesToFloat(const RawByteString& Bytes) {
  if (Bytes.empty()) return 0;
  Extended result = 0;
  SQLStrToFloatDef(Bytes.c_str(), Extended(0), result, static_cast<std::int32_t>(Bytes.size()));
  return result;
}

RawByteString CharRecToRaw(const TZCharRec& Rec, std::uint16_t Target) {
  return CharRecToCodePage(Rec, Target);
}

// ---- Locale comparison

namespace {

// Building a collator is costly, so each thread keeps its own, which also spares a lock. The
// pointer belongs to the thread's cache and may be replaced by a later call, so callers must not
// store or delete it.
icu::Collator* ThreadCollator() {
  thread_local std::unique_ptr<icu::Collator> collator;
  thread_local std::string localeName;
  const icu::Locale& locale = icu::Locale::getDefault();
  // The locale name is compared on each call, so a changed default locale takes effect at the next
  // comparison. After a failed creation the collator is null and is tried again.
  if (!collator || localeName != locale.getName()) {
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) collator.reset();
    localeName = locale.getName();
  }
  return collator.get();
}

// Reduces a result of which only the sign is defined, such as that of memcmp, to -1, 0 or 1.
std::int32_t Sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Needs only operator< of the type and avoids subtraction, which could overflow for distant
// integers: 3 against 5 gives -1.
template <class T>
std::int32_t ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

}  // namespace

std::int32_t ZLocaleCompare(const UnicodeString& S1, const UnicodeString& S2) {
  icu::Collator* collator = ThreadCollator();
  // Without a collator the strings are ordered by their code units, which still gives a consistent
  // order.
  if (collator == nullptr) return ThreeWay(S1, S2);
  UErrorCode status = U_ZERO_ERROR;
  // The lengths are passed, so a zero character inside a string does not end the comparison.
  const UCollationResult result = collator->compare(S1.data(), static_cast<std::int32_t>(S1.size()),
                                                    S2.data(), static_cast<std::int32_t>(S2.size()), status);
  if (U_FAILURE(status)) return ThreeWay(S1, S2);
  // Collation can rate different strings as equal, for example "é" as one character and as "e"
  // plus a combining accent. The code unit order breaks such ties, so 0 means that the strings are
  // identical.
  if (result == UCOL_EQUAL && S1 != S2) return ThreeWay(S1, S2);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// ---- TZSoftVariantManager

TZSoftVariantManager::TZSoftVariantManager() : FSystemCodePage(ZOSCodePage) {
  // ASCII is a subset of UTF-8, so under either system code page ANSI and UTF-8 strings share one
  // encoding and the Move routines serve. Other code pages need the Convert routines. The choice
  // is made once, here, and the conversions below call through these members.
  if (FSystemCodePage == zCP_UTF8 || FSystemCodePage == zCP_us_ascii) {
    ZAnsiToUTF8 = ZMoveAnsiToUTF8;
    ZUTF8ToAnsi = ZMoveUTF8ToAnsi;
    ZUTF8ToString = ZMoveUTF8ToString;
    ZStringToUTF8 = ZMoveStringToUTF8;
  } else {
    ZAnsiToUTF8 = ZConvertAnsiToUTF8;
    ZUTF8ToAnsi = ZConvertUTF8ToAnsi;
    ZUTF8ToString = ZConvertUTF8ToString;
    ZStringToUTF8 = ZConvertStringToUTF8;
  }
}

// Does not return, which is why the switches below can end in a call to it without a return
// statement.
void TZSoftVariantManager::RaiseTypeMismatchError() {
  throw EZVariantException(STypesMismatch);
}

void TZSoftVariantManager::RaiseUnsupportedOperation() {
  throw EZVariantException(SUnsupportedOperation);
}

namespace {

// Each byte becomes the character with the same number, with no code page involved: byte 0xE9
// becomes U+00E9.
UnicodeString BytesAsChars(const TBytes& Bytes) {
  return UnicodeString(Bytes.begin(), Bytes.end());
}

UnicodeString DateText(TDateTime Value) {
  return DateTimeToAnsiSQLDate(Value, false);
}

}  // namespace

// Fills the slot of the new kind in a fresh value and leaves the source untouched. Asking for the
// kind the value already has goes the same way and yields a copy.
TZVariant TZSoftVariantManager::Convert(const TZVariant& Value, TZVariantType NewType) const {
  TZVariant result;
  result.VType = NewType;
  switch (NewType) {
    case vtNull:
      break;
    case vtBoolean:
      result.VBoolean = ToBoolean(Value);
      break;
    case vtInteger:
    case vtUInteger:
      // Both slots receive the same 64 bits, and the flag matters only for parsing text. The
      // unsigned value 18446744073709551615 therefore converts to the integer -1.
      result.VUInteger = ToOrdinalBits(Value, NewType == vtInteger);
      result.VInteger = static_cast<std::int64_t>(result.VUInteger);
      break;
    case vtFloat:
      result.VFloat = ToFloat(Value);
      break;
    case vtBytes:
      result.VBytes = ToBytes(Value);
      break;
    case vtString:
      result.VString = ToUTF16(Value, false);
      break;
    case vtUnicodeString:
      result.VUnicodeString = ToUTF16(Value, true);
      break;
    case vtAnsiString:
      result.VAnsiString = ToAnsi(Value);
      break;
    case vtUTF8String:
      result.VUTF8String = ToUTF8(Value);
      break;
    case vtRawByteString:
      result.VRawByteString = ToRaw(Value);
      break;
    case vtDateTime:
      result.VDateTime = ToDateTime(Value);
      break;
    case vtPointer:
      result.VPointer = ToPointer(Value);
      break;
    case vtInterface:
      // Another kind is not an error here: the result is a vtInterface value with an empty
      // reference.
      if (Value.VType == vtInterface) result.VInterface = Value.VInterface;
      break;
    case vtCharRec:
      // Returned whole, because the interface slot may hold the keeper of the text; copying
      // VCharRec alone would leave its pointer without an owner.
      return ToCharRec(Value);
    case vtArray:
      // As with interfaces, another kind gives an empty descriptor and no exception.
      if (Value.VType == vtArray) result.VArray = Value.VArray;
      break;
  }
  return result;
}

bool TZSoftVariantManager::ToBoolean(const TZVariant& Value) const {
  // Null is false, and a number is true when it is not 0, so -1 is true as well. Bytes, pointers,
  // interfaces and arrays throw.
  switch (Value.VType) {
    case vtNull:
      return false;
    case vtBoolean:
      return Value.VBoolean;
    case vtInteger:
      return Value.VInteger != 0;
    case vtUInteger:
      return Value.VUInteger != 0;
    case vtFloat:
      return Value.VFloat != 0;
    case vtDateTime:
      return Value.VDateTime != 0;
    case vtString:
      return StrToBoolEx(Value.VString, true);
    case vtUnicodeString:
      return StrToBoolEx(Value.VUnicodeString, true);
    case vtAnsiString:
      return StrToBoolEx(Value.VAnsiString, true);
    case vtUTF8String:
      return StrToBoolEx(Value.VUTF8String, true);
    case vtRawByteString:
      return StrToBoolEx(Value.VRawByteString, true);
    case vtCharRec:
      return CharRecToBoolean(Value.VCharRec);
    default:
      RaiseTypeMismatchError();
  }
}

// Returns a 64-bit pattern that Convert reads as signed or unsigned. Signed selects the text
// parser: "-1" read as signed gives a pattern with all bits set, which the integer slot shows as
// -1 again.
std::uint64_t TZSoftVariantManager::ToOrdinalBits(const TZVariant& Value, bool Signed) const {
  const auto rawText = [Signed](const RawByteString& s) {
    return Signed ? static_cast<std::uint64_t>(RawToInt64Def(s, 0)) : RawToUInt64Def(s, 0);
  };
  const auto text = [Signed](const UnicodeString& s) {
    return Signed ? static_cast<std::uint64_t>(UnicodeToInt64Def(s, 0)) : UnicodeToUInt64Def(s, 0);
  };
  switch (Value.VType) {
    case vtNull:
      return 0;
    case vtBoolean:
      return Value.VBoolean ? 1 : 0;
    case vtInteger:
      return static_cast<std::uint64_t>(Value.VInteger);
    case vtUInteger:
      return Value.VUInteger;
    case vtFloat:
      // The fraction is cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<std::uint64_t>(Trunc(Value.VFloat));
    case vtDateTime:
      // A date-time counts days with the time of day as the fraction, so only the day number is
      // left: 45000.75 gives 45000.
      return static_cast<std::uint64_t>(Trunc(Value.VDateTime));
    case vtPointer:
      return reinterpret_cast<std::uintptr_t>(Value.VPointer);
    case vtString:
      return text(Value.VString);
    case vtUnicodeString:
      return text(Value.VUnicodeString);
    case vtAnsiString:
      return rawText(Value.VAnsiString);
    case vtUTF8String:
      return rawText(Value.VUTF8String);
    case vtRawByteString:
      return rawText(Value.VRawByteString);
    case vtCharRec:
      return Signed ? static_cast<std::uint64_t>(CharRecToInt64(Value.VCharRec))
                    : CharRecToUInt64(Value.VCharRec);
    default:
      RaiseTypeMismatchError();
  }
}

// Null counts as 0 and a boolean as 0 or 1. A date-time gives its day count with the time as the
// fraction, so noon on day 45000 is 45000.5.
Extended TZSoftVariantManager::ToFloat(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      return 0;
    case vtBoolean:
      return Value.VBoolean ? 1 : 0;
    case vtInteger:
      return static_cast<Extended>(Value.VInteger);
    case vtUInteger:
      return static_cast<Extended>(Value.VUInteger);
    case vtFloat:
      return Value.VFloat;
    case vtDateTime:
      return Value.VDateTime;
    case vtString:
      return TextToFloat(Value.VString);
    case vtUnicodeString:
      return TextToFloat(Value.VUnicodeString);
    case vtAnsiString:
      return BytesToFloat(Value.VAnsiString);
    case vtUTF8String:
      return BytesToFloat(Value.VUTF8String);
    case vtRawByteString:
      return BytesToFloat(Value.VRawByteString);
    case vtCharRec:
      return CharRecToFloat(Value.VCharRec);
    default:
      RaiseTypeMismatchError();
  }
}

// Only null, bytes, strings and character buffers have a byte form. Numbers, booleans and
// date-times throw and are not dumped as memory.
TBytes TZSoftVariantManager::ToBytes(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      return {};
    case vtBytes:
      return Value.VBytes;
    case vtString:
      return StrToBytes(Value.VString);
    case vtUnicodeString:
      return StrToBytes(Value.VUnicodeString);
    case vtAnsiString:
      return StrToBytes(Value.VAnsiString);
    case vtUTF8String:
      return StrToBytes(Value.VUTF8String);
    case vtRawByteString:
      return StrToBytes(Value.VRawByteString);
    case vtCharRec: {
      const TZCharRec& rec = Value.VCharRec;
      // Len counts units, so a UTF-16 buffer with a Len of 3 yields 6 bytes, in the order they
      // have in memory.
      const std::size_t size = IsUTF16CodePage(rec.CP) ? 2 * std::size_t{rec.Len} : rec.Len;
      const auto* p = static_cast<const std::uint8_t*>(rec.P);
      // A null pointer gives an empty array; the test also keeps pointer arithmetic away from
      // null.
      return p == nullptr ? TBytes() : TBytes(p, p + size);
    }
    default:
      RaiseTypeMismatchError();
  }
}

// Serves both UTF-16 kinds, and AsUnicodeString tells which one is wanted. It changes how bytes,
// ANSI and UTF-8 text are treated; the other kinds give the same text either way.
UnicodeString TZSoftVariantManager::ToUTF16(const TZVariant& Value, bool AsUnicodeString) const {
  switch (Value.VType) {
    case vtNull:
      return {};
    case vtBoolean:
      return BoolStrsUpW[Value.VBoolean ? 1 : 0];
    case vtInteger:
      return IntToUnicode(Value.VInteger);
    case vtUInteger:
      return IntToUnicode(Value.VUInteger);
    case vtFloat:
      return FloatToSQLStr(Value.VFloat);
    case vtBytes:
      // Bytes turn into characters one by one for vtString only; for vtUnicodeString they are
      // refused.
      if (AsUnicodeString) RaiseTypeMismatchError();
      return BytesAsChars(Value.VBytes);
    case vtString:
      return Value.VString;
    case vtUnicodeString:
      return Value.VUnicodeString;
    case vtAnsiString:
      return AsUnicodeString ? PRawToUnicode(Value.VAnsiString.data(), Value.VAnsiString.size(), ZOSCodePage)
                             : ZRawToUnicode(Value.VAnsiString, FSystemCodePage);
    case vtUTF8String:
      // The Unicode form names UTF-8 outright, while the other uses the routine the constructor
      // chose for the system code page.
      return AsUnicodeString ? PRawToUnicode(Value.VUTF8String.data(), Value.VUTF8String.size(), zCP_UTF8)
                             : ZUTF8ToString(Value.VUTF8String, FSystemCodePage);
    case vtDateTime:
      return DateText(Value.VDateTime);
    case vtCharRec:
      return CharRecText(Value.VCharRec);
    default:
      RaiseTypeMismatchError();
  }
}

// Handles the kinds whose text is plain ASCII and so has the same bytes in ANSI, UTF-8 and raw
// form. ToAnsi, ToUTF8 and ToRaw try it first; false means that Out was not touched and their own
// switch must decide.
bool TryAsciiText(const TZVariant& Value, RawByteString& Out) {
  switch (Value.VType) {
    case vtNull:
      Out.clear();
      return true;
    case vtBoolean:
      Out = BoolStrsUpRaw[Value.VBoolean ? 1 : 0];
      return true;
    case vtInteger:
      Out = IntToRaw(Value.VInteger);
      return true;
    case vtUInteger:
      Out = IntToRaw(Value.VUInteger);
      return true;
    case vtFloat:
      Out = FloatToSqlRaw(Value.VFloat);
      return true;
    default:
      return false;
  }
}

// Raw byte strings and byte arrays throw here, since nothing in the value tells which code page
// they are in.
RawByteString TZSoftVariantManager::ToAnsi(const TZVariant& Value) const {
  RawByteString ascii;
  if (TryAsciiText(Value, ascii)) return ascii;
  switch (Value.VType) {
    case vtString:
      return ZUnicodeToRaw(Value.VString, FSystemCodePage);
    case vtAnsiString:
      return Value.VAnsiString;
    case vtUTF8String:
      return ZUTF8ToAnsi(Value.VUTF8String);
    case vtUnicodeString:
      // Passing pointer and size encodes the whole string, including any zero character within it.
      return PUnicodeToRaw(Value.VUnicodeString.data(), Value.VUnicodeString.size(), ZOSCodePage);
    case vtDateTime:
      return ZUnicodeToRaw(DateText(Value.VDateTime), FSystemCodePage);
    case vtCharRec:
      return CharRecToCodePage(Value.VCharRec, ZOSCodePage);
    default:
      RaiseTypeMismatchError();
  }
}

RawByteString TZSoftVariantManager::ToUTF8(const TZVariant& Value) const {
  RawByteString ascii;
  if (TryAsciiText(Value, ascii)) return ascii;
  switch (Value.VType) {
    case vtString:
      return ZStringToUTF8(Value.VString, FSystemCodePage);
    case vtAnsiString:
      return ZAnsiToUTF8(Value.VAnsiString);
    case vtUTF8String:
      return Value.VUTF8String;
    case vtUnicodeString:
      return PUnicodeToRaw(Value.VUnicodeString.data(), Value.VUnicodeString.size(), zCP_UTF8);
    case vtDateTime:
      // Date text is made of ASCII characters, so one byte for each character is already UTF-8.
      return UnicodeStringToASCII7(DateText(Value.VDateTime));
    case vtCharRec: {
      const TZCharRec& rec = Value.VCharRec;
      // Bytes in UTF-8 or its subset ASCII are copied; a buffer in another code page is encoded
      // anew below.
      if (rec.CP == zCP_UTF8 || rec.CP == zCP_us_ascii) return CharRecBytes(rec, rec.Len);
      return CharRecToCodePage(rec, zCP_UTF8);
    }
    default:
      RaiseTypeMismatchError();
  }
}

RawByteString TZSoftVariantManager::ToRaw(const TZVariant& Value) const {
  RawByteString ascii;
  if (TryAsciiText(Value, ascii)) return ascii;
  switch (Value.VType) {
    case vtRawByteString:
      return Value.VRawByteString;
    case vtDateTime:
      return UnicodeStringToASCII7(DateText(Value.VDateTime));
    default:
      // Without a connection the code page of the bytes is unknown.
      RaiseTypeMismatchError();
  }
}

TDateTime TZSoftVariantManager::ToDateTime(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      return 0;
    case vtInteger:
      // A number is taken as a day count, so the integer 2 becomes midnight two days after day 0.
      return static_cast<TDateTime>(Value.VInteger);
    case vtUInteger:
      return static_cast<TDateTime>(Value.VUInteger);
    case vtFloat:
      return static_cast<TDateTime>(Value.VFloat);
    case vtDateTime:
      return Value.VDateTime;
    case vtString:
      return AnsiSQLDateToDateTime(Value.VString);
    case vtUnicodeString:
      return AnsiSQLDateToDateTime(Value.VUnicodeString);
    case vtAnsiString:
      // Date text needs only ASCII characters, so the bytes are widened without decoding a code
      // page, and even raw byte strings can be accepted here.
      return AnsiSQLDateToDateTime(ASCII7ToUnicodeString(Value.VAnsiString));
    case vtUTF8String:
      return AnsiSQLDateToDateTime(ASCII7ToUnicodeString(Value.VUTF8String));
    case vtRawByteString:
      return AnsiSQLDateToDateTime(ASCII7ToUnicodeString(Value.VRawByteString));
    case vtCharRec:
      return AnsiSQLDateToDateTime(CharRecText(Value.VCharRec));
    default:
      RaiseTypeMismatchError();
  }
}

void* TZSoftVariantManager::ToPointer(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      return nullptr;
    case vtInteger:
      // The integer's bits are used as the address. Where pointers have 32 bits, the upper half of
      // the number is dropped.
      return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value.VInteger));
    case vtUInteger:
      return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value.VUInteger));
    case vtPointer:
      return Value.VPointer;
    default:
      RaiseTypeMismatchError();
  }
}

TZVariant TZSoftVariantManager::ToCharRec(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      // Null gives a null P and no code page, whereas an empty string gives a non-null P with a
      // Len of 0, so the two can still be told apart.
      return EncodeCharRec(TZCharRec{0, nullptr, zCP_NONE});
    case vtBoolean:
    case vtInteger:
    case vtUInteger:
    case vtFloat:
    case vtBytes:
    case vtDateTime:
      // These kinds hold no characters to point at, so their text is made first and then kept
      // alive by the result.
      return KeptCharRec(ToUTF16(Value, false), zCP_UTF16);
    case vtString:
      // The text is copied into a keeper, so the result may outlive Value. GetAsCharRec avoids
      // that copy by pointing into the value itself.
      return KeptCharRec(Value.VString, zCP_UTF16);
    case vtUnicodeString:
      return KeptCharRec(Value.VUnicodeString, zCP_UTF16);
    case vtAnsiString:
      return KeptCharRec(Value.VAnsiString, ZOSCodePage);
    case vtUTF8String:
      return KeptCharRec(Value.VUTF8String, zCP_UTF8);
    case vtCharRec:
      // The whole value is returned, so a keeper in its interface slot comes along with the
      // buffer.
      return Value;
    default:
      RaiseTypeMismatchError();
  }
}

void TZSoftVariantManager::Assign(const TZVariant& SrcValue, TZVariant& DstValue) const {
  // The copy is built apart and moved in at the end. That makes it work when source and
  // destination are the same object, leaves the destination unchanged if copying a string throws,
  // and clears slots left over from its former kind.
  TZVariant result;
  result.VType = SrcValue.VType;
  switch (SrcValue.VType) {
    case vtNull:
      break;
    case vtBoolean:
      result.VBoolean = SrcValue.VBoolean;
      break;
    case vtInteger:
      result.VInteger = SrcValue.VInteger;
      break;
    case vtUInteger:
      result.VUInteger = SrcValue.VUInteger;
      break;
    case vtFloat:
      result.VFloat = SrcValue.VFloat;
      break;
    case vtBytes:
      result.VBytes = SrcValue.VBytes;
      break;
    case vtString:
      result.VString = SrcValue.VString;
      break;
    case vtAnsiString:
      result.VAnsiString = SrcValue.VAnsiString;
      break;
    case vtUTF8String:
      result.VUTF8String = SrcValue.VUTF8String;
      break;
    case vtRawByteString:
      result.VRawByteString = SrcValue.VRawByteString;
      break;
    case vtUnicodeString:
      result.VUnicodeString = SrcValue.VUnicodeString;
      break;
    case vtDateTime:
      result.VDateTime = SrcValue.VDateTime;
      break;
    case vtPointer:
      result.VPointer = SrcValue.VPointer;
      break;
    case vtInterface:
      result.VInterface = SrcValue.VInterface;
      break;
    case vtCharRec:
      result.VCharRec = SrcValue.VCharRec;
      // A buffer whose text the source keeps alive keeps it alive here too.
      result.VInterface = SrcValue.VInterface;
      break;
    case vtArray:
      result.VArray = SrcValue.VArray;
      break;
  }
  DstValue = std::move(result);
}

TZVariant TZSoftVariantManager::Clone(const TZVariant& Value) const {
  TZVariant result;
  Assign(Value, result);
  return result;
}

// ---- Getters

// A value already of the kind asked for is read without a conversion (and
// without the value a conversion makes): filters ask for every row.
bool TZSoftVariantManager::GetAsBoolean(const TZVariant& Value) const {
  if (Value.VType == vtBoolean) return Value.VBoolean;
  return Convert(Value, vtBoolean).VBoolean;
}
TBytes TZSoftVariantManager::GetAsBytes(const TZVariant& Value) const {
  return Convert(Value, vtBytes).VBytes;
}
std::int64_t TZSoftVariantManager::GetAsInteger(const TZVariant& Value) const {
  if (Value.VType == vtInteger) return Value.VInteger;
  return Convert(Value, vtInteger).VInteger;
}
std::uint64_t TZSoftVariantManager::GetAsUInteger(const TZVariant& Value) const {
  return Convert(Value, vtUInteger).VUInteger;
}
Extended TZSoftVariantManager::GetAsFloat(const TZVariant& Value) const {
  if (Value.VType == vtFloat) return Value.VFloat;
  // An integer widens by a plain cast, so it too can skip Convert.
  if (Value.VType == vtInteger) return static_cast<Extended>(Value.VInteger);
  return Convert(Value, vtFloat).VFloat;
}
UnicodeString TZSoftVariantManager::GetAsString(const TZVariant& Value) const {
  return Convert(Value, vtString).VString;
}
RawByteString TZSoftVariantManager::GetAsAnsiString(const TZVariant& Value) const {
  return Convert(Value, vtAnsiString).VAnsiString;
}
RawByteString TZSoftVariantManager::GetAsRawByteString(const TZVariant& Value) const {
  return Convert(Value, vtRawByteString).VRawByteString;
}
RawByteString TZSoftVariantManager::GetAsRawByteString(const TZVariant&, std::uint16_t) const {
  RaiseUnsupportedOperation();
}

TZCharRec TZSoftVariantManager::GetAsCharRec(const TZVariant& Value) const {
  // For the string kinds the record points into Value, and for a buffer it repeats the pointer
  // Value already has. The result must therefore not be used after Value is changed or destroyed,
  // and a temporary must not be passed if the record is kept.
  switch (Value.VType) {
    case vtString:
      return CharRecOfText(Value.VString, zCP_UTF16);
    case vtUnicodeString:
      return CharRecOfText(Value.VUnicodeString, zCP_UTF16);
    case vtAnsiString:
      return CharRecOfBytes(Value.VAnsiString, ZOSCodePage);
    case vtUTF8String:
      return CharRecOfBytes(Value.VUTF8String, zCP_UTF8);
    case vtCharRec:
      return Value.VCharRec;
    default: {
      // The value is read-only: the converted text lives in storage of this
      // thread until its next call.
      thread_local TZVariant kept;
      kept = Convert(Value, vtCharRec);
      return kept.VCharRec;
    }
  }
}

RawByteString TZSoftVariantManager::GetAsUTF8String(const TZVariant& Value) const {
  return Convert(Value, vtUTF8String).VUTF8String;
}
UnicodeString TZSoftVariantManager::GetAsUnicodeString(const TZVariant& Value) const {
  return Convert(Value, vtUnicodeString).VUnicodeString;
}
TDateTime TZSoftVariantManager::GetAsDateTime(const TZVariant& Value) const {
  return Convert(Value, vtDateTime).VDateTime;
}
void* TZSoftVariantManager::GetAsPointer(const TZVariant& Value) const {
  return Convert(Value, vtPointer).VPointer;
}
Ref<IInterface> TZSoftVariantManager::GetAsInterface(const TZVariant& Value) const {
  return Convert(Value, vtInterface).VInterface;
}
TZArray TZSoftVariantManager::GetAsArray(const TZVariant& Value) const {
  return Convert(Value, vtArray).VArray;
}

// ---- Comparison

std::int32_t TZSoftVariantManager::Compare(const TZVariant& Value1, const TZVariant& Value2) const {
  // The formula below gives 0 for two nulls, 0 - 1 = -1 for a null on the left and 1 - 0 = 1 for a
  // null on the right, so no null reaches CompareSameKind.
  const bool null1 = Value1.VType == vtNull;
  const bool null2 = Value2.VType == vtNull;
  // Null equals only null and sorts first from either side.
  if (null1 || null2) return (null1 ? 0 : 1) - (null2 ? 0 : 1);
  return CompareSameKind(Value1, Value2);
}

// The left kind sets the rules, and the getters bring the right value to it, throwing when they
// cannot. Mixed kinds thus depend on the order of the arguments: integer 10 against text "9"
// compares numbers and gives 1, while text "10" against integer 9 compares texts, where "1" sorts
// before "9", and gives -1.
std::int32_t TZSoftVariantManager::CompareSameKind(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtBoolean:
      return (Value1.VBoolean ? 1 : 0) - (GetAsBoolean(Value2) ? 1 : 0);
    case vtInteger:
      return ThreeWay(Value1.VInteger, GetAsInteger(Value2));
    case vtUInteger:
      return ThreeWay(Value1.VUInteger, GetAsUInteger(Value2));
    case vtFloat:
      return CompareFloatValues(Value1.VFloat, GetAsFloat(Value2));
    case vtDateTime:
      // A right value that is a date-time is passed whole, so that its VDateTimeIsPlace mark is
      // available. A value of another kind has no such mark, and its converted moment is placed by
      // MomentPlace.
      return CompareMomentPlaces(DateTimeVariantPlace(Value1), Value2.VType == vtDateTime
                                                                   ? DateTimeVariantPlace(Value2)
                                                                   : MomentPlace(GetAsDateTime(Value2)));
    case vtPointer:
      // Addresses are ordered as unsigned numbers, so one with its top bit set sorts after the
      // lower ones.
      return ThreeWay(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Value1.VPointer)),
                      GetAsUInteger(Value2));
    case vtString:
      return ZLocaleCompare(Value1.VString, GetAsString(Value2));
    case vtUnicodeString:
      return ZLocaleCompare(Value1.VUnicodeString, GetAsUnicodeString(Value2));
    case vtAnsiString:
      return ZLocaleCompare(ZRawToUnicode(Value1.VAnsiString, ZOSCodePage),
                            ZRawToUnicode(GetAsAnsiString(Value2), ZOSCodePage));
    case vtUTF8String:
    case vtRawByteString:
      return ZLocaleCompare(GetAsUnicodeString(Value1), GetAsUnicodeString(Value2));
    case vtCharRec: {
      const TZCharRec& rec = Value1.VCharRec;
      // A buffer is compared up to its terminating zero, never beyond Len;
      // a buffer on the right is read the same way, so that the order is
      // the same from either side.
      if (IsUTF16CodePage(rec.CP)) {
        const UnicodeString other = Value2.VType == vtCharRec
                                        ? CharRecUnits(Value2.VCharRec, CharRecLenToZero(Value2.VCharRec))
                                        : GetAsUnicodeString(Value2);
        return ZLocaleCompare(CharRecTextToZero(rec), other);
      }
      if (ZCompatibleCodePages(rec.CP, ZOSCodePage)) {
        // A right value that is not a buffer goes through the system code page and back, so it is
        // reduced to the characters the left buffer's code page can hold.
        const UnicodeString other = Value2.VType == vtCharRec
                                        ? CharRecUnits(Value2.VCharRec, CharRecLenToZero(Value2.VCharRec))
                                        : ZRawToUnicode(GetAsAnsiString(Value2), ZOSCodePage);
        return ZLocaleCompare(ZRawToUnicode(CharRecBytes(rec, CharRecLenToZero(rec)), ZOSCodePage), other);
      }
      return ZLocaleCompare(GetAsUnicodeString(Value1), GetAsUnicodeString(Value2));
    }
    case vtBytes: {
      const TBytes other = GetAsBytes(Value2);
      const TBytes& mine = Value1.VBytes;
      // The shared length is compared first and decides if it differs: {2} sorts after {1, 9}. If
      // it is equal, the shorter array comes first, so {1, 2} sorts before {1, 2, 0}.
      const std::size_t common = std::min(mine.size(), other.size());
      // An empty array may have a null data pointer, which memcmp must not be given even for a
      // length of 0.
      const int bytes = common == 0 ? 0 : std::memcmp(mine.data(), other.data(), common);
      if (bytes != 0) return Sign(bytes);
      return ThreeWay(mine.size(), other.size());
    }
    case vtInterface: {
      const Ref<IInterface> other = GetAsInterface(Value2);
      // Interfaces are ordered by address, so 0 means the same object. std::less gives a total
      // order even for unrelated pointers, which the plain < operator does not promise. A right
      // value of another kind counts as a null reference.
      return std::less<const IInterface*>()(Value1.VInterface.get(), other.get())   ? -1
             : std::less<const IInterface*>()(other.get(), Value1.VInterface.get()) ? 1
                                                                                    : 0;
    }
    default:
      return 0;
  }
}

// ---- Operators

namespace {

// Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic, which wraps:
// the largest 64-bit integer plus 1 gives the smallest.
std::int64_t WrapAdd(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t WrapSub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
// The low 64 bits of a product are the same for signed and unsigned factors, so -2 times 3 still
// gives -6.
std::int64_t WrapMul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

std::int64_t CheckedDiv(std::int64_t a, std::int64_t b) {
  if (b == 0) throw EDivByZero();
  // The smallest integer divided by -1 would be 2^63, one more than the type can hold. The
  // language leaves that division undefined and processors may trap on it.
  if (a == std::numeric_limits<std::int64_t>::min() && b == -1) throw EIntOverflow();
  // The quotient is cut toward zero: -7 / 2 gives -3.
  return a / b;
}

std::int64_t CheckedMod(std::int64_t a, std::int64_t b) {
  if (b == 0) throw EDivByZero();
  // A remainder by -1 is 0 for every dividend. Returning it directly avoids the smallest integer %
  // -1, which is undefined although its remainder would fit.
  if (b == -1) return 0;
  // The remainder takes the sign of the dividend: -7 % 3 gives -1.
  return a % b;
}

}  // namespace

// The left value decides the kind of the result, and the right one is converted to it: text "ab"
// plus integer 5 gives "ab5". A null on the left gives null, while a null on the right converts to
// 0 or empty text, so 5 plus null gives 5.
TZVariant TZSoftVariantManager::OpAdd(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtInteger:
      return EncodeInteger(WrapAdd(Value1.VInteger, GetAsInteger(Value2)));
    case vtUInteger:
      return EncodeUInteger(Value1.VUInteger + GetAsUInteger(Value2));
    case vtFloat:
      return EncodeFloat(Value1.VFloat + GetAsFloat(Value2));
    case vtString:
      return EncodeString(Value1.VString + GetAsString(Value2));
    case vtAnsiString:
      return EncodeAnsiString(Value1.VAnsiString + GetAsAnsiString(Value2));
    case vtUTF8String:
      return EncodeUTF8String(Value1.VUTF8String + GetAsUTF8String(Value2));
    case vtRawByteString:
      return EncodeRawByteString(Value1.VRawByteString + GetAsRawByteString(Value2));
    case vtUnicodeString:
      return EncodeUnicodeString(Value1.VUnicodeString + GetAsUnicodeString(Value2));
    case vtDateTime:
      // The day counts are added, so 45000.25 plus 0.5 gives 45000.75, twelve hours later.
      return EncodeDateTime(Value1.VDateTime + GetAsDateTime(Value2));
    default:
      RaiseUnsupportedOperation();
  }
}

// Accepts fewer kinds than OpAdd: text and date-times on the left throw here.
TZVariant TZSoftVariantManager::OpSub(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtInteger:
      return EncodeInteger(WrapSub(Value1.VInteger, GetAsInteger(Value2)));
    case vtUInteger:
      // Unsigned arithmetic wraps by definition and needs no helper: 3 - 5 gives
      // 18446744073709551614.
      return EncodeUInteger(Value1.VUInteger - GetAsUInteger(Value2));
    case vtFloat:
      return EncodeFloat(Value1.VFloat - GetAsFloat(Value2));
    default:
      RaiseUnsupportedOperation();
  }
}

// Follows the rules of OpSub: numbers only, the left kind for the result, and integer overflow
// wraps.
TZVariant TZSoftVariantManager::OpMul(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtInteger:
      return EncodeInteger(WrapMul(Value1.VInteger, GetAsInteger(Value2)));
    case vtUInteger:
      return EncodeUInteger(Value1.VUInteger * GetAsUInteger(Value2));
    case vtFloat:
      return EncodeFloat(Value1.VFloat * GetAsFloat(Value2));
    default:
      RaiseUnsupportedOperation();
  }
}

// Integers divide as integers, so 7 / 2 gives 3; a fraction needs a float on the left. A null on
// the right converts to 0 and raises the divide-by-zero error for both integer kinds.
TZVariant TZSoftVariantManager::OpDiv(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtInteger:
      return EncodeInteger(CheckedDiv(Value1.VInteger, GetAsInteger(Value2)));
    case vtUInteger: {
      const std::uint64_t divisor = GetAsUInteger(Value2);
      // Tested before the division, because integer division by zero is undefined in C++.
      if (divisor == 0) throw EDivByZero();
      return EncodeUInteger(Value1.VUInteger / divisor);
    }
    case vtFloat:
      // There is no test for zero here; IEEE arithmetic gives an infinity or NaN for it.
      return EncodeFloat(Value1.VFloat / GetAsFloat(Value2));
    default:
      RaiseUnsupportedOperation();
  }
}

// Defined for the two integer kinds only; a float on the left throws, unlike in OpDiv.
TZVariant TZSoftVariantManager::OpMod(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtInteger:
      return EncodeInteger(CheckedMod(Value1.VInteger, GetAsInteger(Value2)));
    case vtUInteger: {
      const std::uint64_t divisor = GetAsUInteger(Value2);
      if (divisor == 0) throw EDivByZero();
      return EncodeUInteger(Value1.VUInteger % divisor);
    }
    default:
      RaiseUnsupportedOperation();
  }
}

TZVariant TZSoftVariantManager::OpPow(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtInteger:
    case vtUInteger:
    case vtFloat:
      // Both operands become floats and so does the result, even for integers: 2 to the power 10
      // gives 1024 as vtFloat. This also allows fractional and negative exponents.
      return EncodeFloat(std::pow(GetAsFloat(Value1), GetAsFloat(Value2)));
    default:
      RaiseUnsupportedOperation();
  }
}

// Booleans are combined logically and integers bit by bit: 6 and 3 give 2. A null on the left
// gives null even when the right value is false.
TZVariant TZSoftVariantManager::OpAnd(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtBoolean:
      // When the left side is false the right one is not converted, so a kind that has no boolean
      // form raises no error in that case.
      return EncodeBoolean(Value1.VBoolean && GetAsBoolean(Value2));
    case vtInteger:
      return EncodeInteger(Value1.VInteger & GetAsInteger(Value2));
    case vtUInteger:
      return EncodeUInteger(Value1.VUInteger & GetAsUInteger(Value2));
    default:
      RaiseUnsupportedOperation();
  }
}

// Works like OpAnd, with 6 and 3 giving 7. Here a true left boolean settles the result before the
// right value is converted.
TZVariant TZSoftVariantManager::OpOr(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtBoolean:
      return EncodeBoolean(Value1.VBoolean || GetAsBoolean(Value2));
    case vtInteger:
      return EncodeInteger(Value1.VInteger | GetAsInteger(Value2));
    case vtUInteger:
      return EncodeUInteger(Value1.VUInteger | GetAsUInteger(Value2));
    default:
      RaiseUnsupportedOperation();
  }
}

TZVariant TZSoftVariantManager::OpXor(const TZVariant& Value1, const TZVariant& Value2) const {
  switch (Value1.VType) {
    case vtNull:
      return TZVariant();
    case vtBoolean:
      // For two booleans, being unequal is exclusive or. Unlike in OpAnd and OpOr, the right value
      // is always converted, so an unsuitable kind always throws.
      return EncodeBoolean(Value1.VBoolean != GetAsBoolean(Value2));
    case vtInteger:
      return EncodeInteger(Value1.VInteger ^ GetAsInteger(Value2));
    case vtUInteger:
      return EncodeUInteger(Value1.VUInteger ^ GetAsUInteger(Value2));
    default:
      RaiseUnsupportedOperation();
  }
}

// For integers this flips bits and is no test for zero: 5 gives -6 and 0 gives -1. Only a
// vtBoolean value is negated logically.
TZVariant TZSoftVariantManager::OpNot(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      return TZVariant();
    case vtBoolean:
      return EncodeBoolean(!Value.VBoolean);
    case vtInteger:
      return EncodeInteger(~Value.VInteger);
    case vtUInteger:
      return EncodeUInteger(~Value.VUInteger);
    default:
      RaiseUnsupportedOperation();
  }
}

TZVariant TZSoftVariantManager::OpNegative(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      return TZVariant();
    case vtInteger:
      // Subtracting from 0 with wrap-around covers the smallest integer, which has no positive
      // counterpart and comes back unchanged.
      return EncodeInteger(WrapSub(0, Value.VInteger));
    case vtFloat:
      return EncodeFloat(-Value.VFloat);
    default:
      RaiseUnsupportedOperation();
  }
}

// The comparison operators return a vtBoolean even for nulls, unlike the arithmetic ones, which
// hand a null on the left through. Two nulls are equal here, which differs from SQL.
TZVariant TZSoftVariantManager::OpEqual(const TZVariant& Value1, const TZVariant& Value2) const {
  return EncodeBoolean(Compare(Value1, Value2) == 0);
}
TZVariant TZSoftVariantManager::OpNotEqual(const TZVariant& Value1, const TZVariant& Value2) const {
  return EncodeBoolean(Compare(Value1, Value2) != 0);
}
TZVariant TZSoftVariantManager::OpMore(const TZVariant& Value1, const TZVariant& Value2) const {
  return EncodeBoolean(Compare(Value1, Value2) > 0);
}
// Null sorts first, so null is less than any other value, and this gives true for null against -5.
TZVariant TZSoftVariantManager::OpLess(const TZVariant& Value1, const TZVariant& Value2) const {
  return EncodeBoolean(Compare(Value1, Value2) < 0);
}
TZVariant TZSoftVariantManager::OpMoreEqual(const TZVariant& Value1, const TZVariant& Value2) const {
  return EncodeBoolean(Compare(Value1, Value2) >= 0);
}
TZVariant TZSoftVariantManager::OpLessEqual(const TZVariant& Value1, const TZVariant& Value2) const {
  return EncodeBoolean(Compare(Value1, Value2) <= 0);
}

// The language runs the static initializer once even when several threads arrive together. The
// pointer is borrowed: callers share the one manager and must not release it.
IZVariantManager* SoftVarManager() {
  // Created on first use and kept to process end.
  static TZSoftVariantManager* const manager =
      Ref<TZSoftVariantManager>::Adopt(new TZSoftVariantManager).Detach();
  return manager;
}

}  // namespace tmx
