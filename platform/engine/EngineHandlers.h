// The browser handlers beyond display, life span, load, context menu and download: requests and
// resources, page dialogs, file dialogs, permissions, certificate errors, keys and focus. A back end
// reports what its page does through the events below (on the engine's UI thread); each asks the
// client's handler and gives the back end the program's answer, or the engine's unattended answer when
// the program has no handler or leaves the matter to the engine: no window is ever opened for it.
//
// The handler functions the Qt back end never calls are listed with the rest of what it cannot carry,
// in NeutralEntryPoints.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/EngineDragData.h"
#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineRequest.h"

namespace tmx::engine {

class BrowserState;

// A server or proxy asks for a login. `done` gets, exactly once and on any thread, whether the program
// gave credentials and which; without a handler, or one that does not take the request, the login is
// cancelled.
struct AuthChallenge {
  bool is_proxy = false;
  std::u16string origin_url, host, realm, scheme;
  int port = 0;
};
using AuthDone =
    std::function<void(bool given, const std::u16string& username, const std::u16string& password)>;

// Hands `ask` a login callback (one reference for the program) over `done`; `ask` says whether the
// program took the question. `done` gets one answer: the program's, or cancelled when the question was
// not taken or the callback went unanswered.
void AskLogin(AuthDone done, const char* where, const std::function<bool(cef_auth_callback_t*)>& ask);

namespace events {

// A navigation is about to start; true when the request handler cancels it.
bool BeforeBrowse(BrowserState& s, const RequestData& request, bool user_gesture, bool is_redirect);
// A resource is about to be loaded; the program may change the request (address, referrer, headers).
// `done` gets, exactly once, whether the load goes on and the request as the program left it: at once,
// or later on any thread when the program answers asynchronously (a callback it lets go unanswered
// cancels). Nothing here waits for the answer.
using ResourceDone = std::function<void(bool go_on, const RequestData& request)>;
void BeforeResourceLoad(BrowserState& s, const RequestData& request, bool is_navigation, bool is_download,
                        const std::u16string& initiator, ResourceDone done);

// A page dialog; `done` gets the answer exactly once (success, the prompt's text), now or later, on any
// thread. Without a handler, or when the handler leaves it to the engine, the answer comes at once: an
// alert is accepted, a confirm and a prompt are declined; this is logged.
using DialogDone = std::function<void(bool success, const std::u16string& input)>;
void JsDialog(BrowserState& s, cef_jsdialog_type_t type, const std::u16string& origin,
              const std::u16string& message, const std::u16string& default_prompt, DialogDone done);

// A file chooser; `done` gets the chosen paths, or nothing (cancelled) when there is no handler.
using FileDialogDone = std::function<void(bool chosen, const std::vector<std::u16string>& paths)>;
void FileDialog(BrowserState& s, cef_file_dialog_mode_t mode, const std::u16string& title,
                const std::u16string& default_path, const std::vector<std::u16string>& accept_filters,
                FileDialogDone done);

// A page asks for media devices (CEF_MEDIA_PERMISSION_* bits) or another permission
// (CEF_PERMISSION_TYPE_* bits); `done` gets whether it is granted. Without a handler it is denied.
void MediaAccess(BrowserState& s, const std::u16string& origin, uint32 permissions,
                 std::function<void(bool)> done);
void PermissionPrompt(BrowserState& s, const std::u16string& origin, uint32 permissions,
                      std::function<void(bool)> done);

// An invalid certificate; `done` gets whether the load goes on. Without a handler it does not.
void CertificateError(BrowserState& s, cef_errorcode_t code, const std::u16string& url,
                      std::function<void(bool)> done);

// A login for a page (see AuthChallenge), asked of the request handler.
void AuthCredentials(BrowserState& s, const AuthChallenge& challenge, AuthDone done);

// A page asks for persistent storage of `new_size` bytes; `done` gets, once and on any thread, whether
// it is granted. Without a handler, or one that does not take the request, it is refused.
void QuotaRequest(BrowserState& s, const std::u16string& origin, int64_t new_size,
                  std::function<void(bool)> done);

// The outcome of a find in the page: matches counted so far and the active one (1-based).
void FindResult(BrowserState& s, int identifier, int count, int active_match_ordinal, bool final_update);

// A windowless browser's view: the rectangle the render handler gives (800 by 600 without one), and a
// frame of it for the render handler (BGRA, top row first, the whole view dirty).
cef_rect_t ViewRect(BrowserState& s);
void Paint(BrowserState& s, const void* bgra, int width, int height);
// A windowless page starts a drag of `contents` at (x, y): true when the program takes it over (it
// then tells the browser where the drag ended). And the operation the page would do with a drag the
// program brings over it (cef_drag_operations_mask_t).
bool StartDragging(BrowserState& s, DragContents contents, uint32 allowed_ops, int x, int y);
void UpdateDragCursor(BrowserState& s, uint32 operation);

// The page's renderer process ended while the browser lives (it crashed, was killed or ended badly).
void RenderProcessTerminated(BrowserState& s, cef_termination_status_t status);

// A key before the page sees it; true when the program consumed it.
bool PreKeyEvent(BrowserState& s, const cef_key_event_t& event);
void GotFocus(BrowserState& s);

}  // namespace events

}  // namespace tmx::engine
