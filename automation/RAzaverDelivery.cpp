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

TAnswersInDoubt::TAnswer* TAnswersInDoubt::Find(TTag tag) {
  const auto found = FAnswers.find(tag);
  return found == FAnswers.end() ? nullptr : &found->second;
}

std::vector<TAnswersInDoubt::TAnswer> TAnswersInDoubt::Add(TTag tag, TAnswer answer) {
  FAnswers.emplace(tag, std::move(answer));
  std::vector<TAnswer> givenUp;
  auto unconfirmed = static_cast<std::size_t>(
      std::count_if(FAnswers.begin(), FAnswers.end(), [](const auto& item) { return !item.second.confirmed; }));
  for (auto item = FAnswers.begin(); item != FAnswers.end() && unconfirmed > MaxUnconfirmedKept;) {
    if (item->second.confirmed) {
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
    if (answer.confirmed && answer.againAfterLoss && !answer.Checkable()) {
      item = FAnswers.erase(item);
      continue;
    }
    ++item;
    if (!answer.due) continue;  // its delay runs yet: it goes out then
    if (answer.sent) answer.againAfterLoss = true;
    answer.confirmed = false;   // in doubt until a chat shows it
    answer.pending = false;
    answer.taken = false;
    answer.released = false;
    answer.retryMs = 0;
    inDoubt.insert(tag);
  }
  return inDoubt;
}

std::string TAnswersInDoubt::Sending(TTag tag) {
  TAnswer* answer = Find(tag);
  if (answer != nullptr) {
    answer->sent = true;
    answer->confirmed = false;
    answer->pending = false;
    answer->taken = false;
    answer->released = false;
    answer->page = FPage;
    answer->copies.push_back(TAnswer::TCopy{FPage, false});
    answer->sentAt = FClock();
    ++answer->attempt;
  }
  return std::to_string(FPage) + "." + std::to_string(tag);
}

bool TAnswersInDoubt::ReadTag(const std::string& text, unsigned long long& page, TTag& tag) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* dot = std::find(begin, end, '.');
  if (dot == end) {
    page = 0;
    return ReadNumber(begin, end, tag);
  }
  return ReadNumber(begin, dot, page) && ReadNumber(dot + 1, end, tag);
}

bool TAnswersInDoubt::ReadConfirmation(const std::string& text, unsigned long long& page, TTag& tag,
                                       bool& pending) {
  static constexpr std::string_view kPending = " pending";
  pending = text.size() > kPending.size() && text.ends_with(kPending);
  return ReadTag(pending ? text.substr(0, text.size() - kPending.size()) : text, page, tag);
}

bool TAnswersInDoubt::CurrentSend(unsigned long long page, TTag tag) const {
  const auto found = FAnswers.find(tag);
  return found != FAnswers.end() && page == FPage && found->second.page == page;
}

bool TAnswersInDoubt::Confirm(unsigned long long page, TTag tag, bool pending) {
  if (!CurrentSend(page, tag)) return false;
  TAnswer& answer = FAnswers.at(tag);
  // Its second copy is confirmed: no chat would ever tell more. One still
  // pending is kept until it leaves, for its contact waits for that.
  if (answer.againAfterLoss && !answer.Checkable() && !pending) {
    FAnswers.erase(tag);
    return true;
  }
  answer.confirmed = true;
  answer.pending = pending;
  answer.taken = true;
  answer.released = false;
  answer.retryMs = 0;
  if (!answer.copies.empty() && answer.copies.back().page == page) answer.copies.back().taken = true;
  KeepConfirmedBound();
  return true;
}

bool TAnswersInDoubt::Refused(unsigned long long page, TTag tag) {
  if (!CurrentSend(page, tag)) return false;
  TAnswer& answer = FAnswers.at(tag);
  const auto copy = std::find_if(answer.copies.rbegin(), answer.copies.rend(),
                                 [page](const TAnswer::TCopy& went) { return went.page == page; });
  if (copy != answer.copies.rend()) answer.copies.erase(std::next(copy).base());
  ++answer.refusals;
  answer.confirmed = false;
  answer.pending = false;
  answer.taken = false;
  answer.released = false;
  return true;
}

void TAnswersInDoubt::NotSent(TTag tag, bool sentBefore) {
  TAnswer* answer = Find(tag);
  if (answer == nullptr) return;
  answer->sent = sentBefore;
  if (!answer->copies.empty()) answer->copies.pop_back();
}

void TAnswersInDoubt::Release(TTag tag) {
  TAnswer* answer = Find(tag);
  if (answer == nullptr) return;
  answer->confirmed = true;
  answer->pending = false;
  answer->released = true;
  answer->releasedAtQuestion = FQuestions;
  KeepConfirmedBound();
}

std::vector<TAnswersInDoubt::TTag> TAnswersInDoubt::PastTheirBound(std::chrono::milliseconds bound,
                                                                   unsigned long long reports) const {
  std::vector<TTag> tags;
  if (FLost) return tags;
  const auto now = FClock();
  for (const auto& [tag, answer] : FAnswers)
    if (answer.sent && answer.page == FPage && !answer.released && (!answer.confirmed || answer.pending) &&
        now - answer.sentAt >= bound && reports > answer.reportsAtSend)
      tags.push_back(tag);
  return tags;
}

bool TAnswersInDoubt::AnyAwaitingPage() const {
  return std::any_of(FAnswers.begin(), FAnswers.end(), [](const auto& item) {
    const TAnswer& answer = item.second;
    return answer.sent && !answer.released && (!answer.confirmed || answer.pending);
  });
}

bool TAnswersInDoubt::Left(unsigned long long page, TTag tag) {
  if (!CurrentSend(page, tag)) return false;
  const TAnswer& answer = FAnswers.at(tag);
  if (!answer.confirmed || !answer.pending) return false;
  FAnswers.erase(tag);
  return true;
}

void TAnswersInDoubt::KeepConfirmedBound() {
  auto confirmed = static_cast<std::size_t>(
      std::count_if(FAnswers.begin(), FAnswers.end(), [](const auto& item) { return item.second.confirmed; }));
  for (auto item = FAnswers.begin(); item != FAnswers.end() && confirmed > MaxConfirmedKept;) {
    if (!item->second.confirmed) {
      ++item;
      continue;
    }
    item = FAnswers.erase(item);
    --confirmed;
  }
}

int TAnswersInDoubt::Unconfirmed(const std::string& number) const {
  return static_cast<int>(std::count_if(FAnswers.begin(), FAnswers.end(), [&](const auto& item) {
    return item.second.number == number && !item.second.confirmed;
  }));
}

int TAnswersInDoubt::NotLeft(const std::string& number) const {
  return static_cast<int>(std::count_if(FAnswers.begin(), FAnswers.end(), [&](const auto& item) {
    const TAnswer& answer = item.second;
    return answer.number == number && (!answer.confirmed || answer.pending) && !answer.GivenUp();
  }));
}

std::set<TAnswersInDoubt::TTag> TAnswersInDoubt::Settleable(const std::string& number) const {
  std::set<TTag> tags;
  if (FLost) return tags;
  for (const auto& [tag, answer] : FAnswers)
    if (answer.number == number && answer.sent && answer.confirmed && answer.Checkable()) tags.insert(tag);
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
    answer->confirmed = false;
    answer->released = false;
    again.push_back(tag);
  }
  return again;
}

bool TAnswersInDoubt::GoesNow(TTag tag, bool pageThere) {
  TAnswer* answer = Find(tag);
  if (answer == nullptr || answer->confirmed) return false;
  // Never a third copy: it stays kept, and its chat tells later.
  if (!MayGoAgain(*answer)) {
    Release(tag);
    return false;
  }
  return pageThere && !FLost;
}

void TAnswersInDoubt::HeldInChat(TAnswer& answer, unsigned long long page) {
  // The current page's own send waits for its leave, as the page tells.
  if (answer.page == page && answer.taken) return;
  // A copy an earlier page made, or this one never confirmed: the web
  // client keeps it and sends it when it can; no copy goes again for it,
  // and a later report tells when it has gone.
  answer.confirmed = true;
  answer.pending = false;
  answer.released = true;
  answer.releasedAtQuestion = FQuestions;
}

void TAnswersInDoubt::StrikeAbsentCopies(TAnswer& answer, unsigned long long page, unsigned long long question) {
  // Its own page never made a copy it left unanswered past its bound
  // when the chat, asked after that, holds none, not even pending.
  const bool madeNone = answer.released && !answer.taken && question > answer.releasedAtQuestion;
  const auto before = answer.copies.size();
  std::erase_if(answer.copies, [&](const TAnswer::TCopy& went) {
    return went.page < page || (madeNone && went.page == page && !went.taken);
  });
  if (madeNone && answer.copies.size() < before) ++answer.refusals;
}

}  // namespace tmx
