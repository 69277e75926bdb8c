// The stop event on POSIX systems: a flag under a mutex and a condition
// variable, whose timed waits use the monotonic clock.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "stop_event.h"

namespace tivorn {

struct StopEvent::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

StopEvent::StopEvent() : state_(std::make_unique<State>()) {}
StopEvent::~StopEvent() = default;

void StopEvent::set() {
  {
    std::lock_guard lock(state_->mutex);
    state_->set = true;
  }
  state_->changed.notify_all();
}

void StopEvent::clear() {
  std::lock_guard lock(state_->mutex);
  state_->set = false;
}

bool StopEvent::is_set() const {
  std::lock_guard lock(state_->mutex);
  return state_->set;
}

bool StopEvent::wait(double seconds) {
  using clock = std::chrono::steady_clock;
  if (!(seconds < longest_wait_s)) seconds = longest_wait_s;
  std::unique_lock lock(state_->mutex);
  if (state_->set || seconds <= 0) return state_->set;
  const auto deadline =
      clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
  state_->changed.wait_until(lock, deadline, [this] { return state_->set; });
  return state_->set;
}

}  // namespace tivorn
