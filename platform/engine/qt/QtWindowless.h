// A windowless browser's view in the Qt back end: the view is laid out and painted but never shown on
// a screen; its frames go to the render handler as they change (none while it is hidden), and the
// program's keys, clicks, moves, wheel turns, input-method text and drags go to its input widget as
// Qt's events.
#pragma once

#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QWebEngineView>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineDragData.h"

namespace tmx::engine {

class QtWindowlessView {
 public:
  QtWindowlessView(QWebEngineView* view, std::weak_ptr<BrowserState> state) : view_(view), state_(std::move(state)) {}

  // Paints the view's frames at the browser's windowless frame rate while `context` lives.
  void StartFrames(QObject* context);
  // Sizes the view to the render handler's rectangle.
  void WasResized();
  // The next frame is painted even when it did not change.
  void Invalidate() { last_frame_ = QImage(); }

  void SendKey(const cef_key_event_t& event);
  void SendMouseClick(const cef_mouse_event_t& event, cef_mouse_button_type_t button, bool mouse_up,
                      int click_count);
  void SendMouseMove(const cef_mouse_event_t& event, bool mouse_leave);
  void SendMouseWheel(const cef_mouse_event_t& event, int delta_x, int delta_y);
  void DragEnter(const DragContents& contents, const cef_mouse_event_t& event, uint32 allowed_ops);
  void DragOver(const cef_mouse_event_t& event, uint32 allowed_ops);
  void DragLeave();
  void Drop(const cef_mouse_event_t& event);
  void ImeSetComposition(const std::u16string& text, const std::vector<cef_composition_underline_t>& underlines,
                         cef_range_t replacement, cef_range_t selection);
  void ImeCommitText(const std::u16string& text, cef_range_t replacement, int relative_cursor_pos);
  void ImeFinishComposingText(bool keep_selection);
  void ImeCancelComposition();

 private:
  void PaintFrame();
  QWidget* InputWidget() const { return view_ && view_->focusProxy() ? view_->focusProxy() : view_.data(); }
  void Deliver(QEvent& event);
  // The page's field gets the focus the input it is sent needs.
  void FocusInput();
  // The operation the page answered to the program's drag (Qt's drop action), to the render handler.
  void ReportDragCursor(const QDropEvent& answered);
  void DeliverDrag(QEvent& event);

  QPointer<QWebEngineView> view_;
  std::weak_ptr<BrowserState> state_;
  QString composition_;  // the input method's text shown, not yet committed
  QImage last_frame_;
  // The drag the program brings over the page, as Qt's drag data; kept until the next one.
  std::unique_ptr<QMimeData> drag_data_;
  Qt::DropActions drag_actions_;
  bool typed_by_key_down_ = false;  // the last key down typed its character already
};

}  // namespace tmx::engine
