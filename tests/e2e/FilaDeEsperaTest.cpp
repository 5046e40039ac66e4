// Contacts who wait for a place, on the whole program: the real tramontix
// executable, the real browser (the back end named by TRAMONTIX_BROWSER), the
// fixture page and the tests' MariaDB. Places free only as conversations go
// quiet (TRAMONTIX_INACTIVITY_MS shortens the silence); every wait is for an
// outcome, within a generous bound that only ends a broken run.
#include <deque>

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

  // What the program did, in order: the conversations it closed and the
  // ones it served, as its entries in "Log atendimentos" say them on its
  // standard error, and the menus the page sent.
  struct Evento {
    enum Tipo { Fechou, Atendeu, Menu } tipo;
    std::string telefone;
  };
  std::vector<Evento> linha_;
  std::size_t lido_ = 0;  // how much of the program's standard error is in linha_

  // From now on every menu the page sends goes into linha_, after every
  // line the program had written before: a send reaches the page only after
  // the program wrote the lines that led to it, so those are read from its
  // standard error first, and a close comes before the menu it caused
  // whatever the machine's speed.
  void RecordTimeline() {
    web_.SetOnSent([this](const SentMessage& sent) {
      ReadProgramLog();
      if (sent.kind == "text" && sent.body.find("Bem vindo") != std::string::npos)
        linha_.push_back({Evento::Menu, sent.to.substr(0, sent.to.find('@'))});
    });
  }
  // The program's entries written so far ("Nome(telefone) \r<state>") into linha_.
  void ReadProgramLog() {
    program_.setReadChannel(QProcess::StandardError);
    program_.waitForReadyRead(0);
    static const std::regex entrada(R"(\((\d+)\) \r(saNova|saInativa|saFinalizada)$)");
    for (std::size_t fim; (fim = errors_.find('\n', lido_)) != std::string::npos; lido_ = fim + 1) {
      const std::string line = errors_.substr(lido_, fim - lido_);
      std::smatch m;
      if (std::regex_search(line, m, entrada))
        linha_.push_back({m[2] == "saNova" ? Evento::Atendeu : Evento::Fechou, m[1]});
    }
  }
  bool Fechou(const std::string& phone, std::size_t desde) const {
    return std::any_of(linha_.begin() + static_cast<long>(desde), linha_.end(),
                       [&](const Evento& e) { return e.tipo == Evento::Fechou && e.telefone == phone; });
  }
};

// Every place is held; contacts wait and write while they wait. As places
// free, each close that frees one serves the first who waits, in the order
// they came, and his menu comes before the next interval of silence ends;
// one who greeted has the menu, whatever he wrote since; one who never
// greeted (the first in the queue) is taken up as a new contact: nothing
// until he greets. What each writes after his menu is answered as for
// anyone. Order is judged, not time: the closes and the serving from the
// program's log, the menus from what the page sent.
TEST_F(FilaDeEsperaTest, AWaitingContactWhoGreetedHasTheMenuWhenHisTurnComes) {
  // A short silence, so that the conversations of the held ones do close;
  // longer than the pace at which the talking ones write below.
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", "10000"}}));
  web_.SetMonitorInterval(1000);
  RecordTimeline();
  std::vector<std::string> held;
  for (int i = 0; i < kPlaces; ++i) {
    held.push_back("55119666600" + std::to_string(10 + i));
    web_.Write(held.back(), "Ocupa " + std::to_string(i), "oi");
  }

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

  // Waits for `done` while every held contact not gone quiet, and every
  // waiting one served (from his menu on, as one reading the menu does until
  // he picks his option), writes again every few seconds: their
  // conversations stay open however long the program takes. What they write
  // is no option and no greeting, and is answered with nothing.
  std::set<std::string> quiet;
  QElapsedTimer sinceWrote;
  sinceWrote.start();
  const auto keepingTalking = [&](const std::function<bool()>& done, int seconds) {
    return WaitFor(
        [&] {
          if (sinceWrote.elapsed() >= 3000) {
            for (const std::string& phone : held)
              if (quiet.count(phone) == 0) web_.Write(phone, "Ocupa", "obrigado");
            for (std::size_t r = 0; r < rows.size(); ++r)
              if (MenusTo(phones[r]) >= 1) web_.Write(phones[r], rows[r].name, "obrigado");
            sinceWrote.restart();
          }
          ReadProgramLog();
          return done();
        },
        seconds);
  };
  ASSERT_TRUE(keepingTalking(
      [&] {
        for (const std::string& phone : held)
          if (MenusTo(phone) == 0) return false;
        return true;
      },
      90));

  // One step: the waiting ones write, and the program reads their chats.
  const auto step = [&](const std::function<void()>& write) {
    write();
    return keepingTalking([&] { return AllRead(phones); }, 60);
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

  // As many held contacts as there are waiting ones greet once more and go
  // quiet after their menu: their conversations close, each at its own pace,
  // an interval after his menu left the page. The other held ones write once
  // more when the first of those closes, and go quiet: theirs close an
  // interval later, and the first of those closes marks the end of the next
  // interval, before which every menu the freed places owe has been sent.
  ReadProgramLog();
  const std::size_t desde = linha_.size();
  const std::set<std::string> first(held.begin(), held.begin() + static_cast<long>(rows.size()));
  for (const std::string& phone : first) web_.Write(phone, "Ocupa", "oi");
  quiet = first;
  ASSERT_TRUE(keepingTalking(
      [&] { return std::any_of(first.begin(), first.end(), [&](const auto& p) { return Fechou(p, desde); }); },
      180))
      << "the conversations gone quiet did not close";
  for (const std::string& phone : held) {
    if (first.count(phone) == 0) web_.Write(phone, "Ocupa", "obrigado");
    quiet.insert(phone);
  }
  ASSERT_TRUE(keepingTalking(
      [&] {
        for (const std::string& phone : held)
          if (first.count(phone) == 0 && !Fechou(phone, desde)) return false;
        for (std::size_t r = 0; r < rows.size(); ++r)
          if (rows[r].greeted && MenusTo(phones[r]) == 0) return false;
        return true;
      },
      180))
      << "the conversations gone quiet did not close, or a waiting contact had no menu";

  std::deque<std::size_t> fila;  // rows still waiting, in the order they came
  for (std::size_t r = 0; r < rows.size(); ++r) fila.push_back(r);
  std::set<std::string> atendidos;
  bool proximoIntervalo = false;  // the next interval has ended
  const auto nameOf = [&](const std::string& phone) {
    const auto it = std::find(phones.begin(), phones.end(), phone);
    return it == phones.end() ? phone : rows[static_cast<std::size_t>(it - phones.begin())].name;
  };
  for (std::size_t i = desde; i < linha_.size(); ++i) {
    const Evento& e = linha_[i];
    if (e.tipo == Evento::Fechou) {
      if (first.count(e.telefone) == 0 && std::find(held.begin(), held.end(), e.telefone) != held.end())
        proximoIntervalo = true;
      if (fila.empty()) continue;
      // The place goes at once to the first who waits: the program's next
      // entry serves him, before any other close.
      std::size_t j = i + 1;
      while (j < linha_.size() && linha_[j].tipo == Evento::Menu) ++j;
      const std::string& primeiro = phones[fila.front()];
      EXPECT_TRUE(j < linha_.size() && linha_[j].tipo == Evento::Atendeu && linha_[j].telefone == primeiro)
          << "the close of " << e.telefone << " did not serve " << rows[fila.front()].name << " next";
      atendidos.insert(primeiro);
      fila.pop_front();
    } else if (e.tipo == Evento::Menu && std::find(phones.begin(), phones.end(), e.telefone) != phones.end()) {
      EXPECT_EQ(atendidos.count(e.telefone), 1u) << nameOf(e.telefone) << " had a menu before his turn";
      EXPECT_FALSE(proximoIntervalo) << nameOf(e.telefone)
                                     << "'s menu came only after the next interval of silence ended";
    }
  }
  EXPECT_TRUE(fila.empty()) << fila.size() << " waiting contacts were not served by the closes";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!rows[r].greeted) continue;
    EXPECT_TRUE(std::any_of(linha_.begin() + static_cast<long>(desde), linha_.end(),
                            [&](const Evento& e) { return e.tipo == Evento::Menu && e.telefone == phones[r]; }))
        << rows[r].name << " had no menu";
  }

  const int polls = web_.UnreadPolls();
  keepingTalking([&] { return web_.UnreadPolls() >= polls + 3; }, 60);  // a few more rounds
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(MenusTo(phones[r]), rows[r].greeted ? 1 : 0) << rows[r].name;
    EXPECT_EQ(TextsTo(phones[r]).size(), rows[r].greeted ? 1u : 0u) << rows[r].name;
  }

  ASSERT_FALSE(HasFailure()) << "the waiting contacts were not served as they should be";

  // The one who never greeted greets now; after his menu each picks option 2,
  // once what each wrote before has been read (an option is the last thing
  // he writes).
  web_.Write(phones[0], rows[0].name, "oi");
  EXPECT_TRUE(keepingTalking([&] { return MenusTo(phones[0]) >= 1; }, 60)) << rows[0].name << " got no menu";
  ASSERT_TRUE(keepingTalking([&] { return AllRead(phones); }, 60)) << "what they wrote was not read";
  for (std::size_t r = 0; r < rows.size(); ++r) web_.Write(phones[r], rows[r].name, "2");
  const int pollsAtTheOption = web_.UnreadPolls();
  EXPECT_TRUE(WaitFor(
      [&] {
        for (const std::string& phone : phones)
          if (AnswersTo(phone, kAnswerOfOption2) == 0) return false;
        return true;
      },
      60))
      << "the page asked for unread chats " << web_.UnreadPolls() - pollsAtTheOption
      << " times since the option was written; " << [&] {
           // Whether each option is still unread, or was marked read unanswered.
           std::string each;
           for (std::size_t r = 0; r < rows.size(); ++r)
             each += rows[r].name + ": " + std::to_string(web_.Unread(phones[r])) + " unread, " +
                     std::to_string(web_.SeenMarks(phones[r])) + " marks read; ";
           return each;
         }();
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
