/*
 * Carries DevTools calls from the program to the browser's back end, and results and events back
 * to the observers the program registered. SendDevToolsMessage takes a whole JSON message,
 * ExecuteDevToolsMethod a method with a dictionary; both record an id in BrowserDevTools and go
 * through Send to the UI thread. Answers arrive later through DevToolsMessage and are matched to
 * their call by that id. Observers sit in a list guarded by a mutex and are known by token;
 * deliveries walk a snapshot with the lock free, so a callback may add or remove observers.
 */
#include "platform/engine/EngineDevTools.h"

#include <algorithm>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineJson.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine {

using Json = nlohmann::json;

namespace {

// Ends one observation when the program lets go of its registration.
class DevToolsRegistration : public ApiObject<cef_registration_t> {
 public:
  DevToolsRegistration(std::weak_ptr<BrowserDevTools> owner, int64_t token)
      : owner_(std::move(owner)), token_(token) {}
  ~DevToolsRegistration() override {
    if (auto owner = owner_.lock()) owner->Remove(token_);
  }

 private:
  // Weak, so that a registration the program keeps does not keep the browser's DevTools state
  // alive. Once that state is gone, the destructor has nothing to remove.
  std::weak_ptr<BrowserDevTools> owner_;
  const int64_t token_;
};

bool CarriesDevTools() {
  Backend* backend = Runtime::Get().backend();
  return backend && backend->CarriesDevTools();
}

// Hands the call to the browser's back end on the UI thread; false when the browser is closed.
bool Send(const std::shared_ptr<BrowserState>& state, int id, std::string method, Json params) {
  if (!state || state->phase() == BrowserState::Phase::kClosed || !CarriesDevTools()) return false;
  return Runtime::Get().RunOnUi([state, id, method = std::move(method), params = std::move(params)] {
    // Checked again, because the browser may close between the first check and this run; the call
    // is then dropped. A true from Send therefore does not prove that the back end got it.
    if (state->phase() != BrowserState::Phase::kClosed && state->core())
      state->core()->SendDevToolsCall(id, method, params);
  });
}

// Calls `fn(observer, browser)` for each observer still registered, each with a browser reference of
// its own; an exception of the program's callback is reported and the next observer still called.
template <class F>
void ForEachObserver(BrowserState& s, const char* where, F&& fn) {
  for (const auto& entry : s.dev_tools().Snapshot()) {
    // Takes over the reference that Snapshot added. An entry that did not reach this line would
    // keep it for good, so the loop skips with `continue` and must not `break`.
    Adopt<cef_dev_tools_message_observer_t> observer(entry.observer);
    if (!s.dev_tools().Registered(entry.token)) continue;  // let go meanwhile
    cef_browser_t* browser = s.BrowserOut();
    if (!browser) continue;  // closed meanwhile: each observer's reference is still given back
    // `fn` owns the browser reference: it has to pass it to a callback or release it.
    GuardedVoid(where, [&] { fn(observer.get(), browser); });
  }
}

// Writes compact JSON. With `replace`, invalid UTF-8 becomes the replacement character, where the
// default handler would throw.
std::string Text(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// ---- BrowserDevTools ----

BrowserDevTools::~BrowserDevTools() {
  // The entries are raw pointers, so the references they stand for have to be released by hand.
  Clear();
}

// Takes over the caller's reference to `observer` and keeps it until Remove or Clear. An observer
// added twice gets two tokens and is called twice. This object must be owned by a shared_ptr, or
// weak_from_this gives an empty pointer.
cef_registration_t* BrowserDevTools::Add(cef_dev_tools_message_observer_t* observer) {
  int64_t token;
  {
    std::lock_guard lock(mutex_);
    token = next_token_++;
    observers_.push_back({token, observer});
  }
  return (new DevToolsRegistration(weak_from_this(), token))->Api();
}

void BrowserDevTools::Remove(int64_t token) {
  cef_dev_tools_message_observer_t* gone = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(observers_.begin(), observers_.end(),
                           [token](const Entry& e) { return e.token == token; });
    // After a Clear the entry is gone and its reference already released, so a registration that
    // ends later stops here.
    if (it == observers_.end()) return;
    gone = it->observer;
    observers_.erase(it);
  }
  // Released outside the lock: the program's release may call back into the engine.
  ReleaseStruct(gone);
}

void BrowserDevTools::Clear() {
  std::vector<Entry> gone;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that the references are released with the lock free, for the same reason as
    // in Remove.
    gone.swap(observers_);
  }
  for (auto& entry : gone) ReleaseStruct(entry.observer);
}

int BrowserDevTools::NextId(int wanted) {
  std::lock_guard lock(mutex_);
  // 0 asks for the next id; another value is used as it is. With last_id_ at 5, 0 gives 6, while 3
  // gives 3 and leaves last_id_ at 5, so the next automatic id is 6 and not 4.
  const int id = wanted != 0 ? wanted : last_id_ + 1;
  last_id_ = std::max(last_id_, id);
  return id;
}

void BrowserDevTools::NoteId(int id) {
  std::lock_guard lock(mutex_);
  last_id_ = std::max(last_id_, id);
}

std::vector<BrowserDevTools::Entry> BrowserDevTools::Snapshot() {
  std::lock_guard lock(mutex_);
  std::vector<Entry> out = observers_;
  // Done under the lock, while observers_ still holds its own references; later, a Remove could
  // already have released the last one.
  for (auto& entry : out) AddRefStruct(entry.observer);
  return out;
}

// Asks by token and not by pointer, since the same observer may still be registered under another
// token.
bool BrowserDevTools::Registered(int64_t token) {
  std::lock_guard lock(mutex_);
  return std::any_of(observers_.begin(), observers_.end(),
                     [token](const Entry& e) { return e.token == token; });
}

// ---- The host's functions ----

int SendDevToolsMessage(const std::shared_ptr<BrowserState>& state, const void* message, size_t size) {
  if (!message || size == 0) return 0;
  const auto* bytes = static_cast<const char*>(message);
  // The last argument turns exceptions off: malformed text gives a discarded value, which the next
  // line refuses. The end pointer bounds the text, so it needs no terminating zero.
  Json parsed = Json::parse(bytes, bytes + size, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return 0;
  auto id = parsed.find("id");
  auto method = parsed.find("method");
  auto params = parsed.find("params");
  // `params` may be missing but has to be an object when present. The id has to be written as an
  // integer, so 1.0 and "1" are refused.
  if (id == parsed.end() || !id->is_number_integer() || method == parsed.end() || !method->is_string() ||
      (params != parsed.end() && !params->is_object()))
    return 0;
  const int64_t wide = id->get<int64_t>();
  if (wide < INT32_MIN || wide > INT32_MAX) return 0;  // the observer's ids are ints
  // The message keeps the id the program wrote, whatever it is; a later call without one follows it.
  const int id_given = static_cast<int>(wide);
  state->dev_tools().NoteId(id_given);
  const Json call_params = params != parsed.end() ? *params : Json::object();
  return Send(state, id_given, method->get<std::string>(), call_params) ? 1 : 0;
}

int ExecuteDevToolsMethod(const std::shared_ptr<BrowserState>& state, int message_id,
                          const std::u16string& method, cef_dictionary_value_t* params) {
  // Gives the caller's reference back on every return, refusals included.
  Adopt<cef_dictionary_value_t> hold(params);
  if (method.empty() || !CarriesDevTools()) return 0;
  Json json_params = Json::object();
  if (params) {
    NodePtr node = NodeOf(params);
    // Binary values have no JSON form: a call carrying one is refused rather than sent without it.
    if (!node || !JsonFromNode(*node, 0, json_params)) return 0;
  }
  // Taken after the checks, so a call refused above uses up no id. The number returned is the one
  // the observer later gets with the result.
  const int id = state->dev_tools().NextId(message_id);
  return Send(state, id, ToUtf8(method), std::move(json_params)) ? id : 0;
}

cef_registration_t* AddDevToolsObserver(const std::shared_ptr<BrowserState>& state,
                                        cef_dev_tools_message_observer_t* observer) {
  if (!observer) return nullptr;
  if (!CarriesDevTools() || state->phase() == BrowserState::Phase::kClosed) {
    // The caller's reference is taken over in either case: released here on refusal, otherwise
    // kept in the observer list.
    ReleaseStruct(observer);
    return nullptr;
  }
  return state->dev_tools().Add(observer);
}

// ---- Deliveries ----

namespace events {

void DevToolsMessage(BrowserState& s, const Json& message) {
  // Serialised once, before the walk. The observers get pointers into these local strings, which
  // are valid just during the callback.
  const std::string whole = Text(message);
  const auto id = message.find("id");
  // An integer id marks a result, anything else is an event. {"id":7,"result":{}} gives success
  // with the payload {}, and {"id":7,"error":{"code":1}} gives failure with the payload
  // {"code":1}. A missing result or params is written as {}.
  const bool is_result = id != message.end() && id->is_number_integer();
  const auto error = message.find("error");
  const bool success = error == message.end();
  const std::string payload = is_result ? Text(success ? message.value("result", Json::object()) : *error)
                                        : Text(message.value("params", Json::object()));
  const std::u16string method = FromUtf8(message.value("method", std::string()));
  ForEachObserver(s, "cef_dev_tools_message_observer_t",
                  [&](cef_dev_tools_message_observer_t* o, cef_browser_t* b) {
                    // The browser's reference goes to the first callback; a second one gets its own.
                    int handled = 0;
                    if (o->on_dev_tools_message)
                      handled = o->on_dev_tools_message(o, b, whole.data(), whole.size());
                    else
                      ReleaseStruct(b);
                    // A nonzero answer skips the second callback for this observer alone; the
                    // others still get the message.
                    if (handled) return;
                    if (is_result && o->on_dev_tools_method_result) {
                      // Null when the browser closed during the first callback; the second is then
                      // left out.
                      if (cef_browser_t* again = s.BrowserOut())
                        o->on_dev_tools_method_result(o, again, id->get<int>(), success ? 1 : 0,
                                                      payload.data(), payload.size());
                    } else if (!is_result && o->on_dev_tools_event) {
                      const cef_string_t name = View(method);
                      if (cef_browser_t* again = s.BrowserOut())
                        o->on_dev_tools_event(o, again, &name, payload.data(), payload.size());
                    }
                  });
}

namespace {

using AgentCallback = void (CEF_CALLBACK* cef_dev_tools_message_observer_t::*)(
    cef_dev_tools_message_observer_t*, cef_browser_t*);

// `callback` is a pointer to member that picks the observer's function, so both notices share one
// path. An observer that left that function null has the browser reference released for it.
void AgentNotice(BrowserState& s, const char* where, AgentCallback callback) {
  ForEachObserver(s, where, [callback](cef_dev_tools_message_observer_t* o, cef_browser_t* b) {
    if (o->*callback)
      (o->*callback)(o, b);
    else
      ReleaseStruct(b);
  });
}

}  // namespace

void DevToolsAgentAttached(BrowserState& s) {
  AgentNotice(s, "cef_dev_tools_message_observer_t.on_dev_tools_agent_attached",
              &cef_dev_tools_message_observer_t::on_dev_tools_agent_attached);
}

// The registrations stay in place after this notice, so a later attach reaches the same observers.
void DevToolsAgentDetached(BrowserState& s) {
  AgentNotice(s, "cef_dev_tools_message_observer_t.on_dev_tools_agent_detached",
              &cef_dev_tools_message_observer_t::on_dev_tools_agent_detached);
}

}  // namespace events

}  // namespace tmx::engine
