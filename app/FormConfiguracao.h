// The operator's settings and report window "Relatórios / Configurações":
// the attended contacts of a period with their spreadsheet export, and the
// database settings of "ERP.INI", the business name and the menu.
//
// Its database work runs off the GUI thread (the data module's queue):
// meanwhile the window says it waits for the database and offers to stop
// waiting (the window closes, as with "Cancelar"), and the program goes on.
// A "Gravar" that fails, or is given up on, writes nothing and changes no
// setting in force (neither "ERP.INI" nor the connections), except that a
// failed one saves a changed attachment all the same (a file beside the
// program, not data of the server) and says so; once its commit has gone to
// the server it can no longer be given up, and the window says so and stays.
// Tables that cannot be read leave the window saying that the database is
// unavailable, with "Tentar novamente"; they are read again by themselves
// once the program sees the database back.
//
// The data module's connection and every dataset on it are used by one
// thread at a time: the window's own datasets are joined to the connection,
// worked on and freed only by the queue's thread (after the work asked for
// before), never by the GUI thread while the queue may be closing them. The
// grids show copies of the rows, read on the GUI thread once the work that
// changed their dataset has ended.
#pragma once

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/GerarExcel.h"

class QLabel;
class QString;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tmx {

class TBotDAO;
class TDataSetTableModel;
class TDateEdit;
class TDesistencia;
class TZQuery;

class TForm_configuracao : public QDialog {
 public:
  TForm_configuracao(TBotDAO& dm, QWidget* owner, std::string arquivoIni);
  ~TForm_configuracao() override;

  // Message boxes (text, caption: "Erro" for a failure, kTituloSoAnexoGravado
  // for a "Gravar" that saved the attachment alone; both warnings), the yes/no
  // question, the file picker and the spreadsheet's folder and opening;
  // tests replace them.
  std::function<void(const std::string& texto, const std::string& titulo)> Mensagem;
  std::function<bool(const std::string& pergunta)> Pergunta;
  std::function<std::string()> EscolherArquivo;
  TAcoesPlanilha Planilha;

  void FormShow();
  void TabSheet2Show();
  void Button3Click();  // "Filtrar"
  void Button4Click();  // "Exportar"
  void Button5Click();  // "Fechar"
  void Button6Click();  // "Localizar"
  void Button1Click();  // "Gravar"
  void Button2Click();  // "Cancelar"
  // The menu grid's keys: Insert goes to its last, empty row; Delete removes
  // the selected option after a question.
  void InserirOpcao();
  void ExcluirOpcao();
  // The last spreadsheet written by "Exportar".
  const std::string& UltimaPlanilha() const { return FUltimaPlanilha; }
  // Database work of the window is under way.
  bool Ocupado() const { return FOcupado; }
  // The tables could not be read.
  bool Indisponivel() const { return FIndisponivel; }
  // However the window closes, it stops waiting for its database work.
  void done(int resultado) override;

  QTabWidget* PageControl1 = nullptr;
  TDateEdit* DateEdit1 = nullptr;
  TDateEdit* DateEdit2 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
              *Button5 = nullptr, *Button6 = nullptr;
  QTableView* DBGrid1 = nullptr;
  QTableView* DBGrid2 = nullptr;
  QLineEdit *host = nullptr, *port = nullptr, *database = nullptr, *user = nullptr, *senha = nullptr,
            *arquivo = nullptr, *Edit2 = nullptr;
  TZQuery* Query1 = nullptr;
  TZQuery* qconfiguracao = nullptr;
  TDataSetTableModel* Grid1Model = nullptr;
  TDataSetTableModel* Grid2Model = nullptr;
  // Under the pages: the wait for the database or its unavailability, with
  // "Cancelar" or "Tentar novamente".
  QLabel* lblBanco = nullptr;
  QPushButton* ButtonBanco = nullptr;

 protected:
  void showEvent(QShowEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  using TTrabalho = std::function<void()>;
  using TFim = std::function<void(std::exception_ptr falha)>;

  QWidget* CriarRelatorios();
  QWidget* CriarConfiguracoes();
  void CriarBarraBanco();
  // Runs `trabalho` on the data module's queue; the window waits, saying
  // so, and `fim` follows on the GUI thread unless the wait was cancelled.
  void Executar(TTrabalho trabalho, TFim fim);
  void Aguardando(bool aguardando);
  void CancelarEspera();
  // Reads the name and the menu (dropping unsaved work); the window says
  // when they cannot be read.
  void Ler();
  void Lidos(std::exception_ptr falha);
  void MostrarIndisponivel(const std::string& erro);
  void MostrarNome();
  // The name and the grid as the tables hold them (unsaved work dropped).
  void Descartar();
  // Runs a handler; a failure is shown in a message box, after the
  // sentence saying what failed, and the window stays.
  void Tratar(const std::function<void()>& passo, const std::string& oQueFalhou);
  // Shows the failure of database work in a message box, after the
  // sentence saying what failed (the library's own text is English).
  void MostrarFalha(std::exception_ptr falha, const std::string& oQueFalhou, const std::string& titulo = "Erro");
  // The line under the pages says `texto`, whole: it takes as many lines as
  // the text needs, and the window grows for them.
  void MostrarNaBarra(const QString& texto);
  // Whether closing may give the wait up: not once a "Gravar" has sent its
  // commit (the window then says so).
  bool DesistirDaEspera();
  // The "Gravar" waited for has sent its commit: the wait says so, and its
  // "Cancelar" is out of use.
  void MostrarSemVolta();
  // After a failed "Gravar": writes the attachment to "ERP.INI" and puts it
  // in force for the next answer. Answers what the failure's box says first.
  std::string GravarAnexo(const std::string& anexo);

  TBotDAO& FDM;
  std::string FArquivoIni;
  std::string FUltimaPlanilha;
  bool FNomeAlterado = false;
  bool FOcupado = false;
  bool FIndisponivel = false;
  std::string FErroBanco;  // why the tables could not be read
  unsigned FEspera = 0;  // counts the waits; a cancelled one's end is ignored
  int FOuvinteBanco = 0;
  // The window's datasets and its presence, shared with work it stopped
  // waiting for (which may end after the window); the queue's thread lets
  // the datasets go.
  std::shared_ptr<TZQuery> FQuery1;
  std::shared_ptr<TZQuery> FQconfiguracao;
  std::shared_ptr<int> FVivo = std::make_shared<int>(0);
  // The "Gravar" being waited for: the operator's giving up and its commit
  // race for it.
  std::shared_ptr<TDesistencia> FGravacao;
};

// The caption of the box of a "Gravar" that saved the attachment and could not
// save the rest.
inline constexpr const char* kTituloSoAnexoGravado = "Arquivo anexo gravado; demais configurações não gravadas";

// The Portuguese sentence of what failed, then the failure's own text.
std::string FalhaDoBanco(const std::string& oQueFalhou, const std::string& detalhe);

// The settings window while the main window shows it modally; null otherwise.
extern TForm_configuracao* Form_configuracao;

}  // namespace tmx
