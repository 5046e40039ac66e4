// Process messages between the program's browser side and its render side. The program's
// render-process handler runs in the program's own process beside the browsers (the back ends run no
// program code in their renderers), so a message is delivered in this process: one sent to the
// renderer reaches the application's render-process handler, one sent to the browser reaches the
// browser's client. Delivery is later on the UI thread, never from inside the send; the receiver gets
// a read-only message holding a copy of the arguments, and the sender's message is no longer valid.
#pragma once

#include <memory>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

class BrowserState;

// Takes over the reference to `message`; dropped when the back end carries no process messages or the
// browser has closed by the time of delivery.
void SendProcessMessage(const std::shared_ptr<BrowserState>& state, cef_process_id_t target,
                        cef_process_message_t* message);

}  // namespace tmx::engine
