// Two losses of the page in a row: the renderer ends while the answers of
// several contacts are in doubt, and ends again while the new page is
// taking their resend. The real tramontix executable, the real browser (the
// back end named by TRAMONTIX_BROWSER), the fixture page and script, and the
// private MariaDB of the tests. Every wait is bounded, each step waits on
// what the program or the page did.
#include "tests/e2e/TramontixFixture.h"

namespace tmx::test {
namespace {

class ReenvioTest : public TramontixFixture {
 protected:
  using Fate = FakeWhatsAppServer::SendFate;

  // Where the resend is when the second renderer goes.
  enum class Moment {
    WhileTaken,            // the page is taking it (finding its chat): not confirmed
    AfterTheConfirmation,  // the page confirmed it and holds it; it never left
    InTheChat,             // it left and is in the chat; the page never heard back
  };

  // The hooks set on the fixture page go when the step ends, however it ends
  // (they refer to the step's own variables).
  struct Unhooked {
    FakeWhatsAppServer& web;
    ~Unhooked() {
      web.SetOnPageRequest(nullptr);
      web.SetSendFate(nullptr);
    }
  };

  bool IsAnswer(const SentMessage& sent, const std::vector<std::string>& phones) const {
    return IsToOneOf(sent.to, phones) && sent.body.find("Pizzas e massas.") != std::string::npos;
  }
  static bool IsToOneOf(const std::string& chatId, const std::vector<std::string>& phones) {
    return std::any_of(phones.begin(), phones.end(),
                       [&](const std::string& phone) { return ChatId(phone) == chatId; });
  }

  // Each contact has its menu, then all write option 1 at once; the page
  // confirms each answer and holds it on its way out, and the renderer ends:
  // every answer is in doubt and the chats lack it.
  void LoseTheAnswersOf(const std::vector<std::string>& phones) {
    for (const std::string& phone : phones) ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, "Contato " + phone));
    const Unhooked unhooked{web_};
    web_.SetSendFate([&](const SentMessage& sent) { return IsAnswer(sent, phones) ? Fate::Held : Fate::Answered; });
    const int confirmed = Confirmations();
    for (const std::string& phone : phones) web_.Write(phone, "Contato " + phone, "1");
    const int all = static_cast<int>(phones.size());
    ASSERT_TRUE(WaitFor([&] { return web_.HeldSends() >= all && Confirmations() >= confirmed + all; }, 60))
        << "the answers were not all confirmed and held; held: " << web_.HeldSends() << "\n" << errors_;
    web_.SetSendFate(nullptr);
    const int loads = web_.PageLoads();
    LoseTheRenderer();
    web_.DropHeld();
    ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << "no page after the first end";
  }

  // The new page is taking the resend of an answer and the renderer ends
  // again at `moment`.
  void LoseTheResendAt(Moment moment, const std::vector<std::string>& phones) {
    bool ended = false;
    const Unhooked unhooked{web_};
    const auto end = [&] {
      ended = true;
      LoseTheRenderer();
    };
    const int confirmed = Confirmations();
    const int reached = web_.TakenUnanswered();
    const int loads = web_.PageLoads();
    switch (moment) {
      case Moment::WhileTaken:
        web_.SetOnPageRequest([&](const std::string& route, const SentMessage& request) {
          if (!ended && route == "/chat" && IsToOneOf(request.to, phones)) end();
        });
        break;
      case Moment::AfterTheConfirmation:
        web_.SetSendFate([&](const SentMessage& sent) { return IsAnswer(sent, phones) ? Fate::Held : Fate::Answered; });
        ASSERT_TRUE(WaitFor([&] { return web_.HeldSends() >= 1 && Confirmations() >= confirmed + 1; }, 60))
            << "no resend was confirmed and held\n" << errors_;
        end();
        web_.DropHeld();
        break;
      case Moment::InTheChat:
        web_.SetSendFate(
            [&](const SentMessage& sent) { return IsAnswer(sent, phones) ? Fate::TakenUnanswered : Fate::Answered; });
        ASSERT_TRUE(WaitFor([&] { return web_.TakenUnanswered() > reached; }, 60))
            << "no resend reached the chat\n" << errors_;
        end();
        break;
    }
    ASSERT_TRUE(WaitFor([&] { return ended; }, 60)) << "the resend never came\n" << errors_;
    ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << "no page after the second end";
  }

  // Every contact's chat ends with its answer (text and picture) at least
  // once and at most twice, its menu and nothing unread.
  void ExpectEachAnsweredAtMostTwice(const std::vector<std::string>& phones) {
    for (const std::string& phone : phones)
      EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= 1 && ImagesTo(phone) >= 2; }, 120))
          << phone << ": the answer was lost; unread: " << web_.Unread(phone) << "\n" << errors_;
    // The new page's check is over and a few rounds have passed.
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 60);
    for (const std::string& phone : phones) {
      std::printf("%s: %d answers, %d pictures, %d menus\n", phone.c_str(), AnswersTo(phone), ImagesTo(phone),
                  MenusTo(phone));
      EXPECT_GE(AnswersTo(phone), 1) << phone;
      EXPECT_LE(AnswersTo(phone), 2) << phone << "\n" << errors_;
      EXPECT_EQ(MenusTo(phone), 1) << phone;
      EXPECT_GE(ImagesTo(phone), 2) << phone;
      EXPECT_LE(ImagesTo(phone), 3) << phone << "\n" << errors_;  // the menu's once, the answer's at most twice
      EXPECT_EQ(web_.Unread(phone), 0) << phone;
    }
  }

  void Run(Moment moment, const std::string& prefix) {
    ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
    std::vector<std::string> phones;
    for (int i = 0; i < 3; ++i) phones.push_back(prefix + std::to_string(10 + i));
    ASSERT_NO_FATAL_FAILURE(LoseTheAnswersOf(phones));
    ASSERT_NO_FATAL_FAILURE(LoseTheResendAt(moment, phones));
    ExpectEachAnsweredAtMostTwice(phones);
    EXPECT_GE(LogLinesWith("O processo da página do WhatsApp terminou"), 2) << errors_;
    ShutDown();
  }
};

TEST_F(ReenvioTest, AKillWhileTheNewPageTakesTheResendKeepsEachAnswerAtMostTwice) {
  Run(Moment::WhileTaken, "55119333700");
}

TEST_F(ReenvioTest, AKillAfterTheResendWasConfirmedAndBeforeItLeftKeepsEachAnswerAtMostTwice) {
  Run(Moment::AfterTheConfirmation, "55119333710");
}

TEST_F(ReenvioTest, AKillAfterTheResendReachedTheChatUntoldKeepsEachAnswerAtMostTwice) {
  Run(Moment::InTheChat, "55119333720");
}

}  // namespace
}  // namespace tmx::test
