// A windowless browser component on the Qt WebEngine back end takes typed text, a click, a wheel turn
// and a drag over the program's window (WindowlessInputCheck.h).
#include "tests/browser/host/WindowlessInputCheck.h"

// Qt WebEngine 6.4 frees some of its own objects with a mismatched size; that one check is off in this
// process (see the engine library's Qt tests).
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

namespace tmx {
namespace {

TEST(WindowlessInputQtEngine, TypedTextAClickAWheelAndADragReachThePage) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  test::CheckWindowlessInput({});
}

}  // namespace
}  // namespace tmx
