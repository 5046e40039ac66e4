// A download's byte counts as the browser reports them (Browser.downloadProgress), read with their
// ranges checked (DevToolsFields.h): a count out of range does not fit, and the event is dropped.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/engine/chromium/DevToolsFields.h"

namespace tmx::engine::chromium {

struct DownloadCounts {
  int64_t total = -1;  // -1: the server did not say
  int64_t received = 0;
  int percent = -1;    // -1: unknown
};

inline DownloadCounts DownloadCountsOf(const Json& params) {
  DownloadCounts c;
  c.total = CountField(params, "totalBytes");
  c.received = CountField(params, "receivedBytes");
  if (c.total <= 0) c.total = -1;
  // Both counts lie within kMaxCount: a hundred times one still fits. A server may send more than it
  // announced: the download is then complete as far as the count can tell.
  if (c.total > 0) c.percent = static_cast<int>(std::min<int64_t>(c.received * 100 / c.total, 100));
  return c;
}

}  // namespace tmx::engine::chromium
