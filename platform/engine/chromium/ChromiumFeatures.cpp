/*
 * Builds the six feature objects over one stored link to the back end and forwards calls and
 * events to them. Browser events are offered in turn until one is taken, while page events first
 * pass through the features that only watch. Nothing is decided here beyond that order, so a
 * change of order changes which feature sees an event.
 */
#include "platform/engine/chromium/ChromiumFeatures.h"

#include "platform/engine/chromium/ChromiumDownloads.h"
#include "platform/engine/chromium/ChromiumFetch.h"
#include "platform/engine/chromium/ChromiumFileChooser.h"
#include "platform/engine/chromium/ChromiumFind.h"
#include "platform/engine/chromium/ChromiumPopups.h"
#include "platform/engine/chromium/ChromiumPrint.h"

namespace tmx::engine::chromium {

// The features are built from link_, not from the parameter, which has been moved from by then.
// link_ must therefore stay declared before them; downloads, fetch, find and the file chooser keep
// a reference to it, not a copy.
ChromiumFeatures::ChromiumFeatures(BackendLink link, std::string download_folder)
    : link_(std::move(link)),
      downloads_(std::make_unique<ChromiumDownloads>(link_, std::move(download_folder))),
      print_(std::make_unique<ChromiumPrint>(link_)),
      fetch_(std::make_unique<ChromiumFetch>(link_)),
      popups_(std::make_unique<ChromiumPopups>(link_)),
      find_(std::make_unique<ChromiumFind>(link_)),
      files_(std::make_unique<ChromiumFileChooser>(link_)) {}

// Defined here because the header only forward-declares the feature types, and unique_ptr needs
// them complete to delete them.
ChromiumFeatures::~ChromiumFeatures() = default;

void ChromiumFeatures::Started() {
  downloads_->Started();
}

void ChromiumFeatures::ContextMade(const std::string& context) {
  downloads_->Allow(context);
}

void ChromiumFeatures::BrowserLost() {
  downloads_->BrowserLost();
}

bool ChromiumFeatures::OnBrowserEvent(const std::string& method, const Json& params) {
  // What the downloads take is not shown to the popups.
  return downloads_->OnEvent(method, params) || popups_->OnEvent(method, params);
}

bool ChromiumFeatures::OnPageEvent(ChromiumPage& page, const std::string& method, const Json& params) {
  // Downloads and popups see every page event and cannot take it, so they run before the two that
  // can end the search.
  downloads_->OnPageEvent(page, method, params);
  popups_->OnPageEvent(page, method, params);
  return fetch_->OnPageEvent(page, method, params) || files_->OnPageEvent(page, method, params);
}

std::vector<std::pair<std::string, Json>> ChromiumFeatures::PageSetUp(const ChromiumPage& page) const {
  auto calls = fetch_->PageSetUp(page);
  for (auto& call : files_->PageSetUp()) calls.push_back(std::move(call));
  return calls;
}

void ChromiumFeatures::PrintToPdf(const ChromiumPage& page, const std::u16string& path,
                                  const cef_pdf_print_settings_t& settings, std::function<void(bool)> done) {
  print_->PrintToPdf(page, path, settings, std::move(done));
}

void ChromiumFeatures::Find(const ChromiumPage& page, const std::u16string& text, bool forward,
                            bool match_case) {
  find_->Find(page, text, forward, match_case);
}

void ChromiumFeatures::StopFinding(const ChromiumPage& page, bool clear_selection) {
  find_->StopFinding(page, clear_selection);
}

void ChromiumFeatures::CloseTarget(const std::string& target) {
  print_->CloseTarget(target);
}

}  // namespace tmx::engine::chromium
