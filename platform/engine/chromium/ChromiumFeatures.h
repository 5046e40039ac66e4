// What the Chromium back end carries beyond showing a page: downloads, PDF prints, the request
// handler's view of a page with its logins, popups, find and file choosers. Each lives in a file of its
// own (ChromiumDownloads, ChromiumPrint, ChromiumFetch, ChromiumPopups, ChromiumFind,
// ChromiumFileChooser);
// this object is the one place the back end and its pages hand them the browser's events and ask them
// for their part of a page's life.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/capi/EngineTypes.h"
#include "platform/engine/chromium/DevToolsClient.h"

namespace tmx::engine {
class BrowserCore;
class BrowserState;
}  // namespace tmx::engine

namespace tmx::engine::chromium {

// What a feature needs of one page: the browser it shows, its target and its session.
class ChromiumPage {
 public:
  virtual ~ChromiumPage() = default;
  virtual std::shared_ptr<BrowserState> State() const = 0;
  virtual const std::string& session() const = 0;
  virtual const std::string& target() const = 0;
};

// What the features need of the back end. Every function runs on the UI thread.
struct BackendLink {
  // The client of the running child browser; null between a child's end and the next start.
  std::function<DevToolsClient*()> client;
  // The open page of a target (null for none).
  std::function<ChromiumPage*(const std::string& target)> page;
  // The back end's side of a new browser over a target the child made itself (a popup).
  std::function<std::unique_ptr<BrowserCore>(const std::shared_ptr<BrowserState>&, const cef_window_info_t&,
                                             const std::string& target)>
      adopt;
};

class ChromiumDownloads;
class ChromiumPrint;
class ChromiumFetch;
class ChromiumPopups;
class ChromiumFind;
class ChromiumFileChooser;

class ChromiumFeatures {
 public:
  // Downloads are written into `download_folder` (the back end's own) and moved where the program
  // said once complete.
  ChromiumFeatures(BackendLink link, std::string download_folder);
  ~ChromiumFeatures();
  ChromiumFeatures(const ChromiumFeatures&) = delete;
  ChromiumFeatures& operator=(const ChromiumFeatures&) = delete;

  // A child browser started.
  void Started();
  // A request context of its own exists in the child as the browser context `context`.
  void ContextMade(const std::string& context);
  // The child browser ended: what was in flight in it is reported ended.
  void BrowserLost();
  // An event of the browser itself (no session); true when a feature took it.
  bool OnBrowserEvent(const std::string& method, const Json& params);
  // An event of a page's session; true when a feature took it (the page itself then never sees it).
  bool OnPageEvent(ChromiumPage& page, const std::string& method, const Json& params);
  // Calls a page makes during its set-up, before anything the program asks reaches it.
  std::vector<std::pair<std::string, Json>> PageSetUp(const ChromiumPage& page) const;

  // Prints the page into a PDF file; `done` gets the outcome once (see BrowserCore::PrintToPdf).
  void PrintToPdf(const ChromiumPage& page, const std::u16string& path,
                  const cef_pdf_print_settings_t& settings, std::function<void(bool)> done);
  // Selects the next match of `text` in the page; the find handler hears of it once.
  void Find(const ChromiumPage& page, const std::u16string& text, bool forward, bool match_case);
  void StopFinding(const ChromiumPage& page, bool clear_selection);
  // Closes a page's target: at once, or when the prints running on it have ended.
  void CloseTarget(const std::string& target);

 private:
  BackendLink link_;
  std::unique_ptr<ChromiumDownloads> downloads_;
  std::unique_ptr<ChromiumPrint> print_;
  std::unique_ptr<ChromiumFetch> fetch_;
  std::unique_ptr<ChromiumPopups> popups_;
  std::unique_ptr<ChromiumFind> find_;
  std::unique_ptr<ChromiumFileChooser> files_;
};

}  // namespace tmx::engine::chromium
