// The one error-reporting path: debugger lines, the re-raise decision and
// the engine boundary, which no exception crosses.
#include "browser/host/CefErrorReporting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "browser/host/CefApplicationCore.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// Returns what the body writes to stderr. The body must not let an exception out, or the capture
// would stay open, and captures cannot be nested because gtest allows one at a time.
std::string Captured(const std::function<void()>& aBody) {
  ::testing::internal::CaptureStderr();
  aBody();
  return ::testing::internal::GetCapturedStderr();
}

TEST(CefExceptionHandlerTest, ReportsOnceAndAsksForReRaiseOnlyWhenConfigured) {
  const Exception error("boom");
  // Starts as true so that the false below is known to come from the handler.
  bool reRaise = true;
  EXPECT_EQ(Captured([&] { reRaise = CustomExceptionHandler("TCefApplicationCore.ShutDown", error); }),
            "TCefApplicationCore.ShutDown error : boom\n");
  EXPECT_FALSE(reRaise) << "no application object";

  // The object is not passed to the handler; its existence is what lets the handler find the
  // re-raise setting.
  TCefApplicationCore app;
  Captured([&] { reRaise = CustomExceptionHandler("CheckLocales", error); });
  EXPECT_FALSE(reRaise);
  app.SetReRaiseExceptions(true);
  Captured([&] { reRaise = CustomExceptionHandler("CheckLocales", error); });
  EXPECT_TRUE(reRaise);
}

TEST(CefEngineBoundaryTest, NothingThrownInACallbackReachesTheEngine) {
  TCefApplicationCore app;
  app.SetReRaiseExceptions(true);
  // A guarded operation that re-raises, inside a callback body.
  auto body = [] {
    try {
      throw Exception("inner");
    } catch (const Exception& e) {
      // The rethrow leaves the body, so the guard has to catch the same exception a second time.
      // That is why the output holds two lines, one per name.
      if (CustomExceptionHandler("TCefSavePrefsTask.Execute", e)) throw;
    }
    return 1;
  };
  // Starting at 5 tells the fallback 0 apart from an untouched variable and from the body's own 1.
  int result = 5;
  const std::string output = Captured([&] { result = GuardEngineCallback("cef_task_execute", 0, body); });
  EXPECT_EQ(result, 0);
  EXPECT_NE(output.find("TCefSavePrefsTask.Execute error : inner\n"), std::string::npos);
  EXPECT_NE(output.find("cef_task_execute error : inner"), std::string::npos);

  // The form without a fallback serves callbacks that return nothing. A standard exception reports
  // its what() text; a thrown int has none and gets a fixed wording.
  const std::string other = Captured([] {
    GuardEngineCallback("cef_x", [] { throw std::runtime_error("not ours"); });
    GuardEngineCallback("cef_y", [] { throw 42; });
  });
  EXPECT_NE(other.find("cef_x error : not ours"), std::string::npos);
  EXPECT_NE(other.find("cef_y error : unknown exception"), std::string::npos);
  // When nothing is thrown, the body's 7 is returned and the fallback 3 is ignored.
  EXPECT_EQ(GuardEngineCallback("cef_z", 3, [] { return 7; }), 7);
}

TEST(CefLogTest, WithoutTheLibraryOnlyTheDebuggerOutputIsWritten) {
  TCefApplicationCore app;
  EXPECT_EQ(Captured([] { OutputDebugMessage("line"); }), "line\n");
  EXPECT_EQ(Captured([] { CefDebugLog("ignored", CEF_LOG_SEVERITY_INFO); }), "");
  EXPECT_EQ(Captured([] {
              CefLog("", 1, 2, "text");
              CefLog("EngineHost", 1, 2, "");
            }),
            "");
  errno = ENOENT;
  // The expected text is built with strerror because the wording belongs to the C library.
  EXPECT_EQ(Captured([] { OutputLastErrorMessage(); }), std::string(std::strerror(ENOENT)) + "\n");
}

}  // namespace
}  // namespace tmx
