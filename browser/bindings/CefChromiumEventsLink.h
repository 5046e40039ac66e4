// The link of a handler, callback or visitor to the browser component. The
// engine may call on its own threads, long after the request, and after the
// component has gone or cut the object off: the link holds the component's
// invalidatable handle, so a late report reaches nothing and the component
// never ends under a running one, and a one-report link is spent by its
// first report. Clear() cuts the link; a report already running ends first.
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

  // A handler's report: aReport's answer while the component is reached,
  // aGone otherwise. Exceptions pass on to the engine callback's guard.
  template <class R, class F>
  R Ask(R aGone, F&& aReport) {
    R answer = aGone;
    if (const Ref<TChromiumEventsHandle> handle = Take(false))
      handle->Report([&](IChromiumEvents& aEvents) { answer = aReport(aEvents); });
    return answer;
  }
  // A handler's report without answer; false when it reached nothing.
  template <class F>
  bool Tell(F&& aReport) {
    const Ref<TChromiumEventsHandle> handle = Take(false);
    return handle && handle->Report(aReport);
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
