// Inside the simulated Quartz: the objects behind the declared opaque types
// and the one shared state of the simulated window server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "quartz_sim.h"

// Every object that CFRelease may be handed derives from this one, first and
// alone, so that a pointer to it is also a pointer to the object.
struct SimObject {
  std::atomic<int> references{1};
  virtual ~SimObject() = default;
};

struct __CGEvent : SimObject {
  tivorn::quartz_sim::Event event;
};

struct __CFRunLoop;

// An event tap: a Mach port in Quartz's terms.
struct __CFMachPort : SimObject {
  CGEventMask mask = 0;
  CGEventTapCallBack callback = nullptr;
  void* user_info = nullptr;
  bool enabled = false;
  bool valid = true;
  __CFRunLoop* loop = nullptr;  // where its source was added
};

struct __CFRunLoopSource : SimObject {
  __CFMachPort* port = nullptr;  // retained
  ~__CFRunLoopSource() override;
};

// One event (or the system's notice about the tap) waiting for a tap's
// callback on the run loop's thread.
struct Delivery {
  __CFMachPort* port;  // retained
  CGEventType type;
  CGEventRef event;  // owned
};

// A run loop belongs to its thread for the life of the process: the
// simulation never frees one, so a late CFRunLoopStop from another thread
// cannot touch freed memory.
struct __CFRunLoop {
  std::deque<Delivery> queue;
  std::vector<__CFRunLoopSource*> sources;
  bool running = false;
  bool stop_requested = false;
};

namespace tivorn::quartz_sim {

struct World {
  std::mutex mutex;  // guards everything here, run loops and taps included
  std::condition_variable changed;
  std::vector<Event> posted;
  std::vector<Display> displays;
  std::vector<Window> windows;  // front-most first
  bool window_server = true;    // CGWindowListCopyWindowInfo answers
  Layout layout = Layout::us;
  double x = 100, y = 100;
  std::set<int64_t> buttons;
  std::set<int> keys;
  CGEventFlags modifiers = 0;
  bool caps_lock = false;
  std::vector<__CFMachPort*> taps;  // alive, not retained
  bool taps_allowed = true;
  std::FILE* posted_log = nullptr;  // log_posted_to
};

World& world();

// With the world's mutex held: what an event does to the window server and
// to the taps. `posted` events are also recorded.
void apply(std::unique_lock<std::mutex>& lock, const Event& event, bool posted);

// With the world's mutex held: the pointer clamped onto the displays.
CGPoint clamp_to_displays(const World& w, double x, double y);

CGEventRef new_event(const Event& event);

// Without the world's mutex, on the main thread: tells the observers of the
// selected input source that it changed, as the distributed notification
// center does on the main thread's run loop. Guess: the notification comes
// for every change of layout; the simulation delivers it at once.
void announce_layout_change();

}  // namespace tivorn::quartz_sim
