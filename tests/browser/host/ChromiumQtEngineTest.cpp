// The browser component on the real engine (label engine): a TChromium in a
// TCEFWindowParent opens a page from a loopback HTTP server, which sees the
// component's custom header; the page's console lines and title come back
// as events, JavaScript runs in its main frame, and closing goes through
// OnClose and OnBeforeClose. Offscreen, without sandbox and GPU.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "browser/host/CEFWinControl.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/ChromiumCore.h"
#include "tests/browser/host/EngineTestSupport.h"
#include "tests/platform/engine/QtEventPump.h"

// Qt WebEngine 6.4 frees some of its own objects with a mismatched size; that
// one check is off in this process (see the engine library's Qt tests).
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

namespace tmx {
namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Loopback page</title></head><body>"
    "<script>console.log('page ready'); console.warn('second line');</script></body></html>";

// Answers every request with the page and keeps the request heads.
class LoopbackServer {
 public:
  LoopbackServer() {
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Answer(socket); });
      }
    });
    FServer.listen(QHostAddress::LocalHost, 0);
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(FServer.serverPort()) + "/page.html";
  }
  const std::vector<std::string>& Requests() const { return FRequests; }

 private:
  void Answer(QTcpSocket* aSocket) {
    const std::string head = aSocket->readAll().toStdString();
    FRequests.push_back(head);
    const std::string body = head.rfind("GET /page.html", 0) == 0 ? kPage : "";
    const std::string status = body.empty() ? "404 Not Found" : "200 OK";
    const std::string response = "HTTP/1.1 " + status +
                                 "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                                 "Content-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body;
    aSocket->write(response.data(), static_cast<qint64>(response.size()));
    aSocket->disconnectFromHost();
  }

  QTcpServer FServer;
  std::vector<std::string> FRequests;
};

using test::PumpUntil;

bool Contains(const std::vector<std::string>& aLines, const std::string& aLine) {
  return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
}

TEST(ChromiumQtEngine, BrowserInWindowParentLoadsRunsScriptAndReports) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The engine starts first, as in the program, and brings the toolkit's
  // application object with it.
  QTemporaryDir cache;
  TCefApplicationCore app;
  StartEngine(app, cache);
  if (HasFatalFailure()) return;
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);

  LoopbackServer server;
  std::vector<std::string> lines;
  bool created = false;
  bool closing = false;
  bool closed = false;
  {
    QWidget form;
    form.resize(800, 600);
    auto* parent = new TCEFWindowParent(&form);
    parent->setGeometry(0, 0, 800, 600);
    form.show();

    TChromium chromium(nullptr);
    chromium.SetDefaultUrl(server.Url());
    chromium.SetCustomHeaderName("X-Tmx");
    chromium.SetCustomHeaderValue("sim");
    chromium.OnAfterCreated = [&](TObject*, const Ref<ICefBrowser>&) { created = true; };
    chromium.OnConsoleMessage = [&](TObject*, const Ref<ICefBrowser>&, std::uint32_t,
                                    const std::string& aText, const std::string&, int,
                                    bool&) { lines.push_back("console:" + aText); };
    chromium.OnTitleChange = [&](TObject*, const Ref<ICefBrowser>&, const std::string& aTitle) {
      lines.push_back("title:" + aTitle);
    };
    chromium.OnClose = [&](TObject*, const Ref<ICefBrowser>&, TCefCloseBrowserAction& aAction) {
      closing = true;
      aAction = cbaClose;
    };
    chromium.OnBeforeClose = [&](TObject*, const Ref<ICefBrowser>&) { closed = true; };
    // The view's events reach the component first; one kind is kept from it.
    const auto kept = static_cast<QEvent::Type>(QEvent::User + 1);
    int seen = 0;
    chromium.OnBrowserCompMsg = [&](TObject*, QEvent* aEvent, bool& aHandled) {
      if (aEvent->type() < QEvent::User) return;
      ++seen;
      aHandled = aEvent->type() == kept;
    };

    ASSERT_TRUE(chromium.CreateBrowser(parent));
    ASSERT_TRUE(PumpUntil([&] { return created && chromium.Initialized(); }));
    EXPECT_FALSE(chromium.IsOSR());
    EXPECT_NE(parent->ChildWindowHandle(), 0u) << "the browser's view is the host's child";
    EXPECT_EQ(parent->ChildWindowHandle(), chromium.WindowHandle());
    parent->resize(640, 480);
    auto* view = reinterpret_cast<QWidget*>(parent->ChildWindowHandle());
    EXPECT_EQ(view->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(chromium.BrowserHandle(), chromium.WindowHandle());
    QEvent passed(QEvent::User);
    QEvent stopped(kept);
    QCoreApplication::sendEvent(view, &passed);
    EXPECT_TRUE(QCoreApplication::sendEvent(view, &stopped));
    EXPECT_EQ(seen, 2);

    ASSERT_TRUE(PumpUntil([&] { return Contains(lines, "console:second line"); }));
    EXPECT_TRUE(Contains(lines, "console:page ready"));
    EXPECT_TRUE(Contains(lines, "title:Loopback page"));

    chromium.ExecuteJavaScript("console.log('from test ção'); document.title = 'Depois';", "about:blank");
    ASSERT_TRUE(PumpUntil([&] { return Contains(lines, "title:Depois"); }));
    EXPECT_TRUE(PumpUntil([&] { return Contains(lines, "console:from test ção"); }));

    // Zoom through the table: 110 % is found again through the engine's level.
    chromium.SetZoomPct(110);
    EXPECT_TRUE(PumpUntil([&] { return chromium.ZoomStep() == 7; }));
    chromium.DecZoomStep();
    EXPECT_TRUE(PumpUntil([&] { return chromium.ZoomStep() == 6; }));

    TMemoryStream bitmap;
    ASSERT_TRUE(chromium.SaveAsBitmapStream(&bitmap));
    EXPECT_EQ(bitmap.Size(), 54 + 640 * 480 * 4);
    EXPECT_EQ(bitmap.Position(), 0);

    ASSERT_FALSE(server.Requests().empty());
    EXPECT_NE(server.Requests().front().find("X-Tmx: sim\r\n"), std::string::npos)
        << server.Requests().front();

    chromium.CloseBrowser(true);
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_TRUE(closing);
    EXPECT_FALSE(chromium.Initialized());
    EXPECT_FALSE(chromium.HasClientHandler());
  }
  app.ShutDown();
}

}  // namespace
}  // namespace tmx
