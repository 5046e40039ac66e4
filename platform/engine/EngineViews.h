// The engine's views toolkit: windows, panels, buttons, text fields, scroll views, browser views,
// their layouts and the displays. The structures and their bookkeeping (parents, children, delegates,
// layouts) are common to the back ends; what a view shows is its peer, which a back end makes: the Qt
// back end a widget, the fake back end the plain peer below, which only keeps its values.
//
// Everything here runs on the engine's UI thread; the creation functions refuse other threads.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineMenu.h"
#include "platform/engine/EngineObject.h"
#include "platform/engine/capi/EngineViews.h"

namespace tmx::engine {

enum class ViewKind { kPanel, kWindow, kLabelButton, kMenuButton, kBrowserView, kScrollView, kTextfield };
enum class LayoutKind { kNone, kFill, kBox };

// What the user does to a view, reported by its peer to the common code.
struct ViewSink {
  std::function<void()> pressed;      // a button was clicked
  std::function<void()> text_edited;  // the user changed a text field
  std::function<void()> focus;
  std::function<void()> blur;
  std::function<void(const cef_rect_t&)> layout;  // the view's bounds changed
  std::function<bool()> close_requested;           // the user closes a window; true: let it close
  // A key reaches the view: a text field before it types, a window after its views let it pass;
  // true: the delegate took it, and it goes no further.
  std::function<bool(const cef_key_event_t&)> key_event;
  std::function<void(int command_id)> accelerator;  // a window's accelerator was pressed
  std::function<void(bool active)> activation;      // a window became active or inactive
};

// The keys of a window's accelerator.
struct Accelerator {
  int key_code = 0;  // Windows key code
  bool shift = false, ctrl = false, alt = false;
};

// Whether the window point lies in a draggable part of the regions (later regions win where they
// overlap, as the page's own regions do).
bool InDraggableRegion(const std::vector<cef_draggable_region_t>& regions, int x, int y);

// The character a key types, as the engine's key events carry it: letters (capitals with Shift),
// digits and the space; none with Ctrl or Alt.
char16_t TypedCharacter(int key_code, uint32 flags);

// What a window's frame allows, asked of its delegate when it is made.
struct WindowFrame {
  bool frameless = false;
  bool can_resize = true, can_maximize = true, can_minimize = true;
};

// The back end's side of one view. The base keeps every value itself.
class ViewPeer {
 public:
  explicit ViewPeer(ViewKind kind) : kind_(kind) {}
  virtual ~ViewPeer();
  ViewPeer(const ViewPeer&) = delete;
  ViewPeer& operator=(const ViewPeer&) = delete;

  ViewKind kind() const { return kind_; }
  ViewSink sink;

  virtual void SetBounds(const cef_rect_t& bounds);
  virtual cef_rect_t Bounds() const { return bounds_; }
  // The top-left corner of the view on the screen.
  virtual cef_point_t ScreenOrigin() const { return {bounds_.x, bounds_.y}; }
  virtual cef_size_t PreferredSize() const { return preferred_; }
  virtual void SetVisible(bool visible) { visible_ = visible; }
  virtual bool Visible() const { return visible_; }
  virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
  virtual bool Enabled() const { return enabled_; }
  virtual void SetFocusable(bool focusable) { focusable_ = focusable; }
  virtual bool Focusable() const { return focusable_; }
  virtual void RequestFocus();
  virtual void SetBackgroundColor(cef_color_t color) { background_ = color; }
  virtual cef_color_t BackgroundColor() const { return background_; }
  virtual void SetInsets(const cef_insets_t& insets) { insets_ = insets; }
  virtual cef_insets_t Insets() const { return insets_; }
  // The smallest (or largest) size the view takes in a layout.
  virtual void SetSizeLimits(const cef_size_t& size, bool minimum) { (minimum ? minimum_ : maximum_) = size; }
  // Buttons and text fields.
  virtual void SetTooltip(const std::u16string& text) { tooltip_ = text; }
  virtual std::u16string Tooltip() const { return tooltip_; }
  virtual void SetAccessibleName(const std::u16string& name) { accessible_name_ = name; }
  virtual std::u16string AccessibleName() const { return accessible_name_; }

  // Panels and windows.
  virtual void InsertChild(ViewPeer&, int) {}
  virtual void RemoveChild(ViewPeer&) {}
  virtual void SetLayout(LayoutKind, const cef_box_layout_settings_t*) {}
  virtual void SetFlex(ViewPeer&, int) {}
  virtual void Layout() {}
  // Scroll views.
  virtual void SetContent(ViewPeer*) {}
  virtual cef_rect_t VisibleContentRect() const { return {0, 0, bounds_.width, bounds_.height}; }
  // The width of the vertical (or height of the horizontal) scroll bar shown; 0 when none is shown.
  virtual int ScrollbarSize(bool /*vertical*/) const { return 0; }

  // Buttons and text fields.
  virtual void SetText(const std::u16string& text) { text_ = text; }
  virtual std::u16string Text() const { return text_; }
  virtual void SetPlaceholder(const std::u16string& text) { placeholder_ = text; }
  virtual std::u16string Placeholder() const { return placeholder_; }
  virtual void SetReadOnly(bool read_only) { read_only_ = read_only; }
  virtual bool ReadOnly() const { return read_only_; }
  virtual void SetPasswordInput(bool password) { password_ = password; }
  virtual bool PasswordInput() const { return password_; }
  // Selection of a text field, in UTF-16 units.
  virtual void Select(size_t from, size_t to);
  virtual cef_range_t Selection() const { return selection_; }
  std::u16string SelectedText() const;
  virtual size_t CursorPosition() const { return selection_.to; }
  // The user's click of a button (tests of the fake back end, menus triggered by the program).
  virtual void Click();
  // Text fields: colours (ARGB), the font list ("Arial, Bold 14px"), styles over ranges, edit commands
  // (cef_text_field_commands_t) and the edit history.
  virtual void SetTextColor(cef_color_t color) { text_color_ = color; }
  virtual cef_color_t TextColor() const { return text_color_; }
  virtual void SetDisabledTextColor(cef_color_t color) { disabled_text_color_ = color; }
  virtual void SetSelectionTextColor(cef_color_t color) { selection_text_color_ = color; }
  virtual cef_color_t SelectionTextColor() const { return selection_text_color_; }
  virtual void SetSelectionBackgroundColor(cef_color_t color) { selection_background_ = color; }
  virtual cef_color_t SelectionBackgroundColor() const { return selection_background_; }
  virtual void SetPlaceholderColor(cef_color_t color) { placeholder_color_ = color; }
  virtual cef_color_t PlaceholderColor() const { return placeholder_color_; }
  virtual void SetFontList(const std::u16string& fonts) { font_list_ = fonts; }
  virtual std::u16string FontList() const { return font_list_; }
  // Styles of the whole text; a range that is not the whole text is not carried (false).
  virtual bool ApplyTextColor(cef_color_t, const cef_range_t*) { return false; }
  virtual bool ApplyTextStyle(cef_text_style_t, bool, const cef_range_t*) { return false; }
  virtual bool IsCommandEnabled(int command_id) const;
  virtual void ExecuteCommand(int command_id);
  virtual void ClearEditHistory() { undo_.clear(); }

  // Windows.
  virtual void SetTitle(const std::u16string& title) { title_ = title; }
  virtual std::u16string Title() const { return title_; }
  virtual void Show() { visible_ = true; }
  virtual void Hide() { visible_ = false; }
  virtual void Close() { visible_ = false; }
  virtual void Activate() { active_ = true; }
  virtual void Deactivate() { active_ = false; }
  virtual bool Active() const { return active_; }
  virtual void SetShowState(cef_show_state_t state) { show_state_ = state; }
  virtual cef_show_state_t ShowState() const { return show_state_; }
  virtual void SetAlwaysOnTop(bool on_top) { on_top_ = on_top; }
  virtual bool AlwaysOnTop() const { return on_top_; }
  virtual void SetFrame(const WindowFrame& frame) { frame_ = frame; }
  const WindowFrame& Frame() const { return frame_; }
  // An overlay's view, above the window's contents and outside its layout.
  virtual void AddOverlay(ViewPeer&) {}
  virtual void RemoveOverlay(ViewPeer&) {}
  // A menu at a point of the screen; `chosen` gets the command, or -1 when none was, once. The fake
  // keeps it open for keys sent to the window: Down and Up move, Return chooses, Escape closes.
  virtual void ShowMenu(std::shared_ptr<MenuData> menu, cef_point_t at, std::function<void(int)> chosen);
  virtual void CancelMenu();
  virtual void SetDraggableRegions(std::vector<cef_draggable_region_t> regions) { regions_ = std::move(regions); }
  const std::vector<cef_draggable_region_t>& DraggableRegions() const { return regions_; }
  // Input as the user gives it: a key (Windows key code, EVENTFLAG_*) to the window's focused view,
  // the mouse to a point of the screen, and its buttons there. The fake's focused view is the one that
  // last asked for the focus; a text field types the key's character unless its delegate takes it.
  virtual void SendKeyPress(int key_code, uint32 flags);
  virtual void SendMouseMove(int screen_x, int screen_y);
  virtual void SendMouseEvents(cef_mouse_button_type_t button, bool down, bool up);
  virtual void SetAccelerator(int command_id, const Accelerator& keys) { accelerators_[command_id] = keys; }
  virtual void RemoveAccelerator(int command_id) { accelerators_.erase(command_id); }
  virtual void RemoveAllAccelerators() { accelerators_.clear(); }

  // The platform handle that parents a browser (browser views) or the window's own (windows).
  virtual cef_window_handle_t Handle() const { return 0; }
  // A browser has been made inside this (browser) view's handle.
  virtual void BrowserEmbedded() {}

 private:
  // The user's change of a text field: the selection replaced, the text before kept for undo.
  void ReplaceSelection(const std::u16string& with);

  const ViewKind kind_;
  cef_rect_t bounds_{};
  cef_size_t preferred_{};
  bool visible_ = true;
  bool enabled_ = true;
  bool focusable_ = false;
  bool active_ = false;
  bool on_top_ = false;
  bool read_only_ = false;
  bool password_ = false;
  cef_color_t background_ = 0;
  cef_range_t selection_{};
  cef_show_state_t show_state_ = CEF_SHOW_STATE_NORMAL;
  std::u16string text_, placeholder_, title_, tooltip_, accessible_name_, font_list_;
  cef_insets_t insets_{};
  cef_size_t minimum_{}, maximum_{};
  cef_color_t text_color_ = 0xFF000000, disabled_text_color_ = 0xFF808080;
  cef_color_t selection_text_color_ = 0xFFFFFFFF, selection_background_ = 0xFF3399FF;
  cef_color_t placeholder_color_ = 0xFF808080;
  std::vector<std::u16string> undo_;  // earlier texts, the latest last
  WindowFrame frame_;
  std::map<int, Accelerator> accelerators_;
  std::vector<cef_draggable_region_t> regions_;
  // The fake's open menu and the item it points at; the mouse and a drag of the window by it.
  std::shared_ptr<MenuData> menu_;
  std::function<void(int)> menu_chosen_;
  int menu_item_ = -1;
  cef_point_t mouse_{};
  bool dragging_ = false;
  cef_point_t drag_from_{};
};

// Made by the back end linked into this build (UI thread).
std::unique_ptr<ViewPeer> MakeViewPeer(ViewKind kind);

struct DisplayInfo {
  int64 id = 0;
  float scale = 1;
  cef_rect_t bounds{};
  cef_rect_t work_area{};
  int rotation = 0;
};
// The screens as the back end sees them, the primary first.
std::vector<DisplayInfo> BackendDisplays();
// A new display object of `info`, with one reference for the receiver (EngineDisplays.cpp).
cef_display_t* NewDisplay(const DisplayInfo& info);
// The display holding the point, else the primary; null without displays.
cef_display_t* DisplayNear(int x, int y);

// Closes every top-level window still open (engine shut-down).
void CloseAllViewWindows();

}  // namespace tmx::engine
