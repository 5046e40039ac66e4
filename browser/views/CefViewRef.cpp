/*
 * Wraps the engine's C structures for views, panels, windows, buttons, text fields, layouts,
 * displays and overlays in reference-counted C++ objects behind the ICef interfaces. A call goes
 * through a function pointer in the wrapped structure, with plain values, flags, strings and
 * object references converted on the way in and results converted on the way out. Structures
 * coming back are turned into wrappers by the UnWrap of the matching class, while objects going in
 * pass through Arg, which also supplies the reference the engine takes over. The static creators
 * and display queries call global library functions instead, after testing their preconditions.
 * Little state is kept here, so what a getter reports is the engine's answer at that moment.
 */
#include "browser/views/CefViewRef.h"

#include <memory>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefDownloadRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "browser/views/CefViewDelegate.h"

namespace tmx {

// Calls below reach the engine through slots at fixed offsets, so these checks stop the build when
// the headers declare a different number of functions. With 8-byte pointers the view part is 50 *
// 8 = 400 bytes beyond the base. A size check sees added or removed slots, but not two slots that
// changed places.
static_assert(sizeof(cef_view_t) == sizeof(cef_base_ref_counted_t) + 50 * sizeof(void*));
// Measured from the view structure, not from the base, so a slot added to cef_view_t fails the
// first check alone and points straight at the structure that changed.
static_assert(sizeof(cef_panel_t) == sizeof(cef_view_t) + 12 * sizeof(void*));
// Added up along the chain, a window has 50 + 12 + 37 = 99 pointers after the base, because the
// panel part sits in front of it and the view part in front of that.
static_assert(sizeof(cef_window_t) == sizeof(cef_panel_t) + 37 * sizeof(void*));
static_assert(sizeof(cef_textfield_t) == sizeof(cef_view_t) + 31 * sizeof(void*));

namespace {

// The C interface carries flags as int. This is the outgoing direction and yields exactly 1 or 0;
// incoming flags are compared with != 0, so that a nonzero value other than 1 still counts as
// true.
int AsInt(bool aValue) {
  return aValue ? 1 : 0;
}

// The structure of an argument, with the reference the engine takes over.
template <class S, class I>
S* Arg(const Ref<I>& aObject) {
  // S cannot be deduced and is named at the call, and the cast is not checked at run time, so S
  // has to be the structure that belongs to I. The reference in the result is meant for one engine
  // call: evaluate Arg once per parameter and do not keep or reuse the pointer.
  return static_cast<S*>(CefGetData(aObject));
}

}  // namespace

// ---- TCefViewRef

Ref<ICefView> TCefViewRef::UnWrap(void* aData) {
  // The parameter is a void pointer, so the compiler cannot notice a structure of the wrong kind.
  // The caller has to pair the engine function with the right class, as as_button goes with
  // TCefButtonRef. The other UnWrap methods here follow the same pattern with their own pair of
  // types.
  return CefUnWrapAs<TCefViewRef, ICefView>(aData);
}
Ref<ICefBrowserView> TCefViewRef::AsBrowserView() {
  // A C function pointer has no this, so the structure is handed to its own function as the first
  // argument; the calls below repeat this. The engine answers null when the view is of another
  // kind, so test the result of the As methods before using it.
  return TCefBrowserViewRef::UnWrap(V()->as_browser_view(V()));
}
Ref<ICefButton> TCefViewRef::AsButton() {
  return TCefButtonRef::UnWrap(V()->as_button(V()));
}
Ref<ICefPanel> TCefViewRef::AsPanel() {
  return TCefPanelRef::UnWrap(V()->as_panel(V()));
}
Ref<ICefScrollView> TCefViewRef::AsScrollView() {
  return TCefScrollViewRef::UnWrap(V()->as_scroll_view(V()));
}
Ref<ICefTextfield> TCefViewRef::AsTextfield() {
  return TCefTextfieldRef::UnWrap(V()->as_textfield(V()));
}
std::string TCefViewRef::GetTypeString() {
  // The engine allocates the returned string for the caller, who has to free it.
  // CefStringFreeAndGet does both steps, so the raw pointer must not be used again or freed a
  // second time. The other string getters here depend on the same helper.
  return CefStringFreeAndGet(V()->get_type_string(V()));
}
std::string TCefViewRef::ToStringEx(bool include_children) {
  return CefStringFreeAndGet(V()->to_string(V(), AsInt(include_children)));
}
bool TCefViewRef::IsValid() {
  return V()->is_valid(V()) != 0;
}
bool TCefViewRef::IsAttached() {
  return V()->is_attached(V()) != 0;
}
bool TCefViewRef::IsSame(const Ref<ICefView>& view) {
  // Even a mere comparison hands the engine a reference to the other view, which is why the
  // argument goes through Arg and not through a plain pointer.
  return V()->is_same(V(), Arg<cef_view_t>(view)) != 0;
}
Ref<ICefViewDelegate> TCefViewRef::GetDelegate() {
  return TCefViewDelegateRef::UnWrap(V()->get_delegate(V()));
}
Ref<ICefWindow> TCefViewRef::GetWindow() {
  return TCefWindowRef::UnWrap(V()->get_window(V()));
}
int TCefViewRef::GetID() {
  return V()->get_id(V());
}
void TCefViewRef::SetID(int id_) {
  V()->set_id(V(), id_);
}
int TCefViewRef::GetGroupID() {
  return V()->get_group_id(V());
}
void TCefViewRef::SetGroupID(int group_id) {
  V()->set_group_id(V(), group_id);
}
Ref<ICefView> TCefViewRef::GetParentView() {
  return TCefViewRef::UnWrap(V()->get_parent_view(V()));
}
Ref<ICefView> TCefViewRef::GetViewForID(int id_) {
  // Looks for the number given with SetID, so a view has to be numbered before it can be found
  // this way.
  return TCefViewRef::UnWrap(V()->get_view_for_id(V(), id_));
}
void TCefViewRef::SetBounds(const TCefRect& bounds) {
  // Structures such as rectangles, sizes and points are passed by address without conversion, so
  // the TCef types must keep the layout the engine expects.
  V()->set_bounds(V(), &bounds);
}
TCefRect TCefViewRef::GetBounds() {
  // Returned by value, so the caller holds a snapshot: changing the rectangle does not move the
  // view until it is passed to SetBounds.
  return V()->get_bounds(V());
}
TCefRect TCefViewRef::GetBoundsInScreen() {
  return V()->get_bounds_in_screen(V());
}
void TCefViewRef::SetSize(const TCefSize& size) {
  V()->set_size(V(), &size);
}
TCefSize TCefViewRef::GetSize() {
  return V()->get_size(V());
}
void TCefViewRef::SetPosition(const TCefPoint& position) {
  V()->set_position(V(), &position);
}
TCefPoint TCefViewRef::GetPosition() {
  return V()->get_position(V());
}
void TCefViewRef::SetInsets(const TCefInsets& insets) {
  V()->set_insets(V(), &insets);
}
TCefInsets TCefViewRef::GetInsets() {
  return V()->get_insets(V());
}
TCefSize TCefViewRef::GetPreferredSize() {
  return V()->get_preferred_size(V());
}
void TCefViewRef::SizeToPreferredSize() {
  V()->size_to_preferred_size(V());
}
TCefSize TCefViewRef::GetMinimumSize() {
  return V()->get_minimum_size(V());
}
TCefSize TCefViewRef::GetMaximumSize() {
  return V()->get_maximum_size(V());
}
int TCefViewRef::GetHeightForWidth(int width) {
  return V()->get_height_for_width(V(), width);
}
void TCefViewRef::InvalidateLayout() {
  V()->invalidate_layout(V());
}
void TCefViewRef::SetVisible(bool visible) {
  V()->set_visible(V(), AsInt(visible));
}
bool TCefViewRef::IsVisible() {
  return V()->is_visible(V()) != 0;
}
bool TCefViewRef::IsDrawn() {
  return V()->is_drawn(V()) != 0;
}
void TCefViewRef::SetEnabled(bool enabled) {
  V()->set_enabled(V(), AsInt(enabled));
}
bool TCefViewRef::IsEnabled() {
  return V()->is_enabled(V()) != 0;
}
void TCefViewRef::SetFocusable(bool focusable) {
  V()->set_focusable(V(), AsInt(focusable));
}
bool TCefViewRef::IsFocusable() {
  return V()->is_focusable(V()) != 0;
}
bool TCefViewRef::IsAccessibilityFocusable() {
  return V()->is_accessibility_focusable(V()) != 0;
}
void TCefViewRef::RequestFocus() {
  V()->request_focus(V());
}
void TCefViewRef::SetBackgroundColor(TCefColor color) {
  V()->set_background_color(V(), color);
}
TCefColor TCefViewRef::GetBackgroundColor() {
  return V()->get_background_color(V());
}
bool TCefViewRef::ConvertPointToScreen(TCefPoint& point) {
  // The point is input and output at once: the engine overwrites the coordinates in place. Callers
  // that still need the original must copy it first, and should look at the result before they use
  // the converted values. The other view conversions work the same way.
  return V()->convert_point_to_screen(V(), &point) != 0;
}
bool TCefViewRef::ConvertPointFromScreen(TCefPoint& point) {
  return V()->convert_point_from_screen(V(), &point) != 0;
}
bool TCefViewRef::ConvertPointToWindow(TCefPoint& point) {
  return V()->convert_point_to_window(V(), &point) != 0;
}
bool TCefViewRef::ConvertPointFromWindow(TCefPoint& point) {
  return V()->convert_point_from_window(V(), &point) != 0;
}
bool TCefViewRef::ConvertPointToView(const Ref<ICefView>& view, TCefPoint& point) {
  // Two parameters with different ownership: the view comes with a reference the engine takes
  // over, while the point stays the caller's and is changed in place.
  return V()->convert_point_to_view(V(), Arg<cef_view_t>(view), &point) != 0;
}
bool TCefViewRef::ConvertPointFromView(const Ref<ICefView>& view, TCefPoint& point) {
  return V()->convert_point_from_view(V(), Arg<cef_view_t>(view), &point) != 0;
}

// ---- TCefPanelRef

Ref<ICefPanel> TCefPanelRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefPanelRef, ICefPanel>(aData);
}
Ref<ICefPanel> TCefPanelRef::CreatePanel(const Ref<ICefPanelDelegate>& delegate) {
  // A delegate is required here. The test stands before Arg, so when the method gives up no
  // reference has yet been prepared for an engine call that will not happen. The other creators
  // below keep this order.
  if (!delegate) return nullptr;
  return UnWrap(cef_panel_create(Arg<cef_panel_delegate_t>(delegate)));
}
Ref<ICefWindow> TCefPanelRef::GetAsWindow() {
  return TCefWindowRef::UnWrap(P()->as_window(P()));
}
Ref<ICefFillLayout> TCefPanelRef::SetToFillLayout() {
  // Installing a layout also returns it, so the caller can go on to configure it without a
  // separate GetLayout call.
  return TCefFillLayoutRef::UnWrap(P()->set_to_fill_layout(P()));
}
Ref<ICefBoxLayout> TCefPanelRef::SetToBoxLayout(const TCefBoxLayoutSettings& settings) {
  return TCefBoxLayoutRef::UnWrap(P()->set_to_box_layout(P(), &settings));
}
Ref<ICefLayout> TCefPanelRef::GetLayout() {
  // The result has the general layout type; use AsBoxLayout or AsFillLayout on it to reach the
  // specific one.
  return TCefLayoutRef::UnWrap(P()->get_layout(P()));
}
void TCefPanelRef::Layout() {
  P()->layout(P());
}
void TCefPanelRef::AddChildView(const Ref<ICefView>& view) {
  // The engine receives a reference of its own, so the caller's Ref stays valid and is released
  // independently of the panel.
  P()->add_child_view(P(), Arg<cef_view_t>(view));
}
void TCefPanelRef::AddChildViewAt(const Ref<ICefView>& view, int index) {
  P()->add_child_view_at(P(), Arg<cef_view_t>(view), index);
}
void TCefPanelRef::ReorderChildView(const Ref<ICefView>& view, int index) {
  // The view names the child and index its new place; the index is passed on without a range check
  // here.
  P()->reorder_child_view(P(), Arg<cef_view_t>(view), index);
}
void TCefPanelRef::RemoveChildView(const Ref<ICefView>& view) {
  P()->remove_child_view(P(), Arg<cef_view_t>(view));
}
void TCefPanelRef::RemoveAllChildViews() {
  P()->remove_all_child_views(P());
}
std::size_t TCefPanelRef::GetChildViewCount() {
  return P()->get_child_view_count(P());
}
Ref<ICefView> TCefPanelRef::GetChildViewAt(int index) {
  // Positions count from zero, so with GetChildViewCount() == 3 the valid ones are 0, 1 and 2. The
  // count is unsigned and the index signed, so take care when subtracting or comparing them in a
  // loop, above all with an empty panel, where count - 1 wraps around.
  return TCefViewRef::UnWrap(P()->get_child_view_at(P(), index));
}

// ---- TCefWindowRef

Ref<ICefWindow> TCefWindowRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefWindowRef, ICefWindow>(aData);
}
Ref<ICefWindow> TCefWindowRef::CreateTopLevel(const Ref<ICefWindowDelegate>& delegate) {
  if (!delegate) return nullptr;
  // Unlike CreatePanel this needs a window delegate, and the structure named in Arg changes with
  // it. The result is wrapped as a window, which gives access to the panel and view functions as
  // well.
  return UnWrap(cef_window_create_top_level(Arg<cef_window_delegate_t>(delegate)));
}
void TCefWindowRef::Show() {
  W()->show(W());
}
void TCefWindowRef::Hide() {
  W()->hide(W());
}
void TCefWindowRef::CenterWindow(const TCefSize& size) {
  W()->center_window(W(), &size);
}
void TCefWindowRef::Close() {
  W()->close(W());
}
bool TCefWindowRef::IsClosed() {
  return W()->is_closed(W()) != 0;
}
void TCefWindowRef::Activate() {
  W()->activate(W());
}
void TCefWindowRef::Deactivate() {
  W()->deactivate(W());
}
bool TCefWindowRef::IsActive() {
  return W()->is_active(W()) != 0;
}
void TCefWindowRef::BringToTop() {
  W()->bring_to_top(W());
}
void TCefWindowRef::SetAlwaysOnTop(bool on_top) {
  W()->set_always_on_top(W(), AsInt(on_top));
}
bool TCefWindowRef::IsAlwaysOnTop() {
  return W()->is_always_on_top(W()) != 0;
}
void TCefWindowRef::Maximize() {
  W()->maximize(W());
}
void TCefWindowRef::Minimize() {
  W()->minimize(W());
}
void TCefWindowRef::Restore() {
  W()->restore(W());
}
void TCefWindowRef::SetFullscreen(bool fullscreen) {
  W()->set_fullscreen(W(), AsInt(fullscreen));
}
bool TCefWindowRef::IsMaximized() {
  return W()->is_maximized(W()) != 0;
}
bool TCefWindowRef::IsMinimized() {
  return W()->is_minimized(W()) != 0;
}
bool TCefWindowRef::IsFullscreen() {
  return W()->is_fullscreen(W()) != 0;
}
void TCefWindowRef::SetTitle(const std::string& title) {
  // The temporary CefStringView lives until the end of the full expression, which is after
  // set_title has returned. Storing the converted pointer in a variable and passing it in a later
  // statement would leave it dangling.
  W()->set_title(W(), CefStringView(title));
}
std::string TCefWindowRef::GetTitle() {
  return CefStringFreeAndGet(W()->get_title(W()));
}
void TCefWindowRef::SetWindowIcon(const Ref<ICefImage>& image) {
  // The image goes in with a reference for the engine; the getter below wraps the structure it
  // gets back, so the two directions balance their references separately.
  W()->set_window_icon(W(), Arg<cef_image_t>(image));
}
Ref<ICefImage> TCefWindowRef::GetWindowIcon() {
  return TCefImageRef::UnWrap(W()->get_window_icon(W()));
}
void TCefWindowRef::SetWindowAppIcon(const Ref<ICefImage>& image) {
  W()->set_window_app_icon(W(), Arg<cef_image_t>(image));
}
Ref<ICefImage> TCefWindowRef::GetWindowAppIcon() {
  return TCefImageRef::UnWrap(W()->get_window_app_icon(W()));
}
Ref<ICefOverlayController> TCefWindowRef::AddOverlayView(const Ref<ICefView>& view, TCefDockingMode docking_mode) {
  // The view is handed to the engine, and the overlay is from then on controlled through the
  // returned controller: position, visibility and removal are methods of TCefOverlayControllerRef,
  // not of the window.
  return TCefOverlayControllerRef::UnWrap(W()->add_overlay_view(W(), Arg<cef_view_t>(view), docking_mode));
}
void TCefWindowRef::ShowMenu(const Ref<ICefMenuModel>& menu_model, const TCefPoint& screen_point,
                             TCefMenuAnchorPosition anchor_position) {
  W()->show_menu(W(), Arg<cef_menu_model_t>(menu_model), &screen_point, anchor_position);
}
void TCefWindowRef::CancelMenu() {
  W()->cancel_menu(W());
}
Ref<ICefDisplay> TCefWindowRef::GetDisplay() {
  return TCefDisplayRef::UnWrap(W()->get_display(W()));
}
TCefRect TCefWindowRef::GetClientAreaBoundsInScreen() {
  return W()->get_client_area_bounds_in_screen(W());
}
void TCefWindowRef::SetDraggableRegions(std::size_t regionsCount, const TCefDraggableRegion* regions) {
  // Count and pointer are passed on as they are, so regions must point to at least regionsCount
  // entries. Nothing here compares the two.
  W()->set_draggable_regions(W(), regionsCount, regions);
}
TCefWindowHandle TCefWindowRef::GetWindowHandle() {
  return W()->get_window_handle(W());
}
void TCefWindowRef::SendKeyPress(int key_code, std::uint32_t event_flags) {
  W()->send_key_press(W(), key_code, event_flags);
}
void TCefWindowRef::SendMouseMove(int screen_x, int screen_y) {
  W()->send_mouse_move(W(), screen_x, screen_y);
}
void TCefWindowRef::SendMouseEvents(TCefMouseButtonType button, bool mouse_down, bool mouse_up) {
  // Press and release are independent flags: true and false become 1 and 0 and send a press alone,
  // while true and true become 1 and 1 and send a whole click in one call.
  W()->send_mouse_events(W(), button, AsInt(mouse_down), AsInt(mouse_up));
}
void TCefWindowRef::SetAccelerator(int command_id, int key_code, bool shift_pressed, bool ctrl_pressed,
                                   bool alt_pressed) {
  // Three flags of the same type stand side by side, so swapping them would compile unnoticed. The
  // order is shift, ctrl, alt: a shortcut with ctrl alone arrives as 0, 1, 0. The command id is
  // also what RemoveAccelerator needs later.
  W()->set_accelerator(W(), command_id, key_code, AsInt(shift_pressed), AsInt(ctrl_pressed), AsInt(alt_pressed));
}
void TCefWindowRef::RemoveAccelerator(int command_id) {
  W()->remove_accelerator(W(), command_id);
}
void TCefWindowRef::RemoveAllAccelerators() {
  W()->remove_all_accelerators(W());
}

// ---- TCefButtonRef, TCefLabelButtonRef, TCefMenuButtonRef

Ref<ICefButton> TCefButtonRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefButtonRef, ICefButton>(aData);
}
Ref<ICefLabelButton> TCefButtonRef::AsLabelButton() {
  // Narrowing goes one step at a time: a view gives a button through AsButton, that gives a label
  // button here, and that in turn a menu button through AsMenuButton. Test each result before
  // taking the next step.
  return TCefLabelButtonRef::UnWrap(B()->as_label_button(B()));
}
void TCefButtonRef::SetState(TCefButtonState state) {
  B()->set_state(B(), state);
}
TCefButtonState TCefButtonRef::GetState() {
  return B()->get_state(B());
}
void TCefButtonRef::SetInkDropEnabled(bool enabled) {
  B()->set_ink_drop_enabled(B(), AsInt(enabled));
}
void TCefButtonRef::SetTooltipText(const std::string& tooltip_text) {
  B()->set_tooltip_text(B(), CefStringView(tooltip_text));
}
void TCefButtonRef::SetAccessibleName(const std::string& name) {
  B()->set_accessible_name(B(), CefStringView(name));
}

Ref<ICefLabelButton> TCefLabelButtonRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefLabelButtonRef, ICefLabelButton>(aData);
}
Ref<ICefLabelButton> TCefLabelButtonRef::CreateLabelButton(const Ref<ICefButtonDelegate>& delegate,
                                                           const std::string& text) {
  if (!delegate) return nullptr;
  // Both arguments are built within this one expression, so the text is still alive while the
  // engine creates the button.
  return UnWrap(cef_label_button_create(Arg<cef_button_delegate_t>(delegate), CefStringView(text)));
}
Ref<ICefMenuButton> TCefLabelButtonRef::AsMenuButton() {
  return TCefMenuButtonRef::UnWrap(L()->as_menu_button(L()));
}
void TCefLabelButtonRef::SetText(const std::string& text) {
  L()->set_text(L(), CefStringView(text));
}
std::string TCefLabelButtonRef::GetText() {
  return CefStringFreeAndGet(L()->get_text(L()));
}
void TCefLabelButtonRef::SetImage(TCefButtonState button_state, const Ref<ICefImage>& image) {
  // Images are kept per button state, so setting one state does not set the others; GetImage has
  // to ask with the same state.
  L()->set_image(L(), button_state, Arg<cef_image_t>(image));
}
Ref<ICefImage> TCefLabelButtonRef::GetImage(TCefButtonState button_state) {
  return TCefImageRef::UnWrap(L()->get_image(L(), button_state));
}
void TCefLabelButtonRef::SetTextColor(TCefButtonState for_state, TCefColor color) {
  L()->set_text_color(L(), for_state, color);
}
void TCefLabelButtonRef::SetEnabledTextColors(TCefColor color) {
  L()->set_enabled_text_colors(L(), color);
}
void TCefLabelButtonRef::SetFontList(const std::string& font_list) {
  L()->set_font_list(L(), CefStringView(font_list));
}
void TCefLabelButtonRef::SetHorizontalAlignment(TCefHorizontalAlignment alignment) {
  L()->set_horizontal_alignment(L(), alignment);
}
void TCefLabelButtonRef::SetMinimumSize(const TCefSize& size) {
  L()->set_minimum_size(L(), &size);
}
void TCefLabelButtonRef::SetMaximumSize(const TCefSize& size) {
  L()->set_maximum_size(L(), &size);
}

Ref<ICefMenuButton> TCefMenuButtonRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefMenuButtonRef, ICefMenuButton>(aData);
}
Ref<ICefMenuButton> TCefMenuButtonRef::CreateMenuButton(const Ref<ICefMenuButtonDelegate>& delegate,
                                                        const std::string& text) {
  if (!delegate) return nullptr;
  // Takes the menu button's own delegate structure, not the cef_button_delegate_t of the label
  // button, so the two creators are not interchangeable.
  return UnWrap(cef_menu_button_create(Arg<cef_menu_button_delegate_t>(delegate), CefStringView(text)));
}
void TCefMenuButtonRef::ShowMenu(const Ref<ICefMenuModel>& menu_model, const TCefPoint& screen_point,
                                 TCefMenuAnchorPosition anchor_position) {
  M()->show_menu(M(), Arg<cef_menu_model_t>(menu_model), &screen_point, anchor_position);
}
void TCefMenuButtonRef::TriggerMenu() {
  M()->trigger_menu(M());
}

// ---- TCefBrowserViewRef

Ref<ICefBrowserView> TCefBrowserViewRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefBrowserViewRef, ICefBrowserView>(aData);
}
Ref<ICefBrowserView> TCefBrowserViewRef::CreateBrowserView(const Ref<ICefClient>& client, const std::string& url,
                                                           const TCefBrowserSettings& settings,
                                                           const Ref<ICefDictionaryValue>& extra_info,
                                                           const Ref<ICefRequestContext>& request_context,
                                                           const Ref<ICefBrowserViewDelegate>& delegate) {
  // Client and delegate are both required. They are tested together before the first Arg, because
  // leaving after one reference had been prepared would strand it. The extra info and request
  // context are not tested, so a missing one does not stop creation here.
  if (!client || !delegate) return nullptr;
  const CefStringView url_view(url);
  // Four object references are handed over in this call, one for each Arg. The settings are passed
  // by address and remain the caller's.
  return UnWrap(cef_browser_view_create(Arg<cef_client_t>(client), url_view, &settings,
                                        Arg<cef_dictionary_value_t>(extra_info),
                                        Arg<cef_request_context_t>(request_context),
                                        Arg<cef_browser_view_delegate_t>(delegate)));
}
Ref<ICefBrowserView> TCefBrowserViewRef::GetForBrowser(const Ref<ICefBrowser>& browser) {
  // Without a browser there is nothing to look up, so the library is not called. Otherwise this is
  // the way back from a browser to its view; GetBrowser goes the opposite way.
  if (!browser) return nullptr;
  return UnWrap(cef_browser_view_get_for_browser(Arg<cef_browser_t>(browser)));
}
Ref<ICefBrowser> TCefBrowserViewRef::GetBrowser() {
  return TCefBrowserRef::UnWrap(BV()->get_browser(BV()));
}
Ref<ICefView> TCefBrowserViewRef::GetChromeToolbar() {
  return TCefViewRef::UnWrap(BV()->get_chrome_toolbar(BV()));
}
void TCefBrowserViewRef::SetPreferAccelerators(bool prefer_accelerators) {
  BV()->set_prefer_accelerators(BV(), AsInt(prefer_accelerators));
}

// ---- TCefScrollViewRef

Ref<ICefScrollView> TCefScrollViewRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefScrollViewRef, ICefScrollView>(aData);
}
Ref<ICefScrollView> TCefScrollViewRef::CreateScrollView(const Ref<ICefViewDelegate>& delegate) {
  if (!delegate) return nullptr;
  // A scroll view has no delegate type of its own here and takes the general view delegate.
  return UnWrap(cef_scroll_view_create(Arg<cef_view_delegate_t>(delegate)));
}
void TCefScrollViewRef::SetContentView(const Ref<ICefView>& view) {
  // The scrolled view is a separate object from the scroll view itself. It goes in with a
  // reference for the engine and can be fetched again with GetContentView.
  S()->set_content_view(S(), Arg<cef_view_t>(view));
}
Ref<ICefView> TCefScrollViewRef::GetContentView() {
  return TCefViewRef::UnWrap(S()->get_content_view(S()));
}
TCefRect TCefScrollViewRef::GetVisibleContentRect() {
  return S()->get_visible_content_rect(S());
}
bool TCefScrollViewRef::HasHorizontalScrollbar() {
  return S()->has_horizontal_scrollbar(S()) != 0;
}
int TCefScrollViewRef::GetHorizontalScrollbarHeight() {
  return S()->get_horizontal_scrollbar_height(S());
}
bool TCefScrollViewRef::HasVerticalScrollbar() {
  return S()->has_vertical_scrollbar(S()) != 0;
}
int TCefScrollViewRef::GetVerticalScrollbarWidth() {
  return S()->get_vertical_scrollbar_width(S());
}

// ---- TCefTextfieldRef

Ref<ICefTextfield> TCefTextfieldRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefTextfieldRef, ICefTextfield>(aData);
}
Ref<ICefTextfield> TCefTextfieldRef::CreateTextField(const Ref<ICefTextfieldDelegate>& delegate) {
  if (!delegate) return nullptr;
  return UnWrap(cef_textfield_create(Arg<cef_textfield_delegate_t>(delegate)));
}
void TCefTextfieldRef::SetPasswordInput(bool password_input) {
  T()->set_password_input(T(), AsInt(password_input));
}
bool TCefTextfieldRef::IsPasswordInput() {
  return T()->is_password_input(T()) != 0;
}
void TCefTextfieldRef::SetReadOnly(bool read_only) {
  T()->set_read_only(T(), AsInt(read_only));
}
bool TCefTextfieldRef::IsReadOnly() {
  return T()->is_read_only(T()) != 0;
}
std::string TCefTextfieldRef::GetText() {
  // The engine builds a new string for the call, so the result is a copy: editing it changes
  // nothing in the field until it is given to SetText.
  return CefStringFreeAndGet(T()->get_text(T()));
}
void TCefTextfieldRef::SetText(const std::string& text) {
  T()->set_text(T(), CefStringView(text));
}
void TCefTextfieldRef::AppendText(const std::string& text) {
  T()->append_text(T(), CefStringView(text));
}
void TCefTextfieldRef::InsertOrReplaceText(const std::string& text) {
  T()->insert_or_replace_text(T(), CefStringView(text));
}
bool TCefTextfieldRef::HasSelection() {
  return T()->has_selection(T()) != 0;
}
std::string TCefTextfieldRef::GetSelectedText() {
  return CefStringFreeAndGet(T()->get_selected_text(T()));
}
void TCefTextfieldRef::SelectAll(bool reversed) {
  T()->select_all(T(), AsInt(reversed));
}
void TCefTextfieldRef::ClearSelection() {
  T()->clear_selection(T());
}
TCefRange TCefTextfieldRef::GetSelectedRange() {
  return T()->get_selected_range(T());
}
void TCefTextfieldRef::SelectRange(const TCefRange& range) {
  // The range is passed by address, while GetSelectedRange returns one by value, so a selection
  // can be saved and later restored with the pair.
  T()->select_range(T(), &range);
}
std::size_t TCefTextfieldRef::GetCursorPosition() {
  return T()->get_cursor_position(T());
}
void TCefTextfieldRef::SetTextColor(TCefColor color) {
  T()->set_text_color(T(), color);
}
TCefColor TCefTextfieldRef::GetTextColor() {
  return T()->get_text_color(T());
}
void TCefTextfieldRef::SetSelectionTextColor(TCefColor color) {
  T()->set_selection_text_color(T(), color);
}
TCefColor TCefTextfieldRef::GetSelectionTextColor() {
  return T()->get_selection_text_color(T());
}
void TCefTextfieldRef::SetSelectionBackgroundColor(TCefColor color) {
  T()->set_selection_background_color(T(), color);
}
TCefColor TCefTextfieldRef::GetSelectionBackgroundColor() {
  return T()->get_selection_background_color(T());
}
void TCefTextfieldRef::SetFontList(const std::string& font_list) {
  T()->set_font_list(T(), CefStringView(font_list));
}
void TCefTextfieldRef::ApplyTextColor(TCefColor color, const TCefRange& range) {
  // Colours just the given range, whereas SetTextColor takes no range and applies to the field's
  // text as a whole.
  T()->apply_text_color(T(), color, &range);
}
void TCefTextfieldRef::ApplyTextStyle(TCefTextStyle style, bool add, const TCefRange& range) {
  // The flag chooses the direction: add == true arrives as 1 and applies the style to the range,
  // false arrives as 0 and removes it.
  T()->apply_text_style(T(), style, AsInt(add), &range);
}
bool TCefTextfieldRef::IsCommandEnabled(int command_id) {
  // Takes the same command ids as ExecuteCommand, so a caller can ask first, for example to grey
  // out a menu entry.
  return T()->is_command_enabled(T(), command_id) != 0;
}
void TCefTextfieldRef::ExecuteCommand(int command_id) {
  T()->execute_command(T(), command_id);
}
void TCefTextfieldRef::ClearEditHistory() {
  T()->clear_edit_history(T());
}
void TCefTextfieldRef::SetPlaceholderText(const std::string& text) {
  T()->set_placeholder_text(T(), CefStringView(text));
}
std::string TCefTextfieldRef::GetPlaceholderText() {
  return CefStringFreeAndGet(T()->get_placeholder_text(T()));
}
void TCefTextfieldRef::SetPlaceholderTextColor(TCefColor color) {
  T()->set_placeholder_text_color(T(), color);
}
void TCefTextfieldRef::SetAccessibleName(const std::string& name) {
  T()->set_accessible_name(T(), CefStringView(name));
}

// ---- Layouts

Ref<ICefLayout> TCefLayoutRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefLayoutRef, ICefLayout>(aData);
}
Ref<ICefBoxLayout> TCefLayoutRef::AsBoxLayout() {
  // A layout is one kind or the other, so at least one of the two As methods gives null for a
  // given layout.
  return TCefBoxLayoutRef::UnWrap(Lay()->as_box_layout(Lay()));
}
Ref<ICefFillLayout> TCefLayoutRef::AsFillLayout() {
  return TCefFillLayoutRef::UnWrap(Lay()->as_fill_layout(Lay()));
}
bool TCefLayoutRef::IsValid() {
  return Lay()->is_valid(Lay()) != 0;
}

Ref<ICefBoxLayout> TCefBoxLayoutRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefBoxLayoutRef, ICefBoxLayout>(aData);
}
void TCefBoxLayoutRef::SetFlexForView(const Ref<ICefView>& view, int flex) {
  // The flex functions belong to the box structure and not to the general layout, hence the more
  // specific type. The local pointer serves both to find the function and as its first argument.
  auto* box = DataAs<cef_box_layout_t>();
  box->set_flex_for_view(box, Arg<cef_view_t>(view), flex);
}
void TCefBoxLayoutRef::ClearFlexForView(const Ref<ICefView>& view) {
  auto* box = DataAs<cef_box_layout_t>();
  box->clear_flex_for_view(box, Arg<cef_view_t>(view));
}

Ref<ICefFillLayout> TCefFillLayoutRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefFillLayoutRef, ICefFillLayout>(aData);
}

// ---- TCefDisplayRef

Ref<ICefDisplay> TCefDisplayRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefDisplayRef, ICefDisplay>(aData);
}
Ref<ICefDisplay> TCefDisplayRef::Primary() {
  // Unlike the creators above, the static display queries test whether the library is loaded,
  // since they call global library functions and can be asked for before the engine is up. Null
  // then means that no display could be determined.
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_display_get_primary());
}
Ref<ICefDisplay> TCefDisplayRef::NearestPoint(const TCefPoint& point, bool input_pixel_coords) {
  if (!CefLibLoaded()) return nullptr;
  // The flag tells the engine whether the point is given in pixels or in scaled units; a wrong
  // choice can select another display on a scaled screen.
  return UnWrap(cef_display_get_nearest_point(&point, AsInt(input_pixel_coords)));
}
Ref<ICefDisplay> TCefDisplayRef::MatchingBounds(const TCefRect& bounds, bool input_pixel_coords) {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_display_get_matching_bounds(&bounds, AsInt(input_pixel_coords)));
}
std::size_t TCefDisplayRef::GetCount() {
  // Zero stands for a library that is not loaded, so it does not prove that the machine has no
  // display.
  if (!CefLibLoaded()) return 0;
  return cef_display_get_count();
}
bool TCefDisplayRef::GetAlls(TCefDisplayArray& aDisplayArray) {
  if (!CefLibLoaded()) return false;
  // Not const on purpose: the variable is the buffer size first and is then passed by address to
  // be updated.
  std::size_t count = cef_display_get_count();
  // Leaves before aDisplayArray is touched, so on false the caller's array keeps its old contents.
  if (count == 0) return false;
  // The buffer goes with the scope; displays it holds are wrapped (and so
  // released) one by one, those the engine did not fill stay null.
  auto buffer = std::make_unique<cef_display_t*[]>(count);
  // On entry count is the room in the buffer, on return the number of entries written. If a
  // display is unplugged between the two calls, count may go in as 3 and come back as 2, and the
  // loop below then runs twice. The buffer starts out as null pointers, so an unwritten slot never
  // holds garbage.
  cef_display_get_alls(&count, buffer.get());
  TCefDisplayArray displays;
  displays.reserve(count);
  // The slot is cleared as its pointer is handed to the wrapper, so the reference has one owner
  // and the buffer keeps no second copy of the pointer.
  for (std::size_t i = 0; i < count; ++i) displays.push_back(UnWrap(std::exchange(buffer[i], nullptr)));
  // The caller's array is replaced in one step after the new list is complete, so an exception
  // while wrapping leaves the old list as it was.
  aDisplayArray = std::move(displays);
  return true;
}
TPoint TCefDisplayRef::ScreenPointToPixels(const TPoint& aScreenPoint) {
  // Without the library no scale is known, so the point comes back unchanged and the caller needs
  // no error path.
  if (!CefLibLoaded()) return aScreenPoint;
  // The two point types have different field names, so the values are copied one by one, x before
  // y. The braces reject a narrowing conversion at compile time.
  const TCefPoint in{aScreenPoint.X, aScreenPoint.Y};
  const TCefPoint out = cef_display_convert_screen_point_to_pixels(&in);
  return TPoint{out.x, out.y};
}
TPoint TCefDisplayRef::ScreenPointFromPixels(const TPoint& aPixelsPoint) {
  // The reverse of ScreenPointToPixels, with the same fallback, so a round trip without the
  // library gives back the starting point.
  if (!CefLibLoaded()) return aPixelsPoint;
  const TCefPoint in{aPixelsPoint.X, aPixelsPoint.Y};
  const TCefPoint out = cef_display_convert_screen_point_from_pixels(&in);
  return TPoint{out.x, out.y};
}
std::int64_t TCefDisplayRef::GetID() {
  return D()->get_id(D());
}
float TCefDisplayRef::GetDeviceScaleFactor() {
  return D()->get_device_scale_factor(D());
}
void TCefDisplayRef::ConvertPointToPixels(TCefPoint& point) {
  // Changes the caller's point in place and reports no success, unlike the static
  // ScreenPointToPixels, which leaves its input alone and returns a new point.
  D()->convert_point_to_pixels(D(), &point);
}
void TCefDisplayRef::ConvertPointFromPixels(TCefPoint& point) {
  D()->convert_point_from_pixels(D(), &point);
}
TCefRect TCefDisplayRef::GetBounds() {
  return D()->get_bounds(D());
}
TCefRect TCefDisplayRef::GetWorkArea() {
  return D()->get_work_area(D());
}
int TCefDisplayRef::GetRotation() {
  return D()->get_rotation(D());
}

// ---- TCefOverlayControllerRef

Ref<ICefOverlayController> TCefOverlayControllerRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefOverlayControllerRef, ICefOverlayController>(aData);
}
bool TCefOverlayControllerRef::IsValid() {
  return O()->is_valid(O()) != 0;
}
bool TCefOverlayControllerRef::IsSame(const Ref<ICefOverlayController>& that) {
  // Compares the engine's overlays. Two wrapper objects can stand for the same one, so comparing
  // the Ref pointers is not a substitute.
  return O()->is_same(O(), Arg<cef_overlay_controller_t>(that)) != 0;
}
Ref<ICefView> TCefOverlayControllerRef::GetContentsView() {
  return TCefViewRef::UnWrap(O()->get_contents_view(O()));
}
Ref<ICefWindow> TCefOverlayControllerRef::GetWindow() {
  return TCefWindowRef::UnWrap(O()->get_window(O()));
}
TCefDockingMode TCefOverlayControllerRef::GetDockingMode() {
  return O()->get_docking_mode(O());
}
void TCefOverlayControllerRef::DestroyOverlay() {
  // Ends the overlay in the engine, not this wrapper, which lives on until its last Ref is gone.
  // Ask IsValid before using a controller that may have been destroyed elsewhere.
  O()->destroy(O());
}
void TCefOverlayControllerRef::SetBounds(const TCefRect& bounds) {
  O()->set_bounds(O(), &bounds);
}
TCefRect TCefOverlayControllerRef::GetBounds() {
  return O()->get_bounds(O());
}
TCefRect TCefOverlayControllerRef::GetBoundsInScreen() {
  return O()->get_bounds_in_screen(O());
}
void TCefOverlayControllerRef::SetSize(const TCefSize& size) {
  O()->set_size(O(), &size);
}
TCefSize TCefOverlayControllerRef::GetSize() {
  return O()->get_size(O());
}
void TCefOverlayControllerRef::SetPosition(const TCefPoint& position) {
  O()->set_position(O(), &position);
}
TCefPoint TCefOverlayControllerRef::GetPosition() {
  return O()->get_position(O());
}
void TCefOverlayControllerRef::SetInsets(const TCefInsets& insets) {
  O()->set_insets(O(), &insets);
}
TCefInsets TCefOverlayControllerRef::GetInsets() {
  return O()->get_insets(O());
}
void TCefOverlayControllerRef::SizeToPreferredSize() {
  O()->size_to_preferred_size(O());
}
void TCefOverlayControllerRef::SetVisible(bool visible) {
  // Hides or shows the overlay without ending it, so the controller stays usable, in contrast to
  // DestroyOverlay.
  O()->set_visible(O(), AsInt(visible));
}
bool TCefOverlayControllerRef::IsVisible() {
  return O()->is_visible(O()) != 0;
}
bool TCefOverlayControllerRef::IsDrawn() {
  return O()->is_drawn(O()) != 0;
}

}  // namespace tmx
