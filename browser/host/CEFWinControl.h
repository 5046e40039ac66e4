// The widget that hosts the engine's browser window: the browser view is its
// first child. It keeps that child the size of its client area, hands focus
// on to it after the current event, paints no background under it and keeps
// Tab and the other keys for it instead of moving focus between widgets.
#pragma once

#include <QWidget>

#include "browser/bindings/CefInterfaces.h"

class QPixmap;

namespace tmx {

class TCEFWinControl : public QWidget {
 public:
  explicit TCEFWinControl(QWidget* aParent = nullptr);

  // The first child widget (the engine's browser window), or 0.
  virtual TCefWindowHandle GetChildWindowHandle() const;
  TCefWindowHandle ChildWindowHandle() const { return GetChildWindowHandle(); }
  // The control's own handle, as the engine takes it for a parent window.
  TCefWindowHandle Handle() const { return reinterpret_cast<TCefWindowHandle>(this); }
  // Moves the child to (0, 0) with the control's client size.
  virtual void UpdateSize();
  // Repaints the control and all its children.
  void InvalidateChildren();
  // True when a child window existed and was destroyed.
  bool DestroyChildWindow();
  // A copy of the child's client area into *aBitmap; false without a bitmap
  // or without a child.
  bool TakeSnapshot(QPixmap* aBitmap) const;

 protected:
  QWidget* ChildWindow() const;
  void resizeEvent(QResizeEvent* aEvent) override;
};

class TCEFWindowParent : public TCEFWinControl {
 public:
  using TCEFWinControl::TCEFWinControl;

  // Whether the control keeps a key for the browser rather than leaving it
  // to the form's dialog keys: Enter, Escape and the arrows go to the form.
  static bool WantsSpecialKey(int aQtKey);

 protected:
  void focusInEvent(QFocusEvent* aEvent) override;
  void paintEvent(QPaintEvent* aEvent) override;
  bool focusNextPrevChild(bool aNext) override;
  bool event(QEvent* aEvent) override;
};

}  // namespace tmx
