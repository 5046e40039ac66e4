// A windowless browser component on the back end over Debian's Chromium takes typed text, a click, a
// wheel turn and a drag over the program's window (WindowlessInputCheck.h).
#include <unistd.h>

#include "tests/browser/host/WindowlessInputCheck.h"

namespace tmx {
namespace {

TEST(WindowlessInputChromiumEngine, TypedTextAClickAWheelAndADragReachThePage) {
  if (::access("/usr/lib/chromium/chromium", X_OK) != 0) GTEST_FAIL() << "Debian's chromium is not installed";
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  test::CheckWindowlessInput(true);
}

}  // namespace
}  // namespace tmx
