/*
 * Translates between the library's SQL types and values and those of ADO, and binds parameters to
 * an ADO command. For a scalar parameter, ADOSetInParam picks the ADO type with
 * ConvertSqlTypeToAdo and the variant with ValueToOleVariant, which relies on two decimal helpers
 * to keep numbers exact. ADOBindArrayParams takes the same path for every row, rebuilding the
 * parameter collection and executing the command each time. The text helpers stand apart: one
 * classifies a statement by its first word, the other encodes text as UTF-8. Nothing here keeps
 * state between calls.
 */
#include "drivers/ado/ZDbcAdoUtils.h"

#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

using namespace ado;

// The code page only chooses between the wide and the 8-bit kinds of text, so adVarChar and
// adVarWChar give the same result. A type not listed gives stUnknown instead of raising.
TZSQLType ConvertAdoToSqlType(int AdoType, TZControlsCodePage CtrlsCPType) {
  const bool Wide = CtrlsCPType == cCP_UTF16;
  switch (AdoType) {
    case adChar:
    case adVarChar:
    case adBSTR:
    case adWChar:
    case adVarWChar:
      return Wide ? stUnicodeString : stString;
    case adLongVarChar:
    case adLongVarWChar:
      return Wide ? stUnicodeStream : stAsciiStream;
    case adBoolean:
      return stBoolean;
    case adTinyInt:
      return stShort;
    case adUnsignedTinyInt:
      return stByte;
    case adSmallInt:
      return stSmall;
    case adUnsignedSmallInt:
      return stWord;
    case adInteger:
      return stInteger;
    case adUnsignedInt:
      return stLongWord;
    case adBigInt:
      return stLong;
    case adUnsignedBigInt:
      return stULong;
    case adSingle:
      return stFloat;
    case adDouble:
      return stDouble;
    case adCurrency:
      return stCurrency;
    case adDecimal:
    case adNumeric:
      return stBigDecimal;
    case adDate:
    case adDBTimeStamp:
      return stTimestamp;
    case adDBDate:
      return stDate;
    case adDBTime:
      return stTime;
    case adBinary:
    case adVarBinary:
      return stBytes;
    case adLongVarBinary:
      return stBinaryStream;
    case adGUID:
      return stGUID;
    default:
      return stUnknown;
  }
}

// This is no exact inverse of ConvertAdoToSqlType: both string types go out as adVarWChar and both
// text streams as adLongVarWChar. adEmpty marks a type without a counterpart, and ADOSetInParam
// tests for it.
DataTypeEnum ConvertSqlTypeToAdo(TZSQLType SQLType) {
  switch (SQLType) {
    case stBoolean:
      return adBoolean;
    case stByte:
      return adUnsignedTinyInt;
    case stShort:
      return adTinyInt;
    case stWord:
      return adUnsignedSmallInt;
    case stSmall:
      return adSmallInt;
    case stLongWord:
      return adUnsignedInt;
    case stInteger:
      return adInteger;
    case stULong:
      return adUnsignedBigInt;
    case stLong:
      return adBigInt;
    case stFloat:
      return adSingle;
    case stDouble:
      return adDouble;
    case stCurrency:
      return adCurrency;
    case stBigDecimal:
      return adDecimal;
    case stString:
    case stUnicodeString:
      return adVarWChar;
    case stBytes:
      return adVarBinary;
    case stGUID:
      return adGUID;
    case stDate:
      return adDBDate;
    case stTime:
      return adDBTime;
    case stTimestamp:
      return adDBTimeStamp;
    case stAsciiStream:
    case stUnicodeStream:
      return adLongVarWChar;
    case stBinaryStream:
      return adLongVarBinary;
    default:
      return adEmpty;
  }
}

// An unlisted kind gives adParamUnknown instead of raising.
ParameterDirectionEnum ZProcedureColumnType2AdoType(int ProcedureColumnType) {
  switch (ProcedureColumnType) {
    case pctIn:
      return adParamInput;
    case pctInOut:
      return adParamInputOutput;
    case pctOut:
      return adParamOutput;
    case pctReturn:
      return adParamReturnValue;
    default:
      return adParamUnknown;
  }
}

namespace {

// The exact decimal of a numeric value (every digit it has, never through a
// double); raises when the provider's decimal cannot hold it. The decimal
// reads the exponent itself: its digits are never written out first.
TDecimal DecimalOf(IZClientVariantManager& Manager, const TZVariant& Value, TZSQLType SQLType) {
  TZVariant Copy = Value;
  return TDecimal::FromText(NumberToSQLText(&Manager, Copy, SQLType, TZNonFiniteFloatTexts{}));
}

// A decimal the caller gave as its text (a value no floating type holds)
// whose digits the provider's decimal (96 bits, 28 places) cannot all hold:
// it goes as that text, which the provider reads into the column whole.
bool IsDecimalTextPastTheProvidersDecimal(IZClientVariantManager& Manager, const TZVariant& Value) {
  if (Value.VType != vtRawByteString) return false;
  const RawByteString Text = Manager.GetAsRawByteString(Value);
  try {
    // The text is read into the decimal and written back; a difference means that digits were
    // lost. A fraction with 30 significant places, for instance, cannot come back whole from 28.
    return CompareDecimalText(TDecimal::FromText(Text).ToText(), Text) != 0;
  } catch (const EOleException&) {
    // Text that the decimal refuses outright counts as past it too, so it travels as text and the
    // refusal does not reach the caller.
    return true;
  }
}

}  // namespace

// The null test comes first, so a NULL of any type, even one without a binding, becomes a Null
// variant and never reaches the raising default.
OleVariant ValueToOleVariant(IZClientVariantManager& Manager, const TZVariant& Value, TZSQLType SQLType) {
  if (Manager.IsNull(Value)) return OleVariant::Null();
  switch (SQLType) {
    case stBoolean:
      return OleVariant::FromBool(Manager.GetAsBoolean(Value));
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stLong:
      return OleVariant::FromInt64(Manager.GetAsInteger(Value));
    // Kept apart from the signed kinds because a value above 9223372036854775807 does not fit a
    // signed 64-bit integer.
    case stULong:
      return OleVariant::FromUInt64(Manager.GetAsUInteger(Value));
    case stFloat:
    case stDouble:
      return OleVariant::FromDouble(static_cast<double>(Manager.GetAsFloat(Value)));
    case stBigDecimal:
      if (IsDecimalTextPastTheProvidersDecimal(Manager, Value))
        return OleVariant::FromString(Manager.GetAsUnicodeString(Value));
      return OleVariant::FromDecimal(DecimalOf(Manager, Value, SQLType));
    // Currency has no text fallback: it goes to the decimal even when the caller gave it as text.
    case stCurrency:
      return OleVariant::FromDecimal(DecimalOf(Manager, Value, SQLType));
    case stString:
    case stUnicodeString:
    case stGUID:
      return OleVariant::FromString(Manager.GetAsUnicodeString(Value));
    case stBytes: {
      const TBytes B = Manager.GetAsBytes(Value);
      return OleVariant::FromBytes(std::vector<std::uint8_t>(B.begin(), B.end()));
    }
    case stDate:
    case stTime:
    case stTimestamp:
      return OleVariant::FromDate(Manager.GetAsDateTime(Value));
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      Ref<IZBlob> Blob = Supports<IZBlob>(Manager.GetAsInterface(Value));
      // A value whose interface is no blob is bound as NULL, not reported.
      if (!Blob) return OleVariant::Null();
      if (SQLType == stBinaryStream) {
        const TBytes B = Blob->GetBytes();
        return OleVariant::FromBytes(std::vector<std::uint8_t>(B.begin(), B.end()));
      }
      return OleVariant::FromString(Blob->GetUnicodeString());
    }
    default:
      RaiseUnsupportedParameterTypeException(SQLType);
  }
}

void ADOSetInParam(Command& Cmd, IZClientVariantManager& Manager, int ParameterIndex, TZSQLType SQLType,
                   const TZVariant& Value, ParameterDirectionEnum Direction) {
  Parameters& Params = Cmd.GetParameters();
  // Placeholders fill the gap, so parameters may be set in any order: setting number 3 on an empty
  // collection appends three entries and fills in the last.
  while (Params.Count() < ParameterIndex)
    Params.Append(Cmd.CreateParameter(UnicodeString(), adEmpty, adParamInput, 0, OleVariant::Null()));
  Parameter& P = Params.Item(ParameterIndex - 1);
  DataTypeEnum Type = ConvertSqlTypeToAdo(SQLType);
  // A NULL of no stated type travels as text, which every column takes.
  if (Type == adEmpty && Manager.IsNull(Value)) Type = adVarWChar;
  if (Type == adEmpty) RaiseUnsupportedParameterTypeException(SQLType);
  P.Type = Type;
  P.Direction = Direction;
  P.Value = ValueToOleVariant(Manager, Value, SQLType);
  // The length is read from the value just assigned, so this must follow the assignment. A decimal
  // that travels as text gets its size here as well.
  if (P.Value.vt() == VT_BSTR) P.Size = static_cast<int>(P.Value.RawString().size());
}

// Each entry of Values is read as an array, and the array's own element type gives the SQL type of
// the parameter. A Count of zero executes nothing and returns 0.
int ADOBindArrayParams(Command& Cmd, IZClientVariantManager& Manager, const std::vector<TZVariant>& Values,
                       ParameterDirectionEnum Direction, int Count) {
  int Total = 0;
  for (int Row = 0; Row < Count; ++Row) {
    // Starting from an empty collection keeps types and sizes of the previous row from carrying
    // over.
    Cmd.GetParameters().Clear();
    for (std::size_t i = 0; i < Values.size(); ++i) {
      const TZArray Array = Manager.GetAsArray(Values[i]);
      const TZVariant Element = ZArrayElement(Array, static_cast<std::size_t>(Row));
      ADOSetInParam(Cmd, Manager, static_cast<int>(i) + 1, static_cast<TZSQLType>(Array.VArrayType), Element,
                    Direction);
    }
    int Affected = 0;
    Cmd.Execute(Affected, adExecuteNoRecords);
    // A zero or negative count adds nothing, so rows that report 2, -1 and 1 give a total of 3.
    if (Affected > 0) Total += Affected;
  }
  return Total;
}

// Blanks, opening parentheses and comments are skipped in any order before the first word is
// compared, so "(SELECT 1)" counts as a query. Empty text and an unterminated comment give false.
bool IsSelect(const UnicodeString& SQL) {
  std::size_t At = 0;
  for (;;) {
    while (At < SQL.size() && (SQL[At] <= u' ' || SQL[At] == u'(')) ++At;
    // At may equal the length here; compare then sees an empty rest and matches no comment mark.
    if (SQL.compare(At, 2, u"/*") == 0) {
      const std::size_t End = SQL.find(u"*/", At + 2);
      if (End == UnicodeString::npos) return false;
      At = End + 2;
      continue;
    }
    if (SQL.compare(At, 2, u"--") == 0 || SQL.compare(At, 2, u"//") == 0) {
      const std::size_t End = SQL.find(u'\n', At);
      if (End == UnicodeString::npos) return false;
      At = End + 1;
      continue;
    }
    break;
  }
  UnicodeString Word;
  // Setting bit 0x20 turns ASCII capitals into small letters. The word ends at the first character
  // that is no letter, so "SELECT*" yields "select".
  while (At < SQL.size() && ((SQL[At] | 0x20) >= u'a' && (SQL[At] | 0x20) <= u'z'))
    Word += static_cast<char16_t>(SQL[At++] | 0x20);
  return Word == u"select" || Word == u"with" || Word == u"show" || Word == u"values" || Word == u"pragma";
}

RawByteString AdoRaw(const UnicodeString& Text) {
  return ZUnicodeToRaw(Text, zCP_UTF8);
}

}  // namespace tmx
