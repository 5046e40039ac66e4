// Text, object, task, time and window-record helpers without an engine
// library loaded: views and copies, and the neutral results.
#include "browser/host/CefBindingHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "browser/host/CefApplicationCore.h"
#include "platform/classes/DateUtils.h"

namespace tmx {
namespace {

// Each row runs through both converters, so a pair here has to survive the round trip. Malformed
// input is checked apart from the table because it converts in one direction: U+FFFD does not turn
// back into the broken bytes.
TEST(CefUtf8Utf16Test, ConvertsBothWaysAndReplacesBrokenSequences) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"a\xC3\xA7\xC3\xA3o", u"a\u00E7\u00E3o"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  // The narrow literal is split because a hex escape swallows the hex digits that follow it, and b
  // is one. A single bad byte costs one U+FFFD and decoding resumes at the next character.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFD"
            u"b");
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");                      // cut short at the end
  // 0xC0 cannot start a valid sequence and 0xAF is then a stray continuation byte, so two bytes
  // give two replacements.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong form
  // These bytes would decode to U+D800. After 0xED the second byte may not exceed 0x9F, so the
  // sequence fails at once and its three bytes are replaced one by one.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(CefStringTest, ViewOfTextPointsAtItsCharactersAndOwnsNothing) {
  const std::u16string empty;
  const TCefStringUtf16 emptyView = CefString(empty);
  // Even empty text yields a readable, zero-terminated pointer, unlike the null str that a failed
  // allocation gives.
  ASSERT_NE(emptyView.str, nullptr);
  EXPECT_EQ(emptyView.str[0], u'\0');
  EXPECT_EQ(emptyView.length, 0u);
  EXPECT_EQ(emptyView.dtor, nullptr);

  const std::u16string text = u"abc";
  const TCefStringUtf16 view = CefString(text);
  // Pointer equality proves that no copy was made, so the text must outlive the view and stay
  // unmodified while it is used.
  EXPECT_EQ(view.str, text.data());
  EXPECT_EQ(view.length, 3u);
  EXPECT_EQ(view.dtor, nullptr);

  // Seven UTF-8 bytes (1 + 2 + 4) become four UTF-16 units, since length counts units and not
  // characters or bytes.
  const CefStringView program("a\xC3\xA7\xF0\x9F\x98\x80");
  EXPECT_EQ(program.get()->length, 4u);  // a, c-cedilla, a surrogate pair
  EXPECT_EQ(program.get()->dtor, nullptr);
  EXPECT_EQ(CefString(program.get()), "a\xC3\xA7\xF0\x9F\x98\x80");
}

// A length of 2147483647 has to be refused before the characters are read: the buffer holds just
// four units, terminator included. Lengths that are accepted decide how much is copied, so 2 gives
// "xy" although the buffer goes on.
TEST(CefStringTest, CopyOfARecordIsEmptyForEveryDegenerateRecord) {
  char16_t chars[] = u"xyz";
  struct Case {
    const char* name;
    TCefStringUtf16 record;
    std::string expected;
  } cases[] = {
      {"null characters", {nullptr, 3, nullptr}, ""},
      {"zero length", {chars, 0, nullptr}, ""},
      {"length at the limit", {chars, 2147483647u, nullptr}, ""},
      {"normal", {chars, 3, nullptr}, "xyz"},
      {"part of the buffer", {chars, 2, nullptr}, "xy"},
  };
  for (const auto& c : cases) EXPECT_EQ(CefString(&c.record), c.expected) << c.name;
  // The cast selects the overload that takes a record pointer.
  EXPECT_EQ(CefString(static_cast<const TCefStringUtf16*>(nullptr)), "");
}

// The record's dtor is a plain function pointer that cannot carry state, so the count lives at
// namespace scope and the test resets it before use.
int g_dtorCalls = 0;
void CountingDtor(char16_t*) {
  ++g_dtorCalls;
}

TEST(CefStringTest, WithoutTheLibraryNothingIsReleasedOrAllocated) {
  // The expectations below hold just while no library is loaded, so the test stops here otherwise.
  ASSERT_FALSE(CefLibLoaded());
  g_dtorCalls = 0;
  char16_t chars[] = u"abc";
  TCefStringUtf16 record{chars, 3, CountingDtor};
  // The record does hold "abc", yet the result is empty and the record stays as it was: str still
  // points at chars and its dtor has not run.
  EXPECT_EQ(CefStringFreeAndGet(&record), "");
  EXPECT_EQ(CefStringFreeAndGet(nullptr), "");
  EXPECT_EQ(CefStringClearAndGet(&record), "");
  CefStringFree(&record);
  CefStringFree(nullptr);
  EXPECT_EQ(g_dtorCalls, 0);
  EXPECT_EQ(record.str, chars);

  const TCefStringUtf16 allocated = CefStringAlloc("text");
  EXPECT_EQ(allocated.str, nullptr);
  EXPECT_EQ(allocated.length, 0u);
  EXPECT_EQ(allocated.dtor, nullptr);

  // Initializing works without the library. It overwrites the pointer, so a record that owns its
  // text must be released first; here chars is a local array and nothing leaks.
  CefStringInitialize(&record);
  EXPECT_EQ(record.str, nullptr);
  EXPECT_EQ(record.length, 0u);
  EXPECT_EQ(record.dtor, nullptr);
  CefStringInitialize(nullptr);
}

TEST(CefObjectTest, NullMapsToNullAndTasksAreNotPostedWithoutTheLibrary) {
  EXPECT_EQ(CefGetObject(nullptr), nullptr);
  EXPECT_EQ(CefGetData(Ref<ICefTask>()), nullptr);
  EXPECT_FALSE(CefPostTask(TID_UI, nullptr));
  EXPECT_FALSE(CefPostDelayedTask(TID_UI, nullptr, 10));
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  {
    // An application object alone is not enough; the calls stay refused until its library is
    // loaded.
    TCefApplicationCore app;  // present but not loaded
    EXPECT_FALSE(CefCurrentlyOn(TID_UI));
    EXPECT_FALSE(CefPostTask(TID_IO, nullptr));
  }
}

// The day limit depends on the corrected month and year: 30 February becomes 28 in 2023 and 29 in
// 2024, and 31 April becomes 30. In the first row month 13 becomes 12, so day 31 may stay. The day
// of the week passes through untouched, even as 9.
TEST(CefTimeTest, FixCefTimeForcesEveryFieldIntoItsRange) {
  struct Case {
    TCefTime in;
    TCefTime out;
  } cases[] = {
      // year, month, day_of_week, day_of_month, hour, minute, second, millisecond
      {{0, 13, 9, 31, 24, 60, 61, -5}, {1, 12, 9, 31, 23, 59, 59, 0}},
      {{2023, 2, 0, 30, 0, 0, 0, 0}, {2023, 2, 0, 28, 0, 0, 0, 0}},
      {{2024, 2, 0, 30, 0, 0, 0, 0}, {2024, 2, 0, 29, 0, 0, 0, 0}},
      {{10000, 0, 3, 0, -1, -1, -1, 1000}, {9999, 1, 3, 1, 0, 0, 0, 999}},
      {{2026, 4, 1, 31, 12, 30, 15, 500}, {2026, 4, 1, 30, 12, 30, 15, 500}},
  };
  for (const auto& c : cases) {
    const TCefTime t = FixCefTime(c.in);
    EXPECT_EQ(t.year, c.out.year);
    EXPECT_EQ(t.month, c.out.month);
    EXPECT_EQ(t.day_of_week, c.out.day_of_week);
    EXPECT_EQ(t.day_of_month, c.out.day_of_month);
    EXPECT_EQ(t.hour, c.out.hour);
    EXPECT_EQ(t.minute, c.out.minute);
    EXPECT_EQ(t.second, c.out.second);
    EXPECT_EQ(t.millisecond, c.out.millisecond);
  }
}

TEST(CefTimeTest, DateTimesConvertToAndFromEngineTimes) {
  const TDateTime sunday = EncodeDateTime(2024, 1, 7, 13, 45, 30, 250);
  const TCefTime t = DateTimeToCefTime(sunday);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day_of_month, 7);
  // Days of the week count from Sunday as 1 to Saturday as 7.
  EXPECT_EQ(t.day_of_week, 1);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.millisecond, 250);
  EXPECT_DOUBLE_EQ(CefTimeToDateTime(t), sunday);
  EXPECT_EQ(DateTimeToCefTime(EncodeDate(2024, 1, 13)).day_of_week, 7);  // Saturday

  // The fields are clamped before encoding, so day 30 becomes 28 and hour 25 becomes 23 instead of
  // rolling over into the next day or month.
  const TCefTime outOfRange{2023, 2, 0, 30, 25, 0, 0, 0};
  EXPECT_DOUBLE_EQ(CefTimeToDateTime(outOfRange), EncodeDateTime(2023, 2, 28, 23, 0, 0, 0));

  // The engine's base time needs the library.
  EXPECT_EQ(DateTimeToCefBaseTime(sunday).val, 0);
  EXPECT_EQ(CetTimeToCefBaseTime(t).val, 0);
  // The input is nonzero, so 0.0 comes from the library not being loaded and not from the value.
  EXPECT_EQ(CefBaseTimeToDateTime(TCefBaseTime{123456789}), 0.0);
}

TEST(CefWindowInfoTest, EachFormFillsEveryField) {
  const std::u16string name = u"browser";
  TCefWindowInfo info;
  // Filling the record with 0xAB first makes a field that the helper forgets show up as garbage
  // instead of a lucky zero.
  std::memset(&info, 0xAB, sizeof info);
  WindowInfoAsChild(info, 77, TRect{10, 20, 110, 220}, name, 5);
  EXPECT_EQ(info.ex_style, 5u);
  EXPECT_EQ(info.style, 0x56010000u);
  EXPECT_EQ(info.bounds.x, 10);
  EXPECT_EQ(info.bounds.y, 20);
  // The rectangle gives edges while the record wants sizes: 110 - 10 = 100 wide and 220 - 20 = 200
  // high.
  EXPECT_EQ(info.bounds.width, 100);
  EXPECT_EQ(info.bounds.height, 200);
  EXPECT_EQ(info.parent_window, 77u);
  EXPECT_EQ(info.menu, nullptr);
  EXPECT_EQ(info.windowless_rendering_enabled, 0);
  EXPECT_EQ(info.shared_texture_enabled, 0);
  EXPECT_EQ(info.external_begin_frame_enabled, 0);
  EXPECT_EQ(info.window, 0u);
  // The record borrows the name's characters, so name must live as long as info is in use.
  EXPECT_EQ(info.window_name.str, name.data());
  EXPECT_EQ(info.window_name.length, name.size());
  EXPECT_EQ(info.window_name.dtor, nullptr);

  std::memset(&info, 0xAB, sizeof info);
  WindowInfoAsPopUp(info, 0, name);
  EXPECT_EQ(info.style, 0x16CF0000u);
  EXPECT_EQ(info.ex_style, 0u);
  EXPECT_EQ(info.bounds.x, CEF_CW_USEDEFAULT);
  EXPECT_EQ(info.bounds.height, CEF_CW_USEDEFAULT);
  // The field is compared as unsigned because 0x80000000 does not fit a signed 32-bit integer.
  EXPECT_EQ(static_cast<std::uint32_t>(info.bounds.width), 0x80000000u);
  EXPECT_EQ(info.windowless_rendering_enabled, 0);

  std::memset(&info, 0xAB, sizeof info);
  WindowInfoAsWindowless(info, 9, name);
  EXPECT_EQ(info.style, 0u);
  EXPECT_EQ(info.bounds.x, 0);
  EXPECT_EQ(info.bounds.width, 0);
  // Windowless mode still records the parent handle, but the bounds stay zero.
  EXPECT_EQ(info.parent_window, 9u);
  EXPECT_EQ(info.windowless_rendering_enabled, 1);
  EXPECT_EQ(info.window, 0u);

  TCefWindowHandle handle = 42;
  EXPECT_TRUE(ValidCefWindowHandle(handle));
  InitializeWindowHandle(handle);
  EXPECT_FALSE(ValidCefWindowHandle(handle));
}

}  // namespace
}  // namespace tmx
