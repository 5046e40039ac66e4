// On an X server Qt's GLX integration has Mesa load its software GL driver
// (swrast_dri.so), and libGLX_mesa unloads it again when the display closes,
// before the leak report at the process's exit. Blocks the driver keeps from
// its globals then have no owner the leak checker can see, and its frames no
// module to be named by: the report gives them as "<unknown module>", which
// no suppression may name, so a leak of the driver's would read as one of
// ours. A test process that runs Qt on X, and the tests' copy of the program
// when it does, open the driver first and mark it never to be unloaded: its
// globals stay for the leak checker to see, and a block it does lose is
// named by its module.
#pragma once

#include <dlfcn.h>

namespace tmx::test {

// Opened as Mesa's loader opens it, from Debian's folder for this machine's
// architecture; a driver that is not there is Mesa's to report, if it needs
// one.
inline bool KeepTheGlDriverLoaded() {
  return ::dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) !=
         nullptr;
}

}  // namespace tmx::test
