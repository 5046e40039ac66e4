/*
 * Translates between the library's column types and the TZSQLType values, writes parameter values
 * as SQL literals, and turns the 8-byte server datetime into a TDateTime. The type functions are
 * plain lookups in which unlisted codes end as stUnknown or tdsVoid. PrepareSQLParameter serves
 * SQL text composed by the statements and also the callable statement, which takes the quotes off
 * again. No state is kept between calls.
 */
#include "drivers/dblib/ZDbcDbLibUtils.h"

#include <cstring>

#include "platform/classes/DateUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

TZSQLType TextType(TZControlsCodePage CP) {
  return CP == cCP_UTF16 ? stUnicodeString : stString;
}

TZSQLType StreamType(TZControlsCodePage CP) {
  return CP == cCP_UTF16 ? stUnicodeStream : stAsciiStream;
}

// Missing settings or an unset code page fall back to UTF-8. PrepareSQLParameter still needs real
// settings for dates and times, whose formats it reads from ConSettings.
std::uint16_t ClientCodePageOf(PZConSettings ConSettings) {
  if (ConSettings == nullptr || ConSettings->ClientCodePage == nullptr ||
      ConSettings->ClientCodePage->CP == zCP_NONE)
    return zCP_UTF8;
  return ConSettings->ClientCodePage->CP;
}

RawByteString QuotedText(const RawByteString& Text) {
  // The batch is handed to the library as a C string, so a zero byte would cut the SQL in the
  // middle of the literal. The text is refused instead.
  if (Text.find('\0') != RawByteString::npos)
    throw EZSQLException("Character 0x00 is not allowed in Strings with Text and NText fields and this driver.");
  return SQLQuotedStr(Text, '\'');
}

RawByteString HexLiteral(const void* Data, std::size_t Len) {
  // An empty value is written as NULL, so empty and NULL byte arrays look the same to the server.
  if (Len == 0) return "NULL";
  return GetSQLHexAnsiString(Data, static_cast<std::int32_t>(Len), true);
}

}  // namespace

// Only the type code is known here, not the length of the column. Types of variable width
// therefore map to one fixed answer: tdsIntN to stInteger, tdsFltN to stFloat. CtrlsCPType only
// chooses between the Unicode and the plain variant of text and streams.
TZSQLType ConvertTDSTypeToSqlType(int FieldType, TZControlsCodePage CtrlsCPType) {
  switch (FieldType) {
    case tdsImage:
      return stBinaryStream;
    case tdsText:
    case tdsNText:
    case tdsMSXML:
      return StreamType(CtrlsCPType);
    case tdsUnique:
      return stGUID;
    case tdsVarBinary:
    case tdsBinary:
    case tdsBigVarBinary:
    case tdsBigBinary:
      return stBytes;
    case tdsIntN:
    case tdsInt4:
      return stInteger;
    case tdsVarchar:
    case tdsChar:
    case tdsNVarChar:
    case tdsBigVarChar:
    case tdsBigChar:
    case tdsBigNVarChar:
    case tdsBigNChar:
      return TextType(CtrlsCPType);
    case tdsInt1:
      return stByte;
    case tdsBit:
    case tdsBitN:
      return stBoolean;
    case tdsInt2:
      return stSmall;
    case tdsDateTime4:
    case tdsDateTime:
    case tdsDateTimeN:
      return stTimestamp;
    case tdsFlt4:
    case tdsFltN:
      return stFloat;
    case tdsMoney:
    case tdsMoneyN:
    case tdsMoney4:
      return stCurrency;
    case tdsFlt8:
    case tdsDecimal:
    case tdsNumeric:
      return stDouble;
    case tdsInt8:
      return stLong;
    default:
      return stUnknown;
  }
}

// Takes the numeric type codes of ODBC, a different numbering from the TDS codes above, so the two
// functions cannot stand in for each other.
TZSQLType ConvertODBCToSqlType(std::int16_t FieldType, TZControlsCodePage CtrlsCPType) {
  switch (FieldType) {
    case -11:
      return stGUID;
    case -10:
    case -1:
      return StreamType(CtrlsCPType);
    case -9:
    case -8:
    case 1:
    case 12:
      return TextType(CtrlsCPType);
    case -7:
      return stBoolean;
    case -6:
      return stByte;
    case -5:
      return stLong;
    case -4:
      return stBinaryStream;
    case -3:
    case -2:
      return stBytes;
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
      return stDouble;
    case 4:
      return stInteger;
    case 5:
      return stSmall;
    case 11:
    case 93:
      return stTimestamp;
    default:
      return stUnknown;
  }
}

// Not the inverse of ConvertTDSTypeToSqlType: stLong gives tdsFlt8, which maps back to stDouble.
// Types without a case, such as stGUID and stCurrency, give tdsVoid.
int ConvertSqlTypeToTDSType(TZSQLType FieldType) {
  switch (FieldType) {
    case stBoolean:
      return tdsBit;
    case stByte:
      return tdsInt1;
    case stShort:
    case stSmall:
      return tdsInt2;
    case stWord:
    case stInteger:
      return tdsInt4;
    case stLongWord:
    case stULong:
    case stLong:
    case stDouble:
    case stBigDecimal:
      return tdsFlt8;
    case stFloat:
      return tdsFlt4;
    case stString:
    case stUnicodeString:
      return tdsVarchar;
    case stBytes:
      return tdsVarBinary;
    case stDate:
    case stTime:
    case stTimestamp:
      return tdsDateTime;
    case stAsciiStream:
    case stUnicodeStream:
      return tdsText;
    case stBinaryStream:
      return tdsImage;
    default:
      return tdsVoid;
  }
}

// Returns text ready to stand in the SQL, with quotes where the type needs them. NULL is settled
// first, so the branches below deal with real values only.
RawByteString PrepareSQLParameter(TZVariant& Value, TZSQLType ParamType, IZClientVariantManager& ClientVarManager,
                                  PZConSettings ConSettings) {
  if (ClientVarManager.IsNull(Value)) return "NULL";
  const std::uint16_t CP = ClientCodePageOf(ConSettings);
  switch (ParamType) {
    case stBoolean:
      return ClientVarManager.GetAsBoolean(Value) ? "1" : "0";
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stLong:
    case stULong:
    case stFloat:
    case stDouble:
    case stCurrency:
    case stBigDecimal:
      // The servers have no literal of NaN or infinity: such values are refused.
      return NumberToSQLText(&ClientVarManager, Value, ParamType, TZNonFiniteFloatTexts{});
    case stString:
    case stUnicodeString:
      return QuotedText(ClientVarManager.GetAsRawByteString(Value, CP));
    case stBytes: {
      const TBytes Bytes = ClientVarManager.GetAsBytes(Value);
      return HexLiteral(Bytes.data(), Bytes.size());
    }
    case stGUID: {
      const TBytes Bytes = ClientVarManager.GetAsBytes(Value);
      // An empty array counts as NULL, and any other length but 16 is an error rather than a
      // shortened or padded GUID.
      if (Bytes.empty()) return "NULL";
      if (Bytes.size() != 16)
        throw EZSQLException("The TBytes was not 16 bytes long when trying to convert it to a GUID");
      return "'" + GUIDToRaw(Bytes) + "'";
    }
    case stDate:
      return DateTimeToRawSQLDate(ClientVarManager.GetAsDateTime(Value), ConSettings->WriteFormatSettings, true);
    case stTime:
      return DateTimeToRawSQLTime(ClientVarManager.GetAsDateTime(Value), ConSettings->WriteFormatSettings, true);
    case stTimestamp:
      return DateTimeToRawSQLTimeStamp(ClientVarManager.GetAsDateTime(Value), ConSettings->WriteFormatSettings,
                                       true);
    case stBinaryStream:
    case stAsciiStream:
    case stUnicodeStream: {
      // The cast gives null when the value holds something other than a blob, and that is written
      // as NULL just like an empty blob.
      Ref<IZBlob> Lob(dynamic_cast<IZBlob*>(ClientVarManager.GetAsInterface(Value).get()));
      if (!Lob || Lob->IsEmpty() || Lob->Length() == 0) return "NULL";
      if (ParamType == stBinaryStream) return HexLiteral(Lob->GetBuffer(), static_cast<std::size_t>(Lob->Length()));
      // A character blob delivers its text in the client code page. Other blobs hold raw bytes,
      // which are checked and converted before they are quoted.
      if (Lob->IsClob()) return QuotedText(RawByteString(Lob->GetPAnsiChar(CP)));
      return QuotedText(GetValidatedAnsiStringFromBuffer(Lob->GetBuffer(), static_cast<std::uint32_t>(Lob->Length()),
                                                         ConSettings, CP));
    }
    case stUnknown:
    case stArray:
    case stDataSet:
      return "NULL";
  }
  // Reached only by a type the switch does not name.
  RaiseUnsupportedParameterTypeException(ParamType);
}

// The day and the time of day are composed by the shared encoder: before
// 1899-12-30 a TDateTime subtracts its time of day, so adding the time to
// the day's number would name the day after.
TDateTime DBLibDateTimeToDateTime(const std::uint8_t* Data, bool SignedTicks) {
  constexpr std::int64_t TicksPerDay = 25920000;  // 1/300 seconds
  std::int32_t Days;
  std::uint32_t UTicks;
  std::memcpy(&Days, Data, 4);
  std::memcpy(&UTicks, Data + 4, 4);
  // Joining both halves into one tick count lets a negative time, or one of more than a day, move
  // the date by itself.
  const std::int64_t Total = static_cast<std::int64_t>(Days) * TicksPerDay +
                             (SignedTicks ? static_cast<std::int64_t>(static_cast<std::int32_t>(UTicks)) : UTicks);
  // Rounds down, also below zero, where plain division would round towards zero. A Total of -1
  // gives Day -1 and Ticks 25919999, the last tick of 1899-12-31, so Ticks always lies between 0
  // and 25919999.
  const std::int64_t Day = Total >= 0 ? Total / TicksPerDay : -((-Total + TicksPerDay - 1) / TicksPerDay);
  const std::int64_t Ticks = Total - Day * TicksPerDay;
  int Year, Month, DayOfMonth;
  // Day 0 of the server is 1900-01-01, while TDateTime counts from 1899-12-30, two days earlier.
  DecodeDate(static_cast<TDateTime>(Day + 2), Year, Month, DayOfMonth);
  const std::int64_t Seconds = Ticks / 300;
  // Rounds ticks to the nearest millisecond: 1 tick gives 11 / 3 = 3, 2 ticks give 21 / 3 = 7, and
  // 299 ticks give 2991 / 3 = 997. The result cannot reach 1000, so no carry into the seconds is
  // needed.
  const int Milliseconds = static_cast<int>((Ticks % 300 * 10 + 1) / 3);
  return EncodeDateTime(Year, Month, DayOfMonth, static_cast<int>(Seconds / 3600), static_cast<int>(Seconds / 60 % 60),
                        static_cast<int>(Seconds % 60), Milliseconds);
}

}  // namespace tmx
