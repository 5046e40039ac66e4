// Contacts who wait for a place, on the whole program: the real tramontix
// executable, the real browser (the back end named by TRAMONTIX_BROWSER), the
// fixture page and the tests' MariaDB. Places free only as conversations go
// quiet (TRAMONTIX_INACTIVITY_MS shortens the silence); every wait is for an
// outcome, within a generous bound.
#include "tests/e2e/TramontixFixture.h"

namespace tmx::test {
namespace {

// Every place the program has (its limit of conversations held at once).
constexpr int kPlaces = 20;
constexpr const char* kAnswerOfOption2 = "Abrimos às 18h";

class FilaDeEsperaTest : public TramontixFixture {
 protected:
  int AnswersTo(const std::string& phone, const std::string& answer) const {
    int found = 0;
    for (const std::string& text : TextsTo(phone)) found += text.find(answer) != std::string::npos ? 1 : 0;
    return found;
  }

  // Every chat of `phones` has been read by the program (what was written
  // in it has been taken).
  bool AllRead(const std::vector<std::string>& phones) const {
    for (const std::string& phone : phones)
      if (web_.Unread(phone) != 0) return false;
    return true;
  }

  // A few more monitor rounds, for what the program would still send.
  void MoreRounds(int rounds) {
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + rounds; }, 60);
  }
};

// Every place is held; contacts wait and write while they wait. When places
// free, each one who greeted has the menu, whatever he wrote since; one who
// never greeted (the first in the queue, so served before the others) is
// taken up as a new contact: nothing until he greets. What each writes after
// his menu is answered as for anyone.
TEST_F(FilaDeEsperaTest, AWaitingContactWhoGreetedHasTheMenuWhenHisTurnComes) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", "30000"}}));
  web_.SetMonitorInterval(1000);
  std::vector<std::string> held;
  for (int i = 0; i < kPlaces; ++i) {
    held.push_back("55119666600" + std::to_string(10 + i));
    web_.Write(held.back(), "Ocupa " + std::to_string(i), "oi");
  }
  // Waits for `done` while the held contacts write again every few seconds,
  // so that no place frees however long the program takes (the marks of
  // read chats go out behind the menus still being sent).
  const auto keepingPlacesHeld = [&](const std::function<bool()>& done, int seconds) {
    QElapsedTimer sinceHeldWrote;
    sinceHeldWrote.start();
    return WaitFor(
        [&] {
          if (sinceHeldWrote.elapsed() >= 3000) {
            for (const std::string& phone : held) web_.Write(phone, "Ocupa", "obrigado");
            sinceHeldWrote.restart();
          }
          return done();
        },
        seconds);
  };
  ASSERT_TRUE(keepingPlacesHeld(
      [&] {
        for (const std::string& phone : held)
          if (MenusTo(phone) == 0) return false;
        return true;
      },
      90));

  struct Row {
    std::string name;
    std::vector<std::vector<std::string>> steps;  // what he writes at each step, at once
    bool greeted;
  };
  const std::vector<Row> rows = {
      {"never greets", {{"Quero pizza"}, {"1"}}, false},
      {"greets, nothing more", {{"oi"}}, true},
      {"greets twice", {{"oi"}, {"Olá"}}, true},
      {"greets, then an option", {{"oi"}, {"1"}}, true},
      {"greets, then other text", {{"oi"}, {"Quero saber o preço"}}, true},
      {"greets, then several messages", {{"oi"}, {"1", "obrigado", "2"}}, true},
  };
  std::vector<std::string> phones;
  std::size_t steps = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    phones.push_back("55119777700" + std::to_string(10 + r));
    steps = std::max(steps, rows[r].steps.size());
  }
  // One step: the waiting ones write, and the program reads their chats.
  const auto step = [&](const std::function<void()>& write) {
    write();
    return keepingPlacesHeld([&] { return AllRead(phones); }, 60);
  };
  // Each contact's first message alone, for the queue's order: the one who
  // never greets comes first.
  for (std::size_t r = 0; r < rows.size(); ++r)
    ASSERT_TRUE(step([&] {
      for (const std::string& body : rows[r].steps[0]) web_.Write(phones[r], rows[r].name, body);
    })) << rows[r].name;
  for (std::size_t s = 1; s < steps; ++s)
    ASSERT_TRUE(step([&] {
      for (std::size_t r = 0; r < rows.size(); ++r)
        if (s < rows[r].steps.size())
          for (const std::string& body : rows[r].steps[s]) web_.Write(phones[r], rows[r].name, body);
    })) << "step " << s;
  for (std::size_t r = 0; r < rows.size(); ++r)
    EXPECT_TRUE(web_.SentTo(phones[r]).empty()) << rows[r].name << " was served before a place freed";

  // From his menu on, each contact served writes now and then until he
  // picks his option, as one reading the menu does: his conversation then
  // stays open however long the steps below take on a busy machine (one left
  // silent past the interval closes, and an option written after that opens
  // a new conversation, which answers no option). What he writes is no
  // option and no greeting, and is answered with nothing.
  QElapsedTimer sinceServedWrote;
  sinceServedWrote.start();
  const auto keepingServedTalking = [&](const std::function<bool()>& done, int seconds) {
    return WaitFor(
        [&] {
          if (sinceServedWrote.elapsed() > 3000) {
            for (std::size_t r = 0; r < rows.size(); ++r)
              if (MenusTo(phones[r]) >= 1) web_.Write(phones[r], rows[r].name, "obrigado");
            sinceServedWrote.restart();
          }
          return done();
        },
        seconds);
  };

  // The held conversations go quiet and close, each at its own pace on a
  // busy machine (as the program gets to it), and the waiting contacts are
  // served in the order they came. The two whose last message is a greeting
  // come first after the one who never greets.
  ASSERT_TRUE(keepingServedTalking([&] { return MenusTo(phones[1]) >= 1 && MenusTo(phones[2]) >= 1; }, 180))
      << "no place freed";
  EXPECT_TRUE(keepingServedTalking(
      [&] {
        for (std::size_t r = 0; r < rows.size(); ++r)
          if (rows[r].greeted && MenusTo(phones[r]) == 0) return false;
        return true;
      },
      180))
      << "a place did not free";
  const int polls = web_.UnreadPolls();
  keepingServedTalking([&] { return web_.UnreadPolls() >= polls + 3; }, 60);  // a few more rounds
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(MenusTo(phones[r]), rows[r].greeted ? 1 : 0) << rows[r].name;
    EXPECT_EQ(TextsTo(phones[r]).size(), rows[r].greeted ? 1u : 0u) << rows[r].name;
  }

  ASSERT_FALSE(HasFailure()) << "the waiting contacts were not served as they should be";

  // The one who never greeted greets now; after his menu each picks option 2,
  // once what each wrote before has been read (an option is the last thing
  // he writes).
  web_.Write(phones[0], rows[0].name, "oi");
  EXPECT_TRUE(keepingServedTalking([&] { return MenusTo(phones[0]) >= 1; }, 60)) << rows[0].name << " got no menu";
  ASSERT_TRUE(WaitFor([&] { return AllRead(phones); }, 60)) << "what they wrote was not read";
  for (std::size_t r = 0; r < rows.size(); ++r) web_.Write(phones[r], rows[r].name, "2");
  EXPECT_TRUE(WaitFor(
      [&] {
        for (const std::string& phone : phones)
          if (AnswersTo(phone, kAnswerOfOption2) == 0) return false;
        return true;
      },
      60));
  MoreRounds(3);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string> texts = TextsTo(phones[r]);
    ASSERT_EQ(texts.size(), 2u) << rows[r].name;
    EXPECT_NE(texts[0].find("Bem vindo"), std::string::npos) << rows[r].name;
    EXPECT_NE(texts[1].find(kAnswerOfOption2), std::string::npos) << rows[r].name;
  }
  ShutDown();
}

// A burst: more contacts than places write "oi" and, once the program has
// read it, an option. Those who wait wrote their option while waiting; each
// of them has the menu as places free, and every contact is served once.
TEST_F(FilaDeEsperaTest, InABurstOfMoreContactsThanPlacesEveryContactIsServed) {
  // Long enough that a conversation outlives the reading of its chat, which
  // goes out behind the menus being sent.
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", "30000"}}));
  web_.SetMonitorInterval(1000);
  constexpr int kContacts = kPlaces + 12;
  std::vector<std::string> phones;
  for (int i = 0; i < kContacts; ++i) {
    phones.push_back("55119888800" + std::to_string(10 + i));
    web_.Write(phones.back(), "Rajada " + std::to_string(i), "oi");
  }
  std::set<std::string> optionWritten;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const std::string& phone : phones) {
          if (optionWritten.count(phone) != 0 || web_.SeenMarks(phone) == 0 || web_.Unread(phone) != 0) continue;
          web_.Write(phone, "Rajada", "1");
          optionWritten.insert(phone);
        }
        return optionWritten.size() == phones.size();
      },
      120))
      << optionWritten.size() << " of " << kContacts << " chats were read";

  EXPECT_TRUE(WaitFor(
      [&] {
        for (const std::string& phone : phones)
          if (MenusTo(phone) == 0) return false;
        return true;
      },
      90));
  MoreRounds(3);
  for (const std::string& phone : phones) {
    EXPECT_EQ(MenusTo(phone), 1) << phone << (MenusTo(phone) == 0 ? " was never served" : "");
    EXPECT_GE(Registros(phone), 1) << phone;
    // An answer, where the option came while he was served, follows his menu.
    const std::vector<std::string> texts = TextsTo(phone);
    if (texts.empty()) continue;  // said above
    EXPECT_NE(texts[0].find("Bem vindo"), std::string::npos) << phone;
    EXPECT_LE(texts.size(), 2u) << phone;
  }
  EXPECT_EQ(program_.state(), QProcess::Running);
  ShutDown();
}

}  // namespace
}  // namespace tmx::test
