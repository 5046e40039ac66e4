// The settings window and the status bar's database state against a server
// that stops answering (SIGSTOP: the connection stays open and nothing comes
// back), that is stopped or that comes back. The test runs a MariaDB of its
// own, so that freezing or stopping it disturbs no other test.
#include <gtest/gtest.h>
#include <signal.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/BotDialogo.h"
#include "app/FrmPrincipal.h"
#include "controls/TmxToolEdit.h"
#include "platform/classes/IniFiles.h"
#include "tests/app/AppFakes.h"
#include "tests/app/FormConfiguracaoFixture.h"
#include "tests/app/PrivateMariaDb.h"

namespace tmx::test {
namespace {

class FormConfiguracaoServidorTest : public FormConfiguracaoFixture {
 protected:
  void SetUp() override {
    Criar(StartPrivateMariaDb(), {"Loja", {{1, "Horário", "Das 8h às 18h"}}});
    Abrir(db_->cfg);
    ASSERT_EQ(dao_->MensagemInicial(), "");
    form_->PageControl1->setCurrentIndex(1);
  }
  void TearDown() override {
    Continuar();  // also after a failure in the middle
    Services("start mysql");
    FormConfiguracaoFixture::TearDown();
    Services("stop mysql");
  }

  void Parar() {
    pid_ = PrivateMariaDbPid();
    ASSERT_GT(pid_, 0);
    ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
  }
  void Continuar() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

  static QString EstadoDoBanco(TfrmPrincipal& window) {
    const QList<QLabel*> labels = window.statusBar()->findChildren<QLabel*>();
    return labels.isEmpty() ? QString() : labels.front()->text();
  }

  int pid_ = 0;
};

// "Gravar" on a frozen server comes back with the failure within the
// connection's bounds, the window open and the edit kept; once the server
// answers again the same "Gravar" writes it.
TEST_F(FormConfiguracaoServidorTest, AFrozenServerAnswersGravarWithAFailureWithinTheBounds) {
  QAbstractItemModel* menu = form_->DBGrid2->model();
  ASSERT_TRUE(menu->setData(menu->index(0, 2), "Das 9h às 17h"));
  Parar();
  form_->Button1->click();
  Esperar();
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(menu->index(0, 2).data().toString(), QString::fromUtf8("Das 9h às 17h"));

  Continuar();
  mensagens_.clear();
  form_->Button1->click();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(db_->Rows("SELECT resposta FROM " + db_->Table("filtros")),
            std::vector<std::string>{"Das 9h às 17h"});
}

// "Cancelar" while "Gravar" waits for a frozen server gives the Gravar up:
// once the server answers again, nothing of the database's has been written
// (the name), while the changed
// attachment, saved as "Gravar" was pressed, stays saved and in force; a
// later "Gravar" writes as usual.
TEST_F(FormConfiguracaoServidorTest, AGravarGivenUpWhileTheServerIsFrozenWritesNothingButTheAttachment) {
  const std::string ini = dir_.File("ERP.INI");
  form_->Edit2->selectAll();
  QTest::keyClicks(form_->Edit2, "Nome Cancelado");
  form_->arquivo->setText("cancelado.pdf");
  Parar();
  form_->Button1->click();
  ASSERT_TRUE(form_->Ocupado());
  // The work meets the frozen server (no answer can come meanwhile).
  PumpUntil([] { return false; }, 300);
  form_->ButtonBanco->click();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->Ocupado());
  Continuar();
  ASSERT_TRUE(PumpUntil([&] { return dao_->Ocioso(); }, 60000)) << "the work never ended";
  EXPECT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")), std::vector<std::string>{"Loja"});
  EXPECT_EQ(TIniFile(ini).ReadString("TRAMONTIX", "ARQUIVO", ""), "cancelado.pdf");
  EXPECT_EQ(dao_->Arquivo(), "cancelado.pdf");

  form_->show();
  Esperar();
  form_->PageControl1->setCurrentIndex(1);
  form_->Edit2->selectAll();
  QTest::keyClicks(form_->Edit2, "Nome Gravado");
  form_->Button1->click();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")),
            std::vector<std::string>{"Nome Gravado"});
}

// Opening on a frozen server holds nothing: the window is drawn at once and
// says that it waits for the database, the program's events go on, and
// "Cancelar" ends the wait and the window at once.
TEST_F(FormConfiguracaoServidorTest, OpeningOnAFrozenServerWaitsOffTheGuiThreadAndCanBeCancelled) {
  form_->hide();
  Parar();
  form_->show();
  EXPECT_FALSE(dao_->Ocioso()) << "the window's reading ran on the GUI thread";
  EXPECT_TRUE(form_->Ocupado());
  EXPECT_EQ(form_->lblBanco->text(), QString::fromUtf8("Aguardando o banco de dados..."));
  EXPECT_TRUE(form_->ButtonBanco->isVisible());
  EXPECT_EQ(form_->ButtonBanco->text(), "Cancelar");
  bool vivo = false;
  QTimer::singleShot(0, [&] { vivo = true; });
  ASSERT_TRUE(PumpUntil([&] { return vivo; }));
  EXPECT_TRUE(form_->Ocupado());

  form_->ButtonBanco->click();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->Ocupado());
  EXPECT_TRUE(mensagens_.empty()) << mensagens_.front();
  Continuar();
  mensagens_.clear();
  form_->show();
  Esperar();
  EXPECT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(form_->Edit2->text(), "Loja");
}

// Opened while the server is stopped: no box, the window says the database
// is unavailable (with "Tentar novamente"), and so does the status bar at
// once, although the dialogue's connection has not met the failure. Once the
// server is back, the status bar says so within the retry bound, and the
// window reads the tables by itself.
TEST_F(FormConfiguracaoServidorTest, AStoppedServerIsShownByTheWindowAndTheStatusBarUntilItReturns) {
  ScopedEngine engine;
  TfrmPrincipal window(*dao_);
  ASSERT_EQ(EstadoDoBanco(window), "Banco de dados: conectado");
  const QSize tamanho = form_->size();
  form_->hide();
  Services("stop mysql");
  form_->show();
  Esperar();
  EXPECT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_TRUE(form_->Indisponivel());
  EXPECT_TRUE(form_->lblBanco->text().startsWith(QString::fromUtf8("Banco de dados indisponível: ")))
      << form_->lblBanco->text().toStdString();
  EXPECT_TRUE(form_->ButtonBanco->isVisible());
  EXPECT_EQ(form_->ButtonBanco->text(), "Tentar novamente");
  EXPECT_EQ(form_->DBGrid2->model()->rowCount(), 0);
  EXPECT_FALSE(form_->Edit2->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return EstadoDoBanco(window) == QString::fromUtf8("Banco de dados: indisponível"); },
                        30000))
      << EstadoDoBanco(window).toStdString();

  form_->ButtonBanco->click();  // tried again while still away: still unavailable
  Esperar();
  EXPECT_TRUE(form_->Indisponivel());
  EXPECT_TRUE(mensagens_.empty()) << mensagens_.front();

  Services("start mysql");
  ASSERT_TRUE(PumpUntil([&] { return EstadoDoBanco(window) == "Banco de dados: conectado"; }, 30000))
      << EstadoDoBanco(window).toStdString();
  ASSERT_TRUE(PumpUntil([&] { return !form_->Indisponivel() && !form_->Ocupado(); }, 30000));
  EXPECT_EQ(form_->Edit2->text(), "Loja");
  EXPECT_TRUE(form_->Edit2->isEnabled());
  EXPECT_EQ(form_->DBGrid2->model()->index(0, 2).data().toString(), QString::fromUtf8("Das 8h às 18h"));
  EXPECT_FALSE(form_->ButtonBanco->isVisible());
  EXPECT_EQ(form_->size(), tamanho) << "the window keeps the height of the unavailable line";
}

// A "Filtrar" that fails while the server is away shows its failure and
// leaves the window's "Banco de dados indisponível" line and its "Tentar
// novamente" as they were; they go once the server answers and the tables
// are read.
TEST_F(FormConfiguracaoServidorTest, AFailedFiltrarKeepsTheUnavailableLineWhileTheServerIsAway) {
  form_->hide();
  Services("stop mysql");
  form_->show();
  Esperar();
  ASSERT_TRUE(form_->Indisponivel());
  const std::string linha = form_->lblBanco->text().toStdString();
  form_->DateEdit1->setFocus();
  QTest::keyClicks(form_->DateEdit1, "01082024");
  QTest::keyClicks(form_->DateEdit2, "31082024");
  QTest::mouseClick(form_->Button3, Qt::LeftButton);
  Esperar();
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_EQ(mensagens_[0].rfind("Não foi possível listar os atendimentos do período.\n", 0), 0u) << mensagens_[0];
  EXPECT_TRUE(form_->Indisponivel());
  EXPECT_EQ(form_->lblBanco->text().toStdString(), linha);
  EXPECT_TRUE(form_->ButtonBanco->isVisible());
  EXPECT_EQ(form_->ButtonBanco->text().toStdString(), "Tentar novamente");
  EXPECT_TRUE(form_->ButtonBanco->isEnabled());

  Services("start mysql");
  ASSERT_TRUE(PumpUntil([&] { return !form_->Indisponivel() && !form_->Ocupado(); }, 30000))
      << form_->lblBanco->text().toStdString();
  EXPECT_FALSE(form_->ButtonBanco->isVisible());
  EXPECT_EQ(form_->Edit2->text(), "Loja");
}

// The attachment is a file beside the program, not data of the server: a
// "Gravar" while the server is away writes it to "ERP.INI" and puts it in
// force, so that the next answer of the dialogue carries it, and the window
// says so. The connection settings and the name typed keep their
// all-or-nothing rule: they stay as they were, and the window stays with
// them to be saved later.
TEST_F(FormConfiguracaoServidorTest, DuringAnOutageGravarSavesTheAttachmentAndLeavesTheRestAsItWas) {
  AutomationSession session;
  LogSink log;
  TBotDialogo dialogo(nullptr, *session.razaver, *dao_, log);
  dialogo.IniciarGestor();
  ASSERT_EQ(dao_->LerMenu().nome, "Loja");  // the menu answered from while the server is away
  const std::string ini = dir_.File("ERP.INI");
  Services("stop mysql");
  const struct {
    const char* anexo;
    const char* senha;  // a new password, or none
    const char* nome;   // typed after the name, or nothing
  } casos[] = {
      {"cardapio.png", nullptr, nullptr},
      {"tabela.png", "outra", " Nova"},
  };
  std::size_t contatos = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.anexo);
    mensagens_.clear();
    const std::string anexo = dir_.File(caso.anexo);
    std::ofstream(anexo, std::ios::binary) << std::string(64, '\x89');
    form_->arquivo->setText(QString::fromStdString(anexo));
    if (caso.senha) form_->senha->setText(caso.senha);
    if (caso.nome) QTest::keyClicks(form_->Edit2, caso.nome);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    Esperar();
    ASSERT_EQ(mensagens_.size(), 1u);
    const std::string& frase = kSoAnexoGravado;
    EXPECT_EQ(mensagens_[0].rfind(frase, 0), 0u) << mensagens_[0];
    EXPECT_TRUE(form_->isVisible());
    const TBotConfiguracao gravada = LerERPIni(ini);
    EXPECT_EQ(gravada.ARQUIVO, anexo);
    EXPECT_TRUE(MesmaConexao(gravada, db_->cfg)) << gravada.PASSWORD;
    EXPECT_TRUE(MesmaConexao(dao_->Configuracao(), db_->cfg));
    EXPECT_EQ(dao_->Arquivo(), anexo);

    session.Report({{ContactId(int(++contatos)), "oi", 1}});
    ASSERT_TRUE(PumpUntil([&] { return session.ScriptsWith("sendImage").size() == contatos; }))
        << "the menu went without an attachment";
    const std::string imagem = session.ScriptsWith("sendImage").back();
    EXPECT_NE(imagem.find(std::string("\"") + caso.anexo + "\""), std::string::npos) << imagem;
  }

  Services("start mysql");
  EXPECT_EQ(dao_->RetornaValor("SELECT nome FROM configuracao", ""), "Loja");
  EXPECT_EQ(LerERPIni(ini).PASSWORD, db_->cfg.PASSWORD);
}

// The server was away at start and came back before the dialogue ever used
// it: the status bar does not keep "indisponível" for good.
TEST_F(FormConfiguracaoServidorTest, AServerBackBeforeTheDialoguesFirstUseIsShownConnected) {
  form_.reset();
  dao_.reset();
  Services("stop mysql");
  WriteErpIni(dir_.File("ERP.INI"), db_->cfg);
  dao_ = std::make_unique<TBotDAO>(nullptr, dir_.File("ERP.INI"), [](const std::string&) {});
  ASSERT_NE(dao_->MensagemInicial(), "");
  ScopedEngine engine;
  TfrmPrincipal window(*dao_);
  EXPECT_EQ(EstadoDoBanco(window), QString::fromUtf8("Banco de dados: indisponível"));
  Services("start mysql");
  ASSERT_TRUE(PumpUntil([&] { return EstadoDoBanco(window) == "Banco de dados: conectado"; }, 30000))
      << EstadoDoBanco(window).toStdString();
}

}  // namespace
}  // namespace tmx::test
