// The whole road of the chatbot's rules: console lines of the web client into
// the automation component, conversations, dialogue, the menu and the log of
// attended contacts on the real MariaDB, and the script calls that go back.
#include <gtest/gtest.h>

#include <map>

#include "app/BotDAO.h"
#include "app/BotDialogo.h"
#include "tests/app/AppDatabase.h"
#include "tests/app/AppFakes.h"

namespace tmx::test {
namespace {

const std::string kAtendente = "\U0001F469\U0001F3FC\u200D\U0001F4BC";

class BotAtendimentoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RequireMySql(server_));
    db_ = std::make_unique<ChatbotDatabase>(server_);
    db_->CreateSchema();
    WriteErpIni(dir_.File("ERP.INI"), db_->cfg);
    db_->Fill({"Doceria Açúcar & Afeto \U0001F370",
               {{1, "Bolos \U0001F382", "Bolos de pote a partir de R$ 12 %s"},
                {2, "Encomendas", "Encomendas com 2 dias\u00A0de antecedência – 50% de sinal"},
                {3, "Endereço", "Rua \"Nova\", 7"}}});
    dao_ = std::make_unique<TBotDAO>(nullptr, dir_.File("ERP.INI"),
                                     [this](const std::string& l) { log_.AdicionarLinha(l); });
    dialogo_ = std::make_unique<TBotDialogo>(nullptr, *session_.razaver, *dao_, log_);
    gestor_ = dialogo_->IniciarGestor();
  }
  void TearDown() override {
    dialogo_.reset();
    dao_.reset();
    db_.reset();
  }

  // The texts sent so far, as "id|text" in the order the calls ran.
  std::vector<std::string> Sent() const {
    const std::string head = "window.WAPI.sendMessageToID(\"";
    std::vector<std::string> out;
    for (const std::string& script : session_.ScriptsWith(head)) {
      const std::size_t comma = script.find("\",\"", head.size());
      out.push_back(script.substr(head.size(), comma - head.size()) + "|" +
                    script.substr(comma + 3, script.size() - comma - 5));
    }
    return out;
  }
  bool IsMenu(const std::string& sent) const { return sent.find("Bem vindo") != std::string::npos; }

  ServerAddress server_;
  AutomationSession session_;
  LogSink log_;
  TempDir dir_;
  std::unique_ptr<ChatbotDatabase> db_;
  std::unique_ptr<TBotDAO> dao_;
  std::unique_ptr<TBotDialogo> dialogo_;
  TBotManager* gestor_ = nullptr;
};

TEST_F(BotAtendimentoTest, MenuAndAnswerTextsComeFromTheDatabaseAndEachIsRecorded) {
  session_.Report({{ContactId(1), "Olá", 1}});
  session_.Report({{ContactId(1), "quero a opção 2", 2}});
  session_.Report({{ContactId(1), "1", 3}});
  session_.Report({{ContactId(1), "7", 4}});  // no such option: recorded, nothing sent
  ASSERT_TRUE(PumpUntil([&] { return Sent().size() == 3; }));
  const std::string id = ContactId(1) + "|";
  const std::string semResposta =
      kAtendente +
      ": Não encontrou o que procurava? Digite OI pra voltar\u00A0ao\u00A0menu\u00A0inicial \\n\\n";
  EXPECT_EQ(
      Sent(),
      (std::vector<std::string>{
          id + kAtendente + " Olá! Bem vindo ao atendimento da Doceria Açúcar & Afeto \U0001F370\\n" +
              " meu nome é Vessa e vou te atender.\\n\\n" + "1\uFE0F\u20E3 Bolos \U0001F382\\n" +
              "2\uFE0F\u20E3 Encomendas\\n" + "3\uFE0F\u20E3 Endereço\\n",
          id + kAtendente + ": Encomendas com 2 dias\u00A0de antecedência – 50% de sinal\\n\\n" + semResposta,
          id + kAtendente + ": Bolos de pote a partir de R$ 12 \U0001F552\\n\\n" + semResposta,
      }));
  const std::string row = ContactId(1) + "|81900000001";
  ASSERT_TRUE(dao_->Canal().AguardarOciosidade(30000));
  EXPECT_EQ(db_->Registros(), (std::vector<std::string>{row, row, row, row}));
  EXPECT_TRUE(session_.refusals.empty());
}

// 100 contacts write at once: 20 are served, 80 wait and are served in
// arrival order as places free up; everyone gets the menu exactly once, a
// repeated report answers nothing twice, and `registros` holds one row per
// menu and per answer.
TEST_F(BotAtendimentoTest, LoadOfAHundredContacts) {
  std::vector<ChatSpec> oi, opcao;
  for (int i = 1; i <= 100; ++i) {
    oi.push_back({ContactId(i), "oi", 1});
    opcao.push_back({ContactId(i), "2", 2});
  }
  session_.Report(oi);
  ASSERT_TRUE(PumpUntil([&] { return Sent().size() == 20; }));
  int waiting = 0;
  for (int i = 0; i < gestor_->Count(); ++i) waiting += gestor_->Conversas(i)->Situacao() == saEmEspera;
  EXPECT_EQ(waiting, 80);
  EXPECT_EQ(gestor_->Count(), 100);

  session_.Report(oi);  // the same messages again: nothing new
  session_.Report(std::vector<ChatSpec>(opcao.begin(), opcao.begin() + 20));  // the served ones choose
  ASSERT_TRUE(PumpUntil([&] { return Sent().size() == 40; }));

  gestor_->FTempoInatividade = 20;
  for (int i = 0; i < gestor_->Count(); ++i) {
    gestor_->Conversas(i)->SetTempoInatividade(20);
    gestor_->Conversas(i)->ReiniciarTimer();
  }
  ASSERT_TRUE(PumpUntil([&] { return gestor_->Count() == 0; }, 30000));
  ASSERT_TRUE(PumpUntil([&] { return Sent().size() == 120; }));
  session_.WaitForScripts(session_.console->runs.size());

  std::vector<std::string> greeted;
  std::map<std::string, int> menus, answers;
  for (const std::string& sent : Sent()) {
    const std::string id = sent.substr(0, sent.find('|'));
    if (IsMenu(sent)) {
      greeted.push_back(id);
      ++menus[id];
    } else {
      ++answers[id];
    }
  }
  std::vector<std::string> arrival;
  for (int i = 1; i <= 100; ++i) arrival.push_back(ContactId(i));
  EXPECT_EQ(greeted, arrival);
  EXPECT_EQ(answers.size(), 20u);
  for (const auto& [id, n] : menus) EXPECT_EQ(n, 1) << id;
  for (const auto& [id, n] : answers) EXPECT_EQ(n, 1) << id;
  ASSERT_TRUE(dao_->Canal().AguardarOciosidade(30000));
  EXPECT_EQ(db_->Registros().size(), 120u);
  EXPECT_EQ(dao_->Canal().Pendentes(), 0u);
  for (const std::string& linha : log_.linhas)
    EXPECT_EQ(linha.find("Banco de dados"), std::string::npos) << linha;
}

}  // namespace
}  // namespace tmx::test
