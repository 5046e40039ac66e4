// The keys a person presses reach the page whole on the Qt WebEngine back end, the reference of the
// keys table (PageKeysCheck.h).
#include "tests/browser/host/PageKeysCheck.h"

// Qt WebEngine 6.4 frees some of its own objects with a mismatched size; that one check is off in this
// process (see the engine library's Qt tests).
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

namespace tmx {
namespace {

TEST(PageKeysQtEngine, PressedKeysReachThePageWithTheirCodeAndTheLockState) {
  test::CheckPressedKeysReachThePage(/*aQtWebEngine=*/true);
}

}  // namespace
}  // namespace tmx
