// One top-level window of a program on an X server, as its window manager
// sees it: found by its title, its unmapping or destruction noticed by the X
// server's own events (none is missed between two looks), and a close asked
// as a window manager's close box asks it (WM_DELETE_WINDOW).
#pragma once

#include <memory>
#include <string>

namespace tmx::test {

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
  // The window's close box clicked.
  void AskToClose();

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace tmx::test
