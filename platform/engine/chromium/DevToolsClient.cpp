#include "platform/engine/chromium/DevToolsClient.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine::chromium {

namespace {

// Splits a reply message into its result or its error's message; false when it carries an error.
bool ReadReply(const Json& message, Json& result, std::string& error) {
  auto failure = message.find("error");
  if (failure == message.end()) {
    result = message.value("result", Json::object());
    return true;
  }
  // Never empty: an empty error would read as success.
  error = failure->is_object() ? failure->value("message", std::string()) : std::string();
  if (error.empty()) error = "error";
  return false;
}

Json CallMessage(int64_t id, const std::string& method, Json params, const std::string& session) {
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  return message;
}

}  // namespace

std::shared_ptr<DevToolsClient> DevToolsClient::Make(PostUi post_ui, Event on_event,
                                                     std::function<void()> on_closed) {
  return std::shared_ptr<DevToolsClient>(
      new DevToolsClient(std::move(post_ui), std::move(on_event), std::move(on_closed)));
}

DevToolsClient::DevToolsClient(PostUi post_ui, Event on_event, std::function<void()> on_closed)
    : post_ui_(std::move(post_ui)), on_event_(std::move(on_event)), on_closed_(std::move(on_closed)) {}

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
      });
  running_ = pipe_->Start(program, args, log_file, error);
  return running_;
}

void DevToolsClient::Receive(std::string text) {
  // Parsed here, off the UI thread; a message that is no JSON is logged and dropped.
  auto message = std::make_shared<Json>(Json::parse(text, nullptr, false));
  if (message->is_discarded() || !message->is_object()) {
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "DevTools: a message that is no JSON object was dropped");
    return;
  }
  if (TakeAwaited(*message)) return;
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  post_ui_([weak, message] {
    if (auto self = weak.lock(); self && self->running_) self->Dispatch(*message);
  });
}

void DevToolsClient::Dispatch(const Json& message) {
  const std::string session = message.value("sessionId", std::string());
  if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
    auto it = pending_.find(id->get<int64_t>());
    if (it == pending_.end()) return;  // answered already (its bound passed)
    Pending call = std::move(it->second);
    pending_.erase(it);
    if (call.reply) call.reply(message);
    return;
  }
  if (auto method = message.find("method"); method != message.end() && method->is_string() && on_event_)
    on_event_(method->get<std::string>(), message.value("params", Json::object()), session);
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
  pending_[id] = {std::move(reply), method,
                  std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms)};
  if (!pipe_->Send(message.dump(-1, ' ', false, Json::error_handler_t::replace))) {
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
  const bool sent = pipe_->Send(message.dump(-1, ' ', false, Json::error_handler_t::replace));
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
  if (auto id = message.find("id"); id != message.end()) {
    if (!id->is_number_integer() || id->get<int64_t>() != awaited_.id) return false;
    ReadReply(message, awaited_.result, awaited_.error);
    awaited_.done = true;
    awaited_cv_.notify_all();
    return true;
  }
  // An event: delivered later as usual, but it may end the wait.
  if (awaited_.abort && message.contains("method")) {
    std::string why = (*awaited_.abort)(message.value("method", std::string()), message.value("params", Json::object()),
                                        message.value("sessionId", std::string()));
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
    Fail(call, "no answer in time");
  }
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
