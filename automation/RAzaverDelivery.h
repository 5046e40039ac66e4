// When an answer to a contact is delivered: once a page shows it in the
// contact's chat, never because a page's call settled or time passed.
//
// The component keeps every answer here from the call that gave it. A page
// confirms a send once the message is in its own model, which may still be on
// its way out: a confirmed answer stays in doubt until a report of its chat
// (the check a page that came back is asked) shows it; then it is settled
// and forgotten. When a page goes (its renderer ended, a reload or a new
// document, the session dropped or unlinked, the browser ended) the loss is
// recorded, and the page that follows is asked about every answer kept,
// however long it takes to come back and whatever else was answered
// meanwhile.
//
// Pages are counted: each loss begins a new page generation, and a send
// carries the generation of the page it went to and its attempt. A
// confirmation or a refusal from a page older than the current one, or than
// the one the answer went to last, or about an earlier attempt (a line that
// came twice, or late), says nothing about the answer.
//
// A later report of the contact's chat settles what it shows as a check
// does, whichever page took it (the server had those messages then), also
// one that comes after its check has ended.
//
// A page may confirm an answer it still holds pending (in its own model,
// not yet on its server): it is confirmed (the page took it) and, for its
// contact, still on its way until the page reports that it has left. That
// report, from the page the answer went to while it is still the current
// one, settles the answer: its server has it, which is what a chat's report
// would show, so no later loss of the page can lose it. A leave reported by
// a page that has gone settles nothing (the page that follows is asked).
//
// What it holds is bounded by count, not by time: of the answers a page
// confirmed, the MaxConfirmedKept newest are kept in doubt; an older one is
// taken as delivered (a page that goes away with it still unsent then loses
// it, and its contact's conversation no longer waits for one still
// pending to leave). Of the answers no page confirmed (not sent yet, or
// sent and neither confirmed nor refused), the MaxUnconfirmedKept newest
// are kept; an older one is given up and handed back to be reported.
//
// An answer no chat can show (no content to find, or no contact's message
// it followed) goes again after a loss once: when a page confirms it after
// that, it is settled, so it never goes again at every loss.
//
// An answer goes to a page only while fewer than MaxCopies of its copies may
// yet show in its chat, so no contact ever gets it more than twice. A copy
// may show until the page refuses it, or a chat's report taken on a later
// page shows that it is not there (a page that has gone sends nothing more),
// or one taken on its own page, asked after the copy passed its bound
// neither confirmed nor refused, or held pending, does not hold it even
// pending (the page never made it, or its web client gave it up and the
// line saying so was lost). A copy the current page neither confirmed nor refused, or
// holds pending, for longer than its bound no longer holds its contact's
// conversation (Release): its chat is asked about it then.
//
// One answer's delivery, per page, as a state machine (the events come from
// the page through the component; the rule for each):
//   sent       a copy goes to the current page: it may show.
//   pending    the page took it and holds it (ack 0): it may show; the
//              contact waits for it to leave, up to its bound.
//   confirmed  the page took it (ack 1 or more): in doubt until a chat
//              shows it.
//   refused    the page failed it, answered false or gave it up (ack -1):
//              that copy never shows; it goes again after a wait.
//   given up   refused (or never made) MaxRefusals times: logged once, and
//              its contact's conversation no longer waits for it; it still
//              goes again after each wait and when its chat lacks it.
//   shown      a chat's report holds a copy at ack 1 or more: delivered,
//              forgotten.
//   held       a chat's report holds a copy at ack 0 (kept by the web client,
//              also over a loss): that copy may show; none goes again, and
//              the contact does not wait for it.
//   lacking    a chat's report holds none: the copies it rules out are
//              struck (see above); when none may show any more, it goes
//              again.
//   page gone  every copy not shown is in doubt; the next page's chat is
//              asked, and what it lacks goes again as far as MayGoAgain
//              allows.
// What holds whatever the pages do: every answer ends in its chat once a
// page behaves; at most MaxCopies copies ever show, and one unless a chat
// could not show the first; no contact's conversation waits for an answer
// past its bound; nothing is kept for a contact whose answer is settled.
//
// Time is read from the clock given at construction (the steady clock in
// the program): the moment of each loss is kept with its kind, and nothing
// here ever lapses with time.
//
// Not locked: the component uses it under its own lock.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "automation/ConsoleCommands.h"

namespace tmx {

class IConsoleWindow;

class TAnswersInDoubt {
 public:
  using TTag = unsigned long long;
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::size_t MaxConfirmedKept = 200;
  static constexpr std::size_t MaxUnconfirmedKept = 1000;
  static constexpr std::size_t MaxCopies = 2;
  // A send refused (or never made by its page) this many times no longer
  // keeps its contact's conversation waiting.
  static constexpr unsigned MaxRefusals = 5;

  // How a page went.
  enum class TLossKind {
    Crash,           // its renderer ended
    Reload,          // a reload or a new document in the frame
    SessionDropped,  // the session dropped or was unlinked
    BrowserEnded,    // the browser ended with it
    Unrecorded,      // a new page came while none was recorded as gone
  };
  struct TLoss {
    TLossKind kind;
    std::chrono::steady_clock::time_point at;  // when the page went
    unsigned long long page;                   // the generation that went
  };

  // Where one answer's delivery stands: the machine described above, one
  // state per answer (its copies on earlier pages are kept beside it).
  enum class TState : unsigned char {
    Kept,           // no page holds it: not gone yet, or to go again (after a loss, or its chat lacks every copy)
    Sent,           // a copy went to the current page, neither confirmed nor refused yet
    Refused,        // the page refused its copy: it goes again after a wait
    Pending,        // the page took it and holds it (ack 0): its contact waits for it to leave, up to its bound
    Confirmed,      // the page took it (ack 1 or more): in doubt until a chat shows it
    Released,       // no page took it past its bound, or a chat holds it at ack 0: nobody waits, a chat tells
    TakenReleased,  // ... the same, after its page had taken it
    Settled,        // a chat shows it, it left its page, or it is taken as delivered: forgotten
  };
  // What happens to an answer, each from a page event forwarded by the component.
  enum class TDeliveryEvent : unsigned char {
    Send,              // a copy goes to the current page
    NotSent,           // ... and never reached it
    ConfirmedPending,  // the current page took the copy and holds it (ack 0)
    Confirmed,         // the current page took it (ack 1 or more)
    Refused,           // the current page refused it (failed, false, ack -1 at once or after 0)
    Left,              // the current page reports that the copy it held has left
    PastBound,         // its copy went unanswered, or held, past its bound (or its line was lost)
    HeldInChat,        // a chat's report holds a copy at ack 0 that its page is not watching
    Shown,             // a chat's report holds a copy at ack 1 or more
    Lacking,           // a chat's report holds none, and no copy may show any more
    PageGone,          // the page went: every copy not shown is in doubt
    TakenAsDelivered,  // past the bound of the confirmed answers kept
  };
  // The one rule of the machine: the state that `event` leads to from `state`.
  static TState Next(TState state, TDeliveryEvent event);
  // A page took the answer, or nobody waits for one to take it.
  static bool Confirms(TState state) {
    return state == TState::Pending || state == TState::Confirmed || state == TState::Released ||
           state == TState::TakenReleased;
  }
  static bool Takes(TState state) {
    return state == TState::Pending || state == TState::Confirmed || state == TState::TakenReleased;
  }

  explicit TAnswersInDoubt(TClock clock = {})
      : FClock(clock ? std::move(clock) : TClock(&std::chrono::steady_clock::now)) {}

  // The time on the clock given at construction.
  std::chrono::steady_clock::time_point Now() const { return FClock(); }

  struct TAnswer {
    std::string number;
    std::function<void(IConsoleWindow&)> step;
    std::optional<TChatContent> content;  // what it shows in the chat, when known
    std::string anchor;                   // the contact's last message reported before the answer was given
    bool due = false;                     // its delay is over: it went to a page, or waits for one
    bool sent = false;                    // it went to a page
    TState state = TState::Kept;          // where its delivery stands (Next moves it)
    unsigned long long page = 0;          // the generation of the page it went to last
    int retryMs = 0;                      // the wait before its next try after a refusal; 0: none refused
    unsigned attempt = 0;                 // the times it went to a page
    bool againAfterLoss = false;          // it went out before a loss and is due again since
    // Its copies that may yet show in its chat (none refused, none a
    // chat's report ruled out): the page each went to, and whether that
    // page took it.
    struct TCopy {
      unsigned long long page = 0;
      bool taken = false;
      bool held = false;  // ... holding it pending (ack 0) when it said so last
    };
    std::vector<TCopy> copies;
    unsigned refusals = 0;  // its sends refused, or never made by their page
    unsigned long long releasedAtQuestion = 0;  // the chats' questions asked when it was released
    bool givenUpTold = false;                   // the log has said it is given up
    std::chrono::steady_clock::time_point sentAt;  // when its last copy went, on the component's clock
    unsigned long long reportsAtSend = 0;           // the pages' reports counted then
    // Whether a report of its chat can show it.
    bool Checkable() const { return content.has_value() && !anchor.empty(); }
    // It goes to no page on its own any more: a page took it, or nobody
    // waits for a page to take it (released); a chat tells the rest.
    bool Confirmed() const { return Confirms(state); }
    // A page took it and holds it: it has not left that page yet.
    bool Pending() const { return state == TState::Pending; }
    // The page its last copy went to took it (pending or not).
    bool Taken() const { return Takes(state); }
    // Its contact no longer waits for it; it stays kept until a chat tells.
    bool Released() const { return state == TState::Released || state == TState::TakenReleased; }
    // Refused (or never made) so often that its contact no longer waits for it.
    bool GivenUp() const { return refusals >= MaxRefusals && !Taken(); }
    // Given up and not told yet: true once.
    bool TellGivenUp() { return GivenUp() && !std::exchange(givenUpTold, true); }
  };

  // Keeps the answer; answers the oldest unconfirmed ones given up past
  // MaxUnconfirmedKept.
  std::vector<TAnswer> Add(TTag tag, TAnswer answer);
  TAnswer* Find(TTag tag);
  const std::map<TTag, TAnswer>& Answers() const { return FAnswers; }

  // The generation of the current page (the one sends go to now).
  unsigned long long Page() const { return FPage; }
  // The current page went and none came back yet: a step run now reaches
  // the page that went (or none).
  bool Away() const { return FLost; }
  // The generation of the page a step run now reaches: the current one, or
  // while it is away, the one that went.
  unsigned long long ReachedPage() const { return FLost ? FPage - 1 : FPage; }
  // The current page went (`kind`): a new generation begins and the loss is
  // recorded with its moment (once per loss: the first report tells).
  void PageLost(TLossKind kind);
  // The last loss recorded, none before the first.
  const std::optional<TLoss>& LastLoss() const { return FLastLoss; }
  // A new page has the script. A loss is recorded if none was. The answers
  // that went out or were due are in doubt again and answered, in call order.
  std::set<TTag> PageBack();

  // The answer's delay is over (or its retry's wait): false when it goes
  // nowhere any more (settled, or out of hand until a chat tells).
  bool Due(TTag tag);
  // The answer goes to the current page: answers the tag the page is to
  // confirm it with ("<page>.<tag>.<attempt>").
  std::string Sending(TTag tag);
  // The page's confirmation, refusal or leave `text` ("<page>.<tag>.<attempt>",
  // or "<page>.<tag>" or a bare tag of an older program, of any attempt:
  // `attempt` 0): false when it is none of ours.
  static bool ReadTag(const std::string& text, unsigned long long& page, TTag& tag, unsigned* attempt = nullptr);
  // The page's confirmation `text`: a tag as ReadTag reads it, followed by
  // " pending" when the page holds the message pending (`pending`).
  static bool ReadConfirmation(const std::string& text, unsigned long long& page, TTag& tag, bool& pending,
                               unsigned* attempt = nullptr);
  // The page `page` confirmed the answer `tag` (still `pending` in it, or
  // gone): true when that is the answer's current send (its page the
  // current one and the one it went to, and its `attempt` the last one, or
  // 0). An answer no chat can show that went again after a loss is settled
  // then, or once it has left.
  bool Confirm(unsigned long long page, TTag tag, bool pending = false, unsigned attempt = 0);
  // The page `page` reports that the answer `tag`, which it confirmed
  // pending, has left it: true when that is the answer's current send. The
  // answer is settled and forgotten.
  bool Left(unsigned long long page, TTag tag, unsigned attempt = 0);
  // Whether a line from `page` about `attempt` (0: any) is about the
  // answer's current send.
  bool CurrentSend(unsigned long long page, TTag tag, unsigned attempt = 0) const;
  // The page `page` refused the answer's current send (it failed, answered
  // false, or the web client gave the message up, at once or after holding
  // it pending): that copy never shows, and the answer is unconfirmed
  // again. False when it is not the current send.
  bool Refused(unsigned long long page, TTag tag, unsigned attempt = 0);
  // The send just made never reached the page: its copy is taken back.
  void NotSent(TTag tag, bool sentBefore);
  // Whether another copy of it may go: fewer than MaxCopies may yet show.
  static bool MayGoAgain(const TAnswer& answer) { return answer.copies.size() < MaxCopies; }
  // Whether the due answer `tag` goes to the page now (`pageThere`: a
  // window to take it): not when MaxCopies of its copies may yet show (it
  // stays kept, released, and its chat tells later), nor while no page is
  // there or the one there is going (it would confirm under the next
  // page's generation): it waits for the next page.
  bool GoesNow(TTag tag, bool pageThere);
  // Its contact no longer waits for it; it stays kept until a chat tells.
  void Release(TTag tag);
  // A question about chats is asked now: its number, which the report
  // carries back (a report asked after an answer's release may rule out
  // a copy on its own page).
  unsigned long long NextQuestion() { return ++FQuestions; }
  // The answers sent to the current page that it has neither confirmed
  // nor refused, or holds pending, since `bound` before now, while it sent
  // reports (`reports` grew since): not released yet.
  std::vector<TTag> PastTheirBound(std::chrono::milliseconds bound, unsigned long long reports) const;
  // Answers kept that went to no page of their own yet, or that the
  // current page has not settled: a sweep of them has something to do.
  bool AnyAwaitingPage() const;

  // Answers to `number` not confirmed yet.
  int Unconfirmed(const std::string& number) const;
  // Answers to `number` that have not left a page yet, as far as the pages
  // told: not confirmed yet, or confirmed pending; one given up aside.
  int NotLeft(const std::string& number) const;

  // The answers to `number` that a page confirmed (or released past their
  // bound), while a page is there, and that a report of the chat can tell
  // (their content and the contact's message they followed are known).
  std::set<TTag> Settleable(const std::string& number) const;

  // A chat's report taken on page `page`, asked as question `question` (0:
  // a question of a delivery check): the answers to that chat it shows at
  // ack 1 or more are delivered and forgotten (answers how many); one it
  // holds at ack 0 keeps its copies (and, from an earlier page, no longer
  // keeps its contact waiting); of those it can tell and does not hold, every
  // copy that went to a page before `page` is absent (that page had gone
  // before the report was taken), and so is one on `page` itself that passed
  // its bound neither confirmed nor refused before the question was asked
  // (it counts as refused); their tags go to `lacking`, in call order (one
  // may be gone after the report, taken as delivered past MaxConfirmedKept).
  int SettleReport(const TSentMessagesReport& report, unsigned long long page, unsigned long long question,
                   std::vector<TTag>& lacking);
  // A chat's report asked by a settle question (SettleReport): answers the
  // answers that go again now, those no copy of which may show any more;
  // `delivered` counts those it settled, and `givenUp` gets the contacts of
  // those it gave up (once each).
  std::vector<TTag> AfterReport(const TSentMessagesReport& report, unsigned long long page,
                                unsigned long long question, int& delivered, std::vector<std::string>& givenUp);

 private:
  // The answer moves by the machine's rule (Next).
  static void Move(TAnswer& answer, TDeliveryEvent event) { answer.state = Next(answer.state, event); }
  // Past the bound, the oldest confirmed answers are taken as delivered.
  void KeepConfirmedBound();
  // A chat's report on `page` holds a copy of `answer` at ack 0.
  void HeldInChat(TAnswer& answer, unsigned long long page);
  // A chat's report on `page`, asked as `question`, holds no copy of `answer`.
  void StrikeAbsentCopies(TAnswer& answer, unsigned long long page, unsigned long long question);

  TClock FClock;
  std::map<TTag, TAnswer> FAnswers;  // by tag, in call order
  unsigned long long FPage = 0;  // 0 until the first page has the script
  bool FLost = false;  // the current generation's page went; none came back yet
  std::optional<TLoss> FLastLoss;
  unsigned long long FQuestions = 0;  // the chats' questions asked so far
};

// What the component keeps per chat (the last message reported, the last
// mark as read) is bounded by count: past `bound` chats the ones used
// longest ago (the lowest `order`) go, down to three quarters of it, so that
// weeks of contacts do not pile up.
template <class TValue, class TOrder>
void KeepNewestChats(std::map<std::string, TValue>& chats, std::size_t bound, TOrder order) {
  if (chats.size() <= bound) return;
  std::vector<unsigned long long> orders;
  orders.reserve(chats.size());
  for (const auto& item : chats) orders.push_back(order(item.second));
  const std::size_t dropped = chats.size() - bound * 3 / 4;
  std::nth_element(orders.begin(), orders.begin() + static_cast<std::ptrdiff_t>(dropped - 1), orders.end());
  const unsigned long long newestDropped = orders[dropped - 1];
  std::erase_if(chats, [&](const auto& item) { return order(item.second) <= newestDropped; });
}

}  // namespace tmx
