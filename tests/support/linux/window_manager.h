// A window manager (openbox) on the test's display for as long as the
// object lives, for behaviour that only a window manager shows: who gets
// the keyboard focus when a window is mapped, restored or activated.
#pragma once

#include <sys/types.h>

#include <string>

namespace tivorn::test {

class WindowManager {
 public:
  // Starts openbox on $DISPLAY and waits until it manages the screen.
  // available() is false when openbox is not installed; a failed start
  // leaves running() false and says why in error().
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  static bool available();
  bool running() const { return running_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
  std::string error_;
};

// The X window that has the keyboard focus (XGetInputFocus), or 0 for none
// or the root.
unsigned long focused_x_window();
// The top-level client window (a child of the root or of a frame of the
// window manager) that holds `window`, or `window` itself.
unsigned long client_of(unsigned long window);

}  // namespace tivorn::test
