/*
 * Checks how variants are converted for one connection, whose client character set and date
 * formats decide the result. The fixture fills a code page and a settings record by hand, then
 * builds the manager on them. The tests pass it encoded values and look at the kind, text, code
 * page or exception that comes back, in places beside SoftVarManager, which answers differently
 * for the same value. The manager sees later changes to the fixture's code page, and one test
 * relies on that.
 */
#include "src/core/ZClientVariantManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tmx {
namespace {

// Each format travels with its length, which has to be kept in step by hand: 10 for the date, 8
// for the time, and 10 + 1 + 12 = 23 for both with milliseconds. NN stands for minutes, as MM is
// the month.
TZFormatSettings IsoFormats() {
  TZFormatSettings f;
  f.DateFormat = u"YYYY-MM-DD";
  f.DateFormatLen = 10;
  f.TimeFormat = u"HH:NN:SS";
  f.TimeFormatLen = 8;
  f.DateTimeFormat = u"YYYY-MM-DD HH:NN:SS.ZZZ";
  f.DateTimeFormatLen = 23;
  return f;
}

// A connection's settings with a Cyrillic (1251) client character set.
class ClientManagerTest : public ::testing::Test {
 protected:
  // The page is filled and linked first, because SetConvertFunctions receives only the settings
  // record and can learn the character set from nowhere else.
  void SetUp() override {
    page_.Name = u"cp1251";
    page_.CharWidth = 1;
    page_.Encoding = ceAnsi;
    page_.CP = 1251;
    page_.IsStringFieldCPConsistent = true;
    settings_.ClientCodePage = &page_;
    settings_.CTRL_CP = zCP_UTF8;
    settings_.ReadFormatSettings = IsoFormats();
    settings_.WriteFormatSettings = IsoFormats();
    SetConvertFunctions(&settings_);
    manager_ = MakeRef<TZClientVariantManager>(&settings_);
  }

  // The settings point to the page and the manager is built on the settings. Members are destroyed
  // in reverse order, so declaring the manager last makes it go first.
  TZCodePage page_;
  TZConSettings settings_;
  Ref<TZClientVariantManager> manager_;
};

// Position is the key here: the matrix columns and rows and the samples of the test below use this
// same order, so a kind added or moved must change in all of them.
constexpr TZVariantType kKinds[] = {vtNull,       vtBoolean,       vtInteger,       vtUInteger,
                                    vtFloat,      vtBytes,         vtString,        vtAnsiString,
                                    vtUTF8String, vtRawByteString, vtUnicodeString, vtDateTime,
                                    vtPointer,    vtInterface,     vtCharRec,       vtArray};

// Which conversions raise "Types mismatch" ('X') for a connection: rows are
// the source kinds, columns the target kinds, both in ordinal order.
const char* const kClientMismatches[16] = {
    "................",  // vtNull
    ".....X.....XX...",  // vtBoolean
    ".....X.....X....",  // vtInteger
    ".....X.....X....",  // vtUInteger
    ".....X......X...",  // vtFloat
    "..XXX..XXXXXX.X.",  // vtBytes
    "............X...",  // vtString
    "............X...",  // vtAnsiString
    "............X...",  // vtUTF8String
    "............X.X.",  // vtRawByteString
    "............X...",  // vtUnicodeString
    ".....X......X...",  // vtDateTime
    "....XXXXXXXX..X.",  // vtPointer
    "..XXXXXXXXXXX.X.",  // vtInterface
    "............X...",  // vtCharRec
    "..XXXXXXXXXXX.X.",  // vtArray
};

// Tries all 256 pairs. The textual samples read "12", which is also a valid number, so a refusal
// comes from the pair of kinds and not from unreadable content.
TEST_F(ClientManagerTest, ConversionMatrixOfEveryKindPair) {
  static const char16_t text[] = u"12";
  static int pointee = 0;
  TZArray array;
  array.VArray = &pointee;
  const std::vector<TZVariant> samples = {EncodeNull(),
                                          EncodeBoolean(true),
                                          EncodeInteger(12),
                                          EncodeUInteger(12),
                                          EncodeFloat(12.5L),
                                          EncodeBytes({0x31, 0x32}),
                                          EncodeString(u"12"),
                                          EncodeAnsiString("12"),
                                          EncodeUTF8String("12"),
                                          EncodeRawByteString("12"),
                                          EncodeUnicodeString(u"12"),
                                          EncodeDateTime(12.5),
                                          EncodePointer(&pointee),
                                          EncodeInterface(Ref<IInterface>(TZAnyValue::CreateWithInteger(1))),
                                          EncodeCharRec(TZCharRec{2, text, zCP_UTF16}),
                                          EncodeArray(array)};
  for (std::size_t from = 0; from < 16; ++from) {
    for (std::size_t to = 0; to < 16; ++to) {
      const bool expectMismatch = kClientMismatches[from][to] == 'X';
      try {
        // The result carries the kind asked for even when the source is null: row 0 has no 'X', so
        // null to vtInteger must give a vtInteger.
        EXPECT_EQ(manager_->Convert(samples[from], kKinds[to]).VType, kKinds[to]);
        // Reached only when nothing was raised, as the check in the handler is reached only when
        // something was; together they catch a missing refusal as well as an unexpected one.
        EXPECT_FALSE(expectMismatch) << "kind " << from << " to " << to << " should raise";
      } catch (const EZVariantException& e) {
        EXPECT_TRUE(expectMismatch) << "kind " << from << " to " << to << ": " << e.Message();
      }
    }
  }
}

TEST_F(ClientManagerTest, RawBytesAreTextOfTheClientCodePage) {
  // In code page 1251 the bytes C0 C1 are U+0410 and U+0411, which UTF-8 writes as D0 90 D0 91.
  const TZVariant raw = EncodeRawByteString("\xC0\xC1");
  EXPECT_EQ(manager_->GetAsString(raw), u"\u0410\u0411");
  EXPECT_EQ(manager_->GetAsUnicodeString(raw), u"\u0410\u0411");
  EXPECT_EQ(manager_->GetAsUTF8String(raw), "\xD0\x90\xD0\x91");
  // The soft manager refuses to turn raw bytes into text, where the connection's manager decodes
  // them by its client code page.
  EXPECT_THROW(SoftVarManager()->GetAsString(raw), EZVariantException);
  EXPECT_EQ(manager_->GetAsRawByteString(EncodeString(u"\u0410\u0411")), "\xC0\xC1");
  EXPECT_EQ(manager_->GetAsRawByteString(EncodeUnicodeString(u"\u0411")), "\xC1");
  EXPECT_EQ(manager_->Compare(raw, EncodeRawByteString("\xC0\xC1")), 0);
  // The raw bytes are compared as decoded text: the first characters match, then U+0411 is below
  // U+0412, hence -1.
  EXPECT_EQ(manager_->Compare(raw, EncodeString(u"\u0410\u0412")), -1);
  EXPECT_EQ(manager_->GetAsInteger(EncodeRawByteString("77")), 77);
}

TEST_F(ClientManagerTest, DatesFollowTheConnectionFormats) {
  // A TDateTime counts days, with the time of day as the fraction: 12:30 is 12.5 / 24 = 0.5208333.
  const TDateTime day = 45531;  // 2024-08-27
  const struct {
    TZVariant text;
    TDateTime expected;
  } cases[] = {
      {EncodeString(u"12:30:00"), 0.5208333333},
      {EncodeString(u"2024-08-27 12:30:00.000"), day + 0.5208333333},
      {EncodeString(u"2024-08-27"), day},
      {EncodeString(u""), 0},
      {EncodeRawByteString("2024-08-27"), day},
      {EncodeUTF8String("12:30:00"), 0.5208333333},
  };
  // The tolerance of 1e-8 days is just under a millisecond, enough to absorb the rounded
  // constants. Empty text gives 0 and raises nothing.
  for (const auto& c : cases) EXPECT_NEAR(manager_->GetAsDateTime(c.text), c.expected, 1e-8);
  try {
    manager_->GetAsDateTime(EncodeInteger(5));
    ADD_FAILURE();
  } catch (const EZVariantException& e) {
    EXPECT_EQ(e.Message(), "Types mismatch");
  }
  // The soft manager takes the same integer as a number of days.
  EXPECT_EQ(SoftVarManager()->GetAsDateTime(EncodeInteger(5)), 5);
  EXPECT_EQ(manager_->GetAsString(EncodeDateTime(day + 0.5)), u"2024-08-27 12:00:00.000");
  // A whole day is still written with the full date and time format, so midnight appears as zeros.
  EXPECT_EQ(manager_->GetAsRawByteString(EncodeDateTime(day), 1252), "2024-08-27 00:00:00.000");
}

TEST_F(ClientManagerTest, CharRecInTheRequestedCodePageLivesInTheValue) {
  TZVariant raw = EncodeRawByteString("\xC0\xC1");
  // The converted text is stored in the variant itself and the record only points at it. The
  // variant keeps its kind, and the record is usable only while the variant lives and that field
  // is unchanged.
  TZCharRec rec = manager_->GetAsCharRec(raw, zCP_UTF16);
  EXPECT_EQ(raw.VType, vtRawByteString);
  EXPECT_EQ(rec.P, raw.VUnicodeString.data());
  // Len counts UTF-16 units here, not bytes: two characters in four bytes.
  EXPECT_EQ(rec.Len, 2u);
  EXPECT_EQ(raw.VUnicodeString, u"\u0410\u0411");
  // The bytes are in the client's code page already, so the record points straight at them without
  // a conversion.
  rec = manager_->GetAsCharRec(raw, 1251);
  EXPECT_EQ(rec.P, raw.VRawByteString.data());
  EXPECT_EQ(rec.Len, 2u);
  EXPECT_EQ(rec.CP, 1251);

  TZVariant utf8 = EncodeUTF8String("\xD0\x90");
  rec = manager_->GetAsCharRec(utf8, zCP_UTF8);
  EXPECT_EQ(rec.P, utf8.VUTF8String.data());
  rec = manager_->GetAsCharRec(utf8, 1251);
  EXPECT_EQ(std::string(static_cast<const char*>(rec.P), rec.Len), "\xC0");

  static const char ascii[] = {'a', 'b'};
  TZVariant buffer = EncodeCharRec(TZCharRec{2, ascii, zCP_us_ascii});
  rec = manager_->GetAsCharRec(buffer, 1252);
  EXPECT_EQ(rec.P, ascii);
  // ASCII bytes mean the same in 1252, so the buffer comes back as it is, still labelled US-ASCII.
  // A caller has to read CP from the record and not assume the page it asked for.
  EXPECT_EQ(rec.CP, zCP_us_ascii);
  rec = manager_->GetAsCharRec(buffer, zCP_UTF16);  // US-ASCII bytes are no UTF-16 text
  EXPECT_EQ(rec.CP, zCP_UTF16);
  EXPECT_EQ(UnicodeString(static_cast<const char16_t*>(rec.P), rec.Len), u"ab");

  TZVariant number = EncodeInteger(-12);
  rec = manager_->GetAsCharRec(number, zCP_UTF16);
  EXPECT_EQ(UnicodeString(static_cast<const char16_t*>(rec.P), rec.Len), u"-12");
  rec = manager_->GetAsCharRec(number, 1251);
  EXPECT_EQ(std::string(static_cast<const char*>(rec.P), rec.Len), "-12");
  TZVariant null;
  // A null value gives a null pointer, so P needs a check before it is read.
  EXPECT_EQ(manager_->GetAsCharRec(null, 1251).P, nullptr);
}

TEST_F(ClientManagerTest, ConvertToCharRecFollowsTheCharacterSet) {
  TZVariant rec = manager_->Convert(EncodeInteger(42), vtCharRec);
  EXPECT_EQ(rec.VCharRec.CP, 1251);
  TZVariant copy = rec;  // the text travels with the value
  // Drops the first value; if the copy's record still pointed into it, the next line would read
  // freed text.
  rec = TZVariant();
  EXPECT_EQ(std::string(static_cast<const char*>(copy.VCharRec.P), copy.VCharRec.Len), "42");
  // Changed after the manager was built, yet it takes effect: without a consistent code page for
  // string fields the record switches from 1251 to UTF-16.
  page_.IsStringFieldCPConsistent = false;
  rec = manager_->Convert(EncodeInteger(42), vtCharRec);
  EXPECT_EQ(rec.VCharRec.CP, zCP_UTF16);
  EXPECT_EQ(UnicodeString(static_cast<const char16_t*>(rec.VCharRec.P), rec.VCharRec.Len), u"42");
}

TEST_F(ClientManagerTest, RawBytesInAnyCodePage) {
  // Raw bytes are taken as 1251 and recoded only for another page, so C0 becomes D0 90 in UTF-8
  // and stays C0 in 1251. Byte arrays pass through untouched, zeros included, which is why that
  // expected string is given its length.
  const struct {
    TZVariant value;
    std::uint16_t cp;
    std::string expected;
  } cases[] = {
      {EncodeUTF8String("abc"), zCP_us_ascii, "abc"},
      {EncodeUTF8String("\xD0\x90"), 1251, "\xC0"},
      {EncodeRawByteString("\xC0"), zCP_UTF8, "\xD0\x90"},
      {EncodeRawByteString("\xC0"), 1251, "\xC0"},
      {EncodeUnicodeString(u"\u00E9"), 1252, "\xE9"},
      {EncodeBytes({0x00, 0xFF}), 1252, std::string("\x00\xFF", 2)},
      {EncodeBoolean(true), 1252, "TRUE"},
      {EncodeInteger(-5), 1252, "-5"},
      {EncodeFloat(2.5L), 1252, "2.5"},
      {EncodeNull(), 1252, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(manager_->GetAsRawByteString(c.value, c.cp), c.expected);
  EXPECT_THROW(manager_->GetAsRawByteString(EncodePointer(nullptr), 1252), EZVariantException);
}

TEST_F(ClientManagerTest, BooleansOfEveryKind) {
  static int pointee = 0;
  // For bytes the length decides, not the content: a single zero byte is true and an empty array
  // is false.
  EXPECT_TRUE(manager_->GetAsBoolean(EncodeBytes({0})));
  EXPECT_FALSE(manager_->GetAsBoolean(EncodeBytes({})));
  EXPECT_TRUE(manager_->GetAsBoolean(EncodePointer(&pointee)));
  EXPECT_FALSE(manager_->GetAsBoolean(EncodeInterface(nullptr)));
  EXPECT_TRUE(manager_->GetAsBoolean(EncodeRawByteString("YES")));
}

}  // namespace
}  // namespace tmx
