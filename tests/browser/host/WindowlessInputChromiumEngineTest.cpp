// A windowless browser component on the back end over Debian's Chromium takes typed text, input-method
// text (also in place of a range of the field), keys with their physical key and lock state, a click,
// a wheel turn, a touch and a drag over the program's window; a drag the page starts goes to the
// program's drag loop, and a hidden browser paints nothing (WindowlessInputCheck.h).
#include <unistd.h>

#include "tests/browser/host/WindowlessInputCheck.h"

namespace tmx {
namespace {

TEST(WindowlessInputChromiumEngine, TypedTextAClickAWheelAndADragReachThePage) {
  if (::access("/usr/lib/chromium/chromium", X_OK) != 0) GTEST_FAIL() << "Debian's chromium is not installed";
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  test::CheckWindowlessInput({.touch = true, .replacement = true, .page_drag = true, .physical_keys = true});
}

}  // namespace
}  // namespace tmx
