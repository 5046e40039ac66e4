#include "platform/engine/chromium/ChromiumOffscreen.h"

#include <QString>

#include "platform/engine/EngineHandlers.h"
#include "platform/engine/chromium/ChromiumInput.h"
#include "platform/engine/chromium/ChromiumView.h"
#include "platform/engine/chromium/DevToolsFields.h"

namespace tmx::engine::chromium {

namespace {

// The text a key event types: its character, when it is one that prints.
std::string TypedText(const cef_key_event_t& e) {
  const char16_t c = e.character;
  return c >= 0x20 && c != 0x7F ? QString(QChar(c)).toStdString() : std::string();
}

QPointF PointOf(const cef_mouse_event_t& e) {
  return QPointF(e.x, e.y);
}

}  // namespace

void OffscreenView::Resize() {
  auto s = state_.lock();
  if (!s) return;
  const cef_rect_t rect = events::ViewRect(*s);
  size_ = QSize(rect.width, rect.height);
  page_.SendViewport(rect.width, rect.height);
}

void OffscreenView::ShowFrame(const nlohmann::json& params) {
  // Acknowledged first: a frame that does not fit must not stop the frames that follow.
  page_.AckFrame(Field(params, "sessionId", 0));
  QImage image = DecodeFrame(params);
  if (image.isNull() || size_.isEmpty()) return;
  // The frame is the viewport's size; one that comes while the view changes size is fitted to it.
  if (image.size() != size_) image = image.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  frame_ = image.convertToFormat(QImage::Format_ARGB32);
  Paint();
}

void OffscreenView::Invalidate() {
  Paint();
}

void OffscreenView::Paint() {
  auto s = state_.lock();
  if (!s || frame_.isNull()) return;
  // Rows of ARGB32 images are 4-byte aligned, so these are without padding.
  events::Paint(*s, frame_.constBits(), frame_.width(), frame_.height());
}

// A key down types its character (keyDown with text); a character event after a key down that typed
// it adds nothing, one after a raw key down types it.
void OffscreenView::SendKey(const cef_key_event_t& e) {
  const int modifiers = ModifiersOfFlags(e.modifiers);
  const std::string text = TypedText(e);
  const int code = e.windows_key_code;
  const bool named = NamedKeyOfCode(code) != nullptr;
  switch (e.type) {
    case KEYEVENT_RAWKEYDOWN:
      typed_by_key_down_ = false;
      return page_.SendInput("Input.dispatchKeyEvent",
                             named || text.empty() ? NamedKeyParams("rawKeyDown", code, modifiers)
                                                   : TextKeyParams("rawKeyDown", text, code, modifiers));
    case KEYEVENT_KEYDOWN:
      typed_by_key_down_ = !text.empty() && !named;
      return page_.SendInput("Input.dispatchKeyEvent", typed_by_key_down_
                                                           ? TextKeyParams("keyDown", text, code, modifiers)
                                                           : NamedKeyParams("rawKeyDown", code, modifiers));
    case KEYEVENT_KEYUP:
      return page_.SendInput("Input.dispatchKeyEvent", named || text.empty()
                                                           ? NamedKeyParams("keyUp", code, modifiers)
                                                           : TextKeyParams("keyUp", text, code, modifiers));
    case KEYEVENT_CHAR: {
      if (std::exchange(typed_by_key_down_, false)) return;
      // Enter and Tab type their control character; other control characters type nothing.
      const std::string typed = code == 13 ? "\r" : code == 9 ? "\t" : text;
      if (typed.empty()) return;
      return page_.SendInput("Input.dispatchKeyEvent",
                             {{"type", "char"}, {"text", typed}, {"modifiers", modifiers}});
    }
  }
}

void OffscreenView::SendMouseClick(const cef_mouse_event_t& e, cef_mouse_button_type_t button, bool mouse_up,
                                   int click_count) {
  const int held = mouse_up ? ButtonsOfFlags(e.modifiers) & ~ButtonBit(button)
                            : ButtonsOfFlags(e.modifiers) | ButtonBit(button);
  page_.SendInput("Input.dispatchMouseEvent",
                  MouseParams(mouse_up ? "mouseReleased" : "mousePressed", PointOf(e), ButtonName(button),
                              held, click_count, ModifiersOfFlags(e.modifiers)));
}

void OffscreenView::SendMouseMove(const cef_mouse_event_t& e, bool mouse_leave) {
  // The protocol has no leaving: the mouse moves off the view, which the page sees as leaving it.
  const QPointF at = mouse_leave ? QPointF(-1, -1) : PointOf(e);
  page_.SendInput(
      "Input.dispatchMouseEvent",
      MouseParams("mouseMoved", at, "none", ButtonsOfFlags(e.modifiers), 0, ModifiersOfFlags(e.modifiers)));
}

void OffscreenView::SendMouseWheel(const cef_mouse_event_t& e, int delta_x, int delta_y) {
  page_.SendInput("Input.dispatchMouseEvent",
                  WheelParams(PointOf(e), delta_x, delta_y, ModifiersOfFlags(e.modifiers)));
}

}  // namespace tmx::engine::chromium
