// The dialogue's database road across a server restart. The test runs a
// MariaDB of its own (scripts/services with a folder of this test), so that
// stopping it disturbs no other test.
#include <gtest/gtest.h>

#include <signal.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/BotCanal.h"
#include "app/BotDAO.h"
#include "app/BotDialogo.h"
#include "app/FrmPrincipal.h"
#include "automation/LogAtendimentos.h"
#include "tests/app/AppDatabase.h"
#include "tests/app/AppFakes.h"
#include "tests/app/PrivateMariaDb.h"
#include "tests/support/QtTestApp.h"

namespace tmx::test {
namespace {

// The test's server frozen (SIGSTOP: its connections stay open and nothing
// comes back) until Resume or the end of the scope.
class FrozenServer {
 public:
  FrozenServer() : pid_(PrivateMariaDbPid()) {
    if (pid_ > 0 && ::kill(pid_, SIGSTOP) != 0) pid_ = 0;
  }
  ~FrozenServer() { Resume(); }
  FrozenServer(const FrozenServer&) = delete;
  FrozenServer& operator=(const FrozenServer&) = delete;
  bool Frozen() const { return pid_ > 0; }
  void Resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

 private:
  int pid_;
};

// The lines of "Log atendimentos" while it lives.
struct OperatorLog {
  std::vector<std::string> lines;
  OperatorLog() {
    SetLogAtendimentosDestino([this](const std::string& linha) { lines.push_back(linha); });
  }
  ~OperatorLog() { SetLogAtendimentosDestino(nullptr); }
  OperatorLog(const OperatorLog&) = delete;
  OperatorLog& operator=(const OperatorLog&) = delete;
  std::ptrdiff_t With(const std::string& text) const {
    return std::count_if(lines.begin(), lines.end(),
                         [&text](const std::string& linha) { return linha.find(text) != std::string::npos; });
  }
};

class BotServerRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();  // the main window's tests need widgets
    App();
    server_ = StartPrivateMariaDb();
    db_ = std::make_unique<ChatbotDatabase>(server_);
    db_->CreateSchema();
    db_->Fill({"Loja", {{1, "Horário", "Das 8h às 18h"}}});
  }
  void TearDown() override {
    canal_.reset();
    Services("start mysql");  // also after a failure in the middle
    db_.reset();
    Services("stop mysql");
  }

  ServerAddress server_;
  std::unique_ptr<ChatbotDatabase> db_;
  std::unique_ptr<TBotCanal> canal_;
  std::vector<std::string> log_;
};

TEST_F(BotServerRestartTest, WhileTheServerIsDownTheMenuAnswersAndRowsWaitThenAreWrittenInOrder) {
  canal_ = std::make_unique<TBotCanal>(db_->cfg, [this](const std::string& l) { log_.push_back(l); });
  canal_->SetIntervaloRetentativa(50);
  ASSERT_EQ(canal_->LerMenu().nome, "Loja");
  canal_->RegistrarAtendimento("1@c.us", "1");

  Services("stop mysql");
  for (int i = 2; i <= 4; ++i) {
    const TBotMenu menu = canal_->LerMenu();  // the menu already read
    EXPECT_EQ(menu.nome, "Loja");
    ASSERT_EQ(menu.opcoes.size(), 1u);
    EXPECT_EQ(menu.opcoes[0].resposta, "Das 8h às 18h");
    canal_->RegistrarAtendimento(std::to_string(i) + "@c.us", std::to_string(i));
  }
  SleepNoFreeze(200);  // retries fail quietly
  EXPECT_EQ(canal_->Pendentes(), 3u);
  ASSERT_EQ(log_.size(), 1u) << "the failure is logged once";
  EXPECT_EQ(log_[0].rfind("Banco de dados indisponível: ", 0), 0u) << log_[0];

  Services("start mysql");
  // The retry writes the waiting rows without a new contact.
  ASSERT_TRUE(PumpUntil([&] { return canal_->Pendentes() == 0; }, 20000));
  canal_->RegistrarAtendimento("5@c.us", "5");
  ASSERT_TRUE(canal_->AguardarOciosidade(20000));
  EXPECT_EQ(db_->Registros(),
            (std::vector<std::string>{"1@c.us|1", "2@c.us|2", "3@c.us|3", "4@c.us|4", "5@c.us|5"}));
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_.back(), "Banco de dados disponível novamente");
}

// The program ends while the server is down and starts again: the rows of
// the contacts answered meanwhile were kept in the journal beside the
// program and are written once the server is back; the journal is emptied.
TEST_F(BotServerRestartTest, ARestartDuringAnOutageLosesNoRow) {
  TempDir dir;
  const std::string diario = dir.File("RegistrosPendentes.txt");
  auto novoCanal = [&] {
    auto canal = std::make_unique<TBotCanal>(
        db_->cfg, [this](const std::string& l) { log_.push_back(l); }, diario);
    canal->SetIntervaloRetentativa(50);
    return canal;
  };
  canal_ = novoCanal();
  canal_->RegistrarAtendimento("1@c.us", "1");
  ASSERT_TRUE(canal_->AguardarOciosidade(20000));

  Services("stop mysql");
  canal_->RegistrarAtendimento("2@c.us", "2");
  canal_->RegistrarAtendimento("3@c.us", "3");
  canal_.reset();        // the program ends
  canal_ = novoCanal();  // and starts again, the server still down
  canal_->RegistrarAtendimento("4@c.us", "4");
  EXPECT_EQ(canal_->Pendentes(), 3u);
  canal_.reset();

  Services("start mysql");
  log_.clear();
  canal_ = novoCanal();
  ASSERT_TRUE(PumpUntil([&] { return canal_->Pendentes() == 0; }, 20000));
  ASSERT_TRUE(canal_->AguardarOciosidade(20000));
  EXPECT_EQ(db_->Registros(), (std::vector<std::string>{"1@c.us|1", "2@c.us|2", "3@c.us|3", "4@c.us|4"}));
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(
      log_[0],
      "Registros de atendimento pendentes de uma execução anterior: 3, gravados assim que o banco de dados "
      "aceitar");
  EXPECT_EQ(std::filesystem::file_size(diario), 0u);
}

// The end does not wait for a whole backlog: what it could not write in its
// wait stays in the journal, and the next start writes exactly that, once
// each, in order, also the row an attempt may have written just before the end.
TEST_F(BotServerRestartTest, TheEndLeavesTheBacklogInTheJournalAndTheNextStartWritesEachRowOnce) {
  TempDir dir;
  const std::string diario = dir.File("RegistrosPendentes.txt");
  constexpr int kLinhas = 300;
  canal_ = std::make_unique<TBotCanal>(
      db_->cfg, [](const std::string&) {}, diario);
  ASSERT_EQ(canal_->LerMenu().nome, "Loja");  // connected
  canal_->SetEsperaFim(0);
  // The server stalls, so that the whole backlog is there when the end comes;
  // it answers again while the end waits for the step in flight.
  const int pid = PrivateMariaDbPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  std::vector<std::string> esperadas;
  for (int i = 1; i <= kLinhas; ++i) {
    canal_->RegistrarAtendimento(std::to_string(i) + "@c.us", std::to_string(i));
    esperadas.push_back(std::to_string(i) + "@c.us|" + std::to_string(i));
  }
  std::thread continuar([pid] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGCONT);
  });
  canal_.reset();
  continuar.join();
  const std::size_t gravadas = db_->Registros().size();
  EXPECT_LT(gravadas, static_cast<std::size_t>(kLinhas)) << "the end waited for the whole backlog";
  EXPECT_GT(std::filesystem::file_size(diario), 0u);

  canal_ = std::make_unique<TBotCanal>(
      db_->cfg, [](const std::string&) {}, diario);
  ASSERT_TRUE(PumpUntil([&] { return canal_->Pendentes() == 0; }, 60000));
  EXPECT_EQ(db_->Registros(), esperadas);
  EXPECT_EQ(std::filesystem::file_size(diario), 0u);
}

// The same mid-conversation, through the component's console lines, the
// dialogue and the database access object: contacts keep being answered
// while the server is down, and every menu and answer is recorded once it is
// back.
TEST_F(BotServerRestartTest, ContactsAreAnsweredWhileTheServerRestartsAndEveryRowArrives) {
  AutomationSession session;
  LogSink log;
  TempDir dir;
  WriteErpIni(dir.File("ERP.INI"), db_->cfg);
  TBotDAO dao(nullptr, dir.File("ERP.INI"), [&](const std::string& l) { log.AdicionarLinha(l); });
  dao.Canal().SetIntervaloRetentativa(50);
  TBotDialogo dialogo(nullptr, *session.razaver, dao, log);
  dialogo.IniciarGestor();
  auto answers = [&] { return session.ScriptsWith("sendMessageToID").size(); };

  session.Report({{ContactId(1), "oi", 1}});
  ASSERT_TRUE(PumpUntil([&] { return answers() == 1; }));

  Services("stop mysql");
  session.Report({{ContactId(1), "1", 2}});
  session.Report({{ContactId(2), "oi", 1}});
  ASSERT_TRUE(PumpUntil([&] { return answers() == 3; }));
  const std::vector<std::string> sent = session.ScriptsWith("sendMessageToID");
  EXPECT_NE(sent[1].find("Das 8h às 18h"), std::string::npos) << sent[1];
  EXPECT_NE(sent[2].find("Bem vindo ao atendimento da Loja"), std::string::npos) << sent[2];
  EXPECT_EQ(dao.Canal().Pendentes(), 2u);

  Services("start mysql");
  ASSERT_TRUE(PumpUntil([&] { return dao.Canal().Pendentes() == 0; }, 20000));
  ASSERT_TRUE(dao.Canal().AguardarOciosidade(20000));
  const std::string one = ContactId(1) + "|81900000001", two = ContactId(2) + "|81900000002";
  EXPECT_EQ(db_->Registros(), (std::vector<std::string>{one, one, two}));
  std::vector<std::string> database;
  for (const std::string& linha : log.linhas)
    if (linha.rfind("Banco de dados", 0) == 0) database.push_back(linha.substr(0, 30));
  EXPECT_EQ(database,
            (std::vector<std::string>{"Banco de dados indisponível: ", "Banco de dados disponível nov"}));
}

QString EstadoDoBanco(TfrmPrincipal& window) {
  const QList<QLabel*> labels = window.statusBar()->findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : labels.front()->text();
}

// Nothing uses the database: the status bar still follows a server that
// stops answering (frozen), answers again, stops and starts again; each
// change is in the log once.
TEST_F(BotServerRestartTest, TheStatusBarFollowsAServerThatNothingUses) {
  ScopedEngine engine;
  TempDir dir;
  WriteErpIni(dir.File("ERP.INI"), db_->cfg);
  std::vector<std::string> linhas;
  TBotDAO dao(nullptr, dir.File("ERP.INI"), [&](const std::string& l) { linhas.push_back(l); });
  TfrmPrincipal window(dao);
  const QString conectado = "Banco de dados: conectado";
  const QString indisponivel = QString::fromUtf8("Banco de dados: indisponível");
  ASSERT_EQ(EstadoDoBanco(window), conectado);
  auto segue = [&](const QString& estado) {
    return PumpUntil([&] { return EstadoDoBanco(window) == estado; }, 60000);
  };

  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());
  EXPECT_TRUE(segue(indisponivel)) << "a frozen server was shown connected";
  frozen.Resume();
  EXPECT_TRUE(segue(conectado)) << "a server answering again was shown unavailable";
  Services("stop mysql");
  EXPECT_TRUE(segue(indisponivel)) << "a stopped server was shown connected";
  Services("start mysql");
  EXPECT_TRUE(segue(conectado)) << "a started server was shown unavailable";

  int falhas = 0, voltas = 0;
  for (const std::string& linha : linhas) {
    falhas += linha.rfind("Banco de dados indisponível: ", 0) == 0 ? 1 : 0;
    voltas += linha == "Banco de dados disponível novamente" ? 1 : 0;
  }
  EXPECT_EQ(falhas, 2);
  EXPECT_EQ(voltas, 2);
}

// The server is away from the program's start, so no menu has ever been
// read: a contact's greeting is not answered with an empty menu (no business
// name, no options); the contact waits, the log says why after each of its
// messages, and the menu
// goes out by itself once the server is back, with the attachment of
// "ERP.INI" (read at the start, whatever the connection did).
TEST_F(BotServerRestartTest, AContactWaitsForTheFirstMenuAndIsAnsweredOnceItIsRead) {
  AutomationSession session;
  LogSink log;
  const OperatorLog operador;
  TempDir dir;
  TBotConfiguracao cfg = db_->cfg;
  cfg.ARQUIVO = dir.File("cardapio.png");
  std::ofstream(cfg.ARQUIVO, std::ios::binary) << std::string(64, '\x89');
  WriteErpIni(dir.File("ERP.INI"), cfg);
  Services("stop mysql");
  TBotDAO dao(nullptr, dir.File("ERP.INI"), [&](const std::string& l) { log.AdicionarLinha(l); });
  ASSERT_NE(dao.MensagemInicial(), "");
  dao.Canal().SetIntervaloRetentativa(50);
  TBotDialogo dialogo(nullptr, *session.razaver, dao, log);
  dialogo.IniciarGestor();
  auto menus = [&] { return session.ScriptsWith("sendMessageToID"); };
  auto aguardando = [&] {
    return operador.With("aguardando: o menu ainda não foi lido do banco de dados");
  };

  session.Report({{ContactId(1), "oi", 1}});
  session.Report({{ContactId(1), "olá", 2}});
  ASSERT_TRUE(PumpUntil([&] { return aguardando() >= 2; })) << "the log does not say why the contact waits";
  SleepNoFreeze(300);  // retries against the stopped server
  EXPECT_TRUE(menus().empty()) << menus().front();
  EXPECT_EQ(aguardando(), 2);

  Services("start mysql");
  ASSERT_TRUE(PumpUntil([&] { return !menus().empty(); }, 30000)) << "the waiting contact was never answered";
  EXPECT_NE(menus()[0].find("Bem vindo ao atendimento da Loja"), std::string::npos) << menus()[0];
  EXPECT_NE(menus()[0].find("Horário"), std::string::npos) << menus()[0];
  ASSERT_TRUE(PumpUntil([&] { return !session.ScriptsWith("sendImage").empty(); }))
      << "the menu went without the attachment";
  EXPECT_NE(session.ScriptsWith("sendImage")[0].find("\"cardapio.png\""), std::string::npos)
      << session.ScriptsWith("sendImage")[0];
  SleepNoFreeze(200);
  EXPECT_EQ(menus().size(), 1u);
}

// The menu is read when the service starts: a server that answered then and
// froze before the first contact wrote leaves that menu in force, and the
// contact who greets is answered with it instead of waiting for a menu
// "never read".
TEST_F(BotServerRestartTest, AServerThatFreezesAfterTheServiceStartedLeavesItsMenuInForce) {
  AutomationSession session;
  LogSink log;
  const OperatorLog operador;
  TempDir dir;
  WriteErpIni(dir.File("ERP.INI"), db_->cfg);
  TBotDAO dao(nullptr, dir.File("ERP.INI"), [&](const std::string& l) { log.AdicionarLinha(l); });
  ASSERT_EQ(dao.MensagemInicial(), "");
  TBotDialogo dialogo(nullptr, *session.razaver, dao, log);
  dialogo.IniciarGestor();
  // What the service's start asked of the database is done.
  ASSERT_TRUE(dao.Canal().AguardarOciosidade(60000));
  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());
  auto menus = [&] { return session.ScriptsWith("sendMessageToID"); };

  session.Report({{ContactId(1), "oi", 1}});
  ASSERT_TRUE(PumpUntil([&] { return !menus().empty(); }, 60000))
      << "the contact was not answered from the menu read at the start\n" << ::testing::PrintToString(operador.lines);
  EXPECT_NE(menus()[0].find("Bem vindo ao atendimento da Loja"), std::string::npos) << menus()[0];
  EXPECT_NE(menus()[0].find("Horário"), std::string::npos) << menus()[0];
  EXPECT_EQ(operador.With("o menu ainda não foi lido"), 0) << ::testing::PrintToString(operador.lines);
}

// A server that stalls (stopped, or a host that drops packets) holds up no
// answer: the first waits at most the channel's bound for the menu, the next
// ones not at all, each with the menu already read; the rows wait for the
// server and arrive once it runs again.
TEST_F(BotServerRestartTest, AStalledServerHoldsUpNoAnswerAndTheRowsArriveOnceItRunsAgain) {
  canal_ = std::make_unique<TBotCanal>(db_->cfg, [this](const std::string& l) { log_.push_back(l); });
  canal_->SetIntervaloRetentativa(200);
  ASSERT_EQ(canal_->LerMenu().nome, "Loja");
  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());

  // Well under the connection's own bounds (10 s to connect, 30 s to read),
  // which the answers waited for each before.
  constexpr qint64 kAnswersBoundMs = 15000;
  QElapsedTimer clock;
  clock.start();
  for (int i = 1; i <= 3; ++i) {
    const TBotMenu menu = canal_->LerMenu();
    EXPECT_EQ(menu.nome, "Loja");
    ASSERT_EQ(menu.opcoes.size(), 1u);
    EXPECT_EQ(menu.opcoes[0].resposta, "Das 8h às 18h");
    canal_->RegistrarAtendimento(std::to_string(i) + "@c.us", std::to_string(i));
  }
  EXPECT_LT(clock.elapsed(), kAnswersBoundMs) << "the answers waited for the stalled server";
  EXPECT_EQ(canal_->Pendentes(), 3u);

  frozen.Resume();
  ASSERT_TRUE(PumpUntil([&] { return canal_->Pendentes() == 0; }, 90000));
  EXPECT_EQ(db_->Registros(), (std::vector<std::string>{"1@c.us|1", "2@c.us|2", "3@c.us|3"}));
}

// The end's wait for the rows keeps its own bound while the server is
// frozen with a row in flight: it ends by its clock, not by the server's
// timeouts, says so once, and the road, cut off from the program, stays
// until the process ends; the row waits in the journal and the next start
// writes it.
TEST_F(BotServerRestartTest, TheEndKeepsItsBoundWhileTheServerIsFrozenAndTheRowWaitsInTheJournal) {
  TempDir dir;
  const std::string diario = dir.File("RegistrosPendentes.txt");
  canal_ = std::make_unique<TBotCanal>(db_->cfg, [this](const std::string& l) { log_.push_back(l); }, diario);
  ASSERT_EQ(canal_->LerMenu().nome, "Loja");  // connected
  canal_->SetEsperaFim(200);
  const auto parouPorSeuPrazo = [this] {
    return std::count_if(log_.begin(), log_.end(), [](const std::string& l) {
      return l == "Finalizando: o banco de dados não respondeu em 1 s; 1 registro de atendimento fica no diário "
                  "para a próxima execução";
    });
  };
  {
    FrozenServer frozen;
    ASSERT_TRUE(frozen.Frozen());
    canal_->RegistrarAtendimento("1@c.us", "1");
    // The worker waits on the frozen server (a read bounded by 30 s).
    ASSERT_TRUE(PumpUntil([&] { return canal_->Ocupado(); }));
    const TBotCanal* deixado = canal_.get();
    EncerrarCanal(std::move(canal_));
    // Back while the worker still waits on the server: the end's own bound
    // ended it, and the road is kept for the process's end.
    EXPECT_TRUE(deixado->Ocupado()) << "the end waited for the server's timeout";
    EXPECT_EQ(parouPorSeuPrazo(), 1);
    EXPECT_GT(std::filesystem::file_size(diario), 0u);
  }
  // The road left behind delivers nothing once the server answers.
  const std::size_t linhas = log_.size();
  canal_ = std::make_unique<TBotCanal>(db_->cfg, [this](const std::string& l) { log_.push_back(l); }, diario);
  ASSERT_TRUE(PumpUntil([&] { return canal_->Pendentes() == 0; }, 60000));
  EXPECT_EQ(db_->Registros(), (std::vector<std::string>{"1@c.us|1"}));
  ASSERT_GT(log_.size(), linhas);
  EXPECT_EQ(log_[linhas],
            "Registros de atendimento pendentes de uma execução anterior: 1, gravados assim que o banco de dados "
            "aceitar");
  EXPECT_EQ(parouPorSeuPrazo(), 1);
}

}  // namespace
}  // namespace tmx::test
