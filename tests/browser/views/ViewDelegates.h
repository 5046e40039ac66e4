// Delegates a test hands to the views toolkit's creators: each records what
// the engine tells it. The program itself implements none of these kinds.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "browser/host/CefBindingHelpers.h"
#include "browser/views/CefViewDelegate.h"

namespace tmx::test {

// Records the view notifications of any delegate kind.
class RecordingViewDelegate : public TCefViewDelegateOwn,
                              public virtual ICefWindowDelegate,
                              public virtual ICefButtonDelegate,
                              public virtual ICefMenuButtonDelegate,
                              public virtual ICefTextfieldDelegate {
 public:
  // A structure as large as the largest delegate kind; its own entries are
  // filled for each kind.
  RecordingViewDelegate() : TCefViewDelegateOwn(sizeof(Largest)) {
    InitializeCEFMethods();
    auto* w = DataAs<cef_window_delegate_t>();
    w->on_window_created = [](cef_window_delegate_t* self, cef_window_t* window) {
      ReleaseView(window);
      ++Of(self)->WindowCreated;
    };
    w->on_window_destroyed = [](cef_window_delegate_t* self, cef_window_t* window) {
      ReleaseView(window);
      ++Of(self)->WindowDestroyed;
    };
    w->can_close = [](cef_window_delegate_t* self, cef_window_t* window) -> int {
      ReleaseView(window);
      return Of(self)->CanClose ? 1 : 0;
    };
  }

  // The delegate as a button delegate (same object, other entries).
  void AsButtonDelegate() {
    auto* b = DataAs<cef_button_delegate_t>();
    b->on_button_pressed = [](cef_button_delegate_t* self, cef_button_t* button) {
      ReleaseView(button);
      ++Of(self)->Pressed;
    };
  }
  void AsMenuButtonDelegate() {
    auto* m = DataAs<cef_menu_button_delegate_t>();
    m->on_menu_button_pressed = [](cef_menu_button_delegate_t* self, cef_menu_button_t* button, const cef_point_t*,
                                   cef_menu_button_pressed_lock_t*) {
      ReleaseView(button);
      ++Of(self)->Pressed;
    };
  }
  void AsTextfieldDelegate() {
    auto* t = DataAs<cef_textfield_delegate_t>();
    t->on_after_user_action = [](cef_textfield_delegate_t* self, cef_textfield_t* field) {
      ReleaseView(field);
      ++Of(self)->Edited;
    };
  }

  void OnParentViewChanged(const Ref<ICefView>&, bool added, const Ref<ICefView>& parent) override {
    Events.push_back(std::string(added ? "parent+" : "parent-") + (parent ? parent->GetTypeString() : "?"));
  }
  void OnChildViewChanged(const Ref<ICefView>&, bool added, const Ref<ICefView>& child) override {
    Events.push_back(std::string(added ? "child+" : "child-") + (child ? child->GetTypeString() : "?"));
  }
  void OnWindowChanged(const Ref<ICefView>&, bool added) override { Events.push_back(added ? "window+" : "window-"); }
  void OnLayoutChanged(const Ref<ICefView>&, const TCefRect& r) override { LastBounds = r; }
  void OnFocus(const Ref<ICefView>&) override { ++Focused; }
  void OnBlur(const Ref<ICefView>&) override { ++Blurred; }

  std::vector<std::string> Events;
  TCefRect LastBounds{};
  std::atomic<int> WindowCreated{0}, WindowDestroyed{0}, Pressed{0}, Edited{0}, Focused{0}, Blurred{0};
  bool CanClose = true;

 private:
  union Largest {
    cef_window_delegate_t window;
    cef_menu_button_delegate_t menu;
    cef_textfield_delegate_t field;
  };
  template <class S>
  static RecordingViewDelegate* Of(S* self) {
    return dynamic_cast<RecordingViewDelegate*>(CefGetObject(self));
  }
  template <class S>
  static void ReleaseView(S* view) {
    auto* header = reinterpret_cast<cef_base_ref_counted_t*>(view);
    if (header) header->release(header);
  }
};

}  // namespace tmx::test
