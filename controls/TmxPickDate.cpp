/*
 * Draws a month as a grid of seven columns and seven rows around one chosen date, and offers that
 * calendar in a drop-down popup and in a modal dialog. FDate is the central state: CalendarUpdate
 * derives the month's offset and the selected cell from it, and painting and hit testing work from
 * those. Keys and clicks end in setters that hold the date within optional bounds, where NullDate
 * means no bound. OnChange then lets the owning window refresh its month title and stepping
 * buttons. SelectDate runs the dialog and writes the caller's date only when the dialog is
 * accepted.
 */
#include "controls/TmxPickDate.h"

#include <QApplication>
#include <QBitmap>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "controls/TmxCtlUtils.h"
#include "controls/TmxResConst.h"
#include "platform/classes/DateUtils.h"

namespace tmx {

namespace {

TDateTime Today() {
  return std::trunc(tmx::Date());
}

void Decode(TDateTime d, int& y, int& m, int& day) {
  DecodeDate(d, y, m, day);
}

// A label that reports double clicks.
class TTitleLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> OnDblClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (OnDblClick) OnDblClick();
  }
};

}  // namespace

// ---- holidays -----------------------------------------------------------------

TDateTime EasterSunday(int Year) {
  // The Gregorian computus (with the century corrections of the solar and
  // lunar equations), valid for every year of the Gregorian calendar.
  const int a = Year % 19, b = Year / 100, c = Year % 100;
  // For 2024, a = 10, b = 20 and c = 24 give h = 4, l = 5 and m = 0, so the last sum is 4 + 5 - 0
  // + 114 = 123. Then 123 / 31 is month 3 and 123 % 31 + 1 is day 31: Easter falls on 31 March.
  const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return EncodeDate(Year, month, day);
}

bool IsHoliday(TDateTime ADate) {
  int y, m, d;
  Decode(ADate, y, m, d);
  // Easter Monday moves with Easter, so it is worked out for the date's own year: 1 April in 2024.
  // The truncation lets a date that carries a time of day match as well.
  if (std::trunc(ADate) == EasterSunday(y) + 1) return true;
  // Pairs of month and day, in that order, for the holidays that keep their date from year to
  // year.
  static constexpr int Fixed[][2] = {{1, 1},   {5, 1},   {5, 8},   {7, 5},   {7, 6},  {9, 28},
                                     {10, 28}, {11, 17}, {12, 24}, {12, 25}, {12, 26}};
  for (const auto& md : Fixed)
    if (md[0] == m && md[1] == d) return true;
  return false;
}

// ---- TTmxCalendar ---------------------------------------------------------------

TTmxCalendar::TTmxCalendar(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  FDate = Today();
  UpdateCalendar();
}

// The index is 1 for the year, 2 for the month and 3 for the day, the same numbering
// SetDateElement takes; another index answers -1.
int TTmxCalendar::GetDateElement(int Index) const {
  int y, m, d;
  Decode(FDate, y, m, d);
  switch (Index) {
    case 1:
      return y;
    case 2:
      return m;
    case 3:
      return d;
  }
  return -1;
}

int TTmxCalendar::DaysThisMonth() const {
  return DaysPerMonth(Year(), Month());
}

void TTmxCalendar::SetCalendarDate(TDateTime Value) {
  // A step past 31/12/9999 or before 01/01/0001 stays where it is.
  if (!ValidDate(Value)) return;
  // A date outside the bounds is moved to the bound it passed instead of being refused, so a step
  // beyond the range ends on its last permitted day.
  if (FMinDate != NullDate && FMinDate > Value)
    Value = FMinDate;
  else if (FMaxDate != NullDate && FMaxDate < Value)
    Value = FMaxDate;
  FDate = Value;
  UpdateCalendar();
  // Reported even when the date is the same as before, so the owner's title and buttons are
  // brought up to date by a repeated call too.
  Change();
}

void TTmxCalendar::SetMinDate(TDateTime Value) {
  if (FMinDate == Value) return;
  FMinDate = Value;
  // The bound is stored first because SetCalendarDate clamps against it. OnChange is reached here
  // only when the new bound moves the date.
  if (Value != NullDate && FDate < Value) SetCalendarDate(Value);
  UpdateCalendar();
}

void TTmxCalendar::SetMaxDate(TDateTime Value) {
  if (FMaxDate == Value) return;
  FMaxDate = Value;
  if (Value != NullDate && FDate > Value) SetCalendarDate(Value);
  UpdateCalendar();
}

void TTmxCalendar::SetStartOfWeek(TDayOfWeekName Value) {
  if (FStartOfWeek == Value) return;
  FStartOfWeek = Value;
  UpdateCalendar();
}

void TTmxCalendar::SetUseCurrentDate(bool Value) {
  if (FUseCurrentDate == Value) return;
  FUseCurrentDate = Value;
  if (Value) {
    // FDate is written directly here, so this jump does not go through the bounds check of
    // SetCalendarDate and does not call OnChange.
    FDate = Today();
    UpdateCalendar();
  }
}

void TTmxCalendar::SetWeekendColor(QColor Value) {
  if (FWeekendColor == Value) return;
  FWeekendColor = Value;
  // The colour changes no cell's position, so a repaint is enough and the grid is not worked out
  // again.
  update();
}

void TTmxCalendar::SetWeekends(TDaysOfWeek Value) {
  if (FWeekends == Value) return;
  FWeekends = Value;
  UpdateCalendar();
}

// Changes one part of the date (1 year, 2 month, 3 day) and corrects the other parts where a bound
// or the month's length demands it. Values below 1, years above 9999, months above 12 and days
// past the month's end are ignored, as is a value equal to the present one. A change that goes
// through ends in Change.
void TTmxCalendar::SetDateElement(int Index, int Value) {
  if (Value < 1) return;
  int y, m, d;
  Decode(FDate, y, m, d);
  int mY = 0, mM = 0, mD = 0, xY = 0, xM = 0, xD = 0;
  if (FMinDate != NullDate) Decode(FMinDate, mY, mM, mD);
  if (FMaxDate != NullDate) Decode(FMaxDate, xY, xM, xD);
  switch (Index) {
    case 1:
      if (Value > 9999) return;
      if (FMinDate != NullDate) {
        Value = std::max(Value, mY);
        // In the bound's own year the month and then the day may still lie before the bound. With
        // a minimum of 15/03/2020, moving 10/02/2021 to 2020 raises the month from 2 to 3 and the
        // day from 10 to 15, giving 15/03/2020. The maximum below works the same way downwards.
        if (Value == mY && m < mM) m = mM;
        if (Value == mY && m == mM && d < mD) d = mD;
      }
      if (FMaxDate != NullDate) {
        Value = std::min(Value, xY);
        if (Value == xY && m > xM) m = xM;
        if (Value == xY && m == xM && d > xD) d = xD;
      }
      if (Value == y) return;
      y = Value;
      break;
    case 2:
      if (Value > 12 || Value == m) return;
      // A bound restricts the month only when the date is in the bound's year; in other years of
      // the range the whole year is open.
      if (FMinDate != NullDate && y == mY) {
        Value = std::max(Value, mM);
        if (Value == mM && d < mD) d = mD;
      }
      if (FMaxDate != NullDate && y == xY) {
        Value = std::min(Value, xM);
        if (Value == xM && d > xD) d = xD;
      }
      m = Value;
      // Shortens the day to fit the new month, so 31 January moved to February becomes the 28th,
      // or the 29th in a leap year. Without it EncodeDate would get a day that does not exist.
      d = std::min(d, DaysPerMonth(y, m));
      break;
    case 3:
      if (Value > DaysThisMonth() || Value == d) return;
      d = Value;
      // A day beyond a bound in the same month becomes the bound's own day: with a minimum of
      // 15/03/2020, asking for day 10 of that month gives 15.
      if (FMinDate != NullDate && FMinDate > EncodeDate(y, m, Value)) d = mD;
      if (FMaxDate != NullDate && FMaxDate < EncodeDate(y, m, Value)) d = xD;
      break;
    default:
      return;
  }
  FDate = EncodeDate(y, m, d);  // raises for 29 February of a common year; the date stays
  // A date set part by part is a choice of its own, so the calendar no longer counts as following
  // the current date.
  FUseCurrentDate = false;
  // A new day stays in the month shown and is painted at once, which keeps the selection in step
  // with a held key; a new month or year waits for the next paint event.
  CalendarUpdate(Index == 3);
  Change();
}

void TTmxCalendar::ChangeMonth(int Delta) {
  int y, m, d;
  Decode(FDate, y, m, d);
  // Goes to the edge of the month in the direction of travel and steps over it, so a Delta of 1 or
  // -1 lands in the neighbouring month whatever its length. From 31/01/2023, Delta 1 reaches
  // 01/02/2023, and the day is then cut from 31 to 28. Adding a fixed number of days to the date
  // itself could skip a short month.
  TDateTime edge = Delta > 0 ? EncodeDate(y, m, DaysPerMonth(y, m)) : EncodeDate(y, m, 1);
  edge += Delta;
  int ny, nm, nd;
  Decode(edge, ny, nm, nd);
  if (!IsValidDate(ny, nm, nd)) return;
  SetCalendarDate(EncodeDate(ny, nm, std::min(d, DaysPerMonth(ny, nm))));
}

void TTmxCalendar::NextYear() {
  // The year step keeps the day, and 29 February has no counterpart in a common year. Going to the
  // 28th first turns 29/02/2024 into 28/02/2025. PrevYear needs the same step.
  if (IsLeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() + 1);
}

void TTmxCalendar::PrevYear() {
  if (IsLeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() - 1);
}

void TTmxCalendar::CalendarUpdate(bool DayOnly) {
  // While this flag is set SelectCell accepts cells of a read-only calendar too. The guard clears
  // it on every way out, including an exception from the date functions, so a read-only calendar
  // cannot stay open to selection.
  FUpdating = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{FUpdating};
  int y, m, d;
  Decode(FDate, y, m, d);
  const int first = DayOfWeek(EncodeDate(y, m, 1));
  // FMonthOffset is the day number that the top left day cell would hold; values below 1 are
  // blanks before the month. DayOfWeek counts Sunday as 1 while TDayOfWeekName counts it as 0,
  // hence the 2. With the week starting on Monday and the first on a Wednesday, 2 - (4 - 1 + 7) %
  // 7 is -1, so column 2 holds -1 + 2 = 1.
  FMonthOffset = 2 - ((first - int(FStartOfWeek) + 7) % 7);
  // An offset of 2 would start the grid on day 2 and lose the first. Going back a week to -5 puts
  // the first in column 6 of the same row.
  if (FMonthOffset == 2) FMonthOffset = -5;
  // The inverse of the formula in CellText. With an offset of -1, day 15 gives 16 % 7 = 2 for the
  // column and 16 / 7 + 1 = 3 for the row; the 1 skips the row of day names.
  FCol = (d - FMonthOffset) % 7;
  FRow = (d - FMonthOffset) / 7 + 1;
  if (DayOnly)
    repaint();
  else
    update();
}

std::string TTmxCalendar::CellText(int ACol, int ARow) const {
  if (ARow == 0) return TFormatSettings::Default().ShortDayNames[(int(FStartOfWeek) + ACol) % 7];
  // Six rows of days follow the heading, enough for 31 days from any starting column. Cells before
  // the first or after the last day are empty text, which other methods use as the test for a
  // blank cell.
  const int n = FMonthOffset + ACol + (ARow - 1) * 7;
  if (n < 1 || n > DaysThisMonth()) return {};
  return std::to_string(n);
}

TDateTime TTmxCalendar::GetCellDate(int ACol, int ARow) const {
  // Headings and blank cells have no date and answer NullDate, which DateInRange accepts. A caller
  // that needs a real day must therefore test the cell's text as well, as SelectCell does.
  if (ARow == 0) return NullDate;
  const int n = FMonthOffset + ACol + (ARow - 1) * 7;
  if (n < 1 || n > DaysThisMonth()) return NullDate;
  return EncodeDate(Year(), Month(), n);
}

bool TTmxCalendar::CellInRange(int ACol, int ARow) const {
  return DateInRange(GetCellDate(ACol, ARow));
}

bool TTmxCalendar::DateInRange(TDateTime ADate) const {
  // Without bounds, or for NullDate, nothing is refused. Otherwise both bounds belong to the
  // range.
  if ((FMinDate == NullDate && FMaxDate == NullDate) || ADate == NullDate) return true;
  if (FMinDate != NullDate && FMaxDate != NullDate) return FMinDate <= ADate && ADate <= FMaxDate;
  if (FMinDate != NullDate) return ADate >= FMinDate;
  return ADate <= FMaxDate;
}

bool TTmxCalendar::IsWeekend(int ACol, int) const {
  return FWeekends.Contains(TDayOfWeekName((int(FStartOfWeek) + ACol) % 7));
}

QRect TTmxCalendar::CellRect(int ACol, int ARow) const {
  // Whole-number division leaves a strip at the right and bottom that belongs to no cell: a width
  // of 218 gives columns of 31, which cover 217 pixels.
  const int w = width() / 7, h = height() / 7;
  return QRect(ACol * w, ARow * h, w, h);
}

void TTmxCalendar::MouseToCell(QPoint p, int& ACol, int& ARow) const {
  // Uses the cell sizes of CellRect, with at least 1 so that a tiny widget does not divide by
  // zero. Points outside the widget or in the leftover strip answer -1 for both, which MoveTo
  // rejects.
  const int w = std::max(1, width() / 7), h = std::max(1, height() / 7);
  ACol = p.x() / w, ARow = p.y() / h;
  if (p.x() < 0 || p.y() < 0 || ACol > 6 || ARow > 6) ACol = ARow = -1;
}

void TTmxCalendar::DrawCell(QPainter& canvas, int ACol, int ARow, const QRect& rect, bool selected) {
  const std::string text = CellText(ACol, ARow);
  QColor colour = selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text);
  // The order of the colour rules matters. The weekend colour replaces the holiday blue on an
  // unselected cell, while a selected holiday stays blue. Row 0 is left out because its text is a
  // day name, which stoi cannot read.
  if (ARow > 0 && !text.empty() && IsHoliday(EncodeDate(Year(), Month(), std::stoi(text)))) colour = Qt::blue;
  if (IsWeekend(ACol, ARow) && !selected) colour = FWeekendColor;
  const QString qt = QString::fromStdString(text);
  const QFontMetrics fm = canvas.fontMetrics();
  // Centres the text; the ascent is added because drawText takes the baseline, not the top, of the
  // text.
  const QPoint at(rect.left() + (rect.width() - fm.horizontalAdvance(qt)) / 2,
                  rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent());
  if (ARow > 0 && (FMinDate != NullDate || FMaxDate != NullDate) && !CellInRange(ACol, ARow) &&
      !text.empty()) {
    // Days out of range are greyed, whatever colour was picked above. On a background of the same
    // face colour they would vanish, so there the text is drawn twice, light and one pixel lower
    // right, then in shadow colour, which looks engraved.
    colour = SysColor(TSysColor::BtnFace);
    if (palette().color(backgroundRole()) == SysColor(TSysColor::BtnFace)) {
      canvas.setPen(SysColor(TSysColor::BtnHighlight));
      canvas.drawText(at + QPoint(1, 1), qt);
      colour = SysColor(TSysColor::BtnShadow);
    }
  }
  if (!text.empty()) {
    canvas.setPen(colour);
    canvas.drawText(at, qt);
  }
}

void TTmxCalendar::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  canvas.fillRect(rect(), palette().color(backgroundRole()));
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) {
      const QRect cell = CellRect(c, r);
      // The day-name row can never be the selected one, so its cells always get the button colour
      // and the normal text.
      const bool selected = r > 0 && c == FCol && r == FRow;
      if (r == 0) canvas.fillRect(cell, palette().color(QPalette::Button));
      if (selected) canvas.fillRect(cell, palette().color(QPalette::Highlight));
      DrawCell(canvas, c, r, cell, selected);
    }
}

bool TTmxCalendar::SelectCell(int ACol, int ARow) {
  // A read-only calendar refuses a cell picked by mouse or by a key that moves through MoveTo.
  if (FReadOnly && !FUpdating) return false;
  return ARow > 0 && !CellText(ACol, ARow).empty() && CellInRange(ACol, ARow);
}

void TTmxCalendar::MoveTo(int ACol, int ARow) {
  if (ACol < 0 || ACol > 6 || ARow < 1 || ARow > 6 || !SelectCell(ACol, ARow)) return;
  // The cell is marked before Click, which reads the day back from FCol and FRow and passes it to
  // SetDay. A blank or out-of-range cell has already been refused, so the selection stays where it
  // was.
  FCol = ACol, FRow = ARow;
  update();
  Click();
}

void TTmxCalendar::Click() {
  const std::string text = CellText(FCol, FRow);
  if (!text.empty()) SetDay(std::stoi(text));
}

void TTmxCalendar::Change() {
  if (OnChange) OnChange(this);
}

void TTmxCalendar::KeyDown(int Key, Qt::KeyboardModifiers Shift) {
  // The keypad modifier is not among those tested, so arrows on the keypad count as plain. Plus
  // and minus step a day only from the keypad.
  const bool plain = (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
  const bool keypad = Shift & Qt::KeypadModifier;
  if (plain && (Key == Qt::Key_Left || (keypad && Key == Qt::Key_Minus))) {
    // At the first of the month the step goes through the whole date, so it crosses into the
    // previous month: 01/03/2023 becomes 28/02/2023. Right does the same on the last day.
    if (Day() < 2)
      SetCalendarDate(FDate - 1);
    else
      SetDay(Day() - 1);
  } else if (plain && (Key == Qt::Key_Right || (keypad && Key == Qt::Key_Plus))) {
    if (Day() < DaysThisMonth())
      SetDay(Day() + 1);
    else
      SetCalendarDate(FDate + 1);
  } else if (Key == Qt::Key_Up) {
    // Up, Down, Home and End stay within the month shown, since MoveTo refuses blank cells. Home
    // does nothing when the first column of the row is blank.
    MoveTo(FCol, FRow - 1);
  } else if (Key == Qt::Key_Down) {
    MoveTo(FCol, FRow + 1);
  } else if (Key == Qt::Key_Home) {
    MoveTo(0, FRow);
  } else if (Key == Qt::Key_End) {
    MoveTo(6, FRow);
  }
}

void TTmxCalendar::KeyPress(QChar Key) {
  if (Key == 'T' || Key == 't') SetCalendarDate(Today());
}

void TTmxCalendar::keyPressEvent(QKeyEvent* e) {
  // One key event serves both handlers: first the key code for movement, then the first typed
  // character for the letter T, which goes to today.
  KeyDown(e->key(), e->modifiers());
  if (!e->text().isEmpty()) KeyPress(e->text().at(0));
}

void TTmxCalendar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  int c, r;
  MouseToCell(e->position().toPoint(), c, r);
  MoveTo(c, r);
}

void TTmxCalendar::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), e->position().toPoint());
}

void TTmxCalendar::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt sends a double click in place of the second press, so the press is handled here first. The
  // day under the pointer is then selected before OnDblClick, which in the dialog accepts the
  // date.
  mousePressEvent(e);
  if (OnDblClick) OnDblClick(this);
}

// ---- TLocCalendar -----------------------------------------------------------------

TLocCalendar::TLocCalendar(QWidget* parent) : TTmxCalendar(parent) {
  // The popup hands its keys to this calendar through KeyDown and KeyPress, so the calendar needs
  // no focus of its own.
  setFocusPolicy(Qt::NoFocus);
  SetCalendarDate(Today());
  SetUseCurrentDate(false);
}

void TLocCalendar::DrawCell(QPainter& canvas, int ACol, int ARow, const QRect& rect, bool selected) {
  TTmxCalendar::DrawCell(canvas, ACol, ARow, rect, selected);
  const std::string text = CellText(ACol, ARow);
  if (ARow == 0 || text.empty()) return;
  const int n = std::stoi(text);
  // Only today's cell goes on to the frame: dark lines at the top and left and light ones at the
  // bottom and right make it look sunken.
  if (n < 1 || n > DaysThisMonth() || EncodeDate(Year(), Month(), n) != Today()) return;
  canvas.save();
  canvas.setPen(SysColor(TSysColor::BtnShadow));
  canvas.drawLine(rect.topLeft(), rect.topRight());
  canvas.drawLine(rect.topLeft(), rect.bottomLeft());
  canvas.setPen(SysColor(TSysColor::BtnHighlight));
  canvas.drawLine(rect.bottomLeft(), rect.bottomRight());
  canvas.drawLine(rect.topRight(), rect.bottomRight());
  canvas.restore();
}

// ---- navigation buttons ----------------------------------------------------------

TTmxTimerSpeedButton::TTmxTimerSpeedButton(QWidget* parent) : TTmxSpeedButton(parent) {
  SetStyle(bsWin31);
  SetAllowTimer(true);
}

QPixmap NavigationGlyph(int index) {
  // 8 x 6 pictures: two left triangles, one left, one right, two right.
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::white);
  auto triangle = [&](int x0, bool left) {
    for (int col = 0; col < 3; ++col) {
      // Each triangle is three columns wide. For one pointing left the columns are 1, 3 and 5
      // pixels high (rows 2 to 2, 1 to 3 and 0 to 4); one pointing right runs 5, 3, 1.
      const int half = left ? col : 2 - col;
      for (int y = 3 - half - 1; y <= 2 + half; ++y)
        if (y >= 0 && y < 6) image.setPixel(x0 + col, y, qRgb(0, 0, 0));
    }
  };
  switch (index) {
    case 0:
      triangle(1, true), triangle(4, true);
      break;
    case 1:
      triangle(3, true);
      break;
    case 2:
      triangle(2, false);
      break;
    default:
      triangle(1, false), triangle(4, false);
      break;
  }
  return QPixmap::fromImage(image);
}

namespace {

// Enables each navigation button by whether stepping stays within the bounds.
void CheckNavigation(const TTmxCalendar& cal, const std::array<TTmxTimerSpeedButton*, 4>& btns) {
  bool prevYear = true, prevMonth = true, nextMonth = true, nextYear = true;
  if (cal.MinDate() != NullDate) {
    int mY, mM, mD;
    Decode(cal.MinDate(), mY, mM, mD);
    // Only the years are compared, so the button stays enabled when a full year back would pass
    // the minimum; the step then stops at the bound. With a minimum of 15/03/2020 and a date of
    // 10/02/2021 the button is enabled and leads to 15/03/2020.
    prevYear = mY < cal.Year();
    prevMonth = mY < cal.Year() || (mY == cal.Year() && mM < cal.Month());
  }
  if (cal.MaxDate() != NullDate) {
    int xY, xM, xD;
    Decode(cal.MaxDate(), xY, xM, xD);
    nextMonth = cal.Year() < xY || (cal.Year() == xY && cal.Month() < xM);
    nextYear = cal.Year() < xY;
  }
  btns[0]->setEnabled(prevYear);
  btns[1]->setEnabled(prevMonth);
  btns[2]->setEnabled(nextMonth);
  btns[3]->setEnabled(nextYear);
}

QString Hint(int message) {
  return QString::fromStdString(TmxLoadStr(message));
}

// The four stepping buttons of a calendar window (previous year, previous
// month, next month, next year), square, at the x positions given.
std::array<TTmxTimerSpeedButton*, 4> NavigationButtons(QWidget* parent, const int (&xs)[4], int y, int side,
                                                       TTmxCalendar* cal) {
  // The order here is shared by the glyph numbers, the click handlers below, CheckNavigation and
  // the hint lines; a change in one needs the same change in the others.
  static constexpr int Hints[] = {SPrevYear, SPrevMonth, SNextMonth, SNextYear};
  std::array<TTmxTimerSpeedButton*, 4> btns{};
  for (int i = 0; i < 4; ++i) {
    auto* b = new TTmxTimerSpeedButton(parent);
    b->setGeometry(xs[i], y, side, side);
    b->SetGlyph(NavigationGlyph(i));
    b->setToolTip(Hint(Hints[i]));
    btns[std::size_t(i)] = b;
  }
  btns[0]->OnClick = [cal](TTmxSpeedButton*) { cal->PrevYear(); };
  btns[1]->OnClick = [cal](TTmxSpeedButton*) { cal->PrevMonth(); };
  btns[2]->OnClick = [cal](TTmxSpeedButton*) { cal->NextMonth(); };
  btns[3]->OnClick = [cal](TTmxSpeedButton*) { cal->NextYear(); };
  return btns;
}

// Page Up and Page Down step a month, a year with Ctrl; false for any other
// key.
bool StepByPageKey(TTmxCalendar& cal, int key, bool ctrl) {
  if (key == Qt::Key_PageUp)
    ctrl ? cal.PrevYear() : cal.PrevMonth();
  else if (key == Qt::Key_PageDown)
    ctrl ? cal.NextYear() : cal.NextMonth();
  else
    return false;
  return true;
}

}  // namespace

// ---- TPopupCalendar -------------------------------------------------------------

TPopupCalendar::TPopupCalendar(QWidget* owner) : TPopupWindow(dynamic_cast<TCustomComboEdit*>(owner)) {
  // The size must be settled before the children are made, because their positions are computed
  // from it once. At the minimum width of 180 the top strip is 176 wide, with buttons at -1, 12,
  // 150 and 163 and the title from 29 to 147.
  resize(std::max(PopupCalendarSize.x(), 180), std::max(PopupCalendarSize.y(), 120));
  setAutoFillBackground(true);
  QFont f = font();
  FontSetDefault(f);
  setFont(f);
  auto* client = new QWidget(this);
  client->setGeometry(2, 2, width() - 4, height() - 4);
  auto* top = new QWidget(client);
  const int tw = width() - 4;
  top->setGeometry(0, 0, tw, 18);
  FCalendar = new TLocCalendar(client);
  FCalendar->setGeometry(0, 18, client->width(), client->height() - 18);
  FCalendar->OnChange = [this](TTmxCalendar*) { CalendarChange(); };
  FCalendar->OnMouseUp = [this](TTmxCalendar*, Qt::MouseButton b, Qt::KeyboardModifiers s, QPoint p) {
    CalendarMouseUp(b, s, p);
  };
  FBtns = NavigationButtons(top, {-1, 12, tw - 26, tw - 13}, -1, 14, FCalendar);
  auto* title = new TTitleLabel(top);
  title->setGeometry(29, 1, tw - 58, 14);
  title->setAlignment(Qt::AlignCenter);
  title->OnDblClick = [this] { FCalendar->SetCalendarDate(Today()); };
  FTitleLabel = title;
  // OnChange has been connected since before the buttons and title existed. With both in place,
  // this first call fills in the month and the button states.
  CalendarChange();
}

void TPopupCalendar::CheckButton() {
  CheckNavigation(*FCalendar, FBtns);
}

void TPopupCalendar::CalendarChange() {
  FTitleLabel->setText(QString::fromStdString(FormatDateTime("mmmm, yyyy", FCalendar->CalendarDate())));
  CheckButton();
}

void TPopupCalendar::CalendarMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p) {
  if (button != Qt::LeftButton || (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
    return;
  int c, r;
  FCalendar->MouseToCell(p, c, r);
  // The press has already chosen the day, so the release only closes the popup and accepts. Day
  // names, blank cells and points outside the grid, where the row is -1, leave it open.
  if (r > 0 && !FCalendar->CellText(c, r).empty()) CloseUp(true);
}

void TPopupCalendar::KeyDown(int Key, Qt::KeyboardModifiers Shift) {
  if (!StepByPageKey(*FCalendar, Key, Shift & Qt::ControlModifier)) FCalendar->KeyDown(Key, Shift);
}

void TPopupCalendar::KeyPress(QChar Key) {
  if (!Key.isNull()) FCalendar->KeyPress(Key);
}

Variant TPopupCalendar::GetValue() {
  return Variant::FromDateTime(FCalendar->CalendarDate());
}

void TPopupCalendar::SetValue(const Variant& Value) {
  try {
    std::string text = Value.IsNull() || Value.IsEmpty() ? std::string() : Value.AsString();
    // An unfilled masked edit holds just separators and spaces, such as "  /  /    ". With the
    // separators removed it is blank, and the popup opens on today instead of trying to convert
    // it.
    std::erase(text, DateSeparatorChar());
    if (QString::fromStdString(text).trimmed().isEmpty() || Value.IsNull() || Value.IsEmpty())
      FCalendar->SetCalendarDate(Today());
    else
      FCalendar->SetCalendarDate(Value.AsDateTime());
    CalendarChange();
  } catch (const std::exception&) {
    // Text that cannot be converted to a date also opens the popup on today.
    FCalendar->SetCalendarDate(Today());
  }
}

// ---- TSelectDateDlg -------------------------------------------------------------

TSelectDateDlg::TSelectDateDlg(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QString::fromStdString(TmxLoadStr(SDateDlgTitle)));
  setWindowFlags(Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The parts add up to this size: 22 for the top strip, 111 for the calendar and 25 for the
  // buttons make 158, and two buttons of 111 make 222.
  setFixedSize(222, 158);
  QFont f = font();
  FontSetDefault(f);
  setFont(f);
  auto* top = new QWidget(this);
  top->setGeometry(0, 0, 222, 22);
  auto* title = new TTitleLabel(top);
  title->setGeometry(35, 4, 152, 14);
  title->setAlignment(Qt::AlignCenter);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  QPalette p = title->palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  title->setPalette(p);
  title->OnDblClick = [this] { SetDate(Today()); };
  TitleLabel = title;
  auto* middle = new QWidget(this);
  middle->setGeometry(0, 22, 222, 111);
  Calendar = new TTmxCalendar(middle);
  Calendar->setGeometry(2, 2, 218, 107);
  QPalette white = Calendar->palette();
  white.setColor(QPalette::Window, Qt::white);
  Calendar->setPalette(white);
  Calendar->setAutoFillBackground(true);
  Calendar->SetUseCurrentDate(false);
  Calendar->OnChange = [this](TTmxCalendar*) { CalendarChange(); };
  Calendar->OnDblClick = [this](TTmxCalendar*) { accept(); };
  FBtns = NavigationButtons(top, {3, 18, 188, 203}, 3, 16, Calendar);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setGeometry(0, 133, 111, 25);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setGeometry(111, 133, 111, 25);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Comes after the buttons are made because it calls OnChange, and CalendarChange uses both the
  // title and the buttons.
  Calendar->SetCalendarDate(Today());
  Calendar->setFocus();
}

void TSelectDateDlg::SetDate(TDateTime D) {
  // NullDate stands for no date, so the dialog then opens on today. Bounds set earlier still apply
  // to the date.
  if (D == NullDate) D = Today();
  try {
    Calendar->SetCalendarDate(D);
    CalendarChange();
  } catch (const std::exception&) {
    Calendar->SetCalendarDate(Today());
  }
}

void TSelectDateDlg::CheckButton() {
  CheckNavigation(*Calendar, FBtns);
}

void TSelectDateDlg::CalendarChange() {
  TitleLabel->setText(QString::fromStdString(FormatDateTime("mmmm, yyyy", Calendar->CalendarDate())));
  CheckButton();
}

void TSelectDateDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Tab:
      Calendar->NextMonth();
      break;
    case Qt::Key_Backtab:
      Calendar->PrevMonth();
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      StepByPageKey(*Calendar, e->key(), e->modifiers() & Qt::ControlModifier);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      accept();
      return;
    case Qt::Key_Escape:
      reject();
      return;
    default:
      // Other keys take the same two steps as in the calendar's own keyPressEvent, movement first
      // and then the typed character.
      Calendar->KeyDown(e->key(), e->modifiers());
      if (!e->text().isEmpty()) Calendar->KeyPress(e->text().at(0));
      return;
  }
  TitleLabel->repaint();
  CheckButton();
}

// ---- free operations --------------------------------------------------------------

namespace {
int ScreenDpi() {
  const QScreen* s = QGuiApplication::primaryScreen();
  // Without a screen 96 is assumed, the value at which the callers do no scaling.
  return s ? int(s->logicalDotsPerInch()) : 96;
}
// The first four non-empty hint lines become the navigation buttons' hints;
// an empty line leaves that button's hint.
template <typename ButtonAt>
void ApplyHints(const QStringList* hints, ButtonAt button) {
  if (!hints) return;
  // Line i belongs to button i, so a list of an empty line and "Back" changes only the hint of the
  // second button, previous month. Lines after the fourth are not used.
  for (int i = 0; i < std::min<int>(int(hints->size()), 4); ++i)
    if (!hints->at(i).isEmpty()) button(i)->setToolTip(hints->at(i));
}
QRect ScreenRect() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

TPopupWindow* CreatePopupCalendar(QWidget* AOwner, Qt::LayoutDirection ABiDiMode, TDateTime MinDate,
                                  TDateTime MaxDate) {
  auto* popup = new TPopupCalendar(AOwner);
  const int dpi = ScreenDpi();
  if (AOwner && dpi != 96) {
    // Multiplying before dividing keeps the fraction until the end: at 120 dots per inch a width
    // of 180 becomes 180 * 120 / 96 = 225.
    popup->resize(popup->width() * dpi / 96, popup->height() * dpi / 96);
    popup->Calendar()->SetMinDate(MinDate);
    popup->Calendar()->SetMaxDate(MaxDate);
    QFont f = popup->font();
    FontSetDefault(f);
    popup->setFont(f);
    popup->setLayoutDirection(ABiDiMode);
  }
  return popup;
}

void SetupPopupCalendar(TPopupWindow* APopupCalendar, TDayOfWeekName AStartOfWeek, TDaysOfWeek AWeekends,
                        QColor AWeekendColor, const QStringList* BtnHints, TDateTime MinDate,
                        TDateTime MaxDate) {
  auto* popup = dynamic_cast<TPopupCalendar*>(APopupCalendar);
  // A null pointer or another kind of popup window is left untouched.
  if (!popup) return;
  popup->SetDate(0, MinDate);
  popup->SetDate(1, MaxDate);
  popup->Calendar()->SetStartOfWeek(AStartOfWeek);
  popup->Calendar()->SetWeekendColor(AWeekendColor);
  popup->Calendar()->SetWeekends(AWeekends);
  ApplyHints(BtnHints, [popup](int i) { return popup->Button(i); });
}

TSelectDateDlg* CreateDateDialog(const std::string& DlgCaption, TDateTime MinDate, TDateTime MaxDate) {
  // The dialog has no parent, so the caller owns it and must delete it; SelectDate holds it in a
  // unique_ptr. If the setup throws, it is deleted here before the exception goes on.
  auto* dlg = new TSelectDateDlg();
  try {
    if (!DlgCaption.empty()) dlg->setWindowTitle(QString::fromStdString(DlgCaption));
    dlg->Calendar->SetMinDate(MinDate);
    dlg->Calendar->SetMaxDate(MaxDate);
    const int dpi = ScreenDpi();
    if (dpi != 96) {
      dlg->setFixedSize(dlg->width() * dpi / 96, dlg->height() * dpi / 96);
      const QRect s = ScreenRect();
      dlg->move(s.width() / 2 - dlg->width() / 2, s.height() / 2 - dlg->height() / 2);
    }
  } catch (...) {
    delete dlg;
    throw;
  }
  return dlg;
}

// SelectDate runs its dialog through this variable, so the modal loop can be replaced. A
// replacement must return QDialog::Accepted for the date to be taken.
std::function<int(TSelectDateDlg&)> ExecDateDialog = [](TSelectDateDlg& dlg) { return dlg.exec(); };

bool SelectDate(QWidget* Sender, TDateTime& Date, const std::string& DlgCaption, TDayOfWeekName AStartOfWeek,
                TDaysOfWeek AWeekends, QColor AWeekendColor, const QStringList* BtnHints, TDateTime MinDate,
                TDateTime MaxDate) {
  std::unique_ptr<TSelectDateDlg> dlg(CreateDateDialog(DlgCaption, MinDate, MaxDate));
  if (Sender) {
    const QRect screen = ScreenRect();
    const QPoint p = Sender->mapToGlobal(QPoint(0, 0));
    const int h = dlg->frameGeometry().height(), w = dlg->frameGeometry().width();
    // The dialog goes below the sender with right edges aligned, overlapping it by one pixel. If
    // it would pass the bottom of the screen it goes above: for a sender at 700 of height 24, a
    // dialog of 158 and a screen of 768, 723 + 158 is too low, so top is 700 - 158 + 1 = 543. If
    // there is no room above either, it returns below.
    int top = p.y() + Sender->height() - 1;
    if (top + h > screen.height()) top = p.y() - h + 1;
    if (top < 0) top = p.y() + Sender->height() - 1;
    int left = p.x() + Sender->width() - w;
    if (left + w > screen.width()) left = screen.width() - w;
    if (left < 0) left = std::max(p.x(), 0);
    dlg->move(left, top);
  }
  // The bounds are already set by CreateDateDialog, so a starting date outside them is moved to
  // the bound.
  dlg->SetDate(Date);
  dlg->Calendar->SetStartOfWeek(AStartOfWeek);
  dlg->Calendar->SetWeekends(AWeekends);
  dlg->Calendar->SetWeekendColor(AWeekendColor);
  ApplyHints(BtnHints, [&dlg](int i) { return dlg->Button(i); });
  // On any other result the caller's Date keeps its old value.
  if (ExecDateDialog(*dlg) != QDialog::Accepted) return false;
  Date = dlg->Date();
  return true;
}

void FontSetDefault(QFont& font) {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Replaces the whole font, size and style included, so callers set bold or other changes
  // afterwards, as the dialog's title does.
  if (!system.family().isEmpty()) {
    font = system;
    return;
  }
  font = QFont("Tahoma", 8);
}

}  // namespace tmx
