// The product's start through the real Qt WebEngine back end (label engine): the application object
// checks and loads the engine library beside the executables, builds the settings and the command line
// from its options and initialises the engine; a page then sees the plain Chromium agent text and its
// dialogs never open a window. Runs offscreen, without sandbox and GPU.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefFileChecks.h"
#include "browser/host/CefLibFunctions.h"
#include "tests/platform/engine/EngineQtTest.h"
#include "tests/platform/engine/EngineTestClient.h"

namespace tmx::test {
namespace {

TEST(CefApplicationQtEngine, ProgramStartsTheEngineAndPagesSeeAPlainChromium) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As in the program, the engine starts before any window exists: the toolkit's application object
  // is the engine's.
  // A folder of this process's own: Chromium locks its cache folder, and other test runs may start the
  // engine at the same time.
  const std::string cache = ::testing::TempDir() + "tmx_qt_start_cache_" + std::to_string(::getpid());
  {
    TCefApplicationCore app;
    app.SetShowMessageDlg(false);
    app.SetFrameworkDirPath(TMX_ENGINE_DIR);
    app.SetLocalesRequired("en-US,pt-BR");
    app.SetCache(cache);
    app.SetLogSeverity(LOGSEVERITY_DISABLE);
    bool contextReady = false;
    app.OnContextInitialized = [&] { contextReady = true; };
    ASSERT_TRUE(app.StartMainProcess()) << app.LastErrorMessage() << "\n" << app.MissingLibFiles();
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(app.Status(), asInitialized);
    for (int i = 0; i < 100 && !contextReady; ++i) Pump();
    EXPECT_TRUE(contextReady);
    EXPECT_TRUE(app.GlobalContextInitialized());
    EXPECT_NE(app.ChromeVersion(), "106.0.5249.119") << "the version of the Chromium under Qt WebEngine";
    // The file check asked the library what its back end reads: Qt WebEngine's resources and locales.
    void* library = ::dlopen((std::string(TMX_ENGINE_DIR) + "/libcef.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const TEngineFiles needs = EngineFilesOf(library);
    ::dlclose(library);
    EXPECT_EQ(needs.ResourceFiles, CefResourceFileNames());
    EXPECT_EQ(needs.LocalesFolder, CEF_LOCALES_DIR);

    TestClient client;
    cef_window_info_t window{};
    U16 address("about:blank");
    cef_string_t address_v = address.View();
    ASSERT_EQ(cef_browser_host_create_browser(&window, client.Share(), &address_v, nullptr, nullptr, nullptr),
              1);
    ASSERT_TRUE(client.WaitFor("after_created", Pump));
    // The agent text is applied when a navigation commits; a script run in the browser's initial empty
    // document, before about:blank has loaded, would still see the engine's built-in text.
    ASSERT_TRUE(client.WaitFor("load_end:200", Pump));
    cef_browser_t* browser = client.TakeBrowser();
    cef_frame_t* frame = browser->get_main_frame(browser);
    U16 code("console.log(navigator.userAgent); alert('unattended'); console.log('went on');");
    U16 script_url("about:blank");
    cef_string_t code_v = code.View(), url_v = script_url.View();
    frame->execute_java_script(frame, &code_v, &url_v, 0);
    const std::string info = "console:" + std::to_string(LOGSEVERITY_INFO) + ":";
    ASSERT_TRUE(client.WaitFor(info + "went on", Pump));
    const std::string major = app.ChromeVersion().substr(0, app.ChromeVersion().find('.'));
    EXPECT_TRUE(client.Has(info +
                           "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" +
                           major + ".0.0.0 Safari/537.36"))
        << ::testing::PrintToString(client.Lines());

    Release(frame);
    ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
    app.ShutDown();
    EXPECT_EQ(app.Status(), asShuttingDown);
  }
  std::error_code ec;
  std::filesystem::remove_all(cache, ec);
}

}  // namespace
}  // namespace tmx::test
