#include "platform/engine/chromium/DevToolsClient.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/chromium/DevToolsFields.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine::chromium {

namespace {

// Splits a reply message into its result or its error's message; false when it carries an error.
bool ReadReply(const Json& message, Json& result, std::string& error) {
  if (!message.contains("error")) {
    result = Field(message, "result", Json::object());
    return true;
  }
  // Never empty: an empty error would read as success.
  error = Field(Field(message, "error", Json::object()), "message", std::string());
  if (error.empty()) error = "error";
  return false;
}

// A message that does not fit the protocol is dropped whole, and said once.
void Dropped(const std::string& why) {
  WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "DevTools: a message of the browser that does not fit was dropped: " + why);
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The error of a call that got no answer within its bound.
constexpr const char* kNoAnswer = "no answer in time";

std::chrono::steady_clock::time_point DeadlineIn(int bound_ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
}

Json CallMessage(int64_t id, const std::string& method, Json params, const std::string& session) {
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  return message;
}

}  // namespace

std::shared_ptr<DevToolsClient> DevToolsClient::Make(PostUi post_ui, Event on_event,
                                                     std::function<void()> on_closed, int stall_bound_ms) {
  return std::shared_ptr<DevToolsClient>(
      new DevToolsClient(std::move(post_ui), std::move(on_event), std::move(on_closed), stall_bound_ms));
}

DevToolsClient::DevToolsClient(PostUi post_ui, Event on_event, std::function<void()> on_closed,
                               int stall_bound_ms)
    : post_ui_(std::move(post_ui)),
      on_event_(std::move(on_event)),
      on_closed_(std::move(on_closed)),
      stall_bound_ms_(stall_bound_ms) {}

DevToolsClient::~DevToolsClient() {
  if (pipe_) pipe_->Stop();
}

bool DevToolsClient::Start(const std::string& program, const std::vector<std::string>& args,
                           const std::string& log_file, std::string& error) {
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  pipe_ = std::make_unique<DevToolsPipe>(
      [weak](std::string text) {
        if (auto self = weak.lock()) self->Receive(std::move(text));
      },
      [weak, post = post_ui_] {
        if (auto self = weak.lock()) self->EndAwaited("the browser process ended");
        post([weak] {
          auto self = weak.lock();
          if (!self || !self->running_) return;
          self->running_ = false;
          self->FailAll("the browser process ended");
          if (self->on_closed_) self->on_closed_();
        });
      },
      stall_bound_ms_);
  running_ = pipe_->Start(program, args, log_file, error);
  return running_;
}

void DevToolsClient::Receive(std::string text) {
  last_message_ms_ = NowMs();
  // Parsed here, off the UI thread; a message that is no JSON object, or one whose fields read here do
  // not fit, is logged and dropped: the call that waits for it ends by its bound.
  auto message = std::make_shared<Json>(Json::parse(text, nullptr, false));
  if (message->is_discarded() || !message->is_object()) {
    Dropped("no JSON object");
    return;
  }
  try {
    if (TakeAwaited(*message)) return;
  } catch (const std::exception& e) {
    Dropped(e.what());
    return;
  }
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  post_ui_([weak, message] {
    if (auto self = weak.lock(); self && self->running_) self->Dispatch(*message);
  });
}

void DevToolsClient::Dispatch(const Json& message) {
  // The one place where a message read on the UI thread is found not to fit: nothing of it goes on, and
  // a call it would have answered stays pending until its bound.
  try {
    const std::string session = Field(message, "sessionId", std::string());
    if (message.contains("id")) {
      auto it = pending_.find(Field<int64_t>(message, "id", 0));
      if (it == pending_.end()) return;  // answered already (its bound passed)
      const RawReply reply = it->second.reply;
      if (reply) reply(message);
      // The reply may have made calls, or been answered meanwhile: its entry is looked up again.
      pending_.erase(Field<int64_t>(message, "id", 0));
      return;
    }
    const std::string method = Field(message, "method", std::string());
    if (!method.empty() && on_event_) on_event_(method, Field(message, "params", Json::object()), session);
  } catch (const BadMessage& e) {
    Dropped(e.what());
  } catch (const Json::exception& e) {
    Dropped(e.what());
  }
}

void DevToolsClient::Call(const std::string& method, Json params, const std::string& session, Reply reply,
                          int bound_ms) {
  RawReply raw;
  if (reply) {
    raw = [reply = std::move(reply)](const Json& message) {
      Json result = Json::object();
      std::string error;
      ReadReply(message, result, error);
      reply(result, error);
    };
  }
  CallRaw(method, std::move(params), session, std::move(raw), bound_ms);
}

void DevToolsClient::CallRaw(const std::string& method, Json params, const std::string& session,
                             RawReply reply, int bound_ms) {
  if (!running_) {
    Fail({std::move(reply), method, {}}, "the browser process is not running");
    return;
  }
  const int64_t id = next_id_++;
  const Json message = CallMessage(id, method, std::move(params), session);
  const auto deadline = DeadlineIn(bound_ms);
  pending_[id] = {std::move(reply), method, deadline};
  if (!pipe_->Send(message.dump(-1, ' ', false, Json::error_handler_t::replace), deadline)) {
    Pending call = std::move(pending_[id]);
    pending_.erase(id);
    Fail(call, "the browser's pipe is closed");
  }
}

void DevToolsClient::Fail(const Pending& call, const std::string& why) {
  // The protocol's code for a server error, so that the reply reads like the browser's own.
  if (call.reply) call.reply({{"error", {{"code", -32000}, {"message", why}}}});
}

bool DevToolsClient::CallAndWait(const std::string& method, Json params, const std::string& session, int bound_ms,
                                 Json& result, std::string& error, const Abort& abort) {
  if (!running_) {
    error = "the browser process is not running";
    return false;
  }
  const int64_t id = next_id_++;
  const Json message = CallMessage(id, method, std::move(params), session);
  std::unique_lock lock(awaited_mutex_);
  awaited_ = Awaited{};
  awaited_.id = id;
  awaited_.session = session;
  awaited_.abort = abort ? &abort : nullptr;
  lock.unlock();
  const bool sent = pipe_->Send(message.dump(-1, ' ', false, Json::error_handler_t::replace), DeadlineIn(bound_ms));
  lock.lock();
  if (!sent) {
    awaited_.done = true;
    awaited_.error = "the browser's pipe is closed";
  }
  if (!awaited_cv_.wait_for(lock, std::chrono::milliseconds(bound_ms), [this] { return awaited_.done; })) {
    awaited_.error = "no answer to " + method + " in time";
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "DevTools: " + awaited_.error);
  }
  result = std::move(awaited_.result);
  error = std::move(awaited_.error);
  awaited_ = Awaited{};
  return error.empty();
}

bool DevToolsClient::TakeAwaited(const Json& message) {
  std::lock_guard lock(awaited_mutex_);
  if (awaited_.id == 0 || awaited_.done) return false;
  if (message.contains("id")) {
    if (Field<int64_t>(message, "id", 0) != awaited_.id) return false;
    // Read whole before anything is kept: a reply that does not fit leaves the call waiting.
    Json result;
    std::string error;
    ReadReply(message, result, error);
    awaited_.result = std::move(result);
    awaited_.error = std::move(error);
    awaited_.done = true;
    awaited_cv_.notify_all();
    return true;
  }
  // An event: delivered later as usual, but it may end the wait.
  const std::string method = Field(message, "method", std::string());
  if (awaited_.abort && !method.empty()) {
    std::string why = (*awaited_.abort)(method, Field(message, "params", Json::object()),
                                        Field(message, "sessionId", std::string()));
    if (!why.empty()) {
      awaited_.error = std::move(why);
      awaited_.done = true;
      awaited_cv_.notify_all();
    }
  }
  return false;
}

void DevToolsClient::EndAwaited(const std::string& why) {
  std::lock_guard lock(awaited_mutex_);
  if (awaited_.id == 0 || awaited_.done) return;
  awaited_.error = why;
  awaited_.done = true;
  awaited_cv_.notify_all();
}

void DevToolsClient::ExpireOverdue() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<Pending> overdue;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.deadline <= now) {
      overdue.push_back(std::move(it->second));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& call : overdue) {
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "DevTools: no answer to " + call.method + " in time");
    Fail(call, kNoAnswer);
  }
  ProbeWhenSilent();
}

void DevToolsClient::ProbeWhenSilent() {
  // A browser still starting (it has said nothing yet) is not asked: its start may be slow.
  const int64_t last = last_message_ms_;
  if (probing_ || pending_.empty() || !running_ || last == 0 || NowMs() - last < stall_bound_ms_) return;
  probing_ = true;
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  CallRaw(
      "Browser.getVersion", Json::object(), {},
      [weak](const Json& message) {
        auto self = weak.lock();
        if (!self) return;
        self->probing_ = false;
        if (Field(Field(message, "error", Json::object()), "message", std::string()) == kNoAnswer && self->pipe_)
          self->pipe_->Kill("the browser answered nothing for " + std::to_string(2 * self->stall_bound_ms_) + " ms");
      },
      stall_bound_ms_);
}

void DevToolsClient::FailAll(const std::string& why) {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, call] : pending) Fail(call, why);
}

void DevToolsClient::Stop() {
  if (!pipe_) return;
  running_ = false;
  EndAwaited("the browser was stopped");
  pipe_->Stop();
  FailAll("the browser was stopped");
}

}  // namespace tmx::engine::chromium
