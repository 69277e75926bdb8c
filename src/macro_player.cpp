// The macro player: replays a macro's events through the input backend on
// the worker thread "tivorn-macro", once, a number of times or endlessly.

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "macro.h"

namespace tivorn {

namespace {

// Delays are divided by the speed; slower than this would stretch a macro
// more than twentyfold, and zero or a negative speed would never end.
constexpr double MIN_SPEED = 0.05;

// Longest wait join() passes to the clock; anything longer is as good as
// forever and would overflow the clock's arithmetic.
constexpr double LONGEST_JOIN_S = 100.0 * 365 * 24 * 3600;

}  // namespace

MacroPlayer::MacroPlayer(InputBackend& backend,
                         std::function<void(long long loop, long long total)> on_progress,
                         std::function<void(const std::string&)> on_finished)
    : backend(backend), on_progress(std::move(on_progress)), on_finished(std::move(on_finished)) {}

MacroPlayer::~MacroPlayer() {
  stop();
  std::thread worker;
  {
    std::lock_guard lock(_lock);
    worker = std::move(_thread);
  }
  if (!worker.joinable()) return;
  // Destroyed from its own callback: the worker is on its way out and
  // cannot join itself.
  if (worker.get_id() == std::this_thread::get_id()) {
    worker.detach();
  } else {
    worker.join();
  }
}

bool MacroPlayer::playing() const { return _running.load(); }

bool MacroPlayer::play(const Macro& macro, long long repeat, double speed, long long loop_pause_ms) {
  if (_running.load() || macro.events().empty()) return false;
  std::thread earlier;
  {
    std::lock_guard lock(_lock);
    earlier = std::move(_thread);
  }
  // Its run is over; at most its on_finished call is still in progress.
  if (earlier.joinable()) earlier.join();

  _stop.clear();
  if (!(speed >= MIN_SPEED)) speed = MIN_SPEED;  // also NaN
  _running.store(true);
  std::lock_guard lock(_lock);
  _thread_done = false;
  try {
    _thread = std::thread(&MacroPlayer::_run, this, macro, repeat, speed, loop_pause_ms);
  } catch (...) {
    _thread_done = true;
    _running.store(false);
    throw;
  }
  return true;
}

void MacroPlayer::stop() { _stop.set(); }

bool MacroPlayer::join(std::optional<double> timeout_s) {
  std::unique_lock lock(_lock);
  if (!_thread.joinable()) return true;
  const auto done = [this] { return _thread_done; };
  if (timeout_s) {
    double seconds = *timeout_s;
    if (!(seconds < LONGEST_JOIN_S)) seconds = LONGEST_JOIN_S;
    if (seconds < 0) seconds = 0;
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    if (!_done_cv.wait_for(lock, limit, done)) return false;
  } else {
    _done_cv.wait(lock, done);
  }
  std::thread worker = std::move(_thread);
  lock.unlock();
  worker.join();
  return true;
}

void MacroPlayer::_run(Macro macro, long long repeat, double speed, long long loop_pause_ms) {
  pthread_setname_np(pthread_self(), "tivorn-macro");
  std::set<std::string> held;
  std::string reason = "Fertig";
  long long loop = 0;
  try {
    const auto another_loop = [&] { return repeat == 0 || loop < repeat; };
    bool stopped = false;
    while (!stopped && another_loop()) {
      ++loop;
      if (on_progress) on_progress(loop, repeat);
      for (const auto& event : macro.events()) {
        if (_stop.wait(event.delay / speed)) {
          stopped = true;
          break;
        }
        _apply(event, held);
      }
      if (!stopped && another_loop() && loop_pause_ms != 0 &&
          _stop.wait(static_cast<double>(loop_pause_ms) / 1000.0))
        stopped = true;
    }
    if (stopped) reason = "Gestoppt";
  } catch (const std::exception& e) {
    reason = std::string("Fehler: ") + e.what();
  } catch (...) {
    reason = "Fehler: ";
  }

  // A button pressed by the macro never stays down, whatever ended the run.
  for (const auto& button : held) {
    try {
      backend.release(button);
    } catch (...) {
    }
  }
  _running.store(false);
  if (on_finished) {
    try {
      on_finished(reason);
    } catch (...) {
    }
  }
  {
    std::lock_guard lock(_lock);
    _thread_done = true;
  }
  _done_cv.notify_all();
}

void MacroPlayer::_apply(const MacroEvent& event, std::set<std::string>& held) {
  backend.move(event.x, event.y);
  if (event.kind == "press") {
    backend.press(event.button);
    held.insert(event.button);
  } else if (event.kind == "release") {
    backend.release(event.button);
    held.erase(event.button);
  } else if (event.kind == "scroll") {
    backend.scroll(event.dx, event.dy);
  }
}

}  // namespace tivorn
