// The application of a test program on the xcb platform of an Xvfb of its
// own, under a window manager (Openbox) as a desktop has one: made before the
// first test and gone (the application first, then the server it is connected
// to) after the last. What X holds of a window is read back as a window
// manager reads it.
#pragma once

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <QRegularExpression>
#include <QWidget>
#include <memory>
#include <string>

#include "tests/support/XServer.h"
#include "tests/support/XWindowWatch.h"

namespace tmx::test {

// The program's name as the program sets it: Qt adds it to every title.
inline constexpr const char* kDisplayName = "Tramontix Velquor";

class XApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    server_ = std::make_unique<XServer>();
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(server_->StartWindowManager())
        << "the window manager did not start: " << server_->WindowManagerFailure();
    server_->UseInThisProcess();
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationDisplayName(kDisplayName);
  }
  void TearDown() override {
    app_.reset();
    server_.reset();
  }
  static const XServer& X() { return *server_; }

 private:
  static inline std::unique_ptr<XServer> server_;
  std::unique_ptr<QApplication> app_;
  int argc_ = 1;
  char name_[16] = "tmx-test";
  char* argv_[2] = {name_, nullptr};
};

// What X holds of `window`: its text property `name` (xprop prints it
// quoted after the name), and its width.
inline std::string XProperty(const QWidget& window, const char* name) {
  const QString id = QString::number(window.winId());
  const std::string line = XApplication::X().Run("xprop", {"-id", id, "-notype", "-f", name, "8u", "$0", name});
  const std::string value = line.rfind(name, 0) == 0 ? line.substr(std::string(name).size()) : std::string();
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
  return value.substr(1, value.size() - 2);
}
inline int XWidth(const QWidget& window) {
  const QString info = QString::fromStdString(
      XApplication::X().Run("xwininfo", {"-id", QString::number(window.winId())}));
  const QRegularExpressionMatch width = QRegularExpression(R"(Width: (\d+))").match(info);
  return width.hasMatch() ? width.captured(1).toInt() : -1;
}

// Everything this program's windows asked of X so far has been carried out
// by the X server: the program's events run, then a round trip on its own
// connection (a test that calls it links xcb).
inline void RequestsCarriedOutByX() {
  QCoreApplication::processEvents();
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    if (xcb_connection_t* connection = x11->connection())
      std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The title the window manager was given for `window` once it has it
// (_NET_WM_NAME); empty when it never came.
inline std::string TitleGiven(const QWidget& window) {
  std::string given;
  for (int tries = 0; tries < 200 && given.empty(); ++tries) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    given = XProperty(window, "_NET_WM_NAME");
  }
  return given;
}

// Watches this program's top-level window titled `title` (see
// XWindowWatch::Watch) once the window manager has mapped it: each look comes
// after the X server has carried out what the program asked (the map among
// it) and the window manager has dealt with that, however far behind its
// events it is. False when the window never showed.
inline bool WatchOnceMapped(XWindowWatch& watch, const std::string& title) {
  for (int look = 0; look < 100; ++look) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    RequestsCarriedOutByX();
    if (!watch.WindowManagerAnswered()) return false;
    if (watch.Watch(title)) return true;
  }
  return false;
}

}  // namespace tmx::test
