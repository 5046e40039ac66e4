// Code pages, text codecs and the conversion routines of the connection settings.
#include "src/core/ZEncoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "src/core/ZCodePageTables.h"

namespace tmx {
namespace {

// Takes ints because a braced list of char would reject values above 0x7F where char is signed.
// The cast keeps the low eight bits, so 0xE9 becomes that single byte, and push_back lets zero
// bytes in.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

UnicodeString Units(std::initializer_list<int> values) {
  UnicodeString s;
  for (int v : values) s.push_back(static_cast<char16_t>(v));
  return s;
}

// The pages that the round-trip test walks through. A page added here must decode every byte to
// exactly one unit, and each unit must encode back to its own byte.
std::vector<std::uint16_t> BuiltInPages() {
  return {437,   708,   720,   737,   775,   850,   852,   855,   857,   858,   860,   861,
          862,   863,   864,   865,   866,   869,   874,   1250,  1251,  1252,  1253,  1254,
          1255,  1256,  1257,  1258,  10000, 10029, 20107, 20127, 20866, 21866, 28591, 28592,
          28593, 28594, 28595, 28596, 28597, 28598, 28599, 28600, 28603, 28604, 28605, 28606};
}

// --- single-byte pages -------------------------------------------------------

TEST(ZEncodingTest, EveryBuiltInPageRoundTripsItsBytes) {
  // Pins the length of the list, since a page lost from it would only shorten the loop below and
  // no check would fail.
  ASSERT_EQ(BuiltInPages().size(), 48u);
  for (std::uint16_t cp : BuiltInPages()) {
    SCOPED_TRACE(cp);
    EXPECT_TRUE(IsBuiltInCodePage(cp));
    // 20107 and 20127 decode their high half like the low half: only the low
    // half comes back unchanged.
    const int count = cp == 20107 || cp == 20127 ? 128 : 256;
    std::string all;
    // The counter is an int because it has to reach 256; an unsigned char would wrap to 0 and the
    // loop would not end.
    for (int b = 0; b < count; ++b) all.push_back(static_cast<char>(b));
    const UnicodeString text = PRawToUnicode(all.data(), all.size(), cp);
    ASSERT_EQ(text.size(), all.size());
    // Holds only where no two bytes share a unit. On 20127 byte 0xC1 decodes to 0x41, the same as
    // byte 0x41, and one unit cannot encode back to both; hence the count of 128 for such pages.
    EXPECT_EQ(PUnicodeToRaw(text.data(), text.size(), cp), all);
  }
}

TEST(ZEncodingTest, TableValuesFollowThePublishedMappingAndItsExceptions) {
  // Rows pin single bytes that a regenerated table could easily change. On 1252 byte 0x81 keeps
  // its own value as U+0081, and on 20127 byte 0xC1 loses its top bit and gives 0x41. Units such
  // as 0xF8C2 lie in Unicode's private use area, 0xE000 to 0xF8FF.
  struct Case {
    std::uint16_t cp;
    int byte;
    char16_t unit;
  } cases[] = {
      {1252, 0x80, 0x20AC},  {1252, 0x81, 0x0081},  {28591, 0xE9, 0x00E9}, {20127, 0xC1, 0x0041},
      {20107, 0x40, 0x00C9}, {20107, 0xDB, 0x00C4}, {708, 0x80, 0x2502},   {708, 0xF3, 0xF8C2},
      {864, 0x25, 0x0025},   {864, 0x9B, 0x009B},   {864, 0xA6, 0xF8BE},   {857, 0xF2, 0xF8BD},
      {874, 0x81, 0x0081},   {874, 0xDB, 0xF8C1},   {1253, 0xFF, 0xF8FB},  {1255, 0xCA, 0x05BA},
      {1255, 0xD9, 0xF88D},  {1257, 0xA5, 0xF8FD},  {10000, 0xBD, 0x2126}, {21866, 0xAE, 0x045E},
      {21866, 0xBE, 0x040E}, {28593, 0xA5, 0xF7F5}, {28596, 0xA1, 0xF7C8}, {28597, 0xA1, 0x02BD},
      {28597, 0xA4, 0xF7C2}, {28597, 0xAA, 0xF7C4}, {28598, 0xAF, 0x203E}, {28598, 0xA1, 0xF79C},
      {1251, 0xC0, 0x0410},  {866, 0x80, 0x0410},   {20866, 0xC1, 0x0430}, {28605, 0xA4, 0x20AC},
      {437, 0xE1, 0x00DF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cp << " byte " << c.byte);
    const char byte = static_cast<char>(c.byte);
    // Comparing with a string of one unit also checks the length, so a byte that decodes to
    // nothing or to two units fails as well.
    EXPECT_EQ(PRawToUnicode(&byte, 1, c.cp), UnicodeString(1, c.unit));
  }
}

// Decodes one byte with glibc's converter; 0 when it does not know the byte.
char16_t IconvDecodeByte(const char* name, unsigned char byte) {
  // The byte order is named because glibc puts a byte order mark in front of plain "UTF-16"
  // output, and that mark would fill the single unit of room. Reading the result as a char16_t
  // relies on a little-endian host.
  iconv_t cd = iconv_open("UTF-16LE", name);
  // A converter that cannot be opened gives 0 too, which the caller skips just like an unassigned
  // byte.
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in = static_cast<char>(byte);
  char16_t out = 0;
  char* pin = &in;
  char* pout = reinterpret_cast<char*>(&out);
  // Room for exactly one unit. A byte that decodes to more makes iconv fail, and one that writes
  // nothing leaves outLeft at 2; both end as 0 below.
  std::size_t inLeft = 1, outLeft = 2;
  const std::size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
  iconv_close(cd);
  return r == static_cast<std::size_t>(-1) || outLeft != 0 ? 0 : out;
}

TEST(ZEncodingTest, TablesAgreeWithGlibcWhereTheByteIsAssigned) {
  struct Page {
    std::uint16_t cp;
    const char* iconvName;
  } pages[] = {{437, "CP437"},        {850, "CP850"},        {866, "CP866"},        {1250, "CP1250"},
               {1251, "CP1251"},      {1252, "CP1252"},      {1256, "CP1256"},      {20866, "KOI8-R"},
               {28592, "ISO-8859-2"}, {28595, "ISO-8859-5"}, {28605, "ISO-8859-15"}};
  for (const Page& page : pages) {
    const char16_t* map = CodePageToUnicodeMap(page.cp);
    // Stops the test here because the loop below indexes the map directly.
    ASSERT_NE(map, nullptr);
    // Only the high half is compared. The map is indexed by the byte itself, so the first entry
    // read is map[0x80], not map[0].
    for (int b = 0x80; b < 256; ++b) {
      const char16_t expected = IconvDecodeByte(page.iconvName, static_cast<unsigned char>(b));
      if (expected == 0) continue;  // unassigned in glibc's table
      EXPECT_EQ(map[b], expected) << page.cp << " byte " << b;
    }
  }
}

TEST(ZEncodingTest, UnmappableCharactersEncodeAsQuestionMarks) {
  // Five units but four characters: a, the euro sign, one surrogate pair, b. Page 28591 has
  // neither of the middle two, so each of them becomes a single question mark.
  const UnicodeString euroAndPair = u"a\u20AC\U0001F600b";
  EXPECT_EQ(ZUnicodeToRaw(euroAndPair, 28591), "a??b");  // the pair is one character
  EXPECT_EQ(ZUnicodeToRaw(u"\u00E9\u0416", 1252), Bytes({0xE9, '?'}));
  EXPECT_EQ(ZUnicodeToRaw(u"$", 20107), "?");  // 20107 has no dollar sign
}

TEST(ZEncodingTest, BuiltInDecodingRespectsTheRoom) {
  const std::string text = "abcdefghij";
  char16_t dest[8] = {};
  // The arguments are source, destination, source length and room. The room counts units of text:
  // five of the ten letters are decoded.
  EXPECT_EQ(PRaw2PUnicode(text.data(), dest, text.size(), 5, 1252), 5u);
  // The array started as zeros, so a sixth unit written past the room would show up in this
  // comparison.
  EXPECT_EQ(UnicodeString(dest), u"abcde");
  // An empty source still ends the destination. The letter 'a' left by the previous call stood in
  // dest[0], so the zero found there was written by this call.
  EXPECT_EQ(PRaw2PUnicode(text.data(), dest, 0, 5, 1252), 0u);
  EXPECT_EQ(dest[0], 0);
}

// --- UTF-8 -------------------------------------------------------------------

TEST(ZEncodingTest, Utf8DecodingReplacesEachInvalidSequenceAndGoesOn) {
  // A replacement stands for the longest start of a sequence that could still have become valid.
  // E2 82 41 gives one U+FFFD for E2 82 and then 'A'. In E0 80 80 the second byte may not follow
  // E0, so E0 is replaced alone and each stray 80 after it once more, three in all.
  struct Case {
    std::string bytes;
    UnicodeString units;
  } cases[] = {
      {Bytes({0x61, 0xC3, 0xA9, 0xC3}), Units({0x61, 0xE9, 0xFFFD})},
      {Bytes({0xC0, 0x80}), Units({0xFFFD, 0xFFFD})},  // overlong
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), Units({0xD83D, 0xDE00})},
      {Bytes({0x61, 0xFF, 0x62}), Units({0x61, 0xFFFD, 0x62})},
      {Bytes({0xF4, 0x90, 0x80, 0x80, 0x61}), Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x61})},    // > U+10FFFF
      {Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},  // 5 bytes
      {Bytes({0xE2, 0x82, 0x41}), Units({0xFFFD, 0x41})},                                        // truncated
      {Bytes({0xE0, 0x80, 0x80}), Units({0xFFFD, 0xFFFD, 0xFFFD})},                              // overlong
      {Bytes({0x80, 0x80, 0x61}), Units({0xFFFD, 0xFFFD, 0x61})},                                // stray
      {"plain ascii text", u"plain ascii text"},
      {Bytes({0xE2, 0x82, 0xAC, 0x31, 0x32, 0x33, 0x34, 0x35}), u"\u20AC12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // The same bytes go through three decoders, which must agree on the number of replacements as
    // well as on their places.
    EXPECT_EQ(ZRawToUnicode(c.bytes, zCP_UTF8), c.units);
    EXPECT_EQ(ZConvertUTF8ToString(c.bytes, zCP_UTF8), c.units);
    // UTF-8 does not yield more units than it has bytes, since four bytes make at most two units;
    // the extra element takes the terminator. The filler 0x1234 proves that the closing zero was
    // written by the decoder.
    std::vector<char16_t> dest(c.bytes.size() + 1, 0x1234);
    const std::size_t n = UTF8ToWideChar(c.bytes.data(), c.bytes.size(), dest.data());
    EXPECT_EQ(UnicodeString(dest.data(), n), c.units);
    EXPECT_EQ(dest[n], 0);
  }
}

TEST(ZEncodingTest, BoundedUtf8DecodingWritesAPairOnlyWithRoomForBoth) {
  const std::string text = Bytes({0x61, 0xF0, 0x9F, 0x98, 0x80});
  char16_t dest[4] = {1, 1, 1, 1};
  // After 'a' one unit of room is left and the pair needs two, so decoding stops at 1 instead of
  // leaving half a pair behind. The array was filled with ones, which makes the zero in dest[1]
  // the decoder's own.
  EXPECT_EQ(UTF8ToWideChar(text.data(), dest, text.size(), 2), 1u);
  EXPECT_EQ(dest[0], u'a');
  EXPECT_EQ(dest[1], 0);
  // With room for three the whole text fits: 'a' and both halves of the pair. The array has a
  // fourth element beyond that room.
  EXPECT_EQ(UTF8ToWideChar(text.data(), dest, text.size(), 3), 3u);
}

TEST(ZEncodingTest, DetectsAsciiUtf8AndOtherText) {
  // The detector is looser than the decoders in one place: ED A0 80, the encoded form of surrogate
  // 0xD800, still counts as UTF-8. Overlong, truncated and too large sequences turn the whole text
  // into etANSI, even after five valid ASCII bytes.
  struct Case {
    std::string bytes;
    TEncodeType type;
  } cases[] = {
      {"", etUSASCII},
      {"only ascii here", etUSASCII},
      {Bytes({0xC3, 0xA9}), etUTF8},
      {Bytes({0xE9}), etANSI},
      {Bytes({0xED, 0xA0, 0x80}), etUTF8},
      {Bytes({0xF4, 0x90, 0x80, 0x80}), etANSI},
      {Bytes({0xC0, 0x80}), etANSI},
      {Bytes({0x61, 0x62, 0x63, 0x64, 0x65, 0xE2, 0x82}), etANSI},  // truncated
      {Bytes({0x61, 0x62, 0x63, 0x64, 0x65, 0xF0, 0x9F, 0x98, 0x80, 0x61}), etUTF8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZDetectUTF8Encoding(c.bytes.data(), c.bytes.size()), c.type) << c.bytes;
  // A null pointer is answered as ASCII whatever length comes with it.
  EXPECT_EQ(ZDetectUTF8Encoding(nullptr, 3), etUSASCII);
}

TEST(ZEncodingTest, Utf8EncodingOfPairsAndUnmatchedSurrogates) {
  char dest[16];
  // Low surrogate first, then high. This encoder accepts the pair in either order and yields the
  // four bytes of U+1F600.
  const char16_t reversed[] = {0xDE00, 0xD83D};
  EXPECT_EQ(PUnicodeToUtf8Buf(dest, 8, reversed, 2, 0), 4u);
  EXPECT_EQ(std::string(dest, 4), Bytes({0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_EQ(dest[4], 0);

  const char16_t loneHigh[] = {u'a', 0xD800};
  // Without the flag the encoder stops at the unmatched surrogate and returns only the 'a'. With
  // the flag it writes the three bytes of U+FFFD there, so the count becomes 1 + 3 = 4.
  EXPECT_EQ(PUnicodeToUtf8Buf(dest, 8, loneHigh, 2, 0), 1u);
  EXPECT_EQ(PUnicodeToUtf8Buf(dest, 8, loneHigh, 2, ccfReplacementCharacterForUnmatchedSurrogate), 4u);
  EXPECT_EQ(std::string(dest, 4), Bytes({'a', 0xEF, 0xBF, 0xBD}));
  // A sequence that does not fit is not started.
  const char16_t euro[] = {u'a', 0x20AC};
  // Two bytes of room remain after 'a' and the euro sign needs three, so the count stays 1.
  EXPECT_EQ(PUnicodeToUtf8Buf(dest, 3, euro, 2, ccfNoTrailingZero), 1u);
  // A null destination gives a count of 0, not the size that would be needed.
  EXPECT_EQ(PUnicodeToUtf8Buf(nullptr, 3, euro, 2, 0), 0u);
}

TEST(ZEncodingTest, EncodingToUtf8NeverDropsTheTextAfterALoneSurrogate) {
  // Each unmatched surrogate is followed or preceded by ordinary text. Stopping at the first one
  // would return only 'a'; the expected result is 1 + 3 + 1 + 3 = 8 bytes.
  const UnicodeString text = Units({'a', 0xD800, 'b', 0xDC00});
  const std::string expected = Bytes({'a', 0xEF, 0xBF, 0xBD, 'b', 0xEF, 0xBF, 0xBD});
  EXPECT_EQ(ZUnicodeToRaw(text, zCP_UTF8), expected);
  char dest[16];
  EXPECT_EQ(PUnicode2PRawBuf(text.data(), dest, text.size(), sizeof dest, zCP_UTF8), expected.size());
  EXPECT_EQ(std::string(dest, expected.size()), expected);
  // The system encoder pairs only a high surrogate followed by a low one.
  EXPECT_EQ(ZConvertStringToUTF8(Units({0xDE00, 0xD83D}), 0), Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}));
}

// --- other pages, zCP_NONE, conversions ---------------------------------------

TEST(ZEncodingTest, MultiBytePagesGoThroughTheSystemConverter) {
  // Round trips only, so the rows do not pin the encoded bytes. The text for 54936 contains a
  // surrogate pair, which checks that both of its units reach the converter as one character.
  struct Case {
    std::uint16_t cp;
    UnicodeString text;
  } cases[] = {{932, u"日本語テキスト abc"},
               {936, u"中文字符"},
               {949, u"한국어"},
               {950, u"繁體中文"},
               {54936, u"emoji \U0001F600 ok"},
               {51949, u"한글"},
               {50220, u"日本 abc"},
               {1200, u"utf-16 é"},
               {1201, u"big é"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    const std::string raw = ZUnicodeToRaw(c.text, c.cp);
    // Tells a failed encoding apart from a failed decoding, which the next check would report in
    // the same way.
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(ZRawToUnicode(raw, c.cp), c.text);
  }
  EXPECT_EQ(ZUnicodeToRaw(u"ab\u00E9", 932), "ab?");                        // not in Shift-JIS
  EXPECT_EQ(ZRawToUnicode(Bytes({'a', 0x81}), 932), Units({'a', 0xFFFD}));  // truncated pair
  // The system converter reports this invalid pair after consuming it: the
  // decoder must not step past the end of the input.
  EXPECT_EQ(ZRawToUnicode(Bytes({'a', 0xA2, 0xE8}), 949), Units({'a', 0xFFFD}));
  EXPECT_TRUE(IsMBCSCodePage(932));
}

TEST(ZEncodingTest, SystemConvertersWriteNoMoreThanTheRoom) {
  const UnicodeString text = u"é日本語";  // "?" and three double-byte characters
  const std::string sjis = ZUnicodeToRaw(text, 932);
  // One byte for the question mark and two for each of the three characters: 1 + 3 * 2 = 7. The
  // loop below depends on this length for its prefixes.
  ASSERT_EQ(sjis.size(), 7u);
  // Rooms 2, 4 and 6 end in the middle of a double-byte character, and room 8 is larger than the
  // text needs.
  for (std::size_t room = 1; room <= 8; ++room) {
    std::vector<char> dest(room);  // exact size: ASan reports any overflow
    const std::size_t n = PUnicode2PRawBuf(text.data(), dest.data(), text.size(), room, 932);
    // Not an equality: with room 2 the question mark takes one byte and the next character needs
    // two, so a byte may stay unused. What was written must still be a prefix of the full
    // encoding.
    EXPECT_LE(n, room);
    EXPECT_EQ(std::string(dest.data(), n), sjis.substr(0, n));
    // One element more than the room that is passed, since the terminator goes behind the last
    // decoded unit.
    std::vector<char16_t> units(room + 1);
    const std::size_t m = PRaw2PUnicode(sjis.data(), units.data(), sjis.size(), room, 932);
    EXPECT_LE(m, room);
    EXPECT_EQ(units[m], 0);
  }
}

TEST(ZEncodingTest, UnknownCodePageTextIsExamined) {
  // With no page given, bytes that form valid UTF-8 are decoded as such. The pair C3 A9 becomes
  // one character, while the lone E9 in the next check is not valid UTF-8 and becomes the unit of
  // the same value.
  EXPECT_EQ(ZRawToUnicode(Bytes({0xC3, 0xA9}), zCP_NONE), u"\u00E9");
  EXPECT_EQ(ZRawToUnicode(Bytes({'x', 0xE9}), zCP_NONE), u"x\u00E9");  // widened: system page is UTF-8
  EXPECT_EQ(ZUnknownRawToUnicodeWithAutoEncode(Bytes({0xC3, 0xA9}), 0), u"\u00E9");
  EXPECT_EQ(ZUnknownRawToUnicodeWithAutoEncode("abc", 0), u"abc");
  EXPECT_EQ(ZUnicodeToUnknownRaw(u"\u00E9", 0), Bytes({0xC3, 0xA9}));
}

TEST(ZEncodingTest, CompatibleAndMultiByteCodePages) {
  // Compatible pages are those between which bytes may be copied without conversion, as the
  // PRawToPRawBuf check with 1252 and 20127 further down does.
  EXPECT_TRUE(ZCompatibleCodePages(1252, 20127));
  EXPECT_TRUE(ZCompatibleCodePages(1200, 1201));
  EXPECT_TRUE(ZCompatibleCodePages(65001, 65001));
  EXPECT_FALSE(ZCompatibleCodePages(1252, 1251));
  EXPECT_FALSE(ZCompatibleCodePages(65001, 1252));
  for (std::uint16_t cp : {932, 936, 949, 950, 1361, 20932, 50221, 65001, 65535})
    EXPECT_TRUE(IsMBCSCodePage(cp));
  // Page 50220 answers false although its Japanese text round-trips through the system converter
  // above, so this predicate does not tell which pages can be converted.
  for (std::uint16_t cp : {1252, 437, 28591, 20127, 50220}) EXPECT_FALSE(IsMBCSCodePage(cp));
}

TEST(ZEncodingTest, ConversionRoutinesBetweenPages) {
  // The same word in two encodings: four bytes in 1252 and five in UTF-8, because é takes one byte
  // there and two here. The checks below move between the two.
  const std::string cp1252 = Bytes({'c', 'a', 'f', 0xE9});
  const std::string utf8 = Bytes({'c', 'a', 'f', 0xC3, 0xA9});
  EXPECT_EQ(ZConvertRawToUTF8(cp1252, 1252), utf8);
  EXPECT_EQ(ZConvertUTF8ToRaw(utf8, 1252), cp1252);
  EXPECT_EQ(ZConvertAnsiToRaw(utf8, 1252), cp1252);  // the system page is UTF-8
  EXPECT_EQ(ZConvertRawToAnsi(cp1252, 1252), utf8);
  EXPECT_EQ(ZConvertPRawToUTF8(cp1252.data(), cp1252.size(), 1252), utf8);
  // The length limits what is taken: two of the four bytes, both of them ASCII and therefore equal
  // in either encoding.
  EXPECT_EQ(ZMovePRawToUTF8(cp1252.data(), 2, 1252), "ca");
  EXPECT_EQ(ZConvertRawToString(cp1252, 1252, 0), u"caf\u00E9");
  EXPECT_EQ(ZConvertStringToRaw(u"caf\u00E9", 0, 1252), cp1252);
  EXPECT_EQ(ZConvertStringToAnsi(u"caf\u00E9", 0), utf8);
  EXPECT_EQ(ZConvertAnsiToString(utf8, 0), u"caf\u00E9");
  EXPECT_EQ(ZConvertRawToUTF8("", 1252), "");
  EXPECT_EQ(ConvertEMsgToRaw(u"Fehler \u00E4", 1252), Bytes({'F', 'e', 'h', 'l', 'e', 'r', ' ', 0xE4}));

  char out[8];
  // Three ASCII bytes and two for é make 5. With room 4 the last check returns 3, since only one
  // byte would be left for é.
  EXPECT_EQ(PRawToPRawBuf(cp1252.data(), out, cp1252.size(), sizeof out, 1252, zCP_UTF8), 5u);
  EXPECT_EQ(std::string(out, 5), utf8);
  EXPECT_EQ(PRawToPRawBuf(cp1252.data(), out, cp1252.size(), 2, 1252, 20127), 2u);     // compatible: copy
  EXPECT_EQ(PRawToPRawBuf(cp1252.data(), out, cp1252.size(), 4, 1252, zCP_UTF8), 3u);  // é does not fit
}

TEST(ZEncodingTest, ResultsAreCutToTheDecodedLength) {
  // Four bytes decode to two units, so a result left at the length of the input would be longer
  // than the expected text.
  const std::string shiftJis = Bytes({0x93, 0xFA, 0x96, 0x7B});  // two characters
  const UnicodeString text = ZRawToUnicode(shiftJis, 932);
  EXPECT_EQ(text, u"日本");
  // A page the system cannot convert decodes nothing past the ASCII prefix;
  // the result holds no filler for the bytes it did not decode.
  EXPECT_FALSE(IsMBCSCodePage(2));
  EXPECT_EQ(ZRawToUnicode(Bytes({'a', 0xE9, 0xE9}), 2), u"a");
  // No ASCII prefix at all, so the result is empty however long the input is.
  EXPECT_EQ(ZRawToUnicode(std::string(5000, static_cast<char>(0xE9)), 2), u"");
  // 5002 bytes decode to 5001 units, because the last two bytes form one character.
  std::string large(5000, 'a');
  large += Bytes({0xC3, 0xA9});
  EXPECT_EQ(ZRawToUnicode(large, zCP_UTF8).size(), 5001u);
}

TEST(ZEncodingTest, ManagedBufferDecoding) {
  // The pointer is passed by reference and the function replaces the buffer behind it. The third
  // argument is passed here as the number of units already in the buffer: 0 for the null pointer,
  // then the 2 returned by the first call.
  char16_t* dest = nullptr;
  const std::string text = Bytes({'a', 0xC3, 0xA9});
  EXPECT_EQ(PRaw2PUnicodeBuf(text.data(), text.size(), 0, dest, zCP_UTF8), 2);
  EXPECT_EQ(UnicodeString(dest), u"a\u00E9");
  // An empty but non-null source keeps the buffer and ends it at once with a count of 0. A null
  // source returns -1 and leaves the pointer null, so nothing remains to be freed.
  EXPECT_EQ(PRaw2PUnicodeBuf(text.data(), 0, 2, dest, zCP_UTF8), 0);
  EXPECT_EQ(dest[0], 0);
  EXPECT_EQ(PRaw2PUnicodeBuf(nullptr, 0, 0, dest, zCP_UTF8), -1);
  EXPECT_EQ(dest, nullptr);

  // Decoding in place: the bytes live in the buffer that receives the units.
  char16_t* inPlace = static_cast<char16_t*>(std::malloc(16));
  // Copies the six bytes without their terminator, so only the length passed below ends the
  // source.
  std::memcpy(inPlace, "h\xC3\xA9llo", 6);
  const char* source = reinterpret_cast<const char*>(inPlace);
  // Five units need ten bytes and the source has six in the same memory. Writing the first unit
  // straight away would cover bytes 0 and 1 and lose 0xC3 before it was read.
  EXPECT_EQ(PRaw2PUnicodeBuf(source, 6, 3, inPlace, zCP_UTF8), 5);
  EXPECT_EQ(UnicodeString(inPlace), u"h\u00E9llo");
  // Frees through the variable that the call may have changed; source may no longer point into the
  // live buffer. The block comes from malloc, so whatever replaces it has to suit free as well.
  std::free(inPlace);
}

// --- settings ---------------------------------------------------------------

TEST(ZEncodingTest, DefaultSettingsRecord) {
  const TZConSettings& s = ConSettingsDummy();
  EXPECT_FALSE(s.AutoEncode);
  EXPECT_EQ(s.CPType, cCP_UTF16);
  EXPECT_EQ(s.CTRL_CP, zCP_UTF8);
  EXPECT_EQ(s.ClientCodePage, &ClientCodePageDummy);
  EXPECT_EQ(s.DisplayFormatSettings.DateTimeFormat, u"DD-MM-YYYY HH:NN:SS");
  // The length fields must match their format texts: 10 for the date, 1 for the space and 8 for
  // the time give 19.
  EXPECT_EQ(s.DisplayFormatSettings.DateTimeFormatLen, 19);
  EXPECT_EQ(s.ReadFormatSettings.DateTimeFormatLen, 23);
  EXPECT_EQ(s.WriteFormatSettings.TimeFormat, u"HH:NN:SS.ZZZ");
  EXPECT_EQ(s.WriteFormatSettings.DateFormatLen, 10);
  EXPECT_NE(s.ConvFuncs.ZRawToUnicode, nullptr);
  // These two entries are null in the default record, so they must not be called without a check.
  EXPECT_EQ(s.ConvFuncs.ZPRawToString, nullptr);
  EXPECT_EQ(s.ConvFuncs.ZPUnicodeToString, nullptr);
  EXPECT_EQ(ZOSCodePage, zCP_UTF8);
  EXPECT_EQ(ZOSCodePageMaxCharSize, 4);
  EXPECT_EQ(ClientCodePageDummy.CP, zCP_NONE);
  EXPECT_EQ(ClientCodePageDummy.CharWidth, 1);
}

TEST(ZEncodingTest, SetConvertFunctionsChoosesCopiesForCompatiblePages) {
  TZCodePage utf8Page{u"utf8", 1, 4, ceUTF8, zCP_UTF8, u"", true};
  // The record stores the address of the page, so the page has to live as long as the record uses
  // it. SetConvertFunctions reads both page and flags once and stores its choices; after any
  // change it must be called again, as below.
  TZConSettings s;
  s.ClientCodePage = &utf8Page;
  s.CTRL_CP = zCP_UTF8;
  SetConvertFunctions(&s);
  // Client page, control page and system page are all UTF-8 here, so the byte-to-byte routines can
  // be plain copies. Going to UTF-16 still needs a real conversion, hence ZRawToUnicode below.
  EXPECT_EQ(s.ConvFuncs.ZAnsiToRaw, &ZMoveAnsiToRaw);
  EXPECT_EQ(s.ConvFuncs.ZRawToAnsi, &ZMoveRawToAnsi);
  EXPECT_EQ(s.ConvFuncs.ZRawToUTF8, &ZMoveRawToUTF8);
  EXPECT_EQ(s.ConvFuncs.ZPRawToUTF8, &ZMovePRawToUTF8);
  EXPECT_EQ(s.ConvFuncs.ZUTF8ToString, &ZMoveUTF8ToString);
  EXPECT_EQ(s.ConvFuncs.ZStringToUTF8, &ZMoveStringToUTF8);
  EXPECT_EQ(s.ConvFuncs.ZRawToUnicode, &ZRawToUnicode);
  EXPECT_EQ(s.ConvFuncs.ZPRawToString, nullptr);

  TZCodePage latin1{u"latin1", 8, 1, ceAnsi, 1252, u"", true};
  s.ClientCodePage = &latin1;
  // Now the client page differs from the other two, and the flag selects the variants that examine
  // the text first.
  s.AutoEncode = true;
  SetConvertFunctions(&s);
  EXPECT_EQ(s.ConvFuncs.ZAnsiToRaw, &ZConvertAnsiToRaw);
  EXPECT_EQ(s.ConvFuncs.ZStringToUTF8, &ZConvertStringToUTF8WithAutoEncode);
  EXPECT_EQ(s.ConvFuncs.ZStringToAnsi, &ZConvertStringToAnsiWithAutoEncode);
  EXPECT_EQ(s.ConvFuncs.ZRawToString(Bytes({0xE9}), 1252, 0), u"\u00E9");

  TZCodePage unknown{u"x", 0, 1, ceAnsi, zCP_NONE, u"", true};
  s.ClientCodePage = &unknown;
  SetConvertFunctions(&s);
  EXPECT_EQ(s.ConvFuncs.ZRawToUnicode, &ZUnknownRawToUnicodeWithAutoEncode);
  EXPECT_EQ(s.ConvFuncs.ZUnicodeToRaw, &ZUnicodeToUnknownRaw);

  // The page is still zCP_NONE; only this flag changes. It alone switches ZRawToUnicode back from
  // the examining routine to the plain one, while AutoEncode, still set from before, keeps the
  // others on their automatic variants.
  unknown.IsStringFieldCPConsistent = false;
  SetConvertFunctions(&s);
  EXPECT_EQ(s.ConvFuncs.ZRawToUnicode, &ZRawToUnicode);
  EXPECT_EQ(s.ConvFuncs.ZStringToRaw, &ZConvertStringToRawWithAutoEncode);
  EXPECT_EQ(s.ConvFuncs.ZStringToUnicode, &ZConvertStringToUnicodeWithAutoEncode);
}

// Gives the test a way to set the protected settings pointer. Only the address is kept, so the
// settings are declared before the object in the loop below and outlive it.
class PagedObject : public TZCodePagedObject {
 public:
  explicit PagedObject(PZConSettings settings) { FConSettings = settings; }
};

TEST(ZEncodingTest, ControlsCodePageFromConnectionProperties) {
  struct Case {
    const char* property;
    TZControlsCodePage expected;
  } cases[] = {{"controls_cp=GET_ACP", cGET_ACP},
               {"controls_cp=get_acp", cCP_UTF16},
               {"controls_cp=CP_UTF8", cCP_UTF16},
               {"other=1", cCP_UTF16}};
  for (const Case& c : cases) {
    TZConSettings settings;
    // Starts from a value that no row expects, so a cCP_UTF16 found afterwards was set by the
    // call. The rows show that the value is compared with case: "get_acp" is not taken for
    // GET_ACP.
    settings.CPType = cCP_UTF8;
    auto object = MakeRef<PagedObject>(&settings);
    TStringList info;
    info.Add(c.property);
    object->SetConSettingsFromInfo(&info);
    EXPECT_EQ(settings.CPType, c.expected) << c.property;
    EXPECT_TRUE(settings.AutoEncode);
    EXPECT_EQ(settings.CTRL_CP, zCP_UTF8);
    EXPECT_EQ(object->GetConSettings(), &settings);
  }
  TZConSettings untouched;
  TStringList empty;
  MakeRef<PagedObject>(&untouched)->SetConSettingsFromInfo(&empty);
  // An empty list leaves the settings alone, whereas "other=1" above turns AutoEncode on: what
  // counts is that the list has entries, not that the key is among them.
  EXPECT_FALSE(untouched.AutoEncode);
}

// --- hashes and string helpers ---------------------------------------------

TEST(ZEncodingTest, Hashes) {
  EXPECT_EQ(Hash(UnicodeString()), 0u);
  EXPECT_EQ(Hash(UnicodeString(u"a")), 0x61u);
  // Each step shifts the earlier value left by five and mixes in the next unit: 0x61 << 5 is
  // 0xC20, and with 0x62 that makes 0xC42.
  EXPECT_EQ(Hash(UnicodeString(u"ab")), (0x61u << 5) ^ 0x62u);
  EXPECT_EQ(Hash(RawByteString()), 0xFFFFFFFFu);
  // Every byte of whole blocks and of the tail matters.
  for (const std::string base : {"abcd", "abcdefgh", "abcde", "abcdefg"}) {
    for (std::size_t i = 0; i < base.size(); ++i) {
      std::string changed = base;
      // Flips the lowest bit of one byte. The lengths 4, 8, 5 and 7 cover one and two whole blocks
      // and tails of one and three bytes.
      changed[i] ^= 1;
      EXPECT_NE(Hash(changed), Hash(base)) << base << " byte " << i;
    }
  }
  EXPECT_EQ(Hash(std::string("abcde")), Hash(std::string("abcde")));
}

TEST(ZEncodingTest, ProperCaseAndSetString) {
  EXPECT_EQ(AnsiProperCase(u"hello WORLD", " "), u"Hello World");
  // Only ASCII letters change case, so the leading é stays small, and the run of three blanks is
  // kept as it is.
  EXPECT_EQ(AnsiProperCase(u"\u00E9cole   bom", " "), u"\u00E9cole   Bom");
  EXPECT_EQ(AnsiProperCase(u",,a,b", ","), u",,A,B");

  UnicodeString wide = u"keep";
  ZSetString("x", 0, wide);
  EXPECT_TRUE(wide.empty());
  const char bytes[] = {static_cast<char>(0xE9), 'A'};
  // Bytes are widened one by one, not decoded: 0xE9 becomes U+00E9 although it is not valid UTF-8.
  ZSetString(bytes, 2, wide);
  EXPECT_EQ(wide, u"\u00E9A");
  RawByteString raw;
  ZSetString(bytes, 2u, raw);
  EXPECT_EQ(raw, std::string(bytes, 2));
  EXPECT_EQ(USASCII7ToUnicodeString("abc"), u"abc");
}

}  // namespace
}  // namespace tmx
