/*
 * Draws and runs a speed button with glyph, caption, group and drop-down menu, and a push button
 * with its own face colours. Glyph pictures go into lists shared by size in one cache: a
 * TTmxButtonGlyph makes the picture of a state when it is first drawn, keeps its index and gives
 * it back in Invalidate. Mouse events of the speed button change FState, FDown, FDragging and
 * FMouseInControl, paintEvent turns these into the look, and DoMouseUp leads to Click. Buttons of
 * one group reach each other through their common parent. Sizes, colours and picture counts feed
 * the cached pictures, so a change to them has to pass through Invalidate.
 */
#include "controls/TmxCtrls.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <algorithm>

#include "controls/TmxCtlUtils.h"
#include "controls/TmxMessageBox.h"

namespace tmx {

// A replaceable hook: the program can put its own way of showing a message here. TimerExpired uses
// it for errors that have no caller to go to.
std::function<void(const std::string&)> TmxShowMessage = [](const std::string& text) {
  ShowMessageBox(QApplication::activeWindow(), QMessageBox::Warning, QApplication::applicationName(),
                 QString::fromStdString(text));
};

// ---- TGlyphList -----------------------------------------------------------

int TGlyphList::AllocateIndex() {
  const auto it = std::find(FUsed.begin(), FUsed.end(), false);
  int index = int(it - FUsed.begin());
  if (it == FUsed.end()) {
    FImages.emplace_back();
    FUsed.push_back(false);
  }
  FUsed[std::size_t(index)] = true;
  return index;
}

int TGlyphList::Add(const QPixmap& image) {
  const int index = AllocateIndex();
  FImages[std::size_t(index)] = image;
  ++FCount;
  return index;
}

int TGlyphList::AddMasked(const QPixmap& image, QColor maskColour) {
  // QPixmap is implicitly shared, so setting the mask detaches this copy and leaves the caller's
  // picture as it was.
  QPixmap masked = image;
  masked.setMask(image.createMaskFromColor(maskColour, Qt::MaskInColor));
  return Add(masked);
}

void TGlyphList::Delete(int index) {
  // An index out of range or already free is ignored, which keeps FCount equal to the number of
  // used slots.
  if (index < 0 || std::size_t(index) >= FUsed.size() || !FUsed[std::size_t(index)]) return;
  // The picture itself stays in FImages until the slot is taken again; only the mark and the count
  // change.
  FUsed[std::size_t(index)] = false;
  --FCount;
}

// ---- TGlyphCache ----------------------------------------------------------

namespace {
std::unique_ptr<TGlyphCache>& CacheSlot() {
  static std::unique_ptr<TGlyphCache> cache;
  return cache;
}
}  // namespace

// With create false this merely looks: cleanup code uses it so that giving something back does not
// bring a released cache to life again.
TGlyphCache* TGlyphCache::Instance(bool create) {
  auto& slot = CacheSlot();
  if (!slot && create) slot = std::make_unique<TGlyphCache>();
  return slot.get();
}

void TGlyphCache::Release() {
  CacheSlot().reset();
}

// One list serves all glyphs of the same cell size. The newest lists are tried first, and the
// pointer returned stays good while other lists come and go, as the vector holds the lists by
// unique_ptr.
TGlyphList* TGlyphCache::GetList(int width, int height) {
  for (auto it = FGlyphLists.rbegin(); it != FGlyphLists.rend(); ++it)
    if ((*it)->Width() == width && (*it)->Height() == height) return it->get();
  FGlyphLists.push_back(std::make_unique<TGlyphList>(width, height));
  return FGlyphLists.back().get();
}

// A list goes away once its last picture has been deleted. Callers must drop their pointer after
// this, as Invalidate does.
void TGlyphCache::ReturnList(TGlyphList* list) {
  if (!list || list->Count() != 0) return;
  std::erase_if(FGlyphLists, [list](const auto& l) { return l.get() == list; });
}

// ---- TTmxButtonGlyph ------------------------------------------------------

TTmxButtonGlyph::TTmxButtonGlyph() {
  TGlyphCache::Instance(true);
}

TTmxButtonGlyph::~TTmxButtonGlyph() {
  Invalidate();
  // The last glyph to go takes the cache with it. Invalidate has to run first, or this glyph's own
  // pictures would keep the cache from being empty.
  if (TGlyphCache* cache = TGlyphCache::Instance(false); cache && cache->Empty()) TGlyphCache::Release();
}

void TTmxButtonGlyph::SetGlyph(const QPixmap& value) {
  Invalidate();
  FOriginal = value;
  GlyphChanged();
}

void TTmxButtonGlyph::SetNumGlyphs(int value) {
  // Values above 5 are cut to 5, while zero and negative ones are ignored, which keeps FNumGlyphs
  // fit to divide by.
  value = std::min(value, 5);
  if (value > 0 && value != FNumGlyphs) {
    Invalidate();
    FNumGlyphs = value;
  }
}

void TTmxButtonGlyph::GlyphChanged() {
  Invalidate();
  if (FOriginal.height() > 0) {
    // The bottom-left pixel is the picture's transparent colour.
    FTransparentColor = FOriginal.toImage().pixel(0, FOriginal.height() - 1) & 0xFFFFFF;
    // A strip of square pictures tells its own count: 32 by 16 gives 2. More than 5 is taken as
    // one wide picture, so 96 by 16 counts as 1. A width that is no multiple of the height leaves
    // the count as it was.
    if (FOriginal.width() % FOriginal.height() == 0) {
      const int n = FOriginal.width() / FOriginal.height();
      FNumGlyphs = n > 5 ? 1 : n;
    }
  }
  if (OnChange) OnChange();
}

// Gives back the pictures made so far and forgets the list; the next drawing makes them again from
// FOriginal. The indexes go first, because ReturnList only drops a list whose count has reached
// zero.
void TTmxButtonGlyph::Invalidate() {
  for (int& index : FIndexs) {
    if (index != -1 && FGlyphList) FGlyphList->Delete(index);
    index = -1;
  }
  if (TGlyphCache* cache = TGlyphCache::Instance(false)) cache->ReturnList(FGlyphList);
  FGlyphList = nullptr;
}

QRgb TTmxButtonGlyph::MapColor(QRgb colour, QRgb transparent) {
  const QRgb rgb = colour & 0xFFFFFF;
  // These two colours pass unchanged: the transparent one must still match when the mask is made
  // afterwards, and the button face must still blend with the button.
  if (rgb == (transparent & 0xFFFFFF) || rgb == (SysColor(TSysColor::BtnFace).rgb() & 0xFFFFFF))
    return colour;
  // The weights add up to 256, so the shift by 8 divides by their sum and white stays 255. Pure
  // red gives 77 * 255 = 19635, shifted to 76.
  const int l = (77 * qRed(colour) + 150 * qGreen(colour) + 29 * qBlue(colour)) >> 8;
  return qRgb(l, l, l);
}

// Returns the list index of the picture for a state, making it on the first request and keeping it
// in FIndexs; -1 means there is no picture to draw.
int TTmxButtonGlyph::CreateButtonGlyph(TTmxButtonState state) {
  // Without a third picture the down state shares the cache entry of the up state instead of
  // storing the same image twice.
  if (state == rbsDown && FNumGlyphs < 3) state = rbsUp;
  if (FIndexs[state] != -1) return FIndexs[state];
  if (FOriginal.isNull() || FOriginal.width() == 0 || FOriginal.height() == 0) return -1;
  const int w = FOriginal.width() / FNumGlyphs, h = FOriginal.height();
  if (!FGlyphList) FGlyphList = TGlyphCache::Instance(true)->GetList(w, h);
  // A state beyond the pictures supplied falls back to the first one.
  const int source = int(state) < FNumGlyphs ? int(state) : 0;
  auto imageAt = [&](int n) { return FOriginal.copy(n * w, 0, w, h); };
  int index = -1;
  switch (state) {
    case rbsUp:
    case rbsDown:
    case rbsExclusive:
      index = FGlyphList->AddMasked(imageAt(source), QColor(FTransparentColor));
      break;
    case rbsDisabled:
      if (FNumGlyphs > 1) {
        index = FGlyphList->AddMasked(imageAt(1), QColor(FTransparentColor));
      } else {
        // With a single picture the disabled look is made from its black pixels, embossed on the
        // button face; the face colour is then the one masked out, so that the background shows
        // through.
        const QPixmap disabled =
            CreateDisabledBitmapEx(FOriginal, Qt::black, SysColor(TSysColor::BtnFace),
                                   SysColor(TSysColor::BtnHighlight), SysColor(TSysColor::BtnShadow), true);
        index = FGlyphList->AddMasked(disabled.copy(0, 0, w, h), SysColor(TSysColor::BtnFace));
      }
      break;
    case rbsInactive:
      if (FNumGlyphs > 4) {
        index = FGlyphList->AddMasked(imageAt(4), QColor(FTransparentColor));
      } else {
        // RGB32 has no alpha, so the comparison and the gray conversion see plain colours; the
        // mask made afterwards brings the transparency back.
        QImage image = imageAt(0).toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) image.setPixel(x, y, MapColor(image.pixel(x, y), FTransparentColor));
        index = FGlyphList->AddMasked(QPixmap::fromImage(image), QColor(FTransparentColor));
      }
      break;
  }
  FIndexs[state] = index;
  return index;
}

// Shortens each line of a caption that does not wrap until it fits, starting with two characters
// dropped: "Options" becomes "Optio...", then "Opti...". At the narrowest a line is just "...",
// and a line of one character is left alone even if it is too wide.
QString TTmxButtonGlyph::MinimizeCaption(QPainter& canvas, const QString& caption, int width) const {
  if (FWordWrap) return caption;
  QStringList lines = caption.split('\n');
  const QFontMetrics fm = canvas.fontMetrics();
  for (QString& line : lines) {
    const QString full = line;
    for (int k = 2; fm.horizontalAdvance(line) > width && full.size() - k >= 0; ++k)
      line = full.left(full.size() - k) + "...";
  }
  QString joined = lines.join('\n');
  while (joined.endsWith(' ')) joined.chop(1);
  return joined;
}

// Places glyph and text within client. A margin or spacing of -1 means that it is to be worked out
// here. The caption is changed in place to the shortened text, and the caller must draw that one
// for it to match the bounds.
void TTmxButtonGlyph::CalcButtonLayout(QPainter& canvas, const QRect& client, QString& caption,
                                       TButtonLayout layout, int margin, int spacing, bool popupMark,
                                       int textFlags, QPoint& glyphPos, QRect& textBounds, QSize imageSize) {
  const int cw = client.width(), ch = client.height();
  int gw = 0, gh = 0;
  // A picture from an image list, passed as a valid size, takes the place of the button's own
  // glyph in the measurements.
  if (imageSize.isValid() && !imageSize.isEmpty())
    gw = imageSize.width(), gh = imageSize.height();
  else if (!FOriginal.isNull() && FOriginal.width() > 0)
    gw = FOriginal.width() / FNumGlyphs, gh = FOriginal.height();
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  int tw, th;
  if (horizontal) {
    // The text gets what the glyph, the fixed distances and the popup mark leave; a distance of -1
    // counts as nothing at this point because it is not known yet.
    tw = cw - gw - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0) - (popupMark ? 9 : 0);
    th = ch;
  } else {
    tw = cw;
    th = ch - gh - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0);
  }
  tw = std::max(tw, 0), th = std::max(th, 0);
  caption = MinimizeCaption(canvas, caption, tw).left(255);
  QRect text;
  if (!caption.isEmpty()) {
    const int flags = (FWordWrap ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic | Qt::AlignCenter | textFlags;
    text = canvas.boundingRect(QRect(0, 0, tw, 0), flags, caption);
    text.setTopLeft(QPoint(0, 0));
    text.setHeight(std::min(text.height(), th));
    text.setWidth(std::min(text.width(), tw));
  }
  int txw = caption.isEmpty() ? 0 : text.width(), txh = caption.isEmpty() ? 0 : text.height();
  // The popup mark is counted into the text or the glyph here, so that the centring below allows
  // for it.
  if (popupMark) {
    if (gw == 0 || gh == 0 || layout == blGlyphLeft)
      txw += 9;
    else if (gw > 0)
      gw += 6;
  }
  QPoint g, t;
  if (horizontal)
    g.setY(ch / 2 - gh / 2), t.setY(ch / 2 - txh / 2);
  else
    g.setX(cw / 2 - gw / 2), t.setX(cw / 2 - txw / 2);
  // With just one of the two present there is nothing to keep apart, and a spacing would push the
  // single item off centre.
  if (txw == 0 || gw == 0) spacing = 0;
  const int extent = horizontal ? cw : ch;
  const int glyphSize = horizontal ? gw : gh, textSize = horizontal ? txw : txh;
  // Take an extent of 100, a glyph of 16 and a text of 40. With both at -1 the free 44 is split in
  // three: margin and spacing are 14. With a spacing of 4 the margin is 50 - 60 / 2 = 20, so the
  // pair runs from 20 to 80. With a margin of 10 alone the spacing is 37 - 20 = 17, which centres
  // the text in the room after the glyph.
  if (margin == -1) {
    if (spacing == -1) {
      margin = (extent - (glyphSize + textSize)) / 3;
      spacing = margin;
    } else {
      margin = extent / 2 - (glyphSize + textSize + spacing) / 2;
    }
  } else if (spacing == -1) {
    spacing = (extent - (margin + glyphSize)) / 2 - textSize / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      g.setX(margin), t.setX(g.x() + gw + spacing);
      break;
    case blGlyphRight:
      g.setX(cw - margin - gw), t.setX(g.x() - spacing - txw);
      break;
    case blGlyphTop:
      g.setY(margin), t.setY(g.y() + gh + spacing);
      break;
    case blGlyphBottom:
      g.setY(ch - margin - gh), t.setY(g.y() - spacing - txh);
      break;
  }
  // Up to here positions were relative to the client area; the painter needs them with its origin
  // added.
  glyphPos = g + client.topLeft();
  textBounds = QRect(client.topLeft() + t, QSize(txw, txh));
}

QSize TTmxButtonGlyph::DrawButtonGlyph(QPainter& canvas, QPoint at, TTmxButtonState state) {
  const int index = CreateButtonGlyph(state);
  // The default QSize has a width of -1, which DrawEx reads as no picture drawn.
  if (index < 0 || !FGlyphList) return {};
  const QPixmap& image = FGlyphList->Image(index);
  canvas.drawPixmap(at, image);
  return image.size();
}

void TTmxButtonGlyph::DrawButtonText(QPainter& canvas, const QString& caption, QRect textBounds,
                                     TTmxButtonState state, int textFlags) {
  if (caption.isEmpty()) return;
  const int flags = (FWordWrap ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic | Qt::AlignVCenter | textFlags;
  canvas.save();
  // Disabled text is embossed like the pictures: a light copy one pixel down and right, then the
  // dark one over it. In the other states the pen set by the caller is used.
  if (state == rbsDisabled) {
    canvas.setPen(SysColor(TSysColor::BtnHighlight));
    canvas.drawText(textBounds.translated(1, 1), flags, caption);
    canvas.setPen(SysColor(TSysColor::BtnShadow));
  }
  canvas.drawText(textBounds, flags, caption);
  canvas.restore();
}

// A triangle pointing down, made of rows 7, 5, 3 and 1 pixels wide, with y - 1 as its top row.
void TTmxButtonGlyph::DrawPopupMark(QPainter& canvas, int x, int y, bool disabled) {
  auto draw = [&](int dx, int dy, QColor c) {
    canvas.setPen(c);
    canvas.drawLine(x + dx, y - 1 + dy, x + 6 + dx, y - 1 + dy);
    canvas.drawLine(x + 1 + dx, y + dy, x + 5 + dx, y + dy);
    canvas.drawLine(x + 2 + dx, y + 1 + dy, x + 4 + dx, y + 1 + dy);
    canvas.drawPoint(x + 3 + dx, y + 2 + dy);
  };
  canvas.save();
  if (disabled) {
    draw(1, 1, SysColor(TSysColor::BtnHighlight));
    draw(0, 0, SysColor(TSysColor::BtnShadow));
  } else {
    draw(0, 0, SysColor(TSysColor::BtnText));
  }
  canvas.restore();
}

QRect TTmxButtonGlyph::Draw(QPainter& canvas, const QRect& client, const std::string& caption,
                            TButtonLayout layout, int margin, int spacing, bool popupMark,
                            TTmxButtonState state, int textFlags) {
  return DrawEx(canvas, client, caption, layout, margin, spacing, popupMark, state, textFlags, nullptr, -1);
}

QSize TTmxButtonGlyph::DrawButtonImage(QPainter& canvas, QPoint at, TGlyphList& images, int index,
                                       TTmxButtonState state) {
  const QPixmap& image = images.Image(index);
  if (state == rbsDisabled) {
    ImageListDrawDisabled(image, canvas, at.x(), at.y(), SysColor(TSysColor::BtnHighlight),
                          SysColor(TSysColor::BtnShadow), true);
  } else if (state == rbsInactive) {
    // The gray copy is made once per image and kept with the shared images.
    auto found = FGrayImages.find({&images, index});
    if (found == FGrayImages.end()) {
      QImage gray = image.toImage().convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x) {
          const QRgb p = gray.pixel(x, y);
          const QRgb g = MapColor(p, FTransparentColor);
          // MapColor gives an opaque gray, so the pixel's own alpha is put back to keep soft
          // edges.
          gray.setPixel(x, y, qRgba(qRed(g), qGreen(g), qBlue(g), qAlpha(p)));
        }
      found = FGrayImages.emplace(std::make_pair(&images, index), QPixmap::fromImage(gray)).first;
    }
    canvas.drawPixmap(at, found->second);
  } else {
    canvas.drawPixmap(at, image);
  }
  return image.size();
}

QRect TTmxButtonGlyph::DrawEx(QPainter& canvas, const QRect& client, const std::string& caption,
                              TButtonLayout layout, int margin, int spacing, bool popupMark,
                              TTmxButtonState state, int textFlags, TGlyphList* images, int index) {
  // An image list without width or an index outside its capacity is passed over, and the button's
  // own glyph is drawn instead.
  const bool useImages = images && images->Width() > 0 && index >= 0 && index < images->Capacity();
  QString text = QString::fromStdString(caption);
  QPoint glyphPos;
  QRect textBounds;
  // Must come before any drawing: it fixes both positions and shortens text to what is drawn
  // below.
  CalcButtonLayout(canvas, client, text, layout, margin, spacing, popupMark, textFlags, glyphPos, textBounds,
                   useImages ? QSize(images->Width(), images->Height()) : QSize());
  const QSize drawn = useImages ? DrawButtonImage(canvas, glyphPos, *images, index, state)
                                : DrawButtonGlyph(canvas, glyphPos, state);
  DrawButtonText(canvas, text, textBounds, state, textFlags);
  if (popupMark) {
    // The mark follows the picture unless the picture stands left of the text; without a picture
    // it goes by the text, or is centred if there is no text either.
    if (layout != blGlyphLeft && drawn.width() > 0)
      DrawPopupMark(canvas, glyphPos.x() + drawn.width() + 1, glyphPos.y() + drawn.height() / 2,
                    state == rbsDisabled);
    else
      DrawPopupMark(
          canvas, text.isEmpty() ? (client.left() + client.right() + 1 - 7) / 2 : textBounds.right() + 1 + 3,
          textBounds.top() + textBounds.height() / 2, state == rbsDisabled);
  }
  return textBounds;
}

// ---- frames -----------------------------------------------------------------

namespace {

// One 1-pixel 3-D frame; the rectangle shrinks by one.
void Frame3D(QPainter& c, QRect& r, QColor topLeft, QColor bottomRight) {
  c.setPen(topLeft);
  c.drawLine(r.left(), r.bottom(), r.left(), r.top());
  c.drawLine(r.left(), r.top(), r.right(), r.top());
  c.setPen(bottomRight);
  c.drawLine(r.right(), r.top(), r.right(), r.bottom());
  c.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
  r.adjust(1, 1, -1, -1);
}

}  // namespace

// Returns the client area less one pixel on each side, whether one ring or two were drawn, so that
// the content does not shift with the style.
QRect DrawButtonFrame(QPainter& canvas, QRect client, bool pressed, bool flat, TButtonStyle style) {
  const QRect result = client.adjusted(1, 1, -1, -1);
  const bool newStyle = style == bsNew || style == bsAutoDetect;
  const QColor frame = SysColor(TSysColor::WindowFrame), hi = SysColor(TSysColor::BtnHighlight),
               sh = SysColor(TSysColor::BtnShadow), face = SysColor(TSysColor::BtnFace);
  QRect r = client;
  canvas.save();
  if (pressed) {
    if (flat) {
      Frame3D(canvas, r, sh, hi);
    } else if (newStyle) {
      Frame3D(canvas, r, frame, hi);
      Frame3D(canvas, r, sh, face);
    } else {
      Frame3D(canvas, r, frame, frame);
      canvas.setPen(sh);
      canvas.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
      canvas.drawLine(r.left(), r.top(), r.right(), r.top());
    }
  } else if (flat) {
    Frame3D(canvas, r, hi, newStyle ? sh : frame);
  } else if (newStyle) {
    Frame3D(canvas, r, hi, frame);
    Frame3D(canvas, r, face, sh);
  } else {
    Frame3D(canvas, r, frame, frame);
    Frame3D(canvas, r, hi, sh);
  }
  canvas.restore();
  return result;
}

// ---- TTmxSpeedButton ------------------------------------------------------

TTmxSpeedButton::TTmxSpeedButton(QWidget* parent) : QWidget(parent) {
  resize(25, 25);
  // Qt then does not clear the background before painting; the button has to cover its whole area
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FGlyph.OnChange = [this] { update(); };
}

TTmxSpeedButton::~TTmxSpeedButton() = default;

// Makes the picture of the coming state ahead of painting; the index is kept in the glyph, so the
// result is not needed here.
void TTmxSpeedButton::PrepareGlyph() {
  FGlyph.CreateButtonGlyph(!isEnabled() ? rbsDisabled : FFlat ? rbsInactive : rbsUp);
}

void TTmxSpeedButton::SetAllowAllUp(bool value) {
  if (FAllowAllUp == value) return;
  FAllowAllUp = value;
  // The group shares this setting: ButtonPressed copies it from the sender to the siblings.
  UpdateExclusive();
}

void TTmxSpeedButton::SetAllowTimer(bool value) {
  FAllowTimer = value;
  if (!value) FRepeatTimer.reset();
}

void TTmxSpeedButton::SetDown(bool value) {
  // A button without a group cannot stay down.
  if (FGroupIndex == 0) value = false;
  if (value == FDown) return;
  // Where the group must keep one button down, the one that is down cannot be released directly;
  // it goes up when a sibling goes down, through ButtonPressed.
  if (FDown && !FAllowAllUp) return;
  FDown = value;
  if (value) {
    FState = rbsExclusive;
    repaint();
    // Runs after FDown is set, since the siblings look at the sender's FDown to decide whether to
    // go up.
    UpdateExclusive();
  } else {
    FState = rbsUp;
    repaint();
  }
  update();
}

void TTmxSpeedButton::SetDropDownMenu(QMenu* value) {
  FDropDownMenu = value;
  if (FMarkDropDown) update();
}

void TTmxSpeedButton::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  update();
}

void TTmxSpeedButton::SetFlatStandard(bool value) {
  if (FFlatStandard == value) return;
  FFlatStandard = value;
  update();
}

void TTmxSpeedButton::SetNumGlyphs(int value) {
  FGlyph.SetNumGlyphs(std::clamp(value, 1, 5));
  update();
}

void TTmxSpeedButton::SetGrayedInactive(bool value) {
  if (FInactiveGrayed == value) return;
  FInactiveGrayed = value;
  update();
}

void TTmxSpeedButton::SetGroupIndex(int value) {
  if (FGroupIndex == value) return;
  FGroupIndex = value;
  // A button that is down when it joins a group releases the one that was down there.
  UpdateExclusive();
}

void TTmxSpeedButton::SetLayout(TButtonLayout value) {
  FLayout = value, update();
}
void TTmxSpeedButton::SetMargin(int value) {
  // -1 is allowed and means a margin worked out by CalcButtonLayout; anything lower is ignored.
  if (value >= -1 && value != FMargin) FMargin = value, update();
}
void TTmxSpeedButton::SetSpacing(int value) {
  FSpacing = value, update();
}
void TTmxSpeedButton::SetMarkDropDown(bool value) {
  FMarkDropDown = value, update();
}
void TTmxSpeedButton::SetStyle(TButtonStyle value) {
  FStyle = value, update();
}
void TTmxSpeedButton::SetTransparent(bool value) {
  FTransparent = value;
  // A transparent button does not vouch for covering its whole area, so Qt has to prepare the
  // background again.
  setAttribute(Qt::WA_OpaquePaintEvent, !value);
  update();
}
void TTmxSpeedButton::SetWordWrap(bool value) {
  FGlyph.SetWordWrap(value), update();
}
void TTmxSpeedButton::SetAlignment(Qt::Alignment value) {
  FGlyph.SetAlignment(value), update();
}
void TTmxSpeedButton::SetThemedStyle(bool value) {
  FThemedStyle = value, update();
}
void TTmxSpeedButton::SetCaption(const std::string& value) {
  FCaption = value;
  // The caption's accelerator clicks an enabled button.
  const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(value));
  // The old shortcut goes before the new one is made; two live shortcuts on the same key would be
  // ambiguous to Qt and neither would fire normally. "&Open" gives Alt+O, a caption without a
  // mnemonic gives none.
  FAccelerator.reset();
  if (!key.isEmpty()) {
    FAccelerator = std::make_unique<QShortcut>(key, this);
    QObject::connect(FAccelerator.get(), &QShortcut::activated, [this] {
      if (isEnabled()) Click();
    });
  }
  update();
}

void TTmxSpeedButton::SetAction(QAction* value) {
  if (FAction == value) return;
  // Cuts the link to the former action first, so that its later changes no longer reach this
  // button.
  QObject::disconnect(FActionChanged);
  FAction = value;
  if (!value) return;
  FActionChanged = QObject::connect(value, &QAction::changed, this, [this] {
    if (FAction) ActionChange(FAction, false);
  });
  // On linking, the defaults are checked: what the button already has of its own is kept. Later
  // changes of the action pass false and overwrite it.
  ActionChange(value, true);
}

namespace {

// The icon as a glyph: a picture of the icon's size on the glyph's
// transparent colour, so that what the icon leaves empty stays see-through.
QPixmap GlyphOfIcon(const QIcon& icon, const QWidget* widget) {
  const QList<QSize> sizes = icon.availableSizes();
  const int small = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
  const QSize size = sizes.isEmpty() ? QSize(small, small) : sizes.first();
  QPixmap glyph(size);
  // GlyphChanged takes the transparent colour from the bottom-left pixel, which is this fill where
  // the icon leaves that corner empty. A square icon also gives a picture count of 1 there.
  glyph.fill(QColor(0xFF, 0x00, 0xFF));
  QPainter canvas(&glyph);
  canvas.drawPixmap(0, 0, icon.pixmap(size, 1.0));
  return glyph;
}

}  // namespace

// Copies the action's properties to the button. With checkDefaults a caption or tool tip already
// set, a disabled or hidden state and a pressed group button are left alone; without it the action
// wins. The glyph is filled in only when the button has none, in either case.
void TTmxSpeedButton::ActionChange(QAction* sender, bool checkDefaults) {
  if (!checkDefaults || FCaption.empty()) SetCaption(sender->text().toStdString());
  if (!checkDefaults || isEnabled()) setEnabled(sender->isEnabled());
  if (!checkDefaults || toolTip().isEmpty()) setToolTip(sender->toolTip());
  // Only a change is passed on: showing a button that is already meant to
  // show would open a button without a parent as a window of its own.
  if ((!checkDefaults || !isHidden()) && isHidden() == sender->isVisible()) setVisible(sender->isVisible());
  if (FGroupIndex != 0 && !(checkDefaults && FDown)) SetDown(sender->isChecked());
  if (Glyph().isNull() && !sender->icon().isNull()) SetGlyph(GlyphOfIcon(sender->icon(), this));
}

// Tells the siblings of the same group that this one went down.
void TTmxSpeedButton::UpdateExclusive() {
  if (!parentWidget()) return;
  for (QObject* o : parentWidget()->children())
    if (auto* b = dynamic_cast<TTmxSpeedButton*>(o); b && b != this) b->ButtonPressed(FGroupIndex, this);
}

void TTmxSpeedButton::ButtonPressed(int group, TTmxSpeedButton* sender) {
  // Group 0 means no group, so ungrouped buttons do not release each other although their numbers
  // are equal.
  if (group != FGroupIndex || group == 0) return;
  if (sender->FDown && FDown) {
    FDown = false;
    FState = rbsUp;
    update();
  }
  FAllowAllUp = sender->FAllowAllUp;
}

void TTmxSpeedButton::PaintGlyph(QPainter& canvas, const QRect& rect, TTmxButtonState state, bool drawMark) {
  // The standard flat look keeps the picture in colour while the mouse is away, so the state that
  // would gray it is replaced.
  if (FFlatStandard && state == rbsInactive) state = rbsExclusive;
  FGlyph.Draw(canvas, rect, FCaption, FLayout, FMargin, FSpacing, drawMark, state, int(FGlyph.Alignment()));
}

bool VisualStylesActive() {
  return QApplication::style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

void TTmxSpeedButton::paintEvent(QPaintEvent*) {
  // The enabled state is settled here and not in a setter: disabling ends a drag, and enabling
  // again restores the look from FDown, which was kept meanwhile.
  if (!isEnabled()) {
    FState = rbsDisabled;
    FDragging = false;
  } else if (FState == rbsDisabled) {
    FState = FDown && FGroupIndex != 0 ? rbsExclusive : rbsUp;
  }
  // A flat button without the mouse over it is drawn as inactive while FState keeps the real
  // state, which PaintClassic still needs.
  const TTmxButtonState paintState = FFlat && !FMouseInControl ? rbsInactive : FState;
  QPainter canvas(this);
  canvas.setPen(palette().color(QPalette::ButtonText));
  canvas.setFont(font());
  if (FThemedStyle && VisualStylesActive())
    PaintThemed(canvas, paintState);
  else
    PaintClassic(canvas, paintState);
}

// The style's own button: its tool-bar button when flat, else its push
// button, in the pressed, hot or normal state, over the parent's image.
void TTmxSpeedButton::PaintThemed(QPainter& canvas, TTmxButtonState paintState) {
  CopyParentImage(this, canvas);
  const bool pressed = isEnabled() && (paintState == rbsDown || paintState == rbsExclusive);
  const bool hot = isEnabled() && !pressed && FMouseInControl;
  QRect content;
  if (FFlat) {
    QStyleOptionToolButton option;
    option.initFrom(this);
    // The hot and pressed flags set by initFrom are replaced by the button's own tracking, which
    // also covers cases such as an open menu.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Raised | QStyle::State_Sunken);
    option.state |= QStyle::State_AutoRaise;
    if (hot) option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
    if (pressed) option.state |= QStyle::State_Sunken;
    option.subControls = QStyle::SC_ToolButton;
    option.activeSubControls = pressed ? QStyle::SC_ToolButton : QStyle::SC_None;
    option.features = QStyleOptionToolButton::None;
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &canvas, this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    content = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this)
                  .adjusted(frame, frame, -frame, -frame);
  } else {
    QStyleOptionButton option;
    option.initFrom(this);
    // One pixel larger on each side, so the outermost ring of the style's button falls outside the
    // widget.
    option.rect = rect().adjusted(-1, -1, 1, 1);
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Raised | QStyle::State_Sunken);
    option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (hot) option.state |= QStyle::State_MouseOver;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &canvas, this);
    content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  }
  if (pressed) {
    content.translate(1, 0);
    if (FFlat) canvas.setPen(palette().color(QPalette::HighlightedText));
  }
  PaintGlyph(canvas, content, paintState, FMarkDropDown && FDropDownMenu);
}

void TTmxSpeedButton::PaintClassic(QPainter& canvas, TTmxButtonState paintState) {
  QRect r = rect();
  canvas.fillRect(r, SysColor(TSysColor::BtnFace));
  if (FTransparent) CopyParentImage(this, canvas);
  // A flat button gets no frame while the mouse is away, unless it is down in its group, which
  // must stay visible.
  if (paintState != rbsInactive || FState == rbsExclusive)
    r = DrawButtonFrame(canvas, r, FState == rbsDown || FState == rbsExclusive, FFlat, FStyle);
  else
    r.adjust(2, 2, -2, -2);
  if (FState == rbsExclusive && !FTransparent && (!FFlat || paintState == rbsInactive)) {
    canvas.fillRect(r.adjusted(-1, -1, 1, 1), QBrush(SysColor(TSysColor::BtnHighlight), Qt::Dense4Pattern));
  }
  if (FState == rbsDown || FState == rbsExclusive) r.translate(1, 1);
  // Without graying, the real state picks the picture, so a flat button keeps its colours while
  // the mouse is away. A disabled one shows its disabled picture either way.
  PaintGlyph(canvas, r, !FInactiveGrayed || !isEnabled() ? FState : paintState, FMarkDropDown && FDropDownMenu);
}

// Presses the button, opens the menu if there is one, and starts the repeat timer if allowed. The
// click itself comes with the release, in DoMouseUp.
void TTmxSpeedButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) UpdateTracking();
  if (e->button() != Qt::LeftButton || !isEnabled() || FMenuTracking) return;
  if (!FMouseInControl) {
    FMouseInControl = true;
    repaint();
  }
  if (!FDown) {
    FState = rbsDown;
    repaint();
  }
  FDragging = true;
  // Set while the menu runs its own event loop: presses that arrive meanwhile are ignored, and
  // DoMouseUp ends the press without a click.
  FMenuTracking = true;
  if (CheckMenuDropDown(MenuPoint(), false)) {
    // The menu took the release of the mouse, so the press is ended here by hand.
    DoMouseUp(e->position().toPoint());
    KillMessage(this, QEvent::MouseButtonPress);
  }
  FMenuTracking = false;
  if (FAllowTimer) {
    if (!FRepeatTimer) {
      FRepeatTimer = std::make_unique<QTimer>();
      QObject::connect(FRepeatTimer.get(), &QTimer::timeout, [this] { TimerExpired(); });
    }
    // The first pause is separate; TimerExpired switches to the repeat pause from the first tick
    // on.
    FRepeatTimer->start(FInitRepeatPause);
  }
}

void TTmxSpeedButton::mouseMoveEvent(QMouseEvent* e) {
  if (!FDragging) return;
  // Dragging off the button lets it up and dragging back presses it again; a group button that is
  // already down looks the same in both places.
  TTmxButtonState s = FDown ? rbsExclusive : rbsUp;
  if (Inside(e->position().toPoint())) s = FDown ? rbsExclusive : rbsDown;
  if (s != FState) {
    FState = s;
    update();
  }
}

// Ends a press. Released outside, the button returns to its former look without a click. Released
// inside, a group button changes FDown before Click, so that the handler sees the new state.
void TTmxSpeedButton::DoMouseUp(QPoint p) {
  if (!FDragging) return;
  FDragging = false;
  const bool inside = Inside(p);
  if (FGroupIndex == 0) {
    FState = rbsUp;
    FMouseInControl = false;
    if (inside)
      repaint();
    else
      update();
  } else if (inside) {
    SetDown(!FDown);
    if (FDown) repaint();
  } else {
    if (FDown) FState = rbsExclusive;
    repaint();
  }
  if (inside && !FMenuTracking) Click();
  // Comes last: it compares FMouseInControl, which may just have been cleared, with where the
  // pointer really is and reports the difference.
  UpdateTracking();
}

void TTmxSpeedButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && !FMenuTracking) DoMouseUp(e->position().toPoint());
  if (FRepeatTimer) FRepeatTimer->stop();
  if (e->button() == Qt::RightButton) UpdateTracking();
}

void TTmxSpeedButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (FMenuTracking) return;
  // Qt sends the second press of a quick pair as a double click, so it is passed on as a press;
  // otherwise every other fast click would be lost.
  mousePressEvent(e);
  if (FDown && OnDblClick) OnDblClick(this);
}

void TTmxSpeedButton::TimerExpired() {
  FRepeatTimer->setInterval(FRepeatPause);
  // The press still holds the mouse (Qt's implicit grab, which mouseGrabber()
  // does not report) and the pointer is over the button.
  if (FState == rbsDown && FDragging) {
    // A failed click is shown once: the repeats stop with it.
    try {
      Click();
    } catch (const std::exception& error) {
      FRepeatTimer->stop();
      TmxShowMessage(error.what());
    }
  }
}

void TTmxSpeedButton::enterEvent(QEnterEvent*) {
  // A mouse passing over a window of another program lights nothing.
  if (!isEnabled() || FMouseInControl || !IsForegroundTask()) return;
  FMouseInControl = true;
  if (FFlat) repaint();
  if (OnMouseEnter) OnMouseEnter(this);
}

void TTmxSpeedButton::leaveEvent(QEvent*) {
  // During a drag the mouse still belongs to this button; DoMouseUp catches up through
  // UpdateTracking once it ends.
  if (!FMouseInControl || !isEnabled() || FDragging) return;
  FMouseInControl = false;
  if (FFlat) repaint();
  if (OnMouseLeave) OnMouseLeave(this);
}

void TTmxSpeedButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    PrepareGlyph();
    UpdateTracking();
  } else if (e->type() == QEvent::PaletteChange) {
    // The made pictures contain palette colours, such as those of the embossed disabled one, so
    // they have to be built again.
    FGlyph.Invalidate();
  }
  if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(e);
}

void TTmxSpeedButton::showEvent(QShowEvent* e) {
  UpdateTracking();
  QWidget::showEvent(e);
}

void TTmxSpeedButton::UpdateTracking() {
  // Asking for the widget under the pointer matters where another widget covers the button: the
  // rectangle alone would still call it inside.
  const bool inside = isEnabled() && isVisible() && rect().contains(mapFromGlobal(QCursor::pos())) &&
                      QApplication::widgetAt(QCursor::pos()) == this && IsForegroundTask();
  if (inside == FMouseInControl) return;
  FMouseInControl = inside;
  if (FFlat) inside ? repaint() : update();
  if (inside && OnMouseEnter) OnMouseEnter(this);
  if (!inside && OnMouseLeave) OnMouseLeave(this);
}

// Gives the menu's corner in the button's own coordinates, which CheckMenuDropDown maps to the
// screen. Below a 25 by 25 button reading left to right it is (-1, 25), beside it (25, -1).
QPoint TTmxSpeedButton::MenuPoint() const {
  if (!FDropDownMenu) return {0, 0};
  const Qt::LayoutDirection dir = FDropDownMenu->layoutDirection();
  const TPopupAlignment align = dir == Qt::RightToLeft ? paRight : paLeft;
  if (FMenuPosition == dmpBottom) {
    if (align == paLeft) return {-1, height()};
    if (align == paRight) return {width() + 1, height()};
    return {width() / 2, height()};
  }
  if (align == paLeft) return {width(), -1};
  if (align == paRight) return {-1, -1};
  return {width() / 2, height()};
}

bool TTmxSpeedButton::CheckMenuDropDown(QPoint p, bool manual) {
  if (!FDropDownMenu) return false;
  (void)manual;  // a Qt menu always pops up when asked; there is no automatic mode to honour
  // Blocks until the menu is closed, so the caller goes on only after the choice has been made.
  FDropDownMenu->exec(mapToGlobal(p));
  return true;
}

bool TTmxSpeedButton::CheckBtnMenuDropDown() {
  return CheckMenuDropDown(MenuPoint(), true);
}

void TTmxSpeedButton::Click() {
  // The dialog is closed with the result first, and the handler or action below still runs after
  // that.
  if (auto* dialog = dynamic_cast<QDialog*>(window()); dialog && FModalResult != 0)
    dialog->done(FModalResult);
  // The button's own click handler runs in place of its action.
  if (OnClick)
    OnClick(this);
  else if (FAction)
    FAction->trigger();
}

// Plays a click without the mouse, for instance from code: it shows the button pressed for a
// moment and then clicks. A button with a menu, or one whose menu is open, does nothing.
void TTmxSpeedButton::ButtonClick() {
  if (FMenuTracking || !isEnabled() || FDropDownMenu) return;
  if (!FDown) {
    FState = rbsDown;
    repaint();
  }
  QElapsedTimer pause;
  pause.start();
  // Waits 20 ms without running the event loop, so that the pressed look painted by repaint can be
  // seen and no other event gets in between.
  while (pause.elapsed() < 20) {
  }
  try {
    if (FGroupIndex == 0) Click();
  } catch (...) {
    FState = rbsUp;
    update();
    throw;
  }
  FState = rbsUp;
  if (FGroupIndex != 0) {
    SetDown(!FDown);
    Click();
  } else {
    repaint();
  }
}

// ---- TTmxColorButton ------------------------------------------------------

TTmxColorButton::TTmxColorButton(QWidget* parent)
    : QPushButton(parent),
      FBackColor(SysColor(TSysColor::BtnFace)),
      FForeColor(SysColor(TSysColor::BtnText)),
      FHoverColor(SysColor(TSysColor::BtnFace)) {}

// The hover colour shows while the mouse is over the button; the flag is all that changes, and the
// painting follows from it.
void TTmxColorButton::enterEvent(QEnterEvent* e) {
  FShowBackColor = false;
  update();
  QPushButton::enterEvent(e);
}

void TTmxColorButton::leaveEvent(QEvent* e) {
  FShowBackColor = true;
  update();
  QPushButton::leaveEvent(e);
}

void TTmxColorButton::paintEvent(QPaintEvent*) {
  QPainter c(this);
  QRect r = rect();
  const bool selected = isDown();
  if (hasFocus() || isDefault()) {
    c.setPen(SysColor(TSysColor::WindowFrame));
    // QPainter draws an outline one pixel beyond the rectangle's width and height, so the last row
    // and column are taken off to stay inside.
    c.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  if (selected) {
    c.setPen(SysColor(TSysColor::BtnShadow));
    c.setBrush(SysColor(TSysColor::BtnFace));
    c.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    // Moves the face one pixel down and right, which gives the pressed look.
    r.translate(1, 1);
  } else {
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = r;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &c, this);
  }
  // Covers the inside of the panel drawn before, leaving a two-pixel rim of it as the frame.
  c.fillRect(r.adjusted(2, 2, -2, -2), FShowBackColor ? FBackColor : FHoverColor);
  if (!isEnabled()) {
    c.setPen(SysColor(TSysColor::GrayText));
    const QSize t = fontMetrics().size(0, text());
    c.drawText(QPoint((r.width() - t.width()) / 2, (r.height() - t.height()) / 2 + fontMetrics().ascent()),
               text());
  } else {
    c.setPen(FForeColor);
    c.drawText(r.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text());
  }
  if (hasFocus() && isDefault()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(4, 4, -4, -4);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &c, this);
  }
}

}  // namespace tmx
