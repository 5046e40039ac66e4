// The fake back end's media router: one display sink, sources by address,
// routes made at once, a route's messages echoed back to the observers.
#pragma once

#include "platform/engine/capi/EngineMediaObjects.h"

namespace tmx::engine {

// The library's one router, with one reference for the receiver.
cef_media_router_t* FakeMediaRouter();

}  // namespace tmx::engine
