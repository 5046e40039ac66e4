#include "browser/host/CefApplication.h"

#include <QApplication>
#include <QWidget>

#include "browser/host/CefFileChecks.h"

namespace tmx {

TCefApplication::TCefApplication() {
  // The base constructor computed the base value; this class's own
  // computation needs the object complete.
  UpdateDeviceScaleFactor();
}

TCefApplication::~TCefApplication() = default;

void TCefApplication::BeforeInitSubProcess() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || !(FDestroyApplicationObject || FDestroyAppWindows)) return;
  // A sub-process shows nothing: every window the program made so far goes.
  for (QWidget* window : QApplication::topLevelWidgets()) delete window;
}

void TCefApplication::UpdateDeviceScaleFactor() {
  if (ForcedDeviceScaleFactor() == 0.0f &&
      qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr && !QApplication::topLevelWidgets().isEmpty())
      window = QApplication::topLevelWidgets().first();
    std::uint32_t dpi = 0;
    if (window != nullptr && GetDPIForHandle(reinterpret_cast<std::uintptr_t>(window), dpi)) {
      SetDeviceScaleFactor(static_cast<float>(dpi) / 96.0f);
      return;
    }
  }
  TCefApplicationCore::UpdateDeviceScaleFactor();
}

}  // namespace tmx
