// The shut-down's wait window: no close box, a close put to its close check,
// and a size that shows its title and every step whole. The window is shown
// on an X server of the tests' own, so that what the window manager is given
// is read back from X as a window manager reads it.
#include "automation/FrmShutDownWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTextLayout>
#include <cstdlib>
#include <memory>

#include "automation/RAzaverUtils.h"
#include "tests/support/XServer.h"

namespace tmx::test {
namespace {

// The program's name as the program sets it: Qt adds it to every title.
constexpr const char* kDisplayName = "Tramontix Velquor";

// The application of these tests on the xcb platform of an Xvfb of their
// own, made before the first test and gone (the application first, then the
// server it is connected to) after the last.
class XApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    server_ = std::make_unique<XServer>();
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    server_->UseInThisProcess();
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationDisplayName(kDisplayName);
  }
  void TearDown() override {
    app_.reset();
    server_.reset();
  }
  static const XServer& X() { return *server_; }

 private:
  static inline std::unique_ptr<XServer> server_;
  std::unique_ptr<QApplication> app_;
  int argc_ = 1;
  char name_[16] = "tmx-test";
  char* argv_[2] = {name_, nullptr};
};
[[maybe_unused]] ::testing::Environment* const kXApplication =
    ::testing::AddGlobalTestEnvironment(new XApplication);

// What X holds of `window`: its text property `name` (xprop prints it
// quoted after the name), and its width.
std::string XProperty(const QWidget& window, const char* name) {
  const QString id = QString::number(window.winId());
  const std::string line = XApplication::X().Run("xprop", {"-id", id, "-notype", "-f", name, "8u", "$0", name});
  const std::string value = line.rfind(name, 0) == 0 ? line.substr(std::string(name).size()) : std::string();
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
  return value.substr(1, value.size() - 2);
}
int XWidth(const QWidget& window) {
  const QString info = QString::fromStdString(
      XApplication::X().Run("xwininfo", {"-id", QString::number(window.winId())}));
  const QRegularExpressionMatch width = QRegularExpression(R"(Width: (\d+))").match(info);
  return width.hasMatch() ? width.captured(1).toInt() : -1;
}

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

// The title bar holds the title the window manager is given (the program's
// name after the window's own title) and the bar's icon and boxes.
TEST(FrmShutDownWaitTest, IsAsWideAsTheTitleTheWindowManagerDraws) {
  TFrmShutDownWait window(kCaption, kText, {});
  window.show();
  std::string given;
  for (int tries = 0; tries < 200 && given.empty(); ++tries) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    given = XProperty(window, "_NET_WM_NAME");
  }
  ASSERT_EQ(given, kCaption + " \u2014 " + kDisplayName);
  const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
  const int needed = title.horizontalAdvance(QString::fromStdString(given)) + TFrmShutDownWait::kTitleBarExtra;
  EXPECT_GE(XWidth(window), needed) << "the title is cut";
}

TEST(FrmShutDownWaitTest, ShowsEveryStepWhole) {
  TFrmShutDownWait window(kCaption, kText, {});
  window.show();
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
