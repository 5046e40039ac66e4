// The request context and the request handler through the real Qt WebEngine back end (label engine):
// a switch whose value holds a blank reaches Chromium whole; a resource the program answers later
// from the UI thread gets that answer; a login a server asks for goes to the request handler; a find
// reports its matches; a proxy set through the preferences carries the next request (a loopback proxy
// sees it, and its login goes to the handler too); a page's storage request goes to the handler; a
// preference the engine cannot carry is refused;
// a cookie Chromium refuses is reported refused; and a PDF print still running when its browser
// closes reports the file it wrote. Runs offscreen, without sandbox and GPU, in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include "tests/platform/engine/EngineQtTest.h"
#include "tests/platform/engine/EngineTestClient.h"
#include "tests/platform/engine/LoopbackHttp.h"

namespace tmx::test {
namespace {

// A loopback HTTP server on the GUI thread. As an origin server it serves a few pages ("/auth" asks
// for a Basic login of user "user", password "pass"); as a proxy (`proxy` true) it first asks for
// the same login, then answers every request with a page naming the address it was asked for. It
// keeps the request lines it saw.
class LoopbackServer {
 public:
  explicit LoopbackServer(bool proxy) : proxy_(proxy) {}
  int Port() const { return http_.Port(); }
  std::string Url(const std::string& path) const { return http_.Url(path); }
  const std::vector<std::string>& RequestLines() const { return lines_; }
  bool Saw(const std::string& request_line) const {
    for (const auto& line : lines_)
      if (line == request_line) return true;
    return false;
  }

 private:
  void Serve(const HttpRequest& request, QTcpSocket* socket) {
    lines_.push_back(request.line.toStdString());
    const QByteArray& target = request.target;
    const bool logged_in = request.Header(proxy_ ? "Proxy-Authorization" : "Authorization") ==
                           "Basic " + QByteArray("user:pass").toBase64().toStdString();
    QByteArray status = "200 OK", extra, body;
    if (proxy_ && !logged_in) {
      status = "407 Proxy Authentication Required";
      extra = "Proxy-Authenticate: Basic realm=\"tmx-proxy\"\r\n";
    } else if (proxy_) {
      body = "<!DOCTYPE html><title>proxied</title><script>console.log('proxied " + target + "');</script>";
    } else if (target == "/auth" && !logged_in) {
      status = "401 Unauthorized";
      extra = "WWW-Authenticate: Basic realm=\"tmx-site\"\r\n";
    } else if (target == "/auth") {
      body = "<!DOCTYPE html><script>console.log('logged in');</script>";
    } else if (target == "/quota") {
      body =
          "<!DOCTYPE html><script>navigator.webkitPersistentStorage.requestQuota(1048576,"
          " granted => console.log('granted ' + granted), error => console.log('refused'));</script>";
    } else if (target == "/fruit") {
      body = "<!DOCTYPE html><p>apple pear apple plum apple</p><script>console.log('fruit');</script>";
    } else {
      body = "<!DOCTYPE html><title>page</title><script>console.log('page " + target + "');</script>";
    }
    LoopbackHttp::Reply(socket, status, extra + "Content-Type: text/html; charset=utf-8\r\n", body);
  }

  const bool proxy_;
  std::vector<std::string> lines_;
  LoopbackHttp http_{[this](const HttpRequest& request, QTcpSocket* socket) { Serve(request, socket); }};
};

// The program's application object: adds a switch whose value holds a blank.
struct SwitchApp {
  using S = Counted<cef_app_t>;
  static cef_app_t* Make() {
    S* app = S::Make(nullptr);
    app->api.on_before_command_line_processing = [](cef_app_t*, const cef_string_t*,
                                                    cef_command_line_t* line) {
      U16 name("js-flags"), value("--harmony --expose-gc");
      cef_string_t name_v = name.View(), value_v = value.View();
      line->append_switch_with_value(line, &name_v, &value_v);
      Release(line);
    };
    return &app->api;
  }
};

// What the cookie and PDF callbacks saw.
std::vector<std::string>& Outcomes() {
  static std::vector<std::string> lines;
  return lines;
}

cef_set_cookie_callback_t* CookieOutcome() {
  auto* c = Counted<cef_set_cookie_callback_t>::Make(nullptr);
  c->api.on_complete = [](cef_set_cookie_callback_t*, int success) {
    Outcomes().push_back("cookie:" + std::to_string(success));
  };
  return &c->api;
}

cef_pdf_print_callback_t* PdfOutcome() {
  auto* c = Counted<cef_pdf_print_callback_t>::Make(nullptr);
  c->api.on_pdf_print_finished = [](cef_pdf_print_callback_t*, const cef_string_t*, int ok) {
    Outcomes().push_back("pdf:" + std::to_string(ok));
  };
  return &c->api;
}

bool WaitForOutcomes(size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (Outcomes().size() < count && std::chrono::steady_clock::now() < deadline) Pump();
  return Outcomes().size() >= count;
}

TEST(QtEngineNetwork, RequestsLoginsProxiesCookiesAndPrintsGiveTheirTrueOutcome) {
  QtEngineProcess process;
  QApplication app(process.argc, process.argv);
  ASSERT_STREQ(tmx_engine_backend(), "qt");
  tmx_engine_stats_t before = EngineStats();

  ASSERT_TRUE(process.StartEngine(SwitchApp::Make()));
  {
    LoopbackServer site(false);
    auto* host = new QWidget;
    host->resize(640, 480);
    host->show();
    const std::string info = "console:" + std::to_string(LOGSEVERITY_INFO) + ":";
    TestClient client;
    client.SetRequestMode(TestClient::kWatchRequests);
    cef_window_info_t window{};
    window.parent_window = reinterpret_cast<cef_window_handle_t>(host);
    window.bounds = {0, 0, host->width(), host->height()};
    U16 address(site.Url("/first"));
    cef_string_t address_v = address.View();
    ASSERT_EQ(cef_browser_host_create_browser(&window, client.Share(), &address_v, nullptr, nullptr, nullptr),
              1);
    ASSERT_TRUE(client.WaitFor(info + "page /first", Pump));
    cef_browser_t* browser = client.TakeBrowser();

    // The switch's value reached V8 whole: its second flag is in force.
    RunScript(browser, "console.log('gc is a ' + typeof gc)");
    ASSERT_TRUE(client.WaitFor(info + "gc is a function", Pump));

    // Answers given later from the UI thread count: a cancel stops the page, a continue loads it.
    client.SetRequestMode(TestClient::kCancelResourcesLater);
    Load(browser, site.Url("/cancelled"));
    ASSERT_TRUE(client.WaitFor("resource:" + site.Url("/cancelled") + "|", Pump) ||
                !client.LinesStartingWith("resource:" + site.Url("/cancelled")).empty());
    for (int i = 0; i < 40; ++i) Pump();
    EXPECT_FALSE(site.Saw("GET /cancelled HTTP/1.1")) << "a resource the program cancelled was fetched";
    client.SetRequestMode(TestClient::kContinueResourcesLater);
    Load(browser, site.Url("/continued"));
    ASSERT_TRUE(client.WaitFor(info + "page /continued", Pump));
    client.SetRequestMode(TestClient::kWatchRequests);

    // A site's login goes to the request handler, whose credentials reach the server.
    Load(browser, site.Url("/auth"));
    ASSERT_TRUE(client.WaitFor(info + "logged in", Pump));
    EXPECT_TRUE(client.Has("auth:0:127.0.0.1:" + std::to_string(site.Port()) + ":tmx-site"));

    // A page's request for storage goes to the request handler, whose grant reaches the page.
    Load(browser, site.Url("/quota"));
    ASSERT_TRUE(client.WaitFor(info + "granted 1048576", Pump));
    EXPECT_TRUE(client.Has("quota:1048576"));

    // A find reports its matches to the find handler.
    Load(browser, site.Url("/fruit"));
    ASSERT_TRUE(client.WaitFor(info + "fruit", Pump));
    cef_browser_host_t* browser_host = browser->get_host(browser);
    U16 apple("apple");
    cef_string_t apple_v = apple.View();
    // The page may not be laid out at its first console line: the find is asked again until it counts.
    for (int attempt = 0; attempt < 30 && !client.Has("find:3:1:1"); ++attempt) {
      browser_host->find(browser_host, &apple_v, 1, 0, 0);
      const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (std::chrono::steady_clock::now() < next && !client.Has("find:3:1:1")) Pump();
    }
    EXPECT_TRUE(client.Has("find:3:1:1")) << ::testing::PrintToString(client.LinesStartingWith("find:"));

    // A proxy set through the preferences carries the next request of a context that has not loaded
    // yet, and the proxy's login goes to the handler; a context that has loaded keeps its proxy and
    // says so, and a preference the engine cannot carry is answered not set.
    LoopbackServer proxy(true);
    cef_request_context_t* global = browser_host->get_request_context(browser_host);
    ASSERT_NE(global, nullptr);
    U16 proxy_name("proxy"), printing("printing.enabled");
    cef_string_t proxy_name_v = proxy_name.View(), printing_v = printing.View();
    EXPECT_EQ(global->can_set_preference(global, &proxy_name_v), 1);
    EXPECT_EQ(global->can_set_preference(global, &printing_v), 0);
    cef_value_t* no = cef_value_create();
    no->set_bool(no, 0);
    EXPECT_FALSE(SetPreference(global, "printing.enabled", no));
    EXPECT_EQ(global->has_preference(global, &printing_v), 0) << "a refused preference is not kept";
    const auto through =
        ProxyValue({{"mode", "fixed_servers"}, {"server", "127.0.0.1:" + std::to_string(proxy.Port())}});
    std::string error;
    through->base.add_ref(&through->base);
    EXPECT_FALSE(SetPreference(global, "proxy", through, &error)) << "the global context has loaded pages";
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(global->has_preference(global, &proxy_name_v), 0);
    Release(global);

    cef_request_context_settings_t context_settings{};
    context_settings.size = sizeof context_settings;
    cef_request_context_t* own = cef_request_context_create_context(&context_settings, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(
        SetPreference(own, "proxy", ProxyValue({{"mode", "pac_script"}, {"pac_url", "http://x/"}}), &error));
    EXPECT_FALSE(error.empty());
    through->base.add_ref(&through->base);
    ASSERT_TRUE(SetPreference(own, "proxy", through, &error)) << error;
    EXPECT_EQ(own->has_preference(own, &proxy_name_v), 1);
    TestClient proxied;
    proxied.SetRequestMode(TestClient::kWatchRequests);
    U16 far_page("http://tramontix.test/through-proxy");
    cef_string_t far_v = far_page.View();
    own->base.add_ref(&own->base);
    ASSERT_EQ(cef_browser_host_create_browser(&window, proxied.Share(), &far_v, nullptr, nullptr, own), 1);
    ASSERT_TRUE(proxied.WaitFor(info + "proxied http://tramontix.test/through-proxy", Pump))
        << ::testing::PrintToString(proxy.RequestLines());
    EXPECT_TRUE(proxy.Saw("GET http://tramontix.test/through-proxy HTTP/1.1"));
    EXPECT_TRUE(proxied.Has("auth:1:127.0.0.1:" + std::to_string(proxy.Port()) + ":tmx-proxy"));
    EXPECT_FALSE(SetPreference(own, "proxy", through)) << "loaded: its proxy stays";
    ASSERT_TRUE(CloseAndRelease(proxied, proxied.TakeBrowser(), Pump));
    Release(own);

    // A cookie Chromium refuses (secure, from a plain address) is reported refused; one it takes, set.
    cef_cookie_manager_t* cookies = cef_cookie_manager_get_global_manager(nullptr);
    U16 site_url("http://tramontix.test/"), name("tmx"), value("1");
    cef_string_t site_v = site_url.View();
    cef_cookie_t cookie{};
    cookie.name = name.View();
    cookie.value = value.View();
    cookie.secure = 1;
    ASSERT_EQ(cookies->set_cookie(cookies, &site_v, &cookie, CookieOutcome()), 1);
    ASSERT_TRUE(WaitForOutcomes(1));
    cookie.secure = 0;
    ASSERT_EQ(cookies->set_cookie(cookies, &site_v, &cookie, CookieOutcome()), 1);
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_EQ(Outcomes(), (std::vector<std::string>{"cookie:0", "cookie:1"}));
    Release(cookies);

    // A print still running when its browser closes reports the file it wrote.
    QTemporaryDir folder;
    const QString pdf = folder.filePath("page.pdf");
    U16 pdf_path(pdf.toStdString());
    cef_string_t pdf_v = pdf_path.View();
    cef_pdf_print_settings_t pdf_settings{};
    browser_host->print_to_pdf(browser_host, &pdf_v, &pdf_settings, PdfOutcome());
    Release(browser_host);
    ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
    ASSERT_TRUE(WaitForOutcomes(3));
    EXPECT_EQ(Outcomes().back(), "pdf:1");
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    delete host;
  }
  cef_shutdown();
  ExpectBalancedSince(before);
}

}  // namespace
}  // namespace tmx::test
