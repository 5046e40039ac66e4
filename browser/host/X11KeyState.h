// The keys, lock indicators and mouse buttons as the X server sees them, on
// the display the Qt application runs on. Kept apart so that Xlib's macros
// reach no other source of the host.
#pragma once

#include <optional>

namespace tmx {

// Whether the key or mouse button of a Windows virtual-key number is held
// (false for a number with no X counterpart); nullopt when the application
// runs on no X display (offscreen, Wayland).
std::optional<bool> X11IsKeyDown(int aVirtualKey);

// Whether the indicator of a lock key (Caps Lock, Num Lock, Scroll Lock) is
// on; false for every other key, which X keeps no toggle for; nullopt when
// the application runs on no X display.
std::optional<bool> X11IsKeyToggled(int aVirtualKey);

}  // namespace tmx
