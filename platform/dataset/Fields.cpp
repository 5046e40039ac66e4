/*
 * Converts field values between the native bytes of a dataset's record and the types and text that
 * callers use, and creates and lists the field objects. A getter fetches bytes through ReadValue
 * and GetData; a setter builds a native buffer and hands it to SetData, while blob fields go
 * through streams instead. During OnValidate, GetData serves the proposed value in place of the
 * stored one. Decimal fields first try the dataset's exact text and fall back to the native value.
 * TFields holds plain pointers, which SetDataSet and the field's destructor keep in step.
 */
#include "platform/dataset/Fields.h"

#include <langinfo.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "platform/classes/CheckedNumbers.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/NativeValues.h"

namespace tmx {

namespace {

// The bytes are copied rather than read through a cast pointer, since a byte buffer need not be
// aligned for T. The buffer must hold at least sizeof(T) bytes.
template <class T>
T ReadAs(const std::vector<std::uint8_t>& buffer) {
  T value;
  std::memcpy(&value, buffer.data(), sizeof(T));
  return value;
}

template <class T>
std::vector<std::uint8_t> BytesOf(const T& value) {
  std::vector<std::uint8_t> buffer(sizeof(T));
  std::memcpy(buffer.data(), &value, sizeof(T));
  return buffer;
}

[[noreturn]] void InvalidValue(const std::string& text, const TField& field) {
  throw EDatabaseError(FormatMessage(SInvalidFieldValue, text, field.DisplayName()));
}

// Base 10, and the trimmed text must be used up: "12abc" stops before its end and is refused. A
// number past 64 bits sets errno, which is why errno is cleared just before the call.
bool ParseInt64(const std::string& text, std::int64_t& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(t.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

// Whether number text is digits grouped by thousands with '.' ("1.500",
// "12.345.678"): what a locale whose thousands separator is '.' writes.
bool GroupsThousandsWithPoint(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  const std::size_t first = text.find('.');
  // One to three digits must stand before the first point, and a leading zero rules grouping out,
  // so "0.500" stays a plain decimal.
  if (first == std::string_view::npos || first == 0 || first > 3 || text[0] == '0') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // From the first point on, each fourth character must be a point and the rest digits. In
    // "12.345.678" the first point is at 2 and the next at 6.
    const bool groupPoint = i >= first && (i - first) % 4 == 0;
    if (groupPoint ? text[i] != '.' : (text[i] < '0' || text[i] > '9')) return false;
  }
  // The last group must be complete: "1.500" leaves 4 characters from its point and passes, "1.50"
  // leaves 3 and does not.
  return (text.size() - first) % 4 == 0;
}

// The words a floating value is written as when it is no finite number
// ("NaN", "inf", "-Infinity"; any letter case).
bool IsNonFiniteWord(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  const std::string word = AnsiUpperCase(std::string(text));
  return word == "NAN" || word == "INF" || word == "INFINITY";
}

// Whether text of C's syntax is a number a person may type: decimal digits
// (never hexadecimal, which the C library would read too) or one of the
// words above.
bool IsTypedNumber(std::string_view text) {
  return IsDecimalNumberText(text) || IsNonFiniteWord(text);
}

// Number text as a person types it, as text of C's syntax ('.' as the
// decimal point): the text is read in the process's locale (its decimal
// separator: ',' under pt_BR) and in the form the field writes ('.'), and
// must be read whole. Under the C locale "1,5" is no number ("1,500" is not
// 1.5); under pt_BR "1,5" is 1.5, and "1.500", which the locale reads as
// thousands, is refused rather than read as 1.5. False for no number.
bool NumberTextOfInput(const std::string& text, std::string& out) {
  const std::string t = Trim(text);
  long double value = 0;
  const std::string_view point = nl_langinfo(RADIXCHAR);
  // The locale's separator is replaced only in text that has no '.' of its own, and only at its
  // first place: "1,2,3" becomes "1.2,3" and is left to the checks below to refuse.
  if (!point.empty() && point != "." && t.find('.') == std::string::npos) {
    const std::size_t at = t.find(point);
    if (at != std::string::npos) {
      std::string c = t;
      c.replace(at, point.size(), ".");
      if (!IsTypedNumber(c) || !TextToLongDouble(c, value)) return false;
      out = std::move(c);
      return true;
    }
  }
  if (!IsTypedNumber(t) || !TextToLongDouble(t, value)) return false;
  if (point != "." && std::string_view(nl_langinfo(THOUSEP)) == "." && GroupsThousandsWithPoint(t)) return false;
  out = t;
  return true;
}

bool ParseFloat(const std::string& text, long double& out) {
  std::string number;
  return NumberTextOfInput(text, number) && TextToLongDouble(number, out);
}

// The value rounded half away from zero; one that T cannot hold (or no
// number at all) is refused instead of wrapping into another number.
template <class T>
T RoundedToInteger(long double value, const TField& field) {
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The range is tested before the cast,
  // because casting a floating value that the integer type cannot hold is undefined. NaN needs the
  // isfinite test, since it would pass both comparisons.
  const long double rounded = std::round(value);
  if (!std::isfinite(rounded) || rounded < static_cast<long double>(std::numeric_limits<T>::min()) ||
      rounded > static_cast<long double>(std::numeric_limits<T>::max()))
    InvalidValue(LongDoubleToText(value, 15), field);
  return static_cast<T>(rounded);
}

}  // namespace

// --- TField ---------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {}
TField::TField(TComponent* owner, TFieldType type) : TComponent(owner), FDataType(type) {}

// The dataset's list holds plain pointers, so the field must take itself out before it is gone.
TField::~TField() {
  if (FDataSet) FDataSet->FFields.Remove(this);
}

// The field leaves its old dataset first. FDataSet is set only after Add has succeeded: when Add
// refuses a duplicate name, the field belongs to no dataset, and its destructor has no list to
// touch.
void TField::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  if (FDataSet) FDataSet->FFields.Remove(this);
  FDataSet = nullptr;
  if (value) value->FFields.Add(this);
  FDataSet = value;
}

// The free notification lets Notification clear the pointer when the lookup dataset is destroyed.
// The old registration is withdrawn first, so a dataset no longer used for lookup stops reporting
// to this field.
void TField::SetLookupDataSet(TDataSet* value) {
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = value;
  if (FLookupDataSet) FLookupDataSet->FreeNotification(this);
}

void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FLookupDataSet) FLookupDataSet = nullptr;
}

int TField::Index() const {
  return FDataSet ? FDataSet->FFields.IndexOf(this) : -1;
}

// Returns false for null. A null `buffer` asks only whether there is a value, which is how IsNull
// works. While OnValidate runs, the answer comes from the proposed value, where a null pointer
// means null; DataSize() bytes are copied from it, so a setter's buffer has to be that long.
bool TField::GetData(void* buffer, bool nativeFormat) const {
  if (FValidating) {
    if (buffer && FValidatingBuffer)
      std::memcpy(buffer, FValidatingBuffer, static_cast<std::size_t>(DataSize()));
    return FValidatingBuffer != nullptr;
  }
  // A field of a closed dataset (or of none) has no value: it reads as null.
  if (!FDataSet || FDataSet->State() == dsInactive) return false;
  return FDataSet->GetFieldData(const_cast<TField*>(this), buffer, nativeFormat);
}

void TField::SetData(const void* buffer, bool nativeFormat) {
  if (!FDataSet) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
  FDataSet->SetFieldData(this, buffer, nativeFormat);
}

// False means null, and `buffer` may then still hold an earlier value, so a getter must test the
// result before it uses the bytes. There is room for 16 bytes even when the value takes one.
bool TField::ReadValue(std::vector<std::uint8_t>& buffer) const {
  // Callers keep one buffer per thread: it only grows, and is not cleared,
  // since the dataset writes the whole value.
  const auto size = static_cast<std::size_t>(std::max(DataSize(), 16));
  if (buffer.size() < size) buffer.resize(size);
  return GetData(buffer.data());
}

// False sends the caller to the native value. That is needed during validation, since the
// dataset's text would be the stored value and not the proposed one. True with empty text means
// NULL.
bool TField::ReadDecimalText(std::string& text) const {
  if (FValidating || !FDataSet || FDataSet->State() == dsInactive) return false;
  return FDataSet->GetFieldDecimalText(const_cast<TField*>(this), text);
}

// False means the dataset does not take the text, and the caller must then store the value in
// native form.
bool TField::WriteDecimalText(const std::string& text) {
  if (!FDataSet) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
  return FDataSet->SetFieldDecimalText(this, text);
}

bool TField::IsNull() const {
  return !GetData(nullptr);
}
void TField::Clear() {
  // A null pointer in place of a value stands for NULL, for the dataset as for GetData during
  // validation.
  SetData(nullptr);
}

Variant TField::OldValue() const {
  return FDataSet ? FDataSet->GetStateFieldValue(dsOldValue, this) : Variant::Null();
}
Variant TField::NewValue() const {
  return FDataSet ? FDataSet->GetStateFieldValue(dsNewValue, this) : Variant::Null();
}

// The flag makes GetData answer from `buffer`, so a handler that reads the field sees the value
// about to be stored. It must be reset when the handler throws too, or later reads would go on
// using a buffer that may be gone; the exception then passes on to the caller.
void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  FValidatingBuffer = buffer;
  FValidating = true;
  try {
    OnValidate(this);
  } catch (...) {
    FValidating = false;
    throw;
  }
  FValidating = false;
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

void TField::AccessError(const char* typeName) const {
  throw EDatabaseError(FormatMessage(SFieldAccessError, DisplayName(), typeName));
}

void TField::RangeError(const std::string& text, const char* typeName) const {
  throw EDatabaseError(FormatMessage(SFieldValueOutOfRange, text, DisplayName(), typeName));
}

// The base accessors raise an access error for a conversion that the field's class does not
// override. The wide string and bytes forms go through the string ones instead, so a class that
// overrides AsString and SetAsString gets those as well.
std::string TField::AsString() const {
  AccessError("String");
}
void TField::SetAsString(const std::string&) {
  AccessError("String");
}
std::u16string TField::AsWideString() const {
  return Utf8ToUtf16(AsString());
}
void TField::SetAsWideString(const std::u16string& value) {
  SetAsString(Utf16ToUtf8(value));
}
std::int32_t TField::AsInteger() const {
  AccessError("Integer");
}
void TField::SetAsInteger(std::int32_t) {
  AccessError("Integer");
}
// Goes through AsInteger. A class whose AsInteger calls AsLargeInt, as TIntegerField does, must
// therefore override this too, or the two would call each other without end.
std::int64_t TField::AsLargeInt() const {
  return AsInteger();
}
void TField::SetAsLargeInt(std::int64_t) {
  AccessError("LargeInt");
}
double TField::AsFloat() const {
  AccessError("Float");
}
void TField::SetAsFloat(double) {
  AccessError("Float");
}
// A floating value is currency by its shortest text, so that it rounds as
// the decimal it was written as.
Currency TField::AsCurrency() const {
  const double value = AsFloat();
  if (const auto currency = CurrencyOfFloat(value)) return *currency;
  RangeError(ShortestFloatText(value), "a currency");
}

Currency TField::CurrencyOf(const std::string& numberText) const {
  if (const auto value = CurrencyOfDecimalText(numberText)) return *value;
  RangeError(numberText, "a currency");
}
void TField::SetAsCurrency(Currency value) {
  // The amount passes through a double here; a class that can take the four decimal places
  // exactly, as TFloatField does, overrides this.
  SetAsFloat(static_cast<double>(value.Scaled) / Currency::Scale);
}
bool TField::AsBoolean() const {
  AccessError("Boolean");
}
void TField::SetAsBoolean(bool) {
  AccessError("Boolean");
}
TDateTime TField::AsDateTime() const {
  AccessError("DateTime");
}
void TField::SetAsDateTime(TDateTime) {
  AccessError("DateTime");
}
TBytes TField::AsBytes() const {
  const std::string text = AsString();
  return TBytes(text.begin(), text.end());
}
void TField::SetAsBytes(const TBytes& value) {
  SetAsString(std::string(value.begin(), value.end()));
}
Variant TField::AsVariant() const {
  AccessError("Variant");
}

// Picks the setter by the variant's own type and leaves the conversion to the field's class. Null
// and empty variants both clear the field.
void TField::SetAsVariant(const Variant& value) {
  if (value.IsNull() || value.IsEmpty()) return Clear();
  switch (value.VarType()) {
    case varBoolean:
      return SetAsBoolean(value.AsBoolean());
    case varInteger:
      return SetAsInteger(value.AsInteger());
    case varInt64:
    case varUInt64:
      return SetAsLargeInt(value.AsInt64());
    case varDouble:
      return SetAsFloat(value.AsDouble());
    case varCurrency:
      return SetAsCurrency(value.AsCurrency());
    case varDate:
      return SetAsDateTime(value.AsDateTime());
    case varArray | varByte:
      return SetAsBytes(value.AsBytes());
    // A type with no case above goes as text, so the field's own text rules decide whether it is
    // accepted.
    default:
      return SetAsString(value.AsString());
  }
}

void TField::CopyValueFrom(const TField& source) {
  // Null is settled first, because the getters below would turn it into 0 or empty text.
  if (source.IsNull()) return Clear();
  std::string text;
  if (source.ReadDecimalText(text)) {
    // A decimal into a decimal keeps every digit whatever the locale; into
    // any other field it goes as text that field reads whole.
    if (WriteDecimalText(text)) return;
    // Text fields and blobs take the exact decimal text as it is, without a pass through a double.
    if (IsBlob() || DataType() == ftString || DataType() == ftWideString || DataType() == ftFixedChar ||
        DataType() == ftFixedWideChar)
      return SetAsString(text);
    // Into an integer only a whole value goes, every digit of it.
    if (dynamic_cast<const TIntegerField*>(this)) {
      if (const auto integer = Int64OfDecimalText(text)) return SetAsLargeInt(*integer);
      // Refused here rather than left to the variant below, which for a decimal is a double: that
      // could lose digits and let a changed number through.
      InvalidValue(text, *this);
    }
  }
  SetAsVariant(source.AsVariant());
}

// --- TStringField ---------------------------------------------------------

TStringField::TStringField(TComponent* owner) : TField(owner, ftString) {
  SetSize(20);
}
TStringField::TStringField(TComponent* owner, TFieldType type) : TField(owner, type) {}

int TStringField::DataSize() const {
  // Room for the text and its closing zero, with a floor of 8193 bytes: a size of 20 gives 8193, a
  // size of 10000 gives 10001.
  return std::max(Size() + 1, 8193);
}

std::string TStringField::AsString() const {
  static thread_local std::vector<std::uint8_t> buffer;
  if (!ReadValue(buffer)) return {};
  // The text ends at the first zero byte, so what an earlier, longer value left behind it in the
  // shared buffer is not picked up. The result is a copy, and the next read on this thread may
  // reuse the buffer.
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

void TStringField::SetAsString(const std::string& value) {
  // The whole text goes to the dataset: a text longer than the field's size
  // is the server's to refuse, never cut here.
  std::string buffer = value;
  // Padded with zeros to at least DataSize(), because GetData copies that many bytes out of this
  // buffer while OnValidate runs. A text of 5 characters is sent in 8193 bytes.
  buffer.resize(std::max<std::size_t>(value.size() + 1, static_cast<std::size_t>(DataSize())), '\0');
  SetData(buffer.data());
}

Variant TStringField::AsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(AsString());
}

std::int32_t TStringField::AsInteger() const {
  const std::int64_t v = AsLargeInt();
  // The text is read as 64 bits first and then checked, so "3000000000" raises an error here
  // instead of wrapping to a negative number.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw EConvertError("'" + AsString() + "' is not a valid integer value");
  return static_cast<std::int32_t>(v);
}

std::int64_t TStringField::AsLargeInt() const {
  const std::string text = AsString();
  std::int64_t v = 0;
  // Null and empty text both read as 0, while text that is not a whole number raises an error.
  if (text.empty()) return 0;
  if (!ParseInt64(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
  return v;
}

double TStringField::AsFloat() const {
  const std::string text = AsString();
  long double v = 0;
  if (text.empty()) return 0;
  // Reads by the same locale rules as text typed into a number field: "1,5" is 1.5 under pt_BR and
  // an error under the C locale.
  if (!ParseFloat(text, v)) throw EConvertError("'" + text + "' is not a valid floating point value");
  return static_cast<double>(v);
}

bool TStringField::AsBoolean() const {
  const std::string text = AnsiUpperCase(Trim(AsString()));
  // Only the first letter counts for words, so "true", "Yes" and "T" are all true. "1" must stand
  // alone: "10" is false. Other text, and null, reads as false without an error.
  return !text.empty() && (text[0] == 'T' || text[0] == 'Y' || text == "1");
}

TDateTime TStringField::AsDateTime() const {
  return StrToDateTime(AsString());
}
void TStringField::SetAsFloat(double value) {
  SetAsString(LongDoubleToText(value, 15));
}
void TStringField::SetAsDateTime(TDateTime value) {
  SetAsString(DateTimeToStr(value));
}

TGuidField::TGuidField(TComponent* owner) : TStringField(owner, ftGuid) {
  SetSize(38);
}

// --- TWideStringField -----------------------------------------------------

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner, ftWideString) {
  SetSize(20);
}

int TWideStringField::DataSize() const {
  // Counted in bytes: two for each UTF-16 unit and two for the closing zero. A size of 20 needs 42
  // and gets the floor of 8194.
  return std::max(2 * Size() + 2, 8194);
}

std::u16string TWideStringField::AsWideString() const {
  static thread_local std::vector<std::uint8_t> buffer;
  if (!ReadValue(buffer)) return {};
  // Counts units up to the first zero unit, where both bytes are 0, and stops at the buffer's end
  // if there is none. The test needs both bytes, since a Latin letter has one zero byte of its
  // own.
  std::size_t units = 0;
  while (units * 2 + 1 < buffer.size() && (buffer[units * 2] | buffer[units * 2 + 1]) != 0) ++units;
  std::u16string text(units, u'\0');
  if (units) std::memcpy(text.data(), buffer.data(), units * 2);
  return text;
}

void TWideStringField::SetAsWideString(const std::u16string& value) {
  std::vector<char16_t> buffer(value.begin(), value.end());
  // DataSize() is in bytes and this buffer in 16-bit units, hence the half: at least 4097 units,
  // enough for the copy that GetData makes during validation.
  buffer.resize(std::max<std::size_t>(value.size() + 1, static_cast<std::size_t>(DataSize() / 2)), 0);
  SetData(buffer.data());
}

// The base class turns wide text into narrow and calls SetAsString, while this goes the other way.
// SetAsWideString must stay overridden in this class, or the two setters would call each other
// without end.
void TWideStringField::SetAsString(const std::string& value) {
  SetAsWideString(Utf8ToUtf16(value));
}
std::string TWideStringField::Utf16Value() const {
  return Utf16ToUtf8(AsWideString());
}

// --- TIntegerField --------------------------------------------------------

TIntegerField::TIntegerField(TComponent* owner) : TField(owner, ftInteger) {}
TIntegerField::TIntegerField(TComponent* owner, TFieldType type) : TField(owner, type) {}

std::int32_t TIntegerField::AsInteger() const {
  const std::int64_t value = AsLargeInt();
  // A value past 32 bits raises a range error instead of being cut: an ftLongWord of 4000000000
  // can be read only through the 64-bit accessor.
  if (const auto narrowed = NarrowedInteger<std::int32_t>(value)) return *narrowed;
  RangeError(std::to_string(value), "a 32-bit integer");
}

Currency TIntegerField::AsCurrency() const {
  // A currency is kept as a 64-bit count of ten-thousandths, so not every 64-bit integer fits:
  // 1000000000000000 would need 10000000000000000000 of them and raises the range error.
  return CurrencyOf(std::to_string(AsLargeInt()));
}

int TIntegerField::DataSize() const {
  // These widths must agree with the types that AsLargeInt reads and SetAsLargeInt stores for the
  // same field type; a change to one of the three switches needs the others.
  switch (DataType()) {
    case ftShortint:
    case ftByte:
      return 1;
    case ftSmallint:
    case ftWord:
      return 2;
    case ftLargeint:
      return 8;
    default:
      return 4;
  }
}

std::int64_t TIntegerField::AsLargeInt() const {
  TFieldScalarBuffer b;
  // Null reads as 0; a caller that must tell the two apart asks IsNull, as AsString and AsVariant
  // do.
  if (!ReadValue(b)) return 0;
  switch (DataType()) {
    // The type decides the sign: the byte 0xFF is -1 in an ftShortint and 255 in an ftByte.
    case ftShortint:
      return b.As<std::int8_t>();
    case ftByte:
      return b.As<std::uint8_t>();
    case ftSmallint:
      return b.As<std::int16_t>();
    case ftWord:
      return b.As<std::uint16_t>();
    case ftLongWord:
      return b.As<std::uint32_t>();
    case ftLargeint:
      return b.As<std::int64_t>();
    default:
      return b.As<std::int32_t>();
  }
}

void TIntegerField::SetAsLargeInt(std::int64_t value) {
  // The argument serves only to name the native type; its value is not used.
  auto store = [&](auto typed) {
    using T = decltype(typed);
    // The lower bound is compared as signed, so -1 is refused for an unsigned type, whose least
    // value is 0. The upper bound is compared as unsigned, and only for positive values: 300 is
    // over 255 and is refused for ftByte.
    if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (value > 0 &&
         static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      InvalidValue(std::to_string(value), *this);
    const T v = static_cast<T>(value);
    SetData(&v);
  };
  switch (DataType()) {
    case ftShortint:
      return store(std::int8_t{});
    case ftByte:
      return store(std::uint8_t{});
    case ftSmallint:
      return store(std::int16_t{});
    case ftWord:
      return store(std::uint16_t{});
    case ftLongWord:
      return store(std::uint32_t{});
    case ftLargeint:
      return store(std::int64_t{});
    default:
      return store(std::int32_t{});
  }
}

// Only a whole value is an integer: 1.5 is refused, as its text is.
void TIntegerField::SetAsFloat(double value) {
  if (const auto integer = Int64OfIntegralFloat(value)) return SetAsLargeInt(*integer);
  InvalidValue(ShortestFloatText(value), *this);
}

std::string TIntegerField::AsString() const {
  return IsNull() ? std::string() : std::to_string(AsLargeInt());
}

void TIntegerField::SetAsString(const std::string& value) {
  // Blank text makes the field null, not 0.
  if (Trim(value).empty()) return Clear();
  std::int64_t v = 0;
  if (!ParseInt64(value, v)) throw EConvertError("'" + value + "' is not a valid integer value");
  SetAsLargeInt(v);
}

Variant TIntegerField::AsVariant() const {
  if (IsNull()) return Variant::Null();
  const std::int64_t v = AsLargeInt();
  // An ftLongWord goes as 64 bits like an ftLargeint, since 4000000000 does not fit an int.
  if (DataType() == ftLargeint || DataType() == ftLongWord) return Variant(static_cast<long long>(v));
  return Variant(static_cast<int>(v));
}

// --- TFloatField ----------------------------------------------------------

TFloatField::TFloatField(TComponent* owner) : TField(owner, ftFloat) {}
TFloatField::TFloatField(TComponent* owner, TFieldType type) : TField(owner, type) {}

int TFloatField::DataSize() const {
  switch (DataType()) {
    case ftSingle:
      return 4;
    case ftExtended:
      // An x87 extended has 10 bytes of value, though a long double takes more storage; only those
      // ten are exchanged with the dataset.
      return 10;
    default:
      return 8;
  }
}

double TFloatField::AsFloat() const {
  const Extended value = AsExtended();
  const auto narrowed = static_cast<double>(value);
  // Only a finite value that becomes infinite when narrowed is refused, such as 1e400 in an
  // ftExtended field. An infinity or NaN that the field really holds is passed on.
  if (std::isfinite(value) && !std::isfinite(narrowed)) RangeError(AsString(), "a double");
  return narrowed;
}

Extended TFloatField::AsExtended() const {
  TFieldScalarBuffer b;
  if (!ReadValue(b)) return 0;
  switch (DataType()) {
    case ftSingle:
      return b.As<float>();
    case ftBCD:
      // The native form of an ftBCD field is a 64-bit count of ten-thousandths: 12345 reads as
      // 1.2345.
      return static_cast<Extended>(b.As<std::int64_t>()) / Currency::Scale;
    case ftExtended: {
      long double v = 0;
      std::memcpy(&v, b.Bytes, 10);
      return v;
    }
    default:
      return b.As<double>();
  }
}

void TFloatField::SetAsExtended(Extended value) {
  switch (DataType()) {
    case ftSingle: {
      // A value no single holds is refused, never stored as an infinity or 0.
      const std::optional<float> v = NarrowedFloat(value);
      if (!v) RangeError(ShortestFloatText(value), "a single");
      return SetData(&*v);
    }
    case ftBCD:
      // An infinity or NaN has no decimal digits to round, so it is turned away before it is made
      // into text.
      if (!std::isfinite(value)) InvalidValue(ShortestFloatText(value), *this);
      return SetCurrencyText(ShortestFloatText(value));
    case ftExtended: {
      std::uint8_t b[16] = {};
      long double v = value;
      // Copies the ten value bytes alone into a zeroed buffer, so the storage bytes of `v` beyond
      // them do not reach the dataset.
      std::memcpy(b, &v, 10);
      return SetData(b);
    }
    default: {
      const double v = static_cast<double>(value);
      return SetData(&v);
    }
  }
}

// A decimal is currency by its exact text, a float by its shortest text.
Currency TFloatField::AsCurrency() const {
  // A currency field over money may hold it whole (past a double's digits).
  if (DataType() == ftCurrency) {
    std::string exact;
    // Empty exact text is NULL, which reads as a zero currency, as it does for the other number
    // types.
    if (ReadDecimalText(exact)) return exact.empty() ? Currency{} : CurrencyOf(exact);
  }
  if (DataType() == ftExtended) {
    std::string exact;
    if (!ReadDecimalText(exact)) return CurrencyOf(ShortestFloatText(AsExtended()));
    return exact.empty() ? Currency{} : CurrencyOf(exact);
  }
  if (DataType() != ftBCD) return TField::AsCurrency();
  TFieldScalarBuffer b;
  if (!ReadValue(b)) return Currency{};
  // The stored integer is already in currency's scale, so it is taken as it is, with no floating
  // step.
  return Currency::FromScaled(b.As<std::int64_t>());
}

// A currency is exact to four places: a decimal field takes those digits,
// which its dataset rounds once to the column's places (85062.8765 into
// three places is 85062.877), never a double near them.
void TFloatField::SetAsCurrency(Currency value) {
  // Scaled is the very form an ftBCD field stores. This direct store is also where the path from
  // SetAsExtended through SetCurrencyText ends.
  if (DataType() == ftBCD) return SetData(&value.Scaled);
  if ((DataType() == ftExtended || DataType() == ftCurrency) && WriteDecimalText(CurrencyDecimalText(value))) return;
  SetAsExtended(static_cast<Extended>(value.Scaled) / Currency::Scale);
}

// One rule for every number field: the exact value rounded half away from
// zero, a decimal by its exact text (as the servers' CAST of a decimal), a
// float by its binary value; never through a double that would round first.
std::int64_t TFloatField::RoundedValue(std::int64_t low, std::int64_t high) const {
  std::string exact;
  // Exact text is used for ftExtended alone. A null decimal gives empty text and takes this branch
  // too, where AsExtended makes it 0.
  if (DataType() != ftExtended || !ReadDecimalText(exact) || exact.empty()) {
    const std::int64_t rounded = RoundedToInteger<std::int64_t>(AsExtended(), *this);
    // The value is first rounded to 64 bits and then held to the caller's range: 3000000000 passes
    // the first step and is refused for AsInteger, whose limit is 2147483647.
    if (rounded < low || rounded > high) InvalidValue(LongDoubleToText(AsExtended(), 15), *this);
    return rounded;
  }
  // Rounding works on the digits: 0.49999999999999999999 gives 0, where a double would already
  // have read it as 0.5 and given 1.
  const std::optional<std::int64_t> rounded = RoundedInt64OfDecimalText(exact);
  if (!rounded || *rounded < low || *rounded > high) InvalidValue(exact, *this);
  return *rounded;
}
std::int32_t TFloatField::AsInteger() const {
  return static_cast<std::int32_t>(
      RoundedValue(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
std::int64_t TFloatField::AsLargeInt() const {
  return RoundedValue(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

std::string TFloatField::AsString() const {
  if (IsNull()) return {};
  if (DataType() == ftBCD) {
    const std::int64_t scaled = AsCurrency().Scaled;
    // Nineteen digits are as many as the largest 64-bit count has, so the four places survive even
    // for the largest amounts.
    std::string text = LongDoubleToText(static_cast<long double>(scaled) / Currency::Scale, 19);
    return text;
  }
  std::string exact;
  if (DataType() == ftExtended && ReadDecimalText(exact)) return exact;
  // The digit count follows the precision of the stored type. A single holding 0.1 shows as 0.1
  // with 7 digits; with 15 it would show as 0.100000001490116.
  return LongDoubleToText(AsExtended(), DataType() == ftSingle ? 7 : DataType() == ftExtended ? 18 : 15);
}

namespace {

// Number text (C's syntax) as the nearest T, when T holds it (not past its
// range, not below its least).
template <class T>
bool ReadFloatText(std::string_view text, T& out) {
  // std::from_chars takes no leading '+', though a typed number may have one.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used and the result finite. from_chars reads "inf" and "nan" as well;
  // those return false here and are left to SetAsExtended.
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

void TFloatField::SetAsString(const std::string& value) {
  if (Trim(value).empty()) return Clear();
  std::string number;
  long double v = 0;
  // From here on `number` has '.' as its decimal point whatever the locale, which the decimal and
  // from_chars paths below rely on.
  if (!NumberTextOfInput(value, number) || !TextToLongDouble(number, v))
    throw EConvertError("'" + value + "' is not a valid floating point value");
  // Money and decimals are handed on as text before the long double is used, so their digits are
  // not rounded in binary first.
  if (DataType() == ftBCD) return SetCurrencyText(number);
  if (DataType() == ftExtended && WriteDecimalText(number)) return;
  // A double or a single is read from the text at its own precision, rounded
  // once: through the long double, "100000000000000000000000.748" rounded
  // twice, to the double below it.
  if (DataType() == ftFloat) {
    double d;
    if (ReadFloatText(number, d)) return SetData(&d);
  } else if (DataType() == ftSingle) {
    float f;
    // Text that no single holds, such as "1e39", fails here and goes on to SetAsExtended, which
    // raises the range error.
    if (ReadFloatText(number, f)) return SetData(&f);
  }
  SetAsExtended(v);
}

// Money is rounded once, from the number's decimal text: by the dataset to
// the places its column keeps, else to a currency's four.
void TFloatField::SetCurrencyText(const std::string& number) {
  // When the dataset does not take the text, 1.23456 becomes 1.2346 on the next line and is stored
  // as the count 12346.
  if (WriteDecimalText(number)) return;
  SetAsCurrency(CurrencyOf(number));
}

Variant TFloatField::AsVariant() const {
  if (IsNull()) return Variant::Null();
  // An ftBCD value leaves as a currency and keeps its places. Other types leave as a double, an
  // ftExtended among them, which is why CopyValueFrom tries the exact text before it asks for a
  // variant.
  if (DataType() == ftBCD) return Variant(AsCurrency());
  return Variant(AsFloat());
}

// --- TBooleanField --------------------------------------------------------

TBooleanField::TBooleanField(TComponent* owner) : TField(owner, ftBoolean) {}

bool TBooleanField::AsBoolean() const {
  TFieldScalarBuffer b;
  // The native form is a 16-bit integer, and anything but 0 is true. Null reads as false.
  return ReadValue(b) && b.As<std::int16_t>() != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
  // True is stored as -1, all 16 bits set.
  const std::int16_t v = value ? -1 : 0;
  SetData(&v);
}

std::string TBooleanField::AsString() const {
  if (IsNull()) return {};
  return AsBoolean() ? "True" : "False";
}

void TBooleanField::SetAsString(const std::string& value) {
  const std::string text = AnsiUpperCase(Trim(value));
  if (text.empty()) return Clear();
  // The whole word must match, in any letter case. "Yep" is refused here, though a string field
  // holding it reads as true.
  if (text == "TRUE" || text == "T" || text == "YES" || text == "Y" || text == "1") return SetAsBoolean(true);
  if (text == "FALSE" || text == "F" || text == "NO" || text == "N" || text == "0")
    return SetAsBoolean(false);
  InvalidValue(value, *this);
}

Variant TBooleanField::AsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(AsBoolean());
}

// --- TDateTimeField -------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner, ftDateTime) {}
TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner, type) {}

int TDateTimeField::DataSize() const {
  // A date-time is a double and takes 8 bytes; a date or a time alone is a 32-bit integer and
  // takes 4.
  return DataType() == ftDateTime ? 8 : 4;
}

TDateTime TDateTimeField::AsDateTime() const {
  TFieldScalarBuffer b;
  if (!ReadValue(b)) return 0;
  switch (DataType()) {
    case ftDate:
      // An ftDate holds a day number alone, so the time part is given as 0 milliseconds.
      return TimeStampToDateTime({0, b.As<std::int32_t>()});
    case ftTime:
      // An ftTime holds milliseconds since midnight. DateDelta is the day on which TDateTime
      // counts 0, so only the fraction of a day is left: 43200000 gives 0.5, noon.
      return TimeStampToDateTime({b.As<std::int32_t>(), DateDelta});
    default:
      return TimeStampToDateTime(MSecsToTimeStamp(b.As<double>()));
  }
}

void TDateTimeField::SetAsDateTime(TDateTime value) {
  // The value is split into day and milliseconds, and a date or time field stores just its own
  // part: a date field drops the time of day, a time field drops the day.
  const TTimeStamp ts = DateTimeToTimeStamp(value);
  switch (DataType()) {
    case ftDate:
      return SetData(&ts.Date);
    case ftTime:
      return SetData(&ts.Time);
    default: {
      const double ms = TimeStampToMSecs(ts);
      return SetData(&ms);
    }
  }
}

std::string TDateTimeField::AsString() const {
  if (IsNull()) return {};
  switch (DataType()) {
    case ftDate:
      return DateToStr(AsDateTime());
    case ftTime:
      return TimeToStr(AsDateTime());
    default:
      return DateTimeToStr(AsDateTime());
  }
}

void TDateTimeField::SetAsString(const std::string& value) {
  // Blank text is null; other text goes to the reader that matches the field's type, as AsString
  // picks its writer.
  if (Trim(value).empty()) return Clear();
  switch (DataType()) {
    case ftDate:
      return SetAsDateTime(StrToDate(value));
    case ftTime:
      return SetAsDateTime(StrToTime(value));
    default:
      return SetAsDateTime(StrToDateTime(value));
  }
}

Variant TDateTimeField::AsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant::FromDateTime(AsDateTime());
}

// --- TBytesField ----------------------------------------------------------

TBytesField::TBytesField(TComponent* owner) : TField(owner, ftBytes) {
  SetSize(16);
}
TBytesField::TBytesField(TComponent* owner, TFieldType type) : TField(owner, type) {
  SetSize(16);
}

int TBytesField::DataSize() const {
  // An ftVarBytes value starts with a 2-byte length: a size of 16 takes 18 bytes.
  return DataType() == ftVarBytes ? Size() + 2 : Size();
}

TBytes TBytesField::AsBytes() const {
  static thread_local std::vector<std::uint8_t> b;
  if (!ReadValue(b)) return {};
  // A fixed field gives exactly Size() bytes, padding included. The shared buffer may be longer,
  // so its own length must not be used.
  if (DataType() != ftVarBytes) return TBytes(b.begin(), b.begin() + Size());
  // The stored length is held to Size(): a prefix of 40 in a field of 16 yields 16 bytes, and the
  // copy stays within the value's own room.
  const auto len = std::min<std::size_t>(ReadAs<std::uint16_t>(b), static_cast<std::size_t>(Size()));
  return TBytes(b.begin() + 2, b.begin() + 2 + static_cast<std::ptrdiff_t>(len));
}

void TBytesField::SetAsBytes(const TBytes& value) {
  if (DataType() != ftVarBytes) {
    TBytes buffer(value);
    // A fixed field is brought to its size: 3 bytes into a field of 16 get 13 zeros after them,
    // and a longer value loses its end.
    buffer.resize(static_cast<std::size_t>(Size()), 0);
    return SetData(buffer.data());
  }
  // A value longer than the field is cut to Size(), and the prefix records the length that is
  // really stored.
  const auto len =
      static_cast<std::uint16_t>(std::min<std::size_t>(value.size(), static_cast<std::size_t>(Size())));
  TBytes buffer(static_cast<std::size_t>(len) + 2);
  // The length is written in the machine's byte order, as AsBytes reads it back.
  std::memcpy(buffer.data(), &len, 2);
  if (len) std::memcpy(buffer.data() + 2, value.data(), len);
  SetData(buffer.data());
}

std::string TBytesField::AsString() const {
  const TBytes b = AsBytes();
  return std::string(b.begin(), b.end());
}
void TBytesField::SetAsString(const std::string& value) {
  SetAsBytes(TBytes(value.begin(), value.end()));
}

Variant TBytesField::AsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant::FromBytes(AsBytes());
}

// --- TBlobField -----------------------------------------------------------

TBlobField::TBlobField(TComponent* owner) : TField(owner, ftBlob) {}
TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner, type) {}

TBytes TBlobField::AsBytes() const {
  // A field with no dataset, or whose dataset is closed, gives an empty value and no error, while
  // SetAsBytes raises one when there is no dataset.
  if (!DataSet() || !DataSet()->Active()) return {};
  auto stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  TBytes bytes(static_cast<std::size_t>(stream->Size()));
  stream->SetPosition(0);
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

void TBlobField::SetAsBytes(const TBytes& value) {
  if (!DataSet()) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
  // Opening for writing replaces the stored object, so the stream is made even for an empty value,
  // with nothing written to it.
  auto stream = DataSet()->CreateBlobStream(this, bmWrite);
  if (!value.empty()) stream->WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
}

std::string TBlobField::AsString() const {
  const TBytes b = AsBytes();
  return std::string(b.begin(), b.end());
}
void TBlobField::SetAsString(const std::string& value) {
  SetAsBytes(TBytes(value.begin(), value.end()));
}

Variant TBlobField::AsVariant() const {
  if (IsNull()) return Variant::Null();
  // Blobs and graphics go out as bytes, the other large types as text. For a wide memo that text
  // is UTF-8, through its own AsString.
  if (DataType() == ftBlob || DataType() == ftGraphic) return Variant::FromBytes(AsBytes());
  return Variant(AsString());
}

void TBlobField::Clear() {
  SetData(nullptr);
}

int TBlobField::BlobSize() const {
  // Reads the whole object to learn its length, so a caller that needs the bytes as well does
  // better to fetch them once with AsBytes.
  return static_cast<int>(AsBytes().size());
}

void TBlobField::LoadFromStream(TStream& stream) {
  // Takes what lies between the stream's position and its end, without rewinding. The bytes are
  // read in full before the field is touched, so a failed read leaves the old value.
  TBytes bytes(static_cast<std::size_t>(stream.Size() - stream.Position()));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  SetAsBytes(bytes);
}

void TBlobField::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TBlobField::SaveToStream(TStream& stream) const {
  const TBytes bytes = AsBytes();
  // Written at the stream's present position; an empty or null field adds nothing.
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TBlobField::SaveToFile(const std::string& fileName) const {
  // The file is created before the value is read, and so exists even when the field is empty.
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// A wide memo's stream carries UTF-16 code units.
std::u16string TWideMemoField::AsWideString() const {
  const TBytes b = AsBytes();
  // Two bytes make one unit, and an odd byte at the end is dropped: 5 bytes give 2 units.
  std::u16string text(b.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), b.data(), text.size() * 2);
  return text;
}

void TWideMemoField::SetAsWideString(const std::u16string& value) {
  TBytes b(value.size() * 2);
  if (!b.empty()) std::memcpy(b.data(), value.data(), b.size());
  SetAsBytes(b);
}

std::string TWideMemoField::AsString() const {
  return Utf16ToUtf8(AsWideString());
}
void TWideMemoField::SetAsString(const std::string& value) {
  SetAsWideString(Utf8ToUtf16(value));
}

// --- creation and the field list -------------------------------------------

TField* CreateFieldOfType(TFieldType type, TComponent* owner) {
  // The new field belongs to `owner`. Some types share a class and take on its type: ftFixedChar
  // becomes an ftString field, ftFixedWideChar an ftWideString and ftTimeStamp an ftDateTime, so
  // DataType() may differ from the type asked for.
  switch (type) {
    case ftString:
    case ftFixedChar:
      return new TStringField(owner);
    case ftGuid:
      return new TGuidField(owner);
    case ftWideString:
    case ftFixedWideChar:
      return new TWideStringField(owner);
    case ftInteger:
      return new TIntegerField(owner);
    case ftSmallint:
      return new TSmallintField(owner);
    case ftWord:
      return new TWordField(owner);
    case ftShortint:
      return new TShortintField(owner);
    case ftByte:
      return new TByteField(owner);
    case ftLongWord:
      return new TLongWordField(owner);
    case ftAutoInc:
      return new TAutoIncField(owner);
    case ftLargeint:
      return new TLargeintField(owner);
    case ftFloat:
      return new TFloatField(owner);
    case ftCurrency:
      return new TCurrencyField(owner);
    case ftSingle:
      return new TSingleField(owner);
    case ftExtended:
      return new TExtendedField(owner);
    case ftBCD:
      return new TBCDField(owner);
    case ftBoolean:
      return new TBooleanField(owner);
    case ftDate:
      return new TDateField(owner);
    case ftTime:
      return new TTimeField(owner);
    case ftDateTime:
    case ftTimeStamp:
      return new TDateTimeField(owner);
    case ftBytes:
      return new TBytesField(owner);
    case ftVarBytes:
      return new TVarBytesField(owner);
    case ftBlob:
      return new TBlobField(owner);
    case ftGraphic:
      return new TGraphicField(owner);
    case ftMemo:
    case ftFmtMemo:
      return new TMemoField(owner);
    case ftWideMemo:
      return new TWideMemoField(owner);
    default:
      // A type with no class of its own, such as ftFMTBcd, gets a variant field that is told the
      // type asked for.
      return new TVariantField(owner, type);
  }
}

TField* TFields::FindField(const std::string& name) const {
  for (TField* f : FList)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  // The call does not return, so the result is not null. The error carries the dataset's name in
  // front when it has one.
  if (!f) DatabaseErrorFmt(SFieldNotFound, name, FDataSet);
  return f;
}

TField* TFields::FieldByNumber(int fieldNo) const {
  for (TField* f : FList)
    if (f->FieldNo() == fieldNo) return f;
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (FList[i] == field) return static_cast<int>(i);
  return -1;
}

void TFields::Add(TField* field) {
  // Names are compared without regard to letter case, and fields with no name yet are let in
  // without a check. The error comes before the push, so a refused field leaves the list as it
  // was.
  if (!field->FieldName().empty() && FindField(field->FieldName()))
    DatabaseErrorFmt(SDuplicateFieldName, field->FieldName(), FDataSet);
  FList.push_back(field);
}

void TFields::Remove(TField* field) {
  // A field that is not in the list is ignored. The field itself is not deleted, since the list
  // does not own it; the fields after it move down by one index.
  const int i = IndexOf(field);
  if (i >= 0) FList.erase(FList.begin() + i);
}

}  // namespace tmx
