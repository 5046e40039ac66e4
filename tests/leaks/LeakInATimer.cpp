// A leak of our own code in a timer's slot, reached only through Qt's event
// dispatch: the leak checker must report it with the tests' suppressions in
// force (a suppression of every stack through Qt's library hid it).
#include <QCoreApplication>
#include <QTimer>
#include <cstring>

namespace {

void LoseABlock() {
  char* block = new char[4096];
  std::memset(block, 1, 4096);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTimer::singleShot(0, &app, [] {
    LoseABlock();
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}
