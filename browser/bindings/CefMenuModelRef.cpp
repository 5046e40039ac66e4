/*
 * Carries menu and context-click calls from the program to the engine's C structures and brings
 * the answers back as C++ values. A pointer from the engine enters through UnWrap; after that a
 * method finds the matching function pointer in the structure and passes the same structure as its
 * first argument, because C has no hidden this. Integer answers become Booleans by comparison with
 * 0, and submenus come back as wrappers of the same kind. Ids and indexes are passed on unchecked,
 * so the engine decides whether an item exists.
 */
#include "browser/bindings/CefMenuModelRef.h"

#include "browser/bindings/CefStringList.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"

namespace tmx {

// The structure must hold two function pointers after its base, cont and cancel, the two members
// TCefMenuCallbackRef calls. With 8-byte pointers they add 16 bytes to the base. A header that
// adds or drops a member stops the build here.
static_assert(sizeof(cef_run_quick_menu_callback_t) == sizeof(cef_base_ref_counted_t) + 2 * sizeof(void*));

namespace {

// The three modifier flags the engine writes for an accelerator; read as
// Booleans whatever the engine answers.
struct TAcceleratorFlags {
  // The zeros matter when the engine returns without writing: the caller then gets false rather
  // than leftover memory.
  int shift = 0;
  int ctrl = 0;
  int alt = 0;
  // Any nonzero value counts as pressed: shift 0, ctrl 1, alt 4 gives false, true, true.
  void CopyTo(bool& aShift, bool& aCtrl, bool& aAlt) const {
    aShift = shift != 0;
    aCtrl = ctrl != 0;
    aAlt = alt != 0;
  }
};

}  // namespace

Ref<ICefMenuModel> TCefMenuModelRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefMenuModelRef, ICefMenuModel>(aData);
}

Ref<ICefMenuModel> TCefMenuModelRef::New(const Ref<ICefMenuModelDelegate>& aDelegate) {
  // cef_menu_model_create belongs to the engine's library, so the check has to come before the
  // call, and callers must be ready for a null result.
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(
      cef_menu_model_create(static_cast<struct _cef_menu_model_delegate_t*>(CefGetData(aDelegate))));
}

bool TCefMenuModelRef::IsSubMenu() {
  return M()->is_sub_menu(M()) != 0;
}
bool TCefMenuModelRef::Clear() {
  return M()->clear(M()) != 0;
}
std::size_t TCefMenuModelRef::GetCount() {
  return M()->get_count(M());
}
bool TCefMenuModelRef::AddSeparator() {
  return M()->add_separator(M()) != 0;
}
bool TCefMenuModelRef::AddItem(int aCommandId, const std::string& aText) {
  // The CefStringView temporary lives until the end of the full expression, which covers the
  // engine call. A pointer taken from it in an earlier statement would dangle by then.
  return M()->add_item(M(), aCommandId, CefStringView(aText)) != 0;
}
bool TCefMenuModelRef::AddCheckItem(int aCommandId, const std::string& aText) {
  return M()->add_check_item(M(), aCommandId, CefStringView(aText)) != 0;
}
bool TCefMenuModelRef::AddRadioItem(int aCommandId, const std::string& aText, int aGroupId) {
  return M()->add_radio_item(M(), aCommandId, CefStringView(aText), aGroupId) != 0;
}
Ref<ICefMenuModel> TCefMenuModelRef::AddSubMenu(int aCommandId, const std::string& aText) {
  // The new submenu is a menu model of its own: its items are added through the returned wrapper,
  // while aCommandId names the entry in this menu and finds the submenu again through GetSubMenu.
  return UnWrap(M()->add_sub_menu(M(), aCommandId, CefStringView(aText)));
}
bool TCefMenuModelRef::InsertSeparatorAt(std::size_t aIndex) {
  // Inserting moves the items from aIndex on by one, so indexes held from before go stale: with
  // items at 0, 1 and 2, an insert at 1 leaves the old item 1 at 2.
  return M()->insert_separator_at(M(), aIndex) != 0;
}
bool TCefMenuModelRef::InsertItemAt(std::size_t aIndex, int aCommandId, const std::string& aText) {
  return M()->insert_item_at(M(), aIndex, aCommandId, CefStringView(aText)) != 0;
}
bool TCefMenuModelRef::InsertCheckItemAt(std::size_t aIndex, int aCommandId, const std::string& aText) {
  return M()->insert_check_item_at(M(), aIndex, aCommandId, CefStringView(aText)) != 0;
}
bool TCefMenuModelRef::InsertRadioItemAt(std::size_t aIndex, int aCommandId, const std::string& aText,
                                         int aGroupId) {
  return M()->insert_radio_item_at(M(), aIndex, aCommandId, CefStringView(aText), aGroupId) != 0;
}
Ref<ICefMenuModel> TCefMenuModelRef::InsertSubMenuAt(std::size_t aIndex, int aCommandId,
                                                     const std::string& aText) {
  return UnWrap(M()->insert_sub_menu_at(M(), aIndex, aCommandId, CefStringView(aText)));
}
bool TCefMenuModelRef::Remove(int aCommandId) {
  return M()->remove(M(), aCommandId) != 0;
}
bool TCefMenuModelRef::RemoveAt(std::size_t aIndex) {
  // Later items move down by one, so a loop that removes several items by index should run from
  // the last to the first.
  return M()->remove_at(M(), aIndex) != 0;
}
int TCefMenuModelRef::GetIndexOf(int aCommandId) {
  // The answer is a signed int, while most ...At methods take std::size_t. Check for a negative
  // answer before passing it on: -1 converted to a 64-bit std::size_t becomes
  // 18446744073709551615.
  return M()->get_index_of(M(), aCommandId);
}
int TCefMenuModelRef::GetCommandIdAt(std::size_t aIndex) {
  return M()->get_command_id_at(M(), aIndex);
}
bool TCefMenuModelRef::SetCommandIdAt(std::size_t aIndex, int aCommandId) {
  return M()->set_command_id_at(M(), aIndex, aCommandId) != 0;
}
std::string TCefMenuModelRef::GetLabel(int aCommandId) {
  // The engine allocates the text it returns and leaves the freeing to the caller, so the result
  // goes through CefStringFreeAndGet; just reading the characters would leak the text.
  return CefStringFreeAndGet(M()->get_label(M(), aCommandId));
}
std::string TCefMenuModelRef::GetLabelAt(std::size_t aIndex) {
  return CefStringFreeAndGet(M()->get_label_at(M(), aIndex));
}
bool TCefMenuModelRef::SetLabel(int aCommandId, const std::string& aText) {
  return M()->set_label(M(), aCommandId, CefStringView(aText)) != 0;
}
bool TCefMenuModelRef::SetLabelAt(std::size_t aIndex, const std::string& aText) {
  return M()->set_label_at(M(), aIndex, CefStringView(aText)) != 0;
}
TCefMenuItemType TCefMenuModelRef::GetType(int aCommandId) {
  return M()->get_type(M(), aCommandId);
}
TCefMenuItemType TCefMenuModelRef::GetTypeAt(std::size_t aIndex) {
  return M()->get_type_at(M(), aIndex);
}
int TCefMenuModelRef::GetGroupId(int aCommandId) {
  return M()->get_group_id(M(), aCommandId);
}
int TCefMenuModelRef::GetGroupIdAt(std::size_t aIndex) {
  return M()->get_group_id_at(M(), aIndex);
}
bool TCefMenuModelRef::SetGroupId(int aCommandId, int aGroupId) {
  return M()->set_group_id(M(), aCommandId, aGroupId) != 0;
}
bool TCefMenuModelRef::SetGroupIdAt(std::size_t aIndex, int aGroupId) {
  return M()->set_group_id_at(M(), aIndex, aGroupId) != 0;
}
Ref<ICefMenuModel> TCefMenuModelRef::GetSubMenu(int aCommandId) {
  return UnWrap(M()->get_sub_menu(M(), aCommandId));
}
Ref<ICefMenuModel> TCefMenuModelRef::GetSubMenuAt(std::size_t aIndex) {
  return UnWrap(M()->get_sub_menu_at(M(), aIndex));
}
bool TCefMenuModelRef::IsVisible(int aCommandId) {
  return M()->is_visible(M(), aCommandId) != 0;
}
bool TCefMenuModelRef::isVisibleAt(std::size_t aIndex) {
  return M()->is_visible_at(M(), aIndex) != 0;
}
bool TCefMenuModelRef::SetVisible(int aCommandId, bool aVisible) {
  // The result tells whether the engine accepted the change, not the visibility itself:
  // SetVisible(5, false) returns true when item 5 was hidden.
  return M()->set_visible(M(), aCommandId, aVisible ? 1 : 0) != 0;
}
bool TCefMenuModelRef::SetVisibleAt(std::size_t aIndex, bool aVisible) {
  return M()->set_visible_at(M(), aIndex, aVisible ? 1 : 0) != 0;
}
bool TCefMenuModelRef::IsEnabled(int aCommandId) {
  return M()->is_enabled(M(), aCommandId) != 0;
}
bool TCefMenuModelRef::IsEnabledAt(std::size_t aIndex) {
  return M()->is_enabled_at(M(), aIndex) != 0;
}
bool TCefMenuModelRef::SetEnabled(int aCommandId, bool aEnabled) {
  return M()->set_enabled(M(), aCommandId, aEnabled ? 1 : 0) != 0;
}
bool TCefMenuModelRef::SetEnabledAt(std::size_t aIndex, bool aEnabled) {
  return M()->set_enabled_at(M(), aIndex, aEnabled ? 1 : 0) != 0;
}
bool TCefMenuModelRef::IsChecked(int aCommandId) {
  return M()->is_checked(M(), aCommandId) != 0;
}
bool TCefMenuModelRef::IsCheckedAt(std::size_t aIndex) {
  return M()->is_checked_at(M(), aIndex) != 0;
}
bool TCefMenuModelRef::setChecked(int aCommandId, bool aChecked) {
  return M()->set_checked(M(), aCommandId, aChecked ? 1 : 0) != 0;
}
bool TCefMenuModelRef::setCheckedAt(std::size_t aIndex, bool aChecked) {
  return M()->set_checked_at(M(), aIndex, aChecked ? 1 : 0) != 0;
}
bool TCefMenuModelRef::HasAccelerator(int aCommandId) {
  return M()->has_accelerator(M(), aCommandId) != 0;
}
bool TCefMenuModelRef::HasAcceleratorAt(std::size_t aIndex) {
  return M()->has_accelerator_at(M(), aIndex) != 0;
}
bool TCefMenuModelRef::SetAccelerator(int aCommandId, int aKeyCode, bool aShiftPressed, bool aCtrlPressed,
                                      bool aAltPressed) {
  // The modifiers go over as three ints in the order shift, ctrl, alt. They share one type, so
  // swapping two would still compile; Ctrl+Shift with a key is 1, 1, 0 here.
  return M()->set_accelerator(M(), aCommandId, aKeyCode, aShiftPressed ? 1 : 0, aCtrlPressed ? 1 : 0,
                              aAltPressed ? 1 : 0) != 0;
}
bool TCefMenuModelRef::SetAcceleratorAt(std::size_t aIndex, int aKeyCode, bool aShiftPressed,
                                        bool aCtrlPressed, bool aAltPressed) {
  return M()->set_accelerator_at(M(), aIndex, aKeyCode, aShiftPressed ? 1 : 0, aCtrlPressed ? 1 : 0,
                                 aAltPressed ? 1 : 0) != 0;
}
bool TCefMenuModelRef::RemoveAccelerator(int aCommandId) {
  return M()->remove_accelerator(M(), aCommandId) != 0;
}
bool TCefMenuModelRef::RemoveAcceleratorAt(std::size_t aIndex) {
  return M()->remove_accelerator_at(M(), aIndex) != 0;
}
bool TCefMenuModelRef::GetAccelerator(int aCommandId, int& aKeyCode, bool& aShiftPressed, bool& aCtrlPressed,
                                      bool& aAltPressed) {
  // The engine writes ints, so the caller's bool variables cannot be handed to it directly; this
  // local takes the answers first.
  TAcceleratorFlags flags;
  const bool result =
      M()->get_accelerator(M(), aCommandId, &aKeyCode, &flags.shift, &flags.ctrl, &flags.alt) != 0;
  // Runs whether the call succeeded or not, so the three modifiers are overwritten in both cases.
  // aKeyCode went to the engine directly and after a failure holds whatever the engine left there,
  // so callers must look at the result first.
  flags.CopyTo(aShiftPressed, aCtrlPressed, aAltPressed);
  return result;
}
bool TCefMenuModelRef::GetAcceleratorAt(std::size_t aIndex, int& aKeyCode, bool& aShiftPressed,
                                        bool& aCtrlPressed, bool& aAltPressed) {
  TAcceleratorFlags flags;
  const bool result =
      M()->get_accelerator_at(M(), aIndex, &aKeyCode, &flags.shift, &flags.ctrl, &flags.alt) != 0;
  flags.CopyTo(aShiftPressed, aCtrlPressed, aAltPressed);
  return result;
}
bool TCefMenuModelRef::SetColor(int aCommandId, TCefMenuColorType aColorType, TCefColor aColor) {
  return M()->set_color(M(), aCommandId, aColorType, aColor) != 0;
}
bool TCefMenuModelRef::SetColorAt(int aIndex, TCefMenuColorType aColorType, TCefColor aColor) {
  // aIndex is an int here, as in GetColorAt and SetFontListAt, so a negative index reaches the
  // engine unchanged; the std::size_t of the other ...At methods could not carry one.
  return M()->set_color_at(M(), aIndex, aColorType, aColor) != 0;
}
bool TCefMenuModelRef::GetColor(int aCommandId, TCefMenuColorType aColorType, TCefColor& aColor) {
  // The engine writes straight into the caller's variable, so aColor should be used only when the
  // result is true.
  return M()->get_color(M(), aCommandId, aColorType, &aColor) != 0;
}
bool TCefMenuModelRef::GetColorAt(int aIndex, TCefMenuColorType aColorType, TCefColor& aColor) {
  return M()->get_color_at(M(), aIndex, aColorType, &aColor) != 0;
}
bool TCefMenuModelRef::SetFontList(int aCommandId, const std::string& aFontList) {
  return M()->set_font_list(M(), aCommandId, CefStringView(aFontList)) != 0;
}
bool TCefMenuModelRef::SetFontListAt(int aIndex, const std::string& aFontList) {
  return M()->set_font_list_at(M(), aIndex, CefStringView(aFontList)) != 0;
}

Ref<ICefContextMenuParams> TCefContextMenuParamsRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefContextMenuParamsRef, ICefContextMenuParams>(aData);
}

int TCefContextMenuParamsRef::GetXCoord() {
  return P()->get_xcoord(P());
}
int TCefContextMenuParamsRef::GetYCoord() {
  return P()->get_ycoord(P());
}
TCefContextMenuTypeFlags TCefContextMenuParamsRef::GetTypeFlags() {
  // The answer is a set of bits, since one click can match several kinds at once; test it with &
  // rather than ==.
  return P()->get_type_flags(P());
}
std::string TCefContextMenuParamsRef::GetLinkUrl() {
  return CefStringFreeAndGet(P()->get_link_url(P()));
}
std::string TCefContextMenuParamsRef::GetUnfilteredLinkUrl() {
  return CefStringFreeAndGet(P()->get_unfiltered_link_url(P()));
}
std::string TCefContextMenuParamsRef::GetSourceUrl() {
  return CefStringFreeAndGet(P()->get_source_url(P()));
}
bool TCefContextMenuParamsRef::HasImageContents() {
  return P()->has_image_contents(P()) != 0;
}
std::string TCefContextMenuParamsRef::GetTitleText() {
  return CefStringFreeAndGet(P()->get_title_text(P()));
}
std::string TCefContextMenuParamsRef::GetPageUrl() {
  return CefStringFreeAndGet(P()->get_page_url(P()));
}
std::string TCefContextMenuParamsRef::GetFrameUrl() {
  return CefStringFreeAndGet(P()->get_frame_url(P()));
}
std::string TCefContextMenuParamsRef::GetFrameCharset() {
  return CefStringFreeAndGet(P()->get_frame_charset(P()));
}
TCefContextMenuMediaType TCefContextMenuParamsRef::GetMediaType() {
  return P()->get_media_type(P());
}
TCefContextMenuMediaStateFlags TCefContextMenuParamsRef::GetMediaStateFlags() {
  return P()->get_media_state_flags(P());
}
std::string TCefContextMenuParamsRef::GetSelectionText() {
  return CefStringFreeAndGet(P()->get_selection_text(P()));
}
std::string TCefContextMenuParamsRef::GetMisspelledWord() {
  return CefStringFreeAndGet(P()->get_misspelled_word(P()));
}
bool TCefContextMenuParamsRef::GetDictionarySuggestions(TStringList* aSuggestions) {
  if (aSuggestions == nullptr) return false;
  // The engine fills a string list of its own kind, not a TStringList, so a temporary one is made.
  // The Ref keeps it alive through both the call and the copy.
  const Ref<ICefStringList> engineList = MakeRef<TCefStringListOwn>();
  // A zero answer returns before the copy, so the caller's list stays as it was.
  if (P()->get_dictionary_suggestions(P(), engineList->GetHandle()) == 0) return false;
  engineList->CopyToStrings(aSuggestions);
  return true;
}
bool TCefContextMenuParamsRef::IsEditable() {
  return P()->is_editable(P()) != 0;
}
bool TCefContextMenuParamsRef::IsSpellCheckEnabled() {
  return P()->is_spell_check_enabled(P()) != 0;
}
TCefContextMenuEditStateFlags TCefContextMenuParamsRef::GetEditStateFlags() {
  // Also a set of bits, so several edit states can be on together.
  return P()->get_edit_state_flags(P());
}
bool TCefContextMenuParamsRef::IsCustomMenu() {
  return P()->is_custom_menu(P()) != 0;
}

}  // namespace tmx
