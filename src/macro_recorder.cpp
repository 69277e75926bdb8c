// The macro recorder: a desktop-wide mouse listener whose handlers append
// presses, releases, sampled drag moves and scroll steps to the event list.

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "macro.h"

namespace tivorn {

namespace {

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Truncation toward zero, clamped to the int range so that an absurd
// coordinate cannot overflow; NaN counts as 0.
int truncate(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  if (value <= lo) return std::numeric_limits<int>::min();
  if (value >= hi) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

}  // namespace

MacroRecorder::MacroRecorder(std::function<bool(int, int)> ignore,
                             std::shared_ptr<input::Facility> facility,
                             std::optional<KeyRecording> keys)
    : ignore(std::move(ignore)), facility_(std::move(facility)), keys_(std::move(keys)) {}

MacroRecorder::~MacroRecorder() {
  if (_key_listener) _key_listener->stop();
  if (_listener) _listener->stop();
}

bool MacroRecorder::recording() const { return recording_.load(); }

void MacroRecorder::start() {
  if (_key_listener) {
    _key_listener->stop();
    _key_listener.reset();
  }
  if (_listener) {
    _listener->stop();
    _listener.reset();
    recording_.store(false);
  }
  {
    std::lock_guard lock(_lock);
    events.clear();
    _held.clear();
    _ignored_held.clear();
    _keys_held.clear();
    _keys_left_out.clear();
    _modifiers_down.clear();
    _unnamed_down.clear();
    _taken_back.clear();
    _skipped_keys = 0;
    _last = monotonic_seconds();
  }
  if (!facility_) facility_ = input::system_facility();
  auto listener = facility_->mouse_listener(
      {[this](double x, double y, const std::optional<std::string>& button, bool pressed) {
         _on_click(x, y, button, pressed);
       },
       [this](double x, double y) { _on_move(x, y); },
       [this](double x, double y, double dx, double dy) { _on_scroll(x, y, dx, dy); }});
  listener->start();
  _listener = std::move(listener);
  if (keys_) {
    try {
      _start_keys();
    } catch (...) {
      _listener->stop();
      _listener.reset();
      throw;
    }
  }
  recording_.store(true);
}

Macro MacroRecorder::stop() {
  if (_key_listener) {
    _key_listener->stop();
    _key_listener.reset();
  }
  if (_listener) {
    _listener->stop();
    _listener.reset();
  }
  recording_.store(false);

  std::vector<MacroEvent> copy;
  std::set<std::string> held;
  std::set<std::string> held_keys;
  {
    std::lock_guard lock(_lock);
    copy = events;
    held = _held;
    _held.clear();
    for (const auto& [id, name] : _keys_held) held_keys.insert(name);
    _keys_held.clear();
  }
  // Every press in the macro gets its release, so a replay never leaves a
  // key or button down: at once, where the last event was.
  const auto let_go = [&copy](const char* kind) {
    MacroEvent release;
    release.delay = 0.0;
    release.kind = kind;
    if (!copy.empty()) {
      release.x = copy.back().x;
      release.y = copy.back().y;
    }
    return release;
  };
  for (const auto& key : held_keys) {
    MacroEvent release = let_go("key_up");
    release.key = key;
    copy.push_back(std::move(release));
  }
  for (const auto& button : held) {
    MacroEvent release = let_go("release");
    release.button = button;
    copy.push_back(std::move(release));
  }
  return Macro(std::move(copy));
}

void MacroRecorder::_add(const std::string& kind, double x, double y, const std::string& button,
                         int dx, int dy) {
  std::lock_guard lock(_lock);
  _add_locked(kind, x, y, button, dx, dy);
}

void MacroRecorder::_add_locked(const std::string& kind, double x, double y,
                                const std::string& button, int dx, int dy) {
  const double now = monotonic_seconds();
  MacroEvent event;
  event.delay = now - _last;
  event.kind = kind;
  event.x = truncate(x);
  event.y = truncate(y);
  event.button = button;
  event.dx = dx;
  event.dy = dy;
  events.push_back(std::move(event));
  _last = now;
}

std::optional<std::string> MacroRecorder::_button_name(const std::optional<std::string>& button) {
  if (button && (*button == "left" || *button == "right" || *button == "middle")) return button;
  return std::nullopt;
}

void MacroRecorder::_on_click(double x, double y, const std::optional<std::string>& button,
                              bool pressed) {
  const auto name = _button_name(button);
  if (!name) return;
  if (pressed) {
    const bool ignored = ignore && ignore(truncate(x), truncate(y));
    std::lock_guard lock(_lock);
    if (ignored) {
      _ignored_held.insert(*name);
    } else {
      _restore_taken_back_locked(x, y);
      _held.insert(*name);
      _add_locked("press", x, y, *name);
    }
    return;
  }
  std::lock_guard lock(_lock);
  if (_ignored_held.erase(*name) > 0) return;  // its press was left out, so is the release
  if (_held.erase(*name) > 0) _add_locked("release", x, y, *name);
  // Otherwise the press came before the recording started.
}

void MacroRecorder::_on_move(double x, double y) {
  std::lock_guard lock(_lock);
  if (_held.empty()) return;  // only drags are recorded
  const double now = monotonic_seconds();
  if (now - _last_move < MOVE_SAMPLE_S) return;
  _last_move = now;
  _add_locked("move", x, y);
}

void MacroRecorder::_on_scroll(double x, double y, double dx, double dy) {
  if (ignore && ignore(truncate(x), truncate(y))) return;
  _add("scroll", x, y, "left", truncate(dx), truncate(dy));
}

}  // namespace tivorn
