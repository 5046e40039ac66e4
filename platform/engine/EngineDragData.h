// Drag data: what a drag carries between the program and a page (a link, a fragment of text and HTML,
// file names). The program makes it with cef_drag_data_create and hands it to a windowless browser's
// drag-target calls; the back end reads it as a plain record.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/EngineObject.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::engine {

struct DragContents {
  std::u16string link_url, link_title, link_metadata;
  std::u16string fragment_text, fragment_html, fragment_base_url;
  std::vector<std::pair<std::u16string, std::u16string>> files;  // path, display name
};

// A new drag-data structure with one reference for the receiver.
cef_drag_data_t* NewDragData(DragContents contents, bool read_only);
// What a drag-data structure of this library carries (empty for a foreign or null one).
DragContents ContentsOf(cef_drag_data_t* data);

}  // namespace tmx::engine
