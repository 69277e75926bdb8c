// The simulated window server's state and what events do to it.
#include "sim_world.h"

#include "apple_permissions.h"

#include <algorithm>
#include <cmath>

namespace tivorn::quartz_sim {

namespace {

std::vector<Display> default_displays() {
  return {{1, {{0, 0}, {1920, 1080}}}, {2, {{-1280, -300}, {1280, 1024}}}};
}

bool is_modifier_key(int keycode) { return keycode >= 0x36 && keycode <= 0x3F; }

CGEventFlags flag_of(int keycode) {
  switch (keycode) {
    case 0x36:
    case 0x37: return kCGEventFlagMaskCommand;
    case 0x38:
    case 0x3C: return kCGEventFlagMaskShift;
    case 0x3A:
    case 0x3D: return kCGEventFlagMaskAlternate;
    case 0x3B:
    case 0x3E: return kCGEventFlagMaskControl;
    case 0x3F: return kCGEventFlagMaskSecondaryFn;
    default: return 0;
  }
}

// The modifier flags that the held keys make.
CGEventFlags held_flags(const World& w) {
  CGEventFlags flags = 0;
  for (int key : w.keys) flags |= flag_of(key);
  if (w.caps_lock) flags |= kCGEventFlagMaskAlphaShift;
  return flags;
}

bool is_mouse(CGEventType type) {
  return (type >= kCGEventLeftMouseDown && type <= kCGEventRightMouseDragged) ||
         (type >= kCGEventOtherMouseDown && type <= kCGEventOtherMouseDragged);
}

bool is_down(CGEventType t) {
  return t == kCGEventLeftMouseDown || t == kCGEventRightMouseDown || t == kCGEventOtherMouseDown;
}
bool is_up(CGEventType t) {
  return t == kCGEventLeftMouseUp || t == kCGEventRightMouseUp || t == kCGEventOtherMouseUp;
}

}  // namespace

World& world() {
  static World* w = [] {
    auto* created = new World;
    created->displays = default_displays();
    return created;
  }();
  return *w;
}

CGEventRef new_event(const Event& event) {
  auto* e = new __CGEvent;
  e->event = event;
  return e;
}

// Guess: the window server keeps the pointer on the displays, whatever
// location a posted event carries; a location between displays goes to the
// nearest point of the nearest display.
CGPoint clamp_to_displays(const World& w, double x, double y) {
  CGPoint best{x, y};
  double best_distance = INFINITY;
  for (const auto& d : w.displays) {
    const CGRect& r = d.bounds;
    const double cx = std::clamp(x, r.origin.x, r.origin.x + r.size.width - 1);
    const double cy = std::clamp(y, r.origin.y, r.origin.y + r.size.height - 1);
    const double distance = std::hypot(cx - x, cy - y);
    if (distance < best_distance) {
      best_distance = distance;
      best = {cx, cy};
    }
  }
  return best;
}

void apply(std::unique_lock<std::mutex>&, const Event& in, bool posted) {
  World& w = world();
  if (posted) w.posted.push_back(in);
  if (posted && w.posted_log) {
    // Whole lines at once, so that a reader in another process never sees half of one.
    std::fprintf(w.posted_log, "%d %g %g\n", static_cast<int>(in.type), in.x, in.y);
    std::fflush(w.posted_log);
  }
  Event seen = in;

  if (is_mouse(in.type)) {
    const CGPoint p = clamp_to_displays(w, in.x, in.y);
    w.x = p.x;
    w.y = p.y;
    seen.x = p.x;
    seen.y = p.y;
    if (is_down(in.type)) w.buttons.insert(in.button_number);
    if (is_up(in.type)) w.buttons.erase(in.button_number);
    // Guess: an event without flags of its own carries the modifiers that
    // are held at the moment it is posted.
    if (!in.flags_set) seen.flags = held_flags(w);
  } else if (in.type == kCGEventKeyDown || in.type == kCGEventKeyUp) {
    seen.x = w.x;
    seen.y = w.y;
    const bool down = in.type == kCGEventKeyDown;
    if (is_modifier_key(in.keycode) || in.keycode == 0x39) {
      // A key event on a modifier key reaches the taps as
      // kCGEventFlagsChanged with the new modifier state; Caps Lock from the
      // keyboard toggles on its press and sends nothing on its release. A
      // posted Caps Lock leaves the lock as it was (public reports; only
      // IOHIDSetModifierLockState changes it).
      if (in.keycode == 0x39) {
        if (!down) return;
        if (!posted) w.caps_lock = !w.caps_lock;
      } else if (down) {
        w.keys.insert(in.keycode);
      } else {
        w.keys.erase(in.keycode);
      }
      seen.type = kCGEventFlagsChanged;
      seen.flags = held_flags(w);
      w.modifiers = seen.flags;
    } else {
      if (down)
        w.keys.insert(in.keycode);
      else
        w.keys.erase(in.keycode);
      if (!in.flags_set) seen.flags = held_flags(w);
    }
  } else if (in.type == kCGEventScrollWheel) {
    seen.x = w.x;
    seen.y = w.y;
    if (!in.flags_set) seen.flags = held_flags(w);
  }

  // Guess, after what is reported of real Macs: with Input Monitoring
  // refused, a tap is still made but hears no keys.
  const bool keys_heard = (seen.type != kCGEventKeyDown && seen.type != kCGEventKeyUp) ||
                          CGPreflightListenEventAccess();
  for (__CFMachPort* tap : w.taps) {
    if (!tap->valid || !tap->enabled || !tap->loop) continue;
    if (!(tap->mask & (CGEventMask{1} << seen.type))) continue;
    if (!keys_heard) continue;
    tap->references++;
    tap->loop->queue.push_back({tap, seen.type, new_event(seen)});
  }
  w.changed.notify_all();
}

void reset() {
  World& w = world();
  std::unique_lock lock(w.mutex);
  const bool layout_changes = w.layout != Layout::us;
  w.posted.clear();
  w.displays = default_displays();
  w.windows.clear();
  w.window_server = true;
  w.layout = Layout::us;
  w.x = 100;
  w.y = 100;
  w.buttons.clear();
  w.keys.clear();
  w.modifiers = 0;
  w.caps_lock = false;
  w.taps_allowed = true;
  lock.unlock();
  if (layout_changes) announce_layout_change();
}

void log_posted_to(const std::string& path) {
  World& w = world();
  std::lock_guard lock(w.mutex);
  if (w.posted_log) std::fclose(w.posted_log);
  w.posted_log = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

std::vector<Event> posted() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return w.posted;
}

void clear_posted() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  w.posted.clear();
}

bool wait_for_posted(std::size_t n, std::chrono::milliseconds timeout) {
  World& w = world();
  std::unique_lock lock(w.mutex);
  return w.changed.wait_for(lock, timeout, [&] { return w.posted.size() >= n; });
}

void set_displays(std::vector<Display> displays) {
  World& w = world();
  std::lock_guard lock(w.mutex);
  w.displays = std::move(displays);
}

std::vector<Display> displays() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return w.displays;
}

void set_layout(Layout layout) {
  World& w = world();
  {
    std::lock_guard lock(w.mutex);
    w.layout = layout;
  }
  announce_layout_change();
}

std::pair<double, double> pointer() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return {w.x, w.y};
}

std::set<int64_t> held_buttons() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return w.buttons;
}

std::set<int> held_keys() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return w.keys;
}

CGEventFlags modifier_flags() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return held_flags(w);
}

bool caps_lock() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return w.caps_lock;
}

void inject(const Event& event) {
  World& w = world();
  std::unique_lock lock(w.mutex);
  apply(lock, event, false);
}

void inject_key(int keycode, bool down) {
  Event e;
  e.type = down ? kCGEventKeyDown : kCGEventKeyUp;
  e.keycode = keycode;
  inject(e);
}

void inject_click(double x, double y, int64_t button_number, bool down) {
  Event e;
  if (button_number == 0)
    e.type = down ? kCGEventLeftMouseDown : kCGEventLeftMouseUp;
  else if (button_number == 1)
    e.type = down ? kCGEventRightMouseDown : kCGEventRightMouseUp;
  else
    e.type = down ? kCGEventOtherMouseDown : kCGEventOtherMouseUp;
  e.x = x;
  e.y = y;
  e.button_number = button_number;
  e.button = static_cast<CGMouseButton>(button_number);
  e.click_state = 1;
  inject(e);
}

void inject_move(double x, double y) {
  Event e;
  const auto held = held_buttons();
  if (held.empty())
    e.type = kCGEventMouseMoved;
  else if (held.count(0))
    e.type = kCGEventLeftMouseDragged;
  else if (held.count(1))
    e.type = kCGEventRightMouseDragged;
  else
    e.type = kCGEventOtherMouseDragged;
  e.x = x;
  e.y = y;
  inject(e);
}

void inject_scroll(double x, double y, int32_t lines_up, int32_t lines_left) {
  inject_move(x, y);
  Event e;
  e.type = kCGEventScrollWheel;
  e.scroll_unit = kCGScrollEventUnitLine;
  e.wheel1 = lines_up;
  e.wheel2 = lines_left;
  inject(e);
}

int taps_alive() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return static_cast<int>(w.taps.size());
}

int taps_enabled() {
  World& w = world();
  std::lock_guard lock(w.mutex);
  return static_cast<int>(std::count_if(w.taps.begin(), w.taps.end(), [](auto* t) { return t->enabled; }));
}

bool wait_for_taps(int enabled, std::chrono::milliseconds timeout) {
  World& w = world();
  std::unique_lock lock(w.mutex);
  return w.changed.wait_for(lock, timeout, [&] {
    return std::count_if(w.taps.begin(), w.taps.end(), [](auto* t) { return t->enabled; }) == enabled;
  });
}

// Guess: the callback of a disabled tap gets the reason as its event type
// and an event of no interest (kCGEventNull at the pointer); events that
// arrive while the tap is disabled are lost to it.
void disable_taps(CGEventType reason) {
  World& w = world();
  std::lock_guard lock(w.mutex);
  for (__CFMachPort* tap : w.taps) {
    if (!tap->valid || !tap->enabled) continue;
    tap->enabled = false;
    if (!tap->loop) continue;
    Event notice;
    notice.x = w.x;
    notice.y = w.y;
    tap->references++;
    tap->loop->queue.push_back({tap, reason, new_event(notice)});
  }
  w.changed.notify_all();
}

void allow_taps(bool allowed) {
  World& w = world();
  std::lock_guard lock(w.mutex);
  w.taps_allowed = allowed;
}

}  // namespace tivorn::quartz_sim
