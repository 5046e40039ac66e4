// The date edit under the offscreen platform: typing, the empty mask,
// DefaultToday, picking a day from the drop-down calendar, validation on
// leaving, and the calendar's layout and stepping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "controls/TmxPickDate.h"
#include "controls/TmxToolEdit.h"
#include "platform/classes/DateUtils.h"
#include "tests/support/QtTestApp.h"

using namespace tmx;

namespace {

// Qt needs an application object before the first widget is built, so the tests without the
// fixture call this first, as SetUp does.
QApplication& App() {
  return test::QtTestApp();
}

// Each test gets a fresh window with a focused date edit and a second field, and the messages
// shown to the user land in a list instead of a box.
class DateEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    window = std::make_unique<QWidget>();
    window->resize(300, 100);
    edit = new TDateEdit(window.get());
    other = new QLineEdit(window.get());
    other->move(0, 50);
    window->show();
    window->activateWindow();
    edit->setFocus();
    messages.clear();
    // The hook is a global function object, so it is assigned anew for each test and records into
    // that test's own fixture.
    TmxShowMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  // The edit and the line edit are children of the window, so deleting the window deletes both.
  void TearDown() override { window.reset(); }

  // A date-time counts days, with the time of day as its fraction. Truncating leaves the bare day,
  // which the edit's dates are compared with and to which whole days can be added.
  TDateTime Today() const { return std::trunc(Date()); }
  int ThisYear() const {
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
  }
  // The focus leaves the edit (delivered directly: the offscreen platform
  // does not always activate the window).
  void LeaveEdit() {
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack
    // and its effects are visible when LeaveEdit returns.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
  }

  // Owns the two widgets below, which are plain pointers into its children.
  std::unique_ptr<QWidget> window;
  TDateEdit* edit = nullptr;
  QLineEdit* other = nullptr;
  std::vector<std::string> messages;
};

// An empty field still holds ten characters, the two slashes and eight blanks, so emptiness means
// equality with the blank mask and not an empty string. It reads as NullDate until DefaultToday
// makes the same blank text read as today.
TEST_F(DateEditTest, EmptyFieldShowsTheBlankMaskAndReadsAsNoDate) {
  EXPECT_EQ(edit->DateFormat(), "DD/MM/YYYY");
  EXPECT_EQ(edit->GetDateMask(), "!99/99/9999;1; ");
  EXPECT_EQ(edit->Text(), "  /  /    ");
  EXPECT_EQ(edit->Date(), NullDate);
  edit->SetDefaultToday(true);
  EXPECT_EQ(edit->Date(), Today());
}

// The button's picture holds the normal and the disabled glyph: the button
// shows one of them, never both side by side.
TEST_F(DateEditTest, TheButtonShowsOneGlyphOfTheDateBitmap) {
  // Two glyphs in a picture 28 pixels wide leave 14 pixels for each.
  EXPECT_EQ(edit->NumGlyphs(), 2);
  EXPECT_EQ(edit->Glyph().width(), 28);
}

// Only the eight digits are typed; the mask supplies the slashes between them.
TEST_F(DateEditTest, TypedDateIsReadBack) {
  QTest::keyClicks(edit, "25082024");
  EXPECT_EQ(edit->Text(), "25/08/2024");
  EXPECT_EQ(edit->Date(), EncodeDate(2024, 8, 25));
  LeaveEdit();
  EXPECT_TRUE(messages.empty());
}

// Day and month alone leave four blanks in the year's place. Once the field has been left and
// read, the current year is written into the text as well as returned in the date.
TEST_F(DateEditTest, DateWithoutYearIsTheCurrentYear) {
  QTest::keyClicks(edit, "2508");
  EXPECT_EQ(edit->Text(), "25/08/    ");
  LeaveEdit();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(edit->Date(), EncodeDate(ThisYear(), 8, 25));
  EXPECT_EQ(edit->Text(), FormatDateTime("dd/mm/yyyy", EncodeDate(ThisYear(), 8, 25)));
}

// The mask accepts 31/02/2024 because it checks digits, not the calendar, so the error surfaces on
// leaving the field.
TEST_F(DateEditTest, InvalidTextIsReportedOnceWhenLeaving) {
  edit->SetCheckOnExit(true);
  QTest::keyClicks(edit, "31022024");
  LeaveEdit();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "'31/02/2024' is not a valid date");
  EXPECT_EQ(edit->Text(), "31/02/2024");  // kept for the operator to correct
}

// With ErrorRaise the failed check throws and blanks the field, unlike the check on leaving, which
// shows a message and keeps the text.
TEST_F(DateEditTest, ErrorRaiseClearsTheFieldAndRaises) {
  edit->SetErrorRaise(true);
  edit->SetText("31/02/2024");
  EXPECT_THROW(edit->CheckValidDate(), std::exception);
  EXPECT_EQ(edit->Text(), "  /  /    ");
}

TEST_F(DateEditTest, KeysStepAndSetToday) {
  QTest::keyClick(edit, Qt::Key_T);
  EXPECT_EQ(edit->Date(), Today());
  QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(edit->Date(), Today() + 1);
}

// With the minimum at 10 March, setting 1 March gives 10 March while clamping is on and throws
// once it is off.
TEST_F(DateEditTest, BoundsClampOrRaise) {
  edit->SetMinDate(EncodeDate(2024, 3, 10));
  edit->SetDate(EncodeDate(2024, 3, 1));
  EXPECT_EQ(edit->Date(), EncodeDate(2024, 3, 10));
  edit->SetDateAutoBetween(false);
  try {
    edit->SetDate(EncodeDate(2024, 3, 1));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "'01/03/2024' - invalid date. Value must be greater than '10/03/2024'");
  }
  // NullDate is exempt from the minimum even with clamping off, so a bounded field can still be
  // emptied.
  edit->SetDate(NullDate);
  EXPECT_EQ(edit->Text(), "  /  /    ");
}

// A key whose date lies outside the bounds cannot raise out of the key
// handler into Qt's event loop: the failure is shown and the date stays.
TEST_F(DateEditTest, KeyOutsideTheBoundsIsReportedNotRaised) {
  // With clamping on, both keys would be pulled back to the maximum without a message.
  edit->SetDateAutoBetween(false);
  edit->SetMaxDate(Today() - 10);
  // The maximum itself is an allowed date. From it, T aims ten days too far and the plus key one
  // day too far, which gives the two messages expected below.
  edit->SetDate(Today() - 10);
  EXPECT_NO_THROW(QTest::keyClick(edit, Qt::Key_T));
  EXPECT_NO_THROW(QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier));
  EXPECT_EQ(edit->Date(), Today() - 10);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("invalid date"), std::string::npos) << messages[0];
}

TEST_F(DateEditTest, PickingADayFromTheDropDownCalendar) {
  edit->SetDate(EncodeDate(2024, 8, 5));
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  ASSERT_TRUE(edit->PopupVisible());
  auto* popup = dynamic_cast<TPopupCalendar*>(edit->Popup());
  ASSERT_NE(popup, nullptr);
  TLocCalendar* cal = popup->Calendar();
  EXPECT_EQ(cal->CalendarDate(), EncodeDate(2024, 8, 5));
  EXPECT_EQ(popup->TitleLabel()->text().toStdString(), "agosto, 2024");
  // August 2024 under a Monday start: 1 August (a Thursday) is row 1, column 3.
  EXPECT_EQ(cal->MonthOffset(), -2);
  // Turns a day into its cell: with an offset of -2, day 20 gives 22, so column 22 % 7 = 1 and row
  // 22 / 7 + 1 = 4, the Tuesday of the fourth week. Days start in row 1, hence the added one.
  const QPoint day20 =
      cal->CellRect((20 - cal->MonthOffset()) % 7, (20 - cal->MonthOffset()) / 7 + 1).center();
  // A single click on a day both accepts it and closes the popup.
  QTest::mouseClick(cal, Qt::LeftButton, {}, day20);
  EXPECT_FALSE(edit->PopupVisible());
  EXPECT_EQ(edit->Text(), "20/08/2024");
  EXPECT_EQ(edit->Date(), EncodeDate(2024, 8, 20));
}

TEST_F(DateEditTest, EscapeClosesThePopupWithoutTakingItsDate) {
  edit->SetDate(EncodeDate(2024, 8, 5));
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(edit->PopupVisible());
  QTest::keyClick(edit, Qt::Key_Right);  // forwarded to the calendar: the 6th
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(edit->PopupVisible());
  EXPECT_EQ(edit->Date(), EncodeDate(2024, 8, 5));
  // The calendar reopens on the edit's date, the 5th, and not on the abandoned 6th; that is why a
  // month further on is 5 September.
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_PageDown);  // next month
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->Date(), EncodeDate(2024, 9, 5));
}

// With no date in the field the calendar starts on today, without DefaultToday being set.
// Accepting it unchanged then writes today into the field.
TEST_F(DateEditTest, EmptyFieldOpensTheCalendarOnToday) {
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  auto* popup = dynamic_cast<TPopupCalendar*>(edit->Popup());
  EXPECT_EQ(popup->Calendar()->CalendarDate(), Today());
  QTest::mouseClick(edit->Button(), Qt::LeftButton);  // accepts and closes, does not reopen
  EXPECT_FALSE(edit->PopupVisible());
  EXPECT_EQ(edit->Date(), Today());
}

TEST_F(DateEditTest, DialogStyleTakesTheDialogsDate) {
  edit->SetCalendarStyle(csDialog);
  // The replaced hook sets a date and answers Accepted at once, so no modal loop waits for a user
  // and the click returns with the date already taken.
  ExecDateDialog = [](TSelectDateDlg& dlg) {
    dlg.Calendar->SetCalendarDate(EncodeDate(2030, 1, 15));
    return int(QDialog::Accepted);
  };
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  EXPECT_EQ(edit->Date(), EncodeDate(2030, 1, 15));
}

// ReadOnly blocks both ways of opening the calendar, the button and Alt+Down. Turning DirectInput
// off blocks typing only, so a date can still be picked.
TEST_F(DateEditTest, ReadOnlyAndDirectInput) {
  edit->SetReadOnly(true);
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_FALSE(edit->PopupVisible());
  edit->SetReadOnly(false);
  edit->SetDirectInput(false);
  QTest::keyClicks(edit, "25082024");
  EXPECT_EQ(edit->Text(), "  /  /    ");
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  ASSERT_TRUE(edit->PopupVisible());
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->Date(), Today());
}

TEST_F(DateEditTest, PopupOpensAboveAnEditNearTheBottomOfTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Leaves 60 pixels below the window's top, too few for the 124-pixel-high calendar, so it has to
  // open upwards. The next line puts the edit's right edge on the screen's right edge, which tests
  // the horizontal limit too.
  window->move(screen.width() - 150, screen.height() - 60);
  edit->move(150 - edit->width(), 0);
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  ASSERT_TRUE(edit->PopupVisible());
  const QRect popup = edit->Popup()->geometry();
  const QPoint origin = edit->mapToGlobal(QPoint(0, 0));
  // QRect's bottom is its last row, top + height - 1, so one more is the row where the edit
  // begins: the popup touches the edit without covering it.
  EXPECT_EQ(popup.bottom() + 1, origin.y());
  EXPECT_LE(popup.right(), screen.width() - 1);
  EXPECT_GE(popup.left(), 0);
}

TEST_F(DateEditTest, APressElsewhereClosesThePopupWithoutItsDate) {
  edit->SetDate(EncodeDate(2024, 8, 5));
  QTest::mouseClick(edit->Button(), Qt::LeftButton);
  ASSERT_TRUE(edit->PopupVisible());
  // Moves the calendar to the 6th, so that a popup which wrongly handed over its date would show
  // in the last check.
  QTest::keyClick(edit, Qt::Key_Right);
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(250, 90));
  EXPECT_FALSE(edit->PopupVisible());
  EXPECT_EQ(edit->Date(), EncodeDate(2024, 8, 5));
}

// The steps build on one another: 5 August 2024, a month on to September, a year back to 2023,
// then a year on again. Closing the dialog keeps its date, so the double click at the end still
// works within September 2024.
TEST(TmxDateDialog, EnterAndDoubleClickAcceptEscapeCancels) {
  App();
  TSelectDateDlg dlg;
  dlg.SetDate(EncodeDate(2024, 8, 5));
  EXPECT_EQ(dlg.size(), QSize(222, 158));
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_PageDown);
  EXPECT_EQ(dlg.Date(), EncodeDate(2024, 9, 5));
  QTest::keyClick(&dlg, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(dlg.Date(), EncodeDate(2023, 9, 5));
  QTest::mouseClick(dlg.Button(3), Qt::LeftButton);  // next year
  EXPECT_EQ(dlg.Date(), EncodeDate(2024, 9, 5));
  EXPECT_EQ(dlg.Button(2)->geometry(), QRect(188, 3, 16, 16));
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Clears the Accepted left by the Return key, so the later check can pass only through the
  // double click.
  dlg.setResult(0);
  dlg.show();
  TTmxCalendar* cal = dlg.Calendar;
  const QPoint day = cal->CellRect((20 - cal->MonthOffset()) % 7, (20 - cal->MonthOffset()) / 7 + 1).center();
  QTest::mouseDClick(cal, Qt::LeftButton, {}, day);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Date(), EncodeDate(2024, 9, 20));
}

// The handler gets the date by reference and adds ten days each time. A veto discards the changed
// date too, so the field keeps the 5th; once allowed, the 5th becomes the 15th.
TEST_F(DateEditTest, OnAcceptDateMayChangeOrVetoThePickedDate) {
  edit->SetDate(EncodeDate(2024, 8, 5));
  bool allow = false;
  edit->OnAcceptDate = [&](TCustomDateEdit*, TDateTime& date, bool& action) {
    action = allow;
    date += 10;
  };
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->Date(), EncodeDate(2024, 8, 5));
  allow = true;
  int changes = 0;
  edit->OnChange = [&](TCustomComboEdit*) { ++changes; };
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->Date(), EncodeDate(2024, 8, 15));
  // At least one notification is required, while their exact number is left open.
  EXPECT_GE(changes, 1);
}

TEST(TmxCalendar, LayoutBoundsAndStepping) {
  App();
  TTmxCalendar cal;
  cal.SetUseCurrentDate(false);
  cal.SetCalendarDate(EncodeDate(2024, 9, 10));  // 1 September 2024 is a Sunday
  // With an offset of -5, day 1 gives 6, so column 6 in row 1, and day 30 gives 35, so column 0 in
  // row 6. A Sunday start therefore needs all six weeks.
  EXPECT_EQ(cal.MonthOffset(), -5);
  EXPECT_EQ(cal.CellText(6, 1), "1");
  EXPECT_EQ(cal.CellText(0, 6), "30");
  cal.SetCalendarDate(EncodeDate(2024, 4, 5));
  cal.SetMinDate(EncodeDate(2024, 3, 10));
  // A month before 5 April is 5 March, which lies below the minimum, so the step lands on 10 March
  // instead of being refused.
  cal.PrevMonth();
  EXPECT_EQ(cal.CalendarDate(), EncodeDate(2024, 3, 10));
  EXPECT_FALSE(cal.CellInRange(0, 1) && cal.CellText(0, 1) == "4");
  // NullDate removes the minimum; the February dates that follow lie before it.
  cal.SetMinDate(NullDate);
  cal.SetCalendarDate(EncodeDate(2024, 2, 29));
  // A day the target month lacks becomes that month's last: 29 February goes to the 28th in 2025,
  // and 31 January goes to the 29th in leap year 2024.
  cal.NextYear();
  EXPECT_EQ(cal.CalendarDate(), EncodeDate(2025, 2, 28));
  cal.SetCalendarDate(EncodeDate(2024, 1, 31));
  cal.SetMonth(2);
  EXPECT_EQ(cal.CalendarDate(), EncodeDate(2024, 2, 29));
  cal.SetCalendarDate(EncodeDate(2024, 3, 1));
  cal.KeyDown(Qt::Key_Left, {});
  EXPECT_EQ(cal.CalendarDate(), EncodeDate(2024, 2, 29));
  cal.KeyDown(Qt::Key_Right, {});
  EXPECT_EQ(cal.CalendarDate(), EncodeDate(2024, 3, 1));
}

// Stepping past the first or the last day a date can hold stays on it: the
// steps come from keys, buttons and their repeat timer, where nothing may
// raise.
TEST(TmxCalendar, SteppingStopsAtTheEndsOfTheCalendar) {
  App();
  TTmxCalendar cal;
  cal.SetUseCurrentDate(false);
  const TDateTime Last = EncodeDate(9999, 12, 31), First = EncodeDate(1, 1, 1);
  cal.SetCalendarDate(Last);
  EXPECT_NO_THROW(cal.NextYear());
  EXPECT_NO_THROW(cal.NextMonth());
  EXPECT_NO_THROW(cal.KeyDown(Qt::Key_Right, {}));
  EXPECT_EQ(cal.CalendarDate(), Last);
  // The next year would be 10000, so the step is dropped and the date stays on 15 June; it does
  // not move on to 31 December.
  cal.SetCalendarDate(EncodeDate(9999, 6, 15));
  EXPECT_NO_THROW(cal.NextYear());
  EXPECT_EQ(cal.CalendarDate(), EncodeDate(9999, 6, 15));
  cal.SetCalendarDate(First);
  EXPECT_NO_THROW(cal.PrevYear());
  EXPECT_NO_THROW(cal.PrevMonth());
  EXPECT_NO_THROW(cal.KeyDown(Qt::Key_Left, {}));
  EXPECT_EQ(cal.CalendarDate(), First);
}

TEST(TmxPopupCalendar, NavigationButtonsFollowTheBounds) {
  App();
  TDateEdit edit;
  auto* popup = dynamic_cast<TPopupCalendar*>(edit.Popup());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->size(), QSize(187, 124));
  EXPECT_EQ(popup->Button(2)->x(), 157);
  EXPECT_EQ(popup->Button(3)->x(), 170);
  edit.SetMinDate(EncodeDate(2024, 3, 10));
  popup->SetValue(Variant::FromDateTime(EncodeDate(2024, 4, 5)));
  // The step from 5 April is held at 10 March, in the minimum's own month. No earlier month or
  // year is left, so both backward buttons go off while the forward one stays on.
  popup->Calendar()->PrevMonth();
  popup->CheckButton();
  EXPECT_FALSE(popup->Button(0)->isEnabled());
  EXPECT_FALSE(popup->Button(1)->isEnabled());
  EXPECT_TRUE(popup->Button(2)->isEnabled());
  // An empty entry leaves that button's built-in hint in place, as the second button shows.
  edit.SetCalendarHints({"a", "", "c", "d", "e", "f"});
  EXPECT_EQ(popup->Button(0)->toolTip(), "a");
  EXPECT_EQ(popup->Button(1)->toolTip(), "Previous Month|");
}

}  // namespace
