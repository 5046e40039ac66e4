// In-memory large objects: binary (TZAbstractBlob), character
// (TZAbstractCLob, which converts itself between code pages on reading) and
// their lazily loaded forms whose content a driver fetches on first use.
#pragma once

#include <cstdint>

#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TZAbstractBlob : public RefCounted, public virtual IZBlob {
 public:
  // NULL.
  TZAbstractBlob() = default;
  // CreateWithStream: the stream's whole content (nullptr: NULL).
  explicit TZAbstractBlob(TStream* Stream);
  // CreateWithData: Size bytes copied from Data (0: empty, -1: NULL).
  TZAbstractBlob(const void* Data, std::int32_t Size);

  static Ref<TZAbstractBlob> CreateWithStream(TStream* Stream);
  static Ref<TZAbstractBlob> CreateWithData(const void* Data, std::int32_t Size);

  bool IsEmpty() override;
  bool IsUpdated() override { return FUpdated; }
  bool IsClob() override { return false; }
  int Length() override;
  RawByteString GetString() override;
  void SetString(const RawByteString& Value) override;
  TBytes GetBytes() override;
  void SetBytes(const TBytes& Value) override;
  TStreamPtr GetStream() override;
  void SetStream(TStream* Value) override;
  void* GetBuffer() override;
  void SetBuffer(const void* Buffer, int Length) override;
  void SetBlobData(void* Buffer, std::uint32_t Len) override;
  void Clear() override;
  Ref<IZBlob> Clone(bool Empty = false) override;
  RawByteString GetRawByteString() override;
  void SetRawByteString(const RawByteString& Value, std::uint16_t CodePage) override;
  AnsiString GetAnsiString() override;
  void SetAnsiString(const AnsiString& Value) override;
  UTF8String GetUTF8String() override;
  void SetUTF8String(const UTF8String& Value) override;
  void SetUnicodeString(const UnicodeString& Value) override;
  UnicodeString GetUnicodeString() override;
  void SetStream(TStream* Value, std::uint16_t CodePage) override;
  TStreamPtr GetRawByteStream() override;
  TStreamPtr GetAnsiStream() override;
  TStreamPtr GetUTF8Stream() override;
  TStreamPtr GetUnicodeStream() override;
  const char* GetPAnsiChar(std::uint16_t CodePage) override;
  void SetPAnsiChar(const char* Buffer, std::uint16_t CodePage, std::uint32_t Len) override;
  const char16_t* GetPWideChar() override;
  void SetPWideChar(const char16_t* Buffer, std::uint32_t Len) override;
  void** GetBufferAddress() override { return &FBlobData; }
  std::int32_t* GetLengthAddress() override { return &FBlobSize; }
  void SetBlobData(void* Buffer, std::uint32_t Len, std::uint16_t CodePage) override;

 protected:
  ~TZAbstractBlob() override;

  virtual void InternalClear();
  [[noreturn]] static void RaiseBinaryMode();
  // Replaces the block by a copy of Len bytes (plus Extra zero bytes).
  void StoreCopy(const void* Data, std::int64_t Len, std::int64_t Extra = 0);
  void ReadStream(TStream* Stream);

  void* FBlobData = nullptr;  // std::malloc'ed, owned
  std::int32_t FBlobSize = -1;
  bool FUpdated = false;
};

class TZAbstractCLob : public TZAbstractBlob {
 public:
  // CreateWithStream: an in-memory stream's block from its start.
  TZAbstractCLob(TStream* Stream, std::uint16_t CodePage, PZConSettings ConSettings);
  // CreateWithData (8-bit text; CodePage $FFFF: detect it; nullptr: NULL).
  TZAbstractCLob(const char* Data, std::uint32_t Len, std::uint16_t CodePage, PZConSettings ConSettings);
  // CreateWithData (UTF-16 text; nullptr: empty).
  TZAbstractCLob(const char16_t* Data, std::uint32_t Len, PZConSettings ConSettings);

  static Ref<TZAbstractCLob> CreateWithStream(TStream* Stream, std::uint16_t CodePage,
                                              PZConSettings ConSettings);
  static Ref<TZAbstractCLob> CreateWithData(const char* Data, std::uint32_t Len, std::uint16_t CodePage,
                                            PZConSettings ConSettings);
  static Ref<TZAbstractCLob> CreateWithData(const char16_t* Data, std::uint32_t Len,
                                            PZConSettings ConSettings);

  bool IsClob() override { return true; }
  int Length() override;
  RawByteString GetString() override { return GetRawByteString(); }
  TBytes GetBytes() override;
  void SetBytes(const TBytes& Value) override;
  void SetBuffer(const void* Buffer, int Length) override;
  TStreamPtr GetStream() override;
  void SetStream(TStream* Value) override;
  Ref<IZBlob> Clone(bool Empty = false) override;
  RawByteString GetRawByteString() override;
  void SetRawByteString(const RawByteString& Value, std::uint16_t CodePage) override;
  AnsiString GetAnsiString() override;
  void SetAnsiString(const AnsiString& Value) override;
  UTF8String GetUTF8String() override;
  void SetUTF8String(const UTF8String& Value) override;
  void SetUnicodeString(const UnicodeString& Value) override;
  UnicodeString GetUnicodeString() override;
  void SetStream(TStream* Value, std::uint16_t CodePage) override;
  TStreamPtr GetRawByteStream() override;
  TStreamPtr GetAnsiStream() override;
  TStreamPtr GetUTF8Stream() override;
  TStreamPtr GetUnicodeStream() override;
  const char* GetPAnsiChar(std::uint16_t CodePage) override;
  void SetPAnsiChar(const char* Buffer, std::uint16_t CodePage, std::uint32_t Len) override;
  const char16_t* GetPWideChar() override;
  void SetPWideChar(const char16_t* Buffer, std::uint32_t Len) override;
  using TZAbstractBlob::SetBlobData;
  void SetBlobData(void* Buffer, std::uint32_t Len, std::uint16_t CodePage) override;

  std::uint16_t CurrentCodePage() const { return FCurrentCodePage; }

 protected:
  explicit TZAbstractCLob(PZConSettings ConSettings) : FConSettings(ConSettings) {}

  void InternalSetRawByteString(const RawByteString& Value, std::uint16_t CodePage);
  void InternalSetAnsiString(const AnsiString& Value);
  void InternalSetUTF8String(const UTF8String& Value);
  void InternalSetUnicodeString(const UnicodeString& Value);
  void InternalSetPWideChar(const char16_t* Buffer, std::uint32_t Len);
  void InternalSetPAnsiChar(const char* Buffer, std::uint16_t CodePage, std::uint32_t Len);

  std::uint16_t ClientCP() const;
  bool IsUTF16() const;
  // The stored text decoded to UTF-16.
  UnicodeString StoredText() const;
  // The stored text in CodePage, stored back in that code page when it had
  // to be converted.
  RawByteString ConvertedTo(std::uint16_t CodePage);
  TStreamPtr StreamOf(std::int64_t Bytes) const;

  std::uint16_t FCurrentCodePage = zCP_NONE;
  PZConSettings FConSettings = nullptr;  // not owned
};

// A binary large object that a driver loads on first use.
class TZAbstractUnCachedBlob : public TZAbstractBlob, public virtual IZUnCachedLob {
 public:
  using TZAbstractBlob::TZAbstractBlob;

  bool IsEmpty() override;
  int Length() override;
  RawByteString GetString() override;
  TBytes GetBytes() override;
  TStreamPtr GetStream() override;
  void* GetBuffer() override;
  Ref<IZBlob> Clone(bool Empty = false) override;
  void FlushBuffer() override;

  bool Loaded() const { return FLoaded; }

 protected:
  // Fetches the content; drivers override it and call the base at the end.
  virtual void ReadLob() { FLoaded = true; }
  // Sends the content to the server (nothing in the base).
  virtual void WriteLob() {}
  void LoadIfNeeded();

  bool FLoaded = false;
};

// A character large object that a driver loads on first use.
class TZAbstractUnCachedCLob : public TZAbstractCLob, public virtual IZUnCachedLob {
 public:
  using TZAbstractCLob::TZAbstractCLob;

  bool IsEmpty() override;
  int Length() override;
  RawByteString GetRawByteString() override;
  AnsiString GetAnsiString() override;
  UTF8String GetUTF8String() override;
  UnicodeString GetUnicodeString() override;
  TStreamPtr GetStream() override;
  TStreamPtr GetRawByteStream() override;
  TStreamPtr GetAnsiStream() override;
  TStreamPtr GetUTF8Stream() override;
  TStreamPtr GetUnicodeStream() override;
  const char* GetPAnsiChar(std::uint16_t CodePage) override;
  const char16_t* GetPWideChar() override;
  void* GetBuffer() override;
  Ref<IZBlob> Clone(bool Empty = false) override;
  void FlushBuffer() override;

  bool Loaded() const { return FLoaded; }

 protected:
  explicit TZAbstractUnCachedCLob(PZConSettings ConSettings) : TZAbstractCLob(ConSettings) {}
  virtual void ReadLob() { FLoaded = true; }
  virtual void WriteLob() {}
  void LoadIfNeeded();

  bool FLoaded = false;
};

}  // namespace tmx
