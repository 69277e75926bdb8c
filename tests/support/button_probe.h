// A window of the test's own that notes every mouse button press and release
// reaching it: an override-redirect rectangle on a connection of its own, so
// that synthesized clicks from another process can be counted and compared.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tivorn::test {

struct ButtonEvent {
  bool pressed = false;
  unsigned button = 0;  // X button number: 1 left, 2 middle, 3 right
  int x = 0, y = 0;     // root (screen) coordinates
  bool operator==(const ButtonEvent&) const = default;
};
std::string describe(const ButtonEvent& event);
std::string describe(const std::vector<ButtonEvent>& events);

class ButtonProbe {
 public:
  // Covers the screen rectangle x, y, width, height, above every other window.
  ButtonProbe(int x, int y, int width, int height);
  ~ButtonProbe();
  ButtonProbe(const ButtonProbe&) = delete;
  ButtonProbe& operator=(const ButtonProbe&) = delete;

  bool usable() const { return display_ != nullptr; }
  // Waits until the server has mapped the window.
  bool wait_mapped();
  int x() const { return x_; }
  int y() const { return y_; }
  // Screen point in the middle of the probe.
  int center_x() const { return x_ + width_ / 2; }
  int center_y() const { return y_ + height_ / 2; }

  // Everything noted so far, oldest first (reads what has arrived).
  const std::vector<ButtonEvent>& events();
  int presses();
  void forget() {
    drain();
    events_.clear();
  }

  // Waits until the noted events satisfy done; false at the deadline.
  bool wait_for(const std::function<bool(const std::vector<ButtonEvent>&)>& done,
                std::chrono::milliseconds timeout);
  // Waits until at least `more` further presses have arrived.
  bool wait_more_presses(int more, std::chrono::milliseconds timeout);
  // Waits until no event has arrived for `quiet`; false when events were
  // still coming at the deadline.
  bool wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

 private:
  void drain();

  Display* display_ = nullptr;
  Window window_ = 0;
  int x_, y_, width_, height_;
  bool mapped_ = false;
  std::vector<ButtonEvent> events_;
};

}  // namespace tivorn::test
