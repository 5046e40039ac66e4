// The combo edit (a masked edit with a button at its right edge that drops a
// popup window and takes a value back when it closes) and the date edit built
// on it.
#pragma once

#include <QKeySequence>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>
#include <functional>
#include <string>

#include "controls/TmxCtrls.h"
#include "controls/TmxDateUtil.h"
#include "platform/classes/Variant.h"

namespace tmx {

enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };
enum TPopupAlign { epaRight, epaLeft };
enum TCalendarStyle { csPopup, csDialog };
enum TYearDigits { dyDefault, dyFour, dyTwo };

// Declared ahead because the popup and the button each keep a pointer to the edit, while the
// edit's inline accessors need the button's full definition.
class TCustomComboEdit;

// A borderless window shown under its edit that never takes the activation:
// keys stay with the edit, which forwards those the popup handles.
class TPopupWindow : public QWidget {
 public:
  explicit TPopupWindow(TCustomComboEdit* editor);
  virtual Variant GetValue() = 0;
  virtual void SetValue(const Variant& Value) = 0;
  virtual void CloseUp(bool Accept);
  virtual std::string GetPopupText() { return {}; }
  virtual void Show(QPoint Origin);
  void Hide();
  // Both key handlers do nothing by default, so a popup that reacts to the keyboard must override
  // the ones it needs.
  virtual void KeyDown(int Key, Qt::KeyboardModifiers Shift) { (void)Key, (void)Shift; }
  virtual void KeyPress(QChar Key) { (void)Key; }
  std::function<void(TPopupWindow*, bool)> OnCloseUp;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  TCustomComboEdit* FEditor;
};

class TEditButton : public TTmxSpeedButton {
 public:
  TEditButton(TCustomComboEdit* editor, QWidget* parent);
  void Click() override;

 protected:
  void mousePressEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  TCustomComboEdit* FEditor;
  bool FNoAction = false;
  bool FStandart = true;
};

class TCustomComboEdit : public QLineEdit {
 public:
  explicit TCustomComboEdit(QWidget* parent = nullptr);
  ~TCustomComboEdit() override;

  // Returns the text as displayed: with an input mask, unfilled positions come back as blank
  // characters, whereas QLineEdit's own text() drops them.
  std::string Text() const { return displayText().toStdString(); }
  // Setting the text through Qt also clears the undo history and the modified flag, so a caller
  // that wants the change to count as an edit must call SetModified(true) afterwards.
  void SetText(const std::string& value) { setText(QString::fromStdString(value)); }
  std::string ButtonHint() const { return FButton->toolTip().toStdString(); }
  void SetButtonHint(const std::string& v) { FButton->setToolTip(QString::fromStdString(v)); }
  int ButtonWidth() const { return FButton->width(); }
  void SetButtonWidth(int Value);
  QKeySequence ClickKey() const { return FClickKey; }
  void SetClickKey(QKeySequence v) { FClickKey = v; }
  bool DirectInput() const { return FDirectInput; }
  void SetDirectInput(bool v);
  // Reports the edit's own flag, not Qt's isReadOnly(), which is also true when only direct input
  // is switched off.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);
  const QPixmap& Glyph() const { return FButton->Glyph(); }
  void SetGlyph(const QPixmap& v);
  TGlyphKind GlyphKind() const { return FGlyphKind; }
  void SetGlyphKind(TGlyphKind Value);
  int NumGlyphs() const { return FButton->NumGlyphs(); }
  void SetNumGlyphs(int Value);
  TPopupAlign PopupAlign() const { return FPopupAlign; }
  void SetPopupAlign(TPopupAlign v) { FPopupAlign = v; }
  // Reads a remembered flag rather than the window itself, so code that shows or hides the popup
  // must call UpdatePopupVisible for this to stay right. Without a popup the answer is false,
  // whatever the flag says.
  bool PopupVisible() const { return FPopup && FPopupVisible; }
  bool Modified() const { return isModified(); }
  void SetModified(bool v) { setModified(v); }
  TPopupWindow* Popup() const { return FPopup; }
  TEditButton* Button() const { return FButton; }

  std::function<void(TCustomComboEdit*)> OnButtonClick;
  std::function<void(TCustomComboEdit*)> OnChange;

  // Lets code press the button without a mouse event, by the same EditButtonClick route.
  void DoClick() { EditButtonClick(); }
  void SelectAll();
  virtual void PopupCloseUp(TPopupWindow* Sender, bool Accept);
  void EditButtonClick();

 protected:
  // The base class supplies a null pixmap; a descendant with its own picture overrides this and
  // states its glyph count through SetDefNumGlyphs.
  virtual QPixmap GetDefaultBitmap() { return {}; }
  // The number of glyphs in the default bitmap (a descendant's picture may hold several).
  void SetDefNumGlyphs(int value) { FDefNumGlyphs = value; }
  virtual void PopupDropDown(bool DisableEdit);
  virtual void ShowPopup(QPoint Origin);
  virtual void HidePopup();
  virtual void DoChange();
  // Value goes in by reference, so an override can replace the picked value as well as refuse it
  // by returning false.
  virtual bool AcceptPopup(Variant& Value);
  virtual void AcceptValue(const Variant& Value);
  virtual void SetPopupValue(const Variant& Value);
  virtual Variant GetPopupValue();
  virtual void PopupChange() {}
  virtual bool GetReadOnly() const { return FReadOnly; }
  virtual void Change();
  virtual void ButtonClick();
  // Looks at FReadOnly alone, so an edit with typing switched off still counts as modifiable, for
  // instance from its popup.
  virtual bool EditCanModify() const { return !FReadOnly; }
  // Key and character steps; a key or character set to 0 goes no further.
  virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
  virtual void KeyPress(QChar& Key);
  // Tests the pointer first, so it may also be called when no popup exists and then records false.
  void UpdatePopupVisible() { FPopupVisible = FPopup && FPopup->isVisible(); }
  void SetPopup(TPopupWindow* popup);
  void RecreateGlyph();

  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  // While the popup is open: a mouse press anywhere but on the edit, its
  // button or its popup closes the popup without taking its value.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

  bool FFormatting = false;

 private:
  void UpdateBtnBounds();
  void HandleKeyPress(QKeyEvent* e);
  // Qt's read-only state merges two flags: with FReadOnly false and FDirectInput false the line
  // edit refuses typing, yet ReadOnly() still answers false. Either setter must therefore reapply
  // both flags together, or it would undo the effect of the other.
  void ApplyReadOnly() { QLineEdit::setReadOnly(FReadOnly || !FDirectInput); }

  // The hint, width and glyph accessors use this pointer unchecked, so the button has to exist
  // before any of them is called.
  TEditButton* FButton = nullptr;
  QWidget* FBtnControl = nullptr;
  // Alt+Down until SetClickKey replaces it.
  QKeySequence FClickKey{Qt::ALT | Qt::Key_Down};
  bool FReadOnly = false, FDirectInput = true;
  TPopupAlign FPopupAlign = epaRight;
  TGlyphKind FGlyphKind = gkCustom;
  // FPopupVisible is a copy of the popup's state as of the last UpdatePopupVisible call.
  bool FPopupVisible = false, FFocused = false;
  TPopupWindow* FPopup = nullptr;
  int FDefNumGlyphs = 1;

  // Gives the button access to the edit's protected and private members.
  friend class TEditButton;
};

// Adds date handling to the combo edit by overriding its popup, key and change hooks. No member
// stores the date itself, only its limits and formatting, so the edit's text is what carries the
// value.
class TCustomDateEdit : public TCustomComboEdit {
 public:
  explicit TCustomDateEdit(QWidget* parent = nullptr);
  ~TCustomDateEdit() override;

  TDateTime Date() const { return GetDate(); }
  virtual void SetDate(TDateTime Value);
  TDateTime GetDate() const;
  bool DateAutoBetween() const { return FDateAutoBetween; }
  virtual void SetDateAutoBetween(bool Value);
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime Value);
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime Value);
  QChar BlanksChar() const { return FBlanksChar; }
  void SetBlanksChar(QChar Value);
  const QStringList& CalendarHints() const { return FCalendarHints; }
  void SetCalendarHints(const QStringList& Value);
  // The style is not stored as such: FPopupOwned true reads as csPopup and false as csDialog, so
  // the flag must change whenever the style does.
  TCalendarStyle CalendarStyle() const { return FPopupOwned ? csPopup : csDialog; }
  void SetCalendarStyle(TCalendarStyle Value);
  bool CheckOnExit() const { return FCheckOnExit; }
  // Only records the flag; the text already in the edit is not checked here.
  void SetCheckOnExit(bool v) { FCheckOnExit = v; }
  bool DefaultToday() const { return FDefaultToday; }
  void SetDefaultToday(bool v) { FDefaultToday = v; }
  const std::string& DialogTitle() const { return FTitle; }
  void SetDialogTitle(const std::string& v) { FTitle = v; }
  bool ErrorRaise() const { return FErrorRaise; }
  void SetErrorRaise(bool v) { FErrorRaise = v; }
  QColor PopupColor() const { return FPopupColor; }
  void SetPopupColor(QColor Value);
  TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
  void SetStartOfWeek(TDayOfWeekName Value);
  TDaysOfWeek Weekends() const { return FWeekends; }
  void SetWeekends(TDaysOfWeek Value);
  QColor WeekendColor() const { return FWeekendColor; }
  void SetWeekendColor(QColor Value);
  TYearDigits YearDigits() const { return FYearDigits; }
  void SetYearDigits(TYearDigits Value);
  // There is no public setter, so callers influence the format through settings such as
  // YearDigits.
  const std::string& DateFormat() const { return FDateFormat; }
  // May change the picked date or veto it (Action false).
  std::function<void(TCustomDateEdit*, TDateTime&, bool&)> OnAcceptDate;

  // Validates a non-blank text: rewrites it as the date it reads, or reports
  // (or, with ErrorRaise, clears and raises).
  void CheckValidDate();
  std::string GetDateMask() const;
  virtual void UpdateMask();
  bool TextStored() const;

 protected:
  QPixmap GetDefaultBitmap() override;
  bool AcceptPopup(Variant& Value) override;
  void AcceptValue(const Variant& Value) override;
  void SetPopupValue(const Variant& Value) override;
  void Change() override;
  void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
  void KeyPress(QChar& Key) override;
  void ButtonClick() override;
  // Being const, it can correct only the date passed in by reference; the edit's text stays as it
  // is.
  virtual void TestDateBetween(TDateTime& Value) const;
  virtual void ApplyDate(TDateTime Value);
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;

  bool FourDigitYearHere() const;
  void UpdateFormat();
  void UpdatePopup();
  std::string FormatDate(TDateTime d) const;

 private:
  void CreateCalendarPopup();

  // Both limits start at NullDate, the value standing for no date, rather than at a real day.
  TDateTime FMinDate = NullDate, FMaxDate = NullDate;
  // Off by default, so CheckValidDate reports a bad date instead of clearing the text and raising.
  bool FErrorRaise = false;
  std::string FTitle;
  bool FDefaultToday = false;
  QColor FPopupColor;
  bool FCheckOnExit = false;
  QChar FBlanksChar = ' ';
  QStringList FCalendarHints;
  TDayOfWeekName FStartOfWeek = Mon;
  // Only Sunday is in the initial set; a program that wants Saturday marked too must pass both
  // days to SetWeekends.
  TDaysOfWeek FWeekends{Sun};
  QColor FWeekendColor = Qt::red;
  TYearDigits FYearDigits = dyDefault;
  std::string FDateFormat;
  bool FDateAutoBetween = true;
  // Starts true, which makes csPopup the initial calendar style.
  bool FPopupOwned = true;
};

class TDateEdit : public TCustomDateEdit {
 public:
  explicit TDateEdit(QWidget* parent = nullptr);
  void SetDate(TDateTime Value) override;
};

}  // namespace tmx
