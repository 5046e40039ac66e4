// The X display the Qt application runs on, and what the program asks of it
// beside Qt. Kept apart so that Xlib's macros reach no other source.
#pragma once

struct _XDisplay;

namespace tmx {

// The display of the running Qt application when it runs on X (the xcb
// platform), else nullptr (offscreen, Wayland, no application).
_XDisplay* ApplicationDisplay();

// Asks for a new size of the top-level window `window` (its client area, in
// the display's pixels) and nothing else: where the window is stays the
// window manager's. Qt's own resize of a window it has placed names a place
// too, the last one it heard of, and would undo a move the window manager
// has made and not yet told. Qt learns of the new size as of every other,
// from the window system. False when the application runs on no X display.
bool ResizeKeepingPlace(unsigned long window, int width, int height);

}  // namespace tmx
