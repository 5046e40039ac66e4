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
#include "tests/support/TitleDrawn.h"
#include "tests/support/XApplication.h"
#include "tests/support/XWindowWatch.h"

namespace tmx::test {
namespace {

[[maybe_unused]] ::testing::Environment* const kXApplication =
    ::testing::AddGlobalTestEnvironment(new XApplication);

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
// name after the window's own title) and the bar's icon and boxes: the
// window manager draws that title on it as it draws it with all the room it
// wants.
TEST(FrmShutDownWaitTest, IsAsWideAsTheTitleTheWindowManagerDraws) {
  WindowPixels label;
  std::string given;
  {
    TFrmShutDownWait window(kCaption, kText, {});
    window.show();
    given = TitleGiven(window);
    ASSERT_EQ(given, kCaption + " \u2014 " + kDisplayName);
    label = DrawnTitleLabelOf(given);
  }
  EXPECT_TRUE(TitleDrawnWhole(label, TitleLabelWithRoom(QString::fromStdString(kCaption), given)));
}

// The window as the window manager keeps it once everything this program
// asked of X so far (the steps shown) has been carried out by the X server
// (a round trip on the program's own connection) and then dealt with by the
// window manager (a question it answers in turn).
ManagedWindow Settled(XWindowWatch& watch) {
  for (int round = 0; round < 10; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  RequestsCarriedOutByX();
  if (!watch.WindowManagerAnswered()) return {};
  return watch.Managed();
}

// Settled, and the program has heard of it: the window's size is the one
// the window manager keeps (the size a shown window grows to is told back by
// the window system, and may move the window to keep it whole on the
// screen: settled again after that).
ManagedWindow Settled(XWindowWatch& watch, const QWidget& window) {
  for (int rounds = 0; rounds < 100; ++rounds) {
    const ManagedWindow now = Settled(watch);
    if (!now.found) return now;
    if (now.width == window.width() && now.height == window.height()) return Settled(watch);
  }
  return {};
}

// The window shown and framed by the window manager, watched.
ManagedWindow ShownAndFramed(TFrmShutDownWait& window, XWindowWatch& watch) {
  window.show();
  if (TitleGiven(window).empty()) return {};
  if (!WatchOnceMapped(watch, kCaption)) return {};
  return Settled(watch, window);
}

// Every label shows its whole text within the window, the step's bound on
// one line.
void ExpectEveryTextWhole(TFrmShutDownWait& window, const std::string& step) {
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

TEST(FrmShutDownWaitTest, ShowsEveryStepWhole) {
  TFrmShutDownWait window(kCaption, kText, {});
  XWindowWatch watch(XApplication::X().Display());
  ASSERT_TRUE(ShownAndFramed(window, watch).framed) << "not framed by the window manager";
  EXPECT_GE(window.width(), TFrmShutDownWait::kMinWidth);
  EXPECT_GE(window.height(), TFrmShutDownWait::kMinHeight);
  for (const std::string& step : {
           ShutDownStepText("o navegador do WhatsApp fechar", 10000),
           ShutDownStepText("o banco de dados gravar os registros pendentes", 3000),
           ShutDownStepText("o navegador encerrar", 8000),
       }) {
    SCOPED_TRACE(step);
    window.SetStep(step);
    ASSERT_TRUE(Settled(watch, window).found) << "the window manager did not answer";
    ExpectEveryTextWhole(window, step);
  }
}

// The operator drags the window by its title bar (the mouse, as a person
// does); each step shown after that keeps it where he put it, mapped all
// along. Dragged where a longer step no longer fits on the screen, it moves
// only as far as it must to stay whole.
TEST(FrmShutDownWaitTest, StaysWhereTheOperatorPutsItThroughEveryStep) {
  const std::vector<std::string> steps = {
      ShutDownStepText("o navegador do WhatsApp fechar", 10000),
      ShutDownStepText("o banco de dados gravar os registros pendentes de todos os contatos atendidos hoje",
                       3000),
      ShutDownStepText("o navegador encerrar", 8000),
  };
  struct Row {
    const char* what;
    int left, top;  // where the frame is dragged to, from the screen's right or bottom edge when negative
  };
  const Row rows[] = {
      {"dragged near the top left corner", 40, 30},
      {"dragged partly past the bottom right corner", -150, -60},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TFrmShutDownWait window(kCaption, kText, {});
    XWindowWatch watch(XApplication::X().Display());
    const ManagedWindow shown = ShownAndFramed(window, watch);
    ASSERT_TRUE(shown.framed) << "not framed by the window manager";
    const int grabX = shown.x + shown.width / 2, grabY = shown.y - shown.frameTop / 2;
    const int left = row.left >= 0 ? row.left : shown.screenWidth + row.left;
    const int top = row.top >= 0 ? row.top : shown.screenHeight + row.top;
    const int dropX = left + grabX - (shown.x - shown.frameLeft), dropY = top + grabY - (shown.y - shown.frameTop);
    // Dragged while the program is busy (here: waiting for xdotool), and
    // the first step shown before the program has looked at its events, as
    // the close does.
    ASSERT_TRUE(XApplication::X().DragWithTheMouse(grabX, grabY, dropX, dropY,
                                                   [&] { return watch.WindowManagerAnswered(); }))
        << "the window manager did not answer";
    // Judged once the window manager has dealt with the drag (where it puts
    // a window let go partly off the screen is its own affair).
    ManagedWindow before = Settled(watch, window);
    ASSERT_TRUE(before.found) << "the window manager did not answer";
    // Every place X gave the frame since it showed tells a drag that did not
    // take from one the window was taken back from.
    std::string places;
    for (const auto& [x, y] : watch.FramePlaces()) places += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    ASSERT_NE(before.x, shown.x) << "the drag did not move the window; the frame's places since it showed:"
                                 << places;
    for (const std::string& step : steps) {
      SCOPED_TRACE(step);
      window.SetStep(step);
      // Where it was, unless that would leave part of it off the screen.
      auto wantX = [&](const ManagedWindow& w) {
        return std::max(w.frameLeft, std::min(before.x, w.screenWidth - w.frameRight - w.width));
      };
      auto wantY = [&](const ManagedWindow& w) {
        return std::max(w.frameTop, std::min(before.y, w.screenHeight - w.frameBottom - w.height));
      };
      const ManagedWindow now = Settled(watch, window);
      ASSERT_TRUE(now.found) << "the window manager did not answer";
      EXPECT_FALSE(watch.Gone()) << "the window was unmapped";
      EXPECT_EQ(now.x, wantX(now)) << "was at " << before.x;
      EXPECT_EQ(now.y, wantY(now)) << "was at " << before.y;
      // Every place the frame took on the way: where it was, or where it
      // must be; a jump elsewhere and back is a move the operator sees.
      for (const auto& [x, y] : watch.FramePlaces()) {
        const bool stayed = x == before.x - before.frameLeft && y == before.y - before.frameTop;
        const bool cameOn = x == now.x - now.frameLeft && y == now.y - now.frameTop;
        EXPECT_TRUE(stayed || cameOn) << "the frame went to (" << x << ", " << y << ") on the way";
      }
      before = now;
    }
  }
}

// A step that needs more room comes while the operator is dragging the
// window (the button held, the window manager moving it): the window ends
// where he let it go, and grown to the step, which shows whole.
TEST(FrmShutDownWaitTest, GrowsToAStepShownWhileTheOperatorDragsIt) {
  TFrmShutDownWait window(kCaption, kText, {});
  XWindowWatch watch(XApplication::X().Display());
  const ManagedWindow shown = ShownAndFramed(window, watch);
  ASSERT_TRUE(shown.framed) << "not framed by the window manager";
  const int grabX = shown.x + shown.width / 2, grabY = shown.y - shown.frameTop / 2;
  constexpr int kLeft = 40, kTop = 30;
  const int dropX = kLeft + grabX - (shown.x - shown.frameLeft), dropY = kTop + grabY - (shown.y - shown.frameTop);
  const XServer& x = XApplication::X();
  x.PressTheMouseAt(grabX, grabY);
  ASSERT_TRUE(watch.WindowManagerAnswered()) << "the window manager did not answer";
  x.MoveTheMouseTo((grabX + dropX) / 2, (grabY + dropY) / 2);
  // The window manager is moving the window once it has seen the motion.
  ASSERT_TRUE(watch.WindowManagerAnswered()) << "the window manager did not answer";
  // A step longer than the whole window is high, wrapped at its width.
  std::string what = "o banco de dados gravar os registros pendentes";
  while (window.StepLabel()->fontMetrics()
             .boundingRect(QRect(0, 0, window.TextLabel()->width(), 0), Qt::TextWordWrap,
                           QString::fromStdString(what))
             .height() <= window.height())
    what += " de todos os contatos atendidos hoje";
  const std::string step = ShutDownStepText(what, 3000);
  window.SetStep(step);
  x.MoveTheMouseTo(dropX, dropY);
  ASSERT_TRUE(watch.WindowManagerAnswered()) << "the window manager did not answer";
  x.ReleaseTheMouse();
  const ManagedWindow now = Settled(watch, window);
  ASSERT_TRUE(now.found) << "the window manager did not answer";
  EXPECT_EQ(now.x - now.frameLeft, kLeft) << "not where the operator let it go";
  EXPECT_EQ(now.y - now.frameTop, kTop) << "not where the operator let it go";
  EXPECT_GT(now.height, shown.height) << "did not grow to the step";
  ExpectEveryTextWhole(window, step);
}

}  // namespace
}  // namespace tmx::test
