// Error objects of the database library and the root of its reference-counted
// object model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes/Exception.h"
#include "platform/classes/RefCounted.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Types.h"

namespace tmx {

// Driver-specific details attached to an exception. A subclass returns an
// independent copy of itself from Clone.
class TZExceptionSpecificData {
 public:
  virtual ~TZExceptionSpecificData() = default;
  virtual std::unique_ptr<TZExceptionSpecificData> Clone() const = 0;
};

// Base of the database library's errors: a message (UTF-8), the server's error
// code and, where the database has one, its state text (SQLSTATE).
//
// The constructors stand for Create (message; code -1), CreateWithCode,
// CreateWithStatus (code 0) and CreateWithCodeAndStatus; copying is CreateClone
// (the specific data is cloned).
class EZSQLThrowable : public Exception {
 public:
  explicit EZSQLThrowable(const std::string& Msg);
  EZSQLThrowable(int ErrorCode, const std::string& Msg);
  EZSQLThrowable(const std::string& StatusCode, const std::string& Msg);
  EZSQLThrowable(int ErrorCode, const std::string& StatusCode, const std::string& Msg);
  // The same with the library's UTF-16 text (kept as UTF-8).
  explicit EZSQLThrowable(const UnicodeString& Msg);
  EZSQLThrowable(int ErrorCode, const UnicodeString& Msg);
  EZSQLThrowable(const UnicodeString& StatusCode, const UnicodeString& Msg);
  EZSQLThrowable(int ErrorCode, const UnicodeString& StatusCode, const UnicodeString& Msg);
  EZSQLThrowable(const EZSQLThrowable& E);
  EZSQLThrowable& operator=(const EZSQLThrowable& E);
  ~EZSQLThrowable() override;

  int ErrorCode() const noexcept { return FErrorCode; }
  const std::string& StatusCode() const noexcept { return FStatusCode; }
  TZExceptionSpecificData* SpecificData() const noexcept { return FSpecificData.get(); }
  // Attaches driver-specific details (owned by the exception from then on).
  void SetSpecificData(std::unique_ptr<TZExceptionSpecificData> Data) { FSpecificData = std::move(Data); }

  const char* ClassName() const noexcept override { return "EZSQLThrowable"; }

 private:
  int FErrorCode;
  std::string FStatusCode;
  std::unique_ptr<TZExceptionSpecificData> FSpecificData;
};

// Raised for database errors.
class EZSQLException : public EZSQLThrowable {
 public:
  using EZSQLThrowable::EZSQLThrowable;
  const char* ClassName() const noexcept override { return "EZSQLException"; }
};

// The type of warnings that connections and statements report.
class EZSQLWarning : public EZSQLThrowable {
 public:
  using EZSQLThrowable::EZSQLThrowable;
  const char* ClassName() const noexcept override { return "EZSQLWarning"; }
};

// The identity of the root interface itself.
inline constexpr TGUID IID_IInterface = MakeGuid("00000000-0000-0000-C000-000000000046");

// Identity, hashing, cloning and text form of the library's counted objects.
class IZObject : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("EF46E5F7-00CF-4DDA-BED0-057D6686AEE0");
  virtual bool Equals(const Ref<IInterface>& Value) const = 0;
  virtual int GetHashCode() const = 0;
  virtual Ref<IInterface> Clone() const = 0;
  virtual UnicodeString ToString() const = 0;
  virtual bool InstanceOf(const TGUID& IId) const = 0;
};

// Tag: the object compares by value in Equals.
class IZComparable : public virtual IZObject {
 public:
  static constexpr TGUID IID = MakeGuid("04112081-F07B-4BBF-A757-817816EB67C1");
};

// Tag: the object supports Clone.
class IZClonnable : public virtual IZObject {
 public:
  static constexpr TGUID IID = MakeGuid("ECB7F3A4-7B2E-4130-BA66-54A2D43C0149");
};

// True when Iid is the identity of one of the interfaces I.
template <class... I>
constexpr bool GuidIsOneOf(const TGUID& Iid) {
  return ((Iid == I::IID) || ...);
}

// Base of the library's counted utility objects. Equality is identity, the
// hash is the address, cloning is refused, the text is "ClassName <address>".
//
// InstanceOf answers through ImplementsGuid: a class that implements further
// interfaces overrides it, naming them and asking its parent for the rest.
class TZAbstractObject : public RefCounted, public virtual IZObject {
 public:
  bool Equals(const Ref<IInterface>& Value) const override;
  int GetHashCode() const override;
  Ref<IInterface> Clone() const override;
  UnicodeString ToString() const override;
  bool InstanceOf(const TGUID& IId) const final { return ImplementsGuid(IId); }

  // The class name without namespace ("TZCollection").
  std::string ClassName() const;

 protected:
  TZAbstractObject() = default;
  ~TZAbstractObject() override = default;
  virtual bool ImplementsGuid(const TGUID& IId) const;
};

// Read-only stream of UTF-16 characters over a string that the stream does not
// own; the base of the tokenizer's input stream. Reads go one character (two
// bytes) at a time; Seek moves by byte offsets (soEnd counts from the last
// character) and stays within the text.
class TZCharReaderStream : public TStream {
 public:
  TZCharReaderStream() = default;

  // The string must outlive the stream's use.
  void SetBuffer(const UnicodeString& Buffer);
  // Copies one character when Count is 2 and a character remains; returns the
  // bytes copied (2 or 0).
  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override { return (fEnd - fStart) * static_cast<std::int64_t>(sizeof(char16_t)); }
  // Both raise "Unsupported operation": the stream is read-only.
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  void SetSize(std::int64_t NewSize) override;

  // Number of characters left to read.
  std::int64_t Remaining() const { return fEnd - fCurrent; }

 protected:
  const char16_t* fStart = nullptr;
  const char16_t* fEnd = nullptr;
  const char16_t* fCurrent = nullptr;
};

}  // namespace tmx
