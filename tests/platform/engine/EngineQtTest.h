// What the tests of the Qt WebEngine back end share: the sanitizer setting they need and the pump
// of the GUI thread's events. Included by one source file per test program.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <map>
#include <string>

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

// A browser inside `host` loading `url` (one reference for the test), once on_after_created came.
inline cef_browser_t* CreateInHost(TestClient& client, QWidget& host, const std::string& url) {
  cef_window_info_t window{};
  window.parent_window = reinterpret_cast<cef_window_handle_t>(&host);
  window.bounds = {0, 0, host.width(), host.height()};
  U16 address(url);
  cef_string_t view = address.View();
  EXPECT_EQ(cef_browser_host_create_browser(&window, client.Share(), &view, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(client.WaitFor("after_created", Pump));
  return client.TakeBrowser();
}

// Sets a preference of the context; the engine's error text in `error`.
inline bool SetPreference(cef_request_context_t* context, const std::string& name, cef_value_t* value,
                   std::string* error = nullptr) {
  U16 key(name);
  cef_string_t key_v = key.View();
  cef_string_t message{};
  const bool set = context->set_preference(context, &key_v, value, &message) != 0;
  if (error) *error = Utf8(&message);
  cef_string_utf16_clear(&message);
  return set;
}

// A proxy preference's value: a dictionary of the given texts.
inline cef_value_t* ProxyValue(const std::map<std::string, std::string>& entries) {
  cef_dictionary_value_t* dict = cef_dictionary_value_create();
  for (const auto& [key, text] : entries) {
    U16 k(key), v(text);
    cef_string_t k_v = k.View(), v_v = v.View();
    dict->set_string(dict, &k_v, &v_v);
  }
  cef_value_t* value = cef_value_create();
  value->set_dictionary(value, dict);  // takes over `dict`
  return value;
}

}  // namespace tmx::test
