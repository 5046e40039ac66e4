// A program entry block as the product's: one application object over the
// fake engine library, then either the browser process (exit code 3 once the
// engine was initialised and shut down) or, started with a "type" switch,
// the engine's sub-process, whose exit code ends the program. It prints the
// object's status so that the caller can see how far the start went.
#include <cstdio>

#include "browser/host/CefApplicationCore.h"

int main() {
  int exitCode = 0;
  {
    tmx::TCefApplicationCore app;
    app.SetShowMessageDlg(false);
    app.SetCheckCEFFiles(false);
    app.SetFrameworkDirPath(TMX_FAKE_ENGINE_DIR);
    const bool browser = app.StartMainProcess();
    std::printf("status=%d type=%d\n", app.Status(), app.ProcessType());
    if (browser) {
      // The windows would be created here.
      app.ShutDown();
      exitCode = 3;
    } else {
      exitCode = app.ProcessExitCode() >= 0 ? app.ProcessExitCode() : 1;
    }
  }
  std::fflush(stdout);
  return exitCode;
}
