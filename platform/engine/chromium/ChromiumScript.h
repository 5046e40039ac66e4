// The page's JavaScript and document as the engine's C API shows them, over the DevTools protocol
// (ChromiumV8.cpp, ChromiumDom.cpp).
//
// The C API's script calls are synchronous and, in an engine of one's own, run on the renderer's
// thread. Here the renderer is another process behind an asynchronous protocol, so each call that
// needs the page is one bounded round-trip on the pipe (DevToolsClient::CallAndWait): the UI thread
// reads only the pipe meanwhile, gives up after the bound with a clear error (the page's script is
// then stopped, so that it does not stay stuck), and gives up at once when the page crashes, its
// context goes or the browser ends. Objects of the page are held by their protocol handle and let go
// (Runtime.releaseObject) when the program drops its last reference; primitive values are copied.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/capi/EngineCApi.h"

namespace tmx::engine {
class BrowserState;
}

namespace tmx::engine::chromium {

class DevToolsClient;
using Json = nlohmann::json;

// The bound of one round-trip to the page, in milliseconds.
constexpr int kScriptBoundMs = 5000;

// One page's session as its script objects reach it. Made by the page; the script objects keep it
// (shared) and find it closed once the page or its browser went away. UI thread only.
class PageChannel {
 public:
  PageChannel() = default;
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;
  ~PageChannel();

  // The page's session opened (again, after the browser was started again).
  void Open(std::weak_ptr<DevToolsClient> client, std::string session, std::string target,
            std::weak_ptr<BrowserState> state);
  // The page or its renderer went away: every context with it.
  void Close();
  bool open() const { return !session_.empty(); }
  // The page's renderer ended (until the next navigation): calls fail at once instead of waiting.
  void SetCrashed(bool crashed) { crashed_ = crashed; }

  // A bounded round-trip (see above); `context` non-zero: the call also ends when that context goes.
  bool Call(const std::string& method, Json params, Json& result, std::string& error, int context = 0);
  // A call whose answer nobody awaits.
  void Post(const std::string& method, Json params);

  // The same on the page's second session, which document visits use so that enabling and disabling
  // the DOM domain there never touches the page's own session; attached when first needed. Empty
  // when it cannot be attached (the reason in `error`).
  const std::string& DomSession(std::string& error, int bound_ms = kScriptBoundMs);
  bool CallDom(const std::string& method, Json params, Json& result, std::string& error,
               int bound_ms = kScriptBoundMs);
  // The same, keeping the params of each `event` of that session that comes before the answer (the DOM
  // domain sends a node's children so).
  bool CallDomCollecting(const std::string& method, Json params, const std::string& event, std::vector<Json>& events,
                         std::string& error, int bound_ms = kScriptBoundMs);
  void PostDom(const std::string& method, Json params);

  std::shared_ptr<BrowserState> state() const { return state_.lock(); }

  // The page's main-world context (0: none now) and its generation, which tells contexts of the same
  // number apart across browser restarts.
  int main_context() const { return main_context_; }
  uint64_t generation() const { return generation_; }
  bool ContextAlive(int context, uint64_t generation) const {
    return open() && context != 0 && context == main_context_ && generation == generation_;
  }

  // Program functions living in the page's contexts: binding name -> handler (one reference each).
  struct Function {
    int context = 0;
    cef_v8handler_t* handler = nullptr;
    std::u16string name;
  };
  std::map<std::string, Function>& functions() { return functions_; }

 private:
  friend void MainContextCreated(const std::shared_ptr<PageChannel>&, int);
  friend void ContextGone(const std::shared_ptr<PageChannel>&, int);
  void ReleaseFunctions(int context);  // 0: all
  // `collect`: the params of the events of `session` named `collect.first` go to `collect.second`.
  using Collect = std::pair<std::string, std::vector<Json>*>;
  bool CallIn(const std::string& session, const std::string& method, Json params, Json& result, std::string& error,
              int context, const Collect& collect = {}, int bound_ms = kScriptBoundMs);
  void PostIn(const std::string& session, const std::string& method, Json params);
  // Why a call in `session` can no longer be answered, told by an event (the page's crash, its close,
  // the going of `context` when non-zero), or nothing; asked on the pipe's reader thread.
  static std::function<std::string(const std::string&, const Json&, const std::string&)> EndingOf(
      const std::string& session, const std::string& target, int context);

  std::weak_ptr<DevToolsClient> client_;
  std::string session_, target_, dom_session_;
  std::weak_ptr<BrowserState> state_;
  bool crashed_ = false;
  int main_context_ = 0;
  uint64_t generation_ = 0;
  std::map<std::string, Function> functions_;
};

// The page's hooks, on the UI thread.
// A new main-world context: the render-process handler's on_context_created, with the context entered.
void MainContextCreated(const std::shared_ptr<PageChannel>& page, int context);
// A context went (0: every context of the page): on_context_released for the main world, and the
// program functions living in it are let go.
void ContextGone(const std::shared_ptr<PageChannel>& page, int context);
// An exception the page's script did not catch (Runtime.exceptionThrown's details): the render-process
// handler's on_uncaught_exception, with its stack, when it was thrown in the main world.
void UncaughtException(const std::shared_ptr<PageChannel>& page, const Json& details);
// A binding was called by the page; true when it was a program function's (its handler then ran).
bool BindingCalled(const std::shared_ptr<PageChannel>& page, const Json& params);
// The main world's context with one reference for the receiver; null when there is none now.
cef_v8context_t* MainV8Context(const std::shared_ptr<PageChannel>& page);
// Visits the page's document on the UI thread; `visitor` (its reference is the callee's) is released.
void VisitDom(const std::shared_ptr<PageChannel>& page, cef_domvisitor_t* visitor);

}  // namespace tmx::engine::chromium
