/*
 * Follows one top-level window over an X connection of its own and reads back what the server and
 * the window manager hold of it. Watch finds the window by title, selects its structure events and
 * remembers its frame; from then on Gone, FramePlaces and WindowManagerAnswered drain the event
 * queue through Note, which records an unmapping, a destruction or a move of the frame. The
 * remaining methods query the server afresh at each call and give empty results while no window is
 * watched. RowBackgrounds and DrawnText need no connection: they work on pixels already read.
 */
#include "tests/support/XWindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <utility>

namespace tmx::test {

// The state behind x_. A null display means the connection could not be opened; window is 0 while
// nothing is watched. The frame equals the window when no window manager framed it, and is 0 when
// the window vanished while its parents were being walked.
struct XWindowWatch::Connection {
  Display* display = nullptr;
  Window window = 0;
  Window frame = 0;  // the top-level window that holds it
  bool gone = false;
  std::vector<std::pair<int, int>> framePlaces;  // not yet taken
};

namespace {

// The window may be gone by the time a request reaches the server: that is
// what is watched for, not a fault of the watch (Xlib's own handler would
// end the test).
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Xlib keeps one error handler for the whole process, so this one also serves the program's other
// Xlib connections and stays after this object is destroyed.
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
  // The length 1024 counts 32-bit units, so at most 4096 bytes or 1024 longs are read. A missing
  // property, or one of another type or format, ends as an empty vector. Items of format 32 arrive
  // as C longs even where a long has 64 bits, so Item must be long for them, not a 32-bit type.
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, type, &actual,
                         &format, &items, &after, &data) == Success &&
      data != nullptr && format == (sizeof(Item) == 1 ? 8 : 32)) {
    const Item* first = reinterpret_cast<const Item*>(data);
    found.assign(first, first + items);
  }
  // Xlib may have allocated data even when the format was refused above, so it is freed on both
  // paths.
  if (data != nullptr) XFree(data);
  return found;
}

std::string Text(const std::vector<char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Reads only the UTF-8 title; a window that sets nothing but the older WM_NAME has an empty title
// here.
std::string TitleOf(Display* display, Window window) {
  return Text(Property<char>(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)));
}

// The top-level window (a child of the root) that holds `window`: its frame
// when a window manager framed it.
Window TopLevel(Display* display, Window window) {
  // Climbs one parent at a time. For a client inside a frame whose parent is the root, the first
  // query answers the frame and the second the root, so the frame is returned. A window that
  // vanishes on the way gives 0.
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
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
    // A window destroyed since the tree was listed fails here and is passed over. Skipping one
    // that is not viewable loses nothing below it, as a window is viewable only when all its
    // ancestors are mapped.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
      continue;
    // rfind with position 0 compares the beginning only: "Report" also finds a window titled
    // "Report 2".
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
  // Depth 1 looks at the root's children and at theirs, which reaches a client directly inside its
  // frame. The old window is overwritten even when none is found, so a failed call leaves nothing
  // watched.
  x_->window = Titled(x_->display, DefaultRootWindow(x_->display), title, 1);
  if (x_->window == 0) return false;
  // Event masks belong to each client, so this selection does not disturb what the window's own
  // program selected.
  XSelectInput(x_->display, x_->window, StructureNotifyMask);
  x_->frame = TopLevel(x_->display, x_->window);
  x_->framePlaces.clear();
  // Only a separate frame is selected, since Note records places for a frame and not for an
  // unframed window.
  if (x_->frame != x_->window && x_->frame != 0) XSelectInput(x_->display, x_->frame, StructureNotifyMask);
  // Unmapped between the look and the selection: no event would tell.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x_->display, x_->window, &attributes) == 0 || attributes.map_state != IsViewable)
    x_->gone = true;
  // True means the window was found; one that went away during the call is told by Gone.
  return true;
}

// An event taken from the queue cannot be read again, so every loop that drains it must pass each
// event here. The frame is a child of the root, so the places noted are screen coordinates.
void XWindowWatch::Note(const XEvent& event) {
  if ((event.type == UnmapNotify && event.xunmap.window == x_->window) ||
      (event.type == DestroyNotify && event.xdestroywindow.window == x_->window))
    x_->gone = true;
  if (event.type == ConfigureNotify && event.xconfigure.window == x_->frame && x_->frame != x_->window)
    x_->framePlaces.emplace_back(event.xconfigure.x, event.xconfigure.y);
}

std::vector<std::pair<int, int>> XWindowWatch::FramePlaces() {
  Gone();  // takes note of every event the server has sent so far
  std::vector<std::pair<int, int>> places;
  // The swap empties the list, so each place is handed out once, in the order the events came.
  places.swap(x_->framePlaces);
  return places;
}

bool XWindowWatch::Gone() {
  if (x_->display == nullptr || x_->window == 0) return x_->gone;
  // The round trip brings in the events the server had already sent; passing False keeps them
  // queued, where True would discard them. XPending guards XNextEvent, which blocks on an empty
  // queue.
  XSync(x_->display, False);
  while (XPending(x_->display) > 0) {
    XEvent event;
    XNextEvent(x_->display, &event);
    Note(event);
  }
  return x_->gone;
}

// Sends the message a window manager sends when its close button is pressed. The program decides
// what to do with it, so the window may stay; Gone tells the outcome.
void XWindowWatch::AskToClose() {
  if (x_->display == nullptr || x_->window == 0) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x_->window;
  event.xclient.message_type = XInternAtom(x_->display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_->display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window, whatever that client
  // selected.
  XSendEvent(x_->display, x_->window, False, NoEventMask, &event);
  XFlush(x_->display);
}

// Takes a snapshot through several requests. Only the first failure leaves found false; a property
// that cannot be read afterwards leaves its field at its default.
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
  // The older WM_NAME is kept apart from the title above, which comes from _NET_WM_NAME. A
  // conversion that could not render every character returns a positive count, not Success, and
  // leaves name unset.
  if (XTextProperty name{}; XGetWMName(display, window, &name) != 0) {
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &name, &list, &count) == Success && count > 0) managed.name = list[0];
    if (list != nullptr) XFreeStringList(list);
    if (name.value != nullptr) XFree(name.value);
  }
  // WM_STATE is both the property's name and its type. Its first item is the state, 1 for normal
  // and 3 for iconic.
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  if (const auto state = Property<long>(display, window, "WM_STATE", wmState); !state.empty())
    managed.state = state[0];
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) managed.framed = parent != root;
  if (children != nullptr) XFree(children);
  Window child = 0;
  // The position in the attributes is relative to the parent, which is the frame for a framed
  // window, so the origin is translated to the root's coordinates.
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &managed.x, &managed.y, &child);
  managed.width = attributes.width;
  managed.height = attributes.height;
  // The items come in the order left, right, top, bottom.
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
  // Without a set bit the search for the shift below would never end.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long top = mask >> shift;
  // Scales the channel's range to 0 to 255: with mask 0xF800 the shift is 11 and top is 31, so a
  // value of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255.
  return ((pixel & mask) >> shift) * 255UL / top;
}

}  // namespace

namespace {

// What `window` shows of its area from (x, y), cut to the window; empty when
// it cannot be read.
WindowPixels PixelsOf(Display* display, Window window, int x, int y, int width, int height) {
  WindowPixels pixels;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return pixels;
  // XGetImage refuses an area reaching outside the window, so it is cut first: 50 columns from x =
  // 90 of a window 100 wide become 10.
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
      // Packed as 0xRRGGBB, row after row, so images compare equal whatever channel masks the
      // server used.
      pixels.rgb.push_back(Channel(pixel, image->red_mask) << 16 | Channel(pixel, image->green_mask) << 8 |
                           Channel(pixel, image->blue_mask));
    }
  XDestroyImage(image);
  return pixels;
}

// The largest viewable window at least two levels under `frame`, outside
// `client`, lying wholly in the frame's title strip (`titleHeight` high):
// the window the window manager draws the title's text in (a frame's title
// holds the label beside the icon, the buttons and thin edges).
Window TitleLabelOf(Display* display, Window frame, Window client, int titleHeight) {
  Window best = 0;
  long bestArea = 0;
  std::vector<std::pair<Window, int>> pending{{frame, 0}};
  while (!pending.empty()) {
    const auto [parent, depth] = pending.back();
    pending.pop_back();
    Window root = 0, above = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &above, &children, &count) == 0) continue;
    for (unsigned int i = 0; i < count; ++i) {
      // Skipping the client skips its whole subtree, so the program's own widgets are not taken
      // for the label.
      if (children[i] == client) continue;
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
        continue;
      int y = 0, x = 0;
      Window child = 0;
      XTranslateCoordinates(display, children[i], frame, 0, 0, &x, &y, &child);
      const long area = static_cast<long>(attributes.width) * attributes.height;
      // Depth 0 stands for the frame's direct children, which are searched but not chosen. With a
      // strip of 24, a window at y = 3 and 18 high fits, as 21 <= 24. Of equal areas the first one
      // met stays.
      if (depth >= 1 && y >= 0 && y + attributes.height <= titleHeight && area > bestArea) {
        best = children[i];
        bestArea = area;
      }
      pending.emplace_back(children[i], depth + 1);
    }
    if (children != nullptr) XFree(children);
  }
  return best;
}

}  // namespace

WindowPixels XWindowWatch::Pixels(int x, int y, int width, int height) {
  if (x_->display == nullptr || x_->window == 0) return {};
  return PixelsOf(x_->display, x_->window, x, y, width, height);
}

WindowPixels XWindowWatch::TitleLabel() {
  Display* display = x_->display;
  if (display == nullptr || x_->window == 0) return {};
  const ManagedWindow managed = Managed();
  if (!managed.framed || managed.frameTop <= 0) return {};
  const Window frame = TopLevel(display, x_->window);
  const Window label = TitleLabelOf(display, frame, x_->window, managed.frameTop);
  if (label == 0) return {};
  // The label's own size is not needed: the screen's width and the strip's height are upper
  // bounds, and PixelsOf cuts them to the label.
  return PixelsOf(display, label, 0, 0, managed.screenWidth, managed.frameTop);
}

bool XWindowWatch::Active() {
  Display* display = x_->display;
  if (display == nullptr || x_->window == 0) return false;
  const auto active = Property<long>(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return !active.empty() && static_cast<Window>(active[0]) == x_->window;
}

// Only a request, sent to the root because the window manager listens there. It may be carried out
// later, so the caller must look at Active again.
void XWindowWatch::Activate() {
  Display* display = x_->display;
  if (display == nullptr || x_->window == 0) return;
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = x_->window;
  request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = 2;  // asked by the user's own tool (a pager), as a click would
  request.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &request);
  XFlush(display);
}

// Sends a question about a throwaway, unmapped window and waits for the property the window
// manager sets on it in answer. As the window manager takes its events in order, the answer shows
// that it has reached those sent before.
bool XWindowWatch::WindowManagerAnswered() {
  Display* display = x_->display;
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  // Selected before the request goes out, so the answer cannot arrive unseen.
  XSelectInput(display, probe, PropertyChangeMask);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = probe;
  request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(display);
  bool answered = false;
  // The window manager answers in its own time; a window manager that is
  // gone never does, and the look ends after a minute of nothing.
  for (int quiet = 0; !answered && quiet < 600;) {
    // XPending comes before poll, because events already read into Xlib's queue no longer wake the
    // socket. Only a wait of 100 ms without data counts as quiet, and 600 of them make the minute.
    if (XPending(display) == 0) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      if (::poll(&connection, 1, 100) == 0) ++quiet;
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    // Events of the watched window arrive on this connection too; unless noted here they would be
    // lost to Gone and FramePlaces.
    Note(event);
    answered = event.type == PropertyNotify && event.xproperty.window == probe && event.xproperty.atom == extents;
  }
  XDestroyWindow(display, probe);
  XFlush(display);
  return answered;
}

// Takes the commonest colour of each row by sorting the row and measuring runs: 7 7 3 7 3 becomes
// 3 3 7 7 7, and the run of three makes 7 the background. Going row by row allows for a title bar
// shaded from top to bottom. On a tie the lowest value wins.
std::vector<unsigned long> RowBackgrounds(const WindowPixels& label) {
  std::vector<unsigned long> background(static_cast<std::size_t>(label.height));
  for (int row = 0; row < label.height; ++row) {
    std::vector<unsigned long> colours(label.rgb.begin() + static_cast<std::ptrdiff_t>(row) * label.width,
                                       label.rgb.begin() + static_cast<std::ptrdiff_t>(row + 1) * label.width);
    std::sort(colours.begin(), colours.end());
    std::size_t mostCount = 0;
    for (std::size_t at = 0; at < colours.size();) {
      std::size_t end = at;
      while (end < colours.size() && colours[end] == colours[at]) ++end;
      if (end - at > mostCount) {
        background[static_cast<std::size_t>(row)] = colours[at];
        mostCount = end - at;
      }
      at = end;
    }
  }
  return background;
}

// Cuts the label to the columns between the first and the last pixel off its row's background,
// keeping every row. The same text thus compares equal wherever it starts across the label, but
// not when it sits at another height.
WindowPixels DrawnText(const WindowPixels& label, const std::vector<unsigned long>& background) {
  WindowPixels text;
  if (static_cast<int>(background.size()) != label.height) return text;
  int first = label.width, last = -1;
  for (int column = 0; column < label.width; ++column)
    for (int row = 0; row < label.height; ++row)
      if (label.At(column, row) != background[static_cast<std::size_t>(row)]) {
        first = std::min(first, column);
        last = std::max(last, column);
      }
  // With nothing drawn, first is still the width and last is -1, and the result stays empty.
  // Columns 12 to 57 give a width of 46.
  if (last < first) return text;
  text.width = last - first + 1;
  text.height = label.height;
  for (int row = 0; row < label.height; ++row)
    for (int column = first; column <= last; ++column) text.rgb.push_back(label.At(column, row));
  return text;
}

}  // namespace tmx::test
