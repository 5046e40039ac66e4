// Downloads of the child browser, as the Qt back end reports them: each is offered to the download
// handler, which lets it go ahead (where to) or refuses it; then its progress and its end reach the
// handler with the item's controls. The child writes every download into a folder of the back end's
// own, under a name of its own, and the file is moved where the program said once it is complete.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/engine/EngineDownloads.h"
#include "platform/engine/chromium/ChromiumFeatures.h"

namespace tmx::engine::chromium {

class ChromiumDownloads {
 public:
  ChromiumDownloads(const BackendLink& link, std::string folder);

  // Downloads of the new child go into the folder, with their events.
  void Started();
  // So do those of a browser context (empty: the profile's).
  void Allow(const std::string& context);
  // Browser.downloadWillBegin and Browser.downloadProgress; true when taken.
  bool OnEvent(const std::string& method, const Json& params);
  // Frames of a page come and go: a download started in one belongs to the page's browser.
  void OnPageEvent(const ChromiumPage& page, const std::string& method, const Json& params);
  // The child ended: every download in flight ended with it.
  void BrowserLost();

 private:
  struct Download {
    DownloadData data;
    std::weak_ptr<BrowserState> state;
  };

  void Begin(const Json& params);
  void Progress(const Json& params);
  void Cancel(const std::string& guid);
  void Refused(const std::string& guid, const Json& params);
  std::filesystem::path WrittenFile(const std::string& guid, const Json& params) const;
  // Moves the finished file where the program wants it; false (logged) when it cannot.
  bool Deliver(const std::string& guid, const Json& params, const std::u16string& path);
  void Report(const std::string& guid, const Download& download);
  std::shared_ptr<BrowserState> StateOfFrame(const std::string& frame) const;

  const BackendLink& link_;
  const std::string folder_;
  std::map<std::string, Download> downloads_;  // by the child's identifier
  std::set<std::string> refused_;              // until the child has ended them
  std::map<std::string, std::string> frames_;  // frame -> target of the page it is in
  uint32 next_id_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tmx::engine::chromium
