/*
 * Holds statement parameters as a data type, a Variant value and a bound flag, and keeps them in a
 * list searched by name. The typed setters go through Put, which sets all three together, while
 * the getters convert the Variant on each call and give zero, false or empty for null. Values also
 * arrive from streams, dataset fields and other parameters. Copying between lists either replaces
 * the whole list or only passes values to parameters of the same name.
 */
#include "platform/dataset/Params.h"

#include "platform/classes/SysUtils.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Fields.h"
#include "platform/dataset/NativeValues.h"

namespace tmx {

void TParam::Put(TFieldType type, Variant value) {
  FDataType = type;
  FValue = std::move(value);
  FBound = true;
}

// Null counts as a bound value, and the data type stays, so a later SetValue still keeps to it.
void TParam::Clear() {
  FValue = Variant::Null();
  FBound = true;
}

std::string TParam::AsString() const {
  if (IsNull()) return {};
  // Spells flags with the same words TStringField stores for them.
  if (FValue.VarType() == varBoolean) return FValue.AsBoolean() ? "True" : "False";
  return FValue.AsString();
}
void TParam::SetAsString(const std::string& value) {
  Put(ftString, Variant(value));
}
std::u16string TParam::AsWideString() const {
  return Utf8ToUtf16(AsString());
}
void TParam::SetAsWideString(const std::u16string& value) {
  // Wide text is kept as UTF-8 inside the Variant; only the type records that it is wide, and
  // AsWideString converts back.
  Put(ftWideString, Variant(Utf16ToUtf8(value)));
}
std::int32_t TParam::AsInteger() const {
  return IsNull() ? 0 : FValue.AsInteger();
}
void TParam::SetAsInteger(std::int32_t value) {
  Put(ftInteger, Variant(value));
}
std::int64_t TParam::AsLargeInt() const {
  return IsNull() ? 0 : FValue.AsInt64();
}
void TParam::SetAsLargeInt(std::int64_t value) {
  Put(ftLargeint, Variant(static_cast<long long>(value)));
}
double TParam::AsFloat() const {
  return IsNull() ? 0 : FValue.AsDouble();
}
void TParam::SetAsFloat(double value) {
  Put(ftFloat, Variant(value));
}
Currency TParam::AsCurrency() const {
  return IsNull() ? Currency{} : FValue.AsCurrency();
}
void TParam::SetAsCurrency(Currency value) {
  Put(ftCurrency, Variant(value));
}
bool TParam::AsBoolean() const {
  return !IsNull() && FValue.AsBoolean();
}
void TParam::SetAsBoolean(bool value) {
  Put(ftBoolean, Variant(value));
}
TDateTime TParam::AsDateTime() const {
  return IsNull() ? 0 : FValue.AsDateTime();
}
void TParam::SetAsDateTime(TDateTime value) {
  Put(ftDateTime, Variant::FromDateTime(value));
}
void TParam::SetAsDate(TDateTime value) {
  // The date-time is handed on uncut; only the type marks it as a date, and SetAsTime does the
  // same for times.
  Put(ftDate, Variant::FromDateTime(value));
}
void TParam::SetAsTime(TDateTime value) {
  Put(ftTime, Variant::FromDateTime(value));
}
TBytes TParam::AsBytes() const {
  return IsNull() ? TBytes{} : FValue.AsBytes();
}
void TParam::SetAsBytes(const TBytes& value) {
  Put(ftVarBytes, Variant::FromBytes(value));
}
void TParam::SetAsBlob(const TBytes& value) {
  Put(ftBlob, Variant::FromBytes(value));
}
void TParam::SetAsMemo(const std::string& value) {
  Put(ftMemo, Variant(value));
}

// Keeps a type that is already known and derives one from the Variant only for ftUnknown. The
// value itself is not converted: an integer given to an ftString parameter stays an integer
// Variant under ftString.
void TParam::SetValue(const Variant& value) {
  if (value.IsNull() || value.IsEmpty()) {
    // Null or empty says nothing about a type, so FDataType is left alone; an empty Variant stays
    // empty rather than turning into null.
    FValue = value;
    FBound = true;
    return;
  }
  TFieldType type = FDataType;
  if (type == ftUnknown) {
    switch (value.VarType()) {
      case varBoolean:
        type = ftBoolean;
        break;
      case varInteger:
        type = ftInteger;
        break;
      case varInt64:
      case varUInt64:
        type = ftLargeint;
        break;
      case varDouble:
        type = ftFloat;
        break;
      case varCurrency:
        type = ftCurrency;
        break;
      case varDate:
        type = ftDateTime;
        break;
      // A byte array is taken for a blob, although SetAsBytes would mark the same bytes
      // ftVarBytes.
      case varArray | varByte:
        type = ftBlob;
        break;
      default:
        type = ftString;
        break;
    }
  }
  Put(type, value);
}

// Takes what lies between the stream's position and its end: size 100 at position 20 gives 80
// bytes. With nothing left the value is empty text or bytes, and the type is still set.
void TParam::LoadFromStream(TStream& stream, TFieldType blobType) {
  TBytes bytes(static_cast<std::size_t>(stream.Size() - stream.Position()));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  if (blobType == ftMemo || blobType == ftFmtMemo || blobType == ftWideMemo)
    Put(blobType, Variant(std::string(bytes.begin(), bytes.end())));
  else
    Put(blobType, Variant::FromBytes(std::move(bytes)));
}

void TParam::LoadFromFile(const std::string& fileName, TFieldType blobType) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file, blobType);
}

// The field's name is taken only when the parameter has none, so a named parameter can be filled
// from a field of another name.
void TParam::AssignField(const TField* field) {
  if (!field) return;
  if (FName.empty()) FName = field->FieldName();
  // A decimal goes with its text: every digit the field shows.
  if (field->DataType() == ftExtended && !field->IsNull())
    return AssignFieldValue(field, Variant(field->AsString()));
  AssignFieldValue(field, field->AsVariant());
}

// Replaces the type even if one was set, unlike SetValue, and folds field-only variants into their
// plain types: ftAutoInc is passed as ftInteger, ftGuid and ftFixedChar as ftString. Null values
// are bound too.
void TParam::AssignFieldValue(const TField* field, const Variant& value) {
  if (!field) return;
  TFieldType type = field->DataType();
  if (type == ftAutoInc) type = ftInteger;
  if (type == ftGuid || type == ftFixedChar) type = ftString;
  FDataType = type;
  FValue = value;
  FBound = true;
}

void TParam::Assign(const TParam& source) {
  FName = source.FName;
  FParamType = source.FParamType;
  FSize = source.FSize;
  AssignValue(source);
}

// Leaves name, parameter type and size as they are. The bound flag is copied as well, so an
// unbound source makes this parameter unbound.
void TParam::AssignValue(const TParam& source) {
  FDataType = source.FDataType;
  FValue = source.FValue;
  FBound = source.FBound;
}

TParam& TParams::CreateParam(TFieldType type, const std::string& name, TParamType paramType) {
  // Each parameter has its own allocation, so references handed out earlier stay valid while the
  // list grows.
  FItems.push_back(std::make_unique<TParam>(this, paramType));
  TParam& param = *FItems.back();
  param.SetName(name);
  param.SetDataType(type);
  return param;
}

TParam& TParams::AddParam(const TParam& source) {
  // The placeholder type and name are overwritten by Assign at once.
  TParam& param = CreateParam(ftUnknown, "", ptUnknown);
  param.Assign(source);
  return param;
}

// Ignores letter case; with duplicate names the first one wins.
TParam* TParams::FindParam(const std::string& name) const {
  for (const auto& p : FItems)
    if (SameText(p->Name(), name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) const {
  TParam* p = FindParam(name);
  // The dereference below relies on this call raising instead of returning.
  if (!p) DatabaseErrorFmt(SParameterNotFound, name);
  return *p;
}

// Source names without a match here are skipped, and parameters the source does not mention keep
// their values.
void TParams::AssignValues(const TParams& source) {
  for (int i = 0; i < source.Count(); ++i)
    if (TParam* p = FindParam(source[i].Name())) p->AssignValue(source[i]);
}

void TParams::Assign(const TParams& source) {
  // Without this test, Clear would empty the source before it is copied.
  if (&source == this) return;
  Clear();
  for (int i = 0; i < source.Count(); ++i) AddParam(source[i]);
}

// Compares position by position, so the same parameters in another order are unequal. Names must
// match in letter case here, unlike in FindParam; size and the bound flag are not compared.
bool TParams::IsEqual(const TParams& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TParam &a = (*this)[i], &b = other[i];
    if (a.Name() != b.Name() || a.DataType() != b.DataType() || a.ParamType() != b.ParamType() ||
        !(a.Value() == b.Value()))
      return false;
  }
  return true;
}

}  // namespace tmx
