#include "tests/support/XWindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tmx::test {

struct XWindowWatch::Connection {
  Display* display = nullptr;
  Window window = 0;
  bool gone = false;
};

namespace {

// The window may be gone by the time a request reaches the server: that is
// what is watched for, not a fault of the watch (Xlib's own handler would
// end the test).
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XWindowWatch::XWindowWatch(const std::string& display) : x_(std::make_unique<Connection>()) {
  XSetErrorHandler(IgnoreError);
  x_->display = XOpenDisplay(display.c_str());
}

XWindowWatch::~XWindowWatch() {
  if (x_->display != nullptr) XCloseDisplay(x_->display);
}

namespace {

std::string TitleOf(Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<const char*>(data), items);
  }
  if (data != nullptr) XFree(data);
  return title;
}

// The first viewable window under `parent` (itself, or down `depth` more
// levels: a window manager puts each top-level window in a frame of its own)
// whose title begins with `title`; 0 when none is.
Window Titled(Display* display, Window parent, const std::string& title, int depth) {
  Window root = 0, above = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &above, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
      continue;
    if (TitleOf(display, children[i]).rfind(title, 0) == 0)
      found = children[i];
    else if (depth > 0)
      found = Titled(display, children[i], title, depth - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

bool XWindowWatch::Watch(const std::string& title) {
  if (x_->display == nullptr) return false;
  x_->window = Titled(x_->display, DefaultRootWindow(x_->display), title, 1);
  if (x_->window == 0) return false;
  XSelectInput(x_->display, x_->window, StructureNotifyMask);
  // Unmapped between the look and the selection: no event would tell.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x_->display, x_->window, &attributes) == 0 || attributes.map_state != IsViewable)
    x_->gone = true;
  return true;
}

bool XWindowWatch::Gone() {
  if (x_->display == nullptr || x_->window == 0) return x_->gone;
  XSync(x_->display, False);
  while (XPending(x_->display) > 0) {
    XEvent event;
    XNextEvent(x_->display, &event);
    if ((event.type == UnmapNotify && event.xunmap.window == x_->window) ||
        (event.type == DestroyNotify && event.xdestroywindow.window == x_->window))
      x_->gone = true;
  }
  return x_->gone;
}

void XWindowWatch::AskToClose() {
  if (x_->display == nullptr || x_->window == 0) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x_->window;
  event.xclient.message_type = XInternAtom(x_->display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_->display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x_->display, x_->window, False, NoEventMask, &event);
  XFlush(x_->display);
}

}  // namespace tmx::test
