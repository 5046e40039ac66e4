/*
 * Keeps a local list of a Chromium profile's cookies, because the store itself reports only
 * through signals. Attach connects to those signals and asks for a full load; from then on
 * Remember and Forget update the list, and All answers from it without waiting. Set writes to the
 * store and parks its callback until a matching report or a timeout settles it. Detach must run
 * before the store's profile is deleted, as the destructor of the own-profile variant does.
 */
#include "platform/engine/qt/QtCookies.h"

#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "platform/engine/qt/QtSupport.h"

namespace tmx::engine {

namespace {

QNetworkCookie::SameSite SameSiteOf(cef_cookie_same_site_t s) {
  switch (s) {
    case CEF_COOKIE_SAME_SITE_NO_RESTRICTION:
      return QNetworkCookie::SameSite::None;
    case CEF_COOKIE_SAME_SITE_LAX_MODE:
      return QNetworkCookie::SameSite::Lax;
    case CEF_COOKIE_SAME_SITE_STRICT_MODE:
      return QNetworkCookie::SameSite::Strict;
    default:
      return QNetworkCookie::SameSite::Default;
  }
}

cef_cookie_same_site_t SameSiteOf(QNetworkCookie::SameSite s) {
  switch (s) {
    case QNetworkCookie::SameSite::None:
      return CEF_COOKIE_SAME_SITE_NO_RESTRICTION;
    case QNetworkCookie::SameSite::Lax:
      return CEF_COOKIE_SAME_SITE_LAX_MODE;
    case QNetworkCookie::SameSite::Strict:
      return CEF_COOKIE_SAME_SITE_STRICT_MODE;
    default:
      return CEF_COOKIE_SAME_SITE_UNSPECIFIED;
  }
}

QNetworkCookie ToQt(const CookieData& c) {
  QNetworkCookie q(QStr(c.name).toUtf8(), QStr(c.value).toUtf8());
  q.setDomain(QStr(c.domain));
  q.setPath(QStr(c.path));
  q.setSecure(c.secure);
  q.setHttpOnly(c.httponly);
  // Without an expiry date Qt treats the cookie as a session cookie, which FromQt turns back into
  // has_expires = false. An expires of 11644473600000000 microseconds becomes 0 ms, the start of
  // 1970.
  if (c.has_expires) q.setExpirationDate(DateOf(c.expires));
  q.setSameSitePolicy(SameSiteOf(c.same_site));
  return q;
}

CookieData FromQt(const QNetworkCookie& q) {
  CookieData c;
  c.name = U16(QString::fromUtf8(q.name()));
  c.value = U16(QString::fromUtf8(q.value()));
  c.domain = U16(q.domain());
  c.path = U16(q.path());
  c.secure = q.isSecure();
  c.httponly = q.isHttpOnly();
  c.has_expires = !q.isSessionCookie();
  if (c.has_expires) c.expires = BaseTimeOf(q.expirationDate());
  c.same_site = SameSiteOf(q.sameSitePolicy());
  return c;
}

// The value counts too, so of two pending sets of one name, a=1 and a=2, a report of a=2 settles
// only the second. Domains match without their leading dot and in either case: ".Example.com"
// equals "example.com".
bool SameCookie(const QNetworkCookie& a, const QNetworkCookie& b) {
  const auto bare = [](QString domain) { return domain.startsWith('.') ? domain.mid(1) : domain; };
  return a.name() == b.name() && a.value() == b.value() && a.path() == b.path() &&
         bare(a.domain()).compare(bare(b.domain()), Qt::CaseInsensitive) == 0;
}

}  // namespace

void QtCookies::Attach(QWebEngineCookieStore* store, bool in_memory) {
  in_memory_ = in_memory;
  store_ = store;
  QObject::connect(store, &QWebEngineCookieStore::cookieAdded, [this](const QNetworkCookie& c) { Remember(c); });
  QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, [this](const QNetworkCookie& c) { Forget(c); });
  // Connected first, since the stored cookies arrive through cookieAdded.
  store->loadAllCookies();
}

void QtCookies::Detach() {
  fetcher_.reset();  // the program's requests still running end cancelled
  // The connections made in Attach have no receiver object, so they are cut from the sender's
  // side.
  if (store_) QObject::disconnect(store_, nullptr, nullptr, nullptr);
  store_ = nullptr;
  cookies_.clear();
  pending_.clear();  // their callers learn of no store
}

std::vector<CookieData> QtCookies::All() {
  std::vector<CookieData> out;
  for (auto& c : cookies_) out.push_back(FromQt(c));
  return out;
}

void QtCookies::Set(const std::u16string& url, const CookieData& cookie, std::function<void(bool)> done) {
  if (!store_ || cookie.name.empty()) return done(false);
  const QNetworkCookie q = ToQt(cookie);
  const uint64_t id = ++last_pending_;
  // Queued before setCookie, so that the store's report finds the entry.
  pending_.push_back({id, q, std::move(done)});
  constexpr int kAcceptBoundMs = 5000;
  // The timer is not stopped on success: by then the id is gone from pending_ and Settle does
  // nothing.
  QTimer::singleShot(kAcceptBoundMs, store_, [this, id] { Settle(id, false); });
  store_->setCookie(q, QUrl(QStr(url)));
}

QtUrlFetcher& QtCookies::Fetcher() {
  // Built on first use from the cookies known then; its jar follows later changes through the
  // store's signals.
  if (!fetcher_)
    fetcher_ = std::make_unique<QtUrlFetcher>(store_, QList<QNetworkCookie>(cookies_.begin(), cookies_.end()));
  return *fetcher_;
}

void QtCookies::Delete(const CookieData& cookie) {
  QNetworkCookie q = ToQt(cookie);
  // Dropped at once, so All stops listing it before the store confirms.
  Forget(q);
  if (store_) store_->deleteCookie(q);
}

void QtCookies::Remember(const QNetworkCookie& c) {
  // A changed cookie replaces its earlier copy instead of standing beside it.
  Forget(c);
  cookies_.push_back(c);
  for (const PendingSet& p : pending_)
    if (SameCookie(p.cookie, c)) return Settle(p.id, true);
}

void QtCookies::Settle(uint64_t id, bool taken) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [id](const PendingSet& p) { return p.id == id; });
  if (it == pending_.end()) return;
  auto done = std::move(it->done);
  // Removed before the callback runs, as that may call Set again and change pending_.
  pending_.erase(it);
  done(taken);
}

void QtCookies::Forget(const QNetworkCookie& c) {
  // Qt's identifier is name, domain and path; a differing value still matches.
  std::erase_if(cookies_, [&](const QNetworkCookie& x) { return x.hasSameIdentifier(c); });
}

OwnProfileCookies::OwnProfileCookies(const QString& cache_path, const QWebEngineProfile& main)
    : profile_(cache_path.isEmpty() ? new QWebEngineProfile()
                                    : new QWebEngineProfile(QStringLiteral("context-") + QString::number(next_++))) {
  if (!cache_path.isEmpty()) {
    profile_->setPersistentStoragePath(cache_path);
    profile_->setCachePath(cache_path + "/Cache");
  }
  profile_->setHttpUserAgent(main.httpUserAgent());
  profile_->setHttpAcceptLanguage(main.httpAcceptLanguage());
  Attach(profile_->cookieStore(), profile_->isOffTheRecord());
}

OwnProfileCookies::~OwnProfileCookies() {
  Detach();
  // Views deleted later must go before their profile.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete profile_;
}

}  // namespace tmx::engine
