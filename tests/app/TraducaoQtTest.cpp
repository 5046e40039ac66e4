// Qt's own texts in the program's language: the buttons of a question and of
// the file dialog, from Qt's Brazilian Portuguese catalogue.
#include "app/TraducaoQt.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "tests/support/QtTestApp.h"

namespace tmx::test {
namespace {

TEST(TraducaoQtTest, QuestionsAndTheFileDialogSpeakPortuguese) {
  QApplication& app = QtTestApp();
  ASSERT_TRUE(InstalarTraducoesQt(app)) << "qt6-translations-l10n is not installed";
  EXPECT_TRUE(InstalarTraducoesQt(app));  // once only

  QMessageBox question(QMessageBox::Question, "Tramontix", "Deseja Finalizar a aplicação?",
                       QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(question.button(QMessageBox::Yes)->text().remove('&'), "Sim");
  EXPECT_EQ(question.button(QMessageBox::No)->text().remove('&'), QString::fromUtf8("Não"));

  QFileDialog dialog(nullptr, "Arquivo");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancelar");
  EXPECT_EQ(QLocale().name(), "pt_BR");
}

}  // namespace
}  // namespace tmx::test
