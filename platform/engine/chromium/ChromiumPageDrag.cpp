#include "platform/engine/chromium/ChromiumPageDrag.h"

#include <QString>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineTypes.h"
#include "platform/engine/chromium/DevToolsFields.h"

namespace tmx::engine::chromium {

namespace {

std::u16string U16Of(const std::string& text) {
  return QString::fromStdString(text).toStdU16String();
}

}  // namespace

DragContents ContentsOfDragData(const nlohmann::json& data) {
  DragContents c;
  for (const nlohmann::json& item : Field(data, "items", nlohmann::json::array())) {
    const std::string type = Field(item, "mimeType", std::string());
    const std::u16string text = U16Of(Field(item, "data", std::string()));
    if (type == "text/plain" && c.fragment_text.empty()) {
      c.fragment_text = text;
    } else if (type == "text/html" && c.fragment_html.empty()) {
      c.fragment_html = text;
      c.fragment_base_url = U16Of(Field(item, "baseURL", std::string()));
    } else if (type == "text/uri-list" && c.link_url.empty()) {
      // A list of addresses, one a line: the first is the link.
      c.link_url = text.substr(0, text.find_first_of(u"\r\n"));
      c.link_title = U16Of(Field(item, "title", std::string()));
    }
  }
  for (const nlohmann::json& file : Field(data, "files", nlohmann::json::array())) {
    const QString path = QString::fromStdString(As<std::string>(file));
    c.files.emplace_back(path.toStdU16String(), path.section('/', -1).toStdU16String());
  }
  return c;
}

void PageDrag::Started(const nlohmann::json& params, QPointF at, const Offer& offer) {
  nlohmann::json data;
  DragContents contents;
  uint32 allowed = 0;
  try {
    data = Field(params, "data", nlohmann::json::object());
    // The browser writes the mask of every operation as -1.
    allowed = static_cast<uint32>(FieldIn<int64_t>(data, "dragOperationsMask", 0,
                                                   std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<uint32_t>::max()));
    contents = ContentsOfDragData(data);
  } catch (const BadMessage& e) {
    return Cancel(std::string("its message does not fit: ") + e.what(), at);
  }
  data_ = std::move(data);
  if (!offer(contents, allowed)) End("dragCancel", at.x(), at.y());
}

void PageDrag::Cancel(const std::string& why, QPointF at) {
  WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: a drag the page started was ended: " + why);
  data_ = nlohmann::json{{"items", nlohmann::json::array()}, {"dragOperationsMask", 0}};
  End("dragCancel", at.x(), at.y());
}

void PageDrag::End(const char* type, double x, double y) {
  if (data_.is_null()) return;
  send_({{"type", type}, {"x", x}, {"y", y}, {"data", std::exchange(data_, nullptr)}});
}

}  // namespace tmx::engine::chromium
