// An event that workers wait on instead of sleeping: a stop request ends
// every wait at once. Timed waits are measured on the monotonic clock and
// never end early; each platform waits the finest way it has
// (src/platform/*/*_stop_event.cpp), because at a 1 ms interval a wait that
// overshoots by a millisecond halves the click rate.
#pragma once

#include <memory>

namespace tivorn {

class StopEvent {
 public:
  StopEvent();
  ~StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;

  void set();
  void clear();
  bool is_set() const;
  // Waits at most seconds (a zero or negative time only tests the event);
  // true when the event is set. Waits too long for the clock, and NaN, are
  // cut to a century, which a stop request still ends at once.
  bool wait(double seconds);

  // The longest wait, in seconds.
  static constexpr double longest_wait_s = 100.0 * 365 * 24 * 3600;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tivorn
