// Fields: one column of a dataset's current record, read and written through
// the dataset's native value buffers (GetFieldData / SetFieldData), and the
// typed field classes, one per family of native formats.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Types.h"
#include "platform/classes/Variant.h"
#include "platform/dataset/DataTypes.h"

namespace tmx {

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField* Sender)>;

// The bytes of a number's, date's or flag's value as a dataset writes them
// (the widest, a binary-coded decimal, fits), read by the field's getters.
struct TFieldScalarBuffer {
  alignas(16) std::uint8_t Bytes[64] = {};

  template <class T>
  T As() const {
    static_assert(sizeof(T) <= sizeof(Bytes));
    T Value;
    std::memcpy(&Value, Bytes, sizeof(T));
    return Value;
  }
};

class TField : public TComponent {
 public:
  explicit TField(TComponent* owner);
  ~TField() override;

  TDataSet* DataSet() const noexcept { return FDataSet; }
  // Moves the field into `value`'s field list (out of its former one).
  void SetDataSet(TDataSet* value);

  const std::string& FieldName() const noexcept { return FFieldName; }
  void SetFieldName(const std::string& value) { FFieldName = value; }
  TFieldType DataType() const noexcept { return FDataType; }
  TFieldKind FieldKind() const noexcept { return FFieldKind; }
  void SetFieldKind(TFieldKind value) { FFieldKind = value; }
  // The 1-based column of the field's definition; 0 for fields without one.
  int FieldNo() const noexcept { return FFieldNo; }
  void SetFieldNo(int value) { FFieldNo = value; }
  int Size() const noexcept { return FSize; }
  virtual void SetSize(int value) { FSize = value; }
  // Position in the dataset's field list.
  int Index() const;
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool Required() const noexcept { return FRequired; }
  void SetRequired(bool value) { FRequired = value; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  const std::string& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const std::string& value) { FDisplayLabel = value; }
  const std::string& DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const noexcept { return FDisplayWidth; }
  void SetDisplayWidth(int value) { FDisplayWidth = value; }
  const std::string& DefaultExpression() const noexcept { return FDefaultExpression; }
  void SetDefaultExpression(const std::string& value) { FDefaultExpression = value; }
  bool Calculated() const noexcept { return FFieldKind == fkCalculated; }
  bool Lookup() const noexcept { return FFieldKind == fkLookup; }

  // A lookup field takes LookupResultField of the LookupDataSet row whose
  // LookupKeyFields equal this dataset's KeyFields.
  TDataSet* LookupDataSet() const noexcept { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* value);
  const std::string& KeyFields() const noexcept { return FKeyFields; }
  void SetKeyFields(const std::string& value) { FKeyFields = value; }
  const std::string& LookupKeyFields() const noexcept { return FLookupKeyFields; }
  void SetLookupKeyFields(const std::string& value) { FLookupKeyFields = value; }
  const std::string& LookupResultField() const noexcept { return FLookupResultField; }
  void SetLookupResultField(const std::string& value) { FLookupResultField = value; }

  // Bytes of the native buffer of one value.
  virtual int DataSize() const { return 0; }
  bool IsNull() const;
  bool IsBlob() const { return IsBlobType(FDataType); }
  // The value in the dataset's old-value and new-value states (a provider's
  // delta: the row before and after its change; an empty Variant is a new
  // value that was not assigned).
  Variant OldValue() const;
  Variant NewValue() const;
  virtual void Clear();

  // Reads the native value into `buffer` (null only tests for a value);
  // false when there is none (null, closed dataset, no current record).
  bool GetData(void* buffer, bool nativeFormat = true) const;
  // Writes a native value; a null buffer clears the field.
  void SetData(const void* buffer, bool nativeFormat = true);

  virtual std::string AsString() const;
  virtual void SetAsString(const std::string& value);
  virtual std::u16string AsWideString() const;
  virtual void SetAsWideString(const std::u16string& value);
  virtual std::int32_t AsInteger() const;
  virtual void SetAsInteger(std::int32_t value);
  virtual std::int64_t AsLargeInt() const;
  virtual void SetAsLargeInt(std::int64_t value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual Extended AsExtended() const { return AsFloat(); }
  virtual void SetAsExtended(Extended value) { SetAsFloat(static_cast<double>(value)); }
  virtual Currency AsCurrency() const;
  virtual void SetAsCurrency(Currency value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  virtual TBytes AsBytes() const;
  virtual void SetAsBytes(const TBytes& value);
  // Null for a field without value.
  virtual Variant AsVariant() const;
  virtual void SetAsVariant(const Variant& value);
  Variant Value() const { return AsVariant(); }
  void SetValue(const Variant& value) { SetAsVariant(value); }
  // Takes `source`'s value in its exact form: an integer as 64 bits, a
  // decimal as its text (every digit), money as currency, a float as a
  // float; null when the source has none. A value this field cannot hold
  // raises.
  void CopyValueFrom(const TField& source);

  // Runs OnValidate with `buffer` as the field's value (what the field reads
  // while the event runs).
  void Validate(const void* buffer);
  // Raised by the dataset after the field's value changed.
  void Change();

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;

 protected:
  friend class TDataSet;
  explicit TField(TComponent* owner, TFieldType type);
  void Notification(TComponent* component, TOperation operation) override;
  void SetDataType(TFieldType value) { FDataType = value; }
  [[noreturn]] void AccessError(const char* typeName) const;
  // "Value <text> of field '<name>' is out of the range of <typeName>".
  [[noreturn]] void RangeError(const std::string& text, const char* typeName) const;
  // Number text of C's syntax as currency (four places, the fifth rounds),
  // or the range error.
  Currency CurrencyOf(const std::string& numberText) const;
  // Reads the value into a buffer of DataSize bytes; false when null.
  bool ReadValue(std::vector<std::uint8_t>& buffer) const;
  // Reads a number's, date's or flag's value into a buffer on the caller's
  // stack; false when null.
  bool ReadValue(TFieldScalarBuffer& buffer) const { return GetData(buffer.Bytes); }
  // Converts a text to this field's type (the base refuses).
  void SetFromText(const std::string& value);
  // The value as the exact decimal text the dataset's record keeps, where it
  // keeps one (not while the value is being validated); false otherwise.
  bool ReadDecimalText(std::string& text) const;
  // Hands the dataset the value as exact decimal text (C's syntax); false
  // where the dataset keeps no such text.
  bool WriteDecimalText(const std::string& text);

 private:
  TDataSet* FDataSet = nullptr;
  std::string FFieldName;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  int FFieldNo = 0;
  int FSize = 0;
  bool FReadOnly = false;
  bool FRequired = false;
  bool FVisible = true;
  std::string FDisplayLabel;
  int FDisplayWidth = 0;
  std::string FDefaultExpression;
  TDataSet* FLookupDataSet = nullptr;
  std::string FKeyFields, FLookupKeyFields, FLookupResultField;
  const void* FValidatingBuffer = nullptr;
  bool FValidating = false;
};

// 8-bit text (the program's UTF-8): ftString, ftFixedChar, ftGuid.
class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner);
  // The native buffer holds at least this many bytes (at least 8193).
  int DataSize() const override;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;
  std::int32_t AsInteger() const override;
  std::int64_t AsLargeInt() const override;
  double AsFloat() const override;
  bool AsBoolean() const override;
  TDateTime AsDateTime() const override;
  void SetAsInteger(std::int32_t value) override { SetAsString(std::to_string(value)); }
  void SetAsLargeInt(std::int64_t value) override { SetAsString(std::to_string(value)); }
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override { SetAsString(value ? "True" : "False"); }
  void SetAsDateTime(TDateTime value) override;

 protected:
  TStringField(TComponent* owner, TFieldType type);
};

class TGuidField : public TStringField {
 public:
  explicit TGuidField(TComponent* owner);
};

// UTF-16 text: ftWideString, ftFixedWideChar.
class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(TComponent* owner);
  int DataSize() const override;
  std::string AsString() const override { return Utf16Value(); }
  void SetAsString(const std::string& value) override;
  std::u16string AsWideString() const override;
  void SetAsWideString(const std::u16string& value) override;

 private:
  std::string Utf16Value() const;
};

// Integers of up to 32 bits: ftInteger, ftSmallint, ftWord, ftShortint,
// ftByte, ftLongWord, ftAutoInc.
class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* owner);
  int DataSize() const override;
  // Raises for a value beyond 32 bits (a 64-bit field's).
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t value) override { SetAsLargeInt(value); }
  std::int64_t AsLargeInt() const override;
  void SetAsLargeInt(std::int64_t value) override;
  double AsFloat() const override { return static_cast<double>(AsLargeInt()); }
  void SetAsFloat(double value) override;
  bool AsBoolean() const override { return AsLargeInt() != 0; }
  void SetAsBoolean(bool value) override { SetAsLargeInt(value ? 1 : 0); }
  Currency AsCurrency() const override;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;

 protected:
  TIntegerField(TComponent* owner, TFieldType type);
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* owner) : TIntegerField(owner, ftSmallint) {}
};
class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* owner) : TIntegerField(owner, ftWord) {}
};
class TShortintField : public TIntegerField {
 public:
  explicit TShortintField(TComponent* owner) : TIntegerField(owner, ftShortint) {}
};
class TByteField : public TIntegerField {
 public:
  explicit TByteField(TComponent* owner) : TIntegerField(owner, ftByte) {}
};
class TLongWordField : public TIntegerField {
 public:
  explicit TLongWordField(TComponent* owner) : TIntegerField(owner, ftLongWord) {}
};
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* owner) : TIntegerField(owner, ftAutoInc) {}
};

// 64-bit integers: ftLargeint.
class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(TComponent* owner) : TIntegerField(owner, ftLargeint) {}
};

// Floating point and fixed point: ftFloat, ftCurrency (doubles), ftSingle,
// ftExtended (80-bit), ftBCD (scaled 64-bit currency). Text is read in the
// process's locale or with '.', whole. An ftExtended field of a dataset whose
// records keep a decimal's exact text shows and takes that text: every digit
// typed is written, every digit read is shown; its floating value is the
// nearest 80-bit value.
class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* owner);
  int DataSize() const override;
  // Raises for a finite value beyond a double (a decimal's 1e500).
  double AsFloat() const override;
  void SetAsFloat(double value) override { SetAsExtended(value); }
  Extended AsExtended() const override;
  void SetAsExtended(Extended value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  std::int32_t AsInteger() const override;
  std::int64_t AsLargeInt() const override;
  void SetAsInteger(std::int32_t value) override { SetAsExtended(value); }
  void SetAsLargeInt(std::int64_t value) override { SetAsExtended(static_cast<Extended>(value)); }
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;

 protected:
  TFloatField(TComponent* owner, TFieldType type);

 private:
  // Stores money from number text of C's syntax, rounded once.
  void SetCurrencyText(const std::string& number);
  // The value rounded to an integer within low..high, or raises.
  std::int64_t RoundedValue(std::int64_t low, std::int64_t high) const;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner) : TFloatField(owner, ftCurrency) {}
};
class TSingleField : public TFloatField {
 public:
  explicit TSingleField(TComponent* owner) : TFloatField(owner, ftSingle) {}
};
class TExtendedField : public TFloatField {
 public:
  explicit TExtendedField(TComponent* owner) : TFloatField(owner, ftExtended) {}
};
// Size is the places kept: a currency's four unless the column says fewer
// (a field made by hand, a lookup field of money, keeps every place).
class TBCDField : public TFloatField {
 public:
  explicit TBCDField(TComponent* owner) : TFloatField(owner, ftBCD) { SetSize(4); }
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner);
  int DataSize() const override { return 2; }
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  std::int32_t AsInteger() const override { return AsBoolean() ? 1 : 0; }
  void SetAsInteger(std::int32_t value) override { SetAsBoolean(value != 0); }
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;
};

// ftDate (day number), ftTime (milliseconds), ftDateTime (milliseconds as a
// double), all of the time-stamp record.
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner);
  int DataSize() const override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  double AsFloat() const override { return AsDateTime(); }
  void SetAsFloat(double value) override { SetAsDateTime(value); }
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;

 protected:
  TDateTimeField(TComponent* owner, TFieldType type);
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}
};
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}
};

// Fixed-length bytes (ftBytes) and bytes with a 16-bit length (ftVarBytes).
class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* owner);
  int DataSize() const override;
  TBytes AsBytes() const override;
  void SetAsBytes(const TBytes& value) override;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;

 protected:
  TBytesField(TComponent* owner, TFieldType type);
};

class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(TComponent* owner) : TBytesField(owner, ftVarBytes) {}
};

// Large objects (ftBlob, ftGraphic, ftMemo, ftFmtMemo, ftWideMemo): their
// value travels through the dataset's blob streams.
class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner);
  TBytes AsBytes() const override;
  void SetAsBytes(const TBytes& value) override;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;
  void Clear() override;
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const std::string& fileName) const;
  int BlobSize() const;

 protected:
  TBlobField(TComponent* owner, TFieldType type);
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* owner) : TBlobField(owner, ftGraphic) {}
};
class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner) : TBlobField(owner, ftMemo) {}
};
// UTF-16 large text; AsString gives and takes UTF-8.
class TWideMemoField : public TBlobField {
 public:
  explicit TWideMemoField(TComponent* owner) : TBlobField(owner, ftWideMemo) {}
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  std::u16string AsWideString() const override;
  void SetAsWideString(const std::u16string& value) override;
};

// A field of a type without a class of its own (ftDataSet, ftArray, ...):
// it has no readable value.
class TVariantField : public TField {
 public:
  TVariantField(TComponent* owner, TFieldType type) : TField(owner, type) {}
};

// Creates the field class of `type` (owner `owner`, not yet in a dataset).
TField* CreateFieldOfType(TFieldType type, TComponent* owner);

// The field list of a dataset: fields in order, not owned (fields are owned
// as components).
class TFields {
 public:
  explicit TFields(TDataSet* dataSet) : FDataSet(dataSet) {}
  int Count() const noexcept { return static_cast<int>(FList.size()); }
  TField* operator[](int index) const { return FList.at(static_cast<std::size_t>(index)); }
  TField* Fields(int index) const { return (*this)[index]; }
  // Letter case is ignored; null when absent.
  TField* FindField(const std::string& name) const;
  TField* FieldByName(const std::string& name) const;
  TField* FieldByNumber(int fieldNo) const;
  int IndexOf(const TField* field) const;
  void Add(TField* field);
  void Remove(TField* field);
  void Clear() { FList.clear(); }
  TDataSet* DataSet() const noexcept { return FDataSet; }

 private:
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

}  // namespace tmx
