#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <random>
#include <utility>

#include "click_engine.h"
#include "input_backend.h"
#include "platform/platform.h"

namespace tivorn {

namespace {

// Monotonic seconds; only differences matter.
double now_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int clamp_to_int(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

}  // namespace

ClickEngine::ClickEngine(InputBackend& backend_, std::function<void(long long)> on_tick_,
                         std::function<void(long long, const std::string&)> on_finished_,
                         std::function<void(double)> on_countdown_)
    : backend(backend_),
      on_tick(std::move(on_tick_)),
      on_finished(std::move(on_finished_)),
      on_countdown(std::move(on_countdown_)),
      _rng([] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
      }()) {}

ClickEngine::~ClickEngine() {
  stop();
  _thread.join();
}

bool ClickEngine::running() const { return _running.load(); }

bool ClickEngine::start(const ClickSettings& settings) {
  std::lock_guard lock(_lock);
  if (_running.load()) return false;
  // The earlier run is over; at most its on_finished is still in progress.
  _thread.join();
  _stop.clear();
  _running.store(true);
  try {
    _thread.start([this, settings] { _run(settings); });
  } catch (...) {
    _running.store(false);
    throw;
  }
  return true;
}

void ClickEngine::stop() { _stop.set(); }

bool ClickEngine::join(std::optional<double> timeout_s) { return _thread.join(timeout_s); }

void ClickEngine::_run(ClickSettings settings) {
  platform::name_this_thread("tivorn-engine");
  _count = 0;
  std::string reason;
  try {
    // For the length of the run only: a 1 ms interval needs fine timer
    // waits, and on Windows the finer system timer costs power.
    const platform::FineTimer fine_timer;
    reason = _loop(settings);
  } catch (const std::exception& e) {
    reason = std::string("Fehler: ") + e.what();
  } catch (...) {
    reason = "Fehler: ";
  }
  const long long count = _count;
  _running.store(false);
  if (on_finished) {
    try {
      on_finished(count, reason);
    } catch (...) {
      // A failing finish callback ends this thread quietly; the run is over.
    }
  }
}

std::string ClickEngine::_loop(const ClickSettings& s) {
  if (s.start_delay_s > 0) {
    const double end = now_s() + s.start_delay_s;
    for (double left = end - now_s(); left > 0; left = end - now_s()) {
      if (on_countdown) on_countdown(left);
      if (_stop.wait(std::min(0.1, left))) return "Abgebrochen";
    }
    if (on_countdown) on_countdown(0.0);
  }

  const double started = now_s();
  const bool count_mode = s.repeat_mode == "count";
  const bool duration_mode = s.repeat_mode == "duration";
  long long index = 0;
  while (!_stop.is_set()) {
    if (duration_mode && now_s() - started >= s.duration_s) return "Zeit um";
    if (s.failsafe && _in_failsafe_corner()) return "Ecke oben links – gestoppt";
    const auto target = _target(s, index);
    ++index;
    if (!_perform(s, target)) return "Gestoppt";
    ++_count;
    if (on_tick) on_tick(_count);
    if (count_mode && _count >= s.repeat_count) return "Fertig";

    double delay_ms = static_cast<double>(s.interval_ms);
    if (s.jitter_ms != 0) {
      const double j = std::abs(static_cast<double>(s.jitter_ms));
      delay_ms += std::uniform_real_distribution<double>(-j, j)(_rng);
    }
    // Never shorter than 1 ms, whatever the jitter; in duration mode never
    // past the end of the run.
    double delay = std::max(delay_ms, 1.0) / 1000.0;
    if (duration_mode) delay = std::min(delay, std::max(0.0, s.duration_s - (now_s() - started)));
    if (_stop.wait(delay)) return "Gestoppt";
  }
  return "Gestoppt";
}

// A position nobody knows (under Wayland, over a native window) is no
// position: not the corner, and no point to move back to. Other failures
// end the run.
std::optional<Point> ClickEngine::_known_position() {
  try {
    return backend.position();
  } catch (const input::PositionUnknown&) {
    return std::nullopt;
  }
}

bool ClickEngine::_in_failsafe_corner() {
  const std::optional<Point> p = _known_position();
  return p && p->x <= FAILSAFE_CORNER_PX && p->y <= FAILSAFE_CORNER_PX;
}

std::optional<Point> ClickEngine::_target(const ClickSettings& s, long long index) {
  long long x = 0, y = 0;
  if (s.position_mode == "fixed") {
    x = s.fixed_x, y = s.fixed_y;
  } else if (s.position_mode == "sequence" && !s.sequence.empty()) {
    const Point& p = s.sequence[static_cast<std::size_t>(index) % s.sequence.size()];
    x = p.x, y = p.y;
  } else {
    if (s.position_jitter_px == 0) return std::nullopt;
    const Point p = backend.position();
    x = p.x, y = p.y;
  }
  if (s.position_jitter_px != 0) {
    // The magnitude is bounded so that the sums below cannot overflow.
    const long long j = std::min<long long>(std::llabs(s.position_jitter_px), 1LL << 40);
    std::uniform_int_distribution<long long> offset(-j, j);
    x += offset(_rng);
    y += offset(_rng);
  }
  return Point{clamp_to_int(x), clamp_to_int(y)};
}

bool ClickEngine::_perform(const ClickSettings& s, const std::optional<Point>& target) {
  std::optional<Point> back;
  if (target) {
    // Where the pointer was is unknown: it stays where the click went.
    if (s.restore_cursor) back = _known_position();
    backend.move(target->x, target->y);
  }
  const bool key = s.action == "key";
  const int pairs = click_pairs(s.click_type).value_or(1);
  bool interrupted = false;
  for (int i = 0; i < pairs; ++i) {
    if (key)
      backend.key_down(s.key);
    else
      backend.press(s.button);
    const bool stopped_in_hold = s.hold_ms > 0 && _stop.wait(static_cast<double>(s.hold_ms) / 1000.0);
    if (key)
      backend.key_up(s.key);
    else
      backend.release(s.button);
    if (stopped_in_hold || (i + 1 < pairs && _stop.wait(MULTI_CLICK_GAP_S))) {
      interrupted = true;
      break;
    }
  }
  if (back) backend.move(back->x, back->y);
  return !interrupted;
}

}  // namespace tivorn
