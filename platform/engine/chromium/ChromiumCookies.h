// Cookie stores of the child browser: the profile's (its default browser context) and those of request
// contexts of their own, each a browser context the child keeps in memory, made in the running child
// and made again in every child started after it. The engine asks for cookies synchronously on the UI
// thread, so each store keeps a copy, refreshed after each load, each change and each reading.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineRuntime.h"
#include "platform/engine/chromium/DevToolsClient.h"

namespace tmx::engine::chromium {

class ChromiumCookies : public CookieBackend {
 public:
  using Client = std::function<DevToolsClient*()>;
  // The back end's side: its client, and what it does once a context of its own exists in a child.
  struct Link {
    Client client;
    std::function<void(const std::string& context)> made;
  };
  // The stores of contexts of their own, so that a new child makes them again.
  using Registry = std::vector<ChromiumCookies*>;

  // The profile's store.
  explicit ChromiumCookies(Link link);
  // A context of its own, made at once when a child runs.
  ChromiumCookies(Link link, const std::shared_ptr<Registry>& registry);
  ~ChromiumCookies() override;
  ChromiumCookies(const ChromiumCookies&) = delete;
  ChromiumCookies& operator=(const ChromiumCookies&) = delete;

  // The copy taken at the last load, change or reading; each reading asks for a fresh one.
  std::vector<CookieData> All() override;
  void Set(const std::u16string& url, const CookieData& cookie, std::function<void(bool)> done) override;
  void Delete(const CookieData& cookie) override;
  bool Flushed() override { return false; }
  void Refresh();

  bool own() const { return own_; }
  // A child started: a context of its own is made in it (again; what it held went with the old child).
  void Started();
  // `fn` runs once the context exists in the running child, with its identifier (empty: the profile's,
  // or, for a context of its own, none came before the store went).
  void WhenMade(std::function<void(const std::string& context)> fn);

 private:
  // The storage domain's parameters, for this store's context.
  Json Params(Json params) const;

  Link link_;
  const bool own_;
  std::weak_ptr<Registry> registry_;
  std::string context_;  // the child's identifier of an own context; empty until made
  std::vector<std::function<void(const std::string&)>> waiting_;
  std::vector<CookieData> cookies_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tmx::engine::chromium
