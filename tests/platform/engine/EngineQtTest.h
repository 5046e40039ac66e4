// What the tests of the Qt WebEngine back end share: the sanitizer setting they need and the pump
// of the GUI thread's events. Included by one source file per test program.
#pragma once

#include <QCoreApplication>

// Qt WebEngine 6.4 itself frees some of its objects with a mismatched size, which AddressSanitizer
// reports as new-delete-type-mismatch inside libQt6WebEngineCore; that one check is off in this
// process. Every other check stays on, and the library's own code is checked with it on by the
// fake-backed tests.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

namespace tmx::test {

inline void Pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace tmx::test
