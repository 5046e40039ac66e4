// The engine's media router as its back end carries it.
#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine {

struct _cef_media_router_t* BackendMediaRouter(cef_completion_callback_t* callback) {
  Adopt<cef_completion_callback_t> held(callback);
  Backend* backend = Runtime::Get().backend();
  struct _cef_media_router_t* router = backend != nullptr ? backend->MediaRouter() : nullptr;
  // A router of this library is ready at once.
  if (router != nullptr && callback != nullptr && callback->on_complete) callback->on_complete(callback);
  return router;
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

CEF_EXPORT struct _cef_media_router_t* cef_media_router_get_global(cef_completion_callback_t* callback) {
  return Guarded("cef_media_router_get_global", static_cast<struct _cef_media_router_t*>(nullptr),
                 [&] { return BackendMediaRouter(callback); });
}

}  // extern "C"
