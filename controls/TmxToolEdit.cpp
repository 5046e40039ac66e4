/*
 * Implements a line edit with a button inside its right edge and an optional popup, and on top of
 * it a masked date edit that uses a calendar popup or a modal dialog. A button click or the click
 * key runs EditButtonClick, then ButtonClick, which opens or closes the popup. On closing, the
 * popup's value passes through AcceptPopup, which may change or veto it, and then AcceptValue,
 * which writes the text. FPopupVisible ties this together: it routes keys to the calendar and
 * decides whether a text change is reported at once. Event handlers run their work inside
 * ReportingFailure.
 */
#include "controls/TmxToolEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <cmath>

#include "controls/TmxCtlUtils.h"
#include "controls/TmxPickDate.h"
#include "controls/TmxResConst.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"

namespace tmx {

// ---- TPopupWindow -------------------------------------------------------------

TPopupWindow::TPopupWindow(TCustomComboEdit* editor)
    : QWidget(editor, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FEditor(editor) {
  // The popup must not take activation or focus: the keyboard stays with the edit, which forwards
  // the calendar keys, and losing the focus would make the edit close the popup.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  QWidget::hide();
}

// Only passes the request on. The hiding and the taking over of the value happen in the editor's
// PopupCloseUp, which SetPopup installs as the handler.
void TPopupWindow::CloseUp(bool Accept) {
  if (OnCloseUp) OnCloseUp(this, Accept);
}

void TPopupWindow::Show(QPoint Origin) {
  move(Origin);
  QWidget::show();
}

void TPopupWindow::Hide() {
  QWidget::hide();
}

void TPopupWindow::mouseReleaseEvent(QMouseEvent* e) {
  // A release inside the popup's rectangle accepts, one outside it cancels.
  if (e->button() == Qt::LeftButton)
    ReportingFailure([&] { CloseUp(rect().contains(e->position().toPoint())); });
}

// ---- TEditButton ---------------------------------------------------------------

TEditButton::TEditButton(TCustomComboEdit* editor, QWidget* parent)
    : TTmxSpeedButton(parent), FEditor(editor) {}

void TEditButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // Has to be read before the close below, which clears the visible state. It makes Click ignore
    // the click that completes this press; otherwise pressing the button on an open popup would
    // close it and open it again.
    FNoAction = FEditor->FPopup && FEditor->PopupVisible();
    if (!FEditor->PopupVisible() && FEditor->focusPolicy() != Qt::NoFocus && !FEditor->hasFocus())
      FEditor->setFocus(Qt::MouseFocusReason);
    if (FEditor->PopupVisible()) ReportingFailure([&] { FEditor->PopupCloseUp(FEditor->FPopup, FStandart); });
  }
  TTmxSpeedButton::mousePressEvent(e);
}

void TEditButton::Click() {
  // Swallows one click only; the flag is reset so that the next click opens the popup as usual.
  if (FNoAction) {
    FNoAction = false;
    return;
  }
  ReportingFailure([&] { TTmxSpeedButton::Click(); });
}

void TEditButton::paintEvent(QPaintEvent* e) {
  TTmxSpeedButton::paintEvent(e);
  // The classic look's inner edge toward the edit; a themed button has its own.
  if (State() == rbsDown || VisualStylesActive()) return;
  QPainter c(this);
  c.setPen(SysColor(TSysColor::BtnFace));
  c.drawLine(0, 0, 0, height() - 1);
  c.setPen(SysColor(TSysColor::BtnHighlight));
  c.drawLine(1, 1, 1, height() - 2);
}

// ---- TCustomComboEdit ------------------------------------------------------------

TCustomComboEdit::TCustomComboEdit(QWidget* parent) : QLineEdit(parent) {
  FBtnControl = new QWidget(this);
  // The height of 17 is the edit's 21 less the 2 pixels that UpdateBtnBounds leaves free above and
  // below inside a frame.
  FBtnControl->resize(21, 17);
  FButton = new TEditButton(this, FBtnControl);
  FButton->resize(FBtnControl->size());
  FButton->OnClick = [this](TTmxSpeedButton*) { EditButtonClick(); };
  resize(width(), 21);
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
  UpdateBtnBounds();
}

TCustomComboEdit::~TCustomComboEdit() {
  // The button is a Qt child and is destroyed later, by the QWidget destructor. Its handler
  // captures this object, so it is detached before the object's own parts go.
  FButton->OnClick = nullptr;
}

// Takes ownership: the previous popup is deleted, and null leaves the edit without one.
void TCustomComboEdit::SetPopup(TPopupWindow* popup) {
  delete FPopup;
  FPopup = popup;
  if (FPopup) FPopup->OnCloseUp = [this](TPopupWindow* sender, bool accept) { PopupCloseUp(sender, accept); };
}

void TCustomComboEdit::SetButtonWidth(int Value) {
  if (Value == FButton->width()) return;
  // Visibility is settled before the size test, so a width of 0 or 1 hides the button, while a
  // width not below the edit's own leaves the button's size as it was.
  FBtnControl->setVisible(Value > 1);
  if (Value < width()) {
    FBtnControl->resize(Value, FBtnControl->height());
    FButton->resize(Value, FButton->height());
    UpdateBtnBounds();
    // The ellipsis picture is computed from the button width, so it has to be drawn again.
    RecreateGlyph();
  }
}

void TCustomComboEdit::SetDirectInput(bool v) {
  FDirectInput = v;
  ApplyReadOnly();
}

void TCustomComboEdit::SetReadOnly(bool v) {
  FReadOnly = v;
  ApplyReadOnly();
}

void TCustomComboEdit::SetGlyph(const QPixmap& v) {
  FButton->SetGlyph(v);
  // With this kind RecreateGlyph leaves the picture alone, so a later width change does not
  // replace it.
  FGlyphKind = gkCustom;
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind Value) {
  if (FGlyphKind == Value) return;
  FGlyphKind = Value;
  RecreateGlyph();
  // Widens the button to one glyph plus 6 pixels but never narrows it. The date picture, 28 wide
  // with 2 glyphs, asks for 28 / 2 + 6 = 20, so a button of 21 keeps its width.
  if (FGlyphKind == gkDefault && !FButton->Glyph().isNull())
    SetButtonWidth(std::max(ButtonWidth(), FButton->Glyph().width() / FButton->NumGlyphs() + 6));
  else if (FGlyphKind == gkDropDown)
    SetButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// The caller's number counts only for a custom glyph; the built-in pictures have a fixed number of
// glyphs.
void TCustomComboEdit::SetNumGlyphs(int Value) {
  switch (FGlyphKind) {
    case gkDropDown:
    case gkEllipsis:
      FButton->SetNumGlyphs(1);
      break;
    case gkDefault:
      FButton->SetNumGlyphs(FDefNumGlyphs);
      break;
    case gkCustom:
      FButton->SetNumGlyphs(Value);
      break;
  }
}

void TCustomComboEdit::RecreateGlyph() {
  switch (FGlyphKind) {
    case gkDefault:
      FButton->SetGlyph(GetDefaultBitmap());
      FButton->SetNumGlyphs(FDefNumGlyphs);
      break;
    case gkDropDown: {
      QPixmap arrow(7, 4);
      arrow.fill(Qt::transparent);
      QPainter p(&arrow);
      TTmxButtonGlyph::DrawPopupMark(p, 0, 1, false);
      FButton->SetGlyph(arrow);
      FButton->SetNumGlyphs(1);
      break;
    }
    case gkEllipsis: {
      // Three 2-pixel dots are centred with a gap of 1 to 3 pixels. A button 21 wide gives w = 15,
      // a gap of 9 / 2 = 4 limited to 3, and x = 3 / 2 = 1, so the dots start at 1, 6 and 11.
      const int w = std::max(1, ButtonWidth() - 6);
      QImage image(w, 4, QImage::Format_RGB32);
      image.fill(Qt::white);
      const int dot = 2;
      const int gap = std::clamp((w - 3 * dot) / 2, 1, 3);
      const int x = (w - 3 * dot - 2 * gap) / 2;
      QPainter p(&image);
      for (int i = 0; i < 3; ++i) p.fillRect(x + i * (gap + dot), 1, dot, dot, Qt::black);
      p.end();
      FButton->SetGlyph(QPixmap::fromImage(image));
      FButton->SetNumGlyphs(1);
      break;
    }
    case gkCustom:
      break;
  }
}

// Places the button at the right edge, 2 pixels inside a frame if there is one: an edit of 121 x
// 21 with a button 21 wide puts it at x = 98 with height 17.
void TCustomComboEdit::UpdateBtnBounds() {
  if (hasFrame())
    FBtnControl->setGeometry(width() - FButton->width() - 2, 2, FButton->width(), height() - 4);
  else
    FBtnControl->setGeometry(width() - FButton->width(), 0, FButton->width(), height());
  FButton->resize(FBtnControl->size());
  // Keeps the text from running under the button; a hidden button gives the space back.
  setTextMargins(0, 0, FBtnControl->isVisible() ? FBtnControl->width() : 0, 0);
}

void TCustomComboEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  // The smallest height that fits a line of text and the frame: a font height of 16 and a frame
  // width of 1 give 16 + 4 + 1 = 21.
  const int minimum = fontMetrics().height() + 4 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1;
  if (height() < minimum) {
    // This resize brings another resize event, which passes the test and places the button, so
    // nothing more is done for the current one.
    resize(width(), minimum);
    return;
  }
  UpdateBtnBounds();
}

void TCustomComboEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) FButton->setEnabled(isEnabled());
  // Qt does not hand the layout direction down to a child that is a window, so the popup has to be
  // told.
  if (e->type() == QEvent::LayoutDirectionChange && FPopup) FPopup->setLayoutDirection(layoutDirection());
  QLineEdit::changeEvent(e);
}

void TCustomComboEdit::SelectAll() {
  if (FDirectInput) selectAll();
}

// The button and the click key both come through here, so a read-only edit ignores both.
void TCustomComboEdit::EditButtonClick() {
  if (!FReadOnly) ButtonClick();
}

void TCustomComboEdit::ButtonClick() {
  // The handler runs first, and FPopup is read only afterwards, so a popup that the handler
  // installs or removes is taken into account.
  if (OnButtonClick) OnButtonClick(this);
  if (!FPopup) return;
  if (FPopupVisible)
    PopupCloseUp(FPopup, true);
  else
    PopupDropDown(true);
}

// Places the popup below the edit, or above it when it would pass the bottom of the screen: with a
// screen height of 768, an edit at y = 700 of height 21 and a popup of height 124, 721 + 124 is
// too much, so y becomes 576. The value is loaded before the popup is shown. Nothing happens if
// there is no popup, the edit is read-only or the popup is already open.
void TCustomComboEdit::PopupDropDown(bool DisableEdit) {
  if (!FPopup || GetReadOnly() || FPopupVisible) return;
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                        : QRect(0, 0, 1024, 768);
  const QPoint p = mapToGlobal(QPoint(0, 0));
  const int pw = FPopup->width(), ph = FPopup->height();
  int y = p.y() + height();
  if (y + ph > screen.height()) y = p.y() - ph;
  int x;
  if (FPopupAlign == epaRight) {
    // Lines up the right edges. An edit 121 wide at x = 50 with a popup 187 wide gives 50 - 66 =
    // -16, which is off the screen, so the left edges are lined up instead, at 50.
    x = p.x() - (pw - width());
    if (x < 0) x += pw - width();
  } else {
    x = p.x();
    if (x + pw > screen.width()) x = p.x() - (pw - width());
  }
  if (x < 0)
    x = 0;
  else if (x + pw > screen.width())
    x = screen.width() - pw;
  const std::string text = Text();
  // Empty text is passed as Null, which the date edit turns into today's date.
  SetPopupValue(text.empty() ? Variant::Null() : Variant(text));
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
  ShowPopup(QPoint(x, y));
  FPopupVisible = true;
  // Goes straight to QLineEdit so that FReadOnly keeps the user's setting; PopupCloseUp calls
  // ApplyReadOnly afterwards.
  if (DisableEdit) QLineEdit::setReadOnly(true);
}

void TCustomComboEdit::ShowPopup(QPoint Origin) {
  FPopup->Show(Origin);
  // The popup has no focus of its own, and a press on something that takes no focus would not
  // reach focusOutEvent. Filtering the whole application lets eventFilter see such presses;
  // HidePopup removes the filter again.
  qApp->installEventFilter(this);
}

void TCustomComboEdit::HidePopup() {
  qApp->removeEventFilter(this);
  FPopup->Hide();
}

bool TCustomComboEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && FPopupVisible) {
    // Qt also delivers a press to the QWindow, which is not a widget; the cast gives null for it
    // and it is ignored.
    auto* widget = dynamic_cast<QWidget*>(watched);
    // Presses on the edit, its button and the popup are left out because their own handlers decide
    // what to do. Any other widget cancels the popup and still receives its press.
    const bool ours = widget && (widget == this || widget == FPopup || widget == FButton ||
                                 widget == FBtnControl || FPopup->isAncestorOf(widget));
    if (widget && !ours) ReportingFailure([&] { PopupCloseUp(FPopup, false); });
  }
  return QLineEdit::eventFilter(watched, event);
}

// Reads the value, hides the popup, restores focus and read-only state, and only then offers the
// value for acceptance. Does nothing when the popup is not open, so callers need not check.
void TCustomComboEdit::PopupCloseUp(TPopupWindow*, bool Accept) {
  if (!FPopup || !FPopupVisible) return;
  // Clears the flag when the method is left, also by an exception from a handler, so the edit
  // cannot stay stuck in the open state.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{FPopupVisible};
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  Variant value = GetPopupValue();
  HidePopup();
  try {
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
  } catch (...) {
  }
  ApplyReadOnly();
  update();
  // The order matters: AcceptPopup takes the value by reference and may replace it, and
  // EditCanModify is asked only if the value was not vetoed.
  if (Accept && AcceptPopup(value) && EditCanModify()) {
    AcceptValue(value);
    if (hasFocus()) selectAll();
  }
}

Variant TCustomComboEdit::GetPopupValue() {
  return FPopup ? FPopup->GetValue() : Variant(std::string());
}

void TCustomComboEdit::SetPopupValue(const Variant& Value) {
  if (FPopup) FPopup->SetValue(Value);
}

bool TCustomComboEdit::AcceptPopup(Variant&) {
  return true;
}

void TCustomComboEdit::AcceptValue(const Variant& Value) {
  const std::string text = Value.AsString();
  if (Text() != text) {
    SetText(text);
    // Comes after the text because QLineEdit::setText clears the modified flag.
    setModified(true);
    UpdatePopupVisible();
    DoChange();
  }
}

void TCustomComboEdit::DoChange() {
  if (OnChange) OnChange(this);
}

// While the popup is open, text changes go to PopupChange instead of OnChange; AcceptValue makes
// the final report itself.
void TCustomComboEdit::Change() {
  if (FPopupVisible)
    PopupChange();
  else
    DoChange();
}

void TCustomComboEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  // The keypad flag is removed so that a key matches the shortcut wherever it is pressed. Setting
  // Key to 0 tells HandleKeyPress that the key is used up.
  if (QKeySequence(QKeyCombination(Shift & ~Qt::KeypadModifier, Qt::Key(Key))) == FClickKey &&
      ButtonWidth() > 0) {
    EditButtonClick();
    Key = 0;
  }
}

// An override swallows a character by setting it to null; here it passes through unchanged.
void TCustomComboEdit::KeyPress(QChar&) {}

void TCustomComboEdit::keyPressEvent(QKeyEvent* e) {
  ReportingFailure([&] { HandleKeyPress(e); });
}

void TCustomComboEdit::HandleKeyPress(QKeyEvent* e) {
  const int key0 = e->key();
  // Ctrl+Tab and Ctrl+Enter belong to the window.
  if ((e->modifiers() & Qt::ControlModifier) &&
      (key0 == Qt::Key_Tab || key0 == Qt::Key_Return || key0 == Qt::Key_Enter)) {
    e->ignore();
    return;
  }
  // With an open popup, Enter accepts its value and Esc cancels.
  if (key0 == Qt::Key_Return || key0 == Qt::Key_Enter || key0 == Qt::Key_Escape) {
    if (FPopupVisible) {
      PopupCloseUp(FPopup, key0 != Qt::Key_Escape);
      e->accept();
    } else {
      e->ignore();  // the window's default button or its Esc handling
    }
    return;
  }
  int key = key0;
  KeyDown(key, e->modifiers());
  if (key == 0) {
    e->accept();
    return;
  }
  // Only a null result has an effect. Any other character written by KeyPress is not typed,
  // because the original event goes on to QLineEdit.
  if (!e->text().isEmpty()) {
    QChar ch = e->text().at(0);
    KeyPress(ch);
    if (ch.isNull()) {
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void TCustomComboEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && FPopup) {
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    // Without the focus the press is dropped, so no cursor is placed in the edit.
    if (!hasFocus()) return;
    if (FPopupVisible) ReportingFailure([&] { PopupCloseUp(FPopup, false); });
  }
  QLineEdit::mousePressEvent(e);
}

void TCustomComboEdit::focusInEvent(QFocusEvent* e) {
  FFocused = true;
  QLineEdit::focusInEvent(e);
  // A mouse click is left out so that it can place the cursor; selecting everything would undo
  // that.
  if (e->reason() != Qt::MouseFocusReason) SelectAll();
}

void TCustomComboEdit::focusOutEvent(QFocusEvent* e) {
  FFocused = false;
  // Showing the popup never takes the focus; any other loss closes it.
  if (!(FPopup && QApplication::activeWindow() == FPopup))
    ReportingFailure([&] { PopupCloseUp(FPopup, false); });
  QLineEdit::focusOutEvent(e);
}

// ---- TCustomDateEdit ------------------------------------------------------------

namespace {

// The shared picture of the date button: two 14 x 12 glyphs (normal and
// disabled) of a small calendar sheet.
const QPixmap& DefaultDateBitmap() {
  // Kept for the whole process: a pixmap must not outlive the application
  // object, which a static object's destructor would.
  static const QPixmap* bitmap = [] {
    QImage image(28, 12, QImage::Format_RGB32);
    image.fill(QColor(0xFF00FF));
    QPainter p(&image);
    // The glyphs lie side by side at x = 0 and x = 14, the second in gray. In each, the dots sit
    // 3, 5, 7 and 9 pixels from its left edge on rows 6 and 8.
    for (int i = 0; i < 2; ++i) {
      const QColor ink = i == 0 ? QColor(Qt::black) : QColor(Qt::gray);
      const int x0 = i * 14;
      p.fillRect(x0 + 1, 1, 12, 10, Qt::white);
      p.setPen(ink);
      p.drawRect(x0 + 1, 1, 11, 9);
      p.fillRect(x0 + 1, 1, 12, 3, i == 0 ? QColor(Qt::darkRed) : QColor(Qt::gray));
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) p.drawPoint(x0 + 3 + c * 2, 6 + r * 2);
    }
    return new QPixmap(QPixmap::fromImage(image));
  }();
  return *bitmap;
}

// Cuts off the fraction, which holds the time of day, leaving a whole day.
TDateTime Today() {
  return std::trunc(tmx::Date());
}

}  // namespace

TCustomDateEdit::TCustomDateEdit(QWidget* parent) : TCustomComboEdit(parent) {
  FTitle = TmxLoadStr(SDateDlgTitle);
  // Set before CreateCalendarPopup, which colours the new popup with it.
  FPopupColor = SysColor(TSysColor::BtnFace);
  SetDefNumGlyphs(2);  // the date bitmap holds the normal and the disabled glyph
  UpdateFormat();
  CreateCalendarPopup();
  SetGlyphKind(gkDefault);
}

TCustomDateEdit::~TCustomDateEdit() {
  // Deletes the popup while the date edit's members still exist, not later together with the other
  // Qt children.
  SetPopup(nullptr);
}

// A new popup knows none of the stored settings, so the colour and the calendar options are
// applied again each time.
void TCustomDateEdit::CreateCalendarPopup() {
  SetPopup(CreatePopupCalendar(this, layoutDirection(), FMinDate, FMaxDate));
  SetPopupColor(FPopupColor);
  UpdatePopup();
}

QPixmap TCustomDateEdit::GetDefaultBitmap() {
  return DefaultDateBitmap();
}

bool TCustomDateEdit::FourDigitYearHere() const {
  return FYearDigits == dyFour || (FYearDigits == dyDefault && FourDigitYear());
}

// Takes only the order of the parts from the system's short format. Day and month always have two
// digits, so that the formatted text fits the positions of the mask.
void TCustomDateEdit::UpdateFormat() {
  const bool four = FourDigitYearHere();
  switch (GetDateOrder(TFormatSettings::Default().ShortDateFormat)) {
    case doMDY:
      FDateFormat = four ? "MM/DD/YYYY" : "MM/DD/YY";
      break;
    case doDMY:
      FDateFormat = four ? "DD/MM/YYYY" : "DD/MM/YY";
      break;
    case doYMD:
      FDateFormat = four ? "YYYY/MM/DD" : "YY/MM/DD";
      break;
  }
}

// Builds three fields separated by semicolons: the pattern, a fixed 1 and the blank character.
// Day-first and month-first dates share one pattern, and with two-digit years all three orders do.
std::string TCustomDateEdit::GetDateMask() const {
  std::string mask;
  if (FourDigitYearHere())
    mask = GetDateOrder(TFormatSettings::Default().ShortDateFormat) == doYMD ? "!9999/99/99;1;"
                                                                             : "!99/99/9999;1;";
  else
    mask = "!99/99/99;1;";
  return mask + QString(FBlanksChar).toStdString();
}

namespace {
// The edit mask in Qt's language: optional digits, the locale's separator as
// a literal, the blank character.
QString QtMask(const std::string& mask) {
  // Drops the leading '!' and the middle field. With '.' as separator and '_' as blank,
  // "!99/99/9999;1;_" becomes "99.99.9999;_".
  const std::size_t end = mask.find(';');
  QString body = QString::fromStdString(mask.substr(1, end - 1));
  body.replace('/', QChar(DateSeparatorChar()));
  const QString blank = QString::fromStdString(mask.substr(mask.rfind(';') + 1));
  return body + ";" + (blank.isEmpty() ? QString(" ") : blank);
}
}  // namespace

void TCustomDateEdit::UpdateMask() {
  // Read while the text still matches the old format; after UpdateFormat the same text could be
  // read with day and month swapped.
  const TDateTime date = GetDate();
  const std::string oldFormat = FDateFormat;
  UpdateFormat();
  const QString mask = QtMask(GetDateMask());
  // The format is compared too, because MM/DD/YY and DD/MM/YY have the same mask.
  if (mask != inputMask() || oldFormat != FDateFormat) {
    setInputMask(QString());
    setInputMask(mask);
  }
  UpdatePopup();
  SetDate(date);
}

std::string TCustomDateEdit::FormatDate(TDateTime d) const {
  return FormatDateTime(FDateFormat, d);
}

// Empty or unreadable text gives today or NullDate, depending on FDefaultToday. With the default
// of today the result does not show whether anything was typed; TextStored does.
TDateTime TCustomDateEdit::GetDate() const {
  const TDateTime deflt = FDefaultToday ? tmx::Date() : NullDate;
  return StrToDateFmtDef(FDateFormat, Text(), deflt);
}

// True when something other than blanks and separators is shown: "1 /  /" counts as an entry, "  /
// /" does not.
bool TCustomDateEdit::TextStored() const {
  const QString text = displayText();
  for (QChar c : text) {
    if (c.unicode() > 255) return true;
    if (!(c.isNull() || c == ' ' || c == QChar(DateSeparatorChar()) || c == FBlanksChar)) return true;
  }
  return false;
}

void TCustomDateEdit::SetDate(TDateTime Value) {
  if (!ValidDate(Value) || Value == NullDate) Value = FDefaultToday ? tmx::Date() : NullDate;
  const TDateTime before = GetDate();
  TestDateBetween(Value);
  if (Value == NullDate) {
    setText(QString());
    setCursorPosition(0);  // typing starts at the first blank position
  } else {
    SetText(FormatDate(Value));
  }
  // The flag follows the date, not the text, so writing the same date again leaves it false.
  // AcceptValue relies on this to report real changes only.
  setModified(GetDate() != before);
}

void TCustomDateEdit::TestDateBetween(TDateTime& Value) const {
  // NullDate passes unclamped so that the field can be emptied; as a bound it means no limit on
  // that side. With bounds 10 and 20, the value 25 becomes 20.
  if (!FDateAutoBetween || Value == NullDate) return;
  if (FMinDate != NullDate && Value < FMinDate)
    Value = FMinDate;
  else if (FMaxDate != NullDate && Value > FMaxDate)
    Value = FMaxDate;
}

void TCustomDateEdit::SetDateAutoBetween(bool Value) {
  if (FDateAutoBetween == Value) return;
  FDateAutoBetween = Value;
  if (Value) {
    const TDateTime current = GetDate();
    TDateTime clamped = current;
    TestDateBetween(clamped);
    if (clamped != current) SetDate(clamped);
  }
  update();
}

void TCustomDateEdit::SetMinDate(TDateTime Value) {
  if (FMinDate == Value) return;
  // A minimum above the maximum is refused before anything is stored, unless automatic clamping is
  // on; then the maximum moves along, so a maximum of 20 and a new minimum of 25 make both 25.
  if (Value != NullDate && FMaxDate != NullDate && Value > FMaxDate) {
    if (!FDateAutoBetween) {
      char buf[256];
      std::snprintf(buf, sizeof buf, TmxLoadStr(SDateMinLimit).c_str(), DateToStr(FMaxDate).c_str());
      throw Exception(buf);
    }
    FMaxDate = Value;
  }
  FMinDate = Value;
  UpdatePopup();
  // The date already entered may now lie outside the bounds, so it is written again through the
  // clamping.
  if (FDateAutoBetween) SetDate(GetDate());
}

void TCustomDateEdit::SetMaxDate(TDateTime Value) {
  if (FMaxDate == Value) return;
  // Mirrors SetMinDate: a maximum below the minimum throws with nothing changed, or pulls the
  // minimum down to it.
  if (Value != NullDate && FMinDate != NullDate && Value < FMinDate) {
    if (!FDateAutoBetween) {
      char buf[256];
      std::snprintf(buf, sizeof buf, TmxLoadStr(SDateMaxLimit).c_str(), DateToStr(FMinDate).c_str());
      throw Exception(buf);
    }
    FMinDate = Value;
  }
  FMaxDate = Value;
  UpdatePopup();
  if (FDateAutoBetween) SetDate(GetDate());
}

void TCustomDateEdit::SetBlanksChar(QChar Value) {
  // Control characters cannot be shown as blanks, so a space takes their place.
  if (Value.unicode() < 32) Value = ' ';
  if (Value == FBlanksChar) return;
  FBlanksChar = Value;
  UpdateMask();
}

void TCustomDateEdit::SetCalendarHints(const QStringList& Value) {
  // At most four hints are kept, one for each navigation button of the calendar.
  FCalendarHints = Value.mid(0, 4);
  UpdatePopup();
}

void TCustomDateEdit::SetCalendarStyle(TCalendarStyle Value) {
  if (Value == CalendarStyle()) return;
  // In dialog style there is no popup, so the inherited ButtonClick stops early and the date
  // edit's own version opens the dialog.
  FPopupOwned = Value == csPopup;
  if (Value == csDialog)
    SetPopup(nullptr);
  else
    CreateCalendarPopup();
}

void TCustomDateEdit::SetPopupColor(QColor Value) {
  FPopupColor = Value;
  if (Popup()) {
    QPalette p = Popup()->palette();
    p.setColor(QPalette::Window, Value);
    Popup()->setPalette(p);
    Popup()->setAutoFillBackground(true);
  }
}

void TCustomDateEdit::SetStartOfWeek(TDayOfWeekName Value) {
  if (FStartOfWeek == Value) return;
  FStartOfWeek = Value;
  UpdatePopup();
}

void TCustomDateEdit::SetWeekends(TDaysOfWeek Value) {
  if (FWeekends == Value) return;
  FWeekends = Value;
  UpdatePopup();
}

void TCustomDateEdit::SetWeekendColor(QColor Value) {
  if (FWeekendColor == Value) return;
  FWeekendColor = Value;
  UpdatePopup();
}

void TCustomDateEdit::SetYearDigits(TYearDigits Value) {
  if (FYearDigits == Value) return;
  FYearDigits = Value;
  UpdateMask();
}

void TCustomDateEdit::UpdatePopup() {
  // Sends all settings at once. Without a popup they simply stay in the fields until
  // CreateCalendarPopup applies them.
  if (Popup())
    SetupPopupCalendar(Popup(), FStartOfWeek, FWeekends, FWeekendColor, &FCalendarHints, FMinDate, FMaxDate);
}

void TCustomDateEdit::ApplyDate(TDateTime Value) {
  SetDate(Value);
  SelectAll();
}

void TCustomDateEdit::CheckValidDate() {
  // An empty field is valid.
  if (!TextStored()) return;
  const std::string text = Text();
  try {
    // Keeps Change quiet while the text is merely rewritten in its normal form. The guard resets
    // the flag before the catch block runs, so clearing the text there is reported.
    FFormatting = true;
    struct Off {
      bool& flag;
      ~Off() { flag = false; }
    } off{FFormatting};
    SetDate(StrToDateFmt(FDateFormat, text));
  } catch (const std::exception&) {
    // Without FErrorRaise the user gets a message and the typed text stays to be corrected. With
    // it the field is reset and the exception goes on to the caller, after the focus has been
    // brought back.
    if (!FErrorRaise) {
      TmxShowMessage(InvalidDateText(text));
    } else {
      SetDate(NullDate);
      update();
    }
    if (focusPolicy() != Qt::NoFocus && isVisible()) setFocus(Qt::OtherFocusReason);
    if (FErrorRaise) throw;
  }
}

void TCustomDateEdit::focusOutEvent(QFocusEvent* e) {
  TCustomComboEdit::focusOutEvent(e);
  // One validation when the focus leaves (the masked edit's and the exit
  // check are the same check). A failure to raise cannot leave an event
  // handler, so it is reported like the application reports errors.
  if (PopupVisible()) return;
  ReportingFailure([&] { CheckValidDate(); });
}

void TCustomDateEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LocaleChange) UpdateMask();
  TCustomComboEdit::changeEvent(e);
}

void TCustomDateEdit::Change() {
  if (!FFormatting) TCustomComboEdit::Change();
}

void TCustomDateEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  const bool keypad = Shift & Qt::KeypadModifier;
  const bool stepKey = Key == Qt::Key_PageUp || Key == Qt::Key_PageDown || Key == Qt::Key_Left ||
                       Key == Qt::Key_Right || Key == Qt::Key_Up || Key == Qt::Key_Down ||
                       (keypad && (Key == Qt::Key_Plus || Key == Qt::Key_Minus));
  // While the calendar is open these keys move its date, not the text cursor; zeroing the key
  // keeps it from the line edit.
  if (stepKey && PopupVisible()) {
    Popup()->KeyDown(Key, Shift);
    Key = 0;
  } else if (keypad && (Key == Qt::Key_Plus || Key == Qt::Key_Minus) &&
             (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0 && DirectInput()) {
    // An empty field counts from now, so keypad plus gives tomorrow and minus yesterday.
    const TDateTime base = TextStored() ? GetDate() : tmx::Now();
    ApplyDate(base + (Key == Qt::Key_Plus ? 1 : -1));
    Key = 0;
  }
  TCustomComboEdit::KeyDown(Key, Shift);
}

void TCustomDateEdit::KeyPress(QChar& Key) {
  // Keypad plus and minus have normally been used up by KeyDown; with the popup closed, the ones
  // arriving here are only swallowed, and T enters today's date.
  const bool special = Key == '+' || Key == '-' || Key == 'T' || Key == 't';
  if (special && PopupVisible()) {
    Popup()->KeyPress(Key);
    Key = QChar();
  } else if (special && DirectInput()) {
    if (Key == 'T' || Key == 't') ApplyDate(Today());
    Key = QChar();
  }
  TCustomComboEdit::KeyPress(Key);
}

void TCustomDateEdit::SetPopupValue(const Variant& Value) {
  const std::string text = Value.IsNull() || Value.IsEmpty() ? std::string() : Value.AsString();
  // The calendar always needs a date to open on, so empty or unreadable text gives today, whatever
  // FDefaultToday says.
  TCustomComboEdit::SetPopupValue(Variant::FromDateTime(StrToDateFmtDef(FDateFormat, text, tmx::Date())));
}

bool TCustomDateEdit::AcceptPopup(Variant& Value) {
  bool action = true;
  if (OnAcceptDate) {
    TDateTime d = NullDate;
    if (!(Value.IsNull() || Value.IsEmpty())) {
      try {
        d = Value.AsDateTime();
      } catch (const std::exception&) {
        d = FDefaultToday ? tmx::Date() : NullDate;
      }
    }
    OnAcceptDate(this, d, action);
    // The handler may have changed the date, so it is written back for AcceptValue. After a veto
    // the value stays as it was and PopupCloseUp drops it.
    if (action) Value = Variant::FromDateTime(d);
  }
  return action;
}

void TCustomDateEdit::AcceptValue(const Variant& Value) {
  SetDate(Value.IsNull() || Value.IsEmpty() ? NullDate : Value.AsDateTime());
  UpdatePopupVisible();
  // Calls the base version directly, past the FFormatting test; choosing the date already shown
  // reports nothing.
  if (Modified()) TCustomComboEdit::Change();
}

void TCustomDateEdit::ButtonClick() {
  TCustomComboEdit::ButtonClick();
  if (CalendarStyle() != csDialog) return;
  TDateTime d = GetDate();
  const bool accepted = SelectDate(this, d, FTitle, FStartOfWeek, FWeekends, FWeekendColor, &FCalendarHints,
                                   FMinDate, FMaxDate);
  // The focus returns to the edit whether the dialog was accepted or cancelled.
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
  if (!accepted) return;
  bool action = true;
  // The same chance to change or veto the date that AcceptPopup gives for the popup.
  if (OnAcceptDate) OnAcceptDate(this, d, action);
  if (!action) return;
  SetDate(d);
  if (hasFocus()) SelectAll();
}

// ---- TDateEdit ---------------------------------------------------------------------

TDateEdit::TDateEdit(QWidget* parent) : TCustomDateEdit(parent) {
  resize(121, 21);
  // The inherited constructor sets only the format; the input mask is installed here for the first
  // time.
  UpdateMask();
}

void TDateEdit::SetDate(TDateTime Value) {
  // With automatic clamping off, a date outside the bounds throws before the text is touched.
  // NullDate and invalid values skip the test and go to the inherited method, which replaces them
  // with the default.
  if (!DateAutoBetween() && Value != NullDate && ValidDate(Value)) {
    char buf[512];
    const std::string v = FormatDate(Value), lo = FormatDate(MinDate()), hi = FormatDate(MaxDate());
    // Tested first so that the message names both limits when both are set; the two tests below
    // then cover a single bound.
    if (MinDate() != NullDate && MaxDate() != NullDate && (Value < MinDate() || Value > MaxDate())) {
      std::snprintf(buf, sizeof buf, TmxLoadStr(SDateOutOfRange).c_str(), v.c_str(), lo.c_str(), hi.c_str());
      throw Exception(buf);
    }
    if (MinDate() != NullDate && Value < MinDate()) {
      std::snprintf(buf, sizeof buf, TmxLoadStr(SDateOutOfMin).c_str(), v.c_str(), lo.c_str());
      throw Exception(buf);
    }
    if (MaxDate() != NullDate && Value > MaxDate()) {
      std::snprintf(buf, sizeof buf, TmxLoadStr(SDateOutOfMax).c_str(), v.c_str(), hi.c_str());
      throw Exception(buf);
    }
  }
  TCustomDateEdit::SetDate(Value);
}

}  // namespace tmx
