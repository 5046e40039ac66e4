// The console window over the engine library's fake back end: the connect
// and monitor timers from the browser's creation to the monitored session,
// the injection again after a new page load, and the order of the shut-down
// (also when the engine never reports the browser's end); the QR code in its
// own window for the desktop login, and the network settings applied to the
// window's browser.
#include "automation/FrmConsole.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <future>
#include <thread>

#include "AutomationFakes.h"
#include "automation/FrmConfigNetWork.h"
#include "automation/FrmQRCode.h"
#include "automation/RAzaver.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/ChromiumCore.h"

namespace tmx::test {
namespace {

constexpr const char* kPage = "tmx://fixture/whatsapp.html";

void* FakeLibrary() {
  static void* library =
      ::dlopen((std::string(TMX_FAKE_ENGINE_DIR) + "/libcef.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  return library;
}

template <class Fn>
Fn FakeFunction(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(FakeLibrary(), name));
}

void FakeFlush() {
  FakeFunction<int (*)()>("tmx_fake_flush")();
}

size_t ExecutedScripts() {
  return FakeFunction<size_t (*)()>("tmx_fake_executed_script_count")();
}

// How many times the page ran exactly this script (other scripts, such as the
// login probe of the connect timer, run meanwhile).
size_t ScriptRuns(const char* text) {
  return FakeFunction<size_t (*)(const char*)>("tmx_fake_script_runs")(text);
}

// Whether the engine was last told that a modal loop of the program runs.
bool EngineInModalLoop() {
  return FakeFunction<int (*)()>("tmx_engine_osmodal_loop")() != 0;
}

// A left click on `widget`, as the application delivers it.
void Click(QWidget* widget) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

// A widget application and the fake engine, once per test program.
class FakeEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "console_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives for the process
    app_ = new TCefApplicationCore();
    app_->SetShowMessageDlg(false);
    app_->SetCheckCEFFiles(false);
    app_->SetFrameworkDirPath(TMX_FAKE_ENGINE_DIR);
    ASSERT_TRUE(app_->StartMainProcess()) << app_->LastErrorMessage();
    FakeFlush();
    FakeFunction<void (*)(const char*, const char*, const char* const*, size_t)>("tmx_fake_add_page")(
        kPage, "WhatsApp", nullptr, 0);
  }
  void TearDown() override {
    app_->ShutDown();
    delete app_;
  }

 private:
  TCefApplicationCore* app_ = nullptr;
};

const ::testing::Environment* const kEngine = ::testing::AddGlobalTestEnvironment(new FakeEngineEnvironment);

class FrmConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAutomationIntervals& intervals = AutomationIntervals();
    saved_ = intervals;
    intervals.ConnectTimerMs = 20;
    intervals.MonitorTimerMs = 30;
    intervals.InitializingPauseMs = 0;
    intervals.QrCodeStartPauseMs = 0;
    intervals.DisconnectPollMs = 5;
    intervals.DestroyTimerMs = 1;
    intervals.ReopenFirstMs = 5;  // a page that does not load is loaded again soon
    intervals.ReopenMaxMs = 20;
    engine_.config.webClientUrl = webClientUrl_;
    SetRAzaverDialogs(&dialogs_);
    RAzaverParts().CreateConsole = [this] {
      auto console = std::make_unique<TFrmConsole>();
      console_ = console.get();
      return std::unique_ptr<IConsoleWindow>(std::move(console));
    };
    RAzaverParts().CreateScriptHolder = [](std::function<void()>, TOnErroInternal) {
      auto holder = std::make_unique<FakeScriptHolder>();
      holder->script = "window.WAPI = {};";
      return std::unique_ptr<IRAzaverJS>(std::move(holder));
    };
    razaver_ = std::make_unique<RAzaver>(nullptr);
    razaver_->OnErroAndWarning = [this](TObject*, const std::string& error, const std::string&) {
      reports_.push_back(error);
    };
    razaver_->FormQrCodeStart(false);
    ASSERT_NE(console_, nullptr);
    // Every notification of the window, in order, on its way to the component.
    TNotificationCenter component = console_->FOnNotificationCenter;
    console_->FOnNotificationCenter = [this, component](TTypeHeader kind, const std::string& value,
                                                        TRAzaverObject* result) {
      seen_.push_back(kind);
      component(kind, value, result);
    };
  }
  void TearDown() override {
    razaver_.reset();
    RAzaverParts() = TRAzaverParts();
    SetRAzaverDialogs(nullptr);
    AutomationIntervals() = saved_;
  }

  // The page changes its title `count` times. The engine's thread hands
  // console lines over to this thread and waits, so the test pumps events
  // rather than waiting for the engine's thread.
  void Titles(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string title = "WhatsApp " + std::to_string(++titles_);
      FakeFunction<int (*)(int, const char*)>("tmx_fake_emit_title")(console_->Chromium1()->BrowserId(),
                                                                     title.c_str());
      ASSERT_TRUE(PumpUntil([this] { return ++seenTitles_ > 0 && console_->LPaginaId() != lastPagina_; }));
      lastPagina_ = console_->LPaginaId();
    }
  }

  // The page's answer to the login probe.
  void LoginState(const std::string& state) {
    console_->Chromium1ConsoleMessage(R"({"name":"getLoginState","result":")" + state + R"("})");
  }

  void ConnectSession() {
    ASSERT_TRUE(PumpUntil([this] { return console_->ConnectTimerActive(); })) << "no connect timer";
    // The page's load changes its title many times: no login in that.
    Titles(10);
    ASSERT_EQ(Count(Th_Connected), 0) << "title changes taken for a login";
    LoginState("logged");
    EXPECT_EQ(Count(Th_Connected), 1);
    EXPECT_EQ(console_->Zoom(), razaver_->Config().Zoom());  // the normal layout
    ASSERT_TRUE(PumpUntil([this] { return razaver_->Status() == Inject_Initialized; }))
        << "never initialised";
  }

  int Count(TTypeHeader kind) const { return static_cast<int>(std::count(seen_.begin(), seen_.end(), kind)); }

  TAutomationIntervals saved_;
  ScopedEngine engine_;
  FakeDialogs dialogs_;
  std::unique_ptr<RAzaver> razaver_;
  TFrmConsole* console_ = nullptr;
  std::vector<TTypeHeader> seen_;
  std::vector<bool> qrCodes_;
  int titles_ = 0, seenTitles_ = 0, lastPagina_ = 0;
  std::string webClientUrl_ = kPage;
  std::vector<std::string> reports_;  // what the component reported
};

TEST_F(FrmConsoleTest, TimersCarryTheSessionFromTheBrowserToTheMonitor) {
  EXPECT_TRUE(console_->Conectado());
  EXPECT_TRUE(console_->MonitorTimerActive());
  // Until the session is linked the window keeps its size; then it can be resized.
  EXPECT_EQ(console_->minimumSize(), QSize(1000, 605));
  EXPECT_EQ(console_->maximumSize(), QSize(1000, 605));
  const size_t before = ExecutedScripts();
  ConnectSession();
  EXPECT_EQ(console_->size(), QSize(1000, 605));
  EXPECT_NE(console_->maximumSize(), QSize(1000, 605));
  EXPECT_EQ(Count(Th_Connected), 1);
  EXPECT_EQ(Count(Th_Initializing), 1);
  EXPECT_EQ(console_->Injections(), 1);
  EXPECT_FALSE(console_->ConnectTimerActive());  // its work is done
  EXPECT_TRUE(console_->MonitorTimerActive());
  // The monitor keeps sending its login check once the page's web client
  // says it is ready.
  const size_t injected = ExecutedScripts();
  EXPECT_GT(injected, before);
  console_->Chromium1ConsoleMessage(R"({"name":"webClientReady","result":"1 true"})");
  EXPECT_TRUE(PumpUntil([&] { return ScriptRuns("WAPI.isLoggedIn();") >= 2; }));
  Titles(5);  // later title changes connect nothing again
  EXPECT_GT(console_->LPaginaId(), 20);
  EXPECT_EQ(Count(Th_Connected), 1);
}

// While the page shows its QR code the component waits for it to be read
// and the window is in front of the operator; the script goes in only once
// the page reports the account logged in, and the connect ticks ask the page
// meanwhile.
TEST_F(FrmConsoleTest, TheQrCodeWaitsInFrontAndOnlyTheLoggedInPageOpensTheSession) {
  ASSERT_TRUE(PumpUntil([this] { return console_->ConnectTimerActive(); }));
  EXPECT_FALSE(console_->Showing());  // started without showing it
  const size_t before = ExecutedScripts();
  EXPECT_TRUE(PumpUntil([&] { return ExecutedScripts() >= before + 3; })) << "the page is not asked";
  LoginState("loading");
  Titles(6);
  LoginState("qrcode");
  EXPECT_EQ(razaver_->Status(), Server_ConnectingReaderCode);
  EXPECT_TRUE(console_->Showing()) << "the QR code is not in front of the operator";
  SleepNoFreeze(100);  // connect ticks go by
  EXPECT_EQ(console_->Injections(), 0);
  EXPECT_EQ(Count(Th_Connected), 0);

  LoginState("logged");
  LoginState("logged");  // said again: nothing more
  EXPECT_EQ(Count(Th_Connected), 1);
  ASSERT_TRUE(PumpUntil([this] { return razaver_->Status() == Inject_Initialized; }));
  EXPECT_EQ(console_->Injections(), 1);
  LoginState("qrcode");  // a logged-in connection is not taken back by the probe
  EXPECT_EQ(razaver_->Status(), Inject_Initialized);
}

// Once the QR code is read (or gone) nobody waits for it any longer. A page
// that then shows neither its QR code nor its chat list for the bound is
// reported once; the script goes into the page, once, and is asked for the
// account's number, whose answer opens the session without a second
// injection.
TEST_F(FrmConsoleTest, APageWithNeitherQrCodeNorChatListIsReportedOnceAndTheNumberOpensTheSession) {
  // Until the QR code shows, the bound is out of reach: a page whose load (or
  // whose QR code) comes later than the bound is reported for that wait, and
  // reported again for the wait after the code, which is not this case.
  AutomationIntervals().LoginStateBoundMs = 3600 * 1000;
  const std::string kScript = "window.WAPI = {};";
  const std::string kNumber = "try{getMyNumber();}catch(e){}";
  const size_t scriptBefore = ScriptRuns(kScript.c_str()), numberBefore = ScriptRuns(kNumber.c_str());
  ASSERT_TRUE(PumpUntil([this] { return console_->ConnectTimerActive(); }));
  ASSERT_TRUE(PumpUntil([this] { return console_->PageLoads() > 0; }));
  LoginState("qrcode");
  EXPECT_EQ(razaver_->Status(), Server_ConnectingReaderCode);
  // Nobody waits for a QR code on the screen: the bound counts from its end.
  AutomationIntervals().LoginStateBoundMs = 100;
  LoginState("loading");  // read: the page shows no chat list the program knows
  EXPECT_NE(razaver_->Status(), Server_ConnectingReaderCode) << "still waiting for a QR code that is gone";

  const std::string kReport = "A página do WhatsApp não mostra o QR Code nem a lista de conversas há ";
  auto reported = [&] {
    return std::count_if(reports_.begin(), reports_.end(),
                         [&](const std::string& r) { return r.rfind(kReport, 0) == 0; });
  };
  ASSERT_TRUE(PumpUntil([&] { return ScriptRuns(kNumber.c_str()) >= numberBefore + 3; }))
      << "the script was not asked for the account's number";
  EXPECT_EQ(reported(), 1);
  EXPECT_EQ(ScriptRuns(kScript.c_str()), scriptBefore + 1);
  EXPECT_EQ(console_->Injections(), 0);
  EXPECT_EQ(Count(Th_Connected), 0);

  console_->Chromium1ConsoleMessage(R"({"name":"getMyNumber","result":"{\"result\":\"5511900000000@c.us\"}"})");
  EXPECT_EQ(Count(Th_Connected), 1);
  ASSERT_TRUE(PumpUntil([this] { return razaver_->Status() == Inject_Initialized; })) << "never initialised";
  EXPECT_EQ(console_->Injections(), 1);
  EXPECT_EQ(ScriptRuns(kScript.c_str()), scriptBefore + 1) << "the script went into the same page twice";
  EXPECT_EQ(reported(), 1);
}

// A page loaded anew whose web client is still loading answers that nobody
// is logged in: the monitor's login check waits until the web client says
// it is ready (or its bound is over), or the session would be dropped.
TEST_F(FrmConsoleTest, TheLoginCheckWaitsForTheNewPagesWebClient) {
  AutomationIntervals().WebClientPollMs = 5;
  ConnectSession();
  console_->Chromium1ConsoleMessage(R"({"name":"webClientReady","result":"1 true"})");
  ASSERT_TRUE(PumpUntil([&] { return ScriptRuns("WAPI.isLoggedIn();") >= 1; }));
  console_->Chromium1()->ReloadIgnoreCache();
  ASSERT_TRUE(PumpUntil([this] { return console_->Injections() == 2; }));
  const size_t checks = ScriptRuns("WAPI.isLoggedIn();");
  const std::string question = WebClientReadyScript("2");
  ASSERT_TRUE(PumpUntil([&] { return ScriptRuns(question.c_str()) >= 3; })) << "the new page is not asked";
  EXPECT_EQ(ScriptRuns("WAPI.isLoggedIn();"), checks) << "a loading page was asked for its login";
  console_->Chromium1ConsoleMessage(R"({"name":"webClientReady","result":"2 true"})");
  EXPECT_TRUE(PumpUntil([&] { return ScriptRuns("WAPI.isLoggedIn();") > checks; }));
  EXPECT_EQ(razaver_->Status(), Inject_Initialized);
}

TEST_F(FrmConsoleTest, ANewPageLoadGetsTheScriptAgain) {
  ConnectSession();
  console_->Chromium1()->ReloadIgnoreCache();
  EXPECT_TRUE(PumpUntil([this] { return console_->Injections() == 2; })) << console_->Injections();
  EXPECT_EQ(razaver_->Status(), Inject_Initialized);
  EXPECT_EQ(Count(Th_Initializing), 1);  // the session goes on: nothing starts over
}

// Each way the window sees its page go is a loss of its own, recorded with
// its kind as the page goes: a new document, a renderer that ended, the
// browser ended with the window's disconnect.
TEST_F(FrmConsoleTest, EachWayThePageGoesIsALossOfItsOwn) {
  using TLossKind = TAnswersInDoubt::TLossKind;
  AutomationIntervals().ReloadAfterCrashMs = 1;
  ConnectSession();
  ASSERT_EQ(console_->Injections(), 1);
  console_->Chromium1()->ReloadIgnoreCache();
  ASSERT_TRUE(PumpUntil([this] { return console_->Injections() == 2; }));
  std::optional<TAnswersInDoubt::TLoss> loss = razaver_->LastLoss();
  ASSERT_TRUE(loss.has_value());
  EXPECT_EQ(loss->kind, TLossKind::Reload);
  EXPECT_EQ(loss->page, 1u);

  ASSERT_EQ(FakeFunction<int (*)(int, int)>("tmx_fake_terminate_renderer")(console_->Chromium1()->BrowserId(),
                                                                         TS_PROCESS_CRASHED),
            1);
  ASSERT_TRUE(PumpUntil([this] { return console_->Injections() == 3; })) << "the page is not loaded again";
  loss = razaver_->LastLoss();
  EXPECT_EQ(loss->kind, TLossKind::Crash);
  EXPECT_EQ(loss->page, 2u);

  console_->DisConnect();
  loss = razaver_->LastLoss();
  EXPECT_EQ(loss->kind, TLossKind::BrowserEnded);
  EXPECT_EQ(loss->page, 3u) << "the page the browser ended with";
  EXPECT_TRUE(razaver_->PageAway());
}

// The window's waits run the event loop, where the component frees a retired
// window as soon as it is idle (its destroy timer firing during the browser's
// close, at the program's end): through each of those waits the window is
// busy, so that it is never freed under its own call.
TEST_F(FrmConsoleTest, TheWindowIsBusyThroughTheWaitsOfItsDisconnect) {
  ConnectSession();
  std::vector<bool> busyInWait;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] { busyInWait.push_back(console_->Busy()); });
  probe.start();
  console_->DisConnect();
  probe.stop();
  ASSERT_FALSE(busyInWait.empty()) << "the disconnect ran no event";
  EXPECT_EQ(std::count(busyInWait.begin(), busyInWait.end(), false), 0)
      << "idle in " << std::count(busyInWait.begin(), busyInWait.end(), false) << " of " << busyInWait.size()
      << " events";
  EXPECT_FALSE(console_->Busy());
}

// The web client cannot be reached when the session opens (no network, the
// server down): the page is loaded again, after waits that double up to the
// bound, until it loads; the failure and the recovery are reported once.
TEST_F(FrmConsoleTest, APageThatDoesNotLoadIsLoadedAgainUntilItDoes) {
  const std::string later = "tmx://fixture/reachable-later.html";
  webClientUrl_ = later;
  TearDown();
  SetUp();
  ASSERT_TRUE(PumpUntil([this] { return console_->LoadFailing(); }));
  SleepNoFreeze(60);  // several attempts fail meanwhile
  EXPECT_TRUE(console_->LoadFailing());
  FakeFunction<void (*)(const char*, const char*, const char* const*, size_t)>("tmx_fake_add_page")(
      later.c_str(), "WhatsApp", nullptr, 0);
  ASSERT_TRUE(PumpUntil([this] { return !console_->LoadFailing(); })) << "never loaded again";
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_NE(reports_.front().find("não carregou"), std::string::npos) << reports_.front();
  EXPECT_EQ(reports_.back(), "Página do WhatsApp carregada de novo");
  ConnectSession();  // and the session goes on from there
}

TEST_F(FrmConsoleTest, ShutDownRunsInOrder) {
  ConnectSession();
  seen_.clear();
  razaver_->Disconnect();
  EXPECT_EQ(razaver_->Status(), Inject_Destroy);
  EXPECT_EQ(seen_, (std::vector<TTypeHeader>{Th_Disconnecting, Th_Disconnected, Th_Destroying, Th_Destroy}));
}

TEST_F(FrmConsoleTest, TheWaitForTheBrowsersEndIsBounded) {
  ConnectSession();
  AutomationIntervals().CloseWaitBoundMs = 100;
  AutomationIntervals().DisconnectForceAfterMs = 600000;  // the component never forces
  AutomationIntervals().DisconnectBoundMs = 600000;
  console_->Chromium1()->OnClose = nullptr;  // the engine's close report never reaches the window
  seen_.clear();
  razaver_->Disconnect();
  EXPECT_EQ(razaver_->Status(), Inject_Destroy);
  EXPECT_EQ(seen_, (std::vector<TTypeHeader>{Th_Disconnecting, Th_Disconnected, Th_Destroying, Th_Destroy}));
}

TEST_F(FrmConsoleTest, TheDesktopLoginShowsEachNewQrCodeInItsOwnWindow) {
  // OnGetQrCode from the console window, with whether the picture was
  // decoded (the component itself raises it with an empty code on its own
  // changes of state).
  razaver_->OnGetQrCode = [this](TObject* sender, const TResultQRCodeClass& qr) {
    if (sender == static_cast<TObject*>(console_)) qrCodes_.push_back(qr.FAQrCodeSucess);
  };
  TFrmQRCode& window = *console_->FrmQRCode();
  const size_t before = ExecutedScripts();
  console_->StartQrCode(Ft_Desktop, false);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(console_->QrCodeFormShowing());
  EXPECT_FALSE(console_->Showing());  // the console window stays out of the way
  EXPECT_TRUE(window.Timer()->isActive());
  // The first capture of the page's canvas runs at once.
  EXPECT_TRUE(PumpUntil([&] { return ExecutedScripts() > before; }));

  const std::string line = R"({"name":"getQrCode","result":{"AQrCode":")" + PngDataUrl(7) + R"("}})";
  console_->Chromium1ConsoleMessage(line);
  console_->Chromium1ConsoleMessage(line);  // the same code again: nothing new
  EXPECT_EQ(qrCodes_, std::vector<bool>{true});
  EXPECT_EQ(window.Timg_QrCode->pixmap().size(), QSize(120, 120));
  EXPECT_EQ(window.windowTitle(), "Aponte seu celular agora!");

  console_->StopQrCodeTimer();
  EXPECT_FALSE(window.Timer()->isActive());

  // The operator closes the QR-code window and confirms: the login is given up.
  seen_.clear();
  dialogs_.answer = true;
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Count(Th_Abort), 1);
  EXPECT_FALSE(console_->ConnectTimerActive());
}

TEST_F(FrmConsoleTest, TheNetworkSettingsWindowReachesTheBrowser) {
  TChromium& browser = *console_->Chromium1();
  browser.SetProxyServer("antigo");
  browser.SetProxyScheme(psSOCKS5);
  std::string shownServer, shownScheme;
  ExecNetWorkDialog = [&](TFrmConfigNetWork& form) {
    shownServer = form.ProxyServerEdt->text().toStdString();
    shownScheme = form.ProxySchemeCb->currentText().toStdString();
    form.ProxyTypeCbx->setCurrentIndex(3);
    form.ProxyServerEdt->setText("10.0.0.1");
    form.ProxyPortEdt->setText("3128");
    form.ProxySchemeCb->setCurrentIndex(1);
    form.HeaderNameEdt->setText("X-Loja");
    form.HeaderValueEdt->setText("7");
    form.BntOkClick();
    return form.result();
  };
  const bool applied = console_->ConfigureNetWork();
  ExecNetWorkDialog = [](TFrmConfigNetWork& form) { return form.exec(); };

  EXPECT_TRUE(applied);
  EXPECT_EQ(shownServer, "antigo");
  EXPECT_EQ(shownScheme, "SOCKS5");
  EXPECT_EQ(browser.ProxyType(), 3);
  EXPECT_EQ(browser.ProxyServer(), "10.0.0.1");
  EXPECT_EQ(browser.ProxyPort(), 3128);
  EXPECT_EQ(browser.ProxyScheme(), psSOCKS4);
  EXPECT_EQ(browser.CustomHeaderName(), "X-Loja");
  EXPECT_EQ(browser.CustomHeaderValue(), "7");
  EXPECT_TRUE(browser.AddCustomHeader());  // the header goes out with every request
  const auto& writes = engine_.config.iniWrites;
  EXPECT_NE(std::find(writes.begin(), writes.end(), "Config NetWork|ProxyServer|10.0.0.1"), writes.end());
}

// The bottom bar: its two pictures, the caption that opens the developer
// tools, the logo that clears the page's console, and the memory report that
// the version label and both pictures show under the mouse.
TEST_F(FrmConsoleTest, TheBottomBarOpensTheDeveloperToolsClearsTheConsoleAndReportsTheMemory) {
  auto* logo = console_->findChild<QLabel*>("Img_LogoRAzaver");
  auto* flag = console_->findChild<QLabel*>("Img_Brasil");
  auto* caption = console_->findChild<QLabel*>("Lbl_Caption");
  auto* version = console_->findChild<QLabel*>("lbl_Versao");
  ASSERT_TRUE(logo && flag && caption && version);
  EXPECT_FALSE(logo->pixmap().isNull());
  EXPECT_FALSE(flag->pixmap().isNull());
  EXPECT_EQ(caption->text(), "Componente RAzaver Brasil");
  EXPECT_EQ(version->text(), "V. 4.0.2.0");

  EXPECT_FALSE(console_->Chromium1()->HasDevTools());
  Click(caption);
  EXPECT_TRUE(PumpUntil([this] { return console_->Chromium1()->HasDevTools(); }));

  const size_t before = ScriptRuns("console.clear();");
  Click(logo);
  EXPECT_TRUE(PumpUntil([&] { return ScriptRuns("console.clear();") == before + 1; }));

  for (QWidget* hovered :
       {static_cast<QWidget*>(version), static_cast<QWidget*>(logo), static_cast<QWidget*>(flag)}) {
    version->setToolTip(QString());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), hovered->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(hovered, &enter);
    const QStringList lines = version->toolTip().split('\n');
    ASSERT_EQ(lines.size(), 4) << version->toolTip().toStdString();
    EXPECT_TRUE(lines[0].startsWith("Memória usada pela Aplicação: ")) << lines[0].toStdString();
    EXPECT_NE(lines[0], "Memória usada pela Aplicação: 0 Mb");  // this process uses some
    EXPECT_TRUE(lines[1].startsWith("Memória total: ") && lines[1].endsWith(" Mb"));
    EXPECT_TRUE(lines[2].startsWith("Memória física disponível: ") && lines[2].endsWith(" Mb"));
    EXPECT_TRUE(lines[3].startsWith("Mémoria Carregada: ") && lines[3].endsWith(" %"));
  }
}

TEST(FrmConsoleMemory, TheHintGivesWholeMebibytesAndTheLoad) {
  const std::uint64_t MiB = 1048576;
  EXPECT_EQ(TFrmConsole::MemoryHint(5 * MiB + MiB - 1, 16384 * MiB, 0, 37),
            "Memória usada pela Aplicação: 5 Mb\nMemória total: 16384 Mb\n"
            "Memória física disponível: 0 Mb\nMémoria Carregada: 37 %");
  EXPECT_EQ(TFrmConsole::MemoryHint(MiB - 1, 0, 3 * MiB, 100),
            "Memória usada pela Aplicação: 0 Mb\nMemória total: 0 Mb\n"
            "Memória física disponível: 3 Mb\nMémoria Carregada: 100 %");
}

// A menu of the window's own menu bar runs a modal loop the engine is told
// of; a popup menu over the window does not.
TEST_F(FrmConsoleTest, TheWindowsOwnMenusTellTheEngineOfTheirLoop) {
  console_->ShowConsole();
  auto* bar = new QMenuBar(console_);
  QMenu* own = bar->addMenu("Arquivo");
  own->addAction("Sair");
  auto* popup = new QMenu(console_);
  popup->addAction("Copiar");

  popup->popup(console_->mapToGlobal(QPoint(5, 5)));
  ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); }));
  EXPECT_FALSE(EngineInModalLoop());
  popup->hide();

  own->popup(console_->mapToGlobal(QPoint(5, 5)));
  ASSERT_TRUE(PumpUntil([&] { return own->isVisible(); }));
  EXPECT_TRUE(EngineInModalLoop());
  own->hide();
  EXPECT_FALSE(EngineInModalLoop());
}

// What the browser's host was told since the last look. Asked from a thread of its own: the engine's
// thread may be waiting for this one to take a console line.
std::string HostCalls(int browser_id) {
  auto calls = std::async(std::launch::async, [browser_id] {
    char buffer[8192] = {};
    FakeFlush();
    const int lines = FakeFunction<int (*)(int, char*, size_t)>("tmx_fake_input_log")(browser_id, buffer, sizeof buffer);
    return lines < 0 ? std::string() : std::string(buffer);
  });
  PumpUntil([&] { return calls.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  return calls.get();
}

// Minimising the window hides it (the operator brings it back from the program's menu); the session
// goes on.
TEST_F(FrmConsoleTest, MinimisingTheWindowHidesIt) {
  console_->ShowConsole();
  ASSERT_TRUE(PumpUntil([&] { return console_->isVisible(); }));
  console_->setWindowState(console_->windowState() | Qt::WindowMinimized);
  EXPECT_TRUE(PumpUntil([&] { return !console_->isVisible(); })) << "the minimised window stays shown";
  EXPECT_FALSE(console_->isMinimized()) << "shown again, it would come back minimised";
  EXPECT_TRUE(console_->Conectado());
}

// Moving the window tells the browser that its window moves.
TEST_F(FrmConsoleTest, MovingTheWindowTellsTheBrowser) {
  console_->ShowConsole();
  ASSERT_TRUE(PumpUntil([&] { return console_->isVisible(); }));
  const int browser = console_->Chromium1()->BrowserId();
  HostCalls(browser);
  console_->move(console_->pos() + QPoint(40, 30));
  std::string calls;
  EXPECT_TRUE(PumpUntil([&] {
    calls += HostCalls(browser);
    return calls.find("NotifyMoveOrResizeStarted\n") != std::string::npos;
  })) << "the browser was not told of the move; it was told:\n" << calls;
}

// A console line the engine's thread hands over while the window is being
// freed (the browser then waits for that thread to leave its callback): the
// thread is let go at once and the line is dropped with the window.
TEST(FrmConsoleLines, ALineWaitingWhenTheWindowGoesLetsItsThreadGo) {
  auto* console = new TFrmConsole();
  std::future<void> engineThread =
      std::async(std::launch::async, [console] { console->Chromium1ConsoleMessage("carregando qrcode..."); });
  for (int i = 0; i < 5000 && !console->Busy(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(console->Busy()) << "the line was not handed over";
  delete console;  // on the GUI thread, without running its events
  EXPECT_EQ(engineThread.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the engine's thread still waits for a window that is gone";
  QCoreApplication::processEvents();  // the handed-over line finds no window
}

TEST(FrmConsolePopups, OnlyWebLinksOpenOutside) {
  const struct {
    const char* url;
    bool opens;
  } cases[] = {{"https://example.com/a", true}, {"http://example.com", true}, {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},  {"mailto:a@b.c", false},      {"", false},
               {"HTTPS://EXAMPLE.COM", true},   {"smb://host/share", false}};
  for (const auto& c : cases) EXPECT_EQ(TFrmConsole::OpensExternally(c.url), c.opens) << c.url;
}

}  // namespace
}  // namespace tmx::test
