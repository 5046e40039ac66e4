/*
 * Turns the page's console lines into typed notifications, one at a time and in order of arrival.
 * Chromium1ConsoleMessage brings a line to the GUI thread, HoldLine queues it, HandleHeldLines
 * takes the oldest, HandleLine filters and logs it, and ExecuteCommandConsole builds the result
 * object for its kind and passes it to a receiver. Receivers may run events, so one call can
 * arrive inside another; FHandlingLine makes the inner call leave its line to the outer loop. The
 * gate's lock covers the hand-over between threads, while the queue and its flags have no lock and
 * rely on being used from one thread.
 */
#include "automation/ConsoleMessages.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>

#include "automation/LogAtendimentos.h"
#include "automation/RAzaver.h"
#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverUtils.h"

namespace tmx {
namespace {

// Looks at the first two characters only, so a line that passes may still be malformed JSON.
bool StartsAsEnvelope(const std::string& line) {
  return line.size() >= 2 && line[0] == '{' && line[1] == '"';
}

// {"result":VALUE} -> VALUE
std::string Stripped(const std::string& inner) {
  // The prefix {"result": is 10 characters and the closing brace is one more, hence 10 and 11. For
  // {"result":{"a":1}}, 18 characters long, this takes 7 characters from position 10: {"a":1}.
  // Text of 11 characters or fewer holds no value and gives an empty string. The prefix itself is
  // not checked.
  return inner.size() > 11 ? inner.substr(10, inner.size() - 11) : std::string();
}

// Clears an outstanding-query flag when the answer has been handed on, also
// when a receiver raises: the query is answered either way.
class TAnsweredQuery {
 public:
  explicit TAnsweredQuery(bool& outstanding) : outstanding_(outstanding) {}
  ~TAnsweredQuery() { outstanding_ = false; }
  TAnsweredQuery(const TAnsweredQuery&) = delete;
  TAnsweredQuery& operator=(const TAnsweredQuery&) = delete;

 private:
  bool& outstanding_;
};

// The page's answers about sends and their checks: they say nothing about
// the login, so a QR code on show stays.
bool IsSendBookkeeping(TTypeHeader kind) {
  return kind == Th_SendConfirmed || kind == Th_ChatSentMessages || kind == Th_SendFailed ||
         kind == Th_WebClientReady || kind == Th_UnreadReported || kind == Th_SendLeft;
}

}  // namespace

struct TConsoleMessageDispatcher::TLineGate {
  std::mutex lock;
  std::condition_variable changed;
  bool closed = false;
};

TConsoleMessageDispatcher::TConsoleMessageDispatcher() : FLineGate(std::make_shared<TLineGate>()) {}

TConsoleMessageDispatcher::~TConsoleMessageDispatcher() {
  CloseConsoleLines();
}

// Closing is final, as nothing sets closed back to false; the destructor can therefore repeat the
// call after the window has made it.
void TConsoleMessageDispatcher::CloseConsoleLines() {
  std::lock_guard<std::mutex> lock(FLineGate->lock);
  FLineGate->closed = true;
  // Zeroed under the same lock that guards the increment, so no thread can add a line after the
  // reset. Queued calls that find the gate closed skip their decrement to match.
  FPendingLines = 0;  // the lines still waiting are given up with the window
  FHeldLines.clear();
  FDroppingLines = false;
  FLineGate->changed.notify_all();
}

void TConsoleMessageDispatcher::Chromium1ConsoleMessage(const std::string& message) {
  // The component and the application behind it live on the GUI thread: a
  // line that arrives on another thread is handed over and waited for, so
  // lines keep their order; the wait ends too when the window goes.
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() != app->thread()) {
    // A copy of the pointer keeps the gate alive for this thread and for the queued call, even
    // when the dispatcher is destroyed before either is finished with it.
    const std::shared_ptr<TLineGate> gate = FLineGate;
    {
      std::lock_guard<std::mutex> lock(gate->lock);
      if (gate->closed) return;
      ++FPendingLines;  // keeps the window alive until the GUI thread has handled the line
    }
    // Shared rather than local: closing the gate releases this thread while the queued call may
    // still be pending, and that call writes to the flag later. The message is captured by value
    // for the same reason.
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        app,
        [this, gate, done, message] {
          // On the GUI thread, where the window is closed: still open, it is still there.
          bool open = false;
          {
            // The lock is held just for the look at the flag. Keeping it while the line is handled
            // would block other threads handing lines over, and would deadlock if a receiver
            // closed the gate.
            std::lock_guard<std::mutex> lock(gate->lock);
            open = !gate->closed;
          }
          if (open) {
            Chromium1ConsoleMessage(message);
            --FPendingLines;
          }
          std::lock_guard<std::mutex> lock(gate->lock);
          *done = true;
          gate->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(gate->lock);
    // All waiting threads share one condition variable, so each wakes on every notification and
    // checks its own flag again.
    gate->changed.wait(lock, [&] { return gate->closed || *done; });
    return;
  }
  DeliverLine([this, &message] { ConsoleMessage(message); });
  // Lines held behind one whose receiver raised are handled all the same.
  while (!FHandlingLine && !FHeldLines.empty()) DeliverLine([this] { HandleHeldLines(); });
}

void TConsoleMessageDispatcher::DeliverLine(const std::function<void()>& handling) {
  try {
    handling();
  } catch (const std::exception& e) {
    // The error handler is the application's code and may raise as well; this inner block keeps
    // that exception from reaching the engine.
    try {
      LogAdd(e.what(), "ERROR Chromium1ConsoleMessage");
      if (FOnErrorInternal) FOnErrorInternal(this, e.what(), "Chromium1ConsoleMessage");
    } catch (...) {
    }
  } catch (...) {
  }
}

void TConsoleMessageDispatcher::ConsoleMessage(const std::string& message) {
  HoldLine(message);
  HandleHeldLines();
}

void TConsoleMessageDispatcher::HoldLine(const std::string& message) {
  // The line being handled has already left the queue, so it does not count: with 1000 waiting,
  // the next one is dropped.
  if (FHeldLines.size() >= kMaxHeldLines) {
    if (!FDroppingLines)
      LogAtendimentos("Linhas do console descartadas: mais de " + std::to_string(kMaxHeldLines) +
                      " aguardavam enquanto uma era tratada; o que traziam é pedido de novo à página");
    FDroppingLines = true;
    DropLine(message);
    return;
  }
  FHeldLines.push_back(message);
}

void TConsoleMessageDispatcher::DropLine(const std::string& message) {
  // Plain text and the two empty answers carry nothing worth asking for again.
  if (!StartsAsEnvelope(message) || message == kEmptyUnreadEnvelope || message == kEmptyResult) return;
  // Read without a result object (whose construction lets events in, and
  // with them more lines): only the kind and its value are wanted.
  const TJsonDoc doc = TJsonDoc::parse(message, nullptr, false);
  // The parse is told not to throw; text that is not valid JSON gives a value that is no object
  // and ends here.
  if (!doc.is_object()) return;
  const auto name = doc.find("name");
  const auto result = doc.find("result");
  if (name == doc.end() || !name->is_string()) return;
  // A missing or non-string result is still reported, with an empty value.
  const std::string value = result != doc.end() && result->is_string() ? result->get<std::string>() : std::string();
  LogAdd(message, "CONSOLE DESCARTADO");
  LineDropped(StrToTypeHeader(name->get<std::string>()), value);
}

void TConsoleMessageDispatcher::LineDropped(TTypeHeader kind, const std::string& value) {
  if (FOnLineDropped) FOnLineDropped(kind, value);
}

void TConsoleMessageDispatcher::HandleHeldLines() {
  // Always the oldest line first: one that comes meanwhile (a receiver, or
  // the error handler after one raised, runs events) waits behind every line
  // before it, and so do the lines left behind a receiver that raised.
  while (!FHandlingLine && !FHeldLines.empty()) {
    // Taken out of the queue before it is handled: the handling may add lines or clear the queue,
    // and a line whose receiver raises is not tried again.
    const std::string next = std::move(FHeldLines.front());
    FHeldLines.pop_front();
    HandleLine(next);
  }
  // Reset only once the queue is empty, so one backlog is logged once however many lines it costs.
  if (FHeldLines.empty()) FDroppingLines = false;
}

void TConsoleMessageDispatcher::HandleLine(const std::string& message) {
  const TBusyScope busy(FBusy);
  struct THandling {
    bool& flag;
    explicit THandling(bool& f) : flag(f) { flag = true; }
    // Runs during an exception too; if the flag stayed set, no later line would be handled.
    ~THandling() { flag = false; }
  } handling(FHandlingLine);
  if (!StartsAsEnvelope(message)) {
    LogAdd(message, "CONSOLE IGNORADO");
    return;
  }
  // Checked before the logging below, which keeps the monitor's empty answers out of the log.
  if (message == kEmptyUnreadEnvelope || message == kEmptyResult) return;
  LogAdd(message, "CONSOLE");
  const TResponseConsoleMessage envelope(message);
  ExecuteCommandConsole(envelope);
}

void TConsoleMessageDispatcher::NotifyDirectly(TTypeHeader kind, const std::string& value,
                                               TRAzaverObject* object) {
  const TBusyScope busy(FBusy);
  if (FOnNotificationCenter) FOnNotificationCenter(kind, value, object);
}

void TConsoleMessageDispatcher::PauseKeepingEvents(int ms) {
  const TBusyScope busy(FBusy);
  SleepNoFreeze(ms);
}

void TConsoleMessageDispatcher::SendNotificationCenterDirect(TTypeHeader kind, TRAzaverObject* object) {
  const TBusyScope busy(FBusy);
  FHeaderAtual = kind;
  if (FOnNotificationCenter) FOnNotificationCenter(kind, std::string(), object);
  // Runs while the caller's result object still exists and the window still counts as busy. Lines
  // that come in here are queued behind the current one.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

void TConsoleMessageDispatcher::ProcessPhoneBook(TRetornoAllContacts& contacts) {
  if (FOwner != nullptr && FOwner->OnGetAllContactList) FOwner->OnGetAllContactList(contacts);
}

void TConsoleMessageDispatcher::DispatchChangeConnect(const std::string& inner) {
  bool connected = false;
  {
    // The inner block ends the result object before the timers are stopped and the receiver runs;
    // the battery, number and delivery cases below do likewise.
    const TOnChangeConnect change(inner);
    connected = change.FResult;
  }
  if (connected) return;
  // Timers and events are put to rest first, so the receiver of the forced disconnect finds them
  // already stopped.
  StopConnectAndMonitorTimers();
  ResetEvents();
  NotifyDirectly(Th_ForceDisconnect, std::string(), nullptr);
}

void TConsoleMessageDispatcher::ExecuteCommandConsole(const TResponseConsoleMessage& response) {
  if (response.FJsonString.empty() || response.FJsonString == kEmptyResult) return;
  const std::string& inner = response.FResult;
  const TTypeHeader kind = response.FTypeHeader;
  // An unknown kind is logged and reported as an internal error if it carries a result, and
  // ignored otherwise.
  if (kind == Th_None) {
    if (!inner.empty()) {
      LogAdd(inner, MsgText(MSG_UnknownClass));
      if (FOnErrorInternal) FOnErrorInternal(this, MsgText(MSG_ExceptRetornoJS), inner);
    }
    return;
  }
  if (inner == kEmptyResult) {
    LogAdd(response.FJsonString, "CONSOLE");
    return;
  }
  // Any other known kind with a non-empty result takes the QR code down, even one the switch below
  // does nothing with.
  if (kind != Th_GetQrCodeForm && kind != Th_GetQrCodeWEB && kind != Th_GetLoginState &&
      !IsSendBookkeeping(kind))
    HideQrCodeWindow();

  switch (kind) {
    case Th_GetAllContacts: {
      TRetornoAllContacts contacts(inner);
      ProcessPhoneBook(contacts);
      break;
    }
    case Th_GetAllChats: {
      // Kept as a member, so the list outlives the notification until the next answer replaces it;
      // pointers into the old list end then. The lists in the cases below live only for the call.
      FChatList = std::make_unique<TChatList>(inner);
      const TAnsweredQuery answered(FgettingChats);
      SendNotificationCenterDirect(kind, FChatList.get());
      break;
    }
    case Th_GetUnreadMessages:
    case Th_getUnreadMessagesFromMe: {
      TChatList chats(inner);
      const TAnsweredQuery answered(FgettingChats);
      SendNotificationCenterDirect(kind, &chats);
      break;
    }
    case Th_GetAllGroupContacts: {
      TClassAllGroupContacts contacts(inner);
      SendNotificationCenterDirect(kind, &contacts);
      break;
    }
    case Th_GetBatteryLevel: {
      std::string level;
      {
        const TResponseBattery battery(inner);
        level = battery.FResult;
      }
      NotifyDirectly(kind, level, nullptr);
      break;
    }
    case Th_GetQrCodeForm:
    case Th_GetQrCodeWEB: {
      // Built from the whole line, unlike the other cases, which use the inner result.
      TQrCodeClass qrCode(response.FJsonString);
      ProcessQrCode(qrCode);
      // Both QR kinds are announced as Th_GetQrCodeWEB without an object; the code itself went to
      // ProcessQrCode.
      SendNotificationCenterDirect(Th_GetQrCodeWEB, nullptr);
      break;
    }
    case Th_GetMyNumber: {
      std::string number;
      {
        const TResponseMyNumber myNumber(inner);
        number = myNumber.FResult;
      }
      ProcessMyNumber(number);
      NotifyDirectly(kind, number, nullptr);
      break;
    }
    case Th_OnChangeConnect:
      DispatchChangeConnect(inner);
      break;
    case Th_GetLoginState:
      ProcessLoginState(inner);
      break;
    // Handed on as raw text. These are the same six kinds that IsSendBookkeeping lists, so a new
    // one belongs in both places.
    case Th_UnreadReported:
    case Th_SendConfirmed:
    case Th_SendLeft:
    case Th_ChatSentMessages:
    case Th_SendFailed:
    case Th_WebClientReady:
      NotifyDirectly(kind, inner, nullptr);
      break;
    case Th_getIsDelivered: {
      std::string delivered;
      {
        const TResponseIsDelivered answer(inner);
        delivered = answer.FResult;
      }
      NotifyDirectly(kind, delivered, nullptr);
      break;
    }
    case Th_GetCheckIsValidNumber: {
      // The receiver gets a pointer to a local object, which must not be kept after the call
      // returns.
      TResponseCheckIsValidNumber answer(inner);
      NotifyDirectly(kind, std::string(), &answer);
      break;
    }
    case Th_GetCheckIsConnected: {
      TResponseCheckIsConnected answer(inner);
      NotifyDirectly(kind, std::string(), &answer);
      break;
    }
    case Th_GetProfilePicThumb: {
      TResponseGetProfilePicThumb answer(inner);
      NotifyDirectly(kind, std::string(), &answer);
      break;
    }
    case Th_getAllGroups: {
      TRetornoAllGroups groups(inner);
      SendNotificationCenterDirect(kind, &groups);
      break;
    }
    case Th_getAllGroupAdmins: {
      TRetornoAllGroupAdmins admins(inner);
      SendNotificationCenterDirect(kind, &admins);
      break;
    }
    case Th_GetStatusMessage: {
      // This class, like those for Th_GetMe and Th_NewCheckIsValidNumber, takes the bare value, so
      // the result wrapper is removed first.
      TResponseStatusMessage status(Stripped(inner));
      SendNotificationCenterDirect(kind, &status);
      break;
    }
    case Th_GetGroupInviteLink:
      // Goes straight to the owner's event, as the contact list does, bypassing
      // FOnNotificationCenter.
      if (FOwner != nullptr && FOwner->OnGetInviteGroup) FOwner->OnGetInviteGroup(inner);
      break;
    case Th_GetMe: {
      TGetMeClass me(Stripped(inner));
      SendNotificationCenterDirect(kind, &me);
      break;
    }
    case Th_NewCheckIsValidNumber: {
      TReturnCheckNumber check(Stripped(inner));
      SendNotificationCenterDirect(kind, &check);
      break;
    }
    case Th_GetIncomingCall: {
      TReturnIncomingCall call(inner);
      SendNotificationCenterDirect(kind, &call);
      break;
    }
    default:
      break;
  }
}

}  // namespace tmx
