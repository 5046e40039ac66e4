/*
 * Carries the engine's browser events from C callbacks to the browser component and brings the
 * answers back. Each callback wraps its counted arguments, finds the C++ object behind the
 * structure and calls a virtual method on it. The base classes install the callbacks in the engine
 * structure and supply neutral defaults, while the TCustom classes pass the call through FEvents
 * to IChromiumEvents. An answer returns as a bool turned into the engine's int, or through an out
 * value. Arguments are wrapped before the owner is looked up, because the wrappers take over
 * references that must be given back even when no owner is found.
 */
#include "browser/bindings/CefBrowserHandlers.h"

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefDownloadRef.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefMediaRouter.h"
#include "browser/bindings/CefMenuModelRef.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefPrintSettingsRef.h"
#include "browser/bindings/CefSslRef.h"
#include "browser/bindings/CefStringList.h"
#include "browser/host/CefErrorReporting.h"
#include "platform/classes/Classes.h"

namespace tmx {

namespace {

// ---- Context menu

using ContextMenuOwn = TCefContextMenuHandlerOwn;

// The handler receives the engine's own menu model, wrapped, so its chance to change the entries
// is during this call, before the menu is shown.
void CEF_CALLBACK cef_context_menu_handler_on_before_context_menu(cef_context_menu_handler_t* self,
                                                                  cef_browser_t* browser, cef_frame_t* frame,
                                                                  cef_context_menu_params_t* params,
                                                                  cef_menu_model_t* model) {
  // The whole body runs inside the guard, under the callback's own name, so that a C++ exception
  // raised while wrapping or handling starts out below the guard and not directly below the
  // engine's C frames.
  GuardEngineCallback("cef_context_menu_handler_on_before_context_menu", [&] {
    // The wrappers are named constants so that they last until the handler has returned. Each
    // takes over the reference that came with its argument, and its destructor gives it back at
    // the end of the lambda. Passing a raw pointer on, or leaving before the wrapping, would keep
    // that reference counted for good.
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto p = TCefContextMenuParamsRef::UnWrap(params);
    const auto m = TCefMenuModelRef::UnWrap(model);
    // Without an owner the event is dropped, but the four wrappers above still give their
    // references back.
    if (auto* h = CefOwnerAs<ContextMenuOwn>(self)) h->OnBeforeContextMenu(b, f, p, m);
  });
}

// An answer of 1 tells the engine that the program shows the menu itself and will finish it
// through the callback. With 0 the engine goes on to show its own menu.
int CEF_CALLBACK cef_context_menu_handler_run_context_menu(cef_context_menu_handler_t* self,
                                                           cef_browser_t* browser, cef_frame_t* frame,
                                                           cef_context_menu_params_t* params,
                                                           cef_menu_model_t* model,
                                                           cef_run_context_menu_callback_t* callback) {
  // The 0 handed to the guard is the same neutral answer that a missing owner gives below, so both
  // cases leave the menu to the engine. Keep the two values equal when one of them changes.
  return GuardEngineCallback("cef_context_menu_handler_run_context_menu", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto p = TCefContextMenuParamsRef::UnWrap(params);
    const auto m = TCefMenuModelRef::UnWrap(model);
    // The local wrapper drops only its own hold when the lambda ends. A handler that wants to
    // finish the menu later has to keep a copy of the Ref it is given, and that copy keeps the
    // engine's callback object alive.
    const auto c = TCefRunContextMenuCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<ContextMenuOwn>(self);
    return h != nullptr ? CefAnswer(h->RunContextMenu(b, f, p, m, c)) : 0;
  });
}

// Offers a chosen menu command to the program first; 1 means it was dealt with, 0 lets the engine
// carry out its own action for that command.
int CEF_CALLBACK cef_context_menu_handler_on_context_menu_command(cef_context_menu_handler_t* self,
                                                                  cef_browser_t* browser, cef_frame_t* frame,
                                                                  cef_context_menu_params_t* params,
                                                                  int command_id,
                                                                  cef_event_flags_t event_flags) {
  return GuardEngineCallback("cef_context_menu_handler_on_context_menu_command", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto p = TCefContextMenuParamsRef::UnWrap(params);
    auto* h = CefOwnerAs<ContextMenuOwn>(self);
    // The flags are a bit mask, and the interface takes them as an unsigned 32-bit number so that
    // they can be combined and tested without the engine's enum type.
    return h != nullptr ? CefAnswer(h->OnContextMenuCommand(b, f, p, command_id,
                                                            static_cast<std::uint32_t>(event_flags)))
                        : 0;
  });
}

void CEF_CALLBACK cef_context_menu_handler_on_context_menu_dismissed(cef_context_menu_handler_t* self,
                                                                     cef_browser_t* browser,
                                                                     cef_frame_t* frame) {
  // This notification has no answer, so the guard is called without a fallback value. It follows a
  // closed menu whether or not a command was chosen.
  GuardEngineCallback("cef_context_menu_handler_on_context_menu_dismissed", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    if (auto* h = CefOwnerAs<ContextMenuOwn>(self)) h->OnContextMenuDismissed(b, f);
  });
}

// Location and size are plain structures without a reference count, so they travel as raw pointers
// and are good only while this call runs. The callback is counted and may be kept.
int CEF_CALLBACK cef_context_menu_handler_run_quick_menu(cef_context_menu_handler_t* self,
                                                         cef_browser_t* browser, cef_frame_t* frame,
                                                         const cef_point_t* location, const cef_size_t* size,
                                                         cef_quick_menu_edit_state_flags_t edit_state_flags,
                                                         cef_run_quick_menu_callback_t* callback) {
  return GuardEngineCallback("cef_context_menu_handler_run_quick_menu", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto c = TCefRunQuickMenuCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<ContextMenuOwn>(self);
    // The edit state is a bit mask as well, but this interface takes it as int;
    // TCustomContextMenuHandler::RunQuickMenu turns it back into the engine's flag type.
    return h != nullptr
               ? CefAnswer(h->RunQuickMenu(b, f, location, size, static_cast<int>(edit_state_flags), c))
               : 0;
  });
}

// Differs from the context menu's command callback in that no menu parameters come along; the
// handler has only the frame, the command number and the flags to decide from.
int CEF_CALLBACK cef_context_menu_handler_on_quick_menu_command(cef_context_menu_handler_t* self,
                                                                cef_browser_t* browser, cef_frame_t* frame,
                                                                int command_id,
                                                                cef_event_flags_t event_flags) {
  return GuardEngineCallback("cef_context_menu_handler_on_quick_menu_command", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    auto* h = CefOwnerAs<ContextMenuOwn>(self);
    return h != nullptr
               ? CefAnswer(h->OnQuickMenuCommand(b, f, command_id, static_cast<std::uint32_t>(event_flags)))
               : 0;
  });
}

void CEF_CALLBACK cef_context_menu_handler_on_quick_menu_dismissed(cef_context_menu_handler_t* self,
                                                                   cef_browser_t* browser,
                                                                   cef_frame_t* frame) {
  // Counterpart of run_quick_menu for the end of the menu: a program that drew its own quick menu
  // can drop here what it kept for it.
  GuardEngineCallback("cef_context_menu_handler_on_quick_menu_dismissed", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    if (auto* h = CefOwnerAs<ContextMenuOwn>(self)) h->OnQuickMenuDismissed(b, f);
  });
}

// ---- Dialog

constexpr const char* kFileDialogName = "cef_dialog_handler_on_file_dialog";

// Lets the program replace the engine's file dialog. With 1 the program owes the engine a result
// through the callback; with 0 the engine shows its default dialog. An exception from the handler
// meets a second net here, inside the guard, which may end it and answer 0.
int CEF_CALLBACK cef_dialog_handler_on_file_dialog(cef_dialog_handler_t* self, cef_browser_t* browser,
                                                   cef_file_dialog_mode_t mode, const cef_string_t* title,
                                                   const cef_string_t* default_file_path,
                                                   cef_string_list_t accept_filters,
                                                   cef_file_dialog_callback_t* callback) {
  return GuardEngineCallback(kFileDialogName, 0, [&] {
    const auto b = CefBrowserArg(browser);
    // Taken over before the owner test, so the early return below still gives the callback's
    // reference back.
    const auto c = TCefFileDialogCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<TCefDialogHandlerOwn>(self);
    if (h == nullptr) return 0;
    // Set before the try block, so that an exception ended in the catch below leaves 0, the answer
    // for a dialog nobody handled.
    int result = 0;
    try {
      // The list lives on this stack frame. A handler that answers through the callback later must
      // copy the filters it needs, since the pointer it receives is dead once this lambda ends.
      TStringList filters;
      // The engine's list is copied into the program's own list type. A null list is skipped, and
      // the handler then sees an empty list and never a null pointer.
      if (accept_filters != nullptr) MakeRef<TCefStringListRef>(accept_filters)->CopyToStrings(&filters);
      // The title and the default path are converted to std::string temporaries that last until
      // the end of this statement, which covers the whole handler call.
      result = CefAnswer(h->OnFileDialog(b, static_cast<std::uint32_t>(mode), CefString(title),
                                         CefString(default_file_path), &filters, c));
    } catch (const Exception& e) {
      // A true result sends the exception on to the surrounding guard, and the plain throw keeps
      // its original type. A false result ends it here, and the function goes on to return the
      // untouched 0.
      if (CustomExceptionHandler(kFileDialogName, e)) throw;
    }
    return result;
  });
}

// ---- Download

int CEF_CALLBACK cef_download_handler_can_download(cef_download_handler_t* self, cef_browser_t* browser,
                                                   const cef_string_t* url,
                                                   const cef_string_t* request_method) {
  // The fallback is 1 here, unlike the 0 used by the other callbacks that answer with an int: an
  // answer of 0 would block the download, so a neutral result has to permit it.
  return GuardEngineCallback("cef_download_handler_can_download", 1, [&] {
    const auto b = CefBrowserArg(browser);
    auto* h = CefOwnerAs<TCefDownloadHandlerOwn>(self);
    // A missing owner must not stop downloads either. The same 1 appears in the guard above, and
    // TCefDownloadHandlerOwn::CanDownload and TCustomDownloadHandler::CanDownload use true for the
    // same reason.
    return h != nullptr ? CefAnswer(h->CanDownload(b, CefString(url), CefString(request_method))) : 1;
  });
}

void CEF_CALLBACK cef_download_handler_on_before_download(cef_download_handler_t* self,
                                                          cef_browser_t* browser,
                                                          cef_download_item_t* download_item,
                                                          const cef_string_t* suggested_name,
                                                          cef_before_download_callback_t* callback) {
  // There is no return value to steer the download with. The handler decides through the callback
  // wrapper, where it can give a target path, during this call or later if it keeps a copy of the
  // Ref.
  GuardEngineCallback("cef_download_handler_on_before_download", [&] {
    const auto b = CefBrowserArg(browser);
    const auto item = TCefDownLoadItemRef::UnWrap(download_item);
    const auto c = TCefBeforeDownloadCallbackRef::UnWrap(callback);
    if (auto* h = CefOwnerAs<TCefDownloadHandlerOwn>(self))
      h->OnBeforeDownload(b, item, CefString(suggested_name), c);
  });
}

void CEF_CALLBACK cef_download_handler_on_download_updated(cef_download_handler_t* self,
                                                           cef_browser_t* browser,
                                                           cef_download_item_t* download_item,
                                                           cef_download_item_callback_t* callback) {
  // Can arrive many times for one download, each time with a wrapper of its own around the item.
  // To recognise a download, compare what the item reports and not the address of the wrapper.
  GuardEngineCallback("cef_download_handler_on_download_updated", [&] {
    const auto b = CefBrowserArg(browser);
    const auto item = TCefDownLoadItemRef::UnWrap(download_item);
    const auto c = TCefDownloadItemCallbackRef::UnWrap(callback);
    // The callback passed along is the handler's means to act on the running download, for example
    // to cancel it, because this event returns nothing.
    if (auto* h = CefOwnerAs<TCefDownloadHandlerOwn>(self)) h->OnDownloadUpdated(b, item, c);
  });
}

// ---- Drag

int CEF_CALLBACK cef_drag_handler_on_drag_enter(cef_drag_handler_t* self, cef_browser_t* browser,
                                                cef_drag_data_t* dragData, cef_drag_operations_mask_t mask) {
  // An answer of 1 cancels the drag, and 0 leaves it to the engine's normal handling. That is why
  // 0 serves as the neutral value.
  return GuardEngineCallback("cef_drag_handler_on_drag_enter", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto d = TCefDragDataRef::UnWrap(dragData);
    auto* h = CefOwnerAs<TCefDragHandlerOwn>(self);
    // The mask lists the allowed drag operations as bits, so it may hold a combination that
    // matches no single enumerator. It is passed on as a plain 32-bit number.
    return h != nullptr ? CefAnswer(h->OnDragEnter(b, d, static_cast<std::uint32_t>(mask))) : 0;
  });
}

void CEF_CALLBACK cef_drag_handler_on_draggable_regions_changed(cef_drag_handler_t* self,
                                                                cef_browser_t* browser, cef_frame_t* frame,
                                                                size_t regionsCount,
                                                                const cef_draggable_region_t* regions) {
  GuardEngineCallback("cef_drag_handler_on_draggable_regions_changed", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    // The regions are an uncounted array of regionsCount elements that belongs to the engine. The
    // handler must copy what it keeps, and with a count of 0 it must not read the array at all.
    if (auto* h = CefOwnerAs<TCefDragHandlerOwn>(self))
      h->OnDraggableRegionsChanged(b, f, regionsCount, regions);
  });
}

// ---- Find

void CEF_CALLBACK cef_find_handler_on_find_result(cef_find_handler_t* self, cef_browser_t* browser,
                                                  int identifier, int count, const cef_rect_t* selectionRect,
                                                  int activeMatchOrdinal, int finalUpdate) {
  // One search can report several times as matches are counted; finalUpdate tells the last report
  // from the earlier ones. The rectangle is passed as the engine's pointer and has to be copied if
  // it is kept.
  GuardEngineCallback("cef_find_handler_on_find_result", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefFindHandlerOwn>(self))
      h->OnFindResult(b, identifier, count, selectionRect, activeMatchOrdinal, finalUpdate != 0);
  });
}

// ---- Focus

void CEF_CALLBACK cef_focus_handler_on_take_focus(cef_focus_handler_t* self, cef_browser_t* browser,
                                                  int next) {
  // Reports that the page gives the focus up, as when tabbing runs past its last element. The int
  // becomes a direction: true for the next control, false for the previous one.
  GuardEngineCallback("cef_focus_handler_on_take_focus", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefFocusHandlerOwn>(self)) h->OnTakeFocus(b, next != 0);
  });
}

int CEF_CALLBACK cef_focus_handler_on_set_focus(cef_focus_handler_t* self, cef_browser_t* browser,
                                                cef_focus_source_t source) {
  // The answer reads the opposite way from what the name suggests: 1 refuses the focus and 0 lets
  // the browser take it. The fallback of 0 therefore keeps the focus working without an owner.
  return GuardEngineCallback("cef_focus_handler_on_set_focus", 0, [&] {
    const auto b = CefBrowserArg(browser);
    auto* h = CefOwnerAs<TCefFocusHandlerOwn>(self);
    return h != nullptr ? CefAnswer(h->OnSetFocus(b, source)) : 0;
  });
}

void CEF_CALLBACK cef_focus_handler_on_got_focus(cef_focus_handler_t* self, cef_browser_t* browser) {
  // Comes after the focus was taken, so nothing can be refused any more; on_set_focus is the place
  // for that.
  GuardEngineCallback("cef_focus_handler_on_got_focus", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefFocusHandlerOwn>(self)) h->OnGotFocus(b);
  });
}

// ---- JavaScript dialog

int CEF_CALLBACK cef_jsdialog_handler_on_jsdialog(cef_jsdialog_handler_t* self, cef_browser_t* browser,
                                                  const cef_string_t* origin_url,
                                                  cef_jsdialog_type_t dialog_type,
                                                  const cef_string_t* message_text,
                                                  const cef_string_t* default_prompt_text,
                                                  cef_jsdialog_callback_t* callback, int* suppress_message) {
  // The suppress flag goes back to the engine as 1 or 0 in every case.
  TCefInOutFlag suppress(suppress_message);
  // The flag object is built outside the guarded lambda, so it outlives the handler call and
  // writes its value back after the guard has finished, also when the handler raised an exception.
  return GuardEngineCallback("cef_jsdialog_handler_on_jsdialog", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto c = TCefJsDialogCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<TCefJsDialogHandlerOwn>(self);
    // With no owner the engine gets 0, and the suppress flag keeps the value it came in with apart
    // from being written as 1 or 0.
    if (h == nullptr) return 0;
    // The answer and the flag work together. A result of 1 means the program shows the dialog and
    // reports through the callback. With 0, a set flag drops the message silently and a clear flag
    // makes the engine show its own dialog.
    return CefAnswer(h->OnJsdialog(b, CefString(origin_url), dialog_type, CefString(message_text),
                                   CefString(default_prompt_text), c, suppress.Value()));
  });
}

int CEF_CALLBACK cef_jsdialog_handler_on_before_unload_dialog(cef_jsdialog_handler_t* self,
                                                              cef_browser_t* browser,
                                                              const cef_string_t* message_text, int is_reload,
                                                              cef_jsdialog_callback_t* callback) {
  // Handles the question asked before a page is left. There is no suppress flag here: the program
  // either takes the dialog over with 1 and answers through the callback, or leaves it to the
  // engine with 0.
  return GuardEngineCallback("cef_jsdialog_handler_on_before_unload_dialog", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto c = TCefJsDialogCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<TCefJsDialogHandlerOwn>(self);
    // The reload flag lets the handler word the question differently for reloading a page than for
    // leaving it; any nonzero int counts as a reload.
    return h != nullptr ? CefAnswer(h->OnBeforeUnloadDialog(b, CefString(message_text), is_reload != 0, c))
                        : 0;
  });
}

void CEF_CALLBACK cef_jsdialog_handler_on_reset_dialog_state(cef_jsdialog_handler_t* self,
                                                             cef_browser_t* browser) {
  // Asks the program to drop a dialog that is still pending, along with any state it saved for
  // dialogs. A Ref to a dialog callback kept from an earlier call should be let go at this point.
  GuardEngineCallback("cef_jsdialog_handler_on_reset_dialog_state", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefJsDialogHandlerOwn>(self)) h->OnResetDialogState(b);
  });
}

void CEF_CALLBACK cef_jsdialog_handler_on_dialog_closed(cef_jsdialog_handler_t* self,
                                                        cef_browser_t* browser) {
  // Tells of a dialog that has closed; unlike the reset event it does not ask the program to
  // cancel anything.
  GuardEngineCallback("cef_jsdialog_handler_on_dialog_closed", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefJsDialogHandlerOwn>(self)) h->OnDialogClosed(b);
  });
}

// ---- Keyboard

int CEF_CALLBACK cef_keyboard_handler_on_pre_key_event(cef_keyboard_handler_t* self, cef_browser_t* browser,
                                                       const cef_key_event_t* event,
                                                       cef_event_handle_t os_event,
                                                       int* is_keyboard_shortcut) {
  // Built outside the lambda for the same reason as the suppress flag of the JavaScript dialog:
  // the value reaches the engine after the guard is done, however the handler ended.
  TCefInOutFlag shortcut(is_keyboard_shortcut);
  return GuardEngineCallback("cef_keyboard_handler_on_pre_key_event", 0, [&] {
    const auto b = CefBrowserArg(browser);
    auto* h = CefOwnerAs<TCefKeyboardHandlerOwn>(self);
    // Two results leave this call. A return of 1 consumes the key before the page sees it.
    // Returning 0 with the flag set marks the key as a shortcut that the handler means to treat in
    // on_key_event.
    return h != nullptr ? CefAnswer(h->OnPreKeyEvent(b, event, os_event, shortcut.Value())) : 0;
  });
}

int CEF_CALLBACK cef_keyboard_handler_on_key_event(cef_keyboard_handler_t* self, cef_browser_t* browser,
                                                   const cef_key_event_t* event,
                                                   cef_event_handle_t os_event) {
  // The second chance at a key, after the page had its turn and did not use it. There is no
  // shortcut flag any more, only the answer whether the program used the key.
  return GuardEngineCallback("cef_keyboard_handler_on_key_event", 0, [&] {
    const auto b = CefBrowserArg(browser);
    auto* h = CefOwnerAs<TCefKeyboardHandlerOwn>(self);
    return h != nullptr ? CefAnswer(h->OnKeyEvent(b, event, os_event)) : 0;
  });
}

// ---- Permission

int CEF_CALLBACK cef_permission_handler_on_request_media_access_permission(
    cef_permission_handler_t* self, cef_browser_t* browser, cef_frame_t* frame,
    const cef_string_t* requesting_origin, uint32 requested_permissions,
    cef_media_access_callback_t* callback) {
  // With 1 the program takes the decision over and must grant or refuse through the callback, now
  // or later. With 0 the request stays with the engine, so neither a fault nor a missing owner
  // grants anything here.
  return GuardEngineCallback("cef_permission_handler_on_request_media_access_permission", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto c = TCefMediaAccessCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<TCefPermissionHandlerOwn>(self);
    // The requested permissions are a bit mask and may name several devices in one request, such
    // as microphone and camera together, so the handler should test single bits and not compare
    // the whole number.
    return h != nullptr ? CefAnswer(h->OnRequestMediaAccessPermission(b, f, CefString(requesting_origin),
                                                                      requested_permissions, c))
                        : 0;
  });
}

int CEF_CALLBACK cef_permission_handler_on_show_permission_prompt(
    cef_permission_handler_t* self, cef_browser_t* browser, uint64 prompt_id,
    const cef_string_t* requesting_origin, uint32 requested_permissions,
    cef_permission_prompt_callback_t* callback) {
  // Like the media request, but the prompt carries a number. The program needs it to match the
  // later dismiss event with the prompt it is showing.
  return GuardEngineCallback("cef_permission_handler_on_show_permission_prompt", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto c = TCefPermissionPromptCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<TCefPermissionHandlerOwn>(self);
    return h != nullptr ? CefAnswer(h->OnShowPermissionPrompt(b, prompt_id, CefString(requesting_origin),
                                                              requested_permissions, c))
                        : 0;
  });
}

void CEF_CALLBACK cef_permission_handler_on_dismiss_permission_prompt(
    cef_permission_handler_t* self, cef_browser_t* browser, uint64 prompt_id,
    cef_permission_request_result_t result) {
  // Closes the prompt that was announced under the same prompt_id. A program that shows its own
  // prompt can remove it here and release the callback it kept for it.
  GuardEngineCallback("cef_permission_handler_on_dismiss_permission_prompt", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefPermissionHandlerOwn>(self))
      h->OnDismissPermissionPrompt(b, prompt_id, result);
  });
}

// ---- Command

int CEF_CALLBACK cef_command_handler_on_chrome_command(cef_command_handler_t* self, cef_browser_t* browser,
                                                       int command_id,
                                                       cef_window_open_disposition_t disposition) {
  // A return of 1 stops the engine from running its own action for the browser command, and 0 lets
  // it run. The disposition says where the command's result would open, for instance in a new tab.
  return GuardEngineCallback("cef_command_handler_on_chrome_command", 0, [&] {
    const auto b = CefBrowserArg(browser);
    auto* h = CefOwnerAs<TCefCommandHandlerOwn>(self);
    return h != nullptr ? CefAnswer(h->OnChromeCommand(b, command_id, disposition)) : 0;
  });
}

// ---- Audio

int CEF_CALLBACK cef_audio_handler_get_audio_parameters(cef_audio_handler_t* self, cef_browser_t* browser,
                                                        cef_audio_parameters_t* params) {
  // Both asks whether audio is to be captured and lets the handler change the format. The answer 0
  // means no capture, so that is also what a fault or a missing owner gives.
  return GuardEngineCallback("cef_audio_handler_get_audio_parameters", 0, [&] {
    const auto b = CefBrowserArg(browser);
    auto* h = CefOwnerAs<TCefAudioHandlerOwn>(self);
    if (h == nullptr) return 0;
    // The handler works on a copy. A null pointer from the engine gives a value-initialized
    // structure, so the handler can use its reference without testing it.
    TCefAudioParameters local = params != nullptr ? *params : TCefAudioParameters{};
    // Starts as false because the base default of OnGetAudioParameters leaves it alone, and so
    // does the component's class once its link is cut.
    bool result = false;
    h->OnGetAudioParameters(b, local, result);
    // Changes reach the engine only together with a yes. If the engine offers 48000 samples a
    // second and the handler writes 44100 but answers false, the engine's structure still says
    // 48000.
    if (result && params != nullptr) *params = local;
    return CefAnswer(result);
  });
}

void CEF_CALLBACK cef_audio_handler_on_audio_stream_started(cef_audio_handler_t* self, cef_browser_t* browser,
                                                            const cef_audio_parameters_t* params,
                                                            int channels) {
  GuardEngineCallback("cef_audio_handler_on_audio_stream_started", [&] {
    const auto b = CefBrowserArg(browser);
    // Stands in for a null params pointer. It is declared outside the call because the handler
    // receives a reference, which must stay bound to a living object until the handler returns.
    const TCefAudioParameters none{};
    if (auto* h = CefOwnerAs<TCefAudioHandlerOwn>(self))
      h->OnAudioStreamStarted(b, params != nullptr ? *params : none, channels);
  });
}

void CEF_CALLBACK cef_audio_handler_on_audio_stream_packet(cef_audio_handler_t* self, cef_browser_t* browser,
                                                           const float** data, int frames, int64 pts) {
  GuardEngineCallback("cef_audio_handler_on_audio_stream_packet", [&] {
    const auto b = CefBrowserArg(browser);
    // The data is an array of channel pointers, each leading to frames samples. With 2 channels
    // and 480 frames the last sample is data[1][479]. The channel count is not repeated here, so a
    // handler has to remember it from the stream's start. The samples must be copied before
    // returning.
    if (auto* h = CefOwnerAs<TCefAudioHandlerOwn>(self)) h->OnAudioStreamPacket(b, data, frames, pts);
  });
}

void CEF_CALLBACK cef_audio_handler_on_audio_stream_stopped(cef_audio_handler_t* self,
                                                            cef_browser_t* browser) {
  // Ends what on_audio_stream_started began; a handler that keeps the format or the channel count
  // can forget them here.
  GuardEngineCallback("cef_audio_handler_on_audio_stream_stopped", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefAudioHandlerOwn>(self)) h->OnAudioStreamStopped(b);
  });
}

void CEF_CALLBACK cef_audio_handler_on_audio_stream_error(cef_audio_handler_t* self, cef_browser_t* browser,
                                                          const cef_string_t* message) {
  // The message is converted to a std::string that lives only for this call, so a handler that
  // stores it needs its own copy.
  GuardEngineCallback("cef_audio_handler_on_audio_stream_error", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefAudioHandlerOwn>(self)) h->OnAudioStreamError(b, CefString(message));
  });
}

// ---- Frame

void CEF_CALLBACK cef_frame_handler_on_frame_created(cef_frame_handler_t* self, cef_browser_t* browser,
                                                     cef_frame_t* frame) {
  // Gives the program its first sight of a frame. The wrappers are made for this event alone, and
  // a handler that wants to follow the frame must keep the Ref itself.
  GuardEngineCallback("cef_frame_handler_on_frame_created", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    if (auto* h = CefOwnerAs<TCefFrameHandlerOwn>(self)) h->OnFrameCreated(b, f);
  });
}

void CEF_CALLBACK cef_frame_handler_on_frame_attached(cef_frame_handler_t* self, cef_browser_t* browser,
                                                      cef_frame_t* frame, int reattached) {
  GuardEngineCallback("cef_frame_handler_on_frame_attached", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    // Reattached tells a frame that had a connection before, such as one brought back from the
    // page cache, from one that is connected for the first time.
    if (auto* h = CefOwnerAs<TCefFrameHandlerOwn>(self)) h->OnFrameAttached(b, f, reattached != 0);
  });
}

void CEF_CALLBACK cef_frame_handler_on_frame_detached(cef_frame_handler_t* self, cef_browser_t* browser,
                                                      cef_frame_t* frame) {
  GuardEngineCallback("cef_frame_handler_on_frame_detached", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    // After this event the frame can no longer pass commands on to its page. A handler that kept a
    // Ref from an earlier frame event should drop it here.
    if (auto* h = CefOwnerAs<TCefFrameHandlerOwn>(self)) h->OnFrameDetached(b, f);
  });
}

void CEF_CALLBACK cef_frame_handler_on_main_frame_changed(cef_frame_handler_t* self, cef_browser_t* browser,
                                                          cef_frame_t* old_frame, cef_frame_t* new_frame) {
  GuardEngineCallback("cef_frame_handler_on_main_frame_changed", [&] {
    const auto b = CefBrowserArg(browser);
    // The two frames are separate arguments with a reference each, so each gets its own wrapper
    // and neither may be skipped, even by a handler that looks only at the new one.
    const auto oldFrame = CefFrameArg(old_frame);
    const auto newFrame = CefFrameArg(new_frame);
    if (auto* h = CefOwnerAs<TCefFrameHandlerOwn>(self)) h->OnMainFrameChanged(b, oldFrame, newFrame);
  });
}

// ---- Print

void CEF_CALLBACK cef_print_handler_on_print_start(cef_print_handler_t* self, cef_browser_t* browser) {
  // The first of the print events. The settings, dialog and job events may follow, and
  // on_print_reset ends the sequence, so state for one print run belongs between the two.
  GuardEngineCallback("cef_print_handler_on_print_start", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefPrintHandlerOwn>(self)) h->OnPrintStart(b);
  });
}

void CEF_CALLBACK cef_print_handler_on_print_settings(cef_print_handler_t* self, cef_browser_t* browser,
                                                      cef_print_settings_t* settings, int get_defaults) {
  GuardEngineCallback("cef_print_handler_on_print_settings", [&] {
    const auto b = CefBrowserArg(browser);
    const auto s = TCefPrintSettingsRef::UnWrap(settings);
    // The wrapper gives access to the engine's own settings object, so the handler fills it in
    // place and there is nothing to copy back. The flag asks for default values instead of those
    // chosen for the current job.
    if (auto* h = CefOwnerAs<TCefPrintHandlerOwn>(self)) h->OnPrintSettings(b, s, get_defaults != 0);
  });
}

int CEF_CALLBACK cef_print_handler_on_print_dialog(cef_print_handler_t* self, cef_browser_t* browser,
                                                   int has_selection, cef_print_dialog_callback_t* callback) {
  return GuardEngineCallback("cef_print_handler_on_print_dialog", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto c = TCefPrintDialogCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<TCefPrintHandlerOwn>(self);
    // The print methods report through an out parameter instead of a return value. Starting from
    // false gives the missing owner a defined answer, 0, which cancels the printing.
    bool result = false;
    // With a true result the program has to finish through the callback once its dialog is closed,
    // which may be long after this function has returned.
    if (h != nullptr) h->OnPrintDialog(b, has_selection != 0, c, result);
    return CefAnswer(result);
  });
}

int CEF_CALLBACK cef_print_handler_on_print_job(cef_print_handler_t* self, cef_browser_t* browser,
                                                const cef_string_t* document_name,
                                                const cef_string_t* pdf_file_path,
                                                cef_print_job_callback_t* callback) {
  return GuardEngineCallback("cef_print_handler_on_print_job", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto c = TCefPrintJobCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<TCefPrintHandlerOwn>(self);
    // Again false until the handler says otherwise, so a job nobody takes is cancelled and is not
    // left waiting for its callback.
    bool result = false;
    // The document to print is the PDF file at the given path. On true the handler reports the end
    // of the job through the callback; both strings are temporaries that end with this statement.
    if (h != nullptr) h->OnPrintJob(b, CefString(document_name), CefString(pdf_file_path), c, result);
    return CefAnswer(result);
  });
}

void CEF_CALLBACK cef_print_handler_on_print_reset(cef_print_handler_t* self, cef_browser_t* browser) {
  // Closes the print sequence, so a handler should release here the print callbacks and settings
  // it still holds.
  GuardEngineCallback("cef_print_handler_on_print_reset", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<TCefPrintHandlerOwn>(self)) h->OnPrintReset(b);
  });
}

cef_size_t CEF_CALLBACK cef_print_handler_get_pdf_paper_size(cef_print_handler_t* self,
                                                             cef_browser_t* browser,
                                                             int device_units_per_inch) {
  // The one callback here that returns a structure by value. The fallback is a size of 0 by 0,
  // which the null owner branch below repeats.
  return GuardEngineCallback("cef_print_handler_get_pdf_paper_size", cef_size_t{}, [&] {
    const auto b = CefBrowserArg(browser);
    auto* h = CefOwnerAs<TCefPrintHandlerOwn>(self);
    return h != nullptr ? h->GetPDFPaperSize(b, device_units_per_inch) : cef_size_t{};
  });
}

}  // namespace

// ---- Base implementations: the engine structure and the neutral defaults

TCefContextMenuHandlerOwn::TCefContextMenuHandlerOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_context_menu_handler_t)) {
  // The structure sits behind the back pointer in the block the base constructor has just
  // allocated and zero-filled. The size passed to it must be that of this same structure, or the
  // assignments below would write past the block.
  auto* s = DataAs<cef_context_menu_handler_t>();
  // A C function and its slot belong together: the engine calls through the slot, and one left
  // unassigned stays null, which the engine takes as an event without a handler. An added event
  // needs an assignment here besides its function above.
  s->on_before_context_menu = cef_context_menu_handler_on_before_context_menu;
  s->run_context_menu = cef_context_menu_handler_run_context_menu;
  s->on_context_menu_command = cef_context_menu_handler_on_context_menu_command;
  s->on_context_menu_dismissed = cef_context_menu_handler_on_context_menu_dismissed;
  s->run_quick_menu = cef_context_menu_handler_run_quick_menu;
  s->on_quick_menu_command = cef_context_menu_handler_on_quick_menu_command;
  s->on_quick_menu_dismissed = cef_context_menu_handler_on_quick_menu_dismissed;
}
// Leaving the model untouched shows the engine's standard menu.
void TCefContextMenuHandlerOwn::OnBeforeContextMenu(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                    const Ref<ICefContextMenuParams>&,
                                                    const Ref<ICefMenuModel>&) {}
bool TCefContextMenuHandlerOwn::RunContextMenu(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                               const Ref<ICefContextMenuParams>&, const Ref<ICefMenuModel>&,
                                               const Ref<ICefRunContextMenuCallback>&) {
  // False lets the engine display the menu itself. The callback Ref is ignored, which is right
  // only together with false: after true the engine would wait for it.
  return false;
}
bool TCefContextMenuHandlerOwn::OnContextMenuCommand(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                     const Ref<ICefContextMenuParams>&, int, std::uint32_t) {
  // Unclaimed commands go back to the engine, which runs its built-in ones.
  return false;
}
void TCefContextMenuHandlerOwn::OnContextMenuDismissed(const Ref<ICefBrowser>&, const Ref<ICefFrame>&) {}
bool TCefContextMenuHandlerOwn::RunQuickMenu(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const TCefPoint*,
                                             const TCefSize*, int, const Ref<ICefRunQuickMenuCallback>&) {
  // False gives up the quick menu, and the unused callback is simply released by the caller's
  // wrapper.
  return false;
}
bool TCefContextMenuHandlerOwn::OnQuickMenuCommand(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int,
                                                   std::uint32_t) {
  // As with context menu commands, false leaves the command to the engine.
  return false;
}
void TCefContextMenuHandlerOwn::OnQuickMenuDismissed(const Ref<ICefBrowser>&, const Ref<ICefFrame>&) {}

TCefDialogHandlerOwn::TCefDialogHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_dialog_handler_t)) {
  // The structure has a single callback, so the slot is set without a local pointer.
  DataAs<cef_dialog_handler_t>()->on_file_dialog = cef_dialog_handler_on_file_dialog;
}
bool TCefDialogHandlerOwn::OnFileDialog(const Ref<ICefBrowser>&, std::uint32_t, const std::string&,
                                        const std::string&, TStrings*, const Ref<ICefFileDialogCallback>&) {
  // Leads to the engine's own file dialog, which needs neither the filters nor the callback from
  // the program.
  return false;
}

TCefDownloadHandlerOwn::TCefDownloadHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_download_handler_t)) {
  // The three slots cover a download's course in order: permission first, then the choice of
  // target, then progress reports.
  auto* s = DataAs<cef_download_handler_t>();
  s->can_download = cef_download_handler_can_download;
  s->on_before_download = cef_download_handler_on_before_download;
  s->on_download_updated = cef_download_handler_on_download_updated;
}
bool TCefDownloadHandlerOwn::CanDownload(const Ref<ICefBrowser>&, const std::string&, const std::string&) {
  // The only default in this group of handlers that is true, since refusing is the unusual case.
  // Returning false like the others would make every browser with a plain handler unable to
  // download.
  return true;
}
// The default never uses the callback, so the program gives no order to go on. A descendant that
// wants downloads to proceed has to override this method.
void TCefDownloadHandlerOwn::OnBeforeDownload(const Ref<ICefBrowser>&, const Ref<ICefDownloadItem>&,
                                              const std::string&, const Ref<ICefBeforeDownloadCallback>&) {}
void TCefDownloadHandlerOwn::OnDownloadUpdated(const Ref<ICefBrowser>&, const Ref<ICefDownloadItem>&,
                                               const Ref<ICefDownloadItemCallback>&) {}

TCefDragHandlerOwn::TCefDragHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_drag_handler_t)) {
  // Entering drags are answered, while changes of draggable regions are only reported; the two
  // events share nothing but the structure.
  auto* s = DataAs<cef_drag_handler_t>();
  s->on_drag_enter = cef_drag_handler_on_drag_enter;
  s->on_draggable_regions_changed = cef_drag_handler_on_draggable_regions_changed;
}
bool TCefDragHandlerOwn::OnDragEnter(const Ref<ICefBrowser>&, const Ref<ICefDragData>&, std::uint32_t) {
  // Accepts the drag with the engine's usual handling.
  return false;
}
void TCefDragHandlerOwn::OnDraggableRegionsChanged(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                   std::size_t, PCefDraggableRegionArray) {}

TCefFindHandlerOwn::TCefFindHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_find_handler_t)) {
  // Search results are the only event of this structure, so this one assignment completes it.
  DataAs<cef_find_handler_t>()->on_find_result = cef_find_handler_on_find_result;
}

TCefFocusHandlerOwn::TCefFocusHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_focus_handler_t)) {
  // The slots follow the focus both ways: on_take_focus when the browser gives it up, the other
  // two before and after the browser receives it.
  auto* s = DataAs<cef_focus_handler_t>();
  s->on_take_focus = cef_focus_handler_on_take_focus;
  s->on_set_focus = cef_focus_handler_on_set_focus;
  s->on_got_focus = cef_focus_handler_on_got_focus;
}
void TCefFocusHandlerOwn::OnTakeFocus(const Ref<ICefBrowser>&, bool) {}
bool TCefFocusHandlerOwn::OnSetFocus(const Ref<ICefBrowser>&, TCefFocusSource) {
  // False means no objection, so the browser receives the focus.
  return false;
}
void TCefFocusHandlerOwn::OnGotFocus(const Ref<ICefBrowser>&) {}

TCefJsDialogHandlerOwn::TCefJsDialogHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_jsdialog_handler_t)) {
  // Two of these callbacks answer a question and the other two only report. The answering ones
  // hand out a callback object, and the reset event is the signal to let such an object go.
  auto* s = DataAs<cef_jsdialog_handler_t>();
  s->on_jsdialog = cef_jsdialog_handler_on_jsdialog;
  s->on_before_unload_dialog = cef_jsdialog_handler_on_before_unload_dialog;
  s->on_reset_dialog_state = cef_jsdialog_handler_on_reset_dialog_state;
  s->on_dialog_closed = cef_jsdialog_handler_on_dialog_closed;
}
bool TCefJsDialogHandlerOwn::OnJsdialog(const Ref<ICefBrowser>&, const std::string&, TCefJsDialogType,
                                        const std::string&, const std::string&,
                                        const Ref<ICefJsDialogCallback>&, bool& aSuppressMessage) {
  // Both values must be neutral for the engine to show its own dialog. If the flag came in set,
  // returning false alone would suppress the message.
  aSuppressMessage = false;
  return false;
}
bool TCefJsDialogHandlerOwn::OnBeforeUnloadDialog(const Ref<ICefBrowser>&, const std::string&, bool,
                                                  const Ref<ICefJsDialogCallback>&) {
  // The engine asks the user itself, so the callback is not needed.
  return false;
}
void TCefJsDialogHandlerOwn::OnResetDialogState(const Ref<ICefBrowser>&) {}
void TCefJsDialogHandlerOwn::OnDialogClosed(const Ref<ICefBrowser>&) {}

TCefKeyboardHandlerOwn::TCefKeyboardHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_keyboard_handler_t)) {
  // The two slots see the same key at different times: the first before the page receives it, the
  // second after the page has left it unused.
  auto* s = DataAs<cef_keyboard_handler_t>();
  s->on_pre_key_event = cef_keyboard_handler_on_pre_key_event;
  s->on_key_event = cef_keyboard_handler_on_key_event;
}
bool TCefKeyboardHandlerOwn::OnPreKeyEvent(const Ref<ICefBrowser>&, PCefKeyEvent, TCefEventHandle, bool&) {
  // The shortcut flag is deliberately an unnamed, untouched parameter here, so the value it came
  // in with goes back to the engine.
  return false;
}
bool TCefKeyboardHandlerOwn::OnKeyEvent(const Ref<ICefBrowser>&, PCefKeyEvent, TCefEventHandle) {
  // An unused key stays available to whatever comes after the browser in the engine's handling.
  return false;
}

TCefPermissionHandlerOwn::TCefPermissionHandlerOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_permission_handler_t)) {
  // The media request and the general prompt are separate questions with different callback types;
  // the dismiss event belongs to the prompt alone.
  auto* s = DataAs<cef_permission_handler_t>();
  s->on_request_media_access_permission = cef_permission_handler_on_request_media_access_permission;
  s->on_show_permission_prompt = cef_permission_handler_on_show_permission_prompt;
  s->on_dismiss_permission_prompt = cef_permission_handler_on_dismiss_permission_prompt;
}
bool TCefPermissionHandlerOwn::OnRequestMediaAccessPermission(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                              const std::string&, std::uint32_t,
                                                              const Ref<ICefMediaAccessCallback>&) {
  // Passes the decision back to the engine. It is not a refusal made by the program, which would
  // mean returning true and using the callback.
  return false;
}
bool TCefPermissionHandlerOwn::OnShowPermissionPrompt(const Ref<ICefBrowser>&, std::uint64_t,
                                                      const std::string&, std::uint32_t,
                                                      const Ref<ICefPermissionPromptCallback>&) {
  // The engine handles the prompt in its own way, and the prompt number needs no remembering.
  return false;
}
void TCefPermissionHandlerOwn::OnDismissPermissionPrompt(const Ref<ICefBrowser>&, std::uint64_t,
                                                         TCefPermissionRequestResult) {}

TCefCommandHandlerOwn::TCefCommandHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_command_handler_t)) {
  // Fills the only slot of this structure.
  DataAs<cef_command_handler_t>()->on_chrome_command = cef_command_handler_on_chrome_command;
}
bool TCefCommandHandlerOwn::OnChromeCommand(const Ref<ICefBrowser>&, int, TCefWindowOpenDisposition) {
  // The engine's own action for the command goes ahead.
  return false;
}

TCefAudioHandlerOwn::TCefAudioHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_audio_handler_t)) {
  // The first slot decides whether the remaining four are of use: without a yes to the parameters
  // no stream is captured.
  auto* s = DataAs<cef_audio_handler_t>();
  s->get_audio_parameters = cef_audio_handler_get_audio_parameters;
  s->on_audio_stream_started = cef_audio_handler_on_audio_stream_started;
  s->on_audio_stream_packet = cef_audio_handler_on_audio_stream_packet;
  s->on_audio_stream_stopped = cef_audio_handler_on_audio_stream_stopped;
  s->on_audio_stream_error = cef_audio_handler_on_audio_stream_error;
}
// Touches neither the parameters nor the result. The C callback has set the result to false
// beforehand, so a plain handler declines the capture; a new caller must set the value first as
// well.
void TCefAudioHandlerOwn::OnGetAudioParameters(const Ref<ICefBrowser>&, TCefAudioParameters&, bool&) {}
void TCefAudioHandlerOwn::OnAudioStreamStarted(const Ref<ICefBrowser>&, const TCefAudioParameters&, int) {}
void TCefAudioHandlerOwn::OnAudioStreamPacket(const Ref<ICefBrowser>&, PPSingle, int, std::int64_t) {}
void TCefAudioHandlerOwn::OnAudioStreamStopped(const Ref<ICefBrowser>&) {}
void TCefAudioHandlerOwn::OnAudioStreamError(const Ref<ICefBrowser>&, const std::string&) {}

TCefFrameHandlerOwn::TCefFrameHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_frame_handler_t)) {
  // The slots follow a frame from its creation through its connection to its end; the last one
  // concerns the browser as a whole, when another frame becomes the main one.
  auto* s = DataAs<cef_frame_handler_t>();
  s->on_frame_created = cef_frame_handler_on_frame_created;
  s->on_frame_attached = cef_frame_handler_on_frame_attached;
  s->on_frame_detached = cef_frame_handler_on_frame_detached;
  s->on_main_frame_changed = cef_frame_handler_on_main_frame_changed;
}
void TCefFrameHandlerOwn::OnFrameCreated(const Ref<ICefBrowser>&, const Ref<ICefFrame>&) {}
void TCefFrameHandlerOwn::OnFrameAttached(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, bool) {}
void TCefFrameHandlerOwn::OnFrameDetached(const Ref<ICefBrowser>&, const Ref<ICefFrame>&) {}
void TCefFrameHandlerOwn::OnMainFrameChanged(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                             const Ref<ICefFrame>&) {}

TCefPrintHandlerOwn::TCefPrintHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_print_handler_t)) {
  // Of these six slots, the dialog, the job and the paper size return something to the engine,
  // while start, settings and reset do not.
  auto* s = DataAs<cef_print_handler_t>();
  s->on_print_start = cef_print_handler_on_print_start;
  s->on_print_settings = cef_print_handler_on_print_settings;
  s->on_print_dialog = cef_print_handler_on_print_dialog;
  s->on_print_job = cef_print_handler_on_print_job;
  s->on_print_reset = cef_print_handler_on_print_reset;
  s->get_pdf_paper_size = cef_print_handler_get_pdf_paper_size;
}
void TCefPrintHandlerOwn::OnPrintDialog(const Ref<ICefBrowser>&, bool, const Ref<ICefPrintDialogCallback>&,
                                        bool& aResult) {
  // Writes the answer explicitly, so the result does not depend on what the caller put there.
  // False cancels the printing.
  aResult = false;
}
void TCefPrintHandlerOwn::OnPrintJob(const Ref<ICefBrowser>&, const std::string&, const std::string&,
                                     const Ref<ICefPrintJobCallback>&, bool& aResult) {
  // False declines the job, and the callback then needs no call.
  aResult = false;
}
TCefSize TCefPrintHandlerOwn::GetPDFPaperSize(const Ref<ICefBrowser>&, int) {
  // A size of 0 by 0, the same value the C callback uses when there is no owner.
  return TCefSize{};
}

// ---- The browser component's classes: each callback to its entry while the
// component is linked, the base default after RemoveReferences

void TCustomContextMenuHandler::OnBeforeContextMenu(const Ref<ICefBrowser>& aBrowser,
                                                    const Ref<ICefFrame>& aFrame,
                                                    const Ref<ICefContextMenuParams>& aParams,
                                                    const Ref<ICefMenuModel>& aModel) {
  // The lambda holds references to this method's parameters, so it relies on being run before the
  // method returns. Storing it for later would leave the references dangling; deferred work needs
  // copies of the Refs.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aEvents.doOnBeforeContextMenu(aBrowser, aFrame, aParams, aModel); });
}
bool TCustomContextMenuHandler::RunContextMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                               const Ref<ICefContextMenuParams>& aParams,
                                               const Ref<ICefMenuModel>& aModel,
                                               const Ref<ICefRunContextMenuCallback>& aCallback) {
  // The first argument is the answer used when no component is linked, and it repeats the base
  // default. Change one and the other has to follow, or the behaviour shifts at the moment the
  // link is cut.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doRunContextMenu(aBrowser, aFrame, aParams, aModel, aCallback);
  });
}
bool TCustomContextMenuHandler::OnContextMenuCommand(const Ref<ICefBrowser>& aBrowser,
                                                     const Ref<ICefFrame>& aFrame,
                                                     const Ref<ICefContextMenuParams>& aParams,
                                                     int aCommandId, std::uint32_t aEventFlags) {
  // The component's bool is returned unchanged and becomes the engine's int only in the C
  // callback.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnContextMenuCommand(aBrowser, aFrame, aParams, aCommandId, aEventFlags);
  });
}
void TCustomContextMenuHandler::OnContextMenuDismissed(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame) {
  // Tell is used where the engine expects no answer, so a cut link simply drops the event.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnContextMenuDismissed(aBrowser, aFrame); });
}
bool TCustomContextMenuHandler::RunQuickMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                             const TCefPoint* aLocation, const TCefSize* aSize,
                                             int aEditStateFlags,
                                             const Ref<ICefRunQuickMenuCallback>& aCallback) {
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    // The component takes both structures by value, so a null pointer has to become something: it
    // turns into point (0, 0) or size 0 by 0. The component therefore cannot tell a missing
    // location from one at the origin.
    return aEvents.doRunQuickMenu(aBrowser, aFrame, aLocation != nullptr ? *aLocation : TCefPoint{},
                                  aSize != nullptr ? *aSize : TCefSize{},
                                  static_cast<TCefQuickMenuEditStateFlags>(aEditStateFlags), aCallback);
  });
}
bool TCustomContextMenuHandler::OnQuickMenuCommand(const Ref<ICefBrowser>& aBrowser,
                                                   const Ref<ICefFrame>& aFrame, int aCommandId,
                                                   std::uint32_t aEventFlags) {
  // The flags stay a plain 32-bit mask all the way from the C callback to the component.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnQuickMenuCommand(aBrowser, aFrame, aCommandId, aEventFlags);
  });
}
void TCustomContextMenuHandler::OnQuickMenuDismissed(const Ref<ICefBrowser>& aBrowser,
                                                     const Ref<ICefFrame>& aFrame) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnQuickMenuDismissed(aBrowser, aFrame); });
}

bool TCustomDialogHandler::OnFileDialog(const Ref<ICefBrowser>& aBrowser, std::uint32_t aMode,
                                        const std::string& aTitle, const std::string& aDefaultFilePath,
                                        TStrings* aAcceptFilters,
                                        const Ref<ICefFileDialogCallback>& aCallback) {
  // The filter list still belongs to the C callback's stack frame and is only lent to the
  // component. An exception raised in the component's event travels back through here to that
  // callback's own catch block.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnFileDialog(aBrowser, aMode, aTitle, aDefaultFilePath, aAcceptFilters, aCallback);
  });
}

bool TCustomDownloadHandler::CanDownload(const Ref<ICefBrowser>& aBrowser, const std::string& aUrl,
                                         const std::string& aRequestMethod) {
  // True keeps downloads possible after the component has let go of this handler; false would
  // block them without anyone having decided so.
  return FEvents.Ask(true, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnCanDownload(aBrowser, aUrl, aRequestMethod);
  });
}
void TCustomDownloadHandler::OnBeforeDownload(const Ref<ICefBrowser>& aBrowser,
                                              const Ref<ICefDownloadItem>& aDownloadItem,
                                              const std::string& aSuggestedName,
                                              const Ref<ICefBeforeDownloadCallback>& aCallback) {
  // Once the link is cut nobody uses the callback, and the download receives no order from the
  // program.
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnBeforeDownload(aBrowser, aDownloadItem, aSuggestedName, aCallback);
  });
}
void TCustomDownloadHandler::OnDownloadUpdated(const Ref<ICefBrowser>& aBrowser,
                                               const Ref<ICefDownloadItem>& aDownloadItem,
                                               const Ref<ICefDownloadItemCallback>& aCallback) {
  // Progress reports may continue for a download that outlasts the component's interest in it; the
  // cut link makes them harmless calls without effect.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aEvents.doOnDownloadUpdated(aBrowser, aDownloadItem, aCallback); });
}

bool TCustomDragHandler::OnDragEnter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDragData>& aDragData,
                                     std::uint32_t aMask) {
  // False leaves the drag to the engine, in step with the base class.
  return FEvents.Ask(
      false, [&](IChromiumEvents& aEvents) { return aEvents.doOnDragEnter(aBrowser, aDragData, aMask); });
}
void TCustomDragHandler::OnDraggableRegionsChanged(const Ref<ICefBrowser>& aBrowser,
                                                   const Ref<ICefFrame>& aFrame, std::size_t aRegionsCount,
                                                   PCefDraggableRegionArray aRegions) {
  // Count and array are handed on unchanged and uncopied, so the component is bound by the same
  // limit: the array may be read only inside its event.
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnDraggableRegionsChanged(aBrowser, aFrame, aRegionsCount, aRegions);
  });
}

void TCustomFindHandler::OnFindResult(const Ref<ICefBrowser>& aBrowser, int aIdentifier, int aCount,
                                      PCefRect aSelectionRect, int aActiveMatchOrdinal, bool aFinalUpdate) {
  // The selection rectangle stays the engine's pointer on the whole way, unlike the quick menu's
  // location and size, which are copied.
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnFindResult(aBrowser, aIdentifier, aCount, aSelectionRect, aActiveMatchOrdinal, aFinalUpdate);
  });
}

void TCustomFocusHandler::OnTakeFocus(const Ref<ICefBrowser>& aBrowser, bool aNext) {
  // The direction already arrives as a bool, so the component can use it directly to pick the
  // control that receives the focus.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnTakeFocus(aBrowser, aNext); });
}
bool TCustomFocusHandler::OnSetFocus(const Ref<ICefBrowser>& aBrowser, TCefFocusSource aSource) {
  // Without a component the focus is granted, because true would refuse it.
  return FEvents.Ask(false,
                     [&](IChromiumEvents& aEvents) { return aEvents.doOnSetFocus(aBrowser, aSource); });
}
void TCustomFocusHandler::OnGotFocus(const Ref<ICefBrowser>& aBrowser) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnGotFocus(aBrowser); });
}

bool TCustomJsDialogHandler::OnJsdialog(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl,
                                        TCefJsDialogType aDialogType, const std::string& aMessageText,
                                        const std::string& aDefaultPromptText,
                                        const Ref<ICefJsDialogCallback>& aCallback, bool& aSuppressMessage) {
  // Cleared before asking, for two reasons: the component starts from a known value, and a cut
  // link, which never runs the lambda, still leaves the flag at false just as the base default
  // does.
  aSuppressMessage = false;
  // The flag goes into the lambda by reference, so the component's change passes through this
  // method to the C callback's flag object and from there to the engine.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnJsdialog(aBrowser, aOriginUrl, aDialogType, aMessageText, aDefaultPromptText,
                                aCallback, aSuppressMessage);
  });
}
bool TCustomJsDialogHandler::OnBeforeUnloadDialog(const Ref<ICefBrowser>& aBrowser,
                                                  const std::string& aMessageText, bool aIsReload,
                                                  const Ref<ICefJsDialogCallback>& aCallback) {
  // If the component answers true, it takes on the duty to use the callback; the fallback false
  // creates no such duty.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnBeforeUnloadDialog(aBrowser, aMessageText, aIsReload, aCallback);
  });
}
void TCustomJsDialogHandler::OnResetDialogState(const Ref<ICefBrowser>& aBrowser) {
  // Passed on even if the component never took a dialog over, so its event must cope with having
  // nothing to reset.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnResetDialogState(aBrowser); });
}
void TCustomJsDialogHandler::OnDialogClosed(const Ref<ICefBrowser>& aBrowser) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnDialogClosed(aBrowser); });
}

bool TCustomKeyboardHandler::OnPreKeyEvent(const Ref<ICefBrowser>& aBrowser, PCefKeyEvent aEvent,
                                           TCefEventHandle aOsEvent, bool& aIsKeyboardShortcut) {
  // The shortcut flag is not cleared first, unlike the suppress flag of the JavaScript dialog.
  // With no component it goes back as it came in, which matches the base class.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnPreKeyEvent(aBrowser, aEvent, aOsEvent, aIsKeyboardShortcut);
  });
}
bool TCustomKeyboardHandler::OnKeyEvent(const Ref<ICefBrowser>& aBrowser, PCefKeyEvent aEvent,
                                        TCefEventHandle aOsEvent) {
  // The key event is the engine's own structure, lent for the length of the call.
  return FEvents.Ask(
      false, [&](IChromiumEvents& aEvents) { return aEvents.doOnKeyEvent(aBrowser, aEvent, aOsEvent); });
}

bool TCustomPermissionHandler::OnRequestMediaAccessPermission(const Ref<ICefBrowser>& aBrowser,
                                                              const Ref<ICefFrame>& aFrame,
                                                              const std::string& aRequestingOrigin,
                                                              std::uint32_t aRequestedPermissions,
                                                              const Ref<ICefMediaAccessCallback>& aCallback) {
  // After the link is cut, the request falls back to the engine's handling and the callback is
  // released unused.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnRequestMediaAccessPermission(aBrowser, aFrame, aRequestingOrigin,
                                                    aRequestedPermissions, aCallback);
  });
}
bool TCustomPermissionHandler::OnShowPermissionPrompt(const Ref<ICefBrowser>& aBrowser,
                                                      std::uint64_t aPromptId,
                                                      const std::string& aRequestingOrigin,
                                                      std::uint32_t aRequestedPermissions,
                                                      const Ref<ICefPermissionPromptCallback>& aCallback) {
  // The full 64-bit prompt number is passed on, and the component needs it unchanged to recognise
  // the dismissal that follows.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnShowPermissionPrompt(aBrowser, aPromptId, aRequestingOrigin, aRequestedPermissions,
                                            aCallback);
  });
}
void TCustomPermissionHandler::OnDismissPermissionPrompt(const Ref<ICefBrowser>& aBrowser,
                                                         std::uint64_t aPromptId,
                                                         TCefPermissionRequestResult aResult) {
  // The result says how the prompt ended, which may also happen without the component having used
  // its callback.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aEvents.doOnDismissPermissionPrompt(aBrowser, aPromptId, aResult); });
}

bool TCustomCommandHandler::OnChromeCommand(const Ref<ICefBrowser>& aBrowser, int aCommandId,
                                            TCefWindowOpenDisposition aDisposition) {
  // False lets the engine's command run when no component is there to claim it.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnChromeCommand(aBrowser, aCommandId, aDisposition);
  });
}

void TCustomAudioHandler::OnGetAudioParameters(const Ref<ICefBrowser>& aBrowser, TCefAudioParameters& aParams,
                                               bool& aResult) {
  // Tell is used although there is an answer, because the answer goes into aResult from inside the
  // lambda. With a cut link the lambda does not run and aResult keeps its old value, the false set
  // by the C callback. The component edits that callback's local copy of the parameters, not the
  // engine's structure.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aResult = aEvents.doOnGetAudioParameters(aBrowser, aParams); });
}
void TCustomAudioHandler::OnAudioStreamStarted(const Ref<ICefBrowser>& aBrowser,
                                               const TCefAudioParameters& aParams, int aChannels) {
  // The channel count is passed here only once per stream, so the component should keep it for
  // reading the packets.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aEvents.doOnAudioStreamStarted(aBrowser, aParams, aChannels); });
}
void TCustomAudioHandler::OnAudioStreamPacket(const Ref<ICefBrowser>& aBrowser, PPSingle aData, int aFrames,
                                              std::int64_t aPts) {
  // Called for each packet of a running stream, so the component's event should be quick. The
  // sample arrays are lent for this call and have to be copied to be used later.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aEvents.doOnAudioStreamPacket(aBrowser, aData, aFrames, aPts); });
}
void TCustomAudioHandler::OnAudioStreamStopped(const Ref<ICefBrowser>& aBrowser) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnAudioStreamStopped(aBrowser); });
}
void TCustomAudioHandler::OnAudioStreamError(const Ref<ICefBrowser>& aBrowser, const std::string& aMessage) {
  // The text is a reference to a temporary string made in the C callback, so the component must
  // copy it to keep it.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnAudioStreamError(aBrowser, aMessage); });
}

void TCustomFrameHandler::OnFrameCreated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) {
  // The component receives the same Ref objects the C callback made; copying one is enough to keep
  // the frame's wrapper past this event.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnFrameCreated(aBrowser, aFrame); });
}
void TCustomFrameHandler::OnFrameAttached(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                          bool aReattached) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnFrameAttached(aBrowser, aFrame, aReattached); });
}
void TCustomFrameHandler::OnFrameDetached(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) {
  // A component that stored frames can use this event to drop them, so that no wrapper holds an
  // engine reference longer than needed.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnFrameDetached(aBrowser, aFrame); });
}
void TCustomFrameHandler::OnMainFrameChanged(const Ref<ICefBrowser>& aBrowser,
                                             const Ref<ICefFrame>& aOldFrame,
                                             const Ref<ICefFrame>& aNewFrame) {
  // Old and new frame have the same type, so a swapped order would compile without complaint; keep
  // it the same as in the C callback.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aEvents.doOnMainFrameChanged(aBrowser, aOldFrame, aNewFrame); });
}

void TCustomPrintHandler::OnPrintStart(const Ref<ICefBrowser>& aBrowser) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnPrintStart(aBrowser); });
}
void TCustomPrintHandler::OnPrintSettings(const Ref<ICefBrowser>& aBrowser,
                                          const Ref<ICefPrintSettings>& aSettings, bool aGetDefaults) {
  // The component writes into the engine's settings through the wrapper. If the link is cut, the
  // settings stay as the engine supplied them.
  FEvents.Tell(
      [&](IChromiumEvents& aEvents) { aEvents.doOnPrintSettings(aBrowser, aSettings, aGetDefaults); });
}
void TCustomPrintHandler::OnPrintDialog(const Ref<ICefBrowser>& aBrowser, bool aHasSelection,
                                        const Ref<ICefPrintDialogCallback>& aCallback, bool& aResult) {
  // Assigning Ask's result sets aResult in every case, so here, unlike in OnGetAudioParameters,
  // the value the caller put in does not matter.
  aResult = FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnPrintDialog(aBrowser, aHasSelection, aCallback);
  });
}
void TCustomPrintHandler::OnPrintJob(const Ref<ICefBrowser>& aBrowser, const std::string& aDocumentName,
                                     const std::string& aPDFFilePath,
                                     const Ref<ICefPrintJobCallback>& aCallback, bool& aResult) {
  // With no component the job is declined, and the engine is not left waiting for a callback that
  // nobody would use.
  aResult = FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnPrintJob(aBrowser, aDocumentName, aPDFFilePath, aCallback);
  });
}
void TCustomPrintHandler::OnPrintReset(const Ref<ICefBrowser>& aBrowser) {
  // The component should release here what it kept for this print run, since the engine ends the
  // run with this event.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnPrintReset(aBrowser); });
}
TCefSize TCustomPrintHandler::GetPDFPaperSize(const Ref<ICefBrowser>& aBrowser, int aDeviceUnitsPerInch) {
  // The fallback also fixes the type of the answer: Ask returns a size here instead of a bool.
  // Without a component the engine receives 0 by 0, as from the base class.
  return FEvents.Ask(TCefSize{}, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnGetPDFPaperSize(aBrowser, aDeviceUnitsPerInch);
  });
}

}  // namespace tmx
