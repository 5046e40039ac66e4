// The link of a callback or visitor to the browser component that asked for
// it. The engine may answer long after the request, and after the component
// has gone: the link holds the component's invalidatable handle, so a late
// report reaches nothing, and a one-report link is spent by its first report.
#pragma once

#include <mutex>
#include <utility>

#include "browser/bindings/CefChromiumEvents.h"
#include "browser/bindings/CefHandlerSupport.h"

namespace tmx {

class TChromiumEventsLink {
 public:
  explicit TChromiumEventsLink(IChromiumEvents* aEvents)
      : FHandle(aEvents != nullptr ? aEvents->EventsHandle() : nullptr) {}

  // Runs aReport with the component while the link is bound and the
  // component lives, under the guard named aName. A one-report link
  // (aOnce) is spent afterwards whatever the report did.
  template <class F>
  void Report(const char* aName, bool aOnce, F&& aReport) {
    const Ref<TChromiumEventsHandle> handle = Take(aOnce);
    if (!handle) return;
    handle->Report([&](IChromiumEvents& aEvents) { GuardedReport(aName, [&] { aReport(aEvents); }); });
  }

  bool Bound() {
    std::lock_guard<std::mutex> lock(FLock);
    return FHandle && FHandle->Valid();
  }
  void Clear() { Take(true); }

 private:
  Ref<TChromiumEventsHandle> Take(bool aSpend) {
    std::lock_guard<std::mutex> lock(FLock);
    return aSpend ? std::exchange(FHandle, nullptr) : FHandle;
  }

  std::mutex FLock;
  Ref<TChromiumEventsHandle> FHandle;
};

}  // namespace tmx
