// Logins a server or a proxy asks of a page of the child browser. The protocol hands them over only
// while it holds every request of the page, so each request is let go at once; a login goes to the
// request handler, whose answer (or its refusal, or no answer within a bound) goes back to the page.
// Only pages whose client has a request handler that answers logins are held at all.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/chromium/ChromiumFeatures.h"

namespace tmx::engine::chromium {

class ChromiumFetch {
 public:
  explicit ChromiumFetch(const BackendLink& link) : link_(link) {}

  std::vector<std::pair<std::string, Json>> PageSetUp(const ChromiumPage& page) const;
  // Fetch.requestPaused and Fetch.authRequired; true when taken.
  bool OnPageEvent(ChromiumPage& page, const std::string& method, const Json& params);

 private:
  void AskForLogin(ChromiumPage& page, const Json& params);

  const BackendLink& link_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tmx::engine::chromium
