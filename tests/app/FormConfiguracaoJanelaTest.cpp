// The settings window under a window manager, as the operator has it: the
// line under the pages that says why the database is unavailable makes the
// window grow as tall as its text needs, and the window is back to its own
// height once the database is there again. The window's height is read back
// from X as the window manager holds it, once the window manager has dealt
// with everything the program asked of it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "tests/app/FormConfiguracaoFixture.h"
#include "tests/support/XApplication.h"
#include "tests/support/XWindowWatch.h"

namespace tmx::test {
namespace {

[[maybe_unused]] ::testing::Environment* const kXApplication =
    ::testing::AddGlobalTestEnvironment(new XApplication);

class FormConfiguracaoJanelaTest : public FormConfiguracaoFixture {
 protected:
  void SetUp() override {
    ServerAddress server;
    ASSERT_TRUE(RequireMySql(server));
    Criar(server, TBotMenu{"Loja", {{1, "Horários", "Das 8 às 18"}}});
  }

  // The window as the window manager holds it once everything the program
  // asked of X has been carried out by the X server (a round trip on the
  // program's own connection) and dealt with by the window manager.
  ManagedWindow ComoOGerenteAMantem() {
    XWindowWatch janela(XApplication::X().Display());
    if (!WatchOnceMapped(janela, form_->windowTitle().toStdString())) return {};
    RequestsCarriedOutByX();
    if (!janela.WindowManagerAnswered()) return {};
    return janela.Managed();
  }
};

TEST_F(FormConfiguracaoJanelaTest, TheUnavailableLineMakesTheWindowGrowAndTheWindowIsBackWithTheDatabase) {
  Abrir(db_->cfg);
  ASSERT_FALSE(form_->Indisponivel());
  const ManagedWindow propria = ComoOGerenteAMantem();
  ASSERT_TRUE(propria.found && propria.framed) << "not framed by the window manager";

  // A host name nobody resolves, long enough for the line to take several
  // lines at the window's width.
  TBotConfiguracao longe = db_->cfg;
  longe.HOST = "servidor-de-banco-de-dados-da-filial-centro.rede-interna-da-empresa-de-exemplo.invalid";
  Abrir(longe);
  ASSERT_TRUE(form_->Indisponivel());
  const ManagedWindow crescida = ComoOGerenteAMantem();
  ASSERT_TRUE(crescida.found);
  EXPECT_GT(crescida.height, propria.height) << "the window did not grow for the line";
  EXPECT_EQ(crescida.width, propria.width);
  EXPECT_GE(crescida.height, form_->lblBanco->geometry().bottom() + 1) << "the line ends below the window";
  EXPECT_LE(crescida.y + crescida.height + crescida.frameBottom, crescida.screenHeight) << "off the screen";

  // The operator corrects the host and saves; the window, opened again,
  // reads the tables and has its own height back.
  form_->PageControl1->setCurrentIndex(1);
  form_->host->setText(QString::fromStdString(db_->cfg.HOST));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  Esperar();
  form_->show();
  Esperar();
  ASSERT_FALSE(form_->Indisponivel()) << form_->lblBanco->text().toStdString();
  const ManagedWindow devolta = ComoOGerenteAMantem();
  ASSERT_TRUE(devolta.found);
  EXPECT_EQ(devolta.height, propria.height) << "not back to its own height";
  EXPECT_EQ(devolta.width, propria.width);
}

}  // namespace
}  // namespace tmx::test
