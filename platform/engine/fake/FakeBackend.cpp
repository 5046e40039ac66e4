// The fake back end for unit tests: no Chromium. Its UI thread is a thread of its own, so every
// handler call reaches the program on a thread that is not the program's; pages, titles and console
// lines are scripted by the test (tmx_fake_* in capi/EngineCApi.h).
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineHandlers.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/fake/FakeMediaRouter.h"

namespace tmx::engine {

namespace {

// One console line that a page prints when it loads. LoadPage replaces an empty source with the
// page's own address, so a test may leave the source out.
struct ScriptedLine {
  cef_log_severity_t level = LOGSEVERITY_INFO;
  std::u16string source;
  int line = 0;
  std::u16string text;
};

struct ScriptedPage {
  std::u16string title;
  std::vector<ScriptedLine> console;
};

// What the tests have scripted and what the scripts have done, one set for the whole process and
// shared by all its browsers. Nothing in this file clears it, so pages and counts carry over from
// one test to the next; a test that counts runs has to compare with the count it read before.
struct FakeScript {
  // Guards the fields below. Tests write them on their own threads while the fake's UI thread
  // reads them. It is not recursive, so it must be released before a handler is called: a handler
  // that asked for the history or added a page would lock it again and hang.
  std::mutex mutex;
  std::map<std::u16string, ScriptedPage> pages;
  size_t executed_scripts = 0;
  std::map<std::string, size_t> runs;  // how often each script's text (UTF-8) ran
};

FakeScript& Script() {
  // Built on the first call, whichever thread makes it; the language lets only one thread build a
  // local static while the others wait.
  static FakeScript script;
  return script;
}

// "level|source|line|text"; a line without separators is an information line with that text.
ScriptedLine ParseScriptedLine(const std::string& encoded) {
  ScriptedLine line;
  std::vector<std::string> parts;
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t bar = encoded.find('|', start);
    if (bar == std::string::npos) break;
    parts.push_back(encoded.substr(start, bar - start));
    start = bar + 1;
  }
  // With one or two bars the line counts as plain text too, and the whole input is kept: "x|y"
  // becomes the text "x|y", and nothing of it is taken for a level.
  if (parts.size() != 3) {
    line.text = FromUtf8(encoded);
    return line;
  }
  // A level that is not a number reads as 0, as atoi gives it; no range is checked.
  line.level = static_cast<cef_log_severity_t>(std::atoi(parts[0].c_str()));
  line.source = FromUtf8(parts[1]);
  line.line = std::atoi(parts[2].c_str());
  line.text = FromUtf8(encoded.substr(start));
  return line;
}

// One statement of the small script language the fake understands.
struct Statement {
  enum Kind { kConsole, kTitle, kDialog } kind;
  cef_log_severity_t level;
  std::u16string text;
  cef_jsdialog_type_t dialog = JSDIALOGTYPE_ALERT;
};

// Takes the backslashes out of a quoted text. "\n" and "\t" become a line feed and a tab; before
// any other character the backslash is just dropped, which covers quotes and the backslash itself.
// A backslash at the very end has nothing to escape and stays.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Finds the statements by pattern, wherever they stand in the code, and returns them in the order
// of the text. Nothing is evaluated: an alert inside a branch that would not be taken is found as
// well, and code with no known statement gives an empty list. Arguments have to be quoted
// literals; a variable or a joined string does not match.
std::vector<Statement> ParseScript(const std::string& code) {
  // Groups the branches below rely on: 1 is the console method with its text in 2 or 3, 4 or 5 is
  // the title, 6 is the dialog's name with its text in 7 or 8. The first of each pair is the
  // double-quoted form, the second the single-quoted one. A new group in the middle shifts the
  // numbers after it. The pattern is static because compiling it is slow.
  static const std::regex kStatement(
      R"re(console\.(log|info|warn|error|debug)\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)')\s*\)|document\.title\s*=\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)')|\b(alert|confirm|prompt)\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'))re");
  std::vector<Statement> out;
  for (std::sregex_iterator it(code.begin(), code.end(), kStatement), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      std::string method = m[1].str();
      cef_log_severity_t level = method == "warn"    ? LOGSEVERITY_WARNING
                                 : method == "error" ? LOGSEVERITY_ERROR
                                 : method == "debug" ? LOGSEVERITY_VERBOSE
                                                     : LOGSEVERITY_INFO;
      // The group that matched tells which quotes were used; an empty text still counts as
      // matched, so the test is on matched and not on the length.
      out.push_back({Statement::kConsole, level, FromUtf8(Unescape(m[2].matched ? m[2].str() : m[3].str()))});
    } else if (m[6].matched) {
      const std::string kind = m[6].str();
      // The pattern stops after the first argument, so a prompt's second one, its default answer,
      // is not read: prompt("Name?", "Ana") gives just "Name?".
      out.push_back({Statement::kDialog, LOGSEVERITY_INFO,
                     FromUtf8(Unescape(m[7].matched ? m[7].str() : m[8].str())),
                     kind == "confirm"  ? JSDIALOGTYPE_CONFIRM
                     : kind == "prompt" ? JSDIALOGTYPE_PROMPT
                                        : JSDIALOGTYPE_ALERT});
    } else {
      out.push_back(
          {Statement::kTitle, LOGSEVERITY_INFO, FromUtf8(Unescape(m[4].matched ? m[4].str() : m[5].str()))});
    }
  }
  return out;
}

// One fake browser's engine side. It keeps the list of addresses visited and a position in it,
// turns loads and scripts into the events a real page would cause, and writes the program's input
// down as text. The program's handlers are reached through the functions in events.
class FakeCore : public BrowserCore {
 public:
  explicit FakeCore(std::weak_ptr<BrowserState> state) : state_(std::move(state)) {}

  void LoadUrl(const std::u16string& url) override {
    // Drops the entries after the current one, as a browser does when a new address is opened
    // after going back. With A, B, C and position 1, loading D cuts the list to A, B and leaves A,
    // B, D at position 2. While the list is empty, position_ + 1 is 1 and exceeds the size, so the
    // size 0 is used and no blank entry appears.
    history_.resize(position_ + 1 > history_.size() ? history_.size() : position_ + 1);
    history_.push_back(url);
    position_ = history_.size() - 1;
    Navigate(TT_EXPLICIT);
  }

  void ExecuteJavaScript(const std::u16string& code, const std::u16string& script_url,
                         int start_line) override {
    auto s = state_.lock();
    if (!s) return;
    {
      // Counts the run before any statement acts, so a handler that reads the counters already
      // sees it. The lock ends with this block, ahead of the events below.
      std::lock_guard lock(Script().mutex);
      ++Script().executed_scripts;
      ++Script().runs[ToUtf8(code)];
    }
    for (const Statement& st : ParseScript(ToUtf8(code))) {
      if (st.kind == Statement::kConsole) {
        // Each line is reported with the script's start line, not the line inside the script where
        // the statement stands.
        events::ConsoleMessage(*s, st.level, st.text, script_url, start_line);
      } else if (st.kind == Statement::kDialog) {
        // The script goes on whatever the answer is (and whenever it comes).
        events::JsDialog(*s, st.dialog, s->page().url, st.text, u"", [](bool, const std::u16string&) {});
      } else {
        events::TitleChange(*s, st.text);
      }
    }
  }

  // The fake opens no window: its developer tools are only marked open.
  bool ShowDevTools(const cef_window_info_t&) override { return true; }

  void GoBack() override {
    // The first entry has nothing before it. Without this test position_, which is unsigned, would
    // wrap to a huge index.
    if (position_ == 0 || history_.empty()) return;
    --position_;
    Navigate(static_cast<cef_transition_type_t>(TT_EXPLICIT | TT_FORWARD_BACK_FLAG));
  }

  void GoForward() override {
    // Adding one to the position, and not taking one from the size, keeps the comparison right for
    // an empty list, where size minus one would wrap.
    if (position_ + 1 >= history_.size()) return;
    ++position_;
    Navigate(static_cast<cef_transition_type_t>(TT_EXPLICIT | TT_FORWARD_BACK_FLAG));
  }

  void Reload(bool) override {
    // Navigate reads the entry at position_, so an empty list has to be turned away here. The flag
    // passed in makes no difference to the fake.
    if (!history_.empty()) Navigate(TT_RELOAD);
  }

  void GetSource(std::function<void(const std::u16string&)> done) override {
    auto s = state_.lock();
    // Answers before it returns. The page's markup is made up on the spot around its current
    // title; once the browser's state is gone the answer is an empty text.
    done(s ? u"<html><head><title>" + s->page().title + u"</title></head><body></body></html>" : u"");
  }

  void GetText(std::function<void(const std::u16string&)> done) override { done(u""); }

  // The pages loaded, with their scripted titles; a page the script does not know failed (status 0).
  NavigationHistory History() override {
    NavigationHistory h;
    std::lock_guard lock(Script().mutex);
    for (const std::u16string& url : history_) {
      NavigationEntryData e;
      e.url = e.display_url = e.original_url = url;
      // Titles are looked up at the time of the call, so scripting a page again changes the title
      // shown for visits already made.
      auto it = Script().pages.find(url);
      if (it != Script().pages.end()) {
        e.title = it->second.title.empty() ? url : it->second.title;
        e.http_status = 200;
      }
      h.entries.push_back(std::move(e));
    }
    // -1 stands for no current entry, since position_ is 0 for an empty list as well as for a list
    // standing at its first page.
    h.current = history_.empty() ? -1 : static_cast<int>(position_);
    return h;
  }

  void Destroy() override {}

  // The program's input, as lines the tests read back (tmx_fake_input_log).
  void WasResized() override { Record("WasResized"); }
  void WasHidden(bool hidden) override { Record("WasHidden", hidden); }
  void NotifyScreenInfoChanged() override { Record("NotifyScreenInfoChanged"); }
  void SendExternalBeginFrame() override { Record("SendExternalBeginFrame"); }
  void SetFocus(bool focus) override { Record("SetFocus", focus); }
  void SetAccessibilityState(cef_state_t state) override { Record("SetAccessibilityState", state); }
  void SendKey(const cef_key_event_t& e) override {
    // The character goes in as a number, so the line stays readable for control characters too.
    Record("SendKey", e.type, e.windows_key_code, static_cast<int>(e.character), e.modifiers);
  }
  void SendMouseClick(const cef_mouse_event_t& e, cef_mouse_button_type_t button, bool mouse_up,
                      int click_count) override {
    Record("SendMouseClick", e.x, e.y, e.modifiers, button, mouse_up, click_count);
  }
  void SendMouseMove(const cef_mouse_event_t& e, bool mouse_leave) override {
    Record("SendMouseMove", e.x, e.y, e.modifiers, mouse_leave);
  }
  void SendMouseWheel(const cef_mouse_event_t& e, int delta_x, int delta_y) override {
    Record("SendMouseWheel", e.x, e.y, e.modifiers, delta_x, delta_y);
  }
  void SendTouch(const cef_touch_event_t& e) override {
    // The touch position is cut to whole numbers: 10.7 is recorded as 10.
    Record("SendTouch", e.id, static_cast<int>(e.x), static_cast<int>(e.y), e.type, e.modifiers);
  }
  void SendCaptureLost() override { Record("SendCaptureLost"); }
  void NotifyMoveOrResizeStarted() override { Record("NotifyMoveOrResizeStarted"); }
  void ImeSetComposition(const std::u16string& text, const std::vector<cef_composition_underline_t>& underlines,
                         cef_range_t replacement, cef_range_t selection) override {
    Record("ImeSetComposition", ToUtf8(text), underlines.size(), replacement.from, replacement.to, selection.from,
           selection.to);
  }
  void ImeCommitText(const std::u16string& text, cef_range_t replacement, int relative_cursor_pos) override {
    Record("ImeCommitText", ToUtf8(text), replacement.from, replacement.to, relative_cursor_pos);
  }
  void ImeFinishComposingText(bool keep_selection) override { Record("ImeFinishComposingText", keep_selection); }
  void ImeCancelComposition() override { Record("ImeCancelComposition"); }
  void DragEnter(const DragContents& contents, const cef_mouse_event_t& e, uint32 allowed_ops) override {
    Record("DragEnter", ToUtf8(contents.fragment_text), e.x, e.y, e.modifiers, allowed_ops);
  }
  void DragOver(const cef_mouse_event_t& e, uint32 allowed_ops) override {
    Record("DragOver", e.x, e.y, e.modifiers, allowed_ops);
  }
  void DragLeave() override { Record("DragLeave"); }
  void Drop(const cef_mouse_event_t& e) override { Record("Drop", e.x, e.y, e.modifiers); }
  void DragSourceEndedAt(int x, int y, uint32 operation) override { Record("DragSourceEndedAt", x, y, operation); }
  void DragSourceSystemDragEnded() override { Record("DragSourceSystemDragEnded"); }

  // The lines recorded since the last call, each ended by "\n".
  std::string TakeInput() { return std::exchange(input_, std::string()); }

 private:
  // One line: the call's name and its arguments, separated by blanks.
  template <class... Args>
  void Record(const char* name, const Args&... args) {
    std::ostringstream line;
    line << name;
    ((line << ' ' << args), ...);
    input_ += line.str() + '\n';
  }

  // The request handler is asked first; the page loads once it lets the navigation go on, which
  // may be later (an asynchronous answer comes back to the UI thread).
  void Navigate(cef_transition_type_t transition) {
    auto s = state_.lock();
    if (!s) return;
    // Copied, like the two flags below: the answer may come after another load has changed the
    // list or the position, and it has to finish the navigation it was asked for. The list must
    // not be empty here; the callers see to that. For the second of three pages both flags are
    // true.
    const std::u16string url = history_[position_];
    const bool back = position_ > 0;
    const bool forward = position_ + 1 < history_.size();
    RequestData request;
    request.url = url;
    request.transition = transition;
    request.resource_type = RT_MAIN_FRAME;
    // True from the handler ends the navigation here, with no load event and no error.
    if (events::BeforeBrowse(*s, request, false, false)) return;
    // The answer may be kept for any length of time. A weak reference lets the browser go away
    // meanwhile; the answer then finds no state and does nothing.
    std::weak_ptr<BrowserState> weak = state_;
    events::BeforeResourceLoad(*s, request, true, false, u"",
                               [weak, url, back, forward, transition](bool go_on, const RequestData&) {
                                 Runtime::Get().RunOnUi([weak, url, back, forward, transition, go_on] {
                                   auto state = weak.lock();
                                   // The state can outlive its browser while others still hold it,
                                   // so finding it is not enough: a closed browser must get no
                                   // more load events.
                                   if (!state || state->phase() == BrowserState::Phase::kClosed) return;
                                   if (go_on) return LoadPage(*state, url, back, forward, transition);
                                   events::LoadError(*state, ERR_ABORTED, u"net::ERR_ABORTED", url);
                                 });
                               });
  }

  // Sends the events of one page load in the order a handler expects: loading on, address, start,
  // then title, console lines and end, or else an error, and loading off in both cases. It is
  // static and gets everything as arguments, because the core may have moved on, or be gone, by
  // the time an answer arrives.
  static void LoadPage(BrowserState& s, const std::u16string& url, bool back, bool forward,
                       cef_transition_type_t transition) {
    events::LoadingStateChange(s, true, back, forward);
    events::AddressChange(s, url);
    events::LoadStart(s, transition);
    ScriptedPage page;
    bool known = url == u"about:blank";
    {
      // The page is copied under the lock and the events go out after its release. Addresses are
      // compared as whole texts, so one with a final slash and one without are two different
      // pages.
      std::lock_guard lock(Script().mutex);
      auto it = Script().pages.find(url);
      if (it != Script().pages.end()) {
        page = it->second;
        known = true;
      }
    }
    if (known) {
      // A page without a title shows its address instead, as about:blank does when no test has
      // scripted it.
      events::TitleChange(s, page.title.empty() ? url : page.title);
      for (const ScriptedLine& line : page.console) {
        events::ConsoleMessage(s, line.level, line.text, line.source.empty() ? url : line.source, line.line);
      }
      events::LoadEnd(s, 200);
    } else {
      events::LoadError(s, ERR_NAME_NOT_RESOLVED, u"net::ERR_NAME_NOT_RESOLVED", url);
    }
    events::LoadingStateChange(s, false, back, forward);
  }

  // Weak, so that the core does not keep the state alive.
  std::weak_ptr<BrowserState> state_;
  std::vector<std::u16string> history_;
  size_t position_ = 0;
  std::string input_;
};

// Cookies kept in memory, one per name, domain and path.
class FakeCookies : public CookieBackend {
 public:
  // Gives a copy, so a caller may set or delete cookies while it goes through the list.
  std::vector<CookieData> All() override { return cookies_; }
  // Refused as Chromium refuses them: no name, a secure cookie from an address that is not
  // https, a domain the address's host is not in.
  void Set(const std::u16string& url, const CookieData& cookie, std::function<void(bool)> done) override {
    const QUrl address(QString::fromStdU16String(url));
    const QString host = address.host();
    QString domain = QString::fromStdU16String(cookie.domain);
    // A leading dot only says that subdomains are meant, and is taken off for the comparison. For
    // the host "app.exemplo.com" the domain ".exemplo.com" becomes "exemplo.com" and fits, since
    // the host ends with ".exemplo.com". The dot put back in the second test keeps out hosts such
    // as "outroexemplo.com", which merely end with the same letters.
    if (domain.startsWith('.')) domain.remove(0, 1);
    const bool in_domain =
        host.compare(domain, Qt::CaseInsensitive) == 0 || host.endsWith("." + domain, Qt::CaseInsensitive);
    if (cookie.name.empty() || (cookie.secure && address.scheme() != "https") || !in_domain)
      return done(false);
    // Removing the cookie with the same name, domain and path first is what keeps one per key; the
    // new one then goes to the end of the list. A refused cookie returns earlier and leaves the
    // stored one as it was.
    Delete(cookie);
    cookies_.push_back(cookie);
    done(true);
  }
  bool Flushed() override { return true; }
  void Delete(const CookieData& cookie) override {
    std::erase_if(cookies_, [&](const CookieData& c) {
      return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
  }

 private:
  std::vector<CookieData> cookies_;
};

// The engine's back end made of the parts above. Start creates the UI thread, which runs whatever
// is posted through PostUi; until then there is no thread, so posting and flushing report failure
// and no thread counts as the UI thread.
class FakeBackend : public Backend {
 public:
  const char* Name() const override { return "fake"; }
  struct _cef_media_router_t* MediaRouter() override { return FakeMediaRouter(); }
  bool CarriesExtensions() const override { return true; }
  bool CarriesProcessMessages() const override { return true; }
  bool CarriesPageScript() const override { return true; }

  bool Start(const cef_settings_t&, int, char**) override {
    ui_ = std::make_unique<TaskQueueThread>("fake engine ui");
    return true;
  }

  void Stop(const std::function<void()>&, Clock::time_point) override {
    // Wakes a caller blocked in RunMessageLoop before the UI thread is stopped; otherwise that
    // caller could wait for a quit that no task is left to send.
    QuitMessageLoop();
    if (ui_) ui_->Stop();
  }

  // Blocks the caller until cef_quit_message_loop; the fake's UI thread keeps running meanwhile.
  void RunMessageLoop() override {
    std::unique_lock lock(loop_mutex_);
    // Cleared at each start, so the loop can be run again after a quit. A quit sent before this
    // point does not end the new run.
    quit_ = false;
    loop_cv_.wait(lock, [this] { return quit_; });
  }

  void QuitMessageLoop() override {
    {
      // The flag has to change under the lock. Otherwise the change could fall between the
      // waiter's test of quit_ and its going to sleep, and the wake-up would be missed.
      std::lock_guard lock(loop_mutex_);
      quit_ = true;
    }
    loop_cv_.notify_all();
  }

  // Nothing to do: the tasks run on the fake's own thread and need no turns from the caller.
  void DoMessageLoopWork() override {}

  bool PostUi(std::function<void()> fn, int64_t delay_ms) override {
    return ui_ && ui_->Post(std::move(fn), delay_ms);
  }

  bool OnUiThread() const override { return ui_ && ui_->IsCurrent(); }

  bool FlushUi() override { return ui_ && ui_->Flush(); }

  std::unique_ptr<BrowserCore> CreateCore(const std::shared_ptr<BrowserState>& state,
                                          const cef_window_info_t&) override {
    return std::make_unique<FakeCore>(state);
  }

  CookieBackend& Cookies() override { return cookies_; }
  std::unique_ptr<CookieBackend> NewCookieStore(const std::u16string&) override {
    // Each store starts empty and is separate from the one Cookies gives. The path is not used, so
    // nothing is kept on disk or shared between two stores with the same path.
    return std::make_unique<FakeCookies>();
  }
  // The fake keeps every preference it is given: it has no network or page settings to apply them to.
  bool CarriesPreference(const std::u16string&) const override { return true; }
  bool ApplyPreference(ContextStorage&, const std::u16string&, const Node*, std::string&) override {
    return true;
  }

 private:
  FakeCookies cookies_;
  std::unique_ptr<TaskQueueThread> ui_;
  std::mutex loop_mutex_;
  std::condition_variable loop_cv_;
  bool quit_ = false;
};

}  // namespace

// The one function of this part with external linkage; the classes above can be reached only
// through the Backend it returns.
std::unique_ptr<Backend> MakeBackend() {
  return std::make_unique<FakeBackend>();
}

}  // namespace tmx::engine

using namespace tmx::engine;

namespace {

// Asks on the fake's UI thread and waits, on the caller's thread and for a bound, for the answer
// that `ask` hands to its receiver. -1: no such browser; -2: no answer.
template <class T>
int AskOnUi(int browser_id, const std::function<void(BrowserState&, std::function<void(T)>)>& ask,
            const std::function<int(const T&)>& result) {
  // Must not be called on the fake's UI thread: the wait below would block the very thread on
  // which the question is put and the answers arrive. A task that cannot be handed to that thread
  // also gives -1.
  auto state = Runtime::Get().Find(browser_id);
  if (!state) return -1;
  // Shared with the receiver, because the program may hold on to it and answer after the wait has
  // run out; the promise must still exist then.
  auto answer = std::make_shared<std::promise<T>>();
  auto future = answer->get_future();
  auto given = std::make_shared<std::atomic<bool>>(false);
  auto receiver = [answer, given](T value) {
    // Only the first answer counts. Setting a promise twice throws, and it would throw inside the
    // program's handler call, so later answers are dropped.
    if (!given->exchange(true)) answer->set_value(std::move(value));
  };
  // The task takes copies of the state and of ask, since it may start after the caller has given
  // up and returned. For the same reason the ask functions below capture by value. The result
  // functions may capture by reference: they run here, on the caller's thread, before this
  // function returns.
  if (!Runtime::Get().RunOnUi([state, ask, receiver] { ask(*state, receiver); })) return -1;
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return -2;
  return result(future.get());
}

// Copies text into a caller's buffer, cut to its size.
void CopyOut(const std::string& text, char* out, size_t out_size) {
  if (!out || out_size == 0) return;
  // One byte is kept for the closing zero: with a size of 4, "abcdef" becomes "abc". The cut
  // counts bytes, not characters. A null buffer or a size of 0 writes nothing at all.
  size_t n = std::min(text.size(), out_size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

extern "C" {

// Scripts a page for the loads that come after it; a second call with the same address replaces
// the whole page, console lines included. Null texts count as empty and a null array as no lines.
// The parsing is done before the lock is taken, so the UI thread waits only for the final store.
CEF_EXPORT void tmx_fake_add_page(const char* url, const char* title, const char* const* console_lines,
                                  size_t console_line_count) {
  GuardedVoid("tmx_fake_add_page", [&] {
    ScriptedPage page;
    page.title = FromUtf8(title ? title : "");
    for (size_t i = 0; console_lines && i < console_line_count; ++i) {
      page.console.push_back(ParseScriptedLine(console_lines[i] ? console_lines[i] : ""));
    }
    std::lock_guard lock(Script().mutex);
    Script().pages[FromUtf8(url ? url : "")] = std::move(page);
  });
}

// Returns 1 once the line is queued on the UI thread, which may be before the handler has seen it,
// and 0 when there is no such browser or it could not be queued.
CEF_EXPORT int tmx_fake_emit_console(int browser_id, int level, const char* message, const char* source,
                                     int line) {
  return Guarded("tmx_fake_emit_console", 0, [&] {
    auto state = Runtime::Get().Find(browser_id);
    if (!state) return 0;
    std::u16string m = FromUtf8(message ? message : "");
    std::u16string src = FromUtf8(source ? source : "");
    auto lvl = static_cast<cef_log_severity_t>(level);
    // The texts were converted above because the caller's pointers need not outlive this call,
    // while the task may.
    return Runtime::Get().Post(
               TID_UI, [state, lvl, m, src, line] { events::ConsoleMessage(*state, lvl, m, src, line); }, 0)
               ? 1
               : 0;
  });
}

// Changes the title as a running page would, without touching the scripted page, so the history
// goes on showing the scripted title. 1 means queued, not yet delivered.
CEF_EXPORT int tmx_fake_emit_title(int browser_id, const char* title) {
  return Guarded("tmx_fake_emit_title", 0, [&] {
    auto state = Runtime::Get().Find(browser_id);
    if (!state) return 0;
    std::u16string t = FromUtf8(title ? title : "");
    return Runtime::Get().Post(
               TID_UI, [state, t] { events::TitleChange(*state, t); }, 0)
               ? 1
               : 0;
  });
}

// The browser's window went away with its parent (as when the program destroys its host window).
CEF_EXPORT int tmx_fake_destroy_window(int browser_id) {
  return Guarded("tmx_fake_destroy_window", 0, [&] {
    auto state = Runtime::Get().Find(browser_id);
    if (!state) return 0;
    // The task holds the state itself, so the browser's state is still there when the window is
    // reported gone.
    return Runtime::Get().Post(
               TID_UI, [state] { WindowDestroyed(state); }, 0)
               ? 1
               : 0;
  });
}

// Opens a context menu of four entries and picks choose_command from it. Returns the command
// picked, -1 when no menu was shown or the command could not be chosen, -2 when there is no such
// browser or the question was not put, and -3 when the menu was not handled.
CEF_EXPORT int tmx_fake_context_menu(int browser_id, int choose_command) {
  return Guarded("tmx_fake_context_menu", -2, [&] {
    auto state = Runtime::Get().Find(browser_id);
    if (!state) return -2;
    int result = -2;
    Runtime::Get().RunOnUiAndWait([&] {
      result = -1;  // handled, but no menu shown
      ContextMenuData data;
      data.page_url = state->page().url;
      data.frame_url = data.page_url;
      auto menu = std::make_shared<MenuData>();
      for (auto [id, label] :
           {std::pair{MENU_ID_BACK, u"&Back"}, std::pair{MENU_ID_FORWARD, u"&Forward"},
            std::pair{MENU_ID_RELOAD, u"Re&load"}, std::pair{MENU_ID_VIEW_SOURCE, u"View s&ource"}}) {
        MenuItem item;
        item.command_id = id;
        item.label = label;
        menu->items.push_back(item);
      }
      // The function given here writes to result and reads choose_command by reference, and both
      // live in the waiting call, so it has to run before this task ends.
      bool handled = events::ContextMenu(
          state, data, menu, [&](std::shared_ptr<MenuData> m, std::function<void(int)> chosen) {
            int picked = -1;
            for (auto& item : m->items) {
              // The menu that comes back is searched, not the one built above, so what the program
              // removed, hid or disabled cannot be picked. The command then stays -1, and the
              // program is told that nothing was chosen.
              if (item.visible && item.enabled && item.command_id == choose_command) picked = choose_command;
            }
            result = picked;
            chosen(picked);
          });
      if (!handled) result = -3;
    });
    return result;
  });
}

// Plays a download of 2048 bytes from the first question to its end; no bytes are fetched or
// written here. Returns 1 when both updates were sent, and 0 when there is no such browser or the
// program turned the download down at either question.
CEF_EXPORT int tmx_fake_download(int browser_id, const char* url, const char* suggested_name) {
  return Guarded("tmx_fake_download", 0, [&] {
    auto state = Runtime::Get().Find(browser_id);
    if (!state) return 0;
    std::u16string address = FromUtf8(url ? url : "");
    std::u16string name = FromUtf8(suggested_name ? suggested_name : "");
    int result = 0;
    Runtime::Get().RunOnUiAndWait([&] {
      if (!events::CanDownload(*state, address, u"GET")) return;
      // Shared by all browsers, so no two downloads in the process get the same number; the first
      // is 1.
      static std::atomic<uint32> next_id{1};
      DownloadData item;
      item.id = next_id.fetch_add(1);
      item.url = address;
      item.original_url = address;
      item.suggested_file_name = name;
      item.mime_type = u"application/octet-stream";
      item.total_bytes = 2048;
      item.start_time = cef_basetime_now().val;
      item.in_progress = true;
      std::u16string target;
      if (!events::BeforeDownload(*state, item, target)) return;
      // Without a target from the program, the suggested name alone serves as the path.
      item.full_path = target.empty() ? name : target;
      for (int64 received : {int64{1024}, int64{2048}}) {
        item.received_bytes = received;
        // Multiplied before dividing, because whole-number division of 1024 by 2048 would give 0.
        // The first update is 1024 * 100 / 2048 = 50 percent and still in progress; the second is
        // 100 percent, complete, and carries the end time.
        item.percent_complete = static_cast<int>(received * 100 / item.total_bytes);
        item.complete = received == item.total_bytes;
        item.in_progress = !item.complete;
        if (item.complete) item.end_time = cef_basetime_now().val;
        events::DownloadUpdated(*state, item, DownloadControls{});
      }
      result = 1;
    });
    return result;
  });
}

// Returns 1 when the dialog was accepted and 0 when it was dismissed; negative values are those of
// AskOnUi. The text that came with the answer is copied to input in both cases, and input is left
// alone when no answer came.
CEF_EXPORT int tmx_fake_js_dialog(int browser_id, int type, const char* message, const char* default_prompt,
                                  char* input, size_t input_size) {
  return Guarded("tmx_fake_js_dialog", -1, [&] {
    using Answer = std::pair<bool, std::u16string>;
    std::u16string text = FromUtf8(message ? message : "");
    std::u16string prompt = FromUtf8(default_prompt ? default_prompt : "");
    return AskOnUi<Answer>(
        browser_id,
        [=](BrowserState& s, std::function<void(Answer)> done) {
          events::JsDialog(s, static_cast<cef_jsdialog_type_t>(type), s.page().url, text, prompt,
                           [done](bool ok, const std::u16string& value) {
                             done({ok, value});
                           });
        },
        [&](const Answer& a) {
          CopyOut(ToUtf8(a.second), input, input_size);
          return a.first ? 1 : 0;
        });
  });
}

// Puts one request to the program and gives back what it became: the address on the first line, a
// Referer line if there is one, then a line for each header. Returns 1 if it may go on, 0 if it
// was stopped.
CEF_EXPORT int tmx_fake_resource_request(int browser_id, const char* url, int resource_type,
                                         const char* const* headers, size_t header_count, char* request,
                                         size_t request_size) {
  return Guarded("tmx_fake_resource_request", -1, [&] {
    RequestData data;
    data.url = FromUtf8(url ? url : "");
    data.resource_type = static_cast<cef_resource_type_t>(resource_type);
    for (size_t i = 0; headers && i < header_count; ++i) {
      std::string line = headers[i] ? headers[i] : "";
      size_t colon = line.find(':');
      // A line without a colon is no header and is left out. "Accept: text/html" has its colon at
      // 6 and its value from 8 on; a name followed by nothing but blanks gets an empty value.
      if (colon == std::string::npos) continue;
      size_t value = line.find_first_not_of(' ', colon + 1);
      data.headers.emplace_back(FromUtf8(line.substr(0, colon)),
                                FromUtf8(value == std::string::npos ? "" : line.substr(value)));
    }
    using Answer = std::pair<bool, RequestData>;
    return AskOnUi<Answer>(
        browser_id,
        [data](BrowserState& s, std::function<void(Answer)> done) {
          events::BeforeResourceLoad(s, data, data.resource_type == RT_MAIN_FRAME, false, u"",
                                     [done](bool go_on, const RequestData& sent) {
                                       done({go_on, sent});
                                     });
        },
        [&](const Answer& a) {
          std::string text = ToUtf8(a.second.url) + "\n";
          if (!a.second.referrer_url.empty()) text += "Referer: " + ToUtf8(a.second.referrer_url) + "\n";
          for (const auto& [name, value] : a.second.headers)
            text += ToUtf8(name) + ": " + ToUtf8(value) + "\n";
          CopyOut(text, request, request_size);
          return a.first ? 1 : 0;
        });
  });
}

// Returns the number of paths chosen, or -3 when the dialog was cancelled, which keeps a cancel
// apart from AskOnUi's -1 and -2. The paths go to the buffer, each ended by a line feed.
CEF_EXPORT int tmx_fake_file_dialog(int browser_id, int mode, const char* title, char* paths,
                                    size_t paths_size) {
  return Guarded("tmx_fake_file_dialog", -1, [&] {
    using Answer = std::pair<bool, std::vector<std::u16string>>;
    std::u16string caption = FromUtf8(title ? title : "");
    return AskOnUi<Answer>(
        browser_id,
        [=](BrowserState& s, std::function<void(Answer)> done) {
          events::FileDialog(s, static_cast<cef_file_dialog_mode_t>(mode), caption, u"", {},
                             [done](bool chosen, const std::vector<std::u16string>& list) {
                               done({chosen, list});
                             });
        },
        [&](const Answer& a) {
          std::string text;
          for (const auto& path : a.second) text += ToUtf8(path) + "\n";
          CopyOut(text, paths, paths_size);
          return a.first ? static_cast<int>(a.second.size()) : -3;
        });
  });
}

// Any media value but 0 asks for the camera and microphone kind of access; 0 asks through the
// general permission prompt. The receiver goes straight to the program, which may answer later,
// within the bound of AskOnUi.
CEF_EXPORT int tmx_fake_permission(int browser_id, const char* origin, uint32 permissions, int media) {
  return Guarded("tmx_fake_permission", -1, [&] {
    std::u16string from = FromUtf8(origin ? origin : "");
    return AskOnUi<bool>(
        browser_id,
        [=](BrowserState& s, std::function<void(bool)> done) {
          if (media)
            events::MediaAccess(s, from, permissions, done);
          else
            events::PermissionPrompt(s, from, permissions, done);
        },
        [](const bool& granted) { return granted ? 1 : 0; });
  });
}

CEF_EXPORT int tmx_fake_certificate_error(int browser_id, int code, const char* url) {
  return Guarded("tmx_fake_certificate_error", -1, [&] {
    std::u16string address = FromUtf8(url ? url : "");
    return AskOnUi<bool>(
        browser_id,
        [=](BrowserState& s, std::function<void(bool)> done) {
          events::CertificateError(s, static_cast<cef_errorcode_t>(code), address, done);
        },
        [](const bool& allowed) { return allowed ? 1 : 0; });
  });
}

// The handler answers by its return value, so the receiver is called at once. The event starts
// zeroed, and just the type, key code and modifiers are filled in. Keys that the program sends
// itself go the other way, through SendKey into the input log.
CEF_EXPORT int tmx_fake_key_event(int browser_id, int windows_key_code, uint32 modifiers) {
  return Guarded("tmx_fake_key_event", -1, [&] {
    return AskOnUi<bool>(
        browser_id,
        [=](BrowserState& s, std::function<void(bool)> done) {
          cef_key_event_t event{};
          event.type = KEYEVENT_RAWKEYDOWN;
          event.windows_key_code = windows_key_code;
          event.modifiers = modifiers;
          done(events::PreKeyEvent(s, event));
        },
        [](const bool& consumed) { return consumed ? 1 : 0; });
  });
}

CEF_EXPORT int tmx_fake_terminate_renderer(int browser_id, int status) {
  return Guarded("tmx_fake_terminate_renderer", -1, [&] {
    return AskOnUi<bool>(
        browser_id,
        [=](BrowserState& s, std::function<void(bool)> done) {
          events::RenderProcessTerminated(s, static_cast<cef_termination_status_t>(status));
          // Answered after the event function has returned, so a caller that gets 1 knows that the
          // event was delivered and not merely queued.
          done(true);
        },
        [](const bool&) { return 1; });
  });
}

// Hands over the recorded input and empties the log. The result counts all the lines taken, even
// if the buffer was too small to hold them; lines cut off cannot be read again. Without a fake
// core the text is empty and the result 0.
CEF_EXPORT int tmx_fake_input_log(int browser_id, char* out, size_t out_size) {
  return Guarded("tmx_fake_input_log", -1, [&] {
    std::string lines;
    const int found = AskOnUi<std::string>(
        browser_id,
        [](BrowserState& s, std::function<void(std::string)> done) {
          // The log is taken on the UI thread, after the tasks queued there before this one, so
          // input that they passed on is included.
          auto* core = dynamic_cast<FakeCore*>(s.core());
          done(core ? core->TakeInput() : std::string());
        },
        [&lines](const std::string& taken) {
          lines = taken;
          return 1;
        });
    if (found < 0) return found;
    CopyOut(lines, out, out_size);
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
  });
}

// Starts a drag out of the page, carrying text alone. Returns 1 if the program took it over, 0 if
// not. The moves that follow come back through the core's drag calls and can be read from the
// input log.
CEF_EXPORT int tmx_fake_start_dragging(int browser_id, const char* text, uint32 allowed_ops, int x, int y) {
  return Guarded("tmx_fake_start_dragging", -1, [&] {
    DragContents contents;
    contents.fragment_text = FromUtf8(text ? text : "");
    return AskOnUi<bool>(
        browser_id,
        [=](BrowserState& s, std::function<void(bool)> done) {
          done(events::StartDragging(s, contents, allowed_ops, x, y));
        },
        [](const bool& taken) { return taken ? 1 : 0; });
  });
}

CEF_EXPORT int tmx_fake_update_drag_cursor(int browser_id, uint32 operation) {
  return Guarded("tmx_fake_update_drag_cursor", -1, [&] {
    return AskOnUi<bool>(
        browser_id,
        [=](BrowserState& s, std::function<void(bool)> done) {
          events::UpdateDragCursor(s, operation);
          done(true);
        },
        [](const bool&) { return 1; });
  });
}

// Counts calls of ExecuteJavaScript over all browsers, also for code in which no statement was
// recognised. A call made after the browser's state is gone is not counted.
CEF_EXPORT size_t tmx_fake_executed_script_count(void) {
  std::lock_guard lock(Script().mutex);
  return Script().executed_scripts;
}

CEF_EXPORT size_t tmx_fake_script_runs(const char* text) {
  std::lock_guard lock(Script().mutex);
  // Looked up with find, since indexing would add an entry for each text asked about. The whole
  // text has to be equal, blanks included.
  const auto found = Script().runs.find(text != nullptr ? text : "");
  return found != Script().runs.end() ? found->second : 0;
}

}  // extern "C"
