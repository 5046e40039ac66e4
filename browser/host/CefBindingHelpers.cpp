/*
 * Converts text, tasks, times and window settings between the program's forms and those of CEF's C
 * API. Both UTF directions are computed here without the engine, so they and the borrowed records
 * work before the library is loaded; CefStringAlloc instead has the engine make the copy. Strings
 * owned by the engine are copied out through one helper and then released by the matching CEF
 * function. Times go through the broken-down TCefTime and are clamped into range before they
 * become a TDateTime. The three window functions choose bounds and style, then share one filler.
 */
#include "browser/host/CefBindingHelpers.h"

#include <algorithm>
#include <cstring>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/DateUtils.h"

namespace tmx {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
// Exclusive bound: a record whose length equals it is already read as empty.
constexpr std::size_t kMaxEngineLength = 2147483647;

// Does not check for surrogates or codes above 0x10FFFF; the caller must pass a valid code point.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& aOut, char32_t aCode) {
  if (aCode < 0x80) {
    aOut += static_cast<char>(aCode);
  } else if (aCode < 0x800) {
    aOut += static_cast<char>(0xC0 | (aCode >> 6));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else if (aCode < 0x10000) {
    aOut += static_cast<char>(0xE0 | (aCode >> 12));
    aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else {
    aOut += static_cast<char>(0xF0 | (aCode >> 18));
    aOut += static_cast<char>(0x80 | ((aCode >> 12) & 0x3F));
    aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  }
}

// Decodes one UTF-8 sequence at aPos; a malformed one yields U+FFFD and
// consumes one byte.
char32_t NextUtf8(std::string_view aText, std::size_t& aPos) {
  // Plain char may be signed, and a negative lead byte would pass the ASCII test below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(aText[i]); };
  const unsigned char lead = byte(aPos);
  int extra = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++aPos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07, minimum = 0x10000;
  } else {
    // Reached by a stray continuation byte (80 to BF) or a lead of F8 and above.
    ++aPos;
    return kReplacement;
  }
  // The last byte needed is at aPos + extra, so this stops a sequence cut off by the end of the
  // text before it is read.
  if (aPos + static_cast<std::size_t>(extra) >= aText.size()) {
    ++aPos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(aPos + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      // Skips the lead alone, so the byte that broke the sequence is decoded afresh: C3 41 gives
      // U+FFFD and then "A".
      ++aPos;
      return kReplacement;
    }
    // For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, codes past the Unicode range and encoded surrogates. C0 80 decodes to
  // 0, below its minimum of 0x80; ED A0 80 decodes to 0xD800 and ends as three U+FFFD, one for
  // each byte.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++aPos;
    return kReplacement;
  }
  aPos += static_cast<std::size_t>(extra) + 1;
  return code;
}

// Reads by length, not by terminator, and releases nothing; callers that own the record do that
// afterwards.
std::string CopyOfRecord(const TCefStringUtf16* aRecord) {
  if (aRecord == nullptr || aRecord->str == nullptr || aRecord->length == 0 ||
      aRecord->length >= kMaxEngineLength)
    return {};
  return Utf16ToUtf8(std::u16string_view(aRecord->str, aRecord->length));
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view aText) {
  std::u16string out;
  // Enough for the whole result, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(aText.size());
  std::size_t pos = 0;
  while (pos < aText.size()) {
    const char32_t code = NextUtf8(aText, pos);
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      const char32_t v = code - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view aText) {
  std::string out;
  // Just a lower bound: one unit can need three bytes, so the string may still grow.
  out.reserve(aText.size());
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const char16_t unit = aText[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < aText.size() && aText[i + 1] >= 0xDC00 &&
        aText[i + 1] <= 0xDFFF) {
      // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of
      // i then skips the low half.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (aText[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A surrogate without its partner, including a high one at the very end of the text.
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

// FRecord points into FText, so FText must stay declared first in the class; members are
// initialised in declaration order.
CefStringView::CefStringView(std::string_view aText) : FText(Utf8ToUtf16(aText)), FRecord(CefString(FText)) {}

TCefStringUtf16 CefString(const std::u16string& aText) {
  TCefStringUtf16 record{};
  // c_str() of an empty string is a valid, zero-terminated buffer.
  record.str = const_cast<char16_t*>(aText.c_str());
  record.length = aText.size();
  record.dtor = nullptr;
  return record;
}

std::string CefString(const TCefStringUtf16* aRecord) {
  return CopyOfRecord(aRecord);
}

TCefStringUtf16 CefStringAlloc(const std::string& aText) {
  // Zeroed first, so the engine finds no stray dtor in its output record.
  TCefStringUtf16 record{};
  if (!aText.empty() && CefLibLoaded()) cef_string_utf8_to_utf16(aText.data(), aText.size(), &record);
  return record;
}

void CefStringFree(TCefStringUtf16* aRecord) {
  if (aRecord != nullptr && CefLibLoaded()) cef_string_utf16_clear(aRecord);
}

std::string CefStringClearAndGet(TCefStringUtf16* aRecord) {
  if (aRecord == nullptr || !CefLibLoaded()) return {};
  // Copy before clearing, because the clear releases the characters being read.
  std::string text = CopyOfRecord(aRecord);
  cef_string_utf16_clear(aRecord);
  return text;
}

// Unlike a clear, the userfree call also frees the record itself, so aString is dangling
// afterwards.
std::string CefStringFreeAndGet(PCefStringUserFreeUtf16 aString) {
  if (aString == nullptr || !CefLibLoaded()) return {};
  std::string text = CopyOfRecord(aString);
  cef_string_userfree_utf16_free(aString);
  return text;
}

// Runs no dtor, so use it on records that own nothing yet.
void CefStringInitialize(TCefStringUtf16* aRecord) {
  if (aRecord == nullptr) return;
  aRecord->str = nullptr;
  aRecord->length = 0;
  aRecord->dtor = nullptr;
}

bool CefPostTask(TCefThreadId aThreadId, const Ref<ICefTask>& aTask) {
  // Tested before CefGetData, so no engine reference is created for a task that cannot be posted.
  if (!CefLibLoaded() || !aTask) return false;
  return cef_post_task(aThreadId, static_cast<cef_task_t*>(CefGetData(aTask))) != 0;
}

bool CefPostDelayedTask(TCefThreadId aThreadId, const Ref<ICefTask>& aTask, std::int64_t aDelayMs) {
  if (!CefLibLoaded() || !aTask) return false;
  return cef_post_delayed_task(aThreadId, static_cast<cef_task_t*>(CefGetData(aTask)), aDelayMs) != 0;
}

// False can also mean that the library is not loaded, so it does not prove the caller is on
// another thread.
bool CefCurrentlyOn(TCefThreadId aThreadId) {
  return CefLibLoaded() && cef_currently_on(aThreadId) != 0;
}

TCefTime FixCefTime(const TCefTime& aCefTime) {
  TCefTime t = aCefTime;
  t.year = std::clamp(t.year, 1, 9999);
  t.month = std::clamp(t.month, 1, 12);
  t.hour = std::clamp(t.hour, 0, 23);
  t.minute = std::clamp(t.minute, 0, 59);
  t.second = std::clamp(t.second, 0, 59);
  t.millisecond = std::clamp(t.millisecond, 0, 999);
  // Must come after year and month are clamped, because the month's length depends on both: 31
  // February 2023 becomes the 28th.
  t.day_of_month = std::clamp(t.day_of_month, 1, DaysInMonth(t.year, t.month));
  return t;
}

TDateTime CefTimeToDateTime(const TCefTime& aCefTime) {
  const TCefTime t = FixCefTime(aCefTime);
  return EncodeDateTime(t.year, t.month, t.day_of_month, t.hour, t.minute, t.second, t.millisecond);
}

TCefTime DateTimeToCefTime(TDateTime aDateTime) {
  TCefTime t{};
  DecodeDateTime(aDateTime, t.year, t.month, t.day_of_month, t.hour, t.minute, t.second, t.millisecond);
  t.day_of_week = DayOfWeek(aDateTime);
  return t;
}

TCefBaseTime DateTimeToCefBaseTime(TDateTime aDateTime) {
  return CetTimeToCefBaseTime(DateTimeToCefTime(aDateTime));
}

TCefBaseTime CetTimeToCefBaseTime(const TCefTime& aCefTime) {
  TCefBaseTime result{};
  // A separate target, so a failed conversion still returns a zeroed result.
  TCefBaseTime converted{};
  if (CefLibLoaded() && cef_time_to_basetime(&aCefTime, &converted) != 0) result = converted;
  return result;
}

TDateTime CefBaseTimeToDateTime(const TCefBaseTime& aCefTime) {
  TCefTime record{};
  if (CefLibLoaded() && cef_time_from_basetime(aCefTime, &record) != 0) return CefTimeToDateTime(record);
  // A failure looks the same as a genuine TDateTime of 0.
  return 0;
}

namespace {

void FillWindowInfo(TCefWindowInfo& aWindowInfo, TCefWindowHandle aParent, const std::u16string& aWindowName,
                    std::uint32_t aExStyle, std::uint32_t aStyle, const TCefRect& aBounds) {
  aWindowInfo.ex_style = aExStyle;
  // Stores a view, so aWindowName must be the caller's own string and not a temporary.
  aWindowInfo.window_name = CefString(aWindowName);
  aWindowInfo.style = aStyle;
  aWindowInfo.bounds = aBounds;
  aWindowInfo.parent_window = aParent;
  aWindowInfo.menu = nullptr;
  aWindowInfo.windowless_rendering_enabled = 0;
  aWindowInfo.shared_texture_enabled = 0;
  aWindowInfo.external_begin_frame_enabled = 0;
  aWindowInfo.window = 0;
}

}  // namespace

void WindowInfoAsChild(TCefWindowInfo& aWindowInfo, TCefWindowHandle aParent, const TRect& aRect,
                       const std::u16string& aWindowName, std::uint32_t aExStyle) {
  // Edges become origin and size: left 10, top 20, right 110, bottom 70 gives 10, 20, 100, 50.
  const TCefRect bounds{aRect.Left, aRect.Top, aRect.Right - aRect.Left, aRect.Bottom - aRect.Top};
  FillWindowInfo(aWindowInfo, aParent, aWindowName, aExStyle, CEF_CHILD_WINDOW_STYLE, bounds);
}

void WindowInfoAsPopUp(TCefWindowInfo& aWindowInfo, TCefWindowHandle aParent,
                       const std::u16string& aWindowName, std::uint32_t aExStyle) {
  const TCefRect bounds{CEF_CW_USEDEFAULT, CEF_CW_USEDEFAULT, CEF_CW_USEDEFAULT, CEF_CW_USEDEFAULT};
  FillWindowInfo(aWindowInfo, aParent, aWindowName, aExStyle, CEF_POPUP_WINDOW_STYLE, bounds);
}

void WindowInfoAsWindowless(TCefWindowInfo& aWindowInfo, TCefWindowHandle aParent,
                            const std::u16string& aWindowName, std::uint32_t aExStyle) {
  FillWindowInfo(aWindowInfo, aParent, aWindowName, aExStyle, 0, TCefRect{0, 0, 0, 0});
  // Must follow the filler, which resets this flag to 0.
  aWindowInfo.windowless_rendering_enabled = 1;
}

}  // namespace tmx
