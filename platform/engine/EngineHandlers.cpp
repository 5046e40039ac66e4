/*
 * Brings the back end's events and questions to the handlers of the program's client and carries
 * the answers back. Each event looks its handler up anew through ClientHandler and calls it inside
 * a guard, with arguments turned into C strings and structures. A question that may be answered
 * later puts its `done` function into a OnceAnswer shared with the callback given to the program.
 * The first answer counts, whether it comes from the callback, from the asking function when no
 * handler took the question, or from the neutral values when the last holder goes. Because of
 * this, later answers need no check of their own.
 */
#include "platform/engine/EngineHandlers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <tuple>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::engine {

namespace {

// cef_string_list_value writes a copy into `value`, which has to be cleared after the text is
// taken or it leaks. If the call fills in nothing, the result is an empty text.
std::u16string StringAt(cef_string_list_t list, size_t index) {
  cef_string_t value{};
  cef_string_list_value(list, index, &value);
  std::u16string text = ToU16(&value);
  cef_string_utf16_clear(&value);
  return text;
}

// ---- Answers the program gives later, through a callback ----

// Gives one answer to `done`: the first one given, or the neutral answer when the last holder goes
// without answering (the program dropped the callback).
template <class... A>
class OnceAnswer {
 public:
  using Done = std::function<void(A...)>;
  // The neutral answer is stored up front, because the destructor has no other source for it.
  OnceAnswer(Done done, A... neutral) : done_(std::move(done)), neutral_(std::move(neutral)...) {}
  // A copy would hold a second `done` and could answer the same question twice; sharing goes
  // through shared_ptr.
  OnceAnswer(const OnceAnswer&) = delete;
  OnceAnswer& operator=(const OnceAnswer&) = delete;
  // Does nothing if an answer was already given, since `done_` is empty by then.
  ~OnceAnswer() {
    std::apply([this](const A&... neutral) { Give(neutral...); }, neutral_);
  }
  void Give(const A&... answer) {
    Done done;
    {
      std::lock_guard lock(mutex_);
      // Emptying done_ under the lock makes later and competing calls find nothing to run. The
      // function is called after the lock is released, so it may take long or lead back into Give
      // without a deadlock.
      done.swap(done_);
    }
    if (done) GuardedVoid("engine handler answer", [&] { done(answer...); });
  }

 private:
  std::mutex mutex_;
  Done done_;
  std::tuple<A...> neutral_;
};

using DialogAnswer = OnceAnswer<bool, std::u16string>;
using YesNoAnswer = OnceAnswer<bool>;
using FileAnswer = OnceAnswer<bool, std::vector<std::u16string>>;

// A callback structure S whose functions give the answer held by `answer`.
template <class S, class Answer>
class AnswerCallback : public ApiObject<S> {
 public:
  // The callback shares the answer with the function that asks, so the answer lives as long as
  // either needs it.
  explicit AnswerCallback(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
  // Gives a plain pointer that is good as long as the callback object lives, which covers the call
  // being served.
  static Answer* Of(S* self) {
    auto* me = ApiObject<S>::template From<AnswerCallback>(self);
    return me ? me->answer_.get() : nullptr;
  }

 private:
  // When the program releases the callback, this share goes; if it was the last, the neutral
  // answer is given.
  std::shared_ptr<Answer> answer_;
};

// The new structure's reference is meant for the handler it is passed to, as with the other
// callback makers here.
cef_jsdialog_callback_t* NewDialogCallback(const std::shared_ptr<DialogAnswer>& answer) {
  using C = cef_jsdialog_callback_t;
  auto* impl = new AnswerCallback<C, DialogAnswer>(answer);
  impl->Api()->cont = Catching([](C* self, int success, const cef_string_t* input) {
    if (auto* a = AnswerCallback<C, DialogAnswer>::Of(self)) a->Give(success != 0, ToU16(input));
  });
  return impl->Api();
}

// Maps cont to true and cancel to false. Resource loads, certificate errors and quota requests
// share it, as each needs a plain yes or no.
cef_callback_t* NewYesNoCallback(const std::shared_ptr<YesNoAnswer>& answer) {
  using C = cef_callback_t;
  auto* impl = new AnswerCallback<C, YesNoAnswer>(answer);
  impl->Api()->cont = Catching([](C* self) {
    if (auto* a = AnswerCallback<C, YesNoAnswer>::Of(self)) a->Give(true);
  });
  impl->Api()->cancel = Catching([](C* self) {
    if (auto* a = AnswerCallback<C, YesNoAnswer>::Of(self)) a->Give(false);
  });
  return impl->Api();
}

cef_file_dialog_callback_t* NewFileDialogCallback(const std::shared_ptr<FileAnswer>& answer) {
  using C = cef_file_dialog_callback_t;
  auto* impl = new AnswerCallback<C, FileAnswer>(answer);
  impl->Api()->cont = Catching([](C* self, cef_string_list_t file_paths) {
    std::vector<std::u16string> paths;
    // A null list counts as an empty one, so cont without files still answers true, with no paths;
    // cancel answers false.
    const size_t n = file_paths ? cef_string_list_size(file_paths) : 0;
    for (size_t i = 0; i < n; ++i) paths.push_back(StringAt(file_paths, i));
    if (auto* a = AnswerCallback<C, FileAnswer>::Of(self)) a->Give(true, paths);
  });
  impl->Api()->cancel = Catching([](C* self) {
    if (auto* a = AnswerCallback<C, FileAnswer>::Of(self)) a->Give(false, {});
  });
  return impl->Api();
}

// The requested permissions are granted only when every one of them is allowed.
struct MediaAnswer {
  // Shared with the asking function, so a callback that is dropped leads to a refusal.
  std::shared_ptr<YesNoAnswer> answer;
  uint32 requested;
};

// Has a class of its own because cont must compare the allowed bits with the requested ones, which
// AnswerCallback has no room for.
class MediaAccessCallbackImpl : public ApiObject<cef_media_access_callback_t> {
 public:
  explicit MediaAccessCallbackImpl(MediaAnswer answer) : answer_(std::move(answer)) {
    using C = cef_media_access_callback_t;
    Api()->cont = Catching([](C* self, uint32 allowed) {
      // With 3 requested, allowing 1 gives 1 and is refused, while allowing 7 gives 3 and is
      // granted: extra bits do not matter, missing ones do.
      if (auto* me = From<MediaAccessCallbackImpl>(self))
        me->answer_.answer->Give((allowed & me->answer_.requested) == me->answer_.requested);
    });
    Api()->cancel = Catching([](C* self) {
      if (auto* me = From<MediaAccessCallbackImpl>(self)) me->answer_.answer->Give(false);
    });
  }

 private:
  MediaAnswer answer_;
};

cef_permission_prompt_callback_t* NewPromptCallback(const std::shared_ptr<YesNoAnswer>& answer) {
  using C = cef_permission_prompt_callback_t;
  auto* impl = new AnswerCallback<C, YesNoAnswer>(answer);
  // Accepting is the one result that grants; any other value, such as deny or dismiss, gives
  // false.
  impl->Api()->cont = Catching([](C* self, cef_permission_request_result_t result) {
    if (auto* a = AnswerCallback<C, YesNoAnswer>::Of(self)) a->Give(result == CEF_PERMISSION_RESULT_ACCEPT);
  });
  return impl->Api();
}

// ---- The client's handlers ----

template <class H>
Adopt<H> ClientHandler(BrowserState& s, H* (*cef_client_t::*getter)(cef_client_t*)) {
  // A missing client, an empty getter and a getter that returns null all end in an empty holder,
  // so callers need one test. The holder releases the handler's reference when it goes out of
  // scope.
  cef_client_t* client = s.client();
  auto get = client ? client->*getter : nullptr;
  return Adopt<H>(get ? get(client) : nullptr);
}

void LogUnattended(const std::string& what) {
  WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, what + " answered without a window");
}

const char* DialogName(cef_jsdialog_type_t type) {
  switch (type) {
    case JSDIALOGTYPE_CONFIRM:
      return "JavaScript confirm";
    case JSDIALOGTYPE_PROMPT:
      return "JavaScript prompt";
    default:
      // Alerts and any type not listed above share this name.
      return "JavaScript alert";
  }
}

// Asks the request handler a yes-or-no question: `ask` hands the handler a callback over `answer` and
// says whether the handler took the question. Refused when there is no handler or it does not take it.
template <class Ask>
void AskRequestHandler(BrowserState& s, const char* name, std::function<void(bool)> done, Ask ask) {
  // False is the neutral answer, so a callback that the handler takes and then drops refuses the
  // request.
  auto answer = std::make_shared<YesNoAnswer>(std::move(done), false);
  bool handled = false;
  // `handled` stays false if the handler fails inside the guard, so the question is still answered
  // below.
  GuardedVoid(name, [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_request_handler);
    if (handler) handled = ask(handler.get(), answer);
  });
  // If the handler used the callback and still returned false, its answer stands and this call
  // does nothing. If it took the question, the answer waits in the callback.
  if (!handled) answer->Give(false);
}

}  // namespace

// Asks for a user name and password through whatever `ask` calls, so the caller chooses the
// handler. `where` names the call for the guard. `ask` receives the callback with one reference,
// which it must pass on or release, and returns whether the question was taken.
void AskLogin(AuthDone done, const char* where, const std::function<bool(cef_auth_callback_t*)>& ask) {
  using Answer = OnceAnswer<bool, std::u16string, std::u16string>;
  // The neutral answer is a refusal with an empty name and password, the same that cancel gives.
  auto answer = std::make_shared<Answer>(std::move(done), false, std::u16string(), std::u16string());
  bool handled = false;
  GuardedVoid(where, [&] {
    using C = cef_auth_callback_t;
    auto* callback = new AnswerCallback<C, Answer>(answer);
    // Both texts are copied out of the program's strings before the answer is passed on, so `done`
    // does not depend on their lifetime.
    callback->Api()->cont = Catching([](C* self, const cef_string_t* username, const cef_string_t* password) {
      if (auto* a = AnswerCallback<C, Answer>::Of(self)) a->Give(true, ToU16(username), ToU16(password));
    });
    callback->Api()->cancel = Catching([](C* self) {
      if (auto* a = AnswerCallback<C, Answer>::Of(self)) a->Give(false, u"", u"");
    });
    handled = ask(callback->Api());
  });
  // Reached when nobody took the question or `ask` failed; an answer already given through the
  // callback is not replaced.
  if (!handled) answer->Give(false, u"", u"");
}

namespace events {

// True means that the program stops the navigation. Without a client, a handler or the function,
// and when the call fails, the result is false and the navigation goes on.
bool BeforeBrowse(BrowserState& s, const RequestData& request, bool user_gesture, bool is_redirect) {
  return Guarded("cef_request_handler_t.on_before_browse", false, [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_request_handler);
    if (!handler || !handler->on_before_browse) return false;
    // The request structure gets a shared copy, so a program that holds on to it does not depend
    // on the caller's `request`.
    auto data = std::make_shared<RequestData>(request);
    return handler->on_before_browse(handler.get(), s.BrowserOut(), s.FrameOut(), NewRequest(data, true),
                                     user_gesture ? 1 : 0, is_redirect ? 1 : 0) != 0;
  });
}

void BeforeResourceLoad(BrowserState& s, const RequestData& request, bool is_navigation, bool is_download,
                        const std::u16string& initiator, ResourceDone done) {
  // One copy is shared by the request structures and the answer, so `done` receives the data as it
  // stands when the answer is given, even if that is long after this function returned.
  auto data = std::make_shared<RequestData>(request);
  // The program's answer, now or later and on any thread; a callback it lets go unanswered cancels.
  auto answer = std::make_shared<YesNoAnswer>([data, done](bool go_on) { done(go_on, *data); }, false);
  bool asked = false;
  GuardedVoid("cef_resource_request_handler_t.on_before_resource_load", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_request_handler);
    if (!handler || !handler->get_resource_request_handler) return;
    // A view of `initiator`, which outlives the call below.
    cef_string_t from = View(initiator);
    int disable_default_handling = 0;
    Adopt<cef_resource_request_handler_t> resources(handler->get_resource_request_handler(
        handler.get(), s.BrowserOut(), s.FrameOut(), NewRequest(data, true), is_navigation ? 1 : 0,
        is_download ? 1 : 0, &from, &disable_default_handling));
    // Returning with `asked` still false lets the load go on, so a program without interest in
    // resources does not hold it up.
    if (!resources || !resources->on_before_resource_load) return;
    // From here on the answer is the program's: its return value, its callback, or the neutral one
    // when the last holder goes.
    asked = true;
    const cef_return_value_t rv = resources->on_before_resource_load(
        resources.get(), s.BrowserOut(), s.FrameOut(), NewRequest(data, false), NewYesNoCallback(answer));
    // RV_CONTINUE_ASYNC leaves the answer to the callback. Otherwise RV_CANCEL gives false and
    // RV_CONTINUE gives true, unless the callback was already used during the call, in which case
    // that answer stands.
    if (rv != RV_CONTINUE_ASYNC) answer->Give(rv != RV_CANCEL);
  });
  // No handler, or one that raised before it answered: the load goes on unchanged.
  if (!asked) answer->Give(true);
}

void JsDialog(BrowserState& s, cef_jsdialog_type_t type, const std::u16string& origin,
              const std::u16string& message, const std::u16string& default_prompt, DialogDone done) {
  // The answer when no handler takes the dialog: an alert asks nothing and counts as confirmed,
  // while a confirm or a prompt is declined.
  const bool unattended = type == JSDIALOGTYPE_ALERT;
  auto answer = std::make_shared<DialogAnswer>(std::move(done), false, std::u16string());
  bool handled = false;
  GuardedVoid("cef_jsdialog_handler_t.on_jsdialog", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_jsdialog_handler);
    if (!handler || !handler->on_jsdialog) return;
    // These views point into the parameters and are good for the length of the handler call, which
    // is all they are needed for.
    cef_string_t o = View(origin);
    cef_string_t m = View(message);
    cef_string_t p = View(default_prompt);
    int suppress = 0;
    // A nonzero result means that the program will answer through the callback, perhaps after this
    // function has returned. The text and origin are passed as they came from the page.
    handled = handler->on_jsdialog(handler.get(), s.BrowserOut(), &o, type, &m, &p, NewDialogCallback(answer),
                                   &suppress) != 0;
    // Suppressed: the page gets the declined answer.
    if (!handled && suppress) {
      // Answered here and marked as handled, so a dialog that the program suppressed on purpose
      // leaves no warning in the log.
      answer->Give(false, u"");
      handled = true;
    }
  });
  if (handled) return;
  // A confirm with the message Delete? is logged as JavaScript confirm "Delete?" answered without
  // a window, and the page then gets false.
  LogUnattended(std::string(DialogName(type)) + " \"" + ToUtf8(message) + "\"");
  answer->Give(unattended, u"");
}

// Unlike a script dialog, a file chooser has one outcome when nobody takes it, whatever the mode:
// it is canceled.
void FileDialog(BrowserState& s, cef_file_dialog_mode_t mode, const std::u16string& title,
                const std::u16string& default_path, const std::vector<std::u16string>& accept_filters,
                FileDialogDone done) {
  auto answer = std::make_shared<FileAnswer>(std::move(done), false, std::vector<std::u16string>());
  bool handled = false;
  GuardedVoid("cef_dialog_handler_t.on_file_dialog", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_dialog_handler);
    if (!handler || !handler->on_file_dialog) return;
    cef_string_t t = View(title);
    cef_string_t d = View(default_path);
    // The list belongs to this function and is freed right after the call, so a handler that wants
    // the filters later has to copy them.
    cef_string_list_t filters = cef_string_list_alloc();
    for (const std::u16string& filter : accept_filters) {
      cef_string_t f = View(filter);
      // Appending copies the text, so the view need not live past this turn of the loop.
      cef_string_list_append(filters, &f);
    }
    handled = handler->on_file_dialog(handler.get(), s.BrowserOut(), mode, &t, &d, filters,
                                      NewFileDialogCallback(answer)) != 0;
    cef_string_list_free(filters);
  });
  if (handled) return;
  LogUnattended("file chooser");
  // False with an empty list is what the callback's cancel gives too, so the back end sees no
  // difference between them.
  answer->Give(false, {});
}

void MediaAccess(BrowserState& s, const std::u16string& origin, uint32 permissions,
                 std::function<void(bool)> done) {
  auto answer = std::make_shared<YesNoAnswer>(std::move(done), false);
  bool handled = false;
  GuardedVoid("cef_permission_handler_t.on_request_media_access_permission", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_permission_handler);
    if (!handler || !handler->on_request_media_access_permission) return;
    cef_string_t o = View(origin);
    // The requested bits go into the callback as well as to the handler, because the program's
    // later answer is measured against them.
    auto* callback = (new MediaAccessCallbackImpl(MediaAnswer{answer, permissions}))->Api();
    handled = handler->on_request_media_access_permission(handler.get(), s.BrowserOut(), s.FrameOut(), &o,
                                                          permissions, callback) != 0;
  });
  if (handled) return;
  LogUnattended("media access request of " + ToUtf8(origin));
  // The refusal is for the whole request; no single permission is granted on its own.
  answer->Give(false);
}

void PermissionPrompt(BrowserState& s, const std::u16string& origin, uint32 permissions,
                      std::function<void(bool)> done) {
  // One counter for all browsers, so prompt numbers do not repeat between them. It is atomic, so
  // calls from different threads get different numbers.
  static std::atomic<uint64> next_prompt{1};
  auto answer = std::make_shared<YesNoAnswer>(std::move(done), false);
  bool handled = false;
  GuardedVoid("cef_permission_handler_t.on_show_permission_prompt", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_permission_handler);
    if (!handler || !handler->on_show_permission_prompt) return;
    cef_string_t o = View(origin);
    // fetch_add returns the value before the addition, so the first prompt is number 1. A number
    // is used up even when the handler does not take the prompt.
    handled = handler->on_show_permission_prompt(handler.get(), s.BrowserOut(), next_prompt.fetch_add(1), &o,
                                                 permissions, NewPromptCallback(answer)) != 0;
  });
  if (handled) return;
  LogUnattended("permission request of " + ToUtf8(origin));
  answer->Give(false);
}

// The load goes on despite the error if the program says yes; without a handler, or if it
// declines, the answer is no.
void CertificateError(BrowserState& s, cef_errorcode_t code, const std::u16string& url,
                      std::function<void(bool)> done) {
  AskRequestHandler(s, "cef_request_handler_t.on_certificate_error", std::move(done),
                    [&](cef_request_handler_t* handler, const std::shared_ptr<YesNoAnswer>& answer) {
                      // Left before a callback is made, so there is no reference to release on
                      // this path.
                      if (!handler->on_certificate_error) return false;
                      const cef_string_t u = View(url);
                      // The callback's reference goes to the handler with the call. The null
                      // argument means that the program gets no certificate details.
                      return handler->on_certificate_error(handler, s.BrowserOut(), code, &u, nullptr,
                                                           NewYesNoCallback(answer)) != 0;
                    });
}

void AuthCredentials(BrowserState& s, const AuthChallenge& challenge, AuthDone done) {
  AskLogin(std::move(done), "cef_request_handler_t.get_auth_credentials", [&](cef_auth_callback_t* callback) {
    auto handler = ClientHandler(s, &cef_client_t::get_request_handler);
    if (!handler || !handler->get_auth_credentials) {
      // AskLogin made the callback before the handler was looked up, so with nobody to receive it
      // the reference is released here. AskLogin holds the answer too and gives the refusal after
      // this returns false.
      ReleaseStruct(callback);
      return false;
    }
    // Views into `challenge`, which must stay alive until the handler returns; a handler that
    // answers later needs copies of what it wants to show.
    const cef_string_t origin = View(challenge.origin_url), host = View(challenge.host),
                       realm = View(challenge.realm), scheme = View(challenge.scheme);
    return handler->get_auth_credentials(handler.get(), s.BrowserOut(), &origin, challenge.is_proxy ? 1 : 0,
                                         &host, challenge.port, &realm, &scheme, callback) != 0;
  });
}

// Takes the same path as a certificate error: a handler that is missing or declines refuses the
// larger quota.
void QuotaRequest(BrowserState& s, const std::u16string& origin, int64_t new_size,
                  std::function<void(bool)> done) {
  AskRequestHandler(s, "cef_request_handler_t.on_quota_request", std::move(done),
                    [&](cef_request_handler_t* handler, const std::shared_ptr<YesNoAnswer>& answer) {
                      if (!handler->on_quota_request) return false;
                      const cef_string_t o = View(origin);
                      return handler->on_quota_request(handler, s.BrowserOut(), &o, new_size,
                                                       NewYesNoCallback(answer)) != 0;
                    });
}

void FindResult(BrowserState& s, int identifier, int count, int active_match_ordinal, bool final_update) {
  GuardedVoid("cef_find_handler_t.on_find_result", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_find_handler);
    if (!handler || !handler->on_find_result) return;
    const cef_rect_t selection{};  // Qt does not say where the match is
    // `count` and the ordinal are passed through as the back end reports them. The handler can be
    // called several times for one search and tells the last time by the final flag.
    handler->on_find_result(handler.get(), s.BrowserOut(), identifier, count, &selection,
                            active_match_ordinal, final_update ? 1 : 0);
  });
}

cef_rect_t ViewRect(BrowserState& s) {
  // Starts empty, so that a missing handler, or one that fills in nothing, is caught by the size
  // test below.
  cef_rect_t rect{0, 0, 0, 0};
  GuardedVoid("cef_render_handler_t.get_view_rect", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_render_handler);
    if (handler && handler->get_view_rect) handler->get_view_rect(handler.get(), s.BrowserOut(), &rect);
  });
  // One bad side replaces both but keeps the origin: {10, 20, 0, 300} becomes {10, 20, 800, 600}.
  // The caller thus gets an area with a positive width and height.
  if (rect.width <= 0 || rect.height <= 0) rect = {rect.x, rect.y, 800, 600};
  return rect;
}

void Paint(BrowserState& s, const void* bgra, int width, int height) {
  GuardedVoid("cef_render_handler_t.on_paint", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_render_handler);
    if (!handler || !handler->on_paint) return;
    // The whole image is reported as one changed area, so the program redraws all of it. The
    // pixels are passed on without a copy.
    const cef_rect_t dirty{0, 0, width, height};
    handler->on_paint(handler.get(), s.BrowserOut(), PET_VIEW, 1, &dirty, bgra, width, height);
  });
}

bool StartDragging(BrowserState& s, DragContents contents, uint32 allowed_ops, int x, int y) {
  return Guarded("cef_render_handler_t.start_dragging", false, [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_render_handler);
    if (!handler || !handler->start_dragging) return false;
    // The contents move into read-only drag data, whose reference goes to the handler; a program
    // that wants to alter them has to clone it. False means that no drag was started, which is
    // also the result without a handler.
    return handler->start_dragging(handler.get(), s.BrowserOut(), NewDragData(std::move(contents), true),
                                   static_cast<cef_drag_operations_mask_t>(allowed_ops), x, y) != 0;
  });
}

void UpdateDragCursor(BrowserState& s, uint32 operation) {
  GuardedVoid("cef_render_handler_t.update_drag_cursor", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_render_handler);
    if (handler && handler->update_drag_cursor)
      handler->update_drag_cursor(handler.get(), s.BrowserOut(), static_cast<cef_drag_operations_mask_t>(operation));
  });
}

// News without an answer: a missing handler is passed over, and nothing goes back to the back end.
void RenderProcessTerminated(BrowserState& s, cef_termination_status_t status) {
  GuardedVoid("cef_request_handler_t.on_render_process_terminated", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_request_handler);
    if (handler && handler->on_render_process_terminated)
      handler->on_render_process_terminated(handler.get(), s.BrowserOut(), status);
  });
}

// True tells the caller that the program used the key. Without a keyboard handler, or when the
// call fails, the key counts as unused.
bool PreKeyEvent(BrowserState& s, const cef_key_event_t& event) {
  return Guarded("cef_keyboard_handler_t.on_pre_key_event", false, [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_keyboard_handler);
    if (!handler || !handler->on_pre_key_event) return false;
    int shortcut = 0;
    // The null stands where the system's own event would go, so the program has just the fields of
    // `event` to decide by.
    return handler->on_pre_key_event(handler.get(), s.BrowserOut(), &event, nullptr, &shortcut) != 0;
  });
}

void GotFocus(BrowserState& s) {
  GuardedVoid("cef_focus_handler_t.on_got_focus", [&] {
    auto handler = ClientHandler(s, &cef_client_t::get_focus_handler);
    // BrowserOut supplies the browser argument anew for each call, here as in the other events.
    if (handler && handler->on_got_focus) handler->on_got_focus(handler.get(), s.BrowserOut());
  });
}

}  // namespace events

}  // namespace tmx::engine
