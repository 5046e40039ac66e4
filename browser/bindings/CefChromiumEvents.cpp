#include "browser/bindings/CefChromiumEvents.h"

namespace tmx {

IChromiumEvents* TChromiumEventsHandle::Enter() {
  std::lock_guard<std::mutex> lock(FLock);
  if (FEvents != nullptr) ++FReporters[std::this_thread::get_id()];
  return FEvents;
}

void TChromiumEventsHandle::Exit() {
  std::lock_guard<std::mutex> lock(FLock);
  const auto me = FReporters.find(std::this_thread::get_id());
  if (me != FReporters.end() && --me->second == 0) FReporters.erase(me);
  FIdle.notify_all();
}

// The wait has no bound on purpose: the component is freed once this
// returns, so giving up on a report still running in it on another thread
// would free the component under that report.
void TChromiumEventsHandle::Invalidate() {
  std::unique_lock<std::mutex> lock(FLock);
  FEvents = nullptr;
  const auto self = std::this_thread::get_id();
  FIdle.wait(lock, [&] {
    for (const auto& reporter : FReporters)
      if (reporter.first != self) return false;
    return true;
  });
}

bool TChromiumEventsHandle::Valid() {
  std::lock_guard<std::mutex> lock(FLock);
  return FEvents != nullptr;
}

}  // namespace tmx
