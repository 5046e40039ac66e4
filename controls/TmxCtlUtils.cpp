/*
 * Maps system colours onto the Qt palette and paints the pixel work the controls need: the
 * parent's image behind a widget, and embossed pictures. Both emboss functions go the same way,
 * reducing a picture to a one-bit mask with MaskOf and stamping that mask in one or two colours
 * with BlitMask. The nearest-level tables are built from NearestIndex on first use and then
 * shared. Apart from those tables nothing is kept between calls.
 */
#include "controls/TmxCtlUtils.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cstdlib>

namespace tmx {

// The palette is read anew at each call, so a changed application palette shows at the next
// painting. It is the application's palette, not that of the widget being drawn.
QColor SysColor(TSysColor which) {
  const QPalette p = QApplication::palette();
  switch (which) {
    case TSysColor::BtnFace:
      return p.color(QPalette::Button);
    case TSysColor::BtnHighlight:
      return p.color(QPalette::Light);
    case TSysColor::BtnShadow:
      return p.color(QPalette::Dark);
    case TSysColor::BtnText:
      return p.color(QPalette::ButtonText);
    case TSysColor::WindowFrame:
      return p.color(QPalette::Shadow);
    case TSysColor::Window:
      return p.color(QPalette::Base);
    case TSysColor::HighlightText:
      return p.color(QPalette::HighlightedText);
    case TSysColor::GrayText:
      return p.color(QPalette::Disabled, QPalette::Text);
  }
  return Qt::black;
}

void CopyParentImage(QWidget* control, QPainter& dest) {
  if (!control || !control->parentWidget()) return;
  QWidget* parent = control->parentWidget();
  // Relative to the parent, as the siblings' positions are; rendering this region puts its
  // top-left corner at the origin of dest.
  const QRect r = control->geometry();
  // The parent alone (background and own painting), without its children.
  parent->render(&dest, QPoint(0, 0), QRegion(r), QWidget::DrawWindowBackground);
  for (QObject* o : parent->children()) {
    // Qt keeps child widgets in stacking order, bottom first, so whatever follows the control lies
    // above it and does not belong in its background.
    if (o == control) break;
    auto* sibling = qobject_cast<QWidget*>(o);
    if (!sibling || !sibling->isVisible() || sibling->isWindow() || !sibling->geometry().intersects(r))
      continue;
    // With the control at (50, 20) and a sibling at (40, 10) the sibling is drawn at (-10, -10),
    // and only its overlapping part lands on the control.
    sibling->render(&dest, sibling->pos() - r.topLeft(), QRegion(), QWidget::DrawWindowBackground);
  }
}

namespace {

// A monochrome mask: set where the pixel is `colour` (or, for a picture that
// has an alpha channel and `byAlpha`, where it is opaque).
QImage MaskOf(const QImage& src, QRgb colour, bool byAlpha) {
  QImage mask(src.size(), QImage::Format_Mono);
  mask.fill(0);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      const QRgb p = src.pixel(x, y);
      // Half-transparent edges are decided at 127: alpha 128 counts as opaque, 127 does not. The
      // colour test ignores the alpha byte.
      const bool set = byAlpha ? qAlpha(p) > 127 : (qAlpha(p) > 127 && (p & 0xFFFFFF) == (colour & 0xFFFFFF));
      if (set) mask.setPixel(x, y, 1);
    }
  return mask;
}

// Paints `brush` where the mask is set, leaving the destination elsewhere.
void BlitMask(QPainter& p, const QImage& mask, int x, int y, QColor brush) {
  for (int my = 0; my < mask.height(); ++my)
    for (int mx = 0; mx < mask.width(); ++mx)
      if (mask.pixelIndex(mx, my)) p.fillRect(x + mx, y + my, 1, 1, brush);
}

}  // namespace

QPixmap CreateDisabledBitmapEx(const QPixmap& original, QColor outlineColor, QColor backColor,
                               QColor highlightColor, QColor shadowColor, bool drawHighlight) {
  const QImage mask =
      MaskOf(original.toImage().convertToFormat(QImage::Format_ARGB32), outlineColor.rgb(), false);
  QPixmap result(original.size());
  result.fill(backColor);
  QPainter p(&result);
  // The highlight goes first so that the shadow wins where the two overlap, leaving just a light
  // rim at the lower right.
  if (drawHighlight) BlitMask(p, mask, 1, 1, highlightColor);
  BlitMask(p, mask, 0, 0, shadowColor);
  return result;
}

void ImageListDrawDisabled(const QPixmap& image, QPainter& canvas, int x, int y, QColor highlightColor,
                           QColor grayColor, bool drawHighlight) {
  const QImage mask = MaskOf(image.toImage().convertToFormat(QImage::Format_ARGB32), 0, true);
  canvas.save();
  if (drawHighlight) BlitMask(canvas, mask, x + 1, y + 1, highlightColor);
  BlitMask(canvas, mask, x, y, grayColor);
  canvas.restore();
}

void KillMessage(QObject* receiver, QEvent::Type type) {
  QCoreApplication::removePostedEvents(receiver, type);
}

bool IsForegroundTask() {
  return QApplication::activeWindow() != nullptr;
}

// The levels must not be empty, since the first is read unconditionally. For 64 against 0x2B (43)
// and 0x55 (85) both distances are 21, and the strict comparison below keeps the lower index.
int NearestIndex(std::uint8_t value, std::span<const std::uint8_t> levels) {
  int best = 0;
  int bestDistance = std::abs(int(value) - int(levels[0]));
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const int distance = std::abs(int(value) - int(levels[i]));
    if (distance < bestDistance) best = int(i), bestDistance = distance;
  }
  return best;
}

namespace {

template <std::size_t N>
std::array<std::uint8_t, 256> TruncTable(const std::uint8_t (&scale)[N]) {
  std::array<std::uint8_t, 256> table{};
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int v = 0; v < 256; ++v) table[v] = std::uint8_t(NearestIndex(std::uint8_t(v), scale));
  return table;
}

constexpr std::uint8_t Scale04[] = {0x00, 0x55, 0xAA, 0xFF};
constexpr std::uint8_t Scale06[] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
constexpr std::uint8_t Scale07[] = {0x00, 0x2B, 0x55, 0x80, 0xAA, 0xD5, 0xFF};
constexpr std::uint8_t Scale08[] = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};

}  // namespace

const std::array<std::uint8_t, 256>& TruncIndex04() {
  static const auto t = TruncTable(Scale04);
  return t;
}
const std::array<std::uint8_t, 256>& TruncIndex06() {
  static const auto t = TruncTable(Scale06);
  return t;
}
const std::array<std::uint8_t, 256>& TruncIndex07() {
  static const auto t = TruncTable(Scale07);
  return t;
}
const std::array<std::uint8_t, 256>& TruncIndex08() {
  static const auto t = TruncTable(Scale08);
  return t;
}

QCursor TmxCursor(int number) {
  if (number == crHand) return QCursor(Qt::PointingHandCursor);
  if (number == crDragHand) return QCursor(Qt::ClosedHandCursor);
  return QCursor(Qt::ArrowCursor);
}

}  // namespace tmx
