#include "platform/engine/qt/QtUrlRequest.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QFile>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <algorithm>

#include "platform/engine/qt/QtSupport.h"

namespace tmx::engine {

namespace {

// The profile's cookies as a jar: the store's changes reach it, and what a response sets goes to the
// store too (the store then reports it back, which replaces the jar's copy).
class ProfileCookieJar : public QNetworkCookieJar {
 public:
  ProfileCookieJar(QWebEngineCookieStore* store, const QList<QNetworkCookie>& known) : store_(store) {
    setAllCookies(known);
    if (!store) return;
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, this,
                     [this](const QNetworkCookie& c) { insertCookie(c); });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, this,
                     [this](const QNetworkCookie& c) { deleteCookie(c); });
  }

  bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override {
    const bool taken = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    if (store_)
      for (const QNetworkCookie& cookie : cookies) store_->setCookie(cookie, url);
    return taken;
  }

 private:
  QPointer<QWebEngineCookieStore> store_;
};

// A transfer's error as the engine names it. A response with an HTTP status is a transfer that
// succeeded, whatever the status says.
cef_errorcode_t ErrorOf(QNetworkReply& reply, int flags) {
  const auto error = reply.error();
  if (error == QNetworkReply::NoError) return ERR_NONE;
  if (error == QNetworkReply::OperationCanceledError) return ERR_ABORTED;
  if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0) return ERR_NONE;
  if (flags & UR_FLAG_ONLY_FROM_CACHE) return ERR_CACHE_MISS;
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
      return ERR_CONNECTION_REFUSED;
    case QNetworkReply::RemoteHostClosedError:
      return ERR_CONNECTION_CLOSED;
    case QNetworkReply::HostNotFoundError:
      return ERR_NAME_NOT_RESOLVED;
    case QNetworkReply::TimeoutError:
      return ERR_TIMED_OUT;
    case QNetworkReply::SslHandshakeFailedError:
      return ERR_SSL_PROTOCOL_ERROR;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
      return ERR_INTERNET_DISCONNECTED;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
      return ERR_PROXY_CONNECTION_FAILED;
    case QNetworkReply::TooManyRedirectsError:
      return ERR_TOO_MANY_REDIRECTS;
    case QNetworkReply::InsecureRedirectError:
      return ERR_UNSAFE_REDIRECT;
    case QNetworkReply::ProtocolUnknownError:
      return ERR_UNKNOWN_URL_SCHEME;
    case QNetworkReply::ProtocolFailure:
      return ERR_INVALID_RESPONSE;
    default:
      return ERR_FAILED;
  }
}

ResponseData ResponseOf(QNetworkReply& reply) {
  ResponseData r;
  r.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.status_text = U16(QString::fromLatin1(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
  r.url = U16(reply.url().toString());
  for (const auto& [name, value] : reply.rawHeaderPairs())
    r.headers.emplace_back(U16(QString::fromLatin1(name)), U16(QString::fromLatin1(value)));
  // "text/html; charset=utf-8": the type, and the charset when named.
  const QList<QByteArray> type = reply.rawHeader("Content-Type").split(';');
  r.mime_type = U16(QString::fromLatin1(type.value(0).trimmed()).toLower());
  for (qsizetype i = 1; i < type.size(); ++i) {
    const QByteArray part = type[i].trimmed();
    if (part.toLower().startsWith("charset="))
      r.charset = U16(QString::fromLatin1(part.mid(8)).remove('"').toLower());
  }
  return r;
}

// The request's body, its parts in order; false with the file that could not be read.
bool BodyOf(const RequestData& request, QByteArray& body, QString& unreadable) {
  for (const PostPart& part : PostPartsOf(request.post_data.get())) {
    if (!part.is_file) {
      body.append(part.bytes.data(), static_cast<qsizetype>(part.bytes.size()));
      continue;
    }
    QFile file(QStr(part.file));
    if (!file.open(QIODevice::ReadOnly)) {
      unreadable = file.fileName();
      return false;
    }
    body.append(file.readAll());
  }
  return true;
}

// The request's flags as Qt's request attributes.
void ApplyFlags(QNetworkRequest& q, int flags) {
  if (flags & UR_FLAG_ONLY_FROM_CACHE)
    q.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
  else if (flags & (UR_FLAG_SKIP_CACHE | UR_FLAG_DISABLE_CACHE))
    q.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  if (flags & UR_FLAG_DISABLE_CACHE) q.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Cookies only when the request allows them. (Qt's manual login control would also refuse the
  // credentials the client gives, so a login given once is reused in the context whatever the flags.)
  if (!(flags & UR_FLAG_ALLOW_STORED_CREDENTIALS)) {
    q.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    q.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  }
  q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, (flags & UR_FLAG_STOP_ON_REDIRECT)
                                                               ? QNetworkRequest::ManualRedirectPolicy
                                                               : QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkRequest QtRequestOf(const RequestData& request, const QString& user_agent, const QString& languages,
                            bool has_body) {
  QNetworkRequest q(QUrl(QStr(request.url)));
  for (const auto& [name, value] : request.headers) {
    if (!name.empty()) q.setRawHeader(QStr(name).toLatin1(), QStr(value).toUtf8());
  }
  if (!request.referrer_url.empty() && HeaderValue(request, u"Referer").empty())
    q.setRawHeader("Referer", QStr(request.referrer_url).toUtf8());
  if (HeaderValue(request, u"User-Agent").empty() && !user_agent.isEmpty())
    q.setHeader(QNetworkRequest::UserAgentHeader, user_agent);
  if (HeaderValue(request, u"Accept-Language").empty() && !languages.isEmpty())
    q.setRawHeader("Accept-Language", languages.toUtf8());
  // A body without a type is a form, as a browser sends it.
  if (has_body && HeaderValue(request, u"Content-Type").empty())
    q.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  ApplyFlags(q, request.flags);
  return q;
}

}  // namespace

// One transfer: the reply's signals become the request's events. The end is reported once and last:
// the engine may let go of this object while it reports it.
class QtFetch : public UrlFetch {
 public:
  QtFetch(QtUrlFetcher& owner, QNetworkReply* reply, int flags, qint64 body_size,
          std::shared_ptr<UrlFetchEvents> events)
      : owner_(&owner), reply_(reply), flags_(flags), body_size_(body_size), events_(std::move(events)) {
    QObject::connect(reply, &QNetworkReply::uploadProgress, &guard_,
                     [this](qint64 sent, qint64 total) { Uploaded(sent, total); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &guard_,
                     [this](qint64 received, qint64 total) { events_->DownloadProgress(received, total); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &guard_,
                     [this] { events_->Response(ResponseOf(*reply_)); });
    QObject::connect(reply, &QNetworkReply::readyRead, &guard_, [this] { Deliver(); });
    QObject::connect(reply, &QNetworkReply::finished, &guard_, [this] {
      Deliver();
      if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        events_->Response(ResponseOf(*reply_));
      End(ErrorOf(*reply_, flags_), reply_->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
    });
  }
  ~QtFetch() override {
    if (owner_) owner_->Forget(this);
    Detach();
  }

  // The reply stops without reporting to this object; its end is reported here.
  void Cancel() override {
    if (ended_) return;
    Detach();
    End(ERR_ABORTED, false);
  }

  QNetworkReply* reply() const { return reply_; }
  UrlFetchEvents& events() { return *events_; }
  void Orphan() { owner_ = nullptr; }

 private:
  void Detach() {
    if (!reply_) return;
    QObject::disconnect(reply_, nullptr, &guard_, nullptr);
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // A reply whose login is being asked is inside Qt's own signal: it is stopped when that returns.
    if (owner_ && owner_->Asking(reply)) return owner_->StopAfterLogin(reply);
    reply->abort();
    reply->deleteLater();
  }
  // Qt reports a body sent in one piece only as (0, 0) at the end: that is the whole body sent.
  void Uploaded(qint64 sent, qint64 total) {
    if (total <= 0) sent = total = body_size_;
    if (total <= 0 || sent == uploaded_) return;
    uploaded_ = sent;
    events_->UploadProgress(sent, total);
  }
  void Deliver() {
    const QByteArray chunk = reply_->readAll();
    if (!chunk.isEmpty()) events_->Data(chunk.constData(), static_cast<size_t>(chunk.size()));
  }
  void End(cef_errorcode_t error, bool from_cache) {
    if (ended_) return;
    ended_ = true;
    auto events = events_;  // this object may be gone once the end is reported
    events->Complete(error, from_cache);
  }

  QtUrlFetcher* owner_;
  QPointer<QNetworkReply> reply_;
  const int flags_;
  const qint64 body_size_;
  qint64 uploaded_ = 0;
  std::shared_ptr<UrlFetchEvents> events_;
  bool ended_ = false;
  QObject guard_;  // the receiver of the reply's signals here: disconnected before the reply stops
};

QtUrlFetcher::QtUrlFetcher(QWebEngineCookieStore* store, const QList<QNetworkCookie>& known) {
  network_.setCookieJar(new ProfileCookieJar(store, known));
  // Logins go to the request's client; Qt waits for the answer, so the GUI thread runs its events
  // meanwhile, for a bound.
  QObject::connect(&network_, &QNetworkAccessManager::authenticationRequired, &network_,
                   [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                     const QUrl url = reply->url();
                     AskLogin(FetchOf(reply), false, url.host(), url.port(url.scheme() == "https" ? 443 : 80),
                              authenticator);
                   });
  // Qt does not say which request a proxy's login is for: the oldest running one is asked.
  QObject::connect(&network_, &QNetworkAccessManager::proxyAuthenticationRequired, &network_,
                   [this](const QNetworkProxy& proxy, QAuthenticator* authenticator) {
                     QtFetch* fetch = nullptr;
                     for (QtFetch* f : live_)
                       if (f->reply() && f->reply()->isRunning()) {
                         fetch = f;
                         break;
                       }
                     AskLogin(fetch, true, proxy.hostName(), proxy.port(), authenticator);
                   });
}

QtUrlFetcher::~QtUrlFetcher() {
  const std::vector<QtFetch*> running = live_;
  for (QtFetch* fetch : running) {
    if (std::find(live_.begin(), live_.end(), fetch) == live_.end()) continue;  // gone meanwhile
    fetch->Orphan();
    Forget(fetch);
    fetch->Cancel();
  }
}

std::unique_ptr<UrlFetch> QtUrlFetcher::Start(const RequestData& request, std::shared_ptr<UrlFetchEvents> events,
                                              const QString& user_agent, const QString& languages) {
  const QUrl url(QStr(request.url));
  if (!url.isValid() || url.isRelative()) {
    events->Complete(ERR_INVALID_URL, false);
    return nullptr;
  }
  QByteArray body;
  QString unreadable;
  if (!BodyOf(request, body, unreadable)) {
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             "URL request to " + url.toString().toStdString() + ": cannot read " + unreadable.toStdString());
    events->Complete(ERR_FILE_NOT_FOUND, false);
    return nullptr;
  }
  const QByteArray method = QStr(request.method.empty() ? u"GET" : request.method).toLatin1().toUpper();
  const QNetworkRequest q = QtRequestOf(request, user_agent, languages, !body.isEmpty());
  QNetworkReply* reply;
  if (method == "HEAD") {
    reply = network_.head(q);
  } else if (body.isEmpty() && method == "GET") {
    reply = network_.get(q);
  } else {
    auto* device = new QBuffer;
    device->setData(body);
    device->open(QIODevice::ReadOnly);
    reply = network_.sendCustomRequest(q, method, device);
    device->setParent(reply);
  }
  auto fetch = std::make_unique<QtFetch>(*this, reply, request.flags, body.size(), std::move(events));
  live_.push_back(fetch.get());
  return fetch;
}

void QtUrlFetcher::Forget(QtFetch* fetch) {
  std::erase(live_, fetch);
}

QtFetch* QtUrlFetcher::FetchOf(QNetworkReply* reply) const {
  for (QtFetch* fetch : live_)
    if (fetch->reply() == reply) return fetch;
  return nullptr;
}

bool QtUrlFetcher::Asking(QNetworkReply* reply) const {
  return asking_.count(reply) != 0;
}

void QtUrlFetcher::StopAfterLogin(QNetworkReply* reply) {
  stop_after_login_.push_back(reply);
  // The wait for the client's answer ends now, without credentials.
  if (auto it = asking_.find(reply); it != asking_.end() && it->second) it->second(Login{false, {}});
}

void QtUrlFetcher::AskLogin(QtFetch* fetch, bool is_proxy, const QString& host, int port,
                            QAuthenticator* authenticator) {
  if (!fetch || !fetch->reply()) return;  // nobody to ask: the login fails
  const QPointer<QNetworkReply> reply = fetch->reply();
  asking_[reply.data()] = nullptr;
  const Login login = AskClient(*fetch, is_proxy, host, port, authenticator->realm(),
                                authenticator->option(QStringLiteral("method")).toString());
  asking_.erase(reply.data());
  // Cancelled meanwhile: no credentials, and the reply stops once Qt's signal has returned.
  if (std::find(stop_after_login_.begin(), stop_after_login_.end(), reply.data()) != stop_after_login_.end()) {
    std::erase(stop_after_login_, reply.data());
    if (reply)
      QTimer::singleShot(0, reply.data(), [reply] {
        reply->abort();
        reply->deleteLater();
      });
    return;
  }
  if (!login.first) return;  // no credentials: the server's refusal is the response
  authenticator->setUser(QStr(login.second.first));
  authenticator->setPassword(QStr(login.second.second));
}

QtUrlFetcher::Login QtUrlFetcher::AskClient(QtFetch& fetch, bool is_proxy, const QString& host, int port,
                                            const QString& realm, const QString& method) {
  AuthChallenge challenge;
  challenge.is_proxy = is_proxy;
  challenge.host = U16(host);
  challenge.port = port;
  challenge.realm = U16(realm);
  challenge.scheme = U16(method.isEmpty() ? QStringLiteral("basic") : method.toLower());
  // Qt waits for the credentials: the GUI thread runs its events meanwhile, for a bound.
  QNetworkReply* reply = fetch.reply();
  return WaitForAnswer<Login>(
      [&](std::function<void(Login)> done) {
        asking_[reply] = done;
        fetch.events().Login(challenge, [done](bool given, const std::u16string& user, const std::u16string& password) {
          done({given, {user, password}});
        });
      },
      Login{false, {}}, "URL request login");
}

}  // namespace tmx::engine
