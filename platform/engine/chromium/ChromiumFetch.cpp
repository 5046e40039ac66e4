#include "platform/engine/chromium/ChromiumFetch.h"

#include <QString>
#include <QUrl>
#include <mutex>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineHandlers.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine::chromium {

namespace {

// A login the program does not answer in this time is cancelled: the page is not held for ever.
constexpr int kLoginBoundMs = 60000;

std::u16string U16(const std::string& utf8) {
  return QString::fromUtf8(utf8).toStdU16String();
}

std::string Utf8(const std::u16string& s) {
  return QString::fromStdU16String(s).toStdString();
}

bool AnswersLogins(BrowserState& s) {
  return Guarded("cef_client_t.get_request_handler", false, [&] {
    cef_client_t* client = s.client();
    if (!client || !client->get_request_handler) return false;
    Adopt<cef_request_handler_t> handler(client->get_request_handler(client));
    return handler && handler->get_auth_credentials != nullptr;
  });
}

events::AuthChallenge ChallengeOf(const Json& params) {
  const Json challenge = params.value("authChallenge", Json::object());
  events::AuthChallenge c;
  c.is_proxy = challenge.value("source", std::string()) == "Proxy";
  c.origin_url = U16(challenge.value("origin", std::string()));
  c.realm = U16(challenge.value("realm", std::string()));
  c.scheme = U16(challenge.value("scheme", std::string()));
  // The origin names the host asking: the server, or the proxy.
  const QUrl origin(QString::fromStdU16String(c.origin_url));
  c.host = origin.host().toStdU16String();
  c.port = origin.port(origin.scheme() == "https" ? 443 : 80);
  return c;
}

}  // namespace

std::vector<std::pair<std::string, Json>> ChromiumFetch::PageSetUp(const ChromiumPage& page) const {
  auto state = page.State();
  if (!state || !AnswersLogins(*state)) return {};
  return {{"Fetch.enable", {{"handleAuthRequests", true}, {"patterns", Json::array({{{"urlPattern", "*"}}})}}}};
}

bool ChromiumFetch::OnPageEvent(ChromiumPage& page, const std::string& method, const Json& params) {
  if (method == "Fetch.requestPaused") {
    // Held only so that logins reach us: let go at once.
    if (DevToolsClient* client = link_.client())
      client->Call("Fetch.continueRequest", {{"requestId", params.value("requestId", std::string())}},
                   page.session());
    return true;
  }
  if (method == "Fetch.authRequired") {
    AskForLogin(page, params);
    return true;
  }
  return false;
}

void ChromiumFetch::AskForLogin(ChromiumPage& page, const Json& params) {
  // The first of the program's answer and the bound answers the page, on the UI thread.
  struct Login {
    std::mutex mutex;
    bool answered = false;
  };
  auto login = std::make_shared<Login>();
  std::weak_ptr<bool> alive = alive_;
  const std::string session = page.session();
  const std::string request = params.value("requestId", std::string());
  auto answer = [this, alive, login, session, request](bool given, const std::u16string& user,
                                                      const std::u16string& password) {
    {
      std::lock_guard lock(login->mutex);
      if (login->answered) return;
      login->answered = true;
    }
    Runtime::Get().RunOnUi([this, alive, session, request, given, user, password] {
      DevToolsClient* client = alive.lock() ? link_.client() : nullptr;
      if (!client) return;
      Json response = {{"response", given ? "ProvideCredentials" : "CancelAuth"}};
      if (given) {
        response["username"] = Utf8(user);
        response["password"] = Utf8(password);
      }
      client->Call("Fetch.continueWithAuth", {{"requestId", request}, {"authChallengeResponse", response}},
                   session);
    });
  };
  Runtime::Get().Post(
      TID_UI,
      [answer, login] {
        bool late;
        {
          std::lock_guard lock(login->mutex);
          late = !login->answered;
        }
        if (!late) return;
        WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: a login was not answered in time; cancelled");
        answer(false, u"", u"");
      },
      kLoginBoundMs);
  auto state = page.State();
  if (!state) return answer(false, u"", u"");
  events::AuthCredentials(*state, ChallengeOf(params), answer);
}

}  // namespace tmx::engine::chromium
