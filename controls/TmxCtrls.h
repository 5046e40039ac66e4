// The speed button with its glyph: a window-less push button (flat or framed,
// grouped, with a drop-down menu and auto-repeat) whose picture is cut into
// per-state images kept in image lists shared by size; and the owner-drawn
// colour button.
#pragma once

#include <QAction>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMenu>

namespace tmx {

// Where the controls show a message box; tests replace it.
extern std::function<void(const std::string&)> TmxShowMessage;

// Qt's event loop cannot carry an exception: a failure inside an event
// handler or a timer (a bound, a handler of the program) is shown the way the
// controls show errors, and the event ends there.
template <class F>
void ReportingFailure(F&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    TmxShowMessage(error.what());
  }
}

enum TTmxButtonState { rbsUp, rbsDisabled, rbsDown, rbsExclusive, rbsInactive };
enum TTmxDropDownMenuPos { dmpBottom, dmpRight };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
enum TPopupAlignment { paLeft, paRight, paCenter };

// Images of one size with reusable slots; a deleted slot keeps its picture
// until it is handed out again.
class TGlyphList {
 public:
  TGlyphList(int width, int height) : FWidth(width), FHeight(height) {}
  int Add(const QPixmap& image);
  // The image with the pixels of `maskColour` made transparent.
  int AddMasked(const QPixmap& image, QColor maskColour);
  void Delete(int index);
  const QPixmap& Image(int index) const { return FImages[std::size_t(index)]; }
  int Capacity() const { return int(FImages.size()); }
  int Count() const { return FCount; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

 private:
  int AllocateIndex();
  int FWidth, FHeight;
  std::vector<QPixmap> FImages;
  std::vector<bool> FUsed;
  int FCount = 0;
};

// The process's shared image lists, one per image size.
class TGlyphCache {
 public:
  TGlyphList* GetList(int width, int height);
  // Frees a list that holds no images any more.
  void ReturnList(TGlyphList* list);
  bool Empty() const { return FGlyphLists.empty(); }
  static TGlyphCache* Instance(bool create);
  static void Release();

 private:
  std::vector<std::unique_ptr<TGlyphList>> FGlyphLists;
};

// The picture of a button cut into per-state images (0 up, 1 disabled, 2 down,
// 3 exclusive, 4 inactive; missing ones are made), and the layout of glyph,
// caption and drop-down mark.
class TTmxButtonGlyph {
 public:
  TTmxButtonGlyph();
  ~TTmxButtonGlyph();

  const QPixmap& Glyph() const { return FOriginal; }
  void SetGlyph(const QPixmap& value);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value) { FWordWrap = value; }
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment value) { FAlignment = value; }
  std::function<void()> OnChange;

  void Invalidate();
  int CreateButtonGlyph(TTmxButtonState state);
  const TGlyphList* GlyphList() const { return FGlyphList; }

  // Lays out and draws into `client`; answers the text rectangle. DrawEx
  // draws image `index` of `images` in place of the picture when given.
  QRect DrawEx(QPainter& canvas, const QRect& client, const std::string& caption, TButtonLayout layout,
               int margin, int spacing, bool popupMark, TTmxButtonState state, int textFlags,
               TGlyphList* images, int index);
  QRect Draw(QPainter& canvas, const QRect& client, const std::string& caption, TButtonLayout layout,
             int margin, int spacing, bool popupMark, TTmxButtonState state, int textFlags);
  // The layout alone: glyph point and text rectangle.
  void CalcButtonLayout(QPainter& canvas, const QRect& client, QString& caption, TButtonLayout layout,
                        int margin, int spacing, bool popupMark, int textFlags, QPoint& glyphPos,
                        QRect& textBounds, QSize imageSize = QSize());

  static QRgb MapColor(QRgb colour, QRgb transparent);
  static void DrawPopupMark(QPainter& canvas, int x, int y, bool disabled);

 private:
  void GlyphChanged();
  QSize DrawButtonGlyph(QPainter& canvas, QPoint at, TTmxButtonState state);
  QSize DrawButtonImage(QPainter& canvas, QPoint at, TGlyphList& images, int index, TTmxButtonState state);
  void DrawButtonText(QPainter& canvas, const QString& caption, QRect textBounds, TTmxButtonState state,
                      int textFlags);
  QString MinimizeCaption(QPainter& canvas, const QString& caption, int width) const;

  QPixmap FOriginal;
  TGlyphList* FGlyphList = nullptr;
  std::array<int, 5> FIndexs{-1, -1, -1, -1, -1};
  QRgb FTransparentColor = 0xFF00FF;
  int FNumGlyphs = 1;
  bool FWordWrap = false;
  Qt::Alignment FAlignment = Qt::AlignHCenter;
  std::map<std::pair<const TGlyphList*, int>, QPixmap> FGrayImages;  // inactive copies of list images
};

// Returns the rectangle inside a 3-D button frame drawn by pressed state,
// flatness and style.
QRect DrawButtonFrame(QPainter& canvas, QRect client, bool pressed, bool flat, TButtonStyle style);

// Whether the application's style draws themed buttons: every style but
// the classic one does.
bool VisualStylesActive();

class TTmxSpeedButton : public QWidget {
 public:
  explicit TTmxSpeedButton(QWidget* parent = nullptr);
  ~TTmxSpeedButton() override;

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value);
  bool AllowTimer() const { return FAllowTimer; }
  void SetAllowTimer(bool value);
  bool Down() const { return FDown; }
  void SetDown(bool value);
  QMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(QMenu* value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  bool FlatStandard() const { return FFlatStandard; }
  void SetFlatStandard(bool value);
  const QPixmap& Glyph() const { return FGlyph.Glyph(); }
  void SetGlyph(const QPixmap& value) { FGlyph.SetGlyph(value); }
  int NumGlyphs() const { return FGlyph.NumGlyphs(); }
  void SetNumGlyphs(int value);
  bool GrayedInactive() const { return FInactiveGrayed; }
  void SetGrayedInactive(bool value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value);
  int InitPause() const { return FInitRepeatPause; }
  void SetInitPause(int value) { FInitRepeatPause = value; }
  int RepeatInterval() const { return FRepeatPause; }
  void SetRepeatInterval(int value) { FRepeatPause = value; }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return FMargin; }
  void SetMargin(int value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  bool MarkDropDown() const { return FMarkDropDown; }
  void SetMarkDropDown(bool value);
  TTmxDropDownMenuPos MenuPosition() const { return FMenuPosition; }
  void SetMenuPosition(TTmxDropDownMenuPos value) { FMenuPosition = value; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int value) { FModalResult = value; }
  TButtonStyle Style() const { return FStyle; }
  void SetStyle(TButtonStyle value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  bool WordWrap() const { return FGlyph.WordWrap(); }
  void SetWordWrap(bool value);
  Qt::Alignment Alignment() const { return FGlyph.Alignment(); }
  void SetAlignment(Qt::Alignment value);
  bool ThemedStyle() const { return FThemedStyle; }
  void SetThemedStyle(bool value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  // The action the button shows and runs (nullptr: none). Assigning one
  // takes its state where the button still has its defaults; each later
  // change of the action is taken whole.
  QAction* Action() const { return FAction; }
  void SetAction(QAction* value);
  TTmxButtonState State() const { return FState; }
  bool MouseInControl() const { return FMouseInControl; }

  std::function<void(TTmxSpeedButton*)> OnClick;
  std::function<void(TTmxSpeedButton*)> OnDblClick;
  std::function<void(TTmxSpeedButton*)> OnMouseEnter;
  std::function<void(TTmxSpeedButton*)> OnMouseLeave;

  virtual void Click();
  void ButtonClick();
  bool CheckBtnMenuDropDown();
  void UpdateTracking();
  // The point at which the drop-down menu opens, in client coordinates.
  QPoint MenuPoint() const;

 protected:
  virtual void PaintGlyph(QPainter& canvas, const QRect& rect, TTmxButtonState state, bool drawMark);
  // Takes the state of `sender`: caption, enabled, hint and visibility, the
  // checked state as Down of a grouped button and the icon as an empty
  // glyph. With `checkDefaults` only what the button has not changed from
  // its defaults is taken.
  virtual void ActionChange(QAction* sender, bool checkDefaults);
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void PaintThemed(QPainter& canvas, TTmxButtonState paintState);
  void PaintClassic(QPainter& canvas, TTmxButtonState paintState);
  bool Inside(QPoint p) const { return p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height(); }
  void DoMouseUp(QPoint p);
  bool CheckMenuDropDown(QPoint p, bool manual);
  void TimerExpired();
  void ButtonPressed(int group, TTmxSpeedButton* sender);
  void UpdateExclusive();
  void PrepareGlyph();

  int FGroupIndex = 0;
  TButtonStyle FStyle = bsAutoDetect;
  TTmxButtonGlyph FGlyph;
  bool FDown = false, FDragging = false, FFlat = false, FMouseInControl = false, FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphTop;
  int FSpacing = 1, FMargin = -1, FModalResult = 0;
  bool FTransparent = false, FMarkDropDown = true;
  QPointer<QMenu> FDropDownMenu;
  TTmxDropDownMenuPos FMenuPosition = dmpBottom;
  bool FInactiveGrayed = true, FMenuTracking = false;
  std::unique_ptr<QTimer> FRepeatTimer;
  bool FAllowTimer = false;
  int FInitRepeatPause = 500, FRepeatPause = 100;
  bool FThemedStyle = true;
  TTmxButtonState FState = rbsUp;
  bool FFlatStandard = false;
  std::string FCaption;
  std::unique_ptr<QShortcut> FAccelerator;  // the caption's "&" letter
  QPointer<QAction> FAction;
  QMetaObject::Connection FActionChanged;
};

// An owner-drawn push button in its own back, text and hover colours.
class TTmxColorButton : public QPushButton {
 public:
  explicit TTmxColorButton(QWidget* parent = nullptr);
  QColor BackColor() const { return FBackColor; }
  void SetBackColor(QColor c) { FBackColor = c, update(); }
  QColor ForeColor() const { return FForeColor; }
  void SetForeColor(QColor c) { FForeColor = c, update(); }
  QColor HoverColor() const { return FHoverColor; }
  void SetHoverColor(QColor c) { FHoverColor = c, update(); }
  bool ShowBackColor() const { return FShowBackColor; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool FShowBackColor = true;
  QColor FBackColor, FForeColor, FHoverColor;
};

}  // namespace tmx
