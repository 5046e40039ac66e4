#include "automation/RAzaverDelivery.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace tmx {
namespace {

bool ReadNumber(const char* first, const char* last, unsigned long long& value) {
  return first != last && std::from_chars(first, last, value).ptr == last;
}

// What a chat's report holds of an answer.
enum class THolds { None, Pending, Sent };

// Whether a chat's message after `anchor` (the place of the contact's
// message the answer followed) that no other answer has taken shows
// `content`; it is then taken, so an answer sent twice on purpose needs two.
// A message its server has (ack 1 or more) is taken before one the web
// client still holds (ack 0); one it gave up (-1) holds nothing. Messages
// are in the chat's order.
THolds TakeMessageShowing(const TChatContent& content, long long anchor,
                          const std::vector<TChatSentMessage>& messages, std::vector<bool>& taken) {
  for (const bool sent : {true, false})
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const TChatSentMessage& message = messages[i];
      if (taken[i] || message.index <= anchor || (sent ? message.ack < 1 : message.ack != 0) ||
          !Shows(message, content))
        continue;
      taken[i] = true;
      return sent ? THolds::Sent : THolds::Pending;
    }
  return THolds::None;
}

}  // namespace

TAnswersInDoubt::TState TAnswersInDoubt::Next(TState state, TDeliveryEvent event) {
  using S = TState;
  using E = TDeliveryEvent;
  if (state == S::Settled) return state;
  switch (event) {
    case E::Send:
      return S::Sent;
    case E::NotSent:
      return state == S::Sent ? S::Kept : state;
    case E::ConfirmedPending:
      return S::Pending;
    case E::Confirmed:
      return S::Confirmed;
    case E::Refused:
      return S::Refused;
    case E::Left:
      return state == S::Pending ? S::Settled : state;
    case E::PastBound:
    case E::HeldInChat:
      // Nobody waits for it now; whether its page had taken it still tells
      // whether a chat lacking it rules that copy out.
      return Takes(state) ? S::TakenReleased : S::Released;
    case E::Shown:
    case E::TakenAsDelivered:
      return S::Settled;
    case E::Lacking:
    case E::PageGone:
      return S::Kept;
  }
  return state;
}

TAnswersInDoubt::TAnswer* TAnswersInDoubt::Find(TTag tag) {
  const auto found = FAnswers.find(tag);
  return found == FAnswers.end() ? nullptr : &found->second;
}

std::vector<TAnswersInDoubt::TAnswer> TAnswersInDoubt::Add(TTag tag, TAnswer answer) {
  FAnswers.emplace(tag, std::move(answer));
  std::vector<TAnswer> givenUp;
  auto unconfirmed = static_cast<std::size_t>(
      std::count_if(FAnswers.begin(), FAnswers.end(), [](const auto& item) { return !item.second.Confirmed(); }));
  for (auto item = FAnswers.begin(); item != FAnswers.end() && unconfirmed > MaxUnconfirmedKept;) {
    if (item->second.Confirmed()) {
      ++item;
      continue;
    }
    givenUp.push_back(std::move(item->second));
    item = FAnswers.erase(item);
    --unconfirmed;
  }
  return givenUp;
}

void TAnswersInDoubt::PageLost(TLossKind kind) {
  if (FLost) return;
  FLost = true;
  FLastLoss = TLoss{kind, FClock(), FPage};
  ++FPage;
}

std::set<TAnswersInDoubt::TTag> TAnswersInDoubt::PageBack() {
  PageLost(TLossKind::Unrecorded);
  FLost = false;
  std::set<TTag> inDoubt;
  for (auto item = FAnswers.begin(); item != FAnswers.end();) {
    auto& [tag, answer] = *item;
    // Its second copy was confirmed: it goes again after a loss once only.
    if (answer.Confirmed() && answer.againAfterLoss && !answer.Checkable()) {
      item = FAnswers.erase(item);
      continue;
    }
    ++item;
    if (!answer.due) continue;  // its delay runs yet: it goes out then
    if (answer.sent) answer.againAfterLoss = true;
    Move(answer, TDeliveryEvent::PageGone);  // in doubt until a chat shows it
    answer.retryMs = 0;
    inDoubt.insert(tag);
  }
  return inDoubt;
}

bool TAnswersInDoubt::Due(TTag tag) {
  TAnswer* answer = Find(tag);
  if (answer == nullptr || answer->Confirmed()) return false;
  answer->due = true;
  return true;
}

std::string TAnswersInDoubt::Sending(TTag tag) {
  TAnswer* answer = Find(tag);
  if (answer != nullptr) {
    answer->sent = true;
    Move(*answer, TDeliveryEvent::Send);
    answer->page = FPage;
    answer->copies.push_back(TAnswer::TCopy{FPage, false});
    answer->sentAt = FClock();
    ++answer->attempt;
  }
  return std::to_string(FPage) + "." + std::to_string(tag) + "." + std::to_string(answer ? answer->attempt : 0);
}

bool TAnswersInDoubt::ReadTag(const std::string& text, unsigned long long& page, TTag& tag, unsigned* attempt) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* dot = std::find(begin, end, '.');
  unsigned long long tried = 0;
  bool read = false;
  if (dot == end) {
    page = 0;
    read = ReadNumber(begin, end, tag);
  } else {
    const char* second = std::find(dot + 1, end, '.');
    read = ReadNumber(begin, dot, page) && ReadNumber(dot + 1, second, tag) &&
           (second == end || (ReadNumber(second + 1, end, tried) && tried != 0 && tried <= ~0U));
  }
  if (attempt != nullptr) *attempt = static_cast<unsigned>(tried);
  return read;
}

bool TAnswersInDoubt::ReadConfirmation(const std::string& text, unsigned long long& page, TTag& tag,
                                       bool& pending, unsigned* attempt) {
  static constexpr std::string_view kPending = " pending";
  pending = text.size() > kPending.size() && text.ends_with(kPending);
  return ReadTag(pending ? text.substr(0, text.size() - kPending.size()) : text, page, tag, attempt);
}

bool TAnswersInDoubt::CurrentSend(unsigned long long page, TTag tag, unsigned attempt) const {
  const auto found = FAnswers.find(tag);
  return found != FAnswers.end() && page == FPage && found->second.page == page &&
         (attempt == 0 || attempt == found->second.attempt);
}

bool TAnswersInDoubt::Confirm(unsigned long long page, TTag tag, bool pending, unsigned attempt) {
  if (!CurrentSend(page, tag, attempt)) return false;
  TAnswer& answer = FAnswers.at(tag);
  // Its second copy is confirmed: no chat would ever tell more. One still
  // pending is kept until it leaves, for its contact waits for that.
  if (answer.againAfterLoss && !answer.Checkable() && !pending) {
    FAnswers.erase(tag);
    return true;
  }
  Move(answer, pending ? TDeliveryEvent::ConfirmedPending : TDeliveryEvent::Confirmed);
  answer.retryMs = 0;
  if (!answer.copies.empty() && answer.copies.back().page == page) {
    answer.copies.back().taken = true;
    answer.copies.back().held = pending;
  }
  KeepConfirmedBound();
  return true;
}

bool TAnswersInDoubt::Refused(unsigned long long page, TTag tag, unsigned attempt) {
  if (!CurrentSend(page, tag, attempt)) return false;
  TAnswer& answer = FAnswers.at(tag);
  const auto copy = std::find_if(answer.copies.rbegin(), answer.copies.rend(),
                                 [page](const TAnswer::TCopy& went) { return went.page == page; });
  if (copy != answer.copies.rend()) answer.copies.erase(std::next(copy).base());
  ++answer.refusals;
  Move(answer, TDeliveryEvent::Refused);
  return true;
}

void TAnswersInDoubt::NotSent(TTag tag, bool sentBefore) {
  TAnswer* answer = Find(tag);
  if (answer == nullptr) return;
  answer->sent = sentBefore;
  Move(*answer, TDeliveryEvent::NotSent);
  if (!answer->copies.empty()) answer->copies.pop_back();
}

void TAnswersInDoubt::Release(TTag tag) {
  TAnswer* answer = Find(tag);
  if (answer == nullptr) return;
  Move(*answer, TDeliveryEvent::PastBound);
  answer->releasedAtQuestion = FQuestions;
  KeepConfirmedBound();
}

std::vector<TAnswersInDoubt::TTag> TAnswersInDoubt::PastTheirBound(std::chrono::milliseconds bound,
                                                                   unsigned long long reports) const {
  std::vector<TTag> tags;
  if (FLost) return tags;
  const auto now = FClock();
  for (const auto& [tag, answer] : FAnswers)
    if (answer.sent && answer.page == FPage && !answer.Released() && (!answer.Confirmed() || answer.Pending()) &&
        now - answer.sentAt >= bound && reports > answer.reportsAtSend)
      tags.push_back(tag);
  return tags;
}

bool TAnswersInDoubt::AnyAwaitingPage() const {
  return std::any_of(FAnswers.begin(), FAnswers.end(), [](const auto& item) {
    const TAnswer& answer = item.second;
    return answer.sent && !answer.Released() && (!answer.Confirmed() || answer.Pending());
  });
}

bool TAnswersInDoubt::Left(unsigned long long page, TTag tag, unsigned attempt) {
  if (!CurrentSend(page, tag, attempt)) return false;
  TAnswer& answer = FAnswers.at(tag);
  Move(answer, TDeliveryEvent::Left);
  if (answer.state != TState::Settled) return false;
  FAnswers.erase(tag);
  return true;
}

void TAnswersInDoubt::KeepConfirmedBound() {
  auto confirmed = static_cast<std::size_t>(
      std::count_if(FAnswers.begin(), FAnswers.end(), [](const auto& item) { return item.second.Confirmed(); }));
  for (auto item = FAnswers.begin(); item != FAnswers.end() && confirmed > MaxConfirmedKept;) {
    if (!item->second.Confirmed()) {
      ++item;
      continue;
    }
    Move(item->second, TDeliveryEvent::TakenAsDelivered);
    item = FAnswers.erase(item);
    --confirmed;
  }
}

int TAnswersInDoubt::Unconfirmed(const std::string& number) const {
  return static_cast<int>(std::count_if(FAnswers.begin(), FAnswers.end(), [&](const auto& item) {
    return item.second.number == number && !item.second.Confirmed();
  }));
}

int TAnswersInDoubt::NotLeft(const std::string& number) const {
  return static_cast<int>(std::count_if(FAnswers.begin(), FAnswers.end(), [&](const auto& item) {
    const TAnswer& answer = item.second;
    return answer.number == number && (!answer.Confirmed() || answer.Pending()) && !answer.GivenUp();
  }));
}

std::set<TAnswersInDoubt::TTag> TAnswersInDoubt::Settleable(const std::string& number) const {
  std::set<TTag> tags;
  if (FLost) return tags;
  for (const auto& [tag, answer] : FAnswers)
    if (answer.number == number && answer.sent && answer.Confirmed() && answer.Checkable()) tags.insert(tag);
  return tags;
}

int TAnswersInDoubt::SettleReport(const TSentMessagesReport& report, unsigned long long page,
                                  unsigned long long question, std::vector<TTag>& lacking) {
  if (!report.messages) return 0;
  const std::vector<TChatSentMessage>& messages = *report.messages;
  std::vector<bool> taken(messages.size(), false);
  int delivered = 0;
  for (auto item = FAnswers.begin(); item != FAnswers.end();) {
    TAnswer& answer = item->second;
    const auto anchor = report.anchors.find(answer.anchor);
    if (answer.number != report.chat || !answer.sent || !answer.Checkable() || anchor == report.anchors.end()) {
      ++item;
      continue;
    }
    const THolds holds = TakeMessageShowing(*answer.content, anchor->second, messages, taken);
    if (holds == THolds::Sent) {
      Move(answer, TDeliveryEvent::Shown);
      item = FAnswers.erase(item);
      ++delivered;
      continue;
    }
    const TTag tag = item->first;
    ++item;
    if (holds == THolds::Pending) {
      HeldInChat(answer, page);
      continue;
    }
    StrikeAbsentCopies(answer, page, question);
    lacking.push_back(tag);
  }
  KeepConfirmedBound();
  return delivered;
}

std::vector<TAnswersInDoubt::TTag> TAnswersInDoubt::AfterReport(const TSentMessagesReport& report,
                                                                unsigned long long page, unsigned long long question,
                                                                int& delivered, std::vector<std::string>& givenUp) {
  std::vector<TTag> lacking, again;
  delivered = SettleReport(report, page, question, lacking);
  for (const TTag tag : lacking) {
    TAnswer* answer = Find(tag);
    if (answer == nullptr) continue;  // taken as delivered past the bound of those kept
    if (answer->TellGivenUp()) givenUp.push_back(answer->number);
    // What may still show waits for it; what cannot goes again.
    if (!answer->copies.empty()) continue;
    Move(*answer, TDeliveryEvent::Lacking);
    again.push_back(tag);
  }
  return again;
}

bool TAnswersInDoubt::GoesNow(TTag tag, bool pageThere) {
  TAnswer* answer = Find(tag);
  if (answer == nullptr || answer->Confirmed()) return false;
  // Never a third copy: it stays kept, and its chat tells later.
  if (!MayGoAgain(*answer)) {
    Release(tag);
    return false;
  }
  return pageThere && !FLost;
}

void TAnswersInDoubt::HeldInChat(TAnswer& answer, unsigned long long page) {
  // The current page's own send waits for its leave, as the page tells.
  if (answer.page == page && answer.Taken()) return;
  // A copy an earlier page made, or this one never confirmed: the web
  // client keeps it and sends it when it can; no copy goes again for it,
  // and a later report tells when it has gone.
  Move(answer, TDeliveryEvent::HeldInChat);
  answer.releasedAtQuestion = FQuestions;
}

void TAnswersInDoubt::StrikeAbsentCopies(TAnswer& answer, unsigned long long page, unsigned long long question) {
  // Its own page never made a copy it left unanswered past its bound, or
  // its web client gave up one it held pending past the bound, when the
  // chat, asked after that, holds none, not even pending.
  const bool madeNone = answer.Released() && question > answer.releasedAtQuestion;
  const auto before = answer.copies.size();
  std::erase_if(answer.copies, [&](const TAnswer::TCopy& went) {
    return went.page < page || (madeNone && went.page == page && (!went.taken || went.held));
  });
  if (madeNone && answer.copies.size() < before) ++answer.refusals;
}

}  // namespace tmx
