// Browsers: the state the engine keeps for each, the back end's side of it (`BrowserCore`), and the
// events a back end reports, which reach the program's client on the engine's UI thread.
//
// Closing follows the engine's order: close_browser asks the life-span handler's do_close; when it
// answers 0 the browser is destroyed at once, when it answers 1 the program closes its window itself
// (or calls close_browser with force later); on_before_close comes last, after which the browser is
// no longer valid.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/EngineDownloads.h"
#include "platform/engine/EngineDragData.h"
#include "platform/engine/EngineMenu.h"
#include "platform/engine/EngineObject.h"

namespace tmx::engine {

class BrowserDevTools;
class BrowserState;
class ContextInfo;

// One entry of a browser's navigation history as the back end knows it.
struct NavigationEntryData {
  std::u16string url;
  std::u16string display_url;
  std::u16string original_url;
  std::u16string title;
  cef_transition_type_t transition = TT_EXPLICIT;
  bool has_post_data = false;
  int64 completion_time = 0;  // cef_basetime_t value; 0 when unknown
  int http_status = 0;
};

// The history, oldest entry first; `current` indexes the entry shown (-1 when there is none).
struct NavigationHistory {
  std::vector<NavigationEntryData> entries;
  int current = -1;
};

enum class EditCommand { kUndo, kRedo, kCut, kCopy, kPaste, kDelete, kSelectAll };

// The back end's side of one browser. Every method runs on the engine's UI thread.
class BrowserCore {
 public:
  virtual ~BrowserCore() = default;
  virtual void LoadUrl(const std::u16string& url) = 0;
  virtual void ExecuteJavaScript(const std::u16string& code, const std::u16string& script_url,
                                 int start_line) = 0;
  virtual void GoBack() {}
  virtual void GoForward() {}
  virtual void Reload(bool /*ignore_cache*/) {}
  virtual void StopLoad() {}
  virtual void SetZoomLevel(double /*level*/) {}
  virtual void SetFocus(bool /*focus*/) {}
  virtual cef_window_handle_t WindowHandle() { return 0; }
  virtual void Edit(EditCommand /*command*/) {}
  virtual void ViewSource() {}
  // Calls `done` on the UI thread with the page's HTML or text.
  virtual void GetSource(std::function<void(const std::u16string&)> done) { done(u""); }
  virtual void GetText(std::function<void(const std::u16string&)> done) { done(u""); }
  virtual void StartDownload(const std::u16string& /*url*/) {}
  virtual void Find(const std::u16string& /*text*/, bool /*forward*/, bool /*match_case*/) {}
  virtual void StopFinding(bool /*clear_selection*/) {}
  // Opens the developer tools in a window of their own; false where the back end shows none.
  virtual bool ShowDevTools(const cef_window_info_t& /*window*/) { return false; }
  virtual void CloseDevTools() {}
  virtual void WasResized() {}
  virtual void WasHidden(bool /*hidden*/) {}
  virtual void SetAudioMuted(bool /*mute*/) {}
  virtual void Print() {}
  // Prints the page into a PDF file at `path` and calls `done` once, on the UI thread, with whether the
  // file was written. The settings' texts are not carried (they were borrowed from the caller).
  virtual void PrintToPdf(const std::u16string& /*path*/, const cef_pdf_print_settings_t& /*settings*/,
                          std::function<void(bool)> done) {
    done(false);
  }
  virtual NavigationHistory History() { return {}; }
  // The page's main-world script context with one reference for the receiver; null where the back end
  // does not reach the page's script.
  virtual struct _cef_v8context_t* V8Context() { return nullptr; }
  // Visits the page's document; `visitor`'s reference is the callee's. A back end that does not reach
  // the document releases it unvisited.
  virtual void VisitDom(cef_domvisitor_t* visitor) { ReleaseStruct(visitor); }
  // A windowless browser (rendered off screen for the render handler) takes its input from the
  // program; the others ignore these.
  virtual bool Windowless() const { return false; }
  virtual void SendKey(const cef_key_event_t& /*event*/) {}
  virtual void SendMouseClick(const cef_mouse_event_t& /*event*/, cef_mouse_button_type_t /*button*/,
                              bool /*mouse_up*/, int /*click_count*/) {}
  virtual void SendMouseMove(const cef_mouse_event_t& /*event*/, bool /*mouse_leave*/) {}
  virtual void SendMouseWheel(const cef_mouse_event_t& /*event*/, int /*delta_x*/, int /*delta_y*/) {}
  virtual void Invalidate() {}
  virtual void NotifyScreenInfoChanged() {}
  virtual void SendExternalBeginFrame() {}
  virtual void SendTouch(const cef_touch_event_t& /*event*/) {}
  virtual void SendCaptureLost() {}
  // The program's window that holds the browser started to move or change size.
  virtual void NotifyMoveOrResizeStarted() {}
  virtual void SetAccessibilityState(cef_state_t /*state*/) {}
  // Text an input method composes in the focused field: shown, committed (typed), finished (the shown
  // text typed) or cancelled. Ranges are in UTF-16 units of the field, kNoRange when not given.
  static constexpr cef_range_t kNoRange{-1, -1};
  virtual void ImeSetComposition(const std::u16string& /*text*/,
                                 const std::vector<cef_composition_underline_t>& /*underlines*/,
                                 cef_range_t /*replacement*/, cef_range_t /*selection*/) {}
  virtual void ImeCommitText(const std::u16string& /*text*/, cef_range_t /*replacement*/,
                             int /*relative_cursor_pos*/) {}
  virtual void ImeFinishComposingText(bool /*keep_selection*/) {}
  virtual void ImeCancelComposition() {}
  // Where a drag the page started (reported through the render handler's start_dragging) ended, and
  // that the system's drag is over.
  virtual void DragSourceEndedAt(int /*x*/, int /*y*/, uint32 /*operation*/) {}
  virtual void DragSourceSystemDragEnded() {}
  // A drag the program brings over a windowless browser's page: entered with what it carries, moved,
  // left or dropped; points in view coordinates, operations as cef_drag_operations_mask_t.
  virtual void DragEnter(const DragContents& /*contents*/, const cef_mouse_event_t& /*event*/,
                         uint32 /*allowed_ops*/) {}
  virtual void DragOver(const cef_mouse_event_t& /*event*/, uint32 /*allowed_ops*/) {}
  virtual void DragLeave() {}
  virtual void Drop(const cef_mouse_event_t& /*event*/) {}
  // A DevTools protocol call of the program, where the back end carries the protocol
  // (Backend::CarriesDevTools); its answer and events come back through events::DevToolsMessage.
  virtual void SendDevToolsCall(int /*id*/, const std::string& /*method*/, const nlohmann::json& /*params*/) {}
  // Ends the browser's page and window without any callback; the window may already be gone.
  virtual void Destroy() = 0;
};

class BrowserState : public std::enable_shared_from_this<BrowserState> {
 public:
  // kFinishing: on_before_close is running (the browser is still valid during it).
  enum class Phase { kOpen, kClosePending, kFinishing, kClosed };

  // Takes over the caller's reference to `client`.
  BrowserState(cef_client_t* client, bool popup, cef_window_handle_t opener);
  ~BrowserState();

  int id() const { return id_; }
  int64 main_frame_id() const { return static_cast<int64>(id_) * 1000 + 1; }
  bool popup() const { return popup_; }
  cef_window_handle_t opener() const { return opener_; }
  cef_client_t* client() const { return client_; }  // no reference added
  BrowserCore* core() { return core_.get(); }       // UI thread only
  // The request context the browser was made in; null: the global one.
  const std::shared_ptr<ContextInfo>& context() const { return context_; }
  void SetContext(std::shared_ptr<ContextInfo> context) { context_ = std::move(context); }
  void SetCore(std::unique_ptr<BrowserCore> core) { core_ = std::move(core); }
  // The program's DevTools observers and call ids (EngineDevTools.h).
  BrowserDevTools& dev_tools() { return *dev_tools_; }

  // Structures with one reference for the receiver; null once closed.
  cef_browser_t* BrowserOut();
  cef_browser_host_t* HostOut();
  cef_frame_t* FrameOut();

  // Cached page state, written by the UI thread, read anywhere.
  struct Page {
    std::u16string url;
    std::u16string title;
    bool loading = false;
    bool can_go_back = false;
    bool can_go_forward = false;
    bool has_document = false;
    double zoom_level = 0;
    bool audio_muted = false;
    bool has_dev_tools = false;
    int windowless_frame_rate = 30;
  };
  Page page() const;
  template <class F>
  void UpdatePage(F&& change) {
    std::lock_guard lock(mutex_);
    change(page_);
  }

  Phase phase() const;
  void SetPhase(Phase phase);
  // Drops the client and the wrappers' references (after on_before_close).
  void Dispose();

 private:
  const int id_;
  const bool popup_;
  const cef_window_handle_t opener_;
  cef_client_t* client_;
  std::unique_ptr<BrowserCore> core_;
  std::shared_ptr<ContextInfo> context_;
  const std::shared_ptr<BrowserDevTools> dev_tools_;
  mutable std::mutex mutex_;
  Page page_;
  Phase phase_ = Phase::kOpen;
  bool disposed_ = false;
  cef_browser_t* browser_api_ = nullptr;
  cef_browser_host_t* host_api_ = nullptr;
  cef_frame_t* frame_api_ = nullptr;
};

// On the UI thread: makes a browser in `context` (null: the global one), reports on_after_created and
// loads `url`. `make_core` (optional) builds the back end's side instead of Backend::CreateCore. Takes
// over the reference to `client`.
std::shared_ptr<BrowserState> CreateBrowserOnUi(
    const cef_window_info_t& window, cef_client_t* client, const std::u16string& url, bool popup,
    cef_window_handle_t opener, const std::shared_ptr<ContextInfo>& context = nullptr,
    const std::function<std::unique_ptr<BrowserCore>(const std::shared_ptr<BrowserState>&)>& make_core =
        nullptr);

// On the UI thread: close in the engine's order (see above).
void RequestClose(const std::shared_ptr<BrowserState>& state, bool force);
// On the UI thread: the browser's window went away with its parent: on_before_close follows.
void WindowDestroyed(const std::shared_ptr<BrowserState>& state);
// On the UI thread, at shut-down: destroys the browser without asking the program.
void TearDownBrowser(const std::shared_ptr<BrowserState>& state);

// Events of a back end, on the UI thread. Each updates the cached page state and calls the client.
namespace events {
void AddressChange(BrowserState& s, const std::u16string& url);
void TitleChange(BrowserState& s, const std::u16string& title);
// The text of the page's tooltip (empty when it goes); true when the program shows it itself.
bool Tooltip(BrowserState& s, const std::u16string& text);
// The page's icon addresses (none when it has no icon).
void FaviconUrlChange(BrowserState& s, const std::vector<std::u16string>& icon_urls);
void LoadingStateChange(BrowserState& s, bool loading, bool can_go_back, bool can_go_forward);
void LoadStart(BrowserState& s, cef_transition_type_t transition);
void LoadEnd(BrowserState& s, int http_status);
void LoadError(BrowserState& s, cef_errorcode_t code, const std::u16string& text, const std::u16string& url);
void LoadingProgress(BrowserState& s, double progress);
void ConsoleMessage(BrowserState& s, cef_log_severity_t level, const std::u16string& message,
                    const std::u16string& source, int line);
void StatusMessage(BrowserState& s, const std::u16string& text);
void FullscreenChange(BrowserState& s, bool fullscreen);
// Asks the opener's life-span handler; true lets the popup open. `window` and `client` (the opener's
// client, one reference held by the caller) may be changed by the handler.
bool BeforePopup(BrowserState& opener, const std::u16string& url, const std::u16string& frame_name,
                 cef_window_open_disposition_t disposition, bool user_gesture,
                 const cef_popup_features_t& features, cef_window_info_t& window, cef_client_t** client);

// Shows `menu` and later calls `chosen` once, with the command picked or -1 for none.
using ShowMenu = std::function<void(std::shared_ptr<MenuData> menu, std::function<void(int)> chosen)>;
// A context menu for `data`, starting from the back end's standard `menu`: the client's context-menu
// handler may change the menu, run it itself, or empty it (then nothing is shown). False when the
// client has no context-menu handler: the back end shows its own menu.
bool ContextMenu(const std::shared_ptr<BrowserState>& s, const ContextMenuData& data,
                 std::shared_ptr<MenuData> menu, const ShowMenu& show);
// Whether the download handler lets `url` be downloaded (true without a handler).
bool CanDownload(BrowserState& s, const std::u16string& url, const std::u16string& method);
// Offers a download to the download handler; true when the program continued it while it was offered,
// with the path it gave in `path` (empty: the suggested name). The continuation may reach the program's
// hands for longer, and on any thread: once the offer has ended it does nothing.
bool BeforeDownload(BrowserState& s, const DownloadData& item, std::u16string& path);
void DownloadUpdated(BrowserState& s, const DownloadData& item, DownloadControls controls);
}  // namespace events

// A navigation entry structure with one reference for the receiver.
cef_navigation_entry_t* NewNavigationEntry(const NavigationEntryData& data);
// Hands the entries of `history` to `visitor` in order until it answers 0 (only the current one, as
// index 0 of 1, for `current_only`). No reference of `visitor` is taken or given back.
void VisitNavigationEntries(const NavigationHistory& history, bool current_only,
                            cef_navigation_entry_visitor_t* visitor);

// Carries out a standard context-menu command (MENU_ID_*) on the browser.
void RunMenuCommand(BrowserCore& core, int command_id);

}  // namespace tmx::engine
