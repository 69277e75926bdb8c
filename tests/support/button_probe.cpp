#include "button_probe.h"

#include <algorithm>
#include <thread>

namespace tivorn::test {

std::string describe(const ButtonEvent& event) {
  return std::string(event.pressed ? "press " : "release ") + std::to_string(event.button) + " at " +
         std::to_string(event.x) + "," + std::to_string(event.y);
}

std::string describe(const std::vector<ButtonEvent>& events) {
  std::string text = "[";
  for (const auto& event : events) text += (text.size() > 1 ? "; " : "") + describe(event);
  return text + "]";
}

ButtonProbe::ButtonProbe(int x, int y, int width, int height)
    : display_(XOpenDisplay(nullptr)), x_(x), y_(y), width_(width), height_(height) {
  if (!display_) return;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display_, window_);
  XFlush(display_);
}

ButtonProbe::~ButtonProbe() {
  if (!display_) return;
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void ButtonProbe::drain() {
  if (!display_) return;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify) mapped_ = true;
    if (event.type == ButtonPress || event.type == ButtonRelease)
      events_.push_back({event.type == ButtonPress, event.xbutton.button, event.xbutton.x_root,
                         event.xbutton.y_root});
  }
}

bool ButtonProbe::wait_mapped() {
  return wait_for([this](const std::vector<ButtonEvent>&) { return mapped_; },
                  std::chrono::seconds(20));
}

const std::vector<ButtonEvent>& ButtonProbe::events() {
  drain();
  return events_;
}

int ButtonProbe::presses() {
  const auto& all = events();
  return static_cast<int>(
      std::count_if(all.begin(), all.end(), [](const ButtonEvent& e) { return e.pressed; }));
}

bool ButtonProbe::wait_for(const std::function<bool(const std::vector<ButtonEvent>&)>& done,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done(events())) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool ButtonProbe::wait_more_presses(int more, std::chrono::milliseconds timeout) {
  const int target = presses() + more;
  return wait_for([&](const std::vector<ButtonEvent>& all) {
    return std::count_if(all.begin(), all.end(), [](const ButtonEvent& e) { return e.pressed; }) >=
           target;
  }, timeout);
}

bool ButtonProbe::wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t seen = events().size();
  auto last_change = std::chrono::steady_clock::now();
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const std::size_t count = events().size();
    if (count != seen) {
      seen = count;
      last_change = now;
    } else if (now - last_change >= quiet) {
      return true;
    }
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tivorn::test
