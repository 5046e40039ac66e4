// TFrmConsole: the console window that hosts the web client in a browser
// component inside its window host. It creates the browser, asks the page
// every connect tick whether the web client shows its QR code or has the
// account logged in (its title changes come on every load, logged in or
// not, and prove nothing); a page that shows neither for a while is
// reported once and the script, put into the page, is asked for the
// account's number, whose answer is taken as the login. It injects the
// automation script once it is logged in and starts its monitor, keeps the connect and monitor timers, drives
// the web QR-code login (the window comes in front of the operator while the
// code waits to be read), runs the script commands and carries out the
// ordered shut-down of the browser.
//
// The web client reloads itself (new version, network drop, logout) and its
// renderer process may end: the script goes with the old page. On every new
// load of the page in the main frame after the first injection, and after
// the renderer ended (the page is reloaded first), the script is injected
// again and the monitor restarted, so no contact waits on a deaf page.
//
// Browser events may arrive on an engine thread; they are handed over to the
// GUI thread, where every field of the window is used.
#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "automation/ConsoleWindow.h"
#include "automation/FrmConfigNetWork.h"
#include "browser/bindings/CefInterfaces.h"

class QLabel;
class QTimer;

namespace tmx {

class TChromium;
class TCEFWindowParent;
class TCEFSentinel;
class TFrmQRCode;

class TFrmConsole : public QWidget, public IConsoleWindow, public INetworkBrowser {
 public:
  explicit TFrmConsole(QWidget* parent = nullptr);
  ~TFrmConsole() override;

  // ---- IConsoleWindow ----
  void Connect() override;
  void DisConnect() override;
  void StartQrCode(TFormQrCodeType type, bool viewForm) override;
  void StopQrCode(TFormQrCodeType type) override;
  void StopWebBrowser() override;
  void ReloaderWeb() override;
  void SetZoom(int value) override;
  void SetOwner(RAzaver* owner) override;
  void SetMonitorLowBattery(bool monitor) override { FMonitorLowBattry = monitor; }
  void StopQrCodeTimer() override;
  void PostRequestClose() override;
  void StartSentinel() override;
  void ShutdownDragAndDrop() override;
  void PostBrowserDestroy() override;
  bool Showing() const override { return isVisible(); }
  void ShowConsole() override;
  bool QrCodeFormShowing() const override;
  void ShowQrCodeForm(TFormQrCodeType type) override;
  bool Conectado() const override { return FConectado; }

  // ---- INetworkBrowser: the proxy and custom header of the browser ----
  TNetworkSettings Network() const override;
  void ApplyNetwork(const TNetworkSettings& settings) override;
  void UpdatePreferences() override;
  // The network settings window over this window's browser; true unless
  // applying the values failed.
  bool ConfigureNetWork();

  // The monitor's command: the script's startMonitor with the interval.
  void StartMonitor(int seconds);

  TChromium* Chromium1() const { return FChromium.get(); }
  TFrmQRCode* FrmQRCode() const { return FFrmQRCode; }
  int LPaginaId() const { return FLPaginaId; }
  int Zoom() const { return Fzoom; }
  bool ConnectTimerActive() const;
  bool MonitorTimerActive() const;
  // Number of times the script has been injected into a page.
  int Injections() const { return FInjections; }
  // Number of loads of a page in the main frame that have ended.
  int PageLoads() const { return FPageLoads; }
  // The page reported the account logged in (for this connection).
  bool Logado() const { return FLogado; }

  // Browser event handlers (public for the engine's road and for tests).
  void Chromium1TitleChange(const std::string& title);
  void Chromium1AfterCreated();
  void Chromium1LoadEnd(bool mainFrame);
  // The web client's page did not load (no network, the server down): it is
  // loaded again after a wait that doubles up to a bound, until it loads.
  // The failure and the recovery are reported once each.
  void Chromium1LoadError(bool mainFrame, int errorCode, const std::string& errorText);
  bool LoadFailing() const { return FLoadFailing; }
  void Chromium1RenderProcessTerminated();
  // The page tried to take the main frame away from the admitted address's
  // origin: refused (the script and the console lines stay with the
  // admitted page), said once per address.
  void NavigationRefused(const std::string& url);
  int RefusedNavigations() const { return FRefusedNavigations; }
  // Whether a popup's address may be opened with the desktop's handler.
  static bool OpensExternally(const std::string& url);

  // The bottom bar: the caption opens the developer tools, the logo clears
  // the page's console, and the version label (or either picture) under the
  // mouse shows the memory report as its hint.
  void Lbl_CaptionClick();
  void Img_LogoRAzaverClick();
  void lbl_VersaoMouseEnter();
  // The memory report: the program's used memory, the machine's total and
  // available memory (whole MiB) and its memory load, one per line.
  static std::string MemoryHint(std::uint64_t usedBytes, std::uint64_t totalBytes,
                                std::uint64_t availableBytes, std::uint32_t loadPercent);
  // A menu loop of the window starts or ends. Only the window's own menus
  // (its menu bar), not a popup menu, tell the engine that a modal loop runs.
  void WMEnterMenuLoop(bool popupMenu);
  void WMExitMenuLoop(bool popupMenu);

 protected:
  bool RunInMainFrame(const std::string& script, bool direct, const std::string& url, int startLine) override;
  void StopConnectAndMonitorTimers() override;
  void ResetEvents() override;
  void HideQrCodeWindow() override;
  void ProcessQrCode(TQrCodeClass& qrCode) override;
  void ProcessLoginState(const std::string& state) override;
  void ProcessMyNumber(const std::string& number) override;
  void LineDropped(TTypeHeader kind, const std::string& value) override;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void BindBrowserEvents();
  void BindConnectionEvents();
  void OnTimerConnect();
  void OnTimerMonitoring();
  bool GetAutoBatteryLeveL();
  void InjectScript();
  void Form_Start();
  void Form_Normal();
  void QRCodeWeb_Start();
  // Asks the page for the web client's login state; the page answers in a
  // console line when the state differs from its last answer to this
  // connection.
  void LoginState_Start();
  // The login state is asked again from scratch (a new page or connection).
  void ForgetLoginState();
  // A connect tick before the login: a page that has shown neither its QR
  // code nor its chat list for the bound is said once in the log, and the
  // script in the page is asked for the account's number.
  void CheckPageWithoutLogin();
  // The page (re)starts the count of that bound.
  void RestartLoginBound();
  void QRCodeForm_Start();
  void OnTimerGetQrCode();
  void Int_FrmQRCodeClose();
  void RequestCloseRAzaver();
  void BrowserDestroyMsg();
  void FormDestroy();
  void BuildBottomBar();
  // The menu that `watched` is when it is one of this window's menus.
  bool IsOwnMenu(QObject* watched, bool& popupMenu) const;
  void OnWatchedEvent(QObject* watched, QEvent& event);
  // Runs `work` on the GUI thread: at once there, else queued to it.
  void OnGui(std::function<void()> work);

  std::unique_ptr<TChromium> FChromium;
  std::unique_ptr<TCEFSentinel> FSentinel;
  QWidget* Pnl_Geral = nullptr;
  TCEFWindowParent* CEFWindowParent1 = nullptr;  // owned by Pnl_Geral until the browser's end frees it
  QLabel* Lbl_Caption = nullptr;
  QLabel* lbl_Versao = nullptr;
  QLabel* Img_LogoRAzaver = nullptr;
  QLabel* Img_Brasil = nullptr;
  QTimer* FTimerConnect = nullptr;
  QTimer* FTimerMonitoring = nullptr;
  TFrmQRCode* FFrmQRCode = nullptr;  // a child window: freed with this one

  int FLPaginaId = 0;
  int Fzoom = 1;
  bool FCanClose = false;
  bool FConectado = false;
  bool FNoWebClientAddress = false;  // the configured address was refused: no page is opened
  std::string FWebClientAddress;     // the admitted address, in its normal form
  int FRefusedNavigations = 0;
  std::string FLastRefusedNavigation;
  bool FClosing = false;
  bool FPlaced = false;  // placed over its owner on its first showing
  bool FDestroyed = false;
  int FCountBattery = 0;
  int FCountBatteryMax = 18;
  bool FMonitorLowBattry = false;
  TFormQrCodeType FFormType = Ft_Http;
  // The script was injected into the current connection's page: a new load
  // of the page needs it again.
  bool FInjected = false;
  int FInjections = 0;
  int FPageLoads = 0;
  bool FLogado = false;         // the page reported the account logged in
  int FLoginProbe = 0;          // tells this connection's answers from earlier ones
  std::string FLoginState;      // the page's last answer to the probe ("loading", "qrcode")
  std::chrono::steady_clock::time_point FNoLoginSince;  // the page loaded, or stopped showing the QR code
  bool FNoLoginReported = false;  // the page without QR code or chat list was said in the log
  bool FScriptInPage = false;     // put into the current page to ask for the number, before the login
  bool FLoadFailing = false;  // the page's last load failed
  int FLoadRetryMs = 0;       // the wait before the next load of a failing page
  std::shared_ptr<bool> FAlive;  // lets queued work see that the window went
};

}  // namespace tmx
