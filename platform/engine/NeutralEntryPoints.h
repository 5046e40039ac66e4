// The neutral answers of the slots that neither back end can carry (the table is in the .cpp).
#pragma once

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

void FillNeutralHostSlots(cef_browser_host_t* host);
void FillNeutralFrameSlots(cef_frame_t* frame);

}  // namespace tmx::engine
