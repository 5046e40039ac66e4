// The shut-down's wait window: no close box, a close put to its close check,
// and a size that shows its title and every step whole.
#include "automation/FrmShutDownWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTextLayout>

#include "automation/RAzaverUtils.h"
#include "tests/support/QtTestApp.h"

namespace tmx::test {
namespace {

const std::string kCaption = "Aguarde.. Finalizando o serviço..";
const std::string kText = "Finalizando todas as threads com segurança";

// The label's text wrapped at every width from its bound's own up to the
// label's, as the label wraps it: whether the parenthesised bound at its end
// always lies on one line (where the wrap falls depends on the fonts).
bool BoundOnOneLine(const QLabel& label) {
  const QString text = label.text();
  const qsizetype open = text.lastIndexOf(QLatin1Char('(')), close = text.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return false;
  const QFontMetrics metrics(label.font());
  const int from = metrics.horizontalAdvance(text.mid(open)) + 1;
  for (int width = from; width <= label.contentsRect().width(); ++width) {
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    bool together = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      const qsizetype start = line.textStart(), end = start + line.textLength();
      if (open >= start && open < end) together = close < end;
    }
    layout.endLayout();
    if (!together) return false;
  }
  return true;
}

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
      QString shown = label->text();
      shown.replace(QChar(0x00A0), QLatin1Char(' '));
      EXPECT_EQ(shown.toStdString(), label == window.StepLabel() ? step : kText);
      // Wrapped at its width, the whole text has room.
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
      EXPECT_LE(label->geometry().right(), window.width());
      EXPECT_LE(label->geometry().bottom(), window.height());
    }
    EXPECT_TRUE(BoundOnOneLine(*window.StepLabel())) << "the step's bound is split across lines";
  }
}

}  // namespace
}  // namespace tmx::test
