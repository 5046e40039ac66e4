// Engine tasks: work posted to one of the engine's threads that reports back
// to the browser component, and the wrapper of the engine's task runner.
#pragma once

#include <cstdint>
#include <mutex>

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"
#include "browser/bindings/CefTaskEvents.h"

namespace tmx {

// A task the engine runs: its structure's execute calls the virtual Execute.
class TCefTaskOwn : public TCefBaseRefCountedOwn, public ICefTask {
 public:
  TCefTaskOwn();
  void Execute() override {}

 protected:
  ~TCefTaskOwn() override = default;
};

// Base of the tasks that report to an events object once: Execute calls the
// entry at most once, reports an exception under "<class>.Execute" and then
// forgets the events object. The events object is held uncounted: its owner
// detaches the tasks it posted before it goes, and a report already running
// ends first (on the reporting thread itself detaching does not wait).
template <class Events>
class TCefReportingTask : public TCefTaskOwn {
 public:
  void Execute() final;
  void Detach();

 protected:
  explicit TCefReportingTask(Events* aEvents) : FEvents(aEvents) {}
  ~TCefReportingTask() override { FEvents = nullptr; }

  // The name under which an exception is reported.
  virtual const char* ReportName() const = 0;
  virtual void Report(Events& aEvents) = 0;

 private:
  std::recursive_mutex FLock;  // held while reporting
  Events* FEvents;             // uncounted
};

// Base of the tasks that report to the browser component once. The task
// holds the component's invalidatable handle, not the component: a task the
// engine runs after the component went reaches nothing, and the component
// never ends under a running one. An exception is reported under
// "<class>.Execute".
class TCefChromiumTask : public TCefTaskOwn {
 public:
  void Execute() final;

 protected:
  explicit TCefChromiumTask(IChromiumEvents* aEvents) : FLink(aEvents) {}
  ~TCefChromiumTask() override = default;

  virtual const char* ReportName() const = 0;
  virtual void Report(IChromiumEvents& aEvents) = 0;

 private:
  TChromiumEventsLink FLink;
};

class TCefUpdatePrefsTask : public TCefChromiumTask {
 public:
  explicit TCefUpdatePrefsTask(IChromiumEvents* aEvents) : TCefChromiumTask(aEvents) {}

 protected:
  const char* ReportName() const override { return "TCefUpdatePrefsTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doUpdateOwnPreferences(); }
};

class TCefSavePrefsTask : public TCefChromiumTask {
 public:
  explicit TCefSavePrefsTask(IChromiumEvents* aEvents) : TCefChromiumTask(aEvents) {}

 protected:
  const char* ReportName() const override { return "TCefSavePrefsTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doSavePreferences(); }
};

class TCefGenericTask : public TCefChromiumTask {
 public:
  TCefGenericTask(IChromiumEvents* aEvents, std::uint32_t aTaskID)
      : TCefChromiumTask(aEvents), FTaskID(aTaskID) {}

 protected:
  const char* ReportName() const override { return "TCefGenericTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doOnExecuteTaskOnCefThread(FTaskID); }

  std::uint32_t FTaskID;
};

class TCefUpdateZoomStepTask : public TCefChromiumTask {
 public:
  TCefUpdateZoomStepTask(IChromiumEvents* aEvents, bool aInc) : TCefChromiumTask(aEvents), FInc(aInc) {}

 protected:
  const char* ReportName() const override { return "TCefUpdateZoomStepTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doUpdateZoomStep(FInc); }

  bool FInc;
};

class TCefUpdateZoomPctTask : public TCefChromiumTask {
 public:
  TCefUpdateZoomPctTask(IChromiumEvents* aEvents, bool aInc) : TCefChromiumTask(aEvents), FInc(aInc) {}

 protected:
  const char* ReportName() const override { return "TCefUpdateZoomPctTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doUpdateZoomPct(FInc); }

  bool FInc;
};

class TCefReadZoomTask : public TCefChromiumTask {
 public:
  explicit TCefReadZoomTask(IChromiumEvents* aEvents) : TCefChromiumTask(aEvents) {}

 protected:
  const char* ReportName() const override { return "TCefReadZoomTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doReadZoom(); }
};

class TCefSetZoomLevelTask : public TCefChromiumTask {
 public:
  TCefSetZoomLevelTask(IChromiumEvents* aEvents, double aValue) : TCefChromiumTask(aEvents), FValue(aValue) {}

 protected:
  const char* ReportName() const override { return "TCefSetZoomLevelTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doSetZoomLevel(FValue); }

  double FValue;
};

class TCefSetZoomPctTask : public TCefChromiumTask {
 public:
  TCefSetZoomPctTask(IChromiumEvents* aEvents, double aValue) : TCefChromiumTask(aEvents), FValue(aValue) {}

 protected:
  const char* ReportName() const override { return "TCefSetZoomPctTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doSetZoomPct(FValue); }

  double FValue;
};

class TCefSetZoomStepTask : public TCefChromiumTask {
 public:
  TCefSetZoomStepTask(IChromiumEvents* aEvents, std::uint8_t aValue)
      : TCefChromiumTask(aEvents), FValue(aValue) {}

 protected:
  const char* ReportName() const override { return "TCefSetZoomStepTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doSetZoomStep(FValue); }

  std::uint8_t FValue;
};

class TCefBrowserNavigationTask : public TCefChromiumTask {
 public:
  TCefBrowserNavigationTask(IChromiumEvents* aEvents, TCefBrowserNavigation aTask)
      : TCefChromiumTask(aEvents), FTask(aTask) {}

 protected:
  const char* ReportName() const override { return "TCefBrowserNavigationTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doBrowserNavigation(FTask); }

  TCefBrowserNavigation FTask;
};

class TCefSetAudioMutedTask : public TCefChromiumTask {
 public:
  TCefSetAudioMutedTask(IChromiumEvents* aEvents, bool aValue) : TCefChromiumTask(aEvents), FValue(aValue) {}

 protected:
  const char* ReportName() const override { return "TCefSetAudioMutedTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doSetAudioMuted(FValue); }

  bool FValue;
};

class TCefToggleAudioMutedTask : public TCefChromiumTask {
 public:
  explicit TCefToggleAudioMutedTask(IChromiumEvents* aEvents) : TCefChromiumTask(aEvents) {}

 protected:
  const char* ReportName() const override { return "TCefToggleAudioMutedTask.Execute"; }
  void Report(IChromiumEvents& aEvents) override { aEvents.doToggleAudioMuted(); }
};

class TCefCreateCustomViewTask : public TCefReportingTask<ICefViewDelegateEvents> {
 public:
  explicit TCefCreateCustomViewTask(ICefViewDelegateEvents* aEvents) : TCefReportingTask(aEvents) {}

 protected:
  const char* ReportName() const override { return "ICefViewDelegateEvents.Execute"; }
  void Report(ICefViewDelegateEvents& aEvents) override { aEvents.doCreateCustomView(); }
};

class TCefTaskRunnerRef : public TCefBaseRefCountedRef, public ICefTaskRunner {
 public:
  explicit TCefTaskRunnerRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefTaskRunner> UnWrap(void* aData);
  // Null when the engine library is not loaded.
  static Ref<ICefTaskRunner> GetForCurrentThread();
  static Ref<ICefTaskRunner> GetForThread(TCefThreadId aThreadId);

  bool IsSame(const Ref<ICefTaskRunner>& aThat) override;
  bool BelongsToCurrentThread() override;
  bool BelongsToThread(TCefThreadId aThreadId) override;
  // The task goes with the reference its Wrap adds; a null task goes as null.
  bool PostTask(const Ref<ICefTask>& aTask) override;
  bool PostDelayedTask(const Ref<ICefTask>& aTask, std::int64_t aDelayMs) override;

 protected:
  ~TCefTaskRunnerRef() override = default;

 private:
  cef_task_runner_t* Runner() const { return DataAs<cef_task_runner_t>(); }
};

// The engine's execute callback of every TCefTaskOwn.
void CEF_CALLBACK cef_task_execute(cef_task_t* self);

extern template class TCefReportingTask<ICefViewDelegateEvents>;

}  // namespace tmx
