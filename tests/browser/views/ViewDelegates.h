// Delegates a test hands to the views toolkit's creators: each records what
// the engine tells it. The program itself implements none of these kinds.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "browser/host/CefBindingHelpers.h"
#include "browser/views/CefViewDelegate.h"
#include "tests/browser/views/TestViewObject.h"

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
    w->is_frameless = [](cef_window_delegate_t* self, cef_window_t* window) -> int {
      ReleaseView(window);
      return Of(self)->Frameless ? 1 : 0;
    };
    w->on_accelerator = [](cef_window_delegate_t* self, cef_window_t* window, int command_id) -> int {
      ReleaseView(window);
      Of(self)->Accelerators.push_back(command_id);
      return 1;
    };
    w->on_key_event = [](cef_window_delegate_t* self, cef_window_t* window, const cef_key_event_t* event) -> int {
      ReleaseView(window);
      if (event->type != KEYEVENT_KEYUP) Of(self)->Keys.push_back(event->windows_key_code);
      return 0;
    };
    w->on_window_activation_changed = [](cef_window_delegate_t* self, cef_window_t* window, int active) {
      ReleaseView(window);
      if (active) ++Of(self)->Activated;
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
    // The field's keys are recorded; HandledKey the delegate takes for itself.
    t->on_key_event = [](cef_textfield_delegate_t* self, cef_textfield_t* field, const cef_key_event_t* event) -> int {
      ReleaseView(field);
      if (event->type == KEYEVENT_KEYUP) return 0;
      Of(self)->Keys.push_back(event->windows_key_code);
      return event->windows_key_code == Of(self)->HandledKey ? 1 : 0;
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
  std::atomic<int> WindowCreated{0}, WindowDestroyed{0}, Pressed{0}, Edited{0}, Focused{0}, Blurred{0}, Activated{0};
  bool CanClose = true;
  bool Frameless = false;
  std::vector<int> Accelerators;  // windows: the accelerators pressed
  std::vector<int> Keys;          // the key codes that reached the delegate
  int HandledKey = -1;            // text fields: the key the delegate takes (none)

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

// A menu model's delegate: records the commands chosen and the menu shown and closed; every model
// handed to it is given back.
struct RecordingMenuDelegate : TestViewObject<cef_menu_model_delegate_t> {
  RecordingMenuDelegate() {
    s.execute_command = [](cef_menu_model_delegate_t* self, cef_menu_model_t* menu, int command_id,
                           cef_event_flags_t) {
      ReleaseStruct(menu);
      Me(self)->Commands.push_back(command_id);
    };
    s.menu_will_show = [](cef_menu_model_delegate_t* self, cef_menu_model_t* menu) {
      ReleaseStruct(menu);
      ++Me(self)->Shown;
    };
    s.menu_closed = [](cef_menu_model_delegate_t* self, cef_menu_model_t* menu) {
      ReleaseStruct(menu);
      ++Me(self)->Closed;
    };
  }
  static RecordingMenuDelegate* Me(cef_menu_model_delegate_t* self) {
    return static_cast<RecordingMenuDelegate*>(Of(HeaderOf(self)));
  }

  std::vector<int> Commands;
  int Shown = 0, Closed = 0;
};

}  // namespace tmx::test
