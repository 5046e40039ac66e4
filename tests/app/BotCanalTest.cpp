#include "app/BotCanal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/AnswerDroppingRelay.h"
#include "tests/app/AppDatabase.h"
#include "tests/automation/AutomationFakes.h"

namespace tmx::test {
namespace {

// The longest the worker may take for what a test asks of it.
constexpr int kBound = 30000;

// In the order the menu reads it (by number, a null number first).
const TBotMenu kMenu = {"Pizzaria \U0001F355 Bella – São João",
                        {{std::nullopt, "Sem número", "—"},
                         {1, "Cardápio \U0001F4D6", "Pizzas e massas\u00A0\U0001F60A 100% %s"},
                         {2, "Horário", "Abrimos às 18h"}}};

class BotCanalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(RequireMySql(server_));
    db_ = std::make_unique<ChatbotDatabase>(server_);
    db_->CreateSchema();
    db_->Fill(kMenu);
    canal_ = std::make_unique<TBotCanal>(db_->cfg, [this](const std::string& l) { log_.push_back(l); });
  }
  void TearDown() override {
    canal_.reset();
    db_.reset();
  }

  static bool SameMenu(const TBotMenu& a, const TBotMenu& b) {
    if (a.nome != b.nome || a.opcoes.size() != b.opcoes.size()) return false;
    for (std::size_t i = 0; i < a.opcoes.size(); ++i)
      if (a.opcoes[i].numero != b.opcoes[i].numero || a.opcoes[i].filtro != b.opcoes[i].filtro ||
          a.opcoes[i].resposta != b.opcoes[i].resposta)
        return false;
    return true;
  }
  // A channel whose password the server refused: its first menu read found
  // the server "away" and answered the empty menu.
  std::unique_ptr<TBotCanal> CanalComSenhaErrada() {
    TBotConfiguracao errada = db_->cfg;
    errada.PASSWORD = "errada";
    auto canal = std::make_unique<TBotCanal>(errada, [this](const std::string& l) { log_.push_back(l); });
    canal->SetEsperaMenu(kBound);
    EXPECT_TRUE(canal->LerMenu().opcoes.empty());
    return canal;
  }
  // The id of the channel's session on the server.
  std::string SessionId() {
    Ref<IZStatement> st = canal_->Conexao().DbcConnection()->CreateStatement();
    Ref<IZResultSet> rs = st->ExecuteQuery(U16("SELECT CONNECTION_ID()"));
    rs->Next();
    return U8(rs->GetString(1));
  }

  ServerAddress server_;
  std::unique_ptr<ChatbotDatabase> db_;
  std::unique_ptr<TBotCanal> canal_;
  std::vector<std::string> log_;
};

TEST_F(BotCanalTest, MenuAndBusinessNameSurviveWithEveryCharacter) {
  const TBotMenu menu = canal_->LerMenu();
  EXPECT_TRUE(SameMenu(menu, kMenu)) << menu.nome;
  EXPECT_TRUE(log_.empty());
}

TEST_F(BotCanalTest, ContactsAreLoggedInOrderWithTheirTextAsParameters) {
  const std::string hostile = "5581\"); DROP TABLE registros; --'\\@c.us";
  canal_->RegistrarAtendimento(hostile, "81'9\"0");
  canal_->RegistrarAtendimento("5581900000001@c.us", "81900000001");
  ASSERT_TRUE(canal_->AguardarOciosidade(kBound));
  EXPECT_EQ(db_->Registros(),
            (std::vector<std::string>{hostile + "|81'9\"0", "5581900000001@c.us|81900000001"}));
  // Date and time are those of the moment of the answer.
  const std::vector<std::string> when =
      db_->Rows("SELECT TIMESTAMPDIFF(MINUTE, TIMESTAMP(data, hora), NOW()) FROM " + db_->Table("registros"));
  EXPECT_EQ(when, (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(canal_->Pendentes(), 0u);
}

TEST_F(BotCanalTest, ARowTheServerRefusesGoesToTheLogAndDoesNotHoldUpTheOthers) {
  const std::string longo(60, '9');  // longer than the column
  canal_->RegistrarAtendimento(longo + "@c.us", "1");
  canal_->RegistrarAtendimento("2@c.us", "2");
  ASSERT_TRUE(canal_->AguardarOciosidade(kBound));
  EXPECT_EQ(db_->Registros(), std::vector<std::string>{"2@c.us|2"});
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].rfind("Registro não gravado (" + longo + "@c.us, 1): ", 0), 0u) << log_[0];
  EXPECT_EQ(canal_->Pendentes(), 0u);
  EXPECT_FALSE(canal_->Fora());
}

TEST_F(BotCanalTest, LoggingLeavesTheOtherConnectionsOpen) {
  // The settings window's connection of the program stays connected.
  TZConnection outra(nullptr);
  ConfigurarConexao(outra, db_->cfg, true);
  outra.Connect();
  canal_->RegistrarAtendimento("1@c.us", "1");
  ASSERT_TRUE(canal_->AguardarOciosidade(kBound));
  EXPECT_TRUE(outra.Connected());
  EXPECT_EQ(db_->Registros().size(), 1u);
}

TEST_F(BotCanalTest, ASessionDroppedByTheServersIdleTimeoutIsOpenedAgain) {
  canal_->LerMenu();
  canal_->Conexao().ExecuteDirect("SET SESSION wait_timeout = 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the server drops the idle session
  canal_->RegistrarAtendimento("1@c.us", "1");
  EXPECT_TRUE(SameMenu(canal_->LerMenu(), kMenu));
  ASSERT_TRUE(canal_->AguardarOciosidade(kBound));
  EXPECT_EQ(db_->Registros(), std::vector<std::string>{"1@c.us|1"});
  EXPECT_TRUE(log_.empty()) << log_.front();
}

TEST_F(BotCanalTest, AKilledSessionIsOpenedAgain) {
  canal_->LerMenu();
  db_->Exec("KILL " + SessionId());
  canal_->RegistrarAtendimento("1@c.us", "1");
  ASSERT_TRUE(canal_->AguardarOciosidade(kBound));
  EXPECT_EQ(db_->Registros(), std::vector<std::string>{"1@c.us|1"});
  EXPECT_FALSE(canal_->Fora());
}

TEST_F(BotCanalTest, UnusableSettingsAreReportedOnceAndTheRowsWait) {
  TBotConfiguracao cfg = db_->cfg;
  cfg.PORT = "abc";
  TBotCanal canal(cfg, [this](const std::string& l) { log_.push_back(l); });
  EXPECT_TRUE(canal.LerMenu().opcoes.empty());
  canal.RegistrarAtendimento("1@c.us", "1");
  canal.RegistrarAtendimento("2@c.us", "2");
  SleepNoFreeze(300);  // attempts fail quietly
  EXPECT_EQ(canal.Pendentes(), 2u);
  EXPECT_EQ(log_,
            std::vector<std::string>{"Banco de dados indisponível: 'abc' não é um número de porta válido"});
}

// A wrong password left the server "away"; the password the operator
// corrected serves the very next menu read, not the menu the wrong one left.
TEST_F(BotCanalTest, CorrectedSettingsServeTheVeryNextMenuRead) {
  std::unique_ptr<TBotCanal> pronto = CanalComSenhaErrada();
  TBotCanal& canal = *pronto;
  EXPECT_TRUE(canal.LerMenu().opcoes.empty()) << "the server is away: the last menu answers at once";
  canal.Configurar(db_->cfg);
  EXPECT_TRUE(SameMenu(canal.LerMenu(), kMenu));
}

// The same, when the read comes while the worker has already taken the
// corrected settings and is still logging in with them (its login is held
// at a relay until a moment after the read began).
TEST_F(BotCanalTest, CorrectedSettingsTheWorkerIsTryingServeTheMenuRead) {
  std::unique_ptr<TBotCanal> pronto = CanalComSenhaErrada();
  TBotCanal& canal = *pronto;

  AnswerDroppingRelay relay(server_.port);
  TBotConfiguracao corrigida = db_->cfg;
  corrigida.HOST = "127.0.0.1";
  corrigida.PORT = std::to_string(relay.Port());
  relay.HoldAnswerTo(corrigida.USER);  // the login carries the user's name
  canal.Configurar(corrigida);
  ASSERT_TRUE(PumpUntil([&] { return relay.Holding(); }, kBound));
  std::thread soltar([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    relay.ReleaseHeld();
  });
  const TBotMenu menu = canal.LerMenu();
  soltar.join();
  EXPECT_TRUE(SameMenu(menu, kMenu));
}

// A server that answers but will not write (read-only, a privilege taken,
// a full disk): the rows wait, in order, and the menu is still read; once it
// writes again they are written without a new contact.
TEST_F(BotCanalTest, RowsTheServerWillNotWriteYetWaitAndAreWrittenOnceItDoes) {
  ReadOnlyAccount account(*db_, "tmx_ro_" + std::to_string(::getpid()), "leitura");
  TBotConfiguracao cfg = db_->cfg;
  cfg.USER = account.user;
  cfg.PASSWORD = account.password;
  TBotCanal canal(cfg, [this](const std::string& l) { log_.push_back(l); });
  canal.SetIntervaloRetentativa(50);
  std::vector<TEstadoBanco> estados;
  canal.OnEstado = [&](TEstadoBanco estado) { estados.push_back(estado); };

  canal.RegistrarAtendimento("1@c.us", "1");
  canal.RegistrarAtendimento("2@c.us", "2");
  ASSERT_TRUE(PumpUntil([&] { return !estados.empty(); }, kBound));
  SleepNoFreeze(300);  // further attempts are refused quietly
  EXPECT_EQ(canal.Estado(), TEstadoBanco::GravacaoRecusada);
  EXPECT_EQ(canal.Pendentes(), 2u);
  EXPECT_TRUE(db_->Registros().empty());
  EXPECT_TRUE(SameMenu(canal.LerMenu(), kMenu));
  ASSERT_EQ(log_.size(), 1u) << log_.back();
  EXPECT_EQ(log_[0].rfind("Registros de atendimento aguardando: o banco de dados recusou a gravação: ", 0),
            0u)
      << log_[0];

  account.GrantInsertOnRegistros();
  ASSERT_TRUE(PumpUntil([&] { return canal.Pendentes() == 0; }, kBound));
  canal.AguardarOciosidade(kBound);
  EXPECT_EQ(db_->Registros(), (std::vector<std::string>{"1@c.us|1", "2@c.us|2"}));
  EXPECT_EQ(log_.back(), "Banco de dados gravando novamente: registros pendentes gravados");
  EXPECT_EQ(estados, (std::vector<TEstadoBanco>{TEstadoBanco::GravacaoRecusada, TEstadoBanco::Conectado}));
}

// The server wrote a row but the connection went with its answer (the
// server stopping while it answered): the row is not written again once the
// connection is back, and a row just like an earlier one (a contact's menu
// and answer in the same second) is still written.
TEST_F(BotCanalTest, ARowWhoseAnswerWasLostWithTheConnectionIsWrittenOnce) {
  AnswerDroppingRelay relay(server_.port);
  TBotConfiguracao cfg = db_->cfg;
  cfg.HOST = "127.0.0.1";
  cfg.PORT = std::to_string(relay.Port());
  TBotCanal canal(cfg, [this](const std::string& l) { log_.push_back(l); });
  canal.SetIntervaloRetentativa(50);
  canal.RegistrarAtendimento("1@c.us", "1");
  ASSERT_TRUE(canal.AguardarOciosidade(kBound));

  relay.DropAnswerTo("insert into registros");
  canal.RegistrarAtendimento("1@c.us", "1");
  canal.RegistrarAtendimento("2@c.us", "2");
  ASSERT_TRUE(PumpUntil([&] { return relay.Dropped() == 1 && canal.Pendentes() == 0; }, kBound));
  ASSERT_TRUE(canal.AguardarOciosidade(kBound));
  EXPECT_EQ(db_->Registros(), (std::vector<std::string>{"1@c.us|1", "1@c.us|1", "2@c.us|2"}));
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.front().rfind("Banco de dados indisponível: ", 0), 0u) << log_.front();
  EXPECT_EQ(log_.back(), "Banco de dados disponível novamente");
}

// A read of the menu (a contact's menu or answer waits for it) is answered
// once the menu is read, not once the rows queued before it are written: the
// worker reads it before its next row. The server writes down the order in
// which the rows and the reads reach it (a trigger on the rows, a function
// behind the business name), while the first row waits for a table lock.
TEST_F(BotCanalTest, AMenuReadGoesBeforeTheRowsStillWaiting) {
  db_->Exec("CREATE TABLE " + db_->Table("ordem") + " (n INT AUTO_INCREMENT PRIMARY KEY, o VARCHAR(40))");
  db_->Exec("CREATE TRIGGER " + db_->Table("registro_na_ordem") + " AFTER INSERT ON " + db_->Table("registros") +
            " FOR EACH ROW INSERT INTO " + db_->Table("ordem") + " (o) VALUES (CONCAT('registro ', NEW.telefone))");
  db_->Exec("CREATE FUNCTION " + db_->Table("menu_lido") + "() RETURNS VARCHAR(40) MODIFIES SQL DATA BEGIN INSERT INTO " +
            db_->Table("ordem") + " (o) VALUES ('menu'); RETURN 'Pizzaria'; END");
  db_->Exec("DROP TABLE " + db_->Table("configuracao"));
  db_->Exec("CREATE VIEW " + db_->Table("configuracao") + " AS SELECT " + db_->Table("menu_lido") + "() AS nome");
  TBotCanal canal(db_->cfg, [this](const std::string& l) { log_.push_back(l); });
  canal.SetEsperaMenu(kBound);
  ASSERT_EQ(canal.LerMenu().nome, "Pizzaria");
  ASSERT_TRUE(canal.AguardarOciosidade(kBound));
  db_->Exec("DELETE FROM " + db_->Table("ordem"));

  TZConnection bloqueio(nullptr);
  ConfigurarConexao(bloqueio, db_->cfg, true);
  bloqueio.Connect();
  bloqueio.ExecuteDirect("LOCK TABLES " + db_->Table("registros") + " WRITE");
  for (const char* telefone : {"1", "2", "3"}) canal.RegistrarAtendimento(std::string(telefone) + "@c.us", telefone);
  // The first row waits for the lock; the menu is asked for meanwhile.
  ASSERT_TRUE(PumpUntil([&] {
    return db_->Rows("SELECT COUNT(*) FROM information_schema.processlist WHERE info LIKE 'select max(codigo)%' "
                     "AND state LIKE 'Waiting for table%'") == std::vector<std::string>{"1"};
  }, kBound));
  canal.PrepararMenu();
  bloqueio.ExecuteDirect("UNLOCK TABLES");
  ASSERT_TRUE(canal.AguardarOciosidade(kBound));
  EXPECT_EQ(db_->Rows("SELECT o FROM " + db_->Table("ordem") + " ORDER BY n"),
            (std::vector<std::string>{"registro 1", "menu", "registro 2", "registro 3"}));
  EXPECT_EQ(canal.Pendentes(), 0u);
  EXPECT_TRUE(log_.empty()) << log_.front();
}

}  // namespace
}  // namespace tmx::test
