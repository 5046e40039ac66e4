// The main window's menu "Configuração": the settings and report window,
// shown modally over the main window on the data module's settings file, and
// released when it closes.
#include "app/FrmPrincipal.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>

#include "app/BotDAO.h"
#include "app/FormConfiguracao.h"
#include "tests/app/AppDatabase.h"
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

TEST(FrmPrincipalTest, ConfiguracaoOpensTheSettingsWindowModallyAndReleasesIt) {
  QtTestApp();
  ScopedEngine engine;
  ServerAddress server;
  ASSERT_TRUE(RequireMySql(server));
  ChatbotDatabase db(server);
  db.CreateSchema();
  TempDir dir;
  TBotConfiguracao cfg = db.cfg;
  cfg.ARQUIVO = "tabela.pdf";
  WriteErpIni(dir.File("ERP.INI"), cfg);
  TBotDAO dao(nullptr, dir.File("ERP.INI"), [](const std::string&) {});
  TfrmPrincipal window(dao);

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

}  // namespace
}  // namespace tmx::test
