// The browser's host widget: the child follows the client size, keys stay
// with the browser except the form's dialog keys, snapshots need a child.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>

#include "browser/host/CEFWinControl.h"

namespace tmx {
namespace {

// Checks the host widget against a plain child widget, offscreen: first without a child, when
// snapshot and destruction fail, then with one added, resized, drawn and destroyed; a table of
// keys follows. App must run before a widget is made, and the platform variable is set before
// QApplication is constructed because Qt reads it there. The static object is shared by later
// calls.
QApplication& App() {
  static int argc = 1;
  static char program[] = "window-parent-test";
  static char* argv[] = {program, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

TEST(CEFWindowParentTest, ChildFollowsTheClientArea) {
  App();
  TCEFWindowParent parent;
  parent.resize(300, 200);
  EXPECT_EQ(parent.ChildWindowHandle(), 0u);
  QPixmap snapshot;
  EXPECT_FALSE(parent.TakeSnapshot(&snapshot)) << "no child";
  EXPECT_FALSE(parent.DestroyChildWindow());

  auto* child = new QWidget(&parent);
  // Placed off the origin and too small, so the geometry found after UpdateSize cannot be the one
  // it started with.
  child->setGeometry(10, 10, 5, 5);
  // The handle is the child QWidget's own address.
  EXPECT_EQ(parent.ChildWindowHandle(), reinterpret_cast<TCefWindowHandle>(child));
  parent.resize(800, 600);
  parent.UpdateSize();
  EXPECT_EQ(child->geometry(), QRect(0, 0, 800, 600));

  EXPECT_FALSE(parent.TakeSnapshot(nullptr));
  EXPECT_TRUE(parent.TakeSnapshot(&snapshot));
  EXPECT_EQ(snapshot.size(), QSize(800, 600));

  EXPECT_TRUE(parent.DestroyChildWindow());
  EXPECT_EQ(parent.ChildWindowHandle(), 0u);
}

TEST(CEFWindowParentTest, KeysTheBrowserKeeps) {
  struct Case {
    int key;
    bool wanted;
  };
  for (const Case c :
       {Case{Qt::Key_Tab, true}, Case{Qt::Key_A, true}, Case{Qt::Key_F5, true}, Case{Qt::Key_Return, false},
        Case{Qt::Key_Enter, false}, Case{Qt::Key_Escape, false}, Case{Qt::Key_Left, false},
        Case{Qt::Key_Right, false}, Case{Qt::Key_Up, false}, Case{Qt::Key_Down, false}}) {
    EXPECT_EQ(TCEFWindowParent::WantsSpecialKey(c.key), c.wanted) << c.key;
  }
}

}  // namespace
}  // namespace tmx
