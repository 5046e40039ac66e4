/*
 * Turns the protocol's paused requests and login challenges into calls to the program, and the
 * program's answers into the protocol's continue, fail or login replies. Page set-up switches the
 * pausing on, and from then on each paused event has to be answered by its request id, or the page
 * would go on waiting. The program may answer later and on another thread, so the answer goes
 * through a one-shot helper that races it against a time limit and delivers the winner on the UI
 * thread. Replies carry the session id taken when the event came, so they don't need the page
 * object any more.
 */
#include "platform/engine/chromium/ChromiumFetch.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineHandlers.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine::chromium {

namespace {

// A login the program does not answer in this time is cancelled, and a request it does not answer goes
// on unchanged: the page is not held for ever (the bounds the Qt back end keeps).
constexpr int kLoginBoundMs = 60000;
// Shorter than the login bound: a login may wait for a person to type, while a paused request
// holds up the loading of the page.
constexpr int kResourceBoundMs = 10000;

// The program's answer, given now or later on any thread, or the fallback once the bound has passed
// (counted from `arm`): the first of them reaches `give`, on the UI thread.
template <class... A>
struct FirstAnswer {
  // Use it in this order: hand `answer` to the program, then call `arm`. The lambdas share the
  // flag and hold copies of all else they need, so the FirstAnswer itself may go out of scope
  // while an answer is still due.
  FirstAnswer(std::function<void(const A&...)> give, std::string what, int bound_ms, A... fallback)
      : answered(std::make_shared<std::atomic<bool>>(false)) {
    // The values are copied into the task, because the caller's references may be gone by the time
    // the UI thread runs it.
    answer = [answered = answered, give](const A&... a) {
      // exchange sets the flag and returns its old value in one step, so of two threads answering
      // together just one sees false and goes on. Later answers are dropped silently.
      if (answered->exchange(true)) return;
      Runtime::Get().RunOnUi([give, a...] { give(a...); });
    };
    // The time limit ends in the same `answer` as the program's reply, so the fallback obeys the
    // same first-one-wins rule.
    arm = [answered = answered, answer = answer, what = std::move(what), bound_ms, fallback...] {
      // A program that answered during the call itself needs no timer.
      if (answered->load()) return;
      Runtime::Get().Post(
          TID_UI,
          [answered, answer, what, fallback...] {
            // Checked again when the time is up, so that the warning is not logged for a request
            // answered meanwhile.
            if (answered->load()) return;
            WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: " + what + " was not answered in time");
            answer(fallback...);
          },
          bound_ms);
    };
  }
  std::shared_ptr<std::atomic<bool>> answered;
  std::function<void(const A&...)> answer;
  std::function<void()> arm;
};

// A client that is null, leaves the getter unset or returns no handler counts as having none. The
// handler is fetched only for this test and is not kept.
bool HasRequestHandler(BrowserState& s) {
  return Guarded("cef_client_t.get_request_handler", false, [&] {
    cef_client_t* client = s.client();
    if (!client || !client->get_request_handler) return false;
    Adopt<cef_request_handler_t> handler(client->get_request_handler(client));
    return static_cast<bool>(handler);
  });
}

// Documents are settled before the table because their type depends on the frame: the same
// "Document" is RT_MAIN_FRAME in the page's main frame and RT_SUB_FRAME in an iframe. Types the
// table doesn't name become RT_SUB_RESOURCE.
cef_resource_type_t ResourceTypeOf(const std::string& type, bool main_frame) {
  static const std::map<std::string, cef_resource_type_t> kTypes = {{"Stylesheet", RT_STYLESHEET},
                                                                    {"Script", RT_SCRIPT},
                                                                    {"Image", RT_IMAGE},
                                                                    {"Font", RT_FONT_RESOURCE},
                                                                    {"Media", RT_MEDIA},
                                                                    {"XHR", RT_XHR},
                                                                    {"Fetch", RT_XHR},
                                                                    {"EventSource", RT_XHR},
                                                                    {"Ping", RT_PING},
                                                                    {"Prefetch", RT_PREFETCH},
                                                                    {"CSPViolationReport", RT_CSP_REPORT}};
  if (type == "Document") return main_frame ? RT_MAIN_FRAME : RT_SUB_FRAME;
  auto it = kTypes.find(type);
  return it == kTypes.end() ? RT_SUB_RESOURCE : it->second;
}

// The request a paused one stands for, as the request handler sees it.
RequestData RequestOf(const ChromiumPage& page, const Json& params, uint64 identifier) {
  // Missing fields fall back to empty values, and the method to GET, so an incomplete event still
  // gives a usable request.
  const Json request = Field(params, "request", Json::object());
  RequestData r;
  r.url = FromUtf8(Field(request, "url", std::string()) + Field(request, "urlFragment", std::string()));
  r.method = FromUtf8(Field(request, "method", std::string("GET")));
  // A page target's id is also the id of its main frame, which is how a main-frame request is told
  // from an iframe's.
  r.resource_type = ResourceTypeOf(Field(params, "resourceType", std::string()),
                                   Field(params, "frameId", std::string()) == page.target());
  r.identifier = identifier;
  const Json headers = Field(request, "headers", Json::object());
  // The Referer header stays in the list and is also copied to referrer_url, whatever its letter
  // case. ContinuationOf relies on both being filled from the same header.
  for (const auto& [name, value] : headers.items()) {
    if (!value.is_string()) continue;
    r.headers.emplace_back(FromUtf8(name), FromUtf8(value.get<std::string>()));
    if (QString::fromStdString(name).compare("Referer", Qt::CaseInsensitive) == 0)
      r.referrer_url = FromUtf8(value.get<std::string>());
  }
  return r;
}

// The protocol's continuation of a request the program may have changed: its address, and all its
// headers when any changed (the protocol replaces them whole).
Json ContinuationOf(const std::string& request_id, const RequestData& before, const RequestData& after) {
  // With nothing changed the result holds the request id alone, which lets the request go on as it
  // was.
  Json params = {{"requestId", request_id}};
  if (after.url != before.url) params["url"] = ToUtf8(after.url);
  std::vector<std::pair<std::u16string, std::u16string>> headers = after.headers;
  // A changed referrer_url wins over a Referer header in the list: the old header is removed, and
  // the new value added unless it is empty. Clearing referrer_url thus removes the header.
  if (after.referrer_url != before.referrer_url) {
    std::erase_if(headers, [](const auto& h) {
      return QString::fromStdU16String(h.first).compare("Referer", Qt::CaseInsensitive) == 0;
    });
    if (!after.referrer_url.empty()) headers.emplace_back(u"Referer", after.referrer_url);
  }
  // Compared after the referrer has been worked in, so a change to referrer_url alone also sends
  // the whole list. Name, value and order all count as changes.
  if (headers != before.headers) {
    Json list = Json::array();
    for (const auto& [name, value] : headers)
      list.push_back({{"name", ToUtf8(name)}, {"value", ToUtf8(value)}});
    params["headers"] = std::move(list);
  }
  return params;
}

AuthChallenge ChallengeOf(const Json& params) {
  const Json challenge = Field(params, "authChallenge", Json::object());
  AuthChallenge c;
  c.is_proxy = Field(challenge, "source", std::string()) == "Proxy";
  c.origin_url = FromUtf8(Field(challenge, "origin", std::string()));
  c.realm = FromUtf8(Field(challenge, "realm", std::string()));
  c.scheme = FromUtf8(Field(challenge, "scheme", std::string()));
  // The origin names the host asking: the server, or the proxy.
  const QUrl origin(QString::fromStdU16String(c.origin_url));
  c.host = origin.host().toStdU16String();
  c.port = origin.port(origin.scheme() == "https" ? 443 : 80);
  return c;
}

}  // namespace

std::vector<std::pair<std::string, Json>> ChromiumFetch::PageSetUp(const ChromiumPage& page) const {
  auto state = page.State();
  // Without a request handler no Fetch.enable is sent, so the page's requests are not paused and
  // need no answers. This is looked up when the page is set up, not for each request.
  if (!state || !HasRequestHandler(*state)) return {};
  return {
      {"Fetch.enable", {{"handleAuthRequests", true}, {"patterns", Json::array({{{"urlPattern", "*"}}})}}}};
}

bool ChromiumFetch::OnPageEvent(ChromiumPage& page, const std::string& method, const Json& params) {
  if (method == "Fetch.requestPaused") {
    Intercept(page, params);
    return true;
  }
  if (method == "Fetch.authRequired") {
    AskForLogin(page, params);
    return true;
  }
  return false;
}

// A navigation is put to on_before_browse, every request to the resource-request handler; the request
// goes on (changed as the program left it) or fails as aborted.
void ChromiumFetch::Intercept(ChromiumPage& page, const Json& params) {
  const std::string request_id = Field(params, "requestId", std::string());
  const std::string session = page.session();
  auto state = page.State();
  // A browser being torn down asks its program nothing more: its requests go on unchanged.
  if (state &&
      (state->phase() == BrowserState::Phase::kFinishing || state->phase() == BrowserState::Phase::kClosed))
    state = nullptr;
  // The counter is raised first, so identifiers start at 1. It is shared by the pages this object
  // serves, which keeps them distinct across pages.
  const RequestData request = RequestOf(page, params, ++next_identifier_);
  const bool navigation = request.resource_type == RT_MAIN_FRAME || request.resource_type == RT_SUB_FRAME;
  // on_before_browse comes first, and true from it means cancel: the request then fails as aborted
  // and the resource handler never hears of it. A redirectedRequestId in the event marks the
  // navigation as a redirect.
  if (state && navigation &&
      events::BeforeBrowse(*state, request, false, params.contains("redirectedRequestId")))
    return Answer(session, "Fetch.failRequest", {{"requestId", request_id}, {"errorReason", "Aborted"}});
  // No browser to ask, or one that is closing: the request still needs its answer, or it would
  // stay paused.
  if (!state) return Answer(session, "Fetch.continueRequest", {{"requestId", request_id}});
  std::weak_ptr<bool> alive = alive_;
  // The fallback is true with the unchanged request, so a late program lets the request through as
  // it was.
  auto verdict = FirstAnswer<bool, RequestData>(
      [this, alive, session, request_id, request](bool go_on, const RequestData& changed) {
        // The answer can arrive after this object is destroyed. The weak pointer has expired by
        // then, and `this` must not be touched.
        if (!alive.lock()) return;
        if (!go_on)
          return Answer(session, "Fetch.failRequest",
                        {{"requestId", request_id}, {"errorReason", "Aborted"}});
        Answer(session, "Fetch.continueRequest", ContinuationOf(request_id, request, changed));
      },
      "a resource request", kResourceBoundMs, true, request);
  const std::u16string initiator =
      FromUtf8(Field(Field(params, "request", Json::object()), "initiator", std::string()));
  events::BeforeResourceLoad(*state, request, navigation, false, initiator, verdict.answer);
  // Armed after the call, so the time the program spends inside it is not counted against the
  // limit.
  verdict.arm();
}

void ChromiumFetch::Answer(const std::string& session, const std::string& method, Json params) {
  // Between a child's end and the next start there is no client, and the answer is dropped along
  // with the request it was for.
  if (DevToolsClient* client = link_.client()) client->Call(method, std::move(params), session);
}

void ChromiumFetch::AskForLogin(ChromiumPage& page, const Json& params) {
  std::weak_ptr<bool> alive = alive_;
  const std::string session = page.session();
  const std::string request = Field(params, "requestId", std::string());
  auto login = FirstAnswer<bool, std::u16string, std::u16string>(
      [this, alive, session, request](bool given, const std::u16string& user,
                                      const std::u16string& password) {
        if (!alive.lock()) return;
        // The user name and password are sent only when given; a refusal, a missing browser and a
        // passed time limit all end as CancelAuth.
        Json response = {{"response", given ? "ProvideCredentials" : "CancelAuth"}};
        if (given) {
          response["username"] = ToUtf8(user);
          response["password"] = ToUtf8(password);
        }
        Answer(session, "Fetch.continueWithAuth",
               {{"requestId", request}, {"authChallengeResponse", response}});
      },
      "a login", kLoginBoundMs, false, std::u16string(), std::u16string());
  if (auto state = page.State())
    events::AuthCredentials(*state, ChallengeOf(params), login.answer);
  else
    login.answer(false, u"", u"");
  // Does nothing when the login was already answered above, as it is when the page has no browser.
  login.arm();
}

}  // namespace tmx::engine::chromium
