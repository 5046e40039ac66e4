// The settings and report window on the real MariaDB: the report of a period
// and its spreadsheet read back from the .xlsx, menu and name edits (rows
// changed, added and deleted) posted and cancelled, also across a session the
// server dropped, and the settings written to "ERP.INI" and put in force.
#include "app/FormConfiguracao.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <filesystem>
#include <fstream>
#include <future>

#include "app/BotDAO.h"
#include "app/DataSetTableModel.h"
#include "controls/TmxToolEdit.h"
#include "datasets/ZDataset.h"
#include "platform/classes/IniFiles.h"
#include "tests/app/AnswerDroppingRelay.h"
#include "tests/app/AppDatabase.h"
#include "tests/app/FormConfiguracaoFixture.h"

namespace tmx::test {
namespace {

class FormConfiguracaoTest : public FormConfiguracaoFixture {
 protected:
  void SetUp() override {
    ServerAddress server;
    ASSERT_TRUE(RequireMySql(server));
    Criar(server, TBotMenu{"Loja", {{1, "Horários", "Das 8 às 18"}, {2, "Endereço", "Rua A, 10"}}});
    for (const char* row : {"('2024-07-31','10:00:00','a@c.us','5511000000001')",
                            "('2024-08-20','11:30:00','b@c.us','5511000000002')",
                            "('2024-08-01','09:15:00','c@c.us','5511000000003')",
                            "('2024-08-31','23:59:00','d@c.us','5511000000004')",
                            "('2024-09-01','08:00:00','e@c.us','5511000000005')"})
      db_->Exec("INSERT INTO " + db_->Table("registros") + " (data, hora, id, telefone) VALUES " + row);
    TBotConfiguracao cfg = db_->cfg;
    cfg.ARQUIVO = "antigo.pdf";
    Abrir(cfg);
    ASSERT_EQ(dao_->MensagemInicial(), "");
  }

  void Periodo(const char* de, const char* ate) {
    form_->DateEdit1->setFocus();
    QTest::keyClicks(form_->DateEdit1, de);
    QTest::keyClicks(form_->DateEdit2, ate);
  }
  QString Celula(QTableView* grade, int linha, int coluna) {
    return grade->model()->index(linha, coluna).data().toString();
  }
  // The grid's open cell editor.
  static QLineEdit* Editor(QTableView* grade) {
    for (QLineEdit* editor : grade->viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }
  // Enter in a cell editor: the grid takes the value in a queued call.
  static void Confirmar(QLineEdit* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  // Types into a cell of the menu grid as the operator does: the cell's
  // editor, the text, Enter.
  void Digitar(int linha, int coluna, const char* texto) {
    QTableView* grade = form_->DBGrid2;
    const QModelIndex celula = grade->model()->index(linha, coluna);
    ASSERT_TRUE(celula.isValid()) << linha << "," << coluna;
    grade->setCurrentIndex(celula);
    grade->edit(celula);
    QLineEdit* editor = Editor(grade);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(QString::fromUtf8(texto));  // QTest types ASCII only
    Confirmar(editor);
  }
  std::vector<std::string> Menu() {
    return db_->Rows("SELECT numero, filtro, resposta FROM " + db_->Table("filtros") + " ORDER BY numero");
  }
  // The program started on the server through `relay`.
  void AbrirPelo(const AnswerDroppingRelay& relay) {
    TBotConfiguracao cfg = db_->cfg;
    cfg.HOST = "127.0.0.1";
    cfg.PORT = std::to_string(relay.Port());
    Abrir(cfg);
    ASSERT_EQ(dao_->MensagemInicial(), "");
  }
  // The id of the window's session on the server.
  std::string Sessao() { return dao_->RetornaValor("SELECT CONNECTION_ID()", ""); }
  // One member of the .xlsx (a zip file), as text.
  std::string Membro(const std::string& xlsx, const std::string& nome) {
    QProcess unzip;
    unzip.start("unzip", {"-p", QString::fromStdString(xlsx), QString::fromStdString(nome)});
    EXPECT_TRUE(unzip.waitForFinished(-1));
    return unzip.readAllStandardOutput().toStdString();
  }
};

TEST_F(FormConfiguracaoTest, PeriodIsRequired) {
  form_->Button3Click();
  Esperar();
  EXPECT_EQ(mensagens_, std::vector<std::string>{"A data inicial é obrigatória."});
  QTest::keyClicks(form_->DateEdit1, "01082024");
  form_->Button3Click();
  Esperar();
  EXPECT_EQ(mensagens_.back(), "A data final é obrigatória.");
  EXPECT_EQ(mensagens_.size(), 2u);
  EXPECT_FALSE(form_->Query1->Active());
  form_->Button4Click();  // nothing to export before a report
  EXPECT_TRUE(abertos_.empty());
}

TEST_F(FormConfiguracaoTest, ReportOfAPeriodAndItsSpreadsheet) {
  Periodo("01082024", "31082024");
  QTest::mouseClick(form_->Button3, Qt::LeftButton);
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  QTableView* grade = form_->DBGrid1;
  ASSERT_EQ(grade->model()->rowCount(), 3);
  EXPECT_EQ(grade->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Código"));
  EXPECT_EQ(Celula(grade, 0, 1), "01/08/2024");
  EXPECT_EQ(Celula(grade, 0, 2), "09:15");
  EXPECT_EQ(Celula(grade, 1, 3), "b@c.us");
  EXPECT_EQ(Celula(grade, 2, 4), "5511000000004");
  EXPECT_EQ(grade->columnWidth(3), 224);

  QTest::mouseClick(form_->Button4, Qt::LeftButton);
  ASSERT_EQ(abertos_.size(), 1u);
  EXPECT_EQ(abertos_[0], form_->UltimaPlanilha());
  // The operator is told where the file is.
  EXPECT_EQ(mensagens_, std::vector<std::string>{"Planilha gravada em " + abertos_[0]});
  const std::string strings = Membro(abertos_[0], "xl/sharedStrings.xml");
  const std::string sheet = Membro(abertos_[0], "xl/worksheets/sheet1.xml");
  const std::string styles = Membro(abertos_[0], "xl/styles.xml");
  ASSERT_FALSE(sheet.empty());
  // The header row carries the grid's titles; ids and phones are text.
  for (const char* texto : {"Código", "Data", "Hora", "ID", "Telefone", "c@c.us", "5511000000003"})
    EXPECT_NE(strings.find(texto), std::string::npos) << texto;
  EXPECT_EQ(strings.find("codigo"), std::string::npos);
  EXPECT_EQ(strings.find("01/08/2024"), std::string::npos) << "dates are no text";
  EXPECT_NE(sheet.find("<row r=\"4\""), std::string::npos);
  EXPECT_EQ(sheet.find("<row r=\"5\""), std::string::npos);
  // Row 2 is the first row of the query (2024-08-01 09:15, codigo 3): the
  // code a number, the date the serial day 45505 and the time a fraction of a
  // day, both in a date format.
  auto celula = [&](const std::string& ref) {
    const std::size_t inicio = sheet.find("<c r=\"" + ref + "\"");
    return inicio == std::string::npos ? std::string()
                                       : sheet.substr(inicio, sheet.find("</c>", inicio) - inicio);
  };
  EXPECT_EQ(celula("A2").find("t=\"s\""), std::string::npos) << celula("A2");
  EXPECT_NE(celula("A2").find("<v>3</v>"), std::string::npos) << celula("A2");
  EXPECT_NE(celula("B2").find("<v>45505</v>"), std::string::npos) << celula("B2");
  EXPECT_NE(celula("B2").find(" s=\""), std::string::npos) << celula("B2");
  EXPECT_NE(celula("C2").find("<v>0.38541666666"), std::string::npos) << celula("C2");
  EXPECT_NE(celula("C2").find(" s=\""), std::string::npos) << celula("C2");
  EXPECT_NE(celula("D2").find("t=\"s\""), std::string::npos) << celula("D2");
  EXPECT_NE(styles.find("formatCode=\"dd/mm/yyyy\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("formatCode=\"hh:mm\""), std::string::npos) << styles;
}

// A field whose tag is not 0 leaves its column empty, the label row too; the
// other fields keep the columns of their positions.
TEST_F(FormConfiguracaoTest, AFieldWithANonZeroTagLeavesItsColumnOfTheSpreadsheetEmpty) {
  Periodo("01082024", "31082024");
  form_->Button3Click();
  Esperar();
  ASSERT_EQ(form_->Query1->FieldCount(), 5);
  const struct {
    std::vector<std::intptr_t> tags;  // codigo, data, hora, id, telefone
    std::string colunas;              // the columns written, A to E
  } casos[] = {
      {{0, 0, 0, 0, 0}, "ABCDE"},
      {{0, 1, 0, 0, 0}, "ACDE"},
      {{7, 0, 0, 0, -1}, "BCD"},
      {{1, 1, 1, 1, 1}, ""},
  };
  for (const auto& caso : casos) {
    for (int i = 0; i < 5; ++i) form_->Query1->Fields()[i]->SetTag(caso.tags[std::size_t(i)]);
    TAcoesPlanilha acoes;
    acoes.Pasta = dir_.Path();
    const TPlanilhaGravada planilha = GerarExcel(*form_->Query1, acoes);
    ASSERT_FALSE(planilha.Arquivo.empty());
    const std::string sheet = Membro(planilha.Arquivo, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.empty());
    for (const char coluna : std::string("ABCDE")) {
      for (int linha = 1; linha <= 4; ++linha) {
        const std::string ref = coluna + std::to_string(linha);
        EXPECT_EQ(sheet.find("<c r=\"" + ref + "\"") != std::string::npos,
                  caso.colunas.find(coluna) != std::string::npos)
            << "cell " << ref << " with the tags of the case \"" << caso.colunas << "\"";
      }
    }
  }
}

// Without a folder of its own the export goes to the operator's documents
// folder (made when missing), never to the temporary folder.
TEST_F(FormConfiguracaoTest, TheSpreadsheetGoesToTheDocumentsFolder) {
  const std::string documentos = dir_.File("Documentos");
  std::ofstream(dir_.File("user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"" << documentos << "\"\n";
  const QByteArray antes = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.Path()));
  ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(), documentos);
  form_->Planilha.Pasta.clear();
  Periodo("01082024", "31082024");
  form_->Button3Click();
  Esperar();
  form_->Button4Click();
  if (antes.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", antes);
  ASSERT_EQ(abertos_.size(), 1u);
  EXPECT_EQ(abertos_[0].rfind(documentos + "/", 0), 0u) << abertos_[0];
  EXPECT_TRUE(std::ifstream(abertos_[0]).good());
  EXPECT_EQ(mensagens_, std::vector<std::string>{"Planilha gravada em " + abertos_[0]});
}

TEST_F(FormConfiguracaoTest, MenuAndNameEditsArePostedByGravar) {
  QTableView* grade = form_->DBGrid2;
  ASSERT_EQ(grade->model()->rowCount(), 3) << "two options and the empty row";
  EXPECT_EQ(Celula(grade, 0, 1), QString::fromUtf8("Horários"));
  EXPECT_EQ(form_->Edit2->text(), "Loja");
  grade->model()->setData(grade->model()->index(1, 2), "Rua B, 20");
  form_->Edit2->setFocus();
  form_->Edit2->selectAll();
  QTest::keyClicks(form_->Edit2, "Loja Nova");
  form_->PageControl1->setCurrentIndex(1);
  form_->arquivo->setText("novo.pdf");
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(db_->Rows("SELECT numero, resposta FROM " + db_->Table("filtros") + " ORDER BY numero"),
            (std::vector<std::string>{"1|Das 8 às 18", "2|Rua B, 20"}));
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")),
            std::vector<std::string>{"Loja Nova"});
  EXPECT_EQ(dao_->Arquivo(), "novo.pdf");
  EXPECT_FALSE(dao_->con->Connected());
  TIniFile ini(dir_.File("ERP.INI"));
  EXPECT_EQ(ini.ReadString("TRAMONTIX", "ARQUIVO", ""), "novo.pdf");
  EXPECT_EQ(ini.ReadString("TRAMONTIX", "DATABASE", ""), db_->cfg.DATABASE);
  EXPECT_EQ(ini.ReadString("TRAMONTIX", "PASSWORD", ""), db_->cfg.PASSWORD);
}

// A grid edit the dataset refuses (text in a number column) cannot raise out
// of the view's editor into Qt's event loop: it is refused and shown, and
// the cell keeps its value. A header past the columns is no header.
TEST_F(FormConfiguracaoTest, ARefusedGridEditIsShownAndTheCellStays) {
  QAbstractItemModel* modelo = form_->DBGrid2->model();
  bool aceito = true;
  EXPECT_NO_THROW(aceito = modelo->setData(modelo->index(0, 0), "um"));
  EXPECT_FALSE(aceito);
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_EQ(mensagens_[0], "'um' não é um valor válido para Número.");
  EXPECT_EQ(Celula(form_->DBGrid2, 0, 0), "1");
  EXPECT_FALSE(modelo->headerData(3, Qt::Horizontal).isValid());
  EXPECT_FALSE(modelo->headerData(-1, Qt::Horizontal).isValid());
}

// Leaving a row keeps its edit: two rows edited one after the other are both
// written by "Gravar".
TEST_F(FormConfiguracaoTest, TwoRowsEditedInTheGridAreBothPostedByGravar) {
  form_->PageControl1->setCurrentIndex(1);
  Digitar(0, 2, "Das 9 às 17");
  Digitar(1, 1, "Endereço novo");
  Digitar(0, 1, "Horário");
  EXPECT_EQ(Celula(form_->DBGrid2, 0, 2), QString::fromUtf8("Das 9 às 17"));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(Menu(), (std::vector<std::string>{"1|Horário|Das 9 às 17", "2|Endereço novo|Rua A, 10"}));
  EXPECT_FALSE(form_->isVisible());
}

// Options are added in the grid's last, empty row (Insert goes there) and
// deleted with Delete after a question; "Gravar" writes them, "Cancelar"
// leaves the table as it was.
TEST_F(FormConfiguracaoTest, OptionsAddedAndDeletedAreWrittenByGravarAndDiscardedByCancelar) {
  for (const bool gravar : {true, false}) {
    SCOPED_TRACE(gravar ? "Gravar" : "Cancelar");
    db_->Exec("DELETE FROM " + db_->Table("filtros"));
    db_->Exec(
        "INSERT INTO " + db_->Table("filtros") +
        " (numero, filtro, resposta) VALUES (1, 'Horários', 'Das 8 às 18'), (2, 'Endereço', 'Rua A, 10')");
    perguntas_.clear();
    form_->hide();
    form_->show();
    Esperar();
    form_->PageControl1->setCurrentIndex(1);
    QTableView* grade = form_->DBGrid2;
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Insert);
    QLineEdit* editor = Editor(grade);
    ASSERT_NE(editor, nullptr) << "Insert opens the empty row";
    EXPECT_EQ(grade->currentIndex().row(), 2);
    QTest::keyClicks(editor, "3");
    Confirmar(editor);
    Digitar(2, 1, "Contato");
    Digitar(2, 2, "Fale conosco");
    ASSERT_EQ(grade->model()->rowCount(), 4) << "the new row and a new empty row";
    Digitar(3, 1, "Quarta");
    ASSERT_EQ(grade->model()->rowCount(), 5);

    grade->setCurrentIndex(grade->model()->index(0, 1));
    resposta_ = false;
    QTest::keyClick(grade, Qt::Key_Delete);
    EXPECT_EQ(grade->model()->rowCount(), 5) << "the operator said no";
    resposta_ = true;
    QTest::keyClick(grade, Qt::Key_Delete);
    ASSERT_EQ(perguntas_,
              (std::vector<std::string>{"Excluir a opção selecionada?", "Excluir a opção selecionada?"}));
    perguntas_.clear();
    ASSERT_EQ(grade->model()->rowCount(), 4);
    EXPECT_EQ(Celula(grade, 0, 1), QString::fromUtf8("Endereço"));
    grade->setCurrentIndex(grade->model()->index(2, 1));  // the second new row goes again
    QTest::keyClick(grade, Qt::Key_Delete);
    grade->setCurrentIndex(grade->model()->index(3, 1));  // the empty row is no option
    QTest::keyClick(grade, Qt::Key_Delete);
    EXPECT_EQ(perguntas_.size(), 1u);
    ASSERT_EQ(grade->model()->rowCount(), 3);

    QTest::mouseClick(gravar ? form_->Button1 : form_->Button2, Qt::LeftButton);
    Esperar();
    ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
    EXPECT_FALSE(form_->isVisible());
    if (gravar)
      EXPECT_EQ(Menu(), (std::vector<std::string>{"2|Endereço|Rua A, 10", "3|Contato|Fale conosco"}));
    else
      EXPECT_EQ(Menu(), (std::vector<std::string>{"1|Horários|Das 8 às 18", "2|Endereço|Rua A, 10"}));
  }
}

// "ERP.INI" that cannot be written (here a link into /proc, where nothing can
// be created, even by root) does not undo what the database has taken: a
// "Gravar" whose commit went through leaves no work in the window to be
// written a second time. A second "Gravar" added the new option again.
TEST_F(FormConfiguracaoTest, AGravarWhoseIniCannotBeWrittenLeavesNothingToBeWrittenTwice) {
  std::filesystem::remove(dir_.File("ERP.INI"));
  std::filesystem::create_symlink("/proc/version", dir_.File("ERP.INI"));
  form_->PageControl1->setCurrentIndex(1);
  form_->host->setText(QString::fromStdString(db_->cfg.HOST));
  form_->port->setText(QString::fromStdString(db_->cfg.PORT));
  form_->database->setText(QString::fromStdString(db_->cfg.DATABASE));
  form_->user->setText(QString::fromStdString(db_->cfg.USER));
  form_->senha->setText(QString::fromStdString(db_->cfg.PASSWORD));
  form_->arquivo->setText("antigo.pdf");
  QTableView* grade = form_->DBGrid2;
  grade->setFocus();
  QTest::keyClick(grade, Qt::Key_Insert);
  QLineEdit* editor = Editor(grade);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "3");
  Confirmar(editor);
  Digitar(2, 1, "Contato");
  Digitar(2, 2, "Fale conosco");
  const std::vector<std::string> gravado = {"1|Horários|Das 8 às 18", "2|Endereço|Rua A, 10", "3|Contato|Fale conosco"};

  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  Esperar();
  EXPECT_EQ(Menu(), gravado);
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_NE(mensagens_[0].find("ERP.INI"), std::string::npos) << mensagens_[0];
  // The window closes as after any "Gravar" that went through. Pressed
  // again all the same, "Gravar" finds nothing left to write: the database
  // is asked nothing new, and only the file is refused again.
  EXPECT_FALSE(form_->isVisible());
  form_->Button1->click();
  Esperar();
  EXPECT_EQ(Menu(), gravado);
  ASSERT_EQ(mensagens_.size(), 2u) << mensagens_.back();
  EXPECT_EQ(mensagens_[1], mensagens_[0]);
  EXPECT_EQ(dao_->Arquivo(), "antigo.pdf");
}

// On a first start the tables are empty: the operator builds the menu from
// the empty row, and the name goes into the first row of `configuracao`.
TEST_F(FormConfiguracaoTest, OnAFirstStartTheMenuIsBuiltFromTheEmptyRow) {
  db_->Exec("DELETE FROM " + db_->Table("filtros"));
  db_->Exec("DELETE FROM " + db_->Table("configuracao"));
  form_->hide();
  form_->show();
  Esperar();
  form_->PageControl1->setCurrentIndex(1);
  ASSERT_EQ(form_->DBGrid2->model()->rowCount(), 1);
  Digitar(0, 0, "1");
  Digitar(0, 1, "Horários");
  Digitar(0, 2, "Das 8 às 18");
  QTest::keyClicks(form_->Edit2, "Loja");
  form_->Button1->click();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(Menu(), std::vector<std::string>{"1|Horários|Das 8 às 18"});
  EXPECT_EQ(dao_->LerMenu().opcoes.size(), 1u) << "the dialogue reads the new menu";
  EXPECT_EQ(dao_->LerMenu().nome, "Loja");
}

// A row deleted on the server while the window was open: "Gravar" refuses
// the edit made to it (never writing it into another row) and writes nothing
// of the rest; the work stays in the open window.
TEST_F(FormConfiguracaoTest, AnEditOfARowDeletedMeanwhileIsRefusedAndNothingIsWritten) {
  form_->PageControl1->setCurrentIndex(1);
  Digitar(0, 2, "Das 9 às 17");
  Digitar(1, 1, "Outra");
  db_->Exec("DELETE FROM " + db_->Table("filtros") + " WHERE numero = 2");
  form_->Button1->click();
  Esperar();
  ASSERT_EQ(mensagens_, std::vector<std::string>{"Não foi possível gravar as configurações; as configurações em "
                                                 "vigor e o ERP.INI continuam como estavam.\nRecord not found"});
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(Menu(), std::vector<std::string>{"1|Horários|Das 8 às 18"});
  EXPECT_EQ(Celula(form_->DBGrid2, 1, 1), "Outra");
}

// The server dropped the window's session (its idle timeout, a restart)
// before "Gravar": the session is opened again and every edit is written; a
// failure on the way keeps the window open with the message and the edits,
// which a later "Gravar" writes.
TEST_F(FormConfiguracaoTest, ASessionTheServerDroppedIsOpenedAgainAndTheEditsArePosted) {
  form_->PageControl1->setCurrentIndex(1);
  Digitar(0, 2, "Das 9 às 17");
  Digitar(1, 1, "Endereço novo");
  QTest::keyClicks(form_->Edit2, " Nova");
  db_->Exec("KILL " + Sessao());
  db_->Exec("RENAME TABLE " + db_->Table("filtros") + " TO " + db_->Table("filtros_fora"));
  form_->Button1->click();
  Esperar();
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_NE(mensagens_[0].find("filtros"), std::string::npos) << mensagens_[0];
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")), std::vector<std::string>{"Loja"});
  EXPECT_EQ(Celula(form_->DBGrid2, 1, 1), QString::fromUtf8("Endereço novo"));

  db_->Exec("RENAME TABLE " + db_->Table("filtros_fora") + " TO " + db_->Table("filtros"));
  db_->Exec("KILL " + Sessao());
  mensagens_.clear();
  form_->Button1->click();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Menu(), (std::vector<std::string>{"1|Horários|Das 9 às 17", "2|Endereço novo|Rua A, 10"}));
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")),
            std::vector<std::string>{"Loja Nova"});
}

// The window opened long after start, when the server has dropped the data
// module's idle session: the tables are read on a new session.
TEST_F(FormConfiguracaoTest, AWindowOpenedAfterTheServerDroppedTheSessionReadsTheTables) {
  form_->hide();
  db_->Exec("KILL " + Sessao());
  form_->show();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(form_->Edit2->text(), "Loja");
  EXPECT_EQ(Celula(form_->DBGrid2, 1, 1), QString::fromUtf8("Endereço"));
}

// The line under the pages says why the database is unavailable, whole, with
// the server and port tried at its end (a wrong password; a long host name
// nobody resolves): at the window's default width it takes the lines its
// text needs, inside the window and clear of its "Tentar novamente".
TEST_F(FormConfiguracaoTest, TheUnavailableLineIsShownWholeWithTheServerAndPortTried) {
  TBotConfiguracao errada = db_->cfg;
  errada.PASSWORD = "errada";
  TBotConfiguracao longe = db_->cfg;
  longe.HOST = "servidor-de-banco-de-dados-da-filial-centro.rede-interna-da-empresa-de-exemplo.invalid";
  // A name of one long word, twice in the line: the lines break before it
  // and each holds less than its width, so the text needs more lines than
  // its length over the width.
  TBotConfiguracao inteiro = db_->cfg;
  inteiro.HOST = "servidordebancodedadosdafilialcentrodaemp.invalid";
  for (const TBotConfiguracao& cfg : {errada, longe, inteiro}) {
    SCOPED_TRACE(cfg.HOST + " " + cfg.PASSWORD);
    Abrir(cfg);
    ASSERT_TRUE(form_->Indisponivel());
    const QLabel& linha = *form_->lblBanco;
    const QString texto = linha.text();
    const std::string tentado = "(servidor " + cfg.HOST + ", porta " + cfg.PORT + ")";
    EXPECT_TRUE(texto.endsWith(QString::fromStdString(tentado))) << texto.toStdString();
    EXPECT_EQ(form_->width(), 883);
    const QFontMetrics metricas(linha.font());
    const QRect area = linha.geometry();
    // The text wrapped at the words within the line's width, as a person
    // reads it: every line of it inside the line's area.
    const QRect interior = linha.contentsRect();
    const QRect precisa =
        metricas.boundingRect(QRect(0, 0, interior.width(), 100000), Qt::TextWordWrap | Qt::AlignLeft, texto);
    EXPECT_LE(precisa.height(), interior.height())
        << precisa.height() << " px of wrapped text in " << interior.height() << " px: " << texto.toStdString();
    EXPECT_LE(precisa.width(), interior.width()) << texto.toStdString();
    EXPECT_TRUE(linha.isVisible());
    EXPECT_TRUE(form_->rect().contains(area)) << form_->height() << " high, the line ends at " << area.bottom();
    EXPECT_TRUE(form_->ButtonBanco->isVisible());
    EXPECT_LT(area.right(), form_->ButtonBanco->geometry().left());
    EXPECT_FALSE(area.intersects(form_->PageControl1->geometry()));
  }
}

// A wrong password at start: the window cannot read the tables. The password
// corrected in the window is written to "ERP.INI" and used from the next use
// of the connection on, by the window and by the dialogue; the operator is
// told.
TEST_F(FormConfiguracaoTest, ACorrectedPasswordIsUsedFromTheNextUseOnAndTheOperatorIsTold) {
  TBotConfiguracao errada = db_->cfg;
  errada.PASSWORD = "errada";
  Abrir(errada);
  ASSERT_NE(dao_->MensagemInicial(), "");
  // No box: the window says the database is unavailable, and why.
  EXPECT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_TRUE(form_->Indisponivel());
  EXPECT_TRUE(form_->lblBanco->text().contains("Access denied")) << form_->lblBanco->text().toStdString();

  form_->PageControl1->setCurrentIndex(1);
  EXPECT_EQ(form_->senha->text(), "errada");
  form_->senha->setText(QString::fromStdString(db_->cfg.PASSWORD));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  Esperar();
  EXPECT_EQ(mensagens_,
            std::vector<std::string>{
                "As novas configurações do banco de dados valem a partir do próximo acesso ao banco."});
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(TIniFile(dir_.File("ERP.INI")).ReadString("TRAMONTIX", "PASSWORD", ""), db_->cfg.PASSWORD);
  EXPECT_EQ(dao_->RetornaValor("SELECT COUNT(*) FROM filtros", ""), "2");
  EXPECT_EQ(dao_->LerMenu().nome, "Loja") << "the dialogue's connection too";

  mensagens_.clear();
  form_->show();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(Celula(form_->DBGrid2, 1, 1), QString::fromUtf8("Endereço"));
  // A password that is wrong again is refused at once and the window stays.
  form_->PageControl1->setCurrentIndex(1);
  form_->senha->setText("outra");
  form_->Button1->click();
  Esperar();
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_NE(mensagens_[0].find("Access denied"), std::string::npos) << mensagens_[0];
  EXPECT_TRUE(form_->isVisible());
}

// The window minimised and restored (the system's spontaneous show event)
// keeps the work in it and the tab the operator was on; "Gravar" writes it.
TEST_F(FormConfiguracaoTest, RestoringTheMinimisedWindowKeepsItsEdits) {
  form_->PageControl1->setCurrentIndex(1);
  Digitar(0, 2, "Das 9 às 17");
  QTest::keyClicks(form_->Edit2, " Nova");
  // What the window system delivers as the window is minimised and
  // restored (sendEvent would take the events for the program's own).
  QObject* janela = form_.get();
  QHideEvent minimizada;
  QSpontaneKeyEvent::setSpontaneous(&minimizada);
  janela->event(&minimizada);
  QShowEvent restaurada;
  QSpontaneKeyEvent::setSpontaneous(&restaurada);
  janela->event(&restaurada);
  Esperar();
  EXPECT_EQ(form_->PageControl1->currentIndex(), 1);
  EXPECT_EQ(Celula(form_->DBGrid2, 0, 2), QString::fromUtf8("Das 9 às 17"));
  EXPECT_EQ(form_->Edit2->text(), "Loja Nova");
  form_->Button1->click();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(Menu()[0], "1|Horários|Das 9 às 17");
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")), std::vector<std::string>{"Loja Nova"});
}

// The account's password was changed on the server while the window was
// open, and its session dropped: the name typed and the password corrected
// together are saved with one "Gravar", the new settings used for the
// writing.
TEST_F(FormConfiguracaoTest, ANameTypedWithACorrectedPasswordIsWrittenThroughTheNewSettings) {
  ReadOnlyAccount conta(*db_, "tmx_senha_" + std::to_string(::getpid()), "antiga");
  for (const char* host : {"127.0.0.1", "localhost"})
    db_->Exec("GRANT ALL ON `" + db_->cfg.DATABASE + "`.* TO '" + conta.user + "'@'" + host + "'");
  TBotConfiguracao cfg = db_->cfg;
  cfg.USER = conta.user;
  cfg.PASSWORD = "antiga";
  Abrir(cfg);
  ASSERT_EQ(dao_->MensagemInicial(), "");
  form_->PageControl1->setCurrentIndex(1);
  QTest::keyClicks(form_->Edit2, " Nova");
  for (const char* host : {"127.0.0.1", "localhost"})
    db_->Exec("ALTER USER '" + conta.user + "'@'" + host + "' IDENTIFIED BY 'nova'");
  db_->Exec("KILL " + Sessao());
  form_->senha->setText("nova");
  form_->Button1->click();
  Esperar();
  EXPECT_EQ(mensagens_,
            std::vector<std::string>{
                "As novas configurações do banco de dados valem a partir do próximo acesso ao banco."});
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")), std::vector<std::string>{"Loja Nova"});
}

// The session is lost just as "Gravar" starts its transaction (the server
// took the mode, its answer never came): the failure is shown and the edits
// stay; the next "Gravar" writes them on a new session instead of failing
// for good in manual mode.
TEST_F(FormConfiguracaoTest, ASessionLostAsGravarStartsItsTransactionLeavesTheNextGravarWorking) {
  AnswerDroppingRelay relay(std::stoi(db_->cfg.PORT));
  ASSERT_NO_FATAL_FAILURE(AbrirPelo(relay));
  form_->PageControl1->setCurrentIndex(1);
  Digitar(0, 2, "Das 9 às 17");
  relay.DropAnswerTo("SET autocommit=0");
  form_->Button1->click();
  Esperar();
  ASSERT_EQ(relay.Dropped(), 1);
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(Celula(form_->DBGrid2, 0, 2), QString::fromUtf8("Das 9 às 17"));

  mensagens_.clear();
  form_->Button1->click();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Menu()[0], "1|Horários|Das 9 às 17");
}

// A "Gravar" whose connection settings the server refuses keeps them as
// they were: "ERP.INI"'s connection keys, the settings in force (of the
// window's connection and of the dialogue's) and the name stay, and the
// window stays with the name typed. Its box names the server and port it
// tried. The attachment, a file beside the program, is saved all the same
// and the box says so first; the window's "Cancelar" after it changes
// nothing more.
TEST_F(FormConfiguracaoTest, AGravarWhoseConnectionIsRefusedSavesOnlyTheAttachmentAndNamesTheServerTried) {
  const std::string ini = dir_.File("ERP.INI");
  const std::string porta = db_->cfg.PORT;
  const struct {
    QLineEdit* TForm_configuracao::*campo;
    const char* valor;
    const char* erro;
    std::string tentado;
  } casos[] = {
      {&TForm_configuracao::host, "127.0.0.2", "Can't connect", "(servidor 127.0.0.2, porta " + porta + ")"},
      {&TForm_configuracao::port, "1", "Can't connect", "(servidor " + db_->cfg.HOST + ", porta 1)"},
      {&TForm_configuracao::senha, "errada", "Access denied", "(servidor " + db_->cfg.HOST + ", porta " + porta + ")"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.valor);
    mensagens_.clear();
    form_->show();
    Esperar();
    form_->PageControl1->setCurrentIndex(1);
    (form_.get()->*caso.campo)->setText(caso.valor);
    const std::string anexo = std::string("anexo-") + caso.valor + ".pdf";
    form_->arquivo->setText(QString::fromStdString(anexo));
    QTest::keyClicks(form_->Edit2, " Nova");
    form_->Button1->click();
    Esperar();
    ASSERT_EQ(mensagens_.size(), 1u);
    const std::string& frase = kSoAnexoGravado;
    EXPECT_EQ(mensagens_[0].rfind(frase, 0), 0u) << mensagens_[0];
    EXPECT_EQ(titulos_.back(), kTituloSoAnexo);
    EXPECT_NE(mensagens_[0].find(caso.erro, frase.size()), std::string::npos) << mensagens_[0];
    EXPECT_NE(mensagens_[0].find(caso.tentado, frase.size()), std::string::npos) << mensagens_[0];
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(form_->Edit2->text(), "Loja Nova");
    auto mantidas = [&] {
      const TBotConfiguracao gravada = LerERPIni(ini);
      EXPECT_TRUE(MesmaConexao(gravada, db_->cfg));
      EXPECT_EQ(gravada.ARQUIVO, anexo);
      EXPECT_TRUE(MesmaConexao(dao_->Configuracao(), db_->cfg));
      EXPECT_EQ(dao_->Arquivo(), anexo);
      EXPECT_EQ(dao_->RetornaValor("SELECT COUNT(*) FROM filtros", ""), "2") << "the settings in force changed";
    };
    mantidas();

    QTest::mouseClick(form_->Button2, Qt::LeftButton);
    EXPECT_FALSE(form_->isVisible());
    mantidas();
  }
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")), std::vector<std::string>{"Loja"});
  // The dialogue's connection kept the settings in force.
  dao_->RegistrarAtendimento("5511000000009@c.us", "11000000009");
  ASSERT_TRUE(dao_->Canal().AguardarOciosidade(30000));
  EXPECT_EQ(dao_->EstadoBanco(), TEstadoBanco::Conectado);
  EXPECT_EQ(db_->Rows("SELECT id FROM " + db_->Table("registros") + " WHERE telefone = '11000000009'"),
            std::vector<std::string>{"5511000000009@c.us"});
}

// A "Gravar" that fails with the attachment as it was says that nothing
// changed, and leaves "ERP.INI" as it was to the byte.
TEST_F(FormConfiguracaoTest, AFailedGravarWithTheAttachmentAsItWasLeavesTheIniAsItWas) {
  const std::string ini = dir_.File("ERP.INI");
  auto conteudo = [&ini] {
    std::ifstream in(ini, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string antes = conteudo();
  form_->PageControl1->setCurrentIndex(1);
  form_->port->setText("1");
  QTest::keyClicks(form_->Edit2, " Nova");
  form_->Button1->click();
  Esperar();
  ASSERT_EQ(mensagens_.size(), 1u);
  const std::string& frase = kNadaGravado;
  EXPECT_EQ(mensagens_[0].rfind(frase, 0), 0u) << mensagens_[0];
  EXPECT_EQ(titulos_[0], "Erro");
  EXPECT_EQ(conteudo(), antes);
  EXPECT_EQ(dao_->Arquivo(), "antigo.pdf");
}

// Once "Gravar" has sent its commit, the wait can no longer be given up: its
// "Cancelar" goes out of use and the window says so; Esc leaves the window
// open, and the window closes as after any "Gravar" once the server answers.
// The next wait offers its "Cancelar" again.
TEST_F(FormConfiguracaoTest, AGravarWhoseCommitWasSentIsNotGivenUpAndTheWindowSaysSo) {
  AnswerDroppingRelay relay(std::stoi(db_->cfg.PORT));
  ASSERT_NO_FATAL_FAILURE(AbrirPelo(relay));
  form_->PageControl1->setCurrentIndex(1);
  QTest::keyClicks(form_->Edit2, " Firme");
  relay.HoldAnswerTo("COMMIT");
  form_->Button1->click();
  ASSERT_TRUE(PumpUntil([&] { return relay.Holding(); })) << "the commit never went";
  EXPECT_TRUE(PumpUntil([&] { return !form_->ButtonBanco->isEnabled(); })) << "the wait's Cancelar stays in use";
  EXPECT_TRUE(form_->ButtonBanco->isVisible());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(form_->Ocupado());
  EXPECT_EQ(form_->lblBanco->text(),
            QString::fromUtf8(
                "A gravação já foi enviada ao banco de dados e não pode mais ser cancelada: aguarde a resposta."));
  QTest::keyClick(form_->Edit2, Qt::Key_Escape);
  EXPECT_TRUE(form_->isVisible());
  relay.ReleaseHeld();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_FALSE(form_->isVisible());
  form_->show();
  EXPECT_TRUE(form_->Ocupado());
  EXPECT_TRUE(form_->ButtonBanco->isEnabled());
  Esperar();
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")), std::vector<std::string>{"Loja Firme"});
}

TEST_F(FormConfiguracaoTest, CancelarDiscardsTheEdits) {
  QTableView* grade = form_->DBGrid2;
  grade->model()->setData(grade->model()->index(0, 1), "Outra");
  QTest::keyClicks(form_->Edit2, " e Cia");
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  EXPECT_EQ(dao_->filtros->State(), dsBrowse);
  EXPECT_EQ(db_->Rows("SELECT filtro FROM " + db_->Table("filtros") + " ORDER BY numero"),
            (std::vector<std::string>{"Horários", "Endereço"}));
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")), std::vector<std::string>{"Loja"});
  EXPECT_EQ(dao_->Arquivo(), "antigo.pdf");
}

// A database error is shown as what failed, in the program's words, then the
// library's own text; the window stays.
TEST_F(FormConfiguracaoTest, ADatabaseErrorIsShownAndTheWindowStays) {
  db_->Exec("DROP TABLE " + db_->Table("registros"));
  Periodo("01082024", "31082024");
  form_->Button3->click();
  Esperar();
  ASSERT_EQ(mensagens_.size(), 1u);
  const std::string frase = "Não foi possível listar os atendimentos do período.\n";
  EXPECT_EQ(mensagens_[0].rfind(frase, 0), 0u) << mensagens_[0];
  EXPECT_NE(mensagens_[0].find("registros", frase.size()), std::string::npos) << mensagens_[0];
  EXPECT_TRUE(form_->isVisible());
}

// The queue's thread held on the data module's connection until the test
// lets it go (also when the test stops half-way).
class QueueHold {
 public:
  explicit QueueHold(TBotDAO& dao) {
    dao.Executar([fim = fim_] { fim.wait(); }, nullptr, {});
  }
  ~QueueHold() { Release(); }
  void Release() {
    if (released_) return;
    released_ = true;
    release_.set_value();
  }

 private:
  std::promise<void> release_;
  std::shared_future<void> fim_ = release_.get_future().share();
  bool released_ = false;
};

// "Fechar" disconnects the data module's connection on the queue's thread,
// which closes every dataset of it; the main window frees the settings
// window as soon as it has closed, and opens the next one at once. Neither
// the freeing nor the next window's datasets touch the connection from the
// GUI thread while the queue's thread works on it: its datasets are freed
// and joined after that work.
TEST_F(FormConfiguracaoTest, TheWindowsDatasetsAreFreedAndJoinedOnlyAfterTheConnectionsWork) {
  Periodo("01082024", "31082024");
  form_->Button3->click();
  Esperar();
  ASSERT_EQ(form_->DBGrid1->model()->rowCount(), 3);
  const int datasets = dao_->con->DataSetCount();
  {
    QueueHold hold(*dao_);
    form_->Button5->click();
    EXPECT_FALSE(form_->isVisible());
    form_.reset();
    EXPECT_EQ(dao_->con->DataSetCount(), datasets)
        << "the GUI thread freed datasets while the queue's thread used their connection";
    const int closed = dao_->con->DataSetCount();
    form_ = std::make_unique<TForm_configuracao>(*dao_, nullptr, dir_.File("ERP.INI"));
    form_->Mensagem = [this](const std::string& texto, const std::string&) { mensagens_.push_back(texto); };
    EXPECT_EQ(dao_->con->DataSetCount(), closed)
        << "the GUI thread joined datasets while the queue's thread used their connection";
    hold.Release();
    ASSERT_TRUE(PumpUntil([&] { return dao_->Ocioso(); }));
  }
  EXPECT_FALSE(dao_->con->Connected());
  EXPECT_EQ(dao_->con->DataSetCount(), datasets) << "two went with the old window, two came with the new";
  form_->show();
  Esperar();
  Periodo("01082024", "31082024");
  form_->Button3->click();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(form_->DBGrid1->model()->rowCount(), 3);
}

TEST_F(FormConfiguracaoTest, EscapeInAnyControlClosesWithoutSaving) {
  QTest::keyClicks(form_->Edit2, "X");
  QTest::keyClick(form_->DateEdit1, Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
  form_->show();
  Esperar();
  form_->PageControl1->setCurrentIndex(1);
  form_->arquivo->setText("outro.pdf");
  QTest::keyClick(form_->arquivo, Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")), std::vector<std::string>{"Loja"});
  EXPECT_EQ(TIniFile(dir_.File("ERP.INI")).ReadString("TRAMONTIX", "ARQUIVO", ""), "antigo.pdf");
}

TEST_F(FormConfiguracaoTest, SettingsTabShowsTheIniAndNameOfAnEmptyTableIsInserted) {
  db_->Exec("DELETE FROM " + db_->Table("configuracao"));
  form_->hide();
  form_->show();
  Esperar();
  form_->PageControl1->setCurrentIndex(1);
  EXPECT_EQ(form_->host->text().toStdString(), db_->cfg.HOST);
  EXPECT_EQ(form_->arquivo->text(), "antigo.pdf");
  EXPECT_EQ(form_->senha->echoMode(), QLineEdit::Password);
  QTest::keyClicks(form_->Edit2, "Primeira");
  form_->Button1Click();
  Esperar();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")),
            std::vector<std::string>{"Primeira"});
}

}  // namespace
}  // namespace tmx::test
