/*
 * Presents a field's large object as a memory stream. Unless it is opened for plain writing, the
 * constructor points the stream at memory the object owns, in the text form the field type reads.
 * The hand-back happens in the destructor: in the two writing modes it stores the content in the
 * object, converted to suit the field type, and then notifies the dataset. A writer must therefore
 * destroy the stream before anyone reads the field's new value.
 */
#include "datasets/ZStreamBlob.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dataset/DataSet.h"
#include "src/core/ZEncoding.h"

namespace tmx {

namespace {

bool IsUnicodeOrAscii(std::uint16_t CodePage) {
  return CodePage == zCP_UTF8 || CodePage == zCP_us_ascii;
}

std::uint16_t ClientCodePage(PZConSettings ConSettings) {
  return ConSettings && ConSettings->ClientCodePage ? ConSettings->ClientCodePage->CP : zCP_UTF8;
}

}  // namespace

TZBlobStream::TZBlobStream(TField* Field, Ref<IZBlob> Blob, TBlobStreamMode Mode, PZConSettings ConSettings)
    : FField(Field), FBlob(std::move(Blob)), FMode(Mode), FConSettings(ConSettings) {
  // Plain writing starts with an empty stream, so former content is not mixed into the new value.
  if (FMode != bmWrite && FBlob && !FBlob->IsEmpty()) ShowBlob();
}

// The object's own buffer, as the field type reads it; no copy is made.
void TZBlobStream::ShowBlob() {
  const TFieldType Type = FField->DataType();
  if (FBlob->IsClob() && (Type == ftMemo || Type == ftFmtMemo)) {
    const std::uint16_t CodePage =
        FConSettings && FConSettings->AutoEncode ? FConSettings->CTRL_CP : ClientCodePage(FConSettings);
    const char* Text = FBlob->GetPAnsiChar(CodePage);
    SetBorrowedPointer(const_cast<char*>(Text), Text ? static_cast<std::int64_t>(std::strlen(Text)) : 0);
  } else if (FBlob->IsClob() && Type == ftWideMemo) {
    const char16_t* Text = FBlob->GetPWideChar();
    const std::size_t Chars = Text ? std::char_traits<char16_t>::length(Text) : 0;
    SetBorrowedPointer(const_cast<char16_t*>(Text), static_cast<std::int64_t>(Chars * sizeof(char16_t)));
  } else {
    SetBorrowedPointer(FBlob->GetBuffer(), FBlob->Length());
  }
}

// With AutoEncode on, the bytes decide first. Text that is neither ASCII nor UTF-8 takes the first
// candidate that is neither of these: with a UTF-8 client and 1252 for CTRL_CP, the answer is
// 1252.
std::uint16_t TZBlobStream::MemoCodePage() {
  if (!FConSettings || !FConSettings->AutoEncode) return ClientCodePage(FConSettings);
  switch (ZDetectUTF8Encoding(Memory(), static_cast<std::size_t>(Size()))) {
    case etUSASCII:
      return zCP_us_ascii;
    case etUTF8:
      return zCP_UTF8;
    default:
      break;
  }
  for (std::uint16_t CodePage : {ClientCodePage(FConSettings), FConSettings->CTRL_CP, ZOSCodePage})
    if (!IsUnicodeOrAscii(CodePage)) return CodePage;
  return zCP_UTF8;
}

void TZBlobStream::WriteBack() {
  SetPosition(0);
  // Nothing written is an empty value, not NULL (the field's Clear makes
  // NULL): the servers keep the two apart.
  static const char16_t Empty[1] = {0};
  const void* Written = Size() > 0 ? Memory() : Empty;
  if (FField->DataType() == ftMemo && FBlob->IsClob()) {
    FBlob->SetPAnsiChar(static_cast<const char*>(Written), MemoCodePage(), static_cast<std::uint32_t>(Size()));
  } else if (FField->DataType() == ftWideMemo) {
    // Size counts bytes while the call takes UTF-16 units, so 10 bytes are passed as 5.
    FBlob->SetPWideChar(static_cast<const char16_t*>(Written), static_cast<std::uint32_t>(Size() / 2));
  } else {
    // The object takes a block of its own (malloc'ed) and frees it itself.
    void* Data = std::malloc(static_cast<std::size_t>(std::max<std::int64_t>(Size(), 1)));
    // At least one byte is requested, because malloc(0) may return null and an empty value would
    // then look like a failed allocation.
    if (Data == nullptr) throw std::bad_alloc();
    if (Size() > 0) std::memcpy(Data, Memory(), static_cast<std::size_t>(Size()));
    FBlob->SetBlobData(Data, static_cast<std::uint32_t>(Size()));
  }
  // Sent last, so that a listener reading the field finds the new value.
  if (TDataSet* DataSet = FField->DataSet())
    DataSet->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(FField));
}

TZBlobStream::~TZBlobStream() {
  try {
    if (FMode == bmWrite || FMode == bmReadWrite) {
      if (FBlob) WriteBack();
    } else if (Ref<IZUnCachedLob> Lob = Supports<IZUnCachedLob>(FBlob)) {
      Lob->FlushBuffer();
    }
  } catch (...) {
    // A destructor cannot report; the field keeps its former value.
  }
}

}  // namespace tmx
