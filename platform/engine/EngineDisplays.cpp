// The views toolkit's displays: the screens as the back end sees them, each handed out as a new display
// object holding a copy of what it was when asked.
#include <algorithm>
#include <vector>

#include "platform/engine/EngineRuntime.h"
#include "platform/engine/EngineViews.h"

namespace tmx::engine {

namespace {

// The copied info is const, so the getters need no lock, and a display object keeps its values
// even when the screens change later.
class DisplayObject : public ApiObject<cef_display_t> {
 public:
  explicit DisplayObject(const DisplayInfo& info);
  const DisplayInfo info;
};

// Fills the structure's function table. Each function gets back from the C pointer to its object
// through From; when that gives null, it answers with a neutral value: 0, a scale of 1, an empty
// rectangle, or a point left as it was.
DisplayObject::DisplayObject(const DisplayInfo& info) : info(info) {
  cef_display_t* d = Api();
  d->get_id = Catching([](cef_display_t* self) -> int64 {
    auto* o = From<DisplayObject>(self);
    return o ? o->info.id : 0;
  });
  d->get_device_scale_factor = Catching([](cef_display_t* self) -> float {
    auto* o = From<DisplayObject>(self);
    return o ? o->info.scale : 1.0f;
  });
  // Works in place on the caller's point. The cast cuts off the fraction toward zero: at a scale
  // of 1.5, x = 101 gives 151.5 and is stored as 151, and -101 becomes -151.
  d->convert_point_to_pixels = Catching([](cef_display_t* self, cef_point_t* point) {
    auto* o = From<DisplayObject>(self);
    if (!o || !point) return;
    point->x = static_cast<int>(point->x * o->info.scale);
    point->y = static_cast<int>(point->y * o->info.scale);
  });
  d->convert_point_from_pixels = Catching([](cef_display_t* self, cef_point_t* point) {
    auto* o = From<DisplayObject>(self);
    // A scale of zero or less cannot be divided by, so the point then stays unchanged.
    if (!o || !point || o->info.scale <= 0) return;
    point->x = static_cast<int>(point->x / o->info.scale);
    point->y = static_cast<int>(point->y / o->info.scale);
  });
  d->get_bounds = Catching([](cef_display_t* self) -> cef_rect_t {
    auto* o = From<DisplayObject>(self);
    return o ? o->info.bounds : cef_rect_t{};
  });
  d->get_work_area = Catching([](cef_display_t* self) -> cef_rect_t {
    auto* o = From<DisplayObject>(self);
    return o ? o->info.work_area : cef_rect_t{};
  });
  d->get_rotation = Catching([](cef_display_t* self) -> int {
    auto* o = From<DisplayObject>(self);
    return o ? o->info.rotation : 0;
  });
}

// Initialized is asked first, so the thread question is put only to a runtime that is up. The
// functions below that read the display list ask this before they do so.
bool OnUiNow() {
  return Runtime::Get().Initialized() && Runtime::Get().OnUiThread();
}

}  // namespace

cef_display_t* NewDisplay(const DisplayInfo& info) {
  return (new DisplayObject(info))->Api();
}

// The right and bottom edges are outside: a display at x = 0 with width 1920 holds 0 to 1919, and
// x = 1920 belongs to a neighbour starting there. A point on a shared edge thus matches one
// display, and an empty rectangle holds no point.
bool Contains(const cef_rect_t& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// The display holding the point, else the primary; none without displays.
cef_display_t* DisplayNear(int x, int y) {
  // Fetched once, so that the search and the fallback work on the same list. Where bounds overlap,
  // as with mirrored screens, the earlier entry wins.
  const std::vector<DisplayInfo> displays = BackendDisplays();
  if (displays.empty()) return nullptr;
  for (const DisplayInfo& info : displays)
    if (Contains(info.bounds, x, y)) return NewDisplay(info);
  // The first entry of the list stands for the primary display, here and in the exported
  // functions.
  return NewDisplay(displays.front());
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

CEF_EXPORT cef_display_t* cef_display_get_primary(void) {
  return Guarded("cef_display_get_primary", static_cast<cef_display_t*>(nullptr), []() -> cef_display_t* {
    if (!OnUiNow()) return nullptr;
    const std::vector<DisplayInfo> displays = BackendDisplays();
    return displays.empty() ? nullptr : NewDisplay(displays.front());
  });
}

CEF_EXPORT cef_display_t* cef_display_get_nearest_point(const cef_point_t* point, int) {
  return Guarded("cef_display_get_nearest_point", static_cast<cef_display_t*>(nullptr), [&]() -> cef_display_t* {
    if (!OnUiNow() || !point) return nullptr;
    return DisplayNear(point->x, point->y);
  });
}

CEF_EXPORT cef_display_t* cef_display_get_matching_bounds(const cef_rect_t* bounds, int) {
  return Guarded("cef_display_get_matching_bounds", static_cast<cef_display_t*>(nullptr), [&]() -> cef_display_t* {
    if (!OnUiNow() || !bounds) return nullptr;
    // The centre of the rectangle decides: x = 100 with width 801 gives 100 + 400 = 500. A window
    // across two displays goes to the one that holds its middle.
    return DisplayNear(bounds->x + bounds->width / 2, bounds->y + bounds->height / 2);
  });
}

CEF_EXPORT size_t cef_display_get_count(void) {
  return Guarded("cef_display_get_count", static_cast<size_t>(0),
                 []() -> size_t { return OnUiNow() ? BackendDisplays().size() : 0; });
}

CEF_EXPORT void cef_display_get_alls(size_t* displaysCount, cef_display_t** displays) {
  GuardedVoid("cef_display_get_alls", [&] {
    // The count goes both ways: the caller puts in how many slots `displays` has and reads back
    // how many were filled.
    if (!displaysCount) return;
    if (!OnUiNow() || !displays) {
      *displaysCount = 0;
      return;
    }
    const std::vector<DisplayInfo> all = BackendDisplays();
    // With 4 slots and 2 displays, 2 are written and the other slots stay untouched; with 1 slot,
    // just the first display is written. Each one written is a new object whose reference the
    // caller has to release.
    const size_t count = std::min(*displaysCount, all.size());
    for (size_t i = 0; i < count; ++i) displays[i] = NewDisplay(all[i]);
    *displaysCount = count;
  });
}

CEF_EXPORT cef_point_t cef_display_convert_screen_point_to_pixels(const cef_point_t* point) {
  return Guarded("cef_display_convert_screen_point_to_pixels", cef_point_t{}, [&]() -> cef_point_t {
    if (!point) return cef_point_t{};
    // Away from the UI thread the list stays empty, so the scale falls back to 1 and the point
    // comes back with the same coordinates. Otherwise the primary display's scale applies,
    // wherever the point lies.
    const std::vector<DisplayInfo> all = OnUiNow() ? BackendDisplays() : std::vector<DisplayInfo>{};
    const float scale = all.empty() ? 1.0f : all.front().scale;
    return cef_point_t{static_cast<int>(point->x * scale), static_cast<int>(point->y * scale)};
  });
}

CEF_EXPORT cef_point_t cef_display_convert_screen_point_from_pixels(const cef_point_t* point) {
  return Guarded("cef_display_convert_screen_point_from_pixels", cef_point_t{}, [&]() -> cef_point_t {
    if (!point) return cef_point_t{};
    const std::vector<DisplayInfo> all = OnUiNow() ? BackendDisplays() : std::vector<DisplayInfo>{};
    // A scale of zero or less counts as 1 here, because it is the divisor below. At a scale of
    // 1.5, x = 300 gives 200.
    const float scale = all.empty() || all.front().scale <= 0 ? 1.0f : all.front().scale;
    return cef_point_t{static_cast<int>(point->x / scale), static_cast<int>(point->y / scale)};
  });
}

}  // extern "C"
