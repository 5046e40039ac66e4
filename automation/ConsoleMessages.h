// The console window's side of the script's one channel back to the host:
// console lines are filtered, logged, parsed from their envelope into result
// objects and handed to the component as typed notifications.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/RAzaverClasses.h"
#include "automation/RAzaverTypes.h"
#include "platform/classes/Object.h"

namespace tmx {

class RAzaver;

// The two empty answers of the unread-message monitor, dropped unlogged.
inline constexpr const char* kEmptyUnreadEnvelope =
    R"({"name":"getUnreadMessages","result":"{\"result\":[]}"})";
inline constexpr const char* kEmptyResult = R"({"result":[]})";

class TConsoleMessageDispatcher : public TObject {
 public:
  // Lines that may wait while one is handled (a page sends a few at a time;
  // thousands mean a receiver that does not come back).
  static constexpr std::size_t kMaxHeldLines = 1000;

  TConsoleMessageDispatcher();
  ~TConsoleMessageDispatcher() override;

  // The browser component's console-message handler. Only the message text
  // is used. Called on another thread than the GUI thread, it hands the line
  // over to the GUI thread and waits. No exception leaves it (it is called by
  // the engine): one that a receiver raises is logged and reported through
  // the internal-error event.
  void Chromium1ConsoleMessage(const std::string& message);
  // The same road, letting the receivers' exceptions through (the lines
  // held behind one that raised are handled with the next line).
  void ConsoleMessage(const std::string& message);

  void ExecuteCommandConsole(const TResponseConsoleMessage& response);

  // Notifies the component: remembers the kind, calls the handler with an
  // empty value, then processes pending events.
  void SendNotificationCenterDirect(TTypeHeader kind, TRAzaverObject* object);

  // The window is handling a console line or notifying its component, or a
  // line handed over from the engine's thread still waits for the GUI thread:
  // it must not be freed until that is done.
  bool Busy() const { return FBusy > 0 || FPendingLines.load() > 0; }

  // The window is going: lines still waiting for the GUI thread are given up
  // and their threads let go (the GUI thread may itself be waiting for those
  // threads to leave the browser's callbacks); later lines are dropped. Runs
  // on the GUI thread.
  void CloseConsoleLines();

  TNotificationCenter FOnNotificationCenter;
  TOnErroInternal FOnErrorInternal;
  // Told of each console line dropped past kMaxHeldLines, with its kind and
  // value, so that what it carried is asked of the page again at once.
  std::function<void(TTypeHeader kind, const std::string& value)> FOnLineDropped;
  TTypeHeader FHeaderAtual = Th_None;
  std::unique_ptr<TChatList> FChatList;  // the last list of all chats
  bool FgettingChats = false;
  bool FgettingContact = false;
  RAzaver* FOwner = nullptr;

 protected:
  // Calls the handler, if any, without remembering the kind or processing events.
  void NotifyDirectly(TTypeHeader kind, const std::string& value, TRAzaverObject* object);

  // Window parts that the console window supplies.
  virtual void HideQrCodeWindow() {}
  virtual void ProcessQrCode(TQrCodeClass& /*qrCode*/) {}
  // The web client's login state as its page reports it.
  virtual void ProcessLoginState(const std::string& /*state*/) {}
  // The script answered the account's number (before it is passed on).
  virtual void ProcessMyNumber(const std::string& /*number*/) {}
  virtual void StopConnectAndMonitorTimers() {}
  virtual void ResetEvents() {}
  // A console line was dropped: the window asks again what it answers
  // itself, then tells FOnLineDropped.
  virtual void LineDropped(TTypeHeader kind, const std::string& value);

  // Marks the window busy for the lifetime of the scope.
  class TBusyScope {
   public:
    explicit TBusyScope(int& busy) : busy_(busy) { ++busy_; }
    ~TBusyScope() { --busy_; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

   private:
    int& busy_;
  };
  int FBusy = 0;
  // Waits `ms` with events flowing. Those events may reach the component,
  // which frees a retired window as soon as it is idle: the window is busy
  // for the wait, so that it outlives it.
  void PauseKeepingEvents(int ms);

 private:
  std::atomic<int> FPendingLines{0};  // lines handed over, not yet handled
  // Shared with the threads that hand lines over: whether lines are still
  // taken, and the lines handled, under its lock.
  struct TLineGate;
  std::shared_ptr<TLineGate> FLineGate;

  // Reading a line and handling it let events in (a result object pauses,
  // a handler runs the page's scripts), and with them the page's next lines.
  // Every line waits in FHeldLines and is handled once no line is being
  // handled, oldest first: each line is handled after every line before it
  // (an answer's leave after its confirmation, an asked report's tag after
  // the report), also when a receiver raised or the error handler runs.
  // At most kMaxHeldLines wait: past that a line is dropped, said once in
  // "Log atendimentos" until the lines waiting have been handled, and what
  // it carried is asked of the page again (LineDropped).
  bool FHandlingLine = false;
  bool FDroppingLines = false;
  std::deque<std::string> FHeldLines;
  void HoldLine(const std::string& message);
  void DropLine(const std::string& message);
  // Handles the lines held, unless a line is being handled already.
  void HandleHeldLines();
  void HandleLine(const std::string& message);
  // Runs `handling`; a receiver's exception is logged and reported.
  void DeliverLine(const std::function<void()>& handling);

  void ProcessPhoneBook(TRetornoAllContacts& contacts);
  void DispatchChangeConnect(const std::string& inner);
};

}  // namespace tmx
