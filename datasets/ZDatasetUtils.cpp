#include "datasets/ZDatasetUtils.h"

#include "datasets/ZAbstractRODataset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>

#include "platform/classes/SysUtils.h"
#include "platform/dataset/NativeValues.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMatchPattern.h"
#include "src/core/ZMessages.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcGenericResolver.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcSQLLiterals.h"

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

// Reads column Column of the result set into accessor column Index by the
// field's type; false for a type that is not copied.
bool FetchColumn(IZResultSet* RS, int Column, TFieldType Type, TZRowAccessor* RA, int Index) {
  switch (Type) {
    case ftExtended: {
      // The record keeps the decimal's exact text, every digit of it; a
      // NULL has no text, and no number to keep.
      std::size_t Len = 0;
      const char* P = RS->GetPAnsiChar(Column, Len);
      if (P == nullptr || RS->WasNull())
        RA->SetNull(Index);
      else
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
      ResultSet,
      DefineColumnCopyPlan(FieldsLookupTable, Fields, ResultSet->GetMetaData()->GetColumnCount()),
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
  return Result;
}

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
  std::int64_t Int() { return RA->GetInt(Column, IsNull); }
  std::int64_t Long() { return RA->GetLong(Column, IsNull); }
  Extended Float() { return RA->GetBigDecimal(Column, IsNull); }
  TDateTime Timestamp() { return RA->GetTimestamp(Column, IsNull); }
  TBytes Bytes() { return RA->GetBytes(Column, IsNull); }
  UnicodeString Unicode() { return RA->GetUnicodeString(Column, IsNull); }
  UnicodeString String() { return RA->GetString(Column, IsNull); }
  double Double() { return RA->GetDouble(Column, IsNull); }
  std::int64_t Money() { return RA->GetCurrency(Column, IsNull).Scaled; }
  // A record keeps a decimal as its exact text.
  std::string_view DecimalText() {
    std::size_t Len = 0;
    const char* P = RA->GetPAnsiChar(Column, IsNull, Len);
    IsNull = IsNull || P == nullptr;
    return IsNull ? std::string_view() : std::string_view(P, Len);
  }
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
    case ftExtended:
    case ftSingle:
      Value = EncodeFloat(R.Float());
      break;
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

std::string ColumnDecimalText(IZResultSet* ResultSet, int Column) {
  TResultSetReader Reader{ResultSet, Column};
  std::string Text;
  const std::string_view Read = Reader.DecimalText();
  if (!Reader.IsNull && !DecimalOfText(Read, Text)) Text.assign(Read);
  return Text;
}

bool FieldDecimalText(TField* Field, std::string& Text) {
  if (IsDecimalField(Field))
    if (auto* Query = dynamic_cast<TZAbstractRODataset*>(Field->DataSet()))
      return Query->GetDecimalText(Field, Text);
  // Any other field by its value: an integer's digits, a float's shortest
  // text, a text that is a number.
  return !Field->IsNull() && ExactDecimalTextOf(DecodeVariant(Field->AsVariant()), Text);
}

std::int32_t TZDecimalVariantManager::Compare(const TZVariant& Value1, const TZVariant& Value2) const {
  // A floating value without its text (a float field's, a computed one)
  // keeps the float comparison and its tolerance.
  auto Exact = [](const TZVariant& V) { return V.VType != vtFloat || CarriesDecimalText(V); };
  if ((CarriesDecimalText(Value1) || CarriesDecimalText(Value2)) && Exact(Value1) && Exact(Value2)) {
    std::string Text1, Text2;
    if (ExactDecimalTextOf(Value1, Text1) && ExactDecimalTextOf(Value2, Text2))
      return CompareDecimalText(Text1, Text2);
  }
  return TZSoftVariantManager::Compare(Value1, Value2);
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
  void Add(Reader& R) {
    switch (Kind) {
      case kInteger:
        Integers.push_back(Type == ftBoolean ? (R.Boolean() ? 1 : 0) : Type == ftBCD ? R.Money() : R.Long());
        break;
      case kFloat:
        Floats.push_back(Type == ftDate || Type == ftTime || Type == ftDateTime ? R.Timestamp() : R.Double());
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

  TFieldType Type;
  int Column;
  TKind Kind;
  bool Descending;
  std::vector<std::uint8_t> Nulls;
  std::vector<std::int64_t> Integers;
  std::vector<double> Floats;
  std::vector<std::string> Decimals;
  std::vector<UnicodeString> Texts;
  std::vector<TBytes> Bytes;
};

TZSortKeys::TZSortKeys(const TZFieldRefs& Fields, const std::vector<bool>& Descending, std::size_t RowCount) {
  for (std::size_t I = 0; I < Fields.size(); ++I) {
    FColumns.push_back(std::make_unique<TKeyColumn>(Fields[I], Descending.at(I)));
    FColumns.back()->Reserve(RowCount);
  }
}

TZSortKeys::~TZSortKeys() = default;

void TZSortKeys::AddFromResultSet(IZResultSet* ResultSet) {
  for (const auto& Column : FColumns) {
    TResultSetReader Reader{ResultSet, Column->Column};
    Column->Add(Reader);
  }
}

void TZSortKeys::AddFromRowAccessor(TZRowAccessor* RowAccessor, const TIntegerDynArray& FieldIndices) {
  for (std::size_t I = 0; I < FColumns.size(); ++I) {
    if (FieldIndices.at(I) < 1) {
      FColumns[I]->AddNull();
      continue;
    }
    TRowReader Reader{RowAccessor, FieldIndices.at(I)};
    FColumns[I]->Add(Reader);
  }
}

bool TZSortKeys::Less(std::size_t A, std::size_t B) const {
  for (const auto& Column : FColumns) {
    const int C = Column->Compare(A, B);
    if (C != 0) return Column->Descending ? C > 0 : C < 0;
  }
  return false;
}

namespace {

// Up to four integer or float keys of one row side by side with the row's
// position: sorting these records moves the keys along (the merges read
// memory in order) where sorting positions would look each key up at
// random. A slot holds an integer or a double's bits, as its column says.
template <std::size_t N>
struct TFixedKeys {
  std::uint64_t Slots[N];
  std::uint8_t Nulls[N];
  std::uint32_t Row;
};

template <class T>
T SlotAs(std::uint64_t Slot) {
  T Value;
  std::memcpy(&Value, &Slot, sizeof Value);
  return Value;
}

}  // namespace

template <std::size_t N>
std::vector<std::size_t> TZSortKeys::FixedOrder() const {
  const std::size_t Count = FColumns[0]->Nulls.size();
  bool IsInteger[N], Descending[N];
  for (std::size_t C = 0; C < N; ++C) {
    IsInteger[C] = FColumns[C]->Kind == TKeyColumn::kInteger;
    Descending[C] = FColumns[C]->Descending;
  }
  std::vector<TFixedKeys<N>> Records(Count);
  for (std::size_t R = 0; R < Count; ++R) {
    TFixedKeys<N>& Rec = Records[R];
    Rec.Row = static_cast<std::uint32_t>(R);
    for (std::size_t C = 0; C < N; ++C) {
      const TKeyColumn& Column = *FColumns[C];
      Rec.Nulls[C] = Column.Nulls[R];
      if (IsInteger[C])
        std::memcpy(&Rec.Slots[C], &Column.Integers[R], sizeof(std::uint64_t));
      else
        std::memcpy(&Rec.Slots[C], &Column.Floats[R], sizeof(std::uint64_t));
    }
  }
  std::stable_sort(Records.begin(), Records.end(), [&](const TFixedKeys<N>& A, const TFixedKeys<N>& B) {
    for (std::size_t C = 0; C < N; ++C) {
      int R;
      if (A.Nulls[C] != 0 || B.Nulls[C] != 0) {
        R = int{B.Nulls[C]} - int{A.Nulls[C]};
      } else if (IsInteger[C]) {
        const auto X = SlotAs<std::int64_t>(A.Slots[C]), Y = SlotAs<std::int64_t>(B.Slots[C]);
        R = X < Y ? -1 : X > Y ? 1 : 0;
      } else {
        R = CompareFloatTotal(SlotAs<double>(A.Slots[C]), SlotAs<double>(B.Slots[C]));
      }
      if (R != 0) return Descending[C] ? R > 0 : R < 0;
    }
    return false;
  });
  std::vector<std::size_t> Order(Count);
  for (std::size_t R = 0; R < Count; ++R) Order[R] = Records[R].Row;
  return Order;
}

std::vector<std::size_t> TZSortKeys::Order() const {
  const bool Fixed = std::all_of(FColumns.begin(), FColumns.end(), [](const auto& Column) {
    return Column->Kind == TKeyColumn::kInteger || Column->Kind == TKeyColumn::kFloat;
  });
  if (Fixed && !FColumns.empty() && FColumns[0]->Nulls.size() <= UINT32_MAX) {
    switch (FColumns.size()) {
      case 1:
        return FixedOrder<1>();
      case 2:
        return FixedOrder<2>();
      case 3:
        return FixedOrder<3>();
      case 4:
        return FixedOrder<4>();
      default:
        break;
    }
  }
  std::vector<std::size_t> Order(FColumns.empty() ? 0 : FColumns[0]->Nulls.size());
  std::iota(Order.begin(), Order.end(), std::size_t{0});
  std::stable_sort(Order.begin(), Order.end(), [this](std::size_t A, std::size_t B) { return Less(A, B); });
  return Order;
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

}  // namespace

void CopyDataFieldsToVars(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet, IZVariablesList* Variables) {
  for (std::size_t i = 0; i < FieldRefs.size(); ++i) {
    const TField* Field = FieldRefs[i];
    if (Field == nullptr) continue;
    const int Index = static_cast<int>(i);
    const int Column = Field->FieldNo();
    if (Column < 1) {
      Variables->SetValue(Index, Field->IsNull()
                                     ? EncodeNull()
                                     : ReadFilterValue(Field->DataType(), TFilterFieldReader{Field}));
    } else if (ResultSet->IsNull(Column)) {
      Variables->SetValue(Index, EncodeNull());
    } else {
      Variables->SetValue(Index, ReadFilterValue(Field->DataType(), TFilterColumnReader{ResultSet, Column}));
    }
  }
}

// ------------------------------------------------------------- comparison

void PrepareValuesForComparison(const TZFieldRefs& FieldRefs, TZVariantDynArray& KeyValues,
                                IZResultSet* ResultSet, bool PartialKey, bool CaseInsensitive) {
  IZVariantManager* VM = SoftVarManager();
  for (std::size_t i = 0; i < FieldRefs.size() && i < KeyValues.size(); ++i) {
    TZVariant& Key = KeyValues[i];
    if (VM->IsNull(Key)) continue;
    const int Column = FieldRefs[i]->FieldNo();
    const TZSQLType Type =
        Column >= 1 ? ColumnType(ResultSet, Column) : ConvertDatasetToDbcType(FieldRefs[i]->DataType());
    if (PartialKey || Type == stUnicodeString ||
        !(Type == stBoolean || IsIntegerType(Type) || IsFloatType(Type) || IsDateType(Type))) {
      UnicodeString Text = VM->GetAsUnicodeString(Key);
      if (CaseInsensitive) Text = LocaleUpperCase(Text);
      Key = Type == stUnicodeString ? EncodeUnicodeString(Text) : EncodeString(Text);
    } else if (Type == stBoolean) {
      Key = VM->Convert(Key, vtBoolean);
    } else if (IsIntegerType(Type)) {
      Key = VM->Convert(Key, vtInteger);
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
    Types.push_back(Field->FieldNo() >= 1 ? ColumnType(ResultSet, Field->FieldNo()) : stUnknown);
  return Types;
}

bool CompareFieldsFromResultSet(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
                                const TZVariantDynArray& KeyValues, IZResultSet* ResultSet, bool PartialKey,
                                bool CaseInsensitive) {
  IZVariantManager* VM = SoftVarManager();
  for (std::size_t i = 0; i < FieldRefs.size() && i < KeyValues.size(); ++i) {
    const TZVariant& Key = KeyValues[i];
    const int Column = FieldRefs[i]->FieldNo();
    if (Column < 1) return false;
    const bool ColumnIsNull = ResultSet->IsNull(Column);
    if (VM->IsNull(Key)) {
      if (!ColumnIsNull) return false;
      continue;
    }
    if (ColumnIsNull) return false;
    const TZSQLType Type = ColumnTypes[i];
    bool Equal = false;
    if (PartialKey) {
      UnicodeString Text =
          Type == stUnicodeString ? ResultSet->GetUnicodeString(Column) : ResultSet->GetString(Column);
      if (CaseInsensitive) Text = LocaleUpperCase(Text);
      Equal = StartsWithKey(Text, VM->GetAsUnicodeString(Key));
    } else if (Type == stBoolean) {
      Equal = ResultSet->GetBoolean(Column) == VM->GetAsBoolean(Key);
    } else if (IsIntegerType(Type)) {
      Equal = ResultSet->GetLong(Column) == VM->GetAsInteger(Key);
    } else if (Type == stBigDecimal) {
      Equal = Key.VType == vtRawByteString &&
              CompareDecimalText(ColumnDecimalText(ResultSet, Column), Key.VRawByteString) == 0;
    } else if (Type == stFloat) {
      Equal = std::fabs(static_cast<Extended>(ResultSet->GetFloat(Column)) - VM->GetAsFloat(Key)) < 1.5e-5L;
    } else if (IsFloatType(Type)) {
      Equal = std::fabs(ResultSet->GetBigDecimal(Column) - VM->GetAsFloat(Key)) < 1e-5L;
    } else if (IsDateType(Type)) {
      Equal = ResultSet->GetTimestamp(Column) == VM->GetAsDateTime(Key);
    } else {
      UnicodeString Text = ResultSet->GetUnicodeString(Column);
      if (CaseInsensitive) Text = LocaleUpperCase(Text);
      Equal = Text == VM->GetAsUnicodeString(Key);
    }
    if (!Equal || ResultSet->WasNull()) return false;
  }
  return true;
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

bool CompareKeyFields(TField* Field, IZResultSet* ResultSet, TField* MasterField) {
  const int Column = Field->FieldNo();
  if (Column < 1) return false;
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
      return ResultSet->GetInt(Column) == MasterField->AsInteger();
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
    case ftLargeint:
      if (MasterField->DataType() == ftLargeint)
        return ResultSet->GetLong(Column) == MasterField->AsLargeInt();
      return ResultSet->GetInt(Column) == MasterField->AsInteger();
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
      Statement->SetShort(Index, static_cast<std::int8_t>(Param.AsInteger()));
      break;
    case ftByte:
      Statement->SetByte(Index, static_cast<std::uint8_t>(Param.AsInteger()));
      break;
    default:
      throw EZDatabaseError(std::string(SUnKnownParamDataType) + " " +
                            std::to_string(static_cast<int>(Param.DataType())));
  }
}

}  // namespace tmx
