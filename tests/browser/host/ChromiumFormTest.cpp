// TChromium's helpers for the form that owns it: placement stays on the
// desktop and the client area keeps a least size; without a form nothing
// happens. No engine is needed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "browser/host/ChromiumCore.h"

namespace tmx {
namespace {

QApplication& App() {
  static int argc = 1;
  static char program[] = "chromium-form-test";
  static char* argv[] = {program, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

TEST(ChromiumFormTest, FormStaysOnTheDesktopWithALeastClientSize) {
  App();
  QWidget form;
  form.resize(300, 200);
  form.show();
  TChromium chromium(nullptr);
  EXPECT_EQ(chromium.GetParentForm(), nullptr);
  chromium.MoveFormTo(10, 10);  // no form: nothing to do
  EXPECT_FALSE(chromium.Initialized());

  chromium.SetParentForm(&form);
  EXPECT_EQ(chromium.GetParentForm(), &form);
  EXPECT_EQ(chromium.GetParentFormHandle(), reinterpret_cast<TCefWindowHandle>(&form));
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  ASSERT_EQ(desktop.topLeft(), QPoint(0, 0));

  chromium.MoveFormTo(-50, -50);
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  chromium.MoveFormBy(20, 30);
  EXPECT_EQ(form.pos(), QPoint(20, 30));
  chromium.SetFormLeftTo(desktop.width() + 500);
  EXPECT_EQ(form.x(), desktop.width() - form.frameGeometry().width());
  chromium.SetFormTopTo(-1);
  EXPECT_EQ(form.y(), 0);

  chromium.ResizeFormWidthTo(20);
  EXPECT_EQ(form.width(), 100);
  chromium.ResizeFormHeightTo(250);
  EXPECT_EQ(form.height(), 250);
}

}  // namespace
}  // namespace tmx
