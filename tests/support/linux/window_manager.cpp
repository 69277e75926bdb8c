#include "window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace tivorn::test {

namespace {

// Whether a window manager has announced itself on the root window the way
// EWMH asks (_NET_SUPPORTING_WM_CHECK).
bool window_manager_announced() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &left, &data) == Success &&
      data) {
    found = count == 1;
    XFree(data);
  }
  XCloseDisplay(display);
  return found;
}

// Forgets what an earlier window manager of the same display left on the
// root window, so that only the new one's announcement counts.
void clear_announcement() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW"})
    XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False));
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace

bool WindowManager::available() { return std::system("command -v openbox >/dev/null 2>&1") == 0; }

WindowManager::WindowManager() {
  if (!available()) {
    error_ = "openbox is not installed";
    return;
  }
  clear_announcement();
  pid_ = fork();
  if (pid_ == 0) {
    // Its own session: no session manager, nothing read from the user's
    // configuration (HOME of the tests is a scratch folder anyway).
    // Its complaints about menus the test does not need stay out of the log.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = "fork failed";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (window_manager_announced()) {
      running_ = true;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "openbox ended at once";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  error_ = "openbox did not take the screen within 30 s";
}

WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

unsigned long focused_x_window() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const Window root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return focus == root || focus == PointerRoot ? 0 : focus;
}

unsigned long client_of(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return window;
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  // Up from the window until one carries WM_STATE, which a window manager
  // sets on every client it manages; without one, the child of the root.
  Window current = window;
  Window last = window;
  while (current) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, current, wm_state, 0, 0, False, AnyPropertyType, &type, &format,
                           &count, &left, &data) == Success) {
      if (data) XFree(data);
      if (type != None) break;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    last = current;
    if (parent == root) break;
    current = parent;
  }
  XCloseDisplay(display);
  return current ? current : last;
}

}  // namespace tivorn::test
