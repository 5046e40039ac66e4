// Menu models and context-menu parameters: in-process objects that the context-menu handler reads and
// changes before a back end shows (or skips) the menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

struct MenuData;

struct MenuItem {
  int command_id = 0;
  std::u16string label;
  cef_menu_item_type_t type = MENUITEMTYPE_COMMAND;
  int group_id = -1;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  bool has_accelerator = false;
  int key_code = 0;
  bool shift = false, ctrl = false, alt = false;
  std::shared_ptr<MenuData> submenu;
};

struct MenuData {
  std::vector<MenuItem> items;
  bool is_sub_menu = false;
  // The program's delegate of a menu it made (one reference, given back with the menu); null for the
  // engine's own menus.
  std::shared_ptr<cef_menu_model_delegate_t> delegate;
};

// A structure over `menu` with one reference for the receiver.
cef_menu_model_t* NewMenuModel(std::shared_ptr<MenuData> menu);
// The menu behind a structure of ours, null for any other.
std::shared_ptr<MenuData> MenuDataOf(cef_menu_model_t* model);
// A copy of the menu's items to show, read under the menu's lock (the program may change it meanwhile).
MenuData MenuSnapshot(cef_menu_model_t* model);

// What a context-menu request is about.
struct ContextMenuData {
  int x = 0, y = 0;
  cef_context_menu_type_flags_t type_flags = CM_TYPEFLAG_PAGE;
  std::u16string link_url, source_url, page_url, frame_url, selection_text, title_text;
  cef_context_menu_media_type_t media_type = CM_MEDIATYPE_NONE;
  bool editable = false;
  cef_context_menu_edit_state_flags_t edit_flags = CM_EDITFLAG_NONE;
};

cef_context_menu_params_t* NewContextMenuParams(const ContextMenuData& data);

// A continuation for a menu the program runs itself: `done` gets the chosen command, -1 when the
// program cancelled, or kMenuCallbackDropped when the callback went away unanswered; once at most.
constexpr int kMenuCallbackDropped = -2;
cef_run_context_menu_callback_t* NewRunContextMenuCallback(std::function<void(int command_id)> done);

}  // namespace tmx::engine
