// The engine's views toolkit: windows, panels, buttons, text fields, scroll views, browser views,
// their layouts and the displays. The structures and their bookkeeping (parents, children, delegates,
// layouts) are common to the back ends; what a view shows is its peer, which a back end makes: the Qt
// back end a widget, the fake back end the plain peer below, which only keeps its values.
//
// Everything here runs on the engine's UI thread; the creation functions refuse other threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
};

// The back end's side of one view. The base keeps every value itself.
class ViewPeer {
 public:
  explicit ViewPeer(ViewKind kind) : kind_(kind) {}
  virtual ~ViewPeer() = default;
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

  // Panels and windows.
  virtual void InsertChild(ViewPeer&, int) {}
  virtual void RemoveChild(ViewPeer&) {}
  virtual void SetLayout(LayoutKind, const cef_box_layout_settings_t*) {}
  virtual void SetFlex(ViewPeer&, int) {}
  virtual void Layout() {}
  // Scroll views.
  virtual void SetContent(ViewPeer*) {}
  virtual cef_rect_t VisibleContentRect() const { return {0, 0, bounds_.width, bounds_.height}; }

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
  virtual size_t CursorPosition() const { return selection_.to; }
  // The user's click of a button (tests of the fake back end, menus triggered by the program).
  virtual void Click();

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

  // The platform handle that parents a browser (browser views) or the window's own (windows).
  virtual cef_window_handle_t Handle() const { return 0; }
  // A browser has been made inside this (browser) view's handle.
  virtual void BrowserEmbedded() {}

 private:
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
  std::u16string text_, placeholder_, title_;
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

// Closes every top-level window still open (engine shut-down).
void CloseAllViewWindows();

}  // namespace tmx::engine
