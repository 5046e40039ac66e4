/*
 * Runs program work on engine threads. A task is handed to a runner through PostTask, the engine
 * later calls cef_task_execute, and that reaches the task's virtual Execute. The two reporting
 * bases make Execute final and leave Report to their subclasses; one guards a raw events pointer
 * with a lock, the other goes through an events link.
 */
#include "browser/bindings/CefTask.h"

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

static_assert(sizeof(cef_task_t) == sizeof(cef_base_ref_counted_t) + sizeof(void*));
static_assert(sizeof(cef_task_runner_t) == sizeof(cef_base_ref_counted_t) + 5 * sizeof(void*));

void CEF_CALLBACK cef_task_execute(cef_task_t* self) {
  GuardEngineCallback("cef_task_execute", [&] {
    if (auto* task = dynamic_cast<TCefTaskOwn*>(CefGetObject(self))) task->Execute();
  });
}

TCefTaskOwn::TCefTaskOwn() : TCefBaseRefCountedOwn(sizeof(cef_task_t)) {
  DataAs<cef_task_t>()->execute = cef_task_execute;
}

template <class Events>
void TCefReportingTask<Events>::Execute() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // A local copy is used because Report may call Detach on this same thread, which the recursive
  // lock lets through and which clears FEvents.
  Events* events = FEvents;
  if (events == nullptr) return;
  // Reports at most once, whatever happens below.
  struct ForgetEvents {
    // Refers to FEvents itself. The destructor runs on a normal end and on a rethrow alike, and
    // before the lock is released, as locals die in reverse order.
    Events*& slot;
    ~ForgetEvents() { slot = nullptr; }
  } forget{FEvents};
  try {
    Report(*events);
  } catch (const Exception& e) {
    // The exception goes on only when the handler answers true; otherwise it ends here.
    if (CustomExceptionHandler(ReportName(), e)) throw;
  }
}

template <class Events>
void TCefReportingTask<Events>::Detach() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FEvents = nullptr;
}

// The template's bodies are in this source file, so each further Events type needs its own
// instantiation here and an extern declaration in the header.
template class TCefReportingTask<ICefViewDelegateEvents>;

void TCefChromiumTask::Execute() {
  FLink.Report(ReportName(), true, [this](IChromiumEvents& aEvents) { Report(aEvents); });
}

// ---- TCefTaskRunnerRef

Ref<ICefTaskRunner> TCefTaskRunnerRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefTaskRunnerRef, ICefTaskRunner>(aData);
}

Ref<ICefTaskRunner> TCefTaskRunnerRef::GetForCurrentThread() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_task_runner_get_for_current_thread());
}

Ref<ICefTaskRunner> TCefTaskRunnerRef::GetForThread(TCefThreadId aThreadId) {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_task_runner_get_for_thread(aThreadId));
}

bool TCefTaskRunnerRef::IsSame(const Ref<ICefTaskRunner>& aThat) {
  return Runner()->is_same(Runner(), static_cast<cef_task_runner_t*>(CefGetData(aThat))) != 0;
}

bool TCefTaskRunnerRef::BelongsToCurrentThread() {
  return Runner()->belongs_to_current_thread(Runner()) != 0;
}

bool TCefTaskRunnerRef::BelongsToThread(TCefThreadId aThreadId) {
  return Runner()->belongs_to_thread(Runner(), aThreadId) != 0;
}

bool TCefTaskRunnerRef::PostTask(const Ref<ICefTask>& aTask) {
  // True only says that the engine accepted the task, not that it has run.
  return Runner()->post_task(Runner(), static_cast<cef_task_t*>(CefGetData(aTask))) != 0;
}

bool TCefTaskRunnerRef::PostDelayedTask(const Ref<ICefTask>& aTask, std::int64_t aDelayMs) {
  return Runner()->post_delayed_task(Runner(), static_cast<cef_task_t*>(CefGetData(aTask)), aDelayMs) != 0;
}

}  // namespace tmx
