// ClickEngine on the scripted null facility: finish reasons, countdown,
// targets, multi-click pairs, holds, the fail-safe corner and the start/stop
// life cycle. Assertions are on orders, counts and reasons; the only times
// checked are lower bounds, which a slow machine cannot break.
#include <pthread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "click_engine.h"
#include "input/null/null.h"
#include "input_backend.h"

namespace tivorn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr auto DEADLINE = 20s;
constexpr std::int64_t HOUR_MS = 3600 * 1000;

// One engine over the null facility with every callback recorded. The log
// merges backend calls and callbacks in the order the worker made them.
struct Harness {
  std::shared_ptr<input::NullFacility> facility = std::make_shared<input::NullFacility>();
  SystemInputBackend backend{facility};

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> log;
  std::vector<std::pair<std::string, Clock::time_point>> timed_calls;
  std::vector<long long> ticks;
  std::vector<double> countdowns;
  std::vector<std::pair<long long, std::string>> finishes;
  std::vector<bool> running_in_finish;
  std::string tick_thread_name;

  // Test hooks, called on the worker thread.
  std::function<void(const std::string& call)> on_backend_call;
  std::function<void(long long)> on_tick_hook;
  std::function<void(double)> on_countdown_hook;
  std::function<void(long long, const std::string&)> on_finished_hook;

  std::unique_ptr<ClickEngine> engine = std::make_unique<ClickEngine>(
      backend,
      [this](long long n) {
        {
          std::lock_guard lock(mutex);
          ticks.push_back(n);
          log.push_back("tick " + std::to_string(n));
          char name[32] = {};
          pthread_getname_np(pthread_self(), name, sizeof name);
          tick_thread_name = name;
        }
        changed.notify_all();
        if (on_tick_hook) on_tick_hook(n);
      },
      [this](long long n, const std::string& reason) {
        const bool still_running = raw_engine->running();
        if (on_finished_hook) on_finished_hook(n, reason);
        {
          std::lock_guard lock(mutex);
          finishes.emplace_back(n, reason);
          running_in_finish.push_back(still_running);
        }
        changed.notify_all();
      },
      [this](double left) {
        {
          std::lock_guard lock(mutex);
          countdowns.push_back(left);
          log.push_back(left > 0 ? "countdown" : "countdown 0");
        }
        if (on_countdown_hook) on_countdown_hook(left);
      });

  // The engine as the callbacks see it, also while it is being destroyed.
  ClickEngine* raw_engine = engine.get();

  Harness() {
    facility->on_call([this](const std::string& call) {
      {
        std::lock_guard lock(mutex);
        log.push_back(call);
        timed_calls.emplace_back(call, Clock::now());
      }
      if (on_backend_call) on_backend_call(call);
    });
  }
  ~Harness() { engine.reset(); }  // stops and joins before the hooks go

  // Waits for the nth on_finished call (from 1) and returns it.
  std::pair<long long, std::string> finish(std::size_t n = 1) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, DEADLINE, [&] { return finishes.size() >= n; })) {
      ADD_FAILURE() << "the run did not finish in time";
      return {-1, "(no finish)"};
    }
    return finishes[n - 1];
  }
  std::pair<long long, std::string> run(const ClickSettings& s) {
    EXPECT_TRUE(engine->start(s));
    return finish();
  }
  bool wait_for_ticks(std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, DEADLINE, [&] {
      return ticks.size() >= n;
    }) || ticks.size() >= n;
  }
  std::vector<std::string> calls() const { return facility->calls(); }
  std::vector<std::string> calls_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : facility->calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

ClickSettings quiet() {
  ClickSettings s;
  s.failsafe = false;
  s.interval_ms = 1;
  return s;
}

ClickSettings counted(std::int64_t n) {
  ClickSettings s = quiet();
  s.repeat_mode = "count";
  s.repeat_count = n;
  return s;
}

std::vector<std::string> repeat(const std::vector<std::string>& block, int times) {
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// ---------------------------------------------------------------- reasons

struct ReasonCase {
  const char* name;
  ClickSettings settings;
  std::vector<std::pair<double, double>> positions;  // scripted pointer
  std::optional<int> fail_fifth_press;                // fail this press
  std::optional<long long> stop_at_tick;
  bool stop_in_countdown = false;
  long long count;
  std::string reason;
};

ClickSettings with(ClickSettings s, const std::function<void(ClickSettings&)>& change) {
  change(s);
  return s;
}

TEST(ClickEngine, EveryFinishReasonWithItsCount) {
  const ReasonCase cases[] = {
      {"count mode ends after the last action, without the interval after it",
       with(counted(3), [](auto& s) { s.interval_ms = 1; }), {}, {}, {}, false, 3, "Fertig"},
      {"count 1 with an hour's interval finishes at once",
       with(counted(1), [](auto& s) { s.interval_ms = HOUR_MS; }), {}, {}, {}, false, 1, "Fertig"},
      {"stop during the wait after an action",
       with(quiet(), [](auto& s) { s.interval_ms = HOUR_MS; }), {}, {}, 1, false, 1, "Gestoppt"},
      {"stop during the countdown",
       with(counted(5), [](auto& s) { s.start_delay_s = 3600; }), {}, {}, {}, true, 0, "Abgebrochen"},
      {"duration mode cuts the wait at the end of the duration",
       with(quiet(), [](auto& s) {
         s.repeat_mode = "duration";
         s.duration_s = 0.2;
         s.interval_ms = HOUR_MS;
       }), {}, {}, {}, false, 1, "Zeit um"},
      {"pointer in the corner at the start",
       with(counted(5), [](auto& s) { s.failsafe = true; }), {{0, 0}}, {}, {}, false, 0,
       "Ecke oben links – gestoppt"},
      {"pointer pushed into the corner after two actions",
       with(counted(5), [](auto& s) { s.failsafe = true; }), {{600, 400}, {600, 400}, {1, 1}}, {},
       {}, false, 2, "Ecke oben links – gestoppt"},
      {"backend failure in the fifth action", counted(10), {}, 5, {}, false, 4,
       "Fehler: Maus klemmt"},
      {"unknown key name", with(counted(3), [](auto& s) {
         s.action = "key";
         s.key = "nope";
       }), {}, {}, {}, false, 0, "Fehler: Unbekannte Taste: 'nope'"},
      {"unknown repeat mode runs until stopped",
       with(quiet(), [](auto& s) { s.repeat_mode = "forever"; }), {}, {}, 25, false, 25,
       "Gestoppt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    if (!c.positions.empty()) h.facility->script_positions(c.positions);
    if (c.fail_fifth_press) h.facility->fail_on("press", *c.fail_fifth_press, "Maus klemmt");
    if (c.stop_at_tick)
      h.on_tick_hook = [&h, at = *c.stop_at_tick](long long n) {
        if (n == at) h.engine->stop();
      };
    if (c.stop_in_countdown) h.on_countdown_hook = [&h](double) { h.engine->stop(); };

    const auto [count, reason] = h.run(c.settings);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(count, c.count);
    std::vector<long long> expected_ticks;
    for (long long i = 1; i <= c.count; ++i) expected_ticks.push_back(i);
    EXPECT_EQ(h.ticks, expected_ticks);
    EXPECT_FALSE(h.engine->running());
    EXPECT_EQ(h.finishes.size(), 1u);
  }
}

TEST(ClickEngine, FailedPressIsNotReleasedAndEndsTheRun) {
  Harness h;
  h.facility->fail_on("press", 2, "Maus klemmt");
  EXPECT_EQ(h.run(counted(5)), std::make_pair(1LL, std::string("Fehler: Maus klemmt")));
  EXPECT_EQ(h.calls(), (std::vector<std::string>{"press left", "release left", "press left !"}));
}

TEST(ClickEngine, FailingCallbacksBecomeTheReason) {
  Harness h;
  h.on_tick_hook = [](long long n) {
    if (n == 2) throw std::runtime_error("Anzeige weg");
  };
  EXPECT_EQ(h.run(counted(5)), std::make_pair(2LL, std::string("Fehler: Anzeige weg")));
}

TEST(ClickEngine, StopInCountdownSendsNothingAndNoFinalCountdown) {
  Harness h;
  h.on_countdown_hook = [&h](double) { h.engine->stop(); };
  ClickSettings s = counted(3);
  s.start_delay_s = 5;
  EXPECT_EQ(h.run(s).second, "Abgebrochen");
  EXPECT_TRUE(h.calls().empty());
  ASSERT_EQ(h.countdowns.size(), 1u);
  EXPECT_GT(h.countdowns[0], 0);
}

// ---------------------------------------------------------------- countdown

TEST(ClickEngine, CountdownReportsFallingSlicesThenZeroThenActs) {
  Harness h;
  ClickSettings s = counted(1);
  s.start_delay_s = 1.0;
  EXPECT_EQ(h.run(s).second, "Fertig");
  // Slices of at most 0.1 s give ten reports before the 0. Fewer come when
  // wake-ups are late on a loaded machine, so only six are required: that
  // still tells 0.1 s slices from 0.2 s ones (five reports) and tolerates
  // about 65 ms of lateness per slice.
  ASSERT_GE(h.countdowns.size(), 7u);
  for (std::size_t i = 0; i + 1 < h.countdowns.size(); ++i) {
    EXPECT_GT(h.countdowns[i], 0);
    EXPECT_LE(h.countdowns[i], 1.0);
    if (i > 0) {
      EXPECT_LT(h.countdowns[i], h.countdowns[i - 1]);
    }
  }
  EXPECT_EQ(h.countdowns.back(), 0.0);
  // Everything before the first press is countdown, ending with the zero.
  std::vector<std::string> before_press;
  for (const auto& entry : h.log) {
    if (entry == "press left") break;
    before_press.push_back(entry);
  }
  ASSERT_EQ(before_press.size(), h.countdowns.size());
  EXPECT_EQ(before_press.back(), "countdown 0");
}

TEST(ClickEngine, NoCountdownWithoutStartDelay) {
  for (double delay : {0.0, -1.0}) {
    Harness h;
    ClickSettings s = counted(2);
    s.start_delay_s = delay;
    EXPECT_EQ(h.run(s).second, "Fertig");
    EXPECT_TRUE(h.countdowns.empty()) << delay;
  }
}

// ---------------------------------------------------------------- corner

TEST(ClickEngine, FailsafeCornerReachesThreePixelsAndBeyondTheScreen) {
  struct Case {
    double x, y;
    bool failsafe;
    bool stops;
  };
  const Case cases[] = {
      {0, 0, true, true},   {3, 3, true, true},   {-500, 2, true, true}, {3.9, -0.5, true, true},
      {4, 0, true, false},  {0, 4, true, false},  {0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") failsafe " << c.failsafe);
    Harness h;
    h.facility->script_positions({{c.x, c.y}});
    ClickSettings s = counted(2);
    s.failsafe = c.failsafe;
    const auto [count, reason] = h.run(s);
    EXPECT_EQ(reason, c.stops ? "Ecke oben links – gestoppt" : "Fertig");
    EXPECT_EQ(count, c.stops ? 0 : 2);
    if (c.stops) {
      EXPECT_EQ(h.calls(), std::vector<std::string>{"position"});
    }
  }
}

// Where the facility cannot tell the position (under Wayland, over a native
// window), the fail-safe never takes that for the corner, there is nothing
// to move back to, and a run that needs the position says so.
TEST(ClickEngine, AnUnknownPositionIsNeitherTheCornerNorAPoint) {
  const auto unknown = input::NullFacility::UNKNOWN;
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> positions;
    std::string mode;
    bool restore;
    int jitter;
    std::string reason;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> fixed_click = {"position", "move 40 50", "press left", "release left"};
  const Case cases[] = {
      {"fail-safe at a fixed point", {unknown}, "fixed", false, 0, "Fertig", repeat(fixed_click, 2)},
      {"no move back",
       {unknown},
       "fixed",
       true,
       0,
       "Fertig",
       repeat({"position", "position", "move 40 50", "press left", "release left"}, 2)},
      {"the corner once known",
       {unknown, {2, 2}},
       "fixed",
       false,
       0,
       "Ecke oben links – gestoppt",
       {"position", "move 40 50", "press left", "release left", "position"}},
      {"around the pointer",
       {unknown},
       "cursor",
       false,
       5,
       "Fehler: Die Mausposition ist unbekannt.",
       {"position", "position"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.facility->script_positions(c.positions);
    ClickSettings s = counted(2);
    s.failsafe = true;
    s.position_mode = c.mode;
    s.fixed_x = 40;
    s.fixed_y = 50;
    s.restore_cursor = c.restore;
    s.position_jitter_px = c.jitter;
    EXPECT_EQ(h.run(s).second, c.reason);
    EXPECT_EQ(h.calls(), c.calls);
  }
}

// ---------------------------------------------------------------- targets

TEST(ClickEngine, SequenceVisitsThePointsInTurn) {
  Harness h;
  ClickSettings s = counted(7);
  s.position_mode = "sequence";
  s.sequence = {{10, 11}, {20, 21}, {30, 31}};
  EXPECT_EQ(h.run(s).second, "Fertig");
  EXPECT_EQ(h.calls_starting("move"),
            (std::vector<std::string>{"move 10 11", "move 20 21", "move 30 31", "move 10 11",
                                      "move 20 21", "move 30 31", "move 10 11"}));
}

TEST(ClickEngine, FixedPointWithCursorRestoreCallOrder) {
  const std::vector<std::string> action = {"position", "move 40 50", "press left", "release left",
                                           "move 700 300"};
  for (bool failsafe : {false, true}) {
    SCOPED_TRACE(failsafe ? "failsafe on" : "failsafe off");
    Harness h;
    h.facility->script_positions({{700.6, 300.2}});
    ClickSettings s = counted(2);
    s.position_mode = "fixed";
    s.fixed_x = 40;
    s.fixed_y = 50;
    s.restore_cursor = true;
    s.failsafe = failsafe;
    EXPECT_EQ(h.run(s).second, "Fertig");
    std::vector<std::string> one = action;
    if (failsafe) one.insert(one.begin(), "position");
    EXPECT_EQ(h.calls(), repeat(one, 2));
  }
}

TEST(ClickEngine, CursorModeMovesOnlyWithPositionJitter) {
  {
    Harness h;
    ClickSettings s = counted(3);
    s.restore_cursor = true;  // nothing moved, so nothing to restore
    EXPECT_EQ(h.run(s).second, "Fertig");
    EXPECT_EQ(h.calls(), repeat({"press left", "release left"}, 3));
  }
  {
    Harness h;
    h.facility->script_positions({{100, 100}, {110, 100}, {120, 100}});
    ClickSettings s = counted(3);
    s.position_jitter_px = 1;
    EXPECT_EQ(h.run(s).second, "Fertig");
    // Each action starts from where the pointer is now: the pointer wanders.
    const auto calls = h.calls();
    ASSERT_EQ(calls.size(), 12u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(calls[4 * i], "position");
      int x = 0, y = 0;
      ASSERT_EQ(std::sscanf(calls[4 * i + 1].c_str(), "move %d %d", &x, &y), 2);
      EXPECT_LE(std::abs(x - (100 + 10 * i)), 1);
      EXPECT_LE(std::abs(y - 100), 1);
    }
  }
}

TEST(ClickEngine, PositionJitterCoversTheWholeRangeAndNoMore) {
  Harness h;
  ClickSettings s = counted(300);
  s.position_mode = "fixed";
  s.fixed_x = 100;
  s.fixed_y = 200;
  s.position_jitter_px = 2;
  EXPECT_EQ(h.run(s).second, "Fertig");
  std::set<int> xs, ys;
  for (const auto& call : h.calls_starting("move")) {
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(call.c_str(), "move %d %d", &x, &y), 2);
    xs.insert(x);
    ys.insert(y);
  }
  EXPECT_EQ(xs, (std::set<int>{98, 99, 100, 101, 102}));
  EXPECT_EQ(ys, (std::set<int>{198, 199, 200, 201, 202}));
}

// ---------------------------------------------------------------- pairs, holds

TEST(ClickEngine, MultiClickPairsWithGap) {
  struct Case {
    std::string action, click_type;
    std::vector<std::string> pair;
    int pairs;
  };
  const Case cases[] = {
      {"mouse", "double", {"press left", "release left"}, 2},
      {"mouse", "triple", {"press left", "release left"}, 3},
      {"key", "double", {"key_down space", "key_up space"}, 2},
      {"mouse", "quadruple", {"press left", "release left"}, 1},  // unknown: one pair
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + " " + c.click_type);
    Harness h;
    ClickSettings s = counted(1);
    s.action = c.action;
    s.click_type = c.click_type;
    EXPECT_EQ(h.run(s).second, "Fertig");
    EXPECT_EQ(h.calls(), repeat(c.pair, c.pairs));
    EXPECT_EQ(h.ticks, std::vector<long long>{1});
    // The gap separates a release from the next press: never shorter.
    for (std::size_t i = 2; i < h.timed_calls.size(); i += 2) {
      const std::chrono::duration<double> gap = h.timed_calls[i].second - h.timed_calls[i - 1].second;
      EXPECT_GE(gap.count(), MULTI_CLICK_GAP_S - 0.001);
    }
  }
}

TEST(ClickEngine, StopDuringHoldOrGapStillReleasesAndRestores) {
  struct Case {
    const char* name;
    std::string action, click_type;
    std::int64_t hold_ms;
    std::string stop_after;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"hold of a button", "mouse", "single", HOUR_MS, "press left",
       {"position", "move 5 6", "press left", "release left", "move 500 500"}},
      {"hold of a key", "key", "single", HOUR_MS, "key_down space",
       {"position", "move 5 6", "key_down space", "key_up space", "move 500 500"}},
      {"gap of a double click", "mouse", "double", 0, "release left",
       {"position", "move 5 6", "press left", "release left", "move 500 500"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.on_backend_call = [&h, &c](const std::string& call) {
      if (call == c.stop_after) h.engine->stop();
    };
    ClickSettings s = counted(3);
    s.action = c.action;
    s.click_type = c.click_type;
    s.hold_ms = c.hold_ms;
    s.position_mode = "fixed";
    s.fixed_x = 5;
    s.fixed_y = 6;
    s.restore_cursor = true;
    EXPECT_EQ(h.run(s), std::make_pair(0LL, std::string("Gestoppt")));
    EXPECT_EQ(h.calls(), c.calls);
    EXPECT_TRUE(h.ticks.empty());
  }
}

TEST(ClickEngine, StopWhileTheLastActionIsSentStillFinishes) {
  Harness h;
  h.on_backend_call = [&h](const std::string& call) {
    if (call == "press left") h.engine->stop();
  };
  EXPECT_EQ(h.run(counted(1)), std::make_pair(1LL, std::string("Fertig")));
}

// The shortest time from a release of the left button to the next press,
// in seconds; infinity with fewer than two actions.
double shortest_wait_before_press(const Harness& h) {
  double shortest = std::numeric_limits<double>::infinity();
  Clock::time_point last_release{};
  for (const auto& [call, at] : h.timed_calls) {
    if (call == "press left" && last_release != Clock::time_point{})
      shortest = std::min(shortest, std::chrono::duration<double>(at - last_release).count());
    if (call == "release left") last_release = at;
  }
  return shortest;
}

// However negative the jitter makes the interval, every wait between one
// action's release and the next press lasts at least 1 ms.
TEST(ClickEngine, IntervalJitterNeverWaitsLessThanOneMillisecond) {
  Harness h;
  ClickSettings s = counted(40);
  s.interval_ms = 1;
  s.jitter_ms = 5;
  EXPECT_EQ(h.run(s).second, "Fertig");
  EXPECT_GE(shortest_wait_before_press(h), 0.001 - 1e-4);
}

// A hold is not taken off the interval: after a 30 ms hold the next press
// still waits the whole 20 ms interval.
TEST(ClickEngine, HoldsDoNotShortenTheInterval) {
  Harness h;
  ClickSettings s = counted(3);
  s.hold_ms = 30;
  s.interval_ms = 20;
  EXPECT_EQ(h.run(s).second, "Fertig");
  EXPECT_GE(shortest_wait_before_press(h), 0.019);
}

// ---------------------------------------------------------------- life cycle

TEST(ClickEngine, StartIsRefusedWhileRunningAndTheRunGoesOn) {
  Harness h;
  ClickSettings slow = quiet();
  slow.interval_ms = HOUR_MS;
  ASSERT_TRUE(h.engine->start(slow));
  ASSERT_TRUE(h.wait_for_ticks(1));
  EXPECT_TRUE(h.engine->running());
  EXPECT_FALSE(h.engine->start(counted(5)));
  EXPECT_TRUE(h.engine->running());
  h.engine->stop();
  EXPECT_EQ(h.finish(), std::make_pair(1LL, std::string("Gestoppt")));
  EXPECT_TRUE(h.engine->join(20.0));
  EXPECT_EQ(h.finishes.size(), 1u);
  EXPECT_EQ(h.tick_thread_name, "tivorn-engine");
  EXPECT_EQ(h.running_in_finish, std::vector<bool>{false});
}

TEST(ClickEngine, StopWhileIdleDoesNotSpoilTheNextRun) {
  Harness h;
  EXPECT_TRUE(h.engine->join(0.0));  // never started
  h.engine->stop();
  EXPECT_EQ(h.run(counted(2)), std::make_pair(2LL, std::string("Fertig")));
}

// The next start may come while the previous worker is still inside
// on_finished; it waits for that worker and then runs normally.
TEST(ClickEngine, RunsBackToBackFromTheFinishNotice) {
  Harness h;
  for (std::size_t run = 1; run <= 20; ++run) {
    ASSERT_TRUE(h.engine->start(counted(2)));
    EXPECT_EQ(h.finish(run), std::make_pair(2LL, std::string("Fertig")));
  }
  EXPECT_TRUE(h.engine->join());
  EXPECT_EQ(h.ticks.size(), 40u);
  for (bool running : h.running_in_finish) EXPECT_FALSE(running);
}

TEST(ClickEngine, FailingFinishCallbackLeavesTheEngineUsable) {
  Harness h;
  h.on_finished_hook = [](long long, const std::string&) { throw std::runtime_error("weg"); };
  ASSERT_TRUE(h.engine->start(counted(1)));
  EXPECT_TRUE(h.engine->join(20.0));
  EXPECT_FALSE(h.engine->running());
  h.on_finished_hook = nullptr;
  EXPECT_EQ(h.run(counted(1)).second, "Fertig");
}

TEST(ClickEngine, DestroyingARunningEngineStopsAndJoins) {
  Harness h;
  ClickSettings slow = quiet();
  slow.hold_ms = HOUR_MS;
  ASSERT_TRUE(h.engine->start(slow));
  ASSERT_TRUE(h.facility->wait_for_calls(1));
  h.engine.reset();
  ASSERT_EQ(h.finishes.size(), 1u);
  EXPECT_EQ(h.finishes[0], std::make_pair(0LL, std::string("Gestoppt")));
  EXPECT_EQ(h.calls(), (std::vector<std::string>{"press left", "release left"}));
}

}  // namespace
}  // namespace tivorn
