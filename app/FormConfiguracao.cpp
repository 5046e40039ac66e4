#include "app/FormConfiguracao.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/BotConfiguracao.h"
#include "app/BotDAO.h"
#include "app/DataSetTableModel.h"
#include "controls/TmxMessageBox.h"
#include "controls/TmxToolEdit.h"
#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"
#include "platform/dataset/Fields.h"

namespace tmx {

namespace {

constexpr const char* kMascaraVazia = "  /  /    ";
// The height of the line under the pages and of its button.
constexpr int kAlturaBarra = 27;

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

// Lays `texto` out in lines `largura` pixels wide, broken between words, or
// inside a word longer than a line (a long host name); draws the lines at
// `origem` when given a painter. Answers the height of the lines.
int DisporLinhas(const QString& texto, const QFont& fonte, int largura, QPainter* painter = nullptr,
                 QPointF origem = {}) {
  QTextLayout layout(texto, fonte);
  QTextOption opcao;
  opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opcao);
  layout.beginLayout();
  qreal altura = 0;
  for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
    linha.setLineWidth(largura);
    linha.setPosition(QPointF(0, altura));
    altura += linha.height();
  }
  layout.endLayout();
  if (painter != nullptr) layout.draw(painter, origem);
  return static_cast<int>(std::ceil(altura));
}

// The line under the pages: shown whole, in as many lines as it takes (the
// window grows for them), centred in its height.
class TLinhaInteira : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const int altura = DisporLinhas(text(), font(), area.width());
    DisporLinhas(text(), font(), area.width(), &painter,
                 QPointF(area.left(), area.top() + std::max(0, (area.height() - altura) / 2)));
  }
};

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

// Connects the data module's connection for the window's work. A failure
// names the server and port tried: the client library's text names the host
// at most, and the operator corrects both in this window.
void Conectar(TZConnection& con) {
  try {
    GarantirConexao(con);
  } catch (const std::exception& e) {
    throw Exception(std::string(e.what()) + " (servidor " + con.HostName() + ", porta " +
                    std::to_string(con.Port()) + ")");
  }
}

// What the window says of its database work when it fails.
constexpr const char* kFalhaRelatorio = "Não foi possível listar os atendimentos do período";
constexpr const char* kFalhaGravar =
    "Não foi possível gravar as configurações; as configurações em vigor e o ERP.INI continuam como estavam";
constexpr const char* kFalhaGravarAnexoGravado =
    "O arquivo anexo foi gravado no ERP.INI e já vale para a próxima resposta. Não foi possível gravar as demais "
    "configurações; as configurações do banco de dados em vigor, o nome e o menu continuam como estavam";
constexpr const char* kFalhaGravarIni =
    "O nome e o menu foram gravados e as configurações valem até o Tramontix terminar, mas não foi possível "
    "gravar o ERP.INI";
constexpr const char* kFalhaLer = "Não foi possível mostrar o nome e o menu";
constexpr const char* kFalhaOperacao = "Não foi possível concluir a operação";

// A "Gravar" given up on unwinds its work through the rollback.
struct TGravacaoDesistida {};

// The data module's connection back on the settings in force, disconnected,
// after settings tried by a "Gravar" that failed or was given up.
void Voltar(TBotDAO& dm) {
  try {
    dm.RestaurarConfiguracao();
  } catch (...) {
    // settings in force that cannot be used (a port that is no number) fail
    // again at the next use, as they did before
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

// Whether the "Gravar" being waited for may still be given up. The
// operator's giving up (GUI thread) and the work's commit (queue's thread)
// race for it; whichever comes first decides for good.
class TDesistencia {
 public:
  // `semVolta` is told, on the work's thread, when the commit is about to be
  // sent.
  explicit TDesistencia(std::function<void()> semVolta) : FSemVolta(std::move(semVolta)) {}
  // The operator gives up; false once the commit has been sent.
  bool Desistir() {
    std::lock_guard<std::mutex> guard(FLock);
    if (FEstado == TEstado::SemVolta) return false;
    FEstado = TEstado::Desistida;
    return true;
  }
  bool Desistida() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FEstado == TEstado::Desistida;
  }
  // The work is about to commit; false when the operator gave up first.
  bool Confirmar() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FEstado == TEstado::Desistida) return false;
      FEstado = TEstado::SemVolta;
    }
    if (FSemVolta) FSemVolta();
    return true;
  }

 private:
  enum class TEstado { Andando, Desistida, SemVolta };
  const std::function<void()> FSemVolta;
  mutable std::mutex FLock;
  TEstado FEstado = TEstado::Andando;
};

std::string FalhaDoBanco(const std::string& oQueFalhou, const std::string& detalhe) {
  return oQueFalhou + ".\n" + detalhe;
}

TForm_configuracao* Form_configuracao = nullptr;

TForm_configuracao::TForm_configuracao(TBotDAO& dm, QWidget* owner, std::string arquivoIni)
    : QDialog(owner), FDM(dm), FArquivoIni(std::move(arquivoIni)) {
  setWindowTitle(QString::fromUtf8("Relatórios / Configurações"));
  resize(883, 495);
  Mensagem = [this](const std::string& texto, const std::string& titulo) {
    const bool aviso = titulo == "Erro" || titulo == kTituloSoAnexoGravado;
    ShowMessageBox(this, aviso ? QMessageBox::Warning : QMessageBox::Information, QString::fromStdString(titulo),
                   QString::fromStdString(texto));
  };
  Pergunta = [this](const std::string& pergunta) {
    return ShowMessageBox(this, QMessageBox::Question, QString::fromUtf8("Confirmação"),
                          QString::fromStdString(pergunta), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  EscolherArquivo = [this] { return QFileDialog::getOpenFileName(this).toStdString(); };
  Planilha.Aviso = [this](const std::string& texto, const std::string& titulo) { Mensagem(texto, titulo); };
  Planilha.Abrir = AbrirNoDesktop;

  FQuery1 = std::make_shared<TZQuery>(nullptr);
  Query1 = FQuery1.get();
  Query1->SQL().SetText("select * from registros ");
  FQconfiguracao = std::make_shared<TZQuery>(nullptr);
  qconfiguracao = FQconfiguracao.get();
  qconfiguracao->SQL().SetText("select * from configuracao");
  // Joining a dataset changes the connection's list of datasets, which the
  // queue's thread may be going through (the last window's "Fechar").
  TZConnection* con = FDM.con;
  FDM.Executar(
      [con, relatorio = FQuery1, configuracao = FQconfiguracao] {
        relatorio->SetConnection(con);
        configuracao->SetConnection(con);
      },
      nullptr, FVivo);

  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(0, 0, 883, 495);
  PageControl1->addTab(CriarRelatorios(), QString::fromUtf8("Relatórios"));
  PageControl1->addTab(CriarConfiguracoes(), QString::fromUtf8("Configurações"));
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab == 1) Tratar([this] { TabSheet2Show(); }, "Não foi possível ler o ERP.INI");
  });
  CriarBarraBanco();
  // Tables that could not be read are read again once the database is back.
  FOuvinteBanco = FDM.OuvirEstadoBanco([this](TEstadoBanco estado) {
    if (estado == TEstadoBanco::Conectado && FIndisponivel && !FOcupado && isVisible()) Ler();
  });
}

// The datasets go on the queue's thread, after the work asked for before
// (which may be closing them as it disconnects).
TForm_configuracao::~TForm_configuracao() {
  FDM.DeixarDeOuvirEstadoBanco(FOuvinteBanco);
  FDM.Executar([relatorio = std::move(FQuery1), configuracao = std::move(FQconfiguracao)] {}, nullptr, {});
}

void TForm_configuracao::CriarBarraBanco() {
  resize(883, 495 + 36);
  lblBanco = new TLinhaInteira(this);
  lblBanco->setGeometry(10, 500, 660, kAlturaBarra);
  ButtonBanco = new QPushButton(this);
  ButtonBanco->setGeometry(677, 500, 190, kAlturaBarra);
  ButtonBanco->hide();
  connect(ButtonBanco, &QPushButton::clicked, this, [this] {
    Tratar(
        [this] {
          if (FOcupado)
            CancelarEspera();
          else
            Ler();
        },
        kFalhaLer);
  });
}

void TForm_configuracao::MostrarNaBarra(const QString& texto) {
  lblBanco->setText(texto);
  const int altura = std::max(kAlturaBarra, DisporLinhas(texto, lblBanco->font(), lblBanco->width()));
  lblBanco->resize(lblBanco->width(), altura);
  resize(width(), lblBanco->y() + altura + 4);
}

void TForm_configuracao::Executar(TTrabalho trabalho, TFim fim) {
  const unsigned espera = ++FEspera;
  Aguardando(true);
  FDM.Executar(std::move(trabalho),
               [this, espera, fim = std::move(fim)](std::exception_ptr falha) {
                 if (espera != FEspera) return;  // the operator stopped waiting
                 Aguardando(false);
                 Tratar([&] { fim(falha); }, kFalhaOperacao);
               },
               FVivo);
}

void TForm_configuracao::Aguardando(bool aguardando) {
  FOcupado = aguardando;
  PageControl1->setEnabled(!aguardando);
  ButtonBanco->setEnabled(true);
  if (aguardando) {
    MostrarNaBarra(QString::fromUtf8("Aguardando o banco de dados..."));
    ButtonBanco->setText("Cancelar");
    ButtonBanco->show();
  } else if (FIndisponivel) {
    // Work that failed meanwhile (a report) leaves the tables as unread as
    // they were.
    MostrarIndisponivel(FErroBanco);
  } else {
    MostrarNaBarra({});
    ButtonBanco->hide();
  }
}

// The work goes on without the window (the connection's bounds end it); the
// window closes as with "Cancelar".
void TForm_configuracao::CancelarEspera() {
  close();
}

// However the window closes (Esc, its title bar, "Cancelar" of the wait),
// it stops waiting: the end of its work is not applied to it. A "Gravar"
// whose commit has been sent is no longer given up: the window stays.
void TForm_configuracao::done(int resultado) {
  if (FOcupado && !DesistirDaEspera()) return;
  QDialog::done(resultado);
}

bool TForm_configuracao::DesistirDaEspera() {
  if (FGravacao && !FGravacao->Desistir()) {
    MostrarSemVolta();
    return false;
  }
  FGravacao.reset();
  ++FEspera;
  Aguardando(false);
  // A wait given up on: the status bar learns at once whether the server
  // still answers.
  FDM.Canal().Verificar();
  return true;
}

void TForm_configuracao::MostrarSemVolta() {
  if (!FOcupado || !FGravacao) return;  // the answer came first
  MostrarNaBarra(QString::fromUtf8(
      "A gravação já foi enviada ao banco de dados e não pode mais ser cancelada: aguarde a resposta."));
  ButtonBanco->setEnabled(false);
}

void TForm_configuracao::MostrarFalha(std::exception_ptr falha, const std::string& oQueFalhou,
                                      const std::string& titulo) {
  if (!falha) return;
  try {
    std::rethrow_exception(falha);
  } catch (const std::exception& e) {
    Mensagem(FalhaDoBanco(oQueFalhou, e.what()), titulo);
  } catch (...) {
    Mensagem(FalhaDoBanco(oQueFalhou, "erro desconhecido"), titulo);
  }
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
  connect(Button3, &QPushButton::clicked, this, [this] { Tratar([this] { Button3Click(); }, kFalhaRelatorio); });
  connect(Button4, &QPushButton::clicked, this,
          [this] { Tratar([this] { Button4Click(); }, "Não foi possível exportar o relatório"); });
  connect(Button5, &QPushButton::clicked, this, [this] { Tratar([this] { Button5Click(); }, kFalhaOperacao); });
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
  connect(Button6, &QPushButton::clicked, this, [this] { Tratar([this] { Button6Click(); }, kFalhaOperacao); });
  connect(Button1, &QPushButton::clicked, this, [this] { Tratar([this] { Button1Click(); }, kFalhaGravar); });
  connect(Button2, &QPushButton::clicked, this,
          [this] { Tratar([this] { Button2Click(); }, "Não foi possível descartar as alterações"); });
  return aba;
}

void TForm_configuracao::Tratar(const std::function<void()>& passo, const std::string& oQueFalhou) {
  try {
    passo();
  } catch (...) {
    MostrarFalha(std::current_exception(), oQueFalhou);
  }
}

// A window restored from the taskbar gets a spontaneous show event: it keeps
// the work in it; only the program's own show reads the tables again.
void TForm_configuracao::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (e->spontaneous()) return;
  Tratar([this] { FormShow(); }, kFalhaLer);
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
      Tratar([this] { InserirOpcao(); }, kFalhaOperacao);
      return true;
    }
    if (tecla == Qt::Key_Delete) {
      Tratar([this] { ExcluirOpcao(); }, kFalhaOperacao);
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
  Ler();
}

// Work left from an earlier opening (closed without saving) is dropped even
// when the tables cannot be read now. The data module's session may have
// been idle for days: one the server dropped is opened again first.
void TForm_configuracao::Ler() {
  FNomeAlterado = false;
  Edit2->clear();
  Grid2Model->Esvaziar();
  TZQuery* configuracao = qconfiguracao;
  TZQuery* menu = FDM.filtros;
  TZConnection* con = FDM.con;
  Executar(
      [configuracao, menu, con, manter = FQconfiguracao] {
        configuracao->Close();
        menu->Close();
        Conectar(*con);
        configuracao->Open();
        configuracao->FetchAll();
        menu->Open();
        menu->FetchAll();
      },
      [this](std::exception_ptr falha) { Lidos(falha); });
}

void TForm_configuracao::Lidos(std::exception_ptr falha) {
  if (falha) {
    try {
      std::rethrow_exception(falha);
    } catch (const std::exception& e) {
      MostrarIndisponivel(e.what());
    } catch (...) {
      MostrarIndisponivel("erro desconhecido");
    }
    return;
  }
  FIndisponivel = false;
  Edit2->setEnabled(true);
  DBGrid2->setEnabled(true);
  MostrarNaBarra({});
  ButtonBanco->hide();
  Descartar();
}

// Nothing to edit in the name or the menu; the connection settings stay
// open to be corrected.
void TForm_configuracao::MostrarIndisponivel(const std::string& erro) {
  FIndisponivel = true;
  FErroBanco = erro;
  Edit2->setEnabled(false);
  DBGrid2->setEnabled(false);
  MostrarNaBarra(QString::fromUtf8("Banco de dados indisponível: ") + QString::fromStdString(erro));
  lblBanco->setToolTip(lblBanco->text());
  ButtonBanco->setText("Tentar novamente");
  ButtonBanco->show();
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
  const std::string sql = "select * from registros where data >= '" +
                          FormatDateTime("yyyy-mm-dd", DateEdit1->Date()) + "' and data <= '" +
                          FormatDateTime("yyyy-mm-dd", DateEdit2->Date()) + "' order by data";
  TZQuery* consulta = Query1;
  TZConnection* con = FDM.con;
  std::vector<TDataSetTableModel::TColuna> colunas = Grid1Model->Colunas();
  Executar(
      [consulta, con, sql, colunas, manter = FQuery1] {
        Conectar(*con);
        consulta->Close();
        consulta->SQL().SetText(sql);
        consulta->Open();
        consulta->FetchAll();
        // The export's header row carries the grid's column titles.
        for (const TDataSetTableModel::TColuna& coluna : colunas)
          if (TField* field = consulta->FindField(coluna.campo)) field->SetDisplayLabel(coluna.titulo);
      },
      [this](std::exception_ptr falha) {
        Grid1Model->Recarregar();
        MostrarFalha(falha, kFalhaRelatorio);
        // The server answered: the name and the menu it could not give
        // before are read now.
        if (!falha && FIndisponivel) Ler();
      });
}

void TForm_configuracao::Button4Click() {
  if (!Query1->Active() || Query1->IsEmpty()) return;
  const TPlanilhaGravada planilha = GerarExcel(*Query1, Planilha);
  if (planilha.Arquivo.empty()) return;  // the failure has been shown
  FUltimaPlanilha = planilha.Arquivo;
  Mensagem(TextoPlanilhaGravada(planilha), "Exportar");
}

// The disconnect closes the window's datasets on the queue's thread; they
// live until it has (the window goes at once).
void TForm_configuracao::Button5Click() {
  TZConnection* con = FDM.con;
  FDM.Executar(
      [con, relatorio = FQuery1, configuracao = FQconfiguracao] {
        relatorio->Close();
        configuracao->Close();
        con->Disconnect();
      },
      nullptr, FVivo);
  close();
}

void TForm_configuracao::Button6Click() {
  const std::string escolhido = EscolherArquivo ? EscolherArquivo() : std::string();
  if (!escolhido.empty()) arquivo->setText(QString::fromStdString(escolhido));
}

// The new connection settings are tried first on the window's connection
// (a corrected password is what lets the edits in); then the name and the
// menu grid's work are written in one transaction, on a session that is
// opened again when the server dropped it. Only a "Gravar" that went through
// puts the settings in force (the dialogue's connection too) and writes
// "ERP.INI": a failure keeps the settings in force, "ERP.INI"'s connection
// keys and the work in the window as they were. The attachment is a file
// beside the program, not data of the server: a changed one is saved and put
// in force at once, before the database is asked anything, so that neither
// a failure nor a wait the operator gives up loses it. The operator may give
// the wait up until the commit is sent: then nothing else is saved.
void TForm_configuracao::Button1Click() {
  TBotConfiguracao cfg;
  cfg.HOST = host->text().toStdString();
  cfg.PORT = port->text().toStdString();
  cfg.DATABASE = database->text().toStdString();
  cfg.USER = user->text().toStdString();
  cfg.PASSWORD = senha->text().toStdString();
  cfg.ARQUIVO = arquivo->text().toStdString();
  const bool anexoNovo = cfg.ARQUIVO != FDM.Arquivo() || cfg.ARQUIVO != LerERPIni(FArquivoIni).ARQUIVO;
  const std::string textoDaFalha = anexoNovo ? GravarAnexo(cfg.ARQUIVO) : kFalhaGravar;

  struct TGravacao {
    bool novaConexao = false;
    bool lido = false;
    std::string filtros, mensagem;
  };
  auto gravacao = std::make_shared<TGravacao>();
  // The wait's "Cancelar" could only repeat that the commit has gone: it
  // goes out of use as the commit is sent.
  auto desistencia = std::make_shared<TDesistencia>([this, vivo = std::weak_ptr<int>(FVivo)] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, vivo] {
          if (!vivo.expired()) MostrarSemVolta();
        },
        Qt::QueuedConnection);
  });
  const bool gravarNome = FNomeAlterado && !FIndisponivel;
  const std::string nome = Edit2->text().toStdString();
  const bool gravarMenu = Grid2Model->Alterado() && !FIndisponivel;
  TDataSetTableModel::TEdicoes edicoes = Grid2Model->Edicoes();
  TBotDAO* dm = &FDM;
  TZQuery* configuracao = qconfiguracao;
  Executar(
      [=, manter = FQconfiguracao] {
        if (desistencia->Desistida()) return;
        const bool experimentar = !MesmaConexao(dm->Configuracao(), cfg);
        TZConnection& con = *dm->con;
        try {
          // New settings are tried at once: a refusal is shown and the
          // window stays open to correct them.
          if (experimentar) dm->ExperimentarConfiguracao(cfg);
          Conectar(con);
          if (gravarNome || gravarMenu) {
            configuracao->Close();
            configuracao->Open();
            dm->filtros->Close();
            dm->filtros->Open();
            con.StartTransaction();
            try {
              if (gravarNome) {
                // Editing an empty table inserts its first row.
                configuracao->Edit();
                configuracao->FieldByName("nome")->SetAsString(nome);
                configuracao->Post();
              }
              if (gravarMenu) edicoes.Gravar(*dm->filtros);
              if (!desistencia->Confirmar()) throw TGravacaoDesistida();
              con.Commit();
            } catch (...) {
              Desfazer(con);
              throw;
            }
          } else if (!desistencia->Confirmar()) {
            throw TGravacaoDesistida();
          }
          if (configuracao->Active() && !configuracao->IsEmpty()) {
            gravacao->lido = true;
            gravacao->filtros = configuracao->FieldByName("filtros")->AsString();
            gravacao->mensagem = configuracao->FieldByName("mensagem")->AsString();
          }
          gravacao->novaConexao = dm->AplicarConfiguracao(cfg);
          con.Disconnect();
        } catch (...) {
          if (experimentar) Voltar(*dm);
          if (!desistencia->Desistida()) throw;
          con.Disconnect();
        }
      },
      [this, gravacao, cfg, textoDaFalha](std::exception_ptr falha) {
        FGravacao.reset();
        if (falha) {
          // Its title says what happened: not everything failed when the
          // attachment was saved.
          const bool soAnexo = textoDaFalha == kFalhaGravarAnexoGravado;
          MostrarFalha(falha, textoDaFalha, soAnexo ? kTituloSoAnexoGravado : "Erro");
          return;
        }
        // The database has taken the name and the menu: nothing of them is
        // left in the window to be written again, whatever becomes of the
        // settings file.
        FNomeAlterado = false;
        Grid2Model->Esvaziar();  // written; the next opening reads the tables
        if (gravacao->lido) {
          FDM._filtros = gravacao->filtros;
          FDM._mensagem = gravacao->mensagem;
        }
        FDM.AplicarArquivo(cfg.ARQUIVO);
        try {
          GravarERPIni(FArquivoIni, cfg);
        } catch (const std::exception& e) {
          Mensagem(FalhaDoBanco(kFalhaGravarIni, e.what()), "Erro");
        }
        if (gravacao->novaConexao)
          Mensagem("As novas configurações do banco de dados valem a partir do próximo acesso ao banco.",
                   "Configurações");
        close();
      });
  FGravacao = desistencia;
}

// An "ERP.INI" that cannot be written keeps the attachment in force as it
// was, and the box says why.
std::string TForm_configuracao::GravarAnexo(const std::string& anexo) {
  try {
    GravarAnexoERPIni(FArquivoIni, anexo);
  } catch (const std::exception& e) {
    return std::string(kFalhaGravar) + ", também o arquivo anexo (" + e.what() + ")";
  }
  FDM.AplicarArquivo(anexo);
  return kFalhaGravarAnexoGravado;
}

void TForm_configuracao::Button2Click() {
  Descartar();
  close();
}

}  // namespace tmx
