// The blob stream over in-memory large objects: reading shows the object's
// own buffer, writing hands the content back when the stream goes.
#include "datasets/ZStreamBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcResultSet.h"

namespace tmx {
namespace {

// Settings points at CodePage, and the tests' streams and memo blobs are given the address of
// Settings. Both are fixture members so that they outlive the objects a test creates.
class ZStreamBlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CodePage.Name = u"utf8";
    CodePage.CP = zCP_UTF8;
    CodePage.Encoding = ceUTF8;
    CodePage.CharWidth = 4;
    Settings.ClientCodePage = &CodePage;
    Settings.CTRL_CP = zCP_UTF8;
    Settings.AutoEncode = true;
    SetConvertFunctions(&Settings);
  }
  // The content goes back to Blob when the stream is destroyed, and Stream is a local, so that has
  // happened by the time this returns. Callers can therefore check the blob straight after the
  // call.
  void Write(TField& Field, const Ref<IZBlob>& Blob, const std::string& Bytes) {
    TZBlobStream Stream(&Field, Blob, bmWrite, &Settings);
    Stream.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  }

  TZCodePage CodePage;
  TZConSettings Settings;
};

TEST_F(ZStreamBlobTest, ReadingShowsTheObjectsOwnBuffer) {
  Ref<IZBlob> Blob = TZAbstractBlob::CreateWithData("\x01\x02\x03", 3);
  TBlobField Field(nullptr);
  TZBlobStream Stream(&Field, Blob, bmRead, &Settings);
  // Comparing pointers, not bytes, proves that bmRead makes no copy.
  EXPECT_EQ(Stream.Memory(), Blob->GetBuffer());
  EXPECT_EQ(Stream.Size(), 3);
}

TEST_F(ZStreamBlobTest, WritingAMemoStoresItsText) {
  TMemoField Field(nullptr);
  for (const std::string Text : {"plain ascii", "S\xC3\xA3o Paulo"}) {
    SCOPED_TRACE(Text);
    // Starting from "old" makes the check fail if nothing is handed back or if the new text is
    // merely appended.
    Ref<IZBlob> Blob = TZAbstractCLob::CreateWithData(u"old", 3, &Settings);
    Write(Field, Blob, Text);
    EXPECT_EQ(ZConvertStringToUTF8(Blob->GetUnicodeString(), zCP_UTF8), Text);
  }
}

// An empty text is a value, not NULL (the field's Clear makes NULL).
TEST_F(ZStreamBlobTest, WritingNothingLeavesAnEmptyValue) {
  TMemoField Field(nullptr);
  Ref<IZBlob> Blob = TZAbstractCLob::CreateWithData(u"old", 3, &Settings);
  Write(Field, Blob, "");
  EXPECT_FALSE(Blob->IsEmpty());
  EXPECT_EQ(Blob->GetUnicodeString(), u"");
}

TEST_F(ZStreamBlobTest, WideMemoAndBinaryContentGoBack) {
  TWideMemoField Wide(nullptr);
  Ref<IZBlob> Text = TZAbstractCLob::CreateWithData(u"", 0, &Settings);
  const std::u16string Utf16 = u"ol\u00e1";
  // The stream counts bytes, not characters: the three UTF-16 units of this text are passed as 6
  // bytes.
  Write(Wide, Text, std::string(reinterpret_cast<const char*>(Utf16.data()), Utf16.size() * 2));
  EXPECT_EQ(Text->GetUnicodeString(), Utf16);

  TBlobField Binary(nullptr);
  Ref<IZBlob> Bytes = TZAbstractBlob::CreateWithData(nullptr, 0);
  // The explicit length of 3 keeps the leading zero byte; without it the string would end there
  // and be empty.
  Write(Binary, Bytes, std::string("\0\xff\x10", 3));
  EXPECT_EQ(Bytes->GetBytes(), (TBytes{0x00, 0xff, 0x10}));
}

}  // namespace
}  // namespace tmx
