#include "tests/support/XWindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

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

// A property's items: bytes for format 8, longs for 32 (as Xlib hands them).
template <typename Item>
std::vector<Item> Property(Display* display, Window window, const char* property, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Item> found;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, type, &actual,
                         &format, &items, &after, &data) == Success &&
      data != nullptr && format == (sizeof(Item) == 1 ? 8 : 32)) {
    const Item* first = reinterpret_cast<const Item*>(data);
    found.assign(first, first + items);
  }
  if (data != nullptr) XFree(data);
  return found;
}

std::string Text(const std::vector<char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string TitleOf(Display* display, Window window) {
  return Text(Property<char>(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)));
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

ManagedWindow XWindowWatch::Managed() {
  ManagedWindow managed;
  Display* display = x_->display;
  const Window window = x_->window;
  if (display == nullptr || window == 0) return managed;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return managed;
  managed.found = true;
  if (Window owner = 0; XGetTransientForHint(display, window, &owner) != 0) managed.transientFor = owner;
  for (long type : Property<long>(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
    char* name = XGetAtomName(display, static_cast<Atom>(type));
    managed.types.emplace_back(name != nullptr ? name : "");
    if (name != nullptr) XFree(name);
  }
  managed.title = TitleOf(display, window);
  if (XTextProperty name{}; XGetWMName(display, window, &name) != 0) {
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &name, &list, &count) == Success && count > 0) managed.name = list[0];
    if (list != nullptr) XFreeStringList(list);
    if (name.value != nullptr) XFree(name.value);
  }
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  if (const auto state = Property<long>(display, window, "WM_STATE", wmState); !state.empty())
    managed.state = state[0];
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) managed.framed = parent != root;
  if (children != nullptr) XFree(children);
  Window child = 0;
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &managed.x, &managed.y, &child);
  managed.width = attributes.width;
  managed.height = attributes.height;
  if (const auto extents = Property<long>(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL); extents.size() == 4) {
    managed.frameLeft = static_cast<int>(extents[0]);
    managed.frameRight = static_cast<int>(extents[1]);
    managed.frameTop = static_cast<int>(extents[2]);
    managed.frameBottom = static_cast<int>(extents[3]);
  }
  XWindowAttributes screen;
  if (XGetWindowAttributes(display, attributes.root, &screen) != 0) {
    managed.screenWidth = screen.width;
    managed.screenHeight = screen.height;
  }
  return managed;
}

namespace {

// A channel of an image's pixel, by its mask, in 8 bits.
unsigned long Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return ((pixel & mask) >> shift) * 255UL / top;
}

}  // namespace

WindowPixels XWindowWatch::Pixels(int x, int y, int width, int height) {
  WindowPixels pixels;
  Display* display = x_->display;
  const Window window = x_->window;
  if (display == nullptr || window == 0) return pixels;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return pixels;
  width = std::min(width, attributes.width - x);
  height = std::min(height, attributes.height - y);
  if (x < 0 || y < 0 || width <= 0 || height <= 0) return pixels;
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.rgb.reserve(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      pixels.rgb.push_back(Channel(pixel, image->red_mask) << 16 | Channel(pixel, image->green_mask) << 8 |
                           Channel(pixel, image->blue_mask));
    }
  XDestroyImage(image);
  return pixels;
}

}  // namespace tmx::test
