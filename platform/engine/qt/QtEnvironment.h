// What the Qt back end tells Qt WebEngine's Chromium before it starts: its switches (the program's
// command line among them) and folders, through the environment Qt WebEngine reads them from.
#pragma once

#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine {

// Appends our switches to what the environment already asks of Chromium.
void PrepareChromiumEnvironment(const cef_settings_t& settings);

}  // namespace tmx::engine
