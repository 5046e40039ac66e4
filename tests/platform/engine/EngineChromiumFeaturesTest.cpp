// What the back end over Debian's Chromium carries beyond the page itself (label engine), through the
// engine's C API against the real child browser and a loopback HTTP server of the test's own: a served
// download lands where the download handler said, with progress and one completion, and a refused one
// is not fetched; a download cancelled through its item callback reports canceled and leaves no file;
// a PDF print writes a PDF and answers once, also when its browser closes while it runs; the request
// handler sees each navigation and resource, and its changes and cancels reach the server; a login a
// server asks for goes to it and the page loads with its credentials; a popup the life-span handler
// allows opens a second browser, which closes when its page closes itself, and a refused one does not;
// the operator's keys reach the keyboard handler before the page, which never sees a key it took; a
// find reports the page's matches and which one is selected, forward, backward and by case; a browser
// in a request context of its own keeps its cookies there, apart from the profile's; a file chooser the
// operator opens goes to the dialog handler, whose files reach the page.
// Every structure of both sides is gone after shut-down. Runs offscreen, one test per process.
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/engine/EngineChromiumFixture.h"
#include "tests/platform/engine/EngineTestCookies.h"
#include "tests/platform/engine/LoopbackHttp.h"

namespace tmx::test {
namespace {

// Pumps for `ms` milliseconds (to see that something does not happen).
void PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) Pump();
}

// Pumps until `count` lines start with `prefix`; false after a generous bound.
bool WaitUntilCount(TestClient& client, const std::string& prefix, size_t count) {
  return PumpUntil([&] { return client.LinesStartingWith(prefix).size() >= count; });
}

// The body of the served download: 300 KB that name their own offsets.
QByteArray DownloadBody() {
  QByteArray body;
  for (int i = 0; body.size() < 300 * 1024; ++i) body += "line " + QByteArray::number(i) + "\n";
  return body;
}

// A loopback HTTP server on the GUI thread:
//   /file   an attachment "report.txt" (DownloadBody), whole at once;
//   /slow   an attachment "slow.bin" of 20 MB that trickles out and never ends on its own;
//   /auth   asks for a Basic login of user "user", password "pass", then says "logged in";
//   /opener a page that logs "opener";  /popup a page that logs "popup page";
//   /keys   a page that logs "keys", then "page key <key>" for each key it sees;
//   /fruit  "apple pear apple plum apple" (and "apple" in a script), then logs "fruit";
//   /cookie sets the cookie "ctx", then logs "cookie set";
//   /upload a file input over the whole page that logs "files <name>:<size>,..." when files are chosen;
//   anything else: a page that logs "page <path>".
class SiteServer {
 public:
  std::string Url(const std::string& path) const { return http_.Url(path); }
  int Port() const { return http_.Port(); }
  // The last request for `path`; null when none came.
  const HttpRequest* Last(const std::string& path) const {
    auto it = requests_.find(path);
    return it == requests_.end() ? nullptr : &it->second;
  }

 private:
  void Serve(const HttpRequest& request, QTcpSocket* socket) {
    const QByteArray& path = request.target;
    requests_[path.toStdString()] = request;
    if (path == "/file")
      return LoopbackHttp::Reply(
          socket, "200 OK",
          "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"report.txt\"\r\n",
          DownloadBody());
    if (path == "/slow") return Trickle(socket);
    if (path == "/cookie")
      return LoopbackHttp::Reply(socket, "200 OK", "Content-Type: text/html\r\n",
                                 "<!DOCTYPE html><script>document.cookie = 'ctx=own; path=/';"
                                 "console.log('cookie set');</script>");
    if (path == "/upload")
      return LoopbackHttp::Reply(
          socket, "200 OK", "Content-Type: text/html\r\n",
          "<!DOCTYPE html><body style='margin:0'><input type=file id=f multiple "
          "style='position:fixed;left:0;top:0;width:100%;height:100%'><script>"
          "f.onchange = () => console.log('files ' + [...f.files].map(x => x.name + ':' + x.size).join(','));"
          "console.log('upload');</script>");
    if (path == "/fruit")
      return LoopbackHttp::Reply(socket, "200 OK", "Content-Type: text/html\r\n",
                                 "<!DOCTYPE html><p>apple pear <b>apple</b> plum apple</p>"
                                 "<script>const apple = 1; console.log('fruit');</script>");
    if (path == "/keys")
      return LoopbackHttp::Reply(socket, "200 OK", "Content-Type: text/html\r\n",
                                 "<!DOCTYPE html><script>document.addEventListener('keydown', e => "
                                 "console.log('page key ' + e.key)); console.log('keys');</script>");
    const bool logged_in =
        request.Header("Authorization") == "Basic " + QByteArray("user:pass").toBase64().toStdString();
    if (path == "/auth" && !logged_in)
      return LoopbackHttp::Reply(socket, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"tmx-site\"\r\n",
                                 "no");
    const QByteArray log = path == "/auth"     ? "logged in"
                           : path == "/opener" ? "opener"
                           : path == "/popup"  ? "popup page"
                                               : "page " + path;
    LoopbackHttp::Reply(socket, "200 OK", "Content-Type: text/html; charset=utf-8\r\n",
                        "<!DOCTYPE html><title>" + log + "</title><p>" + log + "</p><script>console.log('" +
                            log + "');</script>");
  }

  // 20 MB announced, 64 KB at first and 16 KB every 100 ms after: the download is still running when
  // the test cancels it.
  static void Trickle(QTcpSocket* socket) {
    socket->write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"slow.bin\"\r\nContent-Length: 20971520\r\n\r\n");
    socket->write(QByteArray(64 * 1024, 'x'));
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket,
                     [socket] { socket->write(QByteArray(16 * 1024, 'y')); });
    timer->start(100);
  }

  std::map<std::string, HttpRequest> requests_;
  LoopbackHttp http_{[this](const HttpRequest& request, QTcpSocket* socket) { Serve(request, socket); }};
};

// What the PDF callbacks were told, in order.
std::vector<std::string>& PdfOutcomes() {
  static std::vector<std::string> lines;
  return lines;
}

cef_pdf_print_callback_t* PdfOutcome() {
  auto* c = Counted<cef_pdf_print_callback_t>::Make(nullptr);
  c->api.on_pdf_print_finished = [](cef_pdf_print_callback_t*, const cef_string_t* path, int ok) {
    PdfOutcomes().push_back(std::to_string(ok) + ":" + Utf8(path));
  };
  return &c->api;
}

class ChromiumFeatures : public ChromiumFixture {
 public:
  ChromiumFeatures() { every_process_reaped_ = true; }

 protected:
  void SetUp() override {
    ChromiumFixture::SetUp();
    ASSERT_TRUE(folder_.isValid());
    site_ = std::make_unique<SiteServer>();
  }
  void TearDown() override {
    site_.reset();
    ChromiumFixture::TearDown();
  }

  // A browser at `path` of the site, once the page has said so.
  cef_browser_t* OpenAt(TestClient& client, const std::string& path, const std::string& says) {
    cef_browser_t* browser = Open(client, site_->Url(path));
    EXPECT_TRUE(client.WaitFor(info_ + says, Pump));
    return browser;
  }

  // The widget that shows the browser's page.
  static QWidget* ViewOf(cef_browser_t* browser) {
    cef_browser_host_t* host = browser->get_host(browser);
    auto* view = reinterpret_cast<QWidget*>(host->get_window_handle(host));
    Release(host);
    return view;
  }

  static void PrintToPdf(cef_browser_t* browser, const QString& path) {
    cef_browser_host_t* host = browser->get_host(browser);
    U16 file(path.toStdString());
    cef_string_t file_v = file.View();
    cef_pdf_print_settings_t settings{};
    host->print_to_pdf(host, &file_v, &settings, PdfOutcome());
    Release(host);
  }

  // Files the child left in the back end's download folder, once it has had time to drop them.
  QStringList Staged() const {
    const QDir folder(cache_.path() + "/chromium/downloads");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!folder.entryList(QDir::Files | QDir::Hidden).isEmpty() &&
           std::chrono::steady_clock::now() < deadline)
      Pump();
    return folder.entryList(QDir::Files | QDir::Hidden);
  }

  QTemporaryDir folder_;
  std::unique_ptr<SiteServer> site_;
};

TEST_F(ChromiumFeatures, ServedDownloadLandsWhereTheHandlerSaidAndARefusedOneIsNotFetched) {
  TestClient client;
  client.SetDownloadMode(TestClient::kContinueDownloads);
  client.SetDownloadDir(folder_.path().toStdString() + "/");
  cef_browser_t* browser = OpenAt(client, "/start", "page /start");
  ASSERT_NE(browser, nullptr);

  const std::string saved = folder_.path().toStdString() + "/report.txt";
  Load(browser, site_->Url("/file"));
  ASSERT_TRUE(client.WaitFor("download:100:1:" + saved, Pump)) << ::testing::PrintToString(client.Lines());
  EXPECT_TRUE(client.Has("can_download:" + site_->Url("/file")));
  EXPECT_TRUE(client.Has("before_download:report.txt"));
  const auto reports = client.LinesStartingWith("download");
  EXPECT_EQ(std::count(reports.begin(), reports.end(), "download:100:1:" + saved), 1) << "one completion";
  EXPECT_EQ(client.LinesStartingWith("download:100:1:").size(), 1u);
  QFile file(QString::fromStdString(saved));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), DownloadBody());
  EXPECT_TRUE(Staged().isEmpty()) << Staged().join(",").toStdString();
  // The page the download came from stays.
  RunScript(browser, "console.log('still ' + location.pathname)");
  EXPECT_TRUE(client.WaitFor(info_ + "still /start", Pump));

  // Refused by can_download: not offered, not written; the child's own copy is dropped.
  client.SetDownloadMode(TestClient::kRefuseDownloads);
  QFile::remove(QString::fromStdString(saved));
  Load(browser, site_->Url("/file"));
  ASSERT_TRUE(client.WaitFor("can_download:" + site_->Url("/file"), Pump));
  PumpFor(1500);
  EXPECT_EQ(client.LinesStartingWith("before_download:").size(), 1u);
  EXPECT_EQ(client.LinesStartingWith("download:100:1:").size(), 1u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(saved)));
  EXPECT_TRUE(Staged().isEmpty()) << Staged().join(",").toStdString();

  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumFeatures, DownloadCancelledThroughItsCallbackReportsCanceledAndLeavesNoFile) {
  TestClient client;
  client.SetDownloadMode(TestClient::kCancelWhenStarted);
  client.SetDownloadDir(folder_.path().toStdString() + "/");
  cef_browser_t* browser = OpenAt(client, "/start", "page /start");
  ASSERT_NE(browser, nullptr);

  const std::string path = folder_.path().toStdString() + "/slow.bin";
  Load(browser, site_->Url("/slow"));
  ASSERT_TRUE(client.WaitFor("download_canceled:" + path, Pump)) << ::testing::PrintToString(client.Lines());
  EXPECT_TRUE(client.Has("before_download:slow.bin"));
  PumpFor(500);
  EXPECT_EQ(client.LinesStartingWith("download_canceled:").size(), 1u);
  EXPECT_TRUE(client.LinesStartingWith("download:100:1:").empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  EXPECT_TRUE(Staged().isEmpty()) << Staged().join(",").toStdString();

  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumFeatures, PdfPrintWritesAPdfAndAnswersOnceAlsoWhenItsBrowserClosesMeanwhile) {
  TestClient client;
  cef_browser_t* browser = OpenAt(client, "/printed", "page /printed");
  ASSERT_NE(browser, nullptr);

  const QString first = folder_.filePath("first.pdf");
  PrintToPdf(browser, first);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (PdfOutcomes().empty() && std::chrono::steady_clock::now() < deadline) Pump();
  ASSERT_EQ(PdfOutcomes(), std::vector<std::string>{"1:" + first.toStdString()});
  QFile pdf(first);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));

  // Asked, then the browser closes at once: the print's own outcome comes, once.
  const QString second = folder_.filePath("second.pdf");
  PrintToPdf(browser, second);
  ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
  while (PdfOutcomes().size() < 2 && std::chrono::steady_clock::now() < deadline) Pump();
  PumpFor(500);
  ASSERT_EQ(PdfOutcomes().size(), 2u);
  EXPECT_EQ(PdfOutcomes().back(), "1:" + second.toStdString());
  EXPECT_GT(QFileInfo(second).size(), 4);
}

TEST_F(ChromiumFeatures, RequestHandlerSeesNavigationsAndResourcesChangesOrCancelsThemAndAnswersLogins) {
  TestClient client;
  client.SetRequestMode(TestClient::kWatchRequests);
  cef_browser_t* browser = OpenAt(client, "/start", "page /start");
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(client.Has("browse:" + site_->Url("/start"))) << ::testing::PrintToString(client.Lines());
  EXPECT_FALSE(client.LinesStartingWith("resource:" + site_->Url("/start") + "|").empty());

  // A server's login goes to the request handler; the page loads with its credentials.
  Load(browser, site_->Url("/auth"));
  ASSERT_TRUE(client.WaitFor(info_ + "logged in", Pump)) << ::testing::PrintToString(client.Lines());
  EXPECT_EQ(client.LinesStartingWith("auth:"),
            std::vector<std::string>{"auth:0:127.0.0.1:" + std::to_string(site_->Port()) + ":tmx-site"});

  // The program's changes of a request reach the server.
  client.SetRequestMode(TestClient::kRewriteRequests);
  client.SetReferrer(site_->Url("/referrer"));
  Load(browser, site_->Url("/changed"));
  ASSERT_TRUE(client.WaitFor(info_ + "page /changed", Pump));
  const HttpRequest* changed = site_->Last("/changed");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->Header("X-Tmx"), "1");
  EXPECT_EQ(changed->Header("User-Agent"), "TmxTest/1");
  EXPECT_EQ(changed->Header("Referer"), site_->Url("/referrer"));

  // A request the program cancels never reaches the server, and the page that was there stays.
  client.SetRequestMode(TestClient::kCancelResources);
  Load(browser, site_->Url("/cancelled"));
  ASSERT_TRUE(client.WaitFor("browse:" + site_->Url("/cancelled"), Pump));
  PumpFor(1000);
  EXPECT_EQ(site_->Last("/cancelled"), nullptr);
  client.SetRequestMode(TestClient::kWatchRequests);
  RunScript(browser, "console.log('still ' + location.pathname)");
  EXPECT_TRUE(client.WaitFor(info_ + "still /changed", Pump));

  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumFeatures, PopupOpensASecondBrowserOnlyWhenTheLifeSpanHandlerAllowsIt) {
  TestClient client;
  cef_browser_t* browser = OpenAt(client, "/opener", "opener");
  ASSERT_NE(browser, nullptr);

  // Refused: asked, and no browser comes of it.
  RunScript(browser, "window.open('" + site_->Url("/popup") + "', '_blank')");
  ASSERT_TRUE(client.WaitFor("popup:" + site_->Url("/popup"), Pump))
      << ::testing::PrintToString(client.Lines());
  PumpFor(1500);
  EXPECT_EQ(client.LinesStartingWith("after_created").size(), 1u);
  EXPECT_FALSE(client.Has(info_ + "popup page"));

  // Allowed: a second browser over the popup's page, with its own view, closed on its own.
  client.AllowPopups(true);
  RunScript(browser, "window.open('" + site_->Url("/popup") + "', 'named')");
  ASSERT_TRUE(WaitUntilCount(client, "after_created", 2)) << ::testing::PrintToString(client.Lines());
  cef_browser_t* popup = client.TakeBrowser();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->is_popup(popup), 1);
  EXPECT_NE(popup->get_identifier(popup), browser->get_identifier(browser));
  cef_browser_host_t* popup_host = popup->get_host(popup);
  cef_browser_host_t* opener_host = browser->get_host(browser);
  EXPECT_NE(popup_host->get_window_handle(popup_host), opener_host->get_window_handle(opener_host));
  Release(opener_host);
  RunScript(popup, "console.log('in popup ' + location.pathname)");
  EXPECT_TRUE(client.WaitFor(info_ + "in popup /popup", Pump)) << ::testing::PrintToString(client.Lines());

  // The named window opened again is the same popup, navigated: no new popup, and the next one is
  // offered with its own address.
  RunScript(browser, "window.open('" + site_->Url("/again") + "', 'named')");
  ASSERT_TRUE(client.WaitFor(info_ + "page /again", Pump)) << ::testing::PrintToString(client.Lines());
  PumpFor(1500);
  client.AllowPopups(false);
  RunScript(browser, "window.open('" + site_->Url("/third") + "', '_blank')");
  ASSERT_TRUE(WaitUntilCount(client, "popup:", 3));
  EXPECT_EQ(client.LinesStartingWith("popup:").back(), "popup:" + site_->Url("/third"));
  EXPECT_EQ(client.LinesStartingWith("after_created").size(), 2u);

  // The popup closes itself: its browser closes in the engine's order.
  Release(popup_host);
  RunScript(popup, "window.close()");
  ASSERT_TRUE(client.WaitFor("do_close", Pump));
  ASSERT_TRUE(client.WaitFor("before_close", Pump));
  Release(popup);
  cef_browser_host_t* host = browser->get_host(browser);
  host->close_browser(host, 1);
  Release(host);
  Release(browser);
  ASSERT_TRUE(WaitUntilCount(client, "before_close", 2));
}

TEST_F(ChromiumFeatures, OperatorsKeysReachTheKeyboardHandlerBeforeThePage) {
  TestClient client;  // its keyboard handler records each key and takes K
  cef_browser_t* browser = OpenAt(client, "/keys", "keys");
  ASSERT_NE(browser, nullptr);
  QWidget* view = ViewOf(browser);
  ASSERT_NE(view, nullptr);
  for (const auto& [key, text] : {std::pair{Qt::Key_K, "k"}, std::pair{Qt::Key_J, "j"}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
  }
  ASSERT_TRUE(client.WaitFor(info_ + "page key j", Pump)) << ::testing::PrintToString(client.Lines());
  EXPECT_EQ(client.LinesStartingWith("key:"), (std::vector<std::string>{"key:75", "key:74"}));
  EXPECT_TRUE(client.LinesStartingWith(info_ + "page key k").empty())
      << "the page saw a key the program took";

  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumFeatures, FindCountsTheVisibleMatchesAndTellsWhichOneIsSelected) {
  TestClient client;
  cef_browser_t* browser = OpenAt(client, "/fruit", "fruit");
  ASSERT_NE(browser, nullptr);
  cef_browser_host_t* host = browser->get_host(browser);
  const auto find = [&](const std::string& text, bool forward, bool match_case, const std::string& expected) {
    const size_t before = client.LinesStartingWith("find:").size();
    U16 needle(text);
    cef_string_t needle_v = needle.View();
    host->find(host, &needle_v, forward, match_case, 1);
    EXPECT_TRUE(WaitUntilCount(client, "find:", before + 1));
    const auto lines = client.LinesStartingWith("find:");
    EXPECT_EQ(lines.back(), expected) << text << (forward ? " forward" : " backward");
  };
  // count:selected:final. The script's "apple" is no match; the selection moves and wraps.
  find("apple", true, false, "find:3:1:1");
  find("apple", true, false, "find:3:2:1");
  find("apple", true, false, "find:3:3:1");
  find("apple", true, false, "find:3:1:1");
  find("apple", false, false, "find:3:3:1");
  find("APPLE", true, false, "find:3:1:1");
  // Stopping with the selection cleared leaves nothing selected.
  host->stop_finding(host, 1);
  RunScript(browser, "console.log('selected [' + window.getSelection().toString() + ']')");
  EXPECT_TRUE(client.WaitFor(info_ + "selected []", Pump));
  find("APPLE", true, true, "find:0:0:1");
  Release(host);

  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumFeatures, RequestContextOfItsOwnKeepsItsCookiesApartFromTheProfiles) {
  cef_request_context_settings_t context_settings{};
  context_settings.size = sizeof context_settings;
  cef_request_context_t* own = cef_request_context_create_context(&context_settings, nullptr);
  ASSERT_NE(own, nullptr);
  TestClient in_own;
  cef_window_info_t window{};
  window.parent_window = reinterpret_cast<cef_window_handle_t>(host_);
  U16 cookie_page(site_->Url("/cookie"));
  cef_string_t cookie_v = cookie_page.View();
  own->base.add_ref(&own->base);
  ASSERT_EQ(cef_browser_host_create_browser(&window, in_own.Share(), &cookie_v, nullptr, nullptr, own), 1);
  ASSERT_TRUE(in_own.WaitFor(info_ + "cookie set", Pump));
  cef_browser_t* own_browser = in_own.TakeBrowser();

  // The page's cookie is in its context, not in the profile; a page of the profile at the same address
  // does not see it, and a cookie set through the profile's manager stays out of the own context.
  cef_cookie_manager_t* own_cookies = own->get_cookie_manager(own, nullptr);
  cef_cookie_manager_t* global_cookies = cef_cookie_manager_get_global_manager(nullptr);
  EXPECT_EQ(WaitForCookies(own_cookies, {"ctx"}, Pump), std::vector<std::string>{"ctx"});
  EXPECT_TRUE(CookieNames(global_cookies, Pump).empty());
  TestClient in_profile;
  cef_browser_t* profile_browser = OpenAt(in_profile, "/start", "page /start");
  ASSERT_NE(profile_browser, nullptr);
  RunScript(profile_browser, "console.log('cookies [' + document.cookie + ']')");
  EXPECT_TRUE(in_profile.WaitFor(info_ + "cookies []", Pump));
  U16 site(site_->Url("/")), name("profile"), value("1");
  cef_string_t site_v = site.View();
  cef_cookie_t cookie{};
  cookie.name = name.View();
  cookie.value = value.View();
  ASSERT_EQ(global_cookies->set_cookie(global_cookies, &site_v, &cookie, nullptr), 1);
  EXPECT_EQ(WaitForCookies(global_cookies, {"profile"}, Pump), std::vector<std::string>{"profile"});
  EXPECT_EQ(CookieNames(own_cookies, Pump), std::vector<std::string>{"ctx"});
  Release(own_cookies);
  Release(global_cookies);

  EXPECT_TRUE(CloseAndRelease(in_profile, profile_browser, Pump));
  EXPECT_TRUE(CloseAndRelease(in_own, own_browser, Pump));
  Release(own);
}

TEST_F(ChromiumFeatures, FileChooserGoesToTheDialogHandlerAndItsFilesReachThePage) {
  QFile a(folder_.filePath("a.txt")), b(folder_.filePath("b.txt"));
  ASSERT_TRUE(a.open(QIODevice::WriteOnly) && a.write("one") == 3 && b.open(QIODevice::WriteOnly) &&
              b.write("four") == 4);
  a.close();
  b.close();
  TestClient client;
  client.ChooseFiles({a.fileName().toStdString(), b.fileName().toStdString()});
  cef_browser_t* browser = OpenAt(client, "/upload", "upload");
  ASSERT_NE(browser, nullptr);
  QWidget* view = ViewOf(browser);
  ASSERT_NE(view, nullptr);

  // The operator clicks the input: no window opens, the handler chooses, the page gets the files.
  const QPointF middle(view->width() / 2.0, view->height() / 2.0);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, middle, view->mapToGlobal(middle), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &click);
  }
  ASSERT_TRUE(client.WaitFor(info_ + "files a.txt:3,b.txt:4", Pump))
      << ::testing::PrintToString(client.Lines());
  EXPECT_EQ(client.LinesStartingWith("file_dialog:"),
            std::vector<std::string>{"file_dialog:" + std::to_string(FILE_DIALOG_OPEN_MULTIPLE)});

  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

}  // namespace
}  // namespace tmx::test
