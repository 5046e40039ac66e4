// Finding text in a page of the child browser. The protocol has no find: the page's own window.find
// selects the next match, in the page's main world, and a count of the page's visible text gives the
// matches and which one is selected; the find handler hears both once per find.
#pragma once

#include <string>

#include "platform/engine/chromium/ChromiumFeatures.h"

namespace tmx::engine::chromium {

class ChromiumFind {
 public:
  explicit ChromiumFind(const BackendLink& link) : link_(link) {}

  void Find(const ChromiumPage& page, const std::u16string& text, bool forward, bool match_case);
  void StopFinding(const ChromiumPage& page, bool clear_selection);

 private:
  const BackendLink& link_;
  int last_identifier_ = 0;
};

}  // namespace tmx::engine::chromium
