// URL requests the program starts itself (cef_urlrequest_create, a frame's create_urlrequest): the
// engine's side, shared by every back end, and what a back end that carries them implements.
//
// The program's client hears of the transfer on the engine's UI thread, never from inside the call
// that started or cancelled it: upload progress (when the request asks for it), download progress,
// the response's bytes as they come (unless the request asks for none), a login when a server or
// proxy wants one, and the end exactly once, with the request's status and error.
#pragma once

#include <memory>

#include "platform/engine/EngineHandlers.h"
#include "platform/engine/EngineRequest.h"

namespace tmx::engine {

class ContextStorage;
class BrowserState;

// What a back end reports of one transfer, on the UI thread.
class UrlFetchEvents {
 public:
  virtual ~UrlFetchEvents() = default;
  virtual void UploadProgress(int64 current, int64 total) = 0;
  virtual void DownloadProgress(int64 current, int64 total) = 0;
  // The response's status and headers (again after a redirect or a login).
  virtual void Response(const ResponseData& response) = 0;
  virtual void Data(const void* data, size_t size) = 0;
  // A server or proxy asks for a login; `done` gets the program's answer once, on any thread.
  virtual void Login(const AuthChallenge& challenge, AuthDone done) = 0;
  // The end: ERR_NONE for a response received (whatever its HTTP status), ERR_ABORTED when cancelled.
  virtual void Complete(cef_errorcode_t error, bool from_cache) = 0;
};

// One transfer a back end carries; destroyed on the UI thread.
class UrlFetch {
 public:
  virtual ~UrlFetch() = default;
  // Stops the transfer; Complete(ERR_ABORTED) follows unless it had ended.
  virtual void Cancel() = 0;
};

// A URL request for the program (one reference) in the context over `storage` (null: the global one),
// or null when the back end carries none; takes over the references handed in.
cef_urlrequest_t* StartUrlRequest(cef_request_t* request, cef_urlrequest_client_t* client,
                                  const std::shared_ptr<ContextStorage>& storage);

}  // namespace tmx::engine
