// Downloads as the download handler sees them: a snapshot of the item at each call, and the
// continuation callbacks, which call back into the back end.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

struct DownloadData {
  uint32 id = 0;
  std::u16string url, original_url, suggested_file_name, full_path, mime_type, content_disposition;
  int64 total_bytes = -1, received_bytes = 0, current_speed = 0;
  int percent_complete = -1;
  int64 start_time = 0, end_time = 0;  // cef_basetime_t values
  bool in_progress = false, complete = false, canceled = false;
};

cef_download_item_t* NewDownloadItem(const DownloadData& data);
// `cont` is called at most once; dropping the callback unanswered calls nothing.
cef_before_download_callback_t* NewBeforeDownloadCallback(
    std::function<void(const std::u16string& path, bool show_dialog)> cont);
struct DownloadControls {
  std::function<void()> cancel, pause, resume;
};
cef_download_item_callback_t* NewDownloadItemCallback(DownloadControls controls);

}  // namespace tmx::engine
