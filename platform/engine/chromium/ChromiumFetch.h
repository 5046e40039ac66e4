// The request handler's view of a page of the child browser: the protocol holds each request of the
// page until the engine lets it go. A navigation goes to on_before_browse, which may cancel it; every
// request goes to the resource-request handler, which may change its address and headers or cancel
// it; it is let go as soon as the program answered. A login a server or a proxy asks for goes to
// get_auth_credentials, whose answer (or its refusal, or no answer within a bound) goes back to the
// page. Only pages whose client has a request handler are held at all.
#pragma once

#include <cstdint>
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
  void Intercept(ChromiumPage& page, const Json& params);
  void AskForLogin(ChromiumPage& page, const Json& params);
  void Answer(const std::string& session, const std::string& method, Json params);

  const BackendLink& link_;
  uint64_t next_identifier_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tmx::engine::chromium
