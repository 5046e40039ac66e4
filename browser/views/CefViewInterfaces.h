// The program's interfaces of the engine's views toolkit: views, panels,
// windows, buttons, browser views, scroll views, text fields, layouts,
// displays and overlay controllers, and the delegates the engine calls back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/bindings/CefInterfaces.h"
#include "platform/engine/capi/EngineViews.h"

namespace tmx {

using TCefInsets = cef_insets_t;
using TCefColor = cef_color_t;
using TCefButtonState = cef_button_state_t;
using TCefMenuAnchorPosition = cef_menu_anchor_position_t;
using TCefDockingMode = cef_docking_mode_t;
using TCefTextStyle = cef_text_style_t;
using TCefBoxLayoutSettings = cef_box_layout_settings_t;
using TCefDraggableRegion = cef_draggable_region_t;

// A point of the platform's screen coordinates.
struct TPoint {
  int X = 0;
  int Y = 0;
  // The defaulted comparison checks X and then Y, so {3, 4} equals another {3, 4} and differs from
  // {4, 3}. C++20 derives != from it, and a field added later joins the comparison without further
  // work.
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// The interfaces refer to one another in a circle: ICefView returns a Ref<ICefBrowserView>, which
// itself derives from ICefView. Their methods are pure declarations, so these names are enough
// until the full definitions follow.
class ICefView;
class ICefPanel;
class ICefWindow;
class ICefButton;
class ICefLabelButton;
class ICefMenuButton;
class ICefBrowserView;
class ICefScrollView;
class ICefTextfield;
class ICefLayout;
class ICefBoxLayout;
class ICefFillLayout;
class ICefDisplay;
class ICefOverlayController;
class ICefViewDelegate;

using TCefDisplayArray = std::vector<Ref<ICefDisplay>>;

// Inheritance is virtual throughout, so an object that implements a derived interface and also
// inherits shared view code holds a single ICefView part. The price is that static_cast cannot go
// from ICefView down to a derived interface; use the As... methods or dynamic_cast.
class ICefView : public virtual ICefBaseRefCounted {
 public:
  // A derived interface declares its own IID, which hides the inherited one. A new interface
  // without that line would still compile, but its IID would name its base.
  static constexpr TGUID IID = MakeGuid("E9AF950A-F4E8-420C-BD1F-F26F4FDFA48D");
  // The As... methods narrow a view step by step and give an empty Ref when the view is of another
  // kind. A window is reached through AsPanel and then GetAsWindow, a menu button through
  // AsButton, AsLabelButton and AsMenuButton.
  virtual Ref<ICefBrowserView> AsBrowserView() = 0;
  virtual Ref<ICefButton> AsButton() = 0;
  virtual Ref<ICefPanel> AsPanel() = 0;
  virtual Ref<ICefScrollView> AsScrollView() = 0;
  virtual Ref<ICefTextfield> AsTextfield() = 0;
  virtual std::string GetTypeString() = 0;
  virtual std::string ToStringEx(bool include_children) = 0;
  // Holding a Ref keeps the reference alive, not the engine's view behind it, which can go with
  // its parent or window. Ask this before using a view that was stored earlier.
  virtual bool IsValid() = 0;
  virtual bool IsAttached() = 0;
  virtual bool IsSame(const Ref<ICefView>& view) = 0;
  virtual Ref<ICefViewDelegate> GetDelegate() = 0;
  virtual Ref<ICefWindow> GetWindow() = 0;
  virtual int GetID() = 0;
  virtual void SetID(int id_) = 0;
  virtual int GetGroupID() = 0;
  virtual void SetGroupID(int group_id) = 0;
  virtual Ref<ICefView> GetParentView() = 0;
  // The id is whatever the program gave to SetID, and nothing here enforces uniqueness. The search
  // has a definite answer only when the id occurs once in the tree being searched.
  virtual Ref<ICefView> GetViewForID(int id_) = 0;
  // Bounds are relative to the parent. A view at (10, 20) in a parent whose origin is at (100,
  // 200) on the screen has the screen position (110, 220). If the parent has a layout, its next
  // run may overwrite what is set here.
  virtual void SetBounds(const TCefRect& bounds) = 0;
  virtual TCefRect GetBounds() = 0;
  virtual TCefRect GetBoundsInScreen() = 0;
  virtual void SetSize(const TCefSize& size) = 0;
  virtual TCefSize GetSize() = 0;
  virtual void SetPosition(const TCefPoint& position) = 0;
  virtual TCefPoint GetPosition() = 0;
  virtual void SetInsets(const TCefInsets& insets) = 0;
  virtual TCefInsets GetInsets() = 0;
  virtual TCefSize GetPreferredSize() = 0;
  virtual void SizeToPreferredSize() = 0;
  virtual TCefSize GetMinimumSize() = 0;
  virtual TCefSize GetMaximumSize() = 0;
  // Serves views whose height follows from their width, such as wrapped text, where a single
  // preferred size is not enough.
  virtual int GetHeightForWidth(int width) = 0;
  // Marks this view and its parents as needing layout without running it; ICefPanel::Layout does
  // the work at once.
  virtual void InvalidateLayout() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() = 0;
  // Differs from IsVisible, which tells the view's own flag: a visible button in a hidden panel is
  // visible but not drawn.
  virtual bool IsDrawn() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetFocusable(bool focusable) = 0;
  virtual bool IsFocusable() = 0;
  virtual bool IsAccessibilityFocusable() = 0;
  virtual void RequestFocus() = 0;
  virtual void SetBackgroundColor(TCefColor color) = 0;
  virtual TCefColor GetBackgroundColor() = 0;
  // In the conversions the point is both input and output, so keep a copy if the original is still
  // needed. They fail when the two coordinate systems are not connected, for instance when the
  // view is in no window; use the point only after true.
  virtual bool ConvertPointToScreen(TCefPoint& point) = 0;
  virtual bool ConvertPointFromScreen(TCefPoint& point) = 0;
  virtual bool ConvertPointToWindow(TCefPoint& point) = 0;
  virtual bool ConvertPointFromWindow(TCefPoint& point) = 0;
  virtual bool ConvertPointToView(const Ref<ICefView>& view, TCefPoint& point) = 0;
  virtual bool ConvertPointFromView(const Ref<ICefView>& view, TCefPoint& point) = 0;
};

class ICefLayout : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("0EC7AE4B-1672-4D0B-B617-0BDA72F3C7F4");
  virtual Ref<ICefBoxLayout> AsBoxLayout() = 0;
  virtual Ref<ICefFillLayout> AsFillLayout() = 0;
  // A layout belongs to its panel and is dropped when the panel gets another one, so a stored
  // reference can outlast the layout it names.
  virtual bool IsValid() = 0;
};

class ICefBoxLayout : public virtual ICefLayout {
 public:
  static constexpr TGUID IID = MakeGuid("E59FCCAE-A371-4C21-98D3-93D3217016AE");
  // The view must already be a child of the panel that owns this layout, so add it first. Flex is
  // a weight for sharing the space left over along the main axis: with 300 units free, weights 1
  // and 2 receive 100 and 200.
  virtual void SetFlexForView(const Ref<ICefView>& view, int flex) = 0;
  virtual void ClearFlexForView(const Ref<ICefView>& view) = 0;
};

// Has no settings of its own; the type alone tells a caller of AsFillLayout which layout is in
// force.
class ICefFillLayout : public virtual ICefLayout {
 public:
  static constexpr TGUID IID = MakeGuid("3DB214F2-7F27-4306-82C9-8166160422B1");
};

class ICefPanel : public virtual ICefView {
 public:
  static constexpr TGUID IID = MakeGuid("6F2F680A-3637-4438-81B8-79AD6C02252D");
  virtual Ref<ICefWindow> GetAsWindow() = 0;
  // Both SetTo... methods replace the panel's current layout and return the new one. Flex weights
  // set on an earlier box layout do not carry over.
  virtual Ref<ICefFillLayout> SetToFillLayout() = 0;
  virtual Ref<ICefBoxLayout> SetToBoxLayout(const TCefBoxLayoutSettings& settings) = 0;
  virtual Ref<ICefLayout> GetLayout() = 0;
  virtual void Layout() = 0;
  virtual void AddChildView(const Ref<ICefView>& view) = 0;
  // The index is a position among the existing children: with A and B present, adding C at 1 gives
  // A, C, B.
  virtual void AddChildViewAt(const Ref<ICefView>& view, int index) = 0;
  virtual void ReorderChildView(const Ref<ICefView>& view, int index) = 0;
  virtual void RemoveChildView(const Ref<ICefView>& view) = 0;
  virtual void RemoveAllChildViews() = 0;
  virtual std::size_t GetChildViewCount() = 0;
  // Valid indexes run from 0 to the count less one. The count is unsigned and the index is int, so
  // convert the count before subtracting: with no children, GetChildViewCount() - 1 wraps to a
  // huge number.
  virtual Ref<ICefView> GetChildViewAt(int index) = 0;
};

class ICefDisplay : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("EC2D3606-DB4C-4894-8D38-B8F99E091965");
  virtual std::int64_t GetID() = 0;
  virtual float GetDeviceScaleFactor() = 0;
  // Multiplies by the device scale factor in place: at 1.5 the point (100, 40) becomes (150, 60).
  // Coordinates are whole numbers, so converting there and back can shift a point by one.
  virtual void ConvertPointToPixels(TCefPoint& point) = 0;
  virtual void ConvertPointFromPixels(TCefPoint& point) = 0;
  virtual TCefRect GetBounds() = 0;
  // The part of the display left free by system bars such as the taskbar, and so the better limit
  // for placing a window than GetBounds.
  virtual TCefRect GetWorkArea() = 0;
  virtual int GetRotation() = 0;
};

// Controls an overlay but is not a view: the methods named as in ICefView are separate
// declarations, and a controller cannot be passed where a view is expected. Use GetContentsView
// for that.
class ICefOverlayController : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("13E1F3D2-32FF-4D30-A30E-D67B6A4846AB");
  virtual bool IsValid() = 0;
  virtual bool IsSame(const Ref<ICefOverlayController>& that) = 0;
  virtual Ref<ICefView> GetContentsView() = 0;
  virtual Ref<ICefWindow> GetWindow() = 0;
  virtual TCefDockingMode GetDockingMode() = 0;
  // Ends the overlay along with its hosting of the contents view; afterwards IsValid answers false
  // and the controller has nothing left to control.
  virtual void DestroyOverlay() = 0;
  // Meant for overlays added with the custom docking mode, where the program chooses the place.
  // For the docked modes, adjust SetInsets and call SizeToPreferredSize instead.
  virtual void SetBounds(const TCefRect& bounds) = 0;
  virtual TCefRect GetBounds() = 0;
  virtual TCefRect GetBoundsInScreen() = 0;
  virtual void SetSize(const TCefSize& size) = 0;
  virtual TCefSize GetSize() = 0;
  virtual void SetPosition(const TCefPoint& position) = 0;
  virtual TCefPoint GetPosition() = 0;
  virtual void SetInsets(const TCefInsets& insets) = 0;
  virtual TCefInsets GetInsets() = 0;
  virtual void SizeToPreferredSize() = 0;
  // An overlay starts hidden, so adding it to a window shows nothing until this is called with
  // true.
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsDrawn() = 0;
};

// A window is itself a panel, so children and layouts are set on it directly, without a root panel
// in between.
class ICefWindow : public virtual ICefPanel {
 public:
  static constexpr TGUID IID = MakeGuid("C450C974-BF0A-4968-A6BE-153CEAD10DA6");
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void CenterWindow(const TCefSize& size) = 0;
  // Treat this as a request: closing can be refused by the window's delegate or finish later.
  // IsClosed tells whether it has happened.
  virtual void Close() = 0;
  virtual bool IsClosed() = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual bool IsActive() = 0;
  virtual void BringToTop() = 0;
  virtual void SetAlwaysOnTop(bool on_top) = 0;
  virtual bool IsAlwaysOnTop() = 0;
  virtual void Maximize() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual bool IsMaximized() = 0;
  virtual bool IsMinimized() = 0;
  virtual bool IsFullscreen() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string GetTitle() = 0;
  virtual void SetWindowIcon(const Ref<ICefImage>& image) = 0;
  virtual Ref<ICefImage> GetWindowIcon() = 0;
  virtual void SetWindowAppIcon(const Ref<ICefImage>& image) = 0;
  virtual Ref<ICefImage> GetWindowAppIcon() = 0;
  virtual Ref<ICefOverlayController> AddOverlayView(const Ref<ICefView>& view, TCefDockingMode docking_mode) = 0;
  // The point is in screen coordinates; a point inside a view must first go through
  // ConvertPointToScreen.
  virtual void ShowMenu(const Ref<ICefMenuModel>& menu_model, const TCefPoint& screen_point,
                        TCefMenuAnchorPosition anchor_position) = 0;
  virtual void CancelMenu() = 0;
  virtual Ref<ICefDisplay> GetDisplay() = 0;
  virtual TCefRect GetClientAreaBoundsInScreen() = 0;
  // The pointer must lead to at least regionsCount elements. The set given replaces the earlier
  // one as a whole, so a count of 0 removes the draggable areas.
  virtual void SetDraggableRegions(std::size_t regionsCount, const TCefDraggableRegion* regions) = 0;
  virtual TCefWindowHandle GetWindowHandle() = 0;
  virtual void SendKeyPress(int key_code, std::uint32_t event_flags) = 0;
  virtual void SendMouseMove(int screen_x, int screen_y) = 0;
  // The two flags form one action: both true is a click, mouse_down alone presses and holds,
  // mouse_up alone releases. The call carries no position, so place the pointer with SendMouseMove
  // first.
  virtual void SendMouseEvents(TCefMouseButtonType button, bool mouse_down, bool mouse_up) = 0;
  // The command id is the handle of the shortcut, and RemoveAccelerator needs the same one. On
  // Windows, key code 0x53 with only ctrl_pressed set stands for Ctrl+S.
  virtual void SetAccelerator(int command_id, int key_code, bool shift_pressed, bool ctrl_pressed,
                              bool alt_pressed) = 0;
  virtual void RemoveAccelerator(int command_id) = 0;
  virtual void RemoveAllAccelerators() = 0;
};

class ICefButton : public virtual ICefView {
 public:
  static constexpr TGUID IID = MakeGuid("D3D2E8A0-9F9C-4BD8-B495-655976534281");
  virtual Ref<ICefLabelButton> AsLabelButton() = 0;
  virtual void SetState(TCefButtonState state) = 0;
  virtual TCefButtonState GetState() = 0;
  virtual void SetInkDropEnabled(bool enabled) = 0;
  virtual void SetTooltipText(const std::string& tooltip_text) = 0;
  // Gives screen readers something to announce, which matters above all for a button that shows an
  // image and no text.
  virtual void SetAccessibleName(const std::string& name) = 0;
};

class ICefLabelButton : public virtual ICefButton {
 public:
  static constexpr TGUID IID = MakeGuid("A99FD4F3-7EE6-4796-8BF6-EC367D51EED8");
  virtual Ref<ICefMenuButton> AsMenuButton() = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string GetText() = 0;
  // Images are kept by button state. A state without its own image falls back to the one for the
  // normal state, so setting that one is enough for a plain button.
  virtual void SetImage(TCefButtonState button_state, const Ref<ICefImage>& image) = 0;
  virtual Ref<ICefImage> GetImage(TCefButtonState button_state) = 0;
  virtual void SetTextColor(TCefButtonState for_state, TCefColor color) = 0;
  // Sets the colour for the states other than disabled in one go, so it overwrites earlier
  // SetTextColor calls for them. Call it first and refine single states afterwards.
  virtual void SetEnabledTextColors(TCefColor color) = 0;
  virtual void SetFontList(const std::string& font_list) = 0;
  virtual void SetHorizontalAlignment(TCefHorizontalAlignment alignment) = 0;
  // Adds setters for limits whose getters come from ICefView; a plain view has no such setters and
  // can have its limits answered by its delegate.
  virtual void SetMinimumSize(const TCefSize& size) = 0;
  virtual void SetMaximumSize(const TCefSize& size) = 0;
};

class ICefMenuButton : public virtual ICefLabelButton {
 public:
  static constexpr TGUID IID = MakeGuid("62BFE81A-7810-400B-83C6-76D1DF133710");
  virtual void ShowMenu(const Ref<ICefMenuModel>& menu_model, const TCefPoint& screen_point,
                        TCefMenuAnchorPosition anchor_position) = 0;
  // Takes no menu model, because it acts like a press: the engine tells the button's delegate,
  // which then supplies the model through ShowMenu.
  virtual void TriggerMenu() = 0;
};

class ICefBrowserView : public virtual ICefView {
 public:
  static constexpr TGUID IID = MakeGuid("A617EE5D-B933-4E14-9FC0-7E88E9B6C051");
  // Empty until the engine has created the browser and again once it is destroyed.
  // ICefBrowserViewDelegate reports both moments, so wait for OnBrowserCreated rather than reading
  // this right after creating the view.
  virtual Ref<ICefBrowser> GetBrowser() = 0;
  virtual Ref<ICefView> GetChromeToolbar() = 0;
  // Decides who sees a key first: with true, the window's accelerators are tried before the page
  // gets the key.
  virtual void SetPreferAccelerators(bool prefer_accelerators) = 0;
};

class ICefScrollView : public virtual ICefView {
 public:
  static constexpr TGUID IID = MakeGuid("55DF2883-0574-4F10-B6F5-DE4730964B5B");
  virtual void SetContentView(const Ref<ICefView>& view) = 0;
  virtual Ref<ICefView> GetContentView() = 0;
  // Given in the content's coordinates: content 1000 high in a viewport 300 high, scrolled down by
  // 200, yields y 200 and height 300.
  virtual TCefRect GetVisibleContentRect() = 0;
  virtual bool HasHorizontalScrollbar() = 0;
  virtual int GetHorizontalScrollbarHeight() = 0;
  virtual bool HasVerticalScrollbar() = 0;
  virtual int GetVerticalScrollbarWidth() = 0;
};

class ICefTextfield : public virtual ICefView {
 public:
  static constexpr TGUID IID = MakeGuid("B5E30155-DEA5-4CBF-BC9D-578CBCA586D9");
  virtual void SetPasswordInput(bool password_input) = 0;
  virtual bool IsPasswordInput() = 0;
  virtual void SetReadOnly(bool read_only) = 0;
  virtual bool IsReadOnly() = 0;
  virtual std::string GetText() = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void AppendText(const std::string& text) = 0;
  // Replaces the selected text, or inserts at the cursor when nothing is selected; SetText
  // discards the whole content instead.
  virtual void InsertOrReplaceText(const std::string& text) = 0;
  virtual bool HasSelection() = 0;
  virtual std::string GetSelectedText() = 0;
  virtual void SelectAll(bool reversed) = 0;
  virtual void ClearSelection() = 0;
  // Positions count the engine's UTF-16 units, not bytes of the string GetText returns. An
  // accented letter such as é can be one unit but two bytes in UTF-8, so do not use a range to cut
  // that string directly.
  virtual TCefRange GetSelectedRange() = 0;
  virtual void SelectRange(const TCefRange& range) = 0;
  virtual std::size_t GetCursorPosition() = 0;
  virtual void SetTextColor(TCefColor color) = 0;
  virtual TCefColor GetTextColor() = 0;
  virtual void SetSelectionTextColor(TCefColor color) = 0;
  virtual TCefColor GetSelectionTextColor() = 0;
  virtual void SetSelectionBackgroundColor(TCefColor color) = 0;
  virtual TCefColor GetSelectionBackgroundColor() = 0;
  virtual void SetFontList(const std::string& font_list) = 0;
  // Colours just the given range, while SetTextColor covers the whole text. An empty range also
  // means the whole text, so check for an empty selection before passing GetSelectedRange on.
  virtual void ApplyTextColor(TCefColor color, const TCefRange& range) = 0;
  // With add false the style is taken away from the range, leaving other styles in place.
  virtual void ApplyTextStyle(TCefTextStyle style, bool add, const TCefRange& range) = 0;
  virtual bool IsCommandEnabled(int command_id) = 0;
  virtual void ExecuteCommand(int command_id) = 0;
  virtual void ClearEditHistory() = 0;
  virtual void SetPlaceholderText(const std::string& text) = 0;
  virtual std::string GetPlaceholderText() = 0;
  virtual void SetPlaceholderTextColor(TCefColor color) = 0;
  virtual void SetAccessibleName(const std::string& name) = 0;
};

// Answers travel through aResult references instead of return values. An implementation that has
// nothing to say leaves aResult untouched, as the empty bodies of TCefViewDelegateOwn do, and the
// caller keeps the value it put there.
class ICefViewDelegate : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("5F900206-B969-4E51-B56C-0FF38D749C72");
  virtual void OnGetPreferredSize(const Ref<ICefView>& view, TCefSize& aResult) = 0;
  virtual void OnGetMinimumSize(const Ref<ICefView>& view, TCefSize& aResult) = 0;
  virtual void OnGetMaximumSize(const Ref<ICefView>& view, TCefSize& aResult) = 0;
  virtual void OnGetHeightForWidth(const Ref<ICefView>& view, int width, int& aResult) = 0;
  // The same callback reports both directions: added is true when the view joins the parent and
  // false when it leaves, so cleanup belongs in the false branch.
  virtual void OnParentViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& parent) = 0;
  virtual void OnChildViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& child) = 0;
  virtual void OnWindowChanged(const Ref<ICefView>& view, bool added) = 0;
  virtual void OnLayoutChanged(const Ref<ICefView>& view, const TCefRect& new_bounds) = 0;
  virtual void OnFocus(const Ref<ICefView>& view) = 0;
  virtual void OnBlur(const Ref<ICefView>& view) = 0;
};

class ICefBrowserViewDelegate : public virtual ICefViewDelegate {
 public:
  static constexpr TGUID IID = MakeGuid("578A0DD4-2E7D-4061-B4DB-7C3CDC7A90C0");
  virtual void OnBrowserCreated(const Ref<ICefBrowserView>& browser_view, const Ref<ICefBrowser>& browser) = 0;
  virtual void OnBrowserDestroyed(const Ref<ICefBrowserView>& browser_view, const Ref<ICefBrowser>& browser) = 0;
  // Lets a popup's browser view have a delegate other than that of its opener. It comes before
  // OnPopupBrowserViewCreated, since the delegate is needed to create the popup's view.
  virtual void OnGetDelegateForPopupBrowserView(const Ref<ICefBrowserView>& browser_view,
                                                const TCefBrowserSettings& settings, const Ref<ICefClient>& client,
                                                bool is_devtools, Ref<ICefBrowserViewDelegate>& aResult) = 0;
  // True means the program has placed the popup view in a window itself; false lets the engine
  // create a default window for it. Answering true without placing the view leaves the popup
  // without a window.
  virtual void OnPopupBrowserViewCreated(const Ref<ICefBrowserView>& browser_view,
                                         const Ref<ICefBrowserView>& popup_browser_view, bool is_devtools,
                                         bool& aResult) = 0;
  virtual int GetChromeToolbarType() = 0;
};

// The delegates the creators take; the program implements none of them (a
// delegate given to a creator is any program object carrying the structure).
class ICefPanelDelegate : public virtual ICefViewDelegate {
 public:
  // These delegate interfaces add nothing but their IID. Their inheritance mirrors that of the
  // views, so a window delegate is accepted wherever a panel delegate is.
  static constexpr TGUID IID = MakeGuid("305D453F-FEBA-48ED-AE33-5D978823EA96");
};
class ICefWindowDelegate : public virtual ICefPanelDelegate {
 public:
  static constexpr TGUID IID = MakeGuid("52D4EE2C-303B-42B6-A35F-30D03834A23F");
};
class ICefButtonDelegate : public virtual ICefViewDelegate {
 public:
  static constexpr TGUID IID = MakeGuid("EA1EB5A4-DFB0-4A13-A23B-54FAF9401B39");
};
class ICefMenuButtonDelegate : public virtual ICefButtonDelegate {
 public:
  static constexpr TGUID IID = MakeGuid("D0E89A75-463A-4766-8701-BD8D24B11E9F");
};
class ICefTextfieldDelegate : public virtual ICefViewDelegate {
 public:
  static constexpr TGUID IID = MakeGuid("72612994-92BB-4DE9-BB38-6F49FB45F94B");
};

}  // namespace tmx
