// The stop event on Windows: a manual-reset event for the flag, and for
// timed waits a waitable timer of the waiting thread's own, waited on
// together with the event. A condition variable's timed wait goes through
// a millisecond timeout rounded up and the coarse system time, which
// stretched a 1 ms wait to more than 2 ms; a high-resolution timer
// (Windows 10 1803 and later) ends within a fraction of a millisecond.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "stop_event.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tivorn {

namespace {

using Clock = std::chrono::steady_clock;

// One timer per thread, made on its first timed wait and closed when the
// thread ends; null where the system offers none (then the event's own
// timeout serves).
class ThreadTimer {
 public:
  ~ThreadTimer() {
    if (handle_) CloseHandle(handle_);
  }
  HANDLE get() {
    if (!made_) {
      made_ = true;
      handle_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
      // Older systems refuse the flag; their timer follows the timer tick.
      if (!handle_) handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    return handle_;
  }

 private:
  HANDLE handle_ = nullptr;
  bool made_ = false;
};

thread_local ThreadTimer thread_timer;

// Relative due time in the timer's 100 ns units, rounded up so that the
// timer never fires before the deadline.
LARGE_INTEGER relative_due(Clock::duration left) {
  LARGE_INTEGER due;
  const auto units = std::chrono::ceil<std::chrono::duration<long long, std::ratio<1, 10'000'000>>>(left);
  due.QuadPart = -std::max<long long>(units.count(), 1);
  return due;
}

// Whole milliseconds, rounded up, below INFINITE.
DWORD timeout_ms(Clock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<DWORD>(std::clamp<long long>(ms, 1, INFINITE - 1));
}

}  // namespace

struct StopEvent::State {
  HANDLE event = nullptr;
};

StopEvent::StopEvent() : state_(std::make_unique<State>()) {
  state_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!state_->event)
    throw std::runtime_error("CreateEventW: Fehler " + std::to_string(GetLastError()));
}

StopEvent::~StopEvent() { CloseHandle(state_->event); }

void StopEvent::set() { SetEvent(state_->event); }
void StopEvent::clear() { ResetEvent(state_->event); }
bool StopEvent::is_set() const { return WaitForSingleObject(state_->event, 0) == WAIT_OBJECT_0; }

bool StopEvent::wait(double seconds) {
  if (!(seconds < longest_wait_s)) seconds = longest_wait_s;
  if (seconds <= 0) return is_set();
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  HANDLE timer = thread_timer.get();
  // A loop, because a timer can also fire early: a wait that the event
  // ended leaves the timer running, and its signal may meet the next wait.
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return is_set();
    DWORD result = WAIT_FAILED;
    if (timer) {
      const LARGE_INTEGER due = relative_due(left);
      if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        HANDLE handles[] = {state_->event, timer};
        result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
      }
    }
    if (result == WAIT_FAILED) result = WaitForSingleObject(state_->event, timeout_ms(left));
    if (result == WAIT_OBJECT_0) return true;
    if (result == WAIT_FAILED) return is_set();  // nothing left to wait with
  }
}

}  // namespace tivorn
