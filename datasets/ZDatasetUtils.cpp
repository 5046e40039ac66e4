/*
 * Moves values between a result set, the row buffers of a dataset and the parameters of a
 * statement, choosing each getter and setter by the field's type. A lookup table of the fields
 * gives every field its accessor column; a copy plan built from it drives the fetch of rows, and
 * posting walks the fields and writes the buffer back. The same field types also steer how key and
 * lookup values are read as variants, from either source. Field lists and sort orders given as
 * text are parsed into field references here too. Result set columns and accessor columns both
 * count from 1, so a number below 1 means that there is no column.
 */
#include "datasets/ZDatasetUtils.h"

#include "datasets/ZColumnReaders.h"
#include "datasets/ZDecimalVariantManager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/classes/CheckedNumbers.h"
#include "platform/classes/SysUtils.h"
#include "platform/dataset/NativeValues.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZExprParser.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMatchPattern.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcGenericResolver.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

IZTokenizer* CommonTokenizer() {
  // Built on the first call and kept to the end of the program, so the pointer returned is
  // borrowed: callers share this one tokenizer and must not release it.
  static const Ref<IZTokenizer> Tokenizer = MakeRef<TZGenericSQLTokenizer>();
  return Tokenizer.get();
}

// ------------------------------------------------------------ type mapping

TFieldType ConvertDbcToDatasetType(TZSQLType Value) {
  switch (Value) {
    case stBoolean:
      return ftBoolean;
    case stByte:
      return ftByte;
    case stShort:
      return ftShortint;
    case stWord:
      return ftWord;
    case stSmall:
      return ftSmallint;
    case stLongWord:
      return ftLongWord;
    case stInteger:
      return ftInteger;
    case stULong:
    case stLong:
      return ftLargeint;
    case stFloat:
      return ftSingle;
    case stDouble:
      return ftFloat;
    case stCurrency:
      return ftBCD;
    case stBigDecimal:
      return ftExtended;
    case stString:
      return ftString;
    case stUnicodeString:
      return ftWideString;
    case stBytes:
      return ftBytes;
    case stGUID:
      return ftGuid;
    case stDate:
      return ftDate;
    case stTime:
      return ftTime;
    case stTimestamp:
      return ftDateTime;
    case stArray:
      return ftArray;
    case stDataSet:
      return ftDataSet;
    case stAsciiStream:
      return ftMemo;
    case stUnicodeStream:
      return ftWideMemo;
    case stBinaryStream:
      return ftBlob;
    default:
      return ftUnknown;
  }
}

bool IsFixedPointColumn(IZResultSetMetadata& Metadata, int Column) {
  // Only a double column with a declared scale from 1 to DoubleDecimalDigits counts. A scale of 0
  // answers false, and so does one with more places than that limit.
  if (Metadata.GetColumnType(Column) != stDouble) return false;
  const int Scale = Metadata.GetScale(Column);
  return Scale > 0 && Scale <= DoubleDecimalDigits;
}

// The types whose whole range fits a signed 32-bit integer, which lets ReadFieldValue read them
// all with one Int call. ftLongWord must stay out: 3000000000 is a valid value of it but does not
// fit, so it is read as a 64-bit integer.
bool IsNarrowIntegerFieldType(TFieldType Type) {
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftWord:
    case ftShortint:
    case ftByte:
      return true;
    default:
      return false;
  }
}

// Not the exact inverse of ConvertDbcToDatasetType, because several types share a target. An
// stULong column becomes ftLargeint, which comes back here as stLong, and ftCurrency becomes
// stCurrency, which the other map turns into ftBCD. A type without a case gives stUnknown, and
// SetStatementParam passes that on for a null parameter.
TZSQLType ConvertDatasetToDbcType(TFieldType Value) {
  switch (Value) {
    case ftString:
      return stString;
    case ftSmallint:
      return stSmall;
    case ftInteger:
    case ftAutoInc:
      return stInteger;
    case ftWord:
      return stWord;
    case ftBoolean:
      return stBoolean;
    case ftFloat:
      return stDouble;
    case ftCurrency:
    case ftBCD:
      return stCurrency;
    case ftDate:
      return stDate;
    case ftTime:
      return stTime;
    case ftDateTime:
      return stTimestamp;
    case ftBytes:
    case ftVarBytes:
      return stBytes;
    case ftBlob:
    case ftGraphic:
      return stBinaryStream;
    case ftMemo:
      return stAsciiStream;
    case ftWideString:
      return stUnicodeString;
    case ftLargeint:
      return stLong;
    case ftArray:
      return stArray;
    case ftDataSet:
      return stDataSet;
    case ftGuid:
      return stGUID;
    case ftWideMemo:
      return stUnicodeStream;
    case ftLongWord:
      return stLongWord;
    case ftShortint:
      return stShort;
    case ftByte:
      return stByte;
    case ftExtended:
      return stBigDecimal;
    case ftSingle:
      return stFloat;
    default:
      return stUnknown;
  }
}

// Describes the fields one by one in their own order, so entry i belongs to Fields[i]. The field's
// size is taken as the precision, and the scale is 0 whatever the type.
TZColumnInfoList ConvertFieldsToColumnInfo(const TFields& Fields) {
  TZColumnInfoList Result;
  for (int i = 0; i < Fields.Count(); ++i) {
    const TField* Field = Fields[i];
    auto Column = std::make_unique<TZColumnInfo>();
    Column->ColumnType = ConvertDatasetToDbcType(Field->DataType());
    Column->ColumnName = U16(Field->FieldName());
    Column->Precision = Field->Size();
    Column->Scale = 0;
    Column->ColumnLabel = U16(Field->DisplayName());
    Column->ColumnDisplaySize = Field->DisplayWidth();
    Column->DefaultExpression = U16(Field->DefaultExpression());
    Result.push_back(std::move(Column));
  }
  return Result;
}

// ------------------------------------------------------------- row copies

namespace {

// A field is fetched only when a result set column stands behind it. Its FieldNo is the column's
// number, so it must lie between 1 and ColumnCount; a number outside that range would ask the
// result set for a column it does not have.
bool CopiesColumn(const TField* Field, int ColumnCount) {
  const bool Kind = Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc;
  return Kind && Field->FieldNo() >= 1 && Field->FieldNo() <= ColumnCount;
}

// Stores a value read by ReadScalarColumn in one column of the accessor's
// current buffer, by the setter of the getter's type.
struct TZAccessorSink {
  // The overloads are chosen by the exact type of the value, so a reader must hand over the
  // column's own type: a 16-bit value that has been through arithmetic is an int and would land in
  // SetInt. The date, time and timestamp wrappers exist as separate types so that each one reaches
  // its own setter.
  TZRowAccessor* RA;
  int Index;
  void operator()(std::int16_t V) const { RA->SetSmall(Index, V); }
  void operator()(std::int32_t V) const { RA->SetInt(Index, V); }
  void operator()(std::uint16_t V) const { RA->SetWord(Index, V); }
  void operator()(bool V) const { RA->SetBoolean(Index, V); }
  void operator()(double V) const { RA->SetDouble(Index, V); }
  void operator()(std::int64_t V) const { RA->SetLong(Index, V); }
  void operator()(std::uint32_t V) const { RA->SetUInt(Index, V); }
  void operator()(std::int8_t V) const { RA->SetShort(Index, V); }
  void operator()(std::uint8_t V) const { RA->SetByte(Index, V); }
  void operator()(float V) const { RA->SetFloat(Index, V); }
  void operator()(Extended V) const { RA->SetBigDecimal(Index, V); }
  void operator()(Currency V) const { RA->SetCurrency(Index, V); }
  void operator()(TZDateValue V) const { RA->SetDate(Index, V.Value); }
  void operator()(TZTimeValue V) const { RA->SetTime(Index, V.Value); }
  void operator()(TZTimestampValue V) const { RA->SetTimestamp(Index, V.Value); }
};

// A currency the result set's row holds beyond the currency range, a
// date-time outside the years 1 to 9999, or an unsigned 64-bit integer past
// 2^63 - 1 in a 64-bit integer field, is flagged in the record too: the
// record is shown, and a read of that value raises. False when flagged (the
// result set's NULL tells nothing then).
bool FetchHeldColumn(IZResultSet* RS, int Column, TFieldType Type, TZRowAccessor* RA, int Index) {
  try {
    return ReadScalarColumn(RS, Column, Type, TZAccessorSink{RA, Index});
  } catch (const EZValueNotHeld& E) {
    // The flag takes the place of the value. Answering false makes FetchFromResultSet skip its
    // null check for this column, which could otherwise put a NULL over the flag. Other exceptions
    // are not caught here and end the fetch.
    RA->SetValueNotHeld(Index, E.KeptDays);
    return false;
  }
}

// Reads column Column of the result set into accessor column Index by the
// field's type; false when nothing is left to do (a type that is not copied,
// a value flagged as not held).
bool FetchColumn(IZResultSet* RS, int Column, TFieldType Type, TZRowAccessor* RA, int Index) {
  switch (Type) {
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint:
      return FetchHeldColumn(RS, Column, Type, RA, Index);
    case ftExtended: {
      // The record keeps the decimal's exact text, every digit of it; a
      // NULL has no text, and no number to keep.
      TResultSetReader Reader{RS, Column};
      const std::string_view Read = Reader.DecimalText();
      if (Reader.IsNull) {
        RA->SetNull(Index);
        return true;
      }
      const char* P = Read.data();
      std::size_t Len = Read.size();
      // Declared outside the condition because P may point into it until SetPAnsiChar has run.
      // When the text is plain already, or cannot be turned into plain digits, P and Len still
      // describe the text as it was read.
      std::string Plain;
      // A decimal the driver keeps as a double reads with an exponent
      // ("1e-10"): the record keeps its plain digits.
      if (!IsPlainDecimalText(std::string_view(P, Len)) && PlainDecimalOf(std::string_view(P, Len), Plain)) {
        P = Plain.data();
        Len = Plain.size();
      }
      RA->SetPAnsiChar(Index, P, &Len);
      return true;
    }
    case ftString:
    case ftWideString:
      // The accessor's mode decides the form of the text: a raw one is given bytes, any other one
      // UTF-16. PostColumn makes the same choice, and the two must stay in step. What is stored
      // here for a NULL column does not last, since FetchFromResultSet then sets the column to
      // null.
      if (RA->IsRaw()) {
        std::size_t Len = 0;
        const char* P = RS->GetPAnsiChar(Column, Len);
        RA->SetPAnsiChar(Index, P, &Len);
      } else {
        std::size_t Len = 0;
        const char16_t* P = RS->GetPWideChar(Column, Len);
        RA->SetPWideChar(Index, P, &Len);
      }
      return true;
    case ftBytes:
    case ftVarBytes:
    case ftGuid:
      RA->SetBytes(Index, RS->GetBytes(Column));
      return true;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftWideMemo:
      RA->SetBlob(Index, RS->GetBlob(Column));
      return true;
    case ftDataSet:
      RA->SetDataSet(Index, RS->GetDataSet(Column));
      return true;
    default:
      return ReadScalarColumn(RS, Column, Type, TZAccessorSink{RA, Index});
  }
}

// The way back from FetchColumn: reads the accessor column by the field's type and updates the
// result set column with it. The getters set IsNull, and the null is dealt with once, after the
// switch. Most scalar cases therefore update the column first with whatever the getter gave for a
// null, and the UpdateNull at the end replaces it, so that step must stay last. Text and blobs are
// updated only when not null.
void PostColumn(IZResultSet* RS, int Column, TFieldType Type, TZRowAccessor* RA, int Index) {
  bool IsNull = false;
  switch (Type) {
    case ftString:
    case ftWideString:
      if (RA->IsRaw()) {
        std::size_t Len = 0;
        const char* P = RA->GetPAnsiChar(Index, IsNull, Len);
        if (!IsNull) RS->UpdatePAnsiChar(Column, P, &Len);
      } else {
        std::size_t Len = 0;
        const char16_t* P = RA->GetPWideChar(Index, IsNull, Len);
        if (!IsNull) RS->UpdatePWideChar(Column, P, &Len);
      }
      break;
    case ftSmallint:
      RS->UpdateSmall(Column, RA->GetSmall(Index, IsNull));
      break;
    case ftInteger:
    case ftAutoInc:
      RS->UpdateInt(Column, RA->GetInt(Index, IsNull));
      break;
    case ftWord:
      RS->UpdateWord(Column, RA->GetWord(Index, IsNull));
      break;
    case ftBoolean:
      RS->UpdateBoolean(Column, RA->GetBoolean(Index, IsNull));
      break;
    case ftFloat:
      RS->UpdateDouble(Column, RA->GetDouble(Index, IsNull));
      break;
    case ftLargeint:
      RS->UpdateLong(Column, RA->GetLong(Index, IsNull));
      break;
    case ftLongWord:
      RS->UpdateUInt(Column, RA->GetUInt(Index, IsNull));
      break;
    case ftShortint:
      RS->UpdateShort(Column, RA->GetShort(Index, IsNull));
      break;
    case ftByte:
      RS->UpdateByte(Column, RA->GetByte(Index, IsNull));
      break;
    case ftSingle:
      RS->UpdateFloat(Column, RA->GetFloat(Index, IsNull));
      break;
    case ftExtended: {
      // The exact text: a value not edited goes back as it was read.
      std::size_t Len = 0;
      const char* P = RA->GetPAnsiChar(Index, IsNull, Len);
      if (!IsNull) RS->UpdatePAnsiChar(Column, P, &Len);
      break;
    }
    case ftCurrency:
    case ftBCD:
      RS->UpdateCurrency(Column, RA->GetCurrency(Index, IsNull));
      break;
    case ftDate:
      RS->UpdateDate(Column, RA->GetDate(Index, IsNull));
      break;
    case ftTime:
      RS->UpdateTime(Column, RA->GetTime(Index, IsNull));
      break;
    case ftDateTime:
      RS->UpdateTimestamp(Column, RA->GetTimestamp(Index, IsNull));
      break;
    case ftBytes:
    case ftVarBytes:
    case ftGuid:
      RS->UpdateBytes(Column, RA->GetBytes(Index, IsNull));
      break;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftWideMemo: {
      Ref<IZBlob> Blob = RA->GetBlob(Index, IsNull);
      // A blob without content counts as null, so a missing blob and an empty one are both posted
      // as NULL.
      IsNull = IsNull || !Blob || Blob->IsEmpty();
      if (!IsNull) RS->UpdateLob(Column, Blob);
      break;
    }
    case ftDataSet:
      RS->UpdateDataSet(Column, RA->GetDataSet(Index, IsNull));
      break;
    default:
      // Returns instead of breaking, so that a type without a case leaves its column wholly
      // untouched, with no null written either.
      return;
  }
  // Besides the null itself, the result set is given the default expression that the accessor
  // holds for this column.
  if (IsNull) {
    RS->UpdateDefaultExpression(Column, RA->GetColumnDefaultExpression(Index));
    RS->UpdateNull(Column);
  }
}

}  // namespace

TZColumnCopyPlan DefineColumnCopyPlan(const TZFieldsLookUpDynArray& FieldsLookupTable, const TFields& Fields,
                                      int ColumnCount) {
  // Settles once what is the same for every row: the column to read, its type and the accessor
  // column to fill. FetchFromResultSet can then run through rows without the linear search of
  // DefineFieldIndex. A field with FieldNo 5 that stands third in the lookup table gives an entry
  // with column 5 and index 3. The plan holds plain numbers, so it must be built again when the
  // fields, their table or the columns change.
  TZColumnCopyPlan Plan;
  for (int i = 0; i < Fields.Count(); ++i) {
    TField* Field = Fields[i];
    if (CopiesColumn(Field, ColumnCount))
      Plan.push_back({Field->FieldNo(), Field->DataType(), DefineFieldIndex(FieldsLookupTable, Field)});
  }
  return Plan;
}

void FetchFromResultSet(IZResultSet* ResultSet, const TZColumnCopyPlan& Plan, TZRowAccessor* RowAccessor) {
  // The result set must already stand on the row to copy; its row number is kept in the buffer.
  RowAccessor->RowBuffer()->Index = ResultSet->GetRow();
  for (const TZColumnCopy& Copy : Plan) {
    if (!FetchColumn(ResultSet, Copy.Column, Copy.Type, RowAccessor, Copy.Index)) continue;
    // WasNull speaks of the column read last, so it has to be asked right after each read and
    // before the next one.
    if (ResultSet->WasNull()) RowAccessor->SetNull(Copy.Index);
  }
}

void FetchFromResultSet(IZResultSet* ResultSet, const TZFieldsLookUpDynArray& FieldsLookupTable,
                        const TFields& Fields, TZRowAccessor* RowAccessor) {
  // Builds a plan for this single row. A caller that copies many rows should build the plan once
  // and use the other overload.
  FetchFromResultSet(
      ResultSet, DefineColumnCopyPlan(FieldsLookupTable, Fields, ResultSet->GetMetaData()->GetColumnCount()),
      RowAccessor);
}

void PostToResultSet(IZResultSet* ResultSet, const TZFieldsLookUpDynArray& FieldsLookupTable,
                     const TFields& Fields, TZRowAccessor* RowAccessor) {
  RowAccessor->RowBuffer()->Index = ResultSet->GetRow();
  const int ColumnCount = ResultSet->GetMetaData()->GetColumnCount();
  for (int i = 0; i < Fields.Count(); ++i) {
    TField* Field = Fields[i];
    // Narrower than the fetch: an internally calculated field is copied into the buffer by
    // CopiesColumn's rule but is not written back, because only fkData passes here.
    if (Field->FieldKind() != fkData || Field->FieldNo() < 1 || Field->FieldNo() > ColumnCount) continue;
    // A value the record could not hold was not edited: the row keeps it.
    const int Index = DefineFieldIndex(FieldsLookupTable, Field);
    if (RowAccessor->IsValueNotHeld(Index)) continue;
    PostColumn(ResultSet, Field->FieldNo(), Field->DataType(), RowAccessor, Index);
  }
}

// ------------------------------------------------------------- field lists

namespace {

// Marked as never returning, so callers can use a field right after their null check without a
// return of their own.
[[noreturn]] void RaiseIncorrectSymbol(const UnicodeString& Symbol) {
  throw EZDatabaseError(FormatMessage(SIncorrectSymbol, U8(Symbol)));
}

// Keywords count as names so that a field called like an SQL word can still be listed. Both quoted
// kinds count too; FieldListTokens has the tokenizer decode them, so their value is looked up as
// the bare name.
bool IsFieldNameToken(TZTokenType Type) {
  return Type == ttQuoted || Type == ttQuotedIdentifier || Type == ttWord || Type == ttKeyword;
}

// The field a number or name token stands for; null for any other token.
TField* FieldOfToken(TDataSet* DataSet, const TZToken& Token) {
  if (Token.TokenType == ttNumber) {
    // A number is a position counted from 0, unlike the column numbers elsewhere in this code:
    // with three fields, 0 is the first, 2 the last, and 3 raises.
    const int Index = static_cast<int>(SoftVarManager()->GetAsInteger(EncodeString(Token.Value)));
    if (Index < 0 || Index >= DataSet->FieldCount())
      throw EZDatabaseError(FormatMessage(SFieldNotFound2, std::to_string(Index)));
    return DataSet->Fields()[Index];
  }
  if (IsFieldNameToken(Token.TokenType)) return DataSet->FieldByName(U8(Token.Value));
  return nullptr;
}

TZTokenDynArray FieldListTokens(IZTokenizer* Tokenizer, const std::string& Text) {
  // The parsers below rely on these options. Without whitespace and end tokens, each token left is
  // a field, a direction word or a symbol, and unified numbers arrive as ttNumber, the one number
  // type that FieldOfToken tests.
  return Tokenizer->TokenizeBuffer(U16(Text),
                                   {toSkipWhitespaces, toSkipEOF, toUnifyNumbers, toDecodeStrings});
}

bool IsSeparator(const TZToken& Token) {
  return Token.TokenType == ttSymbol && (Token.Value == u"," || Token.Value == u";");
}

}  // namespace

TZFieldRefs DefineFields(TDataSet* DataSet, const std::string& FieldNames, bool& OnlyDataFields,
                         IZTokenizer* Tokenizer) {
  // Separators are skipped, not demanded, so "A,B", "A;B", "A B" and "A,,B" all give A and B. A
  // field named twice is listed twice. An empty text gives an empty list and leaves OnlyDataFields
  // true.
  TZFieldRefs Result;
  OnlyDataFields = true;
  for (const TZToken& Token : FieldListTokens(Tokenizer, FieldNames)) {
    if (Token.TokenType == ttSymbol) {
      if (!IsSeparator(Token)) RaiseIncorrectSymbol(Token.Value);
      continue;
    }
    TField* Field = FieldOfToken(DataSet, Token);
    if (Field == nullptr) RaiseIncorrectSymbol(Token.Value);
    if (Field->FieldKind() != fkData) OnlyDataFields = false;
    Result.push_back(Field);
  }
  return Result;
}

void DefineSortedFields(TDataSet* DataSet, const std::string& IndexFieldNames, TZFieldRefs& FieldRefs,
                        TComparisonKindArray& CompareKinds, bool& OnlyDataFields) {
  // FieldRefs and CompareKinds grow together, so entry i of one belongs to entry i of the other.
  // "Name DESC; Id" gives Name and Id with descending and ascending: each field starts as
  // ascending, and a direction word then changes the last entry. When a token is refused, the
  // exception leaves both arrays filled up to that point.
  FieldRefs.clear();
  CompareKinds.clear();
  OnlyDataFields = true;
  bool AfterField = false;
  for (const TZToken& Token : FieldListTokens(CommonTokenizer(), IndexFieldNames)) {
    if (Token.TokenType == ttSymbol) {
      if (!IsSeparator(Token)) RaiseIncorrectSymbol(Token.Value);
      AfterField = false;
      continue;
    }
    // A bare word is a direction only directly after a field. At the start or after a separator,
    // Desc is looked up as a field name, and in "A B" the B is refused, although DefineFields
    // would take it. A quoted name or a number after a field is not a direction but begins the
    // next field.
    if (AfterField && Token.TokenType == ttWord) {
      const UnicodeString Word = LocaleUpperCase(Token.Value);
      if (Word == u"DESC")
        CompareKinds.back() = ckDescending;
      else if (Word == u"ASC")
        CompareKinds.back() = ckAscending;
      else
        RaiseIncorrectSymbol(Token.Value);
      AfterField = false;
      continue;
    }
    TField* Field = FieldOfToken(DataSet, Token);
    if (Field == nullptr) RaiseIncorrectSymbol(Token.Value);
    if (Field->FieldKind() != fkData) OnlyDataFields = false;
    FieldRefs.push_back(Field);
    CompareKinds.push_back(ckAscending);
    AfterField = true;
  }
}

// ---------------------------------------------------------- field values

namespace {

// Works on either reader, a result set's or a row accessor's, so the same field gives the same
// kind of variant from both and the values can be compared; only blobs follow the reader's own
// BlobsAsBytes. The read itself sets IsNull, so the value must be fetched before IsNull is tested,
// and a null discards whatever was fetched.
template <class Reader>
TZVariant ReadFieldValue(TFieldType Type, Reader& R) {
  TZVariant Value;
  if (IsNarrowIntegerFieldType(Type)) {
    Value = EncodeInteger(R.Int());
    return R.IsNull ? EncodeNull() : Value;
  }
  switch (Type) {
    case ftBoolean:
      Value = EncodeBoolean(R.Boolean());
      break;
    case ftLargeint:
    case ftLongWord:
      Value = EncodeInteger(R.Long());
      break;
    case ftFloat:
    case ftSingle:
      Value = EncodeFloat(R.Float());
      break;
    case ftCurrency:
    case ftBCD:
      // Money keeps its four places: a lookup answers it and a refresh
      // finds its row again by it (a double holds 15 digits of it).
      Value = DecimalValue(CurrencyDecimalText(Currency::FromScaled(R.Money())));
      break;
    case ftExtended:
    case ftFMTBcd: {
      // A decimal keeps every digit: a refresh finds its row again by it
      // and a lookup answers it.
      std::string Scratch;
      // Text may point into Scratch, which must therefore live until DecimalValue has used it. A
      // null has no digits to convert, so Value is left as it is and the return below answers
      // null.
      const std::string_view Text = ColumnDecimalTextOf(R, Scratch);
      if (!R.IsNull) Value = DecimalValue(Text);
      break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
      Value = EncodeDateTime(R.Timestamp());
      break;
    case ftBytes:
    case ftVarBytes:
      Value = EncodeBytes(R.Bytes());
      break;
    case ftBlob:
    case ftGraphic:
      Value = Reader::BlobsAsBytes ? EncodeBytes(R.Bytes()) : EncodeString(R.String());
      break;
    case ftWideString:
    case ftWideMemo:
      Value = EncodeUnicodeString(R.Unicode());
      break;
    default:
      Value = EncodeString(R.String());
      break;
  }
  return R.IsNull ? EncodeNull() : Value;
}

}  // namespace

TZVariantDynArray RetrieveDataFieldsFromResultSet(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet) {
  TZVariantDynArray Values(FieldRefs.size(), EncodeNull());
  for (std::size_t i = 0; i < FieldRefs.size(); ++i) {
    // The values stay parallel to FieldRefs: a field without a column, such as a calculated one,
    // keeps the null that the array was filled with.
    if (FieldRefs[i]->FieldNo() < 1) continue;
    TResultSetReader Reader{ResultSet, FieldRefs[i]->FieldNo()};
    Values[i] = ReadFieldValue(FieldRefs[i]->DataType(), Reader);
  }
  return Values;
}

TZVariantDynArray RetrieveDataFieldsFromRowAccessor(const TZFieldRefs& FieldRefs,
                                                    const TIntegerDynArray& FieldIndices,
                                                    TZRowAccessor* RowAccessor) {
  TZVariantDynArray Values(FieldRefs.size(), EncodeNull());
  for (std::size_t i = 0; i < FieldRefs.size(); ++i) {
    // An index below 1 is DefineFieldIndex's answer for a field missing from the lookup table, and
    // its value stays null. FieldIndices must be as long as FieldRefs; at() throws when it is
    // shorter.
    if (FieldIndices.at(i) < 1) continue;
    TRowReader Reader{RowAccessor, FieldIndices.at(i)};
    Values[i] = ReadFieldValue(FieldRefs[i]->DataType(), Reader);
  }
  return Values;
}

std::string DefineKeyFields(const TFields& Fields, IZIdentifierConvertor* IdentifierConvertor) {
  std::string Result;
  for (int i = 0; i < Fields.Count(); ++i) {
    const TField* Field = Fields[i];
    if (Field->FieldKind() != fkData) continue;
    switch (Field->DataType()) {
      case ftBytes:
      case ftVarBytes:
      case ftBlob:
      case ftMemo:
      case ftGraphic:
      case ftWideMemo:
        // Leaves the switch and goes on to the next field, so byte, blob and memo fields never
        // become part of the key. When no field remains, the result is an empty string.
        continue;
      default:
        break;
    }
    if (!Result.empty()) Result += ",";
    Result += U8(IdentifierConvertor->Quote(U16(Field->FieldName())));
  }
  return Result;
}

// ------------------------------------------------------- native date-time

void DateTimeToNative(TFieldType DataType, TDateTime Data, void* Buffer) {
  // A date is stored as its day number, a time as milliseconds since midnight (noon is 43200000),
  // and any other type as a double of milliseconds that covers both. Buffer must have room for the
  // form its type takes. It need not be aligned, since the bytes are copied.
  const TTimeStamp Stamp = DateTimeToTimeStamp(Data);
  switch (DataType) {
    case ftDate:
      std::memcpy(Buffer, &Stamp.Date, sizeof(Stamp.Date));
      break;
    case ftTime:
      std::memcpy(Buffer, &Stamp.Time, sizeof(Stamp.Time));
      break;
    default: {
      const double MSecs = TimeStampToMSecs(Stamp);
      std::memcpy(Buffer, &MSecs, sizeof(MSecs));
    }
  }
}

TDateTime NativeToDateTime(TFieldType DataType, const void* Buffer) {
  TTimeStamp Stamp;
  switch (DataType) {
    case ftDate:
      std::memcpy(&Stamp.Date, Buffer, sizeof(Stamp.Date));
      break;
    case ftTime:
      std::memcpy(&Stamp.Time, Buffer, sizeof(Stamp.Time));
      // A time has no day of its own. DateDelta is the day number of day zero of TDateTime, so
      // only the fraction of the day is left: 43200000 milliseconds give 0.5.
      Stamp.Date = DateDelta;
      break;
    default: {
      double MSecs = 0;
      std::memcpy(&MSecs, Buffer, sizeof(MSecs));
      // Bytes that make no valid date-time answer 0 here and below instead of raising. That 0 is
      // also a real value, midnight of 30 December 1899, so a caller cannot tell the two apart.
      try {
        Stamp = MSecsToTimeStamp(MSecs);
      } catch (const std::exception&) {
        return 0;
      }
    }
  }
  try {
    return TimeStampToDateTime(Stamp);
  } catch (const std::exception&) {
    return 0;
  }
}

// ------------------------------------------------------------- field index

TZFieldsLookUpDynArray CreateFieldsLookupTable(const TFields& Fields) {
  TZFieldsLookUpDynArray Result;
  // The position in this table is what fixes a field's accessor column, so the table must follow
  // the order in which the accessor's columns were laid out. It holds plain pointers and must not
  // outlive the fields.
  for (int i = 0; i < Fields.Count(); ++i) Result.push_back(Fields[i]);
  return Result;
}

// Compares pointers, not names, and answers the position counted from 1: the third entry gives 3.
// A field that is not in the table gives -1, which must not reach an accessor as a column.
int DefineFieldIndex(const TZFieldsLookUpDynArray& FieldsLookupTable, const TField* Field) {
  for (std::size_t i = 0; i < FieldsLookupTable.size(); ++i)
    if (FieldsLookupTable[i] == Field) return static_cast<int>(i) + 1;
  return -1;
}

TIntegerDynArray DefineFieldIndices(const TZFieldsLookUpDynArray& FieldsLookupTable,
                                    const TZFieldRefs& FieldRefs) {
  TIntegerDynArray Result;
  // A missing field keeps its place as -1, so the indices stay parallel to FieldRefs.
  for (const TField* Field : FieldRefs) Result.push_back(DefineFieldIndex(FieldsLookupTable, Field));
  return Result;
}

// ------------------------------------------------------------ parameters

void SetStatementParam(int Index, IZPreparedStatement* Statement, const TParam& Param) {
  // Nulls are settled before the value is looked at, so the cases below always have a value to
  // convert. The null still carries a type, mapped from the parameter's own.
  if (Param.IsNull()) {
    Statement->SetNull(Index, ConvertDatasetToDbcType(Param.DataType()));
    return;
  }
  switch (Param.DataType()) {
    case ftString:
    case ftFixedChar:
      Statement->SetString(Index, U16(Param.AsString()));
      break;
    case ftSmallint:
      // The value arrives as a wider integer, and a plain cast to 16 bits would turn 40000 into
      // -25536. The other narrow types below go through the same check.
      Statement->SetSmall(Index, CheckedInteger<std::int16_t>(Param.AsInteger(), Index, "parameter"));
      break;
    case ftInteger:
    case ftAutoInc:
      Statement->SetInt(Index, Param.AsInteger());
      break;
    // Unsigned 32-bit values above 2^31 must not turn negative.
    case ftLongWord:
      Statement->SetUInt(Index, CheckedInteger<std::uint32_t>(Param.AsLargeInt(), Index, "parameter"));
      break;
    case ftWord:
      Statement->SetWord(Index, CheckedInteger<std::uint16_t>(Param.AsInteger(), Index, "parameter"));
      break;
    case ftBoolean:
      Statement->SetBoolean(Index, Param.AsBoolean());
      break;
    case ftFloat:
      Statement->SetDouble(Index, Param.AsFloat());
      break;
    case ftCurrency:
    case ftBCD:
      // The cast comes before the division, so the division is made in Extended: a scaled 123456
      // gives 12.3456, where dividing integers would drop the four places.
      Statement->SetBigDecimal(Index, static_cast<Extended>(Param.AsCurrency().Scaled) / Currency::Scale);
      break;
    case ftExtended:
      // A decimal field's value comes as its exact text.
      if (const TVarType T = Param.Value().VarType(); T == varString || T == varUString)
        SetDecimalTextParam(Statement, Index, Param.AsString());
      else
        Statement->SetBigDecimal(Index, Param.AsFloat());
      break;
    case ftSingle:
      Statement->SetFloat(Index, static_cast<float>(Param.AsFloat()));
      break;
    case ftDate:
      Statement->SetDate(Index, Param.AsDateTime());
      break;
    case ftTime:
      Statement->SetTime(Index, Param.AsDateTime());
      break;
    case ftDateTime:
      Statement->SetTimestamp(Index, Param.AsDateTime());
      break;
    case ftBytes:
    case ftVarBytes:
    case ftGuid:
      Statement->SetBytes(Index, Param.AsBytes());
      break;
    case ftBlob:
    case ftGraphic: {
      const TBytes Bytes = Param.AsBytes();
      Statement->SetBlob(
          Index, stBinaryStream,
          TZAbstractBlob::CreateWithData(Bytes.data(), static_cast<std::int32_t>(Bytes.size())));
      break;
    }
    case ftMemo: {
      const std::string Text = Param.AsString();
      TMemoryStream Stream;
      Stream.WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size()));
      // Writing leaves the position at the end of the stream; without this step the statement
      // would find no text to read.
      Stream.SetPosition(0);
      Statement->SetAsciiStream(Index, &Stream);
      break;
    }
    case ftWideString:
      Statement->SetUnicodeString(Index, Param.AsWideString());
      break;
    case ftWideMemo: {
      const std::u16string Text = Param.AsWideString();
      // The length counts UTF-16 units, not bytes. The connection settings come through the
      // statement, so it must have a connection.
      Statement->SetBlob(Index, stUnicodeStream,
                         TZAbstractCLob::CreateWithData(Text.data(), static_cast<std::uint32_t>(Text.size()),
                                                        Statement->GetConnection()->GetConSettings()));
      break;
    }
    case ftLargeint:
      Statement->SetLong(Index, Param.AsLargeInt());
      break;
    case ftShortint:
      Statement->SetShort(Index, CheckedInteger<std::int8_t>(Param.AsInteger(), Index, "parameter"));
      break;
    case ftByte:
      Statement->SetByte(Index, CheckedInteger<std::uint8_t>(Param.AsInteger(), Index, "parameter"));
      break;
    default:
      // Reached only with a value that is not null, for example of type ftArray or ftDataSet; a
      // null of the same type has already been set above. The message ends with the type's number.
      throw EZDatabaseError(std::string(SUnKnownParamDataType) + " " +
                            std::to_string(static_cast<int>(Param.DataType())));
  }
}

}  // namespace tmx
