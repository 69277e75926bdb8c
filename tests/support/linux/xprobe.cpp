#include "xprobe.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>

namespace tivorn::support {

namespace {

Display* open_display() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("xprobe: no X display");
  return display;
}

// A connection for one question, closed when the question is answered.
struct Fresh {
  Display* display = open_display();
  ~Fresh() { XCloseDisplay(display); }
};

// Where the pointer is (root coordinates) and which buttons and modifiers
// are down.
struct PointerState {
  int x = 0, y = 0;
  unsigned mask = 0;
};

PointerState query_pointer() {
  Fresh fresh;
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  PointerState state;
  XQueryPointer(fresh.display, DefaultRootWindow(fresh.display), &root, &child, &state.x, &state.y,
                &wx, &wy, &state.mask);
  return state;
}

}  // namespace

std::vector<std::string> button_lines(const std::vector<ProbeEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (e.kind != ProbeEvent::Kind::button_press && e.kind != ProbeEvent::Kind::button_release)
      continue;
    out.push_back(std::string(e.kind == ProbeEvent::Kind::button_press ? "down " : "up ") +
                  std::to_string(e.button) + " " + std::to_string(e.x) + " " +
                  std::to_string(e.y));
  }
  return out;
}

struct XProbe::Native {
  Display* display = nullptr;
  Window window = 0;
  Atom marker = 0;
  int xkb_event_base = -1;  // -1: the server has no XKB
  int wake[2] = {-1, -1};  // written to end the loop
};

XProbe::XProbe(std::optional<Area> area, Focus focus) : native_(new Native) {
  if (pipe(native_->wake) != 0) throw std::runtime_error("xprobe: pipe failed");
  Display* d = native_->display = open_display();
  const int screen = DefaultScreen(d);
  const Area& a = area_ = area.value_or(Area{0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                                             static_cast<unsigned>(DisplayHeight(d, screen))});
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(d, screen);
  attributes.event_mask =
      PointerMotionMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  // Without the focus, key events stay unselected too, so that a key typed
  // with the pointer over the probe is not taken from the windows above it.
  if (focus == Focus::take) attributes.event_mask |= KeyPressMask | KeyReleaseMask;
  native_->window = XCreateWindow(d, RootWindow(d, screen), a.x, a.y, a.width, a.height, 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  native_->marker = XInternAtom(d, "TIVORN_XPROBE_MARKER", False);
  // Xlib keeps an XKB client's keymap up to date only through XKB's own map
  // events, not the core MappingNotify: without them a keycode borrowed
  // after the first lookup would look up nothing.
  int opcode = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(d, &opcode, &native_->xkb_event_base, &error_base, &major, &minor)) {
    XkbSelectEvents(d, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
  } else {
    native_->xkb_event_base = -1;
  }
  XMapRaised(d, native_->window);
  XEvent event;
  do XWindowEvent(d, native_->window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  if (focus == Focus::take) XSetInputFocus(d, native_->window, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  thread_ = std::thread([this] { loop(); });
}

XProbe::~XProbe() {
  const char byte = 0;
  (void)!write(native_->wake[1], &byte, 1);
  thread_.join();
  XDestroyWindow(native_->display, native_->window);
  XCloseDisplay(native_->display);
  close(native_->wake[0]);
  close(native_->wake[1]);
  delete native_;
}

void XProbe::loop() {
  Display* d = native_->display;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      const auto received = std::chrono::steady_clock::now();
      ProbeEvent e;
      e.received = received;
      switch (event.type) {
        case MotionNotify:
          e.kind = ProbeEvent::Kind::motion;
          e.x = event.xmotion.x_root, e.y = event.xmotion.y_root;
          e.state = event.xmotion.state, e.server_time = event.xmotion.time;
          break;
        case ButtonPress:
        case ButtonRelease:
          e.kind = event.type == ButtonPress ? ProbeEvent::Kind::button_press
                                             : ProbeEvent::Kind::button_release;
          e.x = event.xbutton.x_root, e.y = event.xbutton.y_root;
          e.button = event.xbutton.button;
          e.state = event.xbutton.state, e.server_time = event.xbutton.time;
          break;
        case KeyPress:
        case KeyRelease: {
          e.kind = event.type == KeyPress ? ProbeEvent::Kind::key_press
                                          : ProbeEvent::Kind::key_release;
          e.x = event.xkey.x_root, e.y = event.xkey.y_root;
          e.keycode = event.xkey.keycode;
          e.state = event.xkey.state, e.server_time = event.xkey.time;
          char text[32];
          KeySym keysym = NoSymbol;
          XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
          e.keysym = keysym;
          break;
        }
        case MappingNotify:
          // Keeps key lookups right while a keycode is borrowed.
          XRefreshKeyboardMapping(&event.xmapping);
          continue;
        case ClientMessage:
          if (event.xclient.message_type == native_->marker) {
            {
              std::lock_guard lock(mutex_);
              ++markers_seen_;
            }
            changed_.notify_all();
          }
          continue;
        default:
          if (event.type == native_->xkb_event_base) {
            auto& xkb = reinterpret_cast<XkbEvent&>(event);
            if (xkb.any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb.map);
          }
          continue;
      }
      {
        std::lock_guard lock(mutex_);
        events_.push_back(e);
      }
      changed_.notify_all();
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {native_->wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
  }
}

std::vector<ProbeEvent> XProbe::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void XProbe::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

bool XProbe::settle(std::chrono::milliseconds timeout) {
  long target = 0;
  {
    std::lock_guard lock(mutex_);
    target = ++markers_sent_;
  }
  {
    Fresh fresh;
    XEvent marker{};
    marker.xclient.type = ClientMessage;
    marker.xclient.window = native_->window;
    marker.xclient.message_type = native_->marker;
    marker.xclient.format = 32;
    XSendEvent(fresh.display, native_->window, False, NoEventMask, &marker);
    XSync(fresh.display, False);
  }
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return markers_seen_ >= target; });
}

bool XProbe::wait_until(const std::function<bool(const std::vector<ProbeEvent>&)>& pred,
                        std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return pred(events_); });
}

bool XProbe::wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  std::size_t seen = events_.size();
  auto last_change = std::chrono::steady_clock::now();
  for (;;) {
    const auto quiet_end = last_change + quiet;
    changed_.wait_until(lock, std::min(quiet_end, deadline),
                        [&] { return events_.size() != seen; });
    const auto now = std::chrono::steady_clock::now();
    if (events_.size() != seen) {
      seen = events_.size();
      last_change = now;
    } else if (now >= quiet_end) {
      return true;
    }
    if (now >= deadline) return false;
  }
}

std::size_t XProbe::count(ProbeEvent::Kind kind, unsigned button) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& e : events_)
    if (e.kind == kind && (button == 0 || e.button == button)) ++n;
  return n;
}

std::vector<unsigned> XProbe::held_keycodes() {
  Fresh fresh;
  char keys[32] = {};
  XQueryKeymap(fresh.display, keys);
  std::vector<unsigned> held;
  for (unsigned i = 0; i < 256; ++i)
    if (keys[i / 8] & (1 << (i % 8))) held.push_back(i);
  return held;
}

unsigned XProbe::held_buttons_mask() {
  const unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
  return query_pointer().mask & buttons;
}

std::pair<int, int> XProbe::pointer() {
  const PointerState state = query_pointer();
  return {state.x, state.y};
}

std::vector<unsigned long> XProbe::keyboard_map() {
  Fresh fresh;
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(fresh.display, &min, &max);
  KeySym* syms = XGetKeyboardMapping(fresh.display, static_cast<KeyCode>(min), max - min + 1, &per);
  std::vector<unsigned long> out(syms, syms + static_cast<std::size_t>(max - min + 1) * per);
  XFree(syms);
  return out;
}

}  // namespace tivorn::support
