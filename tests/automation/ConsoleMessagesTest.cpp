#include "automation/ConsoleMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <QThread>

#include "AutomationFakes.h"
#include "automation/LogAtendimentos.h"
#include "platform/classes/DateUtils.h"

namespace tmx::test {
namespace {

TEST(StrToTypeHeaderTest, ExactNameFirstThenSubstringThenNone) {
  const std::pair<const char*, TTypeHeader> cases[] = {
      {"getQrCode", Th_GetQrCodeForm},
      {"getQrCodeWEB", Th_GetQrCodeWEB},
      {"getunreadmessages", Th_GetUnreadMessages},
      {" GetMe ", Th_GetMe},
      {"isDelivered", Th_getIsDelivered},
      {"chats", Th_GetAllChats},
      {"on", Th_None},
      {"connected", Th_Connected},
      {"disconnected", Th_Disconnected},
      {"connect", Th_OnChangeConnect},
      {"unreadMessagesFromMe", Th_getUnreadMessagesFromMe},
      {"GETBATTERYLEVEL", Th_GetBatteryLevel},
      {"getIncomingCall", Th_GetIncomingCall},
      {"getLoginState", Th_GetLoginState},
      {"sendConfirmed", Th_SendConfirmed},
      {"chatSentMessages", Th_ChatSentMessages},
      {"unreadReported", Th_UnreadReported},
      {"sendLeft", Th_SendLeft},
      {"none", Th_None},
      {"", Th_None},
      {"   ", Th_None},
      {"xyz", Th_None},
  };
  for (const auto& [name, kind] : cases)
    EXPECT_EQ(TypeHeaderName(StrToTypeHeader(name)), TypeHeaderName(kind)) << '"' << name << '"';
}

struct Notification {
  TTypeHeader kind;
  std::string value;
  std::string objectClass;
  std::string detail;
};

class ConsoleLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    AutomationIntervals().ResultObjectPauseMs = 0;
    engine_.config.logFolder = dir_.Path() + "/";
    engine_.config.logActive = true;
    window_.FOnNotificationCenter = [this](TTypeHeader kind, const std::string& value,
                                           TRAzaverObject* object) {
      Notification n{kind, value, object ? object->ClassName() : "", ""};
      if (auto* chats = dynamic_cast<TChatList*>(object); chats && !chats->FResult.empty()) {
        const TMessagesClass* first = chats->FResult[0]->FirstMessage();
        n.detail = chats->FResult[0]->FId + ":" + (first ? first->FBody : "-");
      }
      if (auto* status = dynamic_cast<TResponseStatusMessage*>(object))
        n.detail = status->FId + "/" + status->FStatus;
      if (auto* call = dynamic_cast<TReturnIncomingCall*>(object)) n.detail = call->FContact;
      notifications_.push_back(n);
    };
    window_.FOnErrorInternal = [this](TObject*, const std::string& error, const std::string& info) {
      errors_.push_back(error + "|" + info);
    };
  }
  void TearDown() override { AutomationIntervals() = TAutomationIntervals(); }
  std::string Log() const {
    std::ifstream in(dir_.Path() + "/ConsoleMessage" + FormatDateTime("yymmdd_HH", Now()) + ".log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  TempDir dir_;
  ScopedEngine engine_;
  FakeConsoleWindow window_;
  std::vector<Notification> notifications_;
  std::vector<std::string> errors_;
};

// A table of console lines and what each produces.
TEST_F(ConsoleLineTest, EachLineProducesItsNotification) {
  struct Row {
    const char* line;
    bool produces;
    TTypeHeader kind;
    const char* value;
    const char* objectClass;
    const char* detail;
  };
  const Row rows[] = {
      {R"({"name":"getUnreadMessages","result":"{\"result\":[{\"id\":\"5581@c.us\",\"messages\":[{\"body\":\"oi\"}]}]}"})",
       true, Th_GetUnreadMessages, "", "TChatList", "5581@c.us:oi"},
      {R"({"name":"getUnreadMessagesFromMe","result":"{\"result\":[{\"id\":\"9@c.us\"}]}"})", true,
       Th_getUnreadMessagesFromMe, "", "TChatList", "9@c.us:-"},
      {R"({"name":"getAllChats","result":"{\"result\":[{\"id\":\"1@c.us\"}]}"})", true, Th_GetAllChats, "",
       "TChatList", "1@c.us:-"},
      {R"({"name":"getBatteryLevel","result":"{\"result\":\"45\"}"})", true, Th_GetBatteryLevel, "45", "",
       ""},
      {R"({"name":"getMyNumber","result":"{\"result\":\"5581900000000@c.us\"}"})", true, Th_GetMyNumber,
       "5581900000000", "", ""},
      {R"({"name":"isDelivered","result":"{\"result\":\"5581900000000\"}"})", true, Th_getIsDelivered,
       "5581900000000", "", ""},
      {R"({"name":"getStatusMessage","result":"{\"result\":{\"id\":\"x\",\"status\":\"y\"}}"})", true,
       Th_GetStatusMessage, "", "TResponseStatusMessage", "x/y"},
      {R"({"name":"getIncomingCall","result":"{\"result\":\"5581@c.us\"}"})", true, Th_GetIncomingCall, "",
       "TReturnIncomingCall", "5581@c.us"},
      {R"({"name":"getQrCode","result":{"AQrCode":"data:image/png;base64,AAAA"}})", true, Th_GetQrCodeWEB, "",
       "", ""},
      {R"({"name":"getCheckIsConnected","result":"{\"result\":true}"})", true, Th_GetCheckIsConnected, "",
       "TResponseCheckIsConnected", ""},
      {R"({"name":"unreadReported","result":"7"})", true, Th_UnreadReported, "7", "", ""},
      {R"({"name":"sendConfirmed","result":"2.7 pending"})", true, Th_SendConfirmed, "2.7 pending", "", ""},
      {R"({"name":"sendLeft","result":"2.7"})", true, Th_SendLeft, "2.7", "", ""},
      // the three dropped forms
      {"Uncaught (in promise) TypeError: output.update is not a function", false, Th_None, "", "", ""},
      {R"({"result":[]})", false, Th_None, "", "", ""},
      {R"({"name":"getUnreadMessages","result":"{\"result\":[]}"})", false, Th_None, "", "", ""},
      // broken JSON, a text field given an array, a kind without effect
      {R"({"name":"getMe","result":)", false, Th_None, "", "", ""},
      {R"({"name":"getMyNumber","result":["5581"]})", false, Th_None, "", "", ""},
      {R"({"name":"connected","result":"{\"result\":true}"})", false, Th_None, "", "", ""},
  };
  for (const Row& row : rows) {
    notifications_.clear();
    window_.ConsoleMessage(row.line);
    if (!row.produces) {
      EXPECT_TRUE(notifications_.empty()) << row.line;
      continue;
    }
    ASSERT_EQ(notifications_.size(), 1u) << row.line;
    EXPECT_EQ(TypeHeaderName(notifications_[0].kind), TypeHeaderName(row.kind)) << row.line;
    EXPECT_EQ(notifications_[0].value, row.value) << row.line;
    EXPECT_EQ(notifications_[0].objectClass, row.objectClass) << row.line;
    EXPECT_EQ(notifications_[0].detail, row.detail) << row.line;
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ConsoleLineTest, DroppedAndIgnoredLinesAreLoggedAsTheRulesSay) {
  window_.ConsoleMessage("carregando qrcode...");
  window_.ConsoleMessage(R"({"result":[]})");
  window_.ConsoleMessage(R"({"name":"getUnreadMessages","result":"{\"result\":[]}"})");
  const std::string log = Log();
  EXPECT_EQ(Count(log, "CONSOLE IGNORADO]"), 1);
  EXPECT_EQ(Count(log, " - CONSOLE]"), 0);
}

TEST_F(ConsoleLineTest, UnknownNamesAreReportedOnce) {
  for (const char* line : {R"({"name":"on","result":"{\"a\":1}"})", R"({"name":"zzz","result":"{\"b\":2}"})"})
    window_.ConsoleMessage(line);
  window_.ConsoleMessage(R"({"name":"zzz","result":""})");  // nothing to report without a result
  EXPECT_EQ(errors_, (std::vector<std::string>{"Retorno JS.ABR não conhecido|{\"a\":1}",
                                               "Retorno JS.ABR não conhecido|{\"b\":2}"}));
  EXPECT_EQ(Count(Log(), "Classe Desconhecida]"), 2);
  EXPECT_TRUE(notifications_.empty());
}

TEST_F(ConsoleLineTest, EmptyChatListKeepsThePreviousListAndIsLoggedTwice) {
  window_.ConsoleMessage(R"({"name":"getAllChats","result":"{\"result\":[{\"id\":\"1@c.us\"}]}"})");
  TChatList* previous = window_.FChatList.get();
  window_.FgettingChats = true;
  const std::string empty = R"({"name":"getAllChats","result":"{\"result\":[]}"})";
  window_.ConsoleMessage(empty);
  EXPECT_EQ(window_.FChatList.get(), previous);
  EXPECT_TRUE(window_.FgettingChats);
  EXPECT_EQ(notifications_.size(), 1u);
  EXPECT_EQ(Count(Log(), empty), 2);
}

TEST_F(ConsoleLineTest, ChangeConnectFalseStopsTimersAndForcesDisconnectOnce) {
  window_.ConsoleMessage(R"({"name":"onChangeConnect","result":"{\"result\":true}"})");
  EXPECT_TRUE(notifications_.empty());
  window_.FHeaderAtual = Th_Initialized;
  window_.ConsoleMessage(R"({"name":"onChangeConnect","result":"{\"result\":false}"})");
  ASSERT_EQ(notifications_.size(), 1u);
  EXPECT_EQ(notifications_[0].kind, Th_ForceDisconnect);
  EXPECT_EQ(window_.FHeaderAtual, Th_Initialized);
  EXPECT_EQ(window_.ops, (std::vector<std::string>{"StopTimers", "ResetEvents"}));
}

TEST_F(ConsoleLineTest, QrCodeKindsKeepTheQrWindowOthersHideIt) {
  window_.ConsoleMessage(R"({"name":"getQrCode","result":{"AQrCode":"data:image/png;base64,AAAA"}})");
  EXPECT_EQ(window_.qrHidden, 0);
  EXPECT_EQ(window_.FHeaderAtual, Th_GetQrCodeWEB);
  window_.ConsoleMessage(R"({"name":"connected","result":"{\"result\":true}"})");
  EXPECT_EQ(window_.qrHidden, 1);
}

TEST_F(ConsoleLineTest, ReceiverExceptionsDoNotLeaveTheEngineHandler) {
  window_.FOnNotificationCenter = [](TTypeHeader, const std::string&, TRAzaverObject*) {
    throw Exception("falhou");
  };
  const std::string line = R"({"name":"getAllChats","result":"{\"result\":[{\"id\":\"1@c.us\"}]}"})";
  window_.FgettingChats = true;
  EXPECT_THROW(window_.ConsoleMessage(line), Exception);
  EXPECT_FALSE(window_.FgettingChats) << "the chat query is answered even when its receiver fails";
  window_.FgettingChats = true;
  EXPECT_NO_THROW(window_.Chromium1ConsoleMessage(line));
  EXPECT_FALSE(window_.FgettingChats);
  EXPECT_EQ(errors_, (std::vector<std::string>{"falhou|Chromium1ConsoleMessage"}));
}

TEST_F(ConsoleLineTest, LinesFromTheEngineThreadAreHandledOnTheGuiThreadInArrivalOrder) {
  std::vector<bool> onGui;
  std::vector<std::string> order;
  window_.FOnNotificationCenter = [&](TTypeHeader, const std::string& value, TRAzaverObject*) {
    onGui.push_back(QThread::currentThread() == App().thread());
    order.push_back(value);
  };
  std::atomic<bool> done{false};
  std::thread engine([&] {
    for (int i = 0; i < 5; ++i)
      window_.Chromium1ConsoleMessage(R"({"name":"getBatteryLevel","result":"{\"result\":\")" +
                                      std::to_string(i) + R"(\"}"})");
    done = true;
  });
  const bool allCame = PumpUntil([&] { return order.size() == 5; });
  engine.join();
  ASSERT_TRUE(allCame) << "lines from the engine's thread never reached the window: " << order.size() << " of 5";
  EXPECT_TRUE(done);
  EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(onGui, std::vector<bool>(5, true));
}

// Reading a line pauses with events flowing, and a receiver may run events
// too (its handling runs the page's scripts): the page's next lines come in
// then. Each is handled after the line it followed, however deep they come:
// an answer's leave after its confirmation, a report's tag after the lines
// before it, also when a receiver raises.
TEST_F(ConsoleLineTest, LinesThatComeWhileOneIsHandledAreHandledAfterItInTheirOrder) {
  const std::vector<std::string> lines = {R"({"name":"sendConfirmed","result":"2.7 pending"})",
                                          R"({"name":"sendLeft","result":"2.7"})",
                                          R"({"name":"unreadReported","result":"3"})",
                                          R"({"name":"sendConfirmed","result":"2.8"})"};
  const std::vector<std::string> expected = {"2.7 pending", "2.7", "3", "2.8"};
  // How many posted lines have reached the window (taken off the event queue).
  std::size_t arrived = 0;
  const auto post = [this, &arrived](const std::string& line) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, &arrived, line] {
          ++arrived;
          window_.Chromium1ConsoleMessage(line);
        },
        Qt::QueuedConnection);
  };
  struct Row {
    const char* what;
    bool readingPauses;   // every line waiting is posted before the first, and comes in its pause
    bool receiverRuns;    // each receiver posts the next line and runs events
    bool firstRaises;     // the first line's receiver raises
  };
  const Row rows[] = {
      {"reading a line lets the next ones in", true, false, false},
      {"each receiver lets the next line in", false, true, false},
      {"both, nested", true, true, false},
      {"the first line's receiver raises", true, false, true},
  };
  for (const Row& row : rows) {
    std::vector<std::string> order;
    errors_.clear();
    std::size_t posted = 1;
    arrived = 0;
    // A line is recorded once its receiver's own events have run: a line
    // handled inside them (nested) would be recorded before the one it
    // followed.
    window_.FOnNotificationCenter = [&](TTypeHeader, const std::string& value, TRAzaverObject*) {
      if (row.receiverRuns && posted < lines.size()) {
        post(lines[posted++]);
        const std::size_t waitFor = posted - 1;
        ASSERT_TRUE(PumpUntil([&] { return arrived >= waitFor; })) << "the posted line never came";
      }
      order.push_back(value);
      if (row.firstRaises && order.size() == 1) throw Exception("falhou");
    };
    AutomationIntervals().ResultObjectPauseMs = row.readingPauses ? 5 : 0;
    if (row.readingPauses && !row.receiverRuns)
      for (; posted < lines.size(); ++posted) post(lines[posted]);
    window_.Chromium1ConsoleMessage(lines[0]);
    ASSERT_TRUE(PumpUntil([&] { return order.size() == lines.size(); }))
        << row.what << ": " << order.size() << " of " << lines.size() << " lines handled";
    EXPECT_EQ(order, expected) << row.what;
    EXPECT_EQ(errors_.size(), row.firstRaises ? 1u : 0u) << row.what;
  }
}

// A battery line whose value is `tag`: the line's receiver is told the tag.
std::string TaggedLine(int tag) {
  return R"({"name":"getBatteryLevel","result":"{\"result\":\")" + std::to_string(tag) + R"(\"}"})";
}

// Lines come at any depth: while a receiver runs (it runs the page's events),
// while the error handler runs after a receiver raised, one after another;
// receivers raise at random. On either road (the engine's handler, which
// reports a receiver's exception, and ConsoleMessage, which lets it out and
// handles the lines held behind it with the next line) the model holds: the
// lines are handled one at a time, each once, in the order they came.
// Seeded: TMX_CONSOLE_SEED=<n> replays a run (its seed is printed).
TEST_F(ConsoleLineTest, GeneratedArrivalsAndRaisesAreHandledOneAtATimeInArrivalOrder) {
  const char* given = std::getenv("TMX_CONSOLE_SEED");
  const std::uint64_t seed = given != nullptr ? std::strtoull(given, nullptr, 10) : std::random_device{}();
  std::printf("console lines: TMX_CONSOLE_SEED=%llu\n", static_cast<unsigned long long>(seed));
  engine_.config.logActive = false;  // thousands of lines: the model is the record
  constexpr int kSequences = 100;
  constexpr int kLinesPerSequence = 24;
  for (const bool engineRoad : {true, false}) {
    for (int sequence = 0; sequence < kSequences; ++sequence) {
      SCOPED_TRACE(std::string(engineRoad ? "engine road" : "ConsoleMessage road") + ", TMX_CONSOLE_SEED=" +
                   std::to_string(seed) + ", sequence " + std::to_string(sequence));
      std::mt19937_64 random(seed + static_cast<std::uint64_t>(sequence));
      const auto chance = [&random](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
      };
      int next = 0;
      bool calm = false;  // the end: nothing raises or arrives any more
      bool running = false, nested = false;
      std::vector<int> arrived, handled;
      std::vector<std::string> steps;  // what happened, for a failure's message
      const auto arrive = [&](const char* where) {
        const int tag = next++;
        arrived.push_back(tag);
        steps.push_back(std::to_string(tag) + " arrives " + where);
        if (engineRoad) {
          window_.Chromium1ConsoleMessage(TaggedLine(tag));
          return;
        }
        try {
          window_.ConsoleMessage(TaggedLine(tag));
        } catch (const Exception&) {
          // lets a receiver's exception out; what is held waits for the next line
        }
      };
      const auto some = [&](const char* where) {
        const int count = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < count && next < kLinesPerSequence; ++i) arrive(where);
      };
      window_.FOnNotificationCenter = [&](TTypeHeader, const std::string& value, TRAzaverObject*) {
        nested = nested || running;
        running = true;
        if (!calm && chance(40)) some("while a receiver runs");
        handled.push_back(std::stoi(value));
        running = false;
        if (!calm && chance(30)) {
          steps.push_back(value + " raises");
          throw Exception("falhou");
        }
      };
      window_.FOnErrorInternal = [&](TObject*, const std::string&, const std::string&) {
        if (!calm && chance(50)) some("while the error handler runs");
      };
      while (next < kLinesPerSequence) arrive("at the top");
      // On ConsoleMessage, the lines held behind a receiver that raised go
      // with the next line.
      calm = true;
      while (handled.size() < arrived.size() && next < 2 * kLinesPerSequence) arrive("at the end");
      EXPECT_FALSE(nested) << "a line was handled inside another's receiver\n"
                           << ::testing::PrintToString(steps);
      ASSERT_EQ(handled, arrived) << ::testing::PrintToString(steps);
    }
  }
}

// A receiver that does not come back while the page goes on: at most the
// bound of lines wait, the rest are dropped and "Log atendimentos" says so
// once; those that waited are handled in their order. A later flood, once
// the queue has emptied, is said again.
TEST_F(ConsoleLineTest, AtMostTheBoundOfLinesWaitAndTheDropIsLoggedOnce) {
  std::vector<std::string> log;
  SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
  struct TDestino {
    ~TDestino() { SetLogAtendimentosDestino(nullptr); }
  } destino;
  engine_.config.logActive = false;  // thousands of lines
  constexpr int kBound = static_cast<int>(TConsoleMessageDispatcher::kMaxHeldLines);
  constexpr int kFlood = kBound + 50;
  std::vector<int> handled;
  int next = 0;
  window_.FOnNotificationCenter = [&](TTypeHeader, const std::string& value, TRAzaverObject*) {
    const int tag = std::stoi(value);
    handled.push_back(tag);
    if (tag % (kFlood + 1) == 0)  // the first line of a flood: the rest come while it is handled
      for (int i = 0; i < kFlood; ++i) window_.Chromium1ConsoleMessage(TaggedLine(next++));
  };
  const auto dropped = [&log] {
    return std::count_if(log.begin(), log.end(), [](const std::string& linha) {
      return linha.find("Linhas do console descartadas: mais de 1000 aguardavam enquanto uma era tratada") !=
             std::string::npos;
    });
  };
  for (int flood = 1; flood <= 2; ++flood) {
    SCOPED_TRACE("flood " + std::to_string(flood));
    handled.clear();
    const int first = next++;
    window_.Chromium1ConsoleMessage(TaggedLine(first));
    QCoreApplication::processEvents();
    std::vector<int> expected;
    for (int tag = first; tag <= first + kBound; ++tag) expected.push_back(tag);
    EXPECT_EQ(handled, expected);
    EXPECT_EQ(dropped(), flood) << ::testing::PrintToString(log);
  }
}

}  // namespace
}  // namespace tmx::test
