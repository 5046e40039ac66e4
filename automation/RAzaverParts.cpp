/*
 * Fills the two factory slots of RAzaverParts(): each call builds a new console window or script
 * holder and hands its ownership to the caller through the interface type.
 */
#include "automation/RAzaverParts.h"

#include "automation/FrmConsole.h"
#include "automation/RAzaverJS.h"

namespace tmx {

void InstallRAzaverParts() {
  RAzaverParts().CreateConsole = [] {
    return std::unique_ptr<IConsoleWindow>(std::make_unique<TFrmConsole>());
  };
  RAzaverParts().CreateScriptHolder = [](std::function<void()> onUpdate, TOnErroInternal onError) {
    // The holder loads at its construction, before its events are bound.
    auto holder = std::make_unique<RAzaverJS>();
    holder->FOnUpdateJS = [onUpdate = std::move(onUpdate)](TObject*) {
      // Calling an empty std::function throws std::bad_function_call, so the check lets a caller
      // pass no update handler.
      if (onUpdate) onUpdate();
    };
    holder->FOnErrorInternal = std::move(onError);
    return std::unique_ptr<IRAzaverJS>(std::move(holder));
  };
}

}  // namespace tmx
