// What every engine-facing callback of the handler and callback family does
// with its arguments: find its object behind the structure, read engine flags
// as Booleans and answer Booleans as 1 or 0, and carry in/out texts.
#pragma once

#include <string>

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "platform/classes/Exception.h"

namespace tmx {

// The program object behind an engine structure when it is of class Own (or
// derived from it); null otherwise, also for a structure without owner.
template <class Own, class S>
Own* CefOwnerAs(S* aSelf) {
  return dynamic_cast<Own*>(CefGetObject(aSelf));
}

// The browser and frame arguments of an engine callback, wrapped (taking
// over the engine's reference); nil for null.
inline Ref<ICefBrowser> CefBrowserArg(cef_browser_t* aBrowser) {
  return TCefBrowserRef::UnWrap(aBrowser);
}
inline Ref<ICefFrame> CefFrameArg(cef_frame_t* aFrame) {
  return TCefFrameRef::UnWrap(aFrame);
}

inline int CefAnswer(bool aValue) {
  return aValue ? 1 : 0;
}

// The object's engine structure of type S with one reference that the
// engine takes over, or null.
template <class S, class I>
S* CefDataAs(const Ref<I>& aObject) {
  return static_cast<S*>(CefGetData(aObject));
}

// An engine text the callee may change: copied and cleared in the engine's
// record before the call, written back as a fresh engine copy after it (only
// into a record that exists).
class TCefInOutString {
 public:
  explicit TCefInOutString(cef_string_t* aRecord)
      : FRecord(aRecord), FText(aRecord != nullptr ? CefStringClearAndGet(aRecord) : std::string()) {}
  std::string& Text() { return FText; }
  void WriteBack() {
    if (FRecord != nullptr) *FRecord = CefStringAlloc(FText);
  }

 private:
  cef_string_t* FRecord;
  std::string FText;
};

// An engine integer flag the callee may change: read as a Boolean before the
// call and always written back as 1 or 0.
class TCefInOutFlag {
 public:
  explicit TCefInOutFlag(int* aFlag) : FFlag(aFlag), FValue(aFlag != nullptr && *aFlag != 0) {}
  ~TCefInOutFlag() {
    if (FFlag != nullptr) *FFlag = CefAnswer(FValue);
  }
  TCefInOutFlag(const TCefInOutFlag&) = delete;
  TCefInOutFlag& operator=(const TCefInOutFlag&) = delete;
  bool& Value() { return FValue; }

 private:
  int* FFlag;
  bool FValue;
};

// Runs a report to the program under the binding's guard: an Exception is
// reported as aName + " error : " + its message and raised again only when the
// application object asks for it; other exceptions pass on.
template <class Body>
void GuardedReport(const char* aName, Body&& aBody) {
  try {
    aBody();
  } catch (const Exception& e) {
    if (CustomExceptionHandler(aName, e)) throw;
  }
}

}  // namespace tmx
