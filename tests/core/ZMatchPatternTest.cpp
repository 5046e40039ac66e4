/*
 * Checks wildcard matching against fixed cases, a long text that almost matches, and thousands of
 * random pairs judged by a simple reference matcher; upper and lower casing are tested at the end.
 * The reference knows only stars, question marks and exact letters, so the random inputs are
 * limited to those.
 */
#include "src/core/ZMatchPattern.h"

#include <gtest/gtest.h>

#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

TEST(MatchPatternTest, Patterns) {
  // Letter case is ignored, and % and _ are ordinary characters. One star at the end may stand for
  // nothing, so "a*" matches "a", but "a**" does not, and "*" fails on empty text. Reversed,
  // unclosed and empty sets match nothing here, and a "-" that comes first in a set is literal.
  struct {
    std::u16string pattern, text;
    bool match;
  } cases[] = {
      {u"a*", u"ABC", true},      {u"a?c", u"abc", true},
      {u"a?c", u"ac", false},     {u"*", u"x", true},
      {u"*", u"", false},         {u"", u"", false},
      {u"", u"a", false},         {u"[a-c]x", u"bx", true},
      {u"[!a-c]x", u"bx", false}, {u"[^a-c]x", u"dx", true},
      {u"[c-a]x", u"bx", false},  {u"[-a]", u"-", true},
      {u"[!-a]", u"b", true},     {u"[a-]", u"a", false},
      {u"[abc", u"a", false},     {u"[]", u"a", false},
      {u"[!]", u"a", false},      {u"[xyz]", u"y", true},
      {u"a%", u"abc", false},     {u"a%", u"a%", true},
      {u"a_", u"ab", false},      {u"*?", u"b", true},
      {u"*??", u"b", false},      {u"a*", u"a", true},
      {u"a**", u"a", false},      {u"*b*", u"abc", true},
      {u"*b", u"abc", false},     {u"*[0-9]", u"abc7", true},
      {u"a*c", u"abcbc", true},   {u"a*c*d", u"abcbcx", false},
      {u"abc", u"abcd", false},   {u"\u00c9t\u00e9", u"\u00e9T\u00c9", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsMatch(c.pattern, c.text), c.match)
        << test::Narrow(c.pattern) << " / " << test::Narrow(c.text);
}

// Many stars against a long text that almost matches: the answer must come
// from remembering failed positions, not from trying every split.
TEST(MatchPatternTest, ManyStarsAgainstALongText) {
  // Without a b in the text the match must fail, and placing thirty letters among 5000 positions
  // gives far too many splits to try one by one.
  std::u16string pattern;
  for (int i = 0; i < 30; ++i) pattern += u"*a";
  pattern += u"*b";
  const std::u16string text(5000, u'a');
  EXPECT_FALSE(IsMatch(pattern, text));
  EXPECT_TRUE(IsMatch(pattern, text + u"b"));
  EXPECT_TRUE(IsMatch(u"*a*a*a*a*a*a*a*a*a*a*", text));
}

// The matcher word for word, trying every split: the reference for small
// inputs (sets are left out here; they are covered above).
bool NaiveMatche(const std::u16string& p, std::size_t pi, const std::u16string& t, std::size_t ti);

// Skips the run of wildcards, each "?" using up one character, then tries every later place where
// the next literal occurs. For "*?b" on "aab" the "?" takes index 0 and the scan finds b at index
// 2.
bool NaiveAfterStar(const std::u16string& p, std::size_t pi, const std::u16string& t, std::size_t ti) {
  while (pi < p.size() && (p[pi] == u'*' || p[pi] == u'?')) {
    if (p[pi] == u'?') {
      if (ti >= t.size()) break;
      ++ti;
    }
    ++pi;
  }
  if (pi >= p.size()) return true;
  if (ti >= t.size()) return false;
  for (; ti < t.size(); ++ti)
    if (t[ti] == p[pi] && NaiveMatche(p, pi, t, ti)) return true;
  return false;
}

bool NaiveMatche(const std::u16string& p, std::size_t pi, const std::u16string& t, std::size_t ti) {
  // Accepts a lone star even for empty text, where IsMatch says no; the random texts have at least
  // one character, so the two never disagree over it.
  if (pi + 1 == p.size() && p[pi] == u'*') return true;
  for (; pi < p.size(); ++pi, ++ti) {
    // Once the text is used up, exactly one closing star may remain.
    if (ti >= t.size()) return p.size() - pi == 1 && p[pi] == u'*';
    if (p[pi] == u'*') return NaiveAfterStar(p, pi, t, ti);
    if (p[pi] != u'?' && p[pi] != t[ti]) return false;
  }
  return ti >= t.size();
}

TEST(MatchPatternTest, SameAnswersAsTryingEverySplit) {
  // A fixed seed gives the same pairs on each run. The unsigned arithmetic wraps by definition,
  // and the upper bits are taken because the low bits of such a generator repeat quickly.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char16_t patternChars[] = {u'a', u'b', u'*', u'?'};
  int mismatches = 0;
  for (int round = 0; round < 20000; ++round) {
    std::u16string pattern, text;
    // n is drawn once, before the loop, giving patterns of 1 to 7 characters and, below, texts of
    // 1 to 8.
    for (std::uint32_t i = 0, n = 1 + next(7); i < n; ++i) pattern += patternChars[next(4)];
    for (std::uint32_t i = 0, n = 1 + next(8); i < n; ++i) text += next(2) ? u'a' : u'b';
    const bool expected = NaiveMatche(pattern, 0, text, 0);
    // The counter moves only on a mismatch; the first nine are printed and the rest are just
    // counted.
    if (IsMatch(pattern, text) != expected && ++mismatches < 10)
      ADD_FAILURE() << test::Narrow(pattern) << " / " << test::Narrow(text) << " expected " << expected;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(MatchPatternTest, CaseMapping) {
  // The sharp s becomes two letters, so upper-casing can lengthen a text and shift positions in
  // it.
  EXPECT_EQ(LocaleUpperCase(u"stra\u00dfe"), u"STRASSE");
  EXPECT_EQ(LocaleLowerCase(u"\u00c9A"), u"\u00e9a");
  EXPECT_EQ(LocaleLowerCase(u""), u"");
}

}  // namespace
}  // namespace tmx
