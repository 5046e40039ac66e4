/*
 * Checks the sorting, C-string escaping, version number, hex, GUID, stream and ASCII-7 helpers of
 * the core library. Most tests feed fixed input to a helper and compare with a literal result,
 * often for the byte and the UTF-16 form side by side. The sort tests go through SortedCopy, which
 * fills a list, sorts it with the given comparison and reads the items back. No test depends on
 * another, and the random generators have fixed seeds, so a failure repeats on every run.
 */
#include "src/core/ZMiscUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "src/core/ZCompatibility.h"

namespace tmx {
namespace {

// The list holds void pointers, so the tests store integers in the pointers themselves and nothing
// is ever dereferenced. Comparing instead of subtracting avoids a pointer-wide difference being
// cut down to int with the wrong sign.
int CompareInts(void* a, void* b) {
  const auto x = reinterpret_cast<std::intptr_t>(a);
  const auto y = reinterpret_cast<std::intptr_t>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

std::vector<std::intptr_t> SortedCopy(std::vector<std::intptr_t> values, const TZListSortCompare& compare) {
  TZSortedList list;
  for (auto v : values) list.Add(reinterpret_cast<void*>(v));
  list.Sort(compare);
  std::vector<std::intptr_t> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(reinterpret_cast<std::intptr_t>(list.Get(i)));
  return out;
}

TEST(HybridSortTest, SortsListsOfEverySize) {
  std::mt19937 random(7);
  // Values are below 1000, so the run with 10000 items must contain duplicates, while 0 and 1
  // cover lists with nothing to order.
  for (int count : {0, 1, 2, 35, 36, 37, 100, 10000}) {
    std::vector<std::intptr_t> values(static_cast<std::size_t>(count));
    for (auto& v : values) v = static_cast<std::intptr_t>(random() % 1000);
    std::vector<std::intptr_t> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedCopy(values, CompareInts), expected) << count;
  }
  // With all items equal the sorted list must match the input, so the input serves as the expected
  // value.
  std::vector<std::intptr_t> equal(500, 4);
  EXPECT_EQ(SortedCopy(equal, CompareInts), equal);
  std::vector<std::intptr_t> descending(300);
  // Filling through reverse iterators puts 1 in the last place and 300 in the first, which gives a
  // strictly descending list.
  std::iota(descending.rbegin(), descending.rend(), 1);
  std::vector<std::intptr_t> ascending = descending;
  std::sort(ascending.begin(), ascending.end());
  EXPECT_EQ(SortedCopy(descending, CompareInts), ascending);
}

TEST(HybridSortTest, StaysInsideTheArrayWhateverTheComparisonAnswers) {
  // Comparisons that contradict themselves: the sort must neither read nor
  // write outside the array (AddressSanitizer watches) and must keep the items.
  std::mt19937 random(11);
  const TZListSortCompare alwaysLess = [](void*, void*) { return -1; };
  // The remainder 0, 1 or 2 becomes -1, 0 or 1, with no regard to the items. The generator is
  // captured by reference because it must advance between calls.
  const TZListSortCompare randomAnswer = [&random](void*, void*) {
    return static_cast<int>(random() % 3) - 1;
  };
  for (const auto& compare : {alwaysLess, randomAnswer}) {
    for (int count : {2, 10, 35, 36, 200, 3000}) {
      std::vector<std::intptr_t> values(static_cast<std::size_t>(count));
      std::iota(values.begin(), values.end(), 0);
      std::vector<std::intptr_t> sorted = SortedCopy(values, compare);
      // The order left by such a comparison means nothing, so the result is sorted again properly.
      // It then equals 0 to count-1 only if no item was lost or doubled.
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, values) << count;
    }
  }
}

TEST(CStringTest, EncodeTable) {
  const RawByteString plain = "abc";
  EXPECT_EQ(EncodeCString(plain), "abc");
  EXPECT_EQ(EncodeCString(RawByteString("it's")), "it\\'s");
  EXPECT_EQ(EncodeCString(RawByteString("a\"b\\c")), "a\\\"b\\\\c");
  // The length is passed explicitly because a plain literal would end at the zero byte. The zero
  // is written as three octal digits, so a digit following it could not be read as part of the
  // escape.
  EXPECT_EQ(EncodeCString(RawByteString("a\0b", 3)), "a\\000b");
  EXPECT_EQ(EncodeCString(UnicodeString(u"x\0'", 3)), u"x\\000\\'");
}

TEST(CStringTest, DecodeTable) {
  // An escape that is not known loses only its backslash, as in \q. The same happens to \12,
  // because an octal escape needs three digits, whereas \101 gives 65, the letter A. A backslash
  // at the very end stays.
  const struct {
    UnicodeString in, out;
  } cases[] = {
      {u"a\\nb", u"a\nb"},  {u"\\101", u"A"},   {u"\\q", u"q"},
      {u"\\r\\t", u"\r\t"}, {u"\\\\", u"\\"},   {u"plain", u"plain"},
      {u"end\\", u"end\\"}, {u"x\\12", u"x12"}, {u"\\000z", UnicodeString(u"\0z", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCString(c.in), c.out);
  // The nine units include both quote kinds, a backslash and a zero, so each kind of escape must
  // survive the round trip.
  const UnicodeString encoded = EncodeCString(UnicodeString(u"a'b\"c\\d\0e", 9));
  EXPECT_EQ(DecodeCString(encoded), UnicodeString(u"a'b\"c\\d\0e", 9));
}

TEST(VersionTest, EncodeDecodeFormat) {
  // The number is major * 1000000 + minor * 1000 + sub, so 8, 0, 21 gives 8000021.
  EXPECT_EQ(EncodeSQLVersioning(8, 0, 21), 8000021);
  std::int32_t major = 0, minor = 0, sub = 0;
  DecodeSQLVersioning(8000021, major, minor, sub);
  EXPECT_EQ(major, 8);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(sub, 21);
  EXPECT_EQ(FormatSQLVersion(8000021), u"8.0.21");
  EXPECT_EQ(FormatSQLVersion(5007031), u"5.7.31");
}

TEST(HexTest, BinToHexBothWidths) {
  const std::uint8_t bytes[] = {0, 171, 255, 0x1F, 1, 2, 3, 4, 5};
  // Nine bytes give exactly 18 digits and the array has no spare place, so ZBinToHex must not add
  // a terminator.
  char raw[18];
  ZBinToHex(bytes, raw, 9);
  EXPECT_EQ(std::string(raw, 18), "00ABFF1F0102030405");
  char16_t wide[6];
  ZBinToHex(bytes, wide, 3);
  EXPECT_EQ(UnicodeString(wide, 6), u"00ABFF");
}

TEST(GuidTest, TextRoundTrip) {
  const TGUID guid = MakeGuid("00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_EQ(GUIDToRaw(guid), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(GUIDToUnicode(guid), u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // The first three groups are stored with their low byte first, so 00112233 becomes 33 22 11 00.
  // The last eight bytes stand in the order they are written.
  const std::vector<std::uint8_t> bytes = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(GUIDToRaw(bytes), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // Either brace may be missing on its own, and lower case digits are accepted.
  for (const char* text :
       {"{00112233-4455-6677-8899-AABBCCDDEEFF}", "00112233-4455-6677-8899-aabbccddeeff",
        "{00112233-4455-6677-8899-AABBCCDDEEFF", "00112233-4455-6677-8899-AABBCCDDEEFF}"}) {
    std::uint8_t out[16] = {};
    ValidGUIDToBinary(text, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 16), bytes) << text;
  }
  std::uint8_t out[16] = {};
  ValidGUIDToBinary(u"{00112233-4455-6677-8899-AABBCCDDEEFF}", out);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 16), bytes);
}

TEST(GuidTest, ErrorsNameTheOffendingCharacter) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"{00112233_4455-6677-8899-AABBCCDDEEFF}", "'_' is not a valid GUID value"},
      {"{0011G233-4455-6677-8899-AABBCCDDEEFF}", "'G' is not a valid GUID value"},
      {"{00112233-4455-6677-8899-AABBCCDDEEFF]", "']' is not a valid GUID value"},
  };
  // ADD_FAILURE is reached only if no exception came; unlike FAIL, it lets the remaining rows run.
  for (const auto& c : cases) {
    std::uint8_t out[16];
    try {
      ValidGUIDToBinary(c.text, out);
      ADD_FAILURE() << c.text;
    } catch (const EArgumentException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  std::uint8_t out[16];
  EXPECT_THROW(ValidGUIDToBinary("{0011", out), EArgumentException);  // stops at the terminator
  try {
    GUIDToRaw(std::vector<std::uint8_t>(15));
    ADD_FAILURE();
  } catch (const EArgumentException& e) {
    EXPECT_EQ(e.Message(), "Byte array for GUID must be exactly 16 bytes long");
  }
}

TEST(StreamFromDataTest, CopiesAndRewinds) {
  auto empty = StreamFromData(nullptr, 0);
  EXPECT_EQ(empty->Size(), 0);
  EXPECT_EQ(empty->Position(), 0);
  const char data[] = "hello";
  // The size excludes the literal's terminator. Position 0 matters because the read below starts
  // without a seek.
  auto stream = StreamFromData(data, 5);
  EXPECT_EQ(stream->Size(), 5);
  EXPECT_EQ(stream->Position(), 0);
  char back[5];
  stream->ReadBuffer(back, 5);
  EXPECT_EQ(std::string(back, 5), "hello");
}

TEST(ASCII7Test, WidenAndNarrow) {
  EXPECT_EQ(ASCII7ToUnicodeString(RawByteString("abc\xE9")), UnicodeString(u"abc\u00E9"));
  EXPECT_EQ(ASCII7ToUnicodeString(RawByteString()), u"");
  EXPECT_EQ(ASCII7ToUnicodeString(nullptr, 3), u"");
  // Narrowing keeps the low byte of each unit, so U+0141 becomes 0x41.
  EXPECT_EQ(UnicodeStringToASCII7(UnicodeString(u"ab\u0141")), RawByteString("ab\x41"));
  EXPECT_EQ(UnicodeStringToASCII7(nullptr, 0), "");
}

}  // namespace
}  // namespace tmx
