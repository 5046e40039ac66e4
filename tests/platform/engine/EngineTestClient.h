// A client for the engine library's tests, written against the C API only: a client with display,
// life-span and load handlers, each a counted structure. Every callback records one line and gives
// back the references the engine handed in; the test checks the order of the lines, the threads they
// came on, and that every structure of both sides is gone at the end.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/capi/EngineCApi.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::test {

inline std::string Utf8(const cef_string_t* s) {
  if (!s || !s->str) return {};
  cef_string_utf8_t out{};
  cef_string_utf16_to_utf8(s->str, s->length, &out);
  std::string text(out.str ? out.str : "", out.length);
  cef_string_utf8_clear(&out);
  return text;
}

// A UTF-16 string that stays alive while views of it are in use.
struct U16 {
  explicit U16(const std::string& utf8) {
    cef_string_utf16_t out{};
    cef_string_utf8_to_utf16(utf8.data(), utf8.size(), &out);
    text.assign(out.str ? out.str : u"", out.length);
    cef_string_utf16_clear(&out);
  }
  cef_string_t View() const { return cef_string_t{const_cast<char16*>(text.c_str()), text.size(), nullptr}; }
  std::u16string text;
};

// Reads and frees a userfree string, as every caller must.
inline std::string TakeUserFree(cef_string_userfree_t s) {
  std::string text = Utf8(s);
  if (s) cef_string_userfree_utf16_free(s);
  return text;
}

template <class S>
void Release(S* s) {
  if (s) s->base.release(&s->base);
}

// Live structures made by the test side.
inline std::atomic<int>& LiveTestObjects() {
  static std::atomic<int> live{0};
  return live;
}

// One counted structure of the test side; S must be the first member.
template <class S>
struct Counted {
  S api{};
  std::atomic<int> refs{1};
  void* owner = nullptr;

  static Counted* Make(void* owner) {
    auto* c = new Counted;
    c->owner = owner;
    c->api.base.size = sizeof(S);
    c->api.base.add_ref = [](cef_base_ref_counted_t* b) { Of(b)->refs.fetch_add(1); };
    c->api.base.release = [](cef_base_ref_counted_t* b) -> int {
      Counted* me = Of(b);
      int left = me->refs.fetch_sub(1) - 1;
      if (left == 0) delete me;
      return left;
    };
    c->api.base.has_one_ref = [](cef_base_ref_counted_t* b) -> int { return Of(b)->refs.load() == 1; };
    c->api.base.has_at_least_one_ref = [](cef_base_ref_counted_t* b) -> int {
      return Of(b)->refs.load() >= 1;
    };
    LiveTestObjects().fetch_add(1);
    return c;
  }
  static Counted* Of(void* p) { return reinterpret_cast<Counted*>(p); }
  ~Counted() { LiveTestObjects().fetch_sub(1); }
  S* Share() {
    refs.fetch_add(1);
    return &api;
  }
};

class TestClient {
 public:
  using ClientS = Counted<cef_client_t>;
  using DisplayS = Counted<cef_display_handler_t>;
  using LifeSpanS = Counted<cef_life_span_handler_t>;
  using LoadS = Counted<cef_load_handler_t>;
  using MenuS = Counted<cef_context_menu_handler_t>;
  using DownloadS = Counted<cef_download_handler_t>;
  using DialogS = Counted<cef_jsdialog_handler_t>;
  using RequestS = Counted<cef_request_handler_t>;
  using ResourceS = Counted<cef_resource_request_handler_t>;
  using KeyboardS = Counted<cef_keyboard_handler_t>;
  using FindS = Counted<cef_find_handler_t>;
  using FilesS = Counted<cef_dialog_handler_t>;

  TestClient() {
    client_ = ClientS::Make(this);
    display_ = DisplayS::Make(this);
    life_span_ = LifeSpanS::Make(this);
    load_ = LoadS::Make(this);
    menu_ = MenuS::Make(this);
    download_ = DownloadS::Make(this);
    dialog_ = DialogS::Make(this);
    request_ = RequestS::Make(this);
    resource_ = ResourceS::Make(this);
    keyboard_ = KeyboardS::Make(this);
    find_ = FindS::Make(this);
    files_ = FilesS::Make(this);
    SetUpDialogsAndRequests();
    client_->api.get_context_menu_handler = [](cef_client_t* c) -> cef_context_menu_handler_t* {
      TestClient* me = Me(c);
      return me->menu_mode_.load() == kNoMenuHandler ? nullptr : me->menu_->Share();
    };
    client_->api.get_download_handler = [](cef_client_t* c) -> cef_download_handler_t* {
      TestClient* me = Me(c);
      return me->download_mode_.load() == kNoDownloadHandler ? nullptr : me->download_->Share();
    };
    auto& m = menu_->api;
    m.on_before_context_menu = [](cef_context_menu_handler_t* h, cef_browser_t* b, cef_frame_t* f,
                                  cef_context_menu_params_t* params, cef_menu_model_t* model) {
      TestClient* me = Me(h);
      size_t count = model->get_count(model);
      if (me->menu_mode_.load() == kClearMenu) model->clear(model);
      Release(model);
      Release(params);
      Release(f);
      me->Record(b, "before_menu:" + std::to_string(count));
    };
    m.run_context_menu = [](cef_context_menu_handler_t* h, cef_browser_t* b, cef_frame_t* f,
                            cef_context_menu_params_t* params, cef_menu_model_t* model,
                            cef_run_context_menu_callback_t* callback) -> int {
      TestClient* me = Me(h);
      Release(model);
      Release(params);
      Release(f);
      Release(b);
      if (me->menu_mode_.load() != kProgramRunsMenu) {
        Release(callback);
        return 0;  // the engine shows the menu
      }
      std::lock_guard lock(me->mutex_);
      me->menu_callback_ = callback;  // answered later by the test
      return 1;
    };
    m.on_context_menu_command = [](cef_context_menu_handler_t* h, cef_browser_t* b, cef_frame_t* f,
                                   cef_context_menu_params_t* params, int command_id,
                                   cef_event_flags_t) -> int {
      Release(params);
      Release(f);
      Me(h)->Record(b, "menu_command:" + std::to_string(command_id));
      return 0;  // the standard command runs
    };
    m.on_context_menu_dismissed = [](cef_context_menu_handler_t* h, cef_browser_t* b, cef_frame_t* f) {
      Release(f);
      Me(h)->Record(b, "menu_dismissed");
    };
    auto& dl = download_->api;
    dl.can_download = [](cef_download_handler_t* h, cef_browser_t* b, const cef_string_t* url,
                         const cef_string_t*) -> int {
      TestClient* me = Me(h);
      me->Record(b, "can_download:" + Utf8(url));
      return me->download_mode_.load() == kRefuseDownloads ? 0 : 1;
    };
    dl.on_before_download = [](cef_download_handler_t* h, cef_browser_t* b, cef_download_item_t* item,
                               const cef_string_t* suggested_name, cef_before_download_callback_t* callback) {
      TestClient* me = Me(h);
      std::string name = Utf8(suggested_name);
      if (me->download_mode_.load() == kContinueLater) {
        std::lock_guard lock(me->mutex_);
        me->download_callback_ = callback;  // answered later by the test
      } else {
        U16 path(me->DownloadDir() + name);
        cef_string_t path_v = path.View();
        callback->cont(callback, &path_v, 0);
        Release(callback);
      }
      Release(item);
      me->Record(b, "before_download:" + name);
    };
    dl.on_download_updated = [](cef_download_handler_t* h, cef_browser_t* b, cef_download_item_t* item,
                                cef_download_item_callback_t* callback) {
      TestClient* me = Me(h);
      const std::string path = TakeUserFree(item->get_full_path(item));
      std::string line = "download:" + std::to_string(item->get_percent_complete(item)) + ":" +
                         std::to_string(item->is_complete(item)) + ":" + path;
      if (item->is_canceled(item)) line = "download_canceled:" + path;
      // kCancelWhenStarted: the first report of a download in progress cancels it.
      if (me->download_mode_.load() == kCancelWhenStarted && item->is_in_progress(item) &&
          !me->cancel_sent_.exchange(true))
        callback->cancel(callback);
      Release(callback);
      Release(item);
      me->Record(b, line);
    };
    // Process messages from the render side: recorded as "message:<source>:<name>", the last one kept.
    client_->api.on_process_message_received = [](cef_client_t* c, cef_browser_t* b, cef_frame_t* f,
                                                   cef_process_id_t source, cef_process_message_t* m) -> int {
      TestClient* me = Me(c);
      std::string line = "message:" + std::to_string(source) + ":" + TakeUserFree(m->get_name(m));
      Release(f);
      {
        std::lock_guard lock(me->mutex_);
        if (me->message_) Release(me->message_);
        me->message_ = m;
      }
      me->Record(b, line);
      return 1;
    };
    client_->api.get_display_handler = [](cef_client_t* c) { return Me(c)->display_->Share(); };
    client_->api.get_life_span_handler = [](cef_client_t* c) { return Me(c)->life_span_->Share(); };
    client_->api.get_load_handler = [](cef_client_t* c) { return Me(c)->load_->Share(); };

    auto& d = display_->api;
    d.on_title_change = [](cef_display_handler_t* h, cef_browser_t* b, const cef_string_t* title) {
      TestClient* me = Me(h);
      me->Record(b, "title:" + Utf8(title));
      if (me->throw_on_title_.load()) throw std::runtime_error("title handler failed");
    };
    d.on_loading_progress_change = [](cef_display_handler_t* h, cef_browser_t* b, double progress) {
      TestClient* me = Me(h);
      if (!me->watch_progress_.load()) {
        Release(b);
        return;
      }
      std::ostringstream text;
      text << "progress:" << progress;
      me->Record(b, text.str());
    };
    d.on_tooltip = [](cef_display_handler_t* h, cef_browser_t* b, cef_string_t* text) -> int {
      Me(h)->Record(b, "tooltip:" + Utf8(text));
      return 0;
    };
    d.on_favicon_urlchange = [](cef_display_handler_t* h, cef_browser_t* b, cef_string_list_t urls) {
      std::string line = "favicon:";
      for (size_t i = 0; i < cef_string_list_size(urls); ++i) {
        cef_string_t url{};
        cef_string_list_value(urls, i, &url);
        line += Utf8(&url) + ";";
        cef_string_utf16_clear(&url);
      }
      Me(h)->Record(b, line);
    };
    d.on_address_change = [](cef_display_handler_t* h, cef_browser_t* b, cef_frame_t* f,
                             const cef_string_t* url) {
      Release(f);
      Me(h)->Record(b, "address:" + Utf8(url));
    };
    d.on_console_message = [](cef_display_handler_t* h, cef_browser_t* b, cef_log_severity_t level,
                              const cef_string_t* message, const cef_string_t*, int) -> int {
      Me(h)->Record(b, "console:" + std::to_string(level) + ":" + Utf8(message));
      return 0;
    };

    auto& l = life_span_->api;
    l.on_after_created = [](cef_life_span_handler_t* h, cef_browser_t* b) {
      TestClient* me = Me(h);
      {
        std::lock_guard lock(me->mutex_);
        me->browser_id_ = b->get_identifier(b);
        me->ui_thread_ = std::this_thread::get_id();
      }
      me->Record(b, "after_created");
    };
    l.do_close = [](cef_life_span_handler_t* h, cef_browser_t* b) -> int {
      TestClient* me = Me(h);
      me->Record(b, "do_close");
      return me->delay_close_.load() ? 1 : 0;
    };
    l.on_before_close = [](cef_life_span_handler_t* h, cef_browser_t* b) {
      TestClient* me = Me(h);
      // "before_close" comes last: a test waiting for it may end as soon as it is there.
      me->Record(nullptr, b->is_valid(b) ? "valid_at_before_close" : "invalid_at_before_close");
      me->Record(b, "before_close");
    };
    l.on_before_popup = [](cef_life_span_handler_t* h, cef_browser_t* b, cef_frame_t* f,
                           const cef_string_t* url, const cef_string_t*, cef_window_open_disposition_t, int,
                           const cef_popup_features_t*, cef_window_info_t*, cef_client_t**,
                           cef_browser_settings_t*, cef_dictionary_value_t**, int*) -> int {
      Release(f);
      TestClient* me = Me(h);
      me->Record(b, "popup:" + Utf8(url));
      return me->allow_popups_.load() ? 0 : 1;  // refused unless the test allows them
    };

    auto& ld = load_->api;
    ld.on_load_end = [](cef_load_handler_t* h, cef_browser_t* b, cef_frame_t* f, int status) {
      Release(f);
      Me(h)->Record(b, "load_end:" + std::to_string(status));
    };
    ld.on_load_error = [](cef_load_handler_t* h, cef_browser_t* b, cef_frame_t* f, cef_errorcode_t code,
                          const cef_string_t*, const cef_string_t* url) {
      Release(f);
      Me(h)->Record(b, "load_error:" + std::to_string(code) + ":" + Utf8(url));
    };
  }

  ~TestClient() {
    Release(&files_->api);
    Release(message_);
    Release(&find_->api);
    Release(&keyboard_->api);
    Release(&resource_->api);
    Release(&request_->api);
    Release(&dialog_->api);
    Release(&download_->api);
    Release(&menu_->api);
    Release(&load_->api);
    Release(&life_span_->api);
    Release(&display_->api);
    Release(&client_->api);
  }

  // The client with one reference for the engine.
  cef_client_t* Share() { return client_->Share(); }

  void DelayClose(bool delay) { delay_close_.store(delay); }
  // Popups open (in a browser with this client) instead of being refused.
  void AllowPopups(bool allow) { allow_popups_.store(allow); }
  // A render handler for a windowless browser; the caller keeps it alive while the browser lives.
  void SetRenderHandler(cef_render_handler_t* handler) { render_ = handler; }
  // A file dialog handler that records "file_dialog:<mode>" and chooses `paths` (none: no handler).
  void ChooseFiles(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    files_to_choose_ = paths;
  }
  // The title callback throws after recording (a faulty program).
  void ThrowOnTitle(bool on) { throw_on_title_.store(on); }
  // Loading progress is recorded ("progress:0.5") only when asked: it comes with every load.
  void WatchProgress(bool on) { watch_progress_.store(on); }

  enum MenuMode { kNoMenuHandler, kKeepMenu, kClearMenu, kProgramRunsMenu };
  // The continuation kept in kProgramRunsMenu (one reference for the caller).
  cef_run_context_menu_callback_t* TakeMenuCallback() {
    std::lock_guard lock(mutex_);
    auto* cb = menu_callback_;
    menu_callback_ = nullptr;
    return cb;
  }
  void SetMenuMode(MenuMode mode) { menu_mode_.store(mode); }
  // Program code run inside each callback once its line is recorded (set before the browser exists).
  void SetLineHook(std::function<void(const std::string&)> hook) { line_hook_ = std::move(hook); }
  // kContinueLater keeps the continuation for the test, which answers after the offer.
  // kCancelWhenStarted continues each download, then cancels it through its item callback.
  enum DownloadMode { kNoDownloadHandler, kContinueDownloads, kRefuseDownloads, kContinueLater, kCancelWhenStarted };
  void SetDownloadMode(DownloadMode mode) { download_mode_.store(mode); }
  // The continuation kept in kContinueLater (one reference for the caller).
  cef_before_download_callback_t* TakeDownloadCallback() {
    std::lock_guard lock(mutex_);
    auto* cb = download_callback_;
    download_callback_ = nullptr;
    return cb;
  }
  // Folder (ending in '/') where continued downloads go.
  void SetDownloadDir(const std::string& dir) {
    std::lock_guard lock(mutex_);
    download_dir_ = dir;
  }
  std::string DownloadDir() {
    std::lock_guard lock(mutex_);
    return download_dir_;
  }

  // Lines recorded so far.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Lines of one kind ("console:", "title:", ...), in order.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& line : Lines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  bool Has(const std::string& line) {
    for (auto& l : Lines()) {
      if (l == line) return true;
    }
    return false;
  }
  int browser_id() {
    std::lock_guard lock(mutex_);
    return browser_id_;
  }
  std::thread::id ui_thread() {
    std::lock_guard lock(mutex_);
    return ui_thread_;
  }
  // Threads the callbacks came on.
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  // True when every callback ran on a thread where the engine answers "currently on UI".
  bool AllOnUiThread() { return all_on_ui_.load(); }

  // Waits (pumping with `pump` when given) until `line` was recorded; false after a generous limit.
  bool WaitFor(const std::string& line, const std::function<void()>& pump = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Has(line)) return true;
      if (pump) {
        pump();
      } else {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(20));
      }
    }
    return Has(line);
  }

  // The last process message the client received (one reference for the caller), or null.
  cef_process_message_t* TakeMessage() {
    std::lock_guard lock(mutex_);
    cef_process_message_t* m = message_;
    message_ = nullptr;
    return m;
  }

  // The browser handed to callbacks (one reference for the test), kept from on_after_created.
  cef_browser_t* TakeBrowser() {
    std::lock_guard lock(mutex_);
    cef_browser_t* b = browser_;
    browser_ = nullptr;
    return b;
  }

  // Certificates: a server's invalid certificate is refused (the default), or accepted and a client
  // certificate the server asks for is chosen (the first offered), declined, or left to the engine.
  enum CertificateMode {
    kRefuseCertificateErrors,
    kChooseClientCertificate,
    kChooseNoClientCertificate,
    kLeaveClientCertificateToEngine
  };
  void SetCertificateMode(CertificateMode mode) { certificate_mode_.store(mode); }

  // Page dialogs: no handler; a handler that leaves them to the engine; one that accepts each at once
  // (a prompt with the text "typed").
  enum DialogMode { kNoDialogHandler, kLeaveDialogsToEngine, kAnswerDialogs };
  void SetDialogMode(DialogMode mode) { dialog_mode_.store(mode); }
  // Requests: no handler; one that records each navigation and resource (address and headers); one
  // that also adds "X-Tmx: 1", replaces the User-Agent and sets a referrer; one that cancels them.
  // kContinueResourcesLater and kCancelResourcesLater answer each resource from a later task on the
  // UI thread.
  enum RequestMode {
    kNoRequestHandler,
    kWatchRequests,
    kRewriteRequests,
    kCancelResources,
    kContinueResourcesLater,
    kCancelResourcesLater
  };
  void SetRequestMode(RequestMode mode) { request_mode_.store(mode); }
  // The referrer the rewriting handler sets.
  void SetReferrer(const std::string& referrer) {
    std::lock_guard lock(mutex_);
    referrer_ = referrer;
  }
  std::string Referrer() {
    std::lock_guard lock(mutex_);
    return referrer_;
  }

 private:
  void SetUpDialogsAndRequests() {
    // Keys: each one before the page is recorded; the letter K is consumed.
    client_->api.get_keyboard_handler = [](cef_client_t* c) -> cef_keyboard_handler_t* {
      return Me(c)->keyboard_->Share();
    };
    keyboard_->api.on_pre_key_event = [](cef_keyboard_handler_t* h, cef_browser_t* b,
                                         const cef_key_event_t* event, cef_event_handle_t, int*) -> int {
      const int code = event->windows_key_code;
      if (event->type == KEYEVENT_RAWKEYDOWN)
        Me(h)->Record(b, "key:" + std::to_string(code));
      else
        Release(b);
      return code == 'K' ? 1 : 0;
    };
    client_->api.get_jsdialog_handler = [](cef_client_t* c) -> cef_jsdialog_handler_t* {
      TestClient* me = Me(c);
      return me->dialog_mode_.load() == kNoDialogHandler ? nullptr : me->dialog_->Share();
    };
    dialog_->api.on_jsdialog = [](cef_jsdialog_handler_t* h, cef_browser_t* b, const cef_string_t*,
                                  cef_jsdialog_type_t type, const cef_string_t* message, const cef_string_t*,
                                  cef_jsdialog_callback_t* callback, int*) -> int {
      TestClient* me = Me(h);
      const bool answer = me->dialog_mode_.load() == kAnswerDialogs;
      me->Record(b, "dialog:" + std::to_string(type) + ":" + Utf8(message));
      if (answer) {
        U16 typed("typed");
        cef_string_t typed_v = typed.View();
        callback->cont(callback, 1, &typed_v);
      }
      Release(callback);
      return answer ? 1 : 0;
    };
    client_->api.get_request_handler = [](cef_client_t* c) -> cef_request_handler_t* {
      TestClient* me = Me(c);
      return me->request_mode_.load() == kNoRequestHandler ? nullptr : me->request_->Share();
    };
    request_->api.on_before_browse = [](cef_request_handler_t* h, cef_browser_t* b, cef_frame_t* f,
                                        cef_request_t* request, int, int) -> int {
      std::string url = TakeUserFree(request->get_url(request));
      Release(request);
      Release(f);
      Me(h)->Record(b, "browse:" + url);
      return 0;
    };
    // Logins: each is recorded and answered with "user"/"pass".
    request_->api.get_auth_credentials = [](cef_request_handler_t* h, cef_browser_t* b, const cef_string_t*,
                                            int is_proxy, const cef_string_t* host, int port,
                                            const cef_string_t* realm, const cef_string_t*,
                                            cef_auth_callback_t* callback) -> int {
      U16 user("user"), password("pass");
      cef_string_t user_v = user.View(), password_v = password.View();
      callback->cont(callback, &user_v, &password_v);
      Release(callback);
      Me(h)->Record(b, "auth:" + std::to_string(is_proxy) + ":" + Utf8(host) + ":" + std::to_string(port) +
                           ":" + Utf8(realm));
      return 1;
    };
    // Certificates: a server's invalid one is accepted, and a client certificate chosen, as the mode says.
    request_->api.on_certificate_error = [](cef_request_handler_t* h, cef_browser_t* b, cef_errorcode_t code,
                                            const cef_string_t*, cef_sslinfo_t* info,
                                            cef_callback_t* callback) -> int {
      TestClient* me = Me(h);
      Release(info);
      const bool accept = me->certificate_mode_.load() != kRefuseCertificateErrors;
      if (accept) callback->cont(callback);
      Release(callback);
      if (accept)
        me->Record(b, "certificate_error:" + std::to_string(code));
      else
        Release(b);
      return accept ? 1 : 0;
    };
    request_->api.on_select_client_certificate =
        [](cef_request_handler_t* h, cef_browser_t* b, int is_proxy, const cef_string_t* host, int port,
           size_t count, cef_x509certificate_t* const* certificates,
           cef_select_client_certificate_callback_t* callback) -> int {
      TestClient* me = Me(h);
      const int mode = me->certificate_mode_.load();
      std::string line = "client_certificate:" + std::to_string(is_proxy) + ":" + Utf8(host) + ":" +
                         std::to_string(port) + ":" + std::to_string(count);
      for (size_t i = 0; i < count; ++i) line += ":" + Describe(certificates[i]);
      if (mode == kChooseClientCertificate || mode == kChooseNoClientCertificate) {
        cef_x509certificate_t* chosen = nullptr;
        if (mode == kChooseClientCertificate && count > 0) {
          chosen = certificates[0];
          chosen->base.add_ref(&chosen->base);
        }
        callback->select(callback, chosen);
      }
      for (size_t i = 0; i < count; ++i) Release(certificates[i]);
      Release(callback);
      me->Record(b, line);
      return mode == kLeaveClientCertificateToEngine ? 0 : 1;
    };
    // Storage quota: recorded and granted.
    request_->api.on_quota_request = [](cef_request_handler_t* h, cef_browser_t* b, const cef_string_t*,
                                        int64 new_size, cef_callback_t* callback) -> int {
      callback->cont(callback);
      Release(callback);
      Me(h)->Record(b, "quota:" + std::to_string(new_size));
      return 1;
    };
    client_->api.get_render_handler = [](cef_client_t* c) -> cef_render_handler_t* {
      TestClient* me = Me(c);
      if (!me->render_) return nullptr;
      me->render_->base.add_ref(&me->render_->base);
      return me->render_;
    };
    client_->api.get_dialog_handler = [](cef_client_t* c) -> cef_dialog_handler_t* {
      TestClient* me = Me(c);
      std::lock_guard lock(me->mutex_);
      return me->files_to_choose_.empty() ? nullptr : me->files_->Share();
    };
    files_->api.on_file_dialog = [](cef_dialog_handler_t* h, cef_browser_t* b, cef_file_dialog_mode_t mode,
                                    const cef_string_t*, const cef_string_t*, cef_string_list_t,
                                    cef_file_dialog_callback_t* callback) -> int {
      TestClient* me = Me(h);
      std::vector<std::string> paths;
      {
        std::lock_guard lock(me->mutex_);
        paths = me->files_to_choose_;
      }
      cef_string_list_t list = cef_string_list_alloc();
      for (const auto& path : paths) {
        U16 p(path);
        cef_string_t p_v = p.View();
        cef_string_list_append(list, &p_v);
      }
      callback->cont(callback, list);
      cef_string_list_free(list);
      Release(callback);
      me->Record(b, "file_dialog:" + std::to_string(mode));
      return 1;
    };
    client_->api.get_find_handler = [](cef_client_t* c) -> cef_find_handler_t* {
      return Me(c)->find_->Share();
    };
    find_->api.on_find_result = [](cef_find_handler_t* h, cef_browser_t* b, int, int count, const cef_rect_t*,
                                   int active, int final_update) {
      Me(h)->Record(b, "find:" + std::to_string(count) + ":" + std::to_string(active) + ":" +
                           std::to_string(final_update));
    };
    request_->api.on_render_process_terminated = [](cef_request_handler_t* h, cef_browser_t* b,
                                                    cef_termination_status_t status) {
      Me(h)->Record(b, "renderer_terminated:" + std::to_string(status));
    };
    request_->api.get_resource_request_handler =
        [](cef_request_handler_t* h, cef_browser_t* b, cef_frame_t* f, cef_request_t* request, int, int,
           const cef_string_t*, int*) -> cef_resource_request_handler_t* {
      Release(request);
      Release(f);
      Release(b);
      return Me(h)->resource_->Share();
    };
    resource_->api.on_before_resource_load = [](cef_resource_request_handler_t* h, cef_browser_t* b,
                                                cef_frame_t* f, cef_request_t* request,
                                                cef_callback_t* callback) -> cef_return_value_t {
      TestClient* me = Me(h);
      const int mode = me->request_mode_.load();
      std::string line = "resource:" + TakeUserFree(request->get_url(request)) + "|" + Headers(request);
      if (mode == kRewriteRequests) {
        U16 name("X-Tmx"), one("1"), agent("User-Agent"), test_agent("TmxTest/1"), referrer(me->Referrer());
        cef_string_t n = name.View(), o = one.View(), a = agent.View(), t = test_agent.View(),
                     r = referrer.View();
        request->set_header_by_name(request, &n, &o, 1);
        request->set_header_by_name(request, &a, &t, 1);
        request->set_referrer(request, &r, REFERRER_POLICY_DEFAULT);
      }
      Release(request);
      Release(f);
      me->Record(b, line);
      if (mode == kContinueResourcesLater || mode == kCancelResourcesLater) {
        // Answered later from a task on the UI thread, as a program that asks elsewhere first.
        PostAnswer(callback, mode == kContinueResourcesLater);
        return RV_CONTINUE_ASYNC;
      }
      Release(callback);
      return mode == kCancelResources ? RV_CANCEL : RV_CONTINUE;
    };
  }

  // "subject|issuer|organizations|serial bytes|valid span|DER|PEM" of a certificate handed over.
  static std::string Describe(cef_x509certificate_t* c) {
    cef_x509cert_principal_t* subject = c->get_subject(c);
    cef_x509cert_principal_t* issuer = c->get_issuer(c);
    std::string text = TakeUserFree(subject->get_display_name(subject)) + "|" +
                       TakeUserFree(issuer->get_common_name(issuer)) + "|";
    cef_string_list_t names = cef_string_list_alloc();
    subject->get_organization_names(subject, names);
    for (size_t i = 0; i < cef_string_list_size(names); ++i) {
      cef_string_t name{};
      cef_string_list_value(names, i, &name);
      text += Utf8(&name) + ";";
      cef_string_utf16_clear(&name);
    }
    cef_string_list_free(names);
    Release(subject);
    Release(issuer);
    cef_binary_value_t* serial = c->get_serial_number(c);
    cef_binary_value_t* der = c->get_derencoded(c);
    cef_binary_value_t* pem = c->get_pemencoded(c);
    std::string pem_start(27, '\0');
    pem_start.resize(pem->get_data(pem, pem_start.data(), pem_start.size(), 0));
    text += "|" + std::to_string(serial->get_size(serial)) + "|" +
            (c->get_valid_start(c).val < c->get_valid_expiry(c).val ? "span" : "no-span") + "|" +
            (der->get_size(der) > 100 ? "der" : "no-der") + "|" + pem_start;
    Release(serial);
    Release(der);
    Release(pem);
    return text;
  }

  // Posts a task to the UI thread that continues or cancels the resource, then lets go of the callback.
  static void PostAnswer(cef_callback_t* callback, bool go_on) {
    using TaskS = Counted<cef_task_t>;
    TaskS* task = TaskS::Make(callback);
    task->api.execute = go_on ? [](cef_task_t* self) {
      auto* cb = static_cast<cef_callback_t*>(TaskS::Of(self)->owner);
      cb->cont(cb);
    }
                              : [](cef_task_t* self) {
                                  auto* cb = static_cast<cef_callback_t*>(TaskS::Of(self)->owner);
                                  cb->cancel(cb);
                                };
    task->api.base.release = [](cef_base_ref_counted_t* b) -> int {
      TaskS* me = TaskS::Of(b);
      int left = me->refs.fetch_sub(1) - 1;
      if (left == 0) {
        Release(static_cast<cef_callback_t*>(me->owner));
        delete me;
      }
      return left;
    };
    cef_post_task(TID_UI, &task->api);
  }

  // "Name=value;" for each header of the request.
  static std::string Headers(cef_request_t* request) {
    cef_string_multimap_t map = cef_string_multimap_alloc();
    request->get_header_map(request, map);
    std::string text;
    for (size_t i = 0; i < cef_string_multimap_size(map); ++i) {
      cef_string_t key{}, value{};
      cef_string_multimap_key(map, i, &key);
      cef_string_multimap_value(map, i, &value);
      text += Utf8(&key) + "=" + Utf8(&value) + ";";
      cef_string_utf16_clear(&key);
      cef_string_utf16_clear(&value);
    }
    cef_string_multimap_free(map);
    return text;
  }

  template <class S>
  static TestClient* Me(S* s) {
    return static_cast<TestClient*>(Counted<S>::Of(s)->owner);
  }

  // Nothing of this object is touched once the line is in: a waiting test may destroy it right away.
  void Record(cef_browser_t* browser, const std::string& line) {
    bool on_ui = cef_currently_on(TID_UI) != 0;
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard lock(mutex_);
      if (browser && line == "after_created" && !browser_) {
        browser_ = browser;  // kept for the test
        browser = nullptr;
      }
      threads_.push_back(std::this_thread::get_id());
      if (!on_ui) all_on_ui_.store(false);
      lines_.push_back(line);
      hook = line_hook_;
      cv_.notify_all();
    }
    // Nothing of this client is used past the lock: a test that saw its line may end it now.
    Release(browser);
    if (hook) hook(line);
  }

  ClientS* client_;
  DisplayS* display_;
  LifeSpanS* life_span_;
  LoadS* load_;
  MenuS* menu_;
  DownloadS* download_;
  DialogS* dialog_;
  RequestS* request_;
  ResourceS* resource_;
  KeyboardS* keyboard_;
  FindS* find_;
  FilesS* files_;
  std::vector<std::string> files_to_choose_;
  cef_render_handler_t* render_ = nullptr;
  std::atomic<int> dialog_mode_{kNoDialogHandler};
  std::atomic<int> request_mode_{kNoRequestHandler};
  std::atomic<int> certificate_mode_{kRefuseCertificateErrors};
  std::string referrer_ = "https://referrer.test/";
  std::atomic<int> menu_mode_{kNoMenuHandler};
  std::function<void(const std::string&)> line_hook_;
  cef_run_context_menu_callback_t* menu_callback_ = nullptr;
  cef_before_download_callback_t* download_callback_ = nullptr;
  std::string download_dir_ = "/tmp/";
  std::atomic<int> download_mode_{kNoDownloadHandler};
  std::atomic<bool> cancel_sent_{false};
  std::atomic<bool> allow_popups_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  std::vector<std::thread::id> threads_;
  std::atomic<bool> all_on_ui_{true};
  std::atomic<bool> delay_close_{false};
  std::atomic<bool> throw_on_title_{false};
  std::atomic<bool> watch_progress_{false};
  int browser_id_ = 0;
  std::thread::id ui_thread_;
  cef_browser_t* browser_ = nullptr;
  cef_process_message_t* message_ = nullptr;
};

// ---- The render side of the program: an application whose render-process handler is the test's ----

// What the render-process handler of RenderApp saw: "render:<source>:<name>:<read-only>:<later or
// reentrant>:<ui or off-ui>" per message, and "shared:<size>:<wrong bytes>" for a shared-memory one
// (bytes i % 251 expected). Any other message is answered to the browser side with a copy.
class RenderSide {
 public:
  void Add(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::atomic<bool> sending{false};  // a send is running: a delivery now would be re-entrant

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};
inline RenderSide& Render() {
  static RenderSide side;
  return side;
}

inline cef_render_process_handler_t* NewRenderHandler() {
  auto* h = Counted<cef_render_process_handler_t>::Make(nullptr);
  h->api.on_process_message_received = [](cef_render_process_handler_t*, cef_browser_t* browser, cef_frame_t* frame,
                                          cef_process_id_t source, cef_process_message_t* message) -> int {
    RenderSide& side = Render();
    const std::string name = TakeUserFree(message->get_name(message));
    side.Add("render:" + std::to_string(source) + ":" + name + ":" +
                         std::to_string(message->is_read_only(message)) + ":" +
                         (side.sending ? "reentrant" : "later") + ":" + (cef_currently_on(TID_UI) ? "ui" : "off-ui"));
    if (cef_shared_memory_region_t* region = message->get_shared_memory_region(message)) {
      const auto* bytes = static_cast<const unsigned char*>(region->memory(region));
      size_t wrong = 0;
      for (size_t i = 0; i < region->size(region); ++i) wrong += bytes[i] != static_cast<unsigned char>(i % 251);
      side.Add("shared:" + std::to_string(region->size(region)) + ":" + std::to_string(wrong));
      Release(region);
    } else {
      // The answer goes back to the browser side with a writable copy of the arguments.
      cef_process_message_t* answer = message->copy(message);
      side.sending = true;
      frame->send_process_message(frame, PID_BROWSER, answer);
      side.sending = false;
    }
    Release(message);
    Release(frame);
    Release(browser);
    return 1;
  };
  return &h->api;
}

struct RenderApp {
  using S = Counted<cef_app_t>;
  static cef_app_t* Make() {
    S* app = S::Make(nullptr);
    app->owner = NewRenderHandler();
    app->api.get_render_process_handler = [](cef_app_t* self) -> cef_render_process_handler_t* {
      auto* handler = static_cast<cef_render_process_handler_t*>(S::Of(self)->owner);
      handler->base.add_ref(&handler->base);
      return handler;
    };
    app->api.base.release = [](cef_base_ref_counted_t* b) -> int {
      S* me = S::Of(b);
      const int left = me->refs.fetch_sub(1) - 1;
      if (left == 0) {
        Release(static_cast<cef_render_process_handler_t*>(me->owner));
        delete me;
      }
      return left;
    };
    return &app->api;
  }
};

// Closes the browser with force, waits for on_before_close (pumping with `pump` when given) and lets go
// of the test's reference; false when the close never came.
inline bool CloseAndRelease(TestClient& client, cef_browser_t* browser,
                            const std::function<void()>& pump = nullptr) {
  cef_browser_host_t* host = browser->get_host(browser);
  host->close_browser(host, 1);
  const bool closed = client.WaitFor("before_close", pump);
  Release(host);
  Release(browser);
  return closed;
}

// Loads `url` in the browser's main frame.
inline void Load(cef_browser_t* browser, const std::string& url) {
  cef_frame_t* frame = browser->get_main_frame(browser);
  U16 address(url);
  cef_string_t address_v = address.View();
  frame->load_url(frame, &address_v);
  Release(frame);
}

// Runs `code` in the browser's main frame.
inline void RunScript(cef_browser_t* browser, const std::string& code) {
  cef_frame_t* frame = browser->get_main_frame(browser);
  U16 text(code), url("about:blank");
  cef_string_t text_v = text.View(), url_v = url.View();
  frame->execute_java_script(frame, &text_v, &url_v, 1);
  Release(frame);
}

// The settings of every test's engine: no sandbox, the engine's own threads, no log.
inline cef_settings_t TestSettings() {
  cef_settings_t settings{};
  settings.size = sizeof settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.log_severity = LOGSEVERITY_DISABLE;
  return settings;
}

inline tmx_engine_stats_t EngineStats() {
  tmx_engine_stats_t s{};
  tmx_engine_get_stats(&s);
  return s;
}

// After shut-down: the engine's structures and strings and the test's own structures are all gone.
inline void ExpectBalancedSince(const tmx_engine_stats_t& before) {
  const tmx_engine_stats_t after = EngineStats();
  EXPECT_EQ(after.live_objects, before.live_objects) << "engine structures left alive";
  EXPECT_EQ(after.live_userfree, before.live_userfree);
  EXPECT_EQ(after.bad_releases, before.bad_releases);
  EXPECT_EQ(LiveTestObjects().load(), 0);
}

}  // namespace tmx::test
