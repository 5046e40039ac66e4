/*
 * Turns the browser's download events into download reports for the program. Each accepted
 * download is written to a staging folder under its guid and moved to its final path once the
 * browser says it is completed. Started must run first: it empties the folder and asks for the
 * events. Page events keep a map from frame to target, through which Begin finds the browser state
 * that decides on a download. Accepted guids then wait in one map and refused ones in a set, and
 * Progress uses these to choose between reporting and cleaning up.
 */
#include "platform/engine/chromium/ChromiumDownloads.h"
#include "platform/engine/chromium/ChromiumDownloadCounts.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include <QDir>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine::chromium {

namespace {

std::filesystem::path PathOf(const std::u16string& path) {
  return std::filesystem::path(QString::fromStdU16String(path).toStdString());
}

// Where a download goes: the program's path (a folder takes the suggested name), or the suggested name
// in the user's download folder when the program gave none, as the Qt back end does.
std::u16string FinalPath(const std::u16string& chosen, const std::u16string& suggested) {
  const QString name = QString::fromStdU16String(suggested);
  if (chosen.empty()) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(name).toStdU16String();
  }
  const QString path = QString::fromStdU16String(chosen);
  // Only a folder that already exists counts as one: a path to a missing folder is taken as the
  // file's own name.
  if (QFileInfo(path).isDir()) return QDir(path).filePath(name).toStdU16String();
  return chosen;
}

// The protocol does not say a download's type: the one its file name stands for.
std::u16string MimeTypeOf(const std::u16string& file_name) {
  // Matches on the extension alone, since the file's content has not arrived when this is asked.
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QString::fromStdU16String(file_name), QMimeDatabase::MatchExtension);
  // The database answers an unknown extension with its default type; that becomes an empty string,
  // so "unknown" is not mistaken for a real type.
  return type.isDefault() ? std::u16string() : type.name().toStdU16String();
}

// Moves `from` to `to`, across file systems too, replacing a file already there.
bool MoveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
  std::error_code ec;
  // A failure here is dropped on purpose: if the folder is really missing, the rename below fails
  // and gives the error.
  if (to.has_parent_path()) std::filesystem::create_directories(to.parent_path(), ec);
  ec.clear();
  std::filesystem::rename(from, to, ec);
  if (!ec) return true;
  // Rename cannot cross file systems, so only that error leads to the copy; others end the move
  // with the source still in place.
  if (ec != std::errc::cross_device_link) {
    error = ec.message();
    return false;
  }
  ec.clear();
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    error = ec.message();
    // Takes away a partial copy. The message was saved first because this call overwrites ec.
    std::filesystem::remove(to, ec);
    return false;
  }
  // The copy is already in place, so a source that cannot be removed does not make the move fail.
  std::filesystem::remove(from, ec);
  return true;
}

}  // namespace

ChromiumDownloads::ChromiumDownloads(const BackendLink& link, std::string folder)
    : link_(link), folder_(std::move(folder)) {}

void ChromiumDownloads::Started() {
  // What an earlier child left half written is of no use to anybody.
  QDir staging(QString::fromStdString(folder_));
  // The folder must be emptied before Allow lets the browser write into it, or new files would be
  // deleted too.
  if (staging.exists()) staging.removeRecursively();
  QDir().mkpath(QString::fromStdString(folder_));
  Allow(std::string());
}

void ChromiumDownloads::Allow(const std::string& context) {
  DevToolsClient* client = link_.client();
  if (!client) return;
  // With allowAndName the browser names each file by its guid, so two downloads with the same
  // suggested name cannot collide in the folder. An empty context leaves the id out, which means
  // the default browser context.
  Json params = {{"behavior", "allowAndName"}, {"downloadPath", folder_}, {"eventsEnabled", true}};
  if (!context.empty()) params["browserContextId"] = context;
  client->Call("Browser.setDownloadBehavior", params, {}, [](const Json&, const std::string& error) {
    if (!error.empty())
      WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__, "Chromium: downloads cannot be set up: " + error);
  });
}

bool ChromiumDownloads::OnEvent(const std::string& method, const Json& params) {
  if (method == "Browser.downloadWillBegin") {
    Begin(params);
    return true;
  }
  if (method == "Browser.downloadProgress") {
    Progress(params);
    return true;
  }
  return false;
}

void ChromiumDownloads::OnPageEvent(const ChromiumPage& page, const std::string& method, const Json& params) {
  if (method == "Page.frameAttached")
    frames_[Field(params, "frameId", std::string())] = page.target();
  else if (method == "Page.frameDetached")
    frames_.erase(Field(params, "frameId", std::string()));
}

std::shared_ptr<BrowserState> ChromiumDownloads::StateOfFrame(const std::string& frame) const {
  // A page's main frame has its target's identifier.
  ChromiumPage* page = link_.page(frame);
  if (!page) {
    auto it = frames_.find(frame);
    // Frames below the main one are known only through the map filled by OnPageEvent, which leads
    // to their page's target.
    if (it != frames_.end()) page = link_.page(it->second);
  }
  return page ? page->State() : nullptr;
}

// A download goes ahead only when the program continues it while it is offered.
void ChromiumDownloads::Begin(const Json& params) {
  const std::string guid = Field(params, "guid", std::string());
  Download download;
  DownloadData& d = download.data;
  d.id = ++next_id_;
  d.url = FromUtf8(Field(params, "url", std::string()));
  d.original_url = d.url;
  d.suggested_file_name = FromUtf8(Field(params, "suggestedFilename", std::string()));
  d.mime_type = MimeTypeOf(d.suggested_file_name);
  d.start_time = cef_basetime_now().val;
  d.in_progress = true;
  auto state = StateOfFrame(Field(params, "frameId", std::string()));
  std::u16string chosen;
  // The order matters: without a state nothing can be asked, and BeforeDownload, which fills in
  // the chosen path, is reached only if CanDownload agrees.
  if (!state || !events::CanDownload(*state, d.url, u"GET") || !events::BeforeDownload(*state, d, chosen)) {
    if (!state)
      WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: a download of no known page was refused");
    // Remembered so that a later final event for this guid can be told from an unknown one and its
    // file removed.
    refused_.insert(guid);
    return Cancel(guid);
  }
  d.full_path = FinalPath(chosen, d.suggested_file_name);
  download.state = state;
  downloads_[guid] = std::move(download);
}

void ChromiumDownloads::Progress(const Json& params) {
  const std::string guid = Field(params, "guid", std::string());
  auto it = downloads_.find(guid);
  // A guid not in the map was refused, is already finished, or was never offered.
  if (it == downloads_.end()) return Refused(guid, params);
  DownloadData& d = it->second.data;
  const std::string state = Field(params, "state", std::string("inProgress"));
  const DownloadCounts counts = DownloadCountsOf(params);
  // For example, 500 of 2000 bytes gives 25 percent; a total of 0 gives -1 for both total and
  // percent.
  d.total_bytes = counts.total;
  d.received_bytes = counts.received;
  d.percent_complete = counts.percent;
  if (state == "completed") {
    d.in_progress = false;
    // Completed means complete only if the file reached its final path; a failed move is reported
    // as canceled.
    d.complete = Deliver(guid, params, d.full_path);
    d.canceled = !d.complete;
    if (d.complete) d.percent_complete = 100;
  } else if (state == "canceled") {
    d.in_progress = false;
    d.canceled = true;
  }
  if (!d.in_progress) d.end_time = cef_basetime_now().val;
  // Copied because the erase below destroys the entry that d and it refer to, while Report still
  // needs the data.
  Download download = it->second;
  if (!d.in_progress) downloads_.erase(it);
  Report(guid, download);
}

// A refused download may have finished before the child heard of the refusal: its file goes.
void ChromiumDownloads::Refused(const std::string& guid, const Json& params) {
  const std::string state = Field(params, "state", std::string("inProgress"));
  // While in progress the guid stays in the set; the final event takes it out, and a guid not in
  // the set is ignored.
  if (state == "inProgress" || !refused_.erase(guid)) return;
  std::error_code ec;
  if (state == "completed") std::filesystem::remove(WrittenFile(guid, params), ec);
}

std::filesystem::path ChromiumDownloads::WrittenFile(const std::string& guid, const Json& params) const {
  // Newer browsers say where they wrote the file; the others write it under its identifier.
  std::filesystem::path written = Field(params, "filePath", std::string());
  return written.empty() ? std::filesystem::path(folder_) / guid : written;
}

bool ChromiumDownloads::Deliver(const std::string& guid, const Json& params, const std::u16string& path) {
  const std::filesystem::path written = WrittenFile(guid, params);
  std::string error;
  if (MoveFile(written, PathOf(path), error)) return true;
  WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__,
           "Chromium: a finished download could not be put at " + ToUtf8(path) + ": " + error);
  std::error_code ec;
  // A file that could not be delivered is not kept in the staging folder.
  std::filesystem::remove(written, ec);
  return false;
}

void ChromiumDownloads::Report(const std::string& guid, const Download& download) {
  // The download holds its browser state weakly, so one whose browser is gone or closed ends
  // without a report.
  auto state = download.state.lock();
  if (!state || state->phase() == BrowserState::Phase::kClosed) return;
  DownloadControls controls;
  if (download.data.in_progress) {
    std::weak_ptr<bool> alive = alive_;
    controls.cancel = [this, alive, guid] {
      // The program may keep this control and call it late, so the work goes to the UI thread and
      // touches this object only if alive_ still exists there.
      Runtime::Get().RunOnUi([this, alive, guid] {
        if (alive.lock()) Cancel(guid);
      });
    };
    // The protocol can only cancel a download: pausing and resuming are not carried.
  }
  events::DownloadUpdated(*state, download.data, std::move(controls));
}

void ChromiumDownloads::Cancel(const std::string& guid) {
  DevToolsClient* client = link_.client();
  if (!client || guid.empty()) return;
  client->Call("Browser.cancelDownload", {{"guid", guid}});
}

void ChromiumDownloads::BrowserLost() {
  // The map is emptied before any report goes out, so code run by a report finds no lost download
  // still listed. With in_progress false, these last reports carry no cancel control.
  auto downloads = std::move(downloads_);
  downloads_.clear();
  refused_.clear();
  frames_.clear();
  for (auto& [guid, download] : downloads) {
    download.data.in_progress = false;
    download.data.canceled = true;
    download.data.end_time = cef_basetime_now().val;
    Report(guid, download);
  }
}

}  // namespace tmx::engine::chromium
