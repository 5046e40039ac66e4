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
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/EngineUrlRequest.h"

class QWebEngineCookieStore;
class QNetworkReply;
class QAuthenticator;

namespace tmx::engine {

class QtFetch;

class QtUrlFetcher {
 public:
  // `known`: what the store held before the fetcher was made.
  QtUrlFetcher(QWebEngineCookieStore* store, const QList<QNetworkCookie>& known);
  // Every transfer still running ends cancelled.
  ~QtUrlFetcher();
  QtUrlFetcher(const QtUrlFetcher&) = delete;
  QtUrlFetcher& operator=(const QtUrlFetcher&) = delete;

  // Starts `request` with the profile's agent and languages where it names none; null (the end
  // already reported to `events`) when it cannot be sent.
  std::unique_ptr<UrlFetch> Start(const RequestData& request, std::shared_ptr<UrlFetchEvents> events,
                                  const QString& user_agent, const QString& languages);
  void Forget(QtFetch* fetch);
  // Whether the client is being asked for a login of `reply`; such a reply is stopped afterwards.
  bool Asking(QNetworkReply* reply) const;
  void StopAfterLogin(QNetworkReply* reply);

 private:
  using Login = std::pair<bool, std::pair<std::u16string, std::u16string>>;
  QtFetch* FetchOf(QNetworkReply* reply) const;
  void AskLogin(QtFetch* fetch, bool is_proxy, const QString& host, int port, QAuthenticator* authenticator);
  Login AskClient(QtFetch& fetch, bool is_proxy, const QString& host, int port, const QString& realm,
                  const QString& method);

  QNetworkAccessManager network_;
  std::vector<QtFetch*> live_;
  // Replies whose login the client is being asked for, and the end of that wait.
  std::map<QNetworkReply*, std::function<void(Login)>> asking_;
  std::vector<QNetworkReply*> stop_after_login_;
};

}  // namespace tmx::engine
