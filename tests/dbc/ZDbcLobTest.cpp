/*
 * Exercises binary and character LOBs through their creation, setters, getters, streams and
 * clones. NULL and empty are kept apart throughout: a NULL LOB answers true to IsEmpty, while an
 * empty value answers false and has length 0. The character tests share a fixture with a UTF-8
 * control code page and a 1252 client code page. Reading a character LOB in another encoding
 * converts the content it holds, so the order of getter calls matters for the lengths and code
 * pages expected after them. The last test counts the fetches of a LOB that loads on demand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcResultSet.h"

namespace tmx {
namespace {

// Sizes the result from the stream and rewinds first, so the whole content is returned wherever
// the position stood. An empty stream skips the read.
RawByteString ReadAll(TStream* Stream) {
  RawByteString Result(static_cast<std::size_t>(Stream->Size()), '\0');
  Stream->SetPosition(0);
  if (!Result.empty()) Stream->ReadBuffer(Result.data(), Stream->Size());
  return Result;
}

// Turns an outcome into text, so one comparison covers both a missing exception and a wrong
// message. Exceptions not derived from Exception pass through and fail the test.
std::string MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.what();
  }
  return "<no exception>";
}

TEST(ZDbcBlobTest, NullEmptyAndFilled) {
  Ref<TZAbstractBlob> Null = TZAbstractBlob::CreateWithStream(nullptr);
  EXPECT_TRUE(Null->IsEmpty());
  // A length of -1 stands for NULL; 0 belongs to an empty value.
  EXPECT_EQ(Null->Length(), -1);
  EXPECT_EQ(Null->GetString(), "");
  EXPECT_TRUE(Null->GetBytes().empty());
  EXPECT_EQ(Null->GetStream()->Size(), 0);
  EXPECT_FALSE(Null->IsUpdated());

  // A null pointer with length 0 makes an empty value here, whereas a null stream above makes
  // NULL.
  Ref<TZAbstractBlob> Empty = TZAbstractBlob::CreateWithData(nullptr, 0);
  EXPECT_FALSE(Empty->IsEmpty());
  EXPECT_EQ(Empty->Length(), 0);

  TMemoryStream Source;
  Source.Write("abc", 3);
  // The source is not rewound after the write, yet all three bytes must arrive.
  Ref<TZAbstractBlob> Filled = TZAbstractBlob::CreateWithStream(&Source);
  EXPECT_EQ(Filled->GetString(), "abc");
  EXPECT_EQ(Filled->GetBytes(), (TBytes{'a', 'b', 'c'}));
  EXPECT_EQ(ReadAll(Filled->GetStream().get()), "abc");
  EXPECT_FALSE(Filled->IsClob());
}

TEST(ZDbcBlobTest, SettersMarkUpdatedAndFollowTheValueRules) {
  Ref<TZAbstractBlob> Blob = TZAbstractBlob::CreateWithData("xyz", 3);
  Blob->SetBytes(TBytes{});
  EXPECT_TRUE(Blob->IsEmpty()) << "an empty array leaves the LOB NULL";
  EXPECT_TRUE(Blob->IsUpdated());
  TMemoryStream Empty;
  Blob->SetStream(&Empty);
  EXPECT_FALSE(Blob->IsEmpty()) << "an empty stream gives an empty, non-NULL value";
  EXPECT_EQ(Blob->Length(), 0);
  Blob->SetString("hello");
  EXPECT_EQ(Blob->Length(), 5);
  Blob->SetBuffer("ab", 2);
  EXPECT_EQ(Blob->GetString(), "ab");
  // The source is the block the LOB is about to replace, so releasing it before copying would read
  // freed memory.
  Blob->SetBuffer(Blob->GetBuffer(), Blob->Length());
  EXPECT_EQ(Blob->GetString(), "ab") << "the LOB's own data as the new value";
  void* Owned = std::malloc(4);
  std::memcpy(Owned, "data", 4);
  // The LOB takes over the malloc block instead of copying it: GetBuffer returns the same pointer
  // and the test never frees it.
  Blob->SetBlobData(Owned, 4);
  EXPECT_EQ(Blob->GetBuffer(), Owned);
  // Handing back the block already held must not free it. The length alone changes, from 4 to 3,
  // which turns "data" into "dat".
  Blob->SetBlobData(Owned, 3);  // the same block: kept
  EXPECT_EQ(Blob->GetString(), "dat");
  Blob->Clear();
  EXPECT_TRUE(Blob->IsEmpty());
}

TEST(ZDbcBlobTest, APositiveLengthNeedsABuffer) {
  Ref<TZAbstractBlob> Blob = TZAbstractBlob::CreateWithData("xyz", 3);
  EXPECT_NE(MessageOf([&] { Blob->SetBuffer(nullptr, 5); }), "<no exception>");
  EXPECT_EQ(Blob->GetString(), "xyz") << "refused: nothing changed";
  EXPECT_NE(MessageOf([] { TZAbstractBlob::CreateWithData(nullptr, 5); }), "<no exception>");
  // With length 0 a null buffer is accepted and leaves an empty value, not NULL, as the length 0
  // instead of -1 shows.
  Blob->SetBuffer(nullptr, 0);
  EXPECT_EQ(Blob->Length(), 0);
}

TEST(ZDbcBlobTest, ClonesAndTextOperationsOfBinaryLobs) {
  Ref<TZAbstractBlob> Blob = TZAbstractBlob::CreateWithData("xyz", 3);
  Ref<IZBlob> Full = Blob->Clone();
  EXPECT_EQ(Full->GetString(), "xyz");
  // A clone starts as unmodified.
  EXPECT_FALSE(Full->IsUpdated());
  // Clone(true) copies no content. For a binary LOB the result is empty but not NULL, unlike the
  // 8-bit character LOB further down.
  EXPECT_FALSE(Blob->Clone(true)->IsEmpty());
  EXPECT_EQ(Blob->Clone(true)->Length(), 0);
  EXPECT_TRUE(TZAbstractBlob::CreateWithStream(nullptr)->Clone()->IsEmpty());
  EXPECT_EQ(MessageOf([&] { Blob->GetAnsiString(); }), "Operation is not allowed in binary mode");
  EXPECT_EQ(MessageOf([&] { Blob->SetUnicodeString(u"x"); }), "Operation is not allowed in binary mode");
  EXPECT_EQ(MessageOf([&] { Blob->GetPWideChar(); }), "Operation is not allowed in binary mode");
  // The refused text calls must leave the bytes untouched.
  EXPECT_EQ(Blob->GetString(), "xyz");
}

// Gives the character LOB tests their connection settings. Settings points at Latin1, and since
// Latin1 is declared first it is destroyed last, so the pointer stays valid for the life of
// Settings.
class ClobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.CTRL_CP = zCP_UTF8;
    Settings.ClientCodePage = &Latin1;
    // Runs after both code pages are filled in, because the settings are all it gets to work from.
    SetConvertFunctions(&Settings);
  }
  TZCodePage Latin1{u"latin1", 1, 1, ceAnsi, 1252, u"", true};
  TZConSettings Settings;
};

TEST_F(ClobTest, ConvertsOnReadingAndKeepsTheConversion) {
  Ref<TZAbstractCLob> Clob = TZAbstractCLob::CreateWithData("n\xC3\xA9", 3, zCP_UTF8, &Settings);
  // Reading raw bytes converts to the client code page: the UTF-8 pair C3 A9 becomes the single
  // byte E9, so three bytes shrink to two.
  EXPECT_EQ(Clob->GetRawByteString(), "n\xE9");
  EXPECT_EQ(Clob->CurrentCodePage(), 1252);
  // Length counts the bytes of the form held at the moment, here the 1252 form that the previous
  // getter left behind.
  EXPECT_EQ(Clob->Length(), 2);
  EXPECT_EQ(Clob->GetUTF8String(), "n\xC3\xA9");
  EXPECT_EQ(Clob->CurrentCodePage(), zCP_UTF8);
  EXPECT_EQ(Clob->GetUnicodeString(), u"né");
  EXPECT_EQ(Clob->Length(), 4) << "UTF-16 now: two bytes a character";
  EXPECT_EQ(std::u16string(Clob->GetPWideChar()), u"né");
  EXPECT_STREQ(Clob->GetPAnsiChar(1252), "n\xE9");
  EXPECT_FALSE(Clob->IsUpdated()) << "reading never marks the value updated";
}

TEST_F(ClobTest, NullEmptyAndLengths) {
  EXPECT_TRUE(
      TZAbstractCLob::CreateWithData(static_cast<const char*>(nullptr), 0, zCP_UTF8, &Settings)->IsEmpty());
  // A null wide pointer with length 0 gives an empty value, while the null 8-bit pointer above
  // gives NULL.
  Ref<TZAbstractCLob> EmptyWide =
      TZAbstractCLob::CreateWithData(static_cast<const char16_t*>(nullptr), 0, &Settings);
  EXPECT_FALSE(EmptyWide->IsEmpty());
  EXPECT_EQ(EmptyWide->Length(), 0);
  EXPECT_EQ(TZAbstractCLob::CreateWithData("abc", 3, 1252, &Settings)->Length(), 3);
  // The count passed in is in UTF-16 units, the length returned is in bytes: 3 units give 6.
  EXPECT_EQ(TZAbstractCLob::CreateWithData(u"abc", 3, &Settings)->Length(), 6);
  EXPECT_EQ(TZAbstractCLob::CreateWithData("", 0, 1252, &Settings)->GetRawByteString(), "");
}

TEST_F(ClobTest, CodePageDetection) {
  // Detection applies to content created with zCP_NONE, as in the three cases below.
  Settings.AutoEncode = true;
  // Odd lengths: 7-bit text takes the client set, UTF-8 takes 65001.
  EXPECT_EQ(TZAbstractCLob::CreateWithData("abc", 3, zCP_NONE, &Settings)->CurrentCodePage(), 1252);
  EXPECT_EQ(TZAbstractCLob::CreateWithData("\xC3\xA9x", 3, zCP_NONE, &Settings)->CurrentCodePage(), zCP_UTF8);
  // Even lengths are validated into the client set.
  Ref<TZAbstractCLob> Even = TZAbstractCLob::CreateWithData("n\xC3\xA9x", 4, zCP_NONE, &Settings);
  EXPECT_EQ(Even->CurrentCodePage(), 1252);
  // The four UTF-8 bytes are converted to 1252 and not merely relabelled, so three remain.
  EXPECT_EQ(Even->GetRawByteString(), "n\xE9x");
}

TEST_F(ClobTest, BytesSetOnACharacterLobKeepEveryByte) {
  Ref<TZAbstractCLob> Clob = TZAbstractCLob::CreateWithData("old", 3, 1252, &Settings);
  // No code page comes with these bytes, so they are stored as they are. The length of 3 shows
  // that the last byte is not taken for a terminator.
  Clob->SetBytes(TBytes{'a', 'b', 'c'});
  EXPECT_EQ(Clob->GetRawByteString(), "abc");
  EXPECT_EQ(Clob->Length(), 3);
  Clob->SetBuffer("xy", 2);
  EXPECT_EQ(Clob->GetRawByteString(), "xy");
  Clob->SetBuffer(Clob->GetBuffer(), 2);
  EXPECT_EQ(Clob->GetRawByteString(), "xy") << "the LOB's own data as the new value";
  Clob->SetPAnsiChar(static_cast<const char*>(Clob->GetBuffer()), 1252, 2);
  EXPECT_EQ(Clob->GetRawByteString(), "xy");
  Clob->SetString("str");
  EXPECT_EQ(Clob->GetRawByteString(), "str");
  EXPECT_EQ(Clob->GetBytes(), (TBytes{'s', 't', 'r', 0}))
      << "bytes of a character LOB end with the terminator";
  EXPECT_NE(MessageOf([&] { Clob->SetBuffer(nullptr, 4); }), "<no exception>");
  EXPECT_TRUE(Clob->IsUpdated());
}

TEST_F(ClobTest, StreamsInAndOut) {
  TMemoryStream Wide;
  // Two UTF-16 units make the 4 bytes written.
  Wide.Write(u"hé", 4);
  Ref<TZAbstractCLob> Clob = TZAbstractCLob::CreateWithStream(&Wide, zCP_UTF16, &Settings);
  EXPECT_EQ(Clob->GetUnicodeString(), u"hé");
  EXPECT_EQ(ReadAll(Clob->GetRawByteStream().get()), "h\xE9");
  EXPECT_EQ(ReadAll(Clob->GetUTF8Stream().get()), "h\xC3\xA9");
  EXPECT_EQ(ReadAll(Clob->GetStream().get()), "h\xE9");
  // The explicit length is needed because the expected little-endian UTF-16 bytes contain zeros,
  // which would otherwise end the literal after the first letter.
  EXPECT_EQ(ReadAll(Clob->GetUnicodeStream().get()), RawByteString("h\0\xE9\0", 4));
  TMemoryStream Raw;
  Raw.Write("xyz", 3);
  Clob->SetStream(&Raw, 1252);
  EXPECT_EQ(Clob->GetRawByteString(), "xyz");
  EXPECT_TRUE(Clob->IsUpdated());
  // A null stream sets the LOB to NULL.
  Clob->SetStream(nullptr);
  EXPECT_TRUE(Clob->IsEmpty());
}

TEST_F(ClobTest, ClonesKeepTheCodePage) {
  Ref<TZAbstractCLob> Clob = TZAbstractCLob::CreateWithData("n\xE9", 2, 1252, &Settings);
  Ref<IZBlob> Copy = Clob->Clone();
  // The clone is used through the general LOB interface, so it must still report itself as a
  // character LOB.
  EXPECT_TRUE(Copy->IsClob());
  EXPECT_EQ(Copy->GetRawByteString(), "n\xE9");
  EXPECT_TRUE(Clob->Clone(true)->IsEmpty()) << "an empty 8-bit clone is NULL";
  Ref<TZAbstractCLob> Wide = TZAbstractCLob::CreateWithData(u"ab", 2, &Settings);
  EXPECT_EQ(Wide->Clone()->GetUnicodeString(), u"ab");
  EXPECT_FALSE(Wide->Clone(true)->IsEmpty()) << "an empty UTF-16 clone is empty, not NULL";
}

TEST_F(ClobTest, AnsiAndPointerForms) {
  Ref<TZAbstractCLob> Clob = TZAbstractCLob::CreateWithData("h\xE9", 2, 1252, &Settings);
  EXPECT_EQ(Clob->GetAnsiString(), "h\xC3\xA9") << "the system code page is UTF-8 here";
  EXPECT_EQ(ReadAll(Clob->GetAnsiStream().get()), "h\xC3\xA9");
  Clob->SetPAnsiChar("abc", 1252, 3);
  EXPECT_EQ(Clob->GetRawByteString(), "abc");
  Clob->SetPWideChar(u"xy", 2);
  EXPECT_EQ(Clob->GetUnicodeString(), u"xy");
  // Setting a null wide pointer gives NULL, although creating a LOB from one gives an empty value.
  Clob->SetPWideChar(nullptr, 0);
  EXPECT_TRUE(Clob->IsEmpty());
  char* Owned = static_cast<char*>(std::malloc(4));
  std::memcpy(Owned, "new", 4);
  // For a character LOB the length handed over counts the terminator: 4 bytes for the three
  // letters of "new". The block passes to the LOB, so the test does not free it.
  Clob->SetBlobData(Owned, 4, 1252);
  EXPECT_EQ(Clob->GetRawByteString(), "new");
  EXPECT_EQ(Clob->CurrentCodePage(), 1252);
}

// Counts its fetches; the content comes from a "server" string.
class FakeUnCachedClob : public TZAbstractUnCachedCLob {
 public:
  FakeUnCachedClob(PZConSettings ConSettings, RawByteString Server)
      : TZAbstractUnCachedCLob(ConSettings), FServer(std::move(Server)) {}
  int Reads = 0;

 protected:
  void ReadLob() override {
    ++Reads;
    // The internal setter stores the content as fetched, not as edited, so FlushBuffer may drop it
    // again. The public setter used in the test below makes an edit that FlushBuffer keeps. The
    // base step runs last, once the content is in place.
    InternalSetRawByteString(FServer, 1252);
    TZAbstractUnCachedCLob::ReadLob();
  }

 private:
  RawByteString FServer;
};

TEST_F(ClobTest, UnCachedLobsLoadOnDemandAndDropUnchangedContent) {
  Ref<FakeUnCachedClob> Lob = MakeRef<FakeUnCachedClob>(&Settings, "server");
  EXPECT_EQ(Lob->Reads, 0);
  // The first access fetches, and the string read after it uses the loaded content, so the count
  // stays at 1.
  EXPECT_EQ(Lob->Length(), 6);
  EXPECT_EQ(Lob->GetRawByteString(), "server");
  EXPECT_EQ(Lob->Reads, 1);
  // Unchanged content can be fetched again, so flushing drops it and the next Length raises the
  // count to 2.
  Lob->FlushBuffer();
  EXPECT_FALSE(Lob->Loaded());
  EXPECT_EQ(Lob->Length(), 6);
  EXPECT_EQ(Lob->Reads, 2);

  Lob->FlushBuffer();
  Ref<IZBlob> Copy = Lob->Clone();
  EXPECT_EQ(Copy->GetRawByteString(), "server");
  EXPECT_EQ(Lob->Reads, 3);
  EXPECT_FALSE(Lob->Loaded()) << "cloning does not leave the content loaded";

  // A value set while unloaded is not overwritten by a later fetch.
  Lob->SetRawByteString("edited", 1252);
  Lob->FlushBuffer();
  EXPECT_EQ(Lob->GetRawByteString(), "edited");
  EXPECT_EQ(Lob->Length(), 6);
  EXPECT_EQ(Lob->Clone()->GetRawByteString(), "edited");
  // Still 3: neither the flush nor the clone of the edited value went back to the server string.
  EXPECT_EQ(Lob->Reads, 3);
}

}  // namespace
}  // namespace tmx
