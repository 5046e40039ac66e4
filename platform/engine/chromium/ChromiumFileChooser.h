// A page's file chooser (an <input type=file> the user opens) in the child browser: the protocol holds
// it instead of opening a window, and the dialog handler chooses; the files it chose go into the input.
// Without a handler, or when it cancels, the input keeps what it had.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/chromium/ChromiumFeatures.h"

namespace tmx::engine::chromium {

class ChromiumFileChooser {
 public:
  explicit ChromiumFileChooser(const BackendLink& link) : link_(link) {}

  std::vector<std::pair<std::string, Json>> PageSetUp() const;
  // Page.fileChooserOpened; true when taken.
  bool OnPageEvent(const ChromiumPage& page, const std::string& method, const Json& params);

 private:
  const BackendLink& link_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tmx::engine::chromium
