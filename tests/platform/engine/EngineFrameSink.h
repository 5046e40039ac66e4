// The render handler of the windowless tests: gives the view's rectangle, keeps the last frame
// painted, as BGRA pixels, and counts the drags the page offers (refusing each).
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "tests/platform/engine/EngineTestClient.h"

namespace tmx::test {

struct FrameSink {
  using S = Counted<cef_render_handler_t>;
  S* handler = S::Make(this);
  std::atomic<int> view_width, view_height;  // the rectangle get_view_rect answers
  int width = 0, height = 0, frames = 0;
  int drags_offered = 0;  // start_dragging calls, each refused
  size_t offered_text_length = 0;  // the UTF-16 length of the last offered drag's text
  std::vector<unsigned char> pixels;

  FrameSink(int view_width_, int view_height_) : view_width(view_width_), view_height(view_height_) {
    handler->api.get_view_rect = [](cef_render_handler_t* self, cef_browser_t* browser, cef_rect_t* rect) {
      auto* me = static_cast<FrameSink*>(S::Of(self)->owner);
      *rect = {0, 0, me->view_width.load(), me->view_height.load()};
      Release(browser);
    };
    handler->api.on_paint = [](cef_render_handler_t* self, cef_browser_t* browser, cef_paint_element_type_t,
                               size_t, const cef_rect_t*, const void* buffer, int width, int height) {
      auto* me = static_cast<FrameSink*>(S::Of(self)->owner);
      me->width = width;
      me->height = height;
      me->pixels.assign(static_cast<const unsigned char*>(buffer),
                        static_cast<const unsigned char*>(buffer) + static_cast<size_t>(width) * height * 4);
      ++me->frames;
      Release(browser);
    };
    handler->api.start_dragging = [](cef_render_handler_t* self, cef_browser_t* browser,
                                     cef_drag_data_t* data, cef_drag_operations_mask_t, int, int) -> int {
      auto* me = static_cast<FrameSink*>(S::Of(self)->owner);
      ++me->drags_offered;
      cef_string_userfree_t text = data->get_fragment_text(data);
      me->offered_text_length = text ? text->length : 0;
      if (text) cef_string_userfree_utf16_free(text);
      Release(data);
      Release(browser);
      return 0;
    };
  }
  ~FrameSink() { Release(&handler->api); }

  // The pixel at (x, y) as B, G, R, A.
  std::vector<int> Pixel(int x, int y) const {
    if (x >= width || y >= height) return {};
    const unsigned char* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

// One key event of the program.
inline void Key(cef_browser_host_t* host, cef_key_event_type_t type, int code, char16_t character) {
  cef_key_event_t event{};
  event.type = type;
  event.windows_key_code = code;
  event.character = character;
  event.unmodified_character = character;
  host->send_key_event(host, &event);
}

// Types `text` (ASCII) as the engine's programs do: a raw key down, its character and the key up.
inline void Type(cef_browser_host_t* host, const std::string& text) {
  for (char c : text) {
    const int code = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    Key(host, KEYEVENT_RAWKEYDOWN, code, static_cast<char16_t>(c));
    Key(host, KEYEVENT_CHAR, code, static_cast<char16_t>(c));
    Key(host, KEYEVENT_KEYUP, code, static_cast<char16_t>(c));
  }
}

}  // namespace tmx::test
