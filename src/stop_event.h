// An event that workers wait on instead of sleeping: a stop request ends
// every wait at once. Times are measured on the monotonic clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tivorn {

class StopEvent {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    cv_.notify_all();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    set_ = false;
  }
  bool is_set() const {
    std::lock_guard lock(mutex_);
    return set_;
  }
  // Waits at most seconds (a zero or negative time only tests the event);
  // true when the event is set. Waits too long for the clock are cut to a
  // century, which a stop request still ends at once.
  bool wait(double seconds) {
    using clock = std::chrono::steady_clock;
    constexpr double longest = 100.0 * 365 * 24 * 3600;
    if (!(seconds < longest)) seconds = longest;  // also catches NaN
    std::unique_lock lock(mutex_);
    if (set_ || seconds <= 0) return set_;
    const auto deadline =
        clock::now() + std::chrono::duration_cast<clock::duration>(
                           std::chrono::duration<double>(seconds));
    cv_.wait_until(lock, deadline, [this] { return set_; });
    return set_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace tivorn
