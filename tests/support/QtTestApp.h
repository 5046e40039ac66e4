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
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace tmx::test
