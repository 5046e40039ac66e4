#include "automation/RAzaver.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "AutomationFakes.h"
#include "platform/classes/Exception.h"

namespace tmx::test {
namespace {

class RAzaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    checksEnded_ = 0;
    clockReads_ = 0;
    TAutomationIntervals& intervals = AutomationIntervals();
    intervals.ResultObjectPauseMs = 0;
    intervals.InitializingPauseMs = 0;
    intervals.QrCodeStartPauseMs = 0;
    intervals.DisconnectPollMs = 1;
    intervals.DisconnectForceAfterMs = 20;
    intervals.DisconnectForcePauseMs = 1;
    intervals.DisconnectBoundMs = 60;
    intervals.DestroyTimerMs = 1;
    SetRAzaverDialogs(&dialogs_);
    RAzaverParts().CreateConsole = [this] {
      auto console = std::make_unique<FakeConsoleWindow>();
      console->failConnect = failConnect_;
      console_ = console.get();
      ++consolesMade_;
      return std::unique_ptr<IConsoleWindow>(std::move(console));
    };
    RAzaverParts().CreateScriptHolder = [this](std::function<void()>, TOnErroInternal) {
      auto holder = std::make_unique<FakeScriptHolder>();
      holder->ready = scriptReady_;
      return std::unique_ptr<IRAzaverJS>(std::move(holder));
    };
    // The answers in doubt keep the test's time, which the tests drive.
    razaver_ = std::make_unique<RAzaver>(nullptr, [this] {
      ++clockReads_;
      return now_;
    });
    razaver_->Config().SetAutoDelay(0);  // as the chatbot's main window stores it
    razaver_->OnGetStatus = [this](TObject*) {
      events_.push_back("Status " + std::to_string(razaver_->Status()));
    };
    razaver_->OnPageBack = [this] { ++checksEnded_; };
    razaver_->OnConnected = [this](TObject*) { events_.push_back("Connected"); };
    razaver_->OnDisconnected = [this](TObject*) { events_.push_back("Disconnected"); };
    razaver_->OnAfterInitialize = [this](TObject*) { events_.push_back("AfterInitialize"); };
    razaver_->OnDisconnectedBrute = [this](TObject*) { events_.push_back("DisconnectedBrute"); };
    razaver_->OnGetQrCode = [this](TObject*, const TResultQRCodeClass& qr) {
      events_.push_back("QrCode[" + qr.FAQrCode + "]");
    };
    razaver_->OnErroAndWarning = [this](TObject* sender, const std::string& error, const std::string& info) {
      EXPECT_EQ(sender, razaver_.get());
      refusals_.push_back(error + "|" + info);
    };
  }

  void TearDown() override {
    razaver_.reset();
    RAzaverParts() = TRAzaverParts();
    SetRAzaverDialogs(nullptr);
    SetApplicationTerminating(false);
    AutomationIntervals() = TAutomationIntervals();
    TTranslatorRAzaver().SetTranslator(TL_Portugues_BR);
  }

  // Logs in as far as the script's initialisation.
  FakeConsoleWindow& StartSession() {
    razaver_->FormQrCodeStart(true);
    EXPECT_NE(FrmConsole(), nullptr);
    return *console_;
  }
  void Notify(TTypeHeader kind, const std::string& value = {}, TRAzaverObject* object = nullptr) {
    razaver_->Int_OnNotificationCenter(kind, value, object);
  }
  // A session whose page reported the contact's option and took one answer
  // to it, unconfirmed.
  FakeConsoleWindow& AnswerTheOption(const std::string& text) {
    FakeConsoleWindow& page = StartSession();
    ReportUnread(page, "5581900000000@c.us", "false_x_1", "1");
    razaver_->Send("81900000000", text, "");
    RunPendingSteps(1);
    return page;
  }
  // The questions about chats the page was asked.
  static long QuestionsAboutChats(const FakeConsoleWindow& page) {
    return std::count_if(page.runs.begin(), page.runs.end(), [](const ScriptRun& run) {
      return run.script.find("getAllMessagesInChat") != std::string::npos;
    });
  }
  // Lets the delayed steps reach the GUI thread, and what they set going run.
  void RunPendingSteps(std::size_t expectedScripts) {
    PumpUntil([&] { return console_->runs.size() >= expectedScripts; });
    CatchUp();
  }

  // What the component has set going by now has run, so that what it did
  // not do can be judged: each step on its way, each call it queued to the
  // GUI thread (a call of the test's own, queued after it, runs after it)
  // and each of its timers already due (a timer of the test's own, started
  // after it, fires after it). With `timerMs`, also its timers of up to that
  // long started before now.
  void CatchUp(int timerMs = 0) {
    auto fired = std::make_shared<bool>(false);
    QTimer* marker = new QTimer(QCoreApplication::instance());
    marker->setSingleShot(true);
    marker->setTimerType(Qt::PreciseTimer);
    QObject::connect(marker, &QTimer::timeout, marker, [fired, marker] {
      *fired = true;
      marker->deleteLater();
    });
    marker->start(timerMs);
    ASSERT_TRUE(PumpUntil([&] { return *fired; })) << "the test's own timer did not fire";
    for (;;) {
      ASSERT_TRUE(PumpUntil([&] { return razaver_->StepsOnTheirWay() == 0; })) << "steps still on their way";
      auto reached = std::make_shared<bool>(false);
      QMetaObject::invokeMethod(QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
      ASSERT_TRUE(PumpUntil([&] { return *reached; }));
      if (razaver_->StepsOnTheirWay() == 0) return;
    }
  }
  // The component has looked at its clock (which the tests drive: its
  // bounds are judged then) since the test read `clockReads_`, and its
  // timers of up to `timerMs` have had their turn since (CatchUp).
  void ClockLookedAtSince(long reads, int timerMs) {
    ASSERT_TRUE(PumpUntil([&] { return clockReads_.load() > reads; })) << "the component never looked at its clock";
    CatchUp(timerMs);
  }

  ScopedEngine engine_;
  FakeDialogs dialogs_;
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
  std::atomic<long> clockReads_{0};  // each time the component looks at its clock
  int checksEnded_ = 0;              // the checks of pages that came back that have ended
  bool scriptReady_ = true;
  bool failConnect_ = false;
  FakeConsoleWindow* console_ = nullptr;
  int consolesMade_ = 0;  // a new window may take a freed one's address
  std::unique_ptr<RAzaver> razaver_;
  std::vector<std::string> events_;
  std::vector<std::string> refusals_;
};

TEST_F(RAzaverTest, FreshComponentIsDisconnected) {
  EXPECT_FALSE(razaver_->Auth(false));
  EXPECT_FALSE(razaver_->Authenticated());
  EXPECT_EQ(razaver_->Status(), Server_Disconnected);
  EXPECT_EQ(razaver_->StatusToStr(), "Não Conectado ao Servidor de serviço e RAzaver");
  EXPECT_EQ(razaver_->Version(), "4.0.2.0");
  EXPECT_EQ(razaver_->BatteryLevel(), -1);
  EXPECT_EQ(razaver_->FormQrCodeType(), Ft_Http);
  try {
    razaver_->Auth(true);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Não Conectado ao Servidor de serviço e RAzaver");
  }
  EXPECT_THROW(razaver_->SetConfig(&razaver_->Config()), Exception);
  razaver_->SetLanguageRAzaver(TL_English);
  EXPECT_EQ(razaver_->StatusToStr(), "Not connected to service server and RAzaver");
}

TEST_F(RAzaverTest, WithoutEngineSettingsFileTheComponentCannotBeCreated) {
  engine_.config.hasSettingsFile = false;
  try {
    RAzaver other;
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "\r\nComponente GlobalCEFApp não foi inicializado em seu programa principal (Verifique o programa "
        "principal da aplicação DEMO para melhor entendimento)");
  }
}

TEST_F(RAzaverTest, LoginCreatesAndWiresTheConsoleWindow) {
  razaver_->SetOnLowBattery([](TObject*) {});
  FakeConsoleWindow& console = StartSession();
  EXPECT_EQ(console.ops, (std::vector<std::string>{"SetOwner", "Connect", "StartQrCode 1 show"}));
  EXPECT_EQ(console.FOwner, razaver_.get());
  EXPECT_TRUE(console.monitorBattery);
  razaver_->FormQrCodeStart(false);  // the window exists: its page is reloaded, no second window
  EXPECT_EQ(console.ops, (std::vector<std::string>{"SetOwner", "Connect", "StartQrCode 1 show", "ReloaderWeb",
                                                   "StartQrCode 1 hidden"}));
  EXPECT_EQ(FrmConsole(), &console);
}

TEST_F(RAzaverTest, NotificationKindsDriveStatusAndEvents) {
  struct Row {
    std::vector<TTypeHeader> before;
    TTypeHeader kind;
    TStatusType status;
    std::vector<std::string> events;
  };
  const std::string S = "Status ";
  auto st = [&](TStatusType s) { return S + std::to_string(s); };
  const Row rows[] = {
      {{}, Th_GetQrCodeForm, Server_ConnectingReaderCode, {st(Server_ConnectingReaderCode)}},
      {{}, Th_Connecting, Server_Connecting, {st(Server_Connecting)}},
      {{}, Th_ConnectingNoPhone, Server_ConnectingNoPhone, {st(Server_ConnectingNoPhone)}},
      {{Th_Connecting}, Th_Connected, Server_Connected, {"Connected", st(Server_Connected)}},
      {{Th_Connected}, Th_Connected, Server_Connected, {}},
      {{Th_Connected}, Th_Initialized, Inject_Initialized, {"AfterInitialize", st(Inject_Initialized)}},
      {{Th_Connected},
       Th_Disconnected,
       Server_Disconnected,
       {"Disconnected", st(Server_Disconnected), "QrCode[]"}},
      {{Th_Connecting}, Th_Disconnected, Server_Connecting, {st(Server_Connecting), "QrCode[]"}},
      {{}, Th_Disconnecting, Server_Disconnecting, {st(Server_Disconnecting)}},
      {{}, Th_Destroying, Inject_Destroying, {st(Inject_Destroying)}},
      {{}, Th_Destroy, Inject_Destroy, {st(Inject_Destroy)}},
      {{Th_Connecting}, Th_Abort, Server_Disconnected, {st(Server_Disconnected)}},
      {{Th_Connected},
       Th_Initializing,
       Inject_Initialized,
       {"AfterInitialize", st(Inject_Initialized), st(Inject_Initialized)}},
      {{Th_Connected},
       Th_ConnectedDown,
       Inject_Destroy,
       {st(Server_ConnectedDown), st(Server_Disconnecting), st(Inject_Destroying), st(Inject_Destroy)}},
      {{Th_Connected, Th_Initialized},
       Th_ForceDisconnect,
       Inject_Destroy,
       {"DisconnectedBrute", st(Server_Disconnecting), st(Inject_Destroying), st(Inject_Destroy)}},
      {{}, Th_GetReserv2, Server_Disconnected, {}},
  };
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    StartSession();
    for (TTypeHeader kind : row.before) Notify(kind);
    events_.clear();
    Notify(row.kind);
    // A dropped session is closed once the notification has returned.
    PumpUntil([&] { return !razaver_->ReopenPending(); });
    EXPECT_EQ(razaver_->Status(), row.status) << TypeHeaderName(row.kind);
    EXPECT_EQ(events_, row.events) << TypeHeaderName(row.kind);
  }
}

TEST_F(RAzaverTest, ConnectingAndInitialisingTalkToTheConsoleWindow) {
  FakeConsoleWindow& console = StartSession();
  Notify(Th_Connected);
  EXPECT_EQ(console.ops.back(), "StopQrCodeTimer");
  Notify(Th_Initializing);
  EXPECT_EQ(console.Scripts(), std::vector<std::string>{"getMyNumber();"});
  EXPECT_TRUE(razaver_->Authenticated());
  razaver_->Config().SetZoom(-3);
  EXPECT_EQ(console.ops.back(), "SetZoom -3");
  Notify(Th_GetMyNumber, "5581900000000");
  EXPECT_EQ(razaver_->MyNumber(), "+55 (81) 9.0000-0000");
}

TEST_F(RAzaverTest, BatteryLevels) {
  struct Row {
    const char* value;
    bool lowBatteryAssigned;
    int level;
    const char* event;
  };
  const Row rows[] = {
      {"15", true, 15, "LowBattery"}, {"30", true, 30, "LowBattery"},  {"45", true, 45, "BatteryLevel"},
      {"15", false, 15, ""},          {"abc", true, -1, "LowBattery"}, {"", false, -1, ""},
  };
  for (const Row& row : rows) {
    std::string raised;
    razaver_->SetOnLowBattery(row.lowBatteryAssigned ? TNotifyEvent([&](TObject*) { raised = "LowBattery"; })
                                                     : TNotifyEvent());
    razaver_->OnGetBatteryLevel = [&](TObject*) { raised = "BatteryLevel"; };
    Notify(Th_GetBatteryLevel, row.value);
    EXPECT_EQ(razaver_->BatteryLevel(), row.level) << row.value;
    EXPECT_EQ(raised, row.event) << row.value;
  }
}

TEST_F(RAzaverTest, ConsoleLineReachesOnGetUnReadMessagesWithTheChatList) {
  FakeConsoleWindow& console = StartSession();
  std::vector<std::string> seen;
  razaver_->OnGetUnReadMessages = [&](const TChatList& chats) {
    for (const auto& chat : chats.FResult) {
      const TMessagesClass* first = chat->FirstMessage();
      const TSenderClass* sender = first ? first->FSender.get() : nullptr;
      seen.push_back(chat->FId + "|" + (first ? first->FBody : "-") + "|" +
                     (sender ? sender->FPushname : "-"));
    }
  };
  console.ConsoleMessage(
      R"({"name":"getUnreadMessages","result":"{\"result\":[{\"id\":\"5581@c.us\",\"isGroup\":false,)"
      R"(\"messages\":[{\"body\":\"1\",\"sender\":{\"id\":\"5581@c.us\",\"pushname\":\"Ana\"}}]},)"
      R"({\"id\":\"5582@c.us\"},{\"id\":\"5583@c.us\",\"messages\":[{\"body\":\"oi\"}]}]}"})");
  EXPECT_EQ(seen, (std::vector<std::string>{"5581@c.us|1|Ana", "5582@c.us|-|-", "5583@c.us|oi|-"}));
  try {
    Notify(Th_GetUnreadMessages);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Erro Desconhecido in Int_OnNotificationCenter");
  }
}

TEST_F(RAzaverTest, ContactsAndInviteLinksReachTheComponentsEventsDirectly) {
  FakeConsoleWindow& console = StartSession();
  std::vector<std::string> seen;
  razaver_->OnGetAllContactList = [&](const TRetornoAllContacts& contacts) {
    for (const auto& contact : contacts.FResult) seen.push_back(contact->FId + "/" + contact->FName);
  };
  razaver_->OnGetInviteGroup = [&](const std::string& invite) { seen.push_back(invite); };
  razaver_->OnGetMe = [&](const TGetMeClass& me) { seen.push_back(me.FPushname); };
  console.ConsoleMessage(
      R"({"name":"getAllContacts","result":"{\"result\":[{\"id\":\"1@c.us\",\"name\":\"Ana\"}]}"})");
  console.ConsoleMessage(R"({"name":"getGroupInviteLink","result":"https://chat.example/abc"})");
  console.ConsoleMessage(R"({"name":"getMe","result":"{\"result\":{\"pushname\":\"Loja\"}}"})");
  EXPECT_EQ(seen, (std::vector<std::string>{"1@c.us/Ana", "https://chat.example/abc", "Loja"}));
}

TEST_F(RAzaverTest, DisconnectRunsOnceAndTheWindowIsForgottenAfterwards) {
  FakeConsoleWindow& console = StartSession();
  razaver_->Disconnect();
  razaver_->Disconnect();
  EXPECT_EQ(std::count(console.ops.begin(), console.ops.end(), "PostRequestClose"), 1);
  EXPECT_EQ(razaver_->Status(), Inject_Destroy);
  bool canClose = false;
  razaver_->OnCLoseFrmInt(nullptr, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(PumpUntil([] { return FrmConsole() == nullptr; }));
  razaver_->FormQrCodeStart(true);  // a new login creates a new window
  EXPECT_NE(FrmConsole(), nullptr);
}

TEST_F(RAzaverTest, AWindowForgottenWhileItHandlesALineLivesUntilTheLineIsDone) {
  // The destroy timer can fire inside the events that handling a console line
  // processes; the window must survive until that line is done.
  FakeConsoleWindow& console = StartSession();
  std::vector<std::string> seen;
  razaver_->OnGetChatList = [&](const TChatList& chats) {
    seen.push_back(chats.FResult.empty() ? "-" : chats.FResult[0]->FId);
    PumpUntil([] { return FrmConsole() == nullptr; });  // the destroy timer fires meanwhile
    seen.push_back(FrmConsole() == nullptr ? "forgotten" : "still there");
  };
  razaver_->Disconnect();
  console.ConsoleMessage(R"({"name":"getAllChats","result":"{\"result\":[{\"id\":\"1@c.us\"}]}"})");
  EXPECT_EQ(seen, (std::vector<std::string>{"1@c.us", "forgotten"}));
  EXPECT_FALSE(console.FgettingChats);
  EXPECT_EQ(FrmConsole(), nullptr);
  razaver_->FormQrCodeStart(true);  // a new login still gets a new window
  EXPECT_NE(FrmConsole(), nullptr);
  EXPECT_NE(FrmConsole(), &console);
}

TEST_F(RAzaverTest, AWindowForgottenWhileALineWaitsForTheGuiThreadHandlesTheLineFirst) {
  FakeConsoleWindow& console = StartSession();
  std::vector<std::string> seen;
  razaver_->OnGetChatList = [&](const TChatList& chats) {
    seen.push_back(chats.FResult.empty() ? "-" : chats.FResult[0]->FId);
  };
  std::thread engine([&console] {
    console.Chromium1ConsoleMessage(
        R"({"name":"getAllChats","result":"{\"result\":[{\"id\":\"1@c.us\"}]}"})");
  });
  // No events are processed here: the line waits for the GUI thread.
  for (int i = 0; i < 100000 && !console.Busy(); ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  EXPECT_TRUE(console.Busy());
  razaver_->OnDestroyConsole(nullptr);
  EXPECT_EQ(FrmConsole(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  engine.join();
  EXPECT_EQ(seen, std::vector<std::string>{"1@c.us"});
}

TEST_F(RAzaverTest, ALoginRightAfterADisconnectWithoutWindowKeepsItsNewWindow) {
  razaver_->Disconnect();  // no window yet: only the timer that forgets the window starts
  FakeConsoleWindow& console = StartSession();
  CatchUp(AutomationIntervals().DestroyTimerMs);  // the timer has fired meanwhile
  EXPECT_EQ(FrmConsole(), &console);
}

TEST_F(RAzaverTest, DisconnectWaitIsBoundedWhenTheEngineNeverReportsTheWindowClosed) {
  FakeConsoleWindow& console = StartSession();
  console.closesOnRequest = false;
  razaver_->Disconnect();
  EXPECT_EQ(console.ops,
            (std::vector<std::string>{"SetOwner", "Connect", "StartQrCode 1 show", "PostRequestClose",
                                      "StartSentinel", "ShutdownDragAndDrop", "PostBrowserDestroy"}));
  EXPECT_EQ(razaver_->Status(), Inject_Destroy);
  EXPECT_TRUE(PumpUntil([] { return FrmConsole() == nullptr; }));
}

// The web client reports the session dropped: the window is asked to close
// only after the console line that said so has been handled (never from
// inside the browser's own callback); the drop is reported once, and a new
// session opens by itself with its QR code shown, reported once it is open.
TEST_F(RAzaverTest, ADroppedSessionIsClosedAfterItsLineAndOpenedAgain) {
  AutomationIntervals().ReopenFirstMs = 10;
  razaver_->SetKeepSessionOpen(true);
  FakeConsoleWindow* dropped = &StartSession();
  const int made = consolesMade_;
  Notify(Th_Connected);
  Notify(Th_Initialized);
  ASSERT_TRUE(razaver_->Authenticated());
  dropped->ConsoleMessage(R"({"name":"OnChangeConnect","result":"{\"result\":false}"})");
  EXPECT_EQ(std::count(dropped->ops.begin(), dropped->ops.end(), "PostRequestClose"), 0)
      << "closed from inside the console line";
  EXPECT_EQ(events_.back(), "DisconnectedBrute");
  ASSERT_TRUE(PumpUntil([&] { return FrmConsole() != nullptr && consolesMade_ > made; })) << "no new session";
  EXPECT_EQ(console_->ops, (std::vector<std::string>{"SetOwner", "Connect", "StartQrCode 1 show"}));
  EXPECT_NE(std::find(events_.begin(), events_.end(), "Status " + std::to_string(Inject_Destroy)),
            events_.end());
  Notify(Th_Connected);
  Notify(Th_Initialized);
  ASSERT_EQ(refusals_.size(), 2u);
  EXPECT_NE(refusals_[0].find("A sessão do WhatsApp caiu"), std::string::npos) << refusals_[0];
  EXPECT_EQ(refusals_[1], "Sessão do WhatsApp reaberta|");
  EXPECT_EQ(razaver_->ReopenDelayMs(), 0);
  EXPECT_TRUE(dialogs_.shown.empty());
}

// A login that cannot start while the session is to be kept open: no box,
// one report however often it repeats, new attempts after waits that double
// up to the bound, and a report once it opens.
TEST_F(RAzaverTest, ARefusedStartIsReportedOnceAndTriedAgainWithGrowingWaits) {
  scriptReady_ = false;
  TearDown();
  SetUp();
  AutomationIntervals().ReopenFirstMs = 5;
  AutomationIntervals().ReopenMaxMs = 20;
  auto* holder = dynamic_cast<FakeScriptHolder*>(razaver_->InjectJS());
  ASSERT_NE(holder, nullptr);
  std::vector<int> waits;  // the wait before each attempt
  holder->onUpdate = [&] {
    waits.push_back(razaver_->ReopenDelayMs());
    if (waits.size() == 5) holder->ready = true;
  };
  razaver_->SetKeepSessionOpen(true);
  razaver_->FormQrCodeStart(true);
  EXPECT_EQ(FrmConsole(), nullptr);
  EXPECT_NO_THROW(razaver_->SetFormQrCodeShowing(true));  // it shows when the login opens
  ASSERT_TRUE(PumpUntil([] { return FrmConsole() != nullptr; })) << ::testing::PrintToString(waits);
  EXPECT_EQ(waits, (std::vector<int>{0, 5, 10, 20, 20}));
  Notify(Th_Connected);
  Notify(Th_Initialized);
  EXPECT_EQ(refusals_,
            (std::vector<std::string>{"Console ainda não obteve os comandos de INJECT JS: não há "
                                      "script de automação (JS.ABR) válido, e sem ele o serviço do "
                                      "WhatsApp não pode iniciar|nova tentativa automática em 5 ms",
                                      "Sessão do WhatsApp aberta|"}));
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_FALSE(razaver_->ReopenPending());
}

TEST_F(RAzaverTest, AfterTheShutDownADroppedSessionIsNotOpenedAgain) {
  AutomationIntervals().ReopenFirstMs = 1;
  razaver_->SetKeepSessionOpen(true);
  StartSession();
  Notify(Th_Connected);
  Notify(Th_Initialized);
  Notify(Th_ForceDisconnect);
  razaver_->ShutDown(false);
  EXPECT_TRUE(PumpUntil([] { return FrmConsole() == nullptr; }));
  CatchUp(AutomationIntervals().ReopenFirstMs);  // a reopen would have been tried
  EXPECT_EQ(FrmConsole(), nullptr);
  EXPECT_FALSE(razaver_->ReopenPending());
}

TEST_F(RAzaverTest, ClosingStatesRefuseDisconnectAndLogin) {
  StartSession();
  Notify(Th_Destroying);
  try {
    razaver_->Disconnect();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Aguarde... Finalizando aplicação");
  }
  const std::size_t ops = console_->ops.size();
  razaver_->FormQrCodeStart(true);
  EXPECT_EQ(console_->ops.size(), ops);
  EXPECT_EQ(dialogs_.shown,
            std::vector<std::string>{
                "Error: Tramontix: A sessão anterior ainda está sendo finalizada, tente novamente "
                "mais tarde"});
}

// A shut-down asked while a dropped session is still closing is refused as
// Disconnect refuses it, before anything of the program's end begins: the
// wait window, whose showing starts the program's end (and its watch, which
// ends the process at its bound), is not shown, and a session dropped later
// is still opened again. The service goes on as it was.
TEST_F(RAzaverTest, AShutDownRefusedWhileTheSessionClosesBeginsNothingOfTheEnd) {
  razaver_->SetKeepSessionOpen(true);
  StartSession();
  const struct {
    TTypeHeader kind;
    const char* name;
  } closingStates[] = {{Th_Disconnecting, "Th_Disconnecting"}, {Th_Destroying, "Th_Destroying"}};
  for (const auto& closing : closingStates) {
    SCOPED_TRACE(closing.name);
    Notify(closing.kind);
    dialogs_.shown.clear();
    try {
      razaver_->ShutDown(false);
      ADD_FAILURE() << "shut down while the session was closing";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Aguarde... Finalizando aplicação");
    }
    EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.shown.front();
  }
  EXPECT_FALSE(engine_.config.freed);
  Notify(Th_Destroy);
  Notify(Th_ForceDisconnect);
  EXPECT_TRUE(razaver_->ReopenPending()) << "a dropped session is no longer opened again";
}

TEST_F(RAzaverTest, LoginWithoutAReadyScriptShowsTheConsoleMessageAndWhy) {
  TearDown();
  scriptReady_ = false;
  SetUp();
  razaver_->FormQrCodeStart(true);
  EXPECT_EQ(FrmConsole(), nullptr);
  EXPECT_EQ(dialogs_.shown,
            std::vector<std::string>{"Error: Tramontix: Console ainda não obteve os comandos de INJECT JS: não há "
                                     "script de automação (JS.ABR) válido, e sem ele o serviço do WhatsApp não pode "
                                     "iniciar"});
}

TEST_F(RAzaverTest, AWindowThatFailsToConnectIsNotKeptAndTheNextLoginStartsOver) {
  failConnect_ = true;
  razaver_->FormQrCodeStart(true);
  EXPECT_EQ(FrmConsole(), nullptr);
  EXPECT_EQ(dialogs_.shown, std::vector<std::string>{"Error: Tramontix: browser not created"})
      << "the box says why";
  razaver_->Send("81900000000", "x");  // no console window: nothing is sent or reported
  EXPECT_TRUE(refusals_.empty());
  failConnect_ = false;
  FakeConsoleWindow& console = StartSession();
  EXPECT_EQ(console.ops, (std::vector<std::string>{"SetOwner", "Connect", "StartQrCode 1 show"}));
}

// A start refused for a cause no new attempt changes (a script made for a
// newer Tramontix, a web client address refused) is said once, as it is and
// with where it is changed, without a new attempt or a promise of one; the
// window that would show the QR code says it too (the operator's box).
TEST_F(RAzaverTest, ALastingRefusalIsSaidAsItIsOnceAndNotTriedAgain) {
  const struct {
    const char* what;
    bool scriptNeedsNewer;
  } cases[] = {{"a script made for a newer Tramontix", true}, {"a refused web client address", false}};
  for (const auto& c : cases) {
    TearDown();
    const std::string why = c.scriptNeedsNewer
                                ? "Sua versão do componente RAzaver não é compatível (js.abr pede o RAzaver 9.0)"
                                : "O endereço do WhatsApp Web configurado em TRAMONTIX_WEB_URL foi recusado";
    scriptReady_ = !c.scriptNeedsNewer;
    failConnect_ = !c.scriptNeedsNewer;  // the window opens no page from a refused address
    SetUp();
    refusals_.clear();
    AutomationIntervals().ReopenFirstMs = 1;
    engine_.config.errorInt = c.scriptNeedsNewer;
    engine_.config.webClientRefusal = c.scriptNeedsNewer ? "" : why;
    auto* holder = dynamic_cast<FakeScriptHolder*>(razaver_->InjectJS());
    ASSERT_NE(holder, nullptr);
    holder->refusal = c.scriptNeedsNewer ? why : "";
    razaver_->SetKeepSessionOpen(true);
    razaver_->FormQrCodeStart(true);
    EXPECT_EQ(FrmConsole(), nullptr) << c.what;
    EXPECT_EQ(refusals_, std::vector<std::string>{why + "|"}) << c.what;
    EXPECT_FALSE(razaver_->ReopenPending()) << c.what;
    EXPECT_EQ(razaver_->LastingRefusal(), why) << c.what;
    try {
      razaver_->SetFormQrCodeShowing(true);
      ADD_FAILURE() << c.what << ": nothing said where the QR code would show";
    } catch (const ELastingRefusal& e) {
      EXPECT_EQ(e.what(), why) << c.what;
    }
    const int made = consolesMade_;
    CatchUp(5);
    razaver_->FormQrCodeStart(true);  // the operator presses again
    EXPECT_EQ(refusals_.size(), 1u) << c.what << ": said again";
    EXPECT_EQ(consolesMade_, made + (c.scriptNeedsNewer ? 0 : 1)) << c.what << ": tried without the operator";
    EXPECT_TRUE(dialogs_.shown.empty()) << c.what;
  }
}

TEST_F(RAzaverTest, ShutDownAsksUnlessToldNotTo) {
  StartSession();
  dialogs_.answer = false;
  EXPECT_THROW(razaver_->ShutDown(true), EAbort);
  EXPECT_EQ(razaver_->Status(), Server_Disconnected);
  EXPECT_EQ(dialogs_.shown, std::vector<std::string>{"Confirm: Deseja Finalizar a aplicação?"});
  dialogs_.shown.clear();
  razaver_->ShutDown(false);
  EXPECT_EQ(dialogs_.shown,
            (std::vector<std::string>{"Wait: Aguarde.. Finalizando o serviço..", "CloseWait"}));
  EXPECT_TRUE(engine_.config.freed);
  EXPECT_EQ(razaver_->Status(), Inject_Destroy);
  SetEngineConfig(&engine_.config);
}

// The wait window closes only once the component is destroyed: its close
// check is OnCLoseFrmInt.
TEST_F(RAzaverTest, TheShutDownsWaitWindowRefusesToCloseUntilTheComponentIsDestroyed) {
  StartSession();
  Notify(Th_Connected);
  razaver_->ShutDown(false);
  ASSERT_TRUE(dialogs_.closeCheck);
  EXPECT_FALSE(dialogs_.closesWhenShown) << "the window could be closed while the program still worked";
  EXPECT_EQ(razaver_->Status(), Inject_Destroy);
  EXPECT_TRUE(dialogs_.WaitWindowCloses());
  SetEngineConfig(&engine_.config);
}

TEST_F(RAzaverTest, QrCodeStyleChangesOnlyBeforeInitialisation) {
  FakeConsoleWindow& console = StartSession();
  Notify(Th_Connecting);
  razaver_->SetQrCodeStyle(Ft_Desktop);
  EXPECT_EQ(razaver_->FormQrCodeType(), Ft_Desktop);
  EXPECT_EQ(razaver_->Status(), Server_Disconnected);
  EXPECT_EQ(console.ops.back(), "StopWebBrowser");
  EXPECT_EQ(events_.back(), "QrCode[]");
  Notify(Th_Initialized);
  try {
    razaver_->SetQrCodeStyle(Ft_None);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Não é possível realizar essa operação após a inicialização do componente");
  }
  EXPECT_EQ(razaver_->FormQrCodeType(), Ft_Desktop);
}

// ---- messaging ----

// A send leaves the chat unread: what the contact wrote since its messages
// were taken is reported and answered, not marked read unseen. Only a send
// with a step closes the chat after it, as its caller asked.
TEST_F(RAzaverTest, SendLeavesTheChatUnreadAndSendsOnTheGuiThreadAfterReturning) {
  FakeConsoleWindow& console = StartSession();
  razaver_->Send("81900000000", "Olá", "");
  EXPECT_TRUE(console.runs.empty()) << "the step runs after the operation has returned";
  RunPendingSteps(1);
  EXPECT_EQ(console.Scripts(),
            (std::vector<std::string>{R"(window.WAPI.sendMessageToID("5581900000000@c.us","Olá"))"}));
  EXPECT_EQ(console.onGuiThread, (std::vector<bool>{true}));
  ExpectValidJavaScript(console.Scripts());

  razaver_->Send("81900000000", "Tchau", "fim");
  RunPendingSteps(4);
  ASSERT_EQ(console.runs.size(), 4u);
  EXPECT_EQ(console.runs[1].script, R"(window.WAPI.sendMessageToID("5581900000000@c.us","Tchau"))");
  EXPECT_EQ(console.runs[2].script, R"(window.WAPI.sendSeen("5581900000000@c.us"))");
  EXPECT_EQ(console.runs[3].script, R"(window.WAPI.deleteConversation("5581900000000@c.us"))");
  EXPECT_TRUE(refusals_.empty());
}

TEST_F(RAzaverTest, TextAndFileSentTogetherArriveInCallOrder) {
  TempDir dir;
  const std::string file = dir.File("cardapio.png");
  std::ofstream(file, std::ios::binary) << std::string(100, '\x89');
  FakeConsoleWindow& console = StartSession();
  for (int i = 0; i < 20; ++i) {
    razaver_->Send("81900000000", "texto " + std::to_string(i), "");
    razaver_->SendFile("81900000000", file, "texto " + std::to_string(i));
  }
  RunPendingSteps(40);
  ASSERT_EQ(console.runs.size(), 40u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(console.runs[2 * i].script.find("sendMessageToID(\"5581900000000@c.us\",\"texto " +
                                              std::to_string(i) + "\")"),
              std::string::npos)
        << i;
    EXPECT_EQ(console.runs[2 * i + 1].script.rfind("window.WAPI.sendImage(\"data:image/png;base64,", 0), 0u)
        << i;
  }
  EXPECT_NE(console.runs[1].script.find(R"("5581900000000@c.us", "cardapio.png", "texto 0")"),
            std::string::npos)
      << console.runs[3].script;
  ExpectValidJavaScript({console.runs[1].script});
}

constexpr const char* kResentLine =
    "Respostas que o chat não mostra depois que a página do WhatsApp saiu enviadas de novo: ";

long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The lines of "Log atendimentos" that say how many answers went again.
std::vector<std::string> ResentLines(const std::vector<std::string>& reported) {
  std::vector<std::string> lines;
  for (const std::string& line : reported)
    if (line.rfind(kResentLine, 0) == 0) lines.push_back(line);
  return lines;
}

// The page that went away may have taken an answer while its confirmation
// went with it. The page that is back is asked, once its web client is
// ready, what the contact's chat holds after the contact's message the
// answer followed, and only what it lacks goes again: a message from before
// that message (an earlier conversation), the contact's own, or one message
// for two identical answers count for no more than they are. The chat's
// times say nothing: its clock need not be the program's. A chat that does
// not hold the contact's message (not loaded, emptied) cannot tell.
TEST_F(RAzaverTest, AnAnswerThePageTookBeforeItWentAwayIsNotSentAgain) {
  TempDir dir;
  const std::string file = dir.File("cardapio.png");
  std::ofstream(file, std::ios::binary) << std::string(100, '\x89');
  const std::string id = "5581900000000@c.us";
  const long long now = NowSeconds();
  const nlohmann::json option = ChatText("1", now, false);  // the contact's message the answers follow
  const std::string optionId = option["id"];
  const auto chat = [&](std::vector<nlohmann::json> messages) { return nlohmann::json(messages); };
  const nlohmann::json location = {{"id", "true_x_l"}, {"fromMe", true}, {"type", "location"},
                                   {"lat", "-8.05"},   {"lng", "-34.9"}, {"t", now}, {"ack", 3}};
  const nlohmann::json card = {{"id", "true_x_v"},
                               {"fromMe", true},
                               {"type", "vcard"},
                               {"body", "BEGIN:VCARD\nTEL;waid=5581911111111:+55\nEND:VCARD"},
                               {"t", now},
                               {"ack", 1}};
  struct Case {
    const char* what;
    std::vector<std::string> answers;  // texts; "arquivo:", "link:", "local:", "contato:" for the other kinds
    nlohmann::json chat;               // what the chat holds
    std::vector<std::size_t> resent;   // the answers sent again
  };
  const Case cases[] = {
      {"the page took the text", {"Cardápio"}, chat({option, ChatText("Cardápio", now)}), {}},
      {"the page took nothing", {"Cardápio"}, chat({option}), {0}},
      // Its store keeps it over the loss and sends it when it can: another copy would be a second.
      {"the text the web client holds pending (no server ack)",
       {"Cardápio"},
       chat({option, ChatText("Cardápio", now, true, 0)}),
       {}},
      {"the text failed in the page", {"Cardápio"}, chat({option, ChatText("Cardápio", now, true, -1)}), {0}},
      {"the text with no ack at all",
       {"Cardápio"},
       chat({option, [&] {
               nlohmann::json m = ChatText("Cardápio", now);
               m.erase("ack");
               return m;
             }()}),
       {0}},
      {"the text delivered and read", {"Cardápio"}, chat({option, ChatText("Cardápio", now, true, 3)}), {}},
      {"the text and not its picture",
       {"Cardápio", "arquivo:Cardápio"},
       chat({option, ChatText("Cardápio", now)}),
       {1}},
      {"the text and its picture",
       {"Cardápio", "arquivo:Cardápio"},
       chat({option, ChatText("Cardápio", now), ChatFile("cardapio.png", "Cardápio", now)}),
       {}},
      {"a picture of another name",
       {"arquivo:Cardápio"},
       chat({option, ChatFile("outro.png", "Cardápio", now)}),
       {0}},
      {"the same text from an earlier conversation",
       {"Cardápio"},
       chat({ChatText("Cardápio", now), option}),
       {0}},
      {"the same text twice on purpose, one taken",
       {"Pizzas", "Pizzas"},
       chat({ChatText("Pizzas", now), option, ChatText("Pizzas", now)}),
       {1}},
      {"the contact wrote the same text",
       {"Cardápio"},
       chat({option, ChatText("Cardápio", now, false)}),
       {0}},
      {"a text with its line breaks",
       {" Linha 1\r\nLinha 2 "},
       chat({option, ChatText("Linha 1\nLinha 2", now)}),
       {}},
      {"the chat's clock two minutes behind",
       {"Cardápio"},
       chat({option, ChatText("Cardápio", now - 120)}),
       {}},
      {"an earlier answer stamped two minutes ahead",
       {"Cardápio"},
       chat({ChatText("Cardápio", now + 120), option}),
       {0}},
      {"the page cannot tell", {"Cardápio"}, nlohmann::json(), {0}},
      {"the chat is empty after the reload", {"Cardápio"}, chat({}), {0}},
      {"the chat lacks the contact's message", {"Cardápio"}, chat({ChatText("Cardápio", now)}), {0}},
      {"the page took the link", {"link:veja"}, chat({option, ChatText("https://x.y/v veja", now)}), {}},
      {"the page took no link", {"link:veja"}, chat({option}), {0}},
      {"the page took the location", {"local:"}, chat({option, location}), {}},
      {"the page took the contact", {"contato:"}, chat({option, card}), {}},
      {"the location is no contact", {"contato:"}, chat({option, location}), {0}},
  };
  // Whether the chat can tell: the page has its messages, the contact's among them.
  const auto Tells = [&](const nlohmann::json& messages) {
    return messages.is_array() && std::any_of(messages.begin(), messages.end(),
                                              [&](const nlohmann::json& m) { return m["id"] == optionId; });
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // The check's bound passes on the component's clock, which the test moves;
    // its timer, set this short, looks at the clock at once.
    AutomationIntervals().DeliveryCheckBoundMs = 1;
    AutomationIntervals().WebClientPollMs = 1;
    refusals_.clear();
    FakeConsoleWindow& page = StartSession();
    ReportUnread(page, id, optionId, "1");
    for (const std::string& answer : c.answers) {
      if (answer.rfind("arquivo:", 0) == 0) {
        razaver_->SendFile("81900000000", file, answer.substr(8));
      } else if (answer.rfind("link:", 0) == 0) {
        razaver_->SendLinkPreview("81900000000", "https://x.y/v", answer.substr(5));
      } else if (answer == "local:") {
        razaver_->SendLocation("81900000000", "-8.05", "-34.9", "Loja", "Rua A");
      } else if (answer == "contato:") {
        razaver_->SendContact("81900000000", "5581911111111@c.us", "Ana");
      } else {
        razaver_->Send("81900000000", answer, "");
      }
    }
    const std::size_t sent = c.answers.size();
    RunPendingSteps(sent);
    ASSERT_EQ(page.runs.size(), sent) << c.what << page.RunsText();

    razaver_->ResendUnconfirmed();  // a page is back; none of the sends was confirmed
    ASSERT_EQ(page.runs.size(), sent + 1)
        << c.what << ": the page is asked whether its web client is ready" << page.RunsText();
    AnswerWebClientReady(page);
    ASSERT_EQ(page.runs.size(), sent + 1)
        << c.what << ": the chat is asked before anything goes again" << page.RunsText();
    AnswerSentMessages(page, id, c.chat);
    // The sends, without the questions about the chat (asked again while it cannot tell).
    const auto sends = [&] {
      std::vector<std::string> scripts;
      for (const ScriptRun& run : page.runs)
        if (run.script.find("getAllMessagesInChat(") == std::string::npos) scripts.push_back(run.script);
      return scripts;
    };
    if (!Tells(c.chat)) {
      // Asked again while the page is there; a whole bound without a chat telling gives it up.
      ASSERT_TRUE(PumpUntil([&] { return page.runs.size() > sent + 1; })) << c.what << ": asked again";
      EXPECT_EQ(sends().size(), sent) << c.what << ": sent again before the bound" << page.RunsText();
      now_ += std::chrono::milliseconds(AutomationIntervals().DeliveryCheckBoundMs);
    }
    ASSERT_TRUE(PumpUntil([&] { return checksEnded_ == 1; })) << c.what << ": the check ends";
    CatchUp();
    ASSERT_EQ(sends().size(), sent + c.resent.size()) << c.what << page.RunsText();
    for (std::size_t i = 0; i < c.resent.size(); ++i)
      EXPECT_EQ(sends()[sent + i], page.runs[c.resent[i]].script) << c.what;
    EXPECT_EQ(razaver_->UnconfirmedSends(id), static_cast<int>(c.resent.size())) << c.what;
    const std::vector<std::string> lines = ResentLines(refusals_);
    if (c.resent.empty()) {
      EXPECT_TRUE(lines.empty()) << c.what << ": " << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.what;
      EXPECT_EQ(lines[0], std::string(kResentLine) + std::to_string(c.resent.size()) + "|" + id) << c.what;
    }
  }
}

// The web client confirms a send once the message is in its own model,
// before it has left the page: a confirmed answer stays in doubt until a
// page shows it in the contact's chat, however the page went, however long
// it took to come back and whatever was answered meanwhile. Here the new
// page's chat lacks the answer: each time the page is asked, and the answer
// goes again, once. The time the component keeps runs hours past any
// window a page could be thought to need.
TEST_F(RAzaverTest, AConfirmedAnswerStaysInDoubtUntilAChatShowsItHoweverThePageWent) {
  const std::string id = "5581900000000@c.us";
  const std::string other = "5581900000002@c.us";
  using std::chrono::hours;
  const hours kLong{3};
  enum class Way { Crash, Reload, NewSession };
  struct Case {
    const char* what;
    Way way;
    hours held;          // from the confirmation to the loss: the web client held the message
    hours away;          // from the loss to the new page
    bool otherAnswered;  // another contact is answered while the page is away
  };
  const Case cases[] = {
      {"crash, page back at once", Way::Crash, hours(0), hours(0), false},
      {"crash, page back after hours", Way::Crash, hours(0), kLong, false},
      {"crash, back after hours, another contact answered meanwhile", Way::Crash, hours(0), kLong, true},
      {"reload whose new page ends loading hours after the old one went", Way::Reload, hours(0), kLong, false},
      {"new session (unlink, relink) hours after the unlink", Way::NewSession, hours(0), kLong, false},
      {"the web client held the send for hours, then a crash", Way::Crash, kLong, hours(0), false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    refusals_.clear();
    FakeConsoleWindow* page = &AnswerTheOption("Cardápio");
    const std::string answer = page->runs[0].script;
    page->ConfirmSend(page->runs[0]);
    ASSERT_EQ(razaver_->UnconfirmedSends(id), 0) << c.what;
    now_ += c.held;
    // The page goes, as the console window and the session report it.
    if (c.way == Way::Crash) razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
    if (c.way == Way::NewSession) {
      Notify(Th_ForceDisconnect);
      ASSERT_TRUE(PumpUntil([] { return FrmConsole() == nullptr; })) << c.what << ": the session is closed";
    }
    now_ += c.away;
    if (c.otherAnswered) {
      razaver_->Send("81900000002", "outro contato", "");
      ASSERT_TRUE(PumpUntil([&] { return razaver_->StepsOnTheirWay() == 0; })) << c.what;
      ASSERT_EQ(page->runs.size(), 1u) << c.what << ": a page that went takes no answer; the next one does";
      now_ += kLong;
    }
    // The new page has the script.
    if (c.way == Way::NewSession) page = &StartSession();
    if (c.way == Way::Reload) razaver_->PageLost(TAnswersInDoubt::TLossKind::Reload);  // a new document in the frame
    const std::size_t before = page->runs.size();
    razaver_->ResendUnconfirmed();
    AnswerWebClientReady(*page);
    ASSERT_EQ(page->runs.size(), before + 1) << c.what << ": the chat is asked before anything goes again";
    EXPECT_NE(page->runs.back().script.find("getAllMessagesInChat(\"" + id + "\""), std::string::npos)
        << c.what;
    AnswerSentMessages(*page, id, nlohmann::json::array({ChatText("1", 1, false)}));
    const std::size_t resent = c.otherAnswered ? 2 : 1;  // the other answer goes for the first time
    RunPendingSteps(before + 1 + resent);
    ASSERT_TRUE(PumpUntil([&] { return checksEnded_ == 1; })) << c.what << ": the check ends";
    CatchUp();
    ASSERT_EQ(page->runs.size(), before + 1 + resent) << c.what;
    EXPECT_EQ(std::count_if(page->runs.begin() + static_cast<std::ptrdiff_t>(before), page->runs.end(),
                            [&](const ScriptRun& run) { return run.script == answer; }),
              1)
        << c.what << ": the answer the chat lacks goes again, once";
    const std::vector<std::string> lines = ResentLines(refusals_);
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0], std::string(kResentLine) + "1|" + id) << c.what << ": what went out before";
  }
}

// A page whose web client becomes ready only after the bound is asked all
// the same at the bound, when its chats may not tell yet (the call fails,
// the chat's messages are not loaded, the window cannot run the question).
// No answer goes again because its chat could not tell yet: the chat is
// asked again once the web client is ready, or at the next poll, and only
// what a chat that could tell lacks goes again, once. An answer the contact
// was given meanwhile goes after the check, once. The bounds pass on the
// component's clock, which the test moves.
TEST_F(RAzaverTest, AChatThatCannotTellYetIsAskedAgainNotAnsweredTwice) {
  AutomationIntervals().WebClientPollMs = 1;
  const std::string id = "5581900000000@c.us";
  const nlohmann::json option = ChatText("1", 1, false);  // the contact's message the answer followed
  enum class Untold { CallFails, NotLoaded, WindowAway };
  struct Case {
    const char* what;
    bool readyFirst;  // the web client says it is ready before the bound (the chat still cannot tell)
    Untold untold;    // how the chat cannot tell when first asked
    bool shown;       // the chat, once it can tell, shows the answer
  };
  const Case cases[] = {
      {"ready after the bound, the call failed at the bound, the chat shows the answer", false, Untold::CallFails,
       true},
      {"ready after the bound, the call failed at the bound, the chat lacks the answer", false, Untold::CallFails,
       false},
      {"ready after the bound, no messages loaded at the bound, the chat shows the answer", false,
       Untold::NotLoaded, true},
      {"ready after the bound, the window could not ask at the bound, the chat shows the answer", false,
       Untold::WindowAway, true},
      {"ready, the chat's call failed at first, the chat shows the answer", true, Untold::CallFails, true},
      {"ready, the chat's call failed at first, the chat lacks the answer", true, Untold::CallFails, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    AutomationIntervals().WebClientPollMs = 1;
    // The check's timer, set this short, looks at the component's clock at once.
    AutomationIntervals().DeliveryCheckBoundMs = 1;
    refusals_.clear();
    FakeConsoleWindow& page = AnswerTheOption("Cardápio");
    const std::string answer = page.runs[0].script;
    page.ConfirmSend(page.runs[0]);
    const auto count = [&](const std::string& text) {
      return std::count_if(page.runs.begin(), page.runs.end(),
                           [&](const ScriptRun& run) { return run.script.find(text) != std::string::npos; });
    };
    const auto copies = [&] { return count(answer); };
    const auto questions = [&] { return count("getAllMessagesInChat(\"" + id + "\""); };
    razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
    razaver_->ResendUnconfirmed();
    if (c.readyFirst) {
      AnswerWebClientReady(page, true);
    } else {
      AnswerWebClientReady(page, false);  // loading
      if (c.untold == Untold::WindowAway) page.connected = false;
      now_ += std::chrono::milliseconds(AutomationIntervals().WebClientBoundMs);
    }
    if (c.untold == Untold::WindowAway) {
      ASSERT_TRUE(PumpUntil([&] { return razaver_->WebClientReady(); })) << c.what << ": the bound passed";
      page.connected = true;
    } else {
      ASSERT_TRUE(PumpUntil([&] { return questions() == 1; })) << c.what << ": the chat is asked";
      AnswerSentMessages(page, id,
                         c.untold == Untold::CallFails ? nlohmann::json() : nlohmann::json::array());
    }
    const auto firstAsks = questions();
    ASSERT_TRUE(PumpUntil([&] { return questions() > firstAsks; })) << c.what << ": asked again at the next poll";
    // The contact is answered again meanwhile: it waits behind the check.
    razaver_->Send("81900000000", "Horário", "");
    ASSERT_TRUE(PumpUntil([&] { return razaver_->StepsOnTheirWay() == 0; })) << c.what;
    ClockLookedAtSince(clockReads_, AutomationIntervals().DeliveryCheckBoundMs);  // the check's timer looked
    EXPECT_EQ(copies(), 1) << c.what << ": sent again while its chat could not tell" << page.RunsText();
    EXPECT_EQ(count("Horário"), 0) << c.what << ": the newer answer went before the check ended";
    EXPECT_TRUE(ResentLines(refusals_).empty()) << c.what;
    if (!c.readyFirst) {
      // A page still loading is there: it is waited for far past the check's
      // bound, as long as it answers within a bound that it is loading.
      const std::chrono::nanoseconds bound = std::chrono::milliseconds(AutomationIntervals().DeliveryCheckBoundMs);
      for (int poll = 0; poll < 5; ++poll) {
        AnswerWebClientReady(page, false);
        now_ += bound * 4 / 5;
        ClockLookedAtSince(clockReads_, AutomationIntervals().DeliveryCheckBoundMs);
        ASSERT_EQ(checksEnded_, 0) << c.what << ": the check ended after " << poll << " answers that it loads";
      }
      EXPECT_EQ(copies(), 1) << c.what << ": a loading page was given up" << page.RunsText();
      EXPECT_EQ(count("Horário"), 0) << c.what;
      // Still loading, the page cannot tell; then its web client is ready, well after the bound.
      const auto asked = questions();
      AnswerSentMessages(page, id, nlohmann::json());
      ASSERT_TRUE(PumpUntil([&] { return questions() > asked; })) << c.what << ": asked again";
      AnswerWebClientReady(page, true);
      ClockLookedAtSince(clockReads_, AutomationIntervals().DeliveryCheckBoundMs);
      EXPECT_EQ(copies(), 1) << c.what << page.RunsText();
    }
    nlohmann::json chat = nlohmann::json::array({option});
    if (c.shown) chat.push_back(ChatText("Cardápio", 2));
    AnswerSentMessages(page, id, chat);
    ASSERT_TRUE(PumpUntil([&] { return count("Horário") == 1; })) << c.what << ": the newer answer goes";
    EXPECT_EQ(checksEnded_, 1) << c.what;
    CatchUp();
    EXPECT_EQ(copies(), c.shown ? 1 : 2) << c.what << page.RunsText();
    EXPECT_EQ(count("Horário"), 1) << c.what;
    if (!c.shown) {
      const auto again = std::find_if(page.runs.begin() + 1, page.runs.end(),
                                      [&](const ScriptRun& run) { return run.script == answer; });
      const auto newer = std::find_if(page.runs.begin(), page.runs.end(), [](const ScriptRun& run) {
        return run.script.find("Horário") != std::string::npos;
      });
      EXPECT_LT(again, newer) << c.what << ": the answer in doubt goes before the newer one";
    }
    // The operator hears once that the answers wait for a page whose web client is not ready.
    EXPECT_EQ(std::count_if(refusals_.begin(), refusals_.end(),
                            [](const std::string& line) { return line.find("ainda não diz") != std::string::npos; }),
              c.readyFirst ? 0 : 1)
        << c.what;
    const std::vector<std::string> lines = ResentLines(refusals_);
    if (c.shown) {
      EXPECT_TRUE(lines.empty()) << c.what << ": " << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.what;
      EXPECT_EQ(lines[0], std::string(kResentLine) + "1|" + id) << c.what;
    }
  }
}

// A page that is going may still write lines: a confirmation of the old
// page handled after the new page's check began settles nothing. The answer
// goes again and the log counts it, as it was really sent. Only the current
// page's confirmation tells the program that the contact's answer came.
TEST_F(RAzaverTest, ALateConfirmationFromThePageThatWentSettlesNothing) {
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = AnswerTheOption("Cardápio");
  const ScriptRun sent = page.runs[0];
  std::vector<std::string> told;
  razaver_->OnAnswerConfirmed = [&](const std::string& number) { told.push_back(number); };
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  ASSERT_EQ(page.runs.size(), 2u) << "the chat is asked";
  page.ConfirmSend(sent);  // the old page's late line
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 1) << "confirmed by a page that has gone";
  AnswerSentMessages(page, id, nlohmann::json::array({ChatText("1", 1, false)}));
  RunPendingSteps(3);
  ASSERT_EQ(page.runs.size(), 3u) << "the answer the chat lacks goes again";
  EXPECT_EQ(page.runs[2].script, sent.script);
  EXPECT_NE(page.runs[2].sendTag, sent.sendTag) << "the new send carries the new page";
  const std::vector<std::string> lines = ResentLines(refusals_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(kResentLine) + "1|" + id);
  // The new page's own confirmation confirms it.
  page.ConfirmSend(sent);
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 1);
  EXPECT_TRUE(told.empty()) << "told of a confirmation by a page that has gone";
  page.ConfirmSend(page.runs[2]);
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 0);
  EXPECT_EQ(told, std::vector<std::string>{id});
  razaver_->OnAnswerConfirmed = nullptr;
}

// The page may take an answer and hold it pending (without its network, on
// a loaded machine): the contact sees it only once it has left, so the
// component tells that an answer came only then, and his conversation's
// close waits for it meanwhile. The leave, from the page the answer went to,
// settles it: no loss asks about it again. A leave written by a page that
// has gone tells nothing and settles nothing: the page that follows is
// asked, and its own leave tells.
TEST_F(RAzaverTest, AnAnswerThePageHoldsPendingIsToldOnlyWhenItLeavesThePageItWentTo) {
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = AnswerTheOption("Cardápio");
  std::vector<std::string> told;
  razaver_->OnAnswerConfirmed = [&](const std::string& number) { told.push_back(number); };
  page.ConfirmPending(page.runs[0]);
  EXPECT_TRUE(told.empty()) << "told while the answer is still in the page";
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 0) << "the page took it";
  EXPECT_EQ(razaver_->AnswersNotLeft(id), 1);
  page.ReportLeft(page.runs[0]);
  EXPECT_EQ(told, std::vector<std::string>{id});
  EXPECT_EQ(razaver_->AnswersNotLeft(id), 0);
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  EXPECT_TRUE(PumpUntil([&] { return checksEnded_ == 1; })) << "the check waits for the page";
  CatchUp();
  EXPECT_EQ(page.runs.size(), 1u) << "an answer that left is asked about or sent again" << page.RunsText();

  told.clear();
  razaver_->Send("81900000000", "Horário", "");
  RunPendingSteps(2);
  const ScriptRun sent = page.runs[1];
  page.ConfirmPending(sent);
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Reload);
  page.ReportLeft(sent);  // the old page's late line
  EXPECT_TRUE(told.empty()) << "told by a page that has gone";
  EXPECT_EQ(razaver_->AnswersNotLeft(id), 1);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  EXPECT_EQ(QuestionsAboutChats(page), 1) << "the answer is still in doubt: the new page is asked" << page.RunsText();
  AnswerSentMessages(page, id, nlohmann::json::array({ChatText("1", 1, false)}));
  RunPendingSteps(4);
  ASSERT_EQ(page.runs.size(), 4u) << page.RunsText();
  EXPECT_EQ(page.runs[3].script, sent.script) << "the answer the chat lacks goes again";
  page.ReportLeft(sent);
  EXPECT_TRUE(told.empty()) << "told for an older send";
  page.ConfirmPending(page.runs[3]);
  page.ReportLeft(page.runs[3]);
  EXPECT_EQ(told, std::vector<std::string>{id});
  EXPECT_EQ(razaver_->AnswersNotLeft(id), 0);
  razaver_->OnAnswerConfirmed = nullptr;
}

// The chat settles an answer for good: a page that goes later is not asked
// about it again.
TEST_F(RAzaverTest, AnAnswerAChatShowedIsNotAskedAboutAgain) {
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = AnswerTheOption("Cardápio");
  page.ConfirmSend(page.runs[0]);
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  AnswerSentMessages(page, id, nlohmann::json::array({ChatText("1", 1, false), ChatText("Cardápio", 2)}));
  ASSERT_TRUE(PumpUntil([&] { return checksEnded_ == 1; })) << "the check ends with the chat's report";
  CatchUp();
  ASSERT_EQ(page.runs.size(), 2u);
  EXPECT_TRUE(ResentLines(refusals_).empty());
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  EXPECT_TRUE(PumpUntil([&] { return checksEnded_ == 2; })) << "the check waits for the page";
  CatchUp();
  EXPECT_EQ(page.runs.size(), 2u) << "nothing is asked or sent";
}

// A later report of the contact's chat settles an answer the page
// confirmed: the chat is asked whether it shows it, and once it does no loss
// brings it back. A chat's report that a page took before it went settles
// what it shows all the same (the server had those messages); what it
// does not show, the page that follows is asked about.
TEST_F(RAzaverTest, ALaterReportOfTheChatSettlesAConfirmedAnswer) {
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = AnswerTheOption("Cardápio");
  ReportUnread(page, id, "false_x_2", "2");
  CatchUp();  // a question would have been queued behind the report
  EXPECT_EQ(QuestionsAboutChats(page), 0) << "an answer not confirmed yet is not asked about";
  page.ConfirmSend(page.runs[0]);
  ReportUnread(page, id, "false_x_3", "3");
  ASSERT_TRUE(PumpUntil([&] { return QuestionsAboutChats(page) == 1; })) << "the chat is asked";
  AnswerSentMessages(page, id,
                     nlohmann::json::array({ChatText("1", 1, false), ChatText("Cardápio", 2),
                                            ChatText("2", 3, false), ChatText("3", 4, false)}));
  const std::size_t settled = page.runs.size();
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  EXPECT_TRUE(PumpUntil([&] { return checksEnded_ == 1; })) << "the check waits for the page";
  CatchUp();
  EXPECT_EQ(page.runs.size(), settled) << "nothing is asked or sent after the loss";
  EXPECT_TRUE(ResentLines(refusals_).empty());

  // The page goes before its chat's answer is handled.
  for (const bool shown : {true, false}) {
    const std::string text = shown ? "Horário" : "Endereço";
    razaver_->Send("81900000000", text, "");
    RunPendingSteps(page.runs.size() + 1);
    page.ConfirmSend(page.runs.back());
    const long asked = QuestionsAboutChats(page);
    ReportUnread(page, id, shown ? "false_x_4" : "false_x_5", "4");
    ASSERT_TRUE(PumpUntil([&] { return QuestionsAboutChats(page) == asked + 1; }));
    razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
    // The contact's message the answer followed (reported before it was given).
    nlohmann::json chat = nlohmann::json::array({ChatText(shown ? "3" : "4", shown ? 3 : 4, false)});
    if (shown) chat.push_back(ChatText(text, 5));
    AnswerSentMessages(page, id, chat);
    const int ended = checksEnded_;
    razaver_->ResendUnconfirmed();
    AnswerWebClientReady(page);
    // The check ends at once when nothing is in doubt, else it asks the new page.
    ASSERT_TRUE(PumpUntil([&] { return checksEnded_ > ended || QuestionsAboutChats(page) > asked + 1; }));
    CatchUp();
    EXPECT_EQ(QuestionsAboutChats(page), asked + (shown ? 1 : 2))
        << (shown ? "the report taken before the loss showed the answer"
                  : "the answer is still in doubt: the new page is asked");
  }
}

// The check waits for the new page's web client: the chats are asked only
// once it says it is ready (a page that loaded has no store yet), and after
// the bound all the same.
TEST_F(RAzaverTest, TheChatsAreAskedOnceTheNewPagesWebClientIsReady) {
  AutomationIntervals().WebClientPollMs = 1;
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = AnswerTheOption("Cardápio");
  razaver_->ResendUnconfirmed();
  const auto questions = [&](const char* name) {
    return std::count_if(page.runs.begin(), page.runs.end(),
                         [&](const ScriptRun& run) { return run.script.find(name) != std::string::npos; });
  };
  EXPECT_FALSE(razaver_->WebClientReady());
  AnswerWebClientReady(page, false);
  PumpUntil([&] { return questions("webClientReady") >= 3; });
  EXPECT_EQ(questions("getAllMessagesInChat"), 0) << "asked while the web client is not ready";
  EXPECT_FALSE(razaver_->WebClientReady());
  AnswerWebClientReady(page, true);
  EXPECT_TRUE(razaver_->WebClientReady());
  EXPECT_EQ(questions("getAllMessagesInChat"), 1);
  const auto asked = page.runs.size();
  CatchUp(AutomationIntervals().WebClientPollMs);  // a poll still going has polled again
  EXPECT_EQ(page.runs.size(), asked) << "the questions stop once the web client is ready";

  // A web client that never says it is ready: the chats are asked after the
  // bound, which passes on the component's clock.
  TearDown();
  SetUp();
  AutomationIntervals().WebClientPollMs = 1;
  FakeConsoleWindow& silent = AnswerTheOption("Cardápio");
  razaver_->ResendUnconfirmed();
  ClockLookedAtSince(clockReads_, AutomationIntervals().WebClientPollMs);  // a poll looked at the bound
  EXPECT_FALSE(std::any_of(silent.runs.begin(), silent.runs.end(), [](const ScriptRun& run) {
    return run.script.find("getAllMessagesInChat") != std::string::npos;
  })) << "asked before the bound";
  now_ += std::chrono::milliseconds(AutomationIntervals().WebClientBoundMs);
  PumpUntil([&] {
    return std::any_of(silent.runs.begin(), silent.runs.end(), [](const ScriptRun& run) {
      return run.script.find("getAllMessagesInChat") != std::string::npos;
    });
  });
  EXPECT_TRUE(std::any_of(silent.runs.begin(), silent.runs.end(), [](const ScriptRun& run) {
    return run.script.find("getAllMessagesInChat") != std::string::npos;
  }));
  EXPECT_TRUE(razaver_->WebClientReady()) << "taken as ready after the bound";
}

// One ask of unread chats at a time: while the page has not answered the
// last one, an ask runs no other report (a slow page would take them one
// after another, and its monitor's behind them) but only the question
// whether the page is there, whose answer counts as a report of the page.
// The tag given then is the next ask's, which runs once the page has
// answered the first. A report the page could not take, and a page that
// went, leave nothing to wait for; an ask unanswered past its bound is
// made anew.
TEST_F(RAzaverTest, ASlowPageIsGivenOneAskOfUnreadChatsAtATime) {
  FakeConsoleWindow& page = StartSession();
  Notify(Th_Connected);
  Notify(Th_Initialized);
  std::vector<unsigned long long> raised;
  razaver_->OnUnreadReported = [&](unsigned long long tag) { raised.push_back(tag); };
  const auto asks = [&](const std::string& text) {
    return std::count_if(page.runs.begin(), page.runs.end(),
                         [&](const ScriptRun& run) { return run.script.find(text) != std::string::npos; });
  };
  const auto reports = [&] { return asks("unreadReported"); };
  const auto answered = [&](const std::string& result) {
    page.ConsoleMessage(nlohmann::json({{"name", "unreadReported"}, {"result", result}}).dump());
  };
  page.runs.clear();
  EXPECT_EQ(razaver_->AskUnreadReport(), 1u);
  EXPECT_EQ(reports(), 1);
  EXPECT_EQ(razaver_->AskUnreadReport(), 2u) << "the next ask's tag";
  EXPECT_EQ(razaver_->AskUnreadReport(), 2u);
  EXPECT_EQ(reports(), 1) << "another report asked of a page that has not answered the first";
  EXPECT_EQ(asks("webClientReady"), 2) << "the page is asked whether it is there";
  const unsigned long long before = razaver_->PageReports();
  page.ConsoleMessage(R"({"name":"webClientReady","result":"alive true"})");
  EXPECT_EQ(razaver_->PageReports(), before + 1) << "the page's answer is one of its reports";
  answered("1");
  EXPECT_EQ(raised, std::vector<unsigned long long>{1});
  EXPECT_EQ(reports(), 2) << "the report asked meanwhile does not follow the first";
  EXPECT_EQ(asks(R"(result:"2")"), 1);
  answered("2 failed");
  EXPECT_EQ(raised, std::vector<unsigned long long>{1}) << "a report the page could not take was raised";
  EXPECT_EQ(razaver_->AskUnreadReport(), 3u);
  EXPECT_EQ(reports(), 3) << "a page whose report failed is asked anew";
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  EXPECT_EQ(razaver_->AskUnreadReport(), 4u);
  EXPECT_EQ(reports(), 4) << "the ask the page that went took along is waited for";
  // An ask the page leaves unanswered past its bound (its line lost), while
  // it answers whether it is there, is taken as lost and made anew.
  EXPECT_EQ(razaver_->AskUnreadReport(), 5u);
  page.ConsoleMessage(R"({"name":"webClientReady","result":"alive true"})");
  EXPECT_EQ(reports(), 4) << "asked again before the bound";
  now_ += std::chrono::milliseconds(AutomationIntervals().UnreadReportBoundMs);
  EXPECT_EQ(razaver_->AskUnreadReport(), 5u);
  EXPECT_EQ(reports(), 5) << "the ask unanswered past its bound was not made anew";
  answered("5");
  EXPECT_EQ(raised, (std::vector<unsigned long long>{1, 5}));
  razaver_->OnUnreadReported = nullptr;
}

// Console lines dropped past the window's bound (a flood of lines while one
// is handled) are never lost without a road back: what they carried is asked
// of the page at once. A contact's message comes in the new report of
// unread chats; an answer whose confirmation went is settled by its chat's
// report (it shows there: delivered), one whose refusal went is sent again
// when its chat lacks it.
TEST_F(RAzaverTest, WhatAFloodOfConsoleLinesDroppedIsAskedOfThePageAgainAtOnce) {
  const std::string answered = "5581900000000@c.us", other = "5581911112222@c.us";
  for (const bool refused : {false, true}) {
    const std::string what = refused ? "a refusal dropped" : "a confirmation dropped";
    TearDown();
    SetUp();
    FakeConsoleWindow& page = AnswerTheOption("Cardápio");
    ASSERT_EQ(page.runs.size(), 1u) << what;
    const ScriptRun send = page.runs[0];
    ASSERT_FALSE(send.sendTag.empty()) << what;
    std::vector<std::string> messages;  // the contacts' messages that reached the program
    bool flooded = false;
    razaver_->OnGetUnReadMessages = [&](const TChatList& chats) {
      for (const auto& chat : chats.FResult)
        if (chat && chat->FirstMessage() != nullptr) messages.push_back(chat->FId + "|" + chat->FirstMessage()->FBody);
      if (std::exchange(flooded, true)) return;
      // While this report is handled the page writes more than the window
      // holds; the last lines are the ones that matter.
      for (std::size_t i = 0; i < TConsoleMessageDispatcher::kMaxHeldLines; ++i)
        page.ConsoleMessage(R"({"name":"getBatteryLevel","result":"{\"result\":50}"})");
      ReportUnread(page, other, "false_y_1", "oi");
      if (refused)
        page.ConsoleMessage(R"({"name":"sendFailed","result":")" + send.sendTag + R"("})");
      else
        page.ConfirmSend(send);
    };
    ReportUnread(page, answered, "false_x_2", "2");
    ASSERT_TRUE(flooded) << what;
    EXPECT_EQ(messages, std::vector<std::string>{answered + "|2"}) << what << ": the flood was not dropped";
    // The page is asked again: a report of unread chats, and the chat whose
    // answer's line went.
    const auto asked = [&](const std::string& text) {
      return std::count_if(page.runs.begin(), page.runs.end(),
                           [&](const ScriptRun& run) { return run.script.find(text) != std::string::npos; });
    };
    ASSERT_TRUE(PumpUntil([&] { return asked("unreadReported") >= 1 && QuestionsAboutChats(page) >= 1; }))
        << what << page.RunsText();
    // The page answers as it would: the contact's message, then the chat.
    ReportUnread(page, other, "false_y_1", "oi");
    EXPECT_EQ(messages, (std::vector<std::string>{answered + "|2", other + "|oi"})) << what;
    nlohmann::json chat = nlohmann::json::array({ChatText("1", 1, false)});
    if (!refused) chat.push_back(ChatText("Cardápio", 2));
    chat.push_back(ChatText("2", 3, false));
    const std::size_t runsBefore = page.runs.size();
    AnswerSentMessages(page, answered, chat);
    CatchUp();
    if (refused) {
      ASSERT_EQ(page.runs.size(), runsBefore + 1) << what << ": not sent again" << page.RunsText();
      EXPECT_NE(page.runs.back().script.find("Cardápio"), std::string::npos) << page.RunsText();
      page.ConfirmSend(page.runs.back());
    } else {
      EXPECT_EQ(page.runs.size(), runsBefore) << what << ": sent again" << page.RunsText();
    }
    EXPECT_EQ(razaver_->AnswersNotLeft(answered), 0) << what;
    razaver_->OnGetUnReadMessages = nullptr;
  }
}

// A send the page refuses (its call failed, or answered false) is tried
// again after a wait that grows, until the page confirms it; the operator
// is told once. A chat mark the page refused leaves the chat to be marked
// again at its next report.
TEST_F(RAzaverTest, ASendThePageRefusedIsTriedAgain) {
  AutomationIntervals().SendRetryMs = 1;
  AutomationIntervals().SendRetryMaxMs = 2;
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = StartSession();
  razaver_->Send("81900000000", "Cardápio", "");
  RunPendingSteps(1);
  for (std::size_t refused = 1; refused <= 3; ++refused) {
    page.ConsoleMessage(R"({"name":"sendFailed","result":")" + page.runs.back().sendTag + R"("})");
    RunPendingSteps(refused + 1);
    ASSERT_EQ(page.runs.size(), refused + 1);
    EXPECT_EQ(page.runs.back().script, page.runs[0].script);
  }
  page.ConfirmSend(page.runs.back());
  CatchUp(AutomationIntervals().SendRetryMaxMs);  // a wait for a retry has ended
  EXPECT_EQ(page.runs.size(), 4u) << "a confirmed answer is not tried again";
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 0);
  const auto told = std::count_if(refusals_.begin(), refusals_.end(), [](const std::string& line) {
    return line.find("não aceitou") != std::string::npos;
  });
  EXPECT_EQ(told, 1);

  // A refused send whose page went away goes to the new page once, not
  // again when its wait is over. (No report tells which of the contact's
  // messages the answers followed: the chat cannot tell, and the answer
  // confirmed just before goes again too.)
  AutomationIntervals().SendRetryMs = 20;
  razaver_->Send("81900000000", "Horário", "");
  RunPendingSteps(5);
  page.ConsoleMessage(R"({"name":"sendFailed","result":")" + page.runs.back().sendTag + R"("})");
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  RunPendingSteps(7);
  ASSERT_EQ(page.runs.size(), 7u);
  EXPECT_EQ(page.runs[5].script, page.runs[0].script);
  EXPECT_EQ(page.runs[6].script, page.runs[4].script);
  CatchUp(std::max(AutomationIntervals().SendRetryMs, AutomationIntervals().SendRetryMaxMs));  // the refusal's wait has ended
  EXPECT_EQ(page.runs.size(), 7u) << "the refusal's wait sent it once more";

  EXPECT_FALSE(razaver_->SeenLost(id));
  razaver_->ReadMessages(id);
  ASSERT_FALSE(page.runs.back().sendTag.empty());
  EXPECT_FALSE(razaver_->SeenLost(id)) << "the mark is under way";
  page.ConsoleMessage(R"({"name":"sendFailed","result":")" + page.runs.back().sendTag + R"("})");
  EXPECT_TRUE(razaver_->SeenLost(id)) << "the page refused the mark";
}

// Once the page confirms a mark as read, the chat is asked once for what
// the contact wrote after the last message reported of it (what the mark
// read unreported), and what the page answers comes as an unread report.
// A chat never reported, a mark the page refused and a confirmation that
// comes twice ask nothing.
TEST_F(RAzaverTest, AConfirmedMarkAsksTheChatForWhatItReadAfterTheReportedMessage) {
  FakeConsoleWindow& page = StartSession();
  const std::string id = "5581900000000@c.us";
  std::vector<std::string> reported;
  razaver_->OnGetUnReadMessages = [&](const TChatList& chats) {
    for (const auto& chat : chats.FResult)
      for (const auto& m : chat->FMessages) reported.push_back(chat->FId + " " + m->FId + " " + m->FBody);
  };
  page.ConsoleMessage(
      R"({"name":"getUnreadMessages","result":"{\"result\":[{\"id\":\"5581900000000@c.us\",\"isGroup\":false,)"
      R"(\"messages\":[{\"id\":\"false_x_1000\",\"body\":\"obrigado\",\"sender\":{\"id\":\"5581900000000@c.us\"}}]}]}"})");
  ASSERT_EQ(reported.size(), 1u);
  const auto looks = [&] {
    return std::count_if(page.runs.begin(), page.runs.end(), [](const ScriptRun& run) {
      return run.script.find("getAllMessagesInChat") != std::string::npos &&
             run.script.find(R"(name:"getUnreadMessages")") != std::string::npos;
    });
  };
  razaver_->ReadMessages(id);
  const ScriptRun mark = page.runs.back();
  ASSERT_FALSE(mark.sendTag.empty());
  EXPECT_EQ(looks(), 0) << "asked before the page confirmed the mark";
  page.ConfirmSend(mark);
  ASSERT_EQ(looks(), 1) << page.RunsText();
  const std::string look = page.runs.back().script;
  EXPECT_NE(look.find(R"("false_x_1000")"), std::string::npos) << "the anchor is the message reported";
  page.ConfirmSend(mark);
  EXPECT_EQ(looks(), 1) << "a confirmation that came twice asked again";

  // The page answers: the option written as the mark came.
  const nlohmann::json chat = nlohmann::json::array(
      {ChatText("obrigado", 1000, false), ChatText("1", 1001, false), ChatText("resposta", 1002)});
  std::string line = RunJavaScript("var window = {WAPI: {getAllMessagesInChat: function () { return Promise.resolve(" +
                                   chat.dump() + "); }}};\n" + look);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  page.ConsoleMessage(line);
  EXPECT_EQ(reported, (std::vector<std::string>{id + " false_x_1000 obrigado", id + " false_x_1001 1"}));

  const std::string other = "5581900000001@c.us";
  razaver_->ReadMessages(other);
  page.ConfirmSend(page.runs.back());
  EXPECT_EQ(looks(), 1) << "a chat never reported has nothing to look after";
  razaver_->ReadMessages(id);
  page.ConsoleMessage(R"({"name":"sendFailed","result":")" + page.runs.back().sendTag + R"("})");
  EXPECT_EQ(looks(), 1) << "a refused mark read nothing";
}

// A send that threw before the page had it (the window not connected for a
// moment) is tried again without waiting for a loss, the operator told
// once; it goes out once, also when a new page takes it first.
TEST_F(RAzaverTest, ASendThatThrewIsTriedAgainOnce) {
  AutomationIntervals().SendRetryMs = 1;
  AutomationIntervals().SendRetryMaxMs = 2;
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = StartSession();
  page.connected = false;
  razaver_->Send("81900000000", "Cardápio", "");
  ASSERT_TRUE(PumpUntil([&] { return razaver_->StepsOnTheirWay() == 0; }));
  CatchUp(AutomationIntervals().SendRetryMaxMs);  // tried again, refused
  ASSERT_TRUE(page.runs.empty());
  page.connected = true;
  ASSERT_TRUE(PumpUntil([&] { return !page.runs.empty(); })) << "tried again without a loss";
  page.ConfirmSend(page.runs[0]);
  CatchUp(AutomationIntervals().SendRetryMaxMs);  // a wait for a retry has ended
  EXPECT_EQ(page.runs.size(), 1u);
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 0);
  EXPECT_EQ(std::count_if(refusals_.begin(), refusals_.end(),
                          [](const std::string& line) { return line.find("tentada de novo") != std::string::npos; }),
            1);
  EXPECT_EQ(refusals_.size(), 1u) << "told once: " << refusals_.back();

  // A new page takes it before its wait is over: it goes once.
  AutomationIntervals().SendRetryMs = 30;
  page.connected = false;
  razaver_->Send("81900000000", "Horário", "");
  ASSERT_TRUE(PumpUntil([&] { return razaver_->StepsOnTheirWay() == 0; }));
  page.connected = true;
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  CatchUp(std::max(AutomationIntervals().SendRetryMs, AutomationIntervals().SendRetryMaxMs));  // its wait has ended
  EXPECT_EQ(std::count_if(page.runs.begin(), page.runs.end(),
                          [](const ScriptRun& run) { return run.script.find("Horário") != std::string::npos; }),
            1);
  // Only the confirmed answer before it (no report tells which of the
  // contact's messages it followed, so no chat can tell) counts as sent again.
  const std::vector<std::string> lines = ResentLines(refusals_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(kResentLine) + "1|" + id) << "the other one never went out before";
}

// A chat marked read while the page is away reached the page that went: it
// is marked again at its next report once the new page is there.
TEST_F(RAzaverTest, AMarkSentWhileThePageIsAwayIsTakenAsLost) {
  const std::string id = "5581900000000@c.us";
  StartSession();
  razaver_->ResendUnconfirmed();  // the first page
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ReadMessages(id);
  razaver_->ResendUnconfirmed();
  EXPECT_TRUE(razaver_->SeenLost(id));
  razaver_->ReadMessages(id);
  EXPECT_FALSE(razaver_->SeenLost(id)) << "marked on the new page";
}

// What the component keeps per chat is bounded: weeks of contacts do not
// pile up; the chats reported last keep theirs.
TEST_F(RAzaverTest, WhatIsKeptPerChatIsBounded) {
  FakeConsoleWindow& page = StartSession();
  const std::size_t chats = RAzaver::MaxChatsKept * 2 + 10;
  const auto chatId = [](std::size_t i) { return "55819" + std::to_string(10000000 + i) + "@c.us"; };
  nlohmann::json report = nlohmann::json::array();
  for (std::size_t i = 0; i < chats; ++i) {
    report.push_back({{"id", chatId(i)},
                      {"isGroup", false},
                      {"messages", nlohmann::json::array({{{"id", "false_" + std::to_string(i)},
                                                           {"body", "oi"},
                                                           {"t", 1700000000},
                                                           {"sender", {{"id", chatId(i)}}}}})}});
    if (report.size() == 100 || i + 1 == chats) {
      const nlohmann::json result = {{"result", report}};
      page.ConsoleMessage(nlohmann::json({{"name", "getUnreadMessages"}, {"result", result.dump()}}).dump());
      report = nlohmann::json::array();
    }
    razaver_->ReadMessages(chatId(i));
  }
  EXPECT_LE(razaver_->ChatsKept(), RAzaver::MaxChatsKept);
  // The last chat reported keeps its message: its answer is asked about after a loss.
  razaver_->Send(chatId(chats - 1), "Cardápio", "");
  RunPendingSteps(chats + 1);
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  EXPECT_NE(page.runs.back().script.find("getAllMessagesInChat(\"" + chatId(chats - 1) + "\""), std::string::npos);
}

// A page that does not tell what its chats hold within the bound has the
// answers sent again (a double answer beats a lost one); its late report
// settles what it shows, so no later loss brings the answer back.
TEST_F(RAzaverTest, APageThatDoesNotTellInTimeGetsTheAnswersAgain) {
  // The bound passes on the component's clock, which the test moves; its
  // timer, set this short, looks at the clock at once.
  AutomationIntervals().DeliveryCheckBoundMs = 1;
  const auto boundPasses = [this] {
    now_ += std::chrono::milliseconds(AutomationIntervals().DeliveryCheckBoundMs);
  };
  int checksEnded = 0;
  const auto countChecks = [&] { razaver_->OnPageBack = [&] { ++checksEnded; }; };
  countChecks();
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = AnswerTheOption("Cardápio");
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  ClockLookedAtSince(clockReads_, AutomationIntervals().DeliveryCheckBoundMs);  // the check's timer looked
  EXPECT_EQ(checksEnded, 0) << "the check ended before its bound passed";
  ASSERT_EQ(page.runs.size(), 2u) << page.RunsText();
  boundPasses();
  RunPendingSteps(3);
  ASSERT_EQ(page.runs.size(), 3u);
  EXPECT_EQ(page.runs[2].script, page.runs[0].script);
  EXPECT_EQ(ResentLines(refusals_).size(), 1u);
  AnswerSentMessages(page, id, nlohmann::json::array({ChatText("1", 1, false), ChatText("Cardápio", 2)}));
  CatchUp();
  EXPECT_EQ(page.runs.size(), 3u);
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 0) << "the late report showed the answer";
  const int ended = checksEnded;
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  boundPasses();
  ASSERT_TRUE(PumpUntil([&] { return checksEnded > ended; })) << "the check ends";
  CatchUp();
  EXPECT_EQ(page.runs.size(), 3u) << "a settled answer was asked about or sent again" << page.RunsText();

  // A menu that a later report of its chat showed is settled: a page that
  // cannot tell in time does not send it again (a burst's served contacts
  // got their menu twice so).
  TearDown();
  SetUp();
  refusals_.clear();
  AutomationIntervals().DeliveryCheckBoundMs = 1;
  checksEnded = 0;
  countChecks();
  FakeConsoleWindow& menu = AnswerTheOption("Cardápio");
  menu.ConfirmSend(menu.runs[0]);
  ReportUnread(menu, id, "false_x_2", "2");
  ASSERT_TRUE(PumpUntil([&] { return menu.runs.size() == 2; })) << "the chat is asked";
  AnswerSentMessages(menu, id, nlohmann::json::array({ChatText("1", 1, false), ChatText("Cardápio", 2)}));
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(menu);
  boundPasses();
  ASSERT_TRUE(PumpUntil([&] { return checksEnded == 1; })) << "the check ends at its bound";
  CatchUp();
  EXPECT_EQ(std::count_if(menu.runs.begin(), menu.runs.end(),
                          [&](const ScriptRun& run) { return run.script == menu.runs[0].script; }),
            1);
  EXPECT_TRUE(ResentLines(refusals_).empty());
}

// The check's bound counts from the page's last report, not from the
// question: a page slow under load that reports its chats one by one, each
// within a bound of the one before, keeps the check going however long the
// whole set takes; a whole bound without a report ends it, and only the
// chats not reported have their answers sent again. The bound passes on the
// component's clock, which the test moves in steps shorter than a bound.
TEST_F(RAzaverTest, TheChecksBoundCountsFromThePagesLastReport) {
  AutomationIntervals().DeliveryCheckBoundMs = 1;
  const std::chrono::nanoseconds bound = std::chrono::milliseconds(AutomationIntervals().DeliveryCheckBoundMs);
  const std::chrono::nanoseconds step = bound * 4 / 5;
  constexpr std::size_t kChats = 5;
  const auto number = [](std::size_t i) { return "819000000" + std::to_string(10 + i); };
  const auto chat = [&](std::size_t i) { return "55" + number(i) + "@c.us"; };
  struct Case {
    const char* what;
    std::size_t reported;  // the chats the page reports, one per step, before it falls silent
  };
  const Case cases[] = {
      {"a slow page reports every chat, the whole set far past a bound", kChats},
      {"the page reports two chats, then nothing for a bound", 2},
      {"the page reports nothing", 0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    AutomationIntervals().DeliveryCheckBoundMs = 1;
    refusals_.clear();
    int checksEnded = 0;
    razaver_->OnPageBack = [&] { ++checksEnded; };
    FakeConsoleWindow& page = StartSession();
    for (std::size_t i = 0; i < kChats; ++i) {
      ReportUnread(page, chat(i), "false_x_1", "1");
      razaver_->Send(number(i), "Cardápio", "");
    }
    RunPendingSteps(kChats);
    ASSERT_EQ(page.runs.size(), kChats) << c.what << page.RunsText();
    razaver_->PageLost(TAnswersInDoubt::TLossKind::Reload);
    razaver_->ResendUnconfirmed();
    AnswerWebClientReady(page);
    ASSERT_EQ(page.runs.size(), 2 * kChats) << c.what << ": every chat is asked" << page.RunsText();
    for (std::size_t i = 0; i < c.reported; ++i) {
      now_ += step;
      ClockLookedAtSince(clockReads_, AutomationIntervals().DeliveryCheckBoundMs);  // the check's timer looked
      ASSERT_EQ(checksEnded, 0) << c.what << ": ended " << i << " reports in, each within a bound";
      AnswerSentMessages(page, chat(i),
                         nlohmann::json::array({ChatText("1", 1, false), ChatText("Cardápio", 2)}));
    }
    if (c.reported < kChats) {
      now_ += step;
      ClockLookedAtSince(clockReads_, AutomationIntervals().DeliveryCheckBoundMs);
      EXPECT_EQ(checksEnded, 0) << c.what << ": ended before a whole bound without a report";
      now_ += bound - step;
    }
    ASSERT_TRUE(PumpUntil([&] { return checksEnded == 1; })) << c.what;
    const std::size_t resent = kChats - c.reported;
    RunPendingSteps(2 * kChats + resent);
    ASSERT_EQ(page.runs.size(), 2 * kChats + resent) << c.what << page.RunsText();
    for (std::size_t i = 0; i < kChats; ++i) {
      const bool again = i >= c.reported;
      EXPECT_EQ(std::count_if(page.runs.begin(), page.runs.end(),
                              [&](const ScriptRun& run) { return run.script == page.runs[i].script; }),
                again ? 2 : 1)
          << c.what << ": chat " << i;
      EXPECT_EQ(razaver_->UnconfirmedSends(chat(i)), again ? 1 : 0) << c.what << ": chat " << i;
    }
    const std::vector<std::string> lines = ResentLines(refusals_);
    if (resent == 0) {
      EXPECT_TRUE(lines.empty()) << c.what << ": " << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.what;
      EXPECT_EQ(lines[0].rfind(std::string(kResentLine) + std::to_string(resent) + "|", 0), 0u)
          << c.what << ": " << lines[0];
    }
    // What the chats showed is settled: the next page is asked only about the rest.
    const std::size_t before = page.runs.size();
    razaver_->PageLost(TAnswersInDoubt::TLossKind::Reload);
    razaver_->ResendUnconfirmed();
    AnswerWebClientReady(page);
    CatchUp();
    EXPECT_EQ(page.runs.size() - before, resent) << c.what << ": asked again about a settled answer"
                                                 << page.RunsText();
    razaver_->OnPageBack = nullptr;
  }
}

// Each way the component sees a page go is a loss of its own, recorded
// with its kind at the moment the page goes: from then on the page is away
// (the conversation manager holds its conversations), not only once a new
// page comes. A session that dropped is closed, to be opened again.
TEST_F(RAzaverTest, EachWayThePageGoesIsALossOfItsOwnAtThatMoment) {
  using TLossKind = TAnswersInDoubt::TLossKind;
  struct Case {
    const char* what;
    std::function<void()> go;
    TLossKind kind;
    bool sessionClosed;
  };
  const Case cases[] = {
      {"the session dropped (unlinked)", [&] { Notify(Th_ForceDisconnect); }, TLossKind::SessionDropped, true},
      {"the page of the initialised session says it is disconnected", [&] { Notify(Th_Disconnected); },
       TLossKind::SessionDropped, true},
      {"the operator ends the browser", [&] { razaver_->Disconnect(); }, TLossKind::BrowserEnded, false},
  };
  unsigned long long page = 0;
  for (const Case& c : cases) {
    StartSession();
    Notify(Th_Connected);
    Notify(Th_Initialized);
    razaver_->ResendUnconfirmed();  // a new page
    AnswerWebClientReady(*console_);
    ASSERT_FALSE(razaver_->PageAway()) << c.what;
    ++page;
    now_ += std::chrono::hours(2);
    c.go();
    const std::optional<TAnswersInDoubt::TLoss> loss = razaver_->LastLoss();
    ASSERT_TRUE(loss.has_value()) << c.what;
    EXPECT_EQ(loss->kind, c.kind) << c.what;
    EXPECT_TRUE(loss->at == now_) << c.what << ": not recorded as the page went";
    EXPECT_EQ(loss->page, page) << c.what;
    EXPECT_TRUE(razaver_->PageAway()) << c.what;
    if (c.sessionClosed) {
      ASSERT_TRUE(PumpUntil([] { return FrmConsole() == nullptr; })) << c.what << ": the session is not closed";
    }
  }
}

// An answer no chat can show (here no report told which of the contact's
// messages it followed) goes again after a loss once; the page's
// confirmation of that copy settles it, and a later loss does not send it a
// third time.
TEST_F(RAzaverTest, AnAnswerNoChatCanShowIsSentAgainOnceNotAtEveryLoss) {
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = StartSession();
  razaver_->Send("81900000000", "Cardápio", "");
  RunPendingSteps(1);
  const std::string answer = page.runs[0].script;
  page.ConfirmSend(page.runs[0]);
  const auto copies = [&] {
    return std::count_if(page.runs.begin(), page.runs.end(), [&](const ScriptRun& run) { return run.script == answer; });
  };
  razaver_->PageLost(TAnswersInDoubt::TLossKind::Crash);
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  ASSERT_TRUE(PumpUntil([&] { return copies() == 2; })) << "sent again after the loss";
  page.ConfirmSend(page.runs.back());
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 0);
  for (int loss = 0; loss < 3; ++loss) {
    razaver_->PageLost(TAnswersInDoubt::TLossKind::Reload);
    razaver_->ResendUnconfirmed();
    const int ended = checksEnded_;
    AnswerWebClientReady(page);
    EXPECT_TRUE(PumpUntil([&] { return checksEnded_ > ended; })) << "the check waits for the page";
    CatchUp();
  }
  EXPECT_EQ(copies(), 2) << "sent again at every loss";
}

// While the page is asked, the contact's newer answers wait behind the ones
// the question is about; another contact's go out at once.
TEST_F(RAzaverTest, AContactsNewerAnswersWaitForTheQuestionAboutItsOlderOnes) {
  const std::string id = "5581900000000@c.us";
  FakeConsoleWindow& page = AnswerTheOption("primeira");
  razaver_->ResendUnconfirmed();
  AnswerWebClientReady(page);
  razaver_->Send("81900000000", "segunda", "");
  razaver_->Send("81900000002", "outro contato", "");
  RunPendingSteps(3);
  ASSERT_EQ(page.runs.size(), 3u);
  EXPECT_NE(page.runs[2].script.find("outro contato"), std::string::npos) << page.runs[2].script;
  AnswerSentMessages(page, id, nlohmann::json::array({ChatText("1", 1, false)}));
  RunPendingSteps(5);
  ASSERT_EQ(page.runs.size(), 5u);
  EXPECT_EQ(page.runs[3].script, page.runs[0].script);
  EXPECT_NE(page.runs[4].script.find("segunda"), std::string::npos) << page.runs[4].script;
  const std::vector<std::string> lines = ResentLines(refusals_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("de novo: 1|"), std::string::npos) << lines[0];
}

TEST_F(RAzaverTest, RefusalsAreReportedInTheCurrentLanguageAndNothingIsSent) {
  TempDir dir;
  const std::string missing = dir.File("x.pdf");
  const std::string empty = dir.File("vazio.pdf");
  std::ofstream(empty).flush();
  const std::string id = "5581900000000@c.us";
  struct Row {
    std::function<void(RAzaver&)> call;
    std::string portuguese;
    std::string english;
  };
  const Row rows[] = {
      {[](RAzaver& r) { r.Send("81900000000", "   "); },
       "Não existe nenhum conteúdo a ser enviado na mensagem|" + id,
       "There is no content to send in this message|" + id},
      {[](RAzaver& r) { r.Send("5581900000000", "x"); }, "Número inválido|5581900000000",
       "Invalid Number|5581900000000"},
      {[&](RAzaver& r) { r.SendFile("81900000000", missing, "x"); },
       "SendFile: O caminho " + missing + " é inválido|" + id,
       "SendFile: The path " + missing + " is invalid|" + id},
      {[&](RAzaver& r) { r.SendFile("81900000000", empty, "x"); },
       "SendFile: Erro no arquivo repassado (" + empty + ")|" + id,
       "SendFile: Error on selected file (" + empty + ")|" + id},
      {[](RAzaver& r) { r.SendBase64(" ", "81900000000", "a.png", "x"); },
       "Não existe nenhum conteúdo a ser enviado na mensagem|" + id,
       "There is no content to send in this message|" + id},
      {[](RAzaver& r) { r.SendLocation("81900000000", "-8.05", "", "n", "a"); },
       "Não existe nenhum conteúdo a ser enviado na mensagem|-8.05",
       "There is no content to send in this message|-8.05"},
      {[](RAzaver& r) { r.SendLinkPreview("81900000000", "", "veja"); },
       "Não existe nenhum conteúdo a ser enviado na mensagem|",
       "There is no content to send in this message|"},
      {[](RAzaver& r) { r.sendPool("120363@g.us", " ", "[]"); },
       "Não existe nenhum conteúdo a ser enviado na mensagem| ",
       "There is no content to send in this message| "},
      {[](RAzaver& r) { r.SendButtonList("81900000000", "a", "", "b", "[]"); },
       "Não existe nenhum conteúdo a ser enviado na mensagem|" + id,
       "There is no content to send in this message|" + id},
      {[](RAzaver& r) { r.SendContact("81900000000", "", "Ana"); },
       "Não existe nenhum conteúdo a ser enviado na mensagem|",
       "There is no content to send in this message|"},
  };
  StartSession();
  for (TLanguageRAzaver language : {TL_Portugues_BR, TL_English}) {
    razaver_->SetLanguageRAzaver(language);
    for (const Row& row : rows) {
      refusals_.clear();
      row.call(*razaver_);
      ASSERT_EQ(refusals_.size(), 1u) << row.portuguese;
      EXPECT_EQ(refusals_[0], language == TL_English ? row.english : row.portuguese);
    }
  }
  CatchUp();
  EXPECT_TRUE(console_->runs.empty());
}

TEST_F(RAzaverTest, ShortNumbersRaiseAndTerminationSilencesTheOperations) {
  StartSession();
  EXPECT_THROW(razaver_->Send("900000000", "x"), Exception);
  SetApplicationTerminating(true);
  razaver_->Send("81900000000", "  ");
  razaver_->ReadMessages("5581900000000@c.us");
  SetApplicationTerminating(false);
  razaver_->OnDestroyConsole(nullptr);
  EXPECT_EQ(FrmConsole(), nullptr);
  EXPECT_THROW(razaver_->Send("900000000", "x"), Exception) << "without a window too";
  EXPECT_TRUE(refusals_.empty());
}

// An answer given while the session is being opened again (its window gone,
// the new one not yet there) is not dropped: it goes to the next page, after
// the answers given before it, and is done once that page confirms it.
TEST_F(RAzaverTest, AnAnswerGivenWhileNoWindowExistsGoesToTheNextPage) {
  TempDir dir;
  const std::string file = dir.File("cardapio.png");
  std::ofstream(file, std::ios::binary) << std::string(100, '\x89');
  const std::string id = "5581900000000@c.us";
  StartSession();
  razaver_->OnDestroyConsole(nullptr);
  ASSERT_EQ(FrmConsole(), nullptr);
  razaver_->Send("81900000000", "Cardápio", "");
  razaver_->SendFile("81900000000", file, "Cardápio");
  razaver_->Send("81900000002", "outro contato", "");
  // Their steps run with no page to take them.
  ASSERT_TRUE(PumpUntil([&] { return razaver_->StepsOnTheirWay() == 0; }));
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 2);

  FakeConsoleWindow& page = StartSession();
  ASSERT_EQ(consolesMade_, 2);
  razaver_->ResendUnconfirmed();  // the new page is there
  AnswerWebClientReady(page);
  RunPendingSteps(3);
  ASSERT_EQ(page.runs.size(), 3u) << "none of them went out before, so the page is not asked about them";
  std::vector<std::string> scripts;
  for (const auto& run : page.runs) scripts.push_back(run.script);
  EXPECT_NE(scripts[0].find(R"(sendMessageToID("5581900000000@c.us","Cardápio"))"), std::string::npos)
      << scripts[0];
  EXPECT_EQ(scripts[1].rfind("window.WAPI.sendImage(\"data:image/png;base64,", 0), 0u) << scripts[1];
  EXPECT_NE(scripts[2].find("outro contato"), std::string::npos) << scripts[2];
  for (const ScriptRun& run : std::vector<ScriptRun>(page.runs)) page.ConfirmSend(run);
  EXPECT_EQ(razaver_->UnconfirmedSends(id), 0);
  CatchUp();
  EXPECT_EQ(page.runs.size(), 3u) << "a confirmed answer is not sent again";
  EXPECT_TRUE(ResentLines(refusals_).empty()) << "none went out before: " << ResentLines(refusals_).front();
}

TEST_F(RAzaverTest, AStepWhoseWindowHasGoneDoesNothing) {
  StartSession();
  razaver_->Send("81900000000", "x");
  razaver_->OnDestroyConsole(nullptr);
  CatchUp();
  EXPECT_TRUE(refusals_.empty());
}

TEST_F(RAzaverTest, EveryMessagingOperationBuildsItsCallsAfterTheDelay) {
  FakeConsoleWindow& console = StartSession();
  razaver_->Config().SetAutoDelay(3);
  razaver_->SendBase64("data:image/png;base64,QUJD\r\nREVG", "81900000000", "/tmp/a.png", "legenda");
  razaver_->SendLinkPreview("81900000000", "https://x.y/v?a=1&b=\"2\"", "veja");
  razaver_->SendLocation("81900000000", "-8.05", "-34.9", "Loja", "Rua \"A\", 1");
  razaver_->sendPool("120363@g.us", "Qual?", R"(["a","b"])");
  razaver_->SendButtons("81900000000", "Escolha", R"([{"id":"1","text":"Sim"}])", "rodape", "1");
  razaver_->SendButtonList("81900000000", "T1", "T2", "Abrir", R"([{"title":"s","rows":[]}])", "");
  razaver_->SendContact("81900000000", "5581911111111@c.us", "Ana");
  RunPendingSteps(9);
  std::vector<std::string> scripts = console.Scripts();
  std::sort(scripts.begin(), scripts.end());  // the random delays may reorder the operations
  const std::vector<std::string> expected = {
      R"(window.WAPI.deleteConversation("5581900000000@c.us"))",
      R"(window.WAPI.sendButtons("5581900000000@c.us","Escolha",[{"id":"1","text":"Sim"}],"rodape"))",
      R"(window.WAPI.sendContact("5581900000000@c.us", "5581911111111@c.us"))",
      R"(window.WAPI.sendImage("data:image/png;base64,QUJDREVG","5581900000000@c.us", "a.png", "legenda"))",
      R"(window.WAPI.sendLinkWithAutoPreview("5581900000000@c.us", "https://x.y/v?a=1&b=\"2\"", "veja"))",
      R"(window.WAPI.sendLocation("5581900000000@c.us",{lat:"-8.05",lng:"-34.9",name:"Loja",address:"Rua \"A\", 1",});)",
      R"(window.WAPI.sendOptions("5581900000000@c.us","T1","","T2","Abrir",[{"title":"s","rows":[]}]))",
      R"(window.WAPI.sendPool("120363@g.us","Qual?", ["a","b"]))",
      R"(window.WAPI.sendSeen("5581900000000@c.us"))",  // SendButtons' step closes the chat
  };
  EXPECT_EQ(scripts, expected);
  ExpectValidJavaScript(scripts);
}

TEST_F(RAzaverTest, AutoStartAndTheWindowThatShowsTheQrCode) {
  razaver_->Config().SetAutoStart(true);
  razaver_->Loaded();
  ASSERT_NE(console_, nullptr);
  EXPECT_EQ(console_->ops.back(), "StartQrCode 1 hidden");
  EXPECT_FALSE(razaver_->FormQrCodeShowing());
  console_->showing = true;
  EXPECT_TRUE(razaver_->FormQrCodeShowing());
  razaver_->SetFormQrCodeShowing(true);
  EXPECT_EQ(console_->ops.back(), "ShowConsole");
  razaver_->SetQrCodeStyle(Ft_Desktop);
  razaver_->SetFormQrCodeShowing(true);
  EXPECT_EQ(console_->ops.back(), "ShowQrCodeForm");
  razaver_->OnDestroyConsole(nullptr);
  EXPECT_FALSE(razaver_->FormQrCodeShowing());
  try {
    razaver_->SetFormQrCodeShowing(true);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Erro Desconhecido");
  }
  razaver_->SetQrCodeStyle(Ft_None);
  EXPECT_NO_THROW(razaver_->SetFormQrCodeShowing(true));
}

TEST_F(RAzaverTest, ComponentOwnedByAFormGoesWithItAndTakesItsWindowAlong) {
  auto form = std::make_unique<TComponent>(nullptr);
  auto* owned = new RAzaver(form.get());
  EXPECT_EQ(owned->Owner(), form.get());
  owned->FormQrCodeStart(true);
  ASSERT_NE(FrmConsole(), nullptr);
  form.reset();
  EXPECT_EQ(FrmConsole(), nullptr);
}

TEST_F(RAzaverTest, SynchronousReadAndDelete) {
  FakeConsoleWindow& console = StartSession();
  razaver_->ReadMessages("5581900000000@c.us");
  razaver_->Config().SetAutoDelete(true);
  razaver_->ReadMessages("5581900000000@c.us");
  razaver_->deleteConversation("g@g.us");
  EXPECT_EQ(console.Scripts(), (std::vector<std::string>{
                                   R"(window.WAPI.sendSeen("5581900000000@c.us"))",
                                   R"(window.WAPI.sendSeen("5581900000000@c.us"))",
                                   R"(window.WAPI.deleteConversation("5581900000000@c.us"))",
                                   R"(window.WAPI.sendSeen("g@g.us"))",
                                   R"(window.WAPI.deleteConversation("g@g.us"))",
                               }));
}

TEST_F(RAzaverTest, QueryAndGroupOperationsBuildTheirCallsOnTheGuiThread) {
  FakeConsoleWindow& console = StartSession();
  razaver_->Config().SetAutoDelay(3);
  razaver_->CheckDelivered();
  razaver_->GetUnReadMessages();
  razaver_->createGroup("Equipe \"A\"", "81900000000");
  razaver_->CheckIsValidNumber("81900000000");
  razaver_->NewCheckIsValidNumber("81900000000");
  razaver_->GroupAddParticipant("120363@g.us", "8190000000");  // ten digits gain the country code
  razaver_->GroupRemoveParticipant("120363@g.us", "81900000000");
  razaver_->GroupPromoteParticipant("120363@g.us", "81900000000");
  razaver_->GroupDemoteParticipant("120363@g.us", "81900000000");
  razaver_->GroupDelete("120363@g.us");
  razaver_->GroupLeave("120363@g.us");
  razaver_->GroupRemoveInviteLink("120363@g.us");
  razaver_->GroupJoinViaLink("https://chat.whatsapp.com/AbC");
  razaver_->listGroupContacts("120363@g.us");
  razaver_->Logtout();
  EXPECT_TRUE(console.runs.empty()) << "the steps run after the operations have returned";
  RunPendingSteps(16);
  ASSERT_EQ(console.runs.size(), 16u);
  EXPECT_EQ(std::count(console.onGuiThread.begin(), console.onGuiThread.end(), true), 16);
  const std::vector<std::string> scripts = console.Scripts();
  auto has = [&](const std::string& needle) {
    return std::any_of(scripts.begin(), scripts.end(),
                       [&](const std::string& s) { return s.find(needle) != std::string::npos; });
  };
  for (const char* text : {"5581900000000@c.us", "558190000000@c.us", "120363@g.us", "Equipe \\\"A\\\"",
                           "https://chat.whatsapp.com/AbC"})
    EXPECT_TRUE(has(text)) << text;
  EXPECT_TRUE(refusals_.empty());
  ExpectValidJavaScript(scripts);
}

TEST_F(RAzaverTest, QueryAndGroupOperationsRefuseEmptyValuesAndBareNumbers) {
  StartSession();
  razaver_->GroupDelete("   ");
  razaver_->GroupJoinViaLink("");
  razaver_->createGroup(" ", "81900000000");
  razaver_->CheckIsValidNumber("5581900000000");
  razaver_->GetStatusContact("5581900000000");
  razaver_->GetGroupInviteLink(" ");
  EXPECT_EQ(refusals_,
            (std::vector<std::string>{"Não existe nenhum conteúdo a ser enviado na mensagem|   ",
                                      "Não existe nenhum conteúdo a ser enviado na mensagem|",
                                      "Não existe nenhum conteúdo a ser enviado na mensagem|"
                                      "5581900000000@c.us",
                                      "Número inválido|5581900000000", "Número inválido|5581900000000",
                                      "Não existe nenhum conteúdo a ser enviado na mensagem| "}));
  EXPECT_THROW(razaver_->GroupAddParticipant("120363@g.us", "900000000"), Exception);
  CatchUp();
  EXPECT_TRUE(console_->runs.empty());
}

TEST_F(RAzaverTest, SynchronousQueriesRunAtOnceAndSilentWhileTerminating) {
  FakeConsoleWindow& console = StartSession();
  razaver_->GetStatusContact("81900000000");
  razaver_->CleanALLChat("81900000000");
  razaver_->GetGroupInviteLink("120363@g.us");
  razaver_->SetProfileName("Loja \"Nova\"");
  razaver_->SetStatus("Aberto\nhoje");
  razaver_->GetMe();
  razaver_->GetAllContacts();
  razaver_->GetAllGroups();
  razaver_->GetAllChats();
  razaver_->GetBatteryStatus();
  razaver_->CheckIsConnected();
  razaver_->getProfilePicThumb("https://pps.whatsapp.net/v/t61?a=1&b=2");
  ASSERT_GE(console.runs.size(), 12u);
  ExpectValidJavaScript(console.Scripts());
  const std::size_t before = console.runs.size();
  SetApplicationTerminating(true);
  razaver_->GetStatusContact("81900000000");
  razaver_->CleanALLChat("81900000000");
  razaver_->GetGroupInviteLink("120363@g.us");
  razaver_->SetProfileName("x");
  razaver_->SetStatus("x");
  razaver_->GetMe();
  SetApplicationTerminating(false);
  EXPECT_EQ(console.runs.size(), before);
  EXPECT_TRUE(refusals_.empty());
}

TEST_F(RAzaverTest, GetChatReadsTheLastListOfAllChats) {
  EXPECT_EQ(razaver_->GetChat(0), nullptr);  // no window
  FakeConsoleWindow& console = StartSession();
  EXPECT_EQ(razaver_->GetChat(0), nullptr);  // no list yet
  console.FChatList = std::make_unique<TChatList>(R"({"result":[{"id":"a@c.us"},{"id":"b@c.us"}]})");
  ASSERT_NE(razaver_->GetChat(1), nullptr);
  EXPECT_EQ(razaver_->GetChat(1)->FId, "b@c.us");
  EXPECT_EQ(razaver_->GetChat(2), nullptr);
  EXPECT_EQ(razaver_->GetChat(-1), nullptr);
  EXPECT_EQ(razaver_->GetContact(0), nullptr);
}

}  // namespace
}  // namespace tmx::test
