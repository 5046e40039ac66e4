// The tests' copy of the program keeps Mesa's GL driver loaded to its end
// when it runs on X (tests/support/KeptGlDriver.h says why). Linked as an
// object into the tests' copies of the program; never into the program.
#include "tests/support/KeptGlDriver.h"

#include <cstdlib>
#include <string>

namespace {

bool OnX() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  return platform != nullptr && std::string(platform) == "xcb" && display != nullptr && *display != '\0';
}

[[maybe_unused]] const bool kDriverKept = OnX() && tmx::test::KeepTheGlDriverLoaded();

}  // namespace
