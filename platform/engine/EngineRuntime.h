// The engine's process-wide state: initialisation and shut-down, the message loop, the named threads
// and the back end that carries the browsers (Qt WebEngine or the fake).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

class BrowserCore;
class BrowserState;
class UrlFetch;
class UrlFetchEvents;
struct RequestData;

// A thread that runs closures in order, each at or after its due time.
class TaskQueueThread {
 public:
  explicit TaskQueueThread(std::string name);
  ~TaskQueueThread();
  TaskQueueThread(const TaskQueueThread&) = delete;
  TaskQueueThread& operator=(const TaskQueueThread&) = delete;

  // False once stopped; the closure is then destroyed without running.
  bool Post(std::function<void()> fn, int64_t delay_ms);
  bool IsCurrent() const;
  // Runs nothing more; closures still queued are destroyed (on the calling thread), then the thread ends.
  void Stop();
  // Waits until every closure due by now has run; false when stopped or called on the thread itself.
  bool Flush();

 private:
  void Loop();

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::multimap<std::pair<std::chrono::steady_clock::time_point, uint64_t>, std::function<void()>> queue_;
  uint64_t seq_ = 0;
  bool stopping_ = false;
  std::thread::id thread_id_;
  std::thread thread_;
};

// One cookie as the engine's cookie manager sees it (times in cef_basetime_t units).
struct CookieData {
  std::u16string name, value, domain, path;
  bool secure = false;
  bool httponly = false;
  int64_t creation = 0;
  int64_t last_access = 0;
  bool has_expires = false;
  int64_t expires = 0;
  cef_cookie_same_site_t same_site = CEF_COOKIE_SAME_SITE_UNSPECIFIED;
  cef_cookie_priority_t priority = CEF_COOKIE_PRIORITY_MEDIUM;
};

// The back end's cookie store; every method runs on the UI thread.
class CookieBackend {
 public:
  virtual ~CookieBackend() = default;
  virtual std::vector<CookieData> All() = 0;
  // Stores `cookie` for `url`; `done` learns once, on the UI thread, whether the store took it.
  virtual void Set(const std::u16string& url, const CookieData& cookie, std::function<void(bool)> done) = 0;
  virtual void Delete(const CookieData& cookie) = 0;
  // True when everything the store holds is already where it keeps it (a store in memory); false
  // when writes may be pending and the store cannot be made to write them now.
  virtual bool Flushed() = 0;
};

struct Node;

// What a request context keeps: cookies, preferences and the cache path. The global context's
// cookies are the back end's own store; an own context has a store of its own (contexts made to
// share another's storage use the same object).
class ContextStorage {
 public:
  // `own_cookies` null: the back end's store (the global context).
  ContextStorage(std::u16string cache_path, std::unique_ptr<CookieBackend> own_cookies);
  ~ContextStorage();
  ContextStorage(const ContextStorage&) = delete;
  ContextStorage& operator=(const ContextStorage&) = delete;

  const std::u16string& cache_path() const { return cache_path_; }
  // Read and written under PreferencesMutex().
  const std::shared_ptr<Node>& preferences() const { return preferences_; }
  static std::mutex& PreferencesMutex();
  // The cookie store (UI thread only); null once the engine has shut down.
  CookieBackend* Cookies();
  // Lets go of an own store (UI thread, at shut-down).
  void Close();

 private:
  const std::u16string cache_path_;
  std::shared_ptr<Node> preferences_;
  std::unique_ptr<CookieBackend> own_cookies_;
  const bool global_;
};

// What a back end gives the engine.
class Backend {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // On the program's main thread, during cef_initialize.
  virtual bool Start(const cef_settings_t& settings, int argc, char** argv) = 0;
  // On the program's main thread, during cef_shutdown, after every browser was torn down. A back end
  // that waits there for processes of its own calls `while_waiting` (when set) between its looks, having
  // first let go of everything else and dropped the tasks still queued for its UI thread, and waits no
  // longer than `deadline`.
  virtual void Stop(const std::function<void()>& while_waiting, Clock::time_point deadline) = 0;
  virtual void RunMessageLoop() = 0;
  virtual void QuitMessageLoop() = 0;
  virtual void DoMessageLoopWork() = 0;
  // Runs `fn` on the engine's UI thread after `delay_ms`; false when that thread no longer runs.
  virtual bool PostUi(std::function<void()> fn, int64_t delay_ms) = 0;
  virtual bool OnUiThread() const = 0;
  // Waits until the UI thread has run everything posted so far (tests); false when it cannot.
  virtual bool FlushUi() = 0;
  // On the UI thread: the back end's side of a new browser; null when it cannot be made.
  virtual std::unique_ptr<BrowserCore> CreateCore(const std::shared_ptr<BrowserState>& state,
                                                  const cef_window_info_t& window) = 0;
  // The cookie store of the engine's profile (UI thread only).
  virtual CookieBackend& Cookies() = 0;
  // A cookie store of its own for a request context (UI thread only); kept at `cache_path` when not
  // empty, in memory otherwise.
  virtual std::unique_ptr<CookieBackend> NewCookieStore(const std::u16string& cache_path) = 0;
  // Whether a request-context preference of this name is carried (any thread).
  virtual bool CarriesPreference(const std::u16string& name) const = 0;
  // Applies a carried preference to the context over `storage` (`value` null: back to its default);
  // false with the reason in `error` when the value cannot be carried.
  virtual bool ApplyPreference(ContextStorage& storage, const std::u16string& name, const Node* value,
                               std::string& error) = 0;
  // The engine's media router with one reference for the receiver; null when the back end has none.
  virtual struct _cef_media_router_t* MediaRouter() { return nullptr; }
  // Whether request contexts load browser extensions (EngineExtensions.cpp).
  virtual bool CarriesExtensions() const { return false; }
  // Whether the program's own URL requests are carried (any thread), and one started on the UI thread in
  // the context over `storage`; null when it cannot start (the caller reports the failure).
  virtual bool CarriesUrlRequests() const { return false; }
  virtual std::unique_ptr<UrlFetch> StartUrlFetch(const RequestData& request, ContextStorage& storage,
                                                  std::shared_ptr<UrlFetchEvents> events);  // none
  // Whether the program's render-process handler runs in the program's own process beside the
  // browsers, so that process messages between the two sides reach it (EngineProcessMessage.cpp).
  virtual bool CarriesProcessMessages() const { return false; }
  // Whether browsers take the program's DevTools protocol calls (EngineDevTools.h).
  virtual bool CarriesDevTools() const { return false; }
  // Whether the program reaches the page's JavaScript objects and document (the script entry points,
  // a frame's get_v8context and visit_dom) through this back end.
  virtual bool CarriesPageScript() const { return false; }
  // The files this back end reads beside the engine library at start: its resource files (names in the
  // resources folder) and the folder of its locale files, empty when it reads none. Asked also of a back
  // end that was not started, by the program's file checks before the engine starts.
  virtual std::vector<std::string> ResourceFiles() const { return {}; }
  virtual std::string LocalesFolder() const { return {}; }
};

// The back end's media router for the receiver (null without one); a completion callback is told at
// once when there is a router and released either way (EngineMediaRouter.cpp).
struct _cef_media_router_t* BackendMediaRouter(cef_completion_callback_t* callback);

// A request context as the engine knows it: its storage, its identity (0 for the global context, which
// every structure for it shares) and the program's handler, whose one reference it holds.
class ContextInfo {
 public:
  ContextInfo(std::shared_ptr<ContextStorage> storage, int identity,
              struct _cef_request_context_handler_t* handler)
      : storage(std::move(storage)), identity(identity), handler(handler) {}
  ~ContextInfo();
  ContextInfo(const ContextInfo&) = delete;
  ContextInfo& operator=(const ContextInfo&) = delete;

  const std::shared_ptr<ContextStorage> storage;
  const int identity;
  struct _cef_request_context_handler_t* const handler;
};

// A structure for the global request context (null before initialisation).
cef_request_context_t* NewGlobalRequestContext();
// A structure for a context of its own over `storage`; takes over the reference to `handler`.
cef_request_context_t* NewOwnRequestContext(const std::shared_ptr<ContextStorage>& storage,
                                            struct _cef_request_context_handler_t* handler);
// The context behind a structure of this library (null for none or another's), and a new structure for it.
std::shared_ptr<ContextInfo> ContextOf(cef_request_context_t* context);
cef_request_context_t* NewRequestContext(const std::shared_ptr<ContextInfo>& info);

// Made by the back end linked into this build.
std::unique_ptr<Backend> MakeBackend();

class Runtime {
 public:
  static Runtime& Get();

  bool Initialize(const cef_main_args_t* args, const cef_settings_t* settings, cef_app_t* app);
  void Shutdown();
  // What Shutdown calls while the back end waits for its processes to end (tmx_engine_set_shutdown_pump).
  void SetShutdownPump(std::function<void()> pump);
  // How long Shutdown may wait for the back end's processes, from its call (tmx_engine_set_shutdown_bound).
  void SetShutdownBound(int bound_ms);
  bool Initialized() const { return initialized_.load(); }
  Backend* backend() {
    std::lock_guard lock(mutex_);
    return backend_.get();
  }

  bool OnUiThread() const;
  // Runs `fn` at once on the UI thread, or posts it there; false when the engine is not running.
  bool RunOnUi(std::function<void()> fn);
  // Runs `fn` on the UI thread and waits for it.
  bool RunOnUiAndWait(const std::function<void()>& fn);
  bool Post(cef_thread_id_t thread, std::function<void()> fn, int64_t delay_ms);
  bool CurrentlyOn(cef_thread_id_t thread) const;
  // The named thread the caller runs on, if any.
  bool CurrentThreadId(cef_thread_id_t* id) const;

  // Open browsers by identifier (UI thread writes, any thread reads).
  void Register(const std::shared_ptr<BrowserState>& state);
  void Unregister(int id);
  std::shared_ptr<BrowserState> Find(int id);

  // The program's render-process handler with one reference for the receiver; null when it gave none.
  cef_render_process_handler_t* RenderProcessHandler();

  // The cache path of the settings, and the browser preferences of the global request context.
  std::u16string cache_path() const;
  std::shared_ptr<struct Node> preferences();
  // The global context's storage (null before initialisation), and a new one for an own context
  // (null when the engine is not running).
  std::shared_ptr<ContextStorage> global_storage();
  std::shared_ptr<ContextStorage> NewStorage(const std::u16string& cache_path);

 private:
  TaskQueueThread* Worker(cef_thread_id_t thread);

  mutable std::recursive_mutex mutex_;
  std::atomic<bool> initialized_{false};
  std::unique_ptr<Backend> backend_;
  std::map<int, std::unique_ptr<TaskQueueThread>> workers_;
  std::map<int, std::shared_ptr<BrowserState>> browsers_;
  cef_app_t* app_ = nullptr;
  cef_browser_process_handler_t* process_handler_ = nullptr;
  std::u16string cache_path_;
  std::shared_ptr<struct Node> preferences_;
  std::shared_ptr<ContextStorage> global_storage_;
  std::vector<std::weak_ptr<ContextStorage>> own_storages_;
  std::function<void()> shutdown_pump_;
  int shutdown_bound_ms_ = -1;  // none
};

}  // namespace tmx::engine
