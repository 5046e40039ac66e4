// The month calendar (a 7 x 7 grid: day names, then up to six weeks) with
// weekends, holidays and optional bounds; the drop-down calendar of the date
// edit and the modal date dialog built on it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

#include "controls/TmxCtrls.h"
#include "controls/TmxDateUtil.h"
#include "controls/TmxToolEdit.h"

namespace tmx {

// Easter Sunday of the Gregorian calendar; Easter Monday is a holiday.
TDateTime EasterSunday(int Year);
bool IsHoliday(TDateTime ADate);

class TTmxCalendar : public QWidget {
 public:
  explicit TTmxCalendar(QWidget* parent = nullptr);

  TDateTime CalendarDate() const { return FDate; }
  void SetCalendarDate(TDateTime Value);
  int Year() const { return GetDateElement(1); }
  int Month() const { return GetDateElement(2); }
  int Day() const { return GetDateElement(3); }
  void SetYear(int v) { SetDateElement(1, v); }
  void SetMonth(int v) { SetDateElement(2, v); }
  void SetDay(int v) { SetDateElement(3, v); }
  TDateTime MinDate() const { return FMinDate; }
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMinDate(TDateTime Value);
  void SetMaxDate(TDateTime Value);
  // Bounds written without clamping or repainting (the popup's own setters).
  void StoreBound(int Index, TDateTime Value) { (Index == 0 ? FMinDate : FMaxDate) = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
  void SetStartOfWeek(TDayOfWeekName Value);
  bool UseCurrentDate() const { return FUseCurrentDate; }
  void SetUseCurrentDate(bool Value);
  QColor WeekendColor() const { return FWeekendColor; }
  void SetWeekendColor(QColor Value);
  TDaysOfWeek Weekends() const { return FWeekends; }
  void SetWeekends(TDaysOfWeek Value);
  int MonthOffset() const { return FMonthOffset; }

  std::function<void(TTmxCalendar*)> OnChange;
  std::function<void(TTmxCalendar*)> OnDblClick;
  std::function<void(TTmxCalendar*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseUp;

  std::string CellText(int ACol, int ARow) const;
  TDateTime GetCellDate(int ACol, int ARow) const;
  bool CellInRange(int ACol, int ARow) const;
  bool DateInRange(TDateTime ADate) const;
  bool IsWeekend(int ACol, int ARow) const;
  int DaysThisMonth() const;
  void NextMonth() { ChangeMonth(1); }
  void PrevMonth() { ChangeMonth(-1); }
  void NextYear();
  void PrevYear();
  void UpdateCalendar() { CalendarUpdate(false); }
  int Col() const { return FCol; }
  int Row() const { return FRow; }
  // The cell under a client point; (-1, -1) outside the grid.
  void MouseToCell(QPoint p, int& ACol, int& ARow) const;
  QRect CellRect(int ACol, int ARow) const;
  void KeyDown(int Key, Qt::KeyboardModifiers Shift);
  void KeyPress(QChar Key);

 protected:
  virtual void DrawCell(QPainter& canvas, int ACol, int ARow, const QRect& rect, bool selected);
  virtual bool SelectCell(int ACol, int ARow);
  virtual void Change();
  virtual void Click();
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

  // Moves the current cell after asking SelectCell; Click follows a move.
  void MoveTo(int ACol, int ARow);

 private:
  int GetDateElement(int Index) const;
  void SetDateElement(int Index, int Value);
  void ChangeMonth(int Delta);
  void CalendarUpdate(bool DayOnly);

  TDateTime FMinDate = NullDate, FMaxDate = NullDate, FDate = NullDate;
  int FMonthOffset = 0;
  bool FReadOnly = false;
  TDayOfWeekName FStartOfWeek = Mon;
  bool FUpdating = false, FUseCurrentDate = true;
  TDaysOfWeek FWeekends{Sun};
  QColor FWeekendColor = Qt::red;
  int FCol = 0, FRow = 1;
};

// The borderless calendar of the drop-down: it never takes the keyboard focus
// and frames today's cell.
class TLocCalendar : public TTmxCalendar {
 public:
  explicit TLocCalendar(QWidget* parent = nullptr);

 protected:
  void DrawCell(QPainter& canvas, int ACol, int ARow, const QRect& rect, bool selected) override;
};

// A navigation button that clicks again while it is held.
class TTmxTimerSpeedButton : public TTmxSpeedButton {
 public:
  explicit TTmxTimerSpeedButton(QWidget* parent = nullptr);
};

// The four navigation pictures "PREV2", "PREV1", "NEXT1", "NEXT2".
QPixmap NavigationGlyph(int index);

inline constexpr QPoint PopupCalendarSize{187, 124};

class TPopupCalendar : public TPopupWindow {
 public:
  explicit TPopupCalendar(QWidget* owner);

  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  void SetDate(int Index, TDateTime Value) { FCalendar->StoreBound(Index, Value); }
  void KeyDown(int Key, Qt::KeyboardModifiers Shift) override;
  void KeyPress(QChar Key) override;
  TLocCalendar* Calendar() const { return FCalendar; }
  QLabel* TitleLabel() const { return FTitleLabel; }
  TTmxTimerSpeedButton* Button(int i) const { return FBtns[std::size_t(i)]; }
  void CheckButton();

 private:
  void CalendarChange();
  void CalendarMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p);

  TLocCalendar* FCalendar = nullptr;
  QLabel* FTitleLabel = nullptr;
  std::array<TTmxTimerSpeedButton*, 4> FBtns{};
};

class TSelectDateDlg : public QDialog {
 public:
  explicit TSelectDateDlg(QWidget* owner = nullptr);
  TDateTime Date() const { return Calendar->CalendarDate(); }
  void SetDate(TDateTime D);
  void CheckButton();
  TTmxTimerSpeedButton* Button(int i) const { return FBtns[std::size_t(i)]; }

  TTmxCalendar* Calendar = nullptr;
  QLabel* TitleLabel = nullptr;

 protected:
  void keyPressEvent(QKeyEvent*) override;

 private:
  void CalendarChange();
  std::array<TTmxTimerSpeedButton*, 4> FBtns{};
};

TPopupWindow* CreatePopupCalendar(QWidget* AOwner, Qt::LayoutDirection ABiDiMode, TDateTime MinDate,
                                  TDateTime MaxDate);
void SetupPopupCalendar(TPopupWindow* APopupCalendar, TDayOfWeekName AStartOfWeek, TDaysOfWeek AWeekends,
                        QColor AWeekendColor, const QStringList* BtnHints, TDateTime MinDate,
                        TDateTime MaxDate);
TSelectDateDlg* CreateDateDialog(const std::string& DlgCaption, TDateTime MinDate, TDateTime MaxDate);
// The modal dialog, placed under (or above) `Sender`; true when accepted, with
// the chosen date in `Date`. Tests may replace how the dialog runs.
bool SelectDate(QWidget* Sender, TDateTime& Date, const std::string& DlgCaption, TDayOfWeekName AStartOfWeek,
                TDaysOfWeek AWeekends, QColor AWeekendColor, const QStringList* BtnHints, TDateTime MinDate,
                TDateTime MaxDate);
extern std::function<int(TSelectDateDlg&)> ExecDateDialog;
void FontSetDefault(QFont& font);

}  // namespace tmx
