/*
 * Shows a page's newest screencast frame in a Qt widget and sends the operator's input back to
 * that page. ShowFrame stores a decoded image with its metadata and schedules a repaint;
 * paintEvent scales the image from those values, and PagePoint uses the same values to turn widget
 * positions into page positions. Input handlers build protocol parameters and pass them to the
 * page link. Once Detach has cleared that link, frames can still be painted but nothing more is
 * sent.
 */
#include "platform/engine/chromium/ChromiumView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/engine/QtInput.h"
#include "platform/engine/chromium/ChromiumInput.h"
#include "platform/engine/chromium/DevToolsFields.h"

namespace tmx::engine::chromium {

namespace {

cef_mouse_button_type_t EngineButton(Qt::MouseButton button) {
  return button == Qt::RightButton ? MBT_RIGHT : button == Qt::MiddleButton ? MBT_MIDDLE : MBT_LEFT;
}

int ModifiersOf(Qt::KeyboardModifiers m) {
  return ProtocolModifiers(m & Qt::AltModifier, m & Qt::ControlModifier, m & Qt::MetaModifier,
                           m & Qt::ShiftModifier);
}

}  // namespace

ChromiumView::ChromiumView(QWidget* parent, PageLink& page) : QWidget(parent), page_(&page) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports moves only while a button is held, and the page would see no
  // hovering.
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChromiumView::ShowFrame(const nlohmann::json& params) {
  // Acknowledged first: a frame that does not fit must not stop the frames that follow.
  if (page_) page_->AckFrame(Field(params, "sessionId", 0));
  QImage image = DecodeFrame(params);
  const nlohmann::json meta = Field(params, "metadata", nlohmann::json::object());
  // A frame that cannot be decoded leaves the previous image and its metadata in place together,
  // so drawing and pointer mapping still agree.
  if (!image.isNull()) {
    frame_ = std::move(image);
    // A missing size is stored as 0, which makes paintEvent and PagePoint use their fallback
    // sizes.
    offset_top_ = Field(meta, "offsetTop", 0.0);
    device_width_ = Field(meta, "deviceWidth", 0.0);
    device_height_ = Field(meta, "deviceHeight", 0.0);
    update();
  }
}

void ChromiumView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (frame_.isNull()) return;
  // The frame covers the page's device area below its top offset, in the page's own pixels.
  const double w = device_width_ > 0 ? device_width_ : frame_.width();
  const double h = device_height_ > 0 ? device_height_ : frame_.height();
  // A 400x300 widget with an 800x550 device area and a top offset of 50 gives 0.5 for both scales:
  // the frame is drawn from y 25, 400 wide and 275 high.
  const double sx = width() / w, sy = height() / (h + offset_top_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, offset_top_ * sy, w * sx, h * sy), frame_);
}

void ChromiumView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (page_) page_->SendViewport(width(), height());
}

// The inverse of the scaling in paintEvent: with those same numbers, widget point (200, 150)
// becomes (400, 250). A point above the frame gets a negative y. Before a frame has brought sizes,
// a point maps to itself.
QPointF ChromiumView::PagePoint(QPointF p) const {
  const double w = device_width_ > 0 ? device_width_ : width();
  const double h = device_height_ > 0 ? device_height_ + offset_top_ : height();
  return {p.x() * w / std::max(1, width()), p.y() * h / std::max(1, height()) - offset_top_};
}

void ChromiumView::SendMouse(const char* type, QMouseEvent* event, int click_count) {
  if (!page_) return;
  // Qt gives no button for a move, and EngineButton would turn that into the left one, so "none"
  // is chosen here. Buttons held during a drag still go along through buttons().
  const bool pressed = event->button() != Qt::NoButton;
  page_->SendInput("Input.dispatchMouseEvent",
                   MouseParams(type, PagePoint(event->position()),
                               pressed ? ButtonName(EngineButton(event->button())) : "none",
                               static_cast<int>(event->buttons()), click_count, ModifiersOf(event->modifiers())));
}

void ChromiumView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  SendMouse("mousePressed", event, 1);
}
void ChromiumView::mouseReleaseEvent(QMouseEvent* event) {
  SendMouse("mouseReleased", event, 1);
}
void ChromiumView::mouseMoveEvent(QMouseEvent* event) {
  SendMouse("mouseMoved", event, 0);
}

void ChromiumView::wheelEvent(QWheelEvent* event) {
  if (!page_) return;
  page_->SendInput("Input.dispatchMouseEvent", WheelParams(PagePoint(event->position()), event->angleDelta().x(),
                                                           event->angleDelta().y(), ModifiersOf(event->modifiers())));
}

void ChromiumView::keyPressEvent(QKeyEvent* event) {
  SendKey(*event, true);
}

void ChromiumView::keyReleaseEvent(QKeyEvent* event) {
  SendKey(*event, false);
}

// A key with a name goes as itself; text the keyboard composed (accents through dead keys among them)
// is typed as it stands. Each carries its physical key and the lock state.
void ChromiumView::SendKey(const QKeyEvent& event, bool down) {
  // The program is offered presses and releases alike, before anything is translated; a key it
  // takes never reaches the page.
  if (!page_ || page_->KeyBeforePage(event)) return;
  const cef_key_event_t key = KeyEventOf(event);
  // These are the protocol's modifier bits; key.modifiers below holds the engine's own flags, from
  // which the lock state is read.
  const int modifiers = ModifiersOf(event.modifiers());
  const int code = key.windows_key_code;
  const std::string text = event.text().toStdString();
  const bool named = NamedKeyOfCode(code) != nullptr;
  // A key that neither has a name nor types nor is a key the page knows is not sent.
  if (!named && text.empty() && DomCodeOfKeycode(key.native_key_code) == nullptr) return;
  nlohmann::json params = named || text.empty() ? NamedKeyParams(down ? "rawKeyDown" : "keyUp", code, modifiers)
                                                : TextKeyParams(down ? "keyDown" : "keyUp", text, code, modifiers);
  AddPhysicalKey(params, key.native_key_code, key.modifiers);
  page_->SendKeyInput(std::move(params), LocksOfFlags(key.modifiers));
  // A rawKeyDown carries no text, so Enter needs this char event after it for the page to receive
  // the carriage return.
  if (down && code == 13) page_->SendInput("Input.dispatchKeyEvent", {{"type", "char"}, {"text", "\r"}});
}

}  // namespace tmx::engine::chromium
