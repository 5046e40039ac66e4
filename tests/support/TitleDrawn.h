// A window's title as the window manager draws it: whole only when the text
// drawn on the window's title bar is the text the same window manager draws
// for the same title with all the room it wants (a title cut short is drawn
// with an ellipsis, or not all of it). Judged from the pixels of the frame's
// label under Openbox, not from a width the program computes.
#pragma once

#include <QApplication>
#include <QWidget>
#include <string>

#include "tests/support/XApplication.h"
#include "tests/support/XWindowWatch.h"

namespace tmx::test {

// Whether anything is drawn on a title label (a pixel off its row's colour).
inline bool SomethingDrawn(const WindowPixels& label) {
  return !label.rgb.empty() && !DrawnText(label, RowBackgrounds(label)).rgb.empty();
}

// The label of the frame of the window `watch` watches, once that window is
// the active one (asked to be when it is not), the window manager has dealt with everything asked of it so
// far, and something is drawn on it; empty when that never came.
inline WindowPixels DrawnTitleLabel(XWindowWatch& watch) {
  for (int look = 0; look < 200; ++look) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The label is drawn in the colours of the window's state: it is looked
    // at as the active window's, as the window with room is.
    if (!watch.Active()) watch.Activate();
    if (!watch.WindowManagerAnswered() || !watch.Active()) continue;
    WindowPixels label = watch.TitleLabel();
    if (SomethingDrawn(label)) return label;
  }
  return {};
}

// The label of the frame of the top-level window titled `title`, found by
// that title.
inline WindowPixels DrawnTitleLabelOf(const std::string& title) {
  XWindowWatch watch(XApplication::X().Display());
  if (!WatchOnceMapped(watch, title)) return {};
  return DrawnTitleLabel(watch);
}

// The label of a window as wide as the screen allows, with the same title:
// `windowTitle` is the widget's own, `given` what the window manager is given.
inline WindowPixels TitleLabelWithRoom(const QString& windowTitle, const std::string& given) {
  QWidget wide;
  wide.setWindowTitle(windowTitle);
  wide.resize(1200, 80);
  wide.show();
  wide.activateWindow();
  if (TitleGiven(wide) != given) return {};
  return DrawnTitleLabelOf(given);
}

// Whether `label` shows the text `withRoom` shows, pixel for pixel: the
// whole title (the rows' colours are taken from the wide label, where the
// background is most of each row).
inline ::testing::AssertionResult TitleDrawnWhole(const WindowPixels& label, const WindowPixels& withRoom) {
  if (label.rgb.empty()) return ::testing::AssertionFailure() << "the window manager drew no title on the window";
  if (withRoom.rgb.empty())
    return ::testing::AssertionFailure() << "the window manager drew no title on a wide window";
  const std::vector<unsigned long> background = RowBackgrounds(withRoom);
  const WindowPixels drawn = DrawnText(label, background), whole = DrawnText(withRoom, background);
  if (drawn == whole) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the title drawn is " << drawn.width << " px wide on a label of "
                                       << label.width << " px, where the whole title is drawn " << whole.width
                                       << " px wide: it is cut";
}

}  // namespace tmx::test
