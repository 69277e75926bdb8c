// One Xlib connection with the lock that serializes its use. The facility
// keeps one connection for reading the pointer and one for synthesizing, so
// that the UI thread's position reads never wait behind a worker's input and
// no Display is ever used by two threads at once.
#pragma once

#include <mutex>

#include <X11/Xlib.h>

namespace tivorn::input::x11 {

class Connection {
 public:
  // Opens the display named by DISPLAY; fails with input::Error and a
  // German message when there is none or it has no XTEST extension.
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }
  std::mutex& mutex() { return mutex_; }

 private:
  Display* display_ = nullptr;
  std::mutex mutex_;
};

}  // namespace tivorn::input::x11
