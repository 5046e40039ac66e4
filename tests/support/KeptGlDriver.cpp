// On an X server Qt's GLX integration has Mesa load its software GL driver
// (swrast_dri.so), and libGLX_mesa unloads it again when the display closes,
// before the leak report at the program's exit. Blocks the driver keeps from
// its globals then have no owner the leak checker can see, and its frames no
// module to be named by: the report gives them as "<unknown module>", which
// no suppression may name, so a leak of the driver's would read as one of
// ours. The tests' copy of the program, when it runs on X, opens the driver
// first and marks it never to be unloaded: its globals stay for the leak
// checker to see, and a block it does lose is named by its module. Linked as
// an object into the tests' copies of the program; never into the program.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

// Where Debian keeps Mesa's drivers for this machine's architecture.
constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

bool OnX() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  return platform != nullptr && std::string(platform) == "xcb" && display != nullptr && *display != '\0';
}

// Opened as Mesa's loader opens it; a driver that is not there is Mesa's to
// report, if it needs one.
[[maybe_unused]] const bool kDriverKept = OnX() && ::dlopen(kDriver, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr;

}  // namespace
