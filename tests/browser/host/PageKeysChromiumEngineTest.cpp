// The keys a person presses reach the page whole on the back end over Debian's Chromium, as they do
// on Qt WebEngine: with their code, the lock state, and the lock keys' own events (PageKeysCheck.h).
#include <unistd.h>

#include "tests/browser/host/PageKeysCheck.h"

namespace tmx {
namespace {

TEST(PageKeysChromiumEngine, PressedKeysReachThePageWithTheirCodeAndTheLockState) {
  if (::access("/usr/lib/chromium/chromium", X_OK) != 0) GTEST_FAIL() << "Debian's chromium is not installed";
  test::CheckPressedKeysReachThePage(/*aQtWebEngine=*/false);
}

}  // namespace
}  // namespace tmx
