// The engine's string functions and string collections, through the C API of the fake build.
#include <gtest/gtest.h>

#include "tests/platform/engine/EngineTestClient.h"

namespace tmx::test {
namespace {

// These tests drive the engine's string API in three areas: conversions and comparisons, records
// that own or borrow their text, and lists, maps and multimaps. The fixture snapshots the engine's
// counters before each test and compares them afterwards, so a leaked userfree string or
// collection fails the test that leaked it. Comparing with a snapshot rather than zero keeps
// earlier activity out of the result. A test that provokes a refused free on purpose must raise
// the snapshot by the same number, or the teardown check fails.
class EngineStrings : public ::testing::Test {
 protected:
  void SetUp() override { before_ = EngineStats(); }
  void TearDown() override {
    tmx_engine_stats_t after = EngineStats();
    EXPECT_EQ(after.live_userfree, before_.live_userfree) << "a userfree string was not freed";
    EXPECT_EQ(after.live_collections, before_.live_collections) << "a string collection was not freed";
    EXPECT_EQ(after.bad_string_frees, before_.bad_string_frees);
  }
  tmx_engine_stats_t before_{};
};

TEST_F(EngineStrings, ConversionsRoundTripThroughEveryEncoding) {
  struct Case {
    const char* name;
    std::string utf8;
  };
  // The last case passes its length because building a std::string from the bare literal would
  // stop at the zero and test only "a".
  const Case cases[] = {
      {"empty", ""},
      {"ascii", "hello"},
      {"accents", "Olá, você está aí?"},
      {"outside the BMP", "emoji \xF0\x9F\x98\x80 end"},
      {"embedded zero", std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cef_string_utf16_t u16{};
    ASSERT_EQ(cef_string_utf8_to_utf16(c.utf8.data(), c.utf8.size(), &u16), 1);
    cef_string_wide_t wide{};
    ASSERT_EQ(cef_string_utf16_to_wide(u16.str, u16.length, &wide), 1);
    cef_string_utf16_t back16{};
    ASSERT_EQ(cef_string_wide_to_utf16(wide.str, wide.length, &back16), 1);
    // Both results come from the wide text, so a fault in any earlier step shows here. Explicit
    // lengths carry the embedded zero through. The emoji is four UTF-8 bytes, two UTF-16 units and
    // one wide unit.
    cef_string_utf8_t back8{};
    ASSERT_EQ(cef_string_wide_to_utf8(wide.str, wide.length, &back8), 1);
    EXPECT_EQ(std::string(back8.str, back8.length), c.utf8);
    EXPECT_EQ(cef_string_utf16_cmp(&u16, &back16), 0);
    cef_string_utf16_clear(&u16);
    cef_string_utf16_clear(&back16);
    cef_string_wide_clear(&wide);
    cef_string_utf8_clear(&back8);
  }
}

TEST_F(EngineStrings, WideIsUtf32OnThisPlatform) {
  const wchar_t wide[] = L"\U0001F600";
  // The length of 1 passed below covers the whole character only if wchar_t has four bytes; with
  // two bytes it would cut a surrogate pair in half.
  ASSERT_EQ(sizeof(wchar_t), 4u);
  cef_string_utf16_t out{};
  ASSERT_EQ(cef_string_wide_to_utf16(wide, 1, &out), 1);
  EXPECT_EQ(out.length, 2u) << "one code point above U+FFFF is a surrogate pair";
  cef_string_utf16_clear(&out);
}

TEST_F(EngineStrings, InvalidInputIsReportedAndReplaced) {
  // 0xC3 opens a two-byte sequence that the input ends before completing. The call returns 0 yet
  // still fills the output with 'a' and U+FFFD, so the record has to be cleared after a failure
  // too.
  const char bad_utf8[] = "a\xC3";
  cef_string_utf16_t out{};
  EXPECT_EQ(cef_string_utf8_to_utf16(bad_utf8, 2, &out), 0);
  ASSERT_EQ(out.length, 2u);
  EXPECT_EQ(out.str[1], 0xFFFD);
  cef_string_utf16_clear(&out);

  // 0xD800 is a high surrogate and no low one follows it.
  const char16 lone_surrogate[] = {u'x', 0xD800};
  cef_string_utf8_t out8{};
  EXPECT_EQ(cef_string_utf16_to_utf8(lone_surrogate, 2, &out8), 0);
  cef_string_utf8_clear(&out8);
}

TEST_F(EngineStrings, SetCopiesOrBorrowsAndClearCallsTheDestructorOnce) {
  std::u16string text = u"borrowed";
  cef_string_utf16_t view{};
  // The final 0 asks for a borrowed view: the record points into `text`, which must outlive it,
  // and has no destructor.
  ASSERT_EQ(cef_string_utf16_set(text.data(), text.size(), &view, 0), 1);
  EXPECT_EQ(view.str, text.data());
  EXPECT_EQ(view.dtor, nullptr);
  cef_string_utf16_clear(&view);  // a borrowing record frees nothing
  EXPECT_EQ(text, u"borrowed");

  cef_string_utf16_t copy{};
  ASSERT_EQ(cef_string_utf16_set(text.data(), text.size(), &copy, 1), 1);
  EXPECT_NE(copy.str, text.data());
  EXPECT_NE(copy.dtor, nullptr);
  EXPECT_EQ(copy.str[copy.length], 0) << "copies are zero-terminated";
  cef_string_utf16_clear(&copy);
  EXPECT_EQ(copy.str, nullptr);
  EXPECT_EQ(copy.length, 0u);
  cef_string_utf16_clear(&copy);  // clearing twice is harmless
}

TEST_F(EngineStrings, CompareOrdersByCodeUnitsAndLength) {
  struct Case {
    std::u16string a, b;
    int sign;
  };
  // The first differing unit decides before length does, so "b" sorts after "abc"; length matters
  // only when one text is a prefix of the other, as with "ab" and "abc".
  const Case cases[] = {{u"", u"", 0},     {u"a", u"", 1},      {u"", u"a", -1},
                        {u"ab", u"ab", 0}, {u"ab", u"abc", -1}, {u"b", u"abc", 1}};
  for (const Case& c : cases) {
    // The record's pointer is not const, hence the cast. The null destructor marks the text as
    // borrowed from the case.
    cef_string_t a{const_cast<char16*>(c.a.c_str()), c.a.size(), nullptr};
    cef_string_t b{const_cast<char16*>(c.b.c_str()), c.b.size(), nullptr};
    int r = cef_string_utf16_cmp(&a, &b);
    // Only the sign of the result is checked, not its size: 7 becomes 1 - 0 = 1 and -7 becomes 0 -
    // 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign)
        << std::string(c.a.begin(), c.a.end()) << " vs " << std::string(c.b.begin(), c.b.end());
  }
}

TEST_F(EngineStrings, CaseMappingCoversAccentedLetters) {
  U16 mixed("ÁrVore Ção");
  cef_string_utf16_t lower{}, upper{};
  ASSERT_EQ(cef_string_utf16_to_lower(mixed.text.data(), mixed.text.size(), &lower), 1);
  ASSERT_EQ(cef_string_utf16_to_upper(mixed.text.data(), mixed.text.size(), &upper), 1);
  EXPECT_EQ(Utf8(&lower), "árvore ção");
  EXPECT_EQ(Utf8(&upper), "ÁRVORE ÇÃO");
  cef_string_utf16_clear(&lower);
  cef_string_utf16_clear(&upper);
}

TEST_F(EngineStrings, UserFreeStringsAreFreedOnceAndDoubleFreesRefused) {
  cef_string_userfree_utf16_t s = cef_string_userfree_utf16_alloc();
  ASSERT_NE(s, nullptr);
  U16 text("value");
  cef_string_utf16_set(text.text.data(), text.text.size(), s, 1);
  EXPECT_EQ(EngineStats().live_userfree, before_.live_userfree + 1);
  cef_string_userfree_utf16_free(s);
  EXPECT_EQ(EngineStats().live_userfree, before_.live_userfree);

  cef_string_userfree_utf16_free(s);  // a second free is refused, not carried out
  EXPECT_EQ(EngineStats().bad_string_frees, before_.bad_string_frees + 1);
  // The refused free was intended, so the baseline moves up with it; the null check below and the
  // teardown both compare against the new value.
  before_.bad_string_frees += 1;

  cef_string_userfree_utf16_free(nullptr);  // nothing to do
  EXPECT_EQ(EngineStats().bad_string_frees, before_.bad_string_frees);
}

TEST_F(EngineStrings, ListKeepsOrderCopiesAndRefusesReadsOutOfRange) {
  cef_string_list_t list = cef_string_list_alloc();
  for (const char* item : {"one", "two", "three"}) {
    // The source text dies at the end of each pass, so the later reads work only if the list made
    // its own copy.
    U16 v(item);
    cef_string_t view = v.View();
    cef_string_list_append(list, &view);
  }
  ASSERT_EQ(cef_string_list_size(list), 3u);
  cef_string_t value{};
  ASSERT_EQ(cef_string_list_value(list, 1, &value), 1);
  EXPECT_EQ(Utf8(&value), "two");
  // Index 3 equals the size and is the first one out of range. `value` still owns "two" afterwards
  // and needs its one clear.
  EXPECT_EQ(cef_string_list_value(list, 3, &value), 0);
  EXPECT_EQ(Utf8(&value), "two") << "a refused read leaves the record alone";
  cef_string_utf16_clear(&value);

  cef_string_list_t copy = cef_string_list_copy(list);
  cef_string_list_clear(list);
  EXPECT_EQ(cef_string_list_size(list), 0u);
  EXPECT_EQ(cef_string_list_size(copy), 3u) << "the copy is independent";
  cef_string_list_free(list);
  cef_string_list_free(copy);
}

TEST_F(EngineStrings, MapHoldsOneValuePerKeyMultimapHoldsMany) {
  cef_string_map_t map = cef_string_map_alloc();
  cef_string_multimap_t multi = cef_string_multimap_alloc();
  struct Pair {
    const char* key;
    const char* value;
  };
  // The repeated "Accept" separates the two collections: the map keeps "text/html" and ends with
  // two entries, while the multimap keeps all three.
  const Pair pairs[] = {{"Accept", "text/html"}, {"Cookie", "a=1"}, {"Accept", "image/png"}};
  for (const Pair& p : pairs) {
    U16 k(p.key), v(p.value);
    cef_string_t kv = k.View(), vv = v.View();
    cef_string_map_append(map, &kv, &vv);
    EXPECT_EQ(cef_string_multimap_append(multi, &kv, &vv), 1);
  }
  EXPECT_EQ(cef_string_map_size(map), 2u) << "a second value for a key is refused";
  EXPECT_EQ(cef_string_multimap_size(multi), 3u);

  U16 accept("Accept"), missing("Missing");
  cef_string_t accept_view = accept.View(), missing_view = missing.View();
  cef_string_t out{};
  ASSERT_EQ(cef_string_map_find(map, &accept_view, &out), 1);
  EXPECT_EQ(Utf8(&out), "text/html");
  cef_string_utf16_clear(&out);
  EXPECT_EQ(cef_string_map_find(map, &missing_view, &out), 0);
  ASSERT_EQ(cef_string_map_key(map, 1, &out), 1);
  EXPECT_EQ(Utf8(&out), "Cookie");
  cef_string_utf16_clear(&out);

  EXPECT_EQ(cef_string_multimap_find_count(multi, &accept_view), 2u);
  // The index here counts only the values of the given key, so 1 is the second "Accept" and 2,
  // equal to the count, is refused.
  ASSERT_EQ(cef_string_multimap_enumerate(multi, &accept_view, 1, &out), 1);
  EXPECT_EQ(Utf8(&out), "image/png");
  cef_string_utf16_clear(&out);
  EXPECT_EQ(cef_string_multimap_enumerate(multi, &accept_view, 2, &out), 0);
  // This index runs over all entries. Finding "image/png" at 2 shows insertion order; sorted by
  // key, "a=1" would be last.
  ASSERT_EQ(cef_string_multimap_value(multi, 2, &out), 1);
  EXPECT_EQ(Utf8(&out), "image/png");
  cef_string_utf16_clear(&out);

  cef_string_multimap_clear(multi);
  EXPECT_EQ(cef_string_multimap_size(multi), 0u);
  cef_string_map_free(map);
  cef_string_multimap_free(multi);
}

TEST_F(EngineStrings, HandlesOfAnotherKindOrAlreadyFreedAreIgnored) {
  cef_string_map_t map = cef_string_map_alloc();
  // The cast gets a map handle past the compiler, so the list functions must detect the wrong kind
  // at run time.
  auto* as_list = reinterpret_cast<cef_string_list_t>(map);
  U16 v("x");
  cef_string_t view = v.View();
  cef_string_list_append(as_list, &view);  // a map is no list: ignored
  EXPECT_EQ(cef_string_list_size(as_list), 0u);
  EXPECT_EQ(cef_string_map_size(map), 0u);
  cef_string_list_free(as_list);  // refused
  EXPECT_EQ(EngineStats().bad_string_frees, before_.bad_string_frees + 1);
  // The refused list free left the map alive, so this is its first real free.
  cef_string_map_free(map);
  cef_string_map_free(map);  // second free refused
  EXPECT_EQ(EngineStats().bad_string_frees, before_.bad_string_frees + 2);
  // Two refusals were provoked, one for the wrong kind and one for the repeated free.
  before_.bad_string_frees += 2;
  EXPECT_EQ(cef_string_map_size(map), 0u);
}

}  // namespace
}  // namespace tmx::test
