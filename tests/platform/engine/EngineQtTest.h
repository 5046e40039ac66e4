// What the tests of the Qt WebEngine back end share: the sanitizer setting they need and the pump
// of the GUI thread's events. Included by one source file per test program.
#pragma once

#include <QCoreApplication>

#include "tests/platform/engine/EngineTestClient.h"
#include "tests/platform/engine/QtEventPump.h"

// Qt WebEngine 6.4 itself frees some of its objects with a mismatched size, which AddressSanitizer
// reports as new-delete-type-mismatch inside libQt6WebEngineCore; that one check is off in this
// process. Every other check stays on, and the library's own code is checked with it on by the
// fake-backed tests.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

namespace tmx::test {

// The program arguments and platform of a test process of the Qt back end: offscreen unless the
// environment says otherwise. Made before the process's QApplication, which keeps its arguments.
struct QtEngineProcess {
  QtEngineProcess() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Starts the engine with the tests' settings (after the QApplication); `app` may add switches.
  bool StartEngine(cef_app_t* app = nullptr) {
    cef_main_args_t args{argc, argv};
    cef_settings_t settings = TestSettings();
    return cef_initialize(&args, &settings, app, nullptr) == 1;
  }

  int argc = 1;
  char program[32] = "engine-qt-test";
  char* argv[2] = {program, nullptr};
};

}  // namespace tmx::test
