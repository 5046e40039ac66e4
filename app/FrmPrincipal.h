// TfrmPrincipal: the program's main window. It owns the automation
// component and the dialogue rules, shows the log of attended contacts and
// the session state, runs the creation script when it is created, starts the
// WhatsApp service on "Iniciar serviço" and shuts everything down in order
// when it closes (after the operator confirms).
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/BotCanal.h"
#include "app/BotDialogo.h"
#include "automation/RAzaverUtils.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tmx {

class RAzaver;
class TBotDAO;

class TfrmPrincipal : public QMainWindow, public IBotLog {
 public:
  // Lines "Log atendimentos" keeps; older ones are dropped.
  static constexpr int kLinhasLog = 5000;

  TfrmPrincipal(TBotDAO& dao, QWidget* parent = nullptr);
  ~TfrmPrincipal() override;

  // "Iniciar serviço": the conversation manager (created once) and the
  // session's QR-code login; the console window is shown.
  void SpeedButton1Click();
  // Menu "Configuração": the settings and report window, modal, over the
  // data module's settings file.
  void Impressora1Click();
  // Menu "Sair": closes the window, which asks and shuts down.
  void Sai1Click() { close(); }
  // "Carregar catalogo" (hidden and disabled): a picture chosen in a file
  // dialog becomes the only active catalogue entry; the operator is told
  // how it went once the database has answered.
  void CarregarCatalogoClick();
  // The same shut-down without the question: the system asked the program
  // to end (SIGTERM), nobody is there to answer.
  void FinalizarSemPergunta();

  // The file dialog of "Carregar catalogo" and its message box; tests
  // replace them.
  std::function<std::string()> EscolherArquivo;
  std::function<void(const std::string& texto)> Mensagem;

  RAzaver& Inject1() { return *FInject1; }
  TBotDialogo& Dialogo() { return *FDialogo; }

  // IBotLog: the log memo and the status label.
  void AdicionarLinha(const std::string& linha) override;
  void SubstituirTexto(const std::string& texto) override;
  void MostrarStatus(const std::string& status) override;
  // The database's state in the status bar (the label "OFFLINE"/"ONLINE" is
  // the WhatsApp session's).
  void MostrarEstadoBanco(TEstadoBanco estado);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void ShowingErrors(const std::function<void()>& handler);

  TBotDAO& FDao;
  std::unique_ptr<RAzaver> FInject1;
  std::unique_ptr<TBotDialogo> FDialogo;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* btnCatalogo = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblBanco = nullptr;
  bool FFinalizando = false;
  int FOuvinteBanco = 0;  // the status bar listens to the database state
  // The window's presence for database work it waits for (which may end
  // after the window).
  std::shared_ptr<int> FVivo = std::make_shared<int>(0);
};

// The operator dialogs of the automation component over Qt: message boxes,
// the confirmation question and the wait window of the shut-down. The wait
// window of a shut-down that ends the program stays up until the dialogs
// are freed; `aoFinalizar` is called when a shut-down starts (the operator
// said Yes, or the system asked the program to end).
std::unique_ptr<IRAzaverDialogs> CreateQtDialogs(std::function<void()> aoFinalizar = {});

}  // namespace tmx
