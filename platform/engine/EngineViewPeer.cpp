// A view's peer as the views toolkit's structures see it (EngineViews.h): the values it keeps, and the
// behaviour of the fake's peers (focus, a text field's editing commands and clipboard, menus, a
// window dragged by its draggable regions), which the back ends' own peers override where they differ.
#include <algorithm>
#include <utility>

#include "platform/engine/EngineViews.h"

namespace tmx::engine {

void ViewPeer::SetBounds(const cef_rect_t& bounds) {
  bounds_ = bounds;
  if (sink.layout) sink.layout(bounds);
}

namespace {

// The fake's focused view.
ViewPeer*& FocusedPeer() {
  static ViewPeer* focused = nullptr;
  return focused;
}

}  // namespace

ViewPeer::~ViewPeer() {
  if (FocusedPeer() == this) FocusedPeer() = nullptr;
}

void ViewPeer::RequestFocus() {
  ViewPeer* before = std::exchange(FocusedPeer(), this);
  if (before && before != this && before->sink.blur) before->sink.blur();
  if (sink.focus) sink.focus();
}

void ViewPeer::Select(size_t from, size_t to) {
  const size_t size = Text().size();
  selection_ = cef_range_t{static_cast<int>(std::min(from, size)), static_cast<int>(std::min(to, size))};
}

void ViewPeer::Click() {
  if (sink.pressed) sink.pressed();
}

bool InDraggableRegion(const std::vector<cef_draggable_region_t>& regions, int x, int y) {
  bool draggable = false;
  for (const cef_draggable_region_t& region : regions) {
    const cef_rect_t& r = region.bounds;
    if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) draggable = region.draggable != 0;
  }
  return draggable;
}

namespace {

// The fake's clipboard, shared by its text fields.
std::u16string& FakeClipboard() {
  static std::u16string clipboard;
  return clipboard;
}

}  // namespace

bool ViewPeer::IsCommandEnabled(int command_id) const {
  const cef_range_t r = Selection();
  const bool selected = r.from != r.to;
  switch (command_id) {
    case CEF_TFC_CUT: return selected && !read_only_ && !password_;
    case CEF_TFC_COPY: return selected && !password_;
    case CEF_TFC_PASTE: return !read_only_ && !FakeClipboard().empty();
    case CEF_TFC_UNDO: return !read_only_ && !undo_.empty();
    case CEF_TFC_DELETE: return selected && !read_only_;
    case CEF_TFC_SELECT_ALL: return !Text().empty();
    default: return false;
  }
}

// The commands as a line of text carries them: cut, copy and paste through the clipboard, the text
// before each change kept for undo; a change is the user's, as Qt's line edit reports it.
void ViewPeer::ExecuteCommand(int command_id) {
  if (!IsCommandEnabled(command_id)) return;
  switch (command_id) {
    case CEF_TFC_SELECT_ALL: return Select(0, Text().size());
    case CEF_TFC_COPY: FakeClipboard() = SelectedText(); return;
    case CEF_TFC_CUT:
      FakeClipboard() = SelectedText();
      return ReplaceSelection(u"");
    case CEF_TFC_DELETE: return ReplaceSelection(u"");
    case CEF_TFC_PASTE: return ReplaceSelection(FakeClipboard());
    case CEF_TFC_UNDO: {
      const std::u16string before = undo_.back();
      undo_.pop_back();
      SetText(before);
      Select(before.size(), before.size());
      if (sink.text_edited) sink.text_edited();
      return;
    }
    default: return;
  }
}

std::u16string ViewPeer::SelectedText() const {
  const cef_range_t r = Selection();
  const std::u16string text = Text();
  const size_t from = std::min<size_t>(std::min(r.from, r.to), text.size());
  const size_t to = std::min<size_t>(std::max(r.from, r.to), text.size());
  return text.substr(from, to - from);
}

void ViewPeer::ReplaceSelection(const std::u16string& with) {
  const cef_range_t r = Selection();
  std::u16string text = Text();
  const size_t from = std::min<size_t>(std::min(r.from, r.to), text.size());
  const size_t to = std::min<size_t>(std::max(r.from, r.to), text.size());
  undo_.push_back(text);
  text.replace(from, to - from, with);
  SetText(text);
  Select(from + with.size(), from + with.size());
  if (sink.text_edited) sink.text_edited();
}

void ViewPeer::ShowMenu(std::shared_ptr<MenuData> menu, cef_point_t, std::function<void(int)> chosen) {
  CancelMenu();
  menu_ = std::move(menu);
  menu_chosen_ = std::move(chosen);
  menu_item_ = -1;
}

void ViewPeer::CancelMenu() {
  if (!menu_) return;
  menu_.reset();
  if (auto chosen = std::exchange(menu_chosen_, nullptr)) chosen(-1);
}

namespace {

constexpr int kKeyReturn = 0x0D, kKeyEscape = 0x1B, kKeyUp = 0x26, kKeyDown = 0x28;

bool Choosable(const MenuItem& item) {
  return item.visible && item.enabled && item.type != MENUITEMTYPE_SEPARATOR && item.type != MENUITEMTYPE_SUBMENU;
}

bool SameKeys(const Accelerator& a, int key_code, uint32 flags) {
  return a.key_code == key_code && a.shift == ((flags & EVENTFLAG_SHIFT_DOWN) != 0) &&
         a.ctrl == ((flags & EVENTFLAG_CONTROL_DOWN) != 0) && a.alt == ((flags & EVENTFLAG_ALT_DOWN) != 0);
}

}  // namespace

char16_t TypedCharacter(int key_code, uint32 flags) {
  if (flags & (EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN)) return 0;
  if (key_code >= 'A' && key_code <= 'Z')
    return static_cast<char16_t>(flags & EVENTFLAG_SHIFT_DOWN ? key_code : key_code - 'A' + 'a');
  if ((key_code >= '0' && key_code <= '9') || key_code == ' ') return static_cast<char16_t>(key_code);
  return 0;
}

// The fake's keys: an open menu takes them first, then the window's accelerators, then the focused
// text field (which types the key's character unless its delegate takes the key), then the window.
void ViewPeer::SendKeyPress(int key_code, uint32 flags) {
  if (menu_) {
    const int count = static_cast<int>(menu_->items.size());
    const int step = key_code == kKeyUp ? -1 : 1;
    if (key_code == kKeyDown || key_code == kKeyUp) {
      for (int i = 1; i <= count; ++i) {
        const int next = ((menu_item_ < 0 && step < 0 ? count : menu_item_) + step * i + count) % count;
        if (Choosable(menu_->items[static_cast<size_t>(next)])) {
          menu_item_ = next;
          break;
        }
      }
    } else if (key_code == kKeyReturn && menu_item_ >= 0) {
      const int command = menu_->items[static_cast<size_t>(menu_item_)].command_id;
      menu_.reset();
      if (auto chosen = std::exchange(menu_chosen_, nullptr)) chosen(command);
    } else if (key_code == kKeyEscape) {
      CancelMenu();
    }
    return;
  }
  // Accelerators are the active window's, as Qt's window shortcuts are.
  for (const auto& [command_id, keys] : accelerators_)
    if (active_ && SameKeys(keys, key_code, flags)) {
      if (sink.accelerator) sink.accelerator(command_id);
      return;
    }
  cef_key_event_t event{};
  event.type = KEYEVENT_RAWKEYDOWN;
  event.windows_key_code = key_code;
  event.modifiers = flags;
  event.character = event.unmodified_character = TypedCharacter(key_code, flags);
  ViewPeer* field = FocusedPeer();
  if (field && field->kind() == ViewKind::kTextfield) {
    if (field->sink.key_event && field->sink.key_event(event)) return;
    if (event.character && !field->read_only_) return field->ReplaceSelection(std::u16string(1, event.character));
  }
  if (sink.key_event) sink.key_event(event);
}

// The fake's mouse: a press of the left button in a draggable region of a frameless window drags it.
void ViewPeer::SendMouseMove(int screen_x, int screen_y) {
  if (dragging_) {
    cef_rect_t b = Bounds();
    b.x += screen_x - drag_from_.x;
    b.y += screen_y - drag_from_.y;
    SetBounds(b);
    drag_from_ = {screen_x, screen_y};
  }
  mouse_ = {screen_x, screen_y};
}

void ViewPeer::SendMouseEvents(cef_mouse_button_type_t button, bool down, bool up) {
  if (down && button == MBT_LEFT && frame_.frameless) {
    const cef_point_t origin = ScreenOrigin();
    dragging_ = InDraggableRegion(regions_, mouse_.x - origin.x, mouse_.y - origin.y);
    drag_from_ = mouse_;
  }
  if (up) dragging_ = false;
}

}  // namespace tmx::engine
