#include "browser/host/X11Display.h"

// Qt's headers come before Xlib's, whose macros (None, Bool, Status, ...)
// would clash with names in them.
#include <QGuiApplication>

#include <X11/Xlib.h>

namespace tmx {

_XDisplay* ApplicationDisplay() {
  if (QGuiApplication::instance() == nullptr) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

bool ResizeKeepingPlace(unsigned long window, int width, int height) {
  Display* display = ApplicationDisplay();
  if (display == nullptr || window == 0 || width <= 0 || height <= 0) return false;
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
  return true;
}

}  // namespace tmx
