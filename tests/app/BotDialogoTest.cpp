#include "app/BotDialogo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "app/BotTexto.h"
#include "automation/LogAtendimentos.h"
#include "tests/app/AppFakes.h"

namespace tmx::test {
namespace {

// The menu and log as the database would hold them, in memory: these tests
// check the dialogue's texts and decisions, not the database road.
class MemoryDados : public IBotDados {
 public:
  TBotMenu LerMenu() override { return menu; }
  void RegistrarAtendimento(const std::string& Id, const std::string& Telefone) override {
    registros.push_back(Id + "|" + Telefone);
  }
  std::string Arquivo() const override { return arquivo; }
  void SetOnMenuLido(std::function<void()> aviso) override { menuLido = std::move(aviso); }

  TBotMenu menu;
  std::function<void()> menuLido;
  std::vector<std::string> registros;
  std::string arquivo;
};

const std::string kAtendente = "\U0001F469\U0001F3FC\u200D\U0001F4BC";
const std::string kSemResposta =
    kAtendente +
    ": Não encontrou o que procurava? Digite OI pra voltar\u00A0ao\u00A0menu\u00A0inicial \\n\\n";
std::string Keycap(int n) {
  return std::to_string(n) + "\uFE0F\u20E3";
}

class BotDialogoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dados_ = MemoryDados();
    log_ = LogSink();
    dados_.menu = {"Pizzaria Bella",
                   {{1, "Cardápio", "Pizzas e massas."},
                    {2, "Horário", "Abrimos às 18h %s"},
                    {3, "Endereço", "Rua \"das\" Flores, 100"},
                    {4, "Promoções 50% off", "Terça: 2 por 1 – 100%% garantido %d"},
                    {5, "Falar com atendente", "Aguarde \U0001F60A"}}};
    dialogo_ = std::make_unique<TBotDialogo>(nullptr, *session_.razaver, dados_, log_);
    dialogo_->IniciarGestor();
  }
  void TearDown() override {
    dialogo_.reset();
    SetLogAtendimentosDestino(nullptr);
  }
  // The lines "Log atendimentos" gets from now on, until the test ends.
  std::vector<std::string>& CapturarLogAtendimentos() {
    SetLogAtendimentosDestino([this](const std::string& linha) { logAtendimentos_.push_back(linha); });
    return logAtendimentos_;
  }

  static std::string Menu(const std::string& nome, const std::vector<std::string>& opcoes) {
    std::string text = kAtendente + " Olá! Bem vindo ao atendimento da " + nome +
                       "\\n meu nome é Vessa e vou te atender.\\n\\n";
    for (const std::string& opcao : opcoes) text += opcao + "\\n";
    return text;
  }
  static std::string Resposta(const std::string& resposta) {
    return kAtendente + ": " + resposta + "\\n\\n" + kSemResposta;
  }
  std::string DefaultMenu() const {
    return Menu("Pizzaria Bella", {Keycap(1) + " Cardápio", Keycap(2) + " Horário", Keycap(3) + " Endereço",
                                   Keycap(4) + " Promoções 50% off", Keycap(5) + " Falar com atendente"});
  }

  // The texts sent to `id` so far, as the script call carries them.
  std::vector<std::string> Sent(const std::string& id) const {
    const std::string head = "window.WAPI.sendMessageToID(\"" + id + "\",\"";
    std::vector<std::string> out;
    for (const std::string& script : session_.ScriptsWith(head))
      out.push_back(script.substr(head.size(), script.size() - head.size() - 2));
    return out;
  }
  void Write(int contact, const std::string& body, double t) {
    session_.Report({{ContactId(contact), body, t}});
    session_.WaitForScripts(session_.console->runs.size());
  }
  // Contact 1 has been sent the menu; the records and scripts start empty.
  void Served() {
    Write(1, "oi", 1);
    PumpUntil([&] { return Sent(ContactId(1)).size() == 1; });
    session_.console->runs.clear();
    dados_.registros.clear();
  }

  AutomationSession session_;
  MemoryDados dados_;
  LogSink log_;
  std::unique_ptr<TBotDialogo> dialogo_;
  std::vector<std::string> logAtendimentos_;
};

// The dialogue's manager knows when the component has no page: a contact
// whose page went (its renderer ended) while his conversation waited is not
// closed however many intervals end before a page is back, for the option he
// wrote meanwhile comes only with that page.
TEST_F(BotDialogoTest, AConversationIsNotClosedWhileThePageIsAway) {
  std::vector<std::string>& linhas = CapturarLogAtendimentos();
  Served();
  TBotConversa* conversa = dialogo_->gestor()->BuscarConversa(ContactId(1));
  ASSERT_NE(conversa, nullptr);
  ASSERT_EQ(conversa->Situacao(), saEmAtendimento);
  session_.razaver->PageLost(TAnswersInDoubt::TLossKind::Crash);
  ASSERT_TRUE(session_.razaver->PageAway());
  for (int end = 1; end <= 4 * TBotConversa::kEsperasPelaResposta; ++end) {
    conversa->IntervaloEsgotado();
    ASSERT_EQ(dialogo_->gestor()->BuscarConversa(ContactId(1)), conversa) << "closed at end " << end;
    EXPECT_FALSE(conversa->InatividadeVencida()) << "the page's absence was taken for his silence";
  }
  EXPECT_TRUE(std::none_of(linhas.begin(), linhas.end(), [](const std::string& linha) {
    return linha.find("conversa encerrada") != std::string::npos;
  }));
}

// Pressing "Iniciar serviço" again must not leave a second manager live with
// its own conversations and timers.
TEST_F(BotDialogoTest, EveryStartOfTheServiceReusesTheOneManager) {
  TBotManager* first = dialogo_->gestor();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(dialogo_->IniciarGestor(), first);
  EXPECT_EQ(dialogo_->IniciarGestor(), first);
  EXPECT_EQ(dialogo_->gestor(), first);
}

TEST_F(BotDialogoTest, RepliesChooseBetweenMenuAnswerAndSilence) {
  struct Row {
    bool served;  // the menu was sent before
    std::string reply;
    std::vector<std::string> sent;  // "menu" stands for the greeting menu
    std::size_t registros;
  };
  const Row rows[] = {
      {false, "Olá", {"menu"}, 1},
      {false, "BOA TARDE", {"menu"}, 1},
      {false, "a ta", {"menu"}, 1},
      {false, "Quero saber o preço", {}, 0},
      {false, "oi, tudo bem?", {}, 0},
      {false, "bom dia!", {}, 0},
      {false, "", {}, 0},
      {false, "2", {}, 0},
      {true, "opção 2, por favor", {Resposta("Abrimos às 18h \U0001F552")}, 1},
      {true, "0003", {Resposta("Rua \\\"das\\\" Flores, 100")}, 1},
      {true, "4", {Resposta("Terça: 2 por 1 – 100% garantido %d")}, 1},
      {true, "9", {}, 1},
      {true, "99999999999999999999", {}, 1},
      {true, "oi", {"menu"}, 1},
      {true, "Voltar", {"menu"}, 1},
      {true, "obrigado", {}, 0},
  };
  for (const Row& row : rows) {
    TearDown();
    session_.console->runs.clear();
    SetUp();
    if (row.served) Served();
    Write(1, row.reply, 2);
    std::vector<std::string> expected;
    for (const std::string& text : row.sent) expected.push_back(text == "menu" ? DefaultMenu() : text);
    PumpUntil([&] { return Sent(ContactId(1)).size() >= expected.size(); });
    EXPECT_EQ(Sent(ContactId(1)), expected) << "'" << row.reply << "'";
    EXPECT_EQ(dados_.registros.size(), row.registros) << "'" << row.reply << "'";
    TBotConversa* c = dialogo_->gestor()->BuscarConversa(ContactId(1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Situacao(), row.served || row.registros > 0 ? saEmAtendimento : saNova) << row.reply;
  }
  EXPECT_TRUE(session_.refusals.empty());
}

// Twenty contacts hold every place and a 21st waits, writing meanwhile (each
// inner list one report of his chat, oldest first). When a place frees, a
// contact who greeted gets the menu whatever he wrote since; one who never
// greeted is taken up as a new contact, with his last message: nothing until
// he greets. What he writes after the menu is answered as for anyone.
TEST_F(BotDialogoTest, AWaitingContactWhoGreetedGetsTheMenuWhenAPlaceFrees) {
  struct Row {
    const char* caso;
    std::vector<std::vector<std::string>> relatos;
    bool menu;  // sent as his place frees
  };
  const Row rows[] = {
      {"greets and writes nothing more", {{"oi"}}, true},
      {"greets twice", {{"oi"}, {"Olá"}}, true},
      {"greets, then an option", {{"oi"}, {"1"}}, true},
      {"greets, then other text", {{"oi"}, {"Quero saber o preço"}}, true},
      {"greets, then several messages", {{"oi"}, {"1"}, {"obrigado"}, {"2"}}, true},
      {"greets, then several messages in one report", {{"oi"}, {"1", "obrigado", "2"}}, true},
      {"greets and picks an option in one report", {{"oi", "1"}}, true},
      {"greets among other messages of one report", {{"Quero pizza"}, {"1", "bom dia", "2"}}, true},
      {"never greets", {{"Quero pizza"}, {"1"}}, false},
      {"never greets, several messages", {{"Quero pizza", "oi, tudo bem?", "3"}}, false},
  };
  for (const Row& row : rows) {
    TearDown();
    session_.console->runs.clear();
    SetUp();
    for (int i = 1; i <= 20; ++i) Write(i, "oi", 1);
    double t = 2;
    for (const std::vector<std::string>& relato : row.relatos) {
      ChatSpec chat{ContactId(21), relato.front(), t++};
      for (std::size_t i = 1; i < relato.size(); ++i) chat.later.push_back({relato[i], t++, {}});
      session_.Report({chat});
    }
    TBotManager& gestor = *dialogo_->gestor();
    ASSERT_EQ(gestor.BuscarConversa(ContactId(21))->Situacao(), saEmEspera) << row.caso;
    EXPECT_TRUE(Sent(ContactId(21)).empty()) << row.caso;
    dados_.registros.clear();

    gestor.BuscarConversa(ContactId(1))->TimerSleepExecute(nullptr);
    std::vector<std::string> expected;
    if (row.menu) expected.push_back(DefaultMenu());
    const auto sent = [&] {
      PumpUntil([&] { return Sent(ContactId(21)).size() >= expected.size(); });
      session_.WaitForScripts(session_.console->runs.size());
      return Sent(ContactId(21));
    };
    EXPECT_EQ(sent(), expected) << row.caso;
    EXPECT_EQ(dados_.registros.size(), expected.size()) << row.caso;
    if (!row.menu) {
      EXPECT_EQ(gestor.BuscarConversa(ContactId(21))->Situacao(), saNova) << row.caso;
      Write(21, "bom dia", t++);
      expected.push_back(DefaultMenu());
      EXPECT_EQ(sent(), expected) << row.caso;
    }
    Write(21, "2", t++);
    expected.push_back(Resposta("Abrimos às 18h \U0001F552"));
    EXPECT_EQ(sent(), expected) << row.caso;
    EXPECT_EQ(gestor.BuscarConversa(ContactId(21))->Situacao(), saEmAtendimento) << row.caso;
  }
  EXPECT_TRUE(session_.refusals.empty());
}

TEST_F(BotDialogoTest, MenuAndAnswerAreLoggedWithTheChatIdAndThePhoneWithoutCountryCode) {
  Write(7, "oi", 1);
  Write(7, "1", 2);
  EXPECT_EQ(dados_.registros,
            (std::vector<std::string>{ContactId(7) + "|81900000007", ContactId(7) + "|81900000007"}));
  TBotConversa* c = dialogo_->gestor()->BuscarConversa(ContactId(7));
  EXPECT_EQ(c->FEtapa, 1);
  EXPECT_EQ(c->FResposta, "");
  EXPECT_EQ(c->FPergunta, Resposta("Pizzas e massas."));
}

TEST_F(BotDialogoTest, MenuNumbersTenRowsWithKeycapsAndTheRestWithoutAndKeepsEveryPercent) {
  dados_.menu = {"Loja 100% %s %% nova", {}};
  std::vector<std::string> opcoes;
  for (int i = 1; i <= 12; ++i) {
    dados_.menu.opcoes.push_back({i, "Opção " + std::to_string(i), "r"});
    opcoes.push_back(numeroparaemoji(i) + " Opção " + std::to_string(i));
  }
  Write(1, "oi", 1);
  PumpUntil([&] { return !Sent(ContactId(1)).empty(); });
  EXPECT_EQ(Sent(ContactId(1)), std::vector<std::string>{Menu("Loja 100% \U0001F552 % nova", opcoes)});
  EXPECT_EQ(opcoes[9].substr(0, 4), "\U0001F51F");
  EXPECT_EQ(opcoes[10], " Opção 11");
}

TEST_F(BotDialogoTest, AttachmentFollowsEveryTextWithTheTextAsCaption) {
  TempDir dir;
  dados_.arquivo = dir.File("cardapio.png");
  std::ofstream(dados_.arquivo, std::ios::binary) << std::string(64, '\x89');
  Write(1, "oi", 1);
  Write(1, "1", 2);
  Write(1, "9", 3);  // no option 9: the empty text is refused, the file still goes
  PumpUntil([&] { return session_.ScriptsWith("sendImage").size() >= 3; });
  const std::vector<std::string> images = session_.ScriptsWith("sendImage");
  ASSERT_EQ(images.size(), 3u);
  EXPECT_NE(images[0].find("\"cardapio.png\", \"" + DefaultMenu() + "\")"), std::string::npos);
  EXPECT_NE(images[1].find("\"cardapio.png\", \"" + Resposta("Pizzas e massas.") + "\")"), std::string::npos);
  EXPECT_NE(images[2].find("\"cardapio.png\", \"\")"), std::string::npos);
  EXPECT_EQ(Sent(ContactId(1)).size(), 2u);
  EXPECT_EQ(session_.refusals.size(), 1u);
  EXPECT_EQ(dados_.registros.size(), 3u);
}

// The entries go through "Log atendimentos" (and so to the standard error
// too); the window shows them with its rule under each, as the main window
// is both.
TEST_F(BotDialogoTest, EveryInteractionIsLoggedWithTimeNamePhoneAndState) {
  SetLogAtendimentosDestino([this](const std::string& linha) { log_.AdicionarLinha(linha); });
  log_.linhas.clear();  // what earlier tests left, handed over at once
  dialogo_->gestor()->FTempoInatividade = 5;
  Write(1, "Quero pizza", 1);
  ASSERT_TRUE(PumpUntil([&] { return dialogo_->gestor()->Count() == 0; }));
  // The close waited for a page that never reported: said in its own line,
  // which is no entry.
  std::vector<std::string> entradas;
  for (const std::string& l : log_.linhas)
    if (l.find("conversa encerrada sem que a página") == std::string::npos) entradas.push_back(l);
  ASSERT_EQ(entradas.size(), 4u);
  const std::regex linha(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - Contato\(5581900000001\) \r(\w+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(entradas[0], m, linha)) << entradas[0];
  EXPECT_EQ(m[1], "saNova");
  ASSERT_TRUE(std::regex_match(entradas[2], m, linha)) << entradas[2];
  EXPECT_EQ(m[1], "saInativa");
  EXPECT_EQ(entradas[1], "---------------");
  EXPECT_EQ(entradas[3], "---------------");
  EXPECT_TRUE(Sent(ContactId(1)).empty());
  EXPECT_TRUE(dados_.registros.empty());
}

TEST_F(BotDialogoTest, ComponentEventsReachTheLogAndStatus) {
  session_.razaver->Int_OnNotificationCenter(Th_Connecting, {}, nullptr);
  session_.razaver->Int_OnNotificationCenter(Th_Connected, {}, nullptr);
  EXPECT_EQ(log_.status, "ONLINE");
  log_.linhas = {"antes"};
  session_.console->ConsoleMessage(
      R"({"name":"getAllContacts","result":"{\"result\":[{\"id\":\"1@c.us\",\"name\":\"Ana\"}]}"})");
  ASSERT_EQ(log_.linhas.size(), 2u);
  EXPECT_NE(log_.linhas[1].find("1@c.us"), std::string::npos);
  session_.console->ConsoleMessage(R"({"name":"getAllChats","result":"{\"result\":[{\"id\":\"9@c.us\"}]}"})");
  ASSERT_EQ(log_.linhas.size(), 1u);
  EXPECT_NE(log_.linhas[0].find("9@c.us"), std::string::npos);
}

// The status follows the session: OFFLINE as soon as the web client
// reports it dropped, ONLINE again once a new session is linked.
TEST_F(BotDialogoTest, StatusFollowsTheSessionWhenItDropsAndOpensAgain) {
  RAzaver& razaver = *session_.razaver;
  razaver.Int_OnNotificationCenter(Th_Connected, {}, nullptr);
  EXPECT_EQ(log_.status, "ONLINE");
  session_.console->ConsoleMessage(R"({"name":"OnChangeConnect","result":"{\"result\":false}"})");
  ASSERT_TRUE(PumpUntil([&] { return razaver.Status() == Inject_Destroy; }));
  EXPECT_EQ(log_.status, "OFFLINE");
  ASSERT_TRUE(PumpUntil([] { return FrmConsole() == nullptr; }));
  razaver.FormQrCodeStart(true);
  razaver.Int_OnNotificationCenter(Th_Connecting, {}, nullptr);
  EXPECT_EQ(log_.status, "OFFLINE");
  razaver.Int_OnNotificationCenter(Th_Connected, {}, nullptr);
  razaver.Int_OnNotificationCenter(Th_Initialized, {}, nullptr);
  EXPECT_EQ(log_.status, "ONLINE");
}

// While the web client's QR code waits to be read, the status says so and
// the log says it once each time the wait starts.
TEST_F(BotDialogoTest, TheQrCodeWaitIsShownAndLoggedOncePerWait) {
  std::vector<std::string>& linhas = CapturarLogAtendimentos();
  const auto esperas = [&] {
    return std::count_if(linhas.begin(), linhas.end(), [](const std::string& linha) {
      return linha.find(kTextoAguardandoQrCode) != std::string::npos;
    });
  };
  RAzaver& razaver = *session_.razaver;
  razaver.Int_OnNotificationCenter(Th_Connecting, {}, nullptr);
  razaver.Int_OnNotificationCenter(Th_GetQrCodeForm, {}, nullptr);
  EXPECT_EQ(log_.status, kStatusAguardandoQrCode);
  razaver.Int_OnNotificationCenter(Th_GetQrCodeForm, {}, nullptr);
  EXPECT_EQ(esperas(), 1);
  razaver.Int_OnNotificationCenter(Th_Connected, {}, nullptr);
  EXPECT_EQ(log_.status, "ONLINE");
  razaver.Int_OnNotificationCenter(Th_Disconnected, {}, nullptr);
  EXPECT_EQ(log_.status, "OFFLINE");
  razaver.Int_OnNotificationCenter(Th_GetQrCodeForm, {}, nullptr);
  EXPECT_EQ(log_.status, kStatusAguardandoQrCode);
  EXPECT_EQ(esperas(), 2);
}

// No menu has been read yet (the database was away from the start): the
// contacts who greet wait, nothing is sent or recorded, and every message
// that leaves a contact waiting is followed in the log by the wait (its
// entry alone reads like one served); when the menu has been read each of
// them gets it.
TEST_F(BotDialogoTest, ContactsWaitForTheFirstMenuAndGetItOnceItIsRead) {
  std::vector<std::string>& linhas = CapturarLogAtendimentos();
  const auto esperasDe = [&](const std::string& telefone) {
    return std::count_if(linhas.begin(), linhas.end(), [&](const std::string& linha) {
      return linha.find("(" + telefone + ") aguardando: o menu ainda não foi lido do banco de dados") !=
             std::string::npos;
    });
  };
  const auto esperas = [&] { return esperasDe("5581900000001") + esperasDe("5581900000002"); };
  const TBotMenu lido = dados_.menu;
  dados_.menu = TBotMenu{{}, {}, false};
  Write(1, "oi", 1);
  Write(1, "olá", 2);
  Write(2, "bom dia", 1);
  EXPECT_TRUE(Sent(ContactId(1)).empty()) << Sent(ContactId(1)).front();
  EXPECT_TRUE(Sent(ContactId(2)).empty());
  EXPECT_TRUE(dados_.registros.empty());
  EXPECT_EQ(esperasDe("5581900000001"), 2);
  EXPECT_EQ(esperasDe("5581900000002"), 1);
  EXPECT_EQ(dialogo_->gestor()->BuscarConversa(ContactId(1))->Situacao(), saNova);

  dados_.menu = lido;
  ASSERT_TRUE(dados_.menuLido);
  dados_.menuLido();
  ASSERT_TRUE(PumpUntil([&] { return Sent(ContactId(1)).size() == 1 && Sent(ContactId(2)).size() == 1; }));
  EXPECT_EQ(Sent(ContactId(1)), std::vector<std::string>{DefaultMenu()});
  EXPECT_EQ(Sent(ContactId(2)), std::vector<std::string>{DefaultMenu()});
  EXPECT_EQ(dados_.registros.size(), 2u);
  dados_.menuLido();  // said again: nobody waits any longer
  session_.WaitForScripts(session_.console->runs.size());
  EXPECT_EQ(Sent(ContactId(1)).size(), 1u);
  EXPECT_EQ(esperas(), 3);
}

// The page goes away with a contact's menu confirmed (it never left the
// page) and his option written but not yet reported, and his interval or
// the wait for a late report after it ends while no page is there. The page
// that comes back sends the menu again and reports the option: it is
// answered, not taken for the first message of a new conversation (which
// leaves a "1" without an answer).
TEST_F(BotDialogoTest, AnOptionThePageThatCameBackReportsIsAnsweredWhateverEndedWhileThePageWasAway) {
  struct Case {
    const char* what;
    int endsBeforeTheLoss;  // ends of the conversation's timer while the page is there
    int endsWhileAway;
  };
  const Case cases[] = {
      {"the interval and the wait for a late report end while the page is away", 0, 2},
      {"the interval ends with the page there, the wait for a late report while it is away", 1, 1},
  };
  const auto message = [](const std::string& id, bool fromMe, const std::string& body, int t) {
    return nlohmann::json{
        {"id", id}, {"fromMe", fromMe}, {"type", "chat"}, {"body", body}, {"t", t}, {"ack", 1}};
  };
  int contact = 0;
  for (const Case& c : cases) {
    // The session outlives the dialogue: each case has a contact of its own.
    TearDown();
    SetUp();
    const std::string id = ContactId(++contact);
    FakeConsoleWindow& page = *session_.console;
    page.runs.clear();
    session_.Report({{id, "oi", 1, "m1"}});
    ASSERT_TRUE(PumpUntil([&] { return Sent(id).size() == 1; })) << c.what;
    for (const ScriptRun& run : std::vector<ScriptRun>(page.runs))
      if (!run.sendTag.empty()) page.ConfirmSend(run);  // the mark as read and the menu
    ASSERT_EQ(session_.razaver->UnconfirmedSends(id), 0) << c.what;
    TBotConversa* conversa = dialogo_->gestor()->BuscarConversa(id);
    ASSERT_NE(conversa, nullptr) << c.what;
    for (int end = 0; end < c.endsBeforeTheLoss; ++end) conversa->IntervaloEsgotado();
    session_.razaver->PageLost(TAnswersInDoubt::TLossKind::Crash);
    for (int end = 0; end < c.endsWhileAway; ++end) conversa->IntervaloEsgotado();
    SleepNoFreeze(2);

    session_.razaver->ResendUnconfirmed();  // the page is back, its script injected
    AnswerWebClientReady(page);
    // The new page's chats show none of the answers in doubt (the earlier
    // cases' contacts' too).
    for (int k = 1; k <= contact; ++k)
      AnswerSentMessages(page, ContactId(k), nlohmann::json::array({message("m1", false, "oi", 1)}));
    session_.Report({{id, "1", 2, "m2"}});
    const auto answers = [&] {
      const std::vector<std::string> sent = Sent(id);
      return std::count(sent.begin(), sent.end(), Resposta("Pizzas e massas."));
    };
    PumpUntil([&] { return answers() > 0; });
    EXPECT_EQ(answers(), 1) << c.what << ": the option was not answered";
  }
}

// The page takes a contact's menu and holds it pending (its network away, a
// loaded machine): the contact has not seen it, so his silence has not
// begun. His conversation outlasts its interval's ends as long as the page
// keeps reporting (a page silent meanwhile still closes it at the bound of
// the waits for the page, logged once), and once the menu has left the page
// his silence counts from then: the next end of an interval begins the
// close.
TEST_F(BotDialogoTest, AConversationWaitsForItsPendingMenuToLeaveThePage) {
  const struct {
    const char* what;
    bool pageReports;  // between the interval's ends
  } cases[] = {{"the page reports", true}, {"the page is silent", false}};
  int contact = 0;
  for (const auto& c : cases) {
    // The session outlives the dialogue: each case has a contact of its own.
    TearDown();
    SetUp();
    logAtendimentos_.clear();
    std::vector<std::string>& linhas = CapturarLogAtendimentos();
    const std::string id = ContactId(++contact);
    std::vector<std::string> restarts;  // the component tells the dialogue that an answer came
    const TOnAnswerConfirmed told = session_.razaver->OnAnswerConfirmed;
    session_.razaver->OnAnswerConfirmed = [&](const std::string& number) {
      restarts.push_back(number);
      told(number);
    };
    FakeConsoleWindow& page = *session_.console;
    page.runs.clear();
    session_.Report({{id, "oi", 1, "m1"}});
    ASSERT_TRUE(PumpUntil([&] { return Sent(id).size() == 1; })) << c.what;
    std::vector<ScriptRun> menu;
    for (const ScriptRun& run : std::vector<ScriptRun>(page.runs)) {
      if (run.sendTag.empty()) continue;
      if (run.script.find("sendSeen") != std::string::npos) {
        page.ConfirmSend(run);  // the chat marked read
        continue;
      }
      page.ConfirmPending(run);
      menu.push_back(run);
    }
    ASSERT_FALSE(menu.empty()) << c.what;
    EXPECT_EQ(session_.razaver->UnconfirmedSends(id), 0) << c.what << ": the page took the menu";
    EXPECT_TRUE(restarts.empty()) << c.what << ": told while the menu is still in the page";
    TBotConversa* conversa = dialogo_->gestor()->BuscarConversa(id);
    ASSERT_NE(conversa, nullptr) << c.what;
    const auto encerradas = [&] {
      return std::count_if(linhas.begin(), linhas.end(), [](const std::string& linha) {
        return linha.find("conversa encerrada") != std::string::npos;
      });
    };
    if (!c.pageReports) {
      // Past the bound of the waits for a page that sends nothing at all
      // (the first wait saw the confirmations), the interval's end and the
      // wait for a late report close it.
      for (int end = 1; end <= TBotConversa::kEsperasPelaResposta + 3; ++end) conversa->IntervaloEsgotado();
      EXPECT_EQ(dialogo_->gestor()->BuscarConversa(id), nullptr) << c.what << ": still open";
      EXPECT_EQ(encerradas(), 1) << c.what;
      session_.razaver->OnAnswerConfirmed = told;
      continue;
    }
    for (int end = 1; end <= 4 * TBotConversa::kEsperasPelaResposta; ++end) {
      session_.Report({{id, "oi", 1, "m1"}});  // the page is there: it reports his chat, nothing new
      conversa->IntervaloEsgotado();
      ASSERT_EQ(dialogo_->gestor()->BuscarConversa(id), conversa) << c.what << ": closed at end " << end;
      EXPECT_FALSE(conversa->InatividadeVencida()) << c.what << ": the menu's wait was taken for his silence";
    }
    for (const ScriptRun& run : menu) page.ReportLeft(run);
    EXPECT_EQ(restarts, std::vector<std::string>(menu.size(), id)) << c.what;
    EXPECT_EQ(session_.razaver->AnswersNotLeft(id), 0) << c.what;
    conversa->IntervaloEsgotado();
    EXPECT_TRUE(conversa->InatividadeVencida()) << c.what << ": his silence since the menu left was not counted";
    EXPECT_EQ(encerradas(), 0) << c.what;
    session_.razaver->OnAnswerConfirmed = told;
  }
}

TEST_F(BotDialogoTest, UnreadMessagesBeforeTheServiceStartsAreIgnored) {
  LogSink log;
  TBotDialogo semServico(nullptr, *session_.razaver, dados_, log);
  session_.Report({{ContactId(1), "oi"}});
  EXPECT_TRUE(log.linhas.empty());
}

TEST(BotTextoTest, TextHelpers) {
  EXPECT_EQ(Acentos("Olá, ação!"), "Ola, acao!");
  EXPECT_EQ(Acentos("Nº 1 ª"), "N. 1 .");
  EXPECT_EQ(Acentos("ÁÂÃÀáâãàÇçÉÊÈéêèÍÎÌíîìÓÔÕÒóôõòÚÛÙÜúûùü'\""), "AAAAaaaaCcEEEeeeIIIiiiOOOOooooUUUUuuuu  ");
  EXPECT_EQ(Acentos(""), "");
  EXPECT_EQ(Acentos("ñ \U0001F600 abc"), "ñ \U0001F600 abc");
  EXPECT_EQ(SoNumero("opção 2, por favor 1"), "21");
  EXPECT_EQ(retornaFoneTratado("5581900000000"), "81900000000");
  EXPECT_EQ(retornaFoneTratado("5"), "");
  EXPECT_EQ(numeroparaemoji(0), "");
  EXPECT_EQ(numeroparaemoji(11), "");
  EXPECT_EQ(NumeroDaOpcao("2147483647"), 2147483647);
  EXPECT_EQ(NumeroDaOpcao("2147483648"), std::nullopt);
  EXPECT_EQ(NumeroDaOpcao(""), std::nullopt);
  EXPECT_EQ(FormataTexto("a %s b %% c %d %", "X"), "a X b % c %d %");
  EXPECT_EQ(FormataTexto("%s%s%%%", "X"), "XX%%");
}

}  // namespace
}  // namespace tmx::test
