// Parameters of a dataset's statement: a name, a field type, a kind and a
// value, with the conversions of fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/classes/Types.h"
#include "platform/classes/Variant.h"
#include "platform/dataset/DataTypes.h"

namespace tmx {

class TField;
class TParams;

class TParam {
 public:
  TParam(TParams* collection, TParamType paramType = ptUnknown)
      : FCollection(collection), FParamType(paramType) {}

  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& value) { FName = value; }
  TFieldType DataType() const noexcept { return FDataType; }
  void SetDataType(TFieldType value) { FDataType = value; }
  TParamType ParamType() const noexcept { return FParamType; }
  void SetParamType(TParamType value) { FParamType = value; }
  int Size() const noexcept { return FSize; }
  void SetSize(int value) { FSize = value; }
  // True once a value was given (also a null one).
  bool Bound() const noexcept { return FBound; }
  void SetBound(bool value) { FBound = value; }
  bool IsNull() const noexcept { return FValue.IsNull() || FValue.IsEmpty(); }
  TParams* Collection() const noexcept { return FCollection; }

  // Each setter gives the parameter the type of its value.
  void Clear();
  std::string AsString() const;
  void SetAsString(const std::string& value);
  std::u16string AsWideString() const;
  void SetAsWideString(const std::u16string& value);
  std::int32_t AsInteger() const;
  void SetAsInteger(std::int32_t value);
  std::int64_t AsLargeInt() const;
  void SetAsLargeInt(std::int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  Currency AsCurrency() const;
  void SetAsCurrency(Currency value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  void SetAsDate(TDateTime value);
  void SetAsTime(TDateTime value);
  TBytes AsBytes() const;
  void SetAsBytes(const TBytes& value);
  // Binary large object (ftBlob) and large text (ftMemo).
  void SetAsBlob(const TBytes& value);
  void SetAsMemo(const std::string& value);
  Variant Value() const { return FValue; }
  // Keeps the parameter's type when it has one; otherwise the value's kind
  // decides it.
  void SetValue(const Variant& value);

  // Loads a whole file or stream as the value, of `blobType` (ftBlob,
  // ftMemo, ftGraphic, ...).
  void LoadFromFile(const std::string& fileName, TFieldType blobType);
  void LoadFromStream(TStream& stream, TFieldType blobType);

  // The field's type and value (null when the field has none).
  void AssignField(const TField* field);
  // The field's type with `value`.
  void AssignFieldValue(const TField* field, const Variant& value);
  // Name, type, kind and value.
  void Assign(const TParam& source);
  void AssignValue(const TParam& source);

 private:
  void Put(TFieldType type, Variant value);

  TParams* FCollection;
  std::string FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType;
  int FSize = 0;
  bool FBound = false;
  Variant FValue;
};

class TParams {
 public:
  explicit TParams(void* owner = nullptr) : FOwner(owner) {}
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  void* Owner() const noexcept { return FOwner; }
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TParam& operator[](int index) const { return *FItems.at(static_cast<std::size_t>(index)); }
  TParam& Items(int index) const { return (*this)[index]; }
  TParam& CreateParam(TFieldType type, const std::string& name, TParamType paramType);
  TParam& AddParam(const TParam& source);
  // Letter case is ignored; null when absent.
  TParam* FindParam(const std::string& name) const;
  // EDatabaseError "Parameter '<name>' not found" when absent.
  TParam& ParamByName(const std::string& name) const;
  // Values (and types) of `source`'s parameters go to the same-named ones.
  void AssignValues(const TParams& source);
  // Replaces the parameters with copies of `source`'s.
  void Assign(const TParams& source);
  void Clear() { FItems.clear(); }
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  bool IsEqual(const TParams& other) const;

 private:
  void* FOwner;
  std::vector<std::unique_ptr<TParam>> FItems;
};

}  // namespace tmx
