// What the tests of the engine library's back end over Debian's Chromium share: the processes of the
// child browser, and a fixture that starts the engine on that back end (offscreen) with a host widget,
// opens pages in it or windowless, keeps the engine's warnings in a log file of the test, and checks at the
// end that the child browser went with the engine and every structure and string was given back. The GUI thread's pump is QtEventPump.h's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/engine/EngineLogFile.h"
#include "tests/platform/engine/EngineTestClient.h"
#include "tests/platform/engine/QtEventPump.h"

namespace tmx::test {

// The parent of process `pid` (0 when it is gone).
inline pid_t ParentOf(pid_t pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QString text = QString::fromLatin1(stat.readAll());
  // pid (comm) state ppid ...: the parent follows the command's closing parenthesis.
  const QStringList rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
  return rest.size() > 1 ? rest[1].toInt() : 0;
}

// The processes below this one whose command line holds `marker` (all of them for an empty one).
inline std::vector<pid_t> OurProcesses(const QByteArray& marker, bool direct_children_only) {
  std::vector<pid_t> out;
  const pid_t self = ::getpid();
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    const pid_t pid = entry.toInt();
    if (pid <= 0) continue;
    QFile cmdline("/proc/" + entry + "/cmdline");
    if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(marker)) continue;
    for (pid_t up = ParentOf(pid); up > 1; up = direct_children_only ? 0 : ParentOf(up))
      if (up == self) {
        out.push_back(pid);
        break;
      }
  }
  return out;
}

// This process's children that have ended and were not reaped. The engine makes this process take in
// the orphans of the browser it starts (platform/process/BrowserProcesses.h), so every helper the child
// browser left is this process's to reap: none is ever waited for by anyone else.
inline int UnreapedChildren() {
  int count = 0;
  const pid_t self = ::getpid();
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    const pid_t pid = entry.toInt();
    if (pid <= 0 || ParentOf(pid) != self) continue;
    QFile stat("/proc/" + entry + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    if (close >= 0 && text.size() > close + 2 && text[close + 2] == 'Z') ++count;
  }
  return count;
}

// The child browsers of this process (the back end starts exactly one).
inline std::vector<pid_t> ChildBrowsers() {
  return OurProcesses("/usr/lib/chromium/chromium", true);
}

class ChromiumFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/lib/chromium/chromium", X_OK) != 0) GTEST_FAIL() << "Debian's chromium is not installed";
    qputenv("TRAMONTIX_BROWSER", "chromium");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    before_ = EngineStats();
    app_ = std::make_unique<QApplication>(argc_, argv_);
    EXPECT_GE(cef_version_info(CEF_VERSION_INFO_CHROME_MAJOR), 120) << "a current Chromium";
    ASSERT_TRUE(cache_.isValid());
    cef_main_args_t args{argc_, argv_};
    cef_settings_t settings = TestSettings();
    U16 cache(cache_.path().toStdString());
    settings.cache_path = cache.View();
    // The engine's warnings and errors, which some tests read back.
    settings.log_severity = LOGSEVERITY_WARNING;
    U16 log(log_);
    settings.log_file = log.View();
    ASSERT_EQ(cef_initialize(&args, &settings, NewApp(), nullptr), 1);
    ASSERT_STREQ(tmx_engine_backend(), "chromium");
    host_ = new QWidget;
    host_->resize(640, 480);
    host_->show();
  }

  void TearDown() override {
    delete host_;
    cef_shutdown();
    EXPECT_TRUE(ChildBrowsers().empty()) << "the child browser, or a helper of it, outlived the engine";
    if (every_process_reaped_) {
      EXPECT_EQ(UnreapedChildren(), 0) << "processes the child browser left ended and were not reaped";
    }
    ExpectBalancedSince(before_);
    app_.reset();
  }

  // The engine's log as written so far.
  std::string EngineLog() const {
    QFile file(QString::fromStdString(log_));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  // The lines of the engine's log holding `text`.
  int LogLines(const std::string& text) const {
    return LogLinesHolding(log_, text);
  }

  // Set by tests whose child browser ends only at the engine's asking: every process it left is then
  // reaped by the engine's end. (One a test stops or kills leaves helpers for the program's own end.)
  bool every_process_reaped_ = false;

  // The program's application object handed to the engine (one reference), or null.
  virtual cef_app_t* NewApp() { return nullptr; }

  // A browser of `client` on `url`: in the host widget, or windowless (rendered for the client's render
  // handler).
  cef_browser_t* Open(TestClient& client, const std::string& url, bool windowless = false) {
    cef_window_info_t window{};
    if (windowless) {
      window.windowless_rendering_enabled = 1;
    } else {
      window.parent_window = reinterpret_cast<cef_window_handle_t>(host_);
      window.bounds = {0, 0, host_->width(), host_->height()};
    }
    U16 address(url);
    cef_string_t view = address.View();
    EXPECT_EQ(cef_browser_host_create_browser(&window, client.Share(), &view, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(client.WaitFor("after_created", Pump));
    return client.TakeBrowser();
  }

  // The test page in a browser whose request handler watches; null when it never finished loading.
  cef_browser_t* OpenWatched(TestClient& client) {
    client.SetRequestMode(TestClient::kWatchRequests);
    cef_browser_t* browser = Open(client, page_);
    if (browser && !client.WaitFor(warning_ + "second line", Pump)) {
      EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
      return nullptr;
    }
    return browser;
  }

  static inline char program_[] = "engine-chromium-test";
  static inline char* argv_[] = {program_, nullptr};
  int argc_ = 1;
  std::unique_ptr<QApplication> app_;
  QTemporaryDir cache_;
  const std::string log_ = cache_.filePath("engine.log").toStdString();
  tmx_engine_stats_t before_{};
  QWidget* host_ = nullptr;
  const std::string page_ = "file://" TMX_ENGINE_FIXTURES "/page.html";
  const std::string info_ = "console:" + std::to_string(LOGSEVERITY_INFO) + ":";
  const std::string warning_ = "console:" + std::to_string(LOGSEVERITY_WARNING) + ":";
};

}  // namespace tmx::test
