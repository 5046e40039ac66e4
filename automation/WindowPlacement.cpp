/*
 * Centres a window's frame on its owner or on the screen's free area, then shifts it to stay
 * inside that area. When no screen can be found the window is left where it is.
 */
#include "automation/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tmx {

void CentreOnOwner(QWidget& window, const QWidget* owner) {
  QScreen* screen = owner != nullptr ? owner->screen() : window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect around = owner != nullptr ? owner->frameGeometry() : area;
  QRect placed(QPoint(0, 0), window.frameGeometry().size());
  placed.moveCenter(around.center());
  // Inside the screen, the top left corner first (the title bar stays reachable).
  placed.moveRight(std::min(placed.right(), area.right()));
  placed.moveBottom(std::min(placed.bottom(), area.bottom()));
  // Left and top are clamped last so that they win for an oversized window: 1200 wide in an area
  // from 0 to 1023, the right clamp puts left at -176 and this line returns it to 0.
  placed.moveLeft(std::max(placed.left(), area.left()));
  placed.moveTop(std::max(placed.top(), area.top()));
  window.move(placed.topLeft());
}

}  // namespace tmx
