// One top-level window of a program on an X server, as its window manager
// sees it: found by its title, its unmapping or destruction noticed by the X
// server's own events (none is missed between two looks), and a close asked
// as a window manager's close box asks it (WM_DELETE_WINDOW).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

union _XEvent;

namespace tmx::test {

// What a window manager was given for a top-level window, and where it
// shows it.
struct ManagedWindow {
  bool found = false;
  unsigned long transientFor = 0;  // WM_TRANSIENT_FOR; 0 when none
  std::vector<std::string> types;  // the names of _NET_WM_WINDOW_TYPE's atoms
  std::string title;               // _NET_WM_NAME (UTF-8)
  std::string name;                // WM_NAME, in UTF-8 whatever its encoding
  long state = -1;                 // WM_STATE, set by the window manager (1 normal, 3 iconic); -1 none
  bool framed = false;             // the window manager put it in a frame of its own
  // The window's own area and its frame's (the window manager's
  // _NET_FRAME_EXTENTS around it) on the screen's.
  int x = 0, y = 0, width = 0, height = 0;
  int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
  int screenWidth = 0, screenHeight = 0;
};

// What a window shows, as the X server holds it: one 0xRRGGBB value per
// pixel, by rows.
struct WindowPixels {
  int width = 0, height = 0;
  std::vector<unsigned long> rgb;
  bool operator==(const WindowPixels&) const = default;
  unsigned long At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// The background of each row of a title label drawn with room to spare: the
// colour most of the row has (a title's background may be a vertical
// gradient, never a horizontal one).
std::vector<unsigned long> RowBackgrounds(const WindowPixels& label);
// The text drawn on a title label: its columns from the first to the last
// that differ from the rows' `background`, whole rows; empty when nothing is
// drawn. Two labels drawn with the same text, font and state give the same.
WindowPixels DrawnText(const WindowPixels& label, const std::vector<unsigned long>& background);

class XWindowWatch {
 public:
  explicit XWindowWatch(const std::string& display);
  ~XWindowWatch();
  XWindowWatch(const XWindowWatch&) = delete;
  XWindowWatch& operator=(const XWindowWatch&) = delete;

  // Watches the first viewable top-level window whose title (UTF-8, as the
  // window manager shows it) begins with `title`; whether there is one.
  bool Watch(const std::string& title);
  // Whether the window watched was unmapped or destroyed since Watch.
  bool Gone();
  // Every place (x, y on the screen) the window manager gave the frame of the
  // window watched since Watch or the last call, in order, as the X server
  // told them: none is missed between two looks.
  std::vector<std::pair<int, int>> FramePlaces();
  // The window's close box clicked.
  void AskToClose();
  // The window watched as the window manager holds it now.
  ManagedWindow Managed();
  // What the window watched shows now of its area from (x, y), `width` x
  // `height` (window coordinates, cut to the window); empty when it cannot
  // be read (the window is gone or not viewable).
  WindowPixels Pixels(int x, int y, int width, int height);
  // What the window manager draws the window's title in (the label of its
  // frame's title bar), as it shows now; empty when there is none.
  WindowPixels TitleLabel();
  // Whether the window manager holds the window watched as the active one.
  bool Active();
  // Asks the window manager to make the window watched the active one, as
  // the operator's click on it would.
  void Activate();
  // Asks the window manager a question it answers in turn with the events it
  // was sent before (the frame a window of the watch's own would get), and
  // waits for its answer: whatever was asked of it until now, it has dealt
  // with. False when it never answered.
  bool WindowManagerAnswered();

 private:
  // Takes note of an event of the connection (the window watched unmapped
  // or destroyed).
  void Note(const ::_XEvent& event);
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace tmx::test
