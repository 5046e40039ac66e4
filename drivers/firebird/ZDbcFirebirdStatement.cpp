/*
 * Prepares and runs Firebird statements through the client library: parameter values are converted
 * into descriptor entries, the statement is executed, and result sets read the output descriptor.
 * Preparation, execution and the cursor share one statement handle, so earlier result sets are
 * closed or made ready for reuse before the handle runs again. Array parameters take another path,
 * where Prepare builds block statements that hold several rows and ExecuteArrayBatch fills and
 * runs them in turn. Unprepare closes result sets before freeing the descriptor they read from.
 */
#include "drivers/firebird/ZDbcFirebirdStatement.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "drivers/firebird/ZDbcFirebirdResultSet.h"
#include "drivers/firebird/ZFirebirdToken.h"
#include "platform/classes/CheckedNumbers.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Compared with sqltype after its nullable bit is cleared. BindSQLDAParameter writes the first
// kind as a 16-bit -1 or 0 and the second as a single byte, 1 or 0.
constexpr int SqlBooleanInterbase = 590;
constexpr int SqlBooleanFirebird = 32764;
// The type the server describes for a parameter it only tests for NULL
// ("? IS NULL"): it takes the null indicator and no value.
constexpr int SqlNullParam = 32766;
// OCTETS: a text parameter of raw bytes.
constexpr int CharacterSetOctets = 1;
// isc_put_segment takes its length as an unsigned short, so BindBlob cuts longer data into pieces
// of at most this size.
constexpr std::size_t MaxSegment = 32767;

using Int128 = __int128;

// An exact integer power; an Exponent of zero or below gives 1, and 10^38 is the largest that fits
// the signed 128-bit type.
Int128 PowerOfTen(int Exponent) {
  Int128 Result = 1;
  for (int i = 0; i < Exponent; ++i) Result *= 10;
  return Result;
}

[[noreturn]] void RaiseOutOfRange(int ParameterIndex, const std::string& Value, const char* TypeName) {
  throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": the value " + Value +
                       " is out of the range of " + TypeName);
}

[[noreturn]] void RaiseNotANumber(int ParameterIndex, const std::string& Raw) {
  throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": \"" + Raw + "\" is not a number");
}

[[noreturn]] void RaiseTooLarge(int ParameterIndex, const std::string& Raw) {
  throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": \"" + Raw + "\" is too large");
}

// Decimal text ("-12.345", "1e3" is refused) as an integer times 10^Scale,
// rounded half away from zero; bad text raises. Scale is at most 18, so
// the digits are capped at 10^19 (more than any 64-bit value): the 128-bit
// result never overflows.
Int128 ScaledFromText(const std::string& Raw, int Scale, int ParameterIndex) {
  std::string Text;
  for (char C : Raw)
    if (!std::isspace(static_cast<unsigned char>(C))) Text += C;
  std::size_t Pos = 0;
  bool Negative = false;
  if (Pos < Text.size() && (Text[Pos] == '-' || Text[Pos] == '+')) Negative = Text[Pos++] == '-';
  Int128 Value = 0;
  int Fraction = 0, Digits = 0, RoundDigit = 0;
  bool Point = false;
  for (; Pos < Text.size(); ++Pos) {
    const char C = Text[Pos];
    if (C == '.' && !Point) {
      Point = true;
      continue;
    }
    if (C < '0' || C > '9') break;
    ++Digits;
    // Digits past Scale no longer enter Value, and only the first of them decides the rounding.
    // "1.005" at Scale 2 gives Value 100 and RoundDigit 5, hence 101; "1.00499" has RoundDigit 4
    // and stays 100.
    if (Point && Fraction >= Scale) {
      if (Fraction == Scale) RoundDigit = C - '0';
      ++Fraction;
      continue;
    }
    if (Point) ++Fraction;
    // Tested before the multiplication, so Value stays below 10^20, and that times at most 10^18
    // still fits 128 bits.
    if (Value >= PowerOfTen(19)) RaiseTooLarge(ParameterIndex, Raw);
    Value = Value * 10 + (C - '0');
  }
  if (Digits == 0 || Pos != Text.size()) RaiseNotANumber(ParameterIndex, Raw);
  // Pads the decimals that were not written: "12.5" at Scale 2 has Value 125 and Fraction 1,
  // giving 1250.
  Value *= PowerOfTen(Scale - std::min(Fraction, Scale));
  // Rounding works on the magnitude and the sign is applied last, so "-1.005" at Scale 2 becomes
  // -101.
  if (RoundDigit >= 5) ++Value;
  return Negative ? -Value : Value;
}

// Text as a floating-point number with "." as the decimal separator,
// whatever the locale; bad text and values beyond a double raise.
double FloatFromText(const std::string& Raw, int ParameterIndex) {
  const std::size_t First = Raw.find_first_not_of(" \t\r\n");
  if (First == std::string::npos) RaiseNotANumber(ParameterIndex, Raw);
  const char* Begin = Raw.data() + First;
  const char* End = Raw.data() + Raw.find_last_not_of(" \t\r\n") + 1;
  // A leading plus sign is allowed in SQL, not by from_chars.
  if (*Begin == '+' && End - Begin > 1 && Begin[1] != '-') ++Begin;
  double Result = 0;
  const auto [Stop, Error] = std::from_chars(Begin, End, Result, std::chars_format::general);
  if (Error == std::errc::result_out_of_range) RaiseTooLarge(ParameterIndex, Raw);
  // from_chars also accepts "inf" and "nan", and it may stop early, as in "1.5x"; all of these
  // count as bad text.
  if (Error != std::errc() || Stop != End || !std::isfinite(Result)) RaiseNotANumber(ParameterIndex, Raw);
  return Result;
}

// Text for a DATE, TIME or TIMESTAMP parameter, read with the connection's
// write formats: a third character ":" makes a time, a text no longer than
// the date format a date (so "2024-02-29"), anything longer a timestamp.
// Bad text (also an empty one, or a time for a DATE) raises.
TDateTime DateTimeFromText(const std::string& Text, int Type, const TZFormatSettings& Formats,
                           int ParameterIndex) {
  const bool IsTime = Text.size() > 2 && Text[2] == ':';
  const bool IsDate = !IsTime && Text.size() <= Formats.DateFormatLen;
  bool Failed = Text.empty() || (IsTime && Type == SQL_TYPE_DATE);
  TDateTime Result = 0;
  if (!Failed) {
    if (IsTime)
      Result = RawSQLTimeToDateTime(Text.data(), Text.size(), Formats, Failed);
    else if (IsDate)
      Result = RawSQLDateToDateTime(Text.data(), Text.size(), Formats, Failed);
    else
      Result = RawSQLTimeStampToDateTime(Text.data(), Text.size(), Formats, Failed);
  }
  if (Failed || !std::isfinite(Result)) {
    const char* Kind = Type == SQL_TYPE_DATE ? "date" : Type == SQL_TYPE_TIME ? "time" : "timestamp";
    throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": \"" + Text +
                         "\" is not a valid " + Kind);
  }
  return Result;
}

// Digits come from the signed remainder. Value is not negated up front, because the smallest
// 128-bit value has no positive counterpart.
std::string Int128Text(Int128 Value) {
  if (Value == 0) return "0";
  const bool Negative = Value < 0;
  std::string Digits;
  while (Value != 0) {
    const int D = static_cast<int>(Value % 10);
    Digits.insert(Digits.begin(), static_cast<char>('0' + (D < 0 ? -D : D)));
    Value /= 10;
  }
  return Negative ? "-" + Digits : Digits;
}

// The code page text is sent in: the client's, UTF-8 when it has none.
std::uint16_t ClientRawCodePage(PZConSettings CS) {
  return CS->ClientCodePage != nullptr && CS->ClientCodePage->CP != zCP_NONE ? CS->ClientCodePage->CP
                                                                             : zCP_UTF8;
}

// Text of the statement in the client code page, through the connection's
// conversion routine.
RawByteString ToClientText(PZConSettings CS, const UnicodeString& Text, std::uint16_t CodePage) {
  if (CS->ConvFuncs.ZStringToRaw != nullptr) return CS->ConvFuncs.ZStringToRaw(Text, CS->CTRL_CP, CodePage);
  return ZUnicodeToRaw(Text, CodePage);
}

bool HasBlobColumn(TZSQLDA* Sqlda) {
  if (Sqlda == nullptr) return false;
  for (int i = 0; i < Sqlda->GetFieldCount(); ++i)
    if (Sqlda->IsBlob(i)) return true;
  return false;
}

bool IsSelectKind(TZIbSqlStatementType Type) {
  return Type == TZIbSqlStatementType::stSelect || Type == TZIbSqlStatementType::stSelectForUpdate;
}

// Writes Data as a new blob in the connection's current transaction and stores only the blob's id
// in the parameter's buffer. Empty Data creates an empty blob, which is not NULL. 70000 bytes go
// out as segments of 32767, 32767 and 4466.
void BindBlob(const TZIBParamContext& Context, TZSQLDA& Sqlda, int Index, const RawByteString& Data) {
  const Ref<IZInterbasePlainDriver> PlainDriver = Context.Connection->GetPlainDriver();
  ISC_STATUS_ARRAY Status{};
  isc_blob_handle Blob = 0;
  ISC_QUAD Id{};
  PZConSettings CS = Context.ConSettings;
  PlainDriver->isc_create_blob2(Status, Context.Connection->GetDBHandle(), Context.Connection->GetTrHandle(),
                                &Blob, &Id, 0, nullptr);
  CheckInterbase6Error(PlainDriver.get(), Status, CS, lcOther);
  for (std::size_t Offset = 0; Offset < Data.size(); Offset += MaxSegment) {
    const auto Length = static_cast<unsigned short>(std::min(MaxSegment, Data.size() - Offset));
    PlainDriver->isc_put_segment(Status, &Blob, Length, Data.data() + Offset);
    // The cancel call gets its own status array, so the error checked afterwards is still the one
    // from isc_put_segment.
    if (!StatusSucceeded(Status)) {
      ISC_STATUS_ARRAY CancelStatus{};
      PlainDriver->isc_cancel_blob(CancelStatus, &Blob);
      CheckInterbase6Error(PlainDriver.get(), Status, CS, lcOther);
    }
  }
  // A blob the server would not close is dropped, not left open.
  if (PlainDriver->isc_close_blob(Status, &Blob) != 0 && Blob != 0) {
    ISC_STATUS_ARRAY CancelStatus{};
    PlainDriver->isc_cancel_blob(CancelStatus, &Blob);
  }
  CheckInterbase6Error(PlainDriver.get(), Status, CS, lcOther);
  std::memcpy(Sqlda.Buffer(Index), &Id, sizeof(Id));
}

// The code page of a text parameter: the client's; with the NONE character
// set the server converts nothing, so the text goes in the parameter's own
// character set.
std::uint16_t TextParamCodePage(IZInterbasePlainDriver& PlainDriver, PZConSettings CS, const XSQLVAR& V) {
  const std::uint16_t ClientCP = ClientRawCodePage(CS);
  if (CS->ClientCodePage == nullptr || CS->ClientCodePage->ID != 0) return ClientCP;
  // The low byte of sqlsubtype is the character set; the high byte holds the collation and must
  // not reach the table lookup.
  const int CharacterSet = V.sqlsubtype & 0xFF;
  if (CharacterSet < 2 || CharacterSet >= FirebirdCharacterSetCount) return ClientCP;  // NONE, OCTETS
  const std::uint16_t CP = PlainDriver.GetCodePageArray()[static_cast<std::size_t>(CharacterSet)];
  return CP == 0 || CP == zCP_NONE ? ClientCP : CP;
}

}  // namespace

// Converts one value to the type its entry was described with and writes it to the entry's buffer.
// Numbers and booleans are stored in native binary form and blobs as an id, while the default case
// turns the entry itself into SQL_TEXT. PrepareParamSqlData must have run first, since it supplies
// the buffers and indicators. Index counts from 0, the parameter number in messages from 1.
void BindSQLDAParameter(const TZIBParamContext& Context, TZSQLDA& Sqlda, int Index, const TZVariant& Value) {
  const Ref<IZInterbasePlainDriver> PlainDriver = Context.Connection->GetPlainDriver();
  const int ParameterIndex = Index + 1;
  if (Value.VType == vtNull) {
    Sqlda.SetNull(Index, true);
    return;
  }
  // Clears a NULL left by an earlier execution, as the descriptor is used again between runs.
  Sqlda.SetNull(Index, false);
  XSQLVAR& V = Sqlda.Var(Index);
  const int Type = V.sqltype & ~1;
  if (Type == SqlNullParam) return;
  const bool IsText = Value.VType == vtString || Value.VType == vtAnsiString || Value.VType == vtUTF8String ||
                      Value.VType == vtRawByteString || Value.VType == vtUnicodeString ||
                      Value.VType == vtCharRec;
  PZConSettings CS = Context.ConSettings;
  const std::uint16_t ClientCP = ClientRawCodePage(CS);
  switch (Type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      // Fixed-point columns are integers with a negative sqlscale: for NUMERIC(9,2) it is -2, so
      // 12.34 is stored as 1234.
      const int Scale = -V.sqlscale;
      Int128 Scaled = 0;
      std::string Shown;
      if (IsText) {
        const std::string Text = Context.VariantManager->GetAsRawByteString(Value, zCP_UTF8);
        Scaled = ScaledFromText(Text, Scale, ParameterIndex);
        Shown = "\"" + Text + "\"";
      } else if (Value.VType == vtFloat || Value.VType == vtDateTime) {
        const Extended F = Context.VariantManager->GetAsFloat(Value);
        Shown = FloatToSqlRaw(F);
        // Infinity and NaN have no decimal text to scale, and the magnitude limit reports a huge
        // float as out of range for the column type before ScaledFromText would call it too large.
        // The type's exact limits are tested further down.
        if (!std::isfinite(F) || std::fabs(F) * static_cast<Extended>(PowerOfTen(Scale)) >= 1e19L)
          RaiseOutOfRange(ParameterIndex, Shown, GetNameSqlType(Type));
        // The decimal the float was written as (its shortest text), rounded
        // once half away from zero, as the server rounds a double into the
        // column: 1.005 into two places is 1.01, where its binary value
        // (1.00499...) times 100 rounded to 100.
        Scaled = ScaledFromText(PlainDecimalText(ShortestFloatText(F)), Scale, ParameterIndex);
      } else if (Value.VType == vtUInteger) {
        // Widened straight to 128 bits, so a value above the signed 64-bit maximum reaches the
        // range test intact.
        Scaled = static_cast<Int128>(Value.VUInteger) * PowerOfTen(Scale);
        Shown = std::to_string(Value.VUInteger);
      } else {
        const std::int64_t I = Context.VariantManager->GetAsInteger(Value);
        Scaled = static_cast<Int128>(I) * PowerOfTen(Scale);
        Shown = std::to_string(I);
      }
      if (Shown.empty()) Shown = Int128Text(Scaled);
      Int128 Min = std::numeric_limits<std::int64_t>::min(), Max = std::numeric_limits<std::int64_t>::max();
      if (Type == SQL_SHORT)
        Min = std::numeric_limits<std::int16_t>::min(), Max = std::numeric_limits<std::int16_t>::max();
      if (Type == SQL_LONG)
        Min = std::numeric_limits<std::int32_t>::min(), Max = std::numeric_limits<std::int32_t>::max();
      // The test is on the scaled integer: 400 for a SMALLINT entry with two decimals becomes
      // 40000, which is over 32767 and raises.
      if (Scaled < Min || Scaled > Max) RaiseOutOfRange(ParameterIndex, Shown, GetNameSqlType(Type));
      if (Type == SQL_SHORT) {
        const auto S = static_cast<std::int16_t>(Scaled);
        std::memcpy(V.sqldata, &S, sizeof(S));
      } else if (Type == SQL_LONG) {
        const auto L = static_cast<std::int32_t>(Scaled);
        std::memcpy(V.sqldata, &L, sizeof(L));
      } else {
        const auto I = static_cast<std::int64_t>(Scaled);
        std::memcpy(V.sqldata, &I, sizeof(I));
      }
      return;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double D =
          IsText ? FloatFromText(Context.VariantManager->GetAsRawByteString(Value, zCP_UTF8), ParameterIndex)
                 : static_cast<double>(Context.VariantManager->GetAsFloat(Value));
      if (Type != SQL_FLOAT) {
        std::memcpy(V.sqldata, &D, sizeof(D));
        return;
      }
      if (std::isfinite(D) && std::fabs(D) > std::numeric_limits<float>::max())
        RaiseOutOfRange(ParameterIndex, std::to_string(D), GetNameSqlType(Type));
      const auto F = static_cast<float>(D);
      std::memcpy(V.sqldata, &F, sizeof(F));
      return;
    }
    case SqlBooleanFirebird:
    case SqlBooleanInterbase: {
      const bool B = Context.VariantManager->GetAsBoolean(Value);
      if (Type == SqlBooleanFirebird) {
        V.sqldata[0] = B ? 1 : 0;
      } else {
        const std::int16_t S = B ? -1 : 0;
        std::memcpy(V.sqldata, &S, sizeof(S));
      }
      return;
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP: {
      const TDateTime DT = IsText
                               ? DateTimeFromText(Context.VariantManager->GetAsRawByteString(Value, zCP_UTF8),
                                                  Type, CS->WriteFormatSettings, ParameterIndex)
                               : Context.VariantManager->GetAsDateTime(Value);
      int Year, Month, Day, Hour, Min, Sec, MSec;
      DecodeDateTime(DT, Year, Month, Day, Hour, Min, Sec, MSec);
      tm T{};
      // struct tm counts years from 1900 and months from 0, so February 2024 is 124 and 1.
      T.tm_year = Year - 1900;
      T.tm_mon = Month - 1;
      T.tm_mday = Day;
      T.tm_hour = Hour;
      T.tm_min = Min;
      T.tm_sec = Sec;
      // struct tm has no fraction of a second, so the milliseconds are added after encoding.
      // ISC_TIME counts ten-thousandths of a second: 123 milliseconds are 1230 units.
      const auto Fraction = static_cast<ISC_TIME>(MSec * 10);
      if (Type == SQL_TYPE_DATE) {
        PlainDriver->isc_encode_sql_date(&T, reinterpret_cast<ISC_DATE*>(V.sqldata));
      } else if (Type == SQL_TYPE_TIME) {
        ISC_TIME Time;
        PlainDriver->isc_encode_sql_time(&T, &Time);
        Time += Fraction;
        std::memcpy(V.sqldata, &Time, sizeof(Time));
      } else {
        ISC_TIMESTAMP Stamp;
        PlainDriver->isc_encode_timestamp(&T, &Stamp);
        Stamp.timestamp_time += Fraction;
        std::memcpy(V.sqldata, &Stamp, sizeof(Stamp));
      }
      return;
    }
    case SQL_BLOB: {
      RawByteString Data;
      if (Value.VType == vtBytes)
        Data.assign(Value.VBytes.begin(), Value.VBytes.end());
      else if (Value.VType == vtInterface) {
        Ref<IZBlob> Blob = Supports<IZBlob>(Value.VInterface);
        // An interface that is no IZBlob is treated like a blob that reports itself empty: both
        // bind NULL, overriding the indicator cleared above.
        if (!Blob || Blob->IsEmpty()) {
          Sqlda.SetNull(Index, true);
          return;
        }
        // A text lob goes as its text in the client code page (its stored
        // bytes end with a terminator that is no part of the value).
        if (Blob->IsClob())
          Data = ZUnicodeToRaw(Blob->GetUnicodeString(), ClientCP);
        else {
          const TBytes Bytes = Blob->GetBytes();
          Data.assign(Bytes.begin(), Bytes.end());
        }
      } else
        Data = Context.VariantManager->GetAsRawByteString(Value, ClientCP);
      BindBlob(Context, Sqlda, Index, Data);
      return;
    }
    default: {
      // Text and anything else travel as text; OCTETS take bytes as they are.
      RawByteString Data;
      if (Value.VType == vtBytes)
        Data.assign(Value.VBytes.begin(), Value.VBytes.end());
      else if (Value.VType == vtBoolean)
        Data = Value.VBoolean ? "1" : "0";
      else
        Data = Context.VariantManager->GetAsRawByteString(Value, TextParamCodePage(*PlainDriver, CS, V));
      const short SubType = V.sqlsubtype;
      // SQL_TEXT has no length prefix, so sqllen alone gives the value's length. The size passed
      // is at least 1 because SetFieldType sets sqldata to null for 0; an empty string thus keeps
      // a valid pointer and gets its sqllen of 0 afterwards.
      Sqlda.SetFieldType(Index, static_cast<int>(std::max<std::size_t>(Data.size(), 1)), 0, SQL_TEXT | 1);
      Sqlda.Var(Index).sqlsubtype = SubType;
      Sqlda.Var(Index).sqllen = static_cast<ISC_SHORT>(Data.size());
      if (Data.size() > 32765)
        throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": text too long");
      if (!Data.empty()) std::memcpy(Sqlda.Buffer(Index), Data.data(), Data.size());
      return;
    }
  }
}

// Binds a single row, entry i from Values[i]. The value list and ParamCount must both cover the
// described entries; surplus values are ignored.
void BindSQLDAInParameters(const TZIBParamContext& Context, const std::vector<TZVariant>& Values,
                           int ParamCount, TZSQLDA& Sqlda) {
  if (static_cast<int>(Values.size()) < Sqlda.GetFieldCount() || ParamCount < Sqlda.GetFieldCount())
    throw EZSQLException("Not all parameters are set: " + std::to_string(Sqlda.GetFieldCount()) +
                         " expected");
  for (int i = 0; i < Sqlda.GetFieldCount(); ++i)
    BindSQLDAParameter(Context, Sqlda, i, Values[static_cast<std::size_t>(i)]);
}

namespace {

// Both text types are tested because binding turns a VARYING entry into SQL_TEXT while its
// character set stays, and a block's entries are bound again for its next rows.
bool IsOctetsText(const XSQLVAR& V) {
  const int Type = V.sqltype & ~1;
  return (Type == SQL_VARYING || Type == SQL_TEXT) && (V.sqlsubtype & 0xFF) == CharacterSetOctets;
}

TZVariant BytesVariant(const void* Data, std::size_t Length) {
  TZVariant Result;
  Result.VType = vtBytes;
  const auto* P = static_cast<const std::uint8_t*>(Data);
  Result.VBytes.assign(P, P + Length);
  return Result;
}

// Element Index of an array-bound parameter as the block entry V takes it.
// An OCTETS text entry takes the bytes of byte strings and of character
// records as they are, and a GUID's 16 bytes (its text would not fit a
// CHAR(16) OCTETS column); text that exists only as characters (UTF-16,
// or records of UTF-16 or US-ASCII text) raises "Unsupported String
// Variant". Other entries take the element as a single value.
TZVariant ArrayElementFor(const XSQLVAR& V, const TZArray& Array, std::size_t Index) {
  TZVariant Element = ZArrayElement(Array, Index);
  // NULL is returned before the GUID branch, which reads the array directly and would send the
  // element's bytes instead.
  if (Element.VType == vtNull || !IsOctetsText(V)) return Element;
  if (Array.VArrayType == stGUID) {
    // The bytes in memory order (little-endian fields), as SetGUID sends one.
    const TGUID& Guid = static_cast<const TGUIDDynArray*>(Array.VArray)->at(Index);
    static_assert(sizeof(TGUID) == 16 && std::endian::native == std::endian::little);
    return BytesVariant(&Guid, sizeof(Guid));
  }
  switch (Element.VType) {
    case vtAnsiString:
      return BytesVariant(Element.VAnsiString.data(), Element.VAnsiString.size());
    case vtUTF8String:
      return BytesVariant(Element.VUTF8String.data(), Element.VUTF8String.size());
    case vtRawByteString:
      return BytesVariant(Element.VRawByteString.data(), Element.VRawByteString.size());
    case vtCharRec: {
      const TZCharRec& Rec = Element.VCharRec;
      const bool CharactersOnly = Rec.CP == zCP_UTF16 || Rec.CP == zCP_UTF16BE || Rec.CP == zCP_us_ascii;
      if (CharactersOnly && Rec.Len > 0) throw Exception("Unsupported String Variant");
      return BytesVariant(Rec.P, Rec.Len);
    }
    case vtString:
    case vtUnicodeString:
      throw Exception("Unsupported String Variant");
    default:
      return Element;
  }
}

}  // namespace

// Binds Rows rows of a batch into one block descriptor, where the entries of a row lie side by
// side. With ParamCount 3 and Offset 100, parameter j = 2 of row r = 1 goes to entry 5 and takes
// array element 101. A value that is no array is repeated in each row.
void BindSQLDAInParameters(const TZIBParamContext& Context, const std::vector<TZVariant>& Values,
                           int ParamCount, TZSQLDA& Sqlda, int Rows, int Offset) {
  if (static_cast<int>(Values.size()) < ParamCount || Sqlda.GetFieldCount() < ParamCount * Rows)
    throw EZSQLException("Not all parameters are set: " + std::to_string(ParamCount) + " expected");
  for (int r = 0; r < Rows; ++r)
    for (int j = 0; j < ParamCount; ++j) {
      const TZVariant& Value = Values[static_cast<std::size_t>(j)];
      const int Entry = r * ParamCount + j;
      BindSQLDAParameter(Context, Sqlda, Entry,
                         Value.VType == vtArray ? ArrayElementFor(Sqlda.Var(Entry), Value.VArray,
                                                                  static_cast<std::size_t>(Offset + r))
                                                : Value);
    }
}

// ---------------------------------------------------------------------------
// Preparation and execution helpers
// ---------------------------------------------------------------------------

TZIbSqlStatementType PrepareStatement(IZInterbasePlainDriver* PlainDriver, isc_db_handle* DBHandle,
                                      isc_tr_handle* TrHandle, int Dialect, const RawByteString& SQL,
                                      PZConSettings ConSettings, isc_stmt_handle& StmtHandle) {
  ISC_STATUS_ARRAY Status{};
  // A handle kept by DSQL_unprepare is used again; only 0 needs a new one. StmtHandle is the
  // caller's variable, so the caller still holds the allocated handle if the prepare below raises.
  if (StmtHandle == 0) {
    PlainDriver->isc_dsql_allocate_statement(Status, DBHandle, &StmtHandle);
    CheckInterbase6Error(PlainDriver, Status, ConSettings, lcOther, SQL);
  }
  PlainDriver->isc_dsql_prepare(Status, TrHandle, &StmtHandle, 0, SQL.c_str(),
                                static_cast<unsigned short>(Dialect), nullptr);
  CheckInterbase6Error(PlainDriver, Status, ConSettings, lcPrepStmt, SQL);
  // The statement type comes in an information reply that begins with the item code asked for; a
  // reply that begins otherwise counts as stUnknown.
  const char Item = isc_info_sql_stmt_type;
  char Reply[8] = {};
  PlainDriver->isc_dsql_sql_info(Status, &StmtHandle, 1, &Item, sizeof(Reply), Reply);
  CheckInterbase6Error(PlainDriver, Status, ConSettings, lcOther, SQL);
  const auto Type = Reply[0] == isc_info_sql_stmt_type
                        ? static_cast<TZIbSqlStatementType>(ReadInterbase6Number(PlainDriver, Reply + 1))
                        : TZIbSqlStatementType::stUnknown;
  switch (Type) {
    case TZIbSqlStatementType::stUnknown:
    case TZIbSqlStatementType::stGetSegment:
    case TZIbSqlStatementType::stPutSegment:
    case TZIbSqlStatementType::stStartTrans:
      // The handle is dropped before raising, and FreeStatement sets it to 0, so a later prepare
      // allocates a fresh one.
      FreeStatement(PlainDriver, StmtHandle, DSQL_drop);
      throw EZSQLException(SStatementIsNotAllowed);
    default:
      return Type;
  }
}

namespace {

// Describes into Sqlda with Describe; a second call when the server has
// more entries than the area holds.
void Describe(IZInterbasePlainDriver* PlainDriver, const RawByteString& SQL, isc_stmt_handle& StmtHandle,
              TZSQLDA& Sqlda, PZConSettings ConSettings,
              ISC_STATUS (IZInterbasePlainDriver::*Call)(ISC_STATUS*, isc_stmt_handle*, unsigned short,
                                                         XSQLDA*)) {
  ISC_STATUS_ARRAY Status{};
  // The descriptor's layout version goes where the declaration names the
  // dialect.
  const unsigned short D = SQLDA_VERSION1;
  (PlainDriver->*Call)(Status, &StmtHandle, D, Sqlda.GetData());
  CheckInterbase6Error(PlainDriver, Status, ConSettings, lcExecute, SQL);
  // After a describe into too small an area, sqld still tells how many entries there are, and
  // AllocateSQLDA sizes the area from it. A new TZSQLDA has room for none, so a statement with
  // columns needs both calls.
  if (Sqlda.GetData()->sqld > Sqlda.GetData()->sqln) {
    Sqlda.AllocateSQLDA();
    (PlainDriver->*Call)(Status, &StmtHandle, D, Sqlda.GetData());
    CheckInterbase6Error(PlainDriver, Status, ConSettings, lcExecute, SQL);
  }
}

}  // namespace

// Buffers are attached after the describe because their sizes come from the sqllen it reports.
// Columns keep their described nullability, so one that cannot be NULL gets no indicator.
void PrepareResultSqlData(IZInterbasePlainDriver* PlainDriver, const RawByteString& SQL,
                          isc_stmt_handle& StmtHandle, TZSQLDA& Sqlda, PZConSettings ConSettings) {
  Describe(PlainDriver, SQL, StmtHandle, Sqlda, ConSettings, &IZInterbasePlainDriver::isc_dsql_describe);
  Sqlda.InitFields(false);
}

void PrepareParamSqlData(IZInterbasePlainDriver* PlainDriver, const RawByteString& SQL,
                         isc_stmt_handle& StmtHandle, TZSQLDA& Sqlda, int Capacity,
                         PZConSettings ConSettings) {
  if (Sqlda.GetData()->sqln < Capacity) {
    // AllocateSQLDA takes its size from sqld, so the expected count is put there first; the
    // describe then overwrites it with the real one. If Capacity suffices, the second describe
    // call is not needed.
    Sqlda.GetData()->sqld = static_cast<ISC_SHORT>(Capacity);
    Sqlda.AllocateSQLDA();
  }
  Describe(PlainDriver, SQL, StmtHandle, Sqlda, ConSettings, &IZInterbasePlainDriver::isc_dsql_describe_bind);
  Sqlda.InitFields(true);
}

// Closes the cursor, unprepares or drops the handle, depending on Option. Errors stay in the local
// Status and are not raised. Only DSQL_drop sets the handle to 0, and a handle of 0 is ignored, so
// dropping twice does nothing more.
void FreeStatement(IZInterbasePlainDriver* PlainDriver, isc_stmt_handle& StmtHandle, unsigned short Option) {
  if (StmtHandle == 0) return;
  ISC_STATUS_ARRAY Status{};
  PlainDriver->isc_dsql_free_statement(Status, &StmtHandle, Option);
  if (Option == DSQL_drop) StmtHandle = 0;
}

// Asks the server for the row counts of the last execution and picks the one that fits the
// statement kind. The result is -1 when the request fails or the kind has no count, as for DDL.
int GetAffectedRows(IZInterbasePlainDriver* PlainDriver, isc_stmt_handle& StmtHandle,
                    TZIbSqlStatementType StatementType) {
  const char Item = isc_info_sql_records;
  char Reply[256] = {};
  ISC_STATUS_ARRAY Status{};
  if (PlainDriver->isc_dsql_sql_info(Status, &StmtHandle, 1, &Item, sizeof(Reply), Reply) != 0) return -1;
  if (Reply[0] != isc_info_sql_records) return -1;
  // The reply is the item code, a two-byte length and a list of counters, each introduced by its
  // own code. Parsing therefore starts at offset 3 and ends at isc_info_end, at the stated length
  // or near the end of the buffer.
  const int Length = static_cast<int>(PlainDriver->isc_vax_integer(Reply + 1, 2));
  int Counts[4] = {0, 0, 0, 0};  // select, insert, update, delete
  const char* P = Reply + 3;
  while (P < Reply + 3 + Length && P < Reply + sizeof(Reply) - 3 && *P != isc_info_end) {
    const char Code = *P++;
    const int Value = ReadInterbase6NumberWithInc(PlainDriver, P);
    // The four counter codes are consecutive, so the distance from the select code is the index
    // into Counts.
    if (Code >= isc_info_req_select_count && Code <= isc_info_req_delete_count)
      Counts[Code - isc_info_req_select_count] = Value;
    else
      throw EZSQLException("Internal error");
  }
  switch (StatementType) {
    case TZIbSqlStatementType::stInsert:
      return Counts[1];
    case TZIbSqlStatementType::stUpdate:
      return Counts[2];
    case TZIbSqlStatementType::stDelete:
      return Counts[3];
    case TZIbSqlStatementType::stSelect:
    case TZIbSqlStatementType::stSelectForUpdate:
      return Counts[0];
    // A procedure may do several kinds of work: the first count above zero is taken in the order
    // insert, update, delete. Counts of 0, 3 and 2 give 3; if all three are zero, the select count
    // is returned.
    case TZIbSqlStatementType::stExecProc:
      for (int i = 1; i <= 3; ++i)
        if (Counts[i] > 0) return Counts[i];
      return Counts[0];
    default:
      return -1;
  }
}

// SELECT FOR UPDATE is left out because its rows are not handed out as a result set. Code that
// needs its columns or its cursor tests for that kind separately.
bool ReturnsRows(TZIbSqlStatementType StatementType) {
  return StatementType == TZIbSqlStatementType::stSelect || StatementType == TZIbSqlStatementType::stExecProc;
}

// Gives the value ExecutePrepared returns. It depends on the statement kind alone, so DDL yields
// true although it has no result set.
bool ExecuteResult(TZIbSqlStatementType StatementType) {
  switch (StatementType) {
    case TZIbSqlStatementType::stInsert:
    case TZIbSqlStatementType::stUpdate:
    case TZIbSqlStatementType::stDelete:
    case TZIbSqlStatementType::stSelectForUpdate:
      return false;
    default:
      return true;
  }
}

int ExecuteStatement(IZInterbase6Connection* Connection, isc_stmt_handle& StmtHandle,
                     TZIbSqlStatementType StatementType, TZSQLDA* In, TZSQLDA* Out, PZConSettings ConSettings,
                     const RawByteString& SQL) {
  const Ref<IZInterbasePlainDriver> PlainDriver = Connection->GetPlainDriver();
  XSQLDA* InArea = In != nullptr && In->GetFieldCount() > 0 ? In->GetData() : nullptr;
  const auto Dialect = static_cast<unsigned short>(Connection->GetDialect());
  ISC_STATUS_ARRAY Status{};
  // A procedure's single row of outputs comes back with the execute call itself and is written to
  // Out's buffers, without a cursor to fetch from.
  if (StatementType == TZIbSqlStatementType::stExecProc)
    PlainDriver->isc_dsql_execute2(Status, Connection->GetTrHandle(), &StmtHandle, Dialect, InArea,
                                   Out != nullptr && Out->GetFieldCount() > 0 ? Out->GetData() : nullptr);
  else
    PlainDriver->isc_dsql_execute(Status, Connection->GetTrHandle(), &StmtHandle, Dialect, InArea);
  CheckInterbase6Error(PlainDriver.get(), Status, ConSettings, lcExecute, SQL);
  // Read before the commit below, while the handle's counts still belong to this execution.
  const int Affected = GetAffectedRows(PlainDriver.get(), StmtHandle, StatementType);
  // A select's cursor reads on in the transaction; other work is done. A
  // procedure's blob outputs live only in the transaction that made them,
  // which stays open for them; under auto-commit the server has committed
  // the work itself already.
  const bool KeepsBlobs = StatementType == TZIbSqlStatementType::stExecProc && HasBlobColumn(Out);
  if (!IsSelectKind(StatementType) && !KeepsBlobs && Connection->GetAutoCommit())
    Connection->GetActiveTransaction()->Commit();
  return Affected;
}

// ---------------------------------------------------------------------------
// TZInterbase6PreparedStatement
// ---------------------------------------------------------------------------

TZInterbase6PreparedStatement::TZInterbase6PreparedStatement(const Ref<IZInterbase6Connection>& Connection,
                                                             const UnicodeString& SQL, TStrings* Info)
    : TZAbstractPreparedStatement(Ref<IZConnection>(Connection), UnicodeString(), Info),
      FIbConnection(Connection.get()),
      FPlainDriver(Connection->GetPlainDriver()) {
  // The text is encoded once the driver's members exist, so that this
  // class's chunk cache is the one filled.
  if (!SQL.empty()) SetWSQL(SQL);
}

// Leaves the SQL empty; PrepareArrayStmt uses this form and puts the finished block text into
// FaSQL itself.
TZInterbase6PreparedStatement::TZInterbase6PreparedStatement(const Ref<IZInterbase6Connection>& Connection,
                                                             TStrings* Info)
    : TZInterbase6PreparedStatement(Connection, UnicodeString(), Info) {}

TZInterbase6PreparedStatement::~TZInterbase6PreparedStatement() {
  try {
    // Virtual calls made inside Close still reach this class here; from the base class's
    // destructor they no longer would.
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

// The context only borrows its pointers, so it must not outlive this statement.
TZIBParamContext TZInterbase6PreparedStatement::ParamContext() {
  return TZIBParamContext{FIbConnection, FClientVariantManger.get(), FConSettings};
}

// Keeps FCachedQueryRaw and FIsParamIndex in step: position i in both describes the same chunk,
// and the batch planner receives the two together. The text also goes through ToBuff, so the
// caller has to finish with FlushBuff before using Result.
void TZInterbase6PreparedStatement::AddChunk(const RawByteString& Chunk, bool IsParam,
                                             RawByteString& Result) {
  FCachedQueryRaw.push_back(Chunk);
  FIsParamIndex.push_back(IsParam);
  ToBuff(Chunk, Result);
}

// The text in the client character set, kept as chunks with the "?"
// markers apart, so that neither a re-execution nor a batch block converts
// it again. With the NONE character set the server takes names as UTF-8.
RawByteString TZInterbase6PreparedStatement::GetRawEncodedSQL(const UnicodeString& SQL) {
  FWSQL = SQL;
  RawByteString Result;
  // Cached chunks are returned without comparing them with SQL, so they must be cleared whenever
  // the text changes.
  if (!FCachedQueryRaw.empty()) {
    for (const RawByteString& Chunk : FCachedQueryRaw) Result += Chunk;
    return Result;
  }
  PZConSettings CS = FConSettings;
  const std::uint16_t ClientCP = ClientRawCodePage(CS);
  const bool HasParams = SQL.find(u'?') != UnicodeString::npos;
  const bool NoneCharset = CS->ClientCodePage != nullptr && CS->ClientCodePage->ID == 0;
  // Without markers and with a character set other than NONE there is nothing to tell apart, so
  // the text is converted whole and the tokenizer is skipped.
  if (!HasParams && !NoneCharset) {
    AddChunk(ToClientText(CS, SQL, ClientCP), false, Result);
    FlushBuff(Result);
    return Result;
  }
  Ref<IZTokenizer> Tokenizer = GetTokenizer();
  RawByteString Pending;
  // Tokens tell a marker from a "?" inside a string or a comment, which stays part of the text.
  // "f(?, ?)" becomes the chunks "f(", "?", ", ", "?" and ")".
  for (const TZToken& Token : Tokenizer->TokenizeBuffer(SQL, TZTokenOptions{toSkipEOF})) {
    switch (Token.TokenType) {
      case ttSymbol:
        if (HasParams && Token.Value == u"?") {
          // Pending is added even when empty, so each marker has a text chunk before it.
          AddChunk(Pending, false, Result);
          AddChunk("?", true, Result);
          Pending.clear();
        } else {
          Pending += UnicodeStringToASCII7(Token.Value);
        }
        break;
      case ttQuoted:
      case ttQuotedIdentifier:
      case ttWord:
      case ttKeyword:
      case ttComment: {
        // Only quoted names follow the UTF-8 rule under NONE; strings, comments and plain words
        // still go through the client code page.
        const bool Name = Token.TokenType == ttQuotedIdentifier ||
                          (Token.TokenType == ttWord && !Token.Value.empty() && Token.Value[0] == u'"');
        Pending += NoneCharset && Name ? ZUnicodeToRaw(Token.Value, zCP_UTF8)
                                       : ToClientText(CS, Token.Value, ClientCP);
        break;
      }
      default:
        Pending += UnicodeStringToASCII7(Token.Value);
    }
  }
  if (!Pending.empty()) AddChunk(Pending, false, Result);
  FlushBuff(Result);
  return Result;
}

bool TZInterbase6PreparedStatement::HasOutputColumns() const {
  return FResultSqlda && FResultSqlda->GetFieldCount() > 0;
}

// Prepares on the server once, but plans the batch on each call, because the number of array rows
// can change while the statement stays prepared. The output descriptor is also set up for SELECT
// FOR UPDATE. PlanBatch comes last since it works from the parameter descriptor and the statement
// type.
void TZInterbase6PreparedStatement::Prepare() {
  if (!FPrepared) {
    PZConSettings CS = FConSettings;
    const int Dialect = FIbConnection->GetDialect();
    FStatementType = PrepareStatement(FPlainDriver.get(), FIbConnection->GetDBHandle(),
                                      FIbConnection->GetTrHandle(), Dialect, FaSQL, CS, FStmtHandle);
    if (ReturnsRows(FStatementType) || FStatementType == TZIbSqlStatementType::stSelectForUpdate) {
      FResultSqlda = std::make_unique<TZSQLDA>(CS);
      PrepareResultSqlData(FPlainDriver.get(), FaSQL, FStmtHandle, *FResultSqlda, CS);
    }
    TZAbstractPreparedStatement::Prepare();
  }
  if (FInitialArrayCount > 0) PlanBatch();
}

// Starts from a new descriptor, so no entry keeps the type or length an earlier text binding gave
// it. FInParamCount serves as the first guess at the number of entries.
void TZInterbase6PreparedStatement::PrepareInParameters() {
  FParamSqlda = std::make_unique<TZSQLDA>(FConSettings);
  PrepareParamSqlData(FPlainDriver.get(), FaSQL, FStmtHandle, *FParamSqlda, FInParamCount, FConSettings);
  // Parameters the caller has not set yet are bound as NULL.
  if (FInParamCount < FParamSqlda->GetFieldCount()) SetInParamCount(FParamSqlda->GetFieldCount());
}

void TZInterbase6PreparedStatement::BindInParameters() {
  if (FInitialArrayCount > 0) return;  // each batch block binds its own rows
  BindSQLDAInParameters(ParamContext(), FInParamValues, FInParamCount, *FParamSqlda);
  TZAbstractPreparedStatement::BindInParameters();
}

void TZInterbase6PreparedStatement::UnPrepareInParameters() {
  FParamSqlda.reset();
}

// Empties a batch slot. The block is closed explicitly instead of being left to its last
// reference, and the row count of 0 goes with a slot that PrepareArrayStmt has to fill again.
void TZInterbase6PreparedStatement::ReleaseArrayStmt(TZIBStmt& Slot) {
  if (Slot.Statement) {
    Slot.Statement->SetInParamCount(0);
    Slot.Statement->Close();
  }
  Slot.Statement.reset();
  Slot.PreparedRowsOfArray = 0;
}

void TZInterbase6PreparedStatement::Unprepare() {
  // Result sets read their rows through this statement's output descriptor:
  // they are closed before it goes, also those a caller still holds.
  CloseOpenResultSet();
  for (TZIBStmt& Slot : FBatchStmts) ReleaseArrayStmt(Slot);
  // A chunk size of 0 makes the next PlanBatch describe the parameters and plan again, as the old
  // plan fits only the text and types it was made from.
  FChunkRows = 0;
  FBatchPlan = TZExecuteBlockPlan();
  FResultSqlda.reset();
  TZAbstractPreparedStatement::Unprepare();
  // Keeps the handle allocated for the next prepare.
  FreeStatement(FPlainDriver.get(), FStmtHandle, DSQL_unprepare);
}

// Gives up the handle for good, where Unprepare keeps it; the next PrepareStatement then allocates
// another.
void TZInterbase6PreparedStatement::AfterClose() {
  FreeStatement(FPlainDriver.get(), FStmtHandle, DSQL_drop);
}

// ---------------------------------------------------------------------------
// Execution
// ---------------------------------------------------------------------------

int TZInterbase6PreparedStatement::ExecuteInternal() {
  if (FInitialArrayCount > 0) return ExecuteArrayBatch();
  // The row count goes to FLastUpdateCount, not to the return value, which is 0 on this path.
  FLastUpdateCount = ExecuteStatement(FIbConnection, FStmtHandle, FStatementType, FParamSqlda.get(),
                                      FResultSqlda.get(), FConSettings, FaSQL);
  return 0;
}

// The native result set works on this statement's handle and output descriptor by pointer, so both
// must stay in place while it is open. It is opened before it is wrapped, and the caller gets the
// wrapper.
Ref<IZResultSet> TZInterbase6PreparedStatement::CreateResultSet() {
  auto Native =
      MakeRef<TZInterbase6XSQLDAResultSet>(Ref<IZStatement>(this), FWSQL, FIbConnection, &FStmtHandle,
                                           FResultSqlda.get(), FCachedLob, FStatementType);
  Native->Open();
  return CreateIBResultSet(Ref<IZStatement>(this), FWSQL, Native);
}

// Closes the result sets of earlier executions except Kept, which the caller is about to reuse;
// null closes both. They have to go before the next execute because they share the one cursor of
// FStmtHandle.
void TZInterbase6PreparedStatement::CloseResultSetsBut(IZResultSet* Kept) {
  if (FLastResultSet && FLastResultSet.get() != Kept) SetLastResultSet(nullptr);
  if (IZResultSet* Open = FOpenResultSet; Open != nullptr && Open != Kept) {
    // Cleared before Close runs, so code reached from there no longer finds the closing result set
    // through this pointer.
    FOpenResultSet = nullptr;
    Open->Close();
  }
}

// A SELECT ... FOR UPDATE opens a cursor but hands out no result set: the
// cursor is closed at once, so that the statement can run again.
void TZInterbase6PreparedStatement::CloseCursorWithoutResultSet() {
  if (FStatementType == TZIbSqlStatementType::stSelectForUpdate)
    FreeStatement(FPlainDriver.get(), FStmtHandle, DSQL_close);
}

// Keeps the last result set if it is still there after the preparation for reuse, and creates one
// otherwise. Old result sets are dealt with before ExecuteInternal, as the handle cannot open a
// second cursor. Batches and statements without output columns end with no result set.
bool TZInterbase6PreparedStatement::ExecutePrepared() {
  Prepare();
  PrepareLastResultSetForReUse();
  CloseResultSetsBut(FLastResultSet.get());
  BindInParameters();
  ExecuteInternal();
  CloseCursorWithoutResultSet();
  if (FInitialArrayCount == 0 && ReturnsRows(FStatementType) && HasOutputColumns()) {
    if (!FLastResultSet) SetLastResultSet(CreateResultSet());
  } else {
    SetLastResultSet(nullptr);
  }
  TZAbstractPreparedStatement::ExecutePrepared();
  return ExecuteResult(FStatementType);
}

// Works like ExecutePrepared but tracks the result set in FOpenResultSet. That is a plain pointer
// and does not keep the object alive; the returned reference does. The result is null for a batch
// and for statements without output columns.
Ref<IZResultSet> TZInterbase6PreparedStatement::ExecuteQueryPrepared() {
  Prepare();
  PrepareOpenResultSetForReUse();
  CloseResultSetsBut(FOpenResultSet);
  BindInParameters();
  ExecuteInternal();
  CloseCursorWithoutResultSet();
  Ref<IZResultSet> Result;
  if (FInitialArrayCount == 0 && ReturnsRows(FStatementType) && HasOutputColumns()) {
    if (FOpenResultSet != nullptr) {
      Result = Ref<IZResultSet>(FOpenResultSet);
    } else {
      Result = CreateResultSet();
      FOpenResultSet = Result.get();
    }
  }
  TZAbstractPreparedStatement::ExecuteQueryPrepared();
  return Result;
}

int TZInterbase6PreparedStatement::ExecuteUpdatePrepared() {
  // Result sets of an earlier execution would hold this handle's cursor
  // open, which the server refuses to open again.
  CloseOpenResultSet();
  Prepare();
  BindInParameters();
  ExecuteInternal();
  int Result = FLastUpdateCount;
  // A batch keeps the count ExecuteArrayBatch stored. In a single run, transaction statements
  // report -1, and a select's cursor is closed at once because no result set is returned to read
  // it.
  if (FInitialArrayCount == 0) {
    switch (FStatementType) {
      case TZIbSqlStatementType::stUnknown:
      case TZIbSqlStatementType::stCommit:
      case TZIbSqlStatementType::stRollback:
        Result = -1;
        break;
      case TZIbSqlStatementType::stSelect:
      case TZIbSqlStatementType::stSelectForUpdate:
        FreeStatement(FPlainDriver.get(), FStmtHandle, DSQL_close);
        break;
      case TZIbSqlStatementType::stExecProc:
        // The procedure's returned values, for the caller to read.
        if (HasOutputColumns()) SetLastResultSet(CreateResultSet());
        break;
      default:
        break;
    }
  }
  TZAbstractPreparedStatement::ExecuteUpdatePrepared();
  return Result;
}

// ---------------------------------------------------------------------------
// Batches
// ---------------------------------------------------------------------------

void TZInterbase6PreparedStatement::PlanBatch() {
  // A text set as raw bytes (or an unprepare) leaves no chunks: cut again.
  if (FCachedQueryRaw.empty()) GetRawEncodedSQL(FWSQL);
  const int N = FInitialArrayCount;
  // The blocks declare the types the server described; a single-value run
  // before may have bound text at its own length.
  if (FChunkRows == 0)
    PrepareParamSqlData(FPlainDriver.get(), FaSQL, FStmtHandle, *FParamSqlda, FInParamCount, FConSettings);
  // The limit is asked for with the largest int instead of N, so the chunk size does not depend on
  // this batch and later ones of other sizes can share it.
  if (FChunkRows == 0)
    FChunkRows = GetExecuteBlockRows(*FParamSqlda, FIsParamIndex, FInParamCount,
                                     std::numeric_limits<int>::max(), FCachedQueryRaw, FPlainDriver.get(),
                                     FBatchPlan, FStatementType, FIbConnection->GetXSQLDAMaxSize());
  const int C = FChunkRows;
  // FBatchStmts[true] holds the full block and FBatchStmts[false] the remainder. With C = 100, N =
  // 250 prepares blocks of 100 and 50 rows, and N = 40 only a remainder block of 40. A slot not
  // needed this time keeps its old block, so ExecuteArrayBatch checks N before using either.
  if (N >= C) PrepareArrayStmt(FBatchStmts[true], C);
  const int Remainder = N >= C ? N % C : N;
  if (Remainder > 0) PrepareArrayStmt(FBatchStmts[false], Remainder);
}

// Makes Slot hold a prepared block for exactly Rows rows and keeps one that already fits, so
// repeated batches of equal size prepare nothing new.
void TZInterbase6PreparedStatement::PrepareArrayStmt(TZIBStmt& Slot, int Rows) {
  if (Slot.Statement && Slot.PreparedRowsOfArray == Rows) return;
  ReleaseArrayStmt(Slot);
  const std::string Text = GetExecuteBlockString(*FParamSqlda, FIsParamIndex, FInParamCount, Rows,
                                                 FCachedQueryRaw, FPlainDriver.get(), FBatchPlan,
                                                 FStatementType, FIbConnection->GetXSQLDAMaxSize());
  // ExecuteArrayBatch binds Rows times FInParamCount entries and advances by Rows, so a block made
  // for another number of rows must not be used.
  if (FBatchPlan.RowsInBlock != Rows)
    throw EZSQLException("Internal error: the batch block holds fewer rows");
  auto Block = MakeRef<TZInterbase6PreparedStatement>(Ref<IZInterbase6Connection>(FIbConnection), &FInfo);
  // The text is built from chunks that are already encoded, so it is stored directly and not
  // passed through GetRawEncodedSQL.
  Block->FaSQL = Text;
  Block->SetInParamCount(FInParamCount * Rows);
  // Only a block the server took is kept: a failed one would otherwise be
  // found in the slot by the next batch and run unprepared.
  Block->Prepare();
  Slot.Statement = Block;
  Slot.PreparedRowsOfArray = Rows;
}

// Runs the array rows block by block, full blocks first. With 250 rows and blocks of 100, the full
// block runs at Offset 0 and 100, and the remainder block takes rows 200 to 249. Under auto-commit
// the batch is one transaction, committed at the end or rolled back on failure; otherwise the
// error is passed on and the transaction is left to the caller.
int TZInterbase6PreparedStatement::ExecuteArrayBatch() {
  const int N = FInitialArrayCount;
  const bool WasAutoCommit = FConnection->GetAutoCommit();
  // With auto-commit on, ExecuteStatement would commit each block by itself, and a later failure
  // could not undo the earlier ones.
  if (WasAutoCommit) FConnection->SetAutoCommit(false);
  int Result = 0;
  try {
    FIbConnection->GetTrHandle();
    const TZIBParamContext Context = ParamContext();
    int Offset = 0;
    const TZIBStmt& Full = FBatchStmts[true];
    // The slot may still hold a full block from an earlier, larger batch, so N is compared with
    // its size.
    if (Full.Statement && N >= Full.PreparedRowsOfArray)
      for (; Offset + Full.PreparedRowsOfArray <= N; Offset += Full.PreparedRowsOfArray) {
        BindSQLDAInParameters(Context, FInParamValues, FInParamCount, *Full.Statement->FParamSqlda,
                              Full.PreparedRowsOfArray, Offset);
        Result = Full.Statement->ExecuteInternal();
      }
    const TZIBStmt& Rest = FBatchStmts[false];
    // Offset equals N when the full blocks took all rows; a remainder block left from an earlier
    // batch must not run then.
    if (Rest.Statement && Offset < N) {
      BindSQLDAInParameters(Context, FInParamValues, FInParamCount, *Rest.Statement->FParamSqlda,
                            Rest.PreparedRowsOfArray, Offset);
      Result = Rest.Statement->ExecuteInternal();
    }
    if (WasAutoCommit) FConnection->Commit();
  } catch (...) {
    if (WasAutoCommit) {
      try {
        FConnection->Rollback();
      } catch (...) {
        // The batch's own failure is the one to report.
      }
      try {
        FConnection->SetAutoCommit(true);
      } catch (...) {
        // As above: the batch's failure is the one the caller sees.
      }
    }
    throw;
  }
  if (WasAutoCommit) FConnection->SetAutoCommit(true);
  // The batch reports the number of array rows, not a sum of the server's counts.
  FLastUpdateCount = N;
  return Result;
}

}  // namespace tmx
