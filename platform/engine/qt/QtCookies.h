// The Qt back end's cookie stores: a profile's cookie store mirrored so that it can be visited at once
// (the engine's cookie manager reads it), and the profile of a request context of its own.
#pragma once

#include <QNetworkCookie>
#include <QPointer>
#include <QString>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineRuntime.h"
#include "platform/engine/qt/QtUrlRequest.h"

namespace tmx::engine {

// The profile's cookie store, mirrored so that it can be visited at once.
class QtCookies : public CookieBackend {
 public:
  // `in_memory`: the profile keeps its cookies in memory only.
  void Attach(QWebEngineCookieStore* store, bool in_memory);
  void Detach();
  std::vector<CookieData> All() override;
  // Chromium takes or refuses the cookie without telling: it is taken when the store reports it
  // added, refused when no report came within a bound.
  void Set(const std::u16string& url, const CookieData& cookie, std::function<void(bool)> done) override;
  bool Flushed() override { return in_memory_; }
  // The program's URL requests over this store's cookies.
  QtUrlFetcher& Fetcher();
  void Delete(const CookieData& cookie) override;

 private:
  struct PendingSet {
    uint64_t id;
    QNetworkCookie cookie;
    std::function<void(bool)> done;
  };

  void Remember(const QNetworkCookie& c);
  void Settle(uint64_t id, bool taken);
  void Forget(const QNetworkCookie& c);

  QPointer<QWebEngineCookieStore> store_;
  std::vector<QNetworkCookie> cookies_;
  std::vector<PendingSet> pending_;
  uint64_t last_pending_ = 0;
  bool in_memory_ = true;
  std::unique_ptr<QtUrlFetcher> fetcher_;
};

// The cookies of a request context of its own: a profile of their own, kept in the context's cache
// folder or, without one, in memory. It presents itself as the engine's main profile does.
class OwnProfileCookies : public QtCookies {
 public:
  OwnProfileCookies(const QString& cache_path, const QWebEngineProfile& main);
  ~OwnProfileCookies() override;
  QWebEngineProfile* profile() const { return profile_; }

 private:
  static inline int next_ = 1;
  QWebEngineProfile* profile_;
};

}  // namespace tmx::engine
