// The event the workers wait on: timed waits never end early and a stop
// request ends any wait at once, on every platform's implementation.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include "stop_event.h"

namespace tivorn {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Short waits one after the other, as a click run at 1 ms makes them: none
// may end before its time, also right after a wait that the event ended
// (on Windows that leaves the wait's timer running, to fire unwatched).
TEST(StopEvent, TimedWaitsNeverEndEarly) {
  StopEvent event;
  for (double wanted : {0.001, 0.0025, 0.01, 0.03}) {
    SCOPED_TRACE(wanted);
    for (int i = 0; i < 5; ++i) {
      const auto start = Clock::now();
      EXPECT_FALSE(event.wait(wanted));
      EXPECT_GE(seconds_since(start), wanted);
    }
    event.set();
    EXPECT_TRUE(event.wait(0.001));
    event.clear();
    // Long enough for that 1 ms timer to have fired.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = Clock::now();
    EXPECT_FALSE(event.wait(wanted));
    EXPECT_GE(seconds_since(start), wanted);
  }
}

TEST(StopEvent, ZeroNegativeAndNaNTimes) {
  StopEvent event;
  EXPECT_FALSE(event.wait(0));
  EXPECT_FALSE(event.wait(-5));
  EXPECT_FALSE(event.is_set());
  event.set();
  EXPECT_TRUE(event.is_set());
  for (double seconds : {0.0, -1.0, 0.001, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 1e300})
    EXPECT_TRUE(event.wait(seconds)) << seconds;
  event.clear();
  EXPECT_FALSE(event.is_set());
  EXPECT_FALSE(event.wait(0));
}

// Waits of a century (NaN, infinity, huge numbers are cut to that) end as
// soon as another thread sets the event.
TEST(StopEvent, SetFromAnotherThreadEndsALongWait) {
  for (double seconds : {3600.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 1e300}) {
    SCOPED_TRACE(seconds);
    StopEvent event;
    auto waiter = std::async(std::launch::async, [&] { return event.wait(seconds); });
    // Set while the waiter waits, or before it starts: both must end it.
    std::this_thread::yield();
    event.set();
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
  }
}

}  // namespace
}  // namespace tivorn
