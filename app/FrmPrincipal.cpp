#include "app/FrmPrincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/BotDAO.h"
#include "app/FormConfiguracao.h"
#include "automation/FrmShutDownWait.h"
#include "automation/LogAtendimentos.h"
#include "automation/RAzaver.h"
#include "automation/RAzaverJS.h"
#include "automation/RAzaverUtils.h"
#include "automation/WindowPlacement.h"
#include "controls/TmxMessageBox.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The main window's client area: its picture fills it, whatever its size.
class TFundo : public QWidget {
 public:
  explicit TFundo(QWidget* parent) : QWidget(parent), FImagem(":/app/fundo.png") {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), FImagem);
  }

 private:
  QPixmap FImagem;
};

class TQtDialogs : public IRAzaverDialogs {
 public:
  explicit TQtDialogs(std::function<void()> aoFinalizar) : aoFinalizar_(std::move(aoFinalizar)) {}

  void Warning(const std::string& text) override {
    ShowMessageBox(QApplication::activeWindow(), QMessageBox::Warning, Q(ApplicationTitle()), Q(text));
  }
  void Error(const std::string& caption, const std::string& text) override {
    ShowMessageBox(QApplication::activeWindow(), QMessageBox::Critical, Q(caption), Q(text));
  }
  bool Confirm(const std::string& question) override {
    return ShowMessageBox(QApplication::activeWindow(), QMessageBox::Question, Q(ApplicationTitle()), Q(question),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  void ShowWaitWindow(const std::string& caption, const std::string& text, TCloseQueryEvent closeCheck) override {
    if (aoFinalizar_) aoFinalizar_();
    // The program's end goes on after the component's part, whatever its
    // close check says once its session is destroyed (the window manager's
    // close may come between the two): the window stays up until the
    // program has ended, and refuses every close.
    // The component's own check is not asked: it answers for the
    // component's part only, and the component is gone before the window.
    static_cast<void>(closeCheck);
    wait_ = std::make_unique<TFrmShutDownWait>(caption, text,
                                               [](TObject*, bool& canClose) { canClose = false; });
    wait_->show();
  }
  // The step goes to the window and, for whoever looks at the terminal or
  // the log later, to "Log atendimentos".
  void WaitWindowStep(const std::string& step) override {
    LogAtendimentos("Finalizando: " + step);
    if (!wait_) return;
    wait_->SetStep(step);
    // The next step may keep the event loop from running: shown now.
    wait_->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void CloseWaitWindow() override { wait_.reset(); }
  // The window goes with this object, which the program keeps to its last
  // step: the operator sees the program finishing until it has ended.
  void WaitWindowUntilExit() override {}
  std::string ApplicationTitle() override { return QApplication::applicationDisplayName().toStdString(); }

 private:
  std::function<void()> aoFinalizar_;
  std::unique_ptr<TFrmShutDownWait> wait_;
};

}  // namespace

std::unique_ptr<IRAzaverDialogs> CreateQtDialogs(std::function<void()> aoFinalizar) {
  return std::make_unique<TQtDialogs>(std::move(aoFinalizar));
}

TfrmPrincipal::TfrmPrincipal(TBotDAO& dao, QWidget* parent) : QMainWindow(parent), FDao(dao) {
  setWindowTitle("Chatbot Velquor ++ TRAMONTIX");
  resize(920, 454);
  CentreOnOwner(*this, nullptr);

  auto* central = new TFundo(this);
  auto* layout = new QVBoxLayout(central);
  SpeedButton1 = new QPushButton("Iniciar serviço", central);
  SpeedButton1->setFlat(true);
  layout->addWidget(SpeedButton1);
  btnCatalogo = new QPushButton("Carregar catalogo", central);
  btnCatalogo->setEnabled(false);
  btnCatalogo->hide();
  layout->addWidget(btnCatalogo);
  layout->addWidget(new QLabel("Log atendimentos", central));
  Memo1 = new QPlainTextEdit(central);
  Memo1->setReadOnly(true);
  // The service runs for days: the oldest lines go, the log stays light.
  Memo1->setMaximumBlockCount(kLinhasLog);
  layout->addWidget(Memo1, 1);
  lblStatus = new QLabel("OFFLINE", central);
  layout->addWidget(lblStatus);
  setCentralWidget(central);
  lblBanco = new QLabel(central);
  statusBar()->addPermanentWidget(lblBanco);

  QMenu* menu = menuBar()->addMenu("Menu");
  QAction* Impressora1 = menu->addAction("Configuração");
  QAction* Sai1 = menu->addAction("Sair");
  QObject::connect(Impressora1, &QAction::triggered, this,
                   [this] { ShowingErrors([this] { Impressora1Click(); }); });
  QObject::connect(Sai1, &QAction::triggered, this, [this] { Protegido("Sair", [this] { Sai1Click(); }); });
  QObject::connect(SpeedButton1, &QPushButton::clicked, this,
                   [this] { ShowingErrors([this] { SpeedButton1Click(); }); });
  QObject::connect(btnCatalogo, &QPushButton::clicked, this,
                   [this] { ShowingErrors([this] { CarregarCatalogoClick(); }); });
  EscolherArquivo = [this] {
    return QFileDialog::getOpenFileName(this, "Carregar catalogo", QString(),
                                        "Imagens (*.png *.jpg *.jpeg *.bmp *.gif);;Todos os arquivos (*)")
        .toStdString();
  };
  Mensagem = [this](const std::string& texto) {
    ShowMessageBox(this, QMessageBox::Information, QApplication::applicationDisplayName(), Q(texto));
  };

  // The component with the settings the main window stores for it.
  FInject1 = std::make_unique<RAzaver>(nullptr);
  if (auto* holder = dynamic_cast<RAzaverJS*>(FInject1->InjectJS())) holder->SetAutoUpdateTimeOut(10);
  FInject1->Config().SetAutoDelay(0);
  FInject1->AjustNumber().SetLengthPhone(8);
  FInject1->AjustNumber().SetDDIDefault(55);
  FInject1->SetQrCodeStyle(Ft_Http);
  FInject1->SetKeepSessionOpen(true);  // the service runs unattended
  // What the component reports (a dropped or reopened session, a refused
  // script or start, a refused send) goes to the operator's log.
  FInject1->OnErroAndWarning = [](TObject*, const std::string& erro, const std::string& info) {
    LogAtendimentos(erro + (info.empty() ? std::string() : " (" + info + ")"));
  };
  FDialogo = std::make_unique<TBotDialogo>(nullptr, *FInject1, FDao, *this);

  // The faults met so far (the database at start) and every later one.
  SetLogAtendimentosDestino([this](const std::string& linha) { AdicionarLinha(linha); });
  FOuvinteBanco = FDao.OuvirEstadoBanco([this](TEstadoBanco estado) { MostrarEstadoBanco(estado); });
  MostrarEstadoBanco(FDao.EstadoBanco());
  FormCreate();
}

TfrmPrincipal::~TfrmPrincipal() {
  FDao.DeixarDeOuvirEstadoBanco(FOuvinteBanco);
  SetLogAtendimentosDestino(nullptr);
  FDialogo.reset();
  FInject1.reset();
}

// The creation script; its errors are ignored (the data module has written
// them to the log).
void TfrmPrincipal::FormCreate() {
  try {
    FDao.CriarBanco();
  } catch (...) {
  }
}

void TfrmPrincipal::SpeedButton1Click() {
  FDialogo->IniciarGestor();
  if (!FInject1->Auth(false)) {
    FInject1->SetQrCodeStyle(Ft_Http);
    FInject1->FormQrCodeStart(true);
  }
  if (!FInject1->FormQrCodeShowing()) FInject1->SetFormQrCodeShowing(true);
}

// A menu or button handler whose failure the operator sees in the standard
// error box; no exception leaves into the event loop.
void TfrmPrincipal::ShowingErrors(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowMessageBox(this, QMessageBox::Critical, QApplication::applicationDisplayName(), Q(e.what()));
  } catch (...) {
    ShowMessageBox(this, QMessageBox::Critical, QApplication::applicationDisplayName(), "Erro desconhecido");
  }
}

// The picture is stored off the GUI thread (the data module's queue), so a
// slow server holds no window; why it failed goes to the log.
void TfrmPrincipal::CarregarCatalogoClick() {
  const std::string arquivo = EscolherArquivo ? EscolherArquivo() : std::string();
  if (arquivo.empty()) return;
  TBotDAO* dao = &FDao;
  FDao.Executar([dao, arquivo] { dao->RegistrarCatalogo(arquivo); },
                [this](std::exception_ptr falha) {
                  if (!falha) {
                    Mensagem("Catálogo cadastrado com sucesso!");
                    return;
                  }
                  try {
                    std::rethrow_exception(falha);
                  } catch (const std::exception& e) {
                    LogAtendimentos(std::string("Catálogo não cadastrado: ") + e.what());
                  } catch (...) {
                    LogAtendimentos("Catálogo não cadastrado: erro desconhecido");
                  }
                  Mensagem("**** Falha ***** Tente outra imagem.");
                },
                FVivo);
}

void TfrmPrincipal::Impressora1Click() {
  auto form = std::make_unique<TForm_configuracao>(FDao, this, FDao.ArquivoIni());
  Form_configuracao = form.get();
  struct TClearGlobal {
    ~TClearGlobal() { Form_configuracao = nullptr; }
  } clear;
  form->exec();
}

void TfrmPrincipal::AdicionarLinha(const std::string& linha) {
  Memo1->appendPlainText(Q(linha));
}

void TfrmPrincipal::SubstituirTexto(const std::string& texto) {
  Memo1->setPlainText(Q(texto));
}

void TfrmPrincipal::MostrarStatus(const std::string& status) {
  lblStatus->setText(Q(status));
}

void TfrmPrincipal::MostrarEstadoBanco(TEstadoBanco estado) {
  switch (estado) {
    case TEstadoBanco::Conectado:
      lblBanco->setText("Banco de dados: conectado");
      break;
    case TEstadoBanco::Indisponivel:
      lblBanco->setText(QString::fromUtf8("Banco de dados: indisponível"));
      break;
    case TEstadoBanco::GravacaoRecusada:
      lblBanco->setText(QString::fromUtf8("Banco de dados: gravação recusada, registros aguardando"));
      break;
  }
}

void TfrmPrincipal::FinalizarSemPergunta() {
  if (FFinalizando) return;
  FFinalizando = true;
  try {
    FInject1->ShutDown(false);
  } catch (const std::exception& e) {
    LogAdd(e.what(), "ERROR FinalizarSemPergunta");
    QApplication::exit(0);
  }
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
  if (FFinalizando) {
    event->accept();
    return;
  }
  event->ignore();
  try {
    FFinalizando = true;
    FInject1->ShutDown(true);  // asks, shows the wait window, ends the session and the engine
  } catch (const EAbort&) {
    FFinalizando = false;  // the operator said No: the service goes on
  } catch (const std::exception& e) {
    FFinalizando = false;
    LogAdd(e.what(), "ERROR FormClose");
  }
}

}  // namespace tmx
