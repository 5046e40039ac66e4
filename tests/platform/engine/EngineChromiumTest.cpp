// The engine library's back end over Debian's Chromium (label engine): the child browser driven over
// its DevTools pipe behind the engine's C API. A page in a host widget: console lines and titles in
// order on the GUI thread, scripts in the page's main world, the page drawn in the widget from its
// frames; a crashed renderer is reported as a renderer's end and the page is loaded again, with
// scripts only in the context that follows; a killed child browser is reported the same way, started
// again and the page loaded again in it, and so is one that stops reading its commands (a command never
// holds the GUI thread); an invalid certificate is put to the request handler, whose answer holds, and
// a load reports its progress. The engine's end lets the program's pump in while it waits for its child
// browser to end, and runs none of its own tasks there; a browser ended
// with no page left is started again only for the next page. Runs offscreen, one test per process.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <functional>

#include "tests/platform/engine/EngineChromiumFixture.h"
#include "tests/platform/engine/TlsServer.h"

namespace tmx::test {
namespace {

// Lines of `all` that are in `wanted`, in the order they came.
std::vector<std::string> InOrder(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
  std::vector<std::string> out;
  for (auto& line : all)
    if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) out.push_back(line);
  return out;
}

// The engine on the Chromium back end with its host widget.
class ChromiumEngine : public ChromiumFixture {
 protected:
  // `end` makes the child browser fail under the watched test page: the failure is reported like a
  // renderer's end, a new child is started, the page comes back and runs scripts again.
  void ExpectTheBrowserComesBackAfter(const std::function<void(cef_browser_t*, pid_t)>& end) {
    TestClient client;
    cef_browser_t* browser = OpenWatched(client);
    ASSERT_NE(browser, nullptr);
    const std::vector<pid_t> children = ChildBrowsers();
    ASSERT_EQ(children.size(), 1u);
    end(browser, children.front());
    ASSERT_TRUE(client.WaitFor("renderer_terminated:" + std::to_string(TS_PROCESS_CRASHED), Pump));
    const auto ready = client.LinesStartingWith(warning_ + "second line").size();
    PumpUntil([&] { return client.LinesStartingWith(warning_ + "second line").size() > ready; });
    QFile log(cache_.path() + "/chromium/chromium.log");
    log.open(QIODevice::ReadOnly);
    EXPECT_EQ(client.LinesStartingWith(warning_ + "second line").size(), ready + 1)
        << "the page did not come back; the browser's log:\n" << log.readAll().toStdString();
    const std::vector<pid_t> now = ChildBrowsers();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now.front(), children.front());
    RunScript(browser, "console.log('alive again')");
    EXPECT_TRUE(client.WaitFor(info_ + "alive again", Pump));
    EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
  }

  // The child browser, once the test page opened in it has closed again; 0 when that failed.
  pid_t ChildWithNoPageLeft() {
    TestClient client;
    cef_browser_t* browser = OpenWatched(client);
    if (!browser) return 0;
    EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
    const std::vector<pid_t> children = ChildBrowsers();
    return children.size() == 1 ? children.front() : 0;
  }
};

TEST_F(ChromiumEngine, PageConsoleTitlesScriptsAndFramesInTheWidget) {
  TestClient client;
  cef_browser_t* browser = Open(client, page_);
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(client.WaitFor("load_end:200", Pump));
  ASSERT_TRUE(client.WaitFor(warning_ + "second line", Pump));
  EXPECT_TRUE(client.WaitFor("title:Engine test page", Pump));
  EXPECT_EQ(cef_currently_on(TID_UI), 1);
  EXPECT_TRUE(client.AllOnUiThread());

  // The script sees the page's own globals (its main world) and its lines follow the page's, in order;
  // many lines in a burst arrive all, in order.
  RunScript(browser,
      "window.fromPage = 'main world'; console.log('world:' + window.fromPage);"
      "for (let i = 0; i < 500; ++i) console.log('line ' + i);"
      "document.title = 'After script'; document.body.style.background = 'rgb(255, 0, 0)';");
  ASSERT_TRUE(client.WaitFor(info_ + "line 499", Pump));
  ASSERT_TRUE(client.WaitFor("title:After script", Pump));
  std::vector<std::string> wanted = {info_ + "page ready", warning_ + "second line", info_ + "world:main world"};
  for (int i = 0; i < 500; ++i) wanted.push_back(info_ + "line " + std::to_string(i));
  EXPECT_EQ(InOrder(client.Lines(), wanted), wanted);

  // The page is drawn in the host's widget, filling it: the red body shows in its middle.
  cef_browser_host_t* bhost = browser->get_host(browser);
  auto* view = reinterpret_cast<QWidget*>(bhost->get_window_handle(bhost));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), host_);
  const bool red = PumpUntil([&] {
    const QColor middle = view->grab().toImage().pixelColor(view->width() / 2, view->height() / 2);
    return middle.red() > 200 && middle.green() < 60 && middle.blue() < 60;
  });
  EXPECT_TRUE(red) << "the page's frame is not shown in the widget";

  // This back end shows no developer tools window: they are never reported open.
  cef_window_info_t dev_window{};
  bhost->show_dev_tools(bhost, &dev_window, nullptr, nullptr, nullptr);
  Pump();
  EXPECT_EQ(bhost->has_dev_tools(bhost), 0);

  Release(bhost);
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumEngine, CrashedRendererIsReportedAndThePageComesBackWithScriptsInItsNewContext) {
  TestClient client;
  cef_browser_t* browser = OpenWatched(client);
  ASSERT_NE(browser, nullptr);

  // The renderer crashes: reported through the request handler; the program's next load brings the
  // page back, and a script asked meanwhile runs in the context of that page, not in the crashed one.
  Load(browser, "chrome://crash");
  ASSERT_TRUE(client.WaitFor("renderer_terminated:" + std::to_string(TS_PROCESS_CRASHED), Pump));
  RunScript(browser, "console.log('after crash:' + (typeof window.fromPage) + ':' + document.title)");
  Load(browser, page_);
  ASSERT_TRUE(client.WaitFor(info_ + "after crash:undefined:Engine test page", Pump));
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumEngine, KilledBrowserIsReportedStartedAgainAndThePageComesBack) {
  // The whole child browser is killed: reported like a renderer's end, a new one is started and the
  // page loaded again.
  ExpectTheBrowserComesBackAfter([](cef_browser_t*, pid_t child) { ::kill(child, SIGKILL); });
}

TEST_F(ChromiumEngine, AStoppedBrowserHoldsNoCommandAndIsEndedAndStartedAgain) {
  // The child browser stops (as one that hangs): a script far larger than the pipe holds is sent at
  // once, without waiting for it; reading nothing for the bound, the browser is reported ended like a
  // killed one, a new one is started and the page loaded again.
  ExpectTheBrowserComesBackAfter([](cef_browser_t* browser, pid_t child) {
    ::kill(child, SIGSTOP);
    RunScript(browser, "console.log('" + std::string(300 * 1024, 'x') + "'.length)");
    RunScript(browser, "console.log('" + std::string(300 * 1024, 'y') + "'.length)");
  });
}

// The state letter of process `pid` as /proc tells it ('T': stopped); 0 when it is gone.
char StateOf(pid_t pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close >= 0 && close + 2 < text.size() ? text[close + 2] : 0;
}

// Queues a task for the UI thread that sets `ran` (which outlives it) when it runs.
void QueueTaskSetting(std::atomic<bool>& ran) {
  ran.store(false);
  auto* task = Counted<cef_task_t>::Make(&ran);
  task->api.execute = [](cef_task_t* self) {
    static_cast<std::atomic<bool>*>(Counted<cef_task_t>::Of(self)->owner)->store(true);
  };
  ASSERT_EQ(cef_post_task(TID_UI, &task->api), 1);
}

// Runs the UI thread's events until a task queued now has run: what the engine queued before has run too.
void RunWhatIsQueued() {
  static std::atomic<bool> ran{false};
  ASSERT_NO_FATAL_FAILURE(QueueTaskSetting(ran));
  ASSERT_TRUE(PumpUntil([] { return ran.load(); }));
}

TEST_F(ChromiumEngine, TheEndLetsTheProgramInWhileItWaitsForItsChildAndRunsNoTaskOfItsOwnThere) {
  // The child browser stopped: the end closes its pipe and waits for it to end, up to its bound, and
  // kills it then. Meanwhile it calls the program's pump, which runs the program's event loop: by then
  // none of the engine's own tasks runs, not even one the program queued for the UI thread before.
  struct Seen {
    pid_t child;
    int calls = 0;
    int child_stopped = 0;  // calls made while the child was still stopped, before the engine ended it
  } seen{ChildWithNoPageLeft()};
  ASSERT_GT(seen.child, 0);
  static std::atomic<bool> task_ran{false};
  ASSERT_NO_FATAL_FAILURE(QueueTaskSetting(task_ran));
  ASSERT_EQ(::kill(seen.child, SIGSTOP), 0);
  tmx_engine_set_shutdown_pump(
      [](void* data) {
        auto* s = static_cast<Seen*>(data);
        ++s->calls;
        if (StateOf(s->child) == 'T') ++s->child_stopped;
        QCoreApplication::processEvents();
      },
      &seen);
  cef_shutdown();
  tmx_engine_set_shutdown_pump(nullptr, nullptr);
  EXPECT_GT(seen.child_stopped, 0) << seen.calls << " calls of the pump";
  EXPECT_FALSE(task_ran.load()) << "a task of the engine ran in the program's pump";
  EXPECT_EQ(StateOf(seen.child), 0) << "the child browser was not reaped";
}

TEST_F(ChromiumEngine, ABrowserEndedWithNoPageLeftIsNotStartedAgainUntilTheProgramOpensOne) {
  // The program's close ends the browser's processes after its pages closed: no browser is started
  // for no page. The next page the program opens starts one, and loads in it.
  const pid_t child = ChildWithNoPageLeft();
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_TRUE(PumpUntil([&] { return LogLines("the Chromium back end's browser process ended") >= 1; }));
  ASSERT_NO_FATAL_FAILURE(RunWhatIsQueued());
  EXPECT_EQ(ChildBrowsers().size(), 0u) << "a browser was started with no page to show";

  TestClient again;
  cef_browser_t* page = OpenWatched(again);
  ASSERT_NE(page, nullptr) << "the page opened after the browser's end did not load";
  const std::vector<pid_t> now = ChildBrowsers();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now.front(), child);
  RunScript(page, "console.log('in the new browser')");
  EXPECT_TRUE(again.WaitFor(info_ + "in the new browser", Pump));
  EXPECT_TRUE(CloseAndRelease(again, page, Pump));
}

TEST_F(ChromiumEngine, AnInvalidCertificateIsPutToTheRequestHandlerWhoseAnswerHoldsAndALoadReportsProgress) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::string tools;
  ASSERT_TRUE(Tool(dir.path(), "openssl",
                   {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.pem",
                    "-days", "2", "-subj", "/CN=127.0.0.1"},
                   &tools))
      << tools;
  // Refused (the handler declines it): the load fails. Accepted: the page loads, its progress from 0 to 1.
  // Each in a browser of its own: the error page shown after a refusal reports its own load, which may
  // come late on a busy machine and must not be taken for the next one's.
  const std::string asked = "certificate_error:" + std::to_string(ERR_CERT_AUTHORITY_INVALID);
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "refused");
    TestClient client;
    client.SetRequestMode(TestClient::kWatchRequests);
    client.WatchProgress(true);
    cef_browser_t* browser = Open(client, "about:blank");
    ASSERT_NE(browser, nullptr);
    TlsServer server(dir.path());
    ASSERT_TRUE(server.Ready()) << server.Output().toStdString();
    client.SetCertificateMode(accept ? TestClient::kChooseClientCertificate : TestClient::kRefuseCertificateErrors);
    Load(browser, server.Url());
    // Refused: the load fails, and nothing is recorded. Accepted: the question is recorded (each request
    // of the server's is put, the page's and its icon's), then the page loads.
    const auto starts = [](const std::string& prefix) {
      return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
    };
    const auto settled = [&] {
      const auto lines = client.Lines();
      if (!accept) return std::any_of(lines.begin(), lines.end(), starts("load_error:"));
      const auto question = std::find_if(lines.begin(), lines.end(), starts(asked));
      return question != lines.end() && std::any_of(question, lines.end(), starts("load_end:200"));
    };
    EXPECT_TRUE(PumpUntil(settled)) << ::testing::PrintToString(client.Lines());
    EXPECT_EQ(client.LinesStartingWith(asked).empty(), !accept);
    if (accept) {
      const auto steps = client.LinesStartingWith("progress:");
      EXPECT_NE(std::find(steps.begin(), steps.end(), "progress:0"), steps.end());
      ASSERT_FALSE(steps.empty());
      EXPECT_EQ(steps.back(), "progress:1");
    }
    EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
  }
}

}  // namespace
}  // namespace tmx::test
