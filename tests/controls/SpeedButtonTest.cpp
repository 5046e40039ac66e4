// The speed button and its glyph: clicks and the release edges, groups,
// auto-repeat, picture cutting, layout and the shared image lists.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <memory>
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
  QTest::mousePress(&repeat, Qt::LeftButton, {}, QPoint(3, 3));
  repeat.grabMouse();
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 3; }));
  repeat.releaseMouse();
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
  repeat.grabMouse();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }));
  QTest::qWait(30);
  repeat.releaseMouse();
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

// A parent that paints itself green.
class GreenParent : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::green); }
};

TEST(TransparentButton, ShowsItsParentsPaintingBehindIt) {
  test::QtTestApp();
  GreenParent parent;
  parent.resize(100, 50);
  TTmxSpeedButton button(&parent);
  button.SetFlat(true);
  button.SetTransparent(true);
  parent.show();
  const QImage image = button.grab().toImage();
  EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::green));
  button.SetTransparent(false);
  EXPECT_EQ(button.grab().toImage().pixelColor(12, 12), SysColor(TSysColor::BtnFace));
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
