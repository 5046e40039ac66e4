// Wrappers of the engine's view objects. Each holds one engine reference to
// its structure and forwards every operation as one engine call: Booleans go
// as 0/1, texts as borrowed engine strings, objects with one added reference;
// object results are wrapped by the class of their interface, views as plain
// views (TCefViewRef) unless the operation names a more specific class.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/views/CefViewInterfaces.h"

namespace tmx {

// A result typed as a plain view is wrapped in this class whatever the engine object really is, so
// a dynamic_cast from it to ICefPanel fails even when the view is a panel; the As methods lead to
// the narrower interface. ICefView is a virtual base, so a static_cast down to this class does not
// compile either. CEF's views belong to the UI thread of the browser process, and since an
// operation is just one forwarded call, the caller has to be on that thread already.
class TCefViewRef : public TCefBaseRefCountedRef, public virtual ICefView {
 public:
  // The pointer arrives untyped, so the compiler cannot check it: it must address a cef_view_t or
  // a structure that begins with one, as V() presents it as such.
  explicit TCefViewRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  // The argument carries no type, so the class whose UnWrap is called decides what the pointer is
  // taken for.
  static Ref<ICefView> UnWrap(void* aData);

  // Narrowing goes one level at a time: a menu button is reached by AsButton, then AsLabelButton,
  // then AsMenuButton, and a window by AsPanel and then GetAsWindow. CEF answers null for a view
  // of another kind, so test the result of each step before taking the next.
  Ref<ICefBrowserView> AsBrowserView() override;
  Ref<ICefButton> AsButton() override;
  Ref<ICefPanel> AsPanel() override;
  Ref<ICefScrollView> AsScrollView() override;
  Ref<ICefTextfield> AsTextfield() override;
  std::string GetTypeString() override;
  std::string ToStringEx(bool include_children) override;
  bool IsValid() override;
  bool IsAttached() override;
  // Two wrappers can stand for one engine view, so comparing wrapper addresses does not tell
  // whether the views are the same; this asks the engine.
  bool IsSame(const Ref<ICefView>& view) override;
  Ref<ICefViewDelegate> GetDelegate() override;
  Ref<ICefWindow> GetWindow() override;
  int GetID() override;
  void SetID(int id_) override;
  int GetGroupID() override;
  void SetGroupID(int group_id) override;
  Ref<ICefView> GetParentView() override;
  // Looks for the ID given with SetID. The view found comes back plain, so a text field found this
  // way still needs AsTextfield before its text can be read.
  Ref<ICefView> GetViewForID(int id_) override;
  void SetBounds(const TCefRect& bounds) override;
  TCefRect GetBounds() override;
  TCefRect GetBoundsInScreen() override;
  void SetSize(const TCefSize& size) override;
  TCefSize GetSize() override;
  void SetPosition(const TCefPoint& position) override;
  TCefPoint GetPosition() override;
  void SetInsets(const TCefInsets& insets) override;
  TCefInsets GetInsets() override;
  TCefSize GetPreferredSize() override;
  void SizeToPreferredSize() override;
  TCefSize GetMinimumSize() override;
  TCefSize GetMaximumSize() override;
  int GetHeightForWidth(int width) override;
  void InvalidateLayout() override;
  void SetVisible(bool visible) override;
  bool IsVisible() override;
  bool IsDrawn() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() override;
  void SetFocusable(bool focusable) override;
  bool IsFocusable() override;
  bool IsAccessibilityFocusable() override;
  void RequestFocus() override;
  void SetBackgroundColor(TCefColor color) override;
  TCefColor GetBackgroundColor() override;
  // The point is both input and output: the caller's variable is rewritten in the target's
  // coordinates, so keep a copy if the old value is still needed. Test the result before using the
  // point as converted.
  bool ConvertPointToScreen(TCefPoint& point) override;
  bool ConvertPointFromScreen(TCefPoint& point) override;
  bool ConvertPointToWindow(TCefPoint& point) override;
  bool ConvertPointFromWindow(TCefPoint& point) override;
  // The argument names the other coordinate system: ToView goes from this view's coordinates to
  // those of the argument, FromView comes back. Both views have to sit in the same window for this
  // to succeed.
  bool ConvertPointToView(const Ref<ICefView>& view, TCefPoint& point) override;
  bool ConvertPointFromView(const Ref<ICefView>& view, TCefPoint& point) override;

 protected:
  // Valid for the derived wrappers too, because a CEF structure begins with the structure of its
  // base: a cef_panel_t can be read as a cef_view_t.
  cef_view_t* V() const { return DataAs<cef_view_t>(); }
};

// Adds children and a layout to a view. No second pointer is kept: P() and the inherited V() are
// two typings of the one pointer held by the reference-counted base.
class TCefPanelRef : public TCefViewRef, public virtual ICefPanel {
 public:
  explicit TCefPanelRef(void* aData) : TCefViewRef(aData) {}
  static Ref<ICefPanel> UnWrap(void* aData);
  // Null for a null delegate, without an engine call.
  static Ref<ICefPanel> CreatePanel(const Ref<ICefPanelDelegate>& delegate);

  Ref<ICefWindow> GetAsWindow() override;
  // Setting a layout hands back its specific class at once, while GetLayout gives the general
  // ICefLayout, which has to be narrowed with AsBoxLayout or AsFillLayout.
  Ref<ICefFillLayout> SetToFillLayout() override;
  Ref<ICefBoxLayout> SetToBoxLayout(const TCefBoxLayoutSettings& settings) override;
  Ref<ICefLayout> GetLayout() override;
  void Layout() override;
  // The engine consumes the reference added for the call, so the caller's own Ref stays good after
  // the view has been handed over.
  void AddChildView(const Ref<ICefView>& view) override;
  void AddChildViewAt(const Ref<ICefView>& view, int index) override;
  void ReorderChildView(const Ref<ICefView>& view, int index) override;
  void RemoveChildView(const Ref<ICefView>& view) override;
  void RemoveAllChildViews() override;
  // The count is unsigned while GetChildViewAt takes an int. Indexes run from 0 to the count minus
  // one; with no children that subtraction wraps round to a huge number, so convert to int before
  // subtracting.
  std::size_t GetChildViewCount() override;
  Ref<ICefView> GetChildViewAt(int index) override;

 protected:
  cef_panel_t* P() const { return DataAs<cef_panel_t>(); }
};

// A window is itself a panel, so children and a layout are given to it directly through the
// inherited operations, with no separate root panel needed.
class TCefWindowRef : public TCefPanelRef, public virtual ICefWindow {
 public:
  explicit TCefWindowRef(void* aData) : TCefPanelRef(aData) {}
  static Ref<ICefWindow> UnWrap(void* aData);
  static Ref<ICefWindow> CreateTopLevel(const Ref<ICefWindowDelegate>& delegate);

  void Show() override;
  void Hide() override;
  void CenterWindow(const TCefSize& size) override;
  void Close() override;
  bool IsClosed() override;
  void Activate() override;
  void Deactivate() override;
  bool IsActive() override;
  void BringToTop() override;
  void SetAlwaysOnTop(bool on_top) override;
  bool IsAlwaysOnTop() override;
  void Maximize() override;
  void Minimize() override;
  void Restore() override;
  void SetFullscreen(bool fullscreen) override;
  bool IsMaximized() override;
  bool IsMinimized() override;
  bool IsFullscreen() override;
  void SetTitle(const std::string& title) override;
  std::string GetTitle() override;
  void SetWindowIcon(const Ref<ICefImage>& image) override;
  Ref<ICefImage> GetWindowIcon() override;
  void SetWindowAppIcon(const Ref<ICefImage>& image) override;
  Ref<ICefImage> GetWindowAppIcon() override;
  // The overlay is steered through the returned controller, which has its own bounds, visibility
  // and DestroyOverlay; see TCefOverlayControllerRef.
  Ref<ICefOverlayController> AddOverlayView(const Ref<ICefView>& view, TCefDockingMode docking_mode) override;
  // The point is in screen coordinates, so one measured inside a view has to go through
  // ConvertPointToScreen first.
  void ShowMenu(const Ref<ICefMenuModel>& menu_model, const TCefPoint& screen_point,
                TCefMenuAnchorPosition anchor_position) override;
  void CancelMenu() override;
  Ref<ICefDisplay> GetDisplay() override;
  TCefRect GetClientAreaBoundsInScreen() override;
  // Count and pointer describe one array: regions must address at least regionsCount elements
  // while the call runs.
  void SetDraggableRegions(std::size_t regionsCount, const TCefDraggableRegion* regions) override;
  TCefWindowHandle GetWindowHandle() override;
  void SendKeyPress(int key_code, std::uint32_t event_flags) override;
  void SendMouseMove(int screen_x, int screen_y) override;
  // The two flags are independent: true and false send a press alone, false and true a release,
  // and both true a whole click.
  void SendMouseEvents(TCefMouseButtonType button, bool mouse_down, bool mouse_up) override;
  // The command ID is the key to the registration: RemoveAccelerator takes it alone, without the
  // key code or the modifiers.
  void SetAccelerator(int command_id, int key_code, bool shift_pressed, bool ctrl_pressed,
                      bool alt_pressed) override;
  void RemoveAccelerator(int command_id) override;
  void RemoveAllAccelerators() override;

 private:
  // Private because no wrapper here derives from the window. V(), P(), B(), L() and Lay() are
  // protected, as a further wrapper stands on each of those classes.
  cef_window_t* W() const { return DataAs<cef_window_t>(); }
};

class TCefButtonRef : public TCefViewRef, public virtual ICefButton {
 public:
  explicit TCefButtonRef(void* aData) : TCefViewRef(aData) {}
  static Ref<ICefButton> UnWrap(void* aData);

  Ref<ICefLabelButton> AsLabelButton() override;
  void SetState(TCefButtonState state) override;
  TCefButtonState GetState() override;
  void SetInkDropEnabled(bool enabled) override;
  void SetTooltipText(const std::string& tooltip_text) override;
  void SetAccessibleName(const std::string& name) override;

 protected:
  cef_button_t* B() const { return DataAs<cef_button_t>(); }
};

class TCefLabelButtonRef : public TCefButtonRef, public virtual ICefLabelButton {
 public:
  explicit TCefLabelButtonRef(void* aData) : TCefButtonRef(aData) {}
  static Ref<ICefLabelButton> UnWrap(void* aData);
  static Ref<ICefLabelButton> CreateLabelButton(const Ref<ICefButtonDelegate>& delegate, const std::string& text);

  Ref<ICefMenuButton> AsMenuButton() override;
  void SetText(const std::string& text) override;
  std::string GetText() override;
  // Sets the picture of the one state named, so a button with several looks takes one call for
  // each of them.
  void SetImage(TCefButtonState button_state, const Ref<ICefImage>& image) override;
  Ref<ICefImage> GetImage(TCefButtonState button_state) override;
  void SetTextColor(TCefButtonState for_state, TCefColor color) override;
  // Takes no state, unlike SetTextColor: the states other than disabled get the colour together.
  void SetEnabledTextColors(TCefColor color) override;
  void SetFontList(const std::string& font_list) override;
  void SetHorizontalAlignment(TCefHorizontalAlignment alignment) override;
  // A plain view can only report its minimum and maximum size; the setters for them come in at
  // this level.
  void SetMinimumSize(const TCefSize& size) override;
  void SetMaximumSize(const TCefSize& size) override;

 protected:
  cef_label_button_t* L() const { return DataAs<cef_label_button_t>(); }
};

class TCefMenuButtonRef : public TCefLabelButtonRef, public virtual ICefMenuButton {
 public:
  explicit TCefMenuButtonRef(void* aData) : TCefLabelButtonRef(aData) {}
  static Ref<ICefMenuButton> UnWrap(void* aData);
  // Takes the menu button's own delegate type, where CreateLabelButton is content with the general
  // button delegate.
  static Ref<ICefMenuButton> CreateMenuButton(const Ref<ICefMenuButtonDelegate>& delegate, const std::string& text);

  void ShowMenu(const Ref<ICefMenuModel>& menu_model, const TCefPoint& screen_point,
                TCefMenuAnchorPosition anchor_position) override;
  void TriggerMenu() override;

 private:
  cef_menu_button_t* M() const { return DataAs<cef_menu_button_t>(); }
};

class TCefBrowserViewRef : public TCefViewRef, public virtual ICefBrowserView {
 public:
  explicit TCefBrowserViewRef(void* aData) : TCefViewRef(aData) {}
  static Ref<ICefBrowserView> UnWrap(void* aData);
  // Null, without an engine call, when client or delegate is null.
  static Ref<ICefBrowserView> CreateBrowserView(const Ref<ICefClient>& client, const std::string& url,
                                                const TCefBrowserSettings& settings,
                                                const Ref<ICefDictionaryValue>& extra_info,
                                                const Ref<ICefRequestContext>& request_context,
                                                const Ref<ICefBrowserViewDelegate>& delegate);
  // The way back from GetBrowser, from a browser to the view that shows it. A browser hosted in a
  // native window has no such view, so be ready for null.
  static Ref<ICefBrowserView> GetForBrowser(const Ref<ICefBrowser>& browser);

  Ref<ICefBrowser> GetBrowser() override;
  // Comes back as a plain view, and a browser view without such a toolbar gives null.
  Ref<ICefView> GetChromeToolbar() override;
  void SetPreferAccelerators(bool prefer_accelerators) override;

 private:
  cef_browser_view_t* BV() const { return DataAs<cef_browser_view_t>(); }
};

class TCefScrollViewRef : public TCefViewRef, public virtual ICefScrollView {
 public:
  explicit TCefScrollViewRef(void* aData) : TCefViewRef(aData) {}
  static Ref<ICefScrollView> UnWrap(void* aData);
  static Ref<ICefScrollView> CreateScrollView(const Ref<ICefViewDelegate>& delegate);

  void SetContentView(const Ref<ICefView>& view) override;
  Ref<ICefView> GetContentView() override;
  TCefRect GetVisibleContentRect() override;
  bool HasHorizontalScrollbar() override;
  // The thickness of the bar: a horizontal one takes height from the content, a vertical one takes
  // width.
  int GetHorizontalScrollbarHeight() override;
  bool HasVerticalScrollbar() override;
  int GetVerticalScrollbarWidth() override;

 private:
  cef_scroll_view_t* S() const { return DataAs<cef_scroll_view_t>(); }
};

class TCefTextfieldRef : public TCefViewRef, public virtual ICefTextfield {
 public:
  explicit TCefTextfieldRef(void* aData) : TCefViewRef(aData) {}
  static Ref<ICefTextfield> UnWrap(void* aData);
  static Ref<ICefTextfield> CreateTextField(const Ref<ICefTextfieldDelegate>& delegate);

  void SetPasswordInput(bool password_input) override;
  bool IsPasswordInput() override;
  void SetReadOnly(bool read_only) override;
  bool IsReadOnly() override;
  std::string GetText() override;
  void SetText(const std::string& text) override;
  void AppendText(const std::string& text) override;
  void InsertOrReplaceText(const std::string& text) override;
  bool HasSelection() override;
  std::string GetSelectedText() override;
  void SelectAll(bool reversed) override;
  void ClearSelection() override;
  TCefRange GetSelectedRange() override;
  void SelectRange(const TCefRange& range) override;
  std::size_t GetCursorPosition() override;
  void SetTextColor(TCefColor color) override;
  TCefColor GetTextColor() override;
  void SetSelectionTextColor(TCefColor color) override;
  TCefColor GetSelectionTextColor() override;
  void SetSelectionBackgroundColor(TCefColor color) override;
  TCefColor GetSelectionBackgroundColor() override;
  void SetFontList(const std::string& font_list) override;
  // Colours just the given range, where SetTextColor covers the whole text.
  void ApplyTextColor(TCefColor color, const TCefRange& range) override;
  // One style per call; add chooses between putting it on the range and taking it off, so two
  // styles on one range take two calls.
  void ApplyTextStyle(TCefTextStyle style, bool add, const TCefRange& range) override;
  bool IsCommandEnabled(int command_id) override;
  void ExecuteCommand(int command_id) override;
  void ClearEditHistory() override;
  void SetPlaceholderText(const std::string& text) override;
  std::string GetPlaceholderText() override;
  void SetPlaceholderTextColor(TCefColor color) override;
  void SetAccessibleName(const std::string& name) override;

 private:
  cef_textfield_t* T() const { return DataAs<cef_textfield_t>(); }
};

// Layouts are not views: this class stands directly on the reference-counted base, so it has
// neither V() nor the view operations.
class TCefLayoutRef : public TCefBaseRefCountedRef, public virtual ICefLayout {
 public:
  explicit TCefLayoutRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefLayout> UnWrap(void* aData);

  Ref<ICefBoxLayout> AsBoxLayout() override;
  Ref<ICefFillLayout> AsFillLayout() override;
  bool IsValid() override;

 protected:
  cef_layout_t* Lay() const { return DataAs<cef_layout_t>(); }
};

// Has no typed accessor of its own. The inherited Lay() gives the general cef_layout_t, which
// lacks the flex calls, so they need the pointer typed as a cef_box_layout_t.
class TCefBoxLayoutRef : public TCefLayoutRef, public virtual ICefBoxLayout {
 public:
  explicit TCefBoxLayoutRef(void* aData) : TCefLayoutRef(aData) {}
  static Ref<ICefBoxLayout> UnWrap(void* aData);

  // Flex values share out the spare room in proportion: with 100 units left over, views of flex 1
  // and 3 get 25 and 75.
  void SetFlexForView(const Ref<ICefView>& view, int flex) override;
  void ClearFlexForView(const Ref<ICefView>& view) override;
};

// Adds no operation; it exists so that a fill layout has a type of its own for SetToFillLayout and
// AsFillLayout to return.
class TCefFillLayoutRef : public TCefLayoutRef, public virtual ICefFillLayout {
 public:
  explicit TCefFillLayoutRef(void* aData) : TCefLayoutRef(aData) {}
  static Ref<ICefFillLayout> UnWrap(void* aData);
};

class TCefDisplayRef : public TCefBaseRefCountedRef, public virtual ICefDisplay {
 public:
  explicit TCefDisplayRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefDisplay> UnWrap(void* aData);

  // The screens; each answers its default while the engine library is not
  // loaded (null, 0, false, the point unchanged).
  static Ref<ICefDisplay> Primary();
  // The flag tells the unit of the input: true for physical pixels, false for density-independent
  // coordinates. A wrong flag can pick the wrong screen when displays are scaled.
  static Ref<ICefDisplay> NearestPoint(const TCefPoint& point, bool input_pixel_coords);
  static Ref<ICefDisplay> MatchingBounds(const TCefRect& bounds, bool input_pixel_coords);
  static std::size_t GetCount();
  // The displays come back through the argument, so test the result before reading the array.
  static bool GetAlls(TCefDisplayArray& aDisplayArray);
  // Works by value, unlike ConvertPointToPixels, which rewrites its argument and needs a display
  // object to call it on.
  static TPoint ScreenPointToPixels(const TPoint& aScreenPoint);
  static TPoint ScreenPointFromPixels(const TPoint& aPixelsPoint);

  std::int64_t GetID() override;
  float GetDeviceScaleFactor() override;
  void ConvertPointToPixels(TCefPoint& point) override;
  void ConvertPointFromPixels(TCefPoint& point) override;
  TCefRect GetBounds() override;
  TCefRect GetWorkArea() override;
  int GetRotation() override;

 private:
  cef_display_t* D() const { return DataAs<cef_display_t>(); }
};

// Not a view but a handle on one placed over a window: GetContentsView leads to the view itself.
// After DestroyOverlay the wrapper still exists while the overlay does not, which is what IsValid
// is there to tell.
class TCefOverlayControllerRef : public TCefBaseRefCountedRef, public virtual ICefOverlayController {
 public:
  explicit TCefOverlayControllerRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefOverlayController> UnWrap(void* aData);

  bool IsValid() override;
  bool IsSame(const Ref<ICefOverlayController>& that) override;
  Ref<ICefView> GetContentsView() override;
  Ref<ICefWindow> GetWindow() override;
  TCefDockingMode GetDockingMode() override;
  void DestroyOverlay() override;
  void SetBounds(const TCefRect& bounds) override;
  TCefRect GetBounds() override;
  TCefRect GetBoundsInScreen() override;
  void SetSize(const TCefSize& size) override;
  TCefSize GetSize() override;
  void SetPosition(const TCefPoint& position) override;
  TCefPoint GetPosition() override;
  void SetInsets(const TCefInsets& insets) override;
  TCefInsets GetInsets() override;
  void SizeToPreferredSize() override;
  void SetVisible(bool visible) override;
  bool IsVisible() override;
  bool IsDrawn() override;

 private:
  cef_overlay_controller_t* O() const { return DataAs<cef_overlay_controller_t>(); }
};

}  // namespace tmx
