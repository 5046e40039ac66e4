// Everything of the engine's C API that neither back end can carry, in one place. Each answers the
// API's neutral result (0, null, nothing) and releases every reference handed in to it.
//
//   entry points                                    answer
//   ----------------------------------------------  --------------------------------------------------
//   cef_crash_reporting_enabled                      0 (no crash reporter)
//   cef_set_crash_key_value                          nothing
//   cef_image_create, cef_print_settings_create,     null: these objects exist only in the engine's
//                                                    own renderer and views
//   cef_resource_bundle_get_global,
//   cef_stream_reader_create_for_file/_data/_handler,
//   cef_stream_writer_create_for_file/_handler,
//   cef_thread_create,
//   cef_waitable_event_create, cef_xml_reader_create,
//   cef_zip_reader_create,
//   cef_zip_directory, cef_launch_process            0
//   cef_load_crlsets_file                            nothing
//   cef_add/remove_cross_origin_whitelist_entry,     0 (not supported)
//   cef_clear_cross_origin_whitelist
//   cef_register_scheme_handler_factory,             0: no back end loads a custom scheme, so
//   cef_clear_scheme_handler_factories,              the registrar handed to the application's
//   cef_scheme_registrar_t.add_custom_scheme         on_register_custom_schemes registers none either
//                                                    (EngineRuntime.cpp)
//   cef_server_create                                nothing (the handler is released)
//   cef_begin_tracing, cef_end_tracing               0
//   cef_trace_event_*, cef_trace_counter*            nothing
//   cef_v8context_*, cef_v8value_create_*,           null / 0 in the Qt back end: JavaScript runs in
//   cef_v8stack_trace_get_current                    Qt WebEngine's own renderer, which the program
//                                                    cannot reach. The Chromium back end carries them
//                                                    over the DevTools protocol (chromium/ChromiumV8.cpp),
//                                                    except the stack trace (null), array buffers the
//                                                    program makes and objects with an accessor or an
//                                                    interceptor (null, the callbacks released); the
//                                                    fake carries them all for tests (fake/FakeV8.cpp)
//   cef_register_extension
//
//   cef_set_osmodal_loop, cef_enable_highdpi_support nothing (Qt needs neither)
//   cef_is_rtl                                       0 (the program's texts run left to right)
//
//   Slots of structures (filled here, or next to their structure where marked *):
//   browser host: run_file_dialog (the callback is answered later on the UI thread with an empty
//     list: nothing chosen), download_image (the callback is told later on the UI thread that no
//     image came: status 0, no image),
//     replace_misspelling, add_word_to_dictionary,
//     get_visible_navigation_entry, set_auto_resize_enabled, get_extension,
//     is_background_host, has_view; print does nothing (no printer);
//   not here, a windowless browser's input, carried by the back ends (EngineBrowser.cpp): keys, mouse
//     clicks, moves and wheel turns, drag_target_* and ime_* reach the page in the Qt and Chromium back
//     ends (of ime_*, underline styles, relative_cursor_pos and keep_selection are not applied, nor, in
//     the Qt back end, a replacement range: Qt's input-method event places text at the cursor; the
//     Chromium back end puts the text of ime_set_composition and ime_commit_text in place of the range);
//     after a drag's entry or move the render handler's
//     update_drag_cursor is told the operation the page answers in the Qt back end, and in the Chromium
//     back end, whose protocol never tells it, the operation the drag allows (copy, else move, else link);
//     send_touch_event reaches it in the Chromium back end only and does nothing in the Qt back end (Qt's
//     public touch event cannot place a point in the view: one sent to the view reaches the page at 0,0,
//     one sent through the view's window loses its release, so none is sent);
//     a drag the page starts reaches the render handler's start_dragging in the Chromium back end (its
//     data and allowed operations; the point is where the program's mouse last was), and
//     drag_source_ended_at and drag_source_system_drag_ended end it there: one not dropped on the page
//     itself ends for the page as cancelled whatever the operation (the protocol ends a page's drag only
//     by a drop on the page or by a cancel), and one the handler refuses is cancelled at once, as is,
//     without reaching the handler and logged once, one whose message does not fit the protocol or is
//     longer than the 64 MB a message of the browser may carry; in the Qt
//     back end a page's drag is Qt's own and drag_source_* do nothing;
//     was_hidden stops a windowless page's frames (none reach on_paint until it is shown again) in both
//     back ends; the Chromium back end's page is not told it is hidden (its timers and animations run on);
//     notify_move_or_resize_started, notify_screen_info_changed, send_external_begin_frame,
//     send_capture_lost_event and set_accessibility_state do nothing in the Qt and Chromium back ends;
//     the fake records them all for tests;
//   frame: load_request;
//   not here, carried by a back end (EngineDevTools.cpp): send_dev_tools_message,
//     execute_dev_tools_method, add_dev_tools_message_observer: the Chromium back end carries them over
//     its pipe; in the Qt back end (whose Qt WebEngine offers the DevTools protocol only on an open
//     loopback port that any local user could reach) and the fake they answer 0 and null and release
//     the parameters and the observer;
//   not here, carried by the back ends (EngineBrowser.cpp): get_v8context and visit_dom (the
//     Chromium back end's main world and document, chromium/ChromiumV8.cpp and ChromiumDom.cpp; null
//     and released unvisited in the Qt and fake back ends), print_to_pdf (the Qt and Chromium back ends
//     write the file; the fake writes none and answers ok 0; the callback is answered exactly once,
//     with the print's own outcome also when the browser closes while it runs), get_navigation_entries (the Qt page's
//     history, the fake's loaded pages; the visitor is released once, and never called without a history);
//   request context*: get_handler, register_scheme_handler_factory, clear_scheme_handler_factories,
//     clear_certificate_exceptions, clear_http_auth_credentials, close_all_connections (the callback
//     is released uncalled: nothing was done) (EngineRequestContext.cpp);
//   extensions (the request context's load_extension, did_load_extension, has_extension,
//     get_extensions, get_extension): none in the Qt back end, whose load tells the handler it failed
//     (ERR_NOT_IMPLEMENTED); the fake back end carries them for tests (EngineExtensions.cpp);
//   media router (cef_media_router_get_global and the request context's get_media_router): null in
//     the Qt back end, which offers no media router; the fake back end carries one for tests
//     (fake/FakeMediaRouter.cpp, EngineMediaRouter.cpp);
//   URL requests (cef_urlrequest_create and the frame's create_urlrequest, EngineUrlRequest.cpp): carried
//     by the Qt back end only (qt/QtUrlRequest.cpp); the fake and Chromium back ends answer null and
//     release what they were handed. The request, post data and response objects (cef_request_create,
//     cef_post_data_create, cef_post_data_element_create, cef_response_create, EngineRequest.cpp) exist
//     in every back end;
//   process messages (the frame's send_process_message, EngineProcessMessage.cpp): delivered in the
//     program's own process, to the application's render-process handler or the browser's client, by
//     the Qt and fake back ends; dropped by the Chromium back end, whose renderer runs no program code.
//     Shared-memory messages (cef_shared_process_message_builder_create) exist in every back end;
//   context-menu params*: get_frame_charset, get_misspelled_word, get_dictionary_suggestions,
//     is_spell_check_enabled, is_custom_menu, get_media_state_flags (EngineMenu.cpp);
//   menu model*: colours and font lists are accepted and not applied (EngineMenu.cpp).
//
// URL requests of the program through the Qt back end: the program's requests keep no HTTP cache
// (response_was_cached answers 0, and UR_FLAG_ONLY_FROM_CACHE ends with ERR_CACHE_MISS), are never
// retried (UR_FLAG_NO_RETRY_ON_5XX changes nothing), and read a request body whole, files included,
// before sending it. Cookies are shared with the context's profile both ways when the request has
// UR_FLAG_ALLOW_STORED_CREDENTIALS; a login the client gave once is reused in that context whatever
// the flags; a page's logins and cache are not shared. Qt does not say which request a proxy's login
// is for: the oldest running request's client is asked.
//
// Request-context preferences: only those a back end carries are set; can_set_preference answers 0
// and set_preference refuses (with the reason) for the rest, and nothing refused is kept. The Qt back
// end carries "proxy" ("direct", "system", "fixed_servers" with one HTTP or SOCKS5 server, no bypass
// list; Qt reads it once per context, when the context first loads, so a context that has loaded
// refuses a new proxy, and the proxy is the whole process's for contexts that start later),
// "intl.accept_languages", "webkit.webprefs.javascript_enabled" and
// "webkit.webprefs.loads_images_automatically"; the fake keeps every preference it is given.
// A command-line switch reaches Qt WebEngine's Chromium through its environment, where a value holding a
// double quote cannot be written: such a switch is left out (logged). Blanks are quoted and pass.
// cef_cookie_manager_t.flush_store completes only for a store kept in memory (the Qt back end's
// stores on disk write on their own schedule; their callback is released uncalled).
// Views (EngineViews.cpp, QtViews.cpp): a browser view's get_chrome_toolbar answers null: Qt WebEngine
// draws no browser toolbar, and the toolbar type a browser view delegate answers is not applied; its
// set_prefer_accelerators is not applied: a window's accelerators (Qt shortcuts) are tried before the
// page gets a key, except the editing keys (copy, paste, select all, undo...) that Qt WebEngine keeps
// for the page. Images: a label button's set_image and a window's icons keep the image
// and hand it back, but nothing draws it (cef_image_create answers null: this library makes no image
// objects). A label button's set_ink_drop_enabled does nothing (Qt draws no ink drops),
// set_horizontal_alignment is not applied (a push button centres its text), and of set_text_color only
// the normal and disabled states' colours apply (a Qt button has one colour enabled, one disabled). A
// text field's apply_text_color and apply_text_style apply only over the whole text (no range, or one
// spanning it): a line edit draws its text in one colour and one style; a diagonal strike is not drawn.
// A window's show_menu and a menu button's place the menu at the point whatever the anchor; a window
// delegate's get_parent_window is never asked (every window is top-level); a menu model delegate's
// mouse_outside_menu, unhandled_open_submenu, unhandled_close_submenu and format_label are never called.
//
// Handler functions the Qt back end never calls (Qt WebEngine 6.4 gives no hook for them, or this
// library has no objects to hand them), all of them:
//   application: get_resource_bundle_handler, and so the resource-bundle handler's
//     get_localized_string, get_data_resource, get_data_resource_for_scale (Qt WebEngine reads its own
//     resource files);
//   browser-process handler: on_before_child_process_launch, on_schedule_message_pump_work (the Qt
//     event loop runs the engine's work), get_default_client;
//   client: get_audio_handler, get_command_handler, get_drag_handler, get_frame_handler,
//     get_print_handler (none of their handlers' functions is called, below);
//   request-context handler: on_request_context_initialized, get_resource_request_handler (a
//     resource's handler is asked of the browser's request handler only);
//   extension handler: all but on_extension_load_failed (no extension loads, see above);
//   audio handler: get_audio_parameters, on_audio_stream_started, on_audio_stream_packet,
//     on_audio_stream_stopped, on_audio_stream_error;
//   command handler: on_chrome_command;
//   context-menu handler: run_quick_menu, on_quick_menu_command, on_quick_menu_dismissed;
//   display handler: on_auto_resize, on_cursor_change,
//     on_media_access_change;
//   drag handler: on_drag_enter, on_draggable_regions_changed;
//   focus handler: on_take_focus, on_set_focus;
//   frame handler: on_frame_created, on_frame_attached, on_frame_detached, on_main_frame_changed;
//   permission handler: on_dismiss_permission_prompt;
//   JavaScript-dialog handler: on_before_unload_dialog, on_reset_dialog_state, on_dialog_closed;
//   keyboard handler: on_key_event (whether the page used a key is not known);
//   print handler: on_print_start, on_print_settings, on_print_dialog, on_print_job, on_print_reset,
//     get_pdf_paper_size;
//   request handler: on_open_urlfrom_tab, on_render_view_ready, on_document_available_in_main_frame
//     (on_select_client_certificate is called for a page's server, with the certificates of the
//     profile's stores (the user's NSS database); a proxy's request and issuer chains are not reported);
//   resource-request handler: get_cookie_access_filter (Qt's cookie filter sees neither the request
//     nor the cookie), get_resource_handler, on_resource_redirect, on_resource_response,
//     get_resource_response_filter, on_resource_load_complete, on_protocol_execution;
//   cookie-access filter: can_send_cookie, can_save_cookie;
//   render handler: get_accessibility_handler, get_root_screen_rect, get_screen_point, get_screen_info,
//     on_popup_show, on_popup_size (a page's popup is painted into the view's own frame),
//     on_accelerated_paint, get_touch_handle_size, on_touch_handle_state_changed, start_dragging,
//     on_scroll_offset_changed, on_ime_composition_range_changed,
//     on_text_selection_changed, on_virtual_keyboard_requested. A windowless browser asks the render
//     handler's get_view_rect for its size and hands on_paint the view's frames (BGRA) as they change;
//     keys, mouse clicks, moves, wheel turns and input-method text the program sends reach its page, and
//     so do drags the program brings in (drag_target_*, as Qt's drag data), whose operation the page
//     answers goes to update_drag_cursor; a drag out of the page is Qt's own and never reaches
//     start_dragging (drag_source_* do nothing);
//   render-process handler: all but on_process_message_received, which process messages reach in the
//     program's own process (see above); the page's renderer is Qt WebEngine's own process.
// Of the browser host, show_dev_tools opens the developer tools in a window of their own without
// inspecting the point it is given (Qt inspects only the element of a context menu).
// Handler functions the Chromium back end never calls (its DevTools protocol reports nothing of them,
// or this library has no objects to hand them), all of them:
//   audio handler: get_audio_parameters, on_audio_stream_started, on_audio_stream_packet,
//     on_audio_stream_stopped, on_audio_stream_error;
//   browser-process handler: on_before_child_process_launch, on_schedule_message_pump_work,
//     get_default_client;
//   command handler: on_chrome_command;
//   context-menu handler: on_before_context_menu, run_context_menu, on_context_menu_command,
//     on_context_menu_dismissed, run_quick_menu, on_quick_menu_command, on_quick_menu_dismissed;
//   cookie-access filter: can_send_cookie, can_save_cookie;
//   display handler: on_favicon_urlchange, on_fullscreen_mode_change, on_tooltip, on_status_message
//     (the protocol reports no page's icons, full screen, tooltips or status texts), on_auto_resize,
//     on_cursor_change, on_media_access_change; on_loading_progress_change is called in three steps:
//     0 when the page starts loading, 0.5 when its document is parsed, 1 when it has loaded;
//   drag handler: on_drag_enter, on_draggable_regions_changed;
//   focus handler: on_take_focus, on_set_focus, on_got_focus;
//   frame handler: on_frame_created, on_frame_attached, on_frame_detached, on_main_frame_changed;
//   JavaScript-dialog handler: on_before_unload_dialog, on_reset_dialog_state, on_dialog_closed;
//   keyboard handler: on_key_event;
//   permission handler: on_request_media_access_permission, on_show_permission_prompt,
//     on_dismiss_permission_prompt;
//   print handler: on_print_start, on_print_settings, on_print_dialog, on_print_job, on_print_reset,
//     get_pdf_paper_size;
//   render handler: all but get_view_rect, on_paint, update_drag_cursor and start_dragging;
//   request-context handler: on_request_context_initialized;
//   request handler: on_open_urlfrom_tab, on_quota_request, on_select_client_certificate,
//     on_render_view_ready, on_document_available_in_main_frame (on_certificate_error is asked for each
//     request with an invalid certificate, a page's resources among them, and the request waits for the
//     answer in the browser);
//   resource-bundle handler: get_localized_string, get_data_resource, get_data_resource_for_scale;
//   resource-request handler: get_cookie_access_filter, get_resource_handler, on_resource_redirect,
//     on_resource_response, get_resource_response_filter, on_resource_load_complete,
//     on_protocol_execution;
//   render-process handler: as follows.
// Of the render-process handler, the Chromium back end calls on_context_created, on_context_released
// and on_uncaught_exception (with the exception's stack) for the page's main world, the context entered
// during the first and the last, and nothing else: on_web_kit_initialized, on_browser_created,
// on_browser_destroyed, get_load_handler, on_focused_node_changed and on_process_message_received are
// never called. Of its script objects
// (chromium/ChromiumV8.cpp): set_value_byaccessor answers 0; the page's array buffers are seen but not
// their content or release callback (null, 0); an exception is never rethrown into the page; a program
// function the page calls returns undefined there at once, its handler runs afterwards, its return
// value is dropped and its exception text logged; an exception's positions are 0 (the protocol gives
// lines and columns). Its documents (ChromiumDom.cpp) are the main frame's, without the documents of
// inner frames or shadow trees; a visit gives up after 20 s of round-trips to the page in all, its
// nodes then answering neutrally. The child browser's messages that may be dropped or skipped (too
// long, too deep, not fitting) are listed in the README's Chromium paragraph.
// A resource's headers are the ones the engine itself sets (User-Agent, Accept-Language); the rest of
// a request's headers are not visible, headers can be added or changed but not removed, and post data
// is not carried. Qt asks for a resource's verdict, a login and a page dialog before it goes on: an
// answer the program gives later is awaited with the event loop running, within a bound.
#include "platform/engine/NeutralEntryPoints.h"

#include <memory>

#include "platform/engine/EngineRuntime.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::engine {

namespace {

using H = cef_browser_host_t;
using F = cef_frame_t;

// The file dialog's answer when no file was chosen: an empty list.
void NothingChosen(cef_run_file_dialog_callback_t* callback) {
  if (!callback->on_file_dialog_dismissed) return;
  cef_string_list_t empty = cef_string_list_alloc();
  callback->on_file_dialog_dismissed(callback, empty);
  cef_string_list_free(empty);
}

}  // namespace

void FillNeutralHostSlots(cef_browser_host_t* a) {
  a->has_view = Catching([](H*) -> int { return 0; });
  a->run_file_dialog = Catching([](H*, cef_file_dialog_mode_t, const cef_string_t*, const cef_string_t*,
                                   cef_string_list_t, cef_run_file_dialog_callback_t* callback) {
    // No dialog: the callback is told, later on the UI thread, that nothing was chosen.
    auto answer = std::make_shared<AnswerOnce<cef_run_file_dialog_callback_t>>(callback, NothingChosen);
    Runtime::Get().Post(
        TID_UI, [answer] { answer->Answer(NothingChosen); }, 0);
  });
  a->download_image = Catching(
      [](H*, const cef_string_t* image_url, int, uint32, int, cef_download_image_callback_t* callback) {
        // No image objects here: the callback is told, later on the UI thread, that no image came.
        const std::u16string url = ToU16(image_url);
        const auto no_image = [url](cef_download_image_callback_t* cb) {
          if (!cb->on_download_image_finished) return;
          const cef_string_t view = View(url);
          cb->on_download_image_finished(cb, &view, 0, nullptr);
        };
        auto answer = std::make_shared<AnswerOnce<cef_download_image_callback_t>>(callback, no_image);
        Runtime::Get().Post(
            TID_UI, [answer, no_image] { answer->Answer(no_image); }, 0);
      });
  a->replace_misspelling = Catching([](H*, const cef_string_t*) {});
  a->add_word_to_dictionary = Catching([](H*, const cef_string_t*) {});
  a->get_visible_navigation_entry = Catching([](H*) -> struct _cef_navigation_entry_t* { return nullptr; });
  a->set_auto_resize_enabled = Catching([](H*, int, const cef_size_t*, const cef_size_t*) {});
  a->get_extension = Catching([](H*) -> struct _cef_extension_t* { return nullptr; });
  a->is_background_host = Catching([](H*) -> int { return 0; });
}

void FillNeutralFrameSlots(cef_frame_t* a) {
  a->load_request = Catching([](F*, struct _cef_request_t* request) {
    ReleaseStruct(reinterpret_cast<cef_completion_callback_t*>(request));
  });
}

}  // namespace tmx::engine

using tmx::engine::ReleaseStruct;

namespace {

// Every reference-counted structure starts with the same header: release any of them through it.
template <class T>
void ReleaseAny(T* s) {
  ReleaseStruct(reinterpret_cast<cef_completion_callback_t*>(s));
}

}  // namespace

extern "C" {

CEF_EXPORT int cef_crash_reporting_enabled(void) {
  return 0;
}
CEF_EXPORT void cef_set_crash_key_value(const cef_string_t*, const cef_string_t*) {}

CEF_EXPORT struct _cef_image_t* cef_image_create(void) {
  return nullptr;
}

CEF_EXPORT int cef_zip_directory(const cef_string_t*, const cef_string_t*, int) {
  return 0;
}
CEF_EXPORT void cef_load_crlsets_file(const cef_string_t*) {}

CEF_EXPORT int cef_add_cross_origin_whitelist_entry(const cef_string_t*, const cef_string_t*,
                                                    const cef_string_t*, int) {
  return 0;
}
CEF_EXPORT int cef_remove_cross_origin_whitelist_entry(const cef_string_t*, const cef_string_t*,
                                                       const cef_string_t*, int) {
  return 0;
}
CEF_EXPORT int cef_clear_cross_origin_whitelist(void) {
  return 0;
}

CEF_EXPORT struct _cef_print_settings_t* cef_print_settings_create(void) {
  return nullptr;
}
CEF_EXPORT int cef_launch_process(cef_command_line_t* command_line) {
  ReleaseAny(command_line);
  return 0;
}


CEF_EXPORT struct _cef_resource_bundle_t* cef_resource_bundle_get_global(void) {
  return nullptr;
}

CEF_EXPORT int cef_register_scheme_handler_factory(const cef_string_t*, const cef_string_t*,
                                                   struct _cef_scheme_handler_factory_t* factory) {
  ReleaseAny(factory);
  return 0;
}
CEF_EXPORT int cef_clear_scheme_handler_factories(void) {
  return 0;
}

CEF_EXPORT void cef_server_create(const cef_string_t*, uint16, int, struct _cef_server_handler_t* handler) {
  ReleaseAny(handler);
}


CEF_EXPORT struct _cef_stream_reader_t* cef_stream_reader_create_for_file(const cef_string_t*) {
  return nullptr;
}
CEF_EXPORT struct _cef_stream_reader_t* cef_stream_reader_create_for_data(void*, size_t) {
  return nullptr;
}
CEF_EXPORT struct _cef_stream_reader_t* cef_stream_reader_create_for_handler(
    struct _cef_read_handler_t* handler) {
  ReleaseAny(handler);
  return nullptr;
}
CEF_EXPORT struct _cef_stream_writer_t* cef_stream_writer_create_for_file(const cef_string_t*) {
  return nullptr;
}
CEF_EXPORT struct _cef_stream_writer_t* cef_stream_writer_create_for_handler(
    struct _cef_write_handler_t* handler) {
  ReleaseAny(handler);
  return nullptr;
}

CEF_EXPORT struct _cef_thread_t* cef_thread_create(const cef_string_t*, cef_thread_priority_t,
                                                   cef_message_loop_type_t, int, cef_com_init_mode_t) {
  return nullptr;
}

CEF_EXPORT int cef_begin_tracing(const cef_string_t*, cef_completion_callback_t* callback) {
  ReleaseAny(callback);
  return 0;
}
CEF_EXPORT int cef_end_tracing(const cef_string_t*, struct _cef_end_tracing_callback_t* callback) {
  ReleaseAny(callback);
  return 0;
}

CEF_EXPORT int cef_register_extension(const cef_string_t*, const cef_string_t*,
                                      struct _cef_v8handler_t* handler) {
  ReleaseAny(handler);
  return 0;
}

CEF_EXPORT struct _cef_waitable_event_t* cef_waitable_event_create(int, int) {
  return nullptr;
}
CEF_EXPORT struct _cef_xml_reader_t* cef_xml_reader_create(struct _cef_stream_reader_t* stream,
                                                           cef_xml_encoding_type_t, const cef_string_t*) {
  ReleaseAny(stream);
  return nullptr;
}
CEF_EXPORT struct _cef_zip_reader_t* cef_zip_reader_create(struct _cef_stream_reader_t* stream) {
  ReleaseAny(stream);
  return nullptr;
}

CEF_EXPORT void cef_trace_event_instant(const char*, const char*, const char*, uint64, const char*, uint64,
                                        int) {}
CEF_EXPORT void cef_trace_event_begin(const char*, const char*, const char*, uint64, const char*, uint64,
                                      int) {}
CEF_EXPORT void cef_trace_event_end(const char*, const char*, const char*, uint64, const char*, uint64, int) {
}
CEF_EXPORT void cef_trace_counter(const char*, const char*, const char*, uint64, const char*, uint64, int) {}
CEF_EXPORT void cef_trace_counter_id(const char*, const char*, uint64, const char*, uint64, const char*,
                                     uint64, int) {}
CEF_EXPORT void cef_trace_event_async_begin(const char*, const char*, uint64, const char*, uint64,
                                            const char*, uint64, int) {}
CEF_EXPORT void cef_trace_event_async_step_into(const char*, const char*, uint64, uint64, const char*, uint64,
                                                int) {}
CEF_EXPORT void cef_trace_event_async_step_past(const char*, const char*, uint64, uint64, const char*, uint64,
                                                int) {}
CEF_EXPORT void cef_trace_event_async_end(const char*, const char*, uint64, const char*, uint64, const char*,
                                          uint64, int) {}

}  // extern "C"
