// The operator's settings and report window "Relatórios / Configurações":
// the attended contacts of a period with their spreadsheet export, and the
// database settings of "ERP.INI", the business name and the menu.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "app/GerarExcel.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tmx {

class TBotDAO;
class TDataSetTableModel;
class TDateEdit;
class TZQuery;

class TForm_configuracao : public QDialog {
 public:
  TForm_configuracao(TBotDAO& dm, QWidget* owner, std::string arquivoIni);
  ~TForm_configuracao() override;

  // Message boxes (text, caption: "Erro" for a failure), the yes/no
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

 protected:
  void showEvent(QShowEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  QWidget* CriarRelatorios();
  QWidget* CriarConfiguracoes();
  void MostrarNome();
  // Writes the name and the menu grid's work in one transaction, on a
  // session that is opened again when the server dropped it; a failure
  // keeps the work in the window.
  void GravarEdicoes();
  void GravarNome();
  // The name and the grid as the tables hold them (unsaved work dropped).
  void Descartar();
  // Runs a handler; a failure is shown in a message box and the window stays.
  void Tratar(const std::function<void()>& passo);

  TBotDAO& FDM;
  std::string FArquivoIni;
  std::string FUltimaPlanilha;
  bool FNomeAlterado = false;
};

// The settings window while the main window shows it modally; null otherwise.
extern TForm_configuracao* Form_configuracao;

}  // namespace tmx
