// Every engine callback of every browser handler kind, called through the
// handler's engine structure as the engine calls it, reaches exactly its own
// entry of the browser component once, and gives back the browser (and
// frame) reference the engine handed over.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "browser/bindings/CefBrowserHandlers.h"
#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefCookieAccessFilter.h"
#include "browser/bindings/CefDisplayHandler.h"
#include "browser/bindings/CefLifeSpanHandler.h"
#include "browser/bindings/CefRequestHandler.h"
#include "browser/host/CefBindingHelpers.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::RecordingChromiumEvents;
using test::TestEngineObject;

// What one call needs: the handlers of a component that assigned every
// event, and a browser and frame whose references are counted.
struct Engine {
  // Declared ahead of client because members are destroyed in reverse order: the client, built on
  // a pointer to events, drops its reference while events still exists.
  RecordingChromiumEvents events;
  Ref<ICefClient> client;
  // The raw structure behind client, kept so that rows can call the getters as the engine would.
  // It carries a reference of its own, given back in the destructor.
  cef_client_t* c = nullptr;
  TestEngineObject<cef_browser_t> browser;
  TestEngineObject<cef_frame_t> frame;
  // A zero-initialised string record, passed by address where a callback takes a text, so the
  // handler gets a valid pointer to a record with no characters rather than a null pointer.
  cef_string_t empty{};

  Engine() {
    // One event stands for a whole handler kind here: OnLoadEnd is listed, and the table still
    // expects doOnLoadStart and doOnLoadError to arrive through the load handler. No life span or
    // request event is listed, yet the table has rows for both, so the client has to hand out
    // those two handlers regardless. The list is filled before the client is made, so it is
    // complete whenever the client reads it.
    events.Assigned = {"OnAudioStreamError", "OnChromeCommand",     "OnLoadEnd",
                       "OnGotFocus",         "OnBeforeContextMenu", "OnFileDialog",
                       "OnKeyEvent",         "OnTitleChange",       "OnBeforeDownload",
                       "OnJsdialog",         "OnDragEnter",         "OnFindResult",
                       "OnPrintStart",       "OnFrameCreated",      "OnShowPermissionPrompt"};
    client = MakeRef<TCustomClientHandler>(&events, false);
    c = static_cast<cef_client_t*>(CefGetData(client));
  }
  // Pairs with the CefGetData call in the constructor. The body runs before the members are
  // destroyed, so the client's own reference still keeps the structure alive during this call.
  ~Engine() { c->base.release(&c->base); }
  // An object passed to an engine callback comes with a reference that the callee must give back.
  // Calling this once per argument makes the count go from 1 to 2, and a correct handler brings it
  // back to 1 before the row ends. Storing the result and passing it twice would upset the count
  // the test checks.
  cef_browser_t* B() { return browser.HandOver(); }
  cef_frame_t* F() { return frame.HandOver(); }

  // Calls aCall with the handler the client gives the engine, then lets it go.
  template <class S>
  void With(S* (*CEF_CALLBACK aGet)(cef_client_t*), const std::function<void(S*)>& aCall) {
    // The getter returns the handler with a reference for the caller, just as the engine receives
    // it. Passing the handler as the first argument of its own callbacks does not use that
    // reference up, so one release after the call is enough.
    S* handler = aGet(c);
    // A failed ASSERT returns from this function only, not from the test. A client that gives no
    // handler is therefore reported twice: here, and again as an empty log when the test compares
    // entries.
    ASSERT_NE(handler, nullptr);
    aCall(handler);
    handler->base.release(&handler->base);
  }
};

// The entry name serves both as the trace label and as the whole expected log. The call gets its
// Engine as an argument and keeps nothing between runs, so rows do not depend on their order.
struct Row {
  const char* entry;
  std::function<void(Engine&)> call;
};

// S is spelled out because it cannot be deduced from a lambda passed as a std::function. The body
// has to be a single macro argument: commas inside the call's parentheses are fine, but a comma
// outside them would split it. Whatever the callback answers is dropped, so a row checks arrival
// and references, not return values.
#define TMX_ROW(entry, getter, S, body)   \
  Row {                                   \
    entry, [](Engine& e) {                \
      e.With<S>(e.c->getter, [&e](S* h) { \
        (void)e;                          \
        body;                             \
      });                                 \
    }                                     \
  }

// Expected names are written by hand because they do not follow mechanically from the engine's:
// get_auth_credentials maps to doOnGetAuthCredentials, and on_favicon_urlchange to
// doOnFaviconUrlChange. Menus, callbacks, download items and similar objects are passed as null,
// so the handlers must cope with null there. A new row must cause exactly one entry, since the log
// is compared as a whole.
const Row kRows[] = {
    TMX_ROW("doOnAudioStreamError", get_audio_handler, cef_audio_handler_t,
            h->on_audio_stream_error(h, e.B(), &e.empty)),
    TMX_ROW("doOnAudioStreamStopped", get_audio_handler, cef_audio_handler_t,
            h->on_audio_stream_stopped(h, e.B())),
    TMX_ROW("doOnAudioStreamStarted", get_audio_handler, cef_audio_handler_t,
            h->on_audio_stream_started(h, e.B(), nullptr, 2)),
    TMX_ROW("doOnAudioStreamPacket", get_audio_handler, cef_audio_handler_t,
            h->on_audio_stream_packet(h, e.B(), nullptr, 0, 0)),
    TMX_ROW("doOnChromeCommand", get_command_handler, cef_command_handler_t,
            h->on_chrome_command(h, e.B(), 1, WOD_CURRENT_TAB)),
    TMX_ROW("doOnLoadingStateChange", get_load_handler, cef_load_handler_t,
            h->on_loading_state_change(h, e.B(), 1, 0, 0)),
    TMX_ROW("doOnLoadStart", get_load_handler, cef_load_handler_t,
            h->on_load_start(h, e.B(), e.F(), TT_LINK)),
    TMX_ROW("doOnLoadError", get_load_handler, cef_load_handler_t,
            h->on_load_error(h, e.B(), e.F(), ERR_FAILED, &e.empty, nullptr)),
    TMX_ROW("doOnTakeFocus", get_focus_handler, cef_focus_handler_t, h->on_take_focus(h, e.B(), 1)),
    TMX_ROW("doOnGotFocus", get_focus_handler, cef_focus_handler_t, h->on_got_focus(h, e.B())),
    TMX_ROW("doRunContextMenu", get_context_menu_handler, cef_context_menu_handler_t,
            h->run_context_menu(h, e.B(), e.F(), nullptr, nullptr, nullptr)),
    TMX_ROW("doOnContextMenuCommand", get_context_menu_handler, cef_context_menu_handler_t,
            h->on_context_menu_command(h, e.B(), e.F(), nullptr, 5, EVENTFLAG_NONE)),
    TMX_ROW("doOnContextMenuDismissed", get_context_menu_handler, cef_context_menu_handler_t,
            h->on_context_menu_dismissed(h, e.B(), e.F())),
    TMX_ROW("doRunQuickMenu", get_context_menu_handler, cef_context_menu_handler_t,
            h->run_quick_menu(h, e.B(), e.F(), nullptr, nullptr, QM_EDITFLAG_NONE, nullptr)),
    TMX_ROW("doOnQuickMenuCommand", get_context_menu_handler, cef_context_menu_handler_t,
            h->on_quick_menu_command(h, e.B(), e.F(), 5, EVENTFLAG_NONE)),
    TMX_ROW("doOnQuickMenuDismissed", get_context_menu_handler, cef_context_menu_handler_t,
            h->on_quick_menu_dismissed(h, e.B(), e.F())),
    TMX_ROW("doOnPreKeyEvent", get_keyboard_handler, cef_keyboard_handler_t,
            h->on_pre_key_event(h, e.B(), nullptr, nullptr, nullptr)),
    TMX_ROW("doOnAddressChange", get_display_handler, cef_display_handler_t,
            h->on_address_change(h, e.B(), e.F(), &e.empty)),
    TMX_ROW("doOnFaviconUrlChange", get_display_handler, cef_display_handler_t,
            h->on_favicon_urlchange(h, e.B(), nullptr)),
    TMX_ROW("doOnFullScreenModeChange", get_display_handler, cef_display_handler_t,
            h->on_fullscreen_mode_change(h, e.B(), 1)),
    TMX_ROW("doOnStatusMessage", get_display_handler, cef_display_handler_t,
            h->on_status_message(h, e.B(), &e.empty)),
    TMX_ROW("doOnAutoResize", get_display_handler, cef_display_handler_t,
            h->on_auto_resize(h, e.B(), nullptr)),
    TMX_ROW("doOnLoadingProgressChange", get_display_handler, cef_display_handler_t,
            h->on_loading_progress_change(h, e.B(), 0.5)),
    TMX_ROW("doOnCursorChange", get_display_handler, cef_display_handler_t,
            h->on_cursor_change(h, e.B(), 0, CT_POINTER, nullptr)),
    TMX_ROW("doOnMediaAccessChange", get_display_handler, cef_display_handler_t,
            h->on_media_access_change(h, e.B(), 0, 1)),
    TMX_ROW("doOnBeforeDownload", get_download_handler, cef_download_handler_t,
            h->on_before_download(h, e.B(), nullptr, &e.empty, nullptr)),
    TMX_ROW("doOnDownloadUpdated", get_download_handler, cef_download_handler_t,
            h->on_download_updated(h, e.B(), nullptr, nullptr)),
    TMX_ROW("doOnBeforeUnloadDialog", get_jsdialog_handler, cef_jsdialog_handler_t,
            h->on_before_unload_dialog(h, e.B(), &e.empty, 0, nullptr)),
    TMX_ROW("doOnResetDialogState", get_jsdialog_handler, cef_jsdialog_handler_t,
            h->on_reset_dialog_state(h, e.B())),
    TMX_ROW("doOnDialogClosed", get_jsdialog_handler, cef_jsdialog_handler_t, h->on_dialog_closed(h, e.B())),
    TMX_ROW("doOnAfterCreated", get_life_span_handler, cef_life_span_handler_t,
            h->on_after_created(h, e.B())),
    TMX_ROW("doOnBeforeClose", get_life_span_handler, cef_life_span_handler_t, h->on_before_close(h, e.B())),
    TMX_ROW("doOnOpenUrlFromTab", get_request_handler, cef_request_handler_t,
            h->on_open_urlfrom_tab(h, e.B(), e.F(), &e.empty, WOD_NEW_FOREGROUND_TAB, 1)),
    TMX_ROW("doOnGetAuthCredentials", get_request_handler, cef_request_handler_t,
            h->get_auth_credentials(h, e.B(), &e.empty, 1, &e.empty, 8080, &e.empty, &e.empty, nullptr)),
    TMX_ROW("doOnQuotaRequest", get_request_handler, cef_request_handler_t,
            h->on_quota_request(h, e.B(), &e.empty, 1024, nullptr)),
    TMX_ROW("doOnCertificateError", get_request_handler, cef_request_handler_t,
            h->on_certificate_error(h, e.B(), ERR_CERT_DATE_INVALID, &e.empty, nullptr, nullptr)),
    TMX_ROW("doOnRenderViewReady", get_request_handler, cef_request_handler_t,
            h->on_render_view_ready(h, e.B())),
    TMX_ROW("doOnRenderProcessTerminated", get_request_handler, cef_request_handler_t,
            h->on_render_process_terminated(h, e.B(), TS_PROCESS_CRASHED)),
    TMX_ROW("doOnDocumentAvailableInMainFrame", get_request_handler, cef_request_handler_t,
            h->on_document_available_in_main_frame(h, e.B())),
    TMX_ROW("doOnDragEnter", get_drag_handler, cef_drag_handler_t,
            h->on_drag_enter(h, e.B(), nullptr, DRAG_OPERATION_COPY)),
    TMX_ROW("doOnDraggableRegionsChanged", get_drag_handler, cef_drag_handler_t,
            h->on_draggable_regions_changed(h, e.B(), e.F(), 0, nullptr)),
    TMX_ROW("doOnFindResult", get_find_handler, cef_find_handler_t,
            h->on_find_result(h, e.B(), 1, 3, nullptr, 1, 1)),
    TMX_ROW("doOnPrintStart", get_print_handler, cef_print_handler_t, h->on_print_start(h, e.B())),
    TMX_ROW("doOnPrintSettings", get_print_handler, cef_print_handler_t,
            h->on_print_settings(h, e.B(), nullptr, 1)),
    TMX_ROW("doOnPrintDialog", get_print_handler, cef_print_handler_t,
            h->on_print_dialog(h, e.B(), 0, nullptr)),
    TMX_ROW("doOnPrintJob", get_print_handler, cef_print_handler_t,
            h->on_print_job(h, e.B(), &e.empty, &e.empty, nullptr)),
    TMX_ROW("doOnPrintReset", get_print_handler, cef_print_handler_t, h->on_print_reset(h, e.B())),
    TMX_ROW("doOnGetPDFPaperSize", get_print_handler, cef_print_handler_t,
            h->get_pdf_paper_size(h, e.B(), 72)),
    TMX_ROW("doOnFrameCreated", get_frame_handler, cef_frame_handler_t, h->on_frame_created(h, e.B(), e.F())),
    TMX_ROW("doOnFrameAttached", get_frame_handler, cef_frame_handler_t,
            h->on_frame_attached(h, e.B(), e.F(), 0)),
    TMX_ROW("doOnFrameDetached", get_frame_handler, cef_frame_handler_t,
            h->on_frame_detached(h, e.B(), e.F())),
    TMX_ROW("doOnRequestMediaAccessPermission", get_permission_handler, cef_permission_handler_t,
            h->on_request_media_access_permission(h, e.B(), e.F(), &e.empty, 1, nullptr)),
    TMX_ROW("doOnShowPermissionPrompt", get_permission_handler, cef_permission_handler_t,
            h->on_show_permission_prompt(h, e.B(), 7, &e.empty, 1, nullptr)),
    TMX_ROW("doOnDismissPermissionPrompt", get_permission_handler, cef_permission_handler_t,
            h->on_dismiss_permission_prompt(h, e.B(), 7, CEF_PERMISSION_RESULT_DENY)),
};
#undef TMX_ROW

TEST(CefHandlerEntriesTest, EachCallbackReachesItsOwnEntryOnce) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.entry);
    // A fresh Engine per row starts with an empty log and counts of 1, so a leak or stray entry in
    // one row cannot show up in the next.
    Engine e;
    row.call(e);
    // Comparing the full log catches a missing entry, a wrong one and a second one alike. EXPECT
    // rather than ASSERT lets the remaining rows run after a failure.
    EXPECT_EQ(e.events.Log(), std::vector<std::string>{row.entry});
    // A count of 2 would mean the handler kept the browser, 0 that it released it twice. For rows
    // that pass no frame, the frame's count simply stays at 1.
    EXPECT_EQ(e.browser.refs, 1);
    EXPECT_EQ(e.frame.refs, 1);
  }
}

// The cookie filter and the request-context handler, called through their
// structures: allowed by default, and the context's lookup reaches its entry.
TEST(CefHandlerEntriesTest, CookieFilterAndRequestContextHandlerReachTheirEntries) {
  RecordingChromiumEvents events;
  // Only saving is refused. Sending keeps its preset, so the answers 1 and 0 below differ and show
  // that each callback returns the answer of its own entry.
  events.Answers["doCanSaveCookie"] = false;
  const Ref<ICefCookieAccessFilter> filter = MakeRef<TCustomCookieAccessFilter>(&events);
  auto* f = static_cast<cef_cookie_access_filter_t*>(CefGetData(filter));
  TestEngineObject<cef_request_t> request;
  cef_cookie_t cookie{};
  EXPECT_EQ(f->can_send_cookie(f, nullptr, nullptr, request.HandOver(), &cookie), 1);
  EXPECT_EQ(f->can_save_cookie(f, nullptr, nullptr, request.HandOver(), nullptr, &cookie), 0);
  // Cuts the filter off from events while the engine's structure stays usable. The refusal set
  // above still stands, so the 1 that follows cannot come from the component.
  filter->RemoveReferences();
  EXPECT_EQ(f->can_save_cookie(f, nullptr, nullptr, request.HandOver(), nullptr, &cookie), 1)
      << "cut off, every cookie is allowed";
  f->base.release(&f->base);

  // Built on the same events object; cutting the filter off does not affect this handler, and its
  // entries land in the same log.
  const Ref<ICefRequestContextHandler> context = MakeRef<TCustomRequestContextHandler>(&events);
  auto* x = static_cast<cef_request_context_handler_t*>(CefGetData(context));
  const cef_string_t empty{};
  int disableDefault = 0;
  // With the entry's preset answer the lookup yields no handler, which reaches the engine as a
  // null pointer.
  EXPECT_EQ(
      x->get_resource_request_handler(x, nullptr, nullptr, request.HandOver(), 1, 0, &empty, &disableDefault),
      nullptr);
  x->on_request_context_initialized(x, nullptr);
  x->base.release(&x->base);
  // Five callbacks leave four entries: the second can_save_cookie came after the cut and must not
  // be logged.
  EXPECT_EQ(events.Log(), (std::vector<std::string>{"doCanSendCookie", "doCanSaveCookie",
                                                    "doGetResourceRequestHandler_ReqCtxHdlr",
                                                    "doOnRequestContextInitialized"}));
  // The request was handed over four times, once of them to the filter already cut off. Ending at
  // 1 shows that the reference is given back even when no entry is called.
  EXPECT_EQ(request.refs, 1);
}

}  // namespace
}  // namespace tmx
