// The program's own DevTools connection to a page (the browser host's DevTools functions, answered
// through the engine's DevTools observers, EngineDevTools.h).
//
// It is a session of its own on the page's target, beside the back end's session, on the same pipe:
// what the program enables, disables or overrides there never changes what the back end relies on
// (its console, title and frame events), and the back end's own answers and events, which come on the
// back end's session, never reach the observers. So the observers get exactly the answers to the
// program's calls, under the program's ids (the pipe's own ids are the client's), and the events of
// the domains the program enabled. The session is opened at the program's first call (the agent is
// reported attached) and ends with the page or the child browser (reported detached; what was
// enabled is gone, and the next call opens a new session). A call the browser does not answer within
// its bound, or that the ending browser leaves unanswered, is answered with an error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/chromium/DevToolsClient.h"

namespace tmx::engine {
class BrowserState;
}

namespace tmx::engine::chromium {

class ProgramDevTools {
 public:
  explicit ProgramDevTools(std::weak_ptr<BrowserState> state) : state_(std::move(state)) {}

  // Sends the program's call `id` to the page `target` over `client`, opening the session first when
  // there is none.
  void Send(DevToolsClient& client, const std::string& target, int id, const std::string& method,
            const Json& params);
  // The session's id; empty while there is none.
  const std::string& session() const { return session_; }
  // An event that came on the session.
  void OnEvent(const std::string& method, const Json& params);
  // The session ended (its page or the browser went); calls waiting for it are answered with an error.
  void Detach(const std::string& why);

 private:
  struct Call {
    int id;
    std::string method;
    Json params;
  };
  void Attach(DevToolsClient& client, const std::string& target);
  void Forward(DevToolsClient& client, const Call& call);
  void Answer(int id, Json message);

  std::weak_ptr<BrowserState> state_;
  std::string session_;
  bool attaching_ = false;
  std::vector<Call> waiting_;  // calls made while the session opens
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tmx::engine::chromium
