// A browser's DevTools protocol as the program sees it through the browser host: the calls it sends
// (send_dev_tools_message, execute_dev_tools_method) and the observers it registers
// (add_dev_tools_message_observer), which get each answer and event as UTF-8 JSON bytes on the
// engine's UI thread.
//
// Only a back end that carries the protocol (Backend::CarriesDevTools) takes calls; with the others
// the three host functions give the API's neutral answer (0, null) and release what was handed in.
// The back end sends each call with the program's own id and hands back, through
// events::DevToolsMessage, the answer under that id and the events of the domains the program
// enabled; what the back end itself asks of the browser never reaches the observers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/EngineObject.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::engine {

class BrowserState;

// The observers of one browser and the ids of its calls. Thread-safe: the program registers and
// lets go from any thread; messages are delivered on the UI thread.
class BrowserDevTools : public std::enable_shared_from_this<BrowserDevTools> {
 public:
  ~BrowserDevTools();

  // Takes over the reference to `observer`; the registration (one reference for the receiver) ends
  // the observation when its last reference goes.
  cef_registration_t* Add(cef_dev_tools_message_observer_t* observer);
  void Remove(int64_t token);
  // Lets go of every observer (the browser is gone).
  void Clear();

  // The id a call gets: `wanted` when it is not 0, otherwise one more than the highest id so far.
  int NextId(int wanted);
  // A call went with the id the program wrote into its message.
  void NoteId(int id);

  // One reference added for the caller to each observer registered now, with its token.
  struct Entry {
    int64_t token;
    cef_dev_tools_message_observer_t* observer;
  };
  std::vector<Entry> Snapshot();
  bool Registered(int64_t token);

 private:
  std::mutex mutex_;
  std::vector<Entry> observers_;  // one reference each
  int64_t next_token_ = 1;
  int last_id_ = 0;
};

// The three host functions of the DevTools protocol. `message` is a JSON object with "id" (an
// integer), "method" (a string) and optionally "params" (an object); a message that is not is refused
// (0). The call goes to the back end on the UI thread; its answer comes to the observers.
int SendDevToolsMessage(const std::shared_ptr<BrowserState>& state, const void* message, size_t size);
// The id of the call (`message_id`, or the next one when 0), or 0 when it cannot be sent. Takes over
// the reference to `params` (may be null).
int ExecuteDevToolsMethod(const std::shared_ptr<BrowserState>& state, int message_id,
                          const std::u16string& method, cef_dictionary_value_t* params);
cef_registration_t* AddDevToolsObserver(const std::shared_ptr<BrowserState>& state,
                                        cef_dev_tools_message_observer_t* observer);

namespace events {
// A protocol message for the program, on the UI thread: an answer ("id" the program's, with "result"
// or "error") or an event ("method", "params"). Each observer gets it whole through
// on_dev_tools_message and, unless it answers that it handled it, split through
// on_dev_tools_method_result or on_dev_tools_event.
void DevToolsMessage(BrowserState& s, const nlohmann::json& message);
// The program's protocol connection to the page came (its first call) or went (the page or the
// browser behind it ended; what was enabled is gone with it).
void DevToolsAgentAttached(BrowserState& s);
void DevToolsAgentDetached(BrowserState& s);
}  // namespace events

}  // namespace tmx::engine
