// The page's JavaScript behind the engine's context, value and exception structures, over the DevTools
// protocol's Runtime domain (see ChromiumScript.h for the round-trips and their bound).
//
// What the protocol carries and what it does not:
//  - a context is the page's main world; it is entered during the render-process handler's
//    on_context_created and during a program function's handler, and by the program's own enter;
//  - values: undefined, null, booleans, numbers and strings are copied; objects, arrays, functions,
//    dates and array buffers of the page are held by their protocol handle in their context;
//  - program values made without an entered context are copies and reach the page when they are stored
//    in or passed to one of its objects; objects, arrays and functions are made in the entered context;
//  - a program function (cef_v8value_create_function) is a page function that reports each call over a
//    protocol binding: the page's call returns undefined at once, and the handler runs afterwards on the
//    UI thread with the context entered, its arguments copied (primitives) or held (objects); the
//    handler's return value cannot reach the page's caller, and its exception text is logged. Called by
//    the program itself (execute_function), the handler answers as usual;
//  - not carried (null or 0): accessors and interceptors (objects made with either, and
//    set_value_byaccessor), array buffers made by the program, the content of the page's array
//    buffers, the current stack trace, and rethrowing exceptions into the page.
#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/EngineV8.h"
#include "platform/engine/chromium/ChromiumScript.h"
#include "platform/engine/chromium/DevToolsClient.h"
#include "platform/engine/chromium/DevToolsFields.h"

namespace tmx::engine::chromium {

// ---- PageChannel ----

PageChannel::~PageChannel() {
  ReleaseFunctions(0);
}

void PageChannel::Open(std::weak_ptr<DevToolsClient> client, std::string session, std::string target,
                       std::weak_ptr<BrowserState> state) {
  client_ = std::move(client);
  session_ = std::move(session);
  target_ = std::move(target);
  state_ = std::move(state);
  dom_session_.clear();
  crashed_ = false;
  main_context_ = 0;
  ++generation_;
}

void PageChannel::Close() {
  ReleaseFunctions(0);
  if (!dom_session_.empty()) PostIn({}, "Target.detachFromTarget", {{"sessionId", dom_session_}});
  dom_session_.clear();
  session_.clear();
  main_context_ = 0;
  ++generation_;
}

void PageChannel::ReleaseFunctions(int context) {
  for (auto it = functions_.begin(); it != functions_.end();) {
    if (context != 0 && it->second.context != context) {
      ++it;
      continue;
    }
    if (open()) Post("Runtime.removeBinding", {{"name", it->first}});
    ReleaseStruct(it->second.handler);
    it = functions_.erase(it);
  }
}

bool PageChannel::Call(const std::string& method, Json params, Json& result, std::string& error, int context) {
  return CallIn(session_, method, std::move(params), result, error, context);
}

bool PageChannel::CallDom(const std::string& method, Json params, Json& result, std::string& error,
                          int bound_ms) {
  const std::string& session = DomSession(error, bound_ms);
  return !session.empty() && CallIn(session, method, std::move(params), result, error, 0, {}, bound_ms);
}

bool PageChannel::CallDomCollecting(const std::string& method, Json params, const std::string& event,
                                    std::vector<Json>& events, std::string& error, int bound_ms) {
  const std::string& session = DomSession(error, bound_ms);
  Json result;
  return !session.empty() &&
         CallIn(session, method, std::move(params), result, error, 0, {event, &events}, bound_ms);
}

const std::string& PageChannel::DomSession(std::string& error, int bound_ms) {
  if (dom_session_.empty() && open()) {
    Json attached;
    if (CallIn({}, "Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}, attached, error, 0, {},
               bound_ms))
      dom_session_ = Field(attached, "sessionId", std::string());
  }
  return dom_session_;
}

bool PageChannel::CallIn(const std::string& session, const std::string& method, Json params, Json& result,
                         std::string& error, int context, const Collect& collect, int bound_ms) {
  auto client = client_.lock();
  if (!client || !open()) {
    error = "the page is not open";
    return false;
  }
  if (crashed_ && !session.empty()) {
    error = "the page's renderer has ended";
    return false;
  }
  // Runs on the pipe's reader thread while the UI thread waits for the answer.
  const DevToolsClient::Abort ended = EndingOf(session, target_, context);
  const DevToolsClient::Abort abort = [&ended, session, collect](const std::string& m, const Json& p,
                                                                  const std::string& s) {
    if (collect.second && s == session && m == collect.first) collect.second->push_back(p);
    return ended(m, p, s);
  };
  const bool ok = client->CallAndWait(method, std::move(params), session, bound_ms, result, error, abort);
  if (!ok && error.rfind("no answer", 0) == 0) {
    // Silence alone does not tell a page stuck in a script from one whose renderer ended and whose end
    // the browser has not told yet (on a busy machine it may tell it well after the bound). The page
    // is asked to stop its script, which a living renderer answers whatever its script does; the
    // answer, or the news of the page's end, names the reason.
    std::string named;  // the reason an event named, if any
    const DevToolsClient::Abort naming = [&ended, &named](const std::string& m, const Json& p, const std::string& s) {
      std::string why = ended(m, p, s);
      if (!why.empty()) named = why;
      return why;
    };
    Json stopped;
    std::string unused;
    client->CallAndWait("Runtime.terminateExecution", Json::object(), session_, bound_ms, stopped, unused, naming);
    error = !named.empty() ? named : "the page did not answer " + method + " within " + std::to_string(bound_ms) + " ms";
  }
  return ok;
}

DevToolsClient::Abort PageChannel::EndingOf(const std::string& session, const std::string& target, int context) {
  return [session, target, context](const std::string& m, const Json& p, const std::string& s) -> std::string {
    if ((m == "Inspector.targetCrashed" && s == session) ||
        (m == "Target.targetCrashed" && Field(p, "targetId", std::string()) == target))
      return "the page's renderer ended during the call";
    if ((m == "Inspector.detached" && s == session) ||
        (m == "Target.detachedFromTarget" && Field(p, "sessionId", std::string()) == session))
      return "the page was closed during the call";
    if (context != 0 && s == session &&
        (m == "Runtime.executionContextsCleared" ||
         (m == "Runtime.executionContextDestroyed" && Field(p, "executionContextId", 0) == context)))
      return "the page's script context went away during the call";
    return {};
  };
}

void PageChannel::Post(const std::string& method, Json params) {
  PostIn(session_, method, std::move(params));
}

void PageChannel::PostDom(const std::string& method, Json params) {
  if (!dom_session_.empty()) PostIn(dom_session_, method, std::move(params));
}

void PageChannel::PostIn(const std::string& session, const std::string& method, Json params) {
  if (auto client = client_.lock(); client && open()) client->Call(method, std::move(params), session);
}

namespace {

constexpr const char* kGroup = "tmx-v8";
// cef_basetime_t counts microseconds from 1601-01-01; script dates count milliseconds from 1970.
constexpr int64_t kEpochOffsetUs = 11644473600LL * 1000000;

std::u16string U16(const std::string& s) {
  return FromUtf8(s);
}

bool OnUi() {
  return Runtime::Get().OnUiThread();
}

// ---- Contexts as values see them ----

struct ContextRef {
  std::shared_ptr<PageChannel> page;
  int id = 0;
  uint64_t generation = 0;
  bool Alive() const { return page && page->ContextAlive(id, generation); }
  bool operator==(const ContextRef& o) const {
    return page == o.page && id == o.id && generation == o.generation;
  }
};

// The contexts entered on the UI thread, innermost last.
std::vector<ContextRef>& Entered() {
  static std::vector<ContextRef> entered;
  return entered;
}

// Enters `context` for a scope (the engine's own entering around its callbacks).
class EnterScope {
 public:
  explicit EnterScope(ContextRef context) { Entered().push_back(std::move(context)); }
  ~EnterScope() { Entered().pop_back(); }
  EnterScope(const EnterScope&) = delete;
  EnterScope& operator=(const EnterScope&) = delete;
};

// ---- Exceptions ----

using ExceptionInfo = V8ExceptionInfo;
using ExceptionPtr = std::shared_ptr<ExceptionInfo>;

ExceptionPtr Failure(const std::string& message) {
  auto e = std::make_shared<ExceptionInfo>();
  e->message = U16(message);
  return e;
}

// The exception of a protocol reply's exceptionDetails, as the page's console would word it.
ExceptionPtr FromDetails(const Json& details, const std::u16string& code, const std::u16string& url, int start_line) {
  auto e = std::make_shared<ExceptionInfo>();
  std::string text = Field(details, "text", std::string("Uncaught"));
  const Json thrown = Field(details, "exception", Json::object());
  std::string what = Field(thrown, "description", std::string());
  if (what.empty() && thrown.contains("value")) {
    const Json& v = thrown["value"];
    what = v.is_string() ? v.get<std::string>() : v.dump();
  }
  if (!what.empty()) text += " " + what.substr(0, what.find('\n'));
  e->message = U16(text);
  e->resource = url;
  const int line = OneBased(details, "lineNumber") - 1;  // from 0, in the code given
  const int64_t first = start_line > 0 ? start_line : 1;
  e->line = static_cast<int>(std::min<int64_t>(line + first, std::numeric_limits<int>::max()));
  e->end_column = OneBased(details, "columnNumber");
  e->start_column = e->end_column - 1;
  size_t from = 0;
  for (int n = 0; n < line && from != std::u16string::npos; ++n) {
    from = code.find(u'\n', from);
    if (from != std::u16string::npos) ++from;
  }
  if (from != std::u16string::npos && from <= code.size())
    e->source_line = code.substr(from, code.find(u'\n', from) - from);
  return e;
}

// ---- Values ----

enum class Kind { Undefined, Null, Bool, Int, UInt, Double, Date, String, Object, Array, ArrayBuffer, Function };

// One value: primitives copied; the page's objects held by their handle in their context.
struct Value {
  Kind kind = Kind::Undefined;
  bool b = false;
  double number = 0;  // every numeric kind; dates: milliseconds from 1970
  std::u16string s;
  ContextRef context;     // objects (and dates of the page)
  std::string object_id;  // empty: a copy held here
  V8ProgramData program;               // what the program keeps on a value it made
  cef_v8handler_t* handler = nullptr;  // a program function's, one reference

  Value() = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value() {
    ReleaseStruct(handler);
    if (object_id.empty() || !context.page) return;
    // The page lets go of its object once the program has let go of the last structure for it.
    auto page = context.page;
    Runtime::Get().RunOnUi([page, id = object_id] {
      if (page->open()) page->Post("Runtime.releaseObject", {{"objectId", id}});
    });
  }
  bool IsNumber() const { return kind == Kind::Int || kind == Kind::UInt || kind == Kind::Double; }
  bool Remote() const { return !object_id.empty(); }
};
using ValuePtr = std::shared_ptr<Value>;

ValuePtr Number(double d) {
  auto v = std::make_shared<Value>();
  v->number = d;
  const bool integral = std::isfinite(d) && std::trunc(d) == d && !(d == 0 && std::signbit(d));
  if (integral && d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max())
    v->kind = Kind::Int;
  else if (integral && d >= 0 && d <= std::numeric_limits<uint32_t>::max())
    v->kind = Kind::UInt;
  else
    v->kind = Kind::Double;
  return v;
}

ValuePtr Copy(Kind kind) {
  auto v = std::make_shared<Value>();
  v->kind = kind;
  return v;
}

double Unserializable(const std::string& text) {
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  if (text == "-0") return -0.0;
  return std::strtod(text.c_str(), nullptr);  // a BigInt ("12n") as the nearest number
}

bool CallOnObject(const ContextRef& ctx, const std::string& object_id, const char* function, Json args, bool by_value,
                  Json& out, ExceptionPtr& thrown);

// The mark in the source of a program function's page side (see kFunctionSupport).
constexpr const char* kProgramFunctionMark = "/*tmx-v8-function*/";

// A program function that came back from the page is the program's again: its handler answers the
// program's calls and is its function handler.
void AttachHandler(Value& v) {
  Json binding;
  ExceptionPtr thrown;
  if (!CallOnObject(v.context, v.object_id, "function(){return globalThis.__tmxV8 && __tmxV8.bindingOf(this)}", Json::array(),
                    true, binding, thrown) ||
      !binding.is_string())
    return;
  auto it = v.context.page->functions().find(binding.get<std::string>());
  if (it == v.context.page->functions().end()) return;
  v.handler = Share(it->second.handler);
  v.s = it->second.name;
  v.program.user_created = true;
}

// A protocol RemoteObject as a value of `ctx`; null with `thrown` set when it cannot be read.
ValuePtr FromRemote(const Json& remote, const ContextRef& ctx, ExceptionPtr& thrown) {
  const std::string type = Field(remote, "type", std::string());
  const std::string subtype = Field(remote, "subtype", std::string());
  if (type == "undefined") return Copy(Kind::Undefined);
  if (type == "boolean") {
    auto v = Copy(Kind::Bool);
    v->b = Field(remote, "value", false);
    return v;
  }
  if (type == "number" || type == "bigint") {
    if (auto u = remote.find("unserializableValue"); u != remote.end() && u->is_string())
      return Number(Unserializable(u->get<std::string>()));
    return Number(Field(remote, "value", 0.0));
  }
  if (type == "string") {
    auto v = Copy(Kind::String);
    v->s = U16(Field(remote, "value", std::string()));
    return v;
  }
  if (subtype == "null") return Copy(Kind::Null);
  const std::string id = Field(remote, "objectId", std::string());
  if (id.empty()) {
    // An object given by value (it has no handle): only plain JSON reaches here, as its text.
    auto v = Copy(Kind::String);
    v->s = U16(Field(remote, "value", Json()).dump());
    return v;
  }
  auto v = Copy(type == "function"          ? Kind::Function
                : subtype == "array"        ? Kind::Array
                : subtype == "date"         ? Kind::Date
                : subtype == "arraybuffer"  ? Kind::ArrayBuffer
                                            : Kind::Object);
  v->context = ctx;
  v->object_id = id;
  if (v->kind == Kind::Function && Field(remote, "description", std::string()).find(kProgramFunctionMark) != std::string::npos)
    AttachHandler(*v);
  if (v->kind == Kind::Date) {
    Json time;
    if (!CallOnObject(ctx, id, "function(){return this.getTime()}", Json::array(), true, time, thrown)) return nullptr;
    v->number = time.is_number() ? time.get<double>() : std::numeric_limits<double>::quiet_NaN();
  }
  return v;
}

// A protocol reply's outcome: its value, or the exception the page threw.
ValuePtr FromReply(const Json& reply, const ContextRef& ctx, ExceptionPtr& thrown, const std::u16string& code = {},
                   const std::u16string& url = {}, int start_line = 0) {
  if (auto details = reply.find("exceptionDetails"); details != reply.end()) {
    thrown = FromDetails(*details, code, url, start_line);
    return nullptr;
  }
  return FromRemote(Field(reply, "result", Json::object()), ctx, thrown);
}

// Runtime.evaluate in `ctx`.
ValuePtr Evaluate(const ContextRef& ctx, const std::u16string& code, ExceptionPtr& thrown, const std::u16string& url = {},
                  int start_line = 0) {
  if (!ctx.Alive()) {
    thrown = Failure("the page's script context is gone");
    return nullptr;
  }
  std::string expression = ToUtf8(code);
  if (!url.empty()) expression += "\n//# sourceURL=" + ToUtf8(url);
  Json reply;
  std::string error;
  if (!ctx.page->Call("Runtime.evaluate",
                      {{"expression", expression}, {"contextId", ctx.id}, {"objectGroup", kGroup}, {"silent", true}},
                      reply, error, ctx.id)) {
    thrown = Failure(error);
    return nullptr;
  }
  return FromReply(reply, ctx, thrown, code, url, start_line);
}

// Runtime.callFunctionOn `object_id` of `ctx`; `out` is the reply's result (its value when `by_value`).
bool CallOnObject(const ContextRef& ctx, const std::string& object_id, const char* function, Json args, bool by_value,
                  Json& out, ExceptionPtr& thrown) {
  if (!ctx.Alive()) {
    thrown = Failure("the page's script context is gone");
    return false;
  }
  Json reply;
  std::string error;
  if (!ctx.page->Call("Runtime.callFunctionOn",
                      {{"functionDeclaration", function},
                       {"objectId", object_id},
                       {"arguments", std::move(args)},
                       {"returnByValue", by_value},
                       {"objectGroup", kGroup},
                       {"silent", true}},
                      reply, error, ctx.id)) {
    thrown = Failure(error);
    return false;
  }
  if (auto details = reply.find("exceptionDetails"); details != reply.end()) {
    thrown = FromDetails(*details, {}, {}, 0);
    return false;
  }
  out = by_value ? Field(Field(reply, "result", Json::object()), "value", Json()) : reply;
  return true;
}

// `v` as a protocol call argument in `ctx`: copies by value, the page's objects by handle.
// `keep` holds what was made in the page for the argument until the call has been made.
bool ToArgument(const ValuePtr& v, const ContextRef& ctx, Json& out, ExceptionPtr& thrown, std::vector<ValuePtr>& keep) {
  if (!v) {
    out = Json::object();
    return true;
  }
  if (v->Remote()) {
    if (!(v->context == ctx)) {
      thrown = Failure("the value belongs to another script context");
      return false;
    }
    out = {{"objectId", v->object_id}};
    return true;
  }
  switch (v->kind) {
    case Kind::Undefined: out = Json::object(); return true;
    case Kind::Null: out = {{"value", nullptr}}; return true;
    case Kind::Bool: out = {{"value", v->b}}; return true;
    case Kind::String: out = {{"value", ToUtf8(v->s)}}; return true;
    case Kind::Date: {
      // A date the program made is made in the page when it is first handed there.
      char code[64];
      std::snprintf(code, sizeof code, "new Date(%.17g)", v->number);
      ValuePtr date = Evaluate(ctx, U16(code), thrown);
      if (!date) return false;
      out = {{"objectId", date->object_id}};
      keep.push_back(std::move(date));
      return true;
    }
    default:
      if (std::isnan(v->number)) out = {{"unserializableValue", "NaN"}};
      else if (std::isinf(v->number)) out = {{"unserializableValue", v->number > 0 ? "Infinity" : "-Infinity"}};
      else if (v->number == 0 && std::signbit(v->number)) out = {{"unserializableValue", "-0"}};
      else out = {{"value", v->number}};
      return true;
  }
}

class ValueImpl : public ApiObject<cef_v8value_t> {
 public:
  explicit ValueImpl(ValuePtr value) : value_(std::move(value)) { Fill(Api()); }
  const ValuePtr& value() const { return value_; }

 private:
  static void Fill(cef_v8value_t* a);
  static ValueImpl* Me(cef_v8value_t* self) { return From<ValueImpl>(self); }
  static Value* V(cef_v8value_t* self) {
    auto* me = Me(self);
    return me ? me->value_.get() : nullptr;
  }
  template <class P>
  static int Is(cef_v8value_t* self, P pred) {
    Value* v = V(self);
    return v && pred(*v) ? 1 : 0;
  }
  // The page's object behind `self` with the failure recorded on it; null for a copy or off the UI thread.
  static ValueImpl* Object(cef_v8value_t* self) {
    auto* me = Me(self);
    if (!me || !me->value_->Remote() || !OnUi()) return nullptr;
    me->exception_.reset();
    me->arguments_made_.clear();
    return me;
  }
  // Calls `function` on the object behind `self` with `args` (already arguments of the protocol).
  static bool CallOn(ValueImpl* me, const char* function, Json args, bool by_value, Json& out) {
    return CallOnObject(me->value_->context, me->value_->object_id, function, std::move(args), by_value, out,
                        me->exception_);
  }
  static bool Key(ValueImpl* me, const ValuePtr& value, Json& out) {
    return ToArgument(value, me->value_->context, out, me->exception_, me->arguments_made_);
  }
  static cef_v8value_t* Execute(cef_v8value_t* self, cef_v8value_t* object, size_t count,
                                cef_v8value_t* const* args);

  ValuePtr value_;
  ExceptionPtr exception_;
  bool rethrow_ = false;
  std::vector<ValuePtr> arguments_made_;  // made in the page for the last call's arguments
};

cef_v8value_t* NewValue(const ValuePtr& v) {
  return v ? (new ValueImpl(v))->Api() : nullptr;
}

ValuePtr DataOf(cef_v8value_t* s) {
  auto* me = ApiObject<cef_v8value_t>::From<ValueImpl>(s);
  return me ? me->value() : nullptr;
}

ValuePtr Text(const std::u16string& s) {
  auto v = Copy(Kind::String);
  v->s = s;
  return v;
}

// A key or index as a call argument.
Json KeyArgument(const cef_string_t* key) {
  return {{"value", Utf8Of(key)}};
}
Json IndexArgument(int index) {
  return {{"value", index}};
}

constexpr const char* kHas = "function(k){return k in this}";
constexpr const char* kGet = "function(k){return this[k]}";
constexpr const char* kSet =
    "function(k,v,a){'use strict';if(!a){this[k]=v}else{Object.defineProperty(this,k,{value:v,"
    "writable:!(a&1),enumerable:!(a&2),configurable:!(a&4)})}return true}";
constexpr const char* kDelete = "function(k){'use strict';return delete this[k]}";
constexpr const char* kKeys = "function(){return Object.keys(this)}";
constexpr const char* kLength = "function(){return this.length}";
constexpr const char* kName = "function(){return this.name}";
constexpr const char* kApply = "function(t,...a){return this.apply(t,a)}";
constexpr const char* kSame = "function(o){return this===o}";

cef_v8value_t* ValueImpl::Execute(cef_v8value_t* self, cef_v8value_t* object, size_t count,
                                  cef_v8value_t* const* args) {
  auto* me = Me(self);
  if (!me || me->value_->kind != Kind::Function || !OnUi()) return nullptr;
  me->exception_.reset();
  me->arguments_made_.clear();
  Value& fn = *me->value_;
  if (fn.handler) {
    // The program's own function: its handler answers, as the page's call would have reached it.
    V8HandlerAnswer answer = CallV8Handler(fn.handler, fn.s, object, count, args);
    cef_v8value_t* result = V8HandlerResult(answer, [] { return NewValue(Copy(Kind::Undefined)); });
    if (!answer.exception.empty()) {
      me->exception_ = std::make_shared<ExceptionInfo>();
      me->exception_->message = answer.exception;
    }
    return result;
  }
  Json call_args = Json::array();
  Json argument;
  if (!Key(me, object ? DataOf(object) : nullptr, argument)) return nullptr;
  call_args.push_back(argument);
  for (size_t n = 0; n < count; ++n) {
    if (!Key(me, args[n] ? DataOf(args[n]) : nullptr, argument)) return nullptr;
    call_args.push_back(argument);
  }
  Json reply;
  if (!CallOn(me, kApply, std::move(call_args), false, reply)) return nullptr;
  return NewValue(FromReply(reply, fn.context, me->exception_));
}

V8ProgramData* ProgramDataOf(cef_v8value_t* v) {
  ValuePtr value = DataOf(v);
  return value ? &value->program : nullptr;
}

void ValueImpl::Fill(cef_v8value_t* a) {
  using S = cef_v8value_t;
  FillV8ProgramDataSlots<ProgramDataOf>(a);
  a->is_valid = Catching([](S* self) -> int {
    Value* v = V(self);
    return v && (!v->Remote() || v->context.Alive()) ? 1 : 0;
  });
  a->is_undefined = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::Undefined; }); });
  a->is_null = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::Null; }); });
  a->is_bool = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::Bool; }); });
  a->is_int = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::Int; }); });
  a->is_uint = Catching([](S* self) -> int {
    return Is(self, [](Value& v) { return v.kind == Kind::UInt || (v.kind == Kind::Int && v.number >= 0); });
  });
  a->is_double = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.IsNumber(); }); });
  a->is_date = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::Date; }); });
  a->is_string = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::String; }); });
  a->is_object = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.Remote(); }); });
  a->is_array = Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::Array; }); });
  a->is_array_buffer =
      Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::ArrayBuffer; }); });
  a->is_function =
      Catching([](S* self) -> int { return Is(self, [](Value& v) { return v.kind == Kind::Function; }); });
  a->is_same = Catching([](S* self, S* that) -> int {
    Adopt<S> other(that);
    Value* v = V(self);
    ValuePtr w = DataOf(that);
    if (!v || !w) return 0;
    if (v == w.get()) return 1;
    if (v->Remote() != w->Remote()) return 0;
    if (!v->Remote())
      return v->kind == w->kind && v->b == w->b && v->s == w->s &&
                     (v->number == w->number || (std::isnan(v->number) && std::isnan(w->number)))
                 ? 1
                 : 0;
    auto* me = Object(self);
    Json argument, same;
    if (!me || !Key(me, w, argument) || !CallOn(me, kSame, Json::array({argument}), true, same)) return 0;
    return same.is_boolean() && same.get<bool>() ? 1 : 0;
  });
  a->get_bool_value = Catching([](S* self) -> int {
    Value* v = V(self);
    return v && v->kind == Kind::Bool && v->b ? 1 : 0;
  });
  a->get_int_value = Catching([](S* self) -> int32_t {
    Value* v = V(self);
    if (!v || !v->IsNumber() || !std::isfinite(v->number)) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(std::trunc(std::fmod(v->number, 4294967296.0))));
  });
  a->get_uint_value = Catching([](S* self) -> uint32_t {
    Value* v = V(self);
    if (!v || !v->IsNumber() || !std::isfinite(v->number)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(std::fmod(v->number, 4294967296.0))));
  });
  a->get_double_value = Catching([](S* self) -> double {
    Value* v = V(self);
    return v && v->IsNumber() ? v->number : 0;
  });
  a->get_date_value = Catching([](S* self) -> cef_basetime_t {
    Value* v = V(self);
    if (!v || v->kind != Kind::Date || !std::isfinite(v->number)) return cef_basetime_t{0};
    return cef_basetime_t{static_cast<int64_t>(std::llround(v->number * 1000)) + kEpochOffsetUs};
  });
  a->get_string_value = Catching([](S* self) -> cef_string_userfree_t {
    Value* v = V(self);
    return v && v->kind == Kind::String ? NewUserFree(v->s, true) : nullptr;
  });
  a->has_exception = Catching([](S* self) -> int {
    auto* me = Me(self);
    return me && me->exception_ ? 1 : 0;
  });
  a->get_exception = Catching([](S* self) -> cef_v8exception_t* {
    auto* me = Me(self);
    return me && me->exception_ ? NewV8Exception(me->exception_) : nullptr;
  });
  a->clear_exception = Catching([](S* self) -> int {
    auto* me = Me(self);
    if (!me) return 0;
    me->exception_.reset();
    return 1;
  });
  a->will_rethrow_exceptions = Catching([](S* self) -> int {
    auto* me = Me(self);
    return me && me->rethrow_ ? 1 : 0;
  });
  // Kept and answered, but an exception never goes back into the page: the page's caller has returned.
  a->set_rethrow_exceptions = Catching([](S* self, int rethrow) -> int {
    auto* me = Me(self);
    if (!me) return 0;
    me->rethrow_ = rethrow != 0;
    return 1;
  });
  a->has_value_bykey = Catching([](S* self, const cef_string_t* key) -> int {
    auto* me = Object(self);
    Json has;
    return me && CallOn(me, kHas, Json::array({KeyArgument(key)}), true, has) && has == true ? 1 : 0;
  });
  a->has_value_byindex = Catching([](S* self, int index) -> int {
    auto* me = Object(self);
    Json has;
    return me && index >= 0 && CallOn(me, kHas, Json::array({IndexArgument(index)}), true, has) && has == true ? 1
                                                                                                          : 0;
  });
  a->delete_value_bykey = Catching([](S* self, const cef_string_t* key) -> int {
    auto* me = Object(self);
    Json done;
    return me && CallOn(me, kDelete, Json::array({KeyArgument(key)}), true, done) && done == true ? 1 : 0;
  });
  a->delete_value_byindex = Catching([](S* self, int index) -> int {
    auto* me = Object(self);
    Json done;
    return me && index >= 0 && CallOn(me, kDelete, Json::array({IndexArgument(index)}), true, done) && done == true
               ? 1
               : 0;
  });
  a->get_value_bykey = Catching([](S* self, const cef_string_t* key) -> S* {
    auto* me = Object(self);
    Json reply;
    if (!me || !CallOn(me, kGet, Json::array({KeyArgument(key)}), false, reply)) return nullptr;
    return NewValue(FromReply(reply, me->value_->context, me->exception_));
  });
  a->get_value_byindex = Catching([](S* self, int index) -> S* {
    auto* me = Object(self);
    Json reply;
    if (!me || index < 0 || !CallOn(me, kGet, Json::array({IndexArgument(index)}), false, reply)) return nullptr;
    return NewValue(FromReply(reply, me->value_->context, me->exception_));
  });
  a->set_value_bykey = Catching([](S* self, const cef_string_t* key, S* value, cef_v8_propertyattribute_t attribute) -> int {
    Adopt<S> held(value);
    auto* me = Object(self);
    Json argument, done;
    if (!me || !value || !Key(me, DataOf(value), argument)) return 0;
    return CallOn(me, kSet, Json::array({KeyArgument(key), argument, {{"value", static_cast<int>(attribute)}}}), true,
                  done) && done == true
               ? 1
               : 0;
  });
  a->set_value_byindex = Catching([](S* self, int index, S* value) -> int {
    Adopt<S> held(value);
    auto* me = Object(self);
    Json argument, done;
    if (!me || index < 0 || !value || !Key(me, DataOf(value), argument)) return 0;
    return CallOn(me, kSet, Json::array({IndexArgument(index), argument, {{"value", 0}}}), true, done) && done == true
               ? 1
               : 0;
  });
  // Accessors are not carried: the page's property would need to call back into the program
  // synchronously, which a protocol binding cannot.
  a->set_value_byaccessor =
      Catching([](S*, const cef_string_t*, cef_v8_accesscontrol_t, cef_v8_propertyattribute_t) -> int { return 0; });
  a->get_keys = Catching([](S* self, cef_string_list_t keys) -> int {
    auto* me = Object(self);
    Json names;
    if (!me || !keys || !CallOn(me, kKeys, Json::array(), true, names) || !names.is_array()) return 0;
    for (const Json& name : names) {
      const std::u16string text = U16(name.is_string() ? name.get<std::string>() : name.dump());
      const cef_string_t view = View(text);
      cef_string_list_append(keys, &view);
    }
    return 1;
  });
  a->get_array_length = Catching([](S* self) -> int {
    auto* me = Object(self);
    Json length;
    if (!me || me->value_->kind != Kind::Array || !CallOn(me, kLength, Json::array(), true, length)) return 0;
    return length.is_null() ? 0 : As<int>(length);
  });
  a->get_array_buffer_release_callback = Catching([](S*) -> cef_v8array_buffer_release_callback_t* { return nullptr; });
  a->neuter_array_buffer = Catching([](S*) -> int { return 0; });
  a->get_function_name = Catching([](S* self) -> cef_string_userfree_t {
    Value* v = V(self);
    if (!v || v->kind != Kind::Function) return nullptr;
    if (v->handler) return NewUserFree(v->s, true);
    auto* me = Object(self);
    Json name;
    if (!me || !CallOn(me, kName, Json::array(), true, name) || !name.is_string()) return nullptr;
    return NewUserFree(U16(name.get<std::string>()), true);
  });
  a->get_function_handler = Catching([](S* self) -> cef_v8handler_t* {
    Value* v = V(self);
    return v ? Share(v->handler) : nullptr;
  });
  a->execute_function = Catching([](S* self, S* object, size_t count, S* const* args) -> S* {
    V8CallArguments held(object, count, args);
    return Execute(self, object, count, args);
  });
  a->execute_function_with_context =
      Catching([](S* self, cef_v8context_t* context, S* object, size_t count, S* const* args) -> S* {
        Adopt<cef_v8context_t> held_context(context);
        V8CallArguments held(object, count, args);
        // A page function runs in its own context; the one given must be a context at all.
        return context ? Execute(self, object, count, args) : nullptr;
      });
}

// ---- Contexts ----

class ContextImpl : public ApiObject<cef_v8context_t> {
 public:
  explicit ContextImpl(ContextRef ref) : ref_(std::move(ref)) {
    using C = cef_v8context_t;
    auto* a = Api();
    // Script runs on the engine's UI thread here.
    a->get_task_runner = Catching([](C*) -> cef_task_runner_t* { return cef_task_runner_get_for_thread(TID_UI); });
    a->is_valid = Catching([](C* self) -> int {
      auto* me = From<ContextImpl>(self);
      return me && me->ref_.Alive() ? 1 : 0;
    });
    a->get_browser = Catching([](C* self) -> cef_browser_t* {
      auto* me = From<ContextImpl>(self);
      auto state = me ? me->ref_.page->state() : nullptr;
      return state ? state->BrowserOut() : nullptr;
    });
    a->get_frame = Catching([](C* self) -> cef_frame_t* {
      auto* me = From<ContextImpl>(self);
      auto state = me ? me->ref_.page->state() : nullptr;
      return state ? state->FrameOut() : nullptr;
    });
    a->get_global = Catching([](C* self) -> cef_v8value_t* {
      auto* me = From<ContextImpl>(self);
      ExceptionPtr thrown;
      return me && OnUi() ? NewValue(Evaluate(me->ref_, u"globalThis", thrown)) : nullptr;
    });
    a->enter = Catching([](C* self) -> int {
      auto* me = From<ContextImpl>(self);
      if (!me || !OnUi()) return 0;
      Entered().push_back(me->ref_);
      return 1;
    });
    a->exit = Catching([](C* self) -> int {
      auto* me = From<ContextImpl>(self);
      if (!me || !OnUi() || Entered().empty() || !(Entered().back() == me->ref_)) return 0;
      Entered().pop_back();
      return 1;
    });
    a->is_same = Catching([](C* self, C* that) -> int {
      Adopt<C> other(that);
      auto* me = From<ContextImpl>(self);
      auto* it = From<ContextImpl>(that);
      return me && it && me->ref_ == it->ref_ ? 1 : 0;
    });
    a->eval = Catching([](C* self, const cef_string_t* code, const cef_string_t* url, int line, cef_v8value_t** retval,
                          cef_v8exception_t** exception) -> int {
      auto* me = From<ContextImpl>(self);
      if (!me || !retval || !exception) return 0;
      *retval = nullptr;
      *exception = nullptr;
      ExceptionPtr thrown;
      ValuePtr value = OnUi() ? Evaluate(me->ref_, ToU16(code), thrown, ToU16(url), line)
                              : nullptr;
      if (!value && !thrown) thrown = Failure("script runs on the engine's UI thread only");
      if (thrown) {
        *exception = NewV8Exception(thrown);
        return 0;
      }
      *retval = NewValue(value);
      return 1;
    });
  }

 private:
  ContextRef ref_;
};

cef_v8context_t* NewContext(const ContextRef& ref) {
  return (new ContextImpl(ref))->Api();
}

// ---- Program functions in the page ----

// Kept once in each context where the program makes functions: each call of one is kept page-side under
// a number until its handler has taken the arguments it holds by handle, and reported over the
// function's binding with the primitives copied.
constexpr const char* kFunctionSupport = R"JS((() => {
  if (globalThis.__tmxV8) return;
  const calls = new Map();
  const bindings = new WeakMap();
  let next = 1;
  const describe = (v) => {
    switch (typeof v) {
      case 'undefined': return {};
      case 'boolean': return {b: v};
      case 'string': return {s: v};
      case 'number': return Number.isFinite(v) && !Object.is(v, -0) ? {n: v} : {u: Object.is(v, -0) ? '-0' : String(v)};
      default: return v === null ? {z: 1} : {o: 1};
    }
  };
  Object.defineProperty(globalThis, '__tmxV8', {value: Object.freeze({
    make(send, name, binding) {
      const f = {[name]: function (...args) {
        /*tmx-v8-function*/
        const call = next++;
        const values = [this, ...args];
        calls.set(call, values);
        send(JSON.stringify({call, values: values.map(describe)}));
      }}[name];
      bindings.set(f, binding);
      return f;
    },
    bindingOf(f) { return bindings.get(f); },
    take(call, index) { const values = calls.get(call); return values ? values[index] : undefined; },
    done(call) { calls.delete(call); },
  })});
})();
)JS";

cef_v8value_t* CreateFunction(const std::u16string& name, cef_v8handler_t* handler) {
  if (Entered().empty() || !handler) return nullptr;
  const ContextRef ctx = Entered().back();
  if (!ctx.Alive()) return nullptr;
  static uint64_t counter = 0;
  const std::string binding = "__tmxV8Function" + std::to_string(++counter);
  Json reply;
  std::string error;
  if (!ctx.page->Call("Runtime.addBinding", {{"name", binding}}, reply, error, ctx.id)) {
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: a program function was not made: " + error);
    return nullptr;
  }
  const std::string quoted_name = Json(ToUtf8(name)).dump();
  const std::string make = std::string(kFunctionSupport) + "(() => { const send = globalThis['" + binding +
                           "']; delete globalThis['" + binding + "']; return __tmxV8.make(send, " + quoted_name +
                           ", '" + binding + "'); })()";
  ExceptionPtr thrown;
  ValuePtr fn = Evaluate(ctx, U16(make), thrown);
  if (!fn || fn->kind != Kind::Function) {
    ctx.page->Post("Runtime.removeBinding", {{"name", binding}});
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             "Chromium: a program function was not made: " + (thrown ? ToUtf8(thrown->message) : std::string()));
    return nullptr;
  }
  fn->program.user_created = true;
  fn->s = name;
  fn->handler = Share(handler);
  ctx.page->functions()[binding] = {ctx.id, Share(handler), name};
  return NewValue(fn);
}

// One argument of a page's call of a program function: a copy, or the page's object taken by handle.
ValuePtr CallArgument(const ContextRef& ctx, int64_t call, size_t index, const Json& d) {
  if (auto b = d.find("b"); b != d.end()) {
    auto v = Copy(Kind::Bool);
    v->b = b->is_boolean() && b->get<bool>();
    return v;
  }
  if (auto s = d.find("s"); s != d.end()) return Text(U16(s->is_string() ? s->get<std::string>() : std::string()));
  if (auto n = d.find("n"); n != d.end()) return Number(n->is_number() ? n->get<double>() : 0);
  if (auto u = d.find("u"); u != d.end()) return Number(Unserializable(u->is_string() ? u->get<std::string>() : ""));
  if (d.contains("z")) return Copy(Kind::Null);
  if (!d.contains("o")) return Copy(Kind::Undefined);
  ExceptionPtr thrown;
  ValuePtr v = Evaluate(ctx, U16("__tmxV8.take(" + std::to_string(call) + ", " + std::to_string(index) + ")"), thrown);
  return v ? v : Copy(Kind::Undefined);
}

void RunHandler(const ContextRef& ctx, const PageChannel::Function& fn, const Json& payload) {
  const int64_t call = Field(payload, "call", int64_t{0});
  const Json values = Field(payload, "values", Json::array());
  if (call <= 0 || !values.is_array() || values.empty()) return;
  EnterScope entered(ctx);
  std::vector<cef_v8value_t*> args;
  for (size_t n = 1; n < values.size(); ++n) args.push_back(NewValue(CallArgument(ctx, call, n, values[n])));
  cef_v8value_t* self = NewValue(CallArgument(ctx, call, 0, values[0]));
  ctx.page->Post("Runtime.evaluate", {{"expression", "__tmxV8.done(" + std::to_string(call) + ")"},
                                      {"contextId", ctx.id}, {"silent", true}});
  V8CallArguments made(self, args.size(), args.data());
  V8HandlerAnswer answer = CallV8Handler(fn.handler, fn.name, self, args.size(), args.data());
  ReleaseStruct(answer.retval);
  if (!answer.exception.empty())
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             "Chromium: the program function " + ToUtf8(fn.name) +
                 " threw after the page's call returned: " + ToUtf8(answer.exception));
}

// The program's render-process handler (one reference), or null.
cef_render_process_handler_t* RenderHandler() {
  return Runtime::Get().RenderProcessHandler();
}

bool CarriedHere() {
  Backend* backend = Runtime::Get().backend();
  return backend && backend->CarriesPageScript();
}

}  // namespace

// ---- The page's hooks ----

void MainContextCreated(const std::shared_ptr<PageChannel>& page, int context) {
  GuardedVoid("Chromium: on_context_created", [&] {
    page->main_context_ = context;
    Adopt<cef_render_process_handler_t> handler(RenderHandler());
    auto state = page->state();
    if (!handler || !handler->on_context_created || !state) return;
    const ContextRef ref{page, context, page->generation()};
    EnterScope entered(ref);
    handler->on_context_created(handler.get(), state->BrowserOut(), state->FrameOut(), NewContext(ref));
  });
}

void ContextGone(const std::shared_ptr<PageChannel>& page, int context) {
  GuardedVoid("Chromium: on_context_released", [&] {
    const int main = page->main_context_;
    page->ReleaseFunctions(context);
    if (main == 0 || (context != 0 && context != main)) return;
    const ContextRef ref{page, main, page->generation()};
    page->main_context_ = 0;
    Adopt<cef_render_process_handler_t> handler(RenderHandler());
    auto state = page->state();
    if (handler && handler->on_context_released && state)
      handler->on_context_released(handler.get(), state->BrowserOut(), state->FrameOut(), NewContext(ref));
  });
}

void UncaughtException(const std::shared_ptr<PageChannel>& page, const Json& details) {
  GuardedVoid("Chromium: on_uncaught_exception", [&] {
    const ContextRef ref{page, Field(details, "executionContextId", 0), page->generation()};
    if (!ref.Alive()) return;
    Adopt<cef_render_process_handler_t> handler(RenderHandler());
    auto state = page->state();
    if (!handler || !handler->on_uncaught_exception || !state) return;
    std::vector<V8FrameInfo> frames;
    for (const Json& f : Field(Field(details, "stackTrace", Json::object()), "callFrames", Json::array()))
      frames.push_back(V8FrameInfo{U16(Field(f, "url", std::string())), U16(Field(f, "functionName", std::string())),
                                   OneBased(f, "lineNumber"), OneBased(f, "columnNumber"), false, false});
    ExceptionPtr exception = FromDetails(details, {}, U16(Field(details, "url", std::string())), 0);
    EnterScope entered(ref);
    handler->on_uncaught_exception(handler.get(), state->BrowserOut(), state->FrameOut(), NewContext(ref),
                                   NewV8Exception(exception), NewV8StackTrace(std::move(frames)));
  });
}

bool BindingCalled(const std::shared_ptr<PageChannel>& page, const Json& params) {
  auto it = page->functions().find(Field(params, "name", std::string()));
  if (it == page->functions().end()) return false;
  const ContextRef ctx{page, Field(params, "executionContextId", 0), page->generation()};
  if (!ctx.Alive()) return true;
  // The payload is text the page wrote: it is held to the nesting bound of the browser's own messages, since a
  // deeply nested value is parsed, copied and freed recursively.
  const std::string text = Field(params, "payload", std::string());
  // A call the page made that cannot be read reaches no handler, and is said once.
  const auto dropped = [&](const std::string& why) {
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             "Chromium: a call of the program function " + ToUtf8(it->second.name) + " was dropped: " + why);
    return true;
  };
  if (NestsDeeperThan(text, kMaxNesting))
    return dropped("its arguments nest deeper than " + std::to_string(kMaxNesting) + " levels");
  const Json payload = Json::parse(text, nullptr, false);
  if (!payload.is_object()) return dropped("its arguments are no JSON object");
  const PageChannel::Function fn = it->second;  // the handler may end the context and its functions
  AddRefStruct(fn.handler);
  Adopt<cef_v8handler_t> hold(fn.handler);
  GuardedVoid("Chromium: a program function's handler", [&] { RunHandler(ctx, fn, payload); });
  return true;
}

cef_v8context_t* MainV8Context(const std::shared_ptr<PageChannel>& page) {
  if (!page->main_context()) return nullptr;
  return NewContext(ContextRef{page, page->main_context(), page->generation()});
}

}  // namespace tmx::engine::chromium

using namespace tmx::engine;
using namespace tmx::engine::chromium;

namespace {

// A copy of a primitive, or null where the back end does not carry script.
template <class F>
cef_v8value_t* NewCopy(const char* where, F fill) {
  return Guarded(where, static_cast<cef_v8value_t*>(nullptr), [&]() -> cef_v8value_t* {
    if (!CarriedHere()) return nullptr;
    ValuePtr v = fill();
    v->program.user_created = true;
    return NewValue(v);
  });
}

// A new object of the page made by `code` in the entered context; null outside one.
cef_v8value_t* NewInPage(const char* where, const std::string& code) {
  return Guarded(where, static_cast<cef_v8value_t*>(nullptr), [&]() -> cef_v8value_t* {
    if (!CarriedHere() || !OnUi() || Entered().empty()) return nullptr;
    ExceptionPtr thrown;
    ValuePtr v = Evaluate(Entered().back(), U16(code), thrown);
    if (!v) return nullptr;
    v->program.user_created = true;
    return NewValue(v);
  });
}

void ReleaseAny(void* s) {
  ReleaseStruct(static_cast<cef_completion_callback_t*>(s));
}

}  // namespace

extern "C" {

CEF_EXPORT struct _cef_v8context_t* cef_v8context_get_current_context(void) {
  return Guarded("cef_v8context_get_current_context", static_cast<cef_v8context_t*>(nullptr),
                 []() -> cef_v8context_t* {
                   return CarriedHere() && OnUi() && !Entered().empty() ? NewContext(Entered().back()) : nullptr;
                 });
}
CEF_EXPORT struct _cef_v8context_t* cef_v8context_get_entered_context(void) {
  return cef_v8context_get_current_context();
}
CEF_EXPORT int cef_v8context_in_context(void) {
  return Guarded("cef_v8context_in_context", 0,
                 [] { return CarriedHere() && OnUi() && !Entered().empty() ? 1 : 0; });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_undefined(void) {
  return NewCopy("cef_v8value_create_undefined", [] { return Copy(Kind::Undefined); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_null(void) {
  return NewCopy("cef_v8value_create_null", [] { return Copy(Kind::Null); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_bool(int value) {
  return NewCopy("cef_v8value_create_bool", [&] {
    auto v = Copy(Kind::Bool);
    v->b = value != 0;
    return v;
  });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_int(int32_t value) {
  return NewCopy("cef_v8value_create_int", [&] { return Number(value); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_uint(uint32 value) {
  return NewCopy("cef_v8value_create_uint", [&] { return Number(value); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_double(double value) {
  return NewCopy("cef_v8value_create_double", [&] {
    auto v = Number(value);
    v->kind = Kind::Double;
    return v;
  });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_date(cef_basetime_t value) {
  return NewCopy("cef_v8value_create_date", [&] {
    auto v = Copy(Kind::Date);
    v->number = static_cast<double>(value.val - kEpochOffsetUs) / 1000.0;
    return v;
  });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_string(const cef_string_t* value) {
  return NewCopy("cef_v8value_create_string", [&] { return Text(ToU16(value)); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_object(struct _cef_v8accessor_t* accessor,
                                                            struct _cef_v8interceptor_t* interceptor) {
  // An object served by the program's accessor or interceptor is not carried (see above).
  const bool served = accessor || interceptor;
  ReleaseAny(accessor);
  ReleaseAny(interceptor);
  return served ? nullptr : NewInPage("cef_v8value_create_object", "({})");
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_array(int length) {
  return NewInPage("cef_v8value_create_array", "new Array(" + std::to_string(std::max(0, length)) + ")");
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_array_buffer(
    void*, size_t, struct _cef_v8array_buffer_release_callback_t* release_callback) {
  ReleaseAny(release_callback);
  return nullptr;
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_function(const cef_string_t* name,
                                                              struct _cef_v8handler_t* handler) {
  Adopt<cef_v8handler_t> held(handler);
  return Guarded("cef_v8value_create_function", static_cast<cef_v8value_t*>(nullptr), [&]() -> cef_v8value_t* {
    if (!CarriedHere() || !OnUi()) return nullptr;
    return CreateFunction(ToU16(name), handler);
  });
}
CEF_EXPORT struct _cef_v8stack_trace_t* cef_v8stack_trace_get_current(int) {
  return nullptr;
}

}  // extern "C"
