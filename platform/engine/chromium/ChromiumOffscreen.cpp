#include "platform/engine/chromium/ChromiumOffscreen.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/engine/EngineBrowser.h"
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

bool RangeGiven(cef_range_t r) {
  return r.from >= 0 && r.to >= r.from;
}

QPointF PointOf(const cef_mouse_event_t& e) {
  return QPointF(e.x, e.y);
}

std::string Utf8Of(const std::u16string& text) {
  return QString::fromStdU16String(text).toStdString();
}

// The protocol's drag data of what the program's drag carries.
nlohmann::json DragDataOf(const DragContents& c, uint32 allowed_ops) {
  nlohmann::json items = nlohmann::json::array();
  if (!c.fragment_text.empty()) items.push_back({{"mimeType", "text/plain"}, {"data", Utf8Of(c.fragment_text)}});
  if (!c.fragment_html.empty())
    items.push_back(
        {{"mimeType", "text/html"}, {"data", Utf8Of(c.fragment_html)}, {"baseURL", Utf8Of(c.fragment_base_url)}});
  if (!c.link_url.empty())
    items.push_back({{"mimeType", "text/uri-list"}, {"data", Utf8Of(c.link_url)}, {"title", Utf8Of(c.link_title)}});
  nlohmann::json files = nlohmann::json::array();
  for (const auto& file : c.files) files.push_back(Utf8Of(file.first));
  nlohmann::json data = {{"items", items}, {"dragOperationsMask", allowed_ops}};
  if (!files.empty()) data["files"] = files;
  return data;
}

// The one operation a drag allows that the program's window should answer the system with: copy,
// else move, else link.
uint32 PreferredOperation(uint32 allowed_ops) {
  for (const uint32 op : {DRAG_OPERATION_COPY, DRAG_OPERATION_MOVE, DRAG_OPERATION_LINK})
    if (allowed_ops & op) return op;
  return DRAG_OPERATION_NONE;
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
  if (!s || frame_.isNull() || hidden_) return;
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
  const auto send = [&](nlohmann::json params) {
    AddPhysicalKey(params, e.native_key_code, e.modifiers);
    page_.SendKeyInput(std::move(params), LocksOfFlags(e.modifiers));
  };
  switch (e.type) {
    case KEYEVENT_RAWKEYDOWN:
      typed_by_key_down_ = false;
      return send(named || text.empty() ? NamedKeyParams("rawKeyDown", code, modifiers)
                                        : TextKeyParams("rawKeyDown", text, code, modifiers));
    case KEYEVENT_KEYDOWN:
      typed_by_key_down_ = !text.empty() && !named;
      return send(typed_by_key_down_ ? TextKeyParams("keyDown", text, code, modifiers)
                                     : NamedKeyParams("rawKeyDown", code, modifiers));
    case KEYEVENT_KEYUP:
      return send(named || text.empty() ? NamedKeyParams("keyUp", code, modifiers)
                                        : TextKeyParams("keyUp", text, code, modifiers));
    case KEYEVENT_CHAR: {
      if (std::exchange(typed_by_key_down_, false)) return;
      // Enter and Tab type their control character; other control characters type nothing.
      const std::string typed = code == 13 ? "\r" : code == 9 ? "\t" : text;
      if (typed.empty()) return;
      return page_.SendKeyInput({{"type", "char"}, {"text", typed}, {"modifiers", modifiers}},
                                LocksOfFlags(e.modifiers));
    }
  }
}

void OffscreenView::SendMouseClick(const cef_mouse_event_t& e, cef_mouse_button_type_t button, bool mouse_up,
                                   int click_count) {
  last_mouse_ = PointOf(e);
  const int held = mouse_up ? ButtonsOfFlags(e.modifiers) & ~ButtonBit(button)
                            : ButtonsOfFlags(e.modifiers) | ButtonBit(button);
  page_.SendInput("Input.dispatchMouseEvent",
                  MouseParams(mouse_up ? "mouseReleased" : "mousePressed", PointOf(e), ButtonName(button),
                              held, click_count, ModifiersOfFlags(e.modifiers)));
}

void OffscreenView::SendMouseMove(const cef_mouse_event_t& e, bool mouse_leave) {
  // The protocol has no leaving: the mouse moves off the view, which the page sees as leaving it.
  const QPointF at = mouse_leave ? QPointF(-1, -1) : PointOf(e);
  if (!mouse_leave) last_mouse_ = at;
  // A move with a button held names it: the page sees a drag of the mouse (and may start a drag).
  const int held = ButtonsOfFlags(e.modifiers);
  const char* button = held & 1 ? "left" : held & 2 ? "right" : held & 4 ? "middle" : "none";
  page_.SendInput("Input.dispatchMouseEvent",
                  MouseParams("mouseMoved", at, button, held, 0, ModifiersOfFlags(e.modifiers)));
}

void OffscreenView::SendMouseWheel(const cef_mouse_event_t& e, int delta_x, int delta_y) {
  page_.SendInput("Input.dispatchMouseEvent",
                  WheelParams(PointOf(e), delta_x, delta_y, ModifiersOfFlags(e.modifiers)));
}

void OffscreenView::SendTouch(const cef_touch_event_t& e) {
  const auto point = [&e] {
    return nlohmann::json{{"x", e.x},           {"y", e.y},
                          {"radiusX", e.radius_x}, {"radiusY", e.radius_y},
                          {"rotationAngle", e.rotation_angle}, {"force", e.pressure},
                          {"id", e.id}};
  };
  const bool ends = e.type == CEF_TET_RELEASED || e.type == CEF_TET_CANCELLED;
  if (ends)
    touches_.erase(e.id);
  else
    touches_[e.id] = point();
  const char* type = e.type == CEF_TET_PRESSED ? "touchStart" : e.type == CEF_TET_MOVED ? "touchMove" : nullptr;
  // The last point up ends the touch; one up among others leaves the others down (the page sees it go).
  if (!type) type = !touches_.empty() ? "touchMove" : e.type == CEF_TET_CANCELLED ? "touchCancel" : "touchEnd";
  nlohmann::json points = nlohmann::json::array();
  for (const auto& [id, p] : touches_) points.push_back(p);
  page_.SendInput("Input.dispatchTouchEvent",
                  {{"type", type}, {"touchPoints", points}, {"modifiers", ModifiersOfFlags(e.modifiers)}});
}

void OffscreenView::ImeSetComposition(const std::u16string& text, cef_range_t replacement, cef_range_t selection) {
  composition_ = text;
  const int length = static_cast<int>(text.size());
  const bool given = RangeGiven(selection);
  nlohmann::json params = {{"text", Utf8Of(text)},
                           {"selectionStart", given ? std::min(selection.from, length) : length},
                           {"selectionEnd", given ? std::min(selection.to, length) : length}};
  if (RangeGiven(replacement)) {
    params["replacementStart"] = replacement.from;
    params["replacementEnd"] = replacement.to;
  }
  page_.SendInput("Input.imeSetComposition", std::move(params));
}

// Text put in place of a range is shown there first, then committed: the protocol's insertText has no
// range of its own and commits over the text shown.
void OffscreenView::ImeCommitText(const std::u16string& text, cef_range_t replacement) {
  if (RangeGiven(replacement)) ImeSetComposition(text, replacement, BrowserCore::kNoRange);
  composition_.clear();
  if (!text.empty()) page_.SendInput("Input.insertText", {{"text", Utf8Of(text)}});
}

void OffscreenView::ImeFinishComposingText() {
  ImeCommitText(std::exchange(composition_, std::u16string()), BrowserCore::kNoRange);
}

void OffscreenView::ImeCancelComposition() {
  if (composition_.empty()) return;
  composition_.clear();
  page_.SendInput("Input.imeSetComposition", {{"text", ""}, {"selectionStart", 0}, {"selectionEnd", 0}});
}

void OffscreenView::SendDrag(const char* type, const cef_mouse_event_t& e) {
  // Only the drag's entry and its drop carry what it holds: the browser keeps it from the entry, and a
  // drag of tens of megabytes (the page's own, brought back over it) is not sent again at each move or
  // with the cancel.
  const bool carries = std::strcmp(type, "dragEnter") == 0 || std::strcmp(type, "drop") == 0;
  nlohmann::json data = carries ? drag_ : NoDragData();
  data["dragOperationsMask"] = drag_ops_;
  SendDragEvent({{"type", type}, {"x", e.x}, {"y", e.y}, {"data", data}, {"modifiers", ModifiersOfFlags(e.modifiers)}});
}

void OffscreenView::SendDragEvent(nlohmann::json params) {
  page_.SendInput("Input.dispatchDragEvent", std::move(params));
}

// The protocol never tells what the page would do with the drag; without an answer the program's window
// would refuse it and the system would never drop it. The render handler is told what the drag allows
// instead, and the page decides at the drop.
void OffscreenView::ReportDragCursor() {
  if (auto s = state_.lock()) events::UpdateDragCursor(*s, PreferredOperation(drag_ops_));
}

void OffscreenView::DragEnter(const DragContents& contents, const cef_mouse_event_t& e, uint32 allowed_ops) {
  drag_ = DragDataOf(contents, allowed_ops);
  drag_ops_ = allowed_ops;
  SendDrag("dragEnter", e);
  ReportDragCursor();
}

void OffscreenView::DragOver(const cef_mouse_event_t& e, uint32 allowed_ops) {
  if (drag_.is_null()) return;
  drag_ops_ = allowed_ops;
  SendDrag("dragOver", e);
  ReportDragCursor();
}

void OffscreenView::DragLeave() {
  if (drag_.is_null()) return;
  SendDrag("dragCancel", cef_mouse_event_t{0, 0, 0});
  drag_ = nullptr;
}

void OffscreenView::Drop(const cef_mouse_event_t& e) {
  if (drag_.is_null()) return;
  SendDrag("drop", e);
  drag_ = nullptr;
  // A drop on the page ends the page's own drag too.
  source_drag_.Forget();
}

void OffscreenView::DragStarted(PageDragStart drag) {
  source_drag_.Started(std::move(drag), last_mouse_, [this](DragContents contents, uint32 allowed) {
    auto s = state_.lock();
    return s && events::StartDragging(*s, std::move(contents), allowed, static_cast<int>(last_mouse_.x()),
                                      static_cast<int>(last_mouse_.y()));
  });
}

void OffscreenView::DragLost(const std::string& why) {
  source_drag_.Cancel(why, last_mouse_);
}

// The protocol ends a page's drag by a drop on the page or by a cancel: one dropped elsewhere, whatever
// the operation, ends as cancelled (the page's dragend sees no drop effect).
void OffscreenView::DragSourceEndedAt(int x, int y, uint32) {
  source_drag_.End(x, y);
}

void OffscreenView::DragSourceSystemDragEnded() {
  source_drag_.End(last_mouse_.x(), last_mouse_.y());
}

}  // namespace tmx::engine::chromium
