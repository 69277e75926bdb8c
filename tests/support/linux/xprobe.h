// An X client of the tests' own that watches what synthesized input arrives:
// a window over the screen (or a part of it), normally with the keyboard
// focus, whose pointer, button and key events are collected on a thread and
// connection of its own. Also answers questions about the server's input state from a
// fresh connection (held keys and buttons, the pointer, the keyboard map).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tivorn::support {

struct ProbeEvent {
  enum class Kind { motion, button_press, button_release, key_press, key_release };
  Kind kind = Kind::motion;
  int x = 0, y = 0;              // root coordinates of the pointer
  unsigned button = 0;           // X button number for button events
  unsigned keycode = 0;          // for key events
  unsigned long keysym = 0;      // the keysym the key typed under `state`
  unsigned state = 0;            // modifier and button mask before the event
  unsigned long server_time = 0; // X server time, milliseconds
  std::chrono::steady_clock::time_point received;  // when the probe read it
};

// The button presses and releases among events, one line each: "down 1 100
// 200" or "up 3 5 6" (button, then root x and y), for comparing whole runs.
std::vector<std::string> button_lines(const std::vector<ProbeEvent>& events);

class XProbe {
 public:
  struct Area {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
  };

  // Whether the probe takes the keyboard focus and collects key events, or
  // leaves the keyboard to another program under test and only watches the
  // pointer: keys then go wherever they would go without the probe.
  enum class Focus { take, leave };

  // Covers the whole screen unless an area is given, is mapped when the
  // constructor returns and starts collecting. Fails with std::runtime_error
  // without a display.
  explicit XProbe(std::optional<Area> area = std::nullopt, Focus focus = Focus::take);
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  // The part of the screen the probe covers.
  const Area& area() const { return area_; }

  std::vector<ProbeEvent> events() const;
  void clear();
  // Waits until every event the server generated before this call has been
  // collected (a marker sent after them has come back). False on timeout.
  bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits until pred holds for the collected events. False on timeout.
  bool wait_until(const std::function<bool(const std::vector<ProbeEvent>&)>& pred,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Waits until no event has been collected for `quiet`; false when events
  // were still coming at the deadline.
  bool wait_quiet(std::chrono::milliseconds quiet,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Number of collected events of a kind (and button, when not 0).
  std::size_t count(ProbeEvent::Kind kind, unsigned button = 0) const;

  // Server state, read on a fresh connection.
  static std::vector<unsigned> held_keycodes();
  static unsigned held_buttons_mask();  // Button1Mask … Button5Mask bits
  static std::pair<int, int> pointer();
  static std::vector<unsigned long> keyboard_map();  // every keysym of every keycode

 private:
  void loop();

  struct Native;
  Native* native_;
  Area area_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<ProbeEvent> events_;
  long markers_seen_ = 0;
  long markers_sent_ = 0;
  std::thread thread_;
};

}  // namespace tivorn::support
