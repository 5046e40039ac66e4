// Where a window opens: centred on the window that owns it, or on its screen
// when it has none, and kept inside the screen's free area. Desktops without
// a window manager (a kiosk, a virtual display) place every new window at the
// top left corner, one over the other; the program places its own.
#pragma once

class QWidget;

namespace tmx {

void CentreOnOwner(QWidget& window, const QWidget* owner);

}  // namespace tmx
