#include "automation/FrmConsole.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>

#include "automation/CEFConfig.h"
#include "automation/FrmQRCode.h"
#include "automation/LogAtendimentos.h"
#include "automation/RAzaver.h"
#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverUtils.h"
#include "automation/WindowPlacement.h"
#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/host/CEFSentinel.h"
#include "browser/host/CEFWinControl.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/ChromiumCore.h"
#include "platform/classes/Exception.h"
#include "platform/classes/SysUtils.h"

namespace tmx {
namespace {

constexpr int kMonitorIntervalSeconds = 10;

bool OpensNewWindow(TCefWindowOpenDisposition disposition) {
  return disposition == WOD_NEW_FOREGROUND_TAB || disposition == WOD_NEW_BACKGROUND_TAB ||
         disposition == WOD_NEW_POPUP || disposition == WOD_NEW_WINDOW;
}

// The snippet that reports the page's QR canvas as a PNG data URL in a
// console line named `name`, or writes `loading` while there is none.
std::string QrCodeCapture(const std::string& name, const std::string& loading) {
  return R"(try {let AQrCode = document.getElementsByTagName("canvas")[0].toDataURL("image/png");)"
         R"(console.log(JSON.stringify({"name":")" +
         name + R"(","result":{AQrCode}}));}catch(e){console.log(")" + loading + R"(")})";
}

// The component's logo: its initials on a rounded green square.
QPixmap LogoPicture() {
  QPixmap picture(40, 24);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x12, 0x8C, 0x7E));
  p.drawRoundedRect(QRectF(0, 0, 40, 24), 5, 5);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(14);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, 40, 24), Qt::AlignCenter, "RA");
  return picture;
}

// The flag of Brazil: a yellow rhombus and a blue disc on green.
QPixmap BrasilPicture() {
  QPixmap picture(36, 24);
  picture.fill(QColor(0x00, 0x9C, 0x3B));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF, 0xDF, 0x00));
  const QPointF rhombus[] = {{18, 3}, {33, 12}, {18, 21}, {3, 12}};
  p.drawPolygon(rhombus, 4);
  p.setBrush(QColor(0x00, 0x27, 0x76));
  p.drawEllipse(QPointF(18, 12), 5.5, 5.5);
  return picture;
}

std::string WholeMiB(std::uint64_t bytes) {
  return std::to_string(bytes / 1048576);
}

// The web client's login state, written to the console when it differs from
// the last one this probe (`probe`) wrote: "logged" once the chat list is
// there (the account is logged in and its chats loaded), "qrcode" while the
// page shows its QR code (a canvas on the screen), "loading" otherwise.
std::string LoginStateProbe(int probe) {
  const std::string key = std::to_string(probe);
  return R"((function(){var s="loading";try{if(document.querySelector("#pane-side, #side"))s="logged";)"
         R"(else if(Array.prototype.some.call(document.querySelectorAll("canvas"),)"
         R"(function(c){return c.offsetWidth>0&&c.offsetHeight>0;}))s="qrcode";}catch(e){})"
         R"(var k=")" +
         key +
         R"(:"+s;if(window.__tramontixLogin===k)return;window.__tramontixLogin=k;)"
         R"(console.log(JSON.stringify({"name":"getLoginState","result":s}));})())";
}

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace

TFrmConsole::TFrmConsole(QWidget* parent) : QWidget(parent), FAlive(std::make_shared<bool>(true)) {
  setWindowTitle("RAzaver component");
  resize(873, 516);

  // Client panel with the window host, and the bottom bar.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Pnl_Geral = new QWidget(this);
  auto* panelLayout = new QVBoxLayout(Pnl_Geral);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  CEFWindowParent1 = new TCEFWindowParent(Pnl_Geral);
  panelLayout->addWidget(CEFWindowParent1);
  layout->addWidget(Pnl_Geral, 1);
  BuildBottomBar();

  FChromium = std::make_unique<TChromium>(nullptr);
  FChromium->SetParentForm(this);
  // The QR-code window of the desktop presentation, hidden until a login
  // asks for it.
  FFrmQRCode = new TFrmQRCode(this);
  FFrmQRCode->FCLoseForm = [this](TFrmQRCode*) { Int_FrmQRCodeClose(); };
  FFrmQRCode->OnTimerGetQrCode = [this] { OnTimerGetQrCode(); };
  FFrmQRCode->hide();
  FSentinel = std::make_unique<TCEFSentinel>(nullptr);
  FSentinel->OnClose = [this, alive = std::weak_ptr<bool>(FAlive)](TObject*) {
    if (alive.lock()) OnGui([this] { close(); });
  };
  if (IRAzaverEngineConfig* engine = EngineConfig()) {
    if (auto* config = dynamic_cast<TCEFConfig*>(engine)) config->SetChromium(FChromium.get());
    FWebClientAddress = engine->WebClientUrl();
    FNoWebClientAddress = FWebClientAddress.empty();
    FChromium->SetDefaultUrl(FWebClientAddress);
  }
  BindBrowserEvents();

  const TAutomationIntervals& intervals = AutomationIntervals();
  FTimerMonitoring = new QTimer(this);
  FTimerMonitoring->setInterval(intervals.MonitorTimerMs);
  QObject::connect(FTimerMonitoring, &QTimer::timeout, this,
                   [this] { Protegido("TFrmConsole.TimerMonitoring", [this] { OnTimerMonitoring(); }); });
  FTimerConnect = new QTimer(this);
  FTimerConnect->setInterval(intervals.ConnectTimerMs);
  QObject::connect(FTimerConnect, &QTimer::timeout, this,
                   [this] { Protegido("TFrmConsole.TimerConnect", [this] { OnTimerConnect(); }); });
  FCountBatteryMax = (60 / kMonitorIntervalSeconds) * 3;
}

void TFrmConsole::BuildBottomBar() {
  auto* Pnl_Top = new QWidget(this);
  Pnl_Top->setObjectName("Pnl_Top");
  auto* barLayout = new QHBoxLayout(Pnl_Top);
  Lbl_Caption = new QLabel(Pnl_Top);
  Lbl_Caption->setObjectName("Lbl_Caption");
  lbl_Versao = new QLabel(Pnl_Top);
  lbl_Versao->setObjectName("lbl_Versao");
  Img_LogoRAzaver = new QLabel(Pnl_Top);
  Img_LogoRAzaver->setObjectName("Img_LogoRAzaver");
  Img_LogoRAzaver->setPixmap(LogoPicture());
  Img_Brasil = new QLabel(Pnl_Top);
  Img_Brasil->setObjectName("Img_Brasil");
  Img_Brasil->setPixmap(BrasilPicture());
  barLayout->addWidget(Img_LogoRAzaver);
  barLayout->addWidget(Lbl_Caption, 1);
  barLayout->addWidget(lbl_Versao);
  barLayout->addWidget(Img_Brasil);
  layout()->addWidget(Pnl_Top);
  Lbl_Caption->setText(QString::fromStdString(MsgText(MSG_ComponentName)));
  lbl_Versao->setText("V. 4.0.2.0");
  // The bar's clicks and hints, and the window's menus, which are popups of
  // their own: seen at the application.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TFrmConsole::~TFrmConsole() {
  // A console line handed over from the engine's thread must not hold that
  // thread while the browser below waits for it to leave its callback.
  CloseConsoleLines();
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  *FAlive = false;
  FormDestroy();
  FChromium->OnClose = nullptr;
  FChromium->OnBeforeClose = nullptr;
  ResetEvents();
  if (FChromium->HasBrowser()) FChromium->CloseBrowser(true);
  FSentinel->OnClose = nullptr;
}

void TFrmConsole::OnGui(std::function<void()> work) {
  if (OnGuiThread()) {
    work();
    return;
  }
  std::weak_ptr<bool> alive = FAlive;
  QMetaObject::invokeMethod(
      this,
      [alive, work = std::move(work)] {
        if (alive.lock() && *alive.lock()) Protegido("TFrmConsole.OnGui", work);
      },
      Qt::QueuedConnection);
}

// ---- browser events ----

void TFrmConsole::BindBrowserEvents() {
  TChromium& chromium = *FChromium;
  chromium.OnBeforeContextMenu = [](TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                    const Ref<ICefContextMenuParams>&, const Ref<ICefMenuModel>& model) {
    if (model) model->Clear();  // the page shows no context menu
  };
  chromium.OnBeforeDownload = [](TObject*, const Ref<ICefBrowser>&, const Ref<ICefDownloadItem>&,
                                 const std::string&, const Ref<ICefBeforeDownloadCallback>&) {};
  chromium.OnDownloadUpdated = [](TObject*, const Ref<ICefBrowser>&, const Ref<ICefDownloadItem>&,
                                  const Ref<ICefDownloadItemCallback>&) {};
  chromium.OnBeforePopup = [this](TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                  const std::string& url, const std::string&,
                                  TCefWindowOpenDisposition disposition, bool, const TCefPopupFeatures&,
                                  TCefWindowInfo&, Ref<ICefClient>&, TCefBrowserSettings&,
                                  Ref<ICefDictionaryValue>&, bool&, bool& cancel) {
    // Only web links leave for the desktop's browser: a page must not make
    // the program open files or other handlers.
    if (OpensExternally(url)) OnGui([url] { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
    cancel = OpensNewWindow(disposition);
  };
  // The script goes only into the admitted page, and the console lines come
  // only from it: the main frame never leaves the admitted address's origin.
  chromium.OnBeforeBrowse = [this, admitted = FWebClientAddress](
                                TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                const Ref<ICefRequest>& request, bool, bool, bool& cancel) {
    if (!request || request->GetResourceType() != RT_MAIN_FRAME) return;
    const std::string url = request->GetUrl();
    if (SameWebOrigin(url, admitted)) return;
    cancel = true;
    OnGui([this, url] { NavigationRefused(url); });
  };
  chromium.OnAfterCreated = [this](TObject*, const Ref<ICefBrowser>&) {
    OnGui([this] { Chromium1AfterCreated(); });
  };
  chromium.OnBeforeClose = [this](TObject*, const Ref<ICefBrowser>&) { FSentinel->Start(); };
  chromium.OnClose = [this](TObject*, const Ref<ICefBrowser>&, TCefCloseBrowserAction& action) {
    ShutdownDragAndDrop();
    PostBrowserDestroy();
    action = cbaDelay;
  };
  chromium.OnRenderProcessTerminated = [this](TObject*, const Ref<ICefBrowser>&, TCefTerminationStatus) {
    OnGui([this] { Chromium1RenderProcessTerminated(); });
  };
  BindConnectionEvents();
}

void TFrmConsole::BindConnectionEvents() {
  TChromium& chromium = *FChromium;
  chromium.OnConsoleMessage = [this](TObject*, const Ref<ICefBrowser>&, std::uint32_t,
                                     const std::string& message, const std::string&, int,
                                     bool&) { Chromium1ConsoleMessage(message); };
  chromium.OnOpenUrlFromTab = [](TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const std::string&,
                                 TCefWindowOpenDisposition disposition, bool,
                                 bool& cancel) { cancel = OpensNewWindow(disposition); };
  chromium.OnTitleChange = [this](TObject*, const Ref<ICefBrowser>&, const std::string& title) {
    OnGui([this, title] { Chromium1TitleChange(title); });
  };
  chromium.OnLoadEnd = [this](TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>& frame, int) {
    const bool main = frame && frame->IsMain();
    OnGui([this, main] { Chromium1LoadEnd(main); });
  };
  chromium.OnLoadError = [this](TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>& frame, int errorCode,
                                const std::string& errorText, const std::string&) {
    const bool main = frame && frame->IsMain();
    OnGui([this, main, errorCode, errorText] { Chromium1LoadError(main, errorCode, errorText); });
  };
}

void TFrmConsole::ResetEvents() {
  TChromium& chromium = *FChromium;
  chromium.OnBeforeDownload = nullptr;
  chromium.OnConsoleMessage = nullptr;
  chromium.OnDownloadUpdated = nullptr;
  chromium.OnLoadEnd = nullptr;
  chromium.OnLoadError = nullptr;
  chromium.OnOpenUrlFromTab = nullptr;
  chromium.OnTitleChange = nullptr;
  chromium.OnRenderProcessTerminated = nullptr;
}

void TFrmConsole::NavigationRefused(const std::string& url) {
  ++FRefusedNavigations;
  LogAdd(url, "CONSOLE NAVEGACAO RECUSADA");
  if (url == FLastRefusedNavigation) return;
  FLastRefusedNavigation = url;
  if (FOnErrorInternal)
    FOnErrorInternal(this,
                     "A página do WhatsApp tentou levar a janela para outro endereço, recusado: ela fica em " +
                         FWebClientAddress + " e só essa página recebe o script",
                     url);
}

bool TFrmConsole::OpensExternally(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && (scheme == "http" || scheme == "https");
}

void TFrmConsole::Chromium1AfterCreated() {
  FTimerConnect->start();
}

// The first titles of a page get the QR code's zoom; the login itself is
// the page's report (ProcessLoginState).
void TFrmConsole::Chromium1TitleChange(const std::string& /*title*/) {
  ++FLPaginaId;
  if (FLPaginaId <= 3 && FFormType == Ft_Http) SetZoom(-2);
}

void TFrmConsole::ProcessLoginState(const std::string& state) {
  if (state == "logged") {
    if (FLogado) return;
    FLogado = true;
    Form_Normal();
    if (FOnNotificationCenter) SendNotificationCenterDirect(Th_Connected, nullptr);
    return;
  }
  if (FLogado) return;
  const bool qrCodeGone = FLoginState == "qrcode" && state != "qrcode";
  FLoginState = state;
  if (state == "qrcode") {
    RestartLoginBound();
    SendNotificationCenterDirect(Th_GetQrCodeForm, nullptr);
    // The code is for the operator to read: the window comes in front, also
    // over the main window under a window manager.
    if (FFormType == Ft_Http && !FClosing) ShowConsole();
  } else if (qrCodeGone) {
    // Read, or gone with its page: nobody waits for a code any longer.
    RestartLoginBound();
    SendNotificationCenterDirect(Th_Connecting, nullptr);
  }
}

// The second signal of a login: the script answers the account's number
// only in a page that has the account logged in.
void TFrmConsole::ProcessMyNumber(const std::string& number) {
  if (FLogado || !FScriptInPage || Trim(number).empty()) return;
  const std::string text = "A conta do WhatsApp respondeu pelo script (" + number + "): sessão aberta";
  LogAdd(text, "CONSOLE");
  if (FOnErrorInternal) FOnErrorInternal(this, text, std::string());
  ProcessLoginState("logged");
}

// A dropped login state is not written again by the page while it stays the
// same: the probe asks afresh.
void TFrmConsole::LineDropped(TTypeHeader kind, const std::string& value) {
  if (kind == Th_GetLoginState) ++FLoginProbe;
  TConsoleMessageDispatcher::LineDropped(kind, value);
}

void TFrmConsole::LoginState_Start() {
  ExecuteJSDir(LoginStateProbe(FLoginProbe), "about:blank", 0);
}

void TFrmConsole::ForgetLoginState() {
  FLogado = false;
  ++FLoginProbe;
  FLoginState.clear();
  FScriptInPage = false;
  RestartLoginBound();
}

void TFrmConsole::RestartLoginBound() {
  FNoLoginSince = std::chrono::steady_clock::now();
  FNoLoginReported = false;
}

void TFrmConsole::CheckPageWithoutLogin() {
  const int bound = AutomationIntervals().LoginStateBoundMs;
  if (FLogado || FClosing || FLoginState == "qrcode" ||
      std::chrono::steady_clock::now() - FNoLoginSince < std::chrono::milliseconds(bound))
    return;
  if (!FNoLoginReported) {
    FNoLoginReported = true;
    const std::string text = "A página do WhatsApp não mostra o QR Code nem a lista de conversas há " +
                             std::to_string(bound / 1000) + " s";
    LogAdd(text, "CONSOLE");
    if (FOnErrorInternal) FOnErrorInternal(this, text, "a conta é verificada pelo script");
  }
  if (FOwner == nullptr || FOwner->InjectJS() == nullptr) return;
  if (!FScriptInPage) {
    ExecuteJSDir(FOwner->InjectJS()->ScriptText(), "about:blank", 0);
    FScriptInPage = true;
  }
  ExecuteJSDir("try{getMyNumber();}catch(e){}", "about:blank", 0);
}

// A new page in the main frame after the script was injected: the old
// page's script is gone with it.
void TFrmConsole::Chromium1LoadEnd(bool mainFrame) {
  if (mainFrame) ++FPageLoads;
  if (mainFrame && !FLogado) {
    // A new page: the bound counts from its load, without the old page's script.
    FScriptInPage = false;
    RestartLoginBound();
  }
  if (mainFrame && FLoadFailing) {
    FLoadFailing = false;
    FLoadRetryMs = 0;
    if (FOnErrorInternal) FOnErrorInternal(this, "Página do WhatsApp carregada de novo", std::string());
  }
  if (!mainFrame || !FInjected || !FConectado || FClosing) return;
  // A new document: the page that had the script went, with what it held.
  if (FOwner != nullptr) FOwner->PageLost(TAnswersInDoubt::TLossKind::Reload);
  LogAdd("Página recarregada: o script é injetado de novo", "CONSOLE");
  // The operator finds the recovery in "Log atendimentos" too.
  if (FOnErrorInternal)
    FOnErrorInternal(this, "Página do WhatsApp recarregada: o script foi injetado de novo", "");
  InjectScript();
}

void TFrmConsole::Chromium1LoadError(bool mainFrame, int errorCode, const std::string& errorText) {
  if (!mainFrame || errorCode == ERR_ABORTED || !FConectado || FClosing) return;
  FLoadRetryMs = NextReopenWaitMs(FLoadRetryMs);
  LogAdd(errorText, "CONSOLE PAGINA NAO CARREGOU");
  if (!FLoadFailing) {
    FLoadFailing = true;
    if (FOnErrorInternal)
      FOnErrorInternal(this, "A página do WhatsApp não carregou: " + errorText, "nova tentativa automática");
  }
  std::weak_ptr<bool> alive = FAlive;
  QTimer::singleShot(FLoadRetryMs, this, [this, alive] {
    Protegido("TFrmConsole.LoadAgain", [&] {
      if (alive.lock() && FConectado && !FClosing) FChromium->LoadURL(FChromium->DefaultUrl());
    });
  });
}

void TFrmConsole::Chromium1RenderProcessTerminated() {
  if (!FConectado || FClosing) return;
  // What the page confirmed just before it ended may have gone with it.
  if (FOwner != nullptr) FOwner->PageLost(TAnswersInDoubt::TLossKind::Crash);
  LogAdd("O processo da página terminou: a página é recarregada", "CONSOLE");
  if (FOnErrorInternal)
    FOnErrorInternal(this, "O processo da página do WhatsApp terminou: a página é recarregada", "");
  std::weak_ptr<bool> alive = FAlive;
  QTimer::singleShot(AutomationIntervals().ReloadAfterCrashMs, this, [this, alive] {
    Protegido("TFrmConsole.ReloadAfterCrash", [&] {
      if (alive.lock() && FConectado && !FClosing) FChromium->ReloadIgnoreCache();
    });
  });
}

// ---- the bottom bar and the window's menus ----

void TFrmConsole::Lbl_CaptionClick() {
  FChromium->ShowDevTools(TCefPoint{width(), height()});
}

void TFrmConsole::Img_LogoRAzaverClick() {
  ExecuteJSDir("console.clear();", "about:blank", 0);
}

std::string TFrmConsole::MemoryHint(std::uint64_t usedBytes, std::uint64_t totalBytes,
                                    std::uint64_t availableBytes, std::uint32_t loadPercent) {
  return MsgText(MSG_MemoryUsedByApplication) + WholeMiB(usedBytes) + " Mb\n" + MsgText(MSG_MemoryTotal) +
         WholeMiB(totalBytes) + " Mb\n" + MsgText(MSG_MemoryAvailable) + WholeMiB(availableBytes) + " Mb\n" +
         MsgText(MSG_MemoryLoad) + std::to_string(loadPercent) + " %";
}

void TFrmConsole::lbl_VersaoMouseEnter() {
  const TCefApplicationCore* engine = GlobalCEFApp;
  const std::string hint = engine != nullptr
                               ? MemoryHint(engine->UsedMemory(), engine->TotalSystemMemory(),
                                            engine->AvailableSystemMemory(), engine->SystemMemoryLoad())
                               : MemoryHint(0, 0, 0, 0);
  lbl_Versao->setToolTip(QString::fromStdString(hint));
}

void TFrmConsole::WMEnterMenuLoop(bool popupMenu) {
  if (!popupMenu && GlobalCEFApp != nullptr) GlobalCEFApp->SetOsmodalLoop(true);
}

void TFrmConsole::WMExitMenuLoop(bool popupMenu) {
  if (!popupMenu && GlobalCEFApp != nullptr) GlobalCEFApp->SetOsmodalLoop(false);
}

bool TFrmConsole::IsOwnMenu(QObject* watched, bool& popupMenu) const {
  const auto* menu = qobject_cast<QMenu*>(watched);
  QWidget* parent = menu != nullptr ? menu->parentWidget() : nullptr;
  if (parent == nullptr || parent->window() != this) return false;
  popupMenu = qobject_cast<QMenuBar*>(parent) == nullptr;
  return true;
}

void TFrmConsole::OnWatchedEvent(QObject* watched, QEvent& event) {
  const QEvent::Type type = event.type();
  bool popupMenu = false;
  if ((type == QEvent::Show || type == QEvent::Hide) && IsOwnMenu(watched, popupMenu)) {
    if (type == QEvent::Show)
      WMEnterMenuLoop(popupMenu);
    else
      WMExitMenuLoop(popupMenu);
  } else if (type == QEvent::Enter &&
             (watched == lbl_Versao || watched == Img_LogoRAzaver || watched == Img_Brasil)) {
    lbl_VersaoMouseEnter();
  } else if (type == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent&>(event).button() == Qt::LeftButton) {
    if (watched == Lbl_Caption) Lbl_CaptionClick();
    if (watched == Img_LogoRAzaver) Img_LogoRAzaverClick();
  }
}

bool TFrmConsole::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Enter:
    case QEvent::MouseButtonRelease:
      Protegido("TFrmConsole.eventFilter", [&] { OnWatchedEvent(watched, *event); });
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- connection ----

void TFrmConsole::SetOwner(RAzaver* owner) {
  if (owner == FOwner) return;
  if (owner != nullptr &&
      (EngineConfig() == nullptr || owner->InjectJS() == nullptr || !owner->InjectJS()->Ready()))
    throw Exception(MsgText(MSG_ExceptGlobalCEF));
  FOwner = owner;
}

// Until the session is linked the window keeps its size (a dialog's border);
// the normal layout lets the operator resize it.
void TFrmConsole::Form_Start() {
  FLPaginaId = 0;
  ForgetLoginState();
  setFixedSize(1000, 605);
  Pnl_Geral->setEnabled(true);
}

void TFrmConsole::Form_Normal() {
  if (FOwner != nullptr) SetZoom(FOwner->Config().Zoom());
  Pnl_Geral->setEnabled(true);
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(1000, 605);
  FLPaginaId = 20;
}

void TFrmConsole::Connect() {
  if (IRAzaverEngineConfig* engine = EngineConfig(); engine != nullptr && engine->ErrorInt()) return;
  // The wait for the browser runs the event loop, where the component may
  // retire this window (a drop, a shut-down): it must not free it meanwhile.
  const TBusyScope busy(FBusy);
  // A refused address was said in the log when it was read: no browser is
  // created to open another page in its place.
  if (FNoWebClientAddress) {
    IRAzaverEngineConfig* engine = EngineConfig();
    const std::string why = engine != nullptr ? engine->WebClientRefusal() : std::string();
    throw Exception(why.empty() ? MsgText(MSG_ExceptErrorCreateBrowser) : why);
  }
  if (!FConectado) {
    Form_Start();
    SendNotificationCenterDirect(Th_Connecting, nullptr);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto bound = std::chrono::milliseconds(AutomationIntervals().BrowserCreateBoundMs);
    FConectado = FChromium->CreateBrowser(CEFWindowParent1);
    while (FConectado && !FChromium->Initialized()) {
      if (Clock::now() - start >= bound) {
        FConectado = false;
        break;
      }
      PauseKeepingEvents(10);
    }
    if (FConectado) FConectado = FChromium->Initialized();
  }
  if (FConectado)
    FTimerMonitoring->start();
  else
    FTimerMonitoring->stop();
  if (!FConectado) {
    SendNotificationCenterDirect(Th_Disconnected, nullptr);
    throw Exception(MsgText(MSG_ExceptErrorCreateBrowser));
  }
  BindConnectionEvents();
}

void TFrmConsole::SetZoom(int value) {
  if (value == Fzoom) return;
  Fzoom = value;
  FChromium->ResetZoomStep();
  for (int step = value; step < 0; ++step) FChromium->DecZoomStep();
}

bool TFrmConsole::ConnectTimerActive() const {
  return FTimerConnect->isActive();
}

bool TFrmConsole::MonitorTimerActive() const {
  return FTimerMonitoring->isActive();
}

void TFrmConsole::InjectScript() {
  if (FOwner == nullptr || FOwner->InjectJS() == nullptr) return;
  // The login's second signal may have put it into this page already.
  if (!FScriptInPage) ExecuteJSDir(FOwner->InjectJS()->ScriptText(), "about:blank", 0);
  FScriptInPage = false;
  ++FInjections;
  FInjected = true;
  PauseKeepingEvents(40);
  if (FOwner != nullptr && FOwner->OnAfterInjectJs) FOwner->OnAfterInjectJs(FOwner);
  if (FOwner != nullptr) StartMonitor(FOwner->Config().SecondsMonitor());
  // What an earlier page may have gone away with goes to this one once its
  // web client is ready (the component asks it).
  if (FOwner != nullptr) FOwner->ResendUnconfirmed();
  PauseKeepingEvents(40);
}

void TFrmConsole::OnTimerConnect() {
  FTimerConnect->stop();
  if (!FLogado) {
    LoginState_Start();
    CheckPageWithoutLogin();
    FTimerConnect->start();
    return;
  }
  if (FOwner == nullptr || FOwner->Status() != Server_Connected) {
    FTimerConnect->start();
    return;
  }
  InjectScript();
  SendNotificationCenterDirect(Th_Initializing, nullptr);
}

void TFrmConsole::StartMonitor(int seconds) {
  ExecuteJSDir(FillTemplate("startMonitor(intervalSeconds=<#TEMPO#>)", {{"TEMPO", std::to_string(seconds)}}),
               "about:blank", 0);
}

bool TFrmConsole::GetAutoBatteryLeveL() {
  if (!FConectado) return false;
  if (++FCountBattery <= FCountBatteryMax) return false;
  FCountBattery = 0;
  return true;
}

void TFrmConsole::OnTimerMonitoring() {
  if (ApplicationTerminating()) return;
  FTimerMonitoring->stop();
  try {
    if (FOwner != nullptr && FOwner->Status() == Inject_Initialized) {
      if (FMonitorLowBattry && GetAutoBatteryLeveL()) GetBatteryLevel();
      // A page whose web client is still loading answers that nobody is
      // logged in: only a ready one is asked.
      if (FOwner->WebClientReady()) ISLoggedin();
    }
  } catch (const std::exception& e) {
    LogAdd(e.what(), "ERROR OnTimerMonitoring");
  }
  if (FConectado) FTimerMonitoring->start();
}

void TFrmConsole::StopConnectAndMonitorTimers() {
  FTimerConnect->stop();
  FTimerMonitoring->stop();
}

// ---- QR-code login ----

void TFrmConsole::QRCodeWeb_Start() {
  ExecuteJS(QrCodeCapture("getQrCodeWEB", "carregando qrcode..."), false);
}

void TFrmConsole::QRCodeForm_Start() {
  ExecuteJS(QrCodeCapture("getQrCode", "Carregando qrcode web"), false);
}

void TFrmConsole::StartQrCode(TFormQrCodeType type, bool viewForm) {
  FFormType = type;
  if (type == Ft_Http) {
    FFrmQRCode->hide();
    SendNotificationCenterDirect(Th_ConnectingFt_HTTP, nullptr);
    QRCodeWeb_Start();
    if (viewForm) ShowConsole();
    return;
  }
  PauseKeepingEvents(AutomationIntervals().QrCodeStartPauseMs);
  if (type == Ft_None && (FOwner == nullptr || !FOwner->OnGetQrCode))
    throw Exception(MsgText(MSG_ExceptOnGetQrCode));
  SendNotificationCenterDirect(Th_ConnectingFt_Desktop, nullptr);
  ShowQrCodeForm(type);
}

// The QR-code window's capture timer: one capture of the page's canvas, the
// timer running again whatever the capture met.
void TFrmConsole::OnTimerGetQrCode() {
  QTimer* timer = FFrmQRCode->Timer();
  timer->stop();
  try {
    if (FFormType == Ft_Http)
      QRCodeWeb_Start();
    else
      QRCodeForm_Start();
  } catch (...) {
  }
  timer->start();
}

// The operator closed the QR-code window and confirmed: a desktop login
// is given up.
void TFrmConsole::Int_FrmQRCodeClose() {
  if (FFormType == Ft_Desktop) StopWebBrowser();
}

bool TFrmConsole::QrCodeFormShowing() const {
  return FFrmQRCode->isVisible();
}

void TFrmConsole::ShowQrCodeForm(TFormQrCodeType type) {
  if (!FFrmQRCode->isVisible()) FFrmQRCode->ShowForm(type);
}

void TFrmConsole::HideQrCodeWindow() {
  FFrmQRCode->hide();
}

void TFrmConsole::ProcessQrCode(TQrCodeClass& qrCode) {
  FFrmQRCode->ProcessQrCode(qrCode, [this](const TResultQRCodeClass& result) {
    if (FOwner != nullptr && FOwner->OnGetQrCode) FOwner->OnGetQrCode(this, result);
  });
}

void TFrmConsole::StopQrCodeTimer() {
  FFrmQRCode->Timer()->stop();
}

void TFrmConsole::StopQrCode(TFormQrCodeType type) {
  FFrmQRCode->hide();
  if (type == Ft_Http) DisConnect();
}

// ---- network settings ----

TNetworkSettings TFrmConsole::Network() const {
  const TChromium& c = *FChromium;
  TNetworkSettings s;
  s.ProxyType = c.ProxyType();
  s.ProxyServer = c.ProxyServer();
  s.ProxyPort = c.ProxyPort();
  s.ProxyUsername = c.ProxyUsername();
  s.ProxyPassword = c.ProxyPassword();
  s.ProxyScriptURL = c.ProxyScriptURL();
  s.ProxyByPassList = c.ProxyByPassList();
  s.CustomHeaderName = c.CustomHeaderName();
  s.CustomHeaderValue = c.CustomHeaderValue();
  s.MaxConnectionsPerProxy = c.MaxConnectionsPerProxy();
  s.ProxyScheme = c.ProxyScheme() == psSOCKS4 ? 1 : c.ProxyScheme() == psSOCKS5 ? 2 : 0;
  return s;
}

void TFrmConsole::ApplyNetwork(const TNetworkSettings& s) {
  TChromium& c = *FChromium;
  c.SetProxyType(s.ProxyType);
  c.SetProxyServer(s.ProxyServer);
  c.SetProxyPort(s.ProxyPort);
  c.SetProxyUsername(s.ProxyUsername);
  c.SetProxyPassword(s.ProxyPassword);
  c.SetProxyScriptURL(s.ProxyScriptURL);
  c.SetProxyByPassList(s.ProxyByPassList);
  c.SetCustomHeaderName(s.CustomHeaderName);
  c.SetCustomHeaderValue(s.CustomHeaderValue);
  c.SetMaxConnectionsPerProxy(s.MaxConnectionsPerProxy);
  c.SetProxyScheme(s.ProxyScheme == 1 ? psSOCKS4 : s.ProxyScheme == 2 ? psSOCKS5 : psHTTP);
}

void TFrmConsole::UpdatePreferences() {
  FChromium->UpdatePreferences();
}

bool TFrmConsole::ConfigureNetWork() {
  return tmx::ConfigureNetWork(*this);
}

void TFrmConsole::ShowConsole() {
  if (!FPlaced) {
    // The first time over the window the operator works in (the main window).
    QWidget* owner = QApplication::activeWindow();
    CentreOnOwner(*this, owner != this ? owner : nullptr);
    FPlaced = true;
  }
  show();
  raise();
  activateWindow();
}

void TFrmConsole::StopWebBrowser() {
  FLPaginaId = 0;
  ForgetLoginState();
  try {
    StopMonitor();
  } catch (...) {
  }
  StopConnectAndMonitorTimers();
  FChromium->StopLoad();
  FInjected = false;
  SendNotificationCenterDirect(Th_Abort, nullptr);
  FLPaginaId = 0;
}

void TFrmConsole::ReloaderWeb() {
  if (!FConectado) return;
  FChromium->StopLoad();
  FChromium->ReloadIgnoreCache();
}

bool TFrmConsole::RunInMainFrame(const std::string& script, bool direct, const std::string& url,
                                 int startLine) {
  if (!FChromium->HasBrowser()) return false;
  // A script handed over from the GUI thread itself runs at once: queued, it
  // would run after scripts the same caller runs next (a chat marked seen
  // after the reply sent, taking the contact's newer messages with it).
  const std::string tag = TakeSendTag();
  const std::string run = tag.empty() ? script : ConfirmedSendScript(script, tag);
  if (direct || QThread::currentThread() == thread()) {
    FChromium->ExecuteJavaScript(run, url, std::string(), startLine);
    return true;
  }
  // Handed over to the GUI thread; the caller does not wait.
  std::weak_ptr<bool> alive = FAlive;
  QMetaObject::invokeMethod(
      this,
      [this, alive, script = run, url, startLine] {
        Protegido("TFrmConsole.ExecuteScript", [&] {
          if (alive.lock() && FChromium->HasBrowser())
            FChromium->ExecuteJavaScript(script, url, std::string(), startLine);
        });
      },
      Qt::QueuedConnection);
  return true;
}

// ---- shut-down ----

void TFrmConsole::PostRequestClose() {
  std::weak_ptr<bool> alive = FAlive;
  QMetaObject::invokeMethod(
      this,
      [this, alive] {
        if (alive.lock()) Protegido("TFrmConsole.RequestClose", [this] { RequestCloseRAzaver(); });
      },
      Qt::QueuedConnection);
}

void TFrmConsole::RequestCloseRAzaver() {
  const TBusyScope busy(FBusy);  // the component must not free the window meanwhile
  FCanClose = false;
  FClosing = true;
  SendNotificationCenterDirect(Th_Disconnecting, nullptr);
  ResetEvents();
  if (GlobalCEFApp != nullptr) GlobalCEFApp->QuitMessageLoop();
  hide();
  DisConnect();
  // The browser's end is awaited, but not forever: an engine that never
  // reports the browser closed must not hold the program.
  using Clock = std::chrono::steady_clock;
  const auto bound = Clock::now() + std::chrono::milliseconds(AutomationIntervals().CloseWaitBoundMs);
  while (FHeaderAtual != Th_Destroying && Clock::now() < bound) PauseKeepingEvents(20);
  if (FHeaderAtual != Th_Destroying) {
    LogAdd("O navegador não terminou a tempo: encerrado à força", "CONSOLE");
    BrowserDestroyMsg();
  }
  PauseKeepingEvents(200);
  FCanClose = true;
  close();
}

void TFrmConsole::DisConnect() {
  if (!FConectado) return;
  // The browser ends with its page.
  if (FOwner != nullptr && FInjected) FOwner->PageLost(TAnswersInDoubt::TLossKind::BrowserEnded);
  try {
    StopQrCodeTimer();
    StopConnectAndMonitorTimers();
    try {
      if (GlobalCEFApp != nullptr) GlobalCEFApp->QuitMessageLoop();
      StopMonitor();
    } catch (...) {
    }
    ClearLastQrcodeCtr();
    FChromium->StopLoad();
    FChromium->CloseBrowser(true);
    PauseKeepingEvents(200);
    FLPaginaId = 0;
  } catch (...) {
  }
  ForgetLoginState();
  FInjected = false;
  FConectado = false;
}

void TFrmConsole::StartSentinel() {
  FSentinel->Start();
}

// The browser window registers no drag-and-drop target of its own here
// (the toolkit handles drops): nothing to shut down.
void TFrmConsole::ShutdownDragAndDrop() {}

void TFrmConsole::PostBrowserDestroy() {
  std::weak_ptr<bool> alive = FAlive;
  QMetaObject::invokeMethod(
      this,
      [this, alive] {
        if (alive.lock()) Protegido("TFrmConsole.BrowserDestroy", [this] { BrowserDestroyMsg(); });
      },
      Qt::QueuedConnection);
}

void TFrmConsole::BrowserDestroyMsg() {
  if (FHeaderAtual == Th_Destroying || FDestroyed) return;
  const TBusyScope busy(FBusy);
  // The window host goes with the browser's view and page inside it. This
  // runs inside waits that keep events flowing, possibly under one of that
  // page's own callbacks (a console line saying the session dropped): freed
  // at once, the page would be used after its end once the callback returns.
  // It is freed when control is back in the event loop.
  if (CEFWindowParent1 != nullptr) {
    CEFWindowParent1->hide();
    CEFWindowParent1->deleteLater();
  }
  CEFWindowParent1 = nullptr;
  PauseKeepingEvents(10);
  SendNotificationCenterDirect(Th_Disconnected, nullptr);
  PauseKeepingEvents(150);
  SendNotificationCenterDirect(Th_Destroying, nullptr);
  PauseKeepingEvents(10);
}

void TFrmConsole::closeEvent(QCloseEvent* event) {
  if (!FCanClose) {
    event->ignore();
    hide();
    return;
  }
  event->accept();
  FormDestroy();
}

// The window has closed: its timers stop and the component hears
// Th_Destroy. The component frees the window.
void TFrmConsole::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  FFrmQRCode->FPodeFechar = true;
  StopQrCodeTimer();
  StopConnectAndMonitorTimers();
  if (*FAlive) SendNotificationCenterDirect(Th_Destroy, nullptr);
}

void TFrmConsole::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // Minimising hides the window; the page goes on (its timers are not throttled).
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QTimer::singleShot(0, this, [this] { hide(); });
  }
}

void TFrmConsole::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (FChromium) FChromium->NotifyMoveOrResizeStarted();
}

}  // namespace tmx
