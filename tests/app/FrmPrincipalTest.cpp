// The main window's menu "Configuração": the settings and report window,
// shown modally over the main window on the data module's settings file, and
// released when it closes.
#include "app/FrmPrincipal.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

#include "app/BotDAO.h"
#include "app/FormConfiguracao.h"
#include "automation/LogAtendimentos.h"
#include "tests/app/AppDatabase.h"
#include "tests/app/AppFakes.h"
#include "tests/automation/AutomationFakes.h"
#include "tests/support/QtTestApp.h"

namespace tmx::test {
namespace {

QAction* MenuItem(QMainWindow& window, const QString& text) {
  for (QAction* menu : window.menuBar()->actions())
    if (menu->menu() != nullptr)
      for (QAction* item : menu->menu()->actions())
        if (item->text() == text) return item;
  return nullptr;
}

// The main window of a program started on a fresh chatbot database.
class FrmPrincipalTest : public ::testing::Test {
 protected:
  // "ERP.INI" points at the database, with `arquivo` as the attachment.
  void Iniciar(const std::string& arquivo) {
    QtTestApp();
    engine_ = std::make_unique<ScopedEngine>();
    ServerAddress server;
    ASSERT_TRUE(RequireMySql(server));
    db_ = std::make_unique<ChatbotDatabase>(server);
    db_->CreateSchema();
    TBotConfiguracao cfg = db_->cfg;
    cfg.ARQUIVO = arquivo;
    WriteErpIni(dir_.File("ERP.INI"), cfg);
    dao_ = std::make_unique<TBotDAO>(nullptr, dir_.File("ERP.INI"), [](const std::string&) {});
    window_ = std::make_unique<TfrmPrincipal>(*dao_);
  }
  void TearDown() override {
    window_.reset();
    dao_.reset();
    db_.reset();
    engine_.reset();
  }

  std::unique_ptr<ScopedEngine> engine_;
  TempDir dir_;
  std::unique_ptr<ChatbotDatabase> db_;
  std::unique_ptr<TBotDAO> dao_;
  std::unique_ptr<TfrmPrincipal> window_;
};

TEST_F(FrmPrincipalTest, ConfiguracaoOpensTheSettingsWindowModallyAndReleasesIt) {
  ASSERT_NO_FATAL_FAILURE(Iniciar("tabela.pdf"));
  TfrmPrincipal& window = *window_;

  QAction* item = MenuItem(window, QString::fromUtf8("Configuração"));
  ASSERT_NE(item, nullptr);
  struct Seen {
    bool shown = false, modal = false, ownedByMain = false;
    QString caption, tab, arquivo;
  } seen;
  // While the window runs modally: what the operator sees, then "Fechar".
  QTimer::singleShot(0, [&] {
    TForm_configuracao* form = Form_configuracao;
    if (form == nullptr) return;
    seen.shown = form->isVisible();
    seen.modal = form->isModal();
    seen.ownedByMain = form->parent() == &window;
    seen.caption = form->windowTitle();
    seen.tab = form->PageControl1->tabText(form->PageControl1->currentIndex());
    form->PageControl1->setCurrentIndex(1);
    seen.arquivo = form->arquivo->text();
    form->Button5Click();
  });
  item->trigger();

  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(seen.modal);
  EXPECT_TRUE(seen.ownedByMain);
  EXPECT_EQ(seen.caption, QString::fromUtf8("Relatórios / Configurações"));
  EXPECT_EQ(seen.tab, QString::fromUtf8("Relatórios"));
  EXPECT_EQ(seen.arquivo, "tabela.pdf");  // the data module's own settings file
  EXPECT_EQ(Form_configuracao, nullptr);
  EXPECT_TRUE(window.findChildren<TForm_configuracao*>().isEmpty());
}

// The hidden, disabled "Carregar catalogo": the picture chosen in its file
// dialog becomes the only active catalogue entry, and the operator is told
// how it went; a dialog given up does nothing.
TEST_F(FrmPrincipalTest, CarregarCatalogoStoresThePictureChosenAndSaysHowItWent) {
  ASSERT_NO_FATAL_FAILURE(Iniciar(""));
  TfrmPrincipal& window = *window_;
  QPushButton* button = nullptr;
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text() == "Carregar catalogo") button = b;
  ASSERT_NE(button, nullptr);
  window.show();
  EXPECT_FALSE(button->isVisible());
  EXPECT_FALSE(button->isEnabled());
  button->setEnabled(true);  // as a build that offers it would

  const std::string bytes = "\x89PNG\r\n\x1a\n catalogo";
  std::ofstream(dir_.File("catalogo.png"), std::ios::binary) << bytes;
  const std::string ativo = "S|" + std::to_string(bytes.size()), inativo = "N|" + std::to_string(bytes.size());
  const struct {
    std::string escolhido;
    std::vector<std::string> mensagens;
    std::vector<std::string> catalogo;  // "ativo|length" by row
  } casos[] = {
      {dir_.File("catalogo.png"), {"Catálogo cadastrado com sucesso!"}, {ativo}},
      {dir_.File("catalogo.png"), {"Catálogo cadastrado com sucesso!"}, {inativo, ativo}},
      {dir_.File("nenhum.png"), {"**** Falha ***** Tente outra imagem."}, {inativo, ativo}},
      {"", {}, {inativo, ativo}},  // the dialog given up
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.escolhido);
    std::vector<std::string> mensagens;
    window.EscolherArquivo = [&] { return caso.escolhido; };
    window.Mensagem = [&](const std::string& texto) { mensagens.push_back(texto); };
    button->click();
    EXPECT_TRUE(PumpUntil([&] { return dao_->Ocioso() && mensagens.size() >= caso.mensagens.size(); }));
    EXPECT_EQ(mensagens, caso.mensagens);
    EXPECT_EQ(db_->Rows("SELECT ativo, LENGTH(catalogo) FROM " + db_->Table("catalogo") + " ORDER BY codigo"),
              caso.catalogo);
  }
  // Why it failed is in "Log atendimentos", once.
  const QString log = window.findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_EQ(log.count(QString::fromUtf8("Catálogo não cadastrado: ")), 1) << log.toStdString();
}

QPlainTextEdit& LogAtendimentosDe(TfrmPrincipal& window) {
  return *window.findChild<QPlainTextEdit*>();
}

QString EstadoDoBanco(TfrmPrincipal& window) {
  const QList<QLabel*> labels = window.statusBar()->findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : labels.front()->text();
}

// The main window over a data module whose server is not there: the
// program starts all the same, and the operator sees why in its log.
class FrmPrincipalSemBancoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    TBotConfiguracao cfg;
    cfg.HOST = "127.0.0.1";
    cfg.PORT = "1";  // nothing listens there
    WriteErpIni(dir_.File("ERP.INI"), cfg);
    dao_ = std::make_unique<TBotDAO>(nullptr, dir_.File("ERP.INI"),
                                     [](const std::string& l) { LogAtendimentos(l); });
    window_ = std::make_unique<TfrmPrincipal>(*dao_);
  }
  void TearDown() override {
    window_.reset();
    dao_.reset();
  }

  ScopedEngine engine_;
  TempDir dir_;
  std::unique_ptr<TBotDAO> dao_;
  std::unique_ptr<TfrmPrincipal> window_;
};

TEST_F(FrmPrincipalSemBancoTest, ADatabaseFailureAtStartIsInTheLogWithDateAndTimeAndInTheStatusBar) {
  SleepNoFreeze(50);
  const QStringList lines = LogAtendimentosDe(*window_).toPlainText().split('\n');
  const QRegularExpression stamped(QString::fromUtf8(
      "^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - Instale o MYSQL SERVER ou configure corretamente. .+"));
  EXPECT_EQ(lines.filter(stamped).size(), 1) << lines.join('\n').toStdString();
  // The creation script ran twice (data module, main window): its failure is there once.
  EXPECT_EQ(lines.filter("Falha ao criar o banco de dados").size(), 1) << lines.join('\n').toStdString();
  EXPECT_EQ(EstadoDoBanco(*window_), QString::fromUtf8("Banco de dados: indisponível"));

  // Later faults, from any thread, reach the same log.
  std::thread([] { LogAtendimentos("Página recarregada"); }).join();
  ASSERT_TRUE(
      PumpUntil([&] { return LogAtendimentosDe(*window_).toPlainText().contains("Página recarregada"); }));
}

// The main window's picture fills its client area: each corner shows the
// picture's own corner, whatever the window's size.
TEST_F(FrmPrincipalSemBancoTest, APictureFillsTheBackground) {
  TfrmPrincipal& window = *window_;
  const QImage picture(":/app/fundo.png");
  ASSERT_FALSE(picture.isNull()) << "the picture is not among the program's resources";
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
           std::abs(a.blue() - b.blue()) <= 4;
  };
  ASSERT_FALSE(near(picture.pixelColor(0, 0), picture.pixelColor(0, picture.height() - 1)));
  for (const QSize size : {QSize(920, 454), QSize(1280, 800)}) {
    window.resize(size);
    const QImage shown = window.centralWidget()->grab().toImage();
    const int w = shown.width(), h = shown.height();
    const QPoint corners[][2] = {{{1, 1}, {0, 0}},
                                 {{w - 2, 1}, {picture.width() - 1, 0}},
                                 {{1, h - 2}, {0, picture.height() - 1}},
                                 {{w - 2, h - 2}, {picture.width() - 1, picture.height() - 1}}};
    for (const auto& [where, source] : corners)
      EXPECT_TRUE(near(shown.pixelColor(where), picture.pixelColor(source)))
          << size.width() << "x" << size.height() << " at " << where.x() << "," << where.y() << ": "
          << shown.pixelColor(where).name().toStdString() << " for "
          << picture.pixelColor(source).name().toStdString();
  }
}

TEST_F(FrmPrincipalSemBancoTest, TheLogKeepsItsLastFiveThousandLines) {
  for (int i = 0; i < 6000; ++i) window_->AdicionarLinha("linha " + std::to_string(i));
  QPlainTextEdit& log = LogAtendimentosDe(*window_);
  EXPECT_EQ(log.blockCount(), 5000);
  EXPECT_EQ(log.document()->firstBlock().text(), "linha 1000");
  EXPECT_EQ(log.document()->lastBlock().text(), "linha 5999");

  std::string lista;
  for (int i = 0; i < 7000; ++i) lista += "contato " + std::to_string(i) + "\n";
  window_->SubstituirTexto(lista);
  EXPECT_LE(log.blockCount(), 5000);
  window_->AdicionarLinha("depois");
  EXPECT_EQ(log.blockCount(), 5000);
  EXPECT_EQ(log.document()->lastBlock().text(), "depois");
}

// The wait window of the shut-down: centred, up until the whole shut-down
// (the session, then the engine) has ended, and then until the program's
// process is about to end (its dialogs go last): a restart in the meantime
// must not find the program gone.
QWidget* JanelaDeEspera() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == QString::fromUtf8("Aguarde.. Finalizando o serviço..")) return w;
  return nullptr;
}

TEST_F(FrmPrincipalSemBancoTest, TheWaitWindowStaysUpCentredUntilTheShutDownHasEnded) {
  std::unique_ptr<IRAzaverDialogs> dialogs = CreateQtDialogs();
  SetRAzaverDialogs(dialogs.get());
  window_->FinalizarSemPergunta();
  SetRAzaverDialogs(nullptr);

  EXPECT_TRUE(engine_.config.freed);
  QWidget* w = JanelaDeEspera();
  ASSERT_NE(w, nullptr) << "the wait window closed while the program still ends";
  const QPoint centre = w->frameGeometry().center();
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((centre - screenCentre).manhattanLength(), 8)
      << centre.x() << "," << centre.y() << " vs " << screenCentre.x() << "," << screenCentre.y();
  dialogs.reset();
  EXPECT_EQ(JanelaDeEspera(), nullptr);
}

// While the shut-down waits, its window says for what and how long at most:
// here for a WhatsApp browser that does not answer the close request, whose
// wait ends at its bound. The step and the forced close are in "Log
// atendimentos" too, for whoever looks at the terminal or the log later.
// A WhatsApp browser that does not answer the close request: the component
// waits for it up to its bound (forcing it on the way).
void NavegadorQueNaoFecha(AutomationSession& session) {
  TAutomationIntervals& intervals = AutomationIntervals();
  intervals.DisconnectPollMs = 1;
  intervals.DisconnectForceAfterMs = 150;
  intervals.DisconnectForcePauseMs = 1;
  intervals.DisconnectBoundMs = 400;
  session.console->closesOnRequest = false;
}

TEST(FrmPrincipalFinalizacaoTest, TheWaitWindowSaysWhatTheShutDownWaitsFor) {
  QtTestApp();
  AutomationSession session;
  NavegadorQueNaoFecha(session);
  session.razaver->OnErroAndWarning = [](TObject*, const std::string& erro, const std::string&) {
    LogAtendimentos(erro);
  };
  std::vector<std::string> log;
  SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
  std::unique_ptr<IRAzaverDialogs> dialogs = CreateQtDialogs();
  SetRAzaverDialogs(dialogs.get());
  QStringList etapas;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    QWidget* w = JanelaDeEspera();
    auto* etapa = w == nullptr ? nullptr : w->findChild<QLabel*>("etapa");
    // The window keeps a step's bound on one line with no-break spaces.
    const QString texto = etapa != nullptr ? QString(etapa->text()).replace(QChar(0x00A0), QLatin1Char(' ')) : QString();
    if (!texto.isEmpty() && !etapas.contains(texto)) etapas << texto;
  });
  probe.start(10);
  session.razaver->ShutDown(false);
  probe.stop();
  SetRAzaverDialogs(&session.dialogs);
  dialogs.reset();
  SleepNoFreeze(20);  // the log's lines reach their destination on the GUI thread
  SetLogAtendimentosDestino(nullptr);

  EXPECT_EQ(etapas, QStringList{QString::fromUtf8("Aguardando o navegador do WhatsApp fechar (até 1 s)")});
  auto linhas = [&log](const std::string& texto) {
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& linha) { return linha.find(texto) != std::string::npos; });
  };
  EXPECT_EQ(linhas("Finalizando: Aguardando o navegador do WhatsApp fechar (até 1 s)"), 1);
  EXPECT_EQ(linhas("O navegador do WhatsApp não fechou em 1 s; fechado à força"), 1);
}

// A close of the wait window (a window manager's key or menu) is put to the
// component's close check while the WhatsApp browser closes, and refused;
// once the component has handed over to the program's own steps the window
// still refuses it: it stays up until the program has ended.
TEST(FrmPrincipalFinalizacaoTest, TheWaitWindowRefusesACloseUntilTheProgramHasEnded) {
  QtTestApp();
  AutomationSession session;
  NavegadorQueNaoFecha(session);
  std::unique_ptr<IRAzaverDialogs> dialogs = CreateQtDialogs();
  SetRAzaverDialogs(dialogs.get());
  int tentativas = 0, recusadas = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    QWidget* w = JanelaDeEspera();
    if (w == nullptr) return;
    ++tentativas;
    if (!w->close() && w->isVisible()) ++recusadas;
  });
  probe.start(10);
  session.razaver->ShutDown(false);
  probe.stop();

  EXPECT_GT(tentativas, 0) << "the wait window was never up while the browser closed";
  EXPECT_EQ(recusadas, tentativas) << "closed while the WhatsApp browser still closed";
  QWidget* w = JanelaDeEspera();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->close()) << "closed while the program still ends";
  EXPECT_TRUE(w->isVisible());
  SetRAzaverDialogs(&session.dialogs);
  dialogs.reset();
  EXPECT_EQ(JanelaDeEspera(), nullptr);
}

// The component's close check allows a close once its session is destroyed;
// the program's steps go on after that, and a close of the window manager
// that comes between the two is refused as well.
TEST(FrmPrincipalFinalizacaoTest, TheWaitWindowRefusesACloseTheComponentsCheckWouldAllow) {
  QtTestApp();
  std::unique_ptr<IRAzaverDialogs> dialogs = CreateQtDialogs();
  dialogs->ShowWaitWindow("Aguarde.. Finalizando o serviço..", "Finalizando todas as threads com segurança",
                          [](TObject*, bool& canClose) { canClose = true; });
  QWidget* w = JanelaDeEspera();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  dialogs.reset();
  EXPECT_EQ(JanelaDeEspera(), nullptr);
}

}  // namespace
}  // namespace tmx::test
