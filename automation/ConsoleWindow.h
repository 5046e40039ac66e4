// The console window as the component sees it: the window that hosts the
// browser with the web client, parses its console lines and runs the script
// commands. The real window (with its browser, timers and QR-code login)
// implements the pure operations; the component creates it through the
// factory registered in RAzaverParts() and owns it: the window never deletes
// itself, it reports Th_Destroy when it has closed, and the component frees
// it when it forgets it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "automation/ConsoleCommands.h"
#include "automation/RAzaverTypes.h"

namespace tmx {

class RAzaver;

class IConsoleWindow : public TConsoleCommands {
 public:
  // Creates the browser, opens the web client and starts the timers.
  virtual void Connect() = 0;
  virtual void DisConnect() = 0;
  virtual void StartQrCode(TFormQrCodeType type, bool viewForm) = 0;
  virtual void StopQrCode(TFormQrCodeType type) = 0;
  virtual void StopWebBrowser() = 0;
  virtual void ReloaderWeb() = 0;
  virtual void SetZoom(int value) = 0;
  // Binds the window to its component (raises when the engine or the script
  // is not ready).
  virtual void SetOwner(RAzaver* owner) = 0;
  // Battery queries requested (the component's low-battery event is assigned).
  virtual void SetMonitorLowBattery(bool monitor) = 0;
  // Stops the QR-code window's capture timer.
  virtual void StopQrCodeTimer() = 0;
  // Posts the close request (message 0x8101): the ordered shut-down.
  virtual void PostRequestClose() = 0;
  // The forced path of a disconnect that does not finish: starts the shutdown
  // sentinel; shuts the browser's drag and drop down and posts the
  // browser-destroy message (0x8A06).
  virtual void StartSentinel() = 0;
  virtual void ShutdownDragAndDrop() = 0;
  virtual void PostBrowserDestroy() = 0;
  // The windows that can show the QR code.
  virtual bool Showing() const = 0;
  virtual void ShowConsole() = 0;
  virtual bool QrCodeFormShowing() const = 0;
  virtual void ShowQrCodeForm(TFormQrCodeType type) = 0;
};

// The automation script holder as the component sees it.
class IRAzaverJS {
 public:
  virtual ~IRAzaverJS() = default;
  // Loads the script, downloads it when due and validates it.
  virtual void UpdateNow() = 0;
  virtual bool Ready() const = 0;
  // The accepted script's whole text (empty while none is accepted).
  virtual std::string ScriptText() const = 0;
  // While no script is ready: why the local script is refused and where the
  // operator changes that, when the holder knows; empty otherwise.
  virtual std::string Refusal() const { return {}; }
};

// Factories of the parts that live outside this library: the console window
// and the script holder. Registered by the program at start-up (and by tests).
struct TRAzaverParts {
  std::function<std::unique_ptr<IConsoleWindow>()> CreateConsole;
  std::function<std::unique_ptr<IRAzaverJS>(std::function<void()> onUpdate, TOnErroInternal onError)>
      CreateScriptHolder;
};
TRAzaverParts& RAzaverParts();

// The one console window of the process, or null while none exists.
IConsoleWindow* FrmConsole();

}  // namespace tmx
