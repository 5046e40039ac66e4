/*
 * Holds the shared helpers that statements and result sets use to assemble SQL text, map column
 * types, read bound arrays, convert text of uncertain encoding, split a statement at its
 * parameters and fetch output parameters. Text conversion starts with TestEncoding, whose verdict
 * decides how the bytes are recoded for the client code page in the connection settings. The
 * statement splitter tokenizes once and fills three lists in step, one entry per fragment, while a
 * prefix matcher decides whether the statement is worth preparing. Array access casts untyped
 * pointers by the type tags beside them, so those tags must match the real vectors.
 */
#include "src/dbc/ZDbcUtils.h"

#include <cstring>

#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariantManager.h"
#include "platform/classes/CheckedNumbers.h"

namespace tmx {

// ---------------------------------------------------------------------------
// Raw assembly buffer
// ---------------------------------------------------------------------------

void ToBuff(const void* Value, std::int64_t Len, TRawBuff& Buf, RawByteString& Result) {
  if (Len <= 0) return;
  // Small pieces collect in Buf and cost no growth of Result. The comparison is strict, so a piece
  // that would exactly fill the buffer takes the path below.
  if (Len < static_cast<std::int64_t>(sizeof(Buf.Buf)) - Buf.Pos) {
    std::memcpy(Buf.Buf + Buf.Pos, Value, static_cast<std::size_t>(Len));
    Buf.Pos = static_cast<std::uint16_t>(Buf.Pos + Len);
    return;
  }
  Result.reserve(Result.size() + Buf.Pos + static_cast<std::size_t>(Len));
  // The pending bytes must be appended before the new ones, or the text would come out in the
  // wrong order. Buf is then empty again.
  Result.append(Buf.Buf, Buf.Pos);
  Result.append(static_cast<const char*>(Value), static_cast<std::size_t>(Len));
  Buf.Pos = 0;
}

void ToBuff(const RawByteString& Value, TRawBuff& Buf, RawByteString& Result) {
  ToBuff(Value.data(), static_cast<std::int64_t>(Value.size()), Buf, Result);
}

void ToBuff(const char* Value, TRawBuff& Buf, RawByteString& Result) {
  if (Value != nullptr) ToBuff(Value, static_cast<std::int64_t>(std::strlen(Value)), Buf, Result);
}

void ToBuff(char Value, TRawBuff& Buf, RawByteString& Result) {
  // A single character may use the last byte of the buffer, so Pos can equal the buffer size
  // afterwards. The next call then finds no room and moves everything to Result.
  if (Buf.Pos < sizeof(Buf.Buf)) {
    Buf.Buf[Buf.Pos++] = Value;
    return;
  }
  Result.reserve(Result.size() + Buf.Pos + 1);
  Result.append(Buf.Buf, Buf.Pos);
  Result += Value;
  Buf.Pos = 0;
}

// Must be called once after the last ToBuff, since the tail of the text stays in Buf until then.
// Calling it again adds nothing, because Pos is reset.
void FlushBuff(TRawBuff& Buf, RawByteString& Result) {
  if (Buf.Pos > 0) Result.append(Buf.Buf, Buf.Pos);
  Buf.Pos = 0;
}

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

bool CheckConvertion(TZSQLType InitialType, TZSQLType ResultType) {
  // Compares enum positions, so the answer depends on the order in which TZSQLType declares its
  // values. A type inserted between the two bounds becomes convertible without any change here.
  const auto Between = [InitialType](TZSQLType Lo, TZSQLType Hi) {
    return InitialType >= Lo && InitialType <= Hi;
  };
  const auto OneOf = [InitialType](std::initializer_list<TZSQLType> Types) {
    for (TZSQLType T : Types)
      if (T == InitialType) return true;
    return false;
  };
  switch (ResultType) {
    case stBoolean:
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stULong:
    case stLong:
    case stFloat:
    case stCurrency:
    case stBigDecimal:
      // The range runs from the boolean through the numbers to both string types. Bytes, GUIDs,
      // dates and streams lie beyond it, and stDouble below adds the three date types because a
      // date-time is a number of days.
      return Between(stBoolean, stUnicodeString);
    case stDouble:
      return Between(stBoolean, stUnicodeString) || OneOf({stDate, stTime, stTimestamp});
    case stString:
    case stUnicodeString:
      return true;
    case stBytes:
      return OneOf(
          {stString, stUnicodeString, stBytes, stGUID, stAsciiStream, stUnicodeStream, stBinaryStream});
    case stDate:
      // A timestamp can give up its date or its time, but a date and a time do not convert into
      // each other. Only stTimestamp accepts both.
      return OneOf({stDouble, stString, stUnicodeString, stDate, stTimestamp});
    case stTime:
      return OneOf({stDouble, stString, stUnicodeString, stTime, stTimestamp});
    case stTimestamp:
      return OneOf({stDouble, stString, stUnicodeString, stDate, stTime, stTimestamp});
    case stAsciiStream:
    case stUnicodeStream:
      return OneOf({stString, stUnicodeString, stAsciiStream, stUnicodeStream});
    case stBinaryStream:
      return OneOf({stBytes, stBinaryStream});
    default:
      // Types without a rule of their own, such as stGUID, convert from themselves alone.
      // stUnknown is excluded even from itself.
      return InitialType == ResultType && ResultType != stUnknown;
  }
}

namespace {

struct TypeNames {
  const char16_t* Display;
  const char* Enum;
};

// Indexed directly by the TZSQLType value, so the rows must keep the order of the enum. A new type
// needs its row at the same position, and ValidType's upper bound must move if the type comes
// last.
constexpr TypeNames kTypeNames[] = {
    {u"Unknown", "stUnknown"},
    {u"Boolean", "stBoolean"},
    {u"Byte", "stByte"},
    {u"Short", "stShort"},
    {u"Word", "stWord"},
    {u"Small", "stSmall"},
    {u"LongWord", "stLongWord"},
    {u"Integer", "stInteger"},
    {u"ULong", "stULong"},
    {u"Long", "stLong"},
    {u"Float", "stFloat"},
    {u"Double", "stDouble"},
    {u"Currency", "stCurrency"},
    {u"BigDecimal", "stBigDecimal"},
    {u"String", "stString"},
    {u"UnicodeString", "stUnicodeString"},
    {u"Bytes", "stBytes"},
    {u"GUID", "stGUID"},
    {u"Date", "stDate"},
    {u"Time", "stTime"},
    {u"Timestamp", "stTimestamp"},
    {u"Array", "stArray"},
    {u"DataSet", "stDataSet"},
    {u"AsciiStream", "stAsciiStream"},
    {u"UnicodeStream", "stUnicodeStream"},
    {u"BinaryStream", "stBinaryStream"},
};

// Guards the table lookups against a number cast to TZSQLType that lies outside the enum. The two
// name functions answer with the unknown name in that case.
bool ValidType(TZSQLType T) {
  return T >= stUnknown && T <= stBinaryStream;
}

}  // namespace

UnicodeString DefineColumnTypeName(TZSQLType ColumnType) {
  return ValidType(ColumnType) ? kTypeNames[ColumnType].Display : u"Unknown";
}

const char* SQLTypeEnumName(TZSQLType ColumnType) {
  return ValidType(ColumnType) ? kTypeNames[ColumnType].Enum : "stUnknown";
}

// Does not return. An EZSQLException is copied as that type, so what it carries beyond the message
// is kept; any other exception is reduced to its what() text.
void RaiseSQLException(const std::exception& E) {
  if (const auto* SqlError = dynamic_cast<const EZSQLException*>(&E)) throw EZSQLException(*SqlError);
  throw EZSQLException(E.what());
}

// Gives the bytes one value of a fixed-size type takes in a buffer. Strings, bytes, streams and
// other types without a fixed size give 0, so a caller must treat 0 as "no fixed size" and not as
// an empty value.
int ZSQLTypeToBuffSize(TZSQLType SQLType) {
  switch (SQLType) {
    case stByte:
    case stShort:
      return 1;
    case stBoolean:
    case stWord:
    case stSmall:
      return 2;
    case stLongWord:
    case stInteger:
    case stFloat:
      return 4;
    case stULong:
    case stLong:
    case stDouble:
    case stCurrency:
    case stDate:
    case stTime:
    case stTimestamp:
      return 8;
    case stBigDecimal:
      return 10;
    case stGUID:
      return 16;
    default:
      return 0;
  }
}

void RaiseUnsupportedParameterTypeException(TZSQLType ParamType) {
  throw EZSQLException(std::string(SUnsupportedParameterType) + ": " + SQLTypeEnumName(ParamType));
}

// The pointer carries no type of its own: SQLType, and for strings VariantType too, selects the
// vector it is cast to. A tag that does not match the real vector makes the cast read foreign
// memory. A null pointer counts as an empty array.
std::size_t ZDynArrayLength(const void* Value, TZSQLType SQLType, TZVariantType VariantType) {
  if (Value == nullptr) return 0;
  switch (SQLType) {
    case stBoolean:
      return static_cast<const TBooleanDynArray*>(Value)->size();
    case stByte:
      return static_cast<const TByteDynArray*>(Value)->size();
    case stShort:
      return static_cast<const TShortIntDynArray*>(Value)->size();
    case stWord:
      return static_cast<const TWordDynArray*>(Value)->size();
    case stSmall:
      return static_cast<const TSmallIntDynArray*>(Value)->size();
    case stLongWord:
      return static_cast<const TLongWordDynArray*>(Value)->size();
    case stInteger:
      return static_cast<const TIntegerDynArray*>(Value)->size();
    case stULong:
      return static_cast<const TUInt64DynArray*>(Value)->size();
    case stLong:
      return static_cast<const TInt64DynArray*>(Value)->size();
    case stFloat:
      return static_cast<const TSingleDynArray*>(Value)->size();
    case stDouble:
      return static_cast<const TDoubleDynArray*>(Value)->size();
    case stCurrency:
      return static_cast<const TCurrencyDynArray*>(Value)->size();
    case stBigDecimal:
      return static_cast<const TExtendedDynArray*>(Value)->size();
    case stString:
    case stUnicodeString:
      // Both string types can be stored in three ways, so the variant type decides here and not
      // the SQL type. Anything but the Unicode and character record variants is taken as raw
      // strings.
      switch (VariantType) {
        case vtString:
        case vtUnicodeString:
          return static_cast<const TStringDynArray*>(Value)->size();
        case vtCharRec:
          return static_cast<const TZCharRecDynArray*>(Value)->size();
        default:
          return static_cast<const TRawByteStringDynArray*>(Value)->size();
      }
    case stBytes:
      return static_cast<const TBytesDynArray*>(Value)->size();
    case stGUID:
      return static_cast<const TGUIDDynArray*>(Value)->size();
    // The three date types share one vector type, as each element is a TDateTime.
    case stDate:
    case stTime:
    case stTimestamp:
      return static_cast<const TDateTimeDynArray*>(Value)->size();
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream:
    case stDataSet:
      return static_cast<const TInterfaceDynArray*>(Value)->size();
    default:
      return 0;
  }
}

namespace {

// T must be the exact element type of the vector behind the pointer, since the cast checks
// nothing. The index is checked: at() throws std::out_of_range past the end.
template <class T>
T ElementOf(const void* Array, std::size_t Index) {
  return static_cast<const std::vector<T>*>(Array)->at(Index);
}

TZVariant IntegerVariant(std::int64_t Value) {
  TZVariant Result;
  Result.VType = vtInteger;
  Result.VInteger = Value;
  return Result;
}

}  // namespace

// The NULL flags may come in an array of nearly any type, with its own type tags apart from those
// of the values. For numbers and dates a nonzero element means NULL, for strings a text that reads
// as true. Without a flag array no element is NULL.
bool ZArrayElementIsNull(const TZArray& Array, std::size_t Index) {
  const void* A = Array.VIsNullArray;
  if (A == nullptr) return false;
  switch (static_cast<TZSQLType>(Array.VIsNullArrayType)) {
    case stBoolean:
      return ElementOf<bool>(A, Index);
    case stByte:
      return ElementOf<std::uint8_t>(A, Index) != 0;
    case stShort:
      return ElementOf<std::int8_t>(A, Index) != 0;
    case stWord:
      return ElementOf<std::uint16_t>(A, Index) != 0;
    case stSmall:
      return ElementOf<std::int16_t>(A, Index) != 0;
    case stLongWord:
      return ElementOf<std::uint32_t>(A, Index) != 0;
    case stInteger:
      return ElementOf<std::int32_t>(A, Index) != 0;
    case stULong:
      return ElementOf<std::uint64_t>(A, Index) != 0;
    case stLong:
      return ElementOf<std::int64_t>(A, Index) != 0;
    case stFloat:
      return ElementOf<float>(A, Index) != 0;
    case stDouble:
    case stDate:
    case stTime:
    case stTimestamp:
      return ElementOf<double>(A, Index) != 0;
    case stCurrency:
      // Tests the scaled integer itself, so even the smallest currency amount counts as nonzero.
      return ElementOf<Currency>(A, Index).Scaled != 0;
    case stBigDecimal:
      return ElementOf<Extended>(A, Index) != 0;
    case stString:
    case stUnicodeString:
      switch (Array.VIsNullArrayVariantType) {
        case vtString:
        case vtUnicodeString:
          return StrToBoolEx(ElementOf<UnicodeString>(A, Index));
        case vtCharRec:
          return CharRecToBoolean(ElementOf<TZCharRec>(A, Index));
        default:
          return StrToBoolEx(ElementOf<RawByteString>(A, Index));
      }
    case stBytes:
      // For bytes the sense is turned round: here an empty element marks NULL, whereas a nonzero
      // number marks it above.
      return ElementOf<TBytes>(A, Index).empty();
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      const Ref<IInterface> Element = ElementOf<Ref<IInterface>>(A, Index);
      // A missing element, an interface that is no blob and an empty blob all mean NULL, so the
      // flag is false only for a blob with content.
      const Ref<IZBlob> Blob = Element ? Supports<IZBlob>(Element) : Ref<IZBlob>();
      return !Blob || Blob->IsEmpty();
    }
    case stGUID:
      // A GUID says nothing about NULL: the whole column is NULL.
      return true;
    default:
      throw EZSQLException("Unsupported parameter type");
  }
}

TZVariant ZArrayElement(const TZArray& Array, std::size_t Index) {
  TZVariant Result;
  // The NULL test comes before the value is read, so the value array need not hold a usable
  // element where the flag is set. Both cases return the variant as it was constructed.
  if (Array.VArray == nullptr || ZArrayElementIsNull(Array, Index)) return Result;
  const void* A = Array.VArray;
  switch (static_cast<TZSQLType>(Array.VArrayType)) {
    case stBoolean:
      Result.VType = vtBoolean;
      Result.VBoolean = ElementOf<bool>(A, Index);
      return Result;
    case stByte:
      // Signed types and the unsigned ones up to 32 bits fit in the 64-bit signed VInteger without
      // loss.
      return IntegerVariant(static_cast<const TByteDynArray*>(A)->at(Index));
    case stShort:
      return IntegerVariant(static_cast<const TShortIntDynArray*>(A)->at(Index));
    case stWord:
      return IntegerVariant(static_cast<const TWordDynArray*>(A)->at(Index));
    case stSmall:
      return IntegerVariant(static_cast<const TSmallIntDynArray*>(A)->at(Index));
    case stLongWord:
      return IntegerVariant(static_cast<const TLongWordDynArray*>(A)->at(Index));
    case stInteger:
      return IntegerVariant(static_cast<const TIntegerDynArray*>(A)->at(Index));
    case stLong:
      return IntegerVariant(static_cast<const TInt64DynArray*>(A)->at(Index));
    case stULong:
      // Unsigned 64-bit values get a variant kind of their own, because those above
      // 9223372036854775807 do not fit in VInteger.
      Result.VType = vtUInteger;
      Result.VUInteger = static_cast<const TUInt64DynArray*>(A)->at(Index);
      return Result;
    case stFloat:
    case stDouble:
    case stCurrency:
    case stBigDecimal:
      // A currency element as SetCurrency gives it: its exact text.
      if (Array.VArrayType == stCurrency)
        return EncodeRawByteString(CurrencyDecimalText(static_cast<const TCurrencyDynArray*>(A)->at(Index)));
      // Currency has already returned at this point, so just the three floating-point types reach
      // it, and exactly one of the next three tests applies.
      Result.VType = vtFloat;
      if (Array.VArrayType == stFloat) Result.VFloat = static_cast<const TSingleDynArray*>(A)->at(Index);
      if (Array.VArrayType == stDouble) Result.VFloat = static_cast<const TDoubleDynArray*>(A)->at(Index);
      if (Array.VArrayType == stBigDecimal)
        Result.VFloat = static_cast<const TExtendedDynArray*>(A)->at(Index);
      return Result;
    case stString:
    case stUnicodeString:
      switch (Array.VArrayVariantType) {
        case vtString:
        case vtUnicodeString:
          Result.VType = vtUnicodeString;
          Result.VUnicodeString = static_cast<const TStringDynArray*>(A)->at(Index);
          return Result;
        case vtAnsiString:
        case vtUTF8String:
        case vtRawByteString: {
          // The variant keeps the string kind of the array, and the text goes into the member that
          // belongs to that kind. VType and the filled member must agree, or a reader of the
          // variant would find the wrong one empty.
          Result.VType = Array.VArrayVariantType;
          const RawByteString& Text = static_cast<const TRawByteStringDynArray*>(A)->at(Index);
          (Array.VArrayVariantType == vtUTF8String   ? Result.VUTF8String
           : Array.VArrayVariantType == vtAnsiString ? Result.VAnsiString
                                                     : Result.VRawByteString) = Text;
          return Result;
        }
        case vtCharRec:
          // The record points into the caller's buffer, which outlives the
          // binding.
          Result.VType = vtCharRec;
          Result.VCharRec = static_cast<const TZCharRecDynArray*>(A)->at(Index);
          return Result;
        default:
          throw Exception("Unsupported String Variant");
      }
    case stBytes:
      Result.VType = vtBytes;
      Result.VBytes = static_cast<const TBytesDynArray*>(A)->at(Index);
      return Result;
    case stGUID:
      Result.VType = vtRawByteString;
      Result.VRawByteString = GUIDToRaw(static_cast<const TGUIDDynArray*>(A)->at(Index));
      return Result;
    case stDate:
    case stTime:
    case stTimestamp:
      Result.VType = vtDateTime;
      Result.VDateTime = static_cast<const TDateTimeDynArray*>(A)->at(Index);
      return Result;
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream:
      Result.VType = vtInterface;
      Result.VInterface = static_cast<const TInterfaceDynArray*>(A)->at(Index);
      return Result;
    default:
      throw EZSQLException("Unsupported parameter type");
  }
}

// ---------------------------------------------------------------------------
// Properties and literals
// ---------------------------------------------------------------------------

namespace {

std::string ToUtf8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}
UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// Builds a binary literal in one of two forms. The bytes 12 34 (hex) give 0x1234 with Odbc, which
// is 2 + 2 * 2 = 6 characters, and x'1234' without it, which is 3 + 2 * 2 = 7.
template <class Char>
std::basic_string<Char> SQLHex(const void* Value, std::int32_t Len, bool Odbc) {
  // A null pointer or a length of zero or less gives a literal without digits: 0x or x''.
  const std::int32_t Count = Value != nullptr && Len > 0 ? Len : 0;
  // The string is filled with quotes from the start, so the closing quote of the x'' form is
  // already in place. The prefix and the digits overwrite the rest, and in the ODBC form they
  // cover every character.
  std::basic_string<Char> Result(Odbc ? 2 + 2 * Count : 3 + 2 * Count, Char('\''));
  Result[0] = Odbc ? Char('0') : Char('x');
  Result[1] = Odbc ? Char('x') : Char('\'');
  if (Count > 0) ZBinToHex(Value, Result.data() + 2, Count);
  return Result;
}

}  // namespace

UnicodeString DefineStatementParameter(IZStatement* Statement, const UnicodeString& ParamName,
                                       const UnicodeString& Default) {
  const std::string Name = ToUtf8(ParamName);
  std::string Value;
  if (TStrings* Info = Statement->GetParameters()) Value = Info->Values(Name);
  // The statement's own setting wins over the connection's, and Default is the last resort. An
  // empty value counts as not set, so a statement cannot blank out a connection setting with an
  // empty one.
  if (Value.empty()) {
    if (Ref<IZConnection> Connection = Statement->GetConnection()) {
      if (TStrings* Info = Connection->GetParameters()) Value = Info->Values(Name);
    }
  }
  return Value.empty() ? Default : FromUtf8(Value);
}

UnicodeString ToLikeString(const UnicodeString& Value) {
  // An empty pattern would match empty names alone; "%" matches any name.
  return Value.empty() ? u"%" : Value;
}

UnicodeString GetSQLHexWideString(const void* Value, std::int32_t Len, bool Odbc) {
  return SQLHex<char16_t>(Value, Len, Odbc);
}

RawByteString GetSQLHexAnsiString(const void* Value, std::int32_t Len, bool Odbc) {
  return SQLHex<char>(Value, Len, Odbc);
}

UnicodeString GetSQLHexString(const void* Value, std::int32_t Len, bool Odbc) {
  return GetSQLHexWideString(Value, Len, Odbc);
}

// ---------------------------------------------------------------------------
// Text buffers of unknown encoding
// ---------------------------------------------------------------------------

TZCharEncoding TestEncoding(const TBytes& Bytes, std::uint32_t Size, PZConSettings ConSettings) {
  const std::size_t Len = std::min<std::size_t>(Size, Bytes.size());
  // A zero byte in a buffer of even size is taken as the sign of UTF-16: "AB" is stored as 41 00
  // 42 00 in little-endian order. This test runs even when AutoEncode is off, and it must precede
  // the UTF-8 test, since a zero byte is also valid ASCII.
  if (Size % 2 == 0 && std::memchr(Bytes.data(), 0, Len) != nullptr) return ceUTF16;
  // Without AutoEncode the bytes are not examined further, and ceDefault tells the caller that no
  // encoding was determined.
  if (!ConSettings->AutoEncode) return ceDefault;
  switch (ZDetectUTF8Encoding(Bytes.data(), Len)) {
    case etUSASCII:
      // Plain ASCII has the same bytes in UTF-8 and in the ANSI code pages, so it needs no
      // conversion.
      return ceDefault;
    case etUTF8:
      return ceUTF8;
    default:
      return ceAnsi;
  }
}

namespace {

// The conversion core of GetValidatedAnsiStringFromBuffer, with the client
// code page's encoding and code page passed in instead of read from (and
// written to) the shared settings record.
RawByteString ValidatedAnsiString(const char* Buffer, std::uint32_t Size, PZConSettings ConSettings,
                                  TZCharEncoding ClientEncoding, std::uint16_t ClientCP) {
  if (Size == 0 || Buffer == nullptr) return RawByteString();
  // The copy is one zero byte longer than the text. TestEncoding searches only the first Size
  // bytes, so this extra zero does not make the text look like UTF-16.
  TBytes Bytes(Size + 1, 0);
  std::memcpy(Bytes.data(), Buffer, Size);
  // For input in single bytes or UTF-8, a client marked ceUTF16 is handled like an ANSI one and
  // gets ClientCP. The UTF-16 branch below tests ClientEncoding itself instead.
  const bool AnsiClient = ClientEncoding == ceAnsi || ClientEncoding == ceUTF16;
  const std::uint16_t CtrlCP = ConSettings->CTRL_CP;
  switch (TestEncoding(Bytes, Size, ConSettings)) {
    case ceAnsi: {
      if (AnsiClient) {
        // The bytes were found not to be UTF-8, so a CTRL_CP of UTF-8 says nothing about their
        // real code page and they pass unchanged. With equal code pages there is nothing to
        // convert. Otherwise the text goes through UTF-16 from CTRL_CP to ClientCP.
        if (CtrlCP == zCP_UTF8 || CtrlCP == ClientCP) return RawByteString(Buffer, Size);
        const UnicodeString Text = PRawToUnicode(Buffer, Size, CtrlCP);
        return PUnicodeToRaw(Text.data(), Text.size(), ClientCP);
      }
      UnicodeString Text;
      // Looks for a plausible source code page for bytes that are not UTF-8: CTRL_CP first, then
      // that of the operating system. If both are UTF-8, neither can describe the bytes, and the
      // 7-bit conversion is what remains.
      if (CtrlCP != zCP_UTF8)
        Text = PRawToUnicode(Buffer, Size, CtrlCP);
      else if (ZOSCodePage != zCP_UTF8)
        Text = PRawToUnicode(Buffer, Size, ZOSCodePage);
      else
        Text = ASCII7ToUnicodeString(Buffer, static_cast<std::int32_t>(Size));
      return PUnicodeToRaw(Text.data(), Text.size(), zCP_UTF8);
    }
    case ceUTF8: {
      // Source and target are both UTF-8 here, so the bytes go out as they came.
      if (!AnsiClient) return RawByteString(Buffer, Size);
      const UnicodeString Text = PRawToUnicode(Buffer, Size, zCP_UTF8);
      return PUnicodeToRaw(Text.data(), Text.size(), ClientCP);
    }
    case ceUTF16: {
      // TestEncoding reports UTF-16 for even sizes only, so Size / 2 code units cover the whole
      // input. The bytes are copied rather than read through a cast pointer, because Buffer need
      // not be aligned for char16_t.
      UnicodeString Text(Size / 2, u'\0');
      std::memcpy(Text.data(), Buffer, (Size / 2) * 2);
      return PUnicodeToRaw(Text.data(), Text.size(), ClientEncoding == ceAnsi ? ClientCP : zCP_UTF8);
    }
    default:
      return RawByteString(Buffer, Size);
  }
}

// Gives callers a code page record they can read without a null test. ConSettings itself must not
// be null here, unlike in ConSettingsClientCP.
PZCodePage ClientCodePageOf(PZConSettings ConSettings) {
  return ConSettings->ClientCodePage != nullptr ? ConSettings->ClientCodePage : &ClientCodePageDummy;
}

}  // namespace

std::uint16_t ConSettingsClientCP(PZConSettings ConSettings) {
  // Accepts null settings as well as settings without a code page, and answers with the operating
  // system's code page in both cases, not with the dummy record.
  if (ConSettings != nullptr && ConSettings->ClientCodePage != nullptr)
    return ConSettings->ClientCodePage->CP;
  return ZOSCodePage;
}

RawByteString GetValidatedAnsiStringFromBuffer(const void* Buffer, std::uint32_t Size,
                                               PZConSettings ConSettings) {
  const PZCodePage Client = ClientCodePageOf(ConSettings);
  return ValidatedAnsiString(static_cast<const char*>(Buffer), Size, ConSettings, Client->Encoding,
                             Client->CP);
}

RawByteString GetValidatedAnsiStringFromBuffer(const void* Buffer, std::uint32_t Size,
                                               PZConSettings ConSettings, std::uint16_t ToCP) {
  // ToCP replaces the code page alone, while the encoding is still the client's. It therefore
  // matters for a client marked ceAnsi or ceUTF16; a UTF-8 client gets UTF-8 output whatever ToCP
  // says.
  const PZCodePage Client = ClientCodePageOf(ConSettings);
  return ValidatedAnsiString(static_cast<const char*>(Buffer), Size, ConSettings, Client->Encoding, ToCP);
}

std::unique_ptr<TStream> GetValidatedUnicodeStream(const void* Buffer, std::uint32_t Size,
                                                   PZConSettings ConSettings, bool FromDB) {
  // Returns null instead of an empty stream, so callers must test the result before using it. The
  // same holds further down when the conversion yields no text.
  if (Buffer == nullptr || Size == 0) return nullptr;
  const char* Bytes = static_cast<const char*>(Buffer);
  UnicodeString Text;
  // Data from the database is read in the client code page without any detection. Data from the
  // program may be in any encoding, so TestEncoding decides, with CTRL_CP for what it finds to be
  // ANSI.
  if (FromDB) {
    Text = PRawToUnicode(Bytes, Size, ClientCodePageOf(ConSettings)->CP);
  } else {
    TBytes Work(Size + 1, 0);
    std::memcpy(Work.data(), Bytes, Size);
    switch (TestEncoding(Work, Size, ConSettings)) {
      case ceDefault:
        Text = ASCII7ToUnicodeString(Bytes, static_cast<std::int32_t>(Size));
        break;
      case ceUTF8:
        Text = PRawToUnicode(Bytes, Size, zCP_UTF8);
        break;
      case ceUTF16:
        Text.assign(Size / 2, u'\0');
        std::memcpy(Text.data(), Bytes, (Size / 2) * 2);
        break;
      default:
        Text = PRawToUnicode(Bytes, Size, ConSettings->CTRL_CP);
        break;
    }
  }
  if (Text.empty()) return nullptr;
  // The stream length is in bytes: three code units make 6.
  return StreamFromData(Text.data(), static_cast<std::int32_t>(Text.size() * sizeof(char16_t)));
}

// ---------------------------------------------------------------------------
// SQL fragmenting
// ---------------------------------------------------------------------------

namespace {

// Names the token kinds that may hold characters beyond ASCII, such as literals, identifiers and
// comments. The raw tokenizer sends these through the client code page and the others through the
// cheaper 7-bit conversion.
bool IsConvertedToken(TZTokenType Type) {
  return Type == ttQuoted || Type == ttQuotedIdentifier || Type == ttWord || Type == ttKeyword ||
         Type == ttComment;
}

RawByteString StringToClientRaw(PZConSettings ConSettings, const UnicodeString& Text) {
  const std::uint16_t ClientCP = ClientCodePageOf(ConSettings)->CP;
  // A conversion routine installed in the settings takes precedence and is also given CTRL_CP.
  // Without one the text is converted directly to the client code page.
  if (ConSettings->ConvFuncs.ZStringToRaw != nullptr)
    return ConSettings->ConvFuncs.ZStringToRaw(Text, ConSettings->CTRL_CP, ClientCP);
  return ZUnicodeToRaw(Text, ClientCP);
}

// Changes a to z only, so the result does not depend on the locale. Other letters stay as they are
// and must match a prefix exactly.
UnicodeString AsciiUpper(const UnicodeString& S) {
  UnicodeString Result = S;
  for (char16_t& C : Result)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return Result;
}

// Follows the first one or two words of the statement through the list of
// preparable prefixes.
class PrefixMatcher {
 public:
  // The flag belongs to the caller and is held by reference, so it must outlive the matcher. It
  // starts as false and turns true only on a match.
  PrefixMatcher(TPreparablePrefixTokens Tokens, bool& Preparable)
      : FTokens(std::move(Tokens)), FPreparable(Preparable) {
    FPreparable = false;
  }

  void Feed(const TZToken& Token) {
    // An empty FTokens means that the decision has been made, or that there was nothing to look
    // for. Tokens of other kinds, such as white space and comments, are passed over without using
    // up a word.
    if (FTokens.empty() || Token.TokenType != ttWord) return;
    const UnicodeString Upper = AsciiUpper(Token.Value);
    if (FMatchIndex < 0) {
      for (std::size_t i = 0; i < FTokens.size(); ++i) {
        if (FTokens[i].MatchingGroup != Upper) continue;
        // A group without children is decided by the first word alone. One with children only
        // records its index, and the next word decides.
        if (FTokens[i].ChildMatches.empty())
          FPreparable = true;
        else
          FMatchIndex = static_cast<int>(i);
        break;
      }
      // Reached with the index still negative both when no group matched and when a childless one
      // did. Either way the search is over, and clearing the list makes later calls return at
      // once.
      if (FMatchIndex < 0) FTokens.clear();
      return;
    }
    for (const UnicodeString& Child : FTokens[FMatchIndex].ChildMatches) {
      if (Child == Upper) {
        FPreparable = true;
        break;
      }
    }
    // The second word settles the matter whether or not it matched a child, so no third word is
    // compared.
    FTokens.clear();
  }

 private:
  TPreparablePrefixTokens FTokens;
  bool& FPreparable;
  int FMatchIndex = -1;
};

template <class Fragment, class Convert>
std::vector<Fragment> TokenizeSQLQuery(UnicodeString& SQL, PZConSettings ConSettings, IZTokenizer* Tokenizer,
                                       TBooleanFlags& IsParamIndex, TBooleanFlags& IsNCharIndex,
                                       TPreparablePrefixTokens ComparePrefixTokens, bool& Preparable,
                                       bool NeedNCharDetection, Convert ToFragment) {
  std::vector<Fragment> Result;
  IsParamIndex.clear();
  IsNCharIndex.clear();
  const bool HasPlaceholder = SQL.find(u'?') != UnicodeString::npos;
  // Nothing to split, detect or compare: the whole statement becomes one fragment without the cost
  // of tokenizing. SQL and Preparable keep the values the caller gave them. The ttWord kind makes
  // the raw variant convert the text through the client code page.
  if (!HasPlaceholder && !ConSettings->AutoEncode && ComparePrefixTokens.empty()) {
    Result.push_back(ToFragment(ttWord, SQL));
    IsParamIndex.push_back(false);
    IsNCharIndex.push_back(false);
    return Result;
  }
  const TZTokenDynArray Tokens = Tokenizer->TokenizeBuffer(SQL, TZTokenOptions{toSkipEOF});
  // SQL is rebuilt from the token values in the loop. Anything that depends on the full original
  // text, like HasPlaceholder, has to be computed before this point.
  SQL.clear();
  Fragment Temp;
  bool NCharPending = false;
  PrefixMatcher Matcher(std::move(ComparePrefixTokens), Preparable);
  // The only place that adds to the three lists on this path, which keeps their indexes in step.
  // The N mark stays pending across ordinary fragments and is used up by the next parameter.
  const auto AddFragment = [&](Fragment Text, bool IsParam) {
    Result.push_back(std::move(Text));
    IsParamIndex.push_back(IsParam);
    IsNCharIndex.push_back(IsParam && NCharPending);
    if (IsParam) NCharPending = false;
  };
  for (std::size_t i = 0; i < Tokens.size(); ++i) {
    const TZToken& Token = Tokens[i];
    Matcher.Feed(Token);
    SQL += Token.Value;
    // The whole token must equal "?", so a question mark inside a longer token, such as a quoted
    // literal, stays ordinary text.
    if (HasPlaceholder && Token.Value == u"?") {
      // The text before a parameter is added even when it is empty. If N and ? arrive as separate
      // tokens and N detection is on, "a=N? b=?" gives "a=", "N", "", "?", " b=", "?". Fragments 3
      // and 5, counted from 0, are parameters, and only fragment 3 has the N flag.
      AddFragment(std::move(Temp), false);
      Temp = Fragment();
      AddFragment(ToFragment(ttSymbol, u"?"), true);
    } else if (HasPlaceholder && NeedNCharDetection && Token.Value == u"N" && i + 1 < Tokens.size() &&
               Tokens[i + 1].Value == u"?") {
      AddFragment(std::move(Temp), false);
      Temp = Fragment();
      AddFragment(ToFragment(ttWord, u"N"), false);
      NCharPending = true;
    } else {
      Temp += ToFragment(Token.TokenType, Token.Value);
    }
  }
  // Unlike the text before a parameter, an empty remainder is dropped, so a statement that ends in
  // "?" has the parameter as its last fragment.
  if (!Temp.empty()) AddFragment(std::move(Temp), false);
  return Result;
}

}  // namespace

TRawByteStringFragments TokenizeSQLQueryRaw(UnicodeString& SQL, PZConSettings ConSettings,
                                            IZTokenizer* Tokenizer, TBooleanFlags& IsParamIndex,
                                            TBooleanFlags& IsNCharIndex,
                                            TPreparablePrefixTokens ComparePrefixTokens, bool& Preparable,
                                            bool NeedNCharDetection) {
  return TokenizeSQLQuery<RawByteString>(
      SQL, ConSettings, Tokenizer, IsParamIndex, IsNCharIndex, std::move(ComparePrefixTokens), Preparable,
      NeedNCharDetection, [ConSettings](TZTokenType Type, const UnicodeString& Text) {
        return IsConvertedToken(Type) ? StringToClientRaw(ConSettings, Text) : UnicodeStringToASCII7(Text);
      });
}

TUnicodeStringFragments TokenizeSQLQueryUni(UnicodeString& SQL, PZConSettings ConSettings,
                                            IZTokenizer* Tokenizer, TBooleanFlags& IsParamIndex,
                                            TBooleanFlags& IsNCharIndex,
                                            TPreparablePrefixTokens ComparePrefixTokens, bool& Preparable,
                                            bool NeedNCharDetection) {
  // Fragments stay UTF-16, so the token kind is irrelevant and the settings matter only for the
  // AutoEncode test.
  return TokenizeSQLQuery<UnicodeString>(SQL, ConSettings, Tokenizer, IsParamIndex, IsNCharIndex,
                                         std::move(ComparePrefixTokens), Preparable, NeedNCharDetection,
                                         [](TZTokenType, const UnicodeString& Text) { return Text; });
}

// ---------------------------------------------------------------------------
// Output parameters
// ---------------------------------------------------------------------------

namespace {

// Reads the column with the getter of its type and wraps the result in the matching variant. The
// caller handles NULL beforehand, as no branch here tests for it.
TZVariant ColumnValue(IZResultSet* ResultSet, int Column, TZSQLType Type) {
  switch (Type) {
    case stBoolean:
      return EncodeBoolean(ResultSet->GetBoolean(Column));
    case stByte:
      return EncodeInteger(ResultSet->GetByte(Column));
    case stShort:
      return EncodeInteger(ResultSet->GetShort(Column));
    case stWord:
      return EncodeInteger(ResultSet->GetWord(Column));
    case stSmall:
      return EncodeInteger(ResultSet->GetSmall(Column));
    case stLongWord:
      return EncodeInteger(ResultSet->GetUInt(Column));
    case stInteger:
      return EncodeInteger(ResultSet->GetInt(Column));
    case stLong:
      return EncodeInteger(ResultSet->GetLong(Column));
    case stULong:
      return EncodeUInteger(ResultSet->GetULong(Column));
    case stFloat:
      return EncodeFloat(ResultSet->GetFloat(Column));
    case stDouble:
      return EncodeFloat(ResultSet->GetDouble(Column));
    case stCurrency:
      // Scaled counts in units of 1 / Scale, so the division restores the amount. The result is a
      // floating-point variant, whereas ZArrayElement gives a currency element as text.
      return EncodeFloat(static_cast<Extended>(ResultSet->GetCurrency(Column).Scaled) / Currency::Scale);
    case stBigDecimal:
      return EncodeFloat(ResultSet->GetBigDecimal(Column));
    case stUnicodeString:
    case stUnicodeStream:
      return EncodeUnicodeString(ResultSet->GetUnicodeString(Column));
    case stBytes:
      return EncodeBytes(ResultSet->GetBytes(Column));
    case stDate:
      return EncodeDateTime(ResultSet->GetDate(Column));
    case stTime:
      return EncodeDateTime(ResultSet->GetTime(Column));
    case stTimestamp:
      return EncodeDateTime(ResultSet->GetTimestamp(Column));
    case stBinaryStream:
      return EncodeInterface(Ref<IInterface>(ResultSet->GetBlob(Column)));
    default:
      // Types without a case above, such as stString, stGUID and stAsciiStream, are read as
      // strings.
      return EncodeString(ResultSet->GetString(Column));
  }
}

}  // namespace

void AssignOutParamValuesFromResultSet(IZResultSet* ResultSet, std::vector<TZVariant>& OutParamValues,
                                       int OutParamCount, const TZProcedureColumnTypeDynArray& PLParamTypes) {
  // A scrollable result set is rewound first, in case it has been read already. A forward-only one
  // cannot go back, so its next row is taken and the caller must not have consumed it.
  if (ResultSet->GetType() != rtForwardOnly) ResultSet->BeforeFirst();
  const bool HasRow = ResultSet->Next();
  Ref<IZResultSetMetadata> Metadata = ResultSet->GetMetaData();
  int Column = 1;
  // Bounds the loop by the vector's real size, so a larger OutParamCount does not write past its
  // end.
  const int Count = std::min<int>(OutParamCount, static_cast<int>(OutParamValues.size()));
  for (int j = 0; j < Count && j < static_cast<int>(PLParamTypes.size()); ++j) {
    const TZProcedureColumnType Role = PLParamTypes[j];
    // Parameters and columns are counted apart: j runs over all parameters, Column only over those
    // that return something. With the roles input, pctOut, pctInOut, parameter 1 takes column 1
    // and parameter 2 takes column 2, while parameter 0 keeps its value.
    if (Role != pctInOut && Role != pctOut && Role != pctReturn) continue;
    // When the result set has fewer columns than there are output parameters, the remaining ones
    // keep their earlier values.
    if (Column > Metadata->GetColumnCount()) break;
    // HasRow is tested first because IsNull needs a current row. Without a row, each output
    // parameter that has a column becomes NULL.
    if (!HasRow || ResultSet->IsNull(Column))
      OutParamValues[j] = EncodeNull();
    else
      OutParamValues[j] = ColumnValue(ResultSet, Column, Metadata->GetColumnType(Column));
    ++Column;
  }
  // Puts the cursor back before the first row, so that a later reader of the same result set still
  // sees the row used here.
  if (ResultSet->GetType() != rtForwardOnly) ResultSet->BeforeFirst();
}

}  // namespace tmx
