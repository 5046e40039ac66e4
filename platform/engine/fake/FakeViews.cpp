// The fake back end's views: plain peers that keep their values (what a test sets is what it reads),
// and one screen of 1920 x 1080.
#include "platform/engine/EngineViews.h"

namespace tmx::engine {

std::unique_ptr<ViewPeer> MakeViewPeer(ViewKind kind) {
  return std::make_unique<ViewPeer>(kind);
}

std::vector<DisplayInfo> BackendDisplays() {
  DisplayInfo screen;
  screen.id = 1;
  screen.bounds = cef_rect_t{0, 0, 1920, 1080};
  screen.work_area = screen.bounds;
  return {screen};
}

}  // namespace tmx::engine
