#include "automation/RAzaverDelivery.h"

#include <gtest/gtest.h>

#include <string>

namespace tmx::test {
namespace {

using TTag = TAnswersInDoubt::TTag;

TAnswersInDoubt::TAnswer AnswerTo(const std::string& number) {
  TAnswersInDoubt::TAnswer answer;
  answer.number = number;
  answer.content = SentText("x");
  answer.due = true;
  return answer;
}

// The page `answers` confirms the send of `tag`, as it writes it back.
bool ConfirmSent(TAnswersInDoubt& answers, TTag tag) {
  unsigned long long page = 0, read = 0;
  return TAnswersInDoubt::ReadTag(answers.Sending(tag), page, read) && read == tag &&
         answers.Confirm(page, read);
}

// What is kept in doubt is bounded by count: past it the oldest confirmed
// answers are taken as delivered, never one no page confirmed, however many
// follow it.
TEST(AnswersInDoubtTest, PastTheBoundTheOldestConfirmedAnswersAreTakenAsDelivered) {
  TAnswersInDoubt answers;
  answers.Add(1, AnswerTo("unconfirmed@c.us"));
  answers.Sending(1);
  const TTag last = 2 + TAnswersInDoubt::MaxConfirmedKept + 2;
  for (TTag tag = 2; tag <= last; ++tag) {
    answers.Add(tag, AnswerTo("a@c.us"));
    ASSERT_TRUE(ConfirmSent(answers, tag)) << tag;
  }
  EXPECT_EQ(answers.Unconfirmed("unconfirmed@c.us"), 1);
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
  answers.PageLost();
  EXPECT_FALSE(answers.Confirm(page, tag)) << "the page has gone";
  answers.PageBack();
  unsigned long long again = 0;
  ASSERT_TRUE(TAnswersInDoubt::ReadTag(answers.Sending(7), again, tag));
  EXPECT_GT(again, page);
  EXPECT_FALSE(answers.Confirm(page, tag)) << "an older send";
  EXPECT_TRUE(answers.Confirm(again, tag));
  for (const char* text : {"", ".", "3.", ".3", "x.3", "3.x", "3.4.5", "-1.2"})
    EXPECT_FALSE(TAnswersInDoubt::ReadTag(text, page, tag)) << text;
}

}  // namespace
}  // namespace tmx::test
