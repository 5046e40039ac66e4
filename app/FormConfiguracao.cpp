#include "app/FormConfiguracao.h"

#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "app/BotConfiguracao.h"
#include "app/BotDAO.h"
#include "app/DataSetTableModel.h"
#include "controls/TmxToolEdit.h"
#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/classes/DateUtils.h"
#include "platform/dataset/Fields.h"

namespace tmx {

namespace {

constexpr const char* kMascaraVazia = "  /  /    ";

QLabel* Rotulo(const char* texto, QWidget* pai, int x, int y) {
  auto* l = new QLabel(QString::fromUtf8(texto), pai);
  l->move(x, y);
  return l;
}

QPushButton* Botao(const char* texto, QWidget* pai, int x, int y, int w = 90) {
  auto* b = new QPushButton(QString::fromUtf8(texto), pai);
  b->setGeometry(x, y, w, 27);
  return b;
}

QLineEdit* Campo(QWidget* pai, int x, int y, int w) {
  auto* e = new QLineEdit(pai);
  e->setGeometry(x, y, w, 23);
  return e;
}

bool EmEdicao(const TDataSet& ds) {
  return ds.State() == dsEdit || ds.State() == dsInsert;
}

// Gives up a transaction whose work failed; a server that went away has
// rolled it back with the session already.
void Desfazer(TZConnection& con) {
  try {
    con.Rollback();
  } catch (...) {
    // the failure that brought us here is the one reported
  }
}

QTableView* Grade(QWidget* pai, TDataSetTableModel* modelo) {
  auto* g = new QTableView(pai);
  g->setModel(modelo);
  if (!modelo->Editavel()) g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->horizontalHeader()->setStretchLastSection(true);  // long answers and phone numbers stay readable
  for (std::size_t i = 0; i < modelo->Colunas().size(); ++i)
    if (modelo->Colunas()[i].largura > 0) g->setColumnWidth(int(i), modelo->Colunas()[i].largura);
  return g;
}

}  // namespace

TForm_configuracao* Form_configuracao = nullptr;

TForm_configuracao::TForm_configuracao(TBotDAO& dm, QWidget* owner, std::string arquivoIni)
    : QDialog(owner), FDM(dm), FArquivoIni(std::move(arquivoIni)) {
  setWindowTitle(QString::fromUtf8("Relatórios / Configurações"));
  resize(883, 495);
  Mensagem = [this](const std::string& texto, const std::string& titulo) {
    if (titulo == "Erro")
      QMessageBox::warning(this, QString::fromStdString(titulo), QString::fromStdString(texto));
    else
      QMessageBox::information(this, QString::fromStdString(titulo), QString::fromStdString(texto));
  };
  Pergunta = [this](const std::string& pergunta) {
    return QMessageBox::question(this, QString::fromUtf8("Confirmação"), QString::fromStdString(pergunta)) ==
           QMessageBox::Yes;
  };
  EscolherArquivo = [this] { return QFileDialog::getOpenFileName(this).toStdString(); };
  Planilha.Aviso = [this](const std::string& texto, const std::string& titulo) { Mensagem(texto, titulo); };
  Planilha.Abrir = AbrirNoDesktop;

  Query1 = new TZQuery(nullptr);
  Query1->SetConnection(FDM.con);
  Query1->SQL().SetText("select * from registros ");
  qconfiguracao = new TZQuery(nullptr);
  qconfiguracao->SetConnection(FDM.con);
  qconfiguracao->SQL().SetText("select * from configuracao");

  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(0, 0, 883, 495);
  PageControl1->addTab(CriarRelatorios(), QString::fromUtf8("Relatórios"));
  PageControl1->addTab(CriarConfiguracoes(), QString::fromUtf8("Configurações"));
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab == 1) Tratar([this] { TabSheet2Show(); });
  });
}

TForm_configuracao::~TForm_configuracao() {
  delete Query1;
  delete qconfiguracao;
}

QWidget* TForm_configuracao::CriarRelatorios() {
  auto* aba = new QWidget;
  Rotulo("Período", aba, 10, 14);
  DateEdit1 = new TDateEdit(aba);
  DateEdit1->setGeometry(70, 10, 121, 23);
  Rotulo("a", aba, 200, 14);
  DateEdit2 = new TDateEdit(aba);
  DateEdit2->setGeometry(215, 10, 121, 23);
  Button3 = Botao("Filtrar", aba, 350, 8);
  Grid1Model = new TDataSetTableModel(*Query1,
                                      {{"codigo", "Código"},
                                       {"data", "Data"},
                                       {"hora", "Hora"},
                                       {"id", "ID", 224},
                                       {"telefone", "Telefone", 260}},
                                      {}, this);
  DBGrid1 = Grade(aba, Grid1Model);
  DBGrid1->setGeometry(10, 42, 857, 370);
  Button4 = Botao("Exportar", aba, 10, 420);
  Button5 = Botao("Fechar", aba, 777, 420);
  connect(Button3, &QPushButton::clicked, this, [this] { Tratar([this] { Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Tratar([this] { Button4Click(); }); });
  connect(Button5, &QPushButton::clicked, this, [this] { Tratar([this] { Button5Click(); }); });
  return aba;
}

QWidget* TForm_configuracao::CriarConfiguracoes() {
  auto* aba = new QWidget;
  auto* banco = new QGroupBox(QString::fromUtf8("Configuração banco de dados / Arquivo anexo"), aba);
  banco->setGeometry(10, 6, 857, 110);
  const char* rotulos[] = {"Host", "Port", "Database", "User", "Password"};
  QLineEdit** campos[] = {&host, &port, &database, &user, &senha};
  for (int i = 0; i < 5; ++i) {
    Rotulo(rotulos[i], banco, 10 + i * 170, 22);
    *campos[i] = Campo(banco, 10 + i * 170, 40, 160);
  }
  senha->setEchoMode(QLineEdit::Password);
  Rotulo("Folder anexo", banco, 10, 70);
  arquivo = Campo(banco, 100, 70, 640);
  Button6 = Botao("Localizar", banco, 750, 68);
  Rotulo("Nome", aba, 10, 128);
  Edit2 = Campo(aba, 60, 124, 500);
  auto* menu = new QGroupBox(QString::fromUtf8("Opção e respostas"), aba);
  menu->setGeometry(10, 156, 857, 256);
  Grid2Model = new TDataSetTableModel(
      *FDM.filtros, {{"numero", "Número"}, {"filtro", "Opção", 423}, {"resposta", "Resposta"}}, "codigo",
      this);
  Grid2Model->Falha = [this](const std::string& erro) { Mensagem(erro, "Erro"); };
  DBGrid2 = Grade(menu, Grid2Model);
  DBGrid2->installEventFilter(this);
  DBGrid2->setGeometry(8, 22, 841, 226);
  Button2 = Botao("Cancelar", aba, 677, 420);
  Button1 = Botao("Gravar", aba, 777, 420);
  connect(Edit2, &QLineEdit::textEdited, this, [this] { FNomeAlterado = true; });
  connect(Button6, &QPushButton::clicked, this, [this] { Tratar([this] { Button6Click(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Tratar([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Tratar([this] { Button2Click(); }); });
  return aba;
}

void TForm_configuracao::Tratar(const std::function<void()>& passo) {
  try {
    passo();
  } catch (const std::exception& e) {
    Mensagem(e.what(), "Erro");
  } catch (...) {
    Mensagem("Erro desconhecido.", "Erro");
  }
}

void TForm_configuracao::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Tratar([this] { FormShow(); });
}

void TForm_configuracao::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TForm_configuracao::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == DBGrid2 && evento->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    if (tecla == Qt::Key_Insert) {
      Tratar([this] { InserirOpcao(); });
      return true;
    }
    if (tecla == Qt::Key_Delete) {
      Tratar([this] { ExcluirOpcao(); });
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

void TForm_configuracao::InserirOpcao() {
  const int vazia = Grid2Model->rowCount() - 1;
  if (vazia < 0) return;  // the menu could not be read
  const QModelIndex celula = Grid2Model->index(vazia, 0);
  DBGrid2->setCurrentIndex(celula);
  DBGrid2->edit(celula);
}

void TForm_configuracao::ExcluirOpcao() {
  const int linha = DBGrid2->currentIndex().row();
  if (linha < 0 || linha >= Grid2Model->rowCount() - 1) return;  // no option, or the empty row
  if (Pergunta && Pergunta("Excluir a opção selecionada?")) Grid2Model->ExcluirLinha(linha);
}

void TForm_configuracao::FormShow() {
  PageControl1->setCurrentIndex(0);
  // Work left from an earlier opening (closed without saving) is dropped
  // even when the tables cannot be read now.
  qconfiguracao->Close();
  FDM.filtros->Close();
  Descartar();
  // The data module's session may have been idle for days: one the server
  // dropped is opened again before the tables are read.
  GarantirConexao(*FDM.con);
  qconfiguracao->Open();
  FDM.filtros->Open();
  Descartar();
}

void TForm_configuracao::Descartar() {
  if (EmEdicao(*qconfiguracao)) qconfiguracao->Cancel();
  if (EmEdicao(*FDM.filtros)) FDM.filtros->Cancel();
  FNomeAlterado = false;
  MostrarNome();
  Grid2Model->Recarregar();
}

void TForm_configuracao::MostrarNome() {
  const TField* nome = qconfiguracao->Active() ? qconfiguracao->FindField("nome") : nullptr;
  Edit2->setText(nome && !qconfiguracao->IsEmpty() ? QString::fromStdString(nome->AsString()) : QString());
}

// Editing an empty table inserts its first row.
void TForm_configuracao::GravarNome() {
  qconfiguracao->Edit();
  qconfiguracao->FieldByName("nome")->SetAsString(Edit2->text().toStdString());
  qconfiguracao->Post();
}

void TForm_configuracao::GravarEdicoes() {
  if (!FNomeAlterado && !Grid2Model->Alterado()) return;
  // A session the server dropped is noticed here and opened again; that
  // closes the datasets, but the work is the window's and goes to freshly
  // opened ones, found again by their keys.
  GarantirConexao(*FDM.con);
  qconfiguracao->Close();
  qconfiguracao->Open();
  FDM.filtros->Close();
  FDM.filtros->Open();
  FDM.con->StartTransaction();
  try {
    if (FNomeAlterado) GravarNome();
    Grid2Model->Gravar();
    FDM.con->Commit();
  } catch (...) {
    Desfazer(*FDM.con);
    throw;
  }
  FNomeAlterado = false;
  Grid2Model->Recarregar();
}

void TForm_configuracao::TabSheet2Show() {
  const TBotConfiguracao cfg = LerERPIni(FArquivoIni);
  host->setText(QString::fromStdString(cfg.HOST));
  port->setText(QString::fromStdString(cfg.PORT));
  database->setText(QString::fromStdString(cfg.DATABASE));
  user->setText(QString::fromStdString(cfg.USER));
  senha->setText(QString::fromStdString(cfg.PASSWORD));
  arquivo->setText(QString::fromStdString(cfg.ARQUIVO));
}

void TForm_configuracao::Button3Click() {
  if (DateEdit1->Text() == kMascaraVazia) {
    Mensagem("A data inicial é obrigatória.", "");
    return;
  }
  if (DateEdit2->Text() == kMascaraVazia) {
    Mensagem("A data final é obrigatória.", "");
    return;
  }
  GarantirConexao(*FDM.con);
  Query1->Close();
  Query1->SQL().SetText("select * from registros where data >= '" +
                        FormatDateTime("yyyy-mm-dd", DateEdit1->Date()) + "' and data <= '" +
                        FormatDateTime("yyyy-mm-dd", DateEdit2->Date()) + "' order by data");
  Query1->Open();
  // The export's header row carries the grid's column titles.
  for (const TDataSetTableModel::TColuna& coluna : Grid1Model->Colunas())
    if (TField* field = Query1->FindField(coluna.campo)) field->SetDisplayLabel(coluna.titulo);
  Grid1Model->Recarregar();
}

void TForm_configuracao::Button4Click() {
  if (!Query1->Active() || Query1->IsEmpty()) return;
  const std::string arquivo = GerarExcel(*Query1, Planilha);
  if (arquivo.empty()) return;  // the failure has been shown
  FUltimaPlanilha = arquivo;
  Mensagem("Planilha gravada em " + arquivo, "Exportar");
}

void TForm_configuracao::Button5Click() {
  FDM.con->Disconnect();
  close();
}

void TForm_configuracao::Button6Click() {
  const std::string escolhido = EscolherArquivo ? EscolherArquivo() : std::string();
  if (!escolhido.empty()) arquivo->setText(QString::fromStdString(escolhido));
}

void TForm_configuracao::Button1Click() {
  TBotConfiguracao cfg;
  cfg.HOST = host->text().toStdString();
  cfg.PORT = port->text().toStdString();
  cfg.DATABASE = database->text().toStdString();
  cfg.USER = user->text().toStdString();
  cfg.PASSWORD = senha->text().toStdString();
  cfg.ARQUIVO = arquivo->text().toStdString();
  GravarERPIni(FArquivoIni, cfg);
  // The work goes to the database the window read it from, before other
  // connection settings take over.
  GravarEdicoes();
  if (qconfiguracao->Active() && !qconfiguracao->IsEmpty()) {
    FDM._filtros = qconfiguracao->FieldByName("filtros")->AsString();
    FDM._mensagem = qconfiguracao->FieldByName("mensagem")->AsString();
  }
  const bool novaConexao = FDM.AplicarConfiguracao(cfg);
  // New settings are tried at once: a refusal is shown and the window stays
  // open to correct them.
  GarantirConexao(*FDM.con);
  if (novaConexao)
    Mensagem("As novas configurações do banco de dados valem a partir do próximo acesso ao banco.",
             "Configurações");
  FDM.con->Disconnect();
  close();
}

void TForm_configuracao::Button2Click() {
  Descartar();
  close();
}

}  // namespace tmx
