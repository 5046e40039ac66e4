// The global request context (browser preferences kept in memory, the cache path of the settings)
// and the cookie manager over the back end's cookie store. Cookie work and completion callbacks run
// on the engine's UI thread; each callback or visitor handed in is released once, called or not.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QUrl>
#include <algorithm>

#include "platform/engine/EngineExtensions.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/EngineValues.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::engine {

namespace {

// The length is passed explicitly, so the text needs no terminator, and QString takes its own
// copy, so the result may outlive `s`.
QString QStr(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Holds a callback's reference until the callback ran (or was dropped) on the UI thread.
template <class S>
std::shared_ptr<Adopt<S>> Hold(S* s) {
  // Callers do this before they check their arguments, so an early return also releases the
  // reference. The holder is shared because the task lambdas capture it by value: copies of a
  // lambda then share one reference instead of each releasing it.
  return std::make_shared<Adopt<S>>(s);
}

// Takes over the caller's reference. A null callback is allowed and posts nothing. The holder is
// made before that test and then travels with the task, so a task that is dropped still releases
// the callback.
void CompleteLater(cef_completion_callback_t* callback) {
  auto held = Hold(callback);
  if (!callback) return;
  Runtime::Get().Post(
      TID_UI,
      [held] {
        // `get` only borrows the pointer; the reference stays with `held`. The structure may leave
        // `on_complete` unset, hence the test.
        cef_completion_callback_t* cb = held->get();
        if (cb->on_complete) cb->on_complete(cb);
      },
      0);
}

// Needs a callback that is not null and leaves its reference alone: the AnswerOnce in set_cookie
// owns it and uses this for both the store's verdict and the fallback.
void CookieSet(cef_set_cookie_callback_t* callback, bool ok) {
  if (callback->on_complete) callback->on_complete(callback, ok ? 1 : 0);
}

// Work neither back end can do (clearing certificate exceptions or login credentials, closing
// connections): the callback is released uncalled, never told of work that did not happen.
void NotDone(const char* what, cef_completion_callback_t* callback) {
  ReleaseStruct(callback);
  WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, std::string(what) + " is not available in this engine");
}

// Reports one outcome without touching the callback's reference, which belongs to the AnswerOnce
// in ResolveHost. A failure passes an empty list, not a null one: an aborted lookup comes here
// with `{}`, the loop adds nothing and the callback still gets a list it can read.
void Resolved(struct _cef_resolve_callback_t* callback, cef_errorcode_t result,
              const std::vector<std::string>& ips) {
  if (!callback->on_resolve_completed) return;
  cef_string_list_t list = cef_string_list_alloc();
  for (const std::string& ip : ips) {
    const std::u16string text = FromUtf8(ip);
    // The view points into `text`, so `text` has to be a named local that lives until the append
    // is done.
    const cef_string_t view = View(text);
    cef_string_list_append(list, &view);
  }
  // The list is freed right after the call, so the receiver has to copy what it wants to keep.
  callback->on_resolve_completed(callback, result, list);
  cef_string_list_free(list);
}

// The addresses of `host` as the system's resolver gives them, each once, in its order.
cef_errorcode_t LookUpHost(const std::string& host, std::vector<std::string>& ips) {
  // `ips` is appended to, not cleared, so callers pass an empty vector. An empty host is refused
  // here with an error of its own, before the resolver is asked.
  if (host.empty()) return ERR_INVALID_ARGUMENT;
  addrinfo hints{};
  // Leaving the family open asks for IPv4 and IPv6 addresses in one lookup.
  hints.ai_family = AF_UNSPEC;
  // Without a fixed socket type the resolver may list the same address once for each type it
  // supports.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return ERR_NAME_NOT_RESOLVED;
  for (addrinfo* a = found; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* address =
        a->ai_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
    if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) &&
        inet_ntop(a->ai_family, address, text, sizeof text) &&
        std::find(ips.begin(), ips.end(), text) == ips.end())
      ips.emplace_back(text);
  }
  // The texts are already copied into `ips`, so the resolver's list can go. The early return above
  // has no list to free.
  freeaddrinfo(found);
  // A lookup that succeeds but yields no IPv4 or IPv6 address counts as not resolved, so ERR_NONE
  // comes with at least one address.
  return ips.empty() ? ERR_NAME_NOT_RESOLVED : ERR_NONE;
}

// Resolves the host of `origin` (an address or a bare host name) away from the UI thread; the
// callback gets the outcome once, on the UI thread (aborted when the engine stops first).
void ResolveHost(const std::u16string& origin, struct _cef_resolve_callback_t* callback) {
  // The second argument is the fallback for a callback that nobody answered: if both tasks below
  // are gone without calling Answer, it reports ERR_ABORTED with no addresses.
  auto answer = std::make_shared<AnswerOnce<struct _cef_resolve_callback_t>>(
      callback, [](struct _cef_resolve_callback_t* cb) { Resolved(cb, ERR_ABORTED, {}); });
  if (!callback) return;
  const QUrl url(QStr(origin));
  const std::string host = (url.host().isEmpty() ? QStr(origin) : url.host()).toStdString();
  // getaddrinfo can block for as long as the network takes, so it gets a thread meant for blocking
  // work.
  Runtime::Get().Post(
      TID_FILE_USER_BLOCKING,
      [answer, host] {
        std::vector<std::string> ips;
        const cef_errorcode_t result = LookUpHost(host, ips);
        // `result` and `ips` are locals of the outer task and are gone when this inner one runs,
        // so they are captured by value. `answer` is captured again to keep the callback's
        // reference until then.
        Runtime::Get().Post(
            TID_UI,
            [answer, result, ips] {
              answer->Answer([&](struct _cef_resolve_callback_t* cb) { Resolved(cb, result, ips); });
            },
            0);
      },
      0);
}

// Preferences are read and written from any thread.
std::mutex& PrefsMutex() {
  // One lock serves all storages, so contexts that share a storage are covered without further
  // care. It is a plain std::mutex: code that holds it must not call anything that locks it again.
  return ContextStorage::PreferencesMutex();
}

using Storage = std::shared_ptr<ContextStorage>;

// The program's request-context handler is counted like every structure; only its header is used here.
struct CountedHeader {
  cef_base_ref_counted_t base;
};
// The cast relies on the reference-counting header being the first member of the handler
// structure, as in the engine's other counted structures. A null handler stays null.
CountedHeader* BaseOf(struct _cef_request_context_handler_t* handler) {
  return reinterpret_cast<CountedHeader*>(handler);
}

bool DomainMatches(const QString& host, const QString& domain) {
  if (domain.isEmpty()) return false;
  QString d = domain.startsWith('.') ? domain.mid(1) : domain;
  return host.compare(d, Qt::CaseInsensitive) == 0 || host.endsWith("." + d, Qt::CaseInsensitive);
}

bool UrlMatches(const CookieData& c, const QUrl& url, bool include_http_only) {
  if (c.httponly && !include_http_only) return false;
  // QUrl gives the scheme in lower case, so a plain comparison is enough.
  if (c.secure && url.scheme() != "https") return false;
  if (!DomainMatches(url.host(), QStr(c.domain))) return false;
  QString path = url.path().isEmpty() ? QString("/") : url.path();
  return path.startsWith(c.path.empty() ? QString("/") : QStr(c.path));
}

// The four text fields are views into the strings of `c`, not copies, so `c` must stay alive and
// unchanged while the structure is in use. Visit meets this by keeping its chosen cookies in a
// local vector.
cef_cookie_t ViewOf(const CookieData& c) {
  cef_cookie_t out{};
  out.name = View(c.name);
  out.value = View(c.value);
  out.domain = View(c.domain);
  out.path = View(c.path);
  out.secure = c.secure;
  out.httponly = c.httponly;
  out.creation.val = c.creation;
  out.last_access.val = c.last_access;
  out.has_expires = c.has_expires;
  out.expires.val = c.expires;
  out.same_site = c.same_site;
  out.priority = c.priority;
  return out;
}

// Visits the cookies that `select` keeps, in order, until the visitor answers 0.
void Visit(const Storage& storage, const std::shared_ptr<Adopt<cef_cookie_visitor_t>>& held,
           const std::function<bool(const CookieData&)>& select) {
  // Without a cookie store the visitor is never called; its reference goes with `held`. The same
  // happens below when no cookie is selected.
  CookieBackend* cookies = storage->Cookies();
  if (!cookies) return;
  // The selection is complete before the first call, so the visitor gets a fixed total and
  // deletions do not shift the positions. With three cookies it sees 0 of 3, 1 of 3 and 2 of 3,
  // even if it deletes the first.
  std::vector<CookieData> chosen;
  for (auto& c : cookies->All()) {
    if (select(c)) chosen.push_back(c);
  }
  cef_cookie_visitor_t* visitor = held->get();
  for (size_t i = 0; i < chosen.size() && visitor->visit; ++i) {
    cef_cookie_t view = ViewOf(chosen[i]);
    int delete_cookie = 0;
    int go_on =
        visitor->visit(visitor, &view, static_cast<int>(i), static_cast<int>(chosen.size()), &delete_cookie);
    // Deletion comes before the stop test, so a visitor that asks for deletion and answers 0 in
    // the same call still has that cookie removed.
    if (delete_cookie) cookies->Delete(chosen[i]);
    if (!go_on) break;
  }
}

// A thin structure over a storage: managers made separately for one storage work on the same
// cookies. The methods check their arguments on the calling thread and post the work to the UI
// thread. The tasks capture the storage and not the manager, so the program may release the
// manager while work is pending.
class CookieManagerImpl : public ApiObject<cef_cookie_manager_t> {
 public:
  explicit CookieManagerImpl(Storage storage) : storage_(std::move(storage)) {
    using M = cef_cookie_manager_t;
    M* a = Api();
    a->visit_all_cookies = Catching([](M* self, cef_cookie_visitor_t* visitor) -> int {
      return Guarded("cef_cookie_manager_t.visit_all_cookies", 0, [&] {
        auto held = Hold(visitor);
        Storage storage = StorageOf(self);
        if (!visitor || !storage) return 0;
        // The 1 means that the task was accepted, not that a cookie has been visited.
        return Runtime::Get().Post(
                   TID_UI, [storage, held] { Visit(storage, held, [](const CookieData&) { return true; }); },
                   0)
                   ? 1
                   : 0;
      });
    });
    a->visit_url_cookies = Catching([](M* self, const cef_string_t* url, int include_http_only,
                                       cef_cookie_visitor_t* visitor) -> int {
      return Guarded("cef_cookie_manager_t.visit_url_cookies", 0, [&] {
        auto held = Hold(visitor);
        QUrl u(QStr(ToU16(url)));
        Storage storage = StorageOf(self);
        // An empty address is not a valid QUrl, so it is refused here; visit_all_cookies is the
        // call for cookies of all addresses.
        if (!visitor || !u.isValid() || !storage) return 0;
        bool http_only = include_http_only != 0;
        return Runtime::Get().Post(
                   TID_UI,
                   [storage, held, u, http_only] {
                     // Capturing by reference is enough here because Visit has finished with the
                     // selector when it returns, while `u` and `http_only` live in the enclosing
                     // task.
                     Visit(storage, held, [&](const CookieData& c) { return UrlMatches(c, u, http_only); });
                   },
                   0)
                   ? 1
                   : 0;
      });
    });
    a->set_cookie = Catching([](M* self, const cef_string_t* url, const cef_cookie_t* cookie,
                                cef_set_cookie_callback_t* callback) -> int {
      return Guarded("cef_cookie_manager_t.set_cookie", 0, [&] {
        auto held = Hold(callback);
        QUrl u(QStr(ToU16(url)));
        Storage storage = StorageOf(self);
        // The host is required because it stands in for a missing cookie domain below. On these
        // refusals the callback is released uncalled, and the 0 returned is the only report.
        if (!cookie || !u.isValid() || u.host().isEmpty() || !storage) return 0;
        // The cookie is copied field by field before posting, since the caller's structure need
        // not outlive this call.
        CookieData c;
        c.name = ToU16(&cookie->name);
        c.value = ToU16(&cookie->value);
        c.domain = ToU16(&cookie->domain);
        if (c.domain.empty()) c.domain = u.host().toStdU16String();
        c.path = ToU16(&cookie->path);
        if (c.path.empty()) c.path.assign(1, u'/');  // (assigning the literal trips a false -Wrestrict)
        c.secure = cookie->secure != 0;
        c.httponly = cookie->httponly != 0;
        // A zero time counts as not given: creation becomes now, and last access then falls back
        // to creation. The order matters, as the next line reads `c.creation`.
        c.creation = cookie->creation.val ? cookie->creation.val : cef_basetime_now().val;
        c.last_access = cookie->last_access.val ? cookie->last_access.val : c.creation;
        c.has_expires = cookie->has_expires != 0;
        c.expires = cookie->expires.val;
        c.same_site = cookie->same_site;
        c.priority = cookie->priority;
        std::u16string address = ToU16(url);
        return Runtime::Get().Post(
                   TID_UI,
                   [storage, held, address, c] {
                     // The store's own verdict reaches the callback, once.
                     auto answer = std::make_shared<AnswerOnce<cef_set_cookie_callback_t>>(
                         held->Take(), [](cef_set_cookie_callback_t* cb) { CookieSet(cb, false); });
                     // Returning without a store drops the last copy of `answer`, whose fallback
                     // reports failure. That is why `answer` is made before this test.
                     CookieBackend* cookies = storage->Cookies();
                     if (!cookies) return;
                     // The lambda keeps `answer` alive until the store decides, which may be after
                     // this task has ended. If the store drops the lambda uncalled, the fallback
                     // reports failure.
                     cookies->Set(address, c, [answer](bool ok) {
                       answer->Answer([ok](cef_set_cookie_callback_t* cb) { CookieSet(cb, ok); });
                     });
                   },
                   0)
                   ? 1
                   : 0;
      });
    });
    a->delete_cookies = Catching([](M* self, const cef_string_t* url, const cef_string_t* cookie_name,
                                    cef_delete_cookies_callback_t* callback) -> int {
      return Guarded("cef_cookie_manager_t.delete_cookies", 0, [&] {
        auto held = Hold(callback);
        std::u16string address = ToU16(url);
        std::u16string name = ToU16(cookie_name);
        QUrl u(QStr(address));
        Storage storage = StorageOf(self);
        // An empty address is valid here and means no restriction by address, so only a given
        // address that does not parse is refused.
        if ((!address.empty() && !u.isValid()) || !storage) return 0;
        return Runtime::Get().Post(
                   TID_UI,
                   [storage, held, address, name, u] {
                     int deleted = 0;
                     if (CookieBackend* cookies = storage->Cookies()) {
                       for (auto& c : cookies->All()) {
                         // Address and name each narrow the choice when given. Both empty selects
                         // all cookies; a name alone selects it on all hosts; an address alone
                         // selects what UrlMatches accepts. Passing true includes HttpOnly
                         // cookies, so there is no need for the caller to ask for them.
                         bool chosen =
                             (address.empty() || UrlMatches(c, u, true)) && (name.empty() || c.name == name);
                         if (!chosen) continue;
                         cookies->Delete(c);
                         ++deleted;
                       }
                     }
                     // The callback is optional and is told the count even when it is 0, which is
                     // also the answer when there is no cookie store.
                     if (cef_delete_cookies_callback_t* cb = held->get(); cb && cb->on_complete) {
                       cb->on_complete(cb, deleted);
                     }
                   },
                   0)
                   ? 1
                   : 0;
      });
    });
    // Completion is reported only for a store with nothing left to write (one in memory): a store
    // that writes on its own schedule cannot be made to write now, and its callback is released
    // uncalled (logged) rather than told of a flush that did not happen.
    a->flush_store = Catching([](M* self, cef_completion_callback_t* callback) -> int {
      return Guarded("cef_cookie_manager_t.flush_store", 0, [&] {
        auto held = Hold(callback);
        Storage storage = StorageOf(self);
        if (!storage) return 0;
        return Runtime::Get().Post(
                   TID_UI,
                   [storage, held] {
                     CookieBackend* cookies = storage->Cookies();
                     // Take moves the reference out of `held`, because CompleteLater adopts it;
                     // passing `get` would release it twice. The return also keeps the warning
                     // below from being logged after a reported flush.
                     if (cookies && cookies->Flushed()) return CompleteLater(held->Take());
                     WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
                              "the cookie store writes on its own schedule: no flush to report");
                   },
                   0)
                   ? 1
                   : 0;
      });
    });
  }

 private:
  // Returns a shared owner, so a task that captures the result keeps the storage alive by itself.
  // Null when `self` gives no manager; the callers answer 0 then.
  static Storage StorageOf(cef_cookie_manager_t* self) {
    auto* me = From<CookieManagerImpl>(self);
    return me ? me->storage_ : nullptr;
  }

  Storage storage_;
};

// A context: the global one (identity 0, every structure for it is the same context) or one of the
// program's own, each with an identity of its own and a storage it may share with others.
class RequestContextImpl : public ApiObject<cef_request_context_t> {
 public:
  // `info` must not be null; NewRequestContext checks it. The other members are read from `info_`,
  // the member, since the parameter has been moved from. This works because `info_` is declared
  // first and so is initialised first.
  explicit RequestContextImpl(std::shared_ptr<ContextInfo> info)
      : info_(std::move(info)),
        storage_(info_->storage),
        identity_(info_->identity),
        handler_(info_->handler) {
    using R = cef_request_context_t;
    R* a = Api();
    a->is_same = Catching([](R* self, R* other) -> int {
      // The reference to `other` comes with the call and is released on return, whatever the
      // answer. Identities are compared and not pointers, since one context can have several
      // structures.
      Adopt<R> hold(other);
      auto* me = From<RequestContextImpl>(self);
      auto* them = From<RequestContextImpl>(other);
      return me && them && me->identity_ == them->identity_ ? 1 : 0;
    });
    a->is_sharing_with = Catching([](R* self, R* other) -> int {
      Adopt<R> hold(other);
      auto* me = From<RequestContextImpl>(self);
      auto* them = From<RequestContextImpl>(other);
      // Compares the storage objects themselves, so a context shares with itself and with those
      // made from it by cef_create_context_shared, although their identities differ.
      return me && them && me->storage_ == them->storage_ ? 1 : 0;
    });
    a->is_global = Catching([](R* self) -> int {
      auto* me = From<RequestContextImpl>(self);
      return me && me->identity_ == 0 ? 1 : 0;
    });
    a->get_handler = Catching([](R * self) -> struct _cef_request_context_handler_t* {
      auto* me = From<RequestContextImpl>(self);
      if (!me || !me->handler_) return nullptr;
      // The receiver gets a reference of its own; the one held by the ContextInfo stays until that
      // is destroyed.
      AddRefStruct(BaseOf(me->handler_));
      return me->handler_;
    });
    a->get_cache_path = Catching([](R* self) -> cef_string_userfree_t {
      auto* me = From<RequestContextImpl>(self);
      return me ? NewUserFree(me->storage_->cache_path(), true) : nullptr;
    });
    a->get_cookie_manager =
        Catching([](R* self, cef_completion_callback_t* callback) -> cef_cookie_manager_t* {
          return Guarded("cef_request_context_t.get_cookie_manager",
                         static_cast<cef_cookie_manager_t*>(nullptr), [&]() -> cef_cookie_manager_t* {
                           auto* me = From<RequestContextImpl>(self);
                           if (!me) {
                             ReleaseStruct(callback);
                             return nullptr;
                           }
                           // The manager is usable as soon as it is returned; the completion is
                           // still reported through a UI thread task.
                           CompleteLater(callback);
                           return (new CookieManagerImpl(me->storage_))->Api();
                         });
        });
    a->register_scheme_handler_factory = Catching([](R*, const cef_string_t*, const cef_string_t*,
                                                     struct _cef_scheme_handler_factory_t* factory) -> int {
      // Factories are not accepted per context: the reference is given back and the answer is 0.
      // The cast only serves to reach the reference-counting header for the release.
      ReleaseStruct(reinterpret_cast<cef_completion_callback_t*>(factory));
      return 0;
    });
    a->clear_scheme_handler_factories = Catching([](R*) -> int { return 0; });
    a->has_preference = Catching([](R* self, const cef_string_t* name) -> int {
      std::lock_guard lock(PrefsMutex());
      auto prefs = PreferencesOf(self);
      if (!prefs) return 0;
      return prefs->dict.count(ToU16(name)) ? 1 : 0;
    });
    a->get_preference = Catching([](R* self, const cef_string_t* name) -> cef_value_t* {
      return Guarded(
          "cef_request_context_t.get_preference", static_cast<cef_value_t*>(nullptr), [&]() -> cef_value_t* {
            std::lock_guard lock(PrefsMutex());
            auto prefs = PreferencesOf(self);
            if (!prefs) return nullptr;
            auto it = prefs->dict.find(ToU16(name));
            // The copy is made under the lock, so the receiver can read it later on any thread
            // while set_preference changes the stored tree.
            return it == prefs->dict.end() ? nullptr : NewValueStruct(it->second->DeepCopy(), false, true);
          });
    });
    // The integer argument is ignored: the answer is a copy of all that the storage holds.
    a->get_all_preferences = Catching([](R* self, int) -> cef_dictionary_value_t* {
      return Guarded("cef_request_context_t.get_all_preferences",
                     static_cast<cef_dictionary_value_t*>(nullptr), [&]() -> cef_dictionary_value_t* {
                       std::lock_guard lock(PrefsMutex());
                       auto prefs = PreferencesOf(self);
                       return prefs ? NewDictionaryStruct(prefs->DeepCopy(), false, false) : nullptr;
                     });
    });
    // Only what the back end carries is set: the rest is answered "not set", never stored as if
    // it had been applied.
    a->can_set_preference = Catching([](R*, const cef_string_t* name) -> int {
      Backend* backend = Runtime::Get().backend();
      return name && name->length && backend && backend->CarriesPreference(ToU16(name)) ? 1 : 0;
    });
    a->set_preference =
        Catching([](R* self, const cef_string_t* name, cef_value_t* value, cef_string_t* error) -> int {
          return Guarded("cef_request_context_t.set_preference", 0, [&] {
            // Adopted first, so each refusal below releases the value. `error` is optional and is
            // filled in for an empty name, a name not carried and a refusal by the back end; the
            // other failures answer 0 without text.
            Adopt<cef_value_t> hold(value);
            std::u16string key = ToU16(name);
            if (key.empty()) {
              if (error) AssignOwned(error, u"Empty preference name");
              return 0;
            }
            auto* me = From<RequestContextImpl>(self);
            Backend* backend = Runtime::Get().backend();
            if (!me || !backend) return 0;
            if (!backend->CarriesPreference(key)) {
              if (error) AssignOwned(error, u"Preference is not carried by this engine: " + key);
              return 0;
            }
            NodePtr v = NodeOf(value);
            std::string refused;
            // The back end is asked before anything is stored, so a refused value leaves the
            // stored preferences as they were. The call is made outside the preferences lock. `v`
            // is null when the program passes no value, which the back end sees as a null pointer.
            if (!backend->ApplyPreference(*me->storage_, key, v.get(), refused)) {
              if (error) AssignOwned(error, FromUtf8(refused));
              return 0;
            }
            std::lock_guard lock(PrefsMutex());
            auto prefs = PreferencesOf(self);
            if (!prefs) return 0;
            if (!v) {
              prefs->dict.erase(key);  // no value resets the preference
            } else {
              // Storing a copy cuts the link to the program's value, which it may go on changing
              // without the lock.
              prefs->dict[key] = v->DeepCopy();
            }
            return 1;
          });
        });
    a->clear_certificate_exceptions = Catching([](R*, cef_completion_callback_t* callback) {
      NotDone("clearing certificate exceptions", callback);
    });
    a->clear_http_auth_credentials = Catching(
        [](R*, cef_completion_callback_t* callback) { NotDone("clearing login credentials", callback); });
    a->close_all_connections = Catching(
        [](R*, cef_completion_callback_t* callback) { NotDone("closing all connections", callback); });
    a->resolve_host = Catching([](R*, const cef_string_t* origin, struct _cef_resolve_callback_t* callback) {
      GuardedVoid("cef_request_context_t.resolve_host", [&] { ResolveHost(ToU16(origin), callback); });
    });
    a->load_extension = Catching([](R* self, const cef_string_t* root, cef_dictionary_value_t* manifest,
                                    struct _cef_extension_handler_t* handler) {
      auto* me = From<RequestContextImpl>(self);
      // Extensions are filed under the context's identity, not its storage. Without a context
      // object the global identity 0 is used, unlike in the queries below, which answer 0 or null.
      LoadExtension(me ? me->identity_ : 0, ToU16(root), manifest, handler);
    });
    a->did_load_extension = Catching([](R* self, const cef_string_t* id) -> int {
      auto* me = From<RequestContextImpl>(self);
      return me && HasExtension(me->identity_, ToU16(id)) ? 1 : 0;
    });
    a->has_extension = Catching([](R* self, const cef_string_t* id) -> int {
      auto* me = From<RequestContextImpl>(self);
      return me && HasExtension(me->identity_, ToU16(id)) ? 1 : 0;
    });
    a->get_extensions = Catching([](R* self, cef_string_list_t ids) -> int {
      auto* me = From<RequestContextImpl>(self);
      if (!me || !ids) return 0;
      // Identifiers are appended to whatever the list already holds, and the answer is 1 even when
      // there are none.
      for (const std::u16string& id : ExtensionIds(me->identity_)) {
        const cef_string_t text = View(id);
        cef_string_list_append(ids, &text);
      }
      return 1;
    });
    a->get_extension = Catching([](R* self, const cef_string_t* id) -> struct _cef_extension_t* {
      auto* me = From<RequestContextImpl>(self);
      return me ? GetExtension(me->identity_, ToU16(id)) : nullptr;
    });
    a->get_media_router =
        Catching([](R*, cef_completion_callback_t * callback) -> struct _cef_media_router_t* {
          return BackendMediaRouter(callback);
        });
  }

  const Storage& storage() const { return storage_; }
  const std::shared_ptr<ContextInfo>& info() const { return info_; }

 private:
  // Returns the live tree and not a copy, so callers must hold PrefsMutex from before this call
  // until they have finished with the tree.
  static std::shared_ptr<Node> PreferencesOf(cef_request_context_t* self) {
    auto* me = From<RequestContextImpl>(self);
    return me ? me->storage_->preferences() : nullptr;
  }

  // Keeps the ContextInfo alive, and with it the reference behind `handler_`, which is a bare
  // pointer.
  std::shared_ptr<ContextInfo> info_;
  Storage storage_;
  const int identity_;
  struct _cef_request_context_handler_t* handler_;  // held by the context's information
};

// Starts at 1 because 0 marks the global context. fetch_add returns the value before the addition,
// so the first own context gets 1 and the next 2; being atomic, it gives no number twice to
// contexts created on different threads.
std::atomic<int> next_context_identity{1};

// Null for a context that is not one of these objects. NewOwnRequestContext turns that into a
// refusal and releases the handler.
Storage StorageOfContext(cef_request_context_t* context) {
  auto* impl = ApiObject<cef_request_context_t>::From<RequestContextImpl>(context);
  return impl ? impl->storage() : nullptr;
}

// The global context has no handler, so null arrives here too, when its ContextInfo is destroyed.
void ReleaseHandler(struct _cef_request_context_handler_t* handler) {
  ReleaseStruct(BaseOf(handler));
}

}  // namespace

// Runs when the last structure or other holder of this information is gone, and gives back the one
// handler reference taken over at creation.
ContextInfo::~ContextInfo() {
  ReleaseHandler(handler);
}

cef_request_context_t* NewGlobalRequestContext() {
  Storage storage = Runtime::Get().global_storage();
  // There is no global context before the runtime is initialised. Each successful call builds a
  // new ContextInfo and structure; identity 0 is what makes them count as the same context.
  if (!Runtime::Get().Initialized() || !storage) return nullptr;
  return NewRequestContext(std::make_shared<ContextInfo>(storage, 0, nullptr));
}

// Takes over the handler's reference in both outcomes: without a storage it is released here,
// otherwise the ContextInfo releases it at its end.
cef_request_context_t* NewOwnRequestContext(const Storage& storage,
                                            struct _cef_request_context_handler_t* handler) {
  if (!storage) {
    ReleaseHandler(handler);
    return nullptr;
  }
  return NewRequestContext(
      std::make_shared<ContextInfo>(storage, next_context_identity.fetch_add(1), handler));
}

std::shared_ptr<ContextInfo> ContextOf(cef_request_context_t* context) {
  auto* impl = ApiObject<cef_request_context_t>::From<RequestContextImpl>(context);
  return impl ? impl->info() : nullptr;
}

// The same information may be wrapped more than once: each call makes a new structure with its own
// reference count but the same identity, storage and handler.
cef_request_context_t* NewRequestContext(const std::shared_ptr<ContextInfo>& info) {
  return info ? (new RequestContextImpl(info))->Api() : nullptr;
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

CEF_EXPORT cef_request_context_t* cef_request_context_get_global_context(void) {
  return Guarded("cef_request_context_get_global_context", static_cast<cef_request_context_t*>(nullptr),
                 [] { return NewGlobalRequestContext(); });
}

CEF_EXPORT cef_cookie_manager_t* cef_cookie_manager_get_global_manager(cef_completion_callback_t* callback) {
  return Guarded("cef_cookie_manager_get_global_manager", static_cast<cef_cookie_manager_t*>(nullptr),
                 [&]() -> cef_cookie_manager_t* {
                   Storage storage = Runtime::Get().global_storage();
                   if (!Runtime::Get().Initialized() || !storage) {
                     // The callback's reference is owed on this path as well; it is released
                     // uncalled, as no manager is handed out.
                     ReleaseStruct(callback);
                     return nullptr;
                   }
                   CompleteLater(callback);
                   return (new CookieManagerImpl(storage))->Api();
                 });
}

// A context of its own: cookies and preferences apart from the global context's, the cache path of
// its settings (its cookies are kept there when it is given).
CEF_EXPORT cef_request_context_t* cef_request_context_create_context(
    const cef_request_context_settings_t* settings, struct _cef_request_context_handler_t* handler) {
  return Guarded("cef_request_context_create_context", static_cast<cef_request_context_t*>(nullptr),
                 [&]() -> cef_request_context_t* {
                   // Settings are optional; without them the cache path is empty.
                   const std::u16string cache = settings ? ToU16(&settings->cache_path) : std::u16string();
                   return NewOwnRequestContext(Runtime::Get().NewStorage(cache), handler);
                 });
}

// A context of its own that shares the storage of `other`.
CEF_EXPORT cef_request_context_t* cef_create_context_shared(cef_request_context_t* other,
                                                            struct _cef_request_context_handler_t* handler) {
  return Guarded("cef_create_context_shared", static_cast<cef_request_context_t*>(nullptr),
                 [&]() -> cef_request_context_t* {
                   // `other` is released when this returns. The new context owns a share of the
                   // storage, so it keeps working after the program has let go of `other`.
                   Adopt<cef_request_context_t> hold(other);
                   return NewOwnRequestContext(StorageOfContext(other), handler);
                 });
}

}  // extern "C"
