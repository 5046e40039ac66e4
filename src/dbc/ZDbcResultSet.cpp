/*
 * Holds large values, binary or text, in one malloc'ed block with a byte size beside it, and hands
 * them out as strings, byte arrays, streams or raw pointers. A size of -1 stands for NULL, 0 or
 * more for a value. Text stored here gets a zero terminator that the size counts, and the object
 * remembers its code page; a text getter that needs another page converts the stored block in
 * place. The setters mark the value as updated, while conversions for reading leave that mark
 * alone. The uncached variants fetch through ReadLob on first use and can drop the value again
 * unless it was edited.
 */
#include "src/dbc/ZDbcResultSet.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Besides choosing conversions, this decides the layout of a stored text: units of two bytes with
// a terminator of two, against a terminator of one byte for every other page.
bool IsUnicodeCP(std::uint16_t CP) {
  return CP == zCP_UTF16 || CP == zCP_UTF16BE;
}

// Whether text in From must be converted to be read in To.
bool NeedsConversion(std::uint16_t From, std::uint16_t To) {
  if (From == To || From == zCP_us_ascii || To == zCP_us_ascii) return false;
  return !(IsUnicodeCP(From) && IsUnicodeCP(To));
}

// Stream getters return this for NULL and for zero-length values alike, so a caller gets a stream
// object in both cases and must ask IsEmpty to tell them apart.
TStreamPtr EmptyStream() {
  return std::make_unique<TMemoryStream>();
}

[[noreturn]] void RaiseNoBuffer() {
  throw Exception("A positive length needs a buffer");
}

}  // namespace

// ---------------------------------------------------------------------------
// TZAbstractBlob
// ---------------------------------------------------------------------------

TZAbstractBlob::TZAbstractBlob(TStream* Stream) {
  ReadStream(Stream);
}

TZAbstractBlob::TZAbstractBlob(const void* Data, std::int32_t Size) {
  // Checked before anything is stored. A Size of 0 with a null Data is a valid zero-length value,
  // and any negative Size becomes the NULL marker -1.
  if (Size > 0 && Data == nullptr) RaiseNoBuffer();
  FBlobSize = Size < 0 ? -1 : Size;
  if (Size > 0) StoreCopy(Data, Size);
}

Ref<TZAbstractBlob> TZAbstractBlob::CreateWithStream(TStream* Stream) {
  return Ref<TZAbstractBlob>::Adopt(new TZAbstractBlob(Stream));
}

Ref<TZAbstractBlob> TZAbstractBlob::CreateWithData(const void* Data, std::int32_t Size) {
  return Ref<TZAbstractBlob>::Adopt(new TZAbstractBlob(Data, Size));
}

TZAbstractBlob::~TZAbstractBlob() {
  InternalClear();
}

// Replaces the block with Len bytes of Data followed by Extra zero bytes, the terminator of a
// text. The size counts both: "abc" with Extra 1 takes 4 bytes and sets FBlobSize to 4. Data may
// be null when Len is 0.
void TZAbstractBlob::StoreCopy(const void* Data, std::int64_t Len, std::int64_t Extra) {
  const std::size_t Total = static_cast<std::size_t>(Len + Extra);
  // At least one byte is asked for, since malloc(0) may return null, which would be taken for a
  // lack of memory. A zero-length value stored this way therefore has a non-null pointer.
  void* Block = std::malloc(Total > 0 ? Total : 1);
  if (Block == nullptr) throw std::bad_alloc();
  if (Len > 0) std::memcpy(Block, Data, static_cast<std::size_t>(Len));
  if (Extra > 0) std::memset(static_cast<char*>(Block) + Len, 0, static_cast<std::size_t>(Extra));
  // The old block goes only now: a failed allocation leaves the previous value whole, and Data may
  // lie inside the old block.
  if (FBlobData != nullptr) std::free(FBlobData);
  FBlobData = Block;
  FBlobSize = static_cast<std::int32_t>(Total);
}

// Expects the blob to hold no block yet, because the pointer is overwritten without a free;
// SetStream calls Clear first for that reason. A null stream changes nothing, so after that Clear
// the value stays NULL.
void TZAbstractBlob::ReadStream(TStream* Stream) {
  if (Stream == nullptr) return;
  const std::int64_t Size = Stream->Size();
  FBlobSize = static_cast<std::int32_t>(Size);
  if (Size <= 0) return;
  void* Block = std::malloc(static_cast<std::size_t>(Size));
  if (Block == nullptr) throw std::bad_alloc();
  try {
    // The whole stream is read from its beginning, wherever the caller had left its position.
    Stream->SetPosition(0);
    Stream->ReadBuffer(Block, Size);
  } catch (...) {
    // The block is not yet the blob's, so it has to be freed here. The size was already set above
    // and goes back to -1, or the blob would announce bytes it does not have.
    std::free(Block);
    FBlobSize = -1;
    throw;
  }
  FBlobData = Block;
}

// Makes the value NULL without touching FUpdated. FlushBuffer depends on that: dropping a fetched
// value must not look like an edit.
void TZAbstractBlob::InternalClear() {
  if (FBlobData != nullptr) std::free(FBlobData);
  FBlobData = nullptr;
  FBlobSize = -1;
}

void TZAbstractBlob::Clear() {
  InternalClear();
  FUpdated = true;
}

// Empty means NULL here: a zero-length value has size 0 and is not empty. Length shows the same
// difference, as -1 against 0.
bool TZAbstractBlob::IsEmpty() {
  return FBlobSize < 0;
}
int TZAbstractBlob::Length() {
  return FBlobSize;
}

RawByteString TZAbstractBlob::GetString() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return RawByteString();
  return RawByteString(static_cast<const char*>(FBlobData), static_cast<std::size_t>(FBlobSize));
}

RawByteString TZAbstractBlob::GetRawByteString() {
  return TZAbstractBlob::GetString();
}

void TZAbstractBlob::SetString(const RawByteString& Value) {
  // Clear leaves size -1, and StoreCopy then sets the real size even for an empty Value, so
  // setting an empty string gives a zero-length value and not NULL.
  Clear();
  if (IsClob())
    StoreCopy(Value.data(), static_cast<std::int64_t>(Value.size()), 1);
  else
    StoreCopy(Value.data(), static_cast<std::int64_t>(Value.size()));
  FUpdated = true;
}

TBytes TZAbstractBlob::GetBytes() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return TBytes();
  const auto* Data = static_cast<const std::uint8_t*>(FBlobData);
  return TBytes(Data, Data + FBlobSize);
}

void TZAbstractBlob::SetBytes(const TBytes& Value) {
  Clear();
  // An empty array stores nothing, so the NULL left by Clear remains.
  if (!Value.empty()) StoreCopy(Value.data(), static_cast<std::int64_t>(Value.size()));
  FUpdated = true;
}

TStreamPtr TZAbstractBlob::GetStream() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return EmptyStream();
  return StreamFromData(FBlobData, FBlobSize);
}

void TZAbstractBlob::SetStream(TStream* Value) {
  Clear();
  ReadStream(Value);
  FUpdated = true;
}

// Hands out the blob's own block, not a copy. The pointer is good only until the value is next
// set, cleared or, for text, converted.
void* TZAbstractBlob::GetBuffer() {
  return FBlobData;
}

void TZAbstractBlob::SetBuffer(const void* Buffer, int Length) {
  if (Length > 0 && Buffer == nullptr) RaiseNoBuffer();
  // StoreCopy copies before it frees the old data: Buffer may point into it.
  if (Length > 0) {
    StoreCopy(Buffer, Length);
  } else {
    InternalClear();
    // InternalClear has just set -1, which stands for a negative Length; a Length of 0 needs the
    // size put back to 0 to be a value without bytes.
    FBlobSize = Length < 0 ? -1 : 0;
  }
  FUpdated = true;
}

// Takes Buffer over instead of copying it. It must come from malloc, since the blob later releases
// it with free, and the caller must not free it.
void TZAbstractBlob::SetBlobData(void* Buffer, std::uint32_t Len) {
  if (Len > 0 && Buffer == nullptr) RaiseNoBuffer();
  // Handing back the block already held, perhaps with a new length, must not free it.
  if (FBlobData != nullptr && FBlobData != Buffer) std::free(FBlobData);
  FBlobData = Buffer;
  FBlobSize = static_cast<std::int32_t>(Len);
  FUpdated = true;
}

Ref<IZBlob> TZAbstractBlob::Clone(bool Empty) {
  if (Empty) return CreateWithData(nullptr, 0);
  // The size is passed on when there is a block or when the value is NULL, so -1 stays -1. Without
  // a block any other size becomes 0, as a positive one would be refused for want of a buffer.
  return CreateWithData(FBlobData, FBlobData != nullptr || FBlobSize < 0 ? FBlobSize : 0);
}

// Shared by the text accessors below, which a binary value refuses. It does not return, which is
// why those with a result type have no return statement.
void TZAbstractBlob::RaiseBinaryMode() {
  std::string Msg = SOperationIsNotAllowed3;
  const auto Pos = Msg.find("%s");
  if (Pos != std::string::npos) Msg.replace(Pos, 2, "binary");
  throw Exception(Msg);
}

void TZAbstractBlob::SetRawByteString(const RawByteString&, std::uint16_t) {
  RaiseBinaryMode();
}
AnsiString TZAbstractBlob::GetAnsiString() {
  RaiseBinaryMode();
}
void TZAbstractBlob::SetAnsiString(const AnsiString&) {
  RaiseBinaryMode();
}
UTF8String TZAbstractBlob::GetUTF8String() {
  RaiseBinaryMode();
}
void TZAbstractBlob::SetUTF8String(const UTF8String&) {
  RaiseBinaryMode();
}
void TZAbstractBlob::SetUnicodeString(const UnicodeString&) {
  RaiseBinaryMode();
}
UnicodeString TZAbstractBlob::GetUnicodeString() {
  RaiseBinaryMode();
}
void TZAbstractBlob::SetStream(TStream*, std::uint16_t) {
  RaiseBinaryMode();
}
TStreamPtr TZAbstractBlob::GetRawByteStream() {
  RaiseBinaryMode();
}
TStreamPtr TZAbstractBlob::GetAnsiStream() {
  RaiseBinaryMode();
}
TStreamPtr TZAbstractBlob::GetUTF8Stream() {
  RaiseBinaryMode();
}
TStreamPtr TZAbstractBlob::GetUnicodeStream() {
  RaiseBinaryMode();
}
const char* TZAbstractBlob::GetPAnsiChar(std::uint16_t) {
  RaiseBinaryMode();
}
void TZAbstractBlob::SetPAnsiChar(const char*, std::uint16_t, std::uint32_t) {
  RaiseBinaryMode();
}
const char16_t* TZAbstractBlob::GetPWideChar() {
  RaiseBinaryMode();
}
void TZAbstractBlob::SetPWideChar(const char16_t*, std::uint32_t) {
  RaiseBinaryMode();
}
void TZAbstractBlob::SetBlobData(void*, std::uint32_t, std::uint16_t) {
  RaiseBinaryMode();
}

// ---------------------------------------------------------------------------
// TZAbstractCLob
// ---------------------------------------------------------------------------

TZAbstractCLob::TZAbstractCLob(TStream* Stream, std::uint16_t CodePage, PZConSettings ConSettings)
    : FConSettings(ConSettings) {
  if (Stream == nullptr) return;
  auto* Memory = dynamic_cast<TCustomMemoryStream*>(Stream);
  if (Memory == nullptr) throw Exception("An in-memory stream is required");
  // Memory->Size() counts bytes while the wide setter takes two-byte units, hence the halving: 6
  // bytes are 3 units.
  if (IsUnicodeCP(CodePage))
    InternalSetPWideChar(static_cast<const char16_t*>(Memory->Memory()),
                         static_cast<std::uint32_t>(Memory->Size() / 2));
  else
    InternalSetPAnsiChar(static_cast<const char*>(Memory->Memory()), CodePage,
                         static_cast<std::uint32_t>(Memory->Size()));
  // A value given at construction is not an edit, yet the wide path goes through Clear when the
  // stream's memory is null, and Clear sets the mark.
  FUpdated = false;
}

TZAbstractCLob::TZAbstractCLob(const char* Data, std::uint32_t Len, std::uint16_t CodePage,
                               PZConSettings ConSettings)
    : FConSettings(ConSettings) {
  if (Data != nullptr) InternalSetPAnsiChar(Data, CodePage, Len);
}

TZAbstractCLob::TZAbstractCLob(const char16_t* Data, std::uint32_t Len, PZConSettings ConSettings)
    : FConSettings(ConSettings) {
  // Set before the null check so that an object without text still counts as UTF-16 in IsUTF16,
  // Clone and later SetBuffer calls.
  FCurrentCodePage = zCP_UTF16;
  if (Data == nullptr) {
    // Size 0 and not -1: a null pointer here makes an empty text, for which the inherited IsEmpty
    // returns false.
    FBlobSize = 0;
    return;
  }
  InternalSetPWideChar(Data, Len);
  FUpdated = false;
}

Ref<TZAbstractCLob> TZAbstractCLob::CreateWithStream(TStream* Stream, std::uint16_t CodePage,
                                                     PZConSettings ConSettings) {
  return Ref<TZAbstractCLob>::Adopt(new TZAbstractCLob(Stream, CodePage, ConSettings));
}

Ref<TZAbstractCLob> TZAbstractCLob::CreateWithData(const char* Data, std::uint32_t Len,
                                                   std::uint16_t CodePage, PZConSettings ConSettings) {
  return Ref<TZAbstractCLob>::Adopt(new TZAbstractCLob(Data, Len, CodePage, ConSettings));
}

Ref<TZAbstractCLob> TZAbstractCLob::CreateWithData(const char16_t* Data, std::uint32_t Len,
                                                   PZConSettings ConSettings) {
  return Ref<TZAbstractCLob>::Adopt(new TZAbstractCLob(Data, Len, ConSettings));
}

std::uint16_t TZAbstractCLob::ClientCP() const {
  if (FConSettings == nullptr || FConSettings->ClientCodePage == nullptr) return zCP_NONE;
  return FConSettings->ClientCodePage->CP;
}

bool TZAbstractCLob::IsUTF16() const {
  return IsUnicodeCP(FCurrentCodePage);
}

// The InternalSet methods store a text with its terminator and record its page, without setting
// FUpdated. The getters use them to keep a converted text; the public setters call them and then
// set the mark.
void TZAbstractCLob::InternalSetRawByteString(const RawByteString& Value, std::uint16_t CodePage) {
  StoreCopy(Value.data(), static_cast<std::int64_t>(Value.size()), 1);
  FCurrentCodePage = CodePage;
}

void TZAbstractCLob::InternalSetAnsiString(const AnsiString& Value) {
  InternalSetRawByteString(Value, ZOSCodePage);
}

void TZAbstractCLob::InternalSetUTF8String(const UTF8String& Value) {
  InternalSetRawByteString(Value, zCP_UTF8);
}

void TZAbstractCLob::InternalSetUnicodeString(const UnicodeString& Value) {
  // Sizes are in bytes: 3 units take 6 bytes and a two-byte terminator, so FBlobSize becomes 8.
  StoreCopy(Value.data(), static_cast<std::int64_t>(Value.size() * 2), 2);
  FCurrentCodePage = zCP_UTF16;
}

void TZAbstractCLob::InternalSetPWideChar(const char16_t* Buffer, std::uint32_t Len) {
  if (Buffer == nullptr) {
    Clear();
    return;
  }
  StoreCopy(Buffer, static_cast<std::int64_t>(Len) * 2, 2);
  FCurrentCodePage = zCP_UTF16;
}

void TZAbstractCLob::InternalSetPAnsiChar(const char* Buffer, std::uint16_t CodePage, std::uint32_t Len) {
  // The old data goes only after the copy is made: Buffer may point into it.
  if (Buffer == nullptr) {
    InternalClear();
    return;
  }
  std::uint16_t CP = CodePage;
  if (CodePage == zCP_NONE) {
    if (Len % 2 == 0) {
      InternalSetRawByteString(GetValidatedAnsiStringFromBuffer(Buffer, Len, FConSettings), ClientCP());
      return;
    }
    // An odd number of bytes cannot be whole UTF-16 units, so only byte encodings are considered
    // from here on.
    switch (ZDetectUTF8Encoding(Buffer, Len)) {
      case etUSASCII:
        // Plain ASCII reads alike in the usual client pages, so naming the client's page spares a
        // conversion later.
        CP = ClientCP();
        break;
      case etUTF8:
        CP = zCP_UTF8;
        break;
      default: {
        CP = ClientCP();
        // The bytes were found to be neither ASCII nor UTF-8, so a client page of either kind
        // cannot describe them. CTRL_CP is tried next and, if it is one of the two as well,
        // ZOSCodePage.
        if (CP == zCP_UTF8 || CP == zCP_us_ascii) {
          CP = FConSettings != nullptr ? FConSettings->CTRL_CP : ZOSCodePage;
          if (CP == zCP_UTF8 || CP == zCP_us_ascii) CP = ZOSCodePage;
        }
      }
    }
  }
  StoreCopy(Buffer, Len, 1);
  FCurrentCodePage = CP;
}

// Counts bytes without the terminator, not characters: "abc" gives 4 - 1 = 3 in a byte page and 8
// - 2 = 6 in UTF-16. NULL and empty both give 0, unlike the binary Length.
int TZAbstractCLob::Length() {
  if (FBlobSize <= 0) return 0;
  return FBlobSize - (IsUTF16() ? 2 : 1);
}

UnicodeString TZAbstractCLob::StoredText() const {
  if (FBlobSize <= 0 || FBlobData == nullptr) return UnicodeString();
  if (IsUTF16()) {
    // The terminator is one unit: 8 stored bytes are 8 / 2 - 1 = 3 characters of two bytes.
    const auto Count = static_cast<std::size_t>(FBlobSize / 2 - 1);
    return UnicodeString(static_cast<const char16_t*>(FBlobData), Count);
  }
  return PRawToUnicode(static_cast<const char*>(FBlobData), static_cast<std::size_t>(FBlobSize - 1),
                       FCurrentCodePage == zCP_NONE ? ZOSCodePage : FCurrentCodePage);
}

// Converts by way of UTF-16 and stores the result in place of the old text, so the next call for
// the same page finds it ready. Block and size both change, and pointers handed out before are no
// longer valid.
RawByteString TZAbstractCLob::ConvertedTo(std::uint16_t CodePage) {
  if (FBlobSize <= 0 || FBlobData == nullptr) return RawByteString();
  if (!NeedsConversion(FCurrentCodePage, CodePage))
    return RawByteString(static_cast<const char*>(FBlobData), static_cast<std::size_t>(FBlobSize - 1));
  // With no page named, the text is encoded in ZOSCodePage but recorded below as zCP_NONE.
  // StoredText reads zCP_NONE as ZOSCodePage too, so the two agree.
  const std::uint16_t Target = CodePage == zCP_NONE ? ZOSCodePage : CodePage;
  const UnicodeString Text = StoredText();
  // Text on its way to the connection takes the connection's encoder, which
  // refuses a character the page lacks when the connection asks for that.
  const bool ForConnection = FConSettings != nullptr && FConSettings->ExactClientText &&
                             FConSettings->ConvFuncs.ZUnicodeToRaw != nullptr && CodePage == ClientCP();
  RawByteString Result = ForConnection ? FConSettings->ConvFuncs.ZUnicodeToRaw(Text, Target)
                                       : PUnicodeToRaw(Text.data(), Text.size(), Target);
  InternalSetRawByteString(Result, CodePage);
  return Result;
}

TStreamPtr TZAbstractCLob::StreamOf(std::int64_t Bytes) const {
  if (Bytes <= 0 || FBlobData == nullptr) return EmptyStream();
  return StreamFromData(FBlobData, static_cast<std::int32_t>(Bytes));
}

RawByteString TZAbstractCLob::GetRawByteString() {
  return ConvertedTo(ClientCP());
}

const char* TZAbstractCLob::GetPAnsiChar(std::uint16_t CodePage) {
  if (FBlobData == nullptr) return nullptr;
  // Called for its effect on the stored block; the returned string is dropped. The pointer below
  // then refers to the terminated text held by the blob.
  ConvertedTo(CodePage);
  return static_cast<const char*>(FBlobData);
}

AnsiString TZAbstractCLob::GetAnsiString() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return AnsiString();
  if (!NeedsConversion(FCurrentCodePage, ZOSCodePage))
    return AnsiString(static_cast<const char*>(FBlobData), static_cast<std::size_t>(FBlobSize - 1));
  const UnicodeString Text = StoredText();
  // Encodes directly and not with the connection's encoder that ConvertedTo may choose, as this
  // text is for the program and not for the connection.
  AnsiString Result = PUnicodeToRaw(Text.data(), Text.size(), ZOSCodePage);
  InternalSetAnsiString(Result);
  return Result;
}

UTF8String TZAbstractCLob::GetUTF8String() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return UTF8String();
  if (FCurrentCodePage == zCP_UTF8 || FCurrentCodePage == zCP_us_ascii)
    return UTF8String(static_cast<const char*>(FBlobData), static_cast<std::size_t>(FBlobSize - 1));
  const UnicodeString Text = StoredText();
  UTF8String Result = PUnicodeToRaw(Text.data(), Text.size(), zCP_UTF8);
  InternalSetUTF8String(Result);
  return Result;
}

UnicodeString TZAbstractCLob::GetUnicodeString() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return UnicodeString();
  if (IsUTF16()) return StoredText();
  UnicodeString Result = StoredText();
  InternalSetUnicodeString(Result);
  return Result;
}

const char16_t* TZAbstractCLob::GetPWideChar() {
  if (FBlobData == nullptr) return nullptr;
  // StoredText returns a string of its own, so the old block can be freed while its replacement is
  // being stored.
  if (!IsUTF16()) InternalSetUnicodeString(StoredText());
  return static_cast<const char16_t*>(FBlobData);
}

TStreamPtr TZAbstractCLob::GetStream() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return EmptyStream();
  // The conversion must come before Length, because it can change the size: an "é" takes two bytes
  // in UTF-8 and one in Latin-1. The other stream getters keep the same order.
  GetPAnsiChar(FConSettings != nullptr && FConSettings->AutoEncode ? FConSettings->CTRL_CP : ClientCP());
  return StreamOf(Length());
}

TStreamPtr TZAbstractCLob::GetRawByteStream() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return EmptyStream();
  GetRawByteString();
  return StreamOf(Length());
}

TStreamPtr TZAbstractCLob::GetAnsiStream() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return EmptyStream();
  GetAnsiString();
  return StreamOf(Length());
}

TStreamPtr TZAbstractCLob::GetUTF8Stream() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return EmptyStream();
  GetUTF8String();
  return StreamOf(Length());
}

TStreamPtr TZAbstractCLob::GetUnicodeStream() {
  if (FBlobSize <= 0 || FBlobData == nullptr) return EmptyStream();
  GetUnicodeString();
  // GetUnicodeString has left the block in UTF-16, so the terminator to cut off is two bytes.
  return StreamOf(FBlobSize - 2);
}

TBytes TZAbstractCLob::GetBytes() {
  return TZAbstractBlob::GetBytes();
}

void TZAbstractCLob::SetBytes(const TBytes& Value) {
  // Character data keeps its terminator.
  Clear();
  // Clearing does not change the recorded page, so the bytes are taken to be in the page the text
  // had before, and that page sets the terminator's size.
  if (!Value.empty()) StoreCopy(Value.data(), static_cast<std::int64_t>(Value.size()), IsUTF16() ? 2 : 1);
  FUpdated = true;
}

// Length is in bytes, also for UTF-16, and the recorded page is kept. A Length of 0 stores just
// the terminator, an empty text; a negative one makes the value NULL.
void TZAbstractCLob::SetBuffer(const void* Buffer, int Length) {
  if (Length > 0 && Buffer == nullptr) RaiseNoBuffer();
  // StoreCopy copies before it frees the old data: Buffer may point into it.
  if (Length >= 0)
    StoreCopy(Buffer, Length, IsUTF16() ? 2 : 1);
  else
    InternalClear();
  FUpdated = true;
}

void TZAbstractCLob::SetRawByteString(const RawByteString& Value, std::uint16_t CodePage) {
  InternalSetRawByteString(Value, CodePage);
  FUpdated = true;
}

void TZAbstractCLob::SetAnsiString(const AnsiString& Value) {
  InternalSetAnsiString(Value);
  FUpdated = true;
}

void TZAbstractCLob::SetUTF8String(const UTF8String& Value) {
  InternalSetUTF8String(Value);
  FUpdated = true;
}

void TZAbstractCLob::SetUnicodeString(const UnicodeString& Value) {
  InternalSetUnicodeString(Value);
  FUpdated = true;
}

void TZAbstractCLob::SetPAnsiChar(const char* Buffer, std::uint16_t CodePage, std::uint32_t Len) {
  InternalSetPAnsiChar(Buffer, CodePage, Len);
  FUpdated = true;
}

void TZAbstractCLob::SetPWideChar(const char16_t* Buffer, std::uint32_t Len) {
  InternalSetPWideChar(Buffer, Len);
  FUpdated = true;
}

void TZAbstractCLob::SetStream(TStream* Value) {
  // Names no page, so for text of odd length the encoding is detected from the bytes.
  SetStream(Value, zCP_NONE);
}

void TZAbstractCLob::SetStream(TStream* Value, std::uint16_t CodePage) {
  if (Value == nullptr) {
    InternalClear();
  } else {
    auto* Memory = dynamic_cast<TCustomMemoryStream*>(Value);
    // Checked before the old value is touched, so a stream of another kind throws and leaves the
    // text as it was.
    if (Memory == nullptr) throw Exception("An in-memory stream is required");
    if (IsUnicodeCP(CodePage))
      SetPWideChar(static_cast<const char16_t*>(Memory->Memory()),
                   static_cast<std::uint32_t>(Memory->Size() / 2));
    else
      SetPAnsiChar(static_cast<const char*>(Memory->Memory()), CodePage,
                   static_cast<std::uint32_t>(Memory->Size()));
  }
  FUpdated = true;
}

// No terminator is added here. Buffer must already end with one and Len must count it, since
// Length and StoredText subtract it. Ownership passes as in the binary version.
void TZAbstractCLob::SetBlobData(void* Buffer, std::uint32_t Len, std::uint16_t CodePage) {
  TZAbstractBlob::SetBlobData(Buffer, Len);
  FCurrentCodePage = CodePage;
}

Ref<IZBlob> TZAbstractCLob::Clone(bool Empty) {
  // The length is passed without the terminator, which the new object adds again: 8 bytes give 3
  // units, stored as 3 * 2 + 2 = 8. Sizes up to 1 are caught first, as 1 / 2 - 1 is -1 and would
  // turn into a huge unsigned length.
  if (IsUTF16()) {
    if (Empty || FBlobData == nullptr || FBlobSize <= 1)
      return CreateWithData(static_cast<const char16_t*>(nullptr), 0, FConSettings);
    return CreateWithData(static_cast<const char16_t*>(FBlobData),
                          static_cast<std::uint32_t>(FBlobSize / 2 - 1), FConSettings);
  }
  if (Empty || FBlobData == nullptr || FBlobSize <= 0)
    return CreateWithData(static_cast<const char*>(nullptr), 0, FCurrentCodePage, FConSettings);
  return CreateWithData(static_cast<const char*>(FBlobData), static_cast<std::uint32_t>(FBlobSize - 1),
                        FCurrentCodePage, FConSettings);
}

// ---------------------------------------------------------------------------
// Uncached large objects
// ---------------------------------------------------------------------------

// A value that was set is the value: fetching would overwrite the edit.
void TZAbstractUnCachedBlob::LoadIfNeeded() {
  if (!FLoaded && !FUpdated) ReadLob();
}

// Whether the value is NULL is known only after the fetch, so even this question loads it. The
// getters below follow the same pattern: load, then let the base class answer from memory.
bool TZAbstractUnCachedBlob::IsEmpty() {
  LoadIfNeeded();
  return TZAbstractBlob::IsEmpty();
}

int TZAbstractUnCachedBlob::Length() {
  LoadIfNeeded();
  return TZAbstractBlob::Length();
}

RawByteString TZAbstractUnCachedBlob::GetString() {
  LoadIfNeeded();
  return TZAbstractBlob::GetString();
}

TBytes TZAbstractUnCachedBlob::GetBytes() {
  LoadIfNeeded();
  return TZAbstractBlob::GetBytes();
}

TStreamPtr TZAbstractUnCachedBlob::GetStream() {
  LoadIfNeeded();
  return TZAbstractBlob::GetStream();
}

void* TZAbstractUnCachedBlob::GetBuffer() {
  LoadIfNeeded();
  return TZAbstractBlob::GetBuffer();
}

void TZAbstractUnCachedBlob::FlushBuffer() {
  // An edited value stays, because dropping it would lose the edit and the next access would fetch
  // the old one.
  if (FUpdated) return;
  // InternalClear and not Clear: Clear would set FUpdated, and LoadIfNeeded would then never fetch
  // the value again.
  InternalClear();
  FLoaded = false;
}

Ref<IZBlob> TZAbstractUnCachedBlob::Clone(bool Empty) {
  // Nothing needs fetching for an empty clone or when the value is already in memory.
  if (Empty || FLoaded || FUpdated) return TZAbstractBlob::Clone(Empty);
  // Reads the value just for the copy and then flushes it, so cloning many unread values does not
  // leave each of them in memory twice. The clone is a plain TZAbstractBlob that holds its data
  // and does not fetch.
  ReadLob();
  Ref<IZBlob> Result = TZAbstractBlob::Clone(Empty);
  FlushBuffer();
  return Result;
}

// Same rule as for the binary variant. The text getters below must call this first: the base
// methods take a missing block for a NULL or empty text and would answer without fetching.
void TZAbstractUnCachedCLob::LoadIfNeeded() {
  if (!FLoaded && !FUpdated) ReadLob();
}

bool TZAbstractUnCachedCLob::IsEmpty() {
  LoadIfNeeded();
  return TZAbstractCLob::IsEmpty();
}

int TZAbstractUnCachedCLob::Length() {
  LoadIfNeeded();
  return TZAbstractCLob::Length();
}

RawByteString TZAbstractUnCachedCLob::GetRawByteString() {
  LoadIfNeeded();
  return TZAbstractCLob::GetRawByteString();
}

AnsiString TZAbstractUnCachedCLob::GetAnsiString() {
  LoadIfNeeded();
  return TZAbstractCLob::GetAnsiString();
}

UTF8String TZAbstractUnCachedCLob::GetUTF8String() {
  LoadIfNeeded();
  return TZAbstractCLob::GetUTF8String();
}

UnicodeString TZAbstractUnCachedCLob::GetUnicodeString() {
  LoadIfNeeded();
  return TZAbstractCLob::GetUnicodeString();
}

TStreamPtr TZAbstractUnCachedCLob::GetStream() {
  LoadIfNeeded();
  return TZAbstractCLob::GetStream();
}

TStreamPtr TZAbstractUnCachedCLob::GetRawByteStream() {
  LoadIfNeeded();
  return TZAbstractCLob::GetRawByteStream();
}

TStreamPtr TZAbstractUnCachedCLob::GetAnsiStream() {
  LoadIfNeeded();
  return TZAbstractCLob::GetAnsiStream();
}

TStreamPtr TZAbstractUnCachedCLob::GetUTF8Stream() {
  LoadIfNeeded();
  return TZAbstractCLob::GetUTF8Stream();
}

TStreamPtr TZAbstractUnCachedCLob::GetUnicodeStream() {
  LoadIfNeeded();
  return TZAbstractCLob::GetUnicodeStream();
}

// Without the load, the null block of an unread value would be returned as a null pointer, the
// same answer as for NULL.
const char* TZAbstractUnCachedCLob::GetPAnsiChar(std::uint16_t CodePage) {
  LoadIfNeeded();
  return TZAbstractCLob::GetPAnsiChar(CodePage);
}

const char16_t* TZAbstractUnCachedCLob::GetPWideChar() {
  LoadIfNeeded();
  return TZAbstractCLob::GetPWideChar();
}

void* TZAbstractUnCachedCLob::GetBuffer() {
  LoadIfNeeded();
  return TZAbstractCLob::GetBuffer();
}

// Also drops any conversion made since the fetch, and with it the pointers from GetPAnsiChar,
// GetPWideChar and GetBuffer. The next access fetches and converts anew.
void TZAbstractUnCachedCLob::FlushBuffer() {
  if (FUpdated) return;
  InternalClear();
  FLoaded = false;
}

Ref<IZBlob> TZAbstractUnCachedCLob::Clone(bool Empty) {
  if (Empty || FLoaded || FUpdated) return TZAbstractCLob::Clone(Empty);
  // As in the binary variant, the text is fetched for the copy and flushed afterwards. The base
  // Clone needs it in memory first, since without a block it would make an empty text.
  ReadLob();
  Ref<IZBlob> Result = TZAbstractCLob::Clone(Empty);
  FlushBuffer();
  return Result;
}

}  // namespace tmx
