/*
 * Carries the engine's windowless rendering callbacks to C++ handler objects and on to the browser
 * component. The constructor of TCefRenderHandlerOwn fills the C structure with the free functions
 * defined here; when the engine calls one, the handler behind the structure is found and its
 * virtual method called inside an exception guard, mostly by way of Tell or Ask. The base methods
 * answer with neutral defaults, while TCustomRenderHandler passes each call through its events
 * link to the component. Pointers that become references are checked for null in the free
 * functions; those that stay pointers travel on unchecked.
 */
#include "browser/bindings/CefRenderHandler.h"

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefDownloadRef.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

// Base header plus 17 function pointers, the same number the constructor assigns. If the structure
// gains an entry, the build stops here and does not go on with a slot nobody filled.
static_assert(sizeof(cef_render_handler_t) == sizeof(cef_base_ref_counted_t) + 17 * sizeof(void*));

namespace {

using Own = TCefRenderHandlerOwn;

// The engine always gets a view of at least one pixel: a width or height nobody
// set to more than 0 becomes 800 by 600; the position is never changed.
constexpr int kFallbackViewWidth = 800;
constexpr int kFallbackViewHeight = 600;

// Runs aCall with the wrapped browser and the handler behind aSelf, when there
// is one, under the engine-callback guard named aName.
template <class F>
void Tell(const char* aName, cef_render_handler_t* aSelf, cef_browser_t* aBrowser, F&& aCall) {
  // Everything, the wrapping included, runs inside the guard, because a C++ exception must not
  // unwind into the engine's C frames.
  GuardEngineCallback(aName, [&] {
    // The browser is wrapped before the handler is looked up, so the reference that came with the
    // call is given back even when there is no handler.
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(aBrowser);
    if (Own* handler = CefOwnerAs<Own>(aSelf)) aCall(*handler, wrappedBrowser);
  });
}

// The same for a callback with a Boolean answer: 0 without a handler or on
// an exception.
template <class F>
int Ask(const char* aName, cef_render_handler_t* aSelf, cef_browser_t* aBrowser, F&& aCall) {
  // The 0 here is the answer on an exception; the one at the end of the lambda is the answer
  // without a handler. The engine cannot tell either from a handler that said false.
  return GuardEngineCallback(aName, 0, [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(aBrowser);
    Own* handler = CefOwnerAs<Own>(aSelf);
    return handler != nullptr ? CefAnswer(aCall(*handler, wrappedBrowser)) : 0;
  });
}

}  // namespace

struct _cef_accessibility_handler_t* CEF_CALLBACK
cef_render_handler_get_accessibility_handler(cef_render_handler_t* self) {
  using Answer = struct _cef_accessibility_handler_t*;
  // Ask does not fit here: the engine passes no browser and wants a pointer back, so the guard is
  // used directly, with a null pointer as the answer on an exception.
  return GuardEngineCallback("cef_render_handler_get_accessibility_handler", static_cast<Answer>(nullptr),
                             [&]() -> Answer {
                               Own* handler = CefOwnerAs<Own>(self);
                               if (handler == nullptr) return nullptr;
                               // Starts out null and is filled by the handler; a handler that
                               // leaves it alone thereby reports that it has none to offer.
                               Ref<ICefAccessibilityHandler> accessibility;
                               handler->GetAccessibilityHandler(accessibility);
                               return accessibility ? static_cast<Answer>(accessibility->Wrap()) : nullptr;
                             });
}

int CEF_CALLBACK cef_render_handler_get_root_screen_rect(cef_render_handler_t* self, cef_browser_t* browser,
                                                         cef_rect_t* rect) {
  // A null rect gives 0 without calling the handler, whose parameter is a reference and so needs a
  // real rectangle.
  return Ask(
      "cef_render_handler_get_root_screen_rect", self, browser,
      [&](Own& h, const Ref<ICefBrowser>& b) { return rect != nullptr && h.GetRootScreenRect(b, *rect); });
}

void CEF_CALLBACK cef_render_handler_get_view_rect(cef_render_handler_t* self, cef_browser_t* browser,
                                                   cef_rect_t* rect) {
  // The handler's result is not final: the size is checked after Tell returns, outside the guard,
  // so the fallback also applies when there is no handler or when it threw.
  Tell("cef_render_handler_get_view_rect", self, browser, [&](Own& h, const Ref<ICefBrowser>& b) {
    if (rect != nullptr) h.GetViewRect(b, *rect);
  });
  if (rect == nullptr) return;
  // Each dimension is checked on its own: 0 by 300 becomes 800 by 300, and 1024 by -5 becomes 1024
  // by 600. A positive value already in the rectangle stays if the handler writes nothing.
  if (rect->width <= 0) rect->width = kFallbackViewWidth;
  if (rect->height <= 0) rect->height = kFallbackViewHeight;
}

int CEF_CALLBACK cef_render_handler_get_screen_point(cef_render_handler_t* self, cef_browser_t* browser,
                                                     int viewX, int viewY, int* screenX, int* screenY) {
  return Ask("cef_render_handler_get_screen_point", self, browser, [&](Own& h, const Ref<ICefBrowser>& b) {
    // Both outputs must be present, since both become references; with one missing the answer is 0
    // and the other is left untouched.
    return screenX != nullptr && screenY != nullptr && h.GetScreenPoint(b, viewX, viewY, *screenX, *screenY);
  });
}

int CEF_CALLBACK cef_render_handler_get_screen_info(cef_render_handler_t* self, cef_browser_t* browser,
                                                    cef_screen_info_t* screen_info) {
  // With a null structure the answer is 0. Otherwise the handler edits the engine's own structure
  // in place, so changes made before it returns false or throws stay there.
  return Ask("cef_render_handler_get_screen_info", self, browser, [&](Own& h, const Ref<ICefBrowser>& b) {
    return screen_info != nullptr && h.GetScreenInfo(b, *screen_info);
  });
}

void CEF_CALLBACK cef_render_handler_on_popup_show(cef_render_handler_t* self, cef_browser_t* browser,
                                                   int show) {
  Tell("cef_render_handler_on_popup_show", self, browser,
       [&](Own& h, const Ref<ICefBrowser>& b) { h.OnPopupShow(b, show != 0); });
}

void CEF_CALLBACK cef_render_handler_on_popup_size(cef_render_handler_t* self, cef_browser_t* browser,
                                                   const cef_rect_t* rect) {
  // The rectangle stays a pointer all the way, so null is not filtered here and an OnPopupSize
  // override has to allow for it.
  Tell("cef_render_handler_on_popup_size", self, browser,
       [&](Own& h, const Ref<ICefBrowser>& b) { h.OnPopupSize(b, rect); });
}

void CEF_CALLBACK cef_render_handler_on_paint(cef_render_handler_t* self, cef_browser_t* browser,
                                              cef_paint_element_type_t type, size_t dirtyRectsCount,
                                              cef_rect_t const* dirtyRects, const void* buffer, int width,
                                              int height) {
  // The dirty rectangles and the pixel buffer are the engine's memory and are not copied here; a
  // handler that needs them after it returns must make its own copy. dirtyRectsCount tells how
  // many rectangles the pointer leads to.
  Tell("cef_render_handler_on_paint", self, browser, [&](Own& h, const Ref<ICefBrowser>& b) {
    h.OnPaint(b, type, dirtyRectsCount, dirtyRects, buffer, width, height);
  });
}

void CEF_CALLBACK cef_render_handler_on_accelerated_paint(cef_render_handler_t* self, cef_browser_t* browser,
                                                          cef_paint_element_type_t type,
                                                          size_t dirtyRectsCount,
                                                          cef_rect_t const* dirtyRects, void* shared_handle) {
  // Same route as on_paint, but a shared handle takes the place of the pixel buffer, and no width
  // or height comes with it.
  Tell("cef_render_handler_on_accelerated_paint", self, browser, [&](Own& h, const Ref<ICefBrowser>& b) {
    h.OnAcceleratedPaint(b, type, dirtyRectsCount, dirtyRects, shared_handle);
  });
}

void CEF_CALLBACK cef_render_handler_get_touch_handle_size(cef_render_handler_t* self, cef_browser_t* browser,
                                                           cef_horizontal_alignment_t orientation,
                                                           cef_size_t* size) {
  Tell("cef_render_handler_get_touch_handle_size", self, browser, [&](Own& h, const Ref<ICefBrowser>& b) {
    if (size == nullptr) return;
    // The handler works on a copy that starts with the engine's values and is written back only
    // after it returns. A handler that does nothing leaves the size as it was, and one that throws
    // cannot leave it half changed.
    TCefSize local{size->width, size->height};
    h.GetTouchHandleSize(b, orientation, local);
    size->width = local.width;
    size->height = local.height;
  });
}

void CEF_CALLBACK cef_render_handler_on_touch_handle_state_changed(cef_render_handler_t* self,
                                                                   cef_browser_t* browser,
                                                                   const cef_touch_handle_state_t* state) {
  Tell("cef_render_handler_on_touch_handle_state_changed", self, browser,
       [&](Own& h, const Ref<ICefBrowser>& b) {
         // A null state is dropped, as the handler takes it by reference.
         if (state != nullptr) h.OnTouchHandleStateChanged(b, *state);
       });
}

int CEF_CALLBACK cef_render_handler_start_dragging(cef_render_handler_t* self, cef_browser_t* browser,
                                                   struct _cef_drag_data_t* drag_data,
                                                   cef_drag_operations_mask_t allowed_ops, int x, int y) {
  // The drag data is wrapped first, so that its reference goes back also when
  // there is no handler.
  const Ref<ICefDragData> wrappedData =
      GuardEngineCallback("cef_render_handler_start_dragging", Ref<ICefDragData>(),
                          [&] { return TCefDragDataRef::UnWrap(drag_data); });
  // Ask has a guard of its own. Should the wrapping above fail, wrappedData is a null reference
  // and the handler is still asked, so an OnStartDragging override can meet null drag data.
  return Ask("cef_render_handler_start_dragging", self, browser, [&](Own& h, const Ref<ICefBrowser>& b) {
    return h.OnStartDragging(b, wrappedData, allowed_ops, x, y);
  });
}

void CEF_CALLBACK cef_render_handler_update_drag_cursor(cef_render_handler_t* self, cef_browser_t* browser,
                                                        cef_drag_operations_mask_t operation) {
  Tell("cef_render_handler_update_drag_cursor", self, browser,
       [&](Own& h, const Ref<ICefBrowser>& b) { h.OnUpdateDragCursor(b, operation); });
}

void CEF_CALLBACK cef_render_handler_on_scroll_offset_changed(cef_render_handler_t* self,
                                                              cef_browser_t* browser, double x, double y) {
  Tell("cef_render_handler_on_scroll_offset_changed", self, browser,
       [&](Own& h, const Ref<ICefBrowser>& b) { h.OnScrollOffsetChanged(b, x, y); });
}

void CEF_CALLBACK cef_render_handler_on_ime_composition_range_changed(cef_render_handler_t* self,
                                                                      cef_browser_t* browser,
                                                                      const cef_range_t* selected_range,
                                                                      size_t character_boundsCount,
                                                                      cef_rect_t const* character_bounds) {
  Tell("cef_render_handler_on_ime_composition_range_changed", self, browser,
       [&](Own& h, const Ref<ICefBrowser>& b) {
         // Count and pointer belong together: character_bounds is the first of
         // character_boundsCount rectangles, although the C++ interface types it as PCefRect and
         // not as PCefRectArray.
         h.OnIMECompositionRangeChanged(b, selected_range, character_boundsCount, character_bounds);
       });
}

void CEF_CALLBACK cef_render_handler_on_text_selection_changed(cef_render_handler_t* self,
                                                               cef_browser_t* browser,
                                                               const cef_string_t* selected_text,
                                                               const cef_range_t* selected_range) {
  Tell("cef_render_handler_on_text_selection_changed", self, browser, [&](Own& h, const Ref<ICefBrowser>& b) {
    // The converted text is a temporary that lives until the handler returns, so a handler that
    // keeps it must copy it; the range remains the engine's own pointer.
    h.OnTextSelectionChanged(b, CefString(selected_text), selected_range);
  });
}

void CEF_CALLBACK cef_render_handler_on_virtual_keyboard_requested(cef_render_handler_t* self,
                                                                   cef_browser_t* browser,
                                                                   cef_text_input_mode_t input_mode) {
  Tell("cef_render_handler_on_virtual_keyboard_requested", self, browser,
       [&](Own& h, const Ref<ICefBrowser>& b) { h.OnVirtualKeyboardRequested(b, input_mode); });
}

// ---- TCefRenderHandlerOwn

TCefRenderHandlerOwn::TCefRenderHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_render_handler_t)) {
  // The base class was given the size of this structure; here its function slots are filled. Each
  // slot needs the function of the same name, as the engine calls through the table without
  // knowing the C++ class.
  auto* s = DataAs<cef_render_handler_t>();
  // Every slot is set, also for events a descendant does not handle, so the engine gets the
  // neutral answers of the base methods and meets no empty slot.
  s->get_accessibility_handler = cef_render_handler_get_accessibility_handler;
  s->get_root_screen_rect = cef_render_handler_get_root_screen_rect;
  s->get_view_rect = cef_render_handler_get_view_rect;
  s->get_screen_point = cef_render_handler_get_screen_point;
  s->get_screen_info = cef_render_handler_get_screen_info;
  s->on_popup_show = cef_render_handler_on_popup_show;
  s->on_popup_size = cef_render_handler_on_popup_size;
  s->on_paint = cef_render_handler_on_paint;
  s->on_accelerated_paint = cef_render_handler_on_accelerated_paint;
  s->get_touch_handle_size = cef_render_handler_get_touch_handle_size;
  s->on_touch_handle_state_changed = cef_render_handler_on_touch_handle_state_changed;
  s->start_dragging = cef_render_handler_start_dragging;
  s->update_drag_cursor = cef_render_handler_update_drag_cursor;
  s->on_scroll_offset_changed = cef_render_handler_on_scroll_offset_changed;
  s->on_ime_composition_range_changed = cef_render_handler_on_ime_composition_range_changed;
  s->on_text_selection_changed = cef_render_handler_on_text_selection_changed;
  s->on_virtual_keyboard_requested = cef_render_handler_on_virtual_keyboard_requested;
}

void TCefRenderHandlerOwn::GetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) {
  // Clears the output, so that a reference the caller already held is not mistaken for an answer;
  // the engine callback then returns null.
  aAccessibilityHandler = nullptr;
}
bool TCefRenderHandlerOwn::GetRootScreenRect(const Ref<ICefBrowser>&, TCefRect&) {
  return false;
}
// Writes nothing, so cef_render_handler_get_view_rect supplies the size: a rectangle that arrives
// as 0 by 0 reaches the engine as 800 by 600.
void TCefRenderHandlerOwn::GetViewRect(const Ref<ICefBrowser>&, TCefRect&) {}
bool TCefRenderHandlerOwn::GetScreenPoint(const Ref<ICefBrowser>&, int, int, int&, int&) {
  return false;
}
bool TCefRenderHandlerOwn::GetScreenInfo(const Ref<ICefBrowser>&, TCefScreenInfo&) {
  return false;
}
void TCefRenderHandlerOwn::OnPopupShow(const Ref<ICefBrowser>&, bool) {}
void TCefRenderHandlerOwn::OnPopupSize(const Ref<ICefBrowser>&, PCefRect) {}
void TCefRenderHandlerOwn::OnPaint(const Ref<ICefBrowser>&, TCefPaintElementType, std::size_t, PCefRectArray,
                                   const void*, int, int) {}
void TCefRenderHandlerOwn::OnAcceleratedPaint(const Ref<ICefBrowser>&, TCefPaintElementType, std::size_t,
                                              PCefRectArray, void*) {}
// The size came in with the engine's values, and leaving it alone makes the callback write those
// same values back.
void TCefRenderHandlerOwn::GetTouchHandleSize(const Ref<ICefBrowser>&, TCefHorizontalAlignment, TCefSize&) {}
void TCefRenderHandlerOwn::OnTouchHandleStateChanged(const Ref<ICefBrowser>&, const TCefTouchHandleState&) {}
bool TCefRenderHandlerOwn::OnStartDragging(const Ref<ICefBrowser>&, const Ref<ICefDragData>&, std::uint32_t,
                                           int, int) {
  // Refuses the drag: the engine is told 0 unless an override answers otherwise.
  return false;
}
void TCefRenderHandlerOwn::OnUpdateDragCursor(const Ref<ICefBrowser>&, std::uint32_t) {}
void TCefRenderHandlerOwn::OnScrollOffsetChanged(const Ref<ICefBrowser>&, double, double) {}
void TCefRenderHandlerOwn::OnIMECompositionRangeChanged(const Ref<ICefBrowser>&, PCefRange, std::size_t,
                                                        PCefRect) {}
void TCefRenderHandlerOwn::OnTextSelectionChanged(const Ref<ICefBrowser>&, const std::string&, PCefRange) {}
void TCefRenderHandlerOwn::OnVirtualKeyboardRequested(const Ref<ICefBrowser>&, TCefTextInpuMode) {}

// ---- TCustomRenderHandler

void TCustomRenderHandler::GetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) {
  // Tell reports whether the component was reached. When it was not, the base method clears the
  // reference, so the caller gets a defined null and not whatever was there.
  if (!FEvents.Tell(
          [&](IChromiumEvents& aEvents) { aEvents.doOnGetAccessibilityHandler(aAccessibilityHandler); }))
    TCefRenderHandlerOwn::GetAccessibilityHandler(aAccessibilityHandler);
}
bool TCustomRenderHandler::GetRootScreenRect(const Ref<ICefBrowser>& aBrowser, TCefRect& aRect) {
  // The first argument is the answer once the component is gone; it matches the base method's
  // false, as it does in the other Ask calls below.
  return FEvents.Ask(
      false, [&](IChromiumEvents& aEvents) { return aEvents.doOnGetRootScreenRect(aBrowser, aRect); });
}
void TCustomRenderHandler::GetViewRect(const Ref<ICefBrowser>& aBrowser, TCefRect& aRect) {
  // With the component gone the rectangle stays as it is, and the engine callback's size check
  // still provides a view of at least one pixel.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnGetViewRect(aBrowser, aRect); });
}
bool TCustomRenderHandler::GetScreenPoint(const Ref<ICefBrowser>& aBrowser, int aViewX, int aViewY,
                                          int& aScreenX, int& aScreenY) {
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnGetScreenPoint(aBrowser, aViewX, aViewY, aScreenX, aScreenY);
  });
}
bool TCustomRenderHandler::GetScreenInfo(const Ref<ICefBrowser>& aBrowser, TCefScreenInfo& aScreenInfo) {
  return FEvents.Ask(
      false, [&](IChromiumEvents& aEvents) { return aEvents.doOnGetScreenInfo(aBrowser, aScreenInfo); });
}
void TCustomRenderHandler::OnPopupShow(const Ref<ICefBrowser>& aBrowser, bool aShow) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnPopupShow(aBrowser, aShow); });
}
void TCustomRenderHandler::OnPopupSize(const Ref<ICefBrowser>& aBrowser, PCefRect aRect) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnPopupSize(aBrowser, aRect); });
}
void TCustomRenderHandler::OnPaint(const Ref<ICefBrowser>& aBrowser, TCefPaintElementType aType,
                                   std::size_t aDirtyRectsCount, PCefRectArray aDirtyRects,
                                   const void* aBuffer, int aWidth, int aHeight) {
  // The lambda captures by reference and the pointers are the engine's, so it has to run before
  // this method returns; putting the call off to a later moment would leave both dangling.
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnPaint(aBrowser, aType, aDirtyRectsCount, aDirtyRects, aBuffer, aWidth, aHeight);
  });
}
void TCustomRenderHandler::OnAcceleratedPaint(const Ref<ICefBrowser>& aBrowser, TCefPaintElementType aType,
                                              std::size_t aDirtyRectsCount, PCefRectArray aDirtyRects,
                                              void* aSharedHandle) {
  // The shared handle is passed on untouched; nothing here opens, duplicates or closes it.
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnAcceleratedPaint(aBrowser, aType, aDirtyRectsCount, aDirtyRects, aSharedHandle);
  });
}
void TCustomRenderHandler::GetTouchHandleSize(const Ref<ICefBrowser>& aBrowser,
                                              TCefHorizontalAlignment aOrientation, TCefSize& aSize) {
  // When called from the engine, aSize is the callback's local copy, so the component's changes
  // reach the engine only if this returns normally.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aEvents.doGetTouchHandleSize(aBrowser, aOrientation, aSize); });
}
void TCustomRenderHandler::OnTouchHandleStateChanged(const Ref<ICefBrowser>& aBrowser,
                                                     const TCefTouchHandleState& aState) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnTouchHandleStateChanged(aBrowser, aState); });
}
bool TCustomRenderHandler::OnStartDragging(const Ref<ICefBrowser>& aBrowser,
                                           const Ref<ICefDragData>& aDragData, std::uint32_t aAllowedOps,
                                           int aX, int aY) {
  // aDragData may be null if wrapping it failed; a component that is gone answers false, which
  // refuses the drag.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnStartDragging(aBrowser, aDragData, aAllowedOps, aX, aY);
  });
}
void TCustomRenderHandler::OnUpdateDragCursor(const Ref<ICefBrowser>& aBrowser, std::uint32_t aOperation) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnUpdateDragCursor(aBrowser, aOperation); });
}
void TCustomRenderHandler::OnScrollOffsetChanged(const Ref<ICefBrowser>& aBrowser, double aX, double aY) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnScrollOffsetChanged(aBrowser, aX, aY); });
}
void TCustomRenderHandler::OnIMECompositionRangeChanged(const Ref<ICefBrowser>& aBrowser,
                                                        PCefRange aSelectedRange,
                                                        std::size_t aCharacterBoundsCount,
                                                        PCefRect aCharacterBounds) {
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnIMECompositionRangeChanged(aBrowser, aSelectedRange, aCharacterBoundsCount, aCharacterBounds);
  });
}
void TCustomRenderHandler::OnTextSelectionChanged(const Ref<ICefBrowser>& aBrowser,
                                                  const std::string& aSelectedText,
                                                  PCefRange aSelectedRange) {
  // aSelectedText has already been converted from the engine's string, while aSelectedRange may
  // still be null.
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnTextSelectionChanged(aBrowser, aSelectedText, aSelectedRange);
  });
}
void TCustomRenderHandler::OnVirtualKeyboardRequested(const Ref<ICefBrowser>& aBrowser,
                                                      TCefTextInpuMode aInputMode) {
  // With the component gone the request is dropped, just as in the empty base method.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnVirtualKeyboardRequested(aBrowser, aInputMode); });
}

}  // namespace tmx
