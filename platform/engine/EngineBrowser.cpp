/*
 * Presents a browser to the program as CEF's browser, host and frame structures, and carries calls
 * both ways between the program and the back end's BrowserCore. A call on a structure finds the
 * shared BrowserState, copies what it borrowed and reaches the core through WithCore on the UI
 * thread, while simple questions are answered at once from the page data kept in the state. In the
 * other direction the functions in events record the news in the state, then call the client's
 * handlers. CreateBrowserOnUi starts a browser's life; closing moves its phase forward to kClosed
 * and ends in Dispose, which breaks the reference cycle between the state and its structures.
 */
#include "platform/engine/EngineBrowser.h"

#include <atomic>

#include "platform/engine/EngineDevTools.h"
#include "platform/engine/EngineProcessMessage.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/EngineUrlRequest.h"
#include "platform/engine/NeutralEntryPoints.h"

namespace tmx::engine {

namespace {

// Source of the browser ids. fetch_add hands out the value before the addition, so the first
// browser gets 1 and the second 2; 0 is left for get_identifier to return when its structure leads
// to no browser. Atomic because browser states may be built on different threads.
std::atomic<int> next_browser_id{1};

// ---- Handlers of the client (each with the reference the getter handed over) ----

Adopt<cef_display_handler_t> DisplayHandler(BrowserState& s) {
  // A missing client, an empty getter slot and a getter that returns null all end as an empty
  // Adopt, so callers need one test of the handler before they look at its slots. The other
  // getters below follow the same pattern.
  cef_client_t* c = s.client();
  return Adopt<cef_display_handler_t>(c && c->get_display_handler ? c->get_display_handler(c) : nullptr);
}

Adopt<cef_life_span_handler_t> LifeSpanHandler(BrowserState& s) {
  cef_client_t* c = s.client();
  return Adopt<cef_life_span_handler_t>(c && c->get_life_span_handler ? c->get_life_span_handler(c)
                                                                      : nullptr);
}

Adopt<cef_load_handler_t> LoadHandler(BrowserState& s) {
  cef_client_t* c = s.client();
  return Adopt<cef_load_handler_t>(c && c->get_load_handler ? c->get_load_handler(c) : nullptr);
}

Adopt<cef_context_menu_handler_t> ContextMenuHandler(BrowserState& s) {
  cef_client_t* c = s.client();
  return Adopt<cef_context_menu_handler_t>(c && c->get_context_menu_handler ? c->get_context_menu_handler(c)
                                                                            : nullptr);
}

Adopt<cef_download_handler_t> DownloadHandler(BrowserState& s) {
  cef_client_t* c = s.client();
  return Adopt<cef_download_handler_t>(c && c->get_download_handler ? c->get_download_handler(c) : nullptr);
}

// Runs `fn(core)` on the UI thread while the browser is open.
void WithCore(const std::shared_ptr<BrowserState>& state, std::function<void(BrowserCore&)> fn) {
  // Phase and core are examined when the task runs, not when it is handed over, since the browser
  // may close in between; the work is then dropped silently. The captured shared_ptr keeps the
  // state alive until that moment, even if the program has let go of its structures.
  Runtime::Get().RunOnUi([state, fn = std::move(fn)] {
    if (state->phase() != BrowserState::Phase::kClosed && state->core()) fn(*state->core());
  });
}

// The settings without their texts, which were borrowed from the caller for the call only.
cef_pdf_print_settings_t PdfSettingsOf(const cef_pdf_print_settings_t* settings) {
  // Without settings from the caller the copy stays all zero. The two texts are emptied because
  // the copy travels in a posted task and would otherwise point into memory that the caller may
  // already have freed.
  cef_pdf_print_settings_t copy{};
  if (settings) copy = *settings;
  copy.header_footer_title = cef_string_t{};
  copy.header_footer_url = cef_string_t{};
  return copy;
}

// Tells the program's PDF callback the outcome for `path`.
std::function<void(cef_pdf_print_callback_t*)> PdfOutcome(const std::u16string& path, bool ok) {
  // The path is captured by value because the outcome may be told long after print_to_pdf has
  // returned. The view points into that captured string and so holds for the length of the
  // callback only.
  return [path, ok](cef_pdf_print_callback_t* c) {
    cef_string_t view = View(path);
    if (c->on_pdf_print_finished) c->on_pdf_print_finished(c, &view, ok ? 1 : 0);
  };
}

// ---- The three structures of a browser ----

class FrameImpl : public ApiObject<cef_frame_t> {
 public:
  // The slots are plain C function pointers, so the lambdas here capture nothing and find their
  // object again through Me(self). The structure shares ownership of the state: while the program
  // holds a frame, the state behind it exists, even after the browser has closed.
  explicit FrameImpl(std::shared_ptr<BrowserState> state) : state_(std::move(state)) {
    using F = cef_frame_t;
    F* a = Api();
    // Must come before the assignments below, which replace the slots this class serves itself;
    // run afterwards, it could overwrite them.
    FillNeutralFrameSlots(a);
    a->is_valid = Catching([](F* self) -> int {
      // Only kClosed makes the frame invalid. A browser that is waiting for the program to close
      // it, or is in the middle of finishing, still counts as valid, so handlers called during the
      // close can use it.
      auto* me = Me(self);
      return me && me->state_->phase() != BrowserState::Phase::kClosed ? 1 : 0;
    });
    a->undo = Catching([](F* self) { Edit(self, EditCommand::kUndo); });
    a->redo = Catching([](F* self) { Edit(self, EditCommand::kRedo); });
    a->cut = Catching([](F* self) { Edit(self, EditCommand::kCut); });
    a->copy = Catching([](F* self) { Edit(self, EditCommand::kCopy); });
    a->paste = Catching([](F* self) { Edit(self, EditCommand::kPaste); });
    a->del = Catching([](F* self) { Edit(self, EditCommand::kDelete); });
    a->select_all = Catching([](F* self) { Edit(self, EditCommand::kSelectAll); });
    a->view_source = Catching([](F* self) {
      if (auto* me = Me(self)) WithCore(me->state_, [](BrowserCore& core) { core.ViewSource(); });
    });
    a->get_source = Catching([](F* self, cef_string_visitor_t* visitor) { Visit(self, visitor, true); });
    a->get_text = Catching([](F* self, cef_string_visitor_t* visitor) { Visit(self, visitor, false); });
    a->load_url = Catching([](F* self, const cef_string_t* url) {
      GuardedVoid("cef_frame_t.load_url", [&] {
        auto* me = Me(self);
        if (!me) return;
        // The text is copied before the task is made: the caller's string is borrowed for this
        // call, while the load may run later on the UI thread.
        std::u16string u = ToU16(url);
        WithCore(me->state_, [u](BrowserCore& core) { core.LoadUrl(u); });
      });
    });
    a->execute_java_script =
        Catching([](F* self, const cef_string_t* code, const cef_string_t* script_url, int start_line) {
          GuardedVoid("cef_frame_t.execute_java_script", [&] {
            auto* me = Me(self);
            if (!me) return;
            std::u16string c = ToU16(code);
            std::u16string u = ToU16(script_url);
            WithCore(me->state_,
                     [c, u, start_line](BrowserCore& core) { core.ExecuteJavaScript(c, u, start_line); });
          });
        });
    a->get_v8context = Catching([](F* self) -> struct _cef_v8context_t* {
      auto* me = Me(self);
      // The context has to be returned directly, so the work cannot be passed to the UI thread as
      // WithCore does. On another thread, after closing or without a core the answer is null.
      if (!me || !Runtime::Get().OnUiThread() || me->state_->phase() == BrowserState::Phase::kClosed ||
          !me->state_->core())
        return nullptr;
      return me->state_->core()->V8Context();
    });
    a->visit_dom = Catching([](F* self, cef_domvisitor_t* visitor) {
      // Released unvisited when the browser closes first.
      auto held = std::make_shared<Adopt<cef_domvisitor_t>>(visitor);
      auto* me = Me(self);
      if (!me || !visitor) return;
      // Take hands the visitor's reference on to the core, so the holder no longer releases it.
      // The holder is a shared_ptr because std::function needs a closure that can be copied, and
      // the copies must share one reference.
      WithCore(me->state_, [held](BrowserCore& core) { core.VisitDom(held->Take()); });
    });
    // The main frame is the one frame this library presents, so a frame that can be resolved is
    // both the main and the focused one.
    a->is_main = Catching([](F* self) -> int { return Me(self) ? 1 : 0; });
    a->is_focused = Catching([](F* self) -> int { return Me(self) ? 1 : 0; });
    a->get_name =
        Catching([](F*) -> cef_string_userfree_t { return nullptr; });  // the main frame has no name
    // A structure that leads to no frame answers -1; otherwise this is the id that
    // get_frame_byident and get_frame_identifiers of the browser use.
    a->get_identifier = Catching([](F* self) -> int64 {
      auto* me = Me(self);
      return me ? me->state_->main_frame_id() : -1;
    });
    a->get_parent = Catching([](F*) -> F* { return nullptr; });
    a->get_url = Catching([](F* self) -> cef_string_userfree_t {
      return Guarded("cef_frame_t.get_url", static_cast<cef_string_userfree_t>(nullptr),
                     [&]() -> cef_string_userfree_t {
                       auto* me = Me(self);
                       return me ? NewUserFree(me->state_->page().url, true) : nullptr;
                     });
    });
    a->get_browser = Catching([](F* self) -> cef_browser_t* {
      auto* me = Me(self);
      return me ? me->state_->BrowserOut() : nullptr;
    });
    // A URL request in the browser's request context.
    a->create_urlrequest =
        Catching([](F* self, cef_request_t* request, cef_urlrequest_client_t* client) -> cef_urlrequest_t* {
          // The request and the client arrive with references that now belong to this call. On the
          // early return they must be released here; on the normal path StartUrlRequest receives
          // them. A browser without a context of its own passes null as the storage.
          auto* me = Me(self);
          if (!me) {
            ReleaseStruct(request);
            ReleaseStruct(client);
            return nullptr;
          }
          const auto& context = me->state_->context();
          return StartUrlRequest(request, client, context ? context->storage : nullptr);
        });
    a->send_process_message = Catching([](F* self, cef_process_id_t target, cef_process_message_t* message) {
      auto* me = Me(self);
      if (!me) return ReleaseStruct(message);
      SendProcessMessage(me->state_, target, message);
    });
  }

  // The result can be null, so each slot tests it before touching state_.
  static FrameImpl* Me(cef_frame_t* self) { return From<FrameImpl>(self); }

  static void Edit(cef_frame_t* self, EditCommand command) {
    if (auto* me = Me(self)) WithCore(me->state_, [command](BrowserCore& core) { core.Edit(command); });
  }

  // Reads the page's source or text and hands it to the visitor on the UI thread; the visitor's
  // reference is released once, whether or not it was called.
  static void Visit(cef_frame_t* self, cef_string_visitor_t* visitor, bool source) {
    GuardedVoid("cef_frame_t.get_source", [&] {
      auto holder = std::make_shared<Adopt<cef_string_visitor_t>>(visitor);
      auto* me = Me(self);
      if (!me || !visitor) return;
      WithCore(me->state_, [holder, source](BrowserCore& core) {
        // The core may deliver the text after GetSource or GetText has returned. The closure
        // therefore holds the visitor through the shared holder, and the reference goes when the
        // last copy of the closure does. The view of the text is good only during visit, so a
        // visitor has to copy what it keeps.
        auto deliver = [holder](const std::u16string& text) {
          cef_string_visitor_t* v = holder->get();
          cef_string_t view = View(text);
          if (v->visit) GuardedVoid("cef_string_visitor_t.visit", [&] { v->visit(v, &view); });
        };
        source ? core.GetSource(deliver) : core.GetText(deliver);
      });
    });
  }

  // Together with the reference the state keeps on its structure, this forms a cycle that keeps
  // both alive while the browser is open. BrowserState::Dispose releases the state's side; the
  // same holds for the browser and host structures below.
  std::shared_ptr<BrowserState> state_;
};

// The browser structure: navigation goes to the core through Do, while questions about history,
// loading and the document are answered from a copy of the state's page data, on whichever thread
// asks. Its frame methods describe a page with exactly one frame, so count, ids, names and lookups
// must stay in agreement when one of them changes.
class BrowserImpl : public ApiObject<cef_browser_t> {
 public:
  explicit BrowserImpl(std::shared_ptr<BrowserState> state) : state_(std::move(state)) {
    using B = cef_browser_t;
    B* a = Api();
    a->is_valid = Catching([](B* self) -> int {
      auto* me = Me(self);
      return me && me->state_->phase() != BrowserState::Phase::kClosed ? 1 : 0;
    });
    a->get_host = Catching([](B* self) -> cef_browser_host_t* {
      auto* me = Me(self);
      return me ? me->state_->HostOut() : nullptr;
    });
    a->can_go_back = Catching([](B* self) -> int {
      auto* me = Me(self);
      return me && me->state_->page().can_go_back ? 1 : 0;
    });
    a->go_back = Catching([](B* self) { Do(self, [](BrowserCore& c) { c.GoBack(); }); });
    a->can_go_forward = Catching([](B* self) -> int {
      auto* me = Me(self);
      return me && me->state_->page().can_go_forward ? 1 : 0;
    });
    a->go_forward = Catching([](B* self) { Do(self, [](BrowserCore& c) { c.GoForward(); }); });
    a->is_loading = Catching([](B* self) -> int {
      auto* me = Me(self);
      return me && me->state_->page().loading ? 1 : 0;
    });
    a->reload = Catching([](B* self) { Do(self, [](BrowserCore& c) { c.Reload(false); }); });
    a->reload_ignore_cache = Catching([](B* self) { Do(self, [](BrowserCore& c) { c.Reload(true); }); });
    a->stop_load = Catching([](B* self) { Do(self, [](BrowserCore& c) { c.StopLoad(); }); });
    a->get_identifier = Catching([](B* self) -> int {
      auto* me = Me(self);
      return me ? me->state_->id() : 0;
    });
    a->is_same = Catching([](B* self, B* that) -> int {
      // The reference to the other browser belongs to this call and is released on return. The
      // states are compared instead of the structure pointers, since the state is what identifies
      // a browser.
      Adopt<B> other(that);
      auto* me = Me(self);
      auto* them = Me(that);
      return me && them && me->state_ == them->state_ ? 1 : 0;
    });
    a->is_popup = Catching([](B* self) -> int {
      auto* me = Me(self);
      return me && me->state_->popup() ? 1 : 0;
    });
    a->has_document = Catching([](B* self) -> int {
      auto* me = Me(self);
      return me && me->state_->page().has_document ? 1 : 0;
    });
    a->get_main_frame = Catching([](B* self) -> cef_frame_t* {
      auto* me = Me(self);
      return me ? me->state_->FrameOut() : nullptr;
    });
    a->get_focused_frame = Catching([](B* self) -> cef_frame_t* {
      auto* me = Me(self);
      return me ? me->state_->FrameOut() : nullptr;
    });
    a->get_frame_byident = Catching([](B* self, int64 identifier) -> cef_frame_t* {
      auto* me = Me(self);
      // Any id other than the main frame's gives null, including the -1 that an unresolved frame
      // reports, as long as the main frame's own id differs from it.
      return me && identifier == me->state_->main_frame_id() ? me->state_->FrameOut() : nullptr;
    });
    a->get_frame = Catching([](B* self, const cef_string_t* name) -> cef_frame_t* {
      auto* me = Me(self);
      // The main frame has an empty name, so a null or empty name finds it and any other name
      // gives null.
      return me && (!name || name->length == 0) ? me->state_->FrameOut() : nullptr;
    });
    a->get_frame_count = Catching([](B* self) -> size_t { return Me(self) ? 1 : 0; });
    a->get_frame_identifiers = Catching([](B* self, size_t* count, int64* identifiers) {
      auto* me = Me(self);
      if (!me || !count) return;
      // On entry count holds the room in the array, on return the number of ids written. With room
      // for 4, identifiers[0] is filled and count becomes 1; with room for 0 or without an array
      // nothing is written and count becomes 0.
      if (*count >= 1 && identifiers) {
        identifiers[0] = me->state_->main_frame_id();
        *count = 1;
      } else {
        *count = 0;
      }
    });
    a->get_frame_names = Catching([](B* self, cef_string_list_t names) {
      if (!Me(self)) return;
      // One empty entry stands for the main frame, which matches get_frame_count and the lookup by
      // empty name in get_frame.
      cef_string_t empty{};
      cef_string_list_append(names, &empty);
    });
  }

  static BrowserImpl* Me(cef_browser_t* self) { return From<BrowserImpl>(self); }
  // Shortcut for the slots that give no answer: if the structure cannot be resolved, or the
  // browser has closed by the time the task runs, nothing happens and the caller is not told.
  static void Do(cef_browser_t* self, std::function<void(BrowserCore&)> fn) {
    if (auto* me = Me(self)) WithCore(me->state_, std::move(fn));
  }

  std::shared_ptr<BrowserState> state_;
};

// The host structure: closing, windows, zoom, printing, developer tools and input. Input arguments
// given by pointer are copied before they go to the core, because the task may outlive the call.
// Settings that can also be queried are written to the state's page first, so the query sees them
// before the core has applied them.
class HostImpl : public ApiObject<cef_browser_host_t> {
 public:
  explicit HostImpl(std::shared_ptr<BrowserState> state) : state_(std::move(state)) {
    using H = cef_browser_host_t;
    H* a = Api();
    FillNeutralHostSlots(a);
    a->get_browser = Catching([](H* self) -> cef_browser_t* {
      auto* me = Me(self);
      return me ? me->state_->BrowserOut() : nullptr;
    });
    a->close_browser = Catching([](H* self, int force_close) {
      GuardedVoid("cef_browser_host_t.close_browser", [&] {
        auto* me = Me(self);
        if (!me) return;
        // The state is captured instead of the host, so the posted close works even if the program
        // releases its host structure straight after this call.
        auto state = me->state_;
        bool force = force_close != 0;
        // Closing always comes later, as in the engine: never from inside the caller's own callback.
        Runtime::Get().Post(
            TID_UI, [state, force] { RequestClose(state, force); }, 0);
      });
    });
    a->try_close_browser = Catching([](H* self) -> int {
      return Guarded("cef_browser_host_t.try_close_browser", 0, [&] {
        auto* me = Me(self);
        if (!me) return 0;
        auto state = me->state_;
        // The answer is 1 only when the browser is closed on return. If do_close returns 0,
        // RequestClose finishes at once and the answer is 1; if do_close returns 1, the phase
        // becomes kClosePending and the answer is 0, and the program is expected to close the
        // window itself.
        if (state->phase() == BrowserState::Phase::kClosed) return 1;
        // From another thread the outcome cannot be known yet, so the request is passed on and the
        // answer is 0. A later call finds kClosed once the close has gone through.
        if (!Runtime::Get().OnUiThread()) {
          Runtime::Get().RunOnUi([state] { RequestClose(state, false); });
          return 0;
        }
        RequestClose(state, false);
        return state->phase() == BrowserState::Phase::kClosed ? 1 : 0;
      });
    });
    a->set_focus =
        Catching([](H* self, int focus) { Do(self, [focus](BrowserCore& c) { c.SetFocus(focus != 0); }); });
    a->get_window_handle = Catching([](H* self) -> cef_window_handle_t {
      auto* me = Me(self);
      // The handle is read from the core directly, which is done on the UI thread only; elsewhere,
      // or once the core is gone, the answer is 0.
      if (!me || !Runtime::Get().OnUiThread() || !me->state_->core()) return 0;
      return me->state_->core()->WindowHandle();
    });
    a->get_opener_window_handle = Catching([](H* self) -> cef_window_handle_t {
      auto* me = Me(self);
      return me ? me->state_->opener() : 0;
    });
    a->get_client = Catching([](H* self) -> cef_client_t* {
      auto* me = Me(self);
      // Share adds a reference for the caller, and the state keeps its own. After the close the
      // state has given up its client, hence the null.
      return me && me->state_->phase() != BrowserState::Phase::kClosed ? Share(me->state_->client())
                                                                       : nullptr;
    });
    a->get_request_context = Catching([](H* self) -> cef_request_context_t* {
      auto* me = Me(self);
      // A browser created without a request context answers with the global one instead of null.
      return me && me->state_->context() ? NewRequestContext(me->state_->context())
                                         : NewGlobalRequestContext();
    });
    a->get_zoom_level = Catching([](H* self) -> double {
      auto* me = Me(self);
      return me ? me->state_->page().zoom_level : 0;
    });
    a->set_zoom_level = Catching([](H* self, double level) {
      auto* me = Me(self);
      if (!me) return;
      // The level is stored before the core is asked to apply it, so get_zoom_level returns the
      // new value at once, whatever thread set it. set_audio_muted works the same way.
      me->state_->UpdatePage([level](BrowserState::Page& p) { p.zoom_level = level; });
      Do(self, [level](BrowserCore& c) { c.SetZoomLevel(level); });
    });
    a->start_download = Catching([](H* self, const cef_string_t* url) {
      std::u16string u = ToU16(url);
      Do(self, [u](BrowserCore& c) { c.StartDownload(u); });
    });
    a->print = Catching([](H* self) { Do(self, [](BrowserCore& c) { c.Print(); }); });
    a->print_to_pdf = Catching([](H* self, const cef_string_t* path, const cef_pdf_print_settings_t* settings,
                                  cef_pdf_print_callback_t* callback) {
      GuardedVoid("cef_browser_host_t.print_to_pdf", [&] {
        // Answered once in every case: with the back end's outcome, else with failure.
        const std::u16string p = ToU16(path);
        // Failure is set as the fallback outcome, so a posted task that is thrown away unrun still
        // leads to an answer.
        auto answer = std::make_shared<AnswerOnce<cef_pdf_print_callback_t>>(callback, PdfOutcome(p, false));
        // The answer always comes later, on the UI thread, as in the engine.
        auto* me = Me(self);
        // An empty path or an unresolved host leaves the state null. The task is posted all the
        // same, and its first test then answers with failure; returning early here would make that
        // answer arrive inside the caller's own call.
        std::shared_ptr<BrowserState> state = me && !p.empty() ? me->state_ : nullptr;
        const cef_pdf_print_settings_t copy = PdfSettingsOf(settings);
        Runtime::Get().Post(
            TID_UI,
            [state, answer, p, copy] {
              // Tested again when the task runs, since the browser may have closed after the call.
              // Past this point the core has the duty to report, through the closure that carries
              // both the answer and the path.
              if (!state || state->phase() == BrowserState::Phase::kClosed || !state->core())
                return answer->Answer(PdfOutcome(p, false));
              state->core()->PrintToPdf(p, copy, [answer, p](bool ok) { answer->Answer(PdfOutcome(p, ok)); });
            },
            0);
      });
    });
    a->get_navigation_entries =
        Catching([](H* self, cef_navigation_entry_visitor_t* visitor, int current_only) {
          GuardedVoid("cef_browser_host_t.get_navigation_entries", [&] {
            // The visitor's reference is released once, after the visit or without one.
            auto hold = std::make_shared<Adopt<cef_navigation_entry_visitor_t>>(visitor);
            if (!visitor) return;
            Do(self, [hold, current_only](BrowserCore& c) {
              VisitNavigationEntries(c.History(), current_only != 0, hold->get());
            });
          });
        });
    a->find = Catching([](H* self, const cef_string_t* text, int forward, int match_case, int) {
      std::u16string t = ToU16(text);
      Do(self, [t, forward, match_case](BrowserCore& c) { c.Find(t, forward != 0, match_case != 0); });
    });
    a->stop_finding = Catching(
        [](H* self, int clear) { Do(self, [clear](BrowserCore& c) { c.StopFinding(clear != 0); }); });
    a->show_dev_tools = Catching([](H* self, const cef_window_info_t* window, cef_client_t* client,
                                    const cef_browser_settings_t*, const cef_point_t*) {
      // The developer tools run in a window of their own; they report nothing to a client.
      Adopt<cef_client_t> hold(client);
      // Without a window record the core gets one that is all zero. The name is emptied because it
      // is borrowed from the caller and the window may be opened after this call has returned.
      cef_window_info_t info{};
      if (window) info = *window;
      info.window_name = cef_string_t{};
      auto* me = Me(self);
      if (!me) return;
      // Only developer tools that the back end shows are reported open.
      Do(self, [info, state = me->state_](BrowserCore& c) {
        if (c.ShowDevTools(info)) state->UpdatePage([](BrowserState::Page& p) { p.has_dev_tools = true; });
      });
    });
    a->close_dev_tools = Catching([](H* self) {
      auto* me = Me(self);
      if (!me) return;
      // The flag falls at once, so has_dev_tools answers 0 even before the core has closed the
      // tools on the UI thread.
      me->state_->UpdatePage([](BrowserState::Page& p) { p.has_dev_tools = false; });
      Do(self, [](BrowserCore& c) { c.CloseDevTools(); });
    });
    a->has_dev_tools = Catching([](H* self) -> int {
      auto* me = Me(self);
      return me && me->state_->page().has_dev_tools ? 1 : 0;
    });
    a->send_dev_tools_message = Catching([](H* self, const void* message, size_t size) -> int {
      auto* me = Me(self);
      return me ? SendDevToolsMessage(me->state_, message, size) : 0;
    });
    a->execute_dev_tools_method =
        Catching([](H* self, int message_id, const cef_string_t* method, cef_dictionary_value_t* params) -> int {
          // The params reference is this call's to release when no browser is found; otherwise it
          // passes to ExecuteDevToolsMethod. The observer of the next slot is treated alike.
          auto* me = Me(self);
          if (!me) {
            ReleaseStruct(params);
            return 0;
          }
          return ExecuteDevToolsMethod(me->state_, message_id, ToU16(method), params);
        });
    a->add_dev_tools_message_observer =
        Catching([](H* self, cef_dev_tools_message_observer_t* observer) -> cef_registration_t* {
          auto* me = Me(self);
          if (!me) {
            ReleaseStruct(observer);
            return nullptr;
          }
          return AddDevToolsObserver(me->state_, observer);
        });
    a->was_resized = Catching([](H* self) { Do(self, [](BrowserCore& c) { c.WasResized(); }); });
    a->is_window_rendering_disabled = Catching([](H* self) -> int {
      auto* me = Me(self);
      return me && me->state_->core() && me->state_->core()->Windowless() ? 1 : 0;
    });
    a->invalidate =
        Catching([](H* self, cef_paint_element_type_t) { Do(self, [](BrowserCore& c) { c.Invalidate(); }); });
    a->send_key_event = Catching([](H* self, const cef_key_event_t* event) {
      if (!event) return;
      // Copied by value because the event record belongs to the caller and may be gone, or reused
      // for the next event, when the UI thread gets to it. A null event is ignored; the mouse,
      // drag and touch slots keep the same rule.
      const cef_key_event_t e = *event;
      Do(self, [e](BrowserCore& c) { c.SendKey(e); });
    });
    a->send_mouse_click_event = Catching([](H* self, const cef_mouse_event_t* event,
                                            cef_mouse_button_type_t button, int mouse_up, int clicks) {
      if (!event) return;
      const cef_mouse_event_t e = *event;
      Do(self, [e, button, mouse_up, clicks](BrowserCore& c) {
        c.SendMouseClick(e, button, mouse_up != 0, clicks);
      });
    });
    a->send_mouse_move_event = Catching([](H* self, const cef_mouse_event_t* event, int mouse_leave) {
      if (!event) return;
      const cef_mouse_event_t e = *event;
      Do(self, [e, mouse_leave](BrowserCore& c) { c.SendMouseMove(e, mouse_leave != 0); });
    });
    a->drag_target_drag_enter =
        Catching([](H* self, cef_drag_data_t* drag_data, const cef_mouse_event_t* event,
                    cef_drag_operations_mask_t allowed_ops) {
          Adopt<cef_drag_data_t> hold(drag_data);
          if (!event) return;
          const cef_mouse_event_t e = *event;
          // The contents are read out now, while the reference to the drag data is held; it is
          // released when this slot returns, possibly before the core sees the drag.
          DragContents contents = ContentsOf(drag_data);
          Do(self, [contents = std::move(contents), e, allowed_ops](BrowserCore& c) {
            c.DragEnter(contents, e, allowed_ops);
          });
        });
    a->drag_target_drag_over =
        Catching([](H* self, const cef_mouse_event_t* event, cef_drag_operations_mask_t allowed_ops) {
          if (!event) return;
          const cef_mouse_event_t e = *event;
          Do(self, [e, allowed_ops](BrowserCore& c) { c.DragOver(e, allowed_ops); });
        });
    a->drag_target_drag_leave = Catching([](H* self) { Do(self, [](BrowserCore& c) { c.DragLeave(); }); });
    a->drag_target_drop = Catching([](H* self, const cef_mouse_event_t* event) {
      if (!event) return;
      const cef_mouse_event_t e = *event;
      Do(self, [e](BrowserCore& c) { c.Drop(e); });
    });
    a->send_mouse_wheel_event =
        Catching([](H* self, const cef_mouse_event_t* event, int delta_x, int delta_y) {
          if (!event) return;
          const cef_mouse_event_t e = *event;
          Do(self, [e, delta_x, delta_y](BrowserCore& c) { c.SendMouseWheel(e, delta_x, delta_y); });
        });
    a->notify_screen_info_changed =
        Catching([](H* self) { Do(self, [](BrowserCore& c) { c.NotifyScreenInfoChanged(); }); });
    a->send_external_begin_frame =
        Catching([](H* self) { Do(self, [](BrowserCore& c) { c.SendExternalBeginFrame(); }); });
    a->send_touch_event = Catching([](H* self, const cef_touch_event_t* event) {
      if (!event) return;
      const cef_touch_event_t e = *event;
      Do(self, [e](BrowserCore& c) { c.SendTouch(e); });
    });
    a->send_capture_lost_event = Catching([](H* self) { Do(self, [](BrowserCore& c) { c.SendCaptureLost(); }); });
    a->set_accessibility_state = Catching([](H* self, cef_state_t state) {
      Do(self, [state](BrowserCore& c) { c.SetAccessibilityState(state); });
    });
    a->ime_set_composition =
        Catching([](H* self, const cef_string_t* text, size_t count, cef_composition_underline_t const* underlines,
                    const cef_range_t* replacement, const cef_range_t* selection) {
          std::u16string t = ToU16(text);
          std::vector<cef_composition_underline_t> lines;
          // The count is used only when there is an array, so a null array with a count above zero
          // gives no underlines instead of a read through null.
          if (underlines) lines.assign(underlines, underlines + count);
          // A missing range becomes kNoRange, because a zeroed range, from 0 to 0, would be a real
          // position at the start of the text.
          const cef_range_t r = replacement ? *replacement : BrowserCore::kNoRange;
          const cef_range_t sel = selection ? *selection : BrowserCore::kNoRange;
          Do(self, [t = std::move(t), lines = std::move(lines), r, sel](BrowserCore& c) {
            c.ImeSetComposition(t, lines, r, sel);
          });
        });
    a->ime_commit_text =
        Catching([](H* self, const cef_string_t* text, const cef_range_t* replacement, int relative_cursor_pos) {
          std::u16string t = ToU16(text);
          const cef_range_t r = replacement ? *replacement : BrowserCore::kNoRange;
          Do(self, [t = std::move(t), r, relative_cursor_pos](BrowserCore& c) {
            c.ImeCommitText(t, r, relative_cursor_pos);
          });
        });
    a->ime_finish_composing_text = Catching([](H* self, int keep_selection) {
      Do(self, [keep_selection](BrowserCore& c) { c.ImeFinishComposingText(keep_selection != 0); });
    });
    a->ime_cancel_composition =
        Catching([](H* self) { Do(self, [](BrowserCore& c) { c.ImeCancelComposition(); }); });
    a->drag_source_ended_at = Catching([](H* self, int x, int y, cef_drag_operations_mask_t op) {
      Do(self, [x, y, op](BrowserCore& c) { c.DragSourceEndedAt(x, y, op); });
    });
    a->notify_move_or_resize_started =
        Catching([](H* self) { Do(self, [](BrowserCore& c) { c.NotifyMoveOrResizeStarted(); }); });
    a->drag_source_system_drag_ended =
        Catching([](H* self) { Do(self, [](BrowserCore& c) { c.DragSourceSystemDragEnded(); }); });
    a->was_hidden = Catching(
        [](H* self, int hidden) { Do(self, [hidden](BrowserCore& c) { c.WasHidden(hidden != 0); }); });
    a->get_windowless_frame_rate = Catching([](H* self) -> int {
      auto* me = Me(self);
      return me ? me->state_->page().windowless_frame_rate : 0;
    });
    a->set_windowless_frame_rate = Catching([](H* self, int rate) {
      if (auto* me = Me(self))
        me->state_->UpdatePage([rate](BrowserState::Page& p) { p.windowless_frame_rate = rate; });
    });
    a->set_audio_muted = Catching([](H* self, int mute) {
      auto* me = Me(self);
      if (!me) return;
      me->state_->UpdatePage([mute](BrowserState::Page& p) { p.audio_muted = mute != 0; });
      Do(self, [mute](BrowserCore& c) { c.SetAudioMuted(mute != 0); });
    });
    a->is_audio_muted = Catching([](H* self) -> int {
      auto* me = Me(self);
      return me && me->state_->page().audio_muted ? 1 : 0;
    });
  }

  static HostImpl* Me(cef_browser_host_t* self) { return From<HostImpl>(self); }
  static void Do(cef_browser_host_t* self, std::function<void(BrowserCore&)> fn) {
    if (auto* me = Me(self)) WithCore(me->state_, std::move(fn));
  }

  std::shared_ptr<BrowserState> state_;
};

// ---- Calls into the client ----

void AfterCreated(BrowserState& s) {
  // The Adopt keeps the handler alive for the whole call and releases it afterwards. BrowserOut
  // makes a fresh reference that goes to the handler with the call, by CEF's rule that a callee
  // owns the structures passed to it.
  auto handler = LifeSpanHandler(s);
  if (handler && handler->on_after_created) handler->on_after_created(handler.get(), s.BrowserOut());
}

// True when the program closes the window itself.
bool DoClose(BrowserState& s) {
  // No client, no handler or an empty do_close slot gives false, which lets RequestClose finish
  // the close itself.
  auto handler = LifeSpanHandler(s);
  return handler && handler->do_close && handler->do_close(handler.get(), s.BrowserOut()) != 0;
}

// Runs from FinishClose while the state is not yet disposed, so BrowserOut still gives the handler
// a usable browser; after Dispose it would be null.
void BeforeClose(BrowserState& s) {
  auto handler = LifeSpanHandler(s);
  if (handler && handler->on_before_close) handler->on_before_close(handler.get(), s.BrowserOut());
}

void FinishClose(const std::shared_ptr<BrowserState>& state) {
  auto phase = state->phase();
  // Makes a second close harmless. If destroying the core or the handler below leads back here,
  // for example through WindowDestroyed, the phase is already kFinishing and the inner call
  // returns, so on_before_close is called once per browser.
  if (phase == BrowserState::Phase::kClosed || phase == BrowserState::Phase::kFinishing) return;
  state->SetPhase(BrowserState::Phase::kFinishing);
  // The order matters from here on. The core is destroyed before the program hears of the close,
  // the handler runs while the structures are still available, and only then is the browser marked
  // closed, taken from the runtime and stripped of its core. Dispose comes last because it gives
  // up the client the handler is reached through.
  if (state->core()) state->core()->Destroy();
  GuardedVoid("cef_life_span_handler_t.on_before_close", [&] { BeforeClose(*state); });
  state->SetPhase(BrowserState::Phase::kClosed);
  Runtime::Get().Unregister(state->id());
  state->SetCore(nullptr);
  state->Dispose();
}

}  // namespace

// ---- BrowserState ----

BrowserState::BrowserState(cef_client_t* client, bool popup, cef_window_handle_t opener)
    : id_(next_browser_id.fetch_add(1)),
      popup_(popup),
      opener_(opener),
      client_(client),
      dev_tools_(std::make_shared<BrowserDevTools>()) {}

BrowserState::~BrowserState() {
  // Has a client to release only when the state was never disposed; Dispose clears client_ so that
  // the reference is not released twice.
  ReleaseStruct(client_);
}

cef_browser_t* BrowserState::BrowserOut() {
  // The structure is made on first use and kept, so callers get the same pointer until Dispose.
  // The state keeps one reference and each caller gets its own through Share. The test of
  // disposed_ under the lock prevents a new structure, and with it a new cycle, after the close.
  // BrowserImpl's constructor runs with the lock held, and shared_from_this needs a state that a
  // shared_ptr already owns; HostOut and FrameOut follow the same rules.
  std::lock_guard lock(mutex_);
  if (disposed_) return nullptr;
  if (!browser_api_) browser_api_ = (new BrowserImpl(shared_from_this()))->Api();
  return Share(browser_api_);
}

cef_browser_host_t* BrowserState::HostOut() {
  std::lock_guard lock(mutex_);
  if (disposed_) return nullptr;
  if (!host_api_) host_api_ = (new HostImpl(shared_from_this()))->Api();
  return Share(host_api_);
}

cef_frame_t* BrowserState::FrameOut() {
  std::lock_guard lock(mutex_);
  if (disposed_) return nullptr;
  if (!frame_api_) frame_api_ = (new FrameImpl(shared_from_this()))->Api();
  return Share(frame_api_);
}

BrowserState::Page BrowserState::page() const {
  // Gives a copy, so the caller reads a consistent set of values without holding the lock. A
  // change made afterwards does not show in it.
  std::lock_guard lock(mutex_);
  return page_;
}

BrowserState::Phase BrowserState::phase() const {
  std::lock_guard lock(mutex_);
  return phase_;
}

void BrowserState::SetPhase(Phase phase) {
  std::lock_guard lock(mutex_);
  phase_ = phase;
}

void BrowserState::Dispose() {
  cef_browser_t* browser;
  cef_browser_host_t* host;
  cef_frame_t* frame;
  cef_client_t* client;
  {
    // The pointers are moved out under the lock and released after it. A release may destroy a
    // structure or run the program's code, which can call back into methods that take this same
    // lock. Because the members are cleared, a second Dispose finds nothing left to release.
    std::lock_guard lock(mutex_);
    phase_ = Phase::kClosed;
    disposed_ = true;
    browser = browser_api_;
    host = host_api_;
    frame = frame_api_;
    client = client_;
    browser_api_ = nullptr;
    host_api_ = nullptr;
    frame_api_ = nullptr;
    client_ = nullptr;
  }
  // The wrappers may hold the last references to this state: keep it alive until they are done.
  auto self = shared_from_this();
  ReleaseStruct(frame);
  ReleaseStruct(host);
  ReleaseStruct(browser);
  ReleaseStruct(client);
  // Still touches a member after the releases above, which is why self must live to the end of the
  // function.
  dev_tools_->Clear();
}

// ---- Creation and closing ----

std::shared_ptr<BrowserState> CreateBrowserOnUi(
    const cef_window_info_t& window, cef_client_t* client, const std::u16string& url, bool popup,
    cef_window_handle_t opener, const std::shared_ptr<ContextInfo>& context,
    const std::function<std::unique_ptr<BrowserCore>(const std::shared_ptr<BrowserState>&)>& make_core) {
  // The state takes over the client's reference here, so every way out of this function accounts
  // for it: either the browser keeps it or Dispose releases it.
  auto state = std::make_shared<BrowserState>(client, popup, opener);
  state->SetContext(context);
  Backend* backend = Runtime::Get().backend();
  std::unique_ptr<BrowserCore> core;
  // A factory given by the caller takes precedence over the back end, and its result is final: if
  // it returns null, the back end is not tried. Without a factory and without a back end the core
  // stays null too.
  if (make_core) {
    core = make_core(state);
  } else if (backend) {
    core = backend->CreateCore(state, window);
  }
  if (!core) {
    state->Dispose();
    return nullptr;
  }
  // The core is set and the browser registered before on_after_created, so the handler can already
  // use the browser it is given.
  state->SetCore(std::move(core));
  Runtime::Get().Register(state);
  GuardedVoid("cef_life_span_handler_t.on_after_created", [&] { AfterCreated(*state); });
  // The core is tested again because the handler may have closed the browser already: a
  // try_close_browser inside on_after_created can run the whole close and leave no core. The state
  // is returned even then, so a caller may receive one that is already closed.
  if (!url.empty() && state->core()) state->core()->LoadUrl(url);
  return state;
}

void RequestClose(const std::shared_ptr<BrowserState>& state, bool force) {
  // An open browser is put to do_close whether or not the close is forced. If the program takes
  // the close on itself, the phase becomes kClosePending; a further plain request then changes
  // nothing, while a forced one finishes without asking again. Once finishing has begun, requests
  // are ignored.
  switch (state->phase()) {
    case BrowserState::Phase::kClosed:
    case BrowserState::Phase::kFinishing:
      return;
    case BrowserState::Phase::kClosePending:
      if (force) FinishClose(state);
      return;
    case BrowserState::Phase::kOpen:
      break;
  }
  bool program_closes = Guarded("cef_life_span_handler_t.do_close", false, [&] { return DoClose(*state); });
  if (program_closes) {
    // Looked at again because the program may have destroyed the window inside do_close, which
    // finishes the close through WindowDestroyed. Setting kClosePending without the test would
    // turn a closed browser back into a pending one.
    if (state->phase() == BrowserState::Phase::kOpen) state->SetPhase(BrowserState::Phase::kClosePending);
    return;
  }
  FinishClose(state);
}

void WindowDestroyed(const std::shared_ptr<BrowserState>& state) {
  // The window is already gone, so do_close is not asked. This is also how a browser left in
  // kClosePending reaches its end when the program closes the window itself.
  FinishClose(state);
}

void TearDownBrowser(const std::shared_ptr<BrowserState>& state) {
  auto phase = state->phase();
  if (phase == BrowserState::Phase::kClosed || phase == BrowserState::Phase::kFinishing) return;
  // Unlike FinishClose, this calls neither do_close nor on_before_close. The phase goes straight
  // to kClosed before the core is destroyed, so tasks still waiting in WithCore drop their work
  // and the structures report themselves invalid.
  state->SetPhase(BrowserState::Phase::kClosed);
  if (state->core()) state->core()->Destroy();
  Runtime::Get().Unregister(state->id());
  state->SetCore(nullptr);
  state->Dispose();
}

// ---- Events ----

namespace events {

void AddressChange(BrowserState& s, const std::u16string& url) {
  // The page data is updated before the handler runs, so a program that calls get_url inside
  // on_address_change already reads the new address. It is also updated when there is no handler.
  // The other events that change the page keep this order.
  s.UpdatePage([&](BrowserState::Page& p) { p.url = url; });
  GuardedVoid("cef_display_handler_t.on_address_change", [&] {
    auto handler = DisplayHandler(s);
    if (!handler || !handler->on_address_change) return;
    // A view borrows the event's string without copying it, so it holds only during the call; a
    // handler has to copy a text it wants to keep.
    cef_string_t view = View(url);
    handler->on_address_change(handler.get(), s.BrowserOut(), s.FrameOut(), &view);
  });
}

void TitleChange(BrowserState& s, const std::u16string& title) {
  s.UpdatePage([&](BrowserState::Page& p) { p.title = title; });
  GuardedVoid("cef_display_handler_t.on_title_change", [&] {
    auto handler = DisplayHandler(s);
    if (!handler || !handler->on_title_change) return;
    cef_string_t view = View(title);
    handler->on_title_change(handler.get(), s.BrowserOut(), &view);
  });
}

bool Tooltip(BrowserState& s, const std::u16string& text) {
  return Guarded("cef_display_handler_t.on_tooltip", false, [&] {
    auto handler = DisplayHandler(s);
    if (!handler || !handler->on_tooltip) return false;
    // The handler gets a text it may change, so the record owns its copy instead of borrowing the
    // event's string, and must be cleared afterwards. True means that the handler takes care of
    // the tooltip itself.
    cef_string_t record{};
    AssignOwned(&record, text);
    const bool taken = handler->on_tooltip(handler.get(), s.BrowserOut(), &record) != 0;
    cef_string_utf16_clear(&record);
    return taken;
  });
}

void FaviconUrlChange(BrowserState& s, const std::vector<std::u16string>& icon_urls) {
  GuardedVoid("cef_display_handler_t.on_favicon_urlchange", [&] {
    auto handler = DisplayHandler(s);
    if (!handler || !handler->on_favicon_urlchange) return;
    // The list holds its own copies of the addresses and is freed as soon as the handler returns,
    // so the handler must copy what it keeps. With no icons the handler still gets a list, an
    // empty one.
    cef_string_list_t urls = cef_string_list_alloc();
    for (const std::u16string& url : icon_urls) {
      const cef_string_t view = View(url);
      cef_string_list_append(urls, &view);
    }
    handler->on_favicon_urlchange(handler.get(), s.BrowserOut(), urls);
    cef_string_list_free(urls);
  });
}

void LoadingStateChange(BrowserState& s, bool loading, bool can_go_back, bool can_go_forward) {
  s.UpdatePage([&](BrowserState::Page& p) {
    p.loading = loading;
    p.can_go_back = can_go_back;
    p.can_go_forward = can_go_forward;
  });
  GuardedVoid("cef_load_handler_t.on_loading_state_change", [&] {
    auto handler = LoadHandler(s);
    if (!handler || !handler->on_loading_state_change) return;
    handler->on_loading_state_change(handler.get(), s.BrowserOut(), loading, can_go_back, can_go_forward);
  });
}

void LoadStart(BrowserState& s, cef_transition_type_t transition) {
  GuardedVoid("cef_load_handler_t.on_load_start", [&] {
    auto handler = LoadHandler(s);
    if (!handler || !handler->on_load_start) return;
    handler->on_load_start(handler.get(), s.BrowserOut(), s.FrameOut(), transition);
  });
}

void LoadEnd(BrowserState& s, int http_status) {
  // Set before the handler is called and whatever the HTTP status, so a page that ended with 404
  // also counts as a document.
  s.UpdatePage([](BrowserState::Page& p) { p.has_document = true; });
  GuardedVoid("cef_load_handler_t.on_load_end", [&] {
    auto handler = LoadHandler(s);
    if (!handler || !handler->on_load_end) return;
    handler->on_load_end(handler.get(), s.BrowserOut(), s.FrameOut(), http_status);
  });
}

void LoadError(BrowserState& s, cef_errorcode_t code, const std::u16string& text, const std::u16string& url) {
  GuardedVoid("cef_load_handler_t.on_load_error", [&] {
    auto handler = LoadHandler(s);
    if (!handler || !handler->on_load_error) return;
    cef_string_t t = View(text);
    cef_string_t u = View(url);
    handler->on_load_error(handler.get(), s.BrowserOut(), s.FrameOut(), code, &t, &u);
  });
}

void LoadingProgress(BrowserState& s, double progress) {
  GuardedVoid("cef_display_handler_t.on_loading_progress_change", [&] {
    auto handler = DisplayHandler(s);
    if (!handler || !handler->on_loading_progress_change) return;
    handler->on_loading_progress_change(handler.get(), s.BrowserOut(), progress);
  });
}

void ConsoleMessage(BrowserState& s, cef_log_severity_t level, const std::u16string& message,
                    const std::u16string& source, int line) {
  GuardedVoid("cef_display_handler_t.on_console_message", [&] {
    auto handler = DisplayHandler(s);
    if (!handler || !handler->on_console_message) return;
    cef_string_t m = View(message);
    cef_string_t src = View(source);
    handler->on_console_message(handler.get(), s.BrowserOut(), level, &m, &src, line);
  });
}

void StatusMessage(BrowserState& s, const std::u16string& text) {
  GuardedVoid("cef_display_handler_t.on_status_message", [&] {
    auto handler = DisplayHandler(s);
    if (!handler || !handler->on_status_message) return;
    cef_string_t t = View(text);
    handler->on_status_message(handler.get(), s.BrowserOut(), &t);
  });
}

void FullscreenChange(BrowserState& s, bool fullscreen) {
  GuardedVoid("cef_display_handler_t.on_fullscreen_mode_change", [&] {
    auto handler = DisplayHandler(s);
    if (!handler || !handler->on_fullscreen_mode_change) return;
    handler->on_fullscreen_mode_change(handler.get(), s.BrowserOut(), fullscreen ? 1 : 0);
  });
}

bool BeforePopup(BrowserState& opener, const std::u16string& url, const std::u16string& frame_name,
                 cef_window_open_disposition_t disposition, bool user_gesture,
                 const cef_popup_features_t& features, cef_window_info_t& window, cef_client_t** client) {
  return Guarded("cef_life_span_handler_t.on_before_popup", false, [&] {
    auto handler = LifeSpanHandler(opener);
    // The result says whether the popup may open: without a handler it may, and with one only when
    // the handler returns 0. The window record and the client are passed by pointer, so the
    // handler can change them for the new browser.
    if (!handler || !handler->on_before_popup) return true;
    cef_string_t u = View(url);
    cef_string_t name = View(frame_name);
    cef_browser_settings_t settings{};
    // CEF's settings record carries its own size, so the field must be filled in even though the
    // rest stays zero.
    settings.size = sizeof settings;
    cef_dictionary_value_t* extra_info = nullptr;
    int no_javascript_access = 0;
    int cancel = handler->on_before_popup(handler.get(), opener.BrowserOut(), opener.FrameOut(), &u, &name,
                                          disposition, user_gesture ? 1 : 0, &features, &window, client,
                                          &settings, &extra_info, &no_javascript_access);
    ReleaseStruct(extra_info);            // nothing in this library reads extra information
    window.window_name = cef_string_t{};  // a view the handler may have set: not kept
    return cancel == 0;
  });
}

bool ContextMenu(const std::shared_ptr<BrowserState>& s, const ContextMenuData& data,
                 std::shared_ptr<MenuData> menu, const ShowMenu& show) {
  using H = cef_context_menu_handler_t;
  using P = cef_context_menu_params_t;
  // Shared ownership, because finish may run long after this function has returned, when the user
  // picks a command or closes the menu. The handler and the parameters live as long as any copy of
  // finish.
  auto handler = std::shared_ptr<Adopt<H>>(new Adopt<H>(ContextMenuHandler(*s).Take()));
  // False tells the caller that no handler dealt with the menu. Past this point the result is
  // true, and finish reports the end of the menu.
  if (!handler->get()) return false;
  auto params = std::shared_ptr<Adopt<P>>(new Adopt<P>(NewContextMenuParams(data)));
  H* h = handler->get();
  GuardedVoid("cef_context_menu_handler_t.on_before_context_menu", [&] {
    if (h->on_before_context_menu) {
      h->on_before_context_menu(h, s->BrowserOut(), s->FrameOut(), Share(params->get()), NewMenuModel(menu));
    }
  });
  // The command chosen (or -1): the handler may take it; otherwise the standard command runs.
  auto finish = [s, handler, params](int command_id) {
    H* h = handler->get();
    GuardedVoid("cef_context_menu_handler_t.on_context_menu_command", [&] {
      // Leaves only this inner closure: a cancelled menu runs no command but is still reported as
      // dismissed below.
      if (command_id < 0) return;
      bool taken = h->on_context_menu_command &&
                   h->on_context_menu_command(h, s->BrowserOut(), s->FrameOut(), Share(params->get()),
                                              command_id, EVENTFLAG_NONE) != 0;
      // The standard command runs only if the handler did not take it. The browser must still be
      // open, since the handler, or anything else that happened while the menu was up, may have
      // closed it.
      if (!taken && s->core() && s->phase() == BrowserState::Phase::kOpen)
        RunMenuCommand(*s->core(), command_id);
    });
    GuardedVoid("cef_context_menu_handler_t.on_context_menu_dismissed", [&] {
      if (h->on_context_menu_dismissed) h->on_context_menu_dismissed(h, s->BrowserOut(), s->FrameOut());
    });
  };
  if (h->run_context_menu) {
    // The callback counts only when the handler says it runs the menu itself; a callback the program
    // lets go unanswered then cancels the menu.
    enum Decision { kUndecided, kProgramRuns, kEngineRuns };
    // Shared by this call and the callback, which the program may keep and use later, also from
    // another thread. The mutex makes the decision and an early drop visible to both sides in
    // order.
    struct Answer {
      std::mutex mutex;
      Decision decision = kUndecided;
      bool dropped_early = false;
    };
    auto answer = std::make_shared<Answer>();
    auto deliver = [finish](int command_id) {
      Runtime::Get().RunOnUi([finish, command_id] { finish(command_id); });
    };
    cef_run_context_menu_callback_t* callback = NewRunContextMenuCallback([answer, deliver](int command_id) {
      std::lock_guard lock(answer->mutex);
      // While run_context_menu has not returned, a drop is ambiguous: the program may have
      // declined the menu or cancelled it. It is only noted here. A command given that early is
      // passed on at once, and after the engine has taken the menu anything from the callback is
      // ignored.
      if (answer->decision == kUndecided && command_id == kMenuCallbackDropped) {
        answer->dropped_early = true;
      } else if (answer->decision != kEngineRuns) {
        // Any negative id is brought to -1, the one value for a cancelled menu.
        deliver(command_id < 0 ? -1 : command_id);
      }
    });
    bool program_runs = Guarded("cef_context_menu_handler_t.run_context_menu", false, [&] {
      return h->run_context_menu(h, s->BrowserOut(), s->FrameOut(), Share(params->get()), NewMenuModel(menu),
                                 callback) != 0;
    });
    {
      std::lock_guard lock(answer->mutex);
      answer->decision = program_runs ? kProgramRuns : kEngineRuns;
      // Settles the noted drop. If the program returned 1 but let the callback go during the call,
      // nobody can answer any more, so the menu is cancelled with -1. If it returned 0, the drop
      // was to be expected and the menu is shown below.
      if (program_runs && answer->dropped_early) deliver(-1);
    }
    if (program_runs) return true;
  }
  bool any_visible = false;
  // Separators do not count. A menu with a hidden Copy and a visible separator has nothing to
  // choose, so it is not shown and finish(-1) reports only the dismissal.
  for (auto& item : menu->items) any_visible |= item.visible && item.type != MENUITEMTYPE_SEPARATOR;
  if (!any_visible) {
    finish(-1);
    return true;
  }
  // Here the back end shows the menu as the program has edited it, and has to call finish with the
  // chosen command or with -1.
  show(menu, finish);
  return true;
}

bool CanDownload(BrowserState& s, const std::u16string& url, const std::u16string& method) {
  return Guarded("cef_download_handler_t.can_download", true, [&] {
    auto handler = DownloadHandler(s);
    // A program without a download handler, or without this slot, does not restrict downloads.
    if (!handler || !handler->can_download) return true;
    cef_string_t u = View(url);
    cef_string_t m = View(method);
    return handler->can_download(handler.get(), s.BrowserOut(), &u, &m) != 0;
  });
}

bool BeforeDownload(BrowserState& s, const DownloadData& item, std::u16string& path) {
  // The program's answer, shared with the continuation it may keep beyond this call.
  struct Answer {
    std::mutex mutex;
    bool open = true;
    bool continued = false;
    std::u16string path;
  };
  auto answer = std::make_shared<Answer>();
  GuardedVoid("cef_download_handler_t.on_before_download", [&] {
    auto handler = DownloadHandler(s);
    if (!handler || !handler->on_before_download) return;
    cef_string_t name = View(item.suggested_file_name);
    // Counts only while the offer is open, which is until on_before_download has returned. If it
    // is called twice in that time, the later path wins.
    auto cont = [answer](const std::u16string& chosen, bool) {
      std::lock_guard lock(answer->mutex);
      if (!answer->open) return;  // too late: the offer has ended
      answer->continued = true;
      answer->path = chosen;
    };
    handler->on_before_download(handler.get(), s.BrowserOut(), NewDownloadItem(item), &name,
                                NewBeforeDownloadCallback(std::move(cont)));
  });
  // The lock is needed because the continuation may be called on another thread at this very
  // moment. Either it came first and counts, or it finds the offer closed. If the program chose a
  // path during the call, the result is true with that path; if it kept the callback for later, or
  // there is no handler, the result is false and the path is emptied.
  std::lock_guard lock(answer->mutex);
  answer->open = false;
  path = answer->path;
  return answer->continued;
}

void DownloadUpdated(BrowserState& s, const DownloadData& item, DownloadControls controls) {
  GuardedVoid("cef_download_handler_t.on_download_updated", [&] {
    auto handler = DownloadHandler(s);
    if (!handler || !handler->on_download_updated) return;
    // The item is a new structure made for this one update. The controls are moved into the
    // callback, through which the program can act on the download.
    handler->on_download_updated(handler.get(), s.BrowserOut(), NewDownloadItem(item),
                                 NewDownloadItemCallback(std::move(controls)));
  });
}

}  // namespace events

void RunMenuCommand(BrowserCore& core, int command_id) {
  // Maps the standard menu ids to the same core calls that the browser and frame structures use.
  // Called from ContextMenu once the program has declined the command.
  switch (command_id) {
    case MENU_ID_BACK:
      return core.GoBack();
    case MENU_ID_FORWARD:
      return core.GoForward();
    case MENU_ID_RELOAD:
      return core.Reload(false);
    case MENU_ID_RELOAD_NOCACHE:
      return core.Reload(true);
    case MENU_ID_STOPLOAD:
      return core.StopLoad();
    case MENU_ID_UNDO:
      return core.Edit(EditCommand::kUndo);
    case MENU_ID_REDO:
      return core.Edit(EditCommand::kRedo);
    case MENU_ID_CUT:
      return core.Edit(EditCommand::kCut);
    case MENU_ID_COPY:
      return core.Edit(EditCommand::kCopy);
    case MENU_ID_PASTE:
      return core.Edit(EditCommand::kPaste);
    case MENU_ID_DELETE:
      return core.Edit(EditCommand::kDelete);
    case MENU_ID_SELECT_ALL:
      return core.Edit(EditCommand::kSelectAll);
    case MENU_ID_VIEW_SOURCE:
      return core.ViewSource();
    case MENU_ID_PRINT:
      return core.Print();
    default:
      return;  // the program's own commands are the program's business
  }
}

}  // namespace tmx::engine

using namespace tmx::engine;

namespace {

// The caller's window record without the borrowed window name.
cef_window_info_t CopyWindowInfo(const cef_window_info_t* info) {
  // A flat copy: the fields are taken over as they are, and the window name, which points into the
  // caller's memory, is emptied because a posted creation may run after that memory is gone.
  cef_window_info_t copy{};
  if (info) copy = *info;
  copy.window_name = cef_string_t{};
  return copy;
}

}  // namespace

extern "C" {

CEF_EXPORT int cef_browser_host_create_browser(const cef_window_info_t* windowInfo, cef_client_t* client,
                                               const cef_string_t* url, const cef_browser_settings_t*,
                                               cef_dictionary_value_t* extra_info,
                                               cef_request_context_t* request_context) {
  return Guarded("cef_browser_host_create_browser", 0, [&] {
    // All three references belong to this call from the start, so they are adopted before the
    // first test; the early return for a runtime that is not initialized or a missing window
    // record then releases them too.
    Adopt<cef_client_t> client_ref(client);
    Adopt<cef_dictionary_value_t> extra_ref(extra_info);
    Adopt<cef_request_context_t> context_ref(request_context);
    if (!Runtime::Get().Initialized() || !windowInfo) return 0;
    cef_window_info_t window = CopyWindowInfo(windowInfo);
    std::u16string address = ToU16(url);
    // The client goes to the browser when the creation runs; a creation dropped unrun (the engine
    // stopping first) releases it with the closure.
    auto held = std::make_shared<Adopt<cef_client_t>>(client_ref.Take());
    // Read while context_ref still holds the caller's context. What the task captures is the
    // shared information behind it, not the structure, which is released on return.
    auto context = ContextOf(request_context);
    auto posted = Runtime::Get().Post(
        TID_UI,
        [window, held, address, context] {
          // A browser made by the program is not a popup and has no opener, and its core comes
          // from the runtime's back end.
          CreateBrowserOnUi(window, held->Take(), address, false, 0, context);
        },
        0);
    // 1 means that the creation was accepted, not that a browser exists. The program learns of the
    // browser itself through on_after_created.
    return posted ? 1 : 0;
  });
}

// Works on the engine's UI thread only, as in the engine.
CEF_EXPORT cef_browser_t* cef_browser_host_create_browser_sync(const cef_window_info_t* windowInfo,
                                                               cef_client_t* client, const cef_string_t* url,
                                                               const cef_browser_settings_t*,
                                                               cef_dictionary_value_t* extra_info,
                                                               cef_request_context_t* request_context) {
  return Guarded("cef_browser_host_create_browser_sync", static_cast<cef_browser_t*>(nullptr),
                 [&]() -> cef_browser_t* {
                   Adopt<cef_client_t> client_ref(client);
                   Adopt<cef_dictionary_value_t> extra_ref(extra_info);
                   Adopt<cef_request_context_t> context_ref(request_context);
                   // The browser must exist on return, so the work cannot be posted; a call from
                   // another thread gets null and its references are released.
                   if (!Runtime::Get().Initialized() || !windowInfo || !Runtime::Get().OnUiThread())
                     return nullptr;
                   auto state = CreateBrowserOnUi(CopyWindowInfo(windowInfo), client_ref.Take(), ToU16(url),
                                                  false, 0, ContextOf(request_context));
                   // BrowserOut gives the caller a reference of its own. The result is null when
                   // no core could be made, and also when the program closed the browser inside
                   // on_after_created, because the state is disposed by then.
                   return state ? state->BrowserOut() : nullptr;
                 });
}

}  // extern "C"
