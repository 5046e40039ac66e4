// PDF prints of a page of the child browser: the page printed by the protocol, the file written where
// the program said, the outcome told once. A browser closed while its print runs keeps its page until
// the print has ended, so that the program learns the print's own outcome.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/engine/chromium/ChromiumFeatures.h"

namespace tmx::engine::chromium {

// The protocol's parameters for the engine's PDF settings.
Json PdfParameters(const cef_pdf_print_settings_t& settings);

class ChromiumPrint {
 public:
  explicit ChromiumPrint(const BackendLink& link) : link_(link) {}

  void PrintToPdf(const ChromiumPage& page, const std::u16string& path,
                  const cef_pdf_print_settings_t& settings, std::function<void(bool)> done);
  void CloseTarget(const std::string& target);

 private:
  void Finished(const std::string& target);

  const BackendLink& link_;
  std::map<std::string, int> running_;  // prints per target
  std::set<std::string> closing_;       // targets closed while they print
};

}  // namespace tmx::engine::chromium
