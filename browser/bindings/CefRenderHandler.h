// The render handler of a windowless browser: the engine asks it for the
// view's rectangle, the screen and the mapping of view to screen points, and
// hands it the painted pixels, popups, drag state, IME ranges, text selection
// and virtual-keyboard requests. The browser component makes one only for a
// windowless browser.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

// Declares the two layers of the render handler and the C functions that feed them.
// TCefRenderHandlerOwn sets up the engine-side structure and gives every operation a neutral
// default, so a descendant overrides only what it needs; TCustomRenderHandler overrides all the
// operations to pass them to the browser component. A call runs from the engine into a
// cef_render_handler_ function, from there into the virtual method, and in the second class
// through FEvents to the component. Results come back as return values or through reference
// parameters.
class TCefRenderHandlerOwn : public TCefBaseRefCountedOwn, public ICefRenderHandler {
 public:
  TCefRenderHandlerOwn();
  // The answer goes into the parameter, not a return value; null means there is no accessibility
  // handler.
  void GetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) override;
  // True means aRect was filled; with false the engine gets 0. The same holds for the screen point
  // and the screen info.
  bool GetRootScreenRect(const Ref<ICefBrowser>& aBrowser, TCefRect& aRect) override;
  // Has no return value to refuse with: a width or height that is 0 or less afterwards is replaced
  // by the engine callback, each on its own, with 800 or 600.
  void GetViewRect(const Ref<ICefBrowser>& aBrowser, TCefRect& aRect) override;
  bool GetScreenPoint(const Ref<ICefBrowser>& aBrowser, int aViewX, int aViewY, int& aScreenX,
                      int& aScreenY) override;
  bool GetScreenInfo(const Ref<ICefBrowser>& aBrowser, TCefScreenInfo& aScreenInfo) override;
  void OnPopupShow(const Ref<ICefBrowser>& aBrowser, bool aShow) override;
  // aRect is a pointer the engine callback does not check, so an override has to allow for null.
  void OnPopupSize(const Ref<ICefBrowser>& aBrowser, PCefRect aRect) override;
  // aDirtyRects leads to aDirtyRectsCount rectangles; like aBuffer it is the engine's memory, to
  // be used during the call only.
  void OnPaint(const Ref<ICefBrowser>& aBrowser, TCefPaintElementType aType, std::size_t aDirtyRectsCount,
               PCefRectArray aDirtyRects, const void* aBuffer, int aWidth, int aHeight) override;
  void OnAcceleratedPaint(const Ref<ICefBrowser>& aBrowser, TCefPaintElementType aType,
                          std::size_t aDirtyRectsCount, PCefRectArray aDirtyRects,
                          void* aSharedHandle) override;
  // aSize arrives holding the engine's values, so an override may change one dimension and leave
  // the other.
  void GetTouchHandleSize(const Ref<ICefBrowser>& aBrowser, TCefHorizontalAlignment aOrientation,
                          TCefSize& aSize) override;
  // The state is a reference because the engine callback drops a null one before this is reached.
  void OnTouchHandleStateChanged(const Ref<ICefBrowser>& aBrowser,
                                 const TCefTouchHandleState& aState) override;
  // aDragData can be null when wrapping it failed. aAllowedOps is the engine's mask of drag
  // operations as an unsigned integer.
  bool OnStartDragging(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDragData>& aDragData,
                       std::uint32_t aAllowedOps, int aX, int aY) override;
  void OnUpdateDragCursor(const Ref<ICefBrowser>& aBrowser, std::uint32_t aOperation) override;
  void OnScrollOffsetChanged(const Ref<ICefBrowser>& aBrowser, double aX, double aY) override;
  // aCharacterBounds is the first of aCharacterBoundsCount rectangles; neither pointer is checked
  // for null before the call.
  void OnIMECompositionRangeChanged(const Ref<ICefBrowser>& aBrowser, PCefRange aSelectedRange,
                                    std::size_t aCharacterBoundsCount, PCefRect aCharacterBounds) override;
  // aSelectedText must be copied to be kept, as it is a temporary of the engine callback.
  void OnTextSelectionChanged(const Ref<ICefBrowser>& aBrowser, const std::string& aSelectedText,
                              PCefRange aSelectedRange) override;
  void OnVirtualKeyboardRequested(const Ref<ICefBrowser>& aBrowser, TCefTextInpuMode aInputMode) override;
  // Nothing to let go of here, since this class adds no link to other objects; a descendant that
  // holds one overrides this.
  void RemoveReferences() override {}

 protected:
  // Protected, so that outside code can neither delete an instance through this type nor place one
  // on the stack; its life is governed by the reference count.
  ~TCefRenderHandlerOwn() override = default;
};

// Forwards each operation to the browser component's entry of the same
// meaning; once the component is gone the base defaults answer.
class TCustomRenderHandler : public TCefRenderHandlerOwn {
 public:
  explicit TCustomRenderHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  // The one override that calls its base method when the component is gone, since the output must
  // then be cleared; the others need no such step.
  void GetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) override;
  bool GetRootScreenRect(const Ref<ICefBrowser>& aBrowser, TCefRect& aRect) override;
  void GetViewRect(const Ref<ICefBrowser>& aBrowser, TCefRect& aRect) override;
  bool GetScreenPoint(const Ref<ICefBrowser>& aBrowser, int aViewX, int aViewY, int& aScreenX,
                      int& aScreenY) override;
  bool GetScreenInfo(const Ref<ICefBrowser>& aBrowser, TCefScreenInfo& aScreenInfo) override;
  void OnPopupShow(const Ref<ICefBrowser>& aBrowser, bool aShow) override;
  void OnPopupSize(const Ref<ICefBrowser>& aBrowser, PCefRect aRect) override;
  void OnPaint(const Ref<ICefBrowser>& aBrowser, TCefPaintElementType aType, std::size_t aDirtyRectsCount,
               PCefRectArray aDirtyRects, const void* aBuffer, int aWidth, int aHeight) override;
  void OnAcceleratedPaint(const Ref<ICefBrowser>& aBrowser, TCefPaintElementType aType,
                          std::size_t aDirtyRectsCount, PCefRectArray aDirtyRects,
                          void* aSharedHandle) override;
  void GetTouchHandleSize(const Ref<ICefBrowser>& aBrowser, TCefHorizontalAlignment aOrientation,
                          TCefSize& aSize) override;
  void OnTouchHandleStateChanged(const Ref<ICefBrowser>& aBrowser,
                                 const TCefTouchHandleState& aState) override;
  bool OnStartDragging(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDragData>& aDragData,
                       std::uint32_t aAllowedOps, int aX, int aY) override;
  void OnUpdateDragCursor(const Ref<ICefBrowser>& aBrowser, std::uint32_t aOperation) override;
  void OnScrollOffsetChanged(const Ref<ICefBrowser>& aBrowser, double aX, double aY) override;
  void OnIMECompositionRangeChanged(const Ref<ICefBrowser>& aBrowser, PCefRange aSelectedRange,
                                    std::size_t aCharacterBoundsCount, PCefRect aCharacterBounds) override;
  void OnTextSelectionChanged(const Ref<ICefBrowser>& aBrowser, const std::string& aSelectedText,
                              PCefRange aSelectedRange) override;
  void OnVirtualKeyboardRequested(const Ref<ICefBrowser>& aBrowser, TCefTextInpuMode aInputMode) override;
  // Cuts the link to the component. Calls that the engine makes afterwards still arrive but get
  // the defaults, so the handler may outlive the component.
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  // Within a destructor the call resolves to this class's own RemoveReferences, so the link is
  // cleared even when nobody asked for it before.
  ~TCustomRenderHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// The engine's callbacks of every TCefRenderHandlerOwn.
struct _cef_accessibility_handler_t* CEF_CALLBACK
cef_render_handler_get_accessibility_handler(cef_render_handler_t* self);
// Gives 0 for a null rect, a missing handler or an exception, besides the handler's own false.
int CEF_CALLBACK cef_render_handler_get_root_screen_rect(cef_render_handler_t* self, cef_browser_t* browser,
                                                         cef_rect_t* rect);
// Corrects the size after the handler has run; calling GetViewRect directly, without this
// function, yields an unchecked rectangle.
void CEF_CALLBACK cef_render_handler_get_view_rect(cef_render_handler_t* self, cef_browser_t* browser,
                                                   cef_rect_t* rect);
// Needs both screenX and screenY; one null pointer is enough for the answer 0.
int CEF_CALLBACK cef_render_handler_get_screen_point(cef_render_handler_t* self, cef_browser_t* browser,
                                                     int viewX, int viewY, int* screenX, int* screenY);
int CEF_CALLBACK cef_render_handler_get_screen_info(cef_render_handler_t* self, cef_browser_t* browser,
                                                    cef_screen_info_t* screen_info);
void CEF_CALLBACK cef_render_handler_on_popup_show(cef_render_handler_t* self, cef_browser_t* browser,
                                                   int show);
void CEF_CALLBACK cef_render_handler_on_popup_size(cef_render_handler_t* self, cef_browser_t* browser,
                                                   const cef_rect_t* rect);
void CEF_CALLBACK cef_render_handler_on_paint(cef_render_handler_t* self, cef_browser_t* browser,
                                              cef_paint_element_type_t type, size_t dirtyRectsCount,
                                              cef_rect_t const* dirtyRects, const void* buffer, int width,
                                              int height);
void CEF_CALLBACK cef_render_handler_on_accelerated_paint(cef_render_handler_t* self, cef_browser_t* browser,
                                                          cef_paint_element_type_t type,
                                                          size_t dirtyRectsCount,
                                                          cef_rect_t const* dirtyRects, void* shared_handle);
// size is both read and written, and it changes only after the handler has returned without an
// exception.
void CEF_CALLBACK cef_render_handler_get_touch_handle_size(cef_render_handler_t* self, cef_browser_t* browser,
                                                           cef_horizontal_alignment_t orientation,
                                                           cef_size_t* size);
void CEF_CALLBACK cef_render_handler_on_touch_handle_state_changed(cef_render_handler_t* self,
                                                                   cef_browser_t* browser,
                                                                   const cef_touch_handle_state_t* state);
// Wraps drag_data before looking for a handler, so its reference is given back even when no
// handler answers.
int CEF_CALLBACK cef_render_handler_start_dragging(cef_render_handler_t* self, cef_browser_t* browser,
                                                   struct _cef_drag_data_t* drag_data,
                                                   cef_drag_operations_mask_t allowed_ops, int x, int y);
void CEF_CALLBACK cef_render_handler_update_drag_cursor(cef_render_handler_t* self, cef_browser_t* browser,
                                                        cef_drag_operations_mask_t operation);
void CEF_CALLBACK cef_render_handler_on_scroll_offset_changed(cef_render_handler_t* self,
                                                              cef_browser_t* browser, double x, double y);
void CEF_CALLBACK cef_render_handler_on_ime_composition_range_changed(cef_render_handler_t* self,
                                                                      cef_browser_t* browser,
                                                                      const cef_range_t* selected_range,
                                                                      size_t character_boundsCount,
                                                                      cef_rect_t const* character_bounds);
// Converts selected_text to a std::string for the handler; selected_range goes on as a pointer and
// may be null.
void CEF_CALLBACK cef_render_handler_on_text_selection_changed(cef_render_handler_t* self,
                                                               cef_browser_t* browser,
                                                               const cef_string_t* selected_text,
                                                               const cef_range_t* selected_range);
void CEF_CALLBACK cef_render_handler_on_virtual_keyboard_requested(cef_render_handler_t* self,
                                                                   cef_browser_t* browser,
                                                                   cef_text_input_mode_t input_mode);

}  // namespace tmx
