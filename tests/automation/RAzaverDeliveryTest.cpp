#include "automation/RAzaverDelivery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tmx::test {
namespace {

using TTag = TAnswersInDoubt::TTag;

using std::chrono::hours;
using TLossKind = TAnswersInDoubt::TLossKind;

TAnswersInDoubt::TAnswer AnswerTo(const std::string& number, const std::string& anchor = "false_x_1") {
  TAnswersInDoubt::TAnswer answer;
  answer.number = number;
  answer.content = SentText("x");
  answer.anchor = anchor;
  answer.due = true;
  return answer;
}

// A clock the test moves.
struct TTestClock {
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  TAnswersInDoubt::TClock Clock() {
    return [this] { return now; };
  }
};

// The page `answers` confirms the send of `tag`, as it writes it back.
bool ConfirmSent(TAnswersInDoubt& answers, TTag tag) {
  unsigned long long page = 0, read = 0;
  return TAnswersInDoubt::ReadTag(answers.Sending(tag), page, read) && read == tag &&
         answers.Confirm(page, read);
}

// What is kept in doubt is bounded by count: past it the oldest confirmed
// answers are taken as delivered, never one no page confirmed, however many
// follow it. Answers confirmed pending count among the confirmed: past the
// bound their contacts no longer wait for them to leave.
TEST(AnswersInDoubtTest, PastTheBoundTheOldestConfirmedAnswersAreTakenAsDelivered) {
  TAnswersInDoubt answers;
  answers.Add(1, AnswerTo("unconfirmed@c.us"));
  answers.Sending(1);
  const TTag last = 2 + TAnswersInDoubt::MaxConfirmedKept + 2;
  for (TTag tag = 2; tag <= last; ++tag) {
    answers.Add(tag, AnswerTo(tag % 2 == 0 ? "a@c.us" : "pending@c.us"));
    if (tag % 2 == 0) {
      ASSERT_TRUE(ConfirmSent(answers, tag)) << tag;
    } else {
      unsigned long long page = 0, read = 0;
      ASSERT_TRUE(TAnswersInDoubt::ReadTag(answers.Sending(tag), page, read));
      ASSERT_TRUE(answers.Confirm(page, read, true)) << tag;
    }
  }
  EXPECT_EQ(answers.Unconfirmed("unconfirmed@c.us"), 1);
  EXPECT_EQ(answers.NotLeft("pending@c.us"), static_cast<int>(TAnswersInDoubt::MaxConfirmedKept / 2));
  const std::set<TTag> inDoubt = answers.PageBack();
  EXPECT_EQ(inDoubt.size(), TAnswersInDoubt::MaxConfirmedKept + 1);
  EXPECT_EQ(inDoubt.count(1), 1u) << "an unconfirmed answer is never dropped";
  EXPECT_EQ(inDoubt.count(2), 0u);
  EXPECT_EQ(inDoubt.count(4), 0u);
  EXPECT_EQ(inDoubt.count(5), 1u);
  EXPECT_EQ(inDoubt.count(last), 1u);
}

// A confirmation counts for the send it was asked for: not from a page that
// went before, nor for a send the answer has made again since.
TEST(AnswersInDoubtTest, AConfirmationCountsOnlyFromThePageTheAnswerWentToLast) {
  TAnswersInDoubt answers;
  answers.Add(7, AnswerTo("a@c.us"));
  unsigned long long page = 0;
  TTag tag = 0;
  ASSERT_TRUE(TAnswersInDoubt::ReadTag(answers.Sending(7), page, tag));
  answers.PageLost(TLossKind::Crash);
  EXPECT_FALSE(answers.Confirm(page, tag)) << "the page has gone";
  answers.PageBack();
  unsigned long long again = 0;
  ASSERT_TRUE(TAnswersInDoubt::ReadTag(answers.Sending(7), again, tag));
  EXPECT_GT(again, page);
  EXPECT_FALSE(answers.Confirm(page, tag)) << "an older send";
  EXPECT_TRUE(answers.Confirm(again, tag));
  for (const char* text : {"", ".", "3.", ".3", "x.3", "3.x", "3.4.", "3.4.0", "3.4.x", "3.4.5.6", "-1.2"})
    EXPECT_FALSE(TAnswersInDoubt::ReadTag(text, page, tag)) << text;
}

// A line about an earlier attempt of the answer on the same page (a
// refusal that came twice, or late, after the answer went again) says
// nothing about the copy sent since.
TEST(AnswersInDoubtTest, ALineAboutAnEarlierAttemptSaysNothingOfTheCopySentSince) {
  TAnswersInDoubt answers;
  answers.Add(7, AnswerTo("a@c.us"));
  unsigned long long page = 0;
  TTag tag = 0;
  unsigned first = 0, second = 0;
  const std::string refused = answers.Sending(7);
  ASSERT_TRUE(TAnswersInDoubt::ReadTag(refused, page, tag, &first));
  ASSERT_TRUE(answers.Refused(page, tag, first));
  ASSERT_TRUE(TAnswersInDoubt::ReadTag(answers.Sending(7), page, tag, &second));
  EXPECT_NE(first, second);
  ASSERT_TRUE(answers.Confirm(page, tag, true, second));
  EXPECT_FALSE(answers.Refused(page, tag, first)) << "the first refusal again";
  EXPECT_FALSE(answers.Left(page, tag, first));
  EXPECT_EQ(answers.Find(7)->state, TAnswersInDoubt::TState::Pending);
  EXPECT_TRUE(answers.Left(page, tag, second));
}

// An answer a page confirmed stays in doubt until a chat shows it: every
// page that follows a loss is asked about it, however long the web client
// held it, however long the page stayed away and whatever else was answered
// meanwhile (the clock runs hours past any window).
TEST(AnswersInDoubtTest, AConfirmedAnswerIsInDoubtAfterEveryLossWhateverTimePasses) {
  struct Case {
    const char* what;
    TLossKind kind;
    hours held, away;
    bool otherAnswered;
  };
  const Case cases[] = {
      {"crash, page back at once", TLossKind::Crash, hours(0), hours(0), false},
      {"crash, page back after hours", TLossKind::Crash, hours(0), hours(5), false},
      {"crash, back after hours, another contact answered meanwhile", TLossKind::Crash, hours(0), hours(5), true},
      {"reload whose new page ends loading hours later", TLossKind::Reload, hours(0), hours(5), false},
      {"new session hours after the unlink", TLossKind::SessionDropped, hours(0), hours(5), false},
      {"the browser ended, started again hours later", TLossKind::BrowserEnded, hours(0), hours(5), false},
      {"the web client held the send for hours, then a crash", TLossKind::Crash, hours(5), hours(0), false},
      {"a new page hours later with no loss reported", TLossKind::Unrecorded, hours(0), hours(5), true},
  };
  for (const Case& c : cases) {
    TTestClock clock;
    TAnswersInDoubt answers(clock.Clock());
    answers.PageBack();  // the first page
    answers.Add(1, AnswerTo("a@c.us"));
    ASSERT_TRUE(ConfirmSent(answers, 1)) << c.what;
    clock.now += c.held;
    if (c.kind != TLossKind::Unrecorded) answers.PageLost(c.kind);
    const auto wentAt = clock.now;
    clock.now += c.away;
    if (c.otherAnswered) {
      answers.Add(2, AnswerTo("b@c.us"));
      answers.Find(2)->due = true;
      clock.now += hours(5);
    }
    const std::set<TTag> inDoubt = answers.PageBack();
    EXPECT_EQ(inDoubt.count(1), 1u) << c.what;
    ASSERT_TRUE(answers.LastLoss().has_value()) << c.what;
    EXPECT_EQ(answers.LastLoss()->kind, c.kind) << c.what;
    EXPECT_EQ(answers.LastLoss()->page, 1u) << c.what;
    if (c.kind != TLossKind::Unrecorded) {
      EXPECT_TRUE(answers.LastLoss()->at == wentAt) << c.what;
    }
    // Asked on the new page, whose chat lacks it: it goes again and stays in doubt.
    if (!ConfirmSent(answers, 1)) {
      ADD_FAILURE() << c.what << ": gone";
      continue;
    }
    clock.now += hours(24);
    EXPECT_EQ(answers.PageBack().count(1), 1u) << c.what << ": still in doubt at the next loss";
  }
}

// A loss is recorded once, at the moment and of the kind its first report
// tells, and the page is away until a new page has the script.
TEST(AnswersInDoubtTest, ALossIsRecordedByItsFirstReport) {
  TTestClock clock;
  TAnswersInDoubt answers(clock.Clock());
  EXPECT_FALSE(answers.LastLoss().has_value());
  answers.PageBack();
  EXPECT_EQ(answers.LastLoss()->kind, TLossKind::Unrecorded) << "the first page follows none";
  clock.now += hours(1);
  const auto crashAt = clock.now;
  answers.PageLost(TLossKind::Crash);
  EXPECT_TRUE(answers.Away());
  clock.now += hours(1);
  answers.PageLost(TLossKind::Reload);  // the reload that follows the crash
  EXPECT_EQ(answers.LastLoss()->kind, TLossKind::Crash);
  EXPECT_TRUE(answers.LastLoss()->at == crashAt);
  EXPECT_EQ(answers.Page(), 2u);
  answers.PageBack();
  EXPECT_FALSE(answers.Away());
  EXPECT_EQ(answers.Page(), 2u) << "one generation per loss";
}

// The answers no page confirmed are bounded too: past MaxUnconfirmedKept the
// oldest of them are given up and handed back; the confirmed ones are not
// touched by it.
TEST(AnswersInDoubtTest, PastTheBoundTheOldestUnconfirmedAnswersAreGivenUp) {
  TAnswersInDoubt answers;
  answers.PageBack();
  answers.Add(1, AnswerTo("confirmado@c.us"));
  ASSERT_TRUE(ConfirmSent(answers, 1));
  std::vector<std::string> givenUp;
  const TTag last = 1 + TAnswersInDoubt::MaxUnconfirmedKept + 3;
  for (TTag tag = 2; tag <= last; ++tag) {
    for (const auto& answer : answers.Add(tag, AnswerTo("n" + std::to_string(tag))))
      givenUp.push_back(answer.number);
    if (tag % 2 == 0) answers.Sending(tag);  // sent, neither confirmed nor refused
  }
  EXPECT_EQ(givenUp, (std::vector<std::string>{"n2", "n3", "n4"}));
  EXPECT_EQ(answers.Answers().size(), TAnswersInDoubt::MaxUnconfirmedKept + 1);
  EXPECT_NE(answers.Find(1), nullptr) << "a confirmed answer is not given up for the unconfirmed ones";
  EXPECT_NE(answers.Find(5), nullptr);
  EXPECT_NE(answers.Find(last), nullptr);
}

// An answer no chat can show (no contact's message it followed, or nothing
// to find) goes again after a loss, once: when the page confirms that copy
// it is settled, and no later loss sends it again. One a chat can show stays
// in doubt.
TEST(AnswersInDoubtTest, AnAnswerNoChatCanShowGoesAgainOnceAfterALoss) {
  TAnswersInDoubt::TAnswer noContent = AnswerTo("b@c.us");
  noContent.content.reset();
  const TAnswersInDoubt::TAnswer cases[] = {AnswerTo("a@c.us", ""), noContent};
  for (const TAnswersInDoubt::TAnswer& uncheckable : cases) {
    TAnswersInDoubt answers;
    answers.PageBack();
    answers.Add(1, uncheckable);
    answers.Add(2, AnswerTo("c@c.us"));
    ASSERT_TRUE(ConfirmSent(answers, 1));
    ASSERT_TRUE(ConfirmSent(answers, 2));
    answers.PageLost(TLossKind::Crash);
    EXPECT_EQ(answers.PageBack(), (std::set<TTag>{1, 2}));
    ASSERT_TRUE(ConfirmSent(answers, 1)) << uncheckable.number;
    ASSERT_TRUE(ConfirmSent(answers, 2));
    answers.PageLost(TLossKind::Reload);
    EXPECT_EQ(answers.PageBack(), (std::set<TTag>{2})) << uncheckable.number << ": sent again at every loss";
    // Never confirmed: it goes again at each loss until a page confirms it.
    answers.Add(3, uncheckable);
    answers.Sending(3);
    answers.PageLost(TLossKind::Crash);
    EXPECT_EQ(answers.PageBack().count(3), 1u);
    answers.Sending(3);
    answers.PageLost(TLossKind::Crash);
    EXPECT_EQ(answers.PageBack().count(3), 1u);
    ASSERT_TRUE(ConfirmSent(answers, 3));
    EXPECT_EQ(answers.Find(3), nullptr);
  }
}

// A page may confirm an answer it still holds pending: the answer is
// confirmed (the page took it) but its contact still waits for it until
// that page reports that it has left; the leave settles it, and no later
// loss brings it back. A leave from a page that went settles nothing, and a
// loss makes a pending answer unconfirmed again. An answer no chat can show
// that went again after a loss is kept while its copy is pending, and gone
// at its leave or at the next loss: never sent a third time.
TEST(AnswersInDoubtTest, ALeaveFromThePageTheAnswerWentToSettlesIt) {
  const auto confirmPending = [](TAnswersInDoubt& answers, TTag tag, unsigned long long& page) {
    TTag read = 0;
    bool pending = false;
    return TAnswersInDoubt::ReadConfirmation(answers.Sending(tag) + " pending", page, read, pending) &&
           pending && read == tag && answers.Confirm(page, read, pending);
  };
  TAnswersInDoubt answers;
  answers.PageBack();
  unsigned long long page = 0;
  answers.Add(1, AnswerTo("a@c.us"));
  ASSERT_TRUE(confirmPending(answers, 1, page));
  EXPECT_EQ(answers.Unconfirmed("a@c.us"), 0);
  EXPECT_EQ(answers.NotLeft("a@c.us"), 1);
  EXPECT_FALSE(answers.Left(page + 1, 1)) << "no such page";
  EXPECT_TRUE(answers.Left(page, 1));
  EXPECT_EQ(answers.NotLeft("a@c.us"), 0);
  EXPECT_FALSE(answers.Left(page, 1)) << "told twice";
  answers.PageLost(TLossKind::Crash);
  EXPECT_TRUE(answers.PageBack().empty()) << "a loss after the leave cannot lose it";

  answers.Add(2, AnswerTo("b@c.us"));
  unsigned long long gone = 0;
  ASSERT_TRUE(confirmPending(answers, 2, gone));
  answers.PageLost(TLossKind::Reload);
  EXPECT_FALSE(answers.Left(gone, 2)) << "the page that went";
  EXPECT_EQ(answers.PageBack(), (std::set<TTag>{2}));
  EXPECT_EQ(answers.Unconfirmed("b@c.us"), 1);
  ASSERT_TRUE(confirmPending(answers, 2, page));
  EXPECT_FALSE(answers.Left(gone, 2)) << "an older send";
  EXPECT_EQ(answers.NotLeft("b@c.us"), 1);
  EXPECT_TRUE(answers.Left(page, 2));

  for (const bool leaves : {true, false}) {
    answers.Add(3, AnswerTo("c@c.us", ""));
    ASSERT_TRUE(ConfirmSent(answers, 3));
    answers.PageLost(TLossKind::Crash);
    EXPECT_EQ(answers.PageBack(), (std::set<TTag>{3}));
    ASSERT_TRUE(confirmPending(answers, 3, page));
    EXPECT_EQ(answers.NotLeft("c@c.us"), 1) << "its contact waits for the copy to leave";
    if (leaves) {
      EXPECT_TRUE(answers.Left(page, 3));
    }
    answers.PageLost(TLossKind::Crash);
    EXPECT_TRUE(answers.PageBack().empty()) << leaves;
    EXPECT_EQ(answers.Find(3), nullptr) << leaves;
  }

  bool pending = true;
  TTag tag = 0;
  ASSERT_TRUE(TAnswersInDoubt::ReadConfirmation("4.5", page, tag, pending));
  EXPECT_FALSE(pending);
  for (const char* text : {" pending", "4.5 pendingx", "4.5  pending", "4.5 pending ", "pending"})
    EXPECT_FALSE(TAnswersInDoubt::ReadConfirmation(text, page, tag, pending)) << text;
}

}  // namespace
}  // namespace tmx::test
