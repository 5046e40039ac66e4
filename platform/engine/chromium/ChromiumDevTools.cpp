/*
 * Relays the program's protocol calls to a page over a session of their own and hands answers and
 * events to the engine's observers. Send forwards a call when session_ is set; otherwise it queues
 * the call, and the first one queued starts Attach. Attach then either forwards the whole queue or
 * answers it with an error, and Detach returns everything to the state before the first call.
 */
#include "platform/engine/chromium/ChromiumDevTools.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineDevTools.h"
#include "platform/engine/EngineLog.h"

namespace tmx::engine::chromium {

namespace {

// The bound of a program's call: long, as a script it runs may await a promise for a while.
constexpr int kCallBoundMs = 120000;

// Shaped like the protocol's own error reply, so the program handles a call that was never sent
// like one the browser refused.
Json ErrorMessage(const std::string& why) {
  return {{"error", {{"code", -32000}, {"message", why}}}};
}

}  // namespace

void ProgramDevTools::Send(DevToolsClient& client, const std::string& target, int id,
                           const std::string& method, const Json& params) {
  Call call{id, method, params};
  if (!session_.empty()) return Forward(client, call);
  waiting_.push_back(std::move(call));
  // Of two calls made while no session exists, the first attaches and the second only joins the
  // queue.
  if (!attaching_) Attach(client, target);
}

void ProgramDevTools::Attach(DevToolsClient& client, const std::string& target) {
  attaching_ = true;
  std::weak_ptr<bool> alive = alive_;
  client.Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, {},
              [this, alive, &client](const Json& result, const std::string& error) {
                // Detach clears attaching_ after which the queue is already answered, so an attach
                // answer finding it false is dropped.
                if (!alive.lock() || !attaching_) return;
                // Read before anything changes: a session that does not fit is none, and the calls
                // waiting for it are answered.
                std::string why = error, session;
                if (why.empty()) {
                  try {
                    session = Field(result, "sessionId", std::string());
                  } catch (const BadMessage& e) {
                    why = e.what();
                  }
                }
                attaching_ = false;
                if (!why.empty() || session.empty()) {
                  WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
                           "Chromium: no DevTools session for the program: " + why);
                  auto waiting = std::move(waiting_);
                  waiting_.clear();
                  for (auto& call : waiting)
                    Answer(call.id, ErrorMessage(why.empty() ? "no session" : why));
                  return;
                }
                session_ = session;
                // Reported before the queue is forwarded, so observers learn of the session before
                // any answer on it.
                if (auto s = state_.lock()) events::DevToolsAgentAttached(*s);
                auto waiting = std::move(waiting_);
                waiting_.clear();
                for (auto& call : waiting) Forward(client, call);
              });
}

void ProgramDevTools::Forward(DevToolsClient& client, const Call& call) {
  std::weak_ptr<bool> alive = alive_;
  // The raw reply is passed on whole, so a browser error reaches the program as the browser worded
  // it.
  client.CallRaw(
      call.method, call.params, session_,
      [this, alive, id = call.id](const Json& message) {
        if (alive.lock()) Answer(id, message);
      },
      kCallBoundMs);
}

void ProgramDevTools::Answer(int id, Json message) {
  // The program sees its own id and nothing of the pipe's sessions.
  message.erase("sessionId");
  // Replaces the id with the one the program gave in Send, by which it matches the answer to its
  // call.
  message["id"] = id;
  if (auto s = state_.lock()) events::DevToolsMessage(*s, message);
}

void ProgramDevTools::OnEvent(const std::string& method, const Json& params) {
  if (auto s = state_.lock()) events::DevToolsMessage(*s, {{"method", method}, {"params", params}});
}

void ProgramDevTools::Detach(const std::string& why) {
  // Noted before session_ is cleared, as it decides below whether a detach is reported.
  const bool attached = !session_.empty();
  session_.clear();
  attaching_ = false;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  // The state is reset by now, so a call an observer makes on getting this answer opens a new
  // session.
  for (auto& call : waiting) Answer(call.id, ErrorMessage(why));
  // A session that was still opening was never reported attached, so its end is not reported
  // either.
  if (!attached) return;
  if (auto s = state_.lock()) events::DevToolsAgentDetached(*s);
}

}  // namespace tmx::engine::chromium
