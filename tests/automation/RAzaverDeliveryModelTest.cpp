// Delivery of answers on the component, tried with sequences of page events
// against a model of the contacts' chats: every answer ends in its chat, at
// least once and never more than twice, and no answer keeps its contact
// waiting once the pages behave.
//
// The fake page answers as the web client and the automation script would:
// the lines a send writes come from running the program's own send script
// (ConfirmedSendScript) under node over a web client whose message gets
// each acknowledgement (1, 2, 3, 0 then 1, 0 then -1, -1) or whose call
// answers false; a page may also write nothing. A chat's report is built
// from the model's chat as the script's question builds it (only our
// messages the server has, after the contact's message asked about). A
// line the page writes may be lost, doubled or late; a loss may be recorded
// only after the next page wrote its lines; five contacts write, and time
// goes in steps of milliseconds to hours. A line may also come while the
// program handles another, behind more lines than the console window holds:
// the window drops it and says so, and each contact's message must still
// reach the program (the test answers each one as the conversation manager
// does). The component's clock is the test's; nothing waits on the
// machine's speed.
//
// TMX_DELIVERY_SEED=<n> replays one generated sequence; each failure names
// its sequence and seed. TMX_DELIVERY_SEEDS=<count> runs that many from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "AutomationFakes.h"
#include "automation/LogAtendimentos.h"
#include "automation/RAzaver.h"

namespace tmx::test {
namespace {

using std::chrono::milliseconds;

// What the web client does with a message the program sends.
enum class TFate {
  Ack1,
  Ack2,
  Ack3,
  Pending,        // ack 0, then 1 when it leaves (a Leave event)
  PendingFailed,  // ack 0, then -1 (a Leave event)
  GivenUp,        // ack -1 at once
  Refused,        // the call answers false
  SilentInChat,   // in the chat; the page writes nothing
  SilentLost,     // held in the page for good; the page writes nothing
  LateConfirm,    // in the chat; its confirmation is written only later (a Late event)
};
constexpr TFate kFates[] = {TFate::Ack1,    TFate::Ack2,         TFate::Ack3,         TFate::Pending,
                            TFate::PendingFailed, TFate::GivenUp, TFate::Refused, TFate::SilentInChat,
                            TFate::SilentLost,    TFate::LateConfirm};

// How a page answers the questions about chats.
enum class TAnswering {
  Truth,
  CannotTell,
  Never,
  Later,  // at the next Late event, while the page is still there
};

// What becomes of a console line the page writes (a confirmation, a
// refusal, a leave, a chat's report) on its way to the program.
enum class TLineFault {
  None,
  Lost,     // it never comes
  Doubled,  // it comes twice
  Late,     // it comes at the next Late event
  Dropped,  // it comes behind a flood of lines while another is handled: the console window drops it
};

struct TEvent {
  enum Kind {
    Write,     // a contact writes (reported when the page reports)
    Act,       // the page handles what it was given
    Leave,     // the oldest message the current page holds pending leaves it (or is given up)
    Loss,      // the page goes; a new page comes
    Time,      // time passes on the component's clock
    Late,      // confirmations held back reach the program; questions held back are answered
    Silence,   // the current page falls silent
    Stubborn,  // the page refuses every send through ten bounds, reporting; then no contact waits for it
    NoneWaits, // a check: every contact's message reached the program and no answer is left to leave
  } kind;
  int contact = 0;
  std::optional<TFate> fate;  // Act: the fate of the sends it handles (random when unset)
  TAnswering answering = TAnswering::Truth;
  bool ready = true;          // Act: the web client is ready from now on
  TAnswersInDoubt::TLossKind loss = TAnswersInDoubt::TLossKind::Crash;
  bool pendingReach = false;  // Loss: the messages held pending had left just before
  bool pendingKept = false;   // Loss: else the next page's web client keeps them pending (else drops them)
  bool silentNext = false;    // Loss: the new page is silent
  bool recordedLate = false;  // Loss: the new page acts and writes its lines before the loss is recorded
  TLineFault lineFault = TLineFault::None;  // Act, Leave: what becomes of the lines the page writes
  TLineFault reportFault = TLineFault::None;  // Write, Act: of the reports of unread chats (None or Dropped)
  long long ms = 0;           // Time

  explicit TEvent(Kind what) : kind(what) {}
};

TEvent EWrite(int contact) {
  TEvent event(TEvent::Write);
  event.contact = contact;
  return event;
}
TEvent EAct(std::optional<TFate> fate = TFate::Ack1, TAnswering answering = TAnswering::Truth, bool ready = true) {
  TEvent event(TEvent::Act);
  event.fate = fate;
  event.answering = answering;
  event.ready = ready;
  return event;
}
TEvent ETime(long long ms) {
  TEvent event(TEvent::Time);
  event.ms = ms;
  return event;
}
TEvent ELoss(TAnswersInDoubt::TLossKind kind = TAnswersInDoubt::TLossKind::Crash, bool silentNext = false,
             bool pendingReach = false, bool pendingKept = false) {
  TEvent event(TEvent::Loss);
  event.loss = kind;
  event.silentNext = silentNext;
  event.pendingReach = pendingReach;
  event.pendingKept = pendingKept;
  return event;
}
TEvent ELossKeepingPending() { return ELoss(TAnswersInDoubt::TLossKind::Reload, false, false, true); }
TEvent ELate() { return TEvent(TEvent::Late); }
TEvent EStubborn() { return TEvent(TEvent::Stubborn); }
TEvent ELeave() { return TEvent(TEvent::Leave); }
TEvent ELossRecordedLate() {
  TEvent event = ELoss();
  event.recordedLate = true;
  return event;
}
TEvent ELeaveLines(TLineFault fault) {
  TEvent event = ELeave();
  event.lineFault = fault;
  return event;
}
TEvent EActLines(TFate fate, TLineFault fault) {
  TEvent event = EAct(fate);
  event.lineFault = fault;
  return event;
}
TEvent EWriteReportDropped(int contact) {
  TEvent event = EWrite(contact);
  event.reportFault = TLineFault::Dropped;
  return event;
}
TEvent ENoneWaits() { return TEvent(TEvent::NoneWaits); }

struct TChatMessage {
  std::string id;
  bool fromMe = false;
  std::string body;
  int ack = 1;  // ours: -1 given up, 0 held in the page, 1 or more on the server
};

// A send the page holds pending (in its chat at ack 0).
struct THeld {
  std::string chat, id;
  std::vector<std::string> later;  // the lines it writes when it leaves or is given up (none once a loss passed)
  bool reaches = false;            // it leaves (else the web client gives it up)
};

// Which of our messages the program's question about a chat reports, by
// ack, and whether it says each one's ack: read from the question script
// itself, run under node over a chat holding one of each.
struct TScriptReport {
  std::set<int> acks;
  bool saysAck = false;
};
const TScriptReport& ScriptReport() {
  static const TScriptReport read = [] {
    FakeConsoleWindow page;
    page.GetSentMessages("5581900000001@c.us", {"false_x_1"}, "1");
    nlohmann::json chat = nlohmann::json::array({ChatText("do contato", 1, false)});
    for (int ack = -1; ack <= 3; ++ack) chat.push_back(ChatText("m" + std::to_string(ack), 10 + ack, true, ack));
    const nlohmann::json line =
        nlohmann::json::parse(AnswerSentMessages(page, "5581900000001@c.us", chat), nullptr, false);
    TScriptReport out;
    const nlohmann::json result = nlohmann::json::parse(line.is_object() ? line.value("result", "") : "", nullptr, false);
    EXPECT_TRUE(result.is_object() && result["messages"].is_array()) << "the question script under node: " << line;
    if (!result.is_object() || !result["messages"].is_array()) return out;
    for (const nlohmann::json& message : result["messages"]) {
      out.acks.insert(std::stoi(message.value("body", "m9").substr(1)));
      out.saysAck = out.saysAck || message.contains("ack");
    }
    return out;
  }();
  return read;
}

class DeliveryModelTest : public ::testing::Test {
 protected:
  static constexpr int kFirstContacts = 3;  // the contacts the first sequences wrote from
  static constexpr int kContacts = 5;

  void SetUp() override {
    App();
    // The floods' lines in "Log atendimentos" are not this test's to read.
    SetLogAtendimentosDestino([](const std::string&) {});
    TAutomationIntervals& intervals = AutomationIntervals();
    intervals.ResultObjectPauseMs = 0;
    intervals.InitializingPauseMs = 0;
    intervals.QrCodeStartPauseMs = 0;
    // The timers look at the component's clock at once; the bounds pass when the test moves it.
    intervals.DeliveryCheckBoundMs = 1;
    intervals.WebClientPollMs = 1;
    intervals.WebClientBoundMs = 30000;
    intervals.UnconfirmedPollMs = 1;
    intervals.UnconfirmedBoundMs = 30000;
    intervals.SendRetryMs = 1;
    intervals.SendRetryMaxMs = 4;
    SetRAzaverDialogs(&dialogs_);
    RAzaverParts().CreateConsole = [this] {
      auto console = std::make_unique<FakeConsoleWindow>();
      console_ = console.get();
      return std::unique_ptr<IConsoleWindow>(std::move(console));
    };
    RAzaverParts().CreateScriptHolder = [](std::function<void()>, TOnErroInternal) {
      return std::unique_ptr<IRAzaverJS>(std::make_unique<FakeScriptHolder>());
    };
    razaver_ = std::make_unique<RAzaver>(nullptr, [this] { return now_; });
    razaver_->Config().SetAutoDelay(0);
    razaver_->FormQrCodeStart(true);
    razaver_->Int_OnNotificationCenter(Th_Connected, {}, nullptr);
    razaver_->Int_OnNotificationCenter(Th_Initialized, {}, nullptr);
    razaver_->OnErroAndWarning = [](TObject*, const std::string& error, const std::string& info) {
      if (std::getenv("TMX_DELIVERY_TRACE") != nullptr) std::fprintf(stderr, "  log: %s | %s\n", error.c_str(), info.c_str());
    };
    // The conversation manager takes each contact's message the program is told of.
    razaver_->OnGetUnReadMessages = [this](const TChatList& chats) {
      for (const auto& chat : chats.FResult)
        if (chat && !chat->FMessages.empty() && chat->FMessages.back())
          arrived_.push_back(chat->FMessages.back()->FId);
    };
    chats_.clear();
    for (auto& list : unreported_) list.clear();
    arrived_.clear();
    covers_.clear();
    reached_.clear();
    answered_.clear();
    freshPage_ = false;
    given_.clear();
    held_.clear();
    late_.clear();
    lateQuestions_.clear();
    ready_ = true;
    silent_ = false;
    answers_ = 0;
    razaver_->ResendUnconfirmed();  // the first page has the script
    Pump();
    handled_ = 0;
    Act(EAct(std::nullopt));
  }

  void TearDown() override {
    razaver_.reset();
    RAzaverParts() = TRAzaverParts();
    SetRAzaverDialogs(nullptr);
    AutomationIntervals() = TAutomationIntervals();
    SetLogAtendimentosDestino(nullptr);
  }

  static std::string Chat(int contact) { return "55819000000" + std::to_string(10 + contact) + "@c.us"; }
  static std::string Number(int contact) { return "819000000" + std::to_string(10 + contact); }

  // The lines the program's send script writes for each fate, with "@T@"
  // for the send's tag: the ones written at once, and those written when
  // the message leaves or is given up.
  struct TLines {
    std::vector<std::string> now, later;
  };
  static const std::map<TFate, TLines>& FateLines() {
    static const std::map<TFate, TLines> lines = [] {
      const std::map<TFate, std::string> calls = {
          {TFate::Ack1, "Promise.resolve({ack:1})"},
          {TFate::Ack2, "Promise.resolve({ack:2})"},
          {TFate::Ack3, "Promise.resolve({ack:3})"},
          {TFate::Pending, "window.held(1)"},
          {TFate::PendingFailed, "window.held(-1)"},
          {TFate::GivenUp, "Promise.resolve({ack:-1})"},
          {TFate::Refused, "Promise.resolve(false)"},
      };
      // A held message's ack moves after the first lines are out; a
      // marker line tells the two apart.
      std::string script =
          "var window = globalThis;\n"
          "window.held = function (to) { var m = {ack: 0}; setTimeout(function () { console.log('@MOVED@'); "
          "m.ack = to; }, 100); return Promise.resolve(m); };\n";
      std::map<TFate, TLines> out;
      for (const auto& [fate, call] : calls) {
        const std::string tag = "@T" + std::to_string(static_cast<int>(fate)) + "@";
        script += ConfirmedSendScript(call, tag) + "\n";
        out[fate];
      }
      script += "setTimeout(function () { process.exit(0); }, 1500);\n";
      const std::string printed = RunJavaScript(script);
      bool moved = false;
      std::size_t at = 0;
      while (at < printed.size()) {
        std::size_t end = printed.find('\n', at);
        if (end == std::string::npos) end = printed.size();
        const std::string line = printed.substr(at, end - at);
        at = end + 1;
        if (line == "@MOVED@") {
          moved = true;
          continue;
        }
        for (auto& [fate, lines] : out) {
          const std::string tag = "@T" + std::to_string(static_cast<int>(fate)) + "@";
          const std::size_t found = line.find(tag);
          if (found == std::string::npos) continue;
          std::string general = line;
          general.replace(found, tag.size(), "@T@");
          (moved ? lines.later : lines.now).push_back(general);
        }
      }
      // A page whose script did not run (node failed) would write nothing, unnoticed.
      for (const auto& [fate, lines] : out) {
        const bool held = fate == TFate::Pending || fate == TFate::PendingFailed;
        if (lines.now.empty() || (held && lines.later.empty()))
          ADD_FAILURE() << "the send script under node wrote no lines for fate " << static_cast<int>(fate)
                        << ":\n" << printed;
      }
      return out;
    }();
    return lines;
  }

  static std::string WithTag(std::string line, const std::string& tag) {
    line.replace(line.find("@T@"), 3, tag);
    return line;
  }

  void Line(const std::string& line) {
    console_->ConsoleMessage(line);
    Pump();
  }
  // A line the page writes, on its way to the program through `fault`.
  void Deliver(const std::string& line, TLineFault fault) {
    switch (fault) {
      case TLineFault::None:
        Line(line);
        break;
      case TLineFault::Lost:
        break;
      case TLineFault::Doubled:
        Line(line);
        Line(line);
        break;
      case TLineFault::Late:
        late_.push_back(line);
        break;
      case TLineFault::Dropped:
        Flood(line);
        break;
    }
  }

  // While the program handles a line of the page (its handling lets events
  // in), the page writes more lines than the console window holds, `line`
  // last: the window drops it.
  void Flood(const std::string& line) {
    static const std::string kBattery = R"({"name":"getBatteryLevel","result":"{\"result\":50}"})";
    const int droppedBefore = console_->linesDropped;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, line] {
          for (std::size_t i = 0; i < TConsoleMessageDispatcher::kMaxHeldLines; ++i)
            console_->ConsoleMessage(kEmptyUnreadEnvelope);
          console_->ConsoleMessage(line);
        },
        Qt::QueuedConnection);
    Line(kBattery);
    EXPECT_EQ(console_->linesDropped, droppedBefore + 1) << where_ << ": the flood dropped no line of the page";
  }

  // Lets the component's queued steps and short timers run.
  void Pump() {
    for (int round = 0; round < 200 && razaver_->StepsOnTheirWay() > 0; ++round) SleepNoFreeze(1);
    SleepNoFreeze(2);
  }

  // The copies of `body` in the chats at ack `least` or more (0: those that
  // reach the contact or may yet; 1: those that did).
  int Copies(const std::string& body, int least = 0) const {
    int copies = 0;
    for (const auto& [chat, messages] : chats_)
      copies += static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const TChatMessage& m) {
        return m.fromMe && m.body == body && m.ack >= least;
      }));
    return copies;
  }
  TChatMessage* Message(const std::string& chat, const std::string& id) {
    for (TChatMessage& message : chats_[chat])
      if (message.id == id) return &message;
    return nullptr;
  }

  // The page reports the chats holding messages it has not reported yet;
  // asked, or on its first round, also those still unread (every message
  // of the contact's the program has not taken: it marks none read here).
  // The program answers each contact's message it is told of.
  void ReportUnreadChats(TLineFault fault = TLineFault::None, bool unreadToo = false) {
    unreadToo = std::exchange(freshPage_, false) || unreadToo;
    for (int contact = 0; contact < kContacts; ++contact) {
      const std::string chat = Chat(contact);
      std::vector<std::string> covered = std::exchange(unreported_[contact], {});
      if (unreadToo)
        for (const TChatMessage& message : chats_[chat])
          if (!message.fromMe && reached_.count(message.id) == 0 &&
              std::find(covered.begin(), covered.end(), message.id) == covered.end())
            covered.push_back(message.id);
      if (covered.empty()) continue;
      const std::string id = Newest(covered);
      covers_[id] = covered;
      const std::string line = UnreadReportLine(chat, id, "1");
      if (fault == TLineFault::Dropped) {
        Flood(line);
      } else {
        console_->ConsoleMessage(line);
      }
      AnswerWhatArrived();
      Pump();
    }
  }
  static std::string Newest(const std::vector<std::string>& ids) {
    const auto serial = [](const std::string& id) { return std::stoi(id.substr(id.rfind('_') + 1)); };
    return *std::max_element(ids.begin(), ids.end(),
                             [&](const std::string& a, const std::string& b) { return serial(a) < serial(b); });
  }
  // The conversation manager answers each contact's message the program
  // was told of, once (a report of a message it answered is a repeat).
  void AnswerWhatArrived() {
    for (const std::string& id : std::exchange(arrived_, {})) {
      const auto covered = covers_.find(id);
      if (covered != covers_.end()) reached_.insert(covered->second.begin(), covered->second.end());
      reached_.insert(id);
      if (!answered_.insert(id).second) continue;
      const int contact = std::stoi(id.substr(id.find("_c") + 2));
      const std::string body = "R" + std::to_string(++answers_);
      given_.push_back(body);
      razaver_->Send(Number(contact), body, "");
    }
  }

  // The chat's report as the script's question builds it.
  std::string ChatReport(const std::string& script, TAnswering answering) {
    static const std::regex chatOf(R"re(getAllMessagesInChat\("([^"]*)")re");
    static const std::regex anchorsOf(R"re(var anchors=(\[[^\]]*\]))re");
    static const std::regex checkOf(R"re(check:"([^"]*)")re");
    std::smatch chat, anchors, check;
    if (!std::regex_search(script, chat, chatOf) || !std::regex_search(script, anchors, anchorsOf) ||
        !std::regex_search(script, check, checkOf)) {
      ADD_FAILURE() << "a question the page cannot read: " << script.substr(0, 200);
      return {};
    }
    nlohmann::json report = {{"chat", chat[1].str()}, {"check", check[1].str()}};
    if (answering == TAnswering::CannotTell) {
      report["anchors"] = nullptr;
      report["messages"] = nullptr;
    } else {
      const std::vector<TChatMessage>& messages = chats_[chat[1].str()];
      const nlohmann::json asked = nlohmann::json::parse(anchors[1].str());
      nlohmann::json found = nlohmann::json::object();
      std::vector<std::size_t> places;
      for (std::size_t i = 0; i < messages.size(); ++i)
        for (const auto& id : asked)
          if (messages[i].id == id.get<std::string>()) {
            found[messages[i].id] = i;
            places.push_back(i);
          }
      nlohmann::json mine = nlohmann::json::array();
      const TScriptReport& reports = ScriptReport();
      for (std::size_t i = 0; i < messages.size(); ++i) {
        if (!messages[i].fromMe || reports.acks.count(std::min(messages[i].ack, 3)) == 0 ||
            std::none_of(places.begin(), places.end(), [i](std::size_t p) { return i > p; }))
          continue;
        mine.push_back({{"i", i}, {"type", "chat"}, {"body", messages[i].body}, {"caption", ""},
                        {"filename", ""}, {"lat", ""}, {"lng", ""}});
        if (reports.saysAck) mine.back()["ack"] = messages[i].ack;
      }
      report["anchors"] = found;
      report["messages"] = mine;
    }
    return nlohmann::json({{"name", "chatSentMessages"}, {"result", report.dump()}}).dump();
  }

  static std::string SendBody(const std::string& script) {
    static const std::regex bodyOf(R"re(sendMessageToID\("[^"]*","(R[0-9]+)"\))re");
    std::smatch body;
    return std::regex_search(script, body, bodyOf) ? body[1].str() : std::string();
  }
  static std::string SendChat(const std::string& script) {
    static const std::regex chatOf(R"re(sendMessageToID\("([^"]*)")re");
    std::smatch chat;
    return std::regex_search(script, chat, chatOf) ? chat[1].str() : std::string();
  }

  TFate RandomFate() {
    // Good pages most of the time, every fault now and then.
    static constexpr int kWeights[] = {30, 5, 5, 15, 8, 8, 5, 8, 8, 8};
    std::discrete_distribution<int> pick(std::begin(kWeights), std::end(kWeights));
    return kFates[pick(random_)];
  }

  // The page handles every run it has not handled yet.
  void Act(const TEvent& event) {
    if (silent_) return;
    if (event.ready) ready_ = true;
    // What it is given while it handles (the questions that follow its
    // answers) it handles in the same way, a few rounds at most.
    for (int round = 0; round < 3 && handled_ < console_->runs.size(); ++round) HandleRuns(event);
    if (ready_) ReportUnreadChats(event.reportFault);
  }

  void HandleRuns(const TEvent& event) {
    std::vector<ScriptRun> runs(console_->runs.begin() + static_cast<std::ptrdiff_t>(handled_), console_->runs.end());
    handled_ = console_->runs.size();
    bool askedReady = false;
    std::string readyTag;
    for (const ScriptRun& run : runs) {
      if (!run.sendTag.empty()) {
        const std::string body = SendBody(run.script), chat = SendChat(run.script);
        if (body.empty()) continue;  // a mark as read
        const TFate fate = event.fate ? *event.fate : RandomFate();
        if (std::getenv("TMX_DELIVERY_TRACE") != nullptr) std::fprintf(stderr, "  %s: fate %d\n", body.c_str(), static_cast<int>(fate));
        static const TLines kSilent;  // the page writes nothing
        const auto written = FateLines().find(fate);
        const TLines& lines = written == FateLines().end() ? kSilent : written->second;
        switch (fate) {
          case TFate::Ack1:
          case TFate::Ack2:
          case TFate::Ack3:
          case TFate::SilentInChat:
          case TFate::LateConfirm:
            chats_[chat].push_back({"true_" + body + "_" + std::to_string(++messageIds_), true, body});
            break;
          case TFate::Pending:
          case TFate::PendingFailed: {
            const std::string id = "true_" + body + "_" + std::to_string(++messageIds_);
            chats_[chat].push_back({id, true, body, 0});
            held_.push_back({chat, id, {}, fate == TFate::Pending});
            for (const std::string& line : lines.later) held_.back().later.push_back(WithTag(line, run.sendTag));
            break;
          }
          default:
            break;
        }
        if (fate == TFate::LateConfirm) {
          for (const std::string& line : FateLines().at(TFate::Ack1).now) late_.push_back(WithTag(line, run.sendTag));
          continue;
        }
        if (fate == TFate::SilentInChat || fate == TFate::SilentLost) continue;
        for (const std::string& line : lines.now) Deliver(WithTag(line, run.sendTag), event.lineFault);
        continue;
      }
      if (AsksWebClientReady(run)) {
        askedReady = true;
        static const std::regex tagOf(R"re(result:"([^"]*) ")re");
        std::smatch tag;
        if (std::regex_search(run.script, tag, tagOf)) readyTag = tag[1].str();
        continue;
      }
      if (run.script.find(R"(name:"unreadReported")") != std::string::npos) {
        AnswerUnreadAsk(run.script);
        continue;
      }
      if (run.script.find("getAllMessagesInChat(") != std::string::npos) {
        if (event.answering == TAnswering::Never) continue;
        if (event.answering == TAnswering::Later) {
          lateQuestions_.push_back(run.script);
          continue;
        }
        Deliver(ChatReport(run.script, ready_ ? event.answering : TAnswering::CannotTell), event.lineFault);
      }
    }
    // The page answers the last question whether its web client is ready.
    if (askedReady) Line(nlohmann::json({{"name", "webClientReady"}, {"result", readyTag + (ready_ ? " true" : " false")}}).dump());
  }

  // The program asked for a report of unread chats: the page reports them,
  // then writes the ask's tag (" failed" while its web client is not there).
  void AnswerUnreadAsk(const std::string& script) {
    static const std::regex tagOf(R"re(name:"unreadReported",result:"([^"]*)")re");
    std::smatch tag;
    if (!std::regex_search(script, tag, tagOf)) {
      ADD_FAILURE() << "an ask for unread chats the page cannot read: " << script.substr(0, 200);
      return;
    }
    if (ready_) ReportUnreadChats(TLineFault::None, true);
    Line(nlohmann::json({{"name", "unreadReported"}, {"result", tag[1].str() + (ready_ ? "" : " failed")}}).dump());
  }

  void Leave(TLineFault fault = TLineFault::None) {
    if (held_.empty()) return;
    THeld held = held_.front();
    held_.erase(held_.begin());
    if (TChatMessage* message = Message(held.chat, held.id)) message->ack = held.reaches ? 1 : -1;
    for (const std::string& line : held.later) Deliver(line, fault);
  }

  void Loss(const TEvent& event) {
    // What the web client held: it had left just before, or the next page's
    // web client keeps it (and watches it no more), or it is dropped.
    std::vector<THeld> kept;
    for (THeld& held : held_) {
      TChatMessage* message = Message(held.chat, held.id);
      if (message == nullptr) continue;
      if (event.pendingReach && held.reaches) {
        message->ack = 1;
      } else if (event.pendingKept) {
        held.later.clear();
        kept.push_back(held);
      } else {
        message->ack = -1;
      }
    }
    held_ = std::move(kept);
    freshPage_ = true;  // the next page's first round reports every chat still unread
    lateQuestions_.clear();  // a page that went answers nothing more
    handled_ = console_->runs.size();  // what the page that went was given stays unhandled
    silent_ = event.silentNext;
    if (event.recordedLate && !silent_) {
      // The next page is there first: it reports, is handed answers as if
      // it were the one that went, and writes its lines; then the loss is
      // recorded and it gets the script again.
      ready_ = true;
      Act(EAct(std::nullopt));
    }
    razaver_->PageLost(event.loss);
    Pump();
    ready_ = false;
    razaver_->ResendUnconfirmed();
    Pump();
  }

  void Apply(const TEvent& event) {
    switch (event.kind) {
      case TEvent::Write: {
        const std::string id = "false_c" + std::to_string(event.contact) + "_" + std::to_string(++messageIds_);
        chats_[Chat(event.contact)].push_back({id, false, "1"});
        unreported_[event.contact].push_back(id);
        if (ready_ && !silent_) ReportUnreadChats(event.reportFault);
        break;
      }
      case TEvent::Act:
        Act(event);
        break;
      case TEvent::Leave:
        if (!silent_) Leave(event.lineFault);
        break;
      case TEvent::Loss:
        Loss(event);
        break;
      case TEvent::Time:
        now_ += milliseconds(event.ms);
        Pump();
        break;
      case TEvent::Late:
        for (const std::string& line : std::exchange(late_, {})) Line(line);
        for (const std::string& script : std::exchange(lateQuestions_, {})) Line(ChatReport(script, TAnswering::Truth));
        break;
      case TEvent::Silence:
        silent_ = true;
        break;
      case TEvent::Stubborn:
        Stubborn();
        break;
      case TEvent::NoneWaits:
        for (int contact = 0; contact < kContacts; ++contact) {
          EXPECT_EQ(razaver_->AnswersNotLeft(Chat(contact)), 0)
              << where_ << ": " << Chat(contact) << " still waits once the page answered what it was asked";
          ExpectMessagesReached(contact, "once the page answered what it was asked");
        }
        break;
    }
  }

  // Each message the contact wrote reached the program (and so was answered).
  void ExpectMessagesReached(int contact, const std::string& when) {
    for (const TChatMessage& message : chats_[Chat(contact)])
      EXPECT_TRUE(message.fromMe || reached_.count(message.id) != 0)
          << where_ << ": " << Chat(contact) << "'s message " << message.id << " had not reached the program " << when;
  }
  bool MessagesReached() const {
    for (const auto& [chat, messages] : chats_)
      for (const TChatMessage& message : messages)
        if (!message.fromMe && reached_.count(message.id) == 0) return false;
    return true;
  }

  // The page refuses every send (the web client gives each up) through ten
  // times the bound, reporting all along: then no contact's conversation
  // waits for an answer (what the conversation manager asks).
  void Stubborn() {
    if (silent_) return;
    const TEvent refuse = EAct(TFate::GivenUp);
    for (int round = 0; round < 10; ++round) {
      Apply(refuse);
      Apply(ETime(AutomationIntervals().UnconfirmedBoundMs + 1));
      // It answers at each round that it is there (a page that says nothing
      // at all is the conversation manager's to give up).
      Line(nlohmann::json({{"name", "webClientReady"}, {"result", "0 true"}}).dump());
      Apply(refuse);
    }
    for (int contact = 0; contact < kContacts; ++contact)
      EXPECT_EQ(razaver_->AnswersNotLeft(Chat(contact)), 0)
          << where_ << ": " << Chat(contact) << " waits for a page that refuses every send";
  }

  // Never a third copy, at any step.
  void ExpectAtMostTwice(const std::string& where) {
    if (std::getenv("TMX_DELIVERY_TRACE") != nullptr) {
      std::string copies;
      for (const std::string& body : given_) copies += " " + body + "x" + std::to_string(Copies(body));
      std::fprintf(stderr, "%s: runs %zu,%s\n", where.c_str(), console_->runs.size(), copies.c_str());
      for (std::size_t i = traced_; i < console_->runs.size(); ++i)
        std::fprintf(stderr, "    run %zu [%s]: %.90s\n", i, console_->runs[i].sendTag.c_str(), console_->runs[i].script.c_str());
      traced_ = console_->runs.size();
    }
    for (const std::string& body : given_) EXPECT_LE(Copies(body), 2) << where << ": " << body;
  }

  // The pages behave from now on: every answer ends in its chat, and none
  // keeps its contact waiting.
  void Settle(const std::string& where) {
    if (silent_) Apply(ELoss());
    const TEvent act = EAct(TFate::Ack1);
    for (int contact = 0; contact < kContacts; ++contact)
      if (!chats_[Chat(contact)].empty()) Apply(EWrite(contact));
    bool done = false;
    for (int round = 0; round < 60 && !done; ++round) {
      Apply(act);
      while (!held_.empty()) Leave();
      Apply(act);
      Apply(ETime(AutomationIntervals().UnconfirmedBoundMs));
      Apply(act);
      done = razaver_->StepsOnTheirWay() == 0 && MessagesReached() &&
             std::all_of(given_.begin(), given_.end(), [&](const std::string& body) { return Copies(body, 1) >= 1; });
      for (int contact = 0; contact < kContacts; ++contact)
        done = done && razaver_->AnswersNotLeft(Chat(contact)) == 0;
      ExpectAtMostTwice(where + ", settling round " + std::to_string(round));
      // A contact writes again now and then (not in the last rounds: what he is answered must go).
      if (!done && round % 10 == 9 && round < 50)
        for (int contact = 0; contact < kContacts; ++contact) Apply(EWrite(contact));
    }
    for (const std::string& body : given_) {
      EXPECT_GE(Copies(body, 1), 1) << where << ": " << body << " never reached its chat";
      EXPECT_LE(Copies(body), 2) << where << ": " << body;
    }
    for (int contact = 0; contact < kContacts; ++contact) {
      EXPECT_EQ(razaver_->AnswersNotLeft(Chat(contact)), 0) << where << ": " << Chat(contact) << " still waits";
      ExpectMessagesReached(contact, "at the end: it was never answered");
    }
  }

  void Run(const std::vector<TEvent>& events, const std::string& where) {
    where_ = where;
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (std::getenv("TMX_DELIVERY_TRACE") != nullptr)
        std::fprintf(stderr, "event %zu: kind %d contact %d answering %d ready %d loss late %d kept %d silent %d line %d report %d ms %lld\n", i,
                     static_cast<int>(events[i].kind), events[i].contact, static_cast<int>(events[i].answering),
                     events[i].ready, events[i].recordedLate, events[i].pendingKept, events[i].silentNext,
                     static_cast<int>(events[i].lineFault), static_cast<int>(events[i].reportFault), events[i].ms);
      Apply(events[i]);
      ExpectAtMostTwice(where + ", step " + std::to_string(i));
    }
    Settle(where);
  }

  std::vector<TEvent> Generate(unsigned seed) {
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    // What the first sequences did not walk is drawn apart, so each seed
    // keeps the sequence it had and gains only these.
    std::mt19937 other(seed ^ 0x5bd1e995u);
    const auto wider = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(other) < percent; };
    // The faults of the console's lines and a loss recorded late, drawn
    // apart again for the same reason.
    std::mt19937 lines(seed ^ 0x9e3779b9u);
    const auto lineChance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(lines) < percent; };
    const auto lineFault = [&] {
      constexpr TLineFault kFaults[] = {TLineFault::Lost, TLineFault::Doubled, TLineFault::Late};
      return lineChance(20) ? kFaults[std::uniform_int_distribution<int>(0, 2)(lines)] : TLineFault::None;
    };
    // A line dropped at the console's bound, drawn apart again.
    std::mt19937 drops(seed ^ 0x85ebca6bu);
    const auto dropChance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(drops) < percent; };
    const auto withDrops = [&](TEvent event) {
      if ((event.kind == TEvent::Act || event.kind == TEvent::Leave) && event.lineFault == TLineFault::None &&
          dropChance(6))
        event.lineFault = TLineFault::Dropped;
      if ((event.kind == TEvent::Act || event.kind == TEvent::Write) && dropChance(6))
        event.reportFault = TLineFault::Dropped;
      return event;
    };
    std::vector<TEvent> events;
    const int steps = std::uniform_int_distribution<int>(10, 40)(random);
    for (int i = 0; i < steps; ++i) {
      const int pick = std::uniform_int_distribution<int>(0, 99)(random);
      TEvent event(TEvent::Act);
      if (pick < 20) {
        event = EWrite(std::uniform_int_distribution<int>(0, kFirstContacts - 1)(random));
        if (wider(20)) event.contact = std::uniform_int_distribution<int>(kFirstContacts, kContacts - 1)(other);
      } else if (pick < 50) {
        constexpr TAnswering kOther[] = {TAnswering::CannotTell, TAnswering::Never, TAnswering::Later};
        event.answering = chance(70) ? TAnswering::Truth : kOther[std::uniform_int_distribution<int>(0, 2)(random)];
        event.ready = chance(80);
        event.lineFault = lineFault();
      } else if (pick < 58) {
        event = ELeave();
        event.lineFault = lineFault();
      } else if (pick < 70) {
        event = ELoss();
        constexpr TAnswersInDoubt::TLossKind kinds[] = {TAnswersInDoubt::TLossKind::Crash,
                                                        TAnswersInDoubt::TLossKind::Reload,
                                                        TAnswersInDoubt::TLossKind::SessionDropped};
        event.loss = kinds[std::uniform_int_distribution<int>(0, 2)(random)];
        event.pendingReach = chance(50);
        event.silentNext = chance(20);
        event.pendingKept = !event.pendingReach && wider(50);
        event.recordedLate = lineChance(25);
      } else if (pick < 90) {
        event = ETime(0);
        constexpr long long lengths[] = {50, 1000, 11000, 31000, 3600000};
        event.ms = lengths[std::uniform_int_distribution<int>(0, 4)(random)];
        if (event.ms == 3600000 && wider(30)) event.ms = 5 * 3600000LL;  // past an hour
      } else if (pick < 96) {
        event = ELate();
      } else {
        event = TEvent(TEvent::Silence);
      }
      events.push_back(withDrops(event));
      // A page that refuses every send for a while (its contacts must not wait for it).
      if (wider(4)) events.push_back(EStubborn());
    }
    return events;
  }

  ScopedEngine engine_;
  FakeDialogs dialogs_;
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
  FakeConsoleWindow* console_ = nullptr;
  std::unique_ptr<RAzaver> razaver_;
  std::mt19937 random_{1};

  std::map<std::string, std::vector<TChatMessage>> chats_;  // the server's chats
  std::vector<std::string> unreported_[kContacts];          // contacts' messages no page has reported
  std::vector<std::string> given_;                          // the answers' texts, in order
  std::vector<THeld> held_;                                 // sends the current page holds pending
  std::vector<std::string> late_;                           // confirmations held back
  std::vector<std::string> lateQuestions_;                  // questions about chats held back
  bool freshPage_ = false;                                  // a new page that has not reported yet
  std::vector<std::string> arrived_;                        // contacts' messages the program was told of, not taken yet
  std::map<std::string, std::vector<std::string>> covers_;  // a reported message -> the messages its report covered
  std::set<std::string> reached_;                           // contacts' messages the program was told of
  std::set<std::string> answered_;                          // those the conversation manager answered
  std::size_t handled_ = 0;                                 // the page's runs handled so far
  std::size_t traced_ = 0;
  std::string where_;
  bool ready_ = true, silent_ = false;
  int answers_ = 0, messageIds_ = 0;
};


// Named sequences: the rows of the table of losses, and the faults found
// before (each gave a third copy, or none, or held its contact for good).
TEST_F(DeliveryModelTest, NamedSequences) {
  using K = TAnswersInDoubt::TLossKind;
  constexpr long long kHours = 3 * 3600 * 1000LL;
  struct Case {
    const char* what;
    std::vector<TEvent> events;
  };
  const Case cases[] = {
      {"crash, back at once", {EWrite(0), EAct(), ELoss(), EAct()}},
      {"crash, back hours later", {EWrite(0), EAct(), ELoss(), ETime(kHours), EAct()}},
      {"crash, back hours later, another contact answered meanwhile",
       {EWrite(0), EAct(), ELoss(), EWrite(1), ETime(kHours), EAct()}},
      {"a reload whose new page loads late", {EWrite(0), EAct(), ELoss(K::Reload), EAct(TFate::Ack1, TAnswering::Truth, false), ETime(31000), EAct()}},
      {"a new session long after", {EWrite(0), EAct(), ELoss(K::SessionDropped), ETime(kHours), EAct()}},
      {"a send held, then a crash", {EWrite(0), EAct(TFate::Pending), ELoss(), EAct()}},
      {"a send held, then a crash after it left", {EWrite(0), EAct(TFate::Pending), ELoss(K::Crash, false, true), EAct()}},
      {"the old page's late confirmation", {EWrite(0), EAct(TFate::LateConfirm), ELoss(), ELate(), EAct()}},
      {"two losses in a row", {EWrite(0), EAct(), ELoss(), ELoss(K::Reload), EAct()}},
      // One confirmed answer, three losses, each new page silent about the chat past the check's bound.
      {"three losses, each new page silent past the check's bound",
       {EWrite(0), EAct(), ELoss(), EAct(TFate::Ack1, TAnswering::Never), ETime(11000), EAct(),
        ELoss(), EAct(TFate::Ack1, TAnswering::Never), ETime(11000), EAct(),
        ELoss(), EAct(TFate::Ack1, TAnswering::Never), ETime(11000), EAct()}},
      {"three losses, each new page silent for good",
       {EWrite(0), EAct(), ELoss(K::Crash, true), ETime(31000), ELoss(K::Reload, true), ETime(31000),
        ELoss(K::SessionDropped, true), ETime(31000)}},
      // The check ends at its bound and sends again; the chat's report, late, shows both copies.
      {"a chat's report after its check ended",
       {EWrite(0), EAct(), ELoss(), EAct(TFate::Ack1, TAnswering::Later), ETime(11000), EAct(), ELate(),
        ELoss(), EAct(TFate::Ack1, TAnswering::Never), ETime(11000), EAct()}},
      {"the web client gives the send up at once", {EWrite(0), EAct(TFate::GivenUp), ETime(50), EAct()}},
      {"the web client gives the send up after holding it", {EWrite(0), EAct(TFate::PendingFailed), ELeave(), ETime(50), EAct()}},
      {"a send neither confirmed nor refused, the page reporting",
       {EWrite(0), EAct(TFate::SilentLost), EWrite(1), EAct(), ETime(31000), EAct(), ETime(31000), EAct()}},
      {"a send in the chat, never confirmed", {EWrite(0), EAct(TFate::SilentInChat), EWrite(1), EAct(), ETime(31000), EAct()}},
      {"a send held pending for good, the page reporting",
       {EWrite(0), EAct(TFate::Pending), EWrite(1), EAct(), ETime(31000), EAct(), ETime(3600000), EAct()}},
      {"a loss recorded after the next page wrote its lines",
       {EWrite(0), EAct(), EWrite(1), ELossRecordedLate(), EAct(), EWrite(2), ELossRecordedLate(), EAct()}},
      {"a confirmation lost", {EWrite(0), EActLines(TFate::Ack1, TLineFault::Lost), ETime(31000), EAct()}},
      {"a confirmation doubled", {EWrite(0), EActLines(TFate::Ack1, TLineFault::Doubled), EWrite(0), EAct()}},
      {"a refusal doubled", {EWrite(0), EActLines(TFate::GivenUp, TLineFault::Doubled), ETime(50), EAct()}},
      {"a confirmation late, after a loss", {EWrite(0), EActLines(TFate::Ack1, TLineFault::Late), ELoss(), ELate(), EAct()}},
      {"a leave lost", {EWrite(0), EAct(TFate::Pending), ELeaveLines(TLineFault::Lost), ETime(31000), EAct()}},
      {"a chat's report doubled after a loss",
       {EWrite(0), EAct(), ELoss(), EActLines(TFate::Ack1, TLineFault::Doubled), ETime(11000), EAct()}},
      {"five contacts, hours apart",
       {EWrite(0), EWrite(1), EWrite(2), EWrite(3), EWrite(4), EAct(TFate::Pending), ETime(5 * 3600000LL), ELoss(),
        EAct(), EWrite(4), ETime(3600000), EAct()}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Run(c.events, c.what);
  }
}

// The faults the generated sequences and the exhaustive check found: an
// answer lost while its page lived (two copies to the page, neither
// confirmed nor refused, its chat lacking both: nothing went again), a
// copy the web client kept pending over each loss counted absent on every
// next page (four copies after three losses), a page that refuses every
// send holding its contact's conversation for good, a send the page
// confirmed pending once its bound had passed holding it for good, a line
// about an earlier attempt taken for the copy sent since (a third copy), a
// copy held pending and given up with its line late (lost).
TEST_F(DeliveryModelTest, FaultsFoundBefore) {
  const struct {
    unsigned seed;
    const char* what;
  } seeds[] = {
      {736, "two copies never confirmed, the chat lacking both"},
      {483, "a send confirmed pending after its bound had released it, held for good"},
      {9025, "a refusal that came again after the answer went again, taken for the copy sent since"},
      {1035, "a copy held pending, given up by the web client with its line late: lost"},
  };
  for (const auto& found : seeds) {
    TearDown();
    SetUp();
    random_.seed(found.seed);
    Run(Generate(found.seed), "seed " + std::to_string(found.seed) + " (" + found.what + ")");
  }
  const struct {
    const char* what;
    std::vector<TEvent> events;
  } cases[] = {
      {"each copy kept pending over three losses",
       {EWrite(0), EAct(TFate::Pending), ELossKeepingPending(), EAct(TFate::Pending), ELossKeepingPending(),
        EAct(TFate::Pending), ELossKeepingPending(), EAct(TFate::Pending)}},
      {"a copy kept pending over a loss, given up on the next page",
       {EWrite(0), EAct(TFate::PendingFailed), ELossKeepingPending(), EAct(), ELeave(), EAct()}},
      {"two copies silent in their page, the chat lacking both",
       {EWrite(0), EAct(TFate::SilentLost), EWrite(1), EAct(), ETime(31000), EAct(TFate::SilentLost),
        ETime(31000), EAct(), EWrite(0), EAct(), ETime(31000), EAct()}},
      {"a page that refuses every send", {EWrite(0), EStubborn(), EWrite(1), EStubborn()}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Run(c.events, c.what);
  }
}

// A line the page wrote, dropped at the console window's bound in a flood
// of lines, is asked of the page again at once: once the page has answered
// what it was asked, with no time passing (no bound to wait for), each
// contact's message has reached the program and his answers have left.
TEST_F(DeliveryModelTest, ALineDroppedAtTheConsolesBoundIsAskedOfThePageAgainAtOnce) {
  using L = TLineFault;
  const struct {
    const char* what;
    std::vector<TEvent> events;
  } cases[] = {
      {"a contact's message dropped", {EWriteReportDropped(0), EAct(), ENoneWaits()}},
      {"a contact's message dropped, another contact's answered meanwhile",
       {EWrite(1), EWriteReportDropped(0), EWrite(1), EAct(), ENoneWaits()}},
      {"a confirmation dropped", {EWrite(0), EActLines(TFate::Ack1, L::Dropped), EAct(), ENoneWaits()}},
      {"a confirmation of a held send dropped",
       {EWrite(0), EActLines(TFate::Pending, L::Dropped), ELeave(), EAct(), ENoneWaits()}},
      {"a refusal dropped", {EWrite(0), EActLines(TFate::Refused, L::Dropped), EAct(), EAct(), ENoneWaits()}},
      {"a send given up at once, its line dropped",
       {EWrite(0), EActLines(TFate::GivenUp, L::Dropped), EAct(), EAct(), ENoneWaits()}},
      {"a leave dropped", {EWrite(0), EAct(TFate::Pending), ELeaveLines(L::Dropped), EAct(), ENoneWaits()}},
      {"a held send given up, its line dropped",
       {EWrite(0), EAct(TFate::PendingFailed), ELeaveLines(L::Dropped), EAct(), EAct(), ENoneWaits()}},
      {"a chat's report dropped in the check after a loss",
       {EWrite(0), EAct(), ELoss(), EWrite(1), EActLines(TFate::Ack1, L::Dropped), EAct(), EAct(), ENoneWaits()}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Run(c.events, c.what);
  }
}

TEST_F(DeliveryModelTest, GeneratedSequences) {
  const char* replay = std::getenv("TMX_DELIVERY_SEED");
  // TMX_DELIVERY_SEEDS=<n> runs n seeds from TMX_DELIVERY_SEED (or 1): a
  // deep run, in shards; the test command runs the first 40.
  const char* deep = std::getenv("TMX_DELIVERY_SEEDS");
  const unsigned first = replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : 1;
  const unsigned count = deep ? static_cast<unsigned>(std::strtoul(deep, nullptr, 10)) : replay ? 1 : 40;
  for (unsigned seed = first; seed < first + count; ++seed) {
    TearDown();
    SetUp();
    random_.seed(seed);
    const std::string where = "seed " + std::to_string(seed) + " (TMX_DELIVERY_SEED=" + std::to_string(seed) + ")";
    std::printf("delivery sequence: %s\n", where.c_str());
    Run(Generate(seed), where);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tmx::test
