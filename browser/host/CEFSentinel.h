// The shutdown sentinel: once started, it waits until the engine's
// sub-processes have (nearly) all ended, or until a bounded number of checks
// has passed, and then raises OnClose once on the thread that created it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/classes/Component.h"

class QObject;
class QTimer;

namespace tmx {

enum TSentinelStatus { ssIdle, ssInitialDelay, ssCheckingChildren, ssClosing };

class TCEFSentinel : public TComponent {
 public:
  explicit TCEFSentinel(TComponent* AOwner);
  ~TCEFSentinel() override;

  // Any thread: moves an idle sentinel to its first wait; later calls do
  // nothing.
  virtual void Start();
  TSentinelStatus Status() const;
  virtual int ChildProcCount() const;

  std::uint32_t DelayPerProcMs() const { return FDelayPerProcMs; }
  void SetDelayPerProcMs(std::uint32_t aValue) { FDelayPerProcMs = aValue; }
  std::uint32_t MinInitDelayMs() const { return FMinInitDelayMs; }
  void SetMinInitDelayMs(std::uint32_t aValue) { FMinInitDelayMs = aValue; }
  std::uint32_t FinalDelayMs() const { return FFinalDelayMs; }
  void SetFinalDelayMs(std::uint32_t aValue) { FFinalDelayMs = aValue; }
  int MinChildProcs() const { return FMinChildProcs; }
  void SetMinChildProcs(int aValue) { FMinChildProcs = aValue; }
  int MaxCheckCount() const { return FMaxCheckCount; }
  void SetMaxCheckCount(int aValue) { FMaxCheckCount = aValue; }

  TNotifyEvent OnClose;

 protected:
  virtual void doStartMsg();
  virtual void doCloseMsg();
  virtual bool CanClose();
  virtual void Timer_OnTimer();

 private:
  // The posted start and close messages run on the creating thread.
  void PostToOwnThread(void (TCEFSentinel::*aMessage)());
  void CloseUnderLock();

  std::uint32_t FDelayPerProcMs = 200;
  std::uint32_t FMinInitDelayMs = 1500;
  std::uint32_t FFinalDelayMs = 100;
  int FMinChildProcs = 2;
  int FMaxCheckCount = 10;
  int FCheckCount = 0;
  TSentinelStatus FStatus = ssIdle;
  std::unique_ptr<QObject> FMsgTarget;
  std::unique_ptr<std::recursive_mutex> FStatusCS;
  QTimer* FTimer = nullptr;  // owned by FMsgTarget
};

}  // namespace tmx
