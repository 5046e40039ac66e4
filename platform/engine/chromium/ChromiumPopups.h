// Popups of a page of the child browser (window.open, a link to a new window). The opener's page
// says what it opens (address, window name, features, whether the user asked) and the browser makes a
// page target with the page as its opener; the two are paired in the order they come, and the
// opener's life-span handler decides. Allowed, the new target becomes a browser of its own, with its
// own view; refused, the target is closed. A popup that closes itself closes its browser.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/chromium/ChromiumFeatures.h"

namespace tmx::engine::chromium {

class ChromiumPopups {
 public:
  explicit ChromiumPopups(const BackendLink& link) : link_(link) {}

  // Target.targetCreated (true when taken), Target.targetDestroyed.
  bool OnEvent(const std::string& method, const Json& params);
  // Page.windowOpen of an opener.
  void OnPageEvent(const ChromiumPage& page, const std::string& method, const Json& params);

 private:
  // What the opener's page said it opens.
  struct Opening {
    std::string url, name;
    std::vector<std::string> features;
    bool user_gesture = false;
    uint64_t serial = 0;  // while it waits for its target
  };

  void ClosedByItself(const std::string& target);
  void Offer(const std::string& opener, const std::string& target, const Opening& opening);
  // A target whose opening never came is offered with what the browser said of it.
  void OfferUnpaired(const std::string& opener, const std::string& target, const std::string& url);

  const BackendLink& link_;
  std::map<std::string, std::deque<Opening>> openings_;     // opener -> openings without their target
  std::map<std::string, std::deque<std::string>> targets_;  // opener -> targets without their opening
  uint64_t last_serial_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tmx::engine::chromium
