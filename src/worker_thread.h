// The worker thread of a component's latest run (the click engine's, the
// macro player's): started anew for every run, joinable with a time-out,
// and never joined from itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tivorn {

class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // An owner destroyed from its own worker (inside its last callback) cannot
  // join it; the worker is then on its way out and is left to end by itself.
  // It touches nothing of the owner after its body, only the shared state.
  ~WorkerThread() {
    std::thread worker;
    {
      std::lock_guard lock(state_->mutex);
      worker = std::move(thread_);
    }
    if (!worker.joinable()) return;
    if (worker.get_id() == std::this_thread::get_id())
      worker.detach();
    else
      worker.join();
  }

  // Runs body on a new thread, after joining the one before. Fails with
  // std::system_error when no thread can be made.
  void start(std::function<void()> body) {
    join();
    std::lock_guard lock(state_->mutex);
    state_->done = false;
    try {
      thread_ = std::thread([state = state_, body = std::move(body)] {
        body();
        {
          std::lock_guard done(state->mutex);
          state->done = true;
        }
        state->done_cv.notify_all();
      });
    } catch (...) {
      state_->done = true;
      throw;
    }
  }

  // Waits until the latest worker has ended, at most timeout_s seconds;
  // true when it has (or none was ever started), false on time-out or when
  // called from the worker itself.
  bool join(std::optional<double> timeout_s = std::nullopt) {
    std::unique_lock lock(state_->mutex);
    if (!thread_.joinable()) return true;
    if (thread_.get_id() == std::this_thread::get_id()) return false;
    const auto done = [this] { return state_->done; };
    if (timeout_s) {
      // Longer than a century is as good as forever and would overflow the clock.
      constexpr double longest = 100.0 * 365 * 24 * 3600;
      double seconds = *timeout_s;
      if (!(seconds < longest)) seconds = longest;  // also NaN
      if (seconds < 0) seconds = 0;
      const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(seconds));
      if (!state_->done_cv.wait_for(lock, limit, done)) return false;
    } else {
      state_->done_cv.wait(lock, done);
    }
    std::thread worker = std::move(thread_);
    lock.unlock();
    worker.join();
    return true;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = true;  // the latest body has returned
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;  // guarded by state_->mutex
};

}  // namespace tivorn
