// The back end of the product library, chosen once per process (see BackendChoice.cpp).
#pragma once

#include <string>

namespace tmx::engine {

// "chromium" or "qt".
const char* ChosenBackend();
// The version text of the Chromium under the chosen back end ("156.0.8078.129").
std::string ChosenChromiumVersion();

}  // namespace tmx::engine
