// The program's application object over the GUI toolkit: before a
// sub-process runs its windows go, and the scale factor follows a forced
// value first.
#include "browser/host/CefApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tmx {
namespace {

class TRendererApplication : public TCefApplication {
 public:
  TRendererApplication() { SetProcessType(ptRenderer); }
};

QApplication& GuiApplication() {
  static int argc = 1;
  static char program[] = "host-test";
  static char* argv[] = {program, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

TEST(CefApplicationTest, WindowsGoBeforeASubProcessRuns) {
  GuiApplication();
  QPointer<QWidget> window = new QWidget;
  window->show();
  {
    TRendererApplication app;
    app.SetDestroyAppWindows(false);
    app.BeforeInitSubProcess();
    EXPECT_FALSE(window.isNull()) << "kept when neither option asks";
    app.SetDestroyAppWindows(true);
    app.BeforeInitSubProcess();
    EXPECT_TRUE(window.isNull());
  }
}

TEST(CefApplicationTest, ForcedScaleFactorComesFirst) {
  GuiApplication();
  TCefApplication app;
  EXPECT_GT(app.DeviceScaleFactor(), 0.0f);
  app.SetForcedDeviceScaleFactor(1.5f);
  app.UpdateDeviceScaleFactor();
  EXPECT_EQ(app.DeviceScaleFactor(), 1.5f);
}

}  // namespace
}  // namespace tmx
