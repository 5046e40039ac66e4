// The one QApplication of a widget test executable, made on first use and
// kept to the end of the process: Qt's own objects that tests create (input
// devices, pixmaps) must not outlive it, which a static object would allow.
#pragma once

#include <QApplication>

namespace tmx::test {

inline QApplication& QtTestApp() {
  static int argc = 1;
  static char name[] = "tmx-test";
  static char* argv[] = {name, nullptr};
  // A test program that runs its windows on an X server of its own has made
  // the application already, on that server.
  static QApplication* app = QCoreApplication::instance() != nullptr
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

}  // namespace tmx::test
