// The application object the program creates: the engine host's core with
// what the GUI toolkit adds: the toolkit's windows are let go before the
// engine runs a sub-process, and the scale factor is taken from the active
// window.
#pragma once

#include "browser/host/CefApplicationCore.h"

namespace tmx {

class TCefApplication : public TCefApplicationCore {
 public:
  TCefApplication();
  ~TCefApplication() override;

  // Tear the toolkit's application state down (its windows) before a
  // sub-process runs; the toolkit's application object itself stays, as its
  // owner (the program's entry block) ends it.
  bool DestroyApplicationObject() const { return FDestroyApplicationObject; }
  void SetDestroyApplicationObject(bool aValue) { FDestroyApplicationObject = aValue; }
  // Destroy the application's windows before a sub-process runs.
  bool DestroyAppWindows() const { return FDestroyAppWindows; }
  void SetDestroyAppWindows(bool aValue) { FDestroyAppWindows = aValue; }

  void BeforeInitSubProcess() override;
  void UpdateDeviceScaleFactor() override;

 private:
  bool FDestroyApplicationObject = false;
  bool FDestroyAppWindows = true;
};

}  // namespace tmx
