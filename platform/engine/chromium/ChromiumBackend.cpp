#include "platform/engine/chromium/ChromiumBackend.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineCommandLine.h"
#include "platform/engine/EngineHandlers.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/QtInput.h"
#include "platform/engine/QtUiBackend.h"
#include "platform/engine/chromium/ChromiumCookies.h"
#include "platform/engine/chromium/ChromiumFeatures.h"
#include "platform/engine/chromium/ChromiumDevTools.h"
#include "platform/engine/chromium/ChromiumOffscreen.h"
#include "platform/engine/chromium/ChromiumScript.h"
#include "platform/engine/chromium/ChromiumView.h"
#include "platform/engine/chromium/DevToolsClient.h"
#include "platform/engine/chromium/DevToolsFields.h"

namespace tmx::engine::chromium {

namespace {

std::u16string U16(const std::string& utf8) {
  return QString::fromUtf8(utf8).toStdU16String();
}

std::string Utf8(const std::u16string& s) {
  return QString::fromStdU16String(s).toStdString();
}

std::string SettingText(const cef_string_t& s) {
  return s.str ? QString::fromUtf16(s.str, static_cast<qsizetype>(s.length)).toStdString() : std::string();
}

// Reports the page's title as it changes: the document's title, observed in every document the page
// loads, reaches the engine through a binding (the protocol has no title event).
constexpr const char* kTitleBinding = "__tmxTitleChanged";
constexpr const char* kTitleScript = R"JS((() => {
  const report = globalThis.__tmxTitleChanged;
  if (typeof report !== 'function') return;
  let last = null;
  const check = () => {
    const title = document.title;
    if (title !== last) { last = title; report(title); }
  };
  new MutationObserver(check).observe(document, {subtree: true, childList: true, characterData: true});
  document.addEventListener('DOMContentLoaded', check);
})();)JS";

// The text of one console argument as the page's console shows it.
std::string ArgumentText(const Json& arg) {
  if (auto value = arg.find("value"); value != arg.end()) {
    if (value->is_string()) return value->get<std::string>();
    if (!value->is_null() || Field(arg, "subtype", std::string()) == "null") return value->dump();
  }
  if (auto u = arg.find("unserializableValue"); u != arg.end() && u->is_string()) return u->get<std::string>();
  if (auto d = arg.find("description"); d != arg.end() && d->is_string()) return d->get<std::string>();
  const std::string type = Field(arg, "type", std::string());
  return type == "undefined" ? "undefined" : type;
}

cef_log_severity_t SeverityOf(const std::string& type) {
  if (type == "warning") return LOGSEVERITY_WARNING;
  if (type == "error" || type == "assert") return LOGSEVERITY_ERROR;
  return LOGSEVERITY_INFO;
}

// Where a console call or an exception came from: the first frame of its stack (line 1-based).
std::pair<std::u16string, int> SourceOf(const Json& params) {
  auto stack = params.find("stackTrace");
  if (stack == params.end() || !stack->is_object()) return {u"", 0};
  auto frames = stack->find("callFrames");
  if (frames == stack->end() || !frames->is_array() || frames->empty()) return {u"", 0};
  const Json& top = frames->front();
  return {U16(Field(top, "url", std::string())), OneBased(top, "lineNumber")};
}

// The engine's code of a certificate error the protocol names ("ERR_CERT_DATE_INVALID").
cef_errorcode_t CertificateErrorCode(const std::string& name) {
  static const std::pair<const char*, int> kCodes[] = {
      {"ERR_CERT_COMMON_NAME_INVALID", -200}, {"ERR_CERT_DATE_INVALID", -201},
      {"ERR_CERT_AUTHORITY_INVALID", -202},   {"ERR_CERT_CONTAINS_ERRORS", -203},
      {"ERR_CERT_NO_REVOCATION_MECHANISM", -204}, {"ERR_CERT_UNABLE_TO_CHECK_REVOCATION", -205},
      {"ERR_CERT_REVOKED", -206},             {"ERR_CERT_INVALID", -207},
      {"ERR_CERT_WEAK_SIGNATURE_ALGORITHM", -208}, {"ERR_CERT_NON_UNIQUE_NAME", -210},
      {"ERR_CERT_WEAK_KEY", -211},            {"ERR_CERT_NAME_CONSTRAINT_VIOLATION", -212},
      {"ERR_CERT_VALIDITY_TOO_LONG", -213},
  };
  for (const auto& [text, code] : kCodes)
    if (name == text) return static_cast<cef_errorcode_t>(code);
  return ERR_CERT_INVALID;
}

bool IsMainFrame(const Json& frame) {
  return !frame.contains("parentId");
}

class ChromiumBackend;

// One browser: a page target of the child, its session, and the widget that shows it.
class ChromiumCore : public BrowserCore, public PageLink, public ChromiumPage {
 public:
  ChromiumCore(ChromiumBackend& backend, const std::shared_ptr<BrowserState>& state,
               const cef_window_info_t& window);
  ~ChromiumCore() override;

  // Makes the page target and its session; calls made before it is ready wait for it.
  void Open();
  // Takes a target the child made itself (a popup) and makes its session.
  void Attach(const std::string& target);
  const std::string& session() const override { return session_; }
  const std::string& target() const override { return target_; }
  std::shared_ptr<BrowserState> State() const override { return state_.lock(); }
  bool open() const { return !destroyed_; }
  // Open, and not being closed by the program: a page a new browser would have to show.
  bool Wanted() const {
    const auto s = state_.lock();
    return open() && s && s->phase() == BrowserState::Phase::kOpen;
  }
  const std::string& program_session() const { return program_.session(); }
  void OnEvent(const std::string& method, const Json& params);
  // The program's DevTools session on the page; a closed page reports nothing more.
  void OnProgramEvent(const std::string& method, const Json& params) {
    if (!destroyed_) program_.OnEvent(method, params);
  }
  void OnProgramDetached() {
    if (!destroyed_) program_.Detach("the page's DevTools session ended");
  }
  // The child browser ended: the page is reported ended and opened again in the next child.
  void OnBrowserLost();
  // The browser's account of the page changed (Target.targetInfoChanged): it does after each document
  // the page committed, once the browser itself has taken that commit.
  void OnTargetChanged() {
    if (!destroyed_ && navigation_ && committed_) NavigationEnded();
  }
  // The page started a drag (read off the GUI thread).
  void OnPageDrag(PageDragStart drag) {
    if (offscreen_ && !destroyed_) offscreen_->DragStarted(std::move(drag));
  }
  // An event of the page too long to be read: a drag the page started is ended.
  void OnSkipped(const std::string& method) {
    if (method == kPageDragMethod && offscreen_ && !destroyed_)
      offscreen_->DragLost("its data is longer than the " + std::to_string(kMaxMessageBytes >> 20) +
                           " MB a message of the browser may carry");
  }

  void LoadUrl(const std::u16string& url) override;
  void ExecuteJavaScript(const std::u16string& code, const std::u16string& script_url, int start_line) override;
  void GoBack() override { GoInHistory(-1); }
  void GoForward() override { GoInHistory(1); }
  void Reload(bool ignore_cache) override {
    WhenReady([this, ignore_cache] { Call("Page.reload", {{"ignoreCache", ignore_cache}}); });
  }
  void StopLoad() override {
    WhenReady([this] { Call("Page.stopLoading", Json::object()); });
  }
  void SetZoomLevel(double level) override;
  void SetFocus(bool focus) override;
  cef_window_handle_t WindowHandle() override { return reinterpret_cast<cef_window_handle_t>(view_.data()); }
  void GetSource(std::function<void(const std::u16string&)> done) override {
    EvaluateText("document.documentElement ? document.documentElement.outerHTML : ''", std::move(done));
  }
  void GetText(std::function<void(const std::u16string&)> done) override {
    EvaluateText("document.body ? document.body.innerText : ''", std::move(done));
  }
  void WasHidden(bool hidden) override;
  void SetAudioMuted(bool) override {}
  NavigationHistory History() override { return history_; }
  void PrintToPdf(const std::u16string& path, const cef_pdf_print_settings_t& settings,
                  std::function<void(bool)> done) override;
  void Find(const std::u16string& text, bool forward, bool match_case) override;
  void StopFinding(bool clear_selection) override;
  void SendDevToolsCall(int id, const std::string& method, const Json& params) override;
  bool Windowless() const override { return offscreen_ != nullptr; }
  void WasResized() override {
    if (offscreen_) offscreen_->Resize();
  }
  void Invalidate() override {
    if (offscreen_) offscreen_->Invalidate();
  }
  void SendKey(const cef_key_event_t& event) override {
    if (offscreen_) offscreen_->SendKey(event);
  }
  void SendMouseClick(const cef_mouse_event_t& event, cef_mouse_button_type_t button, bool mouse_up,
                      int click_count) override {
    if (offscreen_) offscreen_->SendMouseClick(event, button, mouse_up, click_count);
  }
  void SendMouseMove(const cef_mouse_event_t& event, bool mouse_leave) override {
    if (offscreen_) offscreen_->SendMouseMove(event, mouse_leave);
  }
  void SendMouseWheel(const cef_mouse_event_t& event, int delta_x, int delta_y) override {
    if (offscreen_) offscreen_->SendMouseWheel(event, delta_x, delta_y);
  }
  void SendTouch(const cef_touch_event_t& event) override {
    if (offscreen_) offscreen_->SendTouch(event);
  }
  void ImeSetComposition(const std::u16string& text, const std::vector<cef_composition_underline_t>&,
                         cef_range_t replacement, cef_range_t selection) override {
    if (offscreen_) offscreen_->ImeSetComposition(text, replacement, selection);
  }
  void ImeCommitText(const std::u16string& text, cef_range_t replacement, int) override {
    if (offscreen_) offscreen_->ImeCommitText(text, replacement);
  }
  void ImeFinishComposingText(bool) override {
    if (offscreen_) offscreen_->ImeFinishComposingText();
  }
  void ImeCancelComposition() override {
    if (offscreen_) offscreen_->ImeCancelComposition();
  }
  void DragEnter(const DragContents& contents, const cef_mouse_event_t& event, uint32 allowed_ops) override {
    if (offscreen_) offscreen_->DragEnter(contents, event, allowed_ops);
  }
  void DragOver(const cef_mouse_event_t& event, uint32 allowed_ops) override {
    if (offscreen_) offscreen_->DragOver(event, allowed_ops);
  }
  void DragLeave() override {
    if (offscreen_) offscreen_->DragLeave();
  }
  void Drop(const cef_mouse_event_t& event) override {
    if (offscreen_) offscreen_->Drop(event);
  }
  void DragSourceEndedAt(int x, int y, uint32 operation) override {
    if (offscreen_) offscreen_->DragSourceEndedAt(x, y, operation);
  }
  void DragSourceSystemDragEnded() override {
    if (offscreen_) offscreen_->DragSourceSystemDragEnded();
  }
  cef_v8context_t* V8Context() override { return MainV8Context(page_); }
  void VisitDom(cef_domvisitor_t* visitor) override { chromium::VisitDom(page_, visitor); }
  void Destroy() override;

  // The view's size changed, or input came: sent to the page.
  void SendViewport(int width, int height) override;
  void SendInput(const std::string& method, Json params) override {
    WhenReady([this, method, params = std::move(params)] { CallInOrder(method, params); });
  }
  void SendKeyInput(Json params, KeyLocks locks) override;
  void AckFrame(int frame_session) override { Call("Page.screencastFrameAck", {{"sessionId", frame_session}}); }
  bool KeyBeforePage(const QKeyEvent& event) override {
    auto s = state_.lock();
    return s && !destroyed_ && events::PreKeyEvent(*s, KeyEventOf(event));
  }

 private:
  void Call(const std::string& method, Json params, DevToolsClient::Reply reply = {}, int bound_ms = 30000);
  void WhenReady(std::function<void()> fn);
  // Input, in the order it came: a change of the page's lock state waits until the page has handled
  // the keys before it, and what follows it waits until the page has taken it.
  void CallInOrder(const std::string& method, Json params);
  void SendHeldInput();
  void SetUp();
  void GoInHistory(int offset);
  void RefreshHistory();
  void EvaluateText(const std::string& expression, std::function<void(const std::u16string&)> done);
  void RunScript(const std::string& code);
  void RunWaitingScripts();
  void OnContextCreated(const Json& context);
  void OnCrashed();
  void OnCertificateError(BrowserState& s, const Json& params);
  // The cookie store of the browser's request context.
  ChromiumCookies& Store();
  void ReportLoadError(const std::string& error_text, const std::string& url);
  void Navigate(const std::string& address);
  void NavigationEnded();

  ChromiumBackend& backend_;
  std::weak_ptr<BrowserState> state_;
  QPointer<ChromiumView> view_;
  std::unique_ptr<OffscreenView> offscreen_;  // a windowless browser's view instead of view_
  ProgramDevTools program_;
  std::string target_;
  std::string session_;
  bool ready_ = false;
  bool destroyed_ = false;
  std::deque<std::function<void()>> waiting_;  // calls made before the session was ready
  // The lock state the page's key events read, as last asked (none since its document began), and the
  // input not yet sent: set by a call of its own, the state could otherwise reach the page after the
  // key that carries it, or before the keys ahead of that key. A key event is answered once the page
  // has handled it, and the call that sets the state goes to the page's script by a shorter road than
  // the input: sent while a key ahead of it is on its way, it would overtake that key.
  std::optional<KeyLocks> page_locks_;
  struct HeldInput {
    std::string method;
    Json params;
    bool awaited;  // a change of the lock state: sent once the keys before it are answered, and what
                   // follows waits for its answer
  };
  std::deque<HeldInput> held_input_;
  bool awaiting_input_ = false;
  int unanswered_keys_ = 0;  // key events sent whose answer has not come
  // Scripts run in the page's main world: in its current context, or the first one after the next
  // navigation. A renderer that crashed gets no script until a navigation made a new context.
  int context_id_ = 0;
  bool accept_context_ = true;
  bool crashed_ = false;  // reported ended; until the next navigation
  std::deque<std::string> scripts_;
  std::string last_url_;  // loaded again when the child browser had to be started again
  // The load sent last, until the browser has taken its document's commit or it ended otherwise, and
  // the load asked meanwhile (the last one). The browser drops its open certificate questions whenever
  // a navigation of the page ends: a load sent while the one before is still committing would have its
  // question (and so itself) dropped when that one commits. The page reports the commit before the
  // browser has taken it.
  int navigation_ = 0;      // the number of the load sent last; 0 once it ended
  int navigations_ = 0;     // loads sent so far
  std::string committing_;  // the document of the load sent last, once the browser commits it
  bool committed_ = false;  // the page has committed that document
  std::optional<std::string> next_url_;
  bool loading_ = false;
  bool hidden_ = false;  // no frames come while the browser is hidden
  NavigationHistory history_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The page's script contexts and document as the engine's C API shows them (ChromiumScript.h).
  std::shared_ptr<PageChannel> page_ = std::make_shared<PageChannel>();
  // The context object of the view's connection to this browser.
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

class ChromiumBackend : public QtUiBackend {
 public:
  const char* Name() const override { return "chromium"; }

  bool Start(const cef_settings_t& settings, int argc, char** argv) override {
    if (!EnsureApplication(argc, argv)) return false;
    std::string cache = SettingText(settings.cache_path);
    if (cache.empty()) cache = SettingText(settings.root_cache_path);
    if (cache.empty()) {
      temporary_ = std::make_unique<QTemporaryDir>();
      cache = temporary_->path().toStdString();
    }
    profile_ = cache + "/chromium";
    QDir().mkpath(QString::fromStdString(profile_));
    agent_ = SettingText(settings.user_agent);
    if (agent_.empty()) agent_ = PlainChromeAgent(InstalledVersion());
    languages_ = SettingText(settings.accept_language_list);
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(250);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
      if (client_) client_->ExpireOverdue();
    });
    timer_->start();
    features_ = std::make_unique<ChromiumFeatures>(Link(), profile_ + "/downloads");
    return Launch();
  }

  // The child browser is given its bound to end after its pipe closes; `while_waiting` runs meanwhile,
  // once nothing of ours can run any more but the wait itself; it is not waited for past `deadline`.
  void Stop(const std::function<void()>& while_waiting, Clock::time_point deadline) override {
    DropQueuedTasks();
    timer_.reset();
    if (client_) client_->Stop(while_waiting, deadline);
    client_.reset();
    features_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ReleaseApplication();
  }

  std::unique_ptr<BrowserCore> CreateCore(const std::shared_ptr<BrowserState>& state,
                                          const cef_window_info_t& window) override {
    if (!StartAgain()) return nullptr;
    auto core = std::make_unique<ChromiumCore>(*this, state, window);
    cores_.push_back(core.get());
    core->Open();
    return core;
  }
  CookieBackend& Cookies() override { return cookies_; }
  // A context of its own is one of the child's browser contexts, kept in memory.
  std::unique_ptr<CookieBackend> NewCookieStore(const std::u16string&) override {
    return std::make_unique<ChromiumCookies>(CookieLink(), contexts_);
  }
  bool CarriesPreference(const std::u16string&) const override { return false; }
  bool CarriesDevTools() const override { return true; }
  bool CarriesPageScript() const override { return true; }
  bool ApplyPreference(ContextStorage&, const std::u16string&, const Node*, std::string& error) override {
    error = "the Chromium back end carries no request-context preference";
    return false;
  }

  DevToolsClient* client() { return client_.get(); }
  ChromiumFeatures& features() { return *features_; }
  std::weak_ptr<DevToolsClient> client_ref() { return client_; }
  void RemoveCore(ChromiumCore* core) { std::erase(cores_, core); }

 private:
  bool Launch();
  void OnEvent(const std::string& method, const Json& params, const std::string& session);
  // The page of `session` (none for an empty one).
  ChromiumCore* CoreOfSession(const std::string& session) const;
  void OnClosed();
  // A child browser runs: the one that runs, or one started now (the pages it lost open again in
  // it); false when none can be started.
  bool StartAgain();
  bool AnyPageWanted() const;
  std::vector<std::string> Arguments() const;
  BackendLink Link();
  ChromiumCookies::Link CookieLink();

  std::unique_ptr<QTemporaryDir> temporary_;
  std::string profile_, agent_, languages_;
  std::shared_ptr<DevToolsClient> client_;
  std::unique_ptr<QTimer> timer_;
  std::vector<ChromiumCore*> cores_;
  std::shared_ptr<ChromiumCookies::Registry> contexts_ = std::make_shared<ChromiumCookies::Registry>();
  ChromiumCookies cookies_{CookieLink()};
  std::unique_ptr<ChromiumFeatures> features_;
  int restarts_ = 0;
};

std::vector<std::string> ChromiumBackend::Arguments() const {
  std::vector<std::string> args = {"--headless=new",
                                   "--remote-debugging-pipe",
                                   "--user-data-dir=" + profile_,
                                   "--user-agent=" + agent_,
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--disable-background-networking",
                                   "--disable-sync",
                                   "--mute-audio",
                                   "--hide-scrollbars",
                                   // Popups are the life-span handler's to allow, as in the engine.
                                   "--disable-popup-blocking"};
  if (!languages_.empty()) args.push_back("--lang=" + languages_);
  // Chromium refuses to run its sandbox as root; the program and its tests may run as root in a
  // container, where the sandbox is unavailable anyway.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  // The engine's command line, as the program completed it, reaches the browser as its own.
  for (const auto& [name, value] : GlobalSwitches()) {
    std::string bare = name;
    while (!bare.empty() && bare.front() == '-') bare.erase(0, 1);
    if (bare.empty() || bare == "remote-debugging-port" || bare == "remote-debugging-pipe" ||
        bare == "user-data-dir" || bare == "headless")
      continue;
    args.push_back("--" + bare + (value.empty() ? "" : "=" + value));
  }
  args.push_back("about:blank");
  return args;
}

bool ChromiumBackend::Launch() {
  client_ = DevToolsClient::Make(
      [this](std::function<void()> fn) { return PostUi(std::move(fn), 0); },
      [this](const std::string& method, const Json& params, const std::string& session) {
        OnEvent(method, params, session);
      },
      [this] { OnClosed(); });
  client_->SetOnSkipped([this](const std::string& method, const std::string& session) {
    if (ChromiumCore* core = CoreOfSession(session)) core->OnSkipped(method);
  });
  client_->SetOnPageDrag([this](PageDragStart drag) {
    if (ChromiumCore* core = CoreOfSession(drag.session)) core->OnPageDrag(std::move(drag));
  });
  std::string error;
  if (!client_->Start(kProgram, Arguments(), profile_ + "/chromium.log", error)) {
    WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__, "the Chromium back end cannot start its browser: " + error);
    client_.reset();
    return false;
  }
  // Crashes of a page's renderer come as the browser's target events.
  client_->Call("Target.setDiscoverTargets", {{"discover", true}});
  cookies_.Refresh();
  features_->Started();
  for (ChromiumCookies* context : std::vector(*contexts_)) context->Started();
  return true;
}

ChromiumCookies::Link ChromiumBackend::CookieLink() {
  return {[this] { return client_.get(); },
          [this](const std::string& context) {
            if (features_) features_->ContextMade(context);
          }};
}

BackendLink ChromiumBackend::Link() {
  BackendLink link;
  link.client = [this] { return client_.get(); };
  link.page = [this](const std::string& target) -> ChromiumPage* {
    for (ChromiumCore* core : cores_)
      if (core->open() && !target.empty() && core->target() == target) return core;
    return nullptr;
  };
  link.adopt = [this](const std::shared_ptr<BrowserState>& state, const cef_window_info_t& window,
                      const std::string& target) -> std::unique_ptr<BrowserCore> {
    if (!client_) return nullptr;
    auto core = std::make_unique<ChromiumCore>(*this, state, window);
    cores_.push_back(core.get());
    core->Attach(target);
    return core;
  };
  return link;
}

ChromiumCore* ChromiumBackend::CoreOfSession(const std::string& session) const {
  for (ChromiumCore* core : cores_)
    if (!session.empty() && core->session() == session) return core;
  return nullptr;
}

void ChromiumBackend::OnEvent(const std::string& method, const Json& params, const std::string& session) {
  if (method == "Target.detachedFromTarget") {
    const std::string gone = Field(params, "sessionId", std::string());
    for (ChromiumCore* core : cores_)
      if (!gone.empty() && core->program_session() == gone) return core->OnProgramDetached();
    return;
  }
  if (method == "Target.targetCrashed") {
    const std::string target = Field(params, "targetId", std::string());
    for (ChromiumCore* core : cores_)
      if (core->target() == target) return core->OnEvent("Inspector.targetCrashed", params);
    return;
  }
  if (session.empty()) {
    if (method == "Target.targetInfoChanged") {
      const std::string target =
          Field(Field(params, "targetInfo", Json::object()), "targetId", std::string());
      for (ChromiumCore* core : cores_)
        if (!target.empty() && core->target() == target) core->OnTargetChanged();
    }
    features_->OnBrowserEvent(method, params);
    return;
  }
  for (ChromiumCore* core : cores_) {
    if (core->session() == session) {
      if (features_->OnPageEvent(*core, method, params)) return;
      return core->OnEvent(method, params);
    }
    if (core->program_session() == session) return core->OnProgramEvent(method, params);
  }
}

// The child ended without our asking (it crashed or was killed): every page is reported ended, as a
// renderer's end, and opened again in a new child. None is started for no page (one that is closing
// included: the program's close ends a stopped browser's processes meanwhile): the next page the
// program opens starts it.
void ChromiumBackend::OnClosed() {
  const bool again = AnyPageWanted();
  WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__,
           again ? "the Chromium back end's browser process ended; starting it again"
                 : "the Chromium back end's browser process ended; no page is left to start it again for");
  auto lost = client_;
  client_.reset();
  const auto cores = cores_;
  features_->BrowserLost();
  for (ChromiumCore* core : cores) core->OnBrowserLost();
  if (!again) return;
  ++restarts_;
  // A child that cannot run is not started again and again at full speed.
  const int delay = restarts_ > 3 ? 2000 : 0;
  PostUi(
      [this] {
        // The program may have closed its pages meanwhile.
        if (AnyPageWanted()) StartAgain();
      },
      delay);
}

bool ChromiumBackend::StartAgain() {
  if (client_) return true;
  if (!Launch()) return false;
  for (ChromiumCore* core : cores_) core->Open();
  return true;
}

bool ChromiumBackend::AnyPageWanted() const {
  return std::any_of(cores_.begin(), cores_.end(), [](const ChromiumCore* core) { return core->Wanted(); });
}

// ---- ChromiumCore ----

ChromiumCore::ChromiumCore(ChromiumBackend& backend, const std::shared_ptr<BrowserState>& state,
                           const cef_window_info_t& window)
    : backend_(backend), state_(state), program_(state) {
  if (window.windowless_rendering_enabled) {
    offscreen_ = std::make_unique<OffscreenView>(*this, state);
    return;
  }
  QWidget* parent = nullptr;
  if (window.parent_window) {
    auto* candidate = reinterpret_cast<QWidget*>(window.parent_window);
    if (QApplication::allWidgets().contains(candidate)) parent = candidate;
  }
  view_ = new ChromiumView(parent, *this);
  if (window.bounds.width > 0 && window.bounds.height > 0)
    view_->setGeometry(window.bounds.x, window.bounds.y, window.bounds.width, window.bounds.height);
  else if (parent)
    view_->setGeometry(parent->rect());
  else
    view_->resize(800, 600);
  std::weak_ptr<BrowserState> weak = state;
  QObject::connect(view_, &QObject::destroyed, context_.get(), [weak] {
    // The host window took the view with it.
    Runtime::Get().Post(
        TID_UI, [weak] { if (auto s = weak.lock()) WindowDestroyed(s); }, 0);
  });
  view_->show();
}

ChromiumCore::~ChromiumCore() {
  Destroy();
  backend_.RemoveCore(this);
}

void ChromiumCore::Call(const std::string& method, Json params, DevToolsClient::Reply reply, int bound_ms) {
  DevToolsClient* client = backend_.client();
  if (!client || session_.empty()) {
    if (reply) reply(Json::object(), "the page is not open");
    return;
  }
  // A reply that comes after this browser went away reaches nobody.
  if (reply) {
    reply = [alive = std::weak_ptr<bool>(alive_), reply = std::move(reply)](const Json& r, const std::string& e) {
      if (alive.lock()) reply(r, e);
    };
  }
  client->Call(method, std::move(params), session_, std::move(reply), bound_ms);
}

void ChromiumCore::WhenReady(std::function<void()> fn) {
  if (ready_) return fn();
  waiting_.push_back(std::move(fn));
}

void ChromiumCore::Open() {
  if (!backend_.client() || destroyed_) return;
  ready_ = false;
  session_.clear();
  std::weak_ptr<bool> alive = alive_;
  // The page is made in its request context's browser context, once that exists in this child.
  ChromiumCookies& store = Store();
  store.WhenMade([this, alive, own = store.own()](const std::string& context) {
    if (!alive.lock()) return;
    DevToolsClient* client = backend_.client();
    if (!client || destroyed_) return;
    if (own && context.empty())
      return WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__, "Chromium: no page: its context is gone");
    Json params = {{"url", "about:blank"}};
    if (!context.empty()) params["browserContextId"] = context;
    client->Call("Target.createTarget", params, {}, [this, alive](const Json& result, const std::string& error) {
      if (!alive.lock()) return;
      if (!error.empty()) {
        WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__, "Chromium: no page: " + error);
        return;
      }
      Attach(Field(result, "targetId", std::string()));
    });
  });
}

ChromiumCookies& ChromiumCore::Store() {
  auto s = state_.lock();
  if (s && s->context() && s->context()->storage)
    if (auto* own = dynamic_cast<ChromiumCookies*>(s->context()->storage->Cookies())) return *own;
  return static_cast<ChromiumCookies&>(backend_.Cookies());
}

void ChromiumCore::Attach(const std::string& target) {
  DevToolsClient* client = backend_.client();
  if (!client || destroyed_) return;
  target_ = target;
  std::weak_ptr<bool> alive = alive_;
  client->Call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}, {},
               [this, alive](const Json& r, const std::string& e) {
                 if (!alive.lock()) return;
                 if (!e.empty()) {
                   WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__, "Chromium: no session: " + e);
                   return;
                 }
                 session_ = Field(r, "sessionId", std::string());
                 page_->Open(backend_.client_ref(), session_, target_, state_);
                 SetUp();
               });
}

void ChromiumCore::SetUp() {
  // The page is ready once the renderer has taken every domain and the title script: a navigation the
  // browser side starts sooner could commit before them and its first console lines go unseen.
  const auto feature_calls = backend_.features().PageSetUp(*this);
  auto remaining = std::make_shared<int>(9 + static_cast<int>(feature_calls.size()));
  auto one_done = [this, remaining](const Json&, const std::string& error) {
    if (!error.empty()) WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: page set-up: " + error);
    if (--*remaining > 0) return;
    ready_ = true;
    if (view_) SendViewport(view_->width(), view_->height());
    if (offscreen_) offscreen_->Resize();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& fn : waiting) fn();
  };
  Call("Page.enable", Json::object(), one_done);
  Call("Runtime.enable", Json::object(), one_done);
  Call("Inspector.enable", Json::object(), one_done);
  Call("Runtime.addBinding", {{"name", kTitleBinding}}, one_done);
  Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kTitleScript}}, one_done);
  Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kKeyLocksScript}}, one_done);
  // An invalid certificate is put to the request handler, whose answer the request waits for.
  Call("Security.enable", Json::object(), one_done);
  Call("Security.setOverrideCertificateErrors", {{"override", true}}, one_done);
  // A windowless page's drags are the program's to run (Input.dragIntercepted), read off the GUI
  // thread; a shown page's stay the browser's own.
  if (DevToolsClient* client = backend_.client()) client->ReadPageDragsOf(session_, offscreen_ != nullptr);
  Call("Input.setInterceptDrags", {{"enabled", offscreen_ != nullptr}}, one_done);
  for (const auto& [method, params] : feature_calls) Call(method, params, one_done);
}

void ChromiumCore::PrintToPdf(const std::u16string& path, const cef_pdf_print_settings_t& settings,
                              std::function<void(bool)> done) {
  WhenReady([this, path, settings, done = std::move(done)] {
    backend_.features().PrintToPdf(*this, path, settings, done);
  });
}

void ChromiumCore::Find(const std::u16string& text, bool forward, bool match_case) {
  WhenReady([this, text, forward, match_case] { backend_.features().Find(*this, text, forward, match_case); });
}

void ChromiumCore::StopFinding(bool clear_selection) {
  WhenReady([this, clear_selection] { backend_.features().StopFinding(*this, clear_selection); });
}

void ChromiumCore::SendViewport(int width, int height) {
  if (width <= 0 || height <= 0) return;
  WhenReady([this, width, height] {
    Call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    if (hidden_) return;  // the frames start when the browser is shown
    // A windowless browser's frames are the program's pixels: lossless.
    Call("Page.startScreencast", {{"format", offscreen_ ? "png" : "jpeg"},
                                  {"quality", 80},
                                  {"maxWidth", width},
                                  {"maxHeight", height}});
  });
}

// A hidden browser's page gets no frames: the screencast stops, and starts again (with a frame of the
// page as it is now) when it is shown.
void ChromiumCore::WasHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (view_) view_->setVisible(!hidden);
  if (offscreen_) offscreen_->SetHidden(hidden);
  if (hidden) return WhenReady([this] { Call("Page.stopScreencast", Json::object()); });
  if (offscreen_) offscreen_->Resize();
  if (view_) SendViewport(view_->width(), view_->height());
}

void ChromiumCore::LoadUrl(const std::u16string& url) {
  std::string address = Utf8(url);
  if (address.find("://") == std::string::npos && address.rfind("about:", 0) != 0 &&
      address.rfind("data:", 0) != 0)
    address = (address.rfind('/', 0) == 0 ? "file://" : "http://") + address;
  last_url_ = address;
  WhenReady([this, address] { Navigate(address); });
}

void ChromiumCore::Navigate(const std::string& address) {
  if (navigation_) {
    // The load before ends first: stopped while it is still on its way (which it cannot be once it
    // commits), and the browser's answer to it, or its commit, sends this one.
    if (committing_.empty() && !next_url_) Call("Page.stopLoading", Json::object());
    next_url_ = address;
    return;
  }
  const int number = navigation_ = ++navigations_;
  committing_.clear();
  committed_ = false;
  std::weak_ptr<bool> alive = alive_;
  const auto answered = [this, alive, address, number](const Json& result, const std::string& error) {
    const std::string failed = error.empty() ? Field(result, "errorText", std::string()) : error;
    if (!failed.empty()) ReportLoadError(failed, address);
    if (!alive.lock() || number != navigation_) return;
    // The browser answers once the document's response has come: it commits that document next. A
    // download, a load within the document or one that failed commits none.
    committing_ = Field(result, "loaderId", std::string());
    if (!failed.empty() || Field(result, "isDownload", false) || committing_.empty()) NavigationEnded();
  };
  Call("Page.navigate", {{"url", address}}, answered);
}

void ChromiumCore::NavigationEnded() {
  navigation_ = 0;
  committing_.clear();
  committed_ = false;
  if (!next_url_) return;
  const std::string next = std::move(*next_url_);
  next_url_.reset();
  Navigate(next);
}

void ChromiumCore::ReportLoadError(const std::string& error_text, const std::string& url) {
  auto s = state_.lock();
  if (!s) return;
  const cef_errorcode_t code = error_text == "net::ERR_ABORTED" ? ERR_ABORTED : ERR_FAILED;
  events::LoadError(*s, code, U16(error_text), U16(url));
  if (loading_) {
    loading_ = false;
    events::LoadingStateChange(*s, false, history_.current > 0,
                               history_.current + 1 < static_cast<int>(history_.entries.size()));
  }
}

void ChromiumCore::ExecuteJavaScript(const std::u16string& code, const std::u16string&, int) {
  scripts_.push_back(Utf8(code));
  if (context_id_) RunWaitingScripts();
}

void ChromiumCore::RunScript(const std::string& code) {
  const int context = context_id_;
  Call("Runtime.evaluate", {{"expression", code}, {"contextId", context}, {"silent", true}},
       [this, code, context](const Json& result, const std::string& error) {
         if (error.empty()) {
           if (result.contains("exceptionDetails"))
             WriteLog(CEF_LOG_INFO, __FILE__, __LINE__, "Chromium: a script threw");
           return;
         }
         // The context went away before the script reached it (the page navigated meanwhile): the
         // script runs in the context that follows, as it would have had it come a moment later.
         if (context_id_ != context) {
           scripts_.push_back(code);
           if (context_id_) RunWaitingScripts();
           return;
         }
         WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: a script did not run: " + error);
       },
       120000);
}

void ChromiumCore::RunWaitingScripts() {
  auto scripts = std::move(scripts_);
  scripts_.clear();
  for (auto& script : scripts) RunScript(script);
}

void ChromiumCore::EvaluateText(const std::string& expression, std::function<void(const std::u16string&)> done) {
  WhenReady([this, expression, done = std::move(done)] {
    Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}},
         [done](const Json& result, const std::string&) {
           const Json value = Field(Field(result, "result", Json::object()), "value", Json());
           done(value.is_string() ? U16(value.get<std::string>()) : u"");
         });
  });
}

void ChromiumCore::SendKeyInput(Json params, KeyLocks locks) {
  WhenReady([this, params = std::move(params), locks] {
    if (page_locks_ != locks) {
      page_locks_ = locks;
      held_input_.push_back({"Runtime.evaluate", {{"expression", KeyLocksExpression(locks)}}, true});
    }
    held_input_.push_back({"Input.dispatchKeyEvent", params, false});
    SendHeldInput();
  });
}

void ChromiumCore::CallInOrder(const std::string& method, Json params) {
  held_input_.push_back({method, std::move(params), false});
  SendHeldInput();
}

void ChromiumCore::SendHeldInput() {
  while (!awaiting_input_ && !held_input_.empty()) {
    if (held_input_.front().awaited && unanswered_keys_ > 0) return;  // the last key's answer sends it
    HeldInput next = std::move(held_input_.front());
    held_input_.pop_front();
    if (next.awaited) {
      awaiting_input_ = true;
      Call(next.method, std::move(next.params), [this](const Json&, const std::string& error) {
        if (!error.empty()) WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: key locks: " + error);
        awaiting_input_ = false;
        SendHeldInput();
      });
    } else if (next.method == "Input.dispatchKeyEvent") {
      ++unanswered_keys_;
      Call(next.method, std::move(next.params), [this](const Json&, const std::string&) {
        if (--unanswered_keys_ == 0) SendHeldInput();
      });
    } else if (next.method == "Input.dispatchDragEvent") {
      // A drag event the browser refused, or did not answer, may leave a drag on the page that takes
      // no mouse input until it ends: said, with the browser's reason.
      const std::string type = Field(next.params, "type", std::string());
      Call(next.method, std::move(next.params), [type](const Json&, const std::string& error) {
        if (!error.empty())
          WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: a drag event (" + type + ") failed: " + error);
      });
    } else {
      Call(next.method, std::move(next.params));
    }
  }
}

void ChromiumCore::OnContextCreated(const Json& context) {
  const Json aux = Field(context, "auxData", Json::object());
  if (!Field(aux, "isDefault", false) || Field(aux, "frameId", std::string()) != target_) return;
  // A new document begins with its locks off.
  page_locks_.reset();
  if (!accept_context_) return;
  context_id_ = Field(context, "id", 0);
  MainContextCreated(page_, context_id_);
  RunWaitingScripts();
}

void ChromiumCore::OnEvent(const std::string& method, const Json& params) {
  auto s = state_.lock();
  if (!s || destroyed_) return;
  // A handler of the program may close the browser, and so free this core, before it returns (a
  // load's end injects a script whose wait runs the event loop): after each one that may, nothing
  // more of this core is touched once it has gone.
  const std::weak_ptr<bool> alive = alive_;
  const auto gone = [&alive] { return alive.expired(); };
  const auto can_back = [this] { return history_.current > 0; };
  const auto can_forward = [this] { return history_.current + 1 < static_cast<int>(history_.entries.size()); };
  if (method == "Runtime.consoleAPICalled") {
    std::string text;
    for (const Json& arg : Field(params, "args", Json::array())) {
      if (!text.empty()) text += ' ';
      text += ArgumentText(arg);
    }
    auto [source, line] = SourceOf(params);
    events::ConsoleMessage(*s, SeverityOf(Field(params, "type", std::string())), U16(text), source, line);
  } else if (method == "Runtime.exceptionThrown") {
    const Json details = Field(params, "exceptionDetails", Json::object());
    std::string text = Field(details, "text", std::string("Uncaught"));
    const std::string description = Field(Field(details, "exception", Json::object()), "description", std::string());
    if (!description.empty()) text += " " + description.substr(0, description.find('\n'));
    events::ConsoleMessage(*s, LOGSEVERITY_ERROR, U16(text), U16(Field(details, "url", std::string())),
                           OneBased(details, "lineNumber"));
    UncaughtException(page_, details);
  } else if (method == "Runtime.bindingCalled") {
    if (Field(params, "name", std::string()) == kTitleBinding)
      events::TitleChange(*s, U16(Field(params, "payload", std::string())));
    else
      BindingCalled(page_, params);
  } else if (method == "Runtime.executionContextCreated") {
    OnContextCreated(Field(params, "context", Json::object()));
  } else if (method == "Runtime.executionContextsCleared") {
    context_id_ = 0;
    ContextGone(page_, 0);
  } else if (method == "Runtime.executionContextDestroyed") {
    if (Field(params, "executionContextId", -1) == context_id_) context_id_ = 0;
    ContextGone(page_, Field(params, "executionContextId", -1));
  } else if (method == "Page.frameStartedLoading") {
    if (Field(params, "frameId", std::string()) != target_ || loading_) return;
    loading_ = true;
    events::LoadingStateChange(*s, true, can_back(), can_forward());
    if (gone()) return;
    events::LoadingProgress(*s, 0.0);
    if (gone()) return;
    events::LoadStart(*s, TT_EXPLICIT);
  } else if (method == "Page.domContentEventFired") {
    // The protocol tells no finer progress than the document's steps: parsed is half way.
    if (loading_) events::LoadingProgress(*s, 0.5);
  } else if (method == "Page.frameStoppedLoading") {
    if (Field(params, "frameId", std::string()) != target_) return;
    // A load being committed that the page stopped commits nothing.
    if (navigation_ && !committing_.empty() && !committed_) NavigationEnded();
    if (!loading_) return;
    loading_ = false;
    events::LoadingProgress(*s, 1.0);
    if (gone()) return;
    events::LoadEnd(*s, 200);
    if (gone()) return;
    events::LoadingStateChange(*s, false, can_back(), can_forward());
    if (gone()) return;
    RefreshHistory();
    Store().Refresh();
  } else if (method == "Page.frameNavigated") {
    const Json frame = Field(params, "frame", Json::object());
    if (!IsMainFrame(frame)) return;
    if (navigation_ && Field(frame, "loaderId", std::string()) == committing_) committed_ = true;
    accept_context_ = true;
    crashed_ = false;
    page_->SetCrashed(false);
    last_url_ = Field(frame, "url", std::string()) + Field(frame, "urlFragment", std::string());
    events::AddressChange(*s, U16(last_url_));
  } else if (method == "Page.navigatedWithinDocument") {
    if (Field(params, "frameId", std::string()) != target_) return;
    last_url_ = Field(params, "url", std::string());
    events::AddressChange(*s, U16(last_url_));
  } else if (method == kPageDragMethod) {
    // The browser writes a message's method first, and the pipe reads a page's drag by that; one that
    // came otherwise is not read, but the page's drag is ended all the same.
    if (offscreen_) offscreen_->DragLost("its message does not name its method first");
  } else if (method == "Page.screencastFrame") {
    if (view_) view_->ShowFrame(params);
    if (!gone() && offscreen_) offscreen_->ShowFrame(params);
  } else if (method == "Page.javascriptDialogOpening") {
    const std::string type = Field(params, "type", std::string());
    const cef_jsdialog_type_t kind = type == "confirm"  ? JSDIALOGTYPE_CONFIRM
                                     : type == "prompt" ? JSDIALOGTYPE_PROMPT
                                                        : JSDIALOGTYPE_ALERT;
    std::weak_ptr<bool> alive = alive_;
    events::JsDialog(*s, kind, U16(Field(params, "url", std::string())), U16(Field(params, "message", std::string())),
                     U16(Field(params, "defaultPrompt", std::string())),
                     [this, alive](bool success, const std::u16string& input) {
                       Runtime::Get().RunOnUi([this, alive, success, input] {
                         if (!alive.lock()) return;
                         Call("Page.handleJavaScriptDialog", {{"accept", success}, {"promptText", Utf8(input)}});
                       });
                     });
  } else if (method == "Security.certificateError") {
    OnCertificateError(*s, params);
  } else if (method == "Inspector.targetCrashed") {
    if (crashed_) return;  // the page's session and the browser both report it
    OnCrashed();
    events::RenderProcessTerminated(*s, TS_PROCESS_CRASHED);
    // What the crash ended commits nothing: a load asked meanwhile goes.
    if (!gone() && next_url_) NavigationEnded();
  }
}

void ChromiumCore::OnCertificateError(BrowserState& s, const Json& params) {
  const int64_t event = Field<int64_t>(params, "eventId", 0);
  const cef_errorcode_t code = CertificateErrorCode(Field(params, "errorType", std::string()));
  std::weak_ptr<bool> alive = alive_;
  // The program's answer may come later and on any thread; the request waits for it in the browser.
  events::CertificateError(s, code, U16(Field(params, "requestURL", std::string())), [this, alive, event](bool go_on) {
    Runtime::Get().RunOnUi([this, alive, event, go_on] {
      if (!alive.lock()) return;
      Call("Security.handleCertificateError", {{"eventId", event}, {"action", go_on ? "continue" : "cancel"}});
    });
  });
}

void ChromiumCore::OnCrashed() {
  crashed_ = true;
  context_id_ = 0;
  ContextGone(page_, 0);
  page_->SetCrashed(true);
  accept_context_ = false;  // the next context that counts follows a navigation
  loading_ = false;
  navigation_ = 0;
  committing_.clear();
  committed_ = false;
}

void ChromiumCore::OnBrowserLost() {
  OnCrashed();
  next_url_.reset();  // the last address is loaded in the new browser
  program_.Detach("the browser process ended");
  page_->Close();
  ready_ = false;
  session_.clear();
  target_.clear();
  // What the program asks meanwhile waits for the page in the new browser, which loads the last address.
  if (!last_url_.empty()) LoadUrl(U16(last_url_));
  if (auto s = state_.lock()) events::RenderProcessTerminated(*s, TS_PROCESS_CRASHED);
}

void ChromiumCore::RefreshHistory() {
  Call("Page.getNavigationHistory", Json::object(), [this](const Json& result, const std::string& error) {
    if (!error.empty()) return;
    NavigationHistory h;
    for (const Json& e : Field(result, "entries", Json::array())) {
      NavigationEntryData d;
      d.url = U16(Field(e, "url", std::string()));
      d.display_url = d.url;
      d.original_url = U16(Field(e, "userTypedURL", std::string()));
      d.title = U16(Field(e, "title", std::string()));
      d.http_status = 200;
      h.entries.push_back(std::move(d));
    }
    h.current = h.entries.empty() ? -1 : Field(result, "currentIndex", -1);
    history_ = std::move(h);
  });
}

void ChromiumCore::GoInHistory(int offset) {
  WhenReady([this, offset] {
    Call("Page.getNavigationHistory", Json::object(), [this, offset](const Json& result, const std::string& error) {
      if (!error.empty()) return;
      const Json entries = Field(result, "entries", Json::array());
      const int index = Field(result, "currentIndex", -1) + offset;
      if (index < 0 || index >= static_cast<int>(entries.size())) return;
      Call("Page.navigateToHistoryEntry", {{"entryId", Field(entries[index], "id", 0)}});
    });
  });
}

void ChromiumCore::SetZoomLevel(double level) {
  // The engine's zoom level is the logarithm of the zoom factor to base 1.2; the page's CSS zoom carries it.
  const double factor = std::clamp(std::pow(1.2, level), 0.25, 5.0);
  WhenReady([this, factor] {
    Call("Emulation.setPageScaleFactor", {{"pageScaleFactor", factor}});
  });
}

void ChromiumCore::SetFocus(bool focus) {
  if (view_) focus ? view_->setFocus() : view_->clearFocus();
  WhenReady([this, focus] { Call("Emulation.setFocusEmulationEnabled", {{"enabled", focus}}); });
}

void ChromiumCore::SendDevToolsCall(int id, const std::string& method, const Json& params) {
  WhenReady([this, id, method, params] {
    if (DevToolsClient* client = backend_.client()) program_.Send(*client, target_, id, method, params);
  });
}

void ChromiumCore::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  ContextGone(page_, 0);
  page_->Close();
  waiting_.clear();
  scripts_.clear();
  context_.reset();
  if (backend_.client()) {
    backend_.features().CloseTarget(target_);
    backend_.client()->ReadPageDragsOf(session_, false);
  }
  if (view_) {
    view_->Detach();
    view_->hide();
    view_->deleteLater();
  }
  view_ = nullptr;
  alive_.reset();
}

}  // namespace

// ---- choosing and starting ----

namespace {

// How long `chromium --version` may take to answer: it answers in well under a second, but loading the
// browser's program on a busy machine can take several.
constexpr int kVersionBoundMs = 20000;

// Where the answer is kept between runs: the user's cache folder.
std::string VersionCacheFile() {
  const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
  const QByteArray home = qgetenv("HOME");
  if (!xdg.isEmpty()) return xdg.toStdString() + "/tramontix/chromium-version";
  return home.isEmpty() ? std::string() : home.toStdString() + "/.cache/tramontix/chromium-version";
}

}  // namespace

const std::string& InstalledVersion() {
  // Asked on the GUI thread at start: once per installed binary, its answer kept on disk, so a start
  // waits for the browser's program (within the bound) only after it was installed or updated.
  static const std::string version =
      ::access(kProgram, X_OK) == 0 ? ProgramVersion(kProgram, VersionCacheFile(), kVersionBoundMs) : std::string();
  return version;
}

std::string PlainChromeAgent(const std::string& version) {
  const std::string major = version.substr(0, version.find('.'));
  return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" +
         (major.empty() ? std::string("0") : major) + ".0.0.0 Safari/537.36";
}

std::unique_ptr<Backend> MakeBackend() {
  return std::make_unique<ChromiumBackend>();
}

}  // namespace tmx::engine::chromium
