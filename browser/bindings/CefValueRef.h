// Wrappers of the engine's structured values: a variant value, a list, a
// dictionary and a block of bytes. Creators answer null when the engine
// library is not loaded.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

// Wraps one cef_value_t, a holder for a single piece of data whose type changes with the setter
// last used. Reference counting comes from the base and the calls go through Value().
class TCefValueRef : public TCefBaseRefCountedRef, public ICefValue {
 public:
  // Stores an untyped pointer that Value() later casts without a check; a pointer to another
  // engine structure would be called through the wrong table.
  explicit TCefValueRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefValue> UnWrap(void* aData);
  // Makes a new engine value, to be filled through a setter or placed in a container with
  // SetValue.
  static Ref<ICefValue> New();

  // Data that belongs to a list or dictionary can become invalid when that owner is changed or
  // destroyed, even though this wrapper still exists. Ask before using a wrapper kept for long.
  bool IsValid() override;
  // True when another object, such as a list, holds the data. The container setters use this state
  // to choose between taking the data over and copying it.
  bool IsOwned() override;
  // On read-only data the setters answer false and change nothing; Copy() gives a version that can
  // be edited.
  bool IsReadOnly() override;
  bool IsSame(const Ref<ICefValue>& aThat) override;
  bool IsEqual(const Ref<ICefValue>& aThat) override;
  Ref<ICefValue> Copy() override;
  TCefValueType GetType() override;
  bool GetBool() override;
  int GetInt() override;
  double GetDouble() override;
  std::string GetString() override;
  Ref<ICefBinaryValue> GetBinary() override;
  Ref<ICefDictionaryValue> GetDictionary() override;
  Ref<ICefListValue> GetList() override;
  bool SetNull() override;
  bool SetBool(bool aValue) override;
  bool SetInt(int aValue) override;
  bool SetDouble(double aValue) override;
  bool SetString(const std::string& aValue) override;
  bool SetBinary(const Ref<ICefBinaryValue>& aValue) override;
  bool SetDictionary(const Ref<ICefDictionaryValue>& aValue) override;
  bool SetList(const Ref<ICefListValue>& aValue) override;

 protected:
  // Protected so that outside code cannot delete a wrapper directly or put one on the stack: its
  // life ends through its reference count.
  ~TCefValueRef() override = default;

 private:
  // The single place where the pointer of the base gets its type. The methods use it twice in a
  // call, once to find the function and once as the structure's own argument.
  cef_value_t* Value() const { return DataAs<cef_value_t>(); }
};

// Wraps one cef_list_value_t, whose places are numbered from 0 and may each hold a different type.
// Getters of nested containers refer to data inside the list rather than copying it.
class TCefListValueRef : public TCefBaseRefCountedRef, public ICefListValue {
 public:
  explicit TCefListValueRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefListValue> UnWrap(void* aData);
  static Ref<ICefListValue> New();

  bool IsValid() override;
  bool IsOwned() override;
  bool IsReadOnly() override;
  bool IsSame(const Ref<ICefListValue>& aThat) override;
  bool IsEqual(const Ref<ICefListValue>& aThat) override;
  Ref<ICefListValue> Copy() override;
  // Useful before filling a list of known length, since each index then exists before it is set.
  bool SetSize(std::size_t aSize) override;
  std::size_t GetSize() override;
  bool Clear() override;
  bool Remove(std::size_t aIndex) override;
  TCefValueType GetType(std::size_t aIndex) override;
  Ref<ICefValue> GetValue(std::size_t aIndex) override;
  bool GetBool(std::size_t aIndex) override;
  int GetInt(std::size_t aIndex) override;
  double GetDouble(std::size_t aIndex) override;
  std::string GetString(std::size_t aIndex) override;
  Ref<ICefBinaryValue> GetBinary(std::size_t aIndex) override;
  Ref<ICefDictionaryValue> GetDictionary(std::size_t aIndex) override;
  Ref<ICefListValue> GetList(std::size_t aIndex) override;
  bool SetValue(std::size_t aIndex, const Ref<ICefValue>& aValue) override;
  bool SetNull(std::size_t aIndex) override;
  bool SetBool(std::size_t aIndex, bool aValue) override;
  bool SetInt(std::size_t aIndex, int aValue) override;
  bool SetDouble(std::size_t aIndex, double aValue) override;
  bool SetString(std::size_t aIndex, const std::string& aValue) override;
  bool SetBinary(std::size_t aIndex, const Ref<ICefBinaryValue>& aValue) override;
  bool SetDictionary(std::size_t aIndex, const Ref<ICefDictionaryValue>& aValue) override;
  bool SetList(std::size_t aIndex, const Ref<ICefListValue>& aValue) override;

 protected:
  ~TCefListValueRef() override = default;

 private:
  cef_list_value_t* List() const { return DataAs<cef_list_value_t>(); }
};

// Wraps one cef_dictionary_value_t, which maps text keys to values of mixed types. Its methods
// mirror those of the list with a key in place of the index, and nested containers again refer to
// data held inside.
class TCefDictionaryValueRef : public TCefBaseRefCountedRef, public ICefDictionaryValue {
 public:
  explicit TCefDictionaryValueRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefDictionaryValue> UnWrap(void* aData);
  static Ref<ICefDictionaryValue> New();

  bool IsValid() override;
  // The lower-case first letter has to match the interface: because of override, renaming it here
  // alone stops the build.
  bool isOwned() override;
  bool IsReadOnly() override;
  bool IsSame(const Ref<ICefDictionaryValue>& aThat) override;
  bool IsEqual(const Ref<ICefDictionaryValue>& aThat) override;
  // Unlike the other Copy methods, this one can thin out the result, so with the flag set the copy
  // may not be IsEqual to its source.
  Ref<ICefDictionaryValue> Copy(bool aExcludeEmptyChildren) override;
  std::size_t GetSize() override;
  bool Clear() override;
  bool HasKey(const std::string& aKey) override;
  // Adds the keys after the lines the list already holds; a null list gives
  // false without a call.
  bool GetKeys(TStrings* aKeys) override;
  bool Remove(const std::string& aKey) override;
  TCefValueType GetType(const std::string& aKey) override;
  Ref<ICefValue> GetValue(const std::string& aKey) override;
  bool GetBool(const std::string& aKey) override;
  int GetInt(const std::string& aKey) override;
  double GetDouble(const std::string& aKey) override;
  std::string GetString(const std::string& aKey) override;
  Ref<ICefBinaryValue> GetBinary(const std::string& aKey) override;
  Ref<ICefDictionaryValue> GetDictionary(const std::string& aKey) override;
  Ref<ICefListValue> GetList(const std::string& aKey) override;
  bool SetValue(const std::string& aKey, const Ref<ICefValue>& aValue) override;
  bool SetNull(const std::string& aKey) override;
  bool SetBool(const std::string& aKey, bool aValue) override;
  bool SetInt(const std::string& aKey, int aValue) override;
  bool SetDouble(const std::string& aKey, double aValue) override;
  bool SetString(const std::string& aKey, const std::string& aValue) override;
  bool SetBinary(const std::string& aKey, const Ref<ICefBinaryValue>& aValue) override;
  bool SetDictionary(const std::string& aKey, const Ref<ICefDictionaryValue>& aValue) override;
  bool SetList(const std::string& aKey, const Ref<ICefListValue>& aValue) override;

 protected:
  ~TCefDictionaryValueRef() override = default;

 private:
  cef_dictionary_value_t* Dict() const { return DataAs<cef_dictionary_value_t>(); }
};

// Wraps one cef_binary_value_t. It has no setters: the bytes are fixed at creation, and other
// content needs a new object.
class TCefBinaryValueRef : public TCefBaseRefCountedRef, public ICefBinaryValue {
 public:
  explicit TCefBinaryValueRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefBinaryValue> UnWrap(void* aData);
  // aDataSize counts bytes, and aData must be readable for that whole length.
  static Ref<ICefBinaryValue> New(const void* aData, std::size_t aDataSize);

  bool IsValid() override;
  bool IsOwned() override;
  bool IsSame(const Ref<ICefBinaryValue>& aThat) override;
  bool IsEqual(const Ref<ICefBinaryValue>& aThat) override;
  Ref<ICefBinaryValue> Copy() override;
  std::size_t GetSize() override;
  // GetSize gives the buffer length needed to read everything in one call with an offset of 0.
  std::size_t GetData(void* aBuffer, std::size_t aBufferSize, std::size_t aDataOffset) override;

 protected:
  ~TCefBinaryValueRef() override = default;

 private:
  cef_binary_value_t* Binary() const { return DataAs<cef_binary_value_t>(); }
};

}  // namespace tmx
