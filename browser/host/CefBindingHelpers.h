// The rules by which text, objects and tasks cross the engine boundary, time
// conversions and window-creation records.
//
// Text: the program's text is UTF-8; the engine's is UTF-16. Text handed to
// the engine goes as a borrowed record (CefStringView, or CefString of a
// UTF-16 string) that is valid only while its source lives; text coming back
// is copied once and the engine's buffer released.
//
// Every function that calls the engine first checks that the application
// object exists and has the library loaded, and otherwise answers its neutral
// result without calling anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "browser/bindings/CefInterfaces.h"
#include "platform/classes/Types.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx {

class TCefBaseRefCountedOwn;

using TCefStringUtf16 = cef_string_utf16_t;
using PCefStringUtf16 = cef_string_utf16_t*;
using TCefStringUserFreeUtf16 = cef_string_utf16_t;
using PCefStringUserFreeUtf16 = cef_string_userfree_utf16_t;
using TCefTime = cef_time_t;
using TCefBaseTime = cef_basetime_t;

// UTF-8 <-> UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view aText);
std::string Utf16ToUtf8(std::u16string_view aText);

// A borrowed engine string for program text: holds the UTF-16 form for as
// long as the view object lives (one engine call). Never released.
class CefStringView {
 public:
  explicit CefStringView(std::string_view aText);
  CefStringView(const CefStringView&) = delete;
  CefStringView& operator=(const CefStringView&) = delete;

  const TCefStringUtf16* get() const { return &FRecord; }
  operator const TCefStringUtf16*() const { return &FRecord; }

 private:
  std::u16string FText;
  TCefStringUtf16 FRecord;
};

// A view of UTF-16 text: points at the text's own characters (an empty,
// zero-terminated buffer for empty text), dtor null. Valid while aText lives.
TCefStringUtf16 CefString(const std::u16string& aText);
// A copy of the record's text; empty for a null pointer, null characters or a
// length that is 0 or not below 2147483647. The record is left alone.
std::string CefString(const TCefStringUtf16* aRecord);
// A record that owns an engine-made copy of the text (dtor set), for strings
// the engine takes over. Zeroed when the text is empty or the library is not
// loaded.
TCefStringUtf16 CefStringAlloc(const std::string& aText);
// Clears a record through the engine (which calls its dtor).
void CefStringFree(TCefStringUtf16* aRecord);
// Copies, then clears the record through the engine.
std::string CefStringClearAndGet(TCefStringUtf16* aRecord);
// Copies, then frees an engine-allocated string (every text an engine
// function returns).
std::string CefStringFreeAndGet(PCefStringUserFreeUtf16 aString);
void CefStringInitialize(TCefStringUtf16* aRecord);

// The program object that built the engine structure, read from the
// pointer-sized word just before it; null for a null structure.
inline TCefBaseRefCountedOwn* CefGetObject(void* aData) {
  if (aData == nullptr) return nullptr;
  TCefBaseRefCountedOwn* owner = nullptr;
  const char* slot = static_cast<const char*>(aData) - sizeof(TCefBaseRefCountedOwn*);
  __builtin_memcpy(&owner, slot, sizeof owner);
  return owner;
}

// The engine structure behind an interface, with the engine reference that
// the receiving engine function takes over; null for a null interface.
template <class I>
void* CefGetData(const Ref<I>& aInterface) {
  return aInterface ? aInterface->Wrap() : nullptr;
}
template <class I>
void* CefGetData(I* aInterface) {
  return aInterface ? aInterface->Wrap() : nullptr;
}

bool CefPostTask(TCefThreadId aThreadId, const Ref<ICefTask>& aTask);
bool CefPostDelayedTask(TCefThreadId aThreadId, const Ref<ICefTask>& aTask, std::int64_t aDelayMs);
bool CefCurrentlyOn(TCefThreadId aThreadId);

// Time.
TCefTime FixCefTime(const TCefTime& aCefTime);
TDateTime CefTimeToDateTime(const TCefTime& aCefTime);
TCefTime DateTimeToCefTime(TDateTime aDateTime);
TCefBaseTime DateTimeToCefBaseTime(TDateTime aDateTime);
TCefBaseTime CetTimeToCefBaseTime(const TCefTime& aCefTime);
TDateTime CefBaseTimeToDateTime(const TCefBaseTime& aCefTime);

// A rectangle by its edges.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// Window styles written into the window-creation record.
inline constexpr std::uint32_t CEF_CHILD_WINDOW_STYLE = 0x56010000;  // child, visible, clip, tab stop
inline constexpr std::uint32_t CEF_POPUP_WINDOW_STYLE = 0x16CF0000;  // overlapped, clip, visible
inline constexpr int CEF_CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Fill every field of the record; the window name is a view of aWindowName,
// which must outlive the browser creation call.
void WindowInfoAsChild(TCefWindowInfo& aWindowInfo, TCefWindowHandle aParent, const TRect& aRect,
                       const std::u16string& aWindowName, std::uint32_t aExStyle = 0);
void WindowInfoAsPopUp(TCefWindowInfo& aWindowInfo, TCefWindowHandle aParent,
                       const std::u16string& aWindowName, std::uint32_t aExStyle = 0);
void WindowInfoAsWindowless(TCefWindowInfo& aWindowInfo, TCefWindowHandle aParent,
                            const std::u16string& aWindowName, std::uint32_t aExStyle = 0);

inline bool ValidCefWindowHandle(TCefWindowHandle aHandle) {
  return aHandle != 0;
}
inline void InitializeWindowHandle(TCefWindowHandle& aHandle) {
  aHandle = 0;
}

}  // namespace tmx
