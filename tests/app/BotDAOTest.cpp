// The database access object on the real MariaDB.
#include "app/BotDAO.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "app/Finalizacao.h"
#include "datasets/ZDataset.h"
#include "platform/classes/Streams.h"
#include "tests/app/AppDatabase.h"
#include "tests/automation/AutomationFakes.h"

// A data module left to the process's end keeps the text of its rows in
// packed row buffers, whose pointers to it are unaligned: the leak checker
// reads unaligned pointers too, so that it finds that text still held.
extern "C" const char* __lsan_default_options() {
  return "use_unaligned=1";
}

namespace tmx::test {
namespace {

class BotDAOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(RequireMySql(server_));
    db_ = std::make_unique<ChatbotDatabase>(server_);
    attachment_ = dir_.File("cardápio.pdf");
    std::ofstream(attachment_, std::ios::binary) << "%PDF-1.4";
    WriteIni(db_->cfg.PORT);
  }
  void TearDown() override {
    dao_.reset();
    db_.reset();
  }
  void WriteIni(const std::string& port) {
    TBotConfiguracao cfg = db_->cfg;
    cfg.PORT = port;
    cfg.ARQUIVO = attachment_;
    WriteErpIni(dir_.File("ERP.INI"), cfg);
  }
  void Start() {
    dao_ = std::make_unique<TBotDAO>(nullptr, dir_.File("ERP.INI"),
                                     [this](const std::string& l) { log_.push_back(l); });
  }

  ServerAddress server_;
  TempDir dir_;
  std::string attachment_;
  std::unique_ptr<ChatbotDatabase> db_;
  std::unique_ptr<TBotDAO> dao_;
  std::vector<std::string> log_;
};

TEST_F(BotDAOTest, FirstStartAgainstAServerWithoutTheDatabaseCreatesItAndConnects) {
  Start();
  EXPECT_EQ(dao_->MensagemInicial(), "");
  EXPECT_TRUE(log_.empty()) << log_.front();
  EXPECT_TRUE(dao_->con->Connected());
  EXPECT_TRUE(dao_->filtros->Active());
  EXPECT_FALSE(dao_->qconfiguracao->Active());
  EXPECT_EQ(dao_->Arquivo(), attachment_);
  EXPECT_EQ(db_->Rows("SHOW TABLES FROM `" + db_->cfg.DATABASE + "`").size(), 4u);
}

TEST_F(BotDAOTest, SettingsOfTheFirstRowAreLoadedAtStart) {
  db_->CreateSchema();
  db_->Exec("INSERT INTO " + db_->Table("configuracao") +
            " (filtros, mensagem, nome) VALUES ('OI;OLA', 'Bem-vindo \U0001F600', 'Loja')");
  Start();
  EXPECT_EQ(dao_->_filtros, "OI;OLA");
  EXPECT_EQ(dao_->_mensagem, "Bem-vindo \U0001F600");
}

// The attachment is taken from "ERP.INI" whatever the connection does.
TEST_F(BotDAOTest, AnUnusablePortIsReportedAndTheAttachmentIsTakenAllTheSame) {
  WriteIni("abc");
  Start();
  EXPECT_EQ(dao_->MensagemInicial(),
            "Instale o MYSQL SERVER ou configure corretamente. 'abc' não é um número de porta válido");
  EXPECT_EQ(dao_->Arquivo(), attachment_);
  EXPECT_FALSE(dao_->con->Connected());
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.back(), dao_->MensagemInicial());
}

TEST_F(BotDAOTest, RetornaValorRunsStatementsAndQueriesAndLeavesOpenDatasetsOpen) {
  Start();
  EXPECT_EQ(dao_->RetornaValor("select count(*) from registros", ""), "0");
  EXPECT_EQ(dao_->RetornaValor("insert into registros(id) values('1@c.us')", "E"), "OK");
  EXPECT_EQ(dao_->RetornaValor("select count(*) from registros", ""), "1");
  EXPECT_EQ(dao_->RetornaValor("select id from registros where id = 'none'", ""), "");
  EXPECT_TRUE(dao_->filtros->Active()) << "the settings window's datasets stay open";
  try {
    dao_->RetornaValor("insert into registros(id) values('2@c.us')", "e");  // the kind is case-sensitive
    ADD_FAILURE();
  } catch (const Exception& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("Erro na execução do SQL: \r \"insert into registros(id) values('2@c.us')", 0), 0u)
        << text;
    EXPECT_NE(text.find("\" \r ERRO: "), std::string::npos) << text;
  }
  EXPECT_TRUE(dao_->con->Connected());
}

TEST_F(BotDAOTest, RetornaValorOpensALostSessionAgain) {
  Start();
  db_->Exec("KILL " + dao_->RetornaValor("select connection_id()", ""));
  EXPECT_EQ(dao_->RetornaValor("select count(*) from filtros", ""), "0");
}

TEST_F(BotDAOTest, TheDialoguesRecordsNeverDisturbTheSettingsWindowsUnsavedEdit) {
  db_->CreateSchema();
  db_->Fill({"Loja", {{1, "Horário", "8h"}}});
  Start();
  dao_->qconfiguracao->Open();
  dao_->qconfiguracao->Edit();
  dao_->qconfiguracao->FieldByName("nome")->SetAsString("Loja Nova");
  EXPECT_EQ(dao_->LerMenu().nome, "Loja");
  dao_->RegistrarAtendimento("5581900000001@c.us", "81900000001");
  ASSERT_TRUE(dao_->Canal().AguardarOciosidade(30000));
  EXPECT_TRUE(dao_->qconfiguracao->Active());
  EXPECT_EQ(dao_->qconfiguracao->State(), dsEdit);
  EXPECT_EQ(dao_->qconfiguracao->FieldByName("nome")->AsString(), "Loja Nova");
  EXPECT_EQ(db_->Registros(), std::vector<std::string>{"5581900000001@c.us|81900000001"});
}

TEST_F(BotDAOTest, CatalogueKeepsOnlyTheLastPictureActive) {
  Start();
  const std::string first = dir_.File("a.png"), second = dir_.File("b.png");
  std::ofstream(first, std::ios::binary) << std::string("\x89PNG\0\x01", 6);
  std::ofstream(second, std::ios::binary) << std::string("\x89PNG\0\x02\xFF", 7);
  dao_->RegistrarCatalogo(first);
  dao_->RegistrarCatalogo(second);
  EXPECT_EQ(db_->Rows("SELECT ativo FROM " + db_->Table("catalogo") + " ORDER BY codigo"),
            (std::vector<std::string>{"N", "S"}));
  std::unique_ptr<TMemoryStream> picture = dao_->MostrarCatalogo();
  ASSERT_EQ(picture->Size(), 7);
  EXPECT_EQ(picture->Position(), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(picture->Memory()), 7), std::string("\x89PNG\0\x02\xFF", 7));
}

// A new catalogue that cannot be stored (its file unreadable, or the insert
// refused) leaves the catalogue that was active as it was.
TEST_F(BotDAOTest, ACatalogueThatCannotBeStoredKeepsTheActiveOne) {
  Start();
  const std::string first = dir_.File("a.png");
  std::ofstream(first, std::ios::binary) << std::string("\x89PNG\0\x01", 6);
  dao_->RegistrarCatalogo(first);
  EXPECT_ANY_THROW(dao_->RegistrarCatalogo(dir_.File("missing.png")));
  EXPECT_EQ(db_->Rows("SELECT ativo FROM " + db_->Table("catalogo")), std::vector<std::string>{"S"});
  db_->Exec("ALTER TABLE " + db_->Table("catalogo") + " DROP COLUMN `data`");
  EXPECT_ANY_THROW(dao_->RegistrarCatalogo(first));
  EXPECT_EQ(db_->Rows("SELECT ativo FROM " + db_->Table("catalogo")), std::vector<std::string>{"S"});
  EXPECT_EQ(dao_->MostrarCatalogo()->Size(), 6);
}

// The program's end finds work of the settings window held up on the data
// module's connection (a server that stopped answering): the end waits for
// it no longer than its bound and leaves the module to the process, and the
// work, once let go, still finds the module whole.
// The end's wait runs where the program asks: at once on the calling
// thread, or away from it while the calling (GUI) thread goes on with its
// events.
class BotDAOEndTest : public BotDAOTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BotDAOEndTest, TheEndWaitsForWorkHeldUpOnTheConnectionNoLongerThanItsBound) {
  const bool awayFromTheGuiThread = GetParam();
  Start();
  ASSERT_TRUE(dao_->con->Connected());
  dao_->Canal().SetEsperaFim(200);
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> letGo{false};
  const auto LetGo = [&] {
    if (!letGo.exchange(true)) release.set_value();
  };
  // What the work tells, held by the work too: it may outlive the test's frame.
  struct Told {
    std::promise<void> started;
    std::promise<bool> found;
  };
  const auto told = std::make_shared<Told>();
  std::future<void> started = told->started.get_future();
  std::future<bool> found = told->found.get_future();
  dao_->Executar(
      [released, told, con = dao_->con] {
        told->started.set_value();
        released.wait();
        told->found.set_value(con->Connected());  // the module is still there
      },
      nullptr, {});
  ASSERT_EQ(started.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // Lets the work go should the end wait for it, so that the test ends.
  std::atomic<bool> endWaited{false};
  std::thread watchdog([&] {
    if (released.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
      endWaited = true;
      LetGo();
    }
  });

  // Queued before the end: run meanwhile only by a wait that keeps the
  // calling thread's events going.
  bool eventRanDuringTheEnd = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { eventRanDuringTheEnd = true; }, Qt::QueuedConnection);
  EncerrarDAO(std::move(dao_), awayFromTheGuiThread ? TEsperaDoFim([](const std::function<std::string()>& espera) { EsperarSemTravarAJanela([&espera] { espera(); }); })
                                          : TEsperaDoFim());
  EXPECT_FALSE(endWaited) << "the end waited for the work held up on the connection";
  EXPECT_EQ(eventRanDuringTheEnd, awayFromTheGuiThread);
  QCoreApplication::processEvents();
  LetGo();
  watchdog.join();
  ASSERT_EQ(found.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the work, let go, did not end";
  EXPECT_TRUE(found.get()) << "the work, let go, did not find its connection";
}

INSTANTIATE_TEST_SUITE_P(OnTheCallingThreadOrAway, BotDAOEndTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("AwayFromTheGuiThread") : std::string("AtOnce");
                         });

}  // namespace
}  // namespace tmx::test
