#include "platform/engine/qt/QtWindowless.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "platform/engine/EngineHandlers.h"
#include "platform/engine/QtInput.h"
#include "platform/engine/qt/QtSupport.h"

namespace tmx::engine {

namespace {

// A drag's contents as Qt's drag data: text and HTML as they are, a link and files as addresses.
std::unique_ptr<QMimeData> MimeDataOf(const DragContents& contents) {
  auto mime = std::make_unique<QMimeData>();
  if (!contents.fragment_text.empty()) mime->setText(QStr(contents.fragment_text));
  if (!contents.fragment_html.empty()) mime->setHtml(QStr(contents.fragment_html));
  QList<QUrl> urls;
  if (!contents.link_url.empty()) urls << QUrl(QStr(contents.link_url));
  for (const auto& file : contents.files) urls << QUrl::fromLocalFile(QStr(file.first));
  if (!urls.isEmpty()) mime->setUrls(urls);
  return mime;
}

Qt::DropActions DropActionsOf(uint32 ops) {
  Qt::DropActions actions;
  if (ops & DRAG_OPERATION_COPY) actions |= Qt::CopyAction;
  if (ops & DRAG_OPERATION_LINK) actions |= Qt::LinkAction;
  if (ops & DRAG_OPERATION_MOVE) actions |= Qt::MoveAction;
  return actions;
}

}  // namespace

void QtWindowlessView::StartFrames(QObject* context) {
  auto s = state_.lock();
  const int rate = std::clamp(s ? s->page().windowless_frame_rate : 30, 1, 60);
  auto* timer = new QTimer(context);
  QObject::connect(timer, &QTimer::timeout, context, [this] { PaintFrame(); });
  timer->start(1000 / rate);
}

void QtWindowlessView::PaintFrame() {
  auto s = state_.lock();
  if (!s || !view_ || !view_->isVisible()) return;
  QImage frame = view_->grab(view_->rect()).toImage().convertToFormat(QImage::Format_ARGB32);
  if (frame.isNull() || frame == last_frame_) return;
  last_frame_ = frame;
  // Qt's ARGB32 is the engine's BGRA in memory on this (little-endian) machine, rows without padding.
  events::Paint(*s, frame.constBits(), frame.width(), frame.height());
}

void QtWindowlessView::WasResized() {
  auto s = state_.lock();
  if (!s || !view_) return;
  const cef_rect_t rect = events::ViewRect(*s);
  view_->resize(rect.width, rect.height);
}

void QtWindowlessView::Deliver(QEvent& event) {
  if (QWidget* input = InputWidget()) QCoreApplication::sendEvent(input, &event);
}

// Key downs type their character; a character event after a key down that typed it adds nothing, one
// on its own types it.
void QtWindowlessView::SendKey(const cef_key_event_t& e) {
  if (!view_) return;
  const Qt::KeyboardModifiers modifiers = QtModifiersOf(e.modifiers);
  const QString text = TypedText(e);
  FocusInput();
  switch (e.type) {
    case KEYEVENT_RAWKEYDOWN:
    case KEYEVENT_KEYDOWN: {
      QKeyEvent press(QEvent::KeyPress, QtKeyOf(e.windows_key_code), modifiers, text,
                      e.modifiers & EVENTFLAG_IS_REPEAT);
      typed_by_key_down_ = !text.isEmpty();
      return Deliver(press);
    }
    case KEYEVENT_KEYUP: {
      QKeyEvent release(QEvent::KeyRelease, QtKeyOf(e.windows_key_code), modifiers, text);
      return Deliver(release);
    }
    case KEYEVENT_CHAR: {
      if (std::exchange(typed_by_key_down_, false) || text.isEmpty()) return;
      const int key = text.at(0).isLetterOrNumber() ? static_cast<int>(text.at(0).toUpper().unicode())
                                                    : static_cast<int>(Qt::Key_unknown);
      QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
      Deliver(press);
      QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
      return Deliver(release);
    }
  }
}

void QtWindowlessView::FocusInput() {
  if (!InputWidget() || InputWidget()->hasFocus()) return;
  QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
  Deliver(focus);
}

// The text is shown underlined with the cursor at the selection's end; a replacement range and the
// underlines' own styles are not carried (Qt's input method event places text at the cursor).
void QtWindowlessView::ImeSetComposition(const std::u16string& text, const std::vector<cef_composition_underline_t>&,
                               cef_range_t, cef_range_t selection) {
  if (!view_) return;
  FocusInput();
  composition_ = QStr(text);
  const int length = static_cast<int>(composition_.size());
  const int cursor = selection.to >= 0 ? std::min(selection.to, length) : length;
  QTextCharFormat underline;
  underline.setFontUnderline(true);
  const QList<QInputMethodEvent::Attribute> attributes = {
      {QInputMethodEvent::TextFormat, 0, length, underline}, {QInputMethodEvent::Cursor, cursor, 1, QVariant()}};
  QInputMethodEvent event(composition_, attributes);
  Deliver(event);
}

void QtWindowlessView::ImeCommitText(const std::u16string& text, cef_range_t, int) {
  if (!view_) return;
  FocusInput();
  composition_.clear();
  QInputMethodEvent event;
  event.setCommitString(QStr(text));
  Deliver(event);
}

void QtWindowlessView::ImeFinishComposingText(bool) {
  if (!view_ || composition_.isEmpty()) return;
  ImeCommitText(U16(composition_), BrowserCore::kNoRange, 0);
}

void QtWindowlessView::ImeCancelComposition() {
  if (!view_ || composition_.isEmpty()) return;
  composition_.clear();
  // Qt WebEngine holds back a first empty event (it waits for the key that may follow it, as when a
  // Backspace empties the shown text); the second one cancels.
  for (int i = 0; i < 2; ++i) {
    QInputMethodEvent event;
    Deliver(event);
  }
}

void QtWindowlessView::SendMouseClick(const cef_mouse_event_t& e, cef_mouse_button_type_t button, bool mouse_up,
                            int click_count) {
  if (!view_) return;
  const Qt::MouseButton which = button == MBT_RIGHT    ? Qt::RightButton
                                : button == MBT_MIDDLE ? Qt::MiddleButton
                                                       : Qt::LeftButton;
  const QPointF at(e.x, e.y);
  const QEvent::Type type = mouse_up           ? QEvent::MouseButtonRelease
                            : click_count >= 2 ? QEvent::MouseButtonDblClick
                                               : QEvent::MouseButtonPress;
  const Qt::MouseButtons held =
      mouse_up ? QtButtonsOf(e.modifiers) & ~which : QtButtonsOf(e.modifiers) | which;
  QMouseEvent click(type, at, view_->mapToGlobal(at), which, held, QtModifiersOf(e.modifiers));
  Deliver(click);
}

void QtWindowlessView::SendMouseMove(const cef_mouse_event_t& e, bool mouse_leave) {
  if (!view_) return;
  if (mouse_leave) {
    QEvent leave(QEvent::Leave);
    return Deliver(leave);
  }
  const QPointF at(e.x, e.y);
  QMouseEvent move(QEvent::MouseMove, at, view_->mapToGlobal(at), Qt::NoButton, QtButtonsOf(e.modifiers),
                   QtModifiersOf(e.modifiers));
  Deliver(move);
}

// Qt's view takes the drag events itself (its page's input widget passes them on to it).
void QtWindowlessView::DragEnter(const DragContents& contents, const cef_mouse_event_t& e, uint32 allowed_ops) {
  if (!view_) return;
  drag_data_ = MimeDataOf(contents);
  drag_actions_ = DropActionsOf(allowed_ops);
  QDragEnterEvent enter(QPoint(e.x, e.y), drag_actions_, drag_data_.get(), QtButtonsOf(e.modifiers),
                        QtModifiersOf(e.modifiers));
  DeliverDrag(enter);
  ReportDragCursor(enter);
}

// Straight to the view: Qt's own routing would hand a drag's moves and drop to the widget that took
// the running drag's entry, which is the program's window when the drag comes from over it.
void QtWindowlessView::DeliverDrag(QEvent& event) {
  static_cast<QObject*>(view_.data())->event(&event);
}

// Qt WebEngine answers a drag event with the operation the page last asked for (it comes from the
// renderer a moment later): reported as the engine reports its drag cursor.
void QtWindowlessView::ReportDragCursor(const QDropEvent& answered) {
  auto s = state_.lock();
  if (!s) return;
  uint32 operation = DRAG_OPERATION_NONE;
  if (answered.isAccepted()) {
    const Qt::DropAction action = answered.dropAction();
    operation = action == Qt::CopyAction   ? DRAG_OPERATION_COPY
                : action == Qt::MoveAction ? DRAG_OPERATION_MOVE
                : action == Qt::LinkAction ? DRAG_OPERATION_LINK
                                           : DRAG_OPERATION_NONE;
  }
  events::UpdateDragCursor(*s, operation);
}

void QtWindowlessView::DragOver(const cef_mouse_event_t& e, uint32 allowed_ops) {
  if (!view_ || !drag_data_) return;
  drag_actions_ = DropActionsOf(allowed_ops);
  QDragMoveEvent move(QPoint(e.x, e.y), drag_actions_, drag_data_.get(), QtButtonsOf(e.modifiers),
                      QtModifiersOf(e.modifiers));
  DeliverDrag(move);
  ReportDragCursor(move);
}

void QtWindowlessView::DragLeave() {
  if (!view_ || !drag_data_) return;
  QDragLeaveEvent leave;
  DeliverDrag(leave);
}

void QtWindowlessView::Drop(const cef_mouse_event_t& e) {
  if (!view_ || !drag_data_) return;
  QDropEvent drop(QPointF(e.x, e.y), drag_actions_, drag_data_.get(), QtButtonsOf(e.modifiers),
                  QtModifiersOf(e.modifiers));
  DeliverDrag(drop);
}

void QtWindowlessView::SendMouseWheel(const cef_mouse_event_t& e, int delta_x, int delta_y) {
  if (!view_) return;
  const QPointF at(e.x, e.y);
  QWheelEvent wheel(at, view_->mapToGlobal(at), QPoint(), QPoint(delta_x, delta_y), QtButtonsOf(e.modifiers),
                    QtModifiersOf(e.modifiers), Qt::NoScrollPhase, false);
  Deliver(wheel);
}

}  // namespace tmx::engine
