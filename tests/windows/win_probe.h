// A window of the tests' own that watches what synthesized input arrives on
// Windows (and under Wine): button presses and releases in client
// coordinates with the click count a program would see (double and triple
// clicks by the system's double-click time and distance), wheel notches,
// key presses and releases with their virtual key, scan code and extended
// flag, and the characters they type. The window runs on a thread of its
// own and has the keyboard focus. Also answers what the system holds down.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tivorn::wintest {

struct ProbeEvent {
  enum class Kind { button_down, button_up, wheel, hwheel, key_down, key_up, character };
  Kind kind = Kind::button_down;
  int x = 0, y = 0;       // client coordinates of the pointer (button and wheel events)
  int button = 0;         // 1 left, 2 middle, 3 right
  int clicks = 0;         // for button_down: 1 single, 2 double, 3 triple, …
  int delta = 0;          // wheel: the signed delta (WHEEL_DELTA per notch)
  unsigned vk = 0;        // key events
  unsigned scan = 0;      // key events: scan code
  bool extended = false;  // key events: the extended-key flag
  std::string text;       // character: UTF-8 of the character typed
  DWORD time = 0;         // message time, milliseconds
  std::chrono::steady_clock::time_point received;  // when the window got it
};

// "down left 10 20 x2", "up right 5 6", "wheel 120", "hwheel -120",
// "key_down 65", "key_up 16", "char A": one line per event, for comparing
// whole sequences.
std::string describe(const ProbeEvent& event);
std::vector<std::string> describe(const std::vector<ProbeEvent>& events);

class WinProbe {
 public:
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
  };

  // Shows the window over `area` of the screen, in front and with the
  // keyboard focus, and returns once it collects.
  explicit WinProbe(Area area);
  ~WinProbe();
  WinProbe(const WinProbe&) = delete;
  WinProbe& operator=(const WinProbe&) = delete;

  HWND window() const { return window_; }
  const Area& area() const { return area_; }

  // Events so far, without those of settle()'s marker key.
  std::vector<ProbeEvent> events() const;
  std::vector<ProbeEvent> events_of(std::initializer_list<ProbeEvent::Kind> kinds) const;
  void clear();
  bool wait_until(const std::function<bool(const std::vector<ProbeEvent>&)>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Sends a marker key after whatever was sent before and waits until it
  // has arrived: everything sent earlier has then arrived too.
  bool settle();

  // Brings the window to the front with the keyboard focus again.
  void take_focus();

  // Virtual keys (mouse buttons excluded) and mouse buttons (VK_LBUTTON,
  // VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1/2) that the system holds down now.
  static std::vector<unsigned> held_keys();
  static std::vector<unsigned> held_buttons();

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void loop(std::promise<void>* ready);
  void add(ProbeEvent event);
  void on_button(int button, bool down, LPARAM l);

  Area area_;
  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<ProbeEvent> events_;
  int markers_seen_ = 0;
  // Click counting, on the window's thread only.
  int last_button_ = 0;
  DWORD last_down_time_ = 0;
  POINT last_down_{};
  int clicks_ = 0;
  char16_t high_surrogate_ = 0;
};

}  // namespace tivorn::wintest
