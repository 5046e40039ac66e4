// The settings and report window on the real MariaDB: the report of a period
// and its spreadsheet read back from the .xlsx, menu and name edits posted and
// cancelled, the settings written to "ERP.INI".
#include "app/FormConfiguracao.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <fstream>

#include "app/BotDAO.h"
#include "app/DataSetTableModel.h"
#include "controls/TmxToolEdit.h"
#include "datasets/ZDataset.h"
#include "platform/classes/IniFiles.h"
#include "tests/app/AppDatabase.h"
#include "tests/automation/AutomationFakes.h"
#include "tests/support/QtTestApp.h"

namespace tmx::test {
namespace {

class FormConfiguracaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    ASSERT_TRUE(RequireMySql(server_));
    db_ = std::make_unique<ChatbotDatabase>(server_);
    db_->CreateSchema();
    db_->Fill(TBotMenu{"Loja", {{1, "Horários", "Das 8 às 18"}, {2, "Endereço", "Rua A, 10"}}});
    for (const char* row : {"('2024-07-31','10:00:00','a@c.us','5511000000001')",
                            "('2024-08-20','11:30:00','b@c.us','5511000000002')",
                            "('2024-08-01','09:15:00','c@c.us','5511000000003')",
                            "('2024-08-31','23:59:00','d@c.us','5511000000004')",
                            "('2024-09-01','08:00:00','e@c.us','5511000000005')"})
      db_->Exec("INSERT INTO " + db_->Table("registros") + " (data, hora, id, telefone) VALUES " + row);
    TBotConfiguracao cfg = db_->cfg;
    cfg.ARQUIVO = "antigo.pdf";
    WriteErpIni(dir_.File("ERP.INI"), cfg);
    dao_ = std::make_unique<TBotDAO>(nullptr, dir_.File("ERP.INI"), [](const std::string&) {});
    ASSERT_EQ(dao_->MensagemInicial(), "");
    form_ = std::make_unique<TForm_configuracao>(*dao_, nullptr, dir_.File("ERP.INI"));
    form_->Mensagem = [this](const std::string& texto, const std::string&) { mensagens_.push_back(texto); };
    form_->Planilha.Pasta = dir_.Path();
    form_->Planilha.Abrir = [this](const std::string& arquivo) { abertos_.push_back(arquivo); };
    form_->show();
  }
  void TearDown() override {
    form_.reset();
    dao_.reset();
    db_.reset();
  }

  void Periodo(const char* de, const char* ate) {
    form_->DateEdit1->setFocus();
    QTest::keyClicks(form_->DateEdit1, de);
    QTest::keyClicks(form_->DateEdit2, ate);
  }
  QString Celula(QTableView* grade, int linha, int coluna) {
    return grade->model()->index(linha, coluna).data().toString();
  }
  // One member of the .xlsx (a zip file), as text.
  std::string Membro(const std::string& xlsx, const std::string& nome) {
    QProcess unzip;
    unzip.start("unzip", {"-p", QString::fromStdString(xlsx), QString::fromStdString(nome)});
    EXPECT_TRUE(unzip.waitForFinished(-1));
    return unzip.readAllStandardOutput().toStdString();
  }

  ServerAddress server_;
  TempDir dir_;
  std::unique_ptr<ChatbotDatabase> db_;
  std::unique_ptr<TBotDAO> dao_;
  std::unique_ptr<TForm_configuracao> form_;
  std::vector<std::string> mensagens_;
  std::vector<std::string> abertos_;
};

TEST_F(FormConfiguracaoTest, PeriodIsRequired) {
  form_->Button3Click();
  EXPECT_EQ(mensagens_, std::vector<std::string>{"A data inicial é obrigatória."});
  QTest::keyClicks(form_->DateEdit1, "01082024");
  form_->Button3Click();
  EXPECT_EQ(mensagens_.back(), "A data final é obrigatória.");
  EXPECT_EQ(mensagens_.size(), 2u);
  EXPECT_FALSE(form_->Query1->Active());
  form_->Button4Click();  // nothing to export before a report
  EXPECT_TRUE(abertos_.empty());
}

TEST_F(FormConfiguracaoTest, ReportOfAPeriodAndItsSpreadsheet) {
  Periodo("01082024", "31082024");
  QTest::mouseClick(form_->Button3, Qt::LeftButton);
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
  const std::string strings = Membro(abertos_[0], "xl/sharedStrings.xml");
  const std::string sheet = Membro(abertos_[0], "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(sheet.empty());
  // Labels in row 1, the three rows below, dates between double quotes.
  for (const char* texto : {"codigo", "data", "hora", "telefone", R"("01/08/2024")", R"("20/08/2024")",
                            R"("31/08/2024")", "5511000000003", "09:15"})
    EXPECT_NE(strings.find(texto), std::string::npos) << texto;
  EXPECT_EQ(strings.find("31/07/2024"), std::string::npos);
  EXPECT_NE(sheet.find("<row r=\"4\""), std::string::npos);
  EXPECT_EQ(sheet.find("<row r=\"5\""), std::string::npos);
  // The first data row, in the order of the query.
  const std::size_t a2 = sheet.find("r=\"B2\""), a3 = sheet.find("r=\"B3\"");
  ASSERT_NE(a2, std::string::npos);
  ASSERT_NE(a3, std::string::npos);
}

TEST_F(FormConfiguracaoTest, MenuAndNameEditsArePostedByGravar) {
  QTableView* grade = form_->DBGrid2;
  ASSERT_EQ(grade->model()->rowCount(), 2);
  EXPECT_EQ(Celula(grade, 0, 1), QString::fromUtf8("Horários"));
  EXPECT_EQ(form_->Edit2->text(), "Loja");
  grade->model()->setData(grade->model()->index(1, 2), "Rua B, 20");
  form_->Edit2->setFocus();
  form_->Edit2->selectAll();
  QTest::keyClicks(form_->Edit2, "Loja Nova");
  form_->PageControl1->setCurrentIndex(1);
  form_->arquivo->setText("novo.pdf");
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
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
  EXPECT_NE(mensagens_[0].find("um"), std::string::npos) << mensagens_[0];
  EXPECT_EQ(Celula(form_->DBGrid2, 0, 0), "1");
  EXPECT_FALSE(modelo->headerData(3, Qt::Horizontal).isValid());
  EXPECT_FALSE(modelo->headerData(-1, Qt::Horizontal).isValid());
}

// A grid read before the dataset lost rows: an edit of a row the dataset no
// longer has is refused, never written into the last row it does have.
TEST_F(FormConfiguracaoTest, AnEditPastTheDatasetsRowsIsRefused) {
  db_->Exec("DELETE FROM " + db_->Table("filtros") + " WHERE numero = 2");
  dao_->filtros->Close();
  dao_->filtros->Open();
  QAbstractItemModel* modelo = form_->DBGrid2->model();
  ASSERT_EQ(modelo->rowCount(), 2);
  EXPECT_FALSE(modelo->setData(modelo->index(1, 1), "Outra"));
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_EQ(mensagens_[0], "Record not found");
  form_->Button1Click();
  EXPECT_EQ(db_->Rows("SELECT filtro FROM " + db_->Table("filtros")), std::vector<std::string>{"Horários"});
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

TEST_F(FormConfiguracaoTest, ADatabaseErrorIsShownAndTheWindowStays) {
  db_->Exec("DROP TABLE " + db_->Table("registros"));
  Periodo("01082024", "31082024");
  form_->Button3->click();
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_NE(mensagens_[0].find("registros"), std::string::npos) << mensagens_[0];
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(FormConfiguracaoTest, EscapeInAnyControlClosesWithoutSaving) {
  QTest::keyClicks(form_->Edit2, "X");
  QTest::keyClick(form_->DateEdit1, Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
  form_->show();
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
  form_->PageControl1->setCurrentIndex(1);
  EXPECT_EQ(form_->host->text().toStdString(), db_->cfg.HOST);
  EXPECT_EQ(form_->arquivo->text(), "antigo.pdf");
  EXPECT_EQ(form_->senha->echoMode(), QLineEdit::Password);
  QTest::keyClicks(form_->Edit2, "Primeira");
  form_->Button1Click();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")),
            std::vector<std::string>{"Primeira"});
}

}  // namespace
}  // namespace tmx::test
