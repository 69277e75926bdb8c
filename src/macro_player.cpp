// The macro player: replays a macro's events through the input backend on
// the worker thread "tivorn-macro", once, a number of times or endlessly.

#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "macro.h"
#include "platform/platform.h"

namespace tivorn {

namespace {

// Delays are divided by the speed; slower than this would stretch a macro
// more than twentyfold, and zero or a negative speed would never end.
constexpr double MIN_SPEED = 0.05;

}  // namespace

MacroPlayer::MacroPlayer(InputBackend& backend,
                         std::function<void(long long loop, long long total)> on_progress,
                         std::function<void(const std::string&)> on_finished)
    : backend(backend), on_progress(std::move(on_progress)), on_finished(std::move(on_finished)) {}

// A player destroyed from its own on_finished leaves its worker to end by
// itself (see WorkerThread).
MacroPlayer::~MacroPlayer() { stop(); }

bool MacroPlayer::playing() const { return _running.load(); }

bool MacroPlayer::play(const Macro& macro, long long repeat, double speed, long long loop_pause_ms) {
  if (_running.load() || macro.events().empty()) return false;
  // The earlier run is over; at most its on_finished is still in progress.
  _thread.join();
  _stop.clear();
  if (!(speed >= MIN_SPEED)) speed = MIN_SPEED;  // also NaN
  _running.store(true);
  try {
    _thread.start([this, macro, repeat, speed, loop_pause_ms] {
      _run(macro, repeat, speed, loop_pause_ms);
    });
  } catch (...) {
    _running.store(false);
    throw;
  }
  return true;
}

void MacroPlayer::stop() { _stop.set(); }

bool MacroPlayer::join(std::optional<double> timeout_s) { return _thread.join(timeout_s); }

void MacroPlayer::_run(Macro macro, long long repeat, double speed, long long loop_pause_ms) {
  platform::name_this_thread("tivorn-macro");
  Held held;
  std::string reason = "Fertig";
  long long loop = 0;
  try {
    // Recorded moves are 15 ms apart, finer than Windows' default tick.
    const platform::FineTimer fine_timer;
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

  // A key or button pressed by the macro never stays down, whatever ended
  // the run; keys first, so that a held modifier cannot change the meaning
  // of a button let go after it.
  for (const auto& key : held.keys) {
    try {
      backend.key_up(key);
    } catch (...) {
    }
  }
  for (const auto& button : held.buttons) {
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
}

void MacroPlayer::_apply(const MacroEvent& event, Held& held) {
  // A key goes wherever the keyboard focus is; the pointer stays put.
  if (event.kind == "key_down") {
    backend.key_down(event.key);
    held.keys.insert(event.key);
    return;
  }
  if (event.kind == "key_up") {
    backend.key_up(event.key);
    held.keys.erase(event.key);
    return;
  }
  backend.move(event.x, event.y);
  if (event.kind == "press") {
    backend.press(event.button);
    held.buttons.insert(event.button);
  } else if (event.kind == "release") {
    backend.release(event.button);
    held.buttons.erase(event.button);
  } else if (event.kind == "scroll") {
    backend.scroll(event.dx, event.dy);
  }
}

}  // namespace tivorn
