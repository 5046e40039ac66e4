// Runs the GUI thread's events for the tests of the Qt back end: once, or until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace tmx::test {

inline void Pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs the GUI thread's events until aDone holds, for at most about a minute.
inline bool PumpUntil(const std::function<bool()>& aDone) {
  for (int i = 0; i < 2400 && !aDone(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(25, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return aDone();
}

}  // namespace tmx::test
