// The cookies a cookie manager of the engine holds, as the browser tests ask for them.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/engine/EngineTestClient.h"

namespace tmx::test {

// The names of the cookies `manager` holds, once its visit has run on the GUI thread (`pump` runs it).
inline std::vector<std::string> CookieNames(cef_cookie_manager_t* manager,
                                            const std::function<void()>& pump) {
  static std::vector<std::string> names;
  names.clear();
  auto* visitor = Counted<cef_cookie_visitor_t>::Make(nullptr);
  visitor->api.visit = [](cef_cookie_visitor_t*, const cef_cookie_t* cookie, int, int, int*) -> int {
    names.push_back(Utf8(&cookie->name));
    return 1;
  };
  manager->visit_all_cookies(manager, &visitor->api);
  for (int i = 0; i < 10; ++i) pump();
  return names;
}

// The names once they are `wanted`, or as they are after a minute. The
// bound is one of time, not of rounds: a pump returns at once when nothing
// is pending, so a count of rounds lasts as long as the machine is fast, and
// a change that crosses to the browser and back takes as long as it is busy.
inline std::vector<std::string> WaitForCookies(cef_cookie_manager_t* manager,
                                               const std::vector<std::string>& wanted,
                                               const std::function<void()>& pump) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<std::string> names = CookieNames(manager, pump);
  while (names != wanted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    names = CookieNames(manager, pump);
  }
  return names;
}

}  // namespace tmx::test
