// The shut-down's wait window: no close box, a close put to its close check,
// and a size that shows its title and every step whole.
#include "automation/FrmShutDownWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "automation/RAzaverUtils.h"
#include "tests/support/QtTestApp.h"

namespace tmx::test {
namespace {

const std::string kCaption = "Aguarde.. Finalizando o serviço..";
const std::string kText = "Finalizando todas as threads com segurança";

TEST(FrmShutDownWaitTest, HasNoCloseBoxAndClosesOnlyWhenItsCheckAllows) {
  QtTestApp();
  bool allow = false;
  int asked = 0;
  TFrmShutDownWait window(kCaption, kText, [&](TObject*, bool& CanClose) {
    ++asked;
    CanClose = allow;
  });
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(window.windowTitle().toStdString(), kCaption);

  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible()) << "closed while the program still works";
  allow = true;
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(asked, 2);
}

TEST(FrmShutDownWaitTest, ShowsItsTitleAndEveryStepWhole) {
  QtTestApp();
  TFrmShutDownWait window(kCaption, kText, {});
  window.show();
  const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
  EXPECT_GE(window.width(), title.horizontalAdvance(window.windowTitle())) << "the title is cut";
  EXPECT_GE(window.width(), TFrmShutDownWait::kMinWidth);
  EXPECT_GE(window.height(), TFrmShutDownWait::kMinHeight);
  for (const std::string& step : {
           ShutDownStepText("o navegador do WhatsApp fechar", 10000),
           ShutDownStepText("o banco de dados gravar os registros pendentes", 3000),
           ShutDownStepText("o navegador encerrar", 8000),
       }) {
    SCOPED_TRACE(step);
    window.SetStep(step);
    for (QLabel* label : {window.TextLabel(), window.StepLabel()}) {
      EXPECT_TRUE(label->isVisible());
      EXPECT_EQ(label->text().toStdString(), label == window.StepLabel() ? step : kText);
      // Wrapped at its width, the whole text has room.
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
      EXPECT_LE(label->geometry().right(), window.width());
      EXPECT_LE(label->geometry().bottom(), window.height());
    }
  }
}

}  // namespace
}  // namespace tmx::test
