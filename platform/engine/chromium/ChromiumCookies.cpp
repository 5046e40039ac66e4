/*
 * Converts cookies between the engine's CookieData and the protocol's JSON, and keeps for each
 * store a local copy in cookies_ that All returns without waiting for the child. Refresh replaces
 * that copy from the child's answer; Set and Delete send a change and then refresh. A store with
 * its own context has an empty context_ until Started gets an identifier, and WhenMade queues work
 * for that moment. Callbacks hold a weak reference to alive_ and check it before touching the
 * store, which may be gone by then.
 */
#include "platform/engine/chromium/ChromiumCookies.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include <QString>
#include <algorithm>

#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineObject.h"

namespace tmx::engine::chromium {

namespace {

// cef_basetime_t counts microseconds since 1601-01-01; the protocol, seconds since 1970-01-01.
constexpr int64_t kEpochDeltaMicros = 11644473600LL * 1000000;

// Reads one cookie of the child's answer; a field that is absent takes the default given here.
CookieData CookieOf(const Json& c) {
  CookieData d;
  d.name = FromUtf8(Field(c, "name", std::string()));
  d.value = FromUtf8(Field(c, "value", std::string()));
  d.domain = FromUtf8(Field(c, "domain", std::string()));
  d.path = FromUtf8(Field(c, "path", std::string()));
  d.secure = Field(c, "secure", false);
  d.httponly = Field(c, "httpOnly", false);
  const double expires = Field(c, "expires", -1.0);
  // A cookie without a "session" field counts as a session cookie, and so gets no expiry even if
  // "expires" is present.
  d.has_expires = !Field(c, "session", true) && expires > 0;
  // Seconds become microseconds before the shift: an expiry of 1 gives 1000000 + 11644473600000000
  // = 11644473601000000.
  if (d.has_expires) d.expires = static_cast<int64_t>(expires * 1e6) + kEpochDeltaMicros;
  const std::string same_site = Field(c, "sameSite", std::string());
  d.same_site = same_site == "Strict" ? CEF_COOKIE_SAME_SITE_STRICT_MODE
                : same_site == "Lax"  ? CEF_COOKIE_SAME_SITE_LAX_MODE
                : same_site == "None" ? CEF_COOKIE_SAME_SITE_NO_RESTRICTION
                                      : CEF_COOKIE_SAME_SITE_UNSPECIFIED;
  return d;
}

// The reverse of CookieOf. An empty path is sent as "/", and a cookie without an expiry is sent
// without "expires", which makes it a session cookie.
Json CookieParams(const CookieData& cookie) {
  Json c = {{"name", ToUtf8(cookie.name)},     {"value", ToUtf8(cookie.value)},
            {"domain", ToUtf8(cookie.domain)}, {"path", cookie.path.empty() ? "/" : ToUtf8(cookie.path)},
            {"secure", cookie.secure},         {"httpOnly", cookie.httponly}};
  if (cookie.has_expires) c["expires"] = static_cast<double>(cookie.expires - kEpochDeltaMicros) / 1e6;
  switch (cookie.same_site) {
    case CEF_COOKIE_SAME_SITE_STRICT_MODE:
      c["sameSite"] = "Strict";
      break;
    case CEF_COOKIE_SAME_SITE_LAX_MODE:
      c["sameSite"] = "Lax";
      break;
    case CEF_COOKIE_SAME_SITE_NO_RESTRICTION:
      c["sameSite"] = "None";
      break;
    // An unspecified mode sends no "sameSite" at all, so the browser applies its own default.
    default:
      break;
  }
  return c;
}

}  // namespace

ChromiumCookies::ChromiumCookies(Link link) : link_(std::move(link)), own_(false) {}

// The registry holds a plain pointer to this store, which the destructor takes out again.
ChromiumCookies::ChromiumCookies(Link link, const std::shared_ptr<Registry>& registry)
    : link_(std::move(link)), own_(true), registry_(registry) {
  registry->push_back(this);
  Started();
}

ChromiumCookies::~ChromiumCookies() {
  // What waits for a context that never came is told so.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  // An empty context tells the waiting functions that none came; a pending Set then reports false
  // to its caller.
  for (auto& fn : waiting) fn(std::string());
  // The store holds the registry weakly, so there is nothing to remove from once the registry
  // itself has gone.
  if (auto registry = registry_.lock()) std::erase(*registry, this);
  if (!own_ || context_.empty()) return;
  if (DevToolsClient* client = link_.client())
    client->Call("Target.disposeBrowserContext", {{"browserContextId", context_}});
}

// The profile's calls carry no browserContextId, which makes the browser use its default context.
Json ChromiumCookies::Params(Json params) const {
  if (own_) params["browserContextId"] = context_;
  return params;
}

void ChromiumCookies::Started() {
  // Both kinds of store drop their copy, since it describes the previous child; the profile's
  // needs nothing more.
  cookies_.clear();
  if (!own_) return;
  context_.clear();
  DevToolsClient* client = link_.client();
  if (!client) return;
  std::weak_ptr<bool> alive = alive_;
  client->Call("Target.createBrowserContext", {{"disposeOnDetach", false}}, {},
               [this, alive](const Json& result, const std::string& error) {
                 if (!alive.lock()) return;
                 // On failure the queue stays as it is: a later Started that succeeds, or the
                 // destructor, answers it.
                 if (!error.empty()) {
                   WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__, "Chromium: no context of its own: " + error);
                   return;
                 }
                 context_ = Field(result, "browserContextId", std::string());
                 // The back end hears of the context before the queued functions run, so they find
                 // its side already done.
                 if (link_.made) link_.made(context_);
                 auto waiting = std::move(waiting_);
                 waiting_.clear();
                 for (auto& fn : waiting) fn(context_);
               });
}

void ChromiumCookies::WhenMade(std::function<void(const std::string& context)> fn) {
  // For the profile's store context_ is never set, so `fn` runs at once with an empty identifier.
  if (!own_ || !context_.empty()) return fn(context_);
  waiting_.push_back(std::move(fn));
}

std::vector<CookieData> ChromiumCookies::All() {
  // Copied before Refresh, so the caller gets the cookies as known before this reading.
  std::vector<CookieData> copy = cookies_;
  Refresh();
  return copy;
}

void ChromiumCookies::Refresh() {
  DevToolsClient* client = link_.client();
  if (!client || (own_ && context_.empty())) return;
  std::weak_ptr<bool> alive = alive_;
  client->Call("Storage.getCookies", Params(Json::object()), {},
               [this, alive](const Json& result, const std::string& error) {
                 // A failed reading keeps the old copy instead of emptying it.
                 if (!alive.lock() || !error.empty()) return;
                 std::vector<CookieData> fresh;
                 for (const Json& c : Field(result, "cookies", Json::array())) fresh.push_back(CookieOf(c));
                 cookies_ = std::move(fresh);
               });
}

void ChromiumCookies::Set(const std::u16string& url, const CookieData& cookie,
                          std::function<void(bool)> done) {
  DevToolsClient* client = link_.client();
  if (!client) return done(false);
  Json c = CookieParams(cookie);
  // With no domain given, the browser derives the host from the URL, so "url" takes the place of
  // "domain".
  if (cookie.domain.empty()) {
    c.erase("domain");
    c["url"] = ToUtf8(url);
  }
  std::weak_ptr<bool> alive = alive_;
  WhenMade([this, alive, c, done](const std::string& context) {
    // The client is looked up again because this may run long after Set was called, when the child
    // may have ended.
    DevToolsClient* client = alive.lock() ? link_.client() : nullptr;
    if (!client || (own_ && context.empty())) return done(false);
    client->Call("Storage.setCookies", Params({{"cookies", Json::array({c})}}), {},
                 [this, alive, done](const Json&, const std::string& error) {
                   // The caller is told the outcome even if the store has gone meanwhile; only the
                   // refresh needs the store.
                   done(error.empty());
                   if (alive.lock()) Refresh();
                 });
  });
}

void ChromiumCookies::Delete(const CookieData& cookie) {
  DevToolsClient* client = link_.client();
  if (!client || (own_ && context_.empty())) return;
  // The storage domain deletes a cookie by storing it already expired.
  Json c = CookieParams(cookie);
  // One second after the start of 1970 is long past, and it replaces the cookie's own expiry or
  // adds one to a session cookie.
  c["expires"] = 1;
  std::weak_ptr<bool> alive = alive_;
  client->Call("Storage.setCookies", Params({{"cookies", Json::array({c})}}), {},
               [this, alive](const Json&, const std::string&) {
                 if (alive.lock()) Refresh();
               });
  // The copy loses the cookie at once, so an All before the refresh is answered no longer lists
  // it. Name, domain and path together identify a cookie.
  std::erase_if(cookies_, [&](const CookieData& d) {
    return d.name == cookie.name && d.domain == cookie.domain && d.path == cookie.path;
  });
}

}  // namespace tmx::engine::chromium
