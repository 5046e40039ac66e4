// The whole road of a message, from the program's start to a `registros` row
// and the answer the fake web client recorded: the real tramontix
// executable under the offscreen platform, the real browser (the engine
// library's product back end named by TRAMONTIX_BROWSER), the fixture page and script, and the
// private MariaDB of the tests. Every wait is bounded.
#include "tests/e2e/TramontixFixture.h"

#include <QTimer>

namespace tmx::test {
namespace {

// The line of "Log atendimentos" that says how many answers went again.
constexpr const char* kResentLine =
    "Respostas que o chat não mostra depois que a página do WhatsApp saiu enviadas de novo: ";
// How long after its chat list a page loaded anew shows its store.
constexpr int kStoreDelaysMs[] = {0, 300, 1500};

class TramontixTest : public TramontixFixture {
 protected:
  // The lines of "Log atendimentos" that say answers went again to `phone`.
  int ResentLinesNaming(const std::string& phone) const {
    std::istringstream lines(errors_);
    int found = 0;
    for (std::string line; std::getline(lines, line);)
      found += line.find(kResentLine) != std::string::npos && line.find(ChatId(phone)) != std::string::npos;
    return found;
  }

  // A new contact (added to `phones`) of a case whose pages, loaded from now
  // on, show their store `storeDelayMs` after their chat list: its phone and
  // its name.
  std::pair<std::string, std::string> NextContact(const std::string& prefix, const char* what,
                                                  int storeDelayMs, std::vector<std::string>& phones) {
    web_.SetStoreDelayMs(storeDelayMs);
    phones.push_back(prefix + std::to_string(10 + phones.size()));
    return {phones.back(), std::string(what) + ", store after " + std::to_string(storeDelayMs) + " ms"};
  }

  // A few more monitor rounds: each contact has the menu and the answer of
  // option 1 once, each with its picture.
  void ExpectMenuAndAnswerOnceEach(const std::vector<std::string>& phones) {
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 30);
    for (const std::string& phone : phones) {
      const std::vector<std::string> texts = TextsTo(phone);
      ASSERT_EQ(texts.size(), 2u) << phone;
      EXPECT_NE(texts[1].find("Pizzas e massas."), std::string::npos) << phone;
      EXPECT_EQ(ImagesTo(phone), 2) << phone;
    }
  }
};

constexpr const char* kAguardandoQrCode = "Aguardando a leitura do QR Code";

TEST_F(TramontixTest, MenuAnswerAttachmentAndTenContactsAtOnce) {
  StartLinkedSession();

  const std::string ana = "5511911110001";
  ExpectMenu(ana, "Ana");
  EXPECT_NE(TextsTo(ana).front().find("Pizzaria Bella"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return Registros(ana) >= 1; }, 30)) << "no registros row for the menu";

  // Every reply carries the configured attachment after its text.
  ASSERT_TRUE(WaitFor([&] { return ImagesTo(ana) >= 1; }, 60)) << "no attachment with the menu";
  // The contact has the whole menu, read (the chat is marked seen), and picks option 1.
  ASSERT_TRUE(WaitFor([&] { return web_.Unread(ana) == 0; }, 30));
  web_.Write(ana, "Ana", "1");
  ASSERT_TRUE(WaitFor([&] { return TextsTo(ana).size() >= 2; }, 60))
      << "no answer; sent: " << web_.SentTo(ana).size() << ", unread: " << web_.Unread(ana);
  EXPECT_NE(TextsTo(ana)[1].find("Pizzas e massas."), std::string::npos);
  ASSERT_TRUE(WaitFor([&] { return ImagesTo(ana) >= 2; }, 60)) << "no attachment with the answer";
  for (const SentMessage& m : web_.SentTo(ana)) {
    if (m.kind == "image") {
      EXPECT_EQ(m.fileName, "cardapio.png");
    }
  }
  EXPECT_TRUE(WaitFor([&] { return Registros(ana) >= 2; }, 30)) << "no registros row for the answer";

  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) {
    ten.push_back("55119222200" + std::to_string(10 + i));
    web_.Write(ten.back(), "Contato " + std::to_string(i), "oi");
  }
  for (const std::string& phone : ten) {
    EXPECT_TRUE(WaitFor([&] { return MenusTo(phone) >= 1; }, 90)) << phone;
    EXPECT_TRUE(WaitFor([&] { return Registros(phone) >= 1; }, 30)) << phone;
  }
  // Nobody is answered twice: a few more monitor rounds change nothing.
  ten.push_back(ana);
  ExpectOneMenuEach(ten);
  ShutDown();
}

// The contact picks an option while the menu is still going out (its text
// came, its picture not yet): sending the rest of the menu leaves the option
// unread, and the next report brings it; it is answered, once.
TEST_F(TramontixTest, AnOptionWrittenWhileTheMenuIsGoingOutIsAnsweredOnce) {
  StartLinkedSession();
  const std::string bia = "5511977770001";
  bool written = false;
  // The greeting was taken (its chat read) and a first line of the menu
  // came: the contact writes at once.
  web_.SetOnSent([&](const SentMessage& sent) {
    if (written || sent.to != ChatId(bia) || web_.SeenMarks(bia) == 0 || web_.Unread(bia) != 0) return;
    written = true;
    web_.Write(bia, "Bia", "1");
  });
  ExpectMenu(bia, "Bia");
  ASSERT_TRUE(WaitFor([&] { return ImagesTo(bia) >= 1; }, 60)) << "no attachment with the menu";
  ASSERT_TRUE(written) << "the contact found no moment while the menu was going out";
  EXPECT_TRUE(WaitFor([&] { return TextsTo(bia).size() >= 2; }, 60))
      << "the option was marked read unanswered; unread: " << web_.Unread(bia);
  ASSERT_TRUE(WaitFor([&] { return ImagesTo(bia) >= 2; }, 60)) << "no attachment with the answer";

  const int polls = web_.UnreadPolls();
  WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 30);
  const std::vector<std::string> texts = TextsTo(bia);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Bem vindo"), std::string::npos);
  EXPECT_NE(texts[1].find("Pizzas e massas."), std::string::npos);
  EXPECT_EQ(ImagesTo(bia), 2);
  EXPECT_EQ(web_.Unread(bia), 0);
  EXPECT_TRUE(WaitFor([&] { return Registros(bia) >= 2; }, 30));
  EXPECT_EQ(Registros(bia), 2) << "one row for the menu, one for the answer";
  ShutDown();
}

// The contact writes his option at the very moment the page marks his chat
// read for what he wrote before it (the report the program took was made
// before the option came). The web client's mark reads the whole chat, the
// option too, and no report of unread chats brings it again: the program
// still answers it, once.
TEST_F(TramontixTest, AnOptionWrittenAsItsChatIsMarkedReadIsAnsweredOnce) {
  StartLinkedSession();
  struct Case {
    std::string before;  // what the contact wrote, whose mark meets the option
    std::string phone;
  };
  for (const Case& c : std::vector<Case>{{"oi", "5511977770101"}, {"obrigado", "5511977770102"}}) {
    SCOPED_TRACE("the mark of \"" + c.before + "\"");
    if (c.before != "oi") ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(c.phone, "Marcado"));
    bool written = false;
    web_.SetOnPageRequest([&](const std::string& route, const SentMessage& request) {
      if (written || route != "/seen" || request.to != ChatId(c.phone)) return;
      written = true;
      web_.Write(c.phone, "Marcado", "1");
    });
    web_.Write(c.phone, "Marcado", c.before);
    ASSERT_TRUE(WaitFor([&] { return written; }, 60)) << "the chat was never marked read\n" << errors_;
    web_.SetOnPageRequest(nullptr);
    EXPECT_EQ(web_.Unread(c.phone), 0) << "the mark did not read the option with the chat";
    EXPECT_TRUE(WaitFor([&] { return AnswersTo(c.phone) >= 1; }, 60))
        << "the option marked read with its chat was not answered\n" << errors_;
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 30);
    EXPECT_EQ(AnswersTo(c.phone), 1);
    EXPECT_EQ(MenusTo(c.phone), 1);
  }
  ShutDown();
}

// The page loads (its title changes several times, as the web client's does)
// and shows its QR code: the program says it waits for the code to be read
// and does not take the session as open (no script in the page, nothing
// answered) until the page has the account logged in.
TEST_F(TramontixTest, TheSessionOpensOnlyOnceThePageHasTheAccountLoggedIn) {
  StartProgram();
  ASSERT_TRUE(WaitFor(
      [&] { return LogLinesWith(kAguardandoQrCode) >= 1 || program_.state() != QProcess::Running; }, 120))
      << "the wait for the QR code was not said; " << errors_;
  ASSERT_EQ(program_.state(), QProcess::Running);
  // Longer than the page's title changes and a few connect ticks.
  const int polls = web_.StatePolls();
  WaitFor([&] { return web_.StatePolls() >= polls + 16; }, 20);
  EXPECT_EQ(ConsoleLogLinesWith("WAPI: store not ready yet"), 0)
      << "the script was injected before the login";
  EXPECT_EQ(web_.UnreadPolls(), 0);
  EXPECT_EQ(LogLinesWith("Sessão do WhatsApp"), 0) << errors_;

  web_.Link();
  ASSERT_TRUE(WaitFor([&] { return web_.UnreadPolls() > 0; }, 90)) << "the monitor never started";
  ExpectMenu("5511922220001", "Logado");
  EXPECT_EQ(LogLinesWith(kAguardandoQrCode), 1) << errors_;
  ShutDown();
}

// A new version of the web client renamed its chat list: once the QR code
// has been read the page shows neither its QR code nor a chat list the
// program knows. "Log atendimentos" says so once, the QR code's wait is not
// said again, and the script in the page, answering the account's number,
// opens the session: contacts are answered.
TEST_F(TramontixTest, APageWithNeitherQrCodeNorAKnownChatListIsReportedAndOpenedByTheScriptsAnswer) {
  constexpr const char* kSemQrNemConversas = "não mostra o QR Code nem a lista de conversas";
  web_.SetChatListId("conversas-v2");
  StartProgram();
  ASSERT_TRUE(WaitFor(
      [&] { return LogLinesWith(kAguardandoQrCode) >= 1 || program_.state() != QProcess::Running; }, 120))
      << errors_;
  web_.Link();
  EXPECT_TRUE(WaitFor([&] { return LogLinesWith(kSemQrNemConversas) >= 1; }, 120))
      << "the page without QR code or chat list was not said; " << errors_;
  ASSERT_TRUE(WaitFor([&] { return web_.UnreadPolls() > 0; }, 120)) << "the session never opened; " << errors_;
  ExpectMenu("5511944440001", "Renomeado");
  EXPECT_EQ(LogLinesWith(kSemQrNemConversas), 1) << errors_;
  EXPECT_EQ(LogLinesWith(kAguardandoQrCode), 1) << errors_;
  ShutDown();
}

// The database refuses the program from its start, so no menu has ever been
// read: a contact's greeting gets no empty menu (no business name, no
// options); the log says why the contact waits, and once the database
// accepts the program the contact gets the whole menu, unasked, with the
// attachment of "ERP.INI".
TEST_F(TramontixTest, AContactWaitsForTheFirstMenuAndGetsItOnceTheDatabaseAccepts) {
  const std::string user = "tmx_e2e_menu_" + std::to_string(::getpid());
  WriteErpIni(user, "depois");
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  const std::string ana = "5511955550001";
  web_.Write(ana, "Ana", "oi");
  ASSERT_TRUE(WaitFor([&] { return LogLinesWith("aguardando: o menu ainda não foi lido") >= 1; }, 60)) << errors_;
  const int polls = web_.UnreadPolls();
  WaitFor([&] { return web_.UnreadPolls() >= polls + 2; }, 30);
  EXPECT_TRUE(TextsTo(ana).empty()) << TextsTo(ana).front();

  ReadOnlyAccount account(*database_, user, "depois");
  ASSERT_TRUE(WaitFor([&] { return MenusTo(ana) >= 1; }, 60)) << "the waiting contact got no menu; " << errors_;
  EXPECT_NE(TextsTo(ana).front().find("Pizzaria Bella"), std::string::npos) << TextsTo(ana).front();
  EXPECT_NE(TextsTo(ana).front().find("Cardápio"), std::string::npos) << TextsTo(ana).front();
  EXPECT_TRUE(WaitFor([&] { return ImagesTo(ana) >= 1; }, 60)) << "the menu went without the attachment";
  EXPECT_EQ(LogLinesWith("aguardando: o menu ainda não foi lido"), 1) << errors_;
  ShutDown();
}

TEST_F(TramontixTest, AnswersAgainAfterThePageReloadsAndAfterItsRendererIsKilled) {
  StartLinkedSession();
  const std::string before = "5511933330001";
  ExpectMenu(before, "Antes");

  // The web client reloads itself mid-service; a contact writes meanwhile.
  const int loads = web_.PageLoads();
  web_.ReloadPage();
  const std::string during = "5511933330002";
  web_.Write(during, "Durante", "oi");
  ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << "the page did not reload";
  EXPECT_TRUE(WaitFor([&] { return MenusTo(during) >= 1; }, 60)) << "deaf after the reload";
  const std::string after = "5511933330003";
  ExpectMenu(after, "Depois");

  // The renderer process is killed.
  const std::vector<int> renderers = RendererPids(static_cast<int>(program_.processId()));
  ASSERT_FALSE(renderers.empty()) << "no renderer process found";
  const int loadsBeforeKill = web_.PageLoads();
  for (int pid : renderers) ::kill(pid, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loadsBeforeKill; }, 60)) << "the page was not reloaded";
  const std::string afterKill = "5511933330004";
  ExpectMenu(afterKill, "Depois do fim");

  ExpectOneMenuEach({before, during, after, afterKill});
  // The operator finds both recoveries in "Log atendimentos".
  EXPECT_GE(LogLinesWith("Página do WhatsApp recarregada"), 2) << errors_;
  EXPECT_EQ(LogLinesWith("O processo da página do WhatsApp terminou"), 1) << errors_;
  ShutDown();
}

// The renderer ends in the short while between the page's report of a
// contact's option and the page's taking of its answer: once at the page's
// first request for that chat after the report (the new page reports the
// option again, or not), once when the answer leaves the page (the chat
// was read). What the page asked from that moment on went away with it.
// The new page may show its store (what the script works on) a while after
// its chat list, as a web client that is still loading does. Each contact
// gets its answer, with its attachment, once the page is back, and nobody
// gets anything twice.
TEST_F(TramontixTest, AnAnswerTheRendererTookAwayIsSentOnceThePageIsBack) {
  StartLinkedSession();
  struct Case {
    const char* what;
    bool atTheAnswer;  // killed when the answer leaves the page (else at its first request)
  };
  const Case cases[] = {
      {"killed at the page's first request after the option", false},
      {"killed when the answer leaves the page", true},
  };
  std::vector<std::string> phones;
  for (const int storeDelayMs : kStoreDelaysMs) {
    for (const Case& c : cases) {
      const auto [phone, what] = NextContact("55119555500", c.what, storeDelayMs, phones);
      ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, what));
      bool killed = false;
      const int loads = web_.PageLoads();
      web_.SetOnPageRequest([&](const std::string& route, const SentMessage& request) {
        if (killed || request.to != ChatId(phone) || (c.atTheAnswer && route != "/send")) return;
        killed = true;
        LoseTheRenderer();
      });
      web_.Write(phone, what, "1");
      ASSERT_TRUE(WaitFor([&] { return killed; }, 60)) << what << ": the option was not taken";
      web_.SetOnPageRequest(nullptr);
      ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << what << ": no reload";
      EXPECT_TRUE(WaitFor([&] { return TextsTo(phone).size() >= 2 && ImagesTo(phone) >= 2; }, 60))
          << what << ": the answer went with the page; unread: " << web_.Unread(phone);
    }
  }
  web_.SetStoreDelayMs(0);
  ExpectMenuAndAnswerOnceEach(phones);
  // The operator finds each recovery in "Log atendimentos". A killed spare
  // renderer may take the reloaded page along once more.
  EXPECT_GE(LogLinesWith("O processo da página do WhatsApp terminou"), static_cast<int>(phones.size()))
      << errors_;
  for (const std::string& phone : phones) EXPECT_GE(ResentLinesNaming(phone), 1) << phone << "\n" << errors_;
  ShutDown();
}

// The renderer ends after the answer left the page and before the program
// heard of it: the fixture takes the answer's sends (they are in the chat)
// and never answers them. The page that is back (its store shown at once or
// a while after its chat list) is asked what the chat holds, and only what
// it lacks goes again: nobody is answered twice, nobody goes without.
TEST_F(TramontixTest, AnAnswerThePageTookBeforeItsRendererEndedIsNotSentAgain) {
  StartLinkedSession();
  using Fate = FakeWhatsAppServer::SendFate;
  struct Case {
    const char* what;
    Fate picture;  // what became of the answer's picture (its text was taken)
  };
  const Case cases[] = {
      {"the page took the whole answer", Fate::TakenUnanswered},
      {"the page took the text, not its picture", Fate::Dropped},
  };
  const auto questions = [&] { return ConsoleLogLinesWith(R"({"name":"chatSentMessages")"); };
  std::vector<std::string> phones;
  for (const int storeDelayMs : kStoreDelaysMs) {
    for (const Case& c : cases) {
      const auto [phone, what] = NextContact("55119666600", c.what, storeDelayMs, phones);
      ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, what));
      web_.SetSendFate([&](const SentMessage& sent) {
        if (sent.to != ChatId(phone)) return Fate::Answered;
        return sent.kind == "image" ? c.picture : Fate::TakenUnanswered;
      });
      const int reached = web_.TakenUnanswered() + web_.DroppedSends();
      const int asked = questions();
      const int loads = web_.PageLoads();
      web_.Write(phone, what, "1");
      ASSERT_TRUE(WaitFor([&] { return web_.TakenUnanswered() + web_.DroppedSends() >= reached + 2; }, 60))
          << what << ": the answer did not reach the page";
      web_.SetSendFate(nullptr);
      LoseTheRenderer();
      ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << what << ": no reload";
      EXPECT_TRUE(WaitFor([&] { return questions() > asked; }, 60))
          << what << ": the page was not asked what the chat holds";
      EXPECT_TRUE(WaitFor([&] { return ImagesTo(phone) >= 2; }, 60))
          << what << ": the picture went with the page";
    }
  }
  web_.SetStoreDelayMs(0);
  ExpectMenuAndAnswerOnceEach(phones);
  EXPECT_GE(LogLinesWith("O processo da página do WhatsApp terminou"), static_cast<int>(phones.size()))
      << errors_;
  // The pictures the page did not take went again (and, above, nothing the
  // chats show).
  for (std::size_t i = 1; i < phones.size(); i += 2)
    EXPECT_GE(LogLinesWith(kResentLine + std::string("1 (") + ChatId(phones[i])), 1) << errors_;
  ShutDown();
}

// The page that comes after a renderer's end or a reload shows its chat
// list and no store (its web client still loading) until the program's
// wait for it is over and the chat holding an answer in doubt has been
// asked all the same, when it cannot tell. The answer reached the chat
// before the end, the page never told. The chat is asked again once the
// web client is ready: the contact has the answer once. Each step waits on
// what the program or the page did, never on a length of time.
TEST_F(TramontixTest, AnAnswerInDoubtGoesOnceWhenTheWebClientIsReadyLongAfterTheProgramsWait) {
  StartLinkedSession();
  using Fate = FakeWhatsAppServer::SendFate;
  struct Case {
    const char* what;
    bool reload;  // the page reloads; else its renderer ends
  };
  const Case cases[] = {{"the renderer ended", false}, {"the page reloaded", true}};
  // The chat's reports of the check, and those that could not tell (the store not there).
  const auto reports = [&] { return ConsoleLogLinesWith(R"({"name":"chatSentMessages")"); };
  const auto untold = [&] { return ConsoleLogLinesWith(R"(\"messages\":null)"); };
  const auto settled = [&] { return ConsoleLogLinesWith("Respostas que o chat mostra entregues"); };
  std::vector<std::string> phones;
  for (const Case& c : cases) {
    phones.push_back("55119555500" + std::to_string(10 + phones.size()));
    const std::string& phone = phones.back();
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, c.what));
    // The answer reaches the chat; the page never hears back.
    web_.SetSendFate([&](const SentMessage& sent) {
      return sent.to == ChatId(phone) ? Fate::TakenUnanswered : Fate::Answered;
    });
    const int reached = web_.TakenUnanswered();
    web_.Write(phone, c.what, "1");
    ASSERT_TRUE(WaitFor([&] { return web_.TakenUnanswered() >= reached + 2; }, 60))
        << c.what << ": the answer did not reach the chat";
    web_.SetSendFate(nullptr);
    ASSERT_EQ(AnswersTo(phone), 1) << c.what;
    const int loads = web_.PageLoads();
    const int cannotTell = untold();
    const int wereSettled = settled();
    web_.HoldStore(true);
    if (c.reload) {
      web_.ReloadPage();
    } else {
      LoseTheRenderer();
    }
    ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << c.what << ": no new page";
    // The program's wait for the web client is over: the chat is asked and cannot tell.
    ASSERT_TRUE(WaitFor([&] { return untold() > cannotTell; }, 180))
        << c.what << ": the chat was not asked while the store was missing\n" << errors_;
    web_.HoldStore(false);
    ASSERT_TRUE(WaitFor([&] { return settled() > wereSettled; }, 120))
        << c.what << ": no chat showed the answer once the web client was ready; reports: " << reports()
        << "\n" << errors_;
  }
  ExpectMenuAndAnswerOnceEach(phones);
  for (const std::string& phone : phones) EXPECT_EQ(ResentLinesNaming(phone), 0) << phone << "\n" << errors_;
  // The operator heard that the answers waited for the page: once per page
  // (one that was not ready may have been followed by another), not at each poll.
  const int waited = LogLinesWith("ainda não diz o que os chats mostram");
  EXPECT_GE(waited, static_cast<int>(std::size(cases))) << errors_;
  EXPECT_LE(waited, 2 * static_cast<int>(std::size(cases))) << errors_;
  ShutDown();
}

// The renderer ends at each moment around a contact's option and its
// answer: before the round that reports the option; between that round and
// the answer (at the chat's mark as read); while the page takes the answer,
// before it confirms it; after it confirmed the answer, before the answer
// left it (the web client confirms a send once it holds it); once the answer
// reached the chat, the page not yet told; and a while after the answer
// left. The new page shows the chat's history, or an empty chat (not loaded
// yet); the chat's clock may be off the program's, with the answer in the
// chat before the end, or an earlier answer of the same text there, stamped
// ahead of the contact's newer option. Each option gets its answer, at most
// twice, and twice only where the chat could not show the first.
class RendererEndTest : public TramontixTest {
 protected:
  enum class Moment { BeforeTheRound, AfterTheRound, WhileTaken, AfterTheConfirmation, InTheChat, AfterItLeft };
  struct Row {
    const char* what;
    Moment moment;
    bool historyShown;
    long long chatClockSkew;  // seconds
    // The contact's option was answered before, that answer settled by an
    // earlier end: this end is about its second option.
    bool answeredBefore = false;
  };

  // The contact has its menu, then the renderer ends at the row's moment of
  // its option.
  void EndAt(const Row& row, const std::string& phone) {
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, row.what));
    web_.SetChatClockSkew(row.chatClockSkew);
    if (row.answeredBefore) {
      ASSERT_NO_FATAL_FAILURE(EndAtMoment(row, phone, Moment::AfterItLeft, 1));
      web_.SetHistoryShown(phone, true);
    }
    ASSERT_NO_FATAL_FAILURE(EndAtMoment(row, phone, row.moment, row.answeredBefore ? 2 : 1));
    // Later rows' pages show the whole chat: only this row's end finds it empty.
    web_.SetHistoryShown(phone, true);
    web_.SetChatClockSkew(0);
  }

  // The contact writes its option and the renderer ends at `moment`; its
  // `option`th answer comes once the page is back.
  void EndAtMoment(const Row& row, const std::string& phone, Moment moment, int option) {
    using Fate = FakeWhatsAppServer::SendFate;
    const int loads = web_.PageLoads();
    bool ended = false;
    const auto end = [&] {
      ended = true;
      if (!row.historyShown) web_.SetHistoryShown(phone, false);
      LoseTheRenderer();
    };
    const auto endAtRequest = [&](const char* wanted) {
      web_.SetOnPageRequest([&, wanted](const std::string& route, const SentMessage& request) {
        if (!ended && route == wanted && request.to == ChatId(phone)) end();
      });
    };
    const auto answerFate = [&](Fate fate) {
      web_.SetSendFate([&, fate](const SentMessage& sent) {
        return sent.to == ChatId(phone) && sent.body.find("Pizzas e massas.") != std::string::npos
                   ? fate
                   : Fate::Answered;
      });
    };
    const int confirmed = Confirmations();
    const int reached = web_.TakenUnanswered();
    switch (moment) {
      case Moment::BeforeTheRound:
        end();
        break;
      case Moment::AfterTheRound:
        endAtRequest("/seen");
        break;
      case Moment::WhileTaken:
        endAtRequest("/chat");
        break;
      case Moment::AfterTheConfirmation:
        answerFate(Fate::Held);
        break;
      case Moment::InTheChat:
        answerFate(Fate::TakenUnanswered);
        break;
      case Moment::AfterItLeft:
        break;
    }
    web_.Write(phone, row.what, "1");
    if (moment == Moment::AfterTheConfirmation) {
      // The answer's text is held on its way out once the page confirmed it.
      ASSERT_TRUE(WaitFor([&] { return web_.HeldSends() >= 1 && Confirmations() >= confirmed + 1; }, 60))
          << row.what << ": the answer was not confirmed";
      end();
      web_.DropHeld();
    } else if (moment == Moment::InTheChat) {
      // The answer's text is in the chat; the page never hears back.
      ASSERT_TRUE(WaitFor([&] { return web_.TakenUnanswered() > reached && Confirmations() >= confirmed + 1; }, 60))
          << row.what << ": the answer did not reach the chat";
      end();
    } else if (moment == Moment::AfterItLeft) {
      ASSERT_TRUE(WaitFor([&] { return AnswersTo(phone) >= option && ImagesTo(phone) >= 1 + option; }, 60))
          << row.what << ": no answer";
      ASSERT_TRUE(WaitFor([&] { return Confirmations() >= confirmed + 2; }, 60)) << row.what;
      end();
    }
    ASSERT_TRUE(WaitFor([&] { return ended; }, 60)) << row.what << ": the moment never came";
    web_.SetOnPageRequest(nullptr);
    web_.SetSendFate(nullptr);
    ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << row.what << ": no reload";
    EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= option && ImagesTo(phone) >= 1 + option; }, 60))
        << row.what << ": the answer was lost; unread: " << web_.Unread(phone);
    // The new page's check is over (its web client ready, the chats asked).
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 30);
  }

  void RunTable(const std::vector<Row>& rows, const std::string& prefix) {
    ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
    std::vector<std::string> phones;
    for (const Row& row : rows) {
      phones.push_back(prefix + std::to_string(10 + phones.size()));
      ASSERT_NO_FATAL_FAILURE(EndAt(row, phones.back()));
    }
    // A few more rounds, then each contact's count.
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 30);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      const std::string& phone = phones[i];
      // An empty chat cannot show what reached it: the answers the page had
      // sent may go twice.
      const int most = row.historyShown ? 1 : 2;
      const int options = row.answeredBefore ? 2 : 1;
      EXPECT_GE(AnswersTo(phone), options) << row.what;
      EXPECT_LE(AnswersTo(phone), options * most) << row.what;
      EXPECT_GE(MenusTo(phone), 1) << row.what;
      EXPECT_LE(MenusTo(phone), most) << row.what;
      EXPECT_GE(ImagesTo(phone), 1 + options) << row.what;
      EXPECT_LE(ImagesTo(phone), (1 + options) * most) << row.what;
      EXPECT_EQ(web_.Unread(phone), 0) << row.what;
    }
    std::printf("longest time a send took to leave the page (%s): %lld ms\n",
                EnvOr("TRAMONTIX_BROWSER").c_str(), web_.LongestLeaveMs());
    ShutDown();
  }
};

TEST_F(RendererEndTest, EachContactIsAnsweredWhenTheChatShowsItsHistory) {
  RunTable(
      {{"before the round", Moment::BeforeTheRound, true, 0},
       {"after the round", Moment::AfterTheRound, true, 0},
       {"while the page takes the answer", Moment::WhileTaken, true, 0},
       {"after the confirmation", Moment::AfterTheConfirmation, true, 0},
       {"the answer in the chat, the page not told", Moment::InTheChat, true, 0},
       {"the answer in the chat, the chat's clock 2 min behind", Moment::InTheChat, true, -120},
       {"the answer in the chat, the chat's clock 2 min ahead", Moment::InTheChat, true, 120},
       {"after the confirmation, an earlier answer stamped 2 min ahead", Moment::AfterTheConfirmation, true, 120,
        true},
       {"a while after the answer left", Moment::AfterItLeft, true, 0}},
      "55119777");
}

TEST_F(RendererEndTest, EachContactIsAnsweredWhenTheChatIsEmptyAfterTheEnd) {
  RunTable({{"before the round", Moment::BeforeTheRound, false, 0},
            {"after the round", Moment::AfterTheRound, false, 0},
            {"while the page takes the answer", Moment::WhileTaken, false, 0},
            {"after the confirmation", Moment::AfterTheConfirmation, false, 0},
            {"a while after the answer left", Moment::AfterItLeft, false, 0}},
           "55119888");
}

// An answer the page confirmed and still held on its way out when the page
// went: by a reload whose new page ends loading late, or by the phone
// unlinking and linking again a while later. However long the new page
// takes, it is asked about the answer, and the answer its chat lacks goes
// again, once.
TEST_F(TramontixTest, AnAnswerInDoubtReachesItsContactAfterAReloadOrANewSessionThatComesLate) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  using Fate = FakeWhatsAppServer::SendFate;
  constexpr int kLateMs = 4000;  // from the old page's end to the new page
  enum class Way { Reload, NewSession };
  struct Case {
    const char* what;
    Way way;
  };
  const Case cases[] = {{"a reload whose new page ends loading late", Way::Reload},
                        {"the phone unlinked, linked again later", Way::NewSession}};
  std::vector<std::string> phones;
  for (const Case& c : cases) {
    phones.push_back("55119444500" + std::to_string(10 + phones.size()));
    const std::string& phone = phones.back();
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, c.what));
    web_.SetSendFate([&](const SentMessage& sent) {
      return sent.to == ChatId(phone) && sent.body.find("Pizzas e massas.") != std::string::npos ? Fate::Held
                                                                                              : Fate::Answered;
    });
    const int confirmed = Confirmations();
    web_.Write(phone, c.what, "1");
    ASSERT_TRUE(WaitFor([&] { return web_.HeldSends() >= 1 && Confirmations() >= confirmed + 1; }, 60))
        << c.what << ": the answer was not confirmed";
    web_.SetSendFate(nullptr);
    const int loads = web_.PageLoads();
    if (c.way == Way::Reload) {
      web_.SetPageLoadDelayMs(kLateMs);
      web_.ReloadPage();
      ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << c.what << ": no reload";
      web_.DropHeld();
    } else {
      web_.Unlink();
      ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() >= loads + 2; }, 120)) << c.what << ": no new session";
      web_.DropHeld();
      ASSERT_TRUE(WaitFor([&] { return LogLinesWith(kAguardandoQrCode) >= 1; }, 60)) << errors_;
      WaitFor([] { return false; }, kLateMs / 1000);
      web_.Link();
    }
    EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= 1; }, 120))
        << c.what << ": the answer was lost\n" << errors_;
    web_.SetPageLoadDelayMs(0);
    EXPECT_TRUE(WaitFor([&] { return ResentLinesNaming(phone) >= 1; }, 30)) << c.what << "\n" << errors_;
  }
  const int polls = web_.UnreadPolls();
  WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 30);
  for (const std::string& phone : phones) {
    EXPECT_EQ(AnswersTo(phone), 1) << phone;
    EXPECT_EQ(MenusTo(phone), 1) << phone;
  }
  ShutDown();
}

// The page reloads 0, 20 and 100 ms after the server took a contact's
// answer, whether or not its confirmation reached the program, and the new
// page is slow to load and to show its store. However the program then
// learns of the answer (the new page's chat, a check past its bound), the
// contact gets it at least once and never more than twice.
TEST_F(TramontixTest, AnAnswerTheReloadedPageHadSentGoesAtMostTwiceWhenTheNewPageIsSlow) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  constexpr int kSlowLoadMs = 6000;
  constexpr int kSlowStoreMs = 12000;
  std::vector<std::string> phones;
  for (const int afterMs : {0, 20, 100}) {
    phones.push_back("55119444600" + std::to_string(10 + phones.size()));
    const std::string& phone = phones.back();
    const std::string what = "recarga " + std::to_string(afterMs) + " ms depois";
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, what));
    bool reloaded = false;
    web_.SetOnSent([&](const SentMessage& sent) {
      if (reloaded || sent.to != ChatId(phone) || sent.body.find("Pizzas e massas.") == std::string::npos) return;
      reloaded = true;
      web_.SetPageLoadDelayMs(kSlowLoadMs);
      web_.SetStoreDelayMs(kSlowStoreMs);
      QTimer::singleShot(afterMs, [this] { web_.ReloadPage(); });
    });
    const int loads = web_.PageLoads();
    web_.Write(phone, what, "1");
    ASSERT_TRUE(WaitFor([&] { return reloaded; }, 60)) << what << ": the answer never went\n" << errors_;
    ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << what << ": no reload";
    web_.SetOnSent(nullptr);
    web_.SetPageLoadDelayMs(0);
    EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= 1; }, 120)) << what << ": the answer was lost\n" << errors_;
    // The new page's check is over and a few rounds have passed.
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 60);
    web_.SetStoreDelayMs(0);
  }
  const int polls = web_.UnreadPolls();
  WaitFor([&] { return web_.UnreadPolls() >= polls + 3; }, 30);
  for (const std::string& phone : phones) {
    EXPECT_GE(AnswersTo(phone), 1) << phone;
    EXPECT_LE(AnswersTo(phone), 2) << phone << "\n" << errors_;
    EXPECT_EQ(MenusTo(phone), 1) << phone;
  }
  ShutDown();
}

// The web client holds a message it took in its chat, marked pending (not
// acknowledged by its server), until the server has it: a report of the
// chat meanwhile does not show the answer as sent. The page then reloads and
// the held message goes with it: the answer reaches the contact once.
TEST_F(TramontixTest, AnAnswerPendingInThePageIsNotTakenAsShownByItsChat) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  using Fate = FakeWhatsAppServer::SendFate;
  const std::string phone = "5511944470010";
  ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, "pendente"));
  web_.SetSendFate([&](const SentMessage& sent) {
    return sent.to == ChatId(phone) && sent.body.find("Pizzas e massas.") != std::string::npos ? Fate::Held
                                                                                            : Fate::Answered;
  });
  const int confirmed = Confirmations();
  web_.Write(phone, "pendente", "1");
  ASSERT_TRUE(WaitFor([&] { return web_.HeldSends() >= 1 && Confirmations() >= confirmed + 1; }, 60))
      << "the answer was not confirmed";
  // The contact writes again: the program asks his chat, where the page
  // holds the answer pending.
  const auto reports = [&] { return ConsoleLogLinesWith(R"({"name":"chatSentMessages")"); };
  const int reported = reports();
  web_.Write(phone, "pendente", "2");
  ASSERT_TRUE(WaitFor([&] { return reports() > reported; }, 60)) << "the chat was not asked\n" << errors_;
  const int polls = web_.UnreadPolls();
  WaitFor([&] { return web_.UnreadPolls() >= polls + 2; }, 30);  // the report has been handled
  web_.SetSendFate(nullptr);
  const int loads = web_.PageLoads();
  web_.ReloadPage();
  ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << "no reload";
  web_.DropHeld();
  EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= 1; }, 120)) << "the answer was lost\n" << errors_;
  const int later = web_.UnreadPolls();
  WaitFor([&] { return web_.UnreadPolls() >= later + 3; }, 30);
  EXPECT_EQ(AnswersTo(phone), 1);
  ShutDown();
}

// The page goes away while it takes a contact's menu and the next page comes
// later than the inactivity interval: the menu reaches the chat after the
// interval. The contact, silent only since the menu showed, answers at once
// and gets his answer (his conversation waited for the menu to be
// confirmed; closed, his "1" would open a conversation with no greeting to
// answer).
TEST_F(TramontixTest, AContactWhoseMenuCameLaterThanTheIntervalGetsTheAnswer) {
  constexpr int kIntervalMs = 20000;
  constexpr int kLateMs = kIntervalMs + 15000;  // from the lost page to the next
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", QString::number(kIntervalMs)}}));
  const std::string phone = "5511944460010";
  bool armed = true;
  web_.SetOnPageRequest([&](const std::string& route, const SentMessage& request) {
    if (!armed || route != "/chat" || request.to != ChatId(phone)) return;
    armed = false;
    web_.SetPageLoadDelayMs(kLateMs);
    LoseTheRenderer();
  });
  web_.Write(phone, "Lento", "oi");
  ASSERT_TRUE(WaitFor([&] { return MenusTo(phone) >= 1; }, 240)) << "the menu never came\n" << errors_;
  EXPECT_FALSE(armed);
  web_.SetPageLoadDelayMs(0);
  web_.Write(phone, "Lento", "1");
  EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= 1; }, 120)) << "the contact was not answered\n" << errors_;
  ShutDown();
  web_.SetOnPageRequest(nullptr);
}

// The page takes a contact's menu and holds it on its way out (its network
// away, a loaded machine) for longer than the inactivity interval and the
// waits after it. The contact, silent only since the menu reached his chat,
// answers at once and gets his answer (his conversation closed at the
// interval counted from the page's taking the menu, his "1" would open a
// conversation with no greeting to answer).
TEST_F(TramontixTest, AContactWhoseMenuWasHeldOnItsWayLongerThanTheIntervalGetsTheAnswer) {
  constexpr int kIntervalMs = 6000;
  constexpr int kRoundMs = 1000;
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", QString::number(kIntervalMs)}}));
  web_.SetMonitorInterval(kRoundMs);
  using Fate = FakeWhatsAppServer::SendFate;
  const std::string phone = "5511944460040";
  const std::string other = "5511944460041";
  web_.SetSendFate([&](const SentMessage& sent) { return sent.to == ChatId(phone) ? Fate::Held : Fate::Answered; });
  const int confirmed = Confirmations();
  web_.Write(phone, "Retido", "oi");
  ASSERT_TRUE(WaitFor([&] { return web_.HeldSends() >= 2 && Confirmations() >= confirmed + 2; }, 120))
      << "the menu was not taken\n" << errors_;
  // The hold lasts three intervals on the test's clock: at each step
  // another contact writes, and the next step waits until the program has
  // taken it, which needs a report of the page's of its own (its monitor
  // rounds come at least kRoundMs apart; the program asks for a report only
  // at an interval's end). So the page is seen there and reporting all
  // along, and the program running through the hold (the contact's
  // interval, the report asked at its end and the wait for a late report
  // are all due within it). The hold ends by the clock, however long the
  // step under way takes, well before the answer's own bound (counted from
  // the page's taking it), past which the program no longer holds a
  // conversation for an answer its page keeps: a hold of a number of steps
  // grew with a busy machine's pace past it.
  QElapsedTimer hold;
  hold.start();
  const auto holdOver = [&] { return hold.elapsed() >= 3 * kIntervalMs; };
  for (int step = 0; !holdOver(); ++step) {
    web_.Write(other, "Relógio", "obrigado");
    ASSERT_TRUE(WaitFor([&] { return web_.Unread(other) == 0 || holdOver(); }, 60))
        << "step " << step << "\n" << errors_;
  }
  ASSERT_EQ(MenusTo(phone), 0) << "the menu left during the hold";
  bool written = false;
  web_.SetOnSent([&](const SentMessage& sent) {
    if (written || sent.to != ChatId(phone) || MenusTo(phone) < 1 || ImagesTo(phone) < 1) return;
    written = true;
    web_.Write(phone, "Retido", "1");
  });
  web_.SetSendFate(nullptr);
  web_.ReleaseHeld();
  EXPECT_TRUE(written) << "the held sends were not the menu";
  EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= 1; }, 120)) << "the contact was not answered\n" << errors_;
  web_.SetOnSent(nullptr);
  EXPECT_EQ(MenusTo(phone), 1);
  ShutDown();
}

// The page's reports of unread chats reach the program long after they were
// taken (a loaded machine): a contact's option, written as his menu came,
// reaches the program later than his interval and the wait for a late
// report, within the intervals the asked report is waited for (the page's
// other reports wait behind the held one). His conversation closes only
// once the page has reported what he wrote before its interval ended, so he
// gets his answer (closed first, his "1" would open a conversation with no
// greeting to answer).
TEST_F(TramontixTest, AnOptionReportedLaterThanTheIntervalAndItsWaitIsAnswered) {
  constexpr int kIntervalMs = 6000;
  constexpr int kReportLateMs = 2 * kIntervalMs;
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", QString::number(kIntervalMs)}}));
  web_.SetMonitorInterval(10000);  // few reports on their way at once
  const std::string phone = "5511944460020";
  bool written = false;
  // The menu's picture is taken (the page has not confirmed it yet): the
  // contact writes his option at once, and from now on every report of
  // unread chats comes late.
  web_.SetOnSent([&](const SentMessage& sent) {
    if (written || sent.to != ChatId(phone) || sent.kind != "image") return;
    written = true;
    web_.SetUnreadDelayMs(kReportLateMs);
    web_.Write(phone, "Tardio", "1");
  });
  web_.Write(phone, "Tardio", "oi");
  ASSERT_TRUE(WaitFor([&] { return written; }, 120)) << "the menu never came\n" << errors_;
  EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= 1; }, 180)) << "the contact was not answered\n" << errors_;
  web_.SetOnSent(nullptr);
  web_.SetUnreadDelayMs(0);
  EXPECT_EQ(MenusTo(phone), 1);
  ShutDown();
}

// The renderer ends while a contact's conversation waits for his option, and
// the new page comes long after (many intervals, past the bound of the waits
// for a page that is there but silent). No page was there meanwhile, so his
// conversation is held: the option he wrote then, which only the new page
// reports, gets its answer (closed meanwhile, his "1" would open a new
// conversation with no greeting to answer).
TEST_F(TramontixTest, AnOptionWrittenWhileNoPageWasThereIsAnswered) {
  constexpr int kIntervalMs = 4000;
  constexpr int kAwayMs = 12 * kIntervalMs;
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", QString::number(kIntervalMs)}}));
  const std::string phone = "5511944460030";
  ASSERT_NO_FATAL_FAILURE(ExpectConfirmedMenu(phone, "Ausente"));
  const int loads = web_.PageLoads();
  web_.SetPageLoadDelayMs(kAwayMs);
  LoseTheRenderer();
  web_.Write(phone, "Ausente", "1");
  EXPECT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 180)) << "the page was not loaded again";
  web_.SetPageLoadDelayMs(0);
  EXPECT_TRUE(WaitFor([&] { return AnswersTo(phone) >= 1; }, 180)) << "the option was not answered\n" << errors_;
  EXPECT_EQ(MenusTo(phone), 1) << "the option opened a new conversation";
  ShutDown();
}

// The phone unlinks: the web client reports the session dropped. The program
// closes that session's browser without ending, opens a new session by
// itself (the page with its QR code again), and once the phone links again a
// contact who wrote meanwhile is answered, once.
TEST_F(TramontixTest, OpensTheSessionAgainAfterItDropsAndAnswersWhoWroteMeanwhile) {
  StartLinkedSession();
  const std::string before = "5511944440001";
  ExpectMenu(before, "Antes");

  const int loads = web_.PageLoads();
  web_.Unlink();
  const std::string during = "5511944440002";
  web_.Write(during, "Durante", "oi");
  // The page drops its store and reloads (one load); the program sees the
  // session dropped, closes its browser and opens a new one (another load).
  EXPECT_TRUE(
      WaitFor([&] { return web_.PageLoads() >= loads + 2 || program_.state() == QProcess::NotRunning; }, 120))
      << "the session was not opened again";
  // Long enough for a closed browser's remains to be used (the fault ended
  // the program a few seconds after the drop).
  const int polls = web_.StatePolls();
  WaitFor([&] { return program_.state() == QProcess::NotRunning; }, 8);
  ASSERT_EQ(program_.state(), QProcess::Running) << "the program ended after the session dropped";
  EXPECT_GT(web_.StatePolls(), polls) << "no page polls after the drop";
  EXPECT_EQ(MenusTo(during), 0) << "answered while the session was down";
  // The new session's page shows the QR code: said so, and not taken as open.
  EXPECT_TRUE(WaitFor([&] { return LogLinesWith(kAguardandoQrCode) >= 1; }, 30)) << errors_;
  EXPECT_EQ(LogLinesWith("Sessão do WhatsApp reaberta"), 0) << errors_;

  web_.Link();
  EXPECT_TRUE(WaitFor([&] { return MenusTo(during) >= 1; }, 90)) << "deaf after linking again";
  const std::string after = "5511944440003";
  ExpectMenu(after, "Depois");

  ExpectOneMenuEach({before, during, after});
  // The operator finds the drop and the recovery in "Log atendimentos", once each.
  EXPECT_EQ(LogLinesWith("A sessão do WhatsApp caiu"), 1) << errors_;
  EXPECT_EQ(LogLinesWith("Sessão do WhatsApp reaberta"), 1) << errors_;
  ShutDown();
}

// No automation script beside the program and its address not answering: the
// start is refused and logged (once, never in a box) and tried again until the
// script can be fetched; the session then opens as usual.
TEST_F(TramontixTest, AStartWithoutAScriptIsLoggedAndTriedAgainUntilTheScriptComes) {
  fs::remove(bin_ / "js.abr");
  web_.SetScriptServed(false);
  StartProgram();
  const auto running = [&] { return program_.state() == QProcess::Running; };
  ASSERT_TRUE(WaitFor([&] { return web_.ScriptRequests() >= 4 || !running(); }, 90))
      << "not tried again; requests: " << web_.ScriptRequests();
  ASSERT_TRUE(running());
  EXPECT_EQ(
      LogLinesWith(
          "Console ainda não obteve os comandos de INJECT JS: não há script de automação (JS.ABR) "
          "válido, e sem ele o serviço do WhatsApp não pode iniciar (nova tentativa automática em 5 s)"),
      1)
      << errors_;
  EXPECT_EQ(LogLinesWith("Não foi possível receber a atualização do JS.ABR"), 1) << errors_;
  EXPECT_EQ(LogLinesWith("não há JS.ABR local: o serviço do WhatsApp não pode iniciar"), 1) << errors_;
  EXPECT_EQ(LogLinesWith("continua em uso"), 0) << "a local script that does not exist was promised";
  EXPECT_EQ(web_.StatePolls(), 0);

  web_.SetScriptServed(true);
  ASSERT_TRUE(WaitFor([&] { return web_.StatePolls() > 0 || !running(); }, 120))
      << "the session never opened";
  web_.Link();
  ASSERT_TRUE(WaitFor([&] { return web_.UnreadPolls() > 0; }, 90)) << "the monitor never started";
  ExpectMenu("5511955550001", "Enfim");
  EXPECT_TRUE(fs::exists(bin_ / "js.abr"));  // the fetched script is kept
  EXPECT_EQ(LogLinesWith("Sessão do WhatsApp aberta"), 1) << errors_;
  EXPECT_EQ(LogLinesWith("Erro Desconhecido"), 0) << errors_;
  ShutDown();
}

// The program that ships refreshes its script over HTTPS only: the fixture
// server's plain address on loopback is refused, said once, and never asked,
// so without a script beside the program the service cannot start.
TEST_F(TramontixTest, TheProgramThatShipsNeverFetchesItsScriptOverPlainHttp) {
  PlaceProgram(TMX_TRAMONTIX);
  fs::remove(bin_ / "js.abr");
  StartProgram();
  const auto running = [&] { return program_.state() == QProcess::Running; };
  ASSERT_TRUE(WaitFor([&] { return LogLinesWith("Console ainda não obteve os comandos de INJECT JS") >= 1 || !running(); },
                      90))
      << errors_;
  ASSERT_TRUE(running());
  EXPECT_EQ(LogLinesWith("o endereço de atualização configurado foi recusado, só um endereço HTTPS é aceito (" +
                         web_.BaseUrl() + "js.abr: não há JS.ABR local"),
            1)
      << errors_;
  EXPECT_EQ(web_.ScriptRequests(), 0);
  EXPECT_EQ(LogLinesWith("Não foi possível receber a atualização do JS.ABR"), 0) << errors_;
  EXPECT_EQ(web_.StatePolls(), 0);
  ShutDown();
}

// The web client's page sends the tab to another address (plain HTTP,
// another origin): the navigation is refused and said once in "Log
// atendimentos", so the script goes only into the admitted page and no
// console line comes from elsewhere; the service goes on in the admitted page.
TEST_F(TramontixTest, ThePageCannotTakeTheTabToAnotherAddress) {
  StartLinkedSession();
  ExpectMenu("5511944440001", "Antes");
  const std::string elsewhere = "http://localhost:" + std::to_string(web_.Port()) + "/elsewhere";
  web_.SendTabTo(elsewhere);
  constexpr const char* kRefused = "A página do WhatsApp tentou levar a janela para outro endereço, recusado";
  ASSERT_TRUE(WaitFor([&] { return LogLinesWith(kRefused) >= 1 || web_.ElsewhereLoads() > 0; }, 90)) << errors_;
  // What the other page would get, had it loaded: the script at its next
  // injection, a contact's message through its console.
  if (web_.ElsewhereLoads() > 0) WaitFor([&] { return web_.ElsewhereScriptSeen() > 0; }, 30);
  EXPECT_EQ(web_.ElsewhereLoads(), 0) << "the tab went to " << elsewhere;
  EXPECT_EQ(web_.ElsewhereScriptSeen(), 0) << "the script went into " << elsewhere;
  EXPECT_EQ(LogLinesWith(std::string(kRefused) + ": ela fica em " + web_.BaseUrl() +
                         " e só essa página recebe o script (" + elsewhere + ")"),
            1)
      << errors_;
  ExpectMenu("5511944440002", "Depois");
  EXPECT_EQ(MenusTo("5511999990000"), 0) << "a console line of the other page was taken";
  ShutDown();
}

// A web client address whose host one reader takes as a number and another
// as a name is refused before any page opens: "Log atendimentos" says what
// was refused and where it is changed, once, without a cause that is not
// the cause and without a new attempt.
TEST_F(TramontixTest, ARefusedWebClientAddressIsSaidOnceWithWhereItIsChanged) {
  const std::string address = "http://127.0.0.+1:" + std::to_string(web_.Port()) + "/";
  StartProgram({{"TRAMONTIX_WEB_URL", QString::fromStdString(address)}});
  const std::string refusal = "O endereço do WhatsApp Web configurado em TRAMONTIX_WEB_URL foi recusado: " + address;
  ASSERT_TRUE(WaitFor([&] { return LogLinesWith(refusal) >= 1 || program_.state() != QProcess::Running; }, 90))
      << errors_;
  // Long enough for the attempts that were made after 5 s and 10 s.
  WaitFor([&] { return program_.state() != QProcess::Running; }, 20);
  ASSERT_EQ(program_.state(), QProcess::Running);
  EXPECT_EQ(LogLinesWith(refusal + ". Só um endereço HTTPS"), 1) << errors_;
  EXPECT_NE(errors_.find("Corrija TRAMONTIX_WEB_URL e inicie o programa de novo"), std::string::npos) << errors_;
  EXPECT_EQ(LogLinesWith("INJECT JS"), 0) << errors_;
  EXPECT_EQ(LogLinesWith("nova tentativa"), 0) << errors_;
  EXPECT_EQ(LogLinesWith("Erro ao criar browser"), 0) << errors_;
  EXPECT_EQ(web_.PageLoads(), 0);
  ShutDown();
}

// A js.abr made for a newer Tramontix (and no other to be had): "Log
// atendimentos" says so, with the file and what to do, in correct
// Portuguese, once, and promises no new attempt.
TEST_F(TramontixTest, AScriptForANewerTramontixIsSaidOnceWithWhatToDo) {
  std::vector<std::string> lines;
  {
    std::ifstream in(bin_ / "js.abr", std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_GT(lines.size(), 2u);
  lines[1] = "//4.9.0;9.0;78.0.0";
  {
    std::ofstream out(bin_ / "js.abr", std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }
  web_.SetScriptServed(false);
  StartProgram();
  const std::string refusal =
      "Sua versão do componente RAzaver não é compatível com o novo JavaScript; por favor, atualize suas "
      "bibliotecas instalando uma versão mais nova do Tramontix (o " +
      (bin_ / "js.abr").string() + " pede o RAzaver 9.0 ou mais novo, e este Tramontix traz o 4.0.2.0";
  ASSERT_TRUE(WaitFor([&] { return LogLinesWith(refusal) >= 1 || program_.state() != QProcess::Running; }, 90))
      << errors_;
  WaitFor([&] { return program_.state() != QProcess::Running; }, 20);
  ASSERT_EQ(program_.state(), QProcess::Running);
  EXPECT_EQ(LogLinesWith(refusal), 1) << errors_;
  EXPECT_EQ(LogLinesWith("não há script de automação"), 0) << errors_;
  EXPECT_EQ(LogLinesWith("nova tentativa"), 0) << errors_;
  EXPECT_EQ(web_.PageLoads(), 0);
  ShutDown();
}

// Twenty contacts fill every place and a contact whose id is no phone number
// (no "@", under 10 digits) waits. When a conversation expires, the program
// serves that contact, whose send is refused: the program goes on, the
// contact is skipped and logged, and the service goes on answering.
TEST_F(TramontixTest, AContactThatCannotBeServedWhenAPlaceFreesIsSkippedAndLogged) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", "20000"}}));
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) {
    twenty.push_back("55119444400" + std::to_string(10 + i));
    web_.Write(twenty.back(), "Cliente " + std::to_string(i), "oi");
  }
  const std::string shortId = "12345";
  web_.WriteFromBareId(shortId, "Curto", "oi");
  for (const std::string& phone : twenty)
    ASSERT_TRUE(WaitFor([&] { return MenusTo(phone) >= 1; }, 90)) << phone;

  // The conversations expire 20 s after their menus; the waiting contact is
  // taken up, refused, logged and skipped.
  ASSERT_TRUE(WaitFor(
      [&] {
        return LogLinesWith("Contato " + shortId + " ignorado: ") >= 1 ||
               program_.state() == QProcess::NotRunning;
      },
      120));
  ASSERT_EQ(program_.state(), QProcess::Running) << "the program ended";
  EXPECT_EQ(LogLinesWith("Contato " + shortId + " ignorado: Número inválido"), 1);
  EXPECT_TRUE(web_.SentTo(shortId).empty());

  // The service goes on.
  const std::string after = "5511944449999";
  ExpectMenu(after, "Depois");
  EXPECT_EQ(program_.state(), QProcess::Running);
  ShutDown();
}

// A second copy started in the same folder says that one is running and
// ends, before it touches the browser profile; the first goes on alone.
TEST_F(TramontixTest, ASecondCopyTellsTheOperatorAndEndsWithoutTouchingTheFirst) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  const std::string first = "5511955550001";
  ExpectMenu(first, "Primeiro");

  QProcess second;
  std::string secondErrors;
  Launch(second, ProgramEnvironment(), bin_, secondErrors);
  ASSERT_TRUE(second.waitForStarted(10000));
  EXPECT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 60))
      << "the second copy kept running";
  if (second.state() != QProcess::NotRunning) {
    second.kill();
    second.waitForFinished(10000);
  }
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_NE(secondErrors.find("O Tramontix já está em execução nesta pasta"), std::string::npos)
      << secondErrors;

  // Only the first answers: once each, one row each.
  const std::string next = "5511955550002";
  ExpectMenu(next, "Seguinte");
  const int polls = web_.UnreadPolls();
  WaitFor([&] { return web_.UnreadPolls() >= polls + 2; }, 30);
  EXPECT_EQ(MenusTo(first), 1);
  EXPECT_EQ(MenusTo(next), 1);
  EXPECT_TRUE(WaitFor([&] { return Registros(next) >= 1; }, 30));
  EXPECT_EQ(Registros(next), 1);
  ShutDown();
}

// The operator closes the program and starts it again at once: the copy
// started while the first one is still finishing says that it waits, and
// starts once the first has ended (it does not say the program is running
// and end, leaving nothing running).
TEST_F(TramontixTest, ACopyStartedWhileTheFirstIsFinishingWaitsAndThenStarts) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  const int loads = web_.PageLoads();
  // The shut-down, without the question; the lock file says it began.
  AskToEnd(program_);
  const auto finishing = [&] {
    std::ifstream lock(bin_ / "tramontix.lock");
    std::string state;
    lock >> state;
    return state == "finalizando";
  };
  ASSERT_TRUE(WaitFor(finishing, 30)) << "the shut-down did not begin";
  // The first copy is held still while it finishes, so that the second meets
  // it finishing however fast its own start is (the shut-down takes a few
  // seconds), and goes on once the second has said that it waits.
  SignalProgram(program_, SIGSTOP);
  struct TResume {
    QProcess& process;
    ~TResume() { SignalProgram(process, SIGCONT); }
  } resume{program_};

  QProcess second;
  std::string secondErrors;
  Launch(second, ProgramEnvironment(), bin_, secondErrors);
  ASSERT_TRUE(second.waitForStarted(10000));
  struct TKill {
    QProcess& process;
    ~TKill() {
      if (process.state() == QProcess::NotRunning) return;
      process.kill();
      process.waitForFinished(10000);
    }
  } kill{second};
  EXPECT_TRUE(WaitFor(
      [&] { return secondErrors.find("O Tramontix anterior ainda está finalizando nesta pasta") != std::string::npos; },
      60))
      << secondErrors;
  SignalProgram(program_, SIGCONT);
  EXPECT_TRUE(WaitFor([&] { return program_.state() == QProcess::NotRunning; }, 90))
      << "the first did not end";
  EXPECT_EQ(program_.exitCode(), 0);
  const int polls = web_.UnreadPolls();
  ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads || second.state() != QProcess::Running; }, 120))
      << secondErrors;
  EXPECT_EQ(second.state(), QProcess::Running) << secondErrors;
  EXPECT_NE(secondErrors.find("O Tramontix anterior ainda está finalizando nesta pasta"), std::string::npos)
      << secondErrors;
  EXPECT_EQ(secondErrors.find("já está em execução"), std::string::npos) << secondErrors;

  // The second copy serves: the session kept in the profile opens again.
  EXPECT_TRUE(WaitFor([&] { return web_.UnreadPolls() > polls; }, 90)) << "the second copy does not serve";
  AskToEnd(second);
  EXPECT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 90));
  EXPECT_EQ(second.exitCode(), 0);
}

// The close says, step by step, what it waits for and how long at most (the
// wait window shows the same text, and "Log atendimentos" keeps it): the
// WhatsApp browser's close, the rows still waiting for the database, the
// browser engine's end. Pages that do not answer (their renderers held) keep
// no step past its bound: each step's outcome, as the close's watch judged it
// by the step's own start and end, is "ended within its bound".
// The program's bounds: the browser's close 10 s, the database 3 s, the
// engine's end 8 s, each with its 2 s of grace.
constexpr int kLimiteDoFimS = 10 + 3 + 8 + 3 * 2;

TEST_F(TramontixTest, TheCloseSaysWhatItWaitsForAndEndsWithinItsBoundsWhenThePagesDoNotAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  const StoppedProcesses held(RendererPids(static_cast<int>(program_.processId())));
  ASSERT_FALSE(held.Empty()) << "no renderer found";

  EXPECT_TRUE(EndsWithin(kLimiteDoFimS)) << "the program did not end within its bounds; " << errors_;
  ExpectEachStepOfTheCloseLogged();
}

// Every browser process stopped (the engine's helpers and renderers, or the
// child browser and its own): the engine then waits for them on the GUI
// thread, and the wait window would stop answering. The close still takes
// its steps in order, each within the bound it announces (the browser's
// processes are ended for it), and none is left to the last resort, which
// would skip the rows and the browser's end. No process of the browser
// outlives the program (the engine ends the child browser, whose stopped
// helpers would be left behind), and the log says how many were ended, each
// once however many looks of the close saw it. What else the program started
// (a child of its own, an orphan left to it) is none of the browser's and
// outlives it.
TEST_F(TramontixTest, WithEveryBrowserProcessStoppedEachStepOfTheCloseKeepsItsBound) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({UnrelatedProcessesAsked()}));
  const std::vector<int> unrelated = UnrelatedProcesses();
  ASSERT_EQ(unrelated.size(), 2u) << "the program did not start the processes asked";
  const std::vector<int> browser = BrowserPids();
  const StoppedProcesses held(browser);
  ASSERT_FALSE(held.Empty()) << "no browser process found";

  EXPECT_TRUE(EndsWithin(kLimiteDoFimS)) << "the program did not end within its bounds; " << errors_;
  EXPECT_EQ(program_.exitCode(), 0);
  ExpectEachStepOfTheCloseLogged();
  EXPECT_EQ(LogLinesWith("não terminou no prazo"), 0) << errors_;

  // Checked before the test lets its stopped processes go on.
  ExpectNoneRunsOf(browser);
  for (int pid : unrelated) EXPECT_TRUE(IsRunning(pid)) << pid << ", none of the browser's, was ended";
  const int logged = ProcessesLoggedEnded();
  EXPECT_GE(logged, 1) << "the log does not say how many processes were ended\n" << errors_;
  EXPECT_LE(logged, static_cast<int>(browser.size())) << errors_;
}

// A browser frozen for 20 s (every process of it stopped, and never let go).
// The Chromium back end takes its child browser, which answers nothing, for
// failed: it is ended with every process of its own, each reaped, and a new
// one loads the page again; Qt WebEngine's helpers stay stopped to the close.
// Either way no process of the frozen browser outlives the program, and what
// else the program started is left alone.
TEST_F(TramontixTest, ABrowserFrozenForTwentySecondsLeavesNoProcessBehind) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({UnrelatedProcessesAsked()}));
  const std::vector<int> unrelated = UnrelatedProcesses();
  ASSERT_EQ(unrelated.size(), 2u) << "the program did not start the processes asked";
  const bool replaced = RunningBackend(static_cast<int>(program_.processId())) == "chromium";
  const std::vector<int> browser = BrowserPids();
  const int loads = web_.PageLoads();
  const StoppedProcesses held(browser);
  ASSERT_FALSE(held.Empty()) << "no browser process found";
  if (replaced) {
    ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 120))
        << "the frozen browser was not replaced\n" << errors_;
    // Ended by the engine with its browser, not left to the close.
    ExpectNoneRunsOf(browser);
    ShutDown();
    EXPECT_EQ(ProcessesLoggedEnded(), 0) << errors_;
  } else {
    QElapsedTimer frozen;
    frozen.start();
    WaitFor([&] { return frozen.elapsed() >= 20000; }, 20);
    // Still stopped, they are ended by the close.
    EXPECT_TRUE(EndsWithin(kLimiteDoFimS)) << "the program did not end within its bounds; " << errors_;
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_LE(ProcessesLoggedEnded(), static_cast<int>(browser.size())) << errors_;
  }
  ExpectNoneRunsOf(browser);
  for (int pid : unrelated) EXPECT_TRUE(IsRunning(pid)) << pid << ", none of the browser's, was ended";
}

// The program's database account may read but not add rows (a read-only
// server, a privilege taken): contacts are answered, their rows wait and are
// written once the server accepts them, the refusal logged once.
TEST_F(TramontixTest, RowsAServerRefusesToWriteWaitAndAreWrittenOnceItAccepts) {
  ReadOnlyAccount account(*database_, "tmx_e2e_ro_" + std::to_string(::getpid()), "leitura");
  WriteErpIni(account.user, account.password);

  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  const std::string ana = "5511966660001";
  ExpectMenu(ana, "Ana");
  EXPECT_NE(TextsTo(ana).front().find("Pizzaria Bella"), std::string::npos);
  ASSERT_TRUE(WaitFor([&] { return LogLinesWith("Registros de atendimento aguardando") >= 1; }, 30));
  EXPECT_EQ(Registros(ana), 0);

  account.GrantInsertOnRegistros();
  EXPECT_TRUE(WaitFor([&] { return Registros(ana) >= 1; }, 60)) << "the waiting row was not written";
  EXPECT_EQ(Registros(ana), 1);
  EXPECT_EQ(LogLinesWith("Registros de atendimento aguardando"), 1);
  EXPECT_TRUE(WaitFor([&] { return LogLinesWith("Banco de dados gravando novamente") >= 1; }, 10));
  ShutDown();
}

// A database that refuses the program at start (a wrong password): the
// program opens all the same, and the failure is in "Log atendimentos" with
// date and time, once.
TEST_F(TramontixTest, ADatabaseFailureAtStartIsLoggedWithDateAndTime) {
  WriteErpIni(server_.user, "not-the-password");
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  EXPECT_EQ(LogLinesWith("Instale o MYSQL SERVER ou configure corretamente. "), 1) << errors_;
  EXPECT_EQ(program_.state(), QProcess::Running);
  ShutDown();
  // An ordinary close: the browser's end leaves the close none of its
  // processes to end (Qt WebEngine's zygotes among them).
  EXPECT_EQ(ProcessesLoggedEnded(), 0) << errors_;
}

// The database refused the program at start and accepts it later (its
// account made meanwhile): the program notices by itself, with no contact
// writing, and says so once (the status bar follows the same state).
TEST_F(TramontixTest, ADatabaseThatAcceptsTheProgramAfterItsStartIsNoticedByItself) {
  const std::string user = "tmx_e2e_late_" + std::to_string(::getpid());
  WriteErpIni(user, "depois");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(WaitFor([&] { return LogLinesWith("Instale o MYSQL SERVER ou configure corretamente. ") >= 1; }, 60))
      << errors_;
  ReadOnlyAccount account(*database_, user, "depois");
  EXPECT_TRUE(WaitFor([&] { return LogLinesWith("Banco de dados disponível novamente") >= 1; }, 30)) << errors_;
  EXPECT_EQ(LogLinesWith("Banco de dados indisponível"), 0) << "the failure at start is logged once\n" << errors_;
  ShutDown();
}

}  // namespace
}  // namespace tmx::test
