// A windowless browser's view on the Chromium back end (rendered for the program's render handler,
// never shown): the page's viewport is the rectangle the render handler gives; each screencast frame,
// decoded to BGRA at that size, goes to on_paint with the whole view dirty (none while the view is
// hidden); the program's keys, clicks, moves and wheel turns go to the page as input events. A drag the
// page starts is intercepted by the browser and handed to the render handler's start_dragging; the
// program's drag loop ends it.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/EngineDragData.h"
#include "platform/engine/chromium/ChromiumPageDrag.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine {
class BrowserState;
}

namespace tmx::engine::chromium {

class PageLink;

class OffscreenView {
 public:
  OffscreenView(PageLink& page, std::weak_ptr<BrowserState> state) : page_(page), state_(std::move(state)) {}

  // Asks the render handler for the view's rectangle and sets the page's viewport to its size.
  void Resize();
  // A Page.screencastFrame event's parameters: painted, and acknowledged so that the next one comes.
  void ShowFrame(const nlohmann::json& params);
  // Paints the last frame again.
  void Invalidate();
  // A hidden view paints nothing (frames already on their way are dropped).
  void SetHidden(bool hidden) { hidden_ = hidden; }

  void SendKey(const cef_key_event_t& event);
  void SendMouseClick(const cef_mouse_event_t& event, cef_mouse_button_type_t button, bool mouse_up,
                      int click_count);
  void SendMouseMove(const cef_mouse_event_t& event, bool mouse_leave);
  void SendMouseWheel(const cef_mouse_event_t& event, int delta_x, int delta_y);
  // A touch point pressed, moved, released or cancelled: the page sees every point still down.
  void SendTouch(const cef_touch_event_t& event);
  // Text of an input method: shown with its selection (UTF-16 units of the text), committed, finished
  // (the shown text committed) or cancelled. A replacement range given (UTF-16 units of the field) is
  // the field's text the shown or committed text takes the place of.
  void ImeSetComposition(const std::u16string& text, cef_range_t replacement, cef_range_t selection);
  void ImeCommitText(const std::u16string& text, cef_range_t replacement);
  void ImeFinishComposingText();
  void ImeCancelComposition();
  // A drag the program brings over the page: what it carries is kept from its entry to its drop.
  void DragEnter(const DragContents& contents, const cef_mouse_event_t& event, uint32 allowed_ops);
  void DragOver(const cef_mouse_event_t& event, uint32 allowed_ops);
  void DragLeave();
  void Drop(const cef_mouse_event_t& event);
  // The page started a drag, offered to the render handler; one the program does not take, or that does
  // not fit, is cancelled at once (ChromiumPageDrag.h).
  void DragStarted(PageDragStart drag);
  // The page started a drag whose message could not be read (`why`): cancelled at once.
  void DragLost(const std::string& why);
  // The program's drag loop of the page's drag ended; a drag not dropped on the page itself ends for
  // the page as cancelled.
  void DragSourceEndedAt(int x, int y, uint32 operation);
  void DragSourceSystemDragEnded();

 private:
  void SendDrag(const char* type, const cef_mouse_event_t& event);
  void SendDragEvent(nlohmann::json params);
  void ReportDragCursor();

  void Paint();

  PageLink& page_;
  std::weak_ptr<BrowserState> state_;
  QSize size_;
  QImage frame_;  // ARGB32 at the view's size: the engine's BGRA in memory on this little-endian machine
  bool typed_by_key_down_ = false;  // the last key down typed its character already
  std::map<int, nlohmann::json> touches_;  // the points down, by id
  std::u16string composition_;             // the input method's text shown, not yet committed
  nlohmann::json drag_;                    // the data of the drag over the page (null: none)
  uint32 drag_ops_ = 0;
  // The page's own drag while the program runs it.
  PageDrag source_drag_{[this](nlohmann::json params) { SendDragEvent(std::move(params)); }};
  QPointF last_mouse_;          // where the program's mouse was last sent: where a page's drag starts
  bool hidden_ = false;
};

}  // namespace tmx::engine::chromium
