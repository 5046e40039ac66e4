// Test support of the chatbot's logic: the automation component with a fake
// console window (a test injects console lines as the web client writes them)
// and builders of the unread-messages lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/BotDialogo.h"
#include "automation/RAzaver.h"
#include "automation/RAzaverUtils.h"
#include "tests/automation/AutomationFakes.h"

namespace tmx::test {

// One chat of an unread-messages report.
struct ChatSpec {
  std::string id;    // the chat id, also the sender id unless senderId is set
  std::string body;  // first message's text
  double t = 1;      // first message's timestamp
  std::string messageId = {};  // first message's id (none when empty)
  std::string pushname = "Contato";
  bool isGroup = false;
  bool isMyContact = false;
  bool noMessages = false;  // the chat carries no message
  bool noSender = false;    // the message carries no sender
  std::string formattedName = "+55 81 9000-0000";
  double lat = 0, lng = 0;
  // Messages of the chat after the first one, oldest first.
  struct Later {
    std::string body;
    double t;
    std::string messageId;
  };
  std::vector<Later> later = {};
};

// The console line of an unread-messages report holding `chats`.
inline std::string UnreadMessagesLine(const std::vector<ChatSpec>& chats) {
  nlohmann::json result = nlohmann::json::array();
  for (const ChatSpec& c : chats) {
    nlohmann::json chat = {{"id", c.id}, {"isGroup", c.isGroup}};
    if (!c.noMessages) {
      const auto message = [&c](const std::string& body, double t, const std::string& id) {
        nlohmann::json m = {{"body", body}, {"t", t}, {"lat", c.lat}, {"lng", c.lng}};
        if (!id.empty()) m["id"] = id;
        if (!c.noSender)
          m["sender"] = {{"id", c.id},
                         {"pushname", c.pushname},
                         {"formattedName", c.formattedName},
                         {"isMyContact", c.isMyContact}};
        return m;
      };
      chat["messages"] = nlohmann::json::array({message(c.body, c.t, c.messageId)});
      for (const ChatSpec::Later& l : c.later) chat["messages"].push_back(message(l.body, l.t, l.messageId));
    }
    result.push_back(chat);
  }
  const nlohmann::json inner = {{"result", result}};
  return nlohmann::json({{"name", "getUnreadMessages"}, {"result", inner.dump()}}).dump();
}

// A phone's chat id ("5581900000007@c.us" for 7).
inline std::string ContactId(int n) {
  return std::to_string(5581900000000LL + n) + "@c.us";
}

// The automation component logged in through a fake console window, with
// its delays switched off.
class AutomationSession {
 public:
  AutomationSession() {
    App();
    TAutomationIntervals& intervals = AutomationIntervals();
    intervals.ResultObjectPauseMs = 0;
    intervals.InitializingPauseMs = 0;
    intervals.QrCodeStartPauseMs = 0;
    intervals.DestroyTimerMs = 1;
    SetRAzaverDialogs(&dialogs);
    RAzaverParts().CreateConsole = [this] {
      auto console = std::make_unique<FakeConsoleWindow>();
      this->console = console.get();
      return std::unique_ptr<IConsoleWindow>(std::move(console));
    };
    RAzaverParts().CreateScriptHolder = [](std::function<void()>, TOnErroInternal) {
      return std::unique_ptr<IRAzaverJS>(std::make_unique<FakeScriptHolder>());
    };
    Restart();
  }
  // The component anew, logged in (a row of a table that must not inherit
  // what the last row left with it).
  void Restart() {
    razaver.reset();
    razaver = std::make_unique<RAzaver>();
    razaver->Config().SetAutoDelay(0);  // as the chatbot's main window stores it
    razaver->OnErroAndWarning = [this](TObject*, const std::string& error, const std::string& info) {
      refusals.push_back(error + "|" + info);
    };
    razaver->FormQrCodeStart(true);
    razaver->Int_OnNotificationCenter(Th_Connected, {}, nullptr);
    razaver->Int_OnNotificationCenter(Th_Initialized, {}, nullptr);
    console->runs.clear();
  }
  ~AutomationSession() {
    razaver.reset();
    RAzaverParts() = TRAzaverParts();
    SetRAzaverDialogs(nullptr);
    AutomationIntervals() = TAutomationIntervals();
  }

  // The web client reports chats with unread messages.
  void Report(const std::vector<ChatSpec>& chats) { console->ConsoleMessage(UnreadMessagesLine(chats)); }

  // Lets the sends reach the console window until `count` scripts have run.
  bool WaitForScripts(std::size_t count) {
    const bool reached = PumpUntil([&] { return console->runs.size() >= count; });
    SleepNoFreeze(2);  // and nothing more arrives
    return reached && console->runs.size() == count;
  }

  // The scripts run so far whose text contains `needle`.
  std::vector<std::string> ScriptsWith(const std::string& needle) const {
    std::vector<std::string> out;
    for (const ScriptRun& run : console->runs)
      if (run.script.find(needle) != std::string::npos) out.push_back(run.script);
    return out;
  }

  ScopedEngine engine;
  FakeDialogs dialogs;
  FakeConsoleWindow* console = nullptr;
  std::unique_ptr<RAzaver> razaver;
  std::vector<std::string> refusals;
};

// The main window's log memo and status label, as a test reads them.
class LogSink : public IBotLog {
 public:
  void AdicionarLinha(const std::string& linha) override { linhas.push_back(linha); }
  void SubstituirTexto(const std::string& texto) override { linhas = {texto}; }
  void MostrarStatus(const std::string& texto) override { status = texto; }

  std::vector<std::string> linhas;
  std::string status = "OFFLINE";
};

}  // namespace tmx::test
