// Program objects the engine calls back: the shared reference count, the
// structure block, and the tasks that report to the browser component.
#include "browser/bindings/CefTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

// A task that tells when it is destroyed.
class WatchedTask : public TCefTaskOwn {
 public:
  // The flag is borrowed and the destructor writes through it, so the bool must outlive the last
  // reference to the task; the tests declare it before any Ref.
  explicit WatchedTask(bool* aDestroyed) : FDestroyed(aDestroyed) {}

 protected:
  // Being protected, it keeps tests from deleting the task or putting it on the stack: the object
  // can end only through its reference count.
  ~WatchedTask() override { *FDestroyed = true; }

 private:
  bool* FDestroyed;
};

// Works for any counted engine structure because the reference-count header is its first member,
// so both share one address.
cef_base_ref_counted_t* HeaderOf(void* aData) {
  return static_cast<cef_base_ref_counted_t*>(aData);
}

TEST(CefOwnObjectTest, ProgramAndEngineShareOneCount) {
  bool destroyed = false;
  Ref<ICefTask> task = Ref<ICefTask>::Adopt(new WatchedTask(&destroyed));
  // Adopt took over the reference the new object is born with, without adding one; Wrap adds a
  // second for the engine, so the count is now 2 and has_one_ref answers 0.
  cef_base_ref_counted_t* header = HeaderOf(task->Wrap());  // the engine's reference
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->size, sizeof(cef_task_t));
  EXPECT_EQ(header->has_one_ref(header), 0);
  EXPECT_EQ(header->has_at_least_one_ref(header), 1);
  // Takes the count from 2 to 3. The release that follows brings it back to 2 and answers the
  // number left, not a yes or no.
  header->add_ref(header);
  EXPECT_EQ(header->release(header), 2) << "three references, one dropped";

  task.reset();  // the program lets go; the engine still holds it
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(header->has_one_ref(header), 1);
  // The last release answers 0 and runs the destructor inside the call, so header dangles from
  // here on and must not be used again.
  EXPECT_EQ(header->release(header), 0);
  EXPECT_TRUE(destroyed);
}

// DestroyOtherRefs takes no reference from the holders that still use the
// object: each gives back its own, in any order, and the last one frees it.
TEST(CefOwnObjectTest, DestroyOtherRefsLeavesEveryHolderItsReferenceAndTheLastOneFreesTheObject) {
  // Each kind has a single variable below, so a case may name it at most once.
  enum Holder { Caller, Program, Engine };
  const struct {
    const char* name;
    // Its length doubles as the expected reference count, so Caller has to appear in every case:
    // the object is created holding the caller's reference.
    std::vector<Holder> holders;  // in the order they let go
  } cases[] = {
      {"the caller alone", {Caller}},
      {"the engine still holds it", {Caller, Engine}},
      {"the engine lets go first", {Engine, Caller}},
      {"another program holder and the engine", {Caller, Program, Engine}},
      {"the caller lets go last", {Engine, Program, Caller}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool destroyed = false;
    Ref<ICefTask> caller = Ref<ICefTask>::Adopt(new WatchedTask(&destroyed));
    Ref<ICefTask> program;
    cef_base_ref_counted_t* engine = nullptr;
    // Takes one reference for each other holder. Caller needs no step, since Adopt already gave it
    // one; copying the Ref and calling Wrap add one each.
    for (Holder h : c.holders) {
      if (h == Program) program = caller;
      if (h == Engine) engine = HeaderOf(caller->Wrap());
    }
    // With Caller, Program and Engine this is 3, and the count must read 3 both before and after
    // DestroyOtherRefs.
    const int held = static_cast<int>(c.holders.size());
    ASSERT_EQ(static_cast<TCefTaskOwn*>(caller.get())->RefCount(), held);

    caller->DestroyOtherRefs();
    EXPECT_EQ(static_cast<TCefTaskOwn*>(caller.get())->RefCount(), held) << "a holder's reference was taken";
    EXPECT_EQ(caller->HasOneRef(), held == 1);

    for (std::size_t i = 0; i < c.holders.size(); ++i) {
      // Asked before each holder lets go, so a free that comes too early is caught at the holder
      // that would have been hurt.
      EXPECT_FALSE(destroyed) << "freed while a holder still used it";
      switch (c.holders[i]) {
        case Caller: caller.reset(); break;
        case Program: program.reset(); break;
        // The engine's release answers what is left after it. With three holders, the engine going
        // last gives 3 - 1 - 2 = 0, and going first gives 3 - 1 - 0 = 2.
        case Engine: EXPECT_EQ(engine->release(engine), held - 1 - static_cast<int>(i)); break;
      }
    }
    EXPECT_TRUE(destroyed) << "the last release did not free it";
  }
}

// A wrapper of an engine object holds nothing of the program's: its
// DestroyOtherRefs changes no count.
TEST(CefOwnObjectTest, DestroyOtherRefsOfAWrapperChangesNothing) {
  test::TestEngineObject<cef_task_t> object;
  {
    const Ref<ICefBaseRefCounted> wrapper = TCefBaseRefCountedRef::UnWrap(object.HandOver());
    wrapper->DestroyOtherRefs();
    // Two references: the test object's own and the one HandOver gave the wrapper.
    EXPECT_EQ(object.refs, 2);
    // The two counters add up to 0 only if neither reference callback was called, which also rules
    // out an add and a release that cancel out in refs.
    EXPECT_EQ(object.adds + object.releases, 0);
  }
  // Leaving the block destroyed the wrapper, which gave back the handed-over reference and no
  // more.
  EXPECT_EQ(object.refs, 1);
}

TEST(CefOwnObjectTest, TheStructureIsFoundFromItsBackPointerAndStartsZeroed) {
  bool destroyed = false;
  {
    Ref<TCefTaskOwn> task = Ref<TCefTaskOwn>::Adopt(new WatchedTask(&destroyed));
    // Data gives the structure's address without taking a reference, unlike Wrap, so nothing has
    // to be released here and HasOneRef below still holds.
    void* data = task->Data();
    // CefGetObject leads from the bare structure back to the program object. The cast makes both
    // sides pointers to the same base class before they are compared.
    EXPECT_EQ(CefGetObject(data), static_cast<TCefBaseRefCountedOwn*>(task.get()));
    // The structure begins with pointer-sized members and follows a pointer slot, so its address
    // has to be a multiple of the pointer alignment.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % alignof(void*), 0u);
    EXPECT_NE(static_cast<cef_task_t*>(data)->execute, nullptr);
    EXPECT_TRUE(task->HasOneRef());
    // SameAs is tried with a raw structure, with an empty Ref, which is never the same, and with a
    // second Ref to the object itself. The count is checked again after all three.
    EXPECT_TRUE(task->SameAs(data));
    EXPECT_FALSE(task->SameAs(Ref<ICefBaseRefCounted>()));
    EXPECT_TRUE(task->SameAs(Ref<ICefBaseRefCounted>(task.get())));
    EXPECT_TRUE(task->HasOneRef()) << "SameAs gives back what it took";
  }
  EXPECT_TRUE(destroyed);
}

// An Own kind with a structure of its own whose callbacks it leaves unset.
class BareOwn : public TCefBaseRefCountedOwn {
 public:
  // Only the size is passed on; the base class builds a block of that size and fills in the
  // header.
  BareOwn() : TCefBaseRefCountedOwn(sizeof(cef_browser_host_t)) {}
};

// An Own kind whose structure counts nothing (the "owned" form).
class OwnedOwn : public TCefBaseRefCountedOwn {
 public:
  // The second argument selects the owned form, in which the header's callbacks leave the count
  // alone.
  OwnedOwn() : TCefBaseRefCountedOwn(sizeof(cef_task_t), true) {}
};

TEST(CefOwnObjectTest, TheOwnedFormAnswersOneReferenceAndCountsNothing) {
  Ref<OwnedOwn> own = MakeRef<OwnedOwn>();
  cef_base_ref_counted_t* header = HeaderOf(own->Wrap());
  EXPECT_EQ(own->RefCount(), 1);
  // A release that really counted would drop the only reference and free the object while own
  // still points to it. Here it answers 1 and changes nothing.
  EXPECT_EQ(header->release(header), 1);
  EXPECT_EQ(header->has_one_ref(header), 1);
  EXPECT_EQ(header->has_at_least_one_ref(header), 1);
  EXPECT_EQ(own->RefCount(), 1);
}

// Global because the callback below is a lambda turned into a plain C function pointer, which can
// capture nothing. The -1 tells a callback that never ran from one that got options 0.
int g_schemeOptions = -1;
std::string g_schemeName;

TEST(CefOwnObjectTest, TheSchemeRegistrarPassesNameAndOptions) {
  cef_scheme_registrar_t registrar{};
  registrar.base.size = sizeof registrar;
  registrar.add_custom_scheme = [](cef_scheme_registrar_t*, const cef_string_t* name, int options) {
    g_schemeName = CefString(name);
    g_schemeOptions = options;
    // The fake engine accepts any nonzero options, so one callback yields both results: 1 becomes
    // true for the first scheme and 0 becomes false for the second.
    return options != 0 ? 1 : 0;
  };
  TCefSchemeRegistrarRef wrapper(&registrar);
  EXPECT_EQ(wrapper.Wrap(), &registrar);
  EXPECT_TRUE(wrapper.AddCustomScheme("tmx", CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_LOCAL));
  EXPECT_EQ(g_schemeName, "tmx");
  // STANDARD is 1 and LOCAL is 2, so their union arrives as 3.
  EXPECT_EQ(g_schemeOptions, 3);
  EXPECT_FALSE(wrapper.AddCustomScheme("other", 0));
}

TEST(CefOwnObjectTest, UnfilledCallbacksStayNull) {
  Ref<BareOwn> own = MakeRef<BareOwn>();
  const auto* host = static_cast<const cef_browser_host_t*>(own->Data());
  EXPECT_EQ(host->base.size, sizeof(cef_browser_host_t));
  // The header is skipped because the base class does fill it; everything behind it must still be
  // zero bytes, so a single callback set by mistake fails the comparison.
  const char* after = reinterpret_cast<const char*>(host) + sizeof(cef_base_ref_counted_t);
  const std::size_t rest = sizeof(cef_browser_host_t) - sizeof(cef_base_ref_counted_t);
  EXPECT_EQ(std::memcmp(after, std::string(rest, '\0').data(), rest), 0);
}

TEST(CefOwnObjectTest, ReferenceCallbacksWithoutAnOwnerDoNothing) {
  // A structure whose back-pointer slot is empty, as after destruction.
  struct {
    // The callbacks look for the owner in the slot right before the structure, so owner must stay
    // directly ahead of task. Swapping the two would make them read unrelated memory.
    void* owner = nullptr;
    cef_task_t task{};
  } block;
  cef_base_ref_counted_t* header = &block.task.base;
  // The callback functions are called by name because the zeroed structure holds no pointers to
  // call through. With no owner, and equally with a null header, they answer 0.
  cef_base_add_ref(header);
  EXPECT_EQ(cef_base_release_ref(header), 0);
  EXPECT_EQ(cef_base_has_one_ref(header), 0);
  EXPECT_EQ(cef_base_has_at_least_one_ref(header), 0);
  EXPECT_EQ(cef_base_release_ref(nullptr), 0);
  cef_task_execute(&block.task);
  cef_task_execute(nullptr);
}

// Records what the tasks report.
class RecordingEvents : public test::RecordingChromiumEvents {
 public:
  void doUpdateOwnPreferences() override { Note("UpdateOwnPreferences"); }
  bool doSavePreferences() override {
    // Noted before the throw, so the log also shows an attempt that failed.
    Note("SavePreferences");
    if (FailSave) throw Exception("disk full");
    return true;
  }
  void doOnExecuteTaskOnCefThread(std::uint32_t aTaskID) override { Note("Task " + std::to_string(aTaskID)); }
  void doUpdateZoomStep(bool aInc) override { Note(std::string("ZoomStep ") + (aInc ? "+" : "-")); }
  void doUpdateZoomPct(bool aInc) override { Note(std::string("ZoomPct ") + (aInc ? "+" : "-")); }
  void doReadZoom() override { Note("ReadZoom"); }
  void doSetZoomLevel(double aValue) override { Note("ZoomLevel " + std::to_string(aValue)); }
  void doSetZoomPct(double aValue) override { Note("ZoomPct " + std::to_string(aValue)); }
  // The byte is promoted to int by to_string, so 7 is logged as the digit and not as a control
  // character.
  void doSetZoomStep(std::uint8_t aValue) override { Note("ZoomStep " + std::to_string(aValue)); }
  void doBrowserNavigation(TCefBrowserNavigation aTask) override {
    Note("Navigation " + std::to_string(aTask));
  }
  void doSetAudioMuted(bool aValue) override { Note(std::string("Muted ") + (aValue ? "1" : "0")); }
  void doToggleAudioMuted() override { Note("ToggleMuted"); }

  // The closing semicolon keeps entries apart, so a task that reported twice gives a longer log
  // and cannot match a single expected entry.
  void Note(const std::string& aLine) { Log += aLine + ";"; }
  std::string Log;
  bool FailSave = false;
};

class RecordingViewEvents : public ICefViewDelegateEvents {
 public:
  void doCreateCustomView() override {
    // Counted before the throw, so a failed call still shows in Calls.
    ++Calls;
    throw Exception("no view");
  }
  int Calls = 0;
};

// Runs the task the way the engine does: through its structure's execute.
void RunAsEngine(const Ref<ICefTask>& aTask) {
  // Wrap takes a reference on the engine's behalf and the release below gives it back, so a run
  // leaves the caller's count as it was.
  auto* task = static_cast<cef_task_t*>(aTask->Wrap());
  task->execute(task);
  task->base.release(&task->base);
}

TEST(CefTaskTest, EachTaskReportsItsEntryWithItsArgumentOnce) {
  RecordingEvents events;
  struct Case {
    Ref<ICefTask> task;
    std::string expected;
  } cases[] = {
      {MakeRef<TCefUpdatePrefsTask>(&events), "UpdateOwnPreferences;"},
      {MakeRef<TCefSavePrefsTask>(&events), "SavePreferences;"},
      {MakeRef<TCefGenericTask>(&events, 42u), "Task 42;"},
      {MakeRef<TCefUpdateZoomStepTask>(&events, true), "ZoomStep +;"},
      {MakeRef<TCefUpdateZoomPctTask>(&events, false), "ZoomPct -;"},
      {MakeRef<TCefReadZoomTask>(&events), "ReadZoom;"},
      {MakeRef<TCefSetZoomLevelTask>(&events, 1.5), "ZoomLevel 1.500000;"},
      {MakeRef<TCefSetZoomPctTask>(&events, 125.0), "ZoomPct 125.000000;"},
      {MakeRef<TCefSetZoomStepTask>(&events, std::uint8_t{7}), "ZoomStep 7;"},
      {MakeRef<TCefBrowserNavigationTask>(&events, bnReloadIgnoreCache), "Navigation 3;"},
      {MakeRef<TCefSetAudioMutedTask>(&events, true), "Muted 1;"},
      {MakeRef<TCefToggleAudioMutedTask>(&events), "ToggleMuted;"},
  };
  for (auto& c : cases) {
    // All cases share one events object, so the log is emptied before each.
    events.Log.clear();
    RunAsEngine(c.task);
    RunAsEngine(c.task);  // a second run reports nothing
    EXPECT_EQ(events.Log, c.expected);
    EXPECT_TRUE(c.task->HasOneRef());
  }
}

TEST(CefTaskTest, ATaskWithoutEventsDoesNothing) {
  // A null events pointer is allowed: the task runs, through the engine and directly, without
  // calling anything.
  Ref<ICefTask> task = MakeRef<TCefSavePrefsTask>(nullptr);
  RunAsEngine(task);
  task->Execute();
}

TEST(CefTaskTest, AnExceptionIsReportedOnceAndGoesNoFurther) {
  RecordingEvents events;
  events.FailSave = true;
  Ref<ICefTask> task = MakeRef<TCefSavePrefsTask>(&events);
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(task->Execute());
  const std::string output = ::testing::internal::GetCapturedStderr();
  // The text names the task's class and the method that failed, followed by the exception's
  // message. The whole output is compared, so a second line would fail.
  EXPECT_EQ(output, "TCefSavePrefsTask.Execute error : disk full\n");
  // The task drops its events object even when the report threw, so this run neither logs nor
  // throws.
  task->Execute();
  EXPECT_EQ(events.Log, "SavePreferences;") << "the events object is forgotten";
}

TEST(CefTaskTest, ATaskRunAfterItsComponentWentReachesNothing) {
  // The engine may run a posted task long after the component is gone: the
  // task holds the component's handle, which the component invalidates.
  Ref<ICefTask> pending[] = {MakeRef<TCefSetZoomLevelTask>(nullptr, 1.0), nullptr, nullptr};
  {
    auto events = std::make_unique<RecordingEvents>();
    pending[0] = MakeRef<TCefBrowserNavigationTask>(events.get(), bnReload);
    pending[1] = MakeRef<TCefUpdatePrefsTask>(events.get());
    pending[2] = MakeRef<TCefSetZoomLevelTask>(events.get(), 2.0);
  }  // under AddressSanitizer a task that kept the component would read freed memory here
  // The events object was destroyed at the end of the block above, while the three tasks live on.
  // Each run must find the handle invalid and still give back the engine's reference.
  for (auto& task : pending) {
    RunAsEngine(task);
    EXPECT_TRUE(task->HasOneRef());
  }
}

TEST(CefTaskTest, ARaisedExceptionStopsAtTheEngineBoundary) {
  TCefApplicationCore app;
  // With this set, Execute writes its message and raises the exception again, so it travels on to
  // the C callback, which must stop it before it reaches engine code.
  app.SetReRaiseExceptions(true);
  RecordingViewEvents view;
  Ref<ICefTask> task = MakeRef<TCefCreateCustomViewTask>(&view);
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(RunAsEngine(task));
  const std::string output = ::testing::internal::GetCapturedStderr();
  // Two messages are expected: one from the task's Execute and one from cef_task_execute, where
  // the raised exception ends.
  EXPECT_NE(output.find("ICefViewDelegateEvents.Execute error : no view\n"), std::string::npos) << output;
  EXPECT_NE(output.find("cef_task_execute error : no view"), std::string::npos) << output;
  RunAsEngine(task);
  EXPECT_EQ(view.Calls, 1);
  EXPECT_TRUE(task->HasOneRef());
}

// A view component detaches the task it posted before it goes: the engine
// running the task later reaches nothing, and a detach while the report runs
// on another thread waits for it to end.
TEST(CefTaskTest, ADetachedViewTaskReachesNothingAndDetachWaitsForARunningReport) {
  class BlockingViewEvents : public ICefViewDelegateEvents {
   public:
    void doCreateCustomView() override {
      Entered.set_value();
      // Holds the report open until the test sets Release. Both promises serve a single report, as
      // get_future may be called only once on each.
      Release.get_future().wait();
      ++Calls;
    }
    std::promise<void> Entered, Release;
    // Atomic because the engine thread writes it and the test thread reads it.
    std::atomic<int> Calls{0};
  };
  {
    auto view = std::make_unique<RecordingViewEvents>();
    Ref<TCefCreateCustomViewTask> task = MakeRef<TCefCreateCustomViewTask>(view.get());
    // Detach has to come before the view is destroyed; after it the task no longer refers to the
    // view and can be run.
    task->Detach();
    view.reset();
    RunAsEngine(task);
  }
  BlockingViewEvents view;
  Ref<TCefCreateCustomViewTask> task = MakeRef<TCefCreateCustomViewTask>(&view);
  std::thread engine([&] { RunAsEngine(task); });
  // Waits until the report is under way, so that the Detach below meets a running report and not
  // one that has yet to start.
  view.Entered.get_future().wait();
  std::atomic<bool> detached{false};
  std::thread owner([&] {
    task->Detach();
    // Set only after Detach returns, so it stays false for as long as Detach is blocked.
    detached = true;
  });
  // Gives the owner thread time to get into Detach before the flag is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(detached) << "the owner went while its report was running";
  // Must come before the joins: the engine thread waits for Release and the owner waits for the
  // engine's report, so joining first would never end.
  view.Release.set_value();
  owner.join();
  engine.join();
  EXPECT_TRUE(detached);
  EXPECT_EQ(view.Calls, 1);
}

// Starts as a non-null marker that is never dereferenced, so finding null after PostTask(nullptr)
// proves the callback ran and received null.
cef_task_t* g_postedTask = reinterpret_cast<cef_task_t*>(1);

TEST(CefTaskRunnerTest, PostingHandsTheTaskOverWithItsOwnReference) {
  test::TestEngineObject<cef_task_runner_t> runner;
  runner.s.post_task = [](cef_task_runner_t*, cef_task_t* task) {
    g_postedTask = task;
    return task != nullptr ? 1 : 0;
  };
  runner.s.post_delayed_task = [](cef_task_runner_t*, cef_task_t* task, int64 delay) {
    g_postedTask = task;
    // Passes the delay back as the engine's answer, so a delay of 0 makes PostDelayedTask return
    // false.
    return static_cast<int>(delay);
  };
  {
    Ref<ICefTaskRunner> wrapped = TCefTaskRunnerRef::UnWrap(runner.HandOver());
    EXPECT_FALSE(wrapped->PostTask(nullptr));
    EXPECT_EQ(g_postedTask, nullptr);

    bool destroyed = false;
    Ref<ICefTask> task = Ref<ICefTask>::Adopt(new WatchedTask(&destroyed));
    EXPECT_TRUE(wrapped->PostTask(task));
    ASSERT_NE(g_postedTask, nullptr);
    // PostTask gave the engine a reference of its own, so the count falls from 2 to 1 here and
    // only the release through the structure destroys the task.
    task.reset();
    EXPECT_FALSE(destroyed) << "the engine holds the task";
    g_postedTask->base.release(&g_postedTask->base);
    EXPECT_TRUE(destroyed);

    EXPECT_FALSE(wrapped->PostDelayedTask(nullptr, 0));
  }
  // The wrapper went with the block and returned the reference it was handed; the test object's
  // own is left.
  EXPECT_EQ(runner.refs, 1);
}

}  // namespace
}  // namespace tmx
