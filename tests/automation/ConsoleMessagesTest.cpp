#include "automation/ConsoleMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include <QThread>

#include "AutomationFakes.h"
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
  PumpUntil([&] { return order.size() == 5; });
  engine.join();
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
        PumpUntil([&] { return arrived >= waitFor; });
      }
      order.push_back(value);
      if (row.firstRaises && order.size() == 1) throw Exception("falhou");
    };
    AutomationIntervals().ResultObjectPauseMs = row.readingPauses ? 5 : 0;
    if (row.readingPauses && !row.receiverRuns)
      for (; posted < lines.size(); ++posted) post(lines[posted]);
    window_.Chromium1ConsoleMessage(lines[0]);
    PumpUntil([&] { return order.size() == lines.size(); });
    EXPECT_EQ(order, expected) << row.what;
    EXPECT_EQ(errors_.size(), row.firstRaises ? 1u : 0u) << row.what;
  }
}

}  // namespace
}  // namespace tmx::test
