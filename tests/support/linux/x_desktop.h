// An X client of the test's own for watching and steering other programs'
// windows from outside, the way a window manager or a user would: find a
// top-level window by its title, read and change its geometry, send it the
// close request.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace tivorn::test {

struct WindowFrame {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowFrame&) const = default;
  // Tk's geometry form: "{w}x{h}+{x}+{y}".
  std::string geometry() const;
};

class XDesktop {
 public:
  // Opens a connection to $DISPLAY; usable() tells whether that worked.
  XDesktop();
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  bool usable() const { return display_ != nullptr; }
  Display* display() const { return display_; }

  // A mapped child of the root window whose _NET_WM_NAME or WM_NAME is
  // exactly title; without a window manager those children are the
  // top-level windows themselves.
  std::optional<Window> find_window(const std::string& title);
  // Position (relative to the root) and size of a top-level window.
  std::optional<WindowFrame> frame(Window window);
  // Moves and resizes a top-level window as a window manager does when the
  // user drags its border.
  void move_resize(Window window, const WindowFrame& to);
  // The window manager's close request: a WM_PROTOCOLS client message
  // carrying WM_DELETE_WINDOW.
  void request_close(Window window);
  // How many connections to the X server the process pid holds right now,
  // learned through the X-Resource extension; nullopt when the server cannot
  // tell.
  std::optional<int> connections_of(pid_t pid);

 private:
  std::optional<std::string> window_title(Window window);

  Display* display_ = nullptr;
};

}  // namespace tivorn::test
