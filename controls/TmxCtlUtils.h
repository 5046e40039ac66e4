// Drawing and window helpers shared by the speed button, the glyphs and the
// calendar: system colours, the parent's image under a transparent control,
// embossed (disabled) pictures, nearest colour levels, the two hand cursors.
#pragma once

#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <array>
#include <cstdint>
#include <span>

class QPainter;
class QWidget;
class QObject;

namespace tmx {

// The system colours the controls draw with, taken from the application's
// palette.
enum class TSysColor {
  BtnFace,
  BtnHighlight,
  BtnShadow,
  BtnText,
  WindowFrame,
  Window,
  HighlightText,
  GrayText
};
QColor SysColor(TSysColor which);

inline int WidthOf(const QRect& r) {
  return r.right() + 1 - r.left();
}
inline int HeightOf(const QRect& r) {
  return r.bottom() + 1 - r.top();
}

// Paints into `dest` (whose origin is the control's top-left corner) what lies
// behind `control`: its parent's background and painting, then the siblings
// before it in the parent's order that overlap it.
void CopyParentImage(QWidget* control, QPainter& dest);

// An embossed picture of the pixels of `outlineColor` in `original`: the mask
// in `highlightColor` one pixel down and right (when `drawHighlight`), then in
// `shadowColor`, on `backColor`.
QPixmap CreateDisabledBitmapEx(const QPixmap& original, QColor outlineColor, QColor backColor,
                               QColor highlightColor, QColor shadowColor, bool drawHighlight);
// Draws the opaque pixels of `image` embossed at (x, y).
void ImageListDrawDisabled(const QPixmap& image, QPainter& canvas, int x, int y, QColor highlightColor,
                           QColor grayColor, bool drawHighlight);

// Removes the next posted event of `type` for `receiver` (all of them: Qt
// keeps no order to pick one by); a pending quit is never lost since quit is
// no posted event of a widget.
void KillMessage(QObject* receiver, QEvent::Type type);
// True when one of this application's windows is the active one.
bool IsForegroundTask();

// The index of the level nearest to `value`, ties to the lower index.
int NearestIndex(std::uint8_t value, std::span<const std::uint8_t> levels);
// Entry v: the index of the level of the scale of 4, 6, 7 or 8 levels nearest
// to the intensity v.
const std::array<std::uint8_t, 256>& TruncIndex04();
const std::array<std::uint8_t, 256>& TruncIndex06();
const std::array<std::uint8_t, 256>& TruncIndex07();
const std::array<std::uint8_t, 256>& TruncIndex08();

// The pointing hand (14000) and the grabbing hand (14001); the arrow for any
// other number.
inline constexpr int crHand = 14000;
inline constexpr int crDragHand = 14001;
QCursor TmxCursor(int number);

}  // namespace tmx
