/*
 * Runs the process-wide engine behind the C entry points at the end and hands work to its threads.
 * Initialize prepares the command line and log, lets the app adjust things, starts a back end and
 * then publishes the shared state under mutex_; Shutdown closes what lives on the UI thread first,
 * then takes that state away and stops the threads. UI work goes to the back end's own queue,
 * while the other thread ids each get a TaskQueueThread, made on first use. Calls that need the
 * engine are refused with false, null or 0 while none is running.
 */
#include "platform/engine/EngineRuntime.h"

#include <cstdlib>
#include <future>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineCommandLine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineValues.h"
#include "platform/engine/EngineViews.h"
#if !defined(TMX_ENGINE_FAKE)
#include "platform/engine/BackendChoice.h"
#endif

namespace tmx::engine {

// ---- TaskQueueThread ----

TaskQueueThread::TaskQueueThread(std::string name) : name_(std::move(name)) {
  std::promise<std::thread::id> started;
  auto id = started.get_future();
  thread_ = std::thread([this, &started] {
    started.set_value(std::this_thread::get_id());
    Loop();
  });
  thread_id_ = id.get();
}

TaskQueueThread::~TaskQueueThread() {
  Stop();
}

// A negative delay counts as zero, so -5 is due at once. After Stop the answer is false, and fn is
// destroyed on the caller's side without having run.
bool TaskQueueThread::Post(std::function<void()> fn, int64_t delay_ms) {
  auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms > 0 ? delay_ms : 0);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    // The sequence number orders tasks with the same due time: of two tasks due at one instant,
    // number 4 runs before number 5. It also keeps their keys distinct, so neither is lost.
    queue_.emplace(std::make_pair(due, seq_++), std::move(fn));
  }
  cv_.notify_all();
  return true;
}

bool TaskQueueThread::IsCurrent() const {
  return std::this_thread::get_id() == thread_id_;
}

// Runs one task at a time, earliest due first. Each wake-up goes back to the top and looks at the
// queue afresh, which covers spurious wake-ups, a stop, and a new task due sooner than the one
// being waited for.
void TaskQueueThread::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      cv_.wait(lock);
      continue;
    }
    auto first = queue_.begin();
    if (first->first.first > std::chrono::steady_clock::now()) {
      cv_.wait_until(lock, first->first.first);
      continue;
    }
    // The task is taken out before the lock is released, because Post and Stop may change the
    // queue while it runs and the iterator could not be relied on afterwards.
    std::function<void()> fn = std::move(first->second);
    queue_.erase(first);
    // Unlocked while the task runs and its closure is destroyed, so either may post to this same
    // queue and other threads need not wait for them.
    lock.unlock();
    GuardedVoid(name_.c_str(), fn);
    fn = nullptr;  // what the closure held goes on this thread
    lock.lock();
  }
}

// Tasks still queued are dropped, not run; one already running is allowed to finish. When called
// from another thread, this returns only after the loop has ended.
void TaskQueueThread::Stop() {
  decltype(queue_) dropped;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    // The dropped closures are moved out and destroyed at the end, without the lock, since their
    // destructors can run outside code that calls back into this queue.
    dropped.swap(queue_);
  }
  cv_.notify_all();
  // A thread cannot join itself, so a Stop called from one of the queue's own tasks detaches
  // instead. Either way the thread is no longer joinable, and a later Stop, such as the
  // destructor's, returns early.
  if (thread_.joinable() && !IsCurrent()) thread_.join();
  if (thread_.joinable() && IsCurrent()) thread_.detach();
  dropped.clear();
}

// Posts a marker task and waits for it. Tasks already due sort ahead of the marker and have run by
// then; tasks with a later due time are not waited for. On the queue's own thread it refuses, as
// the marker could never run while that thread waits.
bool TaskQueueThread::Flush() {
  if (IsCurrent()) return false;
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  if (!Post([done] { done->set_value(); }, 0)) return false;
  future.wait();
  return true;
}

// ---- Runtime ----

Runtime& Runtime::Get() {
  static Runtime runtime;
  return runtime;
}

namespace {

// The settings record as the caller filled it: a shorter record (an older layout) leaves the
// remaining fields zero.
cef_settings_t CopySettings(const cef_settings_t* settings) {
  cef_settings_t copy{};
  if (settings) {
    // A size of zero is taken as the full record. With a record of 300 bytes here, a caller's size
    // of 200 copies 200 and leaves 100 zero, while 400 is cut to 300.
    size_t n = settings->size ? settings->size : sizeof(cef_settings_t);
    std::memcpy(&copy, settings, n < sizeof copy ? n : sizeof copy);
  }
  // The copy now has the full layout, whatever size the caller gave. Its string fields still point
  // at the caller's text, so it is good only for the duration of the Initialize call.
  copy.size = sizeof copy;
  return copy;
}

// No back end loads a custom scheme (none carries scheme handler factories): a scheme is never
// registered, and the program is told so.
int CEF_CALLBACK AddCustomScheme(cef_scheme_registrar_t*, const cef_string_t*, int) {
  return 0;
}

// The registrar is a local of LetAppRegisterSchemes, so there is nothing to free.
void CEF_CALLBACK DeleteRegistrar(cef_base_scoped_t*) {}

// The global command line can be changed only during this callback; it must already exist, so
// InitGlobalCommandLine comes first.
void LetAppAdjustCommandLine(cef_app_t* app) {
  if (!app || !app->on_before_command_line_processing) return;
  SetGlobalCommandLineWritable(true);
  cef_string_t empty{};
  app->on_before_command_line_processing(app, &empty, GlobalCommandLine());
  SetGlobalCommandLineWritable(false);
}

// The registrar lives on the stack and is valid only until the callback returns.
void LetAppRegisterSchemes(cef_app_t* app) {
  if (!app || !app->on_register_custom_schemes) return;
  cef_scheme_registrar_t registrar{};
  registrar.base.size = sizeof registrar;
  registrar.base.del = &DeleteRegistrar;
  registrar.add_custom_scheme = &AddCustomScheme;
  app->on_register_custom_schemes(app, &registrar);
}

}  // namespace

// app_ref takes over the caller's reference to the app, so an early return gives it back; only a
// successful start passes it on to app_.
bool Runtime::Initialize(const cef_main_args_t* args, const cef_settings_t* settings, cef_app_t* app) {
  Adopt<cef_app_t> app_ref(app);
  if (initialized_.load()) {
    ReportCaught("cef_initialize", "the engine is already initialized");
    return false;
  }
  cef_settings_t copy = CopySettings(settings);
  int argc = args ? args->argc : 0;
  char** argv = args ? args->argv : nullptr;
  InitGlobalCommandLine(argc, argv);
  ConfigureLog(copy.log_severity, Utf8Of(&copy.log_file));
  // Both callbacks come before the back end starts, so the app's changes to the command line are
  // in place by then.
  LetAppAdjustCommandLine(app);
  LetAppRegisterSchemes(app);

  // Nothing is published until Start succeeds. After a failure initialized_ is still false, and a
  // later call gets past the check above.
  auto backend = MakeBackend();
  if (!backend || !backend->Start(copy, argc, argv)) return false;
  {
    std::lock_guard lock(mutex_);
    backend_ = std::move(backend);
    // An empty cache_path falls back to root_cache_path: with only the root set to "/tmp/a", the
    // cache path is "/tmp/a".
    cache_path_ = ToU16(&copy.cache_path).empty() ? ToU16(&copy.root_cache_path) : ToU16(&copy.cache_path);
    preferences_ = Node::Make(VTYPE_DICTIONARY);
    // With no cookie store of its own this storage is the global one, and its constructor fetches
    // preferences(). The dictionary must therefore be set first, and mutex_ must be one that its
    // owner can lock again.
    global_storage_ = std::make_shared<ContextStorage>(cache_path_, nullptr);
    app_ = app_ref.Take();
    if (app_ && app_->get_browser_process_handler) process_handler_ = app_->get_browser_process_handler(app_);
  }
  // Set once the state is in place and before on_context_initialized, so that callback can already
  // post tasks and create contexts.
  initialized_.store(true);
  if (process_handler_ && process_handler_->on_context_initialized) {
    // The closure carries its own reference to the handler, given back by hold after the callback.
    // If this is the UI thread, the callback runs before Initialize returns; otherwise it is
    // queued.
    cef_browser_process_handler_t* handler = Share(process_handler_);
    RunOnUi([handler] {
      Adopt<cef_browser_process_handler_t> hold(handler);
      handler->on_context_initialized(handler);
    });
  }
  return true;
}

// Takes a reference to the app under the lock and calls it without the lock. The app thus stays
// alive even if Shutdown releases the runtime's reference meanwhile.
cef_render_process_handler_t* Runtime::RenderProcessHandler() {
  cef_app_t* app;
  {
    std::lock_guard lock(mutex_);
    app = Share(app_);
  }
  Adopt<cef_app_t> hold(app);
  return app && app->get_render_process_handler ? app->get_render_process_handler(app) : nullptr;
}

// The order matters: windows, browsers and cookie stores are closed on the UI thread while the
// back end still runs, then the workers stop, then the back end, and the app's objects are
// released last.
void Runtime::Shutdown() {
  if (!initialized_.load()) return;
  const auto start = Backend::Clock::now();
  // Browsers still open are torn down without asking the program: it is ending.
  RunOnUiAndWait([] { CloseAllViewWindows(); });
  RunOnUiAndWait([this] {
    std::map<int, std::shared_ptr<BrowserState>> open;
    {
      std::lock_guard lock(mutex_);
      // Works on a copy, so browsers_ may change through Unregister during the loop and no lock is
      // held while a browser is torn down.
      open = browsers_;
    }
    for (auto& [id, state] : open) TearDownBrowser(state);
  });
  // Own cookie stores go while the back end still runs; contexts the program keeps lose theirs.
  RunOnUiAndWait([this] {
    std::vector<std::weak_ptr<ContextStorage>> storages;
    {
      std::lock_guard lock(mutex_);
      storages.swap(own_storages_);
    }
    for (auto& weak : storages) {
      if (auto storage = weak.lock()) storage->Close();
    }
  });
  // Cleared before the workers are taken. Worker checks this flag under mutex_, so no new worker
  // can appear after the swap below.
  initialized_.store(false);
  std::map<int, std::unique_ptr<TaskQueueThread>> workers;
  cef_app_t* app;
  cef_browser_process_handler_t* handler;
  std::unique_ptr<Backend> backend;
  std::function<void()> pump;
  auto deadline = Backend::Clock::time_point::max();
  {
    // Everything is moved into locals and dealt with after unlocking. Stop joins a worker whose
    // current task may itself need mutex_, and joining with the lock held would then never end.
    std::lock_guard lock(mutex_);
    pump = shutdown_pump_;
    // The bound counts from the entry to Shutdown, not from here: with 3000 ms, of which closing
    // browsers took 1000, the back end has 2000 left. A negative bound means no deadline.
    if (shutdown_bound_ms_ >= 0) deadline = start + std::chrono::milliseconds(shutdown_bound_ms_);
    workers.swap(workers_);
    app = app_;
    handler = process_handler_;
    app_ = nullptr;
    process_handler_ = nullptr;
    backend = std::move(backend_);
    browsers_.clear();
    global_storage_.reset();
  }
  for (auto& [id, worker] : workers) worker->Stop();
  backend->Stop(pump, deadline);
  backend.reset();
  ReleaseStruct(handler);
  ReleaseStruct(app);
  ReleaseGlobalCommandLine();
}

void Runtime::SetShutdownBound(int bound_ms) {
  std::lock_guard lock(mutex_);
  shutdown_bound_ms_ = bound_ms;
}

void Runtime::SetShutdownPump(std::function<void()> pump) {
  std::lock_guard lock(mutex_);
  shutdown_pump_ = std::move(pump);
}

bool Runtime::OnUiThread() const {
  std::lock_guard lock(mutex_);
  return backend_ && backend_->OnUiThread();
}

// On the UI thread fn runs at once, ahead of tasks queued earlier; from elsewhere it is queued.
// False means it was neither run nor queued.
bool Runtime::RunOnUi(std::function<void()> fn) {
  Backend* backend;
  {
    std::lock_guard lock(mutex_);
    backend = backend_.get();
  }
  if (!backend) return false;
  if (backend->OnUiThread()) {
    GuardedVoid("engine UI task", fn);
    return true;
  }
  return backend->PostUi(std::move(fn), 0);
}

// Blocks until fn has run on the UI thread. Already on that thread it calls fn directly, since
// waiting would stall the very thread that has to run it. Callers must not hold mutex_ here,
// because the UI task may need it.
bool Runtime::RunOnUiAndWait(const std::function<void()>& fn) {
  Backend* backend;
  {
    std::lock_guard lock(mutex_);
    backend = backend_.get();
  }
  if (!backend) return false;
  if (backend->OnUiThread()) {
    GuardedVoid("engine UI task", fn);
    return true;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  if (!backend->PostUi(
          [fn, done] {
            GuardedVoid("engine UI task", fn);
            done->set_value();
          },
          0)) {
    return false;
  }
  future.wait();
  return true;
}

// Creates the worker on first request. The names are indexed by thread id, so TID_IO gives "engine
// io". The UI thread and ids above TID_IO have no worker and yield null. The pointer is good until
// Shutdown destroys the workers.
TaskQueueThread* Runtime::Worker(cef_thread_id_t thread) {
  static const char* const kNames[] = {
      "ui", "file-background", "file-user-visible", "file-user-blocking", "process-launcher", "io"};
  std::lock_guard lock(mutex_);
  if (!initialized_.load() || thread <= TID_UI || thread > TID_IO) return nullptr;
  auto& worker = workers_[thread];
  if (!worker) worker = std::make_unique<TaskQueueThread>(std::string("engine ") + kNames[thread]);
  return worker.get();
}

// UI tasks are queued here even when the caller is on the UI thread, unlike with RunOnUi.
bool Runtime::Post(cef_thread_id_t thread, std::function<void()> fn, int64_t delay_ms) {
  if (!initialized_.load()) return false;
  if (thread == TID_UI) {
    // Held during PostUi so that Shutdown cannot take the back end away in the middle of the call.
    std::lock_guard lock(mutex_);
    return backend_ && backend_->PostUi(std::move(fn), delay_ms);
  }
  TaskQueueThread* worker = Worker(thread);
  return worker && worker->Post(std::move(fn), delay_ms);
}

// Looks the worker up instead of calling Worker, so that a mere question starts no thread; a
// worker not yet made cannot be the current thread.
bool Runtime::CurrentlyOn(cef_thread_id_t thread) const {
  if (!initialized_.load()) return false;
  if (thread == TID_UI) return OnUiThread();
  std::lock_guard lock(mutex_);
  auto it = workers_.find(thread);
  return it != workers_.end() && it->second->IsCurrent();
}

// On a thread the engine does not own the answer is false and *id is left untouched.
bool Runtime::CurrentThreadId(cef_thread_id_t* id) const {
  if (OnUiThread()) {
    *id = TID_UI;
    return true;
  }
  std::lock_guard lock(mutex_);
  for (auto& [tid, worker] : workers_) {
    if (worker->IsCurrent()) {
      *id = static_cast<cef_thread_id_t>(tid);
      return true;
    }
  }
  return false;
}

// The map shares ownership, so the browser's state lives at least until Unregister or Shutdown. A
// second state with the same id replaces the first.
void Runtime::Register(const std::shared_ptr<BrowserState>& state) {
  std::lock_guard lock(mutex_);
  browsers_[state->id()] = state;
}

void Runtime::Unregister(int id) {
  std::lock_guard lock(mutex_);
  browsers_.erase(id);
}

std::u16string Runtime::cache_path() const {
  std::lock_guard lock(mutex_);
  return cache_path_;
}

// Also works before Initialize, but Initialize makes a new dictionary, so one fetched earlier is
// no longer the shared one.
std::shared_ptr<Node> Runtime::preferences() {
  std::lock_guard lock(mutex_);
  if (!preferences_) preferences_ = Node::Make(VTYPE_DICTIONARY);
  return preferences_;
}

std::shared_ptr<ContextStorage> Runtime::global_storage() {
  std::lock_guard lock(mutex_);
  return global_storage_;
}

// Builds the storage on the UI thread, where cookie stores live, and waits for it. The result is
// null when the engine is not running.
std::shared_ptr<ContextStorage> Runtime::NewStorage(const std::u16string& cache_path) {
  std::shared_ptr<ContextStorage> storage;
  RunOnUiAndWait([&] {
    Backend* b = backend();
    if (!b || !initialized_.load()) return;
    storage = std::make_shared<ContextStorage>(cache_path, b->NewCookieStore(cache_path));
    std::lock_guard lock(mutex_);
    // Entries whose storage is gone are cleared at each addition, which keeps the list from
    // growing. The list holds weak references, so it lets Shutdown close the stores without
    // prolonging their life.
    std::erase_if(own_storages_, [](const std::weak_ptr<ContextStorage>& w) { return w.expired(); });
    own_storages_.push_back(storage);
  });
  return storage;
}

// ---- ContextStorage ----

ContextStorage::ContextStorage(std::u16string cache_path, std::unique_ptr<CookieBackend> own_cookies)
    : cache_path_(std::move(cache_path)),
      preferences_(Node::Make(VTYPE_DICTIONARY)),
      own_cookies_(std::move(own_cookies)),
      global_(!own_cookies_) {
  // A storage without its own cookie store is the global one and shares the runtime's dictionary,
  // so a preference set through one global storage shows in the others.
  if (global_) preferences_ = Runtime::Get().preferences();
}

ContextStorage::~ContextStorage() {
  // A store still open goes on the UI thread, where it lives.
  if (!own_cookies_) return;
  // std::function needs a copyable closure, which a unique_ptr would prevent, hence the
  // shared_ptr. The task resets it itself, so the store is destroyed inside the task.
  auto store = std::shared_ptr<CookieBackend>(own_cookies_.release());
  Runtime::Get().RunOnUi([store]() mutable { store.reset(); });
}

// One mutex for all storages, because global ones share a single dictionary and a lock per storage
// would not protect it.
std::mutex& ContextStorage::PreferencesMutex() {
  static std::mutex m;
  return m;
}

// The global store is asked of the back end at each call, never kept, and is null when no back end
// runs. An own store is null after Close.
CookieBackend* ContextStorage::Cookies() {
  if (!global_) return own_cookies_.get();
  Backend* b = Runtime::Get().backend();
  return b ? &b->Cookies() : nullptr;
}

// global_ stays false, so a closed storage has no cookies at all and does not fall back to the
// global store. Shutdown calls this on the UI thread.
void ContextStorage::Close() {
  own_cookies_.reset();
}

std::shared_ptr<BrowserState> Runtime::Find(int id) {
  std::lock_guard lock(mutex_);
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second;
}

// ---- Tasks and task runners ----

namespace {

// Holds the engine's reference to a task; the task is released whether it ran or was dropped.
class TaskHolder {
 public:
  explicit TaskHolder(cef_task_t* task) : task_(task) {}
  TaskHolder(const TaskHolder&) = delete;
  TaskHolder& operator=(const TaskHolder&) = delete;
  ~TaskHolder() { ReleaseStruct(task_); }
  void Run() {
    if (task_ && task_->execute) task_->execute(task_);
  }

 private:
  cef_task_t* task_;
};

// The holder is made before anything can fail, so the caller's reference to the task is used up on
// success and refusal alike. It is shared because the closure must be copyable.
bool PostTask(cef_thread_id_t thread, cef_task_t* task, int64_t delay_ms) {
  auto holder = std::make_shared<TaskHolder>(task);
  if (!task) return false;
  return Runtime::Get().Post(
      thread, [holder] { holder->Run(); }, delay_ms);
}

// Holds just a thread id, not the thread. A runner can therefore exist before its worker does and
// outlast Shutdown, after which its posts are refused.
class TaskRunnerImpl : public ApiObject<cef_task_runner_t> {
 public:
  explicit TaskRunnerImpl(cef_thread_id_t thread) : thread_(thread) {
    using R = cef_task_runner_t;
    R* a = Api();
    a->is_same = Catching([](R* self, R* that) -> int {
      // The reference to the other runner comes with the call and is given back here, whatever the
      // result; self is only borrowed.
      Adopt<R> other(that);
      auto* me = From<TaskRunnerImpl>(self);
      auto* them = From<TaskRunnerImpl>(that);
      return me && them && me->thread_ == them->thread_ ? 1 : 0;
    });
    a->belongs_to_current_thread = Catching([](R* self) -> int {
      auto* me = From<TaskRunnerImpl>(self);
      return me && Runtime::Get().CurrentlyOn(me->thread_) ? 1 : 0;
    });
    a->belongs_to_thread = Catching([](R* self, cef_thread_id_t thread) -> int {
      auto* me = From<TaskRunnerImpl>(self);
      return me && me->thread_ == thread ? 1 : 0;
    });
    a->post_task = Catching([](R* self, cef_task_t* task) -> int {
      return Guarded("cef_task_runner_t.post_task", 0, [&] {
        auto* me = From<TaskRunnerImpl>(self);
        // Without a runner the task never reaches PostTask, so its reference has to be released
        // here.
        if (!me) {
          ReleaseStruct(task);
          return 0;
        }
        return PostTask(me->thread_, task, 0) ? 1 : 0;
      });
    });
    a->post_delayed_task = Catching([](R* self, cef_task_t* task, int64 delay_ms) -> int {
      return Guarded("cef_task_runner_t.post_delayed_task", 0, [&] {
        auto* me = From<TaskRunnerImpl>(self);
        if (!me) {
          ReleaseStruct(task);
          return 0;
        }
        return PostTask(me->thread_, task, delay_ms) ? 1 : 0;
      });
    });
  }

 private:
  cef_thread_id_t thread_;
};

int SubProcessExitCode() {
#if defined(TMX_ENGINE_FAKE)
  if (const char* code = std::getenv("TMX_FAKE_SUBPROCESS_EXIT_CODE")) return std::atoi(code);
#endif
  return 0;
}

// Accepts TID_UI up to and including TID_IO; TID_RENDERER lies above and is refused.
bool ValidThread(cef_thread_id_t thread) {
  return thread >= TID_UI && thread <= TID_IO;
}

}  // namespace

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

// ---- cef_app_capi ----

// Every browser of this library lives in the program's process: a process started with a "type"
// switch has nothing to do and ends at once (the fake's exit code can be set by tests through
// TMX_FAKE_SUBPROCESS_EXIT_CODE); the browser process goes on (-1).
CEF_EXPORT int cef_execute_process(const cef_main_args_t* args, cef_app_t* application, void*) {
  return Guarded("cef_execute_process", -1, [&] {
    Adopt<cef_app_t> app(application);
    // Starts at 1 to skip the program name. "--type=renderer" matches on its first seven
    // characters, whereas a bare "--type" does not.
    for (int i = 1; args && args->argv && i < args->argc; ++i) {
      if (args->argv[i] && std::strncmp(args->argv[i], "--type=", 7) == 0) return SubProcessExitCode();
    }
    return -1;
  });
}

CEF_EXPORT int cef_initialize(const cef_main_args_t* args, const cef_settings_t* settings,
                              cef_app_t* application, void*) {
  return Guarded("cef_initialize", 0,
                 [&] { return Runtime::Get().Initialize(args, settings, application) ? 1 : 0; });
}

CEF_EXPORT void cef_shutdown(void) {
  GuardedVoid("cef_shutdown", [] { Runtime::Get().Shutdown(); });
}

CEF_EXPORT void cef_do_message_loop_work(void) {
  GuardedVoid("cef_do_message_loop_work", [] {
    if (Backend* b = Runtime::Get().backend()) b->DoMessageLoopWork();
  });
}

CEF_EXPORT void cef_run_message_loop(void) {
  GuardedVoid("cef_run_message_loop", [] {
    if (Backend* b = Runtime::Get().backend()) b->RunMessageLoop();
  });
}

CEF_EXPORT void cef_quit_message_loop(void) {
  GuardedVoid("cef_quit_message_loop", [] {
    if (Backend* b = Runtime::Get().backend()) b->QuitMessageLoop();
  });
}

namespace {
std::atomic<int>& OsModalLoop() {
  static std::atomic<int> in_loop{0};
  return in_loop;
}
}  // namespace

// Modal loops need no special treatment here; the notice is kept so that it can be asked back.
CEF_EXPORT void cef_set_osmodal_loop(int os_modal_loop) {
  OsModalLoop().store(os_modal_loop != 0 ? 1 : 0);
}

CEF_EXPORT int tmx_engine_osmodal_loop(void) {
  return OsModalLoop().load();
}

CEF_EXPORT void tmx_engine_set_shutdown_bound(int bound_ms) {
  GuardedVoid("tmx_engine_set_shutdown_bound", [bound_ms] { Runtime::Get().SetShutdownBound(bound_ms); });
}

// data is kept and handed to pump during Shutdown, so it must stay valid until then or until
// another pump is set. A null pump removes the earlier one.
CEF_EXPORT void tmx_engine_set_shutdown_pump(void (*pump)(void* data), void* data) {
  GuardedVoid("tmx_engine_set_shutdown_pump", [pump, data] {
    Runtime::Get().SetShutdownPump(pump ? std::function<void()>([pump, data] { pump(data); })
                                        : std::function<void()>());
  });
}

namespace {

// What the chosen back end reads beside the library: its resource files, one a line, and the folder of
// its locale files. The running back end is asked; before the engine starts, one made for the question.
struct BackendFiles {
  std::string resource_files;
  std::string locales_folder;
};

// Worked out once and kept for the life of the process, even if the answer was empty or came
// before the engine started. The strings never change, so the C pointers handed out below stay
// valid.
const BackendFiles& FilesOfBackend() {
  static const BackendFiles files = [] {
    // Declared outside the branch so that it outlives the questions put to it; it is never started
    // and goes away when the answer is ready.
    std::unique_ptr<Backend> probe;
    Backend* backend = Runtime::Get().backend();
    if (backend == nullptr) {
      probe = MakeBackend();
      backend = probe.get();
    }
    BackendFiles answer;
    if (backend == nullptr) return answer;
    // Each name ends with a newline, the last one too: a and b give "a\nb\n".
    for (const std::string& name : backend->ResourceFiles()) answer.resource_files += name + "\n";
    answer.locales_folder = backend->LocalesFolder();
    return answer;
  }();
  return files;
}

}  // namespace

// The text belongs to the library and must not be freed by the caller; the same holds for the
// locales folder.
CEF_EXPORT const char* tmx_engine_resource_files(void) {
  return Guarded("tmx_engine_resource_files", "", [] { return FilesOfBackend().resource_files.c_str(); });
}

CEF_EXPORT const char* tmx_engine_locales_folder(void) {
  return Guarded("tmx_engine_locales_folder", "", [] { return FilesOfBackend().locales_folder.c_str(); });
}

// Qt scales for high-DPI screens by itself.
CEF_EXPORT void cef_enable_highdpi_support(void) {}

// ---- cef_task_capi ----

CEF_EXPORT cef_task_runner_t* cef_task_runner_get_for_current_thread(void) {
  return Guarded("cef_task_runner_get_for_current_thread", static_cast<cef_task_runner_t*>(nullptr),
                 []() -> cef_task_runner_t* {
                   cef_thread_id_t id;
                   if (!Runtime::Get().CurrentThreadId(&id)) return nullptr;
                   return (new TaskRunnerImpl(id))->Api();
                 });
}

// Does not start the worker; the first task posted through the runner does.
CEF_EXPORT cef_task_runner_t* cef_task_runner_get_for_thread(cef_thread_id_t threadId) {
  return Guarded("cef_task_runner_get_for_thread", static_cast<cef_task_runner_t*>(nullptr),
                 [&]() -> cef_task_runner_t* {
                   if (!ValidThread(threadId) || !Runtime::Get().Initialized()) return nullptr;
                   return (new TaskRunnerImpl(threadId))->Api();
                 });
}

CEF_EXPORT int cef_currently_on(cef_thread_id_t threadId) {
  return Guarded("cef_currently_on", 0, [&] { return Runtime::Get().CurrentlyOn(threadId) ? 1 : 0; });
}

CEF_EXPORT int cef_post_task(cef_thread_id_t threadId, cef_task_t* task) {
  return Guarded("cef_post_task", 0, [&] { return PostTask(threadId, task, 0) ? 1 : 0; });
}

CEF_EXPORT int cef_post_delayed_task(cef_thread_id_t threadId, cef_task_t* task, int64 delay_ms) {
  return Guarded("cef_post_delayed_task", 0, [&] { return PostTask(threadId, task, delay_ms) ? 1 : 0; });
}

// ---- cef_thread_internal ----

CEF_EXPORT cef_platform_thread_id_t cef_get_current_platform_thread_id(void) {
  return gettid();
}

CEF_EXPORT cef_platform_thread_handle_t cef_get_current_platform_thread_handle(void) {
  return static_cast<cef_platform_thread_handle_t>(pthread_self());
}

// ---- Test support ----

CEF_EXPORT const char* tmx_engine_backend(void) {
#if defined(TMX_ENGINE_FAKE)
  return "fake";
#else
  return ChosenBackend();
#endif
}

CEF_EXPORT int tmx_fake_flush(void) {
  return Guarded("tmx_fake_flush", 0, [] {
    Backend* b = Runtime::Get().backend();
    return b && b->FlushUi() ? 1 : 0;
  });
}

}  // extern "C"
