/*
 * Waits for the engine's sub-processes to end by polling from a timer. Start posts doStartMsg,
 * which sets the first delay; each tick of Timer_OnTimer then either closes or arms another check,
 * and closing posts doCloseMsg, which raises OnClose. The status is guarded by a mutex and never
 * returns to idle, so one object closes once.
 */
#include "browser/host/CEFSentinel.h"

#include <QObject>
#include <QTimer>
#include <algorithm>

#include "browser/host/CefApplicationCore.h"

namespace tmx {

TCEFSentinel::TCEFSentinel(TComponent* AOwner) : TComponent(AOwner) {
  if (Designing()) return;
  FMsgTarget = std::make_unique<QObject>();
  // Recursive, because the virtual CanClose runs under the lock and an override may ask for
  // Status.
  FStatusCS = std::make_unique<std::recursive_mutex>();
  FTimer = new QTimer(FMsgTarget.get());
  FTimer->setSingleShot(false);
  QObject::connect(FTimer, &QTimer::timeout, FMsgTarget.get(), [this] { Timer_OnTimer(); });
}

TCEFSentinel::~TCEFSentinel() {
  FMsgTarget.reset();  // takes the timer and every message still posted with it
  FTimer = nullptr;
  FStatusCS.reset();
}

void TCEFSentinel::PostToOwnThread(void (TCEFSentinel::*aMessage)()) {
  if (FMsgTarget)
    QMetaObject::invokeMethod(
        FMsgTarget.get(), [this, aMessage] { (this->*aMessage)(); }, Qt::QueuedConnection);
}

void TCEFSentinel::Start() {
  if (!FStatusCS) return;
  std::lock_guard lock(*FStatusCS);
  if (FStatus != ssIdle) return;
  FStatus = ssInitialDelay;
  PostToOwnThread(&TCEFSentinel::doStartMsg);
}

TSentinelStatus TCEFSentinel::Status() const {
  if (!FStatusCS) return ssIdle;
  std::lock_guard lock(*FStatusCS);
  return FStatus;
}

int TCEFSentinel::ChildProcCount() const {
  return GlobalCEFApp != nullptr ? GlobalCEFApp->ChildProcessesCount() : 0;
}

bool TCEFSentinel::CanClose() {
  // With the defaults, ten failed checks 100 ms apart are counted and the next tick closes
  // regardless of the children left.
  return FCheckCount >= FMaxCheckCount || GlobalCEFApp == nullptr || ChildProcCount() <= FMinChildProcs;
}

void TCEFSentinel::doStartMsg() {
  if (FTimer == nullptr) return;
  // With the defaults ten children give 2000 ms, while five give 1000 and are raised to the
  // minimum of 1500.
  const auto perProcs = static_cast<std::uint64_t>(std::max(ChildProcCount(), 0)) * FDelayPerProcMs;
  FTimer->setInterval(static_cast<int>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(perProcs, FMinInitDelayMs), INT32_MAX)));
  FTimer->start();
}

void TCEFSentinel::CloseUnderLock() {
  FStatus = ssClosing;
  // Queued, so OnClose runs after the tick has released the lock.
  PostToOwnThread(&TCEFSentinel::doCloseMsg);
}

void TCEFSentinel::Timer_OnTimer() {
  // The timer repeats, so it is stopped first and restarted only by the branches that go on
  // waiting.
  FTimer->stop();
  std::lock_guard lock(*FStatusCS);
  switch (FStatus) {
    case ssInitialDelay:
      if (CanClose()) {
        CloseUnderLock();
      } else {
        FStatus = ssCheckingChildren;
        FCheckCount = 0;
        FTimer->setInterval(static_cast<int>(std::min<std::uint32_t>(FFinalDelayMs, INT32_MAX)));
        FTimer->start();
      }
      break;
    case ssCheckingChildren:
      if (CanClose()) {
        CloseUnderLock();
      } else {
        ++FCheckCount;
        FTimer->start();
      }
      break;
    default:
      break;
  }
}

void TCEFSentinel::doCloseMsg() {
  if (OnClose) OnClose(this);
}

}  // namespace tmx
