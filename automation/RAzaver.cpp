/*
 * Drives one WhatsApp session through a single console window and reports what comes back as
 * component events. An outgoing message is checked, recorded in FAnswers and queued by tag; after
 * a random delay RunAnswer hands it to the page on the GUI thread. The page's reports return
 * through Int_OnNotificationCenter, which confirms, refuses or settles the recorded answer. When a
 * page is lost, ResendUnconfirmed starts a delivery check: wait for the new page, ask its chats
 * what they show, then send again what is lacking. FAnswersLock guards these records and is
 * released before the window is called or an event raised. A dropped session is closed first and
 * reopened after a growing wait.
 */
#include "automation/RAzaver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "automation/LogAtendimentos.h"
#include "automation/RAzaverEngineLink.h"
#include "automation/RAzaverUtils.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// The console window of the process; the component that created it owns it.
std::unique_ptr<IConsoleWindow>& ConsoleSlot() {
  static std::unique_ptr<IConsoleWindow> slot;
  return slot;
}
// A plain copy of the pointer that ConsoleSlot owns, so that FrmConsole can look the window up
// without touching the owner. The two change together, through StoreConsole and TakeConsole;
// changing one alone would leave a dangling pointer or a window nobody finds.
std::atomic<IConsoleWindow*> g_console{nullptr};
// Counts the console windows created, so that a disconnect knows which one
// it is to forget.
std::atomic<unsigned long long> g_consoleGeneration{0};

// Raises the generation for each window stored, so the number a disconnect remembered stops
// matching: after a disconnect at 1, a new login makes it 2 and the destroy timer leaves the new
// window alone. The slot must be empty here, because the move would destroy a window still in it
// at once, without the wait that RetireConsole gives a busy one.
void StoreConsole(std::unique_ptr<IConsoleWindow> console) {
  ++g_consoleGeneration;
  g_console.store(console.get());
  ConsoleSlot() = std::move(console);
}

// Hides the window before giving up its ownership, so FrmConsole already answers null while the
// caller decides whether to destroy or retire it. With no window stored the result is null.
std::unique_ptr<IConsoleWindow> TakeConsole() {
  g_console.store(nullptr);
  return std::move(ConsoleSlot());
}

// Cuts blanks and control characters at both ends: " 85 \r\n" becomes "85", and a text of blanks
// only becomes empty. The cast to unsigned matters for UTF-8: where char is signed, the bytes of
// an accented letter are negative and would be cut as if they were below a blank.
std::string TrimText(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// Replaces the first "%s" only and does not scan the inserted value, so a file name that itself
// holds "%s" stays as it is. A pattern without the mark comes back unchanged and the value is left
// out.
std::string FormatOne(const std::string& pattern, const std::string& value) {
  std::string text = pattern;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Base64 with a line break after every 76 characters.
std::string EncodeBase64Lines(const std::string& bytes) {
  const QByteArray encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
  std::string out;
  // The break goes before each line but the first, so the text never ends in one. 57 bytes encode
  // to 76 characters and stay on one line; 58 bytes encode to 80, giving a line of 76, a break and
  // a line of 4.
  for (qsizetype i = 0; i < encoded.size(); i += 76) {
    if (i > 0) out += "\r\n";
    out.append(encoded.constData() + i,
               static_cast<std::size_t>(std::min<qsizetype>(76, encoded.size() - i)));
  }
  return out;
}

// The check tag of a chat asked whether it shows the answers the page
// confirmed, followed by the page's generation.
constexpr const char* kSettleCheck = "settle.";
// The tag of the question whether a page slow to report is there: no page
// generation (the delivery check's questions carry one), so its answer
// only counts as a report of the page.
constexpr const char* kAliveQuestion = "alive";

// Accepts a number only when it is the whole text: for "85%" stoi stops after two of three
// characters and the answer is false. Empty, non-numeric and out-of-range texts make stoi throw,
// which is turned into false as well. On failure `out` keeps its value.
bool ParseInt(const std::string& text, int& out) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size()) return false;
    out = value;
    return true;
  } catch (...) {
    return false;
  }
}

// The configuration, number and script objects belong to the component and are made in its
// constructor, so their setters end here instead of replacing them.
[[noreturn]] void CannotAssign(const char* className) {
  throw Exception(std::string("Cannot assign a ") + className + " to a " + className);
}

}  // namespace

// The factories for the window and the script holder. CreateScriptHolder is read once, in the
// constructor, so it has to be set before a RAzaver is made; CreateConsole is read at each login
// that needs a new window.
TRAzaverParts& RAzaverParts() {
  static TRAzaverParts parts;
  return parts;
}

// Null while no window exists. The window can be replaced or retired while events run, so code
// that pauses looks it up again afterwards instead of trusting a pointer it held before.
IConsoleWindow* FrmConsole() {
  return g_console.load();
}

// ---- delayed steps ----

// One worker that waits out the delays and hands each step to the GUI thread.
// Steps are ordered by the moment their delay ends and, for equal moments, by
// call order; the hand-over keeps that order.
class RAzaver::TSendQueue {
 public:
  explicit TSendQueue(QObject* guiContext) : context_(guiContext), random_(std::random_device{}()) {}
  // Steps still waiting for their delay are discarded, not run. The flag is set under the lock so
  // that the worker cannot miss it between its test and its wait. Once join returns nothing more
  // is posted to the context, which is why the context may be destroyed right after the queue.
  ~TSendQueue() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  // Steps scheduled that have not run yet on the GUI thread: waiting for
  // their delay, or handed over and not taken yet.
  int OnTheirWay() const { return onTheirWay_->load(); }

  // Draws a delay from 0 to maxDelayMs - 1, so 1000 gives 0 to 999 ms, while 0 or less means no
  // delay. A later call can overtake an earlier one: with delays of 800 and 100 ms the second step
  // runs first. The count rises under the lock, before the worker can take the step, so it cannot
  // fall below zero.
  void Schedule(int maxDelayMs, std::function<void()> step) {
    std::lock_guard<std::mutex> guard(lock_);
    int delay = 0;
    if (maxDelayMs > 0) delay = std::uniform_int_distribution<int>(0, maxDelayMs - 1)(random_);
    const auto due = Clock::now() + std::chrono::milliseconds(delay);
    pending_.emplace(Key{due, sequence_++}, std::move(step));
    ++*onTheirWay_;
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    // Wakes a worker that may be sleeping towards a later step, since the new one can be due
    // before it.
    wake_.notify_all();
  }

 private:
  using Clock = std::chrono::steady_clock;
  // The sequence number does more than order equal moments: without it two steps due at the same
  // instant would share one map key, and emplace would silently drop the second.
  struct Key {
    Clock::time_point due;
    unsigned long long sequence;
    bool operator<(const Key& other) const {
      return due != other.due ? due < other.due : sequence < other.sequence;
    }
  };

  // After each wait the loop starts over and looks at the stop flag and the first entry afresh.
  // That covers spurious wake-ups, a stop, and a step added meanwhile that is due before the one
  // waited for.
  void Run() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stop_) {
      if (pending_.empty()) {
        wake_.wait(guard);
        continue;
      }
      const auto first = pending_.begin();
      if (first->first.due > Clock::now()) {
        wake_.wait_until(guard, first->first.due);
        continue;
      }
      // The step is moved out before its entry is erased, because erasing invalidates the iterator
      // that leads to it.
      std::function<void()> step = std::move(first->second);
      pending_.erase(first);
      QMetaObject::invokeMethod(
          context_,
          [count = onTheirWay_, step = std::move(step)] {
            // Protegido lets no exception through, so the count on the next line always falls. It
            // falls after the step has run: a step counts as on its way while it is running.
            Protegido("RAzaver.Send", step);
            --*count;
          },
          Qt::QueuedConnection);
    }
  }

  QObject* context_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::map<Key, std::function<void()>> pending_;
  unsigned long long sequence_ = 0;
  std::mt19937 random_;
  std::thread worker_;
  bool stop_ = false;
  // Shared with the steps handed over, which may outlive the queue.
  std::shared_ptr<std::atomic<int>> onTheirWay_ = std::make_shared<std::atomic<int>>(0);
};

// ---- construction ----

RAzaver::RAzaver(TComponent* owner, TAnswersInDoubt::TClock clock) : TComponent(owner), FAnswers(std::move(clock)) {
  // Context of the queued steps and of the timer connections. It lives in the thread that
  // constructs the component, so the steps run there, and deleting it cancels calls that captured
  // `this`. It is made first because everything below connects to it.
  FGuiContext = std::make_unique<QObject>();
  FDestroyTmr = std::make_unique<QTimer>();
  FDestroyTmr->setInterval(AutomationIntervals().DestroyTimerMs);
  // The timer forgets the window that was disconnected, never one that a
  // login created after the disconnect.
  QObject::connect(FDestroyTmr.get(), &QTimer::timeout, FGuiContext.get(), [this] {
    Protegido("RAzaver.DestroyTmr", [this] {
      if (g_consoleGeneration.load() == FDisconnectedGeneration) {
        OnDestroyConsole(this);
      } else {
        FDestroyTmr->stop();
      }
    });
  });

  FReopenTmr = std::make_unique<QTimer>();
  FReopenTmr->setSingleShot(true);
  QObject::connect(FReopenTmr.get(), &QTimer::timeout, FGuiContext.get(),
                   [this] { Protegido("RAzaver.ReopenSession", [this] { ReopenSession(); }); });

  FDeliveryCheckTmr = std::make_unique<QTimer>();
  FDeliveryCheckTmr->setSingleShot(true);
  QObject::connect(FDeliveryCheckTmr.get(), &QTimer::timeout, FGuiContext.get(), [this] {
    Protegido("RAzaver.DeliveryCheckTimer", [this] { DeliveryCheckTimerFired(); });
  });
  // Unlike the reopen, delivery check and web client timers this one repeats. WatchUnconfirmed
  // starts it with its interval, and AskAboutUnconfirmed stops it once no answer waits for the
  // page.
  FUnconfirmedTmr = std::make_unique<QTimer>();
  QObject::connect(FUnconfirmedTmr.get(), &QTimer::timeout, FGuiContext.get(), [this] {
    Protegido("RAzaver.AskAboutUnconfirmed", [this] { AskAboutUnconfirmed(); });
  });
  FWebClientTmr = std::make_unique<QTimer>();
  FWebClientTmr->setSingleShot(true);
  QObject::connect(FWebClientTmr.get(), &QTimer::timeout, FGuiContext.get(),
                   [this] { Protegido("RAzaver.PollWebClient", [this] { PollWebClient(); }); });

  FTranslatorRAzaver = std::make_unique<TTranslatorRAzaver>();
  FDestruido = false;
  FGetBatteryLevel = -1;
  FFormQrCodeType = Ft_Http;
  // Needs the translator made a few lines above, which it uses without a test.
  SetLanguageRAzaver(TL_Portugues_BR);
  Fversion = "4.0.2.0";
  SetStatus(Server_Disconnected);

  IRAzaverEngineConfig* engine = EngineConfig();
  // Outside design mode the component refuses to exist without an engine that has its settings
  // file. The throw ends the construction, so the destructor does not run; what was made so far is
  // freed by its own members.
  if (!Designing() && (engine == nullptr || !engine->HasSettingsFile()))
    throw Exception("\r\n" + MsgText(MSG_ExceptGlobalCEFNotStarted));

  FInjectConfig = std::make_unique<RAzaverConfig>(this);
  FInjectConfig->FOnNotificationCenter = [this](TTypeHeader kind, const std::string& value,
                                                TRAzaverObject* result) {
    Int_OnNotificationCenter(kind, value, result);
  };
  FInjectConfig->SetAutoDelay(1000);
  FInjectConfig->SetSecondsMonitor(3);
  FInjectConfig->SetControlSend(true);
  FInjectConfig->SetLowBatteryIs(30);
  FInjectConfig->SetControlSendTimeSec(8);

  FAdjustNumber = std::make_unique<RAzaverAdjusteNumber>(this);

  // Without a factory FInjectJS stays null, and ConsolePronto then creates no window.
  if (RAzaverParts().CreateScriptHolder) {
    FInjectJS = RAzaverParts().CreateScriptHolder(
        [this] { Int_OnUpdateJS(this); },
        [this](TObject* sender, const std::string& error, const std::string& info) {
          Int_OnErroInterno(sender, error, info);
        });
  }
  FSendQueue = std::make_unique<TSendQueue>(FGuiContext.get());
}

// The order matters. The queue goes first so that its worker can no longer post to the context;
// the context next, which cancels posted steps and timer calls that hold `this`; then the timers,
// and last the windows. FormQrCodeStop is guarded because an exception leaving a destructor ends
// the process.
RAzaver::~RAzaver() {
  Destroying();
  try {
    FormQrCodeStop();
  } catch (...) {
  }
  FSendQueue.reset();   // no step runs after this point
  FGuiContext.reset();  // drops steps already handed over
  FReopenTmr.reset();
  FDeliveryCheckTmr.reset();
  FWebClientTmr.reset();
  FUnconfirmedTmr.reset();
  FDestroyTmr.reset();
  ReleaseConsoleWindow();
  FRetiredConsoles.clear();
}

// A console window bound to this component must not outlive it.
void RAzaver::ReleaseConsoleWindow() {
  // A window bound to another component is left alone. The callbacks hold `this`, so they are cut
  // before the window is destroyed and nothing it raises while ending can reach a component half
  // gone. It is freed directly instead of retired, because the retired windows are polled through
  // FGuiContext, which the destructor has already deleted.
  IConsoleWindow* console = FrmConsole();
  if (console == nullptr || console->FOwner != this) return;
  console->FOnNotificationCenter = nullptr;
  console->FOnErrorInternal = nullptr;
  console->FOnLineDropped = nullptr;
  console->FOwner = nullptr;
  TakeConsole().reset();
}

void RAzaver::Loaded() {
  TComponent::Loaded();
  if (!Designing() && FInjectConfig->AutoStart()) FormQrCodeStart(false);
}

void RAzaver::SetInjectJS(const IRAzaverJS*) {
  CannotAssign("RAzaverJS");
}
void RAzaver::SetConfig(const RAzaverConfig*) {
  CannotAssign("RAzaverConfig");
}
void RAzaver::SetAjustNumber(const RAzaverAdjusteNumber*) {
  CannotAssign("RAzaverAdjusteNumber");
}

void RAzaver::SetLanguageRAzaver(TLanguageRAzaver value) {
  FLanguageRAzaver = value;
  FTranslatorRAzaver->SetTranslator(value);
}

// Tells the open window whether anyone listens for a low battery. A window created later is told
// the same by ConsolePronto, so the handler may be set before or after the login.
void RAzaver::SetOnLowBattery(TNotifyEvent handler) {
  FOnLowBattery = std::move(handler);
  if (IConsoleWindow* console = FrmConsole()) console->SetMonitorLowBattery(static_cast<bool>(FOnLowBattery));
}

// ---- status ----

bool RAzaver::Auth(bool PRaise) {
  const bool connected = TestConnect();
  if (!connected && PRaise) throw Exception(MsgText(MSG_StatusServerDisconnected));
  return connected;
}

// Sets the status and raises OnGetStatus at once. Code that has other work or events to put before
// that event calls SetStatus and raises it itself.
void RAzaver::ChangeStatus(TStatusType status) {
  SetStatus(status);
  RaiseNotify(OnGetStatus);
}

// The status changes before any handler runs, so a handler that reads it sees the new one. A
// repeated true leaves without an event; a false that finds no connected session changes nothing
// but still raises OnGetStatus.
void RAzaver::SetAuth(bool value) {
  if (value) {
    if (Status() == Server_Connected) return;
    SetStatus(Server_Connected);
    if (IConsoleWindow* console = FrmConsole()) console->StopQrCodeTimer();
    RaiseNotify(OnConnected);
  } else if (Status() == Server_Connected) {
    SetStatus(Server_Disconnected);
    if (IConsoleWindow* console = FrmConsole()) console->DisConnect();
    RaiseNotify(OnDisconnected);
  }
  RaiseNotify(OnGetStatus);
}

void RAzaver::SetQrCodeStyle(TFormQrCodeType value) {
  if (value == FFormQrCodeType) return;
  if (Status() == Inject_Initialized) throw Exception(MsgText(MSG_ExceptSetQrCodeStyle));
  // The destructor stores the new style and the disconnected status on each way out of the
  // function. Even when the QR code handler or StopWebBrowser throws, the style asked for is the
  // one in force afterwards.
  struct StoreAlways {
    RAzaver* self;
    TFormQrCodeType value;
    ~StoreAlways() {
      self->FFormQrCodeType = value;
      self->SetStatus(Server_Disconnected);
    }
  } store{this, value};
  LimparQrCodeInterno();
  if (IConsoleWindow* console = FrmConsole()) console->StopWebBrowser();
}

bool RAzaver::GetAppShowing() const {
  IConsoleWindow* console = FrmConsole();
  if (console == nullptr) return false;
  switch (FFormQrCodeType) {
    case Ft_Desktop:
      return console->QrCodeFormShowing();
    case Ft_Http:
      return console->Showing();
    case Ft_None:
      return false;
  }
  return false;
}

void RAzaver::SetAppShowing(bool /*value*/) {
  IConsoleWindow* console = FrmConsole();
  // Nothing to show: the operator is told why, and where it is changed.
  if (console == nullptr && !FLastingRefusal.empty()) throw ELastingRefusal(FLastingRefusal);
  // The login is tried again later and shows its window then.
  if (console == nullptr && ReopenPending()) return;
  // Without a window, the desktop and http styles raise an error, while Ft_None does nothing. An
  // initialised session shows its console window even with Ft_None.
  if (FFormQrCodeType == Ft_Desktop) {
    if (console == nullptr) throw Exception(MsgText(MSG_ExceptUnknown));
    console->ShowQrCodeForm(FFormQrCodeType);
  } else if (FFormQrCodeType == Ft_Http || Status() == Inject_Initialized) {
    if (console != nullptr) {
      console->ShowConsole();
    } else if (FFormQrCodeType != Ft_None) {
      throw Exception(MsgText(MSG_ExceptUnknown));
    }
  }
}

// ---- console window and login ----

bool RAzaver::ConsolePronto() {
  // While the engine reports this error no window is created; the answer only says whether one
  // exists already.
  if (IRAzaverEngineConfig* engine = EngineConfig(); engine != nullptr && engine->ErrorInt())
    return FrmConsole() != nullptr;
  if (FrmConsole() != nullptr) return true;
  IConsoleWindow* console = nullptr;
  try {
    if (FInjectJS) FInjectJS->UpdateNow();
    if (FInjectJS && FInjectJS->Ready() && RAzaverParts().CreateConsole) {
      // Disconnect works once per window and this flag records it, so a new window has to clear it
      // or it could not be disconnected.
      FDestruido = false;
      std::unique_ptr<IConsoleWindow> created = RAzaverParts().CreateConsole();
      if (!created) return false;
      console = created.get();
      // The window is published before it is bound and connected, because notifications raised
      // during Connect look it up through FrmConsole. The raw pointer stays in `console` so that
      // the handlers below can withdraw the window if a later step throws.
      StoreConsole(std::move(created));
      console->FOwner = this;
      console->SetOwner(this);
      console->FOnNotificationCenter = [this](TTypeHeader kind, const std::string& value,
                                              TRAzaverObject* result) {
        Int_OnNotificationCenter(kind, value, result);
      };
      console->SetMonitorLowBattery(static_cast<bool>(FOnLowBattery));
      console->FOnErrorInternal = [this](TObject* sender, const std::string& error, const std::string& info) {
        Int_OnErroInterno(sender, error, info);
      };
      console->FOnLineDropped = [this](TTypeHeader kind, const std::string& value) {
        ConsoleLineDropped(kind, value);
      };
      console->Connect();
    }
  } catch (const std::exception& e) {
    // Kept for RefusalText, which shows it when it knows no better reason. The handler below
    // clears it instead, so that an exception without a text does not bring back the reason of an
    // earlier attempt.
    FConsoleRefusal = e.what();
    ForgetUnconnectedConsole(console);
    return false;
  } catch (...) {
    FConsoleRefusal.clear();
    ForgetUnconnectedConsole(console);
    return false;
  }
  return FrmConsole() != nullptr;
}

// A window that could not be bound or connected is not kept as the console
// window: the next login starts over with a new one.
void RAzaver::ForgetUnconnectedConsole(IConsoleWindow* console) {
  // The pointer is null when the failure came before a window was made, and differs from
  // FrmConsole when the window has been replaced; both are left alone. The callbacks are cut
  // because a retired window can live on while it is busy.
  if (console != nullptr && FrmConsole() == console) {
    console->FOnNotificationCenter = nullptr;
    console->FOnErrorInternal = nullptr;
    console->FOnLineDropped = nullptr;
    RetireConsole(TakeConsole());
  }
}

void RAzaver::ConsoleClear() {
  if (IConsoleWindow* console = FrmConsole()) console->consoleClear();
}

void RAzaver::ShowError(const std::string& text) {
  if (IRAzaverDialogs* dialogs = RAzaverDialogs()) dialogs->Error(dialogs->ApplicationTitle(), text);
}

// With the session kept open a refusal goes to the event log and a new attempt is scheduled, so
// nobody has to be there to answer a dialog. Otherwise the refusal is shown as an error and no
// attempt follows.
void RAzaver::FormQrCodeStart(bool PViewForm) {
  if (ApplicationTerminating()) return;
  const std::optional<TRAzaverMsg> refusal = StartLogin(PViewForm);
  if (!refusal) return;
  if (FKeepSessionOpen) {
    RefusedStart(*refusal);
  } else {
    bool lasting = false;
    ShowError(RefusalText(*refusal, lasting));
  }
}

// Answers nothing when the login was started, or the message that says why not. From a destroyed
// or disconnected status it gets a window, reloading one that was already there, and shows it as
// PViewForm asks. In the other statuses a login or session already exists, and its window is shown
// whatever PViewForm says.
std::optional<TRAzaverMsg> RAzaver::StartLogin(bool PViewForm) {
  const TStatusType status = Status();
  if (status == Inject_Destroying || status == Server_Disconnecting) return MSG_PreviousSessionClosing;
  bool show = true;
  if (status == Inject_Destroy || status == Server_Disconnected) {
    const bool existed = FrmConsole() != nullptr;
    if (!ConsolePronto()) return MSG_ExceptConsoleNaoPronto;
    show = PViewForm;
    if (existed) FormQrCodeReloader();
  }
  // The window is looked up again after the pause, since it may have gone meanwhile; in that case
  // nothing is started.
  SleepNoFreeze(AutomationIntervals().QrCodeStartPauseMs);
  if (IConsoleWindow* console = FrmConsole()) console->StartQrCode(FFormQrCodeType, show);
  return std::nullopt;
}

// ---- keeping the session open ----

namespace {
constexpr const char* kSessionDropped =
    "A sessão do WhatsApp caiu (telefone desvinculado ou conexão perdida); uma nova sessão será aberta";
constexpr const char* kSessionReopened = "Sessão do WhatsApp reaberta";
constexpr const char* kSessionOpened = "Sessão do WhatsApp aberta";
constexpr const char* kRetrying = "nova tentativa automática em ";
constexpr const char* kNoScript =
    ": não há script de automação (JS.ABR) válido, e sem ele o serviço do WhatsApp não pode iniciar";

// A wait as the operator reads it: whole seconds, or milliseconds below one.
std::string WaitText(int ms) {
  // Rounds to the nearest second from one second up: 1499 ms reads "1 s" and 1500 ms reads "2 s",
  // while 999 ms stays "999 ms".
  return ms >= 1000 ? std::to_string((ms + 500) / 1000) + " s" : std::to_string(ms) + " ms";
}
}  // namespace

// Turning it off cancels an attempt already scheduled. Turning it on schedules nothing by itself;
// the next drop or refused login does.
void RAzaver::SetKeepSessionOpen(bool value) {
  FKeepSessionOpen = value;
  if (!value) FReopenTmr->stop();
}

// Two stages count as pending: the drop whose close is still queued, when the timer is not running
// yet, and the wait for the next attempt.
bool RAzaver::ReopenPending() const {
  return FDropPending || FReopenTmr->isActive();
}

void RAzaver::SessionDropped() {
  // The page of a dropped session is gone with whatever it still held.
  PageLost(TAnswersInDoubt::TLossKind::SessionDropped);
  // One drop can be told by several notifications. The first queues the close; the others arrive
  // with the flag set and only mark the page as lost.
  if (FDropPending || FShuttingDown) return;
  FDropPending = true;
  if (FKeepSessionOpen) {
    Int_OnErroInterno(this, kSessionDropped, std::string());
    FRecoveryText = kSessionReopened;
  }
  // Disconnect polls until the window has closed, so it runs from the event loop, after the
  // notification that told the drop has returned.
  QTimer::singleShot(0, FGuiContext.get(),
                     [this] { Protegido("RAzaver.CloseDroppedSession", [this] { CloseDroppedSession(); }); });
}

void RAzaver::CloseDroppedSession() {
  FDropPending = false;
  if (FShuttingDown) return;
  // A failed disconnect is reported but does not end the recovery: the reopening is scheduled
  // below all the same.
  try {
    Disconnect();
  } catch (const std::exception& e) {
    Int_OnErroInterno(this, e.what(), "Disconnect");
  } catch (...) {
    Int_OnErroInterno(this, MsgText(MSG_ExceptUnknown), "Disconnect");
  }
  if (FKeepSessionOpen) ScheduleReopen();
}

// The next wait is worked out from the previous one, which SessionOpened sets back to 0. An
// attempt already scheduled is left as it is; otherwise each further refusal would lengthen the
// wait and push the attempt away.
void RAzaver::ScheduleReopen() {
  if (FShuttingDown || !FKeepSessionOpen || FReopenTmr->isActive()) return;
  FReopenDelayMs = NextReopenWaitMs(FReopenDelayMs);
  FReopenTmr->start(FReopenDelayMs);
}

void RAzaver::ReopenSession() {
  if (FShuttingDown || !FKeepSessionOpen || ApplicationTerminating()) return;
  try {
    const TStatusType status = Status();
    if (status == Server_Connected || status == Inject_Initialized) return;  // open again meanwhile
    // Drops the window of the closed session now instead of waiting for the destroy timer.
    // ConsolePronto would otherwise find it and take it as the window for the new login.
    ForgetDisconnectedConsole();
    if (const std::optional<TRAzaverMsg> refusal = StartLogin(true)) RefusedStart(*refusal);
  } catch (const std::exception& e) {
    RefusedStart(e.what());
  } catch (...) {
    RefusedStart(MsgText(MSG_ExceptUnknown));
  }
}

// Looks for the most telling reason in order: the engine's script error, the web client's refusal,
// no usable script, then the exception of the last attempt. Only the first two set `lasting`,
// which makes the caller stop trying.
std::string RAzaver::RefusalText(TRAzaverMsg refusal, bool& lasting) const {
  lasting = false;
  if (refusal != MSG_ExceptConsoleNaoPronto) return MsgText(refusal);
  // What no new attempt changes, said as it is, with where it is changed.
  IRAzaverEngineConfig* engine = EngineConfig();
  if (engine != nullptr && engine->ErrorInt()) {
    lasting = true;
    const std::string why = FInjectJS != nullptr ? FInjectJS->Refusal() : std::string();
    return why.empty() ? MsgText(MSG_ExceptUpdateJS) : why;
  }
  if (const std::string why = engine != nullptr ? engine->WebClientRefusal() : std::string(); !why.empty()) {
    lasting = true;
    return why;
  }
  // Without a usable script no session can open at all: said in words.
  if (FInjectJS != nullptr && !FInjectJS->Ready()) return MsgText(refusal) + kNoScript;
  return FConsoleRefusal.empty() ? MsgText(refusal) : FConsoleRefusal;
}

void RAzaver::RefusedStart(TRAzaverMsg refusal) {
  bool lasting = false;
  const std::string text = RefusalText(refusal, lasting);
  if (!lasting) {
    RefusedStart(text);
    return;
  }
  // No attempt is made again: it would meet the same refusal.
  FReopenTmr->stop();
  // The same lasting refusal is told once. SetAppShowing throws the stored text when the operator
  // asks for a window that cannot exist.
  if (text == FLastingRefusal) return;
  FLastingRefusal = text;
  FLastRefusal = text;
  Int_OnErroInterno(this, text, std::string());
}

// Reported once while the same refusal repeats, with the moment of the next
// attempt; tried again after the wait.
void RAzaver::RefusedStart(const std::string& text) {
  // After a drop the text is already "reopened", set by SessionDropped. It is empty only when no
  // recovery is pending, so the coming success is then told as a session opened.
  if (FRecoveryText.empty()) FRecoveryText = kSessionOpened;
  // Scheduled before the report, so that the wait named in the text is the one now running and not
  // the previous one.
  ScheduleReopen();
  if (text == FLastRefusal) return;
  FLastRefusal = text;
  Int_OnErroInterno(
      this, text, FReopenTmr->isActive() ? std::string(kRetrying) + WaitText(FReopenDelayMs) : std::string());
}

// A session is open (again): the waits start over and a recovery is reported once.
void RAzaver::SessionOpened() {
  FReopenTmr->stop();
  FReopenDelayMs = 0;
  FLastRefusal.clear();
  FLastingRefusal.clear();
  if (FRecoveryText.empty()) return;
  // Taken out and cleared before the event is raised, so a handler that leads back here does not
  // report the recovery twice. The explicit clear is needed because a moved-from string has no
  // guaranteed content.
  const std::string text = std::move(FRecoveryText);
  FRecoveryText.clear();
  Int_OnErroInterno(this, text, std::string());
}

void RAzaver::ForgetDisconnectedConsole() {
  // Acts only on a window that has reported its end and is the one Disconnect recorded. A newer
  // window has another generation and is kept.
  if (FrmConsole() == nullptr || Status() != Inject_Destroy ||
      g_consoleGeneration.load() != FDisconnectedGeneration)
    return;
  OnDestroyConsole(this);
}

void RAzaver::FormQrCodeStop() {
  if (IConsoleWindow* console = FrmConsole()) console->StopQrCode(FFormQrCodeType);
}

void RAzaver::FormQrCodeReloader() {
  if (IConsoleWindow* console = FrmConsole()) console->ReloaderWeb();
}

void RAzaver::LimparQrCodeInterno() {
  if (!OnGetQrCode) return;
  // An empty result list tells the listener that there is no QR code to show any more.
  const TResultQRCodeClass empty(R"({"result":[]})");
  OnGetQrCode(this, empty);
}

void RAzaver::OnCLoseFrmInt(TObject* /*Sender*/, bool& CanClose) {
  CanClose = Status() == Inject_Destroy;
}

// The destroy timer repeats, so it is stopped before the window is taken; otherwise it would come
// back for a window already retired.
void RAzaver::OnDestroyConsole(TObject* /*Sender*/) {
  if (FDestroyTmr) FDestroyTmr->stop();
  RetireConsole(TakeConsole());
}

void RAzaver::RetireConsole(std::unique_ptr<IConsoleWindow> console) {
  if (console) FRetiredConsoles.push_back(std::move(console));
  FreeIdleRetiredConsoles();
}

// Frees the retired windows that are no longer busy and looks again after a pause while any are
// left. Destroying a window at once could pull it away from work it still has in hand. Without
// FGuiContext no new look is scheduled, and the destructor frees what remains.
void RAzaver::FreeIdleRetiredConsoles() {
  std::erase_if(FRetiredConsoles,
                [](const std::unique_ptr<IConsoleWindow>& console) { return !console->Busy(); });
  if (!FRetiredConsoles.empty() && FGuiContext)
    QTimer::singleShot(AutomationIntervals().DisconnectPollMs, FGuiContext.get(), [this] {
      Protegido("RAzaver.FreeIdleRetiredConsoles", [this] { FreeIdleRetiredConsoles(); });
    });
}

// ---- disconnect and shut-down ----

void RAzaver::ForceBrowserDestroy(IConsoleWindow* console) {
  console->StartSentinel();
  SleepNoFreeze(AutomationIntervals().DisconnectForcePauseMs);
  // The pointer is only compared, not used, until this test has passed: the window may have closed
  // and been freed during the pause.
  if (FrmConsole() != console) return;
  console->ShutdownDragAndDrop();
  console->PostBrowserDestroy();
}

void RAzaver::RefuseWhileClosing() const {
  const TStatusType status = Status();
  if (status == Inject_Destroying || status == Server_Disconnecting)
    throw Exception(MsgText(MSG_ExceptDestroying));
}

// Asks the window to close and waits, with events running, until Th_Destroy sets the status. Past
// one limit the browser is forced once; past the bound the session is taken as destroyed, so the
// wait ends in each case. It throws while another close is under way and does nothing when this
// window was already disconnected.
void RAzaver::Disconnect() {
  RefuseWhileClosing();
  if (FDestruido) return;
  // Set before the wait, because events keep running during it and a second call must not start
  // another close.
  FDestruido = true;
  PageLost(TAnswersInDoubt::TLossKind::BrowserEnded);  // the browser ends with its page
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const TAutomationIntervals& intervals = AutomationIntervals();

  if (IConsoleWindow* console = FrmConsole()) {
    console->PostRequestClose();
    bool forced = false;
    while (Status() != Inject_Destroy) {
      SleepNoFreeze(intervals.DisconnectPollMs);
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      // Tested again after the sleep, so a window that closed during it is neither forced nor
      // reported as stuck.
      if (Status() == Inject_Destroy) break;
      if (!forced && elapsed >= intervals.DisconnectForceAfterMs && FrmConsole() == console) {
        forced = true;
        Int_OnErroInterno(this,
                          "O navegador do WhatsApp não fechou em " +
                              std::to_string(WholeSecondsUp(intervals.DisconnectForceAfterMs)) + " s; fechado à força",
                          "");
        ForceBrowserDestroy(console);
        continue;
      }
      if (elapsed >= intervals.DisconnectBoundMs) {
        // The engine never reported the window closed: the session is taken
        // as destroyed so that a new login can start.
        ChangeStatus(Inject_Destroy);
        break;
      }
    }
  }
  // Records which window this disconnect was about. If a login creates another before the timer
  // fires, the numbers differ and the timer only stops.
  FDisconnectedGeneration = g_consoleGeneration.load();
  FDestroyTmr->setInterval(intervals.DestroyTimerMs);
  FDestroyTmr->start();
}

void RAzaver::ShutDown(bool PWarning) {
  IRAzaverDialogs* dialogs = RAzaverDialogs();
  // A shut-down that must be confirmed cannot go on when there are no dialogs to ask with, so it
  // is abandoned just as if the operator had said no.
  if (PWarning && (dialogs == nullptr || !dialogs->Confirm(MsgText(MSG_AskCloseApplication)))) throw EAbort();
  // Before anything of the end begins: the wait window's showing starts the
  // program's own end (its watch ends the process at its bound), and a
  // refused shut-down must leave the service running as it was.
  RefuseWhileClosing();
  // The session is not opened again from here on.
  FShuttingDown = true;
  FReopenTmr->stop();
  if (dialogs != nullptr)
    dialogs->ShowWaitWindow(MsgText(MSG_FinishingCaption), MsgText(MSG_FinishingThreads),
                            [this](TObject* Sender, bool& CanClose) { OnCLoseFrmInt(Sender, CanClose); });
  // The wait window stays up until the whole shut-down has ended (or, when
  // the program asks, until its process is about to end).
  struct TWaitWindowScope {
    // Ends the wait window on each way out, also when Disconnect throws. Its own exceptions are
    // swallowed, because one leaving a destructor during another exception would end the process.
    IRAzaverDialogs* dialogs;
    bool untilExit = false;
    ~TWaitWindowScope() {
      try {
        if (dialogs == nullptr) return;
        if (untilExit)
          dialogs->WaitWindowUntilExit();
        else
          dialogs->CloseWaitWindow();
      } catch (...) {
      }
    }
  } waitWindow{dialogs};
  if (dialogs != nullptr && FrmConsole() != nullptr)
    dialogs->WaitWindowStep(
        ShutDownStepText("o navegador do WhatsApp fechar", AutomationIntervals().DisconnectBoundMs));
  Disconnect();
  // Nothing else of the component is waited for: the engine itself is shut
  // down, with its own bound, once the window message loop has ended.
  if (IRAzaverEngineConfig* engine = EngineConfig()) {
    engine->FreeEngine();
    SetEngineConfig(nullptr);
  }
  try {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      // Queued, so the loop is left only after this method has returned. The window is kept until
      // the process ends only once the exit has been posted; without an application object it
      // closes here.
      QMetaObject::invokeMethod(
          app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
      waitWindow.untilExit = true;
    }
  } catch (...) {
  }
}

// ---- notifications ----

void RAzaver::Int_OnErroInterno(TObject* Sender, const std::string& PError, const std::string& PInfoAdc) {
  if (OnErroAndWarning) OnErroAndWarning(Sender, PError, PInfoAdc);
}

void RAzaver::Int_OnUpdateJS(TObject* /*Sender*/) {
  RaiseNotify(OnUpdateJS);
}

// A result of another class is an error here, unlike in RaiseWith, because the code below reads
// the chats directly.
void RAzaver::ChatNotification(TTypeHeader kind, TRAzaverObject* result) {
  const auto* chats = dynamic_cast<const TChatList*>(result);
  if (chats == nullptr) throw Exception(MsgText(MSG_ExceptUnknown) + " in Int_OnNotificationCenter");
  if (kind == Th_GetUnreadMessages) {
    std::vector<std::string> reported;
    {
      // The answers given from this report follow these messages in their chats.
      const std::lock_guard<std::mutex> guard(FAnswersLock);
      // Each report gets a rising number, which ranks the chats when KeepNewestChats cuts the list
      // to MaxChatsKept. The last message of each chat becomes its anchor: after a report ending
      // in message A, an answer scheduled to that chat records A as the message it follows. A last
      // message without an id leaves the earlier anchor in place.
      ++FReports;
      for (const auto& chat : chats->FResult) {
        if (!chat) continue;
        reported.push_back(chat->FId);
        if (!chat->FMessages.empty() && chat->FMessages.back() && !chat->FMessages.back()->FId.empty())
          FLastReported[chat->FId] = TLastReported{chat->FMessages.back()->FId, FReports};
      }
      KeepNewestChats(FLastReported, MaxChatsKept, [](const TLastReported& last) { return last.order; });
    }
    // Collects the questions before the handler below can schedule new answers, so they concern
    // only those that were there when the report came.
    AskChatsToSettle(reported);
  }
  const TGetUnReadMessages& event = kind == Th_GetAllChats         ? OnGetChatList
                                    : kind == Th_GetUnreadMessages ? OnGetUnReadMessages
                                                                   : OnGetUnReadMessagesFromMe;
  if (event) event(*chats);
}

void RAzaver::BatteryNotification(const std::string& value) {
  int level = -1;
  if (!ParseInt(TrimText(value), level)) level = -1;
  FGetBatteryLevel = level;
  if (!FOnLowBattery) return;
  // One of the two events follows a reading. The limit itself counts as low: with 30, a level of
  // 30 raises OnLowBattery and 31 raises OnGetBatteryLevel.
  if (level <= FInjectConfig->LowBatteryIs()) {
    FOnLowBattery(this);
  } else {
    RaiseNotify(OnGetBatteryLevel);
  }
}

// Raises the event only when the result really is of class T and a handler is set; a null or
// another class passes silently.
template <class T, class Event>
static void RaiseWith(const Event& event, TRAzaverObject* result) {
  if (const auto* object = dynamic_cast<const T*>(result); object != nullptr && event) event(*object);
}

// The kinds that prove the page is still working. Their count is stored with each answer when it
// is sent and passed to PastTheirBound when unconfirmed answers are examined, so adding or
// removing a kind changes how a slow page is judged.
bool RAzaver::IsPageReport(TTypeHeader kind) {
  return kind == Th_GetUnreadMessages || kind == Th_UnreadReported || kind == Th_SendConfirmed ||
         kind == Th_SendLeft || kind == Th_SendFailed || kind == Th_ChatSentMessages ||
         kind == Th_WebClientReady;
}

unsigned long long RAzaver::PageReports() const {
  return FPageReports;
}

// The entry for what the window and its page report. The window is looked up once at the start and
// may be null, so each case that uses it tests it; an unknown kind is ignored.
void RAzaver::Int_OnNotificationCenter(TTypeHeader PTypeHeader, const std::string& PValue,
                                       TRAzaverObject* PReturnClass) {
  IConsoleWindow* console = FrmConsole();
  if (IsPageReport(PTypeHeader)) ++FPageReports;
  switch (PTypeHeader) {
    case Th_AlterConfig:
      if (console != nullptr) console->SetZoom(FInjectConfig->Zoom());
      break;
    case Th_GetCheckIsValidNumber:
      if (const auto* answer = dynamic_cast<const TResponseCheckIsValidNumber*>(PReturnClass);
          console != nullptr && answer != nullptr && OnGetCheckIsValidNumber)
        OnGetCheckIsValidNumber(this, answer->FNumber, answer->FResult);
      break;
    case Th_GetProfilePicThumb:
      if (const auto* answer = dynamic_cast<const TResponseGetProfilePicThumb*>(PReturnClass);
          console != nullptr && answer != nullptr && OnGetProfilePicThumb)
        OnGetProfilePicThumb(this, answer->FBase64);
      break;
    case Th_GetAllChats:
    case Th_GetUnreadMessages:
    case Th_getUnreadMessagesFromMe:
      ChatNotification(PTypeHeader, PReturnClass);
      break;
    case Th_SendConfirmed:
      AnswerConfirmed(PValue);
      break;
    case Th_SendLeft:
      AnswerLeft(PValue);
      break;
    case Th_ChatSentMessages:
      SentMessagesReported(PValue);
      break;
    case Th_SendFailed:
      AnswerFailed(PValue);
      break;
    case Th_WebClientReady:
      WebClientReported(PValue);
      break;
    case Th_UnreadReported:
      UnreadReported(PValue);
      break;
    case Th_ConnectedDown:
      ChangeStatus(Server_ConnectedDown);
      SessionDropped();
      break;
    case Th_ForceDisconnect:
      RaiseNotify(OnDisconnectedBrute);
      SessionDropped();
      break;
    case Th_Initialized:
      // The status is set first, and the waits and refusals are reset next, so that handlers of
      // the two events find an open session.
      SetStatus(Inject_Initialized);
      SessionOpened();
      RaiseNotify(OnAfterInitialize);
      RaiseNotify(OnGetStatus);
      break;
    case Th_Initializing:
      if (console != nullptr) {
        console->GetMyNumber();
        SleepNoFreeze(AutomationIntervals().InitializingPauseMs);
        // Looked up again because the pause lets the window go away.
        if (IConsoleWindow* still = FrmConsole()) still->GetAllContacts(true);
      }
      RaiseNotify(OnGetStatus);
      break;
    case Th_getAllGroups:
      RaiseWith<TRetornoAllGroups>(OnGetAllGroupList, PReturnClass);
      break;
    case Th_getAllGroupAdmins:
      RaiseWith<TRetornoAllGroupAdmins>(OnGetAllGroupAdmins, PReturnClass);
      break;
    case Th_GetAllGroupContacts:
      RaiseWith<TClassAllGroupContacts>(OnGetAllGroupContacts, PReturnClass);
      break;
    case Th_GetMyNumber:
      FMyNumber = FAdjustNumber->FormatOut(PValue);
      RaiseNotify(OnGetMyNumber);
      break;
    case Th_getIsDelivered:
      FIsDelivered = FAdjustNumber->FormatOut(PValue);
      RaiseNotify(OnGetIsDelivered);
      break;
    case Th_GetStatusMessage:
      RaiseWith<TResponseStatusMessage>(OnGetStatusMessage, PReturnClass);
      break;
    case Th_GetMe:
      RaiseWith<TGetMeClass>(OnGetMe, PReturnClass);
      break;
    case Th_NewCheckIsValidNumber:
      RaiseWith<TReturnCheckNumber>(OnNewGetNumber, PReturnClass);
      break;
    case Th_GetIncomingCall:
      RaiseWith<TReturnIncomingCall>(OnGetIncomingCall, PReturnClass);
      break;
    case Th_GetBatteryLevel:
      BatteryNotification(PValue);
      break;
    case Th_GetCheckIsConnected:
      if (const auto* answer = dynamic_cast<const TResponseCheckIsConnected*>(PReturnClass);
          console != nullptr && answer != nullptr && OnIsConnected)
        OnIsConnected(this, answer->FResult);
      break;
    case Th_Connected:
      SetAuth(true);
      break;
    case Th_Disconnected:
      // The page of an initialised session says it is disconnected: the
      // session dropped with that page (the browser's own end, already a
      // loss, says it too).
      if (Status() == Inject_Initialized && !FDestruido) SessionDropped();
      SetAuth(false);
      LimparQrCodeInterno();
      break;
    case Th_Abort:
      ChangeStatus(Server_Disconnected);
      break;
    case Th_GetQrCodeForm:
      ChangeStatus(Server_ConnectingReaderCode);
      break;
    case Th_Disconnecting:
      ChangeStatus(Server_Disconnecting);
      break;
    case Th_Connecting:
      ChangeStatus(Server_Connecting);
      break;
    case Th_ConnectingNoPhone:
      ChangeStatus(Server_ConnectingNoPhone);
      break;
    case Th_Destroy:
      ChangeStatus(Inject_Destroy);
      break;
    case Th_Destroying:
      ChangeStatus(Inject_Destroying);
      break;
    default:
      break;
  }
}

// ---- messaging ----
//
// A send never marks the chat read: whatever the contact wrote since its
// messages were last taken (ReadMessages, when the unread report is handled)
// is still unread and comes in the next report, also an option written while
// a menu's lines are going out. Only a step with an `etapa` closes the chat
// after sending, as its caller asked.

bool RAzaver::AcceptsDestination(const std::string& number) {
  if (number.find('@') != std::string::npos) return true;
  Int_OnErroInterno(this, MsgText(MSG_ExceptNumberInvalid), number);
  return false;
}

// Text made of blanks counts as no content. `info` only accompanies the report, so callers pass
// whatever tells the operator which request was refused.
bool RAzaver::AcceptsContent(const std::string& content, const std::string& info) {
  if (!TrimText(content).empty()) return true;
  Int_OnErroInterno(this, MsgText(MSG_NoContentToSend), info);
  return false;
}

// For requests that need no confirmation. The window is looked up when the step runs, not when it
// is queued; without one the step is dropped and not tried again, unlike an answer. Without the
// random delay, such steps run in the order they were called.
void RAzaver::ScheduleStep(const std::string& info, std::function<void(IConsoleWindow&)> step,
                           bool randomDelay) {
  FSendQueue->Schedule(randomDelay ? FInjectConfig->AutoDelay() : 0, [this, info, step = std::move(step)] {
    if (IConsoleWindow* console = FrmConsole()) RunStep(*console, info, step);
  });
}

// Reports a standard exception together with the number or group it concerned. Anything else
// thrown passes on to the Protegido that wraps each queued step.
void RAzaver::RunStep(IConsoleWindow& console, const std::string& info,
                      const std::function<void(IConsoleWindow&)>& step) {
  try {
    step(console);
  } catch (const std::exception& e) {
    LogAdd(e.what(), "ERROR RAzaver");
    Int_OnErroInterno(this, e.what(), info);
  }
}

// Records the answer and queues only its tag. The step itself stays in FAnswers, so it can be run
// again after a refusal or the loss of a page. Recording comes before queuing because RunAnswer
// looks the tag up, and the answers given up to make room are reported after the lock is released.
void RAzaver::ScheduleAnswer(const std::string& number, std::function<void(IConsoleWindow&)> step,
                             std::optional<TChatContent> content) {
  unsigned long long tag = 0;
  std::vector<TAnswersInDoubt::TAnswer> givenUp;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    tag = ++FLastAnswerTag;
    TAnswersInDoubt::TAnswer answer;
    answer.number = number;
    answer.step = std::move(step);
    answer.content = std::move(content);
    if (const auto reported = FLastReported.find(number); reported != FLastReported.end())
      answer.anchor = reported->second.id;
    givenUp = FAnswers.Add(tag, std::move(answer));
  }
  for (const TAnswersInDoubt::TAnswer& answer : givenUp)
    Int_OnErroInterno(this,
                      "Resposta que nenhuma página do WhatsApp confirmou abandonada: há " +
                          std::to_string(TAnswersInDoubt::MaxUnconfirmedKept) + " mais novas à espera",
                      answer.number);
  FSendQueue->Schedule(FInjectConfig->AutoDelay(), [this, tag] { RunAnswer(tag); });
}

// Works in three stages: under the lock it decides whether the answer goes and copies what it
// needs; without the lock it runs the step; then it either waits for the page's word or schedules
// a new attempt. True means the page was handed the send, not that the contact has it. Callers
// must not hold FAnswersLock, which is not recursive.
bool RAzaver::RunAnswer(unsigned long long tag) {
  IConsoleWindow* console = FrmConsole();
  std::string number, sendTag;
  std::function<void(IConsoleWindow&)> step;
  bool wentBefore = false;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    if (!FAnswers.Due(tag)) return false;
    TAnswersInDoubt::TAnswer* answer = FAnswers.Find(tag);
    if (FDeliveryCheck.numbers.count(answer->number) != 0) {
      FDeliveryCheck.held.insert(tag);  // after the answers the check is about
      return false;
    }
    // The window is used below without another test, so this call has to refuse the answer when
    // told there is none.
    if (!FAnswers.GoesNow(tag, console != nullptr)) return false;
    number = answer->number;
    step = answer->step;
    // Remembered because the send marks the answer as sent; NotSent needs the earlier state if the
    // page turns out not to have received this attempt.
    wentBefore = answer->sent;
    sendTag = FAnswers.Sending(tag);
    answer->reportsAtSend = FPageReports;
  }
  std::string failure;
  bool asked = false;
  {
    // Ties the sends made during its life to this answer's tag, so it has to exist before the step
    // runs. Asked() then tells whether the page was really handed one, even if the step threw
    // afterwards.
    const IConsoleWindow::TSendConfirmation confirmation(*console, sendTag);
    try {
      step(*console);
    } catch (const std::exception& e) {
      LogAdd(e.what(), "ERROR RAzaver");
      failure = e.what();
    }
    asked = confirmation.Asked();
  }
  // A page that was handed the send tells whether it took it; one that was
  // not (the send threw first, or no script could run) never will.
  if (asked) {
    // The page has the send although the step failed later, for instance while clearing the
    // conversation. Trying again now could send it twice, so the failure is only reported.
    if (!failure.empty()) Int_OnErroInterno(this, failure, number);
    WatchUnconfirmed();
    return true;
  }
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    FAnswers.NotSent(tag, wentBefore);
  }
  RetryAnswer(tag, failure.empty() ? "a página não recebeu o envio" : failure);
  return false;
}

void RAzaver::AnswerConfirmed(const std::string& text) {
  unsigned long long page = 0, tag = 0;
  unsigned attempt = 0;
  bool pending = false;
  if (!TAnswersInDoubt::ReadConfirmation(text, page, tag, pending, &attempt)) return;  // no tag of ours
  // Marks of chats as read draw their tags from the same counter as answers, so a confirmation may
  // belong to either. The marks are looked at first.
  if (SeenConfirmed(tag)) return;
  std::string number;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    // The number is read before Confirm, which may leave nothing to find under the tag.
    if (const TAnswersInDoubt::TAnswer* answer = FAnswers.Find(tag)) number = answer->number;
    // A confirmation from a page that has gone says nothing of the page now.
    // Nor one about an earlier attempt (a line that came twice, or late).
    if (!FAnswers.Confirm(page, tag, pending, attempt)) return;
  }
  // The contact sees an answer the page holds pending only once it has left
  // (AnswerLeft); its bound is watched again (the page may confirm it after
  // the bound of its send had released it).
  if (pending) WatchUnconfirmed();
  // The event is raised without the lock, so its handler can send another message.
  if (!pending && OnAnswerConfirmed) OnAnswerConfirmed(number);
}

bool RAzaver::SeenConfirmed(unsigned long long tag) {
  std::string chat, anchor;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    // The marks are kept by chat, one for each, so a tag has to be searched for. A mark replaced
    // by a newer one is no longer found, and its late confirmation is passed on as if it were an
    // answer's.
    const auto seen = std::find_if(FUnconfirmedSeen.begin(), FUnconfirmedSeen.end(),
                                   [tag](const auto& entry) { return entry.second.tag == tag; });
    if (seen == FUnconfirmedSeen.end()) return false;
    chat = seen->first;
    anchor = std::exchange(seen->second.anchor, std::string());  // asked once
  }
  // The mark read what the contact wrote after the report it followed; those
  // messages come back as a report of their own, and each is taken as new.
  IConsoleWindow* console = FrmConsole();
  if (anchor.empty() || ApplicationTerminating() || console == nullptr || !console->Conectado()) return true;
  try {
    console->GetMessagesReadWith(chat, anchor);
  } catch (const std::exception& e) {
    LogAdd(e.what(), "ERROR RAzaver.SeenConfirmed");
  }
  return true;
}

// A running timer is not restarted: a steady flow of sends would otherwise keep pushing the next
// look away.
void RAzaver::WatchUnconfirmed() {
  if (!FUnconfirmedTmr->isActive()) FUnconfirmedTmr->start(AutomationIntervals().UnconfirmedPollMs);
}

// Completes an answer the page had confirmed as pending. The same event is raised as for a direct
// confirmation, so listeners need not tell the two apart.
void RAzaver::AnswerLeft(const std::string& text) {
  unsigned long long page = 0, tag = 0;
  unsigned attempt = 0;
  if (!TAnswersInDoubt::ReadTag(text, page, tag, &attempt)) return;
  std::string number;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    if (const TAnswersInDoubt::TAnswer* answer = FAnswers.Find(tag)) number = answer->number;
    // A page that has gone may have left its server without it: the page that follows is asked.
    if (!FAnswers.Left(page, tag, attempt)) return;
  }
  if (OnAnswerConfirmed) OnAnswerConfirmed(number);
}

void RAzaver::AnswerFailed(const std::string& text) {
  unsigned long long page = 0, tag = 0;
  unsigned attempt = 0;
  if (!TAnswersInDoubt::ReadTag(text, page, tag, &attempt)) return;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    // The tag may belong to a mark instead of an answer. A failed mark makes SeenLost true for its
    // chat.
    for (auto& [chat, seen] : FUnconfirmedSeen)
      if (seen.tag == tag) seen.failed = true;  // the chat is marked read at its next report
    // A refusal from a page that has gone: the page that followed is asked.
    if (!FAnswers.Refused(page, tag, attempt)) return;
  }
  RetryAnswer(tag, {});
}

// Schedules another attempt with a wait that doubles up to a limit; 0 in retryMs means no failure
// yet. With a first wait of 2000 and a limit of 15000 ms the waits would be 2000, 4000, 8000,
// 15000 and 15000 again. An answer gone or confirmed is left alone, and only the first failure is
// reported.
void RAzaver::RetryAnswer(unsigned long long tag, const std::string& why) {
  std::string number;
  int waitMs = 0;
  bool first = false, givenUp = false;
  unsigned attempt = 0;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    TAnswersInDoubt::TAnswer* found = FAnswers.Find(tag);
    if (found == nullptr || found->Confirmed()) return;
    TAnswersInDoubt::TAnswer& answer = *found;
    const TAutomationIntervals& intervals = AutomationIntervals();
    first = answer.retryMs == 0;
    waitMs = first ? intervals.SendRetryMs : std::min(answer.retryMs * 2, intervals.SendRetryMaxMs);
    answer.retryMs = waitMs;
    number = answer.number;
    attempt = answer.attempt;
    givenUp = answer.TellGivenUp();
  }
  if (givenUp) TellAnswerGivenUp(number);
  if (first)
    Int_OnErroInterno(this,
                      "Resposta que a página do WhatsApp não aceitou: tentada de novo" +
                          (why.empty() ? std::string() : " (" + why + ")"),
                      number);
  // Tried again unless it went out again meanwhile (to a page that came back).
  QTimer::singleShot(waitMs, FGuiContext.get(), [this, tag, attempt] {
    Protegido("RAzaver.RetryAnswer", [this, tag, attempt] {
      {
        const std::lock_guard<std::mutex> guard(FAnswersLock);
        const TAnswersInDoubt::TAnswer* answer = FAnswers.Find(tag);
        // The attempt number was taken when the retry was planned. A different one now means
        // another path has sent the answer since, and running it again would double it.
        if (answer == nullptr || answer->attempt != attempt) return;
      }
      RunAnswer(tag);
    });
  });
}

// True when the last mark of this chat failed or went to a page older than the current one, so
// that it has to be made again. A chat never marked gives false.
bool RAzaver::SeenLost(const std::string& vID) const {
  const std::lock_guard<std::mutex> guard(FAnswersLock);
  const auto found = FUnconfirmedSeen.find(vID);
  return found != FUnconfirmedSeen.end() && (found->second.failed || found->second.page < FAnswers.Page());
}

// A dropped session can come through here twice, first from SessionDropped and then, as
// BrowserEnded, from the Disconnect that follows.
void RAzaver::PageLost(TAnswersInDoubt::TLossKind kind) {
  const std::lock_guard<std::mutex> guard(FAnswersLock);
  FAnswers.PageLost(kind);
  FSettleAsked.clear();  // the page asked will not answer
}

// Starts the check of a page that came back. It goes from polling the web client to asking the
// chats, collecting their reports and sending again what they lack. A page of 0 in FDeliveryCheck
// means no check is running, and most steps test that first because timers and reports may arrive
// after the end.
void RAzaver::ResendUnconfirmed() {
  unsigned long long page = 0;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    // A check of an earlier page ends here: its answers are due, so this one covers them.
    FDeliveryCheck = TDeliveryCheck{};
    FDeliveryCheck.resend = FAnswers.PageBack();
    page = FAnswers.Page();
    FDeliveryCheck.page = page;
    // The bounds of the check run on the component's clock.
    FDeliveryCheck.readyBound =
        FAnswers.Now() + std::chrono::milliseconds(AutomationIntervals().WebClientBoundMs);
    // While a chat is in `numbers`, RunAnswer puts new answers to it in `held`. Otherwise a new
    // message could overtake an older one still in doubt.
    for (const unsigned long long tag : FDeliveryCheck.resend)
      FDeliveryCheck.numbers.insert(FAnswers.Find(tag)->number);
  }
  FWebClientReady = false;
  FDeliveryCheckTmr->stop();
  FWebClientTmr->stop();
  PollWebClient();
}

// Set by AskChats, which also runs when the waiting bound has passed. True therefore means the
// chats have been asked, not that the page has said it is ready.
bool RAzaver::WebClientReady() const {
  return FWebClientReady;
}

std::optional<TAnswersInDoubt::TLoss> RAzaver::LastLoss() const {
  const std::lock_guard<std::mutex> guard(FAnswersLock);
  return FAnswers.LastLoss();
}

bool RAzaver::PageAway() const {
  const std::lock_guard<std::mutex> guard(FAnswersLock);
  return FAnswers.Away() || !FWebClientReady;
}

// Gives the tag of the report to wait for, or 0 when none could be asked. With ask 7 still open it
// returns 8 and notes that another is wanted; when 7 is answered, UnreadReported calls here again
// and that ask takes 8, the number already promised.
unsigned long long RAzaver::AskUnreadReport() {
  IConsoleWindow* console = FrmConsole();
  if (ApplicationTerminating() || console == nullptr || !console->Conectado()) return 0;
  unsigned long long page = 0;
  Clock::time_point now;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    page = FAnswers.Page();
    now = FAnswers.Now();
  }
  // An ask unanswered past its bound is taken as lost (its line never
  // came): the report is asked anew.
  if (FUnreadAsk.tag != 0 && now - FUnreadAsk.at >= std::chrono::milliseconds(AutomationIntervals().UnreadReportBoundMs))
    FUnreadAsk = TUnreadAsk{};
  try {
    // An ask made to an earlier page is not waited for, because that page cannot answer any more.
    if (FUnreadAsk.tag != 0 && FUnreadAsk.page == page) {
      // One ask at a time: a page slow to report is given no more reports
      // to take (they would queue behind the first); it is only asked
      // whether it is there, and its answer counts as one of its reports.
      // The report wanted now is taken by the next ask, made once this one
      // is answered: its tag is the one given.
      console->AskWebClientReady(kAliveQuestion);
      FUnreadAskWanted = true;
      return FLastUnreadAsk + 1;
    }
    FUnreadAskWanted = false;
    const unsigned long long tag = FLastUnreadAsk + 1;
    console->AskUnreadReport(std::to_string(tag));
    // The counter moves only after the window took the question, so an ask that throws uses up no
    // tag.
    FLastUnreadAsk = tag;
    FUnreadAsk = TUnreadAsk{tag, page, now};
    return tag;
  } catch (const std::exception& e) {
    LogAdd(e.what(), "ERROR RAzaver.AskUnreadReport");
    return 0;
  }
}

void RAzaver::UnreadReported(const std::string& answer) {
  // "<tag>" once the report has gone out; "<tag> failed" when the page
  // could not take it (nothing to wait for: the next ask takes a new one).
  const std::size_t blank = answer.find(' ');
  const bool failed = blank != std::string::npos && answer.substr(blank + 1) == "failed";
  const std::string tag = answer.substr(0, failed ? blank : std::string::npos);
  unsigned long long value = 0;
  // The tag must be all digits and one already given out. "7" and "7 failed" both read as 7; any
  // other ending leaves the blank in the tag, where from_chars stops, and the line is ignored.
  const auto [end, error] = std::from_chars(tag.data(), tag.data() + tag.size(), value);
  if (error != std::errc() || end != tag.data() + tag.size() || value == 0 || value > FLastUnreadAsk) return;
  if (value == FUnreadAsk.tag) {
    FUnreadAsk = TUnreadAsk{};
    if (FUnreadAskWanted) AskUnreadReport();
  }
  // A failed report frees the way for the next ask but is not announced, as no unread messages
  // came with it.
  if (!failed && OnUnreadReported) OnUnreadReported(value);
}

// One round of the poll, which arms the timer again for the next. Before the chats are asked it
// waits for the web client, up to readyBound; afterwards it goes on only to ask again the chats
// that could not tell.
void RAzaver::PollWebClient() {
  unsigned long long page = 0;
  bool askNow = false, known = false;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    if (FDeliveryCheck.page == 0) return;
    // Once the chats are asked, the poll goes on only for those that could not tell yet.
    if (FDeliveryCheck.asking && FDeliveryCheck.untold.empty()) return;
    page = FDeliveryCheck.page;
    known = FDeliveryCheck.webClientReady;
    askNow = !FDeliveryCheck.asking && FAnswers.Now() >= FDeliveryCheck.readyBound;  // asked all the same
  }
  if (askNow) {
    AskChats();
    return;
  }
  // A window that is not connected (the session being opened again) is
  // asked once it is; its new page starts a check of its own.
  IConsoleWindow* console = FrmConsole();
  if (!known && console != nullptr && console->Conectado()) {
    try {
      // The page number goes along as a tag, so WebClientReported can ignore an answer meant for
      // another page.
      console->AskWebClientReady(std::to_string(page));
    } catch (const std::exception& e) {
      LogAdd(e.what(), "ERROR RAzaver.PollWebClient");
    }
  }
  AskUntoldChats();
  FWebClientTmr->start(AutomationIntervals().WebClientPollMs);
}

void RAzaver::WebClientReported(const std::string& answer) {
  const std::size_t blank = answer.find(' ');
  if (blank == std::string::npos) return;
  const std::string said = answer.substr(blank + 1);
  if (said != "true" && said != "false") return;
  const bool ready = said == "true";
  bool askAgain = false;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    // Also ends the answers to the "alive" question, whose tag matches no page. They have already
    // served by being counted in Int_OnNotificationCenter.
    if (FDeliveryCheck.page == 0 || answer.substr(0, blank) != std::to_string(FDeliveryCheck.page)) return;
    if (!FDeliveryCheck.asking) {
      if (!ready) return;
      FDeliveryCheck.webClientReady = true;
    } else if (FDeliveryCheck.webClientReady) {
      return;
    } else {
      // Asked all the same at the bound: a page still loading is there, and
      // its chats that could not tell are asked again once it is ready.
      RestartReportBound();
      if (!ready) return;
      FDeliveryCheck.webClientReady = true;
      askAgain = true;
    }
  }
  if (askAgain) {
    AskUntoldChats();
    return;
  }
  FWebClientTmr->stop();
  AskChats();
}

// Asks each chat once with the distinct messages its answers followed: three answers after A, A
// and B make one question with A and B. Answers that no chat can settle are left out here but stay
// in `resend`, so FinishDeliveryCheck still handles them.
void RAzaver::AskChats() {
  std::map<std::string, std::vector<std::string>> asked;  // chat -> the messages its answers followed
  unsigned long long page = 0;
  FWebClientReady = true;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    if (FDeliveryCheck.page == 0 || FDeliveryCheck.asking) return;
    FDeliveryCheck.asking = true;
    RestartReportBound();
    page = FDeliveryCheck.page;
    for (const unsigned long long tag : FDeliveryCheck.resend) {
      const TAnswersInDoubt::TAnswer* found = FAnswers.Find(tag);
      if (found == nullptr) continue;
      const TAnswersInDoubt::TAnswer& answer = *found;
      // No chat can show an answer that never went out, or one it cannot tell apart.
      if (!answer.sent || !answer.Checkable()) continue;
      std::vector<std::string>& anchors = asked[answer.number];
      if (std::find(anchors.begin(), anchors.end(), answer.anchor) == anchors.end())
        anchors.push_back(answer.anchor);
      FDeliveryCheck.unanswered.insert(answer.number);
    }
    // Kept so that AskUntoldChats can put the same question again without going through the
    // answers anew.
    FDeliveryCheck.questions = asked;
  }
  FWebClientTmr->stop();
  // Armed before the questions go out, so the check ends even if no chat ever answers.
  FDeliveryCheckTmr->start(AutomationIntervals().DeliveryCheckBoundMs);
  AskChatQuestions(asked, page);
  bool told = false;
  {
    // With nothing to ask, no report would come to end the check, so it ends here. The page is
    // compared because a newer check may have begun while the questions were put.
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    told = FDeliveryCheck.page == page && FDeliveryCheck.unanswered.empty() && FDeliveryCheck.untold.empty();
  }
  if (told) FinishDeliveryCheck();
}

// A chat whose question could not be put, because the window is not connected or the call threw,
// is handed to ChatsCannotTellYet and asked at a later poll. One failing chat does not keep the
// others from being asked.
void RAzaver::AskChatQuestions(const std::map<std::string, std::vector<std::string>>& asked,
                               unsigned long long page) {
  IConsoleWindow* console = FrmConsole();
  // A window not connected (the session being opened again) is asked at a later poll.
  const bool connected = console != nullptr && console->Conectado();
  std::set<std::string> untold;
  for (const auto& [chat, anchors] : asked) {
    try {
      if (connected) {
        console->GetSentMessages(chat, anchors, std::to_string(page));
        continue;
      }
    } catch (const std::exception& e) {
      LogAdd(e.what(), "ERROR RAzaver.AskChats");
    }
    untold.insert(chat);
  }
  if (!untold.empty()) ChatsCannotTellYet(untold, page);
}

void RAzaver::AskUntoldChats() {
  std::map<std::string, std::vector<std::string>> asked;
  unsigned long long page = 0;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    if (FDeliveryCheck.page == 0 || !FDeliveryCheck.asking) return;
    page = FDeliveryCheck.page;
    // The list is emptied before the chats are asked. Those that fail again are put back by
    // ChatsCannotTellYet; the others now count as unanswered.
    for (const std::string& chat : std::exchange(FDeliveryCheck.untold, {})) {
      asked[chat] = FDeliveryCheck.questions[chat];
      FDeliveryCheck.unanswered.insert(chat);
    }
  }
  AskChatQuestions(asked, page);
}

// Moves the chats from `unanswered` to `untold`, the list the poll asks again, and keeps the poll
// running. The check stays open while either list has entries, up to the report bound. A call for
// a page no longer under check changes nothing.
void RAzaver::ChatsCannotTellYet(const std::set<std::string>& chats, unsigned long long page) {
  bool tell = false;
  std::string contacts;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    if (FDeliveryCheck.page != page) return;
    for (const std::string& chat : chats) {
      FDeliveryCheck.unanswered.erase(chat);
      FDeliveryCheck.untold.insert(chat);
    }
    // The operator hears once per check of a page whose web client is not ready.
    tell = !FDeliveryCheck.webClientReady && !std::exchange(FDeliveryCheck.waitTold, true);
    for (const std::string& chat : FDeliveryCheck.untold) contacts += (contacts.empty() ? "" : ", ") + chat;
  }
  if (!FWebClientTmr->isActive()) FWebClientTmr->start(AutomationIntervals().WebClientPollMs);
  if (tell)
    Int_OnErroInterno(this,
                      "A página do WhatsApp que voltou ainda não diz o que os chats mostram: as respostas em "
                      "dúvida esperam que diga",
                      contacts);
}

// Sorts a chat's report three ways: an answer to the running check, a chat of that check that has
// no messages to tell from yet, or a report from outside it, which goes to ChatReported.
void RAzaver::SentMessagesReported(const std::string& text) {
  TSentMessagesReport report;
  if (!ParseSentMessagesReport(text, report)) return;
  unsigned long long page = 0;
  bool ofTheCheck = false;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    ofTheCheck = FDeliveryCheck.page != 0 && report.check == std::to_string(FDeliveryCheck.page) &&
                 FDeliveryCheck.unanswered.count(report.chat) != 0;
    if (ofTheCheck) {
      page = FDeliveryCheck.page;
      // A chat tells once the page has its messages, the contact's among them.
      if (report.messages && !report.anchors.empty()) {
        FDeliveryCheck.unanswered.erase(report.chat);
        // A page slow under load keeps the check going as long as its chats tell.
        RestartReportBound();
        FDeliveryCheck.reports[report.chat] = std::move(report);
        if (!FDeliveryCheck.unanswered.empty() || !FDeliveryCheck.untold.empty()) return;
        // From here on 0 means the last chat has told. A page number left in place means this chat
        // could not tell and has to be asked again.
        page = 0;
      }
    }
  }
  // A report of a check that has ended (its time ran out, a newer page),
  // or one asked while the page was there, tells what the chat shows.
  if (!ofTheCheck) {
    unsigned long long taken = 0, question = 0;
    if (ReadSettleCheck(report.check, taken, question)) ChatReported(report, taken, question);
    return;
  }
  if (page != 0) {
    ChatsCannotTellYet({report.chat}, page);  // asked again
    return;
  }
  // When the timer fires, DeliveryCheckTimerFired finds both lists empty and finishes the check.
  FDeliveryCheckTmr->start(0);  // once the page's line has been handled
}

// Asks the reported chats whether they show the answers waiting to be settled. The time of each
// question is kept in FSettleAsked, so that a contact writing often does not cause a new question
// with each report. Only chats that have such an answer are asked and recorded.
void RAzaver::AskChatsToSettle(const std::vector<std::string>& chats) {
  std::map<std::string, std::vector<std::string>> asked;  // chat -> the messages its answers followed
  std::string check;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    check = SettleCheck();
    for (const std::string& chat : chats) {
      // A chat the delivery check asks about is settled by it. A chat asked
      // and not answered yet is asked again once its question is older than
      // the check's bound (its answer may never come).
      const auto before = FSettleAsked.find(chat);
      if ((before != FSettleAsked.end() &&
           FAnswers.Now() - before->second < std::chrono::milliseconds(AutomationIntervals().DeliveryCheckBoundMs)) ||
          FDeliveryCheck.numbers.count(chat) != 0)
        continue;
      for (const unsigned long long tag : FAnswers.Settleable(chat)) {
        std::vector<std::string>& anchors = asked[chat];
        const std::string& anchor = FAnswers.Find(tag)->anchor;
        if (std::find(anchors.begin(), anchors.end(), anchor) == anchors.end()) anchors.push_back(anchor);
      }
      if (asked.count(chat) != 0) FSettleAsked[chat] = FAnswers.Now();
    }
  }
  if (asked.empty()) return;
  // Once the report's line has been handled: the question runs a script.
  QTimer::singleShot(0, FGuiContext.get(), [this, asked = std::move(asked), check] {
    Protegido("RAzaver.AskChatsToSettle", [&] { AskSettleQuestions(asked, check); });
  });
}

void RAzaver::AskSettleQuestions(const std::map<std::string, std::vector<std::string>>& asked,
                                 const std::string& check) {
  IConsoleWindow* console = FrmConsole();
  for (const auto& [chat, anchors] : asked) {
    try {
      if (console != nullptr) {
        // Called without the lock, which is taken below only for a question that could not be put.
        console->GetSentMessages(chat, anchors, check);
        continue;
      }
    } catch (const std::exception& e) {
      LogAdd(e.what(), "ERROR RAzaver.AskSettleQuestions");
    }
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    FSettleAsked.erase(chat);  // asked again at its next report
  }
}

void RAzaver::ChatReported(const TSentMessagesReport& report, unsigned long long page,
                          unsigned long long question) {
  int delivered = 0;
  std::vector<unsigned long long> again;
  std::vector<std::string> givenUp;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    // A late answer from an earlier page must not close the question still open on the current
    // one.
    if (page == FAnswers.Page()) FSettleAsked.erase(report.chat);
    // A chat the running check asks about is settled by it.
    if (FDeliveryCheck.page != 0 && FDeliveryCheck.numbers.count(report.chat) != 0) return;
    again = FAnswers.AfterReport(report, page, question, delivered, givenUp);
  }
  for (const std::string& number : givenUp) TellAnswerGivenUp(number);
  if (delivered > 0) LogAdd("Respostas que o chat mostra: " + std::to_string(delivered), "RAzaver");
  int resent = 0;
  // The lock is free again by now, as RunAnswer takes it itself. Only answers the page was really
  // handed are counted and reported.
  for (const unsigned long long tag : again)
    if (RunAnswer(tag)) ++resent;
  if (resent > 0)
    Int_OnErroInterno(this, "Respostas que o chat do contato não mostra enviadas de novo: " + std::to_string(resent),
                      report.chat);
}

void RAzaver::TellAnswerGivenUp(const std::string& number) {
  Int_OnErroInterno(this,
                    "Resposta que a página do WhatsApp recusou " + std::to_string(TAnswersInDoubt::MaxRefusals) +
                        " vezes: a conversa do contato não espera mais por ela (tentada de novo a cada " +
                        WaitText(AutomationIntervals().SendRetryMaxMs) + " e quando o chat não a mostrar)",
                    number);
}

// Makes a tag such as "settle.3.17" for page 3 and question 17. Call it with FAnswersLock held, as
// it reads the page and draws the next question number from FAnswers.
std::string RAzaver::SettleCheck() {
  return kSettleCheck + std::to_string(FAnswers.Page()) + "." + std::to_string(FAnswers.NextQuestion());
}

// "settle.3.17" gives page 3 and question 17; plain "3" gives page 3 and question 0. "settle.3."
// and "settle.3.x" are refused, because each part must be a number to its last character.
bool RAzaver::ReadSettleCheck(const std::string& text, unsigned long long& page, unsigned long long& question) {
  // "settle.<page>.<question>", or a delivery check's "<page>" (question 0).
  std::string_view check(text);
  question = 0;
  if (check.starts_with(kSettleCheck)) check.remove_prefix(std::char_traits<char>::length(kSettleCheck));
  const auto read = [](std::string_view part, unsigned long long& value) {
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return !part.empty() && error == std::errc() && end == part.data() + part.size();
  };
  const std::size_t dot = check.find('.');
  if (dot == std::string_view::npos) return read(check, page);
  return read(check.substr(0, dot), page) && read(check.substr(dot + 1), question);
}

// Run by the repeating timer. It releases the answers the page left without a word past the bound
// and asks their chats what they show. Answers that cannot be checked are released and reported
// too, but no question is asked about them.
void RAzaver::AskAboutUnconfirmed() {
  std::map<std::string, std::vector<std::string>> asked;  // chat -> the messages its answers followed
  std::set<std::string> released;
  std::string check;
  bool more = true;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    // A check after a loss asks about every answer in doubt itself.
    if (FWebClientReady && FDeliveryCheck.page == 0) {
      const auto bound = std::chrono::milliseconds(AutomationIntervals().UnconfirmedBoundMs);
      for (const unsigned long long tag : FAnswers.PastTheirBound(bound, FPageReports)) {
        FAnswers.Release(tag);
        const TAnswersInDoubt::TAnswer* kept = FAnswers.Find(tag);
        if (kept == nullptr) continue;  // taken as delivered past the bound of those kept
        const TAnswersInDoubt::TAnswer& answer = *kept;
        released.insert(answer.number);
        if (!answer.Checkable()) continue;
        std::vector<std::string>& anchors = asked[answer.number];
        if (std::find(anchors.begin(), anchors.end(), answer.anchor) == anchors.end())
          anchors.push_back(answer.anchor);
        // Recorded as asked, so a report of the same chat arriving meanwhile does not put the
        // question a second time.
        FSettleAsked[answer.number] = FAnswers.Now();
      }
      check = SettleCheck();  // asked after the releases
    }
    more = FAnswers.AnyAwaitingPage();
  }
  // Stopped when no answer waits for the page any longer; the next send starts it again through
  // WatchUnconfirmed.
  if (!more) FUnconfirmedTmr->stop();
  if (released.empty()) return;
  std::string contacts;
  for (const std::string& number : released) contacts += (contacts.empty() ? "" : ", ") + number;
  Int_OnErroInterno(this,
                    "Resposta que a página do WhatsApp não confirmou nem recusou em " +
                        WaitText(AutomationIntervals().UnconfirmedBoundMs) + ": o chat do contato é consultado",
                    contacts);
  AskSettleQuestions(asked, check);
}

// ---- console lines dropped past the console window's bound ----

// What a dropped line carried is asked of the page again at once, once per
// flood: a contact's message or an unread report by a new report of unread
// chats; an answer's confirmation, refusal or leave by its chat's report,
// the answer released so that the report settles it (shown: delivered; not
// shown: sent again); a chat's report by asking the chat again.
void RAzaver::ConsoleLineDropped(TTypeHeader kind, const std::string& value) {
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    unsigned long long page = 0;
    TAnswersInDoubt::TTag tag = 0;
    unsigned attempt = 0;
    bool pending = false;
    TSentMessagesReport report;
    if ((kind == Th_SendConfirmed && TAnswersInDoubt::ReadConfirmation(value, page, tag, pending, &attempt)) ||
        ((kind == Th_SendLeft || kind == Th_SendFailed) && TAnswersInDoubt::ReadTag(value, page, tag, &attempt))) {
      // A dropped line about an earlier attempt or page says nothing of the send now under way, so
      // only the current one is released. The number is read before the release.
      if (FAnswers.CurrentSend(page, tag, attempt)) {
        FDropped.chats.insert(FAnswers.Find(tag)->number);
        FAnswers.Release(tag);
      }
    } else if (kind == Th_ChatSentMessages && ParseSentMessagesReport(value, report)) {
      FDropped.chats.insert(report.chat);
    }
  }
  FDropped.unread = FDropped.unread || kind == Th_GetUnreadMessages || kind == Th_getUnreadMessagesFromMe ||
                    kind == Th_UnreadReported;
  // The dropped lines are gathered and asked about together: a hundred lines lost in one burst
  // lead to one call. Lines of other kinds ask for nothing.
  if (FDropped.due || (!FDropped.unread && FDropped.chats.empty())) return;
  FDropped.due = true;
  QTimer::singleShot(0, FGuiContext.get(), [this] {
    Protegido("RAzaver.AskAgainWhatWasDropped", [this] { AskAgainWhatWasDropped(); });
  });
}

void RAzaver::AskAgainWhatWasDropped() {
  // Emptied before asking, so a line dropped while the questions go out starts a round of its own.
  const TDroppedLines dropped = std::exchange(FDropped, TDroppedLines{});
  bool checkAsks = false;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    for (const std::string& chat : dropped.chats) {
      FSettleAsked.erase(chat);  // its answer may have been the line dropped
      // A chat the running check still waits for goes back to `untold` and is asked as part of
      // that check. AskChatsToSettle below skips the chats of the check, so it is not asked twice.
      if (FDeliveryCheck.page != 0 && FDeliveryCheck.unanswered.erase(chat) != 0) {
        FDeliveryCheck.untold.insert(chat);
        checkAsks = true;
      }
    }
  }
  if (dropped.unread) {
    // Without this AskUnreadReport would take the lost report as still coming and only ask whether
    // the page is there.
    FUnreadAsk = TUnreadAsk{};  // its report may have been the line dropped
    AskUnreadReport();
  }
  if (checkAsks) AskUntoldChats();
  AskChatsToSettle(std::vector<std::string>(dropped.chats.begin(), dropped.chats.end()));
}

// Call it with FAnswersLock held. It moves the bound but not the timer, so the timer can fire too
// early; DeliveryCheckTimerFired then waits out the rest.
void RAzaver::RestartReportBound() {
  FDeliveryCheck.reportBound =
      FAnswers.Now() + std::chrono::milliseconds(AutomationIntervals().DeliveryCheckBoundMs);
}

// Ends the check, or waits on if reports have moved the bound. With a bound of 60 s and a chat
// that told after 50, the bound lies at 110: the timer fires at 60, finds 50 s left and starts
// again for those.
void RAzaver::DeliveryCheckTimerFired() {
  Clock::duration left{};
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    if (FDeliveryCheck.page != 0 && FDeliveryCheck.asking &&
        (!FDeliveryCheck.unanswered.empty() || !FDeliveryCheck.untold.empty()))
      left = FDeliveryCheck.reportBound - FAnswers.Now();
  }
  if (left > Clock::duration::zero()) {
    // Rounded up, since cutting off a fraction of a millisecond would make the timer fire just
    // before the bound.
    const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    FDeliveryCheckTmr->start(
        static_cast<int>(std::min<long long>(leftMs, AutomationIntervals().DeliveryCheckBoundMs)));
    return;
  }
  FinishDeliveryCheck();
}

// Settles the reports received, then sends what is left: the answers in doubt and the new ones
// held back meanwhile. It also runs when the bound passed with chats that never told, so their
// answers are not stuck behind the check.
void RAzaver::FinishDeliveryCheck() {
  FDeliveryCheckTmr->stop();
  FWebClientTmr->stop();
  TDeliveryCheck check;
  int delivered = 0;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    if (FDeliveryCheck.page == 0) return;
    // Takes the check out before anything is sent. RunAnswer holds back answers to chats under
    // check, so with the check still in place each one below would only be held again.
    check = std::exchange(FDeliveryCheck, TDeliveryCheck{});
    for (const auto& [chat, report] : check.reports) {
      std::vector<unsigned long long> lacking;  // all go again below, as far as their copies allow
      delivered += FAnswers.SettleReport(report, check.page, 0, lacking);
    }
  }
  if (OnPageBack) OnPageBack();
  if (delivered > 0)
    LogAdd("Respostas que o chat mostra entregues pela página do WhatsApp que saiu: " +
               std::to_string(delivered),
           "RAzaver");
  // What really goes again is counted: an answer the new page itself
  // confirmed meanwhile, or one gone, does not.
  std::set<unsigned long long> due = check.resend;
  // The set joins both groups without duplicates and orders them by tag, which rises with each
  // answer, so a contact gets older answers before newer ones.
  due.insert(check.held.begin(), check.held.end());
  std::set<std::string> numbers, kept;
  int resent = 0;
  for (const unsigned long long tag : due) {
    std::string number;  // of an answer that went out before
    if (check.resend.count(tag) != 0) {
      const std::lock_guard<std::mutex> guard(FAnswersLock);
      // The number is noted only for an answer that had gone out before. A first send leaves it
      // empty and is not counted as sent again.
      if (const TAnswersInDoubt::TAnswer* answer = FAnswers.Find(tag); answer != nullptr && answer->sent) {
        number = answer->number;
        if (!TAnswersInDoubt::MayGoAgain(*answer)) kept.insert(number);
      }
    }
    if (!RunAnswer(tag) || number.empty()) continue;
    ++resent;
    numbers.insert(number);
  }
  if (!kept.empty()) {
    std::string contacts;
    for (const std::string& number : kept) contacts += (contacts.empty() ? "" : ", ") + number;
    Int_OnErroInterno(this,
                      "Respostas já enviadas duas vezes que o chat não disse se mostra: não vão uma terceira vez; "
                      "o chat é consultado de novo quando o contato escrever ou a página sair",
                      contacts);
  }
  if (resent == 0) return;
  std::string contacts;
  for (const std::string& number : numbers) contacts += (contacts.empty() ? "" : ", ") + number;
  Int_OnErroInterno(this,
                    "Respostas que o chat não mostra depois que a página do WhatsApp saiu enviadas de novo: " +
                        std::to_string(resent),
                    contacts);
}

std::size_t RAzaver::ChatsKept() const {
  const std::lock_guard<std::mutex> guard(FAnswersLock);
  return std::max(FLastReported.size(), FUnconfirmedSeen.size());
}

int RAzaver::StepsOnTheirWay() const { return FSendQueue ? FSendQueue->OnTheirWay() : 0; }

int RAzaver::UnconfirmedSends(const std::string& number) const {
  const std::lock_guard<std::mutex> guard(FAnswersLock);
  return FAnswers.Unconfirmed(number);
}

int RAzaver::AnswersNotLeft(const std::string& number) const {
  const std::lock_guard<std::mutex> guard(FAnswersLock);
  return FAnswers.NotLeft(number);
}

// The pattern of the sends: leave when the program is ending, complete the number, check it and
// the content, then record the answer. The step holds copies of the texts, because it runs after
// this call has returned and may run more than once.
void RAzaver::Send(const std::string& PNumberPhone, const std::string& PMessage, const std::string& PEtapa) {
  if (ApplicationTerminating()) return;
  const std::string number = FAdjustNumber->FormatIn(PNumberPhone);
  if (!AcceptsDestination(number) || !AcceptsContent(PMessage, number)) return;
  ScheduleAnswer(
      number,
      [number, PMessage, PEtapa](IConsoleWindow& console) {
        console.Send(number, PMessage);
        // Runs only if the send did not throw, so a conversation is not cleared of a message that
        // never went.
        if (!PEtapa.empty()) console.ReadMessagesAndDelete(number);
      },
      SentText(PMessage));
}

// The file is read now and not when the step runs, so it may be changed or deleted after the call
// and each later attempt sends the same content. A path that is not a regular file, an empty file
// and a read error are each reported, and nothing is queued.
void RAzaver::SendFile(const std::string& PNumberPhone, const std::string& PFileName,
                       const std::string& PMessage) {
  if (ApplicationTerminating()) return;
  const std::string number = FAdjustNumber->FormatIn(PNumberPhone);
  if (!AcceptsDestination(number)) return;
  const std::string prefix = "SendFile: ";
  const std::string fileName = TrimText(PFileName);
  std::error_code error;
  // This overload reports through `error` instead of throwing, so an unreadable path simply counts
  // as no file.
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error)) {
    Int_OnErroInterno(this, prefix + FormatOne(MsgText(MSG_ExceptPathInvalid), fileName), number);
    return;
  }
  std::string dataUri;
  try {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw Exception("open");
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw Exception("read");
    if (bytes.empty()) {
      Int_OnErroInterno(this, prefix + FormatOne(MsgText(MSG_ExceptFileError), fileName), number);
      return;
    }
    dataUri = StrExtFile_Base64Type(fileName) + EncodeBase64Lines(bytes);
  } catch (...) {
    Int_OnErroInterno(this, prefix + MsgText(MSG_ExceptUnknown), number);
    return;
  }
  ScheduleAnswer(
      number,
      [number, data = SharedDataUri(std::move(dataUri)), PFileName, PMessage](IConsoleWindow& console) {
        console.SendBase64(*data, number, PFileName, PMessage);
      },
      SentFile(PFileName, PMessage));
}

// Sending one file to many contacts in a row keeps a single copy of its text: fifty answers share
// one string. Only the last file is remembered; an earlier one lives on for as long as a step
// still holds it.
std::shared_ptr<const std::string> RAzaver::SharedDataUri(std::string dataUri) {
  const std::lock_guard<std::mutex> guard(FAnswersLock);
  if (!FLastDataUri || *FLastDataUri != dataUri) FLastDataUri = std::make_shared<const std::string>(std::move(dataUri));
  return FLastDataUri;
}

void RAzaver::SendBase64(const std::string& vBase64, const std::string& vNum, const std::string& vFileName,
                         const std::string& vMess) {
  if (ApplicationTerminating()) return;
  const std::string number = FAdjustNumber->FormatIn(vNum);
  if (!AcceptsDestination(number) || !AcceptsContent(vBase64, number)) return;
  ScheduleAnswer(
      number,
      [number, vBase64, vFileName, vMess](IConsoleWindow& console) {
        console.SendBase64(vBase64, number, vFileName, vMess);
      },
      SentFile(vFileName, vMess));
}

void RAzaver::SendLinkPreview(const std::string& PNumberPhone, const std::string& PVideoLink,
                              const std::string& PMessage) {
  if (ApplicationTerminating()) return;
  const std::string number = FAdjustNumber->FormatIn(PNumberPhone);
  // The checks stop at the first that fails, so one refused call gives one report.
  if (!AcceptsDestination(number) || !AcceptsContent(PMessage, number) ||
      !AcceptsContent(PVideoLink, PVideoLink))
    return;
  ScheduleAnswer(
      number,
      [number, PVideoLink, PMessage](IConsoleWindow& console) {
        console.SendLinkPreview(number, PVideoLink, PMessage);
      },
      SentLink(PVideoLink, PMessage));
}

void RAzaver::SendLocation(const std::string& PNumberPhone, const std::string& PLat, const std::string& PLng,
                           const std::string& PName, const std::string& PAddress) {
  if (ApplicationTerminating()) return;
  const std::string number = FAdjustNumber->FormatIn(PNumberPhone);
  if (!AcceptsDestination(number)) return;
  if (TrimText(PLat).empty() || TrimText(PLng).empty()) {
    // Called with an empty text only for its report; the coordinates go along as the detail. Both
    // are needed, so one without the other is refused.
    AcceptsContent(std::string(), PLat + PLng);
    return;
  }
  ScheduleAnswer(
      number,
      [number, PLat, PLng, PName, PAddress](IConsoleWindow& console) {
        console.SendLocation(number, PLat, PLng, PName, PAddress);
      },
      SentLocation(PLat, PLng));
}

void RAzaver::sendPool(const std::string& PGroupID, const std::string& PTitle, const std::string& PSurvey) {
  if (ApplicationTerminating()) return;
  const std::string group = FAdjustNumber->FormatIn(PGroupID);
  if (!AcceptsDestination(group) || !AcceptsContent(PTitle, PTitle)) return;
  // No content is recorded for a poll, so there is no text by which its chat's report could be
  // matched to it. The button messages below are scheduled the same way.
  ScheduleAnswer(
      group, [group, PTitle, PSurvey](IConsoleWindow& console) { console.SendPool(group, PTitle, PSurvey); });
}

void RAzaver::SendButtons(const std::string& phoneNumber, const std::string& titleText,
                          const std::string& buttons, const std::string& footerText,
                          const std::string& etapa) {
  if (ApplicationTerminating()) return;
  const std::string number = FAdjustNumber->FormatIn(phoneNumber);
  if (!AcceptsDestination(number) || !AcceptsContent(titleText, number)) return;
  ScheduleAnswer(number, [number, titleText, buttons, footerText, etapa](IConsoleWindow& console) {
    // The step name is not passed to the window, which gets an empty text. Its only effect is on
    // the next line, where a non-empty one has the conversation read and deleted after the send.
    console.SendButtons(number, titleText, buttons, footerText, std::string());
    if (!etapa.empty()) console.ReadMessagesAndDelete(number);
  });
}

void RAzaver::SendButtonList(const std::string& phoneNumber, const std::string& titleText1,
                             const std::string& titleText2, const std::string& titleButton,
                             const std::string& options, const std::string& etapa) {
  if (ApplicationTerminating()) return;
  const std::string number = FAdjustNumber->FormatIn(phoneNumber);
  if (!AcceptsDestination(number) || !AcceptsContent(titleText1, number) ||
      !AcceptsContent(titleText2, number) || !AcceptsContent(titleButton, number))
    return;
  ScheduleAnswer(number,
               [number, titleText1, titleText2, titleButton, options, etapa](IConsoleWindow& console) {
                 console.SendButtonList(number, titleText1, titleText2, titleButton, options, std::string());
                 if (!etapa.empty()) console.ReadMessagesAndDelete(number);
               });
}

void RAzaver::SendContact(const std::string& PPhoneDestiny, const std::string& PPhoneContact,
                          const std::string& PNameContact) {
  if (ApplicationTerminating()) return;
  const std::string destination = FAdjustNumber->FormatIn(PPhoneDestiny);
  // Only the destination is put through FormatIn. The contact's own number goes as the caller
  // wrote it and just must not be blank.
  if (!AcceptsDestination(destination) || !AcceptsContent(PPhoneContact, PPhoneContact)) return;
  ScheduleAnswer(
      destination,
      [destination, PPhoneContact, PNameContact](IConsoleWindow& console) {
        console.SendContact(destination, PPhoneContact, PNameContact);
      },
      SentContact(PPhoneContact));
}

// Marks the chat as read at once, without the send queue. The mark is recorded before the page is
// asked, so that its confirmation or refusal finds it, together with the last message reported
// until then; SeenConfirmed later asks for what the contact wrote after that message.
void RAzaver::ReadMessages(const std::string& vID) {
  if (ApplicationTerminating()) return;
  IConsoleWindow* console = FrmConsole();
  if (console == nullptr) return;
  std::string sendTag;
  {
    const std::lock_guard<std::mutex> guard(FAnswersLock);
    const unsigned long long tag = ++FLastAnswerTag;
    // While the page is away the mark reaches the page that went (or none).
    const unsigned long long page = FAnswers.ReachedPage();
    const auto reported = FLastReported.find(vID);
    FUnconfirmedSeen[vID] =
        TUnconfirmedSeen{tag, page, false, reported == FLastReported.end() ? std::string() : reported->second.id};
    KeepNewestChats(FUnconfirmedSeen, MaxChatsKept, [](const TUnconfirmedSeen& seen) { return seen.tag; });
    // The page and the tag joined by a dot: mark 42 on page 3 gives "3.42".
    sendTag = std::to_string(page) + "." + std::to_string(tag);
  }
  // Has to stay alive during the call below, which is what ties the mark to its tag.
  const IConsoleWindow::TSendConfirmation confirmation(*console, sendTag);
  if (FInjectConfig->AutoDelete()) {
    console->ReadMessagesAndDelete(vID);
  } else {
    console->ReadMessages(vID);
  }
}

void RAzaver::deleteConversation(const std::string& PNumberPhone) {
  if (ApplicationTerminating()) return;
  // The number goes to the window as it was given, without FormatIn, and no confirmation is asked
  // for.
  if (IConsoleWindow* console = FrmConsole()) console->ReadMessagesAndDelete(PNumberPhone);
}

// ---- queries, groups and profile ----

void RAzaver::CheckDelivered() {
  // Without a window nothing is queued. ScheduleStep looks again when the delay is over, since the
  // window may be gone by then.
  if (ApplicationTerminating() || FrmConsole() == nullptr) return;
  ScheduleStep({}, [](IConsoleWindow& console) { console.CheckDelivered(); });
}

void RAzaver::GetUnReadMessages() {
  if (ApplicationTerminating() || FrmConsole() == nullptr) return;
  ScheduleStep({}, [](IConsoleWindow& console) { console.GetUnreadMessages(); });
}

void RAzaver::createGroup(const std::string& PGroupName, const std::string& PParticipantNumber) {
  if (ApplicationTerminating() || FrmConsole() == nullptr) return;
  const std::string number = FAdjustNumber->FormatIn(PParticipantNumber);
  if (!AcceptsDestination(number) || !AcceptsContent(PGroupName, number)) return;
  ScheduleStep(number,
               [PGroupName, number](IConsoleWindow& console) { console.CreateGroup(PGroupName, number); });
}

// Completes and checks the participant's number, then runs the step without a random delay, so
// that group changes happen in the order they were asked for. The group id that some callers
// capture is not checked here.
void RAzaver::ScheduleParticipantStep(const std::string& PNumber,
                                      std::function<void(IConsoleWindow&, const std::string& number)> step) {
  if (ApplicationTerminating() || FrmConsole() == nullptr) return;
  const std::string number = FAdjustNumber->FormatIn(PNumber);
  if (!AcceptsDestination(number)) return;
  ScheduleStep(
      number, [number, step = std::move(step)](IConsoleWindow& console) { step(console, number); }, false);
}

// The id or invite link only has to be non-blank and goes on unchanged; it is not completed as a
// phone number would be.
void RAzaver::ScheduleGroupStep(const std::string& PIDGroup, std::function<void(IConsoleWindow&)> step) {
  if (ApplicationTerminating() || FrmConsole() == nullptr) return;
  if (!AcceptsContent(PIDGroup, PIDGroup)) return;
  ScheduleStep(PIDGroup, std::move(step), false);
}

void RAzaver::CheckIsValidNumber(const std::string& PNumberPhone) {
  ScheduleParticipantStep(
      PNumberPhone, [](IConsoleWindow& console, const std::string& n) { console.CheckIsValidNumber(n); });
}

void RAzaver::NewCheckIsValidNumber(const std::string& PNumberPhone) {
  ScheduleParticipantStep(
      PNumberPhone, [](IConsoleWindow& console, const std::string& n) { console.NewCheckIsValidNumber(n); });
}

void RAzaver::GroupAddParticipant(const std::string& PIDGroup, const std::string& PNumber) {
  ScheduleParticipantStep(PNumber, [PIDGroup](IConsoleWindow& console, const std::string& n) {
    console.GroupAddParticipant(PIDGroup, n);
  });
}

void RAzaver::GroupRemoveParticipant(const std::string& PIDGroup, const std::string& PNumber) {
  ScheduleParticipantStep(PNumber, [PIDGroup](IConsoleWindow& console, const std::string& n) {
    console.GroupRemoveParticipant(PIDGroup, n);
  });
}

void RAzaver::GroupPromoteParticipant(const std::string& PIDGroup, const std::string& PNumber) {
  ScheduleParticipantStep(PNumber, [PIDGroup](IConsoleWindow& console, const std::string& n) {
    console.GroupPromoteParticipant(PIDGroup, n);
  });
}

void RAzaver::GroupDemoteParticipant(const std::string& PIDGroup, const std::string& PNumber) {
  ScheduleParticipantStep(PNumber, [PIDGroup](IConsoleWindow& console, const std::string& n) {
    console.GroupDemoteParticipant(PIDGroup, n);
  });
}

void RAzaver::GroupDelete(const std::string& PIDGroup) {
  ScheduleGroupStep(PIDGroup, [PIDGroup](IConsoleWindow& console) { console.GroupDelete(PIDGroup); });
}

void RAzaver::GroupLeave(const std::string& PIDGroup) {
  ScheduleGroupStep(PIDGroup, [PIDGroup](IConsoleWindow& console) { console.GroupLeave(PIDGroup); });
}

void RAzaver::GroupRemoveInviteLink(const std::string& PIDGroup) {
  ScheduleGroupStep(PIDGroup,
                    [PIDGroup](IConsoleWindow& console) { console.revokeGroupInviteLink(PIDGroup); });
}

void RAzaver::GroupJoinViaLink(const std::string& PLinkGroup) {
  ScheduleGroupStep(PLinkGroup,
                    [PLinkGroup](IConsoleWindow& console) { console.GroupJoinViaLink(PLinkGroup); });
}

void RAzaver::listGroupContacts(const std::string& PIDGroup) {
  // Both lists are asked in one step, so they follow each other directly. If the first throws, the
  // second is not asked.
  ScheduleGroupStep(PIDGroup, [PIDGroup](IConsoleWindow& console) {
    console.listGroupContacts(PIDGroup);
    console.listGroupAdmins(PIDGroup);
  });
}

void RAzaver::Logtout() {
  if (ApplicationTerminating() || FrmConsole() == nullptr) return;
  ScheduleStep(
      {}, [](IConsoleWindow& console) { console.Logout(); }, false);
}

// For requests made at once instead of queued: null when the program is ending or no window
// exists, so one test covers both. Exceptions of the window reach the caller directly, as no
// RunStep stands in between.
IConsoleWindow* RAzaver::SyncConsole() const {
  return ApplicationTerminating() ? nullptr : FrmConsole();
}

void RAzaver::GetStatusContact(const std::string& PNumber) {
  IConsoleWindow* console = SyncConsole();
  if (console == nullptr) return;
  const std::string number = FAdjustNumber->FormatIn(PNumber);
  if (AcceptsDestination(number)) console->getStatus(number);
}

void RAzaver::CleanALLChat(const std::string& PNumber) {
  IConsoleWindow* console = SyncConsole();
  if (console == nullptr) return;
  const std::string number = FAdjustNumber->FormatIn(PNumber);
  if (AcceptsDestination(number)) console->CleanChat(number);
}

void RAzaver::GetGroupInviteLink(const std::string& PIDGroup) {
  IConsoleWindow* console = SyncConsole();
  if (console != nullptr && AcceptsContent(PIDGroup, PIDGroup)) console->getGroupInviteLink(PIDGroup);
}

void RAzaver::SetProfileName(const std::string& vName) {
  if (IConsoleWindow* console = SyncConsole()) console->setNewName(vName);
}

// Sets the status text of the WhatsApp profile. The overload that takes a TStatusType is
// unrelated: it changes the state of the session.
void RAzaver::SetStatus(const std::string& vStatus) {
  if (IConsoleWindow* console = SyncConsole()) console->setNewStatus(vStatus);
}

void RAzaver::GetMe() {
  if (IConsoleWindow* console = SyncConsole()) console->fGetMe();
}

void RAzaver::GetAllContacts() {
  if (IConsoleWindow* console = FrmConsole()) console->GetAllContacts(false);
}

void RAzaver::GetAllGroups() {
  if (IConsoleWindow* console = FrmConsole()) console->GetAllGroups(false);
}

void RAzaver::GetAllChats() {
  if (IConsoleWindow* console = FrmConsole()) console->GetAllChats();
}

void RAzaver::GetBatteryStatus() {
  if (IConsoleWindow* console = FrmConsole()) console->GetBatteryLevel();
}

void RAzaver::CheckIsConnected() {
  if (IConsoleWindow* console = FrmConsole()) console->CheckIsConnected();
}

void RAzaver::getProfilePicThumb(const std::string& AProfilePicThumbURL) {
  if (IConsoleWindow* console = FrmConsole()) console->GetProfilePicThumbURL(AProfilePicThumbURL);
}

// Gives a chat of the window's current list, or null without a window, without a list or with an
// index out of range. The list keeps the ownership, so the pointer must not be deleted, nor kept
// beyond the life of that list.
TChatClass* RAzaver::GetChat(int Pindex) {
  IConsoleWindow* console = FrmConsole();
  if (console == nullptr || !console->FChatList) return nullptr;
  auto& chats = console->FChatList->FResult;
  if (Pindex < 0 || std::size_t(Pindex) >= chats.size()) return nullptr;
  return chats[std::size_t(Pindex)].get();
}

}  // namespace tmx
