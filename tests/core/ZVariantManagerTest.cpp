/*
 * Pins down how the manager returned by SoftVarManager converts, reads, compares and combines
 * variants. Most tests are tables of inputs and expected outcomes, and Describe turns a result
 * into short text so that its kind and value are checked by one string comparison. The conversion
 * matrix settles which pairs of kinds raise, and the comparison and operator tests build on those
 * conversions, because there the kind of the left side decides what the right side becomes. The
 * comparison tests run in a fixture that first fixes the ICU locale, since text order depends on
 * it.
 */
#include "src/core/ZVariantManager.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// The position in this array ties the tables together: SampleOfEachKind and both the rows and the
// columns of kSoftMismatches use the same order. A kind added or moved here must be added or moved
// there too, along with the loop bounds of 16.
constexpr TZVariantType kKinds[] = {vtNull,       vtBoolean,       vtInteger,       vtUInteger,
                                    vtFloat,      vtBytes,         vtString,        vtAnsiString,
                                    vtUTF8String, vtRawByteString, vtUnicodeString, vtDateTime,
                                    vtPointer,    vtInterface,     vtCharRec,       vtArray};

// Has static storage because a record made from it holds only the address, which is still read
// after SampleOfEachKind has returned.
const char16_t kCharRecText[] = u"12";
// Only its address matters: it gives the pointer and array samples a target that outlives them.
int gPointee = 0;

// One sample value of each kind, in ordinal order.
std::vector<TZVariant> SampleOfEachKind() {
  TZArray array;
  array.VArray = &gPointee;
  // The text samples and the bytes 0x31 0x32 all spell 12, so a mismatch in the matrix comes from
  // the pair of kinds and not from text that cannot be read as a number.
  return {EncodeNull(),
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
          EncodePointer(&gPointee),
          EncodeInterface(Ref<IInterface>(TZAnyValue::CreateWithInteger(1))),
          EncodeCharRec(TZCharRec{2, kCharRecText, zCP_UTF16}),
          EncodeArray(array)};
}

// Which conversions raise "Types mismatch" ('X'): rows are the source kinds,
// columns the target kinds, both in ordinal order.
const char* const kSoftMismatches[16] = {
    "................",  // vtNull
    ".....X.....XX...",  // vtBoolean
    ".....X..........",  // vtInteger
    ".....X..........",  // vtUInteger
    ".....X......X...",  // vtFloat
    ".XXXX..XXXXXX...",  // vtBytes
    ".........X..X...",  // vtString
    ".........X..X...",  // vtAnsiString
    ".........X..X...",  // vtUTF8String
    "......XXX.X.X.X.",  // vtRawByteString
    ".........X..X...",  // vtUnicodeString
    ".....X......X...",  // vtDateTime
    ".X..XXXXXXXX..X.",  // vtPointer
    ".XXXXXXXXXXXX.X.",  // vtInterface
    ".........X..X...",  // vtCharRec
    ".XXXXXXXXXXXX.X.",  // vtArray
};

// Converts each sample to each kind, 256 pairs in all, and checks only whether the pair raises and
// which kind comes out. The converted values are the business of ConversionValues.
TEST(TZSoftVariantManagerTest, ConversionMatrixOfEveryKindPair) {
  IZVariantManager* manager = SoftVarManager();
  const auto samples = SampleOfEachKind();
  for (std::size_t from = 0; from < 16; ++from) {
    for (std::size_t to = 0; to < 16; ++to) {
      // For example, from 1 and to 5 hit an X, so a boolean must not become bytes, while from 5
      // and to 6 hit a dot, so bytes do become a string.
      const bool expectMismatch = kSoftMismatches[from][to] == 'X';
      // The try sits inside both loops, so an expected exception ends one pair and not the whole
      // matrix.
      try {
        const TZVariant result = manager->Convert(samples[from], kKinds[to]);
        EXPECT_FALSE(expectMismatch) << "kind " << from << " to " << to << " should raise";
        EXPECT_EQ(result.VType, kKinds[to]);
      } catch (const EZVariantException& e) {
        EXPECT_TRUE(expectMismatch) << "kind " << from << " to " << to << ": " << e.Message();
        // The text is checked as well because the same exception class also reports "Unsupported
        // operation", which would be the wrong reason here.
        EXPECT_EQ(e.Message(), "Types mismatch");
      }
    }
  }
}

std::string Narrow(const UnicodeString& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

std::string Bytes(const std::string& s) {
  std::string out;
  // The loop variable is unsigned because plain char may be signed: 0xC3 would then be negative,
  // pass the test against 0x80 and go out unescaped.
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// A short text form of a value for the tables below.
std::string Describe(const TZVariant& v) {
  char buf[64];
  // Each kind described here gets its own mark, so 12, 12u, 12f and s:12 stay distinct and a
  // result of the right value but the wrong kind still fails.
  switch (v.VType) {
    case vtNull:
      return "null";
    case vtBoolean:
      return v.VBoolean ? "true" : "false";
    case vtInteger:
      return std::to_string(v.VInteger);
    case vtUInteger:
      return std::to_string(v.VUInteger) + "u";
    case vtFloat:
      // The L belongs to the long double format, while the final f is literal text. Six
      // significant digits turn 18446744073709551615 into 1.84467e+19f and keep rounding noise out
      // of the expectations.
      std::snprintf(buf, sizeof buf, "%.6Lgf", v.VFloat);
      return buf;
    case vtDateTime:
      std::snprintf(buf, sizeof buf, "%.6gd", v.VDateTime);
      return buf;
    case vtBytes:
      return "bytes:" + Bytes(std::string(v.VBytes.begin(), v.VBytes.end()));
    case vtString:
      return "s:" + Narrow(v.VString);
    case vtUnicodeString:
      return "w:" + Narrow(v.VUnicodeString);
    case vtAnsiString:
      return "a:" + Bytes(v.VAnsiString);
    case vtUTF8String:
      return "u8:" + Bytes(v.VUTF8String);
    case vtRawByteString:
      return "raw:" + Bytes(v.VRawByteString);
    // The text need not be terminated, so it is built from pointer and length. Len counts char16_t
    // units for a UTF-16 code page and single bytes otherwise; the code page is printed too, as in
    // cr65001:ab.
    case vtCharRec: {
      std::string text =
          IsUTF16CodePage(v.VCharRec.CP)
              ? Narrow(UnicodeString(static_cast<const char16_t*>(v.VCharRec.P), v.VCharRec.Len))
              : Bytes(std::string(static_cast<const char*>(v.VCharRec.P), v.VCharRec.Len));
      return "cr" + std::to_string(v.VCharRec.CP) + ":" + text;
    }
    // Pointers, interfaces and arrays end up here, so two different ones look alike; tests of
    // these kinds compare addresses instead.
    default:
      return "?";
  }
}

TEST(TZSoftVariantManagerTest, ConversionValues) {
  IZVariantManager* m = SoftVarManager();
  const std::vector<char> rawDigits = {'4', '2'};  // no terminator: reads must stop at Len
  // With Len 3 the number ends at the zero and reads as 7. With Len 1 the single UTF-16 unit gives
  // two bytes, 0x37 and 0x00, and the expected string needs its explicit length of 8 because a
  // plain literal would end at the zero.
  const char16_t zeroInside[] = {u'7', u'\0', u'9'};
  // Text that is not a number as a whole gives 0 instead of raising, as 12abc shows. Between the
  // two integer kinds the 64 bits are kept, so 18446744073709551615 becomes -1 and the reverse. A
  // float is cut toward zero, -3.99 to -3. Dates count days from 1899-12-30, which makes
  // 1899-12-31 day 1.
  const struct {
    TZVariant from;
    TZVariantType to;
    std::string expected;
  } cases[] = {
      {EncodeString(u"12"), vtInteger, "12"},
      {EncodeString(u"12abc"), vtInteger, "0"},
      {EncodeString(u""), vtInteger, "0"},
      {EncodeString(u"yes"), vtBoolean, "true"},
      {EncodeString(u"2"), vtBoolean, "true"},
      {EncodeString(u"no"), vtBoolean, "false"},
      {EncodeInteger(42), vtRawByteString, "raw:42"},
      {EncodeInteger(-7), vtString, "s:-7"},
      {EncodeUInteger(18446744073709551615ull), vtString, "s:18446744073709551615"},
      {EncodeUInteger(18446744073709551615ull), vtFloat, "1.84467e+19f"},
      {EncodeUInteger(18446744073709551615ull), vtInteger, "-1"},
      {EncodeInteger(-1), vtUInteger, "18446744073709551615u"},
      {EncodeBoolean(true), vtString, "s:TRUE"},
      {EncodeBoolean(false), vtAnsiString, "a:FALSE"},
      {EncodeBytes({0xE9, 0x41}), vtString, "s:\\u00E9A"},
      {EncodeFloat(2.5L), vtString, "s:2.5"},
      {EncodeFloat(-3.99L), vtInteger, "-3"},
      {EncodeString(u"2.5"), vtFloat, "2.5f"},
      {EncodeUTF8String("3.25"), vtFloat, "3.25f"},
      {EncodeInteger(5), vtDateTime, "5d"},
      {EncodeString(u"1899-12-31"), vtDateTime, "1d"},
      {EncodeDateTime(1.0), vtString, "s:1899-12-31 00:00:00"},
      {EncodeUTF8String("\xC3\xA9"), vtUnicodeString, "w:\\u00E9"},
      {EncodeUTF8String("\xC3\xA9"), vtString, "s:\\u00E9"},
      {EncodeUnicodeString(u"\u00E9"), vtUTF8String, "u8:\\xC3\\xA9"},
      {EncodeString(u"\u00E9"), vtAnsiString, "a:\\xC3\\xA9"},
      {EncodeCharRec(TZCharRec{2, rawDigits.data(), zCP_us_ascii}), vtInteger, "42"},
      {EncodeCharRec(TZCharRec{2, rawDigits.data(), zCP_us_ascii}), vtUInteger, "42u"},
      {EncodeCharRec(TZCharRec{2, rawDigits.data(), zCP_us_ascii}), vtString, "s:42"},
      {EncodeCharRec(TZCharRec{2, rawDigits.data(), zCP_us_ascii}), vtUTF8String, "u8:42"},
      {EncodeCharRec(TZCharRec{3, zeroInside, zCP_UTF16}), vtInteger, "7"},
      {EncodeCharRec(TZCharRec{2, rawDigits.data(), zCP_us_ascii}), vtBytes, "bytes:42"},
      {EncodeCharRec(TZCharRec{1, zeroInside, zCP_UTF16}), vtBytes, std::string("bytes:7\0", 8)},
      {EncodeInteger(42), vtCharRec, "cr1200:42"},
      {EncodeUTF8String("ab"), vtCharRec, "cr65001:ab"},
      {EncodeNull(), vtString, "s:"},
      {EncodeNull(), vtFloat, "0f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(m->Convert(c.from, c.to)), c.expected) << Describe(c.from) << " to " << c.to;
  }
}

TEST(TZSoftVariantManagerTest, GettersAndSetters) {
  IZVariantManager* m = SoftVarManager();
  int target = 0;
  EXPECT_EQ(m->GetAsPointer(EncodePointer(&target)), &target);
  TZArray array;
  array.VArray = &target;
  array.VArrayType = 7;
  EXPECT_EQ(m->GetAsArray(EncodeArray(array)).VArray, &target);
  EXPECT_EQ(m->GetAsArray(EncodeArray(array)).VArrayType, 7);
  // An integer holds no interface, yet this pair does not raise, in line with the dot in the
  // matrix; the caller gets a null reference and has to check for it.
  EXPECT_EQ(m->GetAsInterface(EncodeInteger(1)), nullptr);
  TZVariant v = EncodeInteger(3);
  m->SetAsString(v, u"x");
  EXPECT_EQ(v.VType, vtString);
  EXPECT_EQ(v.VString, u"x");
  m->SetNull(v);
  EXPECT_TRUE(m->IsNull(v));
  // SetNull must empty the old text slot as well as change the kind.
  EXPECT_EQ(v.VString, u"");
  TZVariant copy;
  m->Assign(EncodeBytes({1, 2}), copy);
  EXPECT_EQ(copy.VType, vtBytes);
  EXPECT_EQ(copy.VBytes, (TBytes{1, 2}));
  // The cast reaches the overload that takes a code page. Without one an integer converts to a raw
  // string, as the raw:42 case shows; with 1252 given it has to raise.
  EXPECT_THROW(dynamic_cast<TZSoftVariantManager*>(m)->GetAsRawByteString(EncodeInteger(1), 1252),
               EZVariantException);
}

// A record taken from a text value borrows that value's buffer instead of copying it, so it is
// good only while the value lives unchanged. This is why the text values here are named variables.
TEST(TZSoftVariantManagerTest, CharRecOfTextKindsPointsIntoTheValue) {
  IZVariantManager* m = SoftVarManager();
  const TZVariant text = EncodeString(u"hello world, long enough");
  TZCharRec rec = m->GetAsCharRec(text);
  EXPECT_EQ(rec.P, text.VString.data());
  EXPECT_EQ(rec.Len, text.VString.size());
  EXPECT_EQ(rec.CP, zCP_UTF16);
  // The argument is gone after this statement but rec.P is read below, so the digits must be kept
  // somewhere that outlives the argument.
  rec = m->GetAsCharRec(EncodeInteger(42));
  EXPECT_EQ(rec.CP, zCP_UTF16);
  EXPECT_EQ(UnicodeString(static_cast<const char16_t*>(rec.P), rec.Len), u"42");
  const TZVariant empty = EncodeString(u"");
  const TZCharRec emptyRec = m->GetAsCharRec(empty);
  // Asserted and not merely expected, because the pointer is dereferenced below.
  ASSERT_NE(emptyRec.P, nullptr);  // never a nil pointer for an empty text
  EXPECT_EQ(emptyRec.Len, 0u);
  EXPECT_EQ(*static_cast<const char16_t*>(emptyRec.P), u'\0');
  // A null value, unlike an empty text, does give a null pointer, so the two can be told apart.
  EXPECT_EQ(m->GetAsCharRec(EncodeNull()).P, nullptr);
  EXPECT_THROW(m->GetAsCharRec(EncodeRawByteString("x")), EZVariantException);
}

// Reduces a comparison result to its direction, so the group test does not depend on how large a
// nonzero result is.
int Sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Text comparison follows the collation of the default locale: en_US puts apple before Apple,
// where plain code unit order would put the capital first. Without a fixed locale the expected
// order would vary with the machine.
class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ICU functions do nothing when handed a status that already holds an error, so it must start
    // as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
};

TEST_F(CompareTest, EveryKindFormsAConsistentOrderWithNullFirst) {
  IZVariantManager* m = SoftVarManager();
  // Elements of one array have a defined address order, which makes the expected order of the two
  // pointer values certain.
  static int cells[2];
  const Ref<IInterface> first = TZAnyValue::CreateWithInteger(1);
  const Ref<IInterface> second = TZAnyValue::CreateWithInteger(1);
  // Interfaces are ordered by address, and where the two boxes land is known only at run time.
  // std::less gives a total order even for unrelated pointers, which the built-in operator does
  // not promise.
  const bool firstLower = std::less<IInterface*>()(first.get(), second.get());
  static const char16_t apple[] = {u'a', u'p', u'p', u'l', u'e'};  // no terminator
  static const char16_t banana[] = u"banana\0zzz";
  // Groups of values of one kind, each in ascending order.
  const std::vector<std::vector<TZVariant>> groups = {
      {EncodeBoolean(false), EncodeBoolean(true)},
      {EncodeInteger(std::numeric_limits<std::int64_t>::min()), EncodeInteger(-5), EncodeInteger(0),
       EncodeInteger(7)},
      {EncodeUInteger(0), EncodeUInteger(5), EncodeUInteger(9223372036854775809ull)},
      {EncodeFloat(-1.5L), EncodeFloat(0), EncodeFloat(2.25L)},
      {EncodeBytes({}), EncodeBytes({0x01}), EncodeBytes({0x01, 0x00}), EncodeBytes({0x01, 0x02}),
       EncodeBytes({0x02})},
      {EncodeString(u"apple"), EncodeString(u"Apple"), EncodeString(u"banana")},
      {EncodeUnicodeString(u"apple"), EncodeUnicodeString(u"cherry")},
      {EncodeAnsiString("apple"), EncodeAnsiString("banana")},
      {EncodeUTF8String("apple"), EncodeUTF8String("\xC3\xA9t\xC3\xA9"), EncodeUTF8String("zebra")},
      {EncodeDateTime(-1.25), EncodeDateTime(1.0), EncodeDateTime(2.5)},
      {EncodePointer(&cells[0]), EncodePointer(&cells[1])},
      {EncodeInterface(firstLower ? first : second), EncodeInterface(firstLower ? second : first)},
      {EncodeCharRec(TZCharRec{5, apple, zCP_UTF16}), EncodeCharRec(TZCharRec{10, banana, zCP_UTF16})},
  };
  const TZVariant null = EncodeNull();
  EXPECT_EQ(m->Compare(null, null), 0);
  // Comparing each pair in both directions, and each value with itself, shows that the order is
  // consistent. The groups hold telling neighbours: bytes 01 sort before 01 00, so a prefix is
  // lower, and 9223372036854775809 must stay above 5, which a signed comparison would get wrong.
  for (const auto& group : groups) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      const TZVariant& a = group[i];
      EXPECT_EQ(m->Compare(null, a), -1) << Describe(a);
      EXPECT_EQ(m->Compare(a, null), 1) << Describe(a);
      for (std::size_t j = 0; j < group.size(); ++j) {
        const TZVariant& b = group[j];
        const int expected = i < j ? -1 : i > j ? 1 : 0;
        EXPECT_EQ(Sign(m->Compare(a, b)), expected) << Describe(a) << " vs " << Describe(b);
      }
    }
  }
}

TEST_F(CompareTest, RulesOfTheKinds) {
  IZVariantManager* m = SoftVarManager();
  // Floats are compared with a tolerance: a difference of 0.000005 counts as equal, while 0.0001
  // on the next line does not.
  EXPECT_EQ(m->Compare(EncodeFloat(1.0L), EncodeFloat(1.000005L)), 0);
  EXPECT_EQ(m->Compare(EncodeFloat(1.0L), EncodeFloat(1.0001L)), -1);
  EXPECT_EQ(m->Compare(EncodeInteger(0), EncodeNull()), 1);  // null sorts first from either side
  EXPECT_EQ(m->Compare(EncodeNull(), EncodeInteger(0)), -1);
  EXPECT_EQ(m->Compare(EncodeInteger(5), EncodeString(u"5")), 0);  // the right side takes the left kind
  EXPECT_EQ(m->Compare(EncodeBytes({1, 2}), EncodeBytes({1, 3})), -1);
  EXPECT_EQ(m->Compare(EncodeBytes({1, 2}), EncodeBytes({1, 2})), 0);
  const Ref<IInterface> box = TZAnyValue::CreateWithInteger(1);
  EXPECT_EQ(m->Compare(EncodeInterface(box), EncodeInterface(box)), 0);
  // Interfaces are compared by identity, so two boxes that both hold 1 are still different.
  EXPECT_NE(m->Compare(EncodeInterface(box), EncodeInterface(TZAnyValue::CreateWithInteger(1))), 0);
  static const char16_t zeroInside[] = {u'a', u'b', u'\0', u'z'};
  // Although Len is 4, the text counts only up to the zero, leaving ab.
  EXPECT_EQ(m->Compare(EncodeCharRec(TZCharRec{4, zeroInside, zCP_UTF16}), EncodeString(u"ab")), 0);
  static const char rawUtf8[] = {'a', 'b', 'c'};
  // Here Len ends the text instead: the c behind it must not be read.
  EXPECT_EQ(m->Compare(EncodeCharRec(TZCharRec{2, rawUtf8, zCP_UTF8}), EncodeString(u"ab")), 0);
  // Raw strings have no order, even between two equal values of the same kind.
  EXPECT_THROW(m->Compare(EncodeRawByteString("a"), EncodeRawByteString("a")), EZVariantException);
}

TEST(TZSoftVariantManagerTest, Operators) {
  IZVariantManager* m = SoftVarManager();
  const std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
  const std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
  // The operators run while this table is being built, so an unexpected exception in one row ends
  // the whole test. Null on the left keeps the result null, but on the right it counts as zero:
  // null + 1 is null and 1 + null is 1. In the OpMoreEqual row 3.7 is first cut to the integer 3,
  // so 3 >= 3.7 holds.
  const struct {
    TZVariant result;
    std::string expected;
  } cases[] = {
      {m->OpAdd(EncodeInteger(5), EncodeString(u"7")), "12"},
      {m->OpAdd(EncodeString(u"a"), EncodeInteger(1)), "s:a1"},
      {m->OpAdd(EncodeNull(), EncodeInteger(1)), "null"},
      {m->OpAdd(EncodeInteger(1), EncodeNull()), "1"},
      {m->OpAdd(EncodeInteger(max64), EncodeInteger(1)), std::to_string(min64)},
      {m->OpAdd(EncodeUTF8String("x"), EncodeInteger(2)), "u8:x2"},
      {m->OpAdd(EncodeDateTime(1.5), EncodeInteger(2)), "3.5d"},
      {m->OpSub(EncodeFloat(1.5L), EncodeInteger(2)), "-0.5f"},
      {m->OpMul(EncodeUInteger(3), EncodeInteger(4)), "12u"},
      {m->OpDiv(EncodeInteger(-7), EncodeInteger(2)), "-3"},
      {m->OpDiv(EncodeFloat(1), EncodeFloat(4)), "0.25f"},
      {m->OpMod(EncodeInteger(-7), EncodeInteger(2)), "-1"},
      {m->OpMod(EncodeInteger(min64), EncodeInteger(-1)), "0"},
      {m->OpMod(EncodeUInteger(7), EncodeInteger(4)), "3u"},
      {m->OpPow(EncodeInteger(2), EncodeInteger(10)), "1024f"},
      {m->OpAnd(EncodeBoolean(false), EncodeBytes({1})), "false"},  // right side not converted
      {m->OpOr(EncodeBoolean(true), EncodeBytes({1})), "true"},
      {m->OpXor(EncodeBoolean(true), EncodeString(u"yes")), "false"},
      {m->OpAnd(EncodeInteger(6), EncodeInteger(3)), "2"},
      {m->OpOr(EncodeUInteger(4), EncodeInteger(1)), "5u"},
      {m->OpNot(EncodeInteger(0)), "-1"},
      {m->OpNot(EncodeBoolean(true)), "false"},
      {m->OpNot(EncodeNull()), "null"},
      {m->OpNegative(EncodeInteger(min64)), std::to_string(min64)},
      {m->OpNegative(EncodeFloat(2)), "-2f"},
      {m->OpEqual(EncodeNull(), EncodeNull()), "true"},
      {m->OpLess(EncodeNull(), EncodeInteger(-1)), "true"},
      {m->OpMoreEqual(EncodeInteger(3), EncodeFloat(3.7L)), "true"},
      {m->OpNotEqual(EncodeString(u"a"), EncodeString(u"b")), "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.result), c.expected);
}

// Checks which error each refused operation raises, since callers can tell a bad kind from a zero
// divisor or an overflow by the exception class.
TEST(TZSoftVariantManagerTest, OperatorErrors) {
  IZVariantManager* m = SoftVarManager();
  const std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
  try {
    m->OpAdd(EncodeBoolean(true), EncodeBoolean(true));
    // Without this line the test would pass silently if nothing were raised.
    ADD_FAILURE();
  } catch (const EZVariantException& e) {
    EXPECT_EQ(e.Message(), "Unsupported operation");
  }
  EXPECT_THROW(m->OpSub(EncodeString(u"a"), EncodeString(u"b")), EZVariantException);
  EXPECT_THROW(m->OpMod(EncodeFloat(1), EncodeFloat(1)), EZVariantException);
  EXPECT_THROW(m->OpNegative(EncodeUInteger(1)), EZVariantException);
  EXPECT_THROW(m->OpDiv(EncodeInteger(1), EncodeInteger(0)), EDivByZero);
  // The null divisor is converted to 0 and then fails like any zero.
  EXPECT_THROW(m->OpMod(EncodeInteger(1), EncodeNull()), EDivByZero);
  EXPECT_THROW(m->OpDiv(EncodeUInteger(1), EncodeInteger(0)), EDivByZero);
  EXPECT_THROW(m->OpMod(EncodeUInteger(1), EncodeInteger(0)), EDivByZero);
  // The quotient 9223372036854775808 does not fit in 64 signed bits, so it raises, whereas OpMod
  // gives 0 for the same operands and OpNegative wraps back to the minimum.
  EXPECT_THROW(m->OpDiv(EncodeInteger(min64), EncodeInteger(-1)), EIntError);
}

}  // namespace
}  // namespace tmx
