#include "browser/host/CEFWinControl.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace tmx {

TCEFWinControl::TCEFWinControl(QWidget* aParent) : QWidget(aParent) {
  setFocusPolicy(Qt::StrongFocus);
}

QWidget* TCEFWinControl::ChildWindow() const {
  const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return children.isEmpty() ? nullptr : children.first();
}

TCefWindowHandle TCEFWinControl::GetChildWindowHandle() const {
  return reinterpret_cast<TCefWindowHandle>(ChildWindow());
}

void TCEFWinControl::UpdateSize() {
  if (QWidget* child = ChildWindow()) child->setGeometry(0, 0, width(), height());
}

void TCEFWinControl::InvalidateChildren() {
  update();
  for (QWidget* child : findChildren<QWidget*>()) child->update();
}

bool TCEFWinControl::DestroyChildWindow() {
  QWidget* child = ChildWindow();
  if (child == nullptr) return false;
  delete child;
  return true;
}

bool TCEFWinControl::TakeSnapshot(QPixmap* aBitmap) const {
  QWidget* child = ChildWindow();
  if (aBitmap == nullptr || child == nullptr) return false;
  *aBitmap = child->grab(child->rect());
  return !aBitmap->isNull();
}

void TCEFWinControl::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  UpdateSize();
}

bool TCEFWindowParent::WantsSpecialKey(int aQtKey) {
  switch (aQtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return false;
    default:
      return true;
  }
}

// Focus goes on to the browser after the current event, as a posted call,
// so that the browser's own focus handling does not run inside ours.
void TCEFWindowParent::focusInEvent(QFocusEvent* aEvent) {
  if (QWidget* child = ChildWindow()) {
    QMetaObject::invokeMethod(
        child, [child] { child->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
  }
  TCEFWinControl::focusInEvent(aEvent);
}

// The browser covers the whole client area: painting a background under it
// only makes it flicker.
void TCEFWindowParent::paintEvent(QPaintEvent* aEvent) {
  if (ChildWindow() != nullptr) return;
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  TCEFWinControl::paintEvent(aEvent);
}

// Tab belongs to the page (it moves between the page's own fields).
bool TCEFWindowParent::focusNextPrevChild(bool aNext) {
  if (ChildWindow() != nullptr) return false;
  return TCEFWinControl::focusNextPrevChild(aNext);
}

// A key the form would take as a shortcut stays with the browser unless it
// is one of the form's dialog keys.
bool TCEFWindowParent::event(QEvent* aEvent) {
  if (aEvent->type() == QEvent::ShortcutOverride && WantsSpecialKey(static_cast<QKeyEvent*>(aEvent)->key())) {
    aEvent->accept();
    return true;
  }
  return TCEFWinControl::event(aEvent);
}

}  // namespace tmx
