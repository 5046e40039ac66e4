#include "datasets/ZDatasetUtils.h"

#include "datasets/ZAbstractRODataset.h"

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

namespace {

bool IsIntegerType(TZSQLType Type) {
  return Type >= stByte && Type <= stLong;
}
bool IsFloatType(TZSQLType Type) {
  return Type >= stFloat && Type <= stBigDecimal;
}
bool IsDateType(TZSQLType Type) {
  return Type >= stDate && Type <= stTimestamp;
}

TZSQLType ColumnType(IZResultSet* ResultSet, int Column) {
  return ResultSet->GetMetaData()->GetColumnType(Column);
}

// The first Len characters of Text equal Key; Text must hold them.
bool StartsWithKey(const UnicodeString& Text, const UnicodeString& Key) {
  return Text.size() >= Key.size() && Text.compare(0, Key.size(), Key) == 0;
}

}  // namespace

IZTokenizer* CommonTokenizer() {
  static const Ref<IZTokenizer> Tokenizer = MakeRef<TZGenericSQLTokenizer>();
  return Tokenizer.get();
}

namespace {

// The generic tokenizer whose numbers read an exponent: "1e-1" is one
// number, where the generic one reads the word "1e" (a name, which no field
// has) and a minus.
class TZFilterTokenizer : public TZGenericSQLTokenizer {
 public:
  TZFilterTokenizer() : TZGenericSQLTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override {
    TZGenericSQLTokenizer::CreateTokenStates();
    FNumberState = std::make_unique<TZGenericSQLNoHexNumberState>();
  }
};

}  // namespace

IZTokenizer* FilterTokenizer() {
  static const Ref<IZTokenizer> Tokenizer = MakeRef<TZFilterTokenizer>();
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
  if (Metadata.GetColumnType(Column) != stDouble) return false;
  const int Scale = Metadata.GetScale(Column);
  return Scale > 0 && Scale <= DoubleDecimalDigits;
}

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

bool CopiesColumn(const TField* Field, int ColumnCount) {
  const bool Kind = Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc;
  return Kind && Field->FieldNo() >= 1 && Field->FieldNo() <= ColumnCount;
}

// Stores a value read by ReadScalarColumn in one column of the accessor's
// current buffer, by the setter of the getter's type.
struct TZAccessorSink {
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

// A currency the result set's row holds beyond the currency range, or a
// date-time outside the years 1 to 9999, is flagged in the record too: the
// record is shown, and a read of that value raises. False when flagged (the
// result set's NULL tells nothing then).
bool FetchHeldColumn(IZResultSet* RS, int Column, TFieldType Type, TZRowAccessor* RA, int Index) {
  try {
    return ReadScalarColumn(RS, Column, Type, TZAccessorSink{RA, Index});
  } catch (const EZValueNotHeld&) {
    RA->SetValueNotHeld(Index);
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
      return FetchHeldColumn(RS, Column, Type, RA, Index);
    case ftExtended: {
      // The record keeps the decimal's exact text, every digit of it; a
      // NULL has no text, and no number to keep.
      std::size_t Len = 0;
      const char* P = RS->GetPAnsiChar(Column, Len);
      if (P == nullptr || RS->WasNull()) {
        RA->SetNull(Index);
        return true;
      }
      // A decimal the driver keeps as a double reads with an exponent
      // ("1e-10"): the record keeps its plain digits.
      std::string Plain;
      if (!IsPlainDecimalText(std::string_view(P, Len)) && PlainDecimalOf(std::string_view(P, Len), Plain)) {
        P = Plain.data();
        Len = Plain.size();
      }
      RA->SetPAnsiChar(Index, P, &Len);
      return true;
    }
    case ftString:
    case ftWideString:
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
      IsNull = IsNull || !Blob || Blob->IsEmpty();
      if (!IsNull) RS->UpdateLob(Column, Blob);
      break;
    }
    case ftDataSet:
      RS->UpdateDataSet(Column, RA->GetDataSet(Index, IsNull));
      break;
    default:
      return;
  }
  if (IsNull) {
    RS->UpdateDefaultExpression(Column, RA->GetColumnDefaultExpression(Index));
    RS->UpdateNull(Column);
  }
}

}  // namespace

TZColumnCopyPlan DefineColumnCopyPlan(const TZFieldsLookUpDynArray& FieldsLookupTable, const TFields& Fields,
                                      int ColumnCount) {
  TZColumnCopyPlan Plan;
  for (int i = 0; i < Fields.Count(); ++i) {
    TField* Field = Fields[i];
    if (CopiesColumn(Field, ColumnCount))
      Plan.push_back({Field->FieldNo(), Field->DataType(), DefineFieldIndex(FieldsLookupTable, Field)});
  }
  return Plan;
}

void FetchFromResultSet(IZResultSet* ResultSet, const TZColumnCopyPlan& Plan, TZRowAccessor* RowAccessor) {
  RowAccessor->RowBuffer()->Index = ResultSet->GetRow();
  for (const TZColumnCopy& Copy : Plan) {
    if (!FetchColumn(ResultSet, Copy.Column, Copy.Type, RowAccessor, Copy.Index)) continue;
    if (ResultSet->WasNull()) RowAccessor->SetNull(Copy.Index);
  }
}

void FetchFromResultSet(IZResultSet* ResultSet, const TZFieldsLookUpDynArray& FieldsLookupTable,
                        const TFields& Fields, TZRowAccessor* RowAccessor) {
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
    if (Field->FieldKind() != fkData || Field->FieldNo() < 1 || Field->FieldNo() > ColumnCount) continue;
    PostColumn(ResultSet, Field->FieldNo(), Field->DataType(), RowAccessor,
               DefineFieldIndex(FieldsLookupTable, Field));
  }
}

// ------------------------------------------------------------- field lists

namespace {

[[noreturn]] void RaiseIncorrectSymbol(const UnicodeString& Symbol) {
  throw EZDatabaseError(FormatMessage(SIncorrectSymbol, U8(Symbol)));
}

bool IsFieldNameToken(TZTokenType Type) {
  return Type == ttQuoted || Type == ttQuotedIdentifier || Type == ttWord || Type == ttKeyword;
}

// The field a number or name token stands for; null for any other token.
TField* FieldOfToken(TDataSet* DataSet, const TZToken& Token) {
  if (Token.TokenType == ttNumber) {
    const int Index = static_cast<int>(SoftVarManager()->GetAsInteger(EncodeString(Token.Value)));
    if (Index < 0 || Index >= DataSet->FieldCount())
      throw EZDatabaseError(FormatMessage(SFieldNotFound2, std::to_string(Index)));
    return DataSet->Fields()[Index];
  }
  if (IsFieldNameToken(Token.TokenType)) return DataSet->FieldByName(U8(Token.Value));
  return nullptr;
}

TZTokenDynArray FieldListTokens(IZTokenizer* Tokenizer, const std::string& Text) {
  return Tokenizer->TokenizeBuffer(U16(Text),
                                   {toSkipWhitespaces, toSkipEOF, toUnifyNumbers, toDecodeStrings});
}

bool IsSeparator(const TZToken& Token) {
  return Token.TokenType == ttSymbol && (Token.Value == u"," || Token.Value == u";");
}

}  // namespace

TZFieldRefs DefineFields(TDataSet* DataSet, const std::string& FieldNames, bool& OnlyDataFields,
                         IZTokenizer* Tokenizer) {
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

TZFieldRefs DefineFilterFields(TDataSet* DataSet, IZExpression* Expression) {
  TZFieldRefs Result;
  if (Expression->GetExpression().empty()) return Result;
  Ref<IZVariablesList> Variables = Expression->GetDefaultVariables();
  for (int i = 0; i < Variables->GetCount(); ++i)
    Result.push_back(DataSet->FindField(U8(Variables->GetName(i))));
  // A name read as a value must be a field: its variable would stay NULL
  // and select rows by that NULL. (Names of functions are variables too.)
  if (auto* Parsed = dynamic_cast<TZExpression*>(Expression))
    for (const TZExpressionToken& Token : Parsed->Parser().ResultTokens()) {
      if (Token.TokenType() != TZExpressionTokenType::ttVariable) continue;
      const int Index = Variables->FindByName(Token.Name());
      if (Index < 0 || static_cast<std::size_t>(Index) >= Result.size() || Result[Index] == nullptr)
        throw EZDatabaseError(FormatMessage(SFieldNotFound1, U8(Token.Name())));
    }
  return Result;
}

// ------------------------------------------------------------- decimals

namespace {

// Number text as the exact decimal text CompareDecimalText orders.
bool DecimalOfText(std::string_view Text, std::string& Out) {
  if (IsPlainDecimalText(Text)) {
    Out.assign(Text);
    return true;
  }
  if (PlainDecimalOf(Text, Out)) return true;
  Out = NonFiniteDecimalText(Text);
  return Out != "0";
}

bool IsTextKind(TZVariantType Type) {
  return Type == vtString || Type == vtUnicodeString || Type == vtAnsiString || Type == vtUTF8String ||
         Type == vtRawByteString;
}

// A floating value that carries the text it was read from.
bool CarriesDecimalText(const TZVariant& Value) {
  return Value.VType == vtFloat && !Value.VString.empty();
}

// ASCII text (number text) as the UTF-16 a variant's text slot holds.
UnicodeString AsciiToU16(std::string_view Text) {
  return UnicodeString(Text.begin(), Text.end());
}

const TZNonFiniteFloatTexts& NonFiniteWords() {
  static const TZNonFiniteFloatTexts Words{"NaN", "Infinity", "-Infinity"};
  return Words;
}

}  // namespace

bool ExactDecimalTextOf(const TZVariant& Value, std::string& Text) {
  switch (Value.VType) {
    case vtInteger:
      Text = std::to_string(Value.VInteger);
      return true;
    case vtUInteger:
      Text = std::to_string(Value.VUInteger);
      return true;
    case vtFloat:
      if (CarriesDecimalText(Value)) return DecimalOfText(U8(Value.VString), Text);
      return DecimalOfText(FloatToSQLText(Value.VFloat, NonFiniteWords()), Text);
    default:
      if (!IsTextKind(Value.VType)) return false;
      return DecimalOfText(Trim(U8(SoftVarManager()->GetAsUnicodeString(Value))), Text);
  }
}

bool ExactInt64Of(const TZVariant& Value, std::int64_t& Out) {
  if (Value.VType == vtInteger) {
    Out = Value.VInteger;
    return true;
  }
  if (Value.VType == vtBoolean) {
    Out = Value.VBoolean ? 1 : 0;
    return true;
  }
  std::string Text;
  if (!ExactDecimalTextOf(Value, Text)) return false;
  const std::optional<std::int64_t> Integer = Int64OfDecimalText(Text);
  if (Integer) Out = *Integer;
  return Integer.has_value();
}

namespace {

// A decimal's value that carries its exact text, as filters and searches
// compare it.
TZVariant DecimalValue(std::string_view Text) {
  TZVariant Value = EncodeFloat(SQLStrToFloatDef(std::string(Text).c_str(), Extended(0)));
  Value.VString = AsciiToU16(Text);
  return Value;
}

// A decimal column's value as the exact text CompareDecimalText orders: the
// text read where it is plain already, else its plain form kept in Scratch
// (or, for text that is no number, as read); empty for NULL.
template <class Reader>
std::string_view ColumnDecimalTextOf(Reader& R, std::string& Scratch) {
  const std::string_view Read = R.DecimalText();
  if (R.IsNull || IsPlainDecimalText(Read)) return Read;
  if (!DecimalOfText(Read, Scratch)) Scratch.assign(Read);
  return Scratch;
}

}  // namespace

// ---------------------------------------------------------- field values

namespace {

// Reads a result-set column for RetrieveDataFields...; null after the read.
struct TResultSetReader {
  IZResultSet* RS;
  int Column;
  bool IsNull = false;
  static constexpr bool BlobsAsBytes = true;
  bool Boolean() { return Done(RS->GetBoolean(Column)); }
  std::int64_t Int() { return Done(RS->GetInt(Column)); }
  std::int64_t Long() { return Done(RS->GetLong(Column)); }
  Extended Float() { return Done(RS->GetBigDecimal(Column)); }
  TDateTime Timestamp() { return Done(RS->GetTimestamp(Column)); }
  TBytes Bytes() { return Done(RS->GetBytes(Column)); }
  UnicodeString Unicode() { return Done(RS->GetUnicodeString(Column)); }
  UnicodeString String() { return Done(RS->GetString(Column)); }
  double Double() { return Done(RS->GetDouble(Column)); }
  std::int64_t Money() { return Done(RS->GetCurrency(Column).Scaled); }
  std::string_view DecimalText() {
    std::size_t Len = 0;
    const char* P = RS->GetPAnsiChar(Column, Len);
    IsNull = RS->WasNull() || P == nullptr;
    return IsNull ? std::string_view() : std::string_view(P, Len);
  }
  float Single() { return Done(RS->GetFloat(Column)); }
  TDateTime Date() { return Done(RS->GetDate(Column)); }
  TDateTime Time() { return Done(RS->GetTime(Column)); }
  bool Null() { return RS->IsNull(Column); }
  template <class T>
  T Done(T Value) {
    IsNull = RS->WasNull();
    return Value;
  }
};

// Reads a row-accessor column for RetrieveDataFields...
struct TRowReader {
  TZRowAccessor* RA;
  int Column;
  bool IsNull = false;
  static constexpr bool BlobsAsBytes = false;
  bool Boolean() { return RA->GetBoolean(Column, IsNull); }
  // A column of the requested type is read in place.
  std::int64_t Int() {
    std::int32_t Value;
    return RA->ReadFixedSlot(Column, stInteger, Value, IsNull) ? Value : RA->GetInt(Column, IsNull);
  }
  std::int64_t Long() {
    std::int64_t Value;
    return RA->ReadFixedSlot(Column, stLong, Value, IsNull) ? Value : RA->GetLong(Column, IsNull);
  }
  Extended Float() { return RA->GetBigDecimal(Column, IsNull); }
  TDateTime Timestamp() { return RA->GetTimestamp(Column, IsNull); }
  TBytes Bytes() { return RA->GetBytes(Column, IsNull); }
  UnicodeString Unicode() { return RA->GetUnicodeString(Column, IsNull); }
  UnicodeString String() { return RA->GetString(Column, IsNull); }
  double Double() {
    double Value;
    return RA->ReadFixedSlot(Column, stDouble, Value, IsNull) ? Value : RA->GetDouble(Column, IsNull);
  }
  std::int64_t Money() { return RA->GetCurrency(Column, IsNull).Scaled; }
  // A record keeps a decimal as its exact text.
  std::string_view DecimalText() {
    std::size_t Len = 0;
    const char* P = RA->GetPAnsiChar(Column, IsNull, Len);
    IsNull = IsNull || P == nullptr;
    return IsNull ? std::string_view() : std::string_view(P, Len);
  }
  float Single() { return RA->GetFloat(Column, IsNull); }
  TDateTime Date() { return RA->GetDate(Column, IsNull); }
  TDateTime Time() { return RA->GetTime(Column, IsNull); }
  bool Null() { return RA->IsNull(Column); }
};

template <class Reader>
TZVariant ReadFieldValue(TFieldType Type, Reader& R) {
  TZVariant Value;
  switch (Type) {
    case ftBoolean:
      Value = EncodeBoolean(R.Boolean());
      break;
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftWord:
    case ftShortint:
    case ftByte:
      Value = EncodeInteger(R.Int());
      break;
    case ftLargeint:
    case ftLongWord:
      Value = EncodeInteger(R.Long());
      break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftSingle:
      Value = EncodeFloat(R.Float());
      break;
    case ftExtended:
    case ftFMTBcd: {
      // A decimal keeps every digit: a refresh finds its row again by it
      // and a lookup answers it.
      std::string Scratch;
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

Variant ExactVariantOf(const TZVariant& Value) {
  if (CarriesDecimalText(Value)) return Variant(U8(Value.VString));
  return EncodeVariant(Value);
}

TZVariantDynArray RetrieveDataFieldsFromResultSet(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet) {
  TZVariantDynArray Values(FieldRefs.size(), EncodeNull());
  for (std::size_t i = 0; i < FieldRefs.size(); ++i) {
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
    if (FieldIndices.at(i) < 1) continue;
    TRowReader Reader{RowAccessor, FieldIndices.at(i)};
    Values[i] = ReadFieldValue(FieldRefs[i]->DataType(), Reader);
  }
  return Values;
}

std::string ColumnDecimalText(IZResultSet* ResultSet, int Column) {
  TResultSetReader Reader{ResultSet, Column};
  std::string Scratch;
  return std::string(ColumnDecimalTextOf(Reader, Scratch));
}

bool FieldDecimalText(TField* Field, std::string& Text) {
  if (IsDecimalField(Field))
    if (auto* Query = dynamic_cast<TZAbstractRODataset*>(Field->DataSet()))
      return Query->GetDecimalText(Field, Text);
  // Any other field by its value: an integer's digits, a float's shortest
  // text, a text that is a number.
  return !Field->IsNull() && ExactDecimalTextOf(DecodeVariant(Field->AsVariant()), Text);
}

namespace {

bool IsIntegerKind(TZVariantType Type) {
  return Type == vtInteger || Type == vtUInteger;
}

// A value whose number is exact: an integer, or a decimal with its text.
bool IsExactNumber(const TZVariant& Value) {
  return IsIntegerKind(Value.VType) || CarriesDecimalText(Value);
}

// Both operands as finite plain decimal text, when the decimal manager
// reckons with them exactly: one is a decimal with its text and the other
// an exact number too.
bool ExactOperands(const TZVariant& Value1, const TZVariant& Value2, std::string& Text1, std::string& Text2) {
  return (CarriesDecimalText(Value1) || CarriesDecimalText(Value2)) && IsExactNumber(Value1) &&
         IsExactNumber(Value2) && ExactDecimalTextOf(Value1, Text1) && IsPlainDecimalText(Text1) &&
         ExactDecimalTextOf(Value2, Text2) && IsPlainDecimalText(Text2);
}

}  // namespace

std::int32_t TZDecimalVariantManager::Compare(const TZVariant& Value1, const TZVariant& Value2) const {
  // A floating value without its text (a float field's, a computed one)
  // keeps the float comparison and its tolerance.
  auto Exact = [](const TZVariant& V) { return V.VType != vtFloat || CarriesDecimalText(V); };
  if ((CarriesDecimalText(Value1) || CarriesDecimalText(Value2)) && Exact(Value1) && Exact(Value2)) {
    std::string Text1, Text2;
    if (ExactDecimalTextOf(Value1, Text1) && ExactDecimalTextOf(Value2, Text2))
      return CompareDecimalText(Text1, Text2);
  }
  // An exact number and a text: by value when the text is a number; a text
  // that is no number orders after every number, whichever the operator
  // (it was read as 0, and "b = 'abc'" kept the rows holding 0).
  const bool Text1 = IsTextKind(Value1.VType), Text2 = IsTextKind(Value2.VType);
  if ((IsExactNumber(Value1) && Text2) || (Text1 && IsExactNumber(Value2))) {
    std::string Number1, Number2;
    const bool Read1 = ExactDecimalTextOf(Value1, Number1), Read2 = ExactDecimalTextOf(Value2, Number2);
    if (Read1 && Read2) return CompareDecimalText(Number1, Number2);
    return Text1 ? (Read1 ? -1 : 1) : (Read2 ? 1 : -1);
  }
  return TZSoftVariantManager::Compare(Value1, Value2);
}

namespace {

using TDecimalOperation = std::string (*)(std::string_view, std::string_view);
using TIntegerOverflow = bool (*)(std::int64_t, std::int64_t);

bool AddOverflows(std::int64_t A, std::int64_t B) {
  return __builtin_add_overflow_p(A, B, A);
}
bool SubOverflows(std::int64_t A, std::int64_t B) {
  return __builtin_sub_overflow_p(A, B, A);
}
bool MulOverflows(std::int64_t A, std::int64_t B) {
  return __builtin_mul_overflow_p(A, B, A);
}

// The exact result of a sum, difference or product with a decimal operand,
// or of two integers whose result leaves the 64 bits; false for the others.
bool ExactResult(const TZVariant& Value1, const TZVariant& Value2, TDecimalOperation Decimal,
                 TIntegerOverflow Overflows, TZVariant& Result) {
  std::string Text1, Text2;
  if (!ExactOperands(Value1, Value2, Text1, Text2)) {
    if (Value1.VType != vtInteger || Value2.VType != vtInteger || !Overflows(Value1.VInteger, Value2.VInteger))
      return false;
    Text1 = std::to_string(Value1.VInteger);
    Text2 = std::to_string(Value2.VInteger);
  }
  Result = DecimalValue(Decimal(Text1, Text2));
  return true;
}

}  // namespace

TZVariant TZDecimalVariantManager::OpAdd(const TZVariant& Value1, const TZVariant& Value2) const {
  TZVariant Result;
  if (ExactResult(Value1, Value2, AddDecimalText, AddOverflows, Result)) return Result;
  return TZSoftVariantManager::OpAdd(Value1, Value2);
}

TZVariant TZDecimalVariantManager::OpSub(const TZVariant& Value1, const TZVariant& Value2) const {
  TZVariant Result;
  if (ExactResult(Value1, Value2, SubtractDecimalText, SubOverflows, Result)) return Result;
  return TZSoftVariantManager::OpSub(Value1, Value2);
}

TZVariant TZDecimalVariantManager::OpMul(const TZVariant& Value1, const TZVariant& Value2) const {
  TZVariant Result;
  if (ExactResult(Value1, Value2, MultiplyDecimalText, MulOverflows, Result)) return Result;
  return TZSoftVariantManager::OpMul(Value1, Value2);
}

TZVariant TZDecimalVariantManager::OpDiv(const TZVariant& Value1, const TZVariant& Value2) const {
  std::string Text1, Text2, Quotient;
  if (!ExactOperands(Value1, Value2, Text1, Text2)) return TZSoftVariantManager::OpDiv(Value1, Value2);
  if (!DivideDecimalText(Text1, Text2, Quotient)) throw EDivByZero();
  return DecimalValue(Quotient);
}

// "-amount" keeps the decimal's exact value.
TZVariant TZDecimalVariantManager::OpNegative(const TZVariant& Value) const {
  TZVariant Result = TZSoftVariantManager::OpNegative(Value);
  if (!CarriesDecimalText(Value)) return Result;
  const UnicodeString& Text = Value.VString;
  if (!Text.empty() && (Text[0] == u'-' || Text[0] == u'+'))
    Result.VString = Text[0] == u'-' ? Text.substr(1) : u"-" + Text.substr(1);
  else
    Result.VString = u"-" + Text;
  return Result;
}

// ------------------------------------------------------------ sort keys

namespace {

// Up to four integer or float keys of one row with the row's position.
// Each key is encoded so that plain unsigned order is the order its column
// sorts in (direction included), and NULL is a rank of its own (before
// every value ascending, after it descending). The records are then sorted
// by their bytes, least significant digit first, each pass stable: no key
// comparison per pair, equal keys keep their order, and the time grows with
// the rows alone, whatever the keys.
template <std::size_t N>
struct TFixedKeys {
  std::uint64_t Slots[N];
  std::uint32_t Row;
  std::uint8_t Ranks[N];
};

// Byte Digit of a record's sort key, the least significant first: the eight
// bytes of the last key's slot, then its rank, then those of the key before.
template <std::size_t N>
unsigned KeyByte(const TFixedKeys<N>& R, std::size_t Digit) {
  const std::size_t C = N - 1 - Digit / 9, Byte = Digit % 9;
  return Byte < 8 ? static_cast<unsigned>((R.Slots[C] >> (8 * Byte)) & 0xFF) : R.Ranks[C];
}

// Stable counting passes by each byte of the keys, least significant first;
// the counts of every byte are taken in one read of the records, and a byte
// that all records share costs no pass.
template <std::size_t N>
void SortByKeyBytes(std::vector<TFixedKeys<N>>& Records) {
  if (Records.size() < 2) return;
  constexpr std::size_t Digits = 9 * N;
  std::vector<std::array<std::size_t, 256>> Counts(Digits);
  for (const TFixedKeys<N>& R : Records)
    for (std::size_t Digit = 0; Digit < Digits; ++Digit) ++Counts[Digit][KeyByte(R, Digit)];
  std::vector<TFixedKeys<N>> Buffer;
  for (std::size_t Digit = 0; Digit < Digits; ++Digit) {
    std::array<std::size_t, 256>& Starts = Counts[Digit];
    if (Starts[KeyByte(Records.front(), Digit)] == Records.size()) continue;
    std::size_t Next = 0;
    for (std::size_t& Start : Starts) Next += std::exchange(Start, Next);
    Buffer.resize(Records.size());
    for (const TFixedKeys<N>& R : Records) Buffer[Starts[KeyByte(R, Digit)]++] = R;
    Records.swap(Buffer);
  }
}

constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;

std::uint64_t OrderedInteger(std::int64_t Value) {
  return static_cast<std::uint64_t>(Value) ^ SignBit;
}

// As CompareFloatTotal orders doubles: -0 equal to 0, every NaN equal to
// every other and after +infinity.
std::uint64_t OrderedFloat(double Value) {
  if (Value != Value) return ~std::uint64_t{0};
  if (Value == 0) Value = 0;
  std::uint64_t Bits;
  std::memcpy(&Bits, &Value, sizeof Bits);
  return (Bits & SignBit) != 0 ? ~Bits : Bits | SignBit;
}

}  // namespace

struct TZSortKeys::TKeyColumn {
  enum TKind { kInteger, kFloat, kDecimal, kText, kBytes };

  TKeyColumn(TField* Field, bool Descending)
      : Type(Field->DataType()), Column(Field->FieldNo()), Kind(KindOf(Type)), Descending(Descending) {}

  static TKind KindOf(TFieldType Type) {
    switch (Type) {
      case ftBoolean:
      case ftSmallint:
      case ftInteger:
      case ftAutoInc:
      case ftWord:
      case ftShortint:
      case ftByte:
      case ftLargeint:
      case ftLongWord:
      case ftBCD:
        return kInteger;
      case ftFloat:
      case ftSingle:
      case ftCurrency:
      case ftDate:
      case ftTime:
      case ftDateTime:
        return kFloat;
      case ftExtended:
      case ftFMTBcd:
        return kDecimal;
      case ftBytes:
      case ftVarBytes:
      case ftBlob:
      case ftGraphic:
        return kBytes;
      default:
        return kText;
    }
  }

  // Calls Do with the vector of values of the column's kind.
  template <class F>
  void OnValues(F&& Do) {
    switch (Kind) {
      case kInteger:
        return Do(Integers);
      case kFloat:
        return Do(Floats);
      case kDecimal:
        return Do(Decimals);
      case kText:
        return Do(Texts);
      case kBytes:
        return Do(Bytes);
    }
  }

  void Reserve(std::size_t Count) {
    Nulls.reserve(Count);
    OnValues([Count](auto& Values) { Values.reserve(Count); });
  }

  template <class Reader>
  std::int64_t ReadInteger(Reader& R) const {
    return Type == ftBoolean ? (R.Boolean() ? 1 : 0) : Type == ftBCD ? R.Money() : R.Long();
  }
  template <class Reader>
  double ReadFloat(Reader& R) const {
    return Type == ftDate || Type == ftTime || Type == ftDateTime ? R.Timestamp() : R.Double();
  }

  // The key of an integer or float column as its record holds it.
  template <class Reader>
  void Encode(Reader& R, std::uint64_t& Slot, std::uint8_t& Rank) const {
    const std::uint64_t Value = Kind == kInteger ? OrderedInteger(ReadInteger(R)) : OrderedFloat(ReadFloat(R));
    SetEncoded(R.IsNull, Value, Slot, Rank);
  }
  void EncodeFromSlot(const std::uint8_t* Columns, std::uint64_t& Slot, std::uint8_t& Rank) const {
    const std::uint8_t* Flag = Columns + Offset;
    const bool IsNull = *Flag == bIsNull;
    const std::uint64_t Value = IsNull                  ? 0
                                : SlotType == stInteger ? OrderedInteger(SlotValue<std::int32_t>(Flag + 1))
                                : SlotType == stLong    ? OrderedInteger(SlotValue<std::int64_t>(Flag + 1))
                                                        : OrderedFloat(SlotValue<double>(Flag + 1));
    SetEncoded(IsNull, Value, Slot, Rank);
  }
  // NULL ranks before every value ascending and after it descending; a
  // descending value is reversed bit by bit.
  void SetEncoded(bool IsNull, std::uint64_t Value, std::uint64_t& Slot, std::uint8_t& Rank) const {
    const std::uint8_t NullRank = Descending ? 1 : 0;
    Rank = IsNull ? NullRank : NullRank ^ 1;
    Slot = IsNull ? 0 : Descending ? ~Value : Value;
  }

  template <class Reader>
  void Add(Reader& R) {
    switch (Kind) {
      case kInteger:
        Integers.push_back(ReadInteger(R));
        break;
      case kFloat:
        Floats.push_back(ReadFloat(R));
        break;
      case kDecimal: {
        std::string Text;
        const std::string_view Read = R.DecimalText();
        if (!R.IsNull && !DecimalOfText(Read, Text)) Text = "NaN";
        Decimals.push_back(std::move(Text));
        break;
      }
      case kText:
        Texts.push_back(Type == ftWideString || Type == ftWideMemo ? R.Unicode() : R.String());
        break;
      case kBytes:
        Bytes.push_back(R.Bytes());
        break;
    }
    Nulls.push_back(R.IsNull ? 1 : 0);
  }

  // A field without a column in the record.
  void AddNull() {
    OnValues([](auto& Values) { Values.emplace_back(); });
    Nulls.push_back(1);
  }

  // Ascending, NULL first.
  int Compare(std::size_t A, std::size_t B) const {
    if (Nulls[A] != 0 || Nulls[B] != 0) return int{Nulls[B]} - int{Nulls[A]};
    switch (Kind) {
      case kInteger:
        return Integers[A] < Integers[B] ? -1 : Integers[A] > Integers[B] ? 1 : 0;
      case kFloat:
        return CompareFloatTotal(Floats[A], Floats[B]);
      case kDecimal:
        return CompareDecimalText(Decimals[A], Decimals[B]);
      case kText:
        return ZLocaleCompare(Texts[A], Texts[B]);
      case kBytes: {
        const TBytes &X = Bytes[A], &Y = Bytes[B];
        const std::size_t Common = std::min(X.size(), Y.size());
        const int C = Common == 0 ? 0 : std::memcmp(X.data(), Y.data(), Common);
        if (C != 0) return C < 0 ? -1 : 1;
        return X.size() < Y.size() ? -1 : X.size() > Y.size() ? 1 : 0;
      }
    }
    return 0;
  }

  // The slot type of the column when a getter of the key's kind reads it
  // unchanged (stUnknown: read through the getters).
  TZSQLType InPlaceSlotType(TZSQLType ColumnType) const {
    if (Kind == kInteger && Type != ftBoolean && Type != ftBCD && (ColumnType == stInteger || ColumnType == stLong))
      return ColumnType;
    if (Kind == kFloat && Type != ftDate && Type != ftTime && Type != ftDateTime && ColumnType == stDouble)
      return ColumnType;
    return stUnknown;
  }


  TFieldType Type;
  int Column;
  TKind Kind;
  bool Descending;
  // Bound by ReadsInPlace: the column's offset in the row buffers and its
  // slot's type.
  int Offset = -1;
  TZSQLType SlotType = stUnknown;
  std::vector<std::uint8_t> Nulls;
  std::vector<std::int64_t> Integers;
  std::vector<double> Floats;
  std::vector<std::string> Decimals;
  std::vector<UnicodeString> Texts;
  std::vector<TBytes> Bytes;
};

// The records of up to four integer or float keys, encoded as each row's
// keys are added.
struct TZSortKeys::TFixedRecords {
  std::variant<std::vector<TFixedKeys<1>>, std::vector<TFixedKeys<2>>, std::vector<TFixedKeys<3>>,
               std::vector<TFixedKeys<4>>>
      Records;
};

namespace {

template <std::size_t N>
void StartFixedRecords(std::variant<std::vector<TFixedKeys<1>>, std::vector<TFixedKeys<2>>,
                                    std::vector<TFixedKeys<3>>, std::vector<TFixedKeys<4>>>& Records,
                       std::size_t RowCount) {
  Records.template emplace<N - 1>().reserve(RowCount);
}

}  // namespace

TZSortKeys::TZSortKeys(const TZFieldRefs& Fields, const std::vector<bool>& Descending, std::size_t RowCount) {
  for (std::size_t I = 0; I < Fields.size(); ++I)
    FColumns.push_back(std::make_unique<TKeyColumn>(Fields[I], Descending.at(I)));
  const bool Fixed = std::all_of(FColumns.begin(), FColumns.end(), [](const auto& Column) {
    return Column->Kind == TKeyColumn::kInteger || Column->Kind == TKeyColumn::kFloat;
  });
  if (Fixed && !FColumns.empty() && FColumns.size() <= 4 && RowCount <= UINT32_MAX) {
    FFixed = std::make_unique<TFixedRecords>();
    switch (FColumns.size()) {
      case 1:
        StartFixedRecords<1>(FFixed->Records, RowCount);
        break;
      case 2:
        StartFixedRecords<2>(FFixed->Records, RowCount);
        break;
      case 3:
        StartFixedRecords<3>(FFixed->Records, RowCount);
        break;
      default:
        StartFixedRecords<4>(FFixed->Records, RowCount);
        break;
    }
    return;
  }
  for (const auto& Column : FColumns) Column->Reserve(RowCount);
}

TZSortKeys::~TZSortKeys() = default;

std::size_t TZSortKeys::Count() const {
  if (FFixed) return std::visit([](const auto& Records) { return Records.size(); }, FFixed->Records);
  return FColumns.empty() ? 0 : FColumns[0]->Nulls.size();
}

// Appends one row: key C is encoded by EncodeKey(C, Slot, Rank) on the road
// of fixed records, else added to its column by AddKey(C).
template <class EncodeKey, class AddKey>
void TZSortKeys::AddRow(EncodeKey&& Encode, AddKey&& Add) {
  if (!FFixed) {
    for (std::size_t C = 0; C < FColumns.size(); ++C) Add(C);
    return;
  }
  std::visit(
      [&](auto& Records) {
        auto& Record = Records.emplace_back();
        Record.Row = static_cast<std::uint32_t>(Records.size() - 1);
        for (std::size_t C = 0; C < std::size(Record.Slots); ++C) Encode(C, Record.Slots[C], Record.Ranks[C]);
      },
      FFixed->Records);
}

void TZSortKeys::AddFromResultSet(IZResultSet* ResultSet) {
  AddRow(
      [&](std::size_t C, std::uint64_t& Slot, std::uint8_t& Rank) {
        TResultSetReader Reader{ResultSet, FColumns[C]->Column};
        FColumns[C]->Encode(Reader, Slot, Rank);
      },
      [&](std::size_t C) {
        TResultSetReader Reader{ResultSet, FColumns[C]->Column};
        FColumns[C]->Add(Reader);
      });
}

void TZSortKeys::AddFromRowAccessor(TZRowAccessor* RowAccessor, const TIntegerDynArray& FieldIndices) {
  AddRow(
      [&](std::size_t C, std::uint64_t& Slot, std::uint8_t& Rank) {
        if (FieldIndices.at(C) < 1) return FColumns[C]->SetEncoded(true, 0, Slot, Rank);
        TRowReader Reader{RowAccessor, FieldIndices.at(C)};
        FColumns[C]->Encode(Reader, Slot, Rank);
      },
      [&](std::size_t C) {
        if (FieldIndices.at(C) < 1) return FColumns[C]->AddNull();
        TRowReader Reader{RowAccessor, FieldIndices.at(C)};
        FColumns[C]->Add(Reader);
      });
}

bool TZSortKeys::ReadsInPlace(TZRowAccessor* Row) {
  if (!FFixed) return false;
  for (const auto& Column : FColumns) {
    Column->Offset = -1;
    if (Column->Column < 1 || Column->Column > Row->ColumnCount()) return false;
    Column->SlotType = Column->InPlaceSlotType(Row->GetColumnType(Column->Column));
    if (Column->SlotType == stUnknown) return false;
    Column->Offset = Row->GetColumnOffSet(Column->Column);
  }
  return true;
}

void TZSortKeys::AddFromBuffer(PZRowBuffer Buffer) {
  AddRow([&](std::size_t C, std::uint64_t& Slot,
             std::uint8_t& Rank) { FColumns[C]->EncodeFromSlot(Buffer->Columns, Slot, Rank); },
         [](std::size_t) {});
}

bool TZSortKeys::Less(std::size_t A, std::size_t B) const {
  for (const auto& Column : FColumns) {
    const int C = Column->Compare(A, B);
    if (C != 0) return Column->Descending ? C > 0 : C < 0;
  }
  return false;
}

template <class Each>
void TZSortKeys::VisitInOrder(Each&& Visit) {
  if (FFixed) {
    std::visit(
        [&](auto& Records) {
          SortByKeyBytes(Records);
          for (std::size_t Position = 0; Position < Records.size(); ++Position)
            Visit(Position, std::size_t{Records[Position].Row});
        },
        FFixed->Records);
    return;
  }
  std::vector<std::size_t> Order(FColumns.empty() ? 0 : FColumns[0]->Nulls.size());
  std::iota(Order.begin(), Order.end(), std::size_t{0});
  std::stable_sort(Order.begin(), Order.end(), [this](std::size_t A, std::size_t B) { return Less(A, B); });
  for (std::size_t Position = 0; Position < Order.size(); ++Position) Visit(Position, Order[Position]);
}

std::vector<std::size_t> TZSortKeys::Order() {
  std::vector<std::size_t> Order(Count());
  VisitInOrder([&Order](std::size_t Position, std::size_t Row) { Order[Position] = Row; });
  return Order;
}

void TZSortKeys::SortRows(std::vector<int>& Rows) {
  std::vector<int> Sorted(Rows.size());
  VisitInOrder([&](std::size_t Position, std::size_t Row) { Sorted[Position] = Rows.at(Row); });
  Rows.swap(Sorted);
}

namespace {

// Reads a result-set column as a filter variable.
struct TFilterColumnReader {
  IZResultSet* RS;
  int Column;
  std::int64_t Int() { return RS->GetInt(Column); }
  bool Boolean() { return RS->GetBoolean(Column); }
  Extended Double() { return RS->GetDouble(Column); }
  Currency Money() { return RS->GetCurrency(Column); }
  TDateTime Date() { return RS->GetDate(Column); }
  TDateTime Time() { return RS->GetTime(Column); }
  TDateTime Timestamp() { return RS->GetTimestamp(Column); }
  TBytes Bytes() { return RS->GetBytes(Column); }
  std::int64_t Long() { return RS->GetLong(Column); }
  Extended Big() { return RS->GetBigDecimal(Column); }
  Extended Single() { return RS->GetFloat(Column); }
  UnicodeString String() { return RS->GetString(Column); }
  // The decimal's value with its exact text, which the filter compares.
  TZVariant Decimal() {
    TZVariant Value = EncodeFloat(Big());
    Value.VString = AsciiToU16(ColumnDecimalText(RS, Column));
    return Value;
  }
};

// Reads a field without a column (calculated or lookup) as a filter variable.
struct TFilterFieldReader {
  const TField* Field;
  std::int64_t Int() { return Field->AsInteger(); }
  bool Boolean() { return Field->AsBoolean(); }
  Extended Double() { return Field->AsFloat(); }
  Currency Money() { return Field->AsCurrency(); }
  TDateTime Date() { return Field->AsDateTime(); }
  TDateTime Time() { return Field->AsDateTime(); }
  TDateTime Timestamp() { return Field->AsDateTime(); }
  TBytes Bytes() { return Field->AsBytes(); }
  std::int64_t Long() { return Field->AsLargeInt(); }
  Extended Big() { return Field->AsExtended(); }
  Extended Single() { return Field->AsExtended(); }
  UnicodeString String() { return U16(Field->AsString()); }
  TZVariant Decimal() { return EncodeFloat(Big()); }
};

template <class Reader>
TZVariant ReadFilterValue(TFieldType Type, Reader R) {
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftWord:
    case ftShortint:
    case ftByte:
      return EncodeInteger(R.Int());
    case ftBoolean:
      return EncodeBoolean(R.Boolean());
    case ftFloat:
      return EncodeFloat(R.Double());
    case ftCurrency:
    case ftBCD:
      return EncodeFloat(static_cast<Extended>(R.Money().Scaled) / Currency::Scale);
    case ftDate:
      return EncodeDateTime(R.Date());
    case ftTime:
      return EncodeDateTime(R.Time());
    case ftDateTime:
      return EncodeDateTime(R.Timestamp());
    case ftBytes:
    case ftVarBytes:
      return EncodeBytes(R.Bytes());
    case ftLargeint:
    case ftLongWord:
      return EncodeInteger(R.Long());
    case ftFMTBcd:
    case ftExtended:
      return R.Decimal();
    case ftSingle:
      return EncodeFloat(R.Single());
    case ftArray:
    case ftDataSet:
      throw EZDatabaseError(SDataTypeDoesNotSupported);
    default:
      return EncodeString(R.String());
  }
}

// A field's value as a filter variable holds it, on the result set's
// current row.
TZVariant FilterValueOf(const TField* Field, IZResultSet* ResultSet) {
  const int Column = Field->FieldNo();
  if (Column < 1)
    return Field->IsNull() ? EncodeNull() : ReadFilterValue(Field->DataType(), TFilterFieldReader{Field});
  if (ResultSet->IsNull(Column)) return EncodeNull();
  return ReadFilterValue(Field->DataType(), TFilterColumnReader{ResultSet, Column});
}

}  // namespace

void CopyDataFieldsToVars(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet, IZVariablesList* Variables) {
  for (std::size_t i = 0; i < FieldRefs.size(); ++i)
    if (FieldRefs[i] != nullptr)
      Variables->SetValue(static_cast<int>(i), FilterValueOf(FieldRefs[i], ResultSet));
}

// ------------------------------------------------------- compiled filters

namespace {

using ET = TZExpressionTokenType;

bool IsComparison(ET Type) {
  return Type == ET::ttEqual || Type == ET::ttNotEqual || Type == ET::ttMore || Type == ET::ttLess ||
         Type == ET::ttEqualMore || Type == ET::ttEqualLess;
}

// Whether a three-way comparison result satisfies comparison operator Type
// (as the variant managers' OpEqual .. OpLessEqual read it).
bool Satisfies(ET Type, int Comparison) {
  switch (Type) {
    case ET::ttEqual:
      return Comparison == 0;
    case ET::ttNotEqual:
      return Comparison != 0;
    case ET::ttMore:
      return Comparison > 0;
    case ET::ttLess:
      return Comparison < 0;
    case ET::ttEqualMore:
      return Comparison >= 0;
    default:
      return Comparison <= 0;
  }
}

template <class T>
int ThreeWay(T A, T B) {
  return A < B ? -1 : B < A ? 1 : 0;
}

// Operators nest no deeper than this in a compiled filter (a deeper one is
// evaluated by the expression).
constexpr int MaxCompiledDepth = 64;

}  // namespace

// A leaf read in place, in plain values: a pass over many rows keeps them
// in registers (the verdicts it writes cannot change them).
struct TZCompiledFilter::TSlotTest {
  enum TTest { tIsNull, tIsNotNull, tCompare };

  TTest Test = tCompare;
  ET Operator = ET::ttEqual;
  // The column's offset in the row buffers (-1: not read in place) and the
  // slot's type (stInteger, stLong or stDouble for a comparison).
  int Offset = -1;
  TZSQLType Type = stUnknown;
  std::int64_t Integer = 0;
  Extended Float = 0;

  // What the getter of the slot's type reads, compared as the leaf
  // compares it; a NULL sorts before every constant.
  bool Passes(const std::uint8_t* Columns) const {
    bool Result = false;
    WithTest([&](auto Test) { Result = Test(Columns); });
    return Result;
  }

  // Result[i] = Passes for each row i listed in Selected; the test's kind,
  // slot type and operator are chosen once for the list, not per row.
  void DecideListed(const PZRowBuffer* Buffers, const std::uint32_t* Selected, std::size_t Count,
                    bool* Result) const {
    WithTest([&](auto Test) {
      for (std::size_t K = 0; K < Count; ++K) Result[Selected[K]] = Test(Buffers[Selected[K]]->Columns);
    });
  }

 private:
  // Calls Do with the test of a row's columns specialised for this leaf.
  template <class F>
  void WithTest(F&& Do) const {
    const int At = Offset;
    if (Test == tIsNull) return Do([At](const std::uint8_t* Columns) { return Columns[At] == bIsNull; });
    if (Test == tIsNotNull) return Do([At](const std::uint8_t* Columns) { return Columns[At] != bIsNull; });
    const std::int64_t IntegerKey = Integer;
    const Extended FloatKey = Float;
    if (Type == stInteger)
      return WithOperator(Do, [IntegerKey](const std::uint8_t* Slot) {
        return ThreeWay<std::int64_t>(SlotValue<std::int32_t>(Slot), IntegerKey);
      });
    if (Type == stLong)
      return WithOperator(
          Do, [IntegerKey](const std::uint8_t* Slot) { return ThreeWay(SlotValue<std::int64_t>(Slot), IntegerKey); });
    return WithOperator(
        Do, [FloatKey](const std::uint8_t* Slot) { return CompareFloatValues(SlotValue<double>(Slot), FloatKey); });
  }

  template <class F, class CompareSlot>
  void WithOperator(F& Do, CompareSlot Compare) const {
    switch (Operator) {
      case ET::ttEqual:
        return Do(Comparing<ET::ttEqual>(Compare));
      case ET::ttNotEqual:
        return Do(Comparing<ET::ttNotEqual>(Compare));
      case ET::ttMore:
        return Do(Comparing<ET::ttMore>(Compare));
      case ET::ttLess:
        return Do(Comparing<ET::ttLess>(Compare));
      case ET::ttEqualMore:
        return Do(Comparing<ET::ttEqualMore>(Compare));
      default:
        return Do(Comparing<ET::ttEqualLess>(Compare));
    }
  }

  template <ET Op, class CompareSlot>
  auto Comparing(CompareSlot Compare) const {
    const int At = Offset;
    return [At, Compare](const std::uint8_t* Columns) {
      const std::uint8_t* Flag = Columns + At;
      return Satisfies(Op, *Flag == bIsNotNull ? Compare(Flag + 1) : -1);
    };
  }
};

// One comparison of a field with a constant, or one IS [NOT] NULL. A field
// compared from the left whose value the variable would hold as an integer,
// a boolean, a float, a date or a decimal with its text has the constant
// converted once, as the decimal manager's Compare converts it for that
// kind; any other comparison reads the variable's value and compares it by
// the expression's own rule (kGeneric).
struct TZCompiledFilter::TLeaf {
  enum TKind { kIsNull, kIsNotNull, kInteger, kBoolean, kFloat, kDateTime, kDecimal, kGeneric };

  TKind Kind = kGeneric;
  ET Operator = ET::ttEqual;
  const TField* Field = nullptr;
  int Column = 0;
  TFieldType Type = ftUnknown;
  bool FieldOnLeft = true;
  std::int64_t Integer = 0;
  bool Boolean = false;
  Extended Float = 0;
  TDateTime DateTime = 0;
  std::string Decimal;
  TZVariant Constant;
  // Bound to an accessor: the test of the value in place (a null flag, or a
  // slot of the type whose getter the leaf calls), when it is read so.
  TSlotTest InPlace;

  // The column type whose slot holds the value as read, for the kinds read
  // in place (stUnknown: read through the getters).
  TZSQLType DirectSlotType(TZSQLType ColumnType) const {
    switch (Kind) {
      case kIsNull:
      case kIsNotNull:
        return ColumnType;
      case kInteger:
        return Type == ftLargeint || Type == ftLongWord ? stLong : stInteger;
      case kFloat:
        return Type == ftFloat ? stDouble : stUnknown;
      default:
        return stUnknown;
    }
  }
};

// A leaf (Operator ttUnknown), NOT of Left, or AND, OR, XOR of Left and
// Right. Nodes come after their operands.
struct TZCompiledFilter::TNode {
  ET Operator = ET::ttUnknown;
  std::size_t Leaf = 0;
  std::size_t Left = 0;
  std::size_t Right = 0;
  // Bound to an accessor: whether the node reads every value in place, so
  // that evaluating it can raise nothing. AND and OR skip such a right
  // operand once the left one decides.
  bool ReadsInPlace = false;
};

TZCompiledFilter::TZCompiledFilter() = default;
TZCompiledFilter::~TZCompiledFilter() = default;

TZCompiledFilter::TLeaf TZCompiledFilter::ComparisonLeaf(ET Operator, const TField* Field,
                                                         const TZVariant& Constant, bool FieldOnLeft) const {
  TLeaf Leaf;
  Leaf.Operator = Operator;
  Leaf.Field = Field;
  Leaf.Column = Field->FieldNo();
  Leaf.Type = Field->DataType();
  Leaf.FieldOnLeft = FieldOnLeft;
  Leaf.Constant = Constant;
  // From the right the constant's kind decides the comparison: the
  // expression's own rule.
  if (!FieldOnLeft) return Leaf;
  try {
    switch (Leaf.Type) {
      case ftSmallint:
      case ftInteger:
      case ftAutoInc:
      case ftWord:
      case ftShortint:
      case ftByte:
      case ftLargeint:
      case ftLongWord:
        // A constant that is no 64-bit integer (a fraction, a text that is
        // no number) takes the expression's own rule.
        if (!ExactInt64Of(Constant, Leaf.Integer)) break;
        Leaf.Kind = TLeaf::kInteger;
        break;
      case ftBoolean:
        Leaf.Boolean = FManager->GetAsBoolean(Constant);
        Leaf.Kind = TLeaf::kBoolean;
        break;
      case ftFloat:
      case ftCurrency:
      case ftBCD:
      case ftSingle:
        Leaf.Float = FManager->GetAsFloat(Constant);
        Leaf.Kind = TLeaf::kFloat;
        break;
      case ftDate:
      case ftTime:
      case ftDateTime:
        Leaf.DateTime = FManager->GetAsDateTime(Constant);
        Leaf.Kind = TLeaf::kDateTime;
        break;
      case ftFMTBcd:
      case ftExtended:
        // A float without its text keeps the float comparison.
        if (Constant.VType == vtFloat && !CarriesDecimalText(Constant)) break;
        if (ExactDecimalTextOf(Constant, Leaf.Decimal)) Leaf.Kind = TLeaf::kDecimal;
        break;
      default:
        break;
    }
  } catch (const std::exception&) {
    // A constant the field's kind refuses raises on every row, as before.
    Leaf.Kind = TLeaf::kGeneric;
  }
  return Leaf;
}

std::unique_ptr<TZCompiledFilter> TZCompiledFilter::Compile(IZExpression& Expression,
                                                            const IZVariablesList& Variables,
                                                            const TZFieldRefs& Fields) {
  auto* Parsed = dynamic_cast<TZExpression*>(&Expression);
  const Ref<IZVariantManager> Manager = Expression.GetVariantManager();
  if (Parsed == nullptr || dynamic_cast<const TZDecimalVariantManager*>(Manager.get()) == nullptr)
    return nullptr;
  std::unique_ptr<TZCompiledFilter> Filter(new TZCompiledFilter());
  Filter->FManager = Manager;
  // The operands of the evaluation stack: a field, a constant or a node
  // with its depth.
  struct TOperand {
    const TField* Field = nullptr;
    TZVariant Constant;
    bool IsNode = false;
    std::size_t Node = 0;
    int Depth = 0;
  };
  std::vector<TOperand> Operands;
  auto Pop = [&Operands] {
    TOperand Top = std::move(Operands.back());
    Operands.pop_back();
    return Top;
  };
  auto PushNode = [&](TNode Node, int Depth) {
    Filter->FNodes.push_back(Node);
    Operands.push_back(TOperand{nullptr, TZVariant(), true, Filter->FNodes.size() - 1, Depth});
    return Depth <= MaxCompiledDepth;
  };
  auto PushLeaf = [&](TLeaf Leaf) {
    Filter->FLeaves.push_back(std::move(Leaf));
    return PushNode(TNode{ET::ttUnknown, Filter->FLeaves.size() - 1}, 1);
  };
  try {
    for (const TZExpressionToken& Token : Parsed->Parser().ResultTokens()) {
      const ET Type = Token.TokenType();
      if (Type == ET::ttVariable) {
        const int Index = Variables.FindByName(Token.Name());
        const TField* Field =
            Index >= 0 && static_cast<std::size_t>(Index) < Fields.size() ? Fields[Index] : nullptr;
        if (Field == nullptr || Field->FieldNo() < 1 || Field->FieldKind() != fkData) return nullptr;
        Operands.push_back(TOperand{Field, TZVariant()});
      } else if (Type == ET::ttConstant) {
        Operands.push_back(TOperand{nullptr, Token.Value()});
      } else if (Type == ET::ttUnary) {
        if (Operands.empty() || Operands.back().IsNode || Operands.back().Field != nullptr) return nullptr;
        Operands.back().Constant = Manager->OpNegative(Operands.back().Constant);
      } else if (IsComparison(Type)) {
        if (Operands.size() < 2) return nullptr;
        const TOperand Right = Pop(), Left = Pop();
        if (Left.IsNode || Right.IsNode || (Left.Field == nullptr) == (Right.Field == nullptr))
          return nullptr;
        const bool FieldOnLeft = Left.Field != nullptr;
        if (!PushLeaf(Filter->ComparisonLeaf(Type, FieldOnLeft ? Left.Field : Right.Field,
                                             FieldOnLeft ? Right.Constant : Left.Constant, FieldOnLeft)))
          return nullptr;
      } else if (Type == ET::ttIsNull || Type == ET::ttIsNotNull) {
        if (Operands.empty() || Operands.back().Field == nullptr) return nullptr;
        TLeaf Leaf;
        Leaf.Kind = Type == ET::ttIsNull ? TLeaf::kIsNull : TLeaf::kIsNotNull;
        Leaf.Field = Pop().Field;
        Leaf.Column = Leaf.Field->FieldNo();
        Leaf.Type = Leaf.Field->DataType();
        if (!PushLeaf(std::move(Leaf))) return nullptr;
      } else if (Type == ET::ttNot) {
        if (Operands.empty() || !Operands.back().IsNode) return nullptr;
        const TOperand Operand = Pop();
        if (!PushNode(TNode{Type, 0, Operand.Node}, Operand.Depth + 1)) return nullptr;
      } else if (Type == ET::ttAnd || Type == ET::ttOr || Type == ET::ttXor) {
        if (Operands.size() < 2) return nullptr;
        const TOperand Right = Pop(), Left = Pop();
        if (!Left.IsNode || !Right.IsNode) return nullptr;
        if (!PushNode(TNode{Type, 0, Left.Node, Right.Node}, std::max(Left.Depth, Right.Depth) + 1))
          return nullptr;
      } else {
        return nullptr;
      }
    }
  } catch (const std::exception&) {
    // A constant the operators refuse: the expression raises it.
    return nullptr;
  }
  if (Operands.size() != 1 || !Operands[0].IsNode) return nullptr;
  Filter->FDepth = Operands[0].Depth;
  return Filter;
}

void TZCompiledFilter::Unbind() {
  FBoundTo = nullptr;
}

void TZCompiledFilter::Bind(TZRowAccessor* Row) {
  for (TLeaf& Leaf : FLeaves) {
    Leaf.InPlace.Offset = -1;
    if (Leaf.Column > Row->ColumnCount()) continue;
    const TZSQLType ColumnType = Row->GetColumnType(Leaf.Column);
    if (Leaf.DirectSlotType(ColumnType) != ColumnType) continue;
    Leaf.InPlace.Test = Leaf.Kind == TLeaf::kIsNull      ? TSlotTest::tIsNull
                        : Leaf.Kind == TLeaf::kIsNotNull ? TSlotTest::tIsNotNull
                                                         : TSlotTest::tCompare;
    Leaf.InPlace.Operator = Leaf.Operator;
    Leaf.InPlace.Offset = Row->GetColumnOffSet(Leaf.Column);
    Leaf.InPlace.Type = ColumnType;
    Leaf.InPlace.Integer = Leaf.Integer;
    Leaf.InPlace.Float = Leaf.Float;
  }
  for (TNode& Node : FNodes) {
    if (Node.Operator == ET::ttUnknown)
      Node.ReadsInPlace = FLeaves[Node.Leaf].InPlace.Offset >= 0;
    else if (Node.Operator == ET::ttNot)
      Node.ReadsInPlace = FNodes[Node.Left].ReadsInPlace;
    else
      Node.ReadsInPlace = FNodes[Node.Left].ReadsInPlace && FNodes[Node.Right].ReadsInPlace;
  }
  FBoundTo = Row;
}

bool TZCompiledFilter::GenericLeafPasses(const TLeaf& Leaf, IZResultSet* ResultSet) const {
  TZVariant Value = FilterValueOf(Leaf.Field, ResultSet);
  TZVariant Constant = Leaf.Constant;
  return FManager->GetAsBoolean(Leaf.FieldOnLeft
                                    ? CompareOperands(*FManager, Leaf.Operator, Value, Constant)
                                    : CompareOperands(*FManager, Leaf.Operator, Constant, Value));
}

// A NULL field sorts before every constant.
template <class Reader>
bool TZCompiledFilter::LeafPasses(const TLeaf& Leaf, IZResultSet* ResultSet, Reader R) const {
  int Comparison = -1;
  switch (Leaf.Kind) {
    case TLeaf::kIsNull:
      return R.Null();
    case TLeaf::kIsNotNull:
      return !R.Null();
    case TLeaf::kInteger: {
      const std::int64_t Value = Leaf.Type == ftLargeint || Leaf.Type == ftLongWord ? R.Long() : R.Int();
      if (!R.IsNull) Comparison = ThreeWay(Value, Leaf.Integer);
      break;
    }
    case TLeaf::kBoolean: {
      const bool Value = R.Boolean();
      if (!R.IsNull) Comparison = (Value ? 1 : 0) - (Leaf.Boolean ? 1 : 0);
      break;
    }
    case TLeaf::kFloat: {
      Extended Value;
      if (Leaf.Type == ftFloat)
        Value = R.Double();
      else if (Leaf.Type == ftSingle)
        Value = R.Single();
      else
        Value = static_cast<Extended>(R.Money()) / Currency::Scale;
      if (!R.IsNull) Comparison = CompareFloatValues(Value, Leaf.Float);
      break;
    }
    case TLeaf::kDateTime: {
      const TDateTime Value = Leaf.Type == ftDate ? R.Date() : Leaf.Type == ftTime ? R.Time() : R.Timestamp();
      if (!R.IsNull) Comparison = CompareDateTimeValues(Value, Leaf.DateTime);
      break;
    }
    case TLeaf::kDecimal: {
      if (R.Null()) break;
      // Text other than plain digits (NaN, the infinities) takes the
      // expression's own road.
      std::string Scratch;
      const std::string_view Text = ColumnDecimalTextOf(R, Scratch);
      if (R.IsNull || !IsPlainDecimalText(Text)) return GenericLeafPasses(Leaf, ResultSet);
      Comparison = CompareDecimalText(Text, Leaf.Decimal);
      break;
    }
    case TLeaf::kGeneric:
      return GenericLeafPasses(Leaf, ResultSet);
  }
  return Satisfies(Leaf.Operator, Comparison);
}

// Operands are evaluated left to right, as the expression evaluates every
// operand; a right operand that reads in place (and so cannot raise) is
// skipped where the left one decides AND or OR (MaySkip).
template <class PassesLeaf>
bool TZCompiledFilter::Evaluate(std::size_t Index, PassesLeaf& Passes, bool MaySkip) const {
  const TNode& Node = FNodes[Index];
  switch (Node.Operator) {
    case ET::ttNot:
      return !Evaluate(Node.Left, Passes, MaySkip);
    case ET::ttAnd: {
      const bool Left = Evaluate(Node.Left, Passes, MaySkip);
      if (!Left && MaySkip && FNodes[Node.Right].ReadsInPlace) return false;
      return Evaluate(Node.Right, Passes, MaySkip) && Left;
    }
    case ET::ttOr: {
      const bool Left = Evaluate(Node.Left, Passes, MaySkip);
      if (Left && MaySkip && FNodes[Node.Right].ReadsInPlace) return true;
      return Evaluate(Node.Right, Passes, MaySkip) || Left;
    }
    case ET::ttXor: {
      const bool Left = Evaluate(Node.Left, Passes, MaySkip);
      return Evaluate(Node.Right, Passes, MaySkip) != Left;
    }
    default:
      return Passes(FLeaves[Node.Leaf]);
  }
}

bool TZCompiledFilter::ReadsInPlace(TZRowAccessor* Row) {
  if (Row != FBoundTo) Bind(Row);
  return FNodes.back().ReadsInPlace;
}

void TZCompiledFilter::DecideBuffers(const PZRowBuffer* Buffers, std::size_t Count, bool* Pass) {
  // One level per nesting level of the tree, made before any is used.
  const std::size_t Levels = static_cast<std::size_t>(FDepth) + 1;
  FSelections.resize(Levels);
  if (FResults.size() < Levels || FResultsSize < Count) {
    FResults.clear();
    for (std::size_t Level = 0; Level < Levels; ++Level) FResults.push_back(std::make_unique<bool[]>(Count));
    FResultsSize = Count;
  }
  std::vector<std::uint32_t>& Selected = FSelections[0];
  Selected.resize(Count);
  std::size_t Listed = 0;
  for (std::size_t I = 0; I < Count; ++I) {
    Selected[Listed] = static_cast<std::uint32_t>(I);
    Listed += Pass[I] ? 1 : 0;
  }
  DecideSelected(FNodes.size() - 1, Buffers, Selected.data(), Listed, Pass, 1);
}

// AND decides its right operand only on the rows its left one passed, OR
// on those it failed: reading in place, skipping a read changes nothing.
void TZCompiledFilter::DecideSelected(std::size_t Index, const PZRowBuffer* Buffers,
                                      const std::uint32_t* Selected, std::size_t Count, bool* Result,
                                      std::size_t Depth) {
  const TNode& Node = FNodes[Index];
  if (Node.Operator == ET::ttUnknown) {
    FLeaves[Node.Leaf].InPlace.DecideListed(Buffers, Selected, Count, Result);
    return;
  }
  DecideSelected(Node.Left, Buffers, Selected, Count, Result, Depth);
  if (Node.Operator == ET::ttNot) {
    for (std::size_t K = 0; K < Count; ++K) Result[Selected[K]] = !Result[Selected[K]];
    return;
  }
  std::vector<std::uint32_t>& Listed = FSelections[Depth];
  bool* Right = FResults[Depth].get();
  Listed.clear();
  if (Node.Operator == ET::ttXor) {
    Listed.assign(Selected, Selected + Count);
  } else {
    const bool Decides = Node.Operator == ET::ttAnd;
    for (std::size_t K = 0; K < Count; ++K)
      if (Result[Selected[K]] == Decides) Listed.push_back(Selected[K]);
  }
  if (Listed.empty()) return;
  DecideSelected(Node.Right, Buffers, Listed.data(), Listed.size(), Right, Depth + 1);
  for (const std::uint32_t I : Listed)
    Result[I] = Node.Operator == ET::ttXor ? Result[I] != Right[I] : Right[I];
}

bool TZCompiledFilter::Accepts(IZResultSet* ResultSet, TZRowAccessor* Row) {
  if (Row == nullptr) {
    auto Passes = [&](const TLeaf& Leaf) {
      return LeafPasses(Leaf, ResultSet, TResultSetReader{ResultSet, Leaf.Column});
    };
    return Evaluate(FNodes.size() - 1, Passes, false);
  }
  if (Row != FBoundTo) Bind(Row);
  const std::uint8_t* Columns = Row->RowBuffer()->Columns;
  auto Passes = [&](const TLeaf& Leaf) {
    return Leaf.InPlace.Offset >= 0 ? Leaf.InPlace.Passes(Columns)
                                    : LeafPasses(Leaf, ResultSet, TRowReader{Row, Leaf.Column});
  };
  return Evaluate(FNodes.size() - 1, Passes, true);
}

// ------------------------------------------------------------- comparison

namespace {

// The type a key of Field is compared as: a decimal field's column by exact
// value whatever the column holds (a small DECIMAL is kept as a double).
TZSQLType KeyColumnType(const TField* Field, IZResultSet* ResultSet) {
  if (IsDecimalField(Field)) return stBigDecimal;
  const int Column = Field->FieldNo();
  return Column >= 1 ? ColumnType(ResultSet, Column) : ConvertDatasetToDbcType(Field->DataType());
}

}  // namespace

void PrepareValuesForComparison(const TZFieldRefs& FieldRefs, TZVariantDynArray& KeyValues,
                                IZResultSet* ResultSet, bool PartialKey, bool CaseInsensitive) {
  IZVariantManager* VM = SoftVarManager();
  for (std::size_t i = 0; i < FieldRefs.size() && i < KeyValues.size(); ++i) {
    TZVariant& Key = KeyValues[i];
    if (VM->IsNull(Key)) continue;
    const TZSQLType Type = KeyColumnType(FieldRefs[i], ResultSet);
    if (PartialKey || Type == stUnicodeString ||
        !(Type == stBoolean || IsIntegerType(Type) || IsFloatType(Type) || IsDateType(Type))) {
      UnicodeString Text = VM->GetAsUnicodeString(Key);
      if (CaseInsensitive) Text = LocaleUpperCase(Text);
      Key = Type == stUnicodeString ? EncodeUnicodeString(Text) : EncodeString(Text);
    } else if (Type == stBoolean) {
      Key = VM->Convert(Key, vtBoolean);
    } else if (IsIntegerType(Type)) {
      // A key that is no integer of the 64-bit range matches no row.
      std::int64_t Integer;
      if (ExactInt64Of(Key, Integer)) Key = EncodeInteger(Integer);
    } else if (Type == stBigDecimal) {
      // A decimal column is matched by exact value: the key becomes its
      // exact text (a key that is no number matches no row).
      std::string Text;
      Key = ExactDecimalTextOf(Key, Text) ? EncodeRawByteString(Text) : EncodeBoolean(false);
    } else if (IsFloatType(Type)) {
      Key = VM->Convert(Key, vtFloat);
    } else {
      Key = VM->Convert(Key, vtDateTime);
    }
  }
}

std::vector<TZSQLType> ColumnTypesOf(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet) {
  std::vector<TZSQLType> Types;
  for (const TField* Field : FieldRefs)
    Types.push_back(Field->FieldNo() >= 1 ? KeyColumnType(Field, ResultSet) : stUnknown);
  return Types;
}

struct TZSearchKeys::TKey {
  int Column = 0;
  TZSQLType Type = stUnknown;
  bool IsNull = false;
  bool Boolean = false;
  std::int64_t Integer = 0;
  Extended Float = 0;
  TDateTime DateTime = 0;
  UnicodeString Text;
  std::string Decimal;
  // A key that is no value of its column's type (no integer for an integer
  // column, no number for a decimal one) matches no row.
  bool NoValue = false;
};

TZSearchKeys::TZSearchKeys(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
                           const TZVariantDynArray& KeyValues, bool PartialKey, bool CaseInsensitive)
    : FPartialKey(PartialKey), FCaseInsensitive(CaseInsensitive) {
  IZVariantManager* VM = SoftVarManager();
  for (std::size_t i = 0; i < FieldRefs.size() && i < KeyValues.size(); ++i) {
    const TZVariant& Value = KeyValues[i];
    TKey Key;
    Key.Column = FieldRefs[i]->FieldNo();
    Key.Type = ColumnTypes[i];
    Key.IsNull = VM->IsNull(Value);
    if (Key.Column >= 1 && !Key.IsNull) {
      if (PartialKey) {
        Key.Text = VM->GetAsUnicodeString(Value);
      } else if (Key.Type == stBoolean) {
        Key.Boolean = VM->GetAsBoolean(Value);
      } else if (IsIntegerType(Key.Type)) {
        Key.NoValue = !ExactInt64Of(Value, Key.Integer);
      } else if (Key.Type == stBigDecimal) {
        Key.NoValue = Value.VType != vtRawByteString;
        if (!Key.NoValue) Key.Decimal = Value.VRawByteString;
      } else if (IsFloatType(Key.Type)) {
        Key.Float = VM->GetAsFloat(Value);
      } else if (IsDateType(Key.Type)) {
        Key.DateTime = VM->GetAsDateTime(Value);
      } else {
        Key.Text = VM->GetAsUnicodeString(Value);
      }
    }
    FKeys.push_back(std::move(Key));
  }
}

TZSearchKeys::~TZSearchKeys() = default;

template <class MakeReader>
bool TZSearchKeys::Match(MakeReader&& ReaderOf) const {
  for (const TKey& Key : FKeys) {
    if (Key.Column < 1) return false;
    auto R = ReaderOf(Key.Column);
    const bool ColumnIsNull = R.Null();
    if (Key.IsNull) {
      if (!ColumnIsNull) return false;
      continue;
    }
    if (ColumnIsNull || Key.NoValue) return false;
    bool Equal = false;
    if (FPartialKey) {
      UnicodeString Text = Key.Type == stUnicodeString ? R.Unicode() : R.String();
      if (FCaseInsensitive) Text = LocaleUpperCase(Text);
      Equal = StartsWithKey(Text, Key.Text);
    } else if (Key.Type == stBoolean) {
      Equal = R.Boolean() == Key.Boolean;
    } else if (IsIntegerType(Key.Type)) {
      Equal = R.Long() == Key.Integer;
    } else if (Key.Type == stBigDecimal) {
      std::string Scratch;
      Equal = CompareDecimalText(ColumnDecimalTextOf(R, Scratch), Key.Decimal) == 0;
    } else if (Key.Type == stFloat) {
      Equal = std::fabs(static_cast<Extended>(R.Single()) - Key.Float) < 1.5e-5L;
    } else if (IsFloatType(Key.Type)) {
      Equal = std::fabs(R.Float() - Key.Float) < 1e-5L;
    } else if (IsDateType(Key.Type)) {
      Equal = R.Timestamp() == Key.DateTime;
    } else {
      UnicodeString Text = R.Unicode();
      if (FCaseInsensitive) Text = LocaleUpperCase(Text);
      Equal = Text == Key.Text;
    }
    if (!Equal || R.IsNull) return false;
  }
  return true;
}

bool TZSearchKeys::MatchResultSet(IZResultSet* ResultSet) const {
  return Match([ResultSet](int Column) { return TResultSetReader{ResultSet, Column}; });
}

bool TZSearchKeys::MatchRow(TZRowAccessor* Row) const {
  return Match([Row](int Column) { return TRowReader{Row, Column}; });
}

bool TZSearchKeys::ReadsInPlace(TZRowAccessor* Row) {
  FSlotKeys.clear();
  if (FPartialKey) return false;
  for (const TKey& Key : FKeys) {
    if (Key.Column < 1 || Key.Column > Row->ColumnCount() || Key.NoValue) return false;
    const TZSQLType ColumnType = Row->GetColumnType(Key.Column);
    // The slots that the getter Match calls (GetLong, GetBigDecimal) reads
    // unchanged; a NULL key reads only the flag.
    const bool InPlace =
        Key.IsNull || (Key.Type == ColumnType &&
                       (ColumnType == stInteger || ColumnType == stLong || ColumnType == stDouble));
    if (!InPlace) return false;
    FSlotKeys.push_back(
        TSlotKey{Row->GetColumnOffSet(Key.Column), ColumnType, Key.IsNull, Key.Integer, Key.Float});
  }
  return true;
}

bool TZSearchKeys::KeyMatches(const TSlotKey& Key, PZRowBuffer Buffer) {
  const std::uint8_t* Flag = Buffer->Columns + Key.Offset;
  const bool ColumnIsNull = *Flag == bIsNull;
  if (Key.IsNull || ColumnIsNull) return Key.IsNull == ColumnIsNull;
  const std::uint8_t* Slot = Flag + 1;
  if (Key.Type == stInteger) return SlotValue<std::int32_t>(Slot) == Key.Integer;
  if (Key.Type == stLong) return SlotValue<std::int64_t>(Slot) == Key.Integer;
  return std::fabs(static_cast<Extended>(SlotValue<double>(Slot)) - Key.Float) < 1e-5L;
}

bool TZSearchKeys::MatchBuffer(PZRowBuffer Buffer) const {
  for (const TSlotKey& Key : FSlotKeys)
    if (!KeyMatches(Key, Buffer)) return false;
  return true;
}

namespace {

// How many rows ahead a pass over the rows in place asks for a buffer.
constexpr std::size_t RowsReadAhead = 64;

template <class Matches>
std::size_t FirstMatching(std::span<const PZRowBuffer> Rows, const std::vector<int>& RowNos, std::size_t From,
                          bool& Matched, Matches&& BufferMatches) {
  auto BufferOf = [&Rows](int RowNo) {
    return RowNo >= 1 && static_cast<std::size_t>(RowNo) <= Rows.size()
               ? Rows[static_cast<std::size_t>(RowNo - 1)]
               : nullptr;
  };
  std::size_t I = From;
  for (; I < RowNos.size(); ++I) {
    const PZRowBuffer Buffer = BufferOf(RowNos[I]);
    if (Buffer == nullptr) break;
    // The buffers are read one after another: the one RowsReadAhead rows on
    // is asked for before it is reached.
    if (I + RowsReadAhead < RowNos.size()) __builtin_prefetch(BufferOf(RowNos[I + RowsReadAhead]));
    if (BufferMatches(Buffer)) {
      Matched = true;
      break;
    }
  }
  return I;
}

// Whether a buffer's integer slot at offset At (of type Slot) holds Value.
template <class Slot>
auto SlotEquals(int At, std::int64_t Value) {
  return [At, Value](PZRowBuffer Buffer) {
    const std::uint8_t* Flag = Buffer->Columns + At;
    return *Flag != bIsNull && SlotValue<Slot>(Flag + 1) == Value;
  };
}

}  // namespace

std::size_t TZSearchKeys::FindInBuffers(std::span<const PZRowBuffer> Rows, const std::vector<int>& RowNos,
                                        std::size_t From, bool& Matched) const {
  // One key, the common search, is kept in registers for the pass, with
  // its test chosen once for an integer slot.
  if (FSlotKeys.size() == 1) {
    const TSlotKey Key = FSlotKeys[0];
    if (!Key.IsNull && Key.Type == stInteger)
      return FirstMatching(Rows, RowNos, From, Matched, SlotEquals<std::int32_t>(Key.Offset, Key.Integer));
    if (!Key.IsNull && Key.Type == stLong)
      return FirstMatching(Rows, RowNos, From, Matched, SlotEquals<std::int64_t>(Key.Offset, Key.Integer));
    return FirstMatching(Rows, RowNos, From, Matched,
                         [Key](PZRowBuffer Buffer) { return KeyMatches(Key, Buffer); });
  }
  return FirstMatching(Rows, RowNos, From, Matched,
                       [this](PZRowBuffer Buffer) { return MatchBuffer(Buffer); });
}

bool CompareFieldsFromResultSet(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
                                const TZVariantDynArray& KeyValues, IZResultSet* ResultSet, bool PartialKey,
                                bool CaseInsensitive) {
  return TZSearchKeys(FieldRefs, ColumnTypes, KeyValues, PartialKey, CaseInsensitive)
      .MatchResultSet(ResultSet);
}

bool CompareDataFields(const TZVariantDynArray& KeyValues, const TZVariantDynArray& RowValues,
                       bool PartialKey, bool CaseInsensitive) {
  IZVariantManager* VM = SoftVarManager();
  for (std::size_t i = 0; i < KeyValues.size() && i < RowValues.size(); ++i) {
    const TZVariant& Key = KeyValues[i];
    const TZVariant& Row = RowValues[i];
    const bool Text = Key.VType == vtString || Key.VType == vtUnicodeString;
    if (CaseInsensitive || PartialKey) {
      UnicodeString KeyText = Text ? VM->GetAsUnicodeString(Key) : U16(VM->GetAsAnsiString(Key));
      UnicodeString RowText = Text ? VM->GetAsUnicodeString(Row) : U16(VM->GetAsAnsiString(Row));
      if (CaseInsensitive) {
        KeyText = LocaleUpperCase(KeyText);
        RowText = LocaleUpperCase(RowText);
      }
      const bool Equal = PartialKey ? StartsWithKey(RowText, KeyText) : KeyText == RowText;
      if (!Equal) return false;
    } else if (VM->Compare(Key, Row) != 0) {
      return false;
    }
  }
  return true;
}

namespace {

// The fields of the integer types (of up to 32 bits and 64).
bool IsIntegerField(const TField* Field) {
  return dynamic_cast<const TIntegerField*>(Field) != nullptr;
}

// An integer detail column against the master's value, compared as 64-bit
// integers (an INT master against a BIGINT detail holding 2^53+1 neither
// raises nor wraps), or by exact value against a master of another kind.
bool IntegerKeyMatches(IZResultSet* ResultSet, int Column, TField* MasterField) {
  if (ResultSet->IsNull(Column) || MasterField->IsNull()) return false;
  const std::int64_t Detail = ResultSet->GetLong(Column);
  if (IsIntegerField(MasterField)) return Detail == MasterField->AsLargeInt();
  std::string Master;
  return FieldDecimalText(MasterField, Master) && CompareDecimalText(std::to_string(Detail), Master) == 0;
}

}  // namespace

bool CompareKeyFields(TField* Field, IZResultSet* ResultSet, TField* MasterField) {
  const int Column = Field->FieldNo();
  if (Column < 1) return false;
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
    case ftLargeint:
      return IntegerKeyMatches(ResultSet, Column, MasterField);
    case ftBoolean:
      return ResultSet->GetBoolean(Column) == MasterField->AsBoolean();
    case ftFloat:
    case ftCurrency:
      return std::fabs(ResultSet->GetDouble(Column) - MasterField->AsFloat()) < 1e-5;
    case ftBCD:
      return ResultSet->GetCurrency(Column) == MasterField->AsCurrency();
    case ftDate:
      return ResultSet->GetDate(Column) == MasterField->AsDateTime();
    case ftTime:
      return ResultSet->GetTime(Column) == MasterField->AsDateTime();
    case ftDateTime:
      return ResultSet->GetTimestamp(Column) == MasterField->AsDateTime();
    case ftWideString:
      return ResultSet->GetUnicodeString(Column) == MasterField->AsWideString();
    case ftLongWord: {
      const std::int64_t Master = MasterField->AsLargeInt();
      return Master >= 0 && ResultSet->GetUInt(Column) == static_cast<std::uint64_t>(Master);
    }
    case ftExtended:
    case ftFMTBcd: {
      // By exact value: keys differing in the last of 38 digits differ.
      std::string Master;
      if (!FieldDecimalText(MasterField, Master) || ResultSet->IsNull(Column)) return false;
      return CompareDecimalText(ColumnDecimalText(ResultSet, Column), Master) == 0;
    }
    case ftSingle:
      return std::fabs(ResultSet->GetFloat(Column) - static_cast<float>(MasterField->AsFloat())) < 1.5e-5f;
    default:
      return U8(ResultSet->GetString(Column)) == MasterField->AsString();
  }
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
      Stamp.Date = DateDelta;
      break;
    default: {
      double MSecs = 0;
      std::memcpy(&MSecs, Buffer, sizeof(MSecs));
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
  for (int i = 0; i < Fields.Count(); ++i) Result.push_back(Fields[i]);
  return Result;
}

int DefineFieldIndex(const TZFieldsLookUpDynArray& FieldsLookupTable, const TField* Field) {
  for (std::size_t i = 0; i < FieldsLookupTable.size(); ++i)
    if (FieldsLookupTable[i] == Field) return static_cast<int>(i) + 1;
  return -1;
}

TIntegerDynArray DefineFieldIndices(const TZFieldsLookUpDynArray& FieldsLookupTable,
                                    const TZFieldRefs& FieldRefs) {
  TIntegerDynArray Result;
  for (const TField* Field : FieldRefs) Result.push_back(DefineFieldIndex(FieldsLookupTable, Field));
  return Result;
}

// ------------------------------------------------------------ parameters

void SetStatementParam(int Index, IZPreparedStatement* Statement, const TParam& Param) {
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
      Stream.SetPosition(0);
      Statement->SetAsciiStream(Index, &Stream);
      break;
    }
    case ftWideString:
      Statement->SetUnicodeString(Index, Param.AsWideString());
      break;
    case ftWideMemo: {
      const std::u16string Text = Param.AsWideString();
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
      throw EZDatabaseError(std::string(SUnKnownParamDataType) + " " +
                            std::to_string(static_cast<int>(Param.DataType())));
  }
}

}  // namespace tmx
