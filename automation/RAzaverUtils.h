// Small services shared by the automation component: the hourly console log,
// the pause that keeps events flowing, the JSON pretty-printer, the digit
// filter, the data-URI prefix of a file and the developer warning; plus the
// operator dialogs the component shows, reached through an interface that the
// application's windows implement.
#pragma once

#include <functional>
#include <string>

namespace tmx {

class TObject;

// A window's close check: CanClose comes in true; false refuses the close.
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Waits and intervals of the component, kept in one place so that tests can
// shorten them. The defaults are the product's values.
struct TAutomationIntervals {
  int ResultObjectPauseMs = 10;       // after mapping a result object
  int InitializingPauseMs = 40;       // between GetMyNumber and GetAllContacts
  int QrCodeStartPauseMs = 30;        // before StartQrCode
  int DisconnectPollMs = 10;          // one step of the disconnect wait
  int DisconnectForceAfterMs = 6000;  // then the browser is destroyed by force
  int DisconnectForcePauseMs = 1000;  // pause inside the forced path
  int DisconnectBoundMs = 10000;      // the disconnect wait ends here at the latest
  int DestroyTimerMs = 4000;          // console window forgotten after a disconnect
  // The console window.
  int ConnectTimerMs = 1000;         // the connect timer (script injection)
  int MonitorTimerMs = 10000;        // the monitor timer (login check)
  int BrowserCreateBoundMs = 15000;  // the browser must be initialised by then
  int CloseWaitBoundMs = 8000;       // the close request waits this long for the browser's end
  int ReloadAfterCrashMs = 500;      // pause before reloading a page whose renderer ended
  // A page back after another went away is asked which answers its chats
  // already hold; once it has reported none of its chats for this long, what
  // it has not told is sent again.
  int DeliveryCheckBoundMs = 10000;
  // After a page went away, the check waits for the new page's web client:
  // asked every WebClientPollMs, it is taken as ready after WebClientBoundMs
  // at the latest.
  int WebClientPollMs = 250;
  int WebClientBoundMs = 30000;
  // A send the page refused is tried again after this wait, doubled after
  // each refusal up to SendRetryMaxMs.
  int SendRetryMs = 1000;
  int SendRetryMaxMs = 30000;
  // A send the page has neither confirmed nor refused, or holds pending,
  // this long while it goes on reporting no longer holds its contact's
  // conversation, and its chat is asked about it (looked at every
  // UnconfirmedPollMs).
  int UnconfirmedBoundMs = 30000;
  int UnconfirmedPollMs = 1000;
  // An ask of unread chats the page has not answered this long is taken
  // as lost: the next ask is made anew.
  int UnreadReportBoundMs = 10000;
  // A page that shows neither its QR code nor its chat list this long after
  // it loaded is reported, and the script is asked for the account's number.
  int LoginStateBoundMs = 30000;
  // Keeping the session open: the first new attempt after a dropped session
  // or a refused start, doubled after each attempt up to the bound.
  int ReopenFirstMs = 5000;
  int ReopenMaxMs = 300000;
};
TAutomationIntervals& AutomationIntervals();
// The wait before the next new attempt, given the wait before the last one
// (0: none made yet): ReopenFirstMs, then twice the last up to ReopenMaxMs.
int NextReopenWaitMs(int lastWaitMs);

// Appends one entry to the console log file of the current hour
// ("ConsoleMessage" + yymmdd_HH + ".log" in the configured log folder). The
// entry goes to disk in one append of whole lines; errors lose the entry.
void LogAdd(const std::string& text, const std::string& caption = {});
// The console log file of the current hour; empty while the log is off.
std::string LogConsoleFile();

// Waits at least `ms` milliseconds (and at least 1) while processing the
// calling thread's pending events about every 11 ms.
void SleepNoFreeze(int ms);

// The JSON object re-written indented; raises tmx::Exception for text that is
// not a JSON object.
std::string PrettyJSON(const std::string& json);

// Only the characters "0" to "9" of the text, in their order.
std::string TrazApenasNumeros(const std::string& text);

// The data-URI prefix ("data:image/png;base64,") for a file's content, chosen
// from the file name's extension.
std::string StrExtFile_Base64Type(const std::string& fileName);

// Whether the application is shutting down (set by the application, or Qt's
// own closing-down state); operations then do nothing.
bool ApplicationTerminating();
void SetApplicationTerminating(bool terminating);

// The folder of the running executable, with a trailing separator.
std::string ExecutableFolder();

// Operator dialogs of the component. The application installs its
// implementation; without one the boxes are not shown and questions are
// answered No.
class IRAzaverDialogs {
 public:
  virtual ~IRAzaverDialogs() = default;
  virtual void Warning(const std::string& text) = 0;
  virtual void Error(const std::string& caption, const std::string& text) = 0;
  virtual bool Confirm(const std::string& question) = 0;
  // The modal-less wait window of the shut-down, without a close box: a
  // close the operator asks for is put to closeCheck. Closed by
  // CloseWaitWindow.
  virtual void ShowWaitWindow(const std::string& caption, const std::string& text,
                              TCloseQueryEvent closeCheck) = 0;
  // What the shut-down waits for now, as ShutDownStepText words it.
  virtual void WaitWindowStep(const std::string& /*step*/) {}
  virtual void CloseWaitWindow() = 0;
  // The shut-down has asked the program to end: a program whose process
  // still has work after its event loop keeps the window up until it is
  // about to end. By default the window closes now.
  virtual void WaitWindowUntilExit() { CloseWaitWindow(); }
  // The application's title, used as message-box caption.
  virtual std::string ApplicationTitle() = 0;
};

// Milliseconds as the whole seconds the operator is told, rounded up.
int WholeSecondsUp(int ms);
// A step of the shut-down for the wait window: "Aguardando " + what + " (até
// N s)", N the step's bound in whole seconds.
std::string ShutDownStepText(const std::string& what, int boundMs);

IRAzaverDialogs* RAzaverDialogs();
void SetRAzaverDialogs(IRAzaverDialogs* dialogs);

// A warning box: "Aviso ao Desenvolvedor VIA IDE", a carriage return, the text.
void WarningDesenv(const std::string& text);

}  // namespace tmx
