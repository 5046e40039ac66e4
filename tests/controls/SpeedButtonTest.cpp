// The speed button and its glyph: clicks and the release edges, groups,
// auto-repeat, hover, the drop-down menu, the action link, classic and
// themed painting, picture cutting, layout and the shared image lists.
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/TmxCtlUtils.h"
#include "controls/TmxCtrls.h"
#include "controls/TmxPickDate.h"
#include "controls/TmxToolEdit.h"
#include "platform/classes/Exception.h"
#include "tests/support/QtTestApp.h"

using namespace tmx;

namespace {

class SpeedButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtTestApp();
    parent = std::make_unique<QWidget>();
    parent->resize(200, 100);
    a = new TTmxSpeedButton(parent.get());
    b = new TTmxSpeedButton(parent.get());
    b->move(30, 0);
    a->OnClick = [this](TTmxSpeedButton*) { ++clicksA; };
    parent->show();
  }
  std::unique_ptr<QWidget> parent;
  TTmxSpeedButton* a = nullptr;
  TTmxSpeedButton* b = nullptr;
  int clicksA = 0;
};

TEST_F(SpeedButtonTest, ReleaseOnTheBottomEdgeClicksOnTheRightEdgeDoesNot) {
  EXPECT_EQ(a->size(), QSize(25, 25));
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(a->State(), rbsDown);
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(5, 25));
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(a->State(), rbsUp);
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(25, 5));
  EXPECT_EQ(clicksA, 1);
}

TEST_F(SpeedButtonTest, GroupedButtonsBehaveAsRadioButtons) {
  a->SetDown(true);
  EXPECT_FALSE(a->Down());  // no group: never down
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_TRUE(a->Down());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  QTest::mouseClick(b, Qt::LeftButton);  // raising the down one needs AllowAllUp
  EXPECT_TRUE(b->Down());
  b->SetAllowAllUp(true);
  EXPECT_TRUE(a->AllowAllUp());  // shared within the group
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_FALSE(b->Down());
}

TEST_F(SpeedButtonTest, HeldTimerButtonRepeatsItsClick) {
  TTmxTimerSpeedButton repeat(parent.get());
  repeat.SetInitPause(10);
  repeat.SetRepeatInterval(5);
  int clicks = 0;
  repeat.OnClick = [&](TTmxSpeedButton*) { ++clicks; };
  repeat.show();
  // A plain press, as the operator's: nothing grabs the mouse explicitly.
  QTest::mousePress(&repeat, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 3; }, 60000));
  QTest::mouseRelease(&repeat, Qt::LeftButton, {}, QPoint(3, 3));
  const int afterRelease = clicks;
  QTest::qWait(30);
  EXPECT_EQ(clicks, afterRelease);  // the release stopped the repeats
}

// A click of the repeat timer that fails cannot raise into Qt's event loop:
// the failure is shown once and the repeats stop.
TEST_F(SpeedButtonTest, AFailingRepeatedClickIsShownAndStopsTheRepeats) {
  std::vector<std::string> messages;
  TmxShowMessage = [&](const std::string& m) { messages.push_back(m); };
  TTmxTimerSpeedButton repeat(parent.get());
  repeat.SetInitPause(10);
  repeat.SetRepeatInterval(5);
  int clicks = 0;
  repeat.OnClick = [&](TTmxSpeedButton*) {
    ++clicks;
    throw Exception("no step");
  };
  repeat.show();
  QTest::mousePress(&repeat, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 60000));
  QTest::qWait(30);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(messages, std::vector<std::string>{"no step"});
}

TEST_F(SpeedButtonTest, CaptionAcceleratorClicksAnEnabledButton) {
  a->SetCaption("&Hoje");
  parent->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
  QTest::keyClick(parent.get(), Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(clicksA, 1);
  a->setEnabled(false);
  QTest::keyClick(parent.get(), Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(clicksA, 1);
}

// The hover belongs to the application's active windows: an entry while
// none of them is active lights nothing; a right press recomputes the hover
// from where the cursor is.
TEST_F(SpeedButtonTest, HoverNeedsAnActiveWindowAndARightPressRecomputesIt) {
  int entered = 0, left = 0;
  a->OnMouseEnter = [&](TTmxSpeedButton*) { ++entered; };
  a->OnMouseLeave = [&](TTmxSpeedButton*) { ++left; };
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::setActiveWindow(nullptr);
  QApplication::sendEvent(a, &enter);
  EXPECT_FALSE(a->MouseInControl());
  parent->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
  QApplication::sendEvent(a, &enter);
  EXPECT_TRUE(a->MouseInControl());
  QCursor::setPos(parent->mapToGlobal(QPoint(150, 80)));
  const QPointF at(5, 5);
  QMouseEvent right(QEvent::MouseButtonPress, at, a->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
  QApplication::sendEvent(a, &right);
  EXPECT_FALSE(a->MouseInControl());
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 1);
}

// The press that closes an open drop-down menu over its own button does
// not open the menu again.
TEST_F(SpeedButtonTest, ClickingTheButtonWhileItsMenuIsOpenClosesItWithoutReopening) {
  QMenu menu;
  menu.addAction("Um");
  int shown = 0;
  QObject::connect(&menu, &QMenu::aboutToShow, [&] {
    // A reopened menu is closed again at once, so that the test ends.
    if (++shown > 1) QTimer::singleShot(0, &menu, &QMenu::close);
  });
  a->SetDropDownMenu(&menu);
  // Inside the menu's own loop: a press on the button, which the open menu receives.
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.mapFromGlobal(a->mapToGlobal(QPoint(5, 5))));
  });
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(5, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(menu.isVisible());
  EXPECT_EQ(clicksA, 0);
}

// Down of a grouped button follows its action's Checked: when the action
// is assigned (unless the button is down already) and on every change.
TEST_F(SpeedButtonTest, DownOfAGroupedButtonFollowsItsActionsCheckedState) {
  const struct {
    const char* Name;
    int Group;
    bool DownBefore, CheckedWhenAssigned;
    std::optional<bool> CheckedLater;
    bool DownAfter;
  } Cases[] = {
      {"an ungrouped button stays up", 0, false, true, true, false},
      {"assigning a checked action", 1, false, true, std::nullopt, true},
      {"assigning an unchecked action keeps a down button down", 1, true, false, std::nullopt, true},
      {"a later check", 1, false, false, true, true},
      {"a later uncheck raises the button", 1, true, true, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTmxSpeedButton button(parent.get());
    button.SetGroupIndex(C.Group);
    button.SetAllowAllUp(true);
    button.SetDown(C.DownBefore);
    QAction action;
    action.setCheckable(true);
    action.setChecked(C.CheckedWhenAssigned);
    button.SetAction(&action);
    if (C.CheckedLater) action.setChecked(*C.CheckedLater);
    EXPECT_EQ(button.Down(), C.DownAfter);
  }
}

TEST_F(SpeedButtonTest, AnEmptyGlyphTakesTheActionsIconOnTheTransparentColour) {
  QPixmap icon(16, 16);
  icon.fill(Qt::transparent);
  QPainter(&icon).fillRect(0, 0, 8, 8, Qt::red);
  QAction action(QIcon(icon), "Abrir");
  a->SetAction(&action);
  const QImage glyph = a->Glyph().toImage();
  ASSERT_EQ(glyph.size(), QSize(16, 16));
  EXPECT_EQ(glyph.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(glyph.pixel(12, 12) & 0xFFFFFF, 0xFF00FFu);
  // A glyph of the button's own is kept, and an action without an icon
  // leaves an empty one empty.
  QPixmap own(10, 10);
  own.fill(Qt::blue);
  b->SetGlyph(own);
  b->SetAction(&action);
  EXPECT_EQ(b->Glyph().size(), QSize(10, 10));
  TTmxSpeedButton plain(parent.get());
  QAction noIcon("Fechar");
  plain.SetAction(&noIcon);
  EXPECT_TRUE(plain.Glyph().isNull());
}

// The action gives what the button has left at its defaults when it is
// assigned and everything when it changes; a click runs it unless the
// button has a click handler of its own.
TEST_F(SpeedButtonTest, TheActionGivesCaptionEnabledHintAndTheClick) {
  QAction action("&Abrir");
  action.setToolTip("Abre o arquivo");
  int triggered = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
  b->SetCaption("Próprio");
  b->SetAction(&action);
  EXPECT_EQ(b->Caption(), "Próprio");
  EXPECT_EQ(b->toolTip(), QString("Abre o arquivo"));
  action.setText("&Salvar");
  EXPECT_EQ(b->Caption(), "&Salvar");
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(triggered, 1);
  action.setEnabled(false);
  EXPECT_FALSE(b->isEnabled());
  action.setEnabled(true);
  a->SetAction(&action);
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(triggered, 1);
  action.setVisible(false);
  EXPECT_TRUE(b->isHidden());
}

// A parent that paints itself green.
class GreenParent : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::green); }
};

// What shows in the middle of a flat button out of the mouse: the classic
// look fills with the button face unless the button is transparent; the
// style's tool-bar button leaves the parent's painting in both cases.
TEST(TransparentButton, ShowsItsParentsPaintingBehindIt) {
  test::QtTestApp();
  const struct {
    bool Themed, Transparent;
    QColor Middle;
  } Cases[] = {{false, true, Qt::green},
               {false, false, SysColor(TSysColor::BtnFace)},
               {true, false, Qt::green},
               {true, true, Qt::green}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Themed ? "themed" : "classic") + (C.Transparent ? ", transparent" : ""));
    GreenParent parent;
    parent.resize(100, 50);
    TTmxSpeedButton button(&parent);
    button.SetFlat(true);
    button.SetThemedStyle(C.Themed);
    button.SetTransparent(C.Transparent);
    parent.show();
    EXPECT_EQ(button.grab().toImage().pixelColor(12, 12), C.Middle);
  }
}

// The style's push button drawn on the rectangle one pixel wider on each
// side, over green, in the given state: what a themed button shows.
QImage StylePushButton(QWidget* button, QStyle::State state) {
  QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::green);
  QPainter canvas(&image);
  QStyleOptionButton option;
  option.initFrom(button);
  option.rect = button->rect().adjusted(-1, -1, 1, 1);
  option.state &= ~(QStyle::State_MouseOver | QStyle::State_Raised | QStyle::State_Sunken);
  option.state |= state;
  button->style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &canvas, button);
  return image;
}

// A themed framed button is the style's push button, raised while up and
// sunken while down (a grouped button's Down included).
TEST(ThemedButton, IsTheStylesPushButtonRaisedOrSunken) {
  test::QtTestApp();
  ASSERT_TRUE(VisualStylesActive());
  GreenParent parent;
  parent.resize(100, 50);
  TTmxSpeedButton button(&parent);
  button.SetGroupIndex(1);
  parent.show();
  const QPoint middle(12, 12), edge(2, 12);
  for (const bool down : {false, true}) {
    SCOPED_TRACE(down ? "down" : "up");
    button.SetDown(down);
    const QImage shown = button.grab().toImage();
    const QImage expected = StylePushButton(&button, down ? QStyle::State_Sunken : QStyle::State_Raised);
    EXPECT_EQ(shown.pixel(middle), expected.pixel(middle));
    EXPECT_EQ(shown.pixel(edge), expected.pixel(edge));
  }
}

TEST(ColorButton, FillsWithItsBackColourAndItsHoverColourUnderTheMouse) {
  test::QtTestApp();
  TTmxColorButton button;
  button.resize(80, 30);
  button.SetBackColor(Qt::yellow);
  button.SetHoverColor(Qt::cyan);
  button.show();
  EXPECT_EQ(button.grab().toImage().pixelColor(40, 15), QColor(Qt::yellow));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&button, &enter);
  EXPECT_FALSE(button.ShowBackColor());
  EXPECT_EQ(button.grab().toImage().pixelColor(40, 15), QColor(Qt::cyan));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  EXPECT_TRUE(button.ShowBackColor());
}

TEST(ButtonGlyph, PictureIsCutIntoStateImagesSharedBySize) {
  test::QtTestApp();
  {
    TTmxButtonGlyph g1, g2;
    QPixmap strip(56, 14);
    strip.fill(Qt::red);
    g1.SetGlyph(strip);
    EXPECT_EQ(g1.NumGlyphs(), 4);
    QPixmap pair(28, 12);
    pair.fill(Qt::blue);
    g2.SetNumGlyphs(2);
    g2.SetGlyph(pair);
    EXPECT_EQ(g2.NumGlyphs(), 2);  // not a whole multiple: the count given stays
    EXPECT_GE(g1.CreateButtonGlyph(rbsUp), 0);
    EXPECT_GE(g1.CreateButtonGlyph(rbsDisabled), 0);
    EXPECT_EQ(g1.CreateButtonGlyph(rbsDown), g1.CreateButtonGlyph(rbsDown));
    EXPECT_EQ(g1.GlyphList()->Count(), 3);
    TTmxButtonGlyph g3;
    g3.SetGlyph(strip);
    g3.CreateButtonGlyph(rbsUp);
    EXPECT_EQ(g3.GlyphList(), g1.GlyphList());  // one list per image size
    // The grayed inactive image of a one-image picture.
    QImage one(10, 10, QImage::Format_RGB32);
    one.fill(QColor(200, 0, 0));
    one.setPixel(0, 9, qRgb(255, 0, 255));  // the bottom-left pixel is the transparent colour
    g3.SetGlyph(QPixmap::fromImage(one));
    const int inactive = g3.CreateButtonGlyph(rbsInactive);
    const QRgb pixel = g3.GlyphList()->Image(inactive).toImage().pixel(5, 5);
    EXPECT_EQ(qRed(pixel), (77 * 200) >> 8);
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
  }
  EXPECT_EQ(TGlyphCache::Instance(false), nullptr);  // the last glyph freed the cache
}

TEST(ButtonGlyph, ImagesOfAListAreDrawnEmbossedOrGrayedByState) {
  test::QtTestApp();
  TTmxButtonGlyph g;
  TGlyphList images(8, 8);
  QPixmap red(8, 8);
  red.fill(QColor(200, 0, 0));
  const int index = images.Add(red);
  QImage target(40, 20, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter canvas(&target);
    g.DrawEx(canvas, QRect(0, 0, 20, 20), "", blGlyphLeft, 0, 0, false, rbsInactive, 0, &images, index);
    g.DrawEx(canvas, QRect(20, 0, 20, 20), "", blGlyphLeft, 0, 0, false, rbsDisabled, 0, &images, index);
  }
  const QRgb grayed = target.pixel(3, 10);
  EXPECT_EQ(qRed(grayed), (77 * 200) >> 8);
  EXPECT_EQ(qRed(grayed), qBlue(grayed));
  EXPECT_EQ(target.pixel(23, 10), SysColor(TSysColor::BtnShadow).rgb());
}

TEST(ButtonGlyph, LayoutSpacesGlyphAndCaptionInThirdsAndShortensCaptions) {
  test::QtTestApp();
  TTmxButtonGlyph g;
  QPixmap picture(10, 10);
  picture.fill(Qt::green);
  g.SetGlyph(picture);
  QImage canvasImage(200, 40, QImage::Format_RGB32);
  QPainter canvas(&canvasImage);
  QPoint glyph;
  QRect text;
  QString caption = "Ok";
  g.CalcButtonLayout(canvas, QRect(0, 0, 200, 40), caption, blGlyphLeft, -1, -1, false, 0, glyph, text);
  const int free = 200 - 10 - text.width();
  EXPECT_EQ(glyph.x(), free / 3);
  EXPECT_EQ(text.left(), glyph.x() + 10 + free / 3);
  QString longCaption = "A caption far too long for its button";
  g.CalcButtonLayout(canvas, QRect(0, 0, 60, 40), longCaption, blGlyphLeft, 2, 2, false, 0, glyph, text);
  EXPECT_TRUE(longCaption.endsWith("...")) << longCaption.toStdString();
  EXPECT_LE(canvas.fontMetrics().horizontalAdvance(longCaption), 60 - 10 - 4);
}

}  // namespace
