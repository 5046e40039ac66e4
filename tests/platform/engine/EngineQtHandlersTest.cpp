// The handler families through the real Qt WebEngine back end (label engine): a page served over
// loopback HTTP calls alert, confirm and prompt and goes on writing console lines with no window
// opened, and the request handler sees every resource the page loads and changes the headers the
// server receives, a browser made in a request context of its own keeps its cookies there, keys reach
// the keyboard handler before the page, and a crashed renderer is reported. Runs offscreen, without
// sandbox and GPU, in a process of its own.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include "tests/platform/engine/EngineQtTest.h"
#include "tests/platform/engine/EngineTestClient.h"
#include "tests/platform/engine/EngineTestCookies.h"
#include "tests/platform/engine/LoopbackHttp.h"

namespace tmx::test {
namespace {

constexpr char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Dialogs</title><script src="/app.js"></script></head>
<body><p>Dialogs and resources.</p>
<script>
console.log("before dialogs");
alert("hello");
const sure = confirm("sure?");
const name = prompt("name", "nobody");
console.log("after dialogs confirm=" + sure + " prompt=" + name);
</script></body></html>)";

// A loopback HTTP server on the GUI thread: serves the page and its script, and keeps the headers
// of each request by path.
class PageServer {
 public:
  std::string Url(const std::string& path) const { return http_.Url(path); }
  // The value of `header` in the last request for `path` (names compare without case).
  std::string Header(const std::string& path, const std::string& header) {
    auto it = requests_.find(path);
    if (it == requests_.end()) return "<no request>";
    for (const auto& [name, value] : it->second.headers) {
      if (QString::fromStdString(name).compare(QString::fromStdString(header), Qt::CaseInsensitive) == 0)
        return value;
    }
    return "<absent>";
  }
  bool Saw(const std::string& path) const { return requests_.count(path) != 0; }

 private:
  void Serve(const HttpRequest& request, QTcpSocket* socket) {
    const std::string path = request.target.toStdString();
    requests_[path] = request;
    QByteArray body;
    QByteArray type = "text/html; charset=utf-8";
    if (path == "/") {
      body = kPage;
    } else if (path == "/cookie") {
      body =
          "<!DOCTYPE html><script>document.cookie = 'ctx=own; path=/'; console.log('cookie set');</script>";
    } else if (path == "/app.js") {
      body = "console.log('script ran');";
      type = "application/javascript";
    }
    LoopbackHttp::Reply(socket, body.isEmpty() ? "404 Not Found" : "200 OK", "Content-Type: " + type + "\r\n", body);
  }

  std::map<std::string, HttpRequest> requests_;
  LoopbackHttp http_{[this](const HttpRequest& request, QTcpSocket* socket) { Serve(request, socket); }};
};

bool AnyDialogWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QDialog*>(w) && w->isVisible()) return true;
  }
  return false;
}

TEST(QtEngineHandlers, DialogsNeverStopThePageRequestsPassTheHandlerAndContextsKeepTheirCookies) {
  QtEngineProcess process;
  QApplication app(process.argc, process.argv);
  ASSERT_STREQ(tmx_engine_backend(), "qt");
  tmx_engine_stats_t before = EngineStats();

  ASSERT_TRUE(process.StartEngine());
  {
    PageServer server;
    auto* host = new QWidget;
    host->resize(640, 480);
    host->show();
    const std::string info = "console:" + std::to_string(LOGSEVERITY_INFO) + ":";
    const std::string chrome_major = std::to_string(cef_version_info(CEF_VERSION_INFO_CHROME_MAJOR));
    const std::string plain_agent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" + chrome_major +
        ".0.0.0 Safari/537.36";

    // No dialog handler: the page is answered without a window and goes on.
    TestClient client;
    client.SetRequestMode(TestClient::kRewriteRequests);
    // The engine refuses a referrer of another origin than the page's.
    client.SetReferrer(server.Url("/referrer"));
    cef_window_info_t window{};
    window.parent_window = reinterpret_cast<cef_window_handle_t>(host);
    window.bounds = {0, 0, host->width(), host->height()};
    U16 address(server.Url("/"));
    cef_string_t address_v = address.View();
    ASSERT_EQ(cef_browser_host_create_browser(&window, client.Share(), &address_v, nullptr, nullptr, nullptr),
              1);
    ASSERT_TRUE(client.WaitFor(info + "after dialogs confirm=false prompt=null", Pump));
    EXPECT_TRUE(client.Has(info + "before dialogs"));
    EXPECT_TRUE(client.Has(info + "script ran"));
    EXPECT_FALSE(AnyDialogWindow());

    // The handler saw the navigation and each resource, with the engine's plain Chromium agent text.
    EXPECT_TRUE(client.Has("browse:" + server.Url("/")));
    const std::string seen = "resource:" + server.Url("/app.js") + "|User-Agent=" + plain_agent + ";";
    EXPECT_FALSE(client.LinesStartingWith(seen).empty())
        << "lines: " << ::testing::PrintToString(client.Lines());
    EXPECT_FALSE(client.LinesStartingWith("resource:" + server.Url("/") + "|").empty());
    // ... and its changes reached the server.
    EXPECT_EQ(server.Header("/app.js", "X-Tmx"), "1");
    EXPECT_EQ(server.Header("/app.js", "User-Agent"), "TmxTest/1");
    EXPECT_EQ(server.Header("/app.js", "Referer"), server.Url("/referrer"));
    EXPECT_EQ(server.Header("/", "X-Tmx"), "1");

    // A handler that answers: the page gets its answers.
    client.SetDialogMode(TestClient::kAnswerDialogs);
    client.SetRequestMode(TestClient::kWatchRequests);
    cef_browser_t* browser = client.TakeBrowser();
    browser->reload(browser);
    ASSERT_TRUE(client.WaitFor(info + "after dialogs confirm=true prompt=typed", Pump));
    EXPECT_EQ(client.LinesStartingWith("dialog:").size(), 3u);
    EXPECT_EQ(server.Header("/app.js", "X-Tmx"), "<absent>");
    EXPECT_EQ(server.Header("/app.js", "User-Agent"), plain_agent);

    // A cancelled resource is not fetched.
    client.SetRequestMode(TestClient::kCancelResources);
    client.SetDialogMode(TestClient::kNoDialogHandler);
    U16 missing(server.Url("/cancelled"));
    cef_string_t missing_v = missing.View();
    cef_frame_t* frame = browser->get_main_frame(browser);
    frame->load_url(frame, &missing_v);
    ASSERT_TRUE(
        client.WaitFor("resource:" + server.Url("/cancelled") + "|User-Agent=" + plain_agent + ";", Pump));
    for (int i = 0; i < 20; ++i) Pump();
    EXPECT_FALSE(server.Saw("/cancelled"));

    Release(frame);
    ASSERT_TRUE(CloseAndRelease(client, browser, Pump));

    // A browser in a request context of the program's own keeps its cookies there.
    cef_request_context_settings_t context_settings{};
    context_settings.size = sizeof context_settings;
    cef_request_context_t* own = cef_request_context_create_context(&context_settings, nullptr);
    ASSERT_NE(own, nullptr);
    TestClient in_own;
    U16 cookie_page(server.Url("/cookie"));
    cef_string_t cookie_v = cookie_page.View();
    own->base.add_ref(&own->base);
    ASSERT_EQ(cef_browser_host_create_browser(&window, in_own.Share(), &cookie_v, nullptr, nullptr, own), 1);
    ASSERT_TRUE(in_own.WaitFor(info + "cookie set", Pump));
    cef_browser_t* own_browser = in_own.TakeBrowser();
    cef_browser_host_t* own_host = own_browser->get_host(own_browser);
    cef_request_context_t* reported = own_host->get_request_context(own_host);
    own->base.add_ref(&own->base);
    EXPECT_EQ(reported->is_same(reported, own), 1);
    Release(reported);
    Release(own_host);
    cef_cookie_manager_t* own_cookies = own->get_cookie_manager(own, nullptr);
    cef_cookie_manager_t* global_cookies = cef_cookie_manager_get_global_manager(nullptr);
    EXPECT_EQ(WaitForCookies(own_cookies, {"ctx"}, Pump), std::vector<std::string>{"ctx"});
    EXPECT_TRUE(CookieNames(global_cookies, Pump).empty());
    Release(own_cookies);
    Release(global_cookies);
    // Keys pressed in the page reach the keyboard handler first.
    cef_browser_host_t* key_host = own_browser->get_host(own_browser);
    auto* own_view = reinterpret_cast<QWidget*>(key_host->get_window_handle(key_host));
    Release(key_host);
    ASSERT_NE(own_view, nullptr);
    QWidget* input = own_view->focusProxy() ? own_view->focusProxy() : own_view;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
    QApplication::sendEvent(input, &press);
    EXPECT_TRUE(in_own.WaitFor("key:" + std::to_string('K'), Pump));

    // A renderer that crashes is noticed through the request handler.
    in_own.SetRequestMode(TestClient::kWatchRequests);
    cef_frame_t* own_frame = own_browser->get_main_frame(own_browser);
    U16 crash("chrome://crash");
    cef_string_t crash_v = crash.View();
    own_frame->load_url(own_frame, &crash_v);
    EXPECT_TRUE(in_own.WaitFor("renderer_terminated:" + std::to_string(TS_PROCESS_CRASHED), Pump));
    Release(own_frame);
    ASSERT_TRUE(CloseAndRelease(in_own, own_browser, Pump));
    Release(own);
    delete host;
    cef_shutdown();
  }
  ExpectBalancedSince(before);
}

}  // namespace
}  // namespace tmx::test
