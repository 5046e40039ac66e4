// The delivery of answers as a state machine, checked exhaustively: every
// sequence of page events up to a bound, from two answers to one contact
// over as many pages as the sequence makes, each state judged against a
// model of the contact's chat (what the web client holds, and at which
// ack), never against the delivery class's own records:
//   - at most two copies of an answer are ever in the chat (at ack 0 or
//     more: they reach the contact or may yet), and one unless a chat could
//     not show the first (a check after a loss ended without its report);
//   - from every state, once the page behaves, every answer ends in the chat
//     (ack 1 or more), nothing is kept for the contact, and his place is
//     freed: the conversation manager itself (TBotManager, wired to the
//     delivery as the program wires it) closes his conversation;
//   - a page that refuses every send for an hour holds no contact's place
//     (the conversation manager frees it within the hour), and the
//     operator is told once per answer given up.
// The glue is the component's own: what RAzaver does with each page event
// is a single call of the delivery class here too (Due, Sending, Confirm,
// Left, Refused, PageLost, PageBack, SettleReport, AfterReport, GoesNow,
// PastTheirBound, Release), and what it tells the manager (an answer left,
// the page back, a report of unread chats delivered) it tells here. The
// manager runs while the place is judged: from the state reached, the
// contact's conversation is open, and each step of time ends its interval.
// States already judged at the same remaining depth are not walked again.
// TMX_DELIVERY_DEPTH=<n> walks to another depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "AutomationFakes.h"
#include "app/BotManager.h"
#include "automation/LogAtendimentos.h"
#include "automation/RAzaverClasses.h"
#include "automation/RAzaverDelivery.h"

namespace tmx::test {
namespace {

using TTag = TAnswersInDoubt::TTag;
using Clock = std::chrono::steady_clock;

constexpr int kAnswers = 2;
constexpr long long kStepMs = 31000;  // past the bound of a send, of a check and of every retry's wait
// The conversation's interval: a step of time ends it.
constexpr int kInactivityMs = static_cast<int>(kStepMs);
const std::string kChat = "5581900000001@c.us";
const std::string kAnchor = "false_c_1";

// The time the world being stepped reads (its own, set before each step).
Clock::time_point gNow;

enum class E {
  Give,          // the contact is answered (one more answer, two at most)
  Ack1,          // the page takes the oldest send: in the chat at ack 1, confirmed
  Ack1Late,      // ... its confirmation line comes late (at a Late event)
  Ack1Twice,     // ... its confirmation line comes twice
  Pending,       // ... held at ack 0, confirmed pending
  Refused,       // ... refused (the call fails or answers false, or ack -1 at once)
  RefusedTwice,  // ... refused, and its refusal line comes again late (at a Late event)
  Silent,        // ... never made, and no line
  InChatNoLine,  // ... in the chat at ack 1, its line lost
  Leave,         // the oldest message held leaves (ack 1; the page that watches it says so)
  LeaveFail,     // the oldest message held is given up (ack -1; the page that watches it says so)
  LeaveFailLost, // ... given up, and the line saying so is lost
  LossKeep,      // the page goes (crash, reload, new session); the next web client keeps what it held
  LossDrop,      // the page goes; the next web client drops what it held
  CheckTells,    // the check after a loss gets the chat's report
  CheckSilent,   // the check after a loss never gets it (its bound passes)
  Ask,           // the contact writes: his chat is asked about what the page confirmed
  Answer,        // the oldest question about the chat is answered
  CannotTell,    // the oldest question is answered: the chat cannot tell
  Late,          // the lines held back come
  Time,          // time passes every bound (a send the page has not taken by then it never takes)
  HourRefusing,  // an hour passes in which the page refuses every send
};
constexpr E kEvents[] = {E::Give,   E::Ack1,     E::Ack1Late,   E::Ack1Twice,   E::Pending,  E::Refused,
                         E::RefusedTwice, E::Silent, E::InChatNoLine, E::Leave, E::LeaveFail, E::LeaveFailLost,
                         E::LossKeep, E::LossDrop,
                         E::CheckTells, E::CheckSilent, E::Ask, E::Answer,      E::CannotTell, E::Late,
                         E::Time,   E::HourRefusing};
// The events in which the page takes the oldest send it was given, each
// with its fate (Ack1 to InChatNoLine).
bool TakesASend(E event) { return event >= E::Ack1 && event <= E::InChatNoLine; }

const char* Name(E event) {
  static const char* const kNames[] = {"Give",     "Ack1",       "Ack1Late",    "Ack1Twice", "Pending",
                                       "Refused",  "RefusedTwice", "Silent",   "InChatNoLine", "Leave",
                                       "LeaveFail", "LeaveFailLost", "LossKeep", "LossDrop",   "CheckTells",  "CheckSilent", "Ask",
                                       "Answer",   "CannotTell", "Late",        "Time",      "HourRefusing"};
  return kNames[static_cast<int>(event)];
}

// What the fault switches put back, to show that the check finds each.
struct TPutBack {
  bool reportDropsPending = false;  // a chat's report leaves out what the web client holds at ack 0
};

struct TOurs {
  int answer = 0;
  int ack = 0;
};
struct THeldCopy {
  std::size_t at = 0;    // its place among our messages
  std::string tag;       // the send's tag, as the page confirms it
  bool watched = true;   // the page that took it watches it (none does after a loss)
};

struct TWorld {
  TAnswersInDoubt answers{[] { return gNow; }};
  long long nowMs = 0;
  std::vector<TOurs> chat;              // our messages after the contact's, in the chat's order
  std::vector<std::string> inbox;       // sends the current page was given and has not taken
  std::vector<THeldCopy> held;          // messages its web client holds at ack 0
  std::vector<std::string> lateLines;   // confirmations written and held back (a refusal: "!" and its tag)
  std::vector<unsigned long long> questions;  // questions about the chat the current page was asked
  unsigned long long lastQuestion = 0;
  bool checking = false;                // a check after a loss runs
  std::set<TTag> checkDue, heldByCheck;
  std::map<TTag, unsigned> retries;     // refused answers, by the attempt whose retry is set
  int given = 0;
  unsigned long long reports = 0;       // the page's reports
  bool blind = false;                   // a check ended without the chat's report
  int toldGivenUp = 0;                  // the log's lines of answers given up
  unsigned long long unreadAsked = 0;   // the report of unread chats the manager asked, not delivered yet
  unsigned long long unreadAsks = 0;    // the reports of unread chats asked so far
  bool placeHeldAfterHour = false;      // the manager still held the contact's place after an hour refusing
};

class TDelivery {
 public:
  explicit TDelivery(TPutBack putBack) : putBack_(putBack) {}

  // The conversation manager wired to the world's delivery as TBotDialogo
  // wires it to the component (IniciarGestor and the component's events),
  // with the contact's conversation open: he has written.
  class TPlaces {
   public:
    TPlaces(TDelivery& delivery, TWorld& w) : delivery_(delivery) {
      w.unreadAsked = 0;
      manager_.FSimultaneos = 1;
      manager_.FTempoInatividade = kInactivityMs;
      manager_.FEsperaRelato = kInactivityMs;
      manager_.OnRespostasACaminho = [&w](const std::string& id) { return w.answers.NotLeft(id); };
      // RAzaver::PageAway: the page went, or the next one's web client is not ready (its check runs).
      manager_.OnPaginaAusente = [&w] { return w.answers.Away() || w.checking; };
      manager_.OnRelatosDaPagina = [&w] { return w.reports; };
      // RAzaver::AskUnreadReport: the page reports at its next monitor round.
      manager_.OnPedirRelato = [&w]() -> unsigned long long {
        if (w.answers.Away()) return 0;
        w.unreadAsked = ++w.unreadAsks;
        return w.unreadAsked;
      };
      TMessagesClass message;
      message.FId = kAnchor;
      message.FBody = "1";
      message.FT = 1;
      message.FSender = std::make_unique<TSenderClass>();
      message.FSender->FId = kChat;
      manager_.ProcessarResposta(message);
      delivery_.manager_ = &manager_;
    }
    ~TPlaces() { delivery_.manager_ = nullptr; }
    TPlaces(const TPlaces&) = delete;
    TPlaces& operator=(const TPlaces&) = delete;
    // The contact's place is held: his conversation is still in the manager's list.
    bool Held() const { return manager_.BuscarConversa(kChat) != nullptr; }

   private:
    TDelivery& delivery_;
    TBotManager manager_{nullptr};
  };

  void Step(TWorld& w, E event) {
    if (trace_) {
      std::string chat;
      for (const TOurs& ours : w.chat) chat += " R" + std::to_string(ours.answer) + "@" + std::to_string(ours.ack);
      std::printf("  %s: chat%s, inbox %zu, questions %zu\n", Name(event), chat.c_str(), w.inbox.size(),
                  w.questions.size());
    }
    gNow = Clock::time_point() + std::chrono::hours(1) + std::chrono::milliseconds(w.nowMs);
    switch (event) {
      case E::Give: {
        const TTag tag = static_cast<TTag>(++w.given);
        TAnswersInDoubt::TAnswer answer;
        answer.number = kChat;
        answer.content = SentText(Body(tag));
        answer.anchor = kAnchor;
        w.answers.Add(tag, std::move(answer));
        RunAnswer(w, tag);
        break;
      }
      case E::Leave:
      case E::LeaveFail:
      case E::LeaveFailLost: {
        const THeldCopy held = w.held.front();
        w.held.erase(w.held.begin());
        w.chat[held.at].ack = event == E::Leave ? 1 : -1;
        if (!held.watched || event == E::LeaveFailLost) break;
        if (event == E::Leave) {
          Left(w, held.tag);
        } else {
          Failed(w, held.tag);
        }
        break;
      }
      case E::LossKeep:
      case E::LossDrop:
        Loss(w, event == E::LossKeep);
        break;
      case E::CheckTells:
      case E::CheckSilent:
        FinishCheck(w, event == E::CheckTells);
        break;
      case E::Ask:
        if (!w.checking && !w.answers.Settleable(kChat).empty()) Ask(w);
        break;
      case E::Answer:
      case E::CannotTell: {
        const unsigned long long question = w.questions.front();
        w.questions.erase(w.questions.begin());
        ++w.reports;
        std::vector<std::string> givenUp;
        int delivered = 0;
        const TSentMessagesReport report = Report(w, event == E::Answer);
        for (const TTag tag : w.answers.AfterReport(report, w.answers.Page(), question, delivered, givenUp))
          RunAnswer(w, tag);
        for (const std::string& number : givenUp) TellGivenUp(w, number);
        break;
      }
      case E::Late:
        for (const std::string& line : std::exchange(w.lateLines, {})) {
          if (line.starts_with("!")) {
            Failed(w, line.substr(1));
          } else {
            Confirmed(w, line, false);
          }
        }
        break;
      case E::Time:
        Time(w);
        break;
      case E::HourRefusing: {
        const TPlaces places(*this, w);
        for (long long passed = 0; passed < 3600000; passed += kStepMs) {
          while (!w.inbox.empty()) Take(w, E::Refused);
          Time(w);
        }
        w.placeHeldAfterHour = places.Held();
        break;
      }
      default:  // the page takes the oldest send (TakesASend)
        Take(w, event);
        break;
    }
  }

  // Whether the event changes anything in this state (the others are not walked).
  static bool Enabled(const TWorld& w, E event) {
    switch (event) {
      case E::Give:
        return w.given < kAnswers;
      case E::Leave:
      case E::LeaveFail:
      case E::LeaveFailLost:
      case E::LossDrop:
        return !w.held.empty();
      case E::CheckTells:
      case E::CheckSilent:
        return w.checking;
      case E::Ask:
        return !w.checking;
      case E::Answer:
      case E::CannotTell:
        return !w.questions.empty();
      case E::Late:
        return !w.lateLines.empty();
      case E::LossKeep:
      case E::Time:
      case E::HourRefusing:
        return w.given > 0;
      default:
        return TakesASend(event) && !w.inbox.empty();
    }
  }

  static bool Quiet(const TWorld& w, const TPlaces& places) {
    return w.answers.Answers().empty() && w.inbox.empty() && w.held.empty() && w.lateLines.empty() &&
           w.questions.empty() && !w.checking && !places.Held();
  }

  static std::string Body(TTag tag) { return "R" + std::to_string(tag); }

  // The page behaves from now on: it takes every send, its held messages
  // leave, checks and questions are answered, the contact writes. Once
  // nothing is kept, held, asked or on its way and the place is freed, a
  // further round changes neither the chat nor the place: it stops there.
  void Settle(TWorld& w, const TPlaces& places) {
    for (int round = 0; round < 12 && !Quiet(w, places); ++round) {
      Step(w, E::Late);
      while (!w.inbox.empty()) Step(w, E::Ack1);
      while (!w.held.empty()) Step(w, E::Leave);
      if (w.checking) Step(w, E::CheckTells);
      Step(w, E::Ask);
      while (!w.questions.empty()) Step(w, E::Answer);
      while (!w.inbox.empty()) Step(w, E::Ack1);
      Step(w, E::Time);
      while (!w.questions.empty()) Step(w, E::Answer);
    }
  }

 private:
  // RAzaver::RunAnswer.
  void RunAnswer(TWorld& w, TTag tag) {
    if (!w.answers.Due(tag)) return;
    if (w.checking) {
      w.heldByCheck.insert(tag);
      return;
    }
    if (!w.answers.GoesNow(tag, true)) return;
    const std::string sendTag = w.answers.Sending(tag);
    w.answers.Find(tag)->reportsAtSend = w.reports;
    w.inbox.push_back(sendTag);
  }

  void Take(TWorld& w, E fate) {
    const std::string sendTag = w.inbox.front();
    w.inbox.erase(w.inbox.begin());
    unsigned long long page = 0;
    TTag tag = 0;
    TAnswersInDoubt::ReadTag(sendTag, page, tag);
    const int answer = static_cast<int>(tag);
    switch (fate) {
      case E::Ack1:
        w.chat.push_back({answer, 1});
        Confirmed(w, sendTag, false);
        break;
      case E::Ack1Late:
        w.chat.push_back({answer, 1});
        w.lateLines.push_back(sendTag);
        break;
      case E::Ack1Twice:
        w.chat.push_back({answer, 1});
        Confirmed(w, sendTag, false);
        Confirmed(w, sendTag, false);
        break;
      case E::Pending:
        w.chat.push_back({answer, 0});
        w.held.push_back({w.chat.size() - 1, sendTag, true});
        Confirmed(w, sendTag, true);
        break;
      case E::Refused:
        Failed(w, sendTag);
        break;
      case E::RefusedTwice:
        Failed(w, sendTag);
        w.lateLines.push_back("!" + sendTag);
        break;
      case E::InChatNoLine:
        w.chat.push_back({answer, 1});
        break;
      default:
        break;
    }
  }

  // RAzaver::AnswerConfirmed.
  void Confirmed(TWorld& w, const std::string& line, bool pending) {
    ++w.reports;
    unsigned long long page = 0;
    TTag tag = 0;
    unsigned attempt = 0;
    bool isPending = false;
    if (TAnswersInDoubt::ReadConfirmation(line + (pending ? " pending" : ""), page, tag, isPending, &attempt) &&
        w.answers.Confirm(page, tag, isPending, attempt) && !isPending)
      AnswerConfirmed();
  }
  // RAzaver::AnswerLeft.
  void Left(TWorld& w, const std::string& line) {
    ++w.reports;
    unsigned long long page = 0;
    TTag tag = 0;
    unsigned attempt = 0;
    if (TAnswersInDoubt::ReadTag(line, page, tag, &attempt) && w.answers.Left(page, tag, attempt)) AnswerConfirmed();
  }
  // RAzaver's OnAnswerConfirmed: the contact's silence counts from now.
  void AnswerConfirmed() {
    if (manager_ != nullptr) manager_->RespostaConfirmada(kChat);
  }
  // RAzaver::AnswerFailed and RetryAnswer.
  void Failed(TWorld& w, const std::string& line) {
    ++w.reports;
    unsigned long long page = 0;
    TTag tag = 0;
    unsigned attempt = 0;
    if (!TAnswersInDoubt::ReadTag(line, page, tag, &attempt) || !w.answers.Refused(page, tag, attempt)) return;
    TAnswersInDoubt::TAnswer* answer = w.answers.Find(tag);
    if (answer == nullptr || answer->Confirmed()) return;
    w.retries[tag] = answer->attempt;
    if (answer->TellGivenUp()) TellGivenUp(w, answer->number);
  }
  // The log's line (RAzaver::TellAnswerGivenUp).
  static void TellGivenUp(TWorld& w, const std::string&) { ++w.toldGivenUp; }

  // RAzaver::PageLost, then ResendUnconfirmed and its check.
  void Loss(TWorld& w, bool keep) {
    w.answers.PageLost(TAnswersInDoubt::TLossKind::Crash);
    w.inbox.clear();
    w.questions.clear();
    std::vector<THeldCopy> kept;
    for (THeldCopy& held : w.held) {
      if (keep) {
        held.watched = false;
        kept.push_back(held);
      } else {
        w.chat[held.at].ack = -1;
      }
    }
    w.held = std::move(kept);
    w.checkDue = w.answers.PageBack();
    w.heldByCheck.clear();
    w.checking = true;
    // The check asks only about answers that went out and a chat can tell.
    bool asks = false;
    for (const TTag tag : w.checkDue)
      if (const TAnswersInDoubt::TAnswer* answer = w.answers.Find(tag); answer != nullptr && answer->sent)
        asks = true;
    if (!asks) FinishCheck(w, false);
  }

  // RAzaver::FinishDeliveryCheck.
  void FinishCheck(TWorld& w, bool told) {
    if (told) {
      ++w.reports;
      std::vector<TTag> lacking;
      w.answers.SettleReport(Report(w, true), w.answers.Page(), 0, lacking);
    } else if (std::any_of(w.checkDue.begin(), w.checkDue.end(), [&](TTag tag) {
                 const TAnswersInDoubt::TAnswer* answer = w.answers.Find(tag);
                 return answer != nullptr && answer->sent;
               })) {
      w.blind = true;
    }
    w.checking = false;
    std::set<TTag> due = std::exchange(w.checkDue, {});
    due.insert(w.heldByCheck.begin(), w.heldByCheck.end());
    w.heldByCheck.clear();
    for (const TTag tag : due) RunAnswer(w, tag);
    if (manager_ != nullptr) manager_->PaginaDeVolta();  // RAzaver's OnPageBack
  }

  // RAzaver::AskChatsToSettle / AskAboutUnconfirmed: the question carries its number.
  static void Ask(TWorld& w) {
    w.lastQuestion = w.answers.NextQuestion();
    w.questions.push_back(w.lastQuestion);
  }

  // Time passes every bound: retries fire, a check's bound ends it, and
  // what the page left unanswered past its bound is released and asked about.
  void Time(TWorld& w) {
    // A page that goes on reporting and has not made a send within its
    // bound never makes it (the one assumption: a copy that showed after
    // that, and after the chat was asked, could be a third).
    w.inbox.clear();
    w.nowMs += kStepMs;
    gNow = Clock::time_point() + std::chrono::hours(1) + std::chrono::milliseconds(w.nowMs);
    ++w.reports;  // the page's monitor reports
    if (w.checking) FinishCheck(w, false);
    for (const auto& [tag, attempt] : std::exchange(w.retries, {})) {
      const TAnswersInDoubt::TAnswer* answer = w.answers.Find(tag);
      if (answer != nullptr && answer->attempt == attempt) RunAnswer(w, tag);
    }
    bool ask = false;
    for (const TTag tag : w.answers.PastTheirBound(std::chrono::milliseconds(30000), w.reports)) {
      w.answers.Release(tag);
      if (const TAnswersInDoubt::TAnswer* answer = w.answers.Find(tag); answer != nullptr && answer->Checkable())
        ask = true;
    }
    if (ask) Ask(w);
    EndIntervals(w);
  }

  // The page's monitor round delivers the report of unread chats asked
  // (RAzaver's OnUnreadReported), and the conversation's interval, started
  // a step ago at most, ends (its timer's expiry).
  void EndIntervals(TWorld& w) {
    if (manager_ == nullptr) return;
    if (w.unreadAsked != 0 && !w.answers.Away()) manager_->RelatoEntregue(std::exchange(w.unreadAsked, 0));
    TBotConversa* conversation = manager_->BuscarConversa(kChat);
    if (conversation != nullptr && conversation->TimerAtivo()) conversation->IntervaloEsgotado();
  }

  // The chat's report as the program's question script gives it: our
  // messages after the contact's, at ack 0 or more, each with its ack.
  TSentMessagesReport Report(const TWorld& w, bool tells) const {
    TSentMessagesReport report;
    report.chat = kChat;
    if (!tells) return report;
    report.anchors[kAnchor] = 0;
    report.messages.emplace();
    for (std::size_t i = 0; i < w.chat.size(); ++i) {
      const TOurs& ours = w.chat[i];
      if (ours.ack < 0 || (putBack_.reportDropsPending && ours.ack == 0)) continue;
      TChatSentMessage message;
      message.index = static_cast<long long>(i) + 1;
      message.type = "chat";
      message.body = Body(static_cast<TTag>(ours.answer));
      message.ack = ours.ack;
      report.messages->push_back(message);
    }
    return report;
  }

  TPutBack putBack_;
  TBotManager* manager_ = nullptr;  // while a place is judged

 public:
  bool trace_ = false;
};

// What a state is, for telling states apart: the model and everything of
// the delivery class that a later event reads, times and pages relative to
// now and the current page.
std::string Signature(const TWorld& w) {
  gNow = Clock::time_point() + std::chrono::hours(1) + std::chrono::milliseconds(w.nowMs);
  std::string s;
  s.reserve(256);
  // Written in place: a string per number made the signature the walk's main cost.
  const auto add = [&s](long long value) {
    char digits[24];
    s.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    s += ',';
  };
  const unsigned long long page = w.answers.Page();
  add(w.given);
  add(w.checking);
  add(w.blind);
  add(w.answers.Away());
  s += "|c";
  for (const TOurs& ours : w.chat) {
    add(ours.answer);
    add(ours.ack);
  }
  s += "|i";
  for (const std::string& send : w.inbox) s += send + ",";
  s += "|h";
  for (const THeldCopy& held : w.held) {
    add(static_cast<long long>(held.at));
    s += held.tag + ",";
    add(held.watched);
  }
  s += "|l";
  for (const std::string& line : w.lateLines) s += line + ",";
  s += "|q";
  for (const unsigned long long question : w.questions) add(static_cast<long long>(w.lastQuestion - question));
  s += "|d";
  for (const TTag tag : w.checkDue) add(static_cast<long long>(tag));
  s += "|k";
  for (const TTag tag : w.heldByCheck) add(static_cast<long long>(tag));
  s += "|r";
  for (const auto& [tag, attempt] : w.retries) {
    add(static_cast<long long>(tag));
    const TAnswersInDoubt::TAnswer* answer = const_cast<TWorld&>(w).answers.Find(tag);
    add(answer != nullptr && answer->attempt == attempt);
  }
  add(w.toldGivenUp);
  add(w.placeHeldAfterHour);
  s += "|a";
  for (const auto& [tag, a] : w.answers.Answers()) {
    add(static_cast<long long>(tag));
    add(a.due);
    add(a.sent);
    add(static_cast<long long>(a.state));
    add(static_cast<long long>(page - a.page));
    add(a.againAfterLoss);
    add(a.refusals);
    add(a.givenUpTold);
    add(std::min<long long>(static_cast<long long>(w.lastQuestion - a.releasedAtQuestion), 2));
    add((gNow - a.sentAt) >= std::chrono::milliseconds(30000));
    add(w.reports > a.reportsAtSend);
    s += "[";
    for (const auto& copy : a.copies) {
      add(static_cast<long long>(page - copy.page));
      add(copy.taken);
      add(copy.held);
    }
    s += "]";
  }
  return s;
}

std::string Trail(const std::vector<E>& path) {
  std::string out;
  for (const E step : path) out += (out.empty() ? "" : " ") + std::string(Name(step));
  return out;
}

int InChat(const TWorld& w, int answer, int least) {
  int copies = 0;
  for (const TOurs& ours : w.chat) copies += ours.answer == answer && ours.ack >= least;
  return copies;
}

// The invariants that hold in every state, judged by the model's chat.
bool HoldsInEveryState(const TWorld& w, std::string& why) {
  for (int answer = 1; answer <= w.given; ++answer) {
    const int copies = InChat(w, answer, 0);
    if (copies > 2) {
      why = "R" + std::to_string(answer) + " is in the chat " + std::to_string(copies) + " times";
      return false;
    }
    if (copies > 1 && !w.blind) {
      why = "R" + std::to_string(answer) + " is in the chat twice, and every chat asked could tell";
      return false;
    }
  }
  if (w.toldGivenUp > w.given) {
    why = "answers given up told " + std::to_string(w.toldGivenUp) + " times";
    return false;
  }
  return true;
}

// What holds once the page behaves from this state on.
bool EndsWell(TDelivery& delivery, TWorld w, std::string& why) {
  const TDelivery::TPlaces places(delivery, w);
  delivery.Settle(w, places);
  if (!HoldsInEveryState(w, why)) return false;
  for (int answer = 1; answer <= w.given; ++answer)
    if (InChat(w, answer, 1) < 1) {
      why = "R" + std::to_string(answer) + " never reached its chat";
      return false;
    }
  if (places.Held()) {
    why = "the conversation manager still holds the contact's place";
    return false;
  }
  if (!w.answers.Answers().empty()) {
    why = "answers kept for a contact whose chat shows them all";
    return false;
  }
  return true;
}

struct TExplore {
  TDelivery delivery;
  int depth;
  std::set<std::pair<std::size_t, int>> seen;  // the states walked, by their signature's hash and depth left
  std::unordered_set<std::size_t> judged;  // the states judged, by their signature's hash (at any depth)
  std::vector<E> path;  // the events that made the state walked
  unsigned long long states = 0, sequences = 0;
  std::string failure;

  static std::size_t Hash(const TWorld& w) { return std::hash<std::string>()(Signature(w)); }

  bool Walk(const TWorld& w, int left, std::size_t signature) {
    ++sequences;
    if (!seen.insert({signature, left}).second) return true;
    ++states;
    std::string why;
    // A state met again with more events left is judged once (what ends
    // well from it does not depend on the depth left).
    const bool judge = judged.insert(signature).second;
    if (judge && (!HoldsInEveryState(w, why) || !EndsWell(delivery, w, why))) {
      failure = "after [" + Trail(path) + "]: " + why;
      if (std::getenv("TMX_DELIVERY_TRACE") != nullptr) {
        delivery.trace_ = true;
        EndsWell(delivery, w, why);
        delivery.trace_ = false;
      }
      return false;
    }
    if (left == 0) return true;
    for (const E event : kEvents) {
      if (!TDelivery::Enabled(w, event)) continue;
      TWorld next = w;
      path.push_back(event);
      delivery.Step(next, event);
      if (event == E::HourRefusing && next.placeHeldAfterHour) {
        failure = "after [" + Trail(path) + "]: the contact waits for a page that refused every send for an hour";
        return false;
      }
      if (!Walk(next, left - 1, Hash(next))) return false;
      path.pop_back();
    }
    return true;
  }
};

std::string Explore(int depth, TPutBack putBack, unsigned long long* states = nullptr) {
  App();  // the manager's timers
  SetLogAtendimentosDestino([](const std::string&) {});
  TExplore explore{TDelivery(putBack), depth, {}, {}, {}, 0, 0, {}};
  const TWorld start;
  explore.Walk(start, depth, TExplore::Hash(start));
  if (states != nullptr) *states = explore.states;
  std::printf("exhaustive delivery check, %d events: %llu states, %llu sequences walked\n", depth, explore.states,
              explore.sequences);
  return explore.failure;
}

// Every sequence of page events up to the bound keeps the invariants.
TEST(DeliveryExhaustiveTest, EverySequenceOfPageEventsUpToTheBound) {
  const char* deeper = std::getenv("TMX_DELIVERY_DEPTH");
  const int depth = deeper != nullptr ? std::atoi(deeper) : 7;
  unsigned long long states = 0;
  EXPECT_EQ(Explore(depth, {}, &states), "");
  EXPECT_GT(states, 1000u) << "the walk reached too few states to mean anything";
}

// A copy the web client holds at ack 0 counts: a report that left it out
// (as the question script did) makes each next page send one more.
TEST(DeliveryExhaustiveTest, FindsAReportThatLeavesOutWhatTheWebClientHolds) {
  TPutBack putBack;
  putBack.reportDropsPending = true;
  const std::string found = Explore(5, putBack);
  std::printf("with it put back: %s\n", found.c_str());
  EXPECT_NE(found, "");
}

// The question script itself reports a copy the web client holds at ack 0,
// with its ack, and leaves out one it gave up: the report the walk above
// builds is the one the page gives.
TEST(DeliveryExhaustiveTest, TheQuestionScriptReportsWhatTheWebClientHoldsWithItsAck) {
  App();
  FakeConsoleWindow page;
  page.GetSentMessages(kChat, {kAnchor}, "settle.3.4");
  nlohmann::json chat = nlohmann::json::array({ChatText("do contato", 1, false)});
  for (int ack = -1; ack <= 3; ++ack) chat.push_back(ChatText("R" + std::to_string(ack + 2), 10 + ack, true, ack));
  chat[0]["id"] = kAnchor;
  const nlohmann::json line = nlohmann::json::parse(AnswerSentMessages(page, kChat, chat), nullptr, false);
  TSentMessagesReport report;
  ASSERT_TRUE(line.is_object() && ParseSentMessagesReport(line.value("result", ""), report)) << line;
  ASSERT_TRUE(report.messages.has_value()) << line;
  std::vector<std::string> seen;
  for (const TChatSentMessage& message : *report.messages)
    seen.push_back(message.body + " ack " + std::to_string(message.ack));
  EXPECT_EQ(seen, (std::vector<std::string>{"R2 ack 0", "R3 ack 1", "R4 ack 2", "R5 ack 3"}));
}

}  // namespace
}  // namespace tmx::test
