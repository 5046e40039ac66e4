// An X server for one test (Xvfb, on a display number it picks itself), a
// window manager on it where the test asks, and the X clients a test runs
// against it (xdotool, xprop) as a person would.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/KeptGlDriver.h"

namespace tmx::test {

class XServer {
 public:
  XServer() {
    process_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!process_.waitForStarted(10000)) return;
    // The server writes its display number once it takes clients.
    QElapsedTimer clock;
    clock.start();
    while (output_.find('\n') == std::string::npos && process_.state() == QProcess::Running &&
           clock.elapsed() < 30000) {
      process_.waitForReadyRead(100);
      output_ += process_.readAllStandardOutput().toStdString();
    }
    const std::string number = output_.substr(0, output_.find('\n'));
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) display_ = ":" + number;
  }
  ~XServer() {
    if (windowManager_.state() != QProcess::NotRunning) {
      windowManager_.terminate();
      if (!windowManager_.waitForFinished(5000)) windowManager_.kill();
      windowManager_.waitForFinished(5000);
    }
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Display() const { return display_; }

  // What a Qt program on this server needs in its environment: the display,
  // Qt's X platform, and word that the session has no message bus. A session
  // on a desktop has one; one on this server has none, and a client not told
  // so starts one on its first use (Qt's accessibility does, as a window is
  // shown): the bus library forks to run its launcher, and the fork of a
  // process of many threads can hang for good before it runs anything.
  std::vector<std::pair<QString, QString>> ClientEnvironment() const {
    return {{"DISPLAY", QString::fromStdString(display_)},
            {"QT_QPA_PLATFORM", "xcb"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus"}};
  }
  // The same, for this process: set before its application is made. Mesa's
  // GL driver, which Qt on X loads, stays loaded to the leak report.
  void UseInThisProcess() const {
    KeepTheGlDriverLoaded();
    for (const auto& [name, value] : ClientEnvironment()) qputenv(name.toUtf8().constData(), value.toUtf8());
  }

  // Starts a window manager (Openbox, with its default settings) on this
  // display; whether it has taken the screen, as it tells its clients (the
  // root window's _NET_SUPPORTING_WM_CHECK).
  bool StartWindowManager() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : ClientEnvironment()) env.insert(name, value);
    windowManager_.setProcessEnvironment(env);
    windowManager_.setProcessChannelMode(QProcess::MergedChannels);
    windowManager_.start("openbox", {"--sm-disable"});
    if (!windowManager_.waitForStarted(10000)) return false;
    QElapsedTimer clock;
    clock.start();
    while (windowManager_.state() == QProcess::Running && clock.elapsed() < 30000) {
      if (Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id #") != std::string::npos) return true;
      windowManager_.waitForFinished(100);
    }
    return false;
  }
  // Why the window manager did not start: how its process failed or ended, and what it wrote.
  std::string WindowManagerFailure() {
    std::string why = windowManager_.errorString().toStdString();
    if (windowManager_.state() == QProcess::NotRunning && windowManager_.error() != QProcess::FailedToStart)
      why += windowManager_.exitStatus() == QProcess::CrashExit
                 ? "; it ended by a signal"
                 : "; it ended with status " + std::to_string(windowManager_.exitCode());
    why += "; it wrote: " + windowManager_.readAll().toStdString();
    // The display it was given may have gone with its server.
    why += "; the X server (Xvfb, " + display_ + ") " +
           (process_.state() == QProcess::Running ? std::string("still runs")
                                                  : "ended with status " + std::to_string(process_.exitCode())) +
           "; it wrote: " + process_.readAllStandardError().toStdString();
    return why;
  }

  // A person drags with the mouse: presses its button at (fromX, fromY) on
  // the screen, moves it half way and on to (toX, toY), and lets go there.
  // A hand is slow beside the window manager, which takes the drag from the
  // pointer's events as it reads them: a press and its motions read at one
  // go (the window manager behind its events, under load) move nothing. So
  // each step is taken once `dealtWith` (the window manager has answered)
  // tells that the one before was; false when it never was.
  bool DragWithTheMouse(int fromX, int fromY, int toX, int toY, const std::function<bool()>& dealtWith) const {
    PressTheMouseAt(fromX, fromY);
    if (!dealtWith()) return false;
    MoveTheMouseTo((fromX + toX) / 2, (fromY + toY) / 2);
    if (!dealtWith()) return false;
    MoveTheMouseTo(toX, toY);
    if (!dealtWith()) return false;
    ReleaseTheMouse();
    return dealtWith();
  }
  // The steps of a drag, each as one X client's work.
  void PressTheMouseAt(int x, int y) const { Run("xdotool", MouseTo(x, y) + QStringList{"mousedown", "1"}); }
  void MoveTheMouseTo(int x, int y) const { Run("xdotool", MouseTo(x, y)); }
  void ReleaseTheMouse() const { Run("xdotool", {"mouseup", "1"}); }

  // What an X client `program` answers on this display (its standard
  // output, trimmed); empty when it did not end within its bound.
  std::string Run(const QString& program, const QStringList& arguments) const {
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : ClientEnvironment()) env.insert(name, value);
    client.setProcessEnvironment(env);
    client.start(program, arguments);
    if (!client.waitForFinished(10000)) {
      client.kill();
      client.waitForFinished(5000);
      return {};
    }
    return client.readAllStandardOutput().trimmed().toStdString();
  }

 private:
  // xdotool's words that put the pointer at (x, y), once it is there.
  static QStringList MouseTo(int x, int y) { return {"mousemove", "--sync", QString::number(x), QString::number(y)}; }

  QProcess process_;
  QProcess windowManager_;
  std::string output_;
  std::string display_;
};

}  // namespace tmx::test
