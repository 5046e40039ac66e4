// The engine as the configuration object starts it, with the real browser
// (the engine library's Qt WebEngine back end): a page whose window is
// hidden keeps its timers at full rate, so the web client's unread-message
// monitor goes on while the console window is hidden or minimised.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <filesystem>

#include "automation/CEFConfig.h"
#include "browser/host/CEFWinControl.h"
#include "browser/host/ChromiumCore.h"
#include "platform/classes/IniFiles.h"
#include "tests/automation/AutomationFakes.h"

// Qt WebEngine frees some of its own objects with a mismatched size; that
// one check is off in this process (as in the engine library's own tests).
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

namespace tmx::test {
namespace {

bool PumpFor(const std::function<bool()>& done, int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < seconds * 1000LL) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return done();
}

TEST(CEFConfigQtEngine, AHiddenPageKeepsItsTimersAtFullRate) {
  // The engine starts first and makes the toolkit's application object, as
  // in the program.
  const std::filesystem::path dir = FreshTestFolder("cefconfig_engine");
  {
    TIniFile ini((dir / TCEFConfig::kIniName).string());
    ini.WriteString("Path Defines", "FrameWork", TMX_ENGINE_DIR);
    ini.WriteString("Path Defines", "Cache", (dir / "cache" / "x").string());
  }
  auto* config = new TCEFConfig();
  config->SetDirIni(dir.string());
  config->SetCheckCEFFiles(false);
  ASSERT_TRUE(config->StartMainProcess()) << config->LastErrorMessage();
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  {
    QWidget form;
    form.resize(400, 300);
    auto* host = new TCEFWindowParent(&form);
    host->resize(400, 300);
    form.show();
    std::atomic<int> ticks{0};
    TChromium chromium(nullptr);
    chromium.OnConsoleMessage = [&ticks](TObject*, const Ref<ICefBrowser>&, std::uint32_t,
                                         const std::string& m, const std::string&, int, bool&) {
      if (m == "tick") ++ticks;
    };
    chromium.SetDefaultUrl(
        "data:text/html,<script>setInterval(function(){console.log('tick')},100)</script>");
    ASSERT_TRUE(chromium.CreateBrowser(host));
    ASSERT_TRUE(PumpFor([&] { return ticks.load() > 0; }, 60)) << "the page never ran";
    form.hide();  // as the console window is hidden when closed or minimised
    const int start = ticks.load();
    // 40 ticks take 4 s at full rate; a throttled timer (one tick a second)
    // would need 40 s.
    EXPECT_TRUE(PumpFor([&] { return ticks.load() >= start + 40; }, 25))
        << "only " << ticks.load() - start << " ticks while hidden";
    chromium.CloseBrowser(true);
    PumpFor([&] { return chromium.BrowserCount() == 0; }, 10);
  }
  config->ShutDown();
  delete config;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tmx::test
