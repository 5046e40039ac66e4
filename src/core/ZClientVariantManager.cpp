/*
 * Converts a variant from one kind to another by the text and date settings of one connection.
 * Convert picks a helper by the target kind, and the helper then switches on the source kind; what
 * it does not handle goes to the base class or raises a type mismatch. Raw bytes carry no code
 * page of their own, so they are read as text in the client code page, while dates go through the
 * connection's read and write formats. GetAsRawByteString and GetAsCharRec work from a code page
 * named by the caller instead. The settings are read again on each call, so a changed setting
 * affects the next conversion.
 */
#include "src/core/ZClientVariantManager.h"

#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"

namespace tmx {

namespace {

// A routine slot of the settings, or the general routine when the connection
// has not filled the slot.
template <class F>
F Slot(F slot, F fallback) {
  return slot != nullptr ? slot : fallback;
}

// Gives the byte slot that matches the kind, without a copy, so the reference is good only while
// Value lives. Any other kind falls to VRawByteString, so callers must check first that the value
// is byte text.
const RawByteString& BytesOf(const TZVariant& Value) {
  switch (Value.VType) {
    case vtAnsiString:
      return Value.VAnsiString;
    case vtUTF8String:
      return Value.VUTF8String;
    default:
      return Value.VRawByteString;
  }
}

// Goes through UTF-16 when the two pages differ in form. From 1252 to UTF-8, for example, byte E9
// widens to U+00E9 and comes out as C3 A9. Compatible pages skip both steps and get the bytes back
// unchanged.
RawByteString Recode(const RawByteString& Bytes, std::uint16_t From, std::uint16_t To) {
  if (CompatibleTextForms(From, To)) return Bytes;
  const UnicodeString text = ZRawToUnicode(Bytes, From);
  return ZUnicodeToRaw(text, To);
}

}  // namespace

TZClientVariantManager::TZClientVariantManager(PZConSettings ConSettings) : FConSettings(ConSettings) {}

// Falls back to zCP_NONE while the settings name no code page, so the helpers can pass the result
// on without testing the pointer.
std::uint16_t TZClientVariantManager::ClientCP() const {
  return FConSettings->ClientCodePage != nullptr ? FConSettings->ClientCodePage->CP : zCP_NONE;
}

TZVariant TZClientVariantManager::Convert(const TZVariant& Value, TZVariantType NewType) const {
  switch (NewType) {
    case vtBoolean:
      return ToBoolean(Value);
    case vtString:
      return ToString(Value);
    case vtUnicodeString:
      return ToUnicodeString(Value);
    case vtAnsiString:
      return ToAnsiString(Value);
    case vtUTF8String:
      return ToUTF8String(Value);
    case vtRawByteString:
      return ToRawByteString(Value);
    case vtDateTime:
      return ToDateTime(Value);
    case vtCharRec:
      return ToCharRec(Value);
    default:
      // The qualified call bypasses virtual dispatch; a plain Convert would enter this method
      // again without end.
      return TZSoftVariantManager::Convert(Value, NewType);
  }
}

// Kinds that hold data or a handle are judged by presence, not content: a byte value holding the
// single byte 0 is true, an empty one is false.
TZVariant TZClientVariantManager::ToBoolean(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtBytes:
      return EncodeBoolean(!Value.VBytes.empty());
    case vtPointer:
      return EncodeBoolean(Value.VPointer != nullptr);
    case vtInterface:
      return EncodeBoolean(static_cast<bool>(Value.VInterface));
    case vtArray:
      return EncodeBoolean(Value.VArray.VArray != nullptr);
    default:
      return TZSoftVariantManager::Convert(Value, vtBoolean);
  }
}

// Text that is already vtString has no case here and is left to the base class. ANSI and UTF-8
// sources imply their own page, so only the control code page is passed; raw bytes need the client
// page as well.
TZVariant TZClientVariantManager::ToString(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtAnsiString:
      return EncodeString(Slot(Funcs().ZAnsiToString, ZConvertAnsiToString)(Value.VAnsiString, CtrlCP()));
    case vtUTF8String:
      return EncodeString(Slot(Funcs().ZUTF8ToString, ZConvertUTF8ToString)(Value.VUTF8String, CtrlCP()));
    case vtRawByteString:
      return EncodeString(
          Slot(Funcs().ZRawToString, ZConvertRawToString)(Value.VRawByteString, ClientCP(), CtrlCP()));
    case vtUnicodeString:
      return EncodeString(
          Slot(Funcs().ZUnicodeToString, ZConvertUnicodeToString)(Value.VUnicodeString, CtrlCP()));
    case vtDateTime:
      return EncodeString(
          DateTimeToUnicodeSQLTimeStamp(Value.VDateTime, FConSettings->WriteFormatSettings, false));
    case vtPointer:
    case vtInterface:
    case vtArray:
      // The switch relies on this call not returning; otherwise control would run on into the
      // default branch.
      RaiseTypeMismatchError();
    default:
      return TZSoftVariantManager::Convert(Value, vtString);
  }
}

TZVariant TZClientVariantManager::ToUnicodeString(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtString:
      return EncodeUnicodeString(
          Slot(Funcs().ZStringToUnicode, ZConvertStringToUnicode)(Value.VString, CtrlCP()));
    case vtAnsiString:
      // The source page is fixed for ANSI and UTF-8 text, so these two cases decode directly and
      // do not look at the connection's routine slots.
      return EncodeUnicodeString(
          PRawToUnicode(Value.VAnsiString.data(), Value.VAnsiString.size(), ZOSCodePage));
    case vtUTF8String:
      return EncodeUnicodeString(PRawToUnicode(Value.VUTF8String.data(), Value.VUTF8String.size(), zCP_UTF8));
    case vtRawByteString:
      return EncodeUnicodeString(
          Slot(Funcs().ZRawToUnicode, ZRawToUnicode)(Value.VRawByteString, ClientCP()));
    case vtDateTime:
      return EncodeUnicodeString(
          DateTimeToUnicodeSQLTimeStamp(Value.VDateTime, FConSettings->WriteFormatSettings, false));
    case vtBytes:
    case vtPointer:
    case vtInterface:
    case vtArray:
      RaiseTypeMismatchError();
    default:
      return TZSoftVariantManager::Convert(Value, vtUnicodeString);
  }
}

TZVariant TZClientVariantManager::ToAnsiString(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtString:
      return EncodeAnsiString(Slot(Funcs().ZStringToAnsi, ZConvertStringToAnsi)(Value.VString, CtrlCP()));
    case vtUTF8String:
      return EncodeAnsiString(Slot(Funcs().ZUTF8ToAnsi, ZConvertUTF8ToAnsi)(Value.VUTF8String));
    case vtRawByteString:
      return EncodeAnsiString(Slot(Funcs().ZRawToAnsi, ZConvertRawToAnsi)(Value.VRawByteString, ClientCP()));
    case vtDateTime:
      return EncodeAnsiString(
          DateTimeToRawSQLTimeStamp(Value.VDateTime, FConSettings->WriteFormatSettings, false));
    case vtBytes:
    case vtPointer:
    case vtInterface:
    case vtArray:
      RaiseTypeMismatchError();
    default:
      return TZSoftVariantManager::Convert(Value, vtAnsiString);
  }
}

TZVariant TZClientVariantManager::ToUTF8String(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtFloat:
      // The SQL form of the number is produced as UTF-16 and narrowed to 7-bit characters, which
      // are the same bytes in UTF-8.
      return EncodeUTF8String(UnicodeStringToASCII7(FloatToSQLStr(Value.VFloat)));
    case vtString:
      return EncodeUTF8String(Slot(Funcs().ZStringToUTF8, ZConvertStringToUTF8)(Value.VString, CtrlCP()));
    case vtAnsiString:
      return EncodeUTF8String(Slot(Funcs().ZAnsiToUTF8, ZConvertAnsiToUTF8)(Value.VAnsiString));
    case vtRawByteString:
      return EncodeUTF8String(Slot(Funcs().ZRawToUTF8, ZConvertRawToUTF8)(Value.VRawByteString, ClientCP()));
    case vtDateTime:
      return EncodeUTF8String(
          DateTimeToRawSQLTimeStamp(Value.VDateTime, FConSettings->WriteFormatSettings, false));
    case vtBytes:
    case vtPointer:
    case vtInterface:
    case vtArray:
      RaiseTypeMismatchError();
    default:
      return TZSoftVariantManager::Convert(Value, vtUTF8String);
  }
}

// The result is meant to be in the client code page. Unlike the other text helpers, this one has
// no base class fallback: a kind without a case, such as vtBytes or vtPointer, raises a type
// mismatch. Null becomes empty text.
TZVariant TZClientVariantManager::ToRawByteString(const TZVariant& Value) const {
  const std::uint16_t clientCP = ClientCP();
  switch (Value.VType) {
    case vtNull:
      return EncodeRawByteString({});
    case vtBoolean:
      return EncodeRawByteString(BoolStrsUpRaw[Value.VBoolean ? 1 : 0]);
    case vtInteger:
      return EncodeRawByteString(IntToRaw(Value.VInteger));
    case vtUInteger:
      return EncodeRawByteString(IntToRaw(Value.VUInteger));
    case vtFloat:
      return EncodeRawByteString(UnicodeStringToASCII7(FloatToSQLStr(Value.VFloat)));
    case vtRawByteString:
      // Raw bytes count as client code page text already, so they are passed on without recoding.
      return EncodeRawByteString(Value.VRawByteString);
    case vtString:
      return EncodeRawByteString(
          Slot(Funcs().ZStringToRaw, ZConvertStringToRaw)(Value.VString, CtrlCP(), clientCP));
    case vtAnsiString:
      return EncodeRawByteString(Slot(Funcs().ZAnsiToRaw, ZConvertAnsiToRaw)(Value.VAnsiString, clientCP));
    case vtUTF8String:
      return EncodeRawByteString(Slot(Funcs().ZUTF8ToRaw, ZConvertUTF8ToRaw)(Value.VUTF8String, clientCP));
    case vtUnicodeString:
      return EncodeRawByteString(Slot(Funcs().ZUnicodeToRaw, ZUnicodeToRaw)(Value.VUnicodeString, clientCP));
    case vtDateTime:
      return EncodeRawByteString(
          DateTimeToRawSQLTimeStamp(Value.VDateTime, FConSettings->WriteFormatSettings, false));
    case vtCharRec:
      return EncodeRawByteString(CharRecToRaw(Value.VCharRec, clientCP));
    default:
      RaiseTypeMismatchError();
  }
}

// Chooses the parser by the shape of the text. A colon in third place, as in "12:30:45", means a
// time. Otherwise the length decides: with a DateTimeFormatLen of 19 the limit is 15, so
// "2024-01-31 10:20:30" (19) is parsed as a timestamp and "2024-01-31" (10) as a date. Empty text
// gives 0.
TDateTime TZClientVariantManager::UnicodeTextToDateTime(const UnicodeString& Text) const {
  if (Text.empty()) return 0;
  const TZFormatSettings& format = FConSettings->ReadFormatSettings;
  bool failed = false;
  // The size test must come first, since shorter text has no third character to look at.
  if (Text.size() > 2 && Text[2] == u':')
    return UnicodeSQLTimeToDateTime(Text.data(), Text.size(), format, failed);
  // Both sides are signed so that a format length below 4 gives a negative limit instead of
  // wrapping to a huge one. With length 0, all text that reaches this test is parsed as a
  // timestamp.
  if (static_cast<std::int64_t>(Text.size()) >= static_cast<std::int64_t>(format.DateTimeFormatLen) - 4)
    return UnicodeSQLTimeStampToDateTime(Text.data(), Text.size(), format, failed);
  return UnicodeSQLDateToDateTime(Text.data(), Text.size(), format, failed);
}

// Byte version of UnicodeTextToDateTime, with lengths counted in bytes. Keep the two tests alike,
// or the same text would be parsed differently depending on the kind that holds it.
TDateTime TZClientVariantManager::RawTextToDateTime(const RawByteString& Text) const {
  if (Text.empty()) return 0;
  const TZFormatSettings& format = FConSettings->ReadFormatSettings;
  bool failed = false;
  if (Text.size() > 2 && Text[2] == ':')
    return RawSQLTimeToDateTime(Text.data(), Text.size(), format, failed);
  if (static_cast<std::int64_t>(Text.size()) >= static_cast<std::int64_t>(format.DateTimeFormatLen) - 4)
    return RawSQLTimeStampToDateTime(Text.data(), Text.size(), format, failed);
  return RawSQLDateToDateTime(Text.data(), Text.size(), format, failed);
}

TZVariant TZClientVariantManager::ToDateTime(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      return EncodeDateTime(0);
    case vtFloat:
      // The number is taken directly as a TDateTime. Integer kinds have no case and raise a type
      // mismatch.
      return EncodeDateTime(static_cast<TDateTime>(Value.VFloat));
    case vtDateTime:
      return EncodeDateTime(Value.VDateTime);
    case vtString:
      return EncodeDateTime(UnicodeTextToDateTime(Value.VString));
    case vtUnicodeString:
      return EncodeDateTime(UnicodeTextToDateTime(Value.VUnicodeString));
    // The three byte kinds share one parser, and their code page is not consulted.
    case vtAnsiString:
    case vtUTF8String:
    case vtRawByteString:
      return EncodeDateTime(RawTextToDateTime(BytesOf(Value)));
    case vtCharRec: {
      const TZCharRec& rec = Value.VCharRec;
      if (IsUTF16CodePage(rec.CP)) return EncodeDateTime(UnicodeTextToDateTime(CharRecText(rec)));
      const auto* p = static_cast<const char*>(rec.P);
      // A std::string must not be built from a null pointer, so a null buffer becomes empty text,
      // which then parses to 0.
      return EncodeDateTime(RawTextToDateTime(p == nullptr ? RawByteString() : RawByteString(p, rec.Len)));
    }
    default:
      RaiseTypeMismatchError();
  }
}

TZVariant TZClientVariantManager::ToCharRec(const TZVariant& Value) const {
  switch (Value.VType) {
    case vtNull:
      return EncodeCharRec(TZCharRec{0, nullptr, zCP_NONE});
    case vtBoolean:
    case vtInteger:
    case vtUInteger:
    case vtFloat:
    case vtBytes:
    case vtDateTime:
      // Decides the form of the produced text: the client code page when the settings mark it
      // consistent for string fields, otherwise UTF-16. The null test guards the flag read behind
      // it.
      if (FConSettings->ClientCodePage != nullptr && FConSettings->ClientCodePage->IsStringFieldCPConsistent)
        return KeptCharRec(ToRawByteString(Value).VRawByteString, ClientCP());
      return KeptCharRec(ToUnicodeString(Value).VUnicodeString, zCP_UTF16);
    default:
      return TZSoftVariantManager::Convert(Value, vtCharRec);
  }
}

// TryAsciiText gets the first chance. Kinds without a case below, such as the integers, depend on
// it: if it declines them, they raise a type mismatch.
RawByteString TZClientVariantManager::GetAsRawByteString(const TZVariant& Value, std::uint16_t RawCP) const {
  RawByteString ascii;
  if (TryAsciiText(Value, ascii)) return ascii;
  switch (Value.VType) {
    case vtBytes:
      // Binary data is copied byte for byte, and RawCP plays no part.
      return RawByteString(Value.VBytes.begin(), Value.VBytes.end());
    case vtString:
      return Slot(Funcs().ZStringToRaw, ZConvertStringToRaw)(Value.VString, CtrlCP(), RawCP);
    case vtAnsiString:
      // ANSI text is in the OS code page, so the move is chosen when that page and RawCP have
      // compatible forms, and the conversion otherwise.
      return CompatibleTextForms(ZOSCodePage, RawCP) ? ZMoveAnsiToRaw(Value.VAnsiString, RawCP)
                                                     : ZConvertAnsiToRaw(Value.VAnsiString, RawCP);
    case vtUTF8String:
      return RawCP == zCP_UTF8 || RawCP == zCP_us_ascii ? ZMoveUTF8ToRaw(Value.VUTF8String, RawCP)
                                                        : ZConvertUTF8ToRaw(Value.VUTF8String, RawCP);
    case vtRawByteString:
      // The stored bytes are in the client code page, which is therefore the source page here.
      return Recode(Value.VRawByteString, ClientCP(), RawCP);
    case vtUnicodeString:
      return PUnicodeToRaw(Value.VUnicodeString.data(), Value.VUnicodeString.size(), RawCP);
    case vtDateTime:
      return DateTimeToRawSQLTimeStamp(Value.VDateTime, FConSettings->WriteFormatSettings, false);
    case vtCharRec:
      return CharRecToRaw(Value.VCharRec, RawCP);
    default:
      RaiseTypeMismatchError();
  }
}

// Returns a buffer that points into Value, so text already in the right form is used in place and
// other text is first stored in a slot of Value. Asking again for a different page can replace
// that stored text, which ends the life of the earlier buffer.
TZCharRec TZClientVariantManager::GetAsCharRec(TZVariant& Value, std::uint16_t CodePage) const {
  // Null gives length 0 and a null pointer but still carries the requested page, whereas ToCharRec
  // reports zCP_NONE.
  if (Value.VType == vtNull) return TZCharRec{0, nullptr, CodePage};
  // The record comes back untouched, so its CP may be a compatible page rather than the very one
  // requested.
  if (Value.VType == vtCharRec && CompatibleTextForms(CodePage, Value.VCharRec.CP)) return Value.VCharRec;
  if (IsUTF16CodePage(CodePage)) {
    switch (Value.VType) {
      case vtString:
        // This kind already holds UTF-16 units, so the buffer can point at its own slot and
        // VUnicodeString stays as it was.
        return CharRecOfText(Value.VString, CodePage);
      case vtUnicodeString:
        break;
      case vtAnsiString:
        Value.VUnicodeString = PRawToUnicode(Value.VAnsiString.data(), Value.VAnsiString.size(), ZOSCodePage);
        break;
      case vtUTF8String:
        Value.VUnicodeString = PRawToUnicode(Value.VUTF8String.data(), Value.VUTF8String.size(), zCP_UTF8);
        break;
      case vtCharRec:
        Value.VUnicodeString = CharRecText(Value.VCharRec);
        break;
      default:
        // Raw bytes, numbers and dates arrive here and take the same path as an ordinary
        // conversion; kinds with no Unicode form raise from there.
        Value.VUnicodeString = Convert(Value, vtUnicodeString).VUnicodeString;
        break;
    }
    return CharRecOfText(Value.VUnicodeString, CodePage);
  }
  if (Value.VType == vtUTF8String && CodePage == zCP_UTF8) return CharRecOfBytes(Value.VUTF8String, CodePage);
  // The result must be stored before the buffer is taken, because a buffer into the returned
  // temporary would be invalid at once.
  Value.VRawByteString = GetAsRawByteString(Value, CodePage);
  return CharRecOfBytes(Value.VRawByteString, CodePage);
}

}  // namespace tmx
