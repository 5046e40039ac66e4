// The program's own URL requests through the Qt back end: a network access manager per profile on the
// GUI thread. Qt applies the application proxy, which is where the engine's proxy preference goes.
// Cookies: the profile's cookie store feeds the manager's jar (what the store adds and removes reaches
// it), and cookies a response sets go back into the store, so pages and the program's requests share
// them. Not shared: a page's HTTP cache (the program's requests keep no cache, so none is ever answered
// from one), its logins, and a cookie the store holds for a partition Qt does not report.
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "platform/engine/EngineUrlRequest.h"

class QWebEngineCookieStore;
class QNetworkReply;
class QAuthenticator;

namespace tmx::engine {

class QtFetch;

class QtUrlFetcher {
 public:
  // `known`: what the store held before the fetcher was made; `user_agent`: the profile's agent,
  // sent when the request names none.
  QtUrlFetcher(QWebEngineCookieStore* store, const QList<QNetworkCookie>& known, QString user_agent);
  // Every transfer still running ends cancelled.
  ~QtUrlFetcher();
  QtUrlFetcher(const QtUrlFetcher&) = delete;
  QtUrlFetcher& operator=(const QtUrlFetcher&) = delete;

  // Starts `request`; null (the end already reported to `events`) when it cannot be sent.
  std::unique_ptr<UrlFetch> Start(const RequestData& request, std::shared_ptr<UrlFetchEvents> events);
  void Forget(QtFetch* fetch);

 private:
  QtFetch* FetchOf(QNetworkReply* reply) const;
  void AskLogin(QtFetch* fetch, bool is_proxy, const QString& host, int port, QAuthenticator* authenticator);

  QNetworkAccessManager network_;
  QString user_agent_;
  std::vector<QtFetch*> live_;
};

}  // namespace tmx::engine
