/*
 * Implements the C structures through which the program reads and edits menus, learns what was
 * clicked, and answers a request to show a context menu. Each implementation class fills its
 * function table in the constructor, and each entry finds its object again from the structure
 * pointer. Menu contents sit in shared MenuData, so several models can stand for one menu, and
 * edits made through one are seen through the others. Calls on menu items go through a lookup by
 * id or by index, which runs a small function on the item while one mutex common to all menus is
 * held.
 */
#include "platform/engine/EngineMenu.h"

#include <mutex>

namespace tmx::engine {

namespace {

using M = cef_menu_model_t;

// A handle on a menu rather than the menu itself: it owns only a share of the MenuData. The
// functions without an index append, passing SIZE_MAX as the position; those ending in _at take a
// position counted from 0, separators included. Failure is reported by the fallback value given to
// each lookup, mostly 0, -1 or null.
class MenuModelImpl : public ApiObject<M> {
 public:
  explicit MenuModelImpl(std::shared_ptr<MenuData> menu) : menu_(std::move(menu)) {
    M* a = Api();
    a->is_sub_menu = Catching(
        [](M* self) -> int { return Read(self, 0, [](MenuData& m) { return m.is_sub_menu ? 1 : 0; }); });
    // Gives 1 for a menu that was already empty too; 0 means the model was not recognised.
    a->clear = Catching([](M* self) -> int {
      return Write(self, [](MenuData& m) {
        m.items.clear();
        return 1;
      });
    });
    a->get_count = Catching(
        [](M* self) -> size_t { return Read(self, size_t{0}, [](MenuData& m) { return m.items.size(); }); });
    // A separator carries command id -1 and an empty group setting of its own, so a lookup by id
    // -1 finds the first separator in the menu.
    a->add_separator = Catching(
        [](M* self) -> int { return Insert(self, SIZE_MAX, Item(-1, nullptr, MENUITEMTYPE_SEPARATOR)); });
    a->add_item = Catching([](M* self, int id, const cef_string_t* label) -> int {
      return Insert(self, SIZE_MAX, Item(id, label, MENUITEMTYPE_COMMAND));
    });
    a->add_check_item = Catching([](M* self, int id, const cef_string_t* label) -> int {
      return Insert(self, SIZE_MAX, Item(id, label, MENUITEMTYPE_CHECK));
    });
    a->add_radio_item = Catching([](M* self, int id, const cef_string_t* label, int group) -> int {
      MenuItem item = Item(id, label, MENUITEMTYPE_RADIO);
      item.group_id = group;
      return Insert(self, SIZE_MAX, item);
    });
    a->add_sub_menu = Catching([](M* self, int id, const cef_string_t* label) -> M* {
      return InsertSub(self, SIZE_MAX, id, label);
    });
    a->insert_separator_at = Catching([](M* self, size_t index) -> int {
      return Insert(self, index, Item(-1, nullptr, MENUITEMTYPE_SEPARATOR));
    });
    a->insert_item_at = Catching([](M* self, size_t index, int id, const cef_string_t* label) -> int {
      return Insert(self, index, Item(id, label, MENUITEMTYPE_COMMAND));
    });
    a->insert_check_item_at = Catching([](M* self, size_t index, int id, const cef_string_t* label) -> int {
      return Insert(self, index, Item(id, label, MENUITEMTYPE_CHECK));
    });
    a->insert_radio_item_at =
        Catching([](M* self, size_t index, int id, const cef_string_t* label, int group) -> int {
          MenuItem item = Item(id, label, MENUITEMTYPE_RADIO);
          item.group_id = group;
          return Insert(self, index, item);
        });
    a->insert_sub_menu_at = Catching([](M* self, size_t index, int id, const cef_string_t* label) -> M* {
      return InsertSub(self, index, id, label);
    });
    // Removes the first item with this id; a later one with the same id stays and is found by the
    // next lookup. Items after the removed one move down by one index.
    a->remove = Catching([](M* self, int id) -> int {
      return Write(self, [id](MenuData& m) {
        int i = IndexOf(m, id);
        if (i < 0) return 0;
        m.items.erase(m.items.begin() + i);
        return 1;
      });
    });
    a->remove_at = Catching([](M* self, size_t index) -> int {
      return Write(self, [index](MenuData& m) {
        if (index >= m.items.size()) return 0;
        m.items.erase(m.items.begin() + static_cast<std::ptrdiff_t>(index));
        return 1;
      });
    });
    a->get_index_of = Catching(
        [](M* self, int id) -> int { return Read(self, -1, [id](MenuData& m) { return IndexOf(m, id); }); });
    // The result -1 is ambiguous: it is given for an index out of range and also for a separator,
    // whose id is -1.
    a->get_command_id_at = Catching([](M* self, size_t index) -> int {
      return AtIndex(self, index, -1, [](MenuItem& item) { return item.command_id; });
    });
    // The new id is not compared with the other items. If it repeats an earlier one, lookups by id
    // reach the earlier item, and this one can be reached by index only.
    a->set_command_id_at = Catching([](M* self, size_t index, int id) -> int {
      return AtIndex(self, index, 0, [id](MenuItem& item) {
        item.command_id = id;
        return 1;
      });
    });
    a->get_label = Catching([](M* self, int id) -> cef_string_userfree_t {
      return ById(self, id, static_cast<cef_string_userfree_t>(nullptr),
                  [](MenuItem& item) { return NewUserFree(item.label, true); });
    });
    a->get_label_at = Catching([](M* self, size_t index) -> cef_string_userfree_t {
      return AtIndex(self, index, static_cast<cef_string_userfree_t>(nullptr),
                     [](MenuItem& item) { return NewUserFree(item.label, true); });
    });
    a->set_label = Catching([](M* self, int id, const cef_string_t* label) -> int {
      // Converted before the lookup takes the mutex, so only the assignment happens under the
      // lock.
      std::u16string text = ToU16(label);
      return ById(self, id, 0, [&](MenuItem& item) {
        item.label = text;
        return 1;
      });
    });
    a->set_label_at = Catching([](M* self, size_t index, const cef_string_t* label) -> int {
      std::u16string text = ToU16(label);
      return AtIndex(self, index, 0, [&](MenuItem& item) {
        item.label = text;
        return 1;
      });
    });
    a->get_type = Catching([](M* self, int id) -> cef_menu_item_type_t {
      return ById(self, id, MENUITEMTYPE_NONE, [](MenuItem& item) { return item.type; });
    });
    a->get_type_at = Catching([](M* self, size_t index) -> cef_menu_item_type_t {
      return AtIndex(self, index, MENUITEMTYPE_NONE, [](MenuItem& item) { return item.type; });
    });
    a->get_group_id = Catching(
        [](M* self, int id) -> int { return ById(self, id, -1, [](MenuItem& i) { return i.group_id; }); });
    a->get_group_id_at = Catching([](M* self, size_t index) -> int {
      return AtIndex(self, index, -1, [](MenuItem& i) { return i.group_id; });
    });
    a->set_group_id = Catching([](M* self, int id, int group) -> int {
      return ById(self, id, 0, [group](MenuItem& i) {
        i.group_id = group;
        return 1;
      });
    });
    a->set_group_id_at = Catching([](M* self, size_t index, int group) -> int {
      return AtIndex(self, index, 0, [group](MenuItem& i) {
        i.group_id = group;
        return 1;
      });
    });
    // Makes a new model on each call, so two calls give different pointers to the same submenu
    // data. Creating it under the mutex works because the constructor of MenuModelImpl does not
    // take that mutex. An item without a submenu gives null, as does an unknown id.
    a->get_sub_menu = Catching([](M* self, int id) -> M* {
      return ById(self, id, static_cast<M*>(nullptr),
                  [](MenuItem& i) { return i.submenu ? NewMenuModel(i.submenu) : nullptr; });
    });
    a->get_sub_menu_at = Catching([](M* self, size_t index) -> M* {
      return AtIndex(self, index, static_cast<M*>(nullptr),
                     [](MenuItem& i) { return i.submenu ? NewMenuModel(i.submenu) : nullptr; });
    });
    a->is_visible = Catching([](M* self, int id) -> int {
      return ById(self, id, 0, [](MenuItem& i) { return i.visible ? 1 : 0; });
    });
    a->is_visible_at = Catching([](M* self, size_t index) -> int {
      return AtIndex(self, index, 0, [](MenuItem& i) { return i.visible ? 1 : 0; });
    });
    a->set_visible = Catching(
        [](M* self, int id, int v) -> int { return ById(self, id, 0, Setter(&MenuItem::visible, v)); });
    a->set_visible_at = Catching([](M* self, size_t index, int v) -> int {
      return AtIndex(self, index, 0, Setter(&MenuItem::visible, v));
    });
    a->is_enabled = Catching([](M* self, int id) -> int {
      return ById(self, id, 0, [](MenuItem& i) { return i.enabled ? 1 : 0; });
    });
    a->is_enabled_at = Catching([](M* self, size_t index) -> int {
      return AtIndex(self, index, 0, [](MenuItem& i) { return i.enabled ? 1 : 0; });
    });
    a->set_enabled = Catching(
        [](M* self, int id, int v) -> int { return ById(self, id, 0, Setter(&MenuItem::enabled, v)); });
    a->set_enabled_at = Catching([](M* self, size_t index, int v) -> int {
      return AtIndex(self, index, 0, Setter(&MenuItem::enabled, v));
    });
    a->is_checked = Catching([](M* self, int id) -> int {
      return ById(self, id, 0, [](MenuItem& i) { return i.checked ? 1 : 0; });
    });
    a->is_checked_at = Catching([](M* self, size_t index) -> int {
      return AtIndex(self, index, 0, [](MenuItem& i) { return i.checked ? 1 : 0; });
    });
    a->set_checked = Catching(
        [](M* self, int id, int v) -> int { return ById(self, id, 0, Setter(&MenuItem::checked, v)); });
    a->set_checked_at = Catching([](M* self, size_t index, int v) -> int {
      return AtIndex(self, index, 0, Setter(&MenuItem::checked, v));
    });
    a->has_accelerator = Catching([](M* self, int id) -> int {
      return ById(self, id, 0, [](MenuItem& i) { return i.has_accelerator ? 1 : 0; });
    });
    a->has_accelerator_at = Catching([](M* self, size_t index) -> int {
      return AtIndex(self, index, 0, [](MenuItem& i) { return i.has_accelerator ? 1 : 0; });
    });
    a->set_accelerator = Catching([](M* self, int id, int key, int shift, int ctrl, int alt) -> int {
      return ById(self, id, 0, Accelerator(key, shift, ctrl, alt));
    });
    a->set_accelerator_at = Catching([](M* self, size_t index, int key, int shift, int ctrl, int alt) -> int {
      return AtIndex(self, index, 0, Accelerator(key, shift, ctrl, alt));
    });
    a->remove_accelerator = Catching([](M* self, int id) -> int { return ById(self, id, 0, NoAccelerator); });
    a->remove_accelerator_at =
        Catching([](M* self, size_t index) -> int { return AtIndex(self, index, 0, NoAccelerator); });
    a->get_accelerator = Catching([](M* self, int id, int* key, int* shift, int* ctrl, int* alt) -> int {
      return ById(self, id, 0, ReadAccelerator(key, shift, ctrl, alt));
    });
    a->get_accelerator_at =
        Catching([](M* self, size_t index, int* key, int* shift, int* ctrl, int* alt) -> int {
          return AtIndex(self, index, 0, ReadAccelerator(key, shift, ctrl, alt));
        });
    // Colours and fonts are the back end's business: accepted, not applied.
    a->set_color =
        Catching([](M* self, int, cef_menu_color_type_t, cef_color_t) -> int { return Me(self) ? 1 : 0; });
    a->set_color_at =
        Catching([](M* self, int, cef_menu_color_type_t, cef_color_t) -> int { return Me(self) ? 1 : 0; });
    // Reports failure, but still sets the colour to 0 so that a caller who ignores the result does
    // not read an uninitialised value.
    a->get_color = Catching([](M*, int, cef_menu_color_type_t, cef_color_t* color) -> int {
      if (color) *color = 0;
      return 0;
    });
    a->get_color_at = Catching([](M*, int, cef_menu_color_type_t, cef_color_t* color) -> int {
      if (color) *color = 0;
      return 0;
    });
    a->set_font_list = Catching([](M* self, int, const cef_string_t*) -> int { return Me(self) ? 1 : 0; });
    a->set_font_list_at = Catching([](M* self, int, const cef_string_t*) -> int { return Me(self) ? 1 : 0; });
  }

  // Gives a share of the live data, not a copy, so the menu can outlive the model it was taken
  // from. Null when the model is not recognised.
  static std::shared_ptr<MenuData> DataOf(M* self) {
    auto* me = Me(self);
    return me ? me->menu_ : nullptr;
  }
  // Copies the item list under the mutex, so later additions and removals do not show in the copy.
  // The copy is shallow: a submenu is held by shared pointer, so its contents remain those of the
  // live menu. An unrecognised model gives an empty menu.
  static MenuData Snapshot(M* self) {
    MenuData copy;
    Read(self, 0, [&](MenuData& m) {
      copy = m;
      return 0;
    });
    return copy;
  }

 private:
  static MenuModelImpl* Me(M* self) { return From<MenuModelImpl>(self); }

  // One mutex for all menus, because a lock in each model would not protect MenuData that two
  // models share. It is not recursive: a function run under it must not call back into a menu
  // entry that locks.
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }

  // Every access to items ends up here. Despite the name, the function passed in may change the
  // menu, and Write relies on that. The fallback comes back without taking the lock when the
  // structure is not one of these models.
  template <class R, class F>
  static R Read(M* self, R fallback, F&& f) {
    return Guarded("cef_menu_model_t", fallback, [&]() -> R {
      auto* me = Me(self);
      if (!me) return fallback;
      std::lock_guard lock(Mutex());
      return f(*me->menu_);
    });
  }
  template <class F>
  static int Write(M* self, F&& f) {
    return Read(self, 0, std::forward<F>(f));
  }

  // Searches this level only, not the submenus, and stops at the first match. With ids 7, -1, 7 a
  // search for 7 gives 0, and a search for 9 gives -1.
  static int IndexOf(const MenuData& m, int id) {
    for (size_t i = 0; i < m.items.size(); ++i) {
      if (m.items[i].command_id == id) return static_cast<int>(i);
    }
    return -1;
  }

  // The item reference is valid only while the function runs, because an insertion or removal
  // after the lock is released can move the items. Results must therefore be copied out.
  template <class R, class F>
  static R ById(M* self, int id, R fallback, F&& f) {
    return Read(self, fallback, [&](MenuData& m) -> R {
      int i = IndexOf(m, id);
      return i < 0 ? fallback : f(m.items[i]);
    });
  }
  // The index is unsigned, so a negative number passed by a caller becomes a huge one and fails
  // the same range check.
  template <class R, class F>
  static R AtIndex(M* self, size_t index, R fallback, F&& f) {
    return Read(self, fallback,
                [&](MenuData& m) -> R { return index < m.items.size() ? f(m.items[index]) : fallback; });
  }

  static MenuItem Item(int id, const cef_string_t* label, cef_menu_item_type_t type) {
    MenuItem item;
    item.command_id = id;
    item.label = ToU16(label);
    item.type = type;
    return item;
  }

  static int Insert(M* self, size_t index, const MenuItem& item) {
    return Write(self, [&](MenuData& m) {
      // An index equal to the item count is allowed and appends. With 3 items, index 3 adds at the
      // end and index 4 is refused with 0. SIZE_MAX has to be let through first, since it would
      // otherwise fail the range check.
      if (index != SIZE_MAX && index > m.items.size()) return 0;
      m.items.insert(index == SIZE_MAX ? m.items.end() : m.items.begin() + static_cast<std::ptrdiff_t>(index),
                     item);
      return 1;
    });
  }

  // The list stores a copy of the item, but both copies point to the same submenu data, so the
  // model returned here edits the menu just inserted. When the index is refused the result is null
  // and the unused data goes with the local item.
  static M* InsertSub(M* self, size_t index, int id, const cef_string_t* label) {
    MenuItem item = Item(id, label, MENUITEMTYPE_SUBMENU);
    item.submenu = std::make_shared<MenuData>();
    item.submenu->is_sub_menu = true;
    if (!Insert(self, index, item)) return nullptr;
    // Insert has already released the mutex here; the submenu is reached through the local item,
    // not through the list, which another thread may have changed.
    return NewMenuModel(item.submenu);
  }

  // Makes the function that ById or AtIndex applies to the item. Any nonzero value counts as true,
  // so 5 is stored as true and read back as 1.
  static std::function<int(MenuItem&)> Setter(bool MenuItem::*field, int value) {
    return [field, value](MenuItem& i) {
      i.*field = value != 0;
      return 1;
    };
  }
  // Replaces the whole shortcut, including modifiers set earlier: a call with only ctrl nonzero
  // clears shift and alt.
  static std::function<int(MenuItem&)> Accelerator(int key, int shift, int ctrl, int alt) {
    return [=](MenuItem& i) {
      i.has_accelerator = true;
      i.key_code = key;
      i.shift = shift != 0;
      i.ctrl = ctrl != 0;
      i.alt = alt != 0;
      return 1;
    };
  }
  // Gives 0 when there was nothing to remove. Only the flag is cleared; the old key and modifiers
  // stay in the item, so readers must check the flag before using them, as ReadAccelerator does.
  static int NoAccelerator(MenuItem& i) {
    if (!i.has_accelerator) return 0;
    i.has_accelerator = false;
    return 1;
  }
  // Null output pointers are skipped, so a caller can ask for the key alone. When the item has no
  // accelerator, the outputs are left untouched and the result is 0.
  static std::function<int(MenuItem&)> ReadAccelerator(int* key, int* shift, int* ctrl, int* alt) {
    return [=](MenuItem& i) {
      if (!i.has_accelerator) return 0;
      if (key) *key = i.key_code;
      if (shift) *shift = i.shift;
      if (ctrl) *ctrl = i.ctrl;
      if (alt) *alt = i.alt;
      return 1;
    };
  }

  // Must not be null: Read dereferences it without a check.
  std::shared_ptr<MenuData> menu_;
};

// Holds its own copy of the click data, which nothing here changes after construction, so the
// getters need no lock. Details that ContextMenuData is not asked for, such as the charset and
// spelling, get fixed answers of null, 0 or none.
class ContextMenuParamsImpl : public ApiObject<cef_context_menu_params_t> {
 public:
  explicit ContextMenuParamsImpl(ContextMenuData data) : data_(std::move(data)) {
    using P = cef_context_menu_params_t;
    P* a = Api();
    a->get_xcoord = Catching([](P* self) -> int { return Me(self) ? Me(self)->data_.x : 0; });
    a->get_ycoord = Catching([](P* self) -> int { return Me(self) ? Me(self)->data_.y : 0; });
    a->get_type_flags = Catching([](P* self) -> cef_context_menu_type_flags_t {
      return Me(self) ? Me(self)->data_.type_flags : CM_TYPEFLAG_NONE;
    });
    a->get_link_url =
        Catching([](P* self) -> cef_string_userfree_t { return Text(self, &ContextMenuData::link_url); });
    // Gives the same address as get_link_url, because both read the one link_url field.
    a->get_unfiltered_link_url =
        Catching([](P* self) -> cef_string_userfree_t { return Text(self, &ContextMenuData::link_url); });
    a->get_source_url =
        Catching([](P* self) -> cef_string_userfree_t { return Text(self, &ContextMenuData::source_url); });
    a->has_image_contents = Catching(
        [](P* self) -> int { return Me(self) && Me(self)->data_.media_type == CM_MEDIATYPE_IMAGE ? 1 : 0; });
    a->get_title_text =
        Catching([](P* self) -> cef_string_userfree_t { return Text(self, &ContextMenuData::title_text); });
    a->get_page_url =
        Catching([](P* self) -> cef_string_userfree_t { return Text(self, &ContextMenuData::page_url); });
    a->get_frame_url =
        Catching([](P* self) -> cef_string_userfree_t { return Text(self, &ContextMenuData::frame_url); });
    a->get_frame_charset = Catching([](P*) -> cef_string_userfree_t { return nullptr; });
    a->get_media_type = Catching([](P* self) -> cef_context_menu_media_type_t {
      return Me(self) ? Me(self)->data_.media_type : CM_MEDIATYPE_NONE;
    });
    a->get_media_state_flags =
        Catching([](P*) -> cef_context_menu_media_state_flags_t { return CM_MEDIAFLAG_NONE; });
    a->get_selection_text = Catching(
        [](P* self) -> cef_string_userfree_t { return Text(self, &ContextMenuData::selection_text); });
    a->get_misspelled_word = Catching([](P*) -> cef_string_userfree_t { return nullptr; });
    // The list is left as the caller passed it, and 0 says that there are no suggestions.
    a->get_dictionary_suggestions = Catching([](P*, cef_string_list_t) -> int { return 0; });
    a->is_editable = Catching([](P* self) -> int { return Me(self) && Me(self)->data_.editable ? 1 : 0; });
    a->is_spell_check_enabled = Catching([](P*) -> int { return 0; });
    a->get_edit_state_flags = Catching([](P* self) -> cef_context_menu_edit_state_flags_t {
      return Me(self) ? Me(self)->data_.edit_flags : CM_EDITFLAG_NONE;
    });
    a->is_custom_menu = Catching([](P*) -> int { return 0; });
  }

 private:
  static ContextMenuParamsImpl* Me(cef_context_menu_params_t* self) {
    return From<ContextMenuParamsImpl>(self);
  }
  // Shared by the string getters: the member pointer picks the field, and an unrecognised
  // structure gives null instead of a string.
  static cef_string_userfree_t Text(cef_context_menu_params_t* self, std::u16string ContextMenuData::*field) {
    return Guarded("cef_context_menu_params_t", static_cast<cef_string_userfree_t>(nullptr),
                   [&]() -> cef_string_userfree_t {
                     auto* me = Me(self);
                     return me ? NewUserFree(me->data_.*field, true) : nullptr;
                   });
  }

  ContextMenuData data_;
};

// Carries one answer from the program to the back end: a command id from cont, -1 from cancel, or
// kMenuCallbackDropped when the object is destroyed unanswered. The first answer wins and later
// ones do nothing.
class RunContextMenuCallbackImpl : public ApiObject<cef_run_context_menu_callback_t> {
 public:
  explicit RunContextMenuCallbackImpl(std::function<void(int)> done) : done_(std::move(done)) {
    using C = cef_run_context_menu_callback_t;
    C* a = Api();
    // The event flags are not passed on; the receiver learns the command id only.
    a->cont = Catching([](C* self, int command_id, cef_event_flags_t) {
      if (auto* me = From<RunContextMenuCallbackImpl>(self)) me->Finish(command_id);
    });
    a->cancel = Catching([](C* self) {
      if (auto* me = From<RunContextMenuCallbackImpl>(self)) me->Finish(-1);
    });
  }
  // After an earlier answer the stored function is already empty, so this does nothing. Otherwise
  // it keeps the receiver from waiting for an answer that can no longer come.
  ~RunContextMenuCallbackImpl() override { Finish(kMenuCallbackDropped); }

 private:
  void Finish(int command_id) {
    std::function<void(int)> done;
    {
      std::lock_guard lock(mutex_);
      // Takes the function out under the lock, so of two threads answering together just one gets
      // it. For example, cont with 5 calls it with 5, and a following cancel finds it empty.
      done.swap(done_);
    }
    // Called after the mutex is released, so the receiver may reach this callback again without
    // deadlock. The check also covers an empty function given at construction.
    if (done) GuardedVoid("cef_run_context_menu_callback_t", [&] { done(command_id); });
  }

  std::mutex mutex_;
  std::function<void(int)> done_;
};

}  // namespace

// The menu must not be null. Calling this again with the same data gives another handle on the
// same menu, not a copy.
cef_menu_model_t* NewMenuModel(std::shared_ptr<MenuData> menu) {
  return (new MenuModelImpl(std::move(menu)))->Api();
}

std::shared_ptr<MenuData> MenuDataOf(cef_menu_model_t* model) {
  return MenuModelImpl::DataOf(model);
}

// For callers that want to walk the items without holding the menu mutex.
MenuData MenuSnapshot(cef_menu_model_t* model) {
  return MenuModelImpl::Snapshot(model);
}

// Copies the data, so the caller's own may change or go away while the program still holds the
// parameters.
cef_context_menu_params_t* NewContextMenuParams(const ContextMenuData& data) {
  return (new ContextMenuParamsImpl(data))->Api();
}

// The function may run on whichever thread answers or drops the callback, and not necessarily
// before this call's caller has moved on.
cef_run_context_menu_callback_t* NewRunContextMenuCallback(std::function<void(int)> done) {
  return (new RunContextMenuCallbackImpl(std::move(done)))->Api();
}

}  // namespace tmx::engine

using namespace tmx::engine;

// A new top-level menu. Its delegate is kept with it, to be told what happens to the menu when the
// views toolkit shows it (EngineViews.cpp), and let go when the menu goes.
extern "C" CEF_EXPORT cef_menu_model_t* cef_menu_model_create(struct _cef_menu_model_delegate_t* delegate) {
  return Guarded("cef_menu_model_create", static_cast<cef_menu_model_t*>(nullptr), [&] {
    auto menu = std::make_shared<MenuData>();
    // The custom deleter hands the program's reference back when the last holder of the pointer
    // goes. Copies of the MenuData made by Snapshot are holders too, so the delegate can outlive
    // the model. Submenus made by InsertSub are given no delegate.
    if (delegate)
      menu->delegate = std::shared_ptr<cef_menu_model_delegate_t>(
          delegate, [](cef_menu_model_delegate_t* d) { ReleaseStruct(d); });
    return NewMenuModel(std::move(menu));
  });
}
